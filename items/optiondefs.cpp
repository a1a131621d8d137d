/*
 * Keeps an owner-drawn list box in step with a tree of option folders and leaves. Each row's item
 * data is the OptionDef pointer, and nesting in the list is known only from the depth bits in
 * defFlags, so parents and descendants are found by comparing the depths of neighbouring rows. An
 * edit closes an open folder to take its descendants' rows out, relinks the chain, then derives
 * the new row from the siblings in front of it. The open flag lives in the definition, not in the
 * list, so it has to be cleared when rows go away.
 */
#include "items/optiondefs.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "items/optionvalue.h"
#include "model/itemcopy.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "services/windowutil.h"

namespace {

// The top chain counts as depth 0, so a chain at depth 20 is the deepest one searched.
constexpr int kMaxFolderSearchDepth = 20;

OptionDef* rowDef(HWND list, int row)
{
    // LB_ERR is -1, which would pass for a non-null pointer if it were cast unchecked.
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<OptionDef*>(data);
}

int rowCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

bool isOpenFolder(const OptionDef* def) { return isOptionFolder(def) && (def->defFlags & OPTDEF_OPEN); }

// The rows after `row` that are deeper than the definition at it.
int shownDescendantCount(HWND list, int row, const OptionDef* def)
{
    // A folder's rows stand directly under it, so the first row at the same or a smaller depth
    // ends its subtree. With row depths 0, 1, 2, 1, 0, the count for the first row is 3.
    int depth = optionDefDepth(def);
    int count = rowCount(list);
    int n = 0;
    for (int r = row + 1; r < count; ++r) {
        OptionDef* d = rowDef(list, r);
        if (!d || optionDefDepth(d) <= depth)
            break;
        ++n;
    }
    return n;
}

void removeDescendantRows(HWND list, int row, const OptionDef* folder)
{
    // The count has to be taken before anything is deleted. Each deletion then moves the next
    // descendant up to row + 1, so the index stays fixed.
    int n = shownDescendantCount(list, row, folder);
    for (int i = 0; i < n; ++i) {
        // Reopening a folder inserts just one level, so a nested folder that kept its open flag
        // would claim rows that are not in the list.
        if (OptionDef* d = rowDef(list, row + 1))
            d->defFlags &= ~OPTDEF_OPEN;
        SendMessageA(list, LB_DELETESTRING, row + 1, 0);
    }
}

// Goes through closed folders too: their descendants have no rows now, but their depths must be
// right once the folder is opened.
void setDepthTree(OptionDef* def, int depth)
{
    setOptionDefDepth(def, depth);
    if (isOptionFolder(def))
        for (OptionDef* c = def->children; c; c = c->next)
            setDepthTree(c, depth + 1);
}

bool startsWithNoCase(const char* text, const char* prefix)
{
    // An empty prefix is refused, otherwise a folder without a name would match every item. A
    // folder "sword" matches the item "Sword, long".
    size_t n = strlen(prefix);
    return n > 0 && strlen(text) >= n &&
           CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text, (int)n, prefix, (int)n) == CSTR_EQUAL;
}

// Gives the address of the head pointer, so that callers can link or unlink the first definition
// like any other. Null means there is no game system to hold a top level.
OptionDef** chainHead(Sheet* sheet, OptionDef* folder)
{
    if (folder)
        return &folder->children;
    return sheet && sheet->gameSystem ? &sheet->gameSystem->optionDefs : nullptr;
}

// Takes the definition out of the chain; false when it is not in it.
bool unlinkDef(OptionDef** head, OptionDef* def)
{
    // Walking the links rather than the nodes lets the head be replaced without a special case.
    for (OptionDef** p = head; *p; p = &(*p)->next)
        if (*p == def) {
            *p = def->next;
            def->next = nullptr;
            return true;
        }
    return false;
}

// Depth-first search for the folder whose name prefixes `name`; the path of folders is
// filled from the top. 1 found, 0 not found, -1 too deep.
int findPrefixFolder(OptionDef* first, const char* name, int depth, std::vector<OptionDef*>& path)
{
    if (depth > kMaxFolderSearchDepth)
        return -1;
    for (OptionDef* d = first; d; d = d->next) {
        if (!isOptionFolder(d))
            continue;
        // Pushed before the test so that a match is itself the last entry of the path; it is
        // popped only once its whole subtree has failed.
        path.push_back(d);
        if (startsWithNoCase(name, optionDefName(d)))
            return 1;
        // Both a match (1) and too deep (-1) end the whole search here; only 0 goes on to the next
        // sibling.
        int r = findPrefixFolder(d->children, name, depth + 1, path);
        if (r != 0)
            return r;
        path.pop_back();
    }
    return 0;
}

}   // namespace

OptionDef* findOptionDef(OptionDef* first, const char* name)
{
    if (!name)
        return nullptr;
    for (OptionDef* d = first; d; d = d->next) {
        if (isOptionFolder(d)) {
            // A folder is only searched, never returned, even if its own name equals the one
            // sought.
            if (OptionDef* found = findOptionDef(d->children, name))
                return found;
        } else if (d->leaf.name && lstrcmpiA(d->leaf.name, name) == 0) {
            return d;
        }
    }
    return nullptr;
}

const char* optionDefName(const OptionDef* def)
{
    const char* name = isOptionFolder(def) ? def->folderName : def->leaf.name;
    return name ? name : "";
}

void setOptionDefDepth(OptionDef* def, int depth)
{
    // Only the eight depth bits are replaced; the open flag and the other bits stay. A depth of
    // 256 would wrap to 0.
    def->defFlags = (def->defFlags & ~(0xFFu << OPTDEF_DEPTH_SHIFT)) | ((DWORD)(depth & 0xFF) << OPTDEF_DEPTH_SHIFT);
}

int insertOptionDefRows(HWND list, int row, OptionDef* first)
{
    int n = 0;
    for (OptionDef* d = first; d; d = d->next) {
        // From row 5, three definitions go to rows 5, 6 and 7; with -1 each one is appended, which
        // keeps the chain's order as well.
        int at = row < 0 ? -1 : row + n;
        if (SendMessageA(list, LB_INSERTSTRING, at, (LPARAM)d) < 0)
            break;
        ++n;
    }
    return n;
}

void toggleOptionFolderRows(HWND list, int row, OptionDef* folder)
{
    if (folder->defFlags & OPTDEF_OPEN)
        removeDescendantRows(list, row, folder);
    else
        insertOptionDefRows(list, row + 1, folder->children);
    // Flipped after the rows have changed, because the branch above reads the old state; removing
    // rows clears the flags of the descendants, not this one.
    folder->defFlags ^= OPTDEF_OPEN;
    RECT r;
    if (SendMessageA(list, LB_GETITEMRECT, row, (LPARAM)&r) != LB_ERR)
        InvalidateRect(list, &r, FALSE);
}

void toggleOptionFolder(HWND list, int row, OptionDef* folder)
{
    // Read before the call, which flips the flag.
    bool opening = !(folder->defFlags & OPTDEF_OPEN);
    toggleOptionFolderRows(list, row, folder);
    if (!opening || row == 0)
        return;
    RECT client, item;
    GetClientRect(list, &client);
    if (SendMessageA(list, LB_GETITEMRECT, row, (LPARAM)&item) == LB_ERR)
        return;
    int height = item.bottom - item.top;
    // With rows 16 high and a client bottom of 100, a folder ending at 70 needs 70 + 32 = 102, so
    // it is scrolled to the top.
    if (height > 0 && item.bottom + 2 * height > client.bottom)
        SendMessageA(list, LB_SETTOPINDEX, row, 0);
}

void clearShownOptionFolders(HWND list)
{
    int count = rowCount(list);
    for (int r = 0; r < count; ++r)
        if (OptionDef* d = rowDef(list, r))
            d->defFlags &= ~OPTDEF_OPEN;
}

int selectOptionByInitial(HWND list, int character)
{
    int count = rowCount(list);
    if (count <= 0)
        return -2;
    int start = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (start < 0)
        start = 0;
    int wanted = tolower((unsigned char)character);
    for (int i = 1; i < count; ++i) {
        // With 5 rows and row 3 selected, the rows tried are 4, 0, 1, 2.
        int r = (start + i) % count;
        OptionDef* d = rowDef(list, r);
        if (d && tolower((unsigned char)optionDefName(d)[0]) == wanted) {
            SendMessageA(list, LB_SETCURSEL, r, 0);
            break;
        }
    }
    return -2;
}

bool formatOptionDefRow(const OptionDef* def, std::string& out)
{
    if (isOptionFolder(def)) {
        out = optionDefName(def);
        return true;
    }
    const OptionLeaf& o = def->leaf;
    const char* name = o.name ? o.name : "";
    const char* value = o.value ? o.value : "";
    if (value[0] == '?')
        value = skipOptionValuePrefix(value);
    switch (o.kind) {
    case OPT_ADJ:
    case OPT_EXP:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: out = name; return true;
    case OPT_TEXT:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT: out = std::string(name) + ": " + value; return true;
    case OPT_AUXCOST: out = std::string(name) + ": " + (o.exp ? o.exp : ""); return true;
    default: return false;
    }
}

void drawOptItem(const DRAWITEMSTRUCT* draw)
{
    // Windows sends item -1 for an empty list box that has the focus; there is no definition to
    // draw then.
    if (draw->itemID == (UINT)-1)
        return;
    const OptionDef* def = reinterpret_cast<const OptionDef*>(draw->itemData);
    if (!def)
        return;
    std::string line;
    if (!formatOptionDefRow(def, line)) {
        showMessage("Error: missing case in drawOptItem");
        return;
    }
    HDC dc = draw->hDC;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &draw->rcItem, brush);
    DeleteObject(brush);

    RECT text = draw->rcItem;
    // At depth 2 the text begins 36 pixels from the left edge, and further right if a folder
    // bitmap is drawn.
    text.left += 4 + 16 * optionDefDepth(def);
    if (isOptionFolder(def)) {
        BITMAP info{};
        HBITMAP bitmap = loadBitmapInfo((def->defFlags & OPTDEF_OPEN) ? "openlist" : "closlist", &info);
        if (bitmap) {
            int y = draw->rcItem.top + (draw->rcItem.bottom - draw->rcItem.top - info.bmHeight) / 2;
            drawBitmapMasked(dc, bitmap, text.left, y);
            text.left += info.bmWidth + 4;
            DeleteObject(bitmap);
        }
    }
    // The device context belongs to the list box, so its colours are put back after the text is
    // drawn.
    COLORREF oldText = SetTextColor(dc, fore);
    COLORREF oldBack = SetBkColor(dc, back);
    DrawTextA(dc, line.c_str(), (int)line.size(), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // DrawFocusRect inverts pixels, so it must come after the background has been filled and the
    // text drawn.
    if (draw->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &draw->rcItem);
}

bool findOptionDefParent(Sheet* sheet, HWND list, int row, OptionDef* def, OptionDefParent* out)
{
    *out = OptionDefParent{};
    int depth = optionDefDepth(def);
    if (depth > 0) {
        int r = row - 1;
        OptionDef* d = nullptr;
        // The nearest row above that is one level shallower is the parent; rows in between are
        // earlier siblings and their descendants.
        for (; r >= 0; --r) {
            d = rowDef(list, r);
            if (!d) {
                showMessage("Missing data in element list");
                return false;
            }
            if (optionDefDepth(d) == depth - 1)
                break;
        }
        if (r < 0) {
            showMessage("Error in option list -- parent not found");
            return false;
        }
        if (!isOptionFolder(d)) {
            showMessage("Option list inconsistency -- parent not found");
            return false;
        }
        out->folder = d;
        out->folderRow = r;
    }
    // Walking the chain gives the position and also proves that the definition really hangs where
    // the rows say it does.
    OptionDef** head = chainHead(sheet, out->folder);
    int position = 0;
    for (OptionDef* d = head ? *head : nullptr; d; d = d->next, ++position)
        if (d == def) {
            out->position = position;
            return true;
        }
    showMessage("Option not found in parent list");
    return false;
}

bool insertOptionDefRow(HWND list, Sheet* sheet, OptionDef* def, OptionDef* folder, int folderRow)
{
    OptionDef** head = chainHead(sheet, folder);
    if (!head) {
        showInternalError(__FILE__, __LINE__);
        return false;
    }
    // The result is used as the number of siblings in front of the new definition.
    int before = insertOptionDefSorted(head, def);
    // Depths must be set before the row is inserted, since drawing and the counting of descendants
    // rely on them.
    setDepthTree(def, folder ? optionDefDepth(folder) + 1 : 0);
    // Pass over the siblings in front of it, each with the rows it shows.
    int row = folderRow + 1;
    // With the folder at row 2 and two siblings in front, the first showing 3 descendants, row
    // goes from 3 to 7 and then to 8, where the new row is inserted.
    for (OptionDef* d = *head; d && before > 0; d = d->next, --before) {
        ++row;
        row += shownDescendantCount(list, row - 1, d);
    }
    int at = (int)SendMessageA(list, LB_INSERTSTRING, row, (LPARAM)def);
    if (at >= 0)
        SendMessageA(list, LB_SETCURSEL, at, 0);
    markSheetModified(sheet, 1);
    return true;
}

bool insertOptionDefAtSelection(HWND list, Sheet* sheet, OptionDef* def)
{
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    // No selection is accepted only while the top level is empty; otherwise there is no telling
    // where the definition belongs.
    if (row < 0) {
        OptionDef** head = chainHead(sheet, nullptr);
        if (!head || *head) {
            showMessage("Internal error");
            return false;
        }
        return insertOptionDefRow(list, sheet, def, nullptr, -1);
    }
    OptionDef* selected = rowDef(list, row);
    if (!selected)
        return false;
    // A closed folder does not take the definition in: it is treated like a leaf, and the new
    // definition becomes its sibling.
    if (isOpenFolder(selected))
        return insertOptionDefRow(list, sheet, def, selected, row);
    OptionDefParent parent;
    if (!findOptionDefParent(sheet, list, row, selected, &parent))
        return false;
    return insertOptionDefRow(list, sheet, def, parent.folder, parent.folderRow);
}

bool moveOptionDefToSortedPlace(HWND list, Sheet* sheet, OptionDef* def, int row)
{
    OptionDefParent parent;
    if (!findOptionDefParent(sheet, list, row, def, &parent))
        return false;
    // Once closed, the folder has a single row to move; its descendants' rows would otherwise be
    // left behind under a different row. It stays closed in its new place.
    if (isOpenFolder(def))
        toggleOptionFolderRows(list, row, def);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    unlinkDef(chainHead(sheet, parent.folder), def);
    // The parent's row lies above the deleted one, so its index is still right after the deletion.
    int folderRow = parent.folderRow;
    return insertOptionDefRow(list, sheet, def, parent.folder, folderRow);
}

bool deleteOptionDefRow(Sheet* sheet, HWND list, int row, OptionDef* def, const OptionDefParent& parent)
{
    if (isOpenFolder(def))
        toggleOptionFolderRows(list, row, def);
    SendMessageA(list, LB_DELETESTRING, row, 0);
    OptionDef** head = chainHead(sheet, parent.folder);
    // The definition is freed only after it has left its chain, so the tree never points to freed
    // memory. If it is not found, it is not freed, although its row is gone.
    if (!head || !unlinkDef(head, def)) {
        showMessage("Option not found in parent list");
        return false;
    }
    freeOptionDef(def);
    int count = rowCount(list);
    // The count is taken after the deletion: removing row 4 of 5 leaves 4 rows, so row 3 is
    // selected.
    if (count > 0)
        SendMessageA(list, LB_SETCURSEL, row < count ? row : count - 1, 0);
    markSheetModified(sheet, 1);
    return true;
}

int openOptionTreeAtItem(HWND list, GameSystem* gs, const Item* item)
{
    if (!gs || !item)
        return -1;
    std::string firstCat;
    // Only the text before the first semicolon counts: "Weapons;Melee" gives "Weapons".
    if (item->cat)
        copyUntilToString(firstCat, item->cat, ";");
    const char* names[] = {item->name, item->original, firstCat.c_str()};
    std::vector<OptionDef*> path;
    int found = 0;
    for (const char* name : names) {
        if (!name || !*name)
            continue;
        // Each name starts with an empty path.
        path.clear();
        found = findPrefixFolder(gs->optionDefs, name, 0, path);
        if (found < 0) {
            showMessage("Recursed too far in option list search");
            return -1;
        }
        if (found)
            break;
    }
    if (!found)
        return -1;
    int row = -1;
    for (size_t i = 0; i < path.size(); ++i) {
        int count = rowCount(list);
        // Each folder on the path lies below the previous one, so the search goes on from the row
        // after it instead of from the top.
        int r = row + 1;
        while (r < count && rowDef(list, r) != path[i])
            ++r;
        if (r >= count) {
            showMessage(i == 0 ? "Error setting current option" : "Error finding option list");
            return -1;
        }
        row = r;
        // Opening a folder brings in the rows among which the next path entry is sought. The last
        // folder, the match itself, is left as it is.
        if (i + 1 < path.size() && !(path[i]->defFlags & OPTDEF_OPEN))
            toggleOptionFolderRows(list, row, path[i]);
    }
    SendMessageA(list, LB_SETCURSEL, row, 0);
    SendMessageA(list, LB_SETTOPINDEX, row, 0);
    return row;
}
