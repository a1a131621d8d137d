/*
 * Reads a macro data sheet's text into a tree of folders, macro calls, options, comments and text
 * lines, checks that tree and writes it out again. MdsFolder::readItems drives the reading: it
 * peeks at the next item, makes the matching element and lets that element read the rest of
 * itself, recursing for nested folders. Writing walks the same tree through writeChildren, and an
 * element's write stores the line it lands on, which findLine later searches. Failures travel as
 * thrown kMds codes, so reading and writing steps carry no status. Several readers depend on
 * context->io.lastChar, which tells how the last word ended, so nothing may be read between that
 * word and them.
 */
#include "model/mdselements.h"

#include <windows.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/hooks.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/macrodatasheet.h"
#include "model/macrostate.h"
#include "model/tokenfile.h"
#include "services/stackguard.h"

namespace {

// A file's widths of one folder: more than a list shows columns is no width list.
const int kMaxColumnWidths = 31;

// Turns a nonzero status into an exception, so a writer stops at its first failed step and the
// steps after it may assume that the earlier ones worked.
void check(int result)
{
    if (result)
        throw kMdsWriteError;
}

// Puts the tabs out in slices of the constant string; sizeof counts its ending zero byte, hence
// the - 1. A depth of zero or less writes nothing.
void writeIndent(Sheet* context, int depth)
{
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (int left = depth; left > 0; left -= (int)sizeof tabs - 1)
        check(writeRawTextBytes(context, tabs, (size_t)std::min(left, (int)sizeof tabs - 1)));
}

void writeLineEnd(Sheet* context) { check(writeSheetNewline(context)); }

// The rest of the line: characters up to a carriage return (its line feed consumed); a
// backslash before a line end joins the next line; any other backslash stays.
// A table of the bytes that end a run of plain characters.
struct StopTable {
    bool stops[256] = {};
    explicit StopTable(const char* chars)
    {
        // The cast keeps bytes above 127 from turning into negative indexes where char is signed.
        // A zero byte ends the loop, so it cannot be made a stop through this constructor.
        for (const char* p = chars; *p; p++)
            stops[(unsigned char)*p] = true;
    }
};

// Appends the bytes; a few go in one by one, as the C library's copy costs more than they.
inline void appendBytes(std::string& text, const char* bytes, size_t count)
{
    if (count > 16) {
        text.append(bytes, count);
        return;
    }
    for (size_t i = 0; i < count; i++)
        text.push_back(bytes[i]);
}

// Appends to `text` without clearing it, as MdsTextLine::read has already put the start of the
// line there. `ab\` CR LF `cd` CR LF comes out as `abcd`. The end of the file before a carriage
// return is a read error.
void readContinuedLine(Sheet* context, std::string& text)
{
    static const StopTable lineStops("\\");
    auto append = [&text](const char* bytes, size_t count) { appendBytes(text, bytes, count); };
    for (;;) {
        takeRawSheetRun(context, lineStops.stops, append);
        int c = readRawSheetChar(context);
        if (c < 0)
            throw kMdsReadError;
        if (c == '\r') {
            int next = readRawSheetChar(context);
            // A carriage return alone also ends the line; what follows it belongs to the next line
            // and goes back.
            if (next >= 0 && next != '\n')
                unreadSheetChar(context, next);
            return;
        }
        if (c == '\\') {
            // The character after a backslash is consumed together with it. In `\\` before a line
            // end the second backslash is therefore plain text and does not join the next line.
            int next = readRawSheetChar(context);
            if (next < 0)
                throw kMdsReadError;
            if (next == '\r') {
                int lf = readRawSheetChar(context);
                if (lf == '\n')
                    continue;
                if (lf >= 0)
                    unreadSheetChar(context, lf);
            }
            // The backslash joined nothing, so it stays in the text. If a lone carriage return
            // came after it, the line is over; otherwise the character read ahead follows it.
            text += '\\';
            if (next == '\r')
                return;
            text += (char)next;
            continue;
        }
        text += (char)c;
    }
}

short readShortOrThrow(Sheet* context)
{
    short value = 0;
    // A nonzero status means failure, so the value is handed back only after a successful read.
    if (readSheetShort(context, &value))
        throw kMdsReadError;
    return value;
}

std::string readStringOrThrow(Sheet* context)
{
    std::string text;
    if (readSheetStringObject(context, text))
        throw kMdsReadError;
    return text;
}

// One argument of a macro call line, from its first character `c`. `separator` and
// `end` end it (not between a "$(" and its ')'); the character that ended it is returned.
int readMacroArgument(Sheet* context, int c, int separator, int end, bool parenthesised, std::string& out)
{
    auto append = [&out](const char* bytes, size_t count) { appendBytes(out, bytes, count); };
    // A quoted argument runs to the next bare quote, and separators inside it are text. A
    // backslash gives way to the character after it, so `"a\"b"` yields `a"b`; before CR LF it
    // vanishes with the line end.
    if (c == '"') {
        static const StopTable quotedStops("\"\\");
        for (;;) {
            takeRawSheetRun(context, quotedStops.stops, append);
            c = readRawSheetChar(context);
            if (c < 0)
                throw kMdsReadError;
            if (c == '"')
                break;
            if (c == '\\') {
                int next = readRawSheetChar(context);
                if (next < 0)
                    throw kMdsReadError;
                if (next == '\r') {
                    int lf = readRawSheetChar(context);
                    if (lf == '\n')
                        continue;
                    if (lf >= 0)
                        unreadSheetChar(context, lf);
                }
                out += (char)next;
                continue;
            }
            out += (char)c;
        }
        c = readRawSheetChar(context);
        // Between the closing quote and the separator only blanks may stand. The tab form skips
        // just spaces, because there a tab is the separator and a carriage return the end; the
        // parenthesised form may also break the line here.
        while (c == ' ' || (parenthesised && (c == '\t' || c == '\r' || c == '\n')))
            c = readRawSheetChar(context);
        if (c < 0)
            throw kMdsReadError;
        if (c != separator && c != end)
            throw kMdsExtraAfterString;
        return c;
    }
    static const StopTable tabStops("\t\\$()"), parenStops(",)\\$(");
    const bool* stops = parenthesised ? parenStops.stops : tabStops.stops;
    int nesting = 0;
    int previous = 0;
    // A plain first character goes back, to be taken in one run with those after it.
    bool first = true;
    // The test for a positive value comes first because `c` indexes the table and may be a
    // negative end code. A carriage return is kept out of the run and tested in the loop, as it
    // ends an argument of the tab form.
    if (c > 0 && c != '\r' && !stops[c]) {
        unreadSheetChar(context, c);
        first = false;
    }
    for (;; first = false) {
        if (!first) {
            bool took = false;
            takeRawSheetRun(context, stops, [&](const char* bytes, size_t count) {
                appendBytes(out, bytes, count);
                took = true;
            });
            // `previous` serves only to recognise a '$' directly before a '('. Both characters are
            // in both stop tables, so the pair is seen one by one, and plain text between them
            // breaks it.
            if (took)
                previous = 0;
            c = readRawSheetChar(context);
        }
        if (c < 0)
            throw kMdsReadError;
        // Inside a reference the separator is plain text: in `$$m($(x,1),2)` the first argument is
        // `$(x,1)`, because nesting is 1 at its comma, and the second is `2`.
        if (nesting == 0 && (c == separator || c == end))
            return c;
        if (c == '(' && previous == '$')
            nesting++;
        else if (c == ')' && nesting > 0)
            nesting--;
        // Unquoted text uses the same escapes as quoted text: the backslash is dropped and the
        // next character kept, even if it is the separator. Before CR LF both the backslash and
        // the line end go.
        if (c == '\\') {
            int next = readRawSheetChar(context);
            if (next < 0)
                throw kMdsReadError;
            if (next == '\r') {
                int lf = readRawSheetChar(context);
                if (lf == '\n') {
                    previous = 0;
                    continue;
                }
                if (lf >= 0)
                    unreadSheetChar(context, lf);
            }
            out += (char)next;
            previous = 0;   // an escaped character opens nothing
            continue;
        }
        out += (char)c;
        previous = c;
    }
}

// A line being made, in room kept from line to line. The pieces of a line are a few
// characters each: they go in without a call into the C library.
struct LineText {
    std::vector<char> bytes = std::vector<char>(512);
    // Bytes in use; the vector's own size is the room available. Setting this to 0 starts a new
    // line without giving up memory.
    size_t size = 0;
    // Returns where the next `more` bytes go, without counting them; the caller raises `size`.
    // Growing may move the buffer, so the pointer holds only until the next call. With 512 bytes
    // of which 500 are used, asking for 20 grows it to 1024, and asking for 2000 grows it to 2500.
    char* room(size_t more)
    {
        if (bytes.size() - size < more)
            bytes.resize(std::max(bytes.size() * 2, size + more));
        return bytes.data() + size;
    }
    void add(char c)
    {
        *room(1) = c;
        size++;
    }
    void add(const char* text, size_t n)
    {
        copyMacroChars(room(n), text, (int)n);
        size += n;
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
};

// The start of a line of a data sheet's own file, where no word wraps: `tabs` tabs and
// the keyword with its blank, in room kept from line to line for the line's rest.
LineText& rawLineStart(int tabs, const char* keyword)
{
    static LineText out;
    out.size = 0;
    for (int i = 0; i < tabs; i++)
        out.add('\t');
    out.add(keyword, strlen(keyword));
    return out;
}

// Appends an argument in the tab form of a call: as it stands when nothing in it needs
// care, else as quoteMacroArgument gives it. One look at the argument decides, and the
// text goes over in runs between the characters that take a backslash.
void appendMacroArgument(LineText& line, const std::string& argument)
{
    // Bit 1: makes the argument quoted; bit 2: a backslash; bit 4: a '$', which quotes it
    // when a '(' follows. A table and no branch per character: arguments are any text.
    static const auto classes = [] {
        std::array<unsigned char, 256> table{};
        for (unsigned char c : {'"', '\t', '\r', '\n'})
            table[c] = 1;
        table['\\'] = 2;
        table['$'] = 4;
        return table;
    }();
    const char* text = argument.data();
    size_t n = argument.size();
    unsigned found = 0;
    // Collects the classes of all characters in one value, so the tests below need no second pass;
    // the search for "$(" runs only if a '$' was seen.
    for (size_t i = 0; i < n; i++)
        found |= classes[(unsigned char)text[i]];
    bool backslash = found & 2;
    bool opensReference = (found & 4) && argument.find("$(") != std::string::npos;
    // MdsMacroCall::read skips spaces before an argument, so an unquoted leading space would be
    // lost on the next read.
    bool edgeBlank = n > 0 && (text[0] == ' ' || text[n - 1] == ' ');
    bool quote = (found & 1) || opensReference || edgeBlank;
    if (!quote && !backslash) {
        line.add(text, n);
        return;
    }
    if (quote)
        line.add('"');
    size_t run = 0;
    for (size_t i = 0; i < n; i++) {
        // `run` is set to the special character itself, not past it, so that the character goes
        // out with the next run, just after its backslash. For `a\b` the pieces are `a`, a
        // backslash, then `\b`.
        if (text[i] == '\\' || (quote && text[i] == '"')) {
            line.add(text + run, i - run);
            line.add('\\');
            run = i;
        }
    }
    line.add(text + run, n - run);
    if (quote)
        line.add('"');
}

}   // namespace

// Gives the form that readMacroArgument turns back into the same text. `a\b` becomes `a\\b`, a
// text with a space at either end only gains quotes, and `say "hi"` becomes `"say \"hi\""`. An
// empty argument is returned empty. The rules are the same as in appendMacroArgument, so a change
// to one has to be made in the other.
std::string quoteMacroArgument(const std::string& argument)
{
    bool quote = (argument.size() > 1 && argument[0] == '"') || argument.find('"') != std::string::npos ||
                 argument.find("$(") != std::string::npos || argument.find_first_of("\t\r\n") != std::string::npos ||
                 (!argument.empty() && (argument.front() == ' ' || argument.back() == ' '));
    if (quote) {
        std::string out = "\"";
        for (char c : argument) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + '"';
    }
    // Outside quotes only the backslash needs care, and without one the argument goes back
    // unchanged.
    if (argument.find('\\') == std::string::npos)
        return argument;
    std::string out;
    for (char c : argument) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

// MdsElement ---------------------------------------------------------------------------

namespace {

// Blocks of one size, carved out of large chunks and kept on a free list when deleted.
// The chunks stay for the life of the program: documents come and go, and their
// elements are of a few sizes only.
struct ElementPool {
    // Block sizes are rounded up to this granule, and blocks are aligned to it at the least.
    // Alignment is not passed in, so an element type that needs a stricter one does not belong in
    // the pool.
    static constexpr size_t kGranule = 8;
    static constexpr size_t kLargest = 256;
    static constexpr size_t kChunk = 64 * 1024;
    // Laid over the memory of a freed block, so the free lists need no storage of their own. A
    // block must therefore be large enough to hold one pointer.
    struct FreeBlock {
        FreeBlock* next;
    };
    // One list per size class, indexed by the size in granules; the extra entry makes room for the
    // class of kLargest itself, which is 256 / 8 = 32.
    FreeBlock* free[kLargest / kGranule + 1] = {};
    char* next = nullptr;   // the unused rest of the newest chunk
    char* end = nullptr;

    // Rounds up: 20 bytes give (20 + 7) / 8 = 3, a block of 24 bytes. Sizes 17 to 24 thus share
    // one list.
    static size_t sizeClass(size_t size) { return (size + kGranule - 1) / kGranule; }
    // Takes the block freed last in this class, or else cuts a new one from the current chunk. The
    // memory comes uninitialised, and the pool does no locking, so elements must not be made or
    // deleted on two threads at once.
    void* take(size_t size)
    {
        size_t k = sizeClass(size);
        if (FreeBlock* block = free[k]) {
            free[k] = block->next;
            // Blocks freed with a document lie all over: the next one is fetched while
            // this one is filled, not when it is wanted.
            if (block->next) {
                __builtin_prefetch(block->next, 1);
                __builtin_prefetch(reinterpret_cast<char*>(block->next) + 64, 1);
            }
            return block;
        }
        size_t bytes = k * kGranule;
        // Both pointers start out null, so the first request lands here too. When the rest of a
        // chunk is too short it is given up, which costs at most 248 bytes as the sizes are
        // multiples of 8.
        if ((size_t)(end - next) < bytes) {
            next = static_cast<char*>(::operator new(kChunk));
            end = next + kChunk;
        }
        void* block = next;
        next += bytes;
        return block;
    }
    // `size` has to fall in the same class as the one given to take. Otherwise a short block would
    // enter the list of a longer class and be overrun by its next user.
    void give(void* block, size_t size)
    {
        size_t k = sizeClass(size);
        FreeBlock* b = static_cast<FreeBlock*>(block);
        b->next = free[k];
        free[k] = b;
    }
};

ElementPool& elementPool()
{
    static ElementPool* pool = new ElementPool;   // never destroyed: elements may outlive statics
    return *pool;
}

}   // namespace

void* MdsElement::operator new(size_t size)
{
    // The same limit decides in operator delete; the two tests must agree, or a block from the
    // heap would end up in a free list.
    if (size > ElementPool::kLargest)
        return ::operator new(size);
    return elementPool().take(size);
}

void MdsElement::operator delete(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (size > ElementPool::kLargest) {
        ::operator delete(block);
        return;
    }
    elementPool().give(block, size);
}

MdsElement* MdsElement::findLine(int wanted, int& nearest)
{
    if (line == wanted)
        return this;
    if (line >= 0 && std::abs((long long)line - wanted) < std::abs((long long)nearest - wanted))
        nearest = line;
    return nullptr;
}

// This and the three methods below are the answers for kinds that override nothing: no macro name,
// nothing to link, no editable column and no errors.
bool MdsElement::getMacroName(std::string&) const { return false; }

void MdsElement::linkMacro(MacroDataSheet*) {}

bool MdsElement::isColumnEditable(int) const { return false; }

bool MdsElement::validate(std::vector<MdsError>&) { return false; }

// MdsFolder ----------------------------------------------------------------------------

MdsFolder::~MdsFolder()
{
    for (MdsElement* child : children)
        delete child;
}

// Tries the folder itself, then its children in order, and stops at the first exact match. Without
// one, `nearest` has been compared with the whole subtree.
MdsElement* MdsFolder::findLine(int wanted, int& nearest)
{
    if (MdsElement* found = MdsElement::findLine(wanted, nearest))
        return found;
    for (MdsElement* child : children)
        if (MdsElement* found = child->findLine(wanted, nearest))
            return found;
    return nullptr;
}

// Adds to `errors`, which may hold entries from elsewhere, and compares its size before and after.
// Errors of nested children are thus counted too, although the result of child->validate is not
// used.
bool MdsFolder::validate(std::vector<MdsError>& errors)
{
    size_t before = errors.size();
    if (name.empty())
        errors.push_back({"Folder name may not be empty.", this});
    int previous = 0;   // none
    for (MdsElement* child : children) {
        if (child->kind == kMdsOption && previous != kMdsMacroCall && previous != kMdsOption)
            errors.push_back({"Option does not follow an item.", child});
        // Text lines and comments are passed over, so an option still belongs to a call when a
        // comment stands between them. After a folder, or as the first item, an option is
        // reported.
        if (child->kind != kMdsTextLine && child->kind != kMdsComment)
            previous = child->kind;
        child->validate(errors);
    }
    return errors.size() > before;
}

// Counts the unbroken run of folders at the front and stops at the first other child. readItems
// uses this as the place where new sublists go in.
int MdsFolder::countLeadingFolders() const
{
    int n = 0;
    while (n < (int)children.size() && children[n]->isFolder())
        n++;
    return n;
}

// Looks up the macro of every call in the subtree again. Calls keep a bare pointer to their macro,
// so this has to run after the data sheet's macros have been replaced.
void MdsFolder::linkMacros(MacroDataSheet* dataSheet)
{
    for (MdsElement* child : children) {
        if (child->isFolder())
            static_cast<MdsFolder*>(child)->linkMacros(dataSheet);
        else
            child->linkMacro(dataSheet);
    }
}

// Hands the element over to this folder, which deletes it from then on.
void MdsFolder::append(MdsElement* element)
{
    element->parent = this;
    children.push_back(element);
}

void MdsFolder::readSort(Sheet* context) { sort = readShortOrThrow(context); }

void MdsFolder::readRand(Sheet* context) { rand = readShortOrThrow(context); }

void MdsFolder::readColumnWidths(Sheet* context)
{
    short count = readShortOrThrow(context);
    // The count sizes the array: one a list could never show is a damaged file.
    if (count < 0 || count > kMaxColumnWidths)
        throw kMdsUnrecognized;
    // Filled aside and moved in at the end, so a read that fails halfway leaves the earlier widths
    // as they were. A count of 0 gives an empty list, which is still a list and is written back,
    // unlike no list at all.
    std::vector<short> widths((size_t)count);
    for (short& width : widths)
        width = readShortOrThrow(context);
    columnWidths = std::move(widths);
}

void MdsFolder::writeSortLine(Sheet* context) const
{
    // 0 stands for no sort setting and leaves no line in the file.
    if (!sort)
        return;
    writeIndent(context, depth + 1);
    check(writeSheetKeyword(context, KW_sort));
    check(writeSheetShort(context, sort));
    writeLineEnd(context);
}

void MdsFolder::writeColumnWidthLine(Sheet* context) const
{
    if (!columnWidths)
        return;
    writeIndent(context, depth + 1);
    check(writeSheetKeyword(context, KW_colwidth));
    // The count goes first because readColumnWidths sizes its array by it: widths 80, 60 and 40
    // are written as 3 80 60 40.
    check(writeSheetShort(context, (int)columnWidths->size()));
    for (short width : *columnWidths)
        check(writeSheetShort(context, width));
    writeLineEnd(context);
}

void MdsFolder::writeChildren(MacroDataSheet* dataSheet, Sheet* context)
{
    for (MdsElement* child : children) {
        try {
            // Whatever code a child's write throws, the caller sees a single one, the write error.
            child->write(dataSheet, context);
        } catch (IOException) {
            throw kMdsWriteError;
        }
    }
}

// Reads items until the end keyword or the end of the file, both of which return normally.
// Elements, macro calls excepted, join the tree before they read themselves, so that the folder
// frees them if the read throws.
void MdsFolder::readItems(MacroDataSheet* dataSheet, Sheet* context)
{
    // Sublists nest as deep as the file says: a damaged file gets an error, not the end
    // of the stack.
    NestingScope nesting;
    if (nesting.deepEnoughToCheck() && stackSpaceLow())
        throw kMdsUnrecognized;
    // A sublist named twice in the file is read into the same object again, so children may
    // already be there and the count cannot start at 0.
    leadingFolders_ = countLeadingFolders();
    for (;;) {
        int c = skipSheetBlanks(context);
        if (c == -1)
            return;
        // The scanner reports an opening quote as -5. The character itself has to go back, not the
        // code, so that the keyword reader meets the quote again.
        if (c == -5)
            c = '"';
        if (c < 0)
            throw kMdsReadError;
        unreadSheetChar(context, c);
        // Taken after the blanks are skipped, so that it is the line of the item and not that of
        // empty lines before it.
        int startLine = sheetLineNumber(context);
        if (c == '$') {
            MdsMacroCall* call = new MdsMacroCall(depth + 1);
            call->line = startLine;
            try {
                call->read(dataSheet, context);
            } catch (IOException code) {
                // The call is not in the tree yet, so nobody else would free it.
                delete call;
                if (code != kMdsSingleDollar)
                    throw;
                // A '$' without a second one is no call. The call's read has consumed that '$' and
                // put the next character back, so the text starts with "$" and goes on from there.
                MdsTextLine* text = new MdsTextLine(depth + 1, "$");
                text->line = startLine;
                append(text);
                context->io.lastChar = 0;   // no word ended: the line goes on as it stands
                text->read(dataSheet, context);
                continue;
            }
            append(call);
            continue;
        }
        char word[512];
        word[0] = 0;
        int kw = readSheetKeyword(context, word, sizeof word);
        if (kw == -1)
            return;
        // -6 is the one negative result let through; it reaches the default case, where the word
        // becomes the start of a text line.
        if (kw < 0 && kw != -6)
            throw kMdsReadError;
        switch (kw) {
        case KW_cat: {
            MdsCategory* category = new MdsCategory(readStringOrThrow(context).c_str(), 0);
            category->line = startLine;
            append(category);
            category->read(dataSheet, context);
            break;
        }
        case KW_sublist: {
            std::string name = readStringOrThrow(context);
            MdsSublist* sublist = nullptr;
            // Only the leading folders are searched, and names match without regard to case. A
            // second block of the same name adds its items to the first, which keeps its place,
            // its spelling and its line.
            for (int i = 0; i < leadingFolders_ && !sublist; i++)
                if (children[i]->kind == kMdsSublist &&
                    lstrcmpiA(static_cast<MdsFolder*>(children[i])->name.c_str(), name.c_str()) == 0)
                    sublist = static_cast<MdsSublist*>(children[i]);
            if (!sublist) {
                sublist = new MdsSublist(name.c_str(), depth + 1);
                sublist->line = startLine;
                // Not added through append, which would put it behind the items. With A and a call
                // present, a new B gives A, B, call and a count of 2. The parent must therefore be
                // set by hand.
                sublist->parent = this;
                children.insert(children.begin() + leadingFolders_, sublist);
                leadingFolders_++;
            }
            sublist->read(dataSheet, context);
            break;
        }
        case KW_opt:
            // One opt block may list several options up to its end keyword. Each becomes an
            // element of its own, with its own line.
            for (;;) {
                int optionLine = sheetLineNumber(context);
                char kind[256];
                kind[0] = 0;
                int k = readSheetKeyword(context, kind, sizeof kind);
                if (k == KW_end)
                    break;
                if (k < 0)
                    throw kMdsReadError;
                MdsOption* option = new MdsOption(dataSheet, depth + 1);
                option->line = optionLine;
                append(option);
                option->readOption(context, k);
            }
            break;
        case KW_sort: readSort(context); break;
        case KW_rand: readRand(context); break;
        case KW_colwidth: readColumnWidths(context); break;
        case KW_comment: {
            MdsComment* comment = new MdsComment(depth + 1);
            comment->line = startLine;
            append(comment);
            comment->read(dataSheet, context);
            break;
        }
        case KW_textline: {
            MdsTextLine* text = new MdsTextLine(depth + 1);
            text->line = startLine;
            append(text);
            text->read(dataSheet, context);
            break;
        }
        case KW_end: return;
        default: {
            // The word already read is handed over, since it is part of the line. Keywords that
            // have no case above arrive here too and are kept as text in the same way.
            MdsTextLine* text = new MdsTextLine(depth + 1, word);
            text->line = startLine;
            append(text);
            text->read(dataSheet, context);
        }
        }
    }
}

// MdsCategory, MdsSublist --------------------------------------------------------------

void MdsCategory::read(MacroDataSheet* dataSheet, Sheet* context) { readItems(dataSheet, context); }

void MdsCategory::write(MacroDataSheet* dataSheet, Sheet* context)
{
    // Renumbers the element to the line it is about to be written on, so that findLine then speaks
    // of the written file and no longer of the one that was read.
    line = context->io.line + 1;
    writeIndent(context, depth);
    check(writeSheetKeyword(context, KW_cat));
    check(writeSheetString(context, name.c_str()));
    writeLineEnd(context);
    // A category keeps no rand of its own: the data sheet has none for it.
    writeSortLine(context);
    writeColumnWidthLine(context);
    writeChildren(dataSheet, context);
    writeIndent(context, depth + 1);
    check(writeSheetKeyword(context, KW_end));
    writeLineEnd(context);
}

// Header lines may come in any order, and a repeated one replaces the earlier value. The memlist
// keyword ends the header and passes the rest to readItems, which takes the end keyword. The end
// of the file before memlist is a read error, and any other word is unrecognized.
void MdsSublist::read(MacroDataSheet* dataSheet, Sheet* context)
{
    for (;;) {
        char word[256];
        word[0] = 0;
        int kw = readSheetKeyword(context, word, sizeof word);
        switch (kw) {
        case KW_cat: catText = readStringOrThrow(context); break;
        case KW_class: classText = readStringOrThrow(context); break;
        case KW_sort: readSort(context); break;
        case KW_rand: readRand(context); break;
        case KW_colwidth: readColumnWidths(context); break;
        case KW_textline: {
            std::string dropped;
            // The line's text is read and thrown away. If the keyword was the last thing on its
            // line, that line is already over, and reading on would swallow the next header line.
            if (context->io.lastChar != -2 && context->io.lastChar != -1)
                readContinuedLine(context, dropped);
            break;
        }
        case KW_memlist: readItems(dataSheet, context); return;
        default:
            if (kw == -1 || (kw < 0 && kw != -6))
                throw kMdsReadError;
            throw kMdsUnrecognized;
        }
    }
}

void MdsSublist::write(MacroDataSheet* dataSheet, Sheet* context)
{
    line = context->io.line + 1;
    writeIndent(context, depth);
    check(writeSheetKeyword(context, KW_sublist));
    check(writeSheetString(context, name.c_str()));
    writeLineEnd(context);
    writeColumnWidthLine(context);
    writeSortLine(context);
    const std::pair<int, const std::optional<std::string>*> texts[] = {{KW_cat, &catText}, {KW_class, &classText}};
    for (const auto& text : texts) {
        // Tests whether the text is set, not whether it is empty: a set but empty string still
        // gets its line.
        if (!*text.second)
            continue;
        writeIndent(context, depth + 1);
        check(writeSheetKeyword(context, text.first));
        check(writeSheetString(context, text.second->value().c_str()));
        writeLineEnd(context);
    }
    if (rand) {
        writeIndent(context, depth + 1);
        check(writeSheetKeyword(context, KW_rand));
        check(writeSheetShort(context, rand));
        writeLineEnd(context);
    }
    writeIndent(context, depth + 1);
    // This must follow all header lines, because MdsSublist::read takes everything after it as
    // items.
    check(writeSheetKeyword(context, KW_memlist));
    writeLineEnd(context);
    writeChildren(dataSheet, context);
    writeIndent(context, depth + 1);
    check(writeSheetKeyword(context, KW_end));
    writeLineEnd(context);
}

// MdsArguments -------------------------------------------------------------------------

MdsArguments::~MdsArguments()
{
    clear();
    if (data_ != reinterpret_cast<std::string*>(inline_))
        ::operator delete(data_);
}

MdsArguments& MdsArguments::operator=(const MdsArguments& other)
{
    // Assigning an object to itself is skipped, as the source range would lie in the very storage
    // being overwritten.
    if (this != &other)
        assign(other.begin(), other.end());
    return *this;
}

MdsArguments& MdsArguments::operator=(const std::vector<std::string>& values)
{
    assign(values.begin(), values.end());
    return *this;
}

MdsArguments& MdsArguments::operator=(std::initializer_list<std::string> values)
{
    assign(values.begin(), values.end());
    return *this;
}

// Grows only; a smaller count changes nothing. Each string is moved to the new block and its old
// shell destroyed before that memory goes. Pointers, references and iterators to arguments are
// invalid after a growth.
void MdsArguments::reserve(size_t count)
{
    if (count <= capacity_)
        return;
    std::string* moved = static_cast<std::string*>(::operator new(count * sizeof(std::string)));
    for (size_t i = 0; i < size_; i++) {
        new (moved + i) std::string(std::move(data_[i]));
        data_[i].~basic_string();
    }
    if (data_ != reinterpret_cast<std::string*>(inline_))
        ::operator delete(data_);
    data_ = moved;
    capacity_ = count;
}

// Returns raw memory behind the last string and leaves `size_` alone; the caller constructs the
// string there and counts it. Doubling works only because the capacity does not start at 0.
std::string* MdsArguments::slot()
{
    if (size_ == capacity_)
        reserve(capacity_ * 2);
    return data_ + size_;
}

MdsArguments::iterator MdsArguments::insert(const_iterator at, std::string value)
{
    // Kept as an index because push_back may move the strings to another block, after which `at`
    // points nowhere.
    size_t index = (size_t)(at - data_);
    push_back(std::move(value));
    // Turns the new last string into its place: x put at index 1 of a, b, c is first a, b, c, x
    // and then a, x, b, c.
    std::rotate(data_ + index, data_ + size_ - 1, data_ + size_);
    return data_ + index;
}

// `at` must name an existing argument, not the end. Later strings move down by one, the emptied
// last one is destroyed, and the result points at the string that followed.
MdsArguments::iterator MdsArguments::erase(const_iterator at)
{
    size_t index = (size_t)(at - data_);
    std::move(data_ + index + 1, data_ + size_, data_ + index);
    data_[--size_].~basic_string();
    return data_ + index;
}

void MdsArguments::resize(size_t count)
{
    while (size_ > count)
        data_[--size_].~basic_string();
    // Does nothing after shrinking, since the count is then within the capacity; when growing it
    // saves repeated moves.
    reserve(count);
    while (size_ < count)
        emplace_back();
}

// Destroys the strings but keeps the storage, so that filling the list again need not allocate.
void MdsArguments::clear()
{
    while (size_ > 0)
        data_[--size_].~basic_string();
}

// MdsMacroCall -------------------------------------------------------------------------

void MdsMacroCall::linkMacro(MacroDataSheet* dataSheet)
{
    // Null when the call has no name; columnCount and isColumnEditable treat a null macro as one
    // whose columns are unknown.
    macro = name.empty() ? nullptr : findMacro(&dataSheet->macroInput, name.c_str());
}

void MdsMacroCall::read(MacroDataSheet*, Sheet* context)
{
    // $$name TAB arg TAB arg ... CR LF  |  $$name(arg, arg ...)  |  $$define name value
    if (readRawSheetChar(context) != '$')
        throw kMdsReadError;
    int c = readRawSheetChar(context);
    if (c != '$') {
        // The character after the single '$' goes back because readItems continues the line as
        // text from there.
        if (c >= 0)
            unreadSheetChar(context, c);
        throw kMdsSingleDollar;
    }
    name.clear();
    // The name's characters are taken from the buffer in one run where they can be.
    static const auto nameStops = [] {
        std::array<bool, 256> stops{};
        for (int ch = 0; ch < 256; ch++)
            stops[ch] = !isMacroWordChar(ch);
        return stops;
    }();
    auto keep = [this](const char* bytes, size_t count) {
        // A name is cut at kMdsMacroNameLength, but its remaining characters are still consumed,
        // or they would be taken for what follows the name. The std::min keeps the unsigned
        // subtraction from wrapping.
        size_t room = (size_t)kMdsMacroNameLength - std::min(name.size(), (size_t)kMdsMacroNameLength);
        appendBytes(name, bytes, std::min(count, room));
    };
    for (;;) {
        takeRawSheetRun(context, nameStops.data(), keep);
        c = readRawSheetChar(context);
        if (c < 0 || !isMacroWordChar(c))
            break;
        if ((int)name.size() < kMdsMacroNameLength)
            name += (char)c;
    }
    if (c < 0)
        throw kMdsReadError;
    if (macroNamesEqual(name.c_str(), "macro"))
        throw kMdsMacroDefinition;
    arguments.clear();
    // A define has its own form: one word, then the rest of the line just as it stands, without
    // quotes or escapes. `$$define A x y` gives the arguments `A` and `x y`; with no value there
    // is only the first.
    if (macroNamesEqual(name.c_str(), "define")) {
        while (c == ' ' || c == '\t')
            c = readRawSheetChar(context);
        if (c < 0 || c == '\r' || c == '\n')
            throw kMdsReadError;
        std::string first;
        while (c >= 0 && !isMacroSpace(c)) {
            first += (char)c;
            c = readRawSheetChar(context);
        }
        arguments.push_back(first);
        while (c == ' ' || c == '\t')
            c = readRawSheetChar(context);
        if (c < 0)
            throw kMdsReadError;
        if (c == '\r') {
            c = readRawSheetChar(context);
            if (c >= 0 && c != '\n')
                unreadSheetChar(context, c);
            return;
        }
        if (c == '\n')
            return;
        std::string second;
        // The end of the file ends the value as well as a line end does; trailing blanks stay in
        // it.
        while (c >= 0 && c != '\r' && c != '\n') {
            second += (char)c;
            c = readRawSheetChar(context);
        }
        arguments.push_back(second);
        if (c == '\r') {
            c = readRawSheetChar(context);
            if (c >= 0 && c != '\n')
                unreadSheetChar(context, c);
        }
        return;
    }
    bool parenthesised;
    if (c == '\t')
        parenthesised = false;
    else if (c == '(')
        parenthesised = true;
    else
        throw kMdsUnrecognized;
    int separator = parenthesised ? ',' : '\t';
    int end = parenthesised ? ')' : '\r';
    for (;;) {
        c = readRawSheetChar(context);
        // Blanks before an argument are dropped. The tab form skips neither a tab nor a carriage
        // return, so two tabs in a row enclose an empty argument; the parenthesised form may
        // spread over several lines.
        while (c == ' ' || (parenthesised && (c == '\t' || c == '\r' || c == '\n')))
            c = readRawSheetChar(context);
        if (c < 0)
            throw kMdsReadError;
        // Tested before an argument is added, so `()` has none and `(a,)` has one.
        if (parenthesised && c == ')')
            return;
        // Read in its place among the arguments, so that it is not copied there.
        std::string& argument = arguments.emplace_back();
        bool quoted = c == '"';
        c = readMacroArgument(context, c, separator, end, parenthesised, argument);
        // "$$name TAB CR LF" is a call without arguments, as the writer writes one.
        if (c == end && !parenthesised && !quoted && arguments.size() == 1 && argument.empty())
            arguments.clear();
        if (c == end)
            break;
    }
    // The tab form has so far taken only the carriage return and insists on the line feed, whereas
    // a define also accepts a carriage return alone.
    if (!parenthesised && readRawSheetChar(context) != '\n')
        throw kMdsReadError;
}

void MdsMacroCall::write(MacroDataSheet*, Sheet* context)
{
    line = context->io.line + 1;
    // The line is made whole and put out at once: a file has thousands of calls. The
    // room is kept for the next call.
    static LineText text;
    text.size = 0;
    for (int i = 0; i < depth; i++)
        text.add('\t');
    text.add("$$", 2);
    text.add(name);
    // The reader demands a tab or a '(' after the name, so a call without arguments still gets its
    // tab.
    if (arguments.empty())
        text.add('\t');
    bool define = macroNamesEqual(name.c_str(), "define");
    for (const std::string& argument : arguments) {
        // The value of a define is read back raw, so quoting it here would make the quotes part of
        // the value.
        text.add(define ? ' ' : '\t');
        if (define)
            text.add(argument);
        else
            appendMacroArgument(text, argument);
    }
    text.add("\r\n", 2);
    check(writeRawTextBytes(context, text.bytes.data(), text.size));
    // The line end went out inside the raw bytes, so the column is set back by hand for whatever
    // is written next.
    context->io.column = 0;
}

// -1 says that the macro is not known, which is different from a macro with 0 arguments.
int MdsMacroCall::columnCount() const { return macro ? macro->argCount : -1; }

// While the macro is unknown nothing limits the columns, so each of them may be edited.
bool MdsMacroCall::isColumnEditable(int column) const { return !macro || column < macro->argCount; }

// A column equal to the number of arguments is still accepted: with 3 arguments 3 stays, while 4
// goes back to 0.
void MdsMacroCall::setCurrentColumn(int column) { currentColumn_ = column > (int)arguments.size() ? 0 : column; }

bool MdsMacroCall::validate(std::vector<MdsError>& errors)
{
    size_t before = errors.size();
    if (name.empty())
        errors.push_back({"Macro name is empty.", this});
    if (!arguments.empty() && arguments[0].empty())
        errors.push_back({"The first argument is empty.", this});
    for (size_t i = 0; i < arguments.size(); i++) {
        if (arguments[i].find_first_of("\r\n") == std::string::npos)
            continue;
        char message[256];
        // The argument's name is used only if the macro is linked and has one for this position;
        // extra arguments are reported by number, counted from 1. Long names are cut to fit the
        // buffer.
        if (macro && (int)i < macro->argCount && macro->argNames[i])
            snprintf(message, sizeof message, "A carriage return or line feed appears in argument \"%s\".",
                     macro->argNames[i]);
        else
            snprintf(message, sizeof message, "A carriage return or line feed appears in argument %d.", (int)i + 1);
        errors.push_back({message, this});
    }
    return errors.size() > before;
}

// Fills up with empty strings until `index` exists: index 2 in an empty list makes three
// arguments. Adding may move the strings, so references taken earlier do not survive this call.
void MdsMacroCall::ensureArgument(int index)
{
    while ((int)arguments.size() <= index)
        arguments.emplace_back();
}

// MdsTextLine, MdsComment --------------------------------------------------------------

void MdsTextLine::read(MacroDataSheet*, Sheet* context)
{
    int ended = context->io.lastChar;
    if (ended == -5) {
        text = "\"" + text + "\"";
    } else if (!text.empty() && (ended == '\t' || ended == ' ')) {
        text += (char)ended;
    }
    // A word that ended at a comment, a line end or the end of the file ended the line.
    if (ended == -1 || ended == -2)
        return;
    readContinuedLine(context, text);
}

void MdsTextLine::write(MacroDataSheet*, Sheet* context)
{
    line = context->io.line + 1;
    // In a data sheet's own file no word wraps: the line goes out whole.
    if ((context->flags & SHEET_WRITING_MDS) && !isBinarySheet(context)) {
        LineText& out = rawLineStart(depth + 1, "textline ");
        // Measured with strlen and not size(), so the text stops at a zero byte just as it does in
        // the branch below, which passes a C string.
        out.add(text.c_str(), strlen(text.c_str()));
        out.add("\r\n", 2);
        check(writeRawTextBytes(context, out.bytes.data(), out.size));
        context->io.column = 0;
        return;
    }
    writeIndent(context, depth + 1);
    check(writeSheetKeyword(context, KW_textline));
    check(writeRawText(context, text.c_str()));
    writeLineEnd(context);
}

void MdsComment::read(MacroDataSheet*, Sheet* context) { text = readStringOrThrow(context); }

void MdsComment::write(MacroDataSheet*, Sheet* context)
{
    line = context->io.line + 1;
    if ((context->flags & SHEET_WRITING_MDS) && !isBinarySheet(context)) {
        // No word wraps in a data sheet's own file: the indent and keyword go as one.
        LineText& out = rawLineStart(depth, "comment ");
        check(writeRawTextBytes(context, out.bytes.data(), out.size));
    } else {
        writeIndent(context, depth);
        check(writeSheetKeyword(context, KW_comment));
    }
    check(writeSheetString(context, text.c_str()));
    writeLineEnd(context);
}

// MdsOption ----------------------------------------------------------------------------

MdsOption::MdsOption(MacroDataSheet* editor, int depth) : MdsElement(kMdsOption, depth), editor(editor)
{
    // The destructor frees the option's fields even if readOption threw halfway or was not called,
    // so they must start out as zeros.
    memset(&option, 0, sizeof option);
}

MdsOption::~MdsOption() { freeOptionLeafFields(&option); }

// The loop over an opt block has already taken the option's keyword, which this signature cannot
// pass on; options are read through readOption instead.
void MdsOption::read(MacroDataSheet*, Sheet*) { throw kMdsReadError; }

void MdsOption::readOption(Sheet* context, int keyword)
{
    if (!readOptionLeaf(context, keyword, &option, 0))
        throw kMdsReadError;
    // Made only after a successful read. Code that changes `option` later has to call this itself,
    // or the list shows the old text.
    refreshDisplayText();
}

void MdsOption::write(MacroDataSheet*, Sheet* context)
{
    line = context->io.line + 1;
    if ((context->flags & SHEET_WRITING_MDS) && !isBinarySheet(context)) {
        // No word wraps in a data sheet's own file: the indent and keyword go as one.
        LineText& out = rawLineStart(depth + 1, "opt ");
        check(writeRawTextBytes(context, out.bytes.data(), out.size));
    } else {
        writeIndent(context, depth + 1);
        check(writeSheetKeyword(context, KW_opt));
    }
    // Each option closes its own block on the same line, so an opt block that was read with three
    // options is written as three blocks.
    check(writeOptionLeaf(context, &option));
    check(writeSheetKeyword(context, KW_end));
    writeLineEnd(context);
}

void MdsOption::refreshDisplayText()
{
    char line[257];
    // Without a hook, or with one that writes nothing, the display text becomes empty instead of
    // uninitialised bytes.
    line[0] = '\0';
    if (modelHooks.formatOptionLine)
        modelHooks.formatOptionLine(&option, line, sizeof line);
    displayText = line;
}

// MdsDefine ----------------------------------------------------------------------------

void MdsDefine::read(Sheet* context)
{
    name = readStringOrThrow(context);
    value.clear();
    int ended = context->io.lastChar;
    // The line ended right after the name: the value stays empty, and reading on would take the
    // next line for it.
    if (ended == -2)
        return;
    if (ended == -1)
        throw kMdsReadError;
    int c = readRawSheetChar(context);
    while (c == ' ' || c == '\t')
        c = readRawSheetChar(context);
    for (; c >= 0 && c != '\r' && c != '\n'; c = readRawSheetChar(context))
        value += (char)c;
    // The value needs a line end; the end of the file inside it is an error here, unlike in the
    // define branch of MdsMacroCall::read.
    if (c < 0)
        throw kMdsReadError;
    if (c == '\r') {
        c = readRawSheetChar(context);
        if (c >= 0 && c != '\n')
            unreadSheetChar(context, c);
    }
}

void MdsDefine::write(Sheet* context) const
{
    check(writeRawText(context, "$$define "));
    check(writeRawText(context, name.c_str()));
    check(putSheetByte(context, ' '));
    // Written without quotes or escapes, matching read, which takes the characters up to the line
    // end literally. A value that contained a line end would be cut there on the next read.
    check(writeRawText(context, value.c_str()));
    writeLineEnd(context);
}
