// The program's regular-expression engine: a pattern is compiled once into a small
// byte program and run against any number of texts.
//
// Syntax (case-sensitive): alternatives "a|b"; pieces are an atom followed by '*', '+'
// or '?'; atoms are '^' (start of text), '$' (end of text), '.', "[set]", "[^set]",
// "(group)", '\' with any character taken literally, and runs of ordinary characters.
// Matching finds the leftmost match; alternatives are tried in order and the first
// that lets the rest succeed wins; repetition is greedy. At most 9 groups.
//
// Every error (of compiling or of running) is reported through regerror, which shows
// "Regular expression error: %s"; the call then fails.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

constexpr int regexGroupCount = 10;      // entry 0: the whole match, 1 to 9: the groups
constexpr int regexMaxProgram = 32767;   // a compiled program must stay below this size
constexpr unsigned char regexMagic = 0x9C;

// Node opcodes of the compiled program. Each node is the opcode byte, a 16-bit offset
// to the next node (high byte first, 0 for none; backwards for regBack), then for
// regExactly, regAnyOf and regAnyBut the operand characters ending with a NUL.
enum RegexOpcode : unsigned char {
    regEnd = 0,       // success
    regBol = 1,       // beginning of the text
    regEol = 2,       // end of the text
    regAny = 3,       // any one character
    regAnyOf = 4,     // one character of the operand
    regAnyBut = 5,    // one character not in the operand (and not the end)
    regBranch = 6,    // try this alternative, then the next regBranch
    regBack = 7,      // jump backwards: the loop of a complex '*' or '+'
    regExactly = 8,   // the operand text
    regNothing = 9,   // the empty text
    regStar = 10,     // the following one-character node zero or more times
    regPlus = 11,     // the same, one or more times
    regOpen = 20,     // regOpen + n (1..9): start of group n
    regClose = 30,    // regClose + n (1..9): end of group n
};

// A compiled pattern. One block from malloc holds the record and its program: the
// caller releases it with a single free().
struct regexp {
    const char* startp[regexGroupCount];   // where the match (0) and groups 1-9 began; null when unset
    const char* endp[regexGroupCount];     // where they ended
    char regstart;                         // every match begins with this character, or 0
    char reganch;                          // 1 when the pattern can match only at the start
    const char* regmust;                   // a text every match contains (in program), or null
    int regmlen;                           // its length
    int programSize;                       // bytes in program
    unsigned char* program;                // regexMagic, then the nodes (inside this block)
};

// Compiles a pattern; null after reporting the error through regerror.
regexp* regcomp(const char* pattern);
// 1 when the program matches somewhere in text (startp and endp are then set, relative
// to that text), 0 when it does not or after reporting a broken program or null argument.
// '^' matches only at the text given, so a caller searching on from the middle of a
// text passes that position.
int regexec(regexp* program, const char* text);
// Shows "Regular expression error: %s" with the warning icon; returns the button.
int regerror(const char* message);
// The message of the last error reported by regcomp or regexec.
const char* lastRegexError();

// Where a match and its groups lie, as offsets into the searched text.
struct RegexMatch {
    int start[regexGroupCount];   // -1 when the group took no part
    int end[regexGroupCount];

    bool has(int group) const { return group >= 0 && group < regexGroupCount && start[group] >= 0; }
    int length(int group) const { return has(group) ? end[group] - start[group] : 0; }
    // The group's text from the searched text; empty when unset.
    std::string text(const char* subject, int group) const;
};

// A compiled pattern that owns its program: compile once, search many times.
class Regex {
public:
    Regex() = default;
    explicit Regex(const char* pattern) { compile(pattern); }

    // Compiles the pattern, replacing any earlier one. False after the error has been
    // reported; error() then gives its message.
    bool compile(const char* pattern);
    bool valid() const { return program_ != nullptr; }
    const std::string& error() const { return error_; }

    // Finds the leftmost match in text (zero-terminated); '^' matches at text itself.
    bool search(const char* text, RegexMatch& match);
    // Finds the leftmost match at or after offset `from` (0 to the text's length) of
    // text; '^' matches at `from`. Offsets in match count from text.
    bool searchFrom(const char* text, int from, RegexMatch& match);

    regexp* program() const { return program_.get(); }

private:
    struct FreeProgram {
        void operator()(regexp* p) const { std::free(p); }
    };
    std::unique_ptr<regexp, FreeProgram> program_;
    std::string error_;
};
