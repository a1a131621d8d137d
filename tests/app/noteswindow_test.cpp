/*
 * Drives a sheet's notes window with window messages and checks that its text travels between the
 * edit control and the global memory block in sheet->notes. The fixture helpers open the window
 * through the menu command and read or replace that block directly. They work through the sheet
 * and window pointers, so each test calls openFields first. Typed text is expected in the block
 * once the edit control loses the focus or the sheet is saved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/sheets/noteswindow.h"

namespace {

class NotesWindow : public SheetFixture {
protected:
    HWND openNotes()
    {
        SendMessageA(window, WM_COMMAND, IDM_NOTES, 0);
        return sheet->notesWindow;
    }
    static std::string textOf(HWND window)
    {
        char text[300] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    std::string storedNotes()
    {
        if (!sheet->notes)
            return "<none>";
        // The text is copied into the string while the block is locked, so the result stays valid
        // after the unlock.
        std::string text = static_cast<const char*>(GlobalLock(sheet->notes));
        GlobalUnlock(sheet->notes);
        return text;
    }
    void setStoredNotes(const char* text)
    {
        // A moveable block has no fixed address, so it must be locked to be written. The extra
        // byte holds the terminator: "Old notes" takes 10.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, strlen(text) + 1);
        strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        // The old block is freed before its handle is overwritten, since nothing else here would
        // release it.
        if (sheet->notes)
            GlobalFree(sheet->notes);
        sheet->notes = block;
    }
};

TEST_F(NotesWindow, OpensWithTheSheetsNotesTwoHundredSquareWhenNeverPlaced)
{
    ASSERT_NE(openFields(), nullptr);
    setStoredNotes("Old notes");
    // A width of -1 stands for a window that was never placed, which should then open 200 by 200.
    sheet->notesRect[2] = -1;
    HWND notes = openNotes();
    ASSERT_NE(notes, nullptr);
    char cls[64] = "";
    GetClassNameA(notes, cls, sizeof cls);
    EXPECT_STREQ(cls, "MdiNotesChild");
    EXPECT_EQ(GetParent(notes), appState.mdiClient);
    EXPECT_EQ(textOf(notes), "Notes: fields.chr");
    RECT r;
    GetWindowRect(notes, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 200);
    HWND edit = GetDlgItem(notes, IDC_NOTES_EDIT);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(textOf(edit), "Old notes");
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 10000);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE);
    EXPECT_TRUE(sheet->flags & SHEET_NOTESOPEN);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // Choosing Notes again brings the same window forward.
    SendMessageA(window, WM_COMMAND, IDM_NOTES, 0);
    EXPECT_EQ(sheet->notesWindow, notes);
    EXPECT_EQ((HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0), notes);

    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)notes, 0);
    EXPECT_EQ(sheet->notesWindow, nullptr);
    EXPECT_FALSE(sheet->flags & SHEET_NOTESOPEN);
    EXPECT_EQ(storedNotes(), "Old notes");
    // Its place and size are kept for the next time.
    EXPECT_EQ(sheet->notesRect[2], 200);
    // The earlier handle died with its window, so it must be fetched again before use.
    notes = openNotes();
    GetWindowRect(notes, &r);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(NotesWindow, TypingMarksTheSheetAndLeavingKeepsTheTextInTheSheet)
{
    ASSERT_NE(openFields(), nullptr);
    HWND notes = openNotes();
    ASSERT_NE(notes, nullptr);
    HWND edit = GetDlgItem(notes, IDC_NOTES_EDIT);
    typeInto(edit, "Buy rope");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // Moving the focus to another field is what stores the text; the changed flag was already set
    // by the typing.
    SetFocus(field("Base")->window);
    EXPECT_EQ(storedNotes(), "Buy rope");
    // Deleting all the text leaves the sheet without notes.
    typeInto(edit, "");
    SetFocus(field("Base")->window);
    // The handle itself must be null, not a block holding an empty string.
    EXPECT_EQ(sheet->notes, nullptr);
}

TEST_F(NotesWindow, SavingWithTheNotesOpenWritesWhatIsTyped)
{
    ASSERT_NE(openFields(), nullptr);
    HWND notes = openNotes();
    ASSERT_NE(notes, nullptr);
    typeInto(GetDlgItem(notes, IDC_NOTES_EDIT), "Remember the lamp");
    // The focus is not moved first, so the save itself has to collect the text from the edit
    // control.
    SendMessageA(notes, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // Copied before the sheet's window is destroyed, because the file is reopened by this path.
    std::string path = sheet->path;
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
    EXPECT_FALSE(IsWindow(notes));
    window = open(path);
    ASSERT_NE(window, nullptr);
    // The fixture's pointer still refers to the closed sheet, so it is renewed before storedNotes
    // reads through it.
    sheet = getWindowSheet(window);
    EXPECT_EQ(storedNotes(), "Remember the lamp");
    EXPECT_TRUE(sheet->flags & SHEET_NOTESOPEN);
    // Saved with its notes open, the sheet opens with them.
    ASSERT_NE(sheet->notesWindow, nullptr);
    EXPECT_EQ(textOf(GetDlgItem(sheet->notesWindow, IDC_NOTES_EDIT)), "Remember the lamp");
}

}   // namespace
