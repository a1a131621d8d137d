/*
 * Checks how items, sublists, options and option definition trees are copied, compared and freed.
 * The copy tests build a source by hand, copy it and look for equal contents behind different
 * pointers, so that source and copy can be freed separately. richItem supplies an item with many
 * fields filled, and allTexts lets the tests walk its text fields in a loop. Where a heap block
 * count is taken before and after, the two must match, which shows that freeing gives back all
 * that was allocated in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "modeltesting.h"

namespace {

// Pointers to members, so item->*text can both read and replace a field. The order matters:
// richItem numbers its values by it, and a later check expects the number that falls to cat. A
// text field missing from this table is skipped by the loops over it.
constexpr char* Item::*allTexts[] = {
    &Item::name,     &Item::original, &Item::origCat,      &Item::cat,        &Item::className, &Item::lookupArray,
    &Item::dispExp,  &Item::script,   &Item::format,       &Item::sformat,    &Item::varName,   &Item::checkExp,
    &Item::checkMsg, &Item::level,    &Item::defaultValue, &Item::defFormula, &Item::formula,   &Item::totalCostFormula,
    &Item::notes,    &Item::adj,      &Item::prereq,       &Item::autoItems,  &Item::alias,
};

// An item with every text set to its own value, two options, formats and a text result.
Item* richItem(const char* name)
{
    Item* item = makeItem(name);
    int n = 0;
    for (auto text : allTexts) {
        // The name comes from the caller, and the original name is left for the tests to set,
        // because copyItem may derive it from the source's name.
        if (text == &Item::name || text == &Item::original)
            continue;
        free(item->*text);
        // The number rises only for fields that are set, so origCat gets "text 0", cat "text 1"
        // and the last field, alias, "text 20". Distinct values reveal a copy that mixes up two
        // fields.
        item->*text = own(("text " + std::to_string(n++)).c_str());
    }
    item->options = makeOption(OPT_ADJ, "Keen", "+1", "Damage+1");
    item->options->next = makeOption(OPT_TEXT, "Colour", "Red");
    item->options->next->cat = own("Paint");
    item->altFormats = new AltFormatList();
    item->altFormats->add(own("Short"), own("N"), own("%name"));
    item->levelResult = makeStringValue(own("three"));
    item->cost = 4;
    item->autoId = 12;
    return item;
}

// A copy under a new name remembers where it came from: the source's own original name if it has
// one, otherwise the source's name. A null level keeps the source's level, while a given one
// replaces it.
TEST(ItemCopy, OriginalNameComesFromTheSource)
{
    Item* plain = makeItem("Sword", "1");
    Item* copy = copyItem(plain, "Sword of Ash", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "Sword of Ash");
    EXPECT_STREQ(copy->original, "Sword");
    EXPECT_STREQ(copy->level, "1");
    freeItem(copy, 1);

    plain->original = own("Blade");
    copy = copyItem(plain, "Another", "4");
    EXPECT_STREQ(copy->original, "Blade");
    EXPECT_STREQ(copy->level, "4");
    freeItem(copy, 1);
    freeItem(plain, 1);
}

TEST(ItemCopy, ACopySharesNothingItOwns)
{
    Item* source = richItem("Axe");
    // Set explicitly because the loop below expects equal originals; a source without one would
    // give a copy whose original is taken from its name.
    source->original = own("Hand axe");
    Item* copy = copyItem(source, source->name, nullptr);
    ASSERT_NE(copy, nullptr);
    for (auto text : allTexts) {
        ASSERT_NE(copy->*text, nullptr);
        // Different addresses with equal contents mean the text was duplicated rather than shared,
        // which matters because each item frees its own texts.
        EXPECT_NE(copy->*text, source->*text);
        EXPECT_STREQ(copy->*text, source->*text);
    }
    ASSERT_NE(copy->options, nullptr);
    EXPECT_NE(copy->options, source->options);
    EXPECT_NE(copy->options->name, source->options->name);
    EXPECT_TRUE(optionDefsEqual(copy->options, source->options));
    EXPECT_TRUE(optionDefsEqual(copy->options->next, source->options->next));
    EXPECT_NE(copy->altFormats, source->altFormats);
    EXPECT_TRUE(altFormatListsEqual(copy->altFormats, source->altFormats));
    EXPECT_EQ(copy->levelResult.type, EXPR_STRING);
    EXPECT_NE(copy->levelResult.text, source->levelResult.text);
    EXPECT_STREQ(copy->levelResult.text, "three");
    EXPECT_EQ(copy->autoId, 12);
    EXPECT_TRUE(itemsEqual(copy, source));

    // Freeing the source leaves the copy whole, and the copy frees everything it made.
    long before = heapBlocksInUse();
    // Copying the copy and freeing the result must bring the block count back to where it was, so
    // nothing the second copy allocated is left over.
    Item* second = copyItem(copy, copy->name, nullptr);
    freeItem(second, 1);
    EXPECT_EQ(heapBlocksInUse(), before);
    // The source goes first, and the copy's text is read only afterwards, so a pointer still
    // shared with the source would show up here.
    freeItem(source, 1);
    EXPECT_STREQ(copy->cat, "text 1");
    freeItem(copy, 1);
}

// For a sublist, copyItem does not use the name and level passed to it: the copy stays Kit and has
// no level, although the source has "1" and the call passes "9". The children are copied along
// with their own levels.
TEST(ItemCopy, ItemCopyOfASublistIsDeepUnderItsOwnName)
{
    Item* sub = makeSublist("Kit", {makeItem("Rope", "2"), makeItem("Lamp")});
    sub->level = own("1");
    Item* copy = copyItem(sub, "Other name", "9");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "Kit");
    EXPECT_EQ(copy->level, nullptr);
    ASSERT_NE(copy->firstChild, nullptr);
    EXPECT_STREQ(copy->firstChild->name, "Rope");
    EXPECT_STREQ(copy->firstChild->level, "2");
    freeItem(copy, 1);
    freeItem(sub, 1);
}

TEST(ItemCopy, SublistCopiesAreClosedAndLeaveSomeTextsBehind)
{
    Item* rope = makeItem("Rope");
    Item* inner = makeSublist("Tools", {makeItem("Hammer")});
    Item* sub = makeSublist("Kit", {rope, inner, makeItem("Lamp")});
    for (auto text : allTexts)
        if (text != &Item::name) {
            // Every text except the name is filled, so a null in the copy can only mean that the
            // field was left out.
            free(sub->*text);
            sub->*text = own("t");
        }
    sub->flags1 |= ITEM_OPEN;
    // Made-up addresses that are only compared with null in the copy, never followed here. They
    // are cleared again before the source is freed.
    rope->levelVariable = reinterpret_cast<Variable*>(0x10);   // links the copy must drop
    rope->costVariable = reinterpret_cast<Variable*>(0x20);

    Item* copy = copySublist(sub, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->flags1 & ITEM_OPEN);
    // These seven fields and the sixteen below together cover all 23 entries of allTexts, so a new
    // text field needs a place in one of the two lists.
    for (auto dropped : {&Item::lookupArray, &Item::dispExp, &Item::varName, &Item::checkMsg, &Item::level,
                         &Item::defaultValue, &Item::defFormula})
        EXPECT_EQ(copy->*dropped, nullptr);
    for (auto kept : {&Item::name, &Item::className, &Item::cat, &Item::origCat, &Item::format, &Item::sformat,
                      &Item::prereq, &Item::checkExp, &Item::adj, &Item::autoItems, &Item::alias, &Item::notes,
                      &Item::formula, &Item::script, &Item::totalCostFormula, &Item::original})
        EXPECT_NE(copy->*kept, nullptr);
    std::vector<std::string> names;
    for (Item* c = copy->firstChild; c; c = c->next) {
        names.push_back(c->name);
        EXPECT_EQ(c->parent, copy);
        EXPECT_EQ(c->levelVariable, nullptr);
        EXPECT_EQ(c->costVariable, nullptr);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Rope", "Tools", "Lamp"}));
    // Tools is the second child, and its Hammer must point to the copied Tools rather than the one
    // in the source.
    EXPECT_EQ(copy->firstChild->next->firstChild->parent, copy->firstChild->next);
    EXPECT_STREQ(copy->firstChild->next->firstChild->name, "Hammer");

    // With 0 as second argument the sublist is copied without its children.
    Item* shallow = copySublist(sub, 0);
    EXPECT_EQ(shallow->firstChild, nullptr);
    freeItem(shallow, 1);
    freeItem(copy, 1);
    rope->levelVariable = rope->costVariable = nullptr;
    freeItem(sub, 1);
}

// Each case applies one change to a fresh copy and states whether itemsEqual should still call the
// two equal. Changes marked true are ones the comparison ignores, such as the origcat text or the
// open flag.
TEST(ItemCopy, Equality)
{
    struct Case {
        const char* what;
        std::function<void(Item*)> change;
        bool equal;
    } cases[] = {
        {"nothing", [](Item*) {}, true},
        {"origcat",
         [](Item* i) {
             free(i->origCat);
             i->origCat = own("other");
         },
         true},
        {"open flag", [](Item* i) { i->flags1 |= ITEM_OPEN; }, true},
        {"sort type", [](Item* i) { setItemSortType(i, 4); }, true},
        {"usedefvarname", [](Item* i) { i->flags2 |= ITEM2_USEDEFVARNAME; }, true},
        {"transient bits",
         [](Item* i) {
             i->flags1 |= ITEM_SETTING_VALUE;
             i->flags2 |= ITEM2_CHECK_FAILED;
         },
         true},
        {"name",
         [](Item* i) {
             free(i->name);
             i->name = own("Other");
         },
         false},
        {"name case",
         [](Item* i) {
             free(i->name);
             // The base is named Axe, so a difference in case alone makes items unequal.
             i->name = own("AXE");
         },
         false},
        {"cost", [](Item* i) { i->cost = 5; }, false},
        {"level value", [](Item* i) { i->levelValue = 1; }, false},
        {"data-sheet id", [](Item* i) { i->dataSheetId = 3; }, false},
        {"autoparent", [](Item* i) { i->autoParent = 1; }, false},
        {"size", [](Item* i) { i->width = 3; }, false},
        {"generic", [](Item* i) { i->flags1 |= ITEM_GENERIC; }, false},
        {"rand weight", [](Item* i) { setItemRandWeight(i, -3); }, false},
        {"priority", [](Item* i) { setItemPriority(i, 2); }, false},
        {"missing text",
         [](Item* i) {
             free(i->notes);
             i->notes = nullptr;
         },
         false},
        {"prereq",
         [](Item* i) {
             free(i->prereq);
             i->prereq = own("x");
         },
         false},
        {"options reordered",
         [](Item* i) {
             // Swaps a chain of exactly two: the first option is cut loose, hung behind the
             // second, and the second becomes the head. The same options in another order count as
             // different.
             OptionLeaf* second = i->options->next;
             i->options->next = nullptr;
             second->next = i->options;
             i->options = second;
         },
         false},
        {"option flag", [](Item* i) { i->options->flags |= OPT_KEEPOLD; }, false},
        {"option without its check", [](Item* i) { i->options->next->checkExp = own("x"); }, false},
        {"other formats missing",
         [](Item* i) {
             delete i->altFormats;
             i->altFormats = nullptr;
         },
         false},
    };
    Item* base = richItem("Axe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Item* other = copyItem(base, base->name, nullptr);
        // copyItem may fill this in from the source's name; setting it back to the base's leaves
        // the case's own change as the only difference.
        free(other->original);
        other->original = own(base->original);
        c.change(other);
        EXPECT_EQ(itemsEqual(base, other), c.equal);
        // Compared in both directions, so a field missing on one side is noticed whichever item
        // comes first.
        EXPECT_EQ(itemsEqual(other, base), c.equal);
        freeItem(other, 1);
    }
    freeItem(base, 1);

    // Requirements, automatic items and adjustments tell only ordinary items apart.
    Item* a = makeSublist("Bag", {});
    Item* b = makeSublist("Bag", {});
    a->prereq = own("x");
    a->autoItems = own("y");
    a->adj = own("z");
    EXPECT_TRUE(itemsEqual(a, b));
    // Nothing but the kind changes here, and the same three texts that were ignored for sublists
    // now make the items differ.
    b->kind = a->kind = ITEM_ORDINARY;
    EXPECT_FALSE(itemsEqual(a, b));
    freeItem(a, 0);
    freeItem(b, 0);
}

// Null sorts before any text, even an empty one, and case counts, with "A" before "a". The result
// is compared exactly, so it must be -1, 0 or 1 and not just have the right sign.
TEST(ItemCopy, CompareOptionalText)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{nullptr, nullptr, 0}, {nullptr, "", -1}, {"", nullptr, 1}, {"a", "a", 0},
                 {"a", "b", -1},        {"b", "a", 1},     {"A", "a", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "null") + " / " + (c.b ? c.b : "null"));
        EXPECT_EQ(compareOptionalText(c.a, c.b), c.result);
    }
}

TEST(ItemCopy, FreeingASublistShallowLeavesItsChildren)
{
    Item* child = makeItem("Rope");
    Item* sub = makeSublist("Kit", {child});
    freeItem(sub, 0);
    EXPECT_STREQ(child->name, "Rope");
    freeItem(child, 1);

    // Counted before the array itself is allocated, so freeItemArray must release the array as
    // well as its items and the child inside the sublist.
    long before = heapBlocksInUse();
    Item** array = static_cast<Item**>(malloc(3 * sizeof(Item*)));
    array[0] = richItem("a");
    array[1] = makeSublist("b", {makeItem("c")});
    array[2] = makeItem("d");
    freeItemArray(array, 3);
    EXPECT_EQ(heapBlocksInUse(), before);
}

TEST(ItemCopy, OptionChainsAndDefinitionTrees)
{
    OptionLeaf* chainHead = makeOption(OPT_ADJ, "a", "1", "x+1");
    chainHead->next = makeOption(OPT_FRAC, "b", "2");
    chainHead->next->next = makeOption(OPT_TEXT, "c", "3");
    chainHead->next->flags = OPT_USEMSG | (3u << OPT_EDITDLG_SHIFT);
    chainHead->dataSheetId = 5;
    OptionLeaf* copy = copyOptionDefList(chainHead);
    int n = 0;
    // Runs while either chain has a node left, so chains of unequal length fail the assertion
    // instead of ending the loop early.
    for (OptionLeaf *x = chainHead, *y = copy; x || y; x = x->next, y = y->next, n++) {
        ASSERT_TRUE(x && y);
        EXPECT_TRUE(optionDefsEqual(x, y));
        EXPECT_NE(x->name, y->name);
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(copyOptionDefList(nullptr), nullptr);
    freeOptionLeafList(copy);
    freeOptionLeafList(chainHead);

    auto leaf = [](const char* name) {
        // Zeroed memory leaves the links and unused fields null, so only the fields that matter
        // need setting.
        auto* d = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
        d->leaf.kind = OPT_TEXT;
        d->leaf.name = own(name);
        d->leaf.value = own("v");
        return d;
    };
    auto* folder = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    folder->defFlags = OPTDEF_FOLDER;
    folder->folderName = own("Colours");
    // Red goes in first but Blue sorts ahead of it; the copied tree is expected to keep that
    // sorted order.
    insertOptionDefSorted(&folder->children, leaf("Red"));
    insertOptionDefSorted(&folder->children, leaf("Blue"));
    OptionDef* list = nullptr;
    // Taken after the source tree is built, so only the copy's blocks are measured.
    long before = heapBlocksInUse();
    OptionDef* tree = copyOptionDefTree(folder, &list);
    ASSERT_NE(tree, nullptr);
    // The copy is also linked into the list passed in, which was empty, so it becomes the head.
    // Freeing that list therefore frees the whole copy, and the source folder is freed separately.
    EXPECT_EQ(list, tree);
    EXPECT_TRUE(isOptionFolder(tree));
    EXPECT_STREQ(tree->folderName, "Colours");
    ASSERT_NE(tree->children, nullptr);
    EXPECT_STREQ(tree->children->leaf.name, "Blue");
    EXPECT_STREQ(tree->children->next->leaf.name, "Red");
    EXPECT_NE(tree->children->leaf.name, folder->children->leaf.name);
    freeOptionDefList(list);
    EXPECT_EQ(heapBlocksInUse(), before);
    freeOptionDef(folder);
}

}   // namespace
