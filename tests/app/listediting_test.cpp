/*
 * Drives the running program through its list editing commands and checks their effect on the
 * items, the rows shown, the sheet's changed flag and the undo stack. A typical test opens a list
 * window on a copy of the crew sheet, selects rows, scripts the expected dialogs in a DialogSeam
 * and sends a command, then reads the result from the item chain as well as the list box. The
 * script has to come before the command, because the command is sent synchronously and meets its
 * dialogs before it returns. Loops that edit open a newly named copy per case, so one case's edits
 * do not reach the next.
 */
#include "listeditingfixture.h"
#include "windows/lists/listtoolsmenu.h"

namespace {

using namespace listediting;

// --- Delete ---------------------------------------------------------------------------

TEST_F(ListEditing, DeleteTakesTheAssociatedItemsOfOtherListsAlongAndOneUndoPutsAllBack)
{
    HWND skills = listWindow(sheet, kSkills);
    // Row numbers in the tests on Skills rest on this layout. Crafts, at row 2, is open and shows
    // its members at rows 3 to 5; Glasswork is closed, so its own members Blowing and Grinding
    // have no rows.
    ASSERT_EQ(rowNames(rows(skills)), (Names{"Archery", "Boating", "Crafts", "Carving", "Glasswork", "Weaving",
                                             "The Bargaining", "Bartering"}));
    select(rows(skills), {0, 6});
    {
        DialogSeam seam;
        // Two questions come in this order: first the count of selected items, then whether items
        // in other lists that the deleted ones brought in should go too.
        seam.expectMessage("Delete the 2 selected items?").press(IDYES);
        seam.expectMessage("delete the associated items as well").press(IDYES);
        command(skills, IDM_DELETE_ITEM);
        EXPECT_EQ(seam.messages()[1].title, "Delete Associated Items?");
    }
    // names() walks the top level of the chain, while rowNames() also sees the members of open
    // sublists. Taking away two items therefore leaves 5 - 2 = 3 names here, but 8 - 2 = 6 rows in
    // the list box.
    EXPECT_EQ(names(kSkills), (Names{"Boating", "Crafts", "Bartering"}));
    // Haggle was added by The Bargaining, Coin by Haggle.
    EXPECT_EQ(names(kGear), (Names{"Rope"}));
    EXPECT_EQ(names(kSpells), (Names{"Kindle"}));
    EXPECT_EQ(rowNames(rows(skills)), (Names{"Boating", "Crafts", "Carving", "Glasswork", "Weaving", "Bartering"}));
    EXPECT_TRUE(modified());
    ASSERT_TRUE(sheet->undoStack);
    // The deletions in Skills, Gear and Spells must share a single undo entry, or one Undo could
    // not bring back all three lists.
    EXPECT_EQ(sheet->undoStack->size(), 1);

    command(skills, IDM_UNDO);
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_EQ(names(kGear), (Names{"Bow", "Rope", "Arrows", "Coin"}));
    EXPECT_EQ(names(kSpells), (Names{"Kindle", "Haggle"}));
    // Undo restores the changed flag along with the items: the sheet was unchanged before the
    // delete and counts as unchanged again.
    EXPECT_FALSE(modified());
    // The lists' windows were opened to show what came back, selected.
    ASSERT_NE(sheet->lists[kGear].window, nullptr);
    HWND gear = rows(sheet->lists[kGear].window);
    EXPECT_EQ(rowNames(gear), (Names{"Bow", "Rope", "Arrows", "Coin"}));
    // LB_GETSEL answers above zero for a selected row, 0 for an unselected one and LB_ERR, which
    // is -1, for a bad index. Testing for more than zero keeps an error from passing as selected.
    // Rows 0 and 3 are Bow and Coin, the first and last of the restored items.
    EXPECT_GT(SendMessageA(gear, LB_GETSEL, 0, 0), 0);
    EXPECT_GT(SendMessageA(gear, LB_GETSEL, 3, 0), 0);
}

TEST_F(ListEditing, DeleteAnsweredNoLeavesTheAssociatedItemsAndCancelChangesNothing)
{
    // The gear is the same for both answers; what tells No from Cancel is whether Archery itself
    // is gone from the skills.
    struct Case {
        int answer;
        Names skills, gear;
    } cases[] = {
        {IDNO, {"Boating", "Crafts", "The Bargaining", "Bartering"}, {"Bow", "Rope", "Arrows", "Coin"}},
        {IDCANCEL, {"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}, {"Bow", "Rope", "Arrows", "Coin"}},
    };
    for (const Case& c : cases) {
        Sheet* s = openCrew(c.answer == IDNO ? "no.chr" : "cancel.chr");
        ASSERT_NE(s, nullptr);
        HWND skills = listWindow(s, kSkills);
        select(rows(skills), {0});
        DialogSeam seam;
        // A single row is selected, so no count question comes first, and the question about
        // associated items is the first one met.
        seam.expectMessage("delete the associated items as well").press(c.answer);
        command(skills, IDM_CLEAR);
        EXPECT_EQ(names(kSkills, s), c.skills) << c.answer;
        EXPECT_EQ(names(kGear, s), c.gear) << c.answer;
        // No still deletes Archery and so marks the sheet as changed; Cancel abandons the whole
        // command and leaves the flag clear.
        EXPECT_EQ(modified(s), c.answer == IDNO);
    }
}

// "Confirm Mult. Deletions": while it is on, deleting more than one item asks first.
TEST_F(ListEditing, DeletingSeveralItemsAsksFirstWhileTheConfirmationIsOn)
{
    struct Case {
        const char* file;
        int confirm;
        std::initializer_list<int> rows;
        int answer;   // 0: nothing is asked
        Names left;
    } cases[] = {
        {"asked-no.chr", 1, {1, 7}, IDNO, {"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}},
        {"asked-yes.chr", 1, {1, 7}, IDYES, {"Archery", "Crafts", "The Bargaining"}},
        {"one.chr", 1, {1}, 0, {"Archery", "Crafts", "The Bargaining", "Bartering"}},
        {"off.chr", 0, {1, 7}, 0, {"Archery", "Crafts", "The Bargaining"}},
    };
    // The preference is global to the program, so it is put back after the loop. If an ASSERT
    // leaves the test early, TearDown restores it with the other preferences.
    int saved = appPreferences.confirmMultipleDeletions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        appPreferences.confirmMultipleDeletions = c.confirm;
        Sheet* s = openCrew(c.file);
        ASSERT_NE(s, nullptr);
        HWND skills = listWindow(s, kSkills);
        select(rows(skills), c.rows);
        DialogSeam seam;
        // With answer 0 nothing is scripted: either one row is selected or the confirmation is
        // off.
        if (c.answer)
            seam.expectMessage("Delete the 2 selected items?").press(c.answer);
        command(skills, IDM_DELETE_ITEM);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_EQ(names(kSkills, s), c.left);
        // Answer 0 also differs from IDNO, so the cases without a question expect a changed sheet,
        // just as Yes does.
        EXPECT_EQ(modified(s), c.answer != IDNO);
    }
    appPreferences.confirmMultipleDeletions = saved;
}

TEST_F(ListEditing, DeletingASublistWithSomeOfItsMembersRemovesItOnceAndUndoBringsItBackWhole)
{
    HWND skills = listWindow(sheet, kSkills);
    // Carving and Weaving lie inside Crafts and go with it, so three selected rows amount to one
    // removed item. Removing them separately as well would handle them twice, and Undo could then
    // bring Crafts back without them.
    select(rows(skills), {2, 3, 5});   // Crafts, Carving, Weaving
    command(skills, IDM_DELETE_ITEM);
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "The Bargaining", "Bartering"}));
    EXPECT_EQ(rowNames(rows(skills)), (Names{"Archery", "Boating", "The Bargaining", "Bartering"}));
    // The current row stays at the index where the deletion began: The Bargaining moves up from
    // row 6 to row 2 and takes the place of Crafts.
    EXPECT_EQ(getListCurrent(rows(skills)), 2);

    command(skills, IDM_UNDO);
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    Item* crafts = findNamed(sheet->lists[kSkills].items, "Crafts");
    ASSERT_NE(crafts, nullptr);
    // Undo has to return the members in their old order and also the deeper level under Glasswork,
    // which no row showed when Crafts was deleted.
    EXPECT_EQ(chainNames(crafts->firstChild), (Names{"Carving", "Glasswork", "Weaving"}));
    EXPECT_EQ(chainNames(findNamed(crafts->firstChild, "Glasswork")->firstChild), (Names{"Blowing", "Grinding"}));
}

TEST_F(ListEditing, AnOrdinaryListChangeAfterADeleteLeavesNothingToUndo)
{
    // One command moves an item and the other changes a value. Both must empty the undo stack,
    // since a deletion undone after them would be put back into a list that has changed since.
    for (UINT id : {IDM_MOVE_DOWN, IDM_ADD_ONE}) {
        Sheet* s = openCrew(id == IDM_MOVE_DOWN ? "u1.chr" : "u2.chr");
        ASSERT_NE(s, nullptr);
        HWND skills = listWindow(s, kSkills);
        select(rows(skills), {1});
        command(skills, IDM_DELETE_ITEM);
        ASSERT_EQ(s->undoStack->size(), 1);
        // Boating is gone, so a remaining item has to be made current for the command to act on.
        setListCurrent(rows(skills), 0);
        command(skills, id);
        EXPECT_EQ(s->undoStack->size(), 0) << id;
        command(skills, IDM_UNDO);
        // With the stack empty, Undo does nothing and Boating stays deleted.
        EXPECT_EQ(findNamed(s->lists[kSkills].items, "Boating"), nullptr) << id;
    }
}

// --- Move, paths ----------------------------------------------------------------------

TEST_F(ListEditing, MoveUpAndDownGoIntoAndOutOfOpenSublistsAndStopAtTheEnds)
{
    // An open sublist counts as part of the path of a move. Boating going down from row 1 meets
    // Crafts and becomes its first member (m1), and The Bargaining going up becomes its last (m2).
    // Weaving leaves below Crafts (m3) and Carving above it (m4). Archery and Boating simply swap
    // (m5), while the last row going down and the first going up stay put (m6, m7).
    struct Case {
        const char* file;
        int row;
        UINT id;
        Names top, crafts;
    } cases[] = {
        {"m1.chr",
         1,
         IDM_MOVE_DOWN,
         {"Archery", "Crafts", "The Bargaining", "Bartering"},
         {"Boating", "Carving", "Glasswork", "Weaving"}},
        {"m2.chr",
         6,
         IDM_MOVE_UP,
         {"Archery", "Boating", "Crafts", "Bartering"},
         {"Carving", "Glasswork", "Weaving", "The Bargaining"}},
        {"m3.chr",
         5,
         IDM_MOVE_DOWN,
         {"Archery", "Boating", "Crafts", "Weaving", "The Bargaining", "Bartering"},
         {"Carving", "Glasswork"}},
        {"m4.chr",
         3,
         IDM_MOVE_UP,
         {"Archery", "Boating", "Carving", "Crafts", "The Bargaining", "Bartering"},
         {"Glasswork", "Weaving"}},
        {"m5.chr",
         0,
         IDM_MOVE_DOWN,
         {"Boating", "Archery", "Crafts", "The Bargaining", "Bartering"},
         {"Carving", "Glasswork", "Weaving"}},
        {"m6.chr",
         7,
         IDM_MOVE_DOWN,
         {"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"},
         {"Carving", "Glasswork", "Weaving"}},
        {"m7.chr",
         0,
         IDM_MOVE_UP,
         {"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"},
         {"Carving", "Glasswork", "Weaving"}},
    };
    for (const Case& c : cases) {
        Sheet* s = openCrew(c.file);
        ASSERT_NE(s, nullptr);
        HWND skills = listWindow(s, kSkills);
        // The pointer is taken before the move, since afterwards the row number may belong to
        // another item. It relies on the move relinking the same Item.
        Item* moved = reinterpret_cast<Item*>(SendMessageA(rows(skills), LB_GETITEMDATA, c.row, 0));
        setListCurrent(rows(skills), c.row);
        DialogSeam seam;   // the ends show nothing
        command(skills, c.id);
        EXPECT_EQ(names(kSkills, s), c.top) << c.file;
        EXPECT_EQ(chainNames(findNamed(s->lists[kSkills].items, "Crafts")->firstChild), c.crafts) << c.file;
        Names shown = rowNames(rows(skills));
        // A move changes an item's nesting but not the number of shown rows, because Crafts stays
        // open.
        EXPECT_EQ((int)shown.size(), 8) << c.file;
        EXPECT_EQ(getListCurrent(rows(skills)), moved->row) << c.file;
        int position = 0;
        // Positions must run from 0 without gaps in the chain the item ended up in. After m1 that
        // is the chain inside Crafts: Boating 0, Carving 1, Glasswork 2, Weaving 3.
        for (Item* at = chainOfItem(moved); at; at = at->next)
            EXPECT_EQ(at->position, position++) << c.file;
    }
}

TEST_F(ListEditing, RowsFromPathsCountTheShownRowsOfOpenSublists)
{
    Item* first = sheet->lists[kSkills].items;
    Item* crafts = findNamed(first, "Crafts");
    ASSERT_TRUE(crafts->flags1 & ITEM_OPEN);
    // Crafts counts itself and its three members, 1 + 3 = 4.
    EXPECT_EQ(shownRowCount(crafts), 4);   // closed Glasswork counts one row
    EXPECT_EQ(shownRowCount(findNamed(first, "Glasswork")), 1);
    // The path holds a position per level, and level is the index of its last step. Path {3} gives
    // row 6, because Archery, Boating and the four rows of Crafts come before it. A position one
    // past the end is valid and gives the row after the last: {5} gives 8, and {2, 3} gives 6.
    // Boating shows no members, so {1, 0} has no row and gives -1.
    struct Case {
        int level;
        std::vector<int> path;
        int row;
    } cases[] = {
        {0, {0}, 0}, {0, {3}, 6}, {0, {5}, 8}, {1, {2, 0}, 3}, {1, {2, 2}, 5}, {1, {2, 3}, 6}, {1, {1, 0}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowFromPath(first, c.level, c.path), c.row) << c.level << " " << c.path.back();
    // The path comes from the item's place in the tree, so it exists even for Grinding, which has
    // no row: Crafts is at 2, Glasswork at 1 inside it, Grinding at 1 inside that.
    EXPECT_EQ(itemPositionPath(findNamed(first, "Grinding")), (std::vector<int>{2, 1, 1}));
}

// --- Stepping values, notes -----------------------------------------------------------

TEST_F(ListEditing, AddOneStepsTheValueByOneOrByFiveWithShiftAndAFailedListConditionTakesItBack)
{
    HWND skills = listWindow(sheet, kSkills);
    Item* bartering = findNamed(sheet->lists[kSkills].items, "Bartering");
    setListCurrent(rows(skills), bartering->row);
    command(skills, IDM_ADD_ONE);
    EXPECT_STREQ(bartering->level, "4");
    EXPECT_TRUE(modified());

    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks a key as held in this thread's keyboard state. Shift is released again
    // right after the command, or the later Add One would step by five.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    command(skills, IDM_SUBTRACT_ONE);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    // Five less than 4 is -1, so a value may be stepped below zero.
    EXPECT_STREQ(bartering->level, "-1");

    // The flag is cleared here so that the check at the end shows whether the refused step set it.
    setSheetModified(sheet, 0, 1);
    SheetList* list = &sheet->lists[kSkills];
    // The condition is the constant 0, so it fails whatever the items hold. With
    // disallowIfNotSatisfied on, the step must show the list's message and be taken back.
    list->checkExp = _strdup("0");
    list->checkMsg = _strdup("Too many skills");
    appPreferences.disallowIfNotSatisfied = 1;
    {
        DialogSeam seam;
        seam.expectMessage("Too many skills").press(IDOK);
        command(skills, IDM_ADD_ONE);
    }
    EXPECT_STREQ(bartering->level, "-1");
    EXPECT_FALSE(modified());
}

// The right press's menu greys the commands the selection does not allow, and those a
// full list does not.
TEST_F(ListEditing, TheListToolsMenuFollowsTheSelectionAndTheListsCapacity)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND listBox = rows(skills);
    SheetList* list = &sheet->lists[kSkills];
    // The menu is built anew on each call because its greying is worked out from the selection and
    // capacity of that moment. The ids come back in the order they were passed in.
    auto grayed = [&](std::initializer_list<UINT> ids) {
        HMENU menu = makeListToolsMenu(list, listBox);
        EXPECT_NE(menu, nullptr);
        std::vector<UINT> off;
        for (UINT id : ids)
            if (GetMenuState(GetSubMenu(menu, 0), id, MF_BYCOMMAND) & MF_GRAYED)
                off.push_back(id);
        DestroyMenu(menu);
        return off;
    };
    const std::initializer_list<UINT> ids = {IDM_SELECT_ITEM, IDM_MODIFY_ITEM, IDM_DELETE_ITEM, IDM_COPY, IDM_SORT};
    SendMessageA(listBox, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(grayed(ids), (std::vector<UINT>{IDM_MODIFY_ITEM, IDM_DELETE_ITEM, IDM_COPY}));
    setListCurrent(listBox, 1);
    EXPECT_EQ(grayed(ids), std::vector<UINT>{});
    // Modify works on one item, so it is greyed for two rows while Delete and Copy stay available.
    select(listBox, {0, 1});
    EXPECT_EQ(grayed(ids), std::vector<UINT>{IDM_MODIFY_ITEM});
    short kept = list->maxItems;
    // Setting the limit to the number of rows shown, 8, makes the list full, which greys adding an
    // item. Modify stays greyed because two rows are still selected.
    list->maxItems = (short)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    EXPECT_EQ(grayed(ids), (std::vector<UINT>{IDM_SELECT_ITEM, IDM_MODIFY_ITEM}));
    list->maxItems = kept;
}

// Modify edits the current item in its dialog, as a double click does.
TEST_F(ListEditing, ModifyEditsTheCurrentItem)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    Item* boating = findNamed(sheet->lists[kSkills].items, "Boating");
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_NAME), "Boating"); })
        .setText(IDC_ITEMDLG_LEVEL, "5")
        .press(IDOK);
    command(skills, IDM_MODIFY_ITEM);
    EXPECT_STREQ(boating->level, "5");
    EXPECT_TRUE(modified());
}

TEST_F(ListEditing, NotesChangeTheSheetOnlyWhenTheTextChanged)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    Item* boating = findNamed(sheet->lists[kSkills].items, "Boating");
    {
        DialogSeam seam;
        seam.expect("itemNotes")
            .inspect([](HWND dlg) {
                char caption[64];
                GetWindowTextA(dlg, caption, sizeof caption);
                EXPECT_STREQ(caption, "Boating");
            })
            .press(IDOK);
        command(skills, IDM_ITEM_NOTES);
    }
    // OK on untouched text must neither mark the sheet as changed nor leave an empty notes string
    // where there was none.
    EXPECT_FALSE(modified());
    EXPECT_EQ(boating->notes, nullptr);
    {
        DialogSeam seam;
        seam.expect("itemNotes").setText(IDC_ITEMNOTES_TEXT, "Rows well").press(IDOK);
        command(skills, IDM_ITEM_NOTES);
    }
    EXPECT_STREQ(boating->notes, "Rows well");
    EXPECT_TRUE(modified());
    // Clearing the flag lets the Cancel step below prove that it does not set it again.
    setSheetModified(sheet, 0, 1);
    {
        DialogSeam seam;
        seam.expect("itemNotes").setText(IDC_ITEMNOTES_TEXT, "Lost").press(IDCANCEL);
        command(skills, IDM_ITEM_NOTES);
    }
    EXPECT_STREQ(boating->notes, "Rows well");
    EXPECT_FALSE(modified());
}

TEST_F(ListEditing, ItemInfoWithoutAHelpTopicSaysSo)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    DialogSeam seam;
    seam.expectMessage("No information is available for Boating.").press(IDOK);
    command(skills, IDM_ITEM_INFO);
    EXPECT_EQ(seam.messages()[0].title, "No Information Available");
}

TEST_F(ListEditing, ADialogListFieldWithTheFocusTakesTheListCommands)
{
    DlgItem* pack = findDlgItemByName(&sheet->dialogs[0], "Pack");
    ASSERT_NE(pack, nullptr);
    ASSERT_NE(pack->window, nullptr);
    // The command goes to the sheet's window, which has several lists, so the focus decides which
    // of them it acts on.
    SetFocus(pack->window);
    setListCurrent(pack->window, 0);
    command(sheet->window, IDM_DELETE_ITEM);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Flint"}));
    EXPECT_EQ(rowNames(pack->window), (Names{"Flint"}));
    command(sheet->window, IDM_UNDO);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Flint"}));

    // The Delete key in the field clears its current item, as in a list window.
    SetFocus(pack->window);
    // Row 1 is Flint again, since Undo put Tinder back at row 0.
    setListCurrent(pack->window, 1);
    SendMessageA(pack->window, WM_KEYDOWN, VK_DELETE, 0);
    // Lets anything the key handling posted be carried out before the items are checked.
    pumpMessages();
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder"}));
}

TEST_F(ListEditing, SelectAllSelectsEveryRow)
{
    HWND skills = listWindow(sheet, kSkills);
    command(skills, IDM_SELECT_ALL);
    // The eight are the shown rows, members of the open Crafts included; Blowing and Grinding have
    // no rows to select.
    EXPECT_EQ(SendMessageA(rows(skills), LB_GETSELCOUNT, 0, 0), 8);
}

}   // namespace
