/*
 * Searches for the next item by name, starting after the current row and wrapping round to it. A
 * list that is alphabetical or narrowed by a pattern is searched by its rows; otherwise the walk
 * follows the item links of the category, which also reaches items in closed sublists that have no
 * row yet. The dialog and the repeat command both end in findNext, which reports a failed search
 * itself. They share one search text, kept in a function-level static.
 */
#include "windows/selectitem/itemfinder.h"

#include <vector>

#include "items/selectionrules.h"
#include "lang/exprvalue.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/lists/listwindow.h"

namespace {

constexpr int kFindHelp = 197;

Item* rowItemOf(HWND listBox, int row)
{
    // LB_ERR is -1, which would otherwise pass for a non-null pointer.
    LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<Item*>(data);
}

bool nameContains(const Item* item, const char* text)
{
    return item && item->name && findTextNoCase(item->name, text) != nullptr;
}

class FindItemDlg : public BaseDialog {
public:
    FindItemDlg(HWND owner, ItemFinder& finder) : BaseDialog("FindDialog", owner, kFindHelp), finder_(finder) {}

    INT_PTR onInitDialog() override
    {
        setItemText(IDC_FINDITEM_TEXT, ItemFinder::lastSearchText());
        // The old text is selected whole, so typing replaces it and Enter repeats it.
        SendMessageA(getItem(IDC_FINDITEM_TEXT), EM_SETSEL, 0, -1);
        SetFocus(getItem(IDC_FINDITEM_TEXT));
        return 0;
    }
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK) {
            std::string text;
            getItemText(IDC_FINDITEM_TEXT, text);
            ItemFinder::lastSearchText() = text;
            // An empty text is stored but not searched. After a failed search findNext has already
            // shown its message, and the dialog stays open for another try.
            if (!text.empty() && finder_.findNext(text.c_str()))
                endDialog(IDOK);
            return 1;
        }
        if (id == IDCANCEL) {
            endDialog(IDCANCEL);
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    ItemFinder& finder_;
};

}   // namespace

std::string& ItemFinder::lastSearchText()
{
    static std::string text;
    return text;
}

ItemFinder::ItemFinder(HWND owner, HWND listBox, Category* category, RuleSet* rules, const char* pattern,
                       int alphabetical)
    : owner_(owner), listBox_(listBox), category_(category), rules_(rules), pattern_(pattern ? pattern : ""),
      alphabetical_(alphabetical)
{
}

void ItemFinder::find()
{
    FindItemDlg dialog(owner_, *this);
    dialog.doModal();
}

void ItemFinder::findAgain()
{
    if (lastSearchText().empty())
        find();
    else
        findNext(lastSearchText().c_str());
}

int ItemFinder::findNext(const char* text)
{
    examined_ = 0;
    int found = alphabetical_ || !pattern_.empty() ? findInRows(text) : findInTree(text);
    if (found)
        return 1;
    bool rulesOn = rules_ && appPreferences.applyRules;
    const char* format;
    if (pattern_.empty())
        format = rulesOn ? "No item with the text '%s' in its name was found with the selection rules currently active."
                         : "No item with the text '%s' in its name was found.";
    else
        format = rulesOn ? "No item with the text '%s' in its name was found with the selection rules and category "
                           "currently active."
                         : "No item with the text '%s' in its name was found in the selected category.";
    showMessageBox(owner_, "Not Found", MB_ICONINFORMATION | MB_OK, format, text);
    return 0;
}

int ItemFinder::findInRows(const char* text)
{
    int count = (int)SendMessageA(listBox_, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return 0;
    int current = getListCurrent(listBox_);
    if (current < 0)
        current = 0;
    // Starting at step 1 and stopping before count visits the other rows once and leaves out the
    // current one. With 5 rows and row 3 current, the order is 4, 0, 1, 2.
    for (int step = 1; step < count; step++) {
        int row = (current + step) % count;
        Item* item = rowItemOf(listBox_, row);
        if (!item)
            return 0;
        examined_++;
        if (nameContains(item, text)) {
            setListCurrent(listBox_, row);
            SetFocus(listBox_);
            return 1;
        }
    }
    return 0;
}

// Steps through the tree depth first, a sublist before its children, open or not. At the end of a
// chain it climbs until a parent has a next sibling, and past the last item it wraps to the
// category's first. For a sublist S holding A and B and followed by C, the order is S, A, B, C,
// then the first item again.
Item* ItemFinder::nextInTree(Item* item) const
{
    if (item->kind == ITEM_SUBLIST && item->firstChild)
        return item->firstChild;
    while (item && !item->next)
        item = item->parent;
    return item ? item->next : category_->items;
}

int ItemFinder::findInTree(const char* text)
{
    if (!category_ || !category_->items)
        return 0;
    int current = getListCurrent(listBox_);
    Item* start = current >= 0 ? rowItemOf(listBox_, current) : nullptr;
    if (!start)
        start = category_->items;
    bool rulesOn = rules_ && appPreferences.applyRules;
    Item* previous = start;
    // The walk ends when it comes round to its starting item. `previous` is updated before `item`
    // advances, so the rules receive the item visited just before the candidate, whether or not
    // that one matched.
    for (Item* item = nextInTree(start); item && item != start; previous = item, item = nextInTree(item)) {
        examined_++;
        // Sublists are walked into, but their own names do not count as matches.
        if (item->kind == ITEM_SUBLIST || !nameContains(item, text))
            continue;
        if (rulesOn && !rules_->allows(item, previous))
            continue;
        // A match may lie in closed sublists, and its row number can be used only after they have
        // been opened.
        openParentSublists(listBox_, item, rulesOn ? rules_ : nullptr, nullptr);
        if (item->listBox != listBox_ || item->row < 0)
            continue;   // hidden by the rules with its sublist
        setListCurrent(listBox_, item->row);
        SetFocus(listBox_);
        return 1;
    }
    return 0;
}

void openParentSublists(HWND listBox, Item* item, RuleSet* rules, const char* pattern)
{
    std::vector<Item*> parents;
    // Parents are gathered from the inside out and then opened in reverse, because an inner
    // sublist has a row to toggle only once the one around it is open.
    for (Item* parent = item->parent; parent; parent = parent->parent)
        parents.push_back(parent);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
        Item* sublist = *it;
        if (sublist->listBox != listBox || sublist->row < 0)
            return;
        // The call toggles, so a sublist that is already open must be skipped or it would close.
        if (!(sublist->flags1 & ITEM_OPEN))
            toggleSublist(listBox, sublist->row, sublist, rules, pattern);
    }
}
