// Property sheets with real pages under Wine: tabs switched, pages edited, the sheet
// ended by OK, Cancel and Apply, a page that refuses bad input; one page alone in a
// SinglePageDialog; the list box and control text helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/editors/propertysheet.h"

namespace {

// The common controls' Apply Now button of a property sheet.
const int kApplyNowButton = 0x3021;
// A page passes -1 when it has no help context, as NumberPage does; any other value, 0 included,
// switches its help on.
const int kPageOneHelp = 123;

// What the pages edit, and what they were asked to do in order.
struct Hero {
    // The starting values are asserted by the tests: "Old" and 5 still there after a run prove
    // that nothing was written back.
    std::string name = "Old";
    bool flag = false;
    int number = 5;
    // Entries start with "one:" or "two:" for the page that added them, and tests search for these
    // prefixes, so a new entry has to keep to the scheme.
    std::vector<std::string> calls;
};

// Moves the hero's name and flag between the object and the controls. The controls are filled in
// setActive, not in initDialog, so a return to the page shows the current values, and they are
// read back in killActive. This page accepts any input.
class NamePage : public PropertyPage {
public:
    // The page keeps a reference, so the Hero has to outlive it and whatever dialog runs it.
    NamePage(Hero& hero, int helpContext = kPageOneHelp)
        : PropertyPage("Identity", "TestPageOne", helpContext, 0), hero_(hero)
    {
    }
    INT_PTR initDialog(HWND) override
    {
        hero_.calls.push_back("one:init");
        return TRUE;
    }
    INT_PTR setActive(HWND window) override
    {
        hero_.calls.push_back("one:setActive");
        SetDlgItemTextA(window, IDC_TESTPAGE_NAME, hero_.name.c_str());
        CheckDlgButton(window, IDC_TESTPAGE_FLAG, hero_.flag ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    // Runs when the page is left by a tab switch, by OK or by Apply, but not on Cancel; this is
    // the only place where name and flag reach the hero. Passing false to leavePage lets the user
    // go, true holds the page.
    INT_PTR killActive(HWND window) override
    {
        hero_.calls.push_back("one:killActive");
        getDlgItemString(window, IDC_TESTPAGE_NAME, hero_.name);
        hero_.flag = IsDlgButtonChecked(window, IDC_TESTPAGE_FLAG) == BST_CHECKED;
        return leavePage(window, false);
    }
    // Records real clicks only: the CheckDlgButton in setActive sends no BN_CLICKED, so filling
    // the page adds no "one:flagClicked" to the log. FALSE hands all other commands back as not
    // handled.
    INT_PTR command(HWND, UINT, WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) == IDC_TESTPAGE_FLAG && HIWORD(wParam) == BN_CLICKED) {
            hero_.calls.push_back("one:flagClicked");
            return TRUE;
        }
        return FALSE;
    }

private:
    Hero& hero_;
};

// Takes only whole numbers from 0 to 99; anything else is refused with a message.
class NumberPage : public PropertyPage {
public:
    // The -1 means no help context, which is what the help tests need from this page.
    explicit NumberPage(Hero& hero) : PropertyPage("Numbers", "TestPageTwo", -1, 0), hero_(hero) {}
    INT_PTR initDialog(HWND) override
    {
        hero_.calls.push_back("two:init");
        return TRUE;
    }
    INT_PTR setActive(HWND window) override
    {
        hero_.calls.push_back("two:setActive");
        SetDlgItemInt(window, IDC_TESTPAGE_NUMBER, hero_.number, TRUE);
        return TRUE;
    }
    // The number is stored only after the check has passed, so a refused entry leaves hero_.number
    // at its last good value.
    INT_PTR killActive(HWND window) override
    {
        hero_.calls.push_back("two:killActive");
        std::string text;
        getDlgItemString(window, IDC_TESTPAGE_NUMBER, text);
        char* end = nullptr;
        long value = strtol(text.c_str(), &end, 10);
        // The whole text has to be a number. "abc" stops strtol at the first letter, so *end is
        // not zero; "12x" stops at the x; an empty text would parse as 0 with *end zero and so
        // needs its own test. "100" and "-1" parse but fall outside the range, as does an
        // overflowing number, which strtol clamps to the limit of long.
        if (text.empty() || *end || value < 0 || value > 99) {
            showMessageBox(window, "Bad Number", MB_OK | MB_ICONEXCLAMATION, "Enter a number from 0 to 99.");
            return leavePage(window, true);
        }
        hero_.number = (int)value;
        return leavePage(window, false);
    }

private:
    Hero& hero_;
};

// Runs both pages over the same hero and returns the sheet's result: above 0 after OK, 0 after
// Cancel. The pages are handed over with new because the sheet deletes them. The call returns only
// when the sheet has ended, so a test must set up its DialogSeam script beforehand.
int runHeroSheet(Hero& hero)
{
    PropertySheet sheet(nullptr, "Edit Hero");
    sheet.addPage(new NamePage(hero));
    sheet.addPage(new NumberPage(hero));
    return sheet.run();
}

HWND currentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// The buffer starts empty, so a tab index that does not exist yields "" and fails the comparison
// instead of reading garbage.
std::string tabText(HWND sheet, int index)
{
    char text[64] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMA, index, (LPARAM)&item);
    return text;
}

// Global because winHelpHook takes a plain function, which cannot carry a pointer to the fixture.
// SetUp empties it, so counts in a test start from zero.
std::vector<std::pair<UINT, ULONG_PTR>> helpCalls;
// TRUE tells the caller that help was shown, as a successful WinHelp would.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    helpCalls.push_back({command, data});
    return TRUE;
}

// Sees WinHelp calls instead of starting the viewer.
class PropertySheetTest : public testing::Test {
protected:
    // The hook is shared by the whole test program, so the previous one is kept here and put back
    // in TearDown; otherwise later tests would go on recording into helpCalls.
    void SetUp() override
    {
        savedHelpHook = winHelpHook;
        winHelpHook = recordHelp;
        helpCalls.clear();
    }
    void TearDown() override { winHelpHook = savedHelpHook; }

    WinHelpHook savedHelpHook = nullptr;
    // A fresh object for each test, as gtest builds a new fixture every time.
    Hero hero;
};

// Edits page one, switches to page two, edits that and presses OK. Page one is stored by the tab
// switch and page two by OK, so both edits must be in the hero at the end.
TEST_F(PropertySheetTest, OkWritesBackEveryVisitedPageInTheOrderOfLeavingAndEntering)
{
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero")
        .inspect([](HWND sheet) {
            EXPECT_EQ(controlText(currentPage(sheet), IDC_TESTPAGE_NAME), "Old");
            EXPECT_EQ(tabText(sheet, 0), "Identity");
            EXPECT_EQ(tabText(sheet, 1), "Numbers");
        })
        .setText(IDC_TESTPAGE_NAME, "Aldric")
        .check(IDC_TESTPAGE_FLAG)
        .selectTab(1)
        .inspect([](HWND sheet) { EXPECT_EQ(controlText(currentPage(sheet), IDC_TESTPAGE_NUMBER), "5"); })
        .setText(IDC_TESTPAGE_NUMBER, "42")
        .press(IDOK)
        .inspect([](HWND sheet) { EXPECT_GT(PropSheet_GetResult(sheet), 0) << "OK did not end the sheet"; });

    EXPECT_GT(runHeroSheet(hero), 0);
    EXPECT_EQ(hero.name, "Aldric");
    EXPECT_TRUE(hero.flag);
    EXPECT_EQ(hero.number, 42);
    // Page one is left before page two is even initialised, and page two is initialised only on
    // its first visit. OK then asks just the active page, so "one:killActive" appears once.
    std::vector<std::string> expected = {"one:init", "one:setActive", "one:flagClicked", "one:killActive",
                                         "two:init", "two:setActive", "two:killActive"};
    EXPECT_EQ(hero.calls, expected);
}

// The typed name stays in the edit control: Cancel never calls killActive, the only method that
// copies controls into the hero.
TEST_F(PropertySheetTest, CancelLeavesTheTargetAsItWas)
{
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero").setText(IDC_TESTPAGE_NAME, "Aldric").press(IDCANCEL);

    EXPECT_EQ(runHeroSheet(hero), 0);
    EXPECT_EQ(hero.name, "Old");
    EXPECT_EQ(hero.number, 5);
    for (const std::string& call : hero.calls)
        EXPECT_EQ(call.find("killActive"), std::string::npos) << call;
}

// The 77 differs from the default 5, so a page that wrote a default or an empty control back would
// be noticed.
TEST_F(PropertySheetTest, APageNeverVisitedIsNeverInitialisedAndWritesNothing)
{
    hero.number = 77;
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero").setText(IDC_TESTPAGE_NAME, "Bree").press(IDOK);

    EXPECT_GT(runHeroSheet(hero), 0);
    EXPECT_EQ(hero.name, "Bree");
    EXPECT_EQ(hero.number, 77);
    // Searching backwards from position 0 can match only at the start of the entry, so this asks
    // whether the entry begins with "two:".
    for (const std::string& call : hero.calls)
        EXPECT_EQ(call.rfind("two:", 0), std::string::npos) << call;
}

// Tries to leave page two twice with bad input: by a tab switch with "abc", which is no number,
// and by OK with "100", which is above the range. Both times the page must hold, and the 7 entered
// last lets OK through.
TEST_F(PropertySheetTest, ARefusedPageStaysCurrentOnTabSwitchAndOnOkUntilTheInputIsFixed)
{
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero")
        .selectTab(1)
        .setText(IDC_TESTPAGE_NUMBER, "abc")
        .selectTab(0)
        .inspect([](HWND sheet) {
            // The control exists only on page two, so finding it on the current page proves that
            // the switch was held back; the tab control must agree and still mark tab 1.
            EXPECT_NE(GetDlgItem(currentPage(sheet), IDC_TESTPAGE_NUMBER), nullptr) << "the refused page was left";
            EXPECT_EQ(TabCtrl_GetCurSel(PropSheet_GetTabControl(sheet)), 1);
        })
        .setText(IDC_TESTPAGE_NUMBER, "100")
        .press(IDOK)
        .inspect([](HWND sheet) { EXPECT_EQ(PropSheet_GetResult(sheet), 0) << "OK ended the sheet on bad input"; })
        .setText(IDC_TESTPAGE_NUMBER, "7")
        .press(IDOK);
    // One expectation for each refusal. The message box opens inside killActive, while the sheet's
    // own step is still under way, so it is scripted apart from the sheet.
    seam.expectMessage("Enter a number from 0 to 99.").press(IDOK);
    seam.expectMessage("Enter a number from 0 to 99.").press(IDOK);

    EXPECT_GT(runHeroSheet(hero), 0);
    EXPECT_EQ(hero.number, 7);
    EXPECT_EQ(seam.messages().size(), 2u);
}

// PropSheet_Apply makes the active page store its data through killActive without ending the
// sheet. The button for it must be absent or hidden, so the test sends the request itself.
TEST_F(PropertySheetTest, ApplyStoresTheActivePageWhileTheSheetStaysOpenWithoutAnApplyButton)
{
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero")
        .inspect([](HWND sheet) {
            HWND apply = GetDlgItem(sheet, kApplyNowButton);
            EXPECT_TRUE(!apply || !IsWindowVisible(apply)) << "Apply Now is shown";
        })
        .setText(IDC_TESTPAGE_NAME, "Cora")
        .inspect([this](HWND sheet) {
            PropSheet_Apply(sheet);
            EXPECT_EQ(hero.name, "Cora");
            EXPECT_TRUE(IsWindow(sheet));
        })
        .press(IDCANCEL);

    // The result is still 0, although Apply has stored data before: it tells how the sheet was
    // ended, not whether the hero changed.
    EXPECT_EQ(runHeroSheet(hero), 0);
    // What Apply stored is in the working copy; after Cancel the caller drops it.
    EXPECT_EQ(hero.name, "Cora");
}

// The Help button is enabled or greyed as tabs change, according to the page that is active. Page
// one has context 123, page two has none.
TEST_F(PropertySheetTest, HelpFollowsEachPagesHelpContext)
{
    DialogSeam seam;
    seam.expectPropertySheet("Edit Hero")
        .inspect([](HWND sheet) { EXPECT_TRUE(isEnabled(sheet, IDHELP)); })
        .press(IDHELP)
        .selectTab(1)
        .inspect([](HWND sheet) { EXPECT_FALSE(isEnabled(sheet, IDHELP)) << "page without help context"; })
        .press(IDCANCEL);

    runHeroSheet(hero);
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].first, (UINT)HELP_CONTEXT);
    EXPECT_EQ(helpCalls[0].second, (ULONG_PTR)kPageOneHelp);
}

// Calls the page directly, with no window. TRUE means the request counts as handled even though no
// help is started.
TEST_F(PropertySheetTest, APageWithoutHelpContextAnswersHelpWithoutWinHelp)
{
    NumberPage page(hero);
    EXPECT_EQ(page.help(nullptr), TRUE);
    EXPECT_TRUE(helpCalls.empty());
}

// Checks the flags a page derives from its constructor arguments: a title adds PSP_USETITLE, a
// help context other than -1 adds PSP_HASHELP, and the extra flags are kept beside them. The third
// row shows that context 0 still counts as help.
TEST(PropertyPage, FlagsFollowTitleAndHelpContext)
{
    struct Row {
        const char* title;
        int help;
        DWORD extra;
        DWORD flags;
    } rows[] = {
        {nullptr, -1, 0, 0},
        {"Tab", -1, 0, PSP_USETITLE},
        {nullptr, 0, 0, PSP_HASHELP},
        {"Tab", 240, PSP_DLGINDIRECT, PSP_DLGINDIRECT | PSP_USETITLE | PSP_HASHELP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.title ? row.title : "(none)") << " help " << row.help);
        class Plain : public PropertyPage {
        public:
            Plain(const char* title, int help, DWORD extra) : PropertyPage(title, "TestPageOne", help, extra) {}
            INT_PTR killActive(HWND) override { return TRUE; }
            INT_PTR setActive(HWND) override { return TRUE; }
        } page(row.title, row.help, row.extra);
        const PageRecord* record = page.pageInfo();
        // Compared with a literal, so that any change in the stated size of the record shows up
        // here.
        EXPECT_EQ(record->dwSize, 48u);
        EXPECT_EQ(record->dwFlags, row.flags);
        EXPECT_EQ(record->pfnDlgProc, propertyPageProc);
        // The record's lParam must lead back to the page object, which ties the C-style record to
        // its C++ page.
        EXPECT_EQ(reinterpret_cast<PropertyPage*>(record->lParam), &page);
        EXPECT_STREQ(record->pszTemplate, "TestPageOne");
        if (row.title) {
            EXPECT_STREQ(record->pszTitle, row.title);
        }
    }
}

// Running a sheet without pages gives -1. The second sheet is never run, yet leaving its scope
// must delete both pages, so ownership passes with addPage and does not depend on run.
TEST(PropertySheet, DeletesItsPagesAndFailsWithoutAny)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int deleted = 0;
    class Counted : public PropertyPage {
    public:
        Counted() : PropertyPage("T", "TestPageOne", -1, 0) {}
        ~Counted() override { ++deleted; }
        INT_PTR killActive(HWND) override { return TRUE; }
        INT_PTR setActive(HWND) override { return TRUE; }
    };
    {
        PropertySheet empty(nullptr, "Empty");
        EXPECT_EQ(empty.run(), -1);
    }
    {
        PropertySheet sheet(nullptr, "Two");
        EXPECT_TRUE(sheet.addPage(new Counted));
        EXPECT_TRUE(sheet.addPage(new Counted));
        // A null page is refused and not counted.
        EXPECT_FALSE(sheet.addPage(nullptr));
        EXPECT_EQ(sheet.pageCount(), 2u);
    }
    EXPECT_EQ(deleted, 2);
}

// Single-page dialogs.

class SinglePageTest : public PropertySheetTest {};

// The dialog is given the address of a page on the stack, so here the page belongs to the caller,
// not to the dialog as with PropertySheet. The script checks captions, layout and filled controls
// before it edits and presses OK.
TEST_F(SinglePageTest, OkEndsWithTheDataStoredUnderARowOfThreeButtons)
{
    NamePage page(hero);
    SinglePageDialog dialog(nullptr, &page);
    DialogSeam seam;
    seam.expect("TestPageOne")
        .inspect([](HWND dlg) {
            HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL),
                 help = GetDlgItem(dlg, IDC_HELP_BUTTON);
            ASSERT_TRUE(ok && cancel && help);
            EXPECT_EQ(controlText(dlg, IDOK), "OK");
            EXPECT_EQ(controlText(dlg, IDCANCEL), "Cancel");
            EXPECT_EQ(controlText(dlg, IDC_HELP_BUTTON), "&Help");
            EXPECT_TRUE(GetWindowLongA(ok, GWL_STYLE) & BS_DEFPUSHBUTTON);
            EXPECT_EQ(controlText(dlg, IDC_TESTPAGE_NAME), "Old") << "setActive did not fill the page";

            // Buttons as wide as the widest caption + 32 and as high as the highest + 12,
            // from 8 pixels inside the left edge to 8 inside the right, 8 above the bottom.
            HDC dc = GetDC(dlg);
            // Text has to be measured in the dialog's own font; a fresh DC holds the system font
            // and would give other widths.
            HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(dlg, WM_GETFONT, 0, 0));
            int widest = 0, highest = 0;
            for (const char* caption : {"OK", "Cancel", "&Help"}) {
                SIZE size;
                GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &size);
                widest = std::max<int>(widest, size.cx);
                highest = std::max<int>(highest, size.cy);
            }
            SelectObject(dc, old);
            ReleaseDC(dlg, dc);
            RECT client, r[3];
            GetClientRect(dlg, &client);
            HWND buttons[3] = {ok, cancel, help};
            for (int i = 0; i < 3; ++i) {
                getChildWindowRect(buttons[i], &r[i]);
                EXPECT_EQ(r[i].right - r[i].left, widest + 32) << i;
                EXPECT_EQ(r[i].bottom - r[i].top, highest + 12) << i;
                EXPECT_EQ(r[i].top, r[0].top) << i;
            }
            // The space left between the margins is split into two gaps. With a client width of
            // 300 and a widest caption of 40, buttons are 72 wide and the gap is (300 - 16 - 216)
            // / 2 = 34, so they start at 8, 114 and 220 and the last ends at 292, 8 from the edge.
            // An odd remainder loses one pixel to the division.
            int gap = (client.right - 16 - 3 * (widest + 32)) / 2;
            EXPECT_EQ(r[0].left, 8);
            EXPECT_EQ(r[1].left, r[0].right + gap);
            EXPECT_EQ(r[2].left, r[1].right + gap);
            EXPECT_EQ(client.bottom, r[0].bottom + 8);
            RECT name;
            getChildWindowRect(GetDlgItem(dlg, IDC_TESTPAGE_NAME), &name);
            EXPECT_GE(r[0].top, name.bottom) << "the row covers the page";
        })
        .setText(IDC_TESTPAGE_NAME, "Bree")
        .check(IDC_TESTPAGE_FLAG)
        .press(IDOK);

    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(hero.name, "Bree");
    EXPECT_TRUE(hero.flag);
    // The same order of calls as for a page in a property sheet, so a page works in either without
    // changes.
    std::vector<std::string> expected = {"one:init", "one:setActive", "one:flagClicked", "one:killActive"};
    EXPECT_EQ(hero.calls, expected);
}

TEST_F(SinglePageTest, CancelEndsWithIdCancel)
{
    NamePage page(hero);
    SinglePageDialog dialog(nullptr, &page);
    DialogSeam seam;
    seam.expect("TestPageOne")
        .inspect([](HWND dlg) { ShowWindow(dlg, SW_SHOWNORMAL); })
        .setText(IDC_TESTPAGE_NAME, "Bree")
        .press(IDCANCEL)
        .inspect([](HWND dlg) { EXPECT_FALSE(IsWindowVisible(dlg)) << "Cancel did not end it"; });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
}

// Both dialogs run the same page object one after the other, which works because neither takes
// ownership. The first refuses -1 and accepts 12; the second must leave that 12 alone.
TEST_F(SinglePageTest, ARefusingPageKeepsTheDialogOpenOnOkButCancelEndsItUnasked)
{
    NumberPage page(hero);
    {
        SinglePageDialog dialog(nullptr, &page);
        DialogSeam seam;
        seam.expect("TestPageTwo")
            // Shown now, so that ending it (which hides it) can be seen.
            .inspect([](HWND dlg) { ShowWindow(dlg, SW_SHOWNORMAL); })
            .setText(IDC_TESTPAGE_NUMBER, "-1")
            .press(IDOK)
            .inspect([](HWND dlg) { EXPECT_TRUE(IsWindowVisible(dlg)) << "OK ended it on bad input"; })
            .setText(IDC_TESTPAGE_NUMBER, "12")
            .press(IDOK);
        seam.expectMessage("Enter a number").press(IDOK);
        EXPECT_EQ(dialog.doModal(), IDOK);
        // Zero means that all scripted dialogs and messages really came up.
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(hero.number, 12);
    }
    {
        // The user who gives up is let go: nothing is checked or stored.
        SinglePageDialog dialog(nullptr, &page);
        // No message is expected here: -1 would bring one up if Cancel asked the page.
        DialogSeam seam;
        seam.expect("TestPageTwo").setText(IDC_TESTPAGE_NUMBER, "-1").press(IDCANCEL);
        EXPECT_EQ(dialog.doModal(), IDCANCEL);
        EXPECT_TRUE(seam.messages().empty());
        EXPECT_EQ(hero.number, 12);
    }
}

TEST_F(SinglePageTest, HelpGoesToThePage)
{
    // A context other than the default, so the recorded value can only have come from this page.
    NamePage page(hero, 241);
    SinglePageDialog dialog(nullptr, &page);
    DialogSeam seam;
    seam.expect("TestPageOne").press(IDC_HELP_BUTTON).press(IDCANCEL);
    dialog.doModal();
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].second, 241u);
}

// Text helpers.

TEST(DialogText, ListBoxEntriesAndControlTextComeWhole)
{
    // Created without LBS_SORT, so the entries keep the order in which they are added and the
    // indexes below hold.
    HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_TRUE(list);
    // With "end" this makes 603 characters, and the marker at the end shows whether the text was
    // cut.
    std::string longText(600, 'x');
    longText += "end";
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "alpha");
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM) "");
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)longText.c_str());

    // Index 3 is one past the last entry and -1 is what a list box reports when nothing is
    // selected. Both must read as empty, just like the truly empty entry 1.
    struct Row {
        int index;
        std::string text;
    } rows[] = {{0, "alpha"}, {1, ""}, {2, longText}, {3, ""}, {-1, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // Old contents must be replaced even when there is nothing to fetch.
        std::string out = "stale";
        EXPECT_EQ(getListBoxText(list, row.index, out), (int)row.text.size());
        EXPECT_EQ(out, row.text);
        // The copy belongs to the caller, who releases it with free. An empty entry and a missing
        // one both give null, which free accepts.
        char* copy = getListBoxTextCopy(list, row.index);
        if (row.text.empty()) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(std::string(copy), row.text);
        }
        free(copy);
    }
    DestroyWindow(list);

    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowA("EDIT", longText.c_str(), WS_CHILD, 0, 0, 50, 20, parent, (HMENU)(INT_PTR)IDC_TESTPAGE_NAME, nullptr,
                  nullptr);
    std::string text;
    EXPECT_EQ(getDlgItemString(parent, IDC_TESTPAGE_NAME, text), (int)longText.size());
    EXPECT_EQ(text, longText);
    // The parent has no control with this id: the result is 0 and the previous long text must be
    // cleared.
    EXPECT_EQ(getDlgItemString(parent, IDC_TESTPAGE_FLAG, text), 0) << "no such control";
    EXPECT_EQ(text, "");
    DestroyWindow(parent);
}

}   // namespace
