// The record of one read through the macro preprocessor (model/macroinput.h) and what
// every part of the preprocessor does with it: raw characters, names and words, the
// defines and the macros by name, the expansion output, the names visible where the
// read is, and the error box.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/charbuffer.h"
#include "services/messages.h"

struct GameSystem;
class ArgType;
class MacroMap;
class MacroDefineIndex;
class MacroBodyNotes;
struct MacroInput;

const int kMacroNameSize = 32;        // 31 characters of a macro, argument or define name
const int kMaxMacroArgs = 30;         // declared or passed arguments of one macro
const int kMaxMacroDepth = 10;        // expansion frames active at a time
const int kMaxMacroBody = 31999;      // bytes of a macro body buffer
const int kMaxMacroOutput = 199999;   // bytes of the expansion output buffer
const int kMaxIncludeDepth = 32;      // include files open at a time

// MacroDefinition::kind of the loop definition that $$repeat builds.
const int kMacroLoopKind = 2;

// Argument type ids.
enum MacroArgTypeId {
    kArgText = 0,
    kArgRequirement = 1,
    kArgAdjustment = 2,
    kArgAutoItems = 3,
    kArgCategory = 4,
    kArgDeclared = 5,   // a type declared with $$argtype; the object is in argTypeObjects
    kArgLiteral = 6,    // inserted without expansion
};

// One macro. Texts are malloc'ed and owned unless noted.
struct MacroDefinition {
    char name[kMacroNameSize];
    int kind;       // 0; 2 for the loop definition of $$repeat
    int argCount;   // 0 to 30
    char* argNames[kMaxMacroArgs];
    char* argDescriptions[kMaxMacroArgs];   // null where no $$argdesc gave one
    int argTypes[kMaxMacroArgs];            // MacroArgTypeId
    ArgType** argTypeObjects;               // 30 entries once a declared type is used;
                                            // entries belong to MacroInput::argTypes
    char* description;                      // $$macrodesc text or null
    int hidden;                             // 1 after $$hideMacro
    char* body;                             // text between the braces
    MacroBodyNotes* bodyNotes;              // what an expansion would read in the body,
                                            // noted once defined; null for none
};

// One define, newest first in MacroInput::defines.
struct MacroDefine {
    MacroDefine* next;
    char name[kMacroNameSize];
    char* text;   // owned; never null
    int scan;     // scanMacroText of the text
};

// An include file being read. Its text is read whole when it is opened (the file is
// closed again at once) and may be shared with the texts kept of files read before.
struct IncludeEntry {
    std::string path;                          // full path, compared to detect an include of an open file
    int resume;                                // a character of the including text read ahead, handed out when
                                               // this file ends; 0 for none
    std::shared_ptr<const std::string> text;   // what the file gave
    size_t next = 0;                           // the next character of `text` to hand out
    bool readError = false;                    // the file could not be read to its end: reported after `text`
};

// One active expansion: the definition, its argument texts (argCount of them; null for
// an argument the call did not give) and the next character of the text expanded.
struct ExpansionFrame {
    MacroDefinition* definition;
    char** arguments;
    const int* argumentScans;   // scanMacroText of each argument text given; null when
                                // not known
    const char* position;
};

using MacroSourceFn = int (*)(void* context);
// Optional companions of a source, so that plain text need not be read a byte at a time:
// a peek points `*bytes` at the bytes the source has ready and gives their number (0
// when it has none to give that way); a take then consumes the first `count` of them
// with every effect reading them through the source one by one would have had.
using MacroSourcePeekFn = int (*)(void* context, const unsigned char** bytes);
using MacroSourceTakeFn = void (*)(void* context, int count);

struct MacroInput {
    MacroSourceFn source;           // next byte 0-255 of the underlying text, -1 at its end
    void* sourceContext;            // passed to source; not owned
    MacroSourcePeekFn sourcePeek;   // both or neither; null: every byte through source
    MacroSourceTakeFn sourceTake;
    CharRun ready;                     // preprocessed characters handed out before anything
                                       // else; they point into the output or the source
    CharRun sourceSpan;                // bytes taken from the source that are still to be
                                       // read, at most to the end of a line
    MacroMap* macros;                  // by name without regard to case; null before the first
    std::vector<ArgType*>* argTypes;   // declared types in order; null before the first
    MacroDefine* defines;
    MacroDefineIndex* defineIndex;   // the defines by name, made with the first; null
                                     // before (findDefine then walks the list)
    char* output;                    // expansion output, zero-terminated
    int outputCapacity;
    int outputLength;
    char* outputPos;    // next output character to hand out
    char pending[36];   // characters to hand out before anything else
    int pendingCount;
    int pendingPos;
    int line;                                  // line number for messages; the owner advances it
    IncludeEntry* include;                     // innermost include file being read (the last of
                                               // includeStack), or null
    std::vector<IncludeEntry>* includeStack;   // open include files, outermost first
    int depth;                                 // active expansion frames
    ExpansionFrame frames[kMaxMacroDepth];
    int pushback;                 // one character to read again; 0 = none
    const char* mainPath;         // path of the file read, or null; not owned
    const char* gameSystemName;   // or null; not owned
    GameSystem* gameSystem;       // or null; not owned
    int definitionsOnly;          // 1: the macros are looked up, never expanded, so their
                                  // bodies are not noted (noteMacroBody)
};

// The macro of that name (without regard to case), or null.
MacroDefinition* findMacro(MacroInput* mi, const char* name);

// Formats the text, appends "\r\n\r\nAt line %d" and shows it in the "Macro Error" box
// (OK and Cancel) owned by the active window, which is made active again afterwards.
void reportMacroError(MacroInput* mi, const char* format, ...) RW_PRINTF(2, 3);

// What readRawMacroChar does not do inline: the pushed-back character, else (no frame
// open) the open include files', else the source's.
int fetchRawMacroChar(MacroInput* mi);
// The next raw character: the pushed-back one, else the innermost frame's (0 at its end,
// without advancing), else the open include files', else the source's.
inline int readRawMacroChar(MacroInput* mi)
{
    // The common cases without a call; fetchRawMacroChar does the rest.
    if (!mi->pushback) {
        if (mi->depth > 0) {
            ExpansionFrame& frame = mi->frames[mi->depth - 1];
            unsigned char c = (unsigned char)*frame.position;
            if (c)
                frame.position++;
            return c;
        }
        if (!mi->include && mi->sourceSpan.next < mi->sourceSpan.end)
            return *mi->sourceSpan.next++;
    }
    return fetchRawMacroChar(mi);
}

// Hands the raw characters that come next to `take(const char* chars, size_t count)` up
// to the first `a` or `b`, as far as they are at hand without a call: the innermost
// frame's text, else (no include file open) the source's span; nothing while a character
// is pushed back. A zero is never taken. The caller reads on with readRawMacroChar, which
// gives the character that stopped the run.
template <class Take>
inline void takeRawMacroRun(MacroInput* mi, unsigned char a, unsigned char b, Take take)
{
    if (mi->pushback)
        return;
    if (mi->depth > 0) {
        ExpansionFrame& frame = mi->frames[mi->depth - 1];
        const char* start = frame.position;
        const char* p = start;
        while (*p && (unsigned char)*p != a && (unsigned char)*p != b)
            p++;
        if (p != start) {
            frame.position = p;
            take(start, (size_t)(p - start));
        }
        return;
    }
    if (mi->include)
        return;
    const unsigned char* start = mi->sourceSpan.next;
    const unsigned char* end = mi->sourceSpan.end;
    const unsigned char* p = start;
    // The span's bytes four at a time: the lowest byte marked for any of the three is the
    // first that stops the run.
    const uint32_t patternA = 0x01010101u * a, patternB = 0x01010101u * b;
    while (end - p >= 4) {
        uint32_t word;
        memcpy(&word, p, 4);
        uint32_t x = word ^ patternA, y = word ^ patternB;
        uint32_t marks = ((x - 0x01010101u) & ~x) | ((y - 0x01010101u) & ~y) | ((word - 0x01010101u) & ~word);
        marks &= 0x80808080u;
        if (marks) {
            end = p + (__builtin_ctz(marks) >> 3);
            break;
        }
        p += 4;
    }
    while (p < end && *p && *p != a && *p != b)
        p++;
    if (p != start) {
        mi->sourceSpan.next = p;
        take(reinterpret_cast<const char*>(start), (size_t)(p - start));
    }
}

// Skips white space starting from the current character `c` and returns the first other
// character. When the input ends inside the white space, shows "Premature end in macro"
// naming the innermost expanded macro (or "(none)"), sets `ended` and returns 0.
int skipMacroSpace(MacroInput* mi, int c, bool* ended = nullptr);

// Skips white space, reads a name (ASCII letters, digits, '_') of which the first
// size - 1 characters are kept, and pushes the character after it back when positive.
// Returns the name's length, or -1 when the input ended inside the white space (the
// message has been shown).
int readMacroName(MacroInput* mi, char* buffer, int size);

// A word of the main text: letters and digits of the code page, starting at `c`. Returns
// the character after it; `ended` when the input ends right after a word.
int readMacroWord(MacroInput* mi, int c, char* buffer, bool& ended);

// Takes the bytes the source has ready, up to the end of the first line, into the span:
// the source counts a line once the byte after its line feed is read, and a message may
// name the line before then. False when the source gives none that way.
bool takeSourceSpan(MacroInput* mi);

// Gives the define a copy of the text (a new define goes to the head of the list).
// Null after "Insufficient memory.".
MacroDefine* setDefine(MacroInput* mi, const char* name, const char* text);
MacroDefine* findDefine(MacroInput* mi, const char* name);

// A row of a table of names sorted without regard to case.
struct MacroKeyword {
    const char* name;
    int id;
};
// Binary search without regard to case: the row's id, or -1.
int lookupMacroKeyword(const char* word, const MacroKeyword* table, int count);

// Names of the preprocessor compare without regard to case: ASCII letters here, names
// with other characters as the code page's case-blind comparison decides.
bool macroNamesEqualByCodePage(const char* a, const char* b);
inline bool macroNamesEqual(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; p++, q++) {
        unsigned char x = *p, y = *q;
        if ((x | y) & 0x80)
            return macroNamesEqualByCodePage(a, b);
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// The first byte equal to `b` from `p` on, or `end`. Lines and plain runs are tens of
// bytes: four are compared at a time, without a library call.
inline const unsigned char* findMacroByte(const unsigned char* p, const unsigned char* end, unsigned char b)
{
    const uint32_t pattern = 0x01010101u * b;
    while (end - p >= 4) {
        uint32_t word;
        memcpy(&word, p, 4);
        uint32_t x = word ^ pattern;
        // The lowest byte marked is the first equal one (marks above it may be false).
        uint32_t marks = (x - 0x01010101u) & ~x & 0x80808080u;
        if (marks)
            return p + (__builtin_ctz(marks) >> 3);
        p += 4;
    }
    while (p < end && *p != b)
        p++;
    return p;
}

// What expanding a text must know of it: its length times two, plus one when a '$' in it
// may make it more than itself.
inline int scanMacroText(const char* text, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    return (int)(length * 2) + (findMacroByte(p, p + length, '$') != p + length);
}

// White space as the preprocessor sees it.
inline bool isMacroSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// A letter or digit of a word as the code page's alphanumeric test decides.
const signed char* makeMacroWordTable();
extern const signed char* macroWordTable;   // by character code; null until made
inline bool isMacroWordChar(int c)
{
    const signed char* table = macroWordTable ? macroWordTable : makeMacroWordTable();
    return c > 0 && c < 256 && table[c];
}
inline bool isMacroNameChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name of the innermost expanded macro, or "(none)".
const char* innermostMacroName(MacroInput* mi);

// The program-wide flag that drops the line ends right after "{{" and "}}".
extern int macroSkipLineEnds;

// The reader of the first character of readMacroChar and of macro bodies: drops the line
// ends that directly follow "{{" and "}}".
inline int readSkippingLineEnds(MacroInput* mi)
{
    int c = readRawMacroChar(mi);
    if (macroSkipLineEnds) {
        while (c == '\r' || c == '\n')
            c = readRawMacroChar(mi);
        macroSkipLineEnds = 0;
    }
    return c;
}

// White space skipped from the next raw character; `ended` when the input ended in it.
inline int nextNonSpace(MacroInput* mi, bool& ended) { return skipMacroSpace(mi, readRawMacroChar(mi), &ended); }

// Whether the name holds ASCII characters only: such names compare as their letters do.
inline bool isAsciiMacroName(const char* name)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        if (*p & 0x80)
            return false;
    return true;
}

// Hash and equality of names without regard to case; a name is looked up as it stands,
// without a string made of it.
struct MacroNameHash {
    using is_transparent = void;
    size_t operator()(const char* s) const;
    size_t operator()(const std::string& s) const { return (*this)(s.c_str()); }
};

struct MacroNameEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return macroNamesEqual(a.c_str(), b.c_str()); }
    bool operator()(const char* a, const std::string& b) const { return macroNamesEqual(a, b.c_str()); }
    bool operator()(const std::string& a, const char* b) const { return macroNamesEqual(a.c_str(), b); }
};

// The macros by name.
class MacroMap {
public:
    std::unordered_map<std::string, MacroDefinition*, MacroNameHash, MacroNameEqual> entries;
    // Macros found lately, by a hash of their name: a text calls a few macros over and
    // over, and a data sheet's editor links each of thousands of calls. Used only while
    // every name is ASCII, whose equality is that of its letters: a name equal to a
    // recent one is that one.
    static const int kRecentSlots = 1024;   // a power of two
    MacroDefinition* recent[kRecentSlots] = {};
    int otherNames = 0;   // macros whose names are not all ASCII
};

// The defines by name. Names of ASCII characters alone compare as their letters do; a
// name with other characters may equal another under the code page's rules, so while
// any define has such a name the list is walked instead.
class MacroDefineIndex {
public:
    std::unordered_map<std::string, MacroDefine*, MacroNameHash, MacroNameEqual> byName;
    int otherNames = 0;   // defines whose names are not all ASCII
};

// A copy of the text (malloc'ed); null when out of memory.
char* copyMacroText(const char* text);
// Copies a name into a name field, cut to kMacroNameSize - 1 characters.
void copyMacroName(char* out, const char* name);

// The rest of a reference, "name)" with blanks allowed before the name, in the text from
// `p` (to `end`, or to a zero where `end` is null): the name, of which the first size - 1
// characters are kept, and the character after the ')'; null when the text does not hold
// it whole.
inline const unsigned char* scanWholeReference(const unsigned char* p, const unsigned char* end, char* name, int size)
{
    auto at = [end](const unsigned char* q) { return end && q >= end ? 0 : (int)*q; };
    const unsigned char* q = p;
    while (isMacroSpace(at(q)))
        q++;
    int n = 0;
    while (isMacroNameChar(at(q))) {
        if (n < size - 1)
            name[n++] = (char)*q;
        q++;
    }
    if (n == 0 || at(q) != ')')
        return nullptr;
    name[n] = '\0';
    return q + 1;
}

// Copies a piece of text four characters at a time where it can, without a library call:
// pieces are short and rarely share an alignment with the output.
inline void copyMacroChars(char* out, const char* text, int length)
{
    for (; length >= 4; length -= 4, out += 4, text += 4) {
        uint32_t word;
        memcpy(&word, text, 4);
        memcpy(out, &word, 4);
    }
    for (; length > 0; length--)
        *out++ = *text++;
}

// What appendMacroOutput does not do inline: grows the output first.
int growMacroOutput(MacroInput* mi, const char* text, int length);
// Appends to the output; fails ("Insufficient memory.") when it cannot grow.
inline int appendMacroOutput(MacroInput* mi, const char* text, int length)
{
    // Most pieces are a few characters and fit: copied here without a call.
    if (length > 0 && length < mi->outputCapacity - mi->outputLength) {
        char* out = mi->output + mi->outputLength;
        copyMacroChars(out, text, length);
        out[length] = '\0';
        mi->outputLength += length;
        return 0;
    }
    return growMacroOutput(mi, text, length);
}

// Appends one character (the output stays terminated by the caller at the end).
inline int appendMacroChar(MacroInput* mi, char c)
{
    if (mi->outputLength + 1 < mi->outputCapacity) {
        mi->output[mi->outputLength++] = c;
        return 0;
    }
    return growMacroOutput(mi, &c, 1);
}

// The text a name stands for here: an argument of the innermost frame (then of the
// frames below a loop frame), else a define. `found` tells whether it is known at all
// (the text may be null for an argument the call did not give); `literal`, when asked,
// whether it is an argument of the literal type.
const char* lookupMacroName(MacroInput* mi, const char* name, bool* found, bool* literal = nullptr);
