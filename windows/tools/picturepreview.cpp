/*
 * Shows one picture file, or a line of text, in a subclassed control. Loading and drawing are
 * separate: a load replaces the stored picture or message and invalidates the control, and the
 * next paint draws what is stored. The object owns the picture's bytes and frees them before
 * another load and on destruction.
 */
#include "windows/tools/picturepreview.h"

#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"

PicturePreview::PicturePreview(HWND control) : WindowSubclass(control) {}

PicturePreview::~PicturePreview() { freePicture(&picture_); }

void PicturePreview::readPictureFile(const char* path)
{
    showBusyCursor(1);
    freePicture(&picture_);
    // Emptied after the free, so that neither a failed read nor a null path leaves a pointer to
    // freed bytes behind.
    picture_ = PictureData{};
    InvalidateRect(window(), nullptr, TRUE);
    if (path) {
        text_.clear();
        if (!::readPictureFile(path, &picture_)) {
            picture_ = PictureData{};
            DWORD attributes = GetFileAttributesA(path);
            // A folder is a normal selection in a file dialog, so it gets no error text. A path
            // whose attributes cannot be read does.
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                text_ = std::string("Cannot read picture file: ") + findFileName(path);
        }
    }
    showBusyCursor(0);
}

void PicturePreview::paint(HDC dc)
{
    RECT client;
    GetClientRect(window(), &client);
    FillRect(dc, &client, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (picture_.bytes) {
        showBusyCursor(1);
        drawPicture(dc, &picture_, 0, 0, client.right, client.bottom, false, true, true);
        showBusyCursor(0);
    } else if (!text_.empty()) {
        HGDIOBJ oldFont = appState.dialogFont ? SelectObject(dc, appState.dialogFont) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // Centred as a block: measure the wrapped height first.
        RECT measured = client;
        DrawTextA(dc, text_.c_str(), -1, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
        RECT box = client;
        // DrawText centres vertically only for single lines, so the top is worked out: a client
        // height of 200 and a text height of 40 give 80.
        box.top = (client.bottom - (measured.bottom - measured.top)) / 2;
        DrawTextA(dc, text_.c_str(), -1, &box, DT_WORDBREAK | DT_CENTER);
        if (oldFont)
            SelectObject(dc, oldFont);
    }
}

LRESULT PicturePreview::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paint((HDC)wParam); return 0;
    // Reports the background as erased, because paint fills the whole client area itself; erasing
    // first would make it flicker.
    case WM_ERASEBKGND: return 1;
    default: return WindowSubclass::handleMessage(window, msg, wParam, lParam);
    }
}
