/*
 * Exercises the sheet's undo stack through live dialog windows: typed field changes, resets of one
 * field or a group, and items removed from lists. Tests open the fields first, make changes or
 * push removed items, send IDM_UNDO to the dialog window, then compare stored values, shown texts,
 * list rows and focus. Entries come off newest first, and each also brings back the sheet's
 * changed flag as it was before that change. undoEntries gives the depth of the stack along the
 * way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/listinsert.h"
#include "model/item.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/undo.h"

namespace {

class Undo : public SheetFixture {
protected:
    void undo() { SendMessageA(window, WM_COMMAND, IDM_UNDO, 0); }
    // Builds a throwaway menu holding just the Undo item and sends WM_INITMENU, as Windows does
    // before a menu opens. The window sets the item's state, which is then read back.
    bool undoGreyed()
    {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, IDM_UNDO, "Undo");
        SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
        bool greyed = (GetMenuState(menu, IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED) != 0;
        DestroyMenu(menu);
        return greyed;
    }
    // Takes the item out of the list field's chain and rows, as deleting it does.
    void removeFromPack(Item* item)
    {
        DlgItem* pack = field("Pack");
        // Walks the links and not the items, so removing the first item needs no special case. The
        // item must be in this chain, because the loop has no check for its end.
        Item** link = &pack->list->items;
        while (*link != item)
            link = &(*link)->next;
        *link = item->next;
        // Positions stay without gaps: once Rope is out, Tinder has 0 and Lamp 1. The removed item
        // keeps its old position, which tells where it belongs.
        int position = 0;
        for (Item* at = pack->list->items; at; at = at->next)
            at->position = position++;
        int row = item->row;
        SendMessageA(pack->window, LB_DELETESTRING, row, 0);
        // The rows below the deleted one have moved up by one, so the row numbers kept for them
        // must drop by one too.
        shiftListBoxIndexes(pack->window, row, -1);
        item->listBox = nullptr;
        item->row = -1;
        item->next = nullptr;
    }
    std::vector<std::string> packNames()
    {
        std::vector<std::string> names;
        for (Item* at = field("Pack")->list->items; at; at = at->next)
            names.push_back(at->name);
        return names;
    }
};

TEST_F(Undo, EachUndoGivesBackOneFieldTextAndTheModifiedFlagOfItsTime)
{
    ASSERT_NE(openFields(), nullptr);
    enter("Base", "7");
    enter("Half", "30");
    enter("Words", "Hi");
    ASSERT_EQ(undoEntries(), 3);
    EXPECT_FALSE(undoGreyed());

    undo();
    EXPECT_STREQ(field("Words")->value, "Plain");
    EXPECT_EQ(shown(field("Words")), "Plain");
    EXPECT_EQ(GetFocus(), field("Words")->window);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    undo();
    // Half stores 24 but shows 12. Undo must therefore restore the stored value and derive the
    // shown text from it, not put one text in both places.
    EXPECT_EQ(value("Half"), "24");
    EXPECT_EQ(shown(field("Half")), "12");
    undo();
    EXPECT_EQ(value("Base"), "10");
    EXPECT_EQ(shown(field("Base")), "10");
    // Double follows Base, so undoing Base to 10 must also bring the dependent field back to 20.
    EXPECT_EQ(shown(field("Double")), "20");
    // Undoing the only changes since the sheet was read leaves it unchanged.
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_TRUE(undoGreyed());
    // With an empty stack the command changes nothing.
    undo();
    EXPECT_EQ(value("Base"), "10");

    // A new change after undoing is undone in its turn.
    enter("Base", "12");
    // Two changes to the same field are two entries, so one undo goes from 13 back to 12 and not
    // to 10.
    enter("Base", "13");
    undo();
    EXPECT_EQ(value("Base"), "12");
    enter("Half", "8");
    undo();
    undo();
    EXPECT_EQ(value("Base"), "10");
    EXPECT_EQ(value("Half"), "24");
}

TEST_F(Undo, TheStackHoldsMaxUndoStepsAndOneMore)
{
    // With a limit of 2 the stack keeps three entries. Of the changes 10 to 1, 1 to 2, 2 to 3 and
    // 3 to 4, the first is dropped, so three undos end at 1.
    appPreferences.maxUndo = 2;
    ASSERT_NE(openFields(), nullptr);
    for (const char* text : {"1", "2", "3", "4"})
        enter("Base", text);
    EXPECT_EQ(undoEntries(), 3);
    for (int i = 0; i < 3; i++)
        undo();
    // The oldest change fell off the stack and stays.
    EXPECT_EQ(value("Base"), "1");
    EXPECT_EQ(undoEntries(), 0);
}

TEST_F(Undo, AnOrdinaryChangeEmptiesTheStack)
{
    ASSERT_NE(openFields(), nullptr);
    enter("Base", "7");
    ASSERT_EQ(undoEntries(), 1);
    // After a change the stack has no entry for, older entries no longer match the sheet, so they
    // are all dropped and Base keeps its 7.
    markSheetModified(sheet, 1);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_TRUE(undoGreyed());
    undo();
    EXPECT_EQ(value("Base"), "7");
}

TEST_F(Undo, TypingNotYetCommittedIsTheFieldsOwnToUndo)
{
    ASSERT_NE(openFields(), nullptr);
    enter("Base", "7");
    DlgItem* half = field("Half");
    // The focus stays in Half, so the 40 is only in the edit control and has no entry on the stack
    // yet.
    typeInto(half->window, "40");
    undo();
    // The edit control took back the typing; the sheet's change is still there.
    EXPECT_EQ(shown(half), "12");
    EXPECT_EQ(value("Base"), "7");
    EXPECT_EQ(undoEntries(), 1);
}

TEST_F(Undo, UndoingAFieldOfAClosedDialogOpensIt)
{
    ASSERT_NE(openFields(), nullptr);
    ASSERT_TRUE(openDlgWindow(sheet, 1));
    DlgItem* bonus = field("Bonus", 1);
    typeInto(bonus->window, "9");
    // Moving the focus to another field commits the typed 9 and pushes its undo entry.
    SetFocus(field("Base")->window);
    ASSERT_EQ(value("Bonus"), "9");
    SendMessageA(sheet->dialogs[1].window, WM_CLOSE, 0, 0);
    ASSERT_EQ(sheet->dialogs[1].window, nullptr);

    undo();
    // The DlgItem outlives its window, so bonus stays usable. Undo has to reopen the dialog before
    // it can show the old value and set the focus.
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_EQ(value("Bonus"), "1");
    EXPECT_EQ(shown(bonus), "1");
    EXPECT_EQ(GetFocus(), bonus->window);
}

TEST_F(Undo, ResetFieldsAreUndoneAloneOrAsTheirGroup)
{
    ASSERT_NE(openFields(), nullptr);
    enter("Steps", "9");
    enter("Paces", "8");
    // IDM_RESET_FIELD works on the focused field, so only Steps is reset and Paces keeps its 8.
    SetFocus(field("Steps")->window);
    SendMessageA(window, WM_COMMAND, IDM_RESET_FIELD, 0);
    EXPECT_EQ(value("Steps"), "3");
    undo();
    EXPECT_EQ(value("Steps"), "9");

    SendMessageA(window, WM_COMMAND, IDM_RESET_ALL_FIELDS, 0);
    EXPECT_EQ(value("Steps"), "3");
    EXPECT_EQ(value("Paces"), "4");
    // Two entries come from the typed values and one from resetting the whole group. The entry of
    // the single reset was already undone above.
    EXPECT_EQ(undoEntries(), 3);
    undo();
    EXPECT_EQ(value("Steps"), "9");
    EXPECT_EQ(value("Paces"), "8");
}

TEST_F(Undo, RemovedItemsComeBackToTheirPlacesSelectedAfterTheFieldChangesOnTop)
{
    ASSERT_NE(openFields(), nullptr);
    DlgItem* pack = field("Pack");
    ASSERT_EQ(packNames(), (std::vector<std::string>{"Tinder", "Rope", "Lamp"}));
    Item* rope = pack->list->items->next;
    Item* lamp = rope->next;
    // Lamp goes first so that it keeps position 2. Had Rope gone first, renumbering would have
    // given Lamp position 1.
    removeFromPack(lamp);
    removeFromPack(rope);
    // The items are passed in list order, so Rope can return to position 1 before Lamp goes to 2.
    ASSERT_TRUE(pushItemsRemoved(window, sheet, {{pack->list, pack->window, rope}, {pack->list, pack->window, lamp}}));
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    enter("Base", "7");
    ASSERT_EQ(undoEntries(), 2);

    undo();
    EXPECT_EQ(value("Base"), "10");
    EXPECT_EQ(packNames(), (std::vector<std::string>{"Tinder"}));
    undo();
    EXPECT_EQ(packNames(), (std::vector<std::string>{"Tinder", "Rope", "Lamp"}));
    EXPECT_EQ(rope->position, 1);
    EXPECT_EQ(lamp->position, 2);
    ASSERT_EQ(SendMessageA(pack->window, LB_GETCOUNT, 0, 0), 3);
    // The rows must carry the same Item objects that were removed, not copies of them.
    EXPECT_EQ((Item*)SendMessageA(pack->window, LB_GETITEMDATA, 1, 0), rope);
    EXPECT_EQ((Item*)SendMessageA(pack->window, LB_GETITEMDATA, 2, 0), lamp);
    EXPECT_FALSE(SendMessageA(pack->window, LB_GETSEL, 0, 0));
    EXPECT_TRUE(SendMessageA(pack->window, LB_GETSEL, 1, 0));
    EXPECT_TRUE(SendMessageA(pack->window, LB_GETSEL, 2, 0));
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // One item alone, and a removal the stack drops: its item is freed with it.
    removeFromPack(rope);
    ASSERT_TRUE(pushItemRemoved(window, sheet, pack->list, pack->window, rope));
    // From here on rope points to a freed item and must not be used.
    markSheetModified(sheet, 1);
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_EQ(packNames(), (std::vector<std::string>{"Tinder", "Lamp"}));
}

TEST_F(Undo, UndoingARemovalFromAClosedListOpensItsWindow)
{
    ASSERT_NE(openFields(), nullptr);
    SheetList* stash = &sheet->lists[0];
    ASSERT_EQ(stash->window, nullptr);
    Item* coin = stash->items;
    ASSERT_NE(coin, nullptr);
    // This list has no open window and so no rows to maintain. Unlinking the first item by hand is
    // enough, and null is passed as its list box.
    stash->items = coin->next;
    coin->next = nullptr;
    ASSERT_TRUE(pushItemsRemoved(window, sheet, {{stash, nullptr, coin}}));

    undo();
    ASSERT_EQ(stash->items, coin);
    ASSERT_NE(stash->window, nullptr);
    HWND box = GetDlgItem(stash->window, 99);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((Item*)SendMessageA(box, LB_GETITEMDATA, 0, 0), coin);
    EXPECT_TRUE(SendMessageA(box, LB_GETSEL, 0, 0));
}

}   // namespace
