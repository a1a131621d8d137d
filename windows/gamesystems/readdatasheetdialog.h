// The progress window a data sheet read shows: the sheet's name or title, its
// copyright and its logo. The data sheet reader reaches it through the model's hooks.
#pragma once
#include <windows.h>

struct GameSystem;
struct PictureData;

// The progress window of a data sheet read ("readDataSheetDlg"; its controls are the
// IDC_DATASHEET_ ids of resources/resource.h).
INT_PTR CALLBACK readDataSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The progress window for a data sheet read, owned by the frame window: the one an
// earlier read left hidden (centred again, as a new one is) when its owner is still the
// frame window, else a new one. Null when it cannot be made.
HWND openDataSheetDialog();
// Ends a read's use of its progress window. One that shows no logo is kept for the next
// read (one at most; making a window costs many times showing one) and hidden when the
// thread's waiting messages are next handled, unless a read has taken it back by then;
// one laid out around a logo is destroyed. A kept window is centred again only when the
// frame, the screen or the window moved, and its texts are the next read's once shown.
void closeDataSheetDialog(HWND dialog);
// Sets the progress window's copyright or name or title text (by control id); a read's
// texts start empty. A window shown by this read (or still up from the read before)
// shows it at once, a hidden one when it is shown (or laid out around a logo); a
// control already holding that text is not set again.
void setDataSheetDialogText(HWND dialog, int control, const char* text);
// Shows the progress window, not activated, with the read's texts, painted at once
// (a window still up from the read before repaints only what changed).
void showDataSheetDialog(HWND dialog);
// Destroys the kept window, if any.
void destroyKeptDataSheetDialog();
// Message that hands the dialog the logo (a PictureData).
constexpr UINT WM_DATASHEET_LOGO = 1025;
// Finds the logo on the game system's search path, reads it and lays the dialog out
// around it; nothing is shown when it cannot be read. The picture is kept in `logo`.
void showDataSheetLogo(HWND dialog, const GameSystem* gs, const char* logoName, PictureData* logo, bool hasTitle,
                       bool hasCopyright);
