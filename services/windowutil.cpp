/*
 * Wraps Win32 calls for window placement, coordinates, dialog controls, global memory and GDI
 * drawing. The functions keep no state of their own; centring reads the application's frame
 * window. Drawing code puts the context's old objects back before it deletes its own. Bitmaps and
 * memory blocks that are returned belong to the caller.
 */
#include "services/windowutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "services/appstate.h"

namespace {
const COLORREF kDarkGrey = RGB(128, 128, 128);
const COLORREF kWhite = RGB(255, 255, 255);

// Polygon draws its outline with the pen, so the pen takes the fill's colour and the boundary
// pixels count as part of the shape. The old objects go back first, because a brush or pen must
// not be deleted while selected.
void fillPolygon(HDC dc, const POINT* pts, int n, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, pts, n);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}
}   // namespace

void centerOverFrame(HWND window)
{
    int fullW = GetSystemMetrics(SM_CXFULLSCREEN);
    int fullH = GetSystemMetrics(SM_CYFULLSCREEN);
    RECT ref = {0, 0, fullW, fullH};
    if (appState.frameWindow)
        GetWindowRect(appState.frameWindow, &ref);
    RECT wr;
    GetWindowRect(window, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // A frame from 100 to 900 and a window 300 wide give (800 - 300) / 2 + 100 = 350. A negative
    // result becomes 0, which keeps the left edge in view.
    int x = (ref.right - ref.left - w) / 2 + ref.left;
    if (x < 0)
        x = 0;
    else if (x + w > fullW)
        x = fullW - w;
    int y = (ref.bottom - ref.top - h) / 2 + ref.top;
    if (y < 0)
        y = 0;
    else if (y + h > fullH)
        y = fullH - h;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool hitSelectionHandle(int x, int y, POINT pt)
{
    // The upper bounds are exclusive: a handle at x = 10 is hit from 8 to 12.
    return pt.x >= x - 2 && pt.x < x + 3 && pt.y >= y - 2 && pt.y < y + 3;
}

void drawSelectionHandle(HDC dc, int x, int y)
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // With a black brush this mode computes NOT(0 XOR destination), which flips each pixel; a
    // second drawing flips it back.
    int oldRop = SetROP2(dc, R2_NOTXORPEN);
    // With the null pen Rectangle leaves out the right and bottom edges, so one more.
    Rectangle(dc, x - 2, y - 2, x + 4, y + 4);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void invalidateSelectionHandle(HWND window, int x, int y, int dx, int dy)
{
    // The offsets are subtracted from the handle's position: x = 10 with dx = 4 gives 4 to 9, the
    // right edge exclusive, the same five pixels the handle covers.
    RECT r = {x - dx - 2, y - dy - 2, x - dx + 3, y - dy + 3};
    InvalidateRect(window, &r, TRUE);
}

void normalizeRect(int x1, int y1, int x2, int y2, BOOL square, RECT* rect)
{
    rect->left = x1 < x2 ? x1 : x2;
    rect->right = x1 < x2 ? x2 : x1;
    rect->top = y1 < y2 ? y1 : y2;
    rect->bottom = y1 < y2 ? y2 : y1;
    // The square keeps the sorted left and top edges, whichever point was given first: (50, 10)
    // and (10, 30) give 40 by 20, cut to (10, 10) to (30, 30).
    if (square) {
        int w = rect->right - rect->left, h = rect->bottom - rect->top;
        int side = w < h ? w : h;
        rect->right = rect->left + side;
        rect->bottom = rect->top + side;
    }
}

void getChildWindowRect(HWND control, RECT* rect)
{
    GetWindowRect(control, rect);
    HWND parent = GetParent(control);
    if (parent)
        screenToClientRect(parent, rect);
}

void clientToScreenRect(HWND window, RECT* rect)
{
    // A RECT holds left, top, right, bottom in that order, so each corner can be converted in
    // place as a POINT.
    ClientToScreen(window, reinterpret_cast<POINT*>(&rect->left));
    ClientToScreen(window, reinterpret_cast<POINT*>(&rect->right));
}

void screenToClientRect(HWND window, RECT* rect)
{
    ScreenToClient(window, reinterpret_cast<POINT*>(&rect->left));
    ScreenToClient(window, reinterpret_cast<POINT*>(&rect->right));
}

void showDlgControl(HWND dlg, int id, BOOL on)
{
    HWND ctl = GetDlgItem(dlg, id);
    EnableWindow(ctl, on);
    ShowWindow(ctl, on ? SW_SHOW : SW_HIDE);
}

void copyWindowText(HWND window, std::string& out)
{
    int n = GetWindowTextLengthA(window);
    // The extra character makes room for the terminator. The length asked for may exceed the real
    // one, so the string is then cut to the count actually copied.
    out.assign(n + 1, '\0');
    n = GetWindowTextA(window, &out[0], n + 1);
    out.resize(n > 0 ? n : 0);
}

int getDlgItemString(HWND dlg, int id, std::string& out)
{
    copyWindowText(GetDlgItem(dlg, id), out);
    return (int)out.size();
}

void setDefaultButton(HWND dlg, int* currentId, int newId)
{
    if (newId == *currentId)
        return;
    if (*currentId != -1)
        SendDlgItemMessageA(dlg, *currentId, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // Two things must change together: the dialog's default id decides which button Enter presses,
    // and the button styles decide which one shows the heavy border.
    SendMessageA(dlg, DM_SETDEFID, newId, 0);
    SendDlgItemMessageA(dlg, newId, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    *currentId = newId;
}

BOOL getDlgItemTextCopy(char** text, HWND dlg, int id)
{
    std::string s;
    copyWindowText(GetDlgItem(dlg, id), s);
    char* copy = nullptr;
    if (!s.empty()) {
        copy = static_cast<char*>(malloc(s.size() + 1));
        if (!copy)
            return FALSE;
        memcpy(copy, s.c_str(), s.size() + 1);
    }
    // The old text is freed only after the copy exists, which is what preserves it on failure. The
    // pointer must therefore be null or come from malloc.
    free(*text);
    *text = copy;
    return TRUE;
}

int ensureGlobalArrayRoom(HGLOBAL* mem, int index, int add)
{
    SIZE_T slots = *mem ? GlobalSize(*mem) / 4 : 0;
    if ((SIZE_T)index < slots)
        return 1;
    SIZE_T bytes = (slots + add) * 4;
    // The result goes to a separate variable because a failed GlobalReAlloc leaves the old block
    // valid. A 40-byte block has 10 slots; index 10 with add 5 asks for 60 bytes. The handle may
    // change, so callers must use *mem afterwards.
    HGLOBAL grown = *mem ? GlobalReAlloc(*mem, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                         : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!grown)
        return 0;
    *mem = grown;
    return 1;
}

HGLOBAL copySmallGlobalBlock(HGLOBAL mem)
{
    SIZE_T size = GlobalSize(mem);
    if (size >= 65536)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    void* dst = GlobalLock(copy);
    const void* src = GlobalLock(mem);
    memcpy(dst, src, size);
    GlobalUnlock(mem);
    GlobalUnlock(copy);
    return copy;
}

HGLOBAL stringToGlobalMemory(const std::string& text)
{
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (!mem)
        return nullptr;
    char* p = static_cast<char*>(GlobalLock(mem));
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    return mem;
}

HBITMAP loadBitmapInfo(const char* name, BITMAP* info)
{
    HBITMAP bm = LoadBitmapA(appInstance(), name);
    if (bm)
        GetObjectA(bm, sizeof(BITMAP), info);
    return bm;
}

void drawBitmapMasked(HDC dc, HBITMAP bitmap, int x, int y)
{
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // The memory context gets the target's mapping mode, and the pixel size is converted to
    // logical units, so that BitBlt measures both sides alike. With SRCAND white source pixels
    // leave the target as it is and black ones turn it black.
    SetMapMode(mem, GetMapMode(dc));
    BITMAP bm;
    GetObjectA(bitmap, sizeof bm, &bm);
    POINT size = {bm.bmWidth, bm.bmHeight};
    DPtoLP(dc, &size, 1);
    POINT origin = {0, 0};
    DPtoLP(mem, &origin, 1);
    BitBlt(dc, x, y, size.x, size.y, mem, origin.x, origin.y, SRCAND);
    SelectObject(mem, old);
    DeleteDC(mem);
}

void showAboutVersion(HWND dlg, int id)
{
    char format[512] = "";
    GetDlgItemTextA(dlg, id, format, sizeof format);
    char version[64] = "";
    LoadStringA(appInstance(), IDS_VERSION, version, sizeof version);
    // The control's text is our own resource with one %s for the release.
    char text[512];
    snprintf(text, sizeof text, format, version);
    SetDlgItemTextA(dlg, id, text);
}

void drawRaisedBorder(HWND window, HDC dc, int w)
{
    RECT r;
    GetClientRect(window, &r);
    // Right and bottom lie just outside the client area and are clipped: at width 100 and w = 2
    // the inner edge is 98, so columns 98 and 99 show.
    POINT dark[] = {{r.right, r.top},
                    {r.right, r.bottom},
                    {r.left, r.bottom},
                    {r.left + w, r.bottom - w},
                    {r.right - w, r.bottom - w},
                    {r.right - w, r.top + w},
                    {r.right, r.top}};
    fillPolygon(dc, dark, 7, kDarkGrey);
    // The slanted corner edges run one pixel inside those of the dark shape, so the two colours
    // meet there without overlapping.
    POINT light[] = {{r.left, r.top},
                     {r.right - 1, r.top},
                     {r.right - w - 1, r.top + w},
                     {r.left + w - 1, r.top + w},
                     {r.left + w - 1, r.bottom - w},
                     {r.left, r.bottom - 1},
                     {r.left, r.top}};
    fillPolygon(dc, light, 7, kWhite);
}

void drawEtchedFrame(HWND window, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    // The reduction leaves room for the shifted second frame: in a client area 100 wide the grey
    // covers columns 0 to 97 and the white 1 to 98. White is drawn last and wins where they cross.
    r.right -= 2;
    r.bottom -= 2;
    HBRUSH dark = CreateSolidBrush(kDarkGrey);
    FrameRect(dc, &r, dark);
    DeleteObject(dark);
    OffsetRect(&r, 1, 1);
    HBRUSH light = CreateSolidBrush(kWhite);
    FrameRect(dc, &r, light);
    DeleteObject(light);
}
