// The calls the script layer makes into the windows layer. wireProgram
// (windows/frame/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct Sheet;
struct DlgItem;
struct SheetList;
struct Item;
struct Category;

struct ScriptHooks {
    // A dialog field's value from a text, through the field's checks and display format
    // as typing it would (setDlgItemValue of the sheet windows): 1 when taken;
    // `unchanged` (may be null) tells that the field already held that value.
    int (*setFieldValue)(Sheet* sheet, DlgItem* field, const char* text, bool check, bool extract, int* rejected,
                         bool* unchanged);
    // A check box's state from a text (non-zero integer: checked). 1.
    int (*setCheckboxValue)(Sheet* sheet, DlgItem* field, const char* text);
    // Selects the combo box pair whose text equals the text; 1 when one matched.
    int (*selectComboByText)(Sheet* sheet, DlgItem* field, const char* text);
    // Makes the user progress window (shown, centred over the frame) owned by `owner`;
    // null when it cannot be made.
    HWND (*createUserProgress)(HWND owner);
    // Opens or activates the window of the sheet's dialog n, or of its list n; false
    // when it cannot be shown.
    bool (*openDialogWindow)(Sheet* sheet, int n);
    bool (*openListWindow)(Sheet* sheet, int n);
    // Edits a list item in its edit dialog (or through its edit script), as the list
    // window does: 1 when done (*item null when it was deleted), 0 when no dialog could
    // be chosen; *cancelled 1 after Cancel.
    int (*editListItem)(HWND owner, Sheet* sheet, SheetList* list, HWND listBox, int row, Item** item, int* cancelled);
    // Opens the closed sublists above the item in the list box, so that it has a row.
    void (*openParentSublists)(HWND listBox, Item* item);
    // Opens or closes the sublist shown in the list window's list box, as a click on
    // its row does.
    void (*toggleSublist)(HWND listBox, Item* sublist);
    // Post a request to the frame window to open a sheet (and run a script on it) or
    // to create one from a template once the run has ended; false when it cannot be
    // posted.
    bool (*postOpenSheetRequest)(const char* path, const char* script, const char* argument);
    bool (*postCreateSheetRequest)(const char* path);
    // The item choice dialog of a category (narrowed to a display category when one is
    // given; for the list when one is given) with the title (empty: the dialog's own):
    // true with *chosen the data-sheet item when the user chose one.
    bool (*chooseItem)(HWND owner, Sheet* sheet, Category* category, SheetList* list, const char* displayCategory,
                       const char* title, Item** chosen);
    // The item-search dialog over the list's items that pass the filter (empty: all), with
    // the title as its caption: IDOK with *chosen the item the user picked, else
    // IDCANCEL.
    int (*searchListItem)(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter,
                          Item** chosen);
    // The requirements dialog of the item of the list, an item on the sheet that excludes
    // it shown too; `text` (or null for the item's own requirement) is a requirement
    // given by the script, which the dialog cannot satisfy. True when the user closed it
    // with OK.
    bool (*showRequirements)(HWND owner, Sheet* sheet, SheetList* list, Item* item, const char* text);
    // The interactive insertion of an item into the list after `row`, as the list
    // window's command does; 1 when done or cancelled, 0 after a message.
    int (*insertItem)(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, int command,
                      const char* category);
    // Turns the preference that requirements are tested on or off, with the select-item
    // window's box.
    void (*setCheckRequirements)(bool on);
    // The select-item window around loading data sheets: it forgets what it shows, and
    // fills itself again; before purging them it is closed.
    void (*clearSelectItemWindow)();
    void (*refillSelectItemWindow)();
    void (*closeSelectItemWindow)();
    // Makes the new sheet use the old sheet's loaded data sheets (within one game
    // system); 1, or 0 after a message.
    int (*loadDataSheetsForCopy)(Sheet* oldSheet, Sheet* newSheet);
    // The id of a menu command by its name (compared without regard to case), or -1.
    int (*findCommandByName)(const char* name);
    // Sends the frame window the menu command, with the argument strings when
    // `arguments` is not null; the command has run when it returns. False when there is
    // no frame window.
    bool (*sendFrameCommand)(int id, const std::vector<std::string>* arguments);
    // The picture library: for a picture field of the sheet (its picture replaced by the
    // one chosen), or without a field for looking at pictures; `owner` owns the dialog.
    void (*searchPictureLibrary)(Sheet* sheet, HWND owner, DlgItem* item);
    void (*showPictureLibrary)(HWND owner);
    // Rolls the die specification in the die roller, opening it when needed; `result`
    // gets the result text, or stays as it was when the roll failed or gave nothing.
    void (*rollWithDieRoller)(const char* spec, std::string& result);
    // Help from a located help file by its kind (contents without a keyword), and an
    // item's topic from the first help file that lists it (windows/frame/helpdispatch.h).
    void (*showHelp)(HWND owner, const char* helpFile, const char* keyword, bool partial);
    void (*findHelpTopic)(HWND owner, const Sheet* sheet, const char* helpFile, const char* gameSystemName,
                          const char* category, const char* text);
};
extern ScriptHooks scriptHooks;
