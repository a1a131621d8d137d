/*
 * Writes rule text to files in a scratch folder, loads them into a NameGenerator and checks three
 * results: the names drawn, the rules printed back, and the message boxes shown on failure. The
 * generator works over the fixture's name database, so names loaded from a rule file can be found
 * in the database and drawn by star elements. Draws come from a generator of random numbers seeded
 * alike before each test. A test that provokes an error sets up its DialogSeam and the expected
 * message before the call that fails, then compares the recorded text.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/namedatabase.h"
#include "model/namegenerator.h"
#include "names/namesfixtures.h"
#include "services/random.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

struct NameGeneratorTest : testing::Test {
    SettingsSandbox sandbox;
    NameDatabase db;
    // Built from db, so db has to stay declared above it: members are initialized in the order of
    // their declaration.
    NameGenerator generator{db};

    // With a fixed seed the statistical checks below give the same counts on each run instead of
    // failing now and then.
    void SetUp() override { seedRandom(17); }

    // Returns the full path, which the error tests need because messages quote it.
    std::string write(const std::string& name, const std::string& bytes)
    {
        sandbox.folder().write(name, bytes);
        return sandbox.folder().file(name);
    }
    // Rules from earlier loads stay in the generator, so a test can load several files in turn.
    // The name matters where a rule file includes itself or where its path is compared.
    bool load(const std::string& text, const std::string& name = "rules.names")
    {
        return generator.loadRuleFile(write(name, text));
    }
    std::string dump()
    {
        // Binary mode keeps "\n" as it is, so the expected texts need no "\r\n"; the file is
        // closed before it is read back so that buffered output is in it.
        std::string path = sandbox.folder().file("dump.txt");
        FILE* out = fopen(path.c_str(), "wb");
        generator.dumpRules(out);
        fclose(out);
        return readWholeFile(path);
    }
    // How often each text is drawn from the rule in `draws` draws.
    std::map<std::string, int> tally(const std::string& rule, int draws)
    {
        // A text gets a key when it is first drawn, so size() is the number of different results.
        // Indexing the map with a text that was not drawn adds it, so check size() first.
        std::map<std::string, int> seen;
        for (int i = 0; i < draws; i++)
            seen[generator.generateName(rule)]++;
        return seen;
    }
};

TEST_F(NameGeneratorTest, SequencesBindTighterThanChoicesAndWeightsHold)
{
    // If choices bound tighter, <a> would give "xy" and "xz" instead of "xy" and "z". In <w> the
    // unmarked branch weighs 1, so x has 3 / (3 + 1) = 0.75 of the draws.
    ASSERT_TRUE(load("<a> = x y | z;\n<w> = x [3] | y;\n<zero> = p [0] | q [0];\n"));
    std::map<std::string, int> a = tally("a", 400);
    EXPECT_EQ(a.size(), 2u);
    // About 200 of 400 draws are expected for each branch, with a standard deviation of 10, so 150
    // leaves ample room.
    EXPECT_GT(a["xy"], 150);
    EXPECT_GT(a["z"], 150);

    std::map<std::string, int> w = tally("w", 3000);
    EXPECT_NEAR(w["x"] / 3000.0, 0.75, 0.05);
    // The two counts add up to the number of draws, so nothing but x and y came out.
    EXPECT_EQ(w["x"] + w["y"], 3000);

    // When the weights of a rule are all zero, the first branch is drawn.
    EXPECT_EQ(tally("zero", 200), (std::map<std::string, int>{{"p", 200}}));
}

TEST_F(NameGeneratorTest, RepeatCountsAndCapitals)
{
    ASSERT_TRUE(
        load("<range> = a {2,4};\n<three> = a {3};\n<none> = x a {0} y;\n<back> = a {4,2};\n"
             "<half> = x a {0,1};\n<cap> = ^ka;\n<capseq> = ^(ka ri);\n<inner> = (^ka) ri;\n"));
    // {2,4} includes both ends: two, three or four copies.
    EXPECT_EQ(tally("range", 300).size(), 3u);
    for (auto& [text, count] : tally("range", 300))
        EXPECT_TRUE(text == "aa" || text == "aaa" || text == "aaaa") << text;
    EXPECT_EQ(tally("three", 20), (std::map<std::string, int>{{"aaa", 20}}));
    EXPECT_EQ(tally("none", 20), (std::map<std::string, int>{{"xy", 20}}));
    // A range whose second number is below the first repeats as often as the first number says,
    // here four times.
    EXPECT_EQ(tally("back", 20), (std::map<std::string, int>{{"aaaa", 20}}));
    // {0,1} takes either count equally often, giving "x" or "xa".
    std::map<std::string, int> half = tally("half", 2000);
    EXPECT_NEAR(half["xa"] / 2000.0, 0.5, 0.05);
    EXPECT_EQ(generator.generateName("cap"), "Ka");
    // The capital applies to the first letter of the whole group, not to each element in it.
    EXPECT_EQ(generator.generateName("capseq"), "Kari");
    // A capital inside the parentheses of a single element is replaced by the outer one.
    EXPECT_EQ(generator.generateName("inner"), "kari");
    // An unknown rule gives an empty text here, whereas generateNames reports it in a message box.
    EXPECT_EQ(generator.generateName("missing"), "");
}

TEST_F(NameGeneratorTest, RedefiningReplacesAndPlusEqualsAddsBranches)
{
    // Within one file the later definition wins.
    ASSERT_TRUE(load("<a> = b;\n<a> = c;\n"));
    EXPECT_EQ(dump(), "<a> = c;\n");
    ASSERT_TRUE(load("<a> += d;\n", "more.names"));
    EXPECT_EQ(dump(), "<a> = c | d;\n");
    // The new branches go behind the existing ones, and += on a name without a rule defines it.
    // Weights print with one decimal, and a branch of weight 1 prints none.
    ASSERT_TRUE(load("<a> += e [2] | f;\n<new> += g;\n", "third.names"));
    EXPECT_EQ(dump(), "<a> = c | d | e [2.0] | f;\n<new> = g;\n");
}

TEST_F(NameGeneratorTest, RulesPrintInRuleNotation)
{
    // The printed form is built from the parsed rule, so it differs from the source: a text with a
    // space gets double quotes, one holding double quotes gets single ones, the parentheses around
    // (c d) go, the {2} is not printed, and [1.5.2] reads as 1.5.
    ASSERT_TRUE(
        load("<p> = ka \"k a\" 'say \"hi\"' <q> [2] | (a | b) {2} | (c d) [0.5];\n"
             "<s> = * Elf, Dwarf : Male;\n<n> = x [1.5.2] | y;\n"));
    EXPECT_EQ(dump(),
              "<p> = ka \"k a\" 'say \"hi\"' <q> [2.0] | ( a | b ) | c d [0.5];\n"
              "<s> = ** Elf, Dwarf : Male;\n"
              "<n> = x [1.5] | y;\n");
}

TEST_F(NameGeneratorTest, WordsAndQuotedStringsAreTheSameElement)
{
    // Quotes are needed for text with spaces or punctuation, which would otherwise end the word or
    // be read as notation.
    ASSERT_TRUE(load("<a> = ka;\n<b> = \"ka\";\n<c> = 'k-a, ri!';\n"));
    EXPECT_EQ(generator.generateName("a"), generator.generateName("b"));
    EXPECT_EQ(generator.generateName("c"), "k-a, ri!");
}

// One faulty rule text with the message it must raise.
struct ErrorCase {
    const char* text;
    const char* message;
    // The line the reader has reached when it gives up, counted from 1, which may lie after the
    // mistake itself.
    int line;
};

TEST_F(NameGeneratorTest, ReadingErrorsNameTheMessageLineAndFile)
{
    const ErrorCase cases[] = {
        // An error found at a line end counts that line end.
        {"<a> = 'open;\n", "Unterminated string.", 2},
        {"<a> = 'x#y';\n", "Unterminated string.", 2},
        {"\n<ab = x;\n", "Missing > on definition of ab = x;", 3},
        {"<a> + x;\n", "Expected = after + for +=", 1},
        {"a = x;\n", "Rule required: <name> = values ...", 1},
        {"<a> x;\n", "Rule required: <name> = values ...", 1},
        {"<a> = x |\n;\n", "Expected element in alternation after |.", 2},
        {"<a> = x ];\n", "Expecting element in sequence.", 1},
        {"<a> = (x;\n", "Missing right parentheses.", 2},
        {"<a> = * ;\n", "Token or string required after '*'", 1},
        {"<a> = * a, ;\n", "Token or string required after '*'", 1},
        {"<a> = * a : ;\n", "Token or string required after ':'", 1},
        {"<a> = x [y];\n", "Expected number after [", 1},
        {"<a> = x [2x];\n", "Missing ] after frequency specification.", 1},
        {"<a> = x {y};\n", "Expected number after {", 1},
        {"<a> = x {1,};\n", "Expected two numbers in {x,y}", 1},
        {"<a> = x {1;\n", "Missing } after range specification.", 1},
        {"<a> = ;\n", "Expected element after =.", 1},
        {"<a> = ^;\n", "Expected element after ^.", 1},
        {"\n\n$$Include x;\n", "Unknown directive: Include", 3},
        {"$$incl", "Premature end of file after $$", 1},
        {"$$include\nx;\n", "Missing file name after $$include.", 1},
        {"$$include x\n", "Missing ; after $$include", 1},
        {"$$include nothere.names;\n", "Unable to open include file nothere.names", 1},
        {"<a> = x {1000000000};\n", "Repeat count 1000000000 is above 1000 in the definition of a.", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new generator for each case, so that no rule named a from an earlier case can satisfy
        // or spoil the check at the end.
        NameGenerator fresh(db);
        std::string path = write("bad.names", c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_FALSE(fresh.loadRuleFile(path));
        ASSERT_EQ(seam.messages().size(), 1u);
        // expectMessage was given just the first part; the whole text, with line and path, is
        // compared here.
        EXPECT_EQ(seam.messages()[0].text, std::string(c.message) + "\n\nError occurred on line " +
                                               std::to_string(c.line) + " of " + path + ".");
        EXPECT_EQ(seam.messages()[0].title, "Name Generation Error");
        // The elements read before the error are not kept as a shortened rule.
        EXPECT_EQ(fresh.findRule("a"), nullptr);
    }
}

TEST_F(NameGeneratorTest, AFileThatDoesNotOpenIsReportedWithoutALine)
{
    DialogSeam seam;
    std::string path = sandbox.folder().file("none.names");
    seam.expectMessage("Unable to open random name file").press(IDOK);
    EXPECT_FALSE(generator.loadRuleFile(path));
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text,
              "Unable to open random name file " + path + ".\n\nError occurred on line 1 of .");
}

TEST_F(NameGeneratorTest, DeepParenthesesAreRefusedNamingTheRule)
{
    // 200 levels are far beyond the limit of 64. The parentheses balance, so depth is the sole
    // reason for refusing them.
    std::string text = "<deep> = " + std::string(200, '(') + "x" + std::string(200, ')') + ";\n";
    DialogSeam seam;
    seam.expectMessage("Parentheses are nested more than 64 deep in the definition of deep.").press(IDOK);
    EXPECT_FALSE(load(text));
    EXPECT_EQ(generator.findRule("deep"), nullptr);
}

TEST_F(NameGeneratorTest, AFailedRedefinitionLeavesTheRuleUndefined)
{
    DialogSeam seam;
    seam.expectMessage("Expecting element in sequence.").press(IDOK);
    // The second definition has already displaced the first when its error is found, and the old
    // one is not put back.
    EXPECT_FALSE(load("<a> = old;\n<a> = new ];\n"));
    EXPECT_EQ(generator.findRule("a"), nullptr);
    EXPECT_EQ(generator.generateName("a"), "");
    // The name keeps its place in the rule order, so the dump still mentions it although findRule
    // gives null.
    EXPECT_EQ(dump(), "Undefined definition: a\n");
}

TEST_F(NameGeneratorTest, IncludesReadTheirFileInPlaceAndTheRestOfTheLineAfterIt)
{
    // The included text has neither a semicolon nor a line end; the rule goes on with "last;" from
    // the including file.
    write("part.names", "mid");
    ASSERT_TRUE(load("<a> = first $$include part.names; last;\n"));
    EXPECT_EQ(dump(), "<a> = first mid last;\n");
    EXPECT_EQ(generator.generateName("a"), "firstmidlast");
}

TEST_F(NameGeneratorTest, AnErrorInAnIncludedFileNamesThatFileAndLine)
{
    std::string included = write("inc.names", "<one> = a;\n\n# a comment\n\n\n<two> = b;\n<three> = x ];\n");
    DialogSeam seam;
    seam.expectMessage("Expecting element in sequence.").press(IDOK);
    EXPECT_FALSE(load("<zero> = z;\n$$include inc.names;\n<never> = n;\n"));
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text,
              "Expecting element in sequence.\n\nError occurred on line 7 of " + included + ".");
    // Rules completed before the error stay, in either file; reading stops there, so <never> is
    // not reached.
    EXPECT_NE(generator.findRule("zero"), nullptr);
    EXPECT_NE(generator.findRule("two"), nullptr);
    EXPECT_EQ(generator.findRule("never"), nullptr);
}

TEST_F(NameGeneratorTest, AFileThatIncludesItselfIsRefusedOneLevelDown)
{
    DialogSeam seam;
    seam.expectMessage("Recursive $$include not allowed for self.names").press(IDOK);
    EXPECT_FALSE(load("<a> = x;\n$$include self.names;\n", "self.names"));
    // <a> was complete before the include was refused, so it stays.
    EXPECT_NE(generator.findRule("a"), nullptr);
}

TEST_F(NameGeneratorTest, IncludingABinaryNamesFileLoadsNamesAndNoRules)
{
    BinaryNamesFile file;
    file.records = {"Elf"};
    file.primaryCount = 1;
    // The attribute byte 1 refers to record 1, "Elf". The zero that ends the block is added as a
    // character, since one written inside a string literal would end the text.
    file.nameBlock = BinaryNamesFile::entry("Aelar", "\x01", "") + '\0';
    write("rolls.nam", file.bytes());
    ASSERT_TRUE(load("$$include rolls.nam;\n<a> = *Elf;\n"));
    EXPECT_EQ(generator.ruleOrder(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(generator.generateName("a"), "Aelar");
}

TEST_F(NameGeneratorTest, NameListSectionsBetweenRulesLoadBothNamesAndRules)
{
    // @attr gives Male to the names after it, so Aelar needs no attribute on its own line. After
    // @endnames the reader takes rules again.
    ASSERT_TRUE(load("<first> = f;\n@primary Male\n@names\n@attr Male\nAelar\n@endnames\n<second> = *Male;\n"));
    EXPECT_NE(db.findEntry("Aelar"), nullptr);
    EXPECT_EQ(generator.generateName("second"), "Aelar");
    EXPECT_EQ(generator.generateName("first"), "f");
}

TEST_F(NameGeneratorTest, StarDrawsMatchingNamesOrItsOwnTextForm)
{
    ASSERT_TRUE(
        load("@primary Male, Female\n@names\nAelar, Male, Elf\nCara, Female, Elf\nBeren, Male, Dwarf\n"
             "@endnames\n<elf> = *Elf : Male;\n<two> = *Female {2};\n<none> = *Troll, Ogre : Giant;\n"));
    // Both sides of the colon must match: Cara is an Elf but Female, Beren is Male but a Dwarf.
    EXPECT_EQ(tally("elf", 30), (std::map<std::string, int>{{"Aelar", 30}}));
    // Repeated star names are joined by a space, whereas repeated words run together as in "aaa".
    EXPECT_EQ(generator.generateName("two"), "Cara Cara");
    // With no matching name the element yields its own notation instead of an empty text or an
    // error.
    EXPECT_EQ(generator.generateName("none"), "* Troll, Ogre : Giant");
}

TEST_F(NameGeneratorTest, TheSameStarReusesItsSearchUntilAnotherStarIsDrawn)
{
    ASSERT_TRUE(load("@names\nAelar, Elf\nBeren, Dwarf\n@endnames\n<elf> = *Elf;\n<dwarf> = *Dwarf;\n"));
    EXPECT_EQ(generator.generateName("elf"), "Aelar");
    // Zed matches *Elf but is added after the search for it was made.
    NameEntry& late = db.findOrAddEntry("Zed");
    db.addEntryAttribute(late, db.addSecondaryAttribute("Elf"));
    // Still the first search's results.
    EXPECT_EQ(tally("elf", 50), (std::map<std::string, int>{{"Aelar", 50}}));
    // Drawing another star displaces the remembered search, so the next *Elf searches anew and
    // finds Zed.
    EXPECT_EQ(generator.generateName("dwarf"), "Beren");
    EXPECT_EQ(tally("elf", 100).count("Zed"), 1u);
}

TEST_F(NameGeneratorTest, AnUndefinedReferenceFailsOnlyWhenDrawn)
{
    // Loading does not check references. The branch with weight 0 is not drawn, so <a> works
    // although nope has no rule.
    ASSERT_TRUE(load("<a> = ok | <nope> [0];\n<b> = <nope>;\n"));
    std::vector<std::string> names;
    EXPECT_TRUE(generator.generateNames("a", 3, false, names));
    EXPECT_EQ(names, (std::vector<std::string>{"ok", "ok", "ok"}));
    DialogSeam seam;
    seam.expectMessage("Random name rule nope is undefined.").press(IDOK);
    EXPECT_FALSE(generator.generateNames("b", 5, false, names));
    EXPECT_EQ(seam.messages().at(0).text, "Random name rule nope is undefined.");
    // The failed call added nothing: these are the three names from the call before.
    EXPECT_EQ(names.size(), 3u);
    seam.expectMessage("Rule gone cannot be found in the random name file.").press(IDOK);
    // A missing starting rule has a message of its own, different from that for a missing
    // reference.
    EXPECT_FALSE(generator.generateNames("gone", 5, false, names));
}

TEST_F(NameGeneratorTest, ManyNamesFromFewChoicesRepeatAfterSevenDraws)
{
    ASSERT_TRUE(load("<three> = ka | ri | mo;\n"));
    std::vector<std::string> names;
    // Asking for true capitalizes the names, so "ka" comes out as "Ka". Since repeats are accepted
    // after the redraws, 100 names can be had from three.
    ASSERT_TRUE(generator.generateNames("three", 100, true, names));
    ASSERT_EQ(names.size(), 100u);
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct, (std::set<std::string>{"Ka", "Ri", "Mo"}));
    // The first three are distinct: a name drawn before is drawn again up to seven times.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3).size(), 3u);
    // Names drawn before a reload stay avoided.
    generator.clear();
    // clear() drops the rules but not the memory of drawn names: ka came up under <three>, so zu
    // is preferred here.
    ASSERT_TRUE(load("<two> = ka | zu;\n", "two.names"));
    names.clear();
    ASSERT_TRUE(generator.generateNames("two", 1, false, names));
    EXPECT_EQ(names, (std::vector<std::string>{"zu"}));
}

TEST_F(NameGeneratorTest, RunawayRulesEndWithAnErrorNamingTheRule)
{
    // Each rule runs into a different limit or reaches it in another way. <loop> can end, but with
    // a chance of 1 in 100001 at each level. <long> would make 1000 times 1001 characters. <empty>
    // makes no characters at all, so the length limit cannot stop its 1000 times 1000 passes and a
    // limit on the work has to.
    ASSERT_TRUE(
        load("<self> = <self> x;\n<loop> = a | <loop> [100000];\n<long> = (x{1000} y){1000};\n"
             "<empty> = ((x{0} y{0}){1000} z{0}){1000};\n"));
    struct Case {
        const char* rule;
        const char* message;
    } cases[] = {
        {"self", "Random name rule self refers to rules more than 100 deep."},
        {"loop", "Random name rule loop refers to rules more than 100 deep."},
        {"long", "Random name rule long draws names longer than 1000 characters."},
        {"empty", "Random name rule empty takes too long to draw a name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        std::vector<std::string> names;
        EXPECT_FALSE(generator.generateNames(c.rule, 1, false, names));
        EXPECT_TRUE(names.empty());
    }
}

TEST_F(NameGeneratorTest, RuleNamesListsTheRuleNamesRule)
{
    ASSERT_TRUE(load("<Rule Names> = <Elvish Male> | \"Elvish Female\" | Dwarf;\n"));
    std::vector<std::string> names;
    // The branches are listed, not drawn: a reference gives the name it refers to, so <Elvish
    // Male> needs no rule of its own.
    generator.ruleNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Elvish Male", "Elvish Female", "Dwarf"}));
    // Without a rule called Rule Names the list stays empty and no message is raised.
    NameGenerator none(db);
    names.clear();
    none.ruleNames(names);
    EXPECT_TRUE(names.empty());
}

}   // namespace
