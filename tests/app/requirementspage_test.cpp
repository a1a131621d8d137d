// The Requirements page of the item property sheet and its Edit Requirement dialog in
// the running program: requirement texts shown as rows and written back, order errors,
// NOT terms through the clipboard, and terms made and edited in the dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>

#include "items/prereq.h"
#include "listeditingfixture.h"
#include "model/itemcopy.h"
#include "windows/editors/itempropertysheet.h"

using namespace listediting;

namespace {

// Counted from zero, as both the seam's selectTab and PropSheet_HwndToIndex do.
constexpr int kRequirementsTab = 4;

// The controls are children of the page, not of the sheet, so tests have to go through this window
// to reach them.
HWND currentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

// Reads the rows as the user sees them, with OR and THEN as rows of their own. LB_GETTEXT is given
// no buffer size, so test rows have to stay under 600 characters.
Names pageRows(HWND sheet)
{
    HWND list = GetDlgItem(currentPage(sheet), IDC_REQPAGE_LIST);
    Names rows;
    for (int i = 0, n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
        char text[600] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// All tests here work on the requirement text of one item, Bartering. The helpers look the item up
// anew each time because an accepted edit may put another object in its place; a test that
// compares pointers before and after checks that this did not happen.
class Requirements : public ListEditing {
protected:
    Item* bartering() { return findNamed(sheet->lists[kSkills].items, "Bartering"); }
    void setPrereq(const char* text)
    {
        // The item owns its text as a malloc block, so the old one is freed and the new one made
        // with strdup. Null stands for no requirement at all.
        free(bartering()->prereq);
        bartering()->prereq = text ? strdup(text) : nullptr;
    }
    // Null gets a text of its own, so that it can be told from an empty string.
    std::string prereq() { return bartering()->prereq ? bartering()->prereq : "<none>"; }
    void openSheet()
    {
        // Row 7 has to be Bartering's row, or the sheet would edit a different item from the one
        // that prereq() reads. The command returns only after the sheet has closed, so the seam is
        // scripted first.
        setListCurrent(rows(listWindow(sheet, kSkills)), 7);
        command(listWindow(sheet, kSkills), IDM_EDIT_PROPERTIES);
    }
};

TEST_F(Requirements, TextsAreShownAsRowsAndWrittenBackTheSame)
{
    struct Case {
        const char* text;
        Names rows;
    };
    // The semicolon just separates two rows, while | and ~ each become a row between their
    // neighbours: "A|B~C" gives five rows, "A;B|C" four. A semicolon after a backslash belongs to
    // the name, and a leading ! is shown as NOT.
    const Case cases[] = {
        {"A|B~C", {"A", "--- OR ---", "B", "--- THEN ---", "C"}},
        {"A;B|C", {"A", "B", "--- OR ---", "C"}},
        {"Sword\\;Shield", {"Sword;Shield"}},
        {"!A;Skills:B", {"NOT A", "Skills: B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setPrereq(c.text);
        Item* before = bartering();
        DialogSeam seam;
        seam.expectPropertySheet("")
            .selectTab(kRequirementsTab)
            .inspect([&](HWND dlg) { EXPECT_EQ(pageRows(dlg), c.rows); })
            .press(IDOK);
        openSheet();
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(prereq(), c.text);
        // OK without a change must keep the very same item object, and the sheet must not count as
        // modified.
        EXPECT_EQ(bartering(), before);
    }
    EXPECT_FALSE(modified());
}

TEST_F(Requirements, RowsAreJoinedByOrAndThenInTheirOrder)
{
    // A new row goes in below the selected one. OR after row 0 gives A, OR, B, C, which moves B to
    // row 2; THEN after that row gives A, OR, B, THEN, C. Rows with nothing between them would be
    // joined by a semicolon.
    setPrereq("A;B;C");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kRequirementsTab)
        .selectList(IDC_REQPAGE_LIST, 0)
        .press(IDC_REQPAGE_OR)
        .selectList(IDC_REQPAGE_LIST, 2)
        .press(IDC_REQPAGE_THEN)
        .inspect([](HWND dlg) {
            EXPECT_EQ(pageRows(dlg), (Names{"A", "--- OR ---", "B", "--- THEN ---", "C"}));
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(prereq(), "A|B~C");
    EXPECT_TRUE(modified());
}

// Each order error keeps the page, with the offending row selected, until it is mended.
TEST_F(Requirements, OrderErrorsKeepThePage)
{
    setPrereq("A;B");
    // The row is captured by value, as the returned check runs long after selectedIs has ended.
    auto selectedIs = [](int row) {
        return [row](HWND dlg) {
            EXPECT_EQ(SendDlgItemMessageA(currentPage(dlg), IDC_REQPAGE_LIST, LB_GETCURSEL, 0, 0), row);
            EXPECT_EQ(PropSheet_HwndToIndex(dlg, currentPage(dlg)), kRequirementsTab);
        };
    };
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kRequirementsTab)
        .selectList(IDC_REQPAGE_LIST, 1)
        .press(IDC_REQPAGE_OR)   // A, B, OR
        .press(IDOK)
        .inspect(selectedIs(2))
        .selectList(IDC_REQPAGE_LIST, 0)
        .press(IDC_REQPAGE_THEN)   // A, THEN, B, OR
        .press(IDC_REQPAGE_OR)     // A, THEN, OR, B, OR
        .press(IDOK)
        .inspect(selectedIs(2))
        .press(IDC_REQPAGE_DELETE)   // A, THEN, B, OR
        .selectList(IDC_REQPAGE_LIST, 3)
        .press(IDC_REQPAGE_DELETE)   // A, THEN, B
        .selectList(IDC_REQPAGE_LIST, 0)
        .press(IDC_REQPAGE_DELETE)   // THEN, B
        .press(IDOK)
        .inspect(selectedIs(0))
        .press(IDC_REQPAGE_DELETE)
        .press(IDOK);
    // The messages come in the order of the refused OKs. At the second OK both row 2, an OR after
    // THEN, and row 4, an OR at the end, are wrong; the upper one is reported.
    seam.expectMessage("OR and THEN cannot be last.").press(IDOK);
    seam.expectMessage("OR cannot directly follow another OR or THEN").press(IDOK);
    seam.expectMessage("OR and THEN cannot be first.").press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    ASSERT_EQ(seam.messages().size(), 3u);
    EXPECT_EQ(seam.messages()[0].title, "Order Error");
    EXPECT_EQ(seam.messages()[1].title, "OR Error");
    EXPECT_EQ(prereq(), "B");
}

// A stored text with a term the page cannot read loses nothing by being looked at.
TEST_F(Requirements, ATextWithABadTermComesBackUnchanged)
{
    // The term "#x,Skills" cannot be read, and reading stops there: only A is shown, and B is
    // missing as well. Were the rows written back, the text would shrink to "A", so leaving the
    // page by tab and then by OK must keep the stored text.
    setPrereq("A;#x,Skills;B");
    Item* before = bartering();
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kRequirementsTab)
        .inspect([](HWND dlg) { EXPECT_EQ(pageRows(dlg), (Names{"A"})); })
        .selectTab(kRequirementsTab + 1)
        .press(IDOK);
    seam.expectMessage("Syntax error in requirement: ").press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(prereq(), "A;#x,Skills;B");
    EXPECT_EQ(bartering(), before);
    EXPECT_FALSE(modified());
}

TEST_F(Requirements, CopyAndPasteKeepANotTerm)
{
    // The clipboard is shared with other processes, so it is held for the whole test.
    ClipboardLock lock;
    setPrereq("!A");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kRequirementsTab)
        .press(IDC_REQPAGE_NOT)
        .press(IDC_REQPAGE_NOT)
        .press(IDC_REQPAGE_COPY)
        .inspect([](HWND dlg) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(currentPage(dlg), IDC_REQPAGE_PASTE))); })
        .press(IDC_REQPAGE_PASTE)
        .inspect([](HWND dlg) {
            EXPECT_EQ(pageRows(dlg), (Names{"NOT A", "NOT A"}));
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(prereq(), "!A;!A");
}

TEST_F(Requirements, EditingACountShowsItsModeAndKeepsItsText)
{
    // Reads as a count of 3 in the list Skills with the comparison >= and the value 12; the dialog
    // must take it apart into these fields and put it together again.
    setPrereq("#3,Skills>=12");
    DialogSeam seam;
    seam.expectPropertySheet("").selectTab(kRequirementsTab).press(IDC_REQPAGE_EDIT).press(IDOK);
    seam.expect("EditRequirement")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_EDITREQ_IS_COUNT));
            EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_EDITREQ_IN_LIST));
            EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_EDITREQ_HAS_VALUE));
            char text[32] = "";
            GetDlgItemTextA(dlg, IDC_EDITREQ_OPERATOR, text, sizeof text);
            EXPECT_STREQ(text, ">=");
            GetDlgItemTextA(dlg, IDC_EDITREQ_VALUE, text, sizeof text);
            EXPECT_STREQ(text, "12");
            GetDlgItemTextA(dlg, IDC_EDITREQ_WINDOW, text, sizeof text);
            EXPECT_STREQ(text, "Skills");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            // Fields that belong to other kinds of term are greyed while a count within a list is
            // edited.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_EDITREQ_EXPRESSION)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_EDITREQ_CATEGORY)));
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(prereq(), "#3,Skills>=12");
}

TEST_F(Requirements, NewTermsOfEachKindAreWrittenAsTheParserReadsThem)
{
    struct Case {
        const char* name;
        std::function<void(DialogExpectation&)> fill;
        const char* text;
    };
    // Each case fills the dialog in one way and names the text it must produce. Cases that set no
    // window get "Skills", the list the item is in; the expression is written with a leading $ and
    // no list.
    const Case cases[] = {
        {"expression",
         [](DialogExpectation& e) { e.check(IDC_EDITREQ_IS_EXPRESSION).setText(IDC_EDITREQ_EXPRESSION, "level>1"); },
         "$level>1"},
        {"item in the current list", [](DialogExpectation& e) { e.setText(IDC_EDITREQ_ITEM, "Rope"); }, "Skills:Rope"},
        {"item with a value",
         [](DialogExpectation& e) {
             e.setText(IDC_EDITREQ_ITEM, "Archery")
                 .check(IDC_EDITREQ_HAS_VALUE)
                 .selectCombo(IDC_EDITREQ_OPERATOR, "<")
                 .setText(IDC_EDITREQ_VALUE, "1");
         },
         "Skills:Archery<1"},
        {"items of a category",
         [](DialogExpectation& e) {
             e.check(IDC_EDITREQ_IS_COUNT)
                 .check(IDC_EDITREQ_IN_CATEGORY)
                 .setText(IDC_EDITREQ_COUNT, "2")
                 .setText(IDC_EDITREQ_CATEGORY, "Water")
                 .setText(IDC_EDITREQ_WINDOW, "Gear");
         },
         "#2,Gear:Water"},
        {"option with message",
         [](DialogExpectation& e) {
             e.setText(IDC_EDITREQ_ITEM, "Bow")
                 .check(IDC_EDITREQ_HAS_OPTION)
                 .setText(IDC_EDITREQ_OPTION, "Long")
                 .setText(IDC_EDITREQ_MESSAGE, "Needs a long bow");
         },
         "Skills:Bow@@Long::Needs a long bow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPrereq(nullptr);
        DialogSeam seam;
        seam.expectPropertySheet("").selectTab(kRequirementsTab).press(IDC_REQPAGE_NEW).press(IDOK);
        // Kept by reference, so that the steps of the case are added to the scripted dialog
        // itself, and ahead of the OK that closes it.
        DialogExpectation& dialog = seam.expect("EditRequirement");
        c.fill(dialog);
        dialog.press(IDOK);
        openSheet();
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(prereq(), c.text);
        // What was written reads back as one term of the same kind.
        Prereq term;
        // prereq() returns a temporary, so the text is kept here for as long as the parser's
        // result is in use.
        std::string written = prereq();
        // The result is the text left over after one term, or null if the term cannot be read; an
        // empty rest means that the whole text was a single term.
        const char* rest = parsePrereq(sheet, bartering(), written.c_str(), &term);
        EXPECT_NE(rest, nullptr);
        if (rest) {
            EXPECT_STREQ(rest, "");
        }
        std::string again;
        EXPECT_TRUE(formatPrereqString(&term, again));
        EXPECT_EQ(again, c.text);
        // Has to follow the formatting, which still needs what the parser put into the term.
        clearPrereqValue(&term);
    }
}

// Two checks at different moments: OK stays grey while a value has no operator, but whether the
// value parses is found out only when OK is pressed. "2+" passes the first and fails the second,
// and the dialog stays open.
TEST_F(Requirements, AValueNeedsAnOperatorAndAnExpressionThatParses)
{
    setPrereq(nullptr);
    DialogSeam seam;
    seam.expectPropertySheet("").selectTab(kRequirementsTab).press(IDC_REQPAGE_NEW).press(IDOK);
    seam.expect("EditRequirement")
        .setText(IDC_EDITREQ_ITEM, "Archery")
        .check(IDC_EDITREQ_HAS_VALUE)
        .setText(IDC_EDITREQ_VALUE, "2+")
        .inspect([](HWND dlg) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK))); })
        .selectCombo(IDC_EDITREQ_OPERATOR, "=")
        .inspect([](HWND dlg) { EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK))); })
        .press(IDOK)
        .inspect([](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)); })
        .press(IDCANCEL);
    seam.expectMessage("The expression cannot be parsed.").press(IDCANCEL);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages()[0].title, "Can't Parse Expression");
    // OK on a page without rows leaves the text null rather than making it an empty string.
    EXPECT_EQ(prereq(), "<none>");
    EXPECT_FALSE(modified());
}

// A data sheet's item: values are kept as written, never evaluated against a sheet.
TEST_F(Requirements, InDataSheetModeValuesStayText)
{
    // The name nosuch is not meant to be known to any sheet, so an attempt to evaluate the value
    // would be noticed as a message.
    setPrereq("Archery>=nosuch+1");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kRequirementsTab)
        .inspect([](HWND dlg) { EXPECT_EQ(pageRows(dlg), (Names{"Archery>=nosuch+1"})); })
        .press(IDOK);
    // Called directly instead of through the menu, with the last argument choosing data sheet
    // mode. The result is a separate item that the caller has to free.
    Item* copy = runItemPropertySheet(appState.frameWindow, bartering(), {"Skills"}, 0, true);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(seam.messages().empty());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->prereq, "Archery>=nosuch+1");
    // The switch is global and must be off again after the dialog, or later requirements would not
    // be evaluated.
    EXPECT_FALSE(prereqEvaluationOff);
    freeItem(copy, 1);
}

}   // namespace
