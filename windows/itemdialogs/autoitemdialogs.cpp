/*
 * Runs the modal dialogs through which item directives ask the user for a value, a set of items,
 * an item reference or a new name. Each run function prepares its input, builds a dialog on the
 * stack and copies the answer out only when the dialog ends with IDOK; other endings come back as
 * IDCANCEL. Value lists pass through fillValueChoices, which turns list text into ValueChoice
 * entries that the list boxes show by row and the dialogs hold by reference. The dialogs share
 * AutoItemDialog, so Cancel behaves alike in them and can mark a running script as cancelled.
 * ChooseItems also prices its entries, using computeTrialCost on throwaway copies.
 */
#include "windows/itemdialogs/autoitemdialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "items/catpattern.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "items/selectitem.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/collator.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/stringclasses.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/listformat.h"
#include "windows/printing/sheetlookup.h"
#include "windows/selectitem/selectitemdialog.h"

namespace {

constexpr int kChooseItemsHelp = 198;
constexpr int kGetItemRefHelp = 199;
constexpr int kSetValueHelp = 200;

// Maps a null item or a null name to an empty string, so callers can compare or copy the result
// unchecked. The pointer refers to the item's own text and is valid only until that name is
// replaced or freed.
const char* nameOf(const Item* item) { return item && item->name ? item->name : ""; }
bool hasText(const char* text) { return text && *text; }

// Compares display texts only, without regard to case, so "Axe" blocks a later "axe" even when the
// two refer to different items. The first one offered stays.
bool alreadyOffered(const std::vector<ValueChoice>& out, const char* name)
{
    for (const ValueChoice& choice : out)
        if (compareStringsNoCase(choice.text.c_str(), name) == 0)
            return true;
    return false;
}

// The names of the chain's items (sublists searched, not offered) that match.
void addMatchingItemNames(Category* category, Item* chain, const std::string& pattern, std::vector<ValueChoice>& out)
{
    for (Item* item = chain; item; item = item->next) {
        // A sublist contributes its children through recursion and is never a choice itself; out
        // is shared by the recursion, so duplicates are caught across levels too.
        if (item->kind == ITEM_SUBLIST) {
            addMatchingItemNames(category, item->firstChild, pattern, out);
            continue;
        }
        // A `see` item stands for another item and keeps the name of its target in prereq. With no
        // text there it leads nowhere and is not offered.
        bool see = (item->flags2 & ITEM2_SEE) != 0;
        if (see && !hasText(item->prereq))
            continue;
        // An empty pattern and "*" both mean no filtering; anything else must match the item's
        // categories.
        if (!pattern.empty() && pattern != "*" && !itemMatchesCategories(item, pattern.c_str()))
            continue;
        if (alreadyOffered(out, nameOf(item)))
            continue;
        ValueChoice choice{nameOf(item), ""};
        if (see) {
            // The target can be resolved only within a category. For sheet lists, which pass a
            // null category, and for targets that are not found, the raw prereq text becomes the
            // referred name, so a `see` row always has one unless the target itself is nameless.
            Item* target = category ? resolveSeeItem(nullptr, category, item) : nullptr;
            choice.referred = target ? nameOf(target) : item->prereq;
        }
        out.push_back(choice);
    }
}

// Hides the empty list and closes the gap it leaves: the dialog shrinks by its height
// and the controls below it move up.
void hideEmptyValueList(HWND dialog, HWND list)
{
    RECT listRect;
    getChildWindowRect(list, &listRect);
    // Worked example: a list from 40 to 100 gives a height of 60, so a control whose top is 110
    // moves to 50 and a dialog 200 high becomes 140.
    int height = listRect.bottom - listRect.top;
    ShowWindow(list, SW_HIDE);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        getChildWindowRect(child, &r);
        // Only controls that start at or below the list's bottom edge move; those beside or above
        // it keep their place. The hidden list is skipped.
        if (child != list && r.top >= listRect.bottom)
            SetWindowPos(child, nullptr, r.left, r.top - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT frame;
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - height,
                 SWP_NOMOVE | SWP_NOZORDER);
}

// Stores each choice's index as the row's item data, because a sorting list box may place the row
// elsewhere than at position i. A failed insertion returns a negative row and gets no data.
void addChoicesToList(HWND list, const std::vector<ValueChoice>& choices)
{
    for (size_t i = 0; i < choices.size(); i++) {
        int row = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)choices[i].text.c_str());
        if (row >= 0)
            SendMessageA(list, LB_SETITEMDATA, row, (LPARAM)i);
    }
}

// The text a value list row gives: its referred name when it is a `see` item's row.
std::string valueOfText(const std::vector<ValueChoice>& choices, const std::string& text)
{
    // The match is exact, including case, since the text may have been typed. With a row "Axe"
    // referring to "Battle Axe", the text "Axe" gives "Battle Axe", while "axe" or any unlisted
    // text comes back unchanged.
    for (const ValueChoice& choice : choices)
        if (choice.text == text && !choice.referred.empty())
            return choice.referred;
    return text;
}

// Called while a dialog object is being constructed, before its own window exists, so the active
// window is the one the user was working in. It is null when the calling thread has no active
// window.
HWND dialogOwner() { return GetActiveWindow(); }

// Reads one row of any length. LB_ERR and an empty row both give an empty string, so callers
// cannot tell them apart.
std::string listText(HWND list, int row)
{
    int length = (int)SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length <= 0)
        return std::string();
    // LB_GETTEXT writes a terminating NUL, so the buffer needs one character more than the
    // reported length; the resize afterwards drops it again.
    std::string text(length + 1, '\0');
    length = (int)SendMessageA(list, LB_GETTEXT, row, (LPARAM)&text[0]);
    text.resize(length > 0 ? length : 0);
    return text;
}

// The item of a category for Info and Show Req., with the messages of a failed lookup;
// null after one.
Item* findChoiceItem(Sheet* sheet, const std::string& categoryName, const std::string& name, Category** category,
                     bool sourceWording)
{
    // The checks run in order: category name, category, item, then the target of a `see` item.
    // Each failure shows its own message and returns null, so callers only have to stop.
    // sourceWording picks between the messages for a value source and those for a choice list.
    if (categoryName.empty()) {
        showMessageBox(nullptr, "List Not Available", MB_OK | MB_ICONWARNING,
                       "No source category list is available to choose items from.");
        return nullptr;
    }
    *category = findSheetCategory(sheet, categoryName.c_str());
    if (!*category) {
        if (sourceWording)
            showMessageBox(nullptr, "Category Not Available", MB_OK | MB_ICONWARNING,
                           "The source category %s cannot be found in the loaded data sheets.", categoryName.c_str());
        else
            showMessageBox(nullptr, "List Not Available", MB_OK | MB_ICONWARNING,
                           "The %s list is not available to choose items from.", categoryName.c_str());
        return nullptr;
    }
    Item* item = findItem((*category)->items, name.c_str(), 1);
    if (!item) {
        if (sourceWording)
            showMessageBox(nullptr, "Item Not Found", MB_OK | MB_ICONWARNING,
                           "The item %s cannot be found in the loaded data sheets.", name.c_str());
        else
            showMessageBox(nullptr, "Item Not Available", MB_OK | MB_ICONWARNING, "%s is not available in the %s list.",
                           name.c_str(), categoryName.c_str());
        return nullptr;
    }
    // A reference is replaced by the item it points to, so Info and Show Req. work on the real
    // item. The category stays the one that was searched.
    if (item->flags2 & ITEM2_SEE) {
        Item* target = resolveSeeItem(nullptr, *category, item);
        if (!target) {
            showMessageBox(nullptr, "Item Not Available", MB_OK | MB_ICONWARNING,
                           "\"%s\" is a reference to another item, %s, which is not available in the %s list.",
                           name.c_str(), item->prereq ? item->prereq : "", categoryName.c_str());
            return nullptr;
        }
        item = target;
    }
    return item;
}

// The base of the directives' dialogs: Cancel asks first while a script runs.
class AutoItemDialog : public BaseDialog {
public:
    using BaseDialog::BaseDialog;
    // Returns 1 whether or not the user confirms, so a declined cancel counts as handled and the
    // dialog stays open. Derived dialogs must pass on the commands they do not use, or Cancel
    // stops working in them.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDCANCEL) {
            if (confirmScriptCancel(window()))
                endDialog(IDCANCEL);
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }
};

// --- SelOptVal ----------------------------------------------------------------------

class SelOptValDlg : public AutoItemDialog {
public:
    // Offers a value list beside an edit field; the edit text is the answer, so a value outside
    // the list can be typed. The state and choices are held by reference and must outlive the
    // dialog.
    SelOptValDlg(AutoItemState& state, const std::string& title, std::vector<ValueChoice>& choices,
                 const std::string& source)
        : AutoItemDialog("SelOptVal", dialogOwner(), 0), state_(state), title_(title), choices_(choices),
          source_(source)
    {
    }

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), title_.c_str());
        // The order matters: AutoCompleteEdit takes the list control, so list_ is made first, and
        // complete_ must exist before copyRowToEdit changes the edit, because the EN_CHANGE
        // handler uses it.
        list_ = std::make_unique<ListBoxControl>(window(), IDC_SELOPTVAL_LIST);
        addChoicesToList(getItem(IDC_SELOPTVAL_LIST), choices_);
        complete_ = new AutoCompleteEdit(getItem(IDC_SELOPTVAL_EDIT), *list_);
        // The first row is preselected and copied to the edit, so OK can be pressed at once. With
        // no choices the dialog shrinks to the edit alone.
        if (!choices_.empty()) {
            SendMessageA(getItem(IDC_SELOPTVAL_LIST), LB_SETCURSEL, 0, 0);
            copyRowToEdit();
        } else {
            hideEmptyValueList(window(), getItem(IDC_SELOPTVAL_LIST));
        }
        // Info looks the row up in the source category, so it is available only when
        // fillValueChoices recorded a source.
        EnableWindow(getItem(IDC_SELOPTVAL_INFO), !source_.empty());
        updateOk();
        centerOverFrame(window());
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        if (id == IDC_SELOPTVAL_LIST && code == LBN_SELCHANGE) {
            copyRowToEdit();
            return 1;
        }
        // A double-click and OK share one path that reads the edit rather than the row; the row's
        // text was copied there when the selection changed. Empty text keeps the dialog open.
        if ((id == IDC_SELOPTVAL_LIST && code == LBN_DBLCLK) || id == IDOK) {
            std::string text;
            getItemText(IDC_SELOPTVAL_EDIT, text);
            if (text.empty())
                return 1;
            chosen = valueOfText(choices_, text);
            endDialog(IDOK);
            return 1;
        }
        // Completion runs before updateOk, so the button's state follows the text as completed.
        if (id == IDC_SELOPTVAL_EDIT && code == EN_CHANGE) {
            complete_->complete();
            updateOk();
            return 1;
        }
        if (id == IDC_SELOPTVAL_INFO) {
            showInfo();
            return 1;
        }
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

    // Set just before the dialog ends with IDOK; after a cancel it stays empty and must not be
    // used.
    std::string chosen;

private:
    void copyRowToEdit()
    {
        HWND list = getItem(IDC_SELOPTVAL_LIST);
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        std::string text;
        if (row >= 0 && list_->textAt(row, text) >= 0)
            setItemText(IDC_SELOPTVAL_EDIT, text);
        updateOk();
    }

    void updateOk()
    {
        std::string text;
        getItemText(IDC_SELOPTVAL_EDIT, text);
        EnableWindow(getItem(IDOK), !text.empty());
    }

    // Describes the selected row, not the edit text. The row's own name is looked up, and
    // findChoiceItem follows it when it is a reference. Without a selection nothing happens.
    void showInfo()
    {
        HWND list = getItem(IDC_SELOPTVAL_LIST);
        int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        std::string name;
        if (row < 0 || list_->textAt(row, name) < 0)
            return;
        Category* category = nullptr;
        if (Item* item = findChoiceItem(state_.sheet, source_, name, &category, true))
            showChoiceItemInfo(window(), state_.sheet, state_.sheet->gameSystem, category, item, nullptr);
    }

    AutoItemState& state_;
    std::string title_;
    // The caller's vector. Row item data are indexes into it, so it must not change while the
    // dialog is open.
    std::vector<ValueChoice>& choices_;
    std::string source_;
    std::unique_ptr<ListBoxControl> list_;
    AutoCompleteEdit* complete_ = nullptr;   // the edit owns it
};

// --- ChooseItems --------------------------------------------------------------------

class ChooseItemsDlg : public AutoItemDialog {
public:
    // Lets the user pick entries within a minimum and maximum. A non-zero cost adds a trial cost
    // to each row and a total to the counts text. The choice list is the caller's: its limits are
    // clamped and its chosen flags are set in place.
    ChooseItemsDlg(AutoItemState& state, ChoiceList& choices, int cost)
        : AutoItemDialog("ChooseItems", dialogOwner(), kChooseItemsHelp), state_(state), choices_(choices), cost_(cost)
    {
    }

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), choices_.title.c_str());
        int count = (int)choices_.entries.size();
        // Limits above the number of entries are lowered to it, so that OK can be reached. With
        // one entry, a range of 2 to 3 becomes 1 to 1, which also switches to single selection.
        if (choices_.maximum > count)
            choices_.maximum = count;
        if (choices_.minimum > count)
            choices_.minimum = count;
        single_ = choices_.minimum == 1 && choices_.maximum == 1;
        // Must run before the list handle is fetched and filled below, since it destroys the list
        // box and creates another with the same ID.
        if (single_)
            makeSingleSelection();
        setItemText(IDC_CHOOSEITEMS_PROMPT, promptText());

        categoryName_ = choiceCategoryName(state_);
        // May be null. The rows are still listed then, but without item data and with a cost of 0;
        // the message appears only when Info, Show Req. or a requirements check needs the
        // category.
        Category* category = findSheetCategory(state_.sheet, categoryName_.c_str());
        HWND list = getItem(IDC_CHOOSEITEMS_LIST);
        for (int i = 0; i < count; i++) {
            std::string name = choices_.entries[i].reference, display;
            // An entry may carry its own display text in brackets: "Sword [Long blade]" looks up
            // "Sword" and shows "Long blade". Without a closing bracket the display runs to the
            // end, and an empty display falls back to the name.
            size_t open = name.find('[');
            if (open != std::string::npos) {
                size_t close = name.rfind(']');
                display = name.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                           : close - open - 1);
                name = name.substr(0, open);
                trimString(display);
            }
            trimString(name);
            if (display.empty())
                display = name;
            // Items with the owner's DSID value are preferred, which matters when several items in
            // the category share a name.
            Item* data = category ? findItemPreferDsid(category->items, name.c_str(), itemDsidValue(state_.owner), 1)
                                  : nullptr;
            double trial = 0;
            if (cost_ && data) {
                const ChoiceEntry& entry = choices_.entries[i];
                computeTrialCost(state_.sheet, state_.searchList(), data,
                                 entry.hasLevel ? entry.level.c_str() : nullptr, &trial);
            }
            // The three vectors grow together, once for every entry, even when no item was found.
            // That keeps their indexes equal to the entry index stored in the rows.
            names_.push_back(name);
            data_.push_back(data);
            costs_.push_back(trial);
            // The row text loses its initial word as the collator decides and may gain a cost, so
            // it is no key for finding the entry. The item data set below is.
            std::string row = ignoreInitialCollator().skipInitialWord(display.c_str());
            if (cost_) {
                char number[128];
                formatNumber(number, trial);
                row += " [";
                row += number;
                row += "]";
            }
            int at = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)row.c_str());
            if (at >= 0)
                SendMessageA(list, LB_SETITEMDATA, at, (LPARAM)i);
        }
        if (!single_) {
            char counts[96];
            snprintf(counts, sizeof counts, "%d of %d items selected.", 0, count);
            std::string text = counts;
            if (cost_)
                text += " Total Cost: 0.";
            setItemText(IDC_CHOOSEITEMS_COUNTS, text);
        }
        // OK starts enabled only when choosing nothing is allowed. Otherwise selectionChanged
        // enables it once the selection fits.
        EnableWindow(getItem(IDOK), !single_ && choices_.minimum == 0);
        SetFocus(list);
        new TypeAheadListBox(list);   // the list box owns it
        centerOverFrame(window());
        // Returning 0 tells the dialog manager that the focus was set here, so it does not move it
        // to the first control.
        return 0;
    }

    void onDrawItem(const DRAWITEMSTRUCT* draw) override
    {
        if (draw->CtlID == IDC_CHOOSEITEMS_LIST && draw->itemID != (UINT)-1) {
            int index = (int)draw->itemData;
            // Rows with costs go to the base drawing, since drawListItem is given the item and not
            // the row text that holds the cost. Rows without a found item go there too.
            if (!cost_ && index >= 0 && index < (int)data_.size() && data_[index]) {
                drawListItem(draw, state_.sheet->gameSystem, true, false, 0, data_[index]);
                return;
            }
        }
        BaseDialog::onDrawItem(draw);
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        if (id == IDC_CHOOSEITEMS_LIST && (code == LBN_SELCHANGE || code == LBN_SELCANCEL)) {
            selectionChanged();
            return 1;
        }
        // A double-click accepts only in single mode. With multiple selection it is swallowed,
        // because more rows may still be wanted.
        if (id == IDC_CHOOSEITEMS_LIST && code == LBN_DBLCLK) {
            if (single_)
                accept();
            return 1;
        }
        if (id == IDOK) {
            accept();
            return 1;
        }
        if (id == IDC_CHOOSEITEMS_SHOWREQ || id == IDC_CHOOSEITEMS_INFO) {
            // An entry index, not a row number, so it can be used directly on names_.
            int index = currentEntry();
            if (index < 0)
                return 1;
            Category* category = nullptr;
            Item* item = findChoiceItem(state_.sheet, categoryName_, names_[index], &category, false);
            if (!item)
                return 1;
            if (id == IDC_CHOOSEITEMS_SHOWREQ)
                showPrereqs(window(), state_.sheet, state_.searchList(), item, 1, nullptr, nullptr);
            else
                showChoiceItemInfo(window(), state_.sheet, state_.sheet->gameSystem, category, item, nullptr);
            return 1;
        }
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

private:
    // Puts the limits into words, where a maximum of 0 means no upper limit: 2 and 2 give "Choose
    // 2 items.", 1 and 3 "Choose from 1 to 3 items.", 0 and 1 "Choose up to 1 item.", 2 and 0
    // "Choose at least 2 items.", and 0 and 0 any number or none.
    std::string promptText() const
    {
        int n = choices_.minimum, m = choices_.maximum;
        char sentence[128];
        if (n > 0 && m == n)
            snprintf(sentence, sizeof sentence, "Choose %d item%s. ", n, n == 1 ? "" : "s");
        else if (n > 0 && m > n)
            snprintf(sentence, sizeof sentence, "Choose from %d to %d items. ", n, m);
        else if (n == 0 && m > 0)
            snprintf(sentence, sizeof sentence, "Choose up to %d item%s. ", m, m == 1 ? "" : "s");
        else if (n > 0)
            snprintf(sentence, sizeof sentence, "Choose at least %d item%s. ", n, n == 1 ? "" : "s");
        else
            snprintf(sentence, sizeof sentence, "Choose any number of items, or none. ");
        return std::string(sentence) + "Click an item in the list to choose it.";
    }

    // One row chosen at a time: the list box again without multiple selection, reaching
    // down over the counts text, which goes.
    void makeSingleSelection()
    {
        HWND old = getItem(IDC_CHOOSEITEMS_LIST);
        RECT listRect, countsRect;
        getChildWindowRect(old, &listRect);
        getChildWindowRect(getItem(IDC_CHOOSEITEMS_COUNTS), &countsRect);
        // Font, styles and position must be read before the old window is destroyed. The list box
        // is created anew because Windows does not let its selection style change after creation.
        HFONT font = (HFONT)SendMessageA(old, WM_GETFONT, 0, 0);
        DWORD style = (GetWindowLongA(old, GWL_STYLE) & ~(LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) | WS_VSCROLL;
        DWORD exStyle = GetWindowLongA(old, GWL_EXSTYLE);
        DestroyWindow(old);
        // Reusing the control ID keeps getItem and the notifications working. The height runs from
        // the list's top to the bottom of the counts text, which is hidden below.
        HWND list = CreateWindowExA(exStyle, "LISTBOX", "", style, listRect.left, listRect.top,
                                    listRect.right - listRect.left, countsRect.bottom - listRect.top, window(),
                                    (HMENU)(INT_PTR)IDC_CHOOSEITEMS_LIST, appInstance(), nullptr);
        SendMessageA(list, WM_SETFONT, (WPARAM)font, FALSE);
        // A new child window does not take the old one's place in the z-order, which sets the tab
        // order. Inserting it after the prompt puts it back near the start.
        SetWindowPos(list, getItem(IDC_CHOOSEITEMS_PROMPT), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(getItem(IDC_CHOOSEITEMS_COUNTS), SW_HIDE);
    }

    // Translates the current row into its entry index through the item data, or gives -1 when
    // there is no current row.
    int currentEntry() const
    {
        HWND list = getItem(IDC_CHOOSEITEMS_LIST);
        int row = getListCurrent(list);
        if (row < 0)
            return -1;
        return (int)SendMessageA(list, LB_GETITEMDATA, row, 0);
    }

    void selectionChanged()
    {
        HWND list = getItem(IDC_CHOOSEITEMS_LIST);
        // There is no counts text or total to update in single mode, and LB_GETSELCOUNT fails on a
        // single-selection list box, so only the current row is checked.
        if (single_) {
            EnableWindow(getItem(IDOK), SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0);
            return;
        }
        int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        if (selected < 0)
            selected = 0;
        char counts[96];
        snprintf(counts, sizeof counts, "%d of %d items selected.", selected, (int)choices_.entries.size());
        std::string text = counts;
        if (cost_) {
            double total = 0;
            // Each row number is mapped to its entry before costs_ is read, since row order and
            // entry order can differ. Selected entries costing 5 and 2.5 give a total of 7.5.
            for (int row : selectedRows())
                total += costs_[SendMessageA(list, LB_GETITEMDATA, row, 0)];
            char number[128];
            formatNumber(number, total);
            text += " Total cost: ";
            text += number;
            text += ".";
        }
        setItemText(IDC_CHOOSEITEMS_COUNTS, text);
        // With limits 2 and 4, OK is enabled for 2, 3 or 4 selected rows. A maximum of 0 leaves
        // the upper end open.
        EnableWindow(getItem(IDOK),
                     selected >= choices_.minimum && (choices_.maximum == 0 || selected <= choices_.maximum));
    }

    // For the multiple-selection list only. The count sizes the buffer that LB_GETSELITEMS fills,
    // and an error count gives an empty vector.
    std::vector<int> selectedRows() const
    {
        HWND list = getItem(IDC_CHOOSEITEMS_LIST);
        int count = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
        std::vector<int> rows(count > 0 ? count : 0);
        if (count > 0)
            SendMessageA(list, LB_GETSELITEMS, count, (LPARAM)rows.data());
        return rows;
    }

    // With ?showreq the entry's requirements must hold, or the requirements dialog
    // accept it.
    bool checkEntry(int index)
    {
        // Without ?showreq the entry passes unchecked. Otherwise an item that cannot be found
        // fails after findChoiceItem's message, and unmet requirements leave the decision to the
        // user in the requirements dialog.
        if (!state_.showReq)
            return true;
        Category* category = nullptr;
        Item* item = findChoiceItem(state_.sheet, categoryName_, names_[index], &category, false);
        if (!item)
            return false;
        if (checkItemPrereqs(state_.sheet, state_.searchList(), item, 1, 1, nullptr, nullptr))
            return true;
        return showPrereqs(window(), state_.sheet, state_.searchList(), item, 1, nullptr, nullptr);
    }

    // Works in two passes after collecting the entry indexes: all of them are checked first and
    // marked only then. A refused entry therefore leaves the dialog open with nothing marked by
    // this attempt. The minimum and maximum are held by the enabling of OK, not here.
    void accept()
    {
        HWND list = getItem(IDC_CHOOSEITEMS_LIST);
        std::vector<int> entries;
        if (single_) {
            int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (row < 0)
                return;
            entries.push_back((int)SendMessageA(list, LB_GETITEMDATA, row, 0));
        } else {
            int count = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
            if (count == LB_ERR) {
                showMessage("Unable to obtain selection count.");
                return;
            }
            std::vector<int> rows(count > 0 ? count : 0);
            if (count > 0 && SendMessageA(list, LB_GETSELITEMS, count, (LPARAM)rows.data()) == LB_ERR) {
                showMessage("Unable to obtain selected items.");
                return;
            }
            for (int row : rows)
                entries.push_back((int)SendMessageA(list, LB_GETITEMDATA, row, 0));
        }
        for (int index : entries)
            if (!checkEntry(index))
                return;
        for (int index : entries)
            choices_.entries[index].chosen = true;
        endDialog(IDOK);
    }

    AutoItemState& state_;
    ChoiceList& choices_;
    int cost_;
    bool single_ = false;
    std::string categoryName_;
    // This and the next two vectors are parallel to choices_.entries. An entry without a matching
    // item has a null data pointer and a cost of 0.
    std::vector<std::string> names_;
    std::vector<Item*> data_;
    std::vector<double> costs_;
};

// --- GetItemRef ---------------------------------------------------------------------

class GetItemRefDlg : public AutoItemDialog {
public:
    // Lists the items of the state's search list that have a variable name and match the pattern.
    // Both strings are copied and must not be null.
    GetItemRefDlg(AutoItemState& state, const char* pattern, const char* prompt)
        : AutoItemDialog("GetItemRef", dialogOwner(), kGetItemRefHelp), state_(state), pattern_(pattern),
          prompt_(prompt)
    {
    }

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), prompt_.c_str());
        addItems(state_.searchList()->items);
        EnableWindow(getItem(IDOK), FALSE);
        centerOverFrame(window());
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        HWND list = getItem(IDC_GETITEMREF_LIST);
        int code = HIWORD(wParam);
        if (id == IDC_GETITEMREF_LIST && code == LBN_SELCHANGE) {
            EnableWindow(getItem(IDOK), SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0);
            return 1;
        }
        if ((id == IDC_GETITEMREF_LIST && code == LBN_DBLCLK) || id == IDOK) {
            int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (row < 0)
                return 1;
            // The row's item data is the Item pointer itself, so the items must stay alive and in
            // place while the dialog is open. The caller receives the item in the list, not a
            // copy.
            chosen = reinterpret_cast<Item*>(SendMessageA(list, LB_GETITEMDATA, row, 0));
            endDialog(IDOK);
            return 1;
        }
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

    Item* chosen = nullptr;

private:
    void addItems(Item* chain)
    {
        HWND list = getItem(IDC_GETITEMREF_LIST);
        for (Item* item = chain; item; item = item->next) {
            // Unlike the value lists, a sublist is not skipped after its children: it can be
            // offered itself when it has a variable name and matches. Its children are added
            // first.
            if (item->kind == ITEM_SUBLIST)
                addItems(item->firstChild);
            if ((item->flags2 & ITEM2_SEE) || !hasText(item->varName) || !itemMatchesCategories(item, pattern_.c_str()))
                continue;
            // Rows show the name, but the pointer identifies the item, so equal names remain
            // separate choices.
            int row = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)nameOf(item));
            if (row >= 0)
                SendMessageA(list, LB_SETITEMDATA, row, (LPARAM)item);
        }
    }

    AutoItemState& state_;
    std::string pattern_;
    std::string prompt_;
};

// --- SetValue -----------------------------------------------------------------------

class SetValueDlg : public AutoItemDialog {
public:
    // Asks for a value by typing or by picking a row, which is copied to the edit. The prompt is
    // copied and must not be null; the choices are the caller's and must outlive the dialog.
    SetValueDlg(const char* prompt, std::vector<ValueChoice>& choices)
        : AutoItemDialog("SetValue", dialogOwner(), kSetValueHelp), prompt_(prompt), choices_(choices)
    {
    }

    INT_PTR onInitDialog() override
    {
        std::string prompt = prompt_;
        trimString(prompt);
        setItemText(IDC_SETVALUE_PROMPT, prompt);
        HWND list = getItem(IDC_SETVALUE_LIST);
        addChoicesToList(list, choices_);
        // OK stays off until EN_CHANGE reports text in the edit, whether it was typed or copied
        // from a row.
        EnableWindow(getItem(IDOK), FALSE);
        centerOverFrame(window());
        if (choices_.empty()) {
            hideEmptyValueList(window(), list);
            SetFocus(getItem(IDC_SETVALUE_EDIT));
        } else {
            SetFocus(list);
        }
        // Returns 0 because the focus was set above: on the list when there are choices, else on
        // the edit.
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        HWND list = getItem(IDC_SETVALUE_LIST);
        int code = HIWORD(wParam);
        if (id == IDC_SETVALUE_LIST && code == LBN_SELCHANGE) {
            int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (row >= 0)
                setItemText(IDC_SETVALUE_EDIT, listText(list, row));
            return 1;
        }
        if (id == IDC_SETVALUE_EDIT && code == EN_CHANGE) {
            std::string text;
            getItemText(IDC_SETVALUE_EDIT, text);
            EnableWindow(getItem(IDOK), !text.empty());
            return 1;
        }
        if ((id == IDC_SETVALUE_LIST && code == LBN_DBLCLK) || id == IDOK) {
            // The answer always comes from the edit. A double-click works because the selection
            // change before it has already put the row's text there.
            getItemText(IDC_SETVALUE_EDIT, value);
            endDialog(IDOK);
            return 1;
        }
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

    std::string value;

private:
    std::string prompt_;
    std::vector<ValueChoice>& choices_;
};

// --- SetItemName --------------------------------------------------------------------

class SetItemNameDlg : public AutoItemDialog {
public:
    // Renames the given item in place. A null prompt is shown as empty text, and the item must
    // outlive the dialog.
    SetItemNameDlg(Item* item, const char* prompt)
        : AutoItemDialog("SetItemName", dialogOwner(), 0), item_(item), prompt_(prompt ? prompt : "")
    {
    }

    INT_PTR onInitDialog() override
    {
        setItemText(IDC_SETITEMNAME_PROMPT, prompt_);
        setItemText(IDC_SETITEMNAME_EDIT, nameOf(item_));
        centerOverFrame(window());
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK) {
            std::string name;
            getItemText(IDC_SETITEMNAME_EDIT, name);
            if (name.empty()) {
                showMessageBox(window(), "Name Must Not Be Empty", MB_OK | MB_ICONINFORMATION,
                               "The item name must not be empty. Enter a value for the name.");
                return 1;
            }
            // The name must be a malloc block, because it is released with free here. The copy is
            // made before the old name is freed, so a failed allocation leaves the item unchanged
            // and the dialog open.
            char* copy = static_cast<char*>(malloc(name.size() + 1));
            if (!copy) {
                showMessage("Insufficient memory.");
                return 1;
            }
            memcpy(copy, name.c_str(), name.size() + 1);
            // Pointers to the old name text, such as one kept from nameOf, are invalid from here
            // on.
            free(item_->name);
            item_->name = copy;
            endDialog(IDOK);
            return 1;
        }
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

private:
    Item* item_;
    std::string prompt_;
};

// --- GetOptValList ------------------------------------------------------------------

class GetOptValListDlg : public AutoItemDialog {
public:
    // Lets the user pick several values and joins them with the separator. The result is both
    // input and output: its present pieces are preselected, and it is replaced only on OK, so a
    // cancel keeps it.
    GetOptValListDlg(const std::string& title, std::vector<ValueChoice>& choices, const std::string& separator,
                     std::string& result)
        : AutoItemDialog("GetOptValList", dialogOwner(), 0), title_(title), choices_(choices), separator_(separator),
          result_(result)
    {
    }

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), title_.c_str());
        HWND list = getItem(IDC_SELOPTVAL_LIST);
        list_ = std::make_unique<ListBoxControl>(window(), IDC_SELOPTVAL_LIST);
        complete_ = new AutoCompleteEdit(getItem(IDC_SELOPTVAL_EDIT), *list_);
        if (choices_.empty()) {
            hideEmptyValueList(window(), list);
        } else {
            addChoicesToList(list, choices_);
            // Pieces are split at the trimmed separator, so with ", " both "a, b" and "a,b" give
            // "a" and "b". A separator made only of blanks would trim to nothing and is used as it
            // is.
            std::string trimmedSeparator = separator_;
            trimString(trimmedSeparator);
            if (trimmedSeparator.empty())
                trimmedSeparator = separator_;
            StringTokenizer pieces(result_.c_str(), trimmedSeparator.c_str(), '\\');
            std::string piece;
            while (pieces.next(piece)) {
                trimString(piece);
                if (piece.empty())
                    continue;
                // A piece that is not among the choices gets a row of its own, so a value entered
                // by hand earlier is shown selected and survives the next OK.
                int row = findListBoxText(list, piece.c_str());
                if (row < 0)
                    row = (int)SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)piece.c_str());
                if (row >= 0)
                    SendMessageA(list, LB_SETSEL, TRUE, row);
            }
        }
        // This dialog receives no source category, so Info has nothing to look up.
        EnableWindow(getItem(IDC_SELOPTVAL_INFO), FALSE);
        centerOverFrame(window());
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDC_SELOPTVAL_EDIT && HIWORD(wParam) == EN_CHANGE) {
            complete_->complete();
            std::string text;
            getItemText(IDC_SELOPTVAL_EDIT, text);
            // An empty edit is still a usable answer while rows are selected, because OK combines
            // both.
            EnableWindow(getItem(IDOK),
                         !text.empty() || SendMessageA(getItem(IDC_SELOPTVAL_LIST), LB_GETSELCOUNT, 0, 0) > 0);
            return 1;
        }
        if (id == IDOK) {
            std::string result;
            getItemText(IDC_SELOPTVAL_EDIT, result);
            HWND list = getItem(IDC_SELOPTVAL_LIST);
            int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
            // The typed text comes first, then the selected rows in list order, not in the order
            // they were clicked. With "x" typed, "a" and "b" selected and the separator ", ", the
            // result is "x, a, b".
            for (int row = 0; row < count; row++) {
                if (SendMessageA(list, LB_GETSEL, row, 0) <= 0)
                    continue;
                std::string text;
                list_->textAt(row, text);
                if (!result.empty())
                    result += separator_;
                result += text;
            }
            result_ = result;
            endDialog(IDOK);
            return 1;
        }
        if (id == IDC_SELOPTVAL_INFO)
            return 1;
        return AutoItemDialog::onCommand(id, wParam, lParam);
    }

private:
    std::string title_;
    std::vector<ValueChoice>& choices_;
    std::string separator_;
    // The caller's string, read in onInitDialog and written on OK.
    std::string& result_;
    std::unique_ptr<ListBoxControl> list_;
    AutoCompleteEdit* complete_ = nullptr;   // the edit owns it
};

}   // namespace

// Handles three kinds of comma-separated token: "*name:pattern" offers matching items of a game
// system category, "list:pattern" those of a sheet list, and anything else is offered as it
// stands. It returns false after a message when a category is missing; out may then already hold
// choices from earlier tokens.
bool fillValueChoices(Sheet* sheet, const char* tokens, std::vector<ValueChoice>& out, std::string* source)
{
    StringTokenizer tokenizer(tokens, ",", '\\');
    std::string token;
    while (tokenizer.next(token)) {
        trimString(token);
        // Empty tokens and a lone "*" name nothing and are skipped.
        if (token.empty() || token == "*")
            continue;
        if (token[0] == '*') {
            std::string name = token.substr(1), pattern;
            size_t colon = name.find(':');
            if (colon != std::string::npos) {
                pattern = name.substr(colon + 1);
                name = name.substr(0, colon);
            }
            trimString(name);
            Category* category = sheet ? findCategory(sheet->gameSystem, name.c_str(), 1) : nullptr;
            if (!category) {
                showMessageBox(nullptr, "Cannot Find Data", MB_OK | MB_ICONWARNING, "No data can be found for list %s.",
                               name.c_str());
                return false;
            }
            addMatchingItemNames(category, category->items, pattern, out);
            // A later category or list overwrites the source, so with several of them only the
            // last one serves Info.
            if (source)
                *source = category->name;
            continue;
        }
        size_t colon = token.find(':');
        SheetList* list = nullptr;
        // A colon alone does not make a list reference: if the sheet has no list of that name, the
        // whole token, such as "1:2", is offered as plain text. A leading colon is plain text too.
        if (colon != std::string::npos && colon > 0) {
            std::string listName = token.substr(0, colon);
            list = findSheetList(sheet, listName.c_str());
        }
        if (list) {
            // Sheet lists have no category, so their `see` items refer to the text of prereq.
            addMatchingItemNames(nullptr, list->items, token.substr(colon + 1), out);
            if (source)
                *source = list->name;
            continue;
        }
        if (!alreadyOffered(out, token.c_str()))
            out.push_back(ValueChoice{token, ""});
    }
    return true;
}

int runSelOptValDialog(AutoItemState& state, const char* valueList, std::string& chosen)
{
    // The first token is the title; the rest are the values.
    StringTokenizer tokenizer(valueList, ",", '\\');
    std::string title;
    tokenizer.next(title);
    // The tokenizer yields the title, and this scan finds where the values begin, keeping their
    // escapes for fillValueChoices. "Pick\,one,a,b" skips the escaped comma and leaves "a,b".
    // Without an unescaped comma the rest is empty and the dialog has only its edit.
    const char* rest = valueList;
    for (bool escaped = false; *rest; rest++) {
        if (escaped) {
            escaped = false;
            continue;
        }
        if (*rest == '\\') {
            escaped = true;
            continue;
        }
        if (*rest == ',') {
            rest++;
            break;
        }
    }
    std::vector<ValueChoice> choices;
    std::string source;
    if (!fillValueChoices(state.sheet, rest, choices, &source))
        return IDCANCEL;
    // A single choice is taken without asking, with its referred name if it has one, just as
    // picking its row would give.
    if (choices.size() == 1) {
        chosen = choices[0].referred.empty() ? choices[0].text : choices[0].referred;
        return IDOK;
    }
    SelOptValDlg dialog(state, title, choices, source);
    INT_PTR r = dialog.doModal();
    if (r == IDOK)
        chosen = dialog.chosen;
    // Every result other than IDOK is reported as a cancel, and chosen is then left untouched.
    return r == IDOK ? IDOK : IDCANCEL;
}

int runChooseItemsDialog(AutoItemState& state, ChoiceList& choices, int cost)
{
    ChooseItemsDlg dialog(state, choices, cost);
    return dialog.doModal() == IDOK ? IDOK : IDCANCEL;
}

// Writes *chosen only on IDOK; after a cancel the caller's pointer keeps its former value.
int runGetItemRefDialog(AutoItemState& state, const char* pattern, const char* prompt, Item** chosen)
{
    GetItemRefDlg dialog(state, pattern, prompt);
    if (dialog.doModal() != IDOK)
        return IDCANCEL;
    *chosen = dialog.chosen;
    return IDOK;
}

int runSetValueDialog(AutoItemState& state, const char* prompt, const char* valueList, std::string& value)
{
    std::vector<ValueChoice> choices;
    if (!fillValueChoices(state.sheet, valueList, choices, nullptr))
        return IDCANCEL;
    // One choice leaves nothing to decide, so it is returned at once without a dialog.
    if (choices.size() == 1) {
        value = choices[0].text;
        return IDOK;
    }
    SetValueDlg dialog(prompt, choices);
    if (dialog.doModal() != IDOK)
        return IDCANCEL;
    value = dialog.value;
    return IDOK;
}

int runSetItemNameDialog(Item* item, const char* prompt)
{
    SetItemNameDlg dialog(item, prompt);
    return dialog.doModal() == IDOK ? IDOK : IDCANCEL;
}

// The specification holds a quoted separator, optional blanks, a delimiter character, then the
// title and values split by that delimiter. For '", " /Pick/a/b' the separator is ", ", the
// delimiter "/", the title "Pick" and the values "a" and "b". A null, empty or cut-off
// specification counts as a cancel.
int runGetOptValList(Sheet* sheet, std::string& result, const char* specification)
{
    const char* p = specification;
    if (!p || !*p)
        return IDCANCEL;
    char quote = *p++;
    // The first character serves as the quote, whatever it is. Without a second one the separator
    // takes all the remaining text, nothing is left for the values and the call returns IDCANCEL.
    const char* end = strchr(p, quote);
    std::string separator = end ? std::string(p, end - p) : std::string(p);
    p = end ? end + 1 : p + strlen(p);
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*p)
        return IDCANCEL;
    char delimiter[2] = {*p++, 0};
    StringTokenizer tokenizer(p, delimiter, '\\');
    std::string title, token;
    tokenizer.next(title);
    std::string rest;
    bool first = true;
    while (tokenizer.next(token)) {
        std::string escaped;
        // The values are rejoined with commas for fillValueChoices, so commas and backslashes
        // inside a value are escaped first. With the delimiter "/", the value "a,b" becomes "a\,b"
        // and stays one choice.
        for (char c : token) {
            if (c == ',' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        if (!first)
            rest += ',';
        rest += escaped;
        first = false;
    }
    std::vector<ValueChoice> choices;
    if (!fillValueChoices(sheet, rest.c_str(), choices, nullptr))
        return IDCANCEL;
    GetOptValListDlg dialog(title, choices, separator, result);
    return dialog.doModal() == IDOK ? IDOK : IDCANCEL;
}

// Finds what an item would cost by working on a copy, so the data item is unchanged. Returns
// false, with the cost untouched, when the copy cannot be made.
bool computeTrialCost(Sheet* sheet, SheetList* list, const Item* data, const char* level, double* cost)
{
    // A level that was passed in wins, then the item's own level, then "0". An empty string counts
    // as no level.
    const char* text = hasText(level) ? level : hasText(data->level) ? data->level : "0";
    Item* copy = copyItem(data, nullptr, text);
    if (!copy)
        return false;
    // Without a variable name the trial binds no variable the sheet's items could share.
    free(copy->varName);
    // The name was just freed, so the pointer must be cleared before the calls below use the copy
    // or freeItem releases it.
    copy->varName = nullptr;
    copy->sheet = sheet;
    // Cleared so that the calculations on the copy cannot reach a level or cost variable through
    // pointers it came with.
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    computeItemModifiers(copy);
    computeItemTotalCost(copy);
    copy->flags1 |= ITEM_SETTING_VALUE;
    setItemValue(sheet, list, copy, text, 0, 0);
    *cost = copy->totalCost;
    // The total has been read by now. Variables made for the copy are released while it still
    // exists, and the copy itself is freed last.
    releaseItemVariables(sheet, copy);
    freeItem(copy, 1);
    return true;
}

// Returns true when the dialog may close. Outside a script it does so without asking; during one
// only Yes cancels, and any other answer keeps the dialog open.
bool confirmScriptCancel(HWND owner)
{
    if (!isScriptRunning())
        return true;
    if (showMessageBox(owner, "Cancel?", MB_YESNO | MB_ICONQUESTION, "Do you wish to cancel?") != IDYES)
        return false;
    // Set only after a Yes, which separates a cancel confirmed by the user from a dialog that was
    // merely closed.
    scriptRun.userCanceled = true;
    return true;
}
