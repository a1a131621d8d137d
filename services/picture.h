// A picture in memory: the raw bytes of its image file and, once decoded, its image.
// Picture fields of sheet dialogs, data sheet logos and dialog skins hold one.
#pragma once
#include <windows.h>

struct PictureData {
    unsigned char* bytes;   // the raw file bytes (owned), or null
    long byteCount;         // number of raw bytes
    int kind;               // image format of the bytes
    int width, height;      // size in pixels
    int bitDepth;           // bits per pixel
    HBITMAP image;          // the decoded image, or null
    int decoded;            // non-zero while `image` holds the decoded picture
};

// Frees the raw bytes (clearing the link) and releases a decoded image (clearing the
// decoded flag). The record itself is not freed.
void freePicture(PictureData* picture);
