// What the tokenizer and the statement handlers found at positions of the script text
// being run, kept for the length of the outermost run, so that a loop body is read and
// scanned once rather than at every pass, and its expressions go straight to their kept
// code.
//
// Only positions inside the current text are kept: the run's own text, or the body of
// the running subroutine. Those texts stay in place and unchanged while they are
// current; work buffers and expanded copies are never inside them. A record is made
// only after the step it stands for succeeded without reporting anything, and only when
// the text it covers holds no '$' (expansion may give it a different meaning at every
// pass). Using a record does what the step did: the same position, lines, last token
// and token text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "script/subroutine.h"

// The text whose positions may be kept; none outside runs.
struct CachedText {
    const char* begin = nullptr;
    const char* end = nullptr;   // its NUL
};
extern CachedText cachedText;

inline bool isCachedPosition(const char* pos) { return pos >= cachedText.begin && pos < cachedText.end; }

// While false, no text is current and every step reads its text (tests compare both ways).
extern bool statementCacheEnabled;

// Makes [begin, end) the current text and gives back the one it replaces.
CachedText enterCachedText(const char* begin, const char* end);
inline void leaveCachedText(const CachedText& previous) { cachedText = previous; }

// Counts the script errors reported (reportScriptError); a step that changed it made
// no record.
extern unsigned scriptErrorSerial;

// Drops every record (at the end of the outermost run, and when a text they may point
// into is freed), renewing the epoch: a step that began before must not fill a record.
void dropStatementCache();
extern unsigned statementCacheEpoch;

// True when [begin, end) holds no '$'.
bool withoutDollar(const char* begin, const char* end);

constexpr int kKeptTokenText = 40;

// A token read by readToken at the key position.
struct TokenRecord {
    bool ready = false;
    const char* token = nullptr;   // its first character
    const char* after = nullptr;
    int linesBefore = 0;   // line ends passed before it
    int linesInside = 0;   // line continuations inside it
    int code = 0;
    int length = 0;
    char text[kKeptTokenText] = {};
};

// skipToEnd or skipToBranchEnd from the key position: where it ended and the last token
// it read.
struct SkipRecord {
    bool ready = false;
    int endCode = 0;    // skipToEnd's end code; -1 for skipToBranchEnd
    int capacity = 0;   // of the buffer the skip read its tokens into
    const char* token = nullptr;
    const char* after = nullptr;
    int linesBefore = 0;   // line ends passed before the last token
    int linesInside = 0;
    int code = 0;
    int length = 0;
    char text[kKeptTokenText] = {};
};

// An expression text that a statement scanned from the key position (a condition in
// parentheses, a declaration's value, a return value).
struct ExpressionRecord {
    bool ready = false;
    std::string text;
    const char* after = nullptr;
    int lines = 0;   // line ends passed while scanning
    ExprCodeHandle handle;
};

// An argument of a kept call.
struct ArgumentRecord {
    std::string text;
    int lines = 0;   // line ends from the call's start to the end of this argument
    ExprCodeHandle handle;
};

// A subroutine call read from the key position (or from an assignment's right side).
struct CallRecord {
    bool ready = false;
    int capacity = 0;   // of the buffer the call read its tokens into
    std::string name;
    int nameLines = 0;   // line ends from the call's start to the end of the name
    int openLines = 0;   // ... to the end of the '('
    std::vector<ArgumentRecord> arguments;
    int argumentsEndLines = 0;   // ... to the end of the ')'
    int endLines = 0;            // ... to the end of the call
    size_t afterOffset = 0;      // the end as an offset from the call's start
};

// An assignment to a plain script variable from the first character of its target.
struct AssignmentRecord {
    bool ready = false;
    std::string name;
    std::string right;
    std::string callName;   // what stands before the right side's first '(', trimmed
    const char* after = nullptr;
    int lines = 0;
    ExprCodeHandle handle;
    std::unique_ptr<CallRecord> call;   // the right side read as a call, once it was one
    KeptVariable target;
    // The '=' after the target, as the statement's dispatch read it (none until it did).
    const char* equalsToken = nullptr;
    int equalsLines = 0;
};

// `var name = value;` after its keyword.
struct DeclarationRecord {
    bool ready = false;
    int reserved = -1;   // whether the name is a reserved word, once known
    std::string name;
    ExpressionRecord value;
};

// Records by position: found in a few probes, never moved once made.
template <class T>
class PositionMap {
public:
    T* find(const char* pos) const
    {
        if (slots_.empty())
            return nullptr;
        size_t mask = slots_.size() - 1;
        for (size_t at = hash(pos) & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.key == pos)
                return slot.record;
            if (!slot.key)
                return nullptr;
        }
    }
    // The record of the position, made empty when there is none; null when the map is
    // full or memory ran out.
    T* obtain(const char* pos)
    {
        if (T* found = find(pos))
            return found;
        if (records_.size() >= kMaxRecords)
            return nullptr;
        try {
            if ((records_.size() + 1) * 2 > slots_.size())
                grow();
            records_.push_back(std::make_unique<T>());
        } catch (...) {
            return nullptr;
        }
        T* record = records_.back().get();
        place(pos, record);
        return record;
    }
    void clear()
    {
        slots_.clear();
        slots_.shrink_to_fit();
        records_.clear();
        records_.shrink_to_fit();
    }
    bool empty() const { return records_.empty(); }

private:
    struct Slot {
        const char* key;
        T* record;
    };
    static constexpr size_t kMaxRecords = 1u << 17;
    static size_t hash(const char* pos)
    {
        uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pos)) * 2654435761u;
        return h ^ (h >> 16);
    }
    void place(const char* pos, T* record)
    {
        size_t mask = slots_.size() - 1;
        size_t at = hash(pos) & mask;
        while (slots_[at].key)
            at = (at + 1) & mask;
        slots_[at] = Slot{pos, record};
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, nullptr});
        for (const Slot& slot : old)
            if (slot.key)
                place(slot.key, slot.record);
    }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<T>> records_;
};

struct StatementCache {
    PositionMap<TokenRecord> tokens;
    PositionMap<SkipRecord> branchSkips;
    PositionMap<SkipRecord> endSkips;
    PositionMap<ExpressionRecord> conditions;
    PositionMap<AssignmentRecord> assignments;
    PositionMap<CallRecord> calls;
    PositionMap<DeclarationRecord> declarations;
    PositionMap<ExpressionRecord> returns;
};
extern StatementCache statementCache;
