// The Text Properties dialog and its font chooser as the user drives them: tab stops
// set, re-set and cleared, lengths read in the current unit, OK refusing bad values
// with the dialog left open, and page setup's Text Format editing a filter's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fontdialog.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/textpropertiesdialog.h"

namespace {

// Typing in the tab stop field, as the combo box tells its dialog.
void typeTab(HWND dlg, const char* text)
{
    // The notification is sent after the text is in place, because the dialog's handler reads the
    // field when it runs. The control handle goes in lParam, as Windows does for a real control
    // notification.
    HWND field = GetDlgItem(dlg, IDC_TEXTPROPS_TABS);
    SetWindowTextA(field, text);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_TEXTPROPS_TABS, CBN_EDITCHANGE), (LPARAM)field);
}

// Each test edits one record that starts as Arial at 200, which is 10 points in twentieths of a
// point. Inches are the current unit, so a length typed without a unit is read as inches.
class TextPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        // The preference is global to the process, so the value found here is put back in TearDown
        // for the tests that follow.
        savedMeasure = appPreferences.measure;
        appPreferences.measure = MEASURE_INCHES;
        strcpy(props.faceName, "Arial");
        props.fontSize = 200;
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT leaves a test early, so the preference, the tab arrays
        // and the font hook are cleaned up on that path too.
        appPreferences.measure = savedMeasure;
        freeTextProperties(&props);
        // The hook is global as well: left in place, it would answer the font chooser in later
        // tests.
        fontDialogHook = nullptr;
    }
    TextProperties props{};
    int savedMeasure = 0;
};

// Pairs raw values with what the dialog shows: line height 0 reads "Auto", 0 columns reads "1",
// 1800 tenths of a degree reads 180, and 720 twips reads "0.5in" because an inch is 1440.
TEST_F(TextPropertiesTest, OpensWithTheRecordShownAndTabButtonsFollowingTheStops)
{
    props.lineHeight = 0;
    props.columns = 0;
    props.orientation = 1800;
    props.firstIndent = 720;
    DialogSeam seam;
    // The answers are queued before the dialog opens, since editTextProperties does not return
    // until the dialog is closed. The inspect step runs while it is still on screen.
    seam.expect("TextProperties")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_LINE_HEIGHT), "Auto");
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_COLUMNS), "1");
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_FIRST_INDENT), "0.5in");
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_ORIENTATION), "180\xB0");
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_ALIGNMENT), "Left");
            // With no stops in the record and nothing typed there is nothing to set or clear.
            // Typing a position is enough to enable Set.
            EXPECT_FALSE(isEnabled(dlg, IDC_TEXTPROPS_SET));
            EXPECT_FALSE(isEnabled(dlg, IDC_TEXTPROPS_CLEAR_ALL));
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_TEXTPROPS_TAB_LEFT), BST_CHECKED);
            typeTab(dlg, "1");
            EXPECT_TRUE(isEnabled(dlg, IDC_TEXTPROPS_SET));
        })
        .press(IDCANCEL);
    EXPECT_FALSE(editTextProperties(nullptr, &props));
    // The field showed 1 for the stored 0, so a 1 here would mean that Cancel had written the
    // fields back.
    EXPECT_EQ(props.columns, 0);
}

// Positions are compared as lengths, not as typed text: 2.54cm and 1in are both 1440, so the third
// Set finds the stop already there and gives it the decimal kind.
TEST_F(TextPropertiesTest, SettingAStopAtAPositionInTheListChangesOnlyItsKind)
{
    DialogSeam seam;
    seam.expect("TextProperties")
        .inspect([](HWND dlg) {
            typeTab(dlg, "2in");
            SendMessageA(dlg, WM_COMMAND, IDC_TEXTPROPS_SET, 0);
            typeTab(dlg, "1in");
            SendMessageA(dlg, WM_COMMAND, IDC_TEXTPROPS_SET, 0);
            typeTab(dlg, "2.54cm");
            // CheckRadioButton changes the buttons without sending a click to the dialog, so the
            // kind has to be taken from the buttons when Set is pressed.
            CheckRadioButton(dlg, IDC_TEXTPROPS_TAB_LEFT, IDC_TEXTPROPS_TAB_DECIMAL, IDC_TEXTPROPS_TAB_DECIMAL);
            SendMessageA(dlg, WM_COMMAND, IDC_TEXTPROPS_SET, 0);
            // Three presses of Set leave two entries, since the third one matched an existing
            // position.
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_TEXTPROPS_TABS, CB_GETCOUNT, 0, 0), 2);
            EXPECT_TRUE(isEnabled(dlg, IDC_TEXTPROPS_CLEAR_ALL));
        })
        .press(IDOK);
    ASSERT_TRUE(editTextProperties(nullptr, &props));
    ASSERT_EQ(props.tabCount, 2);
    // The stops come back in order of position: 1440 is first although 2880 was set before it.
    EXPECT_EQ(props.tabs[0].position, 1440);
    EXPECT_EQ(props.tabs[0].kind, 3);
    EXPECT_EQ(props.tabs[1].position, 2880);
    EXPECT_EQ(props.tabs[1].kind, 0);
}

TEST_F(TextPropertiesTest, ClearingStopsLeavesTheNextSelectedAndAllClearedDisablesTheButtons)
{
    props.tabCount = 3;
    // The array comes from the heap because the record owns it: freeTextProperties in TearDown
    // releases whatever array the record holds by then.
    props.tabs = static_cast<TabStop*>(calloc(3, sizeof(TabStop)));
    props.tabs[0] = {720, 0};
    props.tabs[1] = {1440, 1};
    props.tabs[2] = {2160, 2};
    DialogSeam seam;
    seam.expect("TextProperties")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_TABS), "0.5in");
            // Index 1 is the stop at 1440. Once it is cleared, the stop at 2160 moves into its
            // place and is selected, so the field shows 1.5in and the button for kind 2, centred,
            // is checked.
            SendDlgItemMessageA(dlg, IDC_TEXTPROPS_TABS, CB_SETCURSEL, 1, 0);
            SendMessageA(dlg, WM_COMMAND, IDC_TEXTPROPS_CLEAR, 0);
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_TEXTPROPS_TAB_CENTRED), BST_CHECKED);
            EXPECT_EQ(controlText(dlg, IDC_TEXTPROPS_TABS), "1.5in");
        })
        .press(IDOK);
    ASSERT_TRUE(editTextProperties(nullptr, &props));
    ASSERT_EQ(props.tabCount, 2);
    EXPECT_EQ(props.tabs[1].position, 2160);

    // The second round opens on the two stops that the first OK stored, not on the original three.
    seam.expect("TextProperties")
        .inspect([](HWND dlg) {
            SendMessageA(dlg, WM_COMMAND, IDC_TEXTPROPS_CLEAR_ALL, 0);
            EXPECT_FALSE(isEnabled(dlg, IDC_TEXTPROPS_CLEAR));
        })
        .press(IDOK);
    ASSERT_TRUE(editTextProperties(nullptr, &props));
    EXPECT_EQ(props.tabCount, 0);
    // Clearing every stop must drop the array as well as the count, so that the record looks like
    // one that never had stops.
    EXPECT_EQ(props.tabs, nullptr);
}

// Lengths end up in twips whatever unit was typed: 12pt is 12 * 20 = 240, 0.25 without a unit is a
// quarter inch or 360, and 1cm is 1440 / 2.54, rounded to 567. An empty default tab is stored as
// 0, and 90 degrees as 900 tenths.
TEST_F(TextPropertiesTest, OkStoresTheFieldsInTheirUnits)
{
    DialogSeam seam;
    seam.expect("TextProperties")
        .selectCombo(IDC_TEXTPROPS_ALIGNMENT, "Centered")
        .selectCombo(IDC_TEXTPROPS_ORIENTATION, "90\xB0")
        .setText(IDC_TEXTPROPS_LINE_HEIGHT, "12pt")
        .setText(IDC_TEXTPROPS_COLUMNS, "2")
        .setText(IDC_TEXTPROPS_COLUMN_SPACING, "0.25")
        .setText(IDC_TEXTPROPS_LEFT_INDENT, "1cm")
        .setText(IDC_TEXTPROPS_DEFAULT_TAB, "")
        .check(IDC_TEXTPROPS_ZOOMABLE)
        .press(IDOK);
    ASSERT_TRUE(editTextProperties(nullptr, &props));
    // The stored alignment is a code: Centered is 2, while Right is 1 in the page setup test
    // below.
    EXPECT_EQ(props.alignment, 2);
    EXPECT_EQ(props.orientation, 900);
    EXPECT_EQ(props.lineHeight, 240);
    EXPECT_EQ(props.columns, 2);
    EXPECT_EQ(props.columnSpacing, 360);
    EXPECT_EQ(props.leftIndent, 567);
    EXPECT_EQ(props.defaultTab, 0);
    EXPECT_EQ(props.flags, (DWORD)TEXT_ZOOMABLE);
}

TEST_F(TextPropertiesTest, BadValuesKeepTheDialogOpenAndCancelKeepsTheRecord)
{
    struct Case {
        int control;
        const char* text;
        const char* message;
    };
    // A column count must be typed as a whole number above zero, so 0 and 2.5 get the same
    // message. For lengths, text without a number is unrecognizable, while a number with an
    // unknown unit is reported with that unit's name.
    const Case cases[] = {
        {IDC_TEXTPROPS_COLUMNS, "0", "Number of columns must be non-negative integer value"},
        {IDC_TEXTPROPS_COLUMNS, "2.5", "Number of columns must be non-negative integer value"},
        {IDC_TEXTPROPS_COLUMN_SPACING, "-1", "Column spacing must be greater than 0"},
        {IDC_TEXTPROPS_LEFT_INDENT, "-1", "Left indent must be zero or greater."},
        {IDC_TEXTPROPS_FIRST_INDENT, "-0.5in", "First indent must be zero or greater."},
        {IDC_TEXTPROPS_LINE_HEIGHT, "tall", "Unrecognizable measurement"},
        {IDC_TEXTPROPS_DEFAULT_TAB, "2 ft", "Invalid measurement: ft"},
    };
    // A value that is not the default, so that a record reset or partly written by a refused OK
    // would show.
    props.leftIndent = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        // The inspect step between OK and Cancel proves the point of the test: the window still
        // exists after the refused OK, and Cancel is what closes it.
        seam.expect("TextProperties")
            .setText(c.control, c.text)
            .press(IDOK)
            .inspect([](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)); })
            .press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_FALSE(editTextProperties(nullptr, &props));
        EXPECT_EQ(props.leftIndent, 100);
        EXPECT_EQ(props.columns, 0);
    }
}

// Stands in for the system font chooser. iPointSize counts tenths of a point while the record
// counts twentieths, so the record's 200 arrives as 100 and the 120 chosen here is stored as 240.
// Returning TRUE acts as the user's OK.
BOOL chooseCourierBold(CHOOSEFONTA* choice)
{
    EXPECT_STREQ(choice->lpLogFont->lfFaceName, "Arial");
    EXPECT_EQ(choice->iPointSize, 100);
    strcpy(choice->lpLogFont->lfFaceName, "Courier New");
    choice->lpLogFont->lfWeight = FW_BOLD;
    choice->lpLogFont->lfItalic = TRUE;
    choice->iPointSize = 120;
    choice->rgbColors = RGB(0, 0, 200);
    return TRUE;
}

// Weight and italic come back through the LOGFONT and end up as bits in the record's style, while
// the colour is taken from rgbColors.
TEST_F(TextPropertiesTest, TheFontButtonTakesTheChosenFont)
{
    fontDialogHook = chooseCourierBold;
    DialogSeam seam;
    seam.expect("TextProperties").press(IDC_TEXTPROPS_FONT).press(IDOK);
    ASSERT_TRUE(editTextProperties(nullptr, &props));
    EXPECT_STREQ(props.faceName, "Courier New");
    EXPECT_EQ(props.fontSize, 240);
    EXPECT_EQ(props.style, TEXT_BOLD | TEXT_ITALIC);
    EXPECT_EQ(props.textColor, RGB(0, 0, 200));
}

// An OK in the text dialog changes only the settings page setup is holding; the filter file is
// rewritten when page setup itself is closed with OK. Both rounds make the same edit and differ in
// that last button.
TEST_F(TextPropertiesTest, PageSetupTextFormatEditsTheFilterAndCancelDropsTheEdit)
{
    SettingsSandbox sandbox;
    const char* filterText = "@font \"Arial\" 10pt\r\nName: %name%\r\n";
    sandbox.folder().write("page.flt", filterText);
    // The sheet is zeroed, so everything but the filter path starts empty, and it comes from the
    // heap because freeSheet releases it at the end.
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    snprintf(sheet->filter, sizeof sheet->filter, "%s", sandbox.folder().file("page.flt").c_str());
    {
        DialogSeam seam;
        // The Format button opens the text dialog inside page setup, so the second expectation is
        // used up while the first is still waiting to press its last button.
        seam.expect("PageSetup").press(IDC_PAGESETUP_FORMAT).press(IDCANCEL);
        seam.expect("TextProperties").selectCombo(IDC_TEXTPROPS_ALIGNMENT, "Right").press(IDOK);
        EXPECT_FALSE(setupFilterPage(nullptr, sheet));
        // The file is compared as a whole, so even a rewrite with the same settings in a different
        // layout would be noticed.
        EXPECT_EQ(sandbox.folder().read("page.flt"), filterText);
    }
    {
        DialogSeam seam;
        seam.expect("PageSetup").press(IDC_PAGESETUP_FORMAT).press(IDOK);
        seam.expect("TextProperties").selectCombo(IDC_TEXTPROPS_ALIGNMENT, "Right").press(IDOK);
        EXPECT_TRUE(setupFilterPage(nullptr, sheet));
    }
    PrintFilter filter{};
    // The filter is read back from disk, so the checks below see what was written and not what the
    // dialogs still held.
    ASSERT_TRUE(readFilter(nullptr, sandbox.folder().file("page.flt").c_str(), &filter, 0));
    EXPECT_EQ(filter.pageSetup.text.alignment, 1);
    EXPECT_STREQ(filter.pageSetup.text.faceName, "Arial");
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
    freeSheet(sheet);
}

}   // namespace
