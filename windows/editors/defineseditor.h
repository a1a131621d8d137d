// Modify Defines: a sheet's own variables, arrays and functions, listed in the order
// the sheet file defines them when it is read. Every change goes into the sheet's
// symbol table at once and marks the sheet modified; there is no Cancel for the list
// as a whole. Because the defines are made in list order, a function or array used by
// a define before its own define is reported when the list is closed.
#pragma once
#include <windows.h>

#include <string>

#include "model/gamesystem.h"
#include "model/sheet.h"

// Runs the editor modally on the sheet's defines.
void editDefines(HWND owner, Sheet* sheet);

// Reports each function or array the define at `position` (0-based, in the sheet's
// define list) uses that no define up to and including it defines. With `offerCancel`
// the report has a Cancel button: false when the user pressed it (the rest unchecked).
bool checkDefineOrder(HWND owner, Sheet* sheet, const DefineValue* define, int position, bool offerCancel);
// checkDefineOrder of every define in list order, with Cancel: what closing the editor
// checks. False when the user cancelled.
bool checkAllDefinesOrder(HWND owner, Sheet* sheet);

// Makes a define from clipboard-style text "name=definition": "name[...]" an array,
// "name(...)" a function, else a variable; the name is made unique in the sheet.
// Inserted into the sheet's define list at `position` even when its definition fails
// (it then has no variable, after the error is shown). Null after the message for text
// without '=', a name of 255 characters or more, or no memory.
DefineValue* defineFromText(Sheet* sheet, const std::string& text, int position);
