/*
 * Turns macro bodies, call arguments and loop pieces into text in the output buffer held by
 * MacroInput. handleMacroDirective takes a directive word and passes a word it does not know to
 * callMacro, which collects the arguments and starts expandMacro. That walks the body, copies
 * plain runs, and at a '$' goes on to expandNamedReference, runInlineDirective or
 * handleMacroDirective, which may lead back into expandMacro. Nested expansions share the frame
 * stack, the output and the single pushed-back character: an expansion begun at depth 0 empties
 * the output, deeper ones append to it. Failure is -1 and is handed up through the callers.
 */
#include "model/macroexpand.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lang/regex.h"
#include "model/charbuffer.h"
#include "model/macroargtype.h"
#include "model/macrodefine.h"
#include "model/macrodirectives.h"
#include "resources/resource.h"
#include "services/strutil.h"

// expandArgumentReferences raises this on entry and lowers it on each of its return paths, so a
// failed call leaves it as it was.
int macroArgumentNesting = 0;

namespace {

// Ten passes may be nested and the eleventh fails. This is what stops a define whose text refers
// to itself.
const int kMaxArgumentNesting = 10;

// The minimum of 2 keeps a lone quote from serving as both the opening and the closing one. Just
// the two ends are looked at.
bool isQuotedText(const char* text, size_t length) { return length >= 2 && text[0] == '"' && text[length - 1] == '"'; }

bool isReferenceNameChar(int c) { return c == '_' || isMacroWordChar(c); }

// Replaces the $(name) references of a call argument by what they stand for, and scans
// the result again while references were replaced.
int expandArgumentReferences(MacroInput* mi, const std::string& text, std::string& out)
{
    if (++macroArgumentNesting > kMaxArgumentNesting) {
        reportMacroError(mi, "Too many levels of simple macro recursion: %s", text.c_str());
        macroArgumentNesting--;
        return -1;
    }
    // The result is built apart from `out`, which stays untouched when a reference fails.
    std::string result;
    bool replaced = false;
    size_t i = 0, n = text.size();
    while (i < n) {
        // A '$' without '(' after it is plain text, also as the last character; the bounds test
        // has to come before text[i + 1].
        if (text[i] != '$' || i + 1 >= n || text[i + 1] != '(') {
            result += text[i++];
            continue;
        }
        size_t j = i + 2;
        std::string name;
        while (j < n && isReferenceNameChar((unsigned char)text[j])) {
            // Characters beyond the size limit are dropped but still stepped over, so that the
            // scan reaches the ')' after a long name.
            if (name.size() < kMacroNameSize - 1)
                name += text[j];
            j++;
        }
        bool found;
        // The name is looked up before the ')' is checked, so an unknown name without a ')' gives
        // the undeclared message.
        const char* value = lookupMacroName(mi, name.c_str(), &found);
        if (!found) {
            reportMacroError(mi, "Undeclared value in macro argument list: %s", name.c_str());
            macroArgumentNesting--;
            return -1;
        }
        if (j >= n || text[j] != ')') {
            reportMacroError(mi, "Missing ')' in macro argument list after %s", name.c_str());
            macroArgumentNesting--;
            return -1;
        }
        if (!value)
            value = "";
        // A quoted value loses its outer quotes, so that it fits into an argument with quotes of
        // its own: where n stands for "b", the argument "a$(n)c" becomes "abc".
        size_t length = strlen(value);
        if (isQuotedText(value, length))
            result.append(value + 1, length - 2);
        else
            result.append(value, length);
        replaced = true;
        i = j + 1;
        // Values that reference each other many times over would grow without end.
        if (result.size() > (size_t)kMaxMacroOutput) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            macroArgumentNesting--;
            return -1;
        }
    }
    // The whole result is scanned again, because an inserted value may hold references itself. A
    // pass that replaces nothing ends the recursion and delivers the text.
    int r = 0;
    if (replaced)
        r = expandArgumentReferences(mi, result, out);
    else
        out.swap(result);
    macroArgumentNesting--;
    return r;
}

// What expandMacro makes of a body without '$' (pushback empty, depth below the limit).
int appendPlainExpansion(MacroInput* mi, const char* text, int length)
{
    // expandNamedReference comes here only with nothing pushed back and room for another frame. A
    // pushed-back character would have to be read before the value, and at the depth limit
    // expandMacro must report the error.
    if (ensureMacroOutput(mi) < 0)
        return -1;
    if (mi->depth == 0)
        mi->outputLength = 0;
    mi->output[mi->outputLength] = '\0';
    if (appendMacroOutput(mi, text, length) < 0)
        return -1;
    // Set after the append, so that it is right even if the append moved the buffer.
    mi->outputPos = mi->output;
    return 0;
}

// The rest of a reference when the text at hand (the innermost frame's, else the
// source's span) holds it whole: it is taken and true returned. Otherwise nothing is
// taken, and the reference is read character by character with the messages that go
// with it.
bool takeWholeReference(MacroInput* mi, char* name, int size)
{
    // A pushed-back character comes before the text at hand; scanning the text directly would pass
    // it over.
    if (mi->pushback)
        return false;
    if (mi->depth > 0) {
        ExpansionFrame& frame = mi->frames[mi->depth - 1];
        // The null end goes with a frame's text, which ends at a zero; the source's span below has
        // an end pointer instead.
        const unsigned char* q = scanWholeReference(reinterpret_cast<const unsigned char*>(frame.position), nullptr,
                                                    name, size);
        if (!q)
            return false;
        frame.position = reinterpret_cast<const char*>(q);
        return true;
    }
    if (mi->include || mi->sourceSpan.next >= mi->sourceSpan.end)
        return false;
    const unsigned char* q = scanWholeReference(mi->sourceSpan.next, mi->sourceSpan.end, name, size);
    if (!q)
        return false;
    mi->sourceSpan.next = q;
    return true;
}

// What the expansion of a reference does once the name and what it stands for are known.
// `scan` is scanMacroText of the value when known, else -1.
int expandNamedReference(MacroInput* mi, const char* macroName, const char* name, const char* value, bool found,
                         bool literal, int active, int inQuotes, int scan);

}   // namespace

int ensureMacroOutput(MacroInput* mi)
{
    // An existing buffer is kept with its contents, which lets nested expansions call this freely.
    if (mi->output)
        return 0;
    mi->output = static_cast<char*>(malloc(256));
    if (!mi->output) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return -1;
    }
    mi->outputCapacity = 256;
    mi->outputLength = 0;
    mi->output[0] = '\0';
    mi->outputPos = mi->output;
    return 0;
}

int expandMacro(MacroInput* mi, MacroDefinition* def, char** arguments, int inQuotes, const int* argumentScans)
{
    if (ensureMacroOutput(mi) < 0)
        return -1;
    // Depth 0 means that no other expansion is running. A nested one must leave the output alone,
    // as its callers have already written to it.
    if (mi->depth == 0) {
        mi->outputLength = 0;
        mi->output[0] = '\0';
        mi->outputPos = mi->output;
    }
    // For a loop, expandRepeat pushes the frame, rewinds its position for each piece and pops it,
    // so none of this is done here.
    bool loop = def->kind == kMacroLoopKind;   // its frame was pushed by $$repeat
    if (!loop) {
        if (mi->depth >= kMaxMacroDepth) {
            reportMacroError(mi, "Too many levels of macro nesting while expanding %s (called from %s)", def->name,
                             innermostMacroName(mi));
            return -1;
        }
        // The frame borrows the definition, arguments, scans and body; the caller must keep them
        // alive until this call returns.
        ExpansionFrame& pushed = mi->frames[mi->depth++];
        pushed.definition = def;
        pushed.arguments = arguments;
        pushed.argumentScans = argumentScans;
        pushed.position = def->body ? def->body : "";
    }
    ExpansionFrame* frame = &mi->frames[mi->depth - 1];
    const int frameDepth = mi->depth;

    // The conditional state belongs to this one call, so a conditional has to be closed in the
    // body that opened it, and in a loop within the same round.
    MacroConditions cond;
    memset(&cond, 0, sizeof cond);
    cond.active[0] = 1;
    // The character before the current one, kept so that the quote in \" does not switch inQuotes.
    int previous = 0;
    int result = 0;
    for (;;) {
        int c;
        bool fromFrame = false;
        // A pushed-back character is read before the frame's text. It leaves fromFrame false,
        // because the notes and the run copying below need a character that lies just before
        // frame->position.
        if (mi->pushback) {
            c = mi->pushback;
            mi->pushback = 0;
        } else {
            c = (unsigned char)*frame->position;
            if (c) {
                frame->position++;
                fromFrame = true;
            }
        }
        if (c <= 0) {
            mi->output[mi->outputLength] = '\0';
            mi->outputPos = mi->output;
            // A conditional left open fails the expansion, although its text has already been
            // appended.
            if (cond.level > 0) {
                showMessageId(MB_ICONHAND, IDS_MACRO_ENDIF_MISSING, def->name, mi->line);
                result = -1;
            }
            break;
        }
        if (c == '$') {
            // A reference noted with the definition: what reading and looking it up would
            // find, taken from the note.
            if (fromFrame && def->bodyNotes && *frame->position == '(') {
                // Notes are found by the offset of the '$' in the body. The position is already
                // one past it: for a '$' at offset 7 the position is 8, and 8 - 1 gives 7.
                const ReferenceSite* site = def->bodyNotes->find((int)(frame->position - 1 - def->body));
                if (site) {
                    frame->position = def->body + site->end;
                    const char* value = nullptr;
                    bool found = true, literal = false;
                    int scan = -1;
                    // An argument is noted by its index. Other names are looked up as defines now,
                    // so a define changed since the body was noted gives its present text.
                    if (site->argument >= 0) {
                        literal = def->argTypes[site->argument] == kArgLiteral;
                        // An argument left out of the call is null here while `found` stays true:
                        // it expands to nothing instead of giving an error.
                        value = frame->arguments ? frame->arguments[site->argument] : nullptr;
                        if (value && frame->argumentScans)
                            scan = frame->argumentScans[site->argument];
                    } else if (MacroDefine* define = findDefine(mi, site->name)) {
                        value = define->text;
                        scan = define->scan;
                    } else {
                        found = false;
                    }
                    if (expandNamedReference(mi, def->name, site->name, value, found, literal, cond.active[cond.level],
                                             inQuotes, scan) < 0) {
                        result = -1;
                        break;
                    }
                    continue;
                }
            }
            // A directive or call noted with the definition: its name as reading it would
            // find it, the character after it pushed back.
            if (fromFrame && def->bodyNotes && *frame->position == '$') {
                const DirectiveSite* site = def->bodyNotes->findDirective((int)(frame->position - 1 - def->body));
                if (site) {
                    const char* after = def->body + site->after;
                    // At the end of the body the position stays on the zero and the pushback
                    // becomes 0, which means none. Otherwise the character is pushed back and must
                    // not be read again from the frame.
                    frame->position = *after ? after + 1 : after;
                    mi->pushback = (unsigned char)*after;
                    int r;
                    if (site->id < 0) {
                        r = handleMacroDirective(mi, site->name, cond.active[cond.level]);
                    } else if (site->conditionEnd >= 0) {
                        MacroNotedCondition noted{site->expression.c_str(), def->body + site->conditionEnd};
                        r = runInlineDirective(mi, site->id, def, &cond, &inQuotes, &noted);
                    } else {
                        r = runInlineDirective(mi, site->id, def, &cond, &inQuotes);
                    }
                    if (r < 0) {
                        result = -1;
                        break;
                    }
                    continue;
                }
            }
            // Without a note the text after '$' is read through the reader, which also serves a
            // '$' that was itself pushed back.
            int next = readRawMacroChar(mi);
            if (next == '(') {
                if (expandMacroReference(mi, def->name, cond.active[cond.level], inQuotes) < 0) {
                    result = -1;
                    break;
                }
                continue;
            }
            if (next == '$') {
                char name[kMacroNameSize];
                int n = readMacroName(mi, name, sizeof name);
                if (n == 0)
                    showMessageId(MB_ICONHAND, IDS_MACRO_ARG_SYNTAX, def->name, mi->line);
                // Both an empty name and a read error end the expansion; the message above is for
                // the empty name alone.
                if (n <= 0) {
                    result = -1;
                    break;
                }
                int id = lookupInlineDirective(name);
                int r = id >= 0 ? runInlineDirective(mi, id, def, &cond, &inQuotes)
                                : handleMacroDirective(mi, name, cond.active[cond.level]);
                if (r < 0) {
                    result = -1;
                    break;
                }
                continue;
            }
            // A '$' that starts nothing falls through and is output as text below, while the
            // character after it waits for the next round.
            if (next > 0)
                mi->pushback = next;
        } else if (fromFrame) {
            // A run of characters up to the next '$' is copied at once; its quotes
            // open and close as they would one at a time.
            const char* start = frame->position - 1;
            const char* p = start;
            if (const MacroBodyNotes* notes = def->bodyNotes) {
                // The run's end and quotes as noted; its first quote depends on what
                // came before it.
                int at = (int)(start - def->body);
                int end = notes->runEnds[at];
                // Counts the run's unescaped quotes. For the run "a" with its quotes, at offsets 0
                // to 2 and not after a backslash, the first quote gives 1 and quotesBefore[3] -
                // quotesBefore[1] gives 2 - 1 = 1. The total of 2 leaves inQuotes as it was.
                int quotes = (c == '"' && previous != '\\') + notes->quotesBefore[end] - notes->quotesBefore[at + 1];
                // An odd number of quotes flips the state; an even number keeps it, reduced to 0
                // or 1.
                if (quotes > 0)
                    inQuotes = quotes % 2 ? !inQuotes : inQuotes != 0;
                p = def->body + end;
                previous = (unsigned char)p[-1];
            } else {
                // Without notes the same two results, the quote state and the last character, are
                // found by walking the run.
                int prior = previous;
                for (; *p && *p != '$'; p++) {
                    if (*p == '"' && prior != '\\')
                        inQuotes = !inQuotes;
                    prior = (unsigned char)*p;
                }
                previous = prior;
            }
            frame->position = p;
            // In an inactive branch only the copying is left out. Quotes and the previous
            // character are tracked above all the same, so skipped text also affects inQuotes.
            if (cond.active[cond.level] && appendMacroOutput(mi, start, (int)(p - start)) < 0) {
                result = -1;
                break;
            }
            continue;
        }
        // Pushed-back characters and a lone '$' get here, one at a time, with the same quote rule
        // as a run.
        if (c == '"' && previous != '\\')
            inQuotes = !inQuotes;
        previous = c;
        if (cond.active[cond.level] && appendMacroChar(mi, (char)c) < 0) {
            result = -1;
            break;
        }
    }
    // The depth is set from the saved value instead of being counted down, so this frame and
    // whatever lies above it are gone after failures too.
    if (!loop)
        mi->depth = frameDepth - 1;
    return result;
}

int expandMacroReference(MacroInput* mi, const char* macroName, int active, int inQuotes)
{
    char name[128];
    // The "$(" has been read already. When the quick way fails it has taken nothing, so reading by
    // character starts at the same place and can give the exact message.
    if (!takeWholeReference(mi, name, sizeof name)) {
        int n = readMacroName(mi, name, sizeof name);
        if (n < 0)
            return -1;
        if (n == 0) {
            reportMacroError(mi, "No define name found: %s, line %d", macroName, mi->line);
            return -1;
        }
        if (readRawMacroChar(mi) != ')') {
            reportMacroError(mi, "')' missing in %s after $(%s), line %d", macroName, name, mi->line);
            return -1;
        }
    }
    bool found, literal;
    const char* value = lookupMacroName(mi, name, &found, &literal);
    // The -1 says that the value has not been scanned; expandNamedReference then measures it and
    // looks for '$' itself.
    return expandNamedReference(mi, macroName, name, value, found, literal, active, inQuotes, -1);
}

namespace {

int expandNamedReference(MacroInput* mi, const char* macroName, const char* name, const char* value, bool found,
                         bool literal, int active, int inQuotes, int scan)
{
    // In an inactive branch an unknown name is accepted silently; its characters have been
    // consumed by then, so reading goes on after the reference.
    if (active && !found) {
        showMessageId(MB_ICONHAND, IDS_MACRO_UNKNOWN_ARG, macroName, name, mi->line);
        return -1;
    }
    if (!active || !value || !*value)
        return 0;
    // The length, and whether a '$' may make the value more than itself.
    bool hasDollar;
    size_t length;
    if (scan >= 0) {
        // A scan holds the length shifted left by one, with bit 0 set when there is a '$': "ab"
        // without its quotes is 4, a$ is 5.
        length = (size_t)(scan >> 1);
        hasDollar = scan & 1;
    } else {
        hasDollar = false;
        const char* valueEnd = value;
        for (; *valueEnd; valueEnd++)
            hasDollar |= *valueEnd == '$';
        length = valueEnd - value;
    }
    // A literal argument is appended without being expanded, so a '$' in it stays a '$'.
    if (literal) {
        std::string text;
        if (isQuotedText(value, length)) {
            for (size_t i = 1; i + 1 < length; i++) {
                if (value[i] == '\\' && value[i + 1] == '"' && i + 2 < length)
                    continue;   // the backslash of \" goes
                text += value[i];
            }
        } else {
            text.assign(value, length);
        }
        return appendMacroOutput(mi, text.data(), (int)text.size());
    }
    // The value is expanded as a body of its own with the arguments of the innermost
    // frame; a copy, as a directive inside it may change the define it came from.
    const char* start = value;
    // Within quotes the value's own quotes would close the surrounding text: with n standing for
    // "b", the body "a$(n)" has to give "ab".
    if (inQuotes && isQuotedText(value, length)) {
        start++;
        length -= 2;
    }
    // Most values hold no directive or reference: expanded, they are themselves.
    if (!mi->pushback && mi->depth < kMaxMacroDepth && !hasDollar)
        return appendPlainExpansion(mi, start, (int)length);
    // Short values are copied on the stack: most are a word or two.
    char small[256];
    std::string large;
    char* body = small;
    // The strict comparison leaves room for the zero: 255 characters fit into the array, 256 go
    // into the string.
    if (length < sizeof small) {
        memcpy(small, start, length);
        small[length] = '\0';
    } else {
        large.assign(start, length);
        body = &large[0];
    }
    MacroDefinition temp;
    // Zeroing leaves bodyNotes null, so expandMacro reads this body without notes; the notes of
    // another body would have the wrong offsets.
    memset(&temp, 0, sizeof temp);
    copyBounded(temp.name, name, kMacroNameSize);
    char** arguments = nullptr;
    // The value sees the names and arguments of the macro being expanded, so a define's text may
    // refer to an argument of the macro that uses it.
    if (MacroDefinition* inner = innermostDefinition(mi)) {
        temp.argCount = inner->argCount;
        memcpy(temp.argNames, inner->argNames, sizeof temp.argNames);
        arguments = mi->frames[mi->depth - 1].arguments;
    }
    // temp and the copied text are locals that the new frame points to; they last until
    // expandMacro returns.
    temp.body = body;
    return expandMacro(mi, &temp, arguments, inQuotes);
}

// The texts of a call's arguments one after another, each closed by a zero; on the stack
// unless they are long. The texts stay where they are once collected.
class ArgumentTexts {
public:
    ArgumentTexts() = default;
    // A copy would take over data_, which may point into the local_ array of the other object.
    ArgumentTexts(const ArgumentTexts&) = delete;
    ArgumentTexts& operator=(const ArgumentTexts&) = delete;

    void add(char c)
    {
        if (size_ == capacity_)
            grow(1);
        data_[size_++] = c;
    }
    void add(const char* chars, size_t count)
    {
        if (capacity_ - size_ < count)
            grow(count);
        // The space was ensured above, so the characters can be written straight behind those
        // already held.
        copyMacroChars(data_ + size_, chars, (int)count);
        size_ += count;
    }
    // The argument being collected, from its first character.
    const char* current() const { return data_ + start_; }
    size_t currentLength() const { return size_ - start_; }
    void replaceCurrent(const std::string& text)
    {
        // Going back to the start of the current argument drops its old text and leaves the
        // finished ones before it untouched.
        size_ = start_;
        add(text.data(), text.size());
    }
    bool currentHas(const char* what) const
    {
        size_t n = strlen(what);
        // The search begins at the current argument, so a match in an earlier one does not count.
        for (size_t i = start_; i + n <= size_; i++)
            if (memcmp(data_ + i, what, n) == 0)
                return true;
        return false;
    }
    // Closes the argument being collected and starts the next.
    void finish()
    {
        // The length is taken before the zero is added and so leaves it out. The caller must make
        // sure that count_ is below kMaxMacroArgs, as there is no check here.
        lengths_[count_] = size_ - start_;
        starts_[count_++] = start_;
        add('\0');
        start_ = size_;
    }
    int count() const { return count_; }
    size_t length(int i) const { return lengths_[i]; }
    // The pointer holds until the texts grow again, so it should be taken after the last argument
    // has been added.
    char* text(int i) { return data_ + starts_[i]; }

private:
    void grow(size_t more)
    {
        // Doubling is enough for small additions (512 becomes 1024), while a long run sets the
        // size itself: 500 characters held and 2000 more give 2500.
        size_t capacity = std::max(capacity_ * 2, size_ + more);
        std::unique_ptr<char[]> grown(new char[capacity]);
        memcpy(grown.get(), data_, size_);
        // The old block is released by this move, so the texts must have been copied before it.
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ = capacity;
    }

    char local_[512];
    std::unique_ptr<char[]> heap_;
    // Starts on the array inside the object and moves to the heap at the first growth. Arguments
    // are recorded as offsets from it, which stay right when it changes.
    char* data_ = local_;
    size_t capacity_ = sizeof local_;
    size_t size_ = 0;
    size_t start_ = 0;
    int count_ = 0;
    size_t starts_[kMaxMacroArgs];
    size_t lengths_[kMaxMacroArgs];
};

}   // namespace

int callMacro(MacroInput* mi, const char* name, int c, int active)
{
    MacroDefinition* def = findMacro(mi, name);
    if (!def) {
        showMessageId(MB_ICONHAND, IDS_MACRO_UNDEFINED, name, mi->line);
        return -1;
    }
    // The character after the name selects the form: after a tab the arguments are separated by
    // tabs and end at a carriage return; otherwise they stand in parentheses, separated by commas.
    const bool tabForm = c == '\t';
    int separator = '\t', closing = '\r';
    if (!tabForm) {
        bool ended;
        c = skipMacroSpace(mi, c, &ended);
        if (ended)
            return -1;
        if (c != '(') {
            reportMacroError(mi, "Macro invocation %s must be followed by '(' or tab (line %d)", def->name, mi->line);
            return -1;
        }
        separator = ',';
        closing = ')';
    }
    // The tab form skips blanks alone, since a tab separates the arguments there and a carriage
    // return ends the call.
    auto skipAround = [&](int ch) {
        if (tabForm)
            while (ch == ' ')
                ch = readRawMacroChar(mi);
        else
            while (isMacroSpace(ch))
                ch = readRawMacroChar(mi);
        return ch;
    };
    auto prematureEnd = [&]() {
        showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, def->name, mi->line);
        return -1;
    };

    ArgumentTexts args;
    auto addRun = [&](const char* chars, size_t count) { args.add(chars, count); };
    c = skipAround(readRawMacroChar(mi));
    while (c != closing) {
        if (c <= 0)
            return prematureEnd();
        // Tested before an argument is collected, which keeps finish() within its arrays.
        if (args.count() == kMaxMacroArgs) {
            showMessageId(MB_ICONHAND, IDS_MACRO_ARG_COUNT, def->name, mi->line);
            return -1;
        }
        // `marked` says that the collected text holds a "$(" to be replaced before the call;
        // `plain` says that the text up to the separator is still to be read.
        bool marked = false;
        bool plain = true;
        if (c == '"') {
            plain = false;
            // The quotes stay part of the argument. expandNamedReference takes them off later
            // where the place of use asks for it.
            args.add('"');
            int previous = '"';
            for (;;) {
                // The characters before the next quote come as a run.
                takeRawMacroRun(mi, '"', '"', [&](const char* chars, size_t count) {
                    args.add(chars, count);
                    // The last character of the run decides whether the quote after it is escaped,
                    // so separators and \" may stand inside a quoted argument.
                    previous = (unsigned char)chars[count - 1];
                });
                c = readRawMacroChar(mi);
                if (c <= 0)
                    return prematureEnd();
                args.add((char)c);
                if (c == '"' && previous != '\\')
                    break;
                previous = c;
            }
            marked = args.currentHas("$(");
            c = readRawMacroChar(mi);
        } else if (c == '$') {
            int next = readRawMacroChar(mi);
            if (next == '(') {
                plain = false;
                char ref[kMacroNameSize];
                if (readMacroName(mi, ref, sizeof ref) < 0)
                    return -1;
                bool found;
                // An argument that starts with a reference gets the value at the time of the call,
                // with any outer quotes still on.
                const char* value = lookupMacroName(mi, ref, &found);
                if (!found) {
                    reportMacroError(mi, "Undeclared value in macro argument list: %s", ref);
                    return -1;
                }
                if (readRawMacroChar(mi) != ')') {
                    reportMacroError(mi, "Missing ')' in macro argument list after %s", ref);
                    return -1;
                }
                if (value)
                    args.add(value, strlen(value));
                // The value may hold references in turn, and those are replaced below.
                marked = args.currentHas("$(");
                c = readRawMacroChar(mi);
            } else {
                // Here the '$' is ordinary text; the character after it becomes the current one
                // and plain collection goes on from there.
                args.add('$');
                c = next;
            }
        }
        if (plain) {
            // The first separator or closing character ends a plain argument, even after an
            // opening parenthesis, and blanks before it are kept. A "$(" met on the way is not
            // replaced here; it stays in the text and is dealt with where the argument is used.
            while (c != separator && c != closing) {
                if (c <= 0)
                    return prematureEnd();
                args.add((char)c);
                takeRawMacroRun(mi, (unsigned char)separator, (unsigned char)closing, addRun);
                c = readRawMacroChar(mi);
            }
        }
        if (marked) {
            std::string expanded;
            if (expandArgumentReferences(mi, std::string(args.current(), args.currentLength()), expanded) < 0)
                return -1;
            args.replaceCurrent(expanded);
        }
        args.finish();
        c = skipAround(c);
        // After a separator the next argument begins at once, so in (a,,b) the second pass finds a
        // separator immediately and records an empty argument.
        if (c == separator)
            c = skipAround(readRawMacroChar(mi));
        else if (c != closing && c > 0)
            showMessageId(MB_ICONHAND, IDS_MACRO_SYNTAX, def->name, mi->line);
    }

    int argCount = args.count();
    // Empty arguments at the end are not counted, so (a,,) is accepted by a macro with one
    // argument. Empty ones in the middle keep their place.
    while (argCount > 0 && args.length(argCount - 1) == 0)
        argCount--;
    if (argCount > def->argCount) {
        showMessageId(MB_ICONHAND, IDS_MACRO_ARG_COUNT, def->name, mi->line);
        return -1;
    }
    // In an inactive branch the call has been read and checked in full, which puts the input
    // behind it, but it adds no text.
    if (!active)
        return 0;
    // The frame's argument texts are the collected texts themselves; they live until the
    // expansion has ended.
    char* argv[kMaxMacroArgs] = {};
    // Entries from argCount on stay unset. expandMacro reads a scan only when the argument's
    // pointer is not null, and argv is null there.
    int scans[kMaxMacroArgs];
    for (int i = 0; i < argCount; i++) {
        argv[i] = args.text(i);
        scans[i] = scanMacroText(argv[i], args.length(i));
    }
    // A call starts outside quotes, whatever surrounds it. Without declared arguments the frame
    // gets null, which expandMacro accepts.
    return def->argCount > 0 ? expandMacro(mi, def, argv, 0, scans) : expandMacro(mi, def, nullptr, 0);
}

int handleMacroDirective(MacroInput* mi, const char* word, int active)
{
    char wordBuffer[kMacroNameSize];
    int c;
    // Without a word the name is read here. With one, the character after it was pushed back by
    // the reader and is taken over; a blank stands in if there is none.
    if (!word) {
        bool ended;
        c = skipMacroSpace(mi, readRawMacroChar(mi), &ended);
        if (ended || c <= 0)
            return -1;
        c = readMacroWord(mi, c, wordBuffer, ended);
        if (ended)
            return -1;
        word = wordBuffer;
    } else {
        c = mi->pushback ? mi->pushback : ' ';
        mi->pushback = 0;
    }
    // The built-in words are tested first, so a macro that bears one of these names is not reached
    // from here.
    if (macroNamesEqual(word, "macro")) {
        // Any running expansion counts, including that of a loop body or of a define's text.
        if (mi->depth > 0) {
            reportMacroError(mi, "%s may not be nested inside a macro", word);
            return -1;
        }
        return defineMacro(mi, c);
    }
    if (macroNamesEqual(word, "include"))
        return includeFile(mi, c, active);
    if (macroNamesEqual(word, "define"))
        return readDefine(mi, c, active);
    if (macroNamesEqual(word, "repeat")) {
        // runMacroRepeat reads its own '(' from the input, so the character taken above has to go
        // back.
        if (c > 0)
            mi->pushback = c;
        return runMacroRepeat(mi, 0, active);
    }
    if (macroNamesEqual(word, "argtype"))
        return declareArgType(mi);
    return callMacro(mi, word, c, active);
}

int runInlineDirective(MacroInput* mi, int id, MacroDefinition* def, MacroConditions* cond, int* inQuotes,
                       const MacroNotedCondition* noted)
{
    // Read before the directive runs. The conditionals receive `cond` itself and are called in
    // inactive branches too, since a skipped $$if still needs its own $$endif to be matched.
    int active = cond->active[cond->level];
    switch (id) {
    case kElse: return directiveElse(mi, def, cond);
    case kElseIf: return directiveElseIf(mi, def, cond, noted);
    case kEndIf: return directiveEndIf(mi, def, cond);
    case kError: return directiveError(mi, def, active);
    case kExp: return directiveExp(mi, active);
    case kIf: return directiveIf(mi, def, cond, noted);
    case kIfDef: return directiveIfDefined(mi, def, cond, true);
    case kIfNull: return directiveIfDefined(mi, def, cond, false);
    // The loop gets the quote state by value: quotes in its output do not change that of the
    // surrounding body.
    case kRepeat: return runMacroRepeat(mi, *inQuotes, active);
    case kScan: return directiveScan(mi, active);
    case kEval: return directiveEval(mi, active);
    default: return -1;
    }
}

namespace {

const int kLongNameSize = 64;

// --- $$repeat ---

// The loop body up to the matching $$endrepeat (nested loops stay whole).
int collectRepeatBody(MacroInput* mi, CharBuffer* body)
{
    // Counts the inner loops that are open. With one inner loop its $$endrepeat takes 1 to 0 and
    // is stored; the next one gives -1 and ends the body.
    int nesting = 0;
    for (;;) {
        int c = readRawMacroChar(mi);
        if (c <= 0) {
            reportMacroError(mi, "Missing $$endrepeat after $$repeat");
            return -1;
        }
        bool stored;
        if (c != '$') {
            stored = appendCharBufferChar(body, (char)c);
        } else {
            int next = readRawMacroChar(mi);
            if (next <= 0) {
                reportMacroError(mi, "Missing $$endrepeat after $$repeat");
                return -1;
            }
            if (next != '$') {
                // A '$' followed by anything but a second '$' cannot begin a directive, so both
                // characters are stored unexamined.
                char pair[2] = {'$', (char)next};
                stored = appendCharBufferBytes(body, pair, 2);
            } else {
                char word[kLongNameSize];
                int n = 0;
                int letter;
                for (;;) {
                    letter = readRawMacroChar(mi);
                    // Only ASCII letters make up the word, and the limit leaves room for its zero.
                    if (letter <= 0 || letter >= 128 || !isalpha(letter) || n >= kLongNameSize - 1)
                        break;
                    word[n++] = (char)letter;
                    word[n] = '\0';
                    // The word ends as soon as it reads endrepeat, so text may follow directly:
                    // $$endrepeatX closes the loop and X is read next. The 0 says that there is no
                    // character to push back.
                    if (_stricmp(word, "endrepeat") == 0) {
                        letter = 0;
                        break;
                    }
                }
                word[n] = '\0';
                if (letter > 0)
                    mi->pushback = letter;
                if (_stricmp(word, "endrepeat") == 0 && --nesting < 0)
                    return 0;
                if (_stricmp(word, "repeat") == 0)
                    nesting++;
                // Other directives, inner loops included, are stored as written and run when the
                // body is expanded.
                stored = appendCharBufferBytes(body, "$$", 2) && appendCharBufferBytes(body, word, n);
            }
        }
        if (!stored) {
            reportMacroError(mi, "Out of memory in $$repeat.");
            return -1;
        }
    }
}

// The next piece of `text` from `pos`: the text up to the next match of the pattern, or
// the rest. An empty match counts only between two characters, so the split always
// moves on. Returns false after the last piece.
bool nextPiece(Regex& regex, const std::string& text, size_t& pos, bool& done, std::string& piece)
{
    if (done)
        return false;
    // `pos` is where the piece begins and `from` where the search does; they part when an empty
    // match is passed over.
    size_t from = pos;
    RegexMatch match;
    for (;;) {
        if (from > text.size() || !regex.searchFrom(text.c_str(), (int)from, match)) {
            // The rest counts as a piece even when empty: "a,b," split at commas gives a, b and an
            // empty piece.
            piece.assign(text, pos, std::string::npos);
            done = true;
            return true;
        }
        size_t start = match.start[0], end = match.end[0];
        // With the pattern x* on abc the empty match at 0 is passed over and the one at 1 gives a;
        // in the same way b follows, and the match at 3 is refused, so c comes as the rest.
        if (start == end && (start == pos || start >= text.size())) {
            from = start + 1;   // an empty match here would not advance
            continue;
        }
        piece.assign(text, pos, start - pos);
        pos = end;
        return true;
    }
}

int expandRepeat(MacroInput* mi, const std::string& sourceText, const char* variable, const std::string& pattern,
                 const std::string& separator, CharBuffer* body, int inQuotes)
{
    if (ensureMacroOutput(mi) < 0)
        return -1;
    // This has to be done before the frame is pushed: expandMacro then finds a depth above 0 and
    // appends the pieces one after another.
    if (mi->depth == 0) {
        mi->outputLength = 0;
        mi->output[0] = '\0';
        mi->outputPos = mi->output;
    }
    MacroDefinition loop;
    memset(&loop, 0, sizeof loop);
    copyBounded(loop.name, "$$repeat", kMacroNameSize);
    loop.kind = kMacroLoopKind;
    loop.argCount = 1;
    char variableName[kLongNameSize];
    copyBounded(variableName, variable, kLongNameSize);
    loop.argNames[0] = variableName;
    loop.body = getCharBufferText(body);
    char* arguments[1] = {nullptr};
    // There is no depth check here; runMacroRepeat has made sure that a frame is free.
    ExpansionFrame& frame = mi->frames[mi->depth++];
    frame.definition = &loop;
    frame.arguments = arguments;
    frame.argumentScans = nullptr;
    frame.position = loop.body;

    std::string text = sourceText;
    // Otherwise the opening quote would stick to the first piece and the closing one to the last.
    if (isQuoted(text, 2))
        dequote(text);
    int result = 0;
    Regex regex;
    if (!regex.compile(pattern.c_str())) {
        reportMacroError(mi, "Error in $$repeat pattern: %s", pattern.c_str());
        // A bad pattern keeps the loop from running but does not return at once, as the frame
        // still has to be popped.
        result = -1;
    }
    size_t pos = 0;
    bool done = false, first = true;
    std::string piece;
    while (result == 0 && nextPiece(regex, text, pos, done, piece)) {
        // Written before each piece but the first, so that none follows the last.
        if (!first && appendMacroOutput(mi, separator.data(), (int)separator.size()) < 0) {
            result = -1;
            break;
        }
        first = false;
        // Taken anew each time, since assigning a longer piece may move its characters.
        arguments[0] = &piece[0];
        // The previous round left the position at the end of the body, and expandMacro does not
        // rewind a loop.
        mi->frames[mi->depth - 1].position = loop.body;
        result = expandMacro(mi, &loop, arguments, inQuotes);
    }
    mi->depth--;
    // After a failure, too, the output ends in a zero and outputPos points to its start.
    if (mi->output) {
        mi->output[mi->outputLength] = '\0';
        mi->outputPos = mi->output;
    }
    return result;
}

}   // namespace

int runMacroRepeat(MacroInput* mi, int inQuotes, int active)
{
    // Checked before anything is read, because expandMacro does not check the depth for a loop.
    if (mi->depth >= kMaxMacroDepth) {
        reportMacroError(mi, "Too many levels of macro nesting while expanding $$repeat (called from %s)",
                         innermostMacroName(mi));
        return -1;
    }
    bool ended;
    if (nextNonSpace(mi, ended) != '(') {
        if (!ended)
            reportMacroError(mi, "Missing ( after $$repeat.");
        return -1;
    }
    std::string source;
    int c = nextNonSpace(mi, ended);
    if (ended)
        return -1;
    if (c == '$') {
        char name[kLongNameSize];
        // `ended` is still false from the check above if one of the first two tests fails, so the
        // message is shown then.
        if (readRawMacroChar(mi) != '(' || readMacroName(mi, name, sizeof name) < 0 || nextNonSpace(mi, ended) != ')') {
            if (!ended)
                reportMacroError(mi, "$$repeat requires string or $(varname) reference as first argument.");
            return -1;
        }
        if (nextNonSpace(mi, ended) != ',') {
            if (!ended)
                reportMacroError(mi, "Comma missing after first argument of $$repeat.");
            return -1;
        }
        bool found;
        const char* value = lookupMacroName(mi, name, &found);
        if (!found) {
            reportMacroError(mi, "The argument for $$repeat %s is not defined.", name);
            return -1;
        }
        // A copy, so a directive in the loop body that changes the define does not alter the text
        // being split.
        source = value ? value : "";
    } else if (c == '"') {
        // The opening quote goes back because the reader expects it. That reader also takes the
        // comma, which the branch above reads for itself.
        mi->pushback = c;
        if (readQuotedDefineString(mi, source, ",") < 0) {
            reportMacroError(mi, "Unable to get string value for $$repeat");
            return -1;
        }
    } else {
        reportMacroError(mi, "$$repeat requires a variable reference $(varname) or string as the first argument.");
        return -1;
    }
    char variable[kLongNameSize];
    int n = readMacroName(mi, variable, sizeof variable);
    if (n < 0)
        return -1;
    if (nextNonSpace(mi, ended) != ',') {
        if (!ended)
            reportMacroError(mi, "Unable to get argument for $$repeat.");
        return -1;
    }
    std::string pattern, separator;
    // The character returned tells whether a separator follows; after ')' it stays empty and the
    // pieces are joined directly.
    c = readQuotedDefineString(mi, pattern, ",)");
    if (c < 0) {
        reportMacroError(mi, "Unable to get pattern for $$repeat");
        return -1;
    }
    if (c == ',' && readQuotedDefineString(mi, separator, ")") < 0) {
        reportMacroError(mi, "Unable to get separator for $$repeat");
        return -1;
    }
    CharBuffer* body = newCharBuffer(nullptr);
    if (!body) {
        reportMacroError(mi, "Out of memory in $$repeat.");
        return -1;
    }
    // The body is collected in an inactive branch too, since the input has to move past the
    // matching $$endrepeat.
    int result = collectRepeatBody(mi, body);
    if (result == 0 && active)
        result = expandRepeat(mi, source, variable, pattern, separator, body, inQuotes);
    // The loop's definition points into this buffer, so it is freed after the expansion, whether
    // that succeeded or not.
    freeCharBuffer(body);
    return result;
}
