/*
 * Reads, writes and deletes text settings addressed by section and name, in either the current
 * user's registry or an ini file. initSettingsStore picks the form by setting or clearing
 * settingsFile, and reads, writes and deletes branch on it through iniForm. In the registry form a
 * setting is a subkey below registryPath, and the caller passes in the key from openSettingsKey.
 * Numbers pass through the text functions. readWatchedSettingInt also keeps numbers in the shared
 * `watch`, which change notifications, writes and deletes through this store, and a new registry
 * path make stale.
 */
#include "services/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/strutil.h"

// The catalogue's main-section entries hold the address of this array, so filling it in place
// changes the section for them too. It holds nine characters and the terminator.
char mainSettingsSection[10] = "wright";
SettingsMessageBoxHook settingsMessageBoxHook = nullptr;

namespace {

const char kDefaultRegistryPath[] = "Software\\Brightmoor Software\\Runewright";
const int kPathSize = 260;
const int kSubkeySize = 256;
const int kNumberSize = 64;

std::string registryPath = kDefaultRegistryPath;
// Empty in the registry form.
std::string settingsFile;

bool iniForm() { return !settingsFile.empty(); }

// The subkey of one setting: "section\name", cut like the fixed buffer it is made in.
std::string subkeyPath(const char* section, const char* name)
{
    char path[kSubkeySize];
    snprintf(path, sizeof path, "%s\\%s", section ? section : "", name ? name : "");
    return path;
}

// Returns the length after the cut, not that of the whole default: a 10-character default in a
// buffer of 4 gives 3.
int copyDefault(const char* defaultText, char* buffer, int size)
{
    if (size <= 0)
        return 0;
    copyBounded(buffer, defaultText ? defaultText : "", size);
    return static_cast<int>(strlen(buffer));
}

// The offset of the first occurrence of the needle in [from, end), letters compared
// without regard to case; npos when none.
size_t findNoCase(const std::string& text, size_t from, size_t end, const std::string& needle)
{
    // The lengths are unsigned, so from > end must be ruled out before end - from is computed, or
    // the difference would wrap to a huge number.
    if (needle.empty() || end > text.size() || from > end || end - from < needle.size())
        return std::string::npos;
    std::string lowText = text.substr(from, end - from);
    std::string lowNeedle = needle;
    CharLowerBuffA(&lowText[0], static_cast<DWORD>(lowText.size()));
    CharLowerBuffA(&lowNeedle[0], static_cast<DWORD>(lowNeedle.size()));
    size_t at = lowText.find(lowNeedle);
    // The search ran on a copy that begins at `from`, so a hit at 3 in a range starting at 10 is
    // offset 13 of the whole text.
    return at == std::string::npos ? at : at + from;
}

// Removes the entry's line from the ini file by editing its text. The section and the
// name match without regard to case, as the profile functions treat them.
int deleteIniEntry(const char* section, const char* name)
{
    // Share mode 0 keeps other handles out while the text is rewritten; it also makes the open,
    // and so the deletion, fail when the file is already open elsewhere.
    HANDLE file = CreateFileA(settingsFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int result = 0;
    DWORD length = GetFileSize(file, nullptr);
    if (length != INVALID_FILE_SIZE && length > 0) {
        std::string text(length, '\0');
        DWORD got = 0;
        // A short read must not go on: the file is rewritten from this text, so whatever is
        // missing from it would be lost.
        if (ReadFile(file, &text[0], length, &got, nullptr) && got == length) {
            char header[kSubkeySize + 4];
            // The closing bracket keeps section "Sort" from matching a header such as
            // "[Sort\Spells]".
            snprintf(header, sizeof header, "[%s]", section);
            size_t start = findNoCase(text, 0, text.size(), header);
            if (start != std::string::npos) {
                // Leaves start on the line break that ends the header, so the entry pattern below,
                // which begins with a line break, also finds the section's first entry.
                start += strlen(header);
                size_t end = text.find("\r\n[", start);
                end = end == std::string::npos ? text.size() : end + 2;
                // The line break before and the "=" after make the whole name match: "Type" finds
                // neither "SortType=" nor "TypeName=".
                std::string entry = std::string("\r\n") + name + "=";
                size_t at = findNoCase(text, start, end, entry);
                if (at != std::string::npos) {
                    // The break before the entry ends the previous line and stays; the one after
                    // it goes. Deleting x from "[A]\r\nx=1\r\ny=2\r\n" finds at = 3, so lineStart
                    // is 5 and lineEnd 10, which leaves "[A]\r\ny=2\r\n".
                    size_t lineStart = at + 2;
                    size_t lineEnd = text.find("\r\n", lineStart);
                    lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 2;
                    std::string rest = text.substr(0, lineStart) + text.substr(lineEnd);
                    DWORD written = 0;
                    // The new text is shorter than the old, so the file must be cut at the write
                    // position, or the tail of the old text would remain behind it.
                    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
                        WriteFile(file, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) &&
                        written == rest.size() && SetEndOfFile(file))
                        result = 1;
                }
            }
        }
    }
    CloseHandle(file);
    return result;
}

// The numbers readWatchedSettingInt keeps, valid while `changed` (armed on `key`, the
// settings key of `path` with everything below it, and on `parent` for the key itself
// going or coming) is not signalled.
struct WatchedNumber {
    std::string section, name;
    long defaultValue;
    long value;
};
// A non-null key means that both notifications were armed. The event outlives each arming and is
// closed in releaseSettingsStore.
struct SettingsWatch {
    HKEY key = nullptr;
    HKEY parent = nullptr;
    HANDLE changed = nullptr;
    std::string path;
    std::vector<WatchedNumber> numbers;
};
SettingsWatch watch;

// Leaves the event open for the next arming. Closing a key with a pending notification signals
// that event, so armWatch resets it only after this call.
void dropWatch()
{
    if (watch.key)
        RegCloseKey(watch.key);
    if (watch.parent)
        RegCloseKey(watch.parent);
    watch.key = watch.parent = nullptr;
    watch.numbers.clear();
}

// Polls without waiting; a timeout means nothing has changed since the arming. The path comparison
// catches setSettingsRegistryPath, which leaves the watch alone. The key is tested first because
// the event may not exist before the first arming.
bool watchHolds()
{
    return watch.key && watch.path == registryPath && WaitForSingleObject(watch.changed, 0) == WAIT_TIMEOUT;
}

// Starts watching the settings key afresh; false (nothing kept) when it cannot. The key
// is opened again each time: a signalled watch may mean it was deleted and made anew.
bool armWatch()
{
    dropWatch();
    // Manual reset, so polling in watchHolds does not consume the signal: the watch stays stale
    // until armWatch resets the event.
    if (!watch.changed)
        watch.changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!watch.changed)
        return false;
    // Must come before the notifications are registered; a reset after them could wipe out a
    // change that had just been reported.
    ResetEvent(watch.changed);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, registryPath.c_str(), 0, KEY_NOTIFY, &key) != ERROR_SUCCESS)
        return false;
    // The whole subtree is watched because each setting is a subkey of its own, with its text in
    // that subkey's value.
    if (RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, watch.changed, TRUE) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    // A key deleted while it has no subkeys tells only its parent.
    size_t cut = registryPath.rfind('\\');
    HKEY parent = nullptr;
    // For "Software\Brightmoor Software\Runewright" the parent is "Software\Brightmoor Software".
    // Only the names directly below it are watched; a sibling key that comes or goes signals too,
    // which costs no more than a fresh read.
    if (cut == std::string::npos ||
        RegOpenKeyExA(HKEY_CURRENT_USER, registryPath.substr(0, cut).c_str(), 0, KEY_NOTIFY, &parent) !=
            ERROR_SUCCESS ||
        RegNotifyChangeKeyValue(parent, FALSE, REG_NOTIFY_CHANGE_NAME, watch.changed, TRUE) != ERROR_SUCCESS) {
        if (parent)
            RegCloseKey(parent);
        RegCloseKey(key);
        return false;
    }
    // Stored only once both notifications are armed, so after a failure watch.key is still null
    // and watchHolds answers false.
    watch.key = key;
    watch.parent = parent;
    watch.path = registryPath;
    return true;
}

// The box belongs to the calling thread's active window, or has no owner when there is none.
void showRegistryWriteError(const char* section, const char* name)
{
    char text[kSubkeySize];
    snprintf(text, sizeof text, "Error writing [%s]%s to registry", section ? section : "", name ? name : "");
    HWND owner = GetActiveWindow();
    if (settingsMessageBoxHook)
        settingsMessageBoxHook(owner, text, "Error", MB_ICONEXCLAMATION);
    else
        MessageBoxA(owner, text, "Error", MB_ICONEXCLAMATION);
}

}   // namespace

void initSettingsStore()
{
    // Loaded into a local of the same size, so a failed load leaves the built-in section name in
    // place.
    char section[sizeof mainSettingsSection];
    if (LoadStringA(appInstance(), IDS_CLASS_NAME, section, sizeof section) > 0)
        memcpy(mainSettingsSection, section, sizeof section);

    settingsFile.clear();
    char fileName[kPathSize] = "Runewright.ini";
    LoadStringA(appInstance(), IDS_SETTINGS_FILE, fileName, sizeof fileName);
    std::string path = joinPath(programDirectory, fileName);
    WIN32_FIND_DATAA found;
    // Serves only to test that the file exists. When it does not, settingsFile stays empty, which
    // is the registry form.
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FindClose(search);
    char profile[kPathSize] = "";
    GetPrivateProfileStringA("Redirect", "Profile", "", profile, sizeof profile, path.c_str());
    // The redirected file's own "Redirect" entry is not followed.
    settingsFile = profile[0] ? profile : path;
}

// The notifications are dropped before the event they signal is closed. With the handle null
// again, a later watched read can create a new event.
void releaseSettingsStore()
{
    dropWatch();
    if (watch.changed)
        CloseHandle(watch.changed);
    watch.changed = nullptr;
    settingsFile.clear();
    settingsFile.shrink_to_fit();
}

// The pointer is into settingsFile, so it holds only until the store is initialised or released
// again.
const char* getSettingsFilePath() { return iniForm() ? settingsFile.c_str() : nullptr; }

void setSettingsRegistryPath(const char* subkey) { registryPath = subkey && *subkey ? subkey : kDefaultRegistryPath; }

const char* getSettingsRegistryPath() { return registryPath.c_str(); }

HKEY openSettingsKey()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

void closeSettingsKey(HKEY key)
{
    if (key)
        RegCloseKey(key);
}

int readSettingString(HKEY key, const char* section, const char* name, const char* defaultText, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    if (iniForm())
        return static_cast<int>(GetPrivateProfileStringA(section, name, defaultText ? defaultText : "", buffer, size,
                                                         settingsFile.c_str()));
    if (key) {
        // Goes in as the buffer's size and comes back as the bytes stored, terminator included:
        // "100" in a buffer of 64 gives 4, and the length returned is 3.
        LONG count = size;
        if (RegQueryValueA(key, subkeyPath(section, name).c_str(), buffer, &count) == ERROR_SUCCESS) {
            // A value stored without its terminator is still ended inside the buffer.
            buffer[count >= 0 && count < size ? count : size - 1] = '\0';
            return static_cast<int>(strlen(buffer));
        }
    }
    return copyDefault(defaultText, buffer, size);
}

// Leaves the reader in one of three states that read() tells apart: section key open, section
// known to be missing, or neither, in which case each read goes through readSettingString. The 2
// stands for the backslash and the terminator: a section of 253 characters still leaves room for
// one character of a name, one of 254 for none.
SettingsSectionReader::SettingsSectionReader(HKEY settingsKey, const char* section)
    : settingsKey_(settingsKey), section_(section ? section : "")
{
    // The ini form, and a section too long to leave room for a name, read as one setting
    // at a time does.
    if (iniForm() || !settingsKey || section_.empty() || section_.size() + 2 >= (size_t)kSubkeySize)
        return;
    LONG opened = RegOpenKeyExA(settingsKey, section_.c_str(), 0, KEY_QUERY_VALUE, &sectionKey_);
    if (opened != ERROR_SUCCESS) {
        sectionKey_ = nullptr;
        // Only "not found" proves that the section holds nothing. After another error the reads
        // must still ask the store one at a time.
        empty_ = opened == ERROR_FILE_NOT_FOUND;
    }
}

SettingsSectionReader::~SettingsSectionReader()
{
    if (sectionKey_)
        RegCloseKey(sectionKey_);
}

int SettingsSectionReader::read(const char* name, const char* defaultText, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    if (empty_)
        return copyDefault(defaultText, buffer, size);
    if (!sectionKey_)
        return readSettingString(settingsKey_, section_.c_str(), name, defaultText, buffer, size);
    // The name as the whole subkey path leaves it, cut where that path is cut.
    std::string path = subkeyPath(section_.c_str(), name);
    LONG count = size;
    // Skips the section and its backslash: with "Die Roller" the name starts at offset 11 of "Die
    // Roller\dieroll1".
    if (RegQueryValueA(sectionKey_, path.c_str() + section_.size() + 1, buffer, &count) == ERROR_SUCCESS) {
        buffer[count >= 0 && count < size ? count : size - 1] = '\0';
        return static_cast<int>(strlen(buffer));
    }
    return copyDefault(defaultText, buffer, size);
}

std::string readWholeSetting(HKEY key, const char* section, const char* name, const char* defaultText)
{
    if (iniForm()) {
        // The profile call cuts to the buffer and then returns size - 1 (size - 2 for a
        // list), so a result that fills the buffer asks again with a larger one.
        std::vector<char> buffer(1024);
        for (;;) {
            DWORD got = GetPrivateProfileStringA(section, name, defaultText ? defaultText : "", buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), settingsFile.c_str());
            // With 1024 characters a result up to 1021 is complete; 1022 and 1023 may be cut, so
            // the buffer doubles and the call is repeated.
            if (got + 2 < buffer.size())
                return std::string(buffer.data(), got);
            buffer.resize(buffer.size() * 2);
        }
    }
    if (key) {
        std::string path = subkeyPath(section, name);
        LONG count = 0;
        if (RegQueryValueA(key, path.c_str(), nullptr, &count) == ERROR_SUCCESS && count >= 0) {
            // The spare zero byte ends a value stored without its terminator. "abc" stored with
            // one gives count 4, a string of 5, and 3 after the resize. If the value outgrows this
            // between the two calls, the second fails and the default is returned.
            std::string text(static_cast<size_t>(count) + 1, '\0');
            LONG size = static_cast<LONG>(text.size());
            if (RegQueryValueA(key, path.c_str(), &text[0], &size) == ERROR_SUCCESS) {
                text.resize(strlen(text.c_str()));
                return text;
            }
        }
    }
    return defaultText ? defaultText : "";
}

// The default travels as text, so a missing setting reads back as its own default: 50 becomes "50"
// and then 50 again. Length 0 is therefore a stored empty text. Trailing characters are ignored
// ("12abc" gives 12), and a number out of range becomes the nearest limit of long.
long readSettingInt(HKEY key, const char* section, const char* name, long defaultValue)
{
    char defaultText[kNumberSize];
    snprintf(defaultText, sizeof defaultText, "%ld", defaultValue);
    char text[kNumberSize];
    if (readSettingString(key, section, name, defaultText, text, sizeof text) == 0)
        return defaultValue;
    return strtol(text, nullptr, 10);
}

int writeSettingString(HKEY key, const char* section, const char* name, const char* text)
{
    // The notification would tell too; this does not depend on when it arrives.
    watch.numbers.clear();
    if (iniForm())
        return WritePrivateProfileStringA(section, name, text, settingsFile.c_str()) ? 1 : 0;
    // Placed after the ini branch, where the null has to reach the profile call for the entry to
    // be removed.
    if (!text)
        text = "";
    // Creates the subkey when it is missing. A null key counts as a failed write and shows the
    // error box.
    if (key && RegSetValueA(key, subkeyPath(section, name).c_str(), REG_SZ, text, static_cast<DWORD>(strlen(text))) ==
                   ERROR_SUCCESS)
        return 1;
    showRegistryWriteError(section, name);
    return 0;
}

int writeSettingInt(HKEY key, const char* section, const char* name, long value)
{
    char text[kNumberSize];
    snprintf(text, sizeof text, "%ld", value);
    return writeSettingString(key, section, name, text);
}

// The registry call refuses a key that has subkeys, so "IgnoreInitial" gives 0 while
// "IgnoreInitial\Words" exists below it.
int deleteSetting(HKEY key, const char* section, const char* name)
{
    watch.numbers.clear();
    if (iniForm())
        return deleteIniEntry(section ? section : "", name ? name : "");
    if (!key)
        return 0;
    return RegDeleteKeyA(key, subkeyPath(section, name).c_str()) == ERROR_SUCCESS ? 1 : 0;
}

long readWatchedSettingInt(const char* section, const char* name, long defaultValue)
{
    section = section ? section : "";
    name = name ? name : "";
    bool keep = false;
    if (!iniForm()) {
        if (watchHolds()) {
            // The default is part of the match because the kept value may be that default: callers
            // that pass different defaults for one setting get separate entries.
            for (const WatchedNumber& n : watch.numbers)
                if (n.defaultValue == defaultValue && n.section == section && n.name == name)
                    return n.value;
            keep = true;
        } else {
            // Armed before the value is read, so a change during or after the read signals the
            // event and the number is not reused. When the settings key does not exist yet, arming
            // fails and this number is not kept; openSettingsKey below creates the key, so the
            // next call can arm.
            keep = armWatch();
        }
    }
    HKEY key = openSettingsKey();
    long value = readSettingInt(key, section, name, defaultValue);
    closeSettingsKey(key);
    if (keep)
        watch.numbers.push_back({section, name, defaultValue, value});
    return value;
}

long readSetting(HKEY key, const IntSetting& s) { return readSettingInt(key, s.section, s.name, s.defaultValue); }

int writeSetting(HKEY key, const IntSetting& s, long value) { return writeSettingInt(key, s.section, s.name, value); }

int readSetting(HKEY key, const TextSetting& s, char* buffer)
{
    return readSettingString(key, s.section, s.name, s.defaultText, buffer, s.size);
}

int writeSetting(HKEY key, const TextSetting& s, const char* text)
{
    return writeSettingString(key, s.section, s.name, text);
}

// Goes to readSettingString directly because the catalogue entry has a null default, which
// readSetting would turn into the empty text instead of the program directory.
void loadSourceDirectory()
{
    sourceDirectory = programDirectory;
    char text[setting::sourceDirectory.size];
    HKEY key = openSettingsKey();
    readSettingString(key, setting::sourceDirectory.section, setting::sourceDirectory.name, programDirectory.c_str(),
                      text, sizeof text);
    closeSettingsKey(key);
    sourceDirectory = text;
}
