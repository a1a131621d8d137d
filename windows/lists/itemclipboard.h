// The program's private clipboard formats and the list items it moves through them.
//
// The item formats carry objects of this program: the clipboard only announces the
// format (with no data, the frame window its owner), the object itself stays in this
// program's memory, and a paste takes a fresh copy of it. A paste never reads data
// from the clipboard: it uses the held object only while the clipboard still announces
// the format, this program's frame owns the clipboard and nothing was put on it since
// this program announced the format. What another program places under one of these
// names is never looked at, so no count, length or pointer from another process is
// ever followed.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/item.h"
#include "model/printtemplate.h"
#include "model/sheet.h"

class SelectedItems;
struct OptionDef;

// The eight formats, registered once (frame creation; the getters register on first
// use too).
void registerClipboardFormats();
UINT itemClipboardFormat();        // "KTXItemFormat": one item (a sublist with members)
UINT itemArrayClipboardFormat();   // "KTXItemArrayFormat": selected and associated items

// Whether a paste of list items would find something: an item format is announced,
// announced last by this program and its object is held.
bool itemClipboardAvailable();

// Holds the item (which must belong to no sheet; the clipboard takes it over) and
// announces KTXItemFormat. False after "Can't open clipboard" (the item stays the
// caller's).
bool setItemClipboard(Item* item);
// The same for a collection of items made for the clipboard (copies or cut items).
bool setItemArrayClipboard(SelectedItems* selection);
// A fresh copy of the held item, or null.
Item* getClipboardItem();
// Puts a copy of one item of the sheet's list on the clipboard; true on success.
bool copyItemToClipboard(Sheet* sheet, SheetList* list, Item* item);
// "KTXOptFormat": options of an item's option list.
UINT optionClipboardFormat();
// Holds the copies (a chain the clipboard takes over) and announces KTXOptFormat. False
// after "Can't open clipboard" (the copies stay the caller's).
bool setOptionsClipboard(OptionLeaf* copies);
// The held options while the clipboard still announces them as this program's, or null.
const OptionLeaf* heldClipboardOptions();
// "KTXOptListFormat": one option definition with everything below it.
UINT optionListClipboardFormat();
// Holds a copy of the definition (the caller keeps its own) and announces
// KTXOptListFormat. False when no copy could be made, or after "Can't open clipboard".
bool setOptionListClipboard(const OptionDef* def);
// The held definition while the clipboard still announces it as this program's, or
// null; the caller copies it.
const OptionDef* getOptionListClipboard();
bool optionListClipboardAvailable();
// "KTXDlgItemFormat": fields of sheet dialogs.
UINT dlgItemClipboardFormat();
// Holds the fields (a chain belonging to no dialog, without variables or controls; the
// clipboard takes it over) and announces KTXDlgItemFormat. False after "Can't open
// clipboard" (the chain stays the caller's).
bool setDlgItemClipboard(DlgItem* fields);
// The held fields while the clipboard still announces them as this program's, or null.
const DlgItem* heldClipboardDlgItems();
// "KTXPTObjectFormat": objects of print templates. Opens the clipboard for the frame,
// empties it (what was held is freed) and announces the format; false after "Can't open
// clipboard", with nothing changed. The caller may add standard formats, then hands the
// objects over with finishTemplateObjectsClipboard, which closes the clipboard.
UINT templateObjectClipboardFormat();
bool beginTemplateObjectsClipboard();
void finishTemplateObjectsClipboard(std::vector<TemplateObject*> objects);
// The held objects while the clipboard still announces them as this program's, or null.
const std::vector<TemplateObject*>* heldTemplateObjects();
// "KTXMDSMacroFormat": elements of a macro data sheet as their text. Announces the
// format and puts the text beside it as CF_TEXT, for every other program; the text
// itself is held. False after "Can't open clipboard".
UINT macroClipboardFormat();
bool setMacroTextClipboard(const std::string& text);
// The held text while the clipboard still announces it as this program's, or null.
const std::string* heldMacroText();
// Frees the held object of the last announced format.
void freeClipboardData();
// The frame's WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD.
LRESULT onClipboardRender(HWND frame, UINT message);

// Cut and Copy of the list box's selection, asking whether the associated items come
// along. Cut takes the items out only once the clipboard is open and every list of
// associated items was found, so a failure leaves the sheet as it was. True on success.
bool cutOrCopyCommand(HWND window, Sheet* sheet, SheetList* list, HWND listBox, bool cut);
bool cutListItems(Sheet* sheet, SheetList* list, HWND listBox, SelectedItems* selection, bool withAssociated);
bool copyListItems(Sheet* sheet, SheetList* list, HWND listBox, SelectedItems* selection, bool withAssociated);

// Paste after the list box's current row. Checks capacity, game system, duplicates and
// requirements before anything is inserted; a refusal pastes nothing. The row of the
// last item pasted, 0 when nothing was pasted, -1 when the clipboard held nothing
// usable ("Can't open clipboard"). `pasted` gets every item inserted.
int pasteListItems(Sheet* sheet, SheetList* list, HWND listBox, int* row, std::vector<Item*>* pasted);
// Command Paste: pasteListItems, then the list's condition, which may take the pasted
// items out again (the former current row current again, the sheet unchanged).
void pasteCommand(HWND window, Sheet* sheet, SheetList* list, HWND listBox);
// True when the items on the clipboard come from the sheet's game system, or the user
// agrees to paste them anyway.
bool confirmSameGameSystem(HWND window, Sheet* sheet);

// Sets the sheet of the item and of all its members.
void setItemSheet(Item* item, Sheet* sheet);
// Clears the value and cost variable links of the item and of all its members.
void clearItemVariables(Item* item);
// A copy of an item of a list for the clipboard or another sheet: no sheet, next,
// parent, list or variable links; an original category from the list when it had none.
// Null after a message.
Item* copyItemForTransfer(const Item* item, const SheetList* list);
// With a list box, makes the list's last top-level item current (closed first), then
// adds the item at the end (addItemToList, automatic items not run). 1 when added.
int addItemAtEnd(Sheet* sheet, SheetList* list, HWND listBox, Item* item);
