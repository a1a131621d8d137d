/*
 * Runs the button bars: child windows that lay out a table of entries from left to right, draw
 * them from a bitmap strip and turn clicks into WM_COMMAND messages to their owner.
 * createButtonBar ties a ButtonBar record to the window, and buttonBarWndProc looks it up and
 * hands the work to the helpers. Layout and button state live in the table itself, so a table must
 * outlive its bar and serve one bar at a time. A press runs from onLeftDown through onMouseMove to
 * onLeftUp under mouse capture, while a timer takes the tool tips from waiting to shown.
 */
#include "windows/frame/buttonbar.h"

#include <windowsx.h>

#include <new>
#include <string>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/frame/framebars.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tooltip.h"

const char kButtonBarClass[] = "WrightButtonBar";

// The second number is the cell of the bitmap strip, which need not follow the order of the rows.
// The one latch in this table stays down after a click; a kMsgBarSetButton message with 0 raises
// it again.
ButtonBarEntry mainBarTable[kBarTableSize] = {
    {IDM_FILE_NEW, 0, kPushButton, "New File"},
    {IDM_FILE_OPEN, 1, kPushButton, "Open File"},
    {IDM_RECENT_FILES, 16, kPushButton, "Recent Files", 0, kAlwaysEnabled},
    {IDM_FILE_SAVE, 2, kPushButton, "Save File"},
    {kBarGap},
    {IDM_PRINT_TEMPLATE, 6, kPushButton, "Print with Print Template"},
    {IDM_PRINT_PREVIEW_TEMPLATE, 11, kPushButton, "Print Preview with Print Template"},
    {kBarGap},
    {IDM_CUT, 3, kPushButton, "Cut"},
    {IDM_COPY, 4, kPushButton, "Copy"},
    {IDM_PASTE, 5, kPushButton, "Paste"},
    {IDM_CLEAR, 13, kPushButton, "Clear"},
    {kBarGap},
    {IDM_SELECT_ITEM, 12, kPushButton, "Select Item"},
    {IDM_MOVE_UP, 18, kPushButton, "Move Up"},
    {IDM_MOVE_DOWN, 19, kPushButton, "Move Down"},
    {IDM_ADD_ONE, 14, kPushButton, "Add 1"},
    {IDM_SUBTRACT_ONE, 15, kPushButton, "Subtract 1"},
    {IDM_CHECK_REQUIREMENTS, 10, kPushButton, "Check Requirements"},
    {IDM_DIE_ROLLER, 9, kPushButton, "Die Roller"},
    {kBarGap},
    {IDM_MODIFY_DIALOG_FIELDS, 17, kLatchButton, "Modify Dialog Fields", 0},
    {kBarGap},
    {IDM_HELP, 7, kPushButton, "Help"},
};

ButtonBarEntry dialogEditorBarTable[kBarTableSize] = {
    {IDM_FIELD_TEXT, 0, kPushButton, "Text Field"},
    {IDM_FIELD_EDIT_TEXT, 1, kPushButton, "Edit Text Field"},
    {IDM_FIELD_EDIT_VARIABLE, 2, kPushButton, "Edit Variable Field"},
    {IDM_FIELD_FORMULA_REFERENCE, 4, kPushButton, "Formula Reference Field"},
    {IDM_FIELD_LIST_BOX, 18, kPushButton, "List Box Field"},
    {IDM_FIELD_DROPDOWN_LIST, 5, kPushButton, "Drop-Down List Box Field"},
    {IDM_FIELD_CHECKBOX, 3, kPushButton, "Checkbox Field"},
    {IDM_FIELD_GROUP_BOX, 6, kPushButton, "Group Box Field"},
    {IDM_FIELD_PICTURE, 7, kPushButton, "Picture Field"},
    {IDM_FIELD_BUTTON, 19, kPushButton, "Button Field"},
    {IDM_FIELD_BITMAP, 20, kPushButton, "Bitmap Field"},
    {kBarGap},
    {IDM_ALIGN_LEFT, 8, kPushButton, "Align Left Sides"},
    {IDM_ALIGN_RIGHT, 9, kPushButton, "Align Right Sides"},
    {IDM_ALIGN_TOP, 10, kPushButton, "Align Tops"},
    {IDM_ALIGN_BOTTOM, 11, kPushButton, "Align Bottoms"},
    {kBarGap},
    {IDM_SIZE_SHORTEST, 12, kPushButton, "Size to Shortest"},
    {IDM_SIZE_TALLEST, 13, kPushButton, "Size to Tallest"},
    {IDM_SIZE_NARROWEST, 14, kPushButton, "Size to Narrowest"},
    {IDM_SIZE_WIDEST, 15, kPushButton, "Size to Widest"},
    {kBarGap},
    {IDM_DISTRIBUTE_VERTICALLY, 17, kPushButton, "Distribute Vertically"},
    {IDM_DISTRIBUTE_HORIZONTALLY, 16, kPushButton, "Distribute Horizontally"},
};

// The tools are latches of one group, so a click on one raises the tool that was down before,
// through raiseGroup. The align and size commands are push buttons and leave the chosen tool
// alone.
ButtonBarEntry printTemplateBarTable[kBarTableSize] = {
    {IDM_PT_CURSOR_TOOL, 0, kLatchButton, "Cursor Tool", 0},
    {IDM_PT_RECTANGLE, 1, kLatchButton, "Rectangle", 0},
    {IDM_PT_ROUNDED_RECTANGLE, 2, kLatchButton, "Rounded Rectangle", 0},
    {IDM_PT_ELLIPSE, 3, kLatchButton, "Ellipse", 0},
    {IDM_PT_LINE, 4, kLatchButton, "Line", 0},
    {IDM_PT_HORIZONTAL_LINE, 5, kLatchButton, "Horizontal Line", 0},
    {IDM_PT_VERTICAL_LINE, 6, kLatchButton, "Vertical Line", 0},
    {IDM_PT_TEXT_LABEL, 7, kLatchButton, "Text (Label)", 0},
    {IDM_PT_TEXT_EXPANDED, 8, kLatchButton, "Text (Expanded)", 0},
    {IDM_PT_PICTURE, 9, kLatchButton, "Picture", 0},
    {IDM_PT_BITMAP_FILE, 18, kLatchButton, "Bitmap File", 0},
    {IDM_PT_POLYGON, 19, kLatchButton, "Polygon", 0},
    {kBarGap},
    {IDM_ALIGN_LEFT, 10, kPushButton, "Align Left Sides"},
    {IDM_ALIGN_RIGHT, 11, kPushButton, "Align Right Sides"},
    {IDM_ALIGN_TOP, 12, kPushButton, "Align Tops"},
    {IDM_ALIGN_BOTTOM, 13, kPushButton, "Align Bottoms"},
    {IDM_CENTER_VERTICALLY, 20, kPushButton, "Center Vertically"},
    {IDM_CENTER_HORIZONTALLY, 21, kPushButton, "Center Horizontally"},
    {kBarGap},
    {IDM_SIZE_SHORTEST, 14, kPushButton, "Size to Shortest"},
    {IDM_SIZE_TALLEST, 15, kPushButton, "Size to Tallest"},
    {IDM_SIZE_NARROWEST, 16, kPushButton, "Size to Narrowest"},
    {IDM_SIZE_WIDEST, 17, kPushButton, "Size to Widest"},
};

namespace {

constexpr int kFirstEntryX = 10;
constexpr int kGapWidth = 10;
constexpr int kComboTop = 4;
constexpr int kComboDropHeight = 200;
constexpr int kComboSpacing = 10;
// Buttons are centred in this much of the bar, then lifted a pixel.
constexpr int kButtonArea = 25;
constexpr int kButtonBorder = 6;   // a button is this much wider and higher than its cell
constexpr int kBottomLineY = 29;

constexpr UINT_PTR kTipTimer = 1;
constexpr UINT kTipDelay = 1000;   // the pointer rests this long before a tip shows
constexpr UINT kTipWatch = 250;    // a shown tip checks the pointer this often
constexpr DWORD kTipLifetime = 6000;
constexpr int kTipBelowPointer = 18;

const char kComboEditProp[] = "WrightBarComboEdit";

// ---- combo box edits ----

// What the subclassed edit of a bar's combo box needs.
struct ComboEdit {
    WNDPROC previous = nullptr;
    std::string lastSet;   // the text last given with WM_SETTEXT, restored by Escape
    HWND bar = nullptr;
    HWND combo = nullptr;
    int command = 0;
};

ComboEdit* comboEditOf(HWND edit) { return reinterpret_cast<ComboEdit*>(GetPropA(edit, kComboEditProp)); }

// Takes the list's own spelling when the typed text names one of its entries, then tells
// the bar (and through it the owner) that the combo box was committed.
void commitComboEdit(HWND edit, ComboEdit* state)
{
    std::string typed;
    copyWindowText(edit, typed);
    // The lookup compares whole entries and ignores case, so typing "bold" takes over an entry
    // "Bold"; a text without a match is left as typed and still reported to the bar.
    LRESULT found = SendMessageA(state->combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)typed.c_str());
    if (found != CB_ERR) {
        LRESULT length = SendMessageA(state->combo, CB_GETLBTEXTLEN, (WPARAM)found, 0);
        if (length != CB_ERR) {
            std::string entry((size_t)length + 1, '\0');
            SendMessageA(state->combo, CB_GETLBTEXT, (WPARAM)found, (LPARAM)&entry[0]);
            entry.resize((size_t)length);
            // This goes through comboEditProc as WM_SETTEXT, so the list's spelling also becomes
            // the text that Escape restores.
            SetWindowTextA(edit, entry.c_str());
        }
    }
    SendMessageA(state->bar, kMsgBarComboCommitted, (WPARAM)state->command, 0);
}

LRESULT CALLBACK comboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboEdit* state = comboEditOf(edit);
    if (!state)
        return DefWindowProcA(edit, msg, wParam, lParam);
    // Kept in a local because WM_NCDESTROY deletes the state before the message is passed on.
    WNDPROC previous = state->previous;
    switch (msg) {
    case WM_SETTEXT: state->lastSet = lParam ? reinterpret_cast<const char*>(lParam) : ""; break;
    case WM_KEYDOWN:
        if (wParam == VK_TAB || wParam == VK_RETURN) {
            commitComboEdit(edit, state);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            // A copy is needed because SetWindowTextA comes back here as WM_SETTEXT and assigns to
            // lastSet, whose own buffer would otherwise be the source.
            std::string restore = state->lastSet;
            SetWindowTextA(edit, restore.c_str());
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that follow the keys handled under WM_KEYDOWN are swallowed as well;
        // passed on, they would reach the edit, which beeps at a Return or Escape it cannot use.
        if (wParam == '\t' || wParam == '\r' || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets, so the record can go here once the old
        // procedure is back in place.
        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)previous);
        RemovePropA(edit, kComboEditProp);
        delete state;
        break;
    default: break;
    }
    return CallWindowProcA(previous, edit, msg, wParam, lParam);
}

bool subclassComboEdit(HWND bar, HWND combo, int command)
{
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    if (!edit)
        return true;   // a drop-down list has no edit to watch
    auto* state = new (std::nothrow) ComboEdit;
    if (!state)
        return false;
    state->bar = bar;
    state->combo = combo;
    state->command = command;
    copyWindowText(edit, state->lastSet);
    // The property must be in place before the procedure is replaced, because comboEditProc finds
    // its record through it and would otherwise fall back to DefWindowProcA.
    if (!SetPropA(edit, kComboEditProp, state)) {
        delete state;
        return false;
    }
    state->previous = (WNDPROC)SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)comboEditProc);
    return true;
}

// ---- layout and drawing ----

bool isButton(const ButtonBarEntry& entry) { return entry.command != kBarGap && entry.kind != kBarComboBox; }

// Places the entries from left to right and resets their state, which a former bar may have left
// in the table. With cells 16 high and 17 wide, a button in first place runs from x 10 to 33 and
// from y 3 to 25, and the next begins at 34. On failure the combo boxes made so far stay behind as
// children and go when the caller destroys the window.
bool layOutEntries(ButtonBar* bar)
{
    HFONT font = appState.dialogFont ? appState.dialogFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    int x = kFirstEntryX;
    for (int i = 0; i < bar->count; ++i) {
        ButtonBarEntry& entry = bar->entries[i];
        entry.drawn = 0;
        entry.toggled = 0;
        entry.combo = nullptr;
        entry.rect = {0, 0, 0, 0};
        if (entry.command == kBarGap) {
            x += kGapWidth;
        } else if (entry.kind == kBarComboBox) {
            // For a combo box the image field holds its width in pixels, and flags adds window
            // styles to the common ones.
            entry.combo = CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | entry.flags,
                                        x, kComboTop, entry.image, kComboDropHeight, bar->window,
                                        (HMENU)(INT_PTR)entry.command, appInstance(), nullptr);
            if (!entry.combo)
                return false;
            SendMessageA(entry.combo, WM_SETFONT, (WPARAM)font, FALSE);
            if (!subclassComboEdit(bar->window, entry.combo, entry.command))
                return false;
            x += entry.image + kComboSpacing;
        } else {
            entry.rect.left = x;
            entry.rect.top = (kButtonArea - bar->cellHeight) / 2 - 1;
            entry.rect.right = entry.rect.left + bar->cellWidth + kButtonBorder;
            entry.rect.bottom = entry.rect.top + bar->cellHeight + kButtonBorder;
            x = entry.rect.right + 1;
        }
    }
    return true;
}

void drawEntry(HDC dc, const ButtonBar* bar, const ButtonBarEntry& entry)
{
    // The image number becomes the cell's left edge in the strip: image 3 in cells 17 wide starts
    // at 51.
    draw3DButton(dc, entry.drawn, bar->strip, entry.rect, bar->cellWidth, bar->cellHeight, entry.image * bar->cellWidth,
                 bar->transparent);
}

// Draws the entry in the state and remembers it.
void setDrawn(ButtonBar* bar, int index, int pressed)
{
    ButtonBarEntry& entry = bar->entries[index];
    entry.drawn = pressed ? 1 : 0;
    HDC dc = GetDC(bar->window);
    drawEntry(dc, bar, entry);
    ReleaseDC(bar->window, dc);
}

void raiseGroup(ButtonBar* bar, int except, int group)
{
    for (int i = 0; i < bar->count; ++i) {
        const ButtonBarEntry& other = bar->entries[i];
        if (i != except && other.command != kBarGap && other.kind == kLatchButton && other.group == group &&
            other.drawn)
            setDrawn(bar, i, 0);
    }
}

// The record may be null, when a paint arrives before it is attached or after it is freed; the two
// edge lines are then drawn alone.
void paintBar(HWND window, HDC dc, const ButtonBar* bar)
{
    RECT r;
    GetClientRect(window, &r);
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, highlight);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, r.right, 0);
    SelectObject(dc, shadow);
    MoveToEx(dc, 0, kBottomLineY, nullptr);
    LineTo(dc, r.right, kBottomLineY);
    SelectObject(dc, oldPen);
    DeleteObject(highlight);
    DeleteObject(shadow);
    if (bar) {
        for (int i = 0; i < bar->count; ++i)
            if (isButton(bar->entries[i]))
                drawEntry(dc, bar, bar->entries[i]);
    }
}

// ---- mouse and commands ----

bool entryHolds(const ButtonBarEntry& entry, POINT pt)
{
    // All four edges count as inside. draw3DButton also draws on the right and bottom edges, and
    // layOutEntries starts the next button one pixel further, so two neighbours do not share a
    // point.
    return pt.x >= entry.rect.left && pt.x <= entry.rect.right && pt.y >= entry.rect.top && pt.y <= entry.rect.bottom;
}

int entryAt(const ButtonBar* bar, POINT pt)
{
    for (int i = 0; i < bar->count; ++i)
        if (isButton(bar->entries[i]) && entryHolds(bar->entries[i], pt))
            return i;
    return -1;
}

int entryByCommand(const ButtonBar* bar, int command)
{
    for (int i = 0; i < bar->count; ++i)
        if (bar->entries[i].command == command && command != kBarGap)
            return i;
    return -1;
}

// Whether the frame's menu, brought up to date, offers the command.
bool menuEnables(int command)
{
    HWND frame = appState.frameWindow;
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    if (!menu)
        return false;
    SendMessageA(frame, WM_INITMENU, (WPARAM)menu, 0);
    menu = GetMenu(frame);   // the frame may have switched menus
    UINT state = GetMenuState(menu, (UINT)command, MF_BYCOMMAND);
    return state != (UINT)-1 && !(state & (MF_GRAYED | MF_DISABLED));
}

// Brings the tip back to kTipNone from either waiting or shown, with its timer stopped; calling it
// with no tip in progress changes nothing.
void stopTip(ButtonBar* bar)
{
    if (bar->tipState == kTipShown)
        removeBarToolTip();
    if (bar->timer)
        KillTimer(bar->window, kTipTimer);
    bar->timer = 0;
    bar->tipState = kTipNone;
}

// Setting a timer whose id is already running restarts it with the new delay, so callers need not
// stop it first.
void startTimer(ButtonBar* bar, UINT delay) { bar->timer = SetTimer(bar->window, kTipTimer, delay, nullptr); }

// Sets kTipShown only on success: an entry without tip text, a missing frame or a failed tip
// window leaves tipState as it was, which onTipTimer tests afterwards. Starting the watch timer is
// left to the caller.
void showTip(ButtonBar* bar, int index, POINT barPoint)
{
    removeBarToolTip();
    const ButtonBarEntry& entry = bar->entries[index];
    if (!entry.tip || !appState.frameWindow)
        return;
    POINT at = barPoint;
    MapWindowPoints(bar->window, appState.frameWindow, &at, 1);
    at.y += kTipBelowPointer;
    if (!showBarToolTip(entry.tip, at))
        return;
    bar->tipState = kTipShown;
    showStatusHelp(entry.command);
    bar->tipExpiry = GetTickCount() + kTipLifetime;
}

POINT pointerInBar(HWND window)
{
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(window, &pt);
    return pt;
}

void onLeftDown(ButtonBar* bar, POINT pt)
{
    stopTip(bar);
    int index = entryAt(bar, pt);
    if (index < 0)
        return;
    const ButtonBarEntry& entry = bar->entries[index];
    // A command not built yet is greyed in the menu, but its button still says so.
    if (!(entry.flags & kAlwaysEnabled) && !menuEnables(entry.command) &&
        !SendMessageA(bar->owner, kMsgFindUnavailableCommand, (WPARAM)entry.command, 0))
        return;
    // From here until onLeftUp or WM_CAPTURECHANGED, captured is true and pressed is a valid
    // index; onMouseMove relies on the two agreeing.
    bar->pressed = index;
    // Taken before setDrawn overwrites it, because restingState needs it to put a latch back when
    // the press is abandoned.
    bar->drawnBeforePress = entry.drawn;
    bar->captured = true;
    SetCapture(bar->window);
    setDrawn(bar, index, 1);
    showStatusHelp(entry.command);
}

// The state a pressed entry shows when the press ends without a click.
int restingState(const ButtonBar* bar, int index)
{
    // The drawn field follows the pointer during a press, so the lasting state comes from
    // elsewhere: toggled for a toggle, drawnBeforePress for a latch, and up for a push button.
    const ButtonBarEntry& entry = bar->entries[index];
    if (entry.kind == kToggleButton)
        return entry.toggled;
    if (entry.kind == kLatchButton)
        return bar->drawnBeforePress;
    return 0;
}

void onLeftUp(ButtonBar* bar, POINT pt)
{
    int index = bar->pressed;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with captured still
    // true that would be taken for an abandoned press.
    bar->captured = false;
    bar->pressed = -1;
    ReleaseCapture();
    if (index < 0)
        return;
    ButtonBarEntry& entry = bar->entries[index];
    if (entry.kind == kPushButton)
        setDrawn(bar, index, 0);
    if (entryHolds(entry, pt) && SendMessageA(bar->owner, kMsgFindUnavailableCommand, (WPARAM)entry.command, 0)) {
        // Not built yet: the command says so, and a latch or toggle keeps its state.
        setDrawn(bar, index, restingState(bar, index));
        SendMessageA(bar->owner, WM_COMMAND, (WPARAM)entry.command, 0);
    } else if (entryHolds(entry, pt)) {
        if (entry.kind == kLatchButton) {
            // The clicked latch ends up down even when it was down before, so a click cannot raise
            // it.
            raiseGroup(bar, index, entry.group);
            if (!entry.drawn)
                setDrawn(bar, index, 1);
        } else if (entry.kind == kToggleButton) {
            entry.toggled = !entry.toggled;
            setDrawn(bar, index, entry.toggled);
        }
        // Sent last, with the new button state already in place. Nothing after it reads the
        // record, so a command that destroys the bar leaves no stale pointer in use.
        SendMessageA(bar->owner, WM_COMMAND, (WPARAM)entry.command, 0);
    } else if (entry.kind != kPushButton) {
        setDrawn(bar, index, restingState(bar, index));
    }
    showStatusHelp(kStatusDefaultHelp);
}

void onMouseMove(ButtonBar* bar, POINT pt)
{
    if (bar->captured) {
        int index = bar->pressed;
        int inside = entryHolds(bar->entries[index], pt) ? 1 : 0;
        // The button follows the pointer, down inside and up outside, and is redrawn when that
        // changes rather than on every move.
        if (bar->entries[index].drawn != inside)
            setDrawn(bar, index, inside);
        return;
    }
    if (bar->tipState == kTipShown && !barToolTipWindow())
        stopTip(bar);   // someone else removed the tip
    int index = entryAt(bar, pt);
    switch (bar->tipState) {
    case kTipNone:
        if (index >= 0 && pt.x != bar->lastPointer.x && pt.y != bar->lastPointer.y) {
            bar->hovered = index;
            startTimer(bar, kTipDelay);
            bar->tipState = kTipWaiting;
        }
        break;
    case kTipWaiting:
        if (index < 0) {
            stopTip(bar);
        } else {
            bar->hovered = index;
            // Movement over a button restarts the delay, so the tip comes once the pointer has
            // rested for a full second.
            startTimer(bar, kTipDelay);
        }
        break;
    case kTipShown:
        if (index < 0) {
            stopTip(bar);
        } else if (index != bar->hovered) {
            removeBarToolTip();
            bar->hovered = index;
            // If no tip can be shown here, tipState stays kTipShown; the next move or timer tick
            // finds no tip window and calls stopTip.
            showTip(bar, index, pt);
            startTimer(bar, kTipWatch);
        }
        break;
    default: break;
    }
}

void onTipTimer(ButtonBar* bar)
{
    // Without capture a window gets no mouse moves once the pointer has left it, so the position
    // is asked for here.
    POINT pt = pointerInBar(bar->window);
    if (bar->tipState == kTipWaiting) {
        // The waiting stage needs one tick, while SetTimer repeats until it is killed.
        KillTimer(bar->window, kTipTimer);
        bar->timer = 0;
        if (entryAt(bar, pt) >= 0 && bar->hovered >= 0) {
            showTip(bar, bar->hovered, pt);
            if (bar->tipState == kTipShown)
                startTimer(bar, kTipWatch);
        }
        if (bar->tipState != kTipShown)
            bar->tipState = kTipNone;
    } else if (bar->tipState == kTipShown) {
        bar->lastPointer = pt;
        // Subtracting before the comparison survives the wrap of GetTickCount after 49.7 days: at
        // tick 0xFFFFFFF0 with an expiry of 0x10 the difference is -32, so the tip stays.
        bool expired = (LONG)(GetTickCount() - bar->tipExpiry) >= 0;
        if (entryAt(bar, pt) < 0 || expired || !barToolTipWindow())
            stopTip(bar);
    } else {
        stopTip(bar);
    }
}

void onSetButton(ButtonBar* bar, int command, int pressed)
{
    int index = entryByCommand(bar, command);
    if (index < 0 || !isButton(bar->entries[index]))
        return;
    ButtonBarEntry& entry = bar->entries[index];
    if (entry.drawn == (pressed ? 1 : 0))
        return;
    // The rest of the group goes up even when this latch is itself being raised, which can leave a
    // group with none down.
    if (entry.kind == kLatchButton)
        raiseGroup(bar, index, entry.group);
    if (entry.kind == kToggleButton)
        entry.toggled = pressed ? 1 : 0;
    setDrawn(bar, index, pressed);
}

void destroyBar(HWND window, ButtonBar* bar)
{
    frameBarDestroyed(window);
    if (!bar)
        return;
    if (bar->tipState == kTipShown)
        removeBarToolTip();
    if (bar->timer)
        KillTimer(window, kTipTimer);
    // ReleaseCapture sends WM_CAPTURECHANGED straight back to this window, which redraws the
    // pressed button, so it must come before the strip and the record are freed.
    if (bar->captured && GetCapture() == window)
        ReleaseCapture();
    if (bar->strip)
        DeleteObject(bar->strip);
    // Combo boxes are destroyed after their parent's WM_DESTROY and may still send notifications;
    // with the slot cleared, buttonBarWndProc finds no record and ignores them.
    SetWindowLongPtrA(window, 0, 0);
    delete bar;
}

COLORREF topLeftPixel(HBITMAP bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF colour = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

}   // namespace

bool registerButtonBarClass()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = buttonBarWndProc;
    wc.cbWndExtra = sizeof(LONG);
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kButtonBarClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

ButtonBar* buttonBarOf(HWND bar) { return reinterpret_cast<ButtonBar*>(GetWindowLongPtrA(bar, 0)); }

// The window comes first, and the record is attached once the strip is loaded. Until then a
// failure has to free things by hand; afterwards destroying the window is enough, because
// WM_DESTROY calls destroyBar. The table is used in place, not copied.
HWND createButtonBar(HWND owner, const char* bitmapName, ButtonBarEntry* entries, int count)
{
    HWND window = CreateWindowA(kButtonBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 20,
                                kButtonBarHeight, owner, nullptr, appInstance(), nullptr);
    if (!window) {
        showMessage("Unable to create button bar window %s", bitmapName);
        return nullptr;
    }
    auto* bar = new (std::nothrow) ButtonBar;
    if (!bar) {
        showMessage("Unable to allocate memory for window");
        DestroyWindow(window);
        return nullptr;
    }
    bar->owner = owner;
    bar->window = window;
    bar->entries = entries;
    bar->count = count;
    BITMAP info = {};
    bar->strip = LoadBitmapA(appInstance(), bitmapName);
    if (!bar->strip || !GetObjectA(bar->strip, sizeof info, &info)) {
        showMessage("Unable to load bitmap %s", bitmapName);
        if (bar->strip)
            DeleteObject(bar->strip);
        delete bar;
        DestroyWindow(window);
        return nullptr;
    }
    bar->transparent = topLeftPixel(bar->strip);
    bar->cellHeight = info.bmHeight;
    // Cells are one pixel wider than high, so a strip 16 high holds cells 17 wide; the number of
    // cells is not checked against the table.
    bar->cellWidth = info.bmHeight + 1;
    SetWindowLongPtrA(window, 0, (LONG_PTR)bar);
    if (!layOutEntries(bar)) {
        DestroyWindow(window);   // WM_DESTROY frees the state
        return nullptr;
    }
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

LRESULT CALLBACK buttonBarWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null while CreateWindowA is still running and again after destroyBar, which is why the cases
    // below test it.
    ButtonBar* bar = buttonBarOf(window);
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintBar(window, dc, bar);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(window, &r);
        // The sender of WM_PRINTCLIENT supplies the DC, and the background is not erased by the
        // class brush as it is for WM_PAINT, so it is filled here.
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_BTNFACE));
        paintBar(window, (HDC)wParam, bar);
        return 0;
    }
    case WM_COMMAND:
    case kMsgBarComboCommitted:
        // Combo boxes report to their parent, the bar, so their notifications and commits are
        // passed on to the owner.
        if (bar)
            return SendMessageA(bar->owner, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        if (bar)
            onLeftDown(bar, pt);
        return 0;
    case WM_LBUTTONUP:
        if (bar && bar->captured)
            onLeftUp(bar, pt);
        return 0;
    case WM_MOUSEMOVE:
        if (bar)
            onMouseMove(bar, pt);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-press: the press ends without a click.
        if (bar && bar->captured && (HWND)lParam != window) {
            int index = bar->pressed;
            bar->captured = false;
            bar->pressed = -1;
            if (index >= 0)
                setDrawn(bar, index, restingState(bar, index));
        }
        return 0;
    case WM_TIMER:
        if (bar && wParam == kTipTimer)
            onTipTimer(bar);
        return 0;
    case WM_RBUTTONDOWN:
        if (appState.frameWindow && GetParent(window) == appState.frameWindow) {
            ClientToScreen(window, &pt);
            showToolsContextMenu(pt.x, pt.y);
        }
        return 0;
    case kMsgBarSetButton:
        if (bar)
            onSetButton(bar, (int)wParam, LOWORD(lParam));
        return 0;
    case kMsgBarGetCombo: {
        int index = bar ? entryByCommand(bar, (int)wParam) : -1;
        // A button has a null combo, so asking for one gives 0, the same as an unknown command.
        return index >= 0 ? (LRESULT)bar->entries[index].combo : 0;
    }
    case WM_DESTROY: destroyBar(window, bar); return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

void draw3DButton(HDC dc, BOOL pressed, HBITMAP strip, const RECT& rect, int cellWidth, int cellHeight, int imageX,
                  COLORREF transparent)
{
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right;
    const int b = rect.bottom;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    HGDIOBJ black = GetStockObject(BLACK_PEN);
    HGDIOBJ oldPen = SelectObject(dc, pressed ? black : highlight);
    // Left and top edges.
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, l, t);
    LineTo(dc, r, t);
    SelectObject(dc, shadow);
    if (pressed) {
        MoveToEx(dc, l + 1, b - 2, nullptr);
        LineTo(dc, l + 1, t + 1);
        LineTo(dc, r - 1, t + 1);
    } else {
        MoveToEx(dc, r - 1, t + 1, nullptr);
        LineTo(dc, r - 1, b - 1);
        LineTo(dc, l + 1, b - 1);
    }
    // Bottom and right edges.
    SelectObject(dc, pressed ? highlight : black);
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, r, b);
    // LineTo leaves out its end point; running to t - 1 is what paints the corner pixel at (r, t).
    LineTo(dc, r, t - 1);
    SelectObject(dc, oldPen);
    DeleteObject(highlight);
    DeleteObject(shadow);
    // The border of 6 leaves 3 pixels on either side of the picture; pressed, it moves one pixel
    // right and down.
    int offset = pressed ? 4 : 3;
    if (strip)
        blitTransparentCell(dc, strip, imageX, 0, cellWidth, cellHeight, l + offset, t + offset, transparent);
}

void blitTransparentCell(HDC dc, HBITMAP bitmap, int srcX, int srcY, int width, int height, int x, int y,
                         COLORREF transparent)
{
    HDC source = CreateCompatibleDC(dc);
    HDC maskDC = CreateCompatibleDC(dc);
    // A one-bit bitmap: copying colour pixels into it sets those that match the source's
    // background colour and clears the others.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // The mask is white where the cell has the transparent colour.
    COLORREF oldSourceBk = SetBkColor(source, transparent);
    BitBlt(maskDC, 0, 0, width, height, source, srcX, srcY, SRCCOPY);
    SetBkColor(source, oldSourceBk);
    // target ^ cell, kept only where transparent, ^ cell again: the target there, the
    // cell elsewhere.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    // Copying one bit to colour maps 0 to the text colour and 1 to the background colour, so black
    // and white are set here for SRCAND to clear or keep pixels; the DC's former colours come back
    // at the end.
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    // For one colour byte with target 0x0F and cell 0x35 the first step gives 0x3A. Where
    // transparent, the mask 0xFF keeps it and the last step returns 0x0F; elsewhere the mask 0x00
    // clears it and the last step leaves 0x35.
    BitBlt(dc, x, y, width, height, source, srcX, srcY, SRCINVERT);
    BitBlt(dc, x, y, width, height, maskDC, 0, 0, SRCAND);
    BitBlt(dc, x, y, width, height, source, srcX, srcY, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    SelectObject(maskDC, oldMask);
    SelectObject(source, oldSource);
    DeleteObject(mask);
    DeleteDC(maskDC);
    DeleteDC(source);
}
