/*
 * Writes small names files, text or binary, into a sandbox folder, loads them into a name database
 * and checks the entries, attributes, notes and search results that come out. Most tests go
 * through loadFile; one drives readSections with its own reader and one calls readTextFile
 * directly. The database hands out attribute ids, and the fixture's helpers turn these back into
 * texts so that expectations can be plain strings. Where a message is expected, it is queued in a
 * DialogSeam before the load, because the load itself raises it.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/namedatabase.h"
#include "model/namefilereader.h"
#include "names/namesfixtures.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

struct NameDatabaseTest : testing::Test {
    SettingsSandbox sandbox;
    NameDatabase db;

    std::string write(const std::string& name, const std::string& bytes)
    {
        sandbox.folder().write(name, bytes);
        return sandbox.folder().file(name);
    }
    // Keeps the order in which the entry holds its ids, so the tests pin that order too. The "<no
    // entry>" marker keeps a missing entry apart from one without attributes, which gives an empty
    // list.
    std::vector<std::string> attributesOf(const std::string& name)
    {
        std::vector<std::string> names;
        const NameEntry* entry = db.findEntry(name);
        if (!entry)
            return {"<no entry>"};
        for (int id : entry->attributes) {
            std::string text;
            db.attributeName(id, text);
            names.push_back(text);
        }
        return names;
    }
    std::vector<std::string> found(const std::vector<std::string>& first, const std::vector<std::string>& second)
    {
        std::vector<NameEntry*> result;
        db.search(first, second, result);
        std::vector<std::string> names;
        for (NameEntry* entry : result)
            names.push_back(entry->name);
        // The expectations name which entries are found, not the order in which search returns
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Ids run from 1 to attributeCount() inclusive, which leaves 0 free to mean "not found". The
    // comparison ignores case, so "female" finds "Female".
    int idOf(const std::string& attribute)
    {
        for (int id = 1; id <= db.attributeCount(); id++) {
            std::string text;
            if (db.attributeName(id, text) && lstrcmpiA(text.c_str(), attribute.c_str()) == 0)
                return id;
        }
        return 0;
    }
};

// Ids follow the first mention of an attribute: Male 1, Female 2, Elf 3, tall 4, Odd 5. The blanks
// around Beren and the empty line must not produce entries of their own.
const char kElves[] =
    "@primary Male, Female\n"
    "@notes\n"
    "Names of the river elves.\n"
    "@endnotes\n"
    "@names\n"
    "@attr Male, Elf\n"
    "Aelar, tall: a bard\n"
    "  Beren  \n"
    "\n"
    "@attr Female\n"
    ":Colon, Odd\n"
    "@endnames\n";

TEST_F(NameDatabaseTest, TextSectionsMergeEntriesAttributesAndNotesAcrossFiles)
{
    ASSERT_TRUE(db.loadFile(write("elves.names", kElves)));
    // Writes both names in other case and has no @endnames, so it covers matching without regard
    // to case as well as merging.
    ASSERT_TRUE(db.loadFile(write("more.names", "@names\n@attr Sea\nAELAR, short: a sailor\nbeREN\n")));

    EXPECT_EQ(db.entryCount(), 3u);   // Aelar, Beren, :Colon
    // Within one file the attributes of the @attr line come before those on the name's own line:
    // Male, Elf, then tall. The second file adds Sea and short behind them in the same way.
    EXPECT_EQ(attributesOf("aelar"), (std::vector<std::string>{"Male", "Elf", "tall", "Sea", "short"}));
    EXPECT_EQ(db.findEntry("Aelar")->name, "Aelar");   // as first written
    // The note is everything after the ':', its leading blank included. Notes from several files
    // are joined by a line break, with none at the end.
    EXPECT_EQ(db.findEntry("Aelar")->notes, " a bard\r\n a sailor");
    EXPECT_EQ(attributesOf("Beren"), (std::vector<std::string>{"Male", "Elf", "Sea"}));
    // A ':' in the first column belongs to the name.
    EXPECT_EQ(attributesOf(":Colon"), (std::vector<std::string>{"Female", "Odd"}));
    // The heading is the file's bare name. The second file has no notes section and so adds no
    // heading either.
    EXPECT_EQ(db.notes(), "elves.names:\r\nNames of the river elves.\r\n");
    EXPECT_TRUE(db.isPrimary(idOf("Male")));
    EXPECT_TRUE(db.isPrimary(idOf("female")));
    EXPECT_FALSE(db.isPrimary(idOf("Elf")));
    // Aelar and Beren; meeting both again in the second file must not count them twice.
    EXPECT_EQ(db.attributeNameCount(idOf("Male")), 2);
    EXPECT_EQ(db.attributeNameCount(idOf("Sea")), 2);
}

TEST_F(NameDatabaseTest, AnAttributeFirstMetAsSecondaryStaysSecondary)
{
    // Elf comes in through an @attr line and Dwarf through a name's own line; either way the
    // attribute is secondary from then on. A later @primary marks only attributes it introduces
    // itself, here Human.
    ASSERT_TRUE(db.loadFile(write("a.names", "@names\n@attr Elf\nAelar\nBeren, Dwarf\n@endnames\n")));
    ASSERT_TRUE(db.loadFile(write("b.names", "@primary Elf, Dwarf, Human\n@names\n")));
    EXPECT_FALSE(db.isPrimary(idOf("Elf")));
    EXPECT_FALSE(db.isPrimary(idOf("Dwarf")));
    EXPECT_TRUE(db.isPrimary(idOf("Human")));
}

TEST_F(NameDatabaseTest, BadDirectivesFailTheReadAndKeepWhatCameBefore)
{
    struct Case {
        const char* text;
        const char* message;
        const char* kept;   // a name read before the error, or null
    } cases[] = {
        {"@primary\nx\n", "Primary attributes missing (line 1)\n", nullptr},
        {"@primary A\n\n@Bogus words\n", "Unknown directive: @Bogus (line 3)", nullptr},
        {"@names\nKeep\n@zap it\nLost\n", "Unrecognized directive: @zap it\n", "Keep"},
        {"@names\nKeep\n$$zap x;\nLost\n", "Unknown directive: zap", "Keep"},
        {"@names\nKeep\n$$include gone.names;\nLost\n", "Unable to open include file gone.names", "Keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one file name, and entries kept from an earlier case would still be
        // found, so each gets its own database.
        NameDatabase fresh;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_FALSE(fresh.loadFile(write("bad.names", c.text)));
        // Stops here if no message came, since the next line reads the first one.
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
        if (c.kept) {
            EXPECT_NE(fresh.findEntry(c.kept), nullptr);
        }
        // Lost stands after the bad line, so finding it would mean that reading went on past the
        // error.
        EXPECT_EQ(fresh.findEntry("Lost"), nullptr);
    }
}

TEST_F(NameDatabaseTest, AHeaderLineThatIsNoDirectiveIsGivenBackToTheCaller)
{
    std::string path = write("rules.names", "@primary A\n\n<rule> = x;\nnext\n");
    NameFileReader reader(db);
    ASSERT_TRUE(reader.open(path));
    // A line that is no directive ends the sections without being an error. It may belong to
    // whatever the caller reads next, such as a rule, so it must not be swallowed.
    EXPECT_TRUE(db.readSections(reader));
    std::string line;
    // Given back without its line end, then the rest of the file.
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "<rule> = x;next");
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_NE(idOf("A"), 0);
}

TEST_F(NameDatabaseTest, ANameListWithoutEndnamesEndsAtTheEndOfTheFile)
{
    // The last line has no line end either; Two must still become an entry and take the attribute
    // of the @attr line.
    EXPECT_TRUE(db.loadFile(write("open.names", "@names\n@attr A\nOne\nTwo")));
    EXPECT_EQ(attributesOf("Two"), (std::vector<std::string>{"A"}));
}

TEST_F(NameDatabaseTest, AMissingFileIsReported)
{
    DialogSeam seam;
    seam.expectMessage("Can't open input file: ").press(IDOK);
    EXPECT_FALSE(db.readTextFile(sandbox.folder().file("none.names")));
}

TEST_F(NameDatabaseTest, SearchNeedsOneAttributeOfEachListGiven)
{
    // Attributes within one list are alternatives, while the two lists must both be met: Female
    // with Elf or Dwarf leaves Cara, as Dana is only Human. An empty list sets no condition, but
    // two empty lists find nothing. An unknown attribute is not ignored, or Male with Nobody would
    // give Aelar and Beren.
    ASSERT_TRUE(db.loadFile(write("s.names",
                                  "@primary Male, Female\n@names\n"
                                  "Aelar, Male, Elf\nBeren, Male, Dwarf\nCara, Female, Elf\n"
                                  "Dana, Female, Human\nEdda, Sea\n")));
    struct Case {
        std::vector<std::string> first, second, expected;
    } cases[] = {
        {{"Male"}, {}, {"Aelar", "Beren"}},
        {{"Male", "Female"}, {}, {"Aelar", "Beren", "Cara", "Dana"}},
        {{"Female"}, {"Elf", "Dwarf"}, {"Cara"}},
        {{}, {"elf"}, {"Aelar", "Cara"}},
        {{}, {}, {}},
        {{"Nobody"}, {}, {}},
        {{"Male"}, {"Nobody"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.first) + " / " + testing::PrintToString(c.second));
        EXPECT_EQ(found(c.first, c.second), c.expected);
    }
}

TEST_F(NameDatabaseTest, OneFileIsReadOnceHoweverItsPathIsSpelled)
{
    std::string path = write("once.names", "@names\nAelar:note\n");
    std::string other = path;
    // Same file, spelled with forward slashes and in capitals.
    std::replace(other.begin(), other.end(), '\\', '/');
    CharUpperBuffA(&other[0], (DWORD)other.size());
    ASSERT_TRUE(db.loadFile(path));
    ASSERT_TRUE(db.loadFile(other));
    // A bare name is looked up in the source directory: the same file again.
    ASSERT_TRUE(db.loadFile("once.names"));
    // Notes of one entry are joined across files, so a second read would show up here as a longer
    // note.
    EXPECT_EQ(db.findEntry("Aelar")->notes, "note");
}

TEST_F(NameDatabaseTest, IdsStayValidOverManyReloads)
{
    // Each load brings four attributes, so ids that went on counting across clear() would reach
    // 48000 after 12000 rounds, past the range of a signed 16-bit number. They must start at 1
    // again each time. clear() must also forget that this path was read, or the next load would
    // skip it and X would be missing.
    std::string path = write("ids.names", "@primary A, B, C\n@names\nX, A, D\n");
    for (int cycle = 0; cycle < 12000; cycle++) {
        db.clear();
        ASSERT_TRUE(db.loadFile(path));
    }
    EXPECT_EQ(db.attributeCount(), 4);
    EXPECT_EQ(idOf("A"), 1);
    EXPECT_EQ(attributesOf("X"), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(found({"A"}, {}), (std::vector<std::string>{"X"}));
}

// The attribute bytes of an entry are record numbers counted from 1: "\x01\x03" gives Aelar Male
// and Elf, and "\x02" gives Cara Female. The first primaryCount records are the primary ones, here
// Male and Female. A single zero byte closes the name block.
BinaryNamesFile sampleBinary()
{
    BinaryNamesFile file;
    file.records = {"Male", "Female", "Elf"};
    file.primaryCount = 2;
    file.nameBlock = BinaryNamesFile::entry("Aelar", "\x01\x03", "a bard") +
                     BinaryNamesFile::entry("Cara", "\x02", "") + std::string(1, '\0');
    file.notes = "From the old rolls.";
    return file;
}

TEST_F(NameDatabaseTest, ABinaryFileGivesAttributesNamesAndNotes)
{
    std::string path = write("rolls.nam", sampleBinary().bytes());
    EXPECT_TRUE(isBinaryNamesFile(path));
    ASSERT_TRUE(db.loadFile(path));
    EXPECT_EQ(attributesOf("Aelar"), (std::vector<std::string>{"Male", "Elf"}));
    EXPECT_EQ(db.findEntry("Aelar")->notes, "a bard");
    EXPECT_EQ(attributesOf("cara"), (std::vector<std::string>{"Female"}));
    EXPECT_EQ(db.findEntry("Cara")->notes, "");
    EXPECT_TRUE(db.isPrimary(idOf("Female")));
    EXPECT_FALSE(db.isPrimary(idOf("Elf")));
    // Same heading as for a text file, but the notes are taken as stored, with no line break added
    // at the end.
    EXPECT_EQ(db.notes(), "rolls.nam:\r\nFrom the old rolls.");
}

TEST_F(NameDatabaseTest, OnlyTheNMKBMagicMakesABinaryFile)
{
    BinaryNamesFile file = sampleBinary();
    file.magic = "NMKA";
    std::string path = write("other.nam", file.bytes());
    EXPECT_FALSE(isBinaryNamesFile(path));
    // The magic is right, but five bytes are too few for a binary names file.
    EXPECT_FALSE(isBinaryNamesFile(write("short.nam", "NMKB\x05")));
    // Read as text instead: its first line is no directive, so nothing is taken.
    EXPECT_TRUE(db.loadFile(path));
    EXPECT_EQ(db.entryCount(), 0u);
}

TEST_F(NameDatabaseTest, DamagedBinaryFilesAreRefusedOrReadOnlyWithinTheirBounds)
{
    auto withVersion4 = [] {
        BinaryNamesFile f = sampleBinary();
        f.version = 4;
        return f;
    };
    // Applies one change to a new copy of the sample, so that a case's result can be put down to
    // that change alone.
    auto with = [](auto change) {
        BinaryNamesFile f = sampleBinary();
        change(f);
        return f;
    };
    // Attributes are read first, then names, then notes, and what was read before an error stays:
    // a bad notes size still leaves Aelar with Male and Elf, a bad name size leaves no entry.
    // Damage without a message is skipped over. With three records, the attribute bytes 200 and 4
    // name nothing and only 1 counts, which leaves Male.
    struct Case {
        const char* label;
        BinaryNamesFile file;
        const char* message;              // null: read successfully
        std::vector<std::string> aelar;   // Aelar's attributes afterwards ({} for no entry)
    } cases[] = {
        {"version 4", withVersion4(), "is not compatible with this version of the application", {}},
        {"no records", with([](BinaryNamesFile& f) { f.recordCount = 0; }), "Error reading attribute list", {}},
        {"negative record count",
         with([](BinaryNamesFile& f) { f.recordCount = -5; }),
         "Error reading attribute list",
         {}},
        {"records past the end",
         with([](BinaryNamesFile& f) { f.recordCount = 3000; }),
         "Error reading attribute list",
         {}},
        {"record offset past the end",
         with([](BinaryNamesFile& f) { f.recordOffset = 100000; }),
         "Error reading attribute list",
         {}},
        {"name block past the end",
         with([](BinaryNamesFile& f) { f.namesSize = 100000; }),
         "Error reading name list",
         {}},
        {"negative name size", with([](BinaryNamesFile& f) { f.namesSize = -1000; }), "Error reading name list", {}},
        {"notes past the end",
         with([](BinaryNamesFile& f) { f.notesSize = 100000; }),
         "Error reading notes",
         {"Male", "Elf"}},
        {"attribute bytes naming no record",
         with([](BinaryNamesFile& f) { f.nameBlock = BinaryNamesFile::entry("Aelar", "\xC8\x04\x01", "") + '\0'; }),
         nullptr,
         {"Male"}},
        {"a last entry without its terminators",
         with([](BinaryNamesFile& f) {
             // The length is given because the text holds a zero byte and would otherwise end at
             // "Cut". The five bytes are the name, its terminator and one attribute, after which
             // the block simply stops.
             f.nameBlock = BinaryNamesFile::entry("Aelar", "\x01", "") + std::string("Cut\0\x02", 5);
         }),
         nullptr,
         {"Male"}},
        {"primary count beyond the records",
         with([](BinaryNamesFile& f) { f.primaryCount = 30000; }),
         nullptr,
         {"Male", "Elf"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        NameDatabase fresh;
        DialogSeam seam;
        if (c.message)
            seam.expectMessage(c.message).press(IDOK);
        // Works both ways: a case with a message must fail, one without must load.
        EXPECT_EQ(fresh.loadFile(write("damaged.nam", c.file.bytes())), c.message == nullptr);
        const NameEntry* aelar = fresh.findEntry("Aelar");
        std::vector<std::string> names;
        // A missing entry gives an empty list and so no rounds, which matches the {} of the table.
        for (int id : aelar ? aelar->attributes : std::vector<int>{}) {
            std::string text;
            // An id kept for a record that does not exist would fail here.
            EXPECT_TRUE(fresh.attributeName(id, text));
            names.push_back(text);
        }
        EXPECT_EQ(names, c.aelar);
        EXPECT_EQ(fresh.findEntry("Cut"), nullptr);
    }
}

TEST_F(NameDatabaseTest, ARecordWithoutTerminatorEndsAtItsThirtyFirstCharacter)
{
    BinaryNamesFile file = sampleBinary();
    // Replaces Elf, the third record, which Aelar's attribute byte 3 points at. With 32 characters
    // there is no room for a terminator, and 31 of them are kept.
    file.records[2] = std::string(32, 'Q');
    ASSERT_TRUE(db.loadFile(write("long.nam", file.bytes())));
    EXPECT_EQ(attributesOf("Aelar"), (std::vector<std::string>{"Male", std::string(31, 'Q')}));
}

TEST_F(NameDatabaseTest, AttributeListsFillTheTwoListBoxes)
{
    ASSERT_TRUE(db.loadFile(write("l.names", kElves)));
    // Both list boxes have no parent that would destroy them, so the test does it at the end.
    // LBS_SORT puts the rows in alphabetical order, whatever the order of the ids.
    HWND primary = CreateWindowA("LISTBOX", "", LBS_SORT | LBS_HASSTRINGS, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND secondary = CreateWindowA("LISTBOX", "", LBS_SORT | LBS_HASSTRINGS, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
    db.fillAttributeLists(primary, secondary);
    // Shows each row as text=id, because the attribute's id travels as the row's item data.
    // LB_GETTEXT is given no buffer size, so the attributes used here must stay shorter than 64
    // characters.
    auto rows = [](HWND list) {
        std::vector<std::string> out;
        for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
            char text[64];
            SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
            out.push_back(text + std::string("=") + std::to_string(SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0)));
        }
        return out;
    };
    EXPECT_EQ(rows(primary), (std::vector<std::string>{"Female=2", "Male=1"}));
    EXPECT_EQ(rows(secondary), (std::vector<std::string>{"Elf=3", "Odd=5", "tall=4"}));
    DestroyWindow(primary);
    DestroyWindow(secondary);
}

}   // namespace
