/*
 * Turns the loaded setup information into the installer's state and refuses a release whose
 * description does not hold together. readSetupInfo needs the information loaded into
 * setupState.info and any install directory from the command line already stored; it takes the
 * general settings, then the disks, then calls readFileList, which checks disk numbers against
 * them. A [Files] line becomes either a group or, cut up by splitFilesLine, a file entry. On
 * failure the state stays partly filled. The last two functions read single values from other
 * files and leave the state alone.
 */
#include "setup/setupinfo.h"

#include <windows.h>

#include <cstdio>
#include <new>
#include <unordered_map>

#include "resources/setupres.h"
#include "setup/keywords.h"
#include "setup/registryio.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

// For the line a.ex_ "my app.exe" 1200 2 the fields are a.ex_, my app.exe, 1200 and 2. Anything
// after the fourth field is ignored.
std::vector<std::string> splitFilesLine(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() < 4) {
        while (at < line.size() && isBlank(line[at]))
            at++;
        if (at >= line.size())
            break;
        if (line[at] == '"') {
            size_t close = line.find('"', at + 1);
            if (close == std::string::npos) {
                fprintf(stderr, "Missing closing quote in %s\n", line.c_str() + at);
                break;
            }
            fields.push_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            size_t end = line.find_first_of(" \t", at);
            if (end == std::string::npos)
                end = line.size();
            fields.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    return fields;
}

namespace {

// size [":" part]: false when the field does not start with a number.
bool parseSizeField(const std::string& field, long& size, bool& split, long& part)
{
    // Reads an optional sign and digits from `at` on; without a digit it fails and leaves `value`
    // alone.
    auto number = [&](size_t& at, long& value) {
        size_t start = at;
        if (at < field.size() && (field[at] == '+' || field[at] == '-'))
            at++;
        size_t digits = at;
        while (at < field.size() && field[at] >= '0' && field[at] <= '9')
            at++;
        if (at == digits)
            return false;
        value = leadingInteger(field.substr(start, at - start));
        return true;
    };
    size_t at = 0;
    if (!number(at, size))
        return false;
    split = false;
    part = 0;
    // "1200:2" gives size 1200 and part 2. With no number after the colon, as in "1200:", the file
    // counts as whole.
    if (at < field.size() && field[at] == ':') {
        at++;
        split = number(at, part);
    }
    return true;
}

bool readFileListLines()
{
    SetupState& s = setupState;
    s.files.clear();
    s.groups.clear();
    InfSection* section = s.info.findSection("Files");
    if (!section)
        return true;
    // First whole (unsplit) entry of each lower-cased destination.
    std::unordered_map<std::string, size_t> wholeByDestination;
    // The disks must already be read: their count bounds the disk field.
    int diskCount = (int)s.disks.size();
    for (const InfEntry& e : section->entries) {
        const std::string& line = e.line;
        if (!line.empty() && line[0] == ':') {
            FileGroup group;
            group.title = line.substr(1);
            group.number = (int)s.groups.size() + 1;
            s.groups.push_back(group);
            continue;
        }
        std::vector<std::string> fields = splitFilesLine(line);
        std::string destination = fields.size() > 1 ? fields[1] : std::string();
        if (fields.size() < 3) {
            showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_BAD_FILE_LINE, destination.c_str());
            return false;
        }
        FileEntry entry;
        entry.source = fields[0];
        entry.destination = destination;
        // Files belong to the last group line above them; those before the first get group -1.
        entry.group = s.groups.empty() ? -1 : (int)s.groups.size() - 1;
        if (fields.size() == 4) {
            // The disk is written from 1 and kept from 0: with three disks "3" becomes 2 and "4"
            // is refused.
            long disk = leadingInteger(fields[3]);
            if (disk < 1 || disk > diskCount) {
                showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_BAD_DISK_NUMBER, destination.c_str());
                return false;
            }
            entry.disk = (int)disk - 1;
        } else if (diskCount > 1) {
            // The disk field may be left out only when there is a single disk; the entry then
            // keeps disk 0.
            showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_NO_DISK_NUMBER, entry.source.c_str());
            return false;
        }
        bool split = false;
        if (!parseSizeField(fields[2], entry.size, split, entry.part)) {
            showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_BAD_FILE_LINE, destination.c_str());
            return false;
        }
        if (split)
            entry.flags |= kFileSplit;
        std::string key = lowerCase(destination);
        // A whole file earlier in the list clashes with any later entry of the same destination,
        // ignoring case. Split entries are not recorded, so the parts of one file can share a
        // destination.
        auto earlier = wholeByDestination.find(key);
        if (earlier != wholeByDestination.end()) {
            const FileEntry& first = s.files[earlier->second];
            showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_SAME_DESTINATION, first.source.c_str(),
                              entry.source.c_str(), first.destination.c_str());
            return false;
        }
        // The size before push_back is the index this entry gets; an index stays good when the
        // vector grows.
        if (!split)
            wholeByDestination.emplace(key, s.files.size());
        s.files.push_back(std::move(entry));
    }
    return true;
}

}   // namespace

bool readFileList()
{
    // Running out of memory on a long list ends as a reported failure, not as an exception leaving
    // the function.
    try {
        return readFileListLines();
    } catch (const std::bad_alloc&) {
        showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_NO_MEMORY);
        return false;
    }
}

namespace {

// The install directory from the default value of a subkey of the current user, read
// without creating the key: a setup that is merely started leaves nothing behind.
void readDirectoryFromKey(const char* keyName)
{
    SetupState& s = setupState;
    std::string subkey = s.info.getString("main", keyName);
    // The first directory found wins: one already in the state, then the key of
    // SourceDirInstallKey, then that of OldSourceDirInstallKey, then [main] directory.
    if (!s.installDirectory.empty() || subkey.empty())
        return;
    std::string value;
    if (readSubkeyDefault(HKEY_CURRENT_USER, expandKeywords(nullptr, subkey), value))
        s.installDirectory = value;
}

}   // namespace

bool readSetupInfo()
{
    SetupState& s = setupState;
    const InfFile& inf = s.info;
    s.description = inf.getString("main", "description");
    s.displayVersion = inf.getString("main", "DisplayVersion");
    s.chainNext = inf.getString("main", "ChainNext");
    s.licenseFile = inf.getString("main", "LicenseFile");

    readDirectoryFromKey("SourceDirInstallKey");
    readDirectoryFromKey("OldSourceDirInstallKey");
    if (s.installDirectory.empty()) {
        std::string directory = inf.getString("main", "directory");
        if (directory.empty()) {
            MessageBoxA(nullptr, "No installation directory specified in main section of setup.inf.", "Error", MB_OK);
            return false;
        }
        s.installDirectory = directory.find('%') != std::string::npos ? expandKeywords(nullptr, directory) : directory;
    }

    s.appName = inf.getString("main", "appname");
    // The defaults need this order: groupname falls back on appname, MainFile on exename.
    s.groupName = inf.getString("main", "groupname", s.appName);
    s.exeName = inf.getString("main", "exename");
    s.mainFile = inf.getString("main", "MainFile", s.exeName);
    s.releaseNotes = inf.getString("main", "ReleaseNotes");
    s.deletePrompt = inf.getString("Delete", "Prompt");
    s.deleteList = inf.getString("Delete", "Files");
    if (!s.deleteList.empty()) {
        // Files1, Files2 and so on are joined until the first gap: with Files=a, Files1=b and
        // Files3=c the list is "a,b".
        for (int i = 1;; i++) {
            std::string more = inf.getString("Delete", "Files" + std::to_string(i));
            if (more.empty())
                break;
            s.deleteList += "," + more;
        }
    }
    s.appVersion = (int)inf.getInt("main", "appversion", 0);
    s.dataVersion = (int)inf.getInt("main", "dataversion", 0);
    s.spaceRequired = strtod(inf.getString("space", "required", "0").c_str(), nullptr);

    if (s.mainFile.empty() || s.appName.empty()) {
        showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_DATA_MISSING);
        return false;
    }

    // A missing number counts as one disk without a title. With number 2, diskTitle1 and
    // diskTitle2 must both exist and become disks 0 and 1.
    s.disks.clear();
    long number = inf.getInt("disks", "number", -1);
    s.multiDisk = number >= 2;
    if (number < 2) {
        s.disks.push_back(DiskInfo{0, ""});
    } else {
        for (long i = 1; i <= number; i++) {
            std::string title = inf.getString("disks", "diskTitle" + std::to_string(i));
            if (title.empty()) {
                showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_NO_DISK_TITLE, (int)i);
                return false;
            }
            s.disks.push_back(DiskInfo{(int)i - 1, title});
        }
    }

    if (!readFileList())
        return false;
    // The release must install its main file; the name is compared with the destinations as
    // written, before keywords are expanded.
    for (const FileEntry& e : s.files)
        if (equalNoCase(e.destination, s.mainFile))
            return true;
    showStringMessage(nullptr, MB_ICONHAND, IDS_SETUP_NO_MAIN_FILE, s.mainFile.c_str());
    return false;
}

namespace {

// A value of a file read on its own, cut as the fixed buffers of the dialogs take it.
std::string valueAlone(const std::string& path, const char* section, const char* key, size_t most)
{
    InfFile file;
    // A file that cannot be loaded looks the same to the caller as a missing value.
    if (!file.loadAlone(path))
        return "";
    std::string value = file.getString(section, key);
    return value.size() > most ? value.substr(0, most) : value;
}

}   // namespace

std::string readDiskTitle(const std::string& directory, int disk)
{
    // Disk index 0 is described by disk1.inf.
    return valueAlone(makeFilePath(directory, "disk" + std::to_string(disk + 1) + ".inf"), "disk", "title", 255);
}

std::string readReleaseAppName(const std::string& directory)
{
    return valueAlone(makeFilePath(directory, "setup.inf"), "main", "appname", 63);
}
