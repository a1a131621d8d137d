// What an installation writes to the registry: the release's [Registry Entries] under
// the current user, its file types with their extensions, commands and DDE keys under
// the classes root, and the uninstall entry under the local machine. Every key made
// under the classes root and the local machine is logged for the uninstaller.
//
// The three roots are parameters, so that the same writes can go below a key of one's
// own; an installation passes systemRegistryRoots().
#pragma once
#include <windows.h>

#include <string>

#include "setup/installlog.h"

struct RegistryRoots {
    HKEY currentUser;    // [Registry Entries] and the sources of @CopyKeys
    HKEY classesRoot;    // file types and extensions
    HKEY localMachine;   // the uninstall entry
};
RegistryRoots systemRegistryRoots();

// Writes everything above, in the order of the setup information. The first failure is
// reported once (message 39, owned by the main dialog) and ends the writing; what was
// written before stays. The install run goes on either way.
void writeRegistry(const RegistryRoots& roots, InstallLog& log);

// Writes the file type named by the section's shortname, described by `description`,
// with its icon, open and print commands and DDE keys. False when it has no name or a
// write failed.
bool registerFileType(const RegistryRoots& roots, InstallLog& log, const std::string& section,
                      const std::string& description);

// The key's value in the section when the section has the key (also when empty), else
// its value in [registration], else "".
std::string getRegistrationValue(const std::string& section, const std::string& key);

// Copies the key tree parent\name into `target`: its default value, and every subkey
// the target does not have yet, filled recursively; subkeys already there are left as
// they are. Nothing happens when parent\name is missing.
bool copyKeys(HKEY target, HKEY parent, const std::string& name);

// A list value with one more item: `value` is the separator followed by the item. The
// current value stays when it already holds the item as a whole item (ignoring case);
// an empty current value becomes the item alone.
std::string appendListItem(const std::string& current, const std::string& value);
