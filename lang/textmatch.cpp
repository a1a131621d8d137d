/*
 * Searches a text for a pattern and builds the text with its matches replaced. Both entry points
 * treat null texts as empty, then take one of two paths: a Regex, either the caller's compiled one
 * or a local one compiled on the spot, or findPlain, which compares exactly or through a
 * lower-case table. Replacing walks the text once from left to right and hands over the result at
 * the end.
 */
#include "lang/textmatch.h"

#include <windows.h>

#include <cstring>

#include "lang/regex.h"

namespace {

// One lower-case form per ANSI character, so that ignoring case costs a table look-up
// per character rather than a comparison call.
struct CaseFold {
    unsigned char lower[256];
    CaseFold()
    {
        for (int c = 0; c < 256; c++) {
            char one[2] = {(char)c, 0};
            if (c != 0)
                CharLowerBuffA(one, 1);
            lower[c] = (unsigned char)one[0];
        }
    }
};

const CaseFold& caseFold()
{
    // Built on the first call that ignores case and then kept, so the system calls are made once.
    static const CaseFold fold;
    return fold;
}

// The first place of a non-empty plain pattern in the text, or -1.
int findPlain(const char* pattern, size_t patternLength, const char* text, bool ignoreCase)
{
    size_t textLength = std::strlen(text);
    if (patternLength > textLength)
        return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    if (!ignoreCase) {
        const char* found = std::strstr(text, pattern);
        return found ? (int)(found - text) : -1;
    }
    const unsigned char* lower = caseFold().lower;
    unsigned char first = lower[p[0]];
    // The last attempt ends exactly at the text's end: with 5 characters and a pattern of 2, at
    // runs from 0 to 3, so t[at + i] stays inside the text.
    for (size_t at = 0; at + patternLength <= textLength; at++) {
        if (lower[t[at]] != first)
            continue;
        size_t i = 1;
        while (i < patternLength && lower[t[at + i]] == lower[p[i]])
            i++;
        if (i == patternLength)
            return (int)at;
    }
    return -1;
}

// Appends a regular-expression replacement with its group references filled in.
void appendExpanded(std::string& out, const char* replacement, const char* subject, const RegexMatch& match)
{
    for (const char* r = replacement; *r; r++) {
        if (*r != '\\') {
            out += *r;
            continue;
        }
        char next = r[1];
        // Stops before r steps on to the terminator, which the loop's own r++ would then pass.
        if (next == 0)
            break;
        r++;
        // Just one digit is read, so "\12" is group 1 followed by a plain 2.
        if (next >= '0' && next <= '9' && match.has(next - '0'))
            out.append(subject + match.start[next - '0'], match.length(next - '0'));
        else
            out += next;
    }
}

}   // namespace

bool matchText(const char* pattern, const char* text, int* position, int* length, bool ignoreCase,
               bool regularExpression, Regex* compiled, bool* compileError)
{
    // Cleared first, so that after a false result the caller can tell a missing match from a bad
    // pattern.
    if (compileError)
        *compileError = false;
    if (text == nullptr)
        text = "";
    if (regularExpression) {
        Regex own;
        Regex* regex = compiled;
        if (!regex) {
            if (!own.compile(pattern ? pattern : "")) {
                if (compileError)
                    *compileError = true;
                return false;
            }
            regex = &own;
        }
        RegexMatch match;
        if (!regex->search(text, match))
            return false;
        *position = match.start[0];
        *length = match.length(0);
        return true;
    }
    if (pattern == nullptr || *pattern == 0) {
        if (*text != 0)
            return false;
        *position = 0;
        *length = 0;
        return true;
    }
    size_t patternLength = std::strlen(pattern);
    int at = findPlain(pattern, patternLength, text, ignoreCase);
    if (at < 0)
        return false;
    *position = at;
    *length = (int)patternLength;
    return true;
}

bool replaceText(const char* text, const char* pattern, const char* replacement, bool ignoreCase,
                 bool regularExpression, std::string& out, int* count, Regex* compiled)
{
    if (text == nullptr)
        text = "";
    if (pattern == nullptr)
        pattern = "";
    if (replacement == nullptr)
        replacement = "";
    // Built apart from out, so a failed compile leaves out as it was and the inputs may even point
    // into its buffer.
    std::string result;
    result.reserve(std::strlen(text) + 256);
    int replaced = 0;
    if (regularExpression) {
        Regex own;
        Regex* regex = compiled;
        if (!regex) {
            if (!own.compile(pattern))
                return false;
            regex = &own;
        }
        int from = 0;
        int textLength = (int)std::strlen(text);
        RegexMatch match;
        // Match offsets count from the start of text. In "a1b22", "[0-9]+" replaced by "<\0>"
        // gives "a<1>b<22>" and a count of 2. The length test makes sure that from advances; an
        // empty match would otherwise repeat for ever.
        while (from <= textLength && regex->searchFrom(text, from, match) && match.length(0) > 0) {
            result.append(text + from, match.start[0] - from);
            appendExpanded(result, replacement, text, match);
            from = match.end[0];
            replaced++;
        }
        result.append(text + from);
    } else if (*pattern == 0) {
        // Only an empty text holds an empty pattern, and only once.
        if (*text == 0) {
            result = replacement;
            replaced = 1;
        } else {
            result = text;
        }
    } else {
        size_t patternLength = std::strlen(pattern);
        const char* rest = text;
        int at;
        // The search resumes behind the match in the original text, so inserted text is not
        // searched and matches do not overlap: "aa" to "b" in "aaa" gives "ba", count 1.
        while ((at = findPlain(pattern, patternLength, rest, ignoreCase)) >= 0) {
            result.append(rest, at);
            result += replacement;
            rest += at + patternLength;
            replaced++;
        }
        result += rest;
    }
    out = std::move(result);
    *count = replaced;
    return true;
}
