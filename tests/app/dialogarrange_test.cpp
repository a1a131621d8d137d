// The dialog editor's arrangement and clipboard commands on the selected fields, with
// their undo, driven through the window's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogeditorfixture.h"
#include "lang/symtab.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "support/clipboardlock.h"
#include "windows/editors/dlgitemarrange.h"
#include "windows/lists/itemclipboard.h"

namespace {

// Adds placing and menu checks to the dialog editor's fixture. The commands under test work on the
// selected fields, so a test first sets up both positions and selection.
class DialogArrange : public DialogEditor {
protected:
    // Places the fields and selects exactly them.
    void place(std::vector<std::pair<const char*, std::vector<short>>> rects)
    {
        // Clears what the last case or paste left selected; otherwise those fields would take part
        // in the next command.
        selectAllDlgItems(dialog, false);
        for (auto& [name, r] : rects) {
            DlgItem* i = item(name);
            // The lists hold x, y, width and height, while the call takes two corners: {20, 40,
            // 50, 20} becomes (20, 40) and (70, 60).
            setDlgItemRect(i, POINT{r[0], r[1]}, POINT{r[0] + r[2], r[1] + r[3]});
            setDlgItemSelected(i, true);
        }
    }
    // The dialog window greys its commands when it is told that the menu is about to open, so that
    // message must come before the state is read.
    bool enabled(UINT id)
    {
        HMENU menu = GetMenu(frame);
        SendMessageA(dlg, WM_INITMENU, (WPARAM)menu, 0);
        return !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
    }
    // Control ids counted from the first one, in list order. 0, 1, 2, 3 therefore means that the
    // ids agree with the tab order.
    std::vector<int> ids()
    {
        std::vector<int> out;
        for (DlgItem* i = dialog->items; i; i = i->next)
            out.push_back(GetDlgCtrlID(i->window) - kDlgItemFirstId);
        return out;
    }
};

TEST_F(DialogArrange, AlignAndSizeMoveTheSelectionAsOneUndo)
{
    enterEditMode();
    // The outermost edge decides an alignment. The right edges start at 50, 70 and 90, so Align
    // Right puts all three at 90 and the fields start at 90 - 40 = 50, 40 and 30. The bottoms are
    // 24, 60 and 106, which gives tops of 92, 86 and 80. The size commands keep the top left
    // corners.
    struct Case {
        UINT command;
        std::vector<short> a, b, c;   // after the command
    };
    // A, B, C at x 10, 20, 30; widths 40, 50, 60; heights 14, 20, 26.
    const Case cases[] = {
        {IDM_ALIGN_LEFT, {10, 10, 40, 14}, {10, 40, 50, 20}, {10, 80, 60, 26}},
        {IDM_ALIGN_RIGHT, {50, 10, 40, 14}, {40, 40, 50, 20}, {30, 80, 60, 26}},
        {IDM_ALIGN_TOP, {10, 10, 40, 14}, {20, 10, 50, 20}, {30, 10, 60, 26}},
        {IDM_ALIGN_BOTTOM, {10, 92, 40, 14}, {20, 86, 50, 20}, {30, 80, 60, 26}},
        {IDM_SIZE_SHORTEST, {10, 10, 40, 14}, {20, 40, 50, 14}, {30, 80, 60, 14}},
        {IDM_SIZE_TALLEST, {10, 10, 40, 26}, {20, 40, 50, 26}, {30, 80, 60, 26}},
        {IDM_SIZE_NARROWEST, {10, 10, 40, 14}, {20, 40, 40, 20}, {30, 80, 40, 26}},
        {IDM_SIZE_WIDEST, {10, 10, 60, 14}, {20, 40, 60, 20}, {30, 80, 60, 26}},
    };
    for (const Case& c : cases) {
        place({{"A", {10, 10, 40, 14}}, {"B", {20, 40, 50, 20}}, {"C", {30, 80, 60, 26}}});
        ASSERT_TRUE(enabled(c.command)) << c.command;
        // Taken anew for each command, so the check is for exactly one entry although three fields
        // change.
        int before = undoEntries();
        command(c.command);
        EXPECT_EQ(rectOf(item("A")), c.a) << c.command;
        EXPECT_EQ(rectOf(item("B")), c.b) << c.command;
        EXPECT_EQ(rectOf(item("C")), c.c) << c.command;
        // Checks the control on screen as well as the stored rectangle, since a command has to
        // move both.
        EXPECT_EQ(controlRect(item("C")).left, c.c[0]) << c.command;
        EXPECT_EQ(undoEntries(), before + 1) << c.command;
        command(IDM_UNDO);
        EXPECT_EQ(rectOf(item("B")), (std::vector<short>{20, 40, 50, 20})) << c.command;
        EXPECT_EQ(rectOf(item("C")), (std::vector<short>{30, 80, 60, 26})) << c.command;
    }
    // With one field selected there is nothing to line up with.
    place({{"A", {10, 10, 40, 14}}});
    EXPECT_FALSE(enabled(IDM_ALIGN_LEFT));
    EXPECT_FALSE(enabled(IDM_SIZE_WIDEST));
}

TEST_F(DialogArrange, DistributeLeavesEqualGapsAndANegativeGapMovesNothing)
{
    enterEditMode();
    struct Case {
        const char* what;
        UINT command;
        std::vector<short> a, b, c;   // before
        // Only the start along the command's axis. In "middle moves" the fields span 0 to 110 and
        // fill 30 of it, which leaves two gaps of 40 and puts the middle one at 10 + 40 = 50.
        // "vertically" has gaps of 35, hence 45. In "too wide" 180 must fit into 110, so the gap
        // would be negative.
        short a2, b2, c2;             // start after
    };
    const Case cases[] = {
        {"even already", IDM_DISTRIBUTE_HORIZONTALLY, {0, 0, 10, 10}, {50, 0, 10, 10}, {100, 0, 10, 10}, 0, 50, 100},
        {"middle moves", IDM_DISTRIBUTE_HORIZONTALLY, {0, 0, 10, 10}, {20, 0, 10, 10}, {100, 0, 10, 10}, 0, 50, 100},
        {"order of starts", IDM_DISTRIBUTE_HORIZONTALLY, {100, 0, 10, 10}, {0, 0, 10, 10}, {20, 0, 10, 10}, 100, 0, 50},
        {"vertically", IDM_DISTRIBUTE_VERTICALLY, {0, 0, 10, 10}, {0, 90, 10, 10}, {0, 30, 10, 10}, 0, 90, 45},
        {"too wide", IDM_DISTRIBUTE_HORIZONTALLY, {0, 0, 60, 10}, {20, 0, 60, 10}, {50, 0, 60, 10}, 0, 20, 50},
    };
    for (const Case& c : cases) {
        place({{"A", c.a}, {"B", c.b}, {"C", c.c}});
        ASSERT_TRUE(enabled(c.command)) << c.what;
        int before = undoEntries();
        command(c.command);
        // The first element of a field's rectangle is x and the second is y.
        int axis = c.command == IDM_DISTRIBUTE_HORIZONTALLY ? 0 : 1;
        EXPECT_EQ(item("A")->rect[axis], c.a2) << c.what;
        EXPECT_EQ(item("B")->rect[axis], c.b2) << c.what;
        EXPECT_EQ(item("C")->rect[axis], c.c2) << c.what;
        EXPECT_EQ(undoEntries(), before + 1) << c.what;   // recorded even when nothing moved
    }
    // Two fields have none between them to move, so the command is greyed.
    place({{"A", {0, 0, 10, 10}}, {"B", {50, 0, 10, 10}}});
    EXPECT_FALSE(enabled(IDM_DISTRIBUTE_HORIZONTALLY));
}

TEST_F(DialogArrange, SendToBackAndBringToFrontChangeTheTabOrderAndTheIds)
{
    enterEditMode();
    place({{"C", {150, 150, 40, 14}}});
    command(IDM_SEND_TO_BACK);
    // Back is the start of the list and front its end, so C goes to the first place and later to
    // the last, while the others keep their order.
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B", "Note"}));
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    command(IDM_BRING_TO_FRONT);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "Note", "C"}));
    EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
    // The mouse finds each field by its new id.
    selectAllDlgItems(dialog, false);
    click(40, 47);
    EXPECT_EQ(selected(), (std::vector<std::string>{"B"}));
}

TEST_F(DialogArrange, ClearTakesTheFieldAndItsVariableAndCannotBeUndone)
{
    enterEditMode();
    click(170, 157);
    // Puts an entry into the undo history, so that the check after Clear can show that the history
    // was emptied.
    SendMessageA(dlg, WM_KEYDOWN, VK_LEFT, 0);
    ASSERT_EQ(undoEntries(), 1);
    // Kept beforehand, because the item that holds the handle is gone after the command.
    HWND control = item("C")->window;
    command(IDM_CLEAR);
    EXPECT_EQ(item("C"), nullptr);
    EXPECT_FALSE(IsWindow(control));
    EXPECT_EQ(findVariable(sheet->symbols, "C"), nullptr);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_FALSE(enabled(IDM_CLEAR));
    click(170, 157);   // nothing there now
    EXPECT_TRUE(selected().empty());
}

TEST_F(DialogArrange, CopyAndPasteGiveFreshNamesAtTheSamePlaceAndCutCannotBeUndone)
{
    // The clipboard is shared by the whole desktop session, so the lock is held from before the
    // first copy to the end of the test.
    ClipboardLock lock;
    enterEditMode();
    EXPECT_FALSE(enabled(IDM_PASTE));
    click(40, 47);
    command(IDM_COPY);
    ASSERT_TRUE(enabled(IDM_PASTE));
    command(IDM_PASTE);
    command(IDM_PASTE);
    // Pasted fields go to the end of the list. "B" is taken, so the first paste is named B0 and
    // the second, from the same copy, B1.
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "Note", "C", "B0", "B1"}));
    EXPECT_EQ(selected(), (std::vector<std::string>{"B1"}));
    for (const char* name : {"B0", "B1"}) {
        DlgItem* pasted = item(name);
        EXPECT_EQ(rectOf(pasted), rectOf(item("B"))) << name;
        EXPECT_EQ(pasted->variable, findVariable(sheet->symbols, name)) << name;
        EXPECT_EQ((WNDPROC)GetWindowLongPtrA(pasted->window, GWLP_WNDPROC), dlgSubclass) << name;
    }
    // B1 is the sixth field, so its id is the first one plus 5.
    EXPECT_EQ(GetDlgCtrlID(item("B1")->window), kDlgItemFirstId + 5);
    EXPECT_EQ(value("B0"), "2");

    // Cut takes the fields out; Undo does not bring them back, a paste does.
    click(30, 17);
    // Moves A from y 10 to 11 and records an undo entry. The position shows up again after the
    // paste, and the entry must be gone after the cut.
    SendMessageA(dlg, WM_KEYDOWN, VK_DOWN, 0);
    command(IDM_CUT);
    EXPECT_EQ(item("A"), nullptr);
    EXPECT_EQ(findVariable(sheet->symbols, "A"), nullptr);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_FALSE(enabled(IDM_UNDO));
    // The cut has freed the name A, so this time the field comes back without a number.
    command(IDM_PASTE);
    ASSERT_NE(item("A"), nullptr);
    EXPECT_EQ(rectOf(item("A")), (std::vector<short>{10, 11, 40, 14}));
    EXPECT_EQ(value("A"), "1");

    // Something else on the clipboard: the held fields are not pasted.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Once the clipboard has been emptied, the fields held for it no longer count, and Paste goes
    // grey again.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(heldClipboardDlgItems(), nullptr);
    EXPECT_FALSE(enabled(IDM_PASTE));
}

TEST_F(DialogArrange, AListFieldIsCopiedWithItsListAndItsSettings)
{
    enterEditMode();
    command(IDM_FIELD_LIST_BOX);
    click(200, 100);
    DlgItem* list = nullptr;
    // A new field is appended, so the walk ends on the one just placed.
    for (DlgItem* i = dialog->items; i; i = i->next)
        list = i;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->kind, KW_list);
    DlgItem* copy = cloneDlgItem(list);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->list, nullptr);
    // Different pointers with equal text show that the list and the name were copied, not shared,
    // so freeing the copy leaves the dialog's field whole.
    EXPECT_NE(copy->list, list->list);
    EXPECT_STREQ(copy->list->name, "List Name");
    EXPECT_NE(copy->name, list->name);
    EXPECT_STREQ(copy->name, list->name);
    // A clone has neither variable nor control of its own.
    EXPECT_EQ(copy->variable, nullptr);
    EXPECT_EQ(copy->window, nullptr);
    // The clone was never put into a dialog, so the test has to free it.
    freeDlgItemList(nullptr, copy);
}

}   // namespace
