// The select-item dialog: the items of one category of a game system, as a tree of
// sublists or a flat alphabetical list, optionally narrowed to a display category and
// filtered by the sheet's selection rules while "ApplyRules" is on. Modal (choose) for
// scripts and editors that need an item; modeless as the select-item window of a list
// window, which inserts every chosen item into the list at once and stays open.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "items/selectitemwindow.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"
#include "services/basedialog.h"

class RuleSet;

class SelectItemDlg : public BaseDialog {
public:
    // A null title keeps the template's caption "Available %s" (the category's name).
    SelectItemDlg(HWND owner, GameSystem* gameSystem, Sheet* sheet, Category* category, SheetList* list,
                  const char* displayCategory, bool modal, bool centre, const char* title);
    ~SelectItemDlg() override;

    // Runs the dialog modally; on 1 (an item chosen) *item is the data-sheet item (not a
    // copy). Without a game system or category a message says why and the result is 2.
    INT_PTR choose(Item** item);

    INT_PTR onActivate(int state, int minimized, HWND other) override;
    INT_PTR onInitDialog() override;
    INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam) override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR onSize(WPARAM wParam, LPARAM lParam) override;
    INT_PTR onMove(int x, int y) override;
    void onDestroy() override;
    void onDrawItem(const DRAWITEMSTRUCT* item) override;

    // Ends a modeless dialog (the window goes).
    virtual void close();
    // What a chosen item does: the modal dialog ends with 1; the modeless one does nothing.
    virtual void itemChosen(Item* item);

    // Empties the list and refills it, under the rules while "ApplyRules" is on: flat and
    // sorted while namesOnly is on or a display category is set, else the tree.
    void fillRows();
    // Empties the display-category combo box to "(All)" and the display category; the
    // category names of the items (those the rules accept while "ApplyRules" is on) are
    // added by completeDisplayCategoryCombo when the box gets the focus or drops down.
    void fillDisplayCategoryCombo();
    void completeDisplayCategoryCombo();
    void updateButtons();
    // Whether the list is flat (alphabetical or narrowed to a display category).
    bool flat() const { return namesOnly || !displayCategory.empty(); }
    // The rules while "ApplyRules" is on, else null.
    RuleSet* activeRules() const;

    int namesOnly;
    Sheet* sheet;
    GameSystem* gameSystem;
    Category* category;
    HWND listBox = nullptr;
    bool centre;
    char typeAhead[16] = {};
    std::unique_ptr<RuleSet> rules;
    std::vector<std::string> categoryNames;
    bool initialised = false;
    std::string displayCategory;
    SheetList* list;
    Item* chosenItem = nullptr;
    std::string title;   // empty: the template's caption

private:
    bool comboFilled_ = false;
    void chooseCommand(int id);
    void chooseRandom(Item** chosen);
    bool followSeeItem(Item** chosen);
    void toggleChosenSublist(Item* sublist);
    void displayCategoryChanged();
    void rulesCommand();
};

// The modeless select-item window of a list window: every chosen item is copied into
// the list after the insert row, and the window stays open for more.
// Made with new and shown by open; destroying its window (Close, closeSelectItemWindow,
// the frame going) deletes it. While it exists it is the program's select-item window
// (items/selectitemwindow.h).
class SelectItemWindowDlg : public SelectItemDlg {
public:
    SelectItemWindowDlg(HWND owner, GameSystem* gameSystem, Sheet* sheet, Category* category, SheetList* list,
                        const char* displayCategory, HWND listWindow, HWND listBox, int insertRow);
    ~SelectItemWindowDlg() override;
    // Creates and shows the window; null (the caller deletes the object) when it cannot
    // be made or another select-item window exists.
    HWND open();
    // The select-item window, or null.
    static SelectItemWindowDlg* current();

    INT_PTR onActivate(int state, int minimized, HWND other) override;
    void onDestroy() override;
    // Asks the frame to close the window (kMsgCloseSelectItem).
    void close() override;
    void itemChosen(Item* item) override;

    // Remembers the current row's item and empties the combo box and the list.
    void clearRows();
    // Refills both (busy cursor) and selects the remembered item's row when it is shown.
    void refillRows();
    void setCheckReqBox(bool on);

    HWND listWindow;
    HWND targetListBox;   // the list window's list box
    int insertRow;

private:
    Item* remembered_ = nullptr;
    SelectItemWindow record_;
};

// The help of an item offered for choice: the item (a `see` item: the item it refers
// to) looked up by name, then by original name, in the help file of its data sheet or
// the sheet's, then in the game system's, else in the index at "category: name" when
// the user asks for it.
void showChoiceItemInfo(HWND owner, Sheet* sheet, GameSystem* gameSystem, Category* category, Item* item,
                        RuleSet* rules);
