// The data sheet editor: one *.cds data sheet in an MDI child of class
// "MdiDatasheetChild", shown as an outline of its categories, items and sublists that
// the user opens and closes, edits through the item property sheet, cuts, copies,
// pastes, clears (with undo), searches and saves in binary or text form. The window owns
// the data sheet document, a Sheet of kind FILE_DATASHEET with a game system of its own,
// and frees it when it is destroyed.
#pragma once
#include <windows.h>

#include <span>

#include "model/sheet.h"
#include "windows/frame/commandtable.h"

inline constexpr const char* kDataSheetClassName = "MdiDatasheetChild";

bool registerDataSheetWindowClass();

// The window's commands, and those it offers that are not built yet.
std::span<const Command> dataSheetWindowCommands();
std::span<const UnavailableCommand> dataSheetWindowUnavailableCommands();

// Opens a window on the data sheet read from the open file (its title and path; the
// caller closes the file), or with `isNew` (file INVALID_HANDLE_VALUE, no names) on a
// new untitled data sheet of a game system the user chooses. The window, or null after
// a message ("Names too long", the reader's) or a cancelled choice.
HWND openDataSheetWindow(HANDLE file, const char* title, const char* path, bool isNew);

// Reads the data sheet into the document: its header into the sheet, its categories as
// top-level sublists of list 0 in name order, its option definitions into a game system
// of its own that becomes the sheet's. False after the reader's message; what it read is
// freed again.
bool loadDataSheetDocument(Sheet* sheet, HANDLE file, const char* title, const char* path);

// The document a data sheet window edits; null for any other window.
Sheet* dataSheetWindowSheet(HWND window);
// The outline list box of a data sheet window.
HWND dataSheetListBox(HWND window);

// Edit Properties on the item of the outline: a changed item replaces it in name order
// and marks the sheet modified; a sublist keeps its children whatever the answer.
void editDataSheetItem(HWND window, Sheet* sheet, HWND listBox, Item* item);
