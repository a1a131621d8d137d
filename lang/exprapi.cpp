#include "lang/exprapi.h"

#include <cstdlib>
#include <cstring>

#include "lang/builtins.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/services/messages.h"

namespace {

char* resultBuffer = nullptr;
int resultBufferSize = 0;

// The code buffer a compilation starts with.
constexpr int kInitialCodeSize = 128;

} // namespace

int parseExp(SymbolTable* table, const char* text, ExprValue* value)
{
    int capacity = kInitialCodeSize;
    char* code = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
    if (!code) {
        setExprError(-3);
        return -1;
    }
    int constant = 0;
    int length = compileExp(table, text, code, capacity, nullptr, 0, constant);
    if (length < 0) {
        free(code);
        return -1;
    }
    value->type = EXPR_INTEGER;
    value->integer = 0;
    int result = runExpCode(table, "Expression", code, *value, nullptr, 0, nullptr);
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

int parseItemExp(SymbolTable* table, Item* item, Item* item2, const char* text, ExprValue* value)
{
    if (!table)
        return -1;
    Item* saved = table->itemContext;
    Item* saved2 = table->itemContext2;
    table->itemContext = item;
    table->itemContext2 = item2;
    int result = parseExp(table, text, value);
    table->itemContext = saved;
    table->itemContext2 = saved2;
    return result;
}

void freeExprBuffers()
{
    free(resultBuffer);
    resultBuffer = nullptr;
    resultBufferSize = 0;
    setExprResultBuffer(nullptr);
    freeBuiltinBuffers();
}
