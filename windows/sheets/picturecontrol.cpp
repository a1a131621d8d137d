/*
 * Paints the picture field's child window and hands its mouse presses and commands to the field's
 * menu. Both paint messages go through paintPicture, which takes the DlgItem from the window's
 * extra bytes and draws the hint, the decoded picture or, for refused bytes, nothing. A failed
 * decode is noted in refusedPictures and a message is posted, so that reportRefusedPicture speaks
 * up only after the painting has ended. The note lives until WM_NCDESTROY.
 */
#include "windows/sheets/picturecontrol.h"

#include <map>

#include "model/sheet.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/picture.h"
#include "windows/tools/picturefieldmenu.h"

namespace {

// Posted by a paint that could not decode the picture: the report waits until the
// painting is over, since a message box must not run inside WM_PAINT or WM_PRINTCLIENT.
constexpr UINT kMsgReportRefusedPicture = WM_USER + 1;

// The bytes a window could not decode, and why. Matching bytes are neither decoded nor
// reported again, however often the window is painted; a field given other bytes is
// tried afresh.
struct RefusedPicture {
    const unsigned char* bytes = nullptr;
    long byteCount = 0;
    int error = 0;
};
// Keyed by window, with one entry for each: a later failure in the same window overwrites the
// earlier one.
std::map<HWND, RefusedPicture> refusedPictures;

bool isRefused(HWND window, const PictureData& picture)
{
    // Compares the address and length of the bytes, not their content, so the test costs next to
    // nothing at each paint.
    auto it = refusedPictures.find(window);
    return it != refusedPictures.end() && it->second.bytes == picture.bytes &&
           it->second.byteCount == picture.byteCount;
}

// The hint of a field without a picture, in the font of its dialog window.
void paintHint(HWND window, HDC dc)
{
    // WM_GETFONT answers null when the dialog window was never given a font, hence the fallback to
    // the interface font.
    HFONT font = (HFONT)SendMessageA(GetParent(window), WM_GETFONT, 0, 0);
    if (!font)
        font = appState.dialogFont;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT client;
    GetClientRect(window, &client);
    DrawTextA(dc, "Click here for picture options.", -1, &client, DT_WORDBREAK | DT_CENTER);
    if (old)
        SelectObject(dc, old);
}

void paintPicture(HWND window, HDC dc)
{
    DlgItem* item = pictureWindowItem(window);
    if (!item)
        return;
    if (!item->picture.bytes) {
        paintHint(window, dc);
        return;
    }
    PictureData& picture = item->picture;
    if (isRefused(window, picture))
        return;
    int error = 0;
    if (!decodePicture(&picture, &error)) {
        refusedPictures[window] = {picture.bytes, picture.byteCount, error};
        // Posting returns at once, and the message is taken from the queue once the paint handler
        // is done.
        PostMessageA(window, kMsgReportRefusedPicture, 0, 0);
        return;
    }
    RECT client;
    GetClientRect(window, &client);
    drawPicture(dc, &picture, 0, 0, client.right, client.bottom, false, true, true);
}

void reportRefusedPicture(HWND window)
{
    auto it = refusedPictures.find(window);
    DlgItem* item = pictureWindowItem(window);
    // Either may be gone by the time the posted message arrives, and then there is nothing to
    // report.
    if (it == refusedPictures.end() || !item)
        return;
    char reason[160];
    showMessage("The picture %s cannot be read: %s", item->name ? item->name : "",
                getPictureErrorText(it->second.error, reason, sizeof reason));
}

}   // namespace

bool registerPictureWindowClass()
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = pictureWndProc;
    // The class reserves 34 bytes because the 4-byte field value starts at offset 30: 30 + 4 = 34.
    wc.cbWndExtra = kPictureWindowExtraBytes;
    wc.hInstance = appInstance();
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kPictureClassName;
    return RegisterClassA(&wc) != 0;
}

DlgItem* pictureWindowItem(HWND window)
{
    return window ? reinterpret_cast<DlgItem*>((LONG_PTR)GetWindowLongA(window, kPictureItemLong)) : nullptr;
}

LRESULT CALLBACK pictureWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: SetWindowLongA(window, kPictureItemLong, 0); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paintPicture(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // BeginPaint has the background erased with the class brush, but a DC passed in from
        // outside has to be filled here when the sender asks for it.
        if (lParam & PRF_ERASEBKGND) {
            RECT client;
            GetClientRect(window, &client);
            FillRect((HDC)wParam, &client, GetSysColorBrush(COLOR_WINDOW));
        }
        paintPicture(window, (HDC)wParam);
        return 0;
    case kMsgReportRefusedPicture: reportRefusedPicture(window); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (DlgItem* item = pictureWindowItem(window))
            showPicturePopup(window, {(short)LOWORD(lParam), (short)HIWORD(lParam)}, item);
        return 0;
    case WM_COMMAND:
        // A command the menu code does not take falls through to DefWindowProcA.
        if (DlgItem* item = pictureWindowItem(window); item && runPictureCommand(window, item, LOWORD(wParam)))
            return 0;
        break;
    // Windows can reuse a handle, and a new window must not inherit the refusal of an old one.
    case WM_NCDESTROY: refusedPictures.erase(window); break;
    default: break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}
