#include "windows/frame/folderchooser.h"

#include <cstring>

FolderBrowserHook folderBrowserHook = nullptr;

namespace {

// Once the browser is up, it moves to the starting folder (a folder that does not exist
// leaves its default selection).
int CALLBACK browseCallback(HWND browser, UINT msg, LPARAM, LPARAM startPath)
{
    if (msg == BFFM_INITIALIZED)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, startPath);
    return 0;
}

}   // namespace

int browseForFolder(HWND owner, const char* title, char* path)
{
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;   // the desktop
    info.pszDisplayName = path;
    info.lpszTitle = title;
    info.ulFlags = 0;
    info.lpfn = browseCallback;
    info.lParam = reinterpret_cast<LPARAM>(path);

    // The browser needs COM on this thread; nested initialisations are counted.
    HRESULT com = CoInitialize(nullptr);
    PIDLIST_ABSOLUTE item = folderBrowserHook ? folderBrowserHook(&info) : SHBrowseForFolderA(&info);
    int result = 0;
    if (item) {
        // Converted aside: the platform empties its output on failure, and a virtual
        // folder must leave the display name in the caller's buffer.
        char chosen[MAX_PATH] = "";
        if (SHGetPathFromIDListA(item, chosen)) {
            strcpy(path, chosen);
            result = 1;
        }
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
            allocator->Free(item);
            allocator->Release();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
