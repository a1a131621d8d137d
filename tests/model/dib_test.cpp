/*
 * Builds small device-independent bitmaps in memory and checks that the picture code finds their
 * pixels, makes palettes from their colour tables, converts GDI bitmaps into them and puts them on
 * the clipboard. infoDib and coreDib lay out header, table and rows at 5 by 3 pixels, so the
 * expected offsets can be worked out by hand. The conversion test starts from a DIB section with
 * one red pixel instead. Blocks, palettes and bitmaps that a test receives are released by it,
 * whereas a block fetched from the clipboard is left to the clipboard.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/dib.h"
#include "services/picture.h"
#include "support/clipboardlock.h"

namespace {

// A packed DIB with an info header of the given size (the rest of the header zero), a
// table of `tableEntries` colours and enough zero bytes for its rows.
std::vector<unsigned char> infoDib(int bits, DWORD coloursUsed, int tableEntries, DWORD compression = BI_RGB,
                                   DWORD headerSize = 40)
{
    std::vector<unsigned char> bytes(headerSize);
    BITMAPINFOHEADER header{};
    header.biSize = headerSize;
    header.biWidth = 5;
    header.biHeight = 3;
    header.biPlanes = 1;
    header.biBitCount = (WORD)bits;
    header.biCompression = compression;
    header.biClrUsed = coloursUsed;
    memcpy(bytes.data(), &header, sizeof header);
    // With a 40-byte header the three colour masks follow it as 12 extra bytes; a larger header
    // has room for them inside.
    if (compression == BI_BITFIELDS && headerSize == 40)
        bytes.resize(bytes.size() + 12);
    // Entries are stored blue, green, red, reserved. Entry 2 is therefore 6, 4, 2, 0, three
    // different values that would reveal swapped channels.
    for (int i = 0; i < tableEntries; i++)
        bytes.insert(bytes.end(), {(unsigned char)(i * 3), (unsigned char)(i * 2), (unsigned char)i, 0});
    // Rows are padded to four bytes: at 24 bits, 5 pixels take 15 bytes, stored as 16, so three
    // rows need 48.
    bytes.resize(bytes.size() + dibRowSize(5, bits) * 3);
    return bytes;
}

std::vector<unsigned char> coreDib(int bits)
{
    std::vector<unsigned char> bytes(12);
    BITMAPCOREHEADER header{12, 5, 3, 1, (WORD)bits};
    memcpy(bytes.data(), &header, sizeof header);
    // This header has no field for the number of colours, so the table is always full: 256 entries
    // at 8 bits. Each takes three bytes, without the reserved one, which makes 768.
    int entries = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < entries; i++)
        bytes.insert(bytes.end(), {(unsigned char)i, 0, 0});
    bytes.resize(bytes.size() + dibRowSize(5, bits) * 3);
    return bytes;
}

bool clipboardHas(UINT format)
{
    // Gives false both when the clipboard cannot be opened and when the format is absent, so the
    // caller must not be holding the clipboard itself.
    if (!OpenClipboard(nullptr))
        return false;
    bool has = GetClipboardData(format) != nullptr;
    CloseClipboard();
    return has;
}

}   // namespace

TEST(Dib, PixelsFollowTheHeaderAndTheTableItDescribes)
{
    // The offset is the header size plus masks plus table. Sixteen colours of four bytes make 40 +
    // 64, and a colour count of 0 at 8 bits means the full 256, so 40 + 1024.
    struct Case {
        const char* what;
        std::vector<unsigned char> dib;
        long offset;
    } cases[] = {
        {"24 bits: no table", infoDib(24, 0, 0), 40},
        {"8 bits using 16 colours", infoDib(8, 16, 16), 40 + 64},
        {"8 bits, full table", infoDib(8, 0, 256), 40 + 1024},
        {"1 bit", infoDib(1, 0, 2), 40 + 8},
        {"4 bits using 3", infoDib(4, 3, 3), 40 + 12},
        // Above 8 bits there is no table, whatever 2 to the bit count would say.
        {"16 bits", infoDib(16, 0, 0), 40},
        {"32 bits", infoDib(32, 0, 0), 40},
        {"32 bits with masks", infoDib(32, 0, 0, BI_BITFIELDS), 52},
        {"version 5 header with masks inside", infoDib(32, 0, 0, BI_BITFIELDS, 124), 124},
        {"core 8 bits", coreDib(8), 12 + 768},
        {"core 24 bits", coreDib(24), 12},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(checkDib(c.dib.data(), (long)c.dib.size()), 0);
        EXPECT_EQ(findDibBits(c.dib.data()) - c.dib.data(), c.offset);
    }
    // Bits are rounded up to whole groups of 32: 120 bits give 16 bytes, 5 bits give 4, and 33
    // bits just spill over into 8.
    EXPECT_EQ(dibRowSize(5, 24), 16);
    EXPECT_EQ(dibRowSize(5, 1), 4);
    EXPECT_EQ(dibRowSize(33, 1), 8);
}

TEST(Dib, PaletteHasTheTablesEntries)
{
    std::vector<unsigned char> dib = infoDib(8, 3, 3);
    HPALETTE palette = createDibPalette(dib.data());
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[8]{};
    // Three entries, not the 256 the depth allows: nothing is read past the table.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 8, entries), 3u);
    // The table holds blue first and PALETTEENTRY red first, so entry 2, stored as 6, 4, 2, must
    // come out as red 2, green 4, blue 6.
    EXPECT_EQ(entries[2].peRed, 2);
    EXPECT_EQ(entries[2].peGreen, 4);
    EXPECT_EQ(entries[2].peBlue, 6);
    DeleteObject(palette);

    std::vector<unsigned char> core = coreDib(1);
    core[12 + 3] = 0x11;   // second entry: blue, green, red
    core[12 + 5] = 0x33;
    palette = createDibPalette(core.data());
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(GetPaletteEntries(palette, 0, 8, entries), 2u);
    EXPECT_EQ(entries[1].peRed, 0x33);
    EXPECT_EQ(entries[1].peBlue, 0x11);
    DeleteObject(palette);

    // Without a colour table there is nothing to build a palette from, and null is the answer.
    EXPECT_EQ(createDibPalette(infoDib(24, 0, 0).data()), nullptr);
}

TEST(Dib, BitmapsBecomeDibsOfTheirDepth)
{
    // Depths up to 8 bits are kept, while 16 and 32 both come out as 24.
    struct Case {
        int screenBits;
        int dibBits;
    } cases[] = {{1, 1}, {4, 4}, {8, 8}, {16, 24}, {24, 24}, {32, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenBits);
        // One buffer size serves all the depths: the header plus the largest possible table, 256
        // entries.
        std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof *header;
        header->biWidth = 7;
        header->biHeight = 3;
        header->biPlanes = 1;
        header->biBitCount = (WORD)c.screenBits;
        auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof *header);
        // Red in RGBQUAD order. The paletted depths need this entry, or SetPixel would have no red
        // to match; the others ignore the table.
        table[1] = RGBQUAD{0, 0, 255, 0};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                          nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SetPixel(dc, 0, 0, RGB(255, 0, 0));   // top left
        // GDI allows a bitmap in one device context at a time, so it is taken out before the
        // conversion gets it.
        SelectObject(dc, old);
        DeleteDC(dc);

        HGLOBAL block = bitmapToDib(bitmap, nullptr);
        ASSERT_NE(block, nullptr);
        auto* dib = static_cast<unsigned char*>(GlobalLock(block));
        const auto* made = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
        EXPECT_EQ(made->biBitCount, c.dibBits);
        EXPECT_EQ(made->biWidth, 7);
        EXPECT_EQ(made->biHeight, 3);
        // At 24 bits, 7 pixels take 21 bytes, padded to 24, so the three rows come to 72.
        EXPECT_EQ((long)made->biSizeImage, dibRowSize(7, c.dibBits) * 3);
        EXPECT_EQ(checkDib(dib, (long)GlobalSize(block)), 0);
        if (c.dibBits == 24) {
            const unsigned char* topLeft = findDibBits(dib) + dibRowSize(7, 24) * 2;   // rows go bottom up
            // Pixels are stored blue, green, red, so the red pixel has 255 in its third byte and 0
            // in its first.
            EXPECT_EQ(topLeft[2], 255);
            EXPECT_EQ(topLeft[0], 0);
        }
        GlobalUnlock(block);

        HGLOBAL copy = copyGlobalMemory(block);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GlobalSize(copy), GlobalSize(block));
        EXPECT_EQ(memcmp(GlobalLock(copy), GlobalLock(block), GlobalSize(block)), 0);
        GlobalUnlock(copy);
        GlobalUnlock(block);
        GlobalFree(copy);
        GlobalFree(block);
        DeleteObject(bitmap);
    }
    EXPECT_EQ(bitmapToDib(nullptr, nullptr), nullptr);
    EXPECT_EQ(copyGlobalMemory(nullptr), nullptr);
}

TEST(Dib, ClipboardGetsTheBitmapItsPaletteAndTheBytes)
{
    ClipboardLock lock;
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A byteCount of -1 stands for the real size of the bitmap. With 0 the bitmap itself still
    // arrives, but no CF_DIB block is expected.
    struct Case {
        const char* what;
        std::vector<unsigned char> dib;
        long byteCount;
        bool palette, dibBytes;
    } cases[] = {
        {"24 bits", infoDib(24, 0, 0), -1, false, true},
        {"8 bits", infoDib(8, 4, 4), -1, true, true},
        {"no byte count", infoDib(24, 0, 0), 0, false, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        long count = c.byteCount < 0 ? (long)c.dib.size() : c.byteCount;
        ASSERT_TRUE(copyDibToClipboard(window, c.dib.data(), count));
        EXPECT_TRUE(clipboardHas(CF_BITMAP));
        EXPECT_EQ(clipboardHas(CF_PALETTE), c.palette);
        if (c.dibBytes) {
            ASSERT_TRUE(OpenClipboard(nullptr));
            HGLOBAL block = GetClipboardData(CF_DIB);
            ASSERT_NE(block, nullptr);
            // Compares just the length of the original, since a global block may be larger than
            // what was asked for.
            EXPECT_EQ(memcmp(GlobalLock(block), c.dib.data(), c.dib.size()), 0);
            GlobalUnlock(block);
            CloseClipboard();
        }
    }
    // A clipboard held by someone else cannot take it: that is a failure, not a success.
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::vector<unsigned char> dib = infoDib(24, 0, 0);
    EXPECT_FALSE(copyDibToClipboard(window, dib.data(), (long)dib.size()));
    CloseClipboard();
    DestroyWindow(window);
}
