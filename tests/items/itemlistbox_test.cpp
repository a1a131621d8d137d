/*
 * Fills a hidden owner-drawn list box from chains of items and compares its rows with the names
 * expected, both as a tree and sorted. The fixture makes a sheet, a list "Gear" and an empty box;
 * a test adds items, runs a fill and reads the rows back through the item pointers stored as row
 * data. On the same pass it checks what a listed item itself records about its row and box. The
 * last test leaves items aside and tries the current-row helpers on plain text list boxes.
 */
#include "items/itemlistbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/selectionrules.h"
#include "services/controls.h"

namespace {

// A hidden owner-drawn list box of items, as the item choice windows make it.
class ListBoxWindow {
public:
    explicit ListBoxWindow(DWORD extraStyle = 0)
    {
        parent_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
        // Without LBS_HASSTRINGS an owner-drawn box stores the value passed with LB_ADDSTRING as
        // the row's data, so rows() can read it back as an Item pointer.
        box_ = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY | extraStyle, 0, 0,
                             200, 300, parent_, nullptr, nullptr, nullptr);
    }
    // Windows destroys the child list box together with its parent, so box_ needs no call of its
    // own.
    ~ListBoxWindow() { DestroyWindow(parent_); }
    HWND get() const { return box_; }
    int count() const { return (int)SendMessageA(box_, LB_GETCOUNT, 0, 0); }
    // The names of the rows' items, in row order.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < count(); ++i) {
            auto* item = reinterpret_cast<Item*>(SendMessageA(box_, LB_GETITEMDATA, i, 0));
            names.push_back(item->name);
            // The link must hold in both directions: the row leads to the item, and the item names
            // this row and this box.
            EXPECT_EQ(item->row, i);
            EXPECT_EQ(item->listBox, box_);
        }
        return names;
    }

private:
    HWND parent_;
    HWND box_;
};

using Names = std::vector<std::string>;

// Members are built in declaration order and destroyed in reverse: list needs t to exist already,
// and the box goes away while t is still alive.
class ItemListBoxes : public testing::Test {
protected:
    TestSheet t;
    SheetList* list = t.addList("Gear");
    ListBoxWindow box;
};

TEST_F(ItemListBoxes, TreesShowOpenSublistsWithTheirChildren)
{
    Item* pack = t.addSublist(list, "Pack");
    Item* rope = t.addItem(list, "Rope", nullptr, pack);
    Item* pouch = t.addSublist(list, "Pouch", pack);
    t.addItem(list, "Coin", nullptr, pouch);
    Item* forge = t.addSublist(list, "Forge");
    Item* anvil = t.addItem(list, "Anvil", nullptr, forge);
    t.addItem(list, "Lamp");

    ASSERT_TRUE(fillItemListBox(box.get(), list->items, nullptr, nullptr));
    EXPECT_EQ(box.rows(), (Names{"Pack", "Forge", "Lamp"}));   // closed sublists: one row each
    EXPECT_EQ(rope->row, -1);
    EXPECT_EQ(getListCurrent(box.get()), 0);

    SendMessageA(box.get(), LB_RESETCONTENT, 0, 0);
    pack->flags1 |= ITEM_OPEN;
    forge->flags1 |= ITEM_OPEN;
    // The rule set takes the address of this rule, so the rule has to outlive it; being declared
    // first, it is destroyed last.
    SuppressItemRule noAnvil("", "", "r", "Anvil", "");
    RuleSet rules(t.sheet());
    rules.rules.push_back(&noAnvil);
    // Pack is open and gives Rope and Pouch, while Pouch is closed and hides Coin. Forge is open
    // too, but its one child is the refused Anvil.
    ASSERT_TRUE(fillItemListBox(box.get(), list->items, &rules, nullptr));
    // A sublist with nothing the rules accept is left out with its children.
    EXPECT_EQ(box.rows(), (Names{"Pack", "Rope", "Pouch", "Lamp"}));
    EXPECT_EQ(anvil->row, -1);
    EXPECT_EQ(forge->row, -1);
}

TEST_F(ItemListBoxes, APatternJudgesASublistByItsFirstOrdinaryChild)
{
    // Torch would match "Light", but Stone comes first with "Rock", so Mixed is refused whole.
    Item* mixed = t.addSublist(list, "Mixed");
    setText(t.addItem(list, "Stone", nullptr, mixed)->cat, "Rock");
    setText(t.addItem(list, "Torch", nullptr, mixed)->cat, "Light");
    Item* lights = t.addSublist(list, "Lights");
    setText(t.addItem(list, "Lantern", nullptr, lights)->cat, "Light");
    setText(t.addItem(list, "Candle")->cat, "Light");
    setText(t.addItem(list, "Brick")->cat, "Rock");

    // Lights passes through Lantern and, being closed, takes one row. Candle and Brick stand
    // outside any sublist and are judged by their own categories.
    ASSERT_TRUE(fillItemListBox(box.get(), list->items, nullptr, "Light"));
    EXPECT_EQ(box.rows(), (Names{"Lights", "Candle"}));
}

TEST_F(ItemListBoxes, EmptyChainsChangeNothing)
{
    // A null chain counts as success with no rows, not as a failure.
    EXPECT_TRUE(fillItemListBox(box.get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(getListCurrent(box.get()), -1);
    EXPECT_TRUE(fillSortedItemListBox(box.get(), nullptr, nullptr, nullptr));
    EXPECT_EQ(box.count(), 0);
}

TEST_F(ItemListBoxes, SortedListsDropEqualDuplicates)
{
    Item* pack = t.addSublist(list, "Pack");
    pack->flags1 |= ITEM_OPEN;
    // This Rope equals the one outside Pack, so the two share one row although they stand at
    // different levels.
    t.addItem(list, "Rope", nullptr, pack);
    t.addItem(list, "Rope");
    t.addItem(list, "Torch");
    t.addItem(list, "Torch");
    t.addItem(list, "Torch");
    Item* sword = t.addItem(list, "Sword");
    Item* other = t.addItem(list, "Sword");
    setText(other->cat, "Weapon");   // differs: both show
    t.addItem(list, "Apple");
    Item* skipped = t.addItem(list, "Anvil");

    SuppressItemRule noAnvil("", "", "r", "Anvil", "");
    RuleSet rules(t.sheet());
    rules.rules.push_back(&noAnvil);
    ASSERT_TRUE(fillSortedItemListBox(box.get(), list->items, &rules, nullptr));
    EXPECT_EQ(box.rows(), (Names{"Apple", "Rope", "Sword", "Sword", "Torch"}));
    // Equal names have no promised order here, so the test asks just that both swords have a row.
    EXPECT_NE(sword->row, -1);
    EXPECT_NE(other->row, -1);
    EXPECT_EQ(skipped->row, -1);
    EXPECT_EQ(pack->row, -1);                  // sublists are not listed
    EXPECT_NE(pack->flags1 & ITEM_OPEN, 0u);   // and keep their open state

    std::vector<Item*> collected;
    // The return value is the number of items collected; with no rules given, the category pattern
    // alone picks the second sword.
    EXPECT_EQ(collectVisibleItems(list->items, collected, nullptr, "Weapon"), 1);
    EXPECT_EQ(collected, std::vector<Item*>{other});
}

// Both fills add their rows with redrawing off; a shown list box must still be painted
// afresh with them, and go on painting rows added later.
TEST_F(ItemListBoxes, FillsOfAShownListBoxArePainted)
{
    t.addItem(list, "Rope");
    t.addItem(list, "Lamp");
    HWND parent = GetParent(box.get());
    ShowWindow(parent, SW_SHOWNA);
    // The parent and the box must both be shown, since a child of a hidden window gathers no
    // update region.
    ShowWindow(box.get(), SW_SHOWNA);
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "tree");
        SendMessageA(box.get(), LB_RESETCONTENT, 0, 0);
        // This clears what the reset left to be painted, so the update region found below can come
        // from the fill alone.
        ValidateRect(box.get(), nullptr);
        ASSERT_TRUE(sorted ? fillSortedItemListBox(box.get(), list->items, nullptr, nullptr)
                           : fillItemListBox(box.get(), list->items, nullptr, nullptr));
        EXPECT_TRUE(GetUpdateRect(box.get(), nullptr, FALSE));
        ValidateRect(box.get(), nullptr);
        // If a fill left redrawing off, this added row would leave the update region empty.
        SendMessageA(box.get(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->items));
        EXPECT_TRUE(GetUpdateRect(box.get(), nullptr, FALSE));
    }
}

TEST(ListCurrent, SingleAndMultipleSelection)
{
    for (DWORD style : {DWORD(0), DWORD(LBS_EXTENDEDSEL), DWORD(LBS_MULTIPLESEL)}) {
        SCOPED_TRACE(style);
        HWND box = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS | style, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        EXPECT_EQ(getListCurrent(box), -1);
        for (const char* text : {"a", "b", "c"})
            SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_NE(setListCurrent(box, 2), LB_ERR);
        EXPECT_EQ(getListCurrent(box), 2);
        setListCurrent(box, 1);
        EXPECT_EQ(getListCurrent(box), 1);
        if (style) {
            // Selecting a row in a multiple-selection box does not by itself deselect others, so a
            // count of 1 shows that setListCurrent dropped row 2.
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 1);   // the earlier one cleared
            EXPECT_GT(SendMessageA(box, LB_GETSEL, 1, 0), 0);
        }
        DestroyWindow(box);
    }
}

}   // namespace
