/*
 * Gives tests a disposable folder and a settings store kept apart from the user's own. TempFolder
 * creates a uniquely named directory and deletes it with its contents when destroyed.
 * SettingsSandbox points the settings code at a registry key and folder of its own, and puts the
 * old directories back at the end.
 */
#include "support/filetestutil.h"

#include <cstdio>
#include <cstdlib>

#include "model/searchpath.h"
#include "services/settings.h"
#include "support/registrytree.h"

namespace {

int folderCounter = 0;

void makeParents(const std::string& path)
{
    // Starts past the drive root. For C:\a\b\c.txt it creates C:\a and then C:\a\b; the last part
    // is never made a folder. Folders that already exist just make the call fail, which is
    // harmless.
    for (size_t i = 3; i < path.size(); i++)
        if (path[i] == '\\' || path[i] == '/')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

}   // namespace

TempFolder::TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    char name[MAX_PATH];
    do {
        // The temp path already ends in a backslash. Process id and counter give names such as
        // rwtest_1234_1, and a name already taken moves on to the next number.
        snprintf(name, sizeof name, "%srwtest_%lu_%d", temp, GetCurrentProcessId(), ++folderCounter);
    } while (!CreateDirectoryA(name, nullptr));
    path_ = name;
}

TempFolder::~TempFolder() { removeTree(path_); }

std::string TempFolder::file(const std::string& name) const { return path_ + "\\" + name; }

void TempFolder::write(const std::string& name, const std::string& bytes) const
{
    std::string full = file(name);
    makeParents(full);
    FILE* f = fopen(full.c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string TempFolder::read(const std::string& name) const { return readWholeFile(file(name)); }

bool TempFolder::exists(const std::string& name) const
{
    return GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string readWholeFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    // The marker keeps a missing file distinct from an empty one, which reads as "".
    if (!f)
        return "<missing>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

void removeTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Following these entries would recurse into the same folder or its parent.
            if (name == "." || name == "..")
                continue;
            std::string full = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(full);
            } else {
                // DeleteFileA refuses read-only files, so the attribute is cleared first.
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(search, &data));
        // The open search would keep the directory in use, so it is closed before the removal,
        // which also needs the folder to be empty.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

void removeRegistryTree(const std::string& subkey) { deleteRegistryTree(HKEY_CURRENT_USER, subkey.c_str()); }

std::string fixturePath(const std::string& topic, const std::string& name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    std::string base = root ? root : ".";
    return base + "/tests/fixtures/" + topic + "/" + name;
}

SettingsSandbox::SettingsSandbox() : savedProgramDirectory_(programDirectory), savedSourceDirectory_(sourceDirectory)
{
    char key[128];
    snprintf(key, sizeof key, "Software\\Brightmoor Software\\Runewright Test %lu", GetCurrentProcessId());
    registryPath_ = key;
    // A key left by an earlier process with the same id would otherwise leak into this test.
    removeRegistryTree(registryPath_);
    setSettingsRegistryPath(registryPath_.c_str());
    programDirectory = folder_.path();
    sourceDirectory = folder_.path();
    // Comes last, once the registry path and both directories point at the sandbox.
    initSettingsStore();
}

SettingsSandbox::~SettingsSandbox()
{
    // The store is released before its key is deleted and the paths are switched back.
    releaseSettingsStore();
    removeRegistryTree(registryPath_);
    setSettingsRegistryPath(nullptr);
    programDirectory = savedProgramDirectory_;
    sourceDirectory = savedSourceDirectory_;
}

// Neither the key nor the folder is cleared, so a test can check what survives a restart of the
// store.
void SettingsSandbox::reinit()
{
    releaseSettingsStore();
    initSettingsStore();
}
