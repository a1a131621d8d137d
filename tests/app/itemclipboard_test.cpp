/*
 * Drives the list windows of character sheets with the commands and mouse messages a user would
 * cause, then checks the item chains behind them. The tests cover copying, cutting and pasting,
 * dragging within and between sheets, typing in list fields, and sorting. Most work on the sheet
 * of the shared fixture and open further ones where they need a second or an untouched sheet.
 * Answers to expected dialogs are queued before the command that raises them. Results are read
 * from the names in the chain, the links between items, the row selection and the sheet's modified
 * state.
 */
#include "listeditingfixture.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/lists/listformat.h"
#include "windows/lists/sortdialog.h"

namespace {

using namespace listediting;

// The clipboard is shared with other programs on the desktop, so the fixture holds a ClipboardLock
// for as long as a test runs.
class ItemClipboard : public ListEditing {
protected:
    bool pasteGreyed(HWND window)
    {
        // Paste starts out enabled in a throwaway menu. WM_INITMENU is what a window gets before a
        // menu opens, so a greyed entry afterwards is the window's own decision.
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, IDM_PASTE, "Paste");
        SendMessageA(window, WM_INITMENU, (WPARAM)menu, 0);
        bool greyed = (GetMenuState(menu, IDM_PASTE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        DestroyMenu(menu);
        return greyed;
    }
    ClipboardLock lock;
};

TEST_F(ItemClipboard, CopiedOptionsAreTheFramesUntilAnotherProgramTakesTheClipboard)
{
    OptionLeaf* option = newOptionLeaf();
    ASSERT_NE(option, nullptr);
    option->name = strdup("Keen eye");
    const OptionLeaf* options[] = {option};
    ASSERT_TRUE(setOptionClipboard(options, 1));
    EXPECT_EQ(GetClipboardOwner(), appState.frameWindow);
    const OptionLeaf* held = getOptionClipboard();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, option) << "a copy is held";
    EXPECT_STREQ(held->name, "Keen eye");
    freeOptionLeafList(option);

    // Another program's copy: the held options are let go, and nothing is offered.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    pumpMessages();
    EXPECT_EQ(getOptionClipboard(), nullptr);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_F(ItemClipboard, CutAndPasteMoveItemsWithinTheSheet)
{
    HWND skills = listWindow(sheet, kSkills);
    // Crafts is open, so the eight rows are Archery 0, Boating 1, Crafts 2, its members Carving,
    // Glasswork and Weaving 3 to 5, The Bargaining 6 and Bartering 7. Row numbers therefore differ
    // from positions in the chain, which has five top-level items.
    select(rows(skills), {1});   // Boating
    command(skills, IDM_CUT);
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_TRUE(modified());
    EXPECT_FALSE(pasteGreyed(skills));

    // With Boating gone the rows below it have moved up by one, so Bartering is at 6 instead of 7.
    // Pasting puts the item after the current row.
    setListCurrent(rows(skills), 6);   // Bartering
    command(skills, IDM_PASTE);
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Crafts", "The Bargaining", "Bartering", "Boating"}));
    Item* boating = findNamed(sheet->lists[kSkills].items, "Boating");
    EXPECT_EQ(boating->sheet, sheet);
    EXPECT_EQ(boating->list, &sheet->lists[kSkills]);
    EXPECT_GT(SendMessageA(rows(skills), LB_GETSEL, boating->row, 0), 0);
    rowNames(rows(skills));
    // The clipboard keeps its copy: a second paste adds another.
    DialogSeam seam;
    // Boating is back in the list by now, so the second paste asks before adding a duplicate. Yes
    // brings the count from five to six.
    seam.expectMessage("already listed (Boating)").press(IDYES);
    command(skills, IDM_PASTE);
    EXPECT_EQ(names(kSkills).size(), 6u);
}

TEST_F(ItemClipboard, ACutSublistComesBackWithItsMembersBelongingToTheOtherSheet)
{
    Sheet* other = openCrew("other.chr");
    ASSERT_NE(other, nullptr);
    HWND skills = listWindow(sheet, kSkills);
    select(rows(skills), {2});   // Crafts, open
    command(skills, IDM_CUT);
    // findNamed also looks inside sublists, so finding no Carving shows that the members left
    // together with Crafts.
    EXPECT_EQ(findNamed(sheet->lists[kSkills].items, "Carving"), nullptr);

    HWND spells = listWindow(other, kSpells);
    setListCurrent(rows(spells), 1);
    command(spells, IDM_PASTE);
    Item* crafts = findNamed(other->lists[kSpells].items, "Crafts");
    ASSERT_NE(crafts, nullptr);
    Item* grinding = findNamed(crafts->firstChild, "Grinding");
    ASSERT_NE(grinding, nullptr);
    EXPECT_EQ(grinding->sheet, other);
    // Depth counts from the list's top level: Crafts is 0, Glasswork 1 and Grinding 2.
    EXPECT_EQ(grinding->depth, 2);
    // Top-level items point to their list, but members of a sublist have null here and are tied to
    // it through their parent. All of them must name the new sheet, however deep they are.
    EXPECT_EQ(grinding->list, nullptr);
    EXPECT_EQ(grinding->parent, findNamed(crafts->firstChild, "Glasswork"));
    EXPECT_EQ(crafts->depth, 0);
    // The item now sits in Spells, so it has to remember the category it was taken from.
    EXPECT_STREQ(crafts->origCat, "Skills");
    EXPECT_TRUE(modified(other));
}

TEST_F(ItemClipboard, PastedItemsKeepTheirLinksToTheNewCopyOfTheItemThatAddedThem)
{
    HWND skills = listWindow(sheet, kSkills);
    select(rows(skills), {0});   // Archery, which added Bow and Arrows
    {
        DialogSeam seam;
        seam.expectMessage("copy the associated items as well").press(IDYES);
        command(skills, IDM_COPY);
    }
    EXPECT_FALSE(modified());
    // nextAutoId holds the last id handed out, not the next free one. The paste uses up one id,
    // which leaves nextAutoId equal to fresh.
    int fresh = sheet->nextAutoId + 1;
    setListCurrent(rows(skills), 7);
    {
        DialogSeam seam;
        seam.expectMessage("already listed (Archery)").press(IDYES);
        command(skills, IDM_PASTE);
    }
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering", "Archery"}));
    // Associated items go to their own list, not to the one pasted into: the new Bow and Arrows
    // land at the end of the gear.
    EXPECT_EQ(names(kGear), (Names{"Bow", "Rope", "Arrows", "Coin", "Bow", "Arrows"}));
    Item* copy = sheet->lists[kSkills].items;
    // Two items are called Archery now, so the copy is reached by its place at the end and not by
    // name.
    while (copy->next)
        copy = copy->next;
    EXPECT_EQ(copy->autoId, fresh);
    EXPECT_EQ(sheet->nextAutoId, fresh);
    // Counting from 0, the gear is Bow, Rope, Arrows, Coin, Bow, Arrows, so four steps lead to the
    // new Bow. Both new items must point to the new Archery, while the old Bow keeps its link to
    // id 1.
    Item* newBow = sheet->lists[kGear].items->next->next->next->next;
    EXPECT_EQ(newBow->autoParent, fresh);
    EXPECT_EQ(newBow->next->autoParent, fresh);
    EXPECT_EQ(sheet->lists[kGear].items->autoParent, 1);

    // Pasted alone, an automatically added item stands on its own.
    HWND gear = listWindow(sheet, kGear);
    select(rows(gear), {0});
    command(gear, IDM_COPY);
    setListCurrent(rows(gear), 1);
    {
        DialogSeam seam;
        seam.expectMessage("already listed (Bow)").press(IDYES);
        command(gear, IDM_PASTE);
    }
    // The paste followed row 1, Rope, so the lone Bow is third in the chain. Its adder was not
    // pasted with it, and a kept id would tie it to the old Archery; 0 means no such link.
    Item* lone = sheet->lists[kGear].items->next->next;
    ASSERT_STREQ(lone->name, "Bow");
    EXPECT_EQ(lone->autoParent, 0);
}

TEST_F(ItemClipboard, ASingleHeldItemPastesAsAFreshCopyKeepingTheCategoryItCameFrom)
{
    Item* boating = findNamed(sheet->lists[kSkills].items, "Boating");
    ASSERT_TRUE(copyItemToClipboard(sheet, &sheet->lists[kSkills], boating));
    HWND gear = listWindow(sheet, kGear);
    setListCurrent(rows(gear), 1);
    command(gear, IDM_PASTE);
    EXPECT_EQ(names(kGear), (Names{"Bow", "Rope", "Boating", "Arrows", "Coin"}));
    Item* pasted = sheet->lists[kGear].items->next->next;
    // The clipboard's item must be a separate object from the one still in Skills, since an item
    // can be linked into one chain only.
    EXPECT_NE(pasted, boating);
    EXPECT_STREQ(pasted->origCat, "Skills");
    EXPECT_EQ(pasted->sheet, sheet);
    EXPECT_EQ(pasted->autoId, 0);
    EXPECT_EQ(getListCurrent(rows(gear)), 2);
    // Pasted back into its own category's list it needs no original category.
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 7);
    DialogSeam seam;
    // A single held item brings a notice with OK, unlike the question shown when several can be
    // pasted by IDM_PASTE after a copy of selected rows. The item is pasted all the same.
    seam.expectMessage("Boating is already listed").press(IDOK);
    command(skills, IDM_PASTE);
    Item* again = findNamed(sheet->lists[kSkills].items, "Bartering")->next;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->origCat, nullptr);
}

TEST_F(ItemClipboard, ItemsFailingTheirRequirementsArePastedOnlyWhenTheRequirementsDialogSaysOk)
{
    // Both answers get a freshly opened sheet, so what one paste adds can't influence the other.
    for (int answer : {IDCANCEL, IDOK}) {
        Sheet* s = openCrew(answer == IDOK ? "req1.chr" : "req2.chr");
        ASSERT_NE(s, nullptr);
        findNamed(s->lists[kGear].items, "Rope")->prereq = _strdup("Pearl");
        HWND gear = listWindow(s, kGear);
        select(rows(gear), {1, 3});   // Rope, needing a Pearl, and Coin
        command(gear, IDM_COPY);
        HWND skills = listWindow(s, kSkills);
        setListCurrent(rows(skills), 7);
        DialogSeam seam;
        seam.expect("showPrereqDlg").press(answer);
        command(skills, IDM_PASTE);
        // Coin has no unmet requirement of its own here, yet Cancel holds it back along with Rope:
        // the answer counts for the whole paste.
        Names expected{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"};
        if (answer == IDOK)
            expected.insert(expected.end(), {"Rope", "Coin"});
        EXPECT_EQ(names(kSkills, s), expected) << answer;
        EXPECT_EQ(modified(s), answer == IDOK);
    }
}

TEST_F(ItemClipboard, PastingIntoAnotherGameSystemAsksFirstAndNoPastesNothing)
{
    Sheet* other = openCrew("moor.chr");
    ASSERT_NE(other, nullptr);
    // Both sheets are loaded from the same crew, and changing the name in place makes the game
    // system the point in which they differ.
    strcpy(other->gameSystemName, "Moorland");
    HWND skills = listWindow(sheet, kSkills);
    select(rows(skills), {1});
    command(skills, IDM_COPY);
    HWND otherSkills = listWindow(other, kSkills);
    setListCurrent(rows(otherSkills), 0);
    DialogSeam seam;
    seam.expectMessage(
            "The data on the clipboard uses the Glasswater game system, but the character sheet you're "
            "pasting into uses Moorland.")
        .press(IDNO);
    int row = 0;
    std::vector<Item*> pasted;
    // pasteListItems is called directly to see its result. Declining gives 0 and an empty vector,
    // as opposed to the -1 that stands for a clipboard that couldn't be used.
    EXPECT_EQ(pasteListItems(other, &other->lists[kSkills], rows(otherSkills), &row, &pasted), 0);
    EXPECT_EQ(seam.messages()[0].title, "Different Game System");
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(names(kSkills, other), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_FALSE(modified(other));
}

TEST_F(ItemClipboard, APasteThatWouldOverflowAListIsRefusedNamingThatList)
{
    struct Case {
        int into;
        bool withAssociated;
        // Spells already holds two items, Kindle and Haggle, so a maximum of 2 leaves no room for
        // even one more.
        short spellsMax;
    } cases[] = {
        {kSpells, false, 2},   // the paste's own list is full
        {kSkills, true, 2},    // the list of the associated Haggle is full
    };
    for (const Case& c : cases) {
        Sheet* s = openCrew(c.into == kSpells ? "full1.chr" : "full2.chr");
        ASSERT_NE(s, nullptr);
        // The limit is lowered after loading, when the two spells are already in place.
        s->lists[kSpells].maxItems = c.spellsMax;
        HWND skills = listWindow(s, kSkills);
        select(rows(skills), {6});   // The Bargaining, which added Haggle
        {
            DialogSeam seam;
            seam.expectMessage("copy the associated items as well").press(c.withAssociated ? IDYES : IDNO);
            command(skills, IDM_COPY);
        }
        HWND target = listWindow(s, c.into);
        setListCurrent(rows(target), 0);
        Names before = names(c.into, s);
        DialogSeam seam;
        seam.expectMessage("because the capacity of the Spells list would be exceeded").press(IDOK);
        command(target, IDM_PASTE);
        EXPECT_EQ(seam.messages()[0].title, "Cannot Paste Items");
        // In the second case Skills itself has room for The Bargaining, but its associated Haggle
        // doesn't fit into Spells. The paste is refused as a whole, so no item arrives without the
        // ones it added.
        EXPECT_EQ(names(c.into, s), before);
        EXPECT_EQ(names(kSpells, s), (Names{"Kindle", "Haggle"}));
        EXPECT_FALSE(modified(s));
    }
}

TEST_F(ItemClipboard, WhatAnotherProgramPutsUnderOurFormatNamesIsNeverRead)
{
    HWND skills = listWindow(sheet, kSkills);
    select(rows(skills), {1});
    command(skills, IDM_COPY);
    // Paste has to be on offer first; otherwise the greyed entry further down would prove nothing
    // about the change of owner.
    ASSERT_FALSE(pasteGreyed(skills));

    // Another owner empties the clipboard and announces our formats with blocks of its
    // own: a huge count and pointers into nowhere.
    HWND stranger = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(stranger));
    EmptyClipboard();
    for (UINT format : {itemClipboardFormat(), itemArrayClipboardFormat()}) {
        // The clipboard requires movable memory. Once SetClipboardData succeeds the block belongs
        // to the system, so it must not be freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
        auto* words = static_cast<DWORD*>(GlobalLock(block));
        words[0] = 0x7FFFFFFF;
        words[1] = 0xDEADBEEF;
        words[2] = 0x00000010;
        words[3] = 0xFFFFFFFF;
        GlobalUnlock(block);
        SetClipboardData(format, block);
    }
    CloseClipboard();

    // Having the right format names on the clipboard isn't enough: item data counts as available
    // only while it is the program's own. The blocks hold addresses that would crash a reader who
    // followed them.
    EXPECT_FALSE(itemClipboardAvailable());
    EXPECT_TRUE(pasteGreyed(skills));
    setListCurrent(rows(skills), 0);
    {
        DialogSeam seam;
        seam.expectMessage("Can't open clipboard").press(IDOK);
        int row = 0;
        std::vector<Item*> pasted;
        EXPECT_EQ(pasteListItems(sheet, &sheet->lists[kSkills], rows(skills), &row, &pasted), -1);
    }
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_FALSE(modified());
    // Clipboard contents outlast the test, so the made-up blocks are removed before their owner
    // window is destroyed.
    OpenClipboard(stranger);
    EmptyClipboard();
    CloseClipboard();
    DestroyWindow(stranger);
}

TEST_F(ItemClipboard, APasteFailingTheListConditionIsTakenOutAgainOnCancel)
{
    HWND skills = listWindow(sheet, kSkills);
    select(rows(skills), {1});
    command(skills, IDM_COPY);
    SheetList* list = &sheet->lists[kSkills];
    // The expression "0" is false whatever the list contains, so the condition is sure to fail
    // once the item has been added.
    list->checkExp = _strdup("0");
    list->checkMsg = _strdup("Too many skills");
    setListCurrent(rows(skills), 7);
    DialogSeam seam;
    // The messages come in this order: first the question about the duplicate, then the failed
    // condition. That is why the title is checked at index 1.
    seam.expectMessage("already listed (Boating)").press(IDYES);
    seam.expectMessage("Too many skills").press(IDCANCEL);
    command(skills, IDM_PASTE);
    EXPECT_EQ(seam.messages()[1].title, "Unacceptable Value");
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    // Cancel has to undo more than the chain: the current row returns to 7, where it was before
    // the paste, and the sheet counts as unmodified.
    EXPECT_EQ(getListCurrent(rows(skills)), 7);
    EXPECT_FALSE(modified());
    rowNames(rows(skills));
}

// --- Drag and drop --------------------------------------------------------------------

class ListDragDrop : public ListEditing {};

TEST_F(ListDragDrop, AQuickClickOnASelectedRowStillSelectsItAlone)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    select(box, {1, 7});
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(box, 7));
    // A press on a selected row may be the start of dragging the whole selection, so the list box
    // doesn't get it yet. If it did, it would reduce the selection to row 7 at once and Boating
    // could not be dragged along.
    EXPECT_EQ(listDragState(&sheet->lists[kSkills]), DRAG_PENDING);
    EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 2);   // the press was held back
    // Releasing without a move settles that it was a click, and the selection then shrinks from
    // two rows to the one clicked.
    SendMessageA(box, WM_LBUTTONUP, 0, rowPoint(box, 7));
    EXPECT_EQ(listDragState(&sheet->lists[kSkills]), DRAG_IDLE);
    EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_GT(SendMessageA(box, LB_GETSEL, 7, 0), 0);
    // A press on a row that is not selected is the list box's own.
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(box, 0));
    SendMessageA(box, WM_LBUTTONUP, 0, rowPoint(box, 0));
    EXPECT_EQ(listDragState(&sheet->lists[kSkills]), DRAG_IDLE);
    EXPECT_GT(SendMessageA(box, LB_GETSEL, 0, 0), 0);
}

TEST_F(ListDragDrop, DraggingMovesTheSelectionAfterTheRowItIsDroppedOn)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    select(box, {0, 1});   // Archery, Boating
    // Moving the mouse with the button down starts the drag too.
    SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(box, 1));
    SendMessageA(box, WM_MOUSEMOVE, MK_LBUTTON, rowPoint(box, 2));
    pumpMessages();
    ASSERT_EQ(listDragState(&sheet->lists[kSkills]), DRAG_DRAGGING);
    // Once the drag runs, mouse messages go to the list window and no longer to its list box, so
    // the points are converted to that window's coordinates.
    SendMessageA(skills, WM_MOUSEMOVE, MK_LBUTTON, rowPointIn(skills, box, 6));
    SendMessageA(skills, WM_LBUTTONUP, 0, rowPointIn(skills, box, 6));
    EXPECT_EQ(listDragState(&sheet->lists[kSkills]), DRAG_IDLE);
    EXPECT_NE(GetCapture(), skills);
    EXPECT_EQ(names(kSkills), (Names{"Crafts", "The Bargaining", "Archery", "Boating", "Bartering"}));
    Names shown = rowNames(box);
    // After the move the rows are Crafts 0, its three members 1 to 3, The Bargaining 4, Archery 5,
    // Boating 6 and Bartering 7. The selection follows the moved items to 5 and 6.
    EXPECT_EQ(shown[4], "The Bargaining");
    EXPECT_GT(SendMessageA(box, LB_GETSEL, 5, 0), 0);
    EXPECT_GT(SendMessageA(box, LB_GETSEL, 6, 0), 0);
    EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_TRUE(modified());
}

TEST_F(ListDragDrop, DroppingBelowTheLastRowAppendsAndOnASelectedRowDoesNothing)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    select(box, {0});
    startDrag(skills, box, 0, &sheet->lists[kSkills]);
    // Dropping on the dragged row itself must leave the order alone and must not mark the sheet as
    // modified.
    SendMessageA(skills, WM_LBUTTONUP, 0, rowPointIn(skills, box, 0));
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_FALSE(modified());

    startDrag(skills, box, 0, &sheet->lists[kSkills]);
    RECT client;
    GetClientRect(box, &client);
    // A point just above the bottom edge of the list box. It has to lie below the eighth row, so
    // the test depends on the box being taller than its rows.
    POINT below{20, client.bottom - 5};
    MapWindowPoints(box, skills, &below, 1);
    SendMessageA(skills, WM_LBUTTONUP, 0, MAKELPARAM(below.x, below.y));
    EXPECT_EQ(names(kSkills), (Names{"Boating", "Crafts", "The Bargaining", "Bartering", "Archery"}));
}

TEST_F(ListDragDrop, ASublistMayNotBeDroppedIntoItsOwnMembers)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    select(box, {2});   // Crafts
    startDrag(skills, box, 2, &sheet->lists[kSkills]);
    DialogSeam seam;
    seam.expectMessage("The sublist Crafts may not be dropped into itself or one of its children.").press(IDOK);
    // Row 3 is Carving, the first member of Crafts. Moving Crafts behind its own child would cut
    // the sublist off from the list, so the drop is refused with a message.
    SendMessageA(skills, WM_LBUTTONUP, 0, rowPointIn(skills, box, 3));
    EXPECT_EQ(seam.messages()[0].title, "Drop Not Allowed");
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    EXPECT_EQ(rowNames(box).size(), 8u);
}

TEST_F(ListDragDrop, CtrlCopiesWithinTheSheetUnderNewAutomaticIds)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    select(box, {0, 6});   // Archery (id 1), The Bargaining (id 2)
    int fresh = sheet->nextAutoId + 1;
    startDrag(skills, box, 0, &sheet->lists[kSkills]);
    // The Ctrl state is taken from the key flags of the button release, so it decides between
    // copying and moving at the moment of the drop.
    SendMessageA(skills, WM_LBUTTONUP, MK_CONTROL, rowPointIn(skills, box, 7));
    EXPECT_EQ(names(kSkills),
              (Names{"Archery", "Boating", "Crafts", "The Bargaining", "Bartering", "Archery", "The Bargaining"}));
    Item* copy = findNamed(sheet->lists[kSkills].items, "Bartering")->next;
    // New ids are given out in chain order: the copy of Archery gets fresh and that of The
    // Bargaining fresh + 1. The originals keep 1 and 2, so their associated items still point to
    // the right item.
    EXPECT_EQ(copy->autoId, fresh);
    EXPECT_EQ(copy->next->autoId, fresh + 1);
    EXPECT_EQ(sheet->lists[kSkills].items->autoId, 1);
    // Within one sheet the associated items stay where they are.
    EXPECT_EQ(names(kGear).size(), 4u);
}

TEST_F(ListDragDrop, MovingToAnotherSheetTakesTheAssociatedItemsAlongAndMarksBothSheets)
{
    Sheet* other = openCrew("target.chr");
    ASSERT_NE(other, nullptr);
    other->level = 1;
    HWND skills = listWindow(sheet, kSkills);
    HWND otherSkills = listWindow(other, kSkills);
    // The other list is moved aside so that it doesn't lie under the source list; the drop looks
    // for its target by the point on the screen.
    MoveWindow(otherSkills, 740, 300, 240, 240, TRUE);
    HWND box = rows(skills);
    HWND otherBox = rows(otherSkills);
    select(box, {6});   // The Bargaining with Haggle and Coin
    int fresh = other->nextAutoId + 1;
    startDrag(skills, box, 6, &sheet->lists[kSkills]);
    DialogSeam seam;
    seam.expectMessage("move the associated items as well").press(IDYES);
    // The release goes to the source window, which has the mouse captured, although the point lies
    // over the other sheet's list. The point is therefore given in the source window's
    // coordinates.
    SendMessageA(skills, WM_LBUTTONUP, 0, rowPointIn(skills, otherBox, 0));
    EXPECT_EQ(seam.messages()[0].title, "Move Associated Items?");
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "Bartering"}));
    EXPECT_EQ(names(kSpells), (Names{"Kindle"}));
    EXPECT_EQ(names(kGear), (Names{"Bow", "Rope", "Arrows"}));
    EXPECT_EQ(names(kSkills, other),
              (Names{"Archery", "The Bargaining", "Boating", "Crafts", "The Bargaining", "Bartering"}));
    // The target sheet has the same crew and so its own Haggle and Coin already. The moved ones
    // are added behind them, which is why these names appear twice.
    EXPECT_EQ(names(kSpells, other), (Names{"Kindle", "Haggle", "Haggle"}));
    EXPECT_EQ(names(kGear, other), (Names{"Bow", "Rope", "Arrows", "Coin", "Coin"}));
    // New ids in the target sheet, the links between the moved items kept.
    Item* moved = other->lists[kSkills].items->next;
    Item* haggle = other->lists[kSpells].items->next->next;
    Item* coin = other->lists[kGear].items->next->next->next->next;
    EXPECT_EQ(moved->autoId, fresh);
    EXPECT_EQ(haggle->autoParent, fresh);
    EXPECT_EQ(haggle->autoId, fresh + 1);
    // The links form a chain: The Bargaining added Haggle, and Haggle added Coin. So Haggle points
    // to fresh, and Coin to Haggle's own new id, fresh + 1.
    EXPECT_EQ(coin->autoParent, fresh + 1);
    EXPECT_EQ(moved->sheet, other);
    EXPECT_TRUE(modified());
    EXPECT_TRUE(modified(other));
}

TEST_F(ListDragDrop, ADragOutOfADialogsListFieldEndsWhenTheButtonIsReleased)
{
    HWND gear = listWindow(sheet, kGear);
    MoveWindow(gear, 600, 300, 240, 240, TRUE);
    DlgItem* pack = nullptr;
    for (DlgItem* field = sheet->dialogs[0].items; field; field = field->next)
        if (field->kind == KW_list && field->list)
            pack = field;
    ASSERT_NE(pack, nullptr);
    // For a list field the dialog window around it plays the part that the list window has
    // elsewhere: it receives the mouse messages during the drag.
    HWND dialogWindow = GetParent(pack->window);
    select(pack->window, {0});   // Tinder
    startDrag(dialogWindow, pack->window, 0, pack->list);
    SendMessageA(dialogWindow, WM_MOUSEMOVE, MK_LBUTTON, rowPointIn(dialogWindow, rows(gear), 0));
    SendMessageA(dialogWindow, WM_LBUTTONUP, 0, rowPointIn(dialogWindow, rows(gear), 0));
    EXPECT_EQ(listDragState(pack->list), DRAG_IDLE);
    EXPECT_NE(GetCapture(), dialogWindow);
    // Dropped on row 0, Tinder goes in after Bow, and Flint alone stays behind in the field's
    // list.
    EXPECT_EQ(names(kGear), (Names{"Bow", "Tinder", "Rope", "Arrows", "Coin"}));
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Flint"}));
}

TEST_F(ListEditing, ADialogsListFieldFindsTheRowTypedAndRaisesItsRowsToTheIcons)
{
    DlgItem* pack = nullptr;
    for (DlgItem* field = sheet->dialogs[0].items; field; field = field->next)
        if (field->kind == KW_list && field->list)
            pack = field;
    ASSERT_NE(pack, nullptr);
    HWND window = GetParent(pack->window);
    SetFocus(pack->window);
    setListCurrent(pack->window, 0);
    // The keys as the field's list box hands them to its window.
    auto type = [&](char c) {
        return SendMessageA(window, WM_CHARTOITEM, MAKEWPARAM((unsigned char)c, 0), (LPARAM)pack->window);
    };
    // A reply of -2 to WM_CHARTOITEM tells the list box that the window has done the selecting
    // itself, so the box doesn't run its own search as well.
    EXPECT_EQ(type('f'), -2);
    EXPECT_EQ(getListCurrent(pack->window), 1);   // Flint
    // A letter that continues no name starts the search again from it.
    type('t');
    EXPECT_EQ(getListCurrent(pack->window), 0);   // Tinder
    // Rows are high enough for the sublist icons whatever the field's font.
    EXPECT_GE(SendMessageA(pack->window, LB_GETITEMHEIGHT, 0, 0), listResources.openSize.cy + 2);
}

TEST_F(ListEditing, SelectItemInADialogsListFieldChoosesForTheField)
{
    DlgItem* pack = nullptr;
    for (DlgItem* field = sheet->dialogs[0].items; field; field = field->next)
        if (field->kind == KW_list && field->list)
            pack = field;
    ASSERT_NE(pack, nullptr);
    HWND window = GetParent(pack->window);
    SetFocus(pack->window);
    // The command reaches the field's list, whose game system has no data sheet loaded.
    DialogSeam seam;
    seam.expectMessage("No lists defined in data sheet.").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_SELECT_ITEM, 0);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(chainNames(pack->list->items), (Names{"Tinder", "Flint"}));
}

// --- Sort -----------------------------------------------------------------------------

class ListSort : public ListEditing {
protected:
    Names sorted(int type, bool reverse, int position, bool recursive = false)
    {
        // Sorting changes the chain, so each call opens a sheet under a new name, sort1.chr,
        // sort2.chr and so on, and starts from the unsorted order. The sheet stays reachable
        // through last for further checks.
        Sheet* s = openCrew(("sort" + std::to_string(++opened) + ".chr").c_str());
        EXPECT_NE(s, nullptr);
        last = s;
        SortSettings settings;
        settings.type = type;
        settings.reverse = reverse;
        settings.sublistPosition = position;
        settings.recursive = recursive;
        EXPECT_TRUE(sortItemList(s, nullptr, &s->lists[kSkills].items, settings));
        return names(kSkills, s);
    }
    int opened = 0;
    Sheet* last = nullptr;
};

TEST_F(ListSort, EachKeyOrdersTheChainWithNamesDecidingTies)
{
    struct Case {
        int type;
        bool reverse;
        int position;
        // Reversing also turns round the order by name among equals and the place of sublists. In
        // the reversed sort by level, SUBLISTS_LAST puts the sublist Crafts at the front instead
        // of the end.
        Names order;
    } cases[] = {
        // "The" is an ignored first word: The Bargaining sorts as Bargaining.
        {SORT_BY_NAME, false, SUBLISTS_INTERSPERSED, {"Archery", "The Bargaining", "Bartering", "Boating", "Crafts"}},
        {SORT_BY_NAME, true, SUBLISTS_INTERSPERSED, {"Crafts", "Boating", "Bartering", "The Bargaining", "Archery"}},
        // Items without a class come first, also in reverse order.
        {SORT_BY_CLASS, false, SUBLISTS_INTERSPERSED, {"The Bargaining", "Crafts", "Archery", "Bartering", "Boating"}},
        {SORT_BY_CLASS, true, SUBLISTS_INTERSPERSED, {"Crafts", "The Bargaining", "Boating", "Bartering", "Archery"}},
        {SORT_BY_COST, false, SUBLISTS_INTERSPERSED, {"The Bargaining", "Bartering", "Boating", "Archery", "Crafts"}},
        {SORT_BY_LEVEL, true, SUBLISTS_LAST, {"Crafts", "Bartering", "Boating", "The Bargaining", "Archery"}},
        {SORT_BY_NAME, false, SUBLISTS_FIRST, {"Crafts", "Archery", "The Bargaining", "Bartering", "Boating"}},
        {SORT_BY_NAME, false, SUBLISTS_LAST, {"Archery", "The Bargaining", "Bartering", "Boating", "Crafts"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted(c.type, c.reverse, c.position), c.order) << c.type << " " << c.reverse << " " << c.position;
        int position = 0;
        // The stored positions have to be renumbered from 0 along the new chain, or they would
        // still describe the old order.
        for (Item* item = last->lists[kSkills].items; item; item = item->next)
            EXPECT_EQ(item->position, position++);
        EXPECT_TRUE(modified(last));
    }
}

TEST_F(ListSort, ARecursiveSortReordersClosedSublistsAndTheWindowShowsTheTopLevelClosed)
{
    HWND skills = listWindow(sheet, kSkills);
    Item* crafts = findNamed(sheet->lists[kSkills].items, "Crafts");
    writeSetting("Sort\\Skills", "Type", "101");
    DialogSeam seam;
    // Reverse and recursive are ticked in the dialog itself, so they must reach both the sort and
    // the stored settings read back at the end.
    seam.expect("sortDlg").check(IDC_SORT_REVERSE).check(IDC_SORT_RECURSIVE).press(IDOK);
    setListCurrent(rows(skills), 1);
    command(skills, IDM_SORT);
    EXPECT_EQ(names(kSkills), (Names{"Crafts", "Boating", "Bartering", "The Bargaining", "Archery"}));
    EXPECT_EQ(chainNames(crafts->firstChild), (Names{"Weaving", "Glasswork", "Carving"}));
    // Glasswork sits inside Crafts and shows no members in the window, yet its children are
    // reversed as well: the recursion follows the chains and not the visible rows.
    EXPECT_EQ(chainNames(findNamed(crafts->firstChild, "Glasswork")->firstChild), (Names{"Grinding", "Blowing"}));
    EXPECT_EQ(rowNames(rows(skills)), (Names{"Crafts", "Boating", "Bartering", "The Bargaining", "Archery"}));
    EXPECT_FALSE(crafts->flags1 & ITEM_OPEN);
    // The current row was 1 before the sort and is set to the top, since the rows have been
    // rebuilt with Crafts closed: five rows instead of eight.
    EXPECT_EQ(getListCurrent(rows(skills)), 0);
    EXPECT_TRUE(modified());
    // The dialog remembers its choices for the list.
    SortSettings stored = readSortSettings("Skills");
    EXPECT_TRUE(stored.reverse);
    EXPECT_TRUE(stored.recursive);
}

}   // namespace
