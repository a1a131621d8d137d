/*
 * Fits a path into a pixel width by trading its deepest directories for "\...\" while the file
 * name stays whole. shortenPath measures with whatever font the DC holds, so shortenPathForWindow
 * selects the window's font first and puts the old one back before releasing the DC.
 */
#include "windows/frame/shortenpath.h"

namespace {

int textWidth(HDC dc, const std::string& text)
{
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return size.cx;
}

}   // namespace

std::string shortenPath(HDC dc, int width, const std::string& path)
{
    if (textWidth(dc, path) <= width)
        return path;
    size_t lastSeparator = path.find_last_of('\\');
    if (lastSeparator == std::string::npos)
        return path;
    std::string name = path.substr(lastSeparator + 1);
    std::string directory = path.substr(0, lastSeparator);
    std::string text = path;
    // "C:\a\b\f.txt" is tried as "C:\a\...\f.txt", "C:\...\f.txt" and "\...\f.txt", the last
    // returned even when too wide. "\f.txt" has no directory and comes back unchanged.
    while (!directory.empty()) {
        size_t cut = directory.find_last_of('\\');
        directory = cut == std::string::npos ? std::string() : directory.substr(0, cut);
        text = directory + "\\...\\" + name;
        if (directory.empty() || textWidth(dc, text) <= width)
            break;
    }
    return text;
}

std::string shortenPathForWindow(HWND window, int width, const std::string& path)
{
    HDC dc = GetDC(window);
    HFONT font = (HFONT)SendMessageA(window, WM_GETFONT, 0, 0);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    std::string text = shortenPath(dc, width, path);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(window, dc);
    return text;
}
