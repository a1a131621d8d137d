/*
 * Drives sheet windows the way a menu would, by sending WM_COMMAND messages, and checks what that
 * leaves in the sheet, its windows and the files on disk. The fixture swaps the application's file
 * dialog hook for a scripted answer fed from chosenPath and chosenEntry, so Save As runs without
 * showing its dialog. Other dialogs and message boxes are answered by a DialogSeam, whose
 * expectations have to be set before the command that raises them is sent. Each test begins with
 * openFields and then works on the fixture's window and sheet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/windowpacking.h"
#include "windows/tools/dieroller.h"

namespace {

// What the Save As dialog answers: the file and the entry chosen (empty: cancelled).
std::string chosenPath;
// Counts from 1, as nFilterIndex does. The value outlives a test, so a test that depends on the
// entry has to set it.
int chosenEntry = 1;
std::string offeredFilter;

// Returns what the real dialog would: TRUE with the path, file offset and entry filled in, or
// FALSE with an error of 0, which is how a common dialog tells a cancel from a failure.
BOOL answerSaveDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    // The filter is a run of NUL-separated strings, so it is copied as a range of 200 characters;
    // a plain C string copy would end after the first description.
    offeredFilter.assign(ofn->lpstrFilter, ofn->lpstrFilter + 200);
    if (chosenPath.empty()) {
        *error = 0;
        return FALSE;
    }
    lstrcpynA(ofn->lpstrFile, chosenPath.c_str(), (int)ofn->nMaxFile);
    // The offset is where the file name starts: "C:\t\hero.cst" has its last backslash at 4, which
    // gives 5. Without a backslash npos + 1 wraps to 0, the start of the string.
    ofn->nFileOffset = (WORD)(chosenPath.find_last_of('\\') + 1);
    ofn->nFilterIndex = (DWORD)chosenEntry;
    return TRUE;
}

class SheetCommands : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // The previous hook is kept so that TearDown can put it back; the hook is global and would
        // otherwise still answer for tests of other fixtures.
        savedHook = fileDialogHook;
        fileDialogHook = answerSaveDialog;
    }
    void TearDown() override
    {
        fileDialogHook = savedHook;
        SheetFixture::TearDown();
    }
    // SendMessage returns after the window has handled the command, so a test can check the result
    // on its next line. The command goes to the fixture's window unless another is named.
    void command(UINT id, HWND to = nullptr) { SendMessageA(to ? to : window, WM_COMMAND, id, 0); }
    HWND activeChild() { return (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0); }
    FileDialogHook savedHook = nullptr;
};

TEST_F(SheetCommands, DataMenuEntriesOpenTheSheetsDialogsUpToTheLast)
{
    ASSERT_NE(openFields(), nullptr);
    DialogSeam seam;
    command(IDM_DATA_DIALOG_FIRST + 1);
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_EQ(activeChild(), sheet->dialogs[1].window);
    // Sent to the second dialog's window: entry 0 brings the first one, held in window, back to
    // the front whichever of the two receives the command.
    command(IDM_DATA_DIALOG_FIRST + 0, sheet->dialogs[1].window);
    EXPECT_EQ(activeChild(), window);
    // Beyond the sheet's two dialogs the command is not the sheet's.
    command(IDM_DATA_DIALOG_FIRST + 2);
    EXPECT_EQ(activeChild(), window);
    // The list entries open the sheet's one list.
    ASSERT_EQ(sheet->listCount, 1);
    command(IDM_DATA_LIST_FIRST);
    ASSERT_NE(sheet->lists[0].window, nullptr);
    EXPECT_EQ(activeChild(), sheet->lists[0].window);
    // With one list, entry 1 lies past the end, and the list window already open stays the active
    // one.
    command(IDM_DATA_LIST_FIRST + 1, sheet->window);
    EXPECT_EQ(activeChild(), sheet->lists[0].window);
    EXPECT_TRUE(seam.messages().empty());
}

// Select from Master List belongs to a list: without a list field in focus it is greyed.
TEST_F(SheetCommands, TheHiddenCommandSaysItIsNotImplementedAndTheMasterListNeedsAList)
{
    ASSERT_NE(openFields(), nullptr);
    SetFocus(window);
    struct Case {
        UINT id;
        const char* message;
    };
    const Case cases[] = {
        {IDM_NOT_IMPLEMENTED, "Command not implemented"},
    };
    HMENU menu = CreatePopupMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AppendMenuA(menu, MF_STRING, c.id, "x");
        // A new seam for each case starts the message count at zero, so the check for exactly one
        // message holds on every pass.
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        command(c.id);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
    AppendMenuA(menu, MF_STRING, IDM_FILE_SAVE, "Save");
    SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
    for (UINT id : {IDM_SELECT_FROM_MASTER})
        EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_FALSE(GetMenuState(menu, IDM_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED);
    // The popup was never attached to a window, so no window destroys it along with itself.
    DestroyMenu(menu);
}

TEST_F(SheetCommands, DieRollerOpensFromASheetWindow)
{
    ASSERT_NE(openFields(), nullptr);
    // The window class has to be registered before the command can create a window of it.
    ASSERT_TRUE(registerDieRollerClass());
    command(IDM_DIE_ROLLER);
    HWND roller = dieRollerWindow();
    ASSERT_NE(roller, nullptr);
    EXPECT_TRUE(IsWindowVisible(roller));
    closeDieRoller();
    EXPECT_FALSE(IsWindow(roller));
}

TEST_F(SheetCommands, SelectionRulesEditTheSheetsRuleSetAndMarkItOnlyWhenItChanges)
{
    ASSERT_NE(openFields(), nullptr);
    ASSERT_NE(sheet->gameSystem, nullptr);
    // Stores a rule set under the game system's name before the dialog opens, so that the combo
    // has a "Tournament" entry to select.
    writeSetting("Rulesets", sheet->gameSystem->name, "Tournament");
    {
        DialogSeam seam;
        seam.expect("SelectionRules").selectCombo(IDC_RULES_RULESET, "Tournament").press(IDCANCEL);
        command(IDM_SELECTION_RULES);
        EXPECT_EQ(seam.dialogs().size(), 1u);
    }
    // The same choice is made in both runs and they differ in the closing button alone, so a
    // change seen here could come only from a cancelled dialog.
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(sheet->ruleSet, nullptr);
    {
        DialogSeam seam;
        seam.expect("SelectionRules").selectCombo(IDC_RULES_RULESET, "Tournament").press(IDOK);
        command(IDM_SELECTION_RULES);
    }
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    ASSERT_NE(sheet->ruleSet, nullptr);
    EXPECT_STREQ(sheet->ruleSet, "Tournament");
}

TEST_F(SheetCommands, AssociatedFilesRunsItsDialogForTheSheet)
{
    ASSERT_NE(openFields(), nullptr);
    DialogSeam seam;
    seam.expect("ASSOCIATEDFILES").press(IDCANCEL);
    command(IDM_ASSOCIATED_FILES);
    ASSERT_EQ(seam.dialogs().size(), 1u);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(SheetCommands, OpenAllOpensEveryWindowAndLeavesTheReceiverActive)
{
    ASSERT_NE(openFields(), nullptr);
    DialogSeam seam;
    command(IDM_OPEN_ALL);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_NE(sheet->lists[0].window, nullptr);
    EXPECT_NE(sheet->notesWindow, nullptr);
    EXPECT_EQ(activeChild(), window);
}

// One Pack Windows packs: a second one finds nothing left to move.
TEST_F(SheetCommands, OnePackWindowsSettlesTheSheetsWindows)
{
    ASSERT_NE(openFields(), nullptr);
    command(IDM_OPEN_ALL);
    // Collects the child windows from the top of the z-order down, in client coordinates of the
    // MDI client. MapWindowPoints takes the RECT as two points, its corners. The later comparison
    // goes by index, so it relies on packing leaving the z-order alone.
    auto rects = [&] {
        std::vector<RECT> all;
        for (HWND child = GetWindow(appState.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(HWND_DESKTOP, appState.mdiClient, (POINT*)&r, 2);
            all.push_back(r);
        }
        return all;
    };
    std::vector<RECT> before = rects();
    command(IDM_PACK_WINDOWS);
    std::vector<RECT> once = rects();
    command(IDM_PACK_WINDOWS);
    std::vector<RECT> twice = rects();
    ASSERT_EQ(once.size(), twice.size());
    // One differing coordinate in one window is enough here; without this check a command that did
    // nothing would pass as settled.
    EXPECT_NE(memcmp(before.data(), once.data(), before.size() * sizeof(RECT)), 0) << "nothing was packed";
    for (size_t i = 0; i < once.size(); i++)
        EXPECT_TRUE(EqualRect(&once[i], &twice[i]))
            << i << ": " << once[i].left << "," << once[i].top << "," << once[i].right << "," << once[i].bottom
            << " then " << twice[i].left << "," << twice[i].top << "," << twice[i].right << "," << twice[i].bottom;
}

// A dialog window never placed before goes where it covers none of the sheet's windows,
// as list and notes windows do.
TEST_F(SheetCommands, ANeverPlacedDialogWindowTakesAFreeSpot)
{
    ASSERT_NE(openFields(), nullptr);
    ASSERT_GE(sheet->dialogCount, 2);
    AppPreferences saved = appPreferences;
    appPreferences.overlappingWindows = 0;
    SheetDialog& dialog = sheet->dialogs[1];
    // A position of -1, -1 marks the dialog as never placed.
    dialog.x = dialog.y = -1;
    int frame = GetSystemMetrics(SM_CXSIZEFRAME);
    // The spot is asked for before the window opens, because afterwards the window itself would
    // occupy it. The size passed is the outer one: a width of 200 with a frame of 4 asks for 208,
    // and the height adds one frame and the caption.
    POINT spot = findFreeWindowSpot(sheet, dialog.width + 2 * frame,
                                    dialog.height + frame + GetSystemMetrics(SM_CYCAPTION));
    // CW_USEDEFAULT leaves the position to Windows, so there would be no spot to compare with.
    ASSERT_NE(spot.x, CW_USEDEFAULT);
    ASSERT_TRUE(openDlgWindow(sheet, 1));
    RECT r;
    GetWindowRect(dialog.window, &r);
    MapWindowPoints(HWND_DESKTOP, appState.mdiClient, (POINT*)&r, 2);
    appPreferences = saved;
    EXPECT_EQ(r.left, spot.x);
    EXPECT_EQ(r.top, spot.y);
}

TEST_F(SheetCommands, EnterCommitsEscapeRevertsAndAddOneSteps)
{
    ASSERT_NE(openFields(), nullptr);
    DlgItem* base = field("Base");
    typeInto(base->window, "7");
    command(IDOK);
    EXPECT_EQ(value("Base"), "7");
    EXPECT_EQ(GetFocus(), base->window);
    typeInto(base->window, "9");
    // The typed 9 was never committed, so Escape has to bring the display back to 7 and leave the
    // stored value as it was.
    command(IDCANCEL);
    EXPECT_EQ(shown(base), "7");
    EXPECT_FALSE(fieldValueChanged(base));
    EXPECT_EQ(value("Base"), "7");

    // The value runs 7, 8, then 7 and 6 by two subtractions; one undo takes back just the last
    // step and gives 7.
    command(IDM_ADD_ONE);
    EXPECT_EQ(value("Base"), "8");
    EXPECT_EQ(shown(base), "8");
    command(IDM_SUBTRACT_ONE);
    command(IDM_SUBTRACT_ONE);
    EXPECT_EQ(value("Base"), "6");
    command(IDM_UNDO);
    EXPECT_EQ(value("Base"), "7");
    // A command for the sheet commits the typing of the focused field first.
    typeInto(base->window, "3");
    command(IDM_RECALCULATE);
    EXPECT_EQ(value("Base"), "3");
}

TEST_F(SheetCommands, SaveAsWritesTheChosenFileAndKindOrExportsThroughAFilter)
{
    ASSERT_NE(openFields(), nullptr);
    std::string original = sheet->path;
    // Marks the sheet as changed, so the checks after the two cancelled saves can show that the
    // flag survives them.
    enter("Base", "7");
    {
        // Cancelled: nothing written, nothing changed.
        chosenPath.clear();
        command(IDM_SAVE_AS);
        EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
        EXPECT_EQ(std::string(sheet->path), original);
    }
    EXPECT_NE(offeredFilter.find("Filtered HTML"), std::string::npos);
    {
        // A filtered type asks for the filter; cancelling it writes nothing.
        int ask = appPreferences.askForFilters;
        appPreferences.askForFilters = 1;
        DialogSeam seam;
        seam.expect("ASKFORFILTER").press(IDCANCEL);
        chosenPath = sandbox.folder().file("hero.htm");
        // The entry has to agree with the extension in chosenPath: 4 goes with the filtered .htm
        // file here, 2 with the template below.
        chosenEntry = 4;
        command(IDM_SAVE_AS);
        appPreferences.askForFilters = ask;
        EXPECT_FALSE(sandbox.folder().exists("hero.htm"));
        EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
        EXPECT_EQ(sheet->kind, FILE_CHARSHEET);
    }
    chosenPath = sandbox.folder().file("hero.cst");
    chosenEntry = 2;
    command(IDM_SAVE_AS);
    EXPECT_TRUE(sandbox.folder().exists("hero.cst"));
    EXPECT_EQ(sheet->kind, FILE_TEMPLATE);
    EXPECT_STREQ(sheet->name, "hero.cst");
    EXPECT_EQ(std::string(sheet->path), chosenPath);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // A completed save also renames the sheet, and the window's caption has to follow.
    char caption[300] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "hero.cst");
}

}   // namespace
