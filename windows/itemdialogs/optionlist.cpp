/*
 * Shows an item's options in a list box and changes them. The control draws the rows and turns
 * keys and clicks on the glyphs into step messages for its parent; handleOptionListCommand takes
 * the commands and edits, adds, deletes, copies or pastes. A change takes the item's adjustments
 * off, alters the option, recomputes what depends on it and puts the adjustments back. Row n holds
 * the nth option of the item's chain as its item data, so list and chain have to change together.
 * The item comes from optionEditTarget, the current row from optionListContext.
 */
#include "windows/itemdialogs/optionlist.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "items/itemcost.h"
#include "items/optionadjust.h"
#include "items/optionstep.h"
#include "items/optionvalue.h"
#include "items/valuecheck.h"
#include "model/itemcopy.h"
#include "model/sheetpaths.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/selectoptiondialog.h"
#include "windows/lists/itemclipboard.h"
#include "windows/sheets/sheetrequests.h"

// Shared by the functions below: currentRow is the row after which an option is added, and dialog
// is the window delOpt asks to refresh. handleOptionListCommand sets currentRow from the list at
// each command.
OptionListContext optionListContext;

namespace {

// The glyphs of the list, loaded by the first control and released with a control.
struct Glyphs {
    HBITMAP upDown = nullptr, off = nullptr, on = nullptr, select = nullptr;
    // The size of the up-down glyph serves for all four bitmaps, both for placing them and for
    // telling where a click fell.
    BITMAP upDownInfo{};
    void load()
    {
        // upDown stands for the whole set: release clears it along with the others, so the next
        // load fetches all four again.
        if (upDown)
            return;
        BITMAP info;
        upDown = loadBitmapInfo("UPDOWN", &upDownInfo);
        off = loadBitmapInfo("MTCHECK", &info);
        on = loadBitmapInfo("CHECK", &info);
        select = loadBitmapInfo("selitem", &info);
    }
    void release()
    {
        for (HBITMAP* b : {&upDown, &off, &on, &select})
            if (*b) {
                DeleteObject(*b);
                *b = nullptr;
            }
    }
};
Glyphs glyphs;

bool isSwitch(const OptionLeaf* o) { return o && o->value && strncmp(o->value, "?+", 2) == 0; }

// Three bits of the flags hold the value type, where 1 means a file path. An option of that type
// with an empty value names no file.
bool optionNamesFile(const OptionLeaf* option)
{
    return ((option->flags >> OPT_EDITDLG_SHIFT) & 7) == 1 && option->value && *option->value;
}

bool openOptionFile(HWND owner, const Sheet* sheet, const OptionLeaf* option)
{
    std::string path;
    resolveSheetPath(sheet, option->value, path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder is refused in the same way as a missing file.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        showMessageBox(owner, "File Not Found", MB_OK | MB_ICONWARNING, "The file %s cannot be found.", path.c_str());
        return false;
    }
    return postOpenSheetRequest(path.c_str(), nullptr, nullptr);
}

OptionLeaf* optionAtRow(HWND list, int row)
{
    // LB_ERR comes back for a row that does not exist, -1 included, so callers may pass such a row
    // and test for null.
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<OptionLeaf*>(data);
}

int rowCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

std::vector<int> selectedRows(HWND list)
{
    // A single-selection list answers LB_ERR, which is negative and counts here as no selection.
    // The rows come in ascending order, which the delete command relies on when it works from the
    // back.
    int count = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> rows(count > 0 ? count : 0);
    if (count > 0)
        SendMessageA(list, LB_GETSELITEMS, count, (LPARAM)rows.data());
    return rows;
}

Item* editedItem() { return optionEditTarget.item; }

// Takes back what the options did to the item. It has to run while the options still hold the
// values that were applied, and applyAdjustments must follow on each way out, failures included,
// or the item stays without them.
void undoAdjustments(Item* item) { applyOptionAdjustments(item, 0, &item->levelResult, item->totalCost, 1); }
void applyAdjustments(Item* item) { applyOptionAdjustments(item, 1, &item->levelResult, item->totalCost, 1); }

// The total a distributed option's share is part of.
int distributedTotal(const Item* item, int kind)
{
    // The cast drops a fraction, so a total cost of 7.5 is shared out as 7.
    return kind == OPT_ADJDISTLEVEL ? (int)item->levelValue : (int)item->totalCost;
}

bool isDistributed(int kind) { return kind == OPT_ADJDISTLEVEL || kind == OPT_ADJDISTCOST; }

void refreshDialog(HWND dialog)
{
    if (dialog)
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kItemRefreshCommand, 0), 0);
}

void setCurrentRow(HWND list, int row)
{
    // A negative row is recorded as no current row, while the caret stays where it is.
    optionListContext.currentRow = row;
    if (row >= 0)
        SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
}

// The row's line, installed as the writer the distributed shares use.
void writeOptionLine(HWND window, Item* item, OptionLeaf* option, int position)
{
    setOptionListLine(window, item, option, position, option->value);
}

// Null and the empty string count as equal, because an option keeps an empty text as null while
// the record holds an empty array.
bool textsDiffer(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") != 0; }

// The copy is made before the old text is freed, so a failure keeps the old value. Unlike
// replaceOptionText, this stores an empty text as an empty string and not as null.
bool storeOptionValue(OptionLeaf* option, const char* value)
{
    char* copy = _strdup(value);
    if (!copy)
        return false;
    free(option->value);
    option->value = copy;
    return true;
}

bool storeOptionExp(OptionLeaf* option, const char* exp) { return replaceOptionText(exp, &option->exp) != 0; }

}   // namespace

// --- The control ----------------------------------------------------------------------

OptionListControl::OptionListControl(HWND list, LONG_PTR callerValue, UINT stepMessage)
    : WindowSubclass(list), callerValue(callerValue), stepMessage(stepMessage)
{
    glyphs.load();
    // The writer installed before is kept and put back by the destructor, so controls whose lives
    // overlap have to be destroyed in the reverse order of their making.
    previousWriter_ = setOptionLineWriter(writeOptionLine);
}

OptionListControl::~OptionListControl()
{
    setOptionLineWriter(previousWriter_);
    glyphs.release();
}

int OptionListControl::glyphWidth() const { return glyphs.upDownInfo.bmWidth; }

OptionListControl* createOptionListControl(HWND list, LONG_PTR callerValue, UINT stepMessage)
{
    return new OptionListControl(list, callerValue, stepMessage);
}

OptionListControl* optionListControlOf(HWND list)
{
    // The window's user data is read as a WindowSubclass only when the window procedure shows that
    // one is attached. The dynamic_cast then gives null for a subclass of another type.
    if (!list || GetWindowLongPtrA(list, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(subclassWndProc))
        return nullptr;
    return dynamic_cast<OptionListControl*>(reinterpret_cast<WindowSubclass*>(GetWindowLongPtrA(list, GWLP_USERDATA)));
}

void OptionListControl::drawItem(const DRAWITEMSTRUCT* draw)
{
    const OptionLeaf* option = reinterpret_cast<const OptionLeaf*>(draw->itemData);
    // Windows asks for row -1 to draw the focus of an empty list, and a row just inserted has no
    // option until its item data is set.
    if (draw->itemID == (UINT)-1 || !option)
        return;
    HDC dc = draw->hDC;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    bool focus = GetFocus() == window();
    bool sw = isSwitch(option);
    RECT glyph = draw->rcItem;
    glyph.right = glyph.left + glyphWidth() + 5;
    int glyphColour = COLOR_WINDOW;
    // On a selected row the strip takes the button colour only when a click there can step the
    // value, that is, with the focus in the list and no expression option; otherwise it continues
    // the highlight. A switch keeps the window colour.
    if (selected && !sw)
        glyphColour = option->kind == OPT_EXP || !focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
    FillRect(dc, &glyph, GetSysColorBrush(glyphColour));
    HBITMAP bitmap = nullptr;
    if (sw)
        bitmap = isOptionSwitchedOff(option) ? glyphs.off : glyphs.on;
    if (selected) {
        // With the focus in the list, the selection glyph goes before all others, even before a
        // switch's check mark. The up-down glyph is left for options that are neither switch nor
        // expression.
        if (option->selItem && *option->selItem && focus)
            bitmap = glyphs.select;
        else if (!sw && option->kind != OPT_EXP && focus)
            bitmap = glyphs.upDown;
    }
    if (bitmap) {
        int y = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - glyphs.upDownInfo.bmHeight) / 2;
        drawBitmapMasked(dc, bitmap, draw->rcItem.left + 3, y);
    }
    RECT text = draw->rcItem;
    text.left = glyph.right;
    FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    std::string line;
    LRESULT length = SendMessageA(window(), LB_GETTEXTLEN, draw->itemID, 0);
    if (length > 0) {
        // LB_GETTEXT also writes a terminating zero, so the string is one longer during the call
        // and cut back after it.
        line.resize((size_t)length + 1);
        SendMessageA(window(), LB_GETTEXT, draw->itemID, (LPARAM)line.data());
        line.resize((size_t)length);
    }
    COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    text.left += 2;
    DrawTextA(dc, line.c_str(), (int)line.size(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    if (draw->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &draw->rcItem);
}

// The parent gets stepMessage with 1 or -1 in wParam for the direction and the Shift state in
// lParam. Leaving the switch by break passes the message on to the list box; returning 0 keeps it
// from the list box.
LRESULT OptionListControl::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND parent = GetParent(window);
    switch (msg) {
    case WM_KEYDOWN:
        if ((wParam == VK_UP || wParam == VK_DOWN) && GetKeyState(VK_CONTROL) < 0) {
            OptionLeaf* option = optionAtRow(window, getListCurrent(window));
            if (option && option->kind != OPT_EXP)
                SendMessageA(parent, stepMessage, wParam == VK_UP ? 1 : (WPARAM)-1, GetKeyState(VK_SHIFT) < 0);
            // The key is swallowed on an expression row as well, so the arrows with Ctrl do not
            // move the caret.
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
        // Only the glyph strip steps. A click on the text is left to the list box, which selects
        // the row.
        if (x < 2 || x > glyphWidth() + 2)
            break;
        LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit))
            break;
        int row = LOWORD(hit);
        OptionLeaf* option = optionAtRow(window, row);
        if (!option)
            break;
        bool shift = (wParam & MK_SHIFT) != 0;
        // These rows react to the first click, selected or not. Focus and caret move before the
        // message is sent, so the caret is on the clicked row when the parent handles it; the
        // break then lets the list box select the row as well.
        if ((option->selItem && *option->selItem) || isSwitch(option)) {
            SetFocus(window);
            SendMessageA(window, LB_SETCARETINDEX, row, FALSE);
            SendMessageA(parent, stepMessage, 1, shift);
            break;
        }
        // The arrows work only on the row that is already current; a click on another row goes on
        // to the list box and just selects it.
        if (SendMessageA(window, LB_GETSELCOUNT, 0, 0) > 0 && row == getListCurrent(window) &&
            option->kind != OPT_EXP) {
            RECT r;
            SendMessageA(window, LB_GETITEMRECT, row, (LPARAM)&r);
            // The glyph is centred as in drawItem. In a row from 20 to 36 a glyph 10 high starts
            // at 23 and has its middle at 28, so a click at 27 steps up and one at 28 steps down.
            int glyphTop = r.top + (r.bottom - r.top - glyphs.upDownInfo.bmHeight) / 2;
            int middle = glyphTop + glyphs.upDownInfo.bmHeight / 2;
            SendMessageA(parent, stepMessage, y >= middle ? (WPARAM)-1 : 1, shift);
            SetFocus(window);
            return 0;
        }
        break;
    }
    case WM_RBUTTONDOWN: {
        LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
        int row = HIWORD(hit) ? -1 : LOWORD(hit);
        // A right click inside the selection keeps it, so the menu can act on several rows.
        // Outside it, the clicked row becomes the only one selected.
        if (row >= 0 && !SendMessageA(window, LB_GETSEL, row, 0)) {
            SendMessageA(window, LB_SETSEL, FALSE, -1);
            SendMessageA(window, LB_SETSEL, TRUE, row);
        }
        if (row >= 0)
            SendMessageA(window, LB_SETCARETINDEX, row, FALSE);
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ClientToScreen(window, &pt);
        showContextMenu(pt, row);
        return 0;
    }
    default: break;
    }
    return WindowSubclass::handleMessage(window, msg, wParam, lParam);
}

void OptionListControl::showContextMenu(POINT point, int row)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "OptListTools");
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    HWND list = window();
    int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    auto enable = [&](int id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(IDC_ITEMOPT_CUT, selected > 0);
    enable(IDC_ITEMOPT_COPY, selected > 0);
    enable(IDC_ITEMOPT_DELETE, selected > 0);
    enable(IDC_ITEMOPT_EDIT, selected == 1);
    const OptionLeaf* option = row >= 0 ? optionAtRow(list, row) : nullptr;
    enable(IDC_ITEMOPT_OPEN_FILE, selected == 1 && option && optionNamesFile(option));
    enable(IDC_ITEMOPT_PASTE, getOptionClipboard() != nullptr);
    // The list's parent owns the menu, so the chosen entry arrives there as a WM_COMMAND with the
    // entry's id. Destroying the loaded menu destroys its popup too.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, GetParent(list), nullptr);
    DestroyMenu(menu);
}

// --- Lines ---------------------------------------------------------------------------

void setOptionListLine(HWND list, Item* item, OptionLeaf* option, int row, const char* valueText)
{
    std::string line;
    formatOptionDescription(item, option, valueText, line, 0);
    int count = rowCount(list);
    if (row < count) {
        // A list box has no message to change a row's text, so the row is deleted and inserted
        // anew. That loses its selection and item data and may scroll the list, so all three are
        // put back, with drawing switched off meanwhile to avoid flicker.
        int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        bool wasSelected = SendMessageA(list, LB_GETSEL, row, 0) > 0;
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LB_DELETESTRING, row, 0);
        SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)line.c_str());
        if (wasSelected)
            SendMessageA(list, LB_SETSEL, TRUE, row);
        SendMessageA(list, LB_SETTOPINDEX, top, 0);
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    } else {
        // Inserting at -1 appends without sorting, and the row number returned is the one the item
        // data belongs to.
        row = (int)SendMessageA(list, LB_INSERTSTRING, -1, (LPARAM)line.c_str());
    }
    SendMessageA(list, LB_SETITEMDATA, row, (LPARAM)option);
}

bool fillOptionList(HWND list, Item* item, OptionLeaf* first)
{
    // Rows that exist are overwritten and missing ones appended, but surplus rows are not removed.
    // An unknown kind stops the filling with the rows before it already written.
    int row = 0;
    for (OptionLeaf* o = first; o; o = o->next, ++row) {
        if (!isOptionKind(o->kind)) {
            showMessage("Internal Error");
            return false;
        }
        setOptionListLine(list, item, o, row, o->value);
    }
    return true;
}

void updateOptions(HWND list)
{
    Item* item = editedItem();
    if (!item)
        return;
    // Rewriting a row deletes it for a moment, which can move the caret, so its place is noted
    // here and restored at the end.
    int caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
    int row = 0;
    for (OptionLeaf* o = item->options; o; o = o->next, ++row) {
        if (!isOptionKind(o->kind)) {
            showMessage("Missing case (%d) in updateOptions", o->kind);
            // The row number still advances past a skipped option, so the options after it are
            // written to their own rows.
            continue;
        }
        setOptionListLine(list, item, o, row, o->value);
    }
    if (caret >= 0 && caret < rowCount(list))
        SendMessageA(list, LB_SETCARETINDEX, caret, FALSE);
}

void updateOptionListButtons(HWND list)
{
    HWND dialog = GetParent(list);
    int selected = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    EnableWindow(GetDlgItem(dialog, IDC_ITEMOPT_NEW), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_ITEMOPT_PASTE), getOptionClipboard() != nullptr);
    EnableWindow(GetDlgItem(dialog, IDC_ITEMOPT_EDIT), selected == 1);
    for (int id : {IDC_ITEMOPT_CUT, IDC_ITEMOPT_COPY, IDC_ITEMOPT_DELETE})
        EnableWindow(GetDlgItem(dialog, id), selected > 0);
}

int replaceOptionText(const char* text, char** field)
{
    char* copy = nullptr;
    // An empty text is stored as null. The new copy exists before the old text is freed, so when
    // memory runs out the field is unchanged and the result is 0.
    if (text && *text) {
        copy = _strdup(text);
        if (!copy)
            return 0;
    }
    free(*field);
    *field = copy;
    return 1;
}

// --- Editing -------------------------------------------------------------------------

int editItemOption(HWND dialog, HWND list, int row, int* changed, int* cancelled, int step, bool quick)
{
    *cancelled = 0;
    // The option is copied into the control's record, the record is stepped or edited, and the
    // differences are written back. The result is 0 when storing or refreshing fails. A cancelled
    // edit gives 1 with *cancelled set, and a row without an option gives 1 with nothing done.
    Item* item = editedItem();
    OptionListControl* control = optionListControlOf(list);
    if (!item || !item->options || !control)
        return 1;
    OptionLeaf* option = optionAtRow(list, row);
    if (!option)
        return 1;
    Sheet* sheet = optionEditTarget.sheet;
    OptionEditRecord& record = control->record;
    optionToEditRecord(option, &record);
    int result = 0;
    if (step && option->kind == OPT_EXP)
        return 1;
    // An option with a value and no selection pattern is stepped right in the record, without a
    // dialog. A step on an empty value opens the dialog instead.
    if (step && record.value[0] && !record.selitem[0]) {
        std::string out;
        stepOptionValue(sheet, dialog, option->kind, option->itemRef, step, record.value, out);
        copyBounded(record.value, out.c_str(), sizeof record.value);
        result = 1;
    } else if (!step || !record.selitem[0]) {
        result = runOptionEditDialog(dialog, record, quick);
    }
    if (result != 1) {
        *cancelled = 1;
        setCurrentRow(list, row);
        return 1;
    }

    // OPT_USEMSG is masked out on both sides, so a difference in that bit alone does not count as
    // a change.
    bool flagChange = (option->flags & OPT_COPIED_FLAGS & ~OPT_USEMSG) !=
                          (optionFlagsFromRecord(record.flags) & ~OPT_USEMSG) ||
                      textsDiffer(option->dispExp, record.dispexp) || textsDiffer(option->qual, record.qual);
    bool nameChange = textsDiffer(option->name, record.name);
    bool expChange = textsDiffer(option->exp, record.exp);
    // A new name counts as a new value, so the options that depend on this one are refreshed and
    // the row is rewritten even if the value text is the same.
    bool valueChange = nameChange || textsDiffer(option->value, record.value);
    bool any = flagChange || nameChange || expChange || valueChange;
    if (any)
        *changed = 1;
    if (any)
        undoAdjustments(item);
    bool ok = (!nameChange || replaceOptionText(record.name, &option->name)) &&
              replaceOptionText(record.checkexp, &option->checkExp) &&
              replaceOptionText(record.dispexp, &option->dispExp) &&
              replaceOptionText(record.itemref, &option->itemRef) &&
              replaceOptionText(record.itemrefcat, &option->itemRefCat) &&
              replaceOptionText(record.selitem, &option->selItem) &&
              replaceOptionText(record.original, &option->original) && replaceOptionText(record.qual, &option->qual) &&
              replaceOptionText(record.cat, &option->cat) && replaceOptionText(record.alias, &option->alias);
    // replaceOptionText turns an empty name into null, but a name is kept as text, so an empty
    // string is put in.
    if (ok && !option->name)
        ok = (option->name = _strdup("")) != nullptr;
    if (!ok) {
        showMessage("Out of memory");
        if (any)
            applyAdjustments(item);
        return 0;
    }
    if (any) {
        // Only the bits the record carries are replaced; the option's other flags stay.
        option->flags = (option->flags & ~OPT_COPIED_FLAGS) | optionFlagsFromRecord(record.flags);
        switch (option->kind) {
        case OPT_ADJ:
            ok = (!expChange || storeOptionExp(option, record.exp)) &&
                 (!valueChange || storeOptionValue(option, record.value));
            break;
        case OPT_EXP: ok = !valueChange || storeOptionValue(option, record.value); break;
        case OPT_TEXT: ok = storeOptionValue(option, record.value); break;
        case OPT_FRAC:
        case OPT_MULT:
        case OPT_ADD:
        case OPT_PERCENT:
        case OPT_AUXCOST: {
            ok = (!expChange || storeOptionExp(option, record.exp)) &&
                 (!valueChange || storeOptionValue(option, record.value));
            // The old total is noted before the recomputation, because redistributeCostShares
            // needs both totals to fit the cost shares to the new one.
            double oldTotal = item->totalCost;
            computeItemModifiers(item);
            computeItemTotalCost(item);
            redistributeCostShares(list, item, oldTotal, 0);
            break;
        }
        case OPT_ADJDISTLEVEL:
        case OPT_ADJDISTCOST: {
            ok = !expChange || storeOptionExp(option, record.exp);
            if (ok && valueChange) {
                // distAdj gets what is left for the other options before and after the change.
                // With a total of 10 and a share going from 4 to 6, these are 6 and 4. The share
                // is clamped first, and the old one is read before storeOptionValue frees its
                // text.
                int total = distributedTotal(item, option->kind);
                std::string share = record.value;
                clampDistributedShare(option->kind, total, item, share);
                int oldShare = atoi(option->value ? option->value : "0");
                distAdj(list, option->kind, item, row, total - oldShare, total - atoi(share.c_str()));
                ok = storeOptionValue(option, share.c_str());
            }
            break;
        }
        default: showMessage("Missing case for editing option"); break;
        }
        if (!ok) {
            showMessage("Out of memory");
            applyAdjustments(item);
            return 0;
        }
        // This comes after storing, so the options that depend on this one are worked out from its
        // new value.
        if ((valueChange || expChange) && !refreshDependentOptions(sheet, item, option)) {
            applyAdjustments(item);
            return 0;
        }
        // The item's check may depend on the option just changed, so the level on screen is tested
        // again. If it fails and can be adjusted, the field shows the new level.
        if (item->kind == ITEM_ORDINARY && item->costVariable && item->checkExp && *item->checkExp && dialog) {
            std::string shown;
            getDlgItemString(dialog, IDC_ITEMDLG_LEVEL, shown);
            if (!checkItemValue(sheet, item, shown.c_str(), nullptr) && adjustLevelToCheck(item->costVariable, item))
                SetDlgItemTextA(dialog, IDC_ITEMDLG_LEVEL, item->level ? item->level : "");
        }
        applyAdjustments(item);
        refreshDialog(dialog);
    }
    if (valueChange || expChange)
        setOptionListLine(list, item, option, row, option->value);
    setCurrentRow(list, row);
    return 1;
}

bool addOptionToItem(HWND dialog, HWND list, const OptionLeaf* def, int* changed, bool edit, bool select)
{
    Item* item = editedItem();
    if (!item)
        return false;
    int count = rowCount(list);
    int current = optionListContext.currentRow;
    // The new option goes below the current one: among 5 rows, current row 2 gives 3, the last
    // row, 4, gives 5, which is the end, and no current row gives 0.
    int row = current < 0 ? 0 : (current < count - 1 ? current + 1 : count);
    if (row > count)
        row = count;
    // Moving the current row along makes options added one after another keep their order.
    optionListContext.currentRow = row;
    // The definition stays with the caller; the item gets a copy of its own.
    OptionLeaf* copy = copyOptionDef(def);
    if (!copy)
        return false;
    undoAdjustments(item);
    if (isDistributed(copy->kind)) {
        // Another option of the same kind already holds shares of the total, so a later one starts
        // at 0 and the sum does not change.
        bool another = false;
        for (OptionLeaf* o = item->options; o; o = o->next)
            another = another || o->kind == copy->kind;
        // The first distributed option takes the whole total.
        std::string share = another ? "0" : std::to_string(distributedTotal(item, copy->kind));
        if (!storeOptionValue(copy, share.c_str())) {
            freeOptionLeaf(copy);
            applyAdjustments(item);
            showOutOfMemory();
            return false;
        }
    }
    // link ends on the pointer that is to hold the new option, so inserting at the head, in the
    // middle and at the end is one and the same step. The list row then goes in at the same index,
    // empty until the values are worked out.
    OptionLeaf** link = &item->options;
    for (int i = 0; i < row && *link; ++i)
        link = &(*link)->next;
    copy->next = *link;
    *link = copy;
    int at = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM) "");
    SendMessageA(list, LB_SETITEMDATA, at, (LPARAM)copy);
    if (!refreshDependentOptions(optionEditTarget.sheet, item, copy)) {
        applyAdjustments(item);
        return false;
    }
    double oldTotal = item->totalCost;
    computeItemModifiers(item);
    computeItemTotalCost(item);
    applyAdjustments(item);
    redistributeCostShares(list, item, oldTotal, 1);
    setOptionListLine(list, item, copy, row, copy->value);
    refreshDialog(dialog);
    if (select) {
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        SendMessageA(list, LB_SETSEL, TRUE, row);
        SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
    }
    // An option marked as not to be edited, or a switch, is added without opening a dialog.
    if ((copy->flags & OPT_NOEDIT) || isSwitch(copy))
        edit = false;
    if (edit) {
        updateOptions(list);
        int cancelled = 0;
        // The option is already in the item while its dialog is open, so a cancelled or failed
        // edit has to delete it again. The current row then goes back to the one above, or to none
        // when the list is empty.
        if (!editItemOption(dialog, list, row, changed, &cancelled, 0, true) || cancelled) {
            delOpt(list, row);
            optionListContext.currentRow = rowCount(list) > 0 ? row - 1 : -1;
            return false;
        }
    }
    *changed = 1;
    updateOptions(list);
    return true;
}

int delOpt(HWND list, int row)
{
    Item* item = editedItem();
    if (!item || !item->options)
        return 0;
    OptionLeaf* option = optionAtRow(list, row);
    if (!option)
        return 0;
    int share = 0, total = 0;
    switch (option->kind) {
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST:
        // The share is read now, because the option is freed before the others are adjusted.
        share = atoi(option->value ? option->value : "0");
        total = distributedTotal(item, option->kind);
        break;
    case OPT_ADJ:
    case OPT_TEXT:
    case OPT_EXP:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT:
    case OPT_AUXCOST: break;
    default: showMessage("Missing case in delOpt"); return 0;
    }
    Sheet* sheet = optionEditTarget.sheet;
    // The sheet drops the file from its associated files while the option's value is still there
    // to name it.
    if (optionEditDlg(option) == 1 && option->value && sheet && sheet->assocFiles)
        sheet->assocFiles->erase(option->value);
    undoAdjustments(item);
    for (OptionLeaf** link = &item->options; *link; link = &(*link)->next)
        if (*link == option) {
            *link = option->next;
            break;
        }
    option->next = nullptr;
    // The option is already out of the chain, so its dependents are refreshed without it, but it
    // is freed only afterwards because the call still takes it as the one that changed.
    bool refreshed = refreshDependentOptions(sheet, item, option) != 0;
    int kind = option->kind;
    freeOptionLeaf(option);
    // The other options held the total less this share and now get all of it: with a total of 10
    // and a share of 4, their part goes from 6 to 10. The row is -1 because the option concerned
    // no longer exists.
    if (isDistributed(kind))
        distAdj(list, kind, item, -1, total - share, total);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    double oldTotal = item->totalCost;
    computeItemModifiers(item);
    computeItemTotalCost(item);
    applyAdjustments(item);
    redistributeCostShares(list, item, oldTotal, 1);
    refreshDialog(optionListContext.dialog);
    // A result of 0 after a failed refresh does not mean that the option is still there: it has
    // been removed and freed by now.
    return refreshed ? 1 : 0;
}

// --- Commands ------------------------------------------------------------------------

void handleOptionListCommand(HWND list, WPARAM command, int step, int* changed)
{
    int id = LOWORD(command);
    int code = HIWORD(command);
    HWND dialog = GetParent(list);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    Item* item = editedItem();
    optionListContext.currentRow = getListCurrent(list);
    int cancelled = 0;
    auto currentForAdding = [&] {
        // With no row selected, an option is added at the end: the last row becomes current and
        // addOptionToItem inserts after it. In an empty list this gives -1, which leads to row 0.
        if (optionListContext.currentRow < 0 || SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 0)
            optionListContext.currentRow = rowCount(list) - 1;
    };
    switch (id) {
    case IDC_ITEMDLG_OPTION_LIST:
        // Holding Shift clears the quick argument, so the full editor opens at once; the edit and
        // step commands do the same.
        if (code == LBN_DBLCLK && optionListContext.currentRow >= 0)
            editItemOption(dialog, list, optionListContext.currentRow, changed, &cancelled, 0, !shift);
        break;
    case IDC_ITEMOPT_NEW:
        currentForAdding();
        if (runSelectOptionDialog(dialog, list))
            *changed = 1;
        break;
    case IDC_ITEMOPT_CUT:
    case IDC_ITEMOPT_COPY: {
        // With Shift held, the command takes the whole list instead of the selected rows.
        if (shift)
            SendMessageA(list, LB_SETSEL, TRUE, -1);
        std::vector<int> rows = selectedRows(list);
        std::vector<const OptionLeaf*> options;
        for (int r : rows)
            if (const OptionLeaf* o = optionAtRow(list, r))
                options.push_back(o);
        if (!options.empty())
            setOptionClipboard(options.data(), (int)options.size());
        if (id == IDC_ITEMOPT_COPY)
            break;
        [[fallthrough]];
    }
    case IDC_ITEMOPT_DELETE: {
        std::vector<int> rows = selectedRows(list);
        if (rows.empty())
            break;
        *changed = 1;
        // From the bottom up, so the rows still to go keep their places.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            delOpt(list, *r);
        int count = rowCount(list);
        // Deleting at the end can leave the current row past the last one, so it is brought back.
        if (count > 0 && optionListContext.currentRow >= count)
            optionListContext.currentRow = count - 1;
        break;
    }
    case IDC_ITEMOPT_PASTE: {
        const OptionLeaf* held = getOptionClipboard();
        if (!held || !item)
            break;
        currentForAdding();
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        int first = -1;
        // addOptionToItem leaves currentRow on the row it filled, so each pasted option lands
        // below the one before and is selected here. No dialog opens, and the first failure ends
        // the paste with the earlier options kept.
        for (const OptionLeaf* o = held; o; o = o->next) {
            if (!addOptionToItem(dialog, list, o, changed, false, false))
                break;
            SendMessageA(list, LB_SETSEL, TRUE, optionListContext.currentRow);
            if (first < 0)
                first = optionListContext.currentRow;
        }
        if (first >= 0)
            SendMessageA(list, LB_SETCARETINDEX, first, FALSE);
        break;
    }
    case IDC_ITEMOPT_OPEN_FILE:
        // Once the request to open the file is posted, the dialog is closed as by OK. That message
        // is posted and not sent, so this function finishes its work on the list and buttons
        // first.
        if (const OptionLeaf* option = optionAtRow(list, optionListContext.currentRow);
            option && optionNamesFile(option) && openOptionFile(dialog, optionEditTarget.sheet, option))
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        break;
    case IDC_ITEMOPT_EDIT:
        if (optionListContext.currentRow >= 0)
            editItemOption(dialog, list, optionListContext.currentRow, changed, &cancelled, 0, !shift);
        break;
    case kOptionStepCommand:
        if (optionListContext.currentRow >= 0)
            editItemOption(dialog, list, optionListContext.currentRow, changed, &cancelled, step, !shift);
        break;
    default: break;
    }
    updateOptionListButtons(list);
}

// --- Clipboard -----------------------------------------------------------------------

bool setOptionClipboard(const OptionLeaf* const* options, int count)
{
    // tail points at the place for the next copy, so the list keeps the order of the options. They
    // have to be copies, as a cut frees the originals right afterwards.
    OptionLeaf* first = nullptr;
    OptionLeaf** tail = &first;
    for (int i = 0; i < count; ++i) {
        OptionLeaf* copy = copyOptionDef(options[i]);
        if (!copy) {
            freeOptionLeafList(first);
            return false;
        }
        *tail = copy;
        tail = &copy->next;
    }
    // Held with the program's other clipboard objects, the frame the clipboard's owner.
    if (!setOptionsClipboard(first)) {
        // After a failure the list still belongs to this function. After a success it is held by
        // the clipboard and must not be freed here.
        freeOptionLeafList(first);
        return false;
    }
    return true;
}

// Hands out the list the clipboard holds and not a copy, so callers only read it; pasting copies
// each option through addOptionToItem.
const OptionLeaf* getOptionClipboard() { return heldClipboardOptions(); }
