#include "lang/regex.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "resource.h"
#include "services/messages.h"

namespace {

using uchar = unsigned char;

std::string lastError;

void reportError(const char* message)
{
    lastError = message;
    regerror(message);
}

// Characters that end a run of ordinary characters.
const char metaCharacters[] = "^$.[()|?+*\\";

bool isRepeat(char c) { return c == '*' || c == '+' || c == '?'; }

// Flags a compiled piece carries upward.
enum : int {
    flagWorst = 0,        // nothing known
    flagHasWidth = 1,     // never matches the empty text
    flagSimple = 2,       // one character: fit for regStar and regPlus
    flagStartsStar = 4,   // starts with '*' or '+': may match in several ways
};

int opcode(const uchar* node) { return node[0]; }
const uchar* operand(const uchar* node) { return node + 3; }
const char* operandText(const uchar* node) { return reinterpret_cast<const char*>(node + 3); }

const uchar* nextNode(const uchar* node)
{
    int offset = (node[1] << 8) | node[2];
    if (offset == 0)
        return nullptr;
    return opcode(node) == regBack ? node - offset : node + offset;
}

// Two passes over the pattern: the first only counts the bytes the program needs,
// the second writes it into a block of that size.
class Compiler {
public:
    explicit Compiler(const char* pattern) : pattern_(pattern) {}

    // Runs one pass writing to `code` (null: measuring). Returns false after an error.
    bool pass(uchar* code, int& flags)
    {
        parse_ = pattern_;
        groups_ = 1;
        size_ = 0;
        code_ = code;
        base_ = code;
        emit(regexMagic);
        return parseAlternatives(false, flags) != noNode;
    }
    long size() const { return size_; }

private:
    static constexpr long noNode = -1;

    const char* pattern_;
    const char* parse_ = nullptr;
    int groups_ = 1;
    long size_ = 0;
    uchar* code_ = nullptr;   // next byte to write; null while measuring
    uchar* base_ = nullptr;

    bool measuring() const { return base_ == nullptr; }
    long here() const { return size_; }
    uchar* at(long pos) { return base_ + pos; }

    long fail(const char* message)
    {
        reportError(message);
        return noNode;
    }

    void emit(uchar b)
    {
        if (!measuring())
            *code_++ = b;
        size_++;
    }

    long node(uchar op)
    {
        long pos = here();
        emit(op);
        emit(0);
        emit(0);
        return pos;
    }

    // Puts a node before the operand that starts at `pos`, moving the operand up.
    void insertBefore(uchar op, long pos)
    {
        if (!measuring()) {
            uchar* place = at(pos);
            std::memmove(place + 3, place, (size_t)(code_ - place));
            place[0] = op;
            place[1] = 0;
            place[2] = 0;
            code_ += 3;
        }
        size_ += 3;
    }

    // Points the last node of the chain starting at `pos` to `target`.
    void tail(long pos, long target)
    {
        if (measuring())
            return;
        uchar* scan = at(pos);
        for (;;) {
            const uchar* next = nextNode(scan);
            if (!next)
                break;
            scan = const_cast<uchar*>(next);
        }
        uchar* to = at(target);
        long offset = opcode(scan) == regBack ? scan - to : to - scan;
        scan[1] = (uchar)((offset >> 8) & 0xFF);
        scan[2] = (uchar)(offset & 0xFF);
    }

    // tail() on the operand of a branch node; anything else is left alone.
    void operandTail(long pos, long target)
    {
        if (measuring() || opcode(at(pos)) != regBranch)
            return;
        tail(pos + 3, target);
    }

    // alternatives -> branch { '|' branch }, wrapped in a group when `group` is set
    long parseAlternatives(bool group, int& flags)
    {
        flags = flagHasWidth;
        long start = noNode;
        int number = 0;
        if (group) {
            if (groups_ >= regexGroupCount)
                return fail("too many ()");
            number = groups_++;
            start = node((uchar)(regOpen + number));
        }
        int branchFlags;
        long branch = parseBranch(branchFlags);
        if (branch == noNode)
            return noNode;
        if (start != noNode)
            tail(start, branch);
        else
            start = branch;
        if (!(branchFlags & flagHasWidth))
            flags &= ~flagHasWidth;
        flags |= branchFlags & flagStartsStar;
        while (*parse_ == '|') {
            parse_++;
            branch = parseBranch(branchFlags);
            if (branch == noNode)
                return noNode;
            tail(start, branch);
            if (!(branchFlags & flagHasWidth))
                flags &= ~flagHasWidth;
            flags |= branchFlags & flagStartsStar;
        }
        long ender = node(group ? (uchar)(regClose + number) : (uchar)regEnd);
        tail(start, ender);
        // Every alternative continues after the end of the list.
        if (!measuring()) {
            for (const uchar* scan = at(start); scan; scan = nextNode(scan))
                operandTail(scan - base_, ender);
        }
        if (group) {
            if (*parse_ != ')')
                return fail("unmatched ()");
            parse_++;
        } else if (*parse_ != '\0') {
            return fail(*parse_ == ')' ? "unmatched ()" : "junk on end");
        }
        return start;
    }

    // branch -> piece { piece }
    long parseBranch(int& flags)
    {
        flags = flagWorst;
        long start = node(regBranch);
        long chain = noNode;
        while (*parse_ != '\0' && *parse_ != '|' && *parse_ != ')') {
            int pieceFlags;
            long latest = parsePiece(pieceFlags);
            if (latest == noNode)
                return noNode;
            flags |= pieceFlags & flagHasWidth;
            if (chain == noNode)
                flags |= pieceFlags & flagStartsStar;
            else
                tail(chain, latest);
            chain = latest;
        }
        if (chain == noNode)
            node(regNothing);
        return start;
    }

    // piece -> atom [ '*' | '+' | '?' ]
    long parsePiece(int& flags)
    {
        int atomFlags;
        long atom = parseAtom(atomFlags);
        if (atom == noNode)
            return noNode;
        char op = *parse_;
        if (!isRepeat(op)) {
            flags = atomFlags;
            return atom;
        }
        if (!(atomFlags & flagHasWidth) && op != '?')
            return fail("*+ operand could be empty");
        flags = op != '+' ? (flagWorst | flagStartsStar) : (flagWorst | flagHasWidth);

        if (op == '*' && (atomFlags & flagSimple)) {
            insertBefore(regStar, atom);
        } else if (op == '*') {
            // x* becomes a loop: BRANCH(x BACK) BRANCH(NOTHING)
            insertBefore(regBranch, atom);
            operandTail(atom, node(regBack));
            operandTail(atom, atom);
            tail(atom, node(regBranch));
            tail(atom, node(regNothing));
        } else if (op == '+' && (atomFlags & flagSimple)) {
            insertBefore(regPlus, atom);
        } else if (op == '+') {
            // x+ becomes x BRANCH(BACK to x) BRANCH(NOTHING)
            long next = node(regBranch);
            tail(atom, next);
            tail(node(regBack), atom);
            tail(next, node(regBranch));
            tail(atom, node(regNothing));
        } else {
            // x? becomes BRANCH(x) BRANCH(NOTHING)
            insertBefore(regBranch, atom);
            tail(atom, node(regBranch));
            long next = node(regNothing);
            tail(atom, next);
            operandTail(atom, next);
        }
        parse_++;
        if (isRepeat(*parse_))
            return fail("nested *?+");
        return atom;
    }

    // atom -> '^' | '$' | '.' | '[' set ']' | '(' alternatives ')' | '\' char | ordinary+
    long parseAtom(int& flags)
    {
        flags = flagWorst;
        long ret;
        char c = *parse_++;
        switch (c) {
        case '^': ret = node(regBol); break;
        case '$': ret = node(regEol); break;
        case '.':
            ret = node(regAny);
            flags |= flagHasWidth | flagSimple;
            break;
        case '[':
            ret = parseSet();
            if (ret == noNode)
                return noNode;
            flags |= flagHasWidth | flagSimple;
            break;
        case '(': {
            int groupFlags;
            ret = parseAlternatives(true, groupFlags);
            if (ret == noNode)
                return noNode;
            flags |= groupFlags & (flagHasWidth | flagStartsStar);
            break;
        }
        case '\0':
        case '|':
        case ')': return fail("internal urp");   // the callers stop before these
        case '?':
        case '+':
        case '*': return fail("?+* follows nothing");
        case '\\':
            if (*parse_ == '\0')
                return fail("trailing \\");
            ret = node(regExactly);
            emit((uchar)*parse_++);
            emit(0);
            flags |= flagHasWidth | flagSimple;
            break;
        default: {
            parse_--;
            size_t length = std::strcspn(parse_, metaCharacters);
            if (length == 0)
                return fail("internal disaster");
            // A repetition after a run applies to its last character alone.
            if (length > 1 && isRepeat(parse_[length]))
                length--;
            flags |= flagHasWidth;
            if (length == 1)
                flags |= flagSimple;
            ret = node(regExactly);
            while (length-- > 0)
                emit((uchar)*parse_++);
            emit(0);
            break;
        }
        }
        return ret;
    }

    // set -> [ '^' ] [ ']' | '-' ] { char | char '-' char } ']'   (after the '[')
    long parseSet()
    {
        long ret;
        if (*parse_ == '^') {
            ret = node(regAnyBut);
            parse_++;
        } else {
            ret = node(regAnyOf);
        }
        if (*parse_ == ']' || *parse_ == '-')
            emit((uchar)*parse_++);
        while (*parse_ != '\0' && *parse_ != ']') {
            if (*parse_ == '-') {
                parse_++;
                if (*parse_ == ']' || *parse_ == '\0') {
                    emit('-');
                } else {
                    // The range's first character has been emitted already.
                    int from = (uchar)parse_[-2] + 1;
                    int to = (uchar)*parse_;
                    if (from > to + 1)
                        return fail("invalid [] range");
                    for (; from <= to; from++)
                        emit((uchar)from);
                    parse_++;
                }
            } else {
                emit((uchar)*parse_++);
            }
        }
        emit(0);
        if (*parse_ != ']')
            return fail("unmatched []");
        parse_++;
        return ret;
    }
};

// Runs a program at one position with its own stack of choices, so that long texts
// never deepen the C++ stack.
class Matcher {
public:
    Matcher(regexp* prog, const char* text) : prog_(prog), bol_(text) {}

    // Tries a match starting at `at`; on success fills the program's positions.
    bool tryAt(const char* at)
    {
        for (int i = 0; i < regexGroupCount; i++) {
            prog_->startp[i] = nullptr;
            prog_->endp[i] = nullptr;
        }
        const char* end = nullptr;
        if (!run(prog_->program + 1, at, end))
            return false;
        prog_->startp[0] = at;
        prog_->endp[0] = end;
        return true;
    }

    bool broken() const { return broken_; }

private:
    // A point to come back to when the rest of the program fails, or a group boundary
    // to record when it succeeds.
    struct Frame {
        enum Kind : uchar { open, close, branch, repeat } kind;
        char nextChar;         // repeat: the character the rest must start with, or 0
        uchar group;           // open, close: the group number
        uchar min;             // repeat: 0 for '*', 1 for '+'
        const uchar* node;     // branch: the alternative being tried; repeat: the node after
        const char* save;      // the input position when the frame was made
        int count;             // repeat: characters taken now
        const uchar* choice;   // branch, repeat: the node that made the choice
    };

    regexp* prog_;
    const char* bol_;
    bool broken_ = false;
    std::vector<Frame> stack_;
    // Choices (node, position) from which the rest of the program is known to fail.
    // Whether the rest succeeds depends on nothing else, so each is explored once per
    // regexec: patterns such as (a|aa)*b stay polynomial instead of exponential.
    std::unordered_set<uint64_t> failed_;

    uint64_t stateKey(const uchar* node, const char* input) const
    {
        return ((uint64_t)(uint32_t)(node - prog_->program) << 32) | (uint32_t)(input - bol_);
    }
    bool knownToFail(const uchar* node, const char* input) const
    {
        return !failed_.empty() && failed_.count(stateKey(node, input)) != 0;
    }

    void breakDown(const char* message)
    {
        broken_ = true;
        reportError(message);
    }

    // How many characters from `input` the one-character node matches in a row.
    int repeatCount(const uchar* node, const char* input)
    {
        const char* scan = input;
        const char* set = operandText(node);
        switch (opcode(node)) {
        case regAny: return (int)std::strlen(input);
        case regExactly:
            while (*scan == *set)
                scan++;
            break;
        case regAnyOf:
            while (*scan != '\0' && std::strchr(set, *scan) != nullptr)
                scan++;
            break;
        case regAnyBut:
            while (*scan != '\0' && std::strchr(set, *scan) == nullptr)
                scan++;
            break;
        default: breakDown("internal foulup"); return 0;
        }
        return (int)(scan - input);
    }

    // The largest count from `count` down to `min` after which the rest may start.
    static int fitCount(const Frame& f, int count)
    {
        while (count >= f.min && f.nextChar != '\0' && f.save[count] != f.nextChar)
            count--;
        return count;
    }

    bool run(const uchar* start, const char* input, const char*& end)
    {
        stack_.clear();
        const uchar* scan = start;
        for (;;) {
            bool failed = false;
            while (!failed) {
                if (scan == nullptr) {
                    breakDown("corrupted pointers");
                    return false;
                }
                const uchar* next = nextNode(scan);
                int op = opcode(scan);
                switch (op) {
                case regBol: failed = input != bol_; break;
                case regEol: failed = *input != '\0'; break;
                case regAny:
                    if (*input == '\0')
                        failed = true;
                    else
                        input++;
                    break;
                case regExactly: {
                    const char* text = operandText(scan);
                    if (*text != *input) {
                        failed = true;
                        break;
                    }
                    size_t length = std::strlen(text);
                    if (length > 1 && std::strncmp(text, input, length) != 0)
                        failed = true;
                    else
                        input += length;
                    break;
                }
                case regAnyOf:
                    if (*input == '\0' || std::strchr(operandText(scan), *input) == nullptr)
                        failed = true;
                    else
                        input++;
                    break;
                case regAnyBut:
                    if (*input == '\0' || std::strchr(operandText(scan), *input) != nullptr)
                        failed = true;
                    else
                        input++;
                    break;
                case regNothing:
                case regBack: break;
                case regBranch:
                    if (next == nullptr || opcode(next) != regBranch) {
                        next = operand(scan);   // a single alternative: no choice to keep
                    } else if (knownToFail(scan, input)) {
                        failed = true;
                    } else {
                        stack_.push_back({Frame::branch, 0, 0, 0, scan, input, 0, scan});
                        next = operand(scan);
                    }
                    break;
                case regStar:
                case regPlus: {
                    if (knownToFail(scan, input)) {
                        failed = true;
                        break;
                    }
                    Frame f{Frame::repeat, 0, 0, (uchar)(op == regStar ? 0 : 1), next, input, 0, scan};
                    if (next && opcode(next) == regExactly)
                        f.nextChar = *operandText(next);
                    f.count = fitCount(f, repeatCount(operand(scan), input));
                    if (broken_)
                        return false;
                    if (f.count < f.min) {
                        failed = true;
                    } else {
                        input = f.save + f.count;
                        stack_.push_back(f);
                    }
                    break;
                }
                case regEnd:
                    recordGroups();
                    end = input;
                    return true;
                default:
                    if (op > regOpen && op < regOpen + regexGroupCount) {
                        stack_.push_back({Frame::open, 0, (uchar)(op - regOpen), 0, nullptr, input, 0, nullptr});
                    } else if (op > regClose && op < regClose + regexGroupCount) {
                        stack_.push_back({Frame::close, 0, (uchar)(op - regClose), 0, nullptr, input, 0, nullptr});
                    } else {
                        breakDown("memory corruption");
                        return false;
                    }
                    break;
                }
                scan = next;
            }
            // Back to the latest choice that has another way to go.
            for (;;) {
                if (stack_.empty())
                    return false;
                Frame& f = stack_.back();
                if (f.kind == Frame::branch) {
                    const uchar* alternative = nextNode(f.node);
                    if (alternative && opcode(alternative) == regBranch) {
                        f.node = alternative;
                        input = f.save;
                        scan = operand(alternative);
                        break;
                    }
                } else if (f.kind == Frame::repeat) {
                    int count = fitCount(f, f.count - 1);
                    if (count >= f.min) {
                        f.count = count;
                        input = f.save + count;
                        scan = f.node;
                        break;
                    }
                }
                if (f.choice)
                    failed_.insert(stateKey(f.choice, f.save));
                stack_.pop_back();
            }
        }
    }

    // The successful path's groups, innermost passes first: a group passed several
    // times keeps its last pass.
    void recordGroups()
    {
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
            if (it->kind == Frame::open && prog_->startp[it->group] == nullptr)
                prog_->startp[it->group] = it->save;
            else if (it->kind == Frame::close && prog_->endp[it->group] == nullptr)
                prog_->endp[it->group] = it->save;
        }
    }
};

}   // namespace

regexp* regcomp(const char* pattern)
{
    if (pattern == nullptr) {
        reportError("NULL argument");
        return nullptr;
    }
    Compiler compiler(pattern);
    int flags;
    if (!compiler.pass(nullptr, flags))
        return nullptr;
    long size = compiler.size();
    if (size >= regexMaxProgram) {
        reportError("regexp too big");
        return nullptr;
    }
    regexp* r = static_cast<regexp*>(std::malloc(sizeof(regexp) + (size_t)size));
    if (r == nullptr) {
        reportError("out of space");
        return nullptr;
    }
    std::memset(r, 0, sizeof(regexp));
    r->program = reinterpret_cast<unsigned char*>(r + 1);
    r->programSize = (int)size;
    if (!compiler.pass(r->program, flags)) {
        std::free(r);
        return nullptr;
    }

    // Speed-ups, only where the pattern has one top-level alternative.
    const uchar* scan = r->program + 1;
    if (opcode(nextNode(scan)) == regEnd) {
        scan = operand(scan);
        if (opcode(scan) == regExactly)
            r->regstart = *operandText(scan);
        else if (opcode(scan) == regBol)
            r->reganch = 1;
        // A pattern that starts with a repetition may be tried at many places before
        // failing: look for the longest literal it cannot match without.
        if (flags & flagStartsStar) {
            const char* longest = nullptr;
            size_t length = 0;
            for (; scan != nullptr; scan = nextNode(scan)) {
                if (opcode(scan) == regExactly && std::strlen(operandText(scan)) >= length) {
                    longest = operandText(scan);
                    length = std::strlen(longest);
                }
            }
            r->regmust = longest;
            r->regmlen = (int)length;
        }
    }
    return r;
}

int regexec(regexp* prog, const char* text)
{
    if (prog == nullptr || text == nullptr) {
        reportError("NULL parameter");
        return 0;
    }
    if (prog->program == nullptr || prog->program[0] != regexMagic) {
        reportError("corrupted program");
        return 0;
    }
    if (prog->regmust != nullptr) {
        const char* s = text;
        while ((s = std::strchr(s, prog->regmust[0])) != nullptr) {
            if (std::strncmp(s, prog->regmust, (size_t)prog->regmlen) == 0)
                break;
            s++;
        }
        if (s == nullptr)
            return 0;
    }
    try {
        Matcher matcher(prog, text);
        if (prog->reganch)
            return matcher.tryAt(text) ? 1 : 0;
        const char* s = text;
        if (prog->regstart != '\0') {
            while ((s = std::strchr(s, prog->regstart)) != nullptr) {
                if (matcher.tryAt(s))
                    return 1;
                if (matcher.broken())
                    return 0;
                s++;
            }
            return 0;
        }
        do {
            if (matcher.tryAt(s))
                return 1;
            if (matcher.broken())
                return 0;
        } while (*s++ != '\0');
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    }
    return 0;
}

int regerror(const char* message) { return showMessageId(MB_ICONEXCLAMATION, IDS_REGEX_ERROR, message); }

const char* lastRegexError() { return lastError.c_str(); }

std::string RegexMatch::text(const char* subject, int group) const
{
    if (!has(group))
        return std::string();
    return std::string(subject + start[group], (size_t)(end[group] - start[group]));
}

bool Regex::compile(const char* pattern)
{
    program_.reset(regcomp(pattern));
    error_ = program_ ? std::string() : std::string(lastError);
    return valid();
}

bool Regex::search(const char* text, RegexMatch& match) { return searchFrom(text, 0, match); }

bool Regex::searchFrom(const char* text, int from, RegexMatch& match)
{
    for (int i = 0; i < regexGroupCount; i++)
        match.start[i] = match.end[i] = -1;
    if (!program_ || text == nullptr || from < 0)
        return false;
    regexp* r = program_.get();
    if (!regexec(r, text + from))
        return false;
    for (int i = 0; i < regexGroupCount; i++) {
        if (r->startp[i] != nullptr && r->endp[i] != nullptr) {
            match.start[i] = (int)(r->startp[i] - text);
            match.end[i] = (int)(r->endp[i] - text);
        }
    }
    return true;
}
