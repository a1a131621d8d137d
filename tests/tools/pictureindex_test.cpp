/*
 * Tests an index that finds pictures by keyword, built from description files with sections for
 * synonyms, ignored words and pictures. Reading a file files each picture under the words its
 * keywords resolve to; queries then rank the pictures filed under the words asked for. Edits go
 * through setKeywords and then setChanged, whose flag makes saveAll write the description file and
 * confirmSave ask about it. The tests use temporary folders, and several read a saved file into a
 * second index to show that nothing was lost. The last test covers the folder scan that lists
 * picture files.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/tools/pictureindex.h"
#include "windows/tools/picturesearchdialog.h"

namespace {

// The paths of the pictures a query finds, best first, joined by blanks; "-" for none.
std::string found(const PictureIndex& index, const char* query, bool matchAll)
{
    std::vector<PictureEntry*> result;
    int any = index.query(query, matchAll, result);
    EXPECT_EQ(any != 0, !result.empty());
    std::string out;
    for (PictureEntry* picture : result)
        out += (out.empty() ? "" : " ") + picture->path;
    return out.empty() ? "-" : out;
}

// A path that is not in the index gives a text of its own, so it cannot be mistaken for a picture
// without keywords, which gives an empty one.
std::string keywordsOf(const PictureIndex& index, const char* path)
{
    PictureEntry* picture = index.findPicture(path);
    if (!picture)
        return "<no picture>";
    std::string text;
    picture->getKeywordText(index, text);
    return text;
}

// A small library: dragons and swords with synonyms, a comment and an escaped '#'.
const char kBeasts[] =
    "# Beasts of the north\r\n"
    "[synonyms]\r\n"
    "sword: blade brand\r\n"
    "  Wyrm : serpent   # old words\r\n"
    "[IGNORE]\r\n"
    "of in\r\n"
    "[Files]\r\n"
    "red.bmp: Red Dragon red\r\n"
    "green.bmp: green dragon serpent\r\n"
    "knight.bmp: knight BLADE\r\n"
    "plain.bmp:\r\n"
    "sub\\hash.bmp: number\\#1 sign\r\n";

// Each test gets a fresh folder and an index that has read kBeasts, so it may change both the file
// and the index.
class PictureIndexTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder.write("beasts.pdsc", kBeasts);
        std::string error;
        ASSERT_EQ(index.readDescriptionFile(folder.file("beasts.pdsc").c_str(), error), 1) << error;
        EXPECT_EQ(error, "");
    }
    TempFolder folder;
    PictureIndex index;
};

}   // namespace

TEST_F(PictureIndexTest, ReadsPicturesKeywordsSynonymsAndIgnoredWordsInAnySectionCase)
{
    ASSERT_EQ(index.pictures.size(), 5u);
    EXPECT_EQ(index.pictures[0]->path, "red.bmp");
    // The path is found whatever its case. Keywords are kept in lower case with duplicates, so
    // "Red Dragon red" gives "red dragon red".
    EXPECT_EQ(keywordsOf(index, "RED.BMP"), "red dragon red");
    // The text shows the word as it was given, blade, even though the picture is filed under
    // sword.
    EXPECT_EQ(keywordsOf(index, "knight.bmp"), "knight blade");
    EXPECT_EQ(keywordsOf(index, "plain.bmp"), "");
    // A backslash before '#' keeps the '#' and the rest of the line.
    EXPECT_EQ(keywordsOf(index, "sub\\hash.bmp"), "number#1 sign");
    // The file lists only "of" and "in"; the other words are in the index without being read from
    // it.
    for (const char* word : {"and", "or", "with", "the", "a", "of", "in"})
        EXPECT_EQ(index.ignoredWords.count(word), 1u) << word;
    // The map leads from a synonym's text to the number of the word it stands for, which is also
    // that word's position in index.words.
    EXPECT_EQ(index.synonymMap.at("blade"), index.findWord("sword"));
    EXPECT_EQ(index.synonymMap.at("serpent"), index.findWord("wyrm"));
    EXPECT_EQ(index.resolveWord(index.findWord("brand")), index.findWord("sword"));
    // Every picture filed under a word carries a keyword that resolves to it.
    for (const auto& word : index.words)
        for (int n : word->pictures) {
            const auto& keywords = index.pictures[n]->keywords;
            EXPECT_TRUE(std::any_of(keywords.begin(), keywords.end(), [&](int k) {
                return index.resolveWord(k) == word->number;
            })) << word->text;
        }
    // Reading a file is not an edit, so nothing is waiting to be saved.
    EXPECT_EQ(index.changed, 0);
}

TEST_F(PictureIndexTest, QueriesRankByMatchesAfterSynonymsAndSkipIgnoredWords)
{
    // For "dragon red", red.bmp matches three times (dragon once, red twice) and green.bmp once,
    // so red.bmp comes first. With "DRAGON" alone both match once and appear in the order of the
    // file. "the and of" finds nothing, not even plain.bmp: a query whose words are all ignored is
    // not treated as an empty one.
    const struct {
        const char* query;
        bool matchAll;
        const char* expected;
    } cases[] = {
        // Red is filed twice under red, so it ranks above a picture with one mention.
        {"dragon red", false, "red.bmp green.bmp"},
        {"green red", false, "red.bmp green.bmp"},
        {"DRAGON", false, "red.bmp green.bmp"},
        // Synonyms read before a picture used them find it by either word.
        {"sword", false, "knight.bmp"},
        {"brand", false, "knight.bmp"},
        {"wyrm", false, "green.bmp"},
        // Ignored words change nothing; a query of them alone finds nothing.
        {"the dragon of red", false, "red.bmp green.bmp"},
        {"the and of", false, "-"},
        {"the and of", true, "-"},
        // Unknown words are passed over without match-all and end the query with it.
        {"unicorn dragon", false, "red.bmp green.bmp"},
        {"dragon unicorn", true, "-"},
        // Match-all keeps the pictures with every word, ranked by the first word.
        {"dragon green", true, "green.bmp"},
        {"red dragon", true, "red.bmp"},
        {"dragon knight", true, "-"},
        // The empty query lists the pictures without keywords.
        {"   ", false, "plain.bmp"},
        {"", true, "plain.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.matchAll ? " (and)" : " (or)"));
        EXPECT_EQ(found(index, c.query, c.matchAll), c.expected);
    }
}

TEST(PictureIndex, ASynonymLineReadAfterThePictureLeavesItsWordAlone)
{
    // Synonyms take effect when a keyword is filed, so the order of sections matters. In late.pdsc
    // blade is already a picture's keyword when the synonym line comes, and it stays a word of its
    // own: sword finds nothing. In early.pdsc hatchet is known as a synonym of axe first, so
    // either word finds new.bmp.
    TempFolder folder;
    folder.write("late.pdsc", "[Files]\r\nold.bmp: blade\r\n[Synonyms]\r\nsword: blade\r\n");
    folder.write("early.pdsc", "[Synonyms]\r\naxe: hatchet\r\n[Files]\r\nnew.bmp: hatchet\r\n");
    PictureIndex index;
    std::string error;
    ASSERT_EQ(index.readDescriptionFile(folder.file("late.pdsc").c_str(), error), 1);
    ASSERT_EQ(index.readDescriptionFile(folder.file("early.pdsc").c_str(), error), 1);
    EXPECT_EQ(found(index, "sword", false), "-");
    EXPECT_EQ(found(index, "blade", false), "old.bmp");
    EXPECT_EQ(found(index, "axe", false), "new.bmp");
    EXPECT_EQ(found(index, "hatchet", false), "new.bmp");
}

TEST(PictureIndex, SynonymLoopsAndLongChainsStandForThemselves)
{
    TempFolder folder;
    std::string text = "[Synonyms]\r\n";
    // w0 <- w1 <- ... <- w30: w30 is 30 links from a word that is no synonym.
    for (int i = 0; i < 30; i++)
        text += "w" + std::to_string(i) + ": w" + std::to_string(i + 1) + "\r\n";
    folder.write("chain.pdsc", text + "[Files]\r\nnear.bmp: w5\r\nfar.bmp: w30\r\n");
    PictureIndex index;
    std::string error;
    ASSERT_EQ(index.readDescriptionFile(folder.file("chain.pdsc").c_str(), error), 1);
    // w5 is five links from w0 (w5, w4, w3, w2, w1, w0) and is followed to the end.
    EXPECT_EQ(index.resolveWord(index.findWord("w5")), index.findWord("w0"));
    EXPECT_EQ(found(index, "w0", false), "near.bmp");
    // Thirty links are too many to follow. The word then stands for itself instead of for some
    // word along the way, so far.bmp is filed under w30 and a query for w0 misses it.
    EXPECT_EQ(index.resolveWord(index.findWord("w30")), index.findWord("w30"));
    EXPECT_EQ(found(index, "w30", false), "far.bmp");
}

TEST_F(PictureIndexTest, NewKeywordsRefileThePicture)
{
    PictureEntry* knight = index.findPicture("knight.bmp");
    ASSERT_NE(knight, nullptr);
    // Its keyword blade stands for sword; replaced by an unrelated word it leaves sword.
    knight->setKeywords(index, "  lance\tHorse ");
    EXPECT_EQ(found(index, "sword", false), "-");
    EXPECT_EQ(found(index, "horse", false), "knight.bmp");
    EXPECT_EQ(keywordsOf(index, "knight.bmp"), "lance horse");
    // The picture is taken out of the word's list, but the word itself stays in the index, so the
    // numbers of other words do not shift.
    EXPECT_EQ(index.words[index.findWord("sword")]->pictures.size(), 0u);
    // setKeywords does not mark anything as changed. The caller has to call setChanged, which
    // passes the mark on from the picture to its description file and to the index; without it
    // saveAll has no reason to write.
    EXPECT_EQ(index.changed, 0);
    knight->setChanged(1);
    EXPECT_EQ(index.descriptionFiles[0]->changed, 1);
    EXPECT_EQ(index.changed, 1);
}

TEST_F(PictureIndexTest, SavingWritesTheFilesPicturesWithEverySynonymAndIgnoredWordAndReadsBack)
{
    // Another file brings a synonym and ignored words; the saved file carries them too.
    folder.write("more.pdsc", "[Synonyms]\r\nhorse: steed\r\n[Ignore]\r\nupon\r\n[Files]\r\nsteed.bmp: steed\r\n");
    std::string error;
    ASSERT_EQ(index.readDescriptionFile(folder.file("more.pdsc").c_str(), error), 1);
    PictureEntry* knight = index.findPicture("knight.bmp");
    knight->setKeywords(index, "knight steed");
    knight->setChanged(1);
    ASSERT_EQ(index.saveAll(), 1);
    // A successful save clears the mark on all three levels: index, description file and picture.
    EXPECT_EQ(index.changed, 0);
    EXPECT_EQ(index.descriptionFiles[0]->changed, 0);
    EXPECT_EQ(knight->changed, 0);
    EXPECT_NE(folder.read("more.pdsc").find("upon\r\n"), std::string::npos) << "the other file is untouched";

    std::string saved = folder.read("beasts.pdsc");
    // The file is written anew from the index, so it starts with the synonym section and the
    // comment that headed kBeasts is gone.
    EXPECT_EQ(saved.rfind("[Synonyms]\r\n# List of words that are treated the same.\r\n", 0), 0u) << saved;
    // Words come out in lower case, pictures in the order they were read, and the '#' gets its
    // backslash back. A picture without keywords still has its line, or it would be lost at the
    // next reading.
    for (const char* line : {"sword: blade brand\r\n", "wyrm: serpent\r\n", "horse: steed\r\n",
                             "\r\n[Ignore]\r\n# List of words that should just be ignored when they occur in a "
                             "query.\r\n",
                             "\r\n[Files]\r\nred.bmp: red dragon red\r\ngreen.bmp: green dragon serpent\r\n"
                             "knight.bmp: knight steed\r\nplain.bmp: \r\nsub\\hash.bmp: number\\#1 sign\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\nin\n" << saved;
    EXPECT_EQ(saved.find("steed.bmp"), std::string::npos) << "only the file's own pictures";

    PictureIndex again;
    ASSERT_EQ(again.readDescriptionFile(folder.file("beasts.pdsc").c_str(), error), 1) << error;
    EXPECT_EQ(keywordsOf(again, "knight.bmp"), "knight steed");
    // Works only because the synonyms are written ahead of the pictures: "steed" is read as a
    // keyword after the line "horse: steed", so it is filed under horse.
    EXPECT_EQ(found(again, "horse", false), "knight.bmp");
    EXPECT_EQ(again.ignoredWords.count("upon"), 1u);
    EXPECT_EQ(again.pictures.size(), 5u);
    // A '#' in a keyword comes back as written, not as the start of a comment.
    EXPECT_EQ(keywordsOf(again, "sub\\hash.bmp"), "number#1 sign");
}

TEST(PictureIndex, AHashInAPicturePathOrWordReadsBackWhole)
{
    TempFolder folder;
    folder.write("hash.pdsc", "[Synonyms]\r\n[Ignore]\r\nthe\r\n[Files]\r\nx.bmp: k\r\n");
    PictureIndex index;
    std::string error;
    ASSERT_EQ(index.readDescriptionFile(folder.file("hash.pdsc").c_str(), error), 1);
    // Put straight into the set, since a '#' at the start of a word in the file would begin a
    // comment unless escaped. Saving has to add the backslash, or the word would vanish on
    // reading.
    index.ignoredWords.insert("#hashed");
    index.addPicture("Knight #2.jpg", "knight", index.descriptionFiles[0].get());
    // A newly added picture is marked here so that its description file gets written.
    index.findPicture("Knight #2.jpg")->setChanged(1);
    ASSERT_EQ(index.saveAll(), 1);
    PictureIndex again;
    ASSERT_EQ(again.readDescriptionFile(folder.file("hash.pdsc").c_str(), error), 1) << error;
    EXPECT_EQ(keywordsOf(again, "Knight #2.jpg"), "knight");
    EXPECT_EQ(again.ignoredWords.count("#hashed"), 1u);
}

TEST(PictureIndex, IgnoredWordsBreakAfterTheWordThatPassesSixtyCharacters)
{
    // After five words the count is 55, not yet past sixty, so "f" still goes on the line and the
    // break follows it at 66. The seventh word starts a new line.
    TempFolder folder;
    // Ten-letter words count 11 each: the sixth brings a line to 66.
    std::string words;
    for (char c = 'a'; c <= 'g'; c++)
        words += std::string(10, c) + " ";
    folder.write("wrap.pdsc", "[Ignore]\r\n" + words + "\r\n[Files]\r\nx.bmp: k\r\n");
    PictureIndex index;
    // The words an index starts with would be written too and would move the line break, so they
    // are removed first.
    index.ignoredWords.clear();
    std::string error;
    ASSERT_EQ(index.readDescriptionFile(folder.file("wrap.pdsc").c_str(), error), 1);
    index.pictures[0]->setChanged(1);
    ASSERT_EQ(index.saveAll(), 1);
    std::string expected = "# List of words that should just be ignored when they occur in a query.\r\n";
    for (char c = 'a'; c <= 'f'; c++)
        expected += std::string(10, c) + (c == 'f' ? "\r\n" : " ");
    // The last line ends with its own line break, and a blank line follows before the next
    // section.
    expected += std::string(10, 'g') + "\r\n\r\n[Files]";
    EXPECT_NE(folder.read("wrap.pdsc").find(expected), std::string::npos) << folder.read("wrap.pdsc");
}

TEST(PictureIndex, ADamagedFileIsReportedKeepsWhatCameBeforeAndIsNeverWrittenBack)
{
    TempFolder folder;
    // A control character inside the section name makes the section unknown. The picture before it
    // has already been read, and the one after it is not reached.
    const std::string damaged = "[Files]\r\nfirst.bmp: one\r\n[Fi\x01les]\r\nlost.bmp: two\r\n";
    folder.write("damaged.pdsc", damaged);
    folder.write("loose.pdsc", "stray: words\r\n[Files]\r\nnever.bmp: x\r\n");
    folder.write("empty.pdsc", "");
    folder.write("comments.pdsc", "# Empty picture description file\r\n   # more\r\n");
    PictureIndex index;
    std::string error;
    std::string path = folder.file("damaged.pdsc");
    EXPECT_EQ(index.readDescriptionFile(path.c_str(), error), 0);
    EXPECT_EQ(error, "Unrecognized section [Fi\x01les] found in keyword description file: " + path);
    EXPECT_NE(index.findPicture("first.bmp"), nullptr);
    EXPECT_EQ(index.findPicture("lost.bmp"), nullptr);

    EXPECT_EQ(index.readDescriptionFile(folder.file("loose.pdsc").c_str(), error), 0);
    // A line ahead of any section counts as belonging to a section with an empty name, which is
    // why the brackets in the message are empty. Reading stops there, so the valid [Files] section
    // below is not read either.
    EXPECT_EQ(error, "Unrecognized section [] found in keyword description file: " + folder.file("loose.pdsc"));
    EXPECT_EQ(index.findPicture("never.bmp"), nullptr);

    for (const char* name : {"empty.pdsc", "comments.pdsc"}) {
        EXPECT_EQ(index.readDescriptionFile(folder.file(name).c_str(), error), 1) << name;
        // The text still held the message about loose.pdsc, so this also shows that each reading
        // clears the error first.
        EXPECT_EQ(error, "");
    }
    // A file that does not exist fails with an empty error text, which tells it apart from a
    // damaged one.
    EXPECT_EQ(index.readDescriptionFile(folder.file("missing.pdsc").c_str(), error), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(index.pictures.size(), 1u);

    // Changing the picture that was read and saving would drop lost.bmp: it is refused.
    index.findPicture("first.bmp")->setKeywords(index, "uno");
    index.findPicture("first.bmp")->setChanged(1);
    DialogSeam seam;
    // The two messages come in this order: first why the file is refused, then which file was not
    // written.
    seam.expectMessage("could not be read whole").press(IDOK);
    seam.expectMessage("An error occurred writing the description file " + path).press(IDOK);
    EXPECT_EQ(index.saveAll(), 0);
    EXPECT_EQ(folder.read("damaged.pdsc"), damaged);
    // The change is still unsaved, so the mark stays and a later confirmSave would ask again.
    EXPECT_EQ(index.changed, 1);
    EXPECT_EQ(seam.messages()[1].title, "Write Error");
}

TEST_F(PictureIndexTest, AFailedWriteLeavesTheFileAndTheChangedFlags)
{
    std::string path = folder.file("beasts.pdsc");
    index.findPicture("red.bmp")->setKeywords(index, "crimson");
    index.findPicture("red.bmp")->setChanged(1);
    // Held open without sharing, the file cannot be replaced.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The preference is global to the program, so its value is kept and put back before the checks
    // on the result.
    bool savedBackups = appPreferences.makeBackups;
    appPreferences.makeBackups = false;
    {
        // The seam lives only in this block, so its answers end before the second save, which
        // expects no message.
        DialogSeam seam;
        seam.expectMessage("Unable to rename temporary file").press(IDOK);
        seam.expectMessage("An error occurred writing the description file").press(IDOK);
        EXPECT_EQ(index.saveAll(), 0);
    }
    // Must come before the file is read again: with a share mode of 0, no other open succeeds
    // while this handle exists.
    CloseHandle(held);
    appPreferences.makeBackups = savedBackups;
    EXPECT_EQ(folder.read("beasts.pdsc"), kBeasts);
    EXPECT_EQ(index.changed, 1);
    EXPECT_EQ(index.descriptionFiles[0]->changed, 1);
    // No temporary file is left behind.
    WIN32_FIND_DATAA data;
    // beasts.pdsc does not start with "pd", so a match could only be a leftover temporary file.
    HANDLE search = FindFirstFileA(folder.file("pd*").c_str(), &data);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    // Once the file is free, saving again succeeds.
    ASSERT_EQ(index.saveAll(), 1);
    EXPECT_NE(folder.read("beasts.pdsc").find("red.bmp: crimson\r\n"), std::string::npos);
}

TEST_F(PictureIndexTest, ConfirmingAsksOnlyWhenChangedAndCancelStopsTheCaller)
{
    // The result tells the caller whether to go on: 1 when nothing changed, after No and after a
    // successful save, 0 after Cancel.
    EXPECT_EQ(index.confirmSave(), 1);   // nothing changed: no question
    index.findPicture("red.bmp")->setKeywords(index, "scarlet");
    index.findPicture("red.bmp")->setChanged(1);
    DialogSeam seam;
    seam.expectMessage("One or more picture descriptions have changed.").press(IDCANCEL);
    EXPECT_EQ(index.confirmSave(), 0);
    seam.expectMessage("One or more picture descriptions have changed.").press(IDNO);
    // No goes on without writing and without clearing the mark, which is why the next call asks
    // once more.
    EXPECT_EQ(index.confirmSave(), 1);
    EXPECT_EQ(folder.read("beasts.pdsc"), kBeasts);
    seam.expectMessage("One or more picture descriptions have changed.").press(IDYES);
    EXPECT_EQ(index.confirmSave(), 1);
    EXPECT_NE(folder.read("beasts.pdsc").find("red.bmp: scarlet\r\n"), std::string::npos);
    EXPECT_EQ(seam.messages()[0].title, "Descriptions Changed");
}

TEST_F(PictureIndexTest, ClearingForgetsAllButTheIgnoredWordsAndTheChangedFlag)
{
    index.findPicture("red.bmp")->setChanged(1);
    // The file is looked up by its name without the folder, and case does not matter.
    EXPECT_EQ(index.findDescriptionFile("BEASTS.PDSC"), index.descriptionFiles[0].get());
    EXPECT_EQ(index.findDescriptionFile("other.pdsc"), nullptr);
    index.clear();
    EXPECT_EQ(index.wordCount(), 0);
    EXPECT_EQ(index.pictures.size(), 0u);
    EXPECT_EQ(index.descriptionFiles.size(), 0u);
    EXPECT_EQ(index.synonymMap.size(), 0u);
    // "of" came from the description file, so clearing keeps the ignored words that were read as
    // well as those the index started with.
    EXPECT_EQ(index.ignoredWords.count("of"), 1u);
    EXPECT_EQ(index.changed, 1);
    // A query on the cleared index still runs and finds nothing.
    EXPECT_EQ(found(index, "dragon", false), "-");
}

TEST(PictureFolderScan, ListsPictureFilesBelowTheRootByRelativePath)
{
    TempFolder folder;
    // Each file holds just "x", so the extension alone decides, in any case. "f.bmp.bak" is left
    // out because only the last extension counts.
    for (const char* name :
         {"a.JPG", "b.jpeg", "c.gif", "d.Png", "e.bmp", "notes.txt", "f.bmp.bak", "deep\\er\\g.bmp", "deep\\h.png"})
        folder.write(name, "x");
    std::vector<std::string> paths;
    EXPECT_EQ(scanPictureFolder(folder.path().c_str(), folder.path().c_str(), paths), 1);
    // The order in which a folder lists its files is not fixed, so the paths are sorted before
    // comparing. '.' sorts before 'e', which puts d.Png ahead of the paths under deep.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"a.JPG", "b.jpeg", "c.gif", "d.Png", "deep\\er\\g.bmp", "deep\\h.png",
                                               "e.bmp"}));
}
