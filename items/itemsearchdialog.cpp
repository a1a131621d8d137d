/*
 * Lists the matching items of one sheet list in a modal list box and reports the one picked; the
 * walks also run with no window open. choose clears the last pick and runs the dialog, and
 * onInitDialog fills the rows through visitMatches with a ListBoxItemVisitor. Clicks and typed
 * letters end in onCommand, which keeps OK enabled only while a row is current and stores the pick
 * before closing.
 */
#include "items/itemsearchdialog.h"

#include "items/attrlookup.h"
#include "items/hooks.h"
#include "items/itemlistbox.h"
#include "lang/exprapi.h"
#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/controls.h"
#include "services/messages.h"

namespace {

constexpr int kItemSearchHelp = 272;

// Evaluates the text for the item as the walks do; false when it fails.
bool evaluateFor(SymbolTable* table, Item* item, const char* text, ExprValue& value)
{
    // Each evaluation needs its own lookup item, because the scope around the walk is opened once
    // for the whole chain.
    setLookupItem(item, nullptr);
    value = ExprValue{};
    return parseItemExp(table, item, item, text, &value) == 0;
}

// Hands the text over cut at each "\r\n" after its first character.
void visitLines(TextVisitor& visitor, const std::string& text)
{
    // After the first cut the search resumes at the new start, so "A\r\n\r\nB" gives "A", an empty
    // line and "B", and "A\r\n" gives "A" and an empty line.
    size_t start = 0;
    for (size_t end = text.find("\r\n", 1); end != std::string::npos; end = text.find("\r\n", start)) {
        visitor.visit(text.substr(start, end - start).c_str());
        start = end + 2;
    }
    visitor.visit(text.c_str() + start);
}

class TextLineVisitor : public ItemVisitor {
public:
    TextLineVisitor(SymbolTable* table, TextVisitor& lines, const char* display)
        : table_(table), lines_(lines), display_(display ? display : "")
    {
    }
    bool visit(Item* item) override
    {
        ExprValue value;
        if (evaluateFor(table_, item, display_, value)) {
            std::string text;
            formatValueString(value, text);
            visitLines(lines_, text);
        }
        freeValue(value);
        return true;
    }

private:
    SymbolTable* table_;
    TextVisitor& lines_;
    const char* display_;
};

}   // namespace

bool ListBoxItemVisitor::visit(Item* item)
{
    // The item pointer stands where a string would; an owner-drawn list box without LBS_HASSTRINGS
    // stores it as the row's data.
    LRESULT row = SendMessageA(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    if (row == LB_ERR || row == LB_ERRSPACE) {
        showMessage("Couldn't add item %s", item->name ? item->name : "");
        return false;
    }
    // The index the add returned is used, since a sorting list box need not put a new row at the
    // end.
    SendMessageA(listBox_, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(item));
    return true;
}

ItemSearchDlg::ItemSearchDlg(HWND owner, Sheet* sheet, SheetList* list, const char* title, const char* filter)
    : BaseDialog("ItemSearch", owner, kItemSearchHelp), sheet_(sheet), list_(list), title_(title ? title : ""),
      filter_(filter ? filter : "")
{
}

ItemSearchDlg::~ItemSearchDlg() = default;

INT_PTR ItemSearchDlg::choose(Item** item)
{
    // *item is written only on IDOK, so a cancelled run leaves the caller's pointer as it was.
    chosen_ = nullptr;
    INT_PTR result = doModal();
    if (result == IDOK && item)
        *item = chosen_;
    return result;
}

bool ItemSearchDlg::passes(SymbolTable* table, Item* item)
{
    if (filter_.empty())
        return true;
    ExprValue value;
    // The result is converted only when the evaluation succeeded, but it is freed either way.
    bool pass = evaluateFor(table, item, filter_.c_str(), value) && valueToInt(value) != 0;
    freeValue(value);
    return pass;
}

bool ItemSearchDlg::walk(SymbolTable* table, ItemVisitor& visitor, Item* first)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (!walk(table, visitor, item->firstChild))
                return false;
        } else if (passes(table, item) && !visitor.visit(item)) {
            return false;
        }
    }
    return true;
}

bool ItemSearchDlg::visitMatches(SymbolTable* table, ItemVisitor& visitor, Item* first)
{
    // The table's owner takes precedence over the dialog's own sheet, which serves only when there
    // is no table.
    ItemLookupScope lookup(table ? table->owner : sheet_, table);
    return walk(table, visitor, first);
}

void ItemSearchDlg::collectTexts(SymbolTable* table, TextVisitor& visitor, Item* first, const char* display)
{
    TextLineVisitor lines(table, visitor, display);
    visitMatches(table, lines, first);
}

INT_PTR ItemSearchDlg::onInitDialog()
{
    SetWindowTextA(window(), title_.c_str());
    static const DWORD controls[] = {IDC_ITEMSEARCH_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                     IDOK | LayoutMoveRight, IDCANCEL | LayoutMoveRight,
                                     IDC_HELP_BUTTON | LayoutMoveRight, 0};
    setLayout(controls);
    centerWindow();
    // The handle must be stored before the rows are added, because the visitor, updateOk and the
    // focus call all use it.
    listBox_ = getItem(IDC_ITEMSEARCH_LIST);
    if (list_ && sheet_) {
        ListBoxItemVisitor rows(listBox_);
        visitMatches(sheet_->symbols, rows, list_->items);
    }
    setListCurrent(listBox_, 0);
    updateOk();
    SetFocus(listBox_);
    // Zero tells Windows that the focus was set here and must not be moved to the default control.
    return 0;
}

void ItemSearchDlg::updateOk() { EnableWindow(getItem(IDOK), getListCurrent(listBox_) >= 0); }

INT_PTR ItemSearchDlg::onCharToItem(WPARAM wParam, LPARAM lParam)
{
    if ((HWND)lParam != listBox_)
        return BaseDialog::onCharToItem(wParam, lParam);
    typeAheadSearch(listBox_, (char)LOWORD(wParam), typeAhead_, sizeof typeAhead_);
    // Selecting a row from code sends no LBN_SELCHANGE, so the notification is imitated to refresh
    // the OK button.
    onCommand(IDC_ITEMSEARCH_LIST, MAKEWPARAM(IDC_ITEMSEARCH_LIST, LBN_SELCHANGE), (LPARAM)listBox_);
    // For WM_CHARTOITEM, -2 means the key was dealt with and the list box should do no selecting
    // of its own.
    return -2;
}

INT_PTR ItemSearchDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDOK) {
        // With no item in the current row the dialog stays open.
        Item* item = rowItem(listBox_, getListCurrent(listBox_));
        if (item) {
            chosen_ = item;
            endDialog(IDOK);
        }
        return 1;
    }
    if (id == IDC_ITEMSEARCH_LIST) {
        switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: updateOk(); break;
        case LBN_DBLCLK:
            // Typed letters are dropped when the list gains the focus or a row is double-clicked,
            // so the next search starts a new prefix.
            typeAhead_[0] = 0;
            onCommand(IDOK, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            break;
        case LBN_SETFOCUS: typeAhead_[0] = 0; break;
        default: break;
        }
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

void ItemSearchDlg::onDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item->CtlID != IDC_ITEMSEARCH_LIST) {
        BaseDialog::onDrawItem(item);
        return;
    }
    itemHooks.drawItemRow(item, sheet_ ? sheet_->gameSystem : nullptr);
}
