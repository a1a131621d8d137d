/*
 * Keeps three pieces of shared script state (a stack of items, an ordered list of data sheet ids
 * and one deletion callback) and carries out item lookups and the switch statement. A name lookup
 * tries the listed ids in order before the general finders. Lookup arrays and switch texts are
 * evaluated by parseItemExp, and their results are handed on as copies that the receiver frees.
 * The switch reads labels and blocks with the same token reader, so it rewinds scriptPosition when
 * a token must be read twice.
 */
#include "script/itemstack.h"

#include <windows.h>

#include <cstring>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "services/messages.h"
#include "services/numformat.h"

namespace {

// The pointers are borrowed. An emptied entry keeps its place, so the size still equals pushes
// less pops.
std::vector<Item*> itemStack;
std::vector<int> preferred;
ScriptItemDeleteCallback deleteCallback = nullptr;

constexpr int kLookupPart = 128;   // keys and values of a lookup array keep 127 characters
constexpr int kSwitchText = 512;

// Members of sublists searched depth first; sublists themselves never match.
Item* findFromDataSheet(Item* chain, const char* name, int dataSheetId)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            // An earlier sublist is searched to its full depth before later siblings, so its match
            // wins over one further down the chain.
            if (Item* found = findFromDataSheet(item->firstChild, name, dataSheetId))
                return found;
        } else if (item->dataSheetId == dataSheetId && item->name && lstrcmpiA(item->name, name) == 0) {
            return item;
        }
    }
    return nullptr;
}

}   // namespace

// Item stack ----------------------------------------------------------------------------

void pushStackItem(Item* item) { itemStack.push_back(item); }

// Null also comes back for an entry that forgetStackItem emptied, so a null result alone does not
// mean the stack is empty.
Item* popStackItem()
{
    if (itemStack.empty())
        return nullptr;
    Item* item = itemStack.back();
    itemStack.pop_back();
    return item;
}

int forgetStackItem(Item* item)
{
    // Entries are emptied and not erased, which keeps pushes and pops paired: with A, B, A
    // stacked, forgetting A leaves null, B, null and returns 3.
    for (Item*& entry : itemStack)
        if (entry == item)
            entry = nullptr;
    return static_cast<int>(itemStack.size());
}

// There is one slot, so a caller that installs a callback for a while must put the returned one
// back, or the earlier listener hears of no more deletions.
ScriptItemDeleteCallback setItemDeleteCallback(ScriptItemDeleteCallback callback)
{
    ScriptItemDeleteCallback previous = deleteCallback;
    deleteCallback = callback;
    return previous;
}

void notifyItemDeleted(Item* item)
{
    if (deleteCallback)
        deleteCallback(item);
}

// Preferred data sheets -------------------------------------------------------------------

void addPreferredDataSheet(int dataSheetId) { preferred.push_back(dataSheetId); }

void clearPreferredDataSheets() { preferred.clear(); }

const std::vector<int>& preferredDataSheets() { return preferred; }

Item* findDataSheetItem(Category* category, const char* name)
{
    if (!category || !name)
        return nullptr;
    // A text that parses as an item reference is settled here and is not tried as a name
    // afterwards.
    if (Item* pointer = parseItemPointer(name))
        return findItemInTree(category->items, pointer);
    // Preference beats position in the category: with ids 7 and 3 preferred, an item from 7 at the
    // end of the list wins over one from 3 at its head.
    for (int id : preferred)
        if (Item* found = findFromDataSheet(category->items, name, id))
            return found;
    if (Item* found = findItem(category->items, name, 0))
        return found;
    return findOriginalItem(category->items, name);
}

// Ids and lookups ---------------------------------------------------------------------------

int getScriptItemId(int which)
{
    Item* item = which == 1 ? scriptPosition.item : which == 0 ? scriptRun.lastItemAdded : nullptr;
    if (!item || !item->sheet)
        return 0;
    // An id of 0 means none was given yet. With the counter at 4 the item gets 5 and the result is
    // -5, and later calls give -5 again.
    if (item->autoId == 0)
        item->autoId = ++item->sheet->nextAutoId;
    return -item->autoId;
}

OptionLeaf* findItemOption(Item* item, const char* name)
{
    if (!item || !name)
        return nullptr;
    // Name and alias are tested together on one option before the next, so an early alias match
    // wins over a later name match.
    for (OptionLeaf* option = item->options; option; option = option->next)
        if ((option->name && lstrcmpiA(option->name, name) == 0) ||
            (option->alias && lstrcmpiA(option->alias, name) == 0))
            return option;
    return nullptr;
}

SheetList* findParentList(Item* item)
{
    for (Item* at = item; at; at = at->parent)
        if (at->list)
            return at->list;
    reportScriptError("Unable to find parent list window for %s.", item && item->name ? item->name : "");
    return nullptr;
}

namespace {

// One key or value of a lookup array, cut to 127 characters; a text beginning with '$'
// is an expression evaluated for the item. False after showing the evaluation error.
bool lookupPart(Item* item, std::string text, std::string& out)
{
    // The cut comes before the test for '$', so that sign counts towards the 127 characters and a
    // long expression is evaluated in its shortened form.
    if (text.size() >= kLookupPart)
        text.resize(kLookupPart - 1);
    if (text.empty() || text[0] != '$') {
        out = text;
        return true;
    }
    SymbolTable* table = item->sheet ? item->sheet->symbols : nullptr;
    ExprValue value{};
    if (parseItemExp(table, item, nullptr, text.c_str() + 1, &value) != 0) {
        showExpressionError(text.c_str() + 1);
        return false;
    }
    formatValueString(value, out);
    return true;
}

}   // namespace

int lookupArrayValue(Item* item, const char* key, ExprValue* value)
{
    const char* text = item ? item->lookupArray : nullptr;
    if (!text || text[0] != '$')
        return 0;
    const char* p = text + 1;
    // One pass handles one key and value. For "$1;10;2;20" and key "2", the pair 1/10 is passed
    // over, then the value "20" runs to the end of the text. A ';' after the last value is
    // accepted, but a key without one is reported.
    while (*p) {
        const char* semicolon = strchr(p, ';');
        if (!semicolon) {
            reportScriptError("Missing value in lookup array: %s", text);
            return -1;
        }
        std::string rawKey(p, semicolon - p);
        p = semicolon + 1;
        const char* end = strchr(p, ';');
        std::string rawValue = end ? std::string(p, end - p) : std::string(p);
        p = end ? end + 1 : p + strlen(p);
        std::string thisKey;
        // A key that cannot be evaluated ends the search, so pairs after it are not tried.
        if (!lookupPart(item, rawKey, thisKey))
            return 0;
        if (lstrcmpiA(thisKey.c_str(), key) != 0)
            continue;
        if (rawValue.size() >= kLookupPart)
            rawValue.resize(kLookupPart - 1);
        SymbolTable* table = item->sheet ? item->sheet->symbols : nullptr;
        const char* expression = rawValue.c_str();
        // Unlike a key, a value is evaluated with or without the leading '$'.
        if (*expression == '$')
            expression++;
        ExprValue result{};
        if (parseItemExp(table, item, nullptr, expression, &result) != 0) {
            showExpressionError(expression);
            return 0;
        }
        if (!copyValue(*value, result))
            return 0;
        return 1;
    }
    return 0;
}

bool firstTwoCharsEqual(const char* a, const char* b)
{
    // The length tests matter because strncmp stops at the terminator: "a" and "a" compare equal
    // there, yet have no two characters to share.
    return a && b && strncmp(a, b, 2) == 0 && strlen(a) >= 2 && strlen(b) >= 2;
}

// switch ------------------------------------------------------------------------------------

const char* scanCaseValue(const char* pos, char* buffer, int capacity, const std::vector<int>& stopCodes, int* code)
{
    const char* start = pos;
    int depth = 0;
    for (;;) {
        const char* after = readToken(pos, buffer, capacity, code);
        if (!after)
            return nullptr;
        if (*code == TOKEN_SEMICOLON) {
            reportScriptError("Missing ) in subroutine call.");
            return nullptr;
        }
        if (*code == TOKEN_OPEN_PAREN)
            depth++;
        else if (*code == TOKEN_CLOSE_PAREN)
            depth--;
        // The end of the text stops the scan at whatever depth, so callers must look at *code. In
        // "max(1,2), 5" the first comma sits at depth 1 and is passed over; the second stops the
        // scan with "max(1,2)" copied.
        bool stop = *code == TOKEN_END_OF_TEXT;
        if (depth <= 0)
            for (int s : stopCodes)
                if (s == *code)
                    stop = true;
        if (stop) {
            // Until now the buffer held single tokens. It is overwritten with the raw text from
            // the start up to the stop token, blanks included; a capacity of 512 admits 511
            // characters.
            size_t length = lastTokenPosition.text - start;
            if (static_cast<int>(length) > capacity - 1) {
                reportScriptError("Expression too long");
                return nullptr;
            }
            memcpy(buffer, start, length);
            buffer[length] = '\0';
            return after;
        }
        pos = after;
    }
}

namespace {

// The switch value, freed on every way out.
struct SwitchValue {
    ExprValue value{};
    ~SwitchValue() { freeValue(value); }
};

// Expands and evaluates a switch or case text for the current item into a copy.
bool evaluateSwitchText(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& out,
                        const char* message)
{
    // Expansion rewrites its buffer in place, so it works on a copy and leaves the text as written
    // for the error message.
    ScriptBuffer work;
    if (!work.get()) {
        showOutOfMemory();
        return false;
    }
    snprintf(work.get(), ScriptBuffer::capacity, "%s", text);
    if (!expandScriptText(table, source, destination, work.get(), ScriptBuffer::capacity))
        return false;
    ExprValue value{};
    if (parseItemExp(table, scriptPosition.item, nullptr, work.get(), &value) != 0) {
        reportScriptError(message, text);
        return false;
    }
    return copyValue(out, value) != 0;
}

// The statements of a case block up to its `end`.
const char* runCaseBlock(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                         int capacity)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == CMD_END)
            return pos;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Premature end of script");
            return nullptr;
        }
        pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
        if (!pos)
            return nullptr;
    }
}

}   // namespace

const char* executeSwitch(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                          int capacity)
{
    char text[kSwitchText];
    pos = readParenExpression(pos, text, sizeof text);
    if (!pos)
        return nullptr;
    SwitchValue value;
    if (!evaluateSwitchText(table, source, destination, text, value.value, "Unable to evaluate switch expression: %s"))
        return nullptr;
    // `matched` opens the next block, `blockRan` closes those after it, and `defaultSeen` rejects
    // a later case. For value 2 and the labels "1 ~", "2, 3 ~", "default ~": the first block is
    // skipped, 2 matches, 3 is scanned without evaluation, the second block runs and the default
    // block is skipped.
    bool matched = false, blockRan = false, defaultSeen = false;
    static const std::vector<int> caseStops = {TOKEN_COMMA, TOKEN_TILDE};
    for (;;) {
        // The token read to recognise a keyword may be the start of a case value. `pos` has not
        // moved, so restoring this position lets scanCaseValue read that token again.
        ScriptPosition saved = scriptPosition;
        int code;
        const char* after = readToken(pos, buffer, capacity, &code);
        if (!after)
            return nullptr;
        if (!matched || code == CMD_ENDSWITCH)
            traceScriptLine(scriptPosition.file, lastTokenPosition.line);
        if (code == CMD_ENDSWITCH)
            return after;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Missing endswitch");
            return nullptr;
        }
        if (code == CMD_DEFAULT) {
            if (!blockRan)
                matched = true;
            defaultSeen = true;
            pos = readToken(after, buffer, capacity, &code);
            if (!pos)
                return nullptr;
            if (code != TOKEN_TILDE) {
                reportScriptError("Missing ~ after switch default");
                return nullptr;
            }
        } else if (code == CMD_END) {
            reportScriptError("Missing ~ after switch case.");
            return nullptr;
        } else if (defaultSeen) {
            reportScriptError("Found case after switch default");
            return nullptr;
        } else {
            // Case values up to the '~'.
            scriptPosition = saved;
            for (;;) {
                char caseText[kSwitchText];
                pos = scanCaseValue(pos, caseText, sizeof caseText, caseStops, &code);
                if (!pos)
                    return nullptr;
                // The end of the text is the one other way scanCaseValue stops.
                if (code != TOKEN_COMMA && code != TOKEN_TILDE) {
                    reportScriptError("Comma missing after switch case.");
                    return nullptr;
                }
                // Once a value has matched, the rest are still scanned to reach the '~' but not
                // evaluated, so an expression error in them does not surface.
                if (!matched) {
                    ExprValue caseValue{};
                    if (!evaluateSwitchText(table, source, destination, caseText, caseValue,
                                            "Unable to evaluate switch case: %s")) {
                        freeValue(caseValue);
                        return nullptr;
                    }
                    matched = compareValues(caseValue, value.value) == 0;
                    freeValue(caseValue);
                }
                if (code == TOKEN_TILDE)
                    break;
            }
        }
        // At the '~': run the block, or skip it.
        if (!matched || blockRan) {
            pos = skipToEnd(pos, CMD_END, buffer, capacity);
        } else {
            pos = runCaseBlock(table, source, destination, pos, buffer, capacity);
            blockRan = true;
        }
        if (!pos)
            return nullptr;
    }
}
