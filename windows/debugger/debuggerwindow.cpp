/*
 * Shows a running script in a modeless window and holds it at chosen statements. The hooks
 * setSource, pushFrame, traceLine and popFrame record where the run is, and state_ decides whether
 * one of them calls stop(). That function keeps the script waiting in a message loop of its own
 * until a command handler changes state_. current_ is the innermost call and frames_ holds the
 * ones around it. While the script runs freely the views are only marked stale, and the next stop
 * rebuilds them. A close asked for during a stop has to wait until that loop has ended, because
 * the loop still uses the dialog.
 */
#include "windows/debugger/debuggerwindow.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "items/attrlookup.h"
#include "items/selectitemwindow.h"
#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/debugger/debugdialogs.h"
#include "windows/debugger/debugpanes.h"
#include "windows/frame/tooltip.h"

namespace {

constexpr int kDebuggerHelp = 261;
const char kNoScript[] = "<none>";

// The one debugger, owned here: openDebugger makes it and closeDebugger deletes it.
DebuggerDlg* instance = nullptr;

// Every pixel of the bottom-right pixel's colour takes the button face colour.
void makeTransparent(HBITMAP bitmap)
{
    BITMAP info;
    if (!GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Read once before the loop, since the loop repaints the corner pixel as well.
    COLORREF key = GetPixel(dc, info.bmWidth - 1, info.bmHeight - 1);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < info.bmHeight; y++)
        for (int x = 0; x < info.bmWidth; x++)
            if (GetPixel(dc, x, y) == key)
                SetPixel(dc, x, y, face);
    // A bitmap can be selected into only one device context at a time, so it is released here
    // before a button draws with it.
    SelectObject(dc, old);
    DeleteDC(dc);
}

// The child's rectangle in the dialog's client coordinates, as creating and moving child windows
// need it. MapWindowPoints takes the rectangle as two points, its corners.
RECT childRect(HWND dialog, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SymbolTable* sheetTable(Sheet* sheet) { return sheet ? sheet->symbols : nullptr; }

// Copies the loaded block up to its first zero byte. The block belongs to this function, which
// frees it whether or not the lock succeeds.
bool readChosenScript(const char* path, std::string& text)
{
    HGLOBAL block = loadScriptFile(path);
    if (!block)
        return false;
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
        text = p;
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return true;
}

}   // namespace

DebuggerDlg* debuggerInstance() { return instance; }

DebuggerDlg::DebuggerDlg() : BaseDialog("Debugger", appState.frameWindow, kDebuggerHelp)
{
    accelerators_ = LoadAcceleratorsA(appInstance(), "DEBUGACCEL");
}

// A button does not own the image set with BM_SETIMAGE, so the bitmaps are deleted here. Entries
// that failed to load are null.
DebuggerDlg::~DebuggerDlg()
{
    for (HBITMAP bitmap : bitmaps_)
        if (bitmap)
            DeleteObject(bitmap);
}

// Initialisation ----------------------------------------------------------------------------------

INT_PTR DebuggerDlg::onInitDialog()
{
    // The template's source and tab controls serve as placeholders: each is measured and
    // destroyed, and the real window is created in its place under the same id.
    HWND dialog = window();
    RECT sourceRect = childRect(dialog, getItem(IDC_DBG_SOURCE));
    DestroyWindow(getItem(IDC_DBG_SOURCE));
    source_ = new SourcePane(dialog, this);
    if (!source_->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0,
                         sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
                         sourceRect.bottom - sourceRect.top, IDC_DBG_SOURCE)) {
        // The source pane is the one part that cannot be missing: openDebugger gives up when
        // sourceView() is null. The split bar and the variable pane may fail, and code using them
        // checks for null.
        delete source_;
        source_ = nullptr;
        return FALSE;
    }

    RECT tabRect = childRect(dialog, getItem(IDC_DBG_TABS));
    DestroyWindow(getItem(IDC_DBG_TABS));
    // Takes its top from the source pane rather than from its own placeholder, so that the two
    // line up.
    tabs_ = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, tabRect.left,
                            sourceRect.top, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top, dialog,
                            reinterpret_cast<HMENU>(IDC_DBG_TABS), appInstance(), nullptr);
    if (appState.dialogFont)
        SendMessageA(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(appState.dialogFont), FALSE);

    split_ = new SplitBar(dialog);
    // The bar fills the gap between the source pane's right edge and the left edge of the tabs.
    if (!split_->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, sourceRect.right, sourceRect.top,
                        tabRect.left - sourceRect.right, sourceRect.bottom - sourceRect.top, IDC_DBG_SPLIT)) {
        delete split_;
        split_ = nullptr;
    }

    RECT display = childRect(dialog, tabs_);
    // With FALSE the message turns the control's window rectangle into the area inside its tabs,
    // where the variable pane goes.
    SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    display.top += 16;
    display.bottom -= 8;
    variables_ = new VariablePane(dialog);
    if (variables_->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0,
                           display.left, display.top, display.right - display.left, display.bottom - display.top,
                           IDC_DBG_VARIABLES)) {
        // The variable pane is a sibling of the tab control, not its child, and lies over it. It
        // has to be on top in the z-order or the tabs would cover it.
        SetWindowPos(variables_->window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (appState.dialogFont)
            SendMessageA(variables_->window(), WM_SETFONT, reinterpret_cast<WPARAM>(appState.dialogFont), FALSE);
    } else {
        delete variables_;
        variables_ = nullptr;
    }

    // Each entry joins a control id with its layout flags, and 0 ends the table. A change in width
    // goes to the source pane alone; the other three keep their width and move right.
    static const DWORD layout[] = {IDC_DBG_SOURCE | LayoutStretchWidth | LayoutStretchHeight,
                                   IDC_DBG_VARIABLES | LayoutStretchHeight | LayoutMoveRight,
                                   IDC_DBG_TABS | LayoutStretchHeight | LayoutMoveRight,
                                   IDC_DBG_SPLIT | LayoutStretchHeight | LayoutMoveRight, 0};
    setLayout(layout);

    HKEY key = openSettingsKey();
    subBreakpoints_.loadSetting(key, setting::subBreakpoints.name);
    scriptBreakpoints_.loadSetting(key, setting::scriptBreakpoints.name);
    char position[setting::debugWindowPosition.size];
    readSetting(key, setting::debugWindowPosition, position);
    closeSettingsKey(key);
    int left = 0, top = 0, width = 0, height = 0;
    // The setting holds left, top, width and height: "40 30 800 600" puts an 800 by 600 window at
    // 40, 30. With fewer than four numbers, or a width or height that is not positive, the window
    // stays where it was created.
    if (sscanf(position, "%d %d %d %d", &left, &top, &width, &height) == 4 && (left || top || width || height) &&
        width > 0 && height > 0)
        MoveWindow(dialog, left, top, width, height, FALSE);

    // The two arrays run in parallel: the bitmap at an index belongs to the button at the same
    // index.
    const char* names[] = {"godbg", "stepin", "stepout", "stepover", "breakpoint"};
    const int buttons[] = {IDC_DBG_GO, IDC_DBG_STEP_INTO, IDC_DBG_STEP_OUT, IDC_DBG_STEP_OVER,
                           IDC_DBG_TOGGLE_BREAKPOINT};
    for (int i = 0; i < 5; i++) {
        bitmaps_[i] = LoadBitmapA(appInstance(), names[i]);
        if (!bitmaps_[i])
            continue;
        makeTransparent(bitmaps_[i]);
        SendDlgItemMessageA(dialog, buttons[i], BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmaps_[i]));
    }

    stackList_ = getItem(IDC_DBG_STACK);
    selectScript("");
    EnableWindow(stackList_, FALSE);
    setChecked(IDC_DBG_STEPPING, BST_CHECKED);
    rebuildTabs();
    return 1;
}

INT_PTR DebuggerDlg::onActivate(int state, int, HWND)
{
    // The shared state names this window and its accelerators only while it is active. The loop in
    // stop() does not depend on that and translates the accelerators itself.
    if (state != WA_INACTIVE) {
        appState.debuggerWindow = window();
        appState.debuggerAccelerators = accelerators_;
    } else {
        appState.debuggerWindow = nullptr;
        appState.debuggerAccelerators = nullptr;
    }
    return 1;
}

void DebuggerDlg::onDestroy()
{
    removeTip();
    HKEY key = openSettingsKey();
    // A minimised window's rectangle is not its normal one, so the position saved earlier is kept.
    if (!IsIconic(window())) {
        RECT r;
        GetWindowRect(window(), &r);
        char text[setting::debugWindowPosition.size];
        snprintf(text, sizeof text, setting::rectFormat, static_cast<int>(r.left), static_cast<int>(r.top),
                 static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
        writeSetting(key, setting::debugWindowPosition, text);
    }
    subBreakpoints_.saveSetting(key, setting::subBreakpoints.name);
    scriptBreakpoints_.saveSetting(key, setting::scriptBreakpoints.name);
    // The line breakpoints exist only in the source pane, so they are saved before the pointer is
    // dropped below.
    if (source_)
        source_->saveAllBreakpoints(key);
    closeSettingsKey(key);
    // Cleared only if the entry is this window's own.
    if (appState.debuggerWindow == window()) {
        appState.debuggerWindow = nullptr;
        appState.debuggerAccelerators = nullptr;
    }
    if (openScriptDebugger == this)
        openScriptDebugger = nullptr;
    // The panes delete themselves with their windows.
    source_ = nullptr;
    variables_ = nullptr;
    split_ = nullptr;
    BaseDialog::onDestroy();
}

// The hooks -----------------------------------------------------------------------------------

void DebuggerDlg::setSource(const char* file, const char* text)
{
    // Once closing has begun the hooks do nothing, so the script can finish without being watched.
    if (state_ == kDebugClosing || !source_ || !file)
        return;
    // A newly added text carries no marks for the subroutine breakpoints, so all of them are
    // applied to it again.
    source_->addSource(file, text);
    for (const std::string& name : subBreakpoints_.entries())
        source_->markSubroutine(name, true);
    selectScript(file);
}

// Enters a call: the caller's frame goes onto frames_ and current_ becomes the new one. The first
// call pushes the blank frame that current_ started with, so frames_[0] is no real call. When Main
// has called Roll, frames_ holds the blank frame and Main, and current_ is Roll. Returns 0 when
// the frame was not taken.
int DebuggerDlg::pushFrame(const char* entry, const char* file, int line, SymbolTable* table, SymbolTable* locals,
                           Sheet* source, Sheet* destination)
{
    if (state_ == kDebugClosing)
        return 0;
    if (!entry || !file || !table || !source || !destination) {
        showMessage("Error setting script: NULL parameter.");
        return 0;
    }
    frames_.push_back(current_);
    current_ = DebugFrame{entry, file, table, locals, source, destination, 0, static_cast<int>(frames_.size())};
    // Updating the views at every call would slow a free run, so they are only marked as out of
    // date.
    if (state_ == kDebugRunning) {
        stale_ = true;
    } else {
        std::string text = current_.entry + ":" + current_.file;
        // The new call's row is the last one. With the blank frame and Main in frames_ the size is
        // 2, so Roll goes to row 1, below Main.
        int at = static_cast<int>(frames_.size()) - 1;
        SendMessageA(stackList_, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(stackList_, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        selectScript(current_.file);
        source_->showScript(current_.file);
        rebuildTabs();
    }
    ScriptSource* script = source_->sourceNamed(current_.file);
    // The hooks count lines from 1, the source pane's vector from 0.
    int first = line - 1;
    bool lineBreak = script && first > 0 && first < static_cast<int>(script->lines.size()) &&
                     (script->lines[first].flags & kLineBreakpoint);
    // A call stops on entry for a breakpoint on its line, its subroutine or its script. state_ has
    // to change first, because stop() returns at once while it is kDebugRunning.
    if (lineBreak || subBreakpoints_.contains(current_.entry) || scriptBreakpoints_.contains(current_.file)) {
        state_ = kDebugStepping;
        stop(current_.file, first, nullptr);
        // closeDebugger deletes this object, so no member may be used after it.
        if (closePending_)
            closeDebugger();
    }
    return 1;
}

void DebuggerDlg::traceLine(const char* file, int line, const char* errorText)
{
    if (state_ == kDebugClosing)
        return;
    if (tip_)
        removeTip();
    line -= 1;
    // Kept in the frame, so that the call stack can later show where each caller stands.
    current_.line = line;
    if (state_ == kDebugRunning) {
        bool breakHere = false;
        // Step Over sets stepDepth_ to the present depth and Step Out to one less. Stepping over
        // at depth 2 lets the statements of a called subroutine pass at depth 3 and stops at the
        // next one at depth 2 or less. After Go the value is -1, which no depth matches.
        if (stepDepth_ >= 0 && static_cast<int>(frames_.size()) <= stepDepth_) {
            breakHere = true;
        } else if (line > 0 && file) {
            // The same file as the last statement's in nearly every call.
            if (!traceSource_ || traceFile_ != file) {
                traceSource_ = source_ ? source_->sourceNamed(file) : nullptr;
                traceFile_ = file;
            }
            breakHere = traceSource_ && line < static_cast<int>(traceSource_->lines.size()) &&
                        (traceSource_->lines[line].flags & kLineBreakpoint);
        }
        // A script error stops the run even when it is running freely. In the stepping state this
        // whole test is skipped and each statement stops.
        if (!breakHere && !errorText)
            return;
    }
    state_ = kDebugStepping;
    stop(file ? file : "", line, errorText);
    // Last for the same reason as in pushFrame: the object may be gone afterwards.
    if (closePending_)
        closeDebugger();
}

// Leaves a call and makes its caller current again, with the local table passed in replacing the
// one stored in the frame. With no frame left it only clears the views.
void DebuggerDlg::popFrame(SymbolTable* locals)
{
    if (state_ == kDebugClosing)
        return;
    if (frames_.empty()) {
        source_->showScript("");
        selectScript("");
        rebuildTabs();
        return;
    }
    current_ = frames_.back();
    current_.localTable = locals;
    frames_.pop_back();
    // A free run leaves the views alone here too, except when the outermost call ends. Then
    // frames_ is empty, and the code below brings the window up to date, since no later stop may
    // come to do it.
    if (state_ == kDebugRunning && !frames_.empty()) {
        stale_ = true;
        return;
    }
    if (stale_) {
        refresh();
        return;
    }
    // The views were current, so removing the last row is enough. With two rows, row 1 goes and
    // row 0 is selected; with one, the index is -1, which clears the selection.
    int count = static_cast<int>(SendMessageA(stackList_, CB_GETCOUNT, 0, 0));
    if (count > 0)
        SendMessageA(stackList_, CB_DELETESTRING, static_cast<WPARAM>(count - 1), 0);
    SendMessageA(stackList_, CB_SETCURSEL, static_cast<WPARAM>(count - 2), 0);
    source_->showScript(current_.file);
    selectScript(current_.file);
    rebuildTabs();
}

// The stop ------------------------------------------------------------------------------------

void DebuggerDlg::stop(const std::string& file, int line, const char* errorText)
{
    // The callers set kDebugStepping first; in these two states nothing would end the wait
    // properly.
    if (state_ == kDebugRunning || state_ == kDebugClosing)
        return;
    HWND dialog = window();
    setChecked(IDC_DBG_STEPPING, BST_CHECKED);
    stopped_ = true;
    EnableWindow(stackList_, TRUE);
    // Whatever step led here is finished; a later Go must not stop because of its depth.
    stepDepth_ = -1;
    if (IsIconic(dialog))
        ShowWindow(dialog, SW_RESTORE);
    SetActiveWindow(dialog);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SetFocus(source_->window());
    // The views have to match the frames before the line is marked and the scope shown.
    if (stale_)
        refresh();
    selectScript(file);
    source_->showExecLine(file, line);
    source_->setCaret(line);
    showCurrentScope();
    if (errorText)
        runMessageDlg(dialog, errorText, "Script Error", MB_OK | MB_ICONSTOP);
    HWND frame = appState.frameWindow;
    HWND selectItem = selectItemWindowHandle();
    // Disabled as a modal dialog would do it, so that the user cannot work in these windows while
    // the script is held in the middle of a statement.
    if (frame)
        EnableWindow(frame, FALSE);
    if (selectItem)
        EnableWindow(selectItem, FALSE);

    bool quit = false;
    WPARAM quitCode = 0;
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is quitting: let the run end unwatched, and quit after it.
            quit = true;
            quitCode = msg.wParam;
            state_ = kDebugClosing;
            break;
        }
        if (got < 0)
            break;
        // Accelerators come first, before the dialog's own key handling can take the keys.
        if (accelerators_ && TranslateAcceleratorA(dialog, accelerators_, &msg))
            continue;
        // IsDialogMessage would use the arrow keys to move between controls. These keys go
        // straight to the focused window instead, so that the source pane can scroll and move its
        // caret.
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT || msg.wParam == VK_END ||
                                          msg.wParam == VK_HOME || msg.wParam == VK_UP || msg.wParam == VK_DOWN)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Handlers do not end the loop themselves; they set state_, which is tested after each
        // message handled as dialog input. Go, Step Over and Step Out all set kDebugRunning. Other
        // commands leave the state alone, so the wait goes on.
        if (state_ == kDebugRunning || state_ == kDebugStepInto || state_ == kDebugClosing)
            break;
    }

    // kDebugStepInto only serves to leave the loop. Left in place, it would end the next stop
    // after its first message; as kDebugStepping it makes the next statement stop.
    if (state_ == kDebugStepInto)
        state_ = kDebugStepping;
    // Either window may have been destroyed while the loop ran.
    if (frame && IsWindow(frame))
        EnableWindow(frame, TRUE);
    if (selectItem && IsWindow(selectItem))
        EnableWindow(selectItem, TRUE);
    // Cleared before returning, since the calling hook may now close the debugger.
    stopped_ = false;
    EnableWindow(stackList_, FALSE);
    // GetMessage has taken WM_QUIT off the queue, so it is posted again for the program's outer
    // loop.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

// Views -----------------------------------------------------------------------------------------

void DebuggerDlg::refresh()
{
    stale_ = false;
    rebuildStackList();
    source_->showScript(current_.file);
    selectScript(current_.file);
    rebuildTabs();
}

void DebuggerDlg::rebuildStackList()
{
    SendMessageA(stackList_, CB_RESETCONTENT, 0, 0);
    auto add = [this](const DebugFrame& f) {
        std::string text = f.entry + ":" + f.file;
        SendMessageA(stackList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    };
    // Starts at 1 to leave out the blank frame in frames_[0], so row i shows frames_[i + 1] and
    // the last row shows current_.
    for (size_t i = 1; i < frames_.size(); i++)
        add(frames_[i]);
    if (!frames_.empty())
        add(current_);
    int count = static_cast<int>(SendMessageA(stackList_, CB_GETCOUNT, 0, 0));
    // An empty list gives -1, which means no selection.
    SendMessageA(stackList_, CB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
}

// Makes one tab for each symbol table in reach, with scopes_ and scopeTitles_ in tab order, so
// that a tab's index finds its table. A scope without a table keeps its tab and has a null entry.
void DebuggerDlg::rebuildTabs()
{
    scopes_.clear();
    scopeTitles_.clear();
    SendMessageA(tabs_, TCM_DELETEALLITEMS, 0, 0);
    auto add = [this](const char* title, SymbolTable* table) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(title);
        SendMessageA(tabs_, TCM_INSERTITEMA, scopes_.size(), reinterpret_cast<LPARAM>(&item));
        scopes_.push_back(table);
        scopeTitles_.push_back(title);
    };
    add("Script", current_.scriptTable);
    add("Local", current_.localTable);
    // When a script works on one sheet, a single tab stands for both ends, giving three tabs
    // instead of four.
    if (current_.source == current_.destination) {
        add("Charsheet", sheetTable(current_.source));
    } else {
        add("Src", sheetTable(current_.source));
        add("Dst", sheetTable(current_.destination));
    }
    // The chosen tab is kept from stop to stop if it still exists. After "Dst", index 3, a frame
    // with three tabs falls back to 0.
    if (currentTab_ >= static_cast<int>(scopes_.size()))
        currentTab_ = 0;
    SendMessageA(tabs_, TCM_SETCURSEL, static_cast<WPARAM>(currentTab_), 0);
    // TCM_SETCURSEL sends no selection notification, so the variable pane is filled directly.
    showCurrentScope();
}

std::vector<std::string> DebuggerDlg::tabTitles() const { return scopeTitles_; }

void DebuggerDlg::showCurrentScope()
{
    if (variables_ && currentTab_ >= 0 && currentTab_ < static_cast<int>(scopes_.size()))
        variables_->setTable(scopes_[currentTab_]);
}

void DebuggerDlg::selectScript(const std::string& name)
{
    HWND list = getItem(IDC_DBG_SCRIPTS);
    const char* shown = name.empty() ? kNoScript : name.c_str();
    LRESULT at = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown));
    if (at == CB_ERR)
        at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown));
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

std::string DebuggerDlg::selectedScript() const
{
    HWND list = getItem(IDC_DBG_SCRIPTS);
    LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return std::string();
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length <= 0)
        return std::string();
    // One more character for the terminating zero that CB_GETLBTEXT writes. The text is cut at
    // that zero afterwards, since the length reported may be larger than the real one.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
    return text == kNoScript ? std::string() : text;
}

void DebuggerDlg::showStackEntry()
{
    LRESULT at = SendMessageA(stackList_, CB_GETCURSEL, 0, 0);
    int count = static_cast<int>(SendMessageA(stackList_, CB_GETCOUNT, 0, 0));
    if (at == CB_ERR || at < 0)
        return;
    // Turns a row back into its frame as rebuildStackList laid them out. With A, B and C on the
    // stack, row 0 is frames_[1], A, and row 2 is current_, C.
    const DebugFrame* frame = nullptr;
    if (at == count - 1)
        frame = &current_;
    else if (static_cast<size_t>(at) + 1 < frames_.size())
        frame = &frames_[at + 1];
    if (!frame)
        return;
    selectScript(frame->file);
    source_->showExecLine(frame->file, frame->line);
}

INT_PTR DebuggerDlg::onNotify(WPARAM wParam, LPARAM)
{
    // The notification's code is not tested: whatever the tab control reports, the selected tab is
    // read again and its table shown.
    if (LOWORD(wParam) == IDC_DBG_TABS) {
        int at = static_cast<int>(SendMessageA(tabs_, TCM_GETCURSEL, 0, 0));
        if (at >= 0 && at < static_cast<int>(scopes_.size())) {
            currentTab_ = at;
            showCurrentScope();
        }
    }
    return 1;
}

// Moves the bar by the distance, positive to the right. The source pane grows by it while the tabs
// and the variable pane shrink, their right edges staying in place.
void DebuggerDlg::moveSplit(int distance)
{
    if (distance == 0 || !split_)
        return;
    HWND dialog = window();
    RECT bar = childRect(dialog, split_->window());
    OffsetRect(&bar, distance, 0);
    RECT client;
    GetClientRect(dialog, &client);
    // The bar must stay this far from both sides, or the move is dropped entirely. With scroll
    // bars 17 pixels wide the margin is 51.
    int margin = 3 * GetSystemMetrics(SM_CXHSCROLL);
    if (bar.left < margin || bar.right > client.right - margin)
        return;
    MoveWindow(split_->window(), bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, TRUE);
    RECT r = childRect(dialog, source_->window());
    MoveWindow(source_->window(), r.left, r.top, r.right - r.left + distance, r.bottom - r.top, TRUE);
    for (HWND w : {variables_ ? variables_->window() : nullptr, tabs_}) {
        if (!w)
            continue;
        r = childRect(dialog, w);
        MoveWindow(w, r.left + distance, r.top, r.right - r.left - distance, r.bottom - r.top, TRUE);
    }
}

// The source pane gives up the width when the window narrows, so the smallest width is that of the
// variable pane plus three scroll bars, or the layout's own minimum if larger. Windows can send
// this message before the panes and the layout exist, hence the null checks.
INT_PTR DebuggerDlg::onGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    int width = 0;
    if (variables_) {
        RECT r;
        GetClientRect(variables_->window(), &r);
        width = r.right + 3 * GetSystemMetrics(SM_CXHSCROLL);
    }
    if (layout() && layout()->minWidth() > width)
        width = layout()->minWidth();
    info->ptMinTrackSize.x = width;
    if (layout())
        info->ptMinTrackSize.y = layout()->minHeight();
    return 0;
}

// Value tips -------------------------------------------------------------------------------------

void DebuggerDlg::removeTip()
{
    if (tip_) {
        DestroyWindow(tip_);
        tip_ = nullptr;
    }
}

void DebuggerDlg::showTip(int x, int y, const std::string& text)
{
    removeTip();
    // The position comes in screen coordinates, but the tip is a child of the dialog.
    POINT point{x, y};
    ScreenToClient(window(), &point);
    tip_ = CreateWindowA(kToolTipClass, text.c_str(), WS_CHILD | WS_VISIBLE, point.x, point.y, 10, 10, window(),
                         nullptr, appInstance(), nullptr);
    // The tip overlaps the panes, which are its siblings.
    if (tip_)
        BringWindowToTop(tip_);
}

void DebuggerDlg::showValueTip(int x, int y, const std::string& clicked)
{
    // Names are only looked up, never evaluated: built-in calls have side effects.
    std::string rest = clicked;
    // A two-character prefix picks the sheet: "$*" the source, "$@" the destination, "$$" none in
    // particular. "$@Strength" leaves "Strength" to be looked up in the destination's table alone.
    SymbolTable* scope = nullptr;
    bool scoped = false;
    if (rest.size() >= 2 && rest[0] == '$') {
        if (rest[1] == '*')
            scope = sheetTable(current_.source), scoped = true;
        else if (rest[1] == '@')
            scope = sheetTable(current_.destination), scoped = true;
        else if (rest[1] == '$')
            scoped = false;
        rest.erase(0, 2);
    }
    std::string tip;
    // A remaining "@" refers to an item, looked up from the item context of the chosen sheet, or
    // of the source sheet when no prefix chose one. A backquoted name is taken as an option:
    // "@`Max Uses`" looks for "Max Uses". If this finds nothing, the name is tried as a variable
    // below.
    if (!rest.empty() && rest[0] == '@') {
        SymbolTable* table = scoped ? scope : sheetTable(current_.source);
        if (table && table->itemContext) {
            Item* item = table->itemContext;
            // Zeroed because freeValue below runs even when the lookup found nothing and may have
            // left it untouched.
            ExprValue value{};
            int found = 0;
            if (rest.size() > 1 && rest[1] == '`') {
                std::string option;
                for (char c : rest.substr(1))
                    if (c != '`')
                        option += c;
                char text[256];
                found = findItemOptionValue(option.c_str(), table->owner, item, text, sizeof text, &value, 0);
            } else {
                found = resolveItemReference(item, rest.c_str() + 1, &value);
            }
            if (found) {
                std::string shown;
                formatValueString(value, shown);
                tip = clicked + ": " + shown;
            }
            freeValue(value);
        }
    }
    if (tip.empty()) {
        Variable* variable = nullptr;
        if (scoped) {
            variable = scope ? findVariable(scope, rest.c_str()) : nullptr;
        } else {
            // Without a chosen sheet the first table that knows the name wins, so a local variable
            // hides a script or sheet variable of the same name.
            for (SymbolTable* table : {current_.localTable, current_.scriptTable, sheetTable(current_.source),
                                       sheetTable(current_.destination)})
                if (table && (variable = findVariable(table, rest.c_str())) != nullptr)
                    break;
        }
        if (variable)
            formatVariable(variable, tip);
    }
    if (!tip.empty())
        showTip(x, y, tip);
}

// Breakpoints -----------------------------------------------------------------------------------

void DebuggerDlg::addSubBreakpoint(const std::string& name)
{
    // The name list makes later calls stop, while the mark shows it in the source pane; both
    // change together here and in the removal.
    subBreakpoints_.add(name);
    source_->markSubroutine(name, true);
}

void DebuggerDlg::removeSubBreakpoint(const std::string& name)
{
    subBreakpoints_.remove(name);
    source_->markSubroutine(name, false);
}

void DebuggerDlg::addScriptBreakpoint(const std::string& name) { scriptBreakpoints_.add(name); }

void DebuggerDlg::removeScriptBreakpoint(const std::string& name) { scriptBreakpoints_.remove(name); }

void DebuggerDlg::removeLineBreakpoint(const std::string& name, int line) { source_->removeLineBreakpoint(name, line); }

void DebuggerDlg::removeAllBreakpoints()
{
    // Any answer but Yes, Cancel included, keeps them all.
    if (showMessageBox(window(), "Remove All Breakpoints?", MB_YESNOCANCEL | MB_ICONQUESTION, "%s",
                       "Do you want to remove all breakpoints?") != IDYES)
        return;
    subBreakpoints_.clear();
    scriptBreakpoints_.clear();
    source_->clearAllBreakpoints();
}

// Commands ---------------------------------------------------------------------------------------

void DebuggerDlg::findNext()
{
    // With no text to repeat, the Find dialog asks for one and does the search itself.
    if (findText_.empty()) {
        if (runDebugFindDialog(window(), *this) == IDOK)
            SetFocus(source_->window());
        return;
    }
    if (source_->find(selectedScript(), findText_) < 0)
        showMessageBox(window(), "Not Found", MB_OK | MB_ICONINFORMATION, "Could not find the text \"%s\".",
                       findText_.c_str());
    else
        SetFocus(source_->window());
}

void DebuggerDlg::gotoLine()
{
    int number = runGotoLineDialog(window());
    if (number < 0)
        return;
    if (source_->scrollTo(number - 1) && number >= 1)
        source_->setCaret(number - 1);
}

void DebuggerDlg::openFile()
{
    char path[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window();
    // Descriptions and patterns alternate, each ending in a zero. The literal's own final zero
    // supplies the second one that closes the list.
    ofn.lpstrFilter = "Script File\0*.script;*.cnv;*.scp\0Text File\0*.txt\0All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = sourceDirectory.c_str();
    ofn.lpstrTitle = "Open File";
    ofn.lpstrDefExt = "scp";
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    appState.currentHelpContext = kDebuggerHelp;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        // An error of 0 means the user cancelled, which needs no message.
        if (error)
            showMessageBox(window(), "Error", MB_OK | MB_ICONSTOP, "Can't open file (error %ld)",
                           static_cast<long>(error));
        return;
    }
    std::string text;
    if (!readChosenScript(path, text))
        return;
    std::string name = scriptDisplayName(path);
    setSource(name.c_str(), text.c_str());
    // setSource adds the text and selects its name, and this call makes the pane show it from the
    // first line.
    source_->showExecLine(name, 0);
}

// The commands that let the script go on only set state_ and, for a step, the depth; the loop in
// stop() acts on them once the message has been handled.
INT_PTR DebuggerDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    int code = HIWORD(wParam);
    switch (id) {
    case IDCANCEL:
        state_ = kDebugClosing;
        // Posted rather than sent, so that this handler has returned before the frame deals with
        // it. The state set above already releases a stopped run.
        if (appState.frameWindow && PostMessageA(appState.frameWindow, kMsgCloseDebugger, 0, 0))
            break;
        // No frame to ask: a stopped run closes it once its loop has ended.
        if (stopped_)
            closePending_ = true;
        else
            closeDebugger();
        return 1;
    case IDC_DBG_STEP_INTO:
        state_ = kDebugStepInto;
        setChecked(IDC_DBG_STEPPING, BST_CHECKED);
        break;
    case IDC_DBG_GO:
        state_ = kDebugRunning;
        setChecked(IDC_DBG_STEPPING, BST_UNCHECKED);
        break;
    case IDC_DBG_TOGGLE_BREAKPOINT: source_->toggleBreakpoint(); break;
    // The bar passes the distance it was dragged in lParam.
    case IDC_DBG_SPLIT: moveSplit(static_cast<int>(lParam)); break;
    case IDC_DBG_STEP_OVER:
        stepDepth_ = static_cast<int>(frames_.size());
        state_ = kDebugRunning;
        setChecked(IDC_DBG_STEPPING, BST_UNCHECKED);
        break;
    case IDC_DBG_STEP_OUT:
        // One level up is the caller. With no frames the depth stays at 0 rather than becoming -1,
        // which stands for no step.
        stepDepth_ = frames_.empty() ? 0 : static_cast<int>(frames_.size()) - 1;
        state_ = kDebugRunning;
        setChecked(IDC_DBG_STEPPING, BST_UNCHECKED);
        break;
    case IDC_DBG_STACK:
        if (code == CBN_SELCHANGE)
            showStackEntry();
        break;
    case IDC_DBG_FIND:
        if (runDebugFindDialog(window(), *this) == IDOK)
            SetFocus(source_->window());
        break;
    case IDC_DBG_FIND_NEXT: findNext(); break;
    case IDC_DBG_SCRIPTS:
        if (code == CBN_SELCHANGE)
            source_->showScript(selectedScript());
        break;
    case IDC_DBG_GOTO_LINE: gotoLine(); break;
    case IDC_DBG_BREAKPOINTS: runBreakpointsDialog(window(), *this); break;
    case IDC_DBG_REMOVE_ALL: removeAllBreakpoints(); break;
    case IDC_DBG_OPEN_FILE: openFile(); break;
    case IDC_DBG_STEPPING:
        // During a free run, ticking the box stops at the next statement. The box is then set
        // again, so a click cannot clear it; only Go and the steps out or over do that.
        if (state_ == kDebugRunning)
            state_ = kDebugStepping;
        setChecked(IDC_DBG_STEPPING, BST_CHECKED);
        break;
    default: break;
    }
    return 1;
}

// Entry points -----------------------------------------------------------------------------------

void openDebugger()
{
    // A run already under way has calls that the debugger never saw pushed, so it cannot join in
    // the middle.
    if (isScriptRunning())
        return;
    if (instance) {
        HWND window = instance->window();
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
        SetActiveWindow(window);
        return;
    }
    // The tab control and tip classes must be registered before windows of them are created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    registerToolTipClass();
    auto* dialog = new DebuggerDlg();
    instance = dialog;
    if (!dialog->create() || !dialog->sourceView()) {
        // Read first, because destroying the window could change the last error.
        DWORD error = GetLastError();
        if (dialog->window())
            DestroyWindow(dialog->window());
        showMessage("Error: %d", static_cast<int>(error));
        delete dialog;
        instance = nullptr;
        return;
    }
    ShowWindow(dialog->window(), SW_SHOW);
    // Set only once the window is complete, so a failed opening leaves no debugger behind here.
    openScriptDebugger = dialog;
}

void closeDebugger()
{
    DebuggerDlg* dialog = instance;
    if (!dialog)
        return;
    if (dialog->isStopped()) {
        // The stopped run's loop still uses it: release the run, close after.
        dialog->requestClose();
        return;
    }
    // Both pointers are cleared before the window goes, so that nothing reaches a dialog being
    // destroyed. DestroyWindow comes before the delete because onDestroy saves the position and
    // breakpoints from the object's members.
    instance = nullptr;
    if (openScriptDebugger == dialog)
        openScriptDebugger = nullptr;
    if (IsWindow(dialog->window()))
        DestroyWindow(dialog->window());
    delete dialog;
}

// True when the exit must be refused. Only a stopped run prevents it, since its loop is still on
// the call stack; a debugger window that is merely open does not.
bool refuseExitWhileDebugging(HWND frame)
{
    if (!instance || !instance->isStopped())
        return false;
    showMessageBox(frame, "Debugger Active", MB_OK | MB_ICONSTOP, "%s",
                   "The debugger must be closed before the application can exit.");
    return true;
}
