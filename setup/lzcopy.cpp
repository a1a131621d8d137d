/*
 * Copies one file with the LZ functions, where a negative handle or count means failure, and
 * reports each kind of failure through copyFailed.
 */
#include "setup/lzcopy.h"

#include <windows.h>

#include <lzexpand.h>

namespace {

bool copyFailed(const char* text)
{
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONHAND);
    return false;
}

}   // namespace

bool lzCopyFile(const std::string& source, const std::string& target)
{
    DeleteFileA(target.c_str());
    OFSTRUCT sourceInfo{};
    INT from = LZOpenFileA(const_cast<char*>(source.c_str()), &sourceInfo, OF_READ);
    if (from < 0)
        return copyFailed("Unable to copy setup application.");
    OFSTRUCT targetInfo{};
    INT to = LZOpenFileA(const_cast<char*>(target.c_str()), &targetInfo, OF_CREATE);
    if (to < 0) {
        LZClose(from);
        return copyFailed("Unable to create setup application on the hard disk.");
    }
    LONG copied = LZCopy(from, to);
    LZClose(from);
    LZClose(to);
    // Both handles are closed by now, so the incomplete target can be deleted and is not mistaken
    // for a finished copy.
    if (copied < 0) {
        DeleteFileA(target.c_str());
        return copyFailed("Unable to copy the setup application to the hard disk.");
    }
    return true;
}
