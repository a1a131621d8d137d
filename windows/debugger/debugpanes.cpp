/*
 * Draws and drives three child windows of a script debugger: script text with breakpoint and
 * execution marks, a list of variables, and a draggable bar. One window procedure finds the pane
 * object in the window's user data and passes messages to virtual handlers, whose defaults hand
 * the stored message back to Windows. Script texts live in a map under lower-cased names, and the
 * script shown is a plain pointer into that map. Scrolling and painting share topLine_ and
 * lineHeight_, so a change to either must be followed by a repaint. A pane's window has to be
 * created before text or a table is given to it, because those calls set its scroll bar and
 * invalidate it.
 */
#include "windows/debugger/debugpanes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptfile.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/debugger/debuggerwindow.h"

namespace {

const char kSourceClass[] = "RWDebugWindow";
const char kVariablesClass[] = "RWVarContext";
const char kSplitClass[] = "RWSplitBar";

constexpr COLORREF kBreakpointColor = RGB(128, 0, 0);
constexpr COLORREF kExecutionColor = RGB(0, 196, 0);

// Looks the class up first because registering the same name twice fails, and a second pane of a
// kind must still succeed.
bool registerPaneClass(const char* name, LPCSTR cursor, int background)
{
    WNDCLASSA existing;
    if (GetClassInfoA(appInstance(), name, &existing))
        return true;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and the source view toggles
    // breakpoints on that message.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = debugPaneProc;
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursorA(nullptr, cursor);
    // Win32 takes a system colour as a class brush only as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// The cast to unsigned char matters: tolower is undefined for the negative values that characters
// above 127 have where char is signed.
std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The line's text with each tab widened to the next multiple of 4 columns.
std::string expandTabs(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The width comes from the columns already written: "ab\tc" gets 2 blanks and puts c in
        // column 4, while a tab at column 4 gets a full 4. nameAt repeats this arithmetic, so a
        // new tab width has to go into both.
        if (c == '\t')
            out.append(4 - out.size() % 4, ' ');
        else
            out += c;
    }
    return out;
}

// Wider than isWordChar: it also takes the prefix characters and the backquote, so that nameAt can
// walk left to the start of a prefixed name.
bool isTipNameChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '*' || c == '@' || c == '_' || c == '`';
}

bool isWordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Copies the text up to its first zero byte. The global block belongs to this function once it is
// loaded, and is freed here after the copy.
bool readScriptText(const std::string& path, std::string& text)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    HGLOBAL block = loadScriptFile(path.c_str());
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

// The shared window procedure -----------------------------------------------------------------

LRESULT CALLBACK debugPaneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // User data is empty before WM_CREATE and again after WM_DESTROY, so messages at both ends of
    // the window's life take the default path.
    auto* pane = reinterpret_cast<DebugPane*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!pane) {
        if (msg == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            if (cs->lpCreateParams) {
                SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
                // CreateWindowExA has not returned yet, so window_ is set here for handlers that
                // run while the window is still being created.
                static_cast<DebugPane*>(cs->lpCreateParams)->window_ = window;
            }
            return 0;
        }
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    if (msg == WM_DESTROY) {
        pane->onDestroy();
        // The pane must come from new, and pointers to it held elsewhere dangle from here on. User
        // data is zeroed next so that later messages such as WM_NCDESTROY do not reach the deleted
        // object.
        delete pane;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    return pane->windowProc(msg, wParam, lParam);
}

HWND DebugPane::createWindow(const char* className, DWORD style, DWORD exStyle, int x, int y, int width, int height,
                             int id)
{
    // Passing this as the last argument is what lets debugPaneProc tie the object to the window in
    // WM_CREATE.
    window_ = CreateWindowExA(exStyle, className, "", style, x, y, width, height, parent_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), appInstance(), this);
    return window_;
}

LRESULT DebugPane::windowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The default handlers get only decoded arguments, so they pass these raw values to
    // DefWindowProcA. A message sent to the same pane from inside a handler overwrites them; an
    // override that wants the default must call it before sending anything.
    lastMessage_ = msg;
    lastWParam_ = wParam;
    lastLParam_ = lParam;
    // The cast to short keeps the sign. While the mouse is captured it can be left of or above the
    // window, and a low word of 0xFFFB must read as -5, not 65531.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (msg) {
    case WM_SIZE: return onSize(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_PAINT: return onPaint(wParam);
    case WM_GETMINMAXINFO: {
        // As large as the window can be made.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxTrackSize = info->ptMaxSize;
        return 0;
    }
    case WM_SETFONT: return onSetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam));
    case WM_KEYDOWN: return onKeyDown(static_cast<int>(wParam), lParam);
    case WM_VSCROLL: return onVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    case WM_MOUSEMOVE: return onMouseMove(wParam, x, y);
    case WM_LBUTTONDOWN: return onLButtonDown(wParam, x, y);
    case WM_LBUTTONUP: return onLButtonUp(wParam, x, y);
    case WM_LBUTTONDBLCLK: return onLButtonDblClk(wParam, x, y);
    case WM_RBUTTONDOWN: return onRButtonDown(wParam, x, y);
    default: return DefWindowProcA(window_, msg, wParam, lParam);
    }
}

LRESULT DebugPane::onKeyDown(int, LPARAM) { return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_); }
LRESULT DebugPane::onLButtonDown(WPARAM, int, int)
{
    return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_);
}
LRESULT DebugPane::onLButtonUp(WPARAM, int, int)
{
    return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_);
}
LRESULT DebugPane::onLButtonDblClk(WPARAM, int, int)
{
    return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_);
}
LRESULT DebugPane::onMouseMove(WPARAM, int, int)
{
    return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_);
}
LRESULT DebugPane::onRButtonDown(WPARAM, int, int)
{
    return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_);
}
LRESULT DebugPane::onSetFont(HFONT, BOOL) { return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_); }
LRESULT DebugPane::onSize(int, int, int) { return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_); }
LRESULT DebugPane::onPaint(WPARAM) { return DefWindowProcA(window_, lastMessage_, lastWParam_, lastLParam_); }

int DebugPane::scrollKey(int key)
{
    int code;
    switch (key) {
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_END: code = SB_BOTTOM; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_UP: code = SB_LINEUP; break;
    case VK_DOWN: code = SB_LINEDOWN; break;
    default: return 0;
    }
    // Sent rather than posted, so the scroll is finished on return, and it passes through the
    // virtual onVScroll like a click on the bar.
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    return 1;
}

LRESULT DebugPane::onVScroll(int code, int position)
{
    RECT client;
    GetClientRect(window_, &client);
    int lowest = 0, highest = 0;
    GetScrollRange(window_, SB_VERT, &lowest, &highest);
    // Whole lines that fit; the guard avoids dividing by zero.
    int page = client.bottom / (lineHeight_ > 0 ? lineHeight_ : 1);
    int d = 0;
    switch (code) {
    case SB_LINEUP: d = -1; break;
    case SB_LINEDOWN: d = 1; break;
    // Each case yields a signed number of lines to move. With topLine_ 3 and a page of 20, Page Up
    // gives -3 instead of -20; with topLine_ 90 and a highest of 100, Page Down gives 10.
    case SB_PAGEUP: d = -page < -topLine_ ? -topLine_ : -page; break;
    case SB_PAGEDOWN: d = topLine_ + page >= highest ? highest - topLine_ : page; break;
    case SB_THUMBTRACK: d = position - topLine_; break;
    case SB_TOP: d = -topLine_; break;
    case SB_BOTTOM: d = highest - topLine_; break;
    default: d = 0; break;
    }
    if (d == 0)
        return 0;
    // Line steps and thumb positions were not limited above, so the move is clamped here to keep
    // topLine_ between 0 and highest.
    if (topLine_ + d < 0)
        d = -topLine_;
    else if (topLine_ + d >= highest)
        d = highest - topLine_;
    if (d == 0)
        return 0;
    // topLine_ has to change before UpdateWindow, because the paint it triggers reads it.
    // ScrollWindow shifts the existing pixels, so just the uncovered strip is drawn anew.
    topLine_ += d;
    ScrollWindow(window_, 0, -d * lineHeight_, nullptr, nullptr);
    SetScrollPos(window_, SB_VERT, topLine_, TRUE);
    UpdateWindow(window_);
    return 0;
}

// The source view ---------------------------------------------------------------------------

SourcePane::SourcePane(HWND parent, DebuggerDlg* debugger) : DebugPane(parent), debugger_(debugger) {}

// The source view made its own font in create and so deletes it; this runs when debugPaneProc
// deletes the pane.
SourcePane::~SourcePane()
{
    if (font_)
        DeleteObject(font_);
}

HWND SourcePane::create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id)
{
    if (!registerPaneClass(kSourceClass, IDC_ARROW, COLOR_WINDOW))
        return nullptr;
    if (!createWindow(kSourceClass, style, exStyle, x, y, width, height, id))
        return nullptr;
    HDC dc = GetDC(window_);
    int logPixels = GetDeviceCaps(dc, LOGPIXELSY);
    // A negative height asks for character height without internal leading. For 10 points at 96
    // dots per inch: 96 * 10 / 72 = 13, so -13. The pitch is fixed because nameAt finds characters
    // by multiplying charWidth_.
    font_ = CreateFontA(-(logPixels * 10 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics)) {
        lineHeight_ = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
        charWidth_ = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8;
    }
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    RECT client;
    GetClientRect(window_, &client);
    // A WM_SIZE during creation was divided by the default line height, so the page is computed
    // again with the measured one.
    linesPerPage_ = client.bottom / lineHeight_;
    // Has to come last: it ends in showScript, which needs the window and linesPerPage_.
    setCurrentSource("", "");
    return window_;
}

// The result is owned by sources_. It stays valid while other scripts are added, since the map
// holds pointers and addSource reuses the object of a known name.
ScriptSource* SourcePane::findSource(const std::string& name) const
{
    auto found = sources_.find(lowered(name));
    return found == sources_.end() ? nullptr : found->second.get();
}

ScriptSource* SourcePane::addSource(const std::string& name, const char* text)
{
    ScriptSource* source = findSource(name);
    // The settings key is open just around setText; a script without a name gets a null key.
    HKEY key = name.empty() ? nullptr : openSettingsKey();
    if (!source) {
        auto made = std::make_unique<ScriptSource>();
        made->name = name;
        source = made.get();
        sources_[lowered(name)] = std::move(made);
    }
    bool shown = source == current_;
    source->setText(text, key);
    if (key)
        closeSettingsKey(key);
    // Forgetting the current script makes showScript skip its "already shown" return and reset
    // scroll range, caret and execution line for the new text.
    if (shown) {
        // New text of the script shown: its lines and scroll range change under the view.
        currentName_.clear();
        current_ = nullptr;
    }
    showScript(name);
    return source;
}

ScriptSource* SourcePane::setCurrentSource(const std::string& name, const char* text)
{
    ScriptSource* source = addSource(name, text);
    if (current_ != source) {
        current_ = source;
        currentName_ = name;
    }
    return source;
}

int SourcePane::showScript(const std::string& name)
{
    // Asking for the script already shown keeps its scroll position, caret and execution line.
    if (current_ && _stricmp(name.c_str(), currentName_.c_str()) == 0)
        return 1;
    ScriptSource* source = findSource(name);
    if (!source) {
        std::string path;
        Sheet* destination = debugger_ ? debugger_->currentDestination() : nullptr;
        // With a game system the file is looked up on its search path. Otherwise the comma
        // expression builds a path in sourceDirectory and yields true, leaving it to
        // readScriptText to find out whether the file exists.
        bool found = destination && destination->gameSystem
                         ? findOnSearchPath(destination->gameSystem, name.c_str(), path)
                         : (path = joinPath(sourceDirectory, name), true);
        std::string text;
        if (!found || !readScriptText(path, text)) {
            showMessageBox(parent_, "Can't Find Script", MB_OK | MB_ICONINFORMATION,
                           "Can't find script %s.\r\n\r\nThe debugger should be opened before any character "
                           "sheets you wish to debug.",
                           name.c_str());
            return 0;
        }
        // addSource calls back into this method, but by then the script is in the map, so the
        // second pass takes the branch below and the recursion ends.
        return addSource(name, text.c_str()) ? 1 : 0;
    }
    // Line numbers of the previous script mean nothing in this one, so the view state starts over;
    // a caret of -1 means no line is selected.
    current_ = source;
    currentName_ = name;
    executionLine_ = 0;
    topLine_ = 0;
    caretLine_ = -1;
    updateScrollRange();
    SetScrollPos(window_, SB_VERT, 0, TRUE);
    InvalidateRect(window_, nullptr, TRUE);
    return 1;
}

void SourcePane::updateScrollRange()
{
    int highest = 1;
    if (current_) {
        // The highest first line: 100 lines with 30 to a page give 71, which leaves one blank row
        // after the last line. A script of 10 lines gives -19, which becomes 1.
        highest = static_cast<int>(current_->lines.size()) - linesPerPage_ + 1;
        if (highest < 0)
            highest = 1;
    }
    SetScrollRange(window_, SB_VERT, 0, highest, TRUE);
}

bool SourcePane::hasLines() const { return current_ && !current_->text.empty() && !current_->lines.empty(); }

int SourcePane::showExecLine(const std::string& name, int line)
{
    if (line < 0)
        return 0;
    showScript(name);
    // Read after showScript, which resets executionLine_ when it switches scripts, so the old line
    // belongs to the script on screen. Both rows are repainted, one to lose the arrow and one to
    // gain it.
    int old = executionLine_;
    executionLine_ = line;
    repaintLine(old);
    repaintLine(line);
    return scrollTo(line);
}

int SourcePane::scrollTo(int line)
{
    if (line < 0)
        line = 0;
    SetScrollPos(window_, SB_VERT, line, TRUE);
    if (line < topLine_ || line >= topLine_ + linesPerPage_) {
        topLine_ = line - 2 < 0 ? 0 : line - 2;
        InvalidateRect(window_, nullptr, TRUE);
    }
    return current_ && line < static_cast<int>(current_->lines.size()) ? 1 : 0;
}

void SourcePane::repaintLine(int line)
{
    // Also drops a caret of -1, as topLine_ is not negative. A line below the page needs no test,
    // because its rectangle falls outside the client area.
    if (line < topLine_ || !window_)
        return;
    RECT r;
    GetClientRect(window_, &r);
    r.top = (line - topLine_) * lineHeight_;
    r.bottom = r.top + lineHeight_;
    InvalidateRect(window_, &r, TRUE);
}

// The line is not checked here. It must be an index into the current script's lines or -1, because
// toggleBreakpoint uses caretLine_ as an index.
void SourcePane::setCaret(int line)
{
    int old = caretLine_;
    caretLine_ = line;
    repaintLine(old);
    repaintLine(line);
}

int SourcePane::isBreakpoint(int line) const
{
    if (!current_ || line <= 0 || line >= static_cast<int>(current_->lines.size()))
        return 0;
    // A subroutine mark does not count, although onPaint draws the same dot for it.
    return (current_->lines[line].flags & kLineBreakpoint) ? 1 : 0;
}

int SourcePane::selectLineAt(int y)
{
    // Takes the keyboard focus so that the scroll keys reach this pane after a click.
    SetFocus(window_);
    if (!current_ || current_->lines.empty())
        return 0;
    int line = y / lineHeight_ + topLine_;
    if (line >= static_cast<int>(current_->lines.size()))
        return 0;
    if (line != caretLine_)
        setCaret(line);
    return 1;
}

int SourcePane::toggleBreakpoint()
{
    if (!current_ || caretLine_ < 0)
        return 0;
    std::string sub;
    int kind = current_->toggle(caretLine_, &sub);
    // Kind 2 comes with the name of a subroutine, and the debugger is told of it. The flag is read
    // after the toggle, so it shows the new state and decides between add and remove.
    if (kind == 2 && debugger_) {
        if (current_->lines[caretLine_].flags & kSubroutineMark)
            debugger_->addSubBreakpoint(sub);
        else
            debugger_->removeSubBreakpoint(sub);
    }
    repaintLine(caretLine_);
    return 1;
}

void SourcePane::markSubroutine(const std::string& name, bool on)
{
    std::string lower = lowered(name);
    // Goes through every stored script, not just the one shown, since more than one may have a
    // subroutine of this name.
    for (auto& [key, source] : sources_) {
        int line = source->subroutineLine(lower);
        if (line < 0 || line >= static_cast<int>(source->lines.size()))
            continue;
        if (on) {
            source->lines[line].flags |= kSubroutineMark;
            source->breakpointsChanged = true;
        } else {
            source->lines[line].flags &= ~kSubroutineMark;
        }
        if (source.get() == current_)
            repaintLine(line);
    }
}

void SourcePane::clearAllBreakpoints()
{
    for (auto& [key, source] : sources_)
        for (SourceLine& line : source->lines)
            line.flags &= ~(kLineBreakpoint | kSubroutineMark);
    InvalidateRect(window_, nullptr, TRUE);
}

void SourcePane::removeLineBreakpoint(const std::string& name, int line)
{
    ScriptSource* source = findSource(name);
    // The line counts from 1, as lineBreakpoints prints it, while lines counts from 0: "main: 12"
    // is index 11.
    if (!source || line < 1 || line > static_cast<int>(source->lines.size()))
        return;
    source->lines[line - 1].flags &= ~kLineBreakpoint;
    source->breakpointsChanged = true;
    if (source == current_)
        repaintLine(line - 1);
}

std::vector<std::string> SourcePane::lineBreakpoints() const
{
    std::vector<std::string> out;
    // The map's order makes the list run by lower-cased script name, then by line.
    for (const auto& [key, source] : sources_)
        for (size_t i = 0; i < source->lines.size(); i++)
            if (source->lines[i].flags & kLineBreakpoint)
                out.push_back(source->name + ": " + std::to_string(i + 1));
    return out;
}

int SourcePane::find(const std::string& name, const std::string& text)
{
    showScript(name);
    if (!current_ || current_->lines.empty())
        return -1;
    if (caretLine_ < 0)
        caretLine_ = 0;
    showBusyCursor(1);
    // The search starts from the caret, and a hit moves the caret, so repeated calls carry on from
    // the last match. The result is an index from 0, or -1.
    int line = findInSource(*current_, caretLine_, text);
    if (line >= 0) {
        // Scrolling comes first so that setCaret works out its rows from the final topLine_.
        scrollTo(line);
        setCaret(line);
    }
    showBusyCursor(0);
    return line;
}

void SourcePane::saveAllBreakpoints(HKEY key) const
{
    for (const auto& [lowerName, source] : sources_)
        if (!lowerName.empty())
            source->saveBreakpoints(key, lowerName.c_str());
}

// Works on the caret line, so the caller must have selected the clicked line first. It finds the
// character under x, walks left to the start of the run of name characters, then reads a name
// forward from there.
std::string SourcePane::nameAt(int x) const
{
    if (!current_ || caretLine_ < 0)
        return std::string();
    std::string line = current_->lineText(caretLine_);
    // The character whose cell ends beyond x (tabs take the blanks they stand for).
    int cell = textStart_;
    size_t at = line.size();
    int column = 0;
    for (size_t i = 0; i < line.size(); i++) {
        int width = line[i] == '\t' ? (4 - column % 4) : 1;
        if (cell + charWidth_ > x) {
            at = i;
            break;
        }
        cell += width * charWidth_;
        column += width;
    }
    if (at >= line.size() || !isTipNameChar(line[at]))
        return std::string();
    size_t start = at;
    while (start > 0 && isTipNameChar(line[start - 1]))
        start--;
    size_t n = line.size();
    // One leading star is dropped, so "*total" gives "total"; a star followed by something that
    // cannot start a name gives nothing.
    if (line[start] == '*') {
        start++;
        if (start >= n ||
            !(line[start] == '$' || line[start] == '@' || isalpha((unsigned char)line[start]) || line[start] == '_'))
            return std::string();
    }
    size_t end = start;
    char first = line[start];
    if (first == '$') {
        // A dollar sign counts only with a second prefix character after it, and one more @ or *
        // may follow: "$$@list[2]" gives "$$@list", while "$x" gives an empty name.
        if (start + 1 >= n || !(line[start + 1] == '@' || line[start + 1] == '*' || line[start + 1] == '$'))
            return std::string();
        end = start + 2;
        if (end < n && (line[end] == '@' || line[end] == '*'))
            end++;
        while (end < n && isWordChar(line[end]))
            end++;
    } else if (first == '@') {
        end = start + 1;
        // A name in backquotes may hold blanks: a click on "my" in "@`my name`" returns the whole
        // of it, quotes included. Without a closing quote the name runs to the end of the line.
        if (end < n && line[end] == '`') {
            size_t close = line.find('`', end + 1);
            end = close == std::string::npos ? n : close + 1;
        } else {
            while (end < n && isWordChar(line[end]))
                end++;
        }
    } else if (isalpha((unsigned char)first) || first == '_') {
        while (end < n && isWordChar(line[end]))
            end++;
    } else {
        // Runs that begin with something else, such as the digit in "12ab", are no name.
        return std::string();
    }
    return line.substr(start, end - start);
}

LRESULT SourcePane::onKeyDown(int key, LPARAM)
{
    if (debugger_)
        debugger_->removeTip();
    scrollKey(key);
    return 0;
}

LRESULT SourcePane::onLButtonDown(WPARAM, int x, int y)
{
    if (debugger_)
        debugger_->removeTip();
    // selectLineAt has to precede nameAt, which reads the caret line.
    if (!selectLineAt(y))
        return 0;
    std::string name = nameAt(x);
    if (name.empty() || !debugger_)
        return 0;
    // One line lower, so that the tip does not cover the name, and in screen coordinates.
    POINT point{x, y + lineHeight_};
    ClientToScreen(window_, &point);
    debugger_->showValueTip(point.x, point.y, name);
    return 0;
}

LRESULT SourcePane::onLButtonDblClk(WPARAM, int, int)
{
    // Needs no coordinates: the first click of the pair has already gone through onLButtonDown and
    // moved the caret.
    toggleBreakpoint();
    return 0;
}

LRESULT SourcePane::onRButtonDown(WPARAM, int x, int y)
{
    if (debugger_)
        debugger_->removeTip();
    // The caret moves before the menu opens, so a command that works on the caret line applies to
    // the line clicked.
    selectLineAt(y);
    HMENU menu = LoadMenuA(appInstance(), "DebugMenu");
    if (!menu)
        return 0;
    HMENU popup = GetSubMenu(menu, 0);
    UINT grey = hasLines() ? MF_ENABLED : MF_GRAYED;
    for (UINT id : {IDC_DBG_TOGGLE_BREAKPOINT, IDC_DBG_REMOVE_ALL, IDC_DBG_FIND, IDC_DBG_FIND_NEXT, IDC_DBG_GOTO_LINE})
        EnableMenuItem(popup, id, MF_BYCOMMAND | grey);
    POINT point{x, y};
    ClientToScreen(window_, &point);
    // The chosen command goes to parent_ as WM_COMMAND, not to this pane. Destroying the menu
    // afterwards also destroys the popup, which is its submenu.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, parent_, nullptr);
    DestroyMenu(menu);
    return 0;
}

LRESULT SourcePane::onSize(int, int, int height)
{
    // Can run during creation, before a script or the measured font exists; the default
    // lineHeight_ keeps the division valid and updateScrollRange accepts a null current_.
    linesPerPage_ = height / lineHeight_;
    updateScrollRange();
    return 0;
}

LRESULT SourcePane::onVScroll(int code, int position)
{
    // The tip sits at a fixed screen position and would no longer match the text once it scrolls.
    if (debugger_)
        debugger_->removeTip();
    return DebugPane::onVScroll(code, position);
}

LRESULT SourcePane::onPaint(WPARAM)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    // With TA_UPDATECP, TextOutA ignores its coordinates and writes from the current position,
    // moving it along. That is why the calls below pass 0, 0 and each continues where the previous
    // one ended.
    SetTextAlign(dc, TA_UPDATECP);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, OPAQUE);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    if (!hasLines()) {
        MoveToEx(dc, 2 * lineHeight_, lineHeight_, nullptr);
        TextOutA(dc, 0, 0, "No active script.", 17);
    } else {
        HBRUSH red = CreateSolidBrush(kBreakpointColor);
        HPEN redPen = CreatePen(PS_SOLID, 1, kBreakpointColor);
        HBRUSH green = CreateSolidBrush(kExecutionColor);
        HPEN greenPen = CreatePen(PS_SOLID, 1, kExecutionColor);
        int count = static_cast<int>(current_->lines.size());
        // Draws a little past the page so that a partly visible row at the bottom is filled too.
        for (int i = topLine_; i <= topLine_ + linesPerPage_ + 2 && i < count; i++) {
            int y = (i - topLine_) * lineHeight_;
            if (current_->lines[i].flags & (kLineBreakpoint | kSubroutineMark)) {
                HGDIOBJ b = SelectObject(dc, red), p = SelectObject(dc, redPen);
                Ellipse(dc, 3, y, lineHeight_ + 1, y + lineHeight_ - 2);
                SelectObject(dc, b);
                SelectObject(dc, p);
            }
            if (i == executionLine_) {
                // The arrow has its tip at the right and a notch in its tail. For 16-pixel lines b
                // is 14, r is 17 and m is y + 7, giving (17, y+7), (3, y+1), (8, y+7), (3, y+13).
                // It is drawn after the dot and so lies on top of it.
                int b = lineHeight_ - 2, r = lineHeight_ + 1, m = y + lineHeight_ / 2 - 1;
                POINT arrow[] = {{r, m}, {r - b, m - b / 2 + 1}, {r - 2 * b / 3, m}, {r - b, m + b / 2 - 1}};
                HGDIOBJ ob = SelectObject(dc, green), op = SelectObject(dc, greenPen);
                Polygon(dc, arrow, 4);
                SelectObject(dc, ob);
                SelectObject(dc, op);
            }
            // Text begins to the right of the marks, which end at about lineHeight_ + 1, so its
            // opaque background does not wipe them out.
            MoveToEx(dc, lineHeight_ + 4, y, nullptr);
            char number[24];
            int n = snprintf(number, sizeof number, "%4d: ", i + 1);
            // Only the number is highlighted; the normal colours return before the blank and the
            // text.
            if (i == caretLine_) {
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            }
            TextOutA(dc, 0, 0, number, n);
            SetTextColor(dc, text);
            SetBkColor(dc, back);
            TextOutA(dc, 0, 0, " ", 1);
            // The position reached is where column 0 of the text starts, which nameAt needs to
            // turn an x into a character.
            POINT reached;
            GetCurrentPositionEx(dc, &reached);
            textStart_ = reached.x;
            std::string shown = expandTabs(current_->lineText(i));
            if (!shown.empty())
                TextOutA(dc, 0, 0, shown.c_str(), static_cast<int>(shown.size()));
        }
        // These can be deleted because each was deselected right after use; GDI will not delete an
        // object still selected into a device context.
        DeleteObject(red);
        DeleteObject(redPen);
        DeleteObject(green);
        DeleteObject(greenPen);
    }
    SelectObject(dc, oldFont);
    EndPaint(window_, &ps);
    return 0;
}

// The variables view ---------------------------------------------------------------------------

HWND VariablePane::create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id)
{
    if (!registerPaneClass(kVariablesClass, IDC_ARROW, COLOR_WINDOW))
        return nullptr;
    return createWindow(kVariablesClass, style, exStyle, x, y, width, height, id);
}

void VariablePane::setTable(SymbolTable* table)
{
    // This only marks the area; the paint comes later and sees the new table_.
    InvalidateRect(window_, nullptr, TRUE);
    // The table is borrowed. Painting reads it at later times, so setTable must be called with
    // another table or null before it is destroyed.
    table_ = table;
    if (table) {
        SetScrollRange(window_, SB_VERT, 0, table->count, TRUE);
        // The position is kept where it still fits, so the view does not jump at each refresh: at
        // position 12 a table of 40 stays put, while a table of 5 goes back to the top.
        if (GetScrollPos(window_, SB_VERT) >= table->count) {
            SetScrollPos(window_, SB_VERT, 0, TRUE);
            topLine_ = 0;
        }
    } else {
        SetScrollPos(window_, SB_VERT, 0, TRUE);
        SetScrollRange(window_, SB_VERT, 0, 0, TRUE);
        topLine_ = 0;
    }
}

LRESULT VariablePane::onKeyDown(int key, LPARAM)
{
    scrollKey(key);
    return 0;
}

LRESULT VariablePane::onSetFont(HFONT font, BOOL redraw)
{
    // The font stays the sender's and is not deleted here, so it must outlive its use by this
    // pane. A null font means the stock GUI font.
    font_ = font;
    InvalidateRect(window_, nullptr, redraw);
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA metrics;
    if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0)
        lineHeight_ = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return 0;
}

LRESULT VariablePane::onPaint(WPARAM)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    if (table_) {
        HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        RECT client;
        GetClientRect(window_, &client);
        // One row more than fits whole: 100 pixels at 16 a line give 6 + 1, so rows up to topLine_
        // + 7 are tried.
        int last = topLine_ + client.bottom / lineHeight_ + 1;
        std::string text;
        for (int i = topLine_; i <= last && i < table_->count; i++) {
            // A row is a slot index. An empty slot yields empty text and leaves its row blank,
            // which keeps the rows in step with the scroll range.
            formatVariable(table_->slots[i], text);
            TextOutA(dc, 2, (i - topLine_) * lineHeight_, text.c_str(), static_cast<int>(text.size()));
        }
        SelectObject(dc, old);
    }
    EndPaint(window_, &ps);
    return 0;
}

// The split bar -------------------------------------------------------------------------------

HWND SplitBar::create(DWORD style, DWORD exStyle, int x, int y, int width, int height, int id)
{
    if (!registerPaneClass(kSplitClass, IDC_SIZEWE, COLOR_BTNFACE))
        return nullptr;
    return createWindow(kSplitClass, style, exStyle, x, y, width, height, id);
}

// Inverting the same rectangle twice restores the pixels, so every call that draws the track needs
// a second one with track_ unchanged to erase it. It draws on the parent because the track leaves
// the bar's own window.
void SplitBar::invertTrack()
{
    HDC dc = GetDC(parent_);
    InvertRect(dc, &track_);
    ReleaseDC(parent_, dc);
}

LRESULT SplitBar::onLButtonDown(WPARAM, int x, int y)
{
    // Capture keeps the mouse messages coming once the pointer leaves the narrow bar.
    SetCapture(window_);
    dragging_ = true;
    GetWindowRect(window_, &track_);
    // A RECT is converted as two points, from screen to parent coordinates.
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&track_), 2);
    invertTrack();
    dragStart_ = vertical_ ? x : y;
    return 0;
}

LRESULT SplitBar::onMouseMove(WPARAM, int x, int y)
{
    if (!dragging_)
        return 0;
    SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
    // Erases the old track before track_ changes. The new one is measured from the bar, which
    // stays put during the drag, so d is the whole distance and not a step: a start at x 2 and a
    // pointer at x 42 give 40.
    invertTrack();
    GetWindowRect(window_, &track_);
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&track_), 2);
    int d = (vertical_ ? x : y) - dragStart_;
    if (vertical_)
        OffsetRect(&track_, d, 0);
    else
        OffsetRect(&track_, 0, d);
    invertTrack();
    return 0;
}

LRESULT SplitBar::onLButtonUp(WPARAM, int x, int y)
{
    if (!dragging_)
        return 0;
    ReleaseCapture();
    dragging_ = false;
    invertTrack();
    int d = (vertical_ ? x : y) - dragStart_;
    // The bar does not move itself. The parent gets WM_COMMAND with the bar's id and, where a
    // control's handle would normally be, the signed distance; a click without movement sends 0.
    SendMessageA(parent_, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(window_)), static_cast<LPARAM>(d));
    return 0;
}

// Variable lines -------------------------------------------------------------------------------

void formatVariable(const Variable* variable, std::string& out)
{
    // Cleared first, so a null or nameless variable gives empty text whatever the caller's string
    // held.
    out.clear();
    if (!variable || !variable->name)
        return;
    const char* name = variable->name;
    std::string value;
    switch (variable->kind) {
    case VAR_SCALAR: {
        const ExprValue& v = variable->value;
        if (v.type == EXPR_STRING) {
            out = std::string(name) + ": \"" + (v.text ? v.text : "") + "\"";
        } else if ((v.type == EXPR_INTEGER && v.integer == 0) || (v.type == EXPR_REAL && v.real == 0.0)) {
            char number[kNumberTextSize];
            formatNumber(number, variable->adjustment);
            out = std::string(name) + ": " + number;
        } else if (v.type == EXPR_ARRAY && v.array) {
            // A scalar that holds an array is shown as that array. The inner call clears out and
            // writes the array's own name, so the scalar's name does not appear.
            formatVariable(v.array, out);
        } else {
            formatValueString(v, value);
            out = std::string(name) + ": " + value;
        }
        break;
    }
    case VAR_FUNCTION: out = std::string(name) + "()"; break;
    case VAR_ARRAY: {
        out = std::string(name) + "[" + std::to_string(variable->count) + "]";
        // Without elements just the name and count remain, as in "a[3]". Otherwise the first
        // element follows a colon and the others a comma, with strings in quotes.
        for (int i = 0; i < variable->count && variable->elements; i++) {
            out += i == 0 ? ": " : ", ";
            const ExprValue& e = variable->elements[i];
            if (e.type == EXPR_STRING) {
                out += "\"";
                out += e.text ? e.text : "";
                out += "\"";
            } else {
                formatValueString(e, value);
                out += value;
            }
        }
        break;
    }
    default: break;
    }
}
