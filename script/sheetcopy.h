// Carrying a character's contents from an old sheet into a new one: items with their
// options, lists, dialog values, script-added defines, the sheet information and window
// places. Old and new sheet may use different templates and game systems: every item is
// matched against the new game system's data sheets, every option by name, every list
// and dialog field by name; what is carried is marked converted (script/convertmarks.h).
// Messages go through showMessage except where said; every function here is also what
// the conversion statements of scripts call.
#pragma once
#include <windows.h>

struct Sheet;
struct SheetList;
struct SheetDialog;
struct DlgItem;
struct Item;
struct OptionLeaf;
struct Category;
struct DefineValue;

// Copies the old chain into the new list (or under `parent`): first every item of
// *newChain whose name equals the name or data-sheet name of an old item is deleted, so
// template items are replaced, not doubled; then each old item is copied in order after
// the ones that stayed, children included. 1, or 0 at the first failure.
int copyItemChain(Category* category, Sheet* newSheet, SheetList* list, HWND listBox, Item** newChain, Sheet* oldSheet,
                  Item* oldChain, Item* parent, int depth);
// Copies one old item into the list at `position` of its chain (under `parent` when
// given): the data-sheet item it stands for (findDataSheetMatch) under the old name and
// value, with the old item's marks, ids, notes and options. The new item becomes the
// run's last item added; with `copyChildren` a sublist's children follow. The old item
// is marked converted. The new item, or null after a message.
Item* copyItemToList(Category* category, Sheet* newSheet, SheetList* list, HWND listBox, Item** newChain,
                     Sheet* oldSheet, int position, Item* oldItem, Item* parent, int depth, bool copyChildren);
// The data-sheet item of the new game system the old item stands for: a generic item
// stands for itself; else by data-sheet name and data-sheet code, name and code,
// data-sheet name, name. The old item's own category (origcat) is looked up in the new
// sheet's game system in place of `category`. Null when nothing matches.
Item* findDataSheetMatch(Sheet* newSheet, Category* category, Item* oldItem);
// Carries one option of the old item to the new item (taking the new item's adjustments
// off and on again when `adjust`): into the matching option of the same name, else as a
// new option. The option is marked set by script. 1, or 0 when memory ran out.
int copyOptionToItem(Sheet* oldSheet, Sheet* newSheet, Item* oldItem, Item* newItem, OptionLeaf* oldOption,
                     bool adjust);
// Sets an option from a display text and a value text by its value syntax: "?+" on/off,
// "?*" a dynamic set value, "?:" the matching choice, "??" an entered value, else the
// value text itself. 0 only when memory ran out.
int assignOptionValue(Sheet* sheet, Item* item, OptionLeaf* option, const char* shown, const char* value);

// Every list of the old sheet into the same-named list (or list field) of the new one;
// a list the new sheet lacks goes into its first list after a message. 1 or 0.
int copyLists(Sheet* newSheet, Sheet* oldSheet);
// The defines a script added to the old sheet, as defines and variables of the new one.
int copyDefines(Sheet* newSheet, Sheet* oldSheet);
// Creation stamp, templates, filter, texts, help, the old sheet's loaded data sheets
// (within one game system), associated files and help texts of dialogs and lists.
int copySheetInfo(Sheet* newSheet, Sheet* oldSheet);
// The values of every dialog (window places, list fields and named fields).
int copyDialogs(Sheet* newSheet, Sheet* oldSheet);
// The values of one old dialog into the new dialog titled `title` (the `copydialog`
// statement); errors through reportScriptError.
int copyDialogItems(Sheet* oldSheet, Sheet* newSheet, SheetDialog* oldDialog, const char* title);
// Window places of lists, dialogs, notes and details (only within one game system).
void copyWindowLayout(Sheet* newSheet, Sheet* oldSheet);
// One old field's value into the new field of the same kind ("Old and new character
// sheets are not compatible..." when the kinds differ). 1 or 0.
int copyDlgItem(Sheet* newSheet, Sheet* oldSheet, DlgItem* oldItem, SheetDialog* newDialog, DlgItem* newItem);
// Sets a field from a text by its kind: check box state, edit and edit-variable value
// through the field's checks, combo box pair by text, picture from an image file. Text,
// formula and group box fields take nothing and give 1. 1 when set, else 0 (picture
// errors reported through reportScriptError).
int assignDlgItemValue(Sheet* sheet, SheetDialog* dialog, DlgItem* item, const char* text);
// The sheet's define whose name, cut at its first '[' or '(', equals the name cut the
// same way (ignoring case).
DefineValue* findDefine(Sheet* sheet, const char* name);
