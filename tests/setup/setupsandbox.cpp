#include "setupsandbox.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "setup/setupstate.h"
#include "support/registrytree.h"

namespace {

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // The listing also names the folder itself and its parent; following them would carry
            // the deletion out of the tree.
            if (name == "." || name == "..")
                continue;
            std::string child = folder + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                // DeleteFileA refuses a read-only file, so its attributes are cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

int sandboxCounter = 0;

}   // namespace

SetupSandbox::SetupSandbox()
{
    resetSetupState();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH + 64];
    snprintf(name, sizeof name, "%srwsetup-%lu-%d", temp, GetCurrentProcessId(), ++sandboxCounter);
    folder_ = name;
    removeTree(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    setupState.setupDirectory = folder_;

    // Unlike the folder name this has no counter, so a second sandbox alive in the same process
    // would delete the first one's roots.
    registryKey_ = "Software\\RunewrightSetupTest " + std::to_string(GetCurrentProcessId());
    deleteRegistryTree(HKEY_CURRENT_USER, registryKey_.c_str());
    HKEY* slots[] = {&roots_.currentUser, &roots_.classesRoot, &roots_.localMachine};
    const char* names[] = {"user", "classes", "machine"};
    for (int i = 0; i < 3; i++)
        RegCreateKeyExA(HKEY_CURRENT_USER, (registryKey_ + "\\" + names[i]).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, slots[i], nullptr);
}

SetupSandbox::~SetupSandbox()
{
    resetSetupState();
    for (HKEY key : {roots_.currentUser, roots_.classesRoot, roots_.localMachine})
        if (key)
            RegCloseKey(key);
    deleteRegistryTree(HKEY_CURRENT_USER, registryKey_.c_str());
    removeTree(folder_);
}

void SetupSandbox::write(const std::string& name, const std::string& bytes) const
{
    std::string full = path(name);
    // The search starts at the first character of name, so "app\tool.exe" makes only folder_\app
    // and a plain file name makes nothing. A directory that already exists just makes the call
    // fail, which is ignored.
    for (size_t at = full.find('\\', folder_.size() + 1); at != std::string::npos; at = full.find('\\', at + 1))
        CreateDirectoryA(full.substr(0, at).c_str(), nullptr);
    FILE* f = fopen(full.c_str(), "wb");
    ASSERT_NE(f, nullptr) << full;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string SetupSandbox::read(const std::string& name) const
{
    std::string bytes;
    // A missing file gives the same empty result as an empty one; exists() tells them apart.
    if (FILE* f = fopen(path(name).c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

bool SetupSandbox::exists(const std::string& name) const
{
    return GetFileAttributesA(path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetupSandbox::loadInf(const std::string& text)
{
    write("SETUP.INF", text);
    setupState.setupInfoPath = path("SETUP.INF");
    return setupState.info.load(setupState.setupInfoPath);
}

std::string registryDefault(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    char value[1024] = "";
    DWORD size = sizeof value, type = 0;
    // "<no value>" means that the key is there but its default value is unset or does not fit the
    // buffer.
    LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

bool registryKeyExists(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void setRegistryDefault(HKEY root, const std::string& subkey, const std::string& value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating null, so "abc" is stored as 4 bytes.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), (DWORD)value.size() + 1);
    RegCloseKey(key);
}
