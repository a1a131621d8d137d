// Search and Change over the items of a list shown in a list box (a list window's rows
// or a dialog's list field): finding a text in any of 22 item fields, or in one, and
// replacing, setting, adding to or deleting what was found, options included. The
// settings last for the life of the program; the position is set up by each search.
#pragma once
#include <windows.h>

#include <string>

#include "model/item.h"
#include "model/sheet.h"

// The fields a search looks in, in the order it looks.
enum SearchFieldIndex : int {
    SF_NAME,
    SF_VALUE,
    SF_COST,
    SF_CLASS,
    SF_FORMAT,
    SF_SELECTION_FORMAT,
    SF_VARIABLE_NAME,
    SF_COST_EXPRESSION,
    SF_CHECK_EXPRESSION,
    SF_CHECK_MESSAGE,
    SF_CATEGORY,
    SF_ORIGINAL_NAME,
    SF_NOTES,
    SF_ADJUSTMENT,
    SF_AUTOMATIC_ITEMS,
    SF_TOTAL_COST_FORMULA,
    SF_DEFAULT_FORMULA,
    SF_DEFAULT_VALUE,
    SF_REQUIREMENTS,
    SF_OPTION_NAME,
    SF_OPTION_VALUE,
    SF_OPTION_EXPRESSION,
    SF_COUNT
};
// The string id that labels a field (and is its id in the combo boxes).
UINT searchFieldLabelId(int field);
// The field with that label id, or -1.
int searchFieldFromId(UINT id);

// The settings of Search, kept from one search to the next.
struct SearchSettings {
    int fieldRow = 0;   // 0: all fields, else 1 + the field
    std::string findText;
    bool matchAnything = false;
    bool ignoreCase = true;
    bool currentListOnly = false;
    bool regularExpression = false;
    int action;          // IDC_SEARCH_REPLACE, _SET, _ADD or _DELETE
    int targetRow = 0;   // row of the target combo box
    UINT targetId;       // IDS_SEARCH_SAME_FIELD, a field label, or IDS_SEARCH_OPTION
    std::string newValue;
    OptionLeaf* chosenOption = nullptr;   // owned copy, or null
    SearchSettings();
};
SearchSettings& searchSettings();
// Makes a copy of the option the chosen option (null: none), freeing the one before.
// False after "Insufficient memory." with the old one kept.
bool chooseSearchOption(const OptionLeaf* option);
// Frees the chosen option (the frame does so as it goes).
void freeSearchOption();

// Where a search stands.
struct SearchPosition {
    HWND owner = nullptr;
    HWND listBox = nullptr;
    Sheet* sheet = nullptr;
    SheetList* list = nullptr;
    Item* current = nullptr;              // the item being tested, null before a search
    Item* stop = nullptr;                 // coming back to it ends the search
    int field = -1;                       // the field of the last match, -1 after none
    OptionLeaf* option = nullptr;         // the option of the last match in an option field
    int cursor = 0;                       // the next field of the current item to test
    OptionLeaf* optionCursor = nullptr;   // the option whose fields are tested next
};
SearchPosition& searchPosition();

// The item a search visits after `item`: in list order, sublists entered and never
// themselves visited, wrapping from the last to the first; with `currentLevelOnly` only
// the non-sublist items of the item's own level. Null when it comes back to `item`.
Item* nextSearchItem(SheetList* list, Item* item, bool currentLevelOnly);

// Sets up a search at `start` (the next call of findNextMatch tests it first).
void beginSearch(SearchPosition& position, Item* start);
// Finds the next match of the find text from the position on; false when the search
// came back to its stop item (the current item then becomes the stop item).
bool findNextMatch(SearchPosition& position, const SearchSettings& settings);
// The text of a field of an item (the cost as it is shown); false when the field does
// not apply to it (an option field without an option, a field sublists do not have).
bool searchFieldText(const Item* item, const OptionLeaf* option, int field, std::string& text, bool* absent);

// Applies the action of the settings to the field of the last match, with its
// messages. True when the change ran (the sheet is then marked changed).
bool applySearchChange(SearchPosition& position, const SearchSettings& settings);

// Makes the position's current item the current row of its list box, opening its
// closed sublists.
void showSearchItem(const SearchPosition& position);

// Edit > Search (`openDialog`) and Search Again for the list shown in the list box.
void searchList(HWND owner, HWND listBox, Sheet* sheet, SheetList* list, bool openDialog);
// Change All from the position: every match from there on changed, then "%d change(s)
// made."; the number of changes.
int changeAllMatches(SearchPosition& position, const SearchSettings& settings);
