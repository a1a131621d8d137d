/*
 * Drives the rich text window for a sheet's details through messages: menu commands, typed
 * characters and button bar notifications go in, and results are read back from the edit control,
 * the menus and the sheet. A sheet must be open first, because openDetails() sends its command to
 * that sheet's window and takes the new window from the sheet. Typed text reaches the sheet's
 * memory block on closing, on the keep command or on saving. The derived fixture does the opening
 * in SetUp and adds access to the button bar.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/fontdialog.h"
#include "sheetfixture.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/frame.h"
#include "windows/sheets/detailswindow.h"

namespace {

// Works on the window and sheet that the base fixture holds, so a test calls openFields() before
// the helpers that use them.
class DetailsWindow : public SheetFixture {
protected:
    // SendMessage returns only after the command has been handled, so the sheet's field can be
    // read at once. It is null if no window was made, which is why the callers assert on the
    // result.
    HWND openDetails()
    {
        SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
        return sheet->detailsWindow;
    }
    // GetWindowTextA counts the terminator in the size it is given, so the buffer has one
    // character more than the text and is cut back afterwards. For "14" the length is 2, the
    // buffer 3 and the result 2 again.
    static std::string textOf(HWND window)
    {
        int length = GetWindowTextLengthA(window);
        std::string text(length + 1, '\0');
        GetWindowTextA(window, text.data(), length + 1);
        text.resize(length);
        return text;
    }
    // The control's text with its paragraph ends as the control reports them.
    static std::string plainText(HWND edit)
    {
        // The default flags here and in the read below both count a paragraph end as one
        // character. Asking for CR LF pairs in only one of the two calls would make the measured
        // length and the copied text disagree.
        GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
        LONG length = (LONG)SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0);
        std::string text(length + 1, '\0');
        // The first member is the buffer's size in bytes and includes the terminator, hence length
        // + 1.
        GETTEXTEX get{(DWORD)length + 1, GT_DEFAULT, CP_ACP, nullptr, nullptr};
        LRESULT got = SendMessageA(edit, EM_GETTEXTEX, (WPARAM)&get, (LPARAM)text.data());
        // Cut to the count the control says it copied, which also drops the terminator.
        text.resize(got);
        return text;
    }
    std::string storedDetails()
    {
        if (!sheet->details)
            return "<none>";
        std::string text = static_cast<const char*>(GlobalLock(sheet->details));
        GlobalUnlock(sheet->details);
        return text;
    }
    // Replaces the sheet's block without touching its flags, so a test can still check that
    // nothing has marked the sheet as changed. Call it before openDetails() if the window is to
    // show the text.
    void setStoredDetails(const std::string& text)
    {
        // The copy below leaves out the terminator; the extra zeroed byte supplies it. A text of 3
        // characters gets a block of 4 bytes.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
        memcpy(GlobalLock(block), text.data(), text.size());
        GlobalUnlock(block);
        // The sheet holds one block at a time, so the old one is freed before its handle is
        // overwritten.
        if (sheet->details)
            GlobalFree(sheet->details);
        sheet->details = block;
    }
    // An MDI child is destroyed through its client window, which also keeps the client's own list
    // of children right. The child is gone when this returns, so the sheet can be checked straight
    // away.
    static void closeChild(HWND child) { SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0); }
    // Sends the characters one by one as keyboard input, so the control treats them as typing and
    // adds to what it holds.
    static void typeAtEnd(HWND edit, const char* text)
    {
        SetFocus(edit);
        // Start and end of -1 put the caret behind the last character, with nothing selected that
        // the typing would replace.
        SendMessageA(edit, EM_SETSEL, -1, -1);
        // The cast keeps a character above 127 from being sign-extended into a huge WPARAM. The
        // last argument is a repeat count of 1.
        for (const char* p = text; *p; ++p)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
};

TEST_F(DetailsWindow, OpensWithTheSheetsDetailsAndStoredSelectionAndClosesLeavingThemAlone)
{
    ASSERT_NE(openFields(), nullptr);
    // Control words take no positions in the control, so its text is "Brave and bold hero". Of the
    // two spaces after \b0 the first only ends the control word and the second is text.
    setStoredDetails("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Brave and \\b bold\\b0  hero\\par}");
    // Positions 6 to 9 cover "and": "Brave" takes 0 to 4 and the space 5.
    sheet->detailsSelection[0] = 6;
    sheet->detailsSelection[1] = 9;
    HGLOBAL before = sheet->details;
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    char cls[64] = "";
    GetClassNameA(details, cls, sizeof cls);
    EXPECT_STREQ(cls, kDetailsClassName);
    EXPECT_EQ(GetParent(details), appState.mdiClient);
    EXPECT_EQ(textOf(details), "Details: fields.chr");
    HWND edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    ASSERT_NE(edit, nullptr);
    // The first 19 characters are the sentence itself; the comparison leaves out any paragraph end
    // after it.
    EXPECT_EQ(plainText(edit).substr(0, 19), "Brave and bold hero");
    CHARRANGE range{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
    EXPECT_EQ(range.cpMin, 6);
    EXPECT_EQ(range.cpMax, 9);
    EXPECT_TRUE(sheet->flags & SHEET_RTOPEN);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // Choosing Details again brings the same window forward.
    SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
    EXPECT_EQ(sheet->detailsWindow, details);
    EXPECT_EQ((HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0), details);

    // Moving the caret is no change: the stored text stays the very block it was.
    SendMessageA(edit, EM_SETSEL, 2, 2);
    // Closing does write the caret back to the sheet, as the selection checks show, but neither
    // replaces the text block nor marks the sheet.
    closeChild(details);
    EXPECT_EQ(sheet->detailsWindow, nullptr);
    EXPECT_FALSE(sheet->flags & SHEET_RTOPEN);
    EXPECT_EQ(sheet->details, before);
    EXPECT_EQ(sheet->detailsSelection[0], 2);
    EXPECT_EQ(sheet->detailsSelection[1], 2);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

// Follows one text through a full round: typed, partly made bold, stored as RTF on closing, loaded
// again, then emptied.
TEST_F(DetailsWindow, TypingMarksTheSheetAndClosingKeepsTheFormattedText)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    HWND edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    typeInto(edit, "Owes a debt");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // The first word made bold survives as RTF.
    SendMessageA(edit, EM_SETSEL, 0, 4);
    CHARFORMAT2A bold{};
    // The control tells the versions of this structure apart by its size, so the size must be
    // filled in before the message.
    bold.cbSize = sizeof bold;
    // Only the attributes named in the mask are applied; the face and size of the selected "Owes"
    // stay as they are.
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&bold);
    closeChild(details);
    std::string rtf = storedDetails();
    // A reverse search that starts at position 0 can match only there, so this checks that the
    // text begins with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
    // The whole phrase is not searched for, because the end of the bold run puts control words
    // between "Owes" and the rest.
    EXPECT_NE(rtf.find("a debt"), std::string::npos) << rtf;

    // Reopened, the text comes back with its bold word; emptied and closed, the sheet
    // has no details left.
    details = openDetails();
    ASSERT_NE(details, nullptr);
    edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    EXPECT_EQ(plainText(edit).substr(0, 11), "Owes a debt");
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_SETSEL, 0, 4);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    // The control sets a mask bit when the attribute is the same throughout the selection. Both
    // bits together therefore mean that all of "Owes" is bold, not just a part.
    EXPECT_TRUE((format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD)) << rtf;
    typeInto(edit, "");
    closeChild(details);
    EXPECT_EQ(sheet->details, nullptr);
}

TEST_F(DetailsWindow, KeepCommandStoresTheTextWhileTheWindowStaysOpen)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    typeInto(GetDlgItem(details, IDC_DETAILS_EDIT), "Scar on the left hand");
    // Typing alone leaves the sheet without a block; the text is still only in the control.
    EXPECT_EQ(sheet->details, nullptr);
    SendMessageA(details, WM_COMMAND, IDM_KEEP_DETAILS, 0);
    EXPECT_TRUE(IsWindow(details));
    EXPECT_NE(storedDetails().find("Scar on the left hand"), std::string::npos);
}

TEST_F(DetailsWindow, SavingWithTheDetailsOpenWritesWhatIsTypedAndClosingTheSheetClosesThem)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    typeInto(GetDlgItem(details, IDC_DETAILS_EDIT), "Born in the marsh");
    // The save goes to the details window, not the sheet's, and has to fetch the typed text from
    // the open control before it writes the file.
    SendMessageA(details, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // Typed after the save and never kept: the sheet goes with its window all the same.
    typeAtEnd(GetDlgItem(details, IDC_DETAILS_EDIT), " and raised by otters");

    // Copied before the close, because the sheet pointer is not to be used again until it is
    // fetched from the reopened window.
    std::string path = sheet->path;
    closeChild(window);
    EXPECT_FALSE(IsWindow(details));
    window = open(path);
    ASSERT_NE(window, nullptr);
    sheet = getWindowSheet(window);
    EXPECT_NE(storedDetails().find("Born in the marsh"), std::string::npos);
    EXPECT_EQ(storedDetails().find("otters"), std::string::npos);
    // The details window was open when the sheet was saved, and the flag for that comes back with
    // the file.
    EXPECT_TRUE(sheet->flags & SHEET_RTOPEN);
}

TEST_F(DetailsWindow, OpenAllOpensTheDetailsToo)
{
    ASSERT_NE(openFields(), nullptr);
    SendMessageA(window, WM_COMMAND, IDM_OPEN_ALL, 0);
    pumpMessages();
    EXPECT_NE(sheet->detailsWindow, nullptr);
    EXPECT_NE(sheet->notesWindow, nullptr);
}

TEST_F(DetailsWindow, DetailsLongerThanTheUsualLimitAreReadAndKeptWhole)
{
    ASSERT_NE(openFields(), nullptr);
    // 11,000 paragraphs of 100 characters with their breaks, as a big names list holds.
    const int lines = 11000;
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < lines; i++)
        rtf += std::string(99, 'a') + "\\par\n";
    rtf += "last line}";
    setStoredDetails(rtf);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    HWND edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    EXPECT_GE(SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0), (LRESULT)(lines * 100));
    // One typed character makes this a real change, so closing has to write the text out of the
    // control instead of leaving the old block in place. It also shows that the control still
    // accepts input at this length.
    typeAtEnd(edit, "z");
    closeChild(details);
    std::string kept = storedDetails();
    EXPECT_NE(kept.find("last linez"), std::string::npos);
    size_t paragraphs = 0;
    // "\par" is also the start of "\pard", which resets paragraph formatting and ends no
    // paragraph, so the fifth character is compared before a match is counted. The search goes on
    // one character after each match.
    for (size_t at = kept.find("\\par"); at != std::string::npos; at = kept.find("\\par", at + 1))
        if (kept.compare(at, 5, "\\pard") != 0)
            paragraphs++;
    EXPECT_GE(paragraphs, (size_t)lines);
}

// Selects the range to read its format and leaves it selected, so a test must set its own
// selection again before the next command.
CHARFORMAT2A charFormatAt(HWND edit, LONG start, LONG end)
{
    SendMessageA(edit, EM_SETSEL, start, end);
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    return format;
}

// Reads the paragraph at the current selection and, unlike charFormatAt(), leaves the selection
// alone.
PARAFORMAT2 paraFormat(HWND edit)
{
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, (LPARAM)&format);
    return format;
}

// Check marks are brought up to date when the frame is told that its menu is about to open, so
// that message is sent before the state is read. The menu is fetched again afterwards in case the
// handler has replaced it.
bool checked(UINT id)
{
    HMENU menu = GetMenu(appState.frameWindow);
    SendMessageA(appState.frameWindow, WM_INITMENU, (WPARAM)menu, 0);
    return GetMenuState(GetMenu(appState.frameWindow), id, MF_BYCOMMAND) & MF_CHECKED;
}

TEST_F(DetailsWindow, TheDetailsMenuAndKeysAreCurrentWhileTheWindowIsActive)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(GetMenu(appState.frameWindow), frameResources.detailsMenu);
    EXPECT_EQ(appState.currentAccelerators, frameResources.detailsAccel);
    // Counted while the details window is active, for comparison with the sheet menu once the
    // sheet's window has been activated.
    int dataItems = GetMenuItemCount(GetSubMenu(frameResources.detailsMenu, 3));
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    EXPECT_EQ(GetMenu(appState.frameWindow), frameResources.sheetMenu);
    EXPECT_NE(appState.currentAccelerators, frameResources.detailsAccel);
    // The Data popup lists the sheet's dialogs and lists as the sheet menu does.
    EXPECT_EQ(dataItems, GetMenuItemCount(GetSubMenu(frameResources.sheetMenu, 3)));
}

TEST_F(DetailsWindow, EffectsApplyToTheSelectionOrTheWordAtTheCaretAndShowAsChecks)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    HWND edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    // "quick" takes positions 0 to 5, "brown" 6 to 11 and "fox" 12 to 15.
    typeInto(edit, "quick brown fox");
    // Typing has set the flag; it is cleared so that the check below proves that Bold sets it too.
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    // The caret inside "brown" with nothing selected: the whole word turns bold.
    SendMessageA(edit, EM_SETSEL, 8, 8);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_BOLD, 0);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_TRUE(charFormatAt(edit, 6, 11).dwEffects & CFE_BOLD);
    EXPECT_FALSE(charFormatAt(edit, 0, 5).dwEffects & CFE_BOLD);
    EXPECT_FALSE(charFormatAt(edit, 12, 15).dwEffects & CFE_BOLD);
    // The last charFormatAt() left "fox" selected, and the menu's marks follow the selection.
    SendMessageA(edit, EM_SETSEL, 6, 11);
    EXPECT_TRUE(checked(IDM_TEXT_BOLD));
    EXPECT_FALSE(checked(IDM_TEXT_PLAIN));
    // Italic and underline on the selection, then Plain takes every effect off again.
    SendMessageA(details, WM_COMMAND, IDM_TEXT_ITALIC, 0);
    SendMessageA(edit, EM_SETSEL, 6, 11);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_UNDERLINE, 0);
    CHARFORMAT2A format = charFormatAt(edit, 6, 11);
    // The mask leaves out other effect bits, such as automatic colour, that the control may report
    // as well.
    EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE),
              (DWORD)(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE));
    EXPECT_TRUE(checked(IDM_TEXT_ITALIC));
    EXPECT_TRUE(checked(IDM_TEXT_UNDERLINE));
    SendMessageA(edit, EM_SETSEL, 6, 11);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_PLAIN, 0);
    format = charFormatAt(edit, 6, 11);
    EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), 0u);
    EXPECT_TRUE(checked(IDM_TEXT_PLAIN));
    // Bold again toggles back off.
    SendMessageA(edit, EM_SETSEL, 0, 5);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_BOLD, 0);
    SendMessageA(edit, EM_SETSEL, 0, 5);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_BOLD, 0);
    EXPECT_FALSE(charFormatAt(edit, 0, 5).dwEffects & CFE_BOLD);
}

TEST_F(DetailsWindow, ParagraphCommandsSetAlignmentBulletsAndIndents)
{
    ASSERT_NE(openFields(), nullptr);
    HWND details = openDetails();
    ASSERT_NE(details, nullptr);
    HWND edit = GetDlgItem(details, IDC_DETAILS_EDIT);
    typeInto(edit, "A paragraph");
    // Left is tried last, when the paragraph is right aligned, so the command has something to
    // change.
    struct Case {
        UINT id;
        WORD alignment;
    } const aligned[] = {{IDM_TEXT_CENTER, PFA_CENTER}, {IDM_TEXT_RIGHT, PFA_RIGHT}, {IDM_TEXT_LEFT, PFA_LEFT}};
    for (const Case& c : aligned) {
        SCOPED_TRACE(c.id);
        SendMessageA(details, WM_COMMAND, c.id, 0);
        EXPECT_EQ(paraFormat(edit).wAlignment, c.alignment);
        EXPECT_TRUE(checked(c.id));
    }
    SendMessageA(details, WM_COMMAND, IDM_BULLETS, 0);
    EXPECT_EQ(paraFormat(edit).wNumbering, PFN_BULLET);
    EXPECT_TRUE(checked(IDM_BULLETS));
    SendMessageA(details, WM_COMMAND, IDM_BULLETS, 0);
    EXPECT_EQ(paraFormat(edit).wNumbering, 0);

    SendMessageA(details, WM_COMMAND, IDM_INDENT, 0);
    SendMessageA(details, WM_COMMAND, IDM_INDENT, 0);
    // Each Indent adds 360 twips, a quarter of an inch at 1440 to the inch: 0, 360, 720. Exdent
    // takes one such step back.
    EXPECT_EQ(paraFormat(edit).dxStartIndent, 720);
    SendMessageA(details, WM_COMMAND, IDM_EXDENT, 0);
    EXPECT_EQ(paraFormat(edit).dxStartIndent, 360);
    // The first line's commands move the lines after it; once those would start left of
    // the margin, the first line moves right instead.
    struct Indent {
        UINT id;
        // In twips. The start is where the first line begins; the offset is where the later lines
        // begin, counted from the first line, so a negative offset puts them to its left.
        LONG start, offset;             // before
        LONG startAfter, offsetAfter;   // after
    } const firstLine[] = {
        {IDM_FIRST_LINE_EXDENT, 0, 0, 0, 360},
        {IDM_FIRST_LINE_INDENT, 0, 720, 0, 360},
        {IDM_FIRST_LINE_INDENT, 0, 0, 360, -360},
        {IDM_FIRST_LINE_INDENT, 720, 0, 360, -360},
    };
    // From 0/720 First Line Indent pulls the later lines back to 360. From 0/0 they would land at
    // -360, so the first line goes to 360 instead and an offset of -360 keeps the later lines at
    // 0.
    for (const Indent& c : firstLine) {
        SCOPED_TRACE(testing::Message() << c.id << " from " << c.start << "/" << c.offset);
        PARAFORMAT2 set{};
        set.cbSize = sizeof set;
        // Both values are set outright, so a row does not depend on what the row before it left
        // behind.
        set.dwMask = PFM_STARTINDENT | PFM_OFFSET;
        set.dxStartIndent = c.start;
        set.dxOffset = c.offset;
        SendMessageA(edit, EM_SETPARAFORMAT, 0, (LPARAM)&set);
        SendMessageA(details, WM_COMMAND, c.id, 0);
        EXPECT_EQ(paraFormat(edit).dxStartIndent, c.startAfter);
        EXPECT_EQ(paraFormat(edit).dxOffset, c.offsetAfter);
    }
}

}   // namespace

namespace {

// Adds a details window that is already open, with its edit control, its button bar and a known
// text.
class DetailsFormatting : public DetailsWindow {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can use the three
    // handles without checking them again.
    void SetUp() override
    {
        DetailsWindow::SetUp();
        ASSERT_NE(openFields(), nullptr);
        details = openDetails();
        ASSERT_NE(details, nullptr);
        edit = GetDlgItem(details, IDC_DETAILS_EDIT);
        bar = FindWindowExA(details, nullptr, kButtonBarClass, nullptr);
        ASSERT_NE(bar, nullptr);
        // The tests count on these positions: "A" at 0 to 1, "long" at 2 to 6, "tale" at 7 to 11.
        typeInto(edit, "A long tale of the marsh");
    }
    HWND box(int id) const { return (HWND)SendMessageA(bar, kMsgBarGetCombo, id, 0); }
    // Gives the state in which the bar last drew the button: 1 pressed, 0 raised. A command
    // without a button gives -1, so a missing button cannot pass for a raised one.
    int drawn(int id) const
    {
        ButtonBar* state = buttonBarOf(bar);
        for (int i = 0; i < state->count; i++)
            if (state->entries[i].command == id)
                return state->entries[i].drawn;
        return -1;
    }
    HWND details = nullptr;
    HWND edit = nullptr;
    HWND bar = nullptr;
};

TEST_F(DetailsFormatting, TheSizeBoxAppliesATypedSizeAndPutsTheCurrentOneBackForNonsense)
{
    EXPECT_EQ(textOf(box(IDC_FORMAT_SIZE_BOX)), "12");
    EXPECT_GT(SendMessageA(box(IDC_FORMAT_SIZE_BOX), CB_GETCOUNT, 0, 0), 15);
    EXPECT_GT(SendMessageA(box(IDC_FORMAT_FONT_BOX), CB_GETCOUNT, 0, 0), 0);
    struct Case {
        const char* typed;
        // In twips, 20 to the point: 14 points are 280 and 9 points are 180.
        LONG height;         // of the selection after Enter
        const char* shown;   // in the box after Enter
    } const cases[] = {{"14", 280, "14"}, {"0", 280, "14"}, {"abc", 280, "14"}, {"-3", 280, "14"}, {"9", 180, "9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The rows build on each other: the refused entries must leave the 280 that the first row
        // set, and the box must go back to "14".
        SendMessageA(edit, EM_SETSEL, 2, 6);
        SetWindowTextA(box(IDC_FORMAT_SIZE_BOX), c.typed);
        // Setting the box's text does not commit it, so the message that stands for Enter is sent
        // to the details window directly.
        SendMessageA(details, kMsgBarComboCommitted, IDC_FORMAT_SIZE_BOX, 0);
        EXPECT_EQ(charFormatAt(edit, 2, 6).yHeight, c.height);
        EXPECT_EQ(textOf(box(IDC_FORMAT_SIZE_BOX)), c.shown);
    }
    // The rest of the text keeps its size.
    EXPECT_EQ(charFormatAt(edit, 8, 12).yHeight, 240);
}

TEST_F(DetailsFormatting, TheBarShowsTheFormatOfTheSelection)
{
    SendMessageA(edit, EM_SETSEL, 0, 1);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_BOLD, 0);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_CENTER, 0);
    SendMessageA(details, WM_COMMAND, IDM_BULLETS, 0);
    EXPECT_EQ(drawn(IDM_TEXT_BOLD), 1);
    EXPECT_EQ(drawn(IDM_TEXT_ITALIC), 0);
    EXPECT_EQ(drawn(IDM_TEXT_CENTER), 1);
    EXPECT_EQ(drawn(IDM_TEXT_LEFT), 0);
    EXPECT_EQ(drawn(IDM_BULLETS), 1);
    // Moving the selection onto plain text raises Bold again.
    SendMessageA(edit, EM_SETSEL, 7, 11);
    // Lets any update queued by the change of selection run before the bar is read.
    pumpMessages();
    EXPECT_EQ(drawn(IDM_TEXT_BOLD), 0);
}

TEST_F(DetailsFormatting, TheParagraphDialogShowsAndSetsTheParagraphInTheUsersUnits)
{
    PARAFORMAT2 set{};
    set.cbSize = sizeof set;
    set.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_SPACEAFTER;
    // 720 twips are half an inch. The dialog shows the later lines from the margin, 720 + 360 =
    // 1080 twips or 0.75 inch, and the 120 twips after the paragraph as 6 points.
    set.dxStartIndent = 720;
    set.dxOffset = 360;
    set.dySpaceAfter = 120;
    SendMessageA(edit, EM_SETPARAFORMAT, 0, (LPARAM)&set);
    appPreferences.measure = 1;
    DialogSeam seam;
    // The answers are set up before the command is sent, because the command does not return until
    // the dialog has closed.
    seam.expect("ParaFormat")
        .inspect([](HWND dlg) {
            EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_FIRST)), "0.5");
            EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_LEFT)), "0.75");
            EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_AFTER)), "6");
            EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_ALIGNMENT)), "Left");
            // The arrow up steps a tenth of an inch.
            NMUPDOWN up{};
            up.hdr.hwndFrom = GetDlgItem(dlg, IDC_PARA_FIRST_SPIN);
            up.hdr.idFrom = IDC_PARA_FIRST_SPIN;
            up.hdr.code = UDN_DELTAPOS;
            // A delta of -1 stands for the up arrow, and the handler turns it into a step from 0.5
            // to 0.6.
            up.iDelta = -1;
            SendMessageA(dlg, WM_NOTIFY, IDC_PARA_FIRST_SPIN, (LPARAM)&up);
            EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_FIRST)), "0.6");
        })
        .setText(IDC_PARA_FIRST, "1")
        .setText(IDC_PARA_LEFT, "1.5")
        .setText(IDC_PARA_BEFORE, "12")
        .selectCombo(IDC_PARA_ALIGNMENT, "Center")
        .selectCombo(IDC_PARA_SPACING, "Double")
        .check(IDC_PARA_BULLETED)
        .press(IDOK);
    sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
    SendMessageA(details, WM_COMMAND, IDM_PARAGRAPH, 0);
    PARAFORMAT2 after = paraFormat(edit);
    // One inch is 1440 twips. The left indent of 1.5 inches is stored as the difference from the
    // first line, 0.5 inch or 720, and 12 points before are 240.
    EXPECT_EQ(after.dxStartIndent, 1440);
    EXPECT_EQ(after.dxOffset, 720);
    EXPECT_EQ(after.dySpaceBefore, 240);
    // The script leaves this field alone, so the old value has to come through OK unchanged.
    EXPECT_EQ(after.dySpaceAfter, 120);
    EXPECT_EQ(after.wAlignment, PFA_CENTER);
    EXPECT_EQ(after.wNumbering, PFN_BULLET);
    EXPECT_EQ(after.bLineSpacingRule, 2);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);

    // Cancel changes nothing; metric units show centimetres.
    appPreferences.measure = 0;
    // The first line still stands at 1440 twips, one inch, which is 2.54 centimetres.
    seam.expect("ParaFormat")
        .inspect([](HWND dlg) { EXPECT_EQ(textOf(GetDlgItem(dlg, IDC_PARA_FIRST)), "2.54"); })
        .setText(IDC_PARA_FIRST, "9")
        .press(IDCANCEL);
    SendMessageA(details, WM_COMMAND, IDM_PARAGRAPH, 0);
    EXPECT_EQ(paraFormat(edit).dxStartIndent, 1440);
    // Zero means that both expected dialogs really came up.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(DetailsFormatting, TheFontDialogSetsTheFaceSizeAndEffectsOfTheSelection)
{
    // The lambda captures nothing and can reach this variable only because it is static.
    static CHOOSEFONTA seen;
    fontDialogHook = [](CHOOSEFONTA* choice) -> BOOL {
        seen = *choice;
        lstrcpyA(choice->lpLogFont->lfFaceName, "Courier New");
        choice->lpLogFont->lfWeight = FW_BOLD;
        choice->lpLogFont->lfItalic = 1;
        // In tenths of a point: 18 points here, which become 360 twips in the control. The 120
        // seen on entry is the 12 points of the text.
        choice->iPointSize = 180;
        return TRUE;
    };
    SendMessageA(edit, EM_SETSEL, 2, 6);
    SendMessageA(details, WM_COMMAND, IDM_TEXT_FONT_DIALOG, 0);
    // The hook is global, so it is taken out again before other tests run.
    fontDialogHook = nullptr;
    EXPECT_EQ(seen.iPointSize, 120);
    EXPECT_TRUE(seen.Flags & CF_EFFECTS);
    CHARFORMAT2A format = charFormatAt(edit, 2, 6);
    EXPECT_STREQ(format.szFaceName, "Courier New");
    EXPECT_EQ(format.yHeight, 360);
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_TRUE(format.dwEffects & CFE_ITALIC);
    EXPECT_FALSE(charFormatAt(edit, 8, 12).dwEffects & CFE_BOLD);
}

}   // namespace

namespace {

TEST_F(DetailsFormatting, ARightClickInsideTheSelectionKeepsItAndOutsideMovesTheCaret)
{
    SendMessageA(edit, EM_SETSEL, 2, 6);
    POINTL inside{};
    // Gives the top left corner of character 4, which lies within the selection from 2 to 6. The
    // small offsets below move the point from the corner into the character.
    SendMessageA(edit, EM_POSFROMCHAR, (WPARAM)&inside, 4);
    placeCaretForToolsMenu(edit, POINT{inside.x + 1, inside.y + 2});
    CHARRANGE range{};
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
    EXPECT_EQ(range.cpMin, 2);
    EXPECT_EQ(range.cpMax, 6);
    EXPECT_EQ(GetFocus(), edit);

    POINTL outside{};
    SendMessageA(edit, EM_POSFROMCHAR, (WPARAM)&outside, 12);
    placeCaretForToolsMenu(edit, POINT{outside.x + 1, outside.y + 2});
    SendMessageA(edit, EM_EXGETSEL, 0, (LPARAM)&range);
    // Equal ends mean a bare caret. It may land on either side of the character that was hit, so
    // both 12 and 13 are accepted.
    EXPECT_EQ(range.cpMin, range.cpMax);
    EXPECT_GE(range.cpMin, 12);
    EXPECT_LE(range.cpMin, 13);

    HMENU menu = makeDetailsToolsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 7);
    // Destroying the menu also destroys the popup that was counted.
    DestroyMenu(menu);
}

}   // namespace
