/*
 * Checks that items, sublists and their options survive writing and reading in the text and the
 * binary form, and that faulty input is refused with one message and no lost memory. writeItems
 * turns items into the bytes of a file in memory, and readItems turns such bytes, or text typed
 * into a test, back into a chain that the caller must free. In the text form an item has no end of
 * its own: it stops at the next item, sublist or end, while option lists and sublists are closed
 * by an end. The last end of every sample therefore closes the whole run of items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/tokenfile.h"
#include "modeltesting.h"
#include "services/messages.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

// A context over a text in memory, text or binary.
struct File {
    // The sheet's io holds the address of the file member, so a File has to stay where it was
    // constructed.
    std::unique_ptr<Sheet> sheet = std::make_unique<Sheet>();
    MemorySheetFile file;
    explicit File(std::string content = {}, bool binary = false) : file(std::move(content))
    {
        *sheet = Sheet{};
        // All reading and writing goes through this handler to the memory object, so no file on
        // disk is needed.
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &file;
        strcpy(sheet->name, "items.cds");
        // Nothing here writes or checks a file header, so the binary form must be chosen by hand,
        // along with the size in which reals are stored.
        if (binary) {
            sheet->flags |= SHEET_BINARY;
            setSheetRealSize(sheet.get(), 8);
        }
    }
    Sheet* get() { return sheet.get(); }
};

std::string writeItems(bool binary, std::initializer_list<const Item*> items)
{
    File f({}, binary);
    for (const Item* item : items)
        EXPECT_EQ(writeItem(f.get(), item), 0);
    // Closes the run of items; readItems reads until it meets this keyword.
    EXPECT_EQ(writeSheetKeyword(f.get(), KW_end), 0);
    // The writer collects its output in a buffer, so without the flush the end of the text would
    // be missing from the data.
    EXPECT_EQ(flushSheetWriteBuffer(f.get()), 0);
    return f.file.data();
}

// Reads items up to `end`; returns the chain (null after a failure, reported by readItem).
Item* readItems(const std::string& content, bool binary = false, int merge = 0, Sheet* into = nullptr,
                int* result = nullptr)
{
    File f(content, binary);
    // A sheet passed in borrows the io of the local File and keeps it after the return, when that
    // File is gone. Callers may look at its other fields afterwards but must not read from it
    // again.
    if (into) {
        into->io = f.sheet->io;
        into->flags |= f.sheet->flags;
        strcpy(into->name, "items.cds");
    }
    Sheet* s = into ? into : f.get();
    char buffer[128];
    // The reader works one keyword ahead: readItem expects its first keyword already read and
    // leaves behind the one that ended the item.
    int keyword = readSheetKeyword(s, buffer, sizeof buffer);
    Item* first = nullptr;
    int ok = 1;
    // Running out of input (-1) also ends the loop without an error, so a file cut between two
    // items still gives the items before the cut.
    while (ok && keyword != KW_end && keyword != -1) {
        Item* last = nullptr;
        // The 7 is the data sheet id given to everything read; several tests look for it in the
        // items and options.
        ok = readItem(s, &keyword, buffer, sizeof buffer, nullptr, nullptr, 0, nullptr, &first, merge, 7, &last);
    }
    if (result)
        *result = ok;
    // After a failure the items completed so far are still chained to first and have to be freed
    // here.
    if (!ok) {
        freeItemList(first);
        return nullptr;
    }
    return first;
}

// An item that sets every field the files keep.
Item* fullItem()
{
    Item* item = makeItem("Broad Sword", "3", 12.5);
    item->totalCost = 20.25;
    // Each field gets a copy of its own, because the item frees them one by one. Quotes,
    // backslashes and a line break are in the text to make the writer escape them and the reader
    // undo it.
    for (auto text : {&Item::original,     &Item::origCat,    &Item::cat,      &Item::className,
                      &Item::lookupArray,  &Item::dispExp,    &Item::script,   &Item::format,
                      &Item::sformat,      &Item::varName,    &Item::checkExp, &Item::checkMsg,
                      &Item::defaultValue, &Item::defFormula, &Item::formula,  &Item::totalCostFormula,
                      &Item::notes,        &Item::adj,        &Item::prereq,   &Item::autoItems,
                      &Item::alias})
        item->*text = own("text with \"quotes\", C:\\paths and\nlines");
    // Exactly four bytes, with no zero to end them, so the field must be handled with memcpy and
    // memcmp and not as a string.
    memcpy(item->dsid, "CORE", 4);
    // ITEM_OPEN is left out because the reader accepts it on sublists only.
    item->flags1 = ITEM_USEDEFAULT | ITEM_EXCLUDED | ITEM_AUTOADDED | ITEM_DONTMARKAUTO | ITEM_GENERIC |
                   ITEM_SCRIPTEDIT | ITEM_ADDASLIST | ITEM_AUTOCHARGECOST | ITEM_UNIQUEVAR | ITEM_KEEPCOST |
                   ITEM_INHERITOPTS | ITEM_SETLISTCOST;
    // The numbers fit the few bits kept for them: 5 in three bits, -7 in nine bits with a sign,
    // and the priority 9 below in four bits. Larger ones would come back changed.
    setItemEditDlg(item, 5);
    setItemSortType(item, 3);
    setItemRandWeight(item, -7);
    item->flags2 = ITEM2_CHILDCOSTSSEPARATE | ITEM2_ADDWHOLELIST | ITEM2_DELETEAUTO | ITEM2_NOAUTODUP |
                   ITEM2_USEDEFVARNAME | ITEM2_DEFBASED | ITEM2_DEFBASEABLE | ITEM2_NOVIOLATION | ITEM2_DUPEXPECTED |
                   ITEM2_SEE | ITEM2_CHECKONINSERT | ITEM2_NOCHECKONINSERT | ITEM2_NOADJ | ITEM2_NOPREREQ |
                   ITEM2_DISALLOWSAT;
    setItemPriority(item, 9);
    // Larger than 65535, so a path that keeps only 16 bits would show.
    item->autoId = 70000;
    item->autoParent = -1;
    item->width = 40;
    item->height = 30;
    item->altFormats = new AltFormatList();
    item->altFormats->add(own("Short"), own("Name"), own("%name"));
    // The empty middle text must come back as an empty text and must not shift the ones around it.
    item->altFormats->add(own("Cost"), own(""), own("%cost"));
    OptionLeaf* adj = makeOption(OPT_ADJ, "Sharp", "+1", "Damage+1");
    OptionLeaf* mult = makeOption(OPT_MULT, "Double", "2", "x*2");
    OptionLeaf* text = makeOption(OPT_TEXT, "Colour", "?:Red;Blue");
    // Only the text option gets the extra attributes. It needs the longer form with begin, while
    // the two before it are written in the short one.
    for (auto field :
         {&OptionLeaf::original, &OptionLeaf::checkExp, &OptionLeaf::itemRef, &OptionLeaf::itemRefCat,
          &OptionLeaf::dispExp, &OptionLeaf::alias, &OptionLeaf::cat, &OptionLeaf::qual, &OptionLeaf::selItem})
        text->*field = own("attr");
    // The dialog number sits in the same word as the flags, shifted above them, so flags and
    // number must not disturb each other.
    text->flags = OPT_NOPRINT | OPT_NOEDIT | OPT_KEEPOLD | OPT_USEMSG | OPT_NOINHERIT | (6u << OPT_EDITDLG_SHIFT);
    adj->next = mult;
    mult->next = text;
    // From here the item owns the whole chain, and freeing the item frees the options too.
    item->options = adj;
    return item;
}

// Fields beyond itemsEqual that the files keep.
void expectSameStoredFields(const Item* a, const Item* b)
{
    EXPECT_TRUE(itemsEqual(a, b));
    // The two masked bits are working state and may differ between an item and its copy from a
    // file.
    EXPECT_EQ(a->flags1 & ~(ITEM_SETTING_VALUE | ITEM_LEVEL_FOUND),
              b->flags1 & ~(ITEM_SETTING_VALUE | ITEM_LEVEL_FOUND));
    EXPECT_EQ(a->flags2, b->flags2);
    EXPECT_EQ(compareOptionalText(a->origCat, b->origCat), 0);
    EXPECT_EQ(memcmp(a->dsid, b->dsid, 4), 0);
    EXPECT_EQ(a->totalCost, b->totalCost);
}

TEST(ItemBlocks, EveryStoredFieldRoundTrips)
{
    Item* item = fullItem();
    item->dataSheetId = 7;   // not in files: the reader gives its own
    // Two levels of sublists, so that parent, depth and position can be checked below the top.
    Item* sub = makeSublist("Kit bag", {makeItem("Rope", "1", 1), makeSublist("Tools", {makeItem("Hammer")})});
    sub->flags1 |= ITEM_OPEN;
    sub->cat = own("Gear");
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string file = writeItems(binary, {item, sub});
        Item* back = readItems(file, binary);
        ASSERT_NE(back, nullptr);
        expectSameStoredFields(item, back);
        ASSERT_NE(back->next, nullptr);
        const Item* subBack = back->next;
        EXPECT_EQ(subBack->kind, ITEM_SUBLIST);
        EXPECT_STREQ(subBack->name, "Kit bag");
        EXPECT_TRUE(subBack->flags1 & ITEM_OPEN);
        EXPECT_STREQ(subBack->firstChild->name, "Rope");
        EXPECT_EQ(subBack->firstChild->parent, subBack);
        // Depth counts from 0 at the top: Kit bag has 0, Rope and Tools have 1, Hammer has 2.
        // Positions count from 0 as well, which makes Kit bag, the second in the chain, number 1.
        EXPECT_EQ(subBack->firstChild->depth, 1);
        EXPECT_EQ(subBack->firstChild->next->firstChild->depth, 2);
        EXPECT_STREQ(subBack->firstChild->next->firstChild->name, "Hammer");
        EXPECT_EQ(subBack->position, 1);
        // Both sides have 7, but the file does not carry it: the reader put in the id it was
        // called with.
        EXPECT_EQ(back->dataSheetId, 7);
        freeItemList(back);
    }
    freeItem(item, 1);
    freeItem(sub, 1);
}

// Each flag alone comes back alone: no keyword sets another's bit.
TEST(ItemBlocks, EachFlagRoundTripsAlone)
{
    const DWORD flags1[] = {ITEM_AUTOADDED,      ITEM_DONTMARKAUTO, ITEM_GENERIC,  ITEM_SCRIPTEDIT,  ITEM_ADDASLIST,
                            ITEM_AUTOCHARGECOST, ITEM_UNIQUEVAR,    ITEM_KEEPCOST, ITEM_INHERITOPTS, ITEM_SETLISTCOST,
                            ITEM_USEDEFAULT,     ITEM_EXCLUDED,     ITEM_OPEN};
    const DWORD flags2[] = {
        ITEM2_CHILDCOSTSSEPARATE, ITEM2_ADDWHOLELIST,    ITEM2_DELETEAUTO,  ITEM2_NOAUTODUP,   ITEM2_USEDEFVARNAME,
        ITEM2_DEFBASED,           ITEM2_DEFBASEABLE,     ITEM2_NOVIOLATION, ITEM2_DUPEXPECTED, ITEM2_SEE,
        ITEM2_CHECKONINSERT,      ITEM2_NOCHECKONINSERT, ITEM2_NOADJ,       ITEM2_NOPREREQ,    ITEM2_DISALLOWSAT};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        for (int second = 0; second < 2; second++) {
            // The arrays differ in length, 13 and 15 entries, so both are copied into vectors to
            // give the conditional a single type.
            for (DWORD bit : second ? std::vector<DWORD>(std::begin(flags2), std::end(flags2))
                                    : std::vector<DWORD>(std::begin(flags1), std::end(flags1))) {
                SCOPED_TRACE(::testing::Message() << (second ? "flags2 " : "flags1 ") << std::hex << bit);
                // An ordinary item would lose ITEM_OPEN on reading, so that flag is tried on a
                // sublist. The check of second is needed because a bit of flags2 may have the same
                // value as ITEM_OPEN.
                Item* item = bit == ITEM_OPEN && !second ? makeSublist("s", {}) : makeItem("a");
                (second ? item->flags2 : item->flags1) |= bit;
                Item* back = readItems(writeItems(binary, {item}), binary);
                ASSERT_NE(back, nullptr);
                // The whole words are compared, so a bit that came back in addition fails the test
                // as well as one that got lost.
                EXPECT_EQ(back->flags1, item->flags1);
                EXPECT_EQ(back->flags2, item->flags2);
                freeItemList(back);
                freeItem(item, 1);
            }
        }
    }
}

TEST(ItemBlocks, ReadingRules)
{
    // Numbers too large for their field lose their upper bits and are not refused. 300 in nine
    // bits with a sign is 300 - 512 = -212; 13 is binary 1101, whose lowest three bits give 5; 17
    // is 10001, whose lowest four give 1; and 2 has its lowest bit clear, so it switches
    // usedefault off. Repeated cat, adj and autoitems are joined with one semicolon, while a
    // repeated class replaces the earlier text.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const Item*)> check;
    } cases[] = {
        {"cost becomes total cost", "item a cost 5 end", [](const Item* i) { EXPECT_EQ(i->totalCost, 5.0); }},
        {"total cost kept", "item a totalcost 2 cost 5 end", [](const Item* i) { EXPECT_EQ(i->totalCost, 2.0); }},
        {"categories joined", "item a cat a cat b end", [](const Item* i) { EXPECT_STREQ(i->cat, "a;b"); }},
        {"no double separator", "item a cat a; cat b end", [](const Item* i) { EXPECT_STREQ(i->cat, "a;b"); }},
        {"adj joined", "item a adj x+1 adj y+1 end", [](const Item* i) { EXPECT_STREQ(i->adj, "x+1;y+1"); }},
        {"empty adj is none", "item a adj \"\" end", [](const Item* i) { EXPECT_EQ(i->adj, nullptr); }},
        {"autoitems joined", "item a autoitems b autoitems c end",
         [](const Item* i) { EXPECT_STREQ(i->autoItems, "b;c"); }},
        {"rand -1", "item a rand -1 end", [](const Item* i) { EXPECT_EQ(itemRandWeight(i), -1); }},
        {"rand 300 keeps 9 bits", "item a rand 300 end", [](const Item* i) { EXPECT_EQ(itemRandWeight(i), -212); }},
        {"intotal 0", "item a intotal 0 end", [](const Item* i) { EXPECT_TRUE(i->flags1 & ITEM_EXCLUDED); }},
        {"intotal 1", "item a intotal 0 intotal 1 end", [](const Item* i) { EXPECT_FALSE(i->flags1 & ITEM_EXCLUDED); }},
        {"usedefault lowest bit", "item a usedefault 2 end",
         [](const Item* i) { EXPECT_FALSE(i->flags1 & ITEM_USEDEFAULT); }},
        {"editdlg lowest 3 bits", "item a editdlg 13 end", [](const Item* i) { EXPECT_EQ(itemEditDlg(i), 5); }},
        {"priority lowest 4 bits", "item a priority 17 end", [](const Item* i) { EXPECT_EQ(itemPriority(i), 1); }},
        {"open ignored on an item", "item a open end", [](const Item* i) { EXPECT_FALSE(i->flags1 & ITEM_OPEN); }},
        {"univar is item", "univar a level 2 end", [](const Item* i) { EXPECT_STREQ(i->level, "2"); }},
        {"comments skipped", "comment \"x\" comment y item a end", [](const Item* i) { EXPECT_STREQ(i->name, "a"); }},
        {"dropped values", "item a desiredLevel 3 comment c colwidth 2 10 20 textline level 4 end",
         [](const Item* i) { EXPECT_STREQ(i->level, "4"); }},
        {"dsid first four", "item a dsid COREBOOK end",
         [](const Item* i) { EXPECT_EQ(memcmp(i->dsid, "CORE", 4), 0); }},
        {"short dsid", "item a dsid AB end", [](const Item* i) { EXPECT_EQ(memcmp(i->dsid, "AB\0\0", 4), 0); }},
        {"later text replaces", "item a class x class y end", [](const Item* i) { EXPECT_STREQ(i->className, "y"); }},
        {"options with textlines", "item a opt textline text n v textline end level 1 end",
         [](const Item* i) {
             // A failed assertion here only leaves the lambda; the loop below still frees the
             // item.
             ASSERT_NE(i->options, nullptr);
             EXPECT_EQ(i->options->dataSheetId, 7);
             EXPECT_STREQ(i->level, "1");
         }},
        {"multiplier and addition", "item a end",
         [](const Item* i) {
             // 1 and 0 are the neutral values: without options the cost is neither multiplied nor
             // added to.
             EXPECT_EQ(i->optionMultiplier, 1.0);
             EXPECT_EQ(i->optionAddition, 0.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Item* item = readItems(c.file);
        ASSERT_NE(item, nullptr);
        c.check(item);
        freeItemList(item);
    }
}

TEST(ItemBlocks, AutoIdsRaiseTheSheetsNextId)
{
    Sheet sheet{};
    sheet.nextAutoId = 3;
    Item* items = readItems("item a autoid 10 item b autoid 4 item c autoid 10 end", false, 0, &sheet);
    // The first 10 raises the next id from 3 to 11. The 4 is below that and the second 10 changes
    // nothing, so the next id stays above every id in use.
    EXPECT_EQ(sheet.nextAutoId, 11);
    freeItemList(items);
}

TEST(ItemBlocks, CharacterSheetItemsRecomputeTheirModifiersAfterTheirOptions)
{
    auto sheet = std::make_unique<Sheet>();
    *sheet = Sheet{};
    // The kind decides the result: only for a character sheet are the modifiers worked out from
    // the options while reading.
    sheet->kind = FILE_CHARSHEET;
    ASSERT_EQ(initNewSheet(sheet.get()), 1);
    Item* item = readItems("item a cost 5 opt mult Double 2 end end", false, 0, sheet.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->optionMultiplier, 2.0);
    // The cost of 5 stands in for the missing total cost and is doubled by the option: 5 * 2 + 0 =
    // 10.
    EXPECT_EQ(item->totalCost, 10.0);
    freeItemList(item);
    // Data sheets keep what the file says.
    Item* data = readItems("item a cost 5 opt mult Double 2 end end");
    EXPECT_EQ(data->optionMultiplier, 1.0);
    EXPECT_EQ(data->totalCost, 5.0);
    freeItemList(data);
    // The symbol table came from initNewSheet and is not released with the sheet itself. Clearing
    // the pointer afterwards keeps it from leading to freed memory.
    freeSymbolTable(sheet->symbols);
    sheet->symbols = nullptr;
}

TEST(ItemBlocks, SizesScaleToTheScreen)
{
    Sheet sheet{};
    // The sheet claims twice the screen's resolution, so a width of 100 becomes 100 * screen / (2
    // * screen) = 50 on any machine.
    sheet.pixInX = (short)(screenPixelsPerInchX() * 2);
    sheet.pixInY = (short)(screenPixelsPerInchY() * 2);
    Item* item = readItems("item a size 100 -1 end", false, 0, &sheet);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->width, 50);
    // -1 is not a length and must pass unscaled; halving it would lose the mark.
    EXPECT_EQ(item->height, -1);
    freeItemList(item);
}

TEST(ItemBlocks, MergedSublistsCollectBothBlocks)
{
    const char* file = "sublist Packs memlist item a end sublist Packs memlist item b end end";
    // With merge set, the second block of the same name adds its members to the first sublist, in
    // file order, and makes no sublist of its own.
    Item* merged = readItems(file, false, 1);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->next, nullptr);
    ASSERT_NE(merged->firstChild, nullptr);
    EXPECT_STREQ(merged->firstChild->name, "a");
    EXPECT_STREQ(merged->firstChild->next->name, "b");
    freeItemList(merged);

    Item* apart = readItems(file, false, 0);
    ASSERT_NE(apart, nullptr);
    ASSERT_NE(apart->next, nullptr);
    // Unmerged, both sublists stay in the chain, and the second one is counted as position 1.
    EXPECT_EQ(apart->next->position, 1);
    freeItemList(apart);
}

TEST(ItemBlocks, ReadErrorsAreReportedOnce)
{
    struct Case {
        const char* what;
        const char* file;
        const char* message;
    } cases[] = {
        {"memlist on an item", "item a memlist end", "Error reading list: memlist (line 1)"},
        {"not an item", "level 3 end", "Unexpected token: level (line 1)"},
        {"unknown word", "\r\nbogus end", "Unexpected token: bogus (line 2)"},
        {"unknown option kind", "item a opt cost n v end end", "Unknown option (cost) in item (15, line 1)"},
        {"begin without a keyword", "item a opt begin bogus n v end end end",
         "Unrecognized keyword for option: bogus (line 1)"},
        {"bad keyword after begin", "item a opt begin text n v wibble end end end", "Bad keyword: wibble (line 1)"},
        {"unexpected keyword after begin", "item a opt begin text n v level end end end",
         "Unexpected keyword: 20 (level)"},
        {"truncated item", "item", "Error reading list: item (line 1)"},
        {"unterminated string", "item \"a\r\nb\" end", "Unterminated string on line 1 of items.cds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The seam lives in a block of its own so that it is gone before the same text is read
            // again with messages suppressed.
            DialogSeam seam;
            seam.expectMessage(c.message).press(IDOK);
            int ok = 1;
            EXPECT_EQ(readItems(c.file, false, 0, nullptr, &ok), nullptr);
            EXPECT_EQ(ok, 0);
            // One failure, one message: the callers further up pass the error on and do not report
            // it again.
            EXPECT_EQ(seam.messages().size(), 1u);
        }
        // What the failed read made is freed again.
        messagesSuppressed = 1;
        // The string reader keeps its buffer between reads. Freeing it before both counts keeps
        // that buffer from looking like a leak, or from hiding one.
        freeStringReadBuffer();
        long before = heapBlocksInUse();
        // The result can be dropped: the first pass showed that this input gives null.
        readItems(c.file);
        freeStringReadBuffer();
        EXPECT_EQ(heapBlocksInUse(), before);
        // The switch is global and would silence the message the next case waits for.
        messagesSuppressed = 0;
    }
    // The option messages of a block with begin are titled "Read Error".
    DialogSeam seam;
    seam.expectMessage("Bad keyword").press(IDOK);
    readItems("item a opt begin text n v wibble end end end");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Read Error");
}

TEST(ItemBlocks, OptionValuesHaveALimit)
{
    // 1999 characters is the longest value accepted; one more, as below, refuses the whole item
    // and names the option in the message.
    std::string file = "item a opt adj n x \"" + std::string(1999, 'v') + "\" end end";
    Item* ok = readItems(file);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(strlen(ok->options->value), 1999u);
    freeItemList(ok);

    DialogSeam seam;
    seam.expectMessage("Option value too long (n)").press(IDOK);
    EXPECT_EQ(readItems("item a opt text n \"" + std::string(2000, 'v') + "\" end end"), nullptr);
}

TEST(ItemBlocks, OptionsWriteBeginOnlyWhenNeeded)
{
    // An adj option has room for its expression in the short form: name, expression, value. The
    // kinds without that place must write "begin" and add "exp" as an attribute. A flag or a
    // dialog number also forces the long form, and attributes come in the writer's fixed order,
    // whatever the order in which they were set.
    struct Case {
        const char* what;
        std::function<void(OptionLeaf*)> set;
        std::string text;
    } cases[] = {
        {"plain text", [](OptionLeaf*) {}, "text n v "},
        {"three texts",
         [](OptionLeaf* o) {
             o->kind = OPT_ADJ;
             o->exp = own("e");
         },
         "adj n e v "},
        {"exp on a fraction",
         [](OptionLeaf* o) {
             o->kind = OPT_FRAC;
             o->exp = own("e");
         },
         "begin frac n v exp e end "},
        {"exp on a text", [](OptionLeaf* o) { o->exp = own("e"); }, "begin text n v exp e end "},
        {"flag", [](OptionLeaf* o) { o->flags = OPT_KEEPOLD; }, "begin text n v keepold end "},
        {"editdlg", [](OptionLeaf* o) { o->flags = 2u << OPT_EDITDLG_SHIFT; }, "begin text n v editdlg 2 end "},
        {"attribute order",
         [](OptionLeaf* o) {
             o->cat = own("c");
             o->alias = own("a");
             o->original = own("o");
             o->flags = OPT_NOPRINT | OPT_USEMSG;
         },
         "begin text n v alias a original o cat c noprint usemsg end "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OptionLeaf* option = makeOption(OPT_TEXT, "n", "v");
        c.set(option);
        File f;
        EXPECT_EQ(writeOptionLeaf(f.get(), option), 0);
        // Needed before looking at the data, because the writer buffers.
        flushSheetWriteBuffer(f.get());
        EXPECT_EQ(f.file.data(), c.text);
        // And it reads back the same.
        File r(f.file.data());
        char buffer[64];
        // readOptionLeaf is handed its first keyword, which is either the option's kind or
        // "begin", and finds out from it which form follows.
        int kw = readSheetKeyword(r.get(), buffer, sizeof buffer);
        OptionLeaf* back = newOptionLeaf();
        EXPECT_EQ(readOptionLeaf(r.get(), kw, back, 0), 1);
        EXPECT_TRUE(optionDefsEqual(option, back));
        freeOptionLeaf(back);
        freeOptionLeaf(option);
    }
    // No keyword belongs to this kind, so the writer reports an internal error and answers -1.
    OptionLeaf* odd = makeOption(99, "n", "v");
    File f;
    DialogSeam seam;
    seam.expectMessage("Internal error: file Fileio, line 7050.").press(IDOK);
    EXPECT_EQ(writeOptionLeaf(f.get(), odd), -1);
    freeOptionLeaf(odd);
}

TEST(ItemBlocks, WriterOrderAndNewLines)
{
    Item* item = makeItem("Axe", "2", 4);
    item->cat = own("Weapons");
    item->className = own("Heavy");
    item->flags1 |= ITEM_AUTOADDED | ITEM_GENERIC;
    item->flags2 |= ITEM2_NOADJ;
    item->autoId = 3;
    item->autoItems = own("Haft");
    item->prereq = own("Strength > 2");
    // Only texts that need quotes get them, such as the one with blanks. The keywords follow the
    // writer's own order and not the order of the assignments above, and the "end" comes from
    // writeItems, not from the item.
    EXPECT_EQ(writeItems(false, {item}),
              "\r\nitem Axe autoitems Haft autoadded noadj autoid 3 generic cat Weapons\r\nclass Heavy prereq "
              "\"Strength > 2\" level 2 cost 4 end ");
    // A sublist writes neither its requirement nor its automatic items.
    Item* sub = makeSublist("Bag", {makeItem("Rope")});
    sub->prereq = own("x");
    sub->autoItems = own("y");
    // The first "end" closes the sublist, the second is the one writeItems adds.
    EXPECT_EQ(writeItems(false, {sub}), "\r\nsublist Bag memlist \r\nitem Rope \r\nend end ");
    freeItem(item, 1);
    freeItem(sub, 1);
    // An unknown kind is refused with -6. The item lives on the stack and owns no texts, so
    // nothing has to be freed.
    Item odd{};
    odd.kind = 5;
    File f;
    EXPECT_EQ(writeItem(f.get(), &odd), -6);
}

TEST(ItemBlocks, TruncatedBlocksNeverLeakOrCrash)
{
    Item* item = fullItem();
    // Gives up the buffer left from earlier reads, so that every count below starts from the same
    // state.
    freeStringReadBuffer();
    for (bool binary : {false, true}) {
        std::string file = writeItems(binary, {item});
        // The binary file is cut at each byte, the text at every third character. Starting at 0
        // includes the empty file.
        for (size_t cut = 0; cut < file.size(); cut += binary ? 1 : 3) {
            SCOPED_TRACE(cut);
            long before = heapBlocksInUse();
            messagesSuppressed = 1;   // a cut may or may not end inside a token
            // A cut that is refused gives null, one that falls well gives a shorter item;
            // freeItemList gets either.
            Item* back = readItems(file.substr(0, cut), binary);
            messagesSuppressed = 0;
            freeItemList(back);
            // Must come before the count, or the reader's own buffer would be taken for a leak.
            freeStringReadBuffer();
            EXPECT_EQ(heapBlocksInUse(), before);
        }
    }
    freeItem(item, 1);
}

TEST(ItemBlocks, FixturesInBothFormsReadAlike)
{
    Item* fromForm[2] = {};
    for (int binary = 0; binary < 2; binary++) {
        SCOPED_TRACE(binary ? "items.bin" : "items.txt");
        std::string bytes = readWholeFile(fixturePath("tokens", binary ? "items.bin" : "items.txt"));
        ASSERT_NE(bytes, "<missing>");
        // Built without the binary flag on purpose: the file's first bytes have to tell the form.
        File f(bytes);
        // Has to run before the first keyword is read, since it decides whether the rest is taken
        // as text or as binary.
        ASSERT_EQ(checkBinaryMagic(f.get(), binaryMagic), 0);
        EXPECT_EQ(isBinarySheet(f.get()), binary == 1);
        setSheetRealSize(f.get(), 8);
        char buffer[128];
        int keyword = readSheetKeyword(f.get(), buffer, sizeof buffer);
        // A loop of its own instead of readItems, because here the form comes from the file and
        // not from a parameter. It stops at any keyword that starts no item, and the check behind
        // it makes sure that this was the end.
        while (keyword == KW_item || keyword == KW_sublist) {
            Item* last = nullptr;
            ASSERT_EQ(readItem(f.get(), &keyword, buffer, sizeof buffer, nullptr, nullptr, 0, nullptr,
                               &fromForm[binary], 0, 1, &last),
                      1);
        }
        EXPECT_EQ(keyword, KW_end);
        Item* sword = fromForm[binary];
        ASSERT_NE(sword, nullptr);
        EXPECT_STREQ(sword->name, "Long Sword");
        EXPECT_STREQ(sword->cat, "Weapons;Blades");
        EXPECT_STREQ(sword->format, "C:\\sheets\\%name \"q\"");
        EXPECT_STREQ(sword->level, "2");
        EXPECT_EQ(sword->autoId, 70000);
        EXPECT_EQ(sword->cost, 12.5);
        EXPECT_EQ(sword->totalCost, 12.5);
        EXPECT_EQ(itemRandWeight(sword), -7);
        ASSERT_NE(sword->options, nullptr);
        EXPECT_EQ(sword->options->kind, OPT_TEXT);
        EXPECT_STREQ(sword->options->alias, "sharp");
        ASSERT_NE(sword->options->next, nullptr);
        EXPECT_STREQ(sword->options->next->exp, "Damage+1");
        EXPECT_STREQ(sword->options->next->value, "+1");
        ASSERT_NE(sword->next, nullptr);
        EXPECT_STREQ(sword->next->firstChild->name, "Rope");
    }
    // Beyond the fields checked above, the items from both forms must be equal to each other,
    // including the sublist and its members.
    EXPECT_TRUE(itemsEqual(fromForm[0], fromForm[1]));
    EXPECT_TRUE(itemsEqual(fromForm[0]->next, fromForm[1]->next));
    freeItemList(fromForm[0]);
    freeItemList(fromForm[1]);
}

TEST(ItemBlocks, SublistNamesStopAt127Characters)
{
    // 127 characters and the closing zero take 128 bytes, the size of the buffer that readItems
    // passes along.
    std::string name(127, 'n');
    Item* ok = readItems("sublist " + name + " memlist end end");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(strlen(ok->name), 127u);
    freeItemList(ok);
    // A longer name leaves its rest as the next token, which is no item.
    DialogSeam seam;
    seam.expectMessage("Unexpected token: xy (line 1)").press(IDOK);
    EXPECT_EQ(readItems("sublist " + name + "xy memlist end end"), nullptr);
}

// Sublists nest 200 levels deep at most, in both forms: deeper ones are refused with a
// message instead of overflowing the stack of the read or of a later walk.
TEST(ItemBlocks, SublistsNestAtMost200LevelsDeep)
{
    // Writes one "sublist ... memlist" per level, a single leaf inside, one "end" per level and a
    // last one for the whole run. nested(1) is "sublist s0 memlist item leaf end end end", where
    // the first end closes the leaf's line of items.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; i++)
            text += "sublist s" + std::to_string(i) + " memlist ";
        text += "item leaf end ";
        for (int i = 0; i < levels; i++)
            text += "end ";
        return text + "end";
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string deepest = nested(199);   // 199 sublists, the leaf on the 200th level
        if (binary) {
            // The binary sample is made by reading the text and writing it again, so the writer is
            // taken through the full depth too.
            Item* fromText = readItems(deepest);
            deepest = writeItems(true, {fromText});
            freeItemList(fromText);
        }
        Item* read = readItems(deepest, binary);
        ASSERT_NE(read, nullptr);
        const Item* leaf = read;
        while (leaf->firstChild)
            leaf = leaf->firstChild;
        EXPECT_STREQ(leaf->name, "leaf");
        // Depth starts at 0, so the 200th level has the number 199.
        EXPECT_EQ(leaf->depth, 199);
        freeItemList(read);
    }
    // 200 sublists would put the leaf on level 201, the first depth refused. The huge count shows
    // that reading stops at the limit and does not go on calling itself until the stack runs out.
    for (int levels : {200, 100000}) {
        DialogSeam seam;
        seam.expectMessage("Sublists are nested more than 200 levels deep (line 1).").press(IDOK);
        EXPECT_EQ(readItems(nested(levels)), nullptr);
    }
}

}   // namespace
