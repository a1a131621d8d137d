/*
 * Puts objects in front of list-box and edit windows to add typing behaviour, and wraps the
 * list-box messages. subclassWndProc finds the object in the window's user data and calls its
 * handleMessage, which hands what it does not use to the earlier procedure through callPrevious. A
 * subclass object deletes itself on WM_DESTROY, so it must be made with new. AutoCompleteEdit
 * works on a ListBoxControl, and its complete must be called from outside when the edit's text
 * changes. The free functions take bare handles and keep no state.
 */
#include "services/controls.h"

#include <new>

#include "services/messages.h"
#include "services/windowutil.h"

// ---- WindowSubclass ----

WindowSubclass::WindowSubclass(HWND window) : window_(window), previous_(nullptr)
{
    previous_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    // The object is stored before the procedure is swapped, since subclassWndProc answers 0
    // without one. The user data holds one pointer, so a window can carry one WindowSubclass and
    // must not use its user data for anything else.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassWndProc));
}

WindowSubclass::~WindowSubclass() { unsubclass(); }

void WindowSubclass::unsubclass()
{
    // A null previous_ marks the work as done, so an explicit call followed by the destructor does
    // it once.
    if (!previous_)
        return;
    if (IsWindow(window_)) {
        // The procedure is restored before the user data is cleared; the other way round, a
        // message in between would find no object and be dropped.
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    }
    previous_ = nullptr;
}

LRESULT WindowSubclass::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return callPrevious(window, msg, wParam, lParam);
}

LRESULT WindowSubclass::callPrevious(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Reached once unsubclass has run, for instance from within a message that is still being
    // handled.
    if (!previous_)
        return DefWindowProcA(window, msg, wParam, lParam);
    return CallWindowProcA(previous_, window, msg, wParam, lParam);
}

LRESULT CALLBACK subclassWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* object = reinterpret_cast<WindowSubclass*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!object)
        return 0;
    LRESULT result = object->handleMessage(window, msg, wParam, lParam);
    // The window still exists during WM_DESTROY, so the destructor restores the earlier procedure,
    // and later messages such as WM_NCDESTROY go straight to it.
    if (msg == WM_DESTROY)
        // The previous procedure has had WM_DESTROY through handleMessage; asking it a
        // second time would run its clean-up twice, so its answer is the result.
        delete object;
    return result;
}

// ---- ListBoxControl ----

ListBoxControl::ListBoxControl(HWND dialog, int id, unsigned flags)
    : ListBoxControl(GetDlgItem(dialog, id), dialog, id, flags)
{
}

ListBoxControl::ListBoxControl(HWND control, HWND parent, int id, unsigned flags)
    : control_(control), parent_(parent), id_(id), flags_(flags)
{
}

// The returned object empties the list box when it is destroyed, like any other ListBoxControl, so
// it is not for a brief look at a list. Its flags are 0, so added entries become current.
ListBoxControl ListBoxControl::fromWindow(HWND control)
{
    return ListBoxControl(control, GetParent(control), static_cast<int>(GetWindowLongPtrA(control, GWLP_ID)), 0);
}

// Only the entries go: item data is a plain number to the list box, and whatever it points to must
// be freed by its owner.
ListBoxControl::~ListBoxControl() { clear(); }

void ListBoxControl::selectAdded(int index)
{
    // A negative index is LB_ERR or LB_ERRSPACE from a failed add. Setting the selection by
    // message sends the parent no LBN_SELCHANGE.
    if (index >= 0 && !(flags_ & kNoSelectOnAdd))
        setCurrent(index);
}

int ListBoxControl::add(const char* text)
{
    int index = static_cast<int>(SendMessageA(control_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    selectAdded(index);
    return index;
}

int ListBoxControl::addWithData(const char* text, LPARAM data)
{
    int index = static_cast<int>(SendMessageA(control_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    if (index < 0)
        return index;
    // The data goes to the index the list box returned, because a sorted list may place the entry
    // anywhere.
    SendMessageA(control_, LB_SETITEMDATA, index, data);
    selectAdded(index);
    return index;
}

int ListBoxControl::insert(int index, const char* text)
{
    // LB_INSERTSTRING does not sort, even in a list with LBS_SORT, and an index of -1 appends.
    int at = static_cast<int>(SendMessageA(control_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text)));
    selectAdded(at);
    return at;
}

int ListBoxControl::insertWithData(int index, const char* text, LPARAM data)
{
    int at = static_cast<int>(SendMessageA(control_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text)));
    if (at < 0)
        return at;
    // Uses the returned position, not the one asked for, which may be -1 for the end.
    SendMessageA(control_, LB_SETITEMDATA, at, data);
    selectAdded(at);
    return at;
}

// Returns the entry's data so the caller can free what it refers to; it has to be read before the
// entry goes. A result of -1 can mean failure or a stored -1.
LPARAM ListBoxControl::deleteAt(int index)
{
    if (index < 0)
        return -1;
    LPARAM data = dataAt(index);
    int left = static_cast<int>(SendMessageA(control_, LB_DELETESTRING, index, 0));
    // The entry that moves up becomes current, or the new last one. With five entries, deleting
    // index 2 leaves 4 and selects 2; deleting index 4 selects 3.
    if (left > 0)
        setCurrent(index < left ? index : left - 1);
    return data;
}

LPARAM ListBoxControl::deleteCurrent() { return deleteAt(currentIndex()); }

int ListBoxControl::clear() { return static_cast<int>(SendMessageA(control_, LB_RESETCONTENT, 0, 0)); }

int ListBoxControl::count() const { return static_cast<int>(SendMessageA(control_, LB_GETCOUNT, 0, 0)); }

int ListBoxControl::currentIndex() const { return static_cast<int>(SendMessageA(control_, LB_GETCURSEL, 0, 0)); }

// With nothing selected this is LB_ERR (-1), not 0, so a caller that stores pointers must check
// for it before use.
LPARAM ListBoxControl::currentData() const { return dataAt(currentIndex()); }

LPARAM ListBoxControl::dataAt(int index) const { return SendMessageA(control_, LB_GETITEMDATA, index, 0); }

int ListBoxControl::textAt(int index, std::string& text) const
{
    int length = static_cast<int>(SendMessageA(control_, LB_GETTEXTLEN, index, 0));
    if (length < 0) {
        text.clear();
        return -1;
    }
    text.assign(length + 1, '\0');
    length = static_cast<int>(SendMessageA(control_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0])));
    // Cut to the length really copied, since LB_GETTEXTLEN may report more than the text needs;
    // this also drops the terminator's byte.
    text.resize(length > 0 ? length : 0);
    return length < 0 ? -1 : length;
}

void ListBoxControl::redrawEntry(int index) { redrawListBoxEntry(control_, index < 0 ? currentIndex() : index); }

int ListBoxControl::entryRect(int index, RECT* rect) const
{
    return static_cast<int>(SendMessageA(control_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect)));
}

int ListBoxControl::selectionCount() const { return static_cast<int>(SendMessageA(control_, LB_GETSELCOUNT, 0, 0)); }

int ListBoxControl::getSelection(std::vector<int>& indexes) const
{
    indexes.clear();
    int n = selectionCount();
    // 0 means nothing is selected; a single-selection list box gives LB_ERR. Either way the vector
    // is empty.
    if (n <= 0)
        return n;
    try {
        indexes.resize(n);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return -1;
    }
    n = static_cast<int>(SendMessageA(control_, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(indexes.data())));
    indexes.resize(n > 0 ? n : 0);
    return n;
}

// An index of -1 removes the selection, and the list box then returns LB_ERR although nothing
// failed.
int ListBoxControl::setCurrent(int index) { return static_cast<int>(SendMessageA(control_, LB_SETCURSEL, index, 0)); }

// For multiple-selection list boxes. Unlike most list-box messages, LB_SETSEL takes the index in
// lParam; -1 there means every entry.
int ListBoxControl::setSelected(int index, bool on)
{
    return static_cast<int>(SendMessageA(control_, LB_SETSEL, on ? TRUE : FALSE, index));
}

// The search begins after start and wraps round, so -1 covers the list from its top. Case is
// ignored.
int ListBoxControl::findExact(const char* text, int start) const
{
    return static_cast<int>(SendMessageA(control_, LB_FINDSTRINGEXACT, start, reinterpret_cast<LPARAM>(text)));
}

// Matches entries that begin with the text, where findExact needs the whole entry; start works the
// same way.
int ListBoxControl::findString(const char* text, int start) const
{
    return static_cast<int>(SendMessageA(control_, LB_FINDSTRING, start, reinterpret_cast<LPARAM>(text)));
}

int ListBoxControl::setCaret(int index)
{
    // FALSE scrolls until the entry is fully visible, TRUE would settle for part of it.
    return static_cast<int>(SendMessageA(control_, LB_SETCARETINDEX, index, FALSE));
}

// ---- TypeAheadListBox ----

TypeAheadListBox::TypeAheadListBox(HWND listBox)
    : WindowSubclass(listBox), multiSelect_((GetWindowLongA(listBox, GWL_STYLE) & LBS_MULTIPLESEL) != 0)
{
}

LRESULT TypeAheadListBox::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returning to the list starts a new word instead of continuing the old prefix. A character
    // that typeChar uses is kept from the list box, whose own first-letter search would move the
    // selection again.
    if (msg == WM_SETFOCUS)
        prefix_.clear();
    else if (msg == WM_CHAR && typeChar(static_cast<char>(wParam)))
        return 0;
    return callPrevious(window, msg, wParam, lParam);
}

// Returns true when the character is used up, even if nothing matched. In a list of Bow, Sling and
// Sword with Bow current, "s" goes to Sling and "w" to Sword; "b" then matches nothing as "swb",
// so the prefix restarts as "b" and the search wraps to Bow.
bool TypeAheadListBox::typeChar(char ch)
{
    // These characters end the prefix and go on to the list box.
    if (ch == '\t' || ch == '\r' || ch == '\x1b' || ch == '&' || ch == '(') {
        prefix_.clear();
        return false;
    }
    if (ch == ' ' && multiSelect_)
        return false;   // the list box toggles the entry
    // Plain messages: a ListBoxControl here would empty the list box when it went.
    HWND box = window();
    int n = static_cast<int>(SendMessageA(box, LB_GETCOUNT, 0, 0));
    if (n <= 0)
        return true;
    // In a multiple-selection list the caret marks the place, since several entries or none may be
    // selected.
    int start = static_cast<int>(SendMessageA(box, multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
    if (start < 0 || start >= n)
        start = 0;
    auto find = [&] {
        return static_cast<int>(SendMessageA(box, LB_FINDSTRING, start, reinterpret_cast<LPARAM>(prefix_.c_str())));
    };
    int index;
    if (ch == '\b') {
        // A backspace is never typed into the prefix, and an empty one looks for nothing.
        if (!prefix_.empty())
            prefix_.pop_back();
        index = prefix_.empty() ? -1 : find();
    } else {
        prefix_ += ch;
        index = find();
        // When the longer prefix fails, the character is tried as the start of a new word. If that
        // fails too, the prefix stays that one character and the selection does not move.
        if (index < 0) {
            prefix_.assign(1, ch);
            index = find();
        }
    }
    if (index < 0)
        return true;
    if (multiSelect_)
        SendMessageA(box, LB_SETCARETINDEX, index, FALSE);
    SendMessageA(box, LB_SETCURSEL, index, 0);
    // LB_SETCURSEL notifies nobody, so the parent is sent the LBN_SELCHANGE that a click would
    // have caused.
    int id = static_cast<int>(GetWindowLongPtrA(box, GWLP_ID));
    SendMessageA(GetParent(box), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    return true;
}

// ---- AutoCompleteEdit ----

AutoCompleteEdit::AutoCompleteEdit(HWND edit, ListBoxControl& list) : WindowSubclass(edit), list_(list) {}

LRESULT AutoCompleteEdit::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN) {
        if (wParam == VK_BACK || wParam == VK_DELETE) {
            // Without this, the next complete would put back the tail the user has just deleted.
            // The key itself still reaches the edit.
            suppressNext_ = true;
        } else if (wParam == VK_UP || wParam == VK_DOWN) {
            // With nothing selected the index is -1, so Down goes to entry 0. At either end the
            // list stays put, but the key is still swallowed.
            int index = list_.currentIndex() + (wParam == VK_UP ? -1 : 1);
            if (index >= 0 && index < list_.count()) {
                list_.setCurrent(index);
                std::string text;
                list_.textAt(index, text);
                setTextQuietly(text);
                int end = static_cast<int>(text.size());
                SendMessageA(window, EM_SETSEL, end, end);
            }
            return 0;
        }
    }
    return callPrevious(window, msg, wParam, lParam);
}

void AutoCompleteEdit::setTextQuietly(const std::string& text)
{
    // A single-line edit sends EN_CHANGE before SetWindowTextA returns, so a complete called from
    // that notification sees the flag and does nothing.
    settingText_ = true;
    SetWindowTextA(window(), text.c_str());
    settingText_ = false;
}

void AutoCompleteEdit::complete()
{
    if (settingText_)
        return;
    // The flag covers one call only; the next change is completed again.
    if (suppressNext_) {
        suppressNext_ = false;
        return;
    }
    std::string typed;
    copyWindowText(window(), typed);
    // Every entry begins with an empty text; an edit emptied by its dialog stays empty.
    if (typed.empty())
        return;
    int typedLength = static_cast<int>(typed.size());
    int index = list_.findString(typed.c_str(), -1);
    if (index < 0)
        return;
    list_.setCurrent(index);
    std::string entry;
    int entryLength = list_.textAt(index, entry);
    // The added part is left selected so that the next key replaces it: "Sw" with the entry
    // "Sword" becomes "Sword" with characters 2 to 5 selected, and typing "o" gives "Swo". An
    // entry no longer than the typed text only becomes current in the list.
    if (entryLength > typedLength) {
        setTextQuietly(entry);
        SendMessageA(window(), EM_SETSEL, typedLength, entryLength);
    }
}

// ---- free functions ----

int findListBoxText(HWND listBox, const char* text)
{
    int index = static_cast<int>(SendMessageA(listBox, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(text)));
    return index < 0 ? -1 : index;
}

// Moves the source's current entry, text and item data, so whatever the data points to now belongs
// with the target. The parents get no selection notification from these messages.
void moveListBoxEntry(HWND source, HWND target)
{
    int index = static_cast<int>(SendMessageA(source, LB_GETCURSEL, 0, 0));
    if (index < 0 || source == target)
        return;
    int length = static_cast<int>(SendMessageA(source, LB_GETTEXTLEN, index, 0));
    std::string text(length > 0 ? length + 1 : 1, '\0');
    SendMessageA(source, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    LPARAM data = SendMessageA(source, LB_GETITEMDATA, index, 0);

    int at;
    // A sorted target chooses the place itself. Otherwise the entry goes after the current one, at
    // 3 when 2 is current, or to the top when none is.
    if (GetWindowLongA(target, GWL_STYLE) & LBS_SORT) {
        at = static_cast<int>(SendMessageA(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    } else {
        int current = static_cast<int>(SendMessageA(target, LB_GETCURSEL, 0, 0));
        at = static_cast<int>(SendMessageA(target, LB_INSERTSTRING, current < 0 ? 0 : current + 1,
                                           reinterpret_cast<LPARAM>(text.c_str())));
    }
    // Added before it is deleted, so a full target loses nothing.
    if (at < 0)
        return;
    SendMessageA(target, LB_SETITEMDATA, at, data);
    SendMessageA(target, LB_SETCURSEL, at, 0);

    int left = static_cast<int>(SendMessageA(source, LB_DELETESTRING, index, 0));
    // The source keeps a selection at the same index, or on its new last entry, so repeated moves
    // work down the list.
    if (left > 0)
        SendMessageA(source, LB_SETCURSEL, index < left ? index : left - 1, 0);
}

void redrawListBoxEntry(HWND listBox, int index)
{
    RECT r;
    // The background is not erased, which avoids flicker; the entry's own drawing has to cover its
    // whole rectangle.
    if (SendMessageA(listBox, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        InvalidateRect(listBox, &r, FALSE);
}

namespace {

bool isMultiSelect(HWND listBox)
{
    return (GetWindowLongA(listBox, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

}   // namespace

int getListCurrent(HWND listBox)
{
    if (!isMultiSelect(listBox))
        return (int)SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    // Gives -1 for an empty list, as LB_GETCURSEL does for a single-selection one.
    if (SendMessageA(listBox, LB_GETCOUNT, 0, 0) <= 0)
        return -1;
    int caret = (int)SendMessageA(listBox, LB_GETCARETINDEX, 0, 0);
    // The caret entry is the answer whether or not it is selected; the first selected entry serves
    // only when there is no caret.
    if (SendMessageA(listBox, LB_GETSELCOUNT, 0, 0) > 0 && caret < 0) {
        int first = -1;
        SendMessageA(listBox, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first));
        return first;
    }
    return caret;
}

LRESULT setListCurrent(HWND listBox, int index)
{
    if (!isMultiSelect(listBox))
        return SendMessageA(listBox, LB_SETCURSEL, index, 0);
    // Clears every selection first, so that the entry set below ends up as the only one. In this
    // branch index must name an entry, because -1 in the last call would select them all.
    SendMessageA(listBox, LB_SETSEL, FALSE, -1);
    SendMessageA(listBox, LB_SETCARETINDEX, index, FALSE);
    return SendMessageA(listBox, LB_SETSEL, TRUE, index);
}
