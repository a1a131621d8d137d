/*
 * Carries out the insert commands of a list: a new sublist goes in directly, a category with one
 * plain item is copied in without asking, and anything else opens or reactivates the modeless
 * select-item window. The category comes from the row's surroundings or from the chooser. One
 * select-item window is kept at a time, and it is reused only while it still matches the list,
 * category, category text and sheet title. The remaining functions close, move, clear or refill
 * that window for other parts of the program and do nothing when it is not open.
 */
#include "windows/selectitem/selectitemcommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "items/itemlistbox.h"
#include "items/listinsert.h"
#include "items/selectitemwindow.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectcategorydialog.h"
#include "windows/selectitem/selectitemdialog.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// The sheet the last window was opened for; outlives the window.
std::string rememberedSheetTitle;

constexpr size_t kCategoryNameLength = 127;

// Takes the text before the first semicolon, cut to 127 characters: "Weapons;Armor" gives
// "Weapons". Null gives an empty name.
std::string firstCategoryOf(const char* text)
{
    std::string name = text ? text : "";
    size_t end = name.find(';');
    if (end != std::string::npos)
        name.resize(end);
    if (name.size() > kCategoryNameLength)
        name.resize(kCategoryNameLength);
    return name;
}

const char* sheetTitle(const Sheet* sheet) { return sheet ? sheet->name : ""; }

// The category a new item of the list comes from: the list's, or the first category of
// the sublist the row is in or is.
Category* categoryForRow(Sheet* sheet, SheetList* list, HWND listBox, int row)
{
    GameSystem* gs = sheet->gameSystem;
    if (!gs)
        return nullptr;
    std::string name = list->categoryName;
    // Later assignments win: the list's category is the starting value, a parent sublist with a
    // category replaces it, and the row itself, if it is an open sublist with a category, replaces
    // both. A closed sublist does not count, so its row is treated like a plain item.
    if (Item* item = rowItem(listBox, row)) {
        if (item->parent && item->parent->cat && *item->parent->cat)
            name = firstCategoryOf(item->parent->cat);
        if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN) && item->cat && *item->cat)
            name = firstCategoryOf(item->cat);
    }
    Category* category = findCategory(gs, name.c_str(), 1);
    // A sublist may name a category the game system does not have; the list's own category is then
    // tried before giving up with null.
    if (!category && list->categoryName[0])
        category = findCategory(gs, list->categoryName, 1);
    return category;
}

int insertSublist(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row)
{
    Item* sublist = newItem(ITEM_SUBLIST);
    // Both allocations end in one test, since a null name also stands for a failed newItem.
    char* name = sublist ? _strdup("Untitled") : nullptr;
    if (!name) {
        freeItem(sublist, 1);
        showMessage("Insufficient memory.");
        return 0;
    }
    sublist->name = name;
    sublist->optionMultiplier = 1.0;
    sublist->sheet = sheet;
    ListInsertPoint point(sheet, list, listWindow, listBox, row, nullptr);
    int cancelled = 0;
    if (!point.insert(listWindow, sublist, &cancelled))
        return 0;
    // A cancelled insert still returns 1, because nothing failed, but the sheet is not marked as
    // modified.
    if (!cancelled)
        markSheetModified(sheet, 1);
    return 1;
}

// A category of one plain item needs no choosing.
int insertOnlyItem(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, Category* category)
{
    Item* copy = copyItem(category->items, nullptr, nullptr);
    if (!copy)
        return 0;
    // origCat records the source category only when it differs from the list's, ignoring case.
    // Whatever the copy brought along is freed first, so the field holds null or a string of its
    // own.
    free(copy->origCat);
    copy->origCat = nullptr;
    if (compareStringsNoCase(category->name, list->categoryName) != 0)
        copy->origCat = _strdup(category->name);
    // The copy is inserted as a single item and must not carry a link into the category's chain.
    copy->next = nullptr;
    copy->sheet = sheet;
    ListInsertPoint point(sheet, list, listWindow, listBox, row, nullptr);
    int cancelled = 0;
    if (!point.insert(listWindow, copy, &cancelled))
        return 0;
    if (!cancelled)
        markSheetModified(sheet, 1);
    return 1;
}

}   // namespace

int selectItemForList(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, int command,
                      const char* categoryText)
{
    if (!sheet || !list)
        return 0;
    SelectItemWindowDlg* window = SelectItemWindowDlg::current();
    // differsFrom compares the open window with the list window, list box and category text of
    // this request; the result is used further down, once the category is known.
    bool mismatch = window && selectItemWindow && selectItemWindow->differsFrom(listWindow, listBox, categoryText);
    if (command == IDM_INSERT_SUBLIST)
        return insertSublist(listWindow, sheet, list, listBox, row);

    // Select from Master List starts from every category of the game system.
    Category* category = command == IDM_SELECT_FROM_MASTER ? nullptr : categoryForRow(sheet, list, listBox, row);
    bool chosen = false;
    if (!category || !category->items) {
        SelectCategoryDlg chooser(listBox, sheet->gameSystem);
        // Closing the chooser without a choice is a normal outcome and gives 1; 0 is kept for
        // failures.
        if (!chooser.choose(&category))
            return 1;
        // A category picked by hand forces a fresh window below, even if the open one already
        // shows that category.
        chosen = true;
    }
    // The category has at least one item here: an empty one was sent to the chooser, which lists
    // none. A lone sublist still goes to the window, since its contents have to be chosen from.
    if (!category->items->next && category->items->kind != ITEM_SUBLIST)
        return insertOnlyItem(listWindow, sheet, list, listBox, row, category);

    // The title is compared with the one stored by the previous request, so this test has to come
    // before the new title is remembered.
    if (window && (mismatch || chosen || category != window->category ||
                   compareStringsNoCase(rememberedSheetTitle.c_str(), sheetTitle(sheet)) != 0)) {
        closeSelectItemWindow();
        window = nullptr;
    }
    rememberedSheetTitle = sheetTitle(sheet);
    if (window) {
        window->activate();
        return 1;
    }
    // After a successful open the window object outlives this function and is reached through
    // SelectItemWindowDlg::current(); only a failed open is deleted here.
    auto* created = new SelectItemWindowDlg(listBox, sheet->gameSystem, sheet, category, list, categoryText, listWindow,
                                            listBox, row);
    if (!created->open()) {
        delete created;
        return 0;
    }
    return 1;
}

int scriptInsertItem(HWND listWindow, Sheet* sheet, SheetList* list, HWND listBox, int row, int command,
                     const char* categoryText)
{
    return selectItemForList(listWindow, sheet, list, listBox, row, command, categoryText);
}

void closeSelectItemWindow()
{
    if (SelectItemWindowDlg* window = SelectItemWindowDlg::current())
        DestroyWindow(window->window());
}

void closeSelectItemWindowFor(HWND listWindow)
{
    if (selectItemWindow && selectItemWindow->isFor(listWindow))
        closeSelectItemWindow();
}

void closeSelectItemWindowIfCovering(HWND window)
{
    HWND select = selectItemWindowHandle();
    RECT a{}, b{}, overlap{};
    // IntersectRect gives false for rectangles that merely share an edge, so a window placed
    // directly beside the other stays open.
    if (select && window && GetWindowRect(select, &a) && GetWindowRect(window, &b) && IntersectRect(&overlap, &a, &b))
        closeSelectItemWindow();
}

void moveSelectItemWindowAside(HWND window)
{
    if (HWND select = selectItemWindowHandle())
        moveWindowAside(window, select);
}

void clearSelectItemWindow()
{
    if (SelectItemWindowDlg* window = SelectItemWindowDlg::current())
        window->clearRows();
}

void refillSelectItemWindow()
{
    if (SelectItemWindowDlg* window = SelectItemWindowDlg::current())
        window->refillRows();
}

void setCheckRequirements(bool on)
{
    // The preference is stored even when no select-item window is open; an open one also gets its
    // check box updated.
    appPreferences.checkReq = on ? 1 : 0;
    if (SelectItemWindowDlg* window = SelectItemWindowDlg::current())
        window->setCheckReqBox(on);
}

void moveWindowAside(HWND target, HWND window)
{
    // SetWindowPos sends messages before it returns, and their handlers could ask for another
    // move. The counter turns such nested calls away; the early returns all come before it is
    // raised, so it goes back to 0.
    static int moving = 0;
    if (moving || !target || !window)
        return;
    RECT t{}, w{};
    if (!GetWindowRect(target, &t) || !GetWindowRect(window, &w))
        return;
    POINT centre{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    // Only a window that overlaps the target's upper left quarter is moved. For a target from
    // (100,100) to (500,400) the centre is (300,250), and a window starting at (320,260) stays
    // where it is.
    RECT quarter{t.left, t.top, centre.x, centre.y}, overlap{};
    if (!IntersectRect(&overlap, &w, &quarter))
        return;
    moving++;
    int width = w.right - w.left;
    int height = w.bottom - w.top;
    // The target's centre is the fallback position when no side has room or the work area cannot
    // be read.
    int x = centre.x;
    int y = centre.y;
    RECT work{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
        // The sides are tried in the order right, below, left, above. With a work area of 1920 by
        // 1080 and a target ending at (500,400), a window 600 wide fits in the 1420 on the right
        // and moves to x 500, keeping its top. One 1500 wide and 300 high does not, but fits in
        // the 680 below and moves to y 400, keeping its left edge.
        if (width <= work.right - t.right) {
            x = t.right;
            y = w.top;
        } else if (height < work.bottom - t.bottom) {
            x = w.left;
            y = t.bottom;
        } else if (width < t.left) {
            x = t.left - width;
            y = w.top;
        } else if (height < t.top) {
            x = w.left;
            y = t.top - height;
        }
        // The size is trimmed to what is left of the work area, which matters most for the
        // fallback at the centre. A window that fits keeps its size.
        width = std::min(width, (int)(work.right - x));
        height = std::min(height, (int)(work.bottom - y));
    }
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
    moving--;
}

void runSelectItemCommand(HWND window, int command)
{
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // The window class decides how the list is found: a list window has its own rows control,
    // while any other window must be a sheet dialog with the focus in one of its fields.
    if (strcmp(className, kListClassName) != 0) {
        // A sheet dialog's list field that has the focus takes the items as a list window.
        SheetDialog* dialog = nullptr;
        Sheet* sheet = getWindowDialog(window, &dialog);
        HWND focus = GetFocus();
        // The focused control must belong to a list field that has a list attached; otherwise the
        // command does nothing.
        DlgItem* field = sheet && dialog && focus ? findDlgItemByWindow(dialog, focus) : nullptr;
        if (field && field->kind == KW_list && field->list && field->window == focus)
            selectItemForList(window, sheet, field->list, focus, getListCurrent(focus), command, nullptr);
        return;
    }
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(window, &list);
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    if (sheet && list && listBox)
        selectItemForList(window, sheet, list, listBox, getListCurrent(listBox), command, nullptr);
}
