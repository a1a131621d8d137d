// Helpers for tests that work with files and settings: a fresh folder under the temp
// directory, removed with everything in it, and a settings sandbox that points the
// program and source directories and the settings store at places of the test's own.
#pragma once
#include <windows.h>

#include <string>

// A new empty folder under the test's temp directory; removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The folder joined with the relative name.
    std::string file(const std::string& name) const;
    // Writes the bytes as they are (binary); creates missing folders of the name.
    void write(const std::string& name, const std::string& bytes) const;
    // The file's bytes; "<missing>" when it cannot be read.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// Reads a whole file by full path; "<missing>" when it cannot be read.
std::string readWholeFile(const std::string& path);
// Removes a folder and everything in it.
void removeTree(const std::string& path);
// Removes a registry key of HKEY_CURRENT_USER with all its subkeys.
void removeRegistryTree(const std::string& subkey);
// The fixture folder tests/fixtures/<topic> of the source tree (RW_SOURCE_DIR).
std::string fixturePath(const std::string& topic, const std::string& name);

// While alive, the program and source directories are a fresh temp folder and the
// registry form of the settings store uses a key of the test's own; everything is
// restored and the key removed afterwards. The store is chosen again by reinit() after
// the test has put (or not put) a "Runewright.ini" in the folder.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    void reinit();
    TempFolder& folder() { return folder_; }
    // The test key below HKEY_CURRENT_USER.
    const std::string& registryPath() const { return registryPath_; }

private:
    TempFolder folder_;
    std::string registryPath_;
    std::string savedProgramDirectory_;
    std::string savedSourceDirectory_;
};
