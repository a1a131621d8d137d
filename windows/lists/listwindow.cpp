/*
 * Runs the MDI child window that shows one list of a sheet: an owner-drawn list box between an
 * optional header line and a total line. Opening a list sends WM_MDICREATE with the list as its
 * parameter; the create message ties window, sheet and list together and makes the list box, and
 * later messages find both through the window. Commands pass from the window's own table to the
 * list commands and then to the sheet's. Items keep their list box and row number, so whatever
 * adds or removes rows must keep those in step, and destroying the window clears them.
 */
#include "windows/lists/listwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "items/itemlistbox.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/selectionrules.h"
#include "model/datasheetload.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/numformat.h"
#include "services/strutil.h"
#include "services/webpage.h"
#include "windows/frame/frame.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/throttle.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listdragdrop.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listinfodialog.h"
#include "windows/lists/listtoolsmenu.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/windowpacking.h"

// One buffer serves all list windows. A change of selection or of focus empties it, so a search
// begun in one list does not run on in another.
char typeAheadBuffer[kTypeAheadSize];

namespace {

constexpr int kListHelpContext = 109;
constexpr int kListTipNumber = 3;
constexpr int kTreeIndent = 16;

// Every list window's list box shares the class procedure: saved once, and kept out of
// window properties, which cost a round trip to the server on every message.
WNDPROC listBoxClassProc = nullptr;

// Text size in pixels, which the layout and the smallest window size are worked out from.
struct ListMetrics {
    int lineHeight;
    int charWidth;
};

// Measures in the list box's own font, or the DC's default font when the box is missing or has
// none. Without a window there is nothing to measure, and 16 by 8 is returned.
ListMetrics listMetrics(const SheetList* list)
{
    ListMetrics m{16, 8};
    if (!list->window)
        return m;
    HWND listBox = GetDlgItem(list->window, IDC_LIST_ROWS);
    HDC dc = GetDC(list->window);
    HFONT font = listBox ? (HFONT)SendMessageA(listBox, WM_GETFONT, 0, 0) : nullptr;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(list->window, dc);
    m.lineHeight = tm.tmHeight;
    m.charWidth = tm.tmAveCharWidth;
    return m;
}

// A prompt of exactly one space is the mark for no total line; an empty prompt still shows the
// total.
bool hidesTotal(const SheetList* list) { return lstrcmpiA(list->listPrompt, " ") == 0; }

const char* listHeader(const SheetList* list)
{
    // Formats are numbered from 1 and 0 stands for the list's own header, so choice 2 reads
    // altFormats->at(1). A choice beyond the count falls back to the list's header as well.
    int chosen = chosenListFormat(list);
    if (chosen > 0 && list->altFormats && chosen <= list->altFormats->count())
        return list->altFormats->at(chosen - 1).header;
    return list->listHeader;
}

bool hasHeader(const SheetList* list)
{
    const char* header = listHeader(list);
    return header && *header;
}

// Window rectangle in MDI-client coordinates.
RECT clientRect(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
    return r;
}

// Stores left, top, width and height, not the right and bottom edges, in the order openListWindow
// reads them back.
void storePlacement(HWND window, SheetList* list)
{
    RECT r = clientRect(window);
    list->location[0] = (short)r.left;
    list->location[1] = (short)r.top;
    list->location[2] = (short)(r.right - r.left);
    list->location[3] = (short)(r.bottom - r.top);
}

void layoutListBox(HWND window, SheetList* list)
{
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    if (!listBox)
        return;
    ListMetrics m = listMetrics(list);
    RECT client;
    GetClientRect(window, &client);
    // The total takes a line and a half and the header a line and 2 pixels. With lines of 16 in a
    // client 300 high, the footer is 24, the top 18, and the rows get 258.
    int footer = hidesTotal(list) ? 0 : m.lineHeight + m.lineHeight / 2;
    int top = hasHeader(list) ? m.lineHeight + 2 : 0;
    MoveWindow(listBox, 0, top, client.right, std::max(0, (int)client.bottom - footer - top), TRUE);
}

// The brush is shared, either the application's or a system one, so callers must not delete it.
HBRUSH listBackgroundBrush()
{
    return appPreferences.setDlgBGColor && appState.dialogBrush ? appState.dialogBrush
                                                                : GetSysColorBrush(COLOR_BTNFACE);
}

// The header line and the total line, on the window's DC or one given to print into.
// Each band is filled first: the text is drawn transparently, and a new total drawn on
// the old one would otherwise show both.
void paintHeaderAndTotal(HWND window, HDC dc, Sheet* sheet, SheetList* list)
{
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    HFONT font = listBox ? (HFONT)SendMessageA(listBox, WM_GETFONT, 0, 0) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // A colour of 0 leaves the DC's text colour as it is.
    if (list->font.color)
        SetTextColor(dc, list->font.color);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int line = tm.tmHeight;
    RECT client;
    GetClientRect(window, &client);
    GameSystem* gameSystem = sheet->gameSystem;
    const char* header = listHeader(list);
    bool withHeader = header && *header;
    if (withHeader) {
        RECT band{client.left, client.top, client.right, line + 2};
        FillRect(dc, &band, listBackgroundBrush());
        // The right edge stops short of the vertical scroll bar, which the list box below always
        // shows when there is a header, so the header spans the same width as the rows.
        RECT r{client.left + 5, client.top, client.right - GetSystemMetrics(SM_CXVSCROLL), line + 2};
        drawItemFormatted(sheet, gameSystem, dc, r, nullptr, false, header, nullptr);
    }
    RECT total;
    // A quarter line stays free below the total: with lines of 16 in a client 300 high it runs
    // from 280 to 296. invalidateListFooter works out the same top, so the two must change
    // together.
    total.bottom = client.bottom - line / 4;
    total.top = total.bottom - line;
    total.left = 5;
    total.right = client.right - (withHeader ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    if (!hidesTotal(list)) {
        RECT band{client.left, total.top, client.right, client.bottom};
        FillRect(dc, &band, listBackgroundBrush());
    }
    // A prompt holding a percent sign is drawn as a format in place of the plain prompt and
    // number; otherwise the prompt goes to the left and the list's total to the right.
    if (strchr(list->listPrompt, '%')) {
        drawItemFormatted(sheet, gameSystem, dc, total, nullptr, false, list->listPrompt, nullptr);
    } else if (!hidesTotal(list)) {
        total.right -= 4;
        char number[kNumberTextSize];
        formatNumber(number, list->total);
        SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
        TextOutA(dc, total.left, total.bottom, list->listPrompt, (int)strlen(list->listPrompt));
        SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
        TextOutA(dc, total.right, total.bottom, number, (int)strlen(number));
        // The alignment is put back because the DC may belong to the sender of WM_PRINTCLIENT, who
        // goes on using it.
        SetTextAlign(dc, TA_LEFT | TA_TOP);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// The list box keys shared with the sheet dialogs' list fields, then the list's own.
LRESULT CALLBACK listBoxProc(HWND listBox, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = listBoxClassProc;
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(GetParent(listBox), &list);
    // Dragging sees the message first, and gets the class procedure to call for itself; the shared
    // keys come next, and what neither takes goes on to the list box.
    if (sheet && list && dragListBoxMessage(sheet, list, GetParent(listBox), listBox, previous, msg, wParam, lParam))
        return 0;
    if (handleListBoxKeys(GetParent(listBox), listBox, list, msg, wParam, lParam))
        return 0;
    return previous ? CallWindowProcA(previous, listBox, msg, wParam, lParam)
                    : DefWindowProcA(listBox, msg, wParam, lParam);
}

void doubleClick(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int row = getListCurrent(listBox);
    Item* item = row >= 0 ? rowItem(listBox, row) : nullptr;
    if (!item)
        return;
    if (item->kind == ITEM_SUBLIST) {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(listBox, &cursor);
        // A double click on the indent or the open mark toggles the sublist, one further right
        // edits it. At depth 2 with a mark 12 wide the limit is 2 * 16 + 12 + 8 = 52 pixels.
        if (cursor.x < item->depth * kTreeIndent + listResources.openSize.cx + 8) {
            toggleSublist(listBox, row, item, nullptr, nullptr);
            return;
        }
    }
    // Read before the edit, which is handed the address of the item pointer and may leave it
    // changed.
    bool plain = item->kind != ITEM_SUBLIST;
    int cancelled = 0;
    editListItem(window, sheet, list, listBox, row, &item, &cancelled, false, false);
    if (plain)
        sumListTotal(sheet, list);
}

// The commands of the list window itself; each finds its sheet and list by the window.
void listHelpCommand(HWND window)
{
    callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kListHelpContext);
}
void listGameSystemHelpCommand(HWND window)
{
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(window, &list);
    // The list's own help topic is looked up when it has one, else the list's name serves as the
    // topic.
    findHelpTopic(window, sheet, sheet->help, sheet->gameSystem ? sheet->gameSystem->name : "", "List",
                  list->help && *list->help ? list->help : list->name);
}
void listOnlineSupportCommand(HWND window) { openOnlineSupport(window); }
void windowInformationCommand(HWND window)
{
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(window, &list);
    editListInfo(window, sheet, list);
}
void listFormatPopupCommand(HWND window)
{
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(window, &list);
    showListFormatPopup(sheet, list);
}

// The commands handled by the window itself. The same table drives both the dispatch in
// commandMessage and the enabling in enableListMenu, so a command added here gets both.
const Command kListWindowCommands[] = {
    {IDM_HELP, listHelpCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, listGameSystemHelpCommand, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, listOnlineSupportCommand, nullptr, nullptr},
    {IDM_WINDOW_INFORMATION, windowInformationCommand, nullptr, nullptr},
    {IDM_LIST_FORMAT_POPUP, listFormatPopupCommand, nullptr, nullptr},
};

// What a list window offers that is not built yet, beside what every sheet window offers.
// Empty while every command a list window adds is built.
const std::span<const UnavailableCommand> kListWindowUnavailable;

// Takes list box notifications first, then tries the display formats, the window's own table, the
// commands not available, the list commands and at last the sheet's. The first taker ends the
// search, so an id handled early never reaches the later handlers.
LRESULT commandMessage(HWND window, Sheet* sheet, SheetList* list, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    // A control's notification carries its window in lParam; menu and accelerator commands have 0
    // there.
    if (id == IDC_LIST_ROWS && lParam) {
        switch (HIWORD(wParam)) {
        case LBN_SELCHANGE: typeAheadBuffer[0] = 0; break;
        case LBN_DBLCLK: doubleClick(window, sheet, list, listBox); break;
        case LBN_SETFOCUS:
        case LBN_KILLFOCUS:
            typeAheadBuffer[0] = 0;
            // Invalidated so that the selected rows are drawn again now that the focus has come or
            // gone.
            redrawSelectedRows(listBox);
            break;
        default: break;
        }
        return 0;
    }
    // The menu ids for display formats: 2000 is the list's own format and 2003 the third
    // alternative. The whole wParam is compared, so an accelerator, whose high word is 1, does not
    // match.
    if (wParam >= 2000 && wParam <= 2100) {
        chooseListFormat(list, (int)wParam - 2000);
        return 0;
    }
    if (findCommand(kListWindowCommands, id)) {
        runCommand(kListWindowCommands, window, id);
        return 0;
    }
    if (reportUnavailableCommand(kListWindowUnavailable, id))
        return 0;
    if (listProcCommand(window, id, sheet, list, listBox))
        return 0;
    return charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

// Swaps in the accelerators, status help and tips of a list window, or puts the frame's back.
// Without a list accelerator table the current one stays in use.
void activate(Sheet* sheet, bool active)
{
    if (active) {
        rebuildWindowMenu(sheet, installedSheetMenu());
        if (frameResources.listAccel)
            appState.currentAccelerators = frameResources.listAccel;
        setStatusHelpId(IDS_DIALOG_MENU_HELP);
        setTipContext(kListTipNumber, kListHelpContext);
    } else {
        appState.currentAccelerators = frameResources.frameAccel;
        resetStatusContext();
    }
}

void enableCommand(HMENU menu, UINT id, bool enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Enabling of the sheet menu while a list window is active.
void enableListMenu(HWND window, HMENU menu, Sheet* sheet, SheetList* list, HWND listBox)
{
    // The menu is shared with the sheet's other windows, which grey what they lack.
    updateMenuCommands(menu, kListWindowCommands, window);
    enableCommand(menu, IDM_GENERATE_CHARACTER, sheet->chargenScript[0] && sheet->chargenTemplate[0]);
    enableCommand(menu, IDM_RELOAD_SHEET_SCRIPT, sheet->script != nullptr);
    enableCommand(menu, IDM_GAME_SYSTEM_PREFERENCES, sheet->gameSystem && sheet->gameSystem->preferences);
    updateRecentFilesMenu(window, menu);
    fillListFormatMenu(findSubmenuByFirstId(menu, IDM_LIST_FORMAT_DEFAULT), chosenListFormat(list), list->altFormats);

    // These make sense only when the list holds something; they look at the items, not at the rows
    // shown.
    const UINT needItems[] = {IDM_SORT,       IDM_CLEAR,       IDM_COPY,   IDM_CUT,
                              IDM_SELECT_ALL, IDM_DELETE_ITEM, IDM_SEARCH, IDM_SEARCH_AGAIN};
    for (UINT id : needItems)
        enableCommand(menu, id, list->items != nullptr);
    enableCommand(menu, IDM_UNDO, listCommandEnabled(IDM_UNDO, sheet, list, listBox));
    enableCommand(menu, IDM_PASTE, itemClipboardAvailable());

    int selected = listBox ? (int)SendMessageA(listBox, LB_GETSELCOUNT, 0, 0) : 0;
    // The commands on a single item need exactly one selected row; with none or several the row is
    // -1 and they are greyed.
    int row = selected == 1 ? getListCurrent(listBox) : -1;
    auto* item = row >= 0 ? reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0)) : nullptr;
    // LB_GETITEMDATA reports failure as LB_ERR, which here arrives as a pointer that is not null
    // and must not be followed.
    bool one = item && item != reinterpret_cast<Item*>(LB_ERR);
    const UINT needOne[] = {IDM_MODIFY_ITEM, IDM_OPEN_CLOSE_SUBLIST, IDM_EDIT_PROPERTIES, IDM_ITEM_INFO,
                            IDM_MOVE_UP,     IDM_MOVE_DOWN,          IDM_ITEM_NOTES};
    for (UINT id : needOne)
        enableCommand(menu, id, one);
    enableCommand(menu, IDM_SHOW_REQUIREMENTS,
                  one && item->kind != ITEM_SUBLIST && listItemHasRequirements(list, item));
    // A sublist can be stepped only when it carries ITEM_SETLISTCOST; other items always can.
    bool steps = one && (item->kind != ITEM_SUBLIST || (item->flags1 & ITEM_SETLISTCOST));
    enableCommand(menu, IDM_ADD_ONE, steps);
    enableCommand(menu, IDM_SUBTRACT_ONE, steps);

    for (UINT id : {IDM_SELECT_ITEM, IDM_INSERT_SUBLIST, IDM_SELECT_FROM_MASTER, IDM_LIST_SUMMARY})
        enableCommand(menu, id, true);
    // These belong to dialog fields, which a list window does not have.
    for (UINT id : {IDM_RESET_FIELD, IDM_RESET_ALL_FIELDS, IDM_MODIFY_DIALOG_FIELDS})
        enableCommand(menu, id, false);
    CheckMenuItem(menu, IDM_OVERLAP_WINDOWS,
                  MF_BYCOMMAND | (appPreferences.overlappingWindows ? MF_CHECKED : MF_UNCHECKED));
    enableCommand(menu, IDM_HELP_GAME_SYSTEM, sheet->help[0] != 0);
    // Last, so that commands whose part of the program is not there yet stay grey.
    updateSheetMenu(menu, sheet, window);
    greyUnavailableCommands(menu, kListWindowUnavailable);
}

// Handles WM_CREATE while openListWindow is still waiting in WM_MDICREATE. The list travels in the
// MDI structure's lParam, and its sheet must already be set.
LRESULT createMessage(HWND window, LPARAM lParam)
{
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
    auto* list = reinterpret_cast<SheetList*>(mdi->lParam);
    Sheet* sheet = list->sheet;
    // Sheet and index go in before the list box is made: creating the box sends WM_MEASUREITEM
    // here, which is answered only once the window can find its list.
    setWindowSheet(window, sheet);
    // The index is the distance from the start of the sheet's array, so the third list gets 2; the
    // list must be an element of that array.
    setWindowIndex(window, (int)(list - sheet->lists));
    list->window = window;
    // Done before the list box is made, since the chosen format decides whether a header takes
    // room above the rows.
    restoreListFormatChoice(list);
    if (!createListBoxChild(window, list)) {
        // The links are undone before -1 makes Windows destroy the window, so the list does not
        // keep a dead handle that openListWindow would take for an open window.
        list->window = nullptr;
        setWindowSheet(window, nullptr);
        return -1;
    }
    SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
    return 0;
}

// The parent receives WM_DESTROY before its children go, so the list box can still be asked for
// its rows and its font here.
void destroyMessage(HWND window, SheetList* list)
{
    closeSelectItemWindowFor(window);
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    if (listBox)
        restoreListBox(list, listBox);
    HFONT font = listBox ? (HFONT)SendMessageA(listBox, WM_GETFONT, 0, 0) : nullptr;
    // The list box lets go of the font before it is deleted. The font was made by
    // createListBoxChild and belongs to the window; a list without one gives null and nothing is
    // deleted.
    if (listBox)
        SendMessageA(listBox, WM_SETFONT, 0, 0);
    if (font)
        DeleteObject(font);
    setChosenListFormat(list, 0);
    // With the handle cleared, the next openListWindow creates a new window instead of showing
    // this one.
    list->window = nullptr;
    list->flags &= ~LIST_OPEN;
}

void retitle(HWND window, Sheet* sheet, SheetList* list)
{
    char title[64];
    // A title longer than 63 characters is cut, not overrun.
    snprintf(title, sizeof title, "%s: %s", list->name, sheet->name);
    SetWindowTextA(window, title);
}

}   // namespace

std::span<const Command> listWindowCommands() { return kListWindowCommands; }

std::span<const UnavailableCommand> listWindowUnavailableCommands() { return kListWindowUnavailable; }

bool registerListWindowClass()
{
    WNDCLASSA wc = {};
    // the total sits at the bottom right: a new size repaints the whole window
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = listWndProc;
    wc.cbWndExtra = kSheetWindowExtraBytes;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = kListClassName;
    // A class registered earlier counts as success, so a second call does no harm.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Makes the font the list asks for; null when it names no face or no size, and then the default
// font is used. The caller owns the font and must delete it.
HFONT createListFont(HWND window, const SheetList* list)
{
    // The low byte of the size is the height in points and the bits above it are styles: 0x10C is
    // 12 points, bold.
    int points = list->font.size & 0xFF;
    if (!list->font.face[0] || list->font.size <= 0 || points <= 0)
        return nullptr;
    HDC dc = GetDC(window);
    int pixelsY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    LOGFONTA lf = {};
    // A negative height asks for the character height without internal leading. 12 points at 96
    // pixels an inch give -(12 * 96 / 72) = -16.
    lf.lfHeight = -(points * pixelsY / 72);
    lf.lfWeight = (list->font.size & 0x100) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (list->font.size & 0x200) ? 1 : 0;
    lf.lfUnderline = (list->font.size & 0x400) ? 1 : 0;
    lf.lfStrikeOut = (list->font.size & 0x800) ? 1 : 0;
    lf.lfCharSet = (BYTE)list->font.charset;
    lf.lfPitchAndFamily = (BYTE)list->font.pitch;
    copyBounded(lf.lfFaceName, list->font.face, sizeof lf.lfFaceName);
    return CreateFontIndirectA(&lf);
}

// Makes the list box with its font and procedure, fills it and gives it the focus. On success the
// font stays with the box until destroyMessage deletes it; on failure it is deleted here.
bool createListBoxChild(HWND window, SheetList* list)
{
    HFONT font = createListFont(window, list);
    HDC dc = GetDC(window);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    // Measured directly, because listMetrics reads the font from the list box, which does not
    // exist yet.
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    int line = tm.tmHeight;
    RECT client;
    GetClientRect(window, &client);
    bool header = hasHeader(list);
    int top = header ? line + 2 : 0;
    // The box is owner-drawn without LBS_HASSTRINGS, so the pointer given when a row is added is
    // the row's data, which is how a row leads back to its item. With a header, the scroll bar
    // stays visible even when all rows fit.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                  LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL | (header ? LBS_DISABLENOSCROLL : 0);
    HWND listBox = CreateWindowA("LISTBOX", "", style, 0, top, client.right,
                                 std::max(0, (int)client.bottom - line - line / 2 - top), window,
                                 (HMENU)(INT_PTR)IDC_LIST_ROWS, GetModuleHandleA(nullptr), nullptr);
    if (!listBox) {
        if (font)
            DeleteObject(font);
        return false;
    }
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(listBox, GWLP_WNDPROC, (LONG_PTR)listBoxProc));
    // A newly made box still has the class procedure, so the first one saved serves every later
    // window.
    if (!listBoxClassProc)
        listBoxClassProc = previous;
    if (font)
        SendMessageA(listBox, WM_SETFONT, (WPARAM)font, 0);
    fillItemListBox(listBox, list->items, nullptr, nullptr);
    if (SendMessageA(listBox, LB_GETCOUNT, 0, 0) > 0) {
        setListCurrent(listBox, 0);
        SendMessageA(listBox, LB_SETTOPINDEX, 0, 0);
    }
    SetFocus(listBox);
    return true;
}

// Detaches the box from this code and from the items; called before the box is destroyed.
void restoreListBox(SheetList* list, HWND listBox)
{
    // The procedure is put back only while listBoxProc is still the one installed; if another was
    // set over it, replacing that would cut it out.
    if (listBoxClassProc && GetWindowLongPtrA(listBox, GWLP_WNDPROC) == (LONG_PTR)listBoxProc)
        SetWindowLongPtrA(listBox, GWLP_WNDPROC, (LONG_PTR)listBoxClassProc);
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        if (Item* item = rowItem(listBox, row)) {
            // The items outlive the window. A stale handle or row number would make later code
            // take them for rows of a box that is gone.
            item->listBox = nullptr;
            item->row = -1;
        }
    }
    (void)list;
}

// Fills in only the position. An x of -1 means none is stored: a free spot is looked for, unless
// windows may overlap, when Windows chooses.
void placeNewWindow(Sheet* sheet, int x, int y, int width, int height, MDICREATESTRUCTA* create)
{
    create->x = CW_USEDEFAULT;
    create->y = CW_USEDEFAULT;
    if (x == -1) {
        if (!appPreferences.overlappingWindows) {
            POINT spot = findFreeWindowSpot(sheet, width, height);
            create->x = spot.x;
            create->y = spot.y;
        }
        return;
    }
    RECT client{};
    if (appState.mdiClient)
        GetClientRect(appState.mdiClient, &client);
    // A stored place is used only if the corner lies more than 20 pixels inside the right and
    // bottom edges: in a client 800 wide, 779 is kept, while 780 leaves the choice to Windows.
    if (x < client.right - 20 && y < client.bottom - 20) {
        create->x = x;
        create->y = y;
    }
}

// Restores, brings back into view and activates a window that is already open.
void showMdiChild(HWND window)
{
    ShowWindow(window, SW_RESTORE);
    RECT client{};
    GetClientRect(GetParent(window), &client);
    RECT r = clientRect(window);
    int x = r.left;
    int y = r.top;
    // Moves the window only if its corner is nearly past the edge: at left 790 and 200 wide in a
    // client of 800 it goes to 600. A window wider than the client goes to 0.
    if (x > client.right - 20)
        x = std::max(0, (int)(client.right - (r.right - r.left)));
    if (y > client.bottom - 20)
        y = std::max(0, (int)(client.bottom - (r.bottom - r.top)));
    if (x != r.left || y != r.top)
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    BringWindowToTop(window);
    if (appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
}

// Shows list n of the sheet, creating its window only if it has none. False for a bad index,
// without an MDI client or when creation fails.
bool openListWindow(Sheet* sheet, int n)
{
    if (!sheet || n < 0 || n >= sheet->listCount || !appState.mdiClient)
        return false;
    SheetList* list = &sheet->lists[n];
    // Set before the window is created, because createMessage takes the sheet from the list.
    list->sheet = sheet;
    if (list->window) {
        showMdiChild(list->window);
        return true;
    }
    // A list with no stored width gets 200 by 300.
    if (list->location[2] <= 0) {
        list->location[2] = 200;
        list->location[3] = 300;
    }
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kListClassName;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.cx = list->location[2];
    mcs.cy = list->location[3];
    placeNewWindow(sheet, list->location[0], list->location[1], mcs.cx, mcs.cy, &mcs);
    mcs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    mcs.lParam = (LPARAM)list;
    // WM_CREATE is handled inside this call, so on return the list box is already filled; null
    // comes back when that step failed.
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!window)
        return false;
    list->flags |= LIST_OPEN;
    moveSelectItemWindowAside(window);
    // The result of the load is not looked at, so the window counts as open either way.
    if (list->dataFile && *list->dataFile)
        loadDataSheetByName(sheet, sheet->gameSystem, list->dataFile, 0);
    return true;
}

// Routes the window's messages. WM_CREATE comes first because it sets up the sheet and list that
// the rest relies on; until then, and after a failed creation, messages get the default handling.
LRESULT CALLBACK listWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return createMessage(window, lParam);
    SheetList* list = nullptr;
    Sheet* sheet = getWindowList(window, &list);
    if (msg == WM_GETMINMAXINFO) {
        // arrives before WM_CREATE, when the window holds no sheet yet
        if (sheet && list && sheet->tag == liveSheetTag) {
            ListMetrics m = listMetrics(list);
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // Room for at least 30 average characters across and 8 lines down, beside the
            // allowance for the frame.
            info->ptMinTrackSize.x = 30 * m.charWidth + GetSystemMetrics(SM_CYCAPTION) +
                                     2 * GetSystemMetrics(SM_CYFRAME);
            info->ptMinTrackSize.y = 8 * m.lineHeight + 2 * GetSystemMetrics(SM_CXFRAME);
        }
        return DefMDIChildProcA(window, msg, wParam, lParam);
    }
    if (!sheet || !list)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    // These come once per row: they need no search for the list box among the children.
    switch (msg) {
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The colour is set on the DC before the shared drawing routine runs; 0 keeps the list
        // box's own.
        if (list->font.color)
            SetTextColor(draw->hDC, list->font.color);
        drawListItem(draw, sheet->gameSystem, false, true, 0);
        return 0;
    }
    case WM_DELETEITEM: return 0;
    default: break;
    }
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    switch (msg) {
    case WM_DESTROY: destroyMessage(window, list); return 0;
    case WM_MOVE:
        // A minimised window's place is that of its icon and must not replace the stored one.
        if (!IsIconic(window)) {
            RECT r = clientRect(window);
            list->location[0] = (short)r.left;
            list->location[1] = (short)r.top;
        }
        break;
    case WM_SIZE:
        // Only the normal size is laid out and stored; minimising or maximising leaves the stored
        // placement alone.
        if (wParam == SIZE_RESTORED) {
            layoutListBox(window, list);
            storePlacement(window, list);
            // A smaller box may have left the current row out of view, so it is scrolled back once
            // the layout is done.
            int row = listBox ? getListCurrent(listBox) : -1;
            if (row >= 0)
                scrollListBoxToItem(listBox, row);
        }
        break;
    case WM_SETFOCUS:
        moveSelectItemWindowAside(window);
        // The frame gives the focus to the MDI child; it is passed on so that keys reach the rows.
        if (listBox)
            SetFocus(listBox);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        FillRect((HDC)wParam, &r, listBackgroundBrush());
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintHeaderAndTotal(window, dc, sheet, list);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintHeaderAndTotal(window, (HDC)wParam, sheet, list); return 0;
    case WM_CLOSE:
        // Ignored while the application is busy. The MDI client does the destroying, since it
        // keeps track of its children.
        if (!isAppBusy())
            SendMessageA(GetParent(window), WM_MDIDESTROY, (WPARAM)window, 0);
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // The message arrives while the list box is being created, before it has its font, so a
        // temporary copy is made just to measure.
        HFONT font = createListFont(window, list);
        HDC dc = GetDC(window);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(window, dc);
        if (font)
            DeleteObject(font);
        // The rows must also hold the open mark with 2 pixels to spare: text 13 high beside a mark
        // of 16 gives rows of 18.
        measure->itemHeight = (UINT)std::max((int)tm.tmHeight, (int)listResources.openSize.cy + 2);
        return 0;
    }
    case WM_CHARTOITEM:
        if (LOWORD(wParam) == '\r')
            SendMessageA(window, WM_COMMAND, IDM_OPEN_CLOSE_SUBLIST, 0);
        else
            typeAheadSearch((HWND)lParam, (char)LOWORD(wParam), typeAheadBuffer, kTypeAheadSize);
        // Tells the list box that the character is dealt with and that it should do nothing more.
        return -2;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (dragMessage(sheet, list, window, listBox, msg, wParam, lParam))
            return 0;
        break;
    case WM_COMMAND: return commandMessage(window, sheet, list, wParam, lParam);
    case WM_INITMENU: enableListMenu(window, (HMENU)wParam, sheet, list, listBox); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findSheetUnavailableCommand(kListWindowUnavailable, (UINT)wParam);
    case WM_MENUSELECT: setStatusHelpId(IDS_DIALOG_MENU_HELP); break;
    case WM_MDIACTIVATE:
        // A maximised window is brought back to normal size whenever it gains or loses activation.
        if (IsZoomed(window))
            ShowWindow(window, SW_SHOWNORMAL);
        // Both the window losing activation and the one gaining it get this message; lParam names
        // the one gaining it.
        if ((HWND)lParam == window)
            installSheetMenu(sheet);
        else
            restoreFrameMenu((HWND)lParam);
        activate(sheet, (HWND)lParam == window);
        if ((HWND)lParam == window)
            showListShortcuts(sheet, list);
        else if (!lParam || !getWindowSheet((HWND)lParam))
            showMainShortcuts();
        return 0;
    case kMsgRetitleSheetWindow: retitle(window, sheet, list); return 0;
    case kMsgDialogBackgroundChanged: InvalidateRect(window, nullptr, TRUE); return 1;
    default: break;
    }
    // This message number is held in a variable, so it cannot be a case label; 0 means there is
    // none to compare with.
    if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
        callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
        return 0;
    }
    // WM_MOVE and WM_SIZE end here too: the MDI default procedure needs them to keep the client's
    // scroll bars and maximised state right.
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

// Opens or closes a sublist in place by adding or removing rows, then flips its ITEM_OPEN flag.
// Rules and pattern, either of which may be null, limit which members appear on opening; closing
// ignores them.
void toggleSublist(HWND listBox, int row, Item* sublist, RuleSet* rules, const char* pattern)
{
    if (sublist->flags1 & ITEM_OPEN) {
        SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
        int removed = 0;
        for (;;) {
            Item* below = rowItem(listBox, row + 1);
            // Deeper rows belong to the sublist, the first one at its own depth or above does not.
            // A sublist at row 2 of depth 0, followed by depths 1, 2, 1 and 0, loses three rows.
            if (!below || below->depth <= sublist->depth)
                break;
            // It is the same index each time, because every deletion moves the next row up into
            // it.
            SendMessageA(listBox, LB_DELETESTRING, row + 1, 0);
            below->listBox = nullptr;
            below->row = -1;
            // Nested sublists are marked closed, matching their members' rows, which go as well.
            below->flags1 &= ~ITEM_OPEN;
            removed++;
        }
        SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
        // The items further down still hold their old row numbers: with three rows gone below row
        // 2, those from row 3 on are lowered by 3.
        if (removed)
            shiftListBoxIndexes(listBox, row + 1, -removed);
    } else if (sublist->firstChild) {
        SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
        int at = row;
        int inserted = 0;
        Item* previous = nullptr;
        // Only direct members are added, so a nested sublist shows as one closed row. The previous
        // member is passed on to the rules even when it was itself turned away.
        for (Item* member = sublist->firstChild; member; previous = member, member = member->next) {
            bool accepted = !rules || rules->allows(member, previous);
            // A nested sublist appears under rules or a pattern only if something within it would
            // be visible.
            if (accepted && member->kind == ITEM_SUBLIST && (rules || pattern))
                accepted = sublistHasVisibleItem(member, previous, rules, pattern);
            if (!member->next)
                SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
            if (!accepted) {
                member->row = -1;
                continue;
            }
            at++;
            SendMessageA(listBox, LB_INSERTSTRING, at, (LPARAM)member);
            member->listBox = listBox;
            member->flags1 &= ~ITEM_OPEN;
            member->row = at;
            inserted++;
        }
        SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
        // With a sublist at row 2 and three members added, the last sits at row 5, so the older
        // rows are renumbered from 6 on.
        if (inserted)
            shiftListBoxIndexes(listBox, at + 1, inserted);
    }
    // The flag flips even for a sublist without members, so its row is redrawn in either case.
    sublist->flags1 ^= ITEM_OPEN;
    RECT r;
    if (SendMessageA(listBox, LB_GETITEMRECT, row, (LPARAM)&r) != LB_ERR)
        InvalidateRect(listBox, &r, FALSE);
}

// Marks the total line for repainting; call it when the total has changed.
void invalidateListFooter(HWND window)
{
    // Measured in the font the total is painted in, so the whole old total is repainted.
    HDC dc = GetDC(window);
    HWND listBox = GetDlgItem(window, IDC_LIST_ROWS);
    HFONT font = listBox ? (HFONT)SendMessageA(listBox, WM_GETFONT, 0, 0) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (oldFont)
        SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    RECT r;
    GetClientRect(window, &r);
    // A line and a quarter up from the bottom, 20 pixels for lines of 16, which is where
    // paintHeaderAndTotal puts the total's top.
    r.top = r.bottom - (tm.tmHeight + tm.tmHeight / 4);
    InvalidateRect(window, &r, TRUE);
}

void redrawSelectedRows(HWND listBox)
{
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        // LB_GETSEL gives a negative value on failure, so only a positive one counts as selected.
        if (SendMessageA(listBox, LB_GETSEL, row, 0) > 0) {
            RECT r;
            if (SendMessageA(listBox, LB_GETITEMRECT, row, (LPARAM)&r) != LB_ERR)
                InvalidateRect(listBox, &r, FALSE);
        }
    }
}
