// Filter files: the header read into the record, the body kept for the interpreter,
// every refusal with its message and line, and writing back without losing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/filekinds.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"

namespace {

// A filter read by the test, freed as its owner frees it.
struct ReadFilter {
    // Starts zeroed, so the destructor has valid null pointers to work on even when a test stops
    // before the read or the read is refused.
    PrintFilter filter{};
    ~ReadFilter()
    {
        // The tabs and other lists of the page setup's text hang off the record by pointer and are
        // released by their own call, separate from freeFilter.
        freeFilter(&filter);
        freeTextProperties(&filter.pageSetup.text);
    }
    std::string body() const
    {
        if (!filter.body)
            return "<none>";
        std::string text = static_cast<const char*>(GlobalLock(filter.body));
        GlobalUnlock(filter.body);
        return text;
    }
    // The translations in chain order, "c=replacement" each.
    std::vector<std::string> translations() const
    {
        // Keeps the order of the links and repeated characters, since both matter: two entries for
        // the same character must stay two entries.
        std::vector<std::string> out;
        for (const FilterTranslation* t = filter.translations; t; t = t->next)
            out.push_back(std::string(1, (char)t->character) + "=" + t->replacement);
        return out;
    }
};

// A zero-filled sheet of a game system and type, as filters are read for.
struct TestSheet {
    // Owned by this struct and released with free. Don't copy a TestSheet, as both copies would
    // free the same pointer.
    Sheet* sheet;
    TestSheet(const char* gameSystem, const char* type)
    {
        // Comes from calloc to match the free in the destructor, and leaves every field but the
        // two names zero. The names are copied without a length check, so pass ones that fit the
        // sheet's fields.
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        strcpy(sheet->gameSystemName, gameSystem);
        strcpy(sheet->sheetType, type);
    }
    ~TestSheet() { free(sheet); }
};

// Shared by the plain read and the write-and-read-again test, so both are held to the same values.
// It returns void because the ASSERT macros need that; a failed ASSERT leaves this function only,
// and the calling test carries on.
void expectEveryCommandRead(const PrintFilter& f)
{
    const TextProperties& t = f.pageSetup.text;
    EXPECT_STREQ(f.gameSystem, "Glasswater");
    EXPECT_STREQ(f.description, "Whole crew card, with gear");
    EXPECT_STREQ(f.sheetType, "River crew");
    // Lengths are held in twips, 1440 to the inch and 20 to the point. So 720 is half an inch, and
    // 1134 is 2 cm (2 / 2.54 * 1440 = 1133.9, rounded).
    EXPECT_EQ(f.pageSetup.leftMargin, 1440);
    EXPECT_EQ(f.pageSetup.rightMargin, 720);
    EXPECT_EQ(f.pageSetup.topMargin, 1134);
    EXPECT_EQ(f.pageSetup.bottomMargin, 720);
    EXPECT_EQ(f.pageSetup.tabWidth, 360);
    EXPECT_EQ(t.columns, 2);
    EXPECT_EQ(t.columnSpacing, 360);
    EXPECT_STREQ(t.faceName, "Book Antiqua");
    // 11 points at 20 twips each.
    EXPECT_EQ(t.fontSize, 220);
    EXPECT_EQ(t.style, TEXT_BOLD | TEXT_ITALIC);
    // The file gives this value in hexadecimal without a prefix: the writer puts it out as 22 in
    // "@fontinfo 220 3 22 0".
    EXPECT_EQ(t.pitchAndFamily, 0x22);
    EXPECT_EQ(t.charSet, 0);
    EXPECT_EQ(t.firstIndent, 100);   // parinfo first, then firstindent
    EXPECT_EQ(t.alignment, 2);
    EXPECT_EQ(t.leftIndent, 567);
    EXPECT_EQ(t.defaultTab, 720);
    EXPECT_STREQ(f.clipboardFormat, "Rich Text Format");
    EXPECT_EQ(f.landscape, 1);   // whatever its argument
    EXPECT_STREQ(f.extension, "txt");
    EXPECT_STREQ(f.sortExpression, "Strength + Nerve");
    EXPECT_EQ(f.sortDescending, 1);
    // The count and the pointer are asserted, not just expected, because the lines below index the
    // array.
    ASSERT_EQ(t.tabCount, 3);
    ASSERT_NE(t.tabs, nullptr);
    EXPECT_EQ(t.tabs[0].kind, 0);
    EXPECT_EQ(t.tabs[0].position, 1440);
    EXPECT_EQ(t.tabs[1].kind, 1);
    // The sign of a tab position is kept, so the field must stay signed through reading and
    // writing.
    EXPECT_EQ(t.tabs[1].position, -1134);
    EXPECT_EQ(t.tabs[2].kind, 3);
    EXPECT_EQ(t.tabs[2].position, 7200);
    EXPECT_EQ(t.textColor, RGB(10, 20, 30));
    EXPECT_EQ(t.backgroundColor, RGB(200, 210, 220));
    EXPECT_EQ(t.backgroundOn, 1);
    EXPECT_EQ(t.boxOn, 1);
    EXPECT_EQ(t.boxThickness, 40);
    EXPECT_EQ(t.boxInset, 144);
    EXPECT_EQ(t.hlineKind, 2);
    EXPECT_EQ(t.hlineThickness, 20);
    EXPECT_EQ(t.hlineLength, 4320);
    // Guards the two vlines entries read below.
    ASSERT_EQ(t.vlineCount, 2);
    EXPECT_EQ(t.vlines[0].thickness, 20);
    EXPECT_EQ(t.vlines[0].position, 1440);
    EXPECT_EQ(t.vlines[1].thickness, 40);
    EXPECT_EQ(t.vlines[1].position, -1440);
    EXPECT_EQ(t.need, -3);
    EXPECT_EQ(t.spaceAbove, 120);
    EXPECT_EQ(t.flags, TEXT_WRAP_TABS | TEXT_ZOOMABLE);
    EXPECT_EQ(f.samePage, 1);
}

// The exact bytes expected as the body, line ends included. The %Name% field, the @if block and
// even @bold, a formatting command, stay as written here: once the header has ended, commands are
// left for the interpreter.
const char* const everyCommandBody =
    "# a header comment stays in the body\r\n"
    "Name: %Name%\r\n"
    "@bold\r\n"
    "@if Strength > 2\r\n"
    "Strong\r\n"
    "@endif\r\n";

}   // namespace

TEST(FilterRead, EveryHeaderCommandFillsTheRecordAndTheBodyIsKept)
{
    DialogSeam seam;
    ReadFilter r;
    // With a null sheet the filter's game system and sheet type are read but not compared with
    // anything.
    ASSERT_EQ(loadFilter(nullptr, fixturePath("filters", "every-command.flt").c_str(), &r.filter), 1);
    expectEveryCommandRead(r.filter);
    // Newest first: the file's first line for '&' is nearest the end of the chain.
    EXPECT_EQ(r.translations(), (std::vector<std::string>{"&=and", "<=\t&lt;\\", "&=&amp;"}));
    EXPECT_EQ(r.body(), everyCommandBody);
    // The body's first line is line 36 of the file, the header comment.
    EXPECT_EQ(r.filter.headerLines, 36);
}

TEST(FilterRead, AnInterpreterCommandFirstMakesAnEmptyHeader)
{
    DialogSeam seam;
    ReadFilter r;
    ASSERT_EQ(loadFilter(nullptr, fixturePath("filters", "command-first.flt").c_str(), &r.filter), 1);
    EXPECT_EQ(r.body(), "@if Strength > 2\r\nStrong\r\n@endif\r\n");
    // headerLines is the file line on which the body starts, counted from 1, not the number of
    // lines skipped. An empty header therefore gives 1, not 0.
    EXPECT_EQ(r.filter.headerLines, 1);
    EXPECT_EQ(r.filter.pageSetup.leftMargin, 0);
}

TEST(FilterRead, LineFeedEndsAndMacrosAreRead)
{
    DialogSeam seam;
    {
        ReadFilter r;
        ASSERT_EQ(loadFilter(nullptr, fixturePath("filters", "lf-only.flt").c_str(), &r.filter), 1);
        EXPECT_EQ(r.filter.pageSetup.topMargin, 1440);
        EXPECT_EQ(r.filter.pageSetup.text.textColor, RGB(1, 2, 3));
        // The body keeps the file's own line ends: a bare line feed is not turned into a carriage
        // return and line feed.
        EXPECT_EQ(r.body(), "LF only\n");
        EXPECT_EQ(r.filter.headerLines, 3);
    }
    {
        ReadFilter r;
        ASSERT_EQ(loadFilter(nullptr, fixturePath("filters", "macros.flt").c_str(), &r.filter), 1);
        // LEFT is defined as 2in, so the expanded @margins line gives 2 * 1440 = 2880.
        EXPECT_EQ(r.filter.pageSetup.leftMargin, 2880);
        // Expansion covers the body as well as the header, and the $$define line itself is gone
        // from the result.
        EXPECT_EQ(r.body(), "Left is 2in\n");
    }
    {
        // Without expansion the macro text stays as written: the directive closes the
        // header and the rest is body.
        ReadFilter r;
        ASSERT_EQ(readFilter(nullptr, fixturePath("filters", "macros.flt").c_str(), &r.filter, 0), 1);
        EXPECT_STREQ(r.filter.gameSystem, "Glasswater");
        EXPECT_EQ(r.filter.pageSetup.leftMargin, 0);
        EXPECT_EQ(r.body(), "$$define LEFT 2in\n@margins $(LEFT) 1in 1in 1in\nLeft is $(LEFT)\n");
    }
}

// A file is refused when its first line is blank or plain text, or when it holds nothing but
// comments or nothing at all. The read then returns 0 and leaves the body null. A file that can't
// be opened gets a different message, so the user can tell the two apart.
TEST(FilterRead, FilesThatAreNoFiltersAreRefused)
{
    for (const char* name : {"blank-first.flt", "text-first.flt"}) {
        std::string path = fixturePath("filters", name);
        // A fresh seam for each file, so the message count below covers this file alone.
        DialogSeam seam;
        seam.expectMessage(path + " is not a print/copy filter file.").press(IDOK);
        ReadFilter r;
        EXPECT_EQ(loadFilter(nullptr, path.c_str(), &r.filter), 0) << name;
        EXPECT_EQ(r.filter.body, nullptr);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Error");
    }
    TempFolder folder;
    folder.write("empty.flt", "");
    folder.write("comments.flt", "# only\r\n# comments\r\n");
    for (const char* name : {"empty.flt", "comments.flt"}) {
        DialogSeam seam;
        seam.expectMessage("is not a print/copy filter file.").press(IDOK);
        ReadFilter r;
        EXPECT_EQ(loadFilter(nullptr, folder.file(name).c_str(), &r.filter), 0) << name;
    }
    DialogSeam seam;
    std::string missing = folder.file("missing.flt");
    seam.expectMessage("Can't open filter " + missing).press(IDOK);
    ReadFilter r;
    EXPECT_EQ(loadFilter(nullptr, missing.c_str(), &r.filter), 0);
}

// Each of these faults ends the read: one message, a return of 0 and nothing left in the record
// that would need freeing.
TEST(FilterRead, HeaderErrorsNameTheirLineAndFailTheRead)
{
    // The refused lengths lie beyond 32767: 23in would be 23 * 1440 = 33120, and the others are
    // 40000. The last two cases are well-formed lines that fail only because they disagree with
    // the sheet passed to the read.
    const struct {
        const char* header;   // the filter's second line
        const char* message;
    } cases[] = {
        {"@font Arial 10pt", "Unknown quoting character in @font: A"},
        {"@font \"Arial 10pt b", "Missing end quote in @font"},
        {"@margins 1in 23in", "Length out of range: 23in"},
        {"@tabs 0 1in 1 40000", "Length out of range: 40000"},
        {"@need 40000ln", "Length out of range: 40000ln"},
        {"@trans", "Missing character to translate in @trans"},
        {"@gamesystem Emberfall",
         "This filter uses the Emberfall game system. The character sheet's game "
         "system is Glasswater."},
        {"@sheettype Barge", "This filter is of type Barge. The character sheet's type is River crew."},
    };
    TempFolder folder;
    TestSheet sheet("Glasswater", "River crew");
    for (const auto& c : cases) {
        folder.write("bad.flt", std::string("@margins 1in 1in 1in 1in\r\n") + c.header + "\r\nbody\r\n");
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        ReadFilter r;
        EXPECT_EQ(loadFilter(sheet.sheet, folder.file("bad.flt").c_str(), &r.filter), 0) << c.header;
        EXPECT_EQ(r.filter.body, nullptr);
        // Matters for the @tabs case, where the pair "0 1in" is good and the fault comes in the
        // second pair. The tabs already gathered must be released and the pointer cleared, or the
        // destructor would work on a stale pointer.
        EXPECT_EQ(r.filter.pageSetup.text.tabs, nullptr);
        ASSERT_EQ(seam.messages().size(), 1u) << c.header;
        EXPECT_EQ(seam.messages()[0].title, "Filter Error");
        const std::string& text = seam.messages()[0].text;
        // The seam's match accepts a message that merely contains the expected text, so the start
        // is checked here and the end below.
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
        // The suffix is 11 characters: two line ends make 4 and "Line: 2" makes 7.
        EXPECT_EQ(text.substr(text.size() - 11), "\r\n\r\nLine: 2") << text;
    }
}

TEST(FilterRead, AnUnknownFontStyleIsReportedAndTheReadGoesOn)
{
    TempFolder folder;
    // The face name may stand in single quotes as well as double ones. The styles are single
    // letters: b is taken, x is unknown, and i is never reached.
    folder.write("style.flt", "@font 'Garamond' 12pt b x i\r\nText\r\n");
    DialogSeam seam;
    seam.expectMessage("Unknown font style: x\r\n\r\nLine: 1").press(IDOK);
    ReadFilter r;
    ASSERT_EQ(loadFilter(nullptr, folder.file("style.flt").c_str(), &r.filter), 1);
    EXPECT_STREQ(r.filter.pageSetup.text.faceName, "Garamond");
    EXPECT_EQ(r.filter.pageSetup.text.fontSize, 240);
    EXPECT_EQ(r.filter.pageSetup.text.style, TEXT_BOLD);   // letters after the bad one are ignored
    EXPECT_EQ(r.body(), "Text\r\n");
}

// A header bad on every line gives a few messages, not one a line, and fails the read.
TEST(FilterRead, AHeaderFullOfFaultsStopsAfterAFewMessages)
{
    TempFolder folder;
    std::string text;
    // The number of lines only has to exceed readMessageLimit; raise it if the limit ever grows
    // past it.
    for (int i = 0; i < 2000; i++)
        text += "@font 'Garamond' 12pt x\r\n";
    folder.write("styles.flt", text + "Text\r\n");
    DialogSeam seam;
    // Each line has one fault, so message i names line i.
    for (int i = 1; i <= readMessageLimit; i++)
        seam.expectMessage("Unknown font style: x\r\n\r\nLine: " + std::to_string(i)).press(IDOK);
    seam.expectMessage("More errors followed; the rest of the file was not read.").press(IDOK);
    ReadFilter r;
    // One unknown style alone lets the read succeed, as the test above shows. Passing the message
    // limit turns the same fault into a failed read.
    EXPECT_EQ(loadFilter(nullptr, folder.file("styles.flt").c_str(), &r.filter), 0);
    EXPECT_EQ(r.filter.body, nullptr);
    // The limit's worth of faults plus the closing message that says the rest was not read.
    EXPECT_EQ(seam.messages().size(), (size_t)readMessageLimit + 1);
}

TEST(FilterRead, GameSystemAndTypeAreCheckedOnlyForASheet)
{
    TempFolder folder;
    folder.write("other.flt", "@gamesystem EMBERFALL\r\n@sheettype Barge\r\nx\r\n");
    // Both names differ from the sheet's only in case, which the comparison ignores. The last
    // @gamesystem has no argument and replaces the name set by the first.
    folder.write("same.flt", "@gamesystem glasswater\r\n@sheettype river CREW\r\n@gamesystem\r\nx\r\n");
    DialogSeam seam;
    ReadFilter unchecked;
    ASSERT_EQ(loadFilter(nullptr, folder.file("other.flt").c_str(), &unchecked.filter), 1);
    EXPECT_STREQ(unchecked.filter.gameSystem, "EMBERFALL");
    EXPECT_STREQ(unchecked.filter.sheetType, "Barge");
    TestSheet sheet("Glasswater", "River crew");
    ReadFilter same;
    ASSERT_EQ(loadFilter(sheet.sheet, folder.file("same.flt").c_str(), &same.filter), 1);
    // The record keeps the spelling of the file, not that of the sheet it was matched against.
    EXPECT_STREQ(same.filter.sheetType, "river CREW");
    EXPECT_STREQ(same.filter.gameSystem, "");   // an empty name binds to nothing
}

TEST(FilterRead, ArgumentsStopAtTheFirstMissingOne)
{
    TempFolder folder;
    // The first @margins line sets all four margins so that the second, with one argument, can
    // show which values it leaves alone. The other lines each break off before their last
    // argument.
    folder.write("partial.flt",
                 "@margins 1in 1in 1in 1in\r\n@margins 2in\r\n@columns 3\r\n@bgcolor 1 2\r\n"
                 "@hline 1\r\n@tabs 0 1in 2\r\n@fontinfo 10pt 1\r\nbody\r\n");
    DialogSeam seam;
    ReadFilter r;
    ASSERT_EQ(loadFilter(nullptr, folder.file("partial.flt").c_str(), &r.filter), 1);
    const PageInfo& p = r.filter.pageSetup;
    // Taken from the second @margins line, 2 * 1440. The right and bottom margins still hold the
    // 1440 of the first.
    EXPECT_EQ(p.leftMargin, 2880);
    EXPECT_EQ(p.rightMargin, 1440);
    EXPECT_EQ(p.bottomMargin, 1440);
    EXPECT_EQ(p.text.columns, 3);
    // A colour with two of its three parts is no colour, so the background is not switched on.
    EXPECT_EQ(p.text.backgroundOn, 0);
    EXPECT_EQ(p.text.hlineKind, 1);
    EXPECT_EQ(p.text.hlineThickness, 0);
    ASSERT_EQ(p.text.tabCount, 1);   // the half pair is dropped
    EXPECT_EQ(p.text.tabs[0].position, 1440);
    // 10 points at 20 twips each; the style after it is also read, though the remaining arguments
    // are missing.
    EXPECT_EQ(p.text.fontSize, 200);
    EXPECT_EQ(p.text.style, 1);
}

TEST(FilterFormatCommands, LookupAndParsingWithoutAFilter)
{
    // Leading blanks and case are ignored, but the word must match in full and end at a blank or
    // the line's end, so @boldly and @bold(1) find nothing. The result 0 means "not a formatting
    // command", which is also the answer for interpreter commands such as @if.
    const struct {
        const char* line;
        int id;
    } lookups[] = {
        {"@bgcolor 1 2 3", FMT_BGCOLOR},
        {"  @BOLD\r\n", FMT_BOLD},
        {"@clipformat x", FMT_CLIPFORMAT},
        {"@columns 2", FMT_COLUMNS},
        {"@deftab 1", FMT_DEFTAB},
        {"@description", FMT_DESCRIPTION},
        {"@tabs", FMT_TABS},
        {"@tabwidth 1", FMT_TABWIDTH},
        {"@ZoomText 1", FMT_ZOOMTEXT},
        {"@if x", 0},
        {"@boldly", 0},
        {"bold", 0},
        {"@", 0},
        {"", 0},
        {"@bold(1)", 0},
    };
    for (const auto& c : lookups)
        EXPECT_EQ(lookupFormatCommand(c.line), c.id) << c.line;

    // One separator follows @trans, then comes the character, then one more separator (a blank or
    // =), then the replacement. In "@trans   two blanks" the first blank separates, the second is
    // the character and the third separates again. In the backslash case \n and \r become control
    // characters, \q gives a plain q, and the lone backslash at the end stands for itself.
    const struct {
        const char* line;
        bool read;
        char character;
        const char* replacement;
    } translations[] = {
        {"@trans & and", true, '&', "and"},
        {"  @trans \\t=TAB\r\n", true, '\t', "TAB"},
        {"@trans   two blanks", true, ' ', "two blanks"},   // a blank is a character like any
        {"@trans \\\\ \\n\\r\\q\\", true, '\\', "\n\rq\\"},
        {"@trans x ab\x01"
         "cd",
         true, 'x', "ab"},   // a control character ends the text
        {"@trans", false, 0, ""},
        {"@trans \r\n", false, 0, ""},
    };
    for (const auto& c : translations) {
        unsigned char character = 0;
        std::string replacement = "unchanged";
        EXPECT_EQ(readTranslationLine(c.line, &character, &replacement), c.read) << c.line;
        // When the line is refused the two outputs are not looked at, so callers should go by the
        // return value first.
        if (c.read) {
            EXPECT_EQ(character, (unsigned char)c.character) << c.line;
            EXPECT_EQ(replacement, c.replacement) << c.line;
        }
    }

    // There is no filter to store into here. Commands that belong to a filter, such as @margins
    // and @trans, are still recognised by their id, while text commands change these properties,
    // which carry over from one call to the next.
    TextProperties props{};
    EXPECT_EQ(parseFormatCommand(nullptr, "@margins 1in 1in 1in 1in\r\n", nullptr, &props), FMT_MARGINS);
    EXPECT_EQ(parseFormatCommand(nullptr, "@landscape", nullptr, &props), FMT_LANDSCAPE);
    EXPECT_EQ(parseFormatCommand(nullptr, "@leftindent 0.5in\r\n", nullptr, &props), FMT_LEFTINDENT);
    EXPECT_EQ(parseFormatCommand(nullptr, "@bolditalic", nullptr, &props), FMT_BOLDITALIC);
    EXPECT_EQ(parseFormatCommand(nullptr, "@trans a b", nullptr, &props), FMT_TRANS);
    EXPECT_EQ(parseFormatCommand(nullptr, "@wraptab 1", nullptr, &props), FMT_WRAPTAB);
    EXPECT_EQ(parseFormatCommand(nullptr, "@wraptab 2", nullptr, &props), FMT_WRAPTAB);   // bit 0 only
    EXPECT_EQ(parseFormatCommand(nullptr, "Hello", nullptr, &props), 0);
    EXPECT_EQ(props.leftIndent, 720);
    EXPECT_EQ(props.style, TEXT_BOLD | TEXT_ITALIC);
    // "@wraptab 1" sets the wrap flag and "@wraptab 2" clears it again, because 2 has bit 0 clear.
    EXPECT_EQ(props.flags, 0u);
    EXPECT_EQ(parseFormatCommand(nullptr, "@box 1 1pt 2pt", nullptr, &props), FMT_BOX);
    EXPECT_EQ(parseFormatCommand(nullptr, "@endbox", nullptr, &props), FMT_ENDBOX);
    EXPECT_EQ(props.boxOn, 0);
    // 2pt is 40 twips. @endbox switches the box off but keeps its measurements.
    EXPECT_EQ(props.boxInset, 40);
    EXPECT_EQ(parseFormatCommand(nullptr, "@plain", nullptr, &props), FMT_PLAIN);
    EXPECT_EQ(props.style, 0);
    // No ReadFilter owns these properties, so the test releases them itself.
    freeTextProperties(&props);
}

TEST(FilterWrite, WriteAndReadAgainKeepsEverything)
{
    TempFolder folder;
    DialogSeam seam;
    ReadFilter first;
    ASSERT_EQ(loadFilter(nullptr, fixturePath("filters", "every-command.flt").c_str(), &first.filter), 1);
    std::string path = folder.file("copy.flt");
    ASSERT_EQ(writeFilter(path.c_str(), &first.filter), 1);

    ReadFilter second;
    ASSERT_EQ(loadFilter(nullptr, path.c_str(), &second.filter), 1);
    expectEveryCommandRead(second.filter);
    // Guards the order through a round trip. Reading puts each new translation at the front of the
    // chain, so the writer has to start from the chain's far end; writing from the front would
    // reverse the list on every save.
    EXPECT_EQ(second.translations(), first.translations());
    EXPECT_EQ(second.body(), everyCommandBody);

    // Writing what was read back gives the same bytes: nothing drifts.
    std::string written = folder.read("copy.flt");
    ASSERT_EQ(writeFilter(path.c_str(), &second.filter), 1);
    EXPECT_EQ(folder.read("copy.flt"), written);
    // The header lines the page setup edits stand first, in their order.
    EXPECT_EQ(written.rfind("@gamesystem Glasswater\r\n@description Whole crew card, with gear\r\n"
                            "@sheettype River crew\r\n@margins 1440 720 1134 720\r\n@tabwidth 360\r\n"
                            "@columns 2 360\r\n@face Book Antiqua\r\n@fontinfo 220 3 22 0\r\n@parinfo 100 2\r\n"
                            "@leftindent 567\r\n@deftab 720\r\n@clipformat Rich Text Format\r\n@landscape 1\n"
                            "@extension txt\r\n@sortexp Strength + Nerve\r\n@sortorder 1\r\n"
                            "@tabs 0 1440 1 -1134 3 7200\r\n",
                            0),
              0u);
    // Oldest first, with the tab and the backslash escaped again as \t and \\. These lines end in
    // a bare line feed, and the test pins that too.
    EXPECT_NE(written.find("@trans & &amp;\n@trans < \\t&lt;\\\\\n@trans & and\n"), std::string::npos);
    // No stray temporary file is left beside the target.
    WIN32_FIND_DATAA data;
    // Finding nothing is the wanted result, and FindFirstFileA reports it as INVALID_HANDLE_VALUE.
    HANDLE search = FindFirstFileA(folder.file("*.tmp").c_str(), &data);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "temporary file left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST(FilterWrite, APageSetupEditKeepsTheMacroTextAsWritten)
{
    // The page setup reads without expansion: the directive closes the header, so the
    // macro lines travel in the body and, expanded, still set what they set before.
    TempFolder folder;
    // The filter is written back in place, so the test works on a copy and leaves the fixture
    // untouched.
    folder.write("macros.flt", readWholeFile(fixturePath("filters", "macros.flt")));
    std::string path = folder.file("macros.flt");
    DialogSeam seam;
    {
        ReadFilter r;
        ASSERT_EQ(readFilter(nullptr, path.c_str(), &r.filter, 0), 1);
        r.filter.pageSetup.topMargin = 500;
        ASSERT_EQ(writeFilter(path.c_str(), &r.filter), 1);
    }
    std::string written = folder.read("macros.flt");
    // The carriage return and line feed in front end the last header line the writer made; the
    // body after it keeps its bare line feeds.
    EXPECT_NE(written.find("\r\n$$define LEFT 2in\n@margins $(LEFT) 1in 1in 1in\nLeft is $(LEFT)\n"),
              std::string::npos);
    ReadFilter expanded;
    ASSERT_EQ(loadFilter(nullptr, path.c_str(), &expanded.filter), 1);
    EXPECT_EQ(expanded.filter.pageSetup.leftMargin, 2880);
    // The 500 set above doesn't show in an expanded read. The body's own line "@margins $(LEFT)
    // 1in 1in 1in" comes after the written header and sets the top margin to 1440 again, because a
    // later @margins line wins.
    EXPECT_EQ(expanded.filter.pageSetup.topMargin, 1440);
    EXPECT_EQ(expanded.body(), "Left is 2in\n");
}

TEST(FilterWrite, APageSetupEditKeepsEveryOtherCommand)
{
    TempFolder folder;
    folder.write("page.flt", readWholeFile(fixturePath("filters", "lf-only.flt")));
    std::string path = folder.file("page.flt");
    DialogSeam seam;
    {
        ReadFilter r;
        ASSERT_EQ(readFilter(nullptr, path.c_str(), &r.filter, 0), 1);
        // This file has no macros, so its header is read into the record and written anew from it.
        // The edit therefore holds, unlike the one in the macro test above.
        r.filter.pageSetup.leftMargin = 2000;
        ASSERT_EQ(writeFilter(path.c_str(), &r.filter), 1);
    }
    ReadFilter again;
    ASSERT_EQ(loadFilter(nullptr, path.c_str(), &again.filter), 1);
    EXPECT_EQ(again.filter.pageSetup.leftMargin, 2000);
    EXPECT_EQ(again.filter.pageSetup.rightMargin, 1440);
    EXPECT_EQ(again.filter.pageSetup.text.textColor, RGB(1, 2, 3));   // a command the page setup does not edit
    EXPECT_EQ(again.body(), "LF only\n");
}

TEST(FilterWrite, AFailedSaveLeavesTheOldFile)
{
    TempFolder folder;
    folder.write("locked.flt", "@margins 1in 1in 1in 1in\r\nold body\r\n");
    std::string path = folder.file("locked.flt");
    DialogSeam seam;
    ReadFilter r;
    ASSERT_EQ(loadFilter(nullptr, path.c_str(), &r.filter), 1);
    // A change that would be visible in the file if any part of the failed save reached it.
    r.filter.pageSetup.leftMargin = 100;
    // Another program holds the target open without sharing: it cannot be replaced.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    seam.expectMessage("").press(IDOK);
    EXPECT_EQ(writeFilter(path.c_str(), &r.filter), 0);
    // Must come before the file is read back: the handle was opened with no sharing, so any other
    // open would fail while it is held.
    CloseHandle(held);
    EXPECT_EQ(folder.read("locked.flt"), "@margins 1in 1in 1in 1in\r\nold body\r\n");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(folder.file("*.tmp").c_str(), &data);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "temporary file left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// The listing search runs through the whole file, past the point where the header ends for a full
// read. It ignores case and leading blanks and takes the first match, so "@gamesystem Second" has
// no effect.
TEST(FilterHeader, GameSystemAndDescriptionAreFoundAnywhere)
{
    TempFolder folder;
    folder.write("late.flt",
                 "@margins 1in 1in 1in 1in\r\nBody line\r\n  @Description   Listed late\r\n"
                 "@GAMESYSTEM Glasswater\r\n@gamesystem Second\r\n");
    folder.write("none.flt", "@margins 1in 1in 1in 1in\r\nBody\r\n");
    char gameSystem[24] = "unchanged";
    FileInfo* info = nullptr;
    ASSERT_TRUE(readFilterHeader(folder.file("late.flt").c_str(), gameSystem, &info));
    EXPECT_STREQ(gameSystem, "Glasswater");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->description, "Listed late");
    EXPECT_STREQ(info->gameSystem, "Glasswater");
    // The caller owns the FileInfo. It is then reset to null so that the next check can show that
    // a search without a match creates none.
    delete info;
    info = nullptr;
    EXPECT_FALSE(readFilterHeader(folder.file("none.flt").c_str(), gameSystem, &info));
    EXPECT_EQ(info, nullptr);
    // The output pointers may be null, at least for a file that can't be opened.
    EXPECT_FALSE(readFilterHeader(folder.file("missing.flt").c_str(), nullptr, nullptr));
}

TEST(FilterHeader, TheFileTypeCacheIdentifiesFilters)
{
    wireProgram();
    char gameSystem[24] = "";
    FileInfo* info = nullptr;
    std::string path = fixturePath("filters", "every-command.flt");
    // Identification hands back the game system and a FileInfo the caller must delete, the same
    // pair that readFilterHeader fills.
    EXPECT_EQ(identifyFile(path.c_str(), gameSystem, sizeof gameSystem, &info, nullptr), KIND_FILTER);
    EXPECT_STREQ(gameSystem, "Glasswater");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->description, "Whole crew card, with gear");
    delete info;
    std::string plain = fixturePath("filters", "blank-first.flt");
    // Callers that want the kind alone can pass null for the outputs.
    EXPECT_EQ(identifyFile(plain.c_str(), nullptr, 0, nullptr, nullptr), KIND_UNKNOWN);
}

TEST(FilterSamples, TheGlasswaterCharacterFilterReads)
{
    const char* source = getenv("RW_SOURCE_DIR");
    // The variable must be set when the tests run; without it the test fails here before a string
    // is built from null.
    ASSERT_NE(source, nullptr);
    std::string path = std::string(source) + "/samples/Glasswater/whole-character.flt";
    // Matches the game system and type the sample names, so the comparison with a sheet takes part
    // in the read.
    TestSheet sheet("Glasswater", "River crew");
    DialogSeam seam;
    ReadFilter r;
    ASSERT_EQ(loadFilter(sheet.sheet, path.c_str(), &r.filter), 1);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_STREQ(r.filter.gameSystem, "Glasswater");
    EXPECT_STREQ(r.filter.sheetType, "River crew");
    EXPECT_STRNE(r.filter.description, "");
    EXPECT_GT(r.filter.pageSetup.text.fontSize, 0);
    // The header comment before the subroutine opens the body, numbered from its line.
    std::string body = r.body();
    EXPECT_EQ(body.rfind("# One list:", 0), 0u);
    // Tied to the sample's present header: adding or removing a line above its "# One list:"
    // comment means changing this number.
    EXPECT_EQ(r.filter.headerLines, 12);
    EXPECT_NE(body.find("@foreach"), std::string::npos);
    EXPECT_NE(body.find("@options"), std::string::npos);
}

// Expansion comes with loadFilter, so a $$include that can't be found fails the whole read,
// although the @margins line before it is valid. The message names the included file, not just the
// filter.
TEST(FilterRead, APreprocessorErrorFailsTheRead)
{
    TempFolder folder;
    folder.write("include.flt", "@margins 1in 1in 1in 1in\r\n$$include missing-part.inc\r\nBody\r\n");
    DialogSeam seam;
    seam.expectMessage("missing-part.inc").press(IDOK);
    ReadFilter r;
    EXPECT_EQ(loadFilter(nullptr, folder.file("include.flt").c_str(), &r.filter), 0);
    EXPECT_EQ(r.filter.body, nullptr);
}
