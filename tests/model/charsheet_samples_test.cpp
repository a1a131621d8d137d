// The template and the two characters of the sample game system in samples/: each is
// what our writer makes of a short draft read through the character sheet reader (with
// the Glasswater data sheet loaded), and each opens with its items and totals. Run with
// RW_REGENERATE_SAMPLES=1 to write the files again from the drafts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "charsheettesting.h"
#include "datasheetenv.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/gamesysteminfo.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "services/numformat.h"

namespace {

std::string sourceRoot()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".");
}

std::string samplePath(const std::string& name) { return sourceRoot() + "/samples/Glasswater/" + name; }

// The source directory is samples/, where the game system's description sends the
// search for its data sheets to samples/Glasswater; data sheets load when a sheet names
// them.
class SampleEnv {
public:
    SampleEnv()
    {
        sourceDirectory = sourceRoot() + "\\samples";
        loadGameSystemInfoFiles();
    }
    DataSheetEnv env;
};

// The Attributes dialog every sample has: the barge's name, the three attributes as
// fields the user edits, each with a pair of spin buttons whose scripts step it within
// the range the dialog's check allows, and the totals that follow from them.
std::string attributesDialog(const char* loc, const char* barge, int strength, int memory, int nerve)
{
    std::string d = "dialog Attributes 240 130\n";
    d += std::string("loc ") + loc + "\n";
    d += "defcheckexp \"x >= 0 and x <= 9\"\n"
         "defcheckmsg \"A crew member's attribute runs from 0 to 9.\"\n"
         "text \"Barge\" 10 12 60 14 left\n";
    d += std::string("edittext \"") + barge + "\" 75 9 155 20 Barge\n";
    const struct {
        const char* name;
        int value;
        int y;
    } rows[] = {{"Strength", strength, 40}, {"Memory", memory, 68}, {"Nerve", nerve, 96}};
    for (const auto& r : rows) {
        char line[400];
        snprintf(line, sizeof line,
                 "text \"%s\" 10 %d 60 14 left\n"
                 "editvar \"%d\" 75 %d 34 22 default \"2\" %s\n"
                 "button \"\" 109 %d 16 11 %sUp \"Attributes.%s = min($@%s + 1, 9);\" \"spin-up.bmp\" \"\"\n"
                 "button \"\" 109 %d 16 11 %sDown \"Attributes.%s = max($@%s - 1, 0);\" \"spin-down.bmp\" \"\"\n",
                 r.name, r.y + 3, r.value, r.y, r.name, r.y, r.name, r.name, r.name, r.y + 11, r.name, r.name, r.name);
        d += line;
    }
    d += "text \"Mettle\" 145 43 55 14 left\n"
         "formula \"Strength + Memory + Nerve\" 200 43 30 14 right Mettle\n"
         "text \"Can carry\" 145 71 55 14 left\n"
         "formula \"Strength * 3\" 200 71 30 14 right Carry\n"
         "text \"To spare\" 145 99 55 14 left\n"
         "formula \"Strength * 3 - GearWeight\" 200 99 30 14 right Spare\n"
         "end\n";
    return d;
}

// The Main dialog every sample opens with: the character's name large and bold, its
// attributes beside the totals it owes and carries, each named by a label with its number
// right-aligned in a column after it, all in a font a reader takes in at a glance.
std::string mainDialog(const char* name)
{
    std::string d =
        "dialog Main 320 186\n"
        "loc 430 10\n"
        "open\n"
        "font \"Tahoma\" 10\n"
        "fontlist 1 font \"Tahoma\" 270 end end\n";
    d += std::string("begin edittext \"") + name + "\" 10 8 300 28 Name fontindex 1 end\n";
    d += "text \"Glasswater crew member\" 10 42 300 18 left\n"
         "groupbox \"Attributes\" 10 66 145 110\n"
         "text \"Strength\" 22 88 90 18 left\n"
         "formula \"Strength\" 115 88 30 18 right StrengthShown\n"
         "text \"Memory\" 22 110 90 18 left\n"
         "formula \"Memory\" 115 110 30 18 right MemoryShown\n"
         "text \"Nerve\" 22 132 90 18 left\n"
         "formula \"Nerve\" 115 132 30 18 right NerveShown\n"
         "text \"Mettle\" 22 154 90 18 left\n"
         "formula \"Mettle\" 115 154 30 18 right MettleShown\n"
         "groupbox \"Totals\" 165 66 145 110\n"
         "text \"Beads owed\" 177 88 90 18 left\n"
         "formula \"CallingBeads + CharmBeads\" 270 88 30 18 right BeadsOwed\n"
         "text \"Load\" 177 110 90 18 left\n"
         "formula \"GearWeight\" 270 110 30 18 right Load\n"
         "end\n";
    return d;
}

const std::string kTemplateDraft =
    "\"Character Sheet file v. 1\"\n"
    "gamesystem Glasswater\n"
    "description \"A river-barge crew member of the Drowned Delta\"\n"
    "sheettype \"River crew\"\n"
    "version 273\n"
    "level 2\n"
    "datafile glasswater.cds end\n"
    "template crew.cst\n"
    "list Callings catname Callings var CallingBeads 0 loc 10 10 200 120 end\n"
    "list Gear catname Gear var GearWeight 0 costprompt Weight loc 220 10 200 160 end\n"
    "list Charms catname Charms var CharmBeads 0 loc 10 140 200 100 end\n" +
    mainDialog("") + attributesDialog("430 235", "", 2, 2, 2) + "end\n";

const std::string kWrenDraft =
    "\"Character Sheet file v. 1\"\n"
    "gamesystem Glasswater\n"
    "sheettype \"River crew\"\n"
    "version 273\n"
    "level 2\n"
    "info notes \"Wren Tallow poles the barge Heron's Rest.\" created \"05/02/2026 18:40:00\" end\n"
    "datafile glasswater.cds end\n"
    "template crew.cst\n"
    "list Callings catname Callings var CallingBeads 0 loc 10 10 200 120\n"
    "  item \"Ferrier\" cat \"Calling;Strength\" prereq \"$Strength >= 2\" level \"1\" cost 10\n"
    "end\n"
    "list Gear catname Gear var GearWeight 0 costprompt Weight loc 220 10 200 160\n"
    "  item \"Cork Vest\" cat \"Armor\" level \"1\" cost 4\n"
    "  item \"Mooring Line\" cat \"Tool\" level \"1\" cost 1\n"
    "  item \"Pole Hook\" cat \"Tool;Reach\" level \"1\" cost 3\n"
    "end\n"
    "list Charms catname Charms var CharmBeads 0 loc 10 140 200 100\n"
    "  item \"Eel Tooth\" cat \"Charm\" level \"1\" cost 2\n"
    "end\n" +
    mainDialog("Wren Tallow") + attributesDialog("430 235", "Heron's Rest", 3, 1, 2) + "end\n";

const std::string kOskarDraft =
    "\"Character Sheet file v. 1\"\n"
    "gamesystem Glasswater\n"
    "sheettype \"River crew\"\n"
    "version 273\n"
    "level 2\n"
    "info notes \"Oskar Reedmarsh reads the memory-glass for the crew.\" created \"05/02/2026 18:55:00\" end\n"
    "datafile glasswater.cds end\n"
    "template crew.cst\n"
    "list Callings catname Callings var CallingBeads 0 loc 10 10 200 120\n"
    "  item \"Glassreader\" cat \"Calling;Memory\" prereq \"$Memory >= 2\" level \"1\" cost 12\n"
    "end\n"
    "list Gear catname Gear var GearWeight 0 costprompt Weight loc 220 10 200 160\n"
    "  sublist \"Glass Case\" memlist\n"
    "    item \"Listening Horn\" cat \"Tool;Glass\" level \"1\" cost 1\n"
    "    item \"Padded Box\" cat \"Container\" level \"1\" cost 1\n"
    "  end cost 2\n"
    "  item \"Tide Lamp\" cat \"Light;Tool\" level \"1\" cost 2\n"
    "end\n"
    "list Charms catname Charms var CharmBeads 0 loc 10 140 200 100\n"
    "  item \"Heron Feather\" cat \"Charm;Rare\" level \"1\" cost 5\n"
    "  item \"Eel Tooth\" cat \"Charm\" level \"1\" cost 2\n"
    "end\n" +
    mainDialog("Oskar Reedmarsh") + attributesDialog("430 235", "Heron's Rest", 1, 3, 2) + "end\n";

struct Sample {
    const char* file;
    const std::string& draft;
    int kind;
};
const Sample samples[] = {
    {"crew.cst", kTemplateDraft, FILE_TEMPLATE},
    {"wren-tallow.chr", kWrenDraft, FILE_CHARSHEET},
    {"oskar-reedmarsh.chr", kOskarDraft, FILE_CHARSHEET},
};

// Opens a sample file as the program does; null after a failed read.
Sheet* openSample(const Sample& s)
{
    Sheet* sheet = newSheetRecord(s.file, s.kind);
    std::string path = samplePath(s.file);
    snprintf(sheet->path, sizeof sheet->path, "%s", path.c_str());
    sheet->io.handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (sheet->io.handle == INVALID_HANDLE_VALUE) {
        free(sheet);
        return nullptr;
    }
    int ok = readCharsheetFile(sheet);
    CloseHandle(sheet->io.handle);
    sheet->io.handle = nullptr;
    if (!ok) {
        freeSheet(sheet);
        return nullptr;
    }
    return sheet;
}

std::string evaluate(Sheet* sheet, const char* expression)
{
    ExprValue value{};
    if (parseExp(sheet->symbols, expression, &value) != 0)
        return "<error>";
    std::string text;
    formatValueString(value, text);
    freeValue(value);
    return text;
}

const SheetList* listNamed(const Sheet* sheet, const char* name)
{
    for (int i = 0; i < sheet->listCount; i++)
        if (strcmp(sheet->lists[i].name, name) == 0)
            return &sheet->lists[i];
    return nullptr;
}

}   // namespace

TEST(SampleSheets, AreWhatTheWriterMakesOfTheirDrafts)
{
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        std::string generated;
        {
            SampleEnv env;
            SheetHolder sheet(readSheetBytes(s.draft, s.file, s.kind));
            ASSERT_TRUE(sheet);
            int r = -1;
            generated = writeSheetBytes(sheet.get(), false, &r);
            ASSERT_EQ(r, 0);
        }
        std::string path = samplePath(s.file);
        if (getenv("RW_REGENERATE_SAMPLES")) {
            HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(f, generated.data(), (DWORD)generated.size(), &written, nullptr);
            CloseHandle(f);
        }
        EXPECT_EQ(readWholeFile(path), generated) << "run the tests with RW_REGENERATE_SAMPLES=1 to write it again";
    }
}

TEST(SampleSheets, OpenWithTheirDataSheetItemsAndTotals)
{
    struct Expected {
        const char* list;
        const char* item;   // an item the list holds (searched in sublists too)
        double total;
    };
    const struct {
        int sample;
        Expected lists[3];
        const char* beadsOwed;
        const char* strength;
        const char* spare;   // what the strength carries beyond the gear
        const char* barge;
        const char* name;
    } cases[] = {
        {0, {{"Callings", nullptr, 0}, {"Gear", nullptr, 0}, {"Charms", nullptr, 0}}, "0", "2", "6", "", ""},
        {1,
         {{"Callings", "Ferrier", 10}, {"Gear", "Pole Hook", 8}, {"Charms", "Eel Tooth", 2}},
         "12",
         "3",
         "1",
         "Heron's Rest",
         "Wren Tallow"},
        {2,
         {{"Callings", "Glassreader", 12}, {"Gear", "Listening Horn", 4}, {"Charms", "Heron Feather", 7}},
         "19",
         "1",
         "-1",
         "Heron's Rest",
         "Oskar Reedmarsh"},
    };
    for (const auto& c : cases) {
        const Sample& s = samples[c.sample];
        SCOPED_TRACE(s.file);
        SampleEnv env;
        SheetHolder sheet(openSample(s));
        ASSERT_TRUE(sheet);
        // Opening it loaded the data sheet it names into its game system.
        ASSERT_NE(sheet->gameSystem, nullptr);
        EXPECT_STREQ(sheet->gameSystem->name, "Glasswater");
        ASSERT_NE(findLoadedDataSheet("glasswater.cds", nullptr), nullptr);
        EXPECT_NE(findItem(findCategory(sheet->gameSystem, "Gear", 1)->items, "Tide Lamp", 0), nullptr);
        for (const Expected& e : c.lists) {
            SCOPED_TRACE(e.list);
            const SheetList* list = listNamed(sheet.get(), e.list);
            ASSERT_NE(list, nullptr);
            if (e.item)
                EXPECT_NE(findItem(list->items, e.item, 0), nullptr);
            else
                EXPECT_EQ(list->items, nullptr);
            EXPECT_DOUBLE_EQ(list->total, e.total);
        }
        EXPECT_EQ(evaluate(sheet.get(), "BeadsOwed"), c.beadsOwed);
        // The attributes are the Attributes dialog's fields, the totals follow them.
        EXPECT_EQ(evaluate(sheet.get(), "Strength"), c.strength);
        EXPECT_EQ(evaluate(sheet.get(), "Mettle"), "6");
        EXPECT_EQ(evaluate(sheet.get(), "Spare"), c.spare);
        ASSERT_EQ(sheet->dialogCount, 2);
        EXPECT_STREQ(sheet->dialogs[1].title, "Attributes");
        DlgItem* barge = findDlgItemByName(&sheet->dialogs[1], "Barge");
        ASSERT_NE(barge, nullptr);
        EXPECT_STREQ(barge->value ? barge->value : "", c.barge);
        // The Main dialog names the character and reads the attributes it shows.
        EXPECT_STREQ(sheet->dialogs[0].title, "Main");
        DlgItem* name = findDlgItemByName(&sheet->dialogs[0], "Name");
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->value ? name->value : "", c.name);
        EXPECT_EQ(evaluate(sheet.get(), "StrengthShown"), c.strength);
        EXPECT_EQ(evaluate(sheet.get(), "MettleShown"), "6");
        EXPECT_EQ(evaluate(sheet.get(), "Load"), evaluate(sheet.get(), "GearWeight"));
        // The data sheet's defines reached the sheet.
        EXPECT_EQ(evaluate(sheet.get(), "drift(1)"), "5");
    }
}
