/*
 * Checks which window the name finder would paste into, and that a found name really lands there.
 * One test moves the focus from field to field and compares the answers of nameFinderPasteTarget;
 * the other goes the whole way from the command through a search to Paste. Both open the fields
 * first, because they work on the fields' windows.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/names/namefinder.h"
#include "windows/sheets/noteswindow.h"

namespace {

class NameFinderTarget : public SheetFixture {
protected:
    void TearDown() override
    {
        // The finder goes first, so that it does not outlive what the base fixture takes down.
        closeNameFinder();
        SheetFixture::TearDown();
    }
};

TEST_F(NameFinderTarget, OnlyEditFieldsAndTheNotesEditAreTargets)
{
    ASSERT_NE(openFields(), nullptr);
    struct Case {
        const char* field;
        bool target;
    } cases[] = {{"Base", true}, {"Words", true}, {"IsLit", false}, {"Mood", false}, {"Double", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        DlgItem* item = field(c.field);
        ASSERT_NE(item, nullptr);
        // The same sheet window is passed each time, so the focus alone decides the answer: Base
        // gives back its own window, IsLit gives null.
        SetFocus(item->window);
        pumpMessages();
        EXPECT_EQ(nameFinderPasteTarget(window), c.target ? item->window : nullptr);
    }
    EXPECT_EQ(nameFinderPasteTarget(frame), nullptr);

    openNotesWindow(window);
    ASSERT_NE(sheet->notesWindow, nullptr);
    EXPECT_EQ(nameFinderPasteTarget(sheet->notesWindow), GetDlgItem(sheet->notesWindow, IDC_NOTES_EDIT));

    SendMessageA(window, WM_COMMAND, IDM_DATA_LIST_FIRST, 0);
    ASSERT_NE(sheet->lists[0].window, nullptr);
    EXPECT_EQ(nameFinderPasteTarget(sheet->lists[0].window), nullptr);
}

TEST_F(NameFinderTarget, PasteFillsTheFieldTheFinderWasOpenedFrom)
{
    ClipboardLock lock;
    ASSERT_NE(openFields(), nullptr);
    DlgItem* words = field("Words");
    SetFocus(words->window);
    pumpMessages();
    nameFinderCommand(window);
    pumpMessages();   // the finder loads the sample names files
    HWND finder = nameFinderWindow();
    ASSERT_NE(finder, nullptr);
    HWND secondary = findControl(finder, IDC_NAMES_SECONDARY);
    LRESULT row = SendMessageA(secondary, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Pilot");
    ASSERT_NE(row, LB_ERR);
    pickListRow(secondary, (int)row);
    clickButton(finder, IDOK);
    EXPECT_EQ(listRows(findControl(finder, IDC_NAMES_LIST)), (std::vector<std::string>{"Ilse", "Wendel"}));
    // Find selected the first name; Paste replaces the field's selection with it.
    SendMessageA(words->window, EM_SETSEL, 0, -1);
    clickButton(finder, IDC_NAMES_PASTE);
    // The selection from 0 to -1 covered the whole text, so the name must stand alone in the
    // field.
    EXPECT_EQ(shown(words), "Ilse");
}

}   // namespace
