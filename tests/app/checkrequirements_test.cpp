/*
 * Tests the requirements check of an open character sheet through its menu command. The fixture
 * opens a copy of a sample character and can change an attribute through its dialog field; a
 * DialogSeam, scripted before the command is sent, then inspects and closes the dialogs. One test
 * expects an empty list, the other lowers Strength and follows a listed item to its own
 * requirement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "windows/sheets/dialogfieldvalues.h"

namespace {

class CheckRequirements : public SheetFixture {
protected:
    // The sample character Wren Tallow: a ferrier with the pole hook, both of which ask
    // for a Strength of 2, and she has 3.
    HWND openSample()
    {
        // The sample is copied into the sandbox folder and opened from there, so the shared
        // samples file is never the one open.
        std::string bytes = readWholeFile(joinPath(samplesPath(), "Glasswater\\wren-tallow.chr"));
        sandbox.folder().write("wren-tallow.chr", bytes);
        window = open(sandbox.folder().file("wren-tallow.chr"));
        sheet = window ? getWindowSheet(window) : nullptr;
        return window;
    }
    // Sets an attribute of the Attributes dialog as the user's typing does.
    void setAttribute(const char* name, const char* value)
    {
        DlgItem* field = nullptr;
        for (int d = 0; d < sheet->dialogCount && !field; d++)
            if (strcmp(sheet->dialogs[d].title, "Attributes") == 0)
                field = findDlgItemByName(&sheet->dialogs[d], name);
        // ASSERT macros return from the enclosing function, so this helper must stay void. The
        // field is null when no dialog is titled Attributes or that dialog lacks the name.
        ASSERT_NE(field, nullptr) << name;
        int rejected = 0;
        ASSERT_EQ(setDlgItemValue(sheet, field, value, true, false, &rejected), 1);
        EXPECT_EQ(rejected, 0);
    }
};

TEST_F(CheckRequirements, ACharacterWhoseAttributesMeetHerItemsHasNothingUnsatisfied)
{
    ASSERT_NE(openSample(), nullptr);
    DialogSeam seam;
    seam.expect("checkAllPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(listRows(findControl(dlg, IDC_CHECKALL_ROWS)).empty());
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "No unsatisfied requirements");
            EXPECT_FALSE(isEnabled(dlg, IDOK));
            EXPECT_FALSE(isEnabled(dlg, IDC_CHECKALL_SATISFY));
            EXPECT_TRUE(isEnabled(dlg, IDCANCEL));
        })
        .press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_CHECK_REQUIREMENTS, 0);
    // SendMessageA returns only once the command is handled, so a count of 0 here shows that the
    // scripted dialog did appear.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(CheckRequirements, TheCommandListsTheSheetsUnsatisfiedItemsAndShowsOne)
{
    ASSERT_NE(openSample(), nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, IDM_CHECK_REQUIREMENTS, "Check Requirements");
    SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
    // GetMenuState gives -1 for a missing item, which has the MF_GRAYED bit set, so this also
    // fails if the item is gone.
    EXPECT_FALSE(GetMenuState(menu, IDM_CHECK_REQUIREMENTS, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    // Her strength worn down to 1: neither the calling nor the hook is hers any more.
    setAttribute("Strength", "1");

    DialogSeam seam;
    seam.expect("checkAllPrereqDlg")
        .inspect([&](HWND dlg) {
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_CHECKALL_ROWS));
            // The sweep lists the newest first.
            ASSERT_EQ(rows, (std::vector<std::string>{"Gear: Pole Hook", "Callings: Ferrier"}));
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "2 items with unsatisfied requirements");
            // Rows count from 0, so row 1 is "Callings: Ferrier", the item showPrereqDlg must then
            // name.
            pickListRow(findControl(dlg, IDC_CHECKALL_ROWS), 1);
        })
        .press(IDOK)
        .press(IDCANCEL);
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PREREQ_ITEM), "Ferrier");
            EXPECT_EQ(listRows(findControl(dlg, IDC_PREREQ_ROWS)), (std::vector<std::string>{"*\tStrength >= 2"}));
            EXPECT_EQ(controlText(dlg, IDC_PREREQ_TEXT), "Strength >= 2");
        })
        .press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_CHECK_REQUIREMENTS, 0);
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
