/*
 * Runs compiled expression bytecode on a stack of values and hands back the single value left at
 * the end. Both entry points take a RunScope, which counts the nesting and sets the current item,
 * ask refuseRun, and fall through to runBody, whose loop reads an opcode byte and its operands in
 * turn. runExpressionCode first tries two small evaluators that cover plain numbers and give up
 * without side effects on other code. User functions re-enter runExpCode with a slice of the
 * caller's stack as arguments. Errors return early, the Run destructor releases what is still
 * owned, and the caller's result is written on success only.
 */
#include "lang/exprvm.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprerror.h"
#include "lang/exproperators.h"
#include "lang/symtab.h"
#include "services/messages.h"

namespace {

// Shared by all runs, unlike the stack and locals; RunScope sets both on entry and puts them back
// on exit, so nothing else should write them.
Item* currentItem = nullptr;
int runDepth = 0;

// Locals of most blocks fit here, so a run allocates only for larger blocks.
constexpr int kInlineLocals = 8;

// Truncates toward zero and saturates: 2.9 gives 2, -2.9 gives -2, 3e9 gives 2147483647.
int32_t truncateToInteger(double d)
{
    // The checks must come before the cast, because casting a NaN or an out-of-range double to an
    // integer is undefined in C++.
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Frees only a text that is really there: freeValue would show a message for a text value whose
// pointer is null, and such values can arise when a copy fails.
void release(ExprValue& v)
{
    if (v.type == EXPR_STRING && v.text)
        freeValue(v);
}

// A copy of a value for the stack; false after "Ran out of memory..." (copyValue).
inline bool copyInto(ExprValue& dest, const ExprValue& source)
{
    // The same test as in copyValue, repeated so that numbers and references are copied without a
    // further call; only a real text goes on to be duplicated.
    if (source.type != EXPR_STRING || !source.text) {
        dest = source;
        return true;
    }
    return copyValue(dest, source) != 0;
}

// The state of one run. The slots below sp and the first localCount locals are owned here and
// released by the destructor, so an early return from runBody needs no cleanup of its own. The
// stack slots start uninitialised: a slot may be counted in sp only once it holds a complete
// value.
struct Run {
    ExprValue stack[kExprStackSize];
    int sp = 0;
    ExprValue inlineLocals[kInlineLocals];
    // Null until OP_LOCALS runs, then either inlineLocals or a heap block; null is also how the
    // opcodes detect a block that has declared no locals.
    ExprValue* locals = nullptr;
    int localCount = 0;

    ~Run()
    {
        for (int i = 0; i < sp; i++)
            release(stack[i]);
        for (int i = 0; i < localCount; i++)
            release(locals[i]);
        // Only the block made for more than kInlineLocals locals came from calloc; the inline
        // array is part of this object and must not be passed to free.
        if (locals && locals != inlineLocals)
            free(locals);
    }
};

// Restores the caller's current item and depth however the run ends.
struct RunScope {
    Item* saved;
    explicit RunScope(Item* item) : saved(currentItem)
    {
        // The member initialiser has already saved the old item at this point, so nested runs
        // unwind in order, each restoring the item of the run that started it.
        currentItem = item;
        runDepth++;
    }
    ~RunScope()
    {
        currentItem = saved;
        runDepth--;
    }
};

// Operands follow a one-byte opcode directly and so may lie at any alignment; they are read
// through readOperand rather than by dereferencing a cast pointer.
int32_t readInt32(const unsigned char* at) { return readOperand<int32_t>(reinterpret_cast<const char*>(at)); }

template <class T>
T* readPointer(const unsigned char* at)
{
    return readOperand<T*>(reinterpret_cast<const char*>(at));
}

// Pushes a heap copy that the stack then owns. The caller has already checked for room.
int pushString(Run& run, const char* text)
{
    size_t n = strlen(text);
    // The original length is enough, since the two characters of an escape become the two
    // characters CR and LF.
    char* copy = static_cast<char*>(malloc(n + 1));
    if (!copy) {
        showMessage("%s", "No memory to duplicate string constant");
        return setExprError(-3);
    }
    // The compiler has already turned backslash-n into a line break; a constant
    // handed in by other means gets the same treatment here.
    char* out = copy;
    for (size_t i = 0; i < n; i++) {
        // Looking one character ahead stays inside the text: behind the last character comes the
        // terminating NUL, which simply does not match.
        if (text[i] == '\\' && text[i + 1] == 'n') {
            *out++ = '\r';
            *out++ = '\n';
            // Steps over the 'n'; the loop's own increment steps over the backslash.
            i++;
        } else {
            *out++ = text[i];
        }
    }
    *out = '\0';
    run.stack[run.sp++] = makeStringValue(copy);
    return 0;
}

}   // namespace

Item* currentExprItem() { return currentItem; }

bool indexArrayValue(ExprValue& array, ExprValue& index, ExprValue& result)
{
    // Done before any check, so that a text index is already released and turned into a number on
    // every path out, the failing ones included.
    forceInteger(index);
    if (array.type != EXPR_ARRAY || !array.array) {
        release(array);
        setExprError(-6);
        return false;
    }
    const Variable* v = array.array;
    if (v->count <= 0 || !v->elements) {
        result = makeIntegerValue(0);
        return true;
    }
    // Holds the 1-based index to the array before it is used 0-based. With a count of 5, index 0
    // becomes 1 and reads elements[0], while index 9 becomes 5 and reads elements[4].
    int i = index.integer;
    if (i < 1)
        i = 1;
    else if (i > v->count)
        i = v->count;
    // The element is copied because the array keeps its own; the result is independent and must be
    // released by whoever receives it.
    if (!copyInto(result, v->elements[i - 1])) {
        setExprError(-3);
        return false;
    }
    return true;
}

namespace {

// Room of the short evaluation's stack; deeper code goes the general way.
constexpr int kShortStack = 4;

// evaluateShortCode for code whose values are all integers (most loop counters and
// tests): the same results on a stack of plain integers; false, having changed
// nothing, when the code holds anything else.
bool evaluateIntegerCode(const unsigned char* pc, int32_t& out)
{
    int32_t stack[kShortStack];
    int sp = 0;
    for (;;) {
        int op = *pc++;
        if (op == OP_INTEGER) {
            if (sp >= kShortStack)
                return false;
            stack[sp++] = readInt32(pc);
            pc += 4;
            continue;
        }
        if (op == OP_VARIABLE) {
            const ExprValue& value = readPointer<Variable>(pc)->value;
            // Zero reads as the adjustment, a real.
            if (sp >= kShortStack || value.type != EXPR_INTEGER || value.integer == 0)
                return false;
            stack[sp++] = value.integer;
            pc += kPointerBytes;
            continue;
        }
        if (op == OP_END) {
            if (sp != 1)
                return false;
            out = stack[0];
            return true;
        }
        // Whatever opcode gets here is treated as a binary operator; with fewer than two operands
        // it cannot be one this function handles. Division is absent from the switch because its
        // result is a real even for two integers.
        if (sp < 2)
            return false;
        int32_t a = stack[sp - 2], b = stack[sp - 1];
        // Sums, differences and products are formed unsigned, where overflow wraps; signed
        // overflow would be undefined. 2147483647 + 1 gives -2147483648.
        uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
        int32_t n;
        switch (op) {
        case OP_PLUS: n = static_cast<int32_t>(ua + ub); break;
        case OP_MINUS: n = static_cast<int32_t>(ua - ub); break;
        case OP_TIMES: n = static_cast<int32_t>(ua * ub); break;
        // Both exceptions avoid undefined operations: a remainder by 0, and the smallest integer
        // by -1, whose quotient does not fit. For -1 the remainder is 0 anyway.
        case OP_MOD: n = (b == 0 || b == -1) ? 0 : a % b; break;
        case OP_LESS: n = a < b; break;
        case OP_LESS_EQUAL: n = a <= b; break;
        case OP_GREATER: n = a > b; break;
        case OP_GREATER_EQUAL: n = a >= b; break;
        case OP_EQUAL: n = a == b; break;
        case OP_NOT_EQUAL: n = a != b; break;
        case OP_AND: n = a != 0 && b != 0; break;
        case OP_OR: n = a != 0 || b != 0; break;
        default: return false;
        }
        stack[sp - 2] = n;
        sp--;
    }
}

// Evaluates code made only of number constants, variables holding numbers and the
// operators the general loop applies to numbers itself (and integer mod, and, or),
// exactly as that loop would; false, having changed nothing, for any other code.
// Expressions such as `i + 1` or `i mod 2 = 1` thus skip the setting up of a full run.
bool evaluateShortCode(const unsigned char* pc, ExprValue& out)
{
    ExprValue stack[kShortStack];
    int sp = 0;
    for (;;) {
        int op = *pc++;
        switch (op) {
        case OP_INTEGER:
            if (sp >= kShortStack)
                return false;
            stack[sp++] = makeIntegerValue(readInt32(pc));
            pc += 4;
            continue;
        case OP_REAL:
            if (sp >= kShortStack)
                return false;
            stack[sp++] = makeRealValue(readOperand<double>(reinterpret_cast<const char*>(pc)));
            pc += 8;
            continue;
        case OP_VARIABLE: {
            if (sp >= kShortStack)
                return false;
            const Variable* v = readPointer<Variable>(pc);
            const ExprValue& value = v->value;
            // A variable holding zero reads as its adjustment, and as a real: value 0 with
            // adjustment 2.5 pushes 2.5. This must stay the same as OP_VARIABLE in runBody, or an
            // expression would change its value with its length.
            if ((value.type == EXPR_INTEGER && value.integer == 0) || (value.type == EXPR_REAL && value.real == 0.0))
                stack[sp++] = makeRealValue(v->adjustment);
            else if (value.type == EXPR_INTEGER || value.type == EXPR_REAL)
                stack[sp++] = value;
            else
                return false;
            pc += kPointerBytes;
            continue;
        }
        case OP_END:
            if (sp != 1)
                return false;
            out = stack[0];
            return true;
        default: break;
        }
        if (sp < 2)
            return false;
        ExprValue& l = stack[sp - 2];
        const ExprValue& r = stack[sp - 1];
        // Results overwrite the left operand's slot. Writing l.integer is enough where the type
        // stays integer; division needs a new value, as 7 / 2 gives the real 3.5, and division by
        // zero gives 0.0.
        if (l.type == EXPR_INTEGER && r.type == EXPR_INTEGER) {
            int32_t a = l.integer, b = r.integer;
            uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
            switch (op) {
            case OP_PLUS: l.integer = static_cast<int32_t>(ua + ub); break;
            case OP_MINUS: l.integer = static_cast<int32_t>(ua - ub); break;
            case OP_TIMES: l.integer = static_cast<int32_t>(ua * ub); break;
            case OP_DIVIDE: l = makeRealValue(b == 0 ? 0.0 : double(a) / double(b)); break;
            case OP_MOD: l.integer = (b == 0 || b == -1) ? 0 : a % b; break;
            case OP_LESS: l.integer = a < b; break;
            case OP_LESS_EQUAL: l.integer = a <= b; break;
            case OP_GREATER: l.integer = a > b; break;
            case OP_GREATER_EQUAL: l.integer = a >= b; break;
            case OP_EQUAL: l.integer = a == b; break;
            case OP_NOT_EQUAL: l.integer = a != b; break;
            case OP_AND: l.integer = a != 0 && b != 0; break;
            case OP_OR: l.integer = a != 0 || b != 0; break;
            default: return false;
            }
        } else {
            // A real with a real or an integer: both as reals.
            double a = l.type == EXPR_REAL ? l.real : l.integer;
            double b = r.type == EXPR_REAL ? r.real : r.integer;
            // Mod, and, or have no case here: with a real among the operands they give up and
            // leave the conversion to applyBinaryOperator.
            switch (op) {
            case OP_PLUS: l = makeRealValue(a + b); break;
            case OP_MINUS: l = makeRealValue(a - b); break;
            case OP_TIMES: l = makeRealValue(a * b); break;
            case OP_DIVIDE: l = makeRealValue(b == 0.0 ? 0.0 : a / b); break;
            case OP_LESS: l = makeIntegerValue(a < b); break;
            case OP_LESS_EQUAL: l = makeIntegerValue(a <= b); break;
            case OP_GREATER: l = makeIntegerValue(a > b); break;
            case OP_GREATER_EQUAL: l = makeIntegerValue(a >= b); break;
            case OP_EQUAL: l = makeIntegerValue(a == b); break;
            case OP_NOT_EQUAL: l = makeIntegerValue(a != b); break;
            default: return false;
            }
        }
        sp--;
    }
}

int runBody(SymbolTable* table, const char* label, const char* code, ExprValue& result, ExprValue* args, int argCount);

}   // namespace

// What every run checks first: depth, the user's interrupt, missing code. 0 lets it run;
// otherwise the error it has set.
static int refuseRun(const char* label, const char* code)
{
    // RunScope has already counted the present run, so with a limit of 400 the 400th nested run
    // still passes and the 401st is refused.
    if (runDepth > kMaxRunDepth)
        return setExprError(-9);
    if (checkUserInterrupt(label))
        return lastExprError;
    if (!code)
        return setExprError(-26);
    return 0;
}

int runExpCode(SymbolTable* table, const char* label, const char* code, ExprValue& result, ExprValue* args,
               int argCount, Item* item)
{
    // Must come before refuseRun, which relies on the raised depth; a refused run also restores
    // depth and item through its destructor.
    RunScope scope(item);
    if (int refused = refuseRun(label, code))
        return refused;
    // The arguments are only lent: the run copies what it reads from them, and releasing them
    // remains the caller's task.
    return runBody(table, label, code, result, args, argCount);
}

int runExpressionCode(SymbolTable* table, const char* label, const char* code, ExprValue& result)
{
    // A null item hides the item of an enclosing run for the duration of this one, so code
    // evaluated here does not see it.
    RunScope scope(nullptr);
    if (int refused = refuseRun(label, code))
        return refused;
    const unsigned char* pc = reinterpret_cast<const unsigned char*>(code);
    int32_t n;
    // The evaluators are tried from the narrowest to the most general. Each starts again at the
    // first opcode, which is harmless because the two short ones only read code and variables.
    if (evaluateIntegerCode(pc, n)) {
        // The old content of result is released before it is replaced, so result must hold a valid
        // value on entry, such as a zero-filled one. On an error it is left as it was.
        release(result);
        result = makeIntegerValue(n);
        lastExprError = 0;
        return 0;
    }
    ExprValue value;
    if (evaluateShortCode(pc, value)) {
        release(result);
        result = value;
        lastExprError = 0;
        return 0;
    }
    return runBody(table, label, code, result, nullptr, 0);
}

namespace {

// The general loop. Each push is preceded by a check for room or replaces operands, and sp is
// raised only after a copy has succeeded, so the destructor never meets a half-made value. A
// negative return is the error also kept in lastExprError.
int runBody(SymbolTable* table, const char* label, const char* code, ExprValue& result, ExprValue* args, int argCount)
{
    Run run;
    ExprValue* stack = run.stack;
    // A reference, not a copy: pushString and the Run destructor must see the same count as the
    // loop.
    int& sp = run.sp;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(code);
    const unsigned char* pc = base;

// Both macros return from runBody itself: -5 when too few operands are on the stack, -7 when it is
// full.
#define NEED(n)   \
    if (sp < (n)) \
        return setExprError(-5);
#define ROOM()                \
    if (sp >= kExprStackSize) \
        return setExprError(-7);

    for (;;) {
        int op = *pc++;
        switch (op) {
        case OP_END: {
            if (sp != 1)
                return setExprError(-8);
            release(result);
            result = stack[0];
            // The value has moved to result, so the slot is given up; otherwise the destructor
            // would free the text that the caller now holds.
            sp = 0;
            lastExprError = 0;
            return 0;
        }
        case OP_INTEGER:
            ROOM();
            stack[sp++] = makeIntegerValue(readInt32(pc));
            pc += 4;
            break;
        case OP_REAL:
            ROOM();
            stack[sp++] = makeRealValue(readOperand<double>(reinterpret_cast<const char*>(pc)));
            pc += 8;
            break;
        case OP_STRING: {
            ROOM();
            const char* text = reinterpret_cast<const char*>(pc);
            size_t n = strlen(text);
            if (pushString(run, text) < 0)
                return lastExprError;
            // Advances by the length stored in the code plus its NUL, whatever pushString made of
            // the text: "ab" takes three bytes.
            pc += n + 1;
            break;
        }
        case OP_ITEM:
            ROOM();
            stack[sp].type = EXPR_ITEM;
            stack[sp].item = readPointer<Item>(pc);
            sp++;
            pc += kPointerBytes;
            break;
        case OP_VARIABLE: {
            ROOM();
            const Variable* v = readPointer<Variable>(pc);
            pc += kPointerBytes;
            const ExprValue& value = v->value;
            if ((value.type == EXPR_INTEGER && value.integer == 0) || (value.type == EXPR_REAL && value.real == 0.0)) {
                stack[sp++] = makeRealValue(v->adjustment);
            } else {
                if (!copyInto(stack[sp], value))
                    return setExprError(-3);
                sp++;
            }
            break;
        }
        // Value minus adjustment in the variable's own type: 10 with adjustment 2.5 gives the
        // integer 7, while 10.0 gives 7.5. A value that is not a number yields the truncated
        // adjustment.
        case OP_TILDE: {
            ROOM();
            const Variable* v = readPointer<Variable>(pc);
            pc += kPointerBytes;
            if (v->value.type == EXPR_INTEGER)
                stack[sp++] = makeIntegerValue(truncateToInteger(v->value.integer - v->adjustment));
            else if (v->value.type == EXPR_REAL)
                stack[sp++] = makeRealValue(v->value.real - v->adjustment);
            else
                stack[sp++] = makeIntegerValue(truncateToInteger(v->adjustment));
            break;
        }
        case OP_AMPERSAND: {
            ROOM();
            const Variable* v = readPointer<Variable>(pc);
            pc += kPointerBytes;
            stack[sp++] = makeRealValue(v->adjustment);
            break;
        }
        case OP_ARRAY:
            ROOM();
            stack[sp].type = EXPR_ARRAY;
            stack[sp].array = readPointer<Variable>(pc);
            sp++;
            pc += kPointerBytes;
            break;
        case OP_PARAMETER: {
            int k = *pc++;
            // Code run without an argument array fails here, whereas a call that passes too few
            // arguments reads 0 for the absent ones. Parameters count from 1, locals from 0.
            if (!args)
                return setExprError(-7);
            ROOM();
            if (k < 1 || k > argCount) {
                stack[sp++] = makeIntegerValue(0);
            } else {
                if (!copyInto(stack[sp], args[k - 1]))
                    return setExprError(-3);
                sp++;
            }
            break;
        }
        case OP_LOCAL: {
            int k = *pc++;
            if (!run.locals)
                return setExprError(-7);
            ROOM();
            if (k >= run.localCount) {
                stack[sp++] = makeIntegerValue(0);
            } else {
                // Copied so that the value on the stack survives a later assignment to the same
                // local.
                if (!copyInto(stack[sp], run.locals[k]))
                    return setExprError(-3);
                sp++;
            }
            break;
        }
        case OP_LOCAL_SLOT: {
            int k = *pc++;
            if (!run.locals)
                return setExprError(-7);
            ROOM();
            // Pushes the slot's number, not its content, as the target that OP_ASSIGN looks for
            // beneath the value. Its range is checked there.
            stack[sp].type = EXPR_LOCAL;
            stack[sp].integer = k;
            sp++;
            break;
        }
        case OP_ASSIGN: {
            NEED(2);
            ExprValue& target = stack[sp - 2];
            ExprValue& value = stack[sp - 1];
            // With no locals declared localCount is 0, so this also stops the null array from
            // being indexed.
            if (target.type != EXPR_LOCAL || target.integer < 0 || target.integer >= run.localCount)
                return setExprError(-26);
            ExprValue& local = run.locals[target.integer];
            // The old content goes first, then the value moves in without a copy; lowering sp ends
            // the stack's claim to it. Assigning a local to itself works because OP_LOCAL pushed
            // an independent copy.
            release(local);
            local = value;
            sp -= 2;
            break;
        }
        case OP_LOCALS: {
            int n = *pc++;
            // Locals can be set up once per run, so a jump back must not pass through this opcode
            // again.
            if (run.locals)
                return setExprError(-26);
            if (n <= kInlineLocals) {
                run.locals = run.inlineLocals;
            } else {
                run.locals = static_cast<ExprValue*>(calloc(static_cast<size_t>(n), sizeof(ExprValue)));
                if (!run.locals)
                    return setExprError(-3);
            }
            for (int i = 0; i < n; i++)
                run.locals[i] = makeIntegerValue(0);
            // Set last, once all the slots hold a value, since the destructor releases as many
            // locals as this says.
            run.localCount = n;
            break;
        }
        case OP_JUMP_IF_FALSE: {
            NEED(1);
            // Both jump opcodes ask for the user's interrupt, which lets a loop without end be
            // stopped.
            if (checkUserInterrupt(label))
                return lastExprError;
            int32_t target = readInt32(pc);
            pc += 4;
            // The slot is popped before takeTruth receives it, so the destructor no longer covers
            // it.
            bool truth = takeTruth(stack[--sp]);
            if (!truth) {
                if (target < 0)
                    return setExprError(-26);
                // Targets are offsets from the start of the code, not from the jump.
                pc = base + target;
            }
            break;
        }
        case OP_JUMP: {
            int32_t target = readInt32(pc);
            if (target < 0)
                return setExprError(-26);
            pc = base + target;
            if (checkUserInterrupt(label))
                return lastExprError;
            break;
        }
        case OP_CONDITIONAL: {
            NEED(3);
            ExprValue& cond = stack[sp - 3];
            ExprValue& thenValue = stack[sp - 2];
            ExprValue& elseValue = stack[sp - 1];
            // Both alternatives have already been evaluated; this only chooses. With 1, "a", "b"
            // on the stack, "b" is released and "a" moves into the condition's slot, which becomes
            // the top.
            bool truth = takeTruth(cond);
            if (truth) {
                release(elseValue);
                cond = thenValue;
            } else {
                release(thenValue);
                cond = elseValue;
            }
            sp -= 2;
            break;
        }
        case OP_INDEX: {
            NEED(2);
            ExprValue result2 = makeIntegerValue(0);
            ExprValue& arrayValue = stack[sp - 2];
            ExprValue& indexValue = stack[sp - 1];
            // Both operands are dealt with inside the call, so their slots are dropped on success
            // and failure alike.
            if (!indexArrayValue(arrayValue, indexValue, result2)) {
                sp -= 2;
                return lastExprError;
            }
            sp -= 2;
            stack[sp++] = result2;
            break;
        }
        case OP_CALL: {
            const Variable* f = readPointer<Variable>(pc);
            int n = pc[kPointerBytes];
            pc += kPointerBytes + 1;
            // The free slot is required whatever the argument count, so a call fails on a full
            // stack even if its result would take an argument's place.
            ROOM();
            // The call's own argument count decides: parameters it did not pass read 0.
            NEED(n);
            ExprValue value = makeIntegerValue(0);
            // A function without code yields integer 0. With no arguments the pointer passed is
            // still not null, so the function's parameters read 0 instead of failing with -7.
            if (f->code) {
                int code2 = runExpCode(table, f->name, f->code, value, &stack[sp - n], n, currentItem);
                // The arguments are still counted in sp here, so the destructor releases them.
                if (code2 < 0)
                    return code2;
            }
            for (int i = 0; i < n; i++)
                release(stack[--sp]);
            stack[sp++] = value;
            break;
        }
        case OP_BUILTIN1:
        case OP_BUILTIN2:
        case OP_BUILTIN3:
        case OP_BUILTIN4:
        case OP_BUILTINN: {
            int id = *pc++;
            int n = op == OP_BUILTIN1 ? 1 : op == OP_BUILTIN2 ? 2 : op == OP_BUILTIN3 ? 3 : 4;
            // Only this form carries its argument count in the code, in the byte after the id; the
            // others imply it by their opcode.
            if (op == OP_BUILTINN)
                n = *pc++;
            NEED(n);
            ExprValue value = makeIntegerValue(0);
            int code2 = callBuiltin(op, id, table, &stack[sp - n], n, value);
            // The arguments are released by callBuiltin; only their slots remain.
            sp -= n;
            if (code2 < 0)
                return code2;
            stack[sp++] = value;
            break;
        }
        case OP_NEGATE:
        case OP_UNARY_PLUS:
        case OP_NOT: {
            NEED(1);
            ExprValue& v = stack[sp - 1];
            if (op == OP_NEGATE && v.type == EXPR_INTEGER) {
                // Negated unsigned so that the smallest integer, which has no positive
                // counterpart, wraps to itself.
                v.integer = static_cast<int32_t>(0u - static_cast<uint32_t>(v.integer));
                break;
            }
            if (applyUnaryOperator(op, v) < 0) {
                sp--;
                return lastExprError;
            }
            break;
        }
        case OP_PLUS:
        case OP_MINUS:
        case OP_TIMES:
        case OP_DIVIDE:
        case OP_POWER:
        case OP_MOD:
        case OP_LESS:
        case OP_LESS_EQUAL:
        case OP_GREATER:
        case OP_GREATER_EQUAL:
        case OP_EQUAL:
        case OP_NOT_EQUAL:
        case OP_AND:
        case OP_OR: {
            NEED(2);
            ExprValue& l = stack[sp - 2];
            ExprValue& r = stack[sp - 1];
            // Two numbers are handled here, and `continue` goes straight to the next opcode. An
            // operator without a case, such as power, mod, and, or, leaves the switch and reaches
            // applyBinaryOperator below.
            if (l.type == EXPR_INTEGER && r.type == EXPR_INTEGER) {
                // The common case without the conversion rules.
                int32_t a = l.integer, b = r.integer;
                uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
                switch (op) {
                case OP_PLUS:
                    l.integer = static_cast<int32_t>(ua + ub);
                    sp--;
                    continue;
                case OP_MINUS:
                    l.integer = static_cast<int32_t>(ua - ub);
                    sp--;
                    continue;
                case OP_TIMES:
                    l.integer = static_cast<int32_t>(ua * ub);
                    sp--;
                    continue;
                case OP_LESS:
                    l.integer = a < b;
                    sp--;
                    continue;
                case OP_LESS_EQUAL:
                    l.integer = a <= b;
                    sp--;
                    continue;
                case OP_GREATER:
                    l.integer = a > b;
                    sp--;
                    continue;
                case OP_GREATER_EQUAL:
                    l.integer = a >= b;
                    sp--;
                    continue;
                case OP_EQUAL:
                    l.integer = a == b;
                    sp--;
                    continue;
                case OP_NOT_EQUAL:
                    l.integer = a != b;
                    sp--;
                    continue;
                case OP_DIVIDE:
                    l = makeRealValue(b == 0 ? 0.0 : double(a) / double(b));
                    sp--;
                    continue;
                default: break;
                }
            } else if ((l.type == EXPR_REAL || l.type == EXPR_INTEGER) &&
                       (r.type == EXPR_REAL || r.type == EXPR_INTEGER)) {
                // A real with a real or an integer: both as reals.
                double a = l.type == EXPR_REAL ? l.real : l.integer;
                double b = r.type == EXPR_REAL ? r.real : r.integer;
                switch (op) {
                case OP_PLUS:
                    l = makeRealValue(a + b);
                    sp--;
                    continue;
                case OP_MINUS:
                    l = makeRealValue(a - b);
                    sp--;
                    continue;
                case OP_TIMES:
                    l = makeRealValue(a * b);
                    sp--;
                    continue;
                case OP_DIVIDE:
                    l = makeRealValue(b == 0.0 ? 0.0 : a / b);
                    sp--;
                    continue;
                case OP_LESS:
                    l = makeIntegerValue(a < b);
                    sp--;
                    continue;
                case OP_LESS_EQUAL:
                    l = makeIntegerValue(a <= b);
                    sp--;
                    continue;
                case OP_GREATER:
                    l = makeIntegerValue(a > b);
                    sp--;
                    continue;
                case OP_GREATER_EQUAL:
                    l = makeIntegerValue(a >= b);
                    sp--;
                    continue;
                case OP_EQUAL:
                    l = makeIntegerValue(a == b);
                    sp--;
                    continue;
                case OP_NOT_EQUAL:
                    l = makeIntegerValue(a != b);
                    sp--;
                    continue;
                default: break;
                }
            }
            // Texts, references and the remaining operators come here. The result is taken from
            // the left slot and the right one is dropped without a release, so applyBinaryOperator
            // has to settle both operands; after a failure the left slot is dropped as well.
            int code2 = applyBinaryOperator(op, l, r);
            sp--;
            if (code2 < 0) {
                sp--;
                return code2;
            }
            break;
        }
        default: return setExprError(-26);
        }
    }
#undef NEED
#undef ROOM
}

}   // namespace
