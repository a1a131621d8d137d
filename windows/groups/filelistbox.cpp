/*
 * Keeps a group's member files in a list box, where a row shows a file name and its item data
 * points to a heap copy of the full path. MemberListSubclass sees the control's messages first and
 * gives them to handle(), which runs the tooltip, the Enter key and the right-click menu. One
 * timer serves two phases of the tooltip: waiting for the mouse to rest, then watching for it to
 * leave. The set folded_ mirrors the rows in lower case, so adding and removing must change both
 * together.
 */
#include "windows/groups/filelistbox.h"

#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/frame/tooltip.h"
#include "windows/groups/groupwindow.h"

namespace {

constexpr UINT_PTR kTooltipTimer = 1;
constexpr UINT kRestMilliseconds = 1000;   // the mouse rests this long before the tip shows
constexpr UINT kWatchMilliseconds = 250;   // then the cursor is watched this often

std::string folded(const std::string& text)
{
    std::string lower = text;
    // The cast to unsigned char matters for accented letters: as a negative char they would be
    // outside the range tolower accepts.
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    return lower;
}

}   // namespace

// Links the control to its FileListBox, either of which may go first. If the window is destroyed
// first, subclass_ is cleared; if the FileListBox goes first, its destructor clears list_ and
// deletes this object.
class MemberListSubclass : public WindowSubclass {
public:
    MemberListSubclass(HWND window, FileListBox* list) : WindowSubclass(window), list_(list) {}
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_DESTROY && list_)
            list_->subclass_ = nullptr;   // the window deletes this object
        bool passOn = true;
        LRESULT result = list_ && msg != WM_DESTROY ? list_->handle(msg, wParam, lParam, passOn) : 0;
        return passOn ? callPrevious(window, msg, wParam, lParam) : result;
    }
    FileListBox* list_;
};

FileListBox::FileListBox(HWND listBox, GroupWindow* owner)
    : listBox_(listBox), owner_(owner), subclass_(new MemberListSubclass(listBox, this))
{
}

// The link is cut and the subclass removed before clear(), so the messages that empty the rows no
// longer come back to handle(). The list box window must still exist here, because the paths to
// free are read from its item data.
FileListBox::~FileListBox()
{
    hideTooltip();
    if (subclass_) {
        subclass_->list_ = nullptr;
        subclass_->unsubclass();
        delete subclass_;
    }
    clear();
}

int FileListBox::count() const { return (int)SendMessageA(listBox_, LB_GETCOUNT, 0, 0); }

int FileListBox::selectedCount() const
{
    LRESULT n = SendMessageA(listBox_, LB_GETSELCOUNT, 0, 0);
    return n < 0 ? 0 : (int)n;
}

int FileListBox::addGroupMember(const std::string& path)
{
    // The set answers the usual case of a new path without a scan. The rows are searched just when
    // the path is known, to find the index to return.
    if (folded_.count(folded(path))) {
        int n = count();
        for (int i = 0; i < n; i++) {
            const char* member = (const char*)SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)i, 0);
            if (member && _stricmp(member, path.c_str()) == 0)
                return i;
        }
    }
    char* copy = _strdup(path.c_str());
    if (!copy) {
        showOutOfMemory();
        return -1;
    }
    char name[260] = "";
    getFileNamePart(copy, name, sizeof name);
    // With the caret on row 2 of 5 the new row goes to position 3; with the caret on the last row
    // it goes to position 5, the end. In an empty list -1 appends. LB_INSERTSTRING does not sort,
    // even in a list box with LBS_SORT, so the chosen place holds.
    int position = (int)SendMessageA(listBox_, LB_GETCARETINDEX, 0, 0) + 1;
    if (count() == 0 || position > count() || position < 0)
        position = -1;
    LRESULT index = SendMessageA(listBox_, LB_INSERTSTRING, (WPARAM)position, (LPARAM)name);
    if (index < 0) {
        free(copy);
        showOutOfMemory();
        return -1;
    }
    // From here the row owns the copy, and removeAt() frees it. Before this point a failed
    // insertion has to free it itself.
    SendMessageA(listBox_, LB_SETITEMDATA, (WPARAM)index, (LPARAM)copy);
    folded_.insert(folded(path));
    // Moving the caret to the new row makes a series of additions keep its order: A, B and C added
    // in turn end up as A, B, C.
    SendMessageA(listBox_, LB_SETCARETINDEX, (WPARAM)index, FALSE);
    owner_->setModified(true);
    return (int)index;
}

void FileListBox::removeAt(int index)
{
    char* path = (char*)SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)index, 0);
    // LB_ERR comes back for an index outside the list. It is not a pointer, so it must be caught
    // before the path is read or freed.
    if (path == (char*)LB_ERR)
        return;
    if (path) {
        // The key is built from the path, so it has to be erased before the path is freed.
        folded_.erase(folded(path));
        free(path);
    }
    SendMessageA(listBox_, LB_DELETESTRING, (WPARAM)index, 0);
}

void FileListBox::clear()
{
    // Going from the last row down keeps the indexes still to be visited unchanged by the
    // deletions.
    for (int i = count() - 1; i >= 0; i--)
        removeAt(i);
    folded_.clear();
}

std::vector<std::string> FileListBox::selectedPaths() const
{
    std::vector<std::string> paths;
    int n = selectedCount();
    if (n <= 0)
        return paths;
    std::vector<int> rows((size_t)n);
    // The control returns how many indexes it copied. An error gives a negative count, and the
    // loop then adds nothing.
    n = (int)SendMessageA(listBox_, LB_GETSELITEMS, (WPARAM)n, (LPARAM)rows.data());
    for (int i = 0; i < n; i++)
        if (const char* path = (const char*)SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)rows[(size_t)i], 0))
            paths.push_back(path);
    return paths;
}

std::vector<std::string> FileListBox::allPaths() const
{
    std::vector<std::string> paths;
    int n = count();
    for (int i = 0; i < n; i++)
        if (const char* path = (const char*)SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)i, 0))
            paths.push_back(path);
    return paths;
}

// Ends either tooltip phase and may be called when nothing is shown: window, entry and timer are
// all put back to their idle values.
void FileListBox::hideTooltip()
{
    if (tooltip_)
        DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    tooltipEntry_ = -1;
    if (timer_)
        KillTimer(listBox_, timer_);
    timer_ = 0;
}

// Both phases use the same timer id, so starting one replaces the other's interval instead of
// adding a second timer.
void FileListBox::startTimer(UINT milliseconds) { timer_ = SetTimer(listBox_, kTooltipTimer, milliseconds, nullptr); }

int FileListBox::entryAt(POINT point) const
{
    // Below the last row the control reports the nearest one, so blank space counts as the last
    // entry. In an empty list no index is below count(), which gives -1.
    LRESULT hit = SendMessageA(listBox_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    int entry = LOWORD(hit);
    return entry < count() ? entry : -1;
}

bool FileListBox::pointInClient(POINT point) const
{
    RECT client;
    GetClientRect(listBox_, &client);
    return PtInRect(&client, point) != FALSE;
}

void FileListBox::showTooltip(int entry)
{
    hideTooltip();
    const char* path = entry >= 0 ? (const char*)SendMessageA(listBox_, LB_GETITEMDATA, (WPARAM)entry, 0) : nullptr;
    if (!path || path == (const char*)LB_ERR || !appState.frameWindow)
        return;
    RECT item;
    if (SendMessageA(listBox_, LB_GETITEMRECT, (WPARAM)entry, (LPARAM)&item) == LB_ERR)
        return;
    // The tip is a child of the frame window, so the row's corner goes from list box to screen to
    // frame coordinates, raised by 2 pixels.
    POINT corner = {item.left, item.top - 2};
    ClientToScreen(listBox_, &corner);
    ScreenToClient(appState.frameWindow, &corner);
    tooltip_ = CreateWindowExA(0, kToolTipClass, path, WS_CHILD | WS_VISIBLE, corner.x, corner.y, 10, 10,
                               appState.frameWindow, nullptr, appInstance(), nullptr);
    if (!tooltip_)
        return;
    tooltipEntry_ = entry;
    startTimer(kWatchMilliseconds);
}

void FileListBox::showContextMenu(POINT point)
{
    HMENU menu = LoadMenuA(appInstance(), "FileListTools");
    if (!menu)
        return;
    HMENU tools = GetSubMenu(menu, 0);
    // The menu's commands go to the group window, so the group sets their state first; false marks
    // this as a popup and not the menu bar.
    owner_->updateMenu(tools, false);
    POINT screen = point;
    ClientToScreen(listBox_, &screen);
    TrackPopupMenu(tools, TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner_->window(), nullptr);
    DestroyMenu(menu);
}

LRESULT FileListBox::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& passOn)
{
    switch (msg) {
    case WM_MOUSEMOVE: {
        if (GetFocus() != listBox_)
            break;
        POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (!tooltip_) {
            // Windows can send WM_MOUSEMOVE when the mouse has not moved. Comparing positions
            // keeps such messages from restarting the one-second wait.
            if (point.x != lastX_ || point.y != lastY_) {
                hideTooltip();
                lastX_ = point.x;
                lastY_ = point.y;
                startTimer(kRestMilliseconds);
            }
        } else if (pointInClient(point)) {
            int entry = entryAt(point);
            if (entry != tooltipEntry_)
                showTooltip(entry);
        } else {
            hideTooltip();
        }
        break;
    }
    case WM_TIMER: {
        // The list box may run timers of its own, so other ids are passed on to it.
        if (wParam != kTooltipTimer)
            break;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(listBox_, &cursor);
        if (tooltip_) {
            if (!pointInClient(cursor))
                hideTooltip();
        } else if (GetFocus() == listBox_) {
            // The rest timer fires once: it is stopped before the position is compared. If the tip
            // appears, showTooltip() starts the shorter watch timer.
            KillTimer(listBox_, timer_);
            timer_ = 0;
            if (cursor.x == lastX_ && cursor.y == lastY_ && pointInClient(cursor))
                showTooltip(entryAt(cursor));
        } else {
            hideTooltip();
        }
        passOn = false;
        return 0;
    }
    case WM_KEYDOWN:
        hideTooltip();
        if (wParam == VK_RETURN) {
            SendMessageA(owner_->window(), WM_COMMAND, IDM_OPEN_FILES, 0);
            passOn = false;
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: hideTooltip(); break;
    case WM_RBUTTONDOWN: {
        hideTooltip();
        POINT point = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        if (pointInClient(point)) {
            int entry = entryAt(point);
            // A right-click on an unselected row makes it the sole selection, while one on a
            // selected row keeps a multiple selection for the menu to act on.
            if (entry >= 0 && SendMessageA(listBox_, LB_GETSEL, (WPARAM)entry, 0) <= 0) {
                SendMessageA(listBox_, LB_SETSEL, FALSE, -1);
                SendMessageA(listBox_, LB_SETSEL, TRUE, entry);
                SendMessageA(listBox_, LB_SETCARETINDEX, (WPARAM)entry, FALSE);
            }
        }
        showContextMenu(point);
        passOn = false;
        return 0;
    }
    default: break;
    }
    return 0;
}
