// Pictures used as backgrounds and button faces of sheet dialogs, shared by reference
// count through one program-wide list (a file is decoded once however many dialogs use it).
#pragma once
#include "services/picture.h"

struct SkinPicture {
    SkinPicture* next;     // program-wide list
    int refCount;          // holders of this picture
    char* fileName;        // owned; the file the picture came from
    PictureData picture;   // the picture itself
};

// The program-wide list of skin pictures.
extern SkinPicture* skinPictures;

// Drops one reference; when none is left and the record is in the program-wide list,
// unlinks it and frees it with its file name and picture. Null does nothing.
void releaseSkinPicture(SkinPicture* skin);
