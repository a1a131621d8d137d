/*
 * Helpers for C strings and std::string: trimming, bounded copying, scanning up to delimiters,
 * whole-word search and replacement, comparison without case, and loading of string resources. The
 * small tests at the top settle what counts as blank, delimiter and word character for the
 * functions below. The scanning functions return the place where they stopped, so a caller can go
 * on parsing from there. Both replace functions rest on the two token searches, which share
 * nameEndsAt for matching.
 */
#include "services/strutil.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "services/appstate.h"
#include "services/messages.h"

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// strchr also finds the terminator of the delimiter list, so '\0' is ruled out first; null
// delimiters match nothing.
bool isDelimiter(char c, const char* delimiters) { return c != '\0' && delimiters && strchr(delimiters, c) != nullptr; }

// '_' and '@' belong to words, so "foo" is not found in "@foo" or "foo_1". The cast is needed
// because isalnum is undefined for negative char values.
bool isTokenChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return isalnum(u) || c == '_' || c == '@';
}

bool sameLetter(char a, char b)
{
    return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
}

// Whether the name stands at `p` and is not followed by a word character; the
// character before is the caller's concern.
bool nameEndsAt(const char* p, const char* name, size_t nameLen)
{
    for (size_t i = 0; i < nameLen; i++)
        if (p[i] == '\0' || !sameLetter(p[i], name[i]))
            return false;
    return !isTokenChar(p[nameLen]);
}

}   // namespace

void trimString(std::string& text)
{
    size_t first = 0;
    while (first < text.size() && isWhite(text[first]))
        first++;
    text.erase(0, first);
    size_t end = text.size();
    while (end > 0 && isWhite(text[end - 1]))
        end--;
    text.resize(end);
}

// Cuts the end in place but returns a pointer past the leading blanks, so the owner of an
// allocated text must keep the original pointer for freeing. An all-blank text becomes empty.
char* trimSpaces(char* text)
{
    size_t end = strlen(text);
    while (end > 0 && isWhite(text[end - 1]))
        end--;
    text[end] = '\0';
    while (isWhite(*text))
        text++;
    return text;
}

// `size` includes the terminator: with size 4, "abcdef" is stored as "abc". Null text gives an
// empty buffer, and a size of 0 or less leaves the buffer untouched.
char* copyBounded(char* buffer, const char* text, int size)
{
    if (size <= 0)
        return buffer;
    int n = 0;
    if (text)
        for (; n < size - 1 && text[n]; n++)
            buffer[n] = text[n];
    buffer[n] = '\0';
    return buffer;
}

char* appendBounded(char* buffer, const char* text, int size)
{
    if (size <= 0)
        return buffer;
    // The scan is limited to `size`, so a buffer without a terminator is not read past its end; it
    // gets one in its last byte and nothing is appended.
    size_t used = strnlen(buffer, size);
    if (used >= static_cast<size_t>(size)) {
        buffer[size - 1] = '\0';
        return buffer;
    }
    // Passes on the room left: "abc" in a buffer of 8 leaves 5, which is four more characters and
    // the terminator.
    copyBounded(buffer + used, text, size - static_cast<int>(used));
    return buffer;
}

const char* copyUntil(char* buffer, int size, const char* pos, const char* delimiters)
{
    int n = 0;
    // Scanning goes on when the buffer is full, so the result points at the delimiter or the end
    // even if the copy was cut short. The delimiter is not consumed.
    for (; *pos && !isDelimiter(*pos, delimiters); pos++)
        if (n < size - 1)
            buffer[n++] = *pos;
    if (size > 0)
        buffer[n] = '\0';
    return pos;
}

const char* copyUntilToString(std::string& out, const char* pos, const char* delimiters)
{
    const char* start = pos;
    while (*pos && !isDelimiter(*pos, delimiters))
        pos++;
    out.assign(start, pos - start);
    return pos;
}

void assignChars(std::string& out, const char* chars, int count)
{
    if (count <= 0)
        out.clear();
    else
        out.assign(chars, count);
}

// Whatever character stands at `pos` is taken as the quote. The result points just past the
// closing one, or at the terminator when none follows, and then the whole rest is the text.
const char* copyQuoted(std::string& out, const char* pos)
{
    char quote = *pos;
    if (quote == '\0') {
        out.clear();
        return pos;
    }
    const char* start = ++pos;
    while (*pos && *pos != quote)
        pos++;
    out.assign(start, pos - start);
    return *pos ? pos + 1 : pos;
}

const char* copyUntilUnescaped(char* buffer, int size, const char* pos, const char* delimiters)
{
    const char* source = pos;
    int n = 0;
    while (*pos && !isDelimiter(*pos, delimiters)) {
        int step = 1;
        char c = *pos;
        // A backslash is dropped only in front of a delimiter and otherwise copied. With "," as
        // delimiter, a\,b\c,d gives a,b\c and stops at the last comma. At the end of the text
        // pos[1] is the terminator, which is no delimiter.
        if (c == '\\' && isDelimiter(pos[1], delimiters)) {
            c = pos[1];
            step = 2;
        }
        // Unlike copyUntil, this stops at the first character that does not fit, and the result
        // points at that character.
        if (n >= size - 1) {
            showMessageBox(GetActiveWindow(), "Error", MB_ICONEXCLAMATION,
                           "The buffer receiving the text is too small (%d, copying %s).", size, source);
            break;
        }
        buffer[n++] = c;
        pos += step;
    }
    if (size > 0)
        buffer[n] = '\0';
    return pos;
}

const char* copyUntilUnescapedToString(std::string& out, const char* pos, const char* delimiters)
{
    out.clear();
    try {
        while (*pos && !isDelimiter(*pos, delimiters)) {
            if (*pos == '\\' && isDelimiter(pos[1], delimiters)) {
                out += pos[1];
                pos += 2;
            } else {
                out += *pos++;
            }
        }
    } catch (const std::bad_alloc&) {
        // After a failed allocation the text gathered so far stays in `out`, and the result points
        // to where copying stopped.
        showOutOfMemory();
    }
    return pos;
}

const char* findToken(const char* text, const char* name)
{
    if (!text || !name || !*name)
        return nullptr;
    size_t len = strlen(name);
    for (const char* p = text; *p; p++) {
        // A match may begin only at the start of the text or after a character that is not part of
        // a word.
        if (p > text && isTokenChar(p[-1]))
            continue;
        if (nameEndsAt(p, name, len))
            return p;
    }
    return nullptr;
}

int findTokenOffset(const std::string& text, int start, const char* name)
{
    if (!name || !*name)
        return -1;
    if (start < 0)
        start = 0;
    size_t len = strlen(name);
    const char* s = text.c_str();
    for (size_t i = start; i < text.size(); i++) {
        // Looks at the character before `start` as well: searching "foobar" for "bar" from offset
        // 3 finds nothing, whereas findToken given a pointer to that place would match.
        if (i > 0 && isTokenChar(s[i - 1]))
            continue;
        if (nameEndsAt(s + i, name, len))
            return static_cast<int>(i);
    }
    return -1;
}

// Builds the result in a work area of the same size and copies it back only when all of it fits.
// On -1 the buffer is therefore unchanged, even if some replacements had already been made in the
// work area.
int replaceToken(char* buffer, int size, const char* name, const char* replacement)
{
    if (size <= 0)
        return 0;
    char* work = static_cast<char*>(calloc(size, 1));
    if (!work) {
        showOutOfMemory();
        return 0;
    }
    size_t nameLen = name ? strlen(name) : 0;
    size_t replLen = replacement ? strlen(replacement) : 0;
    size_t used = 0;
    int count = 0;
    bool fits = true;
    const char* from = buffer;
    // Each part goes in only while the result stays shorter than the buffer.
    auto put = [&](const char* part, size_t len) {
        // The >= reserves a byte for the terminator written at the end.
        if (used + len >= static_cast<size_t>(size))
            return false;
        if (len)
            memcpy(work + used, part, len);
        used += len;
        return true;
    };
    for (;;) {
        const char* hit = findToken(from, name);
        if (!hit) {
            fits = put(from, strlen(from));
            break;
        }
        if (!put(from, hit - from) || !put(replacement, replLen)) {
            fits = false;
            break;
        }
        count++;
        // The search goes on in the source text, so replacements are not searched themselves.
        from = hit + nameLen;
    }
    if (fits) {
        work[used] = '\0';
        memcpy(buffer, work, used + 1);
    }
    free(work);
    if (!fits) {
        showMessage("Error in replaceToken -- temporary string too small");
        return -1;
    }
    return count;
}

int replaceTokenInString(std::string& text, const char* name, const char* replacement)
{
    if (!name || !*name)
        return 0;
    size_t nameLen = strlen(name);
    std::string repl = replacement ? replacement : "";
    int count = 0;
    int offset = 0;
    while (offset < static_cast<int>(text.size())) {
        int hit = findTokenOffset(text, offset, name);
        if (hit < 0)
            break;
        text.replace(hit, nameLen, repl);
        count++;
        // Continues behind the inserted text, so a replacement containing the name does not loop:
        // "x x" with "x" replaced by "x y" gives "x y x y" and a count of 2.
        offset = hit + static_cast<int>(repl.size());
    }
    return count;
}

int compareStringsNoCase(const char* a, const char* b) { return lstrcmpiA(a ? a : "", b ? b : ""); }

int compareStrings(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : ""); }

namespace {

bool isPlainLetterOrDigit(unsigned char c)
{
    // Setting bit 0x20 maps 'A' to 'Z' onto 'a' to 'z', so one range test serves both cases. Bytes
    // from 0x80 up stay above 'z' and are not plain.
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

}   // namespace

void lowerCaseInPlace(char* text, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        char& c = text[i];
        if (c & 0x80) {
            // From the first byte above 0x7F the whole rest goes to Windows in one call.
            // Everything before it is ASCII, so the call starts on a character boundary and splits
            // no double-byte character.
            CharLowerBuffA(text + i, (DWORD)(length - i));
            return;
        }
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
}

// Settles texts of ASCII letters and digits without a system call: "Abc" and "aBd" differ at the
// third character. Null counts as empty.
bool sameTextNoCase(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (const char *p = a, *q = b;; p++, q++) {
        unsigned char x = (unsigned char)*p, y = (unsigned char)*q;
        if (!x && !y)
            return true;
        bool plainX = isPlainLetterOrDigit(x), plainY = isPlainLetterOrDigit(y);
        // A plain character against the end: a letter or digit always weighs.
        if ((!x && plainY) || (plainX && !y))
            return false;
        // Other characters depend on the locale's rules, so the whole texts are compared again
        // from their beginnings, not just the rest: "a-b" and "A-B" come here at the hyphen.
        if (!plainX || !plainY)
            return compareStringsNoCase(a, b) == 0;
        // Digits already have bit 0x20 set, so a digit cannot become equal to a letter.
        if ((x | 0x20) != (y | 0x20))
            return false;
    }
}

void replaceSlashes(char* text, char c)
{
    for (; *text; text++)
        if (*text == '/' || *text == '\\')
            *text = c;
}

int isRelativePath(const char* path)
{
    if (!path)
        return 1;
    if (path[0] == '\\' || path[0] == '/')
        return 0;
    // A drive needs a slash behind the colon to count as absolute: "C:\a" gives 0, but "C:a" gives
    // 1.
    if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return 0;
    return 1;
}

char* loadStringCopy(UINT id)
{
    char text[256];
    // LoadStringA cuts the text to 255 characters and a terminator. It returns 0 for an empty
    // string as well, which is thus reported like a missing one.
    if (LoadStringA(appInstance(), id, text, sizeof text) <= 0) {
        showMessage("Cannot load string %d", static_cast<int>(id));
        return nullptr;
    }
    size_t len = strlen(text);
    char* copy = static_cast<char*>(malloc(len + 1));
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    // The copy comes from malloc and belongs to the caller, who releases it with free.
    memcpy(copy, text, len + 1);
    return copy;
}

bool loadStringInto(UINT id, std::string& out)
{
    char text[256];
    if (LoadStringA(appInstance(), id, text, sizeof text) <= 0) {
        showMessage("Cannot load string %d", static_cast<int>(id));
        return false;
    }
    out = text;
    return true;
}

std::string quotedExcerpt(const std::string& text)
{
    // A text of exactly quoteLimit characters is returned whole; a longer one comes back as
    // quoteLimit + 3 characters, dots included.
    if (text.size() <= quoteLimit)
        return text;
    return text.substr(0, quoteLimit) + "...";
}
