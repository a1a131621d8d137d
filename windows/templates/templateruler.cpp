/*
 * Implements the ruler shown above a text object in the template editor, where tab stops, indents
 * and line gaps are set with the mouse. Each window keeps its template and object in its extra
 * bytes, while bitmaps and drag state are shared by all rulers. A press picks what is dragged and
 * captures the mouse, moves update it, and the release commits it. Tabs and indents carry just a
 * pixel offset until the release, but a gap is rewritten in the object's list on each move. The
 * class must be registered before a ruler is created.
 */
#include "windows/templates/templateruler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/appstate.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/frame/frame.h"
#include "windows/templates/templateregions.h"

namespace {

// The first four match the tab kinds 0 to 3, so a tab's kind serves directly as its bitmap index.
// kBitmapNames follows the same order.
enum { BMP_TAB_LEFT, BMP_TAB_RIGHT, BMP_TAB_CENTRE, BMP_TAB_DECIMAL, BMP_LEFT_INDENT, BMP_FIRST_INDENT, BMP_COUNT };
const char* const kBitmapNames[BMP_COUNT] = {"tableft", "tabright", "tabcent", "tabdec", "indntlft", "indnt1st"};

// What the current drag moves; RULER_NONE means that no drag is under way.
enum { RULER_NONE = 0, RULER_TAB = 1, RULER_LEFT_INDENT = 2, RULER_FIRST_INDENT = 3, RULER_GAP = 4 };

// One set of drag state is enough for all rulers, because the mouse is captured by one window at a
// time.
struct RulerShared {
    HBITMAP bitmaps[BMP_COUNT] = {};
    // The sizes stay filled in after the bitmaps are deleted. Before the first ruler exists they
    // are zero.
    BITMAP info[BMP_COUNT] = {};
    // Number of ruler windows alive: the first loads the bitmaps and the last one frees them.
    int live = 0;
    int mode = RULER_NONE;
    // Index of the dragged tab stop or gap, or -1.
    int index = -1;
    int pressX = 0;
    // Pixels by which the dragged tab or indent is shown away from its stored position.
    int offset = 0;
    // Window x of the end of a gap that stays fixed while the other end follows the mouse.
    int anchorX = 0;
};
RulerShared ruler;

constexpr int kTemplateSlot = 0;
// The second pointer lies right behind the first; registerRulerClass reserves room for both.
constexpr int kObjectSlot = sizeof(LONG_PTR);

// Null until WM_CREATE has stored it and again after WM_DESTROY, as is the object below.
PrintTemplate* rulerTemplate(HWND window)
{
    return reinterpret_cast<PrintTemplate*>(GetWindowLongPtrA(window, kTemplateSlot));
}
TemplateObject* rulerObject(HWND window)
{
    return reinterpret_cast<TemplateObject*>(GetWindowLongPtrA(window, kObjectSlot));
}

// The left tab's bitmap stands for all four kinds in every measurement, so they should be of equal
// size.
int tabWidth() { return ruler.info[BMP_TAB_LEFT].bmWidth; }
int tabHeight() { return ruler.info[BMP_TAB_LEFT].bmHeight; }
int indentWidth() { return ruler.info[BMP_LEFT_INDENT].bmWidth; }
int firstIndentHeight() { return ruler.info[BMP_FIRST_INDENT].bmHeight; }

// Truncates, so a round trip can lose a little: at 96 pixels per inch, 567 twips become 37 pixels,
// and those become 555 twips.
int toPixels(PrintTemplate* tmpl, int twips) { return twips * tmpl->pixelsPerInchX / 1440; }
int toTwips(PrintTemplate* tmpl, int pixels) { return pixels * 1440 / std::max(1, tmpl->pixelsPerInchX); }

// Together with the x used in place, this puts the ruler's right end one pen width inside the
// object's extent.
int rulerWidth(const TemplateObject* object)
{
    return object->extent.right + rulerMargin() - object->extent.left - 2 * object->style.penPixels;
}

// Sits directly above the object. The zero mark, one margin in from the window's edge, falls on
// the inner side of the object's left pen.
void place(HWND window)
{
    PrintTemplate* tmpl = rulerTemplate(window);
    TemplateObject* object = rulerObject(window);
    if (!tmpl || !object)
        return;
    int x = object->extent.left + object->style.penPixels - rulerMargin() - tmpl->scroll.x;
    int y = object->extent.top - tmpl->scroll.y - kRulerHeight;
    MoveWindow(window, x, y, rulerWidth(object), kRulerHeight, TRUE);
}

// Draws n + 1 pixels, centred on the row of numbers: 11 covers rows 3 to 14, 4 covers rows 7 to 11
// and 2 covers rows 8 to 10. LineTo leaves out its end point.
void tick(HDC dc, int x, int n)
{
    MoveToEx(dc, x, 14 - n - (11 - n) / 2, nullptr);
    LineTo(dc, x, 15 - (11 - n) / 2);
}

RECT tabMarkerArea(int x) { return {x - tabWidth() / 2, 23 - tabHeight(), x + tabWidth() / 2 + 1, kRulerHeight}; }
RECT indentMarkerArea(int x) { return {x, 2, x + indentWidth(), 15}; }

// The gap bracket's pixels on the ruler.
RECT gapArea(PrintTemplate* tmpl, const LineGap& gap)
{
    // Must enclose the bracket that paintRuler draws, or a drag would leave traces. The extra 1 on
    // the right takes in the bracket's right stroke, as that edge is exclusive.
    int left = rulerMargin() + toPixels(tmpl, gap.start);
    int right = rulerMargin() + toPixels(tmpl, gap.start + gap.length) + 1;
    return {left, 16, right + 1, 22};
}

// Left of the margin counts as off the ruler, but there is no limit on the right.
bool pointerOnRuler(int x, int y) { return x > rulerMargin() && y >= 0 && y <= kRulerHeight; }

void paintRuler(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    PrintTemplate* tmpl = rulerTemplate(window);
    TemplateObject* object = rulerObject(window);
    if (tmpl && object) {
        RECT client;
        GetClientRect(window, &client);
        HGDIOBJ oldFont = SelectObject(dc, frameResources.interfaceFont ? (HGDIOBJ)frameResources.interfaceFont
                                                                        : GetStockObject(DEFAULT_GUI_FONT));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        int margin = rulerMargin();
        tick(dc, margin, 11);

        RECT box = rulerTabKindBox();
        FrameRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
        drawBitmapMasked(dc, ruler.bitmaps[std::clamp(tmpl->newTabKind, 0, 3)], box.left + 2, box.top + 2);

        bool metric = appPreferences.measure == 0;
        // In twips, 567 is a centimetre, split into quarters, and 1440 is an inch, split into
        // eighths.
        int unit = metric ? 567 : 1440, divisions = metric ? 4 : 8;
        int width = object->extent.right - object->extent.left;
        int previous = 0;
        // Previous is the last numbered mark, so the loop draws one unit beyond it and stops once
        // a mark has passed the object's width.
        for (int i = 1; previous <= width; i++) {
            tick(dc, margin + previous + toPixels(tmpl, unit / 2), 4);
            // The middle division is left out because the longer half-unit tick is already there.
            for (int j = 1; j < divisions; j++)
                if (j != divisions / 2)
                    tick(dc, margin + previous + toPixels(tmpl, unit * j / divisions), 2);
            // Computed from the start and not by adding up, so that rounding does not build up: at
            // 96 pixels per inch the second centimetre is at 75, not 37 + 37 = 74.
            previous = toPixels(tmpl, unit * i);
            std::string number = std::to_string(i);
            TextOutA(dc, margin + previous, 14, number.c_str(), (int)number.size());
        }

        const TextProperties& props = object->textProps;
        for (int i = 0; i < props.tabCount && props.tabs; i++) {
            int x = margin + toPixels(tmpl, props.tabs[i].position);
            // The dragged tab is drawn at its shifted place, or not at all while the pointer is
            // off the ruler, which previews its removal on release.
            if (ruler.mode == RULER_TAB && i == ruler.index) {
                POINT pt;
                GetCursorPos(&pt);
                ScreenToClient(window, &pt);
                if (!pointerOnRuler(pt.x, pt.y))
                    continue;
                x = std::max(margin, x + ruler.offset);
            }
            int kind = std::clamp<int>(props.tabs[i].kind, 0, 3);
            drawBitmapMasked(dc, ruler.bitmaps[kind], x - tabWidth() / 2, 23 - tabHeight());
        }

        if (object->lineGaps) {
            for (const LineGap& gap : object->lineGaps->gaps) {
                int left = margin + toPixels(tmpl, gap.start);
                // A gap may reach past the window, so its right stroke is held at the client edge.
                int right = std::min<int>(margin + toPixels(tmpl, gap.start + gap.length) + 1, client.right);
                MoveToEx(dc, left, 17, nullptr);
                LineTo(dc, left, 21);
                LineTo(dc, right, 21);
                LineTo(dc, right, 16);
            }
        }

        // The offset is added only to the indent being dragged; the stored values do not change
        // before the release.
        int first = margin + toPixels(tmpl, props.firstIndent) + (ruler.mode == RULER_FIRST_INDENT ? ruler.offset : 0);
        int left = margin + toPixels(tmpl, props.leftIndent) + (ruler.mode == RULER_LEFT_INDENT ? ruler.offset : 0);
        drawBitmapMasked(dc, ruler.bitmaps[BMP_FIRST_INDENT], first, 2);
        drawBitmapMasked(dc, ruler.bitmaps[BMP_LEFT_INDENT], left, 15 - firstIndentHeight());
        // The original pen and font go back into the device context before EndPaint releases it.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
}

// Without an editor window the template is still marked as modified; only the repaint is left out.
void changed(HWND editor, PrintTemplate* tmpl, TemplateObject* object)
{
    tmpl->flags |= TEMPLATE_MODIFIED;
    if (editor)
        invalidateObj(editor, tmpl, object);
}

// A tab is hit across its bitmap's width, centred on its position. With a width of 9 and a tab at
// pixel 96 past the margin, 92 to 100 hit and 101 misses. Where markers overlap, the stop stored
// first wins.
int findTabAt(PrintTemplate* tmpl, const TextProperties& props, int x)
{
    int half = tabWidth() / 2;
    for (int i = 0; i < props.tabCount && props.tabs; i++) {
        int d = x - rulerMargin() + half - toPixels(tmpl, props.tabs[i].position);
        if (d >= 0 && d < tabWidth())
            return i;
    }
    return -1;
}

// The drag's right bound in twips: the text's width, which a 16-bit length holds.
int gapLimit(PrintTemplate* tmpl, const TemplateObject* object)
{
    return std::min(32767, toTwips(tmpl, object->pixelRect.right - object->pixelRect.left));
}

void press(HWND window, int x, int y, WPARAM keys)
{
    PrintTemplate* tmpl = rulerTemplate(window);
    TemplateObject* object = rulerObject(window);
    RECT box = rulerTabKindBox();
    POINT pt = {x, y};
    if (PtInRect(&box, pt)) {
        // Each click on the box moves on to the next kind, with 3 wrapping to 0. No drag begins.
        tmpl->newTabKind = (tmpl->newTabKind + 1) % 4;
        InvalidateRect(window, &box, TRUE);
        return;
    }
    TextProperties& props = object->textProps;
    int margin = rulerMargin();
    int first = margin + toPixels(tmpl, props.firstIndent), left = margin + toPixels(tmpl, props.leftIndent);
    ruler.pressX = x;
    ruler.offset = 0;
    // Both indent markers can stand at the same x, so the row decides: 3 to 8 takes the first-line
    // indent, 9 to 13 the left indent.
    if (x >= first && x < first + indentWidth() && y >= 3 && y < 9) {
        ruler.mode = RULER_FIRST_INDENT;
    } else if (x >= left && x < left + indentWidth() && y >= 9 && y < 14) {
        ruler.mode = RULER_LEFT_INDENT;
    } else if (y < 23 - tabHeight() && x > margin) {
        int position = toTwips(tmpl, x - margin);
        if (keys & MK_CONTROL) {
            // The gap list is created on first use. If that fails, the press ends before a mode is
            // set or the mouse captured.
            if (!object->lineGaps) {
                object->lineGaps = new (std::nothrow) LineGapList;
                if (!object->lineGaps) {
                    showOutOfMemory();
                    return;
                }
            }
            LineGapList& gaps = *object->lineGaps;
            int at = gaps.findGapAt(position);
            if (at >= 0) {
                int start = 0, end = 0;
                gaps.gapBounds(at, &start, &end);
                // The end farther from the pointer is held, so the nearer one is dragged. In a gap
                // from 100 to 500 pressed at 200, the distances are 100 and 300, so 500 is the
                // anchor.
                int anchor = position - start < end - position ? end : start;
                ruler.anchorX = margin + toPixels(tmpl, anchor);
                ruler.index = at;
            } else {
                // A new gap starts with no length and grows with the drag; releaseDrag removes it
                // if it is still empty.
                ruler.index = gaps.insertGap(position, 0);
                ruler.anchorX = x;
            }
            ruler.mode = RULER_GAP;
        } else {
            // A press on an existing stop picks it up; elsewhere a new stop is added and is at
            // once the one being dragged.
            int index = findTabAt(tmpl, props, x);
            if (index < 0)
                index = addTabStop(window, tmpl, object, position, tmpl->newTabKind);
            if (index < 0)
                return;
            ruler.index = index;
            ruler.mode = RULER_TAB;
        }
    } else {
        return;
    }
    // With the mouse captured, moves and the release still arrive when the pointer leaves the
    // ruler, which is how a tab or gap is dragged off.
    SetCapture(window);
}

void moveDrag(HWND window, int x, int y)
{
    PrintTemplate* tmpl = rulerTemplate(window);
    TemplateObject* object = rulerObject(window);
    TextProperties& props = object->textProps;
    int margin = rulerMargin();
    switch (ruler.mode) {
    case RULER_TAB: {
        int base = margin + toPixels(tmpl, props.tabs[ruler.index].position);
        // The old marker area is worked out before the offset changes, otherwise its image would
        // stay on the ruler.
        RECT old = tabMarkerArea(std::max(margin, base + ruler.offset));
        InvalidateRect(window, &old, TRUE);
        // Keeps the tab from going left of zero: a stop at pixel 40 allows no offset below -40.
        ruler.offset = std::max(x - ruler.pressX, -toPixels(tmpl, props.tabs[ruler.index].position));
        RECT now = tabMarkerArea(base + ruler.offset);
        InvalidateRect(window, &now, TRUE);
        break;
    }
    case RULER_LEFT_INDENT:
    case RULER_FIRST_INDENT: {
        int indent = ruler.mode == RULER_LEFT_INDENT ? props.leftIndent : props.firstIndent;
        int base = margin + toPixels(tmpl, indent);
        RECT old = indentMarkerArea(base + ruler.offset);
        InvalidateRect(window, &old, TRUE);
        // Holds the indent between the zero mark and the ruler's width. With a margin of 20 and a
        // base of 50, the offset cannot go below -30.
        ruler.offset = std::clamp(x - ruler.pressX, margin - base, rulerWidth(object) - base);
        RECT now = indentMarkerArea(base + ruler.offset);
        InvalidateRect(window, &now, TRUE);
        break;
    }
    case RULER_GAP: {
        LineGapList& gaps = *object->lineGaps;
        // The dragged gap is taken out first, so that gapFromDrag sees only its neighbours as
        // obstacles and not the gap itself.
        if (ruler.index >= 0 && ruler.index < gaps.count()) {
            RECT old = gapArea(tmpl, gaps.gaps[ruler.index]);
            InvalidateRect(window, &old, TRUE);
            gaps.removeGap(ruler.index);
        }
        int limit = gapLimit(tmpl, object);
        int pointer = std::clamp(x, margin, margin + toPixels(tmpl, limit));
        int start = 0, length = 0;
        gapFromDrag(gaps, toTwips(tmpl, ruler.anchorX - margin), toTwips(tmpl, pointer - margin), limit, &start,
                    &length);
        // The index is stored anew on each move, since the gap is removed and inserted again.
        ruler.index = gaps.insertGap(start, length);
        RECT now = gapArea(tmpl, gaps.gaps[ruler.index]);
        InvalidateRect(window, &now, TRUE);
        // The list has already changed here, though the editor is repainted only on release.
        tmpl->flags |= TEMPLATE_MODIFIED;
        break;
    }
    default: break;
    }
}

void releaseDrag(HWND window, int x, int y)
{
    if (ruler.mode == RULER_NONE)
        return;
    PrintTemplate* tmpl = rulerTemplate(window);
    TemplateObject* object = rulerObject(window);
    HWND editor = GetParent(window);
    TextProperties& props = object->textProps;
    int margin = rulerMargin();
    int mode = ruler.mode;
    // The drag ends here for later messages; the saved copy tells the switch what to commit.
    ruler.mode = RULER_NONE;
    if (GetCapture() == window)
        ReleaseCapture();
    switch (mode) {
    case RULER_TAB: {
        int index = ruler.index;
        if (index < 0 || index >= props.tabCount)
            break;
        if (x <= margin || y < 0 || y > kRulerHeight) {
            removeTabStop(window, tmpl, object, index);
            break;
        }
        // The kind and position are read before the removal, which shifts the array or frees it.
        int kind = props.tabs[index].kind;
        int pixels = std::max(0, toPixels(tmpl, props.tabs[index].position) + ruler.offset);
        removeTabStop(window, tmpl, object, index);
        for (int i = 0; i < props.tabCount; i++) {
            // A stop within one pixel of the drop point is replaced, so two stops do not end up on
            // top of each other.
            if (std::abs(toPixels(tmpl, props.tabs[i].position) - pixels) <= 1) {
                removeTabStop(window, tmpl, object, i);
                break;
            }
        }
        // Adding the stop again puts it back in position order, even if it was dragged past
        // others.
        addTabStop(window, tmpl, object, toTwips(tmpl, pixels), kind);
        break;
    }
    case RULER_LEFT_INDENT:
    case RULER_FIRST_INDENT: {
        short& indent = mode == RULER_LEFT_INDENT ? props.leftIndent : props.firstIndent;
        indent = (short)toTwips(tmpl, toPixels(tmpl, indent) + ruler.offset);
        changed(editor, tmpl, object);
        // The whole ruler is repainted, not just the marker's old and new areas.
        InvalidateRect(window, nullptr, TRUE);
        break;
    }
    case RULER_GAP: {
        LineGapList& gaps = *object->lineGaps;
        // A gap dropped above or below the ruler, or left without length, is deleted.
        if (ruler.index >= 0 && ruler.index < gaps.count() &&
            (y < 0 || y > kRulerHeight || gaps.gaps[ruler.index].length == 0)) {
            RECT old = gapArea(tmpl, gaps.gaps[ruler.index]);
            InvalidateRect(window, &old, TRUE);
            gaps.removeGap(ruler.index);
        }
        changed(editor, tmpl, object);
        break;
    }
    default: break;
    }
    ruler.offset = 0;
    ruler.index = -1;
}

LRESULT CALLBACK rulerWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The pair is a local array in createRulerWindow, so both pointers are copied out while
        // the window is being created.
        auto** pair = reinterpret_cast<void**>(create->lpCreateParams);
        SetWindowLongPtrA(window, kTemplateSlot, reinterpret_cast<LONG_PTR>(pair[0]));
        SetWindowLongPtrA(window, kObjectSlot, reinterpret_cast<LONG_PTR>(pair[1]));
        if (ruler.live++ == 0)
            for (int i = 0; i < BMP_COUNT; i++)
                ruler.bitmaps[i] = loadBitmapInfo(kBitmapNames[i], &ruler.info[i]);
        // Comes after the slots and bitmap sizes are set, because placing the window needs both.
        place(window);
        return 0;
    }
    // Covers messages sent before WM_CREATE and after WM_DESTROY, when the slots are null.
    if (!rulerTemplate(window) || !rulerObject(window))
        return DefWindowProcA(window, msg, wParam, lParam);
    // A captured mouse can be left of or above the window, so the coordinates are read as signed:
    // 0xFFFB is -5.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (msg) {
    case WM_DESTROY: {
        if (ruler.mode != RULER_NONE && GetCapture() == window)
            ReleaseCapture();
        // Closing the ruler in mid-drag drops the drag, and a pending tab or indent offset is not
        // committed.
        ruler.mode = RULER_NONE;
        ruler.index = -1;
        if (--ruler.live == 0) {
            for (HBITMAP& bitmap : ruler.bitmaps) {
                if (bitmap)
                    DeleteObject(bitmap);
                bitmap = nullptr;
            }
        }
        TemplateObject* object = rulerObject(window);
        PrintTemplate* tmpl = rulerTemplate(window);
        // The template and object are written to here, so both must still exist when the ruler is
        // destroyed.
        object->state &= ~OBJECT_OWNS_RULER;
        if (tmpl->rulerWindow == window)
            tmpl->rulerWindow = nullptr;
        // Emptied slots send any later message to the default procedure instead of to pointers
        // that may no longer be valid.
        SetWindowLongPtrA(window, kTemplateSlot, 0);
        SetWindowLongPtrA(window, kObjectSlot, 0);
        return 0;
    }
    case WM_PAINT: paintRuler(window); return 0;
    case WM_LBUTTONDOWN: press(window, x, y, wParam); return 0;
    case WM_MOUSEMOVE:
        if (ruler.mode != RULER_NONE)
            moveDrag(window, x, y);
        return 0;
    case WM_LBUTTONUP: releaseDrag(window, x, y); return 0;
    // Sent by updateObjectExtent after the object has moved or changed size.
    case WM_USER: place(window); return 0;
    default: break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}   // namespace

bool registerRulerClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = rulerWndProc;
    // Room for the two pointers at kTemplateSlot and kObjectSlot.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kRulerClassName;
    return RegisterClassA(&wc) != 0;
}

// The window starts with no width and gets its real place during WM_CREATE. An existing ruler is
// not looked for here; selectObject checks that before calling.
HWND createRulerWindow(HWND editor, PrintTemplate* tmpl, TemplateObject* object)
{
    if (!editor || !tmpl || !object)
        return nullptr;
    // May live on the stack, because WM_CREATE is handled before CreateWindowExA returns.
    void* pair[2] = {tmpl, object};
    HWND window = CreateWindowExA(0, kRulerClassName, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, kRulerHeight,
                                  editor, nullptr, appInstance(), pair);
    if (window) {
        object->state |= OBJECT_OWNS_RULER;
        tmpl->rulerWindow = window;
    }
    return window;
}

void destroyRulerWindow(PrintTemplate* tmpl)
{
    // The handle may refer to a window that was already destroyed along with its parent, hence
    // IsWindow.
    if (tmpl && tmpl->rulerWindow && IsWindow(tmpl->rulerWindow))
        DestroyWindow(tmpl->rulerWindow);
    if (tmpl)
        tmpl->rulerWindow = nullptr;
}

// Builds a new array one larger and returns the new stop's index, or -1 with the old array intact
// when memory runs out. The window may be null. Inside this function the name ruler means that
// window, not the shared state.
int addTabStop(HWND ruler, PrintTemplate* tmpl, TemplateObject* object, int position, int kind)
{
    TextProperties& props = object->textProps;
    int count = props.tabs ? props.tabCount : 0;
    auto* tabs = static_cast<TabStop*>(malloc(sizeof(TabStop) * (count + 1)));
    if (!tabs) {
        showOutOfMemory();
        return -1;
    }
    int at = 0;
    // Keeps the stops in ascending order, with equal ones in order of arrival: adding 1440 to 720
    // and 1440 gives index 2.
    while (at < count && props.tabs[at].position <= position)
        at++;
    if (count > 0)
        memcpy(tabs, props.tabs, sizeof(TabStop) * at);
    // Positions are stored as 16-bit values, so they are limited to 0 to 32767.
    tabs[at] = {(short)std::clamp(position, 0, 32767), (short)kind};
    if (count > at)
        memcpy(tabs + at + 1, props.tabs + at, sizeof(TabStop) * (count - at));
    // The object owns this malloc'd array; it is freed only after both parts have been copied.
    free(props.tabs);
    props.tabs = tabs;
    props.tabCount = (short)(count + 1);
    if (ruler) {
        RECT area = tabMarkerArea(rulerMargin() + toPixels(tmpl, tabs[at].position));
        InvalidateRect(ruler, &area, TRUE);
    }
    changed(ruler ? GetParent(ruler) : nullptr, tmpl, object);
    return at;
}

void removeTabStop(HWND ruler, PrintTemplate* tmpl, TemplateObject* object, int index)
{
    TextProperties& props = object->textProps;
    if (!props.tabs || index < 0 || index >= props.tabCount)
        return;
    // The marker's area is taken from the stop's position, so this has to come before the stop is
    // overwritten.
    if (ruler) {
        RECT area = tabMarkerArea(rulerMargin() + toPixels(tmpl, props.tabs[index].position));
        InvalidateRect(ruler, &area, TRUE);
    }
    memmove(props.tabs + index, props.tabs + index + 1, sizeof(TabStop) * (props.tabCount - index - 1));
    props.tabCount--;
    // An empty list is kept as a null pointer with a count of 0, a state that addTabStop also
    // starts from.
    if (props.tabCount == 0) {
        free(props.tabs);
        props.tabs = nullptr;
    }
    changed(ruler ? GetParent(ruler) : nullptr, tmpl, object);
}

// Fits a dragged gap into the free room around its anchor. Relies on the gaps being sorted by
// start: c becomes the end of the last gap before the anchor and d the start of the next. With
// gaps 100 to 200 and 500 to 600, a limit of 1000 and an anchor of 300, a pointer at 700 gives
// start 300 and length 200, while a pointer at 50 gives start 200 and length 100.
void gapFromDrag(const LineGapList& gaps, int anchor, int pointer, int limit, int* start, int* length)
{
    int c = 0, d = limit;
    for (const LineGap& gap : gaps.gaps) {
        if (anchor < gap.start) {
            d = gap.start;
            break;
        }
        c = gap.start + gap.length;
    }
    if (pointer < anchor) {
        *start = std::max(c, pointer);
        *length = std::min(anchor, d) - *start;
    } else {
        *start = std::max(c, anchor);
        *length = std::min(pointer, d) - anchor;
    }
    *length = std::max(*length, 0);
}

// Leaves room at the left for the tab kind box, which ends 4 pixels before the zero mark. Until
// the first ruler has loaded the bitmaps this is just 10.
int rulerMargin() { return ruler.info[BMP_TAB_LEFT].bmWidth + 10; }

RECT rulerTabKindBox()
{
    int w = ruler.info[BMP_TAB_LEFT].bmWidth, h = ruler.info[BMP_TAB_LEFT].bmHeight;
    // Centres the bitmap's height on the ruler; the box reaches 2 pixels beyond the bitmap on each
    // side, matching the + 2 in paintRuler.
    int top = (kRulerHeight - h) / 2 - 2;
    return {2, top, w + 6, top + h + 4};
}
