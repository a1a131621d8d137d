// The menu of a picture field (a click on a KTXPicture window) and the file dialogs
// behind it: paste, copy and delete the picture, read it from a file, save it to a file,
// or choose it from the picture library.
#pragma once
#include <windows.h>

struct Sheet;
struct DlgItem;

// The popup "PicturePopup" for the field (the caller destroys it): Paste is enabled only
// while the clipboard offers a bitmap or a DIB; Copy, Delete and Save As only when the
// field holds a picture.
HMENU makePicturePopup(const DlgItem* item);
// Tracks the popup at the point (the window's client coordinates) and sends the chosen
// command to the window.
void showPicturePopup(HWND window, POINT at, DlgItem* item);
// Carries out a command of the popup on the field; false for an id the menu has not.
bool runPictureCommand(HWND window, DlgItem* item, UINT id);

// Read Picture File: the chosen file replaces the field's picture.
void readPictureFileDlg(Sheet* sheet, HWND window, DlgItem* item);
// Save Picture As: writes the picture in the format the chosen name's extension (else
// the chosen file type) names, suggesting the sheet's name with the picture's extension.
void savePictureAsDlg(Sheet* sheet, HWND window, DlgItem* item);
