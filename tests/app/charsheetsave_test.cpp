/*
 * Drives the save and close commands of an open character sheet by window messages, then judges
 * the outcome by the bytes on disk, the backup, the changed mark and the undo entries. A test
 * opens the sheet with openFields, edits it through enter and saves; the helpers read and replace
 * the window and sheet pointers of the base fixture. Messages are expected and answered through a
 * DialogSeam. Opening the same path again shows that a value came from disk and not from memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

class SaveSheet : public SheetFixture {
protected:
    // SendMessageA returns once the window has handled the command, so a test may check the file
    // and the flags on the next line.
    void save() { SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0); }
    // Files the save may have left beside the sheet ("zq..." temporaries).
    std::vector<std::string> leftovers()
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA(sandbox.folder().file("zq*").c_str(), &found);
        // No match is what the tests hope for: there is no search handle to close, and the list
        // stays empty.
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(find, &found));
        FindClose(find);
        return names;
    }
    void closeUnsaved()
    {
        // The window may already be gone after a WM_CLOSE; then only the pointers are cleared. The
        // mark is dropped while the sheet still exists, before its window is destroyed.
        if (window && IsWindow(window)) {
            markSheetModified(sheet, 0);
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        }
        window = nullptr;
        sheet = nullptr;
    }
    void reopen()
    {
        // Copied first, because closeUnsaved sets sheet to null.
        std::string path = sheet->path;
        closeUnsaved();
        window = open(path);
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
    }
};

TEST_F(SaveSheet, SaveWritesTheSheetThroughATemporaryFileAndReopeningGivesItBack)
{
    ASSERT_NE(openFields(), nullptr);
    std::string path = sheet->path;
    std::string original = readWholeFile(path);
    enter("Base", "7");
    enter("Words", "Hi there");
    enter("Weapon", "'axe'");
    clickButton(window, GetDlgCtrlID(field("IsLit")->window));
    {
        DialogSeam seam;   // a titled sheet saves without asking anything
        save();
        EXPECT_TRUE(seam.dialogs().empty());
    }
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_TRUE(leftovers().empty());
    // The former file is kept as the backup.
    EXPECT_EQ(sandbox.folder().read("fields.bak"), original);

    reopen();
    EXPECT_EQ(value("Base"), "7");
    EXPECT_EQ(shown(field("Double")), "14");
    EXPECT_STREQ(field("Words")->value, "Hi there");
    EXPECT_EQ(shown(field("Words")), "Hi there");
    EXPECT_EQ(value("Weapon"), "axe");
    EXPECT_EQ(value("IsLit"), "1");
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // Saving the sheet read back writes the same file.
    std::string first = readWholeFile(path);
    // No value is altered; the mark alone stands for a change, and the second save must give the
    // same bytes as the first.
    markSheetModified(sheet, 1);
    save();
    EXPECT_EQ(readWholeFile(path), first);
}

TEST_F(SaveSheet, ClosingAsksOnlyAboutChangesAndFollowsTheAnswer)
{
    std::string original = readWholeFile(fixturePath("fieldcommit", "fields.chr"));
    struct Case {
        int press;
        bool closes;
        bool written;
    };
    // For example, IDNO expects a closed window and a file still equal to original, while IDCANCEL
    // expects the window, the mark and the typed 7 to remain.
    for (const Case& c : {Case{IDYES, true, true}, Case{IDNO, true, false}, Case{IDCANCEL, false, false}}) {
        SCOPED_TRACE(c.press);
        ASSERT_NE(openFields(), nullptr);
        std::string path = sheet->path;
        enter("Base", "7");
        {
            DialogSeam seam;
            seam.expectMessage("File 'fields.chr' has been changed.").press(c.press);
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(IsWindow(window) != FALSE, !c.closes);
        EXPECT_EQ(readWholeFile(path) != original, c.written);
        if (!c.closes) {
            EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
            EXPECT_EQ(value("Base"), "7");
        }
        // After Cancel this destroys the window that stayed; after Yes and No it only clears the
        // pointers.
        closeUnsaved();
        if (c.written) {
            window = open(path);
            sheet = getWindowSheet(window);
            EXPECT_EQ(value("Base"), "7");
            closeUnsaved();
        }
    }
    // Nothing changed: nothing asked.
    ASSERT_NE(openFields(), nullptr);
    DialogSeam seam;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(seam.messages().empty());
    window = nullptr;
}

TEST_F(SaveSheet, AFailedSaveKeepsTheFileOnDiskWholeAndTheSheetChanged)
{
    ASSERT_NE(openFields(), nullptr);
    std::string path = sheet->path;
    std::string original = readWholeFile(path);
    enter("Base", "7");
    {
        // Another program holds the file open: it can be neither set aside nor replaced.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // Share mode 0 makes other opens of the file fail until CloseHandle, which must therefore
        // come before the file is read back below.
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DialogSeam seam;
        seam.expectMessage("Another application or process already has the file open.").press(IDOK);
        save();
        CloseHandle(held);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
    EXPECT_EQ(readWholeFile(path), original);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_TRUE(leftovers().empty());
    {
        // Without backups the file is replaced in one step, which a read-only file that
        // another program reads refuses.
        appPreferences.makeBackups = 0;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DialogSeam seam;
        seam.expectMessage("Unable to rename temporary file").press(IDOK);
        save();
        CloseHandle(held);
        // The attribute goes back as well as the preference, since the last save of this test
        // needs a writable file.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        appPreferences.makeBackups = 1;
    }
    EXPECT_EQ(readWholeFile(path), original);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_TRUE(leftovers().empty());

    {
        // A write that fails part-way (a field the writer cannot write stops it).
        auto* bad = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
        bad->kind = 99;
        bad->dialog = &sheet->dialogs[1];
        DlgItem** last = &sheet->dialogs[1].items;
        // Walks the links rather than the items, so that bad is appended even to an empty list and
        // is taken off again through the same pointer.
        while (*last)
            last = &(*last)->next;
        *last = bad;
        DialogSeam seam;
        // Closing asks, the save fails, and the window stays.
        seam.expectMessage("has been changed").press(IDYES);
        seam.expectMessage("Internal error").press(IDOK);
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(window));
        *last = nullptr;
        // Already unlinked, so the save below does not walk into freed memory.
        free(bad);
    }
    EXPECT_EQ(readWholeFile(path), original);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_TRUE(leftovers().empty());
    // Once the fault is gone the same sheet saves.
    save();
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    reopen();
    EXPECT_EQ(value("Base"), "7");
}

}   // namespace
