// Plain text handed out in runs: the preprocessor taking its source a line at a time and
// the token reader taking the ready characters itself give what reading a character at
// a time gives, with the same line numbers and the same messages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/macroinput.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "tests/model/datasheetenv.h"

namespace {

// A text fed to the preprocessor as the data sheet reader feeds a file: a line counts
// once the byte after its line feed is read. With a window above 0 the preprocessor may
// also take the bytes in runs of at most that many.
class LineSource {
public:
    // The MacroInput keeps a pointer to this object as its source context, so a LineSource has to
    // stay where it was built. Copying is deleted for that reason.
    LineSource(std::string text, int window) : text_(std::move(text)), window_(window)
    {
        // Clearing comes first: everything not set below starts as zero or null. With window 0
        // sourcePeek and sourceTake stay null, which leaves read() as the one way to get bytes,
        // and the tests use that as their baseline.
        memset(&mi, 0, sizeof mi);
        mi.source = &LineSource::read;
        mi.sourceContext = this;
        if (window > 0) {
            mi.sourcePeek = &LineSource::peek;
            mi.sourceTake = &LineSource::take;
        }
        mi.line = 1;
    }
    // The test that calls freeMacroInput itself gets a second call here on the same MacroInput, so
    // freeing has to leave a state that can be freed again.
    ~LineSource() { freeMacroInput(&mi); }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // Public so that tests can set fields such as mainPath or output after construction. Setting
    // them earlier is not possible, as the constructor clears the whole structure.
    MacroInput mi;

private:
    static int read(void* context)
    {
        auto* s = static_cast<LineSource*>(context);
        // The end is reported before advance() runs, so a line feed that is the last byte of the
        // text is never counted: "a\n" ends with the line still at 1.
        if (s->pos_ >= s->text_.size())
            return -1;
        // advance() looks at text_[pos_], so it has to run before pos_ moves on.
        s->advance();
        return (unsigned char)s->text_[s->pos_++];
    }
    static int peek(void* context, const unsigned char** bytes)
    {
        auto* s = static_cast<LineSource*>(context);
        // While a line feed waits to be counted no run is offered. The next byte then has to come
        // through read(), which raises the line number before handing it over. At the end of the
        // text the result is 0 as well, so only read() can tell that the input is finished.
        if (s->lineFeedPending_)
            return 0;
        *bytes = reinterpret_cast<const unsigned char*>(s->text_.data()) + s->pos_;
        // A run may hold line feeds inside it; only its start is checked above. With window 5 and
        // 3 bytes left, 3 are offered.
        return (int)std::min(s->text_.size() - s->pos_, (size_t)s->window_);
    }
    static void take(void* context, int count)
    {
        auto* s = static_cast<LineSource*>(context);
        // Bytes are taken one by one so that line feeds inside the run count as read() would count
        // them. Taking "a\nb" raises the line by one, at 'b'; taking just "a\n" leaves the line as
        // it is and the feed pending. The count must not exceed what peek() offered, as nothing
        // here checks the end of the text.
        for (int i = 0; i < count; i++) {
            s->advance();
            s->pos_++;
        }
    }
    // The effect of reading the byte at pos_ on the line number.
    void advance()
    {
        // The earlier line feed is settled before the current byte is looked at. For "\n\n" the
        // second byte counts the first feed and then becomes the pending one itself.
        if (lineFeedPending_) {
            mi.line++;
            lineFeedPending_ = false;
        }
        lineFeedPending_ = text_[pos_] == '\n';
    }

    std::string text_;
    size_t pos_ = 0;
    int window_;
    bool lineFeedPending_ = false;
};

// Each character the reader gets with the line number at that moment.
using Trace = std::vector<std::pair<int, int>>;

// Each pair is taken right after the call that gave the character, so two traces are equal only if
// the line number moved at the same characters, not merely to the same total.
Trace traceMacroChars(MacroInput* mi)
{
    Trace trace;
    for (int c = readMacroChar(mi); c >= 0; c = readMacroChar(mi))
        trace.emplace_back(c, mi->line);
    // The closing -1 entry keeps the line number at the end of input, which would otherwise go
    // uncompared. A text that gives no characters therefore has a trace of size 1.
    trace.emplace_back(-1, mi->line);
    return trace;
}

// The token layer over a MacroInput, taking its ready characters.
class RunPreprocessor : public TokenPreprocessor {
public:
    // With useReady the token reader gets a pointer to the MacroInput's own ready range, not a
    // copy. What it takes from there is therefore gone for readMacroChar too, and the two ways of
    // reading can be mixed without repeating or losing characters.
    explicit RunPreprocessor(MacroInput* mi, bool useReady) : mi_(mi)
    {
        if (useReady)
            ready = &mi->ready;
    }
    int readChar() override { return readMacroChar(mi_); }
    // Nothing to do here: the source already raises mi->line as its bytes are read, and
    // lineNumber() reports that. Counting here as well would count lines twice.
    void countLine() override {}
    int lineNumber() const override { return mi_->line; }

private:
    MacroInput* mi_;
};

// Each word the token reader gets, with the line number after it, and how reading ended.
std::vector<std::string> traceWords(MacroInput* mi, bool useReady, int capacity)
{
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    strcpy(sheet->name, "run.cds");
    RunPreprocessor pre(mi, useReady);
    // activePreprocessor is global, and pre lives on this function's stack. The earlier value is
    // put back before returning so that no pointer to pre is left behind.
    TokenPreprocessor* saved = activePreprocessor;
    activePreprocessor = &pre;
    std::vector<std::string> words;
    std::vector<char> word(capacity);
    int r;
    while ((r = readSheetWord(sheet, word.data(), capacity)) == 0)
        words.push_back(std::string(word.data()) + "@" + std::to_string(sheetLineNumber(sheet)));
    // The nonzero result that ended the loop is recorded too, so runs that give the same words but
    // stop for different reasons do not compare equal.
    words.push_back("end " + std::to_string(r) + "@" + std::to_string(sheetLineNumber(sheet)));
    activePreprocessor = saved;
    free(sheet);
    return words;
}

// Window 1 makes each byte a run of its own, 4096 holds any text of the case tables whole, and the
// sizes between put run boundaries inside names, arguments and line ends.
const int kWindows[] = {1, 2, 5, 64, 4096};

struct SpanCase {
    const char* text;
    std::vector<const char*> messages;   // parts of the messages shown, in order
};

const SpanCase kSpanCases[] = {
    {"one\r\ntwo\r\n\r\nthree", {}},
    {"lf only\nsecond\n\nfourth\n", {}},
    {"a $x b\n$5\nc $\n$", {}},
    {"$$define D dee\r\nx $(D) y\r\n$(D)\r\nz $(D)", {}},
    {"$$macro m(a,b){{[$(a)|$(b)]\r\n}}\r\nfirst $$m(1,\r\n  2) after\r\nlast $$m(3,4)\r\n", {}},
    {"$$macro t(a){{<$(a)>}}\n\"quoted $$t(q) text\" \\\"x\\\\\n$$t(\"a, b\")", {}},
    {"$$define S  long value with blanks  \r\n$(S)$(S)\r\n# comment $(S)\r\nend", {}},
    {"a\nb\nc $$nothing()\nd", {"Undefined macro: 'nothing' (line 3)"}},
    {"$$macro m(a){{a}}\nl2\nl3 $$m(1,\n\n", {"Premature end in macro 'm' (line 4)"}},
    {"a\rb\rc $(E)\r", {"Unknown macro argument in 'Main File': E (line 1)"}},
    {"x\ny\nz $(D", {"At line 3"}},
    // References and call arguments taken from the source in runs.
    {"$$define D dee\n$( D)|$(D)x|$(\tD)\n$$macro m(a,b){{[$(a)|$(b)]}}\n"
     "$$m(\"q, \\\"x\\\" y\", long argument text that runs on)\n$$m\tone\ttwo\r\n$$m( $(D) , \"$(D)\" )\n",
     {}},
    {"$$define D dee\n$(D\n)", {"')' missing in Main File after $(D), line 2"}},
    {"a\n$(\n\nD)", {"Unknown macro argument in 'Main File': D (line 4)"}},
    // A name longer than 127 characters is cut.
    {"$(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx)",
     {"Unknown macro argument in 'Main File': xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx (line 1)"}},
    {"$$macro m(a){{a}}\n$$m(\"open\nstill open", {"Premature end in macro 'm' (line 3)"}},
};

// A zero byte in a call's argument ends the input there.
const std::string kZeroInArgument = std::string("$$macro m(a){{a}}\n$$m(abcdef") + '\0' + "gh)\n";

TEST(MacroSpans, AZeroInAnArgumentEndsTheCallAsItDoesByteByByte)
{
    // Window 0 reads byte by byte. The others put the zero at different places: alone in a run,
    // inside a short run, or in the middle of one that also holds the "gh)" after it.
    for (int window : {0, 1, 4, 5, 4096}) {
        SCOPED_TRACE(window);
        DialogSeam seam;
        seam.expectMessage("Premature end in macro 'm' (line 2)").press(IDOK);
        LineSource source(kZeroInArgument, window);
        Trace trace = traceMacroChars(&source.mi);
        // Only the closing entry is there: the definition gives no characters, the broken call
        // gives none, and the text after the zero must not come out either.
        EXPECT_EQ(trace.size(), 1u);
    }
}

// The byte-by-byte run gives the expected trace, and the other windows are compared with it. What
// is checked is that they agree; the expanded text itself is not spelled out here.
TEST(MacroSpans, PreprocessorGivesTheSameCharactersLinesAndMessages)
{
    for (const SpanCase& c : kSpanCases) {
        SCOPED_TRACE(c.text);
        Trace expected;
        {
            // This seam ends with the block, before the loop below makes its own. The messages are
            // expected anew for each run because each run shows them again.
            DialogSeam seam;
            for (const char* m : c.messages)
                seam.expectMessage(m).press(IDOK);
            LineSource plain(c.text, 0);
            expected = traceMacroChars(&plain.mi);
        }
        for (int window : kWindows) {
            SCOPED_TRACE(window);
            DialogSeam seam;
            for (const char* m : c.messages)
                seam.expectMessage(m).press(IDOK);
            LineSource spans(c.text, window);
            EXPECT_EQ(traceMacroChars(&spans.mi), expected);
        }
    }
}

TEST(MacroSpans, LineEndsAndDollarsAtEveryOffsetOfARun)
{
    // Line ends and '$' are looked for several bytes at a time: each falls at every place
    // in a run, before and after plain text of every short length.
    std::string text = "$$define D dee\n";
    for (int before = 0; before < 10; before++) {
        for (int after = 0; after < 6; after++) {
            // For before 2 and after 3 this adds "aa$(D)bbb" with a CR LF; an even after ends in a
            // line feed alone.
            text += std::string(before, 'a') + "$(D)" + std::string(after, 'b') + (after % 2 ? "\r\n" : "\n");
            text += std::string(before, 'c') + (before % 3 ? "$x" : "");
            // Adds dollars that start no reference, closely spaced: after 3 gives "b$ $yb$ ".
            // These have to come through unchanged while the search for the next '$' goes on
            // behind each of them.
            for (int k = 0; k < after; k++)
                text += k % 2 ? "$y" : "b$ ";
            text += "\n";
        }
        // Adds up to nine empty lines and then up to nine characters with no line end, which shift
        // the start of the next round's first line.
        text += std::string(before, '\n') + std::string(before, 'd');
    }
    // Call arguments of every short length, plain, quoted and in the tab form.
    text += "$$macro m(a,b){{[$(a)|$(b)]}}\n";
    // Lengths start at 0, so empty arguments are covered: the first round gives "$$m(,)", the
    // quoted form with two empty strings and the tab form with two tabs in a row.
    for (int first = 0; first < 7; first++) {
        for (int second = 0; second < 6; second++) {
            std::string a(first, 'x'), b(second, 'y');
            text += "$$m(" + a + "," + b + ") $$m(\"" + a + "\", \"" + b + "\")$$m\t" + a + "\t" + b + "\r\n";
        }
    }
    Trace expected;
    {
        DialogSeam seam;
        LineSource plain(text, 0);
        expected = traceMacroChars(&plain.mi);
    }
    // The sizes lie just below, at and just above 4 and 8, where a search that takes several bytes
    // at a time changes between whole steps and single leftover bytes.
    for (int window : {1, 3, 4, 5, 7, 8, 9, 64, 4096}) {
        SCOPED_TRACE(window);
        DialogSeam seam;
        LineSource spans(text, window);
        EXPECT_EQ(traceMacroChars(&spans.mi), expected);
    }
}

TEST(MacroSpans, TokenReaderGivesTheSameWordsAndLines)
{
    const SpanCase cases[] = {
        {"first word\r\n  second\tthird # comment $ x\r\n\"a quoted\\nstring\" x\\\r\ny\r\n", {}},
        {"$$macro m(a){{item \"$(a)\" cost 1\r\n}}\r\n$$m(Sword)\r\n$$m(Axe) tail\r\nlast", {}},
        {"$$define N a-very-long-word-that-is-cut\nw $(N) z\n", {}},
        {"ok\nline two \"open\nnext", {"Unterminated string on line 2 of run.cds"}},
        {"$$macro q(){{\"unterminated\n}}\nl2\nl3 $$q() z", {"Unterminated string on line 4 of run.cds"}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A buffer too small for a word cuts it; a cut string is no longer unterminated.
        for (int capacity : {260, 6}) {
            if (capacity < 260 && !c.messages.empty())
                continue;
            SCOPED_TRACE(capacity);
            std::vector<std::string> expected;
            {
                DialogSeam seam;
                for (const char* m : c.messages)
                    seam.expectMessage(m).press(IDOK);
                LineSource plain(c.text, 0);
                // The baseline uses neither shortcut: the source has no runs and the token reader
                // makes a call for each character. The runs below turn both on, so a difference in
                // either layer shows up in the words.
                expected = traceWords(&plain.mi, false, capacity);
            }
            for (int window : kWindows) {
                SCOPED_TRACE(window);
                DialogSeam seam;
                for (const char* m : c.messages)
                    seam.expectMessage(m).press(IDOK);
                LineSource spans(c.text, window);
                EXPECT_EQ(traceWords(&spans.mi, true, capacity), expected);
            }
        }
    }
}

TEST(MacroSpans, IncludedTextComesBeforeTheRestOfTheLine)
{
    TempFolder folder;
    folder.write("a.inc", "$$define V vee\r\ninc-text\r\n");
    folder.write("cr.inc", "cr-text\r");
    // The main text comes from the LineSource. This path is given so that the names after
    // $$include are looked up in the temporary folder. The string outlives the runs, which hold
    // only a pointer to its characters.
    std::string mainPath = folder.file("main.txt");
    const char* const texts[] = {
        "$$include a.inc\r\nafter $(V)\r\n$(V) end\r\n",
        // Lines that end in a carriage return alone: what follows the name is read ahead.
        "start\r$$include cr.inc\rrest of\rthe text\r",
        "x $$include cr.inc\nmore\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        DialogSeam seam;
        LineSource plain(text, 0);
        plain.mi.mainPath = mainPath.c_str();
        Trace expected = traceMacroChars(&plain.mi);
        for (int window : kWindows) {
            SCOPED_TRACE(window);
            LineSource spans(text, window);
            spans.mi.mainPath = mainPath.c_str();
            EXPECT_EQ(traceMacroChars(&spans.mi), expected);
        }
    }
}

TEST(MacroSpans, ReadyCharactersPointIntoTheOutputAndAreDroppedWhenFreed)
{
    DialogSeam seam;
    LineSource source("$$define D expanded text\n$(D) and plain text\nnext", 4096);
    // The first call reads past the whole define line, which gives no output, and expands $(D)
    // before it returns the first character.
    EXPECT_EQ(readMacroChar(&source.mi), 'e');
    // The rest of the expansion is ready without another call.
    std::string ready(reinterpret_cast<const char*>(source.mi.ready.next), source.mi.ready.end - source.mi.ready.next);
    EXPECT_EQ(ready, "xpanded text");
    // Moving next up to end is how a reader says it has taken the ready characters. Without this
    // the next call would give 'x' from the same expansion.
    source.mi.ready.next = source.mi.ready.end;
    EXPECT_EQ(readMacroChar(&source.mi), ' ');
    ready.assign(reinterpret_cast<const char*>(source.mi.ready.next), source.mi.ready.end - source.mi.ready.next);
    // The ready text stops after the line feed although the window covers the whole source, so
    // "next" is not part of it.
    EXPECT_EQ(ready, "and plain text\n");
    freeMacroInput(&source.mi);
    // The ranges point into storage owned elsewhere, so freeing has to clear them too; a reader
    // that still looked at them would otherwise read released memory.
    EXPECT_EQ(source.mi.ready.next, nullptr);
    EXPECT_EQ(source.mi.ready.end, nullptr);
    EXPECT_EQ(source.mi.sourceSpan.next, nullptr);
}

TEST(MacroSpans, OutputIsHandedOutToItsTerminatingZero)
{
    // Whatever length is recorded, every character before the zero comes out once.
    for (int recorded : {0, 1, 3, 5}) {
        SCOPED_TRACE(recorded);
        LineSource source("", 4096);
        source.mi.output = static_cast<char*>(malloc(16));
        strcpy(source.mi.output, "abcde");
        source.mi.outputCapacity = 16;
        // "abcde" has five characters, so 0, 1 and 3 are too short and 5 is exact. With 3
        // recorded, 'd' and 'e' still have to come out, and with 5 nothing may come twice.
        source.mi.outputLength = recorded;
        source.mi.outputPos = source.mi.output;
        std::string out;
        for (int c = readMacroChar(&source.mi); c >= 0; c = readMacroChar(&source.mi))
            out += (char)c;
        EXPECT_EQ(out, "abcde");
    }
}

// R, whose value refers to P, and P, whose value is plain text, must both fail at the same depth.
// The message names the define used in m10, so for R it says R and not P.
TEST(MacroSpans, PlainDefineAtTheDeepestLevelStillReportsTheNesting)
{
    // Ten nested calls fill every expansion frame; a define expanded in the last one has
    // no frame left, whether or not its value holds a reference.
    std::string text = "$$define P plain\n$$define R $(P)\n";
    // Builds m1 to m10, each calling the next; m10 holds $(WHICH) instead of a call. A body may
    // name a macro defined further down because it is expanded only when called.
    for (int i = 1; i <= 10; i++)
        text += "$$macro m" + std::to_string(i) + "(){{" +
                (i < 10 ? "$$m" + std::to_string(i + 1) + "()" : std::string("$(WHICH)")) + "}}\n";
    for (const char* which : {"P", "R"}) {
        SCOPED_TRACE(which);
        std::string source = text;
        size_t at = source.find("WHICH");
        source.replace(at, 5, which);
        DialogSeam seam;
        seam.expectMessage(std::string("Too many levels of macro nesting while expanding ") + which +
                           " (called from m10)")
            .press(IDOK);
        LineSource run(source + "$$m1()", 0);
        std::string out;
        for (int c = readMacroChar(&run.mi); c >= 0; c = readMacroChar(&run.mi))
            out += (char)c;
        // The failed expansion lies inside all ten calls and none of them has text of its own, so
        // nothing comes out.
        EXPECT_EQ(out, "");
    }
}

TEST(MacroSpans, DataSheetLinesInMessagesAfterMacrosAndIncludes)
{
    const struct {
        std::string body;
        const char* message;
    } cases[] = {
        {"$$include gear.inc\r\ncat Gear\r\n$$gear(Rope, 1)\r\n$$gear(Lamp,\r\n 2)\r\nweight 3 end",
         "Unexpected token: weight (line 10)"},
        {"$$include gear.inc\ncat Gear\n$$gear(Rope, 1) weight\n3 end", "Unexpected token: weight (line 7)"},
        {"$$define W weight\r\ncat Gear\r\n\r\n$(W) 3 end", "Unexpected token: weight (line 8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        DataSheetEnv env;
        // The macro's value ends in a line break. That break reaches the token reader but is not a
        // line of the data sheet, so it must not move the line in the messages.
        env.folder().write("gear.inc", "$$macro gear(n, c){{item \"$(n)\" cost $(c)\r\n}}\r\n");
        std::string text = "\"Data Sheet file v. 1\"\r\ngamesystem Reach\r\nversion 273\r\nlevel 2\r\n" + c.body +
                           "\r\nend\r\n";
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        seam.expectMessage("Read error on data sheet lines.cds").press(IDOK);
        MemoryContext context(text);
        // The name is what the read error message shows; the path lets the include find gear.inc
        // in the environment's folder.
        strcpy(context.get()->name, "lines.cds");
        strcpy(context.get()->path, env.folder().file("lines.cds").c_str());
        int id = 0, level = 0;
        EXPECT_EQ(readDataSheetFile(context.get(), &gameSystems, &id, 1, 1, &level), 0);
        freeDefineValueList(context.get()->defines);
        // Cleared because the list is already freed: freeSheetContents and the context's own
        // cleanup must not meet the old pointer.
        context.get()->defines = nullptr;
        freeSheetContents(context.get());
    }
}

// The bytes of another sheet handed to the token reader one call at a time.
class BytePreprocessor : public TokenPreprocessor {
public:
    explicit BytePreprocessor(Sheet* source) : source_(source) {}
    int readChar() override
    {
        int c = readSheetByte(source_);
        // Any negative result becomes -1, the end mark the other preprocessor here gives as well.
        return c < 0 ? -1 : c;
    }
    void countLine() override {}
    // io.line counts the line ends passed, starting at 0, while messages number lines from 1.
    int lineNumber() const override { return source_->io.line + 1; }

private:
    Sheet* source_;
};

TEST(SheetSpans, TokenReaderTakesBufferedBytesAsItTakesThemOneByOne)
{
    std::string longText;
    // The different strides make words, line ends, strings, comments and backslash line ends meet
    // in changing combinations. Round 0 has all of them; round 7 is just "word7" with a line end.
    for (int i = 0; i < 300; i++)
        longText += "word" + std::to_string(i) + (i % 7 ? " " : "\r\n") + (i % 11 ? "" : "\"quoted \\\" text\" ") +
                    (i % 13 ? "" : "# comment\r\n") + (i % 17 ? "" : "a\\\r\nb ");
    const char* const texts[] = {
        "plain words\r\nand \"a quoted\tstring\"\r\n# a comment\rnext\\nline x\\y\r\n",
        "cut-here-at-a-small-capacity \"quoted text cut too\" end",
        "unterminated \"string\r\nnext",
        "#only a comment",
        "word#comment right after a word\r\nnext\"quote inside\" tab\tend",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(longText);
    for (const std::string& text : all) {
        SCOPED_TRACE(text.substr(0, 60));
        for (int capacity : {260, 5}) {
            SCOPED_TRACE(capacity);
            std::vector<std::string> words[2];
            // Round 0 reads the sheet directly, round 1 the same bytes through BytePreprocessor.
            // Each round opens the text afresh, since reading uses it up.
            for (int byBytes = 0; byBytes < 2; byBytes++) {
                MemorySheetFile file(text);
                Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
                sheet->io.handle = sheetFileObjectHandle;
                sheet->io.fileObject = &file;
                strcpy(sheet->name, "bytes.chr");
                Sheet* reader = sheet;
                Sheet* front = nullptr;
                BytePreprocessor pre(sheet);
                if (byBytes) {
                    // In the byte round the token reader works on this second, empty sheet, while
                    // the bytes come from the first. It needs the same name because the message
                    // about an unterminated string contains it.
                    front = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
                    strcpy(front->name, "bytes.chr");
                    activePreprocessor = &pre;
                    reader = front;
                }
                DialogSeam seam;
                // With capacity 5 the string is cut and no longer counts as unterminated, so a
                // message is expected only with the large buffer.
                if (text.find("unterminated") == 0 && capacity > 5)
                    seam.expectMessage("Unterminated string on line 1 of bytes.chr").press(IDOK);
                std::vector<char> word(capacity);
                int r;
                // lastChar is recorded with each word, so both ways must also agree on the
                // character kept for the next call, not just on the words.
                while ((r = readSheetWord(reader, word.data(), capacity)) == 0)
                    words[byBytes].push_back(std::string(word.data()) + "@" + std::to_string(sheetLineNumber(reader)) +
                                             "/" + std::to_string(reader->io.lastChar));
                words[byBytes].push_back("end " + std::to_string(r));
                // Reset in both rounds, before pre goes out of scope and the sheets are freed.
                activePreprocessor = nullptr;
                free(front);
                free(sheet);
            }
            EXPECT_EQ(words[0], words[1]);
        }
    }
}

TEST(SheetBytes, PeekAndTakeCountCarriageReturnsAsBytesReadOneByOne)
{
    MemorySheetFile file(std::string("ab\r\ncd\rx"));
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    const unsigned char* bytes = nullptr;
    EXPECT_EQ(peekSheetBytes(sheet, &bytes), 0);   // nothing buffered before the first read
    EXPECT_EQ(readSheetByte(sheet), 'a');
    // The first read buffered all eight bytes and used one, which leaves seven.
    ASSERT_EQ(peekSheetBytes(sheet, &bytes), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 7), "b\r\ncd\rx");
    takeSheetBytes(sheet, 6);
    EXPECT_EQ(sheet->io.line, 2);
    EXPECT_EQ(readSheetByte(sheet), 'x');
    // An emptied buffer gives 0, just as before the first read, so a peek cannot tell the end of
    // the file; the read after it does, with -1.
    EXPECT_EQ(peekSheetBytes(sheet, &bytes), 0);
    EXPECT_EQ(readSheetByte(sheet), -1);
    free(sheet);
}

}   // namespace
