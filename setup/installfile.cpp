#include "setup/installfile.h"

#include <lzexpand.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "resources/setupres.h"
#include "setup/fonts.h"
#include "setup/setupdialogs.h"
#include "setup/setupmessages.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

const int kCopyBlock = 16384;
const DWORD kPumpInterval = 20;
DWORD lastPumpAt = 0;

std::string extensionOf(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot);
}

bool isDirectory(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The directory part of a path, without its trailing separator (a bare drive keeps it).
std::string directoryPart(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return "";
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

// A new empty file "in" + a letter + five digits of the thread id in the directory.
HANDLE createTemporaryFile(const std::string& directory, std::string& path)
{
    char digits[16];
    snprintf(digits, sizeof digits, "%05lu", GetCurrentThreadId() % 100000);
    for (char letter = 'a'; letter <= 'z'; letter++) {
        std::string name = std::string("in") + letter + digits;
        path = directory.empty() ? name : directory + (directory.back() == '\\' ? "" : "\\") + name;
        // Opened also for deleting, which is the right its rename into place takes.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

// The times of the open source file on the open temporary file: the rename keeps them.
void copyFileTimes(HFILE source, HANDLE file)
{
    FILETIME created, accessed, written;
    if (GetFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(source)), &created, &accessed, &written))
        SetFileTime(file, &created, &accessed, &written);
}

// The rename of an open file is asked of the system, since it is not in the headers of
// the Windows versions the program is built for; the record is the one it takes.
using SetFileInformationFunction = BOOL(WINAPI*)(HANDLE file, int infoClass, void* info, DWORD size);
const int kFileRenameInfo = 3;
struct FileRenameRecord {
    DWORD replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;   // bytes, without the terminating NUL
    WCHAR fileName[1];
};

// Renames the open file to the destination, replacing a file there. One request, where
// moving it by its name after closing it opens it and the destination again, which
// costs more than the rename itself. False where the system has no such rename.
bool renameOpenFile(HANDLE file, const std::string& destination)
{
    static const SetFileInformationFunction setFileInformation = reinterpret_cast<SetFileInformationFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
    if (!setFileInformation)
        return false;
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(destination.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return false;
    int characters = MultiByteToWideChar(CP_ACP, 0, full, -1, nullptr, 0);
    if (characters <= 0)
        return false;
    std::vector<char> bytes(offsetof(FileRenameRecord, fileName) + characters * sizeof(WCHAR));
    FileRenameRecord* record = reinterpret_cast<FileRenameRecord*>(bytes.data());
    record->replaceIfExists = TRUE;
    record->rootDirectory = nullptr;
    record->fileNameLength = static_cast<DWORD>((characters - 1) * sizeof(WCHAR));
    MultiByteToWideChar(CP_ACP, 0, full, -1, record->fileName, characters);
    return setFileInformation(file, kFileRenameInfo, record, static_cast<DWORD>(bytes.size())) != FALSE;
}

// Puts the temporary file in the destination's place, also over a read-only file. The
// temporary file may still be open (else INVALID_HANDLE_VALUE); it is closed either way.
bool replaceFile(HANDLE open, const std::string& temporary, const std::string& destination)
{
    if (isInstalledFont(destination))
        RemoveFontResourceA(destination.c_str());
    bool renamed = open != INVALID_HANDLE_VALUE && renameOpenFile(open, destination);
    if (open != INVALID_HANDLE_VALUE)
        CloseHandle(open);
    if (renamed)
        return true;
    if (MoveFileExA(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(destination.c_str());
    return MoveFileA(temporary.c_str(), destination.c_str()) != 0;
}

// The name and extension of the path's last part, as message 53 shows them.
void splitFileName(const std::string& path, std::string& name, std::string& extension)
{
    size_t slash = path.find_last_of("\\/");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    extension = extensionOf(file);
    name = file.substr(0, file.size() - extension.size());
}

}   // namespace

int64_t getFileVersion(const std::string& path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return kNoVersion;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return kNoVersion;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info || length < sizeof *info)
        return kNoVersion;
    return static_cast<int64_t>((static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS);
}

std::string formatVersion(int64_t version)
{
    if (version == kNoVersion)
        return "Unknown";
    uint64_t v = static_cast<uint64_t>(version);
    char text[64];
    snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>((v >> 48) & 0xFFFF),
             static_cast<unsigned>((v >> 32) & 0xFFFF), static_cast<unsigned>((v >> 16) & 0xFFFF),
             static_cast<unsigned>(v & 0xFFFF));
    return text;
}

bool replacesNewerVersion(int64_t installed, int64_t incoming)
{
    if (installed == kNoVersion)
        return false;
    return incoming == kNoVersion || static_cast<uint64_t>(incoming) < static_cast<uint64_t>(installed);
}

bool isVersionedFile(const std::string& path)
{
    std::string extension = extensionOf(path);
    return equalNoCase(extension, ".exe") || equalNoCase(extension, ".dll");
}

std::string formatSize(double x)
{
    char text[64];
    if (x > 104857600)
        snprintf(text, sizeof text, "%1.0fM", x / 1048576);
    else if (x > 1048576)
        snprintf(text, sizeof text, "%3.1fM", x / 1048576);
    else if (x >= 10240)
        snprintf(text, sizeof text, "%dK", static_cast<int>(x / 1024));
    else if (x >= 1024)
        snprintf(text, sizeof text, "%3.1fK", x / 1024);
    else
        snprintf(text, sizeof text, "%d", static_cast<int>(x));
    return text;
}

bool makeDirectories(const std::string& path)
{
    size_t at = 0;
    while (at < path.size() && isBlank(path[at]))
        at++;
    size_t first = at;
    if (at + 1 < path.size() && path[at + 1] == ':')
        at += 2;
    if (at < path.size() && (path[at] == '\\' || path[at] == '/'))
        at++;
    while (at <= path.size()) {
        size_t end = path.find_first_of("\\/", at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at) {
            std::string prefix = path.substr(first, end - first);
            DWORD attributes = GetFileAttributesA(prefix.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                if (!CreateDirectoryA(prefix.c_str(), nullptr))
                    return false;
                setupState.createdDirectories.insert(setupState.createdDirectories.begin(), prefix);
            } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return false;
            }
        }
        at = end + 1;
    }
    return true;
}

bool checkDestination(HWND owner, const std::string& path, bool spaceTest)
{
    SetupState& s = setupState;
    const UINT warn = MB_OK | MB_ICONEXCLAMATION;
    if (path.empty()) {
        showStringMessage(owner, warn, IDS_SETUP_ENTER_DIRECTORY, s.installDirectory.c_str());
        return false;
    }
    if (path.size() < 2 || path[1] != ':') {
        showStringMessage(owner, warn, IDS_SETUP_BAD_DESTINATION, path.c_str());
        return false;
    }
    char drive = static_cast<char>(toupper(static_cast<unsigned char>(path[0])));
    std::string root = std::string(1, drive) + ":\\";
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    UINT type = GetDriveTypeA(root.c_str());
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR ||
        !GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeClusters, &clusters)) {
        showStringMessage(owner, warn, IDS_SETUP_BAD_DRIVE, drive);
        return false;
    }
    s.clusterSize = sectors * bytes;
    s.freeSpace = static_cast<double>(s.clusterSize) * freeClusters;
    if (spaceTest && s.freeSpace < s.requiredSpace) {
        int answer = showStringMessage(owner, MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDS_SETUP_LOW_SPACE,
                                       formatSize(s.freeSpace).c_str(), drive, formatSize(s.requiredSpace).c_str());
        return answer == IDYES;
    }
    return true;
}

int askQuestion(HWND owner, const std::string& section, const std::string& key, UINT messageId, UINT flags)
{
    const std::string* text = setupState.info.findValue(section, key);
    if (!text)
        return showStringMessage(owner, flags, messageId);
    std::string shown = *text;
    for (size_t at = shown.find("\\r\\n"); at != std::string::npos; at = shown.find("\\r\\n", at + 2))
        shown.replace(at, 4, "\r\n");
    return MessageBoxA(owner, shown.c_str(), loadSetupString(IDS_SETUP_CAPTION_NOTE).c_str(), flags);
}

bool pumpMessages(HWND owner)
{
    lastPumpAt = GetTickCount();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        if (message.message == WM_CLOSE)
            return false;
        PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
        if (owner && IsDialogMessageA(owner, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    SetupState& s = setupState;
    if (s.stopRequested) {
        int answer = showStringMessage(owner, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SETUP_STOP_INSTALL);
        if (answer != IDYES) {
            s.stopRequested = false;
            if (owner)
                InvalidateRect(owner, nullptr, TRUE);
        }
    }
    return true;
}

bool pumpMessagesWhenDue(HWND owner)
{
    if (setupState.stopRequested || GetTickCount() - lastPumpAt >= kPumpInterval)
        return pumpMessages(owner);
    return true;
}

bool installFile(HWND owner, const std::string& source, const std::string& destination, long part)
{
    SetupState& s = setupState;
    // Only an existing destination can hold a version: the version functions load the
    // file as a module, which costs more than copying a small file.
    bool versioned = isVersionedFile(destination);
    int64_t installed = versioned && GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES
                            ? getFileVersion(destination)
                            : kNoVersion;
    // Opened by its path as given: the search that LZOpenFile makes costs a good part
    // of a small file's copy.
    HFILE file = _lopen(source.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    INT from = file == HFILE_ERROR ? -1 : LZInit(file);
    if (file != HFILE_ERROR && from < 0)
        _lclose(file);
    if (from < 0) {
        showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_OPEN_FAILED, source.c_str());
        return false;
    }
    if (part != 0) {
        LZClose(from);
        MessageBoxA(owner, "Install files may not be split", "Error", MB_OK | MB_ICONHAND);
        return false;
    }
    std::string directory = directoryPart(destination);
    std::string temporary;
    // The directory is looked at only when the temporary file cannot be made in it: a
    // release's files mostly go into directories that are there.
    HANDLE to = createTemporaryFile(directory, temporary);
    if (to == INVALID_HANDLE_VALUE && !directory.empty() && !isDirectory(directory)) {
        if (!makeDirectories(directory)) {
            LZClose(from);
            showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_MKDIR_FAILED, directory.c_str());
            return false;
        }
        to = createTemporaryFile(directory, temporary);
    }
    if (to == INVALID_HANDLE_VALUE) {
        LZClose(from);
        showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_CREATE_FAILED, destination.c_str());
        return false;
    }

    std::vector<char> buffer(kCopyBlock);
    bool complete = false;
    // Version information lives only in executable images, which begin with "MZ".
    bool image = false;
    // Each look at the queue is a trip to the window system, and a release of small files
    // would otherwise spend a good part of its copy asking it.
    for (bool first = true;; first = false) {
        if (!pumpMessagesWhenDue(owner))
            break;
        if (s.stopRequested)
            break;
        INT read = LZRead(from, buffer.data(), kCopyBlock);
        if (read == 0) {
            complete = true;
            break;
        }
        if (first)
            image = read >= 2 && buffer[0] == 'M' && buffer[1] == 'Z';
        DWORD written = 0;
        if (read < 0 || !WriteFile(to, buffer.data(), static_cast<DWORD>(read), &written, nullptr) ||
            written != static_cast<DWORD>(read)) {
            showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_COPY_FAILED, destination.c_str());
            break;
        }
        drawProgress(owner, read);
    }
    if (complete)
        copyFileTimes(file, to);
    LZClose(from);
    // The version functions read the temporary file by its path; any other stays open
    // until it is renamed into place.
    bool readVersion = versioned && image;
    if (!complete || readVersion) {
        CloseHandle(to);
        to = INVALID_HANDLE_VALUE;
    }
    if (!complete) {
        DeleteFileA(temporary.c_str());
        return false;
    }

    int64_t incoming = readVersion ? getFileVersion(temporary) : kNoVersion;
    if (replacesNewerVersion(installed, incoming)) {
        std::string name, extension;
        splitFileName(destination, name, extension);
        int answer = showStringMessage(owner, MB_YESNO, IDS_SETUP_FILE_NEWER, name.c_str(), extension.c_str(),
                                       formatVersion(installed).c_str(), formatVersion(incoming).c_str());
        if (answer != IDYES) {
            if (to != INVALID_HANDLE_VALUE)
                CloseHandle(to);
            DeleteFileA(temporary.c_str());
            return true;
        }
    }
    if (!replaceFile(to, temporary, destination)) {
        showStringMessage(owner, MB_OK | MB_ICONHAND, IDS_SETUP_COPY_FAILED, destination.c_str());
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}
