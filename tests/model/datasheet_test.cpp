#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datasheetenv.h"
#include "model/charsheetfile.h"
#include "model/keywords.h"
#include "model/sheetdefines.h"
#include "services/appstate.h"
#include "support/dialogseam.h"

namespace {

// A small data sheet of the game system "Reach" whose body is given.
std::string sheetOf(const std::string& body, const char* system = "Reach")
{
    return std::string("\"Data Sheet file v. 1\"\ngamesystem ") + system + "\nversion 273\nlevel 2\n" + body +
           "\nend\n";
}

GameSystem* reach() { return findGameSystem("Reach", &gameSystems); }

const char* const firstSheet = R"DS(
cat Gear
  item "Rope" cat "Tool" cost 1
  sublist Kit memlist
    item "Flint" cat "Tool;Fire" cost 1
  end
  idata Rope entry length "30" end end
end
options
  list Finishes text "Tarred" "wet" end
  mult "Heirloom" "2"
end
define var Depth "4" end
strings Coin bead end
dynopt opt Glass value "Clear" "3" end end
)DS";

// Meant to be loaded after firstSheet, because Width is computed from Depth, which only that sheet
// defines. It mixes additions to shared places, such as Tinder in Kit, with things of its own,
// such as Bundle, Hook, Width and twice. An unload therefore has to take single entries out of
// shared structures as well as remove whole ones.
const char* const secondSheet = R"DS(
cat Gear
  sublist Kit memlist
    item "Tinder" cat "Fire" cost 2
  end
  sublist Bundle addwholelist memlist
    item "Net" cat "Tool" cost 2
  end
  item "Hook" cat "Tool" cost 3
  idata Rope entry length "50" end end
  idata Hook entry prereq "Grip > 1" end end
end
options
  list Finishes text "Etched" "marked" end
end
define var Width "Depth + 1" func "twice(x)" "x * 2" end
dynopt opt Glass value "Clouded" "1" end end
)DS";

}   // namespace

TEST(DataSheetRead, EverySectionReachesTheGameSystem)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf(firstSheet), "first.cds"), 1);
    GameSystem* gs = reach();
    EXPECT_EQ(gs->level, 2);
    Category* gear = findCategory(gs, "Gear", 1);
    ASSERT_NE(gear, nullptr);
    // Flint is inside the sublist Kit and not at the top of Gear, so this search has to go down
    // into sublists to find it.
    EXPECT_NE(findItem(gear->items, "Flint", 1), nullptr);
    KeywordIterator it;
    // The sheet writes the keywords as "Tool;Fire". Finding "fire" shows that the list is split at
    // the semicolon and that the index ignores case.
    EXPECT_TRUE(gear->keywordIndex->findItems("fire", it));
    ASSERT_NE(gear->itemData, nullptr);
    std::string out;
    EXPECT_TRUE(gear->itemData->joinValues("rope", "length", ",", out));
    EXPECT_EQ(out, "30");
    ASSERT_NE(gs->optionDefs, nullptr);
    EXPECT_STREQ(gs->optionDefs->folderName, "Finishes");
    EXPECT_STREQ(findStringDef(gs, "Coin"), "bead");
    // Both the option and its value are asked for in lower case though the sheet has Glass and
    // Clear, so neither lookup may depend on case.
    EXPECT_STREQ(gs->dynamicOptions->getValueText("glass", "clear"), "3");
    ASSERT_NE(gs->defines, nullptr);
    EXPECT_STREQ(gs->defines->name, "Depth");
    EXPECT_NE(findVariable(gs->symbols, "Depth"), nullptr);
}

TEST(DataSheetRead, UnloadingOneLeavesTheOthers)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf(firstSheet), "first.cds"), 1);
    // Taken as text before the second load, so the comparison after the unload does not depend on
    // pointers that loading or unloading may change.
    std::string before = describeGameSystem(reach());
    int id = 0;
    ASSERT_EQ(env.loadText(sheetOf(secondSheet), "second.cds", false, &id), 1);
    GameSystem* gs = reach();
    Category* gear = findCategory(gs, "Gear", 1);
    // One sublist Kit holds the items of both.
    Item* kit = gear->items;
    // Walks the top level of Gear by hand to get the sublist itself. Tinder and Flint must then
    // both be found under this one node, which fails if the second sheet made a Kit of its own.
    while (kit && strcmp(kit->name, "Kit") != 0)
        kit = kit->next;
    ASSERT_NE(kit, nullptr);
    EXPECT_NE(findItem(kit->firstChild, "Tinder", 0), nullptr);
    EXPECT_NE(findItem(kit->firstChild, "Flint", 0), nullptr);
    EXPECT_NE(findVariable(gs->symbols, "Width"), nullptr);

    unloadDataSheetData(gs, id);
    // What the first added stays; the empty option folder and the Gear category stay.
    EXPECT_EQ(describeGameSystem(gs), before);
    // The symbol table is asked directly too. The function is looked up as "twice", without the
    // parameter list that its definition "twice(x)" carries.
    EXPECT_EQ(findVariable(gs->symbols, "Width"), nullptr);
    EXPECT_EQ(findVariable(gs->symbols, "twice"), nullptr);
}

// Unloading finds a data sheet's items through what the last sort kept; after each step
// of loads, unloads, reloads and a failed read the game system must hold what loading
// the data sheets still loaded into an empty one gives.
TEST(DataSheetRead, UnloadsAndReloadsLeaveWhatLoadingTheRestGives)
{
    // Builds the sheet numbered k. Numbers of the form j * 5 + k keep the sheets apart and
    // interleave them: sheet 1 has Item 001, 006, 011 and sheet 2 has Item 002, 007, 012. With k
    // from 0 to 4 no two sheets share a numbered name, yet each sheet's items belong between those
    // of the others. Kit is shared by all the sheets, while each Bundle belongs to one.
    auto sheet = [](int k) {
        std::string body = "cat Gear\n  sublist Kit memlist\n";
        char line[160];
        for (int j = 0; j < 4; j++) {
            snprintf(line, sizeof line, "    item \"Kit %03d\" cat \"Tool;Kit\" cost %d\n", j * 5 + k, j);
            body += line;
        }
        snprintf(line, sizeof line,
                 "  end\n  sublist \"Bundle %d\" addwholelist memlist item \"Net %d\" cat \"Tool\" end\n", k, k);
        body += line;
        for (int j = 0; j < 20; j++) {
            snprintf(line, sizeof line, "  item \"Item %03d\" cat \"Tool;Set%d\" cost %d\n", j * 5 + k, k, j % 3);
            body += line;
        }
        body += "end\ncat Costs\n  sort 1\n";
        for (int j = 0; j < 10; j++) {
            // The costs run through 0 to 3 out of step with the names. For sheet 1 they start 1,
            // 0, 3, 2 and then repeat, so equal costs occur both within a sheet and between
            // sheets.
            snprintf(line, sizeof line, "  item \"Price %03d\" cost %d\n", j * 5 + k, (j * 7 + k) % 4);
            body += line;
        }
        return sheetOf(body + "end\n");
    };
    auto name = [](int k) { return "s" + std::to_string(k) + ".cds"; };
    // An unload leaves a keyword's array empty where a fresh load has none.
    auto described = [] {
        std::string text = describeGameSystem(reach(), false), out;
        // Cuts the description into lines and relies on it ending with a line break: at then moves
        // past the last character and the loop stops. The second argument of substr is a length,
        // hence end - at.
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            // rfind with position 0 tests whether the line starts with the prefix. A line is
            // dropped only if it also ends in a colon, that is, if the keyword lists no items. For
            // an empty line the first test already decides, so back() is not called on an empty
            // string.
            if (line.rfind("  key ", 0) != 0 || line.back() != ':')
                out += line + "\n";
        }
        return out;
    };
    // Gives the reference text: a DataSheetEnv of its own, the listed sheets loaded in the order
    // given, and the description taken before that environment goes.
    auto fresh = [&](std::initializer_list<int> loaded) {
        DataSheetEnv env;
        for (int k : loaded)
            EXPECT_EQ(env.loadText(sheet(k), name(k).c_str()), 1);
        return described();
    };
    // The order in each list is the order in which the sheets end up loaded below. Sheet 1 comes
    // last in withB because it is unloaded and read again after 2 and 3; last leaves out 3, which
    // is unloaded for good. The references are made before the test's own environment, since
    // reach() looks in the same global list for both.
    const std::string withoutB = fresh({0, 2, 3}), withB = fresh({0, 2, 3, 1}), last = fresh({0, 2, 1});

    DataSheetEnv env;
    // One slot for each sheet number from 0 to 4; slot 4 is for the sheet whose read fails.
    int ids[5] = {};
    for (int k : {0, 1, 2, 3})
        ASSERT_EQ(env.loadText(sheet(k), name(k).c_str(), false, &ids[k]), 1);
    unloadDataSheetData(reach(), ids[1]);
    EXPECT_EQ(described(), withoutB);
    ASSERT_EQ(env.loadText(sheet(1), name(1).c_str(), false, &ids[1]), 1);
    EXPECT_EQ(described(), withB);
    {
        // A read that fails after adding items everywhere leaves nothing.
        std::string failing = sheet(4);
        // The last "end" in the text is the one sheetOf adds to close the whole sheet. The bad
        // word thus comes after both categories have been read completely, and the reader has a
        // full set of items to take back.
        failing.insert(failing.rfind("end"), "banana\n");
        DialogSeam seam;
        seam.expectMessage("Improper data sheet format").press(IDOK);
        EXPECT_EQ(env.loadText(failing, name(4).c_str(), false, &ids[4]), 0);
    }
    EXPECT_EQ(described(), withB);
    // Unloading one after the other, with no read between.
    unloadDataSheetData(reach(), ids[3]);
    unloadDataSheetData(reach(), ids[1]);
    ASSERT_EQ(env.loadText(sheet(1), name(1).c_str(), false, &ids[1]), 1);
    EXPECT_EQ(described(), last);
}

// The failing sheet first changes what firstSheet made and then adds a category, a string and a
// dynamic option of its own. Undoing the read must both restore the shared parts and remove the
// new ones, or the description differs from the one taken before.
TEST(DataSheetRead, AFailedSheetLeavesNothingAndItsIdIsNotReused)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf(firstSheet), "first.cds"), 1);
    std::string before = describeGameSystem(reach());
    // Everything of the second sheet, then an error at its end.
    std::string failing = sheetOf(std::string(secondSheet) +
                                  "\ncat Extra item \"Oar\" end\nstrings New thing end\n"
                                  "dynopt opt Fresh value \"a\" \"b\" end end\nbanana");
    int id = 0;
    {
        DialogSeam seam;
        seam.expectMessage("Improper data sheet format: bad.cds (line").press(IDOK);
        EXPECT_EQ(env.loadText(failing, "bad.cds", false, &id), 0);
    }
    EXPECT_EQ(describeGameSystem(reach()), before);
    int next = 0;
    ASSERT_EQ(env.loadText(sheetOf(secondSheet), "second.cds", false, &next), 1);
    // The sheet that does load must get a higher id than the one noted for the failed read. Items
    // are taken out by their sheet's id, so two reads must not share one.
    EXPECT_GT(next, id);
}

// A file cut short inside a quoted string is an error, not a shorter string: nothing of
// it is kept, and the whole file reads.
TEST(DataSheetRead, AFileCutInsideAStringFailsAndLeavesNothing)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf(firstSheet), "first.cds"), 1);
    std::string before = describeGameSystem(reach());
    std::string whole = sheetOf(secondSheet);
    // Keeps four characters from the opening quote on, so the text ends in "Etc with no closing
    // quote. The line in the message follows from the layout: four header lines, the blank line
    // that opens the raw string, and Etched on the thirteenth line after that, which makes 18.
    std::string cut = whole.substr(0, whole.find("\"Etched") + 4);
    {
        DialogSeam seam;
        seam.expectMessage("Unterminated string on line 18 of cut.cds").press(IDOK);
        seam.expectMessage("Read error on data sheet cut.cds").press(IDOK);
        EXPECT_EQ(env.loadText(cut, "cut.cds"), 0);
        // Exactly two messages: one from reading the string and one from the data sheet as a
        // whole. A third would mean that the cut was also reported as a format error.
        EXPECT_EQ(seam.messages().size(), 2u);
    }
    EXPECT_EQ(describeGameSystem(reach()), before);
    EXPECT_EQ(env.loadText(whole, "whole.cds"), 1);
    EXPECT_NE(describeGameSystem(reach()), before);
}

TEST(DataSheetRead, ReaderErrors)
{
    // Each case is a whole sheet with the messages it must raise, in order. Errors at the top
    // level give one message; an error inside a section gives its own message and then the general
    // "Read error". In the last case the end that sheetOf adds closes the datafile list, so the
    // sheet itself is left without one.
    const struct {
        std::string text;
        std::vector<const char*> messages;
    } cases[] = {
        {"", {"The data sheet bad.cds is empty."}},
        {"  \r\n  # nothing but a comment\r\n", {"The data sheet bad.cds is empty."}},
        {"\"Picture file v. 1\"", {"File bad.cds is not a data sheet file."}},
        {"\"Data Sheet file v. 1\" cat Gear end end", {"Game system not specified for data sheet file bad.cds"}},
        {"\"Data Sheet file v. 1\" gamesystem Reach cat Gear item \"x\" end", {"End missing"}},
        {"\"Data Sheet file v. 1\" gamesystem Reach version 274 end",
         {"This datasheet (version 274) cannot be read by this version of the application (273)"}},
        {sheetOf("frobnicate"), {"Improper data sheet format: bad.cds (line 5, token: frobnicate)"}},
        {sheetOf("options item \"x\" end"), {"Bad option type: item (line 5)", "Read error on data sheet bad.cds"}},
        {sheetOf("dynopt item end"),
         {"Expected dynamic option definition on line 5", "Read error on data sheet bad.cds"}},
        {sheetOf("dynopt opt Glass item end end"),
         {"Expecting value keyword in file bad.cds (line 5)", "Read error on data sheet bad.cds"}},
        {"\"Data Sheet file v. 1\" gamesystem Reach cat Gear idata T entry k \"v\"",
         {"Missing end in idata for T", "Read error on data sheet bad.cds"}},
        {sheetOf("cat Gear idata T item end end"),
         {"Unrecognized keyword in idata: item", "Read error on data sheet bad.cds"}},
        {sheetOf("cat Gear weight 3 end"), {"Unexpected token: weight (line 5)", "Read error on data sheet bad.cds"}},
        {sheetOf("define banana end"), {"Unexpected token: banana", "Read error on data sheet bad.cds"}},
        {sheetOf("datafile a.cds"), {"End missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new environment and a new seam for each case, so neither a game system nor an unused
        // expectation carries over to the next text.
        DataSheetEnv env;
        DialogSeam seam;
        for (const char* m : c.messages)
            seam.expectMessage(m).press(IDOK);
        EXPECT_EQ(env.loadText(c.text, "bad.cds"), 0);
        GameSystem* gs = nullptr;
        // Takes the last game system in the list, whatever its name; gs stays null if the list is
        // empty. In both situations the description has to be empty, so a failed read may leave a
        // bare game system but nothing in it.
        for (GameSystem* g = gameSystems; g; g = g->next)
            gs = g;
        EXPECT_EQ(describeGameSystem(gs), "");
    }
}

TEST(DataSheetRead, InconsistentStringDefinitionsFailTheSecondSheet)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf("strings Coin bead end"), "a.cds"), 1);
    // The same string with the same value in a second sheet is no conflict. Only a different
    // value, as in the third sheet, makes the read fail, and the value defined first stays in
    // force.
    ASSERT_EQ(env.loadText(sheetOf("strings Coin bead end"), "b.cds"), 1);
    DialogSeam seam;
    seam.expectMessage("String def Coin inconsistent in file c.cds").press(IDOK);
    seam.expectMessage("Read error on data sheet c.cds").press(IDOK);
    EXPECT_EQ(env.loadText(sheetOf("strings Coin shell end"), "c.cds"), 0);
    EXPECT_STREQ(findStringDef(reach(), "Coin"), "bead");
}

TEST(DataSheetRead, LevelMismatchWarnsOnceAndKeepsTheGameSystemsLevel)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf(""), "two.cds"), 1);
    std::string three = "\"Data Sheet file v. 1\" gamesystem Reach level 3 end";
    DialogSeam seam;
    seam.expectMessage("The level of three.cds (3) is greater than the level of the data sheets already loaded (2).")
        .press(IDOK);
    // A higher level is only a warning: the sheet still loads, and the game system keeps level 2
    // from the first sheet.
    EXPECT_EQ(env.loadText(three, "three.cds"), 1);
    EXPECT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Level Mismatch");
    EXPECT_EQ(reach()->level, 2);
    // The switch is global, so it is turned on again below for the tests that follow. While it is
    // off, a sheet of level 1 is read into a game system of level 2, and the seam has no further
    // message to expect.
    levelWarningsOn = 0;
    EXPECT_EQ(env.loadText("\"Data Sheet file v. 1\" gamesystem Reach level 1 end", "one.cds"), 1);
    levelWarningsOn = 1;
}

TEST(DataSheetRead, WithoutLoadModeRepeatedSublistsStaySeparate)
{
    DataSheetEnv env;
    std::string text = sheetOf("cat Gear sublist Kit memlist item \"a\" end sublist Kit memlist item \"b\" end end");
    MemoryContext c(text);
    GameSystem* privateList = nullptr;
    int id = 0, level = 0;
    // Reads into a list owned by the test instead of the global one, with 0 as the load mode. The
    // two Kit sublists must then stay two entries, and no keyword index is built.
    ASSERT_EQ(readDataSheet(c.get(), &privateList, &id, 0, &level), 1);
    Category* gear = findCategory(privateList, "Gear", 1);
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(gear->items, nullptr);
    ASSERT_NE(gear->items->next, nullptr);
    EXPECT_EQ(gear->keywordIndex, nullptr);
    // The contents are released first and the record itself after them, since the test owns both.
    // The context keeps its own data from the read, which is released separately.
    freeGameSystem(privateList);
    free(privateList);
    freeSheetContents(c.get());

    ASSERT_EQ(env.loadText(text), 1);
    gear = findCategory(reach(), "Gear", 1);
    // The same text read the normal way: the second Kit joins the first, so Gear has a single
    // top-level entry.
    EXPECT_EQ(gear->items->next, nullptr);
}

TEST(DataSheetRead, PageInfoSkipsStrangersAndRoundTrips)
{
    DataSheetEnv env;
    // The settings start without their keyword, because readPageInfo is called once the keyword
    // has been read. "item" is the stranger: it is reported and skipped, and the tabs after it
    // must still arrive. The first number after tabs is the count, followed by a pair for each
    // tab, so the second tab is at 200.
    MemoryContext c(
        "lm 10 rm 20 tm 30 bm 40 tabwidth 5 facename Arial pointsize 11 pitch 2 charset 1 textcolor 255 "
        "item tabs 2 100 0 200 1 end");
    DialogSeam seam;
    seam.expectMessage("Unexpected token in pageInfo: item").press(IDOK);
    EXPECT_EQ(readPageInfo(c.get()), 0);
    const PageInfo& p = c.get()->pageInfo;
    EXPECT_EQ(p.rightMargin, 20);
    EXPECT_STREQ(p.text.faceName, "Arial");
    EXPECT_EQ(p.text.textColor, 255u);
    ASSERT_EQ(p.text.tabCount, 2);
    EXPECT_EQ(p.text.tabs[1].position, 200);
    for (bool binary : {false, true}) {
        MemoryContext w({}, binary);
        // Copies the structure but not the tab array, so both contexts now point to the array that
        // c owns. The pointer is cleared again after writing, which leaves the release at the end
        // of the test as the only one.
        w.get()->pageInfo = p;
        EXPECT_EQ(writePageInfo(w.get()), 0);
        // The writer is buffered: without the flush, the file data handed to the next context
        // could lack what was written last.
        flushSheetWriteBuffer(w.get());
        w.get()->pageInfo.text.tabs = nullptr;
        MemoryContext r(w.file.data(), binary);
        char buffer[32];
        EXPECT_EQ(readSheetKeyword(r.get(), buffer, sizeof buffer), KW_pageinfo);
        EXPECT_EQ(readPageInfo(r.get()), 0);
        EXPECT_EQ(r.get()->pageInfo.text.tabs[0].position, 100);
        EXPECT_EQ(r.get()->pageInfo.bottomMargin, 40);
        freeTextProperties(&r.get()->pageInfo.text);
    }
    freeTextProperties(&c.get()->pageInfo.text);
}

TEST(DataSheetFiles, ListedDataSheetsLoadFirstAndMissingOnesAreReportedOnce)
{
    DataSheetEnv env;
    env.folder().write("base.cds", sheetOf("cat Gear item \"Rope\" end"));
    // Lists one sheet that exists and one that does not. The missing one costs a message but not
    // the load, which still returns 1.
    env.folder().write("top.cds",
                       "\"Data Sheet file v. 1\"\ngamesystem Reach\nlevel 2\ndatafile base.cds gone.cds end\n"
                       "define var Top \"1\" end\ncat Gear item \"Hook\" end\nend\n");
    {
        DialogSeam seam;
        seam.expectMessage("The data sheet file gone.cds cannot be found.").press(IDOK);
        EXPECT_EQ(env.loadFile("top.cds"), 1);
    }
    GameSystem* gs = reach();
    EXPECT_NE(findGameSystemDataSheet(gs, "base.cds"), nullptr);
    // The record is found by file name alone: neither the folder nor the case of the letters has
    // to match.
    EXPECT_NE(findGameSystemDataSheet(gs, "C:\\elsewhere\\TOP.CDS"), nullptr);
    GameSystem* found = nullptr;
    EXPECT_NE(findLoadedDataSheet("top.cds", &found), nullptr);
    EXPECT_EQ(found, gs);
    EXPECT_NE(findLoadedDataSheetById(gs, findGameSystemDataSheet(gs, "top.cds")->dataSheetId), nullptr);
    ASSERT_NE(gs->defines, nullptr);
    EXPECT_STREQ(gs->defines->name, "Top");
    // Asked again, the missing sheet is not reported a second time; a sheet is not loaded twice.
    Sheet sheet{};
    strcpy(sheet.name, "mine.chr");
    // No seam is set up here, as the message for gone.cds was already given while top.cds was
    // loading. The result is still 0 both times.
    EXPECT_EQ(loadDataSheetByName(&sheet, gs, "gone.cds", 1), 0);
    EXPECT_EQ(loadDataSheetByName(&sheet, gs, "gone.cds", 1), 0);
    EXPECT_EQ(loadDataSheetByName(&sheet, gs, "base.cds", 1), 1);
    EXPECT_EQ(loadDataSheetByName(&sheet, gs, "MINE.CHR", 1), 1);   // itself
    // The four calls leave two entries in the sheet's list. gone.cds is entered although it cannot
    // be loaded, and only once although it was asked for twice.
    ASSERT_NE(sheet.dataFiles, nullptr);
    EXPECT_STREQ(sheet.dataFiles->fileName, "gone.cds");
    ASSERT_NE(sheet.dataFiles->next, nullptr);
    EXPECT_EQ(sheet.dataFiles->next->next, nullptr);
    freeDataFileList(sheet.dataFiles);
    Category* gear = findCategory(gs, "Gear", 1);
    EXPECT_NE(findItem(gear->items, "Rope", 0), nullptr);
    EXPECT_NE(findItem(gear->items, "Hook", 0), nullptr);
}

TEST(DataSheetDefines, SheetDefinesMatchByTheirBaseName)
{
    Sheet sheet{};
    initNewSheet(&sheet);
    DefineValue* own = newDefineValue(DEFINE_ARRAY, "Tides[2]", "1, 2", 0);
    // newDefineValue only makes the record. The test enters the array in the symbol table and
    // links the two, so that the sheet looks as if it had defined the array itself.
    own->variable = defineArray(sheet.symbols, own->name, own->value);
    sheet.defines = own;
    DefineValue* same = newDefineValue(DEFINE_ARRAY, "TIDES[3]", "4, 5, 6", 3);
    DefineValue* fresh = newDefineValue(DEFINE_FUNC, "twice(x)", "x * 2", 3);
    same->next = fresh;
    // Tides[2] and TIDES[3] count as the same define: the size in brackets and the case are left
    // out of the comparison. The sheet's own value wins, so the walk over the list adds only
    // twice(x).
    EXPECT_EQ(defineSheetValue(&sheet, same), own);
    EXPECT_EQ(defineGameSystemValues(&sheet, same), 1);
    ASSERT_NE(own->next, nullptr);
    EXPECT_STREQ(own->next->name, "twice(x)");
    EXPECT_NE(own->next->variable, nullptr);
    EXPECT_EQ(own->next->next, nullptr);
    // "1 +" lacks its second operand and cannot be evaluated. The failure is reported in a
    // message, but the call still returns 1.
    DefineValue* broken = newDefineValue(DEFINE_VAR, "bad", "1 +", 3);
    {
        DialogSeam seam;
        seam.expectMessage("Error defining data sheet value in character sheet:").press(IDOK);
        EXPECT_EQ(defineGameSystemValues(&sheet, broken), 1);
    }
    // The sheet's list and the lists passed in are released separately, so the twice(x) that the
    // sheet received has to be a record of its own.
    freeDefineValueList(same);
    freeDefineValue(broken);
    freeDefineValueList(sheet.defines);
    freeSymbolTable(sheet.symbols);
}

// A data sheet writes its define block with the character sheet's writer; the data
// sheet reader reads it back in either form, the flags included.
TEST(DataSheetDefines, TheSharedWriterReadsBackInBothForms)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        MemoryContext out({}, binary);
        out.get()->kind = FILE_DATASHEET;
        DefineValue* v = newDefineValue(DEFINE_VAR, "Tide", "3", 4);
        // drift uses Tide, so it follows Tide in the chain and the reader knows the variable by
        // the time it meets the function. The flag is set on this record alone, to show that flags
        // stay with their own define.
        v->next = newDefineValue(DEFINE_FUNC, "drift(x)", "x * 2 + Tide", 4);
        v->next->flags |= DEFINE_SCRIPTADDED;
        v->next->next = newDefineValue(DEFINE_ARRAY, "Currents[3]", "1, 2, 4", 4);
        out.get()->defines = v;
        ASSERT_EQ(writeDefines(out.get()), 0);
        ASSERT_EQ(flushSheetWriteBuffer(out.get()), 0);

        MemoryContext in(out.file.data(), binary);
        char word[16] = "";
        ASSERT_EQ(readSheetKeyword(in.get(), word, sizeof word), KW_define);
        ArrayTable table;
        // The records are written with 4 and read back with 9, the id passed here. The id must
        // come from the read and not from the file.
        ASSERT_EQ(readDataSheetDefines(in.get(), table.table, 9, 1), 1);
        std::vector<std::string> read;
        for (const DefineValue* d = in.get()->defines; d; d = d->next) {
            // Puts each record into one string, so a single comparison covers number, order and
            // contents. The kinds 25, 27 and 28 are those of the variable, the function and the
            // array.
            read.push_back(std::to_string(d->kind) + " " + d->name + "=" + d->value + " flags " +
                           std::to_string(d->flags) + " ds " + std::to_string(d->dataSheetId));
            EXPECT_NE(d->variable, nullptr) << d->name;
        }
        EXPECT_EQ(read, (std::vector<std::string>{"25 Tide=3 flags 0 ds 9", "27 drift(x)=x * 2 + Tide flags 1 ds 9",
                                                  "28 Currents[3]=1, 2, 4 flags 0 ds 9"}));
        freeDefineValueList(in.get()->defines);
        // Both contexts outlive the lists freed here until the end of the pass, so their pointers
        // are cleared rather than left on released records.
        in.get()->defines = nullptr;
        freeDefineValueList(v);
        out.get()->defines = nullptr;
    }
}

namespace {

// A copyright clock that moves only when the wait pauses, recording each pause. A pause
// may have a message arrive part way through it, as input would.
struct FakeCopyrightClock {
    struct Pause {
        DWORD ms;
        bool untilInput;
        bool operator==(const Pause&) const = default;
    };
    // Static because the clock is handed over as two plain functions, which have no object to work
    // on. Only one FakeCopyrightClock can therefore be in use at a time, and the constructor
    // resets what an earlier one left.
    static inline DWORD tick = 0;
    static inline std::vector<Pause> pauses;
    static inline UINT arriving = 0;        // the message posted during the next pause; 0 none
    static inline DWORD arrivesAfter = 0;   // how far into that pause it arrives

    static DWORD now() { return tick; }
    static void pause(DWORD ms, bool untilInput)
    {
        pauses.push_back({ms, untilInput});
        // With a pause of 300 and a message after 50, the tick moves on by 50 and the message is
        // posted. A pause that ends on input returns there, 250 early; the other kind goes on to
        // the full 300. Clearing arriving makes the message come only once.
        if (arriving && arrivesAfter < ms) {
            tick += arrivesAfter;
            PostThreadMessageA(GetCurrentThreadId(), arriving, 0, 0);
            arriving = 0;
            if (untilInput)
                return;
            tick += ms - arrivesAfter;
            return;
        }
        tick += ms;
    }
    // Adds up the times asked for, not those that passed: a pause of 300 cut short after 50 still
    // counts as 300.
    DWORD paused() const
    {
        DWORD sum = 0;
        for (const Pause& p : pauses)
            sum += p.ms;
        return sum;
    }

    FakeCopyrightClock()
    {
        // Starts well above zero so that a test can set a start time in the past without the
        // unsigned value wrapping round.
        tick = 10000;
        pauses.clear();
        arriving = 0;
        // Static, so the address given to setCopyrightClock stays valid after the constructor
        // returns.
        static const CopyrightClock clock{now, pause};
        setCopyrightClock(&clock);
    }
    ~FakeCopyrightClock() { setCopyrightClock(nullptr); }
};

// Sets appState.startupFinished for the test's length.
struct StartupFinished {
    BOOL saved = appState.startupFinished;
    explicit StartupFinished(BOOL on) { appState.startupFinished = on; }
    ~StartupFinished() { appState.startupFinished = saved; }
};

// Removes the thread's waiting messages of that kind; true when there was one.
bool takeMessage(UINT msg)
{
    MSG m;
    bool found = false;
    // The null window makes the search include messages posted to the thread itself, which is how
    // the fake clock posts them. The loop empties the queue of this kind, so none is left for a
    // later test.
    while (PeekMessageA(&m, nullptr, msg, msg, PM_REMOVE))
        found = true;
    return found;
}

using Pause = FakeCopyrightClock::Pause;

}   // namespace

TEST(CopyrightWait, PausesOnceForTheTimeStillToWait)
{
    StartupFinished started(TRUE);
    struct Case {
        DWORD alreadyPassed;
        int delay;
        std::vector<Pause> pauses;
    } cases[] = {
        {0, 300, {{300, true}}},
        {100, 300, {{200, true}}},
        {300, 300, {}},   // the time is up already
        {500, 300, {}},
        {0, 0, {}},   // no delay set
        {0, -5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alreadyPassed << " of " << c.delay);
        FakeCopyrightClock clock;
        // Sets the start back by the time already passed. For 100 of 300 the wait began at 9900
        // and ends at 10200; the clock shows 10000, so one pause of 200 remains.
        DWORD start = clock.tick - c.alreadyPassed;
        EXPECT_FALSE(waitForCopyright(start, c.delay));
        EXPECT_EQ(clock.pauses, c.pauses);
    }
}

TEST(CopyrightWait, AKeyOrMouseButtonEndsItOtherMessagesAreDispatched)
{
    StartupFinished started(TRUE);
    for (UINT input : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
        SCOPED_TRACE(input);
        FakeCopyrightClock clock;
        clock.arriving = input;
        clock.arrivesAfter = 50;
        EXPECT_TRUE(waitForCopyright(clock.tick, 5000));
        // One pause for the whole delay, broken off by the input at 50. A second entry would mean
        // that the wait had gone on.
        EXPECT_EQ(clock.pauses, (std::vector<Pause>{{5000, true}}));
        EXPECT_FALSE(takeMessage(input)) << "the input that ended the wait is taken";
    }
    // Anything else is handled and the wait goes on for the rest of the time.
    FakeCopyrightClock clock;
    clock.arriving = WM_USER + 7;
    clock.arrivesAfter = 50;
    EXPECT_FALSE(waitForCopyright(clock.tick, 300));
    // The message ends the first pause at 50 of 300, and the wait asks for the remaining 250. The
    // full delay passes, so the result is false.
    EXPECT_EQ(clock.pauses, (std::vector<Pause>{{300, true}, {250, true}}));
    EXPECT_FALSE(takeMessage(WM_USER + 7));
}

TEST(CopyrightWait, BeforeStartUpInputIsLeftWaiting)
{
    StartupFinished starting(FALSE);
    FakeCopyrightClock clock;
    clock.arriving = WM_KEYDOWN;
    clock.arrivesAfter = 50;
    EXPECT_FALSE(waitForCopyright(clock.tick, 300));
    // Before start-up has finished the pause must not end on input, so a single pause covers the
    // full 300 even though a key arrives at 50.
    EXPECT_EQ(clock.pauses, (std::vector<Pause>{{300, false}}));
    // Shows that the key is still in the queue, and at the same time takes it out so that the next
    // test does not find it.
    EXPECT_TRUE(takeMessage(WM_KEYDOWN));
}

TEST(CopyrightWait, OnlyTheFirstSheetOfAGameSystemWaitsByDefault)
{
    DataSheetEnv env;
    HKEY key = openSettingsKey();
    // Removes a stored delay so that the default applies, which the sum below shows to be 1500.
    deleteSetting(key, mainSettingsSection, "CopyrightDelay");
    closeSettingsKey(key);
    {
        // This clock has to be gone before the next one is made: its destructor uninstalls
        // whatever clock is set, and would take out the second.
        FakeCopyrightClock clock;
        ASSERT_EQ(env.loadText(sheetOf(""), "a.cds"), 1);
        EXPECT_EQ(clock.paused(), 1500u);
    }
    FakeCopyrightClock clock;
    ASSERT_EQ(env.loadText(sheetOf(""), "b.cds"), 1);
    EXPECT_EQ(clock.paused(), 0u);
}

TEST(DataSheetFiles, ACharacterSheetsListsBecomeCategories)
{
    DataSheetEnv env;
    ASSERT_EQ(env.loadText(sheetOf("cat Gear sublist Kit memlist item \"Flint\" end end"), "base.cds"), 1);
    // The category is named by catname and not by the list, so the list Skills has to turn up as
    // Callings. Gear and its sublist Kit exist already from base.cds and must be added to.
    env.folder().write(
        "crew.chr",
        "\"Character Sheet file v. 1\"\ngamesystem Reach\nversion 273\nlevel 2\n"
        "list Gear\n  catname Gear\n  var GearTotal 0\n  item \"Lamp\" level 1 cost 3\n"
        "  sublist Kit memlist\n    item \"Wick\" level 1 cost 1\n  end cost 0\nend\n"
        "list Skills\n  catname Callings\n  var SkillTotal 0\n  item \"Ferrier\" level 1 cost 10\nend\nend\n");
    ASSERT_EQ(env.loadFile("crew.chr"), 1);
    GameSystem* gs = reach();
    Category* gear = findCategory(gs, "Gear", 1);
    ASSERT_NE(gear, nullptr);
    EXPECT_NE(findItem(gear->items, "Lamp", 0), nullptr);
    Item* kit = gear->items;
    while (kit && strcmp(kit->name, "Kit") != 0)
        kit = kit->next;
    ASSERT_NE(kit, nullptr);
    EXPECT_NE(findItem(kit->firstChild, "Wick", 0), nullptr);
    EXPECT_NE(findItem(kit->firstChild, "Flint", 0), nullptr);
    // Sorting puts equal names next to each other, so a second Kit would directly follow the
    // first.
    EXPECT_EQ(kit->next == nullptr || strcmp(kit->next->name, "Kit") != 0, true);
    Category* callings = findCategory(gs, "Callings", 1);
    ASSERT_NE(callings, nullptr);
    Item* ferrier = findItem(callings->items, "Ferrier", 0);
    ASSERT_NE(ferrier, nullptr);
    // The item now belongs to the game system, so it must not refer to a character sheet any more.
    EXPECT_EQ(ferrier->sheet, nullptr);
    DataFileEntry* record = findGameSystemDataSheet(gs, "crew.chr");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ferrier->dataSheetId, record->dataSheetId);
    // Unloading it takes its items out of the shared sublist only.
    unloadDataSheetData(gs, record->dataSheetId);
    EXPECT_EQ(findItem(kit->firstChild, "Wick", 0), nullptr);
    EXPECT_NE(findItem(kit->firstChild, "Flint", 0), nullptr);
    EXPECT_EQ(findItem(gear->items, "Lamp", 0), nullptr);
}

// Data sheets that add to one sublist (and to one inside it) file each item of theirs
// once, under each of its keywords, among what the earlier ones filed.
TEST(DataSheetRead, ItemsAddedToASharedSublistAreFiledOnce)
{
    DataSheetEnv env;
    std::vector<std::string> expected;
    for (int k = 0; k < 3; k++) {
        std::string body = "cat Gear\n  sublist Kit memlist\n";
        char line[160];
        for (int j = 0; j < 3; j++) {
            snprintf(line, sizeof line, "    item \"Kit %d%d\" cat \"Kit;Tool\"\n", j, k);
            body += line;
            // Four spaces, "item " and the opening quote make ten characters, so the name starts
            // at line + 10. Cutting to six leaves, for example, "Kit 20" for j = 2 and k = 0.
            expected.push_back(line + 10);
            expected.back().resize(6);
        }
        snprintf(line, sizeof line, "    sublist Inner memlist item \"Inner %d\" cat \"Kit\" end\n  end\n", k);
        body += line;
        expected.push_back("Inner " + std::to_string(k));
        ASSERT_EQ(env.loadText(sheetOf(body + "end\n"), ("kit" + std::to_string(k) + ".cds").c_str()), 1);
    }
    // Sorts without regard to case, the order in which the index is expected to list its items.
    // The twelve names are nine from Kit and three from Inner; an item filed twice would show as
    // an extra entry.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    KeywordIndex* index = findCategory(reach(), "Gear", 1)->keywordIndex;
    ASSERT_NE(index, nullptr);
    KeywordIterator it;
    ASSERT_TRUE(index->findItems("kit", it));
    std::vector<std::string> filedNames;
    Item* item = nullptr;
    while (KeywordIndex::nextItem(it, &item))
        filedNames.push_back(item->name);
    EXPECT_EQ(filedNames, expected);
    ASSERT_TRUE(index->findItems("tool", it));
    int tools = 0;
    while (KeywordIndex::nextItem(it, &item))
        tools++;
    // Three sheets with three items each. The items in Inner have only the keyword Kit and do not
    // count here.
    EXPECT_EQ(tools, 9);
}

// Data sheets read one after another append their items to the categories they share
// (and to a sublist they join); each read's sort merges them into the order the last one
// kept. After every read and unload the chains must be in shellSort's order with their
// positions, and a sort made to walk everything must find nothing to change.
TEST(DataSheetSorting, SheetsReadInTurnLeaveTheOrderAFullSortLeaves)
{
    DataSheetEnv env;
    // Builds sheet s with n items in Gear, a quarter as many in Packs and half as many in Spells.
    // Numbers i * 5 + s interleave the sheets, while items whose i is divisible by 11 take plain
    // i, so "Rope 11" occurs in every sheet and only its code tells the copies apart.
    auto sheetText = [](int s, int n) {
        std::string body = "cat Gear\n";
        body += "  sublist Packs memlist\n";
        for (int i = 0; i < n / 4; i++)
            body += "    item \"Pack " + std::to_string(i * 5 + s) + "\" cat \"Bag\"\n";
        body += "  end\n";
        for (int i = 0; i < n; i++) {
            // Interleaved names, now and then one that another sheet has too (another
            // case, another code) and a leading word the collator skips.
            std::string name = (i % 9 == 0 ? "The rope " : "Rope ") + std::to_string(i % 11 == 0 ? i : i * 5 + s);
            body += "  item \"" + name + "\" cat \"Tool;Rope\"" + (i % 11 == 0 ? " dsid S" + std::to_string(s) : "") +
                    "\n";
        }
        body += "end\ncat Spells\n";
        for (int i = 0; i < n / 2; i++)
            body += "  item \"Spell " + std::to_string(1000 - i * 5 - s) + "\"\n";
        body += "end\n";
        return sheetOf(body);
    };
    auto shellOrder = [](Item* first) {
        std::vector<Item*> items;
        for (Item* p = first; p; p = p->next)
            items.push_back(p);
        // Set before sorting because the comparison function receives only the two items and has
        // no parameter for the sort type. The array holds pointers, so the chain itself is not
        // changed.
        currentItemSortType = 0;
        shellSort(items.data(), items.size(), sizeof(Item*), compareItems);
        return items;
    };
    auto chainOf = [](Item* first) {
        std::vector<Item*> items;
        for (Item* p = first; p; p = p->next)
            items.push_back(p);
        return items;
    };
    // An unload takes items out without numbering the rest again: positions are looked
    // at after reads only.
    auto checkAll = [&](const char* step, bool positions = true) {
        SCOPED_TRACE(step);
        GameSystem* gs = reach();
        ASSERT_NE(gs, nullptr);
        for (Category* c = gs->categories; c; c = c->next) {
            SCOPED_TRACE(c->name);
            std::vector<Item*> expected = shellOrder(c->items);
            EXPECT_TRUE(chainOf(c->items) == expected);
            int i = 0;
            for (Item* p = c->items; p; p = p->next, i++) {
                if (positions) {
                    EXPECT_EQ(p->position, i);
                }
                if (p->kind == ITEM_SUBLIST) {
                    EXPECT_TRUE(chainOf(p->firstChild) == shellOrder(p->firstChild));
                }
            }
            // Counts an edit that did not happen, so that sortItems does not take the chain as
            // already sorted and walks all of it. The order must come out unchanged.
            c->chainEdits++;
            sortItems(&c->items, c->sort, 1, c);
            EXPECT_TRUE(chainOf(c->items) == expected);
        }
    };
    int ids[4] = {};
    for (int s = 0; s < 3; s++) {
        ASSERT_EQ(env.loadText(sheetText(s, 40 + s * 7), ("s" + std::to_string(s) + ".cds").c_str(), false, &ids[s]),
                  1);
        checkAll(("read " + std::to_string(s)).c_str());
    }
    // Takes out the middle one of three interleaved sheets, which leaves gaps all along the
    // chains. The next read then has to merge into what remains.
    unloadDataSheetData(reach(), ids[1]);
    checkAll("unloaded", false);
    ASSERT_EQ(env.loadText(sheetText(3, 33), "s3.cds", false, &ids[3]), 1);
    checkAll("read after the unload");
}
