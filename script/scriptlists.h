// Small lookups the item statements share: the list a statement names on a sheet, the
// list box that shows it, the data-sheet category behind it, reading a text up to a
// terminator with its expansion, and evaluating a text for the current item.
#pragma once
#include <windows.h>

#include <string>

#include "lang/exprvalue.h"

struct SymbolTable;
struct Sheet;
struct SheetList;
struct DlgItem;
struct Category;
struct Item;

// Leading and trailing blanks, tabs and line ends removed.
std::string trimmedText(const std::string& text);

// The list of the sheet whose name begins with the text (ignoring case), else the list
// of a dialog's list field of that name (the field into *field when given); null when
// none or the name is empty.
SheetList* findScriptList(Sheet* sheet, const char* name, DlgItem** field = nullptr);
// The list box that shows the list: the list field's control, else the rows of the
// open list window; null when it is not shown.
HWND scriptListBox(SheetList* list, DlgItem* field);
// The category of the sheet's game system that the list takes its items from (its
// category name, else its own name); null after "Can't find data sheet list %s for %s."
Category* scriptListCategory(Sheet* sheet, SheetList* list);

// The item of that name in the list's category (sublists looked at only where they
// stand); when there is none and the name holds ':', the item named after the ':' in
// the category named before it. A category the game system lacks gives "Can't find data
// sheet list %s for %s." and null.
Item* findDataSheetItemForList(Sheet* sheet, SheetList* list, const char* name);

// Reads raw text up to one of `terminators` into the buffer (scanToTerminator), drops a
// leading quoted part's quotes when `unquote` (an unclosed quote fails) and expands it.
// The position after the terminator (which goes to *found), or null after a report.
const char* readExpandedText(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, const char* terminators, char* found, bool unquote);

// Evaluates the text (expanded already) with the current item as item context; false
// after reporting `message` with the text.
bool evaluateForCurrentItem(SymbolTable* table, const char* text, ExprValue& value, const char* message);
// The value as text ("" for none).
std::string scriptValueText(const ExprValue& value);
