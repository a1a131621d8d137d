/*
 * Lets the user rearrange a sheet dialog in place while its window is in edit mode. setDlgEditMode
 * subclasses the controls with dlgSubclass, which passes their mouse and key messages to
 * dlgEditModeProc in the window's coordinates. The edit state of the dialog and the shared `drag`
 * decide what a mouse message means: move, resize, rubber band or tab-order numbering. A drag
 * draws outlines alone; the fields change on button up, after their old rectangles went onto the
 * sheet's undo stack. Commands go through two tables, one of handlers and one of names to report
 * as unavailable.
 */
#include "windows/editors/dialogeditor.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "model/keywords.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/windowutil.h"
#include "windows/editors/dialogeditundo.h"
#include "windows/editors/dialoginfo.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/windowmenu.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

constexpr int kDlgEditorHelpContext = 110;
// The Window popup of the editor's menu, where the MDI client lists the windows.
constexpr int kDlgEditWindowMenuIndex = 6;

// Only one drag can be in progress in the whole program: the mouse is captured for it.
struct DragState {
    // Where the button went down, in the window's client coordinates; the offset of a move is
    // measured from here.
    POINT start = {};
    POINT anchor = {};    // the fixed corner of a resize or rubber band
    POINT dragged = {};   // the moving corner
    // Doubles as the mark of what is on screen: while it is zero no outline is drawn, so there is
    // none to erase.
    POINT lastOffset = {};
    bool captured = false;
    // The field whose handle was grabbed; buttonUp clears it at the end of a drag.
    DlgItem* resized = nullptr;
    // The number of fields clicked so far in tab-order mode, which is also the list position the
    // next one takes.
    int tabCounter = 0;
    int undoing = 0;   // an undo is running: its window resize records nothing
};
DragState drag;

HMENU editorMenu = nullptr;

HMENU dlgEditMenu()
{
    // The frame destroys the menu it holds when it goes, so a new frame loads it again.
    if (!editorMenu || !IsMenu(editorMenu))
        editorMenu = LoadMenuA(appInstance(), "KTXDLGED");
    return editorMenu;
}

// Zero in both directions means the mouse is where the drag began.
bool isOffset(POINT p) { return p.x != 0 || p.y != 0; }

DlgItemWindowData* itemData(const DlgItem* item) { return item ? dlgItemWindowData(item) : nullptr; }

int itemPosition(const DlgItem* item)
{
    const DlgItemWindowData* data = itemData(item);
    return data ? data->position : -1;
}

// The stored rectangle is left, top, width, height; a RECT needs right and bottom edges. {10, 20,
// 30, 40} becomes 10, 20, 40, 60.
RECT itemRect(const DlgItem* item)
{
    RECT r = {item->rect[0], item->rect[1], item->rect[0] + item->rect[2], item->rect[1] + item->rect[3]};
    return r;
}

void setEditState(SheetDialog* dialog, int state)
{
    if (DlgWindowData* data = dlgWindowData(dialog))
        data->editState = state;
}

void invalidateItemHandles(const DlgItem* item)
{
    HWND window = item->dialog ? item->dialog->window : nullptr;
    if (!window)
        return;
    RECT r = itemRect(item);
    invalidateSelectionHandle(window, r.left, r.top, 0, 0);
    invalidateSelectionHandle(window, r.left, r.bottom, 0, 0);
    invalidateSelectionHandle(window, r.right, r.bottom, 0, 0);
    invalidateSelectionHandle(window, r.right, r.top, 0, 0);
}

// The field, and on the window the area from half a character left and above it (where
// its tab-order number stands) to its right and bottom edges.
void invalidateDlgItemArea(const DlgItem* item)
{
    if (item->window)
        InvalidateRect(item->window, nullptr, TRUE);
    HWND window = item->dialog ? item->dialog->window : nullptr;
    if (!window)
        return;
    DlgWindowData* data = dlgWindowData(item->dialog);
    // Must match the shift paint uses for the tab-order numbers, or parts of old numbers stay on
    // the window. With a character width of 8 the area starts 4 pixels further left.
    int halfWidth = data ? data->charWidth / 2 : 0, halfHeight = data ? data->charHeight / 2 : 0;
    RECT r = itemRect(item);
    r.left -= halfWidth;
    r.top -= halfHeight;
    InvalidateRect(window, &r, TRUE);
}

void invalidateAllItems(SheetDialog* dialog)
{
    for (DlgItem* item = dialog->items; item; item = item->next)
        invalidateDlgItemArea(item);
}

void deselectAll(SheetDialog* dialog) { selectAllDlgItems(dialog, false); }

// An edit text field chooses single or multi-line from its height when its control is
// made, so a new height needs a new control; it keeps its id and stacking place.
bool recreateDlgItemControl(DlgItem* item)
{
    SheetDialog* dialog = item->dialog;
    Sheet* sheet = dialog->sheet;
    HWND window = dialog->window;
    // Position and old procedure are read first because making the control can replace this data;
    // it is fetched again once the new control exists.
    DlgItemWindowData* data = itemData(item);
    if (!window || !data)
        return false;
    HWND old = item->window;
    WNDPROC savedProc = data->savedProc;
    int position = data->position;
    // The old window is kept aside until the new one exists, so that a failure can put it back and
    // the field never loses its control. The dialog's index comes from its place in the sheet's
    // array of dialogs.
    item->window = nullptr;
    if (!createDlgItemControl(window, sheet, dialog, (int)(dialog - sheet->dialogs), item, position)) {
        item->window = old;
        data->savedProc = savedProc;
        return false;
    }
    data = itemData(item);
    // The stacking order follows the item list: the new control goes right behind the nearest
    // earlier field that has a window, or to the top when there is none.
    HWND previous = HWND_TOP;
    for (DlgItem* other = dialog->items; other && other != item; other = other->next)
        if (other->window)
            previous = other->window;
    SetWindowPos(item->window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (old) {
        // The old control gets its own procedure back before it is destroyed. dlgSubclass finds
        // the field by control id, and by now that id leads to the new control.
        if (savedProc)
            SetWindowLongPtrA(old, GWLP_WNDPROC, (LONG_PTR)savedProc);
        DestroyWindow(old);
    }
    data->savedProc = nullptr;
    // The new control has to join the edit mode as well; without this its clicks would reach the
    // control instead of the editor.
    if (isDlgEditMode(dialog))
        data->savedProc = (WNDPROC)SetWindowLongPtrA(item->window, GWLP_WNDPROC, (LONG_PTR)dlgSubclass);
    return true;
}

// The XOR outlines of the selected fields moved by the offset.
void drawMoveOutlines(SheetDialog* dialog, POINT offset)
{
    HDC dc = GetDC(dialog->window);
    // XOR drawing undoes itself: the same outlines drawn a second time restore the pixels. The
    // selection and the field rectangles must therefore stay unchanged between the two calls.
    int oldRop = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (isDlgItemSelected(item)) {
            RECT r = itemRect(item);
            Rectangle(dc, r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y);
        }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, oldRop);
    ReleaseDC(dialog->window, dc);
}

// Draws or erases the rectangle between drag.anchor and drag.dragged, again by XOR, so the erasing
// call has to come before drag.dragged changes.
void drawResizeOutline(SheetDialog* dialog)
{
    HDC dc = GetDC(dialog->window);
    int oldRop = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RECT r;
    // The dragged corner may have crossed the anchor, so the corners are sorted into a proper
    // rectangle first.
    normalizeRect(drag.anchor.x, drag.anchor.y, drag.dragged.x, drag.dragged.y, FALSE, &r);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SetROP2(dc, oldRop);
    ReleaseDC(dialog->window, dc);
}

void drawBand(SheetDialog* dialog)
{
    RECT r;
    normalizeRect(drag.anchor.x, drag.anchor.y, drag.dragged.x, drag.dragged.y, FALSE, &r);
    HDC dc = GetDC(dialog->window);
    // DrawFocusRect is an XOR operation too, so a second call with the same rectangle removes the
    // band.
    DrawFocusRect(dc, &r);
    ReleaseDC(dialog->window, dc);
}

// Starts a drag. The zero offset says that no outline is on screen yet, and the capture keeps
// mouse messages coming to the window when the pointer is over a control or outside.
void capture(HWND window)
{
    drag.captured = true;
    drag.lastOffset = {0, 0};
    SetCapture(window);
}

// A corner handle of a selected field under the point, the last field first: the field,
// with the grabbed corner and the one opposite.
DlgItem* hitSelectedItemHandle(SheetDialog* dialog, POINT pt, POINT* grabbed, POINT* opposite)
{
    DlgItem* found = nullptr;
    for (DlgItem* item = dialog->items; item; item = item->next) {
        if (!isDlgItemSelected(item))
            continue;
        RECT r = itemRect(item);
        // The corners run around the rectangle, so the one opposite lies two places on: left top
        // (0) pairs with right bottom (2), right top (3) with left bottom (1).
        const POINT corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
        for (int i = 0; i < 4; i++)
            if (hitSelectionHandle(corners[i].x, corners[i].y, pt)) {
                found = item;
                *grabbed = corners[i];
                *opposite = corners[(i + 2) % 4];
                // Ends the search of this field's corners only. The outer loop goes on, so a later
                // field overwrites an earlier hit.
                break;
            }
    }
    return found;
}

// Starts a resize when the point is on a handle of a selected field. False leaves state and
// capture untouched, so the caller can try the other meanings of the click.
bool beginResizeAt(HWND window, SheetDialog* dialog, POINT pt)
{
    POINT grabbed, opposite;
    DlgItem* item = hitSelectedItemHandle(dialog, pt, &grabbed, &opposite);
    if (!item)
        return false;
    drag.start = pt;
    capture(window);
    setEditState(dialog, DLGEDIT_RESIZING);
    drag.resized = item;
    drag.anchor = opposite;
    // The corner itself, not the mouse point, is the starting value; mouseMove replaces it with
    // the pointer's position.
    drag.dragged = grabbed;
    return true;
}

// Gives the clicked field the next tab-order number by moving it in the item list, whose order is
// the tab order. The fields before drag.tabCounter are those already numbered; a second click on
// one of them does nothing.
void numberNextItem(Sheet* sheet, SheetDialog* dialog, DlgItem* item)
{
    DlgItemWindowData* data = itemData(item);
    if (!data || data->numbered)
        return;
    int position = 0;
    DlgItem** link = &dialog->items;
    for (; *link && *link != item; link = &(*link)->next)
        position++;
    // With two fields numbered, a click on the field at position 5 unlinks it and links it in at
    // position 2; those at 2 to 4 move back by one. The positions stored with the items are then
    // renewed, as controls are found through them.
    if (position != drag.tabCounter) {
        *link = item->next;
        DlgItem** at = &dialog->items;
        for (int i = 0; i < drag.tabCounter && *at; i++)
            at = &(*at)->next;
        item->next = *at;
        *at = item;
        renumberDlgItems(dialog);
        markSheetModified(sheet, 1);
    }
    drag.tabCounter++;
    data->numbered = true;
    // Fields before this one keep their numbers, so the repaint starts here.
    for (DlgItem* after = item; after; after = after->next)
        invalidateDlgItemArea(after);
    // The field just numbered is the last in the list, so none is left to click and the mode ends
    // by itself.
    if (!item->next)
        endEditTool(dialog);
}

void selectItemsInRect(SheetDialog* dialog, const RECT& band)
{
    for (DlgItem* item = dialog->items; item; item = item->next) {
        RECT r = itemRect(item), meet;
        // Touching is enough, the field need not lie inside. IntersectRect fails for an empty
        // rectangle, so a band without width or height selects nothing, and earlier selections are
        // never removed here.
        if (IntersectRect(&meet, &r, &band))
            setDlgItemSelected(item, true);
    }
}

// Each case erases the outline at the old offset, stores the new one and draws again. From a start
// at (100, 50), a move to (104, 47) gives the offset (4, -3). The fields stay where they are until
// buttonUp.
void mouseMove(SheetDialog* dialog, POINT pt)
{
    switch (dlgEditState(dialog)) {
    case DLGEDIT_MOVING:
        if (isOffset(drag.lastOffset))
            drawMoveOutlines(dialog, drag.lastOffset);
        drag.lastOffset = {pt.x - drag.start.x, pt.y - drag.start.y};
        if (isOffset(drag.lastOffset))
            drawMoveOutlines(dialog, drag.lastOffset);
        break;
    case DLGEDIT_RESIZING:
        if (isOffset(drag.lastOffset))
            drawResizeOutline(dialog);
        drag.lastOffset = {pt.x - drag.start.x, pt.y - drag.start.y};
        drag.dragged = pt;
        if (isOffset(drag.lastOffset))
            drawResizeOutline(dialog);
        break;
    case DLGEDIT_RUBBER_BAND:
        if (isOffset(drag.lastOffset))
            drawBand(dialog);
        // Set after the old band was erased, because drawBand takes its corner from here.
        drag.dragged = pt;
        drag.lastOffset = {pt.x - drag.anchor.x, pt.y - drag.anchor.y};
        if (isOffset(drag.lastOffset))
            drawBand(dialog);
        break;
    default: break;
    }
}

void buttonUp(HWND window, Sheet* sheet, SheetDialog* dialog, POINT pt)
{
    // Clicks that number fields capture nothing, so their button up stops here; going on would
    // reach endEditTool and leave tab-order mode after the first click.
    if (!drag.captured)
        return;
    drag.captured = false;
    ReleaseCapture();
    switch (dlgEditState(dialog)) {
    case DLGEDIT_MOVING: {
        // The outlines are drawn from the present rectangles, so they must be erased before the
        // fields move.
        if (isOffset(drag.lastOffset))
            drawMoveOutlines(dialog, drag.lastOffset);
        POINT offset = {pt.x - drag.start.x, pt.y - drag.start.y};
        if (isOffset(offset))
            moveSelectedDlgItems(window, dialog, offset.x, offset.y);
        break;
    }
    case DLGEDIT_RESIZING:
        // A click on a handle without movement changes nothing and leaves no undo step.
        if (isOffset(drag.lastOffset) && drag.resized) {
            drawResizeOutline(dialog);
            // Made before the rectangle changes, so that it can hold the old one. When pushUndo
            // accepts the action the stack owns it, and release keeps the unique_ptr from deleting
            // it; otherwise it is freed here.
            auto action = std::make_unique<DlgItemUndo>(dialog, drag.resized);
            if (pushUndo(sheet, UNDO_DIALOG_EDIT, window, action.get()))
                action.release();
            setDlgItemRect(drag.resized, drag.anchor, drag.dragged);
            setSheetModified(sheet, 1, UNDO_DIALOG_EDIT);
        }
        break;
    case DLGEDIT_RUBBER_BAND: {
        RECT band;
        normalizeRect(drag.anchor.x, drag.anchor.y, pt.x, pt.y, FALSE, &band);
        if (isOffset(drag.lastOffset))
            drawBand(dialog);
        selectItemsInRect(dialog, band);
        break;
    }
    default: break;
    }
    drag.resized = nullptr;
    endEditTool(dialog);
}

void buttonDownOnItem(HWND window, Sheet* sheet, SheetDialog* dialog, DlgItem* item, WPARAM keys, POINT pt)
{
    // Comes before the drag handling, so numbering neither selects nor captures.
    if (dlgEditState(dialog) == DLGEDIT_TAB_ORDER) {
        numberNextItem(sheet, dialog, item);
        return;
    }
    if (drag.captured)
        return;
    drag.start = pt;
    if (beginResizeAt(window, dialog, pt))
        return;
    capture(window);
    setEditState(dialog, DLGEDIT_MOVING);
    // With Shift the click toggles the one field and keeps the others. Without it, a field already
    // selected leaves the selection alone so that the whole group can be dragged, while an
    // unselected one becomes the sole selection.
    if (keys & MK_SHIFT) {
        setDlgItemSelected(item, !isDlgItemSelected(item));
    } else if (!isDlgItemSelected(item)) {
        deselectAll(dialog);
        setDlgItemSelected(item, true);
    }
}

void buttonDown(HWND window, Sheet* sheet, SheetDialog* dialog, UINT msg, WPARAM keys, POINT pt)
{
    // Handles are tried before the fields, because a handle on a corner can reach outside its
    // field or lie over another one.
    if (dlgEditState(dialog) != DLGEDIT_TAB_ORDER && !drag.captured && beginResizeAt(window, dialog, pt))
        return;
    int position = -1;
    if (DlgItem* item = hitTestDlgItem(dialog, pt.x, pt.y, &position)) {
        if (msg == WM_LBUTTONDBLCLK)
            reportUnavailableCommand(dlgEditUnavailableCommands(), IDM_EDIT_OBJECT);
        else
            buttonDownOnItem(window, sheet, dialog, item, keys, pt);
        return;
    }
    if (dlgEditState(dialog) == DLGEDIT_TAB_ORDER || drag.captured)
        return;
    // A click on the empty window clears the selection unless Shift is held; with Shift, the band
    // adds to it.
    if (!(keys & MK_SHIFT))
        deselectAll(dialog);
    drag.start = drag.anchor = drag.dragged = pt;
    capture(window);
    setEditState(dialog, DLGEDIT_RUBBER_BAND);
}

// Stores the window's place and size after the user sized it, as one undoable change.
void recordWindowSize(HWND window, Sheet* sheet, SheetDialog* dialog)
{
    RECT r;
    GetWindowRect(window, &r);
    // While an undo runs, its own resize sends WM_SIZE back here; recording that would put a new
    // step on the stack for each one taken off.
    if (drag.undoing == 0) {
        auto action = std::make_unique<DlgSizeUndo>(dialog);
        if (pushUndo(sheet, UNDO_DIALOG_EDIT_MORE, window, action.get()))
            action.release();
    }
    // Position and size come from different rectangles: x and y are the outer frame's corner in
    // the parent's client area, width and height the window's own client area.
    MapWindowPoints(nullptr, GetParent(window), (POINT*)&r, 2);
    dialog->x = (short)r.left;
    dialog->y = (short)r.top;
    if (DlgWindowData* data = dlgWindowData(dialog))
        data->outerSize = {r.right - r.left, r.bottom - r.top};
    RECT client;
    GetClientRect(window, &client);
    dialog->width = dialog->minWidth = (short)client.right;
    dialog->height = dialog->minHeight = (short)client.bottom;
    setSheetModified(sheet, 1, UNDO_DIALOG_EDIT_MORE);
}

void paint(HWND window, SheetDialog* dialog)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The controls in the update area paint first, so that the frames and handles drawn below come
    // after them.
    for (DlgItem* item = dialog->items; item; item = item->next) {
        RECT r = itemRect(item), meet;
        if (item->window && IntersectRect(&meet, &r, &ps.rcPaint))
            UpdateWindow(item->window);
    }
    // A light grey frame would vanish on a light grey background (0xC0C0C0), so the darker grey is
    // used there.
    HBRUSH frame = (HBRUSH)GetStockObject(appPreferences.dlgBGColor == 0xC0C0C0 ? GRAY_BRUSH : LTGRAY_BRUSH);
    bool tabOrder = dlgEditState(dialog) == DLGEDIT_TAB_ORDER;
    for (DlgItem* item = dialog->items; item; item = item->next) {
        RECT r = itemRect(item), wide = r, meet;
        // The handles stand on the corners and reach past the field, so a field just outside the
        // update area may still need drawing.
        InflateRect(&wide, 2, 2);
        if (!IntersectRect(&meet, &wide, &ps.rcPaint))
            continue;
        DlgItemWindowData* data = itemData(item);
        bool selected = data && data->selected;
        // In tab-order mode the fields still waiting for a number are framed too; a field loses
        // that frame once it is clicked.
        if (selected || (tabOrder && data && !data->numbered))
            FrameRect(dc, &r, frame);
        if (selected) {
            drawSelectionHandle(dc, r.left, r.top);
            drawSelectionHandle(dc, r.left, r.bottom);
            drawSelectionHandle(dc, r.right, r.bottom);
            drawSelectionHandle(dc, r.right, r.top);
        }
    }
    if (tabOrder) {
        DlgWindowData* windowData = dlgWindowData(dialog);
        HGDIOBJ oldFont = windowData && windowData->font ? SelectObject(dc, windowData->font) : nullptr;
        int halfWidth = windowData ? windowData->charWidth / 2 : 0;
        int halfHeight = windowData ? windowData->charHeight / 2 : 0;
        SetBkMode(dc, OPAQUE);
        SetTextColor(dc, RGB(255, 255, 255));
        // The number is the place in the list plus one. Numbered fields show it on black, the
        // others on teal, where it is their present place and can still change.
        int number = 1;
        for (DlgItem* item = dialog->items; item; item = item->next, number++) {
            DlgItemWindowData* data = itemData(item);
            SetBkColor(dc, data && data->numbered ? RGB(0, 0, 0) : RGB(0, 128, 128));
            char text[16];
            int length = snprintf(text, sizeof text, " %d ", number);
            TextOutA(dc, item->rect[0] - halfWidth, item->rect[1] - halfHeight, text, length);
        }
        // The dialog's font must not stay selected when the device context is given back.
        if (oldFont)
            SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
}

// The editor's commands, each for the dialog of the window.
SheetDialog* windowDialog(HWND window, Sheet** sheet)
{
    // Null when the window has no sheet or no dialog. The handlers below test this result first,
    // and a dialog returned means *sheet is set as well.
    SheetDialog* dialog = nullptr;
    *sheet = getWindowDialog(window, &dialog);
    return *sheet ? dialog : nullptr;
}

void undoCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (!windowDialog(window, &sheet) || !sheet->undoStack || sheet->undoStack->empty())
        return;
    // A window resized by the undo gets its WM_SIZE before the call returns, so the counter is
    // still raised when recordWindowSize looks at it.
    drag.undoing++;
    sheet->undoStack->undo(sheet);
    drag.undoing--;
}

bool canUndo(HWND window)
{
    Sheet* sheet = nullptr;
    return windowDialog(window, &sheet) && sheet->undoStack && !sheet->undoStack->empty();
}

void selectAllCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (SheetDialog* dialog = windowDialog(window, &sheet))
        selectAllDlgItems(dialog, true);
}

// Starts numbering from the first field. The full repaint brings up the numbers, which paint shows
// in this state alone; the fields' numbered marks were cleared by endEditTool when the mode last
// ended.
void tabOrderCommand(HWND window)
{
    Sheet* sheet = nullptr;
    SheetDialog* dialog = windowDialog(window, &sheet);
    if (!dialog)
        return;
    setEditState(dialog, DLGEDIT_TAB_ORDER);
    deselectAll(dialog);
    invalidateAllItems(dialog);
    drag.tabCounter = 0;
}

void leaveEditModeCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (SheetDialog* dialog = windowDialog(window, &sheet))
        setDlgEditMode(window, sheet, dialog, 0, 1, 1);
}

void windowInformationCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (SheetDialog* dialog = windowDialog(window, &sheet))
        editDialogInfo(window, sheet, dialog);
}

void editorHelpCommand(HWND window)
{
    callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kDlgEditorHelpContext);
}

void gameSystemInfoCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (SheetDialog* dialog = windowDialog(window, &sheet))
        findHelpTopic(window, sheet, sheet->help, sheet->gameSystem ? sheet->gameSystem->name : "", "Dialog",
                      dialog->title);
}

bool sheetHasScript(HWND window)
{
    Sheet* sheet = nullptr;
    return windowDialog(window, &sheet) && sheet->script && *sheet->script;
}

// Passed to the normal sheet window's command handler, so a reload does the same in and out of
// edit mode.
void reloadScriptCommand(HWND window)
{
    Sheet* sheet = nullptr;
    if (windowDialog(window, &sheet))
        charsheetProcCommand(sheet, window, WM_COMMAND, IDM_RELOAD_SHEET_SCRIPT, 0);
}

// This menu is shown while the mode is on, so its item always has the check mark.
bool editModeChecked(HWND) { return true; }

// Each entry holds the id, the handler, the test for enabling it and the test for its check mark;
// null stands where there is no such test.
const Command kDlgEditCommands[] = {
    {IDM_UNDO, undoCommand, canUndo, nullptr},
    {IDM_SELECT_ALL, selectAllCommand, nullptr, nullptr},
    {IDM_SET_TAB_ORDER, tabOrderCommand, nullptr, nullptr},
    {IDM_MODIFY_DIALOG_FIELDS, leaveEditModeCommand, nullptr, editModeChecked},
    {IDM_WINDOW_INFORMATION, windowInformationCommand, nullptr, nullptr},
    {IDM_HELP, editorHelpCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, gameSystemInfoCommand, nullptr, nullptr},
    {IDM_RELOAD_SHEET_SCRIPT, reloadScriptCommand, sheetHasScript, nullptr},
};

// Commands the menu or keyboard can send but the editor does not carry out. The same table greys
// the menu items, supplies the reported names and answers kMsgFindUnavailableCommand.
const UnavailableCommand kDlgEditUnavailable[] = {
    {IDM_CUT, "Cut"},
    {IDM_COPY, "Copy"},
    {IDM_PASTE, "Paste"},
    {IDM_CLEAR, "Clear"},
    {IDM_EDIT_OBJECT, "Edit Object"},
    {IDM_BRING_TO_FRONT, "Bring to Front"},
    {IDM_SEND_TO_BACK, "Send to Back"},
    {IDM_ALIGN_LEFT, "Align Left"},
    {IDM_ALIGN_RIGHT, "Align Right"},
    {IDM_ALIGN_TOP, "Align Top"},
    {IDM_ALIGN_BOTTOM, "Align Bottom"},
    {IDM_SIZE_SHORTEST, "Smallest Height"},
    {IDM_SIZE_TALLEST, "Largest Height"},
    {IDM_SIZE_NARROWEST, "Smallest Width"},
    {IDM_SIZE_WIDEST, "Largest Width"},
    {IDM_DISTRIBUTE_HORIZONTALLY, "Distribute Horizontally"},
    {IDM_DISTRIBUTE_VERTICALLY, "Distribute Vertically"},
    {IDM_FIELD_TEXT, "Text"},
    {IDM_FIELD_EDIT_TEXT, "Edit Text"},
    {IDM_FIELD_EDIT_VARIABLE, "Edit Variable"},
    {IDM_FIELD_FORMULA_REFERENCE, "Formula"},
    {IDM_FIELD_DROPDOWN_LIST, "Combo Box"},
    {IDM_FIELD_GROUP_BOX, "Group Box"},
    {IDM_FIELD_CHECKBOX, "Checkbox"},
    {IDM_FIELD_PICTURE, "Picture"},
    {IDM_FIELD_LIST_BOX, "List Box"},
    {IDM_FIELD_BUTTON, "Button"},
    {IDM_FIELD_BITMAP, "Bitmap"},
};

void enableEditMenu(HWND window, HMENU menu, Sheet* sheet)
{
    updateSheetMenu(menu, sheet, window);
    // The general menu updates come first, so the states set below have the last word on the items
    // they touch.
    updateMenuCommands(menu, kDlgEditCommands, window);
    updateRecentFilesMenu(window, menu);
    EnableMenuItem(menu, IDM_DUPLICATE, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, IDM_CENTER_VERTICALLY, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, IDM_CENTER_HORIZONTALLY, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, IDM_HELP_GAME_SYSTEM, MF_BYCOMMAND | (sheet->help[0] ? MF_ENABLED : MF_GRAYED));
    greyUnavailableCommands(menu, kDlgEditUnavailable);
}

void commandMessage(HWND window, Sheet* sheet, SheetDialog* dialog, WPARAM wParam, LPARAM lParam)
{
    // A command ends the tool in use, tab-order numbering included; tabOrderCommand therefore
    // always begins from a cleared state.
    endEditTool(dialog);
    UINT id = LOWORD(wParam);
    // A control's notification carries the window handle in lParam, while a menu command has 0
    // there, so a menu id in the same range still gets through.
    if (id >= (UINT)kDlgItemFirstId && lParam)
        return;   // the controls' notifications mean nothing while editing
    if (reportUnavailableCommand(kDlgEditUnavailable, id))
        return;
    // The editor's own handlers are looked up before the normal sheet handler, which gets just
    // what remains. OK, Cancel and Duplicate are dropped, so Enter or Escape cannot act on the
    // dialog as in normal use.
    if (findCommand(kDlgEditCommands, id)) {
        runCommand(kDlgEditCommands, window, id);
        return;
    }
    if (id == IDM_DUPLICATE || id == IDOK || id == IDCANCEL)
        return;
    charsheetProcCommand(sheet, window, WM_COMMAND, wParam, lParam);
}

void keyDown(HWND window, SheetDialog* dialog, WPARAM key)
{
    switch (key) {
    // Posted as a command, so Enter takes the same path as the menu item and ends in the report
    // that Edit Object is unavailable.
    case VK_RETURN: PostMessageA(window, WM_COMMAND, IDM_EDIT_OBJECT, 0); break;
    case VK_ESCAPE: endEditTool(dialog); break;
    // An arrow key moves the selection by one pixel, and each key message, repeats included,
    // becomes an undo step of its own.
    case VK_LEFT: moveSelectedDlgItems(window, dialog, -1, 0); break;
    case VK_UP: moveSelectedDlgItems(window, dialog, 0, -1); break;
    case VK_RIGHT: moveSelectedDlgItems(window, dialog, 1, 0); break;
    case VK_DOWN: moveSelectedDlgItems(window, dialog, 0, 1); break;
    default: break;
    }
}

void offsetDlgItem(DlgItem* item, int dx, int dy)
{
    // Invalidated at the old place and again at the new one below; without the first call the old
    // frame, handles and number would remain on the window.
    invalidateItemHandles(item);
    invalidateDlgItemArea(item);
    item->rect[0] = (short)(item->rect[0] + dx);
    item->rect[1] = (short)(item->rect[1] + dy);
    // The window data keeps a copy of the rectangle as edges, which has to follow the stored one.
    if (DlgItemWindowData* data = itemData(item))
        data->rect = itemRect(item);
    if (item->window)
        MoveWindow(item->window, item->rect[0], item->rect[1], item->rect[2], item->rect[3], TRUE);
    invalidateDlgItemArea(item);
    invalidateItemHandles(item);
}

}   // namespace

bool isDlgEditMode(const SheetDialog* dialog)
{
    const DlgWindowData* data = dialog ? dlgWindowData(dialog) : nullptr;
    return data && data->editMode;
}

int dlgEditState(const SheetDialog* dialog)
{
    const DlgWindowData* data = dialog ? dlgWindowData(dialog) : nullptr;
    // Outside edit mode the answer is DLGEDIT_NONE whatever state was stored, so callers need not
    // test the mode themselves.
    return data && data->editMode ? data->editState : DLGEDIT_NONE;
}

bool isDlgItemSelected(const DlgItem* item)
{
    const DlgItemWindowData* data = itemData(item);
    return data && data->selected;
}

void setDlgItemSelected(DlgItem* item, bool on)
{
    DlgItemWindowData* data = itemData(item);
    // An unchanged field returns early, so selecting or clearing all repaints just the fields that
    // really change.
    if (!data || data->selected == on)
        return;
    data->selected = on;
    invalidateItemHandles(item);
    invalidateDlgItemArea(item);
}

void selectAllDlgItems(SheetDialog* dialog, bool on)
{
    for (DlgItem* item = dialog->items; item; item = item->next)
        setDlgItemSelected(item, on);
}

int selectedDlgItemCount(const SheetDialog* dialog)
{
    int count = 0;
    for (const DlgItem* item = dialog->items; item; item = item->next)
        count += isDlgItemSelected(item);
    return count;
}

void endEditTool(SheetDialog* dialog)
{
    DlgWindowData* data = dlgWindowData(dialog);
    if (!data)
        return;
    // The numbers are drawn in tab-order mode only, so leaving it needs a repaint to remove them;
    // the other states leave nothing to clear here.
    if (data->editState == DLGEDIT_TAB_ORDER) {
        for (DlgItem* item = dialog->items; item; item = item->next)
            if (DlgItemWindowData* itemWindow = itemData(item))
                itemWindow->numbered = false;
        invalidateAllItems(dialog);
    }
    data->editState = DLGEDIT_NONE;
}

// The corners may come in either order: (50, 40) and (20, 90) give left 20, top 40, width 30,
// height 50. The undo step is the caller's task.
void setDlgItemRect(DlgItem* item, POINT corner1, POINT corner2)
{
    invalidateItemHandles(item);
    invalidateDlgItemArea(item);
    short oldHeight = item->rect[3];
    item->rect[0] = (short)std::min(corner1.x, corner2.x);
    item->rect[1] = (short)std::min(corner1.y, corner2.y);
    item->rect[2] = (short)(std::max(corner1.x, corner2.x) - item->rect[0]);
    item->rect[3] = (short)(std::max(corner1.y, corner2.y) - item->rect[1]);
    if (DlgItemWindowData* data = itemData(item))
        data->rect = itemRect(item);
    // Only an edit text field whose height changed gets a new control, made at the new rectangle.
    // In the other cases, or when that fails, the present control is moved.
    if (item->kind != KW_edittext || item->rect[3] == oldHeight || !recreateDlgItemControl(item)) {
        if (item->window)
            MoveWindow(item->window, item->rect[0], item->rect[1], item->rect[2], item->rect[3], TRUE);
    }
    invalidateDlgItemArea(item);
    invalidateItemHandles(item);
}

// Moves the selected fields together as a single undo step. Mouse drags and arrow keys both come
// through here.
void moveSelectedDlgItems(HWND window, SheetDialog* dialog, int dx, int dy)
{
    Sheet* sheet = dialog->sheet;
    auto action = std::make_unique<DlgItemsUndo>(dialog);
    for (DlgItem* item = dialog->items; item; item = item->next)
        if (isDlgItemSelected(item)) {
            // The old rectangle is noted before offsetDlgItem changes it, along with the position
            // that identifies the field.
            action->add(itemPosition(item), item->rect);
            offsetDlgItem(item, dx, dy);
        }
    if (pushUndo(sheet, UNDO_DIALOG_EDIT, window, action.get()))
        action.release();
    setSheetModified(sheet, 1, UNDO_DIALOG_EDIT);
}

void setDlgEditMode(HWND window, Sheet* sheet, SheetDialog* dialog, int on, int updateMenus, int focusFirst)
{
    DlgWindowData* data = dlgWindowData(dialog);
    // Switching to the mode already set must do nothing: a second subclassing would save
    // dlgSubclass as the control's own procedure, and its default case would call itself without
    // end.
    if (!data || data->editMode == (on != 0))
        return;
    // Set before the menus, because setDlgEditMenus chooses the editor's or the normal menus by
    // isDlgEditMode.
    data->editMode = on != 0;
    data->editState = DLGEDIT_NONE;
    if (updateMenus)
        setDlgEditMenus(window, 1, sheet, dialog, nullptr);
    if (HWND bar = mainButtonBarWindow())
        SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, on);
    showDlgEditorBar(on);
    if (on) {
        RECT r;
        GetWindowRect(window, &r);
        data->outerSize = {r.right - r.left, r.bottom - r.top};
        // Takes the focus from the control that had it, so that keys go to the window.
        SetFocus(window);
    } else {
        deselectAll(dialog);
        // Leaving the mode in the middle of a drag must give the mouse back, as the button up will
        // no longer reach the editor.
        if (drag.captured) {
            drag.captured = false;
            ReleaseCapture();
        }
    }
    data->focusedControl = nullptr;
    for (DlgItem* item = dialog->items; item; item = item->next) {
        DlgItemWindowData* itemWindow = itemData(item);
        if (!itemWindow || !item->window)
            continue;
        if (on) {
            itemWindow->savedProc = (WNDPROC)SetWindowLongPtrA(item->window, GWLP_WNDPROC, (LONG_PTR)dlgSubclass);
            continue;
        }
        // Gives the control its own procedure back; the null then marks it as no longer
        // subclassed.
        if (itemWindow->savedProc) {
            SetWindowLongPtrA(item->window, GWLP_WNDPROC, (LONG_PTR)itemWindow->savedProc);
            itemWindow->savedProc = nullptr;
        }
        invalidateDlgItemArea(item);
        bool focusable = item->kind == KW_list || item->kind == KW_edittext || item->kind == KW_editvar ||
                         item->kind == KW_button;
        // The first list, edit or button field in tab order becomes the focused control. It is
        // remembered even when focusFirst is 0; that flag decides just whether it gets the focus
        // now.
        if (!data->focusedControl && focusable) {
            data->focusedControl = item->window;
            if (focusFirst)
                SetFocus(item->window);
        }
    }
    if (!on)
        layoutDlgItems(dialog);
    InvalidateRect(window, nullptr, TRUE);
}

// Stands in for the controls' own procedure during editing. Mouse and key input goes to the
// editor, so a click selects a button instead of pressing it; the rest, painting included, goes to
// the saved procedure.
LRESULT CALLBACK dlgSubclass(HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(control);
    SheetDialog* dialog = nullptr;
    Sheet* sheet = getWindowDialog(window, &dialog);
    // The control id is kDlgItemFirstId plus the field's position, so ids and positions must be
    // kept in step when the fields are reordered.
    DlgItem* item = sheet && dialog ? dlgItemAtPosition(dialog, GetDlgCtrlID(control) - kDlgItemFirstId) : nullptr;
    DlgItemWindowData* data = itemData(item);
    if (!data || !data->savedProc)
        return 0;
    switch (msg) {
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, (LPCSTR)(dlgEditState(dialog) == DLGEDIT_ADD_TOOL ? IDC_CROSS : IDC_ARROW)));
        return 0;
    case WM_RBUTTONDOWN: return 0;
    case WM_LBUTTONDBLCLK:
        // The second click of a double click must not count as another numbering click.
        if (dlgEditState(dialog) == DLGEDIT_TAB_ORDER)
            return 0;
        [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // Control coordinates become window coordinates, as if the window had got the message
        // itself. They can be negative: -3 is packed as 0xFFFD, and the cast to short in
        // dlgEditModeProc makes it -3 again.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        MapWindowPoints(control, window, &pt, 1);
        return dlgEditModeProc(sheet, dialog, window, msg, wParam, MAKELPARAM(pt.x, pt.y));
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return dlgEditModeProc(sheet, dialog, window, msg, wParam, lParam);
    default: return CallWindowProcA(data->savedProc, control, msg, wParam, lParam);
    }
}

// Swaps menu, accelerators, tips and status line when the window gains or loses activation.
// `other` is the window activated in its place and may be null; outside edit mode the normal
// dialog window code does the work.
void setDlgEditMenus(HWND window, int activated, Sheet* sheet, SheetDialog* dialog, HWND other)
{
    HWND bar = mainButtonBarWindow();
    if (!isDlgEditMode(dialog)) {
        if (bar)
            SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, 0);
        activateDlgWindowMenus(window, dialog, activated ? window : other);
        return;
    }
    if (appState.currentModelessDialog == window)
        appState.currentModelessDialog = nullptr;
    appState.gameSystemAccelerators = nullptr;
    if (activated) {
        moveSelectItemWindowAside(window);
        // The MDI client shows the menu and adds its window list to the given popup. The frame's
        // bar is not redrawn by this, hence DrawMenuBar at the end.
        if (HMENU menu = dlgEditMenu(); menu && appState.mdiClient)
            SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)menu,
                         (LPARAM)GetSubMenu(menu, kDlgEditWindowMenuIndex));
        if (frameResources.listAccel)
            appState.currentAccelerators = frameResources.listAccel;
        if (bar)
            SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, 1);
        setTipContext(IDT_TIP_DIALOG_EDITOR, kDlgEditorHelpContext);
        showStatusHelp(IDS_DIALOG_MENU_HELP);
    } else {
        restoreFrameMenu(other);
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
        if (bar)
            SendMessageA(bar, kMsgBarSetButton, IDM_MODIFY_DIALOG_FIELDS, 0);
        // Another window is taking over, so a tool left half done, such as numbering, ends here.
        endEditTool(dialog);
        resetStatusContext();
    }
    (void)sheet;
    if (appState.frameWindow)
        DrawMenuBar(appState.frameWindow);
}

// The window's procedure while editing: handled messages return 0, and the others go to
// DefMDIChildProcA.
LRESULT dlgEditModeProc(Sheet* sheet, SheetDialog* dialog, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    switch (msg) {
    case WM_MOUSEMOVE: mouseMove(dialog, pt); return 0;
    case WM_LBUTTONUP: buttonUp(window, sheet, dialog, pt); return 0;
    case WM_LBUTTONDBLCLK:
        if (dlgEditState(dialog) == DLGEDIT_TAB_ORDER)
            return 0;
        buttonDown(window, sheet, dialog, msg, wParam, pt);
        return 0;
    case WM_LBUTTONDOWN: buttonDown(window, sheet, dialog, msg, wParam, pt); return 0;
    // lParam of WM_MDIACTIVATE is the window being activated, so equality means this one gains
    // activation and a difference that it loses it to that window.
    case WM_MDIACTIVATE: setDlgEditMenus(window, (HWND)lParam == window, sheet, dialog, (HWND)lParam); return 0;
    case WM_INITMENU: enableEditMenu(window, (HMENU)wParam, sheet); return 0;
    case WM_INITMENUPOPUP: return 0;
    case WM_KEYDOWN: keyDown(window, dialog, wParam); return 0;
    case WM_COMMAND: commandMessage(window, sheet, dialog, wParam, lParam); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findSheetUnavailableCommand(kDlgEditUnavailable, (UINT)wParam);
    case WM_SIZE:
        // Minimizing and maximizing also send WM_SIZE, but those sizes must not become the
        // dialog's stored size.
        if (wParam == SIZE_RESTORED) {
            recordWindowSize(window, sheet, dialog);
            DefMDIChildProcA(window, msg, wParam, lParam);
        }
        return 0;
    case WM_PAINT: paint(window, dialog); return 0;
    case WM_SETCURSOR:
        if (dlgEditState(dialog) == DLGEDIT_ADD_TOOL && LOWORD(lParam) == HTCLIENT) {
            // Returning here keeps the default procedure from setting the arrow again; outside the
            // client area it still chooses the cursor, for the borders for example.
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_CROSS));
            return 0;
        }
        break;
    default: break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

std::span<const Command> dlgEditCommands() { return kDlgEditCommands; }

std::span<const UnavailableCommand> dlgEditUnavailableCommands() { return kDlgEditUnavailable; }
