// Small classes that split, collect and build texts, the text buffer in movable global
// memory, and the room-making of heap character buffers.
#pragma once
#include <windows.h>

#include <set>
#include <string>

#include "services/messages.h"

// Splits a text at delimiter characters. Runs of delimiters between tokens give no
// empty tokens; a text that begins with a delimiter gives an empty first token. With an
// escape character, it makes the next character part of the token ("n" and "r" after
// it stand for line feed and carriage return); the program uses '\'.
class StringTokenizer {
public:
    // Copies both texts (null counts as empty); `escape` 0 means none.
    StringTokenizer(const char* text, const char* delimiters, char escape = 0);
    ~StringTokenizer() = default;
    // The next token; false once the position is at or past the end of the text.
    bool next(std::string& token);

private:
    int position;             // offset of the next token
    std::string text;         // the text split
    std::string delimiters;   // every character is a delimiter
    char escape;              // 0 = none
};

// A set of texts compared without regard to case: members are kept lower-cased.
class StringSet {
public:
    // An iteration position: null before the first call means the set is empty, null
    // after a call that the member given was the last.
    using Position = const void*;

    StringSet() = default;
    ~StringSet() = default;
    void add(const char* text);
    bool contains(const char* text) const;
    void remove(const char* text);
    int count() const;
    bool isEmpty() const;
    // Where an iteration starts; null for an empty set.
    Position startPosition() const;
    // Gives the member at `position` (lower-cased) and moves `position` to the next one,
    // null after the last. Members must not be added or removed during an iteration.
    void nextMember(Position& position, std::string& member) const;
    void clear();

private:
    static std::string lowered(const char* text);
    std::set<std::string> members;
};

// An array of owned texts (malloc'ed copies), optionally refusing texts equal to one
// already held without regard to case. The program makes it with capacity 10.
class StringList {
public:
    StringList(int capacity = 10, int unique = 0);
    ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    // Frees every text; count 0.
    void clear();
    // The text at the index; null for an index out of range.
    const char* at(int index) const;
    // Stores a copy at the end (nothing for a unique list that holds an equal text).
    // When full the capacity grows by a quarter (at least 1). False with
    // "Insufficient memory." when no room can be had (the list unchanged).
    bool add(const char* text);
    // Sorts case-insensitively, ascending when `ascending` is non-zero; `variant`
    // chooses between two comparisons that order alike (the program passes 1, 1).
    void sort(int ascending, int variant);
    int count() const { return count_; }
    int capacity() const { return capacity_; }

private:
    char** texts_;   // count_ owned texts in room for capacity_
    int capacity_;
    int count_;
    int unique_;   // 1 = refuse case-insensitive duplicates
};

// Builds a text by appending. While text is appended the string's buffer is held with
// room for `capacity` characters; `finish` gives the string exactly the text built.
// Throws IOException IONoMemory when the buffer cannot be enlarged; the text appended
// before stays.
class StringBuilder {
public:
    StringBuilder();
    // Holds a copy of the text, with room for 64 more characters.
    void fromText(const char* text);
    StringBuilder& append(const char* text);
    // Appends one character (the text is terminated by `finish`).
    void appendChar(char c);
    // Empties the text.
    void clear();
    // Releases the buffer: the string then holds the text built.
    void finish();
    // The text built (finishes first).
    const std::string& str();

private:
    void grow(int added);
    void release();

    std::string text_;
    int capacity_;   // characters the held buffer has room for
    char* buffer_;   // the string's held buffer, or null
    int length_;     // characters built
};

// A text built in movable, zero-initialised global memory, locked while the buffer
// lives. It starts with 512 bytes and grows by 256; the text is always terminated.
struct GlobalTextBuffer {
    HGLOBAL handle;   // the memory
    char* text;       // its locked address
    int length;       // characters used
    int capacity;     // bytes allocated
};

// A new buffer of 512 zeroed bytes; null with "Insufficient memory.".
GlobalTextBuffer* newGlobalTextBuffer();
// 256 bytes more, zeroed; false with "Insufficient memory." (the buffer as it was).
bool growGlobalTextBuffer(GlobalTextBuffer* buffer);
// Appends one character, growing first when fewer than 2 bytes would remain free.
bool appendGlobalTextChar(GlobalTextBuffer* buffer, char c);
// Appends the text, growing until it and a terminator fit.
bool appendGlobalText(GlobalTextBuffer* buffer, const char* text);
// Appends the formatted text, growing until all of it and a terminator fit; false
// when it cannot grow (nothing appended).
bool printGlobalTextBuffer(GlobalTextBuffer* buffer, const char* format, ...) RW_PRINTF(2, 3);
// Length 0, every byte zeroed.
void resetGlobalTextBuffer(GlobalTextBuffer* buffer);
// Unlocks and frees the memory and the record (null is allowed).
void freeGlobalTextBuffer(GlobalTextBuffer* buffer);

// Buffers grown here never pass this many bytes.
const int kMaxTextBuffer = 65000;

// Makes room for `add` more bytes after `used` in a malloc'ed buffer. Without a buffer,
// *size grows by `add` and a zeroed buffer of that size is allocated. A buffer whose
// size is below used + add is reallocated to size + add + 128 bytes, refused (null)
// when that passes kMaxTextBuffer. Returns the buffer, null when no room was made (the
// buffer and size then unchanged). Reports nothing: callers report.
char* growTextBuffer(char** buffer, int* size, int used, int add);
