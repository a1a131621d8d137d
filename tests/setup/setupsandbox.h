// A release in a folder of its own for the installer's tests: files written there, the
// installer state reset before and after, and a registry key of its own whose three
// subkeys stand for the current user, the classes root and the local machine.
#pragma once
#include <windows.h>

#include <string>

#include "setup/registration.h"

class SetupSandbox {
public:
    SetupSandbox();
    ~SetupSandbox();
    SetupSandbox(const SetupSandbox&) = delete;
    SetupSandbox& operator=(const SetupSandbox&) = delete;

    // The folder, without a trailing '\'.
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "\\" + name; }
    // Writes the bytes to the named file of the folder (subfolders are made).
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Writes SETUP.INF (and the named includes) and loads it into the installer state,
    // with the folder as setup directory. The result of the load.
    bool loadInf(const std::string& text);

    // Roots below HKCU\Software\RunewrightSetupTest <process id>, made empty.
    RegistryRoots roots() const { return roots_; }
    // The key of those roots, below the current user.
    const std::string& registryKey() const { return registryKey_; }

private:
    std::string folder_;
    std::string registryKey_;
    RegistryRoots roots_{};
};

// The default value of root\subkey, or "<missing>".
std::string registryDefault(HKEY root, const std::string& subkey);
// Whether root\subkey exists.
bool registryKeyExists(HKEY root, const std::string& subkey);
// Sets the default value of root\subkey, creating it.
void setRegistryDefault(HKEY root, const std::string& subkey, const std::string& value);
