/*
 * Shows the shortcut pane at the left of the frame: an owner-drawn list box, a splitter and a
 * close box. The active window's sheet and its list or dialog choose a file and section, which
 * setShortcutContext records in globals and refresh lists, each row pointing at an entry owned by
 * the pane's file cache. A click passes through the subclassed list box to runRow, which runs the
 * entry: menus fold in place, others act on the frame or the context's sheet. The window's
 * WM_DESTROY deletes the pane object, so code that runs an entry must expect both to be gone
 * afterwards.
 */
#include "windows/frame/shortcutpane.h"

#include <algorithm>
#include <cstdio>

#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/debughooks.h"
#include "script/scriptmenus.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

constexpr int kSplitterWidth = 5;
constexpr UINT kMainFileStringId = 514;

// What the pane window's mouse capture is held for: set on button down, back to idle on button up.
// The list box keeps its own state in tracking and pressedRow.
enum MouseState { kIdle = 0, kDraggingSplitter = 1, kPressingClose = 2 };

// The context and the pane: one pane per application.
struct PaneGlobals {
    std::string mainFileName = "main.sct";
    HWND window = nullptr;
    // Made by showShortcutPane; once its window exists, WM_DESTROY deletes it and clears this
    // pointer.
    ShortcutPane* pane = nullptr;
    // Not owned. It is null in the main and group contexts, and script entries then do nothing.
    Sheet* contextSheet = nullptr;
    // This and the next two name what the list shows now. setShortcutContext compares them,
    // ignoring case, to skip a needless refill.
    std::string currentFile;
    std::string currentSection;
    std::string currentKind;
    int show = 1;
    // Outer width of the pane, splitter included. It is read from the settings at the start,
    // changed by dragging the splitter and written back when the window is destroyed.
    int width = 200;
    int running = 0;             // entries of the pane being run now
    bool hideWhenDone = false;   // hidden while an entry ran: done once it returns
};
PaneGlobals globals;

SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (bitmap)
        GetObjectA(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// The bitmap's corner pixel serves as its transparent colour. The old bitmap is selected back
// before the DC goes, so that the caller's bitmap is free to be drawn or deleted later.
COLORREF topLeftColour(HBITMAP bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF colour = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

std::string gameSystemOf(const Sheet* sheet) { return sheet ? sheet->gameSystemName : ""; }

// Lays out the frame at its present client size, for when the pane appears, goes or changes width
// while the frame itself is not resized.
void layoutFrameAgain()
{
    HWND frame = appState.frameWindow;
    if (!frame)
        return;
    RECT client;
    GetClientRect(frame, &client);
    layoutFrame(client.right - client.left, client.bottom - client.top);
}

}   // namespace

// The list over the pane's list box, with its fonts and click tracking.
struct ShortcutPane::Impl {
    ShortcutPane* owner = nullptr;
    HWND window = nullptr;
    HWND list = nullptr;
    // The list box's own procedure. It gets the messages that shortcutListProc does not take over,
    // and is put back when the pane is destroyed.
    WNDPROC listProc = nullptr;
    // Borrowed: the application's dialog font or a stock font, so the destructor leaves it alone.
    // The underlined copy below belongs to the pane.
    HFONT normalFont = nullptr;
    HFONT underlinedFont = nullptr;
    // True from a press on a row until the button is released. The selection then follows the
    // pointer on and off pressedRow alone, as with a push button.
    bool tracking = false;
    int pressedRow = -1;

    RECT splitter = {};
    // Where the dragged bar is drawn, in client coordinates. splitter takes this value only when
    // the button is released at a usable width.
    RECT drag = {};
    int mouseState = kIdle;

    HBITMAP closeBox = nullptr;
    SIZE closeSize = {};
    COLORREF closeTransparent = 0;
    // Worked out in both size and paint from the splitter's left edge; mouseDown and mouseMove
    // test the pointer against it.
    RECT closeRect = {};
    bool closePressed = false;
    HBITMAP plusBox = nullptr;
    HBITMAP minusBox = nullptr;
    SIZE boxSize = {};

    // By lower-cased file name; null for a file found missing by a context lookup.
    std::map<std::string, std::unique_ptr<ShortcutFile>> files;

    ShortcutFile* cachedFile(const std::string& fileName, Sheet* sheet);
    int fillList(const ShortcutItems& items, HKEY key, const std::string& status, int row);
    void addCommonSections(const std::string& kind, HKEY key, const std::string& status);
    void addSection(const std::string& fileName, const std::string& sectionName, HKEY key, const std::string& status);
    int rowOf(const ShortcutItem* item) const;
    ShortcutItem* itemAt(int row) const;
    void runRow();
    void drawItem(const DRAWITEMSTRUCT* draw);
    void paint(HDC dc);
    void drawCloseBox(HDC dc, bool pressed);
    void size(int width, int height);
    void invertDrag();
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    LRESULT listMessage(UINT msg, WPARAM wParam, LPARAM lParam);
};

namespace {

// Takes the left button and mouse moves away from the list box, whose own handling would move the
// selection from row to row during a drag. The Impl is found through the parent's user data, which
// is zero before the pane is set up and after it is destroyed.
LRESULT CALLBACK shortcutListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* impl = reinterpret_cast<ShortcutPane::Impl*>(GetWindowLongPtrA(GetParent(list), GWLP_USERDATA));
    if (!impl || impl->list != list)
        return DefWindowProcA(list, msg, wParam, lParam);
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return impl->listMessage(msg, wParam, lParam);
    default: return CallWindowProcA(impl->listProc, list, msg, wParam, lParam);
    }
}

}   // namespace

// Returns a file from the cache, reading it on first use. The key is the lower-cased name alone,
// so the sheet of the first lookup settles the path and the menu conditions for as long as the
// pane lives. A file that is not found is remembered as null and not searched for again, while one
// that is found but fails to open is not remembered and is tried again next time. List rows point
// into these files, so an entry must not be dropped while its rows are shown.
ShortcutFile* ShortcutPane::Impl::cachedFile(const std::string& fileName, Sheet* sheet)
{
    std::string key = lowerShortcutName(fileName);
    auto found = files.find(key);
    if (found != files.end())
        return found->second.get();
    std::string path;
    bool exists = sheet ? findOnSearchPath(sheet->gameSystem, fileName.c_str(), path) && pathExists(path)
                        : findDataFile(fileName.c_str(), path);
    if (!exists) {
        files[key] = nullptr;
        return nullptr;
    }
    auto file = std::make_unique<ShortcutFile>();
    file->name = fileName;
    if (!file->open(path, sheet))
        return nullptr;
    return (files[key] = std::move(file)).get();
}

// Loads only what needs no window; the list, the fonts and the close box's transparent colour
// follow in createPaneWindow. The plus box's size is used for the minus box as well, so the two
// bitmaps have to match.
ShortcutPane::ShortcutPane() : impl(std::make_unique<Impl>())
{
    impl->owner = this;
    impl->closeBox = LoadBitmapA(appInstance(), IDB_SMALL_CLOSE_BOX);
    impl->plusBox = LoadBitmapA(appInstance(), IDB_PLUS_BOX);
    impl->minusBox = LoadBitmapA(appInstance(), IDB_MINUS_BOX);
    impl->closeSize = bitmapSize(impl->closeBox);
    impl->boxSize = bitmapSize(impl->plusBox);
}

ShortcutPane::~ShortcutPane()
{
    for (HGDIOBJ object :
         {(HGDIOBJ)impl->closeBox, (HGDIOBJ)impl->plusBox, (HGDIOBJ)impl->minusBox, (HGDIOBJ)impl->underlinedFont})
        if (object)
            DeleteObject(object);
}

// The section stays the property of the cached file; callers only borrow it.
ShortcutSection* ShortcutPane::findSection(const std::string& fileName, const std::string& sectionName, Sheet* sheet)
{
    ShortcutFile* file = impl->cachedFile(fileName, sheet);
    return file ? file->findSection(sectionName) : nullptr;
}

// Goes from the most particular name to the most general. With name "List" and text "Skills" it
// tries "List:Skills", then "List", then "Default", and the first section found wins.
ShortcutSection* ShortcutPane::findSectionWithFallback(const std::string& fileName, const std::string& name,
                                                       const std::string& text, Sheet* sheet)
{
    for (const std::string& sectionName : {name + ":" + text, name, std::string("Default")})
        if (ShortcutSection* section = findSection(fileName, sectionName, sheet))
            return section;
    return nullptr;
}

// Tries custom.sct first, with the game system put before the kind: for a system "Abc" and a list
// "Skills" that is "Abc:List:Skills", "Abc:List", "Default". The sheet's own file, "Abc.sct" and
// the main file follow with the plain kind. Each file is tried down to its "Default" before the
// next is opened, so a "Default" in an earlier file beats an exact match in a later one. fileName
// is set only when a section is found.
ShortcutSection* ShortcutPane::findContextSection(Sheet* sheet, const std::string& kind, const std::string& text,
                                                  std::string& fileName)
{
    std::string system = gameSystemOf(sheet);
    if (ShortcutSection* section = findSectionWithFallback("custom.sct", system + ":" + kind, text, sheet)) {
        fileName = "custom.sct";
        return section;
    }
    std::vector<std::string> names;
    if (sheet && sheet->shortcuts && *sheet->shortcuts)
        names.push_back(sheet->shortcuts);
    names.push_back(system + ".sct");
    names.push_back(globals.mainFileName);
    for (const std::string& name : names)
        if (ShortcutSection* section = findSectionWithFallback(name, kind, text, sheet)) {
            fileName = name;
            return section;
        }
    return nullptr;
}

// Adds a row per entry from `row` on, and after each open menu the rows of its
// children; the row after the last one added.
int ShortcutPane::Impl::fillList(const ShortcutItems& items, HKEY key, const std::string& status, int row)
{
    for (const auto& item : items) {
        // The box is not sorted, so the row goes in exactly at the given index. A negative answer
        // is an error or lack of memory, and ends this level of the filling. An open menu put in
        // at row 3 with two plain children takes rows 3 to 5, and the next entry goes to row 6.
        int at = (int)SendMessageA(list, LB_INSERTSTRING, (WPARAM)row, (LPARAM)item->name.c_str());
        if (at < 0)
            return row;
        // The row holds a bare pointer to the entry; drawing, running and folding all reach the
        // entry through it.
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)item.get());
        row = at + 1;
        if (!item->isMenu)
            continue;
        auto* menu = static_cast<ShortcutMenu*>(item.get());
        // Kept so that foldMenu can later write the state to the same place it is read from here.
        menu->statusSection = status;
        // A menu with no stored state starts open, and so does each menu when the settings key
        // could not be opened.
        menu->expanded = !key || readSettingInt(key, status.c_str(), menu->name.c_str(), 1) == 1;
        // The menu's name is added to the path, so menus of the same name under different parents
        // keep separate states. foldMenu builds the same path when it opens a menu.
        if (menu->expanded)
            row = fillList(menu->children, key, status + "\\" + menu->name, row);
    }
    return row;
}

// Adds the section's rows at the end of the list. An empty file name, a missing file or a missing
// section adds nothing and shows no message of its own.
void ShortcutPane::Impl::addSection(const std::string& fileName, const std::string& sectionName, HKEY key,
                                    const std::string& status)
{
    if (fileName.empty())
        return;
    if (ShortcutSection* section = owner->findSection(fileName, sectionName, nullptr))
        fillList(section->items, key, status, (int)SendMessageA(list, LB_GETCOUNT, 0, 0));
}

// Unlike findContextSection, this adds every section it finds instead of stopping at the first.
// For a sheet of system "Abc" and kind "List" it starts with "Abc:List:Common" of custom.sct; then
// custom.sct, the sheet's own file, "Abc.sct" and the main file each give "common" and
// "List:Common". Without a sheet and kind, only "common" of custom.sct and of the main file is
// left.
void ShortcutPane::Impl::addCommonSections(const std::string& kind, HKEY key, const std::string& status)
{
    Sheet* sheet = globals.contextSheet;
    std::string system = gameSystemOf(sheet);
    if (sheet && !kind.empty())
        addSection("custom.sct", system + ":" + kind + ":Common", key, status);
    std::vector<std::string> names{"custom.sct"};
    if (sheet) {
        if (sheet->shortcuts && *sheet->shortcuts)
            names.push_back(sheet->shortcuts);
        names.push_back(system + ".sct");
    }
    names.push_back(globals.mainFileName);
    for (const std::string& name : names) {
        addSection(name, "common", key, status);
        if (!kind.empty())
            addSection(name, kind + ":Common", key, status);
    }
}

// Rebuilds the whole list for the current file, section and kind. The list is emptied first, so it
// stays empty when the file or the section cannot be found.
void ShortcutPane::refresh()
{
    HWND list = impl->list;
    if (!list)
        return;
    int top = (int)SendMessageA(list, LB_GETTOPINDEX, 0, 0);
    // Drawing is off while rows go and come, which avoids flicker. Every path from here on must
    // reach the WM_SETREDRAW at the end, or the list would stay blank.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // A row number remembered from a press means nothing once the rows are replaced.
    impl->tracking = false;
    impl->pressedRow = -1;

    std::string key = lowerShortcutName(globals.currentFile);
    auto cached = impl->files.find(key);
    ShortcutFile* file = nullptr;
    bool listed = false;
    if (cached != impl->files.end()) {
        file = cached->second.get();   // null: found missing by a lookup, shown without a word
    } else {
        std::string path;
        if (!findDataFile(globals.currentFile.c_str(), path)) {
            showMessageBox(GetActiveWindow(), "Shortcut File Not Found", MB_ICONEXCLAMATION,
                           "The shortcut file %s cannot be found in the %s directory.", globals.currentFile.c_str(),
                           sourceDirectory.c_str());
        } else {
            // Reached when no lookup has cached the file yet, as with the main file when the
            // frame's own context is shown first. It enters the cache only when it opens, so a
            // failure is tried again at the next refresh.
            auto made = std::make_unique<ShortcutFile>();
            made->name = globals.currentFile;
            if (made->open(path, globals.contextSheet))
                file = (impl->files[key] = std::move(made)).get();
        }
    }
    if (file) {
        ShortcutSection* section = file->findSection(globals.currentSection);
        if (!section) {
            showMessageBox(GetActiveWindow(), "Section Not Found", MB_ICONEXCLAMATION,
                           "The section %s was not found in the shortcut file %s", globals.currentSection.c_str(),
                           globals.currentFile.c_str());
        } else {
            HKEY settings = openSettingsKey();
            char status[300];
            // Fold states are kept apart for each game system, with one common place for contexts
            // that have no sheet.
            if (globals.contextSheet)
                snprintf(status, sizeof status, setting::shortcutsStatusFormat, globals.contextSheet->gameSystemName);
            else
                snprintf(status, sizeof status, "%s", setting::shortcutsMainStatus);
            // The common rows come first and the section's own rows follow, since the second call
            // starts at the row count the first one leaves.
            impl->addCommonSections(globals.currentKind, settings, status);
            impl->fillList(section->items, settings, status, (int)SendMessageA(list, LB_GETCOUNT, 0, 0));
            if (settings)
                closeSettingsKey(settings);
            listed = true;
        }
    }
    if (listed) {
        int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Keeps the scroll position if that row still exists: a top row of 12 is kept in a list of
        // 30 rows, but becomes 0 in a list of 5.
        SendMessageA(list, LB_SETTOPINDEX, (WPARAM)(top < count ? top : 0), 0);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int ShortcutPane::Impl::rowOf(const ShortcutItem* item) const
{
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++)
        if (itemAt(row) == item)
            return row;
    return -1;
}

// Null for a row past the end, where the list box answers LB_ERR. foldMenu relies on this to stop
// at the last row.
ShortcutItem* ShortcutPane::Impl::itemAt(int row) const
{
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<ShortcutItem*>(data);
}

// Opens or shuts a menu by adding or removing only the rows below it, then stores the new state. A
// menu that has no row in the list is left as it is.
void ShortcutPane::foldMenu(ShortcutMenu* menu)
{
    HWND list = impl->list;
    int row = list ? impl->rowOf(menu) : -1;
    if (row < 0)
        return;
    HKEY key = openSettingsKey();
    if (menu->expanded) {
        // The rows under a menu are those that follow it with a greater depth. For a menu of depth
        // 1 followed by depths 2, 3, 2, 1, three rows go and the last one stops the loop. The row
        // deleted is the same index each time, because the rest move up.
        while (ShortcutItem* next = impl->itemAt(row + 1)) {
            if (next->depth <= menu->depth)
                break;
            SendMessageA(list, LB_DELETESTRING, (WPARAM)(row + 1), 0);
        }
        menu->expanded = false;
    } else {
        // Inner menus get their open or shut state from the settings again, so they come back as
        // they were left before this one was shut.
        impl->fillList(menu->children, key, menu->statusSection + "\\" + menu->name, row + 1);
        menu->expanded = true;
    }
    if (key) {
        writeSettingInt(key, menu->statusSection.c_str(), menu->name.c_str(), menu->expanded ? 1 : 0);
        closeSettingsKey(key);
    }
    InvalidateRect(list, nullptr, TRUE);
}

// The selected row's entry runs (a beep while the frame is disabled); the selection is
// cleared afterwards.
void ShortcutPane::Impl::runRow()
{
    int row = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    ShortcutItem* item = row >= 0 ? itemAt(row) : nullptr;
    // Copied to locals because running the entry can delete this object; after the run only these
    // and globals may be used.
    HWND paneWindow = window;
    HWND listWindow = list;
    if (item) {
        // The frame is disabled while a modal dialog has it as owner, and an entry must not start
        // then.
        if (appState.frameWindow && !IsWindowEnabled(appState.frameWindow)) {
            MessageBeep(MB_OK);
        } else {
            // While this count is above zero, hideShortcutPane only notes the wish, so hiding does
            // not delete the entry in the middle of its run. It is a count and not a flag because
            // runs can nest.
            globals.running++;
            item->run(owner);
            globals.running--;
        }
    }
    // The pane (this object with it) may be gone when the entry closed the frame.
    if (globals.window == paneWindow && IsWindow(listWindow))
        SendMessageA(listWindow, LB_SETCURSEL, (WPARAM)-1, 0);
    // Only the outermost run carries out the delayed hiding. It calls a free function and touches
    // no member, since the object may not outlive it.
    if (globals.running == 0 && globals.hideWhenDone) {
        globals.hideWhenDone = false;
        hideShortcutPane();
    }
}

LRESULT ShortcutPane::Impl::listMessage(UINT msg, WPARAM, LPARAM lParam)
{
    // The coordinates are signed: with the mouse captured, the pointer can be left of or above the
    // list.
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    auto rowRect = [&](int row, RECT& rect) {
        return SendMessageA(list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&rect) != LB_ERR;
    };
    RECT rect;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
        int row = LOWORD(hit);
        // LB_ITEMFROMPOINT names the nearest row even for a point in the empty space below the
        // last one, so the row's rectangle has to be tested too.
        if (HIWORD(hit) == 0 && rowRect(row, rect) && PtInRect(&rect, pt)) {
            SendMessageA(list, LB_SETCURSEL, (WPARAM)row, 0);
            tracking = true;
            pressedRow = row;
            // Captured so that the release reaches the list even when the pointer has left it;
            // otherwise tracking would stay on.
            SetCapture(list);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tracking) {
            bool inside = rowRect(pressedRow, rect) && PtInRect(&rect, pt);
            SendMessageA(list, LB_SETCURSEL, inside ? (WPARAM)pressedRow : (WPARAM)-1, 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (tracking) {
            tracking = false;
            ReleaseCapture();
            if (rowRect(pressedRow, rect) && PtInRect(&rect, pt)) {
                SendMessageA(list, LB_SETCURSEL, (WPARAM)pressedRow, 0);
                // LB_SETCURSEL sends no notification, so the one a list box would give after a
                // click is sent by hand. The entry runs inside this call and may take the pane
                // with it, so no member is used afterwards.
                SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SHORTCUT_LIST, LBN_SELCHANGE), (LPARAM)list);
            } else {
                SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0);
            }
        }
        return 0;
    default: return 0;
    }
}

void ShortcutPane::Impl::drawItem(const DRAWITEMSTRUCT* draw)
{
    // An empty list box asks for drawing with item -1, to show the focus.
    if ((int)draw->itemID < 0)
        return;
    auto* item = reinterpret_cast<ShortcutItem*>(draw->itemData);
    HDC dc = draw->hDC;
    RECT rect = draw->rcItem;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
    if (!item)
        return;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // The width of one menu level. With a box 9 pixels wide it is 13: the name of a menu at depth
    // 2 starts at 3 * 13 + 2 = 41 from the left, and its children at depth 3 start at 41 too, in
    // line with it.
    int unit = boxSize.cx + 4;
    if (item->isMenu) {
        auto* menu = static_cast<ShortcutMenu*>(item);
        int x = rect.left + item->depth * unit + 2;
        int boxWidth = boxSize.cx + 2;
        int y = rect.top + ((rect.bottom - rect.top) - boxSize.cy) / 2;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, menu->expanded ? minusBox : plusBox);
        BitBlt(dc, x + (boxWidth - boxSize.cx) / 2, y, boxSize.cx, boxSize.cy, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    RECT text = rect;
    text.left = rect.left + (item->depth + (item->isMenu ? 1 : 0)) * unit + 2;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    // The selected row is shown by underlining instead of inverted colours; if the underlined font
    // could not be made, it looks like the others.
    HGDIOBJ oldFont = SelectObject(dc, selected && underlinedFont ? underlinedFont : normalFont);
    DrawTextA(dc, item->name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    SelectObject(dc, oldFont);
}

void ShortcutPane::Impl::drawCloseBox(HDC dc, bool pressed)
{
    // A RECT leaves out its right and bottom edges, while the button is given the coordinates of
    // its last column and row.
    RECT last = closeRect;
    last.right--;
    last.bottom--;
    draw3DButton(dc, pressed, closeBox, last, closeSize.cx, closeSize.cy, 0, closeTransparent);
}

void ShortcutPane::Impl::paint(HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &splitter, GetSysColorBrush(COLOR_BTNFACE));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, highlight);
    MoveToEx(dc, client.left, client.top, nullptr);
    LineTo(dc, client.right, client.top);
    MoveToEx(dc, splitter.left, splitter.top, nullptr);
    LineTo(dc, splitter.left, splitter.bottom);
    SelectObject(dc, shadow);
    MoveToEx(dc, splitter.right - 2, splitter.top, nullptr);
    LineTo(dc, splitter.right - 2, splitter.bottom);
    // A pen must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(highlight);
    DeleteObject(shadow);

    // The same sums as in size, needed again because mouseUp moves the splitter by itself. With
    // the splitter's left at 195 and a 10 by 10 bitmap, the box runs from 173 to 189 across and
    // from 4 to 20 down.
    closeRect.right = splitter.left - 6;
    closeRect.left = closeRect.right - closeSize.cx - 6;
    closeRect.top = 4;
    closeRect.bottom = closeRect.top + closeSize.cy + 6;
    drawCloseBox(dc, closePressed);

    RECT title = {4, closeRect.top, closeRect.left - 8, closeRect.bottom};
    HGDIOBJ oldFont = SelectObject(dc, normalFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, "Shortcuts", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    SelectObject(dc, oldFont);
}

void ShortcutPane::Impl::size(int width, int height)
{
    splitter = {width - kSplitterWidth, 0, width, height};
    InvalidateRect(window, &splitter, TRUE);
    closeRect.right = splitter.left - 6;
    closeRect.left = closeRect.right - closeSize.cx - 6;
    closeRect.top = 4;
    closeRect.bottom = closeRect.top + closeSize.cy + 6;
    InvalidateRect(window, nullptr, TRUE);
    // Leaves 4 pixels under the close box, whose bottom is at closeSize.cy + 10. The list starts
    // at 4 and ends 2 pixels before the splitter; a pane too small for it gives a size of 0
    // instead of a negative one.
    int y = closeSize.cy + 14;
    if (list)
        MoveWindow(list, 4, y, std::max(0, (int)splitter.left - 6), std::max(0, height - y), TRUE);
}

// Inverts the bar on the screen itself, since it can be dragged beyond the pane's window.
// Inverting the same place twice restores it, so each call that draws the bar needs one that
// erases it before drag changes: mouseDown draws, mouseMove erases and draws anew, mouseUp erases.
void ShortcutPane::Impl::invertDrag()
{
    RECT screen = drag;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    HDC dc = GetDC(nullptr);
    PatBlt(dc, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, DSTINVERT);
    ReleaseDC(nullptr, dc);
}

void ShortcutPane::Impl::mouseDown(int x, int y)
{
    POINT pt = {x, y};
    if (PtInRect(&splitter, pt)) {
        drag = splitter;
        invertDrag();
        SetCapture(window);
        mouseState = kDraggingSplitter;
    } else if (PtInRect(&closeRect, pt)) {
        mouseState = kPressingClose;
        SetCapture(window);
        closePressed = true;
        HDC dc = GetDC(window);
        drawCloseBox(dc, true);
        ReleaseDC(window, dc);
    }
}

void ShortcutPane::Impl::mouseMove(int x, int y)
{
    if (mouseState == kDraggingSplitter) {
        invertDrag();
        RECT frameClient = {};
        if (appState.frameWindow)
            GetClientRect(appState.frameWindow, &frameClient);
        // Leaves at least 50 pixels of the frame to the right of the bar. At x of 4 or less the
        // bar is held at the left edge, with drag.left at 0, which mouseUp takes as a wish to hide
        // the pane.
        int right = std::min(x, (int)frameClient.right - 50);
        if (x <= 4)
            right = 5;
        drag.right = right;
        drag.left = right - kSplitterWidth;
        invertDrag();
    } else if (mouseState == kPressingClose) {
        POINT pt = {x, y};
        bool inside = PtInRect(&closeRect, pt) != 0;
        if (inside != closePressed) {
            closePressed = inside;
            HDC dc = GetDC(window);
            drawCloseBox(dc, inside);
            ReleaseDC(window, dc);
        }
    }
}

void ShortcutPane::Impl::mouseUp(int x, int y)
{
    if (mouseState == kDraggingSplitter) {
        // Brings the bar to the place of the release; the inversion after it then erases the bar
        // for good.
        mouseMove(x, y);
        invertDrag();
        ReleaseCapture();
        mouseState = kIdle;
        // Released at x = 10, the bar has its left edge at 5 and the pane becomes 10 wide; at x =
        // 9 the left edge is 4, so the pane is hidden and its former width stays in globals.
        if (drag.left > 4) {
            splitter = drag;
            globals.width = drag.right;
            layoutFrameAgain();
            if (appState.mdiClient)
                for (HWND child = GetWindow(appState.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
        } else if (appState.frameWindow) {
            SendMessageA(appState.frameWindow, kMsgHideShortcuts, 0, 0);
        }
    } else if (mouseState == kPressingClose) {
        ReleaseCapture();
        mouseState = kIdle;
        // False when the pointer was moved off the box before the release, which cancels the
        // click. The message is posted, not sent, so the pane is still there when this handler
        // ends.
        if (closePressed) {
            closePressed = false;
            HDC dc = GetDC(window);
            drawCloseBox(dc, false);
            ReleaseDC(window, dc);
            if (appState.frameWindow)
                PostMessageA(appState.frameWindow, kMsgHideShortcuts, 0, 0);
        }
    }
}

namespace {

// Builds the list and the fonts during WM_CREATE. It returns 0 even if the list box could not be
// made; showShortcutPane checks for that and destroys the window.
LRESULT createPaneWindow(HWND window, const CREATESTRUCTA* create)
{
    auto* pane = static_cast<ShortcutPane*>(create->lpCreateParams);
    if (!pane)
        return 0;
    ShortcutPane::Impl* impl = pane->impl.get();
    impl->window = window;
    impl->list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED |
                                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                 0, 0, create->cx, create->cy, window, (HMENU)(INT_PTR)IDC_SHORTCUT_LIST, appInstance(),
                                 nullptr);
    impl->normalFont = appState.dialogFont ? appState.dialogFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTA font = {};
    if (GetObjectA(impl->normalFont, sizeof font, &font)) {
        font.lfUnderline = TRUE;
        font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        font.lfQuality = DEFAULT_QUALITY;
        impl->underlinedFont = CreateFontIndirectA(&font);
    }
    if (impl->list) {
        SendMessageA(impl->list, WM_SETFONT, (WPARAM)impl->normalFont, 0);
        impl->listProc = (WNDPROC)SetWindowLongPtrA(impl->list, GWLP_WNDPROC, (LONG_PTR)shortcutListProc);
    }
    // Until this is set, messages to the pane, such as those sent while the list is being created,
    // get default handling.
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)impl);
    // Has to come before the layout below, because layoutShortcutPane does nothing without a
    // window.
    globals.window = window;
    if (impl->closeBox)
        impl->closeTransparent = topLeftColour(impl->closeBox);
    layoutFrameAgain();
    return 0;
}

LRESULT CALLBACK shortcutPaneProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* impl = reinterpret_cast<ShortcutPane::Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (msg) {
    case WM_CREATE: return createPaneWindow(window, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_DESTROY: {
        RECT outer;
        GetWindowRect(window, &outer);
        if (impl) {
            HKEY key = openSettingsKey();
            writeSetting(key, setting::shortcutsWidth, outer.right - outer.left);
            closeSettingsKey(key);
            globals.width = outer.right - outer.left;
            // Messages still arrive after WM_DESTROY; with the user data at zero they get default
            // handling instead of reaching the deleted object.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            // Child windows are destroyed after their parent's WM_DESTROY, so the list gets its
            // own procedure back to handle its last messages.
            if (impl->list && impl->listProc)
                SetWindowLongPtrA(impl->list, GWLP_WNDPROC, (LONG_PTR)impl->listProc);
            ShortcutPane* pane = impl->owner;
            if (globals.pane == pane)
                globals.pane = nullptr;
            delete pane;
        }
        if (globals.window == window)
            globals.window = nullptr;
        return 0;
    }
    default: break;
    }
    if (!impl)
        return DefWindowProcA(window, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        impl->paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE: impl->size(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_DRAWITEM:
        if (wParam == IDC_SHORTCUT_LIST) {
            impl->drawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SHORTCUT_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            // The pane may be deleted in this call, so impl is not used after it.
            impl->runRow();
            return 0;
        }
        break;
    case WM_SETCURSOR: {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(window, &pt);
        // The list box's default handling offers this message to its parent first, with the list
        // as wParam. The comparison leaves the list its own cursor.
        if ((HWND)wParam == window && (PtInRect(&impl->splitter, pt) || impl->mouseState == kDraggingSplitter)) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_SIZEWE));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: impl->mouseDown((short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;
    case WM_MOUSEMOVE: impl->mouseMove((short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;
    case WM_LBUTTONUP: impl->mouseUp((short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;
    case WM_RBUTTONDOWN:
    case WM_PARENTNOTIFY:
        // A right click on the list reaches the pane as WM_PARENTNOTIFY, with the mouse message in
        // the low word of wParam and the position in the pane's client coordinates. Both cases can
        // therefore be converted alike.
        if (msg == WM_RBUTTONDOWN || LOWORD(wParam) == WM_RBUTTONDOWN) {
            POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ClientToScreen(window, &pt);
            showToolsContextMenu(pt.x, pt.y);
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The active window's context: its sheet's dialog or list, or the frame's.
void showActiveWindowContext()
{
    HWND child = activeMdiChild();
    char className[64] = "";
    if (child)
        GetClassNameA(child, className, sizeof className);
    // With no active child the class name stays empty and matches nothing. That case, a window of
    // another class and a window whose list or dialog cannot be had all end with the main
    // shortcuts.
    if (lstrcmpiA(className, "KTXlistClass") == 0) {
        SheetList* list = nullptr;
        if (Sheet* sheet = getWindowList(child, &list); sheet && list) {
            showListShortcuts(sheet, list);
            return;
        }
    } else if (lstrcmpiA(className, kCharsheetClassName) == 0 || lstrcmpiA(className, "KTXDlgClass") == 0) {
        SheetDialog* dialog = nullptr;
        if (Sheet* sheet = getWindowDialog(child, &dialog); sheet && dialog) {
            showDialogShortcuts(sheet, dialog);
            return;
        }
    }
    showMainShortcuts();
}

}   // namespace

bool registerShortcutClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = shortcutPaneProc;
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kShortcutPaneClass;
    WNDCLASSA existing;
    // A class registered before counts as success, so calling this again does no harm.
    if (GetClassInfoA(appInstance(), kShortcutPaneClass, &existing))
        return true;
    return RegisterClassA(&wc) != 0;
}

// Reads the stored width and main file name before the pane is shown, since both are used in
// showing it. The name comes from the string resource, or is "main.sct" if that is missing or
// empty.
void createShortcutPane(HWND frame)
{
    HKEY key = openSettingsKey();
    globals.show = (int)readSetting(key, setting::shortcutsShow);
    globals.width = (int)readSetting(key, setting::shortcutsWidth);
    closeSettingsKey(key);
    char name[260] = "";
    globals.mainFileName = LoadStringA(appInstance(), kMainFileStringId, name, sizeof name) > 0 ? name : "main.sct";
    if (globals.show != 0)
        showShortcutPane(frame);
}

void showShortcutPane(HWND frame)
{
    if (globals.window)
        return;
    HKEY key = openSettingsKey();
    writeSetting(key, setting::shortcutsShow, 1);
    closeSettingsKey(key);
    globals.show = 1;
    if (!globals.pane)
        globals.pane = new ShortcutPane();
    // A new pane starts with an empty list. Clearing the names keeps setShortcutContext from
    // taking the context for one already shown and skipping the refresh.
    globals.currentFile.clear();
    globals.currentSection.clear();
    globals.currentKind.clear();
    HWND window = CreateWindowExA(0, kShortcutPaneClass, "Shortcuts",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS, -1, -1, 100, 100, frame, nullptr,
                                  appInstance(), globals.pane);
    if (!window || !globals.pane->impl->list) {
        // If there is a window, destroying it deletes the pane in WM_DESTROY; without one, the
        // pane has to be deleted here.
        if (window)
            DestroyWindow(window);
        else
            delete globals.pane;
        globals.pane = nullptr;
        globals.window = nullptr;
        showMessageBox(frame, "Shortcuts Not Available", MB_ICONEXCLAMATION, "The shortcut window cannot be opened.");
        return;
    }
    showActiveWindowContext();
}

// Closes the pane and stores that it is hidden, so the next start leaves it out. While an entry
// runs this is only noted, and runRow calls again once the entry returns.
void hideShortcutPane()
{
    if (globals.running > 0) {
        globals.hideWhenDone = true;
        return;
    }
    if (globals.window)
        DestroyWindow(globals.window);
    HKEY key = openSettingsKey();
    writeSetting(key, setting::shortcutsShow, 0);
    closeSettingsKey(key);
    globals.show = 0;
    layoutFrameAgain();
}

// Unlike hiding, this leaves the stored show setting alone, so a pane that is open now opens again
// at the next start. It does not wait for a running entry either.
void destroyShortcutPane()
{
    if (globals.window)
        DestroyWindow(globals.window);
}

void toggleShortcutPane(HWND frame)
{
    if (globals.window)
        hideShortcutPane();
    else
        showShortcutPane(frame);
}

HWND shortcutPaneWindow() { return globals.window; }

// Takes the pane's strip off the left of area, leaving the rest for the caller. The window is set
// one pixel outside at the left, top and bottom, which puts its border there out of sight: an area
// from 30 to 530 down gives a window at 29, 502 high.
void layoutShortcutPane(RECT& area)
{
    if (!globals.window)
        return;
    MoveWindow(globals.window, area.left - 1, area.top - 1, globals.width, (area.bottom - area.top) + 2, TRUE);
    area.left += globals.width;
}

void setShortcutContext(Sheet* sheet, const std::string& fileName, const std::string& sectionName,
                        const std::string& kind)
{
    // Set before the comparison: two sheets can share the same file, section and kind, and then
    // the rows stay while the entries must act on the new sheet.
    globals.contextSheet = sheet;
    if (lstrcmpiA(fileName.c_str(), globals.currentFile.c_str()) == 0 &&
        lstrcmpiA(sectionName.c_str(), globals.currentSection.c_str()) == 0 &&
        lstrcmpiA(kind.c_str(), globals.currentKind.c_str()) == 0)
        return;
    globals.currentFile = fileName;
    globals.currentSection = sectionName;
    globals.currentKind = kind;
    // With no pane open the names are only recorded; showShortcutPane clears them before it sets a
    // context anew.
    if (globals.pane && globals.window)
        globals.pane->refresh();
}

void showListShortcuts(Sheet* sheet, SheetList* list)
{
    if (!globals.pane)
        return;
    if (!sheet || !list) {
        showMainShortcuts();
        return;
    }
    std::string file;
    // The section's own name is passed on, not the one asked for: a list "Skills" that falls back
    // to "List" is recorded as "List", and refresh looks up exactly that.
    if (ShortcutSection* section = globals.pane->findContextSection(sheet, "List", list->name, file))
        setShortcutContext(sheet, file, section->name, "List");
    else
        showMainShortcuts();
}

void showDialogShortcuts(Sheet* sheet, SheetDialog* dialog)
{
    if (!globals.pane)
        return;
    if (!sheet || !dialog) {
        showMainShortcuts();
        return;
    }
    std::string file;
    // Works as for lists, with the dialog's title in place of the list's name.
    if (ShortcutSection* section = globals.pane->findContextSection(sheet, "Dialog", dialog->title, file))
        setShortcutContext(sheet, file, section->name, "Dialog");
    else
        showMainShortcuts();
}

// Has no sheet and no kind, so menu items still work, script entries do nothing, and only the
// plain common sections are added.
void showMainShortcuts() { setShortcutContext(nullptr, globals.mainFileName, "Main", ""); }

void showGroupShortcuts() { setShortcutContext(nullptr, globals.mainFileName, "Group", ""); }

Sheet* shortcutContextSheet() { return globals.contextSheet; }

// The context keeps a bare pointer, so this has to be called before the sheet is destroyed.
void forgetShortcutSheet(const Sheet* sheet)
{
    // The rows stay until the next window is activated; without a sheet they run nothing.
    if (sheet && globals.contextSheet == sheet)
        globals.contextSheet = nullptr;
}

void ShortcutMenu::run(ShortcutPane* pane)
{
    if (pane)
        pane->foldMenu(this);
}

void ShortcutMenuItem::run(ShortcutPane*)
{
    // The entry may go with the pane while its command runs; the receiver reads a copy.
    std::vector<std::string> copy = arguments;
    // An entry without arguments passes null, not an empty list.
    sendFrameCommand(commandId, copy.empty() ? nullptr : &copy);
}

void ShortcutCommand::run(ShortcutPane*)
{
    Sheet* sheet = shortcutContextSheet();
    if (!sheet)
        return;
    // Copied for the same reason as the arguments of a menu item: the statements may close the
    // pane and so delete this entry while they run.
    std::string source = name;
    std::string statements = text;
    commitFocusedEdit();
    setDebugSource(source.c_str(), statements.c_str());
    executeScriptText(sheet, nullptr, source.c_str(), statements.c_str(), statements.c_str(), 1, nullptr);
}

void ShortcutScript::run(ShortcutPane*)
{
    Sheet* sheet = shortcutContextSheet();
    if (!sheet)
        return;
    std::string file = scriptFile;
    std::string entry = text;
    std::string itemName = name;
    if (entry.empty())
        runCharsheetScript(sheet, file.c_str(), 0);
    else
        runScriptMenuItem(sheet, file.c_str(), itemName.c_str(), entry.c_str());
}
