// The editing every rich-text window shares, driven through a sheet's details window.
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/commandnames.h"
#include "windows/richtext/richtextedit.h"

namespace {

// Drives the editing commands of a sheet's details window by sending them as WM_COMMAND and
// reading back the text, the selection and the sheet's changed flag. SetUp opens the window and
// finds its rich edit, which the helpers then work on directly. Commands that open a dialog run
// until it closes, so a test queues its answers in a DialogSeam first and checks afterwards that
// none is pending. The search text lives in richTextSearch, outside the window, while the
// clipboard is shared with the whole desktop and needs a ClipboardLock.
class RichTextEdit : public SheetFixture {
protected:
    // A file dialog nobody expected is cancelled rather than left open.
    static BOOL cancelFileDialog(OPENFILENAMEA*, bool, DWORD* error)
    {
        ADD_FAILURE() << "a file dialog was opened";
        *error = 0;
        // FALSE with an error of 0 is how the common dialogs report that the user cancelled, as
        // opposed to a failure.
        return FALSE;
    }
    void SetUp() override
    {
        // Saved before anything that can fail: TearDown runs even when SetUp stops at an
        // assertion, and puts this value back.
        savedHook = fileDialogHook;
        fileDialogHook = cancelFileDialog;
        SheetFixture::SetUp();
        ASSERT_NE(openFields(), nullptr);
        SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
        details = sheet->detailsWindow;
        ASSERT_NE(details, nullptr);
        edit = richEditOf(details);
        ASSERT_NE(edit, nullptr);
    }
    // Replaces the whole text; "\n" starts a new paragraph.
    void setText(const std::string& text)
    {
        // From 0 to -1 selects everything, so the replacement below takes the place of the whole
        // text.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)text.c_str());
    }
    // The control gives a paragraph break back as a single "\r", so a break counts as one
    // character in the offsets used by the tests.
    std::string text() const { return richTextRange(edit, 0, richTextLength(edit)); }
    CHARRANGE selection() const
    {
        // For a bare caret cpMin and cpMax are equal.
        CHARRANGE range{};
        SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
        return range;
    }
    void select(LONG from, LONG to) const { SendMessageA(edit, EM_SETSEL, from, to); }
    void command(UINT id, LPARAM lParam = 0) const { SendMessageA(details, WM_COMMAND, id, lParam); }
    bool changed() const { return sheet->flags & SHEET_CHANGED; }
    static std::string clipboardText(UINT format)
    {
        std::string text = "<none>";
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(format)) {
            // The clipboard owns the handle, so the text is copied out before closing and the
            // memory is not freed here.
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }

    // The hook goes back last, so a file dialog opened while the windows close is still cancelled.
    void TearDown() override
    {
        SheetFixture::TearDown();
        fileDialogHook = savedHook;
    }

    FileDialogHook savedHook = nullptr;
    HWND details = nullptr;
    HWND edit = nullptr;
};

TEST_F(RichTextEdit, ReplaceAllReplacesEachMatchPresentBeforeOnceAndCountsThem)
{
    // The caret at 2 makes the wrap matter. In "aaa" the last "a" is replaced first; replacing the
    // first one then moves the second from offset 1 to 2, so a limit fixed at the old caret would
    // miss it. In "cat catalog" the caret stands inside the one whole word, so the wrapped search
    // has to take a match that starts before the caret and ends after it.
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        bool matchCase, wholeWord;
        const char* after;
        const char* message;
    } const cases[] = {
        {"abab", "ab", "b", false, false, "bb", "2 replacement(s) were made."},
        // What is put in is never searched again.
        {"aaa", "a", "aa", false, false, "aaaaaa", "3 replacement(s) were made."},
        {"Cat cat", "cat", "dog", true, false, "Cat dog", "1 replacement(s) were made."},
        {"cat catalog", "CAT", "dog", false, true, "dog catalog", "1 replacement(s) were made."},
        {"nothing here", "zebra", "x", false, false, "nothing here", "The text \"zebra\" was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setText(c.text);
        // The caret in the middle: the search wraps round to the start.
        select(2, 2);
        // Cleared after setText, so that the check below sees what the command did and not the
        // preparation.
        sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
        DialogSeam seam;
        seam.expect("FindReplaceText")
            .setText(IDC_FINDTEXT_TEXT, c.find)
            .setText(IDC_FINDTEXT_REPLACEMENT, c.replacement)
            .check(IDC_FINDTEXT_MATCH_CASE, c.matchCase)
            .check(IDC_FINDTEXT_WHOLE_WORD, c.wholeWord)
            .press(IDC_FINDTEXT_REPLACE_ALL)
            .press(IDCANCEL);
        // The message comes up while the replace dialog is still open; once it is answered, the
        // IDCANCEL queued above closes the dialog.
        seam.expectMessage(c.message).press(IDOK);
        command(IDM_SEARCH_REPLACE);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(text(), c.after);
        // Where nothing was found, as with "zebra", the sheet must not count as changed.
        EXPECT_EQ(changed(), strcmp(c.text, c.after) != 0);
    }
    // The dialog keeps what was typed for the next time.
    EXPECT_EQ(richTextSearch.text, "zebra");
    EXPECT_EQ(richTextSearch.replacement, "x");
}

TEST_F(RichTextEdit, ReplaceOnceSelectsTheNextMatch)
{
    setText("one two one two");
    select(0, 0);
    DialogSeam seam;
    seam.expect("FindReplaceText")
        .setText(IDC_FINDTEXT_TEXT, "two")
        .setText(IDC_FINDTEXT_REPLACEMENT, "2")
        .press(IDC_FINDTEXT_REPLACE)
        .press(IDCANCEL);
    command(IDM_SEARCH_REPLACE);
    // One press both finds and replaces, though nothing was selected. "two" at 4 becomes "2",
    // which moves the next match from 12 to 10, and that one is left selected as 10 to 13.
    EXPECT_EQ(text(), "one 2 one two");
    EXPECT_EQ(selection().cpMin, 10);
    EXPECT_EQ(selection().cpMax, 13);
}

TEST_F(RichTextEdit, SearchWrapsToTheStartAndAMissLeavesTheSelection)
{
    setText("red fox, blue fox");
    // The caret is at the very end, so the first "fox", at 4 to 7, can be reached only by
    // wrapping.
    select(17, 17);
    DialogSeam seam;
    seam.expect("FindText").setText(IDC_FINDTEXT_TEXT, "fox").press(IDOK).press(IDCANCEL);
    command(IDM_SEARCH);
    EXPECT_EQ(selection().cpMin, 4);
    EXPECT_EQ(selection().cpMax, 7);
    // Search Again goes on from there.
    command(IDM_SEARCH_AGAIN);
    EXPECT_EQ(selection().cpMin, 14);

    seam.expect("FindText")
        .setText(IDC_FINDTEXT_TEXT, "Fox")
        .check(IDC_FINDTEXT_MATCH_CASE)
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("The text \"Fox\" could not be found.").press(IDOK);
    command(IDM_SEARCH);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(selection().cpMin, 14);
    EXPECT_EQ(selection().cpMax, 17);
    // The message differs from the dialog's own. Match case is remembered too: without it "Fox"
    // would match "fox" here.
    seam.expectMessage("The text \"Fox\" was not found.").press(IDOK);
    command(IDM_SEARCH_AGAIN);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().back().title, "Text Not Found");
}

TEST_F(RichTextEdit, ANewWindowForgetsTheSearchSoSearchAgainAsks)
{
    // Set by hand, so that the empty field seen below must come from reopening the window.
    richTextSearch.text = "left over";
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)details, 0);
    SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
    // The old handle died with its window, so the new one is fetched from the sheet.
    details = sheet->detailsWindow;
    ASSERT_NE(details, nullptr);
    DialogSeam seam;
    seam.expect("FindText")
        .inspect([](HWND dlg) {
            char text[64] = "?";
            GetDlgItemTextA(dlg, IDC_FINDTEXT_TEXT, text, sizeof text);
            EXPECT_STREQ(text, "");
        })
        .press(IDCANCEL);
    // With no text to look for, Search Again falls back to the Find dialog.
    command(IDM_SEARCH_AGAIN);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(RichTextEdit, GoToLinePutsTheCaretAtTheLinesStart)
{
    // The lines start at 0, 4 and 8, and the text ends at 13.
    setText("one\ntwo\nthree");
    struct Case {
        const char* typed;
        LONG caretBefore, caretAfter;
    } const cases[] = {
        {"2", 0, 4},    {"3", 0, 8}, {"99", 0, 13},   // past the last line: the end
        {"0", 6, 4},                                  // the caret's own line
        {"abc", 10, 8},                               // not a number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        select(c.caretBefore, c.caretBefore);
        DialogSeam seam;
        seam.expect("GOTOLINE").setText(IDC_GOTOLINE_NUMBER, c.typed).press(IDOK);
        command(IDM_GOTO_LINE);
        EXPECT_EQ(selection().cpMin, c.caretAfter);
        EXPECT_EQ(selection().cpMax, c.caretAfter);
    }
    // The dialog shows the caret's line.
    select(5, 5);
    DialogSeam seam;
    seam.expect("GOTOLINE")
        .inspect([](HWND dlg) { EXPECT_EQ(GetDlgItemInt(dlg, IDC_GOTOLINE_NUMBER, nullptr, FALSE), 2u); })
        .press(IDCANCEL);
    command(IDM_GOTO_LINE);
    // Cancelling leaves the caret where it was, in the middle of "two", and not at the line's
    // start.
    EXPECT_EQ(selection().cpMin, 5);
}

TEST_F(RichTextEdit, DeleteLineRemovesTheSelectionOrTheCaretsLineWithItsBreak)
{
    setText("one\ntwo\nthree");
    // The caret is inside "two", so characters 4 to 7 go: the word and the break after it.
    select(5, 5);
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    command(IDM_DELETE_LINE);
    EXPECT_EQ(text(), "one\rthree");
    EXPECT_TRUE(changed());
    // The last line goes to the end of the text.
    select(6, 6);
    command(IDM_DELETE_LINE);
    // The last line has no break of its own, and the one before it stays, leaving an empty line.
    EXPECT_EQ(text(), "one\r");
    select(0, 2);
    command(IDM_DELETE_LINE);
    EXPECT_EQ(text(), "e\r");
}

TEST_F(RichTextEdit, CopyWithoutSelectionTakesTheLineAndPasteInsertsItBelowAtTheSameColumn)
{
    ClipboardLock lock;
    setText("alpha\nbeta\ngamma");
    // Offset 8 is column 2 of "beta", but the whole line is copied. The second format marks the
    // text as a line for the paste.
    select(8, 8);   // "be|ta"
    command(IDM_COPY);
    EXPECT_EQ(clipboardText(CF_TEXT), "beta\r\n");
    EXPECT_EQ(clipboardText(lineModeClipboardFormat()), "beta\r\n");

    select(2, 2);   // "al|pha"
    command(IDM_PASTE);
    EXPECT_EQ(text(), "alpha\rbeta\rbeta\rgamma");
    // The new line starts at 6, and column 2 is kept: 6 + 2 = 8.
    EXPECT_EQ(selection().cpMin, 8);
    EXPECT_TRUE(changed());
    // Below the last line it goes after a new break.
    select(22, 22);
    command(IDM_PASTE);
    EXPECT_EQ(text(), "alpha\rbeta\rbeta\rgamma\rbeta");
    // The text was 21 characters long, so the caret stood at its end, column 5 of "gamma". The new
    // line starts at 22 and has four characters, so the caret stops at 26.
    EXPECT_EQ(selection().cpMin, 26);

    // A selection is copied as it is, without the line mode.
    select(0, 5);
    command(IDM_COPY);
    EXPECT_EQ(clipboardText(CF_TEXT), "alpha");
    // The copy has also removed the line format left from before, which is why the next paste goes
    // in at the caret.
    EXPECT_EQ(clipboardText(lineModeClipboardFormat()), "<none>");
    select(0, 0);
    command(IDM_PASTE);
    EXPECT_EQ(text().substr(0, 10), "alphaalpha");
}

TEST_F(RichTextEdit, ReadDetailsReplacesTheTextWithTheFileAndReportsAMissingOne)
{
    TempFolder dir;
    dir.write("story.rtf", "{\\rtf1\\ansi Read from \\b file\\b0 .\\par}");
    std::string path = dir.file("story.rtf");
    setText("old text");
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    std::vector<std::string> args{path};
    // The handle points at the local vector and travels as an address in lParam; both outlive the
    // command because SendMessage returns only when it is done.
    StringListHandle handle(&args);
    command(IDM_READ_DETAILS, (LPARAM)&handle);
    // Only the first 15 characters are compared, since the \par in the file may leave a break
    // behind them.
    EXPECT_EQ(text().substr(0, 15), "Read from file.");
    EXPECT_TRUE(changed());

    std::vector<std::string> missing{dir.file("absent.rtf")};
    StringListHandle absent(&missing);
    DialogSeam seam;
    seam.expectMessage("Unable to open file").press(IDOK);
    command(IDM_READ_DETAILS, (LPARAM)&absent);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().back().title, "File Open Error");
    // A file that cannot be opened must not cost the user the text already there.
    EXPECT_EQ(text().substr(0, 15), "Read from file.");
}

}   // namespace
