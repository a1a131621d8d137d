/*
 * Supplies raw characters to the preprocessor and keeps its names and output. A raw character
 * comes from the pushback, then the include files from the innermost outwards, then the source,
 * whose bytes are taken a line at a time into a span where it allows that. Names and words are
 * read on top of this, and reading a name may leave one character in the pushback for the next
 * read. Defines live in a list with an index beside it, macros in a map with a cache of recent
 * hits. A name is resolved through the frames first and the defines last.
 */
#include "model/macrostate.h"

#include <windows.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "resources/resource.h"
#include "services/strutil.h"

int macroSkipLineEnds = 0;

namespace {

// Lower-case letters of the ANSI code page, for hashing names.
const unsigned char* lowerTable()
{
    static unsigned char table[256];
    static bool made = false;
    if (!made) {
        // CharLowerA converts a single character when it is passed in place of a pointer; zero is
        // left out, as it would be a null pointer.
        for (int i = 0; i < 256; i++)
            table[i] = i ? (unsigned char)(UINT_PTR)CharLowerA((LPSTR)(UINT_PTR)i) : 0;
        made = true;
    }
    return table;
}

// Returns the first character that is not white space; `ended` is set (and the message
// shown) when the input ends inside the white space.
int skipSpace(MacroInput* mi, int c, bool& ended)
{
    ended = false;
    // An end of input with no white space before it is not reported here: the caller gets `c` back
    // with `ended` false and must check it.
    if (!isMacroSpace(c))
        return c;
    while (isMacroSpace(c))
        c = readRawMacroChar(mi);
    // Zero is the end of a frame's text, a negative value the end of the source.
    if (c <= 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, innermostMacroName(mi), mi->line);
        ended = true;
        return 0;
    }
    return c;
}

// The index returned also selects the argument's type and its text in the frame.
int searchArguments(const ExpansionFrame& frame, const char* name)
{
    const MacroDefinition* def = frame.definition;
    for (int i = 0; i < def->argCount; i++)
        if (def->argNames[i] && macroNamesEqual(def->argNames[i], name))
            return i;
    return -1;
}

}   // namespace

size_t MacroNameHash::operator()(const char* s) const
{
    const unsigned char* lower = lowerTable();
    // Names that differ in the case of ASCII letters must share a hash: "Ab" and "aB" both give 97
    // * 33 + 98 = 3299.
    unsigned h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
        h = h * 33 + lower[*p];
    return h;
}

char* copyMacroText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* p = static_cast<char*>(malloc(n));
    if (p)
        memcpy(p, text, n);
    return p;
}

void copyMacroName(char* out, const char* name) { copyBounded(out, name, kMacroNameSize); }

int readMacroWord(MacroInput* mi, int c, char* buffer, bool& ended)
{
    ended = false;
    int n = 0;
    // A longer word is still consumed whole: of 40 letters 31 are stored, and reading goes on
    // after the 40th.
    while (isMacroWordChar(c)) {
        if (n < kMacroNameSize - 1)
            buffer[n++] = (char)c;
        c = readRawMacroChar(mi);
    }
    buffer[n] = '\0';
    if (n > 0 && c <= 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, "(unknown)", mi->line);
        ended = true;
    }
    return c;
}

bool takeSourceSpan(MacroInput* mi)
{
    if (!mi->sourcePeek)
        return false;
    const unsigned char* bytes;
    int n = mi->sourcePeek(mi->sourceContext, &bytes);
    if (n <= 0)
        return false;
    // With "ab\ncd" ready, k is 2 and becomes 3, which leaves "cd" with the source. Without a line
    // feed all n bytes are taken.
    int k = (int)(findMacroByte(bytes, bytes + n, '\n') - bytes);
    if (k < n)
        k++;   // the line feed itself
    mi->sourceTake(mi->sourceContext, k);
    // The span points at the source's own bytes, so they must stay in place until they are read.
    // Callers come here only with the span used up, as its old content is dropped.
    mi->sourceSpan.next = bytes;
    mi->sourceSpan.end = bytes + k;
    return true;
}

const signed char* macroWordTable = nullptr;

const signed char* makeMacroWordTable()
{
    // The platform's test asked once per character code.
    static signed char table[256];
    for (int i = 1; i < 256; i++)
        table[i] = IsCharAlphaNumericA((CHAR)i) ? 1 : 0;
    macroWordTable = table;
    return table;
}

bool macroNamesEqualByCodePage(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

namespace {

// _stricmp as the C locale has it (ASCII letters folded), without a library call: the
// tables hold ASCII names only, so a word with other characters is never found either way.
int compareKeywordNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int x = (unsigned char)*a, y = (unsigned char)*b;
        // Folding to lower case fixes the order too: '_' (95) sorts before every letter (97 to
        // 122), and the keyword tables must be sorted that way.
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y || !x)
            return x - y;
    }
}

}   // namespace

int lookupMacroKeyword(const char* word, const MacroKeyword* table, int count)
{
    // An empty table gives hi = -1, so the loop is skipped and the result is -1.
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = compareKeywordNoCase(word, table[mid].name);
        if (r == 0)
            return table[mid].id;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

const char* innermostMacroName(MacroInput* mi)
{
    return mi->depth > 0 ? mi->frames[mi->depth - 1].definition->name : "(none)";
}

void reportMacroError(MacroInput* mi, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and the original is left for the
    // formatting.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? n + 1 : 1, '\0');
    if (n > 0)
        vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    // Drops the terminating zero that vsnprintf needed room for; otherwise the line number would
    // be appended behind it. If formatting failed, the text is empty and the line number alone is
    // shown.
    text.resize(n > 0 ? n : 0);
    char tail[40];
    snprintf(tail, sizeof tail, "\r\n\r\nAt line %d", mi->line);
    text += tail;
    HWND active = GetActiveWindow();
    runMessageDlg(active, text.c_str(), "Macro Error", MB_OKCANCEL);
    if (active)
        SetActiveWindow(active);
}

int fetchRawMacroChar(MacroInput* mi)
{
    if (mi->pushback) {
        int c = mi->pushback;
        mi->pushback = 0;
        return c;
    }
    while (mi->include) {
        IncludeEntry& top = *mi->include;
        if (top.next < top.text->size())
            return (unsigned char)(*top.text)[top.next++];
        if (top.readError) {
            showMessage("Read error on include file: expected EOF.");
            return -1;
        }
        // Copied first, because pop_back destroys the entry that `top` refers to.
        int resume = top.resume;
        mi->includeStack->pop_back();
        mi->include = mi->includeStack->empty() ? nullptr : &mi->includeStack->back();
        // With no character to resume, the loop goes on in the enclosing file, or leaves for the
        // source after the outermost one.
        if (resume)
            return resume;
    }
    if (mi->sourceSpan.next < mi->sourceSpan.end || takeSourceSpan(mi))
        return *mi->sourceSpan.next++;
    return mi->source ? mi->source(mi->sourceContext) : -1;
}

int skipMacroSpace(MacroInput* mi, int c, bool* ended)
{
    bool end;
    c = skipSpace(mi, c, end);
    if (ended)
        *ended = end;
    return c;
}

int readMacroName(MacroInput* mi, char* buffer, int size)
{
    bool ended;
    int c = skipSpace(mi, readRawMacroChar(mi), ended);
    if (ended) {
        buffer[0] = '\0';
        return -1;
    }
    int n = 0;
    // A first character that cannot be in a name gives length 0 and is pushed back, so the caller
    // can still read it.
    while (isMacroNameChar(c)) {
        if (n < size - 1)
            buffer[n++] = (char)c;
        c = readRawMacroChar(mi);
    }
    buffer[n] = '\0';
    // An end is not pushed back: zero would mean no pushback at all.
    if (c > 0)
        mi->pushback = c;
    return n;
}

namespace {

// Adds a define to the index; false when memory runs out.
bool indexDefine(MacroDefineIndex* index, MacroDefine* d)
{
    try {
        if (isAsciiMacroName(d->name))
            index->byName.emplace(d->name, d);
        else
            index->otherNames++;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The index over every define of the list, or null when memory runs out.
MacroDefineIndex* makeDefineIndex(MacroInput* mi)
{
    auto* index = new (std::nothrow) MacroDefineIndex;
    for (MacroDefine* d = mi->defines; index && d; d = d->next) {
        if (!indexDefine(index, d)) {
            delete index;
            index = nullptr;
        }
    }
    return index;
}

}   // namespace

MacroDefine* findDefine(MacroInput* mi, const char* name)
{
    MacroDefineIndex* index = mi->defineIndex;
    // The name asked for must be ASCII as well, since the code page may hold a name with other
    // characters equal to an ASCII one.
    if (index && index->otherNames == 0 && isAsciiMacroName(name)) {
        auto it = index->byName.find(name);
        return it == index->byName.end() ? nullptr : it->second;
    }
    for (MacroDefine* d = mi->defines; d; d = d->next)
        if (macroNamesEqual(d->name, name))
            return d;
    return nullptr;
}

MacroDefine* setDefine(MacroInput* mi, const char* name, const char* text)
{
    // Copied before the old text is freed, so `text` may be the define's own present text, and a
    // failure leaves the define as it was.
    char* copy = copyMacroText(text ? text : "");
    if (!copy) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return nullptr;
    }
    // The scan must always match the text: "ab" gives 4, "a$b" gives 7.
    int scan = scanMacroText(copy, strlen(copy));
    MacroDefine* d = findDefine(mi, name);
    // A redefinition keeps the record, its name and its place in the list, so the index needs no
    // change.
    if (d) {
        free(d->text);
        d->text = copy;
        d->scan = scan;
        return d;
    }
    d = static_cast<MacroDefine*>(calloc(1, sizeof(MacroDefine)));
    if (!d) {
        free(copy);
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return nullptr;
    }
    copyMacroName(d->name, name);
    d->text = copy;
    d->scan = scan;
    d->next = mi->defines;
    mi->defines = d;
    // The index follows the list; without memory for it the list is walked.
    if (mi->defineIndex && !indexDefine(mi->defineIndex, d)) {
        delete mi->defineIndex;
        mi->defineIndex = nullptr;
    } else if (!mi->defineIndex) {
        // Reached for the first define, or for the next new one after the index was dropped. The
        // define is already in the list, so the new index includes it.
        mi->defineIndex = makeDefineIndex(mi);
    }
    return d;
}

MacroDefinition* findMacro(MacroInput* mi, const char* name)
{
    if (!mi->macros)
        return nullptr;
    MacroMap* map = mi->macros;
    int slot = -1;
    int length = 0;
    unsigned bits = 0;
    unsigned hash = 0;
    // Letters of either case give one slot: for ASCII, bit 5 is all that tells them apart.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p[length]; length++) {
        bits |= p[length];
        hash = hash * 31 + (p[length] | 32u);
    }
    if (map->otherNames == 0 && length > 0 && !(bits & 0x80)) {
        // "Ab" and "aB" both hash to 3105, which gives slot 34. Different names can share a slot,
        // so the name found there is compared as well.
        slot = (int)((hash ^ (hash >> 10)) & (MacroMap::kRecentSlots - 1));
        MacroDefinition* def = map->recent[slot];
        // A hit is returned without a look at `entries`, so whoever removes or frees a macro must
        // also clear its slot.
        if (def && macroNamesEqual(def->name, name))
            return def;
    }
    auto it = map->entries.find(name);
    if (it == map->entries.end())
        return nullptr;
    if (slot >= 0)
        map->recent[slot] = it->second;
    return it->second;
}

int growMacroOutput(MacroInput* mi, const char* text, int length)
{
    if (length <= 0)
        return 0;
    // Equality counts as full because the terminating zero needs a byte of its own.
    if ((long long)mi->outputLength + length >= mi->outputCapacity) {
        // Growing by the used length as well keeps reallocations rare: capacity 256 with 250 used
        // and 10 to add becomes 256 + 250 + 10 + 256 = 772. The sum is made in long long so that
        // it cannot overflow before the limit is checked.
        long long capacity = (long long)mi->outputCapacity + mi->outputLength + length + 256;
        if (capacity > kMaxMacroOutput) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            return -1;
        }
        // realloc may move the block, so the reading position is kept as an offset. For the same
        // reason `text` must not point into the output.
        size_t handedOut = mi->outputPos ? mi->outputPos - mi->output : 0;
        char* grown = static_cast<char*>(realloc(mi->output, (size_t)capacity));
        // The old block is still valid and still owned by the record.
        if (!grown) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            return -1;
        }
        mi->output = grown;
        mi->outputPos = grown + handedOut;
        mi->outputCapacity = (int)capacity;
    }
    copyMacroChars(mi->output + mi->outputLength, text, length);
    mi->outputLength += length;
    mi->output[mi->outputLength] = '\0';
    return 0;
}

const char* lookupMacroName(MacroInput* mi, const char* name, bool* found, bool* literal)
{
    if (literal)
        *literal = false;
    if (mi->depth > 0) {
        int index = mi->depth - 1;
        const ExpansionFrame* frame = &mi->frames[index];
        // An argument hides a define of the same name even when the call did not give it: the name
        // is then found with a null text.
        int arg = searchArguments(*frame, name);
        if (arg >= 0) {
            *found = true;
            if (literal)
                *literal = frame->definition->argTypes[arg] == kArgLiteral;
            return frame->arguments ? frame->arguments[arg] : nullptr;
        }
        // Inside a loop the arguments of the enclosing loops and macro are visible too.
        while (frame->definition->kind == kMacroLoopKind && index > 0) {
            // The walk ends with the first frame that is not a loop, after searching it. With
            // frames macro A, macro B, loop, the loop sees its own arguments and B's, but not A's.
            frame = &mi->frames[--index];
            arg = searchArguments(*frame, name);
            if (arg >= 0) {
                *found = true;
                return frame->arguments ? frame->arguments[arg] : nullptr;
            }
        }
    }
    if (MacroDefine* define = findDefine(mi, name)) {
        *found = true;
        return define->text;
    }
    *found = false;
    return nullptr;
}
