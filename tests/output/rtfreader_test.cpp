// Reading rich text: RTF into text, character runs, paragraph runs and a font table,
// every way the reading ends, and filter output with formatting-command lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/dialogseam.h"
#include "tests/output/richtextinput.h"
#include "windows/printing/bytebuffer.h"
#include "windows/printing/rtfdocument.h"

namespace {

// One expected character run. The numbers are compared as stored: size is in half-points, so 28
// means 14 points, and 0 means that no size was set.
struct RunRow {
    const char* at;   // the text the run starts with (its first occurrence)
    int bold, italic, underline, font, size;
};

// Checks the runs in order against the rows. Each start is derived by searching the whole text, so
// a row's `at` must not occur earlier: in "big both bold plain" the third row needs " bold" with
// its blank, which gives 8.
void expectRuns(RtfDocument& doc, const std::vector<RunRow>& rows)
{
    std::string text = doc.text();
    // Stops before the loop can index past either list. It returns from this helper only, so the
    // calling test goes on.
    ASSERT_EQ(doc.charRuns().size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].at);
        const CharRun& run = doc.charRuns()[i];
        // Text that is not found gives -1 after the cast, so a mistyped row fails here.
        EXPECT_EQ(run.start, (int)text.find(rows[i].at));
        EXPECT_EQ(run.format.bold, rows[i].bold);
        EXPECT_EQ(run.format.italic, rows[i].italic);
        EXPECT_EQ(run.format.underline, rows[i].underline);
        EXPECT_EQ(run.format.font, rows[i].font);
        EXPECT_EQ(run.format.size, rows[i].size);
    }
}

// Filter output read from global memory, as the clipboard copy reads it.
struct ReadFilterOutput {
    RtfDocument doc;
    // Reads in the constructor; the global block is freed when it ends, so the document must not
    // depend on that memory afterwards.
    ReadFilterOutput(const std::string& output, const TextProperties& props)
    {
        GlobalText memory(output);
        GlobalMemoryInput input(memory.handle());
        // EXPECT rather than ASSERT, because a fatal assertion returns and a constructor cannot
        // return a value. The result is 0 even when a command in the output is reported as bad.
        EXPECT_EQ(doc.readFilterText(input, props), 0);
    }
};

TextProperties filterStyle()
{
    // Zeroing leaves no indents, no style bits and no tab stops, so a test sets only what it is
    // about.
    TextProperties props{};
    strcpy(props.faceName, "Arial");
    // In twips, twentieths of a point: 200 is 10 points, which the runs show as size 20.
    props.fontSize = 200;
    return props;
}

}   // namespace

TEST(RtfReader, FontTableAndOneParagraph)
{
    ReadRtf r(richTextFixture("fonts.rtf"));
    ASSERT_EQ(r.result, RTF_OK);
    // A \par is stored as the two characters CR LF, while \line is stored as a lone CR.
    EXPECT_EQ(r.text(), "Hello\r\n");
    expectRuns(r.doc, {{"Hello", 0, 0, 0, 1, 20}});
    ASSERT_EQ(r.doc.paraRuns().size(), 1u);
    EXPECT_EQ(r.doc.paraRuns()[0].start, 0);
    ASSERT_EQ(r.doc.fontTable().size(), 2u);
    EXPECT_EQ(r.doc.fontTable()[0].name, "Arial");
    EXPECT_EQ(r.doc.fontTable()[0].number, 0);
    EXPECT_EQ(r.doc.fontTable()[1].name, "Times New Roman");
    EXPECT_EQ(r.doc.fontTable()[1].number, 1);
    EXPECT_TRUE(r.doc.hasFormatting());
}

TEST(RtfReader, DetailsTextAsRichEditWritesIt)
{
    ReadRtf r(richTextFixture("details.rtf"));
    ASSERT_EQ(r.result, RTF_OK);
    // The lone \r after the quotation is a line break inside the third paragraph, so the text has
    // four paragraphs and not five.
    EXPECT_EQ(r.text(),
              "Oskar Reedmarsh\r\n"
              "Born in the marsh village of Gr\xe9ve, Oskar\tpoles barges.\r\n"
              "Quote: \"Keep your feet dry.\"\r-- his father\r\n"
              "Gear: rope {50 ft}, lantern, oil too.\r\n");
    // A run starts where the format changes, not where a line does. Bold ends before the paragraph
    // mark, so the second run covers just the CR LF at 15 and the smaller type starts with "Born"
    // at 17.
    expectRuns(r.doc, {{"Oskar", 1, 0, 0, 1, 28},
                       {"\r\nBorn", 0, 0, 0, 1, 28},
                       {"Born", 0, 0, 0, 0, 20},
                       {"Quote", 0, 1, 0, 0, 20},
                       {" \"Keep", 0, 0, 0, 0, 20},
                       {"oil", 0, 0, 1, 0, 20},
                       {" too", 0, 0, 0, 0, 20}});
    ASSERT_EQ(r.doc.fontTable().size(), 3u);
    EXPECT_EQ(r.doc.fontTable()[1].name, "Book Antiqua");
    EXPECT_EQ(r.doc.fontTable()[2].name, "Symbol");
    EXPECT_EQ(r.doc.docFormat().defaultFont, 0);

    std::string text = r.text();
    const auto& paras = r.doc.paraRuns();
    ASSERT_EQ(paras.size(), 4u);
    EXPECT_EQ(paras[0].start, 0);
    // Justification is 0 for left, 1 for right (\qr), 2 for centred (\qc) and 3 for justified
    // (\qj).
    EXPECT_EQ(paras[0].format.justification, 2);
    EXPECT_EQ(paras[1].start, (int)text.find("Born"));
    EXPECT_EQ(paras[1].format, ParaFormat{});
    EXPECT_EQ(paras[2].start, (int)text.find("Quote"));
    EXPECT_EQ(paras[2].format.leftIndent, 720);
    const ParaFormat& gear = paras[3].format;
    EXPECT_EQ(paras[3].start, (int)text.find("Gear"));
    // One twip more than two steps of 720, which makes the HTML writer open a third blockquote for
    // this paragraph.
    EXPECT_EQ(gear.leftIndent, 1441);
    EXPECT_EQ(gear.rightIndent, 360);
    // Relative to the left indent: a negative value hangs the first line out to the left.
    EXPECT_EQ(gear.firstIndent, -360);
    EXPECT_EQ(gear.spaceBefore, 120);
    EXPECT_EQ(gear.spaceAfter, 60);
    EXPECT_EQ(gear.keep, 1);
}

TEST(RtfReader, SkippedDestinationsLeaveOnlyTheBodyText)
{
    ReadRtf r(richTextFixture("skipped.rtf"));
    ASSERT_EQ(r.result, RTF_OK);
    // Text that leaked from a skipped group would show up in this comparison.
    EXPECT_EQ(r.text(), "Kept text.\r\nAfter.\r\n");
    // Marked with \* but a word the reader knows: still the font table.
    ASSERT_EQ(r.doc.fontTable().size(), 1u);
    EXPECT_EQ(r.doc.fontTable()[0].name, "Courier New");
}

TEST(RtfReader, ControlWordsAndSymbols)
{
    // In the first \bin row the four bytes {}\x are data and the ! after them is ordinary text. In
    // the next row \bin has no number of its own and takes the 2 left by \fs2, so }{ is data and
    // the last brace closes the group.
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1 \\'e9t\\'E9}", "\xe9t\xe9"},
        {"{\\rtf1 a\\\\b\\{c\\}d\\_e}", "a\\b{c}d-e"},
        {"{\\rtf1 a\\tab b\\line c}", "a\tb\rc"},
        {"{\\rtf1 \\ldblquote q\\rdblquote}", "\"q\""},
        {"{\\rtf1 a\r\nb\nc}", "abc"},   // line ends in RTF are not text
        {"{\\rtf1 x\\par y}", "x\r\ny"},
        {"{\\rtf1 \\bin4 {}\\x!}", "{}\\x!"},       // braces and backslashes as data
        {"{\\rtf1 \\fs2\\bin }{}", "}{"},           // the count of the last parameter
        {"{\\rtf1 a\\unknownword b\\~c}", "abc"},   // words outside the table vanish
        {"{\\rtf1 a{\\*\\unknown dropped {\\b all} of it}b}", "ab"},
        {"{\\rtf1 a{\\*\\b kept}b}", "akeptb"},   // \* before a known word
        {"{\\rtf1 a{\\info{\\title t}{\\author x}}b}", "ab"},
        {"{\\rtf1 a{\\colortbl;\\red1;}{\\stylesheet{x;}}b}", "ab"},
        {"{\\rtf1 a{\\pict \\'zz\\bin2 }}}b}", "ab"},   // skipped: no hex, but binary data
        {"{\\rtf1 a\\'4", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        ReadRtf r(c.rtf);
        // Only the text is compared, not the result, since the last row ends in the middle of a
        // hex escape. In the \pict row \bin2 takes two of the three braces as data even though the
        // group is skipped; the third closes it and b is text again.
        EXPECT_EQ(r.text(), c.text);
    }
}

TEST(RtfReader, PropertiesTakeParameterOrDefault)
{
    ReadRtf on("{\\rtf1 \\b x\\b0 y\\b1 z\\ul u\\ulnone n\\i i\\i0 .}");
    ASSERT_EQ(on.result, RTF_OK);
    // \b alone takes its default of 1, while a written number is used as it stands. Every change
    // starts a new run, and properties not named carry over: z's bold is still on at the full
    // stop.
    expectRuns(on.doc, {{"x", 1, 0, 0, 0, 0},
                        {"y", 0, 0, 0, 0, 0},
                        {"z", 1, 0, 0, 0, 0},
                        {"u", 1, 0, 1, 0, 0},
                        {"n", 1, 0, 0, 0, 0},
                        {"i", 1, 1, 0, 0, 0},
                        {".", 1, 0, 0, 0, 0}});

    // A forced row takes its default whatever the parameter.
    ReadRtf forced("{\\rtf1 \\fs30\\qc5\\keep0 x\\par\\qj y\\par\\fs z\\par}");
    ASSERT_EQ(forced.result, RTF_OK);
    const auto& paras = forced.doc.paraRuns();
    // Three paragraphs but two runs: \qj stays in force after \par, so z has the same format as y
    // and adds no run.
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[0].format.justification, 2);
    EXPECT_EQ(paras[0].format.keep, 1);
    EXPECT_EQ(paras[1].format.justification, 3);
    EXPECT_EQ(forced.doc.charRuns().back().format.size, 0);   // \fs without a parameter

    ReadRtf reset("{\\rtf1 \\li720\\ri5\\b\\f2\\fs30 a\\par\\pard\\plain b}");
    ASSERT_EQ(reset.result, RTF_OK);
    ASSERT_EQ(reset.doc.paraRuns().size(), 2u);
    EXPECT_EQ(reset.doc.paraRuns()[0].format.leftIndent, 720);
    // \pard resets the paragraph's format and \plain the characters'. Both are needed to get back
    // to the defaults, as neither is ended by \par.
    EXPECT_EQ(reset.doc.paraRuns()[1].format, ParaFormat{});
    EXPECT_EQ(reset.doc.charRuns().back().format, CharFormat{});
}

TEST(RtfReader, GroupsRestoreTheFormatsAtTheirBrace)
{
    ReadRtf r("{\\rtf1\\fs20 {\\b\\fs40 big {\\i both} bold} plain}");
    ASSERT_EQ(r.result, RTF_OK);
    EXPECT_EQ(r.text(), "big both bold plain");
    // An inner group starts with the formats around it, so "both" is bold and 40 as well as
    // italic. The closing brace puts the saved formats back at once, which is why the blank after
    // it already belongs to the next run.
    expectRuns(r.doc, {{"big", 1, 0, 0, 0, 40},
                       {"both", 1, 1, 0, 0, 40},
                       {" bold", 1, 0, 0, 0, 40},
                       {" plain", 0, 0, 0, 0, 20}});
}

TEST(RtfReader, FontEntriesAndWhatIsNotOne)
{
    ReadRtf r("{\\rtf1{\\fonttbl Loose;{\\f3\\fnil Sym\\'e9bole;}{\\f7{\\*\\panose 0102}Two;Parts;}}x}");
    ASSERT_EQ(r.result, RTF_OK);
    EXPECT_EQ(r.text(), "x");
    ASSERT_EQ(r.doc.fontTable().size(), 2u);   // the unbraced name is dropped
    // Two literals, because \xe9 directly followed by b would be taken as one longer hex escape.
    EXPECT_EQ(r.doc.fontTable()[0].name,
              "Sym\xe9"
              "bole");
    // An entry's number is the parameter of its \f, not its place in the table: here entry 0 has
    // number 3.
    EXPECT_EQ(r.doc.fontTable()[0].number, 3);
    // The first semicolon ends the name, so "Parts" is dropped, and the nested \panose group adds
    // nothing to it.
    EXPECT_EQ(r.doc.fontTable()[1].name, "Two");
    EXPECT_EQ(r.doc.fontTable()[1].number, 7);
    EXPECT_EQ(r.doc.charRuns()[0].format.font, 0);   // the entries' \f stay inside them
}

TEST(RtfReader, ParagraphRunsOnlyWhereTheFormatChanges)
{
    ReadRtf same("{\\rtf1 a\\par b\\par c}");
    ASSERT_EQ(same.result, RTF_OK);
    // The three paragraphs share one format, so the first run covers them all.
    ASSERT_EQ(same.doc.paraRuns().size(), 1u);

    // Trailing text without \par is closed as a paragraph at the end, in the format in
    // force there: inside the document's group that is the one its closing brace restored.
    ReadRtf trailing("a\\par\\qr b");
    ASSERT_EQ(trailing.result, RTF_OK);
    ASSERT_EQ(trailing.doc.paraRuns().size(), 2u);
    // After "a" and the CR LF of \par, 1 + 2 = 3.
    EXPECT_EQ(trailing.doc.paraRuns()[1].start, 3);
    EXPECT_EQ(trailing.doc.paraRuns()[1].format.justification, 1);
    ReadRtf grouped("{\\rtf1 a\\par\\qr b}");
    ASSERT_EQ(grouped.result, RTF_OK);
    // The brace has already undone \qr when b is closed as a paragraph, so b has the same format
    // as a and needs no run.
    EXPECT_EQ(grouped.doc.paraRuns().size(), 1u);
    ReadRtf deff("{\\rtf1\\deff2 a}");
    // The default font is restored by the closing brace like the other formats, so \deff2 lasts
    // only when it stands outside a group, as in the next case.
    EXPECT_EQ(deff.doc.docFormat().defaultFont, 0);
    ReadRtf bare("\\deff2 a");
    EXPECT_EQ(bare.doc.docFormat().defaultFont, 2);

    // A document that begins with an empty paragraph has a run over it.
    ReadRtf empty("{\\rtf1\\par x}");
    ASSERT_EQ(empty.result, RTF_OK);
    ASSERT_FALSE(empty.doc.charRuns().empty());
    EXPECT_EQ(empty.doc.charRuns()[0].start, 0);
}

TEST(RtfReader, ErrorsStopTheReadingWithTheirCode)
{
    // Running out of input has its own code for each state: RTF_END_IN_WORD inside a control word
    // and RTF_OPEN_AT_END with a group open. \bin9 with two bytes left has no code of its own; the
    // open group decides.
    const struct {
        const char* rtf;
        int result;
        const char* textSoFar;
    } cases[] = {
        {"{\\rtf1 a}}b", RTF_UNMATCHED_CLOSE, "a"},
        {"}", RTF_UNMATCHED_CLOSE, ""},
        {"{\\rtf1 a{\\b b}", RTF_OPEN_AT_END, "ab"},
        {"{\\rtf1 a\\'g1b}", RTF_BAD_HEX, "a"},
        {"{\\rtf1 a\\'4g}", RTF_BAD_HEX, "a"},
        {"{\\rtf1 a\\", RTF_END_IN_WORD, "a"},
        {"{\\rtf1 a\\li-", RTF_END_IN_WORD, "a"},
        {"{\\rtf1 a\\bin9 bc", RTF_OPEN_AT_END, "abc"},   // a huge count only eats input
        {"{\\rtf1 x\\bin0 }", RTF_OK, "x"},               // no data: the brace is RTF again
        {"", RTF_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        ReadRtf r(c.rtf);
        EXPECT_EQ(r.result, c.result);
        // What was read before the error is kept, but a half-read escape adds nothing: \'4g leaves
        // just "a". Input after the error is not read, so the b after the extra brace is missing.
        EXPECT_EQ(r.text(), c.textSoFar);
    }
}

// Words and parameters longer than the reader keeps are read whole and do not spill into
// the text, the next word or the memory beside the buffers.
TEST(RtfReader, OverlongWordsAndParameters)
{
    // Both words are far longer than a real control word. The first consists of b's, so a reader
    // that cut it short and looked up the start could take it for \b.
    std::string longWord = "{\\rtf1 \\" + std::string(40, 'b') + " x\\" + std::string(5000, 'q') + "0 y}";
    ReadRtf words(longWord);
    ASSERT_EQ(words.result, RTF_OK);
    // The blank after a control word belongs to the word, so neither blank reaches the text, and
    // nor does the 0 after the long word.
    EXPECT_EQ(words.text(), "xy");
    EXPECT_EQ(words.doc.charRuns()[0].format.bold, 0);   // not taken for \b

    std::string digits(40, '9');
    ReadRtf big("{\\rtf1 \\li" + digits + " x\\par\\pard\\li-" + digits + " y\\par\\pard\\li" + std::string(30, '0') +
                "12 z\\par}");
    ASSERT_EQ(big.result, RTF_OK);
    EXPECT_EQ(big.text(), "x\r\ny\r\nz\r\n");
    ASSERT_EQ(big.doc.paraRuns().size(), 3u);
    // Out-of-range values are held at the limits of int instead of wrapping, which could turn a
    // huge indent into a negative one.
    EXPECT_EQ(big.doc.paraRuns()[0].format.leftIndent, INT_MAX);
    EXPECT_EQ(big.doc.paraRuns()[1].format.leftIndent, INT_MIN);
    // Only the first 19 digits count: all zeros.
    EXPECT_EQ(big.doc.paraRuns()[2].format.leftIndent, 0);

    // \bin takes the held value: a count this large only consumes the rest.
    ReadRtf bin("{\\rtf1 a\\bin" + digits + " {}}");
    // The closing braces were eaten as data, so they are in the text and the document's group is
    // still open at the end.
    EXPECT_EQ(bin.result, RTF_OPEN_AT_END);
    EXPECT_EQ(bin.text(), "a{}}");
}

TEST(RtfReader, DeepGroupsNestAndUnwind)
{
    // Deep enough that a reader or a cleanup using one nested call per group would be likely to
    // run out of stack.
    const int depth = 100000;
    ReadRtf closed(std::string(depth, '{') + "\\b deep" + std::string(depth, '}'));
    EXPECT_EQ(closed.result, RTF_OK);
    EXPECT_EQ(closed.text(), "deep");

    // Left open: the document frees every saved state.
    ReadRtf open(std::string(depth, '{') + "x");
    EXPECT_EQ(open.result, RTF_OPEN_AT_END);
    EXPECT_EQ(open.text(), "x");
}

TEST(RtfReader, TakeTextHandsTheTextOver)
{
    ReadRtf r("{\\rtf1 one\\par two}");
    // The caller owns the returned string and releases it with free.
    char* text = r.doc.takeText();
    ASSERT_NE(text, nullptr);
    // The last paragraph is closed without a \par, so no CR LF is added to the text.
    EXPECT_STREQ(text, "one\r\ntwo");
    free(text);
    EXPECT_STREQ(r.doc.text(), "");
    // A second take yields an allocated empty string and not null, for which takeString would
    // return "<null>".
    EXPECT_EQ(takeString(r.doc.takeText()), "");

    RtfDocument empty;
    EXPECT_STREQ(empty.text(), "");
}

TEST(GlobalMemoryInput, EndsAtZeroOrAtTheBlockEnd)
{
    {
        // The length is given because the constructor from a plain literal would stop at the zero
        // and lose "cd".
        GlobalText memory(std::string("ab\0cd", 5));
        GlobalMemoryInput input(memory.handle());
        EXPECT_EQ(input.getc(), 'a');
        EXPECT_EQ(input.getc(), 'b');
        EXPECT_EQ(input.getc(), -1);
        // The end is lasting: another read does not step over the zero to the c behind it.
        EXPECT_EQ(input.getc(), -1);
    }
    {
        // A block from outside without a terminator: the block's end ends the text.
        GlobalText memory("xyz", false);
        GlobalMemoryInput input(memory.handle());
        std::string read;
        // The limit of 100 ends the loop even if the input never reports its end.
        for (int c = input.getc(); c >= 0 && read.size() < 100; c = input.getc())
            read += (char)c;
        EXPECT_EQ(read.substr(0, 3), "xyz");
        // GlobalSize may be larger than the three bytes asked for, so the count is compared with
        // the real size and only the first three characters with the text.
        EXPECT_EQ(read.size(), (size_t)GlobalSize(memory.handle()));
    }
    {
        GlobalText memory(
            "\xff"
            "b");
        GlobalMemoryInput input(memory.handle());
        EXPECT_EQ(input.ungetc('q'), -1);   // nothing read yet
        // Bytes come back unsigned, so 0xFF stays apart from the end marker -1.
        EXPECT_EQ(input.getc(), 0xFF);
        EXPECT_EQ(input.ungetc(-1), -1);   // the end marker is not pushed back
        EXPECT_EQ(input.getc(), 'b');
        EXPECT_EQ(input.ungetc('b'), 'b');
        EXPECT_EQ(input.getc(), 'b');
    }
    // A null handle reads as empty text.
    GlobalMemoryInput none(nullptr);
    EXPECT_EQ(none.getc(), -1);
    EXPECT_EQ(none.ungetc('a'), -1);
}

TEST(ByteBuffer, GrowsByAQuarterKeepingOneByteSpare)
{
    ByteBuffer one;
    EXPECT_EQ(one.capacity(), 0);
    EXPECT_EQ(one.append((unsigned char)0xE9), 0xE9);
    EXPECT_EQ(one.capacity(), 1024);
    // Adds 1022 more bytes, which makes 1023 with the first: the most that 1024 can hold with one
    // byte spare. The next byte makes it grow by a quarter, 1024 + 256 = 1280.
    for (int i = 1; i < 1023; i++)
        one.append((unsigned char)'a');
    EXPECT_EQ(one.length(), 1023);
    EXPECT_EQ(one.capacity(), 1024);
    one.append((unsigned char)'b');
    EXPECT_EQ(one.capacity(), 1280);
    // append returned the same byte as unsigned 233; at() gives 233 - 256 = -23.
    EXPECT_EQ(one.at(0), -23);   // a signed character
    EXPECT_EQ(one.at(1023), 'b');
    EXPECT_EQ(one.at(1024), -1);

    ByteBuffer many;
    std::string block(600, 'x');
    EXPECT_EQ(many.append(block.data(), 600), 600);
    // The first block gets twice its own size, but not less than 1024, as the two-byte buffer
    // below shows.
    EXPECT_EQ(many.capacity(), 1200);
    EXPECT_EQ(many.append(block.data(), 599), 599);   // 1199 reaches capacity - 1
    // The new size is the block plus the old capacity plus a quarter of that. A block grows the
    // buffer as soon as the length would reach capacity - 1, while single bytes may still fill it
    // to that point.
    EXPECT_EQ(many.capacity(), 599 + 1200 + 300);
    ByteBuffer small;
    small.append("ab", 2);
    EXPECT_EQ(small.capacity(), 1024);
}

TEST(ByteBuffer, TerminatorCountsAndTakeEmpties)
{
    ByteBuffer b;
    // Nothing has been allocated yet, so there is no text to show; take() in the same state
    // returns an empty string.
    EXPECT_EQ(b.peek(), nullptr);
    b.append("abc");
    EXPECT_STREQ(b.peek(), "abc");
    EXPECT_EQ(b.length(), 4);   // the terminator is part of the text now
    b.terminate();
    // Terminating twice adds no second zero.
    EXPECT_EQ(b.length(), 4);
    EXPECT_EQ(takeString(b.take()), "abc");
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(takeString(b.take()), "");
    b.append("x");
    b.clear();
    // clear drops the contents but keeps the memory for reuse, unlike take, which gives the block
    // away and leaves a capacity of 0.
    EXPECT_EQ(b.capacity(), 1024);
    EXPECT_EQ(takeString(b.take()), "");
}

TEST(FormattedFilterText, CommandLinesFormatTheTextLines)
{
    ReadFilterOutput r("@bold\r\nHello\r\n", filterStyle());
    // A command line disappears together with its line end and formats the text after it.
    EXPECT_STREQ(r.doc.text(), "Hello\r\n");
    EXPECT_TRUE(r.doc.hasFormatting());
    ASSERT_EQ(r.doc.charRuns().size(), 1u);
    EXPECT_EQ(r.doc.charRuns()[0].format.bold, 1);
    EXPECT_EQ(r.doc.charRuns()[0].format.size, 20);
    ASSERT_EQ(r.doc.fontTable().size(), 1u);
    EXPECT_EQ(r.doc.fontTable()[0].name, "Arial");

    ReadFilterOutput plain("Just text\r\n  @notacommand\r\nlast", filterStyle());
    // An unknown word after @ makes the line ordinary text, kept with its leading blanks. Blanks
    // alone do not decide it: the indented @face in the next test is a command.
    EXPECT_STREQ(plain.doc.text(), "Just text\r\n  @notacommand\r\nlast");
    EXPECT_FALSE(plain.doc.hasFormatting());
    EXPECT_EQ(plain.doc.paraRuns().size(), 1u);
}

TEST(FormattedFilterText, EachCommandChangesItsFormat)
{
    ReadFilterOutput r(
        "@italic\r\n"
        "a\r\n"
        "  @face courier new\r\n"
        "b\r\n"
        "@font \"Book Antiqua\" 14pt bu\r\n"
        "c\r\n"
        "@plain\r\n"
        "@bolditalic\r\n"
        "@face Arial\r\n"
        "d\r\n"
        "@face Courier New\r\n"
        "e\r",
        filterStyle());
    EXPECT_STREQ(r.doc.text(), "a\r\nb\r\nc\r\nd\r\ne\r");
    // @font replaces the whole style, so italic is off at c, and @plain clears bold and underline
    // but not the size, so d keeps 28. @face changes the face alone.
    expectRuns(r.doc, {{"a", 0, 1, 0, 0, 20},
                       {"b", 0, 1, 0, 1, 20},
                       {"c", 1, 0, 1, 2, 28},
                       {"d", 1, 1, 0, 0, 28},
                       {"e", 1, 1, 0, 1, 28}});
    ASSERT_EQ(r.doc.fontTable().size(), 3u);
    // Faces are matched without regard to case: the later "Courier New" reuses entry 1, which
    // keeps the spelling it was first given.
    EXPECT_EQ(r.doc.fontTable()[1].name, "courier new");
    EXPECT_EQ(r.doc.fontTable()[2].name, "Book Antiqua");
}

TEST(FormattedFilterText, ParagraphCommandsAndTheOneLineOnes)
{
    TextProperties style = filterStyle();
    style.leftIndent = 720;
    style.firstIndent = 360;
    style.style = TEXT_BOLD | TEXT_UNDERLINE;
    // Position and kind, where 0 is left, 1 right, 2 centred and 3 decimal. The last stop has a
    // negative position, measured from the right edge.
    TabStop tabs[] = {{1440, 1}, {2880, 2}, {4320, 3}, {-100, 0}};
    style.tabs = tabs;
    style.tabCount = 4;
    ReadFilterOutput r(
        "first\r\n"
        "@keepnext\r\n"
        "@spaceabove 2l\r\n"
        "kept\r\n"
        "free\r\n"
        "@leftindent 1in\r\n"
        "@parinfo 0.5in 2\r\n"
        "@tabs 2 1in\r\n"
        "@spaceabove 90\r\n"
        "moved\r\n",
        style);
    EXPECT_EQ(r.doc.charRuns()[0].format.bold, 1);
    EXPECT_EQ(r.doc.charRuns()[0].format.underline, 1);
    const auto& paras = r.doc.paraRuns();
    ASSERT_EQ(paras.size(), 4u);
    const ParaFormat& first = paras[0].format;
    EXPECT_EQ(first.leftIndent, 720);
    // The style gives the first line's indent from the margin, the run gives it from the left
    // indent: 360 - 720 = -360.
    EXPECT_EQ(first.firstIndent, -360);
    ASSERT_EQ(first.tabCount, 4);
    EXPECT_EQ(first.tabs[0], 1440 | (PARA_TAB_RIGHT << kTabKindShift));
    EXPECT_EQ(first.tabs[1], 2880 | (PARA_TAB_CENTRED << kTabKindShift));
    EXPECT_EQ(first.tabs[2], 4320 | (PARA_TAB_DECIMAL << kTabKindShift));
    // Position and kind share one integer. The mask keeps the negative position from spilling into
    // the bits of the kind, which stays 0.
    EXPECT_EQ(first.tabs[3], -100 & kTabPositionMask);

    EXPECT_EQ(paras[1].start, 7);   // "kept": keep and two lines above
    EXPECT_EQ(paras[1].format.keep, 1);
    // Two lines at 240 twips each. The start of 7 is "first" and its line end; "kept" with its
    // line end adds 6, which gives 13 for "free".
    EXPECT_EQ(paras[1].format.spaceBefore, 480);
    EXPECT_EQ(paras[2].start, 13);   // "free": both back to 0
    EXPECT_EQ(paras[2].format, first);

    const ParaFormat& moved = paras[3].format;
    EXPECT_EQ(moved.leftIndent, 1440);
    // 0.5in is 720 from the margin, and the 1in indent set before it is subtracted, so the order
    // of the two commands matters.
    EXPECT_EQ(moved.firstIndent, 720 - 1440);
    EXPECT_EQ(moved.justification, 2);
    EXPECT_EQ(moved.spaceBefore, 90);
    // @tabs replaces the whole list, so the style's four stops are gone.
    ASSERT_EQ(moved.tabCount, 1);
    EXPECT_EQ(moved.tabs[0], 1440 | (PARA_TAB_CENTRED << kTabKindShift));
}

TEST(FormattedFilterText, BadStyleOrCommandIsReportedAndLosesNoText)
{
    TextProperties style = filterStyle();
    style.tabCount = 2;   // but no stops
    // Must be set up before the reading, which happens in the constructor of ReadFilterOutput and
    // raises both messages.
    DialogSeam seam;
    seam.expectMessage("Error: tabs not set.").press(IDOK);
    seam.expectMessage("Unknown quoting character in @font").press(IDOK);
    ReadFilterOutput r("before\r\n@font Arial 12pt\r\nafter\r\n", style);
    // The line of the failed @font is still taken out of the text, as a command that works would
    // be.
    EXPECT_STREQ(r.doc.text(), "before\r\nafter\r\n");
    EXPECT_EQ(r.doc.paraRuns()[0].format.tabCount, 0);
    ASSERT_EQ(r.doc.charRuns().size(), 1u);   // the failed command changed nothing
    EXPECT_EQ(r.doc.fontTable().size(), 1u);
}
