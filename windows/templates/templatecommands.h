// The print template editor's commands on pages, drawing order, removal, template
// information and printing or previewing a character sheet through the template being
// edited. Each command function takes the editor window (the command table's form).
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

struct Sheet;

// Deselects every object of the current page, makes the page at the index current,
// repaints the window and retitles it.
void setCurrentPage(HWND window, PrintTemplate* tmpl, int index);

// Moves the selected objects, in their order, to the end (drawn last, on top) or the
// start of the page's array; a moved text that owns the ruler gets it made again.
void bringToFront(HWND window, PrintTemplate* tmpl);
void sendToBack(HWND window, PrintTemplate* tmpl);

// Every open character sheet whose game system is this one (without regard to case):
// none shows "No character sheets using the %s game system are currently open.", one is
// taken without asking, several are offered by "ChooseCharsheetFile". Null for none.
Sheet* chooseOpenCharsheet(HWND owner, const char* title, int helpContext, const char* gameSystem);
// Prints (or previews) the sheet, or one the user chooses among the open ones, through
// the edited template; the window shows a notice meanwhile. A preview ended with its
// Print button prints the same sheet.
void printSheetFromEditor(HWND window, PrintTemplate* tmpl, Sheet* sheet);
void printFromEditor(HWND window, PrintTemplate* tmpl);
void previewFromEditor(HWND window, PrintTemplate* tmpl);

// The commands.
void printUsingCommand(HWND window);
void previewUsingCommand(HWND window);
void templateInfoCommand(HWND window);
void newPageCommand(HWND window);
void pagesCommand(HWND window);
void editPageCommand(HWND window);
void nextPageCommand(HWND window);
void previousPageCommand(HWND window);
void bringToFrontCommand(HWND window);
void sendToBackCommand(HWND window);

// When the commands may run: exactly one selected object; at least one; exactly one and
// it a text box.
bool oneObjectSelected(HWND window);
bool objectsSelected(HWND window);
bool oneTextBoxSelected(HWND window);
