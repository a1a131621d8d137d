/*
 * Turns printf-style arguments or string-table texts into a message box and gives back the button
 * pressed. Each showing function ends in runMessageDlgHelp, which first honours suppression, then
 * the limit of the read scope in force, and then runs the dialog with a request on its own stack.
 * The dialog procedure lays out the template for that request and ends with the button's id.
 * Suppression, scope depth, count and stop flag are plain globals, so read scopes must end in the
 * reverse order of their start.
 */
#include "services/messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"

int messagesSuppressed = 0;
bool readMessagesStopped = false;

namespace {

// The read scope in force (0: none) and the messages it has shown.
int readScopeDepth = 0;
int readMessageCount = 0;

// Includes the terminating null, hence the limit of 255 characters.
const int kShortText = 256;

// What one open message dialog keeps for itself.
struct MessageDlgState {
    // Borrowed from the stack of runMessageDlgHelp, which cannot return before the dialog is gone.
    const MessageDlgRequest* request;
    // A shared system icon from LoadIcon, so nobody destroys it.
    HICON icon;
};

// Formats in two passes: the first only measures, the second writes. The first pass uses up its
// va_list, so it works on a copy.
std::string formatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Negative means the formatting failed, zero that there is no text; both give an empty string.
    if (n <= 0)
        return std::string();
    // One extra character for the null vsnprintf writes; the resize drops it again. "abc" gives n
    // = 3, a buffer of 4 and a string of 3.
    std::string out(n + 1, '\0');
    vsnprintf(&out[0], out.size(), format, args);
    out.resize(n);
    return out;
}

// `out` must hold kShortText bytes; a longer text is cut without notice.
void formatShort(char* out, const char* format, va_list args)
{
    vsnprintf(out, kShortText, format, args);
    out[kShortText - 1] = '\0';
}

// The owner is the calling thread's active window. It may be null; the box then has no owner and
// nothing is reactivated here.
int showWithActiveOwner(const char* text, const char* title, UINT flags, DWORD helpContext)
{
    HWND active = GetActiveWindow();
    int r = runMessageDlgHelp(active, text, title, flags, helpContext);
    if (active)
        SetActiveWindow(active);
    return r;
}

// The loaded string serves as the printf format, so its conversions must match the arguments of
// each caller; the compiler cannot check this.
int showIdV(UINT flags, DWORD helpContext, UINT id, va_list args)
{
    // Starts empty so that an id without a string gives an empty message.
    char format[kShortText] = "";
    LoadStringA(appInstance(), id, format, kShortText);
    char text[kShortText];
    formatShort(text, format, args);
    return showWithActiveOwner(text, messageTitleForFlags(flags), flags, helpContext);
}

// The second hex digit of the flags selects the icon; with no icon bits the information icon is
// used.
LPCSTR iconForFlags(UINT flags)
{
    switch (flags & 0xF0) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    default: return IDI_ASTERISK;
    }
}

// Fits the template to the request: measures the text, chooses the buttons, then centres them
// below it. The text comes first because its growth moves the buttons and enlarges the dialog.
void layoutMessageDialog(HWND dlg, const MessageDlgRequest* req)
{
    HWND textCtl = GetDlgItem(dlg, IDC_MESSAGE_TEXT);
    SetWindowTextA(textCtl, req->text);
    RECT client;
    GetClientRect(textCtl, &client);
    int w = client.right, h0 = client.bottom;
    HDC dc = GetDC(textCtl);
    // A fresh DC has the system font, so the control's own font must be selected or the measured
    // height would be wrong. A null answer means the control uses the system font too.
    HFONT font = (HFONT)SendMessageA(textCtl, WM_GETFONT, 0, 0);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    RECT calc = {0, 0, w, 0};
    DrawTextA(dc, req->text, -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (oldFont)
        SelectObject(dc, oldFont);
    ReleaseDC(textCtl, dc);
    // A control 40 high whose text needs 64 gives a growth of 24. A text needing 26 gives -14,
    // taken as 0, so the dialog does not shrink below its template.
    int growth = calc.bottom - h0;
    if (growth < 0)
        growth = 0;
    else
        SetWindowPos(textCtl, nullptr, 0, 0, w, calc.bottom, SWP_NOMOVE | SWP_NOZORDER);

    SetWindowTextA(dlg, req->title ? req->title : "");

    std::vector<int> row;
    int defButton = IDOK;
    // The third hex digit names the default button: 0 the first, 0x100 the second, 0x200 the
    // third. Flags 0x203 thus give Yes, No and Cancel with Cancel as default.
    UINT def = req->flags & 0xF00;
    switch (req->flags & 0xF) {
    case MB_OKCANCEL:
        row = {IDOK, IDCANCEL};
        defButton = def ? IDCANCEL : IDOK;
        break;
    case MB_YESNOCANCEL:
        row = {IDYES, IDNO, IDCANCEL};
        defButton = def == 0 ? IDYES : def == MB_DEFBUTTON3 ? IDCANCEL : IDNO;
        break;
    case MB_YESNO:
        row = {IDYES, IDNO};
        defButton = def ? IDNO : IDYES;
        break;
    // Button sets not listed above, such as Abort/Retry/Ignore, come down to a single OK.
    default: row = {IDOK}; break;
    }
    for (int id : {IDYES, IDNO, IDOK, IDCANCEL}) {
        bool inRow = false;
        for (int r : row)
            inRow = inRow || r == id;
        if (!inRow)
            ShowWindow(GetDlgItem(dlg, id), SW_HIDE);
    }
    // Decides which button Enter presses; the style set below changes just the look.
    SendMessageA(dlg, DM_SETDEFID, defButton, 0);
    // The template marks OK as the default push button; make the chosen one look it.
    for (int id : row)
        SendDlgItemMessageA(dlg, id, BM_SETSTYLE, id == defButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    // Help joins the row after the styles are set, so it takes part in the centring but cannot
    // become the default.
    if (req->helpContext)
        row.push_back(IDC_HELP_BUTTON);
    else
        ShowWindow(GetDlgItem(dlg, IDC_HELP_BUTTON), SW_HIDE);

    // Read before any button moves: the whole row takes its height from the first button's
    // template place.
    RECT first;
    getChildWindowRect(GetDlgItem(dlg, row[0]), &first);
    int y = first.top + growth;
    int total = 0;
    for (int id : row) {
        RECT r;
        getChildWindowRect(GetDlgItem(dlg, id), &r);
        total += r.right - r.left;
    }
    // Gaps of 16 between neighbours. Two buttons 75 wide make 166; in a client area 300 wide they
    // start at 67 and 158.
    total += 16 * (int)(row.size() - 1);
    RECT dlgClient;
    GetClientRect(dlg, &dlgClient);
    int x = (dlgClient.right - total) / 2;
    for (int id : row) {
        HWND b = GetDlgItem(dlg, id);
        RECT r;
        getChildWindowRect(b, &r);
        SetWindowPos(b, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        x += (r.right - r.left) + 16;
    }
    if (growth > 0) {
        RECT wr;
        GetWindowRect(dlg, &wr);
        SetWindowPos(dlg, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top + growth, SWP_NOMOVE | SWP_NOZORDER);
    }
}

}   // namespace

// Uses the same icon digit as iconForFlags; question, information and no icon share "Message".
const char* messageTitleForFlags(UINT flags)
{
    switch (flags & 0xF0) {
    case 0x30: return "Warning";
    case 0x10: return "Error";
    default: return "Message";
    }
}

int showMessage(const char* format, ...)
{
    char text[kShortText];
    va_list args;
    va_start(args, format);
    formatShort(text, format, args);
    va_end(args);
    return showWithActiveOwner(text, "", 0, 0);
}

int showMessageId(UINT flags, UINT id, ...)
{
    va_list args;
    va_start(args, id);
    int r = showIdV(flags, 0, id, args);
    va_end(args);
    return r;
}

int showMessageIdHelp(UINT flags, DWORD helpContext, UINT id, ...)
{
    va_list args;
    va_start(args, id);
    int r = showIdV(flags, helpContext, id, args);
    va_end(args);
    return r;
}

// The formatted string lives until the dialog has closed, so the request can point into it.
int showMessageBox(HWND owner, const char* title, UINT flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    return runMessageDlg(owner, text.c_str(), title, flags);
}

int showMessageBoxHelp(HWND owner, const char* title, UINT flags, DWORD helpContext, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    return runMessageDlgHelp(owner, text.c_str(), title, flags, helpContext);
}

int runMessageDlg(HWND owner, const char* text, const char* title, UINT flags)
{
    return runMessageDlgHelp(owner, text, title, flags, 0);
}

// Saves the outer read's state, then starts a fresh count for this one.
ReadMessageScope::ReadMessageScope()
    : savedDepth_(readScopeDepth), savedCount_(readMessageCount), savedStopped_(readMessagesStopped)
{
    readScopeDepth++;
    readMessageCount = 0;
    readMessagesStopped = false;
}

// Puts the saved values back instead of counting down. If the outer read had shown 3 messages and
// a nested one ran out, the outer goes on at 3, not stopped.
ReadMessageScope::~ReadMessageScope()
{
    readScopeDepth = savedDepth_;
    readMessageCount = savedCount_;
    readMessagesStopped = savedStopped_;
}

int runMessageDlgHelp(HWND owner, const char* text, const char* title, UINT flags, DWORD helpContext)
{
    // Tested before the count, so suppressed messages do not use up a read's allowance.
    if (messagesSuppressed)
        return -1;
    if (readScopeDepth > 0) {
        // With a limit of 5, counts 0 to 4 show their message. The sixth finds 5, raises it to 6
        // and shows the closing text; later ones find 6 and return here.
        if (readMessageCount > readMessageLimit)
            return -1;
        if (readMessageCount++ == readMessageLimit) {
            readMessagesStopped = true;
            MessageDlgRequest last{MB_OK | MB_ICONEXCLAMATION,
                                   "More errors followed; the rest of the file was not read.", title ? title : "", 0};
            runModalDialog(owner, "ShowMessageDlg", showMessageDlgProc, (LPARAM)&last);
            return -1;
        }
    }
    MessageDlgRequest req{flags, text ? text : "", title ? title : "", helpContext};
    int answer = (int)runModalDialog(owner, "ShowMessageDlg", showMessageDlgProc, (LPARAM)&req);
    // Rows painted while the box was up (owner-drawn lists paint with messages held back)
    // may have come out blank; the documents are painted again now that it is gone.
    if (appState.mdiClient && IsWindow(appState.mdiClient))
        RedrawWindow(appState.mdiClient, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return answer;
}

// The state hangs on the dialog's DWLP_USER slot. Messages such as WM_SETFONT arrive before
// WM_INITDIALOG fills it, so it can be null.
INT_PTR CALLBACK showMessageDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<MessageDlgState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* req = reinterpret_cast<const MessageDlgRequest*>(lParam);
        state = new MessageDlgState{req, LoadIconA(nullptr, iconForFlags(req->flags))};
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)state);
        // Layout may make the dialog taller, so centring has to follow it.
        layoutMessageDialog(dlg, req);
        centerOverFrame(dlg);
        return TRUE;
    }
    case WM_PAINT:
        if (state) {
            HWND iconCtl = GetDlgItem(dlg, IDC_MESSAGE_ICON);
            // Lets the control finish its own painting first; done later, that would wipe out the
            // icon.
            UpdateWindow(iconCtl);
            HDC dc = GetDC(iconCtl);
            DrawIcon(dc, 0, 0, state->icon);
            ReleaseDC(iconCtl, dc);
        }
        // The zero result leaves the message to the dialog manager, which validates the window;
        // otherwise WM_PAINT would keep coming.
        return defaultDlgProc(dlg, msg, wParam, lParam);
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
            // A click has notification code 0 in the high word, so wParam equals the id. Esc
            // arrives as IDCANCEL too.
            EndDialog(dlg, wParam);
        } else if (id == IDC_HELP_BUTTON && state && state->request->helpContext) {
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, state->request->helpContext);
        }
        return TRUE;
    }
    // Frees the state and clears the slot, since WM_NCDESTROY still follows and would read it.
    case WM_DESTROY:
        delete state;
        SetWindowLongPtrA(dlg, DWLP_USER, 0);
        return defaultDlgProc(dlg, msg, wParam, lParam);
    default: return defaultDlgProc(dlg, msg, wParam, lParam);
    }
}

int showOutOfMemory() { return showMessageId(0x10, IDS_NO_MEMORY); }

// The string must take a string and then an int, in this order.
int showInternalError(const char* sourceFile, int line)
{
    return showMessageId(0x10, IDS_INTERNAL_ERROR, sourceFile, line);
}

HCURSOR showBusyCursor(int on)
{
    if (!appPreferences.showHourGlass)
        return nullptr;
    return setWaitCursor(on);
}

int getSystemErrorText(DWORD code, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // System texts may hold inserts such as %1; no arguments are given for them, so they must be
    // left as they are.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, size, nullptr);
    // On failure the caller still gets a terminated, empty string.
    if (n == 0)
        buffer[0] = '\0';
    return (int)n;
}
