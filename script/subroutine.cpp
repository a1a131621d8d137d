/*
 * Defines script subroutines, runs calls to them, and resolves names against the locals of the
 * innermost call. A definition keeps its body as text in the list `current`; runCall finds it
 * there, binds the arguments to variables in a local table, then reads and executes the body
 * statement by statement. While a body runs, `running` names its definition and the symbol table
 * points to its locals; the outermost call also installs the lookup callback, and the exit code
 * undoes these steps. Emptied local tables are pooled, and calls read once can be replayed from
 * their records.
 */
#include "script/subroutine.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lang/bytecode.h"
#include "lang/exprapi.h"
#include "lang/exprengine.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "script/debughooks.h"
#include "script/declarations.h"
#include "script/dispatcher.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"

namespace {

// Longer names are cut, in the definition and in the call alike, so two names with the same first
// 63 characters are the same subroutine.
constexpr int kMaxSubroutineName = 63;

Subroutine* current = nullptr;
Subroutine* running = nullptr;         // the innermost running call's definition
int callDepth = 0;                     // nesting of calls
LookupCallback keptLookup = nullptr;   // replaced by the outermost call
SymbolTable* lookupTable = nullptr;    // the table the outermost call installed it on

char* copyText(const char* start, size_t length)
{
    // The source need not be terminated, as a body cut out of the script is not. The copy is
    // released with free; null means memory ran out.
    char* text = static_cast<char*>(malloc(length + 1));
    if (text) {
        memcpy(text, start, length);
        text[length] = '\0';
    }
    return text;
}

void freeParams(SubroutineParam* p)
{
    while (p) {
        SubroutineParam* next = p->next;
        free(p->name);
        free(p);
        p = next;
    }
}

void freeDefinition(Subroutine* s)
{
    // Records may point into its body.
    dropStatementCache();
    free(s->name);
    free(s->body);
    free(s->file);
    freeParams(s->params);
    freeSymbolTable(s->locals);
    free(s);
}

// Code that gives 0: what a variable is left with when its code named a freed local.
void cutCode(Variable* v)
{
    char* code = static_cast<char*>(malloc(6));
    if (code) {
        code[0] = static_cast<char>(OP_INTEGER);
        writeOperand<int32_t>(code + 1, 0);
        code[5] = static_cast<char>(OP_END);
    }
    free(v->code);
    v->code = code;
    v->codeLength = code ? 6 : 0;
    // A scalar needs no code at all: without it and marked constant, it keeps the value it last
    // had. Other kinds keep the short code above.
    if (v->kind == VAR_SCALAR) {
        free(v->code);
        v->code = nullptr;
        v->codeLength = 0;
        v->flags |= VAR_CONSTANT;
    }
}

// Before a call's locals are freed, nothing outside them may keep code that names one:
// a formula that does becomes a constant of its current value, and a function that
// does is deleted (it stays as a placeholder when others call it).
void releaseLocalReferences(SymbolTable* table, SymbolTable* locals)
{
    for (int i = 0; i < locals->count; i++) {
        Variable* local = locals->slots[i];
        // Each round is expected to remove at least one dependent; the bound ends the loop for a
        // local whose chain never empties.
        int guard = 0;
        while (local->dependents && guard++ < 100000) {
            Variable* d = local->dependents->variable;
            int before = 0;
            for (DependentNode* n = local->dependents; n; n = n->next)
                before++;
            if (d->kind == VAR_SCALAR) {
                ExprValue value{};
                if (!copyValue(value, d->value))
                    value = makeIntegerValue(0);
                setVariableValue(table, d, value);
                freeValue(value);
            } else {
                deleteVariable(table, d);
            }
            int after = 0;
            for (DependentNode* n = local->dependents; n; n = n->next)
                after++;
            // Progress is measured by the chain's length: 3 links before and 2 after is enough, 3
            // before and 3 after means the calls above removed nothing.
            if (after >= before) {
                // Not in this table: cut the link by hand so the code is never run again
                // with the freed local.
                DependentNode* gone = local->dependents;
                local->dependents = gone->next;
                delete gone;
                cutCode(d);
            }
        }
    }
}

// Local tables of finished calls, emptied, for the next calls: a call then allocates
// only its variables.
constexpr size_t kKeptLocalTables = 8;
// Owns its tables. One in use by a call is not in here: takeLocalTable removes it and
// giveBackLocalTable returns it emptied, the last returned being the first reused.
std::vector<SymbolTable*> keptLocalTables;

SymbolTable* takeLocalTable()
{
    if (keptLocalTables.empty())
        return newSymbolTable();
    SymbolTable* table = keptLocalTables.back();
    keptLocalTables.pop_back();
    return table;
}

// Empties the table as a new one is (its generation renewed) and keeps it, or frees it.
void giveBackLocalTable(SymbolTable* table)
{
    // The pool holds at most 8 tables; one more, or a table that got an array table, is not pooled
    // but freed whole.
    if (keptLocalTables.size() >= kKeptLocalTables || table->arrayTable) {
        freeSymbolTable(table);
        return;
    }
    freeAllVariables(table);
    Variable** slots = table->slots;
    int capacity = table->capacity;
    // The generation is read after the variables are freed and survives the reset, as do the slot
    // array and its capacity. findVariableLocalFirstKept compares it; a default number could match
    // a reference kept from an earlier call, whose variable is gone.
    unsigned long long generation = table->generation;
    *table = SymbolTable{};
    table->slots = slots;
    table->capacity = capacity;
    table->generation = generation;
    try {
        keptLocalTables.push_back(table);
    } catch (...) {
        freeSymbolTable(table);
    }
}

void copyName(char* out, const char* text)
{
    size_t n = strlen(text);
    if (n > kMaxSubroutineName)
        n = kMaxSubroutineName;
    memcpy(out, text, n);
    out[n] = '\0';
}

// A new scalar of the call's table holding a copy of the value: what defining it with
// "0" and then setting it gives, without compiling anything.
void cutName(char* cut, const char* name)
{
    // Copied here: a library call costs more than a short name (every argument of every
    // call comes through).
    size_t n = 0;
    // `cut` holds kMaxVariableName + 1 bytes. In bindLocal the reserved-word test and the table
    // both get this cut form, so a name is tested as it is stored.
    for (; n < static_cast<size_t>(kMaxVariableName) && name[n]; n++)
        cut[n] = name[n];
    cut[n] = '\0';
}

// `reserved` is -1 when not known yet, else whether the name is a reserved word.
Variable* bindLocal(SymbolTable* locals, const char* name, const ExprValue& value, int reserved = -1)
{
    char cut[kMaxVariableName + 1];
    cutName(cut, name);
    if (reserved < 0 ? isReservedWord(cut) : reserved != 0) {
        setExprError(-33, cut);
        return nullptr;
    }
    Variable* v = addVariable(locals, cut);
    if (!v) {
        if (lastExprError != -3)
            setExprError(-2, cut);
        return nullptr;
    }
    v->kind = VAR_SCALAR;
    if (setNewVariableValue(locals, v, value) != 0)
        return nullptr;
    return v;
}

// The raw text of one argument: up to ',' or ')' at depth 0. `end` gets the position
// after that token and `last` its code.
const char* readArgumentText(const char* pos, char* scratch, int capacity, std::string& text, int* last)
{
    // Counts open parentheses, so a comma in a nested call does not split the argument: in `max(a,
    // b), 2)` the first comma comes at depth 1, the parenthesis after b returns to 0, and the next
    // comma ends the text `max(a, b)`.
    int depth = 0;
    const char* start = skipScriptSpace(pos);
    for (;;) {
        int code;
        const char* after = readToken(pos, scratch, capacity, &code);
        if (!after)
            return nullptr;
        // Checked at each depth, so an unclosed parenthesis stops at the end of its statement
        // instead of swallowing the following ones.
        if (code == TOKEN_SEMICOLON || code == TOKEN_END_OF_TEXT) {
            reportScriptError("Missing ) in subroutine call.");
            return nullptr;
        }
        if (code == TOKEN_OPEN_PAREN) {
            depth++;
        } else if (code == TOKEN_CLOSE_PAREN && depth > 0) {
            depth--;
        } else if (depth == 0 && (code == TOKEN_COMMA || code == TOKEN_CLOSE_PAREN)) {
            // lastTokenPosition.text is where the separator itself begins, so the text ends before
            // it; the blanks in front are trimmed but never past `start`, which leaves an empty
            // argument empty.
            const char* end = lastTokenPosition.text;
            while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
                end--;
            text.assign(start, end - start);
            *last = code;
            return after;
        }
        pos = after;
    }
}

}   // namespace

void releaseLocalTables()
{
    for (SymbolTable* table : keptLocalTables)
        freeSymbolTable(table);
    keptLocalTables.clear();
    keptLocalTables.shrink_to_fit();
}

Subroutine* currentSubroutines() { return current; }

Subroutine* setCurrentSubroutines(Subroutine* list)
{
    Subroutine* previous = current;
    current = list;
    return previous;
}

void freeSubroutines(Subroutine* list)
{
    // Null stands for the current list. When the current list is the one to go, `current` is
    // cleared first, so findSubroutine cannot reach definitions being freed; another list is freed
    // with `current` left as it is.
    if (!list || list == current) {
        list = current;
        current = nullptr;
    }
    while (list) {
        Subroutine* next = list->next;
        freeDefinition(list);
        list = next;
    }
}

namespace {

// Names compare without regard to case: plain ASCII directly, anything else the way the
// platform compares texts.
bool sameName(const char* a, const char* b)
{
    for (const char* p = a;; p++, b++) {
        unsigned char ca = static_cast<unsigned char>(*p), cb = static_cast<unsigned char>(*b);
        // From the first non-ASCII byte in either name the platform decides, on the whole names:
        // `p` and `b` advance together, so after three equal letters `b - 3` is the start of the
        // second name again.
        if (ca >= 0x80 || cb >= 0x80)
            return lstrcmpiA(a, b - (p - a)) == 0;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

}   // namespace

Subroutine* findSubroutine(const char* name)
{
    for (Subroutine* s = current; s; s = s->next)
        if (sameName(s->name, name))
            return s;
    return nullptr;
}

// Still gives the caller's state while a call's arguments are bound, because `running` is not
// switched until the body is entered.
int inSubroutine() { return running != nullptr; }

Variable* findVariableLocalFirst(SymbolTable* table, const char* name)
{
    // A local hides a table variable of the same name. Only the innermost call's locals are
    // searched at this step, not those of the calls around it.
    if (running && running->locals) {
        int slot;
        if (findVariableSlot(running->locals, name, &slot))
            return running->locals->slots[slot];
    }
    return table ? findVariable(table, name) : nullptr;
}

Variable* findVariableLocalFirstKept(SymbolTable* table, const char* name, KeptVariable& kept)
{
    SymbolTable* locals = running ? running->locals : nullptr;
    SymbolTable* tableLocals = table ? table->localTable : nullptr;
    // The kept variable is good only when the table, the running call's locals and the table's
    // local table are the same objects with the same generations. Addresses alone would not do:
    // pooled local tables are reused, so a later call can have other variables at the same
    // address. A name that was not found is kept as null and therefore looked up again next time.
    if (kept.variable && table && kept.table == table && kept.tableGeneration == table->generation &&
        kept.locals == locals && (!locals || kept.localsGeneration == locals->generation) &&
        kept.tableLocals == tableLocals && (!tableLocals || kept.tableLocalsGeneration == tableLocals->generation))
        return kept.variable;
    Variable* v = findVariableLocalFirst(table, name);
    kept.variable = v;
    if (v) {
        kept.table = table;
        kept.tableGeneration = table ? table->generation : 0;
        kept.locals = locals;
        kept.localsGeneration = locals ? locals->generation : 0;
        kept.tableLocals = tableLocals;
        kept.tableLocalsGeneration = tableLocals ? tableLocals->generation : 0;
    }
    return v;
}

int lookupScriptValue(const char* name, ExprValue* value)
{
    if (!running || !running->locals)
        return 0;
    int slot;
    if (!findVariableSlot(running->locals, name, &slot))
        return 0;
    Variable* v = running->locals->slots[slot];
    if (v->kind == VAR_ARRAY) {
        value->type = EXPR_ARRAY;
        value->array = v;
        return 1;
    }
    if (v->kind != VAR_SCALAR)
        return 0;
    *value = v->value;
    return 1;
}

int subroutineLookup(const char* name, ExprValue* value)
{
    // This is the callback the outermost call installs on the table. Locals come first and so hide
    // names of the callback it replaced, which is asked next; 0 is given when there was none.
    if (lookupScriptValue(name, value))
        return 1;
    return keptLookup ? keptLookup(name, value) : 0;
}

int defineLocal(SymbolTable* table, int kind, const char* name, const char* valueText, ExprCodeHandle* handle,
                int* reserved)
{
    if (!running || !running->locals)
        return 0;
    SymbolTable* locals = running->locals;
    // An array's name is cut at its '['; a scalar's is used as it stands.
    std::string arrayName;
    const char* bare = name;
    if (kind == VAR_ARRAY) {
        arrayName = name;
        arrayName = arrayName.substr(0, arrayName.find('['));
        bare = arrayName.c_str();
    }
    // The answer goes back to the caller through `reserved`, so a declaration met again in a loop
    // can skip the word search. Arrays leave it unset.
    if (reserved && *reserved < 0 && kind != VAR_ARRAY) {
        char cut[kMaxVariableName + 1];
        cutName(cut, bare);
        *reserved = isReservedWord(cut) ? 1 : 0;
    }
    int slot;
    // Just the call's own table is searched: a local may share its name with a table variable and
    // then hides it.
    if (findVariableSlot(locals, bare, &slot)) {
        reportScriptError("Local variable named %s already exists.", bare);
        return 0;
    }
    char error[256];
    if (kind == VAR_ARRAY) {
        if (defineDeclaredArray(locals, name, valueText))
            return 1;
    } else {
        ExprValue value{};
        // The value is worked out before the local exists, so `var n = n + 1` with a table
        // variable n of 4 makes a local n of 5.
        int evaluated = handle ? parseExpKept(table, valueText, *handle, &value) : parseExp(table, valueText, &value);
        if (evaluated == 0) {
            if (bindLocal(locals, bare, value, reserved ? *reserved : -1))
                return 1;
        }
    }
    getExprErrorText(error, sizeof error);
    reportScriptError("Unable to define local variable %s (%s)", bare, error);
    return 0;
}

const char* defineSubroutine(SymbolTable*, Sheet*, Sheet*, const char* pos, char* buffer, int capacity)
{
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    if (code != TOKEN_WORD) {
        reportScriptError("Expected subroutine name");
        return nullptr;
    }
    char name[kMaxSubroutineName + 1];
    copyName(name, buffer);
    if (findSubroutine(name)) {
        reportScriptError("Subroutine %s redefined", name);
        return nullptr;
    }
    SubroutineParam* params = nullptr;
    // Appending at the tail keeps the parameters in written order, which runCall relies on: it
    // pairs arguments and parameters by walking both from the front.
    SubroutineParam** tail = &params;
    int paramCount = 0;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    // The parentheses may be left out of a definition without parameters, though a call always
    // needs them; both forms give paramCount 0.
    if (code == TOKEN_OPEN_PAREN) {
        for (;;) {
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos) {
                freeParams(params);
                return nullptr;
            }
            // Accepted only before the first parameter: in `(a, )` the count is already 1 when the
            // parenthesis comes, and it is reported as illegal parameter 2.
            if (code == TOKEN_CLOSE_PAREN && paramCount == 0)
                break;
            if (code != TOKEN_WORD) {
                freeParams(params);
                reportScriptError("Illegal parameter name: parameter %d", paramCount + 1);
                return nullptr;
            }
            auto* p = static_cast<SubroutineParam*>(calloc(1, sizeof(SubroutineParam)));
            char* copy = p ? copyText(buffer, strlen(buffer)) : nullptr;
            if (!copy) {
                free(p);
                freeParams(params);
                reportScriptError("Out of memory allocating parameter %d for %s.", paramCount + 1, name);
                return nullptr;
            }
            p->name = copy;
            char cut[kMaxVariableName + 1];
            cutName(cut, copy);
            // Worked out once here for bindParameter. A reserved name is not refused in the
            // definition; a call that binds it fails with "Error defining".
            p->reserved = isReservedWord(cut);
            *tail = p;
            tail = &p->next;
            paramCount++;
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos) {
                freeParams(params);
                return nullptr;
            }
            if (code == TOKEN_CLOSE_PAREN)
                break;
            if (code != TOKEN_COMMA) {
                freeParams(params);
                reportScriptError("Expected comma after parameter %d", paramCount);
                return nullptr;
            }
        }
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos) {
            freeParams(params);
            return nullptr;
        }
    }
    if (code != TOKEN_OPEN_BRACE) {
        freeParams(params);
        reportScriptError("Expected { for subroutine definition.");
        return nullptr;
    }
    int braceLine = lastTokenPosition.line;
    const char* bodyStart = pos;
    // Braces are not counted: the first closing brace outside a treelist ends the body. Its
    // statements are merely read past here, and are executed only by a call.
    for (;;) {
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos) {
            freeParams(params);
            return nullptr;
        }
        if (code == TOKEN_CLOSE_BRACE)
            break;
        if (code == TOKEN_END_OF_TEXT) {
            freeParams(params);
            reportScriptError("Missing } at end of subroutine definition for %s", name);
            return nullptr;
        }
        if (code == CMD_TREELIST) {
            // Its entries are written in braces that must not end the body.
            do {
                pos = readToken(pos, buffer, capacity, &code);
                if (!pos) {
                    freeParams(params);
                    return nullptr;
                }
                if (code == TOKEN_END_OF_TEXT) {
                    freeParams(params);
                    reportScriptError("Missing semicolon on treelist in subroutine %s", name);
                    return nullptr;
                }
            } while (code != TOKEN_SEMICOLON);
        }
    }
    auto* s = static_cast<Subroutine*>(calloc(1, sizeof(Subroutine)));
    if (!s) {
        freeParams(params);
        reportScriptError("Out of memory defining subroutine %s", name);
        return nullptr;
    }
    s->name = copyText(name, strlen(name));
    // `pos` is past the closing brace, so the body includes it, and this brace is what ends the
    // loop in runCall when no return came earlier.
    s->body = copyText(bodyStart, pos - bodyStart);
    s->bodyLength = static_cast<size_t>(pos - bodyStart);
    // Copied because the definition can outlive the text of the file name, as a sheet's
    // subroutines do after loadSheetScript returns.
    const char* file = scriptPosition.file ? scriptPosition.file : "";
    s->file = copyText(file, strlen(file));
    // From here the definition owns the parameters, so the failure below needs no separate
    // freeParams.
    s->params = params;
    s->paramCount = paramCount;
    s->line = braceLine;
    if (!s->name || !s->body || !s->file) {
        freeDefinition(s);
        reportScriptError("Out of memory in subroutine definition");
        return nullptr;
    }
    s->next = current;
    current = s;
    return pos;
}

namespace {

// Whether argument number `count` of `length` characters may be bound: there must be a
// parameter left for it and it must fit the statement buffer.
bool admitArgument(const Subroutine* sub, const SubroutineParam* param, int count, size_t length, int capacity)
{
    if (!param) {
        reportScriptError("Too many parameters found for %s.", sub->name);
        return false;
    }
    // With a buffer of 1024 bytes, 1022 characters pass and 1023 are refused.
    if ((int)length >= capacity - 1) {
        reportScriptError("Argument %d is too long.", count);
        return false;
    }
    return true;
}

bool bindParameter(SymbolTable* locals, const SubroutineParam* param, const ExprValue& value)
{
    if (bindLocal(locals, param->name, value, param->reserved ? 1 : 0))
        return true;
    reportScriptError("Error defining %s", param->name);
    return false;
}

// Reads the call at `pos` (or takes what `record` kept of it), binds its arguments and
// runs the body. `record`, when given and not yet ready, is filled once the call was
// read and its arguments bound without a report, when its text holds no '$'.
const char* runCall(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer, int capacity,
                    ExprValue* result, CallRecord* record)
{
    if (checkScriptCancel())
        return nullptr;
    const char* start = pos;
    const int startLine = scriptPosition.line;
    // A smaller buffer might not hold a token that the kept call read.
    const bool replay = record && record->ready && capacity >= record->capacity;
    bool drafting = record && !record->ready;
    // Both numbers are compared again before the record is filled: an error reported or a cache
    // dropped while the arguments were evaluated rules the record out, and a drop may have freed
    // it.
    const unsigned errors = scriptErrorSerial;
    const unsigned epoch = statementCacheEpoch;
    CallRecord draft;
    char name[kMaxSubroutineName + 1];
    if (replay) {
        scriptPosition.line = startLine + record->nameLines;
    } else {
        pos = skipScriptSpace(pos);
        if (*pos == '$') {
            drafting = false;
            const char* paren = strchr(pos, '(');
            size_t length = paren ? static_cast<size_t>(paren - pos) : strlen(pos);
            ScriptBuffer expanded;
            if (!expanded.get()) {
                showOutOfMemory();
                return nullptr;
            }
            if (length > kMaxSubroutineName)
                length = kMaxSubroutineName;
            memcpy(expanded.get(), pos, length);
            expanded.get()[length] = '\0';
            while (length > 0 && (expanded.get()[length - 1] == ' ' || expanded.get()[length - 1] == '\t'))
                expanded.get()[--length] = '\0';
            if (!expandScriptText(table, source, destination, expanded.get(), ScriptBuffer::capacity))
                return nullptr;
            copyName(name, expanded.get());
            pos = paren ? paren : pos + strlen(pos);
        } else {
            int code;
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos)
                return nullptr;
            if (code != TOKEN_WORD) {
                reportScriptError("Expected subroutine name");
                return nullptr;
            }
            copyName(name, buffer);
        }
        if (drafting) {
            draft.name = name;
            draft.nameLines = scriptPosition.line - startLine;
        }
    }
    // The kept name was cut as the name read is.
    const char* called = replay ? record->name.c_str() : name;
    // Looked up at each call, also in a replay: the record holds the name and not the definition,
    // so it cannot refer to one that was freed.
    Subroutine* sub = findSubroutine(called);
    if (!sub) {
        reportScriptError("Subroutine %s undefined.", called);
        return nullptr;
    }
    // A definition has one `locals` pointer and so can serve one call at a time. Indirect
    // recursion is caught too: if A calls B and B calls A, A is still active.
    if (sub->active) {
        reportScriptError("Recursive subroutine call: %s.", called);
        return nullptr;
    }
    SymbolTable* locals = takeLocalTable();
    if (!locals) {
        showOutOfMemory();
        return nullptr;
    }
    sub->active = 1;
    sub->locals = locals;

    // From here every way out goes through `leave`.
    const char* after = nullptr;
    bool ok = false;
    int code;
    bool opened;
    if (replay) {
        opened = true;
        scriptPosition.line = startLine + record->openLines;
    } else {
        pos = readToken(pos, buffer, capacity, &code);
        if (pos && code != TOKEN_OPEN_PAREN)
            reportScriptError("Missing parameters in call to %s.", sub->name);
        // A failure from here on skips to the clean-up at the end with `ok` still false, so the
        // active mark and the local table are not left behind.
        opened = pos && code == TOKEN_OPEN_PAREN;
        draft.openLines = scriptPosition.line - startLine;
    }
    if (opened) {
        // Arguments, evaluated in the caller's scope.
        int count = 0;
        int argumentsEndLines = 0;
        bool bound = true;
        // `running` and table->localTable are still the caller's, so an argument named like a
        // parameter reads the caller's variable while the new one goes into `locals`.
        SubroutineParam* param = sub->params;
        if (replay) {
            for (ArgumentRecord& argument : record->arguments) {
                scriptPosition.line = startLine + argument.lines;
                count++;
                if (!admitArgument(sub, param, count, argument.text.size(), capacity)) {
                    bound = false;
                    break;
                }
                ExprValue value{};
                // No expansion is needed in a replay: a text holding '$' never becomes a record.
                if (parseItemExpKept(table, scriptPosition.item, nullptr, argument.text.c_str(), argument.handle,
                                     &value) != 0) {
                    reportScriptError("Error in argument expression: %s", argument.text.c_str());
                    bound = false;
                    break;
                }
                if (!bindParameter(locals, param, value)) {
                    bound = false;
                    break;
                }
                param = param->next;
            }
            if (bound)
                scriptPosition.line = startLine + record->argumentsEndLines;
        } else {
            const char* next = skipScriptSpace(pos);
            // Empty parentheses are handled apart, because readArgumentText would return an empty
            // text that counts as one argument.
            if (*next == ')') {
                pos = next + 1;
            } else {
                std::string text;
                int last = TOKEN_COMMA;
                while (bound && last == TOKEN_COMMA) {
                    pos = readArgumentText(pos, buffer, capacity, text, &last);
                    if (!pos) {
                        bound = false;
                        break;
                    }
                    if (drafting) {
                        try {
                            draft.arguments.push_back(ArgumentRecord{text, scriptPosition.line - startLine, {}});
                        } catch (...) {
                            drafting = false;
                        }
                    }
                    count++;
                    if (!admitArgument(sub, param, count, text.size(), capacity)) {
                        bound = false;
                        break;
                    }
                    ScriptBuffer work;
                    if (!work.get()) {
                        showOutOfMemory();
                        bound = false;
                        break;
                    }
                    memcpy(work.get(), text.c_str(), text.size() + 1);
                    if (!expandScriptText(table, source, destination, work.get(), ScriptBuffer::capacity)) {
                        bound = false;
                        break;
                    }
                    ExprValue value{};
                    if (parseItemExp(table, scriptPosition.item, nullptr, work.get(), &value) != 0) {
                        reportScriptError("Error in argument expression: %s", work.get());
                        bound = false;
                        break;
                    }
                    if (!bindParameter(locals, param, value)) {
                        bound = false;
                        break;
                    }
                    param = param->next;
                }
            }
            argumentsEndLines = scriptPosition.line - startLine;
        }
        // Surplus arguments were refused one by one above, so this catches too few: 2 given for 3
        // parameters.
        if (bound && count != sub->paramCount) {
            reportScriptError("Incorrect number of parameters in call to %s.", sub->name);
            bound = false;
        }
        if (bound) {
            if (replay) {
                after = start + record->afterOffset;
                scriptPosition.line = startLine + record->endLines;
            } else {
                after = skipScriptSpace(pos);
                if (*after == ';')
                    after++;
                if (drafting && errors == scriptErrorSerial && epoch == statementCacheEpoch &&
                    withoutDollar(start, after)) {
                    draft.argumentsEndLines = argumentsEndLines;
                    draft.endLines = scriptPosition.line - startLine;
                    // An offset and not a pointer, because a record kept through
                    // callKeptSubroutine may be used with a text at another address.
                    draft.afterOffset = static_cast<size_t>(after - start);
                    draft.capacity = capacity;
                    *record = std::move(draft);
                    record->ready = true;
                }
            }
            int lineAfter = scriptPosition.line;

            // Entry.
            ScriptPosition saved = scriptPosition;
            Subroutine* outer = running;
            SymbolTable* outerLocals = table->localTable;
            scriptPosition.line = sub->line;
            scriptPosition.file = sub->file;
            running = sub;
            table->localTable = locals;
            // Only the outermost call swaps the callback. If a nested one did, keptLookup would
            // become subroutineLookup itself, which would then call itself without end.
            if (callDepth++ == 0) {
                lookupTable = table;
                keptLookup = setLookupCallback(table, subroutineLookup);
            }
            int pushed = pushDebugFrame(sub->name, sub->file, sub->line, table, locals, source, destination);
            // Positions in the body can now have records, so a loop in it need not be scanned at
            // each pass; the caller's text comes back at the exit.
            CachedText callerText = enterCachedText(sub->body, sub->body + sub->bodyLength);

            const char* body = sub->body;
            ok = true;
            for (;;) {
                body = readToken(body, buffer, capacity, &code);
                if (!body) {
                    ok = false;
                    break;
                }
                if (code == TOKEN_CLOSE_BRACE || code == TOKEN_END_OF_TEXT)
                    break;
                body = executeStatement(table, source, destination, body, buffer, capacity, code);
                if (!body) {
                    // A return statement also yields a null position; the flag tells it from a
                    // failure, and `ok` stays true.
                    if (scriptRun.returnRequested) {
                        if (result) {
                            *result = scriptRun.returnValue;
                            // The value has moved to `result`; blanking the source leaves one
                            // owner, so it is not freed twice.
                            scriptRun.returnValue = ExprValue{};
                        } else {
                            freeValue(scriptRun.returnValue);
                        }
                        scriptRun.returnRequested = false;
                        scriptRun.scriptQuiet = false;
                    } else {
                        ok = false;
                    }
                    break;
                }
            }

            // Exit.
            leaveCachedText(callerText);
            table->localTable = outerLocals;
            if (pushed)
                popDebugFrame(outerLocals);
            if (--callDepth == 0) {
                setLookupCallback(lookupTable, keptLookup);
                keptLookup = nullptr;
                lookupTable = nullptr;
            }
            running = outer;
            scriptPosition.file = saved.file;
            scriptPosition.line = lineAfter;
        }
    }
    // Done while the locals still exist, also after a failed binding. `sub->locals` is cleared
    // next, so that freeDefinition cannot free a table that has gone back to the pool.
    releaseLocalReferences(table, locals);
    sub->locals = nullptr;
    sub->active = 0;
    giveBackLocalTable(locals);
    return ok ? after : nullptr;
}

}   // namespace

const char* callSubroutine(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity, ExprValue* result)
{
    // Outside the current text, or when the map gives no record, the call is read afresh each
    // time; runCall accepts null.
    CallRecord* record = isCachedPosition(pos) ? statementCache.calls.obtain(pos) : nullptr;
    return runCall(table, source, destination, pos, buffer, capacity, result, record);
}

const char* callKeptSubroutine(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, char* buffer,
                               int capacity, ExprValue* result, std::unique_ptr<CallRecord>& kept)
{
    if (!kept)
        kept.reset(new (std::nothrow) CallRecord);
    return runCall(table, source, destination, text, buffer, capacity, result, kept.get());
}

OutsideLocals::OutsideLocals(SymbolTable* table) : table_(table)
{
    // For its lifetime the object hides the call's locals and their callback from the table, so an
    // expression sees what it would outside the subroutine. `running` is not touched, so
    // findVariableLocalFirst still finds locals. Without a running call nothing is changed and the
    // destructor does nothing.
    if (!table || !running)
        return;
    swapped_ = true;
    locals_ = table->localTable;
    lookup_ = table->lookup;
    table->localTable = nullptr;
    if (table->lookup == subroutineLookup)
        table->lookup = keptLookup;
}

OutsideLocals::~OutsideLocals()
{
    if (!swapped_)
        return;
    table_->localTable = locals_;
    table_->lookup = lookup_;
}
