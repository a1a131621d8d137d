#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "model/itemcopy.h"
#include "model/keywordindex.h"
#include "modeltesting.h"
#include "services/random.h"

namespace {

Item* tagged(const char* name, const char* cat)
{
    Item* item = makeItem(name);
    item->cat = own(cat);
    return item;
}

// The names filed under a keyword, in order; "<none>" when findItems says there are none.
std::vector<std::string> filed(const KeywordIndex& index, const char* keyword)
{
    KeywordIterator it;
    if (!index.findItems(keyword, it))
        return {"<none>"};
    std::vector<std::string> names;
    Item* item = nullptr;
    while (KeywordIndex::nextItem(it, &item))
        names.push_back(item->name);
    return names;
}

}   // namespace

TEST(KeywordIndex, KeysAreSplitLoweredAndKeepTheirBlanks)
{
    const struct {
        const char* cat;
        std::vector<std::string> keys;
    } cases[] = {
        {"*Fire;fire; Fire", {"fire", " fire"}},
        {"\xC9"
         "P\xC9"
         "E;\xE9"
         "p\xE9"
         "e;Z@[`{",
         {"\xE9"
          "p\xE9"
          "e",
          "z@[`{"}},
        {"Blade;;Edged;", {"blade", "edged"}},
        {";*;**Odd", {"*odd"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cat);
        Item* item = tagged("x", c.cat);
        std::vector<std::string> keys;
        KeywordIndex::itemKeywords(item, keys);
        EXPECT_EQ(keys, c.keys);
        freeItem(item, 1);
    }
}

TEST(KeywordIndex, ItemsStandOnceInNameOrder)
{
    KeywordIndex index;
    Item* bow = tagged("Bow", "Ranged;Wood");
    Item* axe = tagged("axe", "*Wood");
    Item* Axe = tagged("Axe", "WOOD");
    Item* fire = tagged("Brand", "*Fire;fire; Fire");
    for (Item* i : {bow, axe, Axe, fire, axe})
        index.addItem(i);
    EXPECT_EQ(filed(index, "Wood"), (std::vector<std::string>{"axe", "Axe", "Bow"}));
    EXPECT_EQ(filed(index, "fire"), (std::vector<std::string>{"Brand"}));
    EXPECT_EQ(filed(index, " FIRE"), (std::vector<std::string>{"Brand"}));
    EXPECT_EQ(filed(index, "stone"), (std::vector<std::string>{"<none>"}));
    freeItemList(chain({bow, axe, Axe, fire}));
}

TEST(KeywordIndex, SublistsFileTheirChildren)
{
    KeywordIndex index;
    Item* inner = makeSublist("Inner", {tagged("Pike", "Pole")});
    Item* outer = makeSublist("Outer", {tagged("Staff", "pole"), inner});
    outer->cat = own("Pole");   // a sublist's own keywords are not filed
    index.addItem(outer);
    EXPECT_EQ(filed(index, "pole"), (std::vector<std::string>{"Pike", "Staff"}));
    index.removeItem(inner);
    EXPECT_EQ(filed(index, "pole"), (std::vector<std::string>{"Staff"}));
    freeItem(outer, 1);
}

TEST(KeywordIndex, IteratorsAndRemoval)
{
    KeywordIndex index;
    KeywordIterator fresh;
    Item* out = nullptr;
    EXPECT_FALSE(KeywordIndex::nextItem(fresh, &out));
    EXPECT_FALSE(index.findItems("none", fresh));
    EXPECT_EQ(fresh.array, nullptr);   // unchanged

    Item* a = tagged("Amulet", "Charm");
    Item* b = tagged("amulet", "charm");
    index.addItem(a);
    index.addItem(b);
    index.removeItem(a);
    EXPECT_EQ(filed(index, "charm"), (std::vector<std::string>{"amulet"}));
    index.removeItem(b);
    // The array stays, empty.
    EXPECT_EQ(filed(index, "charm"), (std::vector<std::string>{"<none>"}));
    EXPECT_EQ(index.keywordCount(), 1);
    freeItemList(chain({a, b}));
}

TEST(KeywordIndex, ManyItemsOfOneNameKeepArrivalOrder)
{
    KeywordIndex index;
    std::vector<Item*> items;
    for (int i = 0; i < 40; i++) {
        items.push_back(tagged(i % 2 ? "Rune" : "rune", "k"));
        items.back()->cost = i;
        index.addItem(items.back());
    }
    KeywordIterator it;
    ASSERT_TRUE(index.findItems("K", it));
    Item* item = nullptr;
    for (int i = 0; i < 40; i++) {
        ASSERT_TRUE(KeywordIndex::nextItem(it, &item));
        EXPECT_EQ(item->cost, i);
    }
    index.removeItem(items[17]);
    ASSERT_TRUE(index.findItems("k", it));
    int n = 0;
    while (KeywordIndex::nextItem(it, &item)) {
        EXPECT_NE(item, items[17]);
        n++;
    }
    EXPECT_EQ(n, 39);
    for (Item* i : items)
        freeItem(i, 1);
}

// An item added after the last one in name order is appended by one comparison with
// that last item; what the index remembers of it must not outlive a rename or removal.
TEST(KeywordIndex, TheLastItemIsComparedByItsPresentName)
{
    KeywordIndex index;
    Item* a = tagged("Anvil", "tool");
    Item* b = tagged("Bellows", "tool");
    index.addItem(a);
    index.addItem(b);
    free(b->name);
    b->name = own("Zither");
    Item* m = tagged("Mallet", "tool");
    index.addItem(m);
    EXPECT_EQ(filed(index, "tool"), (std::vector<std::string>{"Anvil", "Mallet", "Zither"}));

    // The last item taken out: the next one is compared with the one now last.
    index.removeItem(b);
    Item* c = tagged("Chisel", "tool");
    index.addItem(c);
    Item* n = tagged("Nail", "tool");
    index.addItem(n);
    EXPECT_EQ(filed(index, "tool"), (std::vector<std::string>{"Anvil", "Chisel", "Mallet", "Nail"}));
    // Equal names after the last one keep their arrival order.
    Item* n2 = tagged("NAIL", "tool");
    index.addItem(n2);
    index.addItem(n);
    EXPECT_EQ(filed(index, "tool"), (std::vector<std::string>{"Anvil", "Chisel", "Mallet", "Nail", "NAIL"}));
    freeItemList(chain({a, b, m, c, n, n2}));
}

// Items of several data sheets arrive each sheet in name order, their names between
// those of the sheets before; some names repeat (in another case) and some items come
// twice. Each array must hold what inserting one by one after the last name not greater
// (lstrcmpiA) gives, each item once.
TEST(KeywordIndex, InterleavedSheetsFileAsOneByOneInsertion)
{
    KeywordIndex index;
    std::vector<Item*> all, expected;
    for (int sheet = 0; sheet < 6; sheet++) {
        std::vector<Item*> batch;
        for (int i = 0; i < 60; i++) {
            char name[32];
            int n = i * 6 + sheet;
            if (randomBelow(8) == 0)
                n = randomBelow(60) * 6;   // a name another sheet has
            snprintf(name, sizeof name, randomBelow(2) ? "Rune %04d" : "RUNE %04d", n);
            batch.push_back(tagged(name, "k"));
        }
        std::stable_sort(batch.begin(), batch.end(),
                         [](const Item* a, const Item* b) { return lstrcmpiA(a->name, b->name) < 0; });
        // Items added again go after the batch; the batch itself must not grow under a
        // loop over it.
        const size_t made = batch.size();
        for (size_t i = 0; i < made; i++) {
            all.push_back(batch[i]);
            if (randomBelow(10) == 0 && all.size() > 1)
                batch.push_back(all[(size_t)randomBelow((int)all.size() - 1)]);   // added again
        }
        for (Item* item : batch) {
            index.addItem(item);
            if (std::find(expected.begin(), expected.end(), item) != expected.end())
                continue;
            auto at = expected.end();
            while (at != expected.begin() && lstrcmpiA((*(at - 1))->name, item->name) > 0)
                --at;
            expected.insert(at, item);
        }
    }
    KeywordIterator it;
    ASSERT_TRUE(index.findItems("k", it));
    std::vector<Item*> filedItems;
    Item* item = nullptr;
    while (KeywordIndex::nextItem(it, &item))
        filedItems.push_back(item);
    EXPECT_TRUE(filedItems == expected);
    for (Item* i : all)
        freeItem(i, 1);
}

// Taking many items out at once leaves what taking them out one by one leaves: the
// order of the rest, the empty arrays, a sublist's children gone with it.
TEST(KeywordIndex, RemovingManyAtOnceLeavesWhatOneByOneLeaves)
{
    std::vector<Item*> items;
    for (int i = 0; i < 30; i++) {
        static const char* const cats[] = {"Blade;Steel", "blade", "Bow;Wood", "*Steel;Charm"};
        items.push_back(tagged(("Item " + std::to_string(i % 7)).c_str(), cats[i % 4]));
    }
    Item* sublist = makeSublist("Kit", {tagged("Flint", "Charm;Fire")});
    KeywordIndex batch, single;
    for (KeywordIndex* index : {&batch, &single}) {
        for (Item* item : items)
            index->addItem(item);
        index->addItem(sublist);
    }
    std::vector<Item*> gone{sublist};
    for (int i = 0; i < 30; i += 3)
        gone.push_back(items[i]);
    batch.removeItems(gone);
    for (Item* item : gone)
        single.removeItem(item);
    for (const char* key : {"blade", "steel", "bow", "wood", "charm", "fire"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(filed(batch, key), filed(single, key));
    }
    EXPECT_EQ(filed(batch, "fire"), (std::vector<std::string>{"<none>"}));
    EXPECT_EQ(batch.keywordCount(), single.keywordCount());
    for (Item* item : items)
        freeItem(item, 1);
    freeItem(sublist, 1);
}

// The index orders names by their sort keys; the keys must order every pair of names as
// the system's case-insensitive comparison does, equal ones included.
TEST(KeywordIndex, SortKeysOrderNamesAsTheCaseInsensitiveComparison)
{
    const char alphabet[] = "aAbBzZ09 -'.,_~()\xe9\xc9\xfc";
    std::vector<std::string> names = {"", "a", "A", "Axe", "axe", "ax-e", "co-op", "coop", "Bow 10", "Bow 9"};
    for (int i = 0; i < 300; i++) {
        std::string n;
        for (int k = randomBelow(8); k >= 0; k--)
            n += alphabet[randomBelow((int)sizeof alphabet - 1)];
        names.push_back(n);
    }
    std::vector<std::string> keys(names.size());
    for (size_t i = 0; i < names.size(); i++)
        KeywordIndex::nameSortKey(names[i].c_str(), keys[i]);
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    int mismatches = 0;
    for (size_t i = 0; i < names.size(); i++)
        for (size_t j = 0; j < names.size(); j++)
            if (sign(lstrcmpiA(names[i].c_str(), names[j].c_str())) != sign(keys[i].compare(keys[j])) &&
                mismatches++ < 5)
                ADD_FAILURE() << "\"" << names[i] << "\" against \"" << names[j] << "\"";
    EXPECT_EQ(mismatches, 0);
}

// Keys of plain texts are made without asking the locale; they must be the locale's own
// bytes, so that they compare rightly with the keys the locale makes of other texts.
TEST(KeywordIndex, SortKeysAreTheLocalesBytes)
{
    std::vector<std::string> texts = {"",
                                      " ",
                                      "a",
                                      "Z",
                                      "Sword of the North",
                                      "Bow 10",
                                      "ch",
                                      "CH",
                                      "ll",
                                      "aa",
                                      "-",
                                      "'",
                                      "--",
                                      "Two-handed sword",
                                      "Thieves' tools",
                                      "-Lead",
                                      "Trail-",
                                      "co-op",
                                      "Co'-op",
                                      "a-b-c-d",
                                      "'Tis-",
                                      "Finish 3-12",
                                      "\xC9"
                                      "p\xE9"
                                      "e-longue",
                                      std::string(250, 'x') + "-y",
                                      std::string(280, 'x') + "'y-",
                                      std::string(300, 'x') + "-y",
                                      std::string(1100, 'x') + "y"};
    for (int i = 0; i < 500; i++) {
        std::string t;
        for (int k = randomBelow(30); k > 0; k--)
            t += (char)(0x20 + randomBelow(0x5f));
        texts.push_back(t);
    }
    std::string key;
    char expected[4096];
    for (const std::string& t : texts) {
        SCOPED_TRACE("\"" + t.substr(0, 40) + "\"");
        int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, t.c_str(), -1, expected,
                                sizeof expected);
        ASSERT_GT(size, 0);
        KeywordIndex::nameSortKey(t.c_str(), key);
        EXPECT_EQ(key, std::string(expected, (size_t)size));
    }
}

// Rounds of filing, renaming and taking out items (one by one and many at once), new
// items taking the place of freed ones: each array holds what inserting one by one after
// the last name not greater gives, compared by the names the items have when inserted.
TEST(KeywordIndex, KeysFollowItemsThroughRemovalsAndRenames)
{
    KeywordIndex index;
    std::vector<Item*> filedNow;   // in the order one-by-one insertion gives
    auto insertExpected = [&](Item* item) {
        auto at = filedNow.end();
        while (at != filedNow.begin() && lstrcmpiA((*(at - 1))->name, item->name) > 0)
            --at;
        filedNow.insert(at, item);
    };
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE(round);
        std::vector<Item*> batch;
        for (int i = 0; i < 40; i++) {
            char name[32];
            snprintf(name, sizeof name, "%s %03d", randomBelow(2) ? "Gem" : "GEM", randomBelow(200));
            batch.push_back(tagged(name, randomBelow(3) ? "k;Other" : "K"));
        }
        for (Item* item : batch) {
            index.addItem(item);
            insertExpected(item);
        }
        // The last item and one in the middle renamed: they are taken out and filed again
        // under the new name, as an editor renaming an item does.
        for (Item* renamed : {filedNow.back(), filedNow[filedNow.size() / 2]}) {
            char name[32];
            snprintf(name, sizeof name, "Gem %03d", randomBelow(200));
            free(renamed->name);
            renamed->name = own(name);
            index.removeItem(renamed);
            filedNow.erase(std::find(filedNow.begin(), filedNow.end(), renamed));
            index.addItem(renamed);
            insertExpected(renamed);
        }
        // A third of the items go, some one by one, the rest together, and are freed.
        std::vector<Item*> gone;
        for (size_t i = 0; i < filedNow.size(); i += 3)
            gone.push_back(filedNow[i]);
        for (size_t i = 0; i < gone.size(); i++)
            if (i % 4 == 0)
                index.removeItem(gone[i]);
        index.removeItems(gone);
        for (Item* item : gone) {
            filedNow.erase(std::find(filedNow.begin(), filedNow.end(), item));
            freeItem(item, 1);
        }
        KeywordIterator it;
        ASSERT_TRUE(index.findItems("k", it));
        std::vector<Item*> inIndex;
        Item* item = nullptr;
        while (KeywordIndex::nextItem(it, &item))
            inIndex.push_back(item);
        ASSERT_TRUE(inIndex == filedNow);
    }
    for (Item* item : filedNow)
        freeItem(item, 1);
}

// Insertions that move back and forth through a long array, appends between them, and
// walks and removals in the middle of it all: each walk sees the items in name order.
TEST(KeywordIndex, InsertionsAnywhereKeepTheOrderEveryWalkSees)
{
    KeywordIndex index;
    std::vector<Item*> items;
    auto add = [&](int n) {
        char name[16];
        snprintf(name, sizeof name, "N%05d", n);
        items.push_back(tagged(name, "k"));
        index.addItem(items.back());
    };
    auto expectSorted = [&](size_t count) {
        std::vector<std::string> names = filed(index, "k");
        EXPECT_EQ(names.size(), count);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    };
    for (int i = 0; i < 400; i++)
        add(i * 10);
    const struct {
        const char* what;
        int from, step, count;
    } runs[] = {
        {"forward through the middle", 1001, 37, 60},
        {"backward from the end", 3995, -53, 70},
        {"appended after the last", 5000, 1, 20},
        {"at the front", 3, -1, 3},
        {"forward again", 2, 61, 50},
    };
    size_t count = 400;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < r.count; i++) {
            add(r.from + i * r.step);
            if (i == r.count / 2)
                expectSorted(count + (size_t)i + 1);
        }
        count += (size_t)r.count;
        expectSorted(count);
        index.removeItem(items[count / 3]);
        count--;
        expectSorted(count);
    }
    for (Item* item : items)
        freeItem(item, 1);
}

// Filing with a count of renames gives what filing without one gives, on interleaved
// data sheets with repeated names and items filed twice; a rename counted is followed
// (the kept names are checked once), one not counted is not looked for.
TEST(KeywordIndex, FilingWithARenameCountMatchesFilingWithout)
{
    std::vector<Item*> items;
    KeywordIndex plain, counted;
    unsigned edits = 7;
    for (int sheet = 0; sheet < 4; sheet++) {
        for (int i = 0; i < 60; i++) {
            char name[32];
            snprintf(name, sizeof name, "%s %04d", i % 3 ? "Rope" : "rope", (i * 4 + sheet) % (sheet == 2 ? 50 : 1000));
            items.push_back(tagged(name, i % 2 ? "gear;Tool" : "gear"));
            plain.addItem(items.back());
            counted.addItem(items.back(), edits);
            if (i % 17 == 0) {
                plain.addItem(items.back());
                counted.addItem(items.back(), edits);
            }
        }
        for (const char* keyword : {"gear", "tool"}) {
            SCOPED_TRACE(keyword);
            EXPECT_EQ(filed(counted, keyword), filed(plain, keyword));
        }
    }
    // Renamed to sort first: counted, the next item is placed by the new name.
    for (bool count : {false, true}) {
        SCOPED_TRACE(count ? "counted" : "not counted");
        KeywordIndex index;
        Item* a = tagged("Anvil", "tool");
        Item* b = tagged("Bellows", "tool");
        index.addItem(a, edits);
        index.addItem(b, edits);
        free(b->name);
        b->name = own("Zither");
        Item* m = tagged("Mallet", "tool");
        index.addItem(m, count ? edits + 1 : edits);
        EXPECT_EQ(filed(index, "tool"), count ? (std::vector<std::string>{"Anvil", "Mallet", "Zither"})
                                              : (std::vector<std::string>{"Anvil", "Zither", "Mallet"}));
        freeItemList(chain({a, b, m}));
    }
    for (Item* item : items)
        freeItem(item, 1);
}

// Keys of short names are held in their records, of long ones apart: both kinds, with
// long shared beginnings, and renames from one kind to the other, file in name order.
TEST(KeywordIndex, ShortAndLongNamesFileInNameOrder)
{
    const char* const names[] = {"Rope of climbing, long and knotted 3",  "Rope",
                                 "Rope of climbing, long and knotted 1",  "Rope of climbing, long",
                                 "rope of climbing, LONG and knotted 2",  "Axe",
                                 "Rope of climbing, long and knotted 10", "Zither"};
    KeywordIndex index;
    std::vector<Item*> items;
    for (const char* name : names) {
        items.push_back(tagged(name, "gear"));
        index.addItem(items.back());
    }
    auto inOrder = [&]() {
        std::vector<std::string> walked = filed(index, "gear");
        std::vector<std::string> sorted = walked;
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return lstrcmpiA(a.c_str(), b.c_str()) < 0;
        });
        return walked == sorted;
    };
    EXPECT_TRUE(inOrder());
    EXPECT_EQ(filed(index, "gear").size(), 8u);
    // A long name made short is taken out by its new name; new items of both kinds go in.
    free(items[0]->name);
    items[0]->name = own("Rope 3");
    index.removeItem(items[0]);
    EXPECT_EQ(filed(index, "gear").size(), 7u);
    items.push_back(tagged("Rope of climbing, long and knotted 15", "gear"));
    index.addItem(items.back());
    items.push_back(tagged("Rope 2", "gear"));
    index.addItem(items.back());
    EXPECT_TRUE(inOrder());
    EXPECT_EQ(filed(index, "gear").size(), 9u);
    for (Item* item : items)
        freeItem(item, 1);
}

// A record keeps the name only for keys the locale made (not the table of plain
// characters); either way an item renamed without being taken out is compared by its
// present name: from and to plain, accented, short and long names, case changes that
// leave the key as it was, with the item last or in the middle, uncounted and counted.
TEST(KeywordIndex, ARenamedItemIsComparedByItsPresentNameWhateverItsKind)
{
    const char* const longPlain = "Bellows of the great forge, bronze";
    const char* const longAccented =
        "\xC9"
        "clair of the great forge, bronze and gold";
    const struct {
        const char* from;
        const char* to;
        const char* newcomer;
    } cases[] = {
        {"Bellows", "BELLOWS", "Bell"},
        {"Bellows", "Zither", "Mallet"},
        {"Bellows",
         "\xC9"
         "clair",
         "Dagger"},
        {"\xC9"
         "clair",
         "Bellows", "Dagger"},
        {"\xC9"
         "clair",
         "\xC1"
         "vila",
         "Bellows"},
        {"\xE9"
         "clair",
         "\xC9"
         "CLAIR",
         "Dagger"},
        {"\xE9"
         "clair",
         "\xC9"
         "CLAIR",
         "\xC9"
         "clair"},
        {longPlain, "Zither", "Mallet"},
        {"Zither", longPlain, "Mallet"},
        {longAccented, "Zither", "Mallet"},
        {"Bellows", longAccented, "Dagger"},
        {longPlain, "Bellow", "Bellows"},
        {"Two-handed", "Zither", "Mallet"},
        {"Bellows", "Bell-rope", "Bellrope"},
        {"Bell-rope", "Bellrope", "Bell-rope"},
    };
    for (const auto& c : cases) {
        for (int mode = 0; mode < 4; mode++) {
            bool middle = mode & 1, counted = mode & 2;
            SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ", newcomer " + c.newcomer +
                         (middle ? ", in the middle" : ", last") + (counted ? ", counted" : ""));
            KeywordIndex index;
            unsigned edits = 3;
            auto add = [&](Item* item) {
                if (counted)
                    index.addItem(item, edits);
                else
                    index.addItem(item);
            };
            Item* first = tagged("Anvil", "tool");
            Item* renamed = tagged(c.from, "tool");
            Item* after = tagged("Zymurgy", "tool");
            add(first);
            add(renamed);
            if (middle)
                add(after);
            free(renamed->name);
            renamed->name = own(c.to);
            edits++;
            Item* newcomer = tagged(c.newcomer, "tool");
            add(newcomer);
            std::vector<std::string> expected = {"Anvil"};
            if (lstrcmpiA(c.newcomer, c.to) < 0)
                expected.insert(expected.end(), {c.newcomer, c.to});
            else
                expected.insert(expected.end(), {c.to, c.newcomer});
            if (middle)
                expected.push_back("Zymurgy");
            EXPECT_EQ(filed(index, "tool"), expected);
            // Taken out by its present name, it leaves the others in order.
            index.removeItem(renamed);
            expected.erase(std::find(expected.begin(), expected.end(), std::string(c.to)));
            EXPECT_EQ(filed(index, "tool"), expected);
            freeItemList(chain({first, renamed, after, newcomer}));
        }
    }
}

// The arrays of a `cat` text are kept for the next item carrying it: texts that differ
// (in case, order, repeats, stars) or share a slot file each item under its own keys, and
// arrays dropped as empty are made anew for a text met before.
TEST(KeywordIndex, KeptArraysOfCatTextsFollowTheTexts)
{
    const char* const pieces[] = {"Fire", "fire", "*Stone", "Wind", " Wind", "Ash", "WIND", "Ice"};
    std::vector<std::string> texts;
    for (int i = 0; i < 150; i++) {
        std::string t;
        for (int k = 1 + randomBelow(3); k > 0; k--)
            t += std::string(pieces[randomBelow(8)]) + (randomBelow(4) ? ";" : ";;");
        t += "T" + std::to_string(i % 90);
        texts.push_back(t);
    }
    KeywordIndex index;
    std::vector<Item*> items;
    std::map<std::string, std::vector<std::string>> expected;
    for (int i = 0; i < 600; i++) {
        char name[16];
        snprintf(name, sizeof name, "Item %04d", i);
        // Texts met again and again, each time with a new copy of the text.
        items.push_back(tagged(name, texts[(size_t)(i < 300 ? i % 150 : randomBelow(150))].c_str()));
        index.addItem(items.back(), 0);
        std::vector<std::string> keys;
        KeywordIndex::itemKeywords(items.back(), keys);
        for (const std::string& k : keys)
            expected[k].push_back(name);
    }
    EXPECT_EQ(index.keywordCount(), (int)expected.size());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.first);
        EXPECT_EQ(filed(index, e.first.c_str()), e.second);
    }
    // Every item of "Fire;Ice" goes, its arrays are dropped, and the same text comes again.
    KeywordIndex small;
    Item* gone = tagged("Gone", "Fire;Ice");
    Item* kept = tagged("Kept", "Stone");
    small.addItem(gone, 0);
    small.addItem(kept, 0);
    small.removeItems({gone});
    small.removeEmptyKeywords();
    EXPECT_EQ(small.keywordCount(), 1);
    Item* back = tagged("Back", "Fire;Ice");
    small.addItem(back, 0);
    EXPECT_EQ(filed(small, "fire"), (std::vector<std::string>{"Back"}));
    EXPECT_EQ(filed(small, "ice"), (std::vector<std::string>{"Back"}));
    EXPECT_EQ(small.keywordCount(), 3);
    freeItemList(chain({gone, kept, back}));
    for (Item* item : items)
        freeItem(item, 1);
}
