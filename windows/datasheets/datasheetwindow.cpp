/*
 * Runs the editor window for a data sheet document: an MDI child whose owner-drawn list box shows
 * the document's outline. openDataSheetWindow builds or loads the Sheet and passes it through
 * WM_MDICREATE; the window keeps it in its extra bytes, and WM_DESTROY frees it. Menu commands,
 * keys and double clicks reach the command functions, which take the selected item, change the
 * tree through insertTreeItemSorted and removeTreeItem, and mark the sheet modified. Items are
 * owned by the document; the list box holds pointers to them, so it is emptied before they are
 * freed.
 */
#include "windows/datasheets/datasheetwindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/itemlistbox.h"
#include "lang/symtab.h"
#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "services/webpage.h"
#include "windows/datasheets/datasheetinfodialog.h"
#include "windows/datasheets/datasheetmerge.h"
#include "windows/datasheets/datasheetsave.h"
#include "windows/datasheets/datasheetsublistdialog.h"
#include "windows/datasheets/datasheettree.h"
#include "windows/editors/itempropertysheet.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/gamesystems/datasheetoptionsdialog.h"
#include "windows/gamesystems/setgamesystemdialog.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/lists/searchchange.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/undo.h"

namespace {

constexpr int kDataSheetHelpContext = 141;
constexpr int kDataSheetTipNumber = IDT_TIP_DATASHEET_SUBLISTS;
constexpr int kWindowMenuIndex = 5;
// categoryChoices stops at this many names, so a thirteenth category isn't offered in the item
// property sheet.
constexpr int kCategoryChoices = 12;
constexpr int kTreeIndent = 16;

// One buffer serves all data sheet windows; a change of selection empties it, so that typing
// starts a new search.
char dataSheetTypeAhead[kTypeAheadSize];
HMENU dataSheetMenu = nullptr;
// The LISTBOX class's own procedure, to which outlineListProc passes every message.
WNDPROC listBoxClassProc = nullptr;

// Window extra bytes: the sheet, then where the last double click in the list box was.
constexpr int kSheetSlot = 0;
// Second of the two slots that registerDataSheetWindowClass reserves through cbWndExtra; adding a
// slot means raising that size.
constexpr int kDoubleClickSlot = sizeof(LONG_PTR);

// Null before WM_CREATE has stored the sheet, after WM_DESTROY has cleared the slot, and when the
// tag doesn't match. The commands below use the result unchecked, so they must be run on a window
// with a live sheet, which dataSheetWndProc tests before it dispatches.
Sheet* sheetOf(HWND window)
{
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrA(window, kSheetSlot));
    return sheet && sheet->tag == liveSheetTag ? sheet : nullptr;
}

HWND listBoxOf(HWND window) { return GetDlgItem(window, IDC_LIST_ROWS); }

Item* selectedItem(HWND window) { return rowItem(listBoxOf(window), getListCurrent(listBoxOf(window))); }

bool isOpenSublist(const Item* item) { return item && item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN); }

// Where New Item, Insert Sublist and Paste put what they make: inside an open sublist,
// else beside the item.
Item* insertParent(Item* item)
{
    if (!item)
        return nullptr;
    // A closed category at the top level has no parent, so the result is null and the new item
    // goes beside it at the top level.
    return isOpenSublist(item) ? item : item->parent;
}

void dropOriginal(Item* item)
{
    free(item->original);
    // Cleared so that the freed pointer can't be freed or read again through the item.
    item->original = nullptr;
}

std::vector<std::string> categoryChoices(const Sheet* sheet)
{
    std::vector<std::string> names;
    for (const Item* item = sheet->lists[0].items; item && (int)names.size() < kCategoryChoices; item = item->next)
        names.push_back(item->name ? item->name : "");
    return names;
}

void redrawRow(HWND listBox, const Item* item)
{
    RECT r;
    if (item->row >= 0 && SendMessageA(listBox, LB_GETITEMRECT, item->row, (LPARAM)&r) != LB_ERR)
        InvalidateRect(listBox, &r, FALSE);
}

// Asks for the game system of a new data sheet, starting from the current one.
bool chooseGameSystemName(HWND owner, char* name, int size)
{
    // The dialog edits a copy, so cancelling leaves the caller's buffer as it was.
    std::string chosen = appState.gameSystemName;
    if (runSetGameSystemDialog(owner, &chosen) != IDOK)
        return false;
    copyBounded(name, chosen.c_str(), size);
    return true;
}

// Ends the document along with the Sheet itself, so the pointer is dead afterwards. It serves the
// failed openings in openDataSheetWindow and the normal end in WM_DESTROY.
void freeDocument(Sheet* sheet)
{
    freeDataSheetDocument(sheet);
    freeSymbolTable(sheet->symbols);
    free(sheet);
}

// The page layout of a new data sheet.
void setDefaultPageInfo(PageInfo& page)
{
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 1080;
    page.tabWidth = 0;
    TextProperties& text = page.text;
    copyBounded(text.faceName, "Times New Roman", sizeof text.faceName);
    text.fontSize = 220;
    text.pitchAndFamily = 18;
    text.defaultTab = 720;
    text.leftIndent = 720;
    text.tabs = static_cast<TabStop*>(calloc(1, sizeof(TabStop)));
    // tabCount is set only when the array exists, so a failed allocation doesn't announce a tab
    // stop that isn't there.
    if (text.tabs) {
        text.tabs[0].position = 360;
        text.tabCount = 1;
    }
}

void toggleRow(HWND listBox, Item* item)
{
    if (item->row >= 0)
        toggleSublist(listBox, item->row, item, nullptr, nullptr);
}

// Commands ------------------------------------------------------------------------------

void saveCommand(HWND window)
{
    // GetKeyState is negative while a key is down, so both Shift and Control must be held to
    // invert the form.
    bool invert = GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0;
    saveDataSheet(window, sheetOf(window), invert);
}

void saveAsCommand(HWND window)
{
    bool invert = GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0;
    saveDataSheetAs(window, sheetOf(window), invert);
}

void undoCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    if (sheet->undoStack && sheet->undoStack->size() > 0)
        undoLastChange(sheet);
}

void cutCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    Item* item = selectedItem(window);
    // The copy comes first: if it fails, the item stays in the tree. Once it succeeds, the
    // original is freed at once instead of being handed to the undo stack as Clear does.
    if (!item || !copyItemToClipboard(sheet, &sheet->lists[0], item))
        return;
    markSheetModified(sheet, 1);
    removeTreeItem(sheet, listBoxOf(window), item, true);
}

void copyCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    if (Item* item = selectedItem(window))
        copyItemToClipboard(sheet, &sheet->lists[0], item);
}

void pasteCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    // The parent is worked out from the selection before anything is inserted; with nothing
    // selected it is null, and then the top level accepts a sublist but refuses an ordinary item.
    Item* parent = insertParent(selectedItem(window));
    Item* copy = getClipboardItem();
    if (!copy)
        return;
    dropOriginal(copy);
    copy->levelValue = 0;
    // When the insertion is refused the copy is still ours and must be freed. When it succeeds the
    // copy may already be gone, merged into a sublist of the same name, so it isn't touched again.
    if (insertTreeItemSorted(sheet, listBoxOf(window), parent, copy))
        markSheetModified(sheet, 1);
    else
        freeItem(copy, 1);
}

void clearCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    HWND listBox = listBoxOf(window);
    Item* item = selectedItem(window);
    if (!item)
        return;
    // Taken out without freeing, because the undo entry needs the item alive; its parent and
    // position fields keep their values.
    removeTreeItem(sheet, listBox, item, false);
    if (!pushItemRemoved(window, sheet, &sheet->lists[0], listBox, item)) {
        // nothing can bring it back: it goes as a change of its own
        freeItem(item, 1);
        markSheetModified(sheet, 1);
    }
}

void searchCommand(HWND window, bool ask)
{
    Sheet* sheet = sheetOf(window);
    HWND listBox = listBoxOf(window);
    searchList(window, listBox, sheet, &sheet->lists[0], ask);
    // Later insertions stop at the first greater name, so the chains must be back in order before
    // the next command. Nothing is refilled when the order still holds.
    resortDataSheetTree(sheet, listBox);
}

void searchDialogCommand(HWND window) { searchCommand(window, true); }
void searchAgainCommand(HWND window) { searchCommand(window, false); }

void newItemCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    Item* parent = insertParent(selectedItem(window));
    // An ordinary item can't stand at the top level, so without a parent there is nothing to do;
    // canAddItem applies the same rule to the menu.
    if (!parent)
        return;
    Item* draft = newTreeRecord(sheet, ITEM_ORDINARY, "Untitled", parent->depth + 1);
    if (!draft)
        return;
    // The property sheet returns a separate item, or null on cancel, so the draft is freed either
    // way.
    Item* made = runItemPropertySheet(window, draft, categoryChoices(sheet), -1, true);
    freeItem(draft, 1);
    if (!made)
        return;
    dropOriginal(made);
    if (insertTreeItemSorted(sheet, listBoxOf(window), parent, made))
        markSheetModified(sheet, 1);
    else
        freeItem(made, 1);
}

void insertSublistCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    Item* parent = insertParent(selectedItem(window));
    std::string name = "Untitled";
    if (runDataSheetSublistDialog(window, name) != IDOK)
        return;
    // Unlike a new item, a sublist may have a null parent: it then becomes a category at depth 0.
    // Inside a parent of depth 1 it gets depth 2.
    Item* sublist = newTreeRecord(sheet, ITEM_SUBLIST, name.c_str(), parent ? parent->depth + 1 : 0);
    if (!sublist)
        return;
    if (insertTreeItemSorted(sheet, listBoxOf(window), parent, sublist))
        markSheetModified(sheet, 1);
    else
        freeItem(sublist, 1);
}

void modifyCommand(HWND window)
{
    if (Item* item = selectedItem(window))
        editDataSheetItem(window, sheetOf(window), listBoxOf(window), item);
}

void openCloseCommand(HWND window)
{
    Item* item = selectedItem(window);
    if (!item)
        return;
    // A sublist is opened or closed, while an ordinary item, having nothing to open, goes to the
    // editor.
    if (item->kind == ITEM_SUBLIST)
        toggleRow(listBoxOf(window), item);
    else
        editDataSheetItem(window, sheetOf(window), listBoxOf(window), item);
}

void mergeCommand(HWND window) { mergeDataSheet(window, listBoxOf(window), sheetOf(window)); }

void pageSetupCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    // The data points at the sheet's own page layout, so an accepted dialog counts as a change to
    // the document.
    PageSetupData data{sheet->name, &sheet->pageInfo};
    if (runPageSetupDialog(window, data) == IDOK)
        markSheetModified(sheet, 1);
}

// The listing is laid out under the data sheet's page layout, which must name a font.
bool pageLayoutReady(HWND window, Sheet* sheet)
{
    // An empty face name means that no font has been set. A new data sheet gets one from
    // setDefaultPageInfo and passes at once; otherwise Page Setup must be accepted before printing
    // goes on.
    if (sheet->pageInfo.text.faceName[0])
        return true;
    PageSetupData data{sheet->name, &sheet->pageInfo};
    if (runPageSetupDialog(window, data) != IDOK)
        return false;
    markSheetModified(sheet, 1);
    return true;
}

void printCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    if (pageLayoutReady(window, sheet))
        printCharsheet(window, sheet, IDM_PRINT_DATASHEET);
}

void previewCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    // The preview runs only with a layout ready, and its Print button comes back as a result code
    // that starts the real printing here.
    if (pageLayoutReady(window, sheet) && previewCharsheet(window, sheet, IDM_PRINT_DATASHEET) == IDC_PREVIEW_PRINT)
        printCharsheet(window, sheet, IDM_PRINT_DATASHEET);
}

void infoCommand(HWND window) { runDataSheetInfoDialog(window, sheetOf(window)); }

void reloadCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    loadDataSheetFile(sheet->path, sheet->name);
}

void unloadCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    unloadDataSheet(sheet->gameSystemName, sheet->name);
}

void gameSystemCommand(HWND window)
{
    Sheet* sheet = sheetOf(window);
    char name[sizeof sheet->gameSystemName] = "";
    if (!chooseGameSystemName(window, name, sizeof name))
        return;
    copyBounded(sheet->gameSystemName, name, sizeof sheet->gameSystemName);
    // The name is held twice, in the sheet and in its game system, and both must change together.
    // The game system belongs to this document, so renaming it doesn't rename the program's.
    if (sheet->gameSystem)
        copyBounded(sheet->gameSystem->name, name, sizeof sheet->gameSystem->name);
    markSheetModified(sheet, 1);
}

void optionsCommand(HWND window) { runDataSheetOptionsDialog(window, sheetOf(window)); }

void helpCommand(HWND window)
{
    callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kDataSheetHelpContext);
}

void onlineSupportCommand(HWND window) { openOnlineSupport(window); }

bool hasOutline(HWND window) { return sheetOf(window)->lists[0].items != nullptr; }
bool hasSelection(HWND window) { return selectedItem(window) != nullptr; }
bool canUndo(HWND window)
{
    Sheet* sheet = sheetOf(window);
    return sheet->undoStack && sheet->undoStack->size() > 0;
}
bool canReload(HWND window)
{
    Sheet* sheet = sheetOf(window);
    // Reloading works from the file's path, so it is offered only when the document has a file and
    // no unsaved changes.
    return !(sheet->flags & SHEET_CHANGED) && !(sheet->flags & SHEET_UNTITLED) && sheet->path[0];
}
bool hasFile(HWND window) { return !(sheetOf(window)->flags & SHEET_UNTITLED); }
bool canAddItem(HWND window)
{
    Item* item = selectedItem(window);
    // Any item inside a category qualifies, and so does an open category. A closed category
    // doesn't, since insertParent would give the top level for it.
    return item && (item->parent || isOpenSublist(item));
}
bool canPaste(HWND window) { return itemClipboardAvailable(); }

// Each entry pairs a command id with the function that runs it and a test of whether it applies,
// null where there is none. Two pairs of ids share a function: Clear with Delete Item, and Modify
// with Edit Properties.
const Command kDataSheetCommands[] = {
    {IDM_FILE_SAVE, saveCommand, nullptr, nullptr},
    {IDM_SAVE_AS, saveAsCommand, nullptr, nullptr},
    {IDM_UNDO, undoCommand, canUndo, nullptr},
    {IDM_CUT, cutCommand, hasSelection, nullptr},
    {IDM_COPY, copyCommand, hasSelection, nullptr},
    {IDM_PASTE, pasteCommand, canPaste, nullptr},
    {IDM_CLEAR, clearCommand, hasSelection, nullptr},
    {IDM_DELETE_ITEM, clearCommand, hasSelection, nullptr},
    {IDM_SEARCH, searchDialogCommand, hasOutline, nullptr},
    {IDM_SEARCH_AGAIN, searchAgainCommand, hasOutline, nullptr},
    {IDM_SELECT_ITEM, newItemCommand, canAddItem, nullptr},
    {IDM_INSERT_SUBLIST, insertSublistCommand, nullptr, nullptr},
    {IDM_MODIFY_ITEM, modifyCommand, hasSelection, nullptr},
    {IDM_EDIT_PROPERTIES, modifyCommand, hasSelection, nullptr},
    {IDM_OPEN_CLOSE_SUBLIST, openCloseCommand, hasSelection, nullptr},
    {IDM_MERGE_DATASHEET, mergeCommand, nullptr, nullptr},
    {IDM_PAGE_SETUP, pageSetupCommand, nullptr, nullptr},
    {IDM_PRINT_TEMPLATE, printCommand, nullptr, nullptr},
    {IDM_PRINT_PREVIEW_TEMPLATE, previewCommand, nullptr, nullptr},
    {IDM_RELOAD_DATASHEET, reloadCommand, canReload, nullptr},
    {IDM_UNLOAD_DATASHEET, unloadCommand, hasFile, nullptr},
    {IDM_DATASHEET_INFO, infoCommand, nullptr, nullptr},
    {IDM_DATASHEET_OPTIONS, optionsCommand, nullptr, nullptr},
    {IDM_DATASHEET_GAME_SYSTEM, gameSystemCommand, nullptr, nullptr},
    {IDM_HELP, helpCommand, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, onlineSupportCommand, nullptr, nullptr},
};

// Empty, yet still passed to the shared menu helpers, so that an id added here would take effect
// in all of them.
constexpr std::span<const UnavailableCommand> kDataSheetUnavailable{};

// Messages ------------------------------------------------------------------------------

void listBoxNotification(HWND window, HWND listBox, int code)
{
    if (code == LBN_SELCHANGE || code == LBN_SELCANCEL) {
        dataSheetTypeAhead[0] = 0;
        return;
    }
    if (code != LBN_DBLCLK)
        return;
    Item* item = rowItem(listBox, getListCurrent(listBox));
    if (!item)
        return;
    LONG_PTR at = GetWindowLongPtrA(window, kDoubleClickSlot);
    // The words are read as signed shorts, as mouse coordinates can be negative.
    POINT p = {(short)LOWORD(at), (short)HIWORD(at)};
    int bitmapWidth = (int)listResources.closedSize.cx;
    // The bound is the indent, the bitmap and 8 pixels more. At depth 1 with a bitmap 16 wide it
    // is 16 + 16 + 8 = 40: a double click at x 39 opens or closes the sublist, one at x 40 edits
    // it.
    if (item->kind == ITEM_SUBLIST && p.x < item->depth * kTreeIndent + bitmapWidth + 8)
        toggleRow(listBox, item);
    else
        editDataSheetItem(window, sheetOf(window), listBox, item);
}

// Keeps where a double click lands, in the list box's own coordinates, for the
// notification that follows it.
LRESULT CALLBACK outlineListProc(HWND listBox, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Stored before the message goes on, because the class procedure is what sends LBN_DBLCLK. The
    // low 32 bits of lParam hold both coordinates.
    if (msg == WM_LBUTTONDBLCLK)
        SetWindowLongPtrA(GetParent(listBox), kDoubleClickSlot, (LONG_PTR)(DWORD)lParam);
    return CallWindowProcA(listBoxClassProc, listBox, msg, wParam, lParam);
}

bool createListBox(HWND window, Sheet* sheet)
{
    RECT client;
    GetClientRect(window, &client);
    // Owner-drawn without LBS_HASSTRINGS, the box stores the Item pointer given as the string.
    // LBS_WANTKEYBOARDINPUT is what brings WM_CHARTOITEM and WM_VKEYTOITEM to the window.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT |
                  LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT;
    HWND listBox = CreateWindowA("LISTBOX", "", style, 0, 0, client.right, client.bottom, window,
                                 (HMENU)(INT_PTR)IDC_LIST_ROWS, GetModuleHandleA(nullptr), nullptr);
    if (!listBox)
        return false;
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(listBox, GWLP_WNDPROC, (LONG_PTR)outlineListProc));
    // Kept from the first list box; later ones are of the same class and have the same procedure.
    if (!listBoxClassProc)
        listBoxClassProc = previous;
    if (frameResources.interfaceFont)
        SendMessageA(listBox, WM_SETFONT, (WPARAM)frameResources.interfaceFont, 0);
    if (sheet->lists[0].items) {
        fillItemListBox(listBox, sheet->lists[0].items, nullptr, nullptr);
        setListCurrent(listBox, 0);
        SendMessageA(listBox, LB_SETTOPINDEX, 0, 0);
    }
    SetFocus(listBox);
    return true;
}

// Whether the window may close: a modified data sheet is saved first when the user
// wants it; a save that fails or is cancelled keeps the window.
bool confirmClose(HWND window, Sheet* sheet)
{
    // Yes goes on only after a successful save, No closes without saving, and Cancel or a closed
    // message box keeps the window.
    if (sheet->flags & SHEET_CHANGED) {
        switch (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, sheet->name)) {
        case IDYES:
            if (!saveDataSheet(window, sheet, false))
                return false;
            break;
        case IDNO: return true;
        default: return false;
        }
    }
    // Reached with a document that was unmodified or has just been saved. An untitled one has no
    // file to list among the recent ones.
    if (!(sheet->flags & SHEET_UNTITLED))
        addRecentFile(sheet->path);
    return true;
}

void activate(HWND window, bool active)
{
    if (active) {
        closeSelectItemWindowIfCovering(window);
        // Loaded at the first activation and then shared by all data sheet windows.
        if (!dataSheetMenu)
            dataSheetMenu = LoadMenuA(GetModuleHandleA(nullptr), "KTXDATA");
        if (appState.mdiClient && dataSheetMenu) {
            // The second menu handle tells the MDI client where to list the open windows.
            SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)dataSheetMenu,
                         (LPARAM)GetSubMenu(dataSheetMenu, kWindowMenuIndex));
            greyUnavailableCommands(dataSheetMenu, kDataSheetUnavailable);
        }
        if (frameResources.listAccel)
            appState.currentAccelerators = frameResources.listAccel;
        setTipContext(kDataSheetTipNumber, kDataSheetHelpContext);
        setStatusHelpId(IDS_STATUS_DEFAULT);
        showMainShortcuts();
    } else {
        appState.currentAccelerators = frameResources.frameAccel;
        resetStatusContext();
    }
    // WM_MDISETMENU doesn't redraw the menu bar by itself.
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

LRESULT CALLBACK dataSheetWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handled ahead of the sheetOf test, since the slot is still empty. The Sheet arrives as the
    // lParam of the MDI structure that openDataSheetWindow sent.
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
        auto* sheet = reinterpret_cast<Sheet*>(mdi->lParam);
        // Stored before the list box is made: creating an owner-drawn box sends WM_MEASUREITEM to
        // this window at once, and that case is reached only with a live sheet.
        SetWindowLongPtrA(window, kSheetSlot, (LONG_PTR)sheet);
        if (!createListBox(window, sheet)) {
            // Returning -1 makes the window go away again. With the slot cleared, WM_DESTROY
            // doesn't free the sheet, and openDataSheetWindow frees it once when it gets no
            // window.
            SetWindowLongPtrA(window, kSheetSlot, 0);
            return -1;
        }
        SetWindowTextA(window, sheet->name);
        return 0;
    }
    Sheet* sheet = sheetOf(window);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    HWND listBox = listBoxOf(window);
    switch (msg) {
    // The order matters: the box drops its pointers while the items still exist, then the slot is
    // cleared so that later messages find no sheet, and last the document is freed.
    case WM_DESTROY:
        if (listBox)
            SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
        SetWindowLongPtrA(window, kSheetSlot, 0);
        freeDocument(sheet);
        return 0;
    case WM_SIZE: {
        if (listBox) {
            RECT r;
            GetClientRect(window, &r);
            MoveWindow(listBox, 0, 0, r.right, r.bottom, TRUE);
        }
        // Passed on, because DefMDIChildProc needs WM_SIZE for maximized children.
        break;
    }
    case WM_SETFOCUS:
        if (listBox)
            SetFocus(listBox);
        closeSelectItemWindowIfCovering(window);
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // Returning 0 here stops the close or refuses the end of the session; otherwise the
        // default procedure carries on and WM_DESTROY does the freeing.
        if (!confirmClose(window, sheet))
            return 0;
        break;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        HDC dc = GetDC(window);
        // The message comes before the list box has been given its font, so the interface font is
        // selected here to be measured.
        HGDIOBJ old = frameResources.interfaceFont ? SelectObject(dc, frameResources.interfaceFont) : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(window, dc);
        // A row fits the taller of the text and the open bitmap with 2 pixels to spare: text of 13
        // and a bitmap of 16 give 18.
        measure->itemHeight = (UINT)std::max((int)tm.tmHeight, (int)listResources.openSize.cy + 2);
        return TRUE;
    }
    case WM_DRAWITEM:
        drawListItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), sheet->gameSystem, false, true, 0);
        return 0;
    // Rows going away don't free their items, which belong to the document.
    case WM_DELETEITEM: return 0;
    case WM_CHARTOITEM:
        if (LOWORD(wParam) == '\r')
            SendMessageA(window, WM_COMMAND, IDM_OPEN_CLOSE_SUBLIST, 0);
        else
            typeAheadSearch((HWND)lParam, (char)LOWORD(wParam), dataSheetTypeAhead, kTypeAheadSize);
        // -2 tells the list box that the key was dealt with entirely, while the -1 for
        // WM_VKEYTOITEM leaves the key to its default action.
        return -2;
    case WM_VKEYTOITEM: return -1;
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        // A nonzero lParam marks a control's notification, as opposed to a menu or accelerator
        // command.
        if (id == IDC_LIST_ROWS && lParam) {
            listBoxNotification(window, listBox, HIWORD(wParam));
            return 0;
        }
        // An id in the table counts as handled even when runCommand didn't run it, so the frame
        // doesn't act on it instead.
        if (runCommand(kDataSheetCommands, window, id) || findCommand(kDataSheetCommands, id) ||
            reportUnavailableCommand(kDataSheetUnavailable, id))
            return 0;
        return 1;   // the frame's own
    }
    case WM_INITMENU:
        updateMenuCommands((HMENU)wParam, kDataSheetCommands, window);
        greyUnavailableCommands((HMENU)wParam, kDataSheetUnavailable);
        return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findUnavailableCommand(kDataSheetUnavailable, (UINT)wParam);
    case WM_MDIACTIVATE:
        // lParam names the window being activated. When it is another one, this window is being
        // left, and the frame's menu is restored with regard to the newcomer.
        if ((HWND)lParam == window) {
            activate(window, true);
        } else {
            restoreFrameMenu((HWND)lParam);
            activate(window, false);
        }
        return 0;
    case kMsgRetitleSheetWindow: SetWindowTextA(window, sheet->name); return 0;
    case kMsgSaveIfModified:
        // An untitled document goes to Save As even when unchanged; one with a file is written
        // only when modified.
        if (sheet->flags & SHEET_UNTITLED)
            saveDataSheetAs(window, sheet, false);
        else if (sheet->flags & SHEET_CHANGED)
            saveDataSheet(window, sheet, false);
        return 0;
    default: break;
    }
    // The help message's number is known only at run time, so it can't be a case label. The zero
    // test keeps WM_NULL from matching while no number is set.
    if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
        callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
        return 0;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

}   // namespace

std::span<const Command> dataSheetWindowCommands() { return kDataSheetCommands; }

std::span<const UnavailableCommand> dataSheetWindowUnavailableCommands() { return kDataSheetUnavailable; }

bool registerDataSheetWindowClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = dataSheetWndProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kDataSheetClassName;
    // A class registered earlier counts as success, so the call may be repeated.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

Sheet* dataSheetWindowSheet(HWND window)
{
    char name[32];
    // The class is checked before the slot is read, because the extra bytes of other window
    // classes hold something else.
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, kDataSheetClassName) != 0)
        return nullptr;
    return sheetOf(window);
}

HWND dataSheetListBox(HWND window) { return listBoxOf(window); }

bool loadDataSheetDocument(Sheet* sheet, HANDLE file, const char* title, const char* path)
{
    copyBounded(sheet->name, title ? title : "", sizeof sheet->name);
    copyBounded(sheet->path, path ? path : "", sizeof sheet->path);
    // The handle is lent for the time of the reading and taken out of the sheet again; it isn't
    // closed here.
    sheet->io.handle = file;
    GameSystem* own = nullptr;
    int id = 0, level = 0;
    int read = readDataSheetFile(sheet, &own, &id, 0, 0, &level);
    sheet->io.handle = nullptr;
    // the reader keeps what it read in a game system of its own, never the program's
    while (own && own->next) {
        GameSystem* extra = own->next;
        own->next = extra->next;
        freeGameSystem(extra);
        free(extra);
    }
    if (!read) {
        // The sheet hasn't been given the game system yet, so a failed read must free it here.
        // Once it is assigned below, a later failure leaves it to the caller's freeDocument.
        if (own) {
            freeGameSystem(own);
            free(own);
        }
        return false;
    }
    sheet->gameSystem = own;
    if (!own)
        return true;
    // Each category becomes a sublist of depth 0, linked on at the tail so that the order of the
    // file is kept until the sort.
    Item** tail = &sheet->lists[0].items;
    for (Category* category = own->categories; category; category = category->next) {
        Item* sublist = newTreeRecord(sheet, ITEM_SUBLIST, category->name, 0);
        if (!sublist)
            return false;
        // The low four bits of the category's sort value go into the sublist's flags: 0x13 would
        // leave 3.
        sublist->flags1 |= (DWORD)(category->sort & 15) << ITEM_SORT_SHIFT;
        sublist->firstChild = category->items;
        // The sublist owns the chain from here on; clearing the category's pointer keeps the items
        // from having two owners.
        category->items = nullptr;
        dropSortKeyCache(category);
        // The items came from a category without places in the outline, so parent, sheet, list and
        // depth are filled in below the sublist.
        attachTreeChildren(sheet, sublist);
        *tail = sublist;
        tail = &sublist->next;
    }
    sortItems(&sheet->lists[0].items, 0, 0, nullptr);
    return true;
}

HWND openDataSheetWindow(HANDLE file, const char* title, const char* path, bool isNew)
{
    // Names of 259 characters pass and those of 260 are refused; a null title or path is let
    // through and becomes an empty string.
    if ((title && strlen(title) > 259) || (path && strlen(path) > 259)) {
        showMessage("Names too long");
        return nullptr;
    }
    if (!appState.mdiClient)
        return nullptr;
    char systemName[sizeof(Sheet::gameSystemName)] = "";
    // Asked before anything is allocated, so cancelling leaves nothing to undo.
    if (isNew && !chooseGameSystemName(appState.frameWindow, systemName, sizeof systemName))
        return nullptr;
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!sheet) {
        showOutOfMemory();
        return nullptr;
    }
    if (!initNewSheet(sheet)) {
        free(sheet);
        return nullptr;
    }
    sheet->kind = FILE_DATASHEET;
    sheet->tag = liveSheetTag;
    if (isNew) {
        std::string untitled;
        makeUntitledName(untitled);
        copyBounded(sheet->name, untitled.c_str(), sizeof sheet->name);
        copyBounded(sheet->gameSystemName, systemName, sizeof sheet->gameSystemName);
        // a game system of its own: the document's option definitions are its own
        GameSystem* own = nullptr;
        sheet->gameSystem = findGameSystem(systemName, &own);
        // Falling back on the default game system counts as failure. The pointer is cleared before
        // freeDocument, so that the shared default isn't reached through this sheet.
        if (!sheet->gameSystem || sheet->gameSystem == defaultGameSystem()) {
            sheet->gameSystem = nullptr;
            freeDocument(sheet);
            return nullptr;
        }
        setDefaultPageInfo(sheet->pageInfo);
    } else if (!loadDataSheetDocument(sheet, file, title, path)) {
        freeDocument(sheet);
        return nullptr;
    }
    // The tag must be in place before WM_MDICREATE, since sheetOf rejects the sheet without it and
    // the window would not handle its messages during creation.
    sheet->tag = liveSheetTag;
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kDataSheetClassName;
    mcs.szTitle = sheet->name;
    mcs.hOwner = GetModuleHandleA(nullptr);
    mcs.x = mcs.y = CW_USEDEFAULT;
    mcs.cx = 320;
    mcs.cy = 240;
    mcs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    mcs.lParam = (LPARAM)sheet;
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    // No window means nobody has taken over the sheet. Once there is a window, WM_DESTROY frees
    // the sheet and it mustn't be freed here.
    if (!window) {
        freeDocument(sheet);
        return nullptr;
    }
    // The document starts out unmodified, so closing it untouched asks nothing.
    markSheetModified(sheet, 0);
    if (isNew)
        sheet->flags |= SHEET_UNTITLED;
    else
        sheet->flags &= ~SHEET_UNTITLED;
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

void editDataSheetItem(HWND window, Sheet* sheet, HWND listBox, Item* item)
{
    Item* children = nullptr;
    if (item->kind == ITEM_SUBLIST) {
        // Closed while the children are still linked, so that their rows leave the box before the
        // chain is detached.
        if (isOpenSublist(item))
            toggleRow(listBox, item);
        children = item->firstChild;
        // The children wait outside the item during the edit, so neither the comparison below nor
        // the freeing of the old item takes them in.
        item->firstChild = nullptr;
    }
    // Read now, because the item is freed before the new one is inserted.
    Item* parent = item->parent;
    dropOriginal(item);
    Item* edited = runItemPropertySheet(window, item, categoryChoices(sheet), -1, true);
    if (edited) {
        dropOriginal(edited);
        if (!parent && edited->kind != ITEM_SUBLIST) {
            showMessage("Can't insert item in root of datasheet");
            freeItem(edited, 1);
            edited = nullptr;
        } else if (itemsEqual(edited, item)) {
            freeItem(edited, 1);
            edited = nullptr;
        }
    }
    if (!edited) {
        // unchanged, cancelled or refused: the sublist keeps what it held
        item->firstChild = children;
        redrawRow(listBox, item);
        return;
    }
    markSheetModified(sheet, 1);
    removeTreeItem(sheet, listBox, item, true);
    // If the edit turned the sublist into an ordinary item, its former contents have no place left
    // and are freed.
    if (edited->kind == ITEM_SUBLIST)
        edited->firstChild = children;
    else
        freeItemList(children);
    // Inserting again instead of changing in place moves a renamed item to its new position, and
    // merges a sublist whose new name matches a sibling sublist. The refusal at the top level was
    // already ruled out above.
    insertTreeItemSorted(sheet, listBox, parent, edited);
}
