// Small text operations every subsystem uses: trimming, bounded copies into fixed
// buffers, the scanners that copy up to a delimiter or a closing quote, whole-token
// search and replacement in expression texts, null-tolerant comparisons and texts of
// the string table.
//
// Texts are 8-bit and zero-terminated in the ANSI code page. Case-insensitive means
// lstrcmpi for comparisons and the runtime's tolower for single characters. Buffer
// sizes count the terminating zero. The scanners return the position they stopped at
// in the text they were given; each has a char* twin for writable texts.
#pragma once
#include <windows.h>
#include <string>

// Text a message quotes from a file: the first quoteLimit characters and "..." when it
// is longer, so that a huge token cannot make a box that takes seconds to lay out.
constexpr size_t quoteLimit = 200;
std::string quotedExcerpt(const std::string& text);

// Removes leading, then trailing white space (space, tab, CR, LF, VT, FF).
void trimString(std::string& text);
// Cuts trailing white space in place; returns the first character that is not white
// space (the terminator for a blank text).
char* trimSpaces(char* text);

// Copies at most size - 1 characters and always terminates; returns buffer.
char* copyBounded(char* buffer, const char* text, int size);
// Appends as much of the text as fits in size - 1 characters in all; always
// terminated; returns buffer.
char* appendBounded(char* buffer, const char* text, int size);

// Copies from `pos` until a character of `delimiters` or the end into the buffer
// (at most size - 1 characters, terminated); the rest of a token too long for the
// buffer is skipped. Returns the position of the delimiter or of the end.
const char* copyUntil(char* buffer, int size, const char* pos, const char* delimiters);
// The same into a string of any length.
const char* copyUntilToString(std::string& out, const char* pos, const char* delimiters);
// Sets the string to `count` characters from `chars`.
void assignChars(std::string& out, const char* chars, int count);
// `pos` is at a quote character: copies what follows up to the next occurrence of the
// same character (or the end). Returns the position after the closing quote, or the
// end when there is none.
const char* copyQuoted(std::string& out, const char* pos);
// Copies up to the first delimiter not escaped by a backslash ('\' and a delimiter
// stand for the delimiter; any other backslash is copied). When the buffer is full,
// shows "The buffer receiving the text is too small (...)" and stops. Terminated;
// returns the position reached.
const char* copyUntilUnescaped(char* buffer, int size, const char* pos, const char* delimiters);
// The same into a string of any length; "Insufficient memory." when it cannot grow.
// Returns the position of the delimiter or end (the position reached on failure).
const char* copyUntilUnescapedToString(std::string& out, const char* pos, const char* delimiters);

inline char* copyUntil(char* buffer, int size, char* pos, const char* delimiters)
{
    return const_cast<char*>(copyUntil(buffer, size, static_cast<const char*>(pos), delimiters));
}
inline char* copyUntilToString(std::string& out, char* pos, const char* delimiters)
{
    return const_cast<char*>(copyUntilToString(out, static_cast<const char*>(pos), delimiters));
}
inline char* copyQuoted(std::string& out, char* pos)
{
    return const_cast<char*>(copyQuoted(out, static_cast<const char*>(pos)));
}
inline char* copyUntilUnescaped(char* buffer, int size, char* pos, const char* delimiters)
{
    return const_cast<char*>(copyUntilUnescaped(buffer, size, static_cast<const char*>(pos), delimiters));
}
inline char* copyUntilUnescapedToString(std::string& out, char* pos, const char* delimiters)
{
    return const_cast<char*>(copyUntilUnescapedToString(out, static_cast<const char*>(pos), delimiters));
}

// Whole tokens: an occurrence of a name counts when neither the character before it
// nor the one after it is a word character (letters, digits, '_' and '@'); the start
// and end of the text count as non-word. Letters match without regard to case.
// The first whole-token occurrence of the name in the text; null when none (also for
// an empty name or a null text).
const char* findToken(const char* text, const char* name);
inline char* findToken(char* text, const char* name)
{
    return const_cast<char*>(findToken(static_cast<const char*>(text), name));
}
// The offset of the first whole-token occurrence at or after `start`; -1 when none.
int findTokenOffset(const std::string& text, int start, const char* name);
// Replaces every whole-token occurrence in the buffer. Returns the count; -1 with
// "Error in replaceToken -- temporary string too small" when the result would not fit
// (the buffer unchanged); 0 with "Insufficient memory." when no work space is had.
int replaceToken(char* buffer, int size, const char* name, const char* replacement);
// Replaces every whole-token occurrence; returns the count (0 for an empty name).
int replaceTokenInString(std::string& text, const char* name, const char* replacement);

// lstrcmpi and strcmp, a null text counted as empty.
int compareStringsNoCase(const char* a, const char* b);
int compareStrings(const char* a, const char* b);
// compareStringsNoCase(a, b) == 0. Texts of plain ASCII letters and digits are told
// apart here, without the platform's call, which is slow for a reader that compares
// every word of a large file; any other character leaves the answer to the platform,
// which gives some characters weights of its own.
bool sameTextNoCase(const char* a, const char* b);
// Lower-cases the text in place as CharLowerBuffA does; plain ASCII (nearly every name a
// reader indexes) is folded here without the platform's round trip through wide
// characters.
void lowerCaseInPlace(char* text, size_t length);

// Replaces every '/' and '\' by `c` in place.
void replaceSlashes(char* text, char c);
// 0 for a path beginning with '\' or '/', or with a letter, ':' and a slash; 1 for any
// other (a drive letter and ':' followed directly by a name is relative).
int isRelativePath(const char* path);

// A new copy (malloc'ed, up to 255 characters) of the string-table text; null with
// "Cannot load string %d" when there is none, or with "Insufficient memory.".
char* loadStringCopy(UINT id);
// Sets the string to the string-table text; false with "Cannot load string %d" when
// there is none (the string left as it was).
bool loadStringInto(UINT id, std::string& out);
