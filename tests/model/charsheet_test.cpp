/*
 * Checks that character sheet files are read and written faithfully, in text and in binary form,
 * and that bad input gives the right message and no sheet. Sheets are mostly read from strings in
 * memory: the reader fills a zeroed record, the test looks at it through its fields or by
 * evaluating expressions in its symbol table, and the writer's bytes are compared or read back.
 * Game systems outlive the sheet that created them, so several tests read one sheet first, change
 * its game system and then read another under the same name. Dialog messages are caught by a seam
 * that states the expected text and the button to press.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "charsheettesting.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/listblocks.h"
#include "model/searchpath.h"
#include "modeltesting.h"
#include "services/numformat.h"
#include "services/settings.h"
#include "support/dialogseam.h"

namespace {

const std::string head = "\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level 1\r\n";

// A stored position written at `filePpi` as this screen shows it.
short onScreen(int value, int filePpi, int screenPpi)
{
    // -1 means that no position is stored, so it must pass through unscaled.
    if (value == -1 || filePpi == screenPpi)
        return (short)value;
    // Adding 0.5 before the cast rounds to the nearest pixel: 10 at 96 pixels per inch on a screen
    // of 120 is 12.5, which gives 13, and 300 gives 375.
    return (short)(int)((double)value * screenPpi / filePpi + 0.5);
}

// The text with every run of white space made one blank, for looking up written lines.
std::string squeezed(const std::string& text)
{
    // A blank is dropped when the output is empty or already ends in one, so "  a \r\n b " becomes
    // "a b ". A single trailing blank stays.
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(blank ? ' ' : c);
    }
    return out;
}

std::string blockText(HGLOBAL block)
{
    // A missing block gets a text of its own, so a comparison can tell it from a block holding an
    // empty string.
    if (!block)
        return "<none>";
    // The text is copied while the block is locked, because the pointer is not to be used after
    // GlobalUnlock.
    auto* p = static_cast<const char*>(GlobalLock(block));
    std::string text = p ? p : "";
    GlobalUnlock(block);
    return text;
}

std::string evalIn(Sheet* sheet, const char* expression)
{
    // parseExp returns 0 on success. The value is turned into text before it is freed, so the
    // caller gets a plain string with nothing to release.
    ExprValue value{};
    if (parseExp(sheet->symbols, expression, &value) != 0)
        return "<error>";
    std::string text;
    formatValueString(value, text);
    freeValue(value);
    return text;
}

std::vector<std::string> dataFileNames(const Sheet* sheet)
{
    std::vector<std::string> names;
    for (const DataFileEntry* e = sheet->dataFiles; e; e = e->next)
        names.push_back(e->fileName);
    return names;
}

// The binary bytes of a 16-bit number and of a keyword.
std::string shortBytes(int n) { return std::string{(char)(n & 0xFF), (char)((n >> 8) & 0xFF)}; }
// A keyword is its id with bit 15 set, stored low byte first like the plain numbers: 273 is 0x0111
// and comes out as the bytes 11 01.
std::string keywordBytes(int id) { return shortBytes(id | 0x8000); }

}   // namespace

TEST(CharsheetFile, ReadsEveryHeaderKeyword)
{
    // Declared before the sheet holder, so it is destroyed after it: the sheet is freed first,
    // then the game systems it points to. The definition file has to be in the source directory
    // before the read, since the sheet names it.
    CharsheetSandbox box;
    box.addFixture("lighter.def");
    SheetHolder sheet(readSheetBytes(charsheetFixture("header.chr")));
    ASSERT_TRUE(sheet);
    EXPECT_STREQ(sheet->gameSystemName, "Emberfall");
    ASSERT_NE(sheet->gameSystem, nullptr);
    EXPECT_STREQ(sheet->gameSystem->name, "Emberfall");
    EXPECT_EQ(sheet->gameSystem->level, 3);   // a game system without data sheets takes the sheet's level
    EXPECT_STREQ(sheet->description, "A wandering lamplighter");
    EXPECT_STREQ(sheet->sheetType, "Lamplighter");
    EXPECT_STREQ(sheet->help, "emberfall.hlp");
    EXPECT_STREQ(sheet->chargenScript, "newlighter.cnv");
    EXPECT_STREQ(sheet->chargenTemplate, "lighter.cst");
    EXPECT_STREQ(sheet->defaultExtension, "ebf");
    EXPECT_STREQ(sheet->ruleSet, "Guild Rules");
    EXPECT_EQ(sheet->level, 3);
    EXPECT_EQ(sheet->maxAttempts, 40);
    EXPECT_STREQ(sheet->copyright, "Made for the tests of this program");
    EXPECT_STREQ(sheet->totalCostFormula, "x * 2");
    EXPECT_EQ(sheet->pixInX, 96);
    EXPECT_EQ(sheet->rounding, 1);
    EXPECT_EQ(blockText(sheet->notes), "First line\nSecond line");
    EXPECT_EQ(blockText(sheet->details), "Tale of the lantern");
    // The two directions are scaled separately, as a screen may have different resolutions across
    // and down. The expected values are computed, so the test does not depend on the display it
    // runs on.
    int sx = screenPixelsPerInchX(), sy = screenPixelsPerInchY();
    EXPECT_EQ(sheet->notesRect[0], onScreen(10, 96, sx));
    EXPECT_EQ(sheet->notesRect[1], onScreen(20, 96, sy));
    EXPECT_EQ(sheet->notesRect[2], onScreen(300, 96, sx));
    EXPECT_EQ(sheet->notesRect[3], onScreen(200, 96, sy));
    EXPECT_EQ(sheet->detailsRect[2], onScreen(400, 96, sx));
    EXPECT_EQ(sheet->detailsSelection[0], 5);
    EXPECT_EQ(sheet->detailsSelection[1], 9);
    EXPECT_TRUE(sheet->flags & SHEET_NOTESOPEN);
    EXPECT_TRUE(sheet->flags & SHEET_RTOPEN);
    EXPECT_TRUE(sheet->flags & SHEET_RUNCHARGEN);
    EXPECT_TRUE(sheet->flags2 & SHEET2_CONSTCOST);
    EXPECT_STREQ(sheet->created, "03/14/2021 09:26:53");
    EXPECT_EQ(dataFileNames(sheet.get()), (std::vector<std::string>{"lamps.cds", "oils.cds"}));
    ASSERT_NE(sheet->assocFiles, nullptr);
    EXPECT_EQ(sheet->assocFiles->size(), 2u);
    EXPECT_EQ(sheet->assocFiles->count("PORTRAIT.BMP"), 1u);
    EXPECT_STREQ(sheet->templateName, "lighter.cst");
    EXPECT_STREQ(sheet->filter, "plain.flt");
    EXPECT_STREQ(sheet->printTemplate, "card.prt");
    EXPECT_EQ(sheet->nextAutoId, 12);
    EXPECT_STREQ(sheet->script, "onopen.cnv");
    EXPECT_STREQ(sheet->shortcuts, "F2=Refill");
    ASSERT_EQ(sheet->menuPositionCount, 3);
    EXPECT_EQ(sheet->menuPositions[0][0], 1);
    EXPECT_EQ(sheet->menuPositions[1][0], 3);
    EXPECT_EQ(sheet->menuPositions[2][0], 2);
    EXPECT_STREQ(sheet->definitionFile, "lighter.def");
    EXPECT_EQ(sheet->listCount, 1);
    EXPECT_EQ(sheet->dialogCount, 1);

    // The define block, then the definition file, each entry in the symbol table.
    struct Expected {
        int kind;
        const char* name;
        int dataSheetId;
        bool scriptAdded;
    } defines[] = {
        {DEFINE_VAR, "wick", 0, false},        {DEFINE_FUNC, "twice(n)", 0, false},
        {DEFINE_ARRAY, "flames[3]", 0, false}, {DEFINE_VAR, "spare", 0, true},
        {DEFINE_VAR, "oilPerHour", -1, false}, {DEFINE_VAR, "hours", -1, false},
        {DEFINE_ARRAY, "wicks[2]", -1, false}, {DEFINE_FUNC, "burn(n)", -1, false},
    };
    // Walks the chain in step with the table, so order matters as well as content. The id is 0 for
    // defines written in the sheet itself and -1 for those from the definition file, and the final
    // null check catches any surplus entry.
    const DefineValue* d = sheet->defines;
    for (const Expected& e : defines) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, e.kind);
        EXPECT_STREQ(d->name, e.name);
        EXPECT_EQ(d->dataSheetId, e.dataSheetId);
        EXPECT_EQ((d->flags & DEFINE_SCRIPTADDED) != 0, e.scriptAdded);
        EXPECT_NE(d->variable, nullptr);
        d = d->next;
    }
    EXPECT_EQ(d, nullptr);
    // Evaluating shows that the defines are usable and not just listed: each one must have been
    // entered into the sheet's symbol table with its value or body.
    EXPECT_EQ(evalIn(sheet.get(), "spare"), "4");
    EXPECT_EQ(evalIn(sheet.get(), "twice(5)"), "10");
    EXPECT_EQ(evalIn(sheet.get(), "hours"), "6");
    EXPECT_EQ(evalIn(sheet.get(), "burn(3)"), "6");

    // Read completely: in the open-sheet map, not marked changed.
    EXPECT_GT(sheet->sheetId, 0);
    // The positive id alone would not prove registration, so the lookup must lead back to this
    // very record.
    EXPECT_EQ(findOpenSheet(sheet->sheetId), sheet.get());
    EXPECT_TRUE(sheet->flags2 & SHEET2_COMPLETE);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

// Text, then binary, then text again gives the same file, and the binary form carries
// its number sizes right after the version.
TEST(CharsheetFile, RoundTripTextBinaryText)
{
    for (const char* name : {"header.chr", "lists.chr", "dialogs.chr", "minimal.chr"}) {
        SCOPED_TRACE(name);
        CharsheetSandbox box;
        box.addFixture("lighter.def");
        // The fixture may be laid out differently from what the writer produces, so it is not
        // compared itself. Its first written text serves as the reference for the later passes.
        SheetHolder first(readSheetBytes(charsheetFixture(name), name));
        ASSERT_TRUE(first);
        int r = -1;
        std::string text1 = writeSheetBytes(first.get(), false, &r);
        ASSERT_EQ(r, 0);

        SheetHolder second(readSheetBytes(text1, name));
        ASSERT_TRUE(second);
        std::string binary = writeSheetBytes(second.get(), true, &r);
        ASSERT_EQ(r, 0);
        ASSERT_GE(binary.size(), 4u);
        EXPECT_EQ(binary.substr(0, 4), std::string("\x37\x57\x03\x05", 4));
        // Three pairs of keyword and number, two bytes for each part, so twelve bytes that must
        // stand together in this order: version 273, reals of 8 bytes, integers of 2.
        std::string sizes = keywordBytes(KW_version) + shortBytes(273) + keywordBytes(KW_realsize) + shortBytes(8) +
                            keywordBytes(KW_intsize) + shortBytes(2);
        EXPECT_NE(binary.find(sizes), std::string::npos);

        SheetHolder third(readSheetBytes(binary, name));
        ASSERT_TRUE(third);
        // The record starts zero-filled, so the flag can only have been set by the reader
        // recognising the binary form.
        EXPECT_TRUE(third->flags & SHEET_BINARY);
        std::string text2 = writeSheetBytes(third.get(), false, &r);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(text1, text2);

        // The sheets agree item by item as well.
        ASSERT_EQ(first->listCount, third->listCount);
        for (int i = 0; i < first->listCount; i++) {
            // Both chains are walked together until one ends. Comparing the two pointers
            // afterwards requires both to be null, which catches a chain that lost or gained
            // items.
            const Item* a = first->lists[i].items;
            const Item* b = third->lists[i].items;
            for (; a && b; a = a->next, b = b->next)
                EXPECT_TRUE(itemsEqual(a, b)) << a->name;
            EXPECT_EQ(a, b);
            EXPECT_EQ(first->lists[i].total, third->lists[i].total);
        }
    }
}

TEST(CharsheetFile, TemplateIsTextWithoutWhatTemplatesOmit)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("template.cst"), "lighter.cst", FILE_TEMPLATE));
    ASSERT_TRUE(sheet);
    // A define from a data sheet, and one from a definition file: neither is written.
    DefineValue* fromData = newDefineValue(DEFINE_VAR, "fromData", "5", 4);
    // The id tells where a define came from: 4 stands for a data sheet, -1 for a definition file.
    // The sheet's own define, wick, has to survive the same write.
    DefineValue* fromDefFile = newDefineValue(DEFINE_VAR, "fromDefFile", "6", -1);
    fromData->next = fromDefFile;
    // A pointer to the link rather than to the entry lets the same loop append to an empty chain
    // as well as to a filled one.
    DefineValue** tail = &sheet->defines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = fromData;

    int r = -1;
    // The helper sets SHEET_BINARY because binary is asked for. The writer has to clear it again
    // for a template, which the flag check below confirms.
    std::string text = squeezed(writeSheetBytes(sheet.get(), true, &r));   // asked for binary
    ASSERT_EQ(r, 0);
    EXPECT_EQ(text.compare(0, 27, "\"Character Sheet file v. 1\""), 0);
    EXPECT_FALSE(sheet->flags & SHEET_BINARY);
    for (const char* absent : {"realsize", "intsize", "created", "fromData", "fromDefFile"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("var wick 3"), std::string::npos);
    EXPECT_NE(text.find("template lighter.cst"), std::string::npos);   // its own name
    // Only its main dialog was open: no window keeps a place.
    EXPECT_NE(text.find("notesloc 300 200 -1 -1"), std::string::npos);
    EXPECT_NE(text.find("loc -1 -1 250 180"), std::string::npos);
    // The writer clears the places in the sheet record itself and not just in the output, so they
    // have to be filled in again before the second write.
    EXPECT_EQ(sheet->dialogs[0].x, -1);
    EXPECT_EQ(sheet->dialogs[1].y, -1);
    EXPECT_EQ(sheet->lists[0].location[0], -1);

    // With two windows open the places stay.
    sheet->dialogs[0].x = 15;
    // Dialog 0 counts as open already, so flagging dialog 1 as open as well makes two windows,
    // enough for the writer to keep the places.
    sheet->dialogs[0].y = 25;
    sheet->dialogs[1].flags |= DIALOG_OPEN;
    text = squeezed(writeSheetBytes(sheet.get(), false, &r));
    EXPECT_NE(text.find("loc 15 25"), std::string::npos);
}

TEST(CharsheetFile, VersionLimit)
{
    CharsheetSandbox box;
    // Here the version comes last, so that each case can append its own number: 273 is the highest
    // accepted and 274 the first refused.
    std::string base = "\"Character Sheet file v. 1\" gamesystem Emberfall level 1 version ";
    SheetHolder ok(readSheetBytes(base + "273 end"));
    EXPECT_TRUE(ok);
    DialogSeam seam;
    seam.expectMessage("This character sheet (version 274) cannot be read by this version of the application (273)")
        .press(IDOK);
    // A null result means the helper has already freed the half-read record, so no holder is
    // needed.
    EXPECT_EQ(readSheetBytes(base + "274 end"), nullptr);
}

// The header and a game system make an empty sheet; without menu positions the menu
// shows the dialogs, a separator and the lists.
TEST(CharsheetFile, MenuOrderByDefault)
{
    CharsheetSandbox box;
    SheetHolder minimal(readSheetBytes(charsheetFixture("minimal.chr")));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->listCount, 0);
    EXPECT_EQ(minimal->dialogCount, 0);
    // With no dialogs and no lists the separator is still there, so the menu has one entry and not
    // none.
    ASSERT_EQ(minimal->menuPositionCount, 1);
    EXPECT_EQ(minimal->menuPositions[0][0], 3);
    EXPECT_EQ(minimal->menuPositions[0][1], 0);

    freeGameSystems();   // a game system of level 1 next
    SheetHolder both(readSheetBytes(head + "list A var TA 0 end list B var TB 0 end "
                                           "dialog One 10 10 end dialog Two 10 10 end end"));
    ASSERT_TRUE(both);
    // Each pair is a kind and an index within that kind: 2 is a dialog, 3 the separator, 1 a list.
    // Dialogs come first although the lists stand before them in the file.
    short expected[][2] = {{2, 0}, {2, 1}, {3, 0}, {1, 0}, {1, 1}};
    ASSERT_EQ(both->menuPositionCount, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(both->menuPositions[i][0], expected[i][0]) << i;
        EXPECT_EQ(both->menuPositions[i][1], expected[i][1]) << i;
    }
}

TEST(CharsheetFile, LevelAgainstGameSystem)
{
    CharsheetSandbox box;
    // This sheet creates the game system that the later reads find by name. It also gives the test
    // a pointer through which to change the level.
    SheetHolder first(readSheetBytes(head + "end"));   // the game system takes level 1
    ASSERT_TRUE(first);
    ASSERT_EQ(first->gameSystem->level, 1);
    std::string base = "\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level ";
    {
        SheetHolder same(readSheetBytes(base + "1 end"));   // no message
        EXPECT_TRUE(same);
    }
    {
        // Level 3 lies between the two sheets that follow, so one read of level 2 and one of level
        // 5 cover both directions of the mismatch.
        first->gameSystem->level = 3;
        DialogSeam seam;
        seam.expectMessage("The level of the character sheet (2) is less than the level of the game system (3).")
            .press(IDOK);
        seam.expectMessage("The level of the character sheet (5) is greater than the level of the game system (3).")
            .press(IDOK);
        SheetHolder lower(readSheetBytes(base + "2 end"));
        SheetHolder higher(readSheetBytes(base + "5 end"));
        EXPECT_TRUE(lower);   // reading goes on
        EXPECT_TRUE(higher);
        // A differing sheet is reported but must not move the level, or the second read would be
        // compared with a changed value.
        EXPECT_EQ(first->gameSystem->level, 3);
    }
    // A global switch, so it is set back right after the read and before the check, leaving later
    // tests with warnings on. No message is expected here, although level 2 still differs from 3.
    levelWarningsOn = 0;
    SheetHolder quiet(readSheetBytes(base + "2 end"));
    levelWarningsOn = 1;
    EXPECT_TRUE(quiet);
}

namespace {

// The loader is a plain function that cannot carry state of its own, so the names it receives are
// gathered here. A test has to clear the list before use.
std::vector<std::string> loaderCalls;
int recordingLoader(Sheet* sheet, GameSystem*, const char* name)
{
    loaderCalls.push_back(name);
    // Does what is left when loading is off, recording the name without its directory, so the
    // sheet still ends up with its list of data files.
    return recordDataFileName(sheet, findFileName(name));
}

}   // namespace

TEST(CharsheetFile, DataFileList)
{
    CharsheetSandbox box;
    // The doubled backslash in the file text is read as a single one. From the three names the
    // list keeps two: LAMPS.CDS repeats lamps.cds in another case, and sub\oils.cds is stored as
    // oils.cds.
    std::string content = head + "datafile lamps.cds LAMPS.CDS sub\\\\oils.cds end end";
    SheetHolder sheet(readSheetBytes(content));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(dataFileNames(sheet.get()), (std::vector<std::string>{"lamps.cds", "oils.cds"}));

    // Switching loading on is one call: the loader then sees every name.
    loaderCalls.clear();
    setCharsheetDataSheetLoader(recordingLoader);
    SheetHolder loaded(readSheetBytes(content));
    // Reset before the assertion, which may leave the test early. The loader is called for
    // duplicates too and gets the path as written, so dropping repeats and directories happens
    // later, when a name is recorded.
    setCharsheetDataSheetLoader(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaderCalls, (std::vector<std::string>{"lamps.cds", "LAMPS.CDS", "sub\\oils.cds"}));

    // Read as a data sheet (no loading), the names are not taken.
    Sheet* asData = newSheetRecord("hero.chr", FILE_CHARSHEET);
    // This read goes through readCharsheet directly instead of the helper, so the test has to
    // connect the memory file itself. The file is a local object and is disconnected again before
    // the record is freed.
    MemorySheetFile file(content);
    asData->io.handle = sheetFileObjectHandle;
    asData->io.fileObject = &file;
    EXPECT_EQ(readCharsheet(asData, 9, 0), 1);
    asData->io.fileObject = nullptr;
    EXPECT_EQ(asData->dataFiles, nullptr);
    freeSheet(asData);
}

// The writer names every loaded data sheet that gave the sheet an item.
TEST(CharsheetFile, WriterRecordsDataSheetsOfItems)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(head +
                                     "datafile lamps.cds end list A var TA 0 "
                                     "item \"Flint\" level 1 sublist Kit memlist item \"Steel\" level 1 end end end"));
    ASSERT_TRUE(sheet);
    GameSystem* gs = sheet->gameSystem;
    // The two entries are linked by hand in place of loaded data sheets. Just id 7 will be given
    // to an item, so oils.cds must be written and unused.cds must not.
    DataFileEntry* oils = newDataFileEntry("oils.cds");
    oils->dataSheetId = 7;
    DataFileEntry* unused = newDataFileEntry("unused.cds");
    unused->dataSheetId = 8;
    oils->next = unused;
    gs->dataSheets = oils;
    // The chain is Flint, then Kit, whose first child is Steel. Marking the child shows that the
    // writer searches inside sublists and not only along the top level.
    sheet->lists[0].items->next->firstChild->dataSheetId = 7;   // Steel, inside the sublist

    std::string text = squeezed(writeSheetBytes(sheet.get(), false));
    // The name read from the file stays first and the one found through the item is added after
    // it.
    EXPECT_NE(text.find("datafile lamps.cds oils.cds end"), std::string::npos) << text;
    EXPECT_EQ(text.find("unused.cds"), std::string::npos);

    sheet->kind = FILE_TEMPLATE;   // a template names none of them
    // The earlier write left names in the sheet's own list. Emptying it means that any name still
    // written could only come from the items, and the pointer is cleared because the entries are
    // gone.
    freeDataFileList(sheet->dataFiles);
    sheet->dataFiles = nullptr;
    text = squeezed(writeSheetBytes(sheet.get(), false));
    EXPECT_NE(text.find("datafile end"), std::string::npos) << text;
}

TEST(CharsheetFile, ItemsAreSetAgainAfterReading)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("lists.chr"), "lists.chr"));
    ASSERT_TRUE(sheet);
    SheetList& gear = sheet->lists[0];
    // The sublist's children belong to it: the list's total holds their 2 + 1 through the
    // sublist, whatever cost the file wrote for it.
    EXPECT_DOUBLE_EQ(gear.total, 6.5);
    ASSERT_NE(gear.variable, nullptr);
    // Reads the total through the list's variable: 6.5 * 2 is 13, so the variable must have been
    // updated together with the field.
    EXPECT_EQ(evalIn(sheet.get(), "GearTotal * 2"), "13");
    EXPECT_EQ(evalIn(sheet.get(), "trimmer"), "2");
    const Item* trimmer = gear.items->next;
    EXPECT_DOUBLE_EQ(trimmer->levelValue, 2.0);
    EXPECT_NE(trimmer->levelVariable, nullptr);
    // Positions count from 0 in every chain, sublists' children too.
    const Item* oils = trimmer->next;
    // The third item has position 2. The second child of the sublist has position 1, as counting
    // starts afresh in each chain.
    EXPECT_EQ(oils->position, 2);
    EXPECT_EQ(oils->firstChild->next->position, 1);
    // The flag must not be left set on an item once reading has finished.
    EXPECT_FALSE(trimmer->flags1 & ITEM_SETTING_VALUE);
}

TEST(CharsheetFile, GameSystemDefinesEnterTheSheet)
{
    CharsheetSandbox box;
    SheetHolder first(readSheetBytes(head + "end"));
    ASSERT_TRUE(first);
    // The next sheet names the same game system and finds this record, so defines attached here
    // are seen by the second read. One works, one cannot be parsed and one clashes with a define
    // of the sheet.
    GameSystem* gs = first->gameSystem;
    gs->defines = newDefineValue(DEFINE_VAR, "lampCount", "4", 3);
    gs->defines->next = newDefineValue(DEFINE_VAR, "broken", "(1 +", 3);
    gs->defines->next->next = newDefineValue(DEFINE_VAR, "wick", "99", 3);   // the sheet has its own

    DialogSeam seam;
    seam.expectMessage("': 'broken': (1 +").press(IDOK);
    SheetHolder sheet(readSheetBytes(head + "define var wick \"3\" end end"));
    ASSERT_TRUE(sheet);
    // One message for three defines: the broken one is reported without stopping the read, and the
    // clash with wick passes silently.
    ASSERT_EQ(seam.messages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The path that follows it is left open.
    EXPECT_EQ(seam.messages()[0].text.rfind("Error defining data sheet value in character sheet: '", 0), 0u);
    EXPECT_EQ(evalIn(sheet.get(), "lampCount"), "4");
    // The sheet's own 3 wins over the game system's 99.
    EXPECT_EQ(evalIn(sheet.get(), "wick"), "3");
}

// Messages of the reader on small bad files; none of them leaves a sheet.
TEST(CharsheetFile, ReaderErrors)
{
    // Thirteen well-formed lists with distinct names and variables, so that their number is the
    // sole reason for the refusal.
    std::string thirteenLists;
    for (int i = 0; i < 13; i++)
        thirteenLists += "list L" + std::to_string(i) + " var T" + std::to_string(i) + " 0 end ";
    // Messages stand in the order in which they appear. Most cases give one; the item with the
    // broken level gives two, first from the expression and then from the list that could not set
    // it.
    struct Case {
        std::string content;
        std::vector<std::string> messages;
    } cases[] = {
        {"\r\n\r\n   ", {"The character sheet file hero.chr is empty."}},
        {"\"Data Sheet file v. 1\" gamesystem Emberfall end", {"File hero.chr is not a character sheet file."}},
        {head + "banana end", {"Keyword expected, found banana instead"}},
        {head + "cost 5 end", {"File inconsistency: cost"}},
        {head + "level", {"File inconsistency: level"}},
        {"\"Character Sheet file v. 1\" level 1 end", {"No game system specified for this character sheet"}},
        {head + thirteenLists + "end", {"Too many lists."}},
        {head + "datafile lamps.cds", {"Error reading data file list."}},
        {head + "assocfiles map.txt", {"Error reading associated file list."}},
        {head + "info notesloc 1 2 3 4 cost end end", {"Data file format error: cost"}},
        {head + "info notesloc 1 2 3 4", {"Data file format error: notesloc"}},
        {head + "define level x end end", {"Unexpected token: level"}},
        {head + "define var", {"Can't add name to define"}},
        {head + "define var x", {"Error reading definition of 'x'"}},
        {head + "menuposition 31 end", {"File inconsistency: menuposition"}},
        {head + "menuposition -1 end", {"File inconsistency: menuposition"}},
        {head + "menuposition 2 1 0 end", {"File inconsistency: menuposition"}},
        {head + "list A var TA 0 item \"Bad\" level \"(1 +\" end end",
         {"Expression error: ", "Unable to set list item 'Bad' for list 'A'"}},
        // A string the token layer reports stops the read: the sheet is not taken half-read.
        {head + "description \"never closed\r\nlist A var TA 0 end end", {"Unterminated string on line 2 of hero.chr"}},
        // Cut short inside a string: the end of the file does not close it.
        {head + "description \"cut he", {"Unterminated string on line 2 of hero.chr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A new sandbox for each case drops the game systems, so none made by an earlier case can
        // influence the next read.
        CharsheetSandbox box;
        DialogSeam seam;
        for (const std::string& m : c.messages)
            seam.expectMessage(m).press(IDOK);
        // Starts at a value the reader is not expected to give, so the 0 checked below must have
        // come from the read itself.
        int result = -1;
        EXPECT_EQ(readSheetBytes(c.content, "hero.chr", FILE_CHARSHEET, &result), nullptr);
        EXPECT_EQ(result, 0);
        // Comparing the counts also catches a follow-up message after the expected ones.
        EXPECT_EQ(seam.messages().size(), c.messages.size());
    }
}

TEST(CharsheetFile, ShortFileFailsSilently)
{
    // Three bytes are too few to be taken for a sheet. No dialog is prepared, as the failure is
    // reported through the result alone.
    CharsheetSandbox box;
    int result = -1;
    EXPECT_EQ(readSheetBytes("abc", "hero.chr", FILE_CHARSHEET, &result), nullptr);
    EXPECT_EQ(result, 0);
}

TEST(CharsheetFile, DefineThatFailsIsKeptWithoutVariable)
{
    CharsheetSandbox box;
    DialogSeam seam;
    // The expected text is a fragment from the middle of the message, so the path before it does
    // not matter. The start is checked separately below.
    seam.expectMessage("': 'x': (1 +").press(IDOK);
    SheetHolder sheet(readSheetBytes(head + "define var x \"(1 +\" var y \"2\" end end"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text.rfind("Error: '", 0), 0u);
    ASSERT_NE(sheet->defines, nullptr);
    // The entry for x stays in the chain with a null variable, so code walking the defines has to
    // allow for that. Reading goes on, and y after it still gets its value.
    EXPECT_EQ(sheet->defines->variable, nullptr);
    ASSERT_NE(sheet->defines->next, nullptr);
    EXPECT_EQ(evalIn(sheet.get(), "y"), "2");
}

namespace {

// A file that takes no more bytes: the disk is full.
class FullDisk : public SheetFileObject {
public:
    long read(void*, long) override { return 0; }
    // Failure is signalled by throwing, since write returns nothing. The writer has to catch this
    // and turn it into its own result, -2.
    void write(const void*, long) override { throw std::runtime_error("full"); }
};

}   // namespace

TEST(CharsheetFile, WriteErrorsAreReported)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(head + "list A var TA 0 item \"Flint\" level 1 end end"));
    ASSERT_TRUE(sheet);
    {
        FullDisk full;
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &full;
        DialogSeam seam;
        seam.expectMessage("No disk space to write file C:\\sheets\\hero.chr").press(IDOK);
        EXPECT_EQ(writeCharsheet(sheet.get()), -2);
        // The disk object ends with this block while the sheet lives on, so the sheet must not
        // keep pointing to it.
        sheet->io.fileObject = nullptr;
    }
    {
        // A handle opened for reading only refuses the write.
        box.folder().write("readonly.chr", "x");
        // OPEN_EXISTING needs the file to be there, which is why it is written first. Being a real
        // handle and not the marker for file objects, it sends the writer through the system's own
        // write call, which fails for lack of write access.
        HANDLE h = CreateFileA(box.folder().file("readonly.chr").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        sheet->io.handle = h;
        DialogSeam seam;
        seam.expectMessage("Error writing file C:\\sheets\\hero.chr").press(IDOK);
        EXPECT_EQ(writeCharsheet(sheet.get()), -1);
        CloseHandle(h);
        // The sheet is used again below and freed at the end of the test, so the closed handle
        // must not stay in it.
        sheet->io.handle = nullptr;
    }
    {
        // A dialog field of no known kind stops the writer with the internal error report.
        SheetDialog& d = sheet->dialogs[0];
        // The sheet was read without dialogs, so one is put together by hand. It must be marked in
        // use and counted, or the writer would have no reason to reach its field.
        d.flags = DIALOG_IN_USE;
        d.sheet = sheet.get();
        sheet->dialogCount = 1;
        d.items = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
        d.items->kind = 99;
        DialogSeam seam;
        seam.expectMessage("line 6716").press(IDOK);
        // Starts at 0, the value for success, so that a nonzero result must come from the writer.
        int r = 0;
        writeSheetBytes(sheet.get(), false, &r);
        EXPECT_NE(r, 0);
    }
}

TEST(CharsheetFile, FormFollowsTheBinarySetting)
{
    CharsheetSandbox box;
    Sheet* sheet = newSheetRecord("hero.chr", FILE_CHARSHEET);
    chooseCharsheetForm(sheet);
    // Nothing has been written to the settings yet, so this shows the value taken when the setting
    // is absent.
    EXPECT_TRUE(sheet->flags & SHEET_BINARY);   // on by default
    HKEY key = openSettingsKey();
    writeSetting(key, setting::binary, 0);
    closeSettingsKey(key);
    chooseCharsheetForm(sheet);
    EXPECT_FALSE(sheet->flags & SHEET_BINARY);
    key = openSettingsKey();
    // Binary is switched on again, so the text form expected next has to follow from the kind of
    // file and not from the setting.
    writeSetting(key, setting::binary, 1);
    closeSettingsKey(key);
    sheet->kind = FILE_TEMPLATE;
    chooseCharsheetForm(sheet);
    EXPECT_FALSE(sheet->flags & SHEET_BINARY);
    // The record was never read into and owns nothing further, so plain free matches the calloc
    // that made it.
    free(sheet);
}

TEST(CharsheetFile, NotesKeepAtMost32001CharactersOfText)
{
    std::string longText(40000, 'n');
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        Sheet context{};
        // The text form is a quoted string with a blank after the closing quote. For binary the
        // file starts empty and is replaced below by bytes the writer has produced.
        MemorySheetFile file(binary ? std::string{} : "\"" + longText + "\" ");
        if (binary) {
            context.flags |= SHEET_BINARY;
            MemorySheetFile out;
            context.io.handle = sheetFileObjectHandle;
            context.io.fileObject = &out;
            writeSheetString(&context, longText.substr(0, 32000).c_str());
            // Writes are gathered in a buffer in the sheet, so without the flush the end of the
            // string would be missing from the output.
            flushSheetWriteBuffer(&context);
            file = MemorySheetFile(out.data());
        }
        context.io.handle = sheetFileObjectHandle;
        context.io.fileObject = &file;
        // Reading uses the same buffer indexes as writing. Setting both to 0 makes the reader
        // fetch from the new file instead of taking up what the write left behind.
        context.io.fill = context.io.position = 0;
        HGLOBAL notes = readNotesText(&context);
        ASSERT_NE(notes, nullptr);
        // The text input of 40000 characters is cut to 32001, while the 32000 written in binary
        // fit and come back whole.
        EXPECT_EQ(blockText(notes).size(), binary ? 32000u : 32001u);
        // The block belongs to the caller of readNotesText.
        GlobalFree(notes);
    }
}

namespace {

struct CountingVisitor : ItemVisitor {
    std::vector<std::string> names;
    // High enough for the small sheets here, so by default the walk is not cut short.
    size_t stopAfter = 1000;
    bool visit(Item* item) override
    {
        // The name is stored before the limit is tested, so with a limit of 2 the second item is
        // still recorded and then ends the walk.
        names.push_back(item->name);
        return names.size() < stopAfter;
    }
};

}   // namespace

TEST(CharsheetFile, ItemVisitorWalksListsSublistsAndListFields)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(head +
                                     "list A var TA 0 item One level 1 sublist Kit memlist item Two level 1 "
                                     "end end list B var TB 0 item Three level 1 end "
                                     "dialog D 10 10 list F 0 0 1 1 list F var TF 0 item Four level 1 end end end"));
    ASSERT_TRUE(sheet);
    CountingVisitor all;
    EXPECT_TRUE(visitSheetItems(sheet.get(), all));
    // A sublist comes before its children and the children before whatever follows the sublist.
    // Lists of the sheet come first, lists held by dialog fields after them.
    EXPECT_EQ(all.names, (std::vector<std::string>{"One", "Kit", "Two", "Three", "Four"}));
    CountingVisitor some;
    some.stopAfter = 2;
    // False tells the caller that the visitor stopped the walk, as opposed to true when every item
    // was seen.
    EXPECT_FALSE(visitSheetItems(sheet.get(), some));
    EXPECT_EQ(some.names.size(), 2u);

    // One and Two get id 4 and Four, in the dialog's list, gets id 6. Kit and Three keep 0.
    sheet->lists[0].items->dataSheetId = 4;
    sheet->lists[0].items->next->firstChild->dataSheetId = 4;
    sheet->dialogs[0].items->list->items->dataSheetId = 6;
    DataSheetIdCollector ids;
    visitSheetItems(sheet.get(), ids);
    // The collector maps each id to its number of items. Two entries show that the items with id 0
    // are left out.
    EXPECT_EQ(ids.ids().size(), 2u);
    EXPECT_EQ(ids.ids().at(4), 2);
    EXPECT_EQ(ids.ids().at(6), 1);
}
