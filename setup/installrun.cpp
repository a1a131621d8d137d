/*
 * Drives an installation from the directory typed in the main dialog to the offers made at its
 * end. startInstall stores the checked directory in the shared setupState and calls installAll,
 * which asks its questions first, then copies through copyFiles, and only then registers, makes
 * shortcuts, installs fonts and writes the history. The steps pass their results through
 * setupState, so their order matters: mainSelected, for example, must be set before the version
 * questions and the history use it. A step that returns false ends the run, and startInstall
 * closes the log whatever the outcome.
 */
#include "setup/installrun.h"

#include <windows.h>

#include <lzexpand.h>
#include <shellapi.h>

#include <cstdio>

#include "resources/setupres.h"
#include "setup/fileedits.h"
#include "setup/fonts.h"
#include "setup/installfile.h"
#include "setup/installlog.h"
#include "setup/keywords.h"
#include "setup/lzcopy.h"
#include "setup/registration.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"
#include "setup/shortcuts.h"
#include "setup/startup.h"

namespace {

bool pathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFile(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string fullPath(const std::string& path)
{
    char full[MAX_PATH] = "";
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small the call returns the size it needs, which is not below
    // MAX_PATH, so a path that is too long gives an empty string like a failure does.
    return n > 0 && n < MAX_PATH ? std::string(full) : std::string();
}

// The program a command line starts: its first word, or its quoted first part; found
// along the search path when it names no file as written.
std::string commandProgram(const std::string& command)
{
    size_t at = command.find_first_not_of(" \t");
    if (at == std::string::npos)
        return std::string();
    std::string program;
    if (command[at] == '"') {
        size_t close = command.find('"', at + 1);
        // For "C:\a b\x.exe" /s the quotes are at 0 and 13, so 13 - 0 - 1 = 12 characters are
        // taken; without a closing quote the rest of the line is.
        program = command.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    } else {
        program = command.substr(at, command.find_first_of(" \t", at) - at);
    }
    if (isFile(program))
        return program;
    char found[MAX_PATH] = "";
    // The search adds .exe only to a name without an extension.
    if (SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr) > 0)
        return found;
    return std::string();
}

// "\n" written in the setup information is a line break.
std::string lineBreaks(std::string text)
{
    // Each search resumes just after the inserted break: in a\nb the two characters at 1 become
    // one, and the next search starts at 2.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

bool userKeyExists(const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The offers after a successful installation; true when one was made.
bool offerInstallOther(HWND dlg)
{
    SetupState& s = setupState;
    std::string command = s.info.getString("InstallOther", "Command");
    std::string prompt = s.info.getString("InstallOther", "Prompt");
    if (command.empty() || prompt.empty())
        return false;
    std::string program = expandKeywords(dlg, command);
    std::string registryKey = s.info.getString("InstallOther", "RegistryKey");
    // The whole expanded command must name an existing file, so one with arguments makes no offer.
    // A registry key that is named and present under the current user also suppresses it.
    if (!isFile(program) || (!registryKey.empty() && userKeyExists(registryKey)))
        return false;
    std::string title = s.info.getString("InstallOther", "Title", "Install?");
    if (MessageBoxA(dlg, lineBreaks(prompt).c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    s.chainCommand = expandKeywords(dlg, command);
    return true;
}

bool offerDocument(HWND dlg)
{
    std::string document = setupState.info.getString("main", "ShowDocument");
    if (document.empty())
        return false;
    std::string path = expandKeywords(dlg, document);
    // Only a file the installation put in place is handed to the shell.
    if (!isDocumentInInstallDirectory(path))
        return false;
    HINSTANCE result = ShellExecuteA(dlg, nullptr, path.c_str(), nullptr, "", SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; on anything else startInstall falls back
    // to the release notes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void offerReleaseNotes(HWND dlg)
{
    SetupState& s = setupState;
    if (s.releaseNotes.empty()) {
        showStringMessage(dlg, MB_OK | MB_ICONINFORMATION, IDS_SETUP_COMPLETE, s.appName.c_str());
        return;
    }
    if (showStringMessage(dlg, MB_YESNO | MB_ICONQUESTION, IDS_SETUP_RELEASE_NOTES) != IDYES)
        return;
    std::string command = expandKeywords(dlg, s.releaseNotes);
    std::string program = commandProgram(command);
    // A command whose program cannot be found is passed over without a message.
    if (!program.empty())
        startProgram(program, command);
}

int askVersion(const char* key, UINT message)
{
    // The second button, No, is the default, so pressing Enter without reading does not agree to
    // go on.
    return askQuestion(setupState.mainDialog, "main", key, message, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
}

bool versionQuestions()
{
    SetupState& s = setupState;
    InstallHistory history = readInstallHistory(s.installDirectory);
    // A recorded version of 0 means none is known and asks nothing; with 5 recorded, installing 3
    // asks and installing 5 does not.
    if (s.mainSelected && history.appVersion > 0 && s.appVersion < history.appVersion &&
        askVersion("OverwriteNewer", IDS_SETUP_OVERWRITE_NEWER) != IDYES)
        return false;
    if (!s.mainSelected && history.appVersion == 0 && askVersion("NoApplication", IDS_SETUP_APP_MISSING) != IDYES)
        return false;
    // Can follow the question above in the same run: with nothing recorded and a data version of
    // 2, a run without the program file asks both.
    if (!s.mainSelected && history.dataVersion < s.dataVersion &&
        askVersion("DataNewer", IDS_SETUP_DATA_NEWER) != IDYES)
        return false;
    return true;
}

}   // namespace

bool isDocumentInInstallDirectory(const std::string& path)
{
    // Both paths are made absolute first, so that parent references are resolved: with C:\App as
    // the directory, C:\App\..\x.txt becomes C:\x.txt and is refused.
    std::string file = fullPath(path);
    std::string directory = fullPath(setupState.installDirectory);
    if (file.empty() || directory.empty() || !isFile(file))
        return false;
    // The closing backslash makes the prefix end at a directory boundary; without it
    // C:\Apple\a.txt would pass as lying inside C:\App.
    if (directory.back() != '\\')
        directory += '\\';
    return file.size() > directory.size() && startsWithNoCase(file, directory);
}

bool checkDisk(HWND owner, int disk)
{
    SetupState& s = setupState;
    // A disk already confirmed is not read again, which matters because copyFiles calls this for
    // each file. The number must be a valid index into the disk list.
    if (disk == s.currentDisk)
        return true;
    // Reads the title afresh at each call, since the disk may have been changed between two tests.
    auto title = [&]() { return readDiskTitle(s.setupDirectory, disk); };
    const std::string& expected = s.disks[disk].title;
    if (!equalNoCase(title(), expected)) {
        for (;;) {
            if (!insertDiskDialog(owner, disk))
                return false;
            if (equalNoCase(title(), expected))
                break;
            if (showStringMessage(owner, MB_OKCANCEL | MB_ICONEXCLAMATION, IDS_SETUP_WRONG_DISK, expected.c_str()) ==
                IDCANCEL)
                return false;
        }
    }
    // Recorded only after the title matched, so a cancelled request leaves the last confirmed disk
    // in place.
    s.currentDisk = disk;
    return true;
}

// Failures inside the loops clear ok and break instead of returning, so that the clean-up at the
// end always runs: the expansion library is shut down, the cursor restored, the progress dialog
// destroyed and the main dialog enabled again.
bool copyFiles()
{
    SetupState& s = setupState;
    HWND main = s.mainDialog;
    EnableWindow(main, FALSE);
    writeInstallLog(s.log, "[Files]\n");
    s.copiedBytes = 0;
    HWND progress = createProgressDialog(main);
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Serves when the dialog could not be created; otherwise the text of the counter control is
    // taken as the format before the control is blanked.
    char counterFormat[128] = "file %d of %d";
    if (progress) {
        GetDlgItemTextA(progress, IDC_SETUP_COUNTER, counterFormat, sizeof counterFormat);
        SetDlgItemTextA(progress, IDC_SETUP_COUNTER, "");
        SetDlgItemTextA(progress, IDC_SETUP_FILE_NAME, "");
    }
    LZStart();
    int selected = 0;
    s.totalBytes = 0;
    for (const FileEntry& f : s.files) {
        if (!(f.flags & kFileSelected))
            continue;
        selected++;
        // Split files count as selected files but add nothing to the byte total.
        if (!(f.flags & kFileSplit))
            s.totalBytes += f.size;
    }
    bool ok = true;
    int number = 0;
    bool first = true;
    DWORD shownAt = 0;
    // Going through the list once per disk groups the files by disk, so each disk is needed for
    // one stretch only, whatever the order of the list.
    for (int disk = 0; ok && disk < static_cast<int>(s.disks.size()); disk++) {
        for (const FileEntry& f : s.files) {
            if (!(f.flags & kFileSelected) || f.disk != disk)
                continue;
            // The queue is looked at before the first file, then when due: a Stop or a close
            // request waits some milliseconds at most.
            if (!checkDisk(progress, disk) || !(first ? pumpMessages(progress) : pumpMessagesWhenDue(progress)) ||
                s.stopRequested) {
                ok = false;
                break;
            }
            // Shown at most every 50 ms: a release of many small files would otherwise
            // spend much of its time redrawing names nobody can read.
            DWORD now = GetTickCount();
            // The increment makes the number count from 1 and runs for each file, shown or not,
            // while the dialog exists. The unsigned difference survives the tick count's wrap:
            // 0x10 - 0xFFFFFFF0 gives 32 ms.
            if (progress && (number++ == 0 || now - shownAt >= 50)) {
                shownAt = now;
                char counter[256];
                snprintf(counter, sizeof counter, counterFormat, number, selected);
                SetDlgItemTextA(progress, IDC_SETUP_COUNTER, counter);
                SetDlgItemTextA(progress, IDC_SETUP_FILE_NAME, f.destination.c_str());
                // Paints at once, as the copying that follows would delay the ordinary paint
                // message.
                UpdateWindow(progress);
            }
            first = false;
            std::string source = makeFilePath(s.setupDirectory, f.source);
            std::string destination;
            // The order is needed: installPath fills in the destination that installFile then
            // uses.
            if (!checkPathLength(progress, source) || !installPath(progress, f.destination, destination) ||
                !installFile(progress, source, destination, f.part)) {
                ok = false;
                break;
            }
            // Logged only after installFile succeeded, which includes a newer installed file that
            // the user kept.
            writeInstallLog(s.log, "%s\n", destination.c_str());
        }
    }
    LZDone();
    SetCursor(cursor);
    if (progress)
        DestroyWindow(progress);
    EnableWindow(main, TRUE);
    return ok;
}

bool installAll(bool& cancelled)
{
    SetupState& s = setupState;
    HWND dlg = s.mainDialog;
    cancelled = false;
    const std::string& directory = s.installDirectory;
    DWORD attributes = GetFileAttributesA(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!makeDirectories(directory)) {
            showStringMessage(dlg, MB_OK | MB_ICONHAND, IDS_SETUP_MKDIR_FAILED, directory.c_str());
            return false;
        }
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        showStringMessage(dlg, MB_OK | MB_ICONEXCLAMATION, IDS_SETUP_NOT_DIRECTORY, directory.c_str());
        return false;
    }
    if (s.multiDisk) {
        std::string copy = makeFilePath(directory, loadSetupString(IDS_SETUP_INF_NAME));
        if (!lzCopyFile(s.setupInfoPath, copy))
            return false;
        // From here on the state names the copy in the install directory instead of the release's
        // own file.
        s.setupInfoPath = copy;
    }
    openInstallLog(s.log, dlg, directory, s.appName);
    if (!SetCurrentDirectoryA(directory.c_str())) {
        showStringMessage(dlg, MB_OK | MB_ICONHAND, IDS_SETUP_CHDIR_FAILED, directory.c_str());
        return false;
    }
    // The first file of the list stands for the whole release: if it is already there, anything
    // but Yes cancels the run.
    if (!s.files.empty() && pathExists(makeFilePath(directory, s.files.front().destination)) &&
        showStringMessage(dlg, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SETUP_REINSTALL) != IDYES) {
        cancelled = true;
        return false;
    }
    // Worked out anew for each run, as a retry may come with another selection; it stays false
    // when the release names no program.
    s.mainSelected = false;
    if (!s.exeName.empty())
        for (const FileEntry& f : s.files)
            if ((f.flags & kFileSelected) && equalNoCase(f.destination, s.exeName))
                s.mainSelected = true;
    if (!versionQuestions())
        return false;
    // The history file is listed here although it is written only near the end of the run.
    writeInstallLog(s.log, "[Files]\n%s\n", historyPath(directory).c_str());
    if (!s.exeName.empty() && !pathExists(makeFilePath(directory, s.exeName)) && !s.mainSelected &&
        showStringMessage(dlg, MB_YESNO | MB_ICONEXCLAMATION, IDS_SETUP_NO_APPLICATION) != IDYES) {
        cancelled = true;
        return false;
    }
    // The answer is taken before copying, so that Cancel can still stop the run with no release
    // file copied, but the deletion waits until everything else has succeeded.
    s.deleteChoice = false;
    if (!s.deletePrompt.empty() && anyFileToDelete(dlg, directory, s.deleteList)) {
        int answer = deleteFilesDialog(dlg);
        if (answer == IDCANCEL) {
            cancelled = true;
            return false;
        }
        s.deleteChoice = answer == IDYES;
    }
    prepareFonts(dlg);
    if (!copyFiles())
        return false;
    if (!appendToFiles(dlg))
        return false;
    // Follows the copying, so that an uninst.dat arriving with the release's files is merged in
    // the same run.
    mergeUninstallData(s.log, directory);
    writeRegistry(systemRegistryRoots(), s.log);
    // Declining the dialog just skips the shortcuts; only a failure to create them ends the run.
    if (s.info.findSection("Shortcuts") && shortcutsDialog(dlg) && !createShortcuts()) {
        showStringMessage(dlg, MB_OK | MB_ICONHAND, IDS_SETUP_NO_GROUP);
        return false;
    }
    installFonts();
    // Reached only when the earlier steps succeeded, so a failed run leaves the recorded versions
    // as they were.
    HistoryRecord record;
    record.mainFile = s.mainFile;
    record.mainSelected = s.mainSelected;
    record.appVersion = s.appVersion;
    record.dataVersion = s.dataVersion;
    GetLocalTime(&record.installedAt);
    writeInstallHistory(directory, record);
    // Comes after the last step that can fail; a run that stops earlier leaves the list in the
    // state, unlogged.
    logCreatedDirectories(s.log, s.createdDirectories);
    if (s.deleteChoice)
        deleteOldFiles(dlg, directory, s.deleteList);
    return true;
}

void startInstall(HWND dlg)
{
    SetupState& s = setupState;
    if (s.requiredSpace == 0) {
        showStringMessage(dlg, MB_OK | MB_ICONEXCLAMATION, IDS_SETUP_NOTHING_SELECTED);
        return;
    }
    char text[MAX_PATH + 1] = "";
    GetDlgItemTextA(dlg, IDC_SETUP_DIRECTORY, text, sizeof text);
    if (!checkDestination(dlg, text, true))
        return;
    // Stored only once the destination has passed, because the whole run takes its directory from
    // here.
    s.installDirectory = text;
    bool cancelled = false;
    bool ok = installAll(cancelled);
    // Closed before the outcome is looked at, so a retry starts with a fresh log and the offers
    // run with none open.
    closeInstallLog(s.log);
    if (ok) {
        bool offered = false;
        if (!s.chainNext.empty())
            offered = installMoreDialog(dlg);
        else
            offered = offerInstallOther(dlg);
        // The offers form a chain in which the first one taken ends it; the release notes, or the
        // plain completion message, come only when all before them gave false.
        if (!offered)
            offered = offerDocument(dlg);
        if (!offered)
            offerReleaseNotes(dlg);
        PostQuitMessage(0);
        return;
    }
    // A cancelled run returns quietly to the main dialog, without the question about trying again.
    if (cancelled)
        return;
    if (showStringMessage(dlg, MB_YESNO | MB_ICONEXCLAMATION, IDS_SETUP_TRY_AGAIN, s.appName.c_str()) == IDNO)
        PostQuitMessage(0);
    else
        SetActiveWindow(dlg);
}
