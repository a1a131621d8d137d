// Find and Find Next of the select-item window: the next item whose name contains a
// text, in the list's rows when it is flat, else through the category's whole tree
// (opening the sublists that hold the item found). The text of the last search is
// shared by every finder for the rest of the run.
#pragma once
#include <windows.h>

#include <string>

#include "model/gamesystem.h"
#include "model/item.h"

class RuleSet;

class ItemFinder {
public:
    // `pattern` (null or empty: none) is the display category the list is narrowed to;
    // `alphabetical` whether it shows all items sorted by name.
    ItemFinder(HWND owner, HWND listBox, Category* category, RuleSet* rules, const char* pattern, int alphabetical);
    // Asks for the text (FindDialog) and searches; the dialog stays open until a search
    // finds something or the user closes it.
    void find();
    // Searches again for the last text; asks for one when there is none.
    void findAgain();
    // Makes the next item whose name contains the text (ignoring case) current: 1. Else
    // a "Not Found" message and 0, the selection left where it was.
    int findNext(const char* text);

    // The text of the last search.
    static std::string& lastSearchText();

private:
    int findInRows(const char* text);
    int findInTree(const char* text);
    Item* nextInTree(Item* item) const;

    HWND owner_;
    HWND listBox_;
    Category* category_;
    RuleSet* rules_;
    std::string pattern_;
    int examined_ = 0;
    int alphabetical_;
};

// Opens the closed sublists above the item in the list box (outermost first), so that
// the item gets a row when its sublists are shown.
void openParentSublists(HWND listBox, Item* item, RuleSet* rules, const char* pattern);
