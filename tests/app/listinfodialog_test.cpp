/*
 * Tests the dialog that edits a list's name, variable, header and formats, and the code that adds
 * and deletes a sheet's lists, using live windows and a saved file. The menu tests need no running
 * program: they build a Sheet or plain strings in memory and look at the menu texts made from
 * them. The fixture tests start the application on a copied character file, queue the answers to
 * coming dialogs in a DialogSeam, and then call the code that opens those dialogs, so the script
 * must be queued before the call. Results are read from the Sheet, from controls, or from the file
 * once it has been saved and opened again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/scriptmenu.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/listinfodialog.h"
#include "windows/lists/listwindow.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// The letters already taken come in through the used buffer and the letter picked is appended in
// lower case. "Skills" with "s" taken marks the k and leaves "sk". A requested 'L' is matched
// without regard to case and marks the first l. When the requested letter is not in the text, or
// when no letter is free as in "Sss", the first letter is marked and nothing is added to the
// buffer.
TEST(MenuTitle, MnemonicsPreferTheMenuCharacterThenTheFirstUnusedCharacter)
{
    struct Case {
        const char* text;
        char menuChar;
        const char* usedBefore;
        const char* expected;
        const char* usedAfter;
    } cases[] = {
        {"Spells", 0, "", "&Spells", "s"},  {"Skills", 0, "s", "S&kills", "sk"}, {"Skills", 'L', "", "Ski&lls", "l"},
        {"Skills", 'z', "", "&Skills", ""}, {"Sss", 0, "s", "&Sss", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The call both reads and extends this buffer, so each case gets its own copy with room to
        // grow.
        char used[16];
        strcpy(used, c.usedBefore);
        char out[64];
        makeMenuTitle(c.text, out, sizeof out, used, sizeof used, c.menuChar);
        EXPECT_STREQ(out, c.expected);
        EXPECT_STREQ(used, c.usedAfter);
    }
}

// Items claim their letters from the bottom of the menu upwards. Spells is handled first and takes
// s, so Skills above it has to move on to k and becomes "S&kills". Building from the top would
// give "&Skills" and "S&pells" instead.
TEST(DataMenu, EntriesAreBuiltLastToFirstSoTheLaterListChoosesFirst)
{
    Sheet sheet{};
    sheet.listCount = 2;
    strcpy(sheet.lists[0].name, "Skills");
    strcpy(sheet.lists[1].name, "Spells");
    sheet.dialogCount = 1;
    strcpy(sheet.dialogs[0].title, "Main");
    sheet.menuPositionCount = 4;
    // Each pair is a kind and an index. Going by the expected menu, {2, 0} is dialog 0 with id
    // 1700, {3, 0} is a separator, and {1, 0} and {1, 1} are lists 0 and 1 with ids 1800 and 1801.
    short positions[4][2] = {{2, 0}, {3, 0}, {1, 0}, {1, 1}};
    memcpy(sheet.menuPositions, positions, sizeof positions);
    HMENU bar = CreateMenu();
    // Every popup starts with one old item. If the rebuild appended without emptying the Data
    // popup first, the count below would be five instead of four.
    for (int i = 0; i < 4; i++) {
        HMENU popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, 9000 + i, "old");
        AppendMenuA(bar, MF_POPUP, (UINT_PTR)popup, "popup");
    }
    rebuildWindowMenu(&sheet, bar);
    HMENU data = GetSubMenu(bar, kDataMenuPosition);
    ASSERT_EQ(GetMenuItemCount(data), 4);
    const struct {
        UINT id;
        const char* text;
    } expected[] = {{1700, "&Main"}, {0, ""}, {1800, "S&kills"}, {1801, "&Spells"}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        char text[64] = "";
        GetMenuStringA(data, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(GetMenuItemID(data, i), expected[i].id);
        EXPECT_STREQ(text, expected[i].text);
    }
    EXPECT_TRUE(GetMenuState(data, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 0)), 1);   // other popups untouched
    // Destroying the bar destroys the popups attached to it as well, so they need no calls of
    // their own.
    DestroyMenu(bar);
}

// One list and one script entry must give three rows: the list, a separator that has no entry in
// menuPositions, and the script. The script's title is shown as it stands, without a mnemonic
// being put into it.
TEST(DataMenu, TheGameSystemsScriptMenusFollowASeparator)
{
    Sheet sheet{};
    sheet.listCount = 1;
    strcpy(sheet.lists[0].name, "Skills");
    sheet.menuPositionCount = 1;
    sheet.menuPositions[0][0] = 1;
    sheet.menuPositions[0][1] = 0;
    char title[] = "Roll Stats", file[] = "roll.scp";
    // The sheet reaches this entry through plain pointers to locals, so the entry and the game
    // system have to live until the menu is rebuilt.
    ScriptMenuEntry entry{nullptr, 0, title, file, nullptr};
    GameSystem gameSystem{};
    gameSystem.scriptMenus = &entry;
    gameSystem.scriptMenuCount = 1;
    sheet.gameSystem = &gameSystem;
    HMENU bar = CreateMenu();
    for (int i = 0; i < 4; i++)
        AppendMenuA(bar, MF_POPUP, (UINT_PTR)CreatePopupMenu(), "popup");
    rebuildWindowMenu(&sheet, bar);
    HMENU data = GetSubMenu(bar, kDataMenuPosition);
    ASSERT_EQ(GetMenuItemCount(data), 3);
    EXPECT_EQ(GetMenuItemID(data, 0), 1800u);
    EXPECT_TRUE(GetMenuState(data, 1, MF_BYPOSITION) & MF_SEPARATOR);
    char text[64] = "";
    GetMenuStringA(data, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Roll Stats");
    EXPECT_EQ(GetMenuItemID(data, 2), (UINT)IDM_SCRIPT_MENU_FIRST);
    DestroyMenu(bar);
}

// Without RW_SOURCE_DIR the folder is looked for under the current directory, so the tests then
// have to be run from the source root.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// The program with a copy of the party fixture open, so that it can be saved.
class ListInfo : public testing::Test {
protected:
    // The settings are written before startApplication so that they are in place when the program
    // starts. Only then is there a frame window for open() to use.
    void SetUp() override
    {
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        frame_ = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame_, nullptr);
        appState.applicationActive = 1;
        // The tests save into this file, so they work on a copy in the sandbox folder and the
        // shared fixture stays as it is.
        path_ = joinPath(sandbox.folder().path(), "party.chr");
        ASSERT_TRUE(CopyFileA(fixturePath("listwindow", "party.chr").c_str(), path_.c_str(), FALSE));
        // A fatal failure inside open() ends that method alone, but gtest still sees it after
        // SetUp and skips the test body.
        open();
    }
    // Child windows go before the frame. The frame is checked first because SetUp may have stopped
    // before there was one.
    void TearDown() override
    {
        closeAll();
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        // A WM_QUIT left in the thread's queue would end the message loop of the next test as soon
        // as it started, so it is taken out before the remaining messages are pumped.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
    }
    void open()
    {
        std::string path = path_;
        // Cleared first, so the check below proves that this call set the window and not an
        // earlier one.
        sheetWindow_ = nullptr;
        openFileByType(appState.frameWindow, path, nullptr, &sheetWindow_, false);
        pumpMessages();
        ASSERT_NE(sheetWindow_, nullptr);
        sheet_ = getWindowSheet(sheetWindow_);
        ASSERT_NE(sheet_, nullptr);
    }
    // Destroys the topmost MDI child until the client has none, looking it up afresh each round
    // because the previous one is gone. WM_MDIDESTROY destroys a child without sending it
    // WM_CLOSE, so code that answers WM_CLOSE does not run here.
    void closeAll()
    {
        while (appState.mdiClient && IsWindow(appState.mdiClient)) {
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
        }
        pumpMessages();
    }
    // Afterwards sheetWindow_ and sheet_ are those of the newly read file. Pointers to lists,
    // items or windows taken before the call must be fetched again.
    void saveAndReopen()
    {
        ASSERT_EQ(saveCharsheet(sheetWindow_, sheet_, false), 1);
        closeAll();
        open();
    }
    HWND rows(HWND window) { return GetDlgItem(window, IDC_LIST_ROWS); }

    // Declared first, so it is built before the other members and outlives them; it is still there
    // while TearDown closes the program.
    SettingsSandbox sandbox;
    HWND frame_ = nullptr;
    std::string path_;
    HWND sheetWindow_ = nullptr;
    Sheet* sheet_ = nullptr;
};

TEST_F(ListInfo, OkWithoutChangesLeavesTheSheetUnmodified)
{
    ASSERT_TRUE(openListWindow(sheet_, 0));
    HWND window = sheet_->lists[0].window;
    // Clears the changed flag after the window is open, so the last check sees just what the
    // dialog did.
    markSheetModified(sheet_, 0);
    DialogSeam seam;
    seam.expect("changeListInfo")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_LISTINFO_NAME), "Skills");
            EXPECT_EQ(controlText(dlg, IDC_LISTINFO_VARIABLE), "SkillPoints");
            EXPECT_EQ(controlText(dlg, IDC_LISTINFO_HEADER), "%0l!Name%-5r!Cost");
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_LISTINFO_ALTFORMATS, CB_GETCOUNT, 0, 0), 2);
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_LISTINFO_DIALOG, CB_GETCOUNT, 0, 0), 7);
        })
        .press(IDOK);
    // The dialog is modal, so SendMessage returns after the script has pressed OK, and the results
    // can be checked straight away.
    SendMessageA(window, WM_COMMAND, IDM_WINDOW_INFORMATION, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(sheet_->flags & SHEET_CHANGED);
}

// The first OK is refused because "spells" equals "Spells" when case is ignored, and the dialog
// stays up for a second try. "SKILLS" matches just the list being edited, which is left out of the
// comparison, yet it counts as a rename because the spelling differs.
TEST_F(ListInfo, ANameOfAnotherListIsRefusedButItsOwnNameInOtherCaseIsAllowed)
{
    SheetList* list = &sheet_->lists[0];
    DialogSeam seam;
    seam.expect("changeListInfo")
        .setText(IDC_LISTINFO_NAME, "spells")
        .press(IDOK)
        .setText(IDC_LISTINFO_NAME, "SKILLS")
        .press(IDOK);
    // The message appears in the middle of the dialog's script, between its two OK presses,
    // although it is queued after the whole script.
    seam.expectMessage("The list name spells conflicts with the list named Spells.").press(IDOK);
    EXPECT_EQ(runChangeListInfoDialog(nullptr, sheet_, list), LISTCHANGE_NAME);
    EXPECT_EQ(seam.messages()[0].title, "Name Already Used");
    EXPECT_STREQ(list->name, "SKILLS");
}

// The new name was typed but must stay in the control: neither the list's name nor its two formats
// may differ after Cancel, and no change flag may accompany the cancelled one.
TEST_F(ListInfo, CancelChangesNothingAndReturnsOnlyTheCancelledFlag)
{
    SheetList* list = &sheet_->lists[0];
    DialogSeam seam;
    seam.expect("changeListInfo").setText(IDC_LISTINFO_NAME, "Talents").press(IDCANCEL);
    EXPECT_EQ(runChangeListInfoDialog(nullptr, sheet_, list), LISTCHANGE_CANCELLED);
    EXPECT_STREQ(list->name, "Skills");
    ASSERT_NE(list->altFormats, nullptr);
    EXPECT_EQ(list->altFormats->count(), 2);
}

// Spells starts without a header, so its rows begin at the top of the window and lack the style
// that keeps a scroll bar visible. Giving it a header must change both while the window stays
// open.
TEST_F(ListInfo, AHeaderMovesTheRowsDownARenameRetitlesAndTheSheetIsModified)
{
    ASSERT_TRUE(openListWindow(sheet_, 1));
    HWND window = sheet_->lists[1].window;
    RECT before;
    GetWindowRect(rows(window), &before);
    EXPECT_FALSE(GetWindowLongA(rows(window), GWL_STYLE) & LBS_DISABLENOSCROLL);
    markSheetModified(sheet_, 0);
    DialogSeam seam;
    seam.expect("changeListInfo")
        .setText(IDC_LISTINFO_HEADER, "%0l!Spell")
        .setText(IDC_LISTINFO_NAME, "Charms")
        .press(IDOK);
    editListInfo(window, sheet_, &sheet_->lists[1]);
    RECT after;
    // The rows control is asked for again instead of being kept from before, so the check holds
    // whether the edit moves the list box or replaces it.
    GetWindowRect(rows(window), &after);
    EXPECT_GT(after.top, before.top);
    EXPECT_TRUE(GetWindowLongA(rows(window), GWL_STYLE) & LBS_DISABLENOSCROLL);
    char title[64];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Charms: party.chr");
    EXPECT_TRUE(sheet_->flags & SHEET_CHANGED);
}

TEST_F(ListInfo, TheChangeExpressionDefinesItsVariableAndRenamingTheVariableKeepsItsValue)
{
    SheetList* list = &sheet_->lists[0];
    DialogSeam seam;
    // In "watch=Nerve+1" the part before the equals sign names the variable that the expression
    // defines. The same OK also renames the list's own variable, and list->variable must then be
    // the symbol found under the new name.
    seam.expect("changeListInfo")
        .setText(IDC_LISTINFO_CHANGE_EXP, "watch=Nerve+1")
        .setText(IDC_LISTINFO_VARIABLE, "Talent")
        .press(IDOK);
    editListInfo(nullptr, sheet_, list);
    Variable* watch = findVariable(sheet_->symbols, "watch");
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(list->changeVariable, watch);
    EXPECT_NE(findVariable(sheet_->symbols, "Talent"), nullptr);
    EXPECT_EQ(list->variable, findVariable(sheet_->symbols, "Talent"));
    EXPECT_STREQ(list->variableName, "Talent");

    // Without a name the variable is named after the list's variable.
    free(list->changeExp);
    list->changeExp = _strdup("Nerve*2");
    bindListVariable(sheet_, list);
    ASSERT_NE(list->changeVariable, nullptr);
    char name[64];
    getVariableName(list->changeVariable, name, sizeof name);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix "Talent" and leaves the rest of the name open.
    EXPECT_EQ(std::string(name).rfind("Talent", 0), 0u) << name;
    // Binding again must also remove the variable that the previous expression defined.
    EXPECT_EQ(findVariable(sheet_->symbols, "watch"), nullptr);
}

// The list begins with two formats, the second being Detail. Adding puts the new one after the
// current first, giving three; deleting the first leaves the new one at 0 and Detail at 1. The
// counts in the combo box follow at once, while the list itself is looked at after OK.
TEST_F(ListInfo, AlternateFormatsAreAddedEditedAndDeletedOnTheCopyUntilOk)
{
    SheetList* list = &sheet_->lists[0];
    DialogSeam seam;
    seam.expect("changeListInfo")
        .inspect([](HWND dlg) { SendMessageA(dlg, WM_COMMAND, IDC_LISTINFO_ADD_FORMAT, 0); })
        .inspect([](HWND dlg) {
            HWND combo = GetDlgItem(dlg, IDC_LISTINFO_ALTFORMATS);
            EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
            EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);   // after the current one
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
            SendMessageA(dlg, WM_COMMAND, IDC_LISTINFO_DELETE_FORMAT, 0);
            EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
        })
        .press(IDOK);
    // This dialog opens inside the first one, during the message that asks for a new format. That
    // message returns when this script has pressed OK. An empty name is accepted.
    seam.expect("EditAltFormat").setText(IDC_ALTFORMAT_NAME, "").setText(IDC_ALTFORMAT_FORMAT, "^n ^e").press(IDOK);
    EXPECT_EQ(runChangeListInfoDialog(nullptr, sheet_, list), LISTCHANGE_OTHER);
    ASSERT_NE(list->altFormats, nullptr);
    ASSERT_EQ(list->altFormats->count(), 2);
    EXPECT_STREQ(list->altFormats->at(0).format, "^n ^e");
    EXPECT_STREQ(list->altFormats->at(1).name, "Detail");
}

TEST_F(ListInfo, ANewListIsSavedAndReadBackAndCancellingLeavesNothing)
{
    {
        // This seam ends with its block, so its script is finished before the second one is set
        // up.
        DialogSeam seam;
        seam.expect("changeListInfo").press(IDCANCEL);
        EXPECT_EQ(newSheetList(sheetWindow_, sheet_), -1);
        EXPECT_EQ(sheet_->listCount, 2);
        EXPECT_EQ(findVariable(sheet_->symbols, "variable"), nullptr);
    }
    markSheetModified(sheet_, 0);
    DialogSeam seam;
    seam.expect("changeListInfo")
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_LISTINFO_NAME), "Untitled List"); })
        .setText(IDC_LISTINFO_NAME, "Gear")
        .setText(IDC_LISTINFO_VARIABLE, "GearWeight")
        .press(IDOK);
    // The return value is the index of the new list, which equals the count before the call; a
    // cancelled call gives -1 and leaves the count alone.
    EXPECT_EQ(newSheetList(sheetWindow_, sheet_), 2);
    EXPECT_EQ(sheet_->listCount, 3);
    EXPECT_TRUE(sheet_->lists[2].flags & LIST_IN_USE);
    EXPECT_TRUE(sheet_->flags & SHEET_CHANGED);
    EXPECT_NE(findVariable(sheet_->symbols, "GearWeight"), nullptr);
    saveAndReopen();
    ASSERT_EQ(sheet_->listCount, 3);
    EXPECT_STREQ(sheet_->lists[2].name, "Gear");
    EXPECT_STREQ(sheet_->lists[2].variableName, "GearWeight");
}

// Each round accepts the dialog as it comes up and must get the next free index. Once the array is
// full a message takes the dialog's place and -1 comes back.
TEST_F(ListInfo, TwelveListsAreTheMost)
{
    for (int i = sheet_->listCount; i < maxSheetLists; i++) {
        DialogSeam seam;
        seam.expect("changeListInfo").press(IDOK);
        ASSERT_EQ(newSheetList(sheetWindow_, sheet_), i);
    }
    DialogSeam seam;
    seam.expectMessage("Too many lists").press(IDOK);
    EXPECT_EQ(newSheetList(sheetWindow_, sheet_), -1);
    EXPECT_EQ(sheet_->listCount, maxSheetLists);
}

// Lists sit in an array inside the sheet, so deleting slot 0 shifts Spells from slot 1 into it.
// Whatever refers to a list by index or address has to follow: the window's index, the items' back
// pointers and the window's own lookup. A list whose window is open is refused with a message.
TEST_F(ListInfo, DeletingAListMovesTheLaterOnesDownWithTheirWindowsAndIsSaved)
{
    ASSERT_TRUE(openListWindow(sheet_, 0));
    {
        DialogSeam seam;
        seam.expectMessage("Error -- freeing open list window").press(IDOK);
        deleteSheetList(sheet_, 0);
        EXPECT_EQ(sheet_->listCount, 2);
    }
    // The window has to be gone before the second attempt, or the deletion would be refused again.
    SendMessageA(sheet_->lists[0].window, WM_CLOSE, 0, 0);
    pumpMessages();
    ASSERT_TRUE(openListWindow(sheet_, 1));
    HWND spells = sheet_->lists[1].window;
    deleteSheetList(sheet_, 0);
    ASSERT_EQ(sheet_->listCount, 1);
    EXPECT_STREQ(sheet_->lists[0].name, "Spells");
    EXPECT_EQ(sheet_->lists[0].window, spells);
    EXPECT_EQ(getWindowIndex(spells), 0);
    // Items point back at their list, so after the move this must be the address of slot 0 and not
    // the old slot 1.
    EXPECT_EQ(sheet_->lists[0].items->list, &sheet_->lists[0]);
    SheetList* shown = nullptr;
    EXPECT_EQ(getWindowList(spells, &shown), sheet_);
    EXPECT_EQ(shown, &sheet_->lists[0]);
    // The slot left over at the end is cleared, so no second Spells stays behind in it.
    EXPECT_EQ(sheet_->lists[1].name[0], 0);
    // The window still paints its moved list's rows.
    auto* first = reinterpret_cast<Item*>(SendMessageA(rows(spells), LB_GETITEMDATA, 0, 0));
    EXPECT_STREQ(first->name, "Kindle");

    // The Data menu is renumbered by the menu's own editor; here it keeps its dialog.
    sheet_->menuPositionCount = 1;
    markSheetModified(sheet_, 1);
    saveAndReopen();
    ASSERT_EQ(sheet_->listCount, 1);
    EXPECT_STREQ(sheet_->lists[0].name, "Spells");
}

}   // namespace
