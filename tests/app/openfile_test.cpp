#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/frame.h"
#include "windows/frame/openfile.h"
#include "windows/frame/recentfiles.h"

namespace {

std::string writeFile(const TempFolder& folder, const char* name, const std::string& text)
{
    std::string path = folder.path() + "\\" + name;
    // CREATE_ALWAYS replaces a file of the same name, and the bytes are written as given, with no
    // terminator or line-end conversion.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
    return path;
}

// What the stand-in file dialog answers.
std::string chosenFile;
int chosenFilterIndex = 1;
// An empty chosenFile plays a cancelled dialog, which returns FALSE with an error of 0. Otherwise
// the path is copied, cut to fit nMaxFile with its terminator.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    if (chosenFile.empty())
        return FALSE;
    lstrcpynA(ofn->lpstrFile, chosenFile.c_str(), (int)ofn->nMaxFile);
    ofn->nFilterIndex = (DWORD)chosenFilterIndex;
    return TRUE;
}

class OpenFile : public testing::Test {
protected:
    void SetUp() override
    {
        // File Open makes the chosen file's folder current; later tests need theirs.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        savedHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        chosenFile.clear();
        chosenFilterIndex = 1;
        loadRecentFiles();
    }
    void TearDown() override
    {
        fileDialogHook = savedHook;
        // Members are destroyed only after TearDown, so the settings sandbox is still in place for
        // this write.
        saveRecentFiles();
        // Must happen before the temporary folder goes, as Windows does not remove a folder that
        // is a process's current one.
        SetCurrentDirectoryA(savedDirectory);
    }
    SettingsSandbox sandbox;
    TempFolder folder;
    FileDialogHook savedHook = nullptr;
    char savedDirectory[MAX_PATH] = "";
};

TEST(FilterDescription, NamesTheEntryCountedFromOne)
{
    // Each entry is a description and a pattern, both ended by a NUL, and an empty string ends the
    // list. Index 2 therefore skips one pair and gives "Text File", while 0 and 3 fall outside and
    // give an empty string.
    const char filter[] = "Character Sheet\0*.chr\0Text File\0*.txt\0\0";
    EXPECT_EQ(getFilterDescription(filter, 1), "Character Sheet");
    EXPECT_EQ(getFilterDescription(filter, 2), "Text File");
    EXPECT_EQ(getFilterDescription(filter, 3), "");
    EXPECT_EQ(getFilterDescription(filter, 0), "");
    EXPECT_EQ(getFilterDescription(nullptr, 1), "");
}

TEST_F(OpenFile, EachFailureIsReportedInItsOwnWords)
{
    std::string garbage = writeFile(folder, "broken.chr", "not a sheet at all");
    std::string missing = folder.path() + "\\gone.chr";
    struct Row {
        std::string path;
        const char* message;
    } rows[] = {
        {missing, "The file 'gone.chr' does not exist."},
        {garbage, "The format of this file cannot be recognized."},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.path);
        DialogSeam seam;
        seam.expectMessage(row.message).press(IDOK);
        // Starts as a non-null marker, so the check below proves that a failed open clears it.
        HWND window = (HWND)1;
        EXPECT_EQ(openFileByType(nullptr, row.path, nullptr, &window, false), 0);
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(seam.pending(), 0u);
    }
}

TEST_F(OpenFile, SlashesBecomeBackslashes)
{
    std::string path = folder.path() + "/gone.chr";
    DialogSeam seam;
    seam.expectMessage("does not exist").press(IDOK);
    openFileByType(nullptr, path, nullptr, nullptr, false);
    // The path is passed by reference and rewritten in place, so the caller's own string shows the
    // change.
    EXPECT_EQ(path.find('/'), std::string::npos);
}

TEST_F(OpenFile, AnEditorThatCannotStartIsReported)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, "Preferences", "Editor", "Z:\\no\\such\\editor.exe");
    closeSettingsKey(key);
    std::string path = writeFile(folder, "notes with blanks.txt", "hello");
    DialogSeam seam;
    seam.expectMessage("Unable to start editor on file").press(IDOK);
    EXPECT_EQ(openFileByType(nullptr, path, nullptr, nullptr, false), 0);
    // A file whose editor failed to start must not enter the recent list.
    EXPECT_TRUE(recentFiles().empty());
}

TEST_F(OpenFile, DroppedFilesOpenOneAfterAnother)
{
    std::vector<std::string> paths = {writeFile(folder, "a.chr", "a"), folder.path() + "\\gone.chr",
                                      writeFile(folder, "b.chr", "b")};
    std::string names;
    for (const std::string& p : paths)
        names += p + '\0';
    // Every name carries its own NUL, and this extra one ends the whole list, as a DROPFILES block
    // requires.
    names += '\0';
    // GHND zeroes the block, which leaves fWide at 0 and so marks the names as ANSI text.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the offset from the start of the structure to the first name, here directly behind
    // it.
    drop->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);

    DialogSeam seam;
    // The messages are queued in the order of the dropped paths. The third one shows that a
    // missing file in the middle does not stop the rest.
    seam.expectMessage("cannot be recognized").press(IDOK);
    seam.expectMessage("The file 'gone.chr' does not exist.").press(IDOK);
    seam.expectMessage("cannot be recognized").press(IDOK);
    EXPECT_EQ(openDroppedFiles(nullptr, (HDROP)memory), 0);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(OpenFile, ARecentEntryBeyondTheListDoesNothing)
{
    addRecentFile(folder.path() + "\\gone.chr");
    // Entries count from 0, so with one file added index 1 is past the end. The seam is created
    // only afterwards, for the valid index 0.
    openRecentFile(nullptr, 1);
    DialogSeam seam;
    seam.expectMessage("does not exist").press(IDOK);
    openRecentFile(nullptr, 0);
}

}   // namespace
