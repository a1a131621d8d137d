/*
 * These tests drive the text file window through the same window messages that its menu sends,
 * then compare the edit control, the caption and the bytes on disk with what is expected. The
 * fixture swaps the file dialog hook for a function that answers from globals, so a test sets its
 * answer before it sends the command and reads afterwards what the dialog was given. Message boxes
 * and the replace dialog are answered through a DialogSeam, whose expectations must be queued
 * before the command, because SendMessageA returns only once the command is handled.
 */
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "windows/frame/frame.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/recentfiles.h"
#include "windows/richtext/richtextedit.h"
#include "windows/richtext/textfilewindow.h"

namespace {

// What the stand-in save dialog saw and answers.
struct SaveDialogSeen {
    // Counts cancelled requests as well as answered ones, so an unchanged count shows that a save
    // asked for no name.
    int calls = 0;
    std::string initialDir, file, title;
    DWORD filterIndex = 0;
    std::string answer;   // empty: cancel
};
SaveDialogSeen saveDialog;
// What the stand-in open dialog answers.
std::string openAnswer;
DWORD openFilterIndex = 1;

// Returning FALSE with *error at 0 is how the common dialogs report a cancel; a nonzero code would
// mean that the dialog failed.
BOOL answerSaveDialog(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    *error = 0;
    if (!save) {
        lstrcpynA(ofn->lpstrFile, openAnswer.c_str(), (int)ofn->nMaxFile);
        ofn->nFilterIndex = openFilterIndex;
        return !openAnswer.empty();
    }
    saveDialog.calls++;
    // The directory and title pointers may be null in this structure, and a std::string must not
    // be built from null, so null is recorded as empty.
    saveDialog.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    // lpstrFile carries the proposed name in and the chosen path out, so it has to be recorded
    // before the answer overwrites it below.
    saveDialog.file = ofn->lpstrFile;
    saveDialog.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    saveDialog.filterIndex = ofn->nFilterIndex;
    if (saveDialog.answer.empty())
        return FALSE;
    lstrcpynA(ofn->lpstrFile, saveDialog.answer.c_str(), (int)ofn->nMaxFile);
    // Keeps what follows the last backslash. Without one, find_last_of gives npos, and npos + 1
    // wraps to 0, so the whole answer is the name.
    std::string name = saveDialog.answer.substr(saveDialog.answer.find_last_of('\\') + 1);
    lstrcpynA(ofn->lpstrFileTitle, name.c_str(), (int)ofn->nMaxFileTitle);
    return TRUE;
}

class TextFileWindow : public SheetFixture {
protected:
    void SetUp() override
    {
        // File Open makes the chosen file's folder current; later tests need theirs.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        SheetFixture::SetUp();
        // Taken after the base SetUp and put back before the base TearDown, so the base class
        // finds the hook as it left it.
        savedHook = fileDialogHook;
        fileDialogHook = answerSaveDialog;
        saveDialog = SaveDialogSeen();
    }
    // Undoes SetUp in reverse. The directory is restored before the members are destroyed, since
    // Windows refuses to remove a folder that is still the current one.
    void TearDown() override
    {
        fileDialogHook = savedHook;
        SheetFixture::TearDown();
        SetCurrentDirectoryA(savedDirectory);
    }
    // Gives null when the window left active is not a text file window, so callers assert on the
    // result before using it.
    HWND openText(const std::string& name, const std::string& bytes)
    {
        folder.write(name, bytes);
        open(folder.file(name));
        return activeText();
    }
    // The active window when it is a text file window.
    static HWND activeText()
    {
        HWND active = (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0);
        char cls[64] = "";
        return active && GetClassNameA(active, cls, sizeof cls) && strcmp(cls, kTextFileClassName) == 0 ? active
                                                                                                        : nullptr;
    }
    static HWND editOf(HWND window) { return richEditOf(window); }
    // The rich edit control holds a line break as a single \r, so expected texts have \r where the
    // file has \r\n.
    static std::string textOf(HWND window)
    {
        HWND edit = richEditOf(window);
        return richTextRange(edit, 0, richTextLength(edit));
    }
    static std::string captionOf(HWND window)
    {
        char text[260] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static HWND newTextWindow()
    {
        newFileCommand(appState.frameWindow, {"txt"});
        return activeText();
    }
    // Sends WM_CHAR rather than setting the text, so the control treats it as typing and becomes
    // modified. The cast keeps characters above 127 from being sign-extended in the message
    // parameter.
    static void typeAtEnd(HWND window, const char* text)
    {
        HWND edit = richEditOf(window);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, -1, -1);
        for (const char* p = text; *p; ++p)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }

    TempFolder folder;
    FileDialogHook savedHook = nullptr;
    char savedDirectory[MAX_PATH] = "";
};

TEST_F(TextFileWindow, OpensAFileWithItsMenuAndKeysAndSavesItBackByteForByte)
{
    // Covers a tab inside a line, a leading tab, an empty line and a last line without a break.
    // Three breaks make the four lines counted below.
    const std::string bytes = "first\tline\r\n\tsecond line\r\n\r\nlast";
    HWND window = openText("rules.inc", bytes);
    ASSERT_NE(window, nullptr);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    EXPECT_STREQ(cls, kTextFileClassName);
    EXPECT_EQ(captionOf(window), "rules.inc");
    EXPECT_EQ(textOf(window), "first\tline\r\tsecond line\r\rlast");
    EXPECT_EQ(GetMenu(appState.frameWindow), frameResources.textMenu);
    EXPECT_EQ(appState.currentAccelerators, frameResources.textAccel);
    EXPECT_FALSE(textFileModified(window));

    // Lines are not wrapped: a long line stays one line.
    HWND edit = editOf(window);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 4);

    typeAtEnd(window, " line");
    EXPECT_TRUE(textFileModified(window));
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(textFileModified(window));
    // The breaks shown as \r in the control must be written as \r\n again for this to match.
    EXPECT_EQ(folder.read("rules.inc"), bytes + " line");
    EXPECT_EQ(saveDialog.calls, 0);
}

TEST_F(TextFileWindow, AFileNamedAsAProgramOpensAsTextAndNothingRuns)
{
    for (const char* name : {"tool.exe", "setup.bat"}) {
        SCOPED_TRACE(name);
        HWND window = openText(name, "MZ not really");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(textOf(window), "MZ not really");
    }
}

TEST_F(TextFileWindow, FileOpenWithTheTextTypeOpensEvenASheetAsText)
{
    folder.write("broken.chr", "not a sheet");
    openAnswer = folder.file("broken.chr");
    openFilterIndex = 8;   // "Text File" in the File Open filter
    SendMessageA(appState.frameWindow, WM_COMMAND, IDM_FILE_OPEN, 0);
    HWND window = activeText();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window), "not a sheet");
    // The answer is a global that SetUp does not reset; emptied, it makes the open dialog cancel
    // again.
    openAnswer.clear();
}

TEST_F(TextFileWindow, AFileLargerThanTheUsualLimitIsReadAndSavedWhole)
{
    std::string bytes;
    // Each line is 54 bytes, so the loop stops after 27778 lines at 1500012 bytes, far above the
    // 32767 characters a rich edit control accepts by default.
    while (bytes.size() < 1500000)
        bytes += "Aldric Brannoch Corwen Dunmore Eskarth Falwen Gorran\r\n";
    HWND window = openText("big.names", bytes);
    ASSERT_NE(window, nullptr);
    // Typing is subject to the control's text limit too, so one more character must still fit
    // after the load.
    typeAtEnd(window, "Z");
    ASSERT_TRUE(saveTextFile(window));
    EXPECT_EQ(folder.read("big.names"), bytes + "Z");
}

TEST_F(TextFileWindow, SaveOfANewFileAsksForANameInTheSourceDirectory)
{
    HWND window = newTextWindow();
    ASSERT_NE(window, nullptr);
    // rfind with position 0 can match only at the start, so this tests a prefix and lets anything
    // follow it.
    EXPECT_EQ(captionOf(window).rfind("Untitled", 0), 0u) << captionOf(window);
    EXPECT_FALSE(textFileModified(window));
    typeAtEnd(window, "hello");

    // Cancelled: nothing is written and the window stays changed.
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_EQ(saveDialog.calls, 1);
    EXPECT_EQ(saveDialog.initialDir, sourceDirectory);
    EXPECT_EQ(saveDialog.file, "");
    EXPECT_EQ(saveDialog.title, "Save Text File As");
    EXPECT_EQ(saveDialog.filterIndex, 1u);
    EXPECT_TRUE(textFileModified(window));

    saveDialog.answer = folder.file("greeting.txt");
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_EQ(folder.read("greeting.txt"), "hello");
    EXPECT_EQ(captionOf(window), "greeting.txt");
    EXPECT_FALSE(textFileModified(window));
    // Saved once, the file has its name: Save writes without asking.
    typeAtEnd(window, "!");
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    // One cancelled and one answered request make two; the third save adds none.
    EXPECT_EQ(saveDialog.calls, 2);
    EXPECT_EQ(folder.read("greeting.txt"), "hello!");
}

TEST_F(TextFileWindow, SaveAsPreselectsTheTypeOfTheFilesExtension)
{
    struct Case {
        // Upper and mixed case extensions are matched like lower case ones, while a missing or
        // unknown extension falls back to the first type.
        const char* name;
        DWORD index;
    } const cases[] = {{"CREW.NAMES", 3}, {"plain", 1}, {"drill.flt", 4}, {"odd.xyz", 1}, {"topic.Help", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = openText(c.name, "x");
        ASSERT_NE(window, nullptr);
        // The answer is still empty from SetUp, so each dialog is cancelled after its proposals
        // are recorded and no file is written.
        SendMessageA(window, WM_COMMAND, IDM_SAVE_AS, 0);
        EXPECT_EQ(saveDialog.filterIndex, c.index);
        EXPECT_EQ(saveDialog.file, folder.file(c.name));
        EXPECT_EQ(saveDialog.initialDir, folder.path());
    }
}

TEST_F(TextFileWindow, SaveAllSavesANewFileEvenUnchanged)
{
    HWND window = newTextWindow();
    ASSERT_NE(window, nullptr);
    saveDialog.answer = folder.file("empty.txt");
    SendMessageA(appState.frameWindow, WM_COMMAND, IDM_SAVE_ALL, 0);
    EXPECT_EQ(saveDialog.calls, 1);
    EXPECT_TRUE(folder.exists("empty.txt"));
    // Saved and unchanged, it is left alone the next time.
    SendMessageA(appState.frameWindow, WM_COMMAND, IDM_SAVE_ALL, 0);
    EXPECT_EQ(saveDialog.calls, 1);
}

TEST_F(TextFileWindow, ClosingAChangedFileAsksAndCancelKeepsTheWindow)
{
    HWND window = openText("notes.txt", "old");
    ASSERT_NE(window, nullptr);
    typeAtEnd(window, " and new");
    {
        DialogSeam seam;
        seam.expectMessage("has been changed.").press(IDCANCEL);
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_TRUE(IsWindow(window));
    }
    DialogSeam seam;
    seam.expectMessage("has been changed.").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(folder.read("notes.txt"), "old");
    ASSERT_FALSE(recentFiles().empty());
    EXPECT_EQ(recentFiles()[0], folder.file("notes.txt"));
}

TEST_F(TextFileWindow, AFailedSaveLeavesTheFileAsItWasAndTheWindowChanged)
{
    HWND window = openText("locked.txt", "as it was");
    ASSERT_NE(window, nullptr);
    typeAtEnd(window, " and more");
    // Another program holds the file: it can be neither moved to the backup nor replaced.
    HANDLE holder = CreateFileA(folder.file("locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DialogSeam seam;
    seam.expectMessage("").press(IDOK);
    seam.expectMessage("Unable to rename backup of text file.").press(IDOK);
    EXPECT_FALSE(saveTextFile(window));
    // Must come before the read below, which the exclusive handle would refuse as well.
    CloseHandle(holder);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(folder.read("locked.txt"), "as it was");
    EXPECT_TRUE(textFileModified(window));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(folder.file("tx*").c_str(), &found);
    // The message is built only when the check fails, that is when a file was found and cFileName
    // has been filled in.
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "temporary file left: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_F(TextFileWindow, PasteTakesACopiedLineOrPlainTextAndSaysWhenThereIsNoText)
{
    ClipboardLock lock;
    HWND window = openText("list.txt", "one\r\ntwo");
    ASSERT_NE(window, nullptr);
    HWND edit = editOf(window);
    // With a bare caret and no selection, Copy takes the whole line. Paste then adds it as a line
    // of its own instead of splitting "one" after its first letter.
    SendMessageA(edit, EM_SETSEL, 1, 1);
    SendMessageA(window, WM_COMMAND, IDM_COPY, 0);
    SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(textOf(window), "one\rone\rtwo");
    EXPECT_TRUE(textFileModified(window));

    // Nothing but a bitmap on the clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Drops the line copied above; otherwise Paste would still find text.
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmap(2, 2, 1, 1, nullptr));
    CloseClipboard();
    DialogSeam seam;
    seam.expectMessage("No text on clipboard to paste.").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(textOf(window), "one\rone\rtwo");
}

}   // namespace

namespace {

// The undone texts pin down the order: matches from the caret onwards go first, then the search
// wraps to the start. In "abab" with the caret at 2, the second "ab" is replaced first, giving
// "abb", then the first, giving "bb", so one Undo returns to "abb". In "aaa" the replacement
// contains the search text, and the count of 3 shows that inserted text is not searched again.
TEST_F(TextFileWindow, ReplaceAllReplacesEveryMatchOnceAndUndoTakesTheLastBack)
{
    struct Case {
        const char* text;
        LONG caret;
        const char* find;
        const char* replacement;
        const char* after;
        const char* message;
        const char* undone;   // after one Undo: the last replacement taken back
    } const cases[] = {
        {"abab", 2, "ab", "b", "bb", "2 replacement(s) were made.", "abb"},
        {"aaa", 2, "a", "aa", "aaaaaa", "3 replacement(s) were made.", "aaaaa"},
        // A match across the caret is found too.
        {"cat catalog", 1, "cat", "dog", "dog dogalog", "2 replacement(s) were made.", "cat dogalog"},
        {"one\r\ntwo one", 0, "one", "1", "1\rtwo 1", "2 replacement(s) were made.", "1\rtwo one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND window = openText("replace.txt", c.text);
        ASSERT_NE(window, nullptr);
        SendMessageA(editOf(window), EM_SETSEL, c.caret, c.caret);
        DialogSeam seam;
        seam.expect("FindReplaceText")
            .setText(IDC_FINDTEXT_TEXT, c.find)
            .setText(IDC_FINDTEXT_REPLACEMENT, c.replacement)
            .press(IDC_FINDTEXT_REPLACE_ALL)
            .press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        SendMessageA(window, WM_COMMAND, IDM_SEARCH_REPLACE, 0);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(textOf(window), c.after);
        EXPECT_TRUE(textFileModified(window));
        SendMessageA(window, WM_COMMAND, IDM_UNDO, 0);
        EXPECT_EQ(textOf(window), c.undone);
        // Destroys the window without sending WM_CLOSE, so the changed text raises no question and
        // the next case can open the same file name afresh.
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    }
}

}   // namespace
