/*
 * Turns expression text into postfix bytecode in a single pass. compileWithRecord looks at the
 * first token and hands the text to compileStatements for a block or to compileOperators for a
 * plain expression; blocks come back to compileOperators for their conditions and values. Operands
 * are written as soon as they are read, while operators wait on a stack until a weaker one
 * arrives. A CompileContext carries the table, names, record and output buffer through the calls.
 * Functions that write code take a code position and return the next one, or a negative error code
 * that callers must pass on at once.
 */
#include "lang/exprcompiler.h"

#include <cstring>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprerror.h"
#include "lang/exprlexer.h"
#include "lang/symtab.h"
#include "services/stringclasses.h"

namespace {

// One source for the whole program; while it is null, resolveName gives 0 for '@' names of a table
// with an owner.
SystemVariableSource systemVariables = nullptr;

// Names the compiler reads keep at most 64 characters.
constexpr int kNameBuffer = 65;

// Binding strength, compared by compileOperators; a higher number binds tighter. Three results
// steer the parser: -1 marks an operand, 70 a prefix operator that is pushed without popping, and
// -2 a statement word, which outside brackets runs down to OP_BOTTOM and fails with -5. Since 70
// lies above the 65 of OP_POWER, a minus sign before 2 raised to 2 applies to the 2 first and the
// result is 4.
int precedence(int kind)
{
    switch (kind) {
    case OP_OPEN_PAREN: return 100;
    case OP_INDEX: return 90;
    case OP_CALL:
    case OP_BUILTINN:
    case OP_BUILTIN4: return 80;
    case OP_BUILTIN2:
    case OP_BUILTIN1:
    case OP_BUILTIN3:
    case OP_NEGATE:
    case OP_UNARY_PLUS:
    case OP_NOT: return 70;
    case OP_POWER: return 65;
    case OP_TIMES:
    case OP_DIVIDE:
    case OP_MOD: return 60;
    case OP_MINUS:
    case OP_PLUS: return 50;
    case OP_LESS:
    case OP_LESS_EQUAL:
    case OP_GREATER:
    case OP_GREATER_EQUAL:
    case OP_EQUAL:
    case OP_NOT_EQUAL: return 40;
    case OP_AND: return 39;
    case OP_OR: return 38;
    case OP_COLON: return 37;
    case OP_CONDITIONAL: return 36;
    case OP_ASSIGN: return 33;
    case OP_COMMA: return 30;
    case OP_CLOSE_BRACKET: return 25;
    case OP_CLOSE_PAREN: return 20;
    case OP_END: return 10;
    case OP_BOTTOM: return 0;
    case OP_OPEN_BRACE:
    case OP_CLOSE_BRACE:
    case OP_LOCALS:
    case OP_RETURN:
    case OP_IF:
    case OP_ELSEIF:
    case OP_ELSE:
    case OP_ENDIF:
    case OP_SEMICOLON:
    case OP_WHILE:
    case OP_ENDWHILE: return -2;
    default: return -1;   // operands
    }
}

// One token read through the lexer, with what the compiler needs around it.
struct Token {
    ExpToken token{};
    char name[kNameBuffer] = "";
    const char* before = nullptr;   // position of the token in the text
    const char* after = nullptr;    // position after it
    bool illFormed = false;         // no token: a string constant is not closed
    bool none = false;              // no token at all

    // Loads the token at `at`, replacing what the object held. When the lexer finds none, the kind
    // becomes OP_END, so callers that only look at the kind see the end of the text.
    void read(const char* at)
    {
        before = at;
        illFormed = false;
        const char* next = at ? readExpToken(at, &token, name, sizeof name) : nullptr;
        if (next) {
            none = false;
            after = next;
            // An empty name means that the lexer copied nothing, so the source characters are
            // taken for messages such as the one for -24.
            if (!name[0])
                copySpan(at, next);
            return;
        }
        none = true;
        token.kind = OP_END;
        const char* p = at;
        while (p && isExprSpace(static_cast<unsigned char>(*p)))
            p++;
        // The lexer returns null both at the end of the text and for an unclosed string; a quote
        // as the first character after the spaces tells the second case from the first.
        illFormed = p && (*p == '"' || *p == '\'');
        // Moves to the terminating zero, so a further read from here finds no token again.
        after = p ? p + strlen(p) : nullptr;
    }

    // The token's own characters, for messages that name an operator.
    void copySpan(const char* from, const char* to)
    {
        while (from < to && isExprSpace(static_cast<unsigned char>(*from)))
            from++;
        // Longer spans are cut to 64 characters to leave room for the zero.
        int n = static_cast<int>(to - from);
        if (n > kNameBuffer - 1)
            n = kNameBuffer - 1;
        memcpy(name, from, static_cast<size_t>(n));
        name[n] = '\0';
    }
};

// Stores the code as lastExprError and returns it, so that a failing function can report and leave
// in one statement.
int fail(int code, const char* name = nullptr) { return setExprError(code, name); }

// No token where one is needed: an unclosed string, else code.
int noToken(const Token& t, int code) { return fail(t.illFormed ? -10 : code); }

// Must precede every write at `position`. Growing can move the buffer, so code places are kept as
// positions and not as pointers across calls that emit.
bool ensure(CompileContext& cx, int position, int bytes)
{
    return growTextBuffer(&cx.out.code, &cx.out.capacity, position, bytes) != nullptr;
}

int emitByte(CompileContext& cx, int position, int byte)
{
    if (!ensure(cx, position, 1))
        return fail(-3);
    cx.out.code[position] = static_cast<char>(byte);
    return position + 1;
}

// Writes the opcode and, directly after it, the operand's bytes. The type of `operand` decides the
// instruction's length: a char gives 2 bytes, an int32_t 5, so callers cast to the width they
// mean.
template <class T>
int emitOperand(CompileContext& cx, int position, int op, T operand)
{
    int size = 1 + static_cast<int>(sizeof(T));
    if (!ensure(cx, position, size))
        return fail(-3);
    cx.out.code[position] = static_cast<char>(op);
    writeOperand(cx.out.code + position + 1, operand);
    return position + size;
}

int emitText(CompileContext& cx, int position, const char* text, int length)
{
    // The two extra bytes are the opcode and the closing zero: a text of 3 characters takes 5
    // bytes.
    if (length < 0 || !ensure(cx, position, length + 2))
        return fail(-3);
    char* at = cx.out.code + position;
    at[0] = static_cast<char>(OP_STRING);
    memcpy(at + 1, text, static_cast<size_t>(length));
    at[length + 1] = '\0';
    // Backslash-n in a text constant is a line break.
    for (char* p = at + 1; *p; p++)
        if (p[0] == '\\' && p[1] == 'n') {
            // Two characters replace two, so the length reserved above and the returned position
            // stay right.
            p[0] = '\r';
            p[1] = '\n';
            p++;
        }
    return position + length + 2;
}

// Writes an operand token.
int emitOperandToken(CompileContext& cx, int position, const ExpToken& t)
{
    switch (t.kind) {
    case OP_VARIABLE:
    case OP_ARRAY:
    case OP_TILDE:
    case OP_AMPERSAND: return emitOperand(cx, position, t.kind, t.variable);
    case OP_ITEM: return emitOperand(cx, position, t.kind, t.item);
    case OP_INTEGER: return emitOperand(cx, position, t.kind, t.integer);
    case OP_REAL: return emitOperand(cx, position, t.kind, t.real);
    case OP_PARAMETER:
    // Parameter and local numbers take a single byte, which is why a block may declare no more
    // than kMaxBlockLocals names.
    case OP_LOCAL: return emitOperand(cx, position, t.kind, static_cast<char>(t.integer));
    case OP_STRING: return emitText(cx, position, t.text.start, t.text.length);
    default: return fail(-26);
    }
}

// Writes an operator taken off the operator stack; `count` is the argument count of
// its parentheses.
int emitOperator(CompileContext& cx, int position, const ExpToken& t, int count)
{
    switch (t.kind) {
    // Only the id is written for these classes; `count` goes into the code just for OP_BUILTINN
    // and OP_CALL.
    case OP_BUILTIN1:
    case OP_BUILTIN2:
    case OP_BUILTIN3:
    case OP_BUILTIN4: return emitOperand(cx, position, t.kind, static_cast<char>(t.integer));
    case OP_BUILTINN: {
        char operands[2] = {static_cast<char>(t.integer), static_cast<char>(count)};
        if (!ensure(cx, position, 3))
            return fail(-3);
        cx.out.code[position] = static_cast<char>(t.kind);
        memcpy(cx.out.code + position + 1, operands, 2);
        return position + 3;
    }
    // Laid out as opcode, variable address, argument count. The address itself is in the code, so
    // the variable has to stay in place for as long as the code is used.
    case OP_CALL: {
        if (!ensure(cx, position, 2 + kPointerBytes))
            return fail(-3);
        cx.out.code[position] = static_cast<char>(t.kind);
        writeOperand(cx.out.code + position + 1, t.variable);
        cx.out.code[position + 1 + kPointerBytes] = static_cast<char>(count);
        return position + 2 + kPointerBytes;
    }
    // Every other operator is its own opcode and needs no operand.
    default: return emitByte(cx, position, t.kind);
    }
}

// A placeholder variable for a name nothing defines yet.
Variable* placeholderFor(SymbolTable* table, const char* name)
{
    // Defined with the text "0"; the flag set below distinguishes it from a variable really
    // defined that way.
    Variable* v = defineVariable(table, name, "0", nullptr, nullptr, nullptr);
    if (v)
        v->flags |= VAR_PLACEHOLDER;
    return v;
}

// Resolves a name into an operand or operator token.
int resolveName(CompileContext& cx, const char* name, ExpToken& t)
{
    *cx.constant = 0;
    // Reached after the constant flag is cleared, so even a name that fails leaves the text marked
    // as not constant.
    if (!cx.table)
        return fail(-19);
    // The order of the lookups is the order of precedence: built-ins hide locals, locals hide
    // parameters, and these hide whatever the table's hook or its variables offer.
    if (const BuiltinRow* row = findBuiltin(name)) {
        t.kind = row->callClass;
        t.integer = row->id;
        return 0;
    }
    int local = findLocalName(cx.locals, name);
    if (local >= 0) {
        t.kind = OP_LOCAL;
        t.integer = local;
        return 0;
    }
    for (int i = 0; i < cx.paramCount; i++)
        if (cx.paramNames && cx.paramNames[i] && equalsNoCase(cx.paramNames[i], name)) {
            t.kind = OP_PARAMETER;
            // Parameters count from 1, locals from 0.
            t.integer = i + 1;
            return 0;
        }
    CompileRecord* record = cx.record;
    NameSite* site = nullptr;
    if (record) {
        record->sites.emplace_back();
        // The pointer stays valid because nothing more is appended to `sites` before this function
        // returns.
        site = &record->sites.back();
        site->name = name;
    }
    if (cx.table->lookup) {
        ExprValue value{};
        if (cx.table->lookup(name, &value) && valueToToken(t, value)) {
            if (site) {
                site->answered = true;
                site->kind = t.kind;
                // The token only points at the hook's characters; the record needs its own copy,
                // taken before emitText changes line breaks in the code.
                if (t.kind == OP_STRING)
                    site->text.assign(t.text.start, static_cast<size_t>(t.text.length));
                // The code position is not known yet. compileOperators fills in `offset` when it
                // writes this constant, which is the next operand it emits.
                record->pending = static_cast<int>(record->sites.size()) - 1;
            }
            return 0;
        }
    }
    // A system variable's value is written into the code as a constant and no site can verify it
    // later, so the code must not be reused.
    if (record && name[0] == '@' && cx.table->owner)
        record->reusable = false;
    if (record && cx.table->localTable) {
        // Code naming a variable of the local table holds a record that goes with it.
        const char* bare = name[0] == '~' || name[0] == '&' ? name + 1 : name;
        int slot;
        if (findVariableSlot(cx.table->localTable, bare, &slot))
            record->reusable = false;
    }
    if (name[0] == '~' || name[0] == '&') {
        // The prefix character is not part of the variable's name; it only selects the opcode.
        Variable* v = findVariable(cx.table, name + 1);
        if (!v)
            v = placeholderFor(cx.table, name + 1);
        if (!v)
            return fail(-1, name);
        t.kind = name[0] == '~' ? OP_TILDE : OP_AMPERSAND;
        t.variable = v;
        return 0;
    }
    // Without an owner sheet an '@' name is looked up like an ordinary variable below. With one it
    // never reaches the table: an unknown name, or a value of a type that valueToToken refuses,
    // becomes the integer 0.
    if (name[0] == '@' && cx.table->owner) {
        ExprValue value{};
        if (systemVariables && systemVariables(cx.table->owner, name + 1, &value) && valueToToken(t, value))
            return 0;
        t.kind = OP_INTEGER;
        t.integer = 0;
        return 0;
    }
    Variable* v = findVariable(cx.table, name);
    if (!v)
        v = placeholderFor(cx.table, name);
    if (!v)
        return fail(-1, name);
    // The variable's kind at compile time fixes the opcode. OP_CALL goes to the operator stack and
    // requires parentheses, while the other two are operands written at once.
    t.kind = v->kind == VAR_FUNCTION ? OP_CALL : v->kind == VAR_ARRAY ? OP_ARRAY : OP_VARIABLE;
    t.variable = v;
    return 0;
}

// The words that close a branch of an `if`. They are no statements themselves, so the loop over a
// branch must look for them before it calls compileStatement again.
bool isStatementEnd(int kind) { return kind == OP_ELSEIF || kind == OP_ELSE || kind == OP_ENDIF; }

// Patches the 4-byte jump target of the instruction at `at`.
void patchJump(CompileContext& cx, int at, int target) { writeOperand<int32_t>(cx.out.code + at + 1, target); }

// Targets are positions counted from the start of the code. The type int32_t keeps the 4 bytes
// that patchJump overwrites later; forward jumps are first written with target 0.
int emitJump(CompileContext& cx, int position, int op, int32_t target) { return emitOperand(cx, position, op, target); }

}   // namespace

void setSystemVariableSource(SystemVariableSource source) { systemVariables = source; }

bool valueToToken(ExpToken& token, const ExprValue& value)
{
    switch (value.type) {
    case EXPR_INTEGER:
        token.kind = OP_INTEGER;
        token.integer = value.integer;
        return true;
    case EXPR_REAL:
        token.kind = OP_REAL;
        token.real = value.real;
        return true;
    case EXPR_STRING:
        token.kind = OP_STRING;
        // The token borrows the value's characters without copying them, so they must stay valid
        // until emitText has run. A null text counts as an empty one.
        token.text.start = value.text ? value.text : "";
        token.text.length = static_cast<int32_t>(strlen(token.text.start));
        return true;
    case EXPR_ARRAY:
        token.kind = OP_ARRAY;
        token.variable = value.array;
        return true;
    case EXPR_ITEM:
        token.kind = OP_ITEM;
        token.item = value.item;
        return true;
    default: return false;
    }
}

// Names are compared in order and the first match wins; compileStatements refuses duplicates, so a
// block has at most one match.
int findLocalName(const LocalNames* locals, const char* name)
{
    if (!locals)
        return -1;
    for (size_t i = 0; i < locals->size(); i++)
        if (equalsNoCase((*locals)[i].c_str(), name))
            return static_cast<int>(i);
    return -1;
}

// For 1+2*3 the numbers are written as they come, `+` (50) is pushed, and `*` (60) is pushed on
// top because it binds tighter. The end (10) then pops `*` before `+`, which gives 1 2 3 * +.
// Equal strength pops as well, so operators of one level group from the left. `text` moves only on
// success.
int compileOperators(CompileContext& cx, const char*& text, int position, int stopKind)
{
    ExpToken ops[kOperatorStackSize];
    int top = 0;
    // The bottom entry has strength 0, below all tokens but the statement words, so popping stops
    // here without a separate test for an empty stack.
    ops[0].kind = OP_BOTTOM;
    // argCounts[d] counts the arguments of the parentheses at depth d. At most 39 open parentheses
    // fit above the bottom entry, so a further one raises depth to 40 and touches index 41, the
    // last element, before the push fails with -7.
    int argCounts[kOperatorStackSize + 2];
    int depth = 0;
    argCounts[0] = 0;
    argCounts[1] = 0;
    int previous = OP_BOTTOM;
    const char* p = text;
    Token t;

    for (;;) {
        t.read(p);
        if (t.none && t.illFormed)
            return fail(-10);
        ExpToken tok = t.token;
        p = t.after;
        if (tok.kind == OP_BAD_CHAR)
            return fail(-12);
        // An inner `)` must not end a condition: in `((a+b)*c)` compileCondition has read the
        // first parenthesis, the second raises depth to 1, and only the last `)` arrives at depth
        // 0.
        if (tok.kind == stopKind && tok.kind != OP_END && !(tok.kind == OP_CLOSE_PAREN && depth > 0)) {
            tok.kind = OP_END;
            p = t.before;   // left unread
        } else if (tok.kind == OP_SEMICOLON) {
            tok.kind = OP_END;
        }
        // A user function or variadic built-in takes its arguments from its own
        // parentheses; named without them it would take an argument count from
        // elsewhere.
        if ((previous == OP_CALL || previous == OP_BUILTINN) && tok.kind != OP_OPEN_PAREN)
            return fail(-5);
        // A sign is a prefix when no complete operand stands before it: at the start, after an
        // operator, or after an opening parenthesis, bracket or comma. Operands have strength -1,
        // and the two closing kinds are excluded by name because their strength is positive.
        if ((tok.kind == OP_MINUS || tok.kind == OP_PLUS) && precedence(previous) >= 0 && previous != OP_CLOSE_PAREN &&
            previous != OP_CLOSE_BRACKET)
            tok.kind = tok.kind == OP_MINUS ? OP_NEGATE : OP_UNARY_PLUS;
        if (tok.kind == OP_NAME) {
            int r = resolveName(cx, t.name, tok);
            if (r < 0)
                return r;
        }
        int prec = precedence(tok.kind);
        if (prec == -1) {
            // Remembered before writing, since a pending record site needs the place where the
            // instruction begins.
            int at = position;
            position = emitOperandToken(cx, position, tok);
            if (position < 0)
                return position;
            if (cx.record && cx.record->pending >= 0) {
                cx.record->sites[cx.record->pending].offset = at;
                cx.record->pending = -1;
            }
        } else if (prec == 70) {
            // Nothing is popped here because the operand is still to come. In a minus before a
            // one-argument built-in, popping at equal strength would write the negation ahead of
            // the value it applies to.
            if (top + 1 >= kOperatorStackSize)
                return fail(-7);
            ops[++top] = tok;
        } else {
            if (tok.kind == OP_OPEN_PAREN) {
                depth++;
                // One argument is assumed as soon as a parenthesis opens and each comma adds one,
                // so `f(a,b)` counts 2; the empty pair is corrected to 0 below.
                argCounts[depth] = 1;
                argCounts[depth + 1] = 0;
            } else if (tok.kind == OP_COMMA && depth > 0) {
                argCounts[depth]++;
            } else if (tok.kind == OP_CLOSE_PAREN && previous == OP_OPEN_PAREN) {
                argCounts[depth] = 0;   // "f()" passes no argument
            }
            while (prec <= precedence(ops[top].kind)) {
                int topKind = ops[top].kind;
                // An opening parenthesis is a wall: operators beneath it wait until the matching
                // `)` removes it. A function name under it stays on the stack and is written when
                // the next token pops it.
                if (topKind == OP_OPEN_PAREN) {
                    if (tok.kind == OP_CLOSE_PAREN) {
                        top--;
                        depth--;
                    }
                    break;
                }
                if (topKind == OP_INDEX) {
                    // The array and its index are already in the code, so the index instruction
                    // follows them directly.
                    if (tok.kind == OP_CLOSE_BRACKET) {
                        top--;
                        position = emitByte(cx, position, OP_INDEX);
                        if (position < 0)
                            return position;
                    }
                    break;
                }
                if (top == 0)
                    return fail(-5);
                // The parentheses of a function are closed by now, so their count sits one level
                // above the current depth. In `f(g(b))`, g is written at depth 1 with
                // argCounts[2], then f at depth 0 with argCounts[1].
                position = emitOperator(cx, position, ops[top], argCounts[depth + 1]);
                if (position < 0)
                    return position;
                top--;
            }
            // These tokens only separate or close, and their work was the popping above. For `a ?
            // b : c` the colon (37) leaves the conditional (36) on the stack, so it is written
            // after all three values.
            if (tok.kind != OP_CLOSE_PAREN && tok.kind != OP_END && tok.kind != OP_COMMA && tok.kind != OP_COLON &&
                tok.kind != OP_CLOSE_BRACKET) {
                if (top + 1 >= kOperatorStackSize)
                    return fail(-7);
                ops[++top] = tok;
            }
        }
        previous = tok.kind;
        if (tok.kind == OP_END)
            break;
    }
    // Position 0 means that the code is still empty, since operands and operators alike would have
    // advanced it.
    if (position == 0)
        return fail(-30);
    // An entry left over is an opening parenthesis or bracket that was never closed.
    if (top > 0)
        return fail(-8);
    text = p;
    return position;
}

// condition -> '(' expression ')'; a missing parenthesis gives `missingParen`.
int compileCondition(CompileContext& cx, const char*& text, int position, int missingParen)
{
    Token open;
    open.read(text);
    if (open.none || open.token.kind != OP_OPEN_PAREN)
        return open.none && open.illFormed ? fail(-10) : fail(missingParen);
    text = open.after;
    // The closing parenthesis is left unread by compileOperators and must be consumed here.
    position = compileOperators(cx, text, position, OP_CLOSE_PAREN);
    if (position < 0)
        return position;
    Token close;
    close.read(text);
    if (close.none || close.token.kind != OP_CLOSE_PAREN)
        return close.none && close.illFormed ? fail(-10) : fail(missingParen);
    text = close.after;
    return position;
}

// Compiles one statement, calling itself for the bodies of `if` and `while`. `text` moves past the
// statement only on success.
int compileStatement(CompileContext& cx, const char*& text, int position, int& kind)
{
    Token t;
    t.read(text);
    if (t.none)
        return noToken(t, -26);
    kind = t.token.kind;
    const char* p = t.after;
    switch (t.token.kind) {
    case OP_NAME: {
        int local = findLocalName(cx.locals, t.name);
        // Only locals of the block can be assigned to; parameters and table variables give -28.
        if (local < 0)
            return fail(-28, t.name);
        Token assign;
        assign.read(p);
        if (assign.none && assign.illFormed)
            return fail(-10);
        // Both the assignment sign and the equality sign are accepted here.
        if (assign.none || (assign.token.kind != OP_ASSIGN && assign.token.kind != OP_EQUAL))
            return fail(-29);
        p = assign.after;
        // The slot goes before the value and OP_ASSIGN after both. Assigning the integer 1 takes 2
        // + 5 + 1 = 8 bytes.
        position = emitOperand(cx, position, OP_LOCAL_SLOT, static_cast<char>(local));
        if (position < 0)
            return position;
        position = compileOperators(cx, p, position, OP_SEMICOLON);
        if (position < 0)
            return position;
        Token semicolon;
        semicolon.read(p);
        if (semicolon.none || semicolon.token.kind != OP_SEMICOLON)
            return noToken(semicolon, -25);
        p = semicolon.after;
        position = emitByte(cx, position, OP_ASSIGN);
        break;
    }
    // An empty statement writes no code but still counts as a statement, so one placed after the
    // final `return` makes compileStatements fail with -22.
    case OP_SEMICOLON: break;
    case OP_RETURN: {
        position = compileOperators(cx, p, position, OP_SEMICOLON);
        if (position < 0)
            return position;
        Token semicolon;
        semicolon.read(p);
        if (semicolon.none)
            return noToken(semicolon, -8);
        // Returning uses the same opcode that ends a plain expression: the value just computed is
        // the result.
        position = emitByte(cx, position, OP_END);
        if (position < 0)
            return position;
        if (semicolon.token.kind != OP_SEMICOLON)
            return fail(-25);
        p = semicolon.after;
        break;
    }
    // Each branch is condition, jump if false, body. A branch followed by another also ends in a
    // jump to the end of the whole statement, collected in `exits` because that end is not known
    // yet.
    case OP_IF: {
        std::vector<int> exits;   // the jumps to the end of the statement
        for (;;) {
            position = compileCondition(cx, p, position, -23);
            if (position < 0)
                return position;
            int skip = position;
            position = emitJump(cx, position, OP_JUMP_IF_FALSE, 0);
            if (position < 0)
                return position;
            Token word;
            for (;;) {
                int inner = 0;
                // A statement is compiled before the closing word is looked for, so a branch needs
                // at least one, if only a `;`. The part after `else` checks for `endif` first and
                // may be empty.
                position = compileStatement(cx, p, position, inner);
                if (position < 0)
                    return position;
                word.read(p);
                if (!word.none && isStatementEnd(word.token.kind))
                    break;
            }
            p = word.after;
            if (word.token.kind == OP_ENDIF) {
                patchJump(cx, skip, position);
                break;
            }
            exits.push_back(position);
            position = emitJump(cx, position, OP_JUMP, 0);
            if (position < 0)
                return position;
            // Patched after the exit jump is written, so that a false condition lands behind it.
            // With the exit jump at 30, the false target is 35; patching earlier would send it
            // into that jump and skip the next branch.
            patchJump(cx, skip, position);
            if (word.token.kind == OP_ELSE) {
                for (;;) {
                    Token next;
                    next.read(p);
                    if (!next.none && next.token.kind == OP_ENDIF) {
                        p = next.after;
                        break;
                    }
                    int inner = 0;
                    position = compileStatement(cx, p, position, inner);
                    if (position < 0)
                        return position;
                }
                break;
            }
            // elseif: its condition follows.
        }
        for (int at : exits)
            patchJump(cx, at, position);
        break;
    }
    case OP_WHILE: {
        // Taken before the condition, so that the jump at the end of the body evaluates it again.
        int loopTop = position;
        position = compileCondition(cx, p, position, -32);
        if (position < 0)
            return position;
        int exit = position;
        position = emitJump(cx, position, OP_JUMP_IF_FALSE, 0);
        if (position < 0)
            return position;
        for (;;) {
            int inner = 0;
            position = compileStatement(cx, p, position, inner);
            if (position < 0)
                return position;
            Token word;
            word.read(p);
            if (!word.none && word.token.kind == OP_ENDWHILE) {
                p = word.after;
                break;
            }
        }
        position = emitJump(cx, position, OP_JUMP, loopTop);
        if (position < 0)
            return position;
        // The exit target is known only once the backward jump has been written, as it must lie
        // behind that jump.
        patchJump(cx, exit, position);
        break;
    }
    default: return fail(-24, t.name);
    }
    text = p;
    return position;
}

// The block needs its opening brace at `text`; on success `text` is left at the closing one.
int compileStatements(CompileContext& cx, const char*& text, int position)
{
    Token t;
    t.read(text);
    if (t.none)
        return noToken(t, -26);
    if (t.token.kind != OP_OPEN_BRACE)
        return fail(-20);
    const char* p = t.after;

    LocalNames locals;
    const LocalNames* outer = cx.locals;
    struct Restore {
        CompileContext& cx;
        const LocalNames* outer;
        // cx.locals points at a vector of this call, so it has to be put back on every return,
        // errors included; otherwise the context would keep a pointer to a destroyed object.
        ~Restore() { cx.locals = outer; }
    } restore{cx, outer};
    cx.locals = &locals;

    Token next;
    next.read(p);
    if (!next.none && next.token.kind == OP_LOCALS) {
        p = next.after;
        for (;;) {
            Token n;
            n.read(p);
            if (n.none && n.illFormed)
                return fail(-10);
            // Tested before the token kind, so a keyword is reported as reserved (-33) and not as
            // an illegal symbol (-21).
            if (findKeyword(n.name) || (n.token.kind == OP_NAME && isReservedWord(n.name)))
                return fail(-33, n.name);
            if (n.none || n.token.kind != OP_NAME)
                return fail(-21, n.name);
            // Parameters are checked too, so a local cannot hide one.
            bool taken = findLocalName(&locals, n.name) >= 0;
            for (int i = 0; i < cx.paramCount && !taken; i++)
                taken = cx.paramNames && cx.paramNames[i] && equalsNoCase(cx.paramNames[i], n.name);
            if (taken)
                return fail(-27, n.name);
            if (static_cast<int>(locals.size()) >= kMaxBlockLocals)
                return fail(-9);
            // The place in the vector is the local's number in the code, so the order must not
            // change afterwards.
            locals.emplace_back(n.name);
            p = n.after;
            Token sep;
            sep.read(p);
            if (sep.none || (sep.token.kind != OP_COMMA && sep.token.kind != OP_SEMICOLON))
                return noToken(sep, -25);
            p = sep.after;
            if (sep.token.kind == OP_SEMICOLON)
                break;
        }
        position = emitOperand(cx, position, OP_LOCALS, static_cast<char>(locals.size()));
        if (position < 0)
            return position;
    }

    // Holds the kind of the last statement at this level. It starts at 0, so an empty block fails
    // with -22, and a `return` nested in an `if` does not count because inner statements report to
    // their own variable.
    int lastKind = 0;
    for (;;) {
        Token look;
        look.read(p);
        if (!look.none && look.token.kind == OP_CLOSE_BRACE)
            break;
        position = compileStatement(cx, p, position, lastKind);
        if (position < 0)
            return position;
    }
    if (lastKind != OP_RETURN)
        return fail(-22);
    text = p;
    return position;
}

namespace {

// Both public entry points end here. The buffer is passed by reference, so the caller's `code` and
// `capacity` are current even after a failure and the caller can free the right block.
int compileWithRecord(SymbolTable* table, const char* text, char*& code, int& capacity, char** paramNames,
                      int paramCount, int& constant, CompileRecord* record)
{
    // Starts at 1 and is cleared by resolveName through cx.constant; a text that names nothing
    // keeps it.
    constant = 1;
    Token first;
    first.read(text);
    int result;
    if (first.none) {
        result = noToken(first, -26);
    } else {
        CompileContext cx{table, {code, capacity}, paramNames, paramCount, nullptr, &constant, record};
        // The first token only chose the form of the text; compilation starts again from the
        // beginning.
        const char* p = text;
        if (first.token.kind == OP_OPEN_BRACE) {
            result = compileStatements(cx, p, 0);
        } else {
            result = compileOperators(cx, p, 0, OP_END);
            if (result >= 0)
                result = emitByte(cx, result, OP_END);
        }
    }
    // After success this holds the code length, a positive number, so only a negative value means
    // an error.
    lastExprError = result;
    return result;
}

}   // namespace

int compileExp(SymbolTable* table, const char* text, char*& code, int& capacity, char** paramNames, int paramCount,
               int& constant)
{
    return compileWithRecord(table, text, code, capacity, paramNames, paramCount, constant, nullptr);
}

int compileExpRecorded(SymbolTable* table, const char* text, char*& code, int& capacity, int& constant,
                       CompileRecord& record)
{
    record.sites.clear();
    record.reusable = true;
    // A compilation that failed while writing a constant can leave a pending index behind, which
    // would point into the cleared list.
    record.pending = -1;
    return compileWithRecord(table, text, code, capacity, nullptr, 0, constant, &record);
}
