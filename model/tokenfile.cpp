#include "model/tokenfile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/keywords.h"
#include "services/messages.h"
#include "services/numformat.h"

TokenPreprocessor* activePreprocessor = nullptr;

namespace {

// The text of readSheetString in text form: one buffer shared by all reads, grown as a
// token needs (a written string of any length reads back whole).
std::string stringReadBuffer;

constexpr int bufferSize = (int)sizeof(SheetIO::buffer);

bool isFractionCode(unsigned char c) { return c == 188 || c == 189 || c == 190; }

// Gives a raw character back (after a carriage return whose next character was not a
// line feed). Only one is ever pending.
void unreadRaw(Sheet* c, int ch)
{
    c->io.hasPushback = 2;   // 2: a raw character; 1: a decoded one
    c->io.pushback = ch;
}

// The next raw character: a pending raw one, the preprocessor's, or the file's. The
// characters the preprocessor has ready and the buffered bytes are taken here without
// a call for each.
inline int nextRaw(Sheet* c)
{
    SheetIO& io = c->io;
    if (io.hasPushback == 2) {
        io.hasPushback = 0;
        return io.pushback;
    }
    if (TokenPreprocessor* p = activePreprocessor) {
        CharRun* run = p->ready;
        if (run && run->next < run->end)
            return *run->next++;
        return p->readChar();
    }
    // A carriage return is left to readSheetByte, which counts it.
    if (io.position < io.fill && io.buffer[io.position] != '\r')
        return io.buffer[io.position++];
    return readSheetByte(c);
}

// After a carriage return: drops the line feed that follows it.
void dropLineFeed(Sheet* c)
{
    int ch = nextRaw(c);
    if (ch >= 0 && ch != '\n')
        unreadRaw(c, ch);
}

// readSheetChar, inlined into the token readers.
inline int sheetChar(Sheet* c)
{
    if (c->io.hasPushback == 1) {
        c->io.hasPushback = 0;
        return c->io.pushback;
    }
    for (;;) {
        int ch = nextRaw(c);
        if (ch < 0)
            return ch;
        if (ch == '\r') {
            dropLineFeed(c);
            return -2;
        }
        if (ch == '\n')
            return -2;
        if (ch == '"')
            return -5;
        if (ch != '\\')
            return ch;
        int next = nextRaw(c);
        if (next < 0)
            return next;
        if (next == '\r') {
            dropLineFeed(c);   // a line continuation disappears
            continue;
        }
        if (next == '\n')
            continue;
        if (next == 'n')
            return '\n';
        if (next == 'r')
            return '\r';
        return next;
    }
}

// skipSheetComment, inlined into the token readers.
inline int skipComment(Sheet* c)
{
    for (;;) {
        int ch = nextRaw(c);
        if (ch < 0)
            return -1;
        if (ch == '\r') {
            dropLineFeed(c);
            return -2;
        }
        if (ch == '\n')
            return -2;
    }
}

// skipSheetBlanks, inlined into the token readers.
inline int skipBlanks(Sheet* c)
{
    if (isBinarySheet(c))
        showMessage("Skipping in binary file!");
    for (;;) {
        // Blanks waiting in the ready run or the read buffer are passed over in place.
        if (!c->io.hasPushback) {
            if (TokenPreprocessor* p = activePreprocessor) {
                if (CharRun* run = p->ready)
                    while (run->next < run->end && (*run->next == ' ' || *run->next == '\t'))
                        run->next++;
            } else {
                SheetIO& io = c->io;
                while (io.position < io.fill && (io.buffer[io.position] == ' ' || io.buffer[io.position] == '\t'))
                    io.position++;
            }
        }
        int ch = sheetChar(c);
        if (ch == ' ' || ch == '\t' || ch == -2)
            continue;
        if (ch == '#') {
            if (skipComment(c) == -1)
                return -1;
            continue;
        }
        return ch;
    }
}

// Whether one of the four bytes of a word is a carriage return.
inline bool hasReturnByte(uint32_t word)
{
    uint32_t x = word ^ 0x0D0D0D0Du;   // a carriage return becomes a zero byte
    return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;
}

// Copies `count` bytes (to may be null: only counted) and gives the number of carriage
// returns among them. A string of a file is a few dozen bytes: done here a word at a
// time, as a call into the C library for each costs more than the bytes.
inline unsigned copyCountingReturns(char* to, const unsigned char* from, size_t count)
{
    unsigned returns = 0;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t word;
        memcpy(&word, from + i, 4);
        if (to)
            memcpy(to + i, &word, 4);
        if (hasReturnByte(word))
            returns += (from[i] == '\r') + (from[i + 1] == '\r') + (from[i + 2] == '\r') + (from[i + 3] == '\r');
    }
    for (; i < count; i++) {
        if (to)
            to[i] = (char)from[i];
        returns += from[i] == '\r';
    }
    return returns;
}

// Counts carriage returns taken from the read buffer as readSheetByte counts them one
// by one.
void addCarriageReturns(Sheet* c, unsigned returns)
{
    c->io.line += (int)returns;
    if (TokenPreprocessor* p = activePreprocessor)
        for (unsigned i = 0; i < returns; i++)
            p->countLine();
}

void countCarriageReturns(Sheet* c, const unsigned char* run, size_t count)
{
    if (unsigned returns = copyCountingReturns(nullptr, run, count))
        addCarriageReturns(c, returns);
}

int readRawShort(Sheet* c, unsigned* value)
{
    // Both bytes in the buffer and neither a carriage return: taken without the calls.
    SheetIO& io = c->io;
    if (io.fill - io.position >= 2) {
        unsigned lo = io.buffer[io.position];
        unsigned hi = io.buffer[io.position + 1];
        if (lo != '\r' && hi != '\r') {
            io.position += 2;
            *value = lo | (hi << 8);
            return 0;
        }
    }
    int lo = readSheetByte(c);
    if (lo < 0)
        return lo;
    int hi = readSheetByte(c);
    if (hi < 0)
        return hi;
    *value = (unsigned)lo | ((unsigned)hi << 8);
    return 0;
}

// Hands the `length` bytes of a binary string to `sink(const char* bytes, size_t count)`
// in runs taken straight from the read buffer, which is refilled as it empties.
template <class Sink>
int readBinaryBytes(Sheet* c, unsigned long length, Sink&& sink)
{
    SheetIO& io = c->io;
    while (length > 0) {
        if (io.position >= io.fill) {
            int b = readSheetByte(c);   // refills the buffer, or reports the end
            if (b < 0)
                return b;
            char ch = (char)b;
            sink(&ch, (size_t)1);
            length--;
            continue;
        }
        size_t n = (size_t)std::min<unsigned long>(length, (unsigned long)(io.fill - io.position));
        const unsigned char* run = io.buffer + io.position;
        countCarriageReturns(c, run, n);
        io.position += (int)n;
        sink(reinterpret_cast<const char*>(run), n);
        length -= (unsigned long)n;
    }
    return 0;
}

// The bytes of a binary string into a buffer of `capacity`: the first capacity - 1 kept
// and terminated, the rest skipped.
int readBinaryBytesCut(Sheet* c, unsigned long length, char* buffer, int capacity)
{
    size_t kept = 0;
    int r = readBinaryBytes(c, length, [&](const char* bytes, size_t count) {
        size_t room = (size_t)(capacity - 1) - kept;
        size_t n = std::min(count, room);
        memcpy(buffer + kept, bytes, n);
        kept += n;
    });
    buffer[kept] = 0;
    return r;
}

// Where a text token goes: a fixed buffer (cut at its capacity) or a growing string.
struct FixedSink {
    char* buffer;
    int capacity;
    int length = 0;
    bool add(int ch)
    {
        if (length >= capacity - 1)
            return false;
        buffer[length++] = (char)ch;
        return true;
    }
    // Adds what fits of the characters; how many.
    size_t addRun(const unsigned char* chars, size_t count)
    {
        size_t room = length < capacity - 1 ? (size_t)(capacity - 1 - length) : 0;
        size_t n = std::min(count, room);
        for (size_t i = 0; i < n; i++)   // a word or two: no library call
            buffer[length + i] = (char)chars[i];
        length += (int)n;
        return n;
    }
    void finish() { buffer[capacity > 0 ? length : 0] = 0; }
};

// A growing buffer whose size is only raised: the token is its first `length` characters
// (not terminated), so that a read reuses the room of the reads before it.
struct ReuseSink {
    std::string& store;
    size_t length = 0;
    void makeRoom(size_t more) { store.resize(std::max(store.size() * 2, length + more + 64)); }
    bool add(int ch)
    {
        if (length >= store.size())
            makeRoom(1);
        store[length++] = (char)ch;
        return true;
    }
    size_t addRun(const unsigned char* chars, size_t count)
    {
        if (store.size() - length < count)
            makeRoom(count);
        char* to = &store[length];
        for (size_t i = 0; i < count; i++)
            to[i] = (char)chars[i];
        length += count;
        return count;
    }
    void finish() {}
};

struct StringSink {
    std::string& out;
    bool add(int ch)
    {
        out.push_back((char)ch);
        return true;
    }
    size_t addRun(const unsigned char* chars, size_t count)
    {
        out.append(reinterpret_cast<const char*>(chars), count);
        return count;
    }
    void finish() {}
};

// Characters of a token that readSheetChar gives as they stand, in a word or in a quoted
// string: they are copied in one go.
// Bit 1: plain in a word; bit 2: plain in a quoted string. One look-up per character of
// the scan instead of a comparison with each special character.
constexpr auto plainClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int ch = 0; ch < 256; ch++) {
        bool quoted = ch != '"' && ch != '\\' && ch != '\r' && ch != '\n';
        bool word = quoted && ch != ' ' && ch != '\t' && ch != '#';
        classes[ch] = (unsigned char)((word ? 1 : 0) | (quoted ? 2 : 0));
    }
    return classes;
}();
bool isPlainWordChar(unsigned char ch) { return plainClasses[ch] & 1; }
bool isPlainQuotedChar(unsigned char ch) { return plainClasses[ch] & 2; }

// Copies the plain characters that come next straight from the preprocessor's ready run
// or the read buffer into the sink, as far as it takes them.
template <class Sink, class Plain>
void copyPlainChars(Sheet* c, Sink& sink, Plain plain)
{
    if (c->io.hasPushback)
        return;
    const unsigned char* start;
    const unsigned char* end;
    CharRun* run = nullptr;
    if (TokenPreprocessor* p = activePreprocessor) {
        if (!(run = p->ready))
            return;
        start = run->next;
        end = run->end;
    } else {
        start = c->io.buffer + c->io.position;
        end = c->io.buffer + c->io.fill;
    }
    const unsigned char* q = start;
    while (q < end && plain(*q))
        q++;
    if (q == start)
        return;
    q = start + sink.addRun(start, (size_t)(q - start));
    if (run)
        run->next = q;
    else
        c->io.position = (int)(q - c->io.buffer);
}

// word | "quoted string": one text token.
template <class Sink>
int readTextToken(Sheet* c, Sink& sink)
{
    int ch = skipBlanks(c);
    if (ch == -1) {
        c->io.lastChar = -1;
        sink.finish();
        return -1;
    }
    if (ch < 0 && ch != -5) {
        sink.finish();
        return ch;
    }
    if (ch == -5) {
        int startLine = sheetLineNumber(c);
        for (;;) {
            copyPlainChars(c, sink, isPlainQuotedChar);
            ch = sheetChar(c);
            if (ch == -5)
                break;
            // A string still open at the end of the file means the file was cut short.
            if (ch == -2 || ch == -1) {
                sink.finish();
                showMessage("Unterminated string on line %d of %s", startLine, c->name);
                return -8;
            }
            if (ch < 0) {
                sink.finish();
                return ch;
            }
            if (!sink.add(ch)) {
                c->io.hasPushback = 1;
                c->io.pushback = ch;
                break;
            }
        }
        c->io.lastChar = ch;
        sink.finish();
        return 0;
    }
    for (;;) {
        if (ch == '#') {
            ch = skipComment(c);
            break;
        }
        if (ch == -5)
            ch = '"';
        if (!sink.add(ch)) {
            c->io.hasPushback = 1;
            c->io.pushback = ch;
            break;
        }
        copyPlainChars(c, sink, isPlainWordChar);
        ch = sheetChar(c);
        if (ch == ' ' || ch == '\t' || ch == -2 || ch == -1)
            break;
        if (ch == -8) {
            sink.finish();
            return -8;
        }
    }
    c->io.lastChar = ch;
    sink.finish();
    return 0;
}

int writeRawBytes(Sheet* c, const void* bytes, long count)
{
    if (count <= 0)
        return 0;
    if (c->io.handle == sheetFileObjectHandle) {
        if (!c->io.fileObject)
            return -8;
        try {
            c->io.fileObject->write(bytes, count);
        } catch (...) {
            return -2;
        }
        return 0;
    }
    DWORD written = 0;
    if (!WriteFile(c->io.handle, bytes, (DWORD)count, &written, nullptr))
        return -1;
    return written == (DWORD)count ? 0 : -2;
}

int readRawBytes(Sheet* c, void* bytes, long count, long* got)
{
    *got = 0;
    if (count <= 0)
        return 0;
    if (c->io.handle == sheetFileObjectHandle) {
        if (!c->io.fileObject)
            return -8;
        auto* p = static_cast<char*>(bytes);
        while (*got < count) {
            long n = c->io.fileObject->read(p + *got, count - *got);
            if (n <= 0)
                break;
            *got += n;
        }
        return 0;
    }
    DWORD n = 0;
    if (!ReadFile(c->io.handle, bytes, (DWORD)count, &n, nullptr))
        return -1;
    *got = (long)n;
    return 0;
}

// The text of a movable memory block (empty for none).
std::string blockText(HGLOBAL block)
{
    std::string text;
    if (!block)
        return text;
    auto* p = static_cast<const char*>(GlobalLock(block));
    if (p) {
        SIZE_T size = GlobalSize(block);
        text.assign(p, strnlen(p, size));
        GlobalUnlock(block);
    }
    return text;
}

}   // namespace

// File objects ---------------------------------------------------------------------

long MemorySheetFile::read(void* buffer, long count)
{
    if (count <= 0 || readPos_ >= data_.size())
        return 0;
    size_t n = std::min(data_.size() - readPos_, (size_t)count);
    memcpy(buffer, data_.data() + readPos_, n);
    readPos_ += n;
    return (long)n;
}

void MemorySheetFile::write(const void* buffer, long count)
{
    if (count > 0)
        data_.append(static_cast<const char*>(buffer), (size_t)count);
}

// Context ------------------------------------------------------------------------------

int sheetLineNumber(const Sheet* context)
{
    if (activePreprocessor)
        return activePreprocessor->lineNumber();
    return context->io.line + 1;
}

int sheetRealSize(const Sheet* context) { return (int)((context->flags >> SHEET_REALSIZE_SHIFT) & 0xF); }

void setSheetRealSize(Sheet* context, int bytes)
{
    context->flags = (context->flags & ~(0xFu << SHEET_REALSIZE_SHIFT)) |
                     ((DWORD)(bytes & 0xF) << SHEET_REALSIZE_SHIFT);
}

void setSheetIntSize(Sheet* context, int bytes)
{
    context->flags = (context->flags & ~(0xFu << SHEET_INTSIZE_SHIFT)) | ((DWORD)(bytes & 0xF) << SHEET_INTSIZE_SHIFT);
}

// Reading ------------------------------------------------------------------------------

int checkBinaryMagic(Sheet* context, DWORD magic)
{
    context->flags |= SHEET_BINARY;
    setSheetRealSize(context, 4);
    setSheetIntSize(context, 2);
    int line = context->io.line;
    long value = 0;
    int r = readSheetLong(context, &value);
    if (r)
        return r;
    if ((DWORD)value != magic) {
        // A text file: read it again from its first byte.
        context->io.position = 0;
        context->io.line = line;
        context->flags &= ~SHEET_BINARY;
    }
    return 0;
}

int readSheetByte(Sheet* context)
{
    SheetIO& io = context->io;
    if (io.position >= io.fill) {
        long got = 0;
        int r = readRawBytes(context, io.buffer, bufferSize, &got);
        if (r == -8)
            return -8;
        if (r || got <= 0) {
            io.fill = io.position = 0;
            return -1;
        }
        io.fill = (int)got;
        io.position = 0;
    }
    int b = io.buffer[io.position++];
    if (b == '\r') {
        io.line++;
        if (activePreprocessor)
            activePreprocessor->countLine();
    }
    return b;
}

int findTextKeyword(const char* word)
{
    // The file keywords by name without regard to ASCII case, in an open-addressed table
    // made on first use: a text file has a keyword every few words.
    constexpr unsigned kSlots = 512;   // a power of two, over twice the keyword count
    static short slots[kSlots];        // 1 + row of fileKeywords, 0 for an empty slot
    static bool made = false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned)(c + 32) : (unsigned)c; };
    auto hash = [&](const char* name) {
        unsigned h = 2166136261u;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
            h = (h ^ lower(*p)) * 16777619u;
        return h;
    };
    if (!made) {
        for (int row = 0; row < fileKeywordCount; row++) {
            unsigned i = hash(fileKeywords[row].name) & (kSlots - 1);
            while (slots[i])
                i = (i + 1) & (kSlots - 1);
            slots[i] = (short)(row + 1);
        }
        made = true;
    }
    if (!word)
        return -6;
    for (unsigned i = hash(word) & (kSlots - 1); slots[i]; i = (i + 1) & (kSlots - 1)) {
        const KeywordEntry& entry = fileKeywords[slots[i] - 1];
        if (compareKeywordNames(word, entry.name) == 0)
            return entry.id;
    }
    return -6;
}

int peekSheetBytes(Sheet* context, const unsigned char** bytes)
{
    SheetIO& io = context->io;
    *bytes = io.buffer + io.position;
    return io.position < io.fill ? io.fill - io.position : 0;
}

void takeSheetBytes(Sheet* context, int count)
{
    // Taken a line at a time: counted here without a library call.
    SheetIO& io = context->io;
    const unsigned char* p = io.buffer + io.position;
    io.position += count;
    for (int i = 0; i < count; i++) {
        if (p[i] == '\r') {
            io.line++;
            if (activePreprocessor)
                activePreprocessor->countLine();
        }
    }
}

int readSheetChar(Sheet* context) { return sheetChar(context); }

void unreadSheetChar(Sheet* context, int character)
{
    SheetIO& io = context->io;
    if (!io.hasPushback && !activePreprocessor && io.position > 0) {
        io.buffer[--io.position] = (unsigned char)character;
        if (character == '\r')
            io.line--;
        return;
    }
    unreadRaw(context, character);
}

int readRawSheetCharSlow(Sheet* context)
{
    SheetIO& io = context->io;
    if (io.hasPushback) {
        io.hasPushback = 0;
        return io.pushback;
    }
    if (activePreprocessor)
        return activePreprocessor->readChar();
    int b = readSheetByte(context);
    return b < 0 ? -1 : b;
}

int skipSheetComment(Sheet* context) { return skipComment(context); }

int skipSheetBlanks(Sheet* context) { return skipBlanks(context); }

int readSheetWord(Sheet* context, char* buffer, int capacity)
{
    if (capacity <= 0)
        return -1;
    // A read that has given its last message goes no further.
    if (readMessagesExhausted())
        return -8;
    if (!isBinarySheet(context)) {
        FixedSink sink{buffer, capacity};
        return readTextToken(context, sink);
    }
    buffer[0] = 0;
    unsigned length = 0;
    int r = readRawShort(context, &length);
    if (r)
        return r;
    if (length & 0x8000)
        return -1;   // a keyword where a string belongs
    return readBinaryBytesCut(context, length, buffer, capacity);
}

int readSheetKeyword(Sheet* context, char* buffer, int capacity)
{
    if (capacity <= 0)
        return -1;
    if (readMessagesExhausted())
        return -8;
    if (!isBinarySheet(context)) {
        int r = readSheetWord(context, buffer, capacity);
        if (r)
            return r;
        return findTextKeyword(buffer);
    }
    buffer[0] = 0;
    unsigned value = 0;
    int r = readRawShort(context, &value);
    if (r)
        return r;
    if (value & 0x8000) {
        int id = (int)(value & 0x7FFF);
        if (!fileKeywordName(id)) {
            snprintf(buffer, capacity, "%d", id);
            return -6;
        }
        return id;
    }
    return readBinaryBytesCut(context, value, buffer, capacity);
}

int readSheetStringObject(Sheet* context, std::string& out)
{
    out.clear();
    if (!isBinarySheet(context)) {
        StringSink sink{out};
        return readTextToken(context, sink) ? -8 : 0;
    }
    unsigned length = 0;
    if (readRawShort(context, &length) || (length & 0x8000))
        return -8;
    out.reserve(length);
    return readBinaryBytes(context, length, [&](const char* bytes, size_t count) { out.append(bytes, count); }) ? -8
                                                                                                                : 0;
}

int readSheetLongString(Sheet* context, std::string& out)
{
    if (!isBinarySheet(context))
        return readSheetStringObject(context, out);
    out.clear();
    long length = 0;
    int r = readSheetLong(context, &length);
    if (r)
        return r;
    if (length < 0)
        return -1;
    return readBinaryBytes(context, (unsigned long)length,
                           [&](const char* bytes, size_t count) { out.append(bytes, count); });
}

int readSheetText(Sheet* context, char** slot)
{
    // Most slots are empty: free is a call into the C library even for null.
    if (*slot) {
        free(*slot);
        *slot = nullptr;
    }
    if (!isBinarySheet(context)) {
        ReuseSink sink{stringReadBuffer};
        int r = readTextToken(context, sink);
        if (r)
            return r;
        // The text up to a null character, as a copy of the C string would be.
        char* text = static_cast<char*>(malloc(sink.length + 1));
        if (!text)
            return -7;
        const char* from = stringReadBuffer.data();
        size_t n = 0;
        while (n < sink.length && from[n])
            text[n] = from[n], n++;
        text[n] = 0;
        *slot = text;
        return 0;
    }
    unsigned length = 0;
    int r = readRawShort(context, &length);
    if (r)
        return r;
    if (length & 0x8000)
        return -1;   // a keyword where a string belongs
    char* text = static_cast<char*>(malloc(length + 1));
    if (!text)
        return -7;
    SheetIO& io = context->io;
    if (io.fill - io.position >= (int)length) {
        // The whole string is in the read buffer: copied and its lines counted in one go.
        const unsigned char* run = io.buffer + io.position;
        io.position += (int)length;
        if (unsigned returns = copyCountingReturns(text, run, length))
            addCarriageReturns(context, returns);
        text[length] = 0;
        *slot = text;
        return 0;
    }
    unsigned n = 0;
    if ((r = readBinaryBytes(context, length, [&](const char* bytes, size_t count) {
             memcpy(text + n, bytes, count);
             n += (unsigned)count;
         }))) {
        free(text);
        return r;
    }
    text[n] = 0;
    *slot = text;
    return 0;
}

int readSheetString(Sheet* context, char** slot) { return readSheetText(context, slot) == 0; }

int readSheetShort(Sheet* context, short* value)
{
    if (isBinarySheet(context)) {
        unsigned v = 0;
        int r = readRawShort(context, &v);
        if (r)
            return r;
        *value = (short)v;
        return 0;
    }
    char word[64];
    int r = readSheetWord(context, word, sizeof word);
    if (r)
        return r;
    *value = (short)atoi(word);
    return 0;
}

int readSheetLong(Sheet* context, long* value)
{
    if (isBinarySheet(context)) {
        unsigned lo = 0, hi = 0;
        int r = readRawShort(context, &lo);
        if (r)
            return r;
        r = readRawShort(context, &hi);
        if (r)
            return r;
        *value = (long)(lo | (hi << 16));
        return 0;
    }
    char word[64];
    int r = readSheetWord(context, word, sizeof word);
    if (r)
        return r;
    *value = atol(word);
    return 0;
}

int readSheetReal(Sheet* context, double* value)
{
    if (isBinarySheet(context)) {
        unsigned char bytes[8];
        int size = sheetRealSize(context) == 8 ? 8 : 4;
        SheetIO& io = context->io;
        if (io.fill - io.position >= size) {
            const unsigned char* run = io.buffer + io.position;
            io.position += size;
            if (unsigned returns = copyCountingReturns(nullptr, run, (size_t)size))
                addCarriageReturns(context, returns);
            if (size == 8) {
                memcpy(value, run, 8);
            } else {
                float f;
                memcpy(&f, run, 4);
                *value = f;
            }
            return 0;
        }
        size_t got = 0;
        int r = readBinaryBytes(context, (unsigned long)size, [&](const char* run, size_t count) {
            memcpy(bytes + got, run, count);
            got += count;
        });
        if (r)
            return r;
        if (size == 8) {
            memcpy(value, bytes, 8);
        } else {
            float f;
            memcpy(&f, bytes, 4);
            *value = f;
        }
        return 0;
    }
    char word[160];
    int r = readSheetWord(context, word, sizeof word);
    if (r)
        return r;
    *value = parseFileReal(word);
    return 0;
}

int readScaledShort(Sheet* context, short* value, int filePpi, int screenPpi)
{
    int r = readSheetShort(context, value);
    if (r)
        return r;
    if (filePpi == 0)
        filePpi = 96;
    if (filePpi != screenPpi && *value != -1)
        *value = (short)(int)((double)*value * screenPpi / filePpi + 0.5);
    return 0;
}

int readSheetBytes(Sheet* context, void* destination, long count)
{
    auto* out = static_cast<unsigned char*>(destination);
    SheetIO& io = context->io;
    if (isBinarySheet(context)) {
        long fromBuffer = std::min<long>(count, io.fill - io.position);
        if (fromBuffer > 0) {
            memcpy(out, io.buffer + io.position, (size_t)fromBuffer);
            io.position += (int)fromBuffer;
        } else {
            fromBuffer = 0;
        }
        long got = 0;
        int r = readRawBytes(context, out + fromBuffer, count - fromBuffer, &got);
        if (r)
            return r;
        return got == count - fromBuffer ? 0 : -1;
    }
    // Text: the bytes stand between double quotes, exactly as they are.
    int ch;
    do {
        ch = io.hasPushback == 2 ? (io.hasPushback = 0, io.pushback) : readSheetByte(context);
        if (ch < 0)
            return -1;
    } while (ch != '"');
    for (long i = 0; i < count; i++) {
        ch = readSheetByte(context);
        if (ch < 0)
            return -1;
        out[i] = (unsigned char)ch;
    }
    return readSheetByte(context) == '"' ? 0 : -1;
}

void freeStringReadBuffer() { std::string().swap(stringReadBuffer); }

// Reals --------------------------------------------------------------------------------

std::string formatFileReal(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

double parseFileReal(const char* text)
{
    if (!text)
        return 0;
    for (const char* p = text; *p; p++)
        if (isFractionCode((unsigned char)*p))
            return parseFractionNumber(text);
    while (*text == ' ' || *text == '\t')
        text++;
    if (*text == '+')
        text++;
    // Most numbers of a file are a few digits: those are exact without the library.
    long digits = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9' && p - text < 9)
        digits = digits * 10 + (*p++ - '0');
    if (p > text && !*p)
        return (double)digits;
    double value = 0;
    auto result = std::from_chars(text, text + strlen(text), value);
    if (result.ec != std::errc())
        return 0;
    return value;
}

// Writing ------------------------------------------------------------------------------

int flushSheetWriteBuffer(Sheet* context)
{
    SheetIO& io = context->io;
    int waiting = io.position;
    io.position = 0;
    if (context->io.handle == sheetFileObjectHandle && !context->io.fileObject)
        return -8;
    return writeRawBytes(context, io.buffer, waiting);
}

int writeSheetRawBytes(Sheet* context, const void* bytes, long count)
{
    int r = flushSheetWriteBuffer(context);
    return r ? r : writeRawBytes(context, bytes, count);
}

int putSheetByte(Sheet* context, int byte)
{
    SheetIO& io = context->io;
    if (io.position >= bufferSize) {
        int r = flushSheetWriteBuffer(context);
        if (r)
            return r;
    }
    io.buffer[io.position++] = (unsigned char)byte;
    if (!isBinarySheet(context)) {
        io.column++;
        if (byte == '\n')
            io.line++;
    }
    return 0;
}

int writeRawText(Sheet* context, const char* text)
{
    if (!text)
        return 0;
    return writeRawTextBytes(context, text, strlen(text));
}

int writeRawTextBytes(Sheet* context, const char* text, size_t length)
{
    // In runs as large as the buffer takes: a data sheet is written a line at a time.
    SheetIO& io = context->io;
    while (length > 0) {
        if (io.position >= bufferSize && flushSheetWriteBuffer(context))
            return -1;
        size_t n = std::min(length, (size_t)(bufferSize - io.position));
        // Copied and their line feeds counted four bytes at a time, without a call into the
        // C library: most pieces are a few bytes, and most have one line feed at most.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        unsigned char* to = io.buffer + io.position;
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t word;
            memcpy(&word, p + i, 4);
            memcpy(to + i, &word, 4);
            uint32_t x = word ^ 0x0A0A0A0Au;
            if ((x - 0x01010101u) & ~x & 0x80808080u)
                io.line += (p[i] == '\n') + (p[i + 1] == '\n') + (p[i + 2] == '\n') + (p[i + 3] == '\n');
        }
        for (; i < n; i++) {
            to[i] = p[i];
            io.line += p[i] == '\n';
        }
        io.position += (int)n;
        io.column += (int)n;
        text += n;
        length -= n;
    }
    return 0;
}

int writeSheetNewline(Sheet* context)
{
    if (isBinarySheet(context))
        return 0;
    context->io.column = 0;
    int r = putSheetByte(context, '\r');
    return r ? r : putSheetByte(context, '\n');
}

namespace {

// Bit 1: a character that makes a string quoted; bit 2: one written escaped.
constexpr auto writeClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char ch : {' ', '\t', '\n', '"', '#', '\r'})
        classes[ch] |= 1;
    for (unsigned char ch : {'\n', '\r', '"', '\\'})
        classes[ch] |= 2;
    return classes;
}();

}   // namespace

int writeSheetString(Sheet* context, const char* text, int longLength)
{
    if (!text)
        text = "";
    size_t length = strlen(text);
    int r;
    if (isBinarySheet(context)) {
        if (longLength) {
            r = writeSheetShort(context, (int)(length & 0xFFFF));
            if (!r)
                r = writeSheetShort(context, (int)((length >> 16) & 0xFFFF));
        } else {
            if (length > 32767) {
                showMessage("String too long to write out");
                return -4;
            }
            r = writeSheetShort(context, (int)length);
        }
        for (size_t i = 0; !r && i < length; i++)
            r = putSheetByte(context, (unsigned char)text[i]);
        return r;
    }
    // One look at the text: whether it needs quotes, and whether anything in it is escaped.
    bool quote = length == 0 || text[0] == '$';
    bool escapes = false;
    for (size_t i = 0; i < length; i++) {
        unsigned char kind = writeClasses[(unsigned char)text[i]];
        quote = quote || (kind & 1);
        escapes = escapes || (kind & 2);
    }
    r = quote ? putSheetByte(context, '"') : 0;
    if (!r && !escapes)
        r = writeRawTextBytes(context, text, length);
    for (size_t i = 0; !r && escapes && i < length; i++) {
        // Most of a string needs no escape: its plain characters go out as one run.
        size_t plain = i;
        while (plain < length && text[plain] != '\n' && text[plain] != '\r' && text[plain] != '"' &&
               text[plain] != '\\')
            plain++;
        if (plain > i) {
            r = writeRawTextBytes(context, text + i, plain - i);
            i = plain - 1;
            continue;
        }
        unsigned char ch = (unsigned char)text[i];
        switch (ch) {
        case '\n':
            // The escape, then a line continuation, so the text stays readable by line.
            for (int b : {'\\', 'n', '\\', '\r', '\n'})
                if (!r)
                    r = putSheetByte(context, b);
            break;
        case '\r':
            r = putSheetByte(context, '\\');
            if (!r)
                r = putSheetByte(context, 'r');
            break;
        case '"':
        case '\\':
            r = putSheetByte(context, '\\');
            if (!r)
                r = putSheetByte(context, ch);
            break;
        default: r = putSheetByte(context, ch);
        }
    }
    if (!r && quote)
        r = putSheetByte(context, '"');
    if (r)
        return r;
    if ((context->flags & SHEET_WRITING_MDS) || context->io.column < 66)
        return putSheetByte(context, ' ');
    r = putSheetByte(context, '\r');
    if (!r)
        r = putSheetByte(context, '\n');
    context->io.column = 0;
    return r;
}

int writeSheetShort(Sheet* context, int value)
{
    if (isBinarySheet(context)) {
        int r = putSheetByte(context, value & 0xFF);
        return r ? r : putSheetByte(context, (value >> 8) & 0xFF);
    }
    char text[16];
    snprintf(text, sizeof text, "%d", (int)(short)value);
    return writeSheetString(context, text);
}

int writeSheetLong(Sheet* context, long value)
{
    if (isBinarySheet(context)) {
        unsigned long v = (unsigned long)value;
        int r = writeSheetShort(context, (int)(v & 0xFFFF));
        return r ? r : writeSheetShort(context, (int)((v >> 16) & 0xFFFF));
    }
    char text[24];
    snprintf(text, sizeof text, "%ld", value);
    return writeSheetString(context, text);
}

int writeSheetReal(Sheet* context, double value)
{
    if (isBinarySheet(context)) {
        unsigned char bytes[8];
        memcpy(bytes, &value, 8);
        for (unsigned char b : bytes) {
            int r = putSheetByte(context, b);
            if (r)
                return r;
        }
        return 0;
    }
    return writeSheetString(context, formatFileReal(value).c_str());
}

int writeSheetKeyword(Sheet* context, int id)
{
    const char* name = fileKeywordName(id);
    if (!name)
        return -3;
    if (isBinarySheet(context))
        return writeSheetShort(context, id | 0x8000);
    return writeSheetString(context, name);
}

int writeSheetBytes(Sheet* context, const void* bytes, long count)
{
    int r;
    if (isBinarySheet(context)) {
        r = flushSheetWriteBuffer(context);
        if (r)
            return r;
        r = writeRawBytes(context, bytes, count);
        return r == -2 ? -1 : r;
    }
    r = putSheetByte(context, '"');
    if (!r)
        r = flushSheetWriteBuffer(context);
    if (!r)
        r = writeRawBytes(context, bytes, count);
    if (!r)
        r = putSheetByte(context, '"');
    if (!r)
        r = putSheetByte(context, ' ');
    return r;
}

int writeKeywordString(Sheet* context, int id, const char* text)
{
    if (!text || !*text)
        return 0;
    int r = writeSheetKeyword(context, id);
    return r ? r : writeSheetString(context, text);
}

int writeOptionalString(Sheet* context, int id, const char* text)
{
    if (!text)
        return 0;
    int r = writeSheetKeyword(context, id);
    return r ? r : writeSheetString(context, text);
}

int writeKeywordShort(Sheet* context, int id, int value)
{
    int r = writeSheetKeyword(context, id);
    return r ? r : writeSheetShort(context, value);
}

int writeKeywordReal(Sheet* context, int id, double value)
{
    int r = writeSheetKeyword(context, id);
    return r ? r : writeSheetReal(context, value);
}

int writeKeywordText(Sheet* context, int id, HGLOBAL block)
{
    if (!block)
        return 0;
    int r = writeSheetKeyword(context, id);
    return r ? r : writeSheetString(context, blockText(block).c_str());
}

int writeSheetLongText(Sheet* context, HGLOBAL block) { return writeSheetString(context, blockText(block).c_str(), 1); }

const char* sheetTokenText(int keyword, const char* buffer)
{
    if (buffer[0] || keyword <= 0)
        return buffer;
    const char* name = fileKeywordName(keyword);
    return name ? name : buffer;
}
