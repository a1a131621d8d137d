/*
 * Exercises saving with backups, deferred deletion, the wrappers around Win32 file calls, filter
 * strings and the file dialogs, on real files in temporary folders. A message box is expected by
 * queueing its text and the button to press in a DialogSeam before the call that raises it. Some
 * dialog tests install fileDialogHook, which answers instead of the dialog and records the
 * structure it was given; others run the real dialog and steer it from a timer. Preferences, the
 * current directory and the hook are shared by the whole process, so scope objects restore or
 * clear them.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <cderr.h>
#include <dlgs.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/shellfolders.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// Sets the preference "MakeBackups" for the test's duration.
struct BackupsPreference {
    // Member initialisers run before the constructor's body, so this takes the old value before
    // the body overwrites it.
    int saved = appPreferences.makeBackups;
    explicit BackupsPreference(int on) { appPreferences.makeBackups = on; }
    ~BackupsPreference() { appPreferences.makeBackups = saved; }
};

// Keeps the process's current directory across a test.
struct CurrentDirectory {
    char saved[MAX_PATH];
    CurrentDirectory() { GetCurrentDirectoryA(sizeof saved, saved); }
    ~CurrentDirectory() { SetCurrentDirectoryA(saved); }
    static std::string now()
    {
        char dir[MAX_PATH];
        GetCurrentDirectoryA(sizeof dir, dir);
        return dir;
    }
};

// Replaces folder\<name>.<ext> by folder\new.tmp as a save does.
int replaceInFolder(const TempFolder& folder, const std::string& name, const std::string& ext)
{
    // The save routine takes drive and directory apart: a folder "C:\t\x" gives the drive "C:" and
    // the directory "\t\x\". This works for paths that begin with a drive letter. The name goes
    // without its extension, because the backup is formed from it as name.bak.
    std::string dir = folder.path().substr(2) + "\\";
    std::string drive = folder.path().substr(0, 2);
    return replaceFileWithBackup(folder.file("new.tmp").c_str(), folder.file(name + ext).c_str(), drive.c_str(),
                                 dir.c_str(), name.c_str());
}

// The text that reading an absent file is expected to give, so that absence and content can be
// checked by one comparison.
const char kMissing[] = "<missing>";

}   // namespace

TEST(SafeSaving, ReplacesTheTargetWithAndWithoutBackups)
{
    // With backups on, an older backup disappears even when there is no target to take its place,
    // so saving a new file leaves no hero.bak. With backups off, a hero.bak that is already there
    // stays as it was.
    struct Case {
        const char* title;
        int backups;
        const char* ext;           // the target's extension
        const char* oldTarget;     // null: no target yet
        const char* oldBackup;     // null: no backup yet
        const char* backupAfter;   // kMissing: none
    } cases[] = {
        {"backups on", 1, ".chr", "old", "older", "old"},
        {"backups on, first backup", 1, ".chr", "old", nullptr, "old"},
        {"backups on, new file", 1, ".chr", nullptr, "older", kMissing},
        {"backups off", 0, ".chr", "old", "older", "older"},
        {"backups off, no backup made", 0, ".chr", "old", nullptr, kMissing},
        // A target that is itself a backup is not backed up onto itself.
        {"target is a .bak", 1, ".bak", "old", nullptr, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        BackupsPreference pref(c.backups);
        // A new folder for each case, so that no hero.bak or target from the previous row can
        // satisfy a check.
        TempFolder folder;
        std::string target = std::string("hero") + c.ext;
        folder.write("new.tmp", "new");
        if (c.oldTarget)
            folder.write(target, c.oldTarget);
        if (c.oldBackup)
            folder.write("hero.bak", c.oldBackup);
        DialogSeam seam;
        EXPECT_EQ(replaceInFolder(folder, "hero", c.ext), 1);
        EXPECT_EQ(folder.read(target), "new");
        // In the .bak row the target and the backup are one file, so this reads the same "new" as
        // the check above it.
        EXPECT_EQ(folder.read("hero.bak"), c.backupAfter);
        EXPECT_FALSE(folder.exists("new.tmp"));
        EXPECT_TRUE(seam.messages().empty());
    }
}

// When the temporary file cannot take the target's name, the old file is put back and
// the save reports failure, so that the caller keeps the document marked changed.
TEST(SafeSaving, FailedRenameKeepsTheOldFileAndReportsFailure)
{
    for (int backups : {1, 0}) {
        SCOPED_TRACE(backups ? "backups on" : "backups off");
        BackupsPreference pref(backups);
        TempFolder folder;
        folder.write("new.tmp", "new");
        folder.write("hero.chr", "old");
        // Another process holds the temporary file without sharing its deletion.
        HANDLE held = CreateFileA(folder.file("new.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DialogSeam seam;
        // The queued text is just a part of the message; the complete wording, with both paths, is
        // compared after the call.
        seam.expectMessage("Unable to rename temporary file").press(IDOK);
        EXPECT_EQ(replaceInFolder(folder, "hero", ".chr"), 0);
        CloseHandle(held);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text,
                  "Unable to rename temporary file " + folder.file("new.tmp") + " to " + folder.file("hero.chr") + ".");
        EXPECT_EQ(seam.messages()[0].title, "Error");
        EXPECT_EQ(folder.read("hero.chr"), "old");
        // The temporary file holds the newest data, so a failed rename must not delete it.
        EXPECT_EQ(folder.read("new.tmp"), "new");
        // With backups on, the old file has to return to its own name rather than stay behind as
        // hero.bak; with backups off, no backup may appear on the failure path either.
        EXPECT_FALSE(folder.exists("hero.bak"));
    }

    // A temporary file that is not there at all.
    BackupsPreference pref(1);
    TempFolder folder;
    folder.write("hero.chr", "old");
    DialogSeam seam;
    seam.expectMessage("Unable to rename temporary file").press(IDOK);
    EXPECT_EQ(replaceInFolder(folder, "hero", ".chr"), 0);
    EXPECT_EQ(folder.read("hero.chr"), "old");
    EXPECT_FALSE(folder.exists("hero.bak"));
}

// Both failures come before the new file takes the target's place: either the old file cannot be
// moved to its backup name, or the previous backup cannot be removed to make room for it. The
// result is 0 and one message tells which.
TEST(SafeSaving, BackupThatCannotBeWrittenStopsTheSave)
{
    BackupsPreference pref(1);
    struct Case {
        const char* title;
        const char* held;   // the file another process holds open
        const char* message;
        const char* caption;
    } cases[] = {
        {"old file in use", "hero.chr", "Another application or process already has the file open.",
         "Unable to Make Backup"},
        {"previous backup in use", "hero.bak", "Unable to destroy previous backup of hero.chr", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempFolder folder;
        folder.write("new.tmp", "new");
        folder.write("hero.chr", "old");
        folder.write("hero.bak", "older");
        // Share mode 0 refuses other opens of the file, and renaming or deleting needs one with
        // delete access, so both fail while this handle is open. It is closed before the checks,
        // which have to read the files.
        HANDLE held = CreateFileA(folder.file(c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(replaceInFolder(folder, "hero", ".chr"), 0);
        CloseHandle(held);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.caption);
        if (std::string(c.held) == "hero.chr") {
            EXPECT_EQ(seam.messages()[0].text, "Unable to rename backup file " + folder.file("hero.bak") +
                                                   ". Another application or process already has the file open.");
        }
        // Nothing on disk changed; the caller deletes its temporary file.
        EXPECT_EQ(folder.read("hero.chr"), "old");
        EXPECT_EQ(folder.read("new.tmp"), "new");
        if (std::string(c.held) == "hero.bak") {
            EXPECT_EQ(folder.read("hero.bak"), "older");
        }
    }
}

// The pending deletions live in a text file in the temp folder below the source directory, one
// full path to a line with CRLF, in the order they were added. They therefore outlast the process
// that listed them.
TEST(FilesDeletedAtExit, ListedFilesGoAndTheListWithThem)
{
    SettingsSandbox box;
    TempFolder& src = box.folder();
    src.write("a.tmp", "a");
    src.write("b.tmp", "b");
    addFileToDeleteLater(src.file("a.tmp").c_str());
    // This file never exists. It must neither stop the pass before b.tmp, which is listed after
    // it, nor count as a failure that keeps the list.
    addFileToDeleteLater(src.file("gone.tmp").c_str());
    addFileToDeleteLater(src.file("b.tmp").c_str());
    EXPECT_EQ(deleteLaterListPath(), src.file("temp\\QVDeleteFileList.txt"));
    EXPECT_EQ(src.read("temp\\QVDeleteFileList.txt"),
              src.file("a.tmp") + "\r\n" + src.file("gone.tmp") + "\r\n" + src.file("b.tmp") + "\r\n");

    deletePendingFiles();
    EXPECT_FALSE(src.exists("a.tmp"));
    EXPECT_FALSE(src.exists("b.tmp"));
    EXPECT_FALSE(src.exists("temp\\QVDeleteFileList.txt"));
    deletePendingFiles();   // no list: nothing happens
}

TEST(FilesDeletedAtExit, AFileStillInUseKeepsTheListForTheNextExit)
{
    SettingsSandbox box;
    TempFolder& src = box.folder();
    src.write("busy.tmp", "x");
    src.write("free.tmp", "y");
    addFileToDeleteLater(src.file("busy.tmp").c_str());
    addFileToDeleteLater(src.file("free.tmp").c_str());
    HANDLE held = CreateFileA(src.file("busy.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // busy.tmp comes first in the list and cannot be deleted, yet the pass goes on to free.tmp.
    // One failure is enough to keep the list file.
    deletePendingFiles();
    EXPECT_TRUE(src.exists("busy.tmp"));
    EXPECT_FALSE(src.exists("free.tmp"));
    EXPECT_TRUE(src.exists("temp\\QVDeleteFileList.txt"));
    CloseHandle(held);

    // Nothing is added again, so this pass works from the list that was kept, and it can remove
    // the list now that busy.tmp can go.
    deletePendingFiles();
    EXPECT_FALSE(src.exists("busy.tmp"));
    EXPECT_FALSE(src.exists("temp\\QVDeleteFileList.txt"));
}

TEST(FileWrappers, ResultConventions)
{
    TempFolder folder;
    // Declared after the folder and so destroyed before it: the process leaves the directory
    // first, as Windows refuses to remove one that is a process's current directory.
    CurrentDirectory keep;
    folder.write("a.txt", "12345");
    std::string a = folder.file("a.txt");

    EXPECT_TRUE(fileExists(a.c_str()));
    // Patterns and directories count as existing too, so a true result does not mean that the name
    // can be opened as a file.
    EXPECT_TRUE(fileExists(folder.file("*.txt").c_str()));
    EXPECT_TRUE(fileExists(folder.path().c_str()));
    EXPECT_FALSE(fileExists(folder.file("b.txt").c_str()));
    EXPECT_FALSE(fileExists(""));

    HFILE f = openFileHandle(a.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    // Moving to offset 2 makes both mistakes visible: a size counted from the current position
    // would be 3 rather than 5, and a position not put back would differ from 2.
    _llseek(f, 2, FILE_BEGIN);
    EXPECT_EQ(getOpenFileSize(f), 5);
    EXPECT_EQ(_llseek(f, 0, FILE_CURRENT), 2);   // the position is kept
    EXPECT_EQ(closeFileHandle(f), 0);
    EXPECT_EQ(getOpenFileSize(HFILE_ERROR), -1);

    HFILE c = createFileHandle(folder.file("c.txt").c_str(), 0);
    ASSERT_NE(c, HFILE_ERROR);
    closeFileHandle(c);
    EXPECT_EQ(folder.read("c.txt"), "");

    // These wrappers return 0 for success and -1 for failure, unlike the Win32 calls, where
    // nonzero means success. The second move fails since a.txt is already gone.
    EXPECT_EQ(moveFile(a.c_str(), folder.file("b.txt").c_str()), 0);
    EXPECT_EQ(moveFile(a.c_str(), folder.file("b.txt").c_str()), -1);
    EXPECT_EQ(deleteFile(folder.file("b.txt").c_str()), 0);
    EXPECT_EQ(deleteFile(folder.file("b.txt").c_str()), -1);
    EXPECT_EQ(changeDirectory(folder.path().c_str()), 0);
    EXPECT_EQ(changeDirectory(folder.file("none").c_str()), -1);

    char dir[MAX_PATH];
    // Drive 0 means the current drive and the others count from 1, so a folder on C: gives 'C' -
    // 'A' + 1 = 3. Both calls depend on the change of directory above.
    ASSERT_NE(getDriveDirectory(0, dir, sizeof dir), nullptr);
    // Case is ignored, because Windows may spell a directory differently from the string that was
    // used to enter it.
    EXPECT_EQ(lstrcmpiA(dir, folder.path().c_str()), 0);
    int drive = toupper(folder.path()[0]) - 'A' + 1;
    ASSERT_NE(getDriveDirectory(drive, dir, sizeof dir), nullptr);
    EXPECT_EQ(lstrcmpiA(dir, folder.path().c_str()), 0);
    // Three bytes hold a drive, its colon and the closing zero but no longer path; the result is
    // null rather than a shortened directory.
    EXPECT_EQ(getDriveDirectory(0, dir, 3), nullptr);   // does not fit

    // The nine forbidden characters are dropped, not replaced, while the dot stays. Slashes,
    // backslashes and colons are among them, so this is for a bare name: a full path would lose
    // its separators.
    std::string name = "a/b\\c:d*e?f<g>h|i\"j.chr";
    removeBadFileNameChars(name);
    EXPECT_EQ(name, "abcdefghij.chr");
}

TEST(FileWrappers, SearchesAndDirectoryLists)
{
    TempFolder folder;
    folder.write("One.TXT", "");
    folder.write("two.txt", "");
    // Writing a file below it makes Dir.txt a directory, which matches *.txt by name just as the
    // two files do. Only its attributes can tell it apart.
    folder.write("Dir.txt\\inner", "");
    std::string pattern = folder.file("*.txt");

    struct Case {
        const char* title;
        // The mask picks the attribute bits to look at and wanted is the value they should have; a
        // pair of zeros lets everything through.
        DWORD mask, wanted;
        std::set<std::string> expected;
    } cases[] = {
        {"everything", 0, 0, {"One.TXT", "two.txt", "Dir.txt"}},
        {"directories", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY, {"Dir.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WIN32_FIND_DATAA data;
        HANDLE search = findFirstFileMatching(pattern.c_str(), &data, c.mask, c.wanted);
        // A search without a match gives null, not INVALID_HANDLE_VALUE as FindFirstFile does, so
        // callers must test for null.
        ASSERT_NE(search, nullptr);
        std::set<std::string> seen;
        do {
            // The next call gets no mask argument; the structure carries it in this field. Callers
            // must leave the field alone between calls and cannot read a file's real attributes
            // from it.
            EXPECT_EQ(data.dwFileAttributes, c.mask);
            seen.insert(data.cFileName);
        } while (findNextFileMatching(search, &data));
        EXPECT_EQ(data.dwFileAttributes, c.mask);
        EXPECT_EQ(closeFileSearch(search), 0);
        // Collected in a set because the order in which a directory is listed depends on the file
        // system.
        EXPECT_EQ(seen, c.expected);
    }
    WIN32_FIND_DATAA data;
    EXPECT_EQ(findFirstFileMatching(folder.file("*.none").c_str(), &data, 0, 0), nullptr);
    // The name exists but is a plain file, so the attribute test rejects the sole match and the
    // search ends as if nothing had been found.
    EXPECT_EQ(findFirstFileMatching(folder.file("two.txt").c_str(), &data, FILE_ATTRIBUTE_DIRECTORY,
                                    FILE_ATTRIBUTE_DIRECTORY),
              nullptr);

    HWND list = CreateWindowA("LISTBOX", "", LBS_SORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(fillDirectoryList(list, LB_DIR, pattern.c_str(), 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    // The list is emptied between the two fills, so that the count of 1 below stands for the
    // directory alone and not for the three rows of the first fill.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    fillDirectoryList(list, LB_DIR, pattern.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    char text[64];
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // Without a separate short form a name shows lower-cased after its first letter.
    EXPECT_STREQ(text, "Dir.txt");
    DestroyWindow(list);

    HWND combo = CreateWindowA("COMBOBOX", "", CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    fillDirectoryList(combo, CB_DIR, folder.file("One.*").c_str(), 0);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "One.txt");
    DestroyWindow(combo);
}

TEST(FileWrappers, TemporaryFolderBelowTheSourceDirectory)
{
    SettingsSandbox box;
    char path[MAX_PATH];
    // The path comes back without a trailing backslash, so a caller has to add one before
    // appending a file name.
    EXPECT_EQ(makeTempFolder(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), box.folder().file("temp"));
    EXPECT_TRUE(box.folder().exists("temp"));
    EXPECT_EQ(makeTempFolder(path, sizeof path), 1);   // already there
}

// A filter resource ends with the character that serves as its separator. Each occurrence becomes
// a zero, which gives the zero-separated list that the file dialogs take; the caller releases it
// with free.
TEST(FilterStrings, LastCharacterSeparatesThePairs)
{
    char* filter = nullptr;
    ASSERT_EQ(loadFilterString(IDS_EXPRESSION_ERROR, &filter), 1);
    EXPECT_STREQ(filter, "Expression error: %s (%s");
    // The second zero ends the whole list. Without it a file dialog would read on past the buffer
    // for further pairs.
    EXPECT_EQ(filter[strlen(filter) + 1], '\0');
    free(filter);

    // Joined first, then split at every occurrence of the last character.
    ASSERT_EQ(loadFilterStrings(&filter, IDS_CLASS_NAME, IDS_CLASS_NAME, 0u), 1);
    EXPECT_STREQ(filter, "wrigh");
    EXPECT_STREQ(filter + 6, "wrigh");
    EXPECT_EQ(filter[12], '\0');
    free(filter);

    std::string joined;
    loadStringsJoined(joined, IDS_CLASS_NAME, IDS_SETTINGS_FILE, 0u);
    EXPECT_EQ(joined, "wrightRunewright.ini");

    DialogSeam seam;
    seam.expectMessage("Cannot load string 9999").press(IDOK);
    // The pointer still holds the address freed above, so the check for null shows that a failed
    // load clears it.
    EXPECT_EQ(loadFilterString(9999, &filter), 0);
    EXPECT_EQ(filter, nullptr);
}

TEST(FileDialogs, TypeChangeGivesTheTypedNameTheChosenExtension)
{
    // An array, because the embedded zeros have to survive. The zero that ends the literal follows
    // the last explicit one and so closes the list.
    static const char filter[] = "Character Sheet\0*.chr;*.cst\0Text\0*.txt\0All Files\0*.*\0Odd\0*\0";
    // The index counts pairs from 0, and the first pattern of a pair supplies the extension:
    // "*.chr;*.cst" gives .chr. What is replaced starts at the last dot of the file name, so
    // "my.hero.txt" becomes "my.hero.chr", while a dot in a directory, as in "C:\my.dir\hero", is
    // not taken for an extension.
    struct Case {
        int index;
        const char* typed;
        bool changed;
        const char* result;
    } cases[] = {
        {0, "hero.txt", true, "hero.chr"},
        {0, "hero", true, "hero.chr"},
        {1, "hero.chr", true, "hero.txt"},
        {0, "my.hero.txt", true, "my.hero.chr"},
        {0, "C:\\my.dir\\hero", true, "C:\\my.dir\\hero.chr"},
        {0, "", false, ""},
        {2, "hero.txt", false, "hero.txt"},   // "*.*" names no extension
        {3, "hero.txt", false, "hero.txt"},
        {4, "hero.txt", false, "hero.txt"},   // past the end
        {-1, "hero.txt", false, "hero.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.typed);
        std::string name = c.typed;
        EXPECT_EQ(applyFilterExtension(filter, c.index, name), c.changed);
        EXPECT_EQ(name, c.result);
    }
    // The result is cut to 259 characters, which is MAX_PATH less the closing zero, so it still
    // fits a buffer of that size.
    std::string longName(300, 'a');
    EXPECT_TRUE(applyFilterExtension(filter, 0, longName));
    EXPECT_EQ(longName.size(), 259u);
}

namespace {

// What the hook found in the dialog structure, copied during the call so that the tests can check
// it after the dialog function has returned.
struct SeenDialog {
    bool called = false;
    bool save = false;
    DWORD flags = 0;
    std::string templateName;
    LPOFNHOOKPROC hook = nullptr;
    HINSTANCE instance = nullptr;
    bool extensionAlive = false;
};
SeenDialog seenDialog;
std::string dialogAnswer;   // the lpstrFile text to return (with its zeros); empty: cancel
DWORD dialogError = 0;

// Answers in place of the common dialog: it records the request, then either copies dialogAnswer
// and returns TRUE, or stores dialogError and returns FALSE. On success the error stays unwritten,
// which lets a test see whether the caller touches it.
BOOL answerDialog(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    seenDialog.called = true;
    seenDialog.save = save;
    seenDialog.flags = ofn->Flags;
    seenDialog.templateName = ofn->lpTemplateName ? ofn->lpTemplateName : "";
    seenDialog.hook = ofn->lpfnHook;
    seenDialog.instance = ofn->hInstance;
    // Has to be read here, as the extension object exists just while the dialog is running and the
    // pointer is null again afterwards.
    seenDialog.extensionAlive = fileDialogExtension != nullptr;
    if (dialogAnswer.empty()) {
        *error = dialogError;
        return FALSE;
    }
    // A multi-selection has zeros inside it, so a string copy would stop after the folder. The
    // answer brings its own closing zeros and must fit the caller's buffer.
    memcpy(ofn->lpstrFile, dialogAnswer.data(), dialogAnswer.size());
    return TRUE;
}

// Clears the record of the previous test and installs the hook. The answer and the error code are
// not reset here, so a test sets those it needs before it opens a dialog.
struct DialogHookScope {
    DialogHookScope()
    {
        seenDialog = SeenDialog();
        fileDialogHook = answerDialog;
    }
    ~DialogHookScope() { fileDialogHook = nullptr; }
};

}   // namespace

TEST(FileDialogs, OpenDialogCarriesThePanelAndEntersTheChosenFolder)
{
    TempFolder folder;
    folder.write("sub\\x.chr", "");
    folder.write("multi\\a.chr", "");
    CurrentDirectory keep;
    DialogHookScope hook;

    // One file comes back as a full path. Several come back as the folder, a zero and the bare
    // names, ended by two zeros. A single choice in a multi-selection dialog is a full path again
    // with two zeros, so its folder is the parent and not the text itself.
    struct Case {
        const char* title;
        DWORD flags;
        std::string answer;
        std::string directory;
    } cases[] = {
        {"one file", 0, folder.file("sub\\x.chr") + std::string(1, '\0'), folder.file("sub")},
        {"multi-selection", OFN_ALLOWMULTISELECT,
         folder.file("multi") + std::string(1, '\0') + "a.chr" + std::string(1, '\0') + "b.chr" + std::string(2, '\0'),
         folder.file("multi")},
        {"multi-selection of one file", OFN_ALLOWMULTISELECT, folder.file("sub\\x.chr") + std::string(2, '\0'),
         folder.file("sub")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Goes back to the start for each case; otherwise the folder entered in the previous one
        // could pass for the folder entered now.
        SetCurrentDirectoryA(folder.path().c_str());
        char file[MAX_PATH * 2] = "";
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.Flags = c.flags | OFN_FILEMUSTEXIST;
        dialogAnswer = c.answer;
        DWORD error = 77;
        EXPECT_TRUE(showOpenFileDialog(&ofn, &error));
        EXPECT_EQ(error, 77u);   // untouched on success
        EXPECT_FALSE(seenDialog.save);
        // The three added flags bring in the extra panel and its hook procedure, and the caller's
        // own flags must survive beside them.
        EXPECT_EQ(seenDialog.flags, c.flags | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK);
        EXPECT_EQ(seenDialog.templateName, "OpenFileExtension");
        EXPECT_EQ(seenDialog.hook, &openFileHookProc);
        EXPECT_EQ(seenDialog.instance, appInstance());
        EXPECT_TRUE(seenDialog.extensionAlive);
        EXPECT_EQ(fileDialogExtension, nullptr);
        EXPECT_EQ(lstrcmpiA(CurrentDirectory::now().c_str(), c.directory.c_str()), 0);
    }
}

TEST(FileDialogs, CancelAndErrorsStoreTheExtendedCode)
{
    CurrentDirectory keep;
    DialogHookScope hook;
    dialogAnswer.clear();
    for (bool save : {false, true})
        for (DWORD code : {DWORD(0), DWORD(CDERR_FINDRESFAILURE)}) {
            SCOPED_TRACE(std::string(save ? "save " : "open ") + std::to_string(code));
            char file[MAX_PATH] = "";
            OPENFILENAMEA ofn = {};
            ofn.lStructSize = sizeof ofn;
            ofn.lpstrFile = file;
            ofn.nMaxFile = sizeof file;
            dialogError = code;
            DWORD error = 77;
            // The current directory is noted before the call, because a dialog left without a
            // choice must not move it, not even the open dialog, which enters the chosen folder on
            // success.
            std::string before = CurrentDirectory::now();
            EXPECT_FALSE(save ? showSaveFileDialog(&ofn, &error) : showOpenFileDialog(&ofn, &error));
            // Zero means that the user cancelled and another value means that the dialog failed,
            // so the caller needs this code to tell the two apart when the result is FALSE.
            EXPECT_EQ(error, code);
            EXPECT_EQ(seenDialog.save, save);
            EXPECT_EQ(CurrentDirectory::now(), before);
            EXPECT_EQ(fileDialogExtension, nullptr);
        }
    dialogError = 0;
}

TEST(FileDialogs, SaveDialogUsesItsOwnHookAndLeavesTheCurrentDirectory)
{
    TempFolder folder;
    CurrentDirectory keep;
    DialogHookScope hook;
    std::string before = CurrentDirectory::now();
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    dialogAnswer = folder.file("hero.chr") + std::string(1, '\0');
    DWORD error = 0;
    EXPECT_TRUE(showSaveFileDialog(&ofn, &error));
    EXPECT_TRUE(seenDialog.save);
    EXPECT_EQ(seenDialog.hook, &saveFileHookProc);
    EXPECT_EQ(seenDialog.templateName, "OpenFileExtension");
    EXPECT_STREQ(file, folder.file("hero.chr").c_str());
    // The open dialog would have entered the folder of hero.chr by now. The save dialog leaves the
    // process where it was, although the chosen path is in the caller's buffer.
    EXPECT_EQ(CurrentDirectory::now(), before);
}

// The real common dialogs, driven from a timer while they run.
namespace {

struct RealDialogRun {
    std::function<void(HWND dialog, HWND panel)> act;   // runs once the panel is attached
    bool acted = false;
    int ticks = 0;
};
// A timer procedure gets no pointer of the caller's, so the current run is reached through this
// variable. It is null while no real dialog is running.
RealDialogRun* realRun = nullptr;

BOOL CALLBACK cancelThreadDialog(HWND window, LPARAM)
{
    // Posted rather than sent, so that the enumeration finishes before a window starts to close.
    // The message goes to the thread's top-level windows because the dialog may not have made its
    // panel known.
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Called by the message loop of the running dialog. It waits until the panel is attached, runs the
// test's action once and then cancels the dialog. The timer is killed before the action, since a
// message box opened by it would dispatch further ticks.
void CALLBACK driveDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!realRun)
        return;
    if (++realRun->ticks > 100) {   // give up after about 10 s instead of blocking
        KillTimer(nullptr, timer);
        EnumThreadWindows(GetCurrentThreadId(), cancelThreadDialog, 0);
        return;
    }
    if (realRun->acted || !fileDialogExtension || !fileDialogExtension->panel())
        return;
    KillTimer(nullptr, timer);
    realRun->acted = true;
    realRun->act(fileDialogExtension->dialog(), fileDialogExtension->panel());
    PostMessageA(fileDialogExtension->dialog(), WM_COMMAND, IDCANCEL, 0);
}

// Runs the open or save dialog for real; `act` sees it once it is up, then it is
// cancelled.
void runRealDialog(bool save, OPENFILENAMEA& ofn, std::function<void(HWND, HWND)> act)
{
    RealDialogRun run;
    run.act = std::move(act);
    realRun = &run;
    // Without a window the system chooses the timer's id, which is needed to kill it. The timer
    // must be set first, because the dialog call does not return until the dialog has closed.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, driveDialog);
    DWORD error = 77;
    BOOL chosen = save ? showSaveFileDialog(&ofn, &error) : showOpenFileDialog(&ofn, &error);
    // Does no harm if the procedure has already killed the timer, and stops it if the dialog ended
    // before its panel appeared. The pointer is cleared next because the run lives on this stack
    // frame.
    KillTimer(nullptr, timer);
    realRun = nullptr;
    EXPECT_FALSE(chosen);
    EXPECT_EQ(error, 0u);   // cancelled by the user
    EXPECT_TRUE(run.acted) << "the dialog never showed its panel";
}

std::string controlText(HWND dialog, int id)
{
    char text[MAX_PATH] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The file-name field: cmb13 in newer dialogs, edt1 in older ones.
int nameField(HWND dialog) { return GetDlgItem(dialog, cmb13) ? cmb13 : edt1; }

std::string folderPath(HWND dialog)
{
    char path[MAX_PATH] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    return path;
}

// Sends the notification that a real click would send to the panel. SendMessage returns after the
// handler has run, so its effect can be checked on the next line.
void click(HWND panel, int id)
{
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(panel, id)));
}

}   // namespace

TEST(FileDialogs, RealOpenDialogShowsThePanelAndItsButtonsGoToFolders)
{
    SettingsSandbox box;
    CurrentDirectory keep;
    box.folder().write("start\\hero.chr", "x");
    std::string documents;
    ASSERT_TRUE(shellFolders().getSpecialFolder(nullptr, CSIDL_PERSONAL, documents));
    // The folder reported by the dialog has no trailing backslash, so it is removed here too. A
    // bare root such as "C:\" has three characters and keeps its own.
    if (documents.size() > 3 && documents.back() == '\\')
        documents.pop_back();
    // With this id the lookup of Favorites fails, as the two queued messages show, and the program
    // falls back to the Favorites folder inside the sandbox. The setting is shared, so it is put
    // back after the dialog.
    shellFolders().setFavoritesFolderId(0x7E);

    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Character Sheet\0*.chr\0\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    std::string start = box.folder().file("start");
    ofn.lpstrInitialDir = start.c_str();
    DialogSeam seam;
    runRealDialog(false, ofn, [&](HWND dialog, HWND panel) {
        EXPECT_EQ(GetParent(panel), dialog);
        for (int id : {IDC_GOTO_DOCUMENTS, IDC_GOTO_FAVORITES, IDC_ADD_TO_FAVORITES, IDC_FILEDLG_STANDARD})
            EXPECT_NE(GetDlgItem(panel, id), nullptr) << id;
        EXPECT_EQ(controlText(panel, IDC_GOTO_DOCUMENTS), "Documents");
        EXPECT_EQ(lstrcmpiA(folderPath(dialog).c_str(), start.c_str()), 0);

        // Add to Favorites makes a shortcut to the named file.
        SetDlgItemTextA(dialog, nameField(dialog), "hero.chr");
        seam.expectMessage("Unable to get special folder location").press(IDOK);
        click(panel, IDC_ADD_TO_FAVORITES);
        EXPECT_TRUE(box.folder().exists("Favorites\\hero.chr.lnk"));

        // Documents goes there and keeps the typed name.
        click(panel, IDC_GOTO_DOCUMENTS);
        EXPECT_EQ(lstrcmpiA(folderPath(dialog).c_str(), documents.c_str()), 0) << folderPath(dialog);
        EXPECT_EQ(controlText(dialog, nameField(dialog)), "hero.chr");

        seam.expectMessage("Unable to get special folder location").press(IDOK);
        click(panel, IDC_GOTO_FAVORITES);
        EXPECT_EQ(lstrcmpiA(folderPath(dialog).c_str(), box.folder().file("Favorites").c_str()), 0);
    });
    shellFolders().setFavoritesFolderId(CSIDL_FAVORITES);
    // Nothing left in the queue means that both buttons raised their message.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST(FileDialogs, RealSaveDialogChangesTheExtensionWithTheType)
{
    TempFolder folder;
    CurrentDirectory keep;
    char file[MAX_PATH] = "hero.txt";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Filtered Text\0*.txt\0Character Sheet\0*.chr;*.cst\0All Files\0*.*\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.path().c_str();
    runRealDialog(true, ofn, [&](HWND dialog, HWND) {
        EXPECT_EQ(controlText(dialog, nameField(dialog)), "hero.txt");
        HWND types = GetDlgItem(dialog, cmb1);
        // The list box counts from 0, while nFilterIndex above counts from 1. Going from 1 to 2
        // shows that "*.*" leaves the name as it is, and the return to 0 shows that a changed
        // extension can be changed again.
        for (auto [index, expected] : {std::pair<int, const char*>{1, "hero.chr"}, {2, "hero.chr"}, {0, "hero.txt"}}) {
            // Setting the selection by message does not notify the dialog, so the notification
            // that a user's choice would cause is sent by hand on the next line.
            SendMessageA(types, CB_SETCURSEL, index, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
            EXPECT_EQ(controlText(dialog, nameField(dialog)), expected) << index;
        }
    });
}
