// Small lookups on a sheet that expressions, filters, scripts and item dialogs share:
// a list or dialog by a prefix of its name, a dialog field by its variable name, an
// item's one-line text and shown name, and the text of a named field of an item.
// Comparing and counting items is items/itemcompare.h.
//
// Some item texts depend on the filter run around them (the option an `options` block
// is at, whether aliases stand for names); the interpreter sets these through
// setItemTextContext, and they stay as the last run left them.
#pragma once
#include <string>

struct Sheet;
struct SheetList;
struct SheetDialog;
struct DlgItem;
struct Item;
struct OptionLeaf;

// The list whose name begins with `name` (ignoring case): first the sheet's own lists,
// then the lists of list fields of its dialogs (the field and its dialog then go to
// `field` and `dialog` when given; they stay null for a sheet list). An empty name gives
// the first list. Null for no sheet or no match.
SheetList* findSheetList(Sheet* sheet, const char* name, DlgItem** field = nullptr, SheetDialog** dialog = nullptr);

// 1 and the first dialog whose title begins with `name` (ignoring case), else 0.
int findSheetDialog(Sheet* sheet, const char* name, SheetDialog** dialog);

// The dialog as findSheetDialog finds it, then the first field of its chain whose
// variable name equals `itemName` (ignoring case); `position` counts every field of the
// chain from 0. 1 when found; `item` is null otherwise.
int findDlgItemIndex(Sheet* sheet, const char* dialogName, const char* itemName, SheetDialog** dialog, int* position,
                     DlgItem** item);
DlgItem* findDlgItem(Sheet* sheet, const char* dialogName, const char* itemName);

// The item's line as list windows show it, its columns separated by tabs, cut to
// size - 1 characters: in its own format, else its top ancestor's list's, else the
// name and cost (and value, for an item with a value formula). Returns 1.
int formatItemLine(Item* item, char* buffer, int size);
// The same shaped as the item layer's line formatter.
bool formatItemLineText(Item* item, std::string& out);

// The name shown for the item: its alias standing for the whole words of its base name
// in its name (or for the whole name when it has no base name or is called so), else
// its name. Points into `buffer` or the item.
const char* getItemDisplayName(Item* item, char* buffer, int size);

// The text of a named field of the item: the printing fields (cost, level, optname ...),
// else any item attribute, else the value of the item's option of that name (also an
// inherited one, a prefix when no name equals). A name in backquotes may hold blanks.
// 1 with the text (at most 1,023 characters); 0 when the item has no such field.
int getItemFieldText(Item* item, const char* field, std::string& out);
// The same shaped as the item layer's field reader.
bool readItemFieldText(Item* item, const char* field, std::string& out);

// The filter run's part in item texts: the current option of an `options` block (null
// outside one) and whether aliases stand for names.
void setItemTextContext(OptionLeaf* option, bool useAliases);

// The item placeholders of a text filled in (the attribute lookups' placeholder
// filler).
void fillItemPlaceholders(Item* item, std::string& text);
