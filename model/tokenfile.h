// The token layer of character sheets, templates and data sheets. A file is a stream
// of keywords, strings and numbers, either in text form (words and quoted strings
// separated by white space, "#" comments, backslash escapes) or in binary form
// (little-endian numbers, counted strings, keywords as 16-bit identifiers with bit 15
// set, after the magic number 0x05035737). The readers and writers call the same
// functions for both forms; the form, the buffer and the counters live in the Sheet
// (Sheet::flags and Sheet::io).
//
// Result codes (0 is success):
//   -1 end of file while reading, or a write error     -2 fewer bytes written than asked
//   -3 keyword identifier not in the table (writing)    -4 string too long for binary
//   -6 word not in the keyword table                    -7 out of memory
//   -8 already reported, no file object, or the read has given its last message
//      (ReadMessageScope, services/messages.h): the word and keyword readers stop it
// Character codes of readSheetChar: -1 end of input, -2 end of line, -5 an unescaped
// double quote.
//
// Setting up: the owner opens the handle (or sets `io.handle` to sheetFileObjectHandle
// and `io.fileObject`), zeroes fill, position and column, and for reading calls
// checkBinaryMagic (or sets the form itself). A binary writer sets SHEET_BINARY and
// writes binaryMagic first; every writer calls flushSheetWriteBuffer after its last
// token.
#pragma once
#include <windows.h>

#include <string>

#include "model/charbuffer.h"
#include "model/sheet.h"

constexpr DWORD binaryMagic = 0x05035737;
// Sheet::io.handle value meaning: read and write through Sheet::io.fileObject.
inline const HANDLE sheetFileObjectHandle = (HANDLE)(INT_PTR)-3;

// A file the token layer reads or writes in place of a handle.
class SheetFileObject {
public:
    virtual ~SheetFileObject() = default;
    // Up to `count` bytes into `buffer`: the number read, 0 at the end, -1 on an error.
    virtual long read(void* buffer, long count) = 0;
    // Writes all bytes; may throw on failure (the token layer reports -2).
    virtual void write(const void* buffer, long count) = 0;
};

// A file object over a text in memory (reading from the start, writing appends).
class MemorySheetFile : public SheetFileObject {
public:
    MemorySheetFile() = default;
    explicit MemorySheetFile(std::string content) : data_(std::move(content)) {}
    long read(void* buffer, long count) override;
    void write(const void* buffer, long count) override;
    const std::string& data() const { return data_; }

private:
    std::string data_;
    size_t readPos_ = 0;
};

// The macro preprocessor, while active, supplies the characters of text files and
// counts the lines of the file for messages. The data sheet reader installs it around
// a text data sheet; null while no preprocessor is active.
class TokenPreprocessor {
public:
    virtual ~TokenPreprocessor() = default;
    // The next character after preprocessing (0-255), or -1 at the end of the input.
    virtual int readChar() = 0;
    // A carriage return was read from the underlying file.
    virtual void countLine() = 0;
    // The line number its messages show.
    virtual int lineNumber() const = 0;
    // Null, or characters after preprocessing that come before what readChar gives: the
    // token layer takes them from here itself.
    CharRun* ready = nullptr;
};
extern TokenPreprocessor* activePreprocessor;

// Turns the active preprocessor off for as long as it lives, for readers that take the
// raw characters of their input, and puts it back after.
class PreprocessorOff {
public:
    PreprocessorOff() : saved_(activePreprocessor) { activePreprocessor = nullptr; }
    ~PreprocessorOff() { activePreprocessor = saved_; }
    PreprocessorOff(const PreprocessorOff&) = delete;
    PreprocessorOff& operator=(const PreprocessorOff&) = delete;

private:
    TokenPreprocessor* saved_;
};

// The line number messages about the file show: the preprocessor's while it is active,
// else one more than the carriage returns read.
int sheetLineNumber(const Sheet* context);

// Real size in bytes of binary reals (bits 8-11 of the flags), and the integer size.
int sheetRealSize(const Sheet* context);
void setSheetRealSize(Sheet* context, int bytes);
void setSheetIntSize(Sheet* context, int bytes);
inline bool isBinarySheet(const Sheet* context) { return (context->flags & SHEET_BINARY) != 0; }

// Reading ------------------------------------------------------------------------------

// Sets the binary form (real size 4, integer size 2) and reads a 32-bit number: a read
// error is returned; another value than `magic` goes back to the start of the buffer in
// text form. 0 otherwise.
int checkBinaryMagic(Sheet* context, DWORD magic);
// The next raw byte (0-255), -1 at end of file, -8 without the file object.
int readSheetByte(Sheet* context);
// The bytes waiting in the read buffer: `*bytes` points at them, the result is their
// number (0 when the buffer is empty; readSheetByte refills it).
int peekSheetBytes(Sheet* context, const unsigned char** bytes);
// Consumes the first `count` bytes that peekSheetBytes gave, with the effects of reading
// them with readSheetByte (carriage returns counted).
void takeSheetBytes(Sheet* context, int count);
// The next character of a text file after the line-end, quote and escape rules.
int readSheetChar(Sheet* context);
// Skips blanks, tabs, line ends and comments; the first other character code.
int skipSheetBlanks(Sheet* context);
// Reads up to and including the end of the line: -2, or -1 at end of file.
int skipSheetComment(Sheet* context);
// One token (word or quoted string) into the buffer, at most capacity - 1 characters;
// the rest of a longer token stays in the input.
int readSheetWord(Sheet* context, char* buffer, int capacity);
// lookupFileKeyword through a hash of the names: the same identifier, or -6.
int findTextKeyword(const char* word);
// A keyword's identifier; -6 for a word that is no keyword (the word stays in the
// buffer). In binary form a string gives 0 with the string in the buffer, and an
// identifier that is not in the table -6 with the identifier in decimal in the buffer.
int readSheetKeyword(Sheet* context, char* buffer, int capacity);
// The text of a token read by readSheetKeyword, for messages: the word, or in binary
// form the keyword's name.
const char* sheetTokenText(int keyword, const char* buffer);
// Frees the text in the slot and reads a string of any length (binary: up to 32767)
// into a new owned text; 1 on success, 0 on failure (the slot then null).
int readSheetString(Sheet* context, char** slot);
// readSheetString giving 0 or the result code of the failure.
int readSheetText(Sheet* context, char** slot);
// A string into a std::string; 0 or a result code (-8 when nothing was read).
int readSheetStringObject(Sheet* context, std::string& out);
// A long string (binary: 32-bit length) as written by writeSheetLongText; 0 or a code.
int readSheetLongString(Sheet* context, std::string& out);
int readSheetShort(Sheet* context, short* value);
int readSheetLong(Sheet* context, long* value);
int readSheetReal(Sheet* context, double* value);
// A 16-bit number written at `filePpi` pixels per inch (0 counts as 96), scaled to
// `screenPpi`; -1 is never scaled.
int readScaledShort(Sheet* context, short* value, int filePpi, int screenPpi);
// Raw bytes (their count comes first from the caller's own number).
int readSheetBytes(Sheet* context, void* destination, long count);
// Puts one raw character back in front of the read position: into the buffer when the
// position is not at its start (a carriage return is then counted again when read),
// else as the one pending raw character.
void unreadSheetChar(Sheet* context, int character);
// The next raw byte after a character put back or left by a cut word, -1 at the end.
int readRawSheetCharSlow(Sheet* context);
inline int readRawSheetChar(Sheet* context)
{
    // A byte of the buffer that is no carriage return (which readSheetByte counts).
    SheetIO& io = context->io;
    if (!io.hasPushback && !activePreprocessor && io.position < io.fill && io.buffer[io.position] != '\r')
        return io.buffer[io.position++];
    return readRawSheetCharSlow(context);
}
// The bytes that come next in the read buffer up to (not including) the first one of
// `stops` or a carriage return, at most to the buffer's end, are handed to
// `take(const char* bytes, size_t count)` and consumed; nothing while a character is
// put back or a preprocessor is active. The caller reads on with readRawSheetChar.
template <class Take>
inline void takeRawSheetRun(Sheet* context, const bool* stops, Take take)
{
    SheetIO& io = context->io;
    if (io.hasPushback || activePreprocessor)
        return;
    const unsigned char* start = io.buffer + io.position;
    const unsigned char* end = io.buffer + io.fill;
    const unsigned char* p = start;
    while (p < end && !stops[*p] && *p != '\r')
        p++;
    if (p != start) {
        io.position += (int)(p - start);
        take(reinterpret_cast<const char*>(start), (size_t)(p - start));
    }
}
// Frees the shared string read buffer.
void freeStringReadBuffer();

// Writing ------------------------------------------------------------------------------

int putSheetByte(Sheet* context, int byte);
// The text's bytes as they stand; -1 on failure, else 0.
int writeRawText(Sheet* context, const char* text);
int writeRawTextBytes(Sheet* context, const char* text, size_t length);
int flushSheetWriteBuffer(Sheet* context);
// Puts out what waits in the buffer, then the bytes straight to the file in one write;
// 0, or the code of the failed write.
int writeSheetRawBytes(Sheet* context, const void* bytes, long count);
// Text form only: a carriage return and a line feed.
int writeSheetNewline(Sheet* context);
// A string (null counts as empty). Binary: 16-bit length (32-bit with `longLength`),
// then the bytes. Text: quoted when needed, escaped, then a blank or a line break.
int writeSheetString(Sheet* context, const char* text, int longLength = 0);
int writeSheetShort(Sheet* context, int value);
int writeSheetLong(Sheet* context, long value);
// Binary: the 8 bytes of the double. Text: the shortest decimal that reads back as the
// same double.
int writeSheetReal(Sheet* context, double value);
int writeSheetKeyword(Sheet* context, int id);
int writeSheetBytes(Sheet* context, const void* bytes, long count);
// The keyword and the string; nothing for a null or empty text.
int writeKeywordString(Sheet* context, int id, const char* text);
// The keyword and the string; nothing for a null text (an empty one is written).
int writeOptionalString(Sheet* context, int id, const char* text);
int writeKeywordShort(Sheet* context, int id, int value);
int writeKeywordReal(Sheet* context, int id, double value);
// The keyword and the text of a movable memory block as a string; nothing without one.
int writeKeywordText(Sheet* context, int id, HGLOBAL block);
// The text of a memory block as a long string (32-bit length in binary form).
int writeSheetLongText(Sheet* context, HGLOBAL block);

// The text form of a real that reads back exactly (also used by writeSheetReal).
std::string formatFileReal(double value);
// Reads a real from its text form: plain decimals exactly, texts with a fraction
// character as the display form writes them.
double parseFileReal(const char* text);
