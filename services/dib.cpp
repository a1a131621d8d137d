/*
 * Checks, measures, builds and copies packed DIBs. The measuring functions read header fields
 * without testing them, so bytes from outside have to pass checkDib first; it limits the colour
 * count before it calls dibBitsOffset itself. bitmapToDib lays out its block the way those
 * functions measure it, so the result can go to createDibPalette or copyDibToClipboard once it is
 * locked. Returned handles belong to the caller, while data the clipboard accepts belongs to the
 * system.
 */
#include "services/dib.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "services/picture.h"

namespace {

constexpr DWORD coreHeaderSize = 12;
constexpr long largestSide = 30000;
constexpr int64_t mostPixels = int64_t(1) << 25;

// Core and info headers both begin with a DWORD holding their own size, so this read is valid
// before the kind of header is known.
DWORD headerSize(const void* dib) { return static_cast<const BITMAPINFOHEADER*>(dib)->biSize; }

bool isCore(const void* dib) { return headerSize(dib) == coreHeaderSize; }

bool knownHeaderSize(DWORD size)
{
    // Core, info, the two undocumented extensions with masks, and versions 4 and 5.
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}   // namespace

// Rounds the row's bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 gives 4 units, so 16 bytes.
long dibRowSize(long width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

int dibBitCount(const void* dib)
{
    if (isCore(dib))
        return static_cast<const BITMAPCOREHEADER*>(dib)->bcBitCount;
    return static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount;
}

int dibColourCount(const void* dib)
{
    int bits = dibBitCount(dib);
    if (!isCore(dib)) {
        DWORD used = static_cast<const BITMAPINFOHEADER*>(dib)->biClrUsed;
        if (used)
            return (int)used;
    }
    return bits <= 8 ? 1 << bits : 0;
}

long dibBitsOffset(const void* dib)
{
    // Core tables hold 3 bytes an entry and the others 4, so an 8-bit DIB with a full table has
    // its rows at 12 + 768 = 780 or, with a 40-byte header, at 40 + 1024 = 1064.
    if (isCore(dib))
        return (long)coreHeaderSize + 3L * dibColourCount(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    long offset = (long)header->biSize;
    // Only the plain info header keeps its masks after itself; later versions hold them.
    if (header->biSize == sizeof(BITMAPINFOHEADER) && header->biCompression == BI_BITFIELDS)
        offset += 3 * sizeof(DWORD);
    return offset + 4L * dibColourCount(dib);
}

unsigned char* findDibBits(void* dib) { return static_cast<unsigned char*>(dib) + dibBitsOffset(dib); }

int checkDib(const void* dib, long count)
{
    // Four bytes are the least that hold the size field read next.
    if (!dib || count < 4)
        return PICTURE_ERR_CORRUPT;
    DWORD size = headerSize(dib);
    if (!knownHeaderSize(size))
        return PICTURE_ERR_UNSUPPORTED;
    // The whole header must lie inside the bytes before its other fields are read below.
    if ((int64_t)size > count)
        return PICTURE_ERR_CORRUPT;
    int64_t width, height;
    int bits, planes;
    DWORD compression = BI_RGB, sizeImage = 0, used = 0;
    if (isCore(dib)) {
        const auto* core = static_cast<const BITMAPCOREHEADER*>(dib);
        width = core->bcWidth;
        height = core->bcHeight;
        planes = core->bcPlanes;
        bits = core->bcBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
            return PICTURE_ERR_CORRUPT;
    } else {
        const auto* info = static_cast<const BITMAPINFOHEADER*>(dib);
        width = info->biWidth;
        height = info->biHeight;
        planes = info->biPlanes;
        bits = info->biBitCount;
        compression = info->biCompression;
        sizeImage = info->biSizeImage;
        used = info->biClrUsed;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return PICTURE_ERR_CORRUPT;
        switch (compression) {
        case BI_RGB: break;
        case BI_RLE8:
            // Run-length rows are stored bottom-up only, so a negative height, which means
            // top-down, cannot go with them.
            if (bits != 8 || height < 0)
                return PICTURE_ERR_CORRUPT;
            break;
        case BI_RLE4:
            if (bits != 4 || height < 0)
                return PICTURE_ERR_CORRUPT;
            break;
        case BI_BITFIELDS:
            if (bits != 16 && bits != 32)
                return PICTURE_ERR_CORRUPT;
            break;
        default: return PICTURE_ERR_UNSUPPORTED;   // JPEG or PNG inside a BMP, and unknown forms
        }
        // A table longer than the depth can index, or absurdly long above 8 bits.
        if (used > (bits <= 8 ? (1u << bits) : 256u))
            return PICTURE_ERR_CORRUPT;
    }
    if (planes != 1 || width <= 0 || height == 0)
        return PICTURE_ERR_CORRUPT;
    // In 64 bits the lowest 32-bit height can be negated and width times rows cannot overflow.
    int64_t rows = height < 0 ? -height : height;
    if (width > largestSide || rows > largestSide || width * rows > mostPixels)
        return PICTURE_ERR_TOOLARGE;
    // Comes after the limit on the colour count, which keeps the table size from overflowing the
    // offset.
    int64_t offset = dibBitsOffset(dib);
    if (offset > count)
        return PICTURE_ERR_CORRUPT;
    // Run-length data has no fixed row size, so its length has to come from the header; a zero
    // there is refused below.
    int64_t pixels = compression == BI_RLE8 || compression == BI_RLE4 ? (int64_t)sizeImage
                                                                      : dibRowSize((long)width, bits) * rows;
    if (pixels <= 0 || pixels > count - offset)
        return PICTURE_ERR_CORRUPT;
    return 0;
}

HGLOBAL bitmapToDib(HBITMAP bitmap, HPALETTE palette)
{
    BITMAP description{};
    if (!bitmap || !GetObjectA(bitmap, sizeof description, &description))
        return nullptr;
    int depth = description.bmPlanes * description.bmBitsPixel;
    // Rounds up to a depth with a colour table, or takes 24 bits beyond 8: depth 2 becomes 4,
    // while 16 and 32 become 24.
    int bits = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = (WORD)bits;
    header.biSizeImage = (DWORD)(dibRowSize(description.bmWidth, bits) * description.bmHeight);
    int colours = bits <= 8 ? 1 << bits : 0;
    HGLOBAL block = GlobalAlloc(GHND, sizeof header + colours * sizeof(RGBQUAD) + header.biSizeImage);
    if (!block)
        return nullptr;
    auto* dib = static_cast<unsigned char*>(GlobalLock(block));
    memcpy(dib, &header, sizeof header);
    HDC dc = GetDC(nullptr);
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    // GetDIBits fills the colour table behind the header and puts the rows at the given address;
    // as biClrUsed is 0 the table has its full length, so the address agrees with dibBitsOffset.
    int lines = GetDIBits(dc, bitmap, 0, (UINT)description.bmHeight, dib + sizeof header + colours * sizeof(RGBQUAD),
                          reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    if (oldPalette)
        SelectPalette(dc, oldPalette, FALSE);
    ReleaseDC(nullptr, dc);
    GlobalUnlock(block);
    if (!lines) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

HGLOBAL copyGlobalMemory(HGLOBAL block)
{
    if (!block)
        return nullptr;
    // GlobalSize may exceed the size first asked for, and the copy takes over the larger figure.
    SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (from && to)
        memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(block);
    if (!from || !to) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

HPALETTE createDibPalette(const void* dib)
{
    // As many entries as the table holds: the depth's full count could read past it.
    int count = dibColourCount(dib);
    if (count <= 0 || count > 256)
        return nullptr;
    // LOGPALETTE already contains one entry, so the block has room for one more than is filled.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = (WORD)count;
    // Steps to the table by the same rule as dibBitsOffset: past the header, then past three masks
    // if they follow it.
    const auto* table = static_cast<const unsigned char*>(dib) + headerSize(dib);
    if (!isCore(dib) && headerSize(dib) == sizeof(BITMAPINFOHEADER) &&
        static_cast<const BITMAPINFOHEADER*>(dib)->biCompression == BI_BITFIELDS)
        table += 3 * sizeof(DWORD);
    int step = isCore(dib) ? 3 : 4;
    for (int i = 0; i < count; i++) {
        const unsigned char* entry = table + i * step;   // blue, green, red
        palette->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(palette);
}

bool copyDibToClipboard(HWND window, const void* dib, long byteCount)
{
    HDC dc = GetDC(window);
    HPALETTE palette = nullptr, oldPalette = nullptr;
    // Deeper bitmaps get no palette; at 8 bits or fewer a missing one ends the call before the
    // clipboard is touched.
    if (dibBitCount(dib) <= 8) {
        palette = createDibPalette(dib);
        if (!palette) {
            ReleaseDC(window, dc);
            return false;
        }
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    HBITMAP bitmap = CreateDIBitmap(dc, static_cast<const BITMAPINFOHEADER*>(dib), CBM_INIT,
                                    findDibBits(const_cast<void*>(dib)), static_cast<const BITMAPINFO*>(dib),
                                    DIB_RGB_COLORS);
    if (oldPalette)
        SelectPalette(dc, oldPalette, FALSE);
    bool done = false;
    if (bitmap) {
        if (!window || OpenClipboard(window)) {
            if (window)
                EmptyClipboard();
            SetClipboardData(CF_BITMAP, bitmap);
            if (palette) {
                SetClipboardData(CF_PALETTE, palette);
                // The clipboard owns the palette once it is set, so the variable is cleared to
                // keep the DeleteObject below from destroying it.
                palette = nullptr;
            }
            if (byteCount > 0) {
                if (HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T)byteCount)) {
                    memcpy(GlobalLock(copy), dib, (size_t)byteCount);
                    GlobalUnlock(copy);
                    // An accepted block belongs to the system; only a refused one is still ours to
                    // free.
                    if (!SetClipboardData(CF_DIB, copy))
                        GlobalFree(copy);
                }
            }
            if (window)
                CloseClipboard();
            done = true;
        } else {
            DeleteObject(bitmap);
        }
    }
    if (palette)
        DeleteObject(palette);
    ReleaseDC(window, dc);
    return done;
}
