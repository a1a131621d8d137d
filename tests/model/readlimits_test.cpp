// A damaged file cannot flood the user with messages: one read shows a handful of
// reports, then one saying that more followed, and fails. Text quoted from a file is
// cut to a readable length.
#include <gtest/gtest.h>

#include <string>

#include "charsheettesting.h"
#include "datasheetenv.h"
#include "model/deffile.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "support/dialogseam.h"

namespace {

// Compared in full with the last message of a flooded read, so the wording must match the
// program's exactly.
const char* const moreFollowed = "More errors followed; the rest of the file was not read.";

// Gives numbered words, "odd0 odd1 odd2 " and so on. The numbers tell which fault a message speaks
// of, and the space at the end separates the list from what is joined to it.
std::string repeated(const std::string& word, int count)
{
    std::string out;
    for (int i = 0; i < count; i++)
        out += word + std::to_string(i) + " ";
    return out;
}

// Expects the first `shown` messages to contain `text` and the note after them.
void expectBounded(DialogSeam& seam, const std::string& text, int shown = readMessageLimit)
{
    // The expectations are met in order, each answered with OK. A flooded read therefore shows one
    // message more than the limit.
    for (int i = 0; i < shown; i++)
        seam.expectMessage(text).press(IDOK);
    seam.expectMessage(moreFollowed).press(IDOK);
}

}   // namespace

// Two thousand faults in one block end in the limit's messages and the note, and loading answers
// 0.
TEST(ReadMessageLimit, ADataSheetFullOfStrangeWordsStopsAfterAHandful)
{
    DataSheetEnv env;
    std::string sheet = "\"Data Sheet file v. 1\" gamesystem Reach level 2\npageinfo lm 10 " + repeated("odd", 2000) +
                        "end\ncat Gear item \"Rope\" cat \"Tool\" end\nend\n";
    DialogSeam seam;
    expectBounded(seam, "Unexpected token in pageInfo: odd");
    EXPECT_EQ(env.loadText(sheet, "flood.cds"), 0);
    // Asserted, not just expected, because the lines after it take the first and last message.
    ASSERT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
    EXPECT_EQ(seam.messages()[0].text, "Unexpected token in pageInfo: odd0");
    EXPECT_EQ(seam.messages().back().text, moreFollowed);
    // The failed sheet left nothing behind.
    EXPECT_EQ(describeGameSystem(findGameSystem("Reach", &gameSystems)), "");

    // The next read has its own handful: a single fault shows, and the sheet reads.
    seam.expectMessage("Unexpected token in pageInfo: stray").press(IDOK);
    // The first end closes pageinfo and the second the sheet. The seam is still the same one, so
    // its count goes from limit + 1 to limit + 2.
    EXPECT_EQ(env.loadText("\"Data Sheet file v. 1\" gamesystem Reach pageinfo stray end end", "next.cds"), 1);
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 2);
}

// The boundary case: exactly as many faults as the limit bring no note, and the sheet still loads
// with 1. It takes one fault more to stop the read.
TEST(ReadMessageLimit, AsManyFaultsAsTheLimitAreAllShownAndTheReadGoesOn)
{
    DataSheetEnv env;
    std::string sheet = "\"Data Sheet file v. 1\" gamesystem Reach pageinfo " + repeated("odd", readMessageLimit) +
                        "end end";
    DialogSeam seam;
    for (int i = 0; i < readMessageLimit; i++)
        seam.expectMessage("Unexpected token in pageInfo: odd" + std::to_string(i)).press(IDOK);
    EXPECT_EQ(env.loadText(sheet, "five.cds"), 1);
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit);
}

TEST(ReadMessageLimit, ADialogFontListFullOfStrangeKeywords)
{
    CharsheetSandbox box;
    std::string bold;
    for (int i = 0; i < 2000; i++)
        bold += "bold ";
    DialogSeam seam;
    expectBounded(seam, "Unknown keyword in dialog item font list: bold");
    // Starts at a value that is neither success nor failure, so the 0 checked later must have been
    // set by the call.
    int result = -1;
    EXPECT_EQ(readSheetBytes("\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level 1\r\n"
                             "dialog D 10 10 fontlist 1 font Sans 8 " +
                                 bold + "end end end end",
                             "hero.chr", FILE_CHARSHEET, &result),
              nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
}

TEST(ReadMessageLimit, ADefinitionFileOfManyFaults)
{
    CharsheetSandbox box;
    Sheet* sheet = newSheetRecord("hero.chr", FILE_CHARSHEET);
    initNewSheet(sheet);
    std::string text;
    // Each line is a function without a body. Forty are enough as long as readMessageLimit stays
    // below that.
    for (int i = 0; i < 40; i++)
        text += "func f" + std::to_string(i) + "(a) ;\n";
    // A correct definition behind the faults. Had the read gone on past the note, this variable
    // would exist in the sheet.
    text += "var late = 1;\n";
    box.folder().write("many.def", text);
    DialogSeam seam;
    expectBounded(seam, "Missing function body for f");
    EXPECT_EQ(readDefinitionFile(sheet, sheet->symbols, "many.def"), 0);
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
    EXPECT_EQ(findVariable(sheet->symbols, "late"), nullptr);   // not read past the note
    freeSheet(sheet);
}

// A text of exactly quoteLimit characters stays whole. One more and it is cut to the limit with
// three dots added, so a quoted text can be up to quoteLimit + 3 long.
TEST(QuotedFileText, CutToALimitWithAnEllipsis)
{
    EXPECT_EQ(quotedExcerpt(""), "");
    EXPECT_EQ(quotedExcerpt(std::string(quoteLimit, 'a')), std::string(quoteLimit, 'a'));
    EXPECT_EQ(quotedExcerpt(std::string(quoteLimit + 1, 'a')), std::string(quoteLimit, 'a') + "...");
}

TEST(QuotedFileText, AHugeDefinitionIsQuotedInPart)
{
    CharsheetSandbox box;
    Sheet* sheet = newSheetRecord("hero.chr", FILE_CHARSHEET);
    initNewSheet(sheet);
    // 307,200 characters, far more than a message could sensibly show.
    const std::string huge(300 * 1024, 'x');
    // Three different faults that each quote the definition's text. Every name begins with a
    // letter other than x, so the start of the quotation can be told from the long run.
    const struct {
        std::string text;
        std::string before;   // the message up to the quoted text
    } cases[] = {
        {"func f" + huge, "big.def:1: Missing values for function definition: f"},
        {"array a" + huge, "big.def:1: Missing semicolon after array definition: a"},
        {"func g" + huge + "(a) ;", "big.def:1: Missing function body for g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        box.folder().write("big.def", c.text);
        DialogSeam seam;
        seam.expectMessage(c.before).press(IDOK);
        readDefinitionFile(sheet, sheet->symbols, "big.def");
        ASSERT_EQ(seam.messages().size(), 1u);
        const std::string& shown = seam.messages()[0].text;
        EXPECT_LT(shown.size(), 300u);
        // The run of x's before the dots is shorter than the limit, because the name's first
        // letter is part of the quotation. The 20 leaves room for that.
        EXPECT_NE(shown.find(std::string(quoteLimit - 20, 'x') + "..."), std::string::npos) << shown;
    }
    freeSheet(sheet);
}
