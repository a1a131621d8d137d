// Packed device-independent bitmaps (DIBs) as the clipboard and global memory hold them:
// a 12-byte core header or an info header of 40 bytes or more, the colour table, then
// the pixel rows.
#pragma once
#include <windows.h>

// Size in bytes of one pixel row: rows are padded to a multiple of 4 bytes.
long dibRowSize(long width, int bitCount);

// Entries of the colour table: the colours-used field when set, else 2, 16 or 256 for 1,
// 4 or 8 bits per pixel and none above (those have no table).
int dibColourCount(const void* dib);

// Bytes before the pixel rows: the header, the three masks of a 40-byte BI_BITFIELDS
// header, and the colour table.
long dibBitsOffset(const void* dib);

// Bits per pixel of a DIB with either header.
int dibBitCount(const void* dib);

// Address of the DIB's pixel rows. The DIB must have been checked (checkDib).
unsigned char* findDibBits(void* dib);

// 0 when `count` bytes hold a usable packed DIB: a known header size, positive width,
// non-zero height, one plane, a bit count of 1, 4, 8, 16, 24 or 32 with a compression
// that fits it, a colour table no longer than the bit count allows, and the header,
// table and pixel rows inside the bytes. Otherwise a negative picture error code.
int checkDib(const void* dib, long count);

// A new packed DIB (movable, zero-filled global memory, not locked) of the bitmap, with
// 1, 4, 8 or 24 bits per pixel as its depth asks, colours taken through the palette when
// one is given. Null for a null or unreadable bitmap.
HGLOBAL bitmapToDib(HBITMAP bitmap, HPALETTE palette);

// A new movable block of the same size and bytes; null for a null handle or no memory.
HGLOBAL copyGlobalMemory(HGLOBAL block);

// A logical palette (version 0x300) of the DIB's colour table, or null when it has no
// table or memory runs out. The caller deletes it.
HPALETTE createDibPalette(const void* dib);

// Puts the DIB on the clipboard as CF_BITMAP, with CF_PALETTE for 8 bits or fewer and,
// when `byteCount` is not 0, a copy of that many bytes as CF_DIB. With a window the
// clipboard is opened, emptied and closed here; without one the caller holds it open.
// False when no device bitmap could be made or the clipboard could not be opened.
bool copyDibToClipboard(HWND window, const void* dib, long byteCount);
