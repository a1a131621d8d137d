// The text layout engine on enhanced metafiles: what it draws is read back from the
// metafile's text records, so every test sees the positions and texts a printer would
// get.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/dialogseam.h"
#include "windows/frame/wiring.h"
#include "windows/printing/textlayout.h"

namespace {

// A text output at its reference point; a frame is recorded as "<box>" at its top-left
// and "</box>" at its bottom-right corner.
struct TextRun {
    int x, y;
    std::string text;
    int width;   // sum of the advances recorded (0 when none)
};

// A recording context whose metrics are the screen's; runs() gives its text records.
class Recorder {
public:
    // Without a reference context the metafile takes the display's metrics, and without a file
    // name it stays in memory.
    Recorder() { dc_ = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr); }
    // Closes and deletes the metafile of a recorder whose runs were not asked for; runs() clears
    // dc_ after closing it, which keeps this from closing it twice.
    ~Recorder()
    {
        if (dc_)
            DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
    }
    HDC dc() const { return dc_; }
    // Closing the context is what yields the metafile, so this ends the recording: draw everything
    // first and call it once. Afterwards dc() gives null.
    std::vector<TextRun> runs()
    {
        HENHMETAFILE file = CloseEnhMetaFile(dc_);
        dc_ = nullptr;
        std::vector<TextRun> found;
        // No target context is needed because the callback only reads the records and plays none
        // of them.
        EnumEnhMetaFile(nullptr, file, collect, &found, nullptr);
        DeleteEnhMetaFile(file);
        return found;
    }

private:
    // Called by EnumEnhMetaFile for each record in drawing order; data is the vector to fill. A
    // nonzero return continues the enumeration, so records of other kinds are skipped with 1 as
    // well.
    static int CALLBACK collect(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
    {
        auto* found = reinterpret_cast<std::vector<TextRun>*>(data);
        if (record->iType == EMR_RECTANGLE) {
            const RECTL& box = reinterpret_cast<const EMRRECTANGLE*>(record)->rclBox;
            // For a "<box>" entry the width field carries the frame's right edge, not a sum of
            // advances.
            found->push_back({(int)box.left, (int)box.top, "<box>", (int)box.right});
            found->push_back({(int)box.right, (int)box.bottom, "</box>", 0});
            return 1;
        }
        if (record->iType != EMR_EXTTEXTOUTA && record->iType != EMR_EXTTEXTOUTW)
            return 1;
        // The ANSI and wide records share one structure and differ only in the characters that
        // offString leads to. The offsets count bytes from the start of the record, hence the byte
        // pointer.
        auto* text = reinterpret_cast<const EMREXTTEXTOUTA*>(record);
        const auto* base = reinterpret_cast<const BYTE*>(record);
        TextRun run{text->emrtext.ptlReference.x, text->emrtext.ptlReference.y, "", 0};
        DWORD count = text->emrtext.nChars;
        if (record->iType == EMR_EXTTEXTOUTA) {
            run.text.assign(reinterpret_cast<const char*>(base + text->emrtext.offString), count);
        } else {
            const auto* wide = reinterpret_cast<const WCHAR*>(base + text->emrtext.offString);
            // Narrowing each character by a cast is enough for the plain ASCII texts of these
            // tests.
            for (DWORD i = 0; i < count; i++)
                run.text += (char)wide[i];
        }
        // The advances are one integer per character; their sum shows how far a line was stretched
        // or cut.
        if (text->emrtext.offDx) {
            const auto* dx = reinterpret_cast<const INT*>(base + text->emrtext.offDx);
            for (DWORD i = 0; i < count; i++)
                run.width += dx[i];
        }
        found->push_back(run);
        return 1;
    }
    HDC dc_;
};

// 10-point Courier New, left aligned, no tabs.
TextProperties courier()
{
    TextProperties props{};
    strcpy(props.faceName, "Courier New");
    props.fontSize = 200;
    props.pitchAndFamily = FIXED_PITCH | FF_MODERN;
    return props;
}

// The width and line height of texts in the record's font on the context.
struct Metrics {
    // Selects the font into the context and leaves it there for the object's lifetime, since
    // width() measures with whatever font is selected.
    Metrics(HDC dc, const TextProperties& props) : dc_(dc)
    {
        LOGFONTA font{};
        // A negative height asks for the character height without internal leading. The integer
        // arithmetic truncates, 13 for ten points at 96 units per inch, so expected widths come
        // from a font of the height the layout should use.
        font.lfHeight = -(GetDeviceCaps(dc, LOGPIXELSY) * props.fontSize / 1440);
        strcpy(font.lfFaceName, props.faceName);
        font.lfPitchAndFamily = props.pitchAndFamily;
        font_ = CreateFontIndirectA(&font);
        old_ = SelectObject(dc, font_);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        lineHeight = tm.tmHeight;
    }
    ~Metrics()
    {
        // The old font goes back in first because a font must not be deleted while it is selected
        // into a context.
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    int width(const char* text) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text, (int)strlen(text), &size);
        return size.cx;
    }
    int lineHeight = 0;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

// Each test gets a fresh recorder and a fresh ten-point record. The usual order is to measure with
// Metrics, change props, call layOut(), then texts(), which closes the recording and leaves the
// details in runs. A second layout within a test needs its own Recorder.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { wireProgram(); }
    // Releases what props holds after each test, so a test that points props.tabs at a local array
    // has to clear the pointer again.
    void TearDown() override { freeTextProperties(&props); }
    // Lays out the text once in draw mode; the result's offset in the text (-1 for null).
    long layOut(const char* text, RECT rect, bool draw = true, POINT* pos = nullptr)
    {
        const char* result = drawFormattedText(recorder.dc(), false, text, &props, false, draw, rect, pos, nullptr,
                                               true);
        return result ? (long)(result - text) : -1;
    }
    // Ends the recording and returns just the strings. The full entries stay in runs, so some
    // tests call this only to fill runs and ignore the result.
    std::vector<std::string> texts()
    {
        runs = recorder.runs();
        std::vector<std::string> out;
        for (const TextRun& run : runs)
            out.push_back(run.text);
        return out;
    }
    Recorder recorder;
    TextProperties props = courier();
    std::vector<TextRun> runs;
};

using Lines = std::vector<std::string>;

TEST_F(TextLayoutTest, EmptyTextEndsAtItsEndAndDrawsNothing)
{
    const char* text = "";
    // The result is 0 and not -1: an empty text is laid out completely and is not a refusal.
    EXPECT_EQ(layOut(text, {0, 0, 300, 300}), 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(TextLayoutTest, BreaksLinesAtBlanksWithAStrictFit)
{
    Metrics m(recorder.dc(), props);
    int exact = m.width("aaa bbb");
    int lineHeight = m.lineHeight;
    // One unit wider than "aaa bbb": both words share the first line.
    EXPECT_EQ(layOut("aaa bbb ccc", {10, 20, 10 + exact + 1, 400}), 11);
    // The blank at which the line breaks belongs to neither line's text.
    EXPECT_EQ(texts(), (Lines{"aaa bbb", "ccc"}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, 10);
    EXPECT_EQ(runs[0].y, 20);
    EXPECT_EQ(runs[1].y, 20 + lineHeight);

    // Exactly as wide: the fit is strict, so "bbb" starts the next line.
    Recorder strict;
    drawFormattedText(strict.dc(), false, "aaa bbb ccc", &props, false, true, {10, 20, 10 + exact, 400}, nullptr,
                      nullptr, true);
    std::vector<TextRun> found = strict.runs();
    // With "bbb" pushed down, "ccc" no longer fits behind it, since "bbb ccc" is as wide as the
    // column again; that makes three lines.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].text, "bbb");
}

TEST_F(TextLayoutTest, ParagraphsEndAtCarriageReturnsAndLoneLineFeeds)
{
    // All three kinds of line end occur once. The result 19 is the whole length, with the pair
    // \r\n counting two characters but ending only one paragraph.
    EXPECT_EQ(layOut("one\r\ntwo\rthree\nfour", {0, 0, 2000, 400}), 19);
    EXPECT_EQ(texts(), (Lines{"one", "two", "three", "four"}));
}

TEST_F(TextLayoutTest, OutputWithLineFeedEndsAppliesItsCommandLines)
{
    // LF-only filter output: the command line is applied, not printed, and each line
    // stands alone.
    EXPECT_EQ(layOut("first\n@bold\nsecond\nthird", {0, 0, 2000, 400}), 24);
    // "@bold" takes up no output of its own, yet its characters count in the returned offset.
    EXPECT_EQ(texts(), (Lines{"first", "second", "third"}));
}

TEST_F(TextLayoutTest, SplitsAWordWiderThanTheColumnAtLeastOneCharacterPerLine)
{
    Metrics m(recorder.dc(), props);
    // One character fits in a column of one and a half and two do not, so the word must fall apart
    // into single letters.
    int oneAndAHalf = m.width("M") * 3 / 2;
    int threeChars = m.width("abc");
    EXPECT_EQ(layOut("abc", {0, 0, oneAndAHalf, 400}), 3);
    EXPECT_EQ(texts(), (Lines{"a", "b", "c"}));

    Recorder wide;
    const char* text = "abcdefgh";
    // The extra unit is needed by the strict fit: at exactly three characters' width only two
    // would go on a line. Eight letters then split 3 + 3 + 2.
    const char* result = drawFormattedText(wide.dc(), false, text, &props, false, true, {0, 0, threeChars + 1, 400},
                                           nullptr, nullptr, true);
    EXPECT_EQ(result, text + 8);
    std::vector<TextRun> split = wide.runs();
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].text, "abc");
    EXPECT_EQ(split[1].text, "def");
    EXPECT_EQ(split[2].text, "gh");
}

TEST_F(TextLayoutTest, StopsAtTheFirstLineThatDoesNotFitAndMeasuringGivesTheSameBreaks)
{
    Metrics m(recorder.dc(), props);
    const char* text = "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\n";
    RECT rect{0, 0, 500, 3 * m.lineHeight};
    HDC dc = recorder.dc();
    // Drawing and measuring advance through the text with separate pointers, so a difference in
    // one page's break shows up at once.
    const char* drawn = text;
    const char* measured = text;
    std::vector<long> pageStarts;
    // The page limit keeps the loop finite should a layout fail to advance.
    for (int page = 0; page < 3 && *drawn; page++) {
        drawn = drawFormattedText(dc, page > 0, drawn, &props, false, true, rect, nullptr, nullptr, true);
        measured = drawFormattedText(dc, page > 0, measured, &props, false, false, rect, nullptr, nullptr, true);
        ASSERT_EQ(drawn, measured);
        pageStarts.push_back((long)(drawn - text));
    }
    // Each line takes four characters with its \r\n, so the first page ends at 3 x 4 = 12 and the
    // second at 20, the end of the text. The final line break opens no third page.
    EXPECT_EQ(pageStarts, (std::vector<long>{12, 20}));
    EXPECT_EQ(texts(), (Lines{"l1", "l2", "l3", "l4", "l5"}));
}

TEST_F(TextLayoutTest, ARectangleLowerThanOneLineStillTakesOneLine)
{
    // Offset 7 is the start of "second". Taking one line even in a rectangle two units high lets
    // callers that loop over pages make progress.
    EXPECT_EQ(layOut("first\r\nsecond", {0, 0, 500, 2}), 7);
    EXPECT_EQ(texts(), (Lines{"first"}));
}

TEST_F(TextLayoutTest, TabStopsPlaceTheTextAfterThem)
{
    Metrics m(recorder.dc(), props);
    int dpi = GetDeviceCaps(recorder.dc(), LOGPIXELSX);
    // Tab positions count 1440 to the inch, so this stop lies at one inch: 96 units at 96 per
    // inch.
    int stop = 1440 * dpi / 1440;   // one inch
    struct Case {
        const char* name;
        short kind;
        const char* after;
        int expectedX;   // where the text after the stop starts
    };
    // The kind decides which point of the following text lands on the stop: its start, its end,
    // its middle, or its decimal point. For "12.50" the width of "12" therefore lies before the
    // stop, and for "$7.5" the sign counts as part of what precedes the point.
    const Case cases[] = {
        {"left", 0, "xy", stop},
        {"right", 1, "xy", stop - m.width("xy")},
        {"centred", 2, "xyzw", stop - m.width("xyzw") / 2},
        {"decimal 12.50", 3, "12.50", stop - m.width("12")},
        {"decimal 7.5", 3, "7.5", stop - m.width("7")},
        {"decimal $7.5", 3, "$7.5", stop - m.width("$7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recording;
        // The stop is a local the record merely points at, so withTab is not passed to
        // freeTextProperties.
        TabStop tab{1440, c.kind};
        TextProperties withTab = courier();
        withTab.tabCount = 1;
        withTab.tabs = &tab;
        std::string text = std::string("a\t") + c.after;
        drawFormattedText(recording.dc(), false, text.c_str(), &withTab, false, true, {0, 0, 1000, 400}, nullptr,
                          nullptr, true);
        std::vector<TextRun> found = recording.runs();
        // The tab itself is not drawn; it splits the line into two separate outputs.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].text, "a");
        EXPECT_EQ(found[1].text, c.after);
        EXPECT_EQ(found[1].x, c.expectedX);
    }
}

TEST_F(TextLayoutTest, TextRunningIntoATabStopIsCutWithAnEllipsis)
{
    // Half an inch, the same place as the stop at 720 below.
    int stop = GetDeviceCaps(recorder.dc(), LOGPIXELSX) / 2;
    Metrics m(recorder.dc(), props);
    int dots = m.width("...");
    int em = m.width("M");
    TabStop tab{720, 0};
    props.tabs = &tab;
    props.tabCount = 1;
    layOut("a label far longer than half an inch\tvalue", {0, 0, 1000, 400});
    // TearDown hands props to freeTextProperties, which must not see the address of a local stop.
    props.tabs = nullptr;
    props.tabCount = 0;
    texts();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text.substr(runs[0].text.size() - 3), "...");
    // The recorded width includes the dots, so text and dots together have to end before the stop.
    EXPECT_LT(runs[0].width, stop);
    // The lower bound checks that no more was cut than necessary. With characters 8 units wide and
    // the stop at 48, the width must lie between 16 and 48; two letters and the dots give 40.
    EXPECT_GT(runs[0].width, stop - dots - em);
    EXPECT_EQ(runs[1].text, "value");
    EXPECT_EQ(runs[1].x, stop);
}

TEST_F(TextLayoutTest, TabsWithoutStopsFollowTheDefaultGridAndJumpToTheLeftIndent)
{
    int dpi = GetDeviceCaps(recorder.dc(), LOGPIXELSX);
    // Without stops of its own a record uses steps of half an inch: 720 x 96 / 1440 = 48 units at
    // 96 per inch.
    int half = 720 * dpi / 1440;
    // "a" ends inside the first half inch: the next text starts at the grid's first step.
    EXPECT_EQ(layOut("a\tb\tc", {0, 0, 2000, 400}), 5);
    texts();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].x, half);
    // "b" starts on the first step and ends before the second, so its tab moves on by exactly one
    // step.
    EXPECT_EQ(runs[2].x, 2 * half);

    // A hanging first line: a tab before the left indent jumps to it.
    Recorder hanging;
    TextProperties indented = courier();
    indented.leftIndent = 1440;
    TabStop second{2880, 0};
    indented.tabs = &second;
    indented.tabCount = 1;
    drawFormattedText(hanging.dc(), false, "1.\tItem", &indented, false, true, {0, 0, 2000, 400}, nullptr, nullptr,
                      true);
    std::vector<TextRun> found = hanging.runs();
    ASSERT_EQ(found.size(), 2u);
    // The stop at two inches is passed over in favour of the indent at one inch: 96 units and not
    // 192 at 96 per inch.
    EXPECT_EQ(found[1].x, 1440 * dpi / 1440);
}

TEST_F(TextLayoutTest, JustifiedLinesReachTheColumnEdgeExceptAParagraphsLast)
{
    Metrics m(recorder.dc(), props);
    // Alignment 3 justifies; the tests below use 1 for right and 2 for centred.
    props.alignment = 3;
    // Half a character more than the three words need: enough to leave something to distribute,
    // too little for "ddd" to join the line.
    int width = m.width("aaa bbb ccc") + m.width("a") / 2;
    int last = m.width("ddd");
    EXPECT_EQ(layOut("aaa bbb ccc ddd", {0, 0, width, 400}), 15);
    texts();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "aaa bbb ccc");
    EXPECT_EQ(runs[1].text, "ddd");
    // The stretched line's advances add up to the column; the last is left as it is.
    EXPECT_EQ(runs[0].width, width);
    // Advances are recorded for an unstretched line too, so its sum equals the natural width.
    EXPECT_EQ(runs[1].width, last);
}

TEST_F(TextLayoutTest, RightAndCentredLinesAlignInTheColumn)
{
    Metrics m(recorder.dc(), props);
    int ab = m.width("ab");
    props.alignment = 1;
    layOut("ab", {0, 0, 300, 400});
    texts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x, 300 - ab);

    Recorder centred;
    props.alignment = 2;
    drawFormattedText(centred.dc(), false, "ab", &props, false, true, {100, 0, 300, 400}, nullptr, nullptr, true);
    std::vector<TextRun> found = centred.runs();
    ASSERT_EQ(found.size(), 1u);
    // The column runs from 100 to 300, so its middle is 200; centring within the rectangle's width
    // alone would give a different place.
    EXPECT_EQ(found[0].x, 200 - ab / 2);
}

TEST_F(TextLayoutTest, TwoColumnsFillInTurnAndTheLastIsFlushRight)
{
    Metrics m(recorder.dc(), props);
    props.columns = 2;
    props.columnSpacing = 0;
    // 301 units across two columns: each is 150 wide, and the second ends at 301.
    RECT rect{0, 0, 301, 2 * m.lineHeight};
    EXPECT_EQ(layOut("a\rb\rc\rd\re", rect), 8);
    texts();
    // Two lines in each of two columns take four paragraphs. Each is a letter and a \r, so the
    // result 8 is the offset of "e", which is left for the next call.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].x, 0);
    EXPECT_EQ(runs[1].y, m.lineHeight);
    EXPECT_EQ(runs[2].text, "c");
    // The odd unit goes between the columns: the second starts at 301 - 150 = 151, not at 150.
    EXPECT_EQ(runs[2].x, 301 - 150);
    EXPECT_EQ(runs[2].y, 0);
}

TEST_F(TextLayoutTest, ColumnsWithoutWidthAreRefused)
{
    DialogSeam seam;
    // The expected message has to be registered before the layout runs, because the refusal
    // reports itself through a message box.
    seam.expectMessage("Zero column width").press(IDOK);
    props.columns = 3;
    // The gaps alone use up the rectangle: two gaps of one inch are 192 units at 96 per inch,
    // against a width of 100.
    props.columnSpacing = 1440;
    EXPECT_EQ(layOut("text", {0, 0, 100, 400}), -1);
    EXPECT_TRUE(texts().empty());
}

TEST_F(TextLayoutTest, NeedAndNextlinkCommandsMoveTheLayoutOn)
{
    Metrics m(recorder.dc(), props);
    // Two lines left in the first column when three are needed: on to the second.
    props.columns = 2;
    RECT rect{0, 0, 400, 4 * m.lineHeight};
    // 21 is the full length including the command line. Four lines fit in a column and "a" and "b"
    // fill two, which leaves one too few for the three requested.
    EXPECT_EQ(layOut("a\r\nb\r\n@need 3ln\r\nc\r\nd", rect), 21);
    texts();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2].text, "c");
    // "c" starts again at the top, and its x shows that this is the second column and not a new
    // page.
    EXPECT_EQ(runs[2].y, 0);
    EXPECT_GT(runs[2].x, 0);

    // A nextlink after a line break ends the call; the result is the line after it.
    Recorder linked;
    // A fresh record, because props is set to two columns by now.
    TextProperties plain = courier();
    const char* text = "one\r\n@nextlink\r\ntwo";
    const char* result = drawFormattedText(linked.dc(), false, text, &plain, false, true, {0, 0, 400, 400}, nullptr,
                                           nullptr, true);
    EXPECT_STREQ(result, "two");
    // Only "one" was drawn: the text behind the link waits for the next call, whose start is the
    // returned pointer.
    EXPECT_EQ(linked.runs().size(), 1u);
}

TEST_F(TextLayoutTest, ABoxFramesItsLinesWithTheInsetFreeAroundThem)
{
    Metrics m(recorder.dc(), props);
    int lh = m.lineHeight;
    // A tenth of an inch, truncated as in the layout: 144 x 96 / 1440 = 14 units at 96 per inch.
    int inset = 144 * GetDeviceCaps(recorder.dc(), LOGPIXELSY) / 1440;
    EXPECT_EQ(layOut("top\r\n@box 1 20 144\r\ninside\r\n@endbox\r\nafter", {0, 0, 400, 400}), 42);
    texts();
    // Three texts and the two entries of the frame. The frame is recorded after "inside" and
    // before "after", so it is drawn once the box's lines are done.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].text, "inside");
    EXPECT_EQ(runs[1].x, inset);
    // The box begins below "top", one line down, and its first line lies a further inset lower.
    EXPECT_EQ(runs[1].y, lh + inset);
    EXPECT_EQ(runs[2].text, "<box>");
    EXPECT_EQ(runs[2].x, 0);
    EXPECT_EQ(runs[2].y, lh);
    EXPECT_EQ(runs[3].text, "</box>");
    // Metafiles keep a rectangle's far edges inclusive.
    EXPECT_NEAR(runs[3].y, 2 * lh + 2 * inset, 1);
    EXPECT_EQ(runs[4].text, "after");
    EXPECT_EQ(runs[4].x, 0);
    // Above this line are "top", the inset, "inside" and the inset again, so the text goes on
    // directly at the frame's lower edge and back at the left margin.
    EXPECT_EQ(runs[4].y, 2 * lh + 2 * inset);
}

TEST_F(TextLayoutTest, FormattingLinesChangeTheRunningRecordAcrossCalls)
{
    TextProperties running{};
    const char* text = "@bold\r\nfirst\r\n";
    // Nothing is drawn here, yet the running record is updated: measuring has to follow the
    // formatting commands just as drawing does.
    drawFormattedText(recorder.dc(), false, text, &props, false, false, {0, 0, 400, 400}, nullptr, &running, true);
    EXPECT_EQ(running.style & TEXT_BOLD, TEXT_BOLD);
    // Continuing keeps the running record; starting afresh takes the base again.
    drawFormattedText(recorder.dc(), true, "more", &props, false, false, {0, 0, 400, 400}, nullptr, &running, true);
    EXPECT_EQ(running.style & TEXT_BOLD, TEXT_BOLD);
    // The base record has no bold, so beginning anew must clear the style that the two earlier
    // calls left behind.
    drawFormattedText(recorder.dc(), false, "more", &props, false, false, {0, 0, 400, 400}, nullptr, &running, true);
    EXPECT_EQ(running.style & TEXT_BOLD, 0);
    // The running record is the caller's to free, separately from props.
    freeTextProperties(&running);
}

TEST_F(TextLayoutTest, RotatedTextStacksLinesAcrossTheRectanglesWidth)
{
    // Measured before the orientation is set, though Metrics copies no angle into its font anyway;
    // the line height is the upright one.
    Metrics m(recorder.dc(), props);
    props.orientation = 900;
    // Lines run up the 600-unit height; only two fit across the width.
    RECT rect{50, 100, 50 + 2 * m.lineHeight + 1, 700};
    const char* text = "l1\rl2\rl3\rl4";
    // Each line is two letters and a \r, so two lines end at offset 6. The one unit added to the
    // rectangle's width keeps the second line from depending on an exact fit.
    EXPECT_EQ(layOut(text, rect), 6);
    texts();
    ASSERT_EQ(runs.size(), 2u);
    // The first line starts at the bottom left and runs upwards.
    EXPECT_EQ(runs[0].x, 50);
    EXPECT_EQ(runs[0].y, 700);
    // At 90 degrees the next line lies to the right of the previous one, with one line height
    // between their starting points.
    EXPECT_EQ(runs[1].x, 50 + m.lineHeight);

    Recorder upsideDown;
    props.orientation = 1800;
    drawFormattedText(upsideDown.dc(), false, "ab", &props, false, true, {0, 0, 300, 200}, nullptr, nullptr, true);
    std::vector<TextRun> found = upsideDown.runs();
    ASSERT_EQ(found.size(), 1u);
    // At 180 degrees the text starts in the bottom right corner and runs to the left.
    EXPECT_EQ(found[0].x, 300);
    EXPECT_EQ(found[0].y, 200);
}

TEST_F(TextLayoutTest, OrientationsOtherThanTheFourQuadrantsLayOutNothing)
{
    // Angles are tenths of a degree and are not normalised: a full turn of 3600 is not taken as 0,
    // nor -900 as 2700.
    for (short orientation : {(short)3600, (short)-900, (short)450}) {
        SCOPED_TRACE(orientation);
        props.orientation = orientation;
        EXPECT_EQ(drawFormattedText(recorder.dc(), false, "text", &props, false, true, {0, 0, 300, 300}, nullptr,
                                    nullptr, true),
                  nullptr);
    }
    EXPECT_TRUE(texts().empty());
}

TEST_F(TextLayoutTest, KeptPageStartsGiveThePagesOfASequentialLayout)
{
    Metrics m(recorder.dc(), props);
    // Every text line has a command line before it, and the style alternates. The formatting at a
    // page's start therefore comes from earlier text, which is what a page laid out on its own
    // must get right.
    std::string text;
    for (int i = 0; i < 40; i++)
        text += "@" + std::string(i % 2 ? "bold" : "plain") + "\r\nline " + std::to_string(i) + "\r\n";
    RECT rect{0, 0, 400, 3 * m.lineHeight};
    HDC dc = recorder.dc();
    // Sequentially, as the print run did before page starts were kept.
    std::vector<const char*> starts{text.c_str()};
    TextProperties running{};
    const char* at = text.c_str();
    while (*at) {
        at = drawFormattedText(dc, starts.size() > 1, at, &props, continuesParagraph(text.c_str(), at), false, rect,
                               nullptr, &running, true);
        // A refused layout returns null, which the loop condition would otherwise dereference.
        ASSERT_NE(at, nullptr);
        // The end of the text is no page start; without this check the count would be one too
        // high.
        if (*at)
            starts.push_back(at);
    }
    freeTextProperties(&running);

    TextPages pages(text.c_str(), &props, rect, true);
    EXPECT_EQ(pages.count(dc), (int)starts.size());
    EXPECT_TRUE(pages.layoutPage(dc, 7, true));
    // Pages count from one, so a number one past the last is refused.
    EXPECT_FALSE(pages.layoutPage(dc, (int)starts.size() + 1, true));
    texts();
    // Only page 7 was drawn, with its three lines; neither counting the pages nor the refused page
    // left any output in the recording.
    ASSERT_EQ(runs.size(), 3u);
    // Page 7 is starts[6]. The comparison works because the start points at the line's own text:
    // the command line before it was already consumed by the previous page, and its effect is
    // carried in the running record.
    EXPECT_EQ(runs[0].text, std::string(starts[6]).substr(0, runs[0].text.size()));
}

}   // namespace
