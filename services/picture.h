// A picture in memory: the bytes of its image file and, once decoded, its image.
// Picture fields of sheet dialogs, data sheet logos and dialog skins hold one. A record of
// all zero bytes is the empty picture.
//
// Every function that reads bytes from outside (files, sheets, the clipboard) checks them
// before use: a damaged or unsupported picture is refused with an error code (negative,
// for getPictureErrorText) and is never drawn.
#pragma once
#include <windows.h>

#include <cstdio>

// Picture kinds; also the format numbers of the writers.
enum : int {
    PICTURE_NONE = 0,
    PICTURE_BMP = 1,   // a packed DIB: header, colour table, pixels (no file header)
    PICTURE_JPEG = 2,
    PICTURE_GIF = 3,
    PICTURE_PNG = 4,
};

// Error codes of the image layer.
enum : int {
    PICTURE_ERR_WRITE = -2,          // the file written cannot be made
    PICTURE_ERR_FORMAT = -11,        // no such format
    PICTURE_ERR_UNREADABLE = -12,    // the file or the clipboard cannot be read
    PICTURE_ERR_CORRUPT = -13,       // a header is wrong or the data is cut short
    PICTURE_ERR_TOOLARGE = -14,      // sizes beyond what a picture may have
    PICTURE_ERR_UNSUPPORTED = -15,   // a form of the format the layer cannot read or write
    PICTURE_ERR_NOMEMORY = -18,      // memory ran out
};

struct PictureData {
    unsigned char* bytes;   // the stored bytes (owned), or null
    long byteCount;         // number of stored bytes
    int kind;               // PICTURE_*
    int width, height;      // size in pixels; for a DIB the height as stored (negative: top-down)
    int bitDepth;           // bits per pixel
    HBITMAP image;          // decoded image (a top-down 32-bit DIB section), or null
    int decoded;            // non-zero while `image` holds the decoded picture
};

// The kind of the bytes by their signature: JPEG (FF D8 FF, or "JFIF"/"Exif" at 6),
// GIF ("GIF" at 0), PNG ("PNG" at 1); anything else is taken for a packed DIB.
int sniffPictureKind(const unsigned char* bytes, long count);

// Fills an empty record from an image file: a BMP file without its 14-byte file header,
// any other supported file whole. 0 with the record empty (and *error set when given)
// when the file cannot be read, has no known signature or fails readPictureInfo.
int readPictureFile(const char* path, PictureData* picture, int* error = nullptr);

// Clears the record and reads `count` bytes from the file's current position into it,
// then identifies them. 0 for a count of -1 or below, a short read or bytes that fail
// readPictureInfo; the record then holds no bytes.
int readPictureBytes(FILE* file, PictureData* picture, long count, int* error = nullptr);

// Sets kind, width, height and bitDepth from `bytes`/`byteCount`, after checking the
// headers: for a DIB its header size, dimensions, planes, bit count, compression, colour
// table and pixel rows must lie within the bytes; for JPEG, GIF and PNG the platform
// decoder must read the header. 0 with *error set when the bytes are refused; the bytes
// stay where they are.
int readPictureInfo(PictureData* picture, int* error = nullptr);

// Frees the stored bytes (clearing the link) and releases a decoded image (clearing the
// decoded flag). Kind and size stay; the record itself is not freed.
void freePicture(PictureData* picture);

// Makes sure the picture can be drawn: JPEG, GIF and PNG are decoded once into `image`
// and kept there; a DIB is drawn from its bytes and needs nothing. 0 with *error set
// when there is nothing to decode or the decoder fails (nothing is kept then).
int decodePicture(PictureData* picture, int* error = nullptr);

int getPictureWidth(const PictureData* picture);
int getPictureHeight(const PictureData* picture);

// Draws the picture into the box (x, y, boxWidth x boxHeight), decoding it first if
// needed. A picture that fits keeps its own size unless `enlarge` is set; otherwise it is
// scaled to the box, keeping its proportions when `keepAspect` is set. With `centre` the
// result is centred in the box. A picture that cannot be decoded draws nothing (0).
int drawPicture(HDC dc, PictureData* picture, int x, int y, int boxWidth, int boxHeight, bool enlarge, bool centre,
                bool keepAspect);

// A new logical palette for a DIB of 8 bits per pixel or fewer, or null (JPEG, GIF and
// PNG are decoded to true colour and need none). The caller deletes it.
HPALETTE createPicturePalette(PictureData* picture);

// Registers the private clipboard formats "QVJPEG", "QVGIF" and "QVPNG" (their data is
// a picture's stored bytes) and keeps their numbers; called once at start-up, and by the
// clipboard functions below when it was not.
void registerPictureFormats();

// Fills an emptied record from the clipboard, preferring the private formats (JPEG, PNG,
// GIF), then CF_DIB, then CF_BITMAP (with CF_PALETTE when offered). With a window the
// clipboard is opened and closed here; without one the caller holds it open. 0 with the
// record empty when nothing usable is offered or the data is refused by readPictureInfo.
int pastePicture(HWND window, PictureData* picture, int* error = nullptr);

// Puts the picture on the clipboard: a DIB as CF_BITMAP, CF_PALETTE (8 bits or fewer)
// and CF_DIB; a JPEG, GIF or PNG as CF_DIB of its decoded image and its own bytes under
// its private format. With a window the clipboard is opened, emptied and closed here.
int copyPictureToClipboard(HWND window, PictureData* picture);

// Writes the picture as a file of `format` (PICTURE_BMP to PICTURE_PNG); JPEG at quality
// 75, GIF with a palette of the picture's colours (at most 256). 0 with the error text
// in the buffer on failure (an unknown format is code -11).
int writePictureFile(const char* path, PictureData* picture, int format, char* errorText, int errorSize);
// The same into a new locked global memory block exactly the file's length; the caller
// unlocks and frees it. Null with the error text on failure.
void* writePictureBuffer(PictureData* picture, int format, char* errorText, int errorSize);

// The message for an error code of this layer, cut to the buffer; returns the buffer.
char* getPictureErrorText(int code, char* buffer, int size);
