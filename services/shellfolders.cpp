/*
 * Looks up special folders through the Windows shell and writes .lnk files through COM. The
 * constructor starts COM and fetches the shell's allocator, and the lookups and shortcuts made
 * later rely on both. A shortcut's folder comes from getFavoritesFolder, which asks
 * getSpecialFolder first and falls back to a folder under sourceDirectory. The one shared object
 * is built on the first call of shellFolders(), and COM is started on the thread that makes that
 * call.
 */
#include "services/shellfolders.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "services/messages.h"
#include "services/paths.h"

namespace {

const int kPathSize = MAX_PATH;

// Releases a COM interface when it goes out of scope.
template <class T>
struct ComRef {
    T* p = nullptr;
    ~ComRef()
    {
        if (p)
            p->Release();
    }
};

}   // namespace

ShellFolders::ShellFolders()
{
    HRESULT hr = CoInitialize(nullptr);
    // S_FALSE (COM already started on this thread) counts as success too and needs its own
    // CoUninitialize; a failed start must not be balanced by one.
    comStarted_ = SUCCEEDED(hr);
    if (FAILED(SHGetMalloc(&allocator_)))
        allocator_ = nullptr;
}

ShellFolders::~ShellFolders()
{
    // The allocator is a COM object, so it is released before COM is shut down.
    if (allocator_)
        allocator_->Release();
    if (comStarted_)
        CoUninitialize();
}

bool ShellFolders::getSpecialFolder(HWND owner, int csidl, std::string& path)
{
    path.clear();
    if (!allocator_)
        return false;
    LPITEMIDLIST list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, csidl, &list)) || !list) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "Unable to get special folder location");
        return false;
    }
    // SHGetPathFromIDListA takes no size and expects room for MAX_PATH characters.
    char buffer[kPathSize] = "";
    BOOL ok = SHGetPathFromIDListA(list, buffer);
    // The shell allocated the list but the caller owns it. Freeing it before `ok` is tested covers
    // both outcomes.
    allocator_->Free(list);
    if (!ok)
        return false;
    path = buffer;
    return true;
}

bool ShellFolders::getFavoritesFolder(HWND owner, std::string& path)
{
    if (getSpecialFolder(owner, favoritesId_, path))
        return true;
    path = joinPath(sourceDirectory, "Favorites");
    return fileExists(path.c_str()) || CreateDirectoryA(path.c_str(), nullptr);
}

bool ShellFolders::createShortcut(HWND owner, const char* shortcutName, const char* targetPath)
{
    std::string target = targetPath ? targetPath : "";
    const char* baseName = shortcutName ? shortcutName : "";
    for (char& c : target)
        if (c == '/')
            c = '\\';

    std::string folder;
    getFavoritesFolder(owner, folder);
    std::string linkPath = joinPath(folder, std::string(baseName) + ".lnk");
    // With "a.lnk" and "a (1).lnk" present, the loop ends with n at 2 and "a (2).lnk" as the name.
    for (int n = 1; fileExists(linkPath.c_str()); n++) {
        char name[kPathSize];
        snprintf(name, sizeof name, "%s (%d).lnk", baseName, n);
        linkPath = joinPath(folder, name);
    }

    ComRef<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link.p)))) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "Unable to initialize COM object to create shortcut (%d)",
                       static_cast<int>(GetLastError()));
        return false;
    }
    // Stays null until QueryInterface fills it, and ComRef then releases nothing. Being declared
    // after `link`, it is released first.
    ComRef<IPersistFile> file;
    WCHAR wide[kPathSize];
    // The chain stops at the first failure, so `file.p` is used only after QueryInterface
    // succeeded and `wide` only once it is filled. The length -1 makes the conversion include the
    // terminator.
    bool saved = SUCCEEDED(link.p->SetPath(target.c_str())) && SUCCEEDED(link.p->SetArguments("")) &&
                 SUCCEEDED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) &&
                 MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, kPathSize) > 0 &&
                 SUCCEEDED(file.p->Save(wide, TRUE));
    if (!saved) {
        showMessageBox(owner, "Error", MB_ICONEXCLAMATION, "Unable to create shortcut (%d)",
                       static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

ShellFolders& shellFolders()
{
    static ShellFolders folders;
    return folders;
}
