/*
 * Runs the MDI child windows that show a group's files and carry out commands on them, on top of a
 * general document part that creates, places and saves a window. groupWndProc ties a GroupWindow
 * to its window at WM_CREATE and deletes it at WM_DESTROY; in between, groupMessage hands messages
 * to its methods. Menu commands go through onCommand to the kGroupCommands table, whose small
 * functions find the object again from the window handle. The list box holds the working list of
 * members, filled from the file by read() and copied back into group_ by write().
 */
#include "windows/groups/groupwindow.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/gamesystem.h"
#include "model/helpfiles.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/helpindex.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/openfile.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/windowmenu.h"
#include "windows/gamesystems/gamesystemchooser.h"
#include "windows/groups/filelistbox.h"
#include "windows/groups/groupinfodialog.h"
#include "windows/printing/multiplesheetrun.h"
#include "windows/printing/multiplesheetsdialog.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/charsheetwindow.h"

const char kGroupWindowClass[] = "QVFileListClass";

namespace {

constexpr int kGroupWindowMenuIndex = 5;   // the Window popup of KTXFileList
constexpr int kAddFilesHelp = 251;
constexpr int kAddNewFileHelp = 252;
constexpr int kRenameHelp = 249;
constexpr int kGroupHelp = 247;
constexpr size_t kNameBufferSize = 32000;

// The menu and accelerators are shared by the group windows. They are loaded along with the window
// class, and onActivate() puts them into the frame.
HMENU groupMenu = nullptr;
HACCEL groupAccel = nullptr;

// The file dialogs expect pairs of label and pattern closed by an extra null, which here is the
// literal's own terminator.
const char kSheetFilter[] = "Character Sheet\0*.chr;\0Data Sheet\0*.cds;*.mds\0";

constexpr std::span<const UnavailableCommand> kGroupUnavailable{};

// Screen pixels per inch, stored with a group so another screen keeps its window's size.
void screenPixels(int& x, int& y)
{
    HDC dc = GetDC(nullptr);
    x = GetDeviceCaps(dc, LOGPIXELSX);
    y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
}

std::string directoryOf(const std::string& path)
{
    char directory[MAX_PATH] = "";
    getDirectoryPart(path.c_str(), directory, sizeof directory);
    return directory;
}

// The file dialogs report a name too long for the program in the same words.
bool checkFileOffset(const OPENFILENAMEA& ofn)
{
    // The offset is where the file name starts within the returned path, so this limits the length
    // of the directory part.
    if (ofn.nFileOffset > 260) {
        showMessage("Illegal file name.");
        return false;
    }
    return true;
}

}   // namespace

// DocumentWindow ---------------------------------------------------------------------------

void DocumentWindow::onDestroy()
{
    // An untitled window that was not saved has an empty path, as has one whose file could not be
    // read, so neither enters the recent list.
    if (!path_.empty())
        addRecentFile(path_);
}

SIZE DocumentWindow::defaultSize() const { return {400, 300}; }

// Creates the window, reads the file unless it is untitled, and brings the window into reach. When
// reading fails the window is destroyed and null returned, but the object stays with the caller,
// who has to delete it.
HWND DocumentWindow::create(const char* title, const char* path, bool untitled, const char* windowClass,
                            const RECT* rect)
{
    title_ = title ? title : "";
    if (!appState.mdiClient)
        return nullptr;
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = windowClass;
    mcs.szTitle = title_.c_str();
    mcs.hOwner = appInstance();
    if (rect) {
        mcs.x = rect->left;
        mcs.y = rect->top;
        mcs.cx = rect->right - rect->left;
        mcs.cy = rect->bottom - rect->top;
    } else {
        SIZE size = defaultSize();
        mcs.x = mcs.y = CW_USEDEFAULT;
        mcs.cx = size.cx;
        mcs.cy = size.cy;
    }
    // Made visible, the MDI client activates it as it does every new document window.
    mcs.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    // The window procedure picks the object up from here during WM_CREATE, which runs inside the
    // WM_MDICREATE call. The window's controls therefore exist by the time read() runs.
    mcs.lParam = (LPARAM)this;
    HWND window = (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    if (!window)
        return nullptr;
    untitled_ = untitled;
    if (!untitled) {
        path_ = path ? path : "";
        if (!read()) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
            // With the user data cleared, the window procedure finds no object at WM_DESTROY and
            // does not delete it. Without this step the caller's delete would be the second one.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            path_.clear();   // nothing to remember as recent
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
            window_ = nullptr;
            return nullptr;
        }
    }
    // Filling the member list marks the group modified through addGroupMember(), so the flag is
    // reset after reading.
    modified_ = false;
    // A window stored far right or low on a larger screen stays reachable.
    RECT client, placed;
    GetClientRect(appState.mdiClient, &client);
    GetWindowRect(window, &placed);
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's; the
    // two points converted are the rectangle's corners.
    MapWindowPoints(nullptr, appState.mdiClient, (POINT*)&placed, 2);
    int x = placed.left, y = placed.top;
    // In a client area 800 wide and 600 high, a window at x 790 is moved to 760 and one at y 590
    // to 520. The lower bound of 0 serves a very small client area.
    if (x > client.right - 20)
        x = std::max(0L, client.right - 40);
    if (y > client.bottom - 20)
        y = std::max(0L, client.bottom - 80);
    if (x != placed.left || y != placed.top)
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOW);
    moveSelectItemWindowAside(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return window;
}

bool DocumentWindow::save()
{
    if (untitled_)
        return saveAs();
    // After a failed write the window stays modified, so closing it asks again.
    bool written = write(path_.c_str());
    if (written)
        modified_ = false;
    return written;
}

bool DocumentWindow::saveAs()
{
    char file[MAX_PATH] = "";
    // Proposes the present path, or the title for a document without one.
    snprintf(file, sizeof file, "%s", path_.empty() ? title_.c_str() : path_.c_str());
    std::string directory = directoryOf(path_);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = fileFilter();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = saveAsTitle();
    ofn.lpstrDefExt = defaultExtension();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
    appState.currentHelpContext = saveAsHelpId();
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        // Without an error code the dialog was simply left, and that passes without a message.
        if (error)
            showMessageBox(window_, "Error", MB_OK | MB_ICONEXCLAMATION, "Can't get file names (error %ld)",
                           (long)error);
        return false;
    }
    if (ofn.nFileOffset > 260) {
        showMessageBox(window_, "Error", MB_OK | MB_ICONEXCLAMATION, "%s", "Illegal file name.");
        return false;
    }
    // Path, title and flags change after the write has succeeded, so a cancelled or failed Save As
    // leaves the document tied to its old file.
    if (!write(file))
        return false;
    path_ = file;
    // For "C:\Games\Party.group" the offset is 9, which makes the title "Party.group".
    title_ = file + ofn.nFileOffset;
    untitled_ = false;
    modified_ = false;
    SetWindowTextA(window_, title_.c_str());
    return true;
}

// GroupWindow ------------------------------------------------------------------------------

GroupWindow::GroupWindow() = default;

// This runs while WM_DESTROY is handled, before Windows destroys the child windows, so the list
// box is still there for FileListBox to empty.
GroupWindow::~GroupWindow() { members_.reset(); }

HWND GroupWindow::open(const char* title, const char* path, bool untitled, const char* gameSystem,
                       const char* templateName)
{
    // These are set before create() because a new group has no file to read them from.
    if (gameSystem && *gameSystem)
        group_.gameSystem = gameSystem;
    if (templateName && *templateName)
        group_.templateName = templateName;
    return create(title, path, untitled, kGroupWindowClass, nullptr);
}

SIZE GroupWindow::defaultSize() const
{
    HDC dc = GetDC(appState.frameWindow);
    HGDIOBJ old = appState.dialogFont ? SelectObject(dc, appState.dialogFont) : nullptr;
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(appState.frameWindow, dc);
    // Room for 40 average characters by 20 lines: a font 6 wide and 13 high gives 240 by 260
    // pixels.
    return {40 * metrics.tmAveCharWidth, 20 * metrics.tmHeight};
}

void GroupWindow::onCreate(HWND window)
{
    DocumentWindow::onCreate(window);
    // The list box starts with no size and gets it from onSize(). LBS_NOTIFY is what makes it
    // report double-clicks to onCommand(), and LBS_EXTENDEDSEL allows several rows to be selected.
    HWND list = CreateWindowExA(0, "listbox", "",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_MULTIPLESEL |
                                    LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_NOTIFY,
                                0, 0, 0, 0, window, (HMENU)(INT_PTR)IDC_GROUP_LIST, appInstance(), nullptr);
    if (list && appState.dialogFont)
        SendMessageA(list, WM_SETFONT, (WPARAM)appState.dialogFont, FALSE);
    if (list)
        members_ = std::make_unique<FileListBox>(list, this);
    DragAcceptFiles(window, TRUE);
}

void GroupWindow::onSize(int width, int height)
{
    if (members_)
        MoveWindow(members_->listBox(), 0, 0, width, height, TRUE);
}

int GroupWindow::onSetFocus()
{
    if (!members_)
        return 0;
    // The list box has to hold the focus for its keyboard handling and for its tooltip, which is
    // not started without it. Returning 1 tells groupMessage that the focus message is done.
    SetFocus(members_->listBox());
    return 1;
}

void GroupWindow::onActivate()
{
    showGroupShortcuts();
    setFrameMenu(groupMenu, kGroupWindowMenuIndex);
    if (groupAccel)
        appState.currentAccelerators = groupAccel;
}

bool GroupWindow::read()
{
    int pixelsX, pixelsY;
    screenPixels(pixelsX, pixelsY);
    GroupGeometry geometry;
    // Nothing in the window has changed yet if this fails; create() then takes the window down.
    if (!readGroupFile(path_.c_str(), title_.c_str(), pixelsX, pixelsY, group_, geometry))
        return false;
    if (members_) {
        members_->clear();
        // Each path is inserted below the one before it, so the rows follow the file's order. A
        // path that occurs twice gives one row.
        for (const std::string& member : group_.members.paths())
            members_->addGroupMember(member);
    }
    RECT outer, client;
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    if (geometry.haveSize) {
        // The stored size is that of the client area, so the borders are added. For a stored width
        // of 400, an outer width of 316 and a client width of 300, the window becomes 416 wide.
        int width = geometry.width + (outer.right - outer.left) - client.right;
        int height = geometry.height + (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (geometry.haveLocation)
        SetWindowPos(window_, nullptr, geometry.x, geometry.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool GroupWindow::write(const char* path)
{
    int pixelsX, pixelsY;
    screenPixels(pixelsX, pixelsY);
    // The list box has the current members, so the group's own list is emptied and rebuilt from it
    // in row order before the file is written.
    group_.members.clear();
    if (members_)
        for (const std::string& member : members_->allPaths())
            group_.members.insert(member);
    RECT client, outer;
    GetClientRect(window_, &client);
    GetWindowRect(window_, &outer);
    // The position is saved relative to the MDI client area, the same coordinates read() passes to
    // SetWindowPos.
    MapWindowPoints(nullptr, GetParent(window_), (POINT*)&outer, 2);
    return writeGroupFile(path, group_, pixelsX, pixelsY, client.right, client.bottom, outer.left, outer.top);
}

const char* GroupWindow::fileFilter() const { return "Group File\0*.group;*.clist\0Data Sheet File List\0*.dlist\0"; }

// Sets command states for the menu bar and for the list box's right-click menu. The lines after
// updateMenuCommands() have to follow it, since they grey commands whose table entries carry no
// test of their own.
void GroupWindow::updateMenu(HMENU menu, bool menuBar)
{
    if (menuBar) {
        updateRecentFilesMenu(window_, menu);
        greyUnavailableCommands(menu, kGroupUnavailable);
    }
    updateMenuCommands(menu, groupWindowCommands(), window_);
    bool selected = members_ && members_->selectedCount() > 0;
    EnableMenuItem(menu, IDM_OPEN_FILES, MF_BYCOMMAND | (selected ? MF_ENABLED : MF_GRAYED));
    bool one = members_ && members_->selectedCount() == 1;
    EnableMenuItem(menu, IDM_RENAME_FILE, MF_BYCOMMAND | (one ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, IDM_UNDO, MF_BYCOMMAND | MF_GRAYED);
    // Members are searched by name in no way: the Edit menu's search has nothing to look in.
    EnableMenuItem(menu, IDM_SEARCH, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, IDM_SEARCH_AGAIN, MF_BYCOMMAND | MF_GRAYED);
    // Saving through a filter says why it cannot run without members when reached by
    // name; the menu bar shows it greyed.
    if (menuBar && group_.members.size() == 0)
        EnableMenuItem(menu, IDM_SAVE_GROUP_FILTER, MF_BYCOMMAND | MF_GRAYED);
}

void GroupWindow::onInitMenu(HMENU menu) { updateMenu(menu, true); }

// Puts the selected paths on the clipboard as text, one to a line with CR LF, the form paste()
// reads back.
void GroupWindow::copy()
{
    std::string text;
    for (const std::string& path : members_->selectedPaths())
        text += path + "\r\n";
    // The extra byte holds the terminating null that CF_TEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (!block) {
        showOutOfMemory();
        return;
    }
    char* locked = (char*)GlobalLock(block);
    if (!locked) {
        GlobalFree(block);
        showMessage("Unable to lock memory.");
        return;
    }
    memcpy(locked, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(appState.frameWindow)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // Once the call succeeds the clipboard owns the block, and freeing it here would pull it away.
    // It is freed just on the paths where the handover did not happen.
    if (!SetClipboardData(CF_TEXT, block))
        GlobalFree(block);
    CloseClipboard();
}

void GroupWindow::cut()
{
    copy();
    clear();
}

void GroupWindow::clear()
{
    HWND list = members_->listBox();
    bool removed = false;
    // Rows are tested and removed from the last one up, so a deletion does not shift those still
    // to come.
    for (int i = members_->count() - 1; i >= 0; i--) {
        if (SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0) {
            members_->removeAt(i);
            removed = true;
        }
    }
    // removeAt() leaves the modified flag alone, so it is set here, and just when a row went.
    if (removed)
        modified_ = true;
}

void GroupWindow::paste()
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(appState.frameWindow))
        return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* locked = (const char*)GlobalLock(data)) {
            // The block comes from another program perhaps, so its size bounds the search for the
            // terminator.
            text.assign(locked, strnlen(locked, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    // The text has been copied, so the clipboard is released before files are looked up and
    // message boxes hold things up.
    CloseClipboard();
    std::string directory = directoryOf(path_);
    int lines = 0, added = 0;
    std::string missing;
    size_t start = 0;
    while (start < text.size()) {
        // In "a.chr\r\nb.chr" the first line ends at 5, and the next starts at 7 once the line
        // feed is skipped. The last line needs no line end.
        size_t end = text.find('\r', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (start < text.size() && text[start] == '\n')
            start++;
        if (line.empty())
            continue;
        lines++;
        std::string full;
        // Relative names are resolved against the directory of the group's own file.
        makeAbsolutePath(directory.c_str(), line.c_str(), full);
        if (fileExists(full.c_str())) {
            // addGroupMember() returns an index for a path already listed as well, so comparing
            // the counts is what shows that a row was added.
            int before = members_->count();
            members_->addGroupMember(full);
            if (members_->count() > before)
                added++;
        } else {
            missing += "\r\n" + line;
        }
    }
    // One message at most appears, missing files first, even if other lines were added. The last
    // case means that the files exist but were in the group already.
    if (!missing.empty())
        showMessageBox(window_, "Files Don't Exist", MB_OK | MB_ICONINFORMATION, "%s%s",
                       "The following files do not exist and could not be added to the group:\r\n", missing.c_str());
    else if (lines == 0)
        showMessageBox(window_, "No Files Added", MB_OK | MB_ICONINFORMATION, "%s", "No file names found to paste.");
    else if (added == 0)
        showMessageBox(window_, "No Files Added", MB_OK | MB_ICONINFORMATION, "%s",
                       "All the files pasted already exist in the group.");
}

int GroupWindow::dropFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files dropped.
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        char path[MAX_PATH] = "";
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        // The length leaves out the terminating null, so 259 characters still fit the buffer and
        // 260 do not. Such a file is skipped and the rest go on.
        if (length == 0 || length >= sizeof path)
            continue;
        DragQueryFileA(drop, i, path, sizeof path);
        char full[MAX_PATH];
        DWORD got = GetFullPathNameA(path, sizeof full, full, nullptr);
        // Only files that are there become members.
        if (got > 0 && got < sizeof full && fileExists(full))
            members_->addGroupMember(full);
    }
    // Frees the memory Windows set aside for the drop, so drop must not be used afterwards.
    DragFinish(drop);
    return 0;
}

void GroupWindow::openMember(const std::string& path)
{
    // A member already open in a window is restored and activated instead of being opened a second
    // time.
    if (Sheet* sheet = findOpenSheet(path.c_str())) {
        if (sheet->window) {
            SendMessageA(appState.mdiClient, WM_MDIRESTORE, (WPARAM)sheet->window, 0);
            SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)sheet->window, 0);
            return;
        }
    }
    std::string directory = directoryOf(path);
    // The member's directory becomes the process's current one before opening, and it stays so
    // afterwards.
    if (!directory.empty())
        SetCurrentDirectoryA(directory.c_str());
    std::string copy = path;
    openFileByType(window_, copy, findFileName(path.c_str()), nullptr, false);
}

void GroupWindow::openSelectedMembers()
{
    std::vector<std::string> paths = members_->selectedPaths();
    if (paths.empty()) {
        showMessageBox(window_, "No Files Selected", MB_OK | MB_ICONINFORMATION, "%s",
                       "At least one file must be selected in the group.");
        return;
    }
    // These paths are copies, so the loop does not depend on the list box while files are being
    // opened.
    for (const std::string& path : paths)
        openMember(path);
}

// An index of -1 applies the selection to all rows.
void GroupWindow::selectAll() { SendMessageA(members_->listBox(), LB_SETSEL, TRUE, -1); }

void GroupWindow::addFiles()
{
    // A multiple selection returns all its names in one buffer, hence a size far above that of a
    // single path.
    std::vector<char> buffer(kNameBufferSize, 0);
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = kSheetFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = (DWORD)buffer.size();
    ofn.lpstrTitle = "Select Files";
    ofn.lpstrInitialDir = directory;
    ofn.lpstrDefExt = "chr";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
    appState.currentHelpContext = kAddFilesHelp;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get file names (error %ld)", (long)error);
        return;
    }
    if (!checkFileOffset(ofn))
        return;
    const char* first = buffer.data();
    // With one file the buffer holds a full path and a backslash stands before the name. With
    // several it holds the directory, a null, and then the names, so the character before the
    // first name is a null.
    bool several = ofn.nFileOffset > 0 && buffer[ofn.nFileOffset - 1] == '\0';
    if (!several) {
        members_->addGroupMember(first);
        return;
    }
    // For "C:\S", "a.chr" and "b.chr" the offset is 5, and the loop adds "C:\S\a.chr" and
    // "C:\S\b.chr". An empty string ends the list.
    for (const char* name = first + ofn.nFileOffset; *name; name += strlen(name) + 1) {
        char path[MAX_PATH * 2];
        snprintf(path, sizeof path, "%s\\%s", first, name);
        members_->addGroupMember(path);
    }
}

// Creates a character sheet from a template, opens it, saves it under the chosen name and then
// makes it a member. Leaving either dialog ends the command before anything is created.
void GroupWindow::addNewFile()
{
    std::string templateName = group_.templateName;
    // The group's own template is used without asking; the New File dialog appears just for a
    // group that has none.
    if (templateName.empty()) {
        NewFileRequest request(NEW_CHARSHEET, group_.gameSystem.c_str(), nullptr);
        request.kindFixed = true;
        int kind = 0;
        if (runNewFileDialog(window_, request, &kind) != IDOK)
            return;
        templateName = request.templatePath;
    }
    char file[MAX_PATH] = "";
    std::string directory = directoryOf(path_);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = "Character Sheet\0*.chr;\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Name of New Character Sheet";
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrDefExt = "chr";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
    appState.currentHelpContext = kAddNewFileHelp;
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        if (error)
            showMessageBox(window_, "Error", MB_OK | MB_ICONEXCLAMATION, "Can't get new file name (error %ld)",
                           (long)error);
        return;
    }
    if (ofn.nFileOffset > 260) {
        showMessageBox(window_, "Error", MB_OK | MB_ICONEXCLAMATION, "%s", "Illegal file name.");
        return;
    }
    std::string templatePath;
    findDataFile(templateName.c_str(), templatePath);
    HANDLE source = CreateFileA(templatePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        showMessageBox(window_, "Cannot Create Character Sheet", MB_OK | MB_ICONEXCLAMATION,
                       "A new character sheet cannot be created. The character sheet template \"%s\" cannot be "
                       "found.",
                       templateName.c_str());
        return;
    }
    closeSelectItemWindow();
    HWND sheetWindow = createCharsheetWindow(source, file + ofn.nFileOffset, file, false, FILE_CHARSHEET);
    // The template was needed for creating the sheet alone, so its handle is closed whether or not
    // that worked.
    CloseHandle(source);
    Sheet* sheet = sheetWindow ? getWindowSheet(sheetWindow) : nullptr;
    if (!sheet)
        return;
    openSheetWindows(sheet);
    // The script runs before the save below, so what it changes in the sheet goes into the new
    // file.
    if (sheet->chargenScript[0] && (sheet->flags & SHEET_RUNCHARGEN))
        runCharsheetScript(sheet, sheet->chargenScript, 1);
    // The file joins the group after a successful save, so a sheet that was not written leaves no
    // member behind. IsWindow guards against a window that has gone in the meantime.
    if (saveCharsheet(sheetWindow, sheet, false)) {
        members_->addGroupMember(file);
    } else if (IsWindow(sheetWindow)) {
        // The window owns the sheet: destroying it frees the sheet, once.
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)sheetWindow, 0);
    }
}

// Moves the one selected file on disk first and then brings the list and an open sheet into line.
// If the move fails, the group and the sheet keep the old path.
void GroupWindow::renameMember()
{
    std::vector<std::string> selected = members_->selectedPaths();
    if (selected.size() != 1) {
        showMessageBox(window_, "Must Select One File", MB_OK | MB_ICONINFORMATION, "%s",
                       "Exactly one file must be selected for renaming.");
        return;
    }
    const std::string old = selected[0];
    // Looked up by the old path, before the path changes; the result is used at the end.
    Sheet* openSheet = findOpenSheet(old.c_str());
    char file[MAX_PATH] = "";
    snprintf(file, sizeof file, "%s", old.c_str());
    std::string directory = directoryOf(old);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = kSheetFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = nullptr;
    ofn.lpstrTitle = "Rename File";
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrDefExt = "chr";
    // There is no overwrite prompt because MoveFileA refuses to replace an existing file, and that
    // is reported below.
    ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
    appState.currentHelpContext = kRenameHelp;
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get new file name (error %ld)", (long)error);
        return;
    }
    if (!checkFileOffset(ofn))
        return;
    if (!MoveFileA(old.c_str(), file)) {
        showMessageBox(window_, "Unable to Rename", MB_OK | MB_ICONEXCLAMATION, "An error occurred renaming %s to %s",
                       old.c_str(), file + ofn.nFileOffset);
        return;
    }
    HWND list = members_->listBox();
    // The row cannot be renamed in place, as it owns its path. The old one is removed and the new
    // path added and selected.
    for (int i = members_->count() - 1; i >= 0; i--)
        if (SendMessageA(list, LB_GETSEL, (WPARAM)i, 0) > 0)
            members_->removeAt(i);
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    int index = members_->addGroupMember(file);
    if (index >= 0)
        SendMessageA(list, LB_SETSEL, TRUE, index);
    // Set here as well, because addGroupMember() does not mark the group when the new path was
    // already listed.
    modified_ = true;
    if (openSheet) {
        // The open sheet has to follow its file, so its path, name and window titles are changed
        // to the new ones.
        snprintf(openSheet->path, sizeof openSheet->path, "%s", file);
        snprintf(openSheet->name, sizeof openSheet->name, "%s", file + ofn.nFileOffset);
        retitleSheetWindows(openSheet);
    }
}

// Prefers the game system's own help file, provided it can be located and its index has "Group
// File". In any other case the program's main help opens at the group topic.
void GroupWindow::help()
{
    GameSystem* system = group_.gameSystem.empty() ? nullptr : findGameSystem(group_.gameSystem.c_str(), nullptr);
    std::string helpPath;
    if (system && system->helpFile && *system->helpFile &&
        locateHelpFile(system->helpFile, helpPath, false, group_.gameSystem.c_str())) {
        HelpIndex index;
        bool found = index.open(helpPath.c_str()) && index.hasKeyword("Group File") >= 0;
        index.close();
        if (found) {
            showHelp(appState.frameWindow, helpPath.c_str(), "Group File", true);
            return;
        }
    }
    callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kGroupHelp);
}

void GroupWindow::runSheetsDialog(int mode, bool preview)
{
    // The print template goes with its own mode and the filter with the others. When the group
    // names none, null is passed on.
    const std::string& path = mode == MULTI_PRINT_TEMPLATE ? group_.printTemplate : group_.filter;
    runGroupSheetsDialog(window_, mode, group_.members.paths(), preview, path.empty() ? nullptr : path.c_str());
}

// Takes up to three arguments, in the order filter, folder, format. Missing ones fall back to the
// group's filter, no folder and kind 1.
void GroupWindow::saveThroughFilter(const std::vector<std::string>& arguments)
{
    if (group_.members.size() == 0) {
        showMessageBox(window_, "No Files Present", MB_OK | MB_ICONEXCLAMATION, "%s",
                       "Before you can save the text through the filters you must add some character sheets to the "
                       "group.");
        return;
    }
    int kind = 1;
    std::string filter = group_.filter;
    std::string folder;
    std::string format;
    if (!arguments.empty()) {
        filter = arguments[0];
        if (arguments.size() > 1) {
            folder = arguments[1];
            const std::string token = "%sourceDirectory%";
            // With "C:\Data" as the source directory, "%sourceDirectory%\out" becomes
            // "C:\Data\out". The search resumes after the inserted text, so a directory that
            // contained the token itself could not make the loop endless.
            for (size_t at = folder.find(token); at != std::string::npos; at = folder.find(token, at))
                folder.replace(at, token.size(), sourceDirectory), at += sourceDirectory.size();
        }
        if (arguments.size() > 2) {
            format = arguments[2];
            if (lstrcmpiA(format.c_str(), "rtf") == 0)
                kind = 3;
            else if (lstrcmpiA(format.c_str(), "html") == 0)
                kind = 2;
            else if (lstrcmpiA(format.c_str(), "mds") == 0)
                kind = 4;
        }
    }
    const char* filterPath = filter.empty() ? nullptr : filter.c_str();
    const char* folderPath = folder.empty() ? nullptr : folder.c_str();
    // An output name can be worked out just from a saved group and a given format; otherwise null
    // is passed for it.
    if (untitled_ || format.empty()) {
        runGroupFilterSave(window_, group_.members.paths(), filterPath, kind, folderPath, nullptr);
        return;
    }
    // With format "rtf", the group "C:\G\party.group" gives "C:\G\party.rtf", or
    // "D:\Out\party.rtf" when the folder is "D:\Out". A name without a dot gives no output name.
    std::string name = folder.empty() ? path_ : folder + "\\" + title_;
    size_t dot = name.find_last_of('.');
    bool haveName = dot != std::string::npos && dot > 0;
    if (haveName)
        name = name.substr(0, dot + 1) + format;
    runGroupFilterSave(window_, group_.members.paths(), filterPath, kind, folderPath,
                       haveName ? name.c_str() : nullptr);
}

void GroupWindow::onCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // A command may open a dialog or another window, so the tooltip is taken away first.
    if (members_)
        members_->hideTooltip();
    if (id == IDC_GROUP_LIST) {
        if (HIWORD(wParam) == LBN_DBLCLK) {
            // The double-click has moved the caret to its row, so the caret tells which member to
            // open even when several are selected.
            int caret = (int)SendMessageA(members_->listBox(), LB_GETCARETINDEX, 0, 0);
            const char* path = (const char*)SendMessageA(members_->listBox(), LB_GETITEMDATA, (WPARAM)caret, 0);
            if (path && path != (const char*)LB_ERR)
                openMember(path);
        }
        return;
    }
    if (reportUnavailableCommand(kGroupUnavailable, id))
        return;
    // Handled ahead of the table because the table's functions receive just the window, while the
    // arguments come in lParam.
    if (id == IDM_SAVE_GROUP_FILTER) {
        // A script may name the filter, the output folder and the format.
        saveThroughFilter(commandArguments(lParam));
        return;
    }
    if (!runCommand(groupWindowCommands(), window_, id))
        frameHelpCommand(window_, id, lParam);
}

// The window ---------------------------------------------------------------------------------

GroupWindow* getGroupWindow(HWND window)
{
    char name[64] = "";
    // The class name is checked before the user data is read, since other windows may keep
    // something else there. A group window without its object also gives null.
    if (!window || !GetClassNameA(window, name, sizeof name) || strcmp(name, kGroupWindowClass) != 0)
        return nullptr;
    return reinterpret_cast<GroupWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

namespace {

// The window must be a group window that still has its object, as the result is used without a
// test.
GroupWindow& groupOf(HWND window) { return *getGroupWindow(window); }
void saveCommand(HWND window) { groupOf(window).save(); }
void saveAsCommand(HWND window) { groupOf(window).saveAs(); }
void cutCommand(HWND window) { groupOf(window).cut(); }
void copyCommand(HWND window) { groupOf(window).copy(); }
void pasteCommand(HWND window) { groupOf(window).paste(); }
void clearCommand(HWND window) { groupOf(window).clear(); }
void selectAllCommand(HWND window) { groupOf(window).selectAll(); }
void addFilesCommand(HWND window) { groupOf(window).addFiles(); }
void openFilesCommand(HWND window) { groupOf(window).openSelectedMembers(); }
void renameCommand(HWND window) { groupOf(window).renameMember(); }
void addNewFileCommand(HWND window) { groupOf(window).addNewFile(); }
void helpCommand(HWND window) { groupOf(window).help(); }
void groupInfoCommand(HWND window) { runGroupInfoDialog(window, groupOf(window)); }
void printThroughTemplateCommand(HWND window) { groupOf(window).runSheetsDialog(MULTI_PRINT_TEMPLATE, false); }
void printThroughFilterCommand(HWND window) { groupOf(window).runSheetsDialog(MULTI_PRINT_FILTER, false); }
void previewThroughFilterCommand(HWND window) { groupOf(window).runSheetsDialog(MULTI_PRINT_FILTER, true); }
void filterCopyCommand(HWND window) { groupOf(window).runSheetsDialog(MULTI_COPY, false); }
void saveThroughFilterCommand(HWND window) { groupOf(window).saveThroughFilter({}); }
bool hasMembers(HWND window) { return groupOf(window).group().members.size() > 0; }
// A group has no sheet: the game systems' help is offered as the frame offers it.
void gameSystemContentsCommand(HWND) { showGameSystemContents(appState.frameWindow, false); }
void supplementContentsCommand(HWND) { showGameSystemContents(appState.frameWindow, true); }
void tutorialCommand(HWND) { showGameSystemTutorial(appState.frameWindow); }
bool hasSelection(HWND window) { return groupOf(window).members()->selectedCount() > 0; }

// Ties command ids to their functions. The third column is the test that decides whether the
// command is available; null means no test, and such functions have to cope with an empty
// selection or group themselves.
const Command kGroupCommands[] = {
    {IDM_FILE_SAVE, saveCommand, nullptr, nullptr},
    {IDM_SAVE_AS, saveAsCommand, nullptr, nullptr},
    {IDM_CUT, cutCommand, hasSelection, nullptr},
    {IDM_COPY, copyCommand, hasSelection, nullptr},
    {IDM_PASTE, pasteCommand, nullptr, nullptr},
    {IDM_CLEAR, clearCommand, hasSelection, nullptr},
    {IDM_SELECT_ALL, selectAllCommand, nullptr, nullptr},
    {IDM_ADD_FILES, addFilesCommand, nullptr, nullptr},
    {IDM_OPEN_FILES, openFilesCommand, nullptr, nullptr},   // Enter reaches it unselected too
    {IDM_RENAME_FILE, renameCommand, nullptr, nullptr},     // says why when it cannot rename
    {IDM_ADD_NEW_FILE, addNewFileCommand, nullptr, nullptr},
    {IDM_HELP, helpCommand, nullptr, nullptr},
    {IDM_GROUP_INFO, groupInfoCommand, nullptr, nullptr},
    {IDM_PRINT_TEMPLATE, printThroughTemplateCommand, hasMembers, nullptr},
    {IDM_PRINT_FILTER, printThroughFilterCommand, hasMembers, nullptr},
    {IDM_PRINT_PREVIEW_TEMPLATE, previewThroughFilterCommand, hasMembers, nullptr},
    {IDM_FILTER_COPY, filterCopyCommand, hasMembers, nullptr},
    {IDM_SAVE_GROUP_FILTER, saveThroughFilterCommand, nullptr, nullptr},   // says why without members
    {IDM_HELP_GAME_SYSTEM_CONTENTS, gameSystemContentsCommand, nullptr, nullptr},
    {IDM_SUPPLEMENT_CONTENTS, supplementContentsCommand, nullptr, nullptr},
    {IDM_HELP_TUTORIAL, tutorialCommand, nullptr, nullptr},
};

LRESULT groupMessage(GroupWindow* group, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // The message goes on to DefMDIChildProcA as well, which needs it to manage a maximized child.
    case WM_SIZE: group->onSize(LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETFOCUS:
        // Without a list box the code runs on into the activation case. There lParam is 0 for a
        // focus message, so neither branch applies and just the status and menu bar are refreshed.
        if (group->onSetFocus())
            return 0;
        [[fallthrough]];
    case WM_MDIACTIVATE:
        // In WM_MDIACTIVATE lParam is the window being activated, so a match means this one gains
        // activation and anything else means it loses it.
        if ((HWND)lParam == window) {
            closeSelectItemWindowIfCovering(window);
            group->onActivate();
        } else if (msg == WM_MDIACTIVATE) {
            restoreFrameMenu((HWND)lParam);
            appState.currentAccelerators = frameResources.frameAccel;
            // No window follows this one, so the shortcuts go back to the main set.
            if (!lParam)
                showMainShortcuts();
        }
        resetStatusContext();
        if (appState.frameWindow)
            DrawMenuBar(appState.frameWindow);
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        if (group->modified()) {
            switch (showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, group->title().c_str())) {
            case IDYES:
                // A failed save or a cancelled Save As counts as Cancel: 0 keeps the window open,
                // and it refuses the end of the Windows session.
                if (!group->save())
                    return 0;
                break;
            case IDNO: break;
            default: return 0;
            }
        }
        if (msg == WM_QUERYENDSESSION)
            return 1;
        // For WM_CLOSE the default procedure now destroys the window, which leads to WM_DESTROY
        // and the deletion of the object.
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 100;
        info->ptMinTrackSize.y = 100;
        return 0;
    }
    case WM_COMMAND: group->onCommand(wParam, lParam); return 0;
    case WM_INITMENU: group->onInitMenu((HMENU)wParam); return 0;
    case WM_DROPFILES: return group->dropFiles((HDROP)wParam);
    case kMsgRetitleSheetWindow: SetWindowTextA(window, group->title().c_str()); return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findUnavailableCommand(kGroupUnavailable, (UINT)wParam);
    default:
        // This message number is known at run time, so it cannot be a case label. The topic is the
        // one stored in currentHelpContext just before a file dialog was shown.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT,
                        (ULONG_PTR)appState.currentHelpContext);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

}   // namespace

// Owns the tie between window and object. Messages that come before WM_CREATE or after WM_DESTROY
// find no object and get the default handling.
LRESULT CALLBACK groupWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* group = reinterpret_cast<GroupWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (msg == WM_CREATE && !group) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* mdi = reinterpret_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
        // For an MDI child lpCreateParams points to the MDICREATESTRUCTA from create(), whose
        // lParam holds the object.
        group = reinterpret_cast<GroupWindow*>(mdi->lParam);
        // Stored before onCreate(), so messages caused by creating the list box already find the
        // object.
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)group);
        group->onCreate(window);
        SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
        return 0;
    }
    if (msg == WM_DESTROY && group) {
        group->onDestroy();
        // Cleared before the delete, so messages sent while the object is being torn down do not
        // reach it.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete group;
        return 0;
    }
    if (!group)
        return DefMDIChildProcA(window, msg, wParam, lParam);
    return groupMessage(group, window, msg, wParam, lParam);
}

std::span<const Command> groupWindowCommands() { return kGroupCommands; }

std::span<const UnavailableCommand> groupWindowUnavailableCommands() { return kGroupUnavailable; }

bool registerGroupWindowClass()
{
    // Loaded once; a repeated call keeps the handles it has, and a class registered earlier counts
    // as success.
    if (!groupMenu)
        groupMenu = LoadMenuA(appInstance(), "KTXFileList");
    if (!groupAccel)
        groupAccel = LoadAcceleratorsA(appInstance(), "KTXFileList");
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = groupWndProc;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kGroupWindowClass;
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void freeGroupWindowResources()
{
    if (groupMenu) {
        // The frame may still be showing this menu, so it gets its own back before the menu is
        // destroyed.
        if (appState.frameWindow && GetMenu(appState.frameWindow) == groupMenu)
            setFrameMenu(frameResources.frameMenu, kFrameWindowMenuIndex);
        DestroyMenu(groupMenu);
        groupMenu = nullptr;
    }
}

HWND openGroupWindow(const char* title, const char* path)
{
    // After a successful open the window owns the object and deletes it when destroyed, so the
    // caller keeps just the window handle.
    auto* group = new GroupWindow();
    HWND window = group->open(title, path, false, nullptr, nullptr);
    // A window that could not read its file let go of the object before it went.
    if (!window)
        delete group;
    return window;
}

HWND newGroupWindow(const char* gameSystem, const char* templateName)
{
    std::string title;
    makeUntitledName(title);
    auto* group = new GroupWindow();
    // An untitled group skips reading, so the empty path is not used and the first save asks for a
    // name.
    HWND window = group->open(title.c_str(), "", true, gameSystem, templateName);
    if (!window)
        delete group;
    return window;
}
