// The picture field of a sheet dialog: a child window of class KTXPicture that shows the
// picture its DlgItem holds. The sheet dialog window creates it and keeps the field at
// window long 30 (0 until then); the field owns the picture, the window owns nothing.
#pragma once
#include <windows.h>

struct DlgItem;

inline constexpr const char* kPictureClassName = "KTXPicture";
// Window extra bytes of the class; the field is the 32-bit value at kPictureItemLong.
inline constexpr int kPictureWindowExtraBytes = 34;
inline constexpr int kPictureItemLong = 30;

// Registers KTXPicture; false when it cannot be registered.
bool registerPictureWindowClass();

// Paints the field's picture centred in the client area, at its own size or shrunk to
// fit with its proportions, over the window colour; WM_PRINTCLIENT paints the same into
// the DC it is given. The picture is decoded at its first paint and kept with the field.
// One that cannot be decoded draws nothing and is reported once, after that paint
// ("The picture %s cannot be read: %s"); the window never tries those bytes again.
// A field without a picture shows "Click here for picture options."; a press of either
// mouse button opens the field's menu (windows/tools/picturefieldmenu.h), whose commands the
// window carries out.
LRESULT CALLBACK pictureWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The field a picture window shows, or null.
DlgItem* pictureWindowItem(HWND window);
