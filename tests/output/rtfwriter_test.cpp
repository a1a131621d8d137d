// Writing rich text documents as RTF and as HTML fragments, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/output/richtextinput.h"
#include "windows/printing/rtfdocument.h"

namespace {

// Leaves the outer group open, so each expected text has to end with its own closing brace.
const char kHeader[] = "{\\rtf\\ansi\\ansicpg1252";

struct Written {
    std::string rtf, html;
};

// Takes only RTF that reads without error. Both forms are written from the same document, RTF
// first, so writing must leave it intact for the second writer.
Written writeBoth(const std::string& rtf)
{
    ReadRtf r(rtf);
    EXPECT_EQ(r.result, RTF_OK) << rtf;
    Written w;
    w.rtf = takeString(r.doc.writeRtf());
    w.html = takeString(r.doc.writeHtml());
    return w;
}

Written writeFilterOutput(const std::string& output, const TextProperties& props)
{
    RtfDocument doc;
    GlobalText memory(output);
    GlobalMemoryInput input(memory.handle());
    doc.readFilterText(input, props);
    // The members of a braced list are evaluated from left to right, so here too the RTF is
    // written before the HTML.
    return {takeString(doc.writeRtf()), takeString(doc.writeHtml())};
}

}   // namespace

TEST(RichTextWriters, OneParagraphWithItsFontTable)
{
    Written w = writeBoth("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hi\\par}");
    // \f0 and \fs24 are not repeated: font 0 at 12 points is what the writer assumes after \plain,
    // and only differences from it are written.
    EXPECT_EQ(w.rtf, std::string(kHeader) +
                         "\\deff0\r\n"
                         "{\\fonttbl\r\n"
                         "{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                         "\\plain\\pard Hi\\par\r\n"
                         "\r\n}");
    // The \par ends the first paragraph and leaves an empty one behind it, which is written as
    // well.
    EXPECT_EQ(w.html, "<p>Hi</p>\r\n<p></p>\r\n");
}

TEST(RichTextWriters, EmptyDocument)
{
    RtfDocument doc;
    // Without fonts the writer leaves out both \deff and the font table.
    EXPECT_EQ(takeString(doc.writeRtf()), std::string(kHeader) + "\\plain\\pard\r\n}");
    EXPECT_EQ(takeString(doc.writeHtml()), "<p></p>\r\n");
}

TEST(RichTextWriters, DetailsTextWhole)
{
    ReadRtf r(richTextFixture("details.rtf"));
    ASSERT_EQ(r.result, RTF_OK);
    // Where two blanks follow a control word, as after \i0, the first ends the word and the second
    // is text. \pard starts each paragraph whose format changes, and only values other than the
    // defaults follow it.
    EXPECT_EQ(takeString(r.doc.writeRtf()),
              std::string(kHeader) +
                  "\\deff0\r\n"
                  "{\\fonttbl\r\n"
                  "{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Book Antiqua;}"
                  "{\\f2\\fnil\\fcharset0 Symbol;}}\r\n"
                  "\\plain\\pard\\qc\\f1\\fs28\\b Oskar Reedmarsh\\b0\\par\r\n"
                  "\\pard\\f0\\fs20 Born in the marsh village of Gr\\'E9ve, Oskar\\tab poles barges.\\par\r\n"
                  "\\pard\\li720\\i Quote:\\i0  \"Keep your feet dry.\"\\line\r\n"
                  "-- his father\\par\r\n"
                  "\\pard\\fi-360\\li1441\\ri360\\keep\\sa60\\sb120 Gear: rope \\{50 ft\\}, lantern, "
                  "\\ul oil\\ul0  too.\\par\r\n"
                  "\r\n}");
    // Tags change where a run begins, so the font of the first run is closed at the start of the
    // second paragraph. The indent of 1441 takes three blockquotes, and the empty paragraph after
    // the last \par repeats them. A tab becomes a blank.
    EXPECT_EQ(takeString(r.doc.writeHtml()),
              "<p align=\"center\"><b><font size=\"4\" face=\"Book Antiqua\">Oskar Reedmarsh</b></p>\r\n"
              "<p></font><font size=\"2\">Born in the marsh village of Gr\xe9ve, Oskar poles barges.</p>\r\n"
              "<blockquote><p><i>Quote:</i> \"Keep your feet dry.\"<br>\r\n"
              "-- his father</p>\r\n"
              "</blockquote>"
              "<blockquote><blockquote><blockquote><p>Gear: rope {50 ft}, lantern, <u>oil</u> too.</p>\r\n"
              "</blockquote></blockquote></blockquote>"
              "<blockquote><blockquote><blockquote><p></font></p>\r\n"
              "</blockquote></blockquote></blockquote>");
}

TEST(RichTextWriters, StyleChangesAndTheBlankAfterControlWords)
{
    Written bold = writeBoth("{\\rtf1\\fs24 \\b Bold\\b0 plain\\ul u\\ulnone v\\i w}");
    EXPECT_EQ(bold.rtf, std::string(kHeader) + "\\plain\\pard\\b Bold\\b0 plain\\ul u\\ul0 v\\i w\r\n}");
    EXPECT_EQ(bold.html, "<p><b>Bold</b>plain<u>u</u>v<i>w</i></p>\r\n");
    // \b2 is bold as much as \b: no second tag that nothing would close.
    Written twice = writeBoth("{\\rtf1\\fs24 \\b a\\b2 b\\b0 c}");
    EXPECT_EQ(twice.html, "<p><b>ab</b>c</p>\r\n");
    EXPECT_EQ(twice.rtf, std::string(kHeader) + "\\plain\\pard\\b ab\\b0 c\r\n}");

    // Another face at 10 points, then the default face at 12 points.
    Written font = writeBoth("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\f1\\fs20 small\\f0\\fs24 big}");
    // Going back to the default face and size closes the tag and opens no other, so "big" stands
    // bare.
    EXPECT_EQ(font.html, "<p><font size=\"2\" face=\"Courier\">small</font>big</p>\r\n");
    // In RTF the way back to the defaults has to be spelled out, since nothing resets the font
    // between the two runs.
    EXPECT_NE(font.rtf.find("\\plain\\pard\\f1\\fs20 small\\f0\\fs24 big\r\n}"), std::string::npos) << font.rtf;

    // Size classes at their edges; a run in the default face and size opens no tag.
    const struct {
        // In half-points. The pairs 16 and 17, and 48 and 49, lie on both sides of a class limit.
        // 24 is the default and gets no size attribute, but the tag is still opened because font 2
        // is not the default font.
        int size;
        const char* open;
    } sizes[] = {{16, "<font size=\"1\">"}, {17, "<font size=\"2\">"}, {24, "<font>"},
                 {28, "<font size=\"4\">"}, {36, "<font size=\"5\">"}, {48, "<font size=\"6\">"},
                 {49, "<font size=\"7\">"}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        // Font 2 has no entry: no face attribute.
        Written w = writeBoth("{\\rtf1\\f2\\fs" + std::to_string(s.size) + " x}");
        EXPECT_EQ(w.html, std::string("<p>") + s.open + "x</font></p>\r\n");
    }
}

TEST(RichTextWriters, TextEscapes)
{
    const struct {
        const char* rtf;
        // Starts with a blank only where the text would otherwise run into \pard. An escape such
        // as \{ or \'E9 begins with a backslash, which ends the word by itself.
        const char* rtfBody;   // after "\plain\pard"
        const char* html;
    } cases[] = {
        {"{\\rtf1\\fs24 a<b>&c}", " a<b>&c", "<p>a&lt;b&gt;&amp;c</p>\r\n"},
        {"{\\rtf1\\fs24 \\{x\\}}", "\\{x\\}", "<p>{x}</p>\r\n"},
        {"{\\rtf1\\fs24 a\\\\b}", " a\\\\b", "<p>a\\b</p>\r\n"},
        {"{\\rtf1\\fs24 a\\line b}", " a\\line\r\nb", "<p>a<br>\r\nb</p>\r\n"},
        {"{\\rtf1\\fs24 a\\tab b}", " a\\tab b", "<p>a b</p>\r\n"},
        {"{\\rtf1\\fs24 \\'e9t\\'bc\\'bd\\'be\\'d7\"}", "\\'E9t\\'BC\\'BD\\'BE\\'D7\"",
         "<p>\xe9t&frac14;&frac12;&frac34;&times;\"</p>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        Written w = writeBoth(c.rtf);
        // The line end after \line is only layout: the reader ignores it, so the text still has a
        // single break there.
        EXPECT_EQ(w.rtf, std::string(kHeader) + "\\plain\\pard" + c.rtfBody + "\r\n}");
        // Quotation marks stay as they are in running text, and of the high bytes here the
        // fractions and the multiplication sign become named entities while \xe9 is copied.
        EXPECT_EQ(w.html, c.html);
    }
}

TEST(RichTextWriters, TextStopsAtAZeroByte)
{
    Written w = writeBoth("{\\rtf1\\fs24 ab\\'00cd\\b ef}");
    // The zero ends the output of its own run only: "cd" is lost, but the next run is still
    // written with its bold.
    EXPECT_EQ(w.rtf, std::string(kHeader) + "\\plain\\pard ab\\b ef\r\n}");
    EXPECT_EQ(w.html, "<p>ab<b>ef</b></p>\r\n");
}

TEST(RichTextWriters, FontNamesAreEscapedInBothForms)
{
    Written w = writeBoth(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Caf\\'e9 \\{Bold\\};}"
        "{\\f2 Evil\"><script>x&y;}}\\fs24\\f1 a\\f2 b}");
    // Names get the same escapes as text, so a brace in a name cannot close the font table early.
    EXPECT_NE(w.rtf.find("{\\f1\\fnil\\fcharset0 Caf\\'E9 \\{Bold\\};}"), std::string::npos) << w.rtf;
    // The face stays one attribute value: no markup can come out of a font name.
    EXPECT_EQ(w.html,
              "<p><font face=\"Caf\xe9 {Bold}\">a</font>"
              "<font face=\"Evil&quot;&gt;&lt;script&gt;x&amp;y\">b</font></p>\r\n");
}

TEST(RichTextWriters, IndentsBecomeBlockquotes)
{
    const struct {
        int indent;
        int quotes;
    } cases[] = {{0, 0}, {-720, 0}, {720, 1}, {721, 2}, {1440, 2}, {1441, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.indent);
        // The number of quotes is the indent divided by 720 and rounded up: 720 gives 1, 721 gives
        // 2 and 1441 gives 3. A negative indent gives none.
        Written w = writeBoth("{\\rtf1\\fs24\\li" + std::to_string(c.indent) + " x\\par}");
        std::string open, close;
        for (int i = 0; i < c.quotes; i++) {
            open += "<blockquote>";
            close += "</blockquote>";
        }
        // The quotes come twice, as the empty paragraph after \par has the same indent and each
        // paragraph opens and closes its own.
        EXPECT_EQ(w.html, open + "<p>x</p>\r\n" + close + open + "<p></p>\r\n" + close);
    }
}

TEST(RichTextWriters, ParagraphFormats)
{
    Written just = writeBoth("{\\rtf1\\fs24\\qr r\\par\\qc c\\par\\qj j\\par\\ql l}");
    // Justified text is written as align="left", while plain left alignment gets no attribute. The
    // text has no \par at its end, so no empty paragraph follows.
    EXPECT_EQ(just.html,
              "<p align=\"right\">r</p>\r\n"
              "<p align=\"center\">c</p>\r\n"
              "<p align=\"left\">j</p>\r\n"
              "<p>l</p>\r\n");
    EXPECT_EQ(just.rtf, std::string(kHeader) +
                            "\\plain\\pard\\qr r\\par\r\n"
                            "\\pard\\qc c\\par\r\n"
                            "\\pard\\qj j\\par\r\n"
                            "\\pard l\r\n}");

    TextProperties style{};
    strcpy(style.faceName, "Arial");
    style.fontSize = 240;
    Written tabs = writeFilterOutput(
        "@tabs 0 1in 1 2in 2 3in 3 4in\r\n"
        "@parinfo 0.25in 3\r\n"
        "@leftindent 0.5in\r\n"
        "@keepnext\r\n"
        "@spaceabove 60\r\n"
        "a\tb\r\n"
        "c",
        style);
    // @parinfo is read while the left indent is still 0, so 0.25in stays 360, and the later
    // @leftindent does not change it. Kinds 1 to 3 put \tqr, \tqc or \tqdec before their \tx; a
    // left stop has none. \keep and \sb60 are gone at c because both commands hold for one line.
    EXPECT_EQ(tabs.rtf, std::string(kHeader) +
                            "\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                            "\\plain\\pard\\qj\\fi360\\li720\\keep\\sb60\\tx1440\\tqr\\tx2880\\tqc\\tx4320"
                            "\\tqdec\\tx5760 a\\tab b\\par\r\n"
                            "\\pard\\qj\\fi360\\li720\\tx1440\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5760 c\r\n}");
}

// A filter's stop measured from the right edge (a negative position) cannot be written
// as RTF: it is left out, never written as a huge wrapped position.
TEST(RichTextWriters, StopsFromTheRightEdgeAreLeftOut)
{
    TextProperties style{};
    strcpy(style.faceName, "Arial");
    style.fontSize = 240;
    Written tabs = writeFilterOutput("@tabs 0 1in 1 -0.25in 0 2in\r\na\tb\tc", style);
    // The stop's \tqr is left out together with its position; left behind, it would apply to the
    // next \tx and turn the stop at 2880 into a right one.
    EXPECT_EQ(tabs.rtf, std::string(kHeader) +
                            "\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                            "\\plain\\pard\\tx1440\\tx2880 a\\tab b\\tab c\r\n}");
}

// What the writer makes, the reader reads back to the same text and formats.
TEST(RichTextWriters, WrittenRtfReadsBack)
{
    for (const char* name : {"fonts.rtf", "details.rtf", "skipped.rtf"}) {
        SCOPED_TRACE(name);
        ReadRtf original(richTextFixture(name));
        ASSERT_EQ(original.result, RTF_OK);
        std::string rtf = takeString(original.doc.writeRtf());
        ReadRtf again(rtf);
        ASSERT_EQ(again.result, RTF_OK);
        EXPECT_EQ(again.text(), original.text());
        // The counts are asserted first, because the loop indexes both lists with the same i.
        ASSERT_EQ(again.doc.charRuns().size(), original.doc.charRuns().size());
        for (size_t i = 0; i < again.doc.charRuns().size(); i++) {
            const CharFormat& a = again.doc.charRuns()[i].format;
            const CharFormat& o = original.doc.charRuns()[i].format;
            EXPECT_EQ(again.doc.charRuns()[i].start, original.doc.charRuns()[i].start);
            EXPECT_EQ(a.bold, o.bold);
            EXPECT_EQ(a.italic, o.italic);
            EXPECT_EQ(a.underline, o.underline);
            EXPECT_EQ(a.font, o.font);
            EXPECT_EQ(a.size, o.size);
        }
        ASSERT_EQ(again.doc.paraRuns().size(), original.doc.paraRuns().size());
        // Paragraph formats are compared whole, which takes in tab stops and spacing as well as
        // indents.
        for (size_t i = 0; i < again.doc.paraRuns().size(); i++)
            EXPECT_EQ(again.doc.paraRuns()[i].format, original.doc.paraRuns()[i].format);
    }
}

TEST(RichTextWriters, FilterOutputWithCommands)
{
    TextProperties style{};
    strcpy(style.faceName, "Arial");
    style.fontSize = 200;
    Written w = writeFilterOutput(richTextFixture("filteroutput.txt"), style);
    // The "Agility" line has no \pard because its format equals that of the line before. The third
    // line gets a new one for \keep, and \pard clears the tab stops, so they are written again.
    EXPECT_EQ(w.rtf, std::string(kHeader) +
                         "\\deff0\r\n{\\fonttbl\r\n"
                         "{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Book Antiqua;}}\r\n"
                         "\\plain\\pard\\f1\\b Oskar Reedmarsh\\par\r\n"
                         "\\pard\\li720\\tqr\\tx4320\\b0 Strength\\tab 14\\par\r\n"
                         "Agility\\tab 12\\par\r\n"
                         "\\pard\\li720\\keep\\tqr\\tx4320\\i Gear: rope, lantern & oil <3 flasks>\\par\r\n"
                         "\r\n}");
    // The three indented paragraphs, the empty last one included, each stand in a blockquote of
    // their own, though two of them share a format.
    EXPECT_EQ(w.html,
              "<p><b><font face=\"Book Antiqua\">Oskar Reedmarsh</p>\r\n"
              "<blockquote><p></b>Strength 14</p>\r\n</blockquote>"
              "<blockquote><p>Agility 12</p>\r\n</blockquote>"
              "<blockquote><p><i>Gear: rope, lantern &amp; oil &lt;3 flasks&gt;</p>\r\n</blockquote>"
              "<blockquote><p></i></font></p>\r\n</blockquote>");
}
