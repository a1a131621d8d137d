// The print run: everything the program prints goes through runPrintJob, which takes or
// makes a print job, lets it choose the printer once, shows the "Printing..." dialog
// whose Cancel aborts the job, and prints a filter's output laid out page by page or a
// print template's pages. printCharsheet prints a sheet and its associated files into
// one document.
#pragma once
#include <windows.h>

#include <string>

#include "model/textproperties.h"

struct Sheet;
struct PrintFilter;
struct PrintTemplate;
class PrintJob;

// What the run needs of print template files (read, checked against a sheet, freed);
// set by the template layer, absent until then, when no template can be printed.
struct PrintTemplateFileHooks {
    // Reads the opened template file; null after the failure was shown.
    PrintTemplate* (*read)(const char* path, Sheet* sheet);
    // True when the template may print the sheet (game system, type and level).
    bool (*checkForSheet)(HWND owner, Sheet* sheet, PrintTemplate* tmpl);
    bool (*landscape)(PrintTemplate* tmpl);
    void (*release)(PrintTemplate* tmpl);
};
extern PrintTemplateFileHooks printTemplateFileHooks;

// Prints by `command`: IDM_PRINT_FILTER lays out `text` (made from `filter`, or from
// the sheet through its filter or `fileName`, when not given) under the filter's page
// setup; IDM_PRINT_TEMPLATE prints the template's pages (`tmpl`, or the sheet's read
// here, chosen first when the sheet names none), then the sheet's details pages unless
// the template leaves them out; IDM_PRINT_DATASHEET lays out the listing of the data
// sheet `sheet` under its page layout. With `jobSlot` the job is taken from it or made and left in it, so that
// further runs print into the same document. True when the run printed or the user
// cancelled it; false after a failure was shown or when the Print dialog was
// cancelled. IDM_PRINT_TEXT prints the text of the text file window `owner`, and
// IDM_PRINT_DETAILS the sheet's details, both under the text page setup. Any other
// command shows "Unexpected command".
bool runPrintJob(HWND owner, Sheet* sheet, UINT command, PrintFilter* filter, HGLOBAL text, PrintJob** jobSlot,
                 const char* fileName, PrintTemplate* tmpl);

// Prints the sheet, then (setting "PrintAssociatedFiles") every associated sheet once,
// into one document.
bool printCharsheet(HWND owner, Sheet* sheet, UINT command);

// The sheet's print template for printing or preview: `fileName`, else the one the
// user picks (AskForFilters), else the sheet's own, found on the game system's search
// path. Null after a failure was shown ("Can't open print template <the path tried>"),
// and while no template reader is set. `formName` receives the name.
PrintTemplate* loadPrintTemplateForSheet(HWND owner, Sheet* sheet, const char* fileName, std::string* formName);

// Makes the temporary folder current so that files a filter writes during a run land
// there; returns the previous current directory for the caller to restore.
std::string enterTempFolder();

// The text rectangle of filter output on a page: the margins taken off the printable
// area, in device units of the resolutions given.
RECT filterTextRect(const PageInfo& page, int width, int height, int resolutionX, int resolutionY);

// The pages of a printed range: "from" 65535 means "to", "to" 65535 means "from", and
// "from" 0 means 1. Without a range the pages are 1 to 32767.
void normalisePageRange(bool haveRange, int* from, int* to);
