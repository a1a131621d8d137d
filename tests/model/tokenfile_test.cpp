/*
 * Puts the token layer through both file forms, text and binary. Most tests write tokens with
 * written(), which returns the bytes left in a memory file, and then read them through a second
 * Context or compare them with spelled-out bytes. The reader must be told the same form as the
 * writer, except where a leading magic number lets checkBinaryMagic set it. Two things outlive a
 * single read: activePreprocessor, which has to be null again before the object it points to goes
 * away, and the shared string buffer, which freeStringReadBuffer releases. Failures that show a
 * message need a DialogSeam in place first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/keywords.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "support/dialogseam.h"

namespace {

// A zero-filled context over a file object.
struct Context {
    // The constructor stores the address of the file member in the sheet, so a Context has to stay
    // where it was built.
    std::unique_ptr<Sheet> sheet = std::make_unique<Sheet>();
    MemorySheetFile file;

    explicit Context(std::string content = {}, bool binary = false) : file(std::move(content))
    {
        *sheet = Sheet{};
        sheet->io.handle = sheetFileObjectHandle;
        sheet->io.fileObject = &file;
        strcpy(sheet->name, "test.chr");
        if (binary) {
            sheet->flags |= SHEET_BINARY;
            // Eight bytes per real lets doubles survive unchanged. Recognizing the magic number
            // sets the size to 4, so a test that reads doubles after it has to set 8 again.
            setSheetRealSize(sheet.get(), 8);
        }
    }
    Sheet* operator->() { return sheet.get(); }
    Sheet* get() { return sheet.get(); }
};

// What a writer puts in the file.
std::string written(bool binary, const std::function<void(Sheet*)>& write)
{
    Context c({}, binary);
    write(c.get());
    // The writers only fill the sheet's buffer; without the flush the memory file would lack the
    // last tokens.
    EXPECT_EQ(flushSheetWriteBuffer(c.get()), 0);
    return c.file.data();
}

// Takes ints so that values such as 0xF0 need no cast in the tables, and builds a string that may
// hold zero bytes.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back((char)b);
    return s;
}

std::string readString(Sheet* sheet)
{
    char* text = nullptr;
    // readSheetString answers 1 for a string and 0 for none, the reverse of the readers that
    // return 0 on success. A null text is turned into "<null>" to keep it apart from an empty one.
    EXPECT_EQ(readSheetString(sheet, &text), 1);
    std::string result = text ? text : "<null>";
    free(text);
    return result;
}

TEST(KeywordTable, EveryRowIsFoundByItsNameInAnyCase)
{
    int rows = 0;
    for (const KeywordEntry& k : fileKeywords) {
        SCOPED_TRACE(k.name);
        rows++;
        EXPECT_EQ(lookupFileKeyword(k.name), k.id);
        std::string upper = k.name;
        for (char& ch : upper)
            ch = (char)toupper((unsigned char)ch);
        EXPECT_EQ(lookupFileKeyword(upper.c_str()), k.id);
        // Checks only that a name exists, because two rows can share an id: "item" and "univar"
        // both have 14, and the lookup by id gives "item".
        EXPECT_NE(fileKeywordName(k.id), nullptr);
    }
    // Pins the size of the table, so adding or removing a keyword has to change this number too.
    EXPECT_EQ(rows, 211);
}

TEST(KeywordTable, IdentifiersAndGaps)
{
    struct Case {
        const char* name;
        // -6 is the answer for an unknown word. Only a whole name matches, so "items" fails
        // although "item" is a keyword.
        int id;
    } cases[] = {{"cat", 1},         {"item", 14},    {"univar", 14},  {"charName", 6},   {"title", 87},
                 {"picture", 84},    {"dynopt", 212}, {"defext", 213}, {"realsize", 196}, {"CHARNAME", 6},
                 {"nosuchword", -6}, {"", -6},        {"items", -6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookupFileKeyword(c.name), c.id);
    }
    // Ids without a name: 0 lies just below "cat" at 1, 214 just above "defext" at 213, and the
    // others are holes inside the range.
    for (int gap : {0, 85, 86, 89, 214})
        EXPECT_EQ(fileKeywordName(gap), nullptr) << gap;
    EXPECT_STREQ(fileKeywordName(14), "item");
}

TEST(TokenLayer, EveryKeywordRoundTripsInBothForms)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string file = written(binary, [](Sheet* s) {
            // ASSERT_EQ returns from this lambda only, so after a failure the test goes on with a
            // shorter file and the reads below fail too.
            for (const KeywordEntry& k : fileKeywords)
                ASSERT_EQ(writeSheetKeyword(s, k.id), 0);
        });
        Context c(file, binary);
        char word[64];
        for (const KeywordEntry& k : fileKeywords) {
            SCOPED_TRACE(k.name);
            ASSERT_EQ(readSheetKeyword(c.get(), word, sizeof word), k.id);
            if (!binary) {
                // "univar" is written under the name of its shared id and so reads back as "item".
                // The word is compared in the text form only.
                EXPECT_STREQ(word, k.id == 14 ? "item" : k.name);
            }
        }
        EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), -1);
    }
    // Text: names, never quoted; univar goes out as item.
    EXPECT_EQ(written(false, [](Sheet* s) { writeSheetKeyword(s, KW_univar); }), "item ");
    EXPECT_EQ(written(false, [](Sheet* s) { writeSheetKeyword(s, KW_charName); }), "charName ");
    // Id 85 has no name to write, so the writer refuses it with -3.
    EXPECT_EQ(writeSheetKeyword(Context().get(), 85), -3);
}

TEST(TokenLayer, BinaryLayoutByteForByte)
{
    struct Case {
        const char* what;
        std::function<void(Sheet*)> write;
        // Numbers are stored low byte first. A keyword is its id with the top bit of the 16-bit
        // value set, so "item", 14, becomes 0E 80. That bit keeps it apart from the length that
        // opens a short string, which cannot go past 32767. The long form has four length bytes.
        std::string expected;
    } cases[] = {
        {"magic", [](Sheet* s) { writeSheetLong(s, (long)binaryMagic); }, bytes({0x37, 0x57, 0x03, 0x05})},
        {"short", [](Sheet* s) { writeSheetShort(s, 0x1234); }, bytes({0x34, 0x12})},
        {"negative short", [](Sheet* s) { writeSheetShort(s, -2); }, bytes({0xFE, 0xFF})},
        {"long", [](Sheet* s) { writeSheetLong(s, 0x12345678); }, bytes({0x78, 0x56, 0x34, 0x12})},
        {"keyword", [](Sheet* s) { writeSheetKeyword(s, KW_item); }, bytes({0x0E, 0x80})},
        {"keyword 213", [](Sheet* s) { writeSheetKeyword(s, KW_defext); }, bytes({0xD5, 0x80})},
        {"string", [](Sheet* s) { writeSheetString(s, "ab"); }, bytes({0x02, 0x00, 'a', 'b'})},
        {"empty string", [](Sheet* s) { writeSheetString(s, ""); }, bytes({0x00, 0x00})},
        {"null string", [](Sheet* s) { writeSheetString(s, nullptr); }, bytes({0x00, 0x00})},
        {"long string", [](Sheet* s) { writeSheetString(s, "xy", 1); }, bytes({0x02, 0x00, 0x00, 0x00, 'x', 'y'})},
        {"real", [](Sheet* s) { writeSheetReal(s, 1.0); }, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"keyword string", [](Sheet* s) { writeKeywordString(s, KW_cat, "a"); }, bytes({0x01, 0x80, 0x01, 0x00, 'a'})},
        {"empty keyword string", [](Sheet* s) { writeKeywordString(s, KW_cat, ""); }, ""},
        {"optional empty", [](Sheet* s) { writeOptionalString(s, KW_cat, ""); }, bytes({0x01, 0x80, 0x00, 0x00})},
        {"optional null", [](Sheet* s) { writeOptionalString(s, KW_cat, nullptr); }, ""},
        {"keyword short", [](Sheet* s) { writeKeywordShort(s, KW_level, 3); }, bytes({0x14, 0x80, 0x03, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keyword and text together follow two rules: writeKeywordString leaves out the keyword as
        // well when the text is empty, while writeOptionalString writes an empty text and leaves
        // out only a null one.
        EXPECT_EQ(written(true, c.write), c.expected);
    }
}

TEST(TokenLayer, TextFormOfTokens)
{
    struct Case {
        const char* what;
        std::function<void(Sheet*)> write;
        // A blank ends each token. Quotes appear only where a bare word would not read back: empty
        // text, blanks, tabs, '#', quotes, line ends or a leading '$'. Backslashes are doubled
        // even in a bare word. A line feed becomes \n plus a backslash and a real line end, so the
        // file breaks where the text does and the reader joins it again. Raw bytes are quoted but
        // not escaped.
        std::string expected;
    } cases[] = {
        {"word", [](Sheet* s) { writeSheetString(s, "plain"); }, "plain "},
        {"empty", [](Sheet* s) { writeSheetString(s, ""); }, "\"\" "},
        {"blank", [](Sheet* s) { writeSheetString(s, "a b"); }, "\"a b\" "},
        {"dollar first", [](Sheet* s) { writeSheetString(s, "$x"); }, "\"$x\" "},
        {"dollar inside", [](Sheet* s) { writeSheetString(s, "x$"); }, "x$ "},
        {"tab", [](Sheet* s) { writeSheetString(s, "a\tb"); }, "\"a\tb\" "},
        {"hash", [](Sheet* s) { writeSheetString(s, "a#b"); }, "\"a#b\" "},
        {"quote", [](Sheet* s) { writeSheetString(s, "say \"hi\""); }, "\"say \\\"hi\\\"\" "},
        {"line feed", [](Sheet* s) { writeSheetString(s, "a\nb"); }, "\"a\\n\\\r\nb\" "},
        {"carriage return", [](Sheet* s) { writeSheetString(s, "a\rb"); }, "\"a\\rb\" "},
        {"backslash in a word", [](Sheet* s) { writeSheetString(s, "data\\x.cds"); }, "data\\\\x.cds "},
        {"short", [](Sheet* s) { writeSheetShort(s, -12); }, "-12 "},
        {"long", [](Sheet* s) { writeSheetLong(s, 123456789); }, "123456789 "},
        {"real", [](Sheet* s) { writeSheetReal(s, 2.5); }, "2.5 "},
        {"whole real", [](Sheet* s) { writeSheetReal(s, 7.0); }, "7 "},
        {"newline",
         [](Sheet* s) {
             writeSheetKeyword(s, KW_end);
             writeSheetNewline(s);
         },
         "end \r\n"},
        {"bytes", [](Sheet* s) { writeSheetBytes(s, "a\"b", 3); }, "\"a\"b\" "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(false, c.write), c.expected);
    }
}

TEST(TokenLayer, StringsRoundTripInBothForms)
{
    std::string every;
    // Starts at 1 because the writer takes a C string, which a zero byte would end.
    for (int ch = 1; ch < 256; ch++)
        every.push_back((char)ch);
    const std::string strings[] = {
        "",
        "plain",
        "two words",
        "tab\there",
        "line\nfeed\nand more",
        "cr\rreturn",
        "crlf\r\nline",
        "say \"hi\"",
        "\"",
        "hash#tag",
        "#first",
        "$dollar",
        "back\\slash",
        "C:\\data\\x.cds",
        "ends with a backslash\\",
        "\\",
        "\\\"",
        "\\n is not a line feed",
        "end",
        std::string(200, 'w'),
        std::string(4999, 'q') + " tail",
        std::string(6000, 'x') + "\n" + std::string(6000, 'y'),
        every,
    };
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string file = written(binary, [&](Sheet* s) {
            for (const auto& text : strings)
                ASSERT_EQ(writeSheetString(s, text.c_str()), 0);
            ASSERT_EQ(writeSheetKeyword(s, KW_end), 0);
        });
        Context c(file, binary);
        for (size_t i = 0; i < std::size(strings); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(readString(c.get()), strings[i]);
        }
        char word[16];
        // Reading the keyword after the last string shows that the string was used up exactly,
        // with nothing left over to be read as a token.
        EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), KW_end);
    }
}

TEST(TokenLayer, VeryLongTextStringsReadBackWhole)
{
    std::string notes;
    // Each line has quotes, backslashes and a line feed, so the written text is longer than the
    // notes and escapes occur throughout its length.
    for (int i = 0; notes.size() < 100000; i++)
        notes += "Line " + std::to_string(i) + " of the notes, with \"quotes\" and C:\\paths\\.\n";
    std::string file = written(false, [&](Sheet* s) {
        writeSheetString(s, notes.c_str());
        writeSheetKeyword(s, KW_end);
    });
    Context c(file);
    EXPECT_EQ(readString(c.get()), notes);
    char word[16];
    EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), KW_end);
    freeStringReadBuffer();

    // Binary: past 32767 only the long form holds it.
    std::string big(40000, 'b');
    DialogSeam seam;
    seam.expectMessage("String too long to write out").press(IDOK);
    // The refusal has to come before the first byte is written, which is why the file is empty. A
    // length without its text would make the rest of the file unreadable.
    EXPECT_EQ(written(true, [&](Sheet* s) { EXPECT_EQ(writeSheetString(s, big.c_str()), -4); }), "");
    std::string longForm = written(true, [&](Sheet* s) { writeSheetString(s, big.c_str(), 1); });
    Context b(longForm, true);
    std::string back;
    EXPECT_EQ(readSheetLongString(b.get(), back), 0);
    EXPECT_EQ(back, big);
}

// The shared read buffer keeps its room from one text to the next: a short text after a
// long one is itself alone, and a text ends at a null character as a C string does.
TEST(TokenLayer, TextStringsAfterLongerOnesAndNullCharacters)
{
    std::string file = "\"" + std::string(3000, 'L') + "\" short " + std::string(700, 'w') + " x \"\" \"q\\\"\" ";
    // The null is added as a char, because inside a literal it would end the C string from which
    // the std::string is built.
    file += std::string("\"ab") + '\0' + "cd\" next" + '\0' + "tail after end";
    Context c(file);
    EXPECT_EQ(readString(c.get()), std::string(3000, 'L'));
    EXPECT_EQ(readString(c.get()), "short");
    EXPECT_EQ(readString(c.get()), std::string(700, 'w'));
    EXPECT_EQ(readString(c.get()), "x");
    EXPECT_EQ(readString(c.get()), "");
    EXPECT_EQ(readString(c.get()), "q\"");
    EXPECT_EQ(readString(c.get()), "ab");
    // The word runs on past the null, so "tail" is used up together with "next" and the following
    // read gives "after".
    EXPECT_EQ(readString(c.get()), "next");
    char word[16];
    EXPECT_EQ(readSheetWord(c.get(), word, sizeof word), 0);
    EXPECT_STREQ(word, "after");
    // The slot's old text is given up whether or not the read succeeds.
    char* slot = strdup("old");
    EXPECT_EQ(readSheetText(c.get(), &slot), 0);
    EXPECT_STREQ(slot, "end");
    // Nothing is left in the file. The failed read still releases "end" and sets the slot to null,
    // so there is no text for the test to free.
    EXPECT_EQ(readSheetText(c.get(), &slot), -1);
    EXPECT_EQ(slot, nullptr);
    freeStringReadBuffer();
}

// The characters of a text handed to the token reader as a preprocessor hands them: one
// per call, or with runs of `runLength` more characters ready after each call.
class TextFeeder : public TokenPreprocessor {
public:
    // A runLength of 0 turns runs off, and each character then costs one call.
    TextFeeder(std::string text, size_t runLength) : text_(std::move(text)), runLength_(runLength) {}
    int readChar() override
    {
        if (pos_ >= text_.size())
            return -1;
        // Through unsigned char, so that the byte 0xFF comes out as 255 and not as the -1 that
        // means the end.
        int ch = (unsigned char)text_[pos_++];
        if (runLength_) {
            size_t n = std::min(runLength_, text_.size() - pos_);
            const auto* data = reinterpret_cast<const unsigned char*>(text_.data());
            // Offers the characters after the returned one, which the reader takes by moving
            // run_.next through the ready pointer. With runLength 2 one call hands over up to
            // three characters. pos_ moves past the run at once, so near the end of the text a run
            // can be short or empty.
            run_ = CharRun{data + pos_, data + pos_ + n};
            pos_ += n;
            ready = &run_;
        }
        return ch;
    }
    void countLine() override {}
    int lineNumber() const override
    {
        // pos_ already includes the whole run, so the part the reader has not yet taken is
        // subtracted. Otherwise a carriage return still waiting in the run would count as a line
        // too early.
        size_t taken = pos_ - (ready ? (size_t)(run_.end - run_.next) : 0);
        return 1 + (int)std::count(text_.begin(), text_.begin() + (std::ptrdiff_t)taken, '\r');
    }

private:
    std::string text_;
    size_t runLength_;
    size_t pos_ = 0;
    CharRun run_{};
};

// Tokens read from the buffer in runs, one character at a time and from a preprocessor's
// ready runs, with every byte value inside a word and inside a quoted string between
// blanks and line ends: the same texts, lines and ending characters, whole or cut by a
// small buffer.
TEST(TokenLayer, EveryByteReadsTheSameInRunsAndOneByOne)
{
    for (int ch = 0; ch < 256; ch++) {
        SCOPED_TRACE(ch);
        std::string file = std::string("  \t w") + (char)ch + "x \t\t ";
        // Carriage return and line feed are left out of the quoted string, since a line end before
        // the closing quote is an unterminated string, with a message and an error instead of a
        // token.
        if (ch != '\r' && ch != '\n')
            file += std::string("\"q") + (char)ch + "r\"\t \r\n  \\\r\n ";
        file += " \\nz end \t";
        // 0 stands for reading through readSheetText without a limit. 3 must equal the size of the
        // word array below, which keeps two characters and the terminator.
        for (int capacity : {0, 3}) {
            SCOPED_TRACE(capacity);
            std::vector<std::string> tokens[4];
            // Way 0 reads from the sheet's own buffer and sets the reference. Way 1 gets single
            // characters from the feeder, way 2 runs of two and way 3 runs of five.
            for (int way = 0; way < 4; way++) {
                // The file is empty for the ways that use the feeder, so a character read past the
                // preprocessor would show up as an early end.
                Context c(way ? "" : file);
                TextFeeder feeder(file, way == 1 ? 0 : way == 2 ? 2 : 5);
                if (way)
                    activePreprocessor = &feeder;
                for (;;) {
                    std::string token;
                    int r;
                    if (capacity) {
                        char word[3];
                        r = readSheetWord(c.get(), word, capacity);
                        token = word;
                    } else {
                        char* text = nullptr;
                        r = readSheetText(c.get(), &text);
                        token = text ? text : "<null>";
                        free(text);
                    }
                    // Joins result, text, line number and ending character into one string, so a
                    // single comparison of the vectors covers all four.
                    tokens[way].push_back(std::to_string(r) + ":" + token + "@" +
                                          std::to_string(sheetLineNumber(c.get())) + "/" +
                                          std::to_string(c->io.lastChar));
                    // Comes after the push, so the code that ends the reading, with its line and
                    // last character, is compared as well.
                    if (r)
                        break;
                }
                activePreprocessor = nullptr;
                if (way) {
                    SCOPED_TRACE(way);
                    EXPECT_EQ(tokens[way], tokens[0]);
                }
            }
            EXPECT_GE(tokens[0].size(), 2u);   // after "#" the rest is a comment
        }
    }
}

TEST(TokenLayer, RealsRoundTripExactly)
{
    const double reals[] = {0.0,
                            -0.0,
                            1.0,
                            2.5,
                            -3.75,
                            0.1,
                            1.0 / 3.0,
                            2.0 / 3.0,
                            1e-101,
                            1e100,
                            1e300,
                            -1e-300,
                            123456789.123456789,
                            1.10000001,
                            DBL_MAX,
                            DBL_MIN,
                            0.25,
                            4.9e-324,
                            7.0,
                            -12345.0};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string file = written(binary, [&](Sheet* s) {
            for (double d : reals)
                ASSERT_EQ(writeSheetReal(s, d), 0);
        });
        Context c(file, binary);
        for (double d : reals) {
            SCOPED_TRACE(d);
            // A value that is not in the list, so a reader that succeeds without storing anything
            // is noticed.
            double back = 12345;
            ASSERT_EQ(readSheetReal(c.get(), &back), 0);
            // Compares the bits, because == would accept 0.0 where -0.0 was written.
            EXPECT_EQ(memcmp(&back, &d, sizeof d), 0) << formatFileReal(d) << " read as " << back;
        }
    }
}

TEST(TokenLayer, RealsInTheDisplayFormStillRead)
{
    // Files written with the display form keep reading: fractions, trimmed decimals.
    struct Case {
        // The bytes BC, BD and BE are the quarter, half and three-quarter signs of the Windows
        // character set, so "2\xBD" is 2.5. A text that holds no number still reads without an
        // error and gives 0.
        std::string text;
        double value;
    } cases[] = {{"2\xBD", 2.5}, {"-3\xBE", -3.75}, {"\xBC", 0.25}, {"1.1", 1.1}, {"+4", 4.0}, {"#Display", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Quoted, because a bare '#' would begin a comment and the word would be lost.
        Context ctx("\"" + c.text + "\" ");
        double v = -1;
        ASSERT_EQ(readSheetReal(ctx.get(), &v), 0);
        EXPECT_EQ(v, c.value);
    }
}

TEST(TokenLayer, DigitsAloneReadAsTheLibraryReadsThem)
{
    // Words of digits only are read without the library: every word gives what the
    // library gives, bit for bit, those of more digits or with other characters too.
    const char* words[] = {
        "0",  "7",  "42", "+3", "007",  "123456789", "999999999", "1234567890", "99999999999999999999",
        "5 ", "5x", "",   "+",  "12.5", "-4",        "1e3",       "0x10",       "00000000001"};
    for (const char* w : words) {
        SCOPED_TRACE(std::string("[") + w + "]");
        // from_chars accepts no leading plus, so the reference skips it, whereas parseFileReal
        // gets the word as it stands.
        const char* text = *w == '+' ? w + 1 : w;
        double expected = 0;
        // After an error the library's result is not used and 0 is expected, as for "" and "+".
        // Characters behind a valid number are no error: "5x" gives 5, and "0x10" gives 0 because
        // reading stops at the 'x'.
        if (std::from_chars(text, text + strlen(text), expected).ec != std::errc())
            expected = 0;
        double got = parseFileReal(w);
        EXPECT_EQ(memcmp(&got, &expected, sizeof got), 0) << got << " against " << expected;
    }
}

TEST(TokenLayer, BinaryRealsOfFourBytes)
{
    float f = 2.75f;
    std::string file(reinterpret_cast<const char*>(&f), 4);
    Context c(file, true);
    // Replaces the 8 that Context set, since the four bytes here are a float. 2.75 is exact in
    // both widths, so plain equality holds.
    setSheetRealSize(c.get(), 4);
    double v = 0;
    ASSERT_EQ(readSheetReal(c.get(), &v), 0);
    EXPECT_EQ(v, 2.75);
}

TEST(TokenLayer, TextReadingRules)
{
    struct Case {
        const char* what;
        std::string file;
        // The words expected in order. A comment ends with its line and also ends a word it
        // touches. A backslash before a line end joins the two lines inside quotes and inside bare
        // words. Before a character with no special meaning the backslash is dropped, so \q gives
        // 'q'.
        std::vector<std::string> tokens;
    } cases[] = {
        {"blanks tabs and line ends", "a \t b\r\nc\nd\re", {"a", "b", "c", "d", "e"}},
        {"comment outside quotes", "a # comment \"x\r\nb", {"a", "b"}},
        {"comment ends a word", "a#comment\r\nb", {"a", "b"}},
        {"hash inside quotes", "\"a # b\" c", {"a # b", "c"}},
        {"continuation in a quoted string", "\"one \\\r\ntwo\" x", {"one two", "x"}},
        {"continuation in a word", "ab\\\ncd ef", {"abcd", "ef"}},
        {"escapes", "\"\\n\\r\\\\\\\"\\q\"", {"\n\r\\\"q"}},
        {"carriage return alone keeps the next character", "a\rb", {"a", "b"}},
        {"empty quoted string", "\"\" x", {"", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Context ctx(c.file);
        char word[128];
        for (const auto& t : c.tokens) {
            ASSERT_EQ(readSheetWord(ctx.get(), word, sizeof word), 0);
            EXPECT_EQ(std::string(word), t);
        }
        // A last word ended by the end of the file still reads as a success; only the read after
        // it returns -1.
        EXPECT_EQ(readSheetWord(ctx.get(), word, sizeof word), -1);
        EXPECT_EQ(ctx->io.lastChar, -1);
    }
}

// A string ends at its closing quote only: a line end or the end of the file (a file cut
// short) before it is reported with the line the string began on.
TEST(TokenLayer, UnterminatedStringIsReportedWithItsLine)
{
    const char* cases[] = {
        "first\r\n\"never closed\r\nsecond",
        "first\r\n\"cut short",
        "first\r\n\"cut after a continuation \\\r\n",
        "first\r\n\"cut after a backslash \\",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Context c(text);
        char word[64];
        ASSERT_EQ(readSheetWord(c.get(), word, sizeof word), 0);
        DialogSeam seam;
        seam.expectMessage("Unterminated string on line 2 of test.chr").press(IDOK);
        EXPECT_EQ(readSheetWord(c.get(), word, sizeof word), -8);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
}

TEST(TokenLayer, LongWordsAreCutAndTheRestFollows)
{
    std::string word200;
    for (int i = 0; i < 200; i++)
        word200.push_back((char)('a' + i % 26));
    Context text(word200 + " next");
    char buffer[128];
    ASSERT_EQ(readSheetWord(text.get(), buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), word200.substr(0, 127));
    ASSERT_EQ(readSheetWord(text.get(), buffer, sizeof buffer), 0);
    // In the text form the remaining 73 characters come back as a word of their own, so a caller
    // sees one long word as two. The binary form below drops the remainder.
    EXPECT_EQ(std::string(buffer), word200.substr(127));
    ASSERT_EQ(readSheetWord(text.get(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "next");

    // Binary: a string of exactly the capacity keeps capacity - 1 bytes; the next token
    // starts right after the string.
    std::string file = written(true, [](Sheet* s) {
        writeSheetString(s, "0123456789abcdef");
        writeSheetString(s, "after");
    });
    Context bin(file, true);
    char small[16];
    ASSERT_EQ(readSheetWord(bin.get(), small, sizeof small), 0);
    EXPECT_STREQ(small, "0123456789abcde");
    ASSERT_EQ(readSheetWord(bin.get(), small, sizeof small), 0);
    EXPECT_STREQ(small, "after");
}

TEST(TokenLayer, CheckBinaryMagic)
{
    {
        Context c(bytes({0x37, 0x57, 0x03, 0x05}) + "abc");   // a text file that begins with the magic
        EXPECT_EQ(checkBinaryMagic(c.get(), binaryMagic), 0);
        EXPECT_TRUE(isBinarySheet(c.get()));
        // Recognizing the magic number also sets the real size to four bytes. A file with doubles
        // needs setSheetRealSize after this call, not before it.
        EXPECT_EQ(sheetRealSize(c.get()), 4);
    }
    for (std::string shortFile : {std::string(), std::string("\x37"), bytes({0x37, 0x57, 0x03})}) {
        Context c(shortFile);
        // Fewer than four bytes cannot be compared with the magic number, so the result is an
        // error and not a text file.
        EXPECT_EQ(checkBinaryMagic(c.get(), binaryMagic), -1);
    }
    {
        Context c("Character Sheet file v. 1\r\n");
        // Another beginning is no error: the result is 0 again and the sheet stays in text form,
        // so isBinarySheet has to be asked. The bytes looked at are still there to read, as the
        // whole first word shows.
        EXPECT_EQ(checkBinaryMagic(c.get(), binaryMagic), 0);
        EXPECT_FALSE(isBinarySheet(c.get()));
        char word[64];
        ASSERT_EQ(readSheetWord(c.get(), word, sizeof word), 0);
        EXPECT_STREQ(word, "Character");
    }
}

TEST(TokenLayer, ScaledShorts)
{
    struct Case {
        short value;
        int filePpi, screenPpi;
        // The results fit (value * screen + file / 2) / file in integer division. 7 gives (840 +
        // 48) / 96 = 9, and -10 gives (-960 + 60) / 120 = -7, cut towards zero. A file resolution
        // of 0 counts as 96, so 100 becomes 125 at 120. -1 is kept as it is, where the formula
        // would give 0.
        short expected;
    } cases[] = {{100, 120, 96, 80}, {100, 96, 96, 100}, {100, 0, 96, 100}, {100, 0, 120, 125},
                 {-1, 120, 96, -1},  {7, 96, 120, 9},    {-10, 120, 96, -7}};
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            std::string file = written(binary, [&](Sheet* s) { writeSheetShort(s, c.value); });
            Context ctx(file, binary);
            short v = 0;
            ASSERT_EQ(readScaledShort(ctx.get(), &v, c.filePpi, c.screenPpi), 0);
            EXPECT_EQ(v, c.expected);
        }
    }
}

TEST(TokenLayer, RawBytesRoundTrip)
{
    const std::string raw = bytes({0, '"', '\r', '\n', 0xFF, '#', ' ', '\\', 'z'});
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string file = written(binary, [&](Sheet* s) {
            // The count goes first because raw bytes are not escaped and may contain a quote
            // themselves, so a reader cannot find their end by looking for one.
            writeSheetLong(s, (long)raw.size());
            writeSheetBytes(s, raw.data(), (long)raw.size());
            writeSheetKeyword(s, KW_end);
        });
        Context c(file, binary);
        long count = 0;
        ASSERT_EQ(readSheetLong(c.get(), &count), 0);
        ASSERT_EQ(count, (long)raw.size());
        std::string back(raw.size(), '?');
        ASSERT_EQ(readSheetBytes(c.get(), back.data(), count), 0);
        EXPECT_EQ(back, raw);
        char word[16];
        EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), KW_end);
    }
    // After the opening quote and three bytes a closing quote has to follow. The '?' in its place
    // makes the read fail although all the bytes asked for were there.
    Context missingQuote("\"abc?");
    char three[3];
    EXPECT_EQ(readSheetBytes(missingQuote.get(), three, 3), -1);
}

TEST(TokenLayer, LinesWrapAfterColumn66ExceptInMacroDataSheets)
{
    std::string word(10, 'w');
    std::string wrapped = written(false, [&](Sheet* s) {
        for (int i = 0; i < 8; i++)
            writeSheetString(s, word.c_str());
    });
    // Six words with their blanks fill 66 columns; the seventh ends the line.
    std::string line;
    for (int i = 0; i < 6; i++)
        line += word + " ";
    // The line end replaces the blank after the seventh word: 66 columns, 10 characters and two
    // bytes for the line end make 78.
    EXPECT_EQ(wrapped.substr(0, 78), line + word + "\r\n");
    EXPECT_EQ(wrapped.substr(78), word + " ");

    std::string unwrapped = written(false, [&](Sheet* s) {
        // With this flag the writer leaves long lines alone, so no carriage return may appear.
        s->flags |= SHEET_WRITING_MDS;
        for (int i = 0; i < 8; i++)
            writeSheetString(s, word.c_str());
    });
    EXPECT_EQ(unwrapped.find('\r'), std::string::npos);
}

TEST(TokenLayer, UnknownKeywordIdsInBinaryFiles)
{
    for (int id : {85, 89, 214, 0x7FFF}) {
        SCOPED_TRACE(id);
        // Low byte first, then the high byte with the keyword bit added, so 0x7FFF becomes FF FF.
        Context c(bytes({id & 0xFF, 0x80 | (id >> 8)}), true);
        char word[16];
        EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), -6);
        // The word still receives the id as decimal digits, which lets a caller name the unknown
        // keyword in spite of the -6.
        EXPECT_EQ(std::string(word), std::to_string(id));
    }
    // A keyword where a string belongs is no string.
    Context c(bytes({0x0E, 0x80}), true);
    char* text = strdup("old");
    EXPECT_EQ(readSheetString(c.get(), &text), 0);
    // The earlier text is released and the slot cleared even though no string was found, so the
    // caller has nothing to free.
    EXPECT_EQ(text, nullptr);
}

TEST(TokenLayer, TruncatedBinaryFilesFailAtEveryCut)
{
    std::string file = written(true, [](Sheet* s) {
        writeSheetLong(s, (long)binaryMagic);
        writeSheetKeyword(s, KW_title);
        writeSheetString(s, "A title");
        writeSheetKeyword(s, KW_level);
        writeSheetShort(s, 3);
        writeSheetKeyword(s, KW_cost);
        writeSheetReal(s, 2.5);
        writeSheetKeyword(s, KW_autoid);
        writeSheetLong(s, 70000);
    });
    // Reads the tokens in the order they were written and gives 0 only if they all come back
    // right. A negative result from a reader is passed on, while a wrong token or value gives
    // -100, so a misread cannot pass for the -1 expected of a cut file.
    auto readAll = [](Sheet* s) -> int {
        int r = checkBinaryMagic(s, binaryMagic);
        if (r)
            return r;
        // Has to follow checkBinaryMagic, which sets the size to 4. The real was written with
        // eight bytes, and reading only four would shift all that comes after it.
        setSheetRealSize(s, 8);
        char word[64];
        char* text = nullptr;
        short sh;
        double d;
        long l;
        if ((r = readSheetKeyword(s, word, sizeof word)) != KW_title)
            return r < 0 ? r : -100;
        // This reader reports failure as 0, so it is turned into the -1 that the others give at
        // the end of the file.
        if (!readSheetString(s, &text))
            return -1;
        free(text);
        if ((r = readSheetKeyword(s, word, sizeof word)) != KW_level)
            return r < 0 ? r : -100;
        if ((r = readSheetShort(s, &sh)))
            return r;
        if ((r = readSheetKeyword(s, word, sizeof word)) != KW_cost)
            return r < 0 ? r : -100;
        if ((r = readSheetReal(s, &d)))
            return r;
        if ((r = readSheetKeyword(s, word, sizeof word)) != KW_autoid)
            return r < 0 ? r : -100;
        if ((r = readSheetLong(s, &l)))
            return r;
        return l == 70000 && d == 2.5 && sh == 3 ? 0 : -100;
    };
    // Built in text form on purpose; the magic number in the data switches it to binary.
    Context whole(file);
    EXPECT_EQ(readAll(whole.get()), 0);
    // Covers each shorter length of the 35-byte file, from the empty one to the one lacking only
    // its last byte, so the end falls before, inside and after each token.
    for (size_t cut = 0; cut < file.size(); cut++) {
        SCOPED_TRACE(cut);
        Context c(file.substr(0, cut));
        EXPECT_EQ(readAll(c.get()), -1);
    }
}

// A file object whose writes fail.
class FailingFile : public SheetFileObject {
public:
    long read(void*, long) override { return -1; }
    // Fails by an exception, which the flush has to catch and turn into its result of -2.
    void write(const void*, long) override { throw std::runtime_error("disk full"); }
};

TEST(TokenLayer, WriteFailures)
{
    FailingFile failing;
    Context c;
    c->io.fileObject = &failing;
    EXPECT_EQ(writeSheetString(c.get(), "abc"), 0);   // still in the buffer
    EXPECT_EQ(flushSheetWriteBuffer(c.get()), -2);

    Context none;
    none->io.fileObject = nullptr;
    EXPECT_EQ(writeSheetString(none.get(), "abc"), 0);
    // Without a file object nothing goes wrong while there is room in the buffer; the missing
    // target shows only when the buffer is emptied, or at the first read.
    EXPECT_EQ(flushSheetWriteBuffer(none.get()), -8);
    EXPECT_EQ(readSheetByte(none.get()), -8);

    // A full buffer flushes before the next byte: the error comes from the byte.
    Context full;
    full->io.fileObject = &failing;
    int r = 0;
    // Goes 100 bytes past the buffer's size, enough to force a flush, and stops at the first error
    // so that r holds its code.
    for (int i = 0; i < (int)sizeof(SheetIO::buffer) + 100 && !r; i++)
        r = putSheetByte(full.get(), 'x');
    EXPECT_EQ(r, -2);
}

TEST(TokenLayer, ReadsAndWritesThroughAFileHandle)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    GetTempFileNameA(dir, "tok", 0, path);
    std::string big(3000, 'z');
    {
        Sheet s{};
        s.io.handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(s.io.handle, INVALID_HANDLE_VALUE);
        s.flags |= SHEET_BINARY;
        // The magic number is written first, so the reading half below can start as a plain sheet
        // and take its form from the file.
        EXPECT_EQ(writeSheetLong(&s, (long)binaryMagic), 0);
        EXPECT_EQ(writeSheetString(&s, big.c_str()), 0);
        // Announces how many raw bytes follow; the reader passes this number to readSheetBytes.
        EXPECT_EQ(writeSheetLong(&s, 4), 0);
        EXPECT_EQ(writeSheetBytes(&s, "\x01\x02\x03\x04", 4), 0);
        EXPECT_EQ(writeSheetKeyword(&s, KW_end), 0);
        EXPECT_EQ(flushSheetWriteBuffer(&s), 0);
        CloseHandle(s.io.handle);
    }
    {
        Sheet s{};
        s.io.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(s.io.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(checkBinaryMagic(&s, binaryMagic), 0);
        EXPECT_TRUE(isBinarySheet(&s));
        std::string text;
        EXPECT_EQ(readSheetStringObject(&s, text), 0);
        EXPECT_EQ(text, big);
        long n = 0;
        EXPECT_EQ(readSheetLong(&s, &n), 0);
        char raw[4];
        EXPECT_EQ(readSheetBytes(&s, raw, n), 0);
        EXPECT_EQ(std::string(raw, 4), "\x01\x02\x03\x04");
        char word[16];
        EXPECT_EQ(readSheetKeyword(&s, word, sizeof word), KW_end);
        CloseHandle(s.io.handle);
    }
    DeleteFileA(path);
}

TEST(TokenLayer, MemoryBlocksAsStrings)
{
    const char* text = "Notes with \"quotes\"\nand lines";
    // A movable block is a handle and not an address, so it is locked for the copy and unlocked
    // before the writers receive it. The extra byte holds the terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    for (bool binary : {false, true}) {
        std::string file = written(binary, [&](Sheet* s) {
            writeKeywordText(s, KW_notes, block);
            // A null block must write nothing, not even the keyword. The long text is read
            // directly after the notes below, and a stray keyword in between would break that.
            writeKeywordText(s, KW_story, nullptr);
            writeSheetLongText(s, block);
        });
        Context c(file, binary);
        char word[16];
        EXPECT_EQ(readSheetKeyword(c.get(), word, sizeof word), KW_notes);
        EXPECT_EQ(readString(c.get()), text);
        std::string longText;
        EXPECT_EQ(readSheetLongString(c.get(), longText), 0);
        EXPECT_EQ(longText, text);
    }
    GlobalFree(block);
}

// Characters from a stand-in preprocessor that expands "$$x" into "expanded".
class StubPreprocessor : public TokenPreprocessor {
public:
    explicit StubPreprocessor(Sheet* sheet) : sheet_(sheet) {}
    int readChar() override
    {
        // Expanded characters go out before the file is read again, so the expansion stands
        // exactly where the "$$x" was.
        if (pos_ < pending_.size())
            return (unsigned char)pending_[pos_++];
        // readSheetByte takes the raw byte from the sheet. A token reader would ask the active
        // preprocessor, this object, and come back here.
        int ch = readSheetByte(sheet_);
        if (ch == '$') {
            // Drops the second '$' and the letter after it.
            readSheetByte(sheet_);
            readSheetByte(sheet_);
            pending_ = "expanded";
            pos_ = 0;
            // Calls itself once at most, because pending_ is now filled and the first test returns
            // from it.
            return readChar();
        }
        return ch;
    }
    void countLine() override { line_++; }
    int lineNumber() const override { return line_; }

private:
    Sheet* sheet_;
    std::string pending_;
    size_t pos_ = 0;
    int line_ = 1;
};

TEST(TokenLayer, CharactersComeFromTheActivePreprocessor)
{
    Context c("a $$x\r\n\"b\r\n");
    StubPreprocessor pre(c.get());
    activePreprocessor = &pre;
    char word[64];
    EXPECT_EQ(readSheetWord(c.get(), word, sizeof word), 0);
    EXPECT_STREQ(word, "a");
    EXPECT_EQ(readSheetWord(c.get(), word, sizeof word), 0);
    EXPECT_STREQ(word, "expanded");
    {
        DialogSeam seam;
        seam.expectMessage("Unterminated string on line 2 of test.chr").press(IDOK);
        EXPECT_EQ(readSheetWord(c.get(), word, sizeof word), -8);
    }
    // The stub is about to go out of scope, and later reads in other tests would follow the global
    // pointer to it.
    activePreprocessor = nullptr;
}

}   // namespace
