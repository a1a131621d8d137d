/*
 * Implements a pair of owner-drawn arrow buttons and a separate one-line text control with a
 * picture at its right end. The two share nothing but the drawing services: the buttons use
 * bitmaps loaded once for the program, the control a picture counted by its users. Each control
 * keeps its state in a heap object whose address lies in the window's extra bytes from WM_CREATE
 * to WM_DESTROY. The window procedure fetches that object and hands it to the helpers, which
 * change the text, selection or focus, move the caret and invalidate the window; painting then
 * draws from the state alone.
 */
#include "windows/sheets/spin.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "services/appstate.h"
#include "services/windowutil.h"

const char kSpinControlClass[] = "SPINCONTROL";

namespace {

// The spin buttons' arrows, shared by every dialog that shows spin buttons.
struct SpinButtonBitmaps {
    HBITMAP up = nullptr;
    HBITMAP down = nullptr;
    SIZE upSize = {0, 0};
    SIZE downSize = {0, 0};
};
SpinButtonBitmaps buttonBitmaps;

// The spin control's picture, loaded with the first control and deleted with the last.
HBITMAP spinPicture = nullptr;
SIZE spinPictureSize = {0, 0};
// Raised by createSpinControl and lowered by destroySpinControl; the picture exists only while
// this is above zero.
int spinPictureUsers = 0;

const UINT kFlagFocus = 0x1;       // the control has the focus
// Set by painting with the focus, cleared by painting without it and by changeFocus. setSelection
// skips the repaint only while it is set.
const UINT kFlagShown = 0x2;       // the display shows the current focus state
const UINT kFlagMouseDown = 0x4;   // the left button went down in the control

const DWORD kStyleRightAligned = 0x2;

// What one spin control shows, kept in its window long 0.
struct SpinControl {
    std::string text;
    // Creation stores the full window size, WM_SIZE the client size + 2. With a one-pixel border
    // they agree: a window 100 wide has a client width of 98.
    int width = 0;           // client width + 2
    int height = 0;          // client height + 2
    HFONT font = nullptr;    // null: the system font
    int pictureX = 0;        // width - picture width - 1
    int textY = 0;           // (height - text height) / 2
    UINT drawFlags = 0;      // DrawText flags of the unfocused text
    HWND parent = nullptr;   // receives the notifications
    int id = 0;              // the control id
    DWORD style = 0;         // the creation style
    int selStart = 0;        // selection start; never beyond the text
    int selEnd = 0;          // selection end, where the caret is; never beyond the text
    int limit = 0;           // EM_LIMITTEXT's limit
    int textHeight = 0;      // height of a line in the font
    int firstVisible = 0;    // the text does not scroll, so always 0
    UINT flags = 0;          // kFlag...
};

// Null until createSpinControl has stored the state and again once destroySpinControl has cleared
// it, as the extra bytes start at zero.
SpinControl* stateOf(HWND window) { return reinterpret_cast<SpinControl*>(GetWindowLongPtrA(window, 0)); }

// A device context of the window with the control's font selected for as long as it lives.
class FontDC {
public:
    FontDC(HWND window, HFONT font) : window_(window), dc_(GetDC(window))
    {
        // With a null font nothing is selected and old_ stays null, so the destructor has nothing
        // to put back.
        old_ = font ? SelectObject(dc_, font) : nullptr;
    }
    ~FontDC()
    {
        if (old_)
            SelectObject(dc_, old_);
        ReleaseDC(window_, dc_);
    }
    // A copy would release the same device context twice.
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_;
};

int lineHeight(HDC dc)
{
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight;
}

int prefixWidth(HDC dc, const std::string& text, int count)
{
    SIZE size = {0, 0};
    if (count > 0)
        GetTextExtentPoint32A(dc, text.c_str(), count, &size);
    return size.cx;
}

// Centres one line: height 22 and text height 16 give textY 3. Must run again whenever the font or
// the height changes.
void measureText(HWND window, SpinControl& s)
{
    FontDC fdc(window, s.font);
    s.textHeight = lineHeight(fdc.dc());
    s.textY = (s.height - s.textHeight) / 2;
}

int caretX(HWND window, const SpinControl& s)
{
    FontDC fdc(window, s.font);
    // The 1 is the left margin at which painting starts the focused text. That text is drawn from
    // the left even in a right-aligned control, so the caret fits it.
    return 1 + prefixWidth(fdc.dc(), s.text, s.selEnd);
}

// Sent, not posted: the parent handles the notification before this returns. Callers update the
// state first, so the parent sees the new text or focus.
void notifyParent(HWND window, const SpinControl& s, WORD code)
{
    if (s.parent)
        SendMessageA(s.parent, WM_COMMAND, (WPARAM)s.id, MAKELPARAM(LOWORD((UINT_PTR)window), code));
}

// Moves the selection (both ends already within the text). Moving an empty selection
// to another empty one only moves the caret.
void setSelection(HWND window, SpinControl& s, int start, int end)
{
    // Going from 3..3 to 4..4 changes no highlighted pixel, so moving the caret is enough. Going
    // from 2..5 to 4..4 must repaint to remove the highlight.
    bool caretOnly = s.selStart == s.selEnd && start == end && (s.flags & kFlagShown);
    s.selStart = start;
    s.selEnd = end;
    // The caret exists only between changeFocus's creating and destroying it.
    if (s.flags & kFlagFocus)
        SetCaretPos(caretX(window, s), s.textY);
    if (!caretOnly)
        InvalidateRect(window, nullptr, TRUE);
}

// The caret position a click at x gives: before the first character whose middle lies
// right of x.
int positionAt(HWND window, const SpinControl& s, int x)
{
    FontDC fdc(window, s.font);
    int length = (int)s.text.size();
    int left = 1;
    for (int i = 0; i < length; ++i) {
        int right = 1 + prefixWidth(fdc.dc(), s.text, i + 1);
        // With characters 10 wide the first spans 1 to 11 and its middle is 6: x = 5 gives
        // position 0, x = 6 gives 1. A click beyond the last middle gives the text's length.
        if ((left + right) / 2 > x)
            return i;
        left = right;
    }
    return length;
}

// Draws characters from..to and advances x by their width, so the next segment joins on. An empty
// segment draws nothing and leaves x alone.
void drawSegment(HDC dc, int& x, int y, const std::string& text, int from, int to, int textColour, int backColour)
{
    if (to <= from)
        return;
    SetTextColor(dc, GetSysColor(textColour));
    SetBkColor(dc, GetSysColor(backColour));
    TextOutA(dc, x, y, text.c_str() + from, to - from);
    SIZE size;
    GetTextExtentPoint32A(dc, text.c_str() + from, to - from, &size);
    x += size.cx;
}

void paintSpinControl(HWND window, HDC dc, SpinControl& s)
{
    RECT client;
    GetClientRect(window, &client);
    // Without a picture pictureX lies beyond the client area: client width 98 gives width 100 and
    // pictureX 99, cut back to 98 here.
    RECT textArea = {0, 0, std::min<LONG>(s.pictureX, client.right), client.bottom};
    FillRect(dc, &textArea, GetSysColorBrush(COLOR_WINDOW));

    int saved = SaveDC(dc);
    if (s.font)
        SelectObject(dc, s.font);
    IntersectClipRect(dc, textArea.left, textArea.top, textArea.right, textArea.bottom);
    SetBkMode(dc, OPAQUE);
    if (s.flags & kFlagFocus) {
        // The selection may run backwards, as EM_SETSEL takes its ends in either order. From 5 to
        // 2 draws 0..2 plain, 2..5 highlighted and the rest plain.
        int from = std::min(s.selStart, s.selEnd), to = std::max(s.selStart, s.selEnd);
        int length = (int)s.text.size();
        int x = 1;
        drawSegment(dc, x, s.textY, s.text, 0, from, COLOR_WINDOWTEXT, COLOR_WINDOW);
        drawSegment(dc, x, s.textY, s.text, from, to, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT);
        drawSegment(dc, x, s.textY, s.text, to, length, COLOR_WINDOWTEXT, COLOR_WINDOW);
    } else {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        RECT line = {1, s.textY, textArea.right, s.textY + s.textHeight};
        DrawTextA(dc, s.text.c_str() + s.firstVisible, (int)s.text.size() - s.firstVisible, &line, s.drawFlags);
    }
    // Puts back font, colours and clipping together. It must come before the picture, which lies
    // outside the clipped text area.
    RestoreDC(dc, saved);

    if (spinPicture)
        drawBitmapMasked(dc, spinPicture, s.pictureX, 0);
    if (s.flags & kFlagFocus)
        s.flags |= kFlagShown;
    else
        s.flags &= ~kFlagShown;
}

LRESULT createSpinControl(HWND window, const CREATESTRUCTA* cs)
{
    auto* s = new (std::nothrow) SpinControl;
    // A result of -1 makes the window's creation fail. The picture's user count has not been
    // raised yet and the window has no state, so nothing needs undoing.
    if (!s)
        return -1;
    try {
        s->text = cs->lpszName ? cs->lpszName : "";
    } catch (const std::bad_alloc&) {
        delete s;
        return -1;
    }
    if (spinPictureUsers++ == 0) {
        BITMAP info = {};
        spinPicture = loadBitmapInfo("spin", &info);
        spinPictureSize = {info.bmWidth, info.bmHeight};
    }
    s->parent = cs->hwndParent;
    s->id = (int)(INT_PTR)cs->hMenu;
    s->style = (DWORD)cs->style;
    s->width = cs->cx;
    s->height = cs->cy;
    s->pictureX = s->width - spinPictureSize.cx - 1;
    s->drawFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((s->style & kStyleRightAligned) ? DT_RIGHT : 0);
    // The window owns the state from here on; destroySpinControl frees it.
    SetWindowLongPtrA(window, 0, (LONG_PTR)s);
    measureText(window, *s);
    return 0;
}

void destroySpinControl(HWND window)
{
    SpinControl* s = stateOf(window);
    // Cleared before the delete, so messages that still arrive during destruction get default
    // handling instead of a dangling pointer. The font is not deleted: WM_SETFONT only lends it.
    SetWindowLongPtrA(window, 0, 0);
    delete s;
    if (spinPictureUsers > 0 && --spinPictureUsers == 0 && spinPicture) {
        DeleteObject(spinPicture);
        spinPicture = nullptr;
        spinPictureSize = {0, 0};
    }
}

// The caret is shared by the thread's windows, so it is created on gaining the focus and destroyed
// on losing it. The whole window is repainted because focused and unfocused text are drawn
// differently.
void changeFocus(HWND window, SpinControl& s, bool focused)
{
    if (focused) {
        s.flags |= kFlagFocus;
        CreateCaret(window, nullptr, 1, s.textHeight);
        SetCaretPos(caretX(window, s), s.textY);
        ShowCaret(window);
    } else {
        s.flags &= ~kFlagFocus;
        HideCaret(window);
        DestroyCaret();
    }
    s.flags &= ~kFlagShown;
    InvalidateRect(window, nullptr, TRUE);
    notifyParent(window, s, focused ? kSpinNotifySetFocus : kSpinNotifyKillFocus);
}

LRESULT setSpinText(HWND window, SpinControl& s, const char* text)
{
    try {
        s.text = text ? text : "";
    } catch (const std::bad_alloc&) {
        // The old text and its selection stay as they were.
        return FALSE;
    }
    // The new text may be shorter: a caret left at 5 in a text of one character would make
    // painting read past its end.
    s.selStart = s.selEnd = 0;
    if (s.flags & kFlagFocus)
        SetCaretPos(caretX(window, s), s.textY);
    InvalidateRect(window, nullptr, TRUE);
    notifyParent(window, s, kSpinNotifyTextSet);
    return TRUE;
}

// Moves on from the caret end and drops any selection: with 2..5 selected, Left gives 4..4. The
// caret stops at 0 and at the text's length; other keys get default handling.
LRESULT keyDown(HWND window, SpinControl& s, WPARAM key, LPARAM lParam)
{
    int length = (int)s.text.size();
    int caret;
    switch (key) {
    case VK_HOME: caret = 0; break;
    case VK_END: caret = length; break;
    case VK_LEFT: caret = std::max(0, s.selEnd - 1); break;
    case VK_RIGHT: caret = std::min(length, s.selEnd + 1); break;
    default: return DefWindowProcA(window, WM_KEYDOWN, key, lParam);
    }
    setSelection(window, s, caret, caret);
    return 0;
}

}   // namespace

bool loadSpinBitmaps()
{
    // Loading again must not leak the bitmaps already held.
    freeSpinBitmaps();
    BITMAP info = {};
    buttonBitmaps.up = loadBitmapInfo("upBtn", &info);
    if (buttonBitmaps.up)
        buttonBitmaps.upSize = {info.bmWidth, info.bmHeight};
    info = {};
    buttonBitmaps.down = loadBitmapInfo("dnBtn", &info);
    if (buttonBitmaps.down)
        buttonBitmaps.downSize = {info.bmWidth, info.bmHeight};
    return buttonBitmaps.up && buttonBitmaps.down;
}

void freeSpinBitmaps()
{
    if (buttonBitmaps.up)
        DeleteObject(buttonBitmaps.up);
    if (buttonBitmaps.down)
        DeleteObject(buttonBitmaps.down);
    // Null handles and zero sizes let a second call find nothing to delete.
    buttonBitmaps = SpinButtonBitmaps();
}

SIZE spinBitmapSize(bool down) { return down ? buttonBitmaps.downSize : buttonBitmaps.upSize; }

int createSpinButtons(HWND parent, int upId, int downId, HWND control, bool narrow, LONG_PTR userData)
{
    RECT r;
    getChildWindowRect(control, &r);
    int height = r.bottom - r.top;
    if (narrow) {
        r.right -= height / 2 + 2;
        SetWindowPos(control, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int x = r.right - 1;
    int half = height / 2;
    // A control from 10 to 110 across and 20 to 42 down, narrowed, ends at 97, so x is 96 and half
    // is 11. With an up bitmap 9 wide the buttons are 15 wide. Up covers rows 20 to 31 and down 31
    // to 41, so their borders share row 31.
    int width = std::max<int>(half, buttonBitmaps.upSize.cx + 6);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | BS_OWNERDRAW;

    HWND up = CreateWindowA("button", "", style, x, r.top, width, half + 1, parent, (HMENU)(INT_PTR)upId, appInstance(),
                            nullptr);
    if (!up)
        return 0;
    HWND down = CreateWindowA("button", "", style, x, r.top + half, width, half, parent, (HMENU)(INT_PTR)downId,
                              appInstance(), nullptr);
    if (userData) {
        SetWindowLongPtrA(up, GWLP_USERDATA, userData);
        if (down)
            SetWindowLongPtrA(down, GWLP_USERDATA, userData);
    }
    return down != nullptr;
}

void drawCenteredBitmap(HDC dc, const RECT& rect, HBITMAP bitmap, SIZE size, DWORD rop)
{
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    int x = rect.left + (rect.right - rect.left - size.cx) / 2;
    int y = rect.top + (rect.bottom - rect.top - size.cy) / 2;
    BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, rop);
    // The bitmap must leave the memory context before that is deleted, so that it can be selected
    // or deleted elsewhere later.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void drawSpinButton(const DRAWITEMSTRUCT* item, bool down)
{
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));

    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    RECT picture = r;
    if (item->itemState & ODS_SELECTED) {
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right, r.top);
        OffsetRect(&picture, 1, 1);
    } else {
        MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        LineTo(dc, r.right - 1, r.bottom - 1);
        // LineTo leaves out its end point, so the line aims one above the top to include the
        // corner pixel. The highlight below stops short of that corner for the same reason,
        // leaving it in shadow.
        LineTo(dc, r.right - 1, r.top - 1);
        HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        SelectObject(dc, highlight);
        MoveToEx(dc, r.left, r.bottom - 2, nullptr);
        LineTo(dc, r.left, r.top);
        LineTo(dc, r.right - 1, r.top);
        // Takes the highlight pen out of the device context, as a selected pen must not be
        // deleted.
        SelectObject(dc, shadow);
        DeleteObject(highlight);
    }
    SelectObject(dc, oldPen);
    DeleteObject(shadow);

    HBITMAP arrow = down ? buttonBitmaps.down : buttonBitmaps.up;
    if (arrow) {
        COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        drawCenteredBitmap(dc, picture, arrow, down ? buttonBitmaps.downSize : buttonBitmaps.upSize, SRCCOPY);
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
    }
}

bool registerSpinControlClass()
{
    WNDCLASSA existing;
    if (GetClassInfoA(appInstance(), kSpinControlClass, &existing))
        return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = spinControlWndProc;
    // Room for the state pointer that stateOf reads at offset 0.
    wc.cbWndExtra = sizeof(SpinControl*);
    wc.hInstance = appInstance();
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kSpinControlClass;
    return RegisterClassA(&wc) != 0;
}

LRESULT CALLBACK spinControlWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE)
        return createSpinControl(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    // Messages that come before WM_CREATE, such as WM_NCCREATE, find no state and take the default
    // path.
    SpinControl* s = stateOf(window);
    if (!s)
        return DefWindowProcA(window, msg, wParam, lParam);

    switch (msg) {
    case WM_DESTROY: destroySpinControl(window); return 0;
    case WM_SIZE:
        s->width = LOWORD(lParam) + 2;
        s->height = HIWORD(lParam) + 2;
        s->pictureX = s->width - spinPictureSize.cx - 1;
        measureText(window, *s);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS: changeFocus(window, *s, true); return 0;
    case WM_KILLFOCUS: changeFocus(window, *s, false); return 0;
    case WM_SETTEXT: return setSpinText(window, *s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: {
        // Returns the number of characters copied, as GetWindowText expects.
        if (wParam == 0 || !lParam)
            return 0;
        // wParam counts the terminator: a buffer of 4 takes "123" of "12345" and returns 3.
        size_t n = std::min<size_t>(s->text.size(), wParam - 1);
        char* out = reinterpret_cast<char*>(lParam);
        memcpy(out, s->text.data(), n);
        out[n] = '\0';
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)s->text.size();
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Drawing over a visible caret would leave traces of it. Hides add up, so each needs its
        // matching ShowCaret.
        if (s->flags & kFlagFocus)
            HideCaret(window);
        paintSpinControl(window, dc, *s);
        if (s->flags & kFlagFocus)
            ShowCaret(window);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paintSpinControl(window, (HDC)wParam, *s); return 0;
    case WM_SETCURSOR: {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(window, &pt);
        SetCursor(LoadCursorA(nullptr, pt.x < s->pictureX ? IDC_IBEAM : IDC_ARROW));
        return 1;
    }
    case WM_SETFONT:
        s->font = (HFONT)wParam;
        measureText(window, *s);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    // Keeps dialog keyboard handling from using the arrow keys to change controls, so that keyDown
    // receives them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = (DWORD)s->selStart;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = (DWORD)s->selEnd;
        return MAKELRESULT(s->selStart, s->selEnd);
    case EM_SETSEL: {
        // Both ends are kept within the text, so that painting never reads past it.
        int length = (int)s->text.size();
        // Both ends come packed in lParam, unlike a standard edit control's wParam and lParam. In
        // a text of 5, low word 0 and high word 0xFFFF select 0..5.
        int start = std::min<int>(LOWORD(lParam), length);
        int end = std::min<int>(HIWORD(lParam), length);
        setSelection(window, *s, start, end);
        return 0;
    }
    case EM_LIMITTEXT: s->limit = (int)wParam; return 0;
    // The text changes only through WM_SETTEXT, so there is nothing to undo, and the clipboard
    // commands do nothing.
    case EM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: return 0;
    case WM_KEYDOWN: return keyDown(window, *s, wParam, lParam);
    case WM_LBUTTONDOWN: {
        // Comes first because gaining the focus creates the caret that setSelection then moves.
        SetFocus(window);
        int x = GET_X_LPARAM(lParam);
        if (x < s->pictureX) {
            int caret = positionAt(window, *s, x);
            setSelection(window, *s, caret, caret);
        }
        // Brings the button's release here even when the mouse has left the window by then.
        SetCapture(window);
        s->flags |= kFlagMouseDown;
        return 0;
    }
    case WM_LBUTTONUP:
        // Releases the capture only when the press was taken here.
        if (s->flags & kFlagMouseDown)
            ReleaseCapture();
        s->flags &= ~kFlagMouseDown;
        return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}
