/*
 * Writes the release's registry data in a fixed order: [Registry Entries], the common file type,
 * the extensions, then the uninstall entry. writeRegistry drives this and stops at the first
 * registration error, leaving what was already written in place. Settings come from
 * setupState.info, and the roots are passed in, so the same code can work under other keys. File
 * type, extension and uninstall keys are noted in the install log; keys from [Registry Entries]
 * are not.
 */
#include "setup/registration.h"

#include "resources/setupres.h"
#include "setup/keywords.h"
#include "setup/registryio.h"
#include "setup/setupmessages.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

RegistryRoots systemRegistryRoots() { return {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE}; }

// Whatever findValue finds in the section wins, even an empty string; only a missing key falls
// back to [registration].
std::string getRegistrationValue(const std::string& section, const std::string& key)
{
    const InfFile& inf = setupState.info;
    if (const std::string* own = inf.findValue(section, key))
        return *own;
    return inf.getString("registration", key);
}

// The first character of `value` is the separator. With "a;b", adding ";c" gives "a;b;c" and
// adding ";B" changes nothing. Both sides are wrapped in separators for the search so that "b"
// does not match inside "ab". An empty list takes the item without its separator.
std::string appendListItem(const std::string& current, const std::string& value)
{
    if (value.empty())
        return current;
    char separator = value[0];
    std::string item = value.substr(1);
    std::string bracketed = separator + current + separator;
    if (containsNoCase(bracketed, separator + item + separator))
        return current;
    return current.empty() ? item : current + value;
}

// Copies default values only, not named ones, and gives true whatever happens: a source that does
// not open simply copies nothing.
bool copyKeys(HKEY target, HKEY parent, const std::string& name)
{
    HKEY source;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS)
        return true;
    std::string value;
    if (readKeyString(source, nullptr, value))
        writeKeyString(target, nullptr, value);
    for (DWORD index = 0;; index++) {
        char child[256];
        // Reset on each round, since the call replaces it with the length of the name it returned.
        DWORD size = sizeof child;
        if (RegEnumKeyExA(source, index, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY existing;
        // A subkey the target already has is skipped with everything below it; the trees are not
        // merged.
        if (RegOpenKeyExA(target, child, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);
            continue;
        }
        if (HKEY made = createKey(target, child)) {
            copyKeys(made, source, child);
            RegCloseKey(made);
        }
    }
    RegCloseKey(source);
    return true;
}

namespace {

// "@CopyKeys(" with the source subkey and a closing parenthesis.
const char kCopyKeys[] = "@CopyKeys(";

// A tree copied into itself would grow for as long as the registry lets it.
bool insideTree(const std::string& key, const std::string& tree)
{
    // The added backslash keeps "Software\AB" from counting as part of "Software\A".
    return equalNoCase(key, tree) || startsWithNoCase(key, tree + "\\");
}

// "\"dir\exe\" arguments": the program quoted, whatever the directory holds.
std::string commandLine(const std::string& arguments)
{
    return "\"" + setupState.installDirectory + "\\" + setupState.exeName + "\" " + arguments;
}

struct FileTypeKey {
    const char* setting;   // the key read through getRegistrationValue
    const char* subkey;    // where its value is written
    bool command;          // written as a command line of the program
    bool expanded;         // keywords expanded
};
// Subkeys are relative to the file type's own key. registerFileType writes the rows in this order
// and stops at the first that fails.
const FileTypeKey kFileTypeKeys[] = {
    {"defaultIcon", "DefaultIcon", false, true},
    {"opencommand", "shell\\open\\command", true, false},
    {"openddeexec", "shell\\open\\ddeexec", false, false},
    {"openDdeexecApp", "shell\\open\\ddeexec\\application", false, false},
    {"openDdeexecTopic", "shell\\open\\ddeexec\\topic", false, false},
    {"printcommand", "shell\\print\\command", true, false},
    {"printddeexec", "shell\\print\\ddeexec", false, false},
    {"printddeexecapp", "shell\\print\\ddeexec\\application", false, false},
    {"printddeexectopic", "shell\\print\\ddeexec\\topic", false, false},
    {"printddeexecifexec", "shell\\print\\ddeexec\\ifexec", false, false},
};

// One entry of [Registry Entries]; false on a registration error.
bool writeRegistryEntry(const RegistryRoots& roots, const InfEntry& entry)
{
    HWND owner = setupState.mainDialog;
    std::string keyName = expandKeywords(owner, entry.key);
    std::string value = expandKeywords(owner, entry.value);
    // Tested after expansion, so a '+' that comes from a keyword's value also asks for appending.
    bool append = !keyName.empty() && keyName.back() == '+';
    if (append)
        keyName.pop_back();
    // A line without a key would write the default value of the root itself.
    if (keyName.empty())
        return true;
    HKEY key = createKey(roots.currentUser, keyName);
    if (!key)
        return false;
    bool ok = true;
    // The sizeof counts the terminator, hence the - 1. "@CopyKeys(Software\A)" leaves
    // "Software\A)", and dropping the last character gives the source key.
    if (value.compare(0, sizeof kCopyKeys - 1, kCopyKeys) == 0) {
        std::string source = value.substr(sizeof kCopyKeys - 1);
        if (!source.empty())
            source.pop_back();
        // Both names are relative to the current user's root, which is what makes them comparable.
        // A skipped copy still counts as success.
        if (!insideTree(keyName, source))
            copyKeys(key, roots.currentUser, source);
    } else {
        std::string current;
        if (append && readKeyString(key, nullptr, current))
            value = appendListItem(current, value);
        ok = writeKeyString(key, nullptr, value);
    }
    RegCloseKey(key);
    return ok;
}

// The default value of the extension's key in the classes root, when it has one.
bool extensionOwned(HKEY classesRoot, const std::string& extension)
{
    std::string value;
    // A default value of 128 characters or more counts as no owner.
    return readSubkeyDefault(classesRoot, extension, value) && value.size() < 128;
}

// One extension of [registration] extensions; false on a registration error.
bool registerExtension(const RegistryRoots& roots, InstallLog& log, const std::string& extension)
{
    const InfFile& inf = setupState.info;
    std::string ownShortName = inf.getString(extension, "shortname");
    std::string processor = getRegistrationValue(extension, "processorapp");
    // Leaves an extension that already has an owner alone, unless its Processor App names the same
    // processor as this release. Giving true lets the remaining extensions go on.
    if (inf.findValue(extension, "NoOveride") && extensionOwned(roots.classesRoot, extension)) {
        std::string owner;
        if (!readSubkeyDefault(roots.classesRoot, extension + "\\Processor App", owner) ||
            !equalNoCase(owner, processor))
            return true;
    }
    HKEY key = createKey(roots.classesRoot, extension);
    if (!key)
        return false;
    writeInstallLog(log, "classes_root %s\n", extension.c_str());
    std::string shortName = inf.getString("registration", "shortname");
    std::string fileType = inf.getString(extension, "filetype");
    bool ok;
    // Three cases: with its own shortname and filetype the extension gets a type of its own,
    // registered from its section; with only a shortname it points to the common type; both of
    // these also record the processor. Without a shortname it just points to the common type.
    if (!ownShortName.empty()) {
        bool ownType = !fileType.empty();
        ok = writeKeyString(key, nullptr, ownType ? ownShortName : shortName);
        if (ok && ownType)
            ok = registerFileType(roots, log, extension, fileType);
        if (ok)
            ok = writeSubkeyDefault(key, "Processor App", processor);
    } else {
        ok = writeKeyString(key, nullptr, shortName);
    }
    RegCloseKey(key);
    return ok;
}

// `ok` changes only when the values are actually written, so the caller must set it beforehand.
// The log line comes before the key is created and is there even if that fails.
void writeUninstallEntry(const RegistryRoots& roots, InstallLog& log, bool& ok)
{
    const SetupState& s = setupState;
    std::string command = s.info.getString("registration", "uninstall");
    if (command.empty())
        return;
    command = expandKeywords(s.mainDialog, command);
    std::string keyName = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + s.appName;
    writeInstallLog(log, "local_machine %s\n", keyName.c_str());
    HKEY key = createKey(roots.localMachine, keyName);
    if (!key)
        return;   // no right to write there: the entry is left out
    ok = writeKeyString(key, "DisplayName", s.appName) && writeKeyString(key, "UninstallString", command);
    RegCloseKey(key);
}

// Without a common shortname the extensions and the uninstall entry are skipped too, and that is
// no error.
bool writeFileTypes(const RegistryRoots& roots, InstallLog& log)
{
    const SetupState& s = setupState;
    if (s.info.getString("registration", "shortname").empty())
        return true;
    if (!registerFileType(roots, log, "registration", s.appName))
        return false;
    std::string extensions = s.info.getString("registration", "extensions");
    size_t at = 0;
    // The <= is safe for substr, which accepts a start equal to the size: a trailing comma gives
    // one last empty item, which is skipped. For ".ab,.cd" the comma is at 3 and the next item
    // starts at 4.
    while (at <= extensions.size()) {
        size_t comma = extensions.find(',', at);
        std::string extension = extensions.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // An empty item would name the classes root itself, and log it for removal.
        if (!extension.empty() && !registerExtension(roots, log, extension))
            return false;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    bool ok = true;
    writeUninstallEntry(roots, log, ok);
    return ok;
}

}   // namespace

// `section` is "registration" for the common type or an extension's name for its own type;
// settings the extension lacks come from [registration]. A missing shortname is an error here,
// since there is no key to create.
bool registerFileType(const RegistryRoots& roots, InstallLog& log, const std::string& section,
                      const std::string& description)
{
    std::string name = getRegistrationValue(section, "shortname");
    if (name.empty())
        return false;
    HKEY key = createKey(roots.classesRoot, name);
    if (!key)
        return false;
    writeInstallLog(log, "classes_root %s\n", name.c_str());
    bool ok = writeKeyString(key, nullptr, description);
    bool haveProgram = !setupState.exeName.empty();
    for (const FileTypeKey& k : kFileTypeKeys) {
        if (!ok)
            break;
        std::string value = getRegistrationValue(section, k.setting);
        // Without a program name the command and icon rows are skipped, while the DDE rows are
        // still written.
        if (value.empty() || ((k.command || k.expanded) && !haveProgram))
            continue;
        if (k.expanded)
            value = expandKeywords(setupState.mainDialog, value);
        if (k.command)
            value = commandLine(value);
        ok = writeSubkeyDefault(key, k.subkey, value);
    }
    RegCloseKey(key);
    return ok;
}

void writeRegistry(const RegistryRoots& roots, InstallLog& log)
{
    writeInstallLog(log, "[Registry]\n");
    bool ok = true;
    if (const InfSection* entries = setupState.info.findSection("Registry Entries"))
        for (const InfEntry& entry : entries->entries)
            if (!(ok = writeRegistryEntry(roots, entry)))
                break;
    // File types are attempted only when every entry went through; a release without [Registry
    // Entries] counts as such.
    if (ok)
        ok = writeFileTypes(roots, log);
    if (!ok)
        showStringMessage(setupState.mainDialog, MB_ICONHAND, IDS_SETUP_REGISTRY_ERROR);
}
