// Character Sheet Info on an open character sheet of the sample game system: pages
// edited through the seam, OK and Cancel, refused input, the game-system question, and
// the edits kept through save and reopen in both file forms.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/paths.h"
#include "sheetfixture.h"
#include "windows/editors/charsheetinfo.h"
#include "windows/editors/propertysheet.h"

namespace {

// A page's controls belong to the page window and not to the sheet, so control lookups go through
// this handle. It has to be fetched again after each change of tab.
HWND currentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// Joins the names in list order with a ";" after each, so one string comparison covers order,
// count and duplicates. A sheet without data files gives "".
std::string dataFileNames(const Sheet* sheet)
{
    std::string names;
    for (const DataFileEntry* d = sheet->dataFiles; d; d = d->next)
        names += std::string(d->fileName) + ";";
    return names;
}

// Drives the dialog through the real menu command on an open sheet. Tests queue what the seam
// should do, call run(), then read the sheet's fields directly.
class CharsheetInfo : public SheetFixture {
protected:
    void SetUp() override
    {
        // The base sets up first, because openFields() and the sheet pointer come from it. If the
        // assertion on openFields() fails, gtest skips the test body, so no test runs on a missing
        // sheet.
        SheetFixture::SetUp();
        ASSERT_NE(openFields(), nullptr);
        // A template of the sheet's own game system, so that OK has nothing to ask.
        strcpy(sheet->templateName, "crew.cst");
        // Starting unmarked lets changed() after run() tell only of what the dialog did.
        markSheetModified(sheet, 0);
    }
    std::string caption() const { return std::string("Character Sheet Info: ") + sheet->name; }
    // SendMessageA returns only when the command has been handled, so the seam's expectations must
    // be queued before this call and the results can be read right after it.
    void run() { SendMessageA(window, WM_COMMAND, IDM_CHARSHEET_INFO, 0); }
    bool changed() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    // Both pointers are nulled because the window they belong to is gone. A test that goes on must
    // set them again before using changed() or caption(), which read the sheet.
    void closeUnsaved()
    {
        markSheetModified(sheet, 0);
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        window = nullptr;
        sheet = nullptr;
    }
};

TEST_F(CharsheetInfo, PagesShowTheSheetAndOkWithoutChangeLeavesItUnmarked)
{
    // An unset maximum of 0 is displayed as 200. Pressing OK must tell that default from a typed
    // 200 and leave the field at 0.
    sheet->maxAttempts = 0;
    sheet->rounding = 3;
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .inspect([](HWND s) {
            HWND page = currentPage(s);
            EXPECT_EQ(controlText(page, IDC_CSI_GAME_SYSTEM), "Glasswater");
            EXPECT_EQ(controlText(page, IDC_CSI_TEMPLATE), "crew.cst");
            // The search returns CB_ERR, which is -1, when the name is absent, so any row from 0
            // up passes.
            EXPECT_EQ(controlText(page, IDC_CSI_LEVEL), "2");
            // The template list holds the game system's templates.
            EXPECT_GE(SendDlgItemMessageA(page, IDC_CSI_TEMPLATE, CB_FINDSTRINGEXACT, -1, (LPARAM) "crew.cst"), 0);
        })
        .selectTab(1)
        .inspect([](HWND s) {
            HWND page = currentPage(s);
            EXPECT_EQ(controlText(page, IDC_CSI_MAX_ATTEMPTS), "200");
            EXPECT_EQ(IsDlgButtonChecked(page, IDC_CSI_CEILING), BST_CHECKED);
        })
        .selectTab(2)
        .selectTab(3)
        .press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    EXPECT_EQ(sheet->maxAttempts, 0) << "the shown default was stored";
    EXPECT_EQ(sheet->rounding, 3);
}

// Edits made on three different pages must all arrive with one OK, including those on pages no
// longer in front.
TEST_F(CharsheetInfo, OkCopiesEveryPagesEditsIntoTheSheetAndMarksIt)
{
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .setText(IDC_CSI_SHEET_TYPE, "Bargehand")
        .setText(IDC_CSI_LEVEL, "65535")
        .setText(IDC_CSI_DESCRIPTION, "Poles the barge")
        .setText(IDC_CSI_EXTENSION, "gwr")
        .selectTab(1)
        .check(IDC_CSI_FLOOR)
        .setText(IDC_CSI_COST_FORMULA, "Cost*2")
        .check(IDC_CSI_CONSTANT_COST)
        .setText(IDC_CSI_MAX_ATTEMPTS, "40")
        .selectTab(3)
        .setText(IDC_CSI_HELP_FILE, "crew.hlp")
        .setText(IDC_CSI_LOAD_SCRIPT, "crew-drills.scp")
        .check(IDC_CSI_RUN_ON_NEW)
        .press(IDOK);
    run();
    EXPECT_TRUE(changed());
    EXPECT_STREQ(sheet->sheetType, "Bargehand");
    // 65535 is the highest level accepted; the refusal cases below start at 65536.
    EXPECT_EQ(sheet->level, 65535);
    ASSERT_NE(sheet->description, nullptr);
    EXPECT_STREQ(sheet->description, "Poles the barge");
    EXPECT_STREQ(sheet->defaultExtension, "gwr");
    // The rounding buttons store small numbers: round down is 1, floor is 2 and ceiling is 3, as
    // the other tests here show.
    EXPECT_EQ(sheet->rounding, 2);
    ASSERT_NE(sheet->totalCostFormula, nullptr);
    EXPECT_STREQ(sheet->totalCostFormula, "Cost*2");
    EXPECT_TRUE(sheet->flags2 & SHEET2_CONSTCOST);
    EXPECT_EQ(sheet->maxAttempts, 40);
    EXPECT_STREQ(sheet->help, "crew.hlp");
    ASSERT_NE(sheet->script, nullptr);
    EXPECT_STREQ(sheet->script, "crew-drills.scp");
    EXPECT_TRUE(sheet->flags & SHEET_RUNCHARGEN);
}

TEST_F(CharsheetInfo, CancelAfterEditsAndMovedDataSheetsChangesNothing)
{
    // Taken as a copied string, so later changes to the list cannot alter what it is compared
    // with.
    std::string before = dataFileNames(sheet);
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .setText(IDC_CSI_SHEET_TYPE, "Other")
        .selectTab(2)
        .inspect([](HWND s) {
            HWND page = currentPage(s);
            // Every loaded data sheet moves back to the available ones.
            while (SendDlgItemMessageA(page, IDC_CSI_LOADED, LB_GETCOUNT, 0, 0) > 0) {
                // Row 0 is selected each time because the remaining rows move up after a removal.
                // The loop ends only because each click takes one row out.
                SendDlgItemMessageA(page, IDC_CSI_LOADED, LB_SETCURSEL, 0, 0);
                // Sends what a real click sends to the parent: the control id in the low word,
                // BN_CLICKED in the high word and the button's handle.
                SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CSI_REMOVE, BN_CLICKED),
                             (LPARAM)GetDlgItem(page, IDC_CSI_REMOVE));
            }
        })
        .selectTab(0)
        .press(IDCANCEL);
    run();
    EXPECT_FALSE(changed());
    EXPECT_STREQ(sheet->sheetType, "");
    EXPECT_EQ(dataFileNames(sheet), before);
}

TEST_F(CharsheetInfo, DataSheetsMovedBetweenTheListsBecomeTheSheetsList)
{
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .selectTab(2)
        .inspect([](HWND s) {
            HWND page = currentPage(s);
            HWND available = GetDlgItem(page, IDC_CSI_AVAILABLE);
            int row = (int)SendMessageA(available, LB_FINDSTRINGEXACT, -1, (LPARAM) "glasswater-binary.cds");
            // The offered names are gathered only to make the failure message below useful.
            std::string offered;
            for (int i = 0; i < (int)SendMessageA(available, LB_GETCOUNT, 0, 0); i++) {
                std::string name;
                getListBoxText(available, i, name);
                offered += name + ";";
            }
            // A failed assertion here leaves only the lambda, not the test; the seam still goes on
            // to press OK.
            ASSERT_GE(row, 0) << "the game system's data sheet is not offered: " << offered;
            SendMessageA(available, LB_SETCURSEL, row, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CSI_ADD, BN_CLICKED), (LPARAM)GetDlgItem(page, IDC_CSI_ADD));
            EXPECT_GE(SendDlgItemMessageA(page, IDC_CSI_LOADED, LB_FINDSTRINGEXACT, -1,
                                          (LPARAM) "glasswater-binary.cds"),
                      0);
        })
        .press(IDOK);
    // The binary twin defines what the loaded text data sheet defined already.
    for (int i = 0; i < 3; i++)
        seam.expectMessage("Variable redefined").press(IDOK);
    run();
    EXPECT_TRUE(changed());
    // The whole list is compared, so an extra or repeated entry fails as well.
    EXPECT_EQ(dataFileNames(sheet), "glasswater-binary.cds;");
    GameSystem* owner = nullptr;
    // Being named in the sheet's list is not enough; the file must also have been loaded.
    EXPECT_NE(findLoadedDataSheet("glasswater-binary.cds", &owner), nullptr) << "Add did not load the data sheet";
}

// One bad entry: the zero-based page, the control on it, the text typed and the message that must
// refuse it.
struct RefusedValue {
    int tab;
    int control;
    const char* text;
    const char* message;
};

class CharsheetInfoRefusal : public CharsheetInfo, public testing::WithParamInterface<RefusedValue> {};

// OK raises the message while the sheet is still open. Once that is answered, the inspection finds
// the same page with the same text, and Cancel then ends the sheet.
TEST_P(CharsheetInfoRefusal, BadInputKeepsThePageAndLosesNothing)
{
    const RefusedValue& c = GetParam();
    int levelBefore = sheet->level;
    DialogSeam seam;
    // The reference is kept because the tab step is conditional: page 0 is in front from the start
    // and needs no selection.
    DialogExpectation& sheetSeam = seam.expectPropertySheet(caption());
    if (c.tab)
        sheetSeam.selectTab(c.tab);
    sheetSeam.setText(c.control, c.text)
        .press(IDOK)
        .inspect([&](HWND s) {
            // A result of 0 means that OK has not been accepted.
            EXPECT_EQ(PropSheet_GetResult(s), 0) << "OK ended the sheet on bad input";
            EXPECT_EQ(TabCtrl_GetCurSel(PropSheet_GetTabControl(s)), c.tab);
            EXPECT_EQ(controlText(currentPage(s), c.control), c.text) << "the typed text was lost";
        })
        .press(IDCANCEL);
    seam.expectMessage(c.message).press(IDOK);
    run();
    // With nothing left over, the refusal message really did appear.
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    EXPECT_EQ(sheet->level, levelBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsheetInfoRefusal,
                         testing::Values(RefusedValue{0, IDC_CSI_LEVEL, "65536", "Level must be less than 65536."},
                                         RefusedValue{0, IDC_CSI_LEVEL, "abc", "Level must be less than 65536."},
                                         RefusedValue{0, IDC_CSI_LEVEL, "-1", "Level must be less than 65536."},
                                         RefusedValue{0, IDC_CSI_TEMPLATE, "", "Empty template file not allowed."},
                                         RefusedValue{0, IDC_CSI_GAME_SYSTEM, "", "Empty game system not allowed."},
                                         RefusedValue{1, IDC_CSI_MAX_ATTEMPTS, "many", "Bad value for Max. Attempts"}));

TEST_F(CharsheetInfo, ATemplateOfAnotherGameSystemAsksAndNoKeepsTheBasicPage)
{
    // The file names Starfall as its system while the open sheet uses Glasswater, which is what
    // raises the question.
    sandbox.folder().write("alien.cst", "\"Character Sheet file v. 1\"\ngamesystem Starfall\nversion 273\nlevel 1\n");
    std::string savedSource = sourceDirectory;
    // The template is typed without a folder, so the source directory points at the sandbox while
    // the dialog runs.
    sourceDirectory = sandbox.folder().path();
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .setText(IDC_CSI_TEMPLATE, "alien.cst")
        .press(IDOK)
        .inspect([](HWND s) {
            EXPECT_EQ(PropSheet_GetResult(s), 0);
            EXPECT_EQ(TabCtrl_GetCurSel(PropSheet_GetTabControl(s)), 0);
        })
        .press(IDCANCEL);
    seam.expectMessage("does not match the selected system (Glasswater)").press(IDNO);
    run();
    // Restored before the first assertion that can leave the test, or later tests would inherit
    // the sandbox folder.
    sourceDirectory = savedSource;
    // Must hold before messages()[0] is read below.
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Game System Mismatch");
    EXPECT_NE(seam.messages()[0].text.find("'alien.cst' (Starfall)"), std::string::npos) << seam.messages()[0].text;
    EXPECT_STREQ(sheet->templateName, "crew.cst");
}

// The parameter picks the file form: true saves the sheet as binary, false as text.
class CharsheetInfoSaved : public CharsheetInfo, public testing::WithParamInterface<bool> {};

TEST_P(CharsheetInfoSaved, EditsSurviveSaveAndReopen)
{
    if (GetParam())
        sheet->flags |= SHEET_BINARY;
    DialogSeam seam;
    seam.expectPropertySheet(caption())
        .setText(IDC_CSI_SHEET_TYPE, "Bargehand")
        .setText(IDC_CSI_COPYRIGHT, "Reed folk")
        .selectTab(1)
        .check(IDC_CSI_ROUND_DOWN)
        .setText(IDC_CSI_MAX_ATTEMPTS, "12")
        .selectTab(3)
        .setText(IDC_CSI_GEN_TEMPLATE, "crew.cst")
        .press(IDOK);
    run();
    // Without this check, the unmarked state after saving would prove nothing about the save.
    ASSERT_TRUE(changed());
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(changed());
    // Copied now, because closeUnsaved() sets the sheet pointer to null.
    std::string path = sheet->path;
    closeUnsaved();
    window = open(path);
    ASSERT_NE(window, nullptr);
    // The reopened window has its own sheet, so the checks below read what came from the file and
    // not the edited copy in memory.
    sheet = getWindowSheet(window);
    EXPECT_STREQ(sheet->sheetType, "Bargehand");
    ASSERT_NE(sheet->copyright, nullptr);
    EXPECT_STREQ(sheet->copyright, "Reed folk");
    EXPECT_EQ(sheet->rounding, 1);
    EXPECT_EQ(sheet->maxAttempts, 12);
    EXPECT_STREQ(sheet->templateName, "crew.cst");
    EXPECT_STREQ(sheet->chargenTemplate, "crew.cst");
}

// The name generator makes the runs end in Text and Binary instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Forms, CharsheetInfoSaved, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Text"; });

}   // namespace
