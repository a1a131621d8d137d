/*
 * Runs the program with sheets open and checks the menu bar on its frame window: which menu is
 * shown, what its popups hold, which entries are gray and what chosen commands do. A test opens
 * sandbox copies of sheets, sends commands to the frame as a menu would, pumps messages and then
 * reads the menus back through Win32 calls. The sheet windows share one menu handle, so the tests
 * switch windows and look at that handle again. The members window and sheet describe the sheet
 * opened last; a test with two sheets keeps the first one's handles itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/frame/frame.h"
#include "windows/frame/windowmenu.h"
#include "windows/lists/listformat.h"

namespace {

// The item is a position unless MF_BYCOMMAND is passed. The buffer starts empty, so an entry
// without text, such as a separator, gives an empty string.
std::string menuText(HMENU menu, UINT item, UINT flag = MF_BYPOSITION)
{
    char text[200] = "";
    GetMenuStringA(menu, item, text, sizeof text, flag);
    return text;
}

bool holds(HMENU menu, UINT id)
{
    // The search goes depth first and stops at the first match. An entry that opens a submenu is
    // searched inside and its own id is not compared.
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub ? holds(sub, id) : GetMenuItemID(menu, i) == id)
            return true;
    }
    return false;
}
// The position of the menu bar's popup that holds the command, at any depth; -1 if none.
int popupHolding(HMENU bar, UINT id)
{
    // A command placed directly on the bar is passed over, and if two popups hold the id the
    // leftmost one is returned.
    for (int i = 0; i < GetMenuItemCount(bar); i++)
        if (HMENU sub = GetSubMenu(bar, i); sub && holds(sub, id))
            return i;
    return -1;
}

// With MF_BYCOMMAND the lookup also goes down into submenus, so callers can pass the whole menu
// bar. An id found nowhere gives a state with all bits set and so reads as gray too.
bool grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// The key a menu text names after its tab ("Ctrl+Shift+F7", "Ins", "Alt+Enter").
ACCEL keyOfHint(const std::string& hint)
{
    ACCEL key = {FVIRTKEY, 0, 0};
    std::string rest = hint;
    // Each prefix is tried once, in this order. "Ctrl+Shift+F7" loses "Ctrl+", then "Shift+", and
    // leaves "F7" with both flags set; "Shift+Ctrl+F7" would keep its "Ctrl+" and match no key
    // name below.
    for (auto [prefix, flag] : {std::pair{"Ctrl+", FCONTROL}, std::pair{"Shift+", FSHIFT}, std::pair{"Alt+", FALT}}) {
        if (rest.rfind(prefix, 0) == 0) {
            key.fVirt |= flag;
            rest = rest.substr(strlen(prefix));
        }
    }
    // The length is tested first, so a lone "F" is the letter and not a function key. Capital
    // letters and digits equal their virtual-key codes; "F7" gives VK_F1 + 7 - 1, which is VK_F7.
    if (rest.size() == 1)
        key.key = (WORD)rest[0];
    else if (rest[0] == 'F')
        key.key = (WORD)(VK_F1 + atoi(rest.c_str() + 1) - 1);
    else if (rest == "Ins")
        key.key = VK_INSERT;
    else if (rest == "Delete")
        key.key = VK_DELETE;
    else if (rest == "Enter")
        key.key = VK_RETURN;
    else if (rest == "Up")
        key.key = VK_UP;
    else if (rest == "Down")
        key.key = VK_DOWN;
    // A name not listed above leaves the key code 0.
    return key;
}

std::vector<ACCEL> accelerators(HACCEL table)
{
    // Called without a buffer, the function returns the number of entries, which sizes the vector
    // for the second call.
    std::vector<ACCEL> keys((size_t)CopyAcceleratorTableA(table, nullptr, 0));
    CopyAcceleratorTableA(table, keys.data(), (int)keys.size());
    return keys;
}

// Adds to the fixture the opening of sheets from other fixture folders and the sending of menu
// commands.
class SheetMenu : public SheetFixture {
protected:
    HWND openCopy(const char* topic, const char* name)
    {
        // Written to the sandbox, so a test that saves the sheet leaves the source fixture as it
        // was.
        sandbox.folder().write(name, readWholeFile(fixturePath(topic, name)));
        // Replaces the window and sheet of an earlier call. When opening fails both become null,
        // which is why callers assert on the result.
        window = open(sandbox.folder().file(name));
        sheet = window ? getWindowSheet(window) : nullptr;
        return window;
    }
    HWND openCrew() { return openCopy("sheetmenu", "crew.chr"); }
    // This hides the inherited shown that takes a field; inside this class that one needs the
    // SheetFixture:: qualifier.
    HMENU shown() { return GetMenu(frame); }
    HWND activeChild() { return (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0); }
    void choose(UINT id)
    {
        // A zero high word and a zero lParam mark the command as coming from a menu. It is sent
        // even if the entry is gray, and the pump afterwards handles what the command posted.
        SendMessageA(frame, WM_COMMAND, id, 0);
        pumpMessages();
    }
    struct Entry {
        std::string text;
        UINT id;
    };
    static std::vector<Entry> entries(HMENU popup)
    {
        std::vector<Entry> all;
        // A popup entry has no command id and is stored with (UINT)-1.
        for (int i = 0; i < GetMenuItemCount(popup); i++)
            all.push_back({menuText(popup, (UINT)i), GetMenuItemID(popup, i)});
        return all;
    }
};

TEST_F(SheetMenu, AnActiveSheetWindowPutsTheSheetMenuOnTheFrameWithItsPopupsInPlace)
{
    EXPECT_EQ(shown(), frameResources.frameMenu);
    ASSERT_NE(openCrew(), nullptr);
    HMENU menu = shown();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, frameResources.sheetMenu);

    const char* titles[] = {"&File", "&Edit", "&Utilities", "&Data", "&Tools", "&Modify", "&Window", "&Help"};
    ASSERT_EQ(GetMenuItemCount(menu), (int)std::size(titles));
    for (int i = 0; i < (int)std::size(titles); i++)
        EXPECT_EQ(menuText(menu, (UINT)i), titles[i]) << i;

    // Each row pairs a command with the position of its popup in titles. Position 3, Data, has no
    // row, since its entries depend on the sheet and have a test of their own.
    struct {
        UINT id;
        int popup;
    } const placed[] = {
        {IDM_FILE_SAVE, 0},
        {IDM_SAVE_AS, 0},
        {IDM_SAVE_ALL, 0},
        {IDM_FILE_CLOSE, 0},
        {IDM_PRINT_TEMPLATE, 0},
        {IDM_ASSOCIATED_FILES, 0},
        {IDM_UNDO, 1},
        {IDM_FILTER_COPY, 1},
        {IDM_SEARCH, 1},
        {IDM_NOTES, 2},
        {IDM_RECALCULATE, 2},
        {IDM_DETAILS, 2},
        {IDM_SELECT_ITEM, 4},
        {IDM_SORT, 4},
        {IDM_RESET_ALL_FIELDS, 4},
        {IDM_LIST_FORMAT_DEFAULT, 4},
        {IDM_MODIFY_DIALOG_FIELDS, 5},
        {IDM_WINDOW_INFORMATION, 5},
        {IDM_DATA_MENU, 5},
        {IDM_OPEN_ALL, 6},
        {IDM_PACK_WINDOWS, 6},
        {IDM_OVERLAP_WINDOWS, 6},
        {IDM_HELP_GAME_SYSTEM, 7},
        {IDM_ITEM_INFO, 7},
    };
    for (const auto& p : placed)
        EXPECT_EQ(popupHolding(menu, p.id), p.popup) << p.id;

    // The List Format submenu found at start-up is the one under Tools, "Default" first.
    HMENU formats = frameResources.listFormats;
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats, findSubmenuByFirstId(GetSubMenu(menu, kSheetToolsMenuIndex), IDM_LIST_FORMAT_DEFAULT));
    EXPECT_EQ(menuText(formats, 0), "Default");

    // The Window popup is the MDI window list: the sheet's window is listed there.
    HMENU windows = GetSubMenu(menu, kSheetWindowMenuIndex);
    // Windows appends the MDI children at the end of the window list and puts a number before each
    // title, so the name is searched for within the text.
    int last = GetMenuItemCount(windows) - 1;
    EXPECT_GE(GetMenuItemID(windows, last), (UINT)IDM_FIRST_MDI_CHILD);
    EXPECT_NE(menuText(windows, (UINT)last).find("crew.chr"), std::string::npos);
}

TEST_F(SheetMenu, EveryKeyNamedInTheMenuIsTheAcceleratorOfThatCommand)
{
    ASSERT_NE(openCrew(), nullptr);
    // The two tables are pooled: a hint is satisfied by an entry in either one.
    std::vector<ACCEL> keys = accelerators(frameResources.editAccel);
    for (const ACCEL& k : accelerators(frameResources.listAccel))
        keys.push_back(k);
    int hints = 0;
    // A lambda cannot call itself by name, so it receives itself as self to descend into submenus.
    auto check = [&](auto&& self, HMENU menu) -> void {
        for (int i = 0; i < GetMenuItemCount(menu); i++) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                self(self, sub);
                continue;
            }
            std::string text = menuText(menu, (UINT)i);
            size_t tab = text.find('\t');
            if (tab == std::string::npos)
                continue;
            hints++;
            ACCEL wanted = keyOfHint(text.substr(tab + 1));
            UINT id = GetMenuItemID(menu, i);
            bool found = false;
            // FNOINVERT is masked out because it is not part of the key combination. The command
            // id must match too, so a key bound to another command does not count.
            for (const ACCEL& k : keys)
                found |= k.key == wanted.key && (k.fVirt & ~FNOINVERT) == wanted.fVirt && k.cmd == id;
            EXPECT_TRUE(found) << text << " (" << id << ")";
        }
    };
    check(check, frameResources.sheetMenu);
    // Without a lower bound the test would pass on a menu that names no keys at all.
    EXPECT_GT(hints, 20);
}

TEST_F(SheetMenu, TheDataPopupListsTheSheetsDialogsAndListsAndOpensThem)
{
    ASSERT_NE(openCrew(), nullptr);
    HMENU menu = shown();
    HMENU data = GetSubMenu(menu, 3);
    ASSERT_NE(data, nullptr);
    // Mnemonics are chosen from the last entry up: Spells takes the S before Stash. The
    // game system's script menus follow, after a separator.
    auto expectEntries = [&] {
        std::vector<Entry> all = entries(data);
        // A failed assertion leaves only this lambda, but it keeps the indexing below within
        // bounds.
        ASSERT_EQ(all.size(), 7u);
        EXPECT_EQ(all[0].text, "&Main");
        EXPECT_EQ(all[0].id, (UINT)IDM_DATA_DIALOG_FIRST);
        EXPECT_EQ(GetMenuState(data, 1, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
        // With S taken by Spells, Stash falls back to its next letter, T.
        EXPECT_EQ(all[2].text, "S&tash");
        EXPECT_EQ(all[2].id, (UINT)IDM_DATA_LIST_FIRST);
        EXPECT_EQ(all[3].text, "&Spells");
        EXPECT_EQ(all[3].id, (UINT)IDM_DATA_LIST_FIRST + 1);
        // Extra stands after the lists but keeps its dialog number: it is dialog 1, so its id is
        // the first dialog id plus 1.
        EXPECT_EQ(all[4].text, "&Extra");
        EXPECT_EQ(all[4].id, (UINT)IDM_DATA_DIALOG_FIRST + 1);
        EXPECT_EQ(GetMenuState(data, 5, MF_BYPOSITION) & MF_SEPARATOR, (UINT)MF_SEPARATOR);
        EXPECT_EQ(all[6].text, "&Drills");
        EXPECT_NE(GetSubMenu(data, 6), nullptr);
    };
    expectEntries();

    // Chosen through the frame, as the menu sends them: each window keeps the menu.
    choose(IDM_DATA_LIST_FIRST + 1);
    // The offset from the first list id is the index into lists, so the command sent above must
    // open list 1.
    HWND spells = sheet->lists[1].window;
    ASSERT_NE(spells, nullptr);
    EXPECT_EQ(activeChild(), spells);
    EXPECT_EQ(shown(), frameResources.sheetMenu);
    expectEntries();

    choose(IDM_DATA_DIALOG_FIRST + 1);
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_EQ(activeChild(), sheet->dialogs[1].window);
    EXPECT_EQ(shown(), frameResources.sheetMenu);
    expectEntries();

    choose(IDM_NOTES);
    ASSERT_NE(sheet->notesWindow, nullptr);
    EXPECT_EQ(activeChild(), sheet->notesWindow);
    EXPECT_EQ(shown(), frameResources.sheetMenu);
    expectEntries();
}

TEST_F(SheetMenu, TheDataPopupFollowsTheSheetWhoseWindowIsActive)
{
    DialogSeam seam;   // unchanged sheets close without a question
    ASSERT_NE(openCrew(), nullptr);
    // Kept here because the second openCopy overwrites window and sheet.
    HWND crew = window;
    Sheet* crewSheet = sheet;
    choose(IDM_DATA_LIST_FIRST);
    HWND stash = crewSheet->lists[0].window;
    ASSERT_NE(stash, nullptr);
    ASSERT_NE(openCopy("fieldcommit", "fields.chr"), nullptr);
    HWND fields = window;
    auto dataTexts = [&] {
        std::vector<std::string> texts;
        for (const Entry& entry : entries(GetSubMenu(shown(), 3)))
            texts.push_back(entry.text);
        return texts;
    };
    // Taken while the newly opened sheet is active, as the reference for its later turn in the
    // loop.
    std::vector<std::string> fieldsEntries = dataTexts();
    // Coming from another sheet's window, the popup is the crew's again, whichever of its
    // windows is activated, and the other sheet's when it is active once more.
    for (HWND activating : {stash, crew, fields, crew}) {
        // The order covers a change from the other sheet to a list window, a change between two
        // windows of one sheet, and both directions between the sheets.
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)activating, 0);
        pumpMessages();
        EXPECT_EQ(shown(), frameResources.sheetMenu);
        std::vector<std::string> texts = dataTexts();
        if (activating == fields) {
            EXPECT_EQ(texts, fieldsEntries);
        } else {
            ASSERT_EQ(texts.size(), 7u);
            EXPECT_EQ(texts[2], "S&tash");
        }
    }
    // The loop ends on the crew's window, so this compares the two sheets' popups. If they were
    // equal, the checks in the loop could not tell them apart.
    EXPECT_NE(fieldsEntries, dataTexts());
    for (HWND closing : {fields, crew}) {
        SendMessageA(closing, WM_CLOSE, 0, 0);
        pumpMessages();
    }
    EXPECT_EQ(shown(), frameResources.frameMenu);
}

TEST_F(SheetMenu, TheGameSystemsShortcutKeysAreCurrentWhileItsSheetIsActive)
{
    DialogSeam seam;   // unchanged sheets close without a question
    ASSERT_NE(openCrew(), nullptr);
    GameSystem* gameSystem = sheet->gameSystem;
    ASSERT_NE(gameSystem, nullptr);
    // A table with the single key Ctrl+R, bound to the first script menu command, gives a handle
    // that can be recognised later.
    ACCEL key{FVIRTKEY | FCONTROL, 'R', (WORD)IDM_SCRIPT_MENU_FIRST};
    HACCEL keys = CreateAcceleratorTableA(&key, 1);
    HACCEL kept = gameSystem->accelerators;
    gameSystem->accelerators = keys;
    HWND crew = window;
    // The new handle was set while the crew's window was already active. Opening a second sheet
    // takes the activation away, so that activating the crew again is a real change that must pick
    // the handle up.
    ASSERT_NE(openCopy("fieldcommit", "fields.chr"), nullptr);
    HWND other = window;
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)crew, 0);
    pumpMessages();
    EXPECT_EQ(appState.gameSystemAccelerators, keys);
    for (HWND closing : {other, crew}) {
        SendMessageA(closing, WM_CLOSE, 0, 0);
        pumpMessages();
    }
    EXPECT_EQ(appState.gameSystemAccelerators, nullptr);
    // The game system outlives the window; it gets back what it had.
    gameSystem->accelerators = kept;
    // Destroyed last, when the game system no longer refers to it and the windows that used it are
    // closed.
    DestroyAcceleratorTable(keys);
}

TEST_F(SheetMenu, TheFramesMenuComesBackWhenTheLastSheetWindowCloses)
{
    DialogSeam seam;   // unchanged sheets close without a question
    auto expectFrameMenu = [&] {
        EXPECT_EQ(activeChild(), nullptr);
        EXPECT_EQ(shown(), frameResources.frameMenu);
        // Its Window popup is the window list again, and lists nothing now.
        HMENU windows = GetSubMenu(shown(), kFrameWindowMenuIndex);
        // A popup entry would report (UINT)-1 and fail this comparison as well, so only plain
        // commands below the child ids pass.
        for (int i = 0; i < GetMenuItemCount(windows); i++)
            EXPECT_LT(GetMenuItemID(windows, i), (UINT)IDM_FIRST_MDI_CHILD);
    };
    auto close = [&](HWND closing) {
        SendMessageA(closing, WM_CLOSE, 0, 0);
        pumpMessages();
        ASSERT_FALSE(IsWindow(closing));
    };

    ASSERT_NE(openCrew(), nullptr);
    HWND crew = window;
    ASSERT_NE(openCopy("fieldcommit", "fields.chr"), nullptr);
    // At this point window is the second sheet, and the crew's is expected to become active in its
    // place.
    close(window);
    EXPECT_EQ(activeChild(), crew);
    EXPECT_EQ(shown(), frameResources.sheetMenu);
    close(crew);
    expectFrameMenu();

    // The same when the sheet goes while one of its list windows is the active one.
    ASSERT_NE(openCrew(), nullptr);
    choose(IDM_DATA_LIST_FIRST);
    ASSERT_EQ(activeChild(), sheet->lists[0].window);
    // Opening the list did not change window, so this closes the sheet's main window while its
    // list window is active.
    close(window);
    expectFrameMenu();
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(SheetMenu, SaveChosenFromTheMenuWritesTheSheet)
{
    ASSERT_NE(openCrew(), nullptr);
    // Moving the focus away commits the text, which is what marks the sheet as changed.
    enter("Base", "12");
    ASSERT_TRUE(sheet->flags & SHEET_CHANGED);
    DialogSeam seam;
    choose(IDM_FILE_SAVE);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    std::string written = readWholeFile(sandbox.folder().file("crew.chr"));
    EXPECT_NE(written.find("12"), std::string::npos);
    // The quotes belong to the search, so a 10 inside a longer number does not count.
    EXPECT_EQ(written.find("\"10\""), std::string::npos);

    // From a list window of the sheet the same command saves the same sheet.
    choose(IDM_DATA_LIST_FIRST);
    ASSERT_EQ(activeChild(), sheet->lists[0].window);
    // Sets the changed state directly, without an edit, so that the save from the list window has
    // something to clear.
    markSheetModified(sheet, 1);
    choose(IDM_FILE_SAVE);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(SheetMenu, EachWindowSetsTheStatesOfTheSharedMenuAgain)
{
    ASSERT_NE(openCrew(), nullptr);
    HMENU menu = frameResources.sheetMenu;
    // Windows sends this message when the user is about to open the menu. The tests send it
    // themselves after each change of window, before reading the states.
    auto initMenu = [&] { SendMessageA(frame, WM_INITMENU, (WPARAM)menu, 0); };

    SetFocus(field("Base")->window);
    initMenu();
    EXPECT_TRUE(grayed(menu, IDM_SORT));
    EXPECT_TRUE(grayed(menu, IDM_SELECT_ALL));
    EXPECT_FALSE(grayed(menu, IDM_RESET_FIELD));
    EXPECT_TRUE(grayed(menu, IDM_SELECT_FROM_MASTER));
    EXPECT_TRUE(grayed(menu, IDM_RELOAD_SHEET_SCRIPT));
    EXPECT_TRUE(grayed(menu, IDM_HELP_GAME_SYSTEM));   // the sheet names no help file
    EXPECT_TRUE(grayed(menu, IDM_LIST_FORMAT_DEFAULT));

    // The Stash list has an item: its window enables the list commands it carries out
    // and greys the field commands ...
    choose(IDM_DATA_LIST_FIRST);
    ASSERT_EQ(activeChild(), sheet->lists[0].window);
    initMenu();
    EXPECT_FALSE(grayed(menu, IDM_LIST_SUMMARY));
    EXPECT_FALSE(grayed(menu, IDM_SORT));
    EXPECT_FALSE(grayed(menu, IDM_SELECT_ALL));
    EXPECT_TRUE(grayed(menu, IDM_RESET_FIELD));

    // ... and the sheet window, active again, greys them once more.
    choose(IDM_DATA_DIALOG_FIRST);
    // The first dialog's command brings back the sheet's own window and does not open another.
    ASSERT_EQ(activeChild(), window);
    initMenu();
    EXPECT_TRUE(grayed(menu, IDM_LIST_SUMMARY));
    EXPECT_TRUE(grayed(menu, IDM_SORT));
}

// A list command the list window carries out runs from the menu: List Summary shows
// the list's counts.
TEST_F(SheetMenu, ListSummaryFromTheMenuShowsTheActiveListsSummary)
{
    ASSERT_NE(openCrew(), nullptr);
    choose(IDM_DATA_LIST_FIRST);
    ASSERT_EQ(activeChild(), sheet->lists[0].window);
    DialogSeam seam;
    // The answer must be queued beforehand, because choose does not return until the command has
    // been handled, dialog included.
    seam.expect("listSummaryDlg").press(IDOK);
    choose(IDM_LIST_SUMMARY);
    // Nothing left pending means the expected dialog did come up and was answered.
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
