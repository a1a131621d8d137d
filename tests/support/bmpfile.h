// BMP files made in memory, for tests and manual programs that need a picture on disk.
#pragma once
#include <windows.h>

#include <string>

// The bytes of a 24-bit BMP file of the size; paint(x, y) gives each pixel's colour, with
// y = 0 the top row.
template <class Paint>
std::string bmpFileBytes(int width, int height, Paint paint)
{
    int rowBytes = (width * 3 + 3) & ~3;
    std::string pixels;
    // The file keeps its rows bottom up, each padded to four bytes.
    for (int y = height - 1; y >= 0; y--) {
        std::string row;
        for (int x = 0; x < width; x++) {
            COLORREF c = paint(x, y);
            row += {(char)GetBValue(c), (char)GetGValue(c), (char)GetRValue(c)};
        }
        row.resize(rowBytes, '\0');
        pixels += row;
    }
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = (DWORD)pixels.size();
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + (DWORD)pixels.size();
    return std::string((const char*)&file, sizeof file) + std::string((const char*)&info, sizeof info) + pixels;
}

// The bytes of a 24-bit BMP file of one colour.
inline std::string bmpFileBytes(int width, int height, COLORREF colour)
{
    return bmpFileBytes(width, height, [colour](int, int) { return colour; });
}
