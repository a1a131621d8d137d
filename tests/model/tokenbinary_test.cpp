// Binary tokens taken in runs from the read buffer: the same values, line counts and
// failures whatever the refills cut them into.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/keywords.h"
#include "model/sheet.h"
#include "model/tokenfile.h"

namespace {

// A file object over bytes that hands out at most `chunk` bytes per read, so that the
// buffer is refilled at places of the test's choosing.
class ChunkedFile : public SheetFileObject {
public:
    ChunkedFile(std::string data, long chunk) : data_(std::move(data)), chunk_(chunk) {}
    long read(void* buffer, long count) override
    {
        // The remaining size cannot drop below zero, because pos_ advances only by what was handed
        // out. At the end of the data the minimum is 0, which is returned as the end of the file.
        long n = std::min<long>({count, chunk_, (long)(data_.size() - pos_)});
        if (n <= 0)
            return 0;
        memcpy(buffer, data_.data() + pos_, (size_t)n);
        pos_ += (size_t)n;
        return n;
    }
    void write(const void*, long) override {}

private:
    std::string data_;
    long chunk_;
    size_t pos_ = 0;
};

// A zero-filled binary context (on the heap: a sheet is large).
struct BinaryContext {
    // Has to be declared before the reference below, which is initialized from it. The sheet also
    // keeps the address of the file member, so a context must stay where it was built.
    std::unique_ptr<Sheet> owned = std::make_unique<Sheet>();
    Sheet& sheet = *owned;
    ChunkedFile file;
    BinaryContext(std::string data, long chunk) : file(std::move(data), chunk)
    {
        sheet.io.handle = sheetFileObjectHandle;
        sheet.io.fileObject = &file;
        strcpy(sheet.name, "test.chr");
        // Set by hand because the test data has no leading magic number from which the form could
        // be recognized. The real size must likewise match the 8 used in writtenBinary, since a
        // stored real does not tell its own width.
        sheet.flags |= SHEET_BINARY;
        setSheetRealSize(&sheet, 8);
    }
};

std::string writtenBinary(void (*write)(Sheet*))
{
    auto sheet = std::make_unique<Sheet>();
    MemorySheetFile file;
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    sheet->flags |= SHEET_BINARY;
    setSheetRealSize(sheet.get(), 8);
    write(sheet.get());
    // Written tokens collect in the sheet's buffer, so without this flush the last of them would
    // be missing from the data.
    EXPECT_EQ(flushSheetWriteBuffer(sheet.get()), 0);
    return file.data();
}

// Strings of lengths around and past the size of the read buffer, with carriage returns
// inside.
std::string testString(int length)
{
    std::string s;
    // Carriage returns fall at 5, 42, 79 and so on, between characters running from 'A' to 'r'. No
    // null occurs, so c_str() passes the full length. A character depends on its index alone,
    // which makes a shorter test string the exact start of a longer one.
    for (int i = 0; i < length; i++)
        s.push_back(i % 37 == 5 ? '\r' : (char)('A' + i % 50));
    return s;
}

constexpr int bufferBytes = (int)sizeof(SheetIO::buffer);
// Length 13 is stored as the byte 0x0D, so the length field adds a carriage return of its own. The
// largest entries follow the buffer size and must stay within 32767, the limit of the short string
// form.
const int stringLengths[] = {0,           1,
                             2,           13,
                             127,         128,
                             300,         511,
                             512,         513,
                             1029,        4095,
                             4096,        4097,
                             9000,        bufferBytes - 1,
                             bufferBytes, bufferBytes + 1};

void writeMixedTokens(Sheet* s)
{
    for (int length : stringLengths) {
        writeSheetKeyword(s, KW_notes);
        writeSheetString(s, testString(length).c_str());
        writeSheetShort(s, 0x0D0D);   // both bytes carriage returns
        // Stored low byte first as 01 0D 00 0D, so two of its four bytes count as lines.
        writeSheetLong(s, 0x0D000D01L);
        // Eighths are exact in a double, 13.125 for length 1, so the reader can compare with plain
        // equality.
        writeSheetReal(s, 13.0 + length / 8.0);
        // The last argument selects the long form with a four-byte length, which has to be read
        // with readSheetLongString. The order of the tokens here is the order the reading test
        // expects.
        writeSheetString(s, testString(length).c_str(), 1);
    }
    writeSheetKeyword(s, KW_end);
}

}   // namespace

TEST(BinaryTokens, ReadBackWholeWhereverTheRefillsFall)
{
    std::string file = writtenBinary(writeMixedTokens);
    // Counts raw bytes of the file, those in lengths and numbers too, because binary reading adds
    // a line for each 0x0D wherever it stands.
    int carriageReturns = (int)std::count(file.begin(), file.end(), '\r');
    // With 1 each byte needs its own refill, so tokens are cut at all inner places. With 100000
    // only the size of the reads requested decides where the cuts fall.
    for (long chunk : {1L, 3L, 7L, 511L, 4096L, 100000L}) {
        SCOPED_TRACE(chunk);
        BinaryContext c(file, chunk);
        for (int length : stringLengths) {
            SCOPED_TRACE(length);
            char word[64];
            ASSERT_EQ(readSheetKeyword(&c.sheet, word, sizeof word), KW_notes);
            char* text = nullptr;
            ASSERT_EQ(readSheetText(&c.sheet, &text), 0);
            EXPECT_EQ(std::string(text), testString(length));
            free(text);
            short sh = 0;
            ASSERT_EQ(readSheetShort(&c.sheet, &sh), 0);
            EXPECT_EQ(sh, 0x0D0D);
            long l = 0;
            ASSERT_EQ(readSheetLong(&c.sheet, &l), 0);
            EXPECT_EQ(l, 0x0D000D01L);
            double d = 0;
            ASSERT_EQ(readSheetReal(&c.sheet, &d), 0);
            EXPECT_EQ(d, 13.0 + length / 8.0);
            std::string longText;
            ASSERT_EQ(readSheetLongString(&c.sheet, longText), 0);
            EXPECT_EQ(longText, testString(length));
        }
        char word[64];
        EXPECT_EQ(readSheetKeyword(&c.sheet, word, sizeof word), KW_end);
        // Every carriage return byte is counted once, as a line of the file.
        EXPECT_EQ(c.sheet.io.line, carriageReturns);
        EXPECT_EQ(readSheetKeyword(&c.sheet, word, sizeof word), -1);
    }
}

// Counts the lines the token layer reports to a preprocessor, which gives no characters.
class LineCounter : public TokenPreprocessor {
public:
    int readChar() override { return -1; }
    void countLine() override { lines++; }
    int lineNumber() const override { return lines + 1; }
    int lines = 0;
};

// Strings with carriage returns at every place of a word and beside bytes near them, and
// a real whose bytes hold some, put so that the end of the read buffer falls before,
// inside and after them: each token is read whole and counts exactly its own lines.
TEST(BinaryTokens, EachTokenCountsItsOwnCarriageReturns)
{
    std::vector<std::string> strings;
    for (int length = 0; length <= 9; length++)
        for (int at = 0; at < length; at++) {
            std::string s(length, 'x');
            s[at] = '\r';
            strings.push_back(s);
        }
    std::string neighbours;
    // Values beside 0x0D or differing from it in one bit, such as 0x0C, 0x8D and 0x1D, mixed with
    // real carriage returns. A count that tests several bytes at once must not take one for the
    // other.
    for (int b : {0x0C, 0x0E, 0x8D, 0x00, 0xFF, 0x0D, 0x0D, 0x01, 0x0D, 0x1D, 0xD0, 0x0D})
        neighbours.push_back((char)b);
    strings.push_back(neighbours);
    strings.push_back(std::string(9, '\r'));
    strings.push_back(std::string("\r\r\rabc\r"));
    strings.push_back(std::string(13, 'y'));   // the length itself is a carriage return
    // Four of the eight bytes are 0x0D, the number checked after the real is read.
    const unsigned char realBytes[8] = {0x0D, 1, 0x0D, 0x0D, 2, 3, 0x0D, 0x40};
    std::string real(reinterpret_cast<const char*>(realBytes), 8);
    auto counted = [](const std::string& bytes) { return (int)std::count(bytes.begin(), bytes.end(), '\r'); };
    for (const std::string& text : strings) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // Builds the short string form by hand: two length bytes, low one first, then the
        // characters.
        std::string token = std::string{(char)(text.size() & 0xFF), (char)(text.size() >> 8)} + text;
        for (int before = 0; before <= (int)(token.size() + real.size()); before++) {
            SCOPED_TRACE(before);
            // A filler string, then the token `before` bytes ahead of the buffer's end.
            int filler = bufferBytes - 2 - (int)token.size() - (int)real.size() + before;
            // The filler takes two length bytes plus its text. With before at 0 the token and the
            // real end exactly at the buffer's end; each step moves them one byte later, until the
            // token starts with the first byte of the next fill.
            std::string file = std::string{(char)(filler & 0xFF), (char)(filler >> 8)} + std::string(filler, 'f');
            file += token + real + token;
            for (bool withPreprocessor : {false, true}) {
                BinaryContext c(file, 100000);
                LineCounter counter;
                if (withPreprocessor)
                    activePreprocessor = &counter;
                char* read = nullptr;
                ASSERT_EQ(readSheetText(&c.sheet, &read), 0);
                // Taken after the filler, whose own length bytes may contain 0x0D, so that only
                // the token's lines are measured.
                int lines = c.sheet.io.line;
                // The same slot is passed again without a free, because readSheetText gives up the
                // old text itself. Only the last text is left to release.
                ASSERT_EQ(readSheetText(&c.sheet, &read), 0);
                // Built with an explicit size, as one of the strings contains a null character.
                EXPECT_EQ(std::string(read, text.size()), text);
                EXPECT_EQ(read[text.size()], 0);
                EXPECT_EQ(c.sheet.io.line - lines, counted(token));
                lines = c.sheet.io.line;
                double d = 0;
                ASSERT_EQ(readSheetReal(&c.sheet, &d), 0);
                EXPECT_EQ(memcmp(&d, realBytes, 8), 0);
                EXPECT_EQ(c.sheet.io.line - lines, 4);
                ASSERT_EQ(readSheetText(&c.sheet, &read), 0);
                EXPECT_EQ(std::string(read, text.size()), text);
                free(read);
                // The counter is local to this turn of the loop, so the global pointer must not
                // outlive it.
                activePreprocessor = nullptr;
                EXPECT_EQ(c.sheet.io.line, counted(file));
                if (withPreprocessor) {
                    EXPECT_EQ(counter.lines, c.sheet.io.line);
                }
            }
        }
    }
}

TEST(BinaryTokens, CutStringsKeepTheirStartAndSkipTheRest)
{
    std::string file = writtenBinary([](Sheet* s) {
        writeSheetString(s, testString(1029).c_str());
        writeSheetString(s, testString(700).c_str());
        writeSheetString(s, "after");
        writeSheetKeyword(s, KW_end);
    });
    for (long chunk : {5L, 512L}) {
        SCOPED_TRACE(chunk);
        BinaryContext c(file, chunk);
        char buffer[128];
        // Keeps 127 of the 1029 characters and passes over the other 902. Otherwise the next read
        // would take text for a length or a keyword.
        ASSERT_EQ(readSheetWord(&c.sheet, buffer, sizeof buffer), 0);
        EXPECT_EQ(std::string(buffer), testString(127));
        // A string where a keyword is read: kept the same way.
        ASSERT_EQ(readSheetKeyword(&c.sheet, buffer, sizeof buffer), 0);
        EXPECT_EQ(std::string(buffer), testString(127));
        std::string rest;
        ASSERT_EQ(readSheetStringObject(&c.sheet, rest), 0);
        EXPECT_EQ(rest, "after");
        EXPECT_EQ(readSheetKeyword(&c.sheet, buffer, sizeof buffer), KW_end);
    }
}

TEST(BinaryTokens, AStringCutShortByTheEndFailsAndLeavesNoText)
{
    std::string file = writtenBinary([](Sheet* s) { writeSheetString(s, testString(1500).c_str()); });
    // The cuts leave half of the length field, the length without text, part of the text, and all
    // but the last byte.
    for (size_t cut : {(size_t)1, (size_t)2, (size_t)600, file.size() - 1}) {
        SCOPED_TRACE(cut);
        BinaryContext c(file.substr(0, cut), 512);
        char* text = strdup("old");
        EXPECT_EQ(readSheetText(&c.sheet, &text), -1);
        EXPECT_EQ(text, nullptr);
        // Each reader gets a fresh context, because a failed read has already used up input.
        BinaryContext w(file.substr(0, cut), 512);
        char buffer[64];
        EXPECT_EQ(readSheetWord(&w.sheet, buffer, sizeof buffer), -1);
        BinaryContext o(file.substr(0, cut), 512);
        std::string out;
        EXPECT_EQ(readSheetStringObject(&o.sheet, out), -8);
    }
}

TEST(BinaryTokens, FilesOnDiskReadBackInBothForms)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // With 0 as its third argument the call creates the file as well as naming it, so both rounds
    // below open an existing file with CREATE_ALWAYS and start by emptying it.
    GetTempFileNameA(dir, "tok", 0, path);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto sheet = std::make_unique<Sheet>();
        sheet->io.handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(sheet->io.handle, INVALID_HANDLE_VALUE);
        if (binary)
            sheet->flags |= SHEET_BINARY;
        setSheetRealSize(sheet.get(), 8);
        for (int length : stringLengths)
            EXPECT_EQ(writeSheetString(sheet.get(), testString(length).c_str()), 0);
        EXPECT_EQ(writeSheetKeyword(sheet.get(), KW_end), 0);
        // Has to come before the handle is closed, or the buffered end of the file is lost.
        EXPECT_EQ(flushSheetWriteBuffer(sheet.get()), 0);
        CloseHandle(sheet->io.handle);

        auto in = std::make_unique<Sheet>();
        in->io.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(in->io.handle, INVALID_HANDLE_VALUE);
        if (binary)
            in->flags |= SHEET_BINARY;
        setSheetRealSize(in.get(), 8);
        for (int length : stringLengths) {
            SCOPED_TRACE(length);
            std::string text;
            ASSERT_EQ(readSheetStringObject(in.get(), text), 0);
            EXPECT_EQ(text, testString(length));
        }
        char word[16];
        EXPECT_EQ(readSheetKeyword(in.get(), word, sizeof word), KW_end);
        CloseHandle(in->io.handle);
    }
    DeleteFileA(path);
}
