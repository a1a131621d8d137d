#include "windows/gamesystems/readdatasheetdialog.h"

#include <string>

#include "model/gamesystem.h"
#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/modaldialog.h"
#include "services/picture.h"
#include "services/windowutil.h"

namespace {

// What the window's centred place follows: the frame's rectangle (none without a
// frame) and the full-screen size, which follows the work area. The work area is asked
// for, not the full-screen size: under Wine that costs a microsecond, the full-screen
// size up to a millisecond.
struct CentringBasis {
    RECT frame{};
    RECT workArea{};
    bool operator==(const CentringBasis& o) const
    {
        return EqualRect(&frame, &o.frame) && EqualRect(&workArea, &o.workArea);
    }
};

// What the window shows besides its controls, and what it was last given. Under Wine
// every call that changes a window costs about a millisecond, a data sheet read makes
// several, and one character sheet may read many data sheets: texts and positions
// that would not change are not set again.
struct LogoWindow {
    PictureData* picture = nullptr;
    HPALETTE palette = nullptr;
    // The texts of the copyright and title controls: what this read wants shown, and what the
    // control holds (unknown until first set).
    std::string wanted[2], held[2];
    bool heldKnown[2] = {false, false};
    // Shown by the read that holds the window: texts then go to the controls at once.
    bool shownByRead = false;
    // A hide has been posted and not yet handled.
    bool hidePending = false;
    // The frame (or screen) and window rectangles when last centred.
    bool centred = false;
    CentringBasis centredOver;
    RECT centredAt{};
};

HWND keptDialog = nullptr;

// Posted by a read that ends to its window, which hides when it is still kept by then.
constexpr UINT WM_DATASHEET_HIDE = WM_USER + 2;

void hideNow(HWND dialog)
{
    // Shown without activation, the window is hidden without ShowWindow's activation
    // work too (a fifth of a millisecond a read under Wine); were it active after all,
    // ShowWindow passes activation on.
    if (GetActiveWindow() == dialog) {
        ShowWindow(dialog, SW_HIDE);
        // Wine passes activation on through the foreground window, which another
        // program may hold; then it is handed to the owner here.
        if (GetActiveWindow() == dialog)
            SetActiveWindow(GetWindow(dialog, GW_OWNER));
    } else
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

LogoWindow* logoWindow(HWND dialog) { return reinterpret_cast<LogoWindow*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

int textSlot(int control) { return control == IDC_DATASHEET_COPYRIGHT ? 0 : control == IDC_DATASHEET_TITLE ? 1 : -1; }

CentringBasis centringBasis()
{
    CentringBasis b;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &b.workArea, 0);
    if (appState.frameWindow)
        GetWindowRect(appState.frameWindow, &b.frame);
    return b;
}

void centreAndNote(HWND dialog, LogoWindow* w)
{
    centerOverFrame(dialog);
    if (!w)
        return;
    w->centredOver = centringBasis();
    w->centred = GetWindowRect(dialog, &w->centredAt) != 0;
}

// Puts the wanted texts into the controls that do not hold them yet.
void applyTexts(HWND dialog, LogoWindow* w)
{
    for (int slot = 0; slot < 2; slot++)
        if (!w->heldKnown[slot] || w->held[slot] != w->wanted[slot]) {
            SetDlgItemTextA(dialog, slot == 0 ? IDC_DATASHEET_COPYRIGHT : IDC_DATASHEET_TITLE, w->wanted[slot].c_str());
            w->held[slot] = w->wanted[slot];
            w->heldKnown[slot] = true;
        }
}

// Draws the logo over the place of its control.
void drawLogo(HDC dc, HWND dialog, LogoWindow* w)
{
    HWND control = GetDlgItem(dialog, IDC_DATASHEET_LOGO);
    if (!w || !w->picture || !w->picture->bytes || !control)
        return;
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    HPALETTE oldPalette = w->palette ? SelectPalette(dc, w->palette, FALSE) : nullptr;
    if (w->palette)
        RealizePalette(dc);
    drawPicture(dc, w->picture, r.left, r.top, r.right - r.left, r.bottom - r.top, false, true, true);
    if (oldPalette)
        SelectPalette(dc, oldPalette, FALSE);
}

void paintLogo(HWND dialog, LogoWindow* w)
{
    // The logo control paints its blank background first, so that the picture drawn
    // over its place is not painted over by it afterwards.
    if (HWND control = GetDlgItem(dialog, IDC_DATASHEET_LOGO)) {
        InvalidateRect(control, nullptr, TRUE);
        UpdateWindow(control);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    drawLogo(dc, dialog, w);
    EndPaint(dialog, &ps);
}

}   // namespace

INT_PTR CALLBACK readDataSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LogoWindow* w = logoWindow(dialog);
    switch (message) {
    case WM_INITDIALOG:
        w = new LogoWindow();
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(w));
        centreAndNote(dialog, w);
        return TRUE;
    case WM_DATASHEET_LOGO:
        if (w) {
            w->picture = reinterpret_cast<PictureData*>(lParam);
            if (w->palette)
                DeleteObject(w->palette);
            w->palette = nullptr;
            if (w->picture && w->picture->bytes && w->picture->bitDepth <= 8) {
                w->palette = createPicturePalette(w->picture);
                if (w->palette) {
                    HDC dc = GetDC(dialog);
                    HPALETTE old = SelectPalette(dc, w->palette, FALSE);
                    RealizePalette(dc);
                    SelectPalette(dc, old, FALSE);
                    ReleaseDC(dialog, dc);
                }
            }
        }
        return TRUE;
    case WM_DATASHEET_HIDE:
        if (w) {
            w->hidePending = false;
            if (keptDialog == dialog && IsWindowVisible(dialog))
                hideNow(dialog);
        }
        return TRUE;
    case WM_PAINT:
        if (w && w->picture && w->picture->bytes) {
            paintLogo(dialog, w);
            return TRUE;
        }
        break;
    case WM_PRINTCLIENT:
        if (w && w->picture && w->picture->bytes) {
            drawLogo((HDC)wParam, dialog, w);
            return TRUE;
        }
        break;
    case WM_PALETTECHANGED:
        if ((HWND)wParam == dialog)
            return TRUE;
        [[fallthrough]];
    case WM_QUERYNEWPALETTE:
        if (w && w->palette) {
            HDC dc = GetDC(dialog);
            HPALETTE old = SelectPalette(dc, w->palette, FALSE);
            UINT changed = RealizePalette(dc);
            SelectPalette(dc, old, FALSE);
            ReleaseDC(dialog, dc);
            if (changed)
                InvalidateRect(dialog, nullptr, TRUE);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (w) {
            if (w->palette)
                DeleteObject(w->palette);
            delete w;
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
        }
        break;
    }
    return defaultDlgProc(dialog, message, wParam, lParam);
}

HWND openDataSheetDialog()
{
    HWND dialog = keptDialog;
    keptDialog = nullptr;
    if (dialog && IsWindow(dialog) && GetWindow(dialog, GW_OWNER) == appState.frameWindow) {
        // Centred again only when the frame, the screen or the window moved since.
        LogoWindow* w = logoWindow(dialog);
        RECT at;
        if (!w || !w->centred || !(w->centredOver == centringBasis()) || !GetWindowRect(dialog, &at) ||
            !EqualRect(&w->centredAt, &at))
            centreAndNote(dialog, w);
        if (w) {
            w->wanted[0].clear(), w->wanted[1].clear();
            // Still up from the read before, it shows this read's texts from the start.
            w->shownByRead = IsWindowVisible(dialog) != 0;
        }
        return dialog;
    }
    if (dialog && IsWindow(dialog))
        DestroyWindow(dialog);
    return CreateDialogParamA(appInstance(), "readDataSheetDlg", appState.frameWindow, readDataSheetDlgProc, 0);
}

void closeDataSheetDialog(HWND dialog)
{
    if (!dialog)
        return;
    LogoWindow* w = logoWindow(dialog);
    if (keptDialog || !w || w->picture) {
        DestroyWindow(dialog);
        return;
    }
    // The texts stay until the next read shows the window with texts of its own. The
    // window is hidden once waiting messages are next handled: reads that follow one
    // another (start-up, a character sheet's data sheets) keep it up, as one progress
    // window, in place of hiding, showing and repainting it for each (three
    // milliseconds a read under Wine).
    w->shownByRead = false;
    if (IsWindowVisible(dialog) && !w->hidePending) {
        w->hidePending = PostMessageA(dialog, WM_DATASHEET_HIDE, 0, 0) != 0;
        if (!w->hidePending)
            hideNow(dialog);
    }
    keptDialog = dialog;
}

void setDataSheetDialogText(HWND dialog, int control, const char* text)
{
    LogoWindow* w = dialog ? logoWindow(dialog) : nullptr;
    int slot = textSlot(control);
    if (!w || slot < 0) {
        if (dialog)
            SetDlgItemTextA(dialog, control, text ? text : "");
        return;
    }
    w->wanted[slot] = text ? text : "";
    if (w->shownByRead)
        applyTexts(dialog, w);
}

void showDataSheetDialog(HWND dialog)
{
    if (!dialog)
        return;
    LogoWindow* w = logoWindow(dialog);
    if (w) {
        applyTexts(dialog, w);
        w->shownByRead = true;
    }
    // Still up from the read before, the window needs only its changed texts painted.
    if (!IsWindowVisible(dialog))
        ShowWindow(dialog, SW_SHOWNA);
    UpdateWindow(dialog);
}

void destroyKeptDataSheetDialog()
{
    if (keptDialog && IsWindow(keptDialog))
        DestroyWindow(keptDialog);
    keptDialog = nullptr;
}

void showDataSheetLogo(HWND dialog, const GameSystem* gs, const char* logoName, PictureData* logo, bool hasTitle,
                       bool hasCopyright)
{
    char path[260];
    if (!findOnSearchPathBuf(gs, logoName, path, sizeof path))
        return;
    // Decoded before anything is laid out: a picture that cannot be shown changes nothing.
    PictureData read{};
    if (!readPictureFile(path, &read) || !decodePicture(&read)) {
        freePicture(&read);
        return;
    }
    freePicture(logo);
    *logo = read;
    // The layout measures the copyright text: the control must hold this read's.
    if (LogoWindow* w = logoWindow(dialog))
        applyTexts(dialog, w);
    SendMessageA(dialog, WM_DATASHEET_LOGO, 0, reinterpret_cast<LPARAM>(logo));

    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    int frameX = (window.right - window.left) - client.right;
    int frameY = (window.bottom - window.top) - client.bottom;
    int screenW = GetSystemMetrics(SM_CXFULLSCREEN), screenH = GetSystemMetrics(SM_CYFULLSCREEN);
    int width = logo->width, height = logo->height < 0 ? -logo->height : logo->height;
    if (width < client.right)
        width = client.right;
    if (width > screenW - frameX)
        width = screenW - frameX;

    HWND title = GetDlgItem(dialog, IDC_DATASHEET_TITLE), copyright = GetDlgItem(dialog, IDC_DATASHEET_COPYRIGHT);
    RECT titleRect{};
    if (title)
        GetWindowRect(title, &titleRect);
    int titleH = hasTitle ? titleRect.bottom - titleRect.top : 0;
    int copyrightH = 0;
    if (hasCopyright && copyright) {
        int length = GetWindowTextLengthA(copyright);
        std::string text((size_t)length + 1, '\0');
        GetWindowTextA(copyright, text.data(), length + 1);
        HDC dc = GetDC(copyright);
        HGDIOBJ old = SelectObject(dc, appState.dialogFont ? (HGDIOBJ)appState.dialogFont
                                                           : GetStockObject(DEFAULT_GUI_FONT));
        RECT measure{0, 0, width - 7, 0};
        DrawTextA(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(copyright, dc);
        copyrightH = measure.bottom;
    }
    int below = (hasTitle ? 8 + titleH : 0) + (hasCopyright ? (hasTitle ? 16 : 8) + copyrightH : 0);
    if (height + below + frameY > screenH && height > 0) {
        int fit = screenH - below - frameY;
        if (fit < 1)
            fit = 1;
        width = width * fit / height;
        height = fit;
    }
    if (width + frameX > screenW && width > 0) {
        int fit = screenW - frameX;
        height = height * fit / width;
        width = fit;
    }
    HWND picture = GetDlgItem(dialog, IDC_DATASHEET_LOGO);
    if (picture)
        MoveWindow(picture, 0, 0, width, height, FALSE);
    int y = height;
    if (title) {
        ShowWindow(title, hasTitle ? SW_SHOWNA : SW_HIDE);
        if (hasTitle) {
            MoveWindow(title, 0, y + 8, width, titleH, FALSE);
            y += 8 + titleH;
        }
    }
    if (copyright) {
        ShowWindow(copyright, hasCopyright ? SW_SHOWNA : SW_HIDE);
        if (hasCopyright) {
            y += hasTitle ? 16 : 8;
            MoveWindow(copyright, 3, y, width - 7, copyrightH, FALSE);
            y += copyrightH;
        }
    }
    SetWindowPos(dialog, nullptr, 0, 0, width + frameX, y + frameY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centerOverFrame(dialog);
    if (picture)
        ShowWindow(picture, SW_SHOWNA);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
}
