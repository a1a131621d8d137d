/*
 * Exercises the item data store: texts interned in one pool, tables of key/value records held in a
 * map, and the reader that fills a category's map from an idata block. The store tests put records
 * into an ItemDataMap, query them through the table or the map, and compare array elements as text
 * such as "i:2" or "r:4.5". The pool outlives each map, so the test that interns a great many
 * texts empties it once its own map is gone. The block tests go through one helper that plays the
 * caller who has already read the idata keyword, and they delete the map that the reader hung on
 * the category.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasheettesting.h"
#include "model/gamesystem.h"
#include "model/itemdata.h"
#include "model/keywords.h"
#include "support/dialogseam.h"

namespace {

// A table with records given as key/value lists, each of its own data sheet id.
ItemDataTable* fill(ItemDataMap& map, const char* name, int dataSheetId,
                    std::vector<std::vector<std::pair<const char*, const char*>>> records)
{
    // A second call with the same name gets the same table, so filling "Shared" for data sheets 1
    // and 2 leaves three records in one table.
    ItemDataTable* table = map.getTable(name);
    for (auto& record : records) {
        // The null second argument is the record's requirement; tests that need one call addEntry
        // or setPrereq themselves.
        ItemDataEntry* e = table->addEntry(dataSheetId, nullptr);
        for (auto& pair : record)
            e->addPair(pair.first, pair.second);
    }
    return table;
}

}   // namespace

TEST(ItemDataStrings, TextsDifferingInCaseShareTheFirstSpelling)
{
    // The marker must not be interned anywhere else in another case, or that spelling would be the
    // first one and the text read back would differ.
    int a = internItemDataString("Longsword-Marker");
    int b = internItemDataString("LONGSWORD-marker");
    EXPECT_EQ(a, b);
    std::string text;
    ASSERT_TRUE(getItemDataString(a, text));
    EXPECT_EQ(text, "Longsword-Marker");
    // Valid indexes run from 0 to the count less one, so the count and -1 are the nearest values
    // outside on either side.
    EXPECT_FALSE(getItemDataString(itemDataStringCount(), text));
    EXPECT_FALSE(getItemDataString(-1, text));
}

TEST(ItemDataStrings, MoreThanSixteenBitsOfTextsKeepTheirOwnIndexes)
{
    // Past 65,535 texts a 16-bit index would wrap onto earlier texts and collide with
    // "none"; every index must give back its own text.
    {
        // This scope ends before the pool is cleared, so the map and its records are destroyed
        // while the texts they refer to still exist.
        std::vector<int> indexes;
        for (int i = 0; i < 70000; i++)
            indexes.push_back(internItemDataString(("atom-" + std::to_string(i)).c_str()));
        std::string text;
        // These are places in the vector rather than pool indexes, which may start higher if
        // earlier tests left texts behind. They straddle the 16-bit limit, where 65536 would wrap
        // to 0.
        for (int i : {0, 65534, 65535, 65536, 69999}) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(getItemDataString(indexes[i], text));
            EXPECT_EQ(text, "atom-" + std::to_string(i));
        }
        ItemDataMap map;
        ItemDataTable* table = map.getTable("Big");
        // Records must hold wide indexes as well: cut to 16 bits, 69999 would become 4463 and the
        // value would read back as another text.
        table->addEntry(1, nullptr)->addPair("atom-3", "atom-69999");
        table->addEntry(1, nullptr)->addPair("atom-3", "atom-65535");
        std::string value;
        EXPECT_TRUE(table->lookupValue("atom-3", "atom-65535", "atom-3", value));
        EXPECT_EQ(value, "atom-65535");
        EXPECT_TRUE(table->entryAt(0)->getValue("atom-3", value));
        EXPECT_EQ(value, "atom-69999");
    }
    // Kept, the 70,000 texts would slow every later test that walks the heap.
    clearItemDataAtoms();
}

TEST(ItemDataStrings, LookupsDoNotGrowTheTable)
{
    ItemDataMap map;
    ItemDataTable* table = fill(map, "T", 1, {{{"k", "v"}}});
    // Taken after the fill, since storing "k" and "v" may itself add texts; from here on a lookup
    // of an unknown key has to fail without interning it.
    int before = itemDataStringCount();
    std::string out;
    EXPECT_FALSE(table->entryAt(0)->getValue("never-stored-key-1", out));
    EXPECT_FALSE(table->entryAt(0)->hasKey("never-stored-key-2"));
    EXPECT_EQ(table->findEntry("never-stored-key-3", "v"), nullptr);
    EXPECT_EQ(itemDataStringCount(), before);
}

TEST(ItemDataTable, QueriesOverRecords)
{
    ItemDataMap map;
    // The records differ on purpose: one complete, one with an empty reach, one without name or
    // reach, and one that gives reach twice.
    ItemDataTable* table = fill(map, "Blades", 1,
                                {{{"name", "Dirk"}, {"reach", "1"}},
                                 {{"name", "Glaive"}, {"reach", ""}, {"weight", "4.5"}},
                                 {{"weight", "2"}},
                                 {{"name", "Saber"}, {"reach", "2"}, {"reach", "9"}}});
    std::string out;
    // The first pair of a repeated key counts.
    EXPECT_TRUE(table->lookupValue("name", "saber", "reach", out));
    EXPECT_EQ(out, "2");
    // These two fail for different reasons: the Glaive record exists but has no such key, while no
    // record at all is named Mace.
    EXPECT_FALSE(table->lookupValue("name", "Glaive", "colour", out));
    EXPECT_FALSE(table->lookupValue("name", "Mace", "reach", out));
    // Empty values leave no doubled separators.
    EXPECT_TRUE(table->joinValues("reach", ", ", out));
    // Dirk gives 1 and Saber gives 2 rather than 9; the empty reach and the record without one are
    // passed over.
    EXPECT_EQ(out, "1, 2");
    // A key that no record has still counts as success, with the old text in the output replaced
    // by an empty one.
    EXPECT_TRUE(table->joinValues("nothing", ", ", out));
    EXPECT_EQ(out, "");

    ArrayTable arrays;
    EXPECT_TRUE(table->getValues("weight", arrays.array("w")));
    // The values come in record order, each typed by its own text, so one array can hold both a
    // real and an integer.
    EXPECT_EQ(elements(arrays.array("w")), (std::vector<std::string>{"r:4.5", "i:2"}));
    // Pairs are packed from element 0 although the first records lack a key.
    EXPECT_TRUE(table->getValuePairs("weight", arrays.array("a"), "name", arrays.array("b")));
    // A pair needs both keys in the same record. Dirk has no weight and the third record no name,
    // which leaves Glaive alone.
    EXPECT_EQ(elements(arrays.array("a")), (std::vector<std::string>{"r:4.5"}));
    EXPECT_EQ(elements(arrays.array("b")), (std::vector<std::string>{"s:Glaive"}));
    // Not an array: refused.
    Variable* scalar = addVariable(arrays.table, "scalar");
    scalar->kind = VAR_SCALAR;
    EXPECT_FALSE(table->getValues("weight", scalar));
}

TEST(ItemDataTable, ElementsTakeTheTypeOfTheirText)
{
    // The byte \xBD is the one-half sign in Windows-1252, so "2½" reads as 2.5. A lone minus reads
    // as the integer 0, while trailing words or an empty text make the element a string.
    const struct {
        const char* text;
        const char* element;
    } cases[] = {{"12", "i:12"}, {"-7", "i:-7"}, {"1.5", "r:1.5"},       {"2\xBD", "r:2.5"},
                 {"-", "i:0"},   {"x", "s:x"},   {"3 feet", "s:3 feet"}, {"", "s:"}};
    ArrayTable arrays;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new map but the array is reused, so getValues must also replace the
        // element of the case before.
        ItemDataMap map;
        fill(map, "T", 1, {{{"k", c.text}}});
        EXPECT_TRUE(map.getValues("T", "k", arrays.array("out")));
        EXPECT_EQ(elements(arrays.array("out")), std::vector<std::string>{c.element});
    }
}

TEST(ItemDataMap, MissingTablesAndKeys)
{
    ItemDataMap map;
    fill(map, "Gear", 1, {{{"name", "Rope"}}});
    ArrayTable arrays;
    Variable* out = arrays.array("out");
    // Given three elements first, so that the count of 0 below shows the array was emptied and not
    // merely left alone.
    sizeArrayVariable(out, 3);
    // A key no record has: an empty array and success.
    EXPECT_TRUE(map.getValues("gear", "colour", out));
    EXPECT_EQ(out->count, 0);
    // Unlike an unknown key, an unknown table is a failure in each of these queries.
    EXPECT_FALSE(map.getValues("Missing", "name", out));
    std::string text;
    EXPECT_FALSE(map.joinValues("Missing", "name", ",", text));
    EXPECT_FALSE(map.lookupValue("Missing", "name", "Rope", "name", text));
    EXPECT_FALSE(map.getValuePairs("Missing", "a", out, "b", arrays.array("b")));
    EXPECT_FALSE(map.hasPrereqs("Missing"));
    fill(map, "Armour", 1, {{{"x", "1"}}});
    EXPECT_TRUE(map.getTableNames(out));
    // Armour was added after Gear yet comes first, so the names do not follow the order in which
    // the tables were made.
    EXPECT_EQ(elements(out), (std::vector<std::string>{"s:Armour", "s:Gear"}));
}

TEST(ItemDataMap, RequirementsJoinedInOrder)
{
    ItemDataMap map;
    ItemDataTable* table = map.getTable("Fireball");
    // A requirement can come with the record or be set later. The empty one counts as none, so the
    // join has a single "|" and getPrereq fails for that record.
    table->addEntry(1, "Mind >= 12");
    table->addEntry(1, "");
    table->addEntry(1, nullptr)->setPrereq("Lore: Flame");
    std::string out;
    EXPECT_TRUE(table->joinPrereqs(out));
    EXPECT_EQ(out, "Mind >= 12|Lore: Flame");
    EXPECT_TRUE(map.hasPrereqs("FIREBALL"));
    EXPECT_TRUE(table->entryAt(0)->getPrereq(out));
    EXPECT_FALSE(table->entryAt(1)->getPrereq(out));

    ItemDataTable* none = fill(map, "Plain", 1, {{{"a", "b"}}});
    // The old text shows that joinPrereqs clears its output even when it returns false.
    out = "stale";
    EXPECT_FALSE(none->joinPrereqs(out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(none->hasPrereqs());
}

TEST(ItemDataMap, UnloadingRemovesOnlyThatDataSheetsRecords)
{
    ItemDataMap map;
    fill(map, "Shared", 1, {{{"n", "one"}}});
    fill(map, "Shared", 2, {{{"n", "two"}}, {{"n", "three"}}});
    fill(map, "OnlyTwo", 2, {{{"n", "x"}}});
    // The queries ignore case in table names, as "onlytwo" against "OnlyTwo" shows.
    EXPECT_TRUE(map.hasLiveRecord("onlytwo"));
    map.removeDataSheet(2);
    std::string out;
    ASSERT_NE(map.findTable("Shared"), nullptr);
    EXPECT_TRUE(map.joinValues("Shared", "n", ",", out));
    EXPECT_EQ(out, "one");
    // The table only data sheet 2 filled is gone.
    EXPECT_EQ(map.findTable("OnlyTwo"), nullptr);
    EXPECT_FALSE(map.hasLiveRecord("OnlyTwo"));
    map.removeDataSheet(1);
    EXPECT_EQ(map.tableCount(), 0);
}

namespace {

struct IdataRead {
    int result = 0;
    int next = 0;
    std::string after;
};

// Reads one block as data sheet 7 and returns the reader's result with the keyword it stopped at.
// A null category is allowed.
IdataRead readIdata(const std::string& text, Category* category, bool binary = false)
{
    MemoryContext c(text, binary);
    char buffer[260] = "";
    IdataRead r;
    // The reader is entered with the keyword already read and overwrites it with the one that
    // follows the block.
    r.next = KW_idata;
    r.result = readItemData(c.get(), &r.next, buffer, sizeof buffer, nullptr, category, 7);
    r.after = buffer;
    return r;
}

}   // namespace

TEST(ItemDataBlocks, ReadsEntriesAndHandsBackTheNextKeyword)
{
    // Zeroed, so itemData starts as null and the reader has to make the map, which the test then
    // deletes.
    Category category{};
    // The first two "end" words close the two entries and the third closes the block, so "item" is
    // left for the caller. Names and values may be quoted or bare.
    IdataRead r = readIdata(
        "\"Shields\" entry name \"Buckler\" \"block value\" 2 prereq \"Might > 1\" end\n"
        " entry name Tower end end item",
        &category);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.next, KW_item);
    ASSERT_NE(category.itemData, nullptr);
    ItemDataTable* table = category.itemData->findTable("shields");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->entryCount(), 2);
    EXPECT_EQ(table->entryAt(0)->dataSheetId(), 7);
    std::string out;
    EXPECT_TRUE(table->lookupValue("name", "buckler", "block value", out));
    EXPECT_EQ(out, "2");
    EXPECT_TRUE(table->joinPrereqs(out));
    EXPECT_EQ(out, "Might > 1");
    delete category.itemData;
}

TEST(ItemDataBlocks, ReadErrorsAreReported)
{
    // The empty text fails before there is a table name. The next three break off at different
    // depths yet give one message, and the last two show that a known keyword is refused just like
    // an unknown word.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Unable to read idata."},
        {"\"T\" entry name \"x\"", "Missing end in idata for T"},
        {"\"T\" entry name", "Missing end in idata for T"},
        {"\"T\"", "Missing end in idata for T"},
        {"\"T\" item \"Sword\"", "Unrecognized keyword in idata: item"},
        {"\"T\" banana", "Unrecognized keyword in idata: banana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Category category{};
        DialogSeam seam;
        // The expected box and the button to press must be set up before the read, which raises
        // the message while it runs.
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(readIdata(c.text, &category).result, 0);
        // Deleting a null pointer does nothing, so this holds however far the failed read got.
        delete category.itemData;
    }
}

TEST(ItemDataBlocks, WithoutACategoryTheBlockIsReadAndDropped)
{
    // The first "end" closes the entry, the second the block, and the third comes back as the next
    // keyword.
    IdataRead r = readIdata("\"T\" entry k \"v\" end end end", nullptr);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.next, KW_end);
}

TEST(ItemDataBlocks, BinaryKeysMayBeKeywords)
{
    MemoryContext w({}, true);
    writeSheetString(w.get(), "Tbl");
    writeSheetKeyword(w.get(), KW_entry);
    writeSheetKeyword(w.get(), KW_weight);   // a key that happens to be a file keyword
    writeSheetString(w.get(), "3");
    writeSheetString(w.get(), "plain key");
    writeSheetString(w.get(), "v");
    // As in the text form, one end for the entry, one for the block and one to hand back.
    writeSheetKeyword(w.get(), KW_end);
    writeSheetKeyword(w.get(), KW_end);
    writeSheetKeyword(w.get(), KW_end);
    // Writes are buffered, so the file data is complete only after this flush.
    flushSheetWriteBuffer(w.get());
    Category category{};
    IdataRead r = readIdata(w.file.data(), &category, true);
    ASSERT_EQ(r.result, 1);
    std::string out;
    // A key written as a keyword is stored under the keyword's text, so it is found like a key
    // written as a string.
    EXPECT_TRUE(category.itemData->findTable("Tbl")->entryAt(0)->getValue("weight", out));
    EXPECT_EQ(out, "3");
    EXPECT_TRUE(category.itemData->findTable("Tbl")->entryAt(0)->getValue("plain key", out));
    delete category.itemData;
}
