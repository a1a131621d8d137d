/*
 * Creates, runs and tears down the MDI child window that shows a sheet's first dialog.
 * createCharsheetWindow reads a Sheet from an open file handle and sends it through WM_MDICREATE
 * to createMessage, which ties window and sheet to each other. From then on charsheetWndProc finds
 * the sheet in the window's extra bytes and leaves what it does not handle itself to
 * sheetDlgWndProc. Closing asks charsheetMayClose first; the destruction that follows frees the
 * sheet. Until the window exists the sheet belongs to its creator, which frees it when a step
 * fails.
 */
#include "windows/sheets/charsheetwindow.h"

#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "script/sheetscript.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "windows/frame/throttle.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

int openCharsheetWindowCount = 0;

namespace {

// The sheet's other windows: open dialog windows, list windows, notes and details.
template <typename Fn>
void forOtherSheetWindows(Sheet* sheet, Fn fn)
{
    // Starts at 1 because dialog 0 is the sheet window itself. The second bound keeps a count
    // larger than the array from running past its end.
    for (int i = 1; i < sheet->dialogCount && i < maxSheetDialogs; i++)
        if (sheet->dialogs[i].window)
            fn(sheet->dialogs[i].window);
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (sheet->lists[i].window)
            fn(sheet->lists[i].window);
    if (sheet->notesWindow)
        fn(sheet->notesWindow);
    if (sheet->detailsWindow)
        fn(sheet->detailsWindow);
}

// Minimising the sheet window minimises its other windows onto the same spot, behind it,
// so that the minimised sheet shows as one icon.
void followSheetWindowSize(HWND window, Sheet* sheet, WPARAM type)
{
    if (type != SIZE_RESTORED && type != SIZE_MINIMIZED)
        return;
    RECT r;
    GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos takes those of the parent's
    // client area for a child window.
    MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
    forOtherSheetWindows(sheet, [&](HWND other) {
        if (type == SIZE_RESTORED) {
            ShowWindow(other, SW_RESTORE);
        } else {
            ShowWindow(other, SW_MINIMIZE);
            // The sheet window as insert-after handle puts the other window directly behind it;
            // SWP_NOSIZE makes the two zero sizes count for nothing.
            SetWindowPos(other, window, r.left, r.top, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
        }
    });
}

// For an MDI child, lpCreateParams points to the MDICREATESTRUCT, whose lParam carries the Sheet.
// The links are set before buildDlgWindow, so that messages sent to the window meanwhile find
// their sheet.
LRESULT createMessage(HWND window, LPARAM lParam)
{
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
    auto* sheet = reinterpret_cast<Sheet*>(mdi->lParam);
    setWindowSheet(window, sheet);
    setWindowIndex(window, 0);
    sheet->window = window;
    sheet->dialogs[0].window = window;
    SIZE size;
    if (!buildDlgWindow(window, sheet, 0, &size)) {
        // The sheet stays its creator's, who frees it.
        releaseDlgWindow(&sheet->dialogs[0]);
        sheet->window = nullptr;
        // Returning -1 destroys the window. With the pointer cleared, the WM_DESTROY this brings
        // takes the default path instead of destroyMessage, so the sheet is not freed here and
        // again by its creator.
        setWindowSheet(window, nullptr);
        return -1;
    }
    sheet->dialogs[0].flags |= DIALOG_OPEN;
    return 0;
}

// freeSheet has to come last: the common handler still gets the sheet whole, and sheet->window is
// cleared before so that the freeing does not meet the handle of a dying window.
void destroyMessage(HWND window, Sheet* sheet)
{
    sheetDlgWndProc(window, WM_DESTROY, 0, 0);
    HWND target = throttleState.lastTarget;
    if (throttleState.pending && target && (target == window || IsChild(window, target)))
        postNextThrottled();
    if (openCharsheetWindowCount > 0)
        openCharsheetWindowCount--;
    sheet->window = nullptr;
    freeSheet(sheet);
}

}   // namespace

// The four bytes written are 30 to 33, ending right before the index at byte 34.
void setWindowSheet(HWND window, Sheet* sheet) { SetWindowLongA(window, kWindowSheetOffset, (LONG)(LONG_PTR)sheet); }

Sheet* getWindowSheet(HWND window)
{
    return window ? reinterpret_cast<Sheet*>((LONG_PTR)GetWindowLongA(window, kWindowSheetOffset)) : nullptr;
}

void setWindowIndex(HWND window, int index) { SetWindowWord(window, kWindowIndexOffset, (WORD)index); }

// The cast to short restores the sign: an index of -1 is stored as 0xFFFF and reads back as -1,
// not 65535, which the index >= 0 tests below rely on.
int getWindowIndex(HWND window) { return (short)GetWindowWord(window, kWindowIndexOffset); }

// *dialog is written on every path, so a caller need not set it first. The index is held against
// both the sheet's count and the size of the array.
Sheet* getWindowDialog(HWND window, SheetDialog** dialog)
{
    Sheet* sheet = getWindowSheet(window);
    int index = sheet ? getWindowIndex(window) : -1;
    *dialog = sheet && index >= 0 && index < sheet->dialogCount && index < maxSheetDialogs ? &sheet->dialogs[index]
                                                                                           : nullptr;
    return sheet;
}

Sheet* getWindowList(HWND window, SheetList** list)
{
    Sheet* sheet = getWindowSheet(window);
    int index = sheet ? getWindowIndex(window) : -1;
    *list = sheet && index >= 0 && index < sheet->listCount && index < maxSheetLists ? &sheet->lists[index] : nullptr;
    return sheet;
}

bool registerCharsheetWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = charsheetWndProc;
    // setWindowSheet and setWindowIndex write bytes 30 to 35, so the class has to reserve them.
    wc.cbWndExtra = kSheetWindowExtraBytes;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kCharsheetClassName;
    return RegisterClassA(&wc) != 0;
}

void retitleSheetWindows(Sheet* sheet)
{
    if (!sheet)
        return;
    if (sheet->window)
        SendMessageA(sheet->window, kMsgRetitleSheetWindow, 0, 0);
    forOtherSheetWindows(sheet, [](HWND other) { SendMessageA(other, kMsgRetitleSheetWindow, 0, 0); });
}

bool charsheetMayClose(HWND window, Sheet* sheet)
{
    // A script running now may hold this sheet, its items or its tables: a command it
    // sends (Close, Close All, Exit) must not free them under it.
    if (refuseSheetCloseDuringScript(sheet))
        return false;
    SheetDialog* main = &sheet->dialogs[0];
    DlgItem* focused = findDlgItemByWindow(main, GetFocus());
    // Text typed into the control that still has the focus may not have marked the sheet yet;
    // marking it now makes querySaveCharsheet ask about it.
    if (focused && focused->window == GetFocus() && fieldValueChanged(focused))
        markSheetModified(sheet, 1);
    // Each open dialog window can refuse by answering 0. They are asked before the save prompt, so
    // a refusal comes before anything is saved.
    for (int i = 1; i < sheet->dialogCount && i < maxSheetDialogs; i++)
        if (sheet->dialogs[i].window && !SendMessageA(sheet->dialogs[i].window, WM_QUERYENDSESSION, 0, 0))
            return false;
    if (querySaveCharsheet(window) != 1)
        return false;
    // Checked after the prompt, because a message box or a save dialog dispatches messages while
    // it is open and the state may have changed.
    if (isAppBusy())
        return false;
    // The focused field belongs to this sheet and would dangle once the sheet is freed; one of
    // another sheet is left alone.
    if (DlgItem* field = focusedField(); field && field->dialog && field->dialog->sheet == sheet)
        clearFocusedField();
    return true;
}

LRESULT CALLBACK charsheetWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return createMessage(window, lParam);
    Sheet* sheet = getWindowSheet(window);
    if (!sheet)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY: destroyMessage(window, sheet); return 0;
    case WM_SIZE: {
        // The common handler lays the controls out and gives the message to the MDI
        // child processing; other size types go there directly.
        LRESULT result = wParam == SIZE_RESTORED ? sheetDlgWndProc(window, msg, wParam, lParam)
                                                 : DefMDIChildProcA(window, msg, wParam, lParam);
        followSheetWindowSize(window, sheet, wParam);
        return result;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        if (!charsheetMayClose(window, sheet))
            return 0;
        if (msg == WM_CLOSE) {
            // The MDI client destroys its child itself to keep its own records right. The sheet is
            // freed by the time this returns and must not be touched afterwards.
            SendMessageA(GetParent(window), WM_MDIDESTROY, (WPARAM)window, 0);
            return 0;
        }
        return TRUE;
    case kMsgRetitleSheetWindow: SetWindowTextA(window, sheet->name); return 0;
    case kMsgSaveIfModified:
        // An untitled sheet is saved even when unchanged, and then always through the Save As
        // dialog.
        if (sheet->flags & (SHEET_CHANGED | SHEET_UNTITLED))
            saveCharsheet(window, sheet, (sheet->flags & SHEET_UNTITLED) != 0);
        return 0;
    default: return sheetDlgWndProc(window, msg, wParam, lParam);
    }
}

HWND createCharsheetWindow(HANDLE file, const char* title, const char* path, bool untitled, int kind)
{
    // 259 characters and the ending zero fill a MAX_PATH buffer of 260. The check precedes the
    // allocation, so there is nothing to free.
    if (strlen(title) > 259 || strlen(path) > 259) {
        showMessage("Names too long");
        return nullptr;
    }
    // calloc leaves null pointers and zero counts in whatever the reader does not reach, which is
    // what freeSheet meets after a failed read.
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!sheet) {
        showOutOfMemory();
        return nullptr;
    }
    sheet->tag = liveSheetTag;
    sheet->kind = kind;
    sheet->io.handle = file;
    copyBounded(sheet->name, title, sizeof sheet->name);
    char full[MAX_PATH] = "";
    if (!GetFullPathNameA(path, sizeof full, full, nullptr))
        copyBounded(full, path, sizeof full);
    copyBounded(sheet->path, full, sizeof sheet->path);
    int ok = readCharsheetFile(sheet);
    sheet->io.handle = nullptr;
    if (!ok || sheet->dialogCount < 1) {
        if (ok)
            showMessageId(MB_ICONEXCLAMATION, IDS_NO_DIALOGS);
        freeSheet(sheet);
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
        return nullptr;
    }
    if (sheet->gameSystemName[0])
        appState.gameSystemName = sheet->gameSystemName;

    SheetDialog* main = &sheet->dialogs[0];
    main->sheet = sheet;
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kCharsheetClassName;
    mcs.szTitle = sheet->name;
    mcs.hOwner = appInstance();
    // An x of -1 stands for no stored position, and a width of -1 below leaves both width and
    // height to the system.
    if (main->x == -1) {
        mcs.x = mcs.y = appPreferences.overlappingWindows ? CW_USEDEFAULT : 0;
    } else {
        mcs.x = main->x;
        mcs.y = main->y;
    }
    mcs.cx = main->width == -1 ? CW_USEDEFAULT : main->width;
    mcs.cy = main->width == -1 ? CW_USEDEFAULT : main->height;
    mcs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    mcs.lParam = (LPARAM)sheet;
    HWND window = appState.mdiClient ? (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs) : nullptr;
    // createMessage unlinks the sheet when it refuses but does not free it, so that is done here.
    if (!window) {
        freeSheet(sheet);
        return nullptr;
    }
    markSheetModified(sheet, 0);
    if (untitled)
        sheet->flags |= SHEET_UNTITLED;
    else
        sheet->flags &= ~SHEET_UNTITLED;
    openCharsheetWindowCount++;
    loadSheetScript(sheet);
    SetFocus(window);
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

// The main window is activated last, since each window opened before would otherwise stay in front
// of it. Dialog 0 is skipped: its window exists already.
void openSheetWindows(Sheet* sheet)
{
    if (!sheet)
        return;
    for (int i = 1; i < sheet->dialogCount && i < maxSheetDialogs; i++)
        if (sheet->dialogs[i].flags & DIALOG_OPEN)
            openDlgWindow(sheet, i);
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (sheet->lists[i].flags & LIST_OPEN)
            openListWindow(sheet, i);
    if ((sheet->flags & SHEET_NOTESOPEN) && sheet->window && !sheet->notesWindow)
        openNotesWindow(sheet->window);
    if (sheet->window && appState.mdiClient)
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)sheet->window, 0);
}
