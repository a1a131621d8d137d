/*
 * Keeps named scalars, user functions and arrays in tables sorted by name, and recomputes
 * dependent scalars when something they read changes. Expressions are compiled to byte code whose
 * operands are pointers to the variables named; from that code each named variable gets a list of
 * its dependents, the links a change follows. A scalar or function definition goes through lookup,
 * compiling, recursion check, dependency recording and propagation, which may call back into
 * owners. Callbacks can change or delete variables, so a busy depth shared by the whole program
 * postpones frees until the outermost operation ends. Stored code and dependents lists must change
 * together.
 */
#include "lang/symtab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "lang/bytecode.h"
#include "lang/exprengine.h"
#include "lang/exprerror.h"
#include "services/messages.h"

namespace {

constexpr int kInitialSlots = 100;
constexpr int kInitialCodeBuffer = 128;
// Highest element number storeArrayElement accepts: 65536 is stored, 65537 leaves the array as it
// is.
constexpr int kMaxArrayStore = 65536;
// A change callback that brings a change back to the same variable this many levels
// deep is not followed any further.
constexpr int kMaxNotifyDepth = 3;

// The error state as a failing operation left it, kept across the clean-up that follows
// (clean-up may evaluate other variables, which resets it).
struct SavedExprError {
    int code = lastExprError;
    int element = lastExprErrorElement;
    char name[sizeof lastExprErrorName];
    SavedExprError() { memcpy(name, lastExprErrorName, sizeof name); }
    void restore() const
    {
        lastExprError = code;
        lastExprErrorElement = element;
        memcpy(lastExprErrorName, name, sizeof name);
    }
};

int lowerAscii(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Table order: letters as their lower-case forms, every other character by its code.
int compareNames(const char* a, const char* b)
{
    // Both names are folded before they are compared, so "Total" and "TOTAL" are one name. Folding
    // also settles the order: '_' (95) comes before 'X', which counts as 'x' (120) and not as its
    // own code 88. The binary search and the insertion point both rest on this order.
    for (;; a++, b++) {
        int ca = lowerAscii(static_cast<unsigned char>(*a));
        int cb = lowerAscii(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
}

bool sameName(const char* a, const char* b) { return compareNames(a, b) == 0; }

// A negative maxLength copies the whole text, any other value cuts it to that many characters. The
// copy is a malloc block the caller must free; null means out of memory.
char* copyText(const char* text, int maxLength)
{
    int n = static_cast<int>(strlen(text));
    if (maxLength >= 0 && n > maxLength)
        n = maxLength;
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy) {
        memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

// The program-wide count behind SymbolTable::generation, and the kind epoch.
unsigned long long generationCount = 0;

// The number comes from one counter for all tables, so a new table that happens to get the address
// of a freed one still has a different generation. Zero is not handed out, as the counter is
// raised first.
void renewGeneration(SymbolTable* table) { table->generation = ++generationCount; }

// Variables removed while a change or an evaluation is under way are kept (marked
// deleted) until the outermost one ends, so no walk or caller holds a freed record.
int busyDepth = 0;
// Holds records already taken out of their table; their names, flags and values stay readable
// until the busy depth is back to 0.
std::vector<Variable*> deferredFrees;

void freeVariableRecord(Variable* v);

// Put one on the stack before any step that can run a callback and then look at a variable again.
// Scopes nest: with two open, leaving the inner one brings the depth from 2 to 1 and frees
// nothing, and the outer one then frees the whole batch.
struct BusyScope {
    BusyScope() { busyDepth++; }
    ~BusyScope()
    {
        if (--busyDepth == 0 && !deferredFrees.empty()) {
            // The list is swapped out first, so the loop walks a vector nothing else can append
            // to.
            std::vector<Variable*> pending;
            pending.swap(deferredFrees);
            for (Variable* v : pending)
                freeVariableRecord(v);
        }
    }
};

// Releases the element texts and the block, and leaves a null pointer with count 0, so calling it
// again on the emptied array does no harm.
void freeElements(Variable* v)
{
    if (v->elements) {
        for (int i = 0; i < v->count; i++)
            if (v->elements[i].type == EXPR_STRING && v->elements[i].text)
                free(v->elements[i].text);
        free(v->elements);
    }
    v->elements = nullptr;
    v->count = 0;
}

// The value is reset after its text is freed; otherwise the next change of the variable would free
// the same text twice.
void freeScalarValue(Variable* v)
{
    if (v->value.type == EXPR_STRING && v->value.text)
        free(v->value.text);
    v->value = ExprValue{};
}

// Records of freed variables with their name blocks, for the next variables made:
// tables made and emptied over and over (the locals of calls) then allocate nothing.
constexpr size_t kSpareRecords = 64;
// Records here keep a valid name block, but their other fields are stale until newVariableRecord
// clears them.
std::vector<Variable*> spareRecords;
bool keepingSpares = false;

void freeVariableRecord(Variable* v)
{
    // The list nodes belong to V and go with it; the variables they point to are left alone.
    for (DependentNode* n = v->dependents; n;) {
        DependentNode* next = n->next;
        delete n;
        n = next;
    }
    if (v->kind == VAR_ARRAY)
        freeElements(v);
    else
        freeScalarValue(v);
    if (v->code)
        free(v->code);
    // The capacity test makes sure push_back has no need to allocate. This can run from the
    // BusyScope destructor, where an exception would end the program.
    if (keepingSpares && v->name && spareRecords.size() < kSpareRecords && spareRecords.capacity() >= kSpareRecords) {
        spareRecords.push_back(v);
        return;
    }
    free(v->name);
    free(v);
}

// A zero-filled record named with a copy of the name; none when out of memory.
Variable* newVariableRecord(const char* name)
{
    if (keepingSpares && spareRecords.capacity() < kSpareRecords) {
        // Room for all spares is reserved once, up front. If that fails, the capacity stays too
        // small, freeVariableRecord frees records in the ordinary way, and the next new variable
        // tries the reservation again.
        try {
            spareRecords.reserve(kSpareRecords);
        } catch (...) {
        }
    }
    if (!spareRecords.empty()) {
        Variable* v = spareRecords.back();
        spareRecords.pop_back();
        char* block = v->name;
        // The block holds its old name and its NUL. Names are short: measured and copied
        // here, as a library call each would cost more.
        size_t n = 0, room = 0;
        while (name[n])
            n++;
        while (block[room])
            room++;
        // The room is measured from the old name, not from the real block size. A block made for
        // "abcdef" and reused for "ab" counts as room for 2 from then on, so "abc" gets a new
        // block. This can waste a few bytes but cannot write past the block.
        if (room < n) {
            free(block);
            block = copyText(name, -1);
            if (!block) {
                free(v);
                return nullptr;
            }
        } else {
            // The loop runs through i == n so that the terminating NUL is copied too.
            for (size_t i = 0; i <= n; i++)
                block[i] = name[i];
        }
        // Clears the flags, counts and freed pointers left by the previous owner of the record.
        // The name block is held in a local variable meanwhile, as this wipes the name pointer as
        // well.
        memset(v, 0, sizeof *v);
        v->name = block;
        return v;
    }
    auto* v = static_cast<Variable*>(calloc(1, sizeof(Variable)));
    char* copy = v ? copyText(name, -1) : nullptr;
    if (!copy) {
        free(v);
        return nullptr;
    }
    v->name = copy;
    return v;
}

// Code walks ----------------------------------------------------------------------------

// Calls fn(variable) for every instruction of the code that names a variable; stops and
// returns false at an opcode outside the valid range.
template <class Fn>
bool forEachReference(const char* code, int length, Fn fn)
{
    int pos = 0;
    while (pos < length) {
        // The cast matters where char is signed: a byte of 128 or more would otherwise become a
        // negative opcode and pass the limit test.
        int op = static_cast<unsigned char>(code[pos]);
        if (op >= kOpcodeLimit)
            return false;
        // The variable's address is stored directly after the opcode byte. Because code holds
        // addresses and not names, a variable that others still name must not be freed;
        // deleteVariable turns it into a placeholder instead.
        if (namesVariable(op))
            fn(op, readOperand<Variable*>(code + pos + 1));
        pos += opcodeLength(code + pos);
    }
    return true;
}

// V is appended to the dependents list of every variable its code names (once each).
int recordDependencies(Variable* v, const char* code, int length)
{
    bool ok = true;
    // The walk cannot be stopped from inside the function, so after a failed allocation the ok
    // flag turns the remaining calls into no-ops. The walk's own result is not needed: both
    // callers have put the code through checkRecursion, which refuses opcodes out of range.
    forEachReference(code, length, [&](int, Variable* w) {
        if (!w || w == v || !ok)
            return;
        DependentNode** link = &w->dependents;
        // The search for an existing node ends at the null link at the tail, which is where the
        // new node goes. For "a + a" the second reference finds the node and adds nothing, so
        // propagateChange can count one link for each pair.
        for (; *link; link = &(*link)->next)
            if ((*link)->variable == v)
                return;
        DependentNode* node = new (std::nothrow) DependentNode{v, nullptr};
        if (!node) {
            ok = false;
            return;
        }
        *link = node;
    });
    return ok ? 0 : -1;
}

// V is taken out of the dependents list of every variable its stored code names.
void removeDependencies(Variable* v)
{
    if (!v->code)
        return;
    // Must run while the old code is still stored, since that code is the only record of which
    // lists V is in. A variable named twice is unlinked at the first mention; the second finds
    // nothing to do.
    forEachReference(v->code, v->codeLength, [&](int, Variable* w) {
        if (!w || w == v)
            return;
        for (DependentNode** link = &w->dependents; *link; link = &(*link)->next) {
            if ((*link)->variable == v) {
                DependentNode* gone = *link;
                *link = gone->next;
                delete gone;
                return;
            }
        }
    });
}

unsigned recursionWalk = 0;

// Refuses code for V that reaches V again through the values and calls it reads
// (opcodes 7, 28 and 35, followed into the code of the variables they name). Each
// variable's code is examined once, so shared sub-graphs cost nothing more.
bool checkRecursion(Variable* v, const char* code, int length)
{
    unsigned mark = ++recursionWalk;
    // Zero is skipped when the counter wraps, because new records are zero-filled and would look
    // already visited.
    if (mark == 0)
        mark = ++recursionWalk;
    // Code still to be examined is kept on an explicit list, so a long chain of variables does not
    // use up the call stack. Example: with a defined as "b + 1", giving b the code "a * 2" finds
    // a, then walks a's code, meets b and is refused with -4.
    std::vector<Variable*> pending;
    const char* walking = code;
    int walkingLength = length;
    for (;;) {
        bool recursive = false;
        bool legal = forEachReference(walking, walkingLength, [&](int op, Variable* w) {
            if (recursive || !w || (op != OP_VARIABLE && op != OP_CALL && op != OP_TILDE))
                return;
            if (w == v) {
                recursive = true;
                return;
            }
            // The mark is set before the code is queued, so a variable reached along several paths
            // is queued once.
            if (w->walkMark != mark) {
                w->walkMark = mark;
                if (w->code && w->codeLength > 0)
                    pending.push_back(w);
            }
        });
        if (!legal) {
            showMessage("Illegal opcode for %s", v->name ? v->name : "");
            setExprError(-26);
            return false;
        }
        if (recursive) {
            setExprError(-4);
            return false;
        }
        if (pending.empty())
            return true;
        Variable* next = pending.back();
        pending.pop_back();
        walking = next->code;
        walkingLength = next->codeLength;
    }
}

// Recomputation ---------------------------------------------------------------------------

// Evaluates a dependent scalar into its value and tells its owner. -1 stops the walk;
// any other failure keeps the previous value and the walk goes on.
int recomputeVariable(SymbolTable* table, Variable* d)
{
    // Functions and arrays have no single value to work out here. Returning 0 lets propagateChange
    // carry on to the variables that read them.
    if (d->kind != VAR_SCALAR)
        return 0;
    if (!d->code)
        return -1;
    int r = runExpCode(table, d->name, d->code, d->value, nullptr, 0, d->item);
    if (r == -1)
        return -1;
    // The callback is told only after a successful evaluation. It is called directly here, without
    // the VAR_IN_CALLBACK guard that notifyVariableChange uses.
    if (r == 0 && d->callback)
        d->callback(d, d->userData);
    return 0;
}

// Recomputes everything that depends on V, directly or through others: each variable
// once, and only after every variable it reads that this change touches. The variables
// reached are found first (their valid marks cleared), then evaluated in dependency
// order. Callbacks may change variables meanwhile: a variable that a nested change
// already brought up to date is not evaluated again.
int propagateChange(SymbolTable* table, Variable* v)
{
    // V is valid before anything else happens, as its new value or code is already in place when
    // this is called.
    v->flags |= VAR_VALID;
    if (!v->dependents)
        return 0;
    BusyScope busy;

    // Everything reachable from V, in depth-first order of the dependents lists.
    std::vector<Variable*> reached;
    std::unordered_map<Variable*, int> index;
    // Each entry is the place reached in one dependents list. Taking a node moves its entry on,
    // and a newly found variable pushes its own list on top, which gives depth-first order without
    // recursion.
    std::vector<DependentNode*> stack;
    stack.push_back(v->dependents);
    while (!stack.empty()) {
        DependentNode* node = stack.back();
        if (!node) {
            stack.pop_back();
            continue;
        }
        stack.back() = node->next;
        Variable* d = node->variable;
        // V itself is left out, so a cycle leading back to it ends here. Constants have no code to
        // run again, and deleted variables are only waiting to be freed.
        if (d == v || (d->flags & (VAR_CONSTANT | VAR_DELETED)) || index.count(d))
            continue;
        index.emplace(d, static_cast<int>(reached.size()));
        reached.push_back(d);
        d->flags &= ~VAR_VALID;
        stack.push_back(d->dependents);
    }
    if (reached.empty())
        return 0;

    // How many of the variables each one reads are still to be recomputed.
    int n = static_cast<int>(reached.size());
    // Example: b and c read V, and d reads both. The counts are b 0, c 0 and d 2, so d is
    // evaluated once, after b and c, and never with one old and one new input. V is not in the
    // index and adds nothing to the counts.
    std::vector<int> waiting(n, 0);
    std::vector<char> done(n, 0);
    for (Variable* d : reached)
        for (DependentNode* node = d->dependents; node; node = node->next) {
            auto it = index.find(node->variable);
            if (it != index.end())
                waiting[it->second]++;
        }

    std::vector<int> ready;
    ready.reserve(n);
    for (int i = 0; i < n; i++)
        if (waiting[i] == 0)
            ready.push_back(i);
    size_t head = 0;
    int scan = 0;   // where to look for a variable left waiting by a cycle
    for (;;) {
        if (head == ready.size()) {
            // The ready queue has run dry while variables may remain. checkRecursion follows only
            // three opcodes, so references made through others can still form a cycle: if b and c
            // read each other, both wait at 1. The first one not done is then forced through. The
            // position only moves forward, so all these searches together pass over the list once.
            while (scan < n && done[scan])
                scan++;
            if (scan == n)
                break;
            ready.push_back(scan);   // a cycle: go on in discovery order
        }
        int i = ready[head++];
        if (done[i])
            continue;
        done[i] = 1;
        Variable* d = reached[i];
        // A nested change sets VAR_VALID on what it has recomputed, and a callback may have
        // deleted the variable or made it constant. In these cases the evaluation is skipped, but
        // the dependents below are still counted down, or they would be left waiting.
        if (!(d->flags & (VAR_DELETED | VAR_VALID | VAR_CONSTANT))) {
            if (recomputeVariable(table, d) == -1)
                return -1;
            d->flags |= VAR_VALID;
        }
        for (DependentNode* node = d->dependents; node; node = node->next) {
            auto it = index.find(node->variable);
            if (it != index.end() && !done[it->second] && --waiting[it->second] == 0)
                ready.push_back(it->second);
        }
    }
    return 0;
}

// A user function's code when it has been deleted while others still call it: "0" for
// one dummy argument.
bool setDummyFunctionCode(Variable* v)
{
    // Six bytes: one opcode, a 4-byte integer operand and the end opcode. The block is allocated
    // before the old code is touched, so running out of memory leaves the function as it was.
    char* code = static_cast<char*>(malloc(6));
    if (!code)
        return false;
    code[0] = static_cast<char>(OP_INTEGER);
    writeOperand<int32_t>(code + 1, 0);
    code[5] = static_cast<char>(OP_END);
    removeDependencies(v);
    free(v->code);
    v->code = code;
    v->codeLength = 6;
    v->argCount = 1;
    return true;
}

// Drops what a variable holds for its current kind before it becomes another kind.
void clearForKind(Variable* v, int kind)
{
    if (v->kind == kind)
        return;
    // A new variable (kind 0) is news to its table's generation already.
    if (v->kind != 0)
        kindEpochCount++;
    // The links are removed before the code is freed because they are found by reading it. The old
    // kind is still set at this point and decides below whether elements or a scalar value are
    // released.
    removeDependencies(v);
    free(v->code);
    v->code = nullptr;
    v->codeLength = 0;
    if (v->kind == VAR_ARRAY)
        freeElements(v);
    else
        freeScalarValue(v);
    v->argCount = 0;
    v->flags &= ~VAR_CONSTANT;
    v->kind = kind;
}

// The checks every define makes before it takes a name over: a variable that is not a
// placeholder, or a placeholder of another kind that others depend on, is refused.
bool mayRedefine(const Variable* v, int kind)
{
    // A placeholder of the same kind may be taken over even with dependents; that is how a deleted
    // variable is defined again under code that still names it.
    if (!(v->flags & VAR_PLACEHOLDER))
        return false;
    if (v->kind != kind && v->dependents)
        return false;
    return true;
}

// Array elements ---------------------------------------------------------------------------

// Each backslash-n pair becomes CR LF.
char* expandNewlines(const char* start, int length)
{
    // CR LF takes the place of the two characters: the text keeps its length.
    char* out = static_cast<char*>(malloc(length + 1));
    if (!out)
        return nullptr;
    int j = 0;
    for (int i = 0; i < length; i++) {
        if (start[i] == '\\' && i + 1 < length && start[i + 1] == 'n') {
            out[j++] = '\r';
            out[j++] = '\n';
            i++;
        } else {
            out[j++] = start[i];
        }
    }
    out[j] = '\0';
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool onlyBlanks(const char* pos)
{
    while (isBlank(*pos))
        pos++;
    return *pos == '\0';
}

enum class ElementRead { Value, Missing, NotConstant, NoMemory };

// element -> [ '-' | '+' ] number | text constant
ElementRead parseArrayElement(const char*& pos, ExprValue& out)
{
    // The caller's position moves only when a whole element has been read. A text element hands
    // its malloc block to the caller through the value.
    ExpToken token{};
    char buffer[256];
    const char* next = readExpToken(pos, &token, buffer, sizeof buffer);
    if (!next)
        return ElementRead::Missing;
    bool negative = false;
    if (token.kind == OP_MINUS || token.kind == OP_PLUS) {
        negative = token.kind == OP_MINUS;
        next = readExpToken(next, &token, buffer, sizeof buffer);
        if (!next)
            return ElementRead::NotConstant;
    }
    switch (token.kind) {
    case OP_INTEGER: {
        // Negating in 64 bits avoids the signed overflow that the lowest 32-bit integer would
        // cause.
        int64_t n = token.integer;
        out = makeIntegerValue(static_cast<int32_t>(negative ? -n : n));
        break;
    }
    case OP_REAL: out = makeRealValue(negative ? -token.real : token.real); break;
    case OP_STRING: {
        char* text = expandNewlines(token.text.start, token.text.length);
        if (!text)
            return ElementRead::NoMemory;
        out = makeStringValue(text);
        break;
    }
    default: return ElementRead::NotConstant;
    }
    pos = next;
    return ElementRead::Value;
}

// What follows an element: 1 for a comma, 0 for the end of the text, -1 for anything
// else.
int readElementSeparator(const char*& pos)
{
    ExpToken token{};
    char buffer[256];
    // The reader gives null at the end of the text as well as for something it cannot read;
    // looking for blanks only tells the two apart. The position moves past a comma and nothing
    // else.
    const char* next = readExpToken(pos, &token, buffer, sizeof buffer);
    if (!next)
        return onlyBlanks(pos) ? 0 : -1;
    if (token.kind == OP_COMMA) {
        pos = next;
        return 1;
    }
    return -1;
}

// Reads the element text into the array V of `size` elements (-1: open size). 0, or a
// negative code with the error state set.
int readArrayElements(Variable* v, int size, const char* text)
{
    // A header of [0] makes an empty array, and the element text is not looked at.
    if (size == 0)
        return 0;
    int capacity = size > 0 ? size : 10;
    v->elements = static_cast<ExprValue*>(calloc(capacity, sizeof(ExprValue)));
    if (!v->elements)
        return setExprError(-3);
    // A fixed array has its full count from the start and calloc has zeroed it, so size 5 with the
    // text "1,2" leaves elements 3 to 5 zero.
    v->count = size > 0 ? size : 0;
    const char* pos = text;
    for (int element = 1;; element++) {
        ExprValue value{};
        ElementRead read = parseArrayElement(pos, value);
        if (read == ElementRead::NoMemory)
            return setExprError(-3);
        if (read != ElementRead::Value) {
            lastExprErrorElement = element;
            return setExprError(-31, v->name);
        }
        if (size < 0 && element > capacity) {
            // The open size grows by three quarters, 10 to 17 to 29, and the new part is zeroed
            // like the first block.
            int grown = capacity + capacity * 3 / 4;
            auto* block = static_cast<ExprValue*>(realloc(v->elements, grown * sizeof(ExprValue)));
            if (!block) {
                freeValue(value);
                return setExprError(-3);
            }
            memset(block + capacity, 0, (grown - capacity) * sizeof(ExprValue));
            v->elements = block;
            capacity = grown;
        }
        v->elements[element - 1] = value;
        // The count follows each stored element, so that after an error further on, freeElements
        // finds every text read so far.
        if (size < 0)
            v->count = element;
        int separator = readElementSeparator(pos);
        if (separator == 0)
            return 0;
        if (separator < 0) {
            lastExprErrorElement = element;
            return setExprError(-31, v->name);
        }
        // A comma after the last declared element means there are too many: size 3 with "1,2,3,4"
        // stops at the third comma with -11, before the 4 is read.
        if (size > 0 && element == size)
            return setExprError(-11, v->name);
    }
}

// The name an array header begins with; -33 with the token as written when it is not a
// name or is a reserved word.
int parseArrayHeader(const char*& pos, char* name, int nameSize)
{
    ExpToken token{};
    const char* start = pos;
    // Skipping the blanks here makes the length below cover just the token as written. It is also
    // cut to kMaxVariableName so that it fits the local buffer.
    while (isBlank(*start))
        start++;
    const char* next = readExpToken(pos, &token, name, nameSize);
    if (!next || token.kind != OP_NAME || isReservedWord(name)) {
        // The token as written names the refusal.
        int length = next ? static_cast<int>(next - start) : static_cast<int>(strlen(start));
        char written[kMaxVariableName + 1];
        if (length > kMaxVariableName)
            length = kMaxVariableName;
        memcpy(written, start, length);
        written[length] = '\0';
        return setExprError(-33, written);
    }
    pos = next;
    return 0;
}

// The rest of an array header: [n] or []. The size is n, or -1 for the open size.
int parseArraySize(const char* pos, int* size)
{
    ExpToken token{};
    char buffer[64];
    pos = readExpToken(pos, &token, buffer, sizeof buffer);
    if (!pos || token.kind != OP_INDEX)
        return -11;
    // Either the closing bracket comes at once, for an open size, or a non-negative integer
    // followed by the bracket. Failures only return -11; defineArray sets the error state, as it
    // knows the name.
    pos = readExpToken(pos, &token, buffer, sizeof buffer);
    if (!pos)
        return -11;
    if (token.kind == OP_CLOSE_BRACKET) {
        *size = -1;
        return 0;
    }
    if (token.kind != OP_INTEGER || token.integer < 0)
        return -11;
    int n = token.integer;
    pos = readExpToken(pos, &token, buffer, sizeof buffer);
    if (!pos || token.kind != OP_CLOSE_BRACKET)
        return -11;
    *size = n;
    return 0;
}

}   // namespace

// Tables ----------------------------------------------------------------------------------

SymbolTable* newSymbolTable()
{
    auto* table = static_cast<SymbolTable*>(calloc(1, sizeof(SymbolTable)));
    if (!table)
        return nullptr;
    table->slots = static_cast<Variable**>(calloc(kInitialSlots, sizeof(Variable*)));
    if (!table->slots) {
        free(table);
        return nullptr;
    }
    table->capacity = kInitialSlots;
    renewGeneration(table);
    return table;
}

// Raised by clearForKind when an existing variable becomes another kind, a change that adds or
// removes no name and so leaves the table's generation alone.
unsigned long long kindEpochCount = 0;

// Turning this off also frees the spares collected so far. Turning it on allocates nothing yet;
// newVariableRecord reserves the list when it is next called.
void keepSpareVariableRecords(bool on)
{
    keepingSpares = on;
    if (on)
        return;
    for (Variable* v : spareRecords) {
        free(v->name);
        free(v);
    }
    spareRecords.clear();
    spareRecords.shrink_to_fit();
}

// Empties the table but keeps its slot array for reuse. Unlike deleteVariable it leaves no
// placeholders, recomputes nothing and calls no callback. While an operation is under way the
// records are only marked and queued, since a walk further up the call stack may still hold them.
void freeAllVariables(SymbolTable* table)
{
    if (!table)
        return;
    renewGeneration(table);
    for (int i = 0; i < table->count; i++) {
        Variable* v = table->slots[i];
        table->slots[i] = nullptr;
        if (busyDepth > 0) {
            v->flags |= VAR_DELETED;
            deferredFrees.push_back(v);
        } else {
            freeVariableRecord(v);
        }
    }
    table->count = 0;
}

// The array table is released only through the table's own freeArrays function, and an attached
// local table is not freed here. The result is 0 in every case.
int freeSymbolTable(SymbolTable* table)
{
    if (!table)
        return 0;
    freeAllVariables(table);
    free(table->slots);
    if (table->arrayTable && table->freeArrays)
        table->freeArrays(table->arrayTable);
    free(table);
    return 0;
}

// Binary search. When the name is absent, the slot is where it has to be inserted to keep the
// order: with beta, delta and omega in the table, "gamma" goes right of delta, then left of omega,
// and gives slot 2.
bool findVariableSlot(const SymbolTable* table, const char* name, int* slot)
{
    int low = 0, high = table->count;   // the answer lies in [low, high]
    while (low < high) {
        int mid = (low + high) / 2;
        int c = compareNames(name, table->slots[mid]->name);
        if (c == 0) {
            *slot = mid;
            return true;
        }
        if (c > 0)
            low = mid + 1;
        else
            high = mid;
    }
    *slot = low;
    return false;
}

// The attached local table is searched first, so a local name hides one of the same name in the
// table itself.
Variable* findVariable(const SymbolTable* table, const char* name)
{
    if (!table || !name)
        return nullptr;
    int slot;
    if (table->localTable && findVariableSlot(table->localTable, name, &slot))
        return table->localTable->slots[slot];
    if (findVariableSlot(table, name, &slot))
        return table->slots[slot];
    return nullptr;
}

LookupCallback setLookupCallback(SymbolTable* table, LookupCallback callback)
{
    if (!table)
        return nullptr;
    LookupCallback previous = table->lookup;
    table->lookup = callback;
    return previous;
}

// Adds an empty record of kind 0; the define functions then give it a kind. Null with no error set
// here means the name is already in this table; an attached local table is not consulted. Null
// after -3 means out of memory.
Variable* addVariable(SymbolTable* table, const char* name)
{
    int slot;
    if (findVariableSlot(table, name, &slot))
        return nullptr;
    if (table->count >= table->capacity) {
        // Growth is by a quarter, 100 to 125 to 156. A capacity below 4 would gain nothing that
        // way, hence the minimum step of one.
        int grown = table->capacity + table->capacity / 4;
        if (grown <= table->capacity)
            grown = table->capacity + 1;
        auto* slots = static_cast<Variable**>(malloc(grown * sizeof(Variable*)));
        if (!slots) {
            setExprError(-3);
            return nullptr;
        }
        memcpy(slots, table->slots, table->count * sizeof(Variable*));
        free(table->slots);
        table->slots = slots;
        table->capacity = grown;
    }
    // The record is made before the slots are shifted, so a failure leaves the table's order and
    // count intact.
    Variable* v = newVariableRecord(name);
    if (!v) {
        setExprError(-3);
        return nullptr;
    }
    // Tables of locals hold a few names: those are moved here, without a library call.
    if (table->count - slot <= 16) {
        // Runs from the end downwards, because going upwards would overwrite pointers that have
        // not been moved yet.
        for (int i = table->count; i > slot; i--)
            table->slots[i] = table->slots[i - 1];
    } else {
        memmove(table->slots + slot + 1, table->slots + slot, (table->count - slot) * sizeof(Variable*));
    }
    table->slots[slot] = v;
    table->count++;
    renewGeneration(table);
    return v;
}

// Defining --------------------------------------------------------------------------------

Variable* defineVariable(SymbolTable* table, const char* name, const char* expression, VariableCallback callback,
                         void* userData, Item* item)
{
    // The name is cut to kMaxVariableName characters before it is looked up, so longer names that
    // agree up to that point mean the same variable.
    char cut[kMaxVariableName + 1];
    snprintf(cut, sizeof cut, "%s", name ? name : "");
    if (isReservedWord(cut)) {
        setExprError(-33, cut);
        return nullptr;
    }
    // Opened before the lookup so that the record stays readable for the deleted test at the end,
    // even if a callback removes the variable meanwhile.
    BusyScope busy;
    Variable* v = findVariable(table, cut);
    if (v) {
        if (!mayRedefine(v, VAR_SCALAR)) {
            setExprError(-2, cut);
            return nullptr;
        }
    } else {
        v = addVariable(table, cut);
        if (!v)
            return nullptr;
    }
    clearForKind(v, VAR_SCALAR);
    v->flags &= ~(VAR_PLACEHOLDER | VAR_VALID);
    // The owner's data is set before the expression, so that the callback is already told about
    // the first value.
    v->callback = callback;
    v->userData = userData;
    v->item = item;
    if (setVariableExpression(table, v, expression) != 0)
        return nullptr;
    // A change callback may have deleted it again.
    return (v->flags & VAR_DELETED) ? nullptr : v;
}

// The new code is compiled, checked for recursion and run while the old code is still in place. A
// failure in any of these steps leaves the previous code and its dependency links as they were.
int setVariableExpression(SymbolTable* table, Variable* v, const char* expression)
{
    if (!v || v->kind != VAR_SCALAR)
        return -1;
    BusyScope busy;
    int capacity = kInitialCodeBuffer;
    char* code = static_cast<char*>(calloc(capacity, 1));
    if (!code) {
        setExprError(-3);
        return -1;
    }
    int constant = 0;
    int length = compileExp(table, expression ? expression : "", code, capacity, nullptr, 0, constant);
    if (length <= 0 || !checkRecursion(v, code, length)) {
        free(code);
        return -1;
    }
    if (runExpCode(table, v->name, code, v->value, nullptr, 0, v->item) != 0) {
        free(code);
        return -1;
    }
    // The links of the old code are removed before it is freed, and those of the new code are
    // added after it is stored.
    removeDependencies(v);
    free(v->code);
    v->code = nullptr;
    v->codeLength = 0;
    // A constant expression needs its value only. Without code it appears in no dependents list,
    // and propagateChange passes it by.
    if (constant) {
        v->flags |= VAR_CONSTANT;
        free(code);
    } else {
        v->flags &= ~VAR_CONSTANT;
        // Trims the buffer to the code actually used. If realloc fails, the larger block is still
        // valid and is kept.
        char* stored = static_cast<char*>(realloc(code, length));
        v->code = stored ? stored : code;
        v->codeLength = length;
        if (recordDependencies(v, v->code, length) != 0) {
            setExprError(-3);
            return -1;
        }
    }
    int r = notifyVariableChange(table, v);
    v->flags &= ~VAR_PLACEHOLDER;
    return r == -1 ? -1 : 0;
}

int setVariableValue(SymbolTable* table, Variable* v, const ExprValue& value)
{
    if (!v || v->kind != VAR_SCALAR)
        return -1;
    // The depth has to be tested too: at the limit notifyVariableChange returns at once without
    // setting VAR_VALID, so this shortcut would not give the same result there. Strings are left
    // out because they need copying and freeing.
    if (!v->code && !v->callback && !v->dependents && v->depth < kMaxNotifyDepth && value.type != EXPR_STRING &&
        v->value.type != EXPR_STRING) {
        // A number into a plain variable nobody follows: all the steps below come to this.
        v->value = value;
        v->codeLength = 0;
        v->flags |= VAR_VALID | VAR_CONSTANT;
        return 0;
    }
    BusyScope busy;
    // The copy is made before the old value is freed, so a caller may pass the variable's own
    // value, and a failed copy changes nothing.
    ExprValue copy{};
    if (!copyValue(copy, value))
        return -1;
    freeScalarValue(v);
    v->value = copy;
    removeDependencies(v);
    if (v->code)
        free(v->code);
    v->code = nullptr;
    v->codeLength = 0;
    v->flags &= ~VAR_CONSTANT;
    int r = 0;
    if (v->callback || v->dependents || v->depth >= kMaxNotifyDepth)
        r = notifyVariableChange(table, v);
    else
        v->flags |= VAR_VALID;   // all the notification does for a variable nobody follows
    v->flags |= VAR_CONSTANT;
    return r == -1 ? -1 : 0;
}

// A shorter way for variables just made: with no code, dependents, callback or old text there is
// nothing to unlink, free or notify. Unlike the shortcut in setVariableValue it also takes
// strings, which it copies. Any other variable goes the full way.
int setNewVariableValue(SymbolTable* table, Variable* v, const ExprValue& value)
{
    if (!v || v->kind != VAR_SCALAR || v->code || v->dependents || v->callback || v->depth != 0 ||
        v->value.type == EXPR_STRING)
        return setVariableValue(table, v, value);
    ExprValue copy{};
    if (!copyValue(copy, value))
        return -1;
    v->value = copy;
    v->codeLength = 0;
    v->flags |= VAR_VALID | VAR_CONSTANT;
    return 0;
}

// The result shares its text with the variable. The caller must not free it, and has to copy it if
// it is needed after the variable changes.
int getVariableValue(const Variable* v, ExprValue* value)
{
    if (!v || v->kind != VAR_SCALAR || !value)
        return -1;
    *value = v->value;
    return 0;
}

// Only stores the pair; the callback is not run for the value the variable already has.
int setVariableCallback(Variable* v, VariableCallback callback, void* userData)
{
    if (!v || v->kind != VAR_SCALAR)
        return -1;
    v->callback = callback;
    v->userData = userData;
    return 0;
}

int getVariableCallback(const Variable* v, VariableCallback* callback, void** userData)
{
    if (!v || v->kind != VAR_SCALAR)
        return -1;
    if (callback)
        *callback = v->callback;
    if (userData)
        *userData = v->userData;
    return 0;
}

int setVariableItem(Variable* v, Item* item)
{
    if (!v || v->kind != VAR_SCALAR)
        return -1;
    v->item = item;
    return 0;
}

// Sets the adjustment first, then runs the stored code again and notifies. VAR_ADJUSTED stays set
// from here on and makes deleteVariable keep the record as a placeholder.
int setVariableAdjustment(SymbolTable* table, Variable* v, double adjustment)
{
    if (!v)
        return -1;
    BusyScope busy;
    v->adjustment = adjustment;
    v->flags |= VAR_ADJUSTED;
    int result = 0;
    if (v->kind == VAR_SCALAR && v->code && runExpCode(table, v->name, v->code, v->value, nullptr, 0, v->item) == -1)
        result = -1;
    // Dependents are told even when the evaluation above failed, and either failure makes the
    // result -1.
    if (notifyVariableChange(table, v) == -1)
        result = -1;
    return result;
}

// A null variable reads as an adjustment of 0.0.
int getVariableAdjustment(const Variable* v, double* adjustment)
{
    if (adjustment)
        *adjustment = v ? v->adjustment : 0.0;
    return 0;
}

// Cuts the name to fit the buffer and always ends it with a NUL; a null variable gives an empty
// text.
void getVariableName(const Variable* v, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    snprintf(buffer, size, "%s", v && v->name ? v->name : "");
}

int notifyVariableChange(SymbolTable* table, Variable* v)
{
    // This ends loops that run through a dependent's callback. If that callback sets V again, V
    // goes through depths 1, 2 and 3, and the fourth notification returns here.
    if (v->depth >= kMaxNotifyDepth)
        return 0;
    BusyScope busy;
    v->depth++;
    // If the callback sets its own variable, the nested call finds the flag set: it skips the
    // callback but still updates the dependents.
    if (v->callback && !(v->flags & VAR_IN_CALLBACK)) {
        v->flags |= VAR_IN_CALLBACK;
        v->callback(v, v->userData);
        v->flags &= ~VAR_IN_CALLBACK;
    }
    int r = propagateChange(table, v);
    v->depth--;
    return r == -1 ? -1 : 0;
}

// Reads name(arg, arg, ...) and returns 0 or the error code it has set. "f()" succeeds with a null
// list and count 0. On success the caller owns the list and its names and releases them with
// freeArgumentNames.
int parseFunctionHeader(const char* header, char* name, int nameSize, char*** argNames, int* argCount, int maximum)
{
    *argNames = nullptr;
    *argCount = 0;
    ExpToken token{};
    char word[kMaxVariableName + 1];
    const char* pos = readExpToken(header ? header : "", &token, word, sizeof word);
    if (!pos || token.kind != OP_NAME)
        return setExprError(-17);
    snprintf(name, nameSize, "%s", word);
    pos = readExpToken(pos, &token, word, sizeof word);
    if (!pos)
        return setExprError(-15);
    if (token.kind != OP_OPEN_PAREN)
        return setExprError(-14);

    std::vector<char*> names;
    // Every exit after this point has to go through here, or the names copied so far would leak.
    auto fail = [&](int code, const char* errorName = nullptr) {
        for (char* n : names)
            free(n);
        return setExprError(code, errorName);
    };
    const char* after = readExpToken(pos, &token, word, sizeof word);
    if (after && token.kind == OP_CLOSE_PAREN)
        return 0;
    for (;;) {
        if (!after)
            return fail(-15);
        if (token.kind != OP_NAME)
            return fail(-16);
        // Argument names are compared like variable names, so "f(x, X)" is refused with -13.
        for (char* n : names)
            if (sameName(n, word))
                return fail(-13, word);
        if (static_cast<int>(names.size()) >= maximum)
            return fail(-9);
        char* copy = copyText(word, -1);
        if (!copy)
            return fail(-3);
        names.push_back(copy);
        after = readExpToken(after, &token, word, sizeof word);
        if (!after)
            return fail(-15);
        if (token.kind == OP_CLOSE_PAREN)
            break;
        if (token.kind != OP_COMMA)
            return fail(-14);
        // After a comma another name must follow: "f(a,)" brings the closing parenthesis to the
        // top of the loop and fails with -16.
        after = readExpToken(after, &token, word, sizeof word);
    }
    char** out = static_cast<char**>(malloc(names.size() * sizeof(char*)));
    if (!out)
        return fail(-3);
    for (size_t i = 0; i < names.size(); i++)
        out[i] = names[i];
    *argNames = out;
    *argCount = static_cast<int>(names.size());
    return 0;
}

void freeArgumentNames(char** argNames, int argCount)
{
    if (!argNames)
        return;
    for (int i = 0; i < argCount; i++)
        free(argNames[i]);
    free(argNames);
}

// Parses the header before touching the table, so a bad header adds nothing. The record must exist
// before the body is checked, because checkRecursion and recordDependencies work with its address.
Variable* defineFunction(SymbolTable* table, const char* header, const char* body)
{
    char name[kMaxVariableName + 1];
    char** args = nullptr;
    int argc = 0;
    if (parseFunctionHeader(header, name, sizeof name, &args, &argc, kMaxFunctionArgs) != 0)
        return nullptr;
    if (isReservedWord(name)) {
        freeArgumentNames(args, argc);
        setExprError(-33, name);
        return nullptr;
    }
    Variable* v = findVariable(table, name);
    if (v) {
        if (!mayRedefine(v, VAR_FUNCTION)) {
            freeArgumentNames(args, argc);
            setExprError(-2, name);
            return nullptr;
        }
    } else {
        v = addVariable(table, name);
        if (!v) {
            freeArgumentNames(args, argc);
            return nullptr;
        }
    }
    BusyScope busy;
    clearForKind(v, VAR_FUNCTION);
    v->flags &= ~VAR_VALID;
    v->argCount = argc;

    int capacity = kInitialCodeBuffer;
    char* code = static_cast<char*>(calloc(capacity, 1));
    int length = -3;
    if (code) {
        int constant = 0;
        length = compileExp(table, body ? body : "", code, capacity, args, argc, constant);
    } else {
        setExprError(-3);
    }
    freeArgumentNames(args, argc);
    if (length <= 0 || !checkRecursion(v, code, length)) {
        free(code);
        // deleteVariable either removes the name or, when others refer to it, turns it back into a
        // dummy and recomputes them. That can overwrite the error state, so the cause of the
        // failure is saved first and put back afterwards.
        SavedExprError saved;
        deleteVariable(table, v);
        saved.restore();
        return nullptr;
    }
    removeDependencies(v);
    free(v->code);
    char* stored = static_cast<char*>(realloc(code, length));
    v->code = stored ? stored : code;
    v->codeLength = length;
    if (recordDependencies(v, v->code, length) != 0) {
        setExprError(-3);
        deleteVariable(table, v);
        // Set a second time because the deletion may have evaluated other variables and reset the
        // error.
        setExprError(-3);
        return nullptr;
    }
    // Dependents can exist already when a deleted function is defined again; they are recomputed
    // with the new code.
    if (v->dependents && propagateChange(table, v) == -1)
        return nullptr;
    return (v->flags & VAR_DELETED) ? nullptr : v;
}

// The name, the right to redefine it and the size are all checked before a new variable is added,
// so a refusal in any of them leaves the table unchanged.
Variable* defineArray(SymbolTable* table, const char* header, const char* elements)
{
    char name[kMaxVariableName + 1];
    const char* pos = header ? header : "";
    if (parseArrayHeader(pos, name, sizeof name) != 0)
        return nullptr;
    Variable* v = findVariable(table, name);
    if (v && !mayRedefine(v, VAR_ARRAY)) {
        setExprError(-2, name);
        return nullptr;
    }
    int size = 0;
    if (parseArraySize(pos, &size) != 0) {
        setExprError(-11, name);
        return nullptr;
    }
    if (!v) {
        v = addVariable(table, name);
        if (!v)
            return nullptr;
    }
    BusyScope busy;
    clearForKind(v, VAR_ARRAY);
    // clearForKind does nothing when the variable is an array already, so elements it still holds
    // are released here.
    freeElements(v);
    v->flags &= ~VAR_VALID;
    free(v->code);
    // An array's code is a lone end opcode with length 0: the pointer is not null, yet reference
    // walks find nothing in it.
    v->code = static_cast<char*>(malloc(1));
    v->codeLength = 0;
    if (v->code)
        v->code[0] = static_cast<char>(OP_END);
    if (!v->code || readArrayElements(v, size, elements ? elements : "") != 0) {
        if (!v->code)
            setExprError(-3);
        SavedExprError saved;
        deleteVariable(table, v);
        saved.restore();
        return nullptr;
    }
    if (v->dependents && propagateChange(table, v) == -1)
        return nullptr;
    return (v->flags & VAR_DELETED) ? nullptr : v;
}

// Accepts one number, optionally after a minus sign, or one text constant, with nothing behind it.
// "-5" passes, while "+5" and "1+2" do not.
bool isConstantExp(const char* text)
{
    if (!text)
        return false;
    ExpToken token{};
    char buffer[256];
    const char* pos = readExpToken(text, &token, buffer, sizeof buffer);
    if (!pos)
        return false;
    if (token.kind == OP_MINUS) {
        pos = readExpToken(pos, &token, buffer, sizeof buffer);
        if (!pos || (token.kind != OP_INTEGER && token.kind != OP_REAL))
            return false;
    } else if (token.kind != OP_INTEGER && token.kind != OP_REAL && token.kind != OP_STRING) {
        return false;
    }
    return *pos == '\0';
}

// Deleting --------------------------------------------------------------------------------

int deleteVariable(SymbolTable* table, Variable* v)
{
    if (!table || !v || !v->name)
        return 0;
    int slot;
    if (!findVariableSlot(table, v->name, &slot))
        return 0;
    // A variable of the same name can live in another table, such as the local one, so the record
    // itself is compared and not only its name.
    if (table->slots[slot] != v) {
        showMessage("Variable found in slot is different from one being deleted: %s.", v->name);
        return 0;
    }
    renewGeneration(table);
    if (!v->dependents && !(v->flags & VAR_ADJUSTED)) {
        removeDependencies(v);
        // Closes the gap: with 5 variables and slot 2, the two pointers behind it move down by
        // one.
        memmove(table->slots + slot, table->slots + slot + 1, (table->count - slot - 1) * sizeof(Variable*));
        table->count--;
        if (busyDepth > 0) {
            v->flags |= VAR_DELETED;
            deferredFrees.push_back(v);
        } else {
            freeVariableRecord(v);
        }
        return 1;
    }
    // Others still refer to it (or its adjustment must survive a later redefinition):
    // it stays as a placeholder, and what depends on it is computed again.
    BusyScope busy;
    v->flags |= VAR_PLACEHOLDER;
    switch (v->kind) {
    case VAR_SCALAR:
        // The callback is cleared first, so the former owner is not called when the value drops to
        // 0.
        v->callback = nullptr;
        v->userData = nullptr;
        v->item = nullptr;
        // setVariableValue recomputes the dependents itself.
        setVariableValue(table, v, makeIntegerValue(0));
        return 1;
    case VAR_FUNCTION:
        if (!setDummyFunctionCode(v))
            return 0;
        break;
    case VAR_ARRAY: freeElements(v); break;
    default: break;
    }
    propagateChange(table, v);
    return 1;
}

// Steps through the references in the stored code. Start with position 0 and pass each result back
// in: it is the position just after the instruction found. The result is -1, with found set to
// null, when no reference is left or an opcode is out of range.
int nextVariableReference(const Variable* v, int position, Variable** found)
{
    if (found)
        *found = nullptr;
    if (!v || !v->code || position < 0)
        return -1;
    int pos = position;
    while (pos < v->codeLength) {
        int op = static_cast<unsigned char>(v->code[pos]);
        if (op >= kOpcodeLimit)
            return -1;
        int length = opcodeLength(v->code + pos);
        if (namesVariable(op)) {
            if (found)
                *found = readOperand<Variable*>(v->code + pos + 1);
            return pos + length;
        }
        pos += length;
    }
    return -1;
}

// Arrays ----------------------------------------------------------------------------------

int clearArrayVariable(Variable* v)
{
    if (!v || v->kind != VAR_ARRAY)
        return 0;
    freeElements(v);
    return 1;
}

// The old elements are dropped, not carried over. A size of 0 or less leaves an empty array and
// counts as success.
int sizeArrayVariable(Variable* v, int n)
{
    if (!v || v->kind != VAR_ARRAY)
        return 0;
    freeElements(v);
    if (n <= 0)
        return 1;
    v->elements = static_cast<ExprValue*>(calloc(n, sizeof(ExprValue)));
    if (!v->elements)
        return 0;
    v->count = n;
    return 1;
}

// The index counts from 0 here, while storeArrayElement counts from 1. The value is taken over
// without copying, so its text must be a malloc block that the caller no longer frees.
int setArrayVariableElement(Variable* v, int i, const ExprValue& value)
{
    if (!v || v->kind != VAR_ARRAY || i < 0 || i >= v->count)
        return 0;
    ExprValue& element = v->elements[i];
    if (element.type == EXPR_STRING && element.text)
        free(element.text);
    element = value;
    return 1;
}

// Stores a copy as element n, counted from 1, and lengthens the array when needed. A number
// outside 1 to kMaxArrayStore stores nothing and still returns 1; the result tells the cases
// apart, being n after a store and 0 otherwise.
int storeArrayElement(Variable* v, int n, const ExprValue& value, ExprValue* result)
{
    if (result)
        *result = makeIntegerValue(0);
    if (!v || v->kind != VAR_ARRAY)
        return 0;
    if (n < 1 || n > kMaxArrayStore)
        return 1;
    if (v->count < n) {
        auto* block = static_cast<ExprValue*>(realloc(v->elements, n * sizeof(ExprValue)));
        if (!block) {
            setExprError(-3);
            return 0;
        }
        // Storing element 6 in an array of 3 zeroes three new elements, so 4 and 5 hold no stray
        // text pointers for a later free.
        memset(block + v->count, 0, (n - v->count) * sizeof(ExprValue));
        v->elements = block;
        v->count = n;
    }
    // Copied before the old element's text is freed, so a failed copy keeps the old element.
    ExprValue copy{};
    if (!copyValue(copy, value)) {
        setExprError(-3);
        return 0;
    }
    ExprValue& element = v->elements[n - 1];
    if (element.type == EXPR_STRING && element.text)
        free(element.text);
    element = copy;
    if (result)
        *result = makeIntegerValue(n);
    return 1;
}

// Positions count from 1, and anything lower means the front. A position past the end turns into a
// plain store, which fills the gap with zeroed elements.
int insertArrayElement(Variable* v, int position, const ExprValue& value)
{
    if (!v || v->kind != VAR_ARRAY)
        return 0;
    int at = position - 1;
    if (at < 0)
        at = 0;
    if (at >= v->count) {
        ExprValue ignored{};
        return storeArrayElement(v, at + 1, value, &ignored);
    }
    auto* block = static_cast<ExprValue*>(realloc(v->elements, (v->count + 1) * sizeof(ExprValue)));
    if (!block) {
        freeElements(v);
        setExprError(-3);
        return 0;
    }
    v->elements = block;
    // With 4 elements and position 2, at is 1 and three elements move up by one.
    memmove(block + at + 1, block + at, (v->count - at) * sizeof(ExprValue));
    v->count++;
    // The old contents, text pointer included, now belong to the element one place up. The slot is
    // reset without freeing, or two elements would own the same text.
    block[at] = ExprValue{};
    if (!copyValue(block[at], value)) {
        block[at] = ExprValue{};
        setExprError(-3);
        return 0;
    }
    return 1;
}
