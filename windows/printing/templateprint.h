// Printing and previewing a sheet through a print template: reading the template with
// its include file, checking it against the sheet, laying its pages out for the sheet
// at a device's resolution and drawing one laid-out page, scaled to fit when the
// "ScaleToFit" setting asks. installTemplatePrinting connects these to the print run
// and the preview (windows/printing/printrun.h, printers.h).
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

struct Sheet;

// Reads the template at `path`, then its include file (found along the search path of
// the sheet's game system) through the template's macro state, so that its macros
// serve every text box. Null after the failure was shown; a missing include file only
// warns ("Cannot open include file %s").
PrintTemplate* readTemplateForSheet(const char* path, Sheet* sheet);

// Whether the template may print the sheet: the same game system and, when the template
// names one, sheet type; a different level asks whether to go on. Each refusal is shown.
bool checkTemplateForSheet(HWND owner, Sheet* sheet, PrintTemplate* tmpl);

// Stores the resolution in the template and recomputes every object's pixel fields.
void setTemplateResolution(PrintTemplate* tmpl, int pixelsPerInchX, int pixelsPerInchY);

// Lays the template out for the sheet on the device (its resolution), replacing an
// earlier layout; false after the failure was shown.
bool layOutTemplatePages(PrintTemplate* tmpl, Sheet* sheet, HDC dc);
// The pages of the template's layout (0 without one).
int laidOutPageCount(PrintTemplate* tmpl);
// Draws laid-out page `page` (from 0) on the device; with scaleToFit set, a page that
// reaches outside the printable area of `printable` (device units) is scaled into it.
void drawLaidOutPage(PrintTemplate* tmpl, Sheet* sheet, HDC dc, int page);

// The world transform scale that fits every object of the page into the printable
// rectangle; 1 when it fits already. `overflow` tells whether an object starts left of
// or above it.
double scaleToFitPage(const TemplatePage* page, const RECT& printable, bool* overflow, RECT* bounds);

// Sets the print run's and the preview's template hooks and the file identification's
// header reader.
void installTemplatePrinting();
