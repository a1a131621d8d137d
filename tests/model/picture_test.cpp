/*
 * Checks the picture services against fixture files and hand-built bytes: telling formats apart,
 * reading, refusing damaged data, drawing into a box, palettes, error texts, writing and clipboard
 * exchange. Most tests put bytes into a PictureData through a file, a buffer or the clipboard,
 * then draw it on a MemoryCanvas and compare pixels. HeldPicture owns the record, so a test that
 * stops at a failed ASSERT still frees it. Records must be read, or given a kind by hand, before
 * they are drawn or written, because the byte constructor only copies. The clipboard tests share
 * the desktop's one clipboard and hold a ClipboardLock while they run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/dib.h"
#include "services/picture.h"
#include "support/clipboardlock.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"

namespace {

// The quad fixtures show red top left, green top right, blue bottom left and white bottom right.
// White is also the background paintedArea ignores, so pictures measured with it must use another
// colour.
constexpr COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);

std::string pictureFixture(const char* name) { return fixturePath("pictures", name); }

// A record holding a copy of the bytes, freed with the test.
struct HeldPicture {
    // Zeroed at once, so the destructor hands freePicture a defined record even when a test never
    // fills it.
    PictureData data{};
    HeldPicture() = default;
    // Fills only the bytes and their count. The kind and size stay zero until readPictureInfo
    // works them out or a test sets them.
    explicit HeldPicture(const std::string& bytes)
    {
        data.bytes = static_cast<unsigned char*>(malloc(bytes.size()));
        memcpy(data.bytes, bytes.data(), bytes.size());
        data.byteCount = (long)bytes.size();
    }
    ~HeldPicture() { freePicture(&data); }
    // A copy would point at the same heap block, and both destructors would then free it.
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;
};

// A packed 24-bit DIB of one colour.
std::string solidDib(int width, int height, COLORREF colour)
{
    // The braces zero the fields not set below, which leaves biCompression at BI_RGB and biClrUsed
    // at 0, meaning plain pixels and no palette.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // DIB rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and occupy 12. The
    // padding stays zero because the line starts as zeros and only pixel bytes are overwritten.
    long row = dibRowSize(width, 24);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    std::string line((size_t)row, '\0');
    for (int x = 0; x < width; x++) {
        // 24-bit DIB pixels are stored blue, green, red, the reverse of the order in the RGB
        // macro's arguments.
        line[x * 3] = (char)GetBValue(colour);
        line[x * 3 + 1] = (char)GetGValue(colour);
        line[x * 3 + 2] = (char)GetRValue(colour);
    }
    // All rows are the same, so it does not matter here that a positive height means bottom-up
    // storage.
    for (int y = 0; y < height; y++)
        bytes += line;
    return bytes;
}

void fill(MemoryCanvas& canvas, int width, int height, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, width, height};
    FillRect(canvas.dc(), &all, brush);
    DeleteObject(brush);
}

// The smallest rectangle holding every pixel that is not white.
RECT paintedArea(const MemoryCanvas& canvas, int width, int height)
{
    // Starts inside out, so the first painted pixel sets all four edges. If nothing is painted,
    // right stays -1, which the damaged-picture tests use as their sign of an untouched canvas.
    RECT area{width, height, -1, -1};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (canvas.pixel(x, y) != white) {
                // LONG is named because x is an int and the edge a long, and std::min cannot
                // deduce one type from the two.
                area.left = std::min<LONG>(area.left, x);
                area.top = std::min<LONG>(area.top, y);
                // Right and bottom are exclusive, as in any RECT: a single pixel at (3, 5) gives
                // {3, 5, 4, 6}.
                area.right = std::max<LONG>(area.right, x + 1);
                area.bottom = std::max<LONG>(area.bottom, y + 1);
            }
    return area;
}

// Compares channel by channel. The byte values are promoted to int before subtracting, so a
// negative difference does not wrap round.
bool closeTo(COLORREF a, COLORREF b, int tolerance)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A GIF with a two-colour table and one frame of four data bytes, whatever sizes it
// declares.
std::string tinyGif(int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    // GIF stores 16-bit numbers low byte first: 30000 is 0x7530 and becomes 0x30, 0x75.
    auto word = [](int v) { return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)}; };
    // The length is given because the literal holds zero bytes, and a plain C string would end at
    // the first one. The same goes for the literals below.
    std::string gif = "GIF89a" + word(screenWidth) + word(screenHeight) + std::string("\x80\0\0", 3);
    gif += std::string("\0\0\0\xFF\xFF\xFF", 6);
    gif += "\x2C" + word(0) + word(0) + word(frameWidth) + word(frameHeight) + std::string(1, '\0');
    gif += std::string("\x02\x04\x84\x1D\x81\x7A\0\x3B", 8);
    return gif;
}

// A COLORREF keeps red in its lowest byte, so the digits read blue, green, red: pure red prints as
// 0000FF.
std::string hex(COLORREF c)
{
    char text[16];
    snprintf(text, sizeof text, "%06lX", (unsigned long)c);
    return text;
}

}   // namespace

// PICTURE_BMP is the answer when no other signature matches, even for empty input, so it does not
// by itself mean the bytes form a valid bitmap. A JPEG is known either by its leading bytes or by
// a name at offset 6, as "xxxxxxExif" shows.
TEST(PictureKind, SignaturesDecideTheKind)
{
    // Literals with zero bytes carry an explicit length. The Exif one is split in two because a
    // hex escape takes in every hex digit after it, so the E would otherwise become part of \x10.
    struct Case {
        std::string bytes;
        int kind;
    } cases[] = {
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), PICTURE_JPEG},
        {std::string("\xFF\xD8\xFF\xE1\x00\x10"
                     "Exif\x00",
                     11),
         PICTURE_JPEG},
        {std::string("\xFF\xD8\xFF\xEE", 4), PICTURE_JPEG},
        // A JPEG whose first segment is a table, with neither name, is still a JPEG.
        {std::string("\xFF\xD8\xFF\xDB\x00\x43", 6), PICTURE_JPEG},
        {"xxxxxxExif", PICTURE_JPEG},
        {"GIF89a", PICTURE_GIF},
        {"GI", PICTURE_BMP},   // too short for the test to pass
        {"\x89PNG\r\n", PICTURE_PNG},
        {"xPN", PICTURE_BMP},
        {"xxxxxxJFI", PICTURE_BMP},
        {std::string("\x28\0\0\0", 4), PICTURE_BMP},
        {"", PICTURE_BMP},
    };
    for (const Case& c : cases) {
        // The byte count, in hex, comes first because several cases hold bytes that do not print.
        SCOPED_TRACE(hex((COLORREF)c.bytes.size()) + " " + c.bytes);
        EXPECT_EQ(sniffPictureKind(reinterpret_cast<const unsigned char*>(c.bytes.data()), (long)c.bytes.size()),
                  c.kind);
    }
}

// Every format read from its file and drawn at its own size shows the four quadrants.
TEST(PictureFile, EveryFormatDecodesToItsPixels)
{
    struct Case {
        const char* name;
        int kind;
        int height;     // as stored
        int bitDepth;   // 0: whatever the codec reports
        int tolerance;
    } cases[] = {
        {"quad24.bmp", PICTURE_BMP, 16, 24, 0},   {"quad8.bmp", PICTURE_BMP, 16, 8, 0},
        {"quad8full.bmp", PICTURE_BMP, 16, 8, 0}, {"quad32topdown.bmp", PICTURE_BMP, -16, 32, 0},
        {"quad.png", PICTURE_PNG, 16, 0, 0},      {"quad.gif", PICTURE_GIF, 16, 0, 0},
        {"quad.jpg", PICTURE_JPEG, 16, 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPicture picture;
        int error = 0;
        // ASSERT rather than EXPECT: the checks below would mean nothing on a record that was not
        // read.
        ASSERT_TRUE(readPictureFile(pictureFixture(c.name).c_str(), &picture.data, &error)) << error;
        EXPECT_EQ(picture.data.kind, c.kind);
        EXPECT_EQ(getPictureWidth(&picture.data), 16);
        // A top-down bitmap keeps its negative height in the record, so callers that need the
        // number of rows must take the absolute value.
        EXPECT_EQ(getPictureHeight(&picture.data), c.height);
        if (c.bitDepth)
            EXPECT_EQ(picture.data.bitDepth, c.bitDepth);
        else
            EXPECT_GT(picture.data.bitDepth, 0);

        MemoryCanvas canvas(20, 20);
        // Near-black rather than white, so that the white quadrant can be told from canvas that
        // was never painted.
        fill(canvas, 20, 20, RGB(9, 9, 9));
        // Drawn from (2, 2), the picture covers 2 to 17 on both axes and its quadrants meet at 10.
        // That puts (5, 5) in red and (14, 5) in green, makes (17, 17) the last pixel inside, and
        // leaves (1, 1) and (18, 18) just outside.
        ASSERT_TRUE(drawPicture(canvas.dc(), &picture.data, 2, 2, 16, 16, false, false, true));
        struct Spot {
            int x, y;
            COLORREF colour;
        } spots[] = {{5, 5, red}, {14, 5, green}, {5, 14, blue}, {14, 14, white}, {3, 3, red}, {17, 17, white}};
        for (const Spot& s : spots)
            EXPECT_TRUE(closeTo(canvas.pixel(s.x, s.y), s.colour, c.tolerance))
                << s.x << "," << s.y << " is " << hex(canvas.pixel(s.x, s.y));
        EXPECT_EQ(canvas.pixel(1, 1), RGB(9, 9, 9));   // nothing outside the picture
        EXPECT_EQ(canvas.pixel(18, 18), RGB(9, 9, 9));
    }
}

TEST(PictureFile, BitmapFilesKeepTheDibWithoutTheirFileHeader)
{
    std::string file = readWholeFile(pictureFixture("quad8.bmp"));
    HeldPicture picture;
    ASSERT_TRUE(readPictureFile(pictureFixture("quad8.bmp").c_str(), &picture.data));
    // 14 bytes is the size of a BITMAPFILEHEADER. The record starts at the info header, the same
    // packed layout that CF_DIB uses.
    ASSERT_EQ(picture.data.byteCount, (long)file.size() - 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture.data.bytes), (size_t)picture.data.byteCount),
              file.substr(14));
    EXPECT_EQ(picture.data.decoded, 0);   // nothing decoded before it is needed
}

// Failure has a contract here: the call returns false, sets a negative error and leaves no bytes
// in the record, whether the file is too short, is not a picture, breaks off or does not exist.
TEST(PictureFile, FilesThatAreNoPictureAreNotRead)
{
    TempFolder folder;
    std::string bmp = readWholeFile(pictureFixture("quad24.bmp"));
    std::string png = readWholeFile(pictureFixture("quad.png"));
    std::string statedTooLong = bmp;
    // Bytes 2 to 5 of a bitmap file hold its size, low byte first, so this changes the lowest byte
    // of that figure.
    statedTooLong[2] = (char)0xFF;   // says the file goes on beyond its end
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than a file header", "BM\x10"},
        {"text", "Just some words, no picture at all."},
        {"bitmap cut short", bmp.substr(0, bmp.size() / 2)},
        {"bitmap stating more than it has", statedTooLong},
        {"PNG cut to its signature", png.substr(0, 16)},
        {"GIF name over rubbish", "GIF89a\x01\x02\x03\x04\x05\x06\x07\x08\x09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("p.bin", c.bytes);
        HeldPicture picture;
        // Starts at 0, so a negative value afterwards can only have come from the call.
        int error = 0;
        EXPECT_FALSE(readPictureFile(folder.file("p.bin").c_str(), &picture.data, &error));
        EXPECT_LT(error, 0);
        EXPECT_EQ(picture.data.bytes, nullptr);
        EXPECT_EQ(picture.data.byteCount, 0);
    }
    HeldPicture missing;
    int error = 0;
    EXPECT_FALSE(readPictureFile(folder.file("absent.png").c_str(), &missing.data, &error));
    EXPECT_LT(error, 0);
}

// Damaged headers are refused before anything reads the pixels, with a message that says
// so, and a refused picture draws nothing.
TEST(PictureBytes, DamagedDibHeadersAreRefused)
{
    std::string good = solidDib(16, 16, red);
    // Overwrites one header field of a good DIB, so each case differs from a valid picture in a
    // single respect. The offsets are those of BITMAPINFOHEADER: 0 size, 4 width, 8 height, 12
    // planes, 14 bit count, 16 compression. Planes and bit count are 16-bit fields and need size
    // 2, or the write would spill into the next field.
    auto with = [&](int offset, long value, int size = 4) {
        std::string bytes = good;
        memcpy(&bytes[(size_t)offset], &value, (size_t)size);
        return bytes;
    };
    // Without the 14-byte file header, offsets count from the info header, as in the 24-bit
    // sample.
    std::string eightBit = readWholeFile(pictureFixture("quad8.bmp")).substr(14);
    // Used with offset 32, biClrUsed, the number of palette entries. The 24-bit sample has no
    // palette, hence the separate 8-bit one.
    auto eight = [&](int offset, long value) {
        std::string bytes = eightBit;
        memcpy(&bytes[(size_t)offset], &value, 4);
        return bytes;
    };
    // The sample has 16 rows of 48 bytes, 768 in all. Width 64 asks for rows of 192 bytes, 3072 in
    // all, so the pixels would run past the buffer. The huge height and palette count also give
    // byte totals too large for 32 bits. 300 palette entries are more than the 256 an 8-bit pixel
    // can address.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"header size 0", with(0, 0)},
        {"header size beyond the bytes", with(0, 1000)},
        {"width 0", with(4, 0)},
        {"negative width", with(4, -16)},
        {"height 0", with(8, 0)},
        {"two planes", with(12, 2, 2)},
        {"bit count 7", with(14, 7, 2)},
        {"JPEG inside", with(16, BI_JPEG)},
        {"unknown compression", with(16, 9)},
        {"rows beyond the bytes", with(4, 64)},
        {"absurd size", with(8, 0x7FFFFFFF)},
        {"run lengths on 24 bits", with(16, BI_RLE8)},
        {"palette longer than 8 bits index", eight(32, 300)},
        {"palette of 2^31 entries", eight(32, 0x7FFFFFFF)},
        {"cut inside the palette", eightBit.substr(0, 50)},
        {"cut inside the header", good.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldPicture picture(c.bytes);
        int error = 0;
        EXPECT_FALSE(readPictureInfo(&picture.data, &error));
        char text[200];
        // Looks for the wording only, because the text ends in a code that may differ from case to
        // case.
        EXPECT_NE(
            std::string(getPictureErrorText(error, text, sizeof text)).find("unsupported or the image is corrupt"),
            std::string::npos)
            << error;
        EXPECT_EQ(picture.data.kind, PICTURE_NONE);

        picture.data.kind = PICTURE_BMP;   // even when told it is a DIB, drawing checks it
        MemoryCanvas canvas(16, 16);
        fill(canvas, 16, 16, white);
        EXPECT_FALSE(drawPicture(canvas.dc(), &picture.data, 0, 0, 16, 16, true, false, false));
        // -1 is paintedArea's starting value: not one pixel changed.
        EXPECT_EQ(paintedArea(canvas, 16, 16).right, -1);
    }
}

// A codec picture may have a plausible header and still fail later, so these cases accept a
// refusal at either stage. What must hold is the outcome: a negative error, no image kept and
// nothing drawn.
TEST(PictureBytes, DamagedCodecPicturesReportAndDrawNothing)
{
    std::string png = readWholeFile(pictureFixture("quad.png"));
    std::string gif = readWholeFile(pictureFixture("quad.gif"));
    std::string jpeg = readWholeFile(pictureFixture("quad.jpg"));
    std::string hugePng = png;
    // The width follows the 8-byte signature and the chunk's 4-byte length and 4-byte type. PNG
    // numbers are stored high byte first, so this is 2147483647.
    memcpy(&hugePng[16], "\x7F\xFF\xFF\xFF", 4);   // width in the image header
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG of an absurd width", hugePng},
        {"GIF cut after its header", gif.substr(0, 13)},
        {"JPEG cut after its markers", jpeg.substr(0, 40)},
        {"PNG bytes under a GIF name", "GIF" + png},
        // A few bytes that declare a frame of thirty million pixels, and a huge screen.
        {"GIF frame larger than its data", tinyGif(30000, 1000, 30000, 1000)},
        {"GIF screen larger than its data", tinyGif(30000, 1100, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldPicture picture(c.bytes);
        int error = 0;
        // The || stops at the first refusal, so decodePicture runs only on a record whose info was
        // accepted, and error holds the code of the stage that failed.
        bool refused = !readPictureInfo(&picture.data, &error) || !decodePicture(&picture.data, &error);
        EXPECT_TRUE(refused);
        EXPECT_LT(error, 0);
        EXPECT_EQ(picture.data.image, nullptr);
        MemoryCanvas canvas(16, 16);
        fill(canvas, 16, 16, white);
        EXPECT_FALSE(drawPicture(canvas.dc(), &picture.data, 0, 0, 16, 16, true, false, false));
        EXPECT_EQ(paintedArea(canvas, 16, 16).right, -1);
    }
}

// A picture may sit in the middle of a larger file, so the read must start at the current position
// and take no more than the count.
TEST(PictureBytes, ReadsExactlyTheCountFromAnOpenFile)
{
    TempFolder folder;
    std::string png = readWholeFile(pictureFixture("quad.png"));
    // Four bytes before and after the PNG show up a read that starts or ends in the wrong place.
    folder.write("sheet.bin", "head" + png + "tail");
    FILE* file = fopen(folder.file("sheet.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    HeldPicture picture;
    EXPECT_FALSE(readPictureBytes(file, &picture.data, -1));
    // Set after the refused call, so the next read starts at the PNG wherever the file position
    // was before.
    fseek(file, 4, SEEK_SET);
    ASSERT_TRUE(readPictureBytes(file, &picture.data, (long)png.size()));
    EXPECT_EQ(picture.data.kind, PICTURE_PNG);
    // The position stops right after the PNG, with "tail" still unread for whoever reads on.
    EXPECT_EQ(ftell(file), 4 + (long)png.size());
    // Past the end: a short read leaves the record empty.
    EXPECT_FALSE(readPictureBytes(file, &picture.data, 100));
    // The record held the PNG until now, so a failed read also drops what was there before.
    EXPECT_EQ(picture.data.bytes, nullptr);
    fclose(file);
}

// The box rules: small pictures keep their size unless enlarged, large ones shrink, with
// or without their proportions, centred when asked.
TEST(PictureDraw, ScalesIntoTheBox)
{
    struct Case {
        int width, height;
        bool enlarge, centre, keepAspect;
        // Edges in the 400 x 400 box, right and bottom exclusive. Centring 100 x 50 gives left
        // (400 - 100) / 2 = 150 and top (400 - 50) / 2 = 175. Enlarged with its proportions it
        // grows by the smaller of 4 and 8, to 400 x 200, with top 100. 800 x 600 shrinks to 400 x
        // 300 even without enlarge. For 3 x 1, the top (400 - 133) / 2 = 133.5 is cut to 133, and
        // 133 + 133 gives the bottom, 266.
        RECT drawn;
    } cases[] = {
        {100, 50, false, true, true, {150, 175, 250, 225}},
        {100, 50, true, true, true, {0, 100, 400, 300}},
        {100, 50, false, false, true, {0, 0, 100, 50}},
        {100, 50, true, false, false, {0, 0, 400, 400}},
        {800, 600, false, true, true, {0, 50, 400, 350}},
        {800, 600, false, true, false, {0, 0, 400, 400}},
        {600, 800, false, true, true, {50, 0, 350, 400}},
        {400, 400, false, true, true, {0, 0, 400, 400}},   // the box's own size: copied
        {3, 1, true, true, true, {0, 133, 400, 266}},      // 133.33 high rounds to 133
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Blue on a white canvas, so the painted area is exactly the rectangle the picture was
        // drawn into.
        HeldPicture picture(solidDib(c.width, c.height, blue));
        ASSERT_TRUE(readPictureInfo(&picture.data));
        MemoryCanvas canvas(400, 400);
        fill(canvas, 400, 400, white);
        ASSERT_TRUE(drawPicture(canvas.dc(), &picture.data, 0, 0, 400, 400, c.enlarge, c.centre, c.keepAspect));
        RECT area = paintedArea(canvas, 400, 400);
        EXPECT_EQ(area.left, c.drawn.left);
        EXPECT_EQ(area.top, c.drawn.top);
        EXPECT_EQ(area.right, c.drawn.right);
        EXPECT_EQ(area.bottom, c.drawn.bottom);
    }
}

// Reading leaves the image null; the first draw decodes it and keeps the bitmap in the record for
// later draws, until freePicture releases it.
TEST(PictureDraw, DecodedPicturesStretchAndAreDecodedOnce)
{
    HeldPicture picture;
    ASSERT_TRUE(readPictureFile(pictureFixture("quad.png").c_str(), &picture.data));
    EXPECT_EQ(picture.data.image, nullptr);
    MemoryCanvas canvas(64, 32);
    fill(canvas, 64, 32, RGB(9, 9, 9));
    ASSERT_TRUE(drawPicture(canvas.dc(), &picture.data, 0, 0, 64, 32, true, false, false));
    HBITMAP image = picture.data.image;
    ASSERT_NE(image, nullptr);
    // The 16 x 16 picture is stretched by 4 across and 2 down, so the quadrants now meet at (32,
    // 16): (20, 10) is red, (40, 10) green and (20, 20) blue.
    EXPECT_EQ(canvas.pixel(20, 10), red);
    EXPECT_EQ(canvas.pixel(40, 10), green);
    EXPECT_EQ(canvas.pixel(20, 20), blue);
    EXPECT_EQ(canvas.pixel(63, 31), white);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(drawPicture(canvas.dc(), &picture.data, 0, 0, 64, 32, true, false, false));
    EXPECT_EQ(picture.data.image, image);   // kept, not made again

    // HeldPicture's destructor calls freePicture again on this record, so the function has to
    // leave it in a state that can be freed twice.
    freePicture(&picture.data);
    EXPECT_EQ(picture.data.image, nullptr);
    EXPECT_EQ(picture.data.decoded, 0);
    EXPECT_EQ(picture.data.width, 16);   // the size stays
    EXPECT_FALSE(drawPicture(canvas.dc(), &picture.data, 0, 0, 16, 16, true, false, false));
}

TEST(PicturePalette, OnlyIndexedBitmapsHaveOne)
{
    HeldPicture indexed;
    ASSERT_TRUE(readPictureFile(pictureFixture("quad8.bmp").c_str(), &indexed.data));
    HPALETTE palette = createPicturePalette(&indexed.data);
    ASSERT_NE(palette, nullptr);
    // Room for more than the expected four, so a longer palette would show in the returned count.
    PALETTEENTRY entries[8];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 8, entries), 4u);   // the table's 4 colours, not 256
    EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), red);
    EXPECT_EQ(RGB(entries[2].peRed, entries[2].peGreen, entries[2].peBlue), blue);
    // createPicturePalette hands the palette over to its caller, who must delete it.
    DeleteObject(palette);

    for (const char* name : {"quad24.bmp", "quad.jpg"}) {
        SCOPED_TRACE(name);
        HeldPicture picture;
        ASSERT_TRUE(readPictureFile(pictureFixture(name).c_str(), &picture.data));
        EXPECT_EQ(createPicturePalette(&picture.data), nullptr);
    }
}

TEST(PicturePalette, IndexedGifAndPngPicturesHaveTheirColourTable)
{
    for (const char* name : {"quad.gif", "quad.png"}) {
        SCOPED_TRACE(name);
        HeldPicture picture;
        ASSERT_TRUE(readPictureFile(pictureFixture(name).c_str(), &picture.data));
        HPALETTE palette = createPicturePalette(&picture.data);
        ASSERT_NE(palette, nullptr);
        // With a null buffer GetPaletteEntries copies nothing and returns the number of entries,
        // which then sizes the vector.
        UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
        ASSERT_GE(count, 4u);
        std::vector<PALETTEENTRY> entries(count);
        GetPaletteEntries(palette, 0, count, entries.data());
        DeleteObject(palette);
        // The quadrants' colours are all in the table.
        for (COLORREF colour : {red, green, blue, white}) {
            SCOPED_TRACE(hex(colour));
            bool held = false;
            // Searches the whole table, since neither the order nor the number of entries beyond
            // four is fixed here.
            for (const PALETTEENTRY& e : entries)
                held = held || RGB(e.peRed, e.peGreen, e.peBlue) == colour;
            EXPECT_TRUE(held);
        }
    }
}

// Several codes share the "corrupt" text, -26 has one of its own, and the remaining codes listed
// get the general library text. The first and last kinds append the code.
TEST(PictureErrors, CodesGiveTheirTexts)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-13, "The image format is unsupported or the image is corrupt (code: -13)."},
        {-70, "The image format is unsupported or the image is corrupt (code: -70)."},
        {-22, "The image format is unsupported or the image is corrupt (code: -22)."},
        {-26, "The conversion of this image is not supported. Try a color BMP instead of a monochrome BMP."},
        {-11, "Image processing library error (code: -11)."},
        {-18, "Image processing library error (code: -18)."},
        {-1, "Image processing library error (code: -1)."},
    };
    for (const Case& c : cases) {
        char text[200];
        EXPECT_STREQ(getPictureErrorText(c.code, text, sizeof text), c.text);
    }
    // Room for five characters and the terminating zero: a long text is cut to fit and still ended
    // properly.
    char small[6];
    EXPECT_STREQ(getPictureErrorText(-11, small, sizeof small), "Image");
}

namespace {

// Offers each (format, bytes) on an emptied clipboard.
void offer(HWND window, const std::vector<std::pair<UINT, std::string>>& formats)
{
    // A failed ASSERT returns from this helper only and the calling test goes on. It also needs
    // the helper to return void.
    ASSERT_TRUE(OpenClipboard(window));
    // Also makes the window the clipboard's owner, which SetClipboardData relies on.
    EmptyClipboard();
    for (const auto& [format, bytes] : formats) {
        // SetClipboardData needs a movable block. Once it accepts the block the system owns it, so
        // it is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
    }
    CloseClipboard();
}

}   // namespace

// Each source is written in each format twice, to a file and to a memory block, and the file is
// read back and drawn. The two outputs are compared by size only.
TEST(PictureWrite, EveryFormatWritesAPictureThatReadsBack)
{
    TempFolder folder;
    for (const char* source : {"quad24.bmp", "quad8.bmp", "quad32topdown.bmp", "quad.png", "quad.jpg"}) {
        HeldPicture picture;
        ASSERT_TRUE(readPictureFile(pictureFixture(source).c_str(), &picture.data));
        for (int format : {PICTURE_BMP, PICTURE_JPEG, PICTURE_GIF, PICTURE_PNG}) {
            SCOPED_TRACE(std::string(source) + " as " + std::to_string(format));
            char error[128] = "";
            // The extension says nothing about the format, so the writer must go by its argument
            // and the reader by the content. The same file is overwritten in each round.
            std::string path = folder.file("out.pic");
            ASSERT_TRUE(writePictureFile(path.c_str(), &picture.data, format, error, sizeof error)) << error;
            HeldPicture back;
            ASSERT_TRUE(readPictureFile(path.c_str(), &back.data));
            EXPECT_EQ(back.data.kind, format);
            EXPECT_EQ(back.data.width, 16);
            // The sign only tells the row order, which may change on the way through a format.
            EXPECT_EQ(abs(back.data.height), 16);
            MemoryCanvas canvas(16, 16);
            ASSERT_TRUE(drawPicture(canvas.dc(), &back.data, 0, 0, 16, 16, false, false, false));
            // JPEG is lossy at quality 75, and GIF's palette is chosen from the colours
            // close to, not always at, the picture's own.
            int tolerance = format == PICTURE_JPEG        ? 64
                            : !strcmp(source, "quad.jpg") ? 40
                            : format == PICTURE_GIF       ? 8
                                                          : 0;
            // The tolerance is chosen from the top down: JPEG output gets 64 whatever the source.
            // quad.jpg saved in another format gets 40 because its own pixels are already inexact.
            // Other GIFs get 8, and the rest must match exactly. White is not checked here.
            EXPECT_TRUE(closeTo(canvas.pixel(3, 3), red, tolerance)) << hex(canvas.pixel(3, 3));
            EXPECT_TRUE(closeTo(canvas.pixel(12, 3), green, tolerance)) << hex(canvas.pixel(12, 3));
            EXPECT_TRUE(closeTo(canvas.pixel(3, 12), blue, tolerance)) << hex(canvas.pixel(3, 12));

            void* buffer = writePictureBuffer(&picture.data, format, error, sizeof error);
            ASSERT_NE(buffer, nullptr) << error;
            // The buffer is the address of a locked global block, so its handle has to be looked
            // up before the block can be measured, unlocked and freed.
            HGLOBAL block = GlobalHandle(buffer);
            std::string file = readWholeFile(path);
            ASSERT_EQ(GlobalSize(block), file.size());
            EXPECT_EQ(sniffPictureKind(static_cast<const unsigned char*>(buffer), (long)file.size()),
                      format == PICTURE_BMP ? PICTURE_BMP : format);
            // A bitmap buffer begins with the file header's "BM", unlike the bytes in a
            // PictureData, which start after that header.
            EXPECT_EQ(memcmp(buffer, "BM", 2) == 0, format == PICTURE_BMP);
            // The caller owns the block and must undo the lock before freeing it.
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
}

TEST(PictureWrite, UnknownFormatsAndDamagedPicturesGiveTheirText)
{
    TempFolder folder;
    HeldPicture picture;
    ASSERT_TRUE(readPictureFile(pictureFixture("quad.png").c_str(), &picture.data));
    char error[128] = "";
    EXPECT_FALSE(writePictureFile(folder.file("x.pic").c_str(), &picture.data, 5, error, sizeof error));
    EXPECT_STREQ(error, "Image processing library error (code: -11).");
    // An unknown format is turned down without leaving an empty file behind.
    EXPECT_FALSE(folder.exists("x.pic"));
    // Cleared, because the next call should give the same text and the old one would otherwise
    // pass for it.
    error[0] = 0;
    EXPECT_EQ(writePictureBuffer(&picture.data, 0, error, sizeof error), nullptr);
    EXPECT_STREQ(error, "Image processing library error (code: -11).");

    // 40 bytes hold the 8-byte signature, the 25-byte header chunk and 7 bytes of what follows, so
    // the size can be read but the picture cannot be decoded.
    HeldPicture damaged(readWholeFile(pictureFixture("quad.png")).substr(0, 40));
    // The constructor leaves the kind unset. Setting it by hand skips readPictureInfo and takes
    // the damaged bytes straight to the writer.
    damaged.data.kind = PICTURE_PNG;
    EXPECT_FALSE(writePictureFile(folder.file("y.png").c_str(), &damaged.data, PICTURE_PNG, error, sizeof error));
    EXPECT_NE(std::string(error).find("corrupt"), std::string::npos) << error;
}

TEST(PictureClipboard, CopiedPicturesPasteBackWithTheirBytes)
{
    ClipboardLock lock;
    // Never shown; it only gives the clipboard calls a window to work with.
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    registerPictureFormats();
    // Registering a name again returns the same number, so this is the format the picture code
    // uses under that name.
    UINT png = RegisterClipboardFormatA("QVPNG");
    for (const char* name : {"quad.png", "quad.gif", "quad.jpg", "quad8.bmp", "quad24.bmp"}) {
        SCOPED_TRACE(name);
        HeldPicture picture;
        ASSERT_TRUE(readPictureFile(pictureFixture(name).c_str(), &picture.data));
        ASSERT_TRUE(copyPictureToClipboard(window, &picture.data));
        // Every kind is offered as a DIB too, so programs that do not know the private formats can
        // still paste it.
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        EXPECT_EQ(IsClipboardFormatAvailable(png) != 0, picture.data.kind == PICTURE_PNG);
        if (picture.data.kind == PICTURE_BMP) {
            // Windows can derive CF_BITMAP from a DIB, so this shows that the format can be had,
            // not that it was placed there separately.
            EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
            EXPECT_EQ(IsClipboardFormatAvailable(CF_PALETTE) != 0, picture.data.bitDepth <= 8);
        }
        HeldPicture pasted;
        ASSERT_TRUE(pastePicture(window, &pasted.data));
        EXPECT_EQ(pasted.data.kind, picture.data.kind);
        EXPECT_EQ(pasted.data.width, 16);
        if (picture.data.kind != PICTURE_BMP) {
            // A global block may be larger than was asked for, so the pasted count can exceed the
            // original; only the original's length is compared.
            ASSERT_GE(pasted.data.byteCount, picture.data.byteCount);
            EXPECT_EQ(memcmp(pasted.data.bytes, picture.data.bytes, (size_t)picture.data.byteCount), 0);
        }
    }
    DestroyWindow(window);
}

TEST(PictureClipboard, PastePrefersJpegThenPngThenGifThenDib)
{
    ClipboardLock lock;
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    registerPictureFormats();
    UINT jpegFormat = RegisterClipboardFormatA("QVJPEG"), gifFormat = RegisterClipboardFormatA("QVGIF"),
         pngFormat = RegisterClipboardFormatA("QVPNG");
    // Each pair is a format number and its bytes. The DIB goes without its 14-byte file header,
    // since CF_DIB data starts at the info header.
    std::pair<UINT, std::string> jpeg{jpegFormat, readWholeFile(pictureFixture("quad.jpg"))},
        gif{gifFormat, readWholeFile(pictureFixture("quad.gif"))},
        png{pngFormat, readWholeFile(pictureFixture("quad.png"))},
        dib{CF_DIB, readWholeFile(pictureFixture("quad24.bmp")).substr(14)};
    // The DIB is always offered first, so a paste that took the first format on the clipboard
    // would fail every case but the last.
    struct Case {
        std::vector<std::pair<UINT, std::string>> offered;
        int kind;
    } cases[] = {
        {{dib, gif, png, jpeg}, PICTURE_JPEG},
        {{dib, gif, png}, PICTURE_PNG},
        {{dib, gif}, PICTURE_GIF},
        {{dib}, PICTURE_BMP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        offer(window, c.offered);
        HeldPicture pasted;
        ASSERT_TRUE(pastePicture(window, &pasted.data));
        EXPECT_EQ(pasted.data.kind, c.kind);
    }

    // Damaged bytes, or nothing at all, leave the record empty.
    offer(window, {{pngFormat, png.second.substr(0, 30)}});
    HeldPicture pasted;
    int error = 0;
    EXPECT_FALSE(pastePicture(window, &pasted.data, &error));
    EXPECT_LT(error, 0);
    EXPECT_EQ(pasted.data.bytes, nullptr);
    // An empty list still empties the clipboard, so nothing is left to paste from the call before.
    offer(window, {});
    EXPECT_FALSE(pastePicture(window, &pasted.data));
    DestroyWindow(window);
}
