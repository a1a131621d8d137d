/*
 * Tests finding items, categories and game systems, and at greatest length the sorting of item
 * chains. Most sort tests share one yardstick: shellSort with compareItems, run on an array of
 * pointers, gives the order that sortItems must leave on the chain. Where a Category is passed,
 * sortItems keeps keys and order in it between calls, so these tests sort, change the chain and
 * sort again. Changes other than appending are meant to be counted in chainEdits before the next
 * sort. The collator's words and currentItemSortType are shared by all tests, so whoever changes
 * them puts them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "modeltesting.h"
#include "services/collator.h"
#include "services/random.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// Writes an item's address in the "*0x1F" form that parseItemPointer reads; the address passes
// through a 32-bit number on the way.
std::string refText(const Item* item)
{
    char text[32];
    snprintf(text, sizeof text, "*0x%X", (unsigned)(INT_PTR)item);
    return text;
}

// Each item needs a name, because a null pointer cannot be made into a std::string.
std::vector<std::string> names(const Item* first)
{
    std::vector<std::string> out;
    for (; first; first = first->next)
        out.push_back(first->name);
    return out;
}

TEST(ItemFind, ByNameAndByReference)
{
    // The lantern lies two sublists down, inside Lights inside Packs, so finding it takes a search
    // through nested sublists.
    Item* deep = makeItem("Lantern");
    Item* whole = makeSublist("Camp Kit", {makeItem("Tent"), makeItem("Stove")});
    // This flag makes the sublist count as one item that can be found by its own name.
    whole->flags2 |= ITEM2_ADDWHOLELIST;
    Item* list = chain(
        {makeItem("Sword"), makeSublist("Packs", {makeItem("Rope"), makeSublist("Lights", {deep})}), whole});

    // With lookInside 0 the whole-list kit is found by name and its children are hidden; with 1 it
    // is the other way round. The plain sublist Packs is not found by name, though its contents
    // are. A reference finds the kit even with lookInside 1.
    struct Case {
        std::string name;
        int lookInside;
        const char* found;
    } cases[] = {
        {"sword", 0, "Sword"},         {"LANTERN", 0, "Lantern"},
        {"Packs", 0, nullptr},         {"Camp Kit", 0, "Camp Kit"},
        {"Tent", 0, nullptr},          {"Camp Kit", 1, nullptr},
        {"Tent", 1, "Tent"},           {"Nothing", 0, nullptr},
        {refText(deep), 0, "Lantern"}, {refText(whole), 1, "Camp Kit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.lookInside));
        Item* hit = findItem(list, c.name.c_str(), c.lookInside);
        if (!c.found) {
            EXPECT_EQ(hit, nullptr);
        } else {
            ASSERT_NE(hit, nullptr);
            EXPECT_STREQ(hit->name, c.found);
        }
    }
    // The address of an item that is not in the chain is never followed.
    Item stranger{};
    EXPECT_EQ(findItem(list, refText(&stranger).c_str(), 0), nullptr);
    // A well-formed address that belongs to no item in the chain gives null, so the search must
    // compare addresses and not read through them.
    EXPECT_EQ(findItem(list, "*0x10", 0), nullptr);
    // Both the "*0x" in front and valid hex digits are required; without either the result is
    // null.
    EXPECT_EQ(parseItemPointer("*0x1F"), reinterpret_cast<Item*>(0x1F));
    EXPECT_EQ(parseItemPointer("0x1F"), nullptr);
    EXPECT_EQ(parseItemPointer("*0xZZ"), nullptr);

    EXPECT_EQ(findItemInTree(list, deep), deep);
    EXPECT_EQ(findItemInTree(list, &stranger), nullptr);
    freeItemList(list);
}

TEST(ItemFind, ByCodeOriginalVariableAndAutomaticId)
{
    // Two items share the name Bow, so their codes, the original name, the variable name or the
    // automatic id must tell them apart. A code has up to four characters and "CORE" fills them
    // without a terminator, hence memcpy.
    Item* a = makeItem("Bow");
    memcpy(a->dsid, "CORE", 4);
    Item* b = makeItem("Bow");
    memcpy(b->dsid, "EXP", 3);
    b->original = own("Longbow");
    b->varName = own("bowSkill");
    b->autoId = 7;
    Item* sub = makeSublist("Quiver", {b});
    sub->autoId = 8;
    memcpy(sub->dsid, "EXP", 3);
    Item* list = chain({a, sub});

    EXPECT_EQ(findItemWithDsid(list, "bow", dsidValue("EXP")), b);
    EXPECT_EQ(findItemWithDsid(list, "bow", dsidValue("CORE")), a);
    EXPECT_EQ(findItemWithDsid(list, "Quiver", dsidValue("EXP")), nullptr);   // never a sublist
    EXPECT_EQ(findOriginalItemWithDsid(list, "Longbow", dsidValue("EXP")), b);
    // An item without an original name is found by its own name, while b answers to "Longbow".
    EXPECT_EQ(findOriginalItemWithDsid(list, "Bow", dsidValue("CORE")), a);
    // The code is a preference here: EXP picks b although a comes first, while 0 or a code nobody
    // has falls back to the first item of that name.
    EXPECT_EQ(findItemPreferDsid(list, "Bow", dsidValue("EXP"), 0), b);
    EXPECT_EQ(findItemPreferDsid(list, "Bow", 0, 0), a);
    EXPECT_EQ(findItemPreferDsid(list, "Bow", dsidValue("NONE"), 0), a);
    EXPECT_EQ(findOriginalItem(list, "Longbow"), b);
    EXPECT_EQ(findOriginalItem(list, "bow"), a);
    EXPECT_EQ(findItemByVarName(list, "BOWSKILL"), b);
    EXPECT_EQ(findItemByVarName(list, "other"), nullptr);
    // Unlike the search by name and code, the search by automatic id does return a sublist.
    EXPECT_EQ(findItemByAutoIdInTree(list, 8), sub);
    EXPECT_EQ(findItemByAutoIdInTree(list, 7), b);
    EXPECT_EQ(findItemByAutoIdInTree(list, 9), nullptr);
    freeItemList(list);
}

TEST(ItemFind, ByAutomaticIdAcrossListsAndDialogFields)
{
    Sheet sheet{};
    Item* inList = makeItem("a");
    inList->autoId = 1;
    Item* inField = makeItem("b");
    inField->autoId = 2;
    // It has the same automatic id as the item in the dialog field, so a search that ran past
    // listCount would return this one and fail the test.
    Item* shadow = makeItem("c");
    shadow->autoId = 2;
    sheet.lists[1].items = chain({shadow});
    sheet.lists[0].items = chain({inList});
    sheet.listCount = 1;   // list 1 is not in use
    SheetList fieldList{};
    fieldList.items = inField;
    DlgItem field{};
    field.kind = 13;
    field.list = &fieldList;
    // Hung on the second dialog, so the search must go on past the first, which has no fields.
    sheet.dialogs[1].items = &field;
    sheet.dialogCount = 2;
    EXPECT_EQ(findItemByAutoId(&sheet, 1), inList);
    EXPECT_EQ(findItemByAutoId(&sheet, 2), inField);
    EXPECT_EQ(findItemByAutoId(&sheet, 3), nullptr);
    freeItem(inList, 1);
    freeItem(inField, 1);
    freeItem(shadow, 1);
}

TEST(ItemFind, FlagsOfTheItemOrItsParent)
{
    Item* child = makeItem("Rope");
    Item* sub = makeSublist("Kit", {child});
    EXPECT_FALSE(isDupExpected(child));
    // Set on the sublist alone, these flags count for its child too.
    sub->flags2 |= ITEM2_DUPEXPECTED | ITEM2_NOADJ;
    EXPECT_TRUE(isDupExpected(child));
    EXPECT_TRUE(isNoAdjust(child));
    EXPECT_FALSE(isNoPrereq(child));
    child->flags2 |= ITEM2_NOPREREQ;
    EXPECT_TRUE(isNoPrereq(child));
    // Inheritance runs downwards only: the child's flag says nothing about its parent.
    EXPECT_FALSE(isNoPrereq(sub));
    freeItem(sub, 1);
}

// Answers for one name without any records, which shows that the requirement check asks the
// category's map about the item's name.
struct LiveTables : ItemDataMap {
    bool hasLiveRecord(const char* name) const override { return lstrcmpiA(name, "Fireball") == 0; }
};

TEST(ItemFind, CategoriesAndRequirements)
{
    GameSystem gs{};
    // Allocated zeroed, so the pointers start as null, and released with free to match.
    auto* skills = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(skills->name, "Skills");
    auto* spells = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(spells->name, "Spells");
    skills->next = spells;
    gs.categories = skills;
    // With 0 as the last argument the beginning of a name is enough, with 1 the whole name must
    // match. "S" begins both names, and the first category in the chain wins.
    EXPECT_EQ(findCategory(&gs, "Sk", 0), skills);
    EXPECT_EQ(findCategory(&gs, "Sk", 1), nullptr);
    EXPECT_EQ(findCategory(&gs, "spells", 1), spells);
    EXPECT_EQ(findCategory(&gs, "S", 0), skills);

    Sheet sheet{};
    sheet.gameSystem = &gs;
    EXPECT_EQ(findSheetCategory(&sheet, "Spells"), spells);
    // A sheet without a game system quietly gives null, whereas a null sheet also shows a message.
    Sheet orphan{};
    EXPECT_EQ(findSheetCategory(&orphan, "Spells"), nullptr);
    {
        DialogSeam seam;
        seam.expectMessage("NULL file information searching for Spells").press(IDOK);
        EXPECT_EQ(findSheetCategory(nullptr, "Spells"), nullptr);
    }

    Item* fireball = makeItem("Fireball");
    Item* climb = makeItem("Climb");
    // Without a map and without a requirement of its own, the item has none; the same call
    // succeeds once the map below is in place.
    EXPECT_FALSE(itemHasRequirements(spells, fireball));
    spells->itemData = new LiveTables();
    EXPECT_TRUE(itemHasRequirements(spells, fireball));
    EXPECT_FALSE(itemHasRequirements(spells, climb));
    climb->prereq = own("Strength > 3");
    // The item's own requirement is enough, so no category is needed.
    EXPECT_TRUE(itemHasRequirements(nullptr, climb));
    // Here the category is not passed but found by the list's category name in its sheet's game
    // system.
    SheetList list{};
    list.sheet = &sheet;
    strcpy(list.categoryName, "Spells");
    EXPECT_TRUE(listItemHasRequirements(&list, fireball));
    freeItem(fireball, 1);
    freeItem(climb, 1);
    // The map has to go first, since free runs no destructor and the pointer would be lost with
    // the category.
    delete spells->itemData;
    free(spells);
    free(skills);
}

// The difference gives the right sign for small numbers like these; values far enough apart would
// overflow it.
int compareInts(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }

TEST(ItemSort, ShellSortOrders)
{
    // Eleven numbers, out of order, with a repeated 2 and one negative.
    std::vector<int> v = {9, 3, 7, 1, 8, 2, 2, 0, -4, 6, 5};
    shellSort(v.data(), v.size(), sizeof(int), compareInts);
    EXPECT_EQ(v, (std::vector<int>{-4, 0, 1, 2, 2, 3, 5, 6, 7, 8, 9}));
    // A count of 0 must leave the array alone.
    shellSort(v.data(), 0, sizeof(int), compareInts);
}

TEST(ItemSort, ByNameSkippingLeadingArticles)
{
    SettingsSandbox sandbox;   // the collator reads its settings on first use
    sandbox.reinit();
    ignoreInitialCollator().setWords(1, "the;a;an");
    // "Bow" and "bow" are equal without regard to case, so the codes decide and A goes before b.
    Item* bowB = makeItem("Bow");
    memcpy(bowB->dsid, "b", 1);
    Item* bowA = makeItem("bow");
    memcpy(bowA->dsid, "A", 1);
    Item* list = chain({makeItem("Torch"), makeItem("The Sword"), bowB, makeItem("Shield"), makeItem("A Horse"),
                        makeItem("Lance"), makeItem("Theory"), bowA, makeItem("The")});
    sortItems(&list, 0, 0, nullptr);
    // "A Horse" sorts as Horse and "The Sword" as Sword. "The" alone has nothing after the article
    // and is sorted as it stands, and "Theory" merely begins with the same letters.
    EXPECT_EQ(names(list), (std::vector<std::string>{"bow", "Bow", "A Horse", "Lance", "Shield", "The Sword", "The",
                                                     "Theory", "Torch"}));
    ignoreInitialCollator().setWords(0, "");
    sortItems(&list, 0, 0, nullptr);
    // With the words off, "A Horse" goes to the front, and "The" comes before "The Sword" as the
    // shorter of two texts that begin alike.
    EXPECT_EQ(names(list), (std::vector<std::string>{"A Horse", "bow", "Bow", "Lance", "Shield", "The", "The Sword",
                                                     "Theory", "Torch"}));
    ignoreInitialCollator().setWords(1, "the;a;an");
    freeItemList(list);
}

TEST(ItemSort, ByCostClassCategoryAndFormula)
{
    {
        Item* list = chain({makeItem("c", nullptr, 3), makeItem("m2", nullptr, -2), makeItem("z", nullptr, 0),
                            makeItem("m5", nullptr, -5)});
        sortItems(&list, 1, 0, nullptr);
        // Negative costs come first and by size, so -2 goes before -5, where a plain numeric order
        // would have them the other way round.
        EXPECT_EQ(names(list), (std::vector<std::string>{"m2", "m5", "z", "c"}));
        // The sort also numbers the items anew, starting from 0.
        EXPECT_EQ(list->next->position, 1);
        freeItemList(list);
    }
    {
        Item* f = makeItem("withFormula", nullptr, 1);
        f->formula = own("level*2");
        Item* g = makeItem("alsoFormula", nullptr, 9);
        g->formula = own("1");
        Item* list = chain({f, makeItem("b", nullptr, 5), g, makeItem("a", nullptr, 5)});
        sortItems(&list, 4, 0, nullptr);
        // Items without a formula come first. Among those with one the name decides: alsoFormula
        // leads although its cost of 9 is above the other's 1.
        EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "alsoFormula", "withFormula"}));
        freeItemList(list);
    }
    {
        Item* x = makeItem("x");
        x->className = own("Heavy");
        Item* y = makeItem("y");
        y->className = own("light");
        Item* list = chain({y, makeItem("w"), x});
        sortItems(&list, 2, 0, nullptr);
        // An item without a class goes before all classes.
        EXPECT_EQ(names(list), (std::vector<std::string>{"w", "x", "y"}));
        freeItemList(list);
    }
    {
        Item* x = makeItem("b");
        x->cat = own("Arcane");
        Item* y = makeItem("a");
        y->cat = own("Divine");
        Item* list = chain({y, x, makeItem("c")});
        sortItems(&list, 3, 0, nullptr);
        // The category outranks the name: "b" in Arcane comes before "a" in Divine, and the item
        // without a category leads.
        EXPECT_EQ(names(list), (std::vector<std::string>{"c", "b", "a"}));
        freeItemList(list);
    }
    // A sort by another type must not leave that type behind, since compareItems reads it from
    // this global. The same goes for an empty chain, tried next.
    EXPECT_EQ(currentItemSortType, 0);
    Item* empty = nullptr;
    sortItems(&empty, 1, 0, nullptr);
    EXPECT_EQ(currentItemSortType, 0);
}

TEST(ItemSort, SublistsSortByTheirOwnType)
{
    Item* bycost = makeSublist("ByCost", {makeItem("a", nullptr, 9), makeItem("b", nullptr, 1)});
    // The sublist's own type wins over the type of the call, so its children end up by cost, 1
    // before 9, inside a chain sorted by name.
    setItemSortType(bycost, 1);
    Item* whole = makeSublist("Whole", {makeItem("z"), makeItem("y")});
    whole->flags2 |= ITEM2_ADDWHOLELIST;
    Item* byname = makeSublist("ByName", {makeItem("q"), makeItem("p")});
    Item* list = chain({whole, byname, bycost});
    sortItems(&list, 0, 0, nullptr);
    EXPECT_EQ(names(list), (std::vector<std::string>{"ByCost", "ByName", "Whole"}));
    EXPECT_EQ(names(bycost->firstChild), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(names(byname->firstChild), (std::vector<std::string>{"p", "q"}));
    // Children of a sublist taken as a whole keep the order they were given.
    EXPECT_EQ(names(whole->firstChild), (std::vector<std::string>{"z", "y"}));
    freeItemList(list);
}

// Records each item that the sort takes out of the keyword index, as text such as "Sword/1", so
// the record does not depend on the item living on.
struct RecordingIndex : KeywordIndex {
    std::vector<std::string> removed;
    void removeItem(Item* item) override
    {
        removed.push_back(item->name + std::string("/") + std::to_string(itemPriority(item)));
    }
};

// sortItems compares cached keys in place of compareItems; on random items, equal
// names and ties included, each sort type must leave exactly the order that shellSort
// with compareItems leaves, whatever the collator's words.
TEST(ItemSort, SortsInTheOrderOfCompareItems)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    // Letters in both cases, digits, punctuation and an accented letter in both cases, the places
    // where cached keys could part from a direct comparison.
    const char alphabet[] = "aAbBtTzZ09 -'.,_~()\xe9\xc9";
    const char* initials[] = {"",    "",    "",    "The ", "the ",    "THE ", "A ",   "a ",
                              "An ", "an ", "The", "A",    "Theory ", "Them", "Ann ", "Thea "};
    const char* texts[] = {nullptr, "", "Heavy", "heavy", "Light", "light ", "arcane", "Arcane;Fire", "b-c", "bc"};
    const double costs[] = {-5, -2, -2, 0, 0, 1, 3, 3, 3.5};
    const char* dsids = "aAbB";
    auto randomName = [&]() {
        std::string body;
        // Counting down to 0 inclusive gives one to six characters. The bound below leaves out the
        // terminator of the alphabet.
        for (int k = randomBelow(6); k >= 0; k--)
            body += alphabet[randomBelow((int)sizeof alphabet - 1)];
        return initials[randomBelow((int)(sizeof initials / sizeof *initials))] + body;
    };
    // Besides the usual articles and none at all, there is a list with stray spaces and other
    // capitals, and an empty list that is switched on.
    struct Words {
        int enabled;
        const char* list;
    } settings[] = {{1, "the;a;an"}, {0, ""}, {1, " Them ;ann"}, {1, ""}};
    for (const Words& words : settings) {
        ignoreInitialCollator().setWords(words.enabled, words.list);
        // Type 7 lies outside the types the other tests use, and the two ways must agree on it as
        // well.
        for (int type : {0, 1, 2, 3, 4, 7}) {
            SCOPED_TRACE("words \"" + std::string(words.list) + "\" enabled " + std::to_string(words.enabled) +
                         ", type " + std::to_string(type));
            std::vector<Item*> items;
            std::vector<std::string> used;
            for (int i = 0; i < 150; i++) {
                // Every fourth name repeats an earlier one, in another case now and then.
                std::string name = used.empty() || randomBelow(4) ? randomName() : used[randomBelow((int)used.size())];
                // About one name in five is put in capitals, in place and before it is remembered,
                // so later repeats may copy that form too.
                if (randomBelow(5) == 0)
                    CharUpperBuffA(name.data(), (DWORD)name.size());
                used.push_back(name);
                // About one item in forty has no name at all, which both ways of sorting must cope
                // with.
                Item* item = makeItem(randomBelow(40) ? name.c_str() : nullptr, nullptr,
                                      costs[randomBelow((int)(sizeof costs / sizeof *costs))]);
                // Codes of none, one or two letters in either case, so some equal names are told
                // apart by code and others remain ties.
                for (int k = 0, n = randomBelow(3); k < n; k++)
                    item->dsid[k] = dsids[randomBelow(4)];
                item->className = own(texts[randomBelow((int)(sizeof texts / sizeof *texts))]);
                item->cat = own(texts[randomBelow((int)(sizeof texts / sizeof *texts))]);
                // A formula may be missing or be an empty text, two cases that cached keys must
                // treat as compareItems does.
                if (randomBelow(3) == 0)
                    item->formula = own(randomBelow(4) ? "level*2" : "");
                if (i > 0)
                    items.back()->next = item;
                items.push_back(item);
            }
            // Made from the items in their starting order, because that order has a say in where
            // shellSort leaves ties.
            std::vector<Item*> expected = items;
            // The comparison callback receives two items and nothing else, so the sort type has to
            // reach it through this global.
            currentItemSortType = type;
            shellSort(expected.data(), expected.size(), sizeof(Item*), compareItems);
            currentItemSortType = 0;
            // sortItemArray takes no sort type, so it can be checked against the order by name
            // only.
            if (type == 0) {
                std::vector<Item*> byArray = items;
                sortItemArray(byArray);
                EXPECT_TRUE(byArray == expected);
            }

            Item* list = items.front();
            sortItems(&list, type, 0, nullptr);
            std::vector<Item*> sorted;
            for (Item* p = list; p; p = p->next)
                sorted.push_back(p);
            ASSERT_EQ(sorted.size(), expected.size());
            // Every mismatch is counted, but only the first five are printed.
            int mismatches = 0;
            for (size_t i = 0; i < sorted.size(); i++)
                if (sorted[i] != expected[i] && mismatches++ < 5)
                    ADD_FAILURE() << "at " << i << ": \"" << (sorted[i]->name ? sorted[i]->name : "(null)")
                                  << "\" in place of \"" << (expected[i]->name ? expected[i]->name : "(null)") << "\"";
            EXPECT_EQ(mismatches, 0);
            freeItemList(list);
        }
    }
    ignoreInitialCollator().setWords(1, "the;a;an");
}

// The order shellSort with compareItems leaves on the chain as it stands.
std::vector<Item*> shellSorted(Item* first, int type)
{
    // Works on a copy of the pointers and leaves the chain alone, so callers can take the expected
    // order first and then sort the same chain.
    std::vector<Item*> items;
    for (Item* p = first; p; p = p->next)
        items.push_back(p);
    currentItemSortType = type;
    shellSort(items.data(), items.size(), sizeof(Item*), compareItems);
    currentItemSortType = 0;
    return items;
}

std::vector<Item*> chainItems(Item* first)
{
    std::vector<Item*> items;
    for (Item* p = first; p; p = p->next)
        items.push_back(p);
    return items;
}

// Rewrites the chain from the vector. Ending the last link with null cuts off items that were left
// out, and an empty vector empties the chain. Parents are not set, so callers that fill a sublist
// do that themselves.
void relink(Item** head, const std::vector<Item*>& items)
{
    Item** link = head;
    for (Item* item : items) {
        *link = item;
        link = &item->next;
    }
    *link = nullptr;
}

// A category keeps the keys of its last sort; whatever changed since (new items, names,
// items freed and their memory reused, the collator's words, the sort type, a sublist's
// children), each later sort must still leave the order of shellSort with compareItems.
TEST(ItemSort, KeptKeysFollowChangesBetweenSorts)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    ignoreInitialCollator().setWords(1, "the;a;an");
    int serial = 0;
    // Distinct names most of the time (no ties: the sort merges runs); now and then one
    // that repeats, in another case (ties: the shell sort's steps decide).
    auto newName = [&](bool ties) {
        char text[40];
        // Without ties the last three digits come from the running number, so n = 42 with serial 5
        // gives 42005, and two names can be alike only a thousand calls apart. With ties about a
        // quarter of the numbers shrink to 0 through 6.
        int n = randomBelow(100000);
        if (ties && randomBelow(4) == 0)
            n %= 7;
        snprintf(text, sizeof text, "%s%s %05d", randomBelow(6) == 0 ? "The " : "", randomBelow(2) ? "Blade" : "blade",
                 ties ? n : n * 1000 + serial++ % 1000);
        return std::string(text);
    };
    auto newItem = [&](bool ties) {
        // Five possible costs, two classes and two categories over dozens of items, so sorting by
        // those types leaves much to the later criteria.
        Item* item = makeItem(newName(ties).c_str(), nullptr, randomBelow(5));
        item->className = own(randomBelow(2) ? "Heavy" : "light");
        item->cat = own(randomBelow(2) ? "Arcane" : "divine");
        return item;
    };
    for (bool ties : {false, true}) {
        SCOPED_TRACE(ties ? "with ties" : "without ties");
        Category category{};
        std::vector<Item*> start;
        for (int i = 0; i < 60; i++)
            start.push_back(newItem(ties));
        Item* sub = makeSublist("Blades", {});
        std::vector<Item*> children;
        for (int i = 0; i < 20; i++) {
            children.push_back(newItem(ties));
            children.back()->parent = sub;
        }
        relink(&sub->firstChild, children);
        start.push_back(sub);
        Item* list = nullptr;
        relink(&list, start);

        // The expected orders are taken before the sort, from the chain as it stands. The children
        // are expected by name whatever the type, because the sublist has no sort type of its own.
        auto check = [&](const char* step, int type) {
            SCOPED_TRACE(step);
            std::vector<Item*> expected = shellSorted(list, type);
            std::vector<Item*> expectedChildren = shellSorted(sub->firstChild, 0);
            sortItems(&list, type, 0, &category);
            EXPECT_TRUE(chainItems(list) == expected);
            EXPECT_TRUE(chainItems(sub->firstChild) == expectedChildren);
        };
        check("first sort", 0);
        // Nothing has changed since the last sort, so this one runs on what was kept.
        check("sorted again", 0);

        // A data sheet's new items after the sorted ones, and into the sublist.
        std::vector<Item*> items = chainItems(list);
        for (int i = 0; i < 30; i++)
            items.push_back(newItem(ties));
        // Appending is the one change that needs no count in chainEdits.
        relink(&list, items);
        children = chainItems(sub->firstChild);
        for (int i = 0; i < 10; i++) {
            children.push_back(newItem(ties));
            children.back()->parent = sub;
        }
        relink(&sub->firstChild, children);
        check("items appended", 0);

        // Renamed items keep their place in the chain until sorted.
        items = chainItems(list);
        for (int i = 0; i < 10; i++) {
            Item* item = items[(size_t)randomBelow((int)items.size())];
            // The sublist keeps its name, as do items that the random choice passes over; an item
            // drawn twice is simply renamed twice.
            if (item == sub)
                continue;
            // The new name may land in the memory just freed, so an unchanged address does not
            // mean an unchanged name.
            free(item->name);
            item->name = own(newName(ties).c_str());
        }
        category.chainEdits++;
        check("items renamed", 0);

        // Items freed, and new ones made (perhaps where they were) in their place.
        items = chainItems(list);
        std::vector<Item*> kept;
        // Keeps about two thirds of the items. The old chain still runs through freed ones until
        // relink, so nothing may walk it before then.
        for (Item* item : items)
            if (item == sub || randomBelow(3))
                kept.push_back(item);
            else
                freeItem(item, 1);
        // Places run from 0 to the current size, so new items can also land at the very front or
        // the very end.
        for (int i = 0; i < 15; i++)
            kept.insert(kept.begin() + randomBelow((int)kept.size() + 1), newItem(ties));
        relink(&list, kept);
        category.chainEdits++;
        check("items freed and made", 0);

        // Most items freed (their records' room is given back), then new ones.
        items = chainItems(list);
        kept.clear();
        // This time about one in ten stays, and the sublist is kept in any case because later
        // steps still use it.
        for (Item* item : items)
            if (item == sub || randomBelow(10) == 0)
                kept.push_back(item);
            else
                freeItem(item, 1);
        relink(&list, kept);
        category.chainEdits++;
        check("most items freed", 0);
        // These go at the end, so chainEdits stays as it is, and the sort has to build on what was
        // kept after the large removal.
        for (int i = 0; i < 20; i++)
            kept.push_back(newItem(ties));
        relink(&list, kept);
        check("items appended after most were freed", 0);
        check("sorted again after most were freed", 0);

        // The words change without any count in chainEdits, so the sort has to notice this by
        // itself and renew its keys.
        ignoreInitialCollator().setWords(0, "");
        check("words off", 0);
        ignoreInitialCollator().setWords(1, "the;a;an");
        check("words on", 0);
        // Each type follows a sort by a different one, and the last step returns to the order by
        // name.
        for (int type : {1, 2, 3, 4, 0}) {
            SCOPED_TRACE("type " + std::to_string(type));
            check("another sort type", type);
        }
        freeItemList(list);
        // The cache is not freed with the local category, so it has to be released by hand.
        freeSortKeyCache(category.sortKeys);
    }
}

// A sort after a strictly rising one takes the items that kept their place and keys as
// rising without comparing them; whatever else changed must still be compared: a code
// that alone told two equal names apart, an item moved within the chain, a renamed
// one, many items of a data sheet put among the sorted ones.
TEST(ItemSort, ItemsKeptInOrderAreTrustedOnlyWhileNothingTheyCompareByChanged)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    ignoreInitialCollator().setWords(1, "the;a;an");
    int serial = 0;
    // The number grows by 7 at each call and makes every name distinct, which lets the first sort
    // leave a strictly rising chain.
    auto named = [&](const char* base) {
        char text[40];
        snprintf(text, sizeof text, "%s %05d", base, (serial += 7) % 100000);
        return makeItem(text, nullptr, 1);
    };
    const char* const steps[] = {"codes changed", "an item moved", "an item renamed", "a data sheet's items among"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        Category category{};
        std::vector<Item*> items;
        for (int i = 0; i < 40; i++)
            items.push_back(named(randomBelow(2) ? "Rope" : "The rope"));
        // Equal names told apart by their codes alone.
        Item* coded[2] = {makeItem("Lantern"), makeItem("lantern")};
        memcpy(coded[0]->dsid, "B", 1);
        memcpy(coded[1]->dsid, "C", 1);
        items.push_back(coded[0]);
        items.push_back(coded[1]);
        Item* list = nullptr;
        relink(&list, items);
        std::vector<Item*> expected = shellSorted(list, 0);
        sortItems(&list, 0, 0, &category);
        // The changes below only test the kept order if it was right to begin with, so the test
        // stops here otherwise.
        ASSERT_TRUE(chainItems(list) == expected);

        items = chainItems(list);
        // The loop variable is copied from this array, so comparing addresses is enough to tell
        // the steps apart.
        if (step == steps[0]) {
            // The pair was in the order B, C. Turning C into A reverses it while names and places
            // stay the same.
            memcpy(coded[1]->dsid, "A", 1);
        } else if (step == steps[1]) {
            // Taken from place 30 to place 5. The removal is behind the new place, so it does not
            // shift it.
            Item* moved = items[30];
            items.erase(items.begin() + 30);
            items.insert(items.begin() + 5, moved);
        } else if (step == steps[2]) {
            Item* renamed = items[10];
            free(renamed->name);
            // The new name sorts behind all the ropes and lanterns, so the item has to travel to
            // the end.
            renamed->name = own("Zither 00000");
        } else {
            // The batch is put in order first, so the appended part is a rising run of its own.
            std::vector<Item*> batch;
            for (int i = 0; i < 25; i++)
                batch.push_back(named("rope"));
            std::stable_sort(batch.begin(), batch.end(),
                             [](const Item* a, const Item* b) { return lstrcmpiA(a->name, b->name) < 0; });
            items.insert(items.end(), batch.begin(), batch.end());
        }
        // Three of the steps alter or move items that were sorted before and must be counted; the
        // batch is merely appended.
        if (step != steps[3])
            category.chainEdits++;
        relink(&list, items);
        expected = shellSorted(list, 0);
        sortItems(&list, 0, 0, &category);
        EXPECT_TRUE(chainItems(list) == expected);
        // And once more with nothing changed.
        expected = shellSorted(list, 0);
        sortItems(&list, 0, 0, &category);
        EXPECT_TRUE(chainItems(list) == expected);
        freeItemList(list);
        freeSortKeyCache(category.sortKeys);
    }
}

// A chain sorted before with items appended since is sorted by merging the new items
// into the kept order; that must leave what the full walk leaves (and, without merging
// of names, shellSort's order), whatever the new items are: ties with kept items or
// among themselves, a joined sublist whose attributes changed, merging by priority.
namespace {

Item* appendedItem(const char* spec)
{
    // "name|code|priority"
    std::string text = spec;
    std::string code, priority;
    size_t bar = text.find('|');
    // Parts may be left out: "Item 00050||3" has no code and priority 3, and "Item 00020|B" has
    // code B and no priority set.
    if (bar != std::string::npos) {
        code = text.substr(bar + 1);
        text.resize(bar);
        size_t second = code.find('|');
        if (second != std::string::npos) {
            priority = code.substr(second + 1);
            code.resize(second);
        }
    }
    Item* item = makeItem(text.c_str());
    memcpy(item->dsid, code.c_str(), code.size() < 4 ? code.size() : 4);
    // The priority is or-ed into the flags, which relies on those bits being clear in a new item.
    if (!priority.empty())
        item->flags2 |= (DWORD)std::stoi(priority) << ITEM2_PRIORITY_SHIFT;
    return item;
}

// Writes the chain as text, each item as "name|code;" with the children of a sublist in braces. An
// "@" and the stored position appear only where that position is not the item's place, so finding
// no "@" means the numbering is right.
std::string describeChain(const Item* first)
{
    std::string text;
    int i = 0;
    for (const Item* p = first; p; p = p->next, i++) {
        // The length is capped at four because a full code has no terminator.
        text += std::string(p->name) + "|" + std::string(p->dsid, strnlen(p->dsid, 4));
        if (p->position != i)
            text += "@" + std::to_string(p->position);
        if (p->kind == ITEM_SUBLIST)
            text += "{" + describeChain(p->firstChild) + "}";
        text += ";";
    }
    return text;
}

}   // namespace

TEST(ItemSort, AppendedItemsMergedIntoTheKeptOrderGiveWhatTheFullWalkGives)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    ignoreInitialCollator().setWords(1, "the;a;an");
    enum { none, packCode, packWhole, packRenamed, unloaded };
    const struct {
        const char* name;
        std::vector<const char*> added, addedToPack;
        int change;
        int merge;
        // At -1 the first sort merges just as the second does; 0 leaves pairs unmerged until the
        // second sort.
        int mergeFirst = -1;   // the first sort's merging, when not `merge`
    } cases[] = {
        {"nothing new", {}, {}, none, 0},
        {"before all", {"Item 00001", "Item 00002"}, {}, none, 0},
        {"after all", {"Item 00901", "Zither"}, {}, none, 0},
        {"among the kept, unsorted", {"Item 00155", "Item 00025", "Item 00395", "Item 00011"}, {}, none, 0},
        {"a kept name with another code", {"Item 00020|B", "item 00030|A"}, {}, none, 0},
        {"a tie with a kept item", {"ITEM 00040"}, {}, none, 0},
        {"a tie among the new", {"Item 00045", "item 00045"}, {}, none, 0},
        {"an initial word ignored", {"The Item 00063", "An item 00064"}, {}, none, 0},
        {"into the sublist", {"Item 00333"}, {"Rope 055", "Rope 005", "Rope 999"}, none, 0},
        {"a tie in the sublist", {}, {"rope 050"}, none, 0},
        {"the sublist's code changed", {"Item 00077"}, {"Rope 056"}, packCode, 0},
        {"the sublist made whole", {"Item 00078"}, {"Rope 057"}, packWhole, 0},
        {"the sublist renamed", {"Item 00079"}, {}, packRenamed, 0},
        {"after an unload", {"Item 00081", "Item 00089"}, {"Rope 033"}, unloaded, 0},
        {"merged by priority", {"Item 00050||3", "Item 00061||2"}, {}, none, 1},
        {"merged by priority, a tie left", {"Item 00070||0", "Item 00060||4"}, {}, none, 1},
        {"merged by priority, the kept pair not merged before", {"Item 00065"}, {}, none, 1, 0},
        {"merged by priority, the kept pair and a new one", {"Item 00060||3"}, {}, none, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string results[2];
        // The case runs twice from identical items: once with the second sort building on the kept
        // order, once with chainEdits raised to make it look at everything. Both must give the
        // same text.
        for (int full = 0; full < 2; full++) {
            SCOPED_TRACE(full ? "full walk" : "kept order");
            Category category{};
            std::vector<Item*> items;
            // Forty items at steps of ten leave gaps for new names to fall into, such as 00155
            // between 00150 and 00160.
            for (int i = 10; i <= 400; i += 10) {
                char name[16];
                snprintf(name, sizeof name, "Item %05d", i);
                items.push_back(appendedItem(name));
                items.back()->dataSheetId = i % 30 == 0 ? 2 : 1;
            }
            // Sorts as "item 00205", between 00200 and 00210, because the article is ignored.
            items.push_back(appendedItem("The item 00205"));
            // A second Item 00060 with another code and priority, the pair that merging by
            // priority acts on.
            items.push_back(appendedItem("Item 00060|X|1"));
            std::vector<Item*> children;
            for (int i = 10; i <= 100; i += 10) {
                char name[16];
                snprintf(name, sizeof name, "Rope %03d", i);
                children.push_back(appendedItem(name));
                children.back()->dataSheetId = i % 30 == 0 ? 2 : 1;
            }
            Item* pack = makeSublist("Pack", {});
            relink(&pack->firstChild, children);
            for (Item* child : children)
                child->parent = pack;
            items.push_back(pack);
            Item* list = nullptr;
            relink(&list, items);
            sortItems(&list, 0, c.mergeFirst >= 0 ? c.mergeFirst : c.merge, &category);
            // The unlinking below and the later sort work on the category's own chain, so it must
            // hold the sorted one.
            category.items = list;

            if (c.change == unloaded) {
                std::vector<Item*> gone;
                unsigned before = category.chainEdits;
                unlinkDataSheetItems(&category, 2, gone);
                // Unlinking raises the count by itself, so this case needs no increment of its
                // own.
                EXPECT_NE(category.chainEdits, before);
                // Numbers divisible by 30 belong to data sheet 2: 13 of the items up to 390 and 3
                // of the ropes, 30, 60 and 90.
                EXPECT_EQ(gone.size(), 16u);
                for (Item* item : gone)
                    freeItem(item, 1);
            }
            std::vector<Item*> now = chainItems(category.items);
            for (const char* spec : c.added)
                now.push_back(appendedItem(spec));
            relink(&category.items, now);
            std::vector<Item*> packed = chainItems(pack->firstChild);
            for (const char* spec : c.addedToPack) {
                packed.push_back(appendedItem(spec));
                packed.back()->parent = pack;
            }
            relink(&pack->firstChild, packed);
            // On the kept-order pass the changes to the pack go uncounted, so the sort has to
            // notice by itself that a sublist's code, flags or name are different.
            if (c.change == packCode)
                memcpy(pack->dsid, "ZZ", 2);
            if (c.change == packWhole)
                pack->flags2 |= ITEM2_ADDWHOLELIST;
            if (c.change == packRenamed) {
                free(pack->name);
                pack->name = own("Item 00005");
            }
            if (full)
                category.chainEdits++;
            std::vector<Item*> expected = shellSorted(category.items, 0);
            std::vector<Item*> expectedChildren = shellSorted(pack->firstChild, 0);
            sortItems(&category.items, 0, c.merge, &category);
            // Merging drops items that shellSort would keep, so with it the comparison of the two
            // passes is the test.
            if (!c.merge) {
                EXPECT_TRUE(chainItems(category.items) == expected);
            }
            // Once the pack counts as a whole its children are left unsorted and shellSort's order
            // no longer applies.
            if (!c.merge && c.change != packWhole) {
                EXPECT_TRUE(chainItems(pack->firstChild) == expectedChildren);
            }
            // Taken as text before the items are freed, so the two passes can be compared
            // afterwards.
            results[full] = describeChain(category.items);
            freeItemList(category.items);
            freeSortKeyCache(category.sortKeys);
        }
        EXPECT_EQ(results[0], results[1]);
        // Positions follow the order (a whole sublist's children are not sorted).
        if (c.change != packWhole) {
            EXPECT_EQ(results[0].find('@'), std::string::npos) << results[0];
        }
    }
}

// The items a sort kept in order are not looked at again while the category's chainEdits
// stays: a rename that does not count itself goes unseen (which is why every change but
// an append must count), and one that counts itself is sorted in.
TEST(ItemSort, ARenameIsSeenOnlyWhenCounted)
{
    for (bool counted : {false, true}) {
        SCOPED_TRACE(counted ? "counted" : "not counted");
        Category category{};
        relink(&category.items, {makeItem("Apple"), makeItem("Melon"), makeItem("Pear")});
        sortItems(&category.items, 0, 0, &category);
        Item* apple = category.items;
        free(apple->name);
        apple->name = own("Zucchini");
        std::vector<Item*> items = chainItems(category.items);
        // The appended item gives the second sort something to place, so it does not just find the
        // chain unchanged.
        items.push_back(makeItem("Banana"));
        relink(&category.items, items);
        if (counted)
            category.chainEdits++;
        sortItems(&category.items, 0, 0, &category);
        // Uncounted, the renamed item is still ranked as Apple: it stays in front and Banana goes
        // right after it. Counted, it is ranked as Zucchini and moves to the end.
        EXPECT_EQ(describeChain(category.items),
                  counted ? "Banana|;Melon|;Pear|;Zucchini|;" : "Zucchini|;Banana|;Melon|;Pear|;");
        freeItemList(category.items);
        freeSortKeyCache(category.sortKeys);
    }
}

// The end of a category's chain, found from the last item its last sort kept: after
// items appended, after the last sorted ones unloaded, and when the chain is not the
// one sorted at all.
TEST(ItemSort, TheEndOfACategorysChainIsFoundFromItsLastSort)
{
    Category category{};
    std::vector<Item*> items;
    // The names rise with the index, so the three items of data sheet 2 are also the last three
    // after sorting.
    for (int i = 0; i < 12; i++) {
        char name[16];
        snprintf(name, sizeof name, "Item %02d", i);
        items.push_back(makeItem(name));
        items.back()->dataSheetId = i >= 9 ? 2 : 1;
    }
    relink(&category.items, items);
    // Nothing has been sorted yet, so the end must be found from the head. The result is the
    // address of the last next pointer, where an append can write.
    EXPECT_EQ(categoryChainEnd(&category), &items.back()->next);
    sortItems(&category.items, 0, 0, &category);
    EXPECT_EQ(categoryChainEnd(&category), &items.back()->next);

    std::vector<Item*> gone;
    unlinkDataSheetItems(&category, 2, gone);
    ASSERT_EQ(gone.size(), 3u);
    for (Item* item : gone)
        freeItem(item, 1);
    // The item that the last sort kept as the end has been freed, so the answer must come from one
    // that is still in the chain.
    EXPECT_EQ(categoryChainEnd(&category), &items[8]->next);
    Item* extra = makeItem("Aardvark");
    items[8]->next = extra;
    // Appended after the last sort, so the search has to walk on from the last item that sort
    // knew.
    EXPECT_EQ(categoryChainEnd(&category), &extra->next);

    Item* kept = category.items;
    Item* other = makeItem("Other");
    // None of the kept items is in this chain, and the kept end must not be returned for it.
    category.items = other;
    EXPECT_EQ(categoryChainEnd(&category), &other->next);
    category.items = nullptr;
    // With no items the end is the head pointer itself.
    EXPECT_EQ(categoryChainEnd(&category), &category.items);
    freeItemList(kept);
    freeItem(other, 1);
    freeSortKeyCache(category.sortKeys);
}

TEST(ItemSort, MergingKeepsTheHigherPriority)
{
    auto prioritized = [](const char* name, int priority) {
        Item* item = makeItem(name);
        setItemPriority(item, priority);
        return item;
    };
    Category category{};
    RecordingIndex index;
    category.keywordIndex = &index;
    // The names match without regard to case, so the three swords compete and the one with
    // priority 5 stays. The two bows have equal priority, and neither gives way.
    Item* list = chain({prioritized("Sword", 1), prioritized("axe", 2), prioritized("sword", 5),
                        prioritized("Sword", 3), prioritized("Bow", 0), prioritized("Bow", 0)});
    sortItems(&list, 0, 1, &category);
    std::vector<std::string> left;
    for (Item* i = list; i; i = i->next)
        left.push_back(i->name + std::string("/") + std::to_string(itemPriority(i)));
    EXPECT_EQ(left, (std::vector<std::string>{"axe/2", "Bow/0", "Bow/0", "sword/5"}));
    // The test does not depend on the order in which dropped items are reported, so the list is
    // sorted before comparing.
    std::sort(index.removed.begin(), index.removed.end());
    EXPECT_EQ(index.removed, (std::vector<std::string>{"Sword/1", "Sword/3"}));
    freeItemList(list);
    freeSortKeyCache(category.sortKeys);

    // Without merging (or by another type) nothing goes.
    Item* kept = chain({prioritized("a", 1), prioritized("a", 2)});
    sortItems(&kept, 0, 0, nullptr);
    EXPECT_EQ(names(kept).size(), 2u);
    // The merge flag has effect with the sort by name; by cost both items stay.
    sortItems(&kept, 1, 1, nullptr);
    EXPECT_EQ(names(kept).size(), 2u);
    freeItemList(kept);
}

TEST(GameSystemLookup, FindsOrCreatesByName)
{
    GameSystem* list = nullptr;
    // The empty name stands for one shared default system, which is returned each time and is not
    // put on the list.
    GameSystem* def = findGameSystem("", &list);
    EXPECT_EQ(def, defaultGameSystem());
    EXPECT_EQ(findGameSystem("", &list), def);
    EXPECT_EQ(list, nullptr);

    GameSystem* ash = findGameSystem("Ashfall", &list);
    ASSERT_NE(ash, nullptr);
    EXPECT_EQ(list, ash);
    // A new system comes with its own sheet and symbols already tied together: the sheet points
    // back to the system and the symbols to the sheet.
    EXPECT_EQ(ash->level, -1);
    EXPECT_STREQ(ash->sheet.gameSystemName, "Ashfall");
    EXPECT_EQ(ash->sheet.gameSystem, ash);
    ASSERT_NE(ash->symbols, nullptr);
    EXPECT_EQ(ash->symbols->owner, &ash->sheet);
    EXPECT_EQ(findGameSystem("ASHFALL", &list), ash);
    GameSystem* iron = findGameSystem("A very long game system name indeed", &list);
    EXPECT_EQ(list, iron);                                 // new ones go first
    EXPECT_STREQ(iron->name, "A very long game system");   // 23 characters
    while (list) {
        // Read before freeing, because the link goes with the system. freeGameSystem releases what
        // the system holds, and the block itself is freed separately.
        GameSystem* next = list->next;
        freeGameSystem(list);
        free(list);
        list = next;
    }
}

TEST(GameSystemLookup, RegisteringANameRemembersItInTheSettings)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    HKEY key = openSettingsKey();
    // Two slots are taken beforehand, so the next name should land in system2.
    writeSettingString(key, "GameSystems", "system0", "Ashfall");
    writeSettingString(key, "GameSystems", "system1", "Brasswind");
    closeSettingsKey(key);

    registerGameSystemName("Emberwild");
    char value[24];
    key = openSettingsKey();
    readSettingString(key, "GameSystems", "system2", "", value, sizeof value);
    EXPECT_STREQ(value, "Emberwild");
    closeSettingsKey(key);
    for (const char* name : {"Ashfall", "Brasswind", "Emberwild"})
        EXPECT_NE(findGameSystem(name, &gameSystems), nullptr);

    // A known name changes nothing.
    registerGameSystemName("brasswind");
    registerGameSystemName("");
    key = openSettingsKey();
    readSettingString(key, "GameSystems", "system3", "", value, sizeof value);
    EXPECT_STREQ(value, "");
    closeSettingsKey(key);
    // Registering works on the global list, which is emptied here so that later tests do not find
    // these systems.
    freeGameSystems();
}

}   // namespace

// Sort keys of short names are kept in the records, of long ones apart: names of both
// kinds, sharing long beginnings, renamed from one kind to the other, sort as shellSort
// with compareItems leaves them.
TEST(ItemSort, ShortAndLongNamesSortAlike)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    // Many of these agree in their first twenty-one characters without regard to case, so a key
    // that held just a beginning could not settle their order.
    const char* const names[] = {"Rope",
                                 "Rope of climbing, long and knotted",
                                 "Rope of climbing, long",
                                 "rope of climbing, LONG and knotted!",
                                 "Rope of climbing, long and knotted 2",
                                 "Ladder",
                                 "A very long ladder with many rungs and a hook",
                                 "Z",
                                 "Rope of climbing, lon",
                                 "Rope of climbing, long and",
                                 "The rope of climbing, long and knotted"};
    Category category{};
    std::vector<Item*> items;
    for (const char* name : names)
        items.push_back(makeItem(name));
    relink(&category.items, items);
    std::vector<Item*> expected = shellSorted(category.items, 0);
    sortItems(&category.items, 0, 0, &category);
    EXPECT_TRUE(chainItems(category.items) == expected);
    // Long names made short and short ones long, then new ones of both kinds appended.
    free(items[1]->name);
    items[1]->name = own("Rope 1");
    free(items[0]->name);
    // One long name becomes short and one short name long, so both records must change the way
    // they hold their keys.
    items[0]->name = own("Rope of climbing, long and knotted 1");
    category.chainEdits++;
    items = chainItems(category.items);
    items.push_back(makeItem("Rope of climbing, long and knotted 15"));
    items.push_back(makeItem("Rope 0"));
    relink(&category.items, items);
    expected = shellSorted(category.items, 0);
    sortItems(&category.items, 0, 0, &category);
    EXPECT_TRUE(chainItems(category.items) == expected);
    items = chainItems(category.items);
    // Belongs between the long names ending in 1 and 15, so the comparison has to run to the very
    // last characters.
    items.push_back(makeItem("Rope of climbing, long and knotted 10"));
    relink(&category.items, items);
    expected = shellSorted(category.items, 0);
    sortItems(&category.items, 0, 0, &category);
    EXPECT_TRUE(chainItems(category.items) == expected);
    freeItemList(category.items);
    freeSortKeyCache(category.sortKeys);
}

// A sort keeps the name a key was made from and where the key's text begins in it (past
// the collator's initial word, or not): renames that keep or change that text, sort
// types and collator words changed between sorts, each must leave shellSort's order.
TEST(ItemSort, KeptNameKeysFollowInitialWordsAndSortTypes)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    // The steps build on each other: every one starts from the chain, the keys and the collator's
    // words that the step before left behind.
    const struct {
        const char* name;   // the item's name from this step on
        int type;
        int words;   // the collator's initial words on
    } steps[] = {
        {"The Blade", 0, 1}, {"A Blade", 0, 1},   {"A Blade", 1, 1},  {"Blade", 1, 1},
        {"The Blade", 0, 1}, {"The Blade", 1, 1}, {"Blade", 1, 1},    {"The Blade", 0, 0},
        {"The Blade", 0, 1}, {"Blade", 0, 1},     {"An Thorn", 0, 1}, {"An Thorn", 0, 0},
        {"The", 0, 1},       {"The ", 0, 1},      {"The  Axe", 0, 1}, {"", 0, 1},
    };
    Category category{};
    Item* subject = makeItem("Cedar");
    // The chain already holds "the blade" and "Thorn", so names such as "The Blade" or "An Thorn"
    // tie with one of them when articles are ignored and part from it when they are not.
    relink(&category.items, {makeItem("Axe"), makeItem("Cedar"), makeItem("Thorn"), makeItem("the blade"), subject});
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("\"") + step.name + "\" type " + std::to_string(step.type) + " words " +
                     std::to_string(step.words));
        free(subject->name);
        subject->name = own(step.name);
        // Set before the expected order is taken, since compareItems goes by the collator's words
        // as well.
        ignoreInitialCollator().setWords(step.words, "the;a;an");
        category.chainEdits++;
        std::vector<Item*> expected = shellSorted(category.items, step.type);
        sortItems(&category.items, step.type, 0, &category);
        EXPECT_TRUE(chainItems(category.items) == expected) << describeChain(category.items);
    }
    ignoreInitialCollator().setWords(1, "the;a;an");
    freeItemList(category.items);
    freeSortKeyCache(category.sortKeys);
}

// Long chains read in many data sheets: the kept order (records in many blocks, given
// back and renumbered once most items are unloaded) must give, at every read, what a sort
// with nothing kept gives and what the full walk gives, with same-named items of several
// data sheets merged by priority.
TEST(ItemSort, LongChainsReadInManyDataSheetsSortAsWithNothingKept)
{
    SettingsSandbox sandbox;
    sandbox.reinit();
    ignoreInitialCollator().setWords(1, "the;a;an");
    enum { keptOrder, fullWalk, nothingKept };
    // One category for each way, kept through all the reads, so what the first way carries over
    // builds up from one data sheet to the next.
    Category categories[3]{};
    Item* packs[3] = {};
    // Index 4 reads nothing: the first data sheet's 2,100 of the 2,740 items are taken out before
    // it, and the sort then has removals alone to deal with.
    const int sheetSizes[] = {2100, 300, 40, 300, 0, 700, 25, 300};
    const int unloadBefore = 4;   // the first data sheet goes before this one is read
    for (int s = 0; s < (int)(sizeof sheetSizes / sizeof *sheetSizes); s++) {
        SCOPED_TRACE("data sheet " + std::to_string(s));
        std::string results[3];
        for (int way : {keptOrder, fullWalk, nothingKept}) {
            Category& category = categories[way];
            if (s == 0) {
                packs[way] = makeSublist("Pack", {});
                category.items = packs[way];
            }
            // Data sheet ids are the index plus one, so id 1 is the large first one.
            if (s == unloadBefore) {
                std::vector<Item*> gone;
                unlinkDataSheetItems(&category, 1, gone);
                for (Item* item : gone)
                    freeItem(item, 1);
            }
            std::vector<Item*> items = chainItems(category.items);
            std::vector<Item*> packed = chainItems(packs[way]->firstChild);
            for (int i = 0; i < sheetSizes[s]; i++) {
                char name[32];
                // Every 23rd name is one of the first data sheet's, at a priority of its own;
                // each data sheet's code tells same names apart (no tie to fall back on).
                bool again = s > 0 && i % 23 == 0;
                // Multiplying by 8 leaves room for the index s, at most 7, so ordinary names
                // differ between data sheets. For s = 2, i = 24 gives 000194, while i = 23 is a
                // repeat and gives 000184, the number the first data sheet had there.
                snprintf(name, sizeof name, "%sItem %06d", i % 97 == 5 ? "The " : "",
                         (again ? i * 8 : i * 8 + s) % 100000);
                Item* item = makeItem(name);
                item->dataSheetId = s + 1;
                item->dsid[0] = (char)('A' + s);
                // Priorities run 1, 2, 0 and round again over the data sheets, so a repeated name
                // can win, lose or stand level with its namesake.
                if (again)
                    setItemPriority(item, s % 3);
                // The choice rests on i alone, so a repeated name ends up in the same list as the
                // item it repeats and the two can meet in a merge.
                if (i % 4 == 1) {
                    item->parent = packs[way];
                    packed.push_back(item);
                } else {
                    items.push_back(item);
                }
            }
            relink(&category.items, items);
            relink(&packs[way]->firstChild, packed);
            if (way == fullWalk)
                category.chainEdits++;
            // With the cache dropped before each sort, this way has nothing to go wrong from
            // earlier reads and serves as the reference for the other two.
            if (way == nothingKept)
                dropSortKeyCache(&category);
            sortItems(&category.items, 0, 1, &category);
            // Taken as text because each way has its own items, so pointers could not be compared
            // between them.
            results[way] = describeChain(category.items);
        }
        EXPECT_EQ(results[keptOrder], results[nothingKept]);
        EXPECT_EQ(results[fullWalk], results[nothingKept]);
        EXPECT_EQ(results[keptOrder].find('@'), std::string::npos);
    }
    for (Category& category : categories) {
        freeItemList(category.items);
        dropSortKeyCache(&category);
    }
}
