/*
 * Checks the message box functions by running the real dialogs and answering them through
 * DialogSeam. A test first queues what it expects, with inspectors and button presses, and then
 * calls the message function, which returns once the queued press has closed the dialog. The seam
 * matches a message by part of its text and keeps text and title for later checks. The help hook,
 * the suppression flag and the preferences are globals, so tests set them before the call. The
 * last tests cover the nested busy cursor and the system error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "lang/exprerror.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "support/dialogseam.h"

namespace {

struct Row {
    std::vector<int> shown;   // buttons visible, left to right
    int defaultId;
};

// Visible buttons of the open message dialog, ordered by their x position.
Row readRow(HWND dlg)
{
    std::vector<std::pair<int, int>> found;
    // The ids are listed in a fixed order that says nothing about the layout; the sort by left
    // edge below gives the order seen on screen.
    for (int id : {IDYES, IDNO, IDOK, IDCANCEL, IDC_HELP_BUTTON}) {
        HWND b = GetDlgItem(dlg, id);
        // Reads the button's own style bit; IsWindowVisible would also depend on whether the
        // dialog itself is shown.
        if (GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE) {
            RECT r;
            getChildWindowRect(b, &r);
            found.push_back({r.left, id});
        }
    }
    std::sort(found.begin(), found.end());
    Row row;
    for (auto& f : found)
        row.shown.push_back(f.second);
    // DM_GETDEFID returns the button id in the low word and a marker that there is one in the high
    // word.
    row.defaultId = LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0));
    return row;
}

TEST(MessageDialog, FlagsChooseButtonsDefaultAndTitle)
{
    // The low digit picks the buttons, with 2 and 5 falling back to OK alone. 0x100 and 0x200 move
    // the default to the second or third button: 0x123 has Yes, No and Cancel, so No is the
    // default. 0x224 asks for a third button where there are two, and the default stays on No.
    struct Case {
        UINT flags;
        std::vector<int> row;
        int def;
    } cases[] = {
        {0, {IDOK}, IDOK},
        {2, {IDOK}, IDOK},
        {5, {IDOK}, IDOK},
        {0x40, {IDOK}, IDOK},
        {1, {IDOK, IDCANCEL}, IDOK},
        {0x101, {IDOK, IDCANCEL}, IDCANCEL},
        {0x23, {IDYES, IDNO, IDCANCEL}, IDYES},
        {0x123, {IDYES, IDNO, IDCANCEL}, IDNO},
        {0x223, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {0x24, {IDYES, IDNO}, IDYES},
        {0x124, {IDYES, IDNO}, IDNO},
        {0x224, {IDYES, IDNO}, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        DialogSeam seam;
        Row seen;
        // Pressing the last button of the row makes the result differ between button sets, so the
        // returned id is checked too.
        seam.expectMessage("question").inspect([&](HWND dlg) { seen = readRow(dlg); }).press(c.row.back());
        int r = showMessageBox(nullptr, "T", c.flags, "a %s", "question");
        EXPECT_EQ(r, c.row.back());
        EXPECT_EQ(seen.shown, c.row);
        EXPECT_EQ(seen.defaultId, c.def);
    }
}

TEST(MessageDialog, ShowMessageIdTitlesByIcon)
{
    // Only 0x10 and 0x30 have titles of their own; the other icons share the title of a message
    // without one.
    struct Case {
        UINT flags;
        const char* title;
    } cases[] = {{0, "Message"}, {0x10, "Error"}, {0x30, "Warning"}, {0x20, "Message"}, {0x40, "Message"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        DialogSeam seam;
        seam.expectMessage("Insufficient memory.").press(IDOK);
        EXPECT_EQ(showMessageId(c.flags, IDS_NO_MEMORY), IDOK);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, "Insufficient memory.");
        EXPECT_EQ(seam.messages()[0].title, c.title);
    }
}

TEST(MessageDialog, ShortFormsCutAt255AndLongFormDoesNot)
{
    // 300 characters lie beyond the 255 that showMessage keeps, while showMessageBox has to pass
    // on all of them.
    std::string text(300, 'x');
    DialogSeam seam;
    seam.expectMessage("xxx").press(IDOK);
    seam.expectMessage("xxx").press(IDOK);
    showMessage("%s", text.c_str());
    showMessageBox(nullptr, "Long", 0, "%s", text.c_str());
    ASSERT_EQ(seam.messages().size(), 2u);
    EXPECT_EQ(seam.messages()[0].text, std::string(255, 'x'));
    EXPECT_EQ(seam.messages()[0].title, "");
    EXPECT_EQ(seam.messages()[1].text, text);
}

TEST(MessageDialog, TextFromOutsideIsNeverAFormat)
{
    DialogSeam seam;
    // The conversions arrive as an argument, so they must come out as plain characters; a second
    // formatting pass would read arguments that do not exist.
    seam.expectMessage("100%s %d %n").press(IDOK);
    showMessage("%s", "100%s %d %n");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text, "100%s %d %n");
}

TEST(MessageDialog, EscapeAndCloseGiveCancelEvenWithOkAlone)
{
    DialogSeam seam;
    // Windows turns Escape and the close box of a dialog into IDCANCEL, so callers can get it
    // although no Cancel button is shown.
    seam.expectMessage("bye").press(IDCANCEL);
    EXPECT_EQ(showMessage("bye"), IDCANCEL);
}

TEST(MessageDialog, LongTextGrowsDialogAndMovesButtons)
{
    RECT shortText, shortDlg, shortOk;
    RECT longText, longDlg, longOk;
    // Builds an inspector that writes into the caller's rectangles, which therefore have to
    // outlive the dialog.
    auto grab = [](RECT& t, RECT& d, RECT& ok) {
        return [&](HWND dlg) {
            getChildWindowRect(GetDlgItem(dlg, IDC_MESSAGE_TEXT), &t);
            GetWindowRect(dlg, &d);
            getChildWindowRect(GetDlgItem(dlg, IDOK), &ok);
        };
    };
    DialogSeam seam;
    seam.expectMessage("one").inspect(grab(shortText, shortDlg, shortOk)).press(IDOK);
    seam.expectMessage("line").inspect(grab(longText, longDlg, longOk)).press(IDOK);
    showMessage("one");
    showMessage("line\nline\nline\nline\nline\nline\nline & more");
    // The text control's extra height is the one measure for the rest: the dialog grows by it, OK
    // moves down by it, and the widths stay the same.
    int growth = (longText.bottom - longText.top) - (shortText.bottom - shortText.top);
    EXPECT_GT(growth, 0);
    EXPECT_EQ((longDlg.bottom - longDlg.top) - (shortDlg.bottom - shortDlg.top), growth);
    EXPECT_EQ(longDlg.right - longDlg.left, shortDlg.right - shortDlg.left);
    EXPECT_EQ(longOk.top - shortOk.top, growth);
    EXPECT_EQ(longText.right - longText.left, shortText.right - shortText.left);
}

TEST(MessageDialog, AmpersandShownLiterally)
{
    DialogSeam seam;
    // A static control normally takes '&' as the mark of an access key, so the text has to keep it
    // as a character.
    seam.expectMessage("Salt & Pepper").press(IDOK);
    showMessage("Salt & Pepper");
    EXPECT_EQ(seam.messages().at(0).text, "Salt & Pepper");
}

int helpCalls;
ULONG_PTR helpData;
// Stands in for the help call. The data is kept only for HELP_CONTEXT, so another command leaves 0
// and fails the check for 4711.
BOOL recordHelp(HWND, const char*, UINT cmd, ULONG_PTR data)
{
    helpCalls++;
    helpData = cmd == HELP_CONTEXT ? data : 0;
    return TRUE;
}

TEST(MessageDialog, HelpButtonStandsLastAndKeepsDialogOpen)
{
    winHelpHook = recordHelp;
    helpCalls = 0;
    Row seen;
    DialogSeam seam;
    // Help must not end the dialog: the second inspector runs after that press, and it takes No to
    // close it.
    seam.expectMessage("helpful")
        .inspect([&](HWND dlg) { seen = readRow(dlg); })
        .press(IDC_HELP_BUTTON)
        .inspect([&](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)); })
        .press(IDNO);
    EXPECT_EQ(showMessageBoxHelp(nullptr, "", 0x24, 4711, "helpful"), IDNO);
    winHelpHook = nullptr;
    EXPECT_EQ(seen.shown, (std::vector<int>{IDYES, IDNO, IDC_HELP_BUTTON}));
    EXPECT_EQ(helpCalls, 1);
    EXPECT_EQ(helpData, 4711u);
}

TEST(MessageDialog, SuppressedMessagesShowNothing)
{
    // No seam is needed because no dialog may open. The flag is global and has to return to 0, or
    // later messages would also give -1.
    messagesSuppressed = 1;
    EXPECT_EQ(showMessage("nothing"), -1);
    EXPECT_EQ(showMessageId(0x10, IDS_NO_MEMORY), -1);
    EXPECT_EQ(showMessageBox(nullptr, "t", 0, "x"), -1);
    messagesSuppressed = 0;
}

TEST(MessageDialog, ProgramWideReports)
{
    DialogSeam seam;
    seam.expectMessage("Insufficient memory.").press(IDOK);
    seam.expectMessage("Internal error: file sheet.cpp, line 42.").press(IDOK);
    seam.expectMessage("Expression error: Symbol undefined zork (zork+1)").press(IDOK);
    showOutOfMemory();
    showInternalError("sheet.cpp", 42);
    // Stores the error that showExpressionError then puts into words, so it must come first.
    setExprError(-1, "zork");
    showExpressionError("zork+1");
    ASSERT_EQ(seam.messages().size(), 3u);
    EXPECT_EQ(seam.messages()[0].title, "Error");
    EXPECT_EQ(seam.messages()[1].text,
              "Please report the following information to customer support with details of what you "
              "did:\r\n\r\nInternal error: file sheet.cpp, line 42.");
    EXPECT_EQ(seam.messages()[2].title, "Warning");
}

TEST(MessageDialog, NestedDialogFromHandlerIsIndependent)
{
    DialogSeam seam;
    int inner = 0;
    // The inner box opens while the outer one's inspector is still running, so the inner
    // expectation is used up before the outer OK is pressed. Each call must still return its own
    // button.
    seam.expectMessage("outer").inspect([&](HWND) { inner = showMessageBox(nullptr, "", 4, "inner"); }).press(IDOK);
    seam.expectMessage("inner").press(IDYES);
    EXPECT_EQ(showMessage("outer"), IDOK);
    EXPECT_EQ(inner, IDYES);
}

TEST(BusyCursor, FollowsPreference)
{
    appPreferences.showHourGlass = 0;
    EXPECT_EQ(showBusyCursor(1), nullptr);
    appPreferences.showHourGlass = 1;
    // Busy calls are counted: after two on and one off the wait cursor stays, and the second off
    // brings the arrow back.
    showBusyCursor(1);
    showBusyCursor(1);
    EXPECT_EQ(showBusyCursor(0), nullptr);   // still busy
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    showBusyCursor(0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
}

TEST(SystemErrorText, KnownCodeHasText)
{
    char buf[256];
    // Only the presence of text is checked, since its wording depends on the system's language.
    EXPECT_GT(getSystemErrorText(ERROR_FILE_NOT_FOUND, buf, sizeof buf), 0);
    EXPECT_NE(std::string(buf), "");
}

}   // namespace
