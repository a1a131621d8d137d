#include "lang/exprapi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprcompiler.h"
#include "lang/exprerror.h"
#include "lang/exprvm.h"
#include "lang/symtab.h"
#include "services/messages.h"

namespace {

char* resultBuffer = nullptr;
int resultBufferSize = 0;

// The code buffer a compilation starts with.
constexpr int kInitialCodeSize = 128;

// Compiled code kept per text and table. Scripts evaluate the same texts over and over
// (loop conditions, assignments, arguments), and compiling costs far more than running.
// A kept compilation is used again only while everything its names were resolved
// against is unchanged: the table's variables (its generation), the kinds of variables,
// the lookup hook, the owner, and for each name the hook's answer (whose constant is
// written into the kept code anew) or the local table's not holding it.
struct KeptCode {
    std::string text;
    SymbolTable* table = nullptr;
    unsigned long long generation = 0;
    unsigned long long kindEpoch = 0;
    LookupCallback lookup = nullptr;
    Sheet* owner = nullptr;
    char* code = nullptr;
    int length = 0;
    int running = 0;                 // runs of this code under way
    unsigned long long serial = 0;   // renewed at every filling; 0 while not valid
    std::vector<NameSite> sites;

    ~KeptCode() { free(code); }
};

constexpr int kKeptSlots = 1024;
// Longer texts are compiled each time.
constexpr size_t kMaxKeptText = 2048;
std::unique_ptr<KeptCode> kept[kKeptSlots];
unsigned long long keptSerial = 0;

size_t keptSlot(const SymbolTable* table, const char* text, size_t& length)
{
    uint32_t h = 2166136261u;
    const char* p = text;
    for (; *p; p++)
        h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    length = static_cast<size_t>(p - text);
    h ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(table) >> 4);
    h *= 16777619u;
    return (h ^ (h >> 15)) & (kKeptSlots - 1);
}

// Whether the kept code still means what compiling the text now would give; the
// constants the lookup hook gives are written into it.
bool stillValid(KeptCode& k, SymbolTable* table)
{
    if (k.generation != table->generation || k.kindEpoch != variableKindEpoch() || k.lookup != table->lookup ||
        k.owner != table->owner)
        return false;
    SymbolTable* locals = table->localTable;
    // Without a hook or a local table the names resolve as the generation says.
    if (!table->lookup && !locals)
        return true;
    for (const NameSite& site : k.sites) {
        const char* name = site.name.c_str();
        if (table->lookup) {
            ExprValue value{};
            ExpToken t{};
            bool answered = table->lookup(name, &value) && valueToToken(t, value);
            if (answered != site.answered)
                return false;
            if (answered) {
                if (t.kind != site.kind || site.offset < 0)
                    return false;
                char* at = k.code + site.offset + 1;
                switch (t.kind) {
                case OP_INTEGER: writeOperand<int32_t>(at, t.integer); break;
                case OP_REAL: writeOperand<double>(at, t.real); break;
                case OP_ARRAY: writeOperand<Variable*>(at, t.variable); break;
                case OP_ITEM: writeOperand<Item*>(at, t.item); break;
                case OP_STRING:
                    if (static_cast<size_t>(t.text.length) != site.text.size() ||
                        memcmp(t.text.start, site.text.data(), site.text.size()) != 0)
                        return false;
                    break;
                default: return false;
                }
                continue;
            }
        }
        if (locals) {
            const char* bare = name[0] == '~' || name[0] == '&' ? name + 1 : name;
            int slot;
            if (findVariableSlot(locals, bare, &slot))
                return false;
        }
    }
    return true;
}

// Code of the text for the table: kept code when it is still valid, else a fresh
// compilation, which is kept when it may be. *owned tells the caller to free the code.
// Null after a failed compilation (lastExprError set).
char* codeFor(SymbolTable* table, const char* text, KeptCode*& running, bool& owned, ExprCodeHandle* handle,
              bool handleInvalid = false)
{
    running = nullptr;
    owned = true;
    KeptCode* slot = nullptr;
    size_t length = 0;
    size_t index = 0;
    if (table && text && table->generation != 0) {
        // A handle whose slot was not filled again since holds the code of this very text.
        KeptCode* k = nullptr;
        bool sameText = false;
        if (handle && handle->slot >= 0 && (k = kept[handle->slot].get()) != nullptr && k->serial != 0 &&
            k->serial == handle->serial && k->table == table) {
            index = static_cast<size_t>(handle->slot);
            length = k->text.size();
            sameText = true;
        } else {
            index = keptSlot(table, text, length);
            k = kept[index].get();
            sameText = k && k->table == table && k->text.size() == length && memcmp(k->text.data(), text, length) == 0;
        }
        bool valid = false;
        // The handle's code was just found out of date: its names are not asked again.
        if (sameText && k->running == 0 && !handleInvalid) {
            // The lookup hook may evaluate: nested evaluations leave this code alone.
            k->running++;
            valid = stillValid(*k, table);
            k->running--;
        }
        if (valid) {
            // What a compilation leaves in the error state.
            lastExprError = k->length;
            running = k;
            owned = false;
            if (handle) {
                handle->slot = static_cast<int>(index);
                handle->serial = k->serial;
            }
            return k->code;
        }
        if (length <= kMaxKeptText && (!k || k->running == 0)) {
            if (!k)
                kept[index].reset(k = new (std::nothrow) KeptCode);
            slot = k;
            if (slot) {
                slot->table = nullptr;   // not valid until filled again
                slot->serial = 0;
            }
        }
    }
    int capacity = kInitialCodeSize;
    char* code = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
    if (!code) {
        setExprError(-3);
        return nullptr;
    }
    int constant = 0;
    CompileRecord record;
    // Evaluations nested in the compilation (through the lookup hook) leave the slot alone.
    if (slot)
        slot->running++;
    int compiled = slot ? compileExpRecorded(table, text, code, capacity, constant, record)
                        : compileExp(table, text, code, capacity, nullptr, 0, constant);
    if (slot)
        slot->running--;
    if (compiled < 0) {
        free(code);
        return nullptr;
    }
    if (!slot || !record.reusable || slot->running != 0)
        return code;
    free(slot->code);
    slot->code = code;
    slot->length = compiled;
    slot->text.assign(text, length);
    slot->sites = std::move(record.sites);
    slot->table = table;
    slot->generation = table->generation;
    slot->kindEpoch = variableKindEpoch();
    slot->lookup = table->lookup;
    slot->owner = table->owner;
    slot->serial = ++keptSerial;
    if (handle) {
        handle->slot = static_cast<int>(index);
        handle->serial = slot->serial;
    }
    running = slot;
    owned = false;
    return code;
}

// The kept code of a handle when it is still valid for the table, else null (then
// codeFor decides; `invalid` says that the names were asked and the code is out of date).
inline KeptCode* handleKeptCode(SymbolTable* table, const ExprCodeHandle& handle, bool& invalid)
{
    if (handle.slot < 0 || !table)
        return nullptr;
    KeptCode* k = kept[handle.slot].get();
    if (!k || k->serial != handle.serial || k->serial == 0 || k->table != table || k->running != 0 ||
        k->generation != table->generation || k->owner != table->owner || k->lookup != table->lookup ||
        k->kindEpoch != variableKindEpoch())
        return nullptr;
    // Without a hook or a local table there is nothing to ask about its names.
    if (!table->lookup && !table->localTable)
        return k;
    // The lookup hook may evaluate: nested evaluations leave this code alone.
    k->running++;
    bool valid = stillValid(*k, table);
    k->running--;
    invalid = !valid;
    return valid ? k : nullptr;
}

int evaluateText(SymbolTable* table, const char* text, ExprCodeHandle* handle, ExprValue* value)
{
    bool invalid = false;
    KeptCode* k = handle ? handleKeptCode(table, *handle, invalid) : nullptr;
    bool owned = false;
    char* code;
    if (k) {
        // What a compilation leaves in the error state.
        lastExprError = k->length;
        code = k->code;
    } else {
        owned = true;
        code = codeFor(table, text, k, owned, handle, invalid);
    }
    if (!code)
        return -1;
    value->type = EXPR_INTEGER;
    value->integer = 0;
    if (k)
        k->running++;
    int result = runExpressionCode(table, "Expression", code, *value);
    if (k)
        k->running--;
    if (owned)
        free(code);
    if (result < 0)
        return -1;
    if (value->type != EXPR_STRING)
        return 0;

    size_t needed = strlen(value->text) + 1;
    if (resultBuffer && static_cast<size_t>(resultBufferSize) < needed) {
        free(resultBuffer);
        resultBuffer = nullptr;
        resultBufferSize = 0;
        setExprResultBuffer(nullptr);
    }
    if (!resultBuffer) {
        resultBuffer = static_cast<char*>(malloc(needed));
        if (!resultBuffer) {
            showMessage("%s", "Out of memory in parseExp");
            return -1;
        }
        resultBufferSize = static_cast<int>(needed);
        setExprResultBuffer(resultBuffer);
    }
    memcpy(resultBuffer, value->text, needed);
    free(value->text);
    value->text = resultBuffer;
    return 0;
}

}   // namespace

int parseExp(SymbolTable* table, const char* text, ExprValue* value)
{
    return evaluateText(table, text, nullptr, value);
}

int parseExpKept(SymbolTable* table, const char* text, ExprCodeHandle& handle, ExprValue* value)
{
    return evaluateText(table, text, &handle, value);
}

namespace {

int evaluateForItems(SymbolTable* table, Item* item, Item* item2, const char* text, ExprCodeHandle* handle,
                     ExprValue* value)
{
    if (!table)
        return -1;
    Item* saved = table->itemContext;
    Item* saved2 = table->itemContext2;
    table->itemContext = item;
    table->itemContext2 = item2;
    int result = evaluateText(table, text, handle, value);
    table->itemContext = saved;
    table->itemContext2 = saved2;
    return result;
}

}   // namespace

int parseItemExp(SymbolTable* table, Item* item, Item* item2, const char* text, ExprValue* value)
{
    return evaluateForItems(table, item, item2, text, nullptr, value);
}

int parseItemExpKept(SymbolTable* table, Item* item, Item* item2, const char* text, ExprCodeHandle& handle,
                     ExprValue* value)
{
    return evaluateForItems(table, item, item2, text, &handle, value);
}

void freeExprBuffers()
{
    for (auto& k : kept)
        if (k && k->running == 0)
            k.reset();
    free(resultBuffer);
    resultBuffer = nullptr;
    resultBufferSize = 0;
    setExprResultBuffer(nullptr);
    freeBuiltinBuffers();
}
