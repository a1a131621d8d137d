// Drives real windows the way a user does, for tests under Wine's null display.
#include <windows.h>

#include "support/windowdriver.h"

#include <cstdio>
#include <cstring>

namespace {

// State of the class search across EnumChildWindows callbacks.
struct ClassSearch {
    const char* className;
    int remaining;   // matches still to skip before the one wanted
    HWND found;
};

BOOL CALLBACK matchClass(HWND hwnd, LPARAM lp)
{
    ClassSearch* search = reinterpret_cast<ClassSearch*>(lp);
    char name[256];
    if (GetClassNameA(hwnd, name, sizeof name) > 0 && lstrcmpiA(name, search->className) == 0) {
        if (search->remaining == 0) {
            search->found = hwnd;
            return FALSE;
        }
        --search->remaining;
    }
    return TRUE;
}

// State of the id search across EnumChildWindows callbacks.
struct IdSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchId(HWND hwnd, LPARAM lp)
{
    IdSearch* search = reinterpret_cast<IdSearch*>(lp);
    if (GetDlgCtrlID(hwnd) == search->id) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string windowText(HWND hwnd)
{
    int length = GetWindowTextLengthA(hwnd);
    std::string text(length + 1, '\0');
    int got = GetWindowTextA(hwnd, &text[0], length + 1);
    text.resize(got > 0 ? got : 0);
    return text;
}

// Sends the parent the WM_COMMAND a control sends when the user acts on it.
void notifyParent(HWND control, int code)
{
    HWND parent = GetParent(control);
    if (parent) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
    }
}

}   // namespace

HWND findControl(HWND parent, int id)
{
    HWND direct = GetDlgItem(parent, id);
    if (direct) {
        return direct;
    }
    // Controls inside group boxes, tab pages or child dialogs are not direct children.
    IdSearch search = {id, nullptr};
    EnumChildWindows(parent, matchId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findControlByClass(HWND parent, const char* className, int index)
{
    if (index < 0) {
        return nullptr;
    }
    ClassSearch search = {className, index, nullptr};
    EnumChildWindows(parent, matchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string controlText(HWND parent, int id)
{
    HWND control = findControl(parent, id);
    return control ? windowText(control) : std::string();
}

void typeInto(HWND edit, const char* text)
{
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    if (*text == '\0') {
        // A user clears the selection with Delete, which the edit reports as a change.
        SendMessageA(edit, WM_KEYDOWN, VK_DELETE, 1);
        SendMessageA(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
        return;
    }
    for (const char* p = text; *p; ++p) {
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
}

void clickButton(HWND parent, int id)
{
    HWND button = findControl(parent, id);
    if (button) {
        SendMessageA(button, BM_CLICK, 0, 0);
    }
}

void pressKey(HWND window, UINT vk)
{
    UINT scan = MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    LPARAM up = down | 0xC0000000;   // previous state down, being released
    SendMessageA(window, WM_KEYDOWN, vk, down);
    UINT ch = MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;   // high bit marks a dead key
    if (ch != 0) {
        // Letters come through unshifted, as a key pressed without Shift makes them.
        if (ch >= 'A' && ch <= 'Z') {
            ch += 'a' - 'A';
        }
        SendMessageA(window, WM_CHAR, ch, down);
    }
    SendMessageA(window, WM_KEYUP, vk, up);
}

void pickListRow(HWND listBox, int row)
{
    LONG style = GetWindowLongA(listBox, GWL_STYLE);
    if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        SendMessageA(listBox, LB_SETSEL, TRUE, row);
        SendMessageA(listBox, LB_SETCARETINDEX, row, FALSE);
    } else {
        SendMessageA(listBox, LB_SETCURSEL, row, 0);
    }
    notifyParent(listBox, LBN_SELCHANGE);
}

std::vector<std::string> listRows(HWND listBox)
{
    std::vector<std::string> rows;
    LONG style = GetWindowLongA(listBox, GWL_STYLE);
    bool dataOnly = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(style & LBS_HASSTRINGS);
    int count = static_cast<int>(SendMessageA(listBox, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (dataOnly) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(SendMessageA(listBox, LB_GETITEMDATA, i, 0)));
            rows.push_back(buf);
            continue;
        }
        LRESULT length = SendMessageA(listBox, LB_GETTEXTLEN, i, 0);
        std::string text(length > 0 ? length + 1 : 1, '\0');
        LRESULT got = SendMessageA(listBox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(got > 0 ? got : 0);
        rows.push_back(text);
    }
    return rows;
}

bool isEnabled(HWND parent, int id)
{
    HWND control = findControl(parent, id);
    return control && IsWindowEnabled(control);
}

bool isChecked(HWND parent, int id)
{
    HWND control = findControl(parent, id);
    return control && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

MemoryCanvas::MemoryCanvas(int width, int height)
    : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)), bitmap_(nullptr), oldBitmap_(nullptr),
      bits_(nullptr)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;   // negative: rows run from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const DWORD*>(bits);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

MemoryCanvas::~MemoryCanvas()
{
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

COLORREF MemoryCanvas::pixel(int x, int y) const
{
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return CLR_INVALID;
    }
    GdiFlush();   // GDI may batch drawing; the DIB's memory is read directly
    DWORD v = bits_[static_cast<size_t>(y) * width_ + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
