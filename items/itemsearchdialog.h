// The item-search dialog: the items of one list of a sheet that pass a filter
// expression, drawn as the list windows draw them, of which the user picks one. Its two
// walks also serve without the dialog: the items of any chain (a list's or a data-sheet
// category's) that pass the filter, or the lines of a display expression's text for each.
#pragma once
#include <windows.h>

#include <string>

#include "model/charsheetfile.h"
#include "services/basedialog.h"

struct Item;
struct Sheet;
struct SheetList;
struct SymbolTable;

// Receives texts one by one.
class TextVisitor {
public:
    TextVisitor() = default;
    virtual ~TextVisitor() = default;
    virtual void visit(const char* text) = 0;
};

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

class ItemSearchDlg : public BaseDialog {
public:
    // `list` may be null when only the walks are used; an empty filter lets every item
    // pass.
    ItemSearchDlg(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter);
    ~ItemSearchDlg() override;

    // Runs the dialog modally over the list's items that pass the filter; on 1 (OK with a
    // row selected) *item is the chosen item.
    INT_PTR choose(Item** item);

    // Visits every ordinary item of the chain, the members of each sublist where the
    // sublist stands (sublists themselves are not visited), that passes the filter: the
    // filter is empty, or evaluates in the table, with the item as both item contexts and
    // as the "@" item, to a value that is nonzero as an integer (a text by its leading
    // number, any other non-empty text counting as 1). An item whose filter fails to
    // evaluate is left out. False when the visitor stopped the walk.
    bool visitMatches(SymbolTable* table, ItemVisitor& visitor, Item* first);
    // The same walk; for each item that passes, the display expression is evaluated the
    // same way and its value's text handed over line by line: cut at every "\r\n" but
    // one at the very start, the rest after the last one handed over too, also when it
    // is empty. An item whose display expression fails is left out.
    void collectTexts(SymbolTable* table, TextVisitor& visitor, Item* first, const char* display);

    INT_PTR onInitDialog() override;
    INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam) override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    void onDrawItem(const DRAWITEMSTRUCT* item) override;

private:
    // Whether the item passes the filter (the item lookup already opened on the table).
    bool passes(SymbolTable* table, Item* item);
    bool walk(SymbolTable* table, ItemVisitor& visitor, Item* first);
    void updateOk();

    Sheet* sheet_;
    SheetList* list_;          // null when only the walks are used
    std::string title_;        // the caption
    std::string filter_;       // empty: every item
    Item* chosen_ = nullptr;   // set by OK
    HWND listBox_ = nullptr;   // control IDC_ITEMSEARCH_LIST, once open
    char typeAhead_[16] = {};
};
