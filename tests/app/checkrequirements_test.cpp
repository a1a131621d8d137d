#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"

namespace {

class CheckRequirements : public SheetFixture {
protected:
    // The sample character Wren Tallow, whose Ferrier needs a Strength of 2 it lacks.
    HWND openSample()
    {
        std::string bytes = readWholeFile(joinPath(samplesPath(), "Glasswater\\wren-tallow.chr"));
        sandbox.folder().write("wren-tallow.chr", bytes);
        window = open(sandbox.folder().file("wren-tallow.chr"));
        sheet = window ? getWindowSheet(window) : nullptr;
        return window;
    }
};

TEST_F(CheckRequirements, TheCommandListsTheSheetsUnsatisfiedItemsAndShowsOne)
{
    ASSERT_NE(openSample(), nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, IDM_CHECK_REQUIREMENTS, "Check Requirements");
    SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
    EXPECT_FALSE(GetMenuState(menu, IDM_CHECK_REQUIREMENTS, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);

    DialogSeam seam;
    int ferrier = -1;
    seam.expect("checkAllPrereqDlg")
        .inspect([&](HWND dlg) {
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_CHECKALL_ROWS));
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i] == "Callings: Ferrier")
                    ferrier = (int)i;
            ASSERT_GE(ferrier, 0);
            std::string count = rows.size() == 1 ? "1 item with unsatisfied requirements"
                                                 : std::to_string(rows.size()) + " items with unsatisfied requirements";
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), count);
            pickListRow(findControl(dlg, IDC_CHECKALL_ROWS), ferrier);
        })
        .press(IDOK)
        .press(IDCANCEL);
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PREREQ_ITEM), "Ferrier");
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_PREREQ_ROWS));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].substr(0, 2), "*\t");
            EXPECT_NE(rows[0].find("Strength"), std::string::npos);
        })
        .press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_CHECK_REQUIREMENTS, 0);
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
