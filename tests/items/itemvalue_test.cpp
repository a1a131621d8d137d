/*
 * Sets item values on a small sheet and checks what follows from them: the bound variables, the
 * costs, and the sublist and list totals. Most tests go through setItemValue, which returns 1 when
 * the value is taken and 0 when it is refused, and then read the results from the items and the
 * sheet's variables. Others change a variable and expect the dependent items to follow on their
 * own. Failure cases script the answer to the message first and then compare the state with the
 * one before. The last test runs a chain of list changes and compares the running total with a
 * full sum after each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "itemfixture.h"
#include "items/itemcost.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/listsort.h"
#include "items/numtext.h"
#include "items/recalc.h"
#include "items/valuecheck.h"
#include "model/itemfind.h"
#include "services/strutil.h"
#include "support/dialogseam.h"

namespace {

// Accepted messages are remembered outside the sheet, so they are forgotten before and after each
// test; otherwise an answer given in one test could affect a message in another.
class ItemValues : public testing::Test {
protected:
    void SetUp() override
    {
        forgetAcceptedMessages();
        list = t.addList("Skills");
    }
    void TearDown() override { forgetAcceptedMessages(); }
    TestSheet t;
    SheetList* list = nullptr;
};

TEST_F(ItemValues, BindsValueAndCostVariables)
{
    Item* item = t.addItem(list, "Climb", "climb");
    setText(item->formula, "x*5");
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "", 1, 1), 1);   // empty binds 0
    EXPECT_DOUBLE_EQ(t.value("climb"), 0);
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "3", 1, 1), 1);
    EXPECT_DOUBLE_EQ(t.value("climb"), 3);
    // The cost gets a variable of its own, named after the item's with "c_" in front: 3*5 = 15.
    EXPECT_DOUBLE_EQ(t.value("c_climb"), 15);
    EXPECT_DOUBLE_EQ(item->cost, 15);
    EXPECT_DOUBLE_EQ(item->totalCost, 15);
    EXPECT_DOUBLE_EQ(list->total, 15);
    EXPECT_TRUE(item->flags2 & ITEM2_VALUE_BOUND);

    // A value that follows a variable keeps the item and the totals up to date.
    t.define("base", "1");
    // With base at 1 the value is 2, and the cost 2*5 = 10.
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "base+1", 1, 1), 1);
    EXPECT_DOUBLE_EQ(list->total, 10);
    // Only the variable is changed here and the item is not set again: the value becomes 4, the
    // cost 20, and the list total follows.
    setVariableExpression(t.symbols(), t.variable("base"), "3");
    EXPECT_DOUBLE_EQ(item->cost, 20);
    EXPECT_DOUBLE_EQ(list->total, 20);

    // File-path options name the sheet's associated files.
    OptionLeaf* picture = TestSheet::addOption(item, OPT_TEXT, "Picture", "C:\\pics\\climb.bmp");
    picture->flags |= 1u << OPT_EDITDLG_SHIFT;
    // Setting the same value once more is enough to have the new option's path collected.
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "base+1", 1, 1), 1);
    ASSERT_NE(t.sheet()->assocFiles, nullptr);
    // The path is found although its case differs, so the file names are compared without case.
    EXPECT_EQ(t.sheet()->assocFiles->count("c:\\PICS\\climb.bmp"), 1u);

    // Without a variable name the value is evaluated directly.
    Item* plain = t.addItem(list, "Swim");
    setText(plain->formula, "x*2");
    ASSERT_EQ(setItemValue(t.sheet(), list, plain, "4", 1, 1), 1);
    // With no variable to hold it, the value is read from the item's own result. The cost is 4*2 =
    // 8, and 20+8 gives the list's 28.
    EXPECT_EQ(plain->levelResult.integer, 4);
    EXPECT_DOUBLE_EQ(plain->cost, 8);
    EXPECT_DOUBLE_EQ(list->total, 28);

    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    EXPECT_EQ(setItemValue(t.sheet(), list, plain, "4+", 1, 1), 0);
}

TEST_F(ItemValues, SameVariableNameIsMadeUnique)
{
    Item* first = t.addItem(list, "Sword", "blade");
    Item* second = t.addItem(list, "Axe", "blade");
    Item* third = t.addItem(list, "Mace", "blade");
    third->flags1 |= ITEM_UNIQUEVAR;
    // Order decides the names: the first item set gets "blade", and each later one takes the next
    // free number, "blade0" and then "blade1".
    ASSERT_EQ(setItemValue(t.sheet(), list, first, "1", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, second, "2", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, third, "3", 1, 0), 1);
    EXPECT_DOUBLE_EQ(t.value("blade"), 1);
    EXPECT_DOUBLE_EQ(t.value("blade0"), 2);
    EXPECT_DOUBLE_EQ(t.value("blade1"), 3);
    // The second item keeps its written name although its variable is "blade0". ITEM_UNIQUEVAR
    // makes the third take the new name as its own.
    EXPECT_STREQ(second->varName, "blade");
    EXPECT_STREQ(third->varName, "blade1");

    // A variable that only carries an adjustment is taken over.
    t.define("luck", "0");
    // No item owns this variable, so Luck may use it under its plain name, and the adjustment of 2
    // already placed on it must survive.
    setVariableAdjustment(t.symbols(), t.variable("luck"), 2);
    Item* luck = t.addItem(list, "Luck", "luck");
    ASSERT_EQ(setItemValue(t.sheet(), list, luck, "5", 1, 0), 1);
    EXPECT_EQ(luck->levelVariable, t.variable("luck"));
    EXPECT_DOUBLE_EQ(t.adjustment("luck"), 2);
}

TEST_F(ItemValues, DefaultValueMovesTheVariable)
{
    Item* item = t.addItem(list, "Strength", "str");
    item->flags2 |= ITEM2_USEDEFVARNAME;
    setText(item->formula, "x*2");
    setText(item->defaultValue, "5");
    setText(item->defFormula, "3");
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "4", 1, 0), 1);
    EXPECT_DOUBLE_EQ(t.value("str"), 4);
    EXPECT_DOUBLE_EQ(item->cost, 8);
    // With the default in use, the value comes from defaultValue, 5, and not from the "4" passed
    // in. The variable moves to "_default_str", so nothing is left under "str".
    item->flags1 |= ITEM_USEDEFAULT;
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "4", 1, 0), 1);
    EXPECT_EQ(t.variable("str"), nullptr);
    EXPECT_DOUBLE_EQ(t.value("_default_str"), 5);
    EXPECT_EQ(item->costVariable, nullptr);
    EXPECT_EQ(t.variable("c_str"), nullptr);
    // The default formula sets the cost now, and the cost variable is gone.
    EXPECT_DOUBLE_EQ(item->cost, 3);
    // Without a default formula an item on its default costs nothing.
    setText(item->defFormula, nullptr);
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "4", 1, 0), 1);
    EXPECT_DOUBLE_EQ(item->cost, 0);
    // Switching back moves the variable to its old name and brings back the ordinary formula: 6*2
    // = 12.
    item->flags1 &= ~ITEM_USEDEFAULT;
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "6", 1, 0), 1);
    EXPECT_EQ(t.variable("_default_str"), nullptr);
    EXPECT_DOUBLE_EQ(t.value("str"), 6);
    EXPECT_DOUBLE_EQ(item->cost, 12);
}

TEST_F(ItemValues, ListAndSublistTotals)
{
    Item* a = t.addItem(list, "A");
    Item* b = t.addItem(list, "B");
    Item* group = t.addSublist(list, "Group");
    Item* c = t.addItem(list, "C", nullptr, group);
    Item* d = t.addItem(list, "D", nullptr, group);
    // Costs are written in by hand, so no total is valid until the loop below has computed the
    // modifiers and then the total cost of each item.
    a->cost = 1;
    b->cost = 2;
    b->flags1 |= ITEM_EXCLUDED;
    c->cost = 4;
    d->cost = 8;
    copyBounded(list->variableName, "skilltotal", sizeof list->variableName);
    list->variable = t.define("skilltotal", "0");
    for (Item* i : {a, b, c, d}) {
        computeItemModifiers(i);
        computeItemTotalCost(i);
    }
    // One call for a child climbs the whole way. Group gets 4+8 = 12, and the list 1+12 = 13
    // because B is excluded.
    updateItemTotals(c);   // the sublist's total, then the list's
    EXPECT_DOUBLE_EQ(group->childTotal, 12);
    EXPECT_DOUBLE_EQ(group->totalCost, 12);
    EXPECT_DOUBLE_EQ(list->total, 13);
    EXPECT_DOUBLE_EQ(t.value("skilltotal"), 13);

    // From here the children's total counts beside the sublist's own cost instead of making it up,
    // giving 1+5+12.
    group->flags2 |= ITEM2_CHILDCOSTSSEPARATE;
    group->flags1 |= ITEM_SETLISTCOST;
    group->cost = 5;
    // Summing the sublist carries on to the list's total, which is checked without any further
    // call.
    sumSublistTotal(group);
    EXPECT_DOUBLE_EQ(list->total, 1 + 5 + 12);

    // A sublist's cost from its entered text reaches its children and the totals.
    char buffer[32] = "7";
    EXPECT_EQ(setItemCostFromText(nullptr, t.sheet(), list, group, buffer, sizeof buffer), 1);
    EXPECT_DOUBLE_EQ(group->cost, 7);
    EXPECT_DOUBLE_EQ(list->total, 1 + 7 + 12);
    copyBounded(buffer, "7+", sizeof buffer);
    DialogSeam seam;
    seam.expectMessage("Illegal value: 7+").press(IDOK);
    // Text that does not evaluate is refused with a message and a return of 0.
    EXPECT_EQ(setItemCostFromText(nullptr, t.sheet(), list, group, buffer, sizeof buffer), 0);
}

TEST_F(ItemValues, InheritingSublistRecomputesItsChildren)
{
    Item* group = t.addSublist(list, "Masterwork");
    group->flags1 |= ITEM_INHERITOPTS;
    Item* child = t.addItem(list, "Dagger", "dagger", group);
    setText(child->formula, "x*3");
    setText(child->level, "2");
    ASSERT_EQ(setItemValue(t.sheet(), list, child, "2", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, group, "0", 0, 0), 1);
    EXPECT_DOUBLE_EQ(child->totalCost, 6);
    EXPECT_DOUBLE_EQ(list->total, 6);
    // A multiplier given to the sublist reaches the child when the sublist is computed.
    TestSheet::addOption(group, OPT_MULT, "Fine", "*2");
    // Only the sublist is computed, yet the child's cost doubles from 6 to 12 through the
    // inherited option.
    computeItemModifiers(group);
    EXPECT_DOUBLE_EQ(child->totalCost, 12);
    EXPECT_DOUBLE_EQ(group->childTotal, 12);
    // The multiplier acts on the child alone. If the sublist kept it too, the 12 would be doubled
    // again to 24.
    EXPECT_DOUBLE_EQ(group->optionMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(list->total, 12);
}

TEST_F(ItemValues, ValueFailingThroughItsOwnAdjustmentsIsRolledBack)
{
    t.define("power", "0");
    t.define("shareA", "0");
    t.define("shareB", "0");
    Item* item = t.addItem(list, "Might", "might");
    // The check reads power, which the item itself raises by x through its adjustment. A value can
    // thus pass before its adjustments are applied and fail afterwards.
    setText(item->checkExp, "x+power<=10");
    setText(item->checkMsg, "Too strong");
    setText(item->adj, "power+x");
    setText(item->formula, "x*3");
    // The two options split the item's level between them: 2 and 2 for level 4.
    TestSheet::addOption(item, OPT_ADJDISTLEVEL, "A", "2", "shareA+x");
    TestSheet::addOption(item, OPT_ADJDISTLEVEL, "B", "2", "shareB+x");
    // Bound first, then its adjustments applied, as an insertion does.
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "4", 0, 1), 1);
    adjustItem(t.sheet(), list, item, 1, &item->levelResult, item->totalCost, 1);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 4);
    EXPECT_DOUBLE_EQ(t.adjustment("shareA") + t.adjustment("shareB"), 4);
    // The snapshot and the total are taken with the adjustments in place, so a rollback has to put
    // those back as well as the value.
    std::string before = t.snapshot();
    double totalBefore = list->total;

    // 6 passes before (6 + 4 <= 10) but not after its own adjustment (6 + 6).
    DialogSeam seam;
    seam.expectMessage("Too strong").press(IDCANCEL);
    EXPECT_EQ(setItemValue(t.sheet(), list, item, "6", 1, 1), 0);
    EXPECT_EQ(t.snapshot(), before);
    // The shares are stored as text in the options, outside the snapshot's comparison of state, so
    // they are checked on their own.
    EXPECT_STREQ(item->options->value, "2");
    EXPECT_STREQ(item->options->next->value, "2");
    EXPECT_EQ(item->levelResult.integer, 4);
    EXPECT_DOUBLE_EQ(list->total, totalBefore);

    // Accepted anyway: the value stays with its shares re-apportioned.
    seam.expectMessage("Too strong").press(IDOK);
    // The same failing value is kept when the message is answered with OK. Level 6 splits into 3
    // and 3, and the cost is 6*3 = 18.
    EXPECT_EQ(setItemValue(t.sheet(), list, item, "6", 1, 1), 1);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 6);
    EXPECT_STREQ(item->options->value, "3");
    EXPECT_DOUBLE_EQ(t.adjustment("shareA") + t.adjustment("shareB"), 6);
    EXPECT_DOUBLE_EQ(list->total, 18);
}

TEST_F(ItemValues, FailedBindingKeepsAdjustmentsPaired)
{
    t.define("power", "0");
    Item* item = t.addItem(list, "Might", "might");
    setText(item->adj, "power+x");
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "3", 1, 0), 1);
    std::string before = t.snapshot();
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    // The new value cannot be bound, so the old one and its adjustment must both stand.
    EXPECT_EQ(setItemValue(t.sheet(), list, item, "3*(", 1, 0), 0);
    EXPECT_EQ(t.snapshot(), before);
    // Still 3: not 0, as if the adjustment had been taken off and not put back, and not 6, as if
    // it had been applied twice.
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 3);
}

TEST_F(ItemValues, DependentItemsAreSetAgainOnceEach)
{
    Item* a = t.addItem(list, "Anchor", "a");
    ASSERT_EQ(setItemValue(t.sheet(), list, a, "2", 1, 0), 1);

    // A default-based item whose default names a, and whose value has no variable.
    Item* b = t.addItem(list, "Based");
    b->flags2 |= ITEM2_DEFBASED;
    setText(b->defaultValue, "1;a");
    setText(b->level, "a*10");
    // Based has no variable of its own. Its level "a*10" gives 20 now and has to be evaluated
    // again when a changes.
    ASSERT_EQ(setItemValue(t.sheet(), list, b, b->level, 1, 0), 1);
    // An item whose computed option targets a.
    Item* c = t.addItem(list, "Computed");
    c->cost = 10;
    OptionLeaf* extra = TestSheet::addOption(c, OPT_ADD, "Extra", "?!@v@");
    // The option takes its amount from the item named here, so Computed costs 10+2 = 12 now and
    // 10+5 = 15 once a is 5.
    setText(extra->itemRef, "a");
    setText(c->level, "1");
    ASSERT_EQ(setItemValue(t.sheet(), list, c, "1", 1, 0), 1);
    EXPECT_DOUBLE_EQ(c->totalCost, 12);
    // Two items that name each other through categories.
    Item* d = t.addItem(list, "D", "d");
    Item* e = t.addItem(list, "E", "e");
    setText(d->cat, "Pair");
    setText(e->cat, "Pair");
    d->flags2 |= ITEM2_DEFBASED;
    e->flags2 |= ITEM2_DEFBASED;
    // Both items belong to "Pair" and both defaults name that category, so each depends on the
    // other. Setting either must still come to an end.
    setText(d->defaultValue, "cat:'Pair'");
    setText(e->defaultValue, "cat:'Pair'");
    ASSERT_EQ(setItemValue(t.sheet(), list, d, "1", 1, 0), 1);
    ASSERT_EQ(setItemValue(t.sheet(), list, e, "1", 1, 0), 1);

    ASSERT_EQ(setItemValue(t.sheet(), list, a, "5", 1, 0), 1);
    EXPECT_EQ(b->levelResult.integer, 50);
    EXPECT_DOUBLE_EQ(c->totalCost, 15);
    // The depth is back at 0 when no update is running; a count left over would show an update
    // that was entered and never left.
    EXPECT_EQ(a->updateDepth, 0);
    EXPECT_EQ(d->updateDepth, 0);
    EXPECT_EQ(e->updateDepth, 0);
}

TEST_F(ItemValues, RecalculateEveryListAndDialogList)
{
    t.define("base", "1");
    Item* plain = t.addItem(list, "Plain");
    // Levels are only stored as text here. Nothing is evaluated until recalcCharsheet runs, giving
    // 1*2 = 2 for Plain and (1+1)*10 = 20 for Child.
    setText(plain->level, "base*2");
    setText(plain->formula, "x");
    Item* group = t.addSublist(list, "Group");
    Item* child = t.addItem(list, "Child", nullptr, group);
    setText(child->level, "base+1");
    setText(child->formula, "x*10");
    recalcCharsheet(t.sheet());
    EXPECT_DOUBLE_EQ(list->total, 2 + 20);

    // A list field of a sheet dialog.
    SheetDialog& dialog = t.sheet()->dialogs[0];
    t.sheet()->dialogCount = 1;
    dialog.sheet = t.sheet();
    DlgItem* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->kind = 13;
    field->dialog = &dialog;
    // The field's list starts as zeroed memory, an empty chain with a total of 0, and needs its
    // sheet before items are put into it.
    field->list = static_cast<SheetList*>(calloc(1, sizeof(SheetList)));
    field->list->sheet = t.sheet();
    dialog.items = field;
    Item* inDialog = t.addItem(field->list, "Field item");
    setText(inDialog->level, "base*100");
    setText(inDialog->formula, "x");

    // Cleared first, so that the last check shows that neither the new base nor the recalculation
    // marks the sheet as changed.
    t.sheet()->flags &= ~SHEET_CHANGED;
    setVariableExpression(t.symbols(), t.variable("base"), "3");
    recalcCharsheet(t.sheet());
    // With base at 3, Plain gives 6, Child (3+1)*10 = 40, and the dialog's item 300.
    EXPECT_DOUBLE_EQ(list->total, 6 + 40);
    EXPECT_DOUBLE_EQ(group->childTotal, 40);
    EXPECT_DOUBLE_EQ(field->list->total, 300);
    EXPECT_FALSE(t.sheet()->flags & SHEET_CHANGED);
}

TEST_F(ItemValues, CostChangesMoveLevelsToAcceptableOnes)
{
    t.define("cap", "10");
    Item* item = t.addItem(list, "Rank", "rank");
    // The cap limits the level and is also part of the cost, so changing it affects both: at level
    // 8 with a cap of 10 the cost is 26.
    setText(item->formula, "x*2+cap");
    setText(item->checkExp, "x<=cap");
    setText(item->level, "8");
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "8", 1, 0), 1);
    item->levelValue = 8;
    // The cap falls below the value: the level moves to the nearest acceptable one.
    setVariableExpression(t.symbols(), t.variable("cap"), "5");
    EXPECT_STREQ(item->level, "5");
    EXPECT_DOUBLE_EQ(t.value("rank"), 5);
    // Level 5 under a cap of 5 costs 5*2+5 = 15.
    EXPECT_DOUBLE_EQ(item->cost, 15);
    EXPECT_DOUBLE_EQ(list->total, 15);

    // A sheet that keeps costs constant moves the level to the one with the old cost.
    t.sheet()->flags2 |= SHEET2_CONSTCOST;
    setVariableExpression(t.symbols(), t.variable("cap"), "7");
    EXPECT_STREQ(item->level, "4");
    EXPECT_DOUBLE_EQ(item->cost, 15);
    t.sheet()->flags2 &= ~SHEET2_CONSTCOST;

    // Not while autoLevelAdjust is off.
    autoLevelAdjust = 0;
    setVariableExpression(t.symbols(), t.variable("cap"), "3");
    autoLevelAdjust = 1;
    // Level 4 is above the new cap of 3 and stays all the same, while the cost still follows:
    // 4*2+3 = 11.
    EXPECT_STREQ(item->level, "4");
    EXPECT_DOUBLE_EQ(item->cost, 11);
}

// --- Totals followed item by item ------------------------------------------------------

// The list's total summed in full, in chain order.
double fullSum(const SheetList* list)
{
    double total = 0;
    for (const Item* i = list->items; i; i = i->next) {
        if (i->flags1 & ITEM_EXCLUDED)
            continue;
        total += i->totalCost;
        // Only a sublist with separate child costs adds its children here; otherwise they would be
        // counted twice, as its totalCost already includes them.
        if (i->kind == ITEM_SUBLIST && (i->flags2 & ITEM2_CHILDCOSTSSEPARATE))
            total += i->childTotal;
    }
    return total;
}

// Writes each name with the position stored in the item, such as "A@0 C@1", so a wrong order and a
// stale position both show up in one comparison.
std::string chainNames(const Item* chain)
{
    std::string out;
    for (const Item* i = chain; i; i = i->next)
        out += std::string(out.empty() ? "" : " ") + i->name + "@" + std::to_string(i->position);
    return out;
}

TEST_F(ItemValues, FollowedTotalsAreTheFullSumAfterEveryKindOfChange)
{
    copyBounded(list->variableName, "skilltotal", sizeof list->variableName);
    list->variable = t.define("skilltotal", "0");
    // An item of another list costs what this list totals: every total reaches it.
    SheetList* other = t.addList("Echo");
    copyBounded(other->variableName, "echototal", sizeof other->variableName);
    other->variable = t.define("echototal", "0");
    Item* echo = newItem(ITEM_ORDINARY);
    setText(echo->name, "Echo");
    setText(echo->varName, "echo");
    // Echo's cost is the first list's total read through its variable, so a change has to travel
    // from that list to the variable, the item, the second list and "echototal".
    setText(echo->formula, "skilltotal");
    ASSERT_EQ(addItemToList(t.sheet(), other, nullptr, echo, nullptr, nullptr, 0), 1);

    // Adds an item at level 1. Without a formula the given cost stands; with one, the formula sets
    // it and the item also gets a variable, so add("B", 0, "x*3") costs 3.
    auto add = [&](const char* name, double cost, const char* formula = nullptr, Item* parent = nullptr) {
        Item* item = newItem(ITEM_ORDINARY);
        setText(item->name, name);
        setText(item->level, "1");
        if (formula) {
            setText(item->formula, formula);
            setText(item->varName, name);
        }
        item->cost = cost;
        EXPECT_EQ(addItemToList(t.sheet(), list, nullptr, item, parent, nullptr, 0), 1);
        return item;
    };
    // Kept outside the steps because a later one looks up a child of the sublist made in an
    // earlier one. The steps build on each other and only work in this order.
    Item* sublist = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* chain;   // names and positions afterwards
    } steps[] = {
        {"items appended",
         [&] {
             add("A", 2);
             add("B", 0, "x*3");
             add("C", 4);
         },
         "A@0 B@1 C@2"},
        {"a value moves a cost", [&] { setItemValue(t.sheet(), list, findItem(list->items, "B", 0), "5", 1, 0); },
         "A@0 B@1 C@2"},
        {"an item excluded",
         [&] {
             // A stays in the chain and keeps its position but no longer counts in the total.
             list->items->flags1 |= ITEM_EXCLUDED;
             updateItemTotals(list->items);
         },
         "A@0 B@1 C@2"},
        {"an item deleted from the middle",
         [&] { deleteListItem(t.sheet(), list, nullptr, -1, findItem(list->items, "B", 0), nullptr, 1, 0); },
         "A@0 C@1"},
        {"a sublist whose children count beside it",
         [&] {
             sublist = newItem(ITEM_SUBLIST);
             setText(sublist->name, "G");
             sublist->flags1 |= ITEM_SETLISTCOST;
             sublist->flags2 |= ITEM2_CHILDCOSTSSEPARATE;
             sublist->cost = 1;
             ASSERT_EQ(addItemToList(t.sheet(), list, nullptr, sublist, nullptr, nullptr, 0), 1);
             add("G1", 6, nullptr, sublist);
             add("G2", 0, "x*10", sublist);
         },
         "A@0 C@1 G@2"},
        {"a child's value moves the sublist's share",
         [&] { setItemValue(t.sheet(), nullptr, findItem(sublist->firstChild, "G2", 0), "2", 1, 0); }, "A@0 C@1 G@2"},
        {"an item linked by hand, then set",
         [&] {
             // Linked without addItemToList, so the total first learns of this item when its value
             // is set.
             Item* hand = t.addItem(list, "H");
             hand->position = 3;
             hand->cost = 7;
             setItemValue(t.sheet(), list, hand, "1", 1, 0);
         },
         "A@0 C@1 G@2 H@3"},
        {"an item unlinked by hand and freed, then another changed",
         [&] {
             // C leaves the chain without the list functions being told. The next total must
             // neither count its cost nor touch the freed item.
             Item* c = findItem(list->items, "C", 0);
             list->items->next = c->next;
             freeItem(c, 1);
             // The positions are closed up by hand too: the first item gets 0 and the later ones
             // move down by one.
             for (Item* i = list->items; i; i = i->next)
                 i->position = i == list->items ? 0 : i->position - 1;
             Item* a = list->items;
             a->flags1 &= ~ITEM_EXCLUDED;
             updateItemTotals(a);
         },
         "A@0 G@1 H@2"},
        {"sorted, then appended",
         [&] {
             SortSettings byName;
             // Reversed by name, H, G and A change places while the total's terms stay the same; Z
             // is then added at the end.
             byName.reverse = true;
             ASSERT_TRUE(sortItemList(t.sheet(), nullptr, &list->items, byName));
             add("Z", 5);
         },
         "H@0 G@1 A@2 Z@3"},
        {"fractional costs",
         [&] {
             // These costs have no exact binary form, so adding them in a different order can
             // change the last digits of the total.
             add("F1", 0.1);
             add("F2", 0.2);
             add("F3", 0.3);
         },
         "H@0 G@1 A@2 Z@3 F1@4 F2@5 F3@6"},
        {"deleted after fractional costs",
         [&] { deleteListItem(t.sheet(), list, nullptr, -1, findItem(list->items, "F2", 0), nullptr, 1, 0); },
         "H@0 G@1 A@2 Z@3 F1@4 F3@5"},
    };
    // One scope spans the whole loop, so each step starts from the totals the steps before it
    // left.
    ListTotalScope totals;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(chainNames(list->items), step.chain);
        // Exactly, not nearly: the totals are those a full sum gives.
        EXPECT_EQ(list->total, fullSum(list));
        EXPECT_EQ(t.value("skilltotal"), list->total);
        // Checks the far end of the route: Echo's cost, its list's total and that list's variable
        // must all agree with the first list.
        EXPECT_EQ(echo->cost, list->total);
        EXPECT_EQ(other->total, list->total);
        EXPECT_EQ(t.value("echototal"), list->total);
    }
    // The terms are H, G with its two children, A, Z, F1 and F3. They are added in another
    // grouping than the total's, so this comparison allows for rounding.
    EXPECT_DOUBLE_EQ(list->total, 7 + (1 + 6 + 20) + 2 + 5 + 0.1 + 0.3);
}

}   // namespace
