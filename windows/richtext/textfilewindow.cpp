/*
 * Runs an MDI child window around a rich-edit control that edits one plain text file. openTextFile
 * allocates the TextFileState, passes it through WM_MDICREATE to the window procedure, which keeps
 * it in the window's user data, and then streams the file in; WM_DESTROY frees it. Commands try
 * this window's table first, then the frame's help, then the shared rich-text commands. EN_CHANGE
 * sets the modified flag, which closing, saving and the save-if-modified message read. Saving
 * streams the control into a temporary file beside the target and then swaps it in, and the flags
 * are cleared after the swap has succeeded.
 */
#include "windows/richtext/textfilewindow.h"

#include <io.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/frame/frame.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/windowmenu.h"
#include "windows/printing/printrun.h"
#include "windows/richtext/richtextedit.h"

namespace {

// Help contexts: the first opens for the Help command, the second for the Help button of the Save
// As dialog.
constexpr int kTextHelpContext = 222;
constexpr int kSaveAsHelpContext = 221;
// Zero-based position, within the text menu, of the popup in which the MDI client lists its open
// windows; it must follow any reordering of that menu.
constexpr int kTextWindowMenuIndex = 3;

// What the window keeps in its user data.
struct TextFileState {
    bool loading = true;   // the file is being read: its changes are not the user's
    bool modified = false;
    bool untitled = true;   // no file name yet: Save goes to Save As
    bool unsaved = true;    // never written: Save All saves it even unchanged
    std::string path;       // full path, or the untitled name
    std::string title;      // the caption
    HFONT font = nullptr;   // owned
};

// Null before WM_CREATE has stored the state and again once WM_DESTROY has cleared it, so callers
// reached from outside the window procedure check for it.
TextFileState* stateOf(HWND window) { return (TextFileState*)GetWindowLongPtrA(window, GWLP_USERDATA); }

// Save As offers these, in this order.
const char* const kTextFileTypes[][2] = {
    {"Text File", "*.txt"},   {"Include File", "*.inc"}, {"Names File", "*.names"},
    {"Text Filter", "*.flt"}, {"Help File", "*.help"},   {"All Files", "*.*"},
};

// Carries one transfer through the rich-edit stream callbacks, which receive its address as their
// cookie; it lives on the caller's stack, as EM_STREAMIN and EM_STREAMOUT return after the last
// callback.
struct HandleStream {
    HANDLE file;
    unsigned long long bytes = 0;   // handed to or taken from the control
    bool failed = false;
};

// Feeds EM_STREAMIN one buffer at a time. At the end of the file ReadFile succeeds with 0 bytes,
// and handing 0 to the control with a return of 0 is what ends the stream normally.
DWORD CALLBACK readFromHandle(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    auto* stream = reinterpret_cast<HandleStream*>(cookie);
    DWORD got = 0;
    if (!ReadFile(stream->file, buffer, (DWORD)wanted, &got, nullptr)) {
        stream->failed = true;
        // A nonzero return stops the stream and shows up in the dwError that readText checks.
        return 1;
    }
    stream->bytes += got;
    *given = (LONG)got;
    return 0;
}

// Takes one buffer from EM_STREAMOUT. A short write, as on a full disk, counts as a failure even
// when WriteFile itself reports success, so that writeText never passes off a cut file as
// complete.
DWORD CALLBACK writeToHandle(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* taken)
{
    auto* stream = reinterpret_cast<HandleStream*>(cookie);
    DWORD written = 0;
    if (!WriteFile(stream->file, buffer, (DWORD)count, &written, nullptr) || written != (DWORD)count) {
        stream->failed = true;
        *taken = (LONG)written;
        return 1;
    }
    *taken = count;
    return 0;
}

// Fills the control from the file as plain text; false unless every byte of the file
// went in: a file the control would cut is refused rather than shown, and saved, cut.
bool readText(HWND edit, HANDLE file)
{
    LARGE_INTEGER size{};
    // The text limit is sent as size + 1 and the callbacks count in LONG, so sizes from 0x7FFFFFFF
    // up are refused before any conversion could overflow.
    if (!GetFileSizeEx(file, &size) || size.QuadPart >= 0x7FFFFFFF)
        return false;
    // The control starts with a limit of 1,000,000 characters. A file of 999,999 bytes fits under
    // it; one of exactly 1,000,000 raises the limit to 1,000,001.
    if (size.QuadPart >= 1000000)
        SendMessageA(edit, EM_EXLIMITTEXT, 0, (LPARAM)(size.QuadPart + 1));
    HandleStream stream{file};
    EDITSTREAM how{(DWORD_PTR)&stream, 0, readFromHandle};
    SendMessageA(edit, EM_STREAMIN, SF_TEXT, (LPARAM)&how);
    // The byte count catches a control that stops asking early without reporting an error: fewer
    // bytes were then taken than the file holds.
    return how.dwError == 0 && !stream.failed && stream.bytes == (unsigned long long)size.QuadPart;
}

// Streams the whole text out at the file's current position. The caller owns the handle, and on
// false also has to remove what was partly written.
bool writeText(HWND edit, HANDLE file)
{
    HandleStream stream{file};
    EDITSTREAM how{(DWORD_PTR)&stream, 0, writeToHandle};
    SendMessageA(edit, EM_STREAMOUT, SF_TEXT, (LPARAM)&how);
    return how.dwError == 0 && !stream.failed;
}

// A name "<drive><dir>txXXXXXX" no file has yet.
bool makeTempName(const std::string& drive, const std::string& dir, std::string& out)
{
    // _mktemp replaces the six X's in place. For "C:" and "\src\" the template is
    // "C:\src\txXXXXXX". A path too long for the buffer loses some of its X's, which _mktemp
    // rejects with null, so the save fails instead of writing somewhere else.
    char temp[MAX_PATH];
    snprintf(temp, sizeof temp, "%s%stxXXXXXX", drive.c_str(), dir.c_str());
    if (!_mktemp(temp))
        return false;
    out = temp;
    return true;
}

// Goes through a message so that the window procedure sets the caption from the state's title;
// call it after that title has changed.
void retitle(HWND window) { SendMessageA(window, kMsgRetitleSheetWindow, 0, 0); }

void saveCommand(HWND window) { saveTextFile(window); }
void saveAsCommand(HWND window) { saveTextFileAs(window); }
void printText(HWND window)
{
    runPrintJob(window, nullptr, IDM_PRINT_TEXT, nullptr, nullptr, nullptr, nullptr, nullptr);
}
void textHelp(HWND window) { callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kTextHelpContext); }

// A copied line is on the clipboard in both formats, so the line mode is asked for first; testing
// CF_TEXT first would paste every copied line at the caret. Plain text replaces the selection and
// can be undone, as the TRUE of EM_REPLACESEL asks.
void pasteText(HWND window)
{
    HWND edit = richEditOf(window);
    if (!OpenClipboard(appState.frameWindow))
        return;
    UINT format = IsClipboardFormatAvailable(lineModeClipboardFormat()) ? lineModeClipboardFormat()
                  : IsClipboardFormatAvailable(CF_TEXT)                 ? CF_TEXT
                                                                        : 0;
    if (!format) {
        // The clipboard is closed before each message, since no other program can open it while
        // the box waits for an answer.
        CloseClipboard();
        showMessage("No text on clipboard to paste.");
        return;
    }
    HANDLE data = GetClipboardData(format);
    const char* text = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (!text) {
        CloseClipboard();
        showMessage("Couldn't get data from clipboard");
        return;
    }
    // The block comes from any program and may lack a terminating zero, so its size bounds the
    // search for one. The text is copied because the handle belongs to the clipboard and must not
    // be used after CloseClipboard.
    std::string pasted(text, strnlen(text, GlobalSize(data)));
    GlobalUnlock(data);
    CloseClipboard();
    if (format == CF_TEXT)
        SendMessageA(edit, EM_REPLACESEL, TRUE, (LPARAM)pasted.c_str());
    else
        insertLineBelow(window, pasted);
    // Passes through textCommand like a notice from the control itself; the edit handle in lParam
    // is needed, because textCommand takes id 100 without it for an ordinary command.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kRichEditId, EN_CHANGE), (LPARAM)edit);
}

const Command kTextFileCommands[] = {
    {IDM_FILE_SAVE, saveCommand, nullptr, nullptr}, {IDM_SAVE_AS, saveAsCommand, nullptr, nullptr},
    {IDM_PASTE, pasteText, nullptr, nullptr},       {IDM_PRINT_TEMPLATE, printText, nullptr, nullptr},
    {IDM_PRINT_TEXT, printText, nullptr, nullptr},  {IDM_HELP, textHelp, nullptr, nullptr},
};

// Every command of the window is built; the frame's own reach the frame.
const std::span<const UnavailableCommand> kTextFileUnavailable;

// Returns 0 once something has taken the command and 1 when nothing has. The order matters: an id
// found both in this window's table and in the shared one, runs the handler of this window.
LRESULT textCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    TextFileState* state = stateOf(window);
    if (id == kRichEditId && lParam) {
        // Streaming the file in also raises EN_CHANGE; without the loading test a file just opened
        // would count as changed.
        if (HIWORD(wParam) == EN_CHANGE && !state->loading)
            state->modified = true;
        return 0;
    }
    if (runCommand(kTextFileCommands, window, id))
        return 0;
    if (reportUnavailableCommand(kTextFileUnavailable, id))
        return 0;
    if (frameHelpCommand(window, id, lParam))
        return 0;
    if (runCommand(richTextCommands(), window, id))
        return 0;
    return 1;
}

// Brings the menu up to date each time it is about to show. Paste is set after both table passes
// so that the clipboard's present content decides, with either format being enough.
void initTextMenu(HWND window, HMENU menu)
{
    updateRecentFilesMenu(window, menu);
    updateMenuCommands(menu, kTextFileCommands, window);
    updateMenuCommands(menu, richTextCommands(), window);
    EnableMenuItem(menu, IDM_PASTE,
                   MF_BYCOMMAND |
                       (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(lineModeClipboardFormat())
                            ? MF_ENABLED
                            : MF_GRAYED));
    greyUnavailableCommands(menu, kTextFileUnavailable);
}

// Compares class names. The buffer holds 31 characters, and a longer name that is cut to fit still
// cannot equal the 15 characters of this class.
bool isTextFileWindow(HWND window)
{
    char name[32];
    return window && GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, kTextFileClassName) == 0;
}

// Handles both sides of WM_MDIACTIVATE, `activating` being the window that gains activation. MDI
// tells the losing window first, so when one text window follows another the frame's accelerators
// set here are replaced at once by the text ones.
void activateText(HWND window, HWND activating)
{
    if (!appState.mdiClient)
        return;
    if (activating == window) {
        if (frameResources.textMenu)
            SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)frameResources.textMenu,
                         (LPARAM)GetSubMenu(frameResources.textMenu, kTextWindowMenuIndex));
        if (frameResources.textAccel)
            appState.currentAccelerators = frameResources.textAccel;
        SetFocus(richEditOf(window));
    } else {
        // Another text window installs the text menu itself, so the frame menu is not put back in
        // between. With no window left `activating` is null, which counts as not a text window and
        // restores the menu.
        if (!isTextFileWindow(activating))
            restoreFrameMenu(activating);
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
    }
    resetStatusContext();
    // WM_MDISETMENU changes the menu without drawing it; the bar must be redrawn explicitly.
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

// Whether the window may close: a changed file is offered for saving first.
bool mayClose(HWND window)
{
    TextFileState* state = stateOf(window);
    if (state->modified) {
        int answer = showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, state->path.c_str());
        // Cancel keeps the window open, and so does Yes when the save fails or its Save As dialog
        // is cancelled. No goes on and drops the changes.
        if (answer == IDCANCEL || (answer == IDYES && !saveTextFile(window)))
            return false;
    }
    // A file that has never been written has no place on disk to reopen, so its untitled name
    // stays out of the recent files.
    if (!state->unsaved && !state->path.empty())
        addRecentFile(state->path);
    return true;
}

// Messages that come before WM_CREATE or after WM_DESTROY find no state and go straight to the MDI
// default. Cases that break also end there, which WM_SIZE and WM_SETFOCUS need for MDI's own
// bookkeeping.
LRESULT CALLBACK textFileWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TextFileState* state = stateOf(window);
    if (msg == WM_CREATE && !state) {
        // For an MDI child lpCreateParams points to the MDICREATESTRUCT, whose lParam is the state
        // that openTextFile allocated.
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        state = reinterpret_cast<TextFileState*>(reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams)->lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)state);
        // A text file is plain text: pasting brings no formatting in.
        createRichEdit(window, ES_AUTOVSCROLL | ES_AUTOHSCROLL, state->font, true);
        retitle(window);
        return 0;
    }
    if (!state)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        // Cleared first, so that messages sent while the control is being destroyed no longer
        // reach a state about to be deleted. The control goes before the font because it still
        // uses that font.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (HWND edit = richEditOf(window))
            DestroyWindow(edit);
        if (state->font)
            DeleteObject(state->font);
        delete state;
        return 0;
    case WM_SIZE: {
        RECT client;
        GetClientRect(window, &client);
        SetWindowPos(richEditOf(window), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOMOVE);
        break;
    }
    case WM_SETFOCUS: SetFocus(richEditOf(window)); break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = info->ptMinTrackSize.y = 100;
        return 0;
    }
    case WM_COMMAND: textCommand(window, wParam, lParam); return 0;
    case WM_INITMENU: initTextMenu(window, (HMENU)wParam); break;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // Returning 0 keeps the window for WM_CLOSE and refuses the end of the session for
        // WM_QUERYENDSESSION. A permitted WM_CLOSE falls to the default procedure, which destroys
        // the window.
        if (!mayClose(window))
            return 0;
        if (msg == WM_QUERYENDSESSION)
            return TRUE;
        break;
    case WM_MDIACTIVATE: activateText(window, (HWND)lParam); return 0;
    case kMsgRetitleSheetWindow: SetWindowTextA(window, state->title.c_str()); return 0;
    case kMsgSaveIfModified:
        // A new window that was never written is saved even when empty and unchanged, which leads
        // to the Save As dialog.
        if (state->modified || state->unsaved)
            saveTextFile(window);
        return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findUnavailableCommand(kTextFileUnavailable, (UINT)wParam);
    default:
        // The Help button of the Save As dialog sends this registered message to the owner, this
        // window; saveTextFileAs has set the context it reads. The first test keeps an
        // unregistered value of 0 from matching WM_NULL.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

// The Save As filter index of the path's extension, counted from 1 (1 for none).
DWORD filterIndexOf(const std::string& path)
{
    // Skipping the "*" of a pattern leaves the extension to compare: "parts.inc" gives ".inc",
    // matches entry 1 and returns 2. An extension not in the table, such as ".cpp", returns 1.
    char ext[_MAX_EXT] = "";
    _splitpath(path.c_str(), nullptr, nullptr, nullptr, ext);
    if (ext[0])
        for (size_t i = 0; i < std::size(kTextFileTypes); i++)
            if (lstrcmpiA(kTextFileTypes[i][1] + 1, ext) == 0)
                return (DWORD)i + 1;
    return 1;
}

}   // namespace

bool registerTextFileClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = textFileWndProc;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kTextFileClassName;
    return RegisterClassA(&wc) != 0;
}

// Builds the state, creates the window and then fills it. Once the window exists it owns the state
// and the font. `file` is read but not closed here, so the handle remains the caller's.
HWND openTextFile(HANDLE file, const char* title, const char* path, bool isNew)
{
    if (!appState.mdiClient)
        return nullptr;
    auto* state = new TextFileState;
    forgetRichTextSearch();
    HDC dc = GetDC(nullptr);
    state->font = createEditFont(dc, readEditFont());
    ReleaseDC(nullptr, dc);
    if (isNew) {
        makeUntitledName(state->title);
        state->path = state->title;
    } else {
        // An existing file has a name and a copy on disk, so Save writes straight to its path and
        // Save All skips it until it changes.
        state->untitled = state->unsaved = false;
        state->title = title ? title : "";
        state->path = path ? path : "";
    }
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = kTextFileClassName;
    mcs.szTitle = state->title.c_str();
    mcs.hOwner = appInstance();
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    mcs.lParam = (LPARAM)state;
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!window) {
        if (state->font)
            DeleteObject(state->font);
        delete state;
        return nullptr;
    }
    HWND edit = richEditOf(window);
    // The edit control can be missing although the window exists; createRichEdit has then shown
    // its own message, so the read error is shown just when there is a control.
    if (!edit || (!isNew && file != INVALID_HANDLE_VALUE && !readText(edit, file))) {
        std::string shown = state->title;
        if (edit)
            showMessageBox(GetActiveWindow(), "Read Error", MB_ICONEXCLAMATION, "An error occurred reading %s",
                           shown.c_str());
        SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        return nullptr;
    }
    // Ends the loading phase: from here on each EN_CHANGE marks the window modified.
    state->modified = false;
    state->loading = false;
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

bool textFileModified(HWND window)
{
    TextFileState* state = stateOf(window);
    return state && state->modified;
}

// Writes to a temporary file first, so a failure while streaming leaves the existing file
// untouched. An untitled window is handed to saveTextFileAs, which calls back here once a name is
// chosen.
bool saveTextFile(HWND window)
{
    TextFileState* state = stateOf(window);
    if (!state)
        return false;
    if (state->untitled)
        return saveTextFileAs(window);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(state->path.c_str(), drive, dir, name, ext);
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails if another program has taken the name since makeTempName found it free,
    // rather than overwriting that file.
    if (makeTempName(drive, dir, temp))
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageBox(window, "Write Error", MB_ICONEXCLAMATION, "Unable to create a temporary file to save %s.",
                       state->path.c_str());
        return false;
    }
    bool written = writeText(richEditOf(window), file);
    // The file was opened without sharing, so it has to be closed before it can be deleted or
    // moved into place.
    CloseHandle(file);
    if (!written) {
        DeleteFileA(temp.c_str());
        showMessageBox(window, "Write Error", MB_ICONEXCLAMATION, "Unable to save text file.");
        return false;
    }
    if (!replaceFileWithBackup(temp.c_str(), state->path.c_str(), drive, dir, name)) {
        DeleteFileA(temp.c_str());
        showMessageBox(window, "Rename Error", MB_ICONEXCLAMATION, "Unable to rename backup of text file.");
        return false;
    }
    // Both flags are cleared here alone, after the new text stands under its final name.
    state->unsaved = false;
    state->modified = false;
    return true;
}

bool saveTextFileAs(HWND window)
{
    TextFileState* state = stateOf(window);
    if (!state)
        return false;
    std::string filter;
    // Builds the dialog's list of pairs, "Text File", zero, "*.txt", zero and so on. The
    // terminator that c_str() adds after the last pair's zero makes the double zero that ends the
    // list.
    for (const auto& type : kTextFileTypes)
        filter += std::string(type[0]) + '\0' + type[1] + '\0';
    char file[MAX_PATH] = "", title[MAX_PATH] = "";
    std::string folder;
    if (state->untitled) {
        folder = sourceDirectory;
    } else {
        lstrcpynA(file, state->path.c_str(), sizeof file);
        lstrcpynA(title, state->title.c_str(), sizeof title);
        char drive[_MAX_DRIVE], dir[_MAX_DIR];
        _splitpath(state->path.c_str(), drive, dir, nullptr, nullptr);
        folder = std::string(drive) + dir;
        // Drops the trailing separator, "C:\src\" becoming "C:\src", but keeps "C:\" with its 3
        // characters, since "C:" alone means the current folder of that drive.
        if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
    }
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = state->untitled ? 1 : filterIndexOf(state->path);
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = "Save Text File As";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP;
    // The context is swapped just for the time of the dialog, whose Help button makes the window
    // procedure read it, and is restored whether or not a name was chosen.
    int saved = appState.currentHelpContext;
    appState.currentHelpContext = kSaveAsHelpContext;
    DWORD error = 0;
    BOOL chosen = showSaveFileDialog(&ofn, &error);
    appState.currentHelpContext = saved;
    if (!chosen) {
        // An error of 0 means the user cancelled, which needs no message.
        if (error)
            showMessage("Can't get save file name (error %ld)", (long)error);
        return false;
    }
    // saveTextFile writes to the path in the state, so the new name goes in before the call.
    // `untitled` must be cleared as well, or saveTextFile would come straight back here and ask
    // again.
    state->path = file;
    state->title = title[0] ? title : file;
    state->untitled = false;
    bool written = saveTextFile(window);
    retitle(window);
    return written;
}

std::span<const Command> textFileCommands() { return kTextFileCommands; }

std::span<const UnavailableCommand> textFileUnavailableCommands() { return kTextFileUnavailable; }
