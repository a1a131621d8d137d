/*
 * Holds pictures as their original encoded bytes in one record and identifies, decodes, draws,
 * copies, pastes and encodes them. Bytes from a file, an open stream or the clipboard all end in
 * adoptBytes, which copies them and has readPictureInfo set kind, size and depth, or empties the
 * record. Drawing, palettes, copying and encoding first call decodePicture: it checks a packed DIB
 * in place and turns the other kinds into a 32-bit section kept in the record. Codec reading goes
 * through openFrame, which applies the size limits before that section is allocated.
 */
#include "services/picture.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/dib.h"

namespace {

constexpr int largestSide = 30000;
// 33,554,432 pixels, or 128 MB at the 4 bytes a pixel of a decoded section. 8192 x 4096 is exactly
// the limit and passes; 30000 x 1119 keeps to the side limit but has 33,570,000 pixels and is
// refused. Under this limit stride times height fits a UINT.
constexpr int64_t mostPixels = int64_t(1) << 25;

// COM for the calls of one function; a thread that has it already keeps it as it was.
struct ComScope {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope()
    {
        // S_FALSE, given when the thread has COM already, is a success as well and needs its own
        // CoUninitialize. A failed call, as when the thread runs in another threading model, must
        // not be balanced.
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

// Owns one COM reference and releases it at the end of the scope, so the functions below can
// return from the middle of a chain of calls. Copying is deleted because two holders would release
// the same reference twice.
template <class T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
    // For calls that hand back a new reference. Whatever is held already is overwritten without a
    // release, so use it only on an empty holder.
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// The first frame of a JPEG, GIF or PNG held in memory, read by the platform's codecs.
// The members are released in reverse order, COM last.
struct CodecFrame {
    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
};

const GUID* containerOf(int kind)
{
    switch (kind) {
    case PICTURE_JPEG: return &GUID_ContainerFormatJpeg;
    case PICTURE_GIF: return &GUID_ContainerFormatGif;
    case PICTURE_PNG: return &GUID_ContainerFormatPng;
    default: return nullptr;
    }
}

// LZW codes name strings of at most 4,096 pixels, and a code takes at least a byte and a
// half at full width: more pixels than this per byte of image data cannot be there.
constexpr int64_t mostGifPixelsPerByte = 4096;

// The arguments are 64-bit so that the product cannot overflow for the 16-bit sizes a GIF
// declares.
bool sizeBeyondLimits(int64_t width, int64_t height)
{
    return width > largestSide || height > largestSide || width * height > mostPixels;
}

// The GIF's logical screen and every frame it declares, against the limits and the image
// data actually present, before the platform's decoder allocates for them: a damaged file
// of a few bytes may declare a picture of many megabytes. 0 or the error.
int checkGifSizes(const unsigned char* bytes, long count)
{
    // Reads a little-endian 16-bit number. It does no bounds check: the callers make sure first
    // that the whole header or descriptor lies within `count`.
    auto word = [bytes](long at) { return (int64_t)(bytes[at] | bytes[at + 1] << 8); };
    if (count < 13 || (memcmp(bytes, "GIF87a", 6) != 0 && memcmp(bytes, "GIF89a", 6) != 0))
        return PICTURE_ERR_CORRUPT;
    int64_t screenWidth = word(6), screenHeight = word(8);
    if (sizeBeyondLimits(screenWidth, screenHeight))
        return PICTURE_ERR_TOOLARGE;
    long at = 13;
    // The low three bits give the table's length: 3 bytes for each of 2^(n+1) colours. A value of
    // 7 means 256 colours and 768 bytes to skip.
    if (bytes[10] & 0x80)
        at += 3L << ((bytes[10] & 7) + 1);
    // Skips the data sub-blocks at `at`; the bytes of data they hold.
    auto skipSubBlocks = [&](long& pos) {
        // Each sub-block is a length byte followed by that many bytes, and a zero length ends the
        // chain. `pos` is moved past that zero byte and may end beyond `count`, which ends the
        // outer loop as well. If it was beyond `count` on entry the result is negative, so the
        // frame branch raises it to 0.
        int64_t data = 0;
        while (pos < count && bytes[pos] != 0) {
            data += bytes[pos];
            pos += 1 + bytes[pos];
        }
        pos++;
        // A block cut short counts only the bytes present.
        return pos > count ? data - (pos - count) : data;
    };
    int64_t allData = 0, largestFrame = 0;
    bool frames = false;
    while (at < count && bytes[at] != 0x3B) {
        if (bytes[at] == 0x21) {
            // Steps over the introducer and the label. The extension's fixed part is itself stored
            // as a sub-block, so one skip covers the header and the data together.
            at += 2;
            skipSubBlocks(at);
        } else if (bytes[at] == 0x2C) {
            // The image descriptor takes 10 bytes: the separator, four 16-bit numbers for position
            // and size, and the flags. The check must come before word() reads them.
            if (at + 10 > count)
                return PICTURE_ERR_CORRUPT;
            int64_t width = word(at + 5), height = word(at + 7);
            unsigned char flags = bytes[at + 9];
            if (sizeBeyondLimits(width, height))
                return PICTURE_ERR_TOOLARGE;
            at += 10;
            if (flags & 0x80)
                at += 3L << ((flags & 7) + 1);
            at++;   // the LZW minimum code size
            int64_t data = std::max<int64_t>(skipSubBlocks(at), 0);
            // With 10 bytes of data a frame may have 11 * 4096 = 45,056 pixels: 200 x 200 passes,
            // 300 x 200 is corrupt. The added 1 lets a tiny frame without counted data through, up
            // to 4,096 pixels.
            if (width * height > (data + 1) * mostGifPixelsPerByte)
                return PICTURE_ERR_CORRUPT;
            allData += data;
            largestFrame = std::max(largestFrame, width * height);
            frames = true;
        } else {
            break;   // what follows is no block: the decoder stops here too
        }
    }
    if (!frames)
        return PICTURE_ERR_CORRUPT;
    // The screen may be larger than its frames, but only as far as all the image data together
    // could fill, or up to the area of the largest frame, which has already been accepted.
    if (screenWidth * screenHeight > std::max(largestFrame, (allData + 1) * mostGifPixelsPerByte))
        return PICTURE_ERR_CORRUPT;
    return 0;
}

// Reads picture->kind, so the caller must have set it. Returns 0 with the frame and its size in
// `codec`, or an error code; the members of `codec` release whatever was reached, so the early
// returns need no cleanup.
int openFrame(const PictureData* picture, CodecFrame& codec)
{
    const GUID* container = containerOf(picture->kind);
    if (!container)
        return PICTURE_ERR_FORMAT;
    if (picture->kind == PICTURE_GIF)
        if (int code = checkGifSizes(picture->bytes, picture->byteCount))
            return code;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(codec.factory.out()))))
        return PICTURE_ERR_UNSUPPORTED;
    // The stream reads straight from the record's bytes and makes no copy: they must not be freed
    // or changed while `codec` lives.
    if (FAILED(codec.factory->CreateStream(codec.stream.out())) ||
        FAILED(codec.stream->InitializeFromMemory(picture->bytes, (DWORD)picture->byteCount)))
        return PICTURE_ERR_NOMEMORY;
    if (FAILED(codec.factory->CreateDecoderFromStream(codec.stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                                      codec.decoder.out())))
        return PICTURE_ERR_CORRUPT;
    // The bytes must be what their signature says, not another format in disguise.
    GUID found{};
    if (FAILED(codec.decoder->GetContainerFormat(&found)) || !IsEqualGUID(found, *container))
        return PICTURE_ERR_CORRUPT;
    if (FAILED(codec.decoder->GetFrame(0, codec.frame.out())) ||
        FAILED(codec.frame->GetSize(&codec.width, &codec.height)))
        return PICTURE_ERR_CORRUPT;
    if (!codec.width || !codec.height)
        return PICTURE_ERR_CORRUPT;
    // The size is known here without the pixels having been copied out, so an oversized JPEG or
    // PNG is refused before decodePicture creates its section.
    if (codec.width > (UINT)largestSide || codec.height > (UINT)largestSide ||
        (int64_t)codec.width * codec.height > mostPixels)
        return PICTURE_ERR_TOOLARGE;
    return 0;
}

// Asks the platform for the bits per pixel of the frame's own format, not of the 32-bit form it is
// later converted to. When a step fails, 24 is reported; an unknown depth does not make the
// picture unusable.
int frameBitDepth(CodecFrame& codec)
{
    WICPixelFormatGUID format{};
    ComRef<IWICComponentInfo> info;
    ComRef<IWICPixelFormatInfo> pixelInfo;
    UINT bits = 0;
    if (SUCCEEDED(codec.frame->GetPixelFormat(&format)) &&
        SUCCEEDED(codec.factory->CreateComponentInfo(format, info.out())) &&
        SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(pixelInfo.out()))) &&
        SUCCEEDED(pixelInfo->GetBitsPerPixel(&bits)) && bits)
        return (int)bits;
    return 24;
}

uint32_t readLong(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Returns 0 so that a caller can store the code and give its own failure result in one statement.
// `error` may be null.
int fail(int* error, int code)
{
    if (error)
        *error = code;
    return 0;
}

// Takes `bytes` into the record and identifies them; on failure the record is empty.
int adoptBytes(PictureData* picture, std::vector<unsigned char>& bytes, int* error)
{
    // The record's bytes come from malloc because freePicture gives them back with free; a buffer
    // from new or GlobalAlloc must not be put there.
    auto* copy = static_cast<unsigned char*>(malloc(bytes.size()));
    if (!copy)
        return fail(error, PICTURE_ERR_NOMEMORY);
    memcpy(copy, bytes.data(), bytes.size());
    picture->bytes = copy;
    picture->byteCount = (long)bytes.size();
    if (readPictureInfo(picture, error))
        return 1;
    freePicture(picture);
    return 0;
}

// A DIB stored top-down has a negative height, which the record keeps as it is. Drawing needs the
// magnitude.
void sizeOfDib(const PictureData* picture, int& width, int& height)
{
    width = picture->width;
    height = picture->height < 0 ? -picture->height : picture->height;
}

}   // namespace

// Never fails: bytes that match no signature count as PICTURE_BMP, because a packed DIB has no
// signature of its own. Callers must therefore confirm that answer, as readPictureInfo does with
// checkDib.
int sniffPictureKind(const unsigned char* bytes, long count)
{
    // The length test comes before memcmp, so short data is just no match. Null bytes match
    // nothing either and end up as PICTURE_BMP.
    auto at = [&](long offset, const char* text) {
        long length = (long)strlen(text);
        return bytes && offset + length <= count && memcmp(bytes + offset, text, (size_t)length) == 0;
    };
    // Every JPEG starts with a start-of-image marker and another marker, whatever its
    // first segment; the JFIF and Exif names only confirm it.
    if (at(6, "JFIF") || at(6, "Exif") || at(0, "\xFF\xD8\xFF"))
        return PICTURE_JPEG;
    if (at(0, "GIF"))
        return PICTURE_GIF;
    if (at(1, "PNG"))
        return PICTURE_PNG;
    return PICTURE_BMP;
}

// Sets kind, size and depth from the bytes alone and decodes no pixels. The size and depth fields
// are written only once all checks have passed; when the bytes are refused, kind is set to
// PICTURE_NONE.
int readPictureInfo(PictureData* picture, int* error)
{
    if (!picture || !picture->bytes || picture->byteCount <= 0)
        return fail(error, PICTURE_ERR_CORRUPT);
    int kind = sniffPictureKind(picture->bytes, picture->byteCount);
    int width, height, bits;
    if (kind == PICTURE_BMP) {
        if (int code = checkDib(picture->bytes, picture->byteCount)) {
            picture->kind = PICTURE_NONE;
            return fail(error, code);
        }
        // Both header forms begin with their own size as a 32-bit number, so biSize can be read
        // before the form is known. The older core header has 16-bit width and height fields, and
        // reading it as the longer one would mix up its fields.
        if (reinterpret_cast<const BITMAPINFOHEADER*>(picture->bytes)->biSize == sizeof(BITMAPCOREHEADER)) {
            const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(picture->bytes);
            width = core->bcWidth;
            height = core->bcHeight;
            bits = core->bcBitCount;
        } else {
            const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(picture->bytes);
            width = info->biWidth;
            height = info->biHeight;
            bits = info->biBitCount;
        }
    } else {
        // openFrame chooses the expected container by picture->kind, so it is set before the call
        // and taken back if the call fails.
        picture->kind = kind;
        CodecFrame codec;
        if (int code = openFrame(picture, codec)) {
            picture->kind = PICTURE_NONE;
            return fail(error, code);
        }
        width = (int)codec.width;
        height = (int)codec.height;
        bits = frameBitDepth(codec);
    }
    picture->kind = kind;
    picture->width = width;
    picture->height = height;
    picture->bitDepth = bits;
    return 1;
}

int readPictureFile(const char* path, PictureData* picture, int* error)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(error, PICTURE_ERR_UNREADABLE);
    std::vector<unsigned char> bytes;
    int result = 0;
    // 14 bytes are the length of a BMP file header and also enough for each signature
    // sniffPictureKind tests. A shorter file is reported as corrupt.
    unsigned char head[14];
    DWORD got = 0;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length) || !ReadFile(file, head, sizeof head, &got, nullptr) || got < sizeof head) {
        fail(error, PICTURE_ERR_CORRUPT);
    } else if (length.QuadPart > 0x7FFFFFFF) {
        fail(error, PICTURE_ERR_TOOLARGE);
    } else {
        long offset = 0, count = (long)length.QuadPart;
        bool readable = true;
        if (head[0] == 'B' && head[1] == 'M') {
            // The packed DIB after the file header, as long as the header says; a writer
            // that left the size 0 means the whole file.
            uint32_t stated = readLong(head + 2);
            offset = 14;
            if (stated == 0)
                stated = (uint32_t)count;
            // For a file of 1,000 bytes that states 1,000, or 0, the DIB is the 986 bytes from
            // offset 14. A stated size of 14 or less leaves no DIB, and one above 1,000 runs past
            // the end. Bytes after the stated size are not read.
            if (stated <= 14 || stated > (uint32_t)count) {
                fail(error, PICTURE_ERR_CORRUPT);
                readable = false;
            }
            // PICTURE_BMP without "BM" means that no signature was recognised. A bare DIB is
            // accepted from the clipboard or a stream, but not as a file.
            count = (long)stated - 14;
        } else if (sniffPictureKind(head, sizeof head) == PICTURE_BMP) {
            fail(error, PICTURE_ERR_UNSUPPORTED);
            readable = false;
        }
        if (readable) {
            try {
                bytes.resize((size_t)count);
            } catch (const std::bad_alloc&) {
                readable = false;
                fail(error, PICTURE_ERR_NOMEMORY);
            }
        }
        if (readable) {
            // Reading the head moved the file position, so it is set again: to 14 for a BMP, and
            // back to 0 for the others, whose first bytes belong to the picture.
            LARGE_INTEGER at{};
            at.QuadPart = offset;
            if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
                !ReadFile(file, bytes.data(), (DWORD)count, &got, nullptr) || got != (DWORD)count)
                fail(error, PICTURE_ERR_CORRUPT);
            else
                result = adoptBytes(picture, bytes, error);
        }
    }
    CloseHandle(file);
    return result;
}

// The picture takes exactly `count` bytes from the current position of the stream, which stays
// open for the caller. A negative count or a null file is refused before the record is touched;
// after that the old picture is gone, whatever the result.
int readPictureBytes(FILE* file, PictureData* picture, long count, int* error)
{
    if (count < 0 || !file)
        return fail(error, PICTURE_ERR_CORRUPT);
    freePicture(picture);
    *picture = PictureData{};
    if (count == 0)
        return fail(error, PICTURE_ERR_CORRUPT);
    std::vector<unsigned char> bytes;
    try {
        bytes.resize((size_t)count);
    } catch (const std::bad_alloc&) {
        return fail(error, PICTURE_ERR_NOMEMORY);
    }
    if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return fail(error, PICTURE_ERR_CORRUPT);
    return adoptBytes(picture, bytes, error);
}

// Can be called repeatedly, as the pointers are cleared once their objects are freed. Kind and
// size keep their last values, so test `bytes` to see whether the record holds a picture.
void freePicture(PictureData* picture)
{
    if (!picture)
        return;
    free(picture->bytes);
    picture->bytes = nullptr;
    picture->byteCount = 0;
    if (picture->image)
        DeleteObject(picture->image);
    picture->image = nullptr;
    picture->decoded = 0;
}

// After success a PICTURE_BMP still has no section in `image`, and its users read `bytes` instead;
// the other kinds have `image` set. The section is made once and kept until freePicture, so
// repeated drawing costs no further decoding.
int decodePicture(PictureData* picture, int* error)
{
    if (!picture || !picture->bytes)
        return fail(error, PICTURE_ERR_CORRUPT);
    if (picture->kind == PICTURE_BMP) {
        // Drawn straight from its bytes; they are checked again in case they were not read here.
        int code = checkDib(picture->bytes, picture->byteCount);
        return code ? fail(error, code) : 1;
    }
    if (picture->decoded && picture->image)
        return 1;
    CodecFrame codec;
    if (int code = openFrame(picture, codec))
        return fail(error, code);
    ComRef<IWICFormatConverter> converter;
    if (FAILED(codec.factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(codec.frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return fail(error, PICTURE_ERR_UNSUPPORTED);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = (LONG)codec.width;
    // The negative height makes the section top-down. The codec delivers the top row first, so the
    // rows can be copied as they come.
    info.bmiHeader.biHeight = -(LONG)codec.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!image)
        return fail(error, PICTURE_ERR_NOMEMORY);
    // A 32-bit row needs no padding to reach a multiple of four bytes, so width * 4 is the
    // section's real stride. openFrame's limits keep both products within a UINT.
    UINT stride = codec.width * 4, size = stride * codec.height;
    if (FAILED(converter->CopyPixels(nullptr, stride, size, static_cast<BYTE*>(bits)))) {
        DeleteObject(image);
        return fail(error, PICTURE_ERR_CORRUPT);
    }
    // Drawing ignores alpha: transparent parts are laid on white, as on paper.
    auto* pixel = static_cast<unsigned char*>(bits);
    for (UINT i = 0; i < codec.width * codec.height; i++, pixel += 4) {
        unsigned alpha = pixel[3];
        if (alpha != 255) {
            // The converter's BGRA form holds colours not yet multiplied by alpha, so each channel
            // is mixed with 255 by its share; the 127 rounds to nearest. Black with alpha 128
            // becomes (0 + 255 * 127 + 127) / 255 = 127, and full transparency gives 255.
            for (int c = 0; c < 3; c++)
                pixel[c] = (unsigned char)((pixel[c] * alpha + 255 * (255 - alpha) + 127) / 255);
            pixel[3] = 255;
        }
    }
    GdiFlush();
    picture->image = image;
    picture->decoded = 1;
    picture->width = (int)codec.width;
    picture->height = (int)codec.height;
    return 1;
}

int getPictureWidth(const PictureData* picture) { return picture->width; }

// The sign is kept: a top-down DIB has a negative height here, so take the magnitude before using
// it as a length.
int getPictureHeight(const PictureData* picture) { return picture->height; }

// Decodes on demand and draws into the box at x, y. A picture larger than the box is always
// shrunk; a smaller one is scaled only with `enlarge`. Returns 1 when GDI reports lines drawn,
// else 0, without an error code.
int drawPicture(HDC dc, PictureData* picture, int x, int y, int boxWidth, int boxHeight, bool enlarge, bool centre,
                bool keepAspect)
{
    if (!picture || !decodePicture(picture))
        return 0;
    const BITMAPINFO* info;
    const void* bits;
    BITMAPINFO decodedInfo{};
    int width, height;
    if (picture->kind == PICTURE_BMP) {
        // The DIB's header and colour table are used in place, so `info` points into the record
        // and the bytes must stay allocated during the drawing.
        info = reinterpret_cast<const BITMAPINFO*>(picture->bytes);
        bits = findDibBits(picture->bytes);
        sizeOfDib(picture, width, height);
    } else {
        DIBSECTION section{};
        if (!GetObjectA(picture->image, sizeof section, &section))
            return 0;
        width = section.dsBm.bmWidth;
        height = section.dsBm.bmHeight;
        decodedInfo.bmiHeader = section.dsBmih;
        decodedInfo.bmiHeader.biHeight = -height;   // a section is top-down as it was made
        info = &decodedInfo;
        bits = section.dsBm.bmBits;
    }
    if (width <= 0 || height <= 0)
        return 0;
    int saved = SaveDC(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    int targetWidth = width, targetHeight = height;
    if (width > boxWidth || height > boxHeight || enlarge) {
        if (keepAspect) {
            // The smaller of the two scales makes both sides fit. A 400 x 200 picture in a 100 x
            // 100 box has scales 0.25 and 0.5, so it becomes 100 x 50, and centring then moves it
            // down by 25. Without keepAspect it fills the box.
            double scale = (double)boxWidth / width;
            double scaleHigh = (double)boxHeight / height;
            if (scaleHigh < scale)
                scale = scaleHigh;
            targetWidth = (int)(width * scale + 0.5);
            targetHeight = (int)(height * scale + 0.5);
        } else {
            targetWidth = boxWidth;
            targetHeight = boxHeight;
        }
    }
    if (centre) {
        x += (boxWidth - targetWidth) / 2;
        y += (boxHeight - targetHeight) / 2;
    }
    int drawn;
    // At its own size the picture is copied pixel by pixel, without the stretching code.
    // renderPicture relies on this for an unscaled copy.
    if (targetWidth == width && targetHeight == height)
        drawn = SetDIBitsToDevice(dc, x, y, (DWORD)width, (DWORD)height, 0, 0, 0, (UINT)height, bits, info,
                                  DIB_RGB_COLORS);
    else
        drawn = StretchDIBits(dc, x, y, targetWidth, targetHeight, 0, 0, width, height, bits, info, DIB_RGB_COLORS,
                              SRCCOPY);
    RestoreDC(dc, saved);
    return drawn > 0;
}

// The caller owns the palette and deletes it. Null is an ordinary answer, not only a failure:
// JPEGs, DIBs of more than 8 bits and frames without a colour table have no palette to offer.
HPALETTE createPicturePalette(PictureData* picture)
{
    if (!picture || !decodePicture(picture))
        return nullptr;
    if (picture->kind == PICTURE_BMP)
        return dibBitCount(picture->bytes) <= 8 ? createDibPalette(picture->bytes) : nullptr;
    if (picture->kind != PICTURE_GIF && picture->kind != PICTURE_PNG)
        return nullptr;
    // The decoded image is true colour: the colour table is the frame's own.
    CodecFrame codec;
    ComRef<IWICPalette> table;
    UINT count = 0;
    if (openFrame(picture, codec) || FAILED(codec.factory->CreatePalette(table.out())) ||
        FAILED(codec.frame->CopyPalette(table.p)) || FAILED(table->GetColorCount(&count)) || count == 0)
        return nullptr;
    count = std::min(count, 256u);
    std::vector<WICColor> colours(count);
    UINT got = 0;
    if (FAILED(table->GetColors(count, colours.data(), &got)) || got == 0)
        return nullptr;
    // LOGPALETTE already contains one entry, so the block has room for one more than is used. The
    // vector provides the variable length the structure needs.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + got * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = (WORD)got;
    for (UINT i = 0; i < got; i++) {
        WICColor c = colours[i];   // 0xAARRGGBB
        // The colour 0xFF336699 becomes red 0x33, green 0x66 and blue 0x99; the casts to BYTE drop
        // the higher bits, alpha among them.
        logical->palPalEntry[i] = {(BYTE)(c >> 16), (BYTE)(c >> 8), (BYTE)c, 0};
    }
    return CreatePalette(logical);
}

char* getPictureErrorText(int code, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    static const int corrupt[] = {-70, -68, -64, -63, -62, -53, -50, -44, -43, -27, -25};
    // The two ranges leave out -18, which is not in the list either: it gets the general message,
    // while -17 and -19 count as corrupt.
    bool isCorrupt = (code >= -24 && code <= -19) || (code >= -17 && code <= -12);
    for (int c : corrupt)
        isCorrupt = isCorrupt || c == code;
    char text[160];
    if (code == -26)
        lstrcpynA(text, "The conversion of this image is not supported. Try a color BMP instead of a monochrome BMP.",
                  sizeof text);
    else if (isCorrupt)
        wsprintfA(text, "The image format is unsupported or the image is corrupt (code: %d).", code);
    else
        wsprintfA(text, "Image processing library error (code: %d).", code);
    // Cuts the message to size - 1 characters and always ends it with a terminator, so a small
    // buffer gets the beginning of the text.
    lstrcpynA(buffer, text, size);
    return buffer;
}

namespace {

UINT privateFormats[3];   // "QVJPEG", "QVGIF", "QVPNG"

UINT privateFormat(int kind)
{
    // Registers the formats on first use, so the clipboard functions work even if
    // registerPictureFormats was not called. Registering a name again gives the same number, in
    // other programs too.
    if (!privateFormats[0])
        registerPictureFormats();
    switch (kind) {
    case PICTURE_JPEG: return privateFormats[0];
    case PICTURE_GIF: return privateFormats[1];
    case PICTURE_PNG: return privateFormats[2];
    default: return 0;
    }
}

// Copies the data out because a block from the clipboard belongs to the clipboard and must not be
// kept or freed. A null or empty block gives false. GlobalSize may be somewhat larger than the
// size asked for at allocation, so the copy can have extra bytes at its end.
bool copyBlock(HANDLE block, std::vector<unsigned char>& bytes)
{
    SIZE_T size = block ? GlobalSize(block) : 0;
    const void* data = size ? GlobalLock(block) : nullptr;
    if (!data)
        return false;
    bytes.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    GlobalUnlock(block);
    return true;
}

// A new top-down 32-bit section holding the picture at its own size.
HBITMAP renderPicture(PictureData* picture, int& width, int& height, void*& bits, int& error)
{
    if (!decodePicture(picture, &error))
        return nullptr;
    width = picture->width;
    height = picture->height < 0 ? -picture->height : picture->height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) {
        error = PICTURE_ERR_NOMEMORY;
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    bool drawn = drawPicture(dc, picture, 0, 0, width, height, false, false, false);
    SelectObject(dc, old);
    DeleteDC(dc);
    // GDI may hold drawing calls back in a batch. Without the flush the caller could read `bits`
    // before the picture has arrived there.
    GdiFlush();
    if (!drawn) {
        DeleteObject(section);
        error = PICTURE_ERR_CORRUPT;
        return nullptr;
    }
    return section;
}

const GUID* encoderOf(int format)
{
    switch (format) {
    case PICTURE_BMP: return &GUID_ContainerFormatBmp;
    case PICTURE_JPEG: return &GUID_ContainerFormatJpeg;
    case PICTURE_GIF: return &GUID_ContainerFormatGif;
    case PICTURE_PNG: return &GUID_ContainerFormatPng;
    default: return nullptr;
    }
}

// The picture encoded as a whole file of the format; 0 or an error code.
int encodePicture(PictureData* picture, int format, std::vector<unsigned char>& out)
{
    const GUID* container = encoderOf(format);
    if (!container)
        return PICTURE_ERR_FORMAT;
    int width = 0, height = 0, error = 0;
    void* bits = nullptr;
    HBITMAP section = renderPicture(picture, width, height, bits, error);
    if (!section)
        return error;
    // Declared before the COM objects, so the section is deleted after they are released. Every
    // return from here on relies on it.
    struct SectionGuard {
        HBITMAP section;
        ~SectionGuard() { DeleteObject(section); }
    } guard{section};

    ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICBitmap> bitmap;
    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))))
        return PICTURE_ERR_UNSUPPORTED;
    UINT stride = (UINT)width * 4;
    if (FAILED(factory->CreateBitmapFromMemory((UINT)width, (UINT)height, GUID_WICPixelFormat32bppBGR, stride,
                                               stride * (UINT)height, static_cast<BYTE*>(bits), bitmap.out())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())))
        return PICTURE_ERR_NOMEMORY;
    if (FAILED(factory->CreateEncoder(*container, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())))
        return PICTURE_ERR_UNSUPPORTED;
    // The options count only if they are written before frame->Initialize receives them. The
    // quality scale runs from 0 to 1. The result of Write is not tested: if it fails, the encoder
    // keeps its default quality.
    if (format == PICTURE_JPEG && options.p) {
        PROPBAG2 name{};
        name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT quality;
        VariantInit(&quality);
        quality.vt = VT_R4;
        quality.fltVal = 0.75f;
        options->Write(1, &name, &quality);
    }
    // 24-bit BGR is only a request: SetPixelFormat replaces `pixels` with the nearest form the
    // encoder supports, and the conversion below must follow that answer.
    WICPixelFormatGUID pixels = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->Initialize(options.p)) || FAILED(frame->SetSize((UINT)width, (UINT)height)) ||
        FAILED(frame->SetPixelFormat(&pixels)))
        return PICTURE_ERR_UNSUPPORTED;
    // The encoder names the form it takes; GIF takes indexed colours, from the picture's own.
    ComRef<IWICFormatConverter> converter;
    ComRef<IWICPalette> palette;
    IWICBitmapSource* source = bitmap.p;
    if (!IsEqualGUID(pixels, GUID_WICPixelFormat32bppBGR)) {
        bool indexed = IsEqualGUID(pixels, GUID_WICPixelFormat8bppIndexed);
        if (indexed) {
            // An indexed format needs its palette before the pixels. It is made from the picture's
            // colours, at most 256, with the fixed web palette as a substitute. Frame and
            // converter must get the same palette, or the indexes would point to other colours.
            if (FAILED(factory->CreatePalette(palette.out())))
                return PICTURE_ERR_NOMEMORY;
            if (FAILED(palette->InitializeFromBitmap(bitmap.p, 256, FALSE)) &&
                FAILED(palette->InitializePredefined(WICBitmapPaletteTypeFixedWebPalette, FALSE)))
                return PICTURE_ERR_UNSUPPORTED;
            if (FAILED(frame->SetPalette(palette.p)))
                return PICTURE_ERR_UNSUPPORTED;
        }
        if (FAILED(factory->CreateFormatConverter(converter.out())) ||
            FAILED(converter->Initialize(bitmap.p, pixels, WICBitmapDitherTypeNone, palette.p, 0.0,
                                         indexed ? WICBitmapPaletteTypeCustom : WICBitmapPaletteTypeMedianCut)))
            return PICTURE_ERR_UNSUPPORTED;
        source = converter.p;
    }
    // The frame must be committed before the encoder, and both before the stream is read; until
    // then the file in the stream is not complete.
    if (FAILED(frame->WriteSource(source, nullptr)) || FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return PICTURE_ERR_UNSUPPORTED;
    // The memory block can be larger than what was written, so the length comes from the stream.
    // The block belongs to the stream and goes with it, which is why the bytes are copied and the
    // block is only unlocked.
    STATSTG stat{};
    HGLOBAL block = nullptr;
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.p, &block)))
        return PICTURE_ERR_NOMEMORY;
    const void* data = GlobalLock(block);
    if (!data)
        return PICTURE_ERR_NOMEMORY;
    out.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + stat.cbSize.QuadPart);
    GlobalUnlock(block);
    return 0;
}

int failText(int code, char* errorText, int errorSize)
{
    getPictureErrorText(code, errorText, errorSize);
    return 0;
}

}   // namespace

void registerPictureFormats()
{
    privateFormats[0] = RegisterClipboardFormatA("QVJPEG");
    privateFormats[1] = RegisterClipboardFormatA("QVGIF");
    privateFormats[2] = RegisterClipboardFormatA("QVPNG");
}

// The old picture is dropped first, so a failed paste leaves an empty record. With a null window
// the clipboard is neither opened nor closed here: the caller must have it open.
int pastePicture(HWND window, PictureData* picture, int* error)
{
    freePicture(picture);
    *picture = PictureData{};
    if (window && !OpenClipboard(window))
        return fail(error, PICTURE_ERR_UNREADABLE);
    std::vector<unsigned char> bytes;
    bool found = false;
    // Original encoded bytes are preferred to a plain bitmap. Only the first format present is
    // tried; if its block cannot be copied, the search goes on with the bitmap formats.
    for (int kind : {PICTURE_JPEG, PICTURE_PNG, PICTURE_GIF}) {
        if (IsClipboardFormatAvailable(privateFormat(kind))) {
            found = copyBlock(GetClipboardData(privateFormat(kind)), bytes);
            break;
        }
    }
    if (!found && IsClipboardFormatAvailable(CF_DIB)) {
        found = copyBlock(GetClipboardData(CF_DIB), bytes);
    } else if (!found && IsClipboardFormatAvailable(CF_BITMAP)) {
        HANDLE palette = IsClipboardFormatAvailable(CF_PALETTE) ? GetClipboardData(CF_PALETTE) : nullptr;
        HGLOBAL dib = bitmapToDib(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)),
                                  palette ? static_cast<HPALETTE>(palette)
                                          : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
        // This block was made by bitmapToDib and not taken from the clipboard, so it is freed here
        // once its bytes are copied.
        found = copyBlock(dib, bytes);
        if (dib)
            GlobalFree(dib);
    }
    if (window)
        CloseClipboard();
    // The bytes are a copy, so they can be examined after the clipboard has been closed.
    // adoptBytes decides by content, not by the clipboard format they came in.
    if (!found || bytes.empty())
        return fail(error, PICTURE_ERR_UNREADABLE);
    return adoptBytes(picture, bytes, error);
}

// Offers a JPEG, GIF or PNG twice: as a DIB for other programs and as its own bytes, which
// pastePicture takes back without loss. The result depends on the second alone. With a null window
// the caller opens, empties and closes the clipboard.
int copyPictureToClipboard(HWND window, PictureData* picture)
{
    if (!picture || !decodePicture(picture))
        return 0;
    if (picture->kind == PICTURE_BMP)
        return copyDibToClipboard(window, picture->bytes, picture->byteCount) ? 1 : 0;
    UINT format = privateFormat(picture->kind);
    if (!format)
        return 0;
    if (window) {
        if (!OpenClipboard(window))
            return 0;
        EmptyClipboard();
    }
    // A block that SetClipboardData accepts belongs to the system and must not be freed here; only
    // a refused one is still ours. The same holds for the encoded bytes below.
    if (HGLOBAL dib = bitmapToDib(picture->image, nullptr))
        if (!SetClipboardData(CF_DIB, dib))
            GlobalFree(dib);
    int result = 0;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (SIZE_T)picture->byteCount)) {
        memcpy(GlobalLock(block), picture->bytes, (size_t)picture->byteCount);
        GlobalUnlock(block);
        if (SetClipboardData(format, block))
            result = 1;
        else
            GlobalFree(block);
    }
    if (window)
        CloseClipboard();
    return result;
}

// The encoding is finished before the file is created, so a picture that cannot be encoded leaves
// an existing file of that name as it was.
int writePictureFile(const char* path, PictureData* picture, int format, char* errorText, int errorSize)
{
    std::vector<unsigned char> bytes;
    if (int code = encodePicture(picture, format, bytes))
        return failText(code, errorText, errorSize);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failText(PICTURE_ERR_WRITE, errorText, errorSize);
    DWORD written = 0;
    bool done = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    // A partly written file is removed. The handle must be closed first, because it was opened
    // without sharing and the deletion would fail.
    if (!done) {
        DeleteFileA(path);
        return failText(PICTURE_ERR_WRITE, errorText, errorSize);
    }
    return 1;
}

// Returns the locked address of a movable global block, or null with the message in `errorText`.
// The caller owns it: GlobalHandle gives the handle to unlock and free. The exact length is not
// returned, and GlobalSize may round it up.
void* writePictureBuffer(PictureData* picture, int format, char* errorText, int errorSize)
{
    std::vector<unsigned char> bytes;
    if (int code = encodePicture(picture, format, bytes)) {
        failText(code, errorText, errorSize);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (!data) {
        if (block)
            GlobalFree(block);
        failText(PICTURE_ERR_NOMEMORY, errorText, errorSize);
        return nullptr;
    }
    memcpy(data, bytes.data(), bytes.size());
    return data;
}
