/*
 * Checks that a sheet's linked item chains, the owner-drawn list box that shows them and the
 * stored cost totals stay in step while items are inserted, deleted, looked up and scripted. The
 * tests build a small sheet with a hidden list window, select a row, call the list functions and
 * compare the result with expected rows, positions and totals. A shared checker then walks the
 * chains, derives the rows they should produce and sums the costs again. Expected message boxes
 * and dialogs are announced to a DialogSeam before the call that raises them. Fixtures number and
 * show their items first, since the checker compares stored fields with the chains as they stand.
 */
#include "items/listinsert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/numtext.h"
#include "lang/symtab.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "support/dialogseam.h"

namespace {

// A hidden list window: a popup parent with an owner-drawn list box as control 99,
// whose row data are items, as the list windows have.
class ListWindow {
public:
    // Both windows are created without WS_VISIBLE, so list box messages work while nothing appears
    // on screen.
    ListWindow()
    {
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr);
        // An owner-drawn box without LBS_HASSTRINGS stores the LB_ADDSTRING pointer itself as row
        // data, which is how LB_GETITEMDATA gives back an Item. There is no LBS_SORT, so rows keep
        // the order they were added in. LBS_NOINTEGRALHEIGHT keeps the height at exactly 100
        // pixels.
        box_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 0, 0, 200, 100,
                               parent_, (HMENU)(INT_PTR)IDC_LIST_ROWS, nullptr, nullptr);
        // Ten pixels a row in a box 100 high gives ten visible rows, the number the scrolling test
        // counts on.
        SendMessageA(box_, LB_SETITEMHEIGHT, 0, 10);
    }
    // Destroying the parent destroys the child list box with it.
    ~ListWindow() { DestroyWindow(parent_); }
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    HWND window() const { return parent_; }
    HWND box() const { return box_; }
    int count() const { return (int)SendMessageA(box_, LB_GETCOUNT, 0, 0); }
    // LB_ERR, which is -1, when no row is current.
    int current() const { return (int)SendMessageA(box_, LB_GETCURSEL, 0, 0); }
    // Row -1 clears the selection. LB_SETCURSEL sends the parent no selection notification, so
    // nothing else reacts to it.
    void select(int row) { SendMessageA(box_, LB_SETCURSEL, row, 0); }
    Item* at(int row) const { return reinterpret_cast<Item*>(SendMessageA(box_, LB_GETITEMDATA, row, 0)); }

    // Rows for the chain as a list window shows it: open sublists' children after them.
    void show(Item* chain)
    {
        // The row is stored before descending, so a sublist precedes its children: A 0, S 1, s1 2,
        // s2 3, T 4, B 5 for the ShownList fixture. Children of a closed sublist are skipped and
        // keep whatever row and listBox they had.
        for (Item* item = chain; item; item = item->next) {
            item->row = (int)SendMessageA(box_, LB_ADDSTRING, 0, (LPARAM)item);
            item->listBox = box_;
            if (item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN))
                show(item->firstChild);
        }
    }

private:
    HWND parent_;
    HWND box_;
};

// Positions count from 0 within one chain and start again in each sublist, whether it is open or
// not. They are independent of rows: in ShownList, B has position 3 but row 5.
void numberChain(Item* chain)
{
    int position = 0;
    for (Item* item = chain; item; item = item->next) {
        item->position = position++;
        if (item->kind == ITEM_SUBLIST)
            numberChain(item->firstChild);
    }
}

// A variable the item scripts set, NAN when none did.
double scriptNumber(Sheet* sheet, const char* name)
{
    // NAN compares unequal to everything, itself included, so a script that did not run cannot
    // pass for one that set 0.
    Variable* v = sheet->scriptContext ? findVariable(sheet->scriptContext, name) : nullptr;
    return v ? valueAsDouble(v->value) : NAN;
}

// Names of one level only; sublists appear by their own name, without their children. An unnamed
// item gives an empty string, so the length still equals the chain's.
std::vector<std::string> names(const Item* chain)
{
    std::vector<std::string> out;
    for (const Item* item = chain; item; item = item->next)
        out.push_back(item->name ? item->name : "");
    return out;
}

// Chains gap-free with consistent links, a list box whose rows are exactly the shown
// items in order, and totals equal to a fresh summing.
class Invariant {
public:
    // A null box stands for a list that no window shows. Its items must then all have a null
    // listBox and row -1, open sublists or not.
    Invariant(Sheet* sheet, SheetList* list, HWND box) : sheet_(sheet), list_(list), box_(box) {}

    // The chain walk has to come first, as it fills shown_ with the items the rows are then
    // compared with. The method returns void because ASSERT_EQ leaves it with a bare return.
    void check()
    {
        shown_.clear();
        checkChain(list_->items, nullptr, true);
        if (box_) {
            int count = (int)SendMessageA(box_, LB_GETCOUNT, 0, 0);
            // A differing count ends the check here, which keeps the loop below from reading past
            // the end of shown_.
            ASSERT_EQ(count, (int)shown_.size()) << "rows and shown items differ";
            for (int row = 0; row < count; row++) {
                Item* item = reinterpret_cast<Item*>(SendMessageA(box_, LB_GETITEMDATA, row, 0));
                EXPECT_EQ(item, shown_[row]) << "row " << row;
                EXPECT_EQ(item->row, row) << item->name;
                EXPECT_EQ(item->listBox, box_) << item->name;
            }
        }
        // The stored total is copied first because sumListTotal overwrites list_->total. After a
        // check the list therefore holds the freshly summed value.
        double total = list_->total;
        sumListTotal(sheet_, list_);
        EXPECT_DOUBLE_EQ(total, list_->total);
    }

private:
    // Visits the items in display order, a sublist before its children, so shown_ ends up in the
    // order the rows must have. The parent passed down is null at list level.
    void checkChain(Item* chain, Item* parent, bool visible)
    {
        int position = 0;
        for (Item* item = chain; item; item = item->next, position++) {
            SCOPED_TRACE(item->name ? item->name : "(unnamed)");
            EXPECT_EQ(item->position, position);
            EXPECT_EQ(item->parent, parent);
            // Only items at list level point to their list; those inside a sublist have null here
            // and are tied to it through parent.
            EXPECT_EQ(item->list, parent ? nullptr : list_);
            EXPECT_EQ(item->depth, parent ? parent->depth + 1 : 0);
            EXPECT_EQ(item->sheet, sheet_);
            // An item that should have a row is collected here, and its row and box are compared
            // later in check(). One without must show no leftover from an earlier display.
            if (box_ && visible) {
                shown_.push_back(item);
            } else {
                EXPECT_EQ(item->listBox, nullptr);
                EXPECT_EQ(item->row, -1);
            }
            if (item->kind == ITEM_SUBLIST) {
                double childTotal = item->childTotal;
                // Visibility is handed down, so an open sublist inside a closed one still has no
                // rows for its children. The recursion comes before the summing below, which means
                // inner sublists are compared and summed before the one that holds them.
                checkChain(item->firstChild, item, visible && (item->flags1 & ITEM_OPEN));
                sumSublistTotal(item);
                EXPECT_DOUBLE_EQ(childTotal, item->childTotal);
            }
        }
    }

    Sheet* sheet_;
    SheetList* list_;
    HWND box_;
    std::vector<Item*> shown_;
};

// A list A, S (open: s1, s2), T (closed: t1), B, each with a cost, shown in a window.
struct ShownList {
    // Members are initialised in this order, and item() uses ts and list, so those two must stay
    // ahead of the items. The window is declared after ts and is therefore destroyed before it.
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    ListWindow window;
    // The costs here and below are distinct powers of two, so a total tells which items were
    // counted: S holds 2 + 4 = 6, T holds 8, and the whole list comes to 31.
    Item* a = item("A", 1);
    Item* s = ts.addSublist(list, "S");
    Item* s1 = item("s1", 2, s);
    Item* s2 = item("s2", 4, s);
    Item* t = ts.addSublist(list, "T");
    Item* t1 = item("t1", 8, t);
    Item* b = item("B", 16);

    ShownList()
    {
        // The flag must be set before show() runs, since that decides whether s1 and s2 get rows.
        s->flags1 |= ITEM_OPEN;
        // Items without a row must carry -1. Showing the list then overwrites it for all but t1,
        // whose sublist is closed.
        for (Item* i : {a, s, s1, s2, t, t1, b})
            i->row = -1;
        numberChain(list->items);
        // Lets functions that are called with a null list box still find the window showing this
        // list.
        list->window = window.window();
        window.show(list->items);
        // The invariant compares the stored totals with a fresh sum, so they have to be right
        // before the first operation under test.
        sumSublistTotal(s);
        sumSublistTotal(t);
        sumListTotal(ts.sheet(), list);
    }
    // Adds an item that is linked at once, at list level or inside the given sublist. The total
    // cost is set by hand to match.
    Item* item(const char* name, double cost, Item* parent = nullptr)
    {
        Item* i = ts.addItem(list, name, nullptr, parent);
        i->cost = cost;
        i->totalCost = cost;
        return i;
    }
    // Makes an item that is in no chain and has no row, as the insert functions expect it. The
    // tests of insertItemAtListIndex and insertListBoxItem free it themselves when it is refused.
    Item* fresh(const char* name, double cost = 0)
    {
        Item* i = newItem(ITEM_ORDINARY);
        setText(i->name, name);
        i->cost = cost;
        i->row = -1;
        return i;
    }
    Invariant invariant() { return Invariant(ts.sheet(), list, window.box()); }
};

// The parent argument is null, so the current row alone decides the place. With row 4 current,
// which is the closed T, the new item becomes T's next sibling: the chain is A, S, T, New, B,
// giving position 3 and row 5.
TEST(ListInsertTest, InsertsAfterTheCurrentRowWhereverItStands)
{
    struct Case {
        int current;          // row made current before inserting (-1: none)
        const char* parent;   // the new item's parent sublist, or null at list level
        int row;              // its row afterwards
        int position;         // its place in its chain
    } cases[] = {
        {-1, nullptr, 0, 0},   // no current row: top of the list
        {0, nullptr, 1, 1},    // after a plain item
        {1, "S", 2, 0},        // an open sublist takes it as its first child
        {2, "S", 3, 1},        // after a child, inside the sublist
        {3, "S", 4, 2},        // after the last child
        {4, nullptr, 5, 3},    // a closed sublist gets it as its next sibling
        {5, nullptr, 6, 4},    // after the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("current row " + std::to_string(c.current));
        // Every case needs its own fixture, because an insertion shifts the rows the next case
        // would select.
        ShownList fx;
        fx.window.select(c.current);
        Item* item = fx.fresh("New", 32);
        ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), item, nullptr, nullptr, 0), 1);
        EXPECT_EQ(item->parent ? std::string(item->parent->name) : "", c.parent ? c.parent : "");
        EXPECT_EQ(item->row, c.row);
        EXPECT_EQ(item->position, c.position);
        // The new item's row becomes the current one.
        EXPECT_EQ(fx.window.current(), c.row);
        fx.invariant().check();
        // The total is 63 in every case: the place changes the chain, not the sum.
        EXPECT_DOUBLE_EQ(fx.list->total, 1 + 6 + 8 + 16 + 32);
    }
}

TEST(ListInsertTest, EmptyListBoxTakesTheFirstItemOrRefusesWhileTheListHasItems)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    ListWindow window;
    Item* first = newItem(ITEM_ORDINARY);
    setText(first->name, "First");
    // Row is both input and output. Starting at 5 shows that the call really sets it to 0 for an
    // empty box.
    int row = 5;
    ASSERT_EQ(insertItemAtListIndex(ts.sheet(), list, window.box(), &row, first), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(list->items, first);
    Invariant(ts.sheet(), list, window.box()).check();

    // The rows no longer tell where the list's items stand.
    SendMessageA(window.box(), LB_RESETCONTENT, 0, 0);
    // The item's own fields are cleared to match the emptied box, while list->items still holds
    // it.
    first->listBox = nullptr;
    first->row = -1;
    DialogSeam seam;
    seam.expectMessage("List Inconsistency: Second").press(IDOK);
    Item* second = newItem(ITEM_ORDINARY);
    setText(second->name, "Second");
    // Starts as true, so the false expected below must have been written by the call.
    bool linked = true;
    EXPECT_EQ(insertItemAtListIndex(ts.sheet(), list, nullptr, &row, second, &linked), 0);
    EXPECT_FALSE(linked);
    EXPECT_EQ(names(list->items), std::vector<std::string>{"First"});
    // The refused item was not linked, so it still belongs to the test.
    freeItem(second, 1);
}

TEST(ListInsertTest, RowsThatCannotTakeTheItemAreReportedAndAddNothing)
{
    ShownList fx;
    std::vector<std::string> before = names(fx.list->items);
    {
        // A row without an item behind it.
        SendMessageA(fx.window.box(), LB_ADDSTRING, 0, 0);
        DialogSeam seam;
        seam.expectMessage("Internal error in insert element: New").press(IDOK);
        Item* item = fx.fresh("New");
        int row = 6;
        bool linked = true;
        EXPECT_EQ(insertItemAtListIndex(fx.ts.sheet(), fx.list, fx.window.box(), &row, item, &linked), 0);
        EXPECT_FALSE(linked);
        freeItem(item, 1);
        // The extra row is taken out again, or the final check would count seven rows against six
        // shown items.
        SendMessageA(fx.window.box(), LB_DELETESTRING, 6, 0);
    }
    {
        DialogSeam seam;
        seam.expectMessage("Error adding item").press(IDOK);
        Item* item = fx.fresh("Far");
        // Index 99 lies far beyond the six rows, so the box cannot take the item, and it must not
        // be left pointing to the box.
        EXPECT_EQ(insertListBoxItem(fx.ts.sheet(), fx.list, fx.window.box(), 99, item, 0), 0);
        EXPECT_EQ(item->listBox, nullptr);
        freeItem(item, 1);
    }
    EXPECT_EQ(names(fx.list->items), before);
    fx.invariant().check();
}

TEST(ListInsertTest, AddingWithoutAListBoxAppendsAndGivesShownChainsTheirRow)
{
    ShownList fx;
    // At list level the open window's box gets the row at its end.
    Item* last = fx.fresh("Z", 32);
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, nullptr, last, nullptr, nullptr, 0), 1);
    EXPECT_EQ(last->position, 4);
    // The six rows are numbered 0 to 5, so the end is row 6.
    EXPECT_EQ(last->row, 6);
    fx.invariant().check();
    // Inside the open sublist, after its last shown child.
    Item* child = fx.fresh("s3", 64);
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, nullptr, child, fx.s, nullptr, 0), 1);
    EXPECT_EQ(names(fx.s->firstChild), (std::vector<std::string>{"s1", "s2", "s3"}));
    // S is on row 1 with s1 and s2 on 2 and 3, so s3 takes row 4. T, B and Z each move down by
    // one, which the check below confirms.
    EXPECT_EQ(child->row, 4);
    fx.invariant().check();
    // Inside the closed one it has no row.
    Item* hidden = fx.fresh("t2", 128);
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, nullptr, hidden, fx.t, nullptr, 0), 1);
    EXPECT_EQ(hidden->row, -1);
    fx.invariant().check();
    // Adds up to 255, each power of two from 1 to 128 once: the child of the closed sublist counts
    // although it has no row.
    EXPECT_DOUBLE_EQ(fx.list->total, 1 + 2 + 4 + 64 + 8 + 128 + 16 + 32);
    // A parent that is no sublist counts for nothing.
    Item* beside = fx.fresh("Y");
    // A is an ordinary item, so Y goes to list level.
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, nullptr, beside, fx.a, nullptr, 0), 1);
    EXPECT_EQ(beside->parent, nullptr);
    fx.invariant().check();
}

TEST(ListInsertTest, RecursionGuardRefusesTheItemBeforeItIsLinked)
{
    ShownList fx;
    SheetList* other = fx.ts.addList("Spells");
    // The links form a chain of additions in progress, with inner pointing back to outer. An item
    // is refused when one link matches both its name, ignoring case, and its target list.
    AddItemLink outer{nullptr, "Sword", fx.list};
    AddItemLink inner{&outer, "Shield", fx.list};
    struct Case {
        const char* name;
        SheetList* list;
        bool refused;
    } cases[] = {
        {"sword", fx.list, true},    // further up the chain, ignoring case
        {"Shield", fx.list, true},   // the innermost link
        {"Sword", other, false},     // the same name into another list
        {"Dagger", fx.list, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the names and the row count are taken anew each time. A
        // refusal must leave both unchanged.
        std::vector<std::string> before = names(c.list->items);
        int rows = fx.window.count();
        DialogSeam seam;
        if (c.refused)
            seam.expectMessage(std::string("Item '") + c.name + "' recursively added").press(IDOK);
        Item* item = fx.fresh(c.name);
        // The Spells list has no window, hence no box.
        HWND box = c.list == fx.list ? fx.window.box() : nullptr;
        fx.window.select(0);
        int result = addItemToList(fx.ts.sheet(), c.list, box, item, nullptr, &inner, 0);
        EXPECT_EQ(result, c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(names(c.list->items), before);
            EXPECT_EQ(fx.window.count(), rows);
        }
        fx.invariant().check();
    }
}

// Without a list or a parent sublist there is no chain to link into, so the call reports it and
// returns 0.
TEST(ListInsertTest, AddingWithNeitherListNorSublistIsRefused)
{
    TestSheet ts;
    DialogSeam seam;
    seam.expectMessage("List inconsistency: list window null").press(IDOK);
    Item* item = newItem(ITEM_ORDINARY);
    setText(item->name, "Lost");
    EXPECT_EQ(addItemToList(ts.sheet(), nullptr, nullptr, item, nullptr, nullptr, 0), 0);
}

TEST(ListInsertTest, NewItemsGetAutomaticIdsFromTheSheetCounter)
{
    struct Case {
        DWORD flags1, flags2;
        const char* autoItems;
        bool getsId;
    } cases[] = {
        {ITEM_DONTMARKAUTO, 0, nullptr, true},
        {ITEM_AUTOCHARGECOST, 0, nullptr, true},
        {0, ITEM2_DELETEAUTO, nullptr, true},
        {0, ITEM2_NOAUTODUP, nullptr, true},
        {0, 0, "Sword", true},
        {0, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        ShownList fx;
        // The counter holds the last id given out and is raised before use: from 41 the item gets
        // 42 and the counter stays at 42. An item with none of the flags and no autoItems keeps id
        // 0 and leaves the counter at 41.
        fx.ts.sheet()->nextAutoId = 41;
        Item* item = fx.fresh("New");
        item->flags1 |= c.flags1;
        item->flags2 |= c.flags2;
        if (c.autoItems)
            setText(item->autoItems, c.autoItems);
        ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), item, nullptr, nullptr, 1), 1);
        EXPECT_EQ(item->autoId, c.getsId ? 42 : 0);
        EXPECT_EQ(fx.ts.sheet()->nextAutoId, c.getsId ? 42 : 41);
    }
}

TEST(ListInsertTest, AnAddAsListItemArrivesAsASublistWithItsChildrenAttached)
{
    ShownList fx;
    Item* whole = fx.fresh("Kit");
    whole->flags1 |= ITEM_ADDASLIST;
    Item* rope = fx.fresh("Rope", 5);
    setText(rope->level, "3");
    // Only the raw pointer is set. Rope's parent, depth and evaluated level are left for the
    // insertion to fill in, as the expectations below verify.
    whole->firstChild = rope;
    fx.window.select(0);
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), whole, nullptr, nullptr, 0), 1);
    EXPECT_EQ(whole->kind, ITEM_SUBLIST);
    EXPECT_FALSE(whole->flags1 & ITEM_OPEN);   // no automatic items to show in it
    EXPECT_EQ(rope->parent, whole);
    EXPECT_EQ(rope->depth, 1);
    // The integer member is read only when the result has that type; -1 makes any other type fail
    // the comparison.
    EXPECT_EQ(rope->levelResult.type == EXPR_INTEGER ? rope->levelResult.integer : -1, 3);
    // The sublist's own total is brought up to date first, since the invariant compares it with a
    // fresh sum.
    sumSublistTotal(whole);
    fx.invariant().check();
}

TEST(ListInsertTest, InsertedItemsCarryNoAdjustmentsUntilTheirValueIsSetWithAdjusting)
{
    ShownList fx;
    fx.ts.define("str", "10");
    // Taken before any item exists, so equality after a deletion means the variables are back
    // where they started.
    std::string clean = fx.ts.snapshot();
    Item* item = fx.fresh("Belt");
    setText(item->adj, "str+2");
    setText(item->level, "1");
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), item, nullptr, nullptr, 0), 1);
    // Having a level text and an adjustment text is not enough: insertion alone leaves the value
    // unbound and str unadjusted.
    EXPECT_FALSE(item->flags2 & ITEM2_VALUE_BOUND);
    EXPECT_DOUBLE_EQ(fx.ts.adjustment("str"), 0);
    // Removing it undoes nothing it never applied.
    ASSERT_EQ(deleteListItem(fx.ts.sheet(), fx.list, fx.window.box(), item->row, item, nullptr, 1, 1), 1);
    EXPECT_EQ(fx.ts.snapshot(), clean);
    fx.invariant().check();

    Item* again = fx.fresh("Belt");
    setText(again->adj, "str+2");
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), again, nullptr, nullptr, 0), 1);
    // Setting the value with adjusting is what applies "str+2", so the deletion below has to take
    // the 2 back.
    ASSERT_EQ(setItemValue(fx.ts.sheet(), fx.list, again, "1", 1, 0), 1);
    EXPECT_DOUBLE_EQ(fx.ts.adjustment("str"), 2);
    ASSERT_EQ(deleteListItem(fx.ts.sheet(), fx.list, fx.window.box(), again->row, again, nullptr, 1, 1), 1);
    EXPECT_EQ(fx.ts.snapshot(), clean);
    fx.invariant().check();
}

TEST(ListDeleteTest, DeletingKeepsRowsChainsAndTotalsInStep)
{
    // The row that moves into the deleted place becomes current: deleting s1 on row 2 leaves s2
    // there, and deleting S takes rows 1 to 3 away so that T becomes row 1. Deleting B on row 5
    // leaves no such row, so the last one, 4, is taken.
    struct Case {
        const char* name;
        int current;   // the current row afterwards
        std::vector<std::string> top;
        std::vector<std::string> inS;
        double total;
    } cases[] = {
        {"A", 0, {"S", "T", "B"}, {"s1", "s2"}, 6 + 8 + 16},
        {"s1", 2, {"A", "S", "T", "B"}, {"s2"}, 1 + 4 + 8 + 16},
        {"S", 1, {"A", "T", "B"}, {}, 1 + 8 + 16},   // its children's rows go with it
        {"T", 4, {"A", "S", "B"}, {"s1", "s2"}, 1 + 6 + 16},
        {"B", 4, {"A", "S", "T"}, {"s1", "s2"}, 1 + 6 + 8},           // the new last row
        {"t1", -2, {"A", "S", "T", "B"}, {"s1", "s2"}, 1 + 6 + 16},   // no row: current kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownList fx;
        // Makes s2 current, so a current row that changes or stays can be told apart from the
        // outcome of the deletion.
        fx.window.select(3);
        Item* item = nullptr;
        for (Item* i : {fx.a, fx.s, fx.s1, fx.s2, fx.t, fx.t1, fx.b})
            if (std::string(i->name) == c.name)
                item = i;
        ASSERT_EQ(deleteListItem(fx.ts.sheet(), fx.list, fx.window.box(), item->row, item, nullptr, 1, 1), 1);
        EXPECT_EQ(names(fx.list->items), c.top);
        // After S itself is deleted, fx.s must not be read any more. Comparing with a std::string
        // compares the text, not the pointers.
        if (c.name != std::string("S")) {
            EXPECT_EQ(names(fx.s->firstChild), c.inS);
        }
        // The marker is -2 because -1 already means that no row is current.
        EXPECT_EQ(fx.window.current(), c.current == -2 ? 3 : c.current);
        EXPECT_DOUBLE_EQ(fx.list->total, c.total);
        fx.invariant().check();
    }
}

TEST(ListDeleteTest, DeletingTheOnlyRowLeavesNoCurrentRow)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    ListWindow window;
    Item* only = ts.addItem(list, "Only");
    window.show(list->items);
    window.select(0);
    ASSERT_EQ(deleteListItem(ts.sheet(), list, window.box(), 0, only, nullptr, 1, 1), 1);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(window.count(), 0);
    EXPECT_EQ(window.current(), LB_ERR);
}

TEST(ListDeleteTest, KeepHandsTheItemOverOutOfEveryChainAndReportsEachRemovedItem)
{
    ShownList fx;
    // Static, so the lambda can use it without a capture; only a lambda without captures converts
    // to the plain function pointer the callback needs. It is cleared below because it outlives a
    // single run of the test.
    static std::vector<std::string> reported;
    reported.clear();
    ItemDeleteCallback record = [](Item* i) { reported.push_back(i->name); };
    ItemDeleteCallback previous = setItemDeleteCallback(record);
    Item* kept = nullptr;
    // With removing 0 and a place for the result, the item is handed over with its children
    // instead of being freed.
    EXPECT_EQ(deleteListItem(fx.ts.sheet(), fx.list, fx.window.box(), fx.s->row, fx.s, &kept, 0, 0), 1);
    // The setter returns the callback it replaces. Restoring the previous one here keeps later
    // deletions, such as those at teardown, out of the record.
    EXPECT_EQ(setItemDeleteCallback(previous), record);
    EXPECT_EQ(kept, fx.s);
    EXPECT_EQ(reported, (std::vector<std::string>{"S", "s1", "s2"}));
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(kept->listBox, nullptr);
    EXPECT_EQ(fx.s1->listBox, nullptr);
    // The sublist is closed as it leaves, so when it is pasted back it takes one row and s1 and s2
    // stay without any.
    EXPECT_FALSE(kept->flags1 & ITEM_OPEN);
    fx.invariant().check();
    // Pasted back at the top, it is whole again.
    fx.window.select(-1);
    ASSERT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), kept, nullptr, nullptr, 0), 1);
    EXPECT_EQ(names(fx.list->items), (std::vector<std::string>{"S", "A", "T", "B"}));
    EXPECT_EQ(fx.s1->parent, fx.s);
    fx.invariant().check();
}

TEST(ListDeleteTest, AnItemNotInItsChainIsNotDeleted)
{
    ShownList fx;
    Item* stray = fx.fresh("Stray");
    // The item names the list as its own although the chain does not contain it, so the search for
    // it has to fail.
    stray->list = fx.list;
    DialogSeam seam;
    seam.expectMessage("Can't delete item in list").press(IDOK);
    EXPECT_EQ(deleteListItem(fx.ts.sheet(), fx.list, nullptr, -1, stray, nullptr, 1, 1), 0);
    fx.invariant().check();
    freeItem(stray, 1);
}

// A source item P (id 1) whose automatic items stand in the same list, inside a closed
// sublist of another list, and in a dialog's list field; one of them (id 2) added one
// more of its own. U was added by nobody.
struct AutomaticSheet {
    ShownList fx;
    SheetList* other = fx.ts.addList("Spells");
    SheetList* field = nullptr;
    Item* p = fx.fresh("P", 1);
    Item* c1 = nullptr;
    Item* c2 = nullptr;
    Item* g = nullptr;
    Item* u = nullptr;

    AutomaticSheet()
    {
        // The ids are set by hand, so that autoParent in the items below can refer to them.
        p->autoId = 1;
        // Row 5 is B, so P lands after it at the end of the list.
        fx.window.select(5);
        EXPECT_EQ(addItemToList(fx.ts.sheet(), fx.list, fx.window.box(), p, nullptr, nullptr, 0), 1);
        c1 = fx.fresh("C1", 2);
        c1->autoParent = 1;
        EXPECT_EQ(addItemToList(fx.ts.sheet(), fx.list, nullptr, c1, fx.s, nullptr, 0), 1);
        Item* closed = fx.ts.addSublist(other, "Closed");
        c2 = fx.fresh("C2", 4);
        c2->autoParent = 1;
        c2->autoId = 2;
        c2->flags2 |= ITEM2_DELETEAUTO;   // deleted inside P's deletion, which handles its items
        // No window shows this list and the sublist is closed, so C2 can be found through the
        // chains alone.
        EXPECT_EQ(addItemToList(fx.ts.sheet(), other, nullptr, c2, closed, nullptr, 0), 1);
        u = fx.fresh("U", 8);
        EXPECT_EQ(addItemToList(fx.ts.sheet(), other, nullptr, u, nullptr, nullptr, 0), 1);

        Sheet* sheet = fx.ts.sheet();
        sheet->dialogCount = 1;
        DlgItem* dlgField = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
        dlgField->kind = 13;
        dlgField->dialog = &sheet->dialogs[0];
        field = static_cast<SheetList*>(calloc(1, sizeof(SheetList)));
        field->sheet = sheet;
        dlgField->list = field;
        sheet->dialogs[0].sheet = sheet;
        // Joins the field's list to the sheet: it is reached through dialogs[0], its item and that
        // item's list, and not among the sheet's ordinary lists.
        sheet->dialogs[0].items = dlgField;
        g = fx.fresh("G", 16);
        // G belongs to C2 rather than P, so it goes only if the deletion carries on from P through
        // C2.
        g->autoParent = 2;
        EXPECT_EQ(addItemToList(sheet, field, nullptr, g, nullptr, nullptr, 0), 1);
    }
};

// The automatic items go only when all three conditions hold: the source has ITEM2_DELETEAUTO,
// removing is 1 and withAutomatic is 1. The other cases each lack one of them.
TEST(ListDeleteTest, AutomaticItemsGoWithADeleteAutoSourceOnlyWhenRemovedWithThem)
{
    struct Case {
        const char* what;
        bool deleteAuto;
        int removing, withAutomatic;
        bool removed;
    } cases[] = {
        {"deleteauto removed", true, 1, 1, true},
        {"without deleteauto", false, 1, 1, false},
        {"cut", true, 0, 1, false},
        {"moved", true, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutomaticSheet as;
        if (c.deleteAuto)
            as.p->flags2 |= ITEM2_DELETEAUTO;
        Item* kept = nullptr;
        // The place for the kept item is passed only in the cut case; otherwise kept stays null.
        ASSERT_EQ(deleteListItem(as.fx.ts.sheet(), as.fx.list, as.fx.window.box(), as.p->row, as.p,
                                 c.removing ? nullptr : &kept, c.removing, c.withAutomatic),
                  1);
        freeItem(kept, 1);
        using Names = std::vector<std::string>;
        EXPECT_EQ(names(as.fx.s->firstChild), (c.removed ? Names{"s1", "s2"} : Names{"s1", "s2", "C1"}));
        EXPECT_EQ(names(as.other->items->firstChild), (c.removed ? Names{} : Names{"C2"}));
        EXPECT_EQ(names(as.field->items), (c.removed ? Names{} : Names{"G"}));
        // U has no autoParent, so it remains in every case.
        EXPECT_EQ(names(as.other->items), (std::vector<std::string>{"Closed", "U"}));
        as.fx.invariant().check();
        Invariant(as.fx.ts.sheet(), as.other, nullptr).check();
        Invariant(as.fx.ts.sheet(), as.field, nullptr).check();
    }
}

// Deletes two sources one after the other, with ids 1 and 3 and items in each other's lists. The
// second deletion must still find H, whatever the first one went through.
TEST(ListDeleteTest, EachAutomaticDeletionStartsAfresh)
{
    AutomaticSheet as;
    as.p->flags2 |= ITEM2_DELETEAUTO;
    Item* q = as.fx.fresh("Q");
    q->autoId = 3;
    q->flags2 |= ITEM2_DELETEAUTO;
    ASSERT_EQ(addItemToList(as.fx.ts.sheet(), as.other, nullptr, q, nullptr, nullptr, 0), 1);
    Item* h = as.fx.fresh("H");
    h->autoParent = 3;
    ASSERT_EQ(addItemToList(as.fx.ts.sheet(), as.fx.list, nullptr, h, nullptr, nullptr, 0), 1);
    // No box and row -1 are passed, yet the shown list must lose the rows of P and C1, as the
    // check at the end verifies.
    ASSERT_EQ(deleteListItem(as.fx.ts.sheet(), as.fx.list, nullptr, -1, as.p, nullptr, 1, 1), 1);
    ASSERT_EQ(deleteListItem(as.fx.ts.sheet(), as.other, nullptr, -1, q, nullptr, 1, 1), 1);
    EXPECT_EQ(names(as.fx.list->items), (std::vector<std::string>{"A", "S", "T", "B"}));
    EXPECT_EQ(names(as.other->items), (std::vector<std::string>{"Closed", "U"}));
    as.fx.invariant().check();
    Invariant(as.fx.ts.sheet(), as.other, nullptr).check();
}

TEST(ListDeleteTest, ASourceWhoseAutomaticItemsFailToGoIsStillRemovedWithItsRow)
{
    AutomaticSheet as;
    as.p->flags2 |= ITEM2_DELETEAUTO;
    // U claims a list whose chain does not hold it.
    as.u->autoParent = 1;
    as.u->list = as.fx.list;
    DialogSeam seam;
    seam.expectMessage("Can't delete item in list").press(IDOK);
    seam.expectMessage("Can't delete item in list").press(IDOK);
    // The result 0 reports the failure with U, although P itself has left both the chain and the
    // box.
    EXPECT_EQ(deleteListItem(as.fx.ts.sheet(), as.fx.list, as.fx.window.box(), as.p->row, as.p, nullptr, 1, 1), 0);
    EXPECT_EQ(names(as.fx.list->items), (std::vector<std::string>{"A", "S", "T", "B"}));
    // U still stands in the chain of Spells, so its list field is put back to agree with that.
    as.u->list = as.other;
    as.fx.invariant().check();
}

TEST(ListLookupTest, SelectedSublistAndSublistsByNameOrReference)
{
    ShownList fx;
    // The result is the sublist an insertion at that row would go into: S for its own row and for
    // its child s1, null for the closed T on row 4 and for A.
    struct Case {
        int current;
        Item* expected;
    } cases[] = {{-1, nullptr}, {0, nullptr}, {1, fx.s}, {2, fx.s}, {4, nullptr}};
    for (const Case& c : cases) {
        fx.window.select(c.current);
        EXPECT_EQ(getSelectedSublist(fx.window.box()), c.expected) << c.current;
    }
    Item* inner = fx.ts.addSublist(fx.list, "Pouch", fx.t);
    char reference[32];
    // A reference is an asterisk and the item's address in hex. The cast keeps the low 32 bits, at
    // most eight digits, so the text fits the buffer easily.
    snprintf(reference, sizeof reference, "*0x%X", (unsigned)(UINT_PTR)fx.t1);
    char outside[32];
    snprintf(outside, sizeof outside, "*0x%X", 0x1234u);
    // Found inside the closed T, so the search goes through nested chains regardless of rows, and
    // it ignores case.
    EXPECT_EQ(findSublistInChain(fx.list->items, "pouch"), inner);
    EXPECT_EQ(findSublistInChain(fx.list->items, "t"), fx.t);
    EXPECT_EQ(findSublistInChain(fx.list->items, "A"), nullptr);   // not a sublist
    // A reference is matched by address, so it finds t1 although that is an ordinary item, which a
    // search by name would pass over.
    EXPECT_EQ(findSublistInChain(fx.list->items, reference), fx.t1);
    EXPECT_EQ(findSublistInChain(fx.list->items, outside), nullptr);
}

TEST(ListLookupTest, ScrollingBringsARowBelowTheViewToTheLastVisibleLine)
{
    TestSheet ts;
    SheetList* list = ts.addList("Gear");
    for (int i = 0; i < 30; i++)
        ts.addItem(list, "x");
    ListWindow window;
    window.show(list->items);
    int visible = 100 / 10;
    struct Case {
        int row;
        // The cases build on each other in one window. Row 20 puts the top at 20 - 10 + 1 = 11, so
        // rows 11 to 20 are in view; row 12 is among them and leaves the top alone. Row 29 then
        // moves it to 20, and -1 scrolls nothing.
        int top;
    } cases[] = {{5, 0}, {-1, 0}, {20, 20 - visible + 1}, {12, 20 - visible + 1}, {29, 29 - visible + 1}};
    for (const Case& c : cases) {
        scrollListBoxToItem(window.box(), c.row);
        EXPECT_EQ(SendMessageA(window.box(), LB_GETTOPINDEX, 0, 0), c.top) << c.row;
    }
}

TEST(ItemScriptTest, PlaceholdersAreWholeTokensOfValueAdjustmentAndCost)
{
    TestSheet ts;
    SheetList* list = ts.addList("Stats");
    Item* item = ts.addItem(list, "Strength", "str");
    item->cost = 4;
    ASSERT_EQ(setItemValue(ts.sheet(), list, item, "5", 0, 0), 1);
    setVariableAdjustment(ts.symbols(), item->levelVariable, 2);
    // The adjustment was set on the variable directly, so the item's level is refreshed before it
    // is read.
    refreshLevelValue(item);
    std::string text = "&x ~x x c xx cx";
    ASSERT_TRUE(substituteItemPlaceholders(item, text));
    // The adjustment 2 replaces &x, the unadjusted value 5 replaces ~x, their sum 7 replaces x and
    // the cost 4 replaces c. In xx and cx the letters are part of a longer word and stay.
    EXPECT_EQ(text, "2 5 7 4 xx cx");
}

TEST(ItemScriptTest, RunsTheScriptWithItsPlaceholdersAndReportsFailure)
{
    TestSheet ts;
    SheetList* list = ts.addList("Stats");
    Item* item = ts.addItem(list, "Strength", "str");
    ASSERT_EQ(setItemValue(ts.sheet(), list, item, "6", 0, 0), 1);
    EXPECT_EQ(runItemScript(ts.sheet(), item, nullptr), 1);   // none: nothing to run
    setText(item->script, "doubled = x * 2;");
    ASSERT_EQ(runItemScript(ts.sheet(), item, nullptr), 1);
    // The value 6 takes the place of x, so the script computes 6 * 2.
    EXPECT_DOUBLE_EQ(scriptNumber(ts.sheet(), "doubled"), 12);

    DialogSeam seam;
    seam.expectMessage("").press(IDOK);
    // The parenthesis is left open, so the script cannot be parsed and the call returns 0.
    setText(item->script, "broken = (x;");
    EXPECT_EQ(runItemScript(ts.sheet(), item, nullptr), 0);
}

// An item edited by its script runs it in place of the edit dialog, any other after it.
TEST(ListInsertPointTest, InsertsAfterTheCurrentRowAndRunsTheItemScriptOnce)
{
    struct Case {
        int editDlg;
        DWORD flags1;
        bool dialog;
    } cases[] = {{0, 0, true}, {6, 0, false}, {0, ITEM_SCRIPTEDIT, false}};
    for (const Case& c : cases) {
        ShownList fx;
        DialogSeam seam;
        if (c.dialog)
            seam.expect("UnivarDlg").press(IDOK);
        fx.window.select(0);
        ListInsertPoint point(fx.ts.sheet(), fx.list, fx.window.window(), fx.window.box(), -1, "Weapons");
        Item* item = fx.fresh("Axe", 32);
        setItemEditDlg(item, c.editDlg);
        item->flags1 |= c.flags1;
        item->flags2 |= ITEM2_DELETEAUTO;
        // Counts the runs: one leaves 1, two would leave 2, and none would make scriptNumber
        // return NAN.
        setText(item->script, "ran = ran + 1;");
        // Any value but 0, to show that insert() resets it.
        int cancelled = 7;
        ASSERT_EQ(point.insert(nullptr, item, &cancelled), 1);
        EXPECT_EQ(cancelled, 0);
        EXPECT_EQ(point.row, 1);
        EXPECT_EQ(fx.window.current(), 1);
        // ITEM2_DELETEAUTO makes the item one that needs an automatic id.
        EXPECT_NE(item->autoId, 0);
        EXPECT_DOUBLE_EQ(scriptNumber(fx.ts.sheet(), "ran"), 1);
        fx.invariant().check();
    }
}

TEST(ListInsertPointTest, AnAddAsListItemWithoutAddWholeListArrivesEmpty)
{
    ShownList fx;
    fx.window.select(1);   // the open sublist: the new one nests inside it
    ListInsertPoint point(fx.ts.sheet(), fx.list, fx.window.window(), fx.window.box(), -1, "");
    Item* kit = fx.fresh("Kit");
    kit->flags1 |= ITEM_ADDASLIST;
    // Gives the kit a child that must be gone after the insertion, whereas addItemToList in the
    // earlier add-as-list test keeps it.
    kit->firstChild = fx.fresh("Rope");
    DialogSeam seam;
    seam.expect("SublistDlg").press(IDOK);
    int cancelled = 0;
    ASSERT_EQ(point.insert(nullptr, kit, &cancelled), 1);
    EXPECT_EQ(kit->kind, ITEM_SUBLIST);
    EXPECT_EQ(kit->firstChild, nullptr);
    EXPECT_EQ(kit->parent, fx.s);
    // S is on row 1, so its new first child takes row 2 and s1 and s2 move down.
    EXPECT_EQ(point.row, 2);
    fx.invariant().check();
}

}   // namespace
