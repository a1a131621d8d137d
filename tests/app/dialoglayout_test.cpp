// The dialogs of the main road as their templates lay them out at the dialog font: every
// shown control whole inside the dialog, none on top of another, every text with the
// room it needs and every label on one line.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "support/dialoglayout.h"
#include "windows/printing/printpreview.h"

namespace {

INT_PTR CALLBACK plainDlgProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Opening the sample, choosing and editing items, the list's own dialogs, printing
// through a filter, saving and the program's preferences.
const char* const kMainRoadTemplates[] = {
    "SelectItem",       "SelectCategory", "FindDialog",     "UnivarDlg",      "itemEditOptOnly", "itemEditLevOnly",
    "itemEditCostOnly", "itemEditNoCost", "editNameOnly",   "SublistDlg",     "SublistCostDlg",  "EditOption",
    "SelectOption",     "itemNotes",      "ShowMessageDlg", "changeListInfo", "EditAltFormat",   "sortDlg",
    "listSummaryDlg",   "PageSetup",      "TextPageSetup",  "GETFILTERSDLG",  "ASKFORFILTER",    "PrintDlg",
    "PrintPreview",     "GetTextDialog",  "PreferencesDlg", "newFileDlg",     "ASSOCIATEDFILES", "PrintAuxFiles",
    "GroupInfo",
};

// Each fault of the test template is found once, and nothing whole is reported.
TEST(DialogLayoutCheck, FindsWhatIsCutWrappedOrOnTopAndNothingElse)
{
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "TestLayoutFaults", nullptr, plainDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> faults = dialogLayoutFaults(dialog);
    DestroyWindow(dialog);
    const char* const expected[] = {
        "Static \"A label that wraps:\" wraps onto a second line",
        "Static \"Words cut below their room\" needs ",
        "Button \"A check box with a long caption\" needs ",
        "Button \"First\" at ",
        "Button \"Group\" at ",
        "Button \"Outside\" at ",
    };
    std::string all;
    for (const std::string& f : faults)
        all += "\n  " + f;
    EXPECT_EQ(faults.size(), sizeof expected / sizeof expected[0]) << all;
    for (const char* e : expected) {
        int found = 0;
        for (const std::string& f : faults)
            found += f.rfind(e, 0) == 0;
        EXPECT_EQ(found, 1) << e << all;
    }
}

class DialogLayout : public testing::TestWithParam<const char*> {};

TEST_P(DialogLayout, ShowsEveryControlWhole)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_TRUE(registerPreviewDisplayClass());
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), GetParam(), nullptr, plainDlgProc, 0);
    ASSERT_NE(dialog, nullptr) << GetParam();
    std::vector<std::string> faults = dialogLayoutFaults(dialog);
    DestroyWindow(dialog);
    std::string all;
    for (const std::string& f : faults)
        all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << GetParam() << ":" << all;
}

INSTANTIATE_TEST_SUITE_P(MainRoad, DialogLayout, testing::ValuesIn(kMainRoadTemplates),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}   // namespace
