// Pictures used as backgrounds and button faces of sheet dialogs, shared by reference
// count through one program-wide list (a file is decoded once however many dialogs use it).
#pragma once
#include <windows.h>

#include "services/picture.h"

struct Sheet;

struct SkinPicture {
    SkinPicture* next;     // program-wide list, in load order
    int refCount;          // holders of this picture
    char* fileName;        // owned; the path as asked for, every '/' made '\'
    PictureData picture;   // the picture itself, already decoded
};

// The program-wide list of skin pictures.
extern SkinPicture* skinPictures;

// The picture at `path`, shared with every other holder of the same path (compared
// without regard to case or slash direction, at most 259 characters). A path starting
// with '$' is an expression evaluated in the sheet's variables; its error is shown and
// gives null. A new path is found along the search path of the sheet's game system,
// read and decoded here, so drawing never decodes it again. Null for a null path, a
// missing file or a picture that cannot be read or decoded (nothing is cached then).
// The holder releases the result once with releaseSkinPicture.
SkinPicture* loadSkinPicture(Sheet* sheet, const char* path);

// Drops one reference; when none is left and the record is in the program-wide list,
// unlinks it and frees it with its file name and picture. Null does nothing.
void releaseSkinPicture(SkinPicture* skin);

// Frees every entry of the program-wide list whoever holds it (at shutdown, when no
// window is left to draw one).
void freeAllSkinPictures();

// Paints a dialog's skin on a client area of the given size, by the dialog's flags
// (SheetDialog::flags): without DIALOG_NOTILESKIN the picture is repeated at its own size
// from the top left across the area; with it, it is drawn once at the top left,
// stretched to the area's width with DIALOG_STRSKINHORZ and to its height with
// DIALOG_STRSKINVERT. The background under it is the caller's. Null draws nothing.
void drawSkinPicture(HDC dc, SkinPicture* skin, int clientWidth, int clientHeight, DWORD dialogFlags);

// Lets the user pick a picture file under the source directory and writes its path,
// relative to that directory, into the control. A file outside it is refused with a
// message and the control keeps its text; a cancelled choice changes nothing.
void chooseSkinFile(HWND dialog, int controlId);
