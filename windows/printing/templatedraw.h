// Drawing the objects of a print template (model/printtemplate.h) on a device context:
// the editor (no sheet, screen), print preview and printing (a sheet, and the objects
// of a printable copy, windows/printing/templatepages.h) all draw through drawObject.
// Coordinates are the object's pixelRect at the template's resolution.
#pragma once
#include <windows.h>

#include <string>

#include "model/printtemplate.h"
#include "windows/printing/textlayout.h"

struct Sheet;

// While one lives, drawings on its device context leave their pen, brush and font
// selected for the next one rather than selecting the device's own back: a page's
// objects mostly share a few, and selecting one costs about as much as drawing a small
// object. Its end selects the device's own back. For a run of drawObject calls on one
// device whose mapping stays as it is; one lives at a time (another does nothing).
class TemplateDrawScope {
public:
    explicit TemplateDrawScope(HDC dc);
    ~TemplateDrawScope();
    TemplateDrawScope(const TemplateDrawScope&) = delete;
    TemplateDrawScope& operator=(const TemplateDrawScope&) = delete;

private:
    LayoutFontScope fonts_;
    bool active_ = false;
};

// Draws the object. `sheet` is null in the editor, where text boxes show their source
// and picture references their reference text. `noZoom` (the editor) draws fonts
// without the text zoom and always shows ruled lines; preview and printing show them
// only while the "ShowRules" preference is on. Kind 8 and unknown kinds show "Object
// type missing from drawObject" and draw nothing.
void drawObject(PrintTemplate* tmpl, HDC dc, Sheet* sheet, TemplateObject* object, bool noZoom);

// The text box's text through the template's macro preprocessor state (the macros of
// its include file stay available). False after the preprocessor's message or
// "Insufficient memory." (beyond 65000 bytes).
bool expandTextMacros(PrintTemplate* tmpl, const char* text, std::string* out);
// The same with a limit of `limit` bytes of output (an include file's definitions).
bool runTemplateMacros(PrintTemplate* tmpl, const char* text, std::string* out, size_t limit);

// One ruled line from x `left` to `right` at y, the object's gaps (twips from the
// column's left edge) left open.
void drawRuledLine(PrintTemplate* tmpl, HDC dc, const TemplateObject* object, int left, int right, int y);

// Draws the picture a reference names for the sheet. True when something was drawn or
// nothing is to be drawn (blank sheet mode, an expression that gives no file name);
// false when the caller frames the empty box.
bool drawPictureReference(PrintTemplate* tmpl, Sheet* sheet, HDC dc, TemplateObject* object);

// The text area of a text object: pixelRect, inside the frame when framed.
RECT textArea(const TemplateObject* object);
