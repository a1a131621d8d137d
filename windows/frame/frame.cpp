/*
 * Runs the main MDI frame window: it builds and tears down the frame's contents, routes menu
 * commands and decides whether the program may close. frameWndProc receives the messages and
 * passes WM_COMMAND to frameCommand, which picks between the active document, the command tables
 * and the default frame procedure. The tables pair command ids with small handlers, and the
 * accessors let other code read the same tables. The window handles and shared resources live in
 * appState and frameResources; createFrameContents fills them on WM_CREATE, and destroyFrame
 * releases them on WM_DESTROY in an order that closes documents before the things they draw with.
 */
#include "windows/frame/frame.h"

#include <algorithm>
#include <string>

#include "items/selectitemwindow.h"
#include "lang/symtab.h"
#include "model/datasheetloading.h"
#include "model/keyedfile.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/numformat.h"
#include "services/paths.h"
#include "services/webpage.h"
#include "windows/conversion/updatesheetswindow.h"
#include "windows/debugger/debuggerwindow.h"
#include "windows/frame/appsettings.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/framebars.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/openfile.h"
#include "windows/frame/preferencesdialog.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/startup.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/throttle.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/tooltip.h"
#include "windows/gamesystems/gamesystemchooser.h"
#include "windows/gamesystems/loaddatasheetdialog.h"
#include "windows/lists/itemclipboard.h"
#include "windows/lists/searchchange.h"
#include "windows/names/namefinder.h"
#include "windows/printing/multiplesheetsdialog.h"
#include "windows/printing/printauxfilesdialog.h"
#include "windows/printing/printers.h"
#include "windows/sheets/sheetrequests.h"
#include "windows/sheets/spin.h"
#include "windows/tools/dieroller.h"
#include "windows/tools/picturesearchdialog.h"

FrameResources frameResources;

namespace {

// The procedure the MDI client had before createFrameContents replaced it. It is a single
// variable, so it serves one MDI client at a time.
WNDPROC mdiClientProc = nullptr;

// The MDI client's background offers the ToolsContext popup on a right click; every
// other message goes on to the client.
LRESULT CALLBACK mdiClientBackgroundProc(HWND client, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_RBUTTONDOWN) {
        // The casts to short keep the sign of the coordinates: a low word of 0xFFF6 means -10, not
        // 65526.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ClientToScreen(client, &pt);
        showToolsContextMenu(pt.x, pt.y);
        return 0;
    }
    return CallWindowProcA(mdiClientProc, client, msg, wParam, lParam);
}

bool hasActiveChild(HWND) { return activeMdiChild() != nullptr; }

// Sending WM_CLOSE takes the menu's Exit through frameCloseRequest, so it meets the same checks as
// closing the window by its title bar.
void exitCommand(HWND frame) { SendMessageA(frame, WM_CLOSE, 0, 0); }
void newCommand(HWND frame) { newFileCommand(frame, {}); }
void openCommand(HWND frame) { openFileCommand(frame); }
void recentFilesCommand(HWND frame) { showRecentFilesPopup(frame); }

void closeCommand(HWND)
{
    // The document is asked first, and a zero answer keeps it open. WM_MDIDESTROY then removes it
    // through the MDI client, which keeps its own record of active child and window menu.
    HWND child = activeMdiChild();
    if (child && SendMessageA(child, WM_QUERYENDSESSION, 0, 0))
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
}

void loadDataSheetCommand(HWND) { showLoadDataSheetDlg(); }
void unloadAllCommand(HWND) { unloadAllDataSheets(); }

void reloadAllCommand(HWND)
{
    // Keyed text files may have changed on disk with the data sheets that name them.
    closeTextSectionFiles();
    reloadAllDataSheets();
}

void saveAllCommand(HWND)
{
    // A field still being edited has not committed its value; Save All must not lose it.
    if (DlgItem* field = focusedField(); field && field->dialog && field->dialog->sheet && fieldValueChanged(field))
        markSheetModified(field->dialog->sheet, 1);
    broadcastToChildren(kMsgSaveIfModified);
}

void helpContentsCommand(HWND frame) { callWinHelp(frame, appState.mainHelpFile.c_str(), HELP_CONTENTS, 0); }
void onlineSupportCommand(HWND frame) { openOnlineSupport(frame); }
void checkUpdatesCommand(HWND frame) { openWebPage(frame, IDS_UPDATES_PAGE); }
void printAuxiliaryCommand(HWND frame) { showPrintAuxFiles(frame, nullptr); }
void filterSheetsCommand(HWND frame) { runMultipleSheetsDialog(frame, nullptr, nullptr); }

void preferencesCommand(HWND frame)
{
    // The bars are brought up to date after the dialog returns, since the preferences hold whether
    // they are shown.
    editPreferences(frame);
    updateFrameBars();
}

void tipsCommand(HWND) { showTipWindow(); }
void dieRollerCommand(HWND) { showDieRoller(); }

void updateSheetsCommand(HWND) { showUpdateCharsheets(); }
void gameSystemPreferencesCommand(HWND frame) { editChosenGameSystemPreferences(frame); }
void selectionRulesCommand(HWND frame) { editChosenGameSystemRules(frame); }
void gameSystemContentsCommand(HWND frame) { showGameSystemContents(frame, false); }
void supplementContentsCommand(HWND frame) { showGameSystemContents(frame, true); }
void gameSystemTutorialCommand(HWND frame) { showGameSystemTutorial(frame); }

void buttonBarCommand(HWND)
{
    // The flag is flipped before updateFrameBars is called, because the preference is what the
    // bars and the menu's check mark follow.
    appPreferences.showButtonBar = !appPreferences.showButtonBar;
    updateFrameBars();
}
bool buttonBarShown(HWND) { return appPreferences.showButtonBar != 0; }

void statusBarCommand(HWND)
{
    appPreferences.showStatusBar = !appPreferences.showStatusBar;
    updateFrameBars();
}
bool statusBarShown(HWND) { return appPreferences.showStatusBar != 0; }

// Paste goes into the field of the window the command came from: the active document.
void nameFinderCommandOfFrame(HWND frame)
{
    HWND child = activeMdiChild();
    nameFinderCommand(child ? child : frame);
}

void debuggerCommand(HWND) { openDebugger(); }
// Opening the debugger is not offered while a script is running.
bool debuggerAllowed(HWND) { return !isScriptRunning(); }

void cascadeCommand(HWND) { SendMessageA(appState.mdiClient, WM_MDICASCADE, 0, 0); }
void arrangeIconsCommand(HWND) { SendMessageA(appState.mdiClient, WM_MDIICONARRANGE, 0, 0); }
void closeAllCommand(HWND) { closeAllChildren(); }

// The commands the frame carries out itself, whether or not a document is open. Each row gives the
// id, the handler, an optional condition for offering the command, such as hasActiveChild, and an
// optional state, such as buttonBarShown; null means there is none. frameCommand catches a few of
// these ids before it gets to the table, to read arguments or to let the document answer first.
const Command kFrameCommands[] = {
    {IDM_FILE_NEW, newCommand, nullptr, nullptr},
    {IDM_FILE_OPEN, openCommand, nullptr, nullptr},
    {IDM_RECENT_FILES, recentFilesCommand, nullptr, nullptr},
    {IDM_FILE_EXIT, exitCommand, nullptr, nullptr},
    {IDM_FILE_CLOSE, closeCommand, hasActiveChild, nullptr},
    {IDM_LOAD_DATASHEET, loadDataSheetCommand, nullptr, nullptr},
    {IDM_UNLOAD_ALL_DATASHEETS, unloadAllCommand, nullptr, nullptr},
    {IDM_RELOAD_ALL_DATASHEETS, reloadAllCommand, nullptr, nullptr},
    {IDM_SAVE_ALL, saveAllCommand, nullptr, nullptr},
    {IDM_HELP_CONTENTS, helpContentsCommand, nullptr, nullptr},
    {IDM_HELP, helpContentsCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, helpContentsCommand, nullptr, nullptr},
    {IDM_ONLINE_SUPPORT, onlineSupportCommand, nullptr, nullptr},
    {IDM_PREFERENCES, preferencesCommand, nullptr, nullptr},
    {IDM_SHOW_TIPS, tipsCommand, nullptr, nullptr},
    {IDM_DIE_ROLLER, dieRollerCommand, nullptr, nullptr},
    {IDM_UPDATE_SHEETS, updateSheetsCommand, nullptr, nullptr},
    {IDM_GAME_SYSTEM_PREFERENCES, gameSystemPreferencesCommand, nullptr, nullptr},
    {IDM_SELECTION_RULES, selectionRulesCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM_CONTENTS, gameSystemContentsCommand, nullptr, nullptr},
    {IDM_SUPPLEMENT_CONTENTS, supplementContentsCommand, nullptr, nullptr},
    {IDM_HELP_TUTORIAL, gameSystemTutorialCommand, nullptr, nullptr},
    {IDM_BUTTON_BAR, buttonBarCommand, nullptr, buttonBarShown},
    {IDM_STATUS_BAR, statusBarCommand, nullptr, statusBarShown},
    {IDM_SHOW_SHORTCUTS, toggleShortcutPane, nullptr, nullptr},
    {IDM_CASCADE, cascadeCommand, nullptr, nullptr},
    {IDM_ARRANGE_ICONS, arrangeIconsCommand, nullptr, nullptr},
    {IDM_CLOSE_ALL, closeAllCommand, nullptr, nullptr},
    {IDM_DEBUGGER, debuggerCommand, debuggerAllowed, nullptr},
    {IDM_NAME_FINDER, nameFinderCommandOfFrame, nullptr, nullptr},
    {IDM_CHECK_UPDATES, checkUpdatesCommand, nullptr, nullptr},
    {IDM_PRINT_AUXILIARY, printAuxiliaryCommand, nullptr, nullptr},
    {IDM_FILTER_SHEETS, filterSheetsCommand, nullptr, nullptr},
};

// What the frame offers while no document is active whose dialog or window this
// program does not have yet: nothing now; an active document answers for itself.
constexpr std::span<const UnavailableCommand> kFrameUnavailable{};

void pictureLibraryCommand(HWND frame) { showPictureLibrary(frame); }

// Used by frameCommand only while no document is active. With one active, the same id goes to the
// document, which can hand it back through frameHelpCommand.
const Command kFrameIdleCommands[] = {
    {IDM_PICTURE_LIBRARY, pictureLibraryCommand, nullptr, nullptr},
};

// The window passed in may be a document, so help is opened for the frame itself, the window
// destroyFrame later names when it sends HELP_QUIT.
void fallbackHelpCommand(HWND) { callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTENTS, 0); }
void fallbackPictureLibraryCommand(HWND window) { showPictureLibrary(window); }

// What a document window leaves to the frame's fallback.
const Command kFrameFallbackCommands[] = {
    {IDM_HELP, fallbackHelpCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, fallbackHelpCommand, nullptr, nullptr},
    {IDM_PICTURE_LIBRARY, fallbackPictureLibraryCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM_CONTENTS, gameSystemContentsCommand, nullptr, nullptr},
    {IDM_SUPPLEMENT_CONTENTS, supplementContentsCommand, nullptr, nullptr},
    {IDM_HELP_TUTORIAL, gameSystemTutorialCommand, nullptr, nullptr},
};

// Commands that only a document window can carry out.
const UINT kChildOnlyCommands[] = {IDM_UNDO, IDM_CUT, IDM_COPY, IDM_PASTE, IDM_CLEAR};

// Help and rules commands that the active child answers for its own sheet or game system.
const UINT kChildFirstCommands[] = {IDM_HELP,           IDM_HELP_GAME_SYSTEM,        IDM_HELP_GAME_SYSTEM_CONTENTS,
                                    IDM_HELP_TUTORIAL,  IDM_GAME_SYSTEM_PREFERENCES, IDM_SUPPLEMENT_CONTENTS,
                                    IDM_SELECTION_RULES};

template <size_t N>
bool listed(const UINT (&ids)[N], UINT id)
{
    return std::find(ids, ids + N, id) != ids + N;
}

// Prepares the menu while no document is active; otherwise WM_INITMENU goes to the document
// instead. The editing commands are greyed last, because without a document nothing could carry
// them out.
void initFrameMenu(HMENU menu, HWND frame)
{
    updateRecentFilesMenu(frame, menu);
    updateMenuCommands(menu, frameCommands(), frame);
    greyUnavailableCommands(menu, kFrameUnavailable);
    for (UINT id : kChildOnlyCommands)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}

// Help on a keyword for other programs: the name is in a global atom the sender frees
// after SendMessage returns.
void helpOnKeyword(HWND frame, LPARAM atom)
{
    // An atom's name has at most 255 characters, so it fits here with its terminator. An atom that
    // cannot be read ends the request quietly.
    char keyword[256] = "";
    if (!GlobalGetAtomNameA((ATOM)atom, keyword, sizeof keyword))
        return;
    showHelp(frame, appState.mainHelpFile.c_str(), keyword, true);
}

// Tries the possible receivers in a fixed order, and the order matters: window menu choices,
// commands the document must answer first, recent files, commands with arguments, the frame's
// table, the table for an empty frame, and last the active document. Moving the table ahead of the
// child-first test would make the frame answer help and rules commands that belong to the
// document's own game system.
LRESULT frameCommand(HWND frame, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Ids from here up stand for the document windows listed in the window menu; the default frame
    // procedure activates the chosen one.
    if (id >= IDM_FIRST_MDI_CHILD)
        return DefFrameProcA(frame, appState.mdiClient, WM_COMMAND, wParam, lParam);
    HWND child = activeMdiChild();
    if (child && listed(kChildFirstCommands, id)) {
        SendMessageA(child, WM_COMMAND, wParam, lParam);
        return 0;
    }
    if (id >= IDM_RECENT_FILE_FIRST && id <= IDM_RECENT_FILE_LAST) {
        // The offset in the id range is the index in the list, so the first id opens entry 0.
        openRecentFile(frame, (int)(id - IDM_RECENT_FILE_FIRST));
        return 0;
    }
    if (id == IDM_HELP_KEYWORD) {
        helpOnKeyword(frame, lParam);
        return 0;
    }
    if (id == IDM_FILE_NEW) {
        // A command sent by name may say which kind of file to make, and from what.
        newFileCommand(frame, commandArguments(lParam));
        return 0;
    }
    if (id == IDM_PRINT_AUXILIARY) {
        // A command sent by name may name the file to select.
        std::vector<std::string> arguments = commandArguments(lParam);
        showPrintAuxFiles(frame, arguments.empty() ? nullptr : arguments[0].c_str());
        return 0;
    }
    if (id == IDM_FILTER_SHEETS) {
        // A shortcut may name the filter to start from.
        std::vector<std::string> arguments = commandArguments(lParam);
        runMultipleSheetsDialog(frame, arguments.empty() ? nullptr : arguments[0].c_str(), nullptr);
        return 0;
    }
    // A command found here never reaches the document, even when one is active.
    if (findCommand(frameCommands(), id)) {
        runCommand(frameCommands(), frame, id);
        return 0;
    }
    if (!child && findCommand(kFrameIdleCommands, id)) {
        runCommand(kFrameIdleCommands, frame, id);
        return 0;
    }
    if (child) {
        // A zero result means the document dealt with the command; any other value lets it go on
        // to the default frame procedure.
        if (SendMessageA(child, WM_COMMAND, wParam, lParam) == 0)
            return 0;
    } else if (reportUnavailableCommand(kFrameUnavailable, id)) {
        return 0;
    }
    return DefFrameProcA(frame, appState.mdiClient, WM_COMMAND, wParam, lParam);
}

void showStatusText(UINT id)
{
    if (HWND bar = statusBarWindow())
        SendMessageA(bar, kMsgStatusSetText, id, 0);
}

LRESULT frameMenuSelect(HWND frame, WPARAM wParam, LPARAM lParam)
{
    if (!statusBarWindow())
        return DefFrameProcA(frame, appState.mdiClient, WM_MENUSELECT, wParam, lParam);
    UINT flags = HIWORD(wParam);
    // For a submenu the low word is a position, not a command id, so it cannot be used to look up
    // a text. The same branch catches the closing of a menu: Windows then sends the flags 0xFFFF,
    // which contain both bits, and the default text returns when no document is active.
    if (flags & (MF_POPUP | MF_SYSMENU)) {
        if (HWND child = activeMdiChild())
            SendMessageA(child, WM_MENUSELECT, wParam, lParam);
        else
            showStatusText(IDS_STATUS_DEFAULT);
        return 0;
    }
    showStatusText(statusTextForMenuId(LOWORD(wParam)));
    return 0;
}

// Builds the MDI client first, since the bars and panes are arranged around it. A false result
// makes WM_CREATE return -1, which makes the creation of the frame fail.
bool createFrameContents(HWND frame)
{
    DragAcceptFiles(frame, TRUE);
    // Registered messages get their number at run time, so frameWndProc compares this one in its
    // default branch instead of using a case label.
    appState.commdlgHelpMessage = RegisterWindowMessageA("commdlg_help");
    CLIENTCREATESTRUCT ccs = {};
    // The MDI client adds the titles of open documents to this submenu and numbers them from
    // idFirstChild, which is why frameCommand treats ids from that value up as window choices.
    ccs.hWindowMenu = GetSubMenu(GetMenu(frame), kFrameWindowMenuIndex);
    ccs.idFirstChild = IDM_FIRST_MDI_CHILD;
    // Created with no size; the handling of WM_SIZE gives the client its place.
    appState.mdiClient = CreateWindowExA(0, "MDICLIENT", nullptr,
                                         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES, 0, 0, 0, 0,
                                         frame, (HMENU)1, appInstance(), &ccs);
    if (!appState.mdiClient)
        return false;
    // The old procedure is kept because mdiClientBackgroundProc must pass on to it every message
    // it does not handle; without that the client would lose its MDI behaviour.
    mdiClientProc = (WNDPROC)SetWindowLongPtrA(appState.mdiClient, GWLP_WNDPROC, (LONG_PTR)mdiClientBackgroundProc);
    if (appPreferences.showButtonBar)
        createMainButtonBar(frame);
    if (appPreferences.showStatusBar && createStatusBar(frame))
        showStatusText(IDS_STATUS_DEFAULT);

    // The frame's shared drawing resources.
    frameResources.dottedPen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    // The brush and the symbol table are created only when not already present, so an existing one
    // is neither replaced nor leaked. destroyFrame frees both and sets them to null.
    if (!appState.dialogBrush)
        appState.dialogBrush = CreateSolidBrush(appPreferences.dlgBGColor);
    if (!appState.fallbackSymbolTable)
        appState.fallbackSymbolTable = newSymbolTable();
    loadSpinBitmaps();
    appPreferences.measure = readMeasureSetting();
    createShortcutPane(frame);
    showMainShortcuts();
    return true;
}

// Undoes createFrameContents and closes the frame's helper windows. It runs during WM_DESTROY,
// while the frame's handle is still valid, as the calls that take it require.
void destroyFrame(HWND frame)
{
    destroyShortcutPane();
    // Documents still open (the frame destroyed without Close All) go first: they use
    // the game systems, pictures and fonts freed below.
    if (appState.mdiClient) {
        // Destroying the first child brings the next one to the front of the list, so the loop
        // asks for the first again each time. It stops if a window cannot be destroyed, or it
        // would ask for the same one forever.
        while (HWND child = GetWindow(appState.mdiClient, GW_CHILD))
            if (!DestroyWindow(child))
                break;
    }
    DragAcceptFiles(frame, FALSE);
    RECT rect;
    // The window still exists at this point, so its last position can be read and saved along with
    // the maximized state that WM_SIZE recorded.
    GetWindowRect(frame, &rect);
    saveFrameSettings(rect, appState.frameMaximized != 0);
    freeIntlSeparators();

    saveRecentFiles();
    destroyFrameBars();
    if (frameResources.dottedPen)
        DeleteObject(frameResources.dottedPen);
    // Handles are set to null once deleted, so that a later test for null does not take a dead
    // handle for a live one.
    frameResources.dottedPen = nullptr;
    if (appState.dialogBrush)
        DeleteObject(appState.dialogBrush);
    appState.dialogBrush = nullptr;
    freeSpinBitmaps();

    destroyTipWindow();
    freeTipText();
    closeDieRoller();
    closeNameFinder();
    deletePendingFiles();
    // Tells WinHelp that this window needs it no longer, so it can close if no other program uses
    // it.
    callWinHelp(frame, appState.mainHelpFile.c_str(), HELP_QUIT, 0);
    htmlHelpSession.uninitialize();
    freeStartupResources();
    if (appState.fallbackSymbolTable)
        freeSymbolTable(appState.fallbackSymbolTable);
    appState.fallbackSymbolTable = nullptr;
    // Cleared while messages may still arrive: activeMdiChild, closeAllChildren and
    // broadcastToChildren test for null and then do nothing.
    appState.mdiClient = nullptr;
    appState.frameWindow = nullptr;
    // Ends the message loop, after all the cleanup above has run.
    PostQuitMessage(0);
}

}   // namespace

std::span<const Command> frameCommands() { return kFrameCommands; }

std::span<const UnavailableCommand> frameUnavailableCommands() { return kFrameUnavailable; }

std::span<const Command> frameIdleCommands() { return kFrameIdleCommands; }

// Tells whether an id lies in one of the two ranges that frameCommand handles by comparison. Such
// ids have no rows in the command tables, so a table search would miss them.
bool isFrameRangeCommand(UINT id)
{
    return (id >= IDM_RECENT_FILE_FIRST && id <= IDM_RECENT_FILE_LAST) || id >= IDM_FIRST_MDI_CHILD;
}

// Returns null when there is no MDI client, when its handle is dead or when no document is active,
// so callers need a single test.
HWND activeMdiChild()
{
    if (!appState.mdiClient || !IsWindow(appState.mdiClient))
        return nullptr;
    return (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0);
}

// Maps a menu id to the string shown in the status bar. Most ids serve as their own string id;
// whole ranges share one text. For example, 1705 gives IDS_STATUS_DATA_DIALOG, while 1712 lies
// just past that range and goes on to the tests below.
UINT statusTextForMenuId(UINT id)
{
    if (id >= 1700 && id < 1712)
        return IDS_STATUS_DATA_DIALOG;
    if (id >= 1800 && id < 1812)
        return IDS_STATUS_DATA_LIST;
    // These tests have no upper bound, so they must run from the highest start to the lowest; with
    // a lower one first, it would take the ids of the ranges above it.
    if (id >= IDS_STATUS_WINDOW)
        return IDS_STATUS_WINDOW;
    if (id >= IDS_STATUS_SCRIPT)
        return IDS_STATUS_SCRIPT;
    if (id >= IDS_STATUS_LIST_FORMAT)
        return IDS_STATUS_LIST_FORMAT;
    return id;
}

// Lets a document window hand over a command it does not carry out itself. The result is 1 when
// the fallback table had the id and its command was run, and 0 when the caller must look
// elsewhere.
int frameHelpCommand(HWND window, UINT id, LPARAM)
{
    if (!findCommand(kFrameFallbackCommands, id))
        return 0;
    runCommand(kFrameFallbackCommands, window, id);
    return 1;
}

std::span<const Command> frameFallbackCommands() { return kFrameFallbackCommands; }

std::span<const UINT> frameDocumentFirstCommands() { return kChildFirstCommands; }

int openDroppedFiles(HWND frame, HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        char path[260] = "";
        // A name that does not fit is skipped rather than opened cut short.
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        // The length leaves out the terminator, so a path of 259 characters still fits and one of
        // 260 is skipped. The remaining files are still opened.
        if (length == 0 || length >= sizeof path)
            continue;
        DragQueryFileA(drop, i, path, sizeof path);
        std::string file = path;
        openFileByType(frame, file, findFileName(path), nullptr, false);
    }
    // Frees the drop handle, so it has to come after the last query.
    DragFinish(drop);
    return 0;
}

BOOL CALLBACK closeEnumProc(HWND window, LPARAM)
{
    // Only the document windows themselves: their controls are asked by their window,
    // and the icon titles of minimized children have an owner.
    if (GetParent(window) != appState.mdiClient || GetWindow(window, GW_OWNER))
        return TRUE;
    // A minimized or maximized document is restored before it is asked, so the user can see which
    // one a question is about.
    SendMessageA(appState.mdiClient, WM_MDIRESTORE, (WPARAM)window, 0);
    if (SendMessageA(window, WM_QUERYENDSESSION, 0, 0))
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    // The enumeration goes on even when a document refuses, so the others are still asked.
    // Whatever is left open afterwards tells frameCloseRequest that the program must stay.
    return TRUE;
}

void closeAllChildren()
{
    if (appState.mdiClient)
        EnumChildWindows(appState.mdiClient, closeEnumProc, 0);
}

BOOL CALLBACK sendMsgEnumProc(HWND window, LPARAM message)
{
    // EnumChildWindows also visits the controls inside the documents, so they receive the message
    // too; its number must mean nothing else to them. Only the low 16 bits are used.
    SendMessageA(window, (UINT)(message & 0xFFFF), 0, 0);
    return TRUE;
}

void broadcastToChildren(UINT message)
{
    if (appState.mdiClient)
        EnumChildWindows(appState.mdiClient, sendMsgEnumProc, message);
}

// Serves both WM_CLOSE and WM_QUERYENDSESSION. Returning 0 keeps the frame open in the first case
// and refuses the end of the Windows session in the second.
LRESULT frameCloseRequest(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (refuseExitWhileDebugging(frame))
        return 0;
    if (isAppBusy())
        return 0;
    // Sent, not posted, so every document has been asked by the time the next line looks for one
    // that stayed open.
    SendMessageA(frame, WM_COMMAND, IDM_CLOSE_ALL, 0);
    if (appState.mdiClient && GetWindow(appState.mdiClient, GW_CHILD))
        return 0;
    return DefFrameProcA(frame, appState.mdiClient, msg, wParam, lParam);
}

LRESULT CALLBACK frameWndProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // Set before the contents are created, so code called from there can already find the
        // frame. An existing value is kept.
        if (!appState.frameWindow)
            appState.frameWindow = frame;
        registerClipboardFormats();
        return createFrameContents(frame) ? 0 : -1;
    case WM_DESTROY:
        // The debugger shows the game systems' scripts freed below.
        closeDebugger();
        freeClipboardData();
        freeSearchOption();
        destroyFrame(frame);
        return 0;
    case kMsgCloseDebugger: closeDebugger(); return 0;
    case kMsgHideShortcuts: hideShortcutPane(); return 0;
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD: return onClipboardRender(frame, msg);
    case WM_SIZE:
        appState.frameMaximized = wParam == SIZE_MAXIMIZED;
        // With any bar or pane present the program arranges the client area itself. Without one,
        // the default frame procedure is enough, as it fits the MDI client to the whole area. A
        // minimized frame has no area to arrange.
        if (wParam != SIZE_MINIMIZED && appState.mdiClient &&
            (mainButtonBarWindow() || statusBarWindow() || shortcutPaneWindow())) {
            layoutFrame(LOWORD(lParam), HIWORD(lParam));
            return 0;
        }
        break;
    case WM_CLOSE:
    case WM_QUERYENDSESSION: return frameCloseRequest(frame, msg, wParam, lParam);
    case WM_WININICHANGE:
        readIntlSeparators();
        loadDefaultPrinter();
        broadcastToChildren(kMsgSettingsChanged);
        appState.settingsChangedTick = GetTickCount();
        return 0;
    case WM_ACTIVATEAPP:
        appState.applicationActive = (int)wParam;
        hideToolTip();
        break;
    case WM_SETCURSOR:
        // Returning 1 ends the handling of the message, so no other window puts its own cursor
        // over the wait cursor.
        if (waitCursorCount() > 0) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
            return 1;
        }
        break;
    case WM_SYSCOMMAND:
    case WM_MENUCHAR: hideToolTip(); break;
    case WM_INITMENU:
        // The menu is prepared by whoever will carry out its commands: the active document if
        // there is one, otherwise the frame.
        if (HWND child = activeMdiChild())
            SendMessageA(child, WM_INITMENU, wParam, lParam);
        else
            initFrameMenu((HMENU)wParam, frame);
        return 0;
    case WM_MENUSELECT: return frameMenuSelect(frame, wParam, lParam);
    case WM_COMMAND: hideToolTip(); return frameCommand(frame, wParam, lParam);
    case kMsgFindUnavailableCommand:
        if (HWND child = activeMdiChild())
            return SendMessageA(child, msg, wParam, lParam);
        // The result is a pointer carried in the message result, so it means something only within
        // this process.
        return (LRESULT)findUnavailableCommand(kFrameUnavailable, (UINT)wParam);
    case WM_DROPFILES: return openDroppedFiles(frame, (HDROP)wParam);
    case kMsgDestroyTipWindow: destroyTipWindow(); return 0;
    case kMsgCloseDieRoller: closeDieRoller(); return 0;
    case kMsgCloseUpdateSheets: closeUpdateCharsheets(); return 0;
    case kMsgCloseSelectItem:
        if (HWND window = selectItemWindowHandle())
            DestroyWindow(window);
        return 0;
    case kMsgOpenWebPage: openWebPage(frame, (UINT)wParam); return 0;
    case kMsgEndModelessDialog: destroyEndedDialog(reinterpret_cast<HWND>(lParam)); return 0;
    case kMsgOpenSheetRequest: runOpenSheetRequest(frame, reinterpret_cast<OpenSheetRequest*>(lParam)); return 0;
    case kMsgCreateSheetRequest: runCreateSheetRequest(frame, reinterpret_cast<CreateSheetRequest*>(lParam)); return 0;
    // destroyFrame has already cleared the MDI client handle by now, so this last message goes to
    // the plain default procedure instead of the one for frames.
    case WM_NCDESTROY: return DefWindowProcA(frame, msg, wParam, lParam);
    default:
        // Registration gives 0 on failure, which is also the number of WM_NULL; the second test
        // keeps such a message from opening help.
        if (msg == appState.commdlgHelpMessage && msg != 0) {
            callWinHelp(frame, appState.mainHelpFile.c_str(), HELP_CONTEXT, appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefFrameProcA(frame, appState.mdiClient, msg, wParam, lParam);
}
