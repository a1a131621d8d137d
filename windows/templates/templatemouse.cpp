/*
 * Turns a template window's mouse messages into tool use, selection and dragging. A press picks a
 * drag mode from the current tool and from what lies under the pointer, then captures the mouse;
 * moves redraw dotted outlines while the objects stay where they are; the release applies the
 * result to the template. All this runs on one shared DragState, so moves and releases are ignored
 * in a window that does not own the drag. The tool functions keep the button bar in step with the
 * current tool, and the last drawing tool used is remembered for the right button.
 */
#include "windows/templates/templatemouse.h"

#include <algorithm>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/framebars.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateregions.h"
#include "windows/templates/templateruler.h"

namespace {

// The points are in document pixels, with scrolling included. In a resize, offset is the pointer's
// distance from the grabbed corner; in a move, it is how far the outlines stand from their
// objects. window and mode are set and cleared together, so a null window means that no drag is
// running.
struct DragState {
    int toolKind = 0, toolCommand = IDM_PT_CURSOR_TOOL;
    // Set when a drag with a drawing tool is completed; until the first one it is the cursor.
    int lastKind = 0, lastCommand = IDM_PT_CURSOR_TOOL;
    HWND window = nullptr;   // the window holding the capture
    int mode = DRAG_NONE;
    bool constrain = false;
    POINT anchor{}, current{}, offset{};
    TemplateObject* object = nullptr;   // resized
    int kind = 0;
};
DragState drag;

// The casts to short keep the sign: a captured mouse also reports points left of or above the
// window. An x word of 0xFFFB is -5, which with a scroll of 100 gives 95; without the cast it
// would give 65631.
POINT documentPoint(PrintTemplate* tmpl, LPARAM lParam)
{
    return {(short)LOWORD(lParam) + tmpl->scroll.x, (short)HIWORD(lParam) + tmpl->scroll.y};
}

bool isSelected(const TemplateObject* object) { return (object->state & OBJECT_SELECTED) != 0; }

// Dotted outlines drawn with not-xor, so that drawing one twice removes it.
class OutlineDC {
public:
    OutlineDC(HWND window, PrintTemplate* tmpl) : window_(window), dc_(GetDC(window))
    {
        // Moves the origin by the scroll position, so that callers can draw in document
        // coordinates.
        SetWindowOrgEx(dc_, tmpl->scroll.x, tmpl->scroll.y, nullptr);
        pen_ = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
        oldPen_ = SelectObject(dc_, pen_);
        oldBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        // With a black pen this mode inverts the pixels under the dots, which shows on any
        // background and is undone by the second drawing.
        SetROP2(dc_, R2_NOTXORPEN);
    }
    ~OutlineDC()
    {
        // The old pen goes back first, because a pen still selected into a device context must not
        // be deleted.
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        ReleaseDC(window_, dc_);
    }
    HDC dc() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HPEN pen_;
    HGDIOBJ oldPen_, oldBrush_;
};

// Draws one outline in the shape of the object kind, with 0 standing for the rubber band. Lines
// use the points as given, since a normalized rectangle no longer tells which of its two diagonals
// was dragged. A horizontal line ignores y2 and a vertical one ignores x2.
void drawDragOutline(HDC dc, int kind, int x1, int y1, int x2, int y2, bool constrain)
{
    RECT r;
    normalizeRect(x1, y1, x2, y2, constrain, &r);
    switch (kind) {
    case 0: {
        POINT corners[5] = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
        Polyline(dc, corners, 5);
        break;
    }
    case TOBJ_ELLIPSE: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
    case TOBJ_LINE:
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        break;
    case TOBJ_HLINE:
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y1);
        break;
    case TOBJ_VLINE:
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x1, y2);
        break;
    case TOBJ_RESERVED:
    case TOBJ_LAIDOUT: break;
    // Other kinds, rounded rectangles among them, are shown as a plain rectangle. Its right and
    // bottom edges are exclusive: from 10 to 20 the last column drawn is 19.
    default: {
        POINT corners[5] = {{r.left, r.top},
                            {r.right - 1, r.top},
                            {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1},
                            {r.left, r.top}};
        Polyline(dc, corners, 5);
        break;
    }
    }
}

void drawSelectionOutlines(HDC dc, PrintTemplate* tmpl, int dx, int dy, bool constrain)
{
    if (!tmpl->currentPage)
        return;
    // Offsets the stored pixel rectangles just for drawing. Calling this again with the same
    // offset removes the outlines, as long as selection and rectangles have not changed in
    // between.
    for (TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object))
            continue;
        const RECT& p = object->pixelRect;
        drawDragOutline(dc, object->kind, p.left + dx, p.top + dy, p.right + dx, p.bottom + dy, constrain);
    }
}

void outline(HWND window, PrintTemplate* tmpl, int kind, POINT a, POINT b)
{
    OutlineDC dc(window, tmpl);
    drawDragOutline(dc.dc(), kind, a.x, a.y, b.x, b.y, drag.constrain);
}

void moveOutlines(HWND window, PrintTemplate* tmpl, POINT offset)
{
    OutlineDC dc(window, tmpl);
    drawSelectionOutlines(dc.dc(), tmpl, offset.x, offset.y, false);
}

bool isZero(POINT p) { return p.x == 0 && p.y == 0; }
bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

void deselectAll(HWND window, PrintTemplate* tmpl) { selectAllObjects(window, tmpl, false); }

// Decides what a press starts. A drawing tool creates; with the cursor, empty space starts a
// rubber band, a handle a resize and an object a move. Selection changes are made here at once,
// before any dragging.
void press(HWND window, PrintTemplate* tmpl, WPARAM keys, LPARAM lParam)
{
    endTextEdit(window);
    SetFocus(window);
    bool shift = (keys & MK_SHIFT) != 0;
    POINT pt = documentPoint(tmpl, lParam);
    int mode = DRAG_NONE;
    ObjectHit hit;
    if (drag.toolKind != 0) {
        snapToGrid(&pt);
        mode = DRAG_CREATE;
    } else {
        hit = hitTestObject(tmpl, pt.x, pt.y);
        int selected = tmpl->currentPage ? tmpl->currentPage->selectedCount : 0;
        if (!hit.object) {
            // Shift keeps the present selection while a rubber band is started.
            if (!shift)
                deselectAll(window, tmpl);
            mode = DRAG_RUBBER_BAND;
        } else if (hit.onHandle) {
            // A resize works on one object, so a press on a handle with several selected starts
            // nothing.
            if (selected == 1)
                mode = DRAG_RESIZE;
        } else if (shift) {
            // Shift toggles the object in the selection; mode stays DRAG_NONE, so no drag follows.
            selectObject(window, tmpl, hit.object, !isSelected(hit.object));
        } else {
            // An unselected object becomes the only one selected. Pressing on one already selected
            // keeps the selection, so that the whole group can be moved.
            if (!isSelected(hit.object)) {
                deselectAll(window, tmpl);
                selectObject(window, tmpl, hit.object, true);
            }
            mode = DRAG_MOVE;
        }
    }
    // A press of the second mouse button during a drag ends here and leaves the running drag's
    // state alone.
    if (mode == DRAG_NONE || drag.window)
        return;
    drag.constrain = shift;
    drag.anchor = pt;
    drag.mode = mode;
    drag.window = window;
    if (mode == DRAG_CREATE)
        deselectAll(window, tmpl);
    SetCapture(window);
    // Equal points mean that no outline is on the screen yet; mouseMove relies on this to know
    // whether there is one to erase.
    drag.current = drag.anchor;
    switch (mode) {
    case DRAG_RESIZE:
        // Keeps the corner from jumping to the pointer. With the corner at 100 and the press at
        // 103 the offset is 3, so a later pointer value of 121 puts the corner at 118.
        drag.offset = {pt.x - hit.grabbed.x, pt.y - hit.grabbed.y};
        drag.anchor = hit.anchor;
        drag.current = hit.grabbed;
        drag.object = hit.object;
        drag.kind = hit.object->kind;
        outline(window, tmpl, drag.kind, drag.anchor, drag.current);
        break;
    case DRAG_MOVE:
        // The start is snapped like the later points, so with the grid on objects move by
        // multiples of 4: a press at 13 counts as 12, a pointer at 22 as 20, and the offset is 8.
        snapToGrid(&drag.anchor);
        drag.offset = {0, 0};
        break;
    default: SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_CROSS)); break;
    }
}

void mouseMove(HWND window, PrintTemplate* tmpl, LPARAM lParam)
{
    if (drag.window != window || drag.mode == DRAG_NONE)
        return;
    POINT pt = documentPoint(tmpl, lParam);
    // The rubber band follows the pointer exactly, since it selects and places nothing.
    if (drag.mode != DRAG_RUBBER_BAND)
        snapToGrid(&pt);
    switch (drag.mode) {
    case DRAG_RESIZE:
        pt.x++;
        pt.y++;
        // Same arguments as when it was drawn, so this erases the old outline. It has to happen
        // before drag.current changes.
        outline(window, tmpl, drag.kind, drag.anchor, drag.current);
        drag.current = {pt.x - drag.offset.x, pt.y - drag.offset.y};
        outline(window, tmpl, drag.kind, drag.anchor, drag.current);
        break;
    case DRAG_MOVE:
        // A zero offset has no outlines on the screen, so there is nothing to erase; drawing them
        // here would leave a stray set behind.
        if (!isZero(drag.offset))
            moveOutlines(window, tmpl, drag.offset);
        drag.offset = {pt.x - drag.anchor.x, pt.y - drag.anchor.y};
        if (!isZero(drag.offset))
            moveOutlines(window, tmpl, drag.offset);
        break;
    default: {
        // The added pixel makes the current point differ from the anchor even when the pointer is
        // still on it: at anchor (12, 12) it becomes (13, 13). From then on release treats the
        // gesture as a drag, not a click.
        pt.x++;
        pt.y++;
        int kind = drag.mode == DRAG_CREATE ? drag.toolKind : 0;
        if (!same(drag.current, drag.anchor))
            outline(window, tmpl, kind, drag.anchor, drag.current);
        drag.current = pt;
        outline(window, tmpl, kind, drag.anchor, drag.current);
        break;
    }
    }
}

// The object made from a creation drag: the only one selected, with the template's
// default style and, for texts, its default text properties, then edited in place.
void createObjectFromDrag(HWND window, PrintTemplate* tmpl, int kind, POINT a, POINT b, bool constrain)
{
    TemplatePage* page = tmpl->currentPage;
    if (!page)
        return;
    // A full page is asked to grow by one place first. If that fails or no object can be made, the
    // page is left as it was and a message is shown.
    bool full = page->count() >= page->capacity && !growPageObjects(tmpl, page->count() + 1);
    TemplateObject* object = full ? nullptr : newTemplateObject(tmpl, kind);
    if (!object) {
        showMessageBox(appState.frameWindow, "", MB_OK | MB_ICONEXCLAMATION, "%s", "Can't add object");
        return;
    }
    page->objects.push_back(object);
    object->state = OBJECT_SELECTED;
    // Set directly instead of counted, which is right because press deselected everything when
    // this creation drag began.
    page->selectedCount = 1;
    object->style = tmpl->defaultStyle;
    if (kind == TOBJ_TEXT || kind == TOBJ_TEXTBOX) {
        copyTextProperties(&object->textProps, &tmpl->defaultTextProps);
        object->text.clear();
        object->hasText = true;
    }
    setObjectBounds(window, tmpl, object, a.x, a.y, b.x, b.y, constrain);
    // An existing ruler is kept; a second one is not created.
    if ((kind == TOBJ_TEXT || kind == TOBJ_TEXTBOX) && appPreferences.showRuler && !tmpl->rulerWindow)
        createRulerWindow(window, tmpl, object);
    if (kind == TOBJ_TEXT || kind == TOBJ_TEXTBOX)
        beginTextEdit(window, tmpl, object);
}

void release(HWND window, PrintTemplate* tmpl, LPARAM lParam)
{
    bool constrain = drag.constrain;
    drag.constrain = false;
    if (drag.window != window || drag.mode == DRAG_NONE)
        return;
    int mode = drag.mode;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. With the window still
    // set, that handler would reset drag.object, which the resize below needs.
    drag.mode = DRAG_NONE;
    drag.window = nullptr;
    ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    POINT pt = documentPoint(tmpl, lParam);
    switch (mode) {
    case DRAG_CREATE: {
        tmpl->flags |= TEMPLATE_MODIFIED;
        // A click without a drag makes no object. On an existing object it selects that one and
        // returns to the cursor tool; on empty space the drawing tool stays current.
        if (same(drag.current, drag.anchor)) {
            ObjectHit hit = hitTestObject(tmpl, drag.anchor.x, drag.anchor.y);
            if (hit.object) {
                deselectAll(window, tmpl);
                selectObject(window, tmpl, hit.object, true);
                setEditorTool(0, IDM_PT_CURSOR_TOOL);
            }
            break;
        }
        outline(window, tmpl, drag.toolKind, drag.anchor, drag.current);
        // Copied because setEditorTool below resets the drag's tool to the cursor, and the new
        // object still needs its kind.
        int kind = drag.toolKind, command = drag.toolCommand;
        drag.lastKind = kind;
        drag.lastCommand = command;
        setEditorTool(0, IDM_PT_CURSOR_TOOL);
        createObjectFromDrag(window, tmpl, kind, drag.anchor, pt, constrain);
        break;
    }
    case DRAG_RESIZE: {
        snapToGrid(&pt);
        pt.x++;
        pt.y++;
        outline(window, tmpl, drag.kind, drag.anchor, drag.current);
        drag.current = {pt.x - drag.offset.x, pt.y - drag.offset.y};
        // Called while the object still has its old bounds, so that the place it leaves is
        // repainted.
        invalidateObj(window, tmpl, drag.object);
        setObjectBounds(window, tmpl, drag.object, drag.anchor.x, drag.anchor.y, drag.current.x, drag.current.y,
                        constrain);
        tmpl->flags |= TEMPLATE_MODIFIED;
        break;
    }
    case DRAG_MOVE:
        if (!isZero(drag.offset))
            moveOutlines(window, tmpl, drag.offset);
        snapToGrid(&pt);
        drag.offset = {pt.x - drag.anchor.x, pt.y - drag.anchor.y};
        // A click that moves nothing ends with a zero offset and does not mark the template.
        // Otherwise the old places are invalidated before the objects leave them.
        if (!isZero(drag.offset)) {
            tmpl->flags |= TEMPLATE_MODIFIED;
            invalidateSelection(window, tmpl);
            moveSelection(window, tmpl, drag.offset.x, drag.offset.y, false);
        }
        break;
    case DRAG_RUBBER_BAND:
        pt.x++;
        pt.y++;
        if (!same(drag.current, drag.anchor))
            outline(window, tmpl, 0, drag.anchor, drag.current);
        drag.current = pt;
        // Also reached by a plain click: pressed and released at 50, the rectangle runs from 50 to
        // 51.
        selectObjectsInRect(window, tmpl, drag.anchor.x, drag.anchor.y, drag.current.x, drag.current.y);
        break;
    default: break;
    }
    drag.object = nullptr;
}

// Drops any drag the window still has, then opens a text or text box under the pointer for
// editing. The button release that follows finds no drag and does nothing.
void doubleClick(HWND window, PrintTemplate* tmpl, LPARAM lParam)
{
    cancelTemplateDrag(window);
    POINT pt = documentPoint(tmpl, lParam);
    ObjectHit hit = hitTestObject(tmpl, pt.x, pt.y);
    if (hit.object && (hit.object->kind == TOBJ_TEXT || hit.object->kind == TOBJ_TEXTBOX))
        beginTextEdit(window, tmpl, hit.object);
}

void chooseTool(int kind, int command) { setEditorTool(kind, command); }

}   // namespace

int currentToolKind() { return drag.toolKind; }
int currentToolCommand() { return drag.toolCommand; }
int lastToolCommand() { return drag.lastCommand; }
int templateDragMode() { return drag.mode; }

void setEditorTool(int kind, int command)
{
    if (HWND bar = printTemplateEditorBarWindow())
        SendMessageA(bar, kMsgBarSetButton, (WPARAM)command, 1);
    drag.toolKind = kind;
    drag.toolCommand = command;
}

void showCurrentTool()
{
    if (HWND bar = printTemplateEditorBarWindow())
        SendMessageA(bar, kMsgBarSetButton, (WPARAM)drag.toolCommand, 1);
}

void snapToGrid(POINT* point)
{
    if (!appPreferences.snapToGrid)
        return;
    // Integer division truncates toward zero: 15 becomes 12, and -5 becomes -4.
    point->x = point->x / 4 * 4;
    point->y = point->y / 4 * 4;
}

bool handleTemplateMouse(HWND window, PrintTemplate* tmpl, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (msg) {
    // The right button takes up the last drawing tool again and then acts like the left one.
    // Before any drag has used a drawing tool, that is the cursor.
    case WM_RBUTTONDOWN: setEditorTool(drag.lastKind, drag.lastCommand); [[fallthrough]];
    case WM_LBUTTONDOWN: press(window, tmpl, wParam, lParam); return true;
    case WM_MOUSEMOVE: mouseMove(window, tmpl, lParam); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: release(window, tmpl, lParam); return true;
    case WM_LBUTTONDBLCLK: doubleClick(window, tmpl, lParam); return true;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so no release will arrive here and the drag is dropped
        // without being applied.
        if (drag.window == window && (HWND)lParam != window) {
            drag.mode = DRAG_NONE;
            drag.window = nullptr;
            drag.object = nullptr;
        }
        return true;
    default: return false;
    }
}

void cancelTemplateDrag(HWND window)
{
    if (drag.window != window)
        return;
    // Reset before ReleaseCapture, so that the WM_CAPTURECHANGED it sends finds no drag left to
    // end.
    drag.mode = DRAG_NONE;
    drag.window = nullptr;
    drag.object = nullptr;
    // The capture may already have passed to another window, from which it must not be taken.
    if (GetCapture() == window)
        ReleaseCapture();
}

// The tool commands ignore the window, because the tool is shared. The kind decides what a drag
// draws; the command names the button to press and is what the check-mark functions compare.
void cursorToolCommand(HWND) { chooseTool(0, IDM_PT_CURSOR_TOOL); }
void rectangleToolCommand(HWND) { chooseTool(TOBJ_RECTANGLE, IDM_PT_RECTANGLE); }
void roundRectToolCommand(HWND) { chooseTool(TOBJ_ROUNDRECT, IDM_PT_ROUNDED_RECTANGLE); }
void ellipseToolCommand(HWND) { chooseTool(TOBJ_ELLIPSE, IDM_PT_ELLIPSE); }
void lineToolCommand(HWND) { chooseTool(TOBJ_LINE, IDM_PT_LINE); }
void hLineToolCommand(HWND) { chooseTool(TOBJ_HLINE, IDM_PT_HORIZONTAL_LINE); }
void vLineToolCommand(HWND) { chooseTool(TOBJ_VLINE, IDM_PT_VERTICAL_LINE); }
void textToolCommand(HWND) { chooseTool(TOBJ_TEXT, IDM_PT_TEXT_LABEL); }
void textBoxToolCommand(HWND) { chooseTool(TOBJ_TEXTBOX, IDM_PT_TEXT_EXPANDED); }
bool isCursorToolCommand(HWND) { return drag.toolCommand == IDM_PT_CURSOR_TOOL; }
bool isRectangleToolCommand(HWND) { return drag.toolCommand == IDM_PT_RECTANGLE; }
bool isRoundRectToolCommand(HWND) { return drag.toolCommand == IDM_PT_ROUNDED_RECTANGLE; }
bool isEllipseToolCommand(HWND) { return drag.toolCommand == IDM_PT_ELLIPSE; }
bool isLineToolCommand(HWND) { return drag.toolCommand == IDM_PT_LINE; }
bool isHLineToolCommand(HWND) { return drag.toolCommand == IDM_PT_HORIZONTAL_LINE; }
bool isVLineToolCommand(HWND) { return drag.toolCommand == IDM_PT_VERTICAL_LINE; }
bool isTextToolCommand(HWND) { return drag.toolCommand == IDM_PT_TEXT_LABEL; }
bool isTextBoxToolCommand(HWND) { return drag.toolCommand == IDM_PT_TEXT_EXPANDED; }
void snapToGridCommand(HWND) { appPreferences.snapToGrid = !appPreferences.snapToGrid; }

void showRulersCommand(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    // The setting changes even when the window has no template. It also decides whether a newly
    // drawn text gets a ruler.
    appPreferences.showRuler = !appPreferences.showRuler;
    if (!tmpl)
        return;
    if (!appPreferences.showRuler) {
        destroyRulerWindow(tmpl);
        return;
    }
    // The first selected object itself has to be a text or text box: with a rectangle first and a
    // text second no ruler appears. One that already exists is kept.
    TemplateObject* first = firstSelectedObject(tmpl, nullptr);
    if (first && !tmpl->rulerWindow && (first->kind == TOBJ_TEXT || first->kind == TOBJ_TEXTBOX))
        createRulerWindow(window, tmpl, first);
}
bool showRulersOn(HWND) { return appPreferences.showRuler != 0; }
bool snapToGridOn(HWND) { return appPreferences.snapToGrid != 0; }
