// The item-search dialog: the items of one list of a sheet that pass a filter
// expression (the walk of items/itemsearch.h), drawn as the list windows draw them, of
// which the user picks one.
#pragma once
#include <windows.h>

#include <string>

#include "items/itemsearch.h"
#include "model/charsheetfile.h"
#include "services/basedialog.h"

struct Item;
struct Sheet;
struct SheetList;

// Adds a row to the list box for every item it visits, the item as the row's data. The
// item's own record of its row is left alone: it belongs to the list window showing it.
class ListBoxItemVisitor : public ItemVisitor {
public:
    explicit ListBoxItemVisitor(HWND listBox) : listBox_(listBox) {}
    // False (the walk stops) after "Couldn't add item %s" when the list box refuses.
    bool visit(Item* item) override;

private:
    HWND listBox_;
};

class ItemSearchDlg : public BaseDialog, public ItemSearch {
public:
    // `list` may be null when only the walks are used; an empty filter lets every item
    // pass.
    ItemSearchDlg(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter);
    ~ItemSearchDlg() override;

    // Runs the dialog modally over the list's items that pass the filter; on 1 (OK with a
    // row selected) *item is the chosen item.
    INT_PTR choose(Item** item);

    INT_PTR onInitDialog() override;
    INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam) override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    void onDrawItem(const DRAWITEMSTRUCT* item) override;

private:
    void updateOk();

    Sheet* sheet_;
    SheetList* list_;          // null when only the walks are used
    std::string title_;        // the caption
    Item* chosen_ = nullptr;   // set by OK
    HWND listBox_ = nullptr;   // control IDC_ITEMSEARCH_LIST, once open
    char typeAhead_[16] = {};
};
