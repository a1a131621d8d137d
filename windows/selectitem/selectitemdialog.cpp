/*
 * Shows the items of a category in a list box, narrowed by selection rules and a display category,
 * and passes the user's choice to the virtual itemChosen. The base dialog ends a modal run with
 * the chosen pointer, while the derived window, of which one at a time can be open, copies the
 * item into a sheet's list and stays up for more choices. Items record the list box and row
 * showing them, so those marks must be cleared whenever the list is emptied or destroyed. View
 * preferences and the window rectangle live in shared application state and outlast a dialog.
 */
#include "windows/selectitem/selectitemdialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "items/itemhelpkeyword.h"
#include "items/itemlinks.h"
#include "items/itemlistbox.h"
#include "items/listinsert.h"
#include "items/listsummary.h"
#include "items/prereqcheck.h"
#include "items/selectionrules.h"
#include "items/selectitem.h"
#include "items/selectitemwindow.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/rules/selectionrulesdialog.h"
#include "windows/selectitem/itemfinder.h"
#include "windows/selectitem/selectitemcommand.h"

namespace {

constexpr int kSelectItemHelp = 113;
// Inserted at index 0 of the category box and recognised by that index, not by its text, so no
// entry may go in ahead of it.
constexpr const char* kAllCategories = "(All)";

// The open select-item window, the one object behind selectItemWindow.
SelectItemWindowDlg* openWindow = nullptr;

// Callers have to allow for null, since the list may have no current row.
Item* currentItem(HWND listBox) { return rowItem(listBox, getListCurrent(listBox)); }

// Items keep the row they were last shown in; once the list is emptied or gone, no
// item of the category may still claim one of its rows.
void forgetRows(Item* first, HWND listBox)
{
    // Siblings are walked by the loop and children by recursion, so the recursion goes only as
    // deep as the sublists are nested.
    for (Item* item = first; item; item = item->next) {
        // An item whose mark points to another list box keeps it, because that row is still valid
        // there.
        if (item->listBox == listBox) {
            item->listBox = nullptr;
            item->row = -1;
        }
        forgetRows(item->firstChild, listBox);
    }
}

// Returns the part before the first semicolon: for "Swords;Axes" find gives 6 and the string is
// cut to "Swords". Text without a semicolon is kept whole, and null gives an empty string.
std::string firstCategory(const char* text)
{
    std::string name = text ? text : "";
    size_t end = name.find(';');
    if (end != std::string::npos)
        name.resize(end);
    return name;
}

// The remembered window rectangle is the user's once it is not all zero.
bool haveRememberedRect()
{
    // The horizontal edges are enough to tell, as a window with any width cannot have both left
    // and right at 0.
    const RECT& r = appState.selectItemRect;
    return r.left != 0 || r.right != 0;
}

// The right-button menu and Backspace of the select-item list.
class SelectionContext : public WindowSubclass {
public:
    SelectionContext(HWND listBox, Category* category, SelectItemDlg* dialog)
        : WindowSubclass(listBox), category_(category), dialog_(dialog)
    {
    }

    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Backspace goes to the parent sublist in the nested view only. The key is swallowed even
        // when there is no parent to go to.
        if (msg == WM_KEYDOWN && wParam == VK_BACK) {
            if (dialog_->displayCategory.empty() && !dialog_->namesOnly) {
                Item* item = currentItem(window);
                // Both marks of the parent are checked: it must be shown in this very list box,
                // and at a real row.
                if (item && item->parent && item->parent->listBox == window && item->parent->row >= 0) {
                    setListCurrent(window, item->parent->row);
                    dialog_->updateButtons();
                }
            }
            return 0;
        }
        // The clicked row becomes current before the menu opens, because prepareMenu and the
        // commands work on the current row. A nonzero high word means the point lies outside the
        // client area, and the count test covers an empty list.
        if (msg == WM_RBUTTONDOWN) {
            LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
            if (!HIWORD(hit) && (int)LOWORD(hit) < (int)SendMessageA(window, LB_GETCOUNT, 0, 0)) {
                setListCurrent(window, LOWORD(hit));
                dialog_->updateButtons();
            }
            showMenu(window, lParam);
            return 0;
        }
        return WindowSubclass::handleMessage(window, msg, wParam, lParam);
    }

    // Enables and checks the menu's commands for the current row.
    void prepareMenu(HMENU menu)
    {
        Item* item = currentItem(window());
        bool sublist = item && item->kind == ITEM_SUBLIST;
        EnableMenuItem(menu, IDC_SELITEM_REQ,
                       MF_BYCOMMAND | (item && itemHasRequirements(category_, item) ? MF_ENABLED : MF_GRAYED));
        EnableMenuItem(menu, IDC_SELITEM_INFO, MF_BYCOMMAND | (item && !sublist ? MF_ENABLED : MF_GRAYED));
        EnableMenuItem(menu, IDC_SELITEM_OPEN, MF_BYCOMMAND | (sublist ? MF_ENABLED : MF_GRAYED));
        // sublist implies a non-null item, so flags1 is never read through null here.
        CheckMenuItem(menu, IDC_SELITEM_OPEN,
                      MF_BYCOMMAND | (sublist && (item->flags1 & ITEM_OPEN) ? MF_CHECKED : MF_UNCHECKED));
        // Index 0 is "(All)". Under a display category both view commands are grayed and neither
        // is checked, since the choice between them applies to the whole category only.
        bool all = SendMessageA(dialog_->getItem(IDC_SELITEM_CATEGORY), CB_GETCURSEL, 0, 0) == 0;
        UINT state = all ? MF_ENABLED : MF_GRAYED;
        EnableMenuItem(menu, IDM_SELCTX_ALPHABETICAL, MF_BYCOMMAND | state);
        EnableMenuItem(menu, IDM_SELCTX_HIERARCHY, MF_BYCOMMAND | state);
        CheckMenuItem(menu, IDM_SELCTX_ALPHABETICAL,
                      MF_BYCOMMAND | (all && dialog_->namesOnly ? MF_CHECKED : MF_UNCHECKED));
        CheckMenuItem(menu, IDM_SELCTX_HIERARCHY,
                      MF_BYCOMMAND | (all && !dialog_->namesOnly ? MF_CHECKED : MF_UNCHECKED));
    }

private:
    void showMenu(HWND window, LPARAM lParam)
    {
        HMENU menu = LoadMenuA(appInstance(), "SelectionContext");
        if (!menu)
            return;
        HMENU popup = GetSubMenu(menu, 0);
        prepareMenu(popup);
        // The mouse position is signed, so each half goes through short: 0xFFFB means -5, not
        // 65531. TrackPopupMenu wants screen coordinates, hence the conversion.
        POINT at{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ClientToScreen(window, &at);
        // The dialog is the menu's owner, so a chosen command arrives in SelectItemDlg::onCommand
        // just like a press of the button with the same id.
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog_->window(), nullptr);
        // Destroying the loaded menu takes its popup with it; the popup needs no call of its own.
        DestroyMenu(menu);
    }

    // Both pointers are borrowed: this class frees neither, and they must stay valid while the
    // list box still sends messages here.
    Category* category_;
    SelectItemDlg* dialog_;
};

}   // namespace

// SelectItemDlg ---------------------------------------------------------------------------

SelectItemDlg::SelectItemDlg(HWND owner, GameSystem* gameSystem, Sheet* sheet, Category* category, SheetList* list,
                             const char* displayCategory, bool modal, bool centre, const char* title)
    : BaseDialog("SelectItem", owner, kSelectItemHelp), namesOnly(appPreferences.showNamesOnly), sheet(sheet),
      gameSystem(gameSystem), category(category), centre(centre),
      displayCategory(displayCategory ? displayCategory : ""), list(list), title(title ? title : "")
{
    (void)modal;   // the way it is run decides: doModal or create
}

SelectItemDlg::~SelectItemDlg() = default;

// Runs the dialog modally and returns its result. *item is written only on IDOK and then points at
// the category's own item, not at a copy, so the caller must not free it.
INT_PTR SelectItemDlg::choose(Item** item)
{
    if (!gameSystem) {
        showMessageBox(parent(), "Internal Error", MB_ICONEXCLAMATION | MB_OK,
                       "The game system is not set in the GetItem dialog.");
        return IDCANCEL;
    }
    // Comes after the game system test because the message reads the game system's name.
    if (!category) {
        showMessageBox(parent(), "No Data Available", MB_ICONINFORMATION | MB_OK,
                       "No data sheets are are loaded with data for this category.\r\n\r\nLoad data sheets for the %s "
                       "game system with File | Load Data Sheet... or open a character for this game system.",
                       gameSystem->name);
        return IDCANCEL;
    }
    // Cleared so that a second run cannot hand back the choice of the first.
    chosenItem = nullptr;
    INT_PTR result = doModal();
    if (result == IDOK && item)
        *item = chosenItem;
    return result;
}

// Null means unfiltered. The rule set stays loaded while the box is off, so switching it on needs
// no rebuild. Random choice, references, item information and the finder use rules.get() directly
// and therefore get the set even when filtering is off.
RuleSet* SelectItemDlg::activeRules() const { return appPreferences.applyRules ? rules.get() : nullptr; }

INT_PTR SelectItemDlg::onInitDialog()
{
    if (modal())
        setItemText(IDCANCEL, "Cancel");
    listBox = getItem(IDC_SELITEM_LIST);
    new SelectionContext(listBox, category, this);
    // Without a sheet no rule set is fetched, and updateButtons then keeps the Apply Rules box
    // disabled.
    if (sheet && category)
        rules = getSheetRuleSet(sheet, category->name);
    // A fresh device context does not carry the dialog's font, so it is selected for measuring and
    // put back before the release. Rows take the larger of the text height and the picture height
    // plus 2: with a text height of 13 and openSize.cy of 16 they are 18 high.
    HDC dc = GetDC(listBox);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(window(), WM_GETFONT, 0, 0));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(listBox, dc);
    SendMessageA(listBox, LB_SETITEMHEIGHT, 0, std::max((int)metrics.tmHeight, (int)listResources.openSize.cy + 2));

    setChecked(IDC_SELITEM_APPLY_RULES, appPreferences.applyRules ? BST_CHECKED : BST_UNCHECKED);
    setWaitCursor(1);
    fillDisplayCategoryCombo();
    fillRows();
    setWaitCursor(0);
    setListCurrent(listBox, 0);
    SetFocus(listBox);

    if (!title.empty()) {
        SetWindowTextA(window(), title.c_str());
    } else {
        char format[32] = "";
        GetWindowTextA(window(), format, sizeof format);
        char caption[80];
        snprintf(caption, sizeof caption, format, category ? category->name : "");
        SetWindowTextA(window(), caption);
    }
    setChecked(IDC_SELITEM_ALPHABETICAL, namesOnly ? BST_CHECKED : BST_UNCHECKED);
    setChecked(IDC_SELITEM_CHECK_REQ, appPreferences.checkReq ? BST_CHECKED : BST_UNCHECKED);
    // Each entry combines a control id with its layout flags in one DWORD, and a 0 closes the
    // table. A new button in the template needs an entry here to follow a resize.
    static const DWORD controls[] = {IDC_SELITEM_CATEGORY | LayoutStretchWidth,
                                     IDC_SELITEM_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                     IDC_SELITEM_ALPHABETICAL | LayoutMoveDown,
                                     IDC_SELITEM_CHECK_REQ | LayoutMoveDown,
                                     IDC_SELITEM_APPLY_RULES | LayoutMoveDown,
                                     IDOK | LayoutMoveRight,
                                     IDC_SELITEM_OPEN | LayoutMoveRight,
                                     IDCANCEL | LayoutMoveRight,
                                     IDC_SELITEM_INFO | LayoutMoveRight,
                                     IDC_HELP_BUTTON | LayoutMoveRight,
                                     IDC_SELITEM_FIND | LayoutMoveRight,
                                     IDC_SELITEM_NEXT | LayoutMoveRight,
                                     IDC_SELITEM_REQ | LayoutMoveRight,
                                     IDC_SELITEM_CHECK_ALL | LayoutMoveRight,
                                     IDC_SELITEM_RANDOM | LayoutMoveRight,
                                     IDC_SELITEM_RULES | LayoutMoveRight,
                                     0};
    setLayout(controls);

    // The first modeless window records the rectangle it was created with, and later ones start
    // from the remembered rectangle. Either is then moved off the parent, so the final position
    // can differ from the remembered one.
    if (!modal()) {
        appState.currentModelessDialog = window();
        if (haveRememberedRect()) {
            const RECT& r = appState.selectItemRect;
            MoveWindow(window(), r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        } else {
            GetWindowRect(window(), &appState.selectItemRect);
        }
        moveWindowAside(parent(), window());
    }
    updateButtons();
    if (centre)
        centerWindow();
    // Set last, because onSize and onMove record the rectangle only once this is true. The move
    // aside and the centring above thus do not overwrite what the user left.
    initialised = true;
    // As the answer to WM_INITDIALOG, 0 keeps the focus on the list box, where SetFocus put it.
    return 0;
}

// Rebuilds the list from the category and leaves the selection to the caller. Without a category
// the list is simply left empty.
void SelectItemDlg::fillRows()
{
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    if (!category)
        return;
    // Has to come before the fill, which gives the shown items their new rows; items now filtered
    // out would otherwise keep an old one.
    forgetRows(category->items, listBox);
    if (flat())
        fillSortedItemListBox(listBox, category->items, activeRules(),
                              displayCategory.empty() ? nullptr : displayCategory.c_str());
    else
        fillItemListBox(listBox, category->items, activeRules(), nullptr);
}

void SelectItemDlg::fillDisplayCategoryCombo()
{
    // Collecting the names runs the rules over the whole category once more, so it waits
    // until the box is first used; until then it holds only what it shows.
    comboFilled_ = false;
    HWND combo = getItem(IDC_SELITEM_CATEGORY);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    categoryNames.clear();
    if (!displayCategory.empty())
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)displayCategory.c_str());
    SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)kAllCategories);
    // The box holds at most two entries here. "(All)" went in at 0 and pushed the display
    // category, if there is one, to 1.
    SendMessageA(combo, CB_SETCURSEL, displayCategory.empty() ? 0 : 1, 0);
}

// Replaces the short list with the full set of names, once until fillDisplayCategoryCombo clears
// the flag again. Focus and drop-down both call it, so the second call must cost nothing.
void SelectItemDlg::completeDisplayCategoryCombo()
{
    if (comboFilled_)
        return;
    comboFilled_ = true;
    HWND combo = getItem(IDC_SELITEM_CATEGORY);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    categoryNames.clear();
    if (category)
        collectItemCategories(category->items, categoryNames, activeRules());
    for (const std::string& name : categoryNames)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name.c_str());
    // The current display category may be missing from the names, for instance when the rules now
    // exclude its items. It is added anyway so that the box can still show it as selected.
    if (!displayCategory.empty()) {
        int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)displayCategory.c_str());
        if (at < 0)
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)displayCategory.c_str());
    }
    // Inserting at 0 shifts the others down by one, so a name found at 3 before is at 4 now. The
    // selection is therefore looked up again below instead of reusing the earlier index.
    SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)kAllCategories);
    if (displayCategory.empty())
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
    else
        SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, 0, (LPARAM)displayCategory.c_str()),
                     0);
}

// Must be called after each change of the current row, which setListCurrent alone does not report
// to the dialog.
void SelectItemDlg::updateButtons()
{
    // Done before the test for a current item, so this box is right for an empty list too. The
    // view choice has no effect under a display category.
    EnableWindow(getItem(IDC_SELITEM_ALPHABETICAL), displayCategory.empty());
    Item* item = currentItem(listBox);
    if (!item)
        return;
    bool sublist = item->kind == ITEM_SUBLIST;
    EnableWindow(getItem(IDC_SELITEM_REQ), !sublist && sheet && list && listItemHasRequirements(list, item));
    EnableWindow(getItem(IDC_SELITEM_OPEN), sublist);
    EnableWindow(getItem(IDC_SELITEM_APPLY_RULES), rules && sheet);
    EnableWindow(getItem(IDC_SELITEM_CHECK_ALL), sheet && list);
    EnableWindow(getItem(IDC_SELITEM_RANDOM), sheet && list);
    EnableWindow(getItem(IDC_SELITEM_RULES), gameSystem && category);
}

// A parent that is its own root is a top-level window and is left where it is; only a parent
// inside another window is brought up.
INT_PTR SelectItemDlg::onActivate(int state, int minimized, HWND other)
{
    INT_PTR result = BaseDialog::onActivate(state, minimized, other);
    // The owner is the list box of a list window: its window comes up among the MDI
    // children, never above this window.
    if (state != WA_INACTIVE && !modal() && parent() && GetAncestor(parent(), GA_ROOT) != parent())
        BringWindowToTop(parent());
    return result;
}

// Feeds typed characters to the type-ahead search, which gathers them in typeAhead until a
// double-click or a new focus clears it.
INT_PTR SelectItemDlg::onCharToItem(WPARAM wParam, LPARAM lParam)
{
    if ((HWND)lParam != listBox)
        return BaseDialog::onCharToItem(wParam, lParam);
    typeAheadSearch(listBox, (char)LOWORD(wParam), typeAhead, sizeof typeAhead);
    updateButtons();
    // -2 tells the list box that the key was dealt with, so it does not move the selection itself.
    return -2;
}

INT_PTR SelectItemDlg::onSize(WPARAM wParam, LPARAM lParam)
{
    // A minimized window is skipped because its rectangle is not one to restore later. The same
    // test stands in onMove.
    if (initialised && !modal() && !IsIconic(window()))
        GetWindowRect(window(), &appState.selectItemRect);
    return BaseDialog::onSize(wParam, lParam);
}

INT_PTR SelectItemDlg::onMove(int x, int y)
{
    if (initialised && !modal() && !IsIconic(window()))
        GetWindowRect(window(), &appState.selectItemRect);
    return BaseDialog::onMove(x, y);
}

void SelectItemDlg::onDestroy()
{
    // Cleared first so that no size or move message arriving during destruction is recorded.
    initialised = false;
    BaseDialog::onDestroy();
    rules.reset();
    categoryNames.clear();
    // The category's items outlive the dialog, so their marks must not go on naming a list box
    // that is gone.
    if (category)
        forgetRows(category->items, listBox);
    // Of the preferences changed in this dialog, applyRules is the one written to the settings
    // here.
    HKEY key = openSettingsKey();
    writeSetting(key, setting::applyRules, appPreferences.applyRules);
    closeSettingsKey(key);
}

void SelectItemDlg::onDrawItem(const DRAWITEMSTRUCT* item)
{
    if (item->CtlID != IDC_SELITEM_LIST) {
        BaseDialog::onDrawItem(item);
        return;
    }
    // Windows sends -1 for an empty list that has the focus; there is no item to draw then.
    if (item->itemID == (UINT)-1)
        return;
    // The symbol table belongs to the game system and is shared, so its owner is switched to this
    // sheet only while the row is drawn. The early returns stand before the switch, so none of
    // them leaves the wrong owner behind.
    SymbolTable* symbols = gameSystem ? gameSystem->symbols : nullptr;
    Sheet* savedOwner = symbols ? symbols->owner : nullptr;
    if (symbols && sheet)
        symbols->owner = sheet;
    drawListItem(item, gameSystem, true, !flat(), 0);
    if (symbols)
        symbols->owner = savedOwner;
}

void SelectItemDlg::close() { DestroyWindow(window()); }

void SelectItemDlg::itemChosen(Item* item)
{
    chosenItem = item;
    if (modal())
        endDialog(IDOK);
}

// Resolves a reference in one of two ways. With text in prereq it stands for another item: *chosen
// becomes that item and the result is true. Otherwise cat names a sublist, which is opened and
// selected in the list; the result is false because there is nothing to insert.
bool SelectItemDlg::followSeeItem(Item** chosen)
{
    // Kept apart from *chosen, which is overwritten below while the messages still need the
    // reference's own text.
    Item* see = *chosen;
    if (see->prereq && *see->prereq) {
        *chosen = resolveSeeItem(rules.get(), category, see);
        if (!*chosen) {
            showMessageBox(window(), "Item Not Found", MB_ICONINFORMATION | MB_OK,
                           "This item is actually a reference to another item.\r\n\r\nThe referenced item, %s, is not "
                           "currently loaded or active.",
                           see->prereq);
            return false;
        }
        return true;
    }
    *chosen = nullptr;
    if (!see->cat || !*see->cat) {
        showMessageBox(window(), "Error", MB_ICONEXCLAMATION | MB_OK,
                       "There is no sublist specified for this reference.");
        return false;
    }
    // Only the first of several names separated by semicolons is followed.
    std::string name = firstCategory(see->cat);
    Item* sublist = findSublistInChain(category->items, name.c_str());
    if (!sublist) {
        showMessageBox(window(), "Error", MB_ICONEXCLAMATION | MB_OK,
                       "The sublist referenced by this item, %s, does not exist and cannot be opened.", name.c_str());
        return false;
    }
    const char* pattern = displayCategory.empty() ? nullptr : displayCategory.c_str();
    // A sublist has a row only while the sublists around it are open, so these are opened first.
    // It may still have none when it is filtered out, hence the test that follows.
    openParentSublists(listBox, sublist, activeRules(), pattern);
    if (sublist->listBox == listBox && sublist->row >= 0) {
        // Toggling an open sublist would close it, so only a closed one is toggled.
        if (!(sublist->flags1 & ITEM_OPEN))
            toggleSublist(listBox, sublist->row, sublist, activeRules(), pattern);
        setListCurrent(listBox, sublist->row);
        SendMessageA(listBox, LB_SETTOPINDEX, sublist->row, 0);
        updateButtons();
    }
    return false;
}

// Picks from the shown rows in a flat view, so the filters already apply, and selects the row. In
// the nested view the pick starts from the current item and may be one without a row. *chosen is
// null when nothing is left.
void SelectItemDlg::chooseRandom(Item** chosen)
{
    if (flat()) {
        int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
        std::vector<Item*> rows;
        for (int row = 0; row < count; row++)
            rows.push_back(rowItem(listBox, row));
        int row = pickRandomIndex(rows);
        *chosen = row >= 0 ? rows[row] : nullptr;
        if (row >= 0)
            setListCurrent(listBox, row);
    } else {
        // For an open sublist with children the pick starts at its first child, that is, inside
        // it; a closed one is passed as it is.
        Item* from = *chosen;
        if (from && from->kind == ITEM_SUBLIST && (from->flags1 & ITEM_OPEN) && from->firstChild)
            from = from->firstChild;
        *chosen = pickRandomItem(category, from, rules.get(), 1, list ? list->items : nullptr);
    }
}

// Opens or closes a sublist that has a row in this list, and after opening scrolls if little of
// its content would show. A sublist without a row is ignored.
void SelectItemDlg::toggleChosenSublist(Item* sublist)
{
    if (sublist->listBox != listBox || sublist->row < 0)
        return;
    int row = sublist->row;
    // Read before the toggle, which changes the flag.
    bool wasClosed = !(sublist->flags1 & ITEM_OPEN);
    toggleSublist(listBox, row, sublist, activeRules(), displayCategory.empty() ? nullptr : displayCategory.c_str());
    if (!wasClosed || row == (int)SendMessageA(listBox, LB_GETTOPINDEX, 0, 0))
        return;
    RECT rowRect{}, client{};
    SendMessageA(listBox, LB_GETITEMRECT, row, (LPARAM)&rowRect);
    GetClientRect(listBox, &client);
    int height = (int)SendMessageA(listBox, LB_GETITEMHEIGHT, 0, 0);
    // Scrolls the sublist to the top unless two more rows fit below it. With rows 18 high and a
    // client height of 200, a row ending at 162 needs 198 and stays, while one ending at 180 needs
    // 216 and is scrolled.
    if (rowRect.bottom + 2 * height > client.bottom)
        SendMessageA(listBox, LB_SETTOPINDEX, row, 0);
}

// Common path of OK, Open, Random and a double-click: start from the current row, replace it by a
// random pick or a reference's target, then either toggle a sublist or pass the item to
// itemChosen. Without a current row nothing happens, for Random either.
void SelectItemDlg::chooseCommand(int id)
{
    Item* chosen = currentItem(listBox);
    if (!chosen)
        return;
    if (id == IDC_SELITEM_RANDOM) {
        chooseRandom(&chosen);
        if (!chosen) {
            showMessageBox(window(), "No More Items Available", MB_ICONINFORMATION | MB_OK,
                           "There are no more unique items available in this list satisfying the current rules.");
            return;
        }
    } else if (chosen->flags2 & ITEM2_SEE) {
        if (!followSeeItem(&chosen))
            return;
    }
    if (!chosen) {
        showMessageBox(window(), "No Items Available", MB_ICONINFORMATION | MB_OK,
                       "There are no more items available in this list satisfying the current rules.");
        return;
    }
    // A sublist is normally opened or closed instead of chosen. With ITEM2_ADDWHOLELIST, OK and
    // Random pass the whole sublist on, and Open still toggles it.
    if (chosen->kind == ITEM_SUBLIST && (id == IDC_SELITEM_OPEN || !(chosen->flags2 & ITEM2_ADDWHOLELIST))) {
        const char* pattern = displayCategory.empty() ? nullptr : displayCategory.c_str();
        // The sublist may come from a reference or a random pick and lie inside closed ones. It
        // needs a row, or toggleChosenSublist would do nothing.
        openParentSublists(listBox, chosen, activeRules(), pattern);
        toggleChosenSublist(chosen);
        updateButtons();
        return;
    }
    itemChosen(chosen);
}

void SelectItemDlg::displayCategoryChanged()
{
    HWND combo = getItem(IDC_SELITEM_CATEGORY);
    int at = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    displayCategory.clear();
    // Index 0 is "(All)" and -1 means no selection; both leave the display category empty.
    if (at > 0) {
        int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, at, 0);
        if (length > 0) {
            // CB_GETLBTEXT also writes the terminating null, so "Axes" with length 4 needs 5
            // characters; the string is then cut back to 4.
            std::string text(length + 1, '\0');
            SendMessageA(combo, CB_GETLBTEXT, at, (LPARAM)&text[0]);
            text.resize(strlen(text.c_str()));
            displayCategory = text;
        }
    }
    fillRows();
    setListCurrent(listBox, 0);
    updateButtons();
}

INT_PTR SelectItemDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    // Meaningful for the list and the category box, which send several notifications under one id.
    int code = HIWORD(wParam);
    switch (id) {
    case IDOK:
    case IDC_SELITEM_RANDOM:
    case IDC_SELITEM_OPEN: chooseCommand(id); return 1;
    case IDCANCEL:
        rules.reset();
        if (modal())
            endDialog(IDCANCEL);
        else
            close();
        return 1;
    case IDC_SELITEM_LIST:
        if (code == LBN_SELCHANGE) {
            updateButtons();
        } else if (code == LBN_DBLCLK) {
            typeAhead[0] = 0;
            chooseCommand(IDOK);
        } else if (code == LBN_SETFOCUS) {
            typeAhead[0] = 0;
        }
        return 1;
    case IDC_SELITEM_REQ:
        if (Item* item = currentItem(listBox); item && sheet && list)
            showPrereqs(window(), sheet, list, item, 1, nullptr, nullptr);
        return 1;
    case IDC_SELITEM_CHECK_ALL:
        if (sheet && list)
            checkAllPrereqs(window(), sheet);
        return 1;
    case IDC_SELITEM_ALPHABETICAL:
        namesOnly = isChecked(IDC_SELITEM_ALPHABETICAL) == BST_CHECKED;
        // Stored as a preference, which the constructor reads, so the next dialog starts in the
        // same view.
        appPreferences.showNamesOnly = namesOnly;
        fillRows();
        setListCurrent(listBox, 0);
        SetFocus(listBox);
        updateButtons();
        return 1;
    case IDC_SELITEM_CHECK_REQ:
        // Nothing is refilled: the window's itemChosen reads the preference at the next choice.
        appPreferences.checkReq = isChecked(IDC_SELITEM_CHECK_REQ) == BST_CHECKED;
        SetFocus(listBox);
        return 1;
    case IDC_SELITEM_INFO:
        if (Item* item = currentItem(listBox))
            showChoiceItemInfo(window(), sheet, gameSystem, category, item, rules.get());
        return 1;
    case IDC_SELITEM_FIND:
    case IDC_SELITEM_NEXT: {
        ItemFinder finder(window(), listBox, category, rules.get(), displayCategory.c_str(), namesOnly);
        if (id == IDC_SELITEM_FIND)
            finder.find();
        else
            finder.findAgain();
        // A search can move the current row, so the buttons are set again.
        updateButtons();
        return 1;
    }
    case IDC_SELITEM_RULES: {
        if (!gameSystem || !category)
            return 1;
        // The rules dialog may free rules the set holds: the set is built again whatever
        // the dialog answers.
        rules.reset();
        // The dialog gets the address of sheet->ruleSet and may replace the string, so the old
        // value is copied first.
        bool hadRuleSet = sheet && sheet->ruleSet;
        std::string ruleSet = hadRuleSet ? sheet->ruleSet : "";
        int changed = editSelectionRules(window(), gameSystem, category->name, sheet ? &sheet->ruleSet : nullptr);
        if (sheet) {
            rules = getSheetRuleSet(sheet, category->name);
            // Marks the sheet only when its rule set differs. Null and "" count as different,
            // which the text comparison alone would miss. Whether the list is refilled depends on
            // the dialog's answer instead.
            if (hadRuleSet != (sheet->ruleSet != nullptr) || ruleSet != (sheet->ruleSet ? sheet->ruleSet : ""))
                markSheetModified(sheet, 1);
        }
        if (changed) {
            fillDisplayCategoryCombo();
            fillRows();
            setListCurrent(listBox, 0);
        }
        updateButtons();
        return 1;
    }
    case IDC_SELITEM_APPLY_RULES:
        if (rules) {
            appPreferences.applyRules = isChecked(IDC_SELITEM_APPLY_RULES) == BST_CHECKED;
            fillRows();
            setListCurrent(listBox, 0);
            updateButtons();
        }
        // The category names depend on the active rules, so the box goes back to its short form
        // and collects them again at its next use.
        fillDisplayCategoryCombo();
        return 1;
    case IDC_SELITEM_CATEGORY:
        if (code == CBN_SETFOCUS || code == CBN_DROPDOWN)
            completeDisplayCategoryCombo();
        else if (code == CBN_SELCHANGE)
            displayCategoryChanged();
        return 1;
    case IDM_SELCTX_ALPHABETICAL:
    case IDM_SELCTX_HIERARCHY:
        // Selecting by message sends no CBN_SELCHANGE, so displayCategoryChanged is called below
        // to clear the display category and refill the list. namesOnly must be set before that
        // call.
        SendMessageA(getItem(IDC_SELITEM_CATEGORY), CB_SETCURSEL, 0, 0);
        namesOnly = id == IDM_SELCTX_ALPHABETICAL;
        appPreferences.showNamesOnly = namesOnly;
        setChecked(IDC_SELITEM_ALPHABETICAL, namesOnly ? BST_CHECKED : BST_UNCHECKED);
        displayCategoryChanged();
        return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

// SelectItemWindowDlg ---------------------------------------------------------------------

SelectItemWindowDlg::SelectItemWindowDlg(HWND owner, GameSystem* gameSystem, Sheet* sheet, Category* category,
                                         SheetList* list, const char* displayCategory, HWND listWindow, HWND listBox,
                                         int insertRow)
    : SelectItemDlg(owner, gameSystem, sheet, category, list, displayCategory, false, false, nullptr),
      listWindow(listWindow), targetListBox(listBox), insertRow(insertRow)
{
    // selectItemWindow points at this member while the window is open, so the record lives exactly
    // as long as the object.
    record_.listWindow = listWindow;
    record_.listBox = listBox;
    record_.categoryText = displayCategory ? displayCategory : "";
}

// The comparisons matter for an object whose open() was refused: its end must not clear the
// pointers of the window that is really open.
SelectItemWindowDlg::~SelectItemWindowDlg()
{
    if (openWindow == this)
        openWindow = nullptr;
    if (selectItemWindow == &record_)
        selectItemWindow = nullptr;
}

// Creates and shows the window, or returns null when one is already open or the creation fails.
HWND SelectItemWindowDlg::open()
{
    if (openWindow)
        return nullptr;
    // Both pointers are set before create, so code running during the window's setup already finds
    // them. record_.hwnd follows only once create has returned, and a failure takes the pointers
    // back.
    openWindow = this;
    selectItemWindow = &record_;
    HWND window = create();
    if (!window) {
        openWindow = nullptr;
        selectItemWindow = nullptr;
        return nullptr;
    }
    record_.hwnd = window;
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

SelectItemWindowDlg* SelectItemWindowDlg::current() { return openWindow; }

INT_PTR SelectItemWindowDlg::onActivate(int state, int minimized, HWND other)
{
    // Makes the list window the active MDI child before the base class handles the activation. The
    // current child is asked for first, so one already active is not activated again.
    if (state != WA_INACTIVE && appState.mdiClient && listWindow &&
        (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0) != listWindow)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)listWindow, 0);
    return SelectItemDlg::onActivate(state, minimized, other);
}

// The object must have been made with new, and after the window is destroyed no caller may touch a
// member.
void SelectItemWindowDlg::onDestroy()
{
    SelectItemDlg::onDestroy();
    // The window's end is the object's: whoever destroys it (Close, the frame, a reload)
    // leaves nothing behind.
    delete this;
}

// Called from handlers still running on this object, such as itemChosen. Posting lets them return
// before the window, and the object with it, goes away. Without a frame window the object is
// already gone when DestroyWindow returns, so callers must do nothing with it after close().
void SelectItemWindowDlg::close()
{
    if (appState.frameWindow)
        PostMessageA(appState.frameWindow, kMsgCloseSelectItem, 0, 0);
    else
        DestroyWindow(window());
}

// Inserts a copy of the item into the sheet's list. The questions about duplicates and
// requirements come before the copy is made, so a refusal there leaves nothing to undo.
void SelectItemWindowDlg::itemChosen(Item* item)
{
    if (!sheet || !list || !item)
        return;
    // The sublist selected in the list window counts as the destination; its flags for duplicates
    // and requirements apply along with the item's own.
    Item* target = getSelectedSublist(targetListBox);
    bool dupExpected = (item->flags2 & ITEM2_DUPEXPECTED) || (target && (target->flags2 & ITEM2_DUPEXPECTED));
    if (!dupExpected && item->name) {
        Item* existing = findItem(list->items, item->name, 1);
        if (existing && !isDupExpected(existing) &&
            showMessageBox(window(), "Note", MB_OKCANCEL | MB_ICONINFORMATION, "%s is already listed", item->name) ==
                IDCANCEL)
            return;
    }
    int newParentId = 0;
    bool noPrereq = (item->flags2 & ITEM2_NOPREREQ) || (target && (target->flags2 & ITEM2_NOPREREQ));
    if (!noPrereq && appPreferences.checkReq && !checkItemPrereqs(sheet, list, item, 1, 1, nullptr, nullptr)) {
        // Must stay alive around the requirements dialog, and the new parent's id has to be read
        // before the scope ends. It is 0 when there is none, and then autoParent is left alone.
        PendingItemScope pending(item->name);
        bool accepted = showPrereqs(window(), sheet, list, item, 1, nullptr, nullptr);
        newParentId = pending.newParentId();
        if (!accepted)
            return;
    }
    // The category keeps its item and can offer it again; the sheet's list gets a separate one.
    Item* copy = item->kind == ITEM_SUBLIST ? copySublist(item, 1) : copyItem(item, nullptr, nullptr);
    if (!copy)
        return;
    // The level text is evaluated with the sheet's symbols. A negative result means failure and
    // leaves levelValue as it was copied. The value is released once the number has been taken
    // from it.
    if (copy->level && *copy->level) {
        ExprValue value{};
        if (parseItemExp(sheetSymbolTable(sheet), copy, nullptr, copy->level, &value) >= 0) {
            copy->levelValue = valueToDouble(value);
            freeValue(value);
        }
    }
    // origCat is filled only when the item comes from another category than the list's, ignoring
    // case: "Spells" in a list of "spells" stays null. The copied text is freed before it is
    // replaced.
    free(copy->origCat);
    copy->origCat = nullptr;
    if (category && compareStringsNoCase(category->name, list->categoryName) != 0)
        copy->origCat = _strdup(category->name);
    // The copy must not carry a link to neighbours from the category's chain.
    copy->next = nullptr;
    copy->sheet = sheet;
    if (newParentId)
        copy->autoParent = newParentId;
    // Each choice goes after the one before, wherever the list window's selection moved.
    if (insertRow >= 0 && insertRow < (int)SendMessageA(targetListBox, LB_GETCOUNT, 0, 0))
        setListCurrent(targetListBox, insertRow);
    ListInsertPoint point(sheet, list, listWindow, targetListBox, insertRow, displayCategory.c_str());
    int cancelled = 0;
    int inserted = point.insert(window(), copy, &cancelled);
    // Taken back from the insert point so that the next choice continues from there.
    insertRow = point.row;
    if (!inserted)
        return;
    if (!cancelled)
        markSheetModified(sheet, 1);
    // 0 means no limit. The rows of the list box are counted, so with a maximum of 10 the window
    // closes at the tenth row.
    if (list->maxItems > 0 && (int)SendMessageA(targetListBox, LB_GETCOUNT, 0, 0) >= list->maxItems)
        close();
}

// First half of a reload: empties the window while the data sheets change. refillRows must follow.
void SelectItemWindowDlg::clearRows()
{
    // Read before the reset, after which the list has no current row to ask for.
    remembered_ = currentItem(listBox);
    SendMessageA(getItem(IDC_SELITEM_CATEGORY), CB_RESETCONTENT, 0, 0);
    categoryNames.clear();
    SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
    if (category)
        forgetRows(category->items, listBox);
}

void SelectItemWindowDlg::refillRows()
{
    setWaitCursor(1);
    // Also clears the flag of the category box, so the names are collected from the reloaded items
    // at its next use.
    fillDisplayCategoryCombo();
    fillRows();
    setWaitCursor(0);
    if (remembered_ && remembered_->listBox == listBox && remembered_->row >= 0)
        setListCurrent(listBox, remembered_->row);
    remembered_ = nullptr;
    updateButtons();
}

// Changes the check mark only; the preference itself is not written here.
void SelectItemWindowDlg::setCheckReqBox(bool on)
{
    setChecked(IDC_SELITEM_CHECK_REQ, on ? BST_CHECKED : BST_UNCHECKED);
}

// showChoiceItemInfo --------------------------------------------------------------------

namespace {

// Looks the item's name and then its original name up without asking; shows the topic
// and says so when one is found.
bool showHelpKeyword(HWND owner, Sheet* sheet, const char* helpFile, const char* categoryName, Item* item)
{
    if (!helpFile || !*helpFile)
        return false;
    // The current name is tried before the original one, and empty texts are skipped.
    for (const char* text : {item->name, item->original}) {
        if (!text || !*text)
            continue;
        std::string keyword;
        if (!findItemHelpKeyword(owner, sheet, helpFile, categoryName, text, keyword, false) || keyword.empty())
            continue;
        std::string path;
        // Ends the whole search, since the second name would need the same missing file.
        if (!findDataFile(helpFile, path))
            return false;
        callWinHelp(owner, path.c_str(), HELP_KEY, (ULONG_PTR)keyword.c_str());
        return true;
    }
    return false;
}

}   // namespace

// Tries the help file of the item's data sheet, or else the sheet's, then the game system's, both
// without asking. Only when neither knows the item does it search once more with asking allowed. A
// missing help file name ends it with a message before the game system's file is tried.
void showChoiceItemInfo(HWND owner, Sheet* sheet, GameSystem* gameSystem, Category* category, Item* item,
                        RuleSet* rules)
{
    if (!item || !item->name)
        return;
    // A reference to another item shows that item's information; a reference to a sublist goes on
    // under its own name.
    if ((item->flags2 & ITEM2_SEE) && item->prereq && *item->prereq) {
        item = resolveSeeItem(rules, category, item);
        if (!item)
            return;
    }
    const char* helpFile = sheet ? sheet->help : nullptr;
    // A loaded data sheet with its own help file takes precedence over the sheet's.
    if (item->dataSheetId && gameSystem)
        if (DataFileEntry* entry = findLoadedDataSheetById(gameSystem, item->dataSheetId); entry && entry->help[0])
            helpFile = entry->help;
    if (!helpFile || !*helpFile) {
        showMessageBox(owner, "Information Not Available", MB_ICONINFORMATION | MB_OK,
                       "No information is available for this item because no help file is specified.");
        return;
    }
    const char* categoryName = category ? category->name : "";
    if (showHelpKeyword(owner, sheet, helpFile, categoryName, item))
        return;
    GameSystem* sheetSystem = sheet ? sheet->gameSystem : gameSystem;
    if (sheetSystem && sheetSystem->helpFile &&
        showHelpKeyword(owner, sheet, sheetSystem->helpFile, categoryName, item))
        return;
    std::string keyword;
    if (!findItemHelpKeyword(owner, sheet, helpFile, categoryName, item->name, keyword, true))
        return;
    std::string path;
    if (!findDataFile(helpFile, path))
        return;
    // Category "Skills" and item "Climbing" give the key "Skills: Climbing". HELP_PARTIALKEY
    // accepts it as the beginning of a keyword as well.
    std::string key = std::string(categoryName) + ": " + item->name;
    callWinHelp(owner, path.c_str(), HELP_PARTIALKEY, (ULONG_PTR)key.c_str());
}
