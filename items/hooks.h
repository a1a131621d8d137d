// The calls the items layer makes into the layers above it. wireProgram
// (windows/frame/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once
#include <windows.h>

#include <string>

struct Item;
struct OptionLeaf;
struct Sheet;
struct SheetList;
struct AutoItemState;
struct ChoiceList;
struct SatisfyCategoryContext;

struct ItemHooks {
    // The automatic-item id of the running script's current item (which = 1) or of the
    // item it added last (which = 0), 0 when there is none.
    int (*scriptItemId)(int which);
    // Runs an item's script text on the sheet (the script engine's entry for item
    // scripts): 1 on success, 0 after a script error; the script may set *cancelled.
    int (*runScriptText)(Sheet* sheet, Item* item, const char* displayName, const char* fullText, const char* start,
                         int firstLine, int* cancelled);

    // The edit dialog of an item just inserted (not centred, not forced): 1 when done
    // (*item null when its script deleted it), 0 when no dialog could run; *cancelled
    // after Cancel.
    int (*editNewItem)(HWND owner, Sheet* sheet, SheetList* list, HWND listBox, int row, Item** item, int* cancelled);
    // The list of the sheet (or of a dialog list field) whose name begins with the
    // name, with the list box that shows it (null when none); null when none.
    SheetList* (*findSheetList)(Sheet* sheet, const char* name, HWND* listBox);
    // Sets a field of a sheet dialog to a text: 1 when set, -1 no such dialog, -2 no
    // such field, 0 refused (after its message).
    int (*setDialogField)(Sheet* sheet, const char* dialog, const char* field, const char* text);
    // The dialogs of the automatic-item directives; each returns IDOK or IDCANCEL.
    int (*chooseItems)(AutoItemState& state, ChoiceList& choices, int cost);
    int (*selectOptionValue)(AutoItemState& state, const char* valueList, std::string& chosen);
    int (*askSetValue)(AutoItemState& state, const char* prompt, const char* valueList, std::string& value);
    int (*askItemReference)(AutoItemState& state, const char* pattern, const char* prompt, Item** chosen);
    int (*askItemName)(Item* item, const char* prompt);
    // Whether a script is running now.
    bool (*scriptRunning)();
    // The check-all dialog over the current sweep of unsatisfied requirements
    // (unsatisfiedItems); the button that ended it.
    INT_PTR (*runCheckAllDialog)(HWND owner);
    // The satisfy-category dialog, in which the user adds items of the category until the
    // term's count is present: 1 when it closed normally (the term's satisfied flag tells
    // whether the count was reached), 0 after a failure or a circular requirement.
    INT_PTR (*runSatisfyCategoryDialog)(HWND owner, SatisfyCategoryContext& context);
    // Sets an item's option from a display text and a value text by its value syntax
    // (the script engine's assignOptionValue); 0 only when memory ran out.
    int (*assignOptionValue)(Sheet* sheet, Item* item, OptionLeaf* option, const char* shown, const char* value);
    // Raises an existing item's value one step to its next acceptable level, as Add 1 does
    // (asking through "Unacceptable Value" where that asks); false when it could not be
    // set, *rejected when the user refused it (the old level is then set again).
    bool (*raiseItemValue)(Sheet* sheet, SheetList* list, Item* item, bool* rejected);
};
extern ItemHooks itemHooks;
