// The page setup dialogs: the filter page setup written back into the filter file, the
// text-file page setup, and the form setup with its per-form settings; bad lengths keep
// each dialog open instead of printing with margins nobody asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/formsetupdialog.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/printers.h"
#include "windows/printing/textpagesetupdialog.h"

namespace {

// The first two margins are the sides, which the tests expect as 1in, and the half inches are top
// and bottom. The lines end in \r\n because the cancel test compares the whole file with this
// string byte for byte.
const char* const kFilter =
    "@margins 1in 1in 0.5in 0.5in\r\n"
    "@need 3ln\r\n"
    "@textcolor 255 0 0\r\n"
    "@font \"Courier New\" 10pt\r\n"
    "Name: %name%\r\n";

// Each test runs with inches as the unit, so a bare number such as "2" typed into a margin field
// means 2 inches. Lengths in the page structures are twips, 1440 to the inch, whatever unit the
// dialog shows.
class PageSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        // The unit is a global preference, and the unit-switching test leaves it at centimetres.
        // Without the restore in TearDown that choice would carry over into whatever runs next.
        savedMeasure = appPreferences.measure;
        appPreferences.measure = MEASURE_INCHES;
    }
    void TearDown() override { appPreferences.measure = savedMeasure; }
    // A sheet whose print filter is the file written from kFilter.
    Sheet* sheetWithFilter()
    {
        sandbox.folder().write("page.flt", kFilter);
        // The sheet is zeroed and gets nothing but its filter path. The caller owns it and hands
        // it to freeSheet.
        auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        snprintf(sheet->filter, sizeof sheet->filter, "%s", sandbox.folder().file("page.flt").c_str());
        return sheet;
    }
    PrintFilter readBack()
    {
        // Parses the file from disk again, so the tests see what was really written and not what
        // the dialog held in memory. The caller frees the result with both freeFilter and
        // freeTextProperties.
        PrintFilter filter{};
        readFilter(nullptr, sandbox.folder().file("page.flt").c_str(), &filter, 0);
        return filter;
    }
    // Holds the folder for page.flt. The last test counts on finding no saved margins for crew.prt
    // although the test before it saves some, so settings must not carry over from one test to the
    // next.
    SettingsSandbox sandbox;
    int savedMeasure = 0;
};

TEST_F(PageSetupTest, SwitchingUnitsShowsTheTypedLengthInTheNewUnit)
{
    PageInfo page{};
    PageSetupData data{"page.flt", &page};
    DialogSeam seam;
    // The script has to be queued before the dialog runs, because the call returns only once the
    // dialog is closed. The steps are carried out in the order they are chained.
    seam.expect("PageSetup")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_NAME), "page.flt");
            EXPECT_TRUE(isChecked(dlg, IDC_PAGESETUP_INCHES));
            typeInto(GetDlgItem(dlg, IDC_PAGESETUP_LEFT), "1");
            clickButton(dlg, IDC_PAGESETUP_CENTIMETRES);
            // The typed "1" was read in the old unit, 1 inch, and rewritten as 2.54cm when the
            // unit changed. Reading the field as 1cm would have given 567 twips.
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_LEFT), "2.54cm");
            EXPECT_TRUE(isChecked(dlg, IDC_PAGESETUP_CENTIMETRES));
        })
        .press(IDOK);
    EXPECT_EQ(runPageSetupDialog(nullptr, data), IDOK);
    // The field now says 2.54cm, which converts back to exactly 1440 twips, so changing the unit
    // loses nothing here.
    EXPECT_EQ(page.leftMargin, 1440);
    EXPECT_EQ(appPreferences.measure, MEASURE_CENTIMETRES);
}

TEST_F(PageSetupTest, TheFilterPageSetupWritesTheMarginsAndKeepsTheRestOfTheFilter)
{
    Sheet* sheet = sheetWithFilter();
    DialogSeam seam;
    seam.expect("PageSetup")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_LEFT), "1in");
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_TOP), "0.5in");
        })
        .setText(IDC_PAGESETUP_LEFT, "2")
        .setText(IDC_PAGESETUP_BOTTOM, "36pt")
        .press(IDOK);
    EXPECT_TRUE(setupFilterPage(nullptr, sheet));
    PrintFilter filter = readBack();
    // The bare "2" is taken as inches, 2 x 1440 = 2880. The right margin was not touched and keeps
    // its 1440 from the file.
    EXPECT_EQ(filter.pageSetup.leftMargin, 2880);
    EXPECT_EQ(filter.pageSetup.rightMargin, 1440);
    // 36 points at 20 twips each are 720, the same half inch written in another unit.
    EXPECT_EQ(filter.pageSetup.bottomMargin, 720);
    // A need given in lines is held as a negative number, so "3ln" reads back as -3. The sign
    // keeps it apart from a length in twips.
    EXPECT_EQ(filter.pageSetup.text.need, -3);
    EXPECT_EQ(filter.pageSetup.text.textColor, RGB(255, 0, 0));
    // A filter without a body has a null handle, which counts as empty text here. The characters
    // are copied into the string, so the block can be unlocked before the comparison.
    std::string body = filter.body ? static_cast<const char*>(GlobalLock(filter.body)) : "";
    if (filter.body)
        GlobalUnlock(filter.body);
    EXPECT_EQ(body, "Name: %name%\r\n");
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
    freeSheet(sheet);
}

TEST_F(PageSetupTest, CancelOrABadLengthLeavesTheFilterFileUntouched)
{
    Sheet* sheet = sheetWithFilter();
    DialogSeam seam;
    seam.expect("PageSetup")
        .setText(IDC_PAGESETUP_LEFT, "3")
        .setText(IDC_PAGESETUP_TOP, "2 ft")
        .press(IDOK)
        .inspect([](HWND dlg) {
            // Still open, the bad field focused for another try.
            EXPECT_TRUE(IsWindow(dlg));
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_PAGESETUP_TOP));
        })
        .press(IDCANCEL);
    // The message appears while OK is being handled, inside setupFilterPage, so its answer must be
    // queued before that call. The unit is what is rejected: the number 2 is fine, "ft" is not
    // known.
    seam.expectMessage("Invalid measurement: ft").press(IDOK);
    EXPECT_FALSE(setupFilterPage(nullptr, sheet));
    // The valid "3" in the left field must not reach the file either. One bad field holds back the
    // whole set, and the later Cancel writes nothing.
    EXPECT_EQ(sandbox.folder().read("page.flt"), kFilter);
    freeSheet(sheet);
}

TEST_F(PageSetupTest, TheTextFilePageSetupSetsMarginsAndFootersOnlyOnOk)
{
    // The 1080s are three quarters of an inch in twips, shown as "0.75in". The bottom margin is
    // 1440, and the last value turns the footers on.
    PageInfo page{1080, 1080, 1080, 1440, 0, {}, 1};
    DialogSeam seam;
    seam.expect("TextPageSetup")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_LEFT), "0.75in");
            EXPECT_TRUE(isChecked(dlg, IDC_PAGESETUP_FOOTERS));
        })
        .setText(IDC_PAGESETUP_RIGHT, "2cm")
        .check(IDC_PAGESETUP_FOOTERS, false)
        .press(IDOK);
    EXPECT_TRUE(textPageSetup(&page, nullptr));
    // 2 cm are 2 / 2.54 x 1440 = 1133.86 twips, rounded to 1134.
    EXPECT_EQ(page.rightMargin, 1134);
    EXPECT_EQ(page.leftMargin, 1080);
    EXPECT_EQ(page.showFooters, 0);

    // The second round starts from the page the first one changed. A valid left margin comes with
    // a bottom margin that is no measurement, and after Cancel neither field may have reached the
    // page.
    seam.expect("TextPageSetup")
        .setText(IDC_PAGESETUP_LEFT, "5")
        .setText(IDC_PAGESETUP_BOTTOM, "lots")
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("Unrecognizable measurement").press(IDOK);
    EXPECT_FALSE(textPageSetup(&page, nullptr));
    EXPECT_EQ(page.leftMargin, 1080);
    EXPECT_EQ(page.bottomMargin, 1440);
}

TEST_F(PageSetupTest, FormSetupWithoutAFormNameStartsFromZeroAndWritesNoSettings)
{
    PrintJob job(nullptr);
    DialogSeam seam;
    seam.expect("FormSetup")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_LEFT), "0in");
            EXPECT_EQ(controlText(dlg, IDC_FORMSETUP_SIZE), "");
        })
        .setText(IDC_PAGESETUP_TOP, "1")
        .check(IDC_FORMSETUP_LANDSCAPE)
        .press(IDOK);
    EXPECT_EQ(runFormSetupDialog(nullptr, job), IDOK);
    EXPECT_EQ(job.topMargin, 1440);
    EXPECT_TRUE(job.landscape);
    // Without a form name there is no section to save under, so the margins live only in the job.
    EXPECT_EQ(formSettingsSection(job), "");
}

TEST_F(PageSetupTest, FormSetupKeepsEachFormsMarginsInItsSection)
{
    PrintJob job(nullptr);
    job.formName = "crew.prt";
    EXPECT_EQ(formSettingsSection(job), "Printing\\Forms\\crew.prt");
    DialogSeam seam;
    // 0.5 inch is 720 twips and 1cm is 567, which the second job below has to get back from the
    // settings.
    seam.expect("FormSetup").setText(IDC_PAGESETUP_LEFT, "0.5").setText(IDC_PAGESETUP_BOTTOM, "1cm").press(IDOK);
    EXPECT_EQ(runFormSetupDialog(nullptr, job), IDOK);

    // A fresh job with the same form name stands for a later session: it shares nothing with the
    // first job but the saved section.
    PrintJob later(nullptr);
    later.formName = "crew.prt";
    seam.expect("FormSetup")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_LEFT), "0.5in");
            EXPECT_EQ(controlText(dlg, IDC_PAGESETUP_BOTTOM), "0.39in");
        })
        .press(IDCANCEL);
    EXPECT_EQ(runFormSetupDialog(nullptr, later), IDCANCEL);
    // The saved margins are loaded into the job as the dialog opens, so they stay there even
    // though the dialog was cancelled.
    EXPECT_EQ(later.leftMargin, 720);
    // The field shows 567 / 1440 = 0.39375 inch cut to "0.39in", but the job keeps the exact 567.
    // Converting the shown text back would give 562.
    EXPECT_EQ(later.bottomMargin, 567);
}

TEST_F(PageSetupTest, FormSetupStaysOpenOnABadMarginAndKeepsTheJobsMargins)
{
    PrintJob job(nullptr);
    job.formName = "crew.prt";
    DialogSeam seam;
    seam.expect("FormSetup")
        .setText(IDC_PAGESETUP_LEFT, "1")
        .setText(IDC_PAGESETUP_TOP, "x1")
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("measurement").press(IDOK);
    EXPECT_EQ(runFormSetupDialog(nullptr, job), IDCANCEL);
    // The left field held a valid "1", yet the job keeps its 0, because the bad top margin stops
    // all of them from being taken over.
    EXPECT_EQ(job.leftMargin, 0);
    HKEY key = openSettingsKey();
    // The -1 passed in is the default for a missing value, so getting it back means that no left
    // margin was saved for this form.
    EXPECT_EQ(readSettingInt(key, "Printing\\Forms\\crew.prt", "LeftMargin", -1), -1);
    closeSettingsKey(key);
}

}   // namespace
