/*
 * Edits the cells of the data sheet list in place. editCell chooses by element kind and column
 * between an edit control laid over the cell and, for arguments with a type of their own, a
 * dialog. Each control is subclassed by a CellEditor, which writes the text into the element on
 * commit and moves on with Tab and the arrow keys. editor.cellEditor names the current control;
 * opening another first commits and destroys it. Argument indices start at 0, while header columns
 * count the macro name first, so argument 2 stands under header column 3.
 */
#include "windows/datasheets/celleditor.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "model/itemcopy.h"
#include "model/macroargtype.h"
#include "model/macrostate.h"
#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/datasheets/mdsoptionrows.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/editors/requirementspage.h"
#include "windows/editors/textlistpage.h"
#include "windows/frame/statusbar.h"

namespace {

// Kept free at the list's right and bottom edges.
const int kMinSize = 3;
// What an edit control needs beyond its text: margins and the caret.
const int kSlackWidth = 19;
const int kSlackHeight = 3;
// Added to the wanted width when the control has to grow, on top of what the text needs.
const int kGrowStep = 32;
const int kDropDownHeight = 100;
const int kMinDropDownHeight = 20;
// The control ids let destroyCellEditors find editors that are no longer in editor.cellEditor but
// still exist.
const int kArgumentEditorId = 4;
const int kNameEditorId = 3;
const int kDropDownId = 6;
const int kTextLineEditorId = 7;

std::string windowText(HWND window)
{
    int length = GetWindowTextLengthA(window);
    // One character more than the text, for the terminating zero that the resize below drops:
    // "abc" needs four and returns three.
    std::string text((size_t)std::max(length, 0) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize((size_t)std::max(length, 0));
    return text;
}

// A null or empty text brings the standing help back instead of blanking the bar.
void showStatusText(const char* text)
{
    if (HWND bar = statusBarWindow()) {
        if (text && *text)
            SendMessageA(bar, kMsgStatusSetText, 0, (LPARAM)text);
        else
            restoreStatusHelp();
    }
}

RECT rowRect(const TabbedEditor& editor, int row)
{
    RECT r = {};
    SendMessageA(editor.list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
    return r;
}

// With right edges 100 and 180, column 0 starts at 0 and column 1 at 100. The column's left
// neighbour must already have an edge.
int columnLeft(const ColumnHeader& header, int column)
{
    return column <= 0 ? 0 : header.rightEdges[(size_t)column - 1];
}

// Scrolls the list (and the header with it) so that the header column is in view; x is
// the position to show at the left when it is not.
void scrollTo(TabbedEditor& editor, int x)
{
    SendMessageA(editor.list, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(x, 0)), 0);
    InvalidateRect(editor.list, nullptr, FALSE);
    followScroll(editor.header, listScroll(editor));
}

void scrollToColumn(TabbedEditor& editor, int column)
{
    // The edges are indexed below, so the column has to exist first.
    ensureColumns(editor.header, column);
    RECT client;
    GetClientRect(editor.list, &client);
    int left = columnLeft(editor.header, column);
    int right = editor.header.rightEdges[(size_t)column];
    int scroll = listScroll(editor);
    // A column wider than the view is shown from its left edge. Otherwise, in a view 300 wide at
    // scroll 0, a column from 250 to 350 gives min(250, 50) and scrolls to 50. For one hidden on
    // the left the result can be negative, and scrollTo makes it 0.
    if (left < scroll || right > scroll + client.right)
        scrollTo(editor, right - left > (int)client.right ? left : std::min(left, right - (int)client.right));
}

// Header column 0 shows the macro's own description and column n that of argument n - 1; rows
// without a linked macro show the standing help.
void showColumnHelp(TabbedEditor& editor, MdsElement* element, int column)
{
    std::string name;
    MacroDefinition* macro = element && element->isMacroCall() ? static_cast<MdsMacroCall*>(element)->macro : nullptr;
    if (!macro) {
        showStatusText(nullptr);
        return;
    }
    if (column == 0)
        showStatusText(macro->description);
    else if (column - 1 < macro->argCount)
        showStatusText(macro->argDescriptions[column - 1]);
    else
        showStatusText(nullptr);
    (void)editor;
}

// The type of argument `index` of the call's macro, or text when it has none.
int argumentType(const MdsMacroCall* call, int index)
{
    // An unknown macro or a surplus argument counts as text, so it can still be edited in place.
    if (!call->macro || index < 0 || index >= call->macro->argCount)
        return kArgText;
    return call->macro->argTypes[index];
}

// Arguments of a type other than text and literal are edited in their dialog while
// cells are not edited as text.
bool hasTypedDialog(const MdsMacroCall* call, int index)
{
    if (editCellsAsText)
        return false;
    switch (argumentType(call, index)) {
    case kArgRequirement:
    case kArgAdjustment:
    case kArgAutoItems:
    case kArgCategory: return true;
    // A declared type without its object has no dialog and is edited as text.
    case kArgDeclared: return call->macro->argTypeObjects && call->macro->argTypeObjects[index];
    default: return false;
    }
}

// The nearest category above the element, or null.
const MdsFolder* enclosingCategory(const MdsElement* element)
{
    for (const MdsFolder* folder = element->parent; folder; folder = folder->parent)
        if (folder->kind == kMdsCategory)
            return folder;
    return nullptr;
}

// The Requirements page alone, outside any sheet: the window names stand for the lists
// a requirement may name (the categories' names when the data sheet has none).
bool editRequirementText(TabbedEditor& editor, MdsMacroCall* call, HWND owner, std::string& value)
{
    MacroDataSheet& doc = editor.document;
    // The names are gathered once and stay in the document, so later calls find them there. Only
    // top-level categories are taken.
    if (doc.windowNames.empty())
        for (const MdsElement* element : doc.elements)
            if (element->kind == kMdsCategory) {
                std::string name;
                element->getName(name);
                doc.windowNames.push_back(name);
            }
    ItemPropertyContext context;
    context.listNames = doc.windowNames;
    // Stays 0 when the call is in no category or its category's name is not in the list; the names
    // are compared without regard to case.
    context.currentList = 0;
    if (const MdsFolder* category = enclosingCategory(call))
        for (size_t i = 0; i < context.listNames.size(); i++)
            if (lstrcmpiA(context.listNames[i].c_str(), category->name.c_str()) == 0) {
                context.currentList = (int)i;
                break;
            }
    context.gameSystem = doc.gameSystem;
    char* text = value.empty() ? nullptr : _strdup(value.c_str());
    // The page gets the address of the pointer and so can exchange the text; whatever it points to
    // afterwards is read on OK and freed here.
    context.prereq = &text;
    RequirementsPage page(&context);
    SinglePageDialog dialog(owner, &page);
    bool ok = dialog.doModal() == IDOK;
    if (ok)
        value = text ? text : "";
    free(text);
    return ok;
}

// The adjustments, automatic items or categories of a scratch item, on their page alone.
bool editItemText(TabbedEditor& editor, int type, HWND owner, std::string& value)
{
    Item* item = newItem(ITEM_ORDINARY);
    if (!item) {
        showMessage("Insufficient memory.");
        return false;
    }
    // The page works on the item's own field, so the text is put there before the dialog and read
    // back from there after it.
    char** field = type == kArgAdjustment ? &item->adj : type == kArgAutoItems ? &item->autoItems : &item->cat;
    *field = value.empty() ? nullptr : _strdup(value.c_str());
    bool ok = false;
    {
        // The block ends the dialog and the page before freeItem, since the page was built on the
        // item.
        std::unique_ptr<PropertyPage> page;
        if (type == kArgAdjustment)
            page = std::make_unique<ItemAdjustmentsPage>(item);
        else if (type == kArgAutoItems)
            page = std::make_unique<ItemAutoItemsPage>(item, editor.document.gameSystem);
        else
            page = std::make_unique<ItemCategoriesPage>(item);
        SinglePageDialog dialog(owner, page.get());
        ok = dialog.doModal() == IDOK;
    }
    if (ok)
        value = *field ? *field : "";
    freeItem(item, 1);
    return ok;
}

// Edits a copy of the argument in the dialog for its type and returns true only when the stored
// value changed. hasTypedDialog must have been true for the argument: a declared type is used here
// without testing its object, and types not named end up on the categories page.
bool editTypedArgument(TabbedEditor& editor, MdsMacroCall* call, int index)
{
    call->ensureArgument(index);
    std::string value = call->arguments[(size_t)index];
    HWND owner = appState.frameWindow ? appState.frameWindow : editor.window;
    int type = argumentType(call, index);
    bool chosen = false;
    if (type == kArgDeclared)
        chosen = call->macro->argTypeObjects[index]->chooseValue(owner, nullptr, value, &editor.document, call) == 1;
    else if (type == kArgRequirement)
        chosen = editRequirementText(editor, call, owner, value);
    else
        chosen = editItemText(editor, type, owner, value);
    // Case matters to the values a game system compares: a change of case is a change.
    if (!chosen || value == call->arguments[(size_t)index])
        return false;
    call->arguments[(size_t)index] = value;
    setModified(editor, true);
    return true;
}

// Base of the in-place editors. It holds the element, row, column and cell being edited and does
// the placing, sizing, shared keys and closing; the derived classes supply commit and onKey, and
// moveTo where they can be carried to another cell. Constructing one makes its control the current
// editor.
class CellEditor : public WindowSubclass {
public:
    CellEditor(HWND control, TabbedEditor& editor, MdsElement* element, int row, int column, RECT cell)
        : WindowSubclass(control), editor_(editor), element_(element), row_(row), column_(column), cell_(cell)
    {
        editor.cellEditor = control;
    }
    ~CellEditor() override
    {
        // Another editor may have become current while this one waited for its WM_CLOSE, and must
        // not be unregistered.
        if (editor_.cellEditor == window())
            editor_.cellEditor = nullptr;
    }

    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void fitToText();
    // An editor that can't be carried to another cell closes instead.
    virtual void moveTo(int row, int column)
    {
        (void)row;
        (void)column;
        close();
    }
    void reposition();
    virtual void commit() = 0;
    void commitAndClose()
    {
        commit();
        close();
    }
    // Empty texts are refused with the warning sound.
    virtual bool refusesEmpty()
    {
        if (!windowText(window()).empty())
            return false;
        MessageBeep(MB_ICONEXCLAMATION);
        return true;
    }
    // Closes once: the control goes when its WM_CLOSE arrives, and another editor may
    // open meanwhile.
    virtual void close()
    {
        if (closing_)
            return;
        closing_ = true;
        // Given up now and not on destruction, so that closeCellEditor does not commit this
        // control again and the next editor can register.
        if (editor_.cellEditor == window())
            editor_.cellEditor = nullptr;
        PostMessageA(window(), WM_CLOSE, 0, 0);
    }
    bool closing() const { return closing_; }

protected:
    // Enter and Escape; true when handled.
    virtual bool onKey(WPARAM key) = 0;
    // Whether Left and Right at the ends of the text lead to the neighbouring cell.
    virtual bool handlesArrows() const { return true; }
    void showSelected(const std::string& text)
    {
        SetWindowTextA(window(), text.c_str());
        SendMessageA(window(), EM_SETSEL, 0, -1);
    }
    // The cell in list content coordinates as the control's client position.
    void place()
    {
        // Only the horizontal position is corrected: the left edge is in content coordinates,
        // while the top comes from the row's rectangle and already follows vertical scrolling.
        int scroll = listScroll(editor_);
        SetWindowPos(window(), HWND_TOP, cell_.left - scroll, cell_.top, cell_.right - cell_.left,
                     cell_.bottom - cell_.top, SWP_NOACTIVATE);
    }
    void moveColumn(int column);
    void moveRow(int delta);
    // Also true when the whole text is selected, as showSelected leaves it, so an arrow key leads
    // on at once from a cell just entered. For "abc" both 0 to 0 and 0 to 3 count.
    bool caretAtStart()
    {
        DWORD start = 0, end = 0;
        SendMessageA(window(), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        int length = GetWindowTextLengthA(window());
        return (start == 0 && end == 0) || (start == 0 && (int)end == length);
    }
    bool caretAtEnd()
    {
        DWORD start = 0, end = 0;
        SendMessageA(window(), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        int length = GetWindowTextLengthA(window());
        return ((int)start == length && (int)end == length) || (start == 0 && (int)end == length);
    }
    // A count of 0 or less sets no limit. With a count of 4, columns 0 to 2 have a next one.
    bool hasNextColumn() const
    {
        int count = element_->columnCount();
        return count <= 0 || column_ < count - 1;
    }

    TabbedEditor& editor_;
    MdsElement* element_;
    int row_;
    // The argument index in an ArgumentEditor, 0 in the other editors.
    int column_;
    RECT cell_;   // list content coordinates
    // Set by the first close; until WM_CLOSE arrives the control still exists, but its keys and
    // commit requests are ignored.
    bool closing_ = false;
};

// Sizes the control to its wrapped text: at least the cell, and when growing at most the room left
// to the list's right and bottom edges, unless the cell itself is larger.
void CellEditor::fitToText()
{
    RECT client;
    GetClientRect(editor_.list, &client);
    int scroll = listScroll(editor_);
    int left = cell_.left - scroll;
    int availableWidth = std::max(0, (int)client.right - kMinSize - left);
    int availableHeight = std::max(0, (int)client.bottom - kMinSize - (int)cell_.top);
    int cellWidth = cell_.right - cell_.left;
    int cellHeight = cell_.bottom - cell_.top;
    std::string text = windowText(window());
    // For an empty text the slack taken off here is added again below, so the wanted size is
    // exactly the cell.
    int width = cellWidth - kSlackWidth;
    int height = cellHeight - kSlackHeight;
    if (!text.empty()) {
        // The text is wrapped at the room to the right of the cell, not at the present width, so
        // the control widens before it gains lines.
        RECT measured = {0, 0, std::max(1, availableWidth - kSlackWidth), 0};
        HDC dc = GetDC(window());
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(window(), WM_GETFONT, 0, 0));
        DrawTextA(dc, text.c_str(), (int)text.size(), &measured,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        SelectObject(dc, old);
        ReleaseDC(window(), dc);
        width = measured.right;
        height = measured.bottom;
    }
    int wantedWidth = width + kSlackWidth;
    int wantedHeight = height + kSlackHeight;
    // A text taller than the cell gets a little more height.
    if (wantedHeight > cellHeight)
        wantedHeight += 4;
    RECT now;
    GetWindowRect(window(), &now);
    int nowWidth = now.right - now.left;
    int nowHeight = now.bottom - now.top;
    int newWidth, newHeight;
    // When the text fits, the control shrinks to it but not below the cell. Otherwise it grows: a
    // control 80 wide that wants 109 becomes 141, if that much room is available.
    if (nowWidth >= wantedWidth && nowHeight >= wantedHeight) {
        newWidth = std::max(wantedWidth, cellWidth);
        newHeight = std::max(wantedHeight, cellHeight);
    } else {
        newWidth = std::max(std::min(wantedWidth + kGrowStep, availableWidth), cellWidth);
        newHeight = std::max(std::min(wantedHeight, availableHeight), cellHeight);
    }
    if (newWidth != nowWidth || newHeight != nowHeight)
        SetWindowPos(window(), nullptr, 0, 0, newWidth, newHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Follows the row after vertical scrolling. The height is kept, and the left edge stays valid
// because place subtracts the current scroll position.
void CellEditor::reposition()
{
    RECT r = rowRect(editor_, row_);
    int height = cell_.bottom - cell_.top;
    cell_.top = r.top - 1;
    cell_.bottom = cell_.top + height;
    place();
    fitToText();
}

void CellEditor::moveColumn(int column)
{
    // The header has the name column in front, so argument n needs header column n + 1.
    ensureColumns(editor_.header, column + 1);
    moveTo(row_, column);
}

// Carries editing to a neighbouring row in the same column. Past either end nothing happens, not
// even a commit.
void CellEditor::moveRow(int delta)
{
    int target = row_ + delta;
    MdsElement* next = rowElement(editor_, target);
    if (!next)
        return;
    // Must come before moveTo, which points element_ at the new row; the text would then be stored
    // there.
    commit();
    SendMessageA(editor_.list, LB_SETCURSEL, (WPARAM)target, 0);
    showColumns(editor_, next);
    // A folder row is selected but has no cell to edit.
    if (next->isFolder()) {
        close();
        return;
    }
    int column = column_;
    int count = next->columnCount();
    // From column 3, a row with two columns is entered at column 1.
    if (count > 0 && column > count - 1)
        column = count - 1;
    // The control is reused between rows of one kind; another kind needs another editor class, so
    // this one closes and editCell opens the right one.
    if (next->kind == element_->kind) {
        moveTo(target, column);
        return;
    }
    close();
    editCell(editor_, target, column);
}

LRESULT CellEditor::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgCommitCell:
        // An editor that is closing has already stored or dropped its text.
        if (!closing_)
            commit();
        return 0;
    case kMsgRepositionCell: reposition(); return 0;
    // Asks for all keys, so that Tab, Enter and Escape come here and are not taken for dialog
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | callPrevious(window, msg, wParam, lParam);
    case WM_CHAR:
        // The key-down handler has dealt with these keys; their characters must not reach the edit
        // control as well.
        if (wParam == '\t' || wParam == '\r' || wParam == '\n' || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_KEYDOWN: {
        if (closing_)
            return 0;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (wParam) {
        case VK_TAB:
            // The derived editor is asked first: in the name editor Tab ends the choice of a
            // macro.
            if (onKey(wParam))
                return 0;
            if (refusesEmpty())
                return 0;
            // In the last column, or the first with Shift, Tab only commits and the editor stays.
            commit();
            if (shift) {
                if (column_ > 0)
                    moveColumn(column_ - 1);
            } else if (hasNextColumn()) {
                moveColumn(column_ + 1);
            }
            return 0;
        case VK_RETURN:
        case VK_ESCAPE: onKey(wParam); return 0;
        case VK_LEFT:
            // Shift with an arrow is left to the control for selecting text. No empty test is
            // needed here: only argument 0 refuses an empty text, and it has no argument to its
            // left.
            if (!shift && handlesArrows() && column_ > 0 && caretAtStart()) {
                commit();
                moveColumn(column_ - 1);
                return 0;
            }
            break;
        case VK_RIGHT:
            if (!shift && handlesArrows() && caretAtEnd() && hasNextColumn()) {
                if (refusesEmpty())
                    return 0;
                commit();
                moveColumn(column_ + 1);
                return 0;
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            // The name editor uses these keys for its drop-down and returns true, which keeps the
            // row.
            if (shift || onKey(wParam))
                break;
            int line = (int)SendMessageA(window, EM_LINEFROMCHAR, (WPARAM)-1, 0);
            int lines = (int)SendMessageA(window, EM_GETLINECOUNT, 0, 0);
            bool edge = wParam == VK_UP ? line == 0 : line >= lines - 1;
            int target = row_ + (wParam == VK_UP ? -1 : 1);
            if (edge && target >= 0 && target < listCount(editor_)) {
                if (refusesEmpty())
                    return 0;
                moveRow(wParam == VK_UP ? -1 : 1);
                return 0;
            }
            break;
        }
        default: break;
        }
        break;
    }
    case WM_KEYUP: {
        LRESULT r = callPrevious(window, msg, wParam, lParam);
        // Fitted after the control has handled the key, when its text is up to date.
        fitToText();
        return r;
    }
    default: break;
    }
    return callPrevious(window, msg, wParam, lParam);
}

// Creates the control as a hidden child of the list. The caller shows it once the editor object is
// attached; null when it could not be created.
HWND createEditControl(TabbedEditor& editor, int id, DWORD style, const RECT& cell)
{
    // The rows are painted around the editor, not over it.
    SetWindowLongA(editor.list, GWL_STYLE, GetWindowLongA(editor.list, GWL_STYLE) | WS_CLIPCHILDREN);
    int scroll = listScroll(editor);
    HWND control = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_BORDER | WS_TABSTOP | style, cell.left - scroll,
                                   cell.top, cell.right - cell.left, cell.bottom - cell.top, editor.list,
                                   (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    if (control && editor.font)
        SendMessageA(control, WM_SETFONT, (WPARAM)editor.font, FALSE);
    return control;
}

// Argument editor ----------------------------------------------------------------------

class ArgumentEditor : public CellEditor {
public:
    ArgumentEditor(HWND control, TabbedEditor& editor, MdsMacroCall* call, int row, int index, RECT cell)
        : CellEditor(control, editor, call, row, index, cell)
    {
    }
    MdsMacroCall* call() const { return static_cast<MdsMacroCall*>(element_); }
    void start()
    {
        // The call may hold fewer arguments than the column asks for; this must precede the
        // indexing.
        call()->ensureArgument(column_);
        showSelected(call()->arguments[(size_t)column_]);
        fitToText();
        showColumnHelp(editor_, call(), column_ + 1);
        call()->setCurrentColumn(column_ + 1);
        redrawRow(editor_, row_);
    }
    void commit() override
    {
        call()->ensureArgument(column_);
        std::string text = windowText(window());
        // Only a real change marks the data sheet as modified, so passing through a cell leaves it
        // as it was.
        if (text != call()->arguments[(size_t)column_]) {
            call()->arguments[(size_t)column_] = text;
            setModified(editor_, true);
        }
        redrawRow(editor_, row_);
    }
    // Only the first argument must have a text; the others may be left empty.
    bool refusesEmpty() override { return column_ == 0 && CellEditor::refusesEmpty(); }
    void moveTo(int row, int index) override;
    void close() override
    {
        if (!closing())
            restoreStatusHelp();
        CellEditor::close();
    }
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Leaving the cell stores it. The exceptions are an editor already closing, a switch to
        // another application, after which editing can go on, and the argument's own dialog taking
        // the focus.
        if (msg == WM_KILLFOCUS && !closing_ && appState.applicationActive && !typedOpen_) {
            redrawRow(editor_, row_);
            commitAndClose();
        }
        return CellEditor::handleMessage(window, msg, wParam, lParam);
    }

protected:
    bool onKey(WPARAM key) override
    {
        if (key == VK_RETURN) {
            if (refusesEmpty())
                return true;
            bool shift = GetKeyState(VK_SHIFT) < 0;
            commitAndClose();
            // Shift+Enter goes on with a new call of the same macro, starting at its first
            // argument.
            if (shift) {
                scrollTo(editor_, 0);
                std::string name = call()->name;
                newItem(editor_, name.c_str());
            }
            return true;
        }
        if (key == VK_ESCAPE) {
            // Escape puts the stored text back. If that is empty in argument 0, the editor stays
            // open, as an empty text is refused there too.
            call()->ensureArgument(column_);
            SetWindowTextA(window(), call()->arguments[(size_t)column_].c_str());
            if (!refusesEmpty())
                close();
            return true;
        }
        return false;
    }

private:
    // True while moveTo shows the argument's dialog, so that losing the focus to it does not close
    // this editor.
    bool typedOpen_ = false;
};

// The cell of an argument under its header column. With edges 100 and 180, a width of 80 and a row
// starting at 0, argument 0 runs from 98 to 179, slightly over the grid lines.
RECT argumentCell(TabbedEditor& editor, int row, int index)
{
    ensureColumns(editor.header, index + 1);
    RECT r = rowRect(editor, row);
    RECT cell;
    cell.left = editor.header.rightEdges[(size_t)index] + r.left - 2;
    cell.top = r.top - 1;
    cell.right = cell.left + columnWidth(editor.header, index + 1) + 1;
    cell.bottom = r.bottom;
    return cell;
}

// Carries the control to another argument without creating a new one. The old cell is not
// committed here: callers do that first, because element_ and column_ change below.
void ArgumentEditor::moveTo(int row, int index)
{
    MdsElement* element = rowElement(editor_, row);
    if (!element)
        return;
    if (element->isFolder()) {
        close();
        return;
    }
    if (!element->isMacroCall()) {
        std::string name;
        element->getName(name);
        showMessageBox(editor_.window, "Error", MB_OK | MB_ICONEXCLAMATION, "Attempt to edit %s as if it were a macro.",
                       name.c_str());
        return;
    }
    element_ = element;
    row_ = row;
    column_ = index;
    call()->ensureArgument(index);
    // Scrolling comes before placing, since place subtracts the scroll position.
    scrollToColumn(editor_, index + 1);
    cell_ = argumentCell(editor_, row, index);
    place();
    showSelected(call()->arguments[(size_t)index]);
    fitToText();
    showColumns(editor_, call());
    showColumnHelp(editor_, call(), index + 1);
    call()->setCurrentColumn(index + 1);
    redrawRow(editor_, row);
    // An argument with a dialog opens it over the cell at once. Afterwards the stored value is
    // shown, changed or not, and the focus returns to the control so that the keys go on working.
    if (hasTypedDialog(call(), index)) {
        typedOpen_ = true;
        editTypedArgument(editor_, call(), index);
        typedOpen_ = false;
        showSelected(call()->arguments[(size_t)index]);
        fitToText();
        redrawRow(editor_, row);
        SetFocus(window());
    }
}

// Text line editor ---------------------------------------------------------------------

class TextLineEditor : public CellEditor {
public:
    TextLineEditor(HWND control, TabbedEditor& editor, MdsTextLine* line, int row, RECT cell)
        : CellEditor(control, editor, line, row, 0, cell)
    {
    }
    MdsTextLine* line() const { return static_cast<MdsTextLine*>(element_); }
    void start()
    {
        showSelected(line()->text);
        fitToText();
    }
    void commit() override
    {
        std::string text = windowText(window());
        if (text != line()->text) {
            line()->text = text;
            setModified(editor_, true);
        }
        redrawRow(editor_, row_);
    }
    void moveTo(int row, int) override
    {
        MdsElement* element = rowElement(editor_, row);
        // Text lines and comments share this editor; on any other row it closes.
        if (!element || (element->kind != kMdsTextLine && element->kind != kMdsComment)) {
            close();
            return;
        }
        element_ = element;
        row_ = row;
        RECT r = rowRect(editor_, row);
        int width = cell_.right - cell_.left;
        cell_.top = r.top - 1;
        cell_.bottom = r.bottom;
        // The cell spans all columns after the name, so only its row changes and its width is
        // kept.
        cell_.right = cell_.left + width;
        place();
        start();
    }
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_KILLFOCUS && !closing_ && appState.applicationActive) {
            redrawRow(editor_, row_);
            commitAndClose();
        }
        return CellEditor::handleMessage(window, msg, wParam, lParam);
    }

protected:
    bool onKey(WPARAM key) override
    {
        if (key == VK_RETURN) {
            bool shift = GetKeyState(VK_SHIFT) < 0;
            // Read before closing; Shift+Enter adds another line of the same sort.
            bool comment = element_->kind == kMdsComment;
            commitAndClose();
            if (shift)
                insertTextLine(editor_, comment);
            return true;
        }
        if (key == VK_ESCAPE) {
            SetWindowTextA(window(), line()->text.c_str());
            close();
            return true;
        }
        return false;
    }
};

// Macro name editor --------------------------------------------------------------------

class MacroNameEditor;

// The list of macros beside the name. Keys and clicks that finish the choice go to the name
// editor; after others the list moves its selection first and the name editor then copies it.
class DropDown : public WindowSubclass {
public:
    DropDown(HWND list, MacroNameEditor& owner) : WindowSubclass(list), owner_(owner) {}
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Outlives the list, which the name editor destroys in finish or at the latest in its
    // destructor.
    MacroNameEditor& owner_;
};

class MacroNameEditor : public CellEditor {
public:
    MacroNameEditor(HWND control, TabbedEditor& editor, MdsMacroCall* call, int row, RECT cell)
        : CellEditor(control, editor, call, row, 0, cell), oldName_(call->name), wasEmpty_(call->name.empty())
    {
    }
    ~MacroNameEditor() override
    {
        if (dropDown_) {
            HWND list = dropDown_;
            // Cleared first, so that messages sent during the destruction find no drop-down.
            dropDown_ = nullptr;
            DestroyWindow(list);
        }
    }
    MdsMacroCall* call() const { return static_cast<MdsMacroCall*>(element_); }
    void start(const char* initial);
    void commit() override { setName(windowText(window())); }
    void setName(const std::string& text);
    void close() override
    {
        if (!closing()) {
            // Once the name editor has closed, the call counts as an ordinary one.
            call()->isNew = false;
            restoreStatusHelp();
        }
        CellEditor::close();
    }
    // Tab, Enter or a double click in the drop-down.
    void finish();
    void selectTyped();
    // Shows the entry in the edit control only; the call gets the name on commit.
    void showSelection()
    {
        std::string name = selectedEntry();
        if (!name.empty()) {
            SetWindowTextA(window(), name.c_str());
            SendMessageA(window(), EM_SETSEL, 0, -1);
        }
    }
    void dropDownLostFocus(HWND to)
    {
        // Focus passing from the list to the edit control stays within this editor and is no
        // reason to close it.
        if (to != window() && !closing_ && commitOnFocus_ && appState.applicationActive) {
            redrawRow(editor_, row_);
            commitAndClose();
        }
    }
    HWND dropDown() const { return dropDown_; }
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool onKey(WPARAM key) override;
    bool handlesArrows() const override { return false; }

private:
    // Empty when there is no drop-down or nothing is selected in it.
    std::string selectedEntry()
    {
        int selected = dropDown_ ? (int)SendMessageA(dropDown_, LB_GETCURSEL, 0, 0) : LB_ERR;
        if (selected < 0)
            return std::string();
        int length = (int)SendMessageA(dropDown_, LB_GETTEXTLEN, (WPARAM)selected, 0);
        if (length <= 0)
            return std::string();
        std::string text((size_t)length + 1, '\0');
        SendMessageA(dropDown_, LB_GETTEXT, (WPARAM)selected, (LPARAM)text.data());
        text.resize(strlen(text.c_str()));
        return text;
    }
    void makeDropDown();

    std::string oldName_;
    // Escape restores the former name only if there was one.
    bool wasEmpty_;
    // Cleared by finish, whose opening of the first argument takes the focus away and must not
    // store the name again.
    bool commitOnFocus_ = true;
    HWND dropDown_ = nullptr;
};

// Puts the list below the cell if its full height fits there, else above, else on the larger side
// with at least the minimum height. In a view 200 high, a cell from 120 to 135 leaves 65 below and
// 120 above, so the list stands above, from 20 to 120.
void MacroNameEditor::makeDropDown()
{
    RECT client;
    GetClientRect(editor_.list, &client);
    int scroll = listScroll(editor_);
    int left = cell_.left - scroll;
    int width = cell_.right - cell_.left;
    int below = client.bottom - cell_.bottom;
    int above = cell_.top;
    int top, height;
    if (below >= kDropDownHeight) {
        top = cell_.bottom;
        height = kDropDownHeight;
    } else if (above > kDropDownHeight) {
        top = cell_.top - kDropDownHeight;
        height = kDropDownHeight;
    } else if (below >= above) {
        height = std::max(below, kMinDropDownHeight);
        top = cell_.bottom;
    } else {
        height = std::max(above, kMinDropDownHeight);
        top = cell_.top - height;
    }
    dropDown_ = CreateWindowExA(0, "listbox", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT |
                                    LBS_SORT | LBS_NOTIFY,
                                left, top, width, height, editor_.list, (HMENU)(INT_PTR)kDropDownId,
                                GetModuleHandleA(nullptr), nullptr);
    if (!dropDown_)
        return;
    if (editor_.font)
        SendMessageA(dropDown_, WM_SETFONT, (WPARAM)editor_.font, FALSE);
    SetWindowPos(dropDown_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (MacroMap* macros = editor_.document.macroInput.macros)
        for (const auto& entry : macros->entries)
            if (entry.second && !entry.second->hidden && entry.second->kind == 0)
                SendMessageA(dropDown_, LB_ADDSTRING, 0, (LPARAM)entry.second->name);
    new DropDown(dropDown_, *this);
}

void MacroNameEditor::start(const char* initial)
{
    std::string text = call()->name;
    // The suggested text is used only for a call that has no name yet.
    if (text.empty() && initial)
        text = initial;
    showSelected(text);
    showColumnHelp(editor_, call(), 0);
    // The list must exist before selectTyped can select in it.
    makeDropDown();
    selectTyped();
}

void MacroNameEditor::selectTyped()
{
    if (!dropDown_)
        return;
    std::string text = windowText(window());
    // Finds the first entry that begins with the typed text, without regard to case. An empty text
    // selects the first entry but shows no description.
    int found = text.empty() ? 0 : (int)SendMessageA(dropDown_, LB_FINDSTRING, (WPARAM)-1, (LPARAM)text.c_str());
    if (found < 0) {
        // A name no macro begins with is taken as typed, not as the last entry found.
        SendMessageA(dropDown_, LB_SETCURSEL, (WPARAM)-1, 0);
        showStatusText(nullptr);
        return;
    }
    SendMessageA(dropDown_, LB_SETCURSEL, (WPARAM)found, 0);
    // Looks up what was typed, not the selected entry, so a mere beginning of a name need not
    // bring up a description.
    MacroDefinition* macro = text.empty() ? nullptr : findMacro(&editor_.document.macroInput, text.c_str());
    showStatusText(macro ? macro->description : nullptr);
}

void MacroNameEditor::setName(const std::string& typed)
{
    // Longer names are cut, and the control is then brought into line with what was stored.
    std::string text = typed.substr(0, (size_t)kMdsMacroNameLength);
    if (text != call()->name) {
        call()->name = text;
        setModified(editor_, true);
    }
    if (windowText(window()) != text)
        SetWindowTextA(window(), text.c_str());
    // Relinked after the name is stored, because the description and column titles below come from
    // the linked macro.
    call()->linkMacro(&editor_.document);
    showStatusText(call()->macro ? call()->macro->description : nullptr);
    showColumns(editor_, call());
    redrawRow(editor_, row_);
    SendMessageA(editor_.list, LB_SETCURSEL, (WPARAM)row_, 0);
}

// Ends the choice of a macro and goes on to its first argument.
void MacroNameEditor::finish()
{
    if (closing_)
        return;
    std::string entry = selectedEntry();
    // The selected entry wins over the typed beginning: "Fi" with "Fireball" selected becomes
    // "Fireball".
    if (!entry.empty())
        SetWindowTextA(window(), entry.c_str());
    if (windowText(window()).empty()) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (dropDown_) {
        HWND list = dropDown_;
        dropDown_ = nullptr;
        DestroyWindow(list);
    }
    commit();
    commitOnFocus_ = false;
    // Kept in locals because close() posts WM_CLOSE: a dialog opened by editArgument handles
    // messages, and this object may be gone before it returns.
    MdsMacroCall* edited = call();
    TabbedEditor& editor = editor_;
    int row = row_;
    close();
    // Drops what a former macro left over: five arguments under a macro that takes three lose the
    // last two.
    if (edited->macro && (int)edited->arguments.size() > edited->macro->argCount)
        edited->arguments.resize((size_t)edited->macro->argCount);
    redrawRow(editor, row);
    editArgument(editor, edited, row, 0);
}

bool MacroNameEditor::onKey(WPARAM key)
{
    switch (key) {
    case VK_TAB:
    case VK_RETURN: finish(); return true;
    case VK_ESCAPE: {
        // The arrow keys store names while browsing, so the former name has to be put back and
        // linked again.
        if (!wasEmpty_)
            call()->name = oldName_;
        call()->linkMacro(&editor_.document);
        redrawRow(editor_, row_);
        // Read before close(), which clears it.
        bool isNew = call()->isNew;
        HWND window = editor_.window;
        close();
        // A new call that is given up is deleted; the command is posted so that it runs after this
        // key has been handled.
        if (isNew)
            PostMessageA(window, WM_COMMAND, IDM_DELETE_ITEM, 0);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        if (dropDown_) {
            int count = (int)SendMessageA(dropDown_, LB_GETCOUNT, 0, 0);
            int selected = (int)SendMessageA(dropDown_, LB_GETCURSEL, 0, 0);
            // Without a selection the first entry is taken. At either end the range test below
            // fails and the selection stays.
            int next = selected < 0 ? 0 : selected + (key == VK_UP ? -1 : 1);
            if (count > 0 && next >= 0 && next < count) {
                SendMessageA(dropDown_, LB_SETCURSEL, (WPARAM)next, 0);
                setName(selectedEntry());
                SendMessageA(window(), EM_SETSEL, 0, -1);
            }
        }
        // Handled even when nothing moved, so that the base class does not go to another row.
        return true;
    default: return false;
    }
}

LRESULT MacroNameEditor::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYUP: {
        LRESULT r = CellEditor::handleMessage(window, msg, wParam, lParam);
        // The arrow keys have already set the selection; after other keys it must follow the typed
        // text.
        if (wParam != VK_UP && wParam != VK_DOWN)
            selectTyped();
        return r;
    }
    case WM_KILLFOCUS:
        // Moving into the drop-down keeps the editor open.
        if ((HWND)wParam != dropDown_ || !dropDown_)
            dropDownLostFocus((HWND)wParam);
        break;
    default: break;
    }
    return CellEditor::handleMessage(window, msg, wParam, lParam);
}

LRESULT DropDown::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_TAB || wParam == VK_RETURN) {
            // finish can destroy this list, so nothing here may be used after it.
            owner_.finish();
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            // Passed to the edit control, whose key handler restores the name and closes.
            SendMessageA(owner_.window(), WM_KEYDOWN, VK_ESCAPE, 0);
            return 0;
        }
        {
            LRESULT r = callPrevious(window, msg, wParam, lParam);
            owner_.showSelection();
            return r;
        }
    case WM_CHAR:
        if (wParam == '\t' || wParam == '\r' || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_LBUTTONUP: {
        LRESULT r = callPrevious(window, msg, wParam, lParam);
        owner_.showSelection();
        return r;
    }
    case WM_LBUTTONDBLCLK:
        // The list handles the click first, while it still exists and so that the clicked entry is
        // the selected one.
        callPrevious(window, msg, wParam, lParam);
        owner_.finish();
        return 0;
    case WM_KILLFOCUS: owner_.dropDownLostFocus((HWND)wParam); break;
    default: break;
    }
    return callPrevious(window, msg, wParam, lParam);
}

// Finds the folder that receives a new row, opens it in the tree and gives the list the focus;
// null when no folder is selected.
MdsFolder* insertTarget(TabbedEditor& editor)
{
    MdsFolder* folder = selectedFolder(editor);
    if (!folder)
        return nullptr;
    if (folder->treeItem)
        SendMessageA(editor.tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)folder->treeItem);
    SetFocus(editor.list);
    return folder;
}

// The element's row after addChild put it in the shown folder, made current.
int addRow(TabbedEditor& editor, MdsFolder* folder, MdsElement* element)
{
    addChild(editor, folder, element);
    setModified(editor, true);
    auto& children = folder->children;
    int row = (int)(std::find(children.begin(), children.end(), element) - children.begin());
    // The element has been added all the same, but a folder that is not shown has no row to edit.
    if (folder != editor.shownFolder)
        return -1;
    SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)row, 0);
    showColumns(editor, element);
    return row;
}

}   // namespace

void editArgument(TabbedEditor& editor, MdsMacroCall* call, int row, int index)
{
    // Stores the cell edited so far before anything else changes.
    closeCellEditor(editor);
    // The argument's type, and with it the way of editing, comes from the linked macro.
    call->linkMacro(&editor.document);
    if (hasTypedDialog(call, index)) {
        call->ensureArgument(index);
        showColumnHelp(editor, call, index + 1);
        call->setCurrentColumn(index + 1);
        bool changed = editTypedArgument(editor, call, index);
        redrawRow(editor, row);
        restoreStatusHelp();
        // After a change the next argument follows by itself. It is posted and not called, so each
        // dialog's call ends before the next begins; cancelling or leaving the value as it was
        // ends the chain.
        if (changed && !editor.cellEditor && index + 1 < call->macro->argCount) {
            editor.nextCell.call = call;
            editor.nextCell.row = row;
            editor.nextCell.column = index + 1;
            PostMessageA(editor.window, WM_COMMAND, kCmdNextArgument, 0);
        }
        return;
    }
    scrollToColumn(editor, index + 1);
    RECT cell = argumentCell(editor, row, index);
    HWND control = createEditControl(editor, kArgumentEditorId, ES_MULTILINE | ES_AUTOVSCROLL, cell);
    if (!control)
        return;
    SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)row, 0);
    auto* cellEditor = new ArgumentEditor(control, editor, call, row, index, cell);
    ShowWindow(control, SW_SHOW);
    SetFocus(control);
    cellEditor->start();
}

void editTextLine(TabbedEditor& editor, MdsTextLine* line, int row)
{
    closeCellEditor(editor);
    scrollToColumn(editor, 1);
    ensureColumns(editor.header, 1);
    RECT r = rowRect(editor, row);
    // Runs from the right edge of the name column to that of the last column: with edges 100, 180
    // and 250 and a row starting at 0, from 98 to 249.
    RECT cell = {editor.header.rightEdges[0] + r.left - 2, r.top - 1, editor.header.rightEdges.back() + r.left - 1,
                 r.bottom};
    HWND control = createEditControl(editor, kTextLineEditorId, ES_MULTILINE | ES_AUTOVSCROLL, cell);
    if (!control)
        return;
    auto* cellEditor = new TextLineEditor(control, editor, line, row, cell);
    ShowWindow(control, SW_SHOW);
    SetFocus(control);
    cellEditor->start();
}

void editMacroName(TabbedEditor& editor, MdsMacroCall* call, int row, const char* initial)
{
    closeCellEditor(editor);
    // The name is the leftmost column, so the list is scrolled fully back before its cell is
    // worked out.
    scrollTo(editor, 0);
    RECT r = rowRect(editor, row);
    RECT cell = {r.left, r.top - 1, r.left + columnWidth(editor.header, 0) - 1, r.bottom};
    HWND control = createEditControl(editor, kNameEditorId, ES_AUTOHSCROLL, cell);
    if (!control)
        return;
    auto* cellEditor = new MacroNameEditor(control, editor, call, row, cell);
    ShowWindow(control, SW_SHOW);
    SetFocus(control);
    cellEditor->start(initial);
}

void editCell(TabbedEditor& editor, int row, int column)
{
    MdsElement* element = rowElement(editor, row);
    if (!element)
        return;
    switch (element->kind) {
    case kMdsMacroCall: {
        MdsMacroCall* call = static_cast<MdsMacroCall*>(element);
        // Column -1 is the macro's name; arguments count from 0.
        if (column < 0) {
            editMacroName(editor, call, row, nullptr);
            return;
        }
        call->setCurrentColumn(column + 1);
        call->linkMacro(&editor.document);
        // Columns past the macro's last argument can't be edited; with an unknown macro there is
        // no such limit.
        if (call->macro && column >= call->macro->argCount)
            return;
        editArgument(editor, call, row, column);
        return;
    }
    case kMdsTextLine:
    case kMdsComment: editTextLine(editor, static_cast<MdsTextLine*>(element), row); return;
    case kMdsOption: editOptionRow(editor, static_cast<MdsOption*>(element), row); return;
    default: return;
    }
}

void activateRow(TabbedEditor& editor, int row, POINT point)
{
    MdsElement* element = rowElement(editor, row);
    if (!element)
        return;
    if (element->isFolder()) {
        if (MdsFolder* folder = static_cast<MdsFolder*>(element); folder->treeItem)
            SendMessageA(editor.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
        return;
    }
    int column = columnAt(editor.header, point.x + listScroll(editor));
    // Turns the header column into editCell's count: a click in column 0 gives -1, the name, and
    // one in column 3 gives argument 2.
    editCell(editor, row, column - 1);
}

void closeCellEditor(TabbedEditor& editor)
{
    HWND control = editor.cellEditor;
    if (!control)
        return;
    // Cleared before the commit, so that a call arriving during it finds no editor to close.
    // Unlike CellEditor::close, the control is gone on return.
    editor.cellEditor = nullptr;
    SendMessageA(control, kMsgCommitCell, 0, 0);
    DestroyWindow(control);
}

void destroyCellEditors(TabbedEditor& editor)
{
    closeCellEditor(editor);
    if (!editor.list)
        return;
    // Editors already closing wait for their WM_CLOSE: they must not outlive the editor.
    for (int id : {kNameEditorId, kArgumentEditorId, kTextLineEditorId, kDropDownId})
        for (int i = 0; i < 4; i++) {
            // Several closing editors can share an id and GetDlgItem returns one at a time, so
            // each id is asked for repeatedly.
            HWND control = GetDlgItem(editor.list, id);
            if (!control)
                break;
            DestroyWindow(control);
        }
}

void repositionCellEditor(TabbedEditor& editor)
{
    if (editor.cellEditor)
        SendMessageA(editor.cellEditor, kMsgRepositionCell, 0, 0);
}

// Opens the argument that editArgument left in nextCell when its posted command arrives.
void editNextArgument(TabbedEditor& editor)
{
    MdsElement* call = editor.nextCell.call;
    int row = editor.nextCell.row;
    editor.nextCell.call = nullptr;
    // The rows may have changed since the command was posted. The pointer is compared with the
    // row's present element before it is used, so a call that is gone is not touched.
    if (!call || rowElement(editor, row) != call || !call->isMacroCall())
        return;
    editArgument(editor, static_cast<MdsMacroCall*>(call), row, editor.nextCell.column);
}

// Adds a macro call to the selected folder. With a name, editing starts at the first argument;
// without one, at the name.
void newItem(TabbedEditor& editor, const char* name)
{
    MdsFolder* folder = insertTarget(editor);
    if (!folder)
        return;
    auto* call = new MdsMacroCall(folder->depth + 1);
    if (name)
        call->name = std::string(name).substr(0, (size_t)kMdsMacroNameLength);
    // Linked before the row is shown, as its column titles depend on the macro.
    call->linkMacro(&editor.document);
    int row = addRow(editor, folder, call);
    if (row < 0)
        return;
    if (name && *name) {
        editArgument(editor, call, row, 0);
        return;
    }
    // Marks the call so that Escape in the name editor deletes it again.
    call->isNew = true;
    editMacroName(editor, call, row, nullptr);
}

void insertTextLine(TabbedEditor& editor, bool comment)
{
    MdsFolder* folder = insertTarget(editor);
    if (!folder)
        return;
    MdsTextLine* line = comment ? new MdsComment(folder->depth + 1) : new MdsTextLine(folder->depth + 1);
    int row = addRow(editor, folder, line);
    // A line added to a folder that is not shown is kept, but not opened for editing.
    if (row >= 0)
        editTextLine(editor, line, row);
}
