/*
 * Runs two paired list boxes of a script dialog: their mouse handling, drawing and the copying of
 * arrays in and out. MatchBox copies two arrays into parallel vectors, so one row number serves
 * the list box, both value vectors and both text vectors. In either class a press selects and
 * captures the mouse, and the release over the same cell or row completes the action: an exchange
 * of two values, or a name moving from the MatchList into the MatchBox. The script's arrays are
 * written again only in commit. A MatchList can move nothing until findMatchBox has succeeded.
 */
#include "windows/scriptdialogs/matchcontrols.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "script/scriptdialog.h"
#include "script/scripttokenizer.h"
#include "services/messages.h"
#include "windows/lists/listformat.h"

namespace {

constexpr int kMinColumnWidth = 25;
// Beyond this many rows the matchbox stops growing in height and windowWidth reserves room for a
// scroll bar.
constexpr int kVisibleRows = 10;

// The line height and a text's width in the control's font.
struct ControlDC {
    HWND window;
    HDC dc;
    // The font the DC held before. It stays null when the control reports no font, and the
    // destructor then has nothing to put back.
    HGDIOBJ old = nullptr;
    explicit ControlDC(HWND w) : window(w), dc(GetDC(w))
    {
        if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)))
            old = SelectObject(dc, font);
    }
    ~ControlDC()
    {
        // The old font goes back in before the DC is released, so that the DC does not return to
        // the system still holding the control's font.
        if (old)
            SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    int lineHeight() const
    {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        return tm.tmHeight;
    }
    int width(const std::string& text) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
};

// The row under a client point, -1 outside the rows.
int rowAt(HWND listBox, POINT pt)
{
    // The message answers with the nearest row in the low word and a nonzero high word for a point
    // outside the client area. The count check also turns down a row number that the list does not
    // have, as with an empty list box.
    LRESULT hit = SendMessageA(listBox, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    int row = LOWORD(hit);
    if (HIWORD(hit) || row >= static_cast<int>(SendMessageA(listBox, LB_GETCOUNT, 0, 0)))
        return -1;
    return row;
}

std::string elementText(const ExprValue& value)
{
    // Only the display text is bounded by this buffer; the ExprValue copies that commit writes
    // back are kept apart from it.
    char text[256];
    formatValue(value, text, sizeof text);
    return text;
}

void setLineHeight(HWND listBox)
{
    // The list boxes are LBS_OWNERDRAWFIXED, so one height holds for all rows and has to be set
    // from the control's font here.
    ControlDC dc(listBox);
    SendMessageA(listBox, LB_SETITEMHEIGHT, 0, dc.lineHeight());
}

}   // namespace

void drawMatchCell(HDC dc, const RECT& rect, int row, int selectedRow, const char* text, HBRUSH normal,
                   HBRUSH highlight)
{
    // A selectedRow of -1 equals no row, so a column without a selection is drawn plain
    // throughout.
    const bool selected = row == selectedRow;
    FillRect(dc, &rect, selected ? highlight : normal);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inset = rect;
    inset.left += 2;
    inset.right -= 2;
    drawTextEllipsis(dc, text, static_cast<int>(strlen(text)), inset, TA_LEFT);
}

// MatchBox ------------------------------------------------------------------------------

MatchBox::MatchBox(HWND listBox) : WindowSubclass(listBox) { setLineHeight(listBox); }

MatchBox::~MatchBox()
{
    // The vectors destroy only the ExprValue structures; what the values own has to be freed one
    // by one.
    for (ExprValue& v : names_)
        freeValue(v);
    for (ExprValue& v : values_)
        freeValue(v);
}

MatchBox* MatchBox::fromWindow(HWND window)
{
    // The user data may be read as a WindowSubclass pointer only when the window runs the subclass
    // procedure; on another window it could hold anything. The dynamic_cast then tells a MatchBox
    // from other subclasses, such as a MatchList.
    if (!window || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(subclassWndProc))
        return nullptr;
    return dynamic_cast<MatchBox*>(reinterpret_cast<WindowSubclass*>(GetWindowLongPtrA(window, GWLP_USERDATA)));
}

void MatchBox::setArrays(Variable* names, Variable* values)
{
    HWND owner = GetParent(window());
    if (!names || !values || names->kind != VAR_ARRAY || values->kind != VAR_ARRAY) {
        showMessageBox(owner, "Invalid Type", MB_OK | MB_ICONERROR, "%s", "Matchbox requires two arrays.");
        return;
    }
    if (names->count != values->count) {
        showMessageBox(owner, "Length Mismatch", MB_OK | MB_ICONERROR, "%s",
                       "Matchbox requires two arrays of identical length.");
        return;
    }
    // The pointers are kept for commit, which writes through them, so both arrays must still exist
    // when the dialog is read back. They are set only after both checks, and a matchbox with wrong
    // arrays therefore has nothing to commit.
    namesArray_ = names;
    valuesArray_ = values;
    ControlDC dc(window());
    for (int i = 0; i < names->count; i++) {
        ExprValue name{}, value{};
        if (!copyValue(name, names->elements[i]))
            break;
        // Names and values must stay equally long, so a row whose value cannot be copied gives up
        // its name too. The rows copied before it remain.
        if (!copyValue(value, values->elements[i])) {
            freeValue(name);
            break;
        }
        names_.push_back(name);
        values_.push_back(value);
        nameTexts_.push_back(elementText(name));
        valueTexts_.push_back(elementText(value));
        leftWidth_ = std::max(leftWidth_, dc.width(nameTexts_.back()));
        rightWidth_ = std::max(rightWidth_, dc.width(valueTexts_.back()));
        // Without LBS_HASSTRINGS the list box stores the number instead of a text. Without
        // LBS_SORT the rows keep the order of the arrays, which is what lets itemID index the
        // vectors in draw.
        int index = static_cast<int>(SendMessageA(window(), LB_ADDSTRING, 0, i));
        SendMessageA(window(), LB_SETITEMDATA, index, i);
    }
    resize();
}

int MatchBox::windowWidth() const
{
    // The 9 pixels are the 5 up to the start of the right cell and the 4 that its two text insets
    // take. Columns of 80 and 60 give 149, before scroll bar and border.
    int width = leftWidth_ + rightWidth_ + 9;
    if (rowCount() > kVisibleRows)
        width += GetSystemMetrics(SM_CXHSCROLL);
    // The border and client edge take their room outside the two columns, so that the
    // widest value is never cut.
    RECT window, client;
    GetWindowRect(this->window(), &window);
    GetClientRect(this->window(), &client);
    const int scrollBar = (GetWindowLongA(this->window(), GWL_STYLE) & WS_VSCROLL) && rowCount() > kVisibleRows
                              ? GetSystemMetrics(SM_CXVSCROLL)
                              : 0;
    return width + std::max(0L, (window.right - window.left) - client.right - scrollBar);
}

void MatchBox::resize()
{
    // With a line height of 16, three rows give 3 * 16 + 6 = 54 pixels, and twelve rows give 10 *
    // 16 + 6 = 166 with the rest reached by scrolling.
    int height = std::min(rowCount(), kVisibleRows) * ControlDC(window()).lineHeight() + 6;
    SetWindowPos(window(), nullptr, 0, 0, windowWidth(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MatchBox::setColumnWidths(int left, int right)
{
    // A column only ever grows here, so passing 0 leaves it as it is. Shrinking one would cut off
    // texts that setArrays measured.
    leftWidth_ = std::max(left, leftWidth_);
    rightWidth_ = std::max(right, rightWidth_);
    RECT rect;
    GetWindowRect(window(), &rect);
    SetWindowPos(window(), nullptr, 0, 0, windowWidth(), rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window(), nullptr, TRUE);
}

int MatchBox::selectedName(std::string& name) const
{
    if (leftSelection_ < 0)
        return -1;
    name = nameTexts_[leftSelection_];
    return leftSelection_;
}

int MatchBox::firstEmptyName() const
{
    for (int i = 0; i < rowCount(); i++)
        if (nameTexts_[i].empty())
            return i;
    return -1;
}

void MatchBox::setName(const char* text, int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The copy is made before the old name is freed, so that running out of memory leaves the row
    // unchanged. names_ owns its values, hence a malloc'ed text instead of the caller's pointer.
    char* copy = static_cast<char*>(malloc(strlen(text) + 1));
    if (!copy) {
        showOutOfMemory();
        return;
    }
    strcpy(copy, text);
    freeValue(names_[row]);
    names_[row] = makeStringValue(copy);
    nameTexts_[row] = text;
    redrawRow(row);
}

void MatchBox::clearSelections()
{
    // The row numbers are saved first because the fields must already be -1 when the rows are
    // drawn again, or they would show as selected. redrawRow ignores a -1.
    int left = leftSelection_, right = rightSelection_;
    leftSelection_ = rightSelection_ = -1;
    pressedLeft_ = false;
    redrawRow(left);
    redrawRow(right);
}

int MatchBox::commit()
{
    // A matchbox that was given no usable arrays counts as written, so it does not keep the dialog
    // from closing.
    if (!namesArray_ || !valuesArray_)
        return 1;
    for (int i = 0; i < rowCount(); i++) {
        // Fresh copies go to the arrays and the box keeps its own. The dialog can stay open after
        // this because a later control fails to read, and commit then has to work a second time.
        ExprValue name{}, value{};
        if (!copyValue(name, names_[i]) || !copyValue(value, values_[i])) {
            freeValue(name);
            showOutOfMemory();
            return 0;
        }
        // An element the script removed meanwhile is not made again.
        if (!setArrayVariableElement(namesArray_, i, name))
            freeValue(name);
        if (!setArrayVariableElement(valuesArray_, i, value))
            freeValue(value);
    }
    return 1;
}

void MatchBox::redrawRow(int row)
{
    if (row >= 0 && row < rowCount())
        redrawListBoxEntry(window(), row);
}

void MatchBox::press(POINT pt)
{
    int row = rowAt(window(), pt);
    if (row < 0)
        return;
    // The dividing line belongs to the right side: with a left column of 80, x = 83 is a left cell
    // and x = 84 a right one. release applies the same bound.
    pressedLeft_ = pt.x < leftWidth_ + 4;
    int& selection = pressedLeft_ ? leftSelection_ : rightSelection_;
    redrawRow(selection);
    selection = row;
    redrawRow(row);
    // With the mouse captured, the button's release arrives here even when the pointer has left
    // the window.
    SetCapture(window());
}

void MatchBox::release(POINT pt)
{
    if (GetCapture() == window())
        ReleaseCapture();
    int row = rowAt(window(), pt);
    int& selection = pressedLeft_ ? leftSelection_ : rightSelection_;
    const bool sameSide = (pt.x < leftWidth_ + 4) == pressedLeft_;
    // A release away from the pressed cell cancels that side's selection only; a selection made
    // earlier in the other column stays.
    if (row < 0 || row != selection || !sameSide) {
        int old = selection;
        selection = -1;
        redrawRow(old);
        return;
    }
    if (leftSelection_ < 0 || rightSelection_ < 0)
        return;
    // With left row 2 and right row 5 selected, the values of rows 2 and 5 change places and the
    // names stay put. Texts and values are swapped together, since draw uses the one and commit
    // the other. Equal rows change nothing.
    int a = leftSelection_, b = rightSelection_;
    std::swap(valueTexts_[a], valueTexts_[b]);
    std::swap(values_[a], values_[b]);
    clearSelections();
}

void MatchBox::draw(const DRAWITEMSTRUCT* item)
{
    int row = static_cast<int>(item->itemID);
    if (row < 0 || row >= rowCount())
        return;
    HBRUSH normal = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HDC dc = item->hDC;
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = GetTextColor(dc);
    RECT left = item->rcItem, right = item->rcItem;
    // The left cell ends at the dividing line, drawn at leftWidth_ + 4, and the right one starts
    // just past it. press, release and windowWidth count on these same offsets.
    left.right = leftWidth_ + 4;
    right.left = leftWidth_ + 5;
    drawMatchCell(dc, left, row, leftSelection_, nameTexts_[row].c_str(), normal, highlight);
    drawMatchCell(dc, right, row, rightSelection_, valueTexts_[row].c_str(), normal, highlight);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, item->rcItem.left, item->rcItem.bottom - 1, nullptr);
    LineTo(dc, item->rcItem.right, item->rcItem.bottom - 1);
    MoveToEx(dc, leftWidth_ + 4, item->rcItem.top, nullptr);
    LineTo(dc, leftWidth_ + 4, item->rcItem.bottom);
    // The pen must be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    DeleteObject(pen);
    DeleteObject(highlight);
    DeleteObject(normal);
}

LRESULT MatchBox::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The mouse messages are not passed on, so the list box's own selection does not follow the
    // clicks and the two selection fields alone decide what is highlighted. The dialog procedure
    // forwards WM_DRAWITEM to this window.
    switch (msg) {
    case WM_DRAWITEM: draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_LBUTTONDOWN: press({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: release({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONDBLCLK: return 0;
    default: return callPrevious(window, msg, wParam, lParam);
    }
}

// MatchList -----------------------------------------------------------------------------

MatchList::MatchList(HWND listBox) : WindowSubclass(listBox) { setLineHeight(listBox); }

bool MatchList::findMatchBox(const ScriptDialog* dialog)
{
    for (const ScriptControl* c = dialog->controls; c; c = c->next) {
        // The subclass is looked up through the control's window, so this can succeed only after
        // the matchbox's window exists and has its MatchBox attached.
        if (c->kind == CMD_MATCHBOX && (matchBox_ = MatchBox::fromWindow(c->window)))
            return true;
    }
    showMessageBox(GetParent(window()), "Missing Matchbox", MB_OK | MB_ICONERROR, "%s",
                   "Matchlist requires a matchbox in the same dialog.");
    return false;
}

void MatchList::alignWithMatchBox()
{
    if (!matchBox_)
        return;
    HWND dialog = GetParent(window());
    RECT list, box;
    GetWindowRect(window(), &list);
    // The matchbox is widened first because its final width is then given to the matchlist. A
    // matchlist 200 wide asks for a left column of at least 170; the 0 leaves the right column
    // alone.
    matchBox_->setColumnWidths((list.right - list.left) - 30, 0);
    GetWindowRect(window(), &list);
    GetWindowRect(matchBox_->window(), &box);
    // Window rectangles are in screen coordinates, while SetWindowPos places a child in its
    // parent's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
    int left = std::max(list.left, box.left);
    SetWindowPos(matchBox_->window(), nullptr, left, box.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(window(), nullptr, left, list.top, box.right - box.left, list.bottom - list.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MatchList::press(POINT pt)
{
    int row = rowAt(window(), pt);
    if (row < 0)
        return;
    int old = selection_;
    // The selection moves before either row is redrawn, so the old row loses its highlight and the
    // new one gains it.
    selection_ = row;
    if (old >= 0)
        redrawListBoxEntry(window(), old);
    redrawListBoxEntry(window(), row);
    pressed_ = true;
    SetCapture(window());
}

void MatchList::release(POINT pt)
{
    if (GetCapture() == window())
        ReleaseCapture();
    // Remembered and reset at once, so that a release without a press on a row before it cannot
    // move a name.
    const bool wasPressed = pressed_;
    pressed_ = false;
    int row = rowAt(window(), pt);
    auto clear = [this] {
        int old = selection_;
        selection_ = -1;
        if (old >= 0)
            redrawListBoxEntry(window(), old);
    };
    if (row < 0 || row != selection_ || !wasPressed || !matchBox_) {
        clear();
        return;
    }
    std::string oldName;
    int target = matchBox_->selectedName(oldName);
    // Without a selected left cell the name goes to the first empty row, and there is no old name
    // to put back into the pool.
    if (target < 0) {
        oldName.clear();
        target = matchBox_->firstEmptyName();
    }
    if (target < 0) {
        showMessageBox(GetParent(window()), "Select Matching List Item First", MB_OK | MB_ICONINFORMATION, "%s",
                       "There are no more empty entries in the matching list.\r\n\r\nTo exchange one of these "
                       "entries with one in the the matching list, click an entry in the matching list and then "
                       "click an entry in this list.");
        clear();
        return;
    }
    // The text has to be fetched before LB_DELETESTRING, after which the same row number means the
    // next name or none.
    int length = static_cast<int>(SendMessageA(window(), LB_GETTEXTLEN, row, 0));
    std::string text(std::max(length, 0) + 1, '\0');
    SendMessageA(window(), LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
    // Deleting and adding can scroll the list, so the top row is noted here and set again
    // afterwards.
    int top = static_cast<int>(SendMessageA(window(), LB_GETTOPINDEX, 0, 0));
    SendMessageA(window(), LB_DELETESTRING, row, 0);
    matchBox_->setName(text.c_str(), target);
    // The pool is sorted, so the returned name lands at its alphabetical place, not at the row
    // just emptied. An empty old name is not added, or the pool would gain a blank row.
    if (!oldName.empty())
        SendMessageA(window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(oldName.c_str()));
    SendMessageA(window(), LB_SETTOPINDEX, top, 0);
    selection_ = -1;
    matchBox_->clearSelections();
    InvalidateRect(window(), nullptr, TRUE);
}

void MatchList::draw(const DRAWITEMSTRUCT* item)
{
    int row = static_cast<int>(item->itemID);
    if (row < 0)
        return;
    int length = static_cast<int>(SendMessageA(window(), LB_GETTEXTLEN, row, 0));
    if (length < 0)
        return;
    std::string text(length + 1, '\0');
    SendMessageA(window(), LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
    HDC dc = item->hDC;
    const bool selected = row == selection_;
    FillRect(dc, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    COLORREF oldColour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT inset = item->rcItem;
    inset.left += 2;
    inset.right -= 2;
    // Centres the line in its row: a row 20 high and text 16 high move the top down by 2.
    inset.top += ((item->rcItem.bottom - item->rcItem.top) - tm.tmHeight) / 2;
    drawTextEllipsis(dc, text.c_str(), static_cast<int>(text.size()), inset, TA_LEFT);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

LRESULT MatchList::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DRAWITEM: draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_LBUTTONDOWN:
    // Windows reports the second of two quick clicks as a double click. Treating it as a press
    // lets a user who clicks fast move one name after another.
    case WM_LBUTTONDBLCLK: press({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: release({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    default: return callPrevious(window, msg, wParam, lParam);
    }
}
