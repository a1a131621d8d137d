/*
 * Checks three readers of line-based text files: cached lookup of text by key, entries grouped in
 * sections, and lists with comments stripped. The keyed tests write files into a sandbox folder,
 * look up entries by bare file name and compare both the text and the state of the cache, which
 * outlives a single test. They set up the sandbox first and empty the cache next, before the first
 * lookup. The other two readers are local objects opened by path, so their tests need no cache
 * handling.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/keyedfile.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "support/filetestutil.h"

namespace {

// The keyed text cache is program-wide: every test starts and ends with it empty.
struct KeyedCacheGuard {
    KeyedCacheGuard() { closeTextSectionFiles(); }
    // The tests declare the guard after the sandbox, so it is destroyed first and the cached files
    // are closed before the sandbox goes away.
    ~KeyedCacheGuard() { closeTextSectionFiles(); }
};

std::string text(const char* file, const char* key)
{
    // The marker tells a lookup that sets an empty string from one that leaves the output
    // untouched.
    std::string out = "<unset>";
    extractTextSection(out, nullptr, file, key);
    return out;
}

// Moves the last write time of an existing file forward. It returns void because ASSERT_NE needs
// that; a failed assertion leaves this helper only, and the calling test goes on.
void setModified(const std::string& path, DWORD secondsLater)
{
    // The share flags let this open succeed while another handle still has the file open for
    // reading or writing.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME ft;
    GetFileTime(h, nullptr, nullptr, &ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // FILETIME counts units of 100 nanoseconds, so one second is 10,000,000 units and 5 seconds
    // add 50,000,000. Adding through the 64-bit member carries from the low half into the high
    // half.
    t.QuadPart += (ULONGLONG)secondsLater * 10000000ull;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

}   // namespace

TEST(KeyedTextFile, EntriesFromTheFixture)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    sandbox.folder().write("rules.txt", readWholeFile(fixturePath("lookups", "rules.txt")));
    // A missing key and an entry with no text could both give an empty string, so existence is
    // checked separately from the text.
    struct Case {
        const char* key;
        const char* expected;
        bool exists;
    } cases[] = {
        // Leading empty lines dropped, a later empty line kept, no line end after the last.
        {"Sword", "A long blade.\r\nSharp on both edges.\r\n", true},
        {"sword", "A long blade.\r\nSharp on both edges.\r\n", true},   // keys ignore case; first entry counts
        {"SHIELD", "A round shield.", true},                            // key line trimmed
        {"Last", "Final text", true},                                   // no line end at the end of the file
        {"missing", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text("rules.txt", c.key), c.expected);
        EXPECT_EQ(textSectionExists(nullptr, "RULES.TXT", c.key), c.exists);
    }
    EXPECT_EQ(cachedTextSectionFileCount(), 1);   // names compare without regard to case
}

TEST(KeyedTextFile, FirstThreeLinesAndMissingFiles)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    // The first line sets the separator, the second is a key and the third its text, which makes
    // this the shortest file with one complete entry.
    sandbox.folder().write("small.txt", "--\nkey\ntext line\n");
    EXPECT_EQ(text("small.txt", "key"), "text line");
    EXPECT_EQ(text("none.txt", "key"), "");
    EXPECT_EQ(getTextSectionFile(nullptr, "none.txt"), nullptr);
    EXPECT_EQ(getTextSectionFile(nullptr, ""), nullptr);

    // An empty file is not cached, so it is looked for again and seen once it has content.
    sandbox.folder().write("empty.txt", "");
    EXPECT_EQ(getTextSectionFile(nullptr, "empty.txt"), nullptr);
    // Only small.txt counts here; the lookups of none.txt and empty.txt left nothing behind.
    EXPECT_EQ(cachedTextSectionFileCount(), 1);
    sandbox.folder().write("empty.txt", "--\nnow\nthere\n");
    EXPECT_EQ(text("empty.txt", "now"), "there");
}

TEST(KeyedTextFile, FoundAlongTheGameSystemsSearchPath)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    freeGameSystems();
    GameSystem* gs = findGameSystem("Keyed", &gameSystems);
    ASSERT_NE(gs, nullptr);
    gs->searchPath = _strdup("keyed");
    // Both files hold the same key with different text, so the result shows which folder was used.
    sandbox.folder().write("keyed\\lore.txt", "~\nDragon\nOld and wise.\n");
    sandbox.folder().write("lore.txt", "~\nDragon\nFrom the source folder.\n");
    Sheet sheet{};
    sheet.gameSystem = gs;
    std::string out;
    extractTextSection(out, &sheet, "lore.txt", "dragon");
    EXPECT_EQ(out, "Old and wise.");
    // The two lookups use the same file name, so the cache is emptied to make the second one
    // search again.
    closeTextSectionFiles();
    extractTextSection(out, nullptr, "lore.txt", "dragon");   // no sheet: the source folder
    EXPECT_EQ(out, "From the source folder.");
    freeGameSystems();
}

TEST(KeyedTextFile, LookupsReadNoFurtherThanNeeded)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    std::string body = "#\n";
    for (int i = 0; i < 100; ++i)
        body += "k" + std::to_string(i) + "\nline a\nline b\n#\n";
    body += "end\nlast\n";
    sandbox.folder().write("big.txt", body);

    TextSectionFile* file = getTextSectionFile(nullptr, "big.txt");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->isOpen());
    // Opening may already read lines, so the count is compared with this starting value and not
    // with zero.
    long afterOpen = file->linesRead();
    std::string out;
    ASSERT_TRUE(file->getText(out, "k1"));
    EXPECT_EQ(out, "line a\r\nline b");
    EXPECT_LT(file->linesRead() - afterOpen, 20);   // near the start: the rest is not read

    long before = file->linesRead();
    EXPECT_FALSE(file->hasKey("nothing"));   // scans to the end once
    EXPECT_GT(file->linesRead() - before, 300);
    before = file->linesRead();
    EXPECT_FALSE(file->hasKey("other"));   // nothing more to read
    EXPECT_TRUE(file->hasKey("k50"));      // known by now
    EXPECT_EQ(file->linesRead(), before);

    ASSERT_TRUE(file->getText(out, "k99"));
    EXPECT_EQ(out, "line a\r\nline b");
}

TEST(KeyedTextFile, RewritesBetweenLookupsAreSeen)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    TempFolder& folder = sandbox.folder();
    folder.write("notes.txt", "==\nalpha\nfirst text\n==\nbeta\nsecond\n");
    EXPECT_EQ(text("notes.txt", "beta"), "second");

    // Another size: the new entries are found.
    folder.write("notes.txt", "==\ngamma\nthird\n==\nalpha\nrewritten first\n");
    EXPECT_EQ(text("notes.txt", "gamma"), "third");
    EXPECT_EQ(text("notes.txt", "alpha"), "rewritten first");

    // The same size with other contents and a new time: never the stale text.
    std::string sameSize = "==\nalpha\nREWRITTEN FIRST\n==\ngamma\nthird\n";
    // Both contents are 40 bytes long. If the sizes differed, the size alone could reveal the
    // rewrite and the changed time would go untested.
    ASSERT_EQ(sameSize.size(), std::string("==\ngamma\nthird\n==\nalpha\nrewritten first\n").size());
    folder.write("notes.txt", sameSize);
    // Two writes in quick succession can carry the same time, so the difference is forced.
    setModified(folder.file("notes.txt"), 5);
    EXPECT_EQ(text("notes.txt", "alpha"), "REWRITTEN FIRST");
    EXPECT_EQ(text("notes.txt", "gamma"), "third");

    // A rewrite with another separator line.
    folder.write("notes.txt", "%%\nalpha\nunder a new separator\n%%\ndelta\nfourth\n");
    // The separator must be taken again from the new first line; with the old "==" no entry would
    // be split off.
    EXPECT_EQ(text("notes.txt", "delta"), "fourth");
    EXPECT_EQ(text("notes.txt", "alpha"), "under a new separator");
}

TEST(KeyedTextFile, CacheHoldsFourAndDropsTheOldestOpened)
{
    SettingsSandbox sandbox;
    KeyedCacheGuard guard;
    for (int i = 1; i <= 5; ++i)
        sandbox.folder().write("f" + std::to_string(i) + ".txt", "*\nk\nfile " + std::to_string(i) + "\n");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(text(("f" + std::to_string(i) + ".txt").c_str(), "k"), "file " + std::to_string(i));
    EXPECT_EQ(text("f1.txt", "k"), "file 1");   // used last, still the oldest opened
    EXPECT_EQ(cachedTextSectionFileCount(), 4);

    // Opening a fifth file drops f1, although it was just read. If the last use counted, f2 would
    // go instead and f1 would still be listed.
    EXPECT_EQ(text("f5.txt", "k"), "file 5");
    // The loop below reads names by index 0 to 3, so the test stops here if there are not four.
    ASSERT_EQ(cachedTextSectionFileCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(cachedTextSectionFileName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"f2.txt", "f3.txt", "f4.txt", "f5.txt"}));

    closeTextSectionFiles();
    EXPECT_EQ(cachedTextSectionFileCount(), 0);
    // A closed cache lets the file be deleted and is filled again on demand.
    EXPECT_TRUE(DeleteFileA(sandbox.folder().file("f2.txt").c_str()));
    EXPECT_EQ(text("f3.txt", "k"), "file 3");
}

TEST(SectionFile, LinesSectionsCommentsAndEntries)
{
    SectionFileReader reader('=');
    ASSERT_TRUE(reader.open(fixturePath("lookups", "sections.ini").c_str()));
    EXPECT_FALSE(reader.open(fixturePath("lookups", "sections.ini").c_str()));   // one file at a time
    // An entry ahead of the first section line has an empty section name. A line without the
    // separator gives an empty key and the whole line as value.
    struct Row {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {
        {"", "name", "a#b # note"},         // the escaped '#' keeps the whole line
        {"File", "print", "sheet.ptp"},     // "[Files" loses its last character; CR LF line end
        {"Pictures", "logo", "logo.bmp"},   // a lone CR ends the section line
        {"Pictures", "", "no separator here"},
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.value);
        std::string section, key, value;
        // A failed read ends the test, since the remaining rows would no longer line up with the
        // file.
        ASSERT_TRUE(reader.readEntry(section, key, value));
        EXPECT_EQ(section, row.section);
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(value, row.value);
    }
    std::string section, line;
    EXPECT_FALSE(reader.readLine(section, line));
    // Reading past the end keeps failing and does not start over.
    EXPECT_FALSE(reader.readLine(section, line));
    reader.close();
    // Closing does not make a reader usable again, so another file needs a new object, as below.
    EXPECT_FALSE(reader.open(fixturePath("lookups", "sections.ini").c_str()));

    SectionFileReader missing('=');
    EXPECT_FALSE(missing.open(fixturePath("lookups", "no-such-file.ini").c_str()));
}

TEST(SectionFile, LongLinesAcrossBufferRefills)
{
    TempFolder folder;
    // The first entry line is 1504 characters long and must come back in one piece.
    std::string longValue(1500, 'v');
    folder.write("long.ini", "[S]\nkey=" + longValue + "\nnext=1");
    SectionFileReader reader(':');
    ASSERT_TRUE(reader.open(folder.file("long.ini").c_str()));
    std::string section, key, value;
    ASSERT_TRUE(reader.readEntry(section, key, value));
    EXPECT_EQ(key, "");   // ':' is the separator here
    EXPECT_EQ(value, "key=" + longValue);
    ASSERT_TRUE(reader.readEntry(section, key, value));
    // The short line after the long one shows that reading resumes at the right place, and that a
    // last line without a line end is still returned.
    EXPECT_EQ(value, "next=1");
    EXPECT_FALSE(reader.readEntry(section, key, value));
}

TEST(CommentedTextFileTest, DropsCommentsAndBlankLines)
{
    TempFolder folder;
    // The input mixes LF, CR LF and a missing final line end. Text is cut at '#' and then trimmed,
    // so "second.ds # why" becomes "second.ds"; lines left empty are skipped, not returned as
    // empty strings.
    folder.write("list.dlist", "# header\n  first.ds  \n\n   # only a comment\nsecond.ds # why\r\nthird.ds");
    CommentedTextFile file;
    ASSERT_TRUE(file.Open(folder.file("list.dlist").c_str()));
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first.ds", "second.ds", "third.ds"}));
    CommentedTextFile missing;
    EXPECT_FALSE(missing.Open(folder.file("absent").c_str()));
    // Reading after a failed open reports the end at once, so a read loop simply does not run.
    EXPECT_FALSE(missing.ReadString(line));
}
