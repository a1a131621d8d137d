// Reading rich text into an RtfDocument: RTF through a table of control words, and filter
// output whose command lines change the formats of the text lines after them.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

#include "services/messages.h"
#include "services/strutil.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/rtfdocument.h"

namespace {

// Destination states: where the bytes of text go.
enum : int {
    DEST_NORMAL = 0,       // the document's text
    DEST_SKIP = 1,         // nowhere: a group the reader does not use
    DEST_FONT_TABLE = 2,   // the font table's own group; text directly in it is dropped
    DEST_FONT_ENTRY = 4,   // a braced entry of the font table: its name
};

// Input states: how the next byte is taken.
enum : int {
    INPUT_NORMAL = 0,
    INPUT_BINARY = 1,   // \bin data: every byte is text, braces and backslashes included
    INPUT_HEX = 2,      // after \': two hex digits make one byte
};

// Kinds of control-word rows.
enum : int {
    KW_CHAR = 0,       // index: the byte it produces
    KW_DEST = 1,       // index: the destination it switches to
    KW_PROPERTY = 2,   // index: the property descriptor
    KW_SPECIAL = 3,    // index: SPECIAL_...
};

enum : int {
    SPECIAL_BIN,
    SPECIAL_HEX,
    SPECIAL_SKIP_DEST,
};

// Property descriptors, in the order of kProperties.
enum : int {
    PROP_BOLD,
    PROP_UNDERLINE,
    PROP_ITALIC,
    PROP_FONT,
    PROP_FONT_SIZE,
    PROP_LEFT_INDENT,
    PROP_RIGHT_INDENT,
    PROP_FIRST_INDENT,
    PROP_JUSTIFICATION,
    PROP_SPACE_AFTER,
    PROP_SPACE_BEFORE,
    PROP_KEEP,
    PROP_COLUMNS,
    PROP_BREAK_KIND,
    PROP_PAGE_NUMBER_X,
    PROP_PAGE_NUMBER_Y,
    PROP_PAGE_NUMBER_FORMAT,
    PROP_DEFAULT_FONT,
    PROP_PAPER_WIDTH,
    PROP_PAPER_HEIGHT,
    PROP_LEFT_MARGIN,
    PROP_RIGHT_MARGIN,
    PROP_TOP_MARGIN,
    PROP_BOTTOM_MARGIN,
    PROP_FIRST_PAGE,
    PROP_FACING_PAGES,
    PROP_LANDSCAPE,
    PROP_PARD,
    PROP_PLAIN,
    PROP_PAR,
    PROP_SECTION_DEFAULTS,
    PROP_COUNT
};

enum : int {
    ACTION_BYTE,   // the low byte of the value
    ACTION_WORD,   // the 32-bit value
    ACTION_SPECIAL,
};

enum : int {
    BLOCK_CHAR,
    BLOCK_PARA,
    BLOCK_SECTION,
    BLOCK_DOC,
};

struct RtfProperty {
    int action;
    int block;
    size_t offset;   // of the field in its block; for specials, unused
};

// Row n describes PROP value n: applyProperty uses the index to reach the row and adds `offset` to
// the block's address. Moving a row without moving its PROP value makes a control word write
// another field.
const RtfProperty kProperties[] = {
    {ACTION_BYTE, BLOCK_CHAR, offsetof(CharFormat, bold)},
    {ACTION_BYTE, BLOCK_CHAR, offsetof(CharFormat, underline)},
    {ACTION_BYTE, BLOCK_CHAR, offsetof(CharFormat, italic)},
    {ACTION_WORD, BLOCK_CHAR, offsetof(CharFormat, font)},
    {ACTION_WORD, BLOCK_CHAR, offsetof(CharFormat, size)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, leftIndent)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, rightIndent)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, firstIndent)},
    {ACTION_BYTE, BLOCK_PARA, offsetof(ParaFormat, justification)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, spaceAfter)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, spaceBefore)},
    {ACTION_WORD, BLOCK_PARA, offsetof(ParaFormat, keep)},
    {ACTION_WORD, BLOCK_SECTION, offsetof(SectionFormat, columns)},
    {ACTION_BYTE, BLOCK_SECTION, offsetof(SectionFormat, breakKind)},
    {ACTION_WORD, BLOCK_SECTION, offsetof(SectionFormat, pageNumberX)},
    {ACTION_WORD, BLOCK_SECTION, offsetof(SectionFormat, pageNumberY)},
    {ACTION_BYTE, BLOCK_SECTION, offsetof(SectionFormat, pageNumberFormat)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, defaultFont)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, paperWidth)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, paperHeight)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, leftMargin)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, rightMargin)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, topMargin)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, bottomMargin)},
    {ACTION_WORD, BLOCK_DOC, offsetof(DocFormat, firstPageNumber)},
    {ACTION_BYTE, BLOCK_DOC, offsetof(DocFormat, facingPages)},
    {ACTION_BYTE, BLOCK_DOC, offsetof(DocFormat, landscape)},
    {ACTION_SPECIAL, BLOCK_PARA, 0},
    {ACTION_SPECIAL, BLOCK_CHAR, 0},
    {ACTION_SPECIAL, BLOCK_PARA, 0},
    {ACTION_SPECIAL, BLOCK_SECTION, 0},
};
static_assert(sizeof kProperties / sizeof kProperties[0] == PROP_COUNT);
static_assert(PROP_COUNT == 31);

// The longest control word and parameter the reader keeps, terminator included.
const int kWordSize = 32;
const int kParameterSize = 20;

// The bytes with a meaning of their own outside binary data.
constexpr auto kRtfSyntax = [] {
    // Line ends are listed too because RTF ignores them outside binary data; readRtf must not take
    // them for text on its short way.
    std::array<bool, 256> syntax{};
    for (int c : std::initializer_list<int>{'\\', '{', '}', '\r', '\n'})
        syntax[c] = true;
    return syntax;
}();

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(int c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The kept digits as a 32-bit value, held at the limit it passes.
int parameterValue(const char* digits, bool negative)
{
    long long value = 0;
    for (const char* d = digits; *d; d++) {
        value = value * 10 + (*d - '0');
        // Holding the value at INT_MAX + 1 on each step keeps the next multiplication within 64
        // bits however many digits come, and still lets a negative number reach INT_MIN:
        // "-2147483648" is negated from 2147483648, while the same digits without the sign are
        // clamped to INT_MAX.
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        value = -value;
    return (int)std::clamp(value, (long long)INT_MIN, (long long)INT_MAX);
}

// One row of the control-word table.
struct RtfKeyword {
    const char* word;
    // Used when the word comes without a parameter: \b gives 1 and \b0 gives 0. With `useDefault`
    // set the parameter is ignored, so \qc and \qc5 both give 2.
    int defaultValue;
    bool useDefault;   // the default even when the word carries a parameter
    int kind;          // KW_...
    int index;
};

// Sorted by word (bytes compared), so that a word is found by binary search.
constexpr RtfKeyword kKeywords[] = {
    {"'", 0, false, KW_SPECIAL, SPECIAL_HEX},
    {"*", 0, false, KW_SPECIAL, SPECIAL_SKIP_DEST},
    {"\\", 0, false, KW_CHAR, '\\'},
    {"_", 0, false, KW_CHAR, '-'},
    {"author", 0, false, KW_DEST, DEST_SKIP},
    {"b", 1, false, KW_PROPERTY, PROP_BOLD},
    {"bin", 0, false, KW_SPECIAL, SPECIAL_BIN},
    {"buptim", 0, false, KW_DEST, DEST_SKIP},
    {"colortbl", 0, false, KW_DEST, DEST_SKIP},
    {"cols", 1, false, KW_PROPERTY, PROP_COLUMNS},
    {"comment", 0, false, KW_DEST, DEST_SKIP},
    {"creatim", 0, false, KW_DEST, DEST_SKIP},
    {"deff", 0, false, KW_PROPERTY, PROP_DEFAULT_FONT},
    {"doccomm", 0, false, KW_DEST, DEST_SKIP},
    {"f", 0, false, KW_PROPERTY, PROP_FONT},
    {"facingp", 1, true, KW_PROPERTY, PROP_FACING_PAGES},
    {"fi", 0, false, KW_PROPERTY, PROP_FIRST_INDENT},
    {"fonttbl", 0, false, KW_DEST, DEST_FONT_TABLE},
    {"footer", 0, false, KW_DEST, DEST_SKIP},
    {"footerf", 0, false, KW_DEST, DEST_SKIP},
    {"footerl", 0, false, KW_DEST, DEST_SKIP},
    {"footerr", 0, false, KW_DEST, DEST_SKIP},
    {"footnote", 0, false, KW_DEST, DEST_SKIP},
    {"fs", 0, false, KW_PROPERTY, PROP_FONT_SIZE},
    {"ftncn", 0, false, KW_DEST, DEST_SKIP},
    {"ftnsep", 0, false, KW_DEST, DEST_SKIP},
    {"ftnsepc", 0, false, KW_DEST, DEST_SKIP},
    {"header", 0, false, KW_DEST, DEST_SKIP},
    {"headerf", 0, false, KW_DEST, DEST_SKIP},
    {"headerl", 0, false, KW_DEST, DEST_SKIP},
    {"headerr", 0, false, KW_DEST, DEST_SKIP},
    {"i", 1, false, KW_PROPERTY, PROP_ITALIC},
    {"info", 0, false, KW_DEST, DEST_SKIP},
    {"keep", 1, true, KW_PROPERTY, PROP_KEEP},
    {"keywords", 0, false, KW_DEST, DEST_SKIP},
    {"landscape", 1, true, KW_PROPERTY, PROP_LANDSCAPE},
    {"ldblquote", 0, false, KW_CHAR, '"'},
    {"li", 0, false, KW_PROPERTY, PROP_LEFT_INDENT},
    {"line", 0, false, KW_CHAR, '\r'},
    {"margb", 1440, false, KW_PROPERTY, PROP_BOTTOM_MARGIN},
    {"margl", 1800, false, KW_PROPERTY, PROP_LEFT_MARGIN},
    {"margr", 1800, false, KW_PROPERTY, PROP_RIGHT_MARGIN},
    {"margt", 1440, false, KW_PROPERTY, PROP_TOP_MARGIN},
    {"operator", 0, false, KW_DEST, DEST_SKIP},
    {"paperh", 15480, false, KW_PROPERTY, PROP_PAPER_HEIGHT},
    {"paperw", 12240, false, KW_PROPERTY, PROP_PAPER_WIDTH},
    {"par", 0, false, KW_PROPERTY, PROP_PAR},
    {"pard", 0, false, KW_PROPERTY, PROP_PARD},
    {"pgndec", 0, true, KW_PROPERTY, PROP_PAGE_NUMBER_FORMAT},
    {"pgnlcltr", 4, true, KW_PROPERTY, PROP_PAGE_NUMBER_FORMAT},
    {"pgnlcrm", 2, true, KW_PROPERTY, PROP_PAGE_NUMBER_FORMAT},
    {"pgnstart", 1, true, KW_PROPERTY, PROP_FIRST_PAGE},
    {"pgnucltr", 3, true, KW_PROPERTY, PROP_PAGE_NUMBER_FORMAT},
    {"pgnucrm", 1, true, KW_PROPERTY, PROP_PAGE_NUMBER_FORMAT},
    {"pgnx", 0, false, KW_PROPERTY, PROP_PAGE_NUMBER_X},
    {"pgny", 0, false, KW_PROPERTY, PROP_PAGE_NUMBER_Y},
    {"pict", 0, false, KW_DEST, DEST_SKIP},
    {"plain", 0, false, KW_PROPERTY, PROP_PLAIN},
    {"printim", 0, false, KW_DEST, DEST_SKIP},
    {"private1", 0, false, KW_DEST, DEST_SKIP},
    {"qc", 2, true, KW_PROPERTY, PROP_JUSTIFICATION},
    {"qj", 3, true, KW_PROPERTY, PROP_JUSTIFICATION},
    {"ql", 0, true, KW_PROPERTY, PROP_JUSTIFICATION},
    {"qr", 1, true, KW_PROPERTY, PROP_JUSTIFICATION},
    {"rdblquote", 0, false, KW_CHAR, '"'},
    {"revtim", 0, false, KW_DEST, DEST_SKIP},
    {"ri", 0, false, KW_PROPERTY, PROP_RIGHT_INDENT},
    {"rxe", 0, false, KW_DEST, DEST_SKIP},
    {"sa", 0, false, KW_PROPERTY, PROP_SPACE_AFTER},
    {"sb", 0, false, KW_PROPERTY, PROP_SPACE_BEFORE},
    {"sbkcol", 1, true, KW_PROPERTY, PROP_BREAK_KIND},
    {"sbkeven", 2, true, KW_PROPERTY, PROP_BREAK_KIND},
    {"sbknone", 0, true, KW_PROPERTY, PROP_BREAK_KIND},
    {"sbkodd", 3, true, KW_PROPERTY, PROP_BREAK_KIND},
    {"sbkpage", 4, true, KW_PROPERTY, PROP_BREAK_KIND},
    {"stylesheet", 0, false, KW_DEST, DEST_SKIP},
    {"subject", 0, false, KW_DEST, DEST_SKIP},
    {"tab", 0, false, KW_CHAR, '\t'},
    {"tc", 0, false, KW_DEST, DEST_SKIP},
    {"title", 0, false, KW_DEST, DEST_SKIP},
    {"txe", 0, false, KW_DEST, DEST_SKIP},
    {"ul", 1, false, KW_PROPERTY, PROP_UNDERLINE},
    {"ulnone", 0, false, KW_PROPERTY, PROP_UNDERLINE},
    {"xe", 0, false, KW_DEST, DEST_SKIP},
    {"{", 0, false, KW_CHAR, '{'},
    {"}", 0, false, KW_CHAR, '}'},
};

// Runs at compile time. The comparison is strict, so it refuses duplicates as well as misplaced
// words. The order keeps words with the same first byte next to each other, which the ranges in
// kBuckets rely on.
constexpr bool keywordsSorted()
{
    for (size_t i = 1; i < sizeof kKeywords / sizeof kKeywords[0]; i++)
        if (!(std::string_view(kKeywords[i - 1].word) < std::string_view(kKeywords[i].word)))
            return false;
    return true;
}
static_assert(keywordsSorted(), "the control words must stay sorted for the binary search");

// For each first byte, the rows whose word begins with it: [first, end).
struct KeywordBuckets {
    // Row numbers are held in one byte, so the table can't grow beyond 255 rows without a wider
    // type.
    unsigned char first[256];
    unsigned char end[256];
};
// Walking backwards, the first row met for a byte sets its end and each later one lowers its
// start. The words b, bin and buptim stand in rows 5 to 7, giving the range 5 to 8; a byte no word
// begins with keeps 0 and 0, an empty range.
constexpr KeywordBuckets kBuckets = [] {
    KeywordBuckets buckets{};
    const int rows = (int)(sizeof kKeywords / sizeof kKeywords[0]);
    for (int i = rows - 1; i >= 0; i--) {
        unsigned char c = (unsigned char)kKeywords[i].word[0];
        if (buckets.end[c] == 0)
            buckets.end[c] = (unsigned char)(i + 1);
        buckets.first[c] = (unsigned char)i;
    }
    return buckets;
}();

// Looking a word up is on the reader's hot path: only the rows of its first letter are
// compared.
const RtfKeyword* findKeyword(const char* word)
{
    // Case counts, as strcmp compares bytes. The first byte already matches within the bucket, so
    // the comparison begins at the second; for a one-byte word two empty rests are compared.
    unsigned char c = (unsigned char)word[0];
    for (int i = kBuckets.first[c]; i < kBuckets.end[c]; i++)
        if (strcmp(kKeywords[i].word + 1, word + 1) == 0)
            return &kKeywords[i];
    return nullptr;
}

}   // namespace

// `size_` is worked out from `data_`, so `data_` must stay declared before it. A handle that can't
// be locked behaves like a null one: no data, and getc answers -1 at once.
GlobalMemoryInput::GlobalMemoryInput(HGLOBAL memory)
    : memory_(memory), data_(memory ? static_cast<unsigned char*>(GlobalLock(memory)) : nullptr),
      size_(data_ ? GlobalSize(memory) : 0)
{
}

GlobalMemoryInput::~GlobalMemoryInput()
{
    if (data_)
        GlobalUnlock(memory_);
}

// The block's size bounds the text too: a block from outside need not hold a zero.
int GlobalMemoryInput::getc()
{
    if (!data_ || position_ >= size_ || data_[position_] == 0)
        return -1;
    return data_[position_++];
}

int GlobalMemoryInput::ungetc(int byte)
{
    // Lets callers hand back whatever getc gave them, the end marker included, as readControlWord
    // and readFilterText do.
    if (byte < 0)
        return -1;
    if (position_ == 0)
        return -1;
    data_[--position_] = (unsigned char)byte;
    return byte;
}

RtfDocument::RtfDocument()
{
    // An all-zero format differs from 0xFF bytes, so the first comparison in updateCharRun or
    // closeParagraph records a run even for text without any formatting. Zeros here would leave
    // such text with no run at all.
    memset(&lastCharFormat_, 0xFF, sizeof lastCharFormat_);
    memset(&lastParaFormat_, 0xFF, sizeof lastParaFormat_);
}

RtfDocument::~RtfDocument() = default;

// Records a run at the current text length when the format has changed, so it must be called
// before the text is appended. For "ab\b cd" the runs start at 0 (plain) and 2 (bold).
// `lastCharFormat_` follows only after the push worked, so it never claims a run that isn't there.
bool RtfDocument::updateCharRun()
{
    if (charFormat_ == lastCharFormat_)
        return true;
    try {
        charRuns_.push_back({text_.length(), charFormat_});
    } catch (const std::bad_alloc&) {
        return false;
    }
    lastCharFormat_ = charFormat_;
    return true;
}

// A paragraph's format is the one in force where it ends.
bool RtfDocument::closeParagraph()
{
    // Paragraphs in a row with equal formats share one run. The run starts at `paragraphStart_`,
    // not at the current end, because the format is settled only when the paragraph closes; the
    // end then becomes the next paragraph's start.
    bool ok = true;
    if (!(paraFormat_ == lastParaFormat_)) {
        try {
            paraRuns_.push_back({paragraphStart_, paraFormat_});
            lastParaFormat_ = paraFormat_;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    paragraphStart_ = text_.length();
    return ok;
}

int RtfDocument::handleChar(int byte)
{
    if (inputState_ == INPUT_BINARY) {
        // The last data byte already switches back to normal: with \bin3 the count goes 3, 2, 1,
        // and the third byte finds 1 and resets it. Counting happens before the destination is
        // looked at, so data in a skipped group is used up too.
        if (binaryCount_ <= 1) {
            binaryCount_ = 0;
            inputState_ = INPUT_NORMAL;
        } else {
            binaryCount_--;
        }
    }
    switch (destination_) {
    case DEST_NORMAL:
        if (!updateCharRun() || text_.append((unsigned char)byte) < 0)
            return RTF_NO_TEXT_MEMORY;
        break;
    case DEST_FONT_ENTRY: fontName_.append((unsigned char)byte); break;
    default: break;
    }
    return RTF_OK;
}

int RtfDocument::openGroup()
{
    try {
        states_.push_back({charFormat_, paraFormat_, sectionFormat_, docFormat_, destination_, inputState_});
    } catch (const std::bad_alloc&) {
        return RTF_NO_STATE_MEMORY;
    }
    // Each group directly inside the font table is one entry. Groups nested in an entry start with
    // DEST_FONT_ENTRY as well, and closeGroup compares destinations to tell the entry's end from
    // an inner close.
    if (destination_ == DEST_FONT_TABLE)
        destination_ = DEST_FONT_ENTRY;
    inputState_ = INPUT_NORMAL;
    groupDepth_++;
    return RTF_OK;
}

int RtfDocument::closeGroup()
{
    if (states_.empty())
        return RTF_UNMATCHED_CLOSE;
    const RtfState& state = states_.back();
    // An entry ends when the group outside it had another destination. For {\f0 Arial;} the name
    // collected is "Arial;", cut to "Arial", and \f0 left 0 in `charFormat_.font`; the entry must
    // be built before the formats are restored, or that number is lost.
    if (destination_ != state.destination && destination_ == DEST_FONT_ENTRY) {
        const char* name = fontName_.peek();
        std::string entry = name ? name : "";
        size_t semicolon = entry.find(';');
        if (semicolon != std::string::npos)
            entry.resize(semicolon);
        try {
            fontTable_.push_back({entry, charFormat_.font});
        } catch (const std::bad_alloc&) {
            return RTF_NO_TEXT_MEMORY;
        }
        fontName_.clear();
    }
    charFormat_ = state.charFormat;
    paraFormat_ = state.paraFormat;
    sectionFormat_ = state.sectionFormat;
    docFormat_ = state.docFormat;
    destination_ = state.destination;
    inputState_ = state.inputState;
    states_.pop_back();
    groupDepth_--;
    return RTF_OK;
}

// The control word after a backslash: a letter word with an optional signed parameter, or
// a single non-letter control symbol. The word and parameter buffers are fixed; what does
// not fit is read and dropped.
int RtfDocument::readControlWord(RtfInput& input)
{
    char word[kWordSize];
    char digits[kParameterSize];
    int c = input.getc();
    if (c < 0)
        return RTF_END_IN_WORD;
    if (!isLetter(c)) {
        word[0] = (char)c;
        word[1] = 0;
        return translateKeyword(word, 0, false, true);
    }
    int letters = 0;
    bool tooLong = false;
    for (; isLetter(c); c = input.getc()) {
        if (letters < kWordSize - 1)
            word[letters++] = (char)c;
        else
            tooLong = true;
    }
    word[letters] = 0;
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = input.getc();
        if (c < 0)
            return RTF_END_IN_WORD;
    }
    int count = 0;
    bool hasParameter = false;
    for (; isDigit(c); c = input.getc()) {
        hasParameter = true;
        if (count < kParameterSize - 1)
            digits[count++] = (char)c;
    }
    digits[count] = 0;
    int parameter = 0;
    if (hasParameter) {
        parameter = parameterValue(digits, negative);
        // Kept for \bin: applySpecialKeyword is not passed the parameter and takes the byte count
        // from here.
        lastParameter_ = parameter;
    }
    // One blank after a control word belongs to the word and is dropped; any other byte is read
    // again. In "\b x" the blank goes, in "\b\i" the second backslash comes back to readRtf.
    if (c != ' ')
        input.ungetc(c);
    return translateKeyword(word, parameter, hasParameter, !tooLong);
}

int RtfDocument::translateKeyword(const char* word, int parameter, bool hasParameter, bool known)
{
    const RtfKeyword* row = known ? findKeyword(word) : nullptr;
    // An unknown word is ignored and the group's text kept, unless \* came just before it: then
    // the rest of the group is skipped. So {\foo X} keeps X and {\*\foo X} drops it. Either way
    // the flag is spent on one control word.
    if (!row) {
        if (skipUnknownDestination_)
            destination_ = DEST_SKIP;
        skipUnknownDestination_ = false;
        return RTF_OK;
    }
    skipUnknownDestination_ = false;
    switch (row->kind) {
    case KW_CHAR: return handleChar(row->index);
    case KW_DEST:
        // A destination inside a skipped group must not switch output on again; skipping ends when
        // closeGroup restores the outer destination.
        if (destination_ != DEST_SKIP)
            destination_ = row->index;
        return RTF_OK;
    case KW_PROPERTY:
        if (destination_ == DEST_SKIP)
            return RTF_OK;
        return applyProperty(row->index, row->useDefault || !hasParameter ? row->defaultValue : parameter);
    case KW_SPECIAL:
        // \bin works even in a skipped group, because its data may hold braces and backslashes
        // that would otherwise be read as RTF and upset the group count. A skipped \' needs
        // nothing: its two digits are dropped as plain bytes.
        if (destination_ == DEST_SKIP && row->index != SPECIAL_BIN)
            return RTF_OK;
        return applySpecialKeyword(row->index);
    default: return RTF_BAD_TABLE;
    }
}

int RtfDocument::applyProperty(int index, int value)
{
    if (index < 0 || index >= PROP_COUNT)
        return RTF_BAD_TABLE;
    // The field is reached by address: \fs24 picks the row of PROP_FONT_SIZE, BLOCK_CHAR selects
    // `charFormat_`, and 24 half points are copied to the offset of `size`. The change shows in
    // the runs when updateCharRun or closeParagraph next compares.
    const RtfProperty& property = kProperties[index];
    unsigned char* block;
    switch (property.block) {
    case BLOCK_CHAR: block = reinterpret_cast<unsigned char*>(&charFormat_); break;
    case BLOCK_PARA: block = reinterpret_cast<unsigned char*>(&paraFormat_); break;
    case BLOCK_SECTION: block = reinterpret_cast<unsigned char*>(&sectionFormat_); break;
    case BLOCK_DOC: block = reinterpret_cast<unsigned char*>(&docFormat_); break;
    default: return RTF_BAD_TABLE;
    }
    switch (property.action) {
    // Little-endian: the first byte of a 32-bit field is its low byte.
    case ACTION_BYTE: block[property.offset] = (unsigned char)value; break;
    case ACTION_WORD: memcpy(block + property.offset, &value, sizeof value); break;
    case ACTION_SPECIAL: return applySpecialProperty(index);
    default: return RTF_BAD_TABLE;
    }
    return RTF_OK;
}

int RtfDocument::applySpecialProperty(int index)
{
    switch (index) {
    // \pard and \plain set every field of their format to zero, which for \plain includes font
    // number and size.
    case PROP_PARD: paraFormat_ = {}; break;
    case PROP_PLAIN: charFormat_ = {}; break;
    case PROP_SECTION_DEFAULTS: sectionFormat_ = {}; break;
    // The line end is appended before the paragraph is closed, so it belongs to the paragraph it
    // ends: after "Hi\par" the text has 4 bytes and the next paragraph starts at 4.
    case PROP_PAR:
        // The run is brought up to date first, so that a document that begins with an
        // empty paragraph still has a run over its first line end.
        if (!updateCharRun() || text_.append("\r\n", 2) < 0 || !closeParagraph())
            return RTF_NO_TEXT_MEMORY;
        break;
    default: return RTF_BAD_TABLE;
    }
    return RTF_OK;
}

int RtfDocument::applySpecialKeyword(int index)
{
    switch (index) {
    case SPECIAL_BIN:
        // \bin0 (or a negative count) has no data: the next byte is RTF again.
        if (lastParameter_ > 0) {
            inputState_ = INPUT_BINARY;
            binaryCount_ = lastParameter_;
        }
        break;
    case SPECIAL_HEX:
        inputState_ = INPUT_HEX;
        hexDigits_ = 0;
        break;
    case SPECIAL_SKIP_DEST: skipUnknownDestination_ = true; break;
    default: return RTF_BAD_TABLE;
    }
    return RTF_OK;
}

int RtfDocument::readRtf(RtfInput& input)
{
    hasFormatting_ = true;
    for (int c = input.getc(); c >= 0; c = input.getc()) {
        // Plain text in the body, the bulk of a document, takes the short way.
        if (inputState_ == INPUT_NORMAL && destination_ == DEST_NORMAL && !kRtfSyntax[c]) {
            if ((!(charFormat_ == lastCharFormat_) && !updateCharRun()) || text_.append((unsigned char)c) < 0)
                return RTF_NO_TEXT_MEMORY;
            continue;
        }
        int result = RTF_OK;
        // Checked before the syntax bytes, because braces, backslashes and line ends in binary
        // data are data.
        if (inputState_ == INPUT_BINARY) {
            result = handleChar(c);
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == '\\') {
            result = readControlWord(input);
        } else if (c == '{') {
            result = openGroup();
        } else if (c == '}') {
            result = closeGroup();
        } else if (inputState_ == INPUT_NORMAL) {
            result = handleChar(c);
        } else if (inputState_ == INPUT_HEX) {
            int digit = hexValue(c);
            if (digit < 0)
                return RTF_BAD_HEX;
            // The first digit waits in `heldHexDigit_`: for \'e9 it is 14, and the second makes 14
            // * 16 + 9 = 233.
            if (hexDigits_ == 0) {
                heldHexDigit_ = digit;
                hexDigits_ = 1;
            } else {
                hexDigits_ = 0;
                inputState_ = INPUT_NORMAL;
                result = handleChar(heldHexDigit_ * 16 + digit);
            }
        } else {
            result = RTF_BAD_INPUT_STATE;
        }
        if (result != RTF_OK)
            return result;
    }
    if (!states_.empty())
        return RTF_OPEN_AT_END;
    // Text after the last \par still needs its paragraph format recorded; when the text ended with
    // \par nothing is left and no run is added.
    if (text_.length() != paragraphStart_ && !closeParagraph())
        return RTF_NO_TEXT_MEMORY;
    return RTF_OK;
}

// Gives the number of a face, adding it to the table when compareStringsNoCase matches no entry. A
// new face gets the largest number plus one: 0 in an empty table, 4 after 0 and 3. INT_MAX is not
// passed, as adding one would overflow.
int RtfDocument::fontNumber(const char* face)
{
    int largest = -1;
    for (const FontEntry& entry : fontTable_) {
        if (compareStringsNoCase(entry.name.c_str(), face) == 0)
            return entry.number;
        largest = std::max(largest, entry.number);
    }
    int number = largest == INT_MAX ? largest : largest + 1;
    fontTable_.push_back({face, number});
    return number;
}

void RtfDocument::convertTabs(const TextProperties& props)
{
    if (props.tabCount > 0 && !props.tabs) {
        showMessage("Error: tabs not set.");
        return;
    }
    int count = std::clamp((int)props.tabCount, 0, kMaxParaTabs);
    for (int i = 0; i < kMaxParaTabs; i++) {
        // Unused slots are zeroed because ParaFormat is compared as a whole; old stops left there
        // would make equal paragraphs look different and add runs.
        if (i >= count) {
            paraFormat_.tabs[i] = 0;
            continue;
        }
        int kind;
        // The two numberings differ: 1 and 2 are right and centred in TextProperties, but centred
        // and right in the PARA_TAB values.
        switch (props.tabs[i].kind) {
        case 1: kind = PARA_TAB_RIGHT; break;
        case 2: kind = PARA_TAB_CENTRED; break;
        case 3: kind = PARA_TAB_DECIMAL; break;
        default: kind = PARA_TAB_LEFT; break;
        }
        // Position and kind share one value: a centred stop at 1440 (0x5A0) becomes 0x10005A0. The
        // mask keeps the upper bits of a negative position out of the kind bits.
        paraFormat_.tabs[i] = (props.tabs[i].position & kTabPositionMask) | (kind << kTabKindShift);
    }
    paraFormat_.tabCount = count;
}

void RtfDocument::applyFormatCommand(const char* line)
{
    // The command is parsed into an empty record of its own, from which just the fields that
    // command sets are copied; the other formats stay in force.
    TextProperties command{};
    int id = parseFormatCommand(nullptr, line, nullptr, &command);
    switch (id) {
    case FMT_BOLD: charFormat_.bold = 1; break;
    case FMT_BOLDITALIC: charFormat_.bold = charFormat_.italic = 1; break;
    case FMT_ITALIC: charFormat_.italic = 1; break;
    case FMT_PLAIN: charFormat_.bold = charFormat_.italic = charFormat_.underline = 0; break;
    case FMT_FACE: charFormat_.font = fontNumber(command.faceName); break;
    case FMT_FONT:
        charFormat_.font = fontNumber(command.faceName);
        // From twips to half points: 240 * 2 / 20 = 24, which is 12 points.
        charFormat_.size = command.fontSize * 2 / 20;
        charFormat_.bold = (command.style & TEXT_BOLD) ? 1 : 0;
        charFormat_.italic = (command.style & TEXT_ITALIC) ? 1 : 0;
        charFormat_.underline = (command.style & TEXT_UNDERLINE) ? 1 : 0;
        break;
    case FMT_LEFTINDENT: paraFormat_.leftIndent = command.leftIndent; break;
    // The command's indent is not relative to the left indent, while the one in ParaFormat is: 0
    // with a left indent of 360 becomes -360, a hanging indent.
    case FMT_FIRSTINDENT: paraFormat_.firstIndent = command.firstIndent - paraFormat_.leftIndent; break;
    case FMT_PARINFO:
        paraFormat_.firstIndent = command.firstIndent - paraFormat_.leftIndent;
        if (command.alignment >= 0 && command.alignment <= 3)
            paraFormat_.justification = command.alignment;
        break;
    case FMT_KEEPNEXT:
    case FMT_NEED: paraFormat_.keep = 1; break;
    case FMT_SPACEABOVE:
        // A negative value counts lines of 240 twips, so -2 becomes 480; a positive one is taken
        // as it is.
        paraFormat_.spaceBefore = command.spaceAbove < 0 ? -command.spaceAbove * 240 : command.spaceAbove;
        break;
    case FMT_TABS: convertTabs(command); break;
    default: break;
    }
    // Any command may have given the record arrays (tabs, vline).
    freeTextProperties(&command);
}

void RtfDocument::appendFilterTextLine(const std::string& line)
{
    // One line is one paragraph. The run must be recorded before the append and the paragraph
    // closed after it, since both take their position from the text's length.
    updateCharRun();
    text_.append(line.data(), (int)line.size());
    closeParagraph();
}

void RtfDocument::handleFilterLine(const std::string& line)
{
    // A command line changes only the formats and never reaches the text; its effect shows from
    // the next text line on.
    if (lookupFormatCommand(line.c_str())) {
        applyFormatCommand(line.c_str());
        hasFormatting_ = true;
        return;
    }
    // Appending records the paragraph with keep and space above still set; clearing them first
    // would lose them for the line they were meant for.
    appendFilterTextLine(line);
    // Keep and space above are for the one line after the command.
    paraFormat_.keep = 0;
    paraFormat_.spaceBefore = 0;
}

int RtfDocument::readFilterText(RtfInput& input, const TextProperties& props)
{
    std::string face(props.faceName, strnlen(props.faceName, sizeof props.faceName));
    // The filter's own face becomes font 0, so fontNumber gives 1 to the first other face.
    fontTable_.push_back({face, 0});
    charFormat_.font = 0;
    charFormat_.size = props.fontSize * 2 / 20;
    charFormat_.bold = (props.style & TEXT_BOLD) ? 1 : 0;
    charFormat_.italic = (props.style & TEXT_ITALIC) ? 1 : 0;
    charFormat_.underline = (props.style & TEXT_UNDERLINE) ? 1 : 0;
    paraFormat_.leftIndent = props.leftIndent;
    paraFormat_.firstIndent = props.firstIndent - props.leftIndent;
    convertTabs(props);

    std::string line;
    for (int c = input.getc(); c >= 0; c = input.getc()) {
        line += (char)c;
        // Only a carriage return ends a line; a line feed on its own stays inside it. The byte
        // read ahead is pushed back when it isn't a line feed, or the next line would lose its
        // first byte.
        if (c != '\r')
            continue;
        int next = input.getc();
        if (next == '\n')
            line += '\n';
        else
            input.ungetc(next);
        handleFilterLine(line);
        line.clear();
    }
    // A last line without a carriage return is taken as text, even if it reads like a command.
    if (!line.empty())
        appendFilterTextLine(line);
    return 0;
}

char* RtfDocument::takeText() { return text_.take(); }

const char* RtfDocument::text()
{
    const char* data = text_.peek();
    return data ? data : "";
}
