/*
 * Runs a table of commands through real hidden windows and checks which handler ran and how menu
 * items end up. WM_COMMAND goes to runCommand and WM_INITMENUPOPUP to updateMenuCommands, and the
 * predicates in the table answer from the state of the window they are given. Handlers just append
 * a name to that state, and an id that runCommand turns down is noted before the default procedure
 * gets it, so two vectors tell what became of a message. The state is found through GWLP_USERDATA,
 * which must be set before either message is sent. Two windows share one table, which shows that
 * results depend on the window asked about.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "windows/frame/commandtable.h"

namespace {

// The four command ids are consecutive, so IdSave - 1 is 41000 and belongs to nothing here. All
// ids fit in 16 bits, as they must to come through LOWORD(wParam) unchanged.
enum : UINT {
    IdSave = 41001,
    IdPrint = 41002,
    IdGrid = 41003,
    IdDelete = 41004,
    IdForeignGreyed = 41101,   // in the menu but in no table
    IdForeignChecked = 41102,
};

// What one test window knows and what happened to it; it lives with the window
// (GWLP_USERDATA), as a sheet window's state will.
struct WindowState {
    // With these defaults every command of testCommands is enabled and Grid is unchecked.
    bool canSave = true;
    bool hasSelection = true;
    bool gridShown = false;
    std::vector<std::string> ran;    // names of the commands run for this window
    std::vector<UINT> fellThrough;   // WM_COMMAND ids left to the default procedure
};

// Dereferences the user data without a check, so it may be called only once CommandWindow's
// constructor has stored the pointer.
WindowState& stateOf(HWND window) { return *reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

void saveSheet(HWND w) { stateOf(w).ran.push_back("save"); }
void printSheet(HWND w) { stateOf(w).ran.push_back("print"); }
void toggleGrid(HWND w) { stateOf(w).ran.push_back("grid"); }
void deleteRow(HWND w) { stateOf(w).ran.push_back("delete"); }
bool canSave(HWND w) { return stateOf(w).canSave; }
bool hasSelection(HWND w) { return stateOf(w).hasSelection; }
bool gridShown(HWND w) { return stateOf(w).gridShown; }

// A null third field means the command is enabled at all times; a null fourth means an update
// leaves the item's check mark as it finds it.
const Command testCommands[] = {
    {IdSave, saveSheet, canSave, nullptr},
    {IdPrint, printSheet, nullptr, nullptr},
    {IdGrid, toggleGrid, nullptr, gridShown},
    {IdDelete, deleteRow, hasSelection, nullptr},
};

// Written as the program's windows write theirs.
LRESULT CALLBACK commandWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // The high word of wParam is a notification code and must not reach the lookup. A false
        // result covers both an unknown id and a disabled command, and both go on to the default
        // procedure.
        if (runCommand(testCommands, hwnd, LOWORD(wParam)))
            return 0;
        stateOf(hwnd).fellThrough.push_back(LOWORD(wParam));
        break;
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window menu, whose items belong to the default procedure.
        if (!HIWORD(lParam)) {
            updateMenuCommands((HMENU)wParam, testCommands, hwnd);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char* commandWindowClass()
{
    // The class is registered once for the process, since a second registration under the same
    // name fails. If the first attempt fails the flag stays false and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = commandWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RwCommandTableTest";
        registered = RegisterClassA(&wc) != 0;
    }
    return "RwCommandTableTest";
}

// A hidden window of the test class with its own state, destroyed with the test.
struct CommandWindow {
    WindowState state;
    HWND hwnd;
    CommandWindow()
    {
        hwnd = CreateWindowA(commandWindowClass(), "commands", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
        // Done after creation, so messages sent while the window is being made find no state yet;
        // the procedure touches the state for just two messages, neither of which belongs to
        // creation.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    }
    ~CommandWindow() { DestroyWindow(hwnd); }
    // The window holds the address of this object's state and the destructor destroys the window,
    // so a copy would point at the wrong state and destroy the window twice.
    CommandWindow(const CommandWindow&) = delete;
    CommandWindow& operator=(const CommandWindow&) = delete;

    // SendMessageA returns after the procedure has finished, so the vectors can be checked at
    // once.
    void command(UINT id) { SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

class CommandTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(a.hwnd, nullptr);
        ASSERT_NE(b.hwnd, nullptr);
    }
    CommandWindow a;
    CommandWindow b;
};

TEST_F(CommandTableTest, wmCommandRunsOnlyTheHandlerOfItsIdForTheWindowItWasSentTo)
{
    struct Row {
        UINT id;
        const char* name;
    };
    const Row rows[] = {{IdSave, "save"}, {IdPrint, "print"}, {IdGrid, "grid"}, {IdDelete, "delete"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        a.state.ran.clear();
        a.command(row.id);
        // Comparing the whole vector shows that one handler ran and ran once. fellThrough is not
        // cleared between rows, so its check covers the earlier rows as well.
        EXPECT_EQ(a.state.ran, std::vector<std::string>{row.name});
        EXPECT_TRUE(a.state.fellThrough.empty());
        EXPECT_TRUE(b.state.ran.empty());
    }
}

TEST_F(CommandTableTest, disabledCommandDoesNotRunAndIsLeftToTheDefaultProcedure)
{
    a.state.canSave = false;
    a.state.hasSelection = false;
    a.command(IdSave);
    a.command(IdDelete);
    EXPECT_TRUE(a.state.ran.empty());
    EXPECT_EQ(a.state.fellThrough, (std::vector<UINT>{IdSave, IdDelete}));
    // Called directly, past the window procedure, so this refusal adds nothing to fellThrough.
    EXPECT_FALSE(runCommand(testCommands, a.hwnd, IdSave));

    // Whether a command is enabled is asked of the window it is for.
    b.command(IdSave);
    EXPECT_EQ(b.state.ran, std::vector<std::string>{"save"});
    EXPECT_TRUE(a.state.ran.empty());

    // The predicate is asked on each run: the same table entry that was refused above now runs.
    a.state.canSave = true;
    EXPECT_TRUE(runCommand(testCommands, a.hwnd, IdSave));
    EXPECT_EQ(a.state.ran, std::vector<std::string>{"save"});
}

TEST_F(CommandTableTest, unknownIdsAreNotHandled)
{
    // Zero, an id just below the table, one from elsewhere and the largest value a low word can
    // hold.
    const UINT ids[] = {0, IdForeignGreyed, IdSave - 1, 0xFFFF};
    for (UINT id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(findCommand(testCommands, id), nullptr);
        EXPECT_FALSE(runCommand(testCommands, a.hwnd, id));
        a.command(id);
    }
    EXPECT_TRUE(a.state.ran.empty());
    EXPECT_EQ(a.state.fellThrough, (std::vector<UINT>(std::begin(ids), std::end(ids))));
    EXPECT_FALSE(runCommand({}, a.hwnd, IdSave));
}

TEST(FindCommand, givesTheFirstEntryOfTheId)
{
    const Command table[] = {
        {IdSave, saveSheet, nullptr, nullptr},
        {IdPrint, printSheet, nullptr, nullptr},
        {IdSave, deleteRow, nullptr, nullptr},
    };
    // Addresses are compared, so the result must point into the caller's table. The third entry
    // repeats IdSave with another handler and must not be picked.
    EXPECT_EQ(findCommand(table, IdSave), &table[0]);
    EXPECT_EQ(findCommand(table, IdPrint), &table[1]);
    EXPECT_EQ(findCommand({}, IdSave), nullptr);
}

// A popup as a window's menu will have them: commands at the top, in a submenu and in a
// submenu of that, one command in two places, separators and items no table knows.
struct TestMenu {
    HMENU popup = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    HMENU deeper = CreatePopupMenu();
    TestMenu()
    {
        // The tests address items by position: in popup, Save is 0, the separator 1, the More
        // submenu 4, Grid 5 and Print 6.
        AppendMenuA(popup, MF_STRING, IdSave, "&Save");
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popup, MF_STRING | MF_GRAYED, IdForeignGreyed, "Foreign greyed");
        AppendMenuA(popup, MF_STRING | MF_CHECKED, IdForeignChecked, "Foreign checked");
        AppendMenuA(popup, MF_POPUP, (UINT_PTR)more, "&More");
        AppendMenuA(popup, MF_STRING, IdGrid, "&Grid");
        // Print starts greyed and checked, so an update has to enable it and still keep the mark.
        AppendMenuA(popup, MF_STRING | MF_GRAYED | MF_CHECKED, IdPrint, "&Print");
        AppendMenuA(more, MF_STRING, IdDelete, "&Delete");
        AppendMenuA(more, MF_POPUP, (UINT_PTR)deeper, "D&eeper");
        AppendMenuA(deeper, MF_STRING | MF_GRAYED, IdPrint, "&Print");
        AppendMenuA(deeper, MF_STRING, IdSave, "&Save");
    }
    ~TestMenu() { DestroyMenu(popup); }   // destroys its submenus too
    TestMenu(const TestMenu&) = delete;
    TestMenu& operator=(const TestMenu&) = delete;
};

UINT itemState(HMENU menu, int pos)
{
    // Items are read by position because Save and Print each occur twice and a separator has no id
    // of its own. If the call fails, the expectation reports it and the state reads as zero.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    EXPECT_TRUE(GetMenuItemInfoA(menu, (UINT)pos, TRUE, &info));
    return info.fState;
}

void expectItem(int line, HMENU menu, int pos, bool greyed, bool checked)
{
    SCOPED_TRACE(testing::Message() << "item at position " << pos << ", line " << line);
    UINT state = itemState(menu, pos);
    EXPECT_EQ((state & (MF_GRAYED | MF_DISABLED)) != 0, greyed);
    EXPECT_EQ((state & MF_CHECKED) != 0, checked);
}
// Passes on the line of the caller; otherwise every failure would point into expectItem.
#define EXPECT_ITEM(menu, pos, greyed, checked) expectItem(__LINE__, menu, pos, greyed, checked)

TEST_F(CommandTableTest, initMenuPopupGreysAndChecksEveryItemOfTheTableAtAnyDepth)
{
    TestMenu menu;
    // Raw states taken before any update, to be compared bit for bit after each one.
    UINT separator = itemState(menu.popup, 1);
    UINT foreignGreyed = itemState(menu.popup, 2);
    UINT foreignChecked = itemState(menu.popup, 3);
    UINT moreItem = itemState(menu.popup, 4);
    UINT deeperItem = itemState(menu.more, 1);

    a.state = {.canSave = false, .hasSelection = false, .gridShown = true};
    b.state = {.canSave = true, .hasSelection = true, .gridShown = false};
    // Updated for one window, then the other and back, so every item goes both ways and
    // each update reads the state of the window it was asked for.
    CommandWindow* const windows[] = {&a, &b, &a};
    for (CommandWindow* w : windows) {
        const WindowState& s = w->state;
        SCOPED_TRACE(w == &a ? "window a" : "window b");
        // Only the top popup is sent, so the items of both submenus must be reached from it. The
        // FALSE in the high word says it is not the window menu.
        SendMessageA(w->hwnd, WM_INITMENUPOPUP, (WPARAM)menu.popup, MAKELPARAM(0, FALSE));

        EXPECT_ITEM(menu.popup, 0, !s.canSave, false);       // Save
        EXPECT_ITEM(menu.popup, 5, false, s.gridShown);      // Grid
        EXPECT_ITEM(menu.popup, 6, false, true);             // Print: enabled, its check mark kept
        EXPECT_ITEM(menu.more, 0, !s.hasSelection, false);   // Delete
        EXPECT_ITEM(menu.deeper, 0, false, false);           // Print
        EXPECT_ITEM(menu.deeper, 1, !s.canSave, false);      // Save, a second time

        EXPECT_EQ(itemState(menu.popup, 1), separator);
        EXPECT_EQ(itemState(menu.popup, 2), foreignGreyed);
        EXPECT_EQ(itemState(menu.popup, 3), foreignChecked);
        EXPECT_EQ(itemState(menu.popup, 4), moreItem);
        EXPECT_EQ(itemState(menu.more, 1), deeperItem);
    }
    // Updating a menu asks the predicates and runs no handler.
    EXPECT_TRUE(a.state.ran.empty());
    EXPECT_TRUE(b.state.ran.empty());
}

TEST_F(CommandTableTest, anotherTableChangesOnlyItsOwnItems)
{
    TestMenu menu;
    // The item starts checked and gridShown answers false for this window, so the update must
    // clear its mark.
    const Command otherTable[] = {{IdForeignChecked, printSheet, nullptr, gridShown}};
    a.state.gridShown = false;
    updateMenuCommands(menu.popup, otherTable, a.hwnd);
    // Only the one item of the other table changed.
    EXPECT_ITEM(menu.popup, 3, false, false);
    EXPECT_ITEM(menu.popup, 0, false, false);
    // Save's command is not in the other table, and neither are these: they keep the greying and
    // marks TestMenu gave them.
    EXPECT_ITEM(menu.popup, 2, true, false);
    EXPECT_ITEM(menu.popup, 6, true, true);
    EXPECT_ITEM(menu.deeper, 0, true, false);
}

}   // namespace
