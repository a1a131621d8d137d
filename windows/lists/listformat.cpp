/*
 * Draws the rows of owner-drawn item lists and manages the alternative formats that decide what a
 * row shows. A row is painted in layers: background, tree lines, plus sign, sublist bitmap, then
 * the text, which is split into columns and measured from a cache of character advances or, where
 * that cannot work, by GDI. The bitmaps, pen and memory DC are shared by the rows and must be
 * loaded before painting for the bitmaps to appear. The rest keeps a list's chosen format in step
 * with the settings, the menus and the combo box of a dialog, where 0 stands for the default
 * format and n for entry n - 1.
 */
#include "windows/lists/listformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/item.h"
#include "services/messages.h"
#include "services/settings.h"
#include "windows/lists/editaltformatdialog.h"

ListResources listResources;

namespace {

// Menu command of the default format; format number n has the command 2000 + n, so the third
// alternative format is 2003. The menu and the popup both number their entries this way.
constexpr UINT kListFormatDefaultId = 2000;

// Draws nothing when the bitmap or the memory DC is missing, so a failed load costs the picture
// but not the row. The bitmap is centred vertically: 12 pixels high in a row of 20, it starts 4
// below the top.
void drawBitmap(HDC dc, HBITMAP bitmap, SIZE size, int x, const RECT& row)
{
    if (!bitmap || !listResources.bitmapDC)
        return;
    HGDIOBJ old = SelectObject(listResources.bitmapDC, bitmap);
    int y = row.top + (row.bottom - row.top - size.cy) / 2;
    BitBlt(dc, x, y, size.cx, size.cy, listResources.bitmapDC, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC again, because GDI does not delete a bitmap that is
    // still selected into a DC, and freeListResources deletes the bitmaps before the DC.
    SelectObject(listResources.bitmapDC, old);
}

// Whether the item is the last member of its chain that has a row.
bool lastShownMember(const Item* item)
{
    for (const Item* next = item->next; next; next = next->next)
        if (next->row != -1)
            return false;
    return true;
}

// Each level has a column 16 pixels wide with its line at depth * 16 - 4. An item of depth 3 gets
// its own line at 44, and lines at 28 and 12 where its parent and grandparent have further members
// below. The caller passes items of depth 1 or more.
void drawTreeLines(HDC dc, const RECT& row, Item* item)
{
    HGDIOBJ oldPen = SelectObject(dc,
                                  listResources.treePen ? (HGDIOBJ)listResources.treePen : GetStockObject(BLACK_PEN));
    int middle = (row.top + row.bottom) / 2;
    const Item* ancestor = item->parent;
    for (int m = item->depth - 1; m >= 1 && ancestor; m--, ancestor = ancestor->parent) {
        // An ancestor's line runs through this row only while a later member of its chain still
        // has a row; otherwise it ended at the ancestor itself.
        if (!lastShownMember(ancestor)) {
            int x = row.left + m * 16 - 4;
            MoveToEx(dc, x, row.top, nullptr);
            LineTo(dc, x, row.bottom);
        }
    }
    int x = row.left + item->depth * 16 - 4;
    MoveToEx(dc, x, row.top, nullptr);
    // The last shown member gets a corner, its line stopping at the middle of the row; the others
    // get a line through to the next row.
    LineTo(dc, x, lastShownMember(item) ? middle : row.bottom);
    MoveToEx(dc, x, middle, nullptr);
    // The branch ends where the row's content begins: at depth 1 it runs from 12 to 20, and
    // drawListItem starts at 4 + 16 = 20.
    LineTo(dc, x + 8, middle);
    SelectObject(dc, oldPen);
}

// Gives 0 by 0 for a null bitmap, so that the sizes in listResources can be used without asking
// whether the load succeeded.
SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    SIZE size{0, 0};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
        size.cx = info.bmWidth;
        size.cy = info.bmHeight;
    }
    return size;
}

std::string menuName(const char* name)
{
    std::string text = name ? name : "";
    // The search goes on behind the ampersand that was kept, so each pair becomes one: "&&&&"
    // becomes "&&" and not a single one.
    for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1))
        text.erase(at, 1);
    return text;
}

const char* comboText(const AltFormat& format) { return format.name && *format.name ? format.name : "(Default)"; }

// A copy of the list with `entry` put at `position` (its texts taken over), or without
// the entry at `removed`. The old list is deleted.
AltFormatList* rebuiltList(AltFormatList* old, int position, AltFormat* entry, int removed)
{
    // Builds a new list rather than changing the old one, so pointers to old entries, such as the
    // item data of the combo box, are invalid afterwards and the combo box must be refilled. A
    // null old list counts as empty, and the result is never null, even with no entries left.
    auto* result = new AltFormatList;
    int count = old ? old->count() : 0;
    auto addCopy = [&](const AltFormat& f) {
        result->add(f.name ? _strdup(f.name) : nullptr, f.header ? _strdup(f.header) : nullptr,
                    f.format ? _strdup(f.format) : nullptr);
    };
    // Runs one step past the last entry so that a position equal to the count appends. With A, B,
    // C and position 1 the result is A, new, B, C; with removed 1 it is A, C. A position or
    // removed index of -1 matches nothing.
    for (int i = 0; i <= count; i++) {
        if (entry && i == position) {
            result->add(entry->name, entry->header, entry->format);
            // The new list now owns these texts; clearing the pointers keeps the caller's entry
            // from holding them as well.
            entry->name = entry->header = entry->format = nullptr;
        }
        if (i < count && i != removed)
            addCopy(old->at(i));
    }
    delete old;
    return result;
}

}   // namespace

bool loadListResources()
{
    // Releases what an earlier call loaded, so loading again does not leak GDI objects.
    freeListResources();
    HINSTANCE module = GetModuleHandleA(nullptr);
    listResources.closedSublist = LoadBitmapA(module, "closlist");
    listResources.openSublist = LoadBitmapA(module, "openlist");
    listResources.closedWholeSublist = LoadBitmapA(module, "pdcllist");
    listResources.openWholeSublist = LoadBitmapA(module, "pdoplist");
    listResources.closedSize = bitmapSize(listResources.closedSublist);
    listResources.openSize = bitmapSize(listResources.openSublist);
    listResources.closedWholeSize = bitmapSize(listResources.closedWholeSublist);
    listResources.openWholeSize = bitmapSize(listResources.openWholeSublist);
    listResources.treePen = CreatePen(PS_SOLID, 0, RGB(0xC0, 0xC0, 0xC0));
    listResources.bitmapDC = CreateCompatibleDC(nullptr);
    // Only the bitmaps decide the result. Without the pen the tree lines fall back to the stock
    // black pen, and without the DC the bitmaps are not drawn.
    return listResources.closedSublist && listResources.openSublist && listResources.closedWholeSublist &&
           listResources.openWholeSublist;
}

void freeListResources()
{
    HGDIOBJ objects[] = {listResources.closedSublist, listResources.openSublist, listResources.closedWholeSublist,
                         listResources.openWholeSublist, listResources.treePen};
    for (HGDIOBJ object : objects)
        if (object)
            DeleteObject(object);
    if (listResources.bitmapDC)
        DeleteDC(listResources.bitmapDC);
    // Clearing the handles makes a second call harmless and lets the drawing code see that nothing
    // is loaded.
    listResources = ListResources{};
}

namespace {

// The advances of one font's 255 characters, measured once, so that a row's columns are
// measured without a call into GDI each. A font is known by its logical font and its
// metrics on the DC: handles of deleted fonts come back for other fonts.
struct FontAdvances {
    LOGFONTA font;
    TEXTMETRICA metrics;
    bool measurable;   // false: its text does not measure as the sum of its characters
    // Indexed by the character's unsigned value; entry 0 is set to 0 because the null character is
    // not measured.
    int advance[256];
};
constexpr int kKnownFonts = 8;   // list windows of as many fonts repaint without measuring again
// Used as a ring: once all slots are taken, the oldest measurement is overwritten. A pointer
// returned by fontAdvances therefore stays good only until its slot is reused, and is meant for
// the painting at hand. There is no locking, so the measuring has to stay on one thread.
FontAdvances knownFonts[kKnownFonts];
int knownFontCount = 0;
int nextFontSlot = 0;

bool sameMetrics(const TEXTMETRICA& a, const TEXTMETRICA& b)
{
    return a.tmHeight == b.tmHeight && a.tmAscent == b.tmAscent && a.tmDescent == b.tmDescent &&
           a.tmInternalLeading == b.tmInternalLeading && a.tmAveCharWidth == b.tmAveCharWidth &&
           a.tmMaxCharWidth == b.tmMaxCharWidth && a.tmWeight == b.tmWeight && a.tmOverhang == b.tmOverhang &&
           a.tmDigitizedAspectX == b.tmDigitizedAspectX && a.tmDigitizedAspectY == b.tmDigitizedAspectY &&
           a.tmItalic == b.tmItalic && a.tmPitchAndFamily == b.tmPitchAndFamily && a.tmCharSet == b.tmCharSet;
}

// The advances of the font selected into the DC, or null when text there does not
// measure as the sum of its characters (double-byte code pages, synthesized overhang,
// extra character spacing): such text is measured by GDI.
const int* fontAdvances(HDC dc, const TEXTMETRICA& metrics)
{
    static const bool singleByte = [] {
        CPINFO info{};
        return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
    }();
    if (!singleByte || metrics.tmOverhang != 0 || GetTextCharacterExtra(dc) != 0)
        return nullptr;
    // Zeroed first because the whole structure is compared byte by byte below. Should two equal
    // fonts still differ in some unused byte, the cost is only another measurement.
    LOGFONTA font{};
    HGDIOBJ handle = GetCurrentObject(dc, OBJ_FONT);
    if (!handle || GetObjectA(handle, sizeof font, &font) <= 0)
        return nullptr;
    for (int i = 0; i < knownFontCount; i++) {
        const FontAdvances& known = knownFonts[i];
        // A font found to be unmeasurable is remembered too, so its rows go to GDI at once without
        // the 255 characters being tried again.
        if (memcmp(&known.font, &font, sizeof font) == 0 && sameMetrics(known.metrics, metrics))
            return known.measurable ? known.advance : nullptr;
    }
    char characters[255];
    for (int c = 1; c < 256; c++)
        characters[c - 1] = (char)c;
    int extents[255];
    int fit = 0;
    SIZE whole{};
    if (!GetTextExtentExPointA(dc, characters, 255, 0x7FFFFFF, &fit, extents, &whole))
        return nullptr;
    FontAdvances& slot = knownFonts[nextFontSlot];
    nextFontSlot = (nextFontSlot + 1) % kKnownFonts;
    // Counts the slots in use while the ring fills: the third font gives 3, the eighth wraps the
    // next slot to 0 and gives 8, and from then on the maximum keeps it at 8.
    knownFontCount = std::max(knownFontCount, nextFontSlot == 0 ? kKnownFonts : nextFontSlot);
    slot.font = font;
    slot.metrics = metrics;
    // Set before the early return so that a negative result stays in the cache as well.
    slot.measurable = fit == 255 && extents[254] == whole.cx;
    if (!slot.measurable)
        return nullptr;
    slot.advance[0] = 0;
    // The extents are running totals, so a character's advance is the difference from the one
    // before: totals of 7 and 15 give advances of 7 and 8.
    for (int c = 1; c < 256; c++)
        slot.advance[c] = extents[c - 1] - (c > 1 ? extents[c - 2] : 0);
    return slot.advance;
}

// Widths of text on a DC: from its font's advances when they are known, else from GDI.
struct TextMeasure {
    HDC dc;
    const int* advance;   // null: ask GDI

    int width(const char* text, int length) const
    {
        if (!advance) {
            SIZE extent{};
            GetTextExtentPoint32A(dc, text, length, &extent);
            return extent.cx;
        }
        int total = 0;
        // The cast matters: where char is signed, characters from 128 up would index before the
        // start of the table.
        for (int i = 0; i < length; i++)
            total += advance[(unsigned char)text[i]];
        return total;
    }

    // How many leading characters fit in maxWidth.
    int fit(const char* text, int length, int maxWidth) const
    {
        if (!advance) {
            int count = 0;
            SIZE extent{};
            GetTextExtentExPointA(dc, text, length, maxWidth, &count, nullptr, &extent);
            return count;
        }
        int total = 0;
        int count = 0;
        // Stops at the first character that would pass the limit: three characters of 8 in a width
        // of 20 give 2.
        while (count < length && total + advance[(unsigned char)text[count]] <= maxWidth)
            total += advance[(unsigned char)text[count++]];
        return count;
    }
};

// drawTextEllipsis with the measuring of the caller's choice.
int drawColumnText(const TextMeasure& measure, const char* text, int length, const RECT& rect, int alignment)
{
    if (!text || length <= 0)
        return 0;
    HDC dc = measure.dc;
    int available = rect.right - rect.left;
    int width = measure.width(text, length);
    char shortened[kListRowTextSize + 4];
    const char* shown = text;
    int shownLength = length;
    if (width > available) {
        int dots = measure.width("...", 3);
        // With 50 pixels available and dots 9 wide, the text is cut to what fits in 41. When not
        // even the dots fit, they are drawn alone and may reach past the rectangle. The length is
        // capped so that text and dots stay within the local buffer.
        int fit = available - dots > 0 ? measure.fit(text, std::min(length, kListRowTextSize), available - dots) : 0;
        memcpy(shortened, text, fit);
        memcpy(shortened + fit, "...", 3);
        shown = shortened;
        shownLength = fit + 3;
        width = measure.width(shown, shownLength);
    }
    int x = rect.left;
    if (alignment == TA_RIGHT)
        x = rect.right;
    else if (alignment == TA_CENTER)
        x = (rect.left + rect.right) / 2;
    else
        alignment = TA_LEFT;
    // With right or centre alignment x is the right edge or the middle of the text, and GDI works
    // out where it starts. The old alignment goes back because the DC belongs to the caller.
    UINT oldAlign = SetTextAlign(dc, (UINT)alignment | TA_TOP);
    TextOutA(dc, x, rect.top, shown, shownLength);
    SetTextAlign(dc, oldAlign);
    return width;
}

// Draws the row's columns as drawColumnText draws each, in as few calls as they allow:
// each column's text starts where its alignment puts it and the gap to the next column
// is added to the advance of its last character. A column that starts left of where the
// text before it ends begins a call of its own, so that the texts still overlap as they
// would drawn one by one. Needs the font's advances.
void drawRowColumns(const TextMeasure& measure, const char* text, const ListColumn* columns, int count, int top)
{
    // Holds the text of the whole row plus three dots for each column. Flushed runs stay in the
    // buffers, so this relies on the columns together being no longer than the row's text buffer
    // and on count being at most kMaxListColumns.
    constexpr int room = kListRowTextSize + 3 * kMaxListColumns;
    char shown[room];
    int advances[room];
    int length = 0;
    int runStart = 0;
    int runX = 0;
    int penX = 0;
    HDC dc = measure.dc;
    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    auto flush = [&]() {
        if (length > runStart)
            ExtTextOutA(dc, runX, top, 0, nullptr, shown + runStart, length - runStart, advances + runStart);
        runStart = length;
    };
    for (int i = 0; i < count; i++) {
        const ListColumn& column = columns[i];
        const char* columnText = text + column.start;
        // An empty column leaves the pen where it was; the next column with text bridges the whole
        // gap.
        if (column.length <= 0)
            continue;
        int available = column.right - column.left;
        int kept = column.length;
        int width = measure.width(columnText, kept);
        bool dots = width > available;
        if (dots) {
            int dotsWidth = measure.width("...", 3);
            kept = available - dotsWidth > 0 ? measure.fit(columnText, kept, available - dotsWidth) : 0;
            width = measure.width(columnText, kept) + dotsWidth;
        }
        int x = column.left;
        if (column.alignment == TA_RIGHT)
            x = column.right - width;
        else if (column.alignment == TA_CENTER)
            x = (column.left + column.right) / 2 - width / 2;
        // There must be a character in the current run whose advance can take up the gap. If the
        // text so far ends at 30 and the column starts at 100, its last character advances 70 more
        // and both go out in one call.
        if (length > runStart && x >= penX) {
            advances[length - 1] += x - penX;
        } else {
            flush();
            runX = x;
        }
        for (int k = 0; k < kept; k++) {
            shown[length] = columnText[k];
            advances[length++] = measure.advance[(unsigned char)columnText[k]];
        }
        for (int k = 0; dots && k < 3; k++) {
            shown[length] = '.';
            advances[length++] = measure.advance[(unsigned char)'.'];
        }
        // The end of the visible text, not of the column: the next column's gap or overlap is
        // counted from here.
        penX = x + width;
    }
    flush();
    SetTextAlign(dc, oldAlign);
}

}   // namespace

int drawTextEllipsis(HDC dc, const char* text, int length, const RECT& rect, int alignment)
{
    // Passing no advances makes GDI do the measuring, so this works with whatever font is selected
    // and leaves the cache alone.
    return drawColumnText(TextMeasure{dc, nullptr}, text, length, rect, alignment);
}

void drawItemFormatted(Sheet* sheet, GameSystem* gameSystem, HDC dc, const RECT& rect, Item* item, bool selectionWindow,
                       const char* textFormat, const char* secondFormat)
{
    // The chosen format may point into this buffer, so it has to live until formatListItem has
    // run.
    char scratch[kListRowTextSize];
    const char* format;
    if (item)
        format = chooseItemFormat(item, selectionWindow, scratch, sizeof scratch);
    else
        format = textFormat ? textFormat : secondFormat ? secondFormat : "%0ln";
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    char text[kListRowTextSize];
    ListColumn columns[kMaxListColumns];
    // The columns refer to places in `text` by start and length, and their left and right edges
    // come from `rect`.
    int count = formatListItem(sheet, gameSystem, item, columns, kMaxListColumns, format, text, sizeof text, rect,
                               metrics.tmAveCharWidth, false);
    int top = rect.top + (rect.bottom - rect.top - metrics.tmHeight) / 2;
    TextMeasure measure{dc, fontAdvances(dc, metrics)};
    if (measure.advance) {
        drawRowColumns(measure, text, columns, count, top);
        return;
    }
    for (int i = 0; i < count; i++) {
        RECT box{columns[i].left, top, columns[i].right, rect.bottom};
        drawColumnText(measure, text + columns[i].start, columns[i].length, box, columns[i].alignment);
    }
}

void drawListItem(const DRAWITEMSTRUCT* draw, GameSystem* gameSystem, bool selectionWindow, bool treeLines,
                  int maxItems, Item* item)
{
    HDC dc = draw->hDC;
    RECT row = draw->rcItem;
    int rowCount = (int)SendMessageA(draw->hwndItem, LB_GETCOUNT, 0, 0);
    bool focus = (draw->itemState & ODS_FOCUS) != 0;
    // A list box without items asks for row -1 to show its focus, and a row past the current count
    // has no item to read. Both get just the background and, unless the list holds a single item,
    // the focus rectangle.
    if ((int)draw->itemID == -1 || (int)draw->itemID >= rowCount) {
        HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &row, brush);
        DeleteObject(brush);
        if (focus && maxItems != 1)
            DrawFocusRect(dc, &row);
        return;
    }
    if (!item)
        item = reinterpret_cast<Item*>(draw->itemData);
    if (!item)
        return;
    // Raised while the row is formatted and drawn and lowered at the end; a return added in
    // between would have to lower it too and restore the DC.
    messagesSuppressed++;
    int saved = SaveDC(dc);
    // A list limited to one item shows its selection only while the row also has the focus state,
    // and it gets no focus rectangle.
    bool selected = maxItems == 1 ? (draw->itemState & ODS_SELECTED) && focus : (draw->itemState & ODS_SELECTED) != 0;
    if (selected) {
        if (GetFocus() == draw->hwndItem) {
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        } else {
            // As the platform's own lists show a selection they do not have the focus for:
            // a found item stays visible while another window is active.
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        }
    } else if (item->flags1 & ITEM_EXCLUDED) {
        COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
        // Where the system's grey equals the background, excluded items would be invisible, so
        // they take the normal text colour.
        SetTextColor(dc, grey == GetBkColor(dc) ? GetSysColor(COLOR_WINDOWTEXT) : grey);
    }
    // Made from the background colour after the selection has changed it; filling any earlier
    // would leave a selected row in the normal colour.
    HBRUSH brush = CreateSolidBrush(GetBkColor(dc));
    FillRect(dc, &row, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    int depth = treeLines ? item->depth : 0;
    if (treeLines && item->depth > 0)
        drawTreeLines(dc, row, item);
    int x = row.left + 4 + depth * 16;
    if (item->flags1 & ITEM_AUTOADDED) {
        int plusX = row.left + depth * 16 + 12;
        SIZE plus{};
        GetTextExtentPoint32A(dc, "+", 1, &plus);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        TextOutA(dc, plusX, row.top + (row.bottom - row.top - metrics.tmHeight) / 2, "+", 1);
        // The plus sign pushes the content right: at depth 0 it stands at 12, and what follows
        // starts at 12 plus its width plus 2, instead of at 4.
        x = plusX + plus.cx + 2;
    }
    if (item->kind == ITEM_SUBLIST) {
        bool open = (item->flags1 & ITEM_OPEN) != 0;
        bool whole = selectionWindow && (item->flags2 & ITEM2_ADDWHOLELIST);
        HBITMAP bitmap = whole ? (open ? listResources.openWholeSublist : listResources.closedWholeSublist)
                               : (open ? listResources.openSublist : listResources.closedSublist);
        SIZE size = whole ? (open ? listResources.openWholeSize : listResources.closedWholeSize)
                          : (open ? listResources.openSize : listResources.closedSize);
        drawBitmap(dc, bitmap, size, x, row);
        // The width of the open bitmap is used for all four, so the text does not shift when a
        // sublist is opened or closed.
        x += listResources.openSize.cx + 4;
    }
    RECT textRect{x, row.top, row.right, row.bottom};
    drawItemFormatted(item->sheet, gameSystem, dc, textRect, item, selectionWindow, nullptr, nullptr);
    // Brings back the colours and background mode of the caller before the focus rectangle is
    // drawn.
    RestoreDC(dc, saved);
    if (focus && maxItems != 1)
        DrawFocusRect(dc, &row);
    messagesSuppressed--;
}

// Takes 0 for the default or 1 up to the number of formats, and ignores anything else. The choice
// is stored by name under the game system and list name, so it still finds its format after the
// formats have been reordered; the default is stored as an empty name.
void chooseListFormat(SheetList* list, int number)
{
    if (!list)
        return;
    int count = list->altFormats ? list->altFormats->count() : 0;
    if (number < 0 || number > count)
        return;
    setChosenListFormat(list, number);
    const char* name = number ? list->altFormats->at(number - 1).name : "";
    char key[128];
    snprintf(key, sizeof key, "%s\\%s", list->sheet ? list->sheet->gameSystemName : "", list->name);
    HKEY settings = openSettingsKey();
    writeSettingString(settings, setting::altFormat, key, name ? name : "");
    closeSettingsKey(settings);
    if (list->window)
        InvalidateRect(list->window, nullptr, TRUE);
}

void restoreListFormatChoice(SheetList* list)
{
    if (!list)
        return;
    // The default is set first, so it holds when the list has no formats or no name was stored.
    setChosenListFormat(list, 0);
    if (!list->altFormats || !list->altFormats->count())
        return;
    char key[128];
    // Must be built exactly as in chooseListFormat, including the buffer size, since a long key is
    // cut off there in the same way.
    snprintf(key, sizeof key, "%s\\%s", list->sheet ? list->sheet->gameSystemName : "", list->name);
    char name[256] = "";
    HKEY settings = openSettingsKey();
    readSettingString(settings, setting::altFormat, key, "", name, sizeof name);
    closeSettingsKey(settings);
    if (name[0])
        setChosenListFormat(list, findAltFormatByName(list->altFormats, name));
}

// Searches depth first and tests the submenus, not the given menu itself. Going by the first
// command instead of a position keeps it working when menus are moved or inserted.
HMENU findSubmenuByFirstId(HMENU menu, UINT id)
{
    if (!menu)
        return nullptr;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub)
            continue;
        if (GetMenuItemCount(sub) > 0 && GetMenuItemID(sub, 0) == id)
            return sub;
        if (HMENU found = findSubmenuByFirstId(sub, id))
            return found;
    }
    return nullptr;
}

void fillListFormatMenu(HMENU menu, int chosen, const AltFormatList* formats)
{
    if (!menu)
        return;
    // Keeps the first entry, which must be the default format's, and removes the others. The
    // entries move up after each deletion, so position 1 is deleted repeatedly.
    while (GetMenuItemCount(menu) > 1)
        DeleteMenu(menu, 1, MF_BYPOSITION);
    int count = formats ? formats->count() : 0;
    if (!count) {
        EnableMenuItem(menu, kListFormatDefaultId, MF_BYCOMMAND | MF_GRAYED);
        CheckMenuItem(menu, kListFormatDefaultId, MF_BYCOMMAND | MF_UNCHECKED);
        return;
    }
    EnableMenuItem(menu, kListFormatDefaultId, MF_BYCOMMAND | MF_ENABLED);
    for (int i = 0; i < count; i++)
        AppendMenuA(menu, MF_STRING, kListFormatDefaultId + 1 + i, menuName(formats->at(i).name).c_str());
    for (int i = 0; i <= count; i++)
        CheckMenuItem(menu, kListFormatDefaultId + i, MF_BYCOMMAND | (i == chosen ? MF_CHECKED : MF_UNCHECKED));
}

void showListFormatPopup(Sheet* sheet, SheetList* list)
{
    (void)sheet;
    if (!list || !list->altFormats || !list->altFormats->count())
        return;
    HMENU popup = CreatePopupMenu();
    if (!popup) {
        showMessage("Couldn't create menu.");
        return;
    }
    int chosen = chosenListFormat(list);
    AppendMenuA(popup, MF_STRING | (chosen == 0 ? MF_CHECKED : 0), kListFormatDefaultId, "Default Format");
    for (int i = 0; i < list->altFormats->count(); i++)
        AppendMenuA(popup, MF_STRING | (chosen == i + 1 ? MF_CHECKED : 0), kListFormatDefaultId + 1 + i,
                    menuName(list->altFormats->at(i).name).c_str());
    DWORD position = GetMessagePos();
    // The position is in screen coordinates, which are negative on a monitor left of or above the
    // main one: without the cast to short, -100 would be read as 65436. The chosen command is sent
    // to the list's window as WM_COMMAND.
    TrackPopupMenu(popup, TPM_LEFTBUTTON, (short)LOWORD(position), (short)HIWORD(position), 0, list->window, nullptr);
    DestroyMenu(popup);
}

// Fills the combo box in list order; adding, deleting and editing use its selection directly as an
// index into the list, so the combo box must not sort. It has no entry for the default format, so
// `chosen` 0 selects the first entry just as 1 does.
void fillAltFormatCombo(HWND dialog, int comboId, const AltFormatList* formats, int chosen)
{
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    int count = formats ? formats->count() : 0;
    for (int i = 0; i < count; i++) {
        int at = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)comboText(formats->at(i)));
        // Points into the list itself and is valid only until the list is rebuilt.
        SendMessageA(combo, CB_SETITEMDATA, at, (LPARAM)&formats->at(i));
    }
    if (count)
        SendMessageA(combo, CB_SETCURSEL, chosen > 0 ? chosen - 1 : 0, 0);
}

void addAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed)
{
    AltFormat fresh(_strdup(""), _strdup(""), _strdup(""));
    EditAltFormatDialog edit(dialog, fresh, formats, -1);
    if (edit.doModal() != IDOK)
        return;
    HWND combo = GetDlgItem(dialog, comboId);
    int current = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // The new format goes after the selected one, or first when none is selected. With entry 1
    // selected it gets position 2, and passing 3 to the combo box selects it there.
    int position = current >= 0 ? current + 1 : 0;
    formats = rebuiltList(formats, position, &fresh, -1);
    fillAltFormatCombo(dialog, comboId, formats, position + 1);
    // Set only after a real change and never cleared here, so one flag can gather the changes of
    // several calls.
    changed = true;
}

void deleteAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed)
{
    HWND combo = GetDlgItem(dialog, comboId);
    int current = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (current < 0 || !formats || current >= formats->count())
        return;
    formats = rebuiltList(formats, -1, nullptr, current);
    int count = formats->count();
    fillAltFormatCombo(dialog, comboId, formats, 0);
    // Selects the entry that moved into the gap, or the new last one: deleting index 2 of three
    // leaves two, and min(2, 1) selects 1. With none left, -1 clears the selection.
    SendMessageA(combo, CB_SETCURSEL, count ? std::min(current, count - 1) : -1, 0);
    changed = true;
}

void editAltFormat(AltFormatList*& formats, HWND dialog, int comboId, bool& changed)
{
    HWND combo = GetDlgItem(dialog, comboId);
    int current = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (current < 0 || !formats || current >= formats->count())
        return;
    // Edited in place, without rebuilding the list, so the entry keeps its address and its
    // position; the cast is needed because at() gives a const reference.
    AltFormat& entry = const_cast<AltFormat&>(formats->at(current));
    EditAltFormatDialog edit(dialog, entry, formats, current);
    if (edit.doModal() != IDOK || !edit.changed())
        return;
    // Refilled because the name shown may have changed; the same entry is selected again.
    fillAltFormatCombo(dialog, comboId, formats, current + 1);
    changed = true;
}
