/*
 * Answers names such as "@cost" inside expressions from the item being evaluated. pushItemLookup
 * hooks itemLookupCallback into a symbol table and setLookupItem says which item and option are
 * meant; the callback then passes names to resolveItemReference, which tries the item's
 * attributes, then its options, then whatever callback the table had before. Contexts nest, so
 * pushes and pops must pair up in reverse order, which ItemLookupScope does by its lifetime. Many
 * text results point into the item or into one of two shared buffers, so they have to be copied
 * before the item changes or another lookup runs.
 */
#include "items/attrlookup.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/strutil.h"

namespace {

// In the order of their ids; sorted for the search on first use.
const KeywordEntry attributeRows[kItemAttributeRows] = {
    {0, "addaslist"},
    {1, "adj"},
    {2, "alias"},
    {3, "atdefault"},
    {4, "autoAdded"},
    {5, "autochargecost"},
    {6, "autoID"},
    {7, "autoitems"},
    {8, "autoParent"},
    {9, "basecost"},
    {10, "basevalue"},
    {11, "blankcharsheet"},
    {12, "bonus"},
    {13, "category"},
    {14, "checkexp"},
    {15, "checkfailed"},
    {16, "checkrequirements"},
    {17, "childcost"},
    {18, "class"},
    {19, "cost"},
    {20, "curitem"},
    {21, "default"},
    {21, "defaultValue"},
    {22, "deleteAuto"},
    {23, "dsid"},
    {24, "dupexpected"},
    {25, "editdlg"},
    {26, "excluded"},
    {27, "exp"},
    {28, "filename"},
    {29, "format"},
    {30, "formula"},
    {31, "generic"},
    {32, "indent"},
    {33, "item"},
    {34, "itemid"},
    {35, "itemscript"},
    {36, "lastitemadded"},
    {37, "level"},
    {38, "listindex"},
    {39, "listopen"},
    {40, "lookuparray"},
    {41, "name"},
    {42, "nancestors"},
    {43, "nchildren"},
    {44, "noautodup"},
    {45, "notes"},
    {46, "optalias"},
    {47, "optexp"},
    {48, "option"},
    {49, "options"},
    {50, "optcategory"},
    {51, "optkeepvalue"},
    {52, "optname"},
    {53, "optnumbervalue"},
    {54, "optqualifier"},
    {55, "optOrigName"},
    {56, "optrawtype"},
    {57, "optrawvalue"},
    {58, "opttextvalue"},
    {59, "opttype"},
    {60, "optvalue"},
    {61, "origlist"},
    {62, "origname"},
    {63, "parent"},
    {64, "prereq"},
    {65, "rand"},
    {66, "see"},
    {67, "selectionindex"},
    {68, "sformat"},
    {69, "sourcedatasheet"},
    {70, "sublist"},
    {71, "varname"},
};

// Sorts a copy once and returns the same rows from then on. A position in it is not an attribute
// id: the order differs, and "default" and "defaultValue" share id 21.
const KeywordEntry* sortedAttributes()
{
    static std::vector<KeywordEntry> rows;
    if (rows.empty()) {
        rows.assign(attributeRows, attributeRows + kItemAttributeRows);
        std::sort(rows.begin(), rows.end(),
                  [](const KeywordEntry& a, const KeywordEntry& b) { return compareKeywordNames(a.name, b.name) < 0; });
    }
    return rows.data();
}

// Holds the text of the latest attribute that had to be built; the next one overwrites it.
char attributeBuffer[1024];
// Does the same for option values in getOptString. Being separate, it survives the building of an
// attribute text.
char optionBuffer[3000];

// These four are null until a setter is called, and each use tests for that. Without them the item
// line stays unresolved, the blank-sheet attribute is 0, placeholders in adjustments stay as they
// are and inherited options are counted.
ItemLineFormatter itemLineFormatter = nullptr;
BlankSheetProbe blankSheetProbe = nullptr;
ItemPlaceholderFiller placeholderFiller = nullptr;
ConfigParameterReader configParameterReader = nullptr;

// The lookup context and the stack of the contexts around it.
struct LookupContext {
    // Read by countShownOptions for its configuration parameter, so that comes from the sheet of
    // the lookup and not from the item's own.
    Sheet* sheet = nullptr;
    SymbolTable* table = nullptr;
    LookupCallback restoreCallback = nullptr;   // what the table had before the push
    LookupCallback fallback = nullptr;          // asked for names the item does not resolve
    // While this is null, names with '@' are not looked up here but go to the fallback.
    Item* item = nullptr;
    OptionLeaf* option = nullptr;
};
LookupContext current;
// Holds the suspended outer contexts; the active one is in current and not on the stack.
std::vector<LookupContext> stack;

int setText(ExprValue* value, const std::string& text)
{
    copyBounded(attributeBuffer, text.c_str(), sizeof attributeBuffer);
    *value = makeStringValue(attributeBuffer);
    return 1;
}

// This overload makes no copy, so it suits only texts that outlive the call. Texts built in local
// variables must go through the std::string overload.
int setText(ExprValue* value, const char* text)
{
    // Item texts are handed out in place; the caller copies them.
    *value = makeStringValue(const_cast<char*>(text ? text : ""));
    return 1;
}

int setInt(ExprValue* value, int n)
{
    *value = makeIntegerValue(n);
    return 1;
}

int setReal(ExprValue* value, double d)
{
    *value = makeRealValue(d);
    return 1;
}

bool passesOptionsTo(const Item* holder) { return holder && (holder->flags1 & ITEM_INHERITOPTS); }

bool optionCalled(const OptionLeaf* option, const char* name)
{
    return (option->name && lstrcmpiA(option->name, name) == 0) ||
           (option->alias && lstrcmpiA(option->alias, name) == 0);
}

// Only as many characters as the asked name has are compared, so "wei" finds an option called
// "Weight".
bool optionBegins(const OptionLeaf* option, const char* name)
{
    size_t n = strlen(name);
    return (option->name && compareTextNoCase(option->name, name, (int)n) == 0) ||
           (option->alias && compareTextNoCase(option->alias, name, (int)n) == 0);
}

// Calls fn(option, own) for every option the item sees, level by level, until it
// returns true.
template <typename Fn>
OptionLeaf* walkOptions(Item* item, Fn fn)
{
    // The item's own options always count. The first ancestor without ITEM_INHERITOPTS ends the
    // walk, even if one further up has the flag.
    for (Item* holder = item; holder; holder = holder->parent) {
        if (holder != item && !passesOptionsTo(holder))
            break;
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            // OPT_NOINHERIT hides an option from the items below its holder, not from the holder
            // itself.
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (fn(option, holder == item))
                return option;
        }
    }
    return nullptr;
}

int listIndex(const Item* item)
{
    // Siblings come from the parent if there is one, else from the top level of the list. An item
    // found in neither chain falls back on its stored position, also counted from 1.
    const Item* first = item->parent ? item->parent->firstChild : item->list ? item->list->items : nullptr;
    int n = 1;
    for (const Item* each = first; each; each = each->next, ++n)
        if (each == item)
            return n;
    return item->position + 1;
}

// The table of the active lookup comes first, so that an option's text is evaluated against the
// same variables as the expression that asked for it.
SymbolTable* evaluationTable(Sheet* sheet, Item* item)
{
    if (current.table)
        return current.table;
    if (sheet)
        return sheetSymbolTable(sheet);
    return itemSymbolTable(item);
}

bool resolveParts(Item* item, const OptionLeaf* option, std::string& stored, std::string& shown)
{
    return resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", &stored, &shown,
                              nullptr, nullptr) != 0;
}

}   // namespace

int findItemAttributeId(const char* name)
{
    if (!name)
        return kUnknownItemAttribute;
    int id = lookupKeyword(name, sortedAttributes(), kItemAttributeRows);
    return id < 0 ? kUnknownItemAttribute : id;
}

// Takes a row of the sorted table, for going through all the names, and not an id from
// findItemAttributeId.
const char* itemAttributeName(int row)
{
    return row >= 0 && row < kItemAttributeRows ? sortedAttributes()[row].name : nullptr;
}

// Returning 0 means unresolved, and resolveItemReference then looks for an option of that name. An
// empty text is still an answer and returns 1, so where a case returns 0 for missing data, it lets
// the search continue.
int getItemAttribute(Item* item, OptionLeaf* option, int id, const char* /*name*/, ExprValue* value)
{
    if (!item || !value)
        return 0;
    std::string stored, shown;
    switch (id) {
    case 0: return setInt(value, (item->flags1 & ITEM_ADDASLIST) ? 1 : 0);
    case 1: {
        std::string text = item->adj ? item->adj : "";
        if (!text.empty()) {
            // The replacements are made in a copy; the item keeps its text with the placeholders.
            if (item->varName && *item->varName)
                replaceTokenInString(text, "v", item->varName);
            if (placeholderFiller)
                placeholderFiller(item, text);
        }
        return setText(value, text);
    }
    case 2: return setText(value, item->alias);
    case 3: return setInt(value, ((item->flags1 & ITEM_USEDEFAULT) || (item->flags2 & ITEM2_DEFBASED)) ? 1 : 0);
    case 4: return setInt(value, (item->flags1 & ITEM_AUTOADDED) ? 1 : 0);
    case 5: return setInt(value, (item->flags1 & ITEM_AUTOCHARGECOST) ? 1 : 0);
    case 6: return setInt(value, item->autoId);
    case 7: return setText(value, item->autoItems);
    case 8: return setInt(value, item->autoParent);
    case 9: return setReal(value, item->cost);
    case 10: {
        Variable* v = item->levelVariable;
        if (!v)
            return setInt(value, 0);
        ExprValue plain{};
        getVariableValue(v, &plain);
        // Takes the adjustment back out of the value, and an integer stays one when the adjustment
        // is whole: 12 with 2 gives the integer 10, while 12 with 2.5 gives the real 9.5. A value
        // that is not a number is handed on unchanged.
        if (plain.type == EXPR_INTEGER && v->adjustment == (int)v->adjustment)
            return setInt(value, plain.integer - (int)v->adjustment);
        if (plain.type == EXPR_INTEGER || plain.type == EXPR_REAL) {
            double d = plain.type == EXPR_INTEGER ? plain.integer : plain.real;
            return setReal(value, d - v->adjustment);
        }
        *value = plain;
        return 1;
    }
    case 11: return setInt(value, blankSheetProbe && blankSheetProbe() ? 1 : 0);
    case 12: return item->levelVariable ? setReal(value, item->levelVariable->adjustment) : setInt(value, 0);
    case 13: return setText(value, item->cat);
    case 14: return setText(value, item->checkExp);
    case 15: return setInt(value, (item->flags2 & ITEM2_CHECK_FAILED) ? 1 : 0);
    case 16: {
        // Read afresh on every request, so a changed setting takes effect at once.
        HKEY key = openSettingsKey();
        long on = readSetting(key, setting::checkReq);
        closeSettingsKey(key);
        return setInt(value, (int)on);
    }
    case 17: return setReal(value, item->childTotal);
    case 18: return setText(value, item->className);
    case 19: return setReal(value, item->totalCost);
    case 20: return setInt(value, itemHooks.scriptItemId(1));
    case 21: return setText(value, item->defaultValue);
    case 22: return setInt(value, (item->flags2 & ITEM2_DELETEAUTO) ? 1 : 0);
    case 23: {
        // The fifth byte stays zero and ends the text, as only four bytes are copied from the
        // item.
        char code[5] = {};
        memcpy(code, item->dsid, 4);
        // The conversion picks the copying overload; the plain array would be handed out in place
        // and be gone after the return.
        return setText(value, std::string(code));
    }
    case 24: return setInt(value, (item->flags2 & ITEM2_DUPEXPECTED) ? 1 : 0);
    case 25: return setInt(value, itemEditDlg(item));
    case 26: return setInt(value, (item->flags1 & ITEM_EXCLUDED) ? 1 : 0);
    case 27: return setText(value, item->level);
    case 28: return setText(value, item->sheet ? item->sheet->name : "");
    case 29: return setText(value, item->format);
    case 30: return setText(value, item->formula);
    case 31: return setInt(value, (item->flags1 & ITEM_GENERIC) ? 1 : 0);
    case 32: return setInt(value, item->depth);
    case 33: {
        std::string line;
        if (!itemLineFormatter || !itemLineFormatter(item, line))
            return 0;
        return setText(value, line);
    }
    case 34: {
        ExprValue v{};
        v.type = EXPR_ITEM;
        v.item = item;
        *value = v;
        return 1;
    }
    case 35: return setText(value, item->script);
    case 36: return setInt(value, itemHooks.scriptItemId(0));
    case 37: *value = item->levelResult; return 1;
    case 38: return setInt(value, listIndex(item));
    case 39: return setInt(value, (item->flags1 & ITEM_OPEN) ? 1 : 0);
    case 40: return setText(value, item->lookupArray);
    case 41: return setText(value, item->name);
    case 42: return setInt(value, getItemDepth(item));
    case 43: return setInt(value, countChildItems(item));
    case 44: return 0;   // resolved through the options
    case 45: return setText(value, item->notes);
    case 49: return setInt(value, countShownOptions(item));
    case 61: return setText(value, item->origCat);
    case 62: return setText(value, item->original && *item->original ? item->original : item->name);
    // Without a parent the name stays unresolved, so an option called "parent" can still answer.
    case 63: return item->parent ? setText(value, item->parent->name) : 0;
    case 64: return item->prereq && *item->prereq ? setText(value, item->prereq) : setInt(value, 0);
    case 65: return setInt(value, itemRandWeight(item));
    case 66: return setInt(value, (item->flags2 & ITEM2_SEE) ? 1 : 0);
    case 67: return setInt(value, item->row + 1);
    case 68: return setText(value, item->sformat);
    case 69: {
        if (!item->sheet)
            return 0;
        const GameSystem* gs = item->sheet->gameSystem;
        // An item whose data sheet id is 0 matches no entry, not even one with id 0, and the
        // answer is then the integer 0.
        for (const DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
            if (e->dataSheetId == item->dataSheetId && item->dataSheetId != 0)
                return setText(value, std::string(e->fileName));
        return setInt(value, 0);
    }
    case 70: return setInt(value, item->kind == ITEM_SUBLIST ? 1 : 0);
    case 71: return setText(value, item->varName);
    // The option ids, and ids this switch does not know, go on to the second half.
    default: break;
    }

    // The option attributes.
    if (id == 51)
        return setInt(value, option && (option->flags & OPT_KEEPOLD) ? 1 : 0);
    // Id 51 is answered before this test, so without an option it yields 0, while the other option
    // attributes stay unresolved.
    if (!option || id < 46 || id > 60)
        return 0;
    switch (id) {
    case 46: return setText(value, option->alias);
    case 47: {
        std::string text;
        getOptionDisplayText(item, option, text);
        return setText(value, text);
    }
    case 48: {
        std::string text;
        formatOptionDescription(item, option, option->value, text, 0);
        return setText(value, text);
    }
    case 50: return option->cat && *option->cat ? setText(value, option->cat) : 0;
    case 52: return setText(value, option->name);
    case 53:
        // The number value is the stored part and the text value below is the shown part of the
        // same resolution.
        if (!resolveParts(item, option, stored, shown))
            return 0;
        return setText(value, stored);
    case 54: return option->qual && *option->qual ? setText(value, option->qual) : setInt(value, 0);
    case 55: return setText(value, option->original && *option->original ? option->original : option->name);
    case 56: {
        const char* keyword = getModifierKindKeyword(option);
        return keyword ? setText(value, keyword) : 0;
    }
    case 57: return setText(value, option->value);
    case 58:
        if (!resolveParts(item, option, stored, shown))
            return 0;
        return setText(value, shown);
    case 59: return setText(value, getModifierKindName(option));
    case 60: return getOptString(item->sheet, item, option, nullptr, 0, value, nullptr);
    default: return 0;
    }
}

// Fills up to three outputs, each of which may be null: the display text, the typed value and the
// stored text. They can differ, since the display text may join two parts while the value is made
// from the stored part alone. Returns 0 when the option cannot be resolved.
int getOptString(Sheet* sheet, Item* item, OptionLeaf* option, char* text, int size, ExprValue* value,
                 std::string* storedOut)
{
    if (!option)
        return 0;
    std::string stored, shown, result;
    switch (option->kind) {
    case OPT_ADJ:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_AUXCOST:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST:
    case OPT_TEXT:
    case OPT_ADD:
    case OPT_PERCENT:
        if (!resolveParts(item, option, stored, shown))
            return 0;
        // With "Good" shown and "3" stored the text becomes "Good, 3"; if both are equal or
        // nothing is shown, it is just "3".
        result = !shown.empty() && shown != stored ? shown + ", " + stored : stored;
        if (text && size > 0)
            copyBounded(text, result.c_str(), size);
        if (storedOut)
            *storedOut = stored;
        // The text outputs are complete by now, so callers that want no value skip the evaluation.
        if (!value)
            return 1;
        if (option->kind == OPT_TEXT) {
            copyBounded(optionBuffer, stored.c_str(), sizeof optionBuffer);
            *value = makeStringValue(optionBuffer);
        } else if (option->kind == OPT_ADD || option->kind == OPT_PERCENT) {
            *value = makeIntegerValue(atoi(stored.c_str()));
        } else {
            const char* expression = stored.c_str();
            // A multiplier may be stored with leading '*' characters or bytes of value 215. They
            // are no part of the operand, so "*2" is evaluated as "2".
            if (option->kind == OPT_MULT)
                while (*expression == '*' || (unsigned char)*expression == 215)
                    ++expression;
            ExprValue evaluated{};
            bool done = false;
            // A text that is not a number or a formula of numbers stays text: a name
            // would only become a placeholder variable of the table.
            if (*expression && (isNumberText(expression) || strpbrk(expression, "+-*/()") ||
                                findVariable(evaluationTable(sheet, item), expression))) {
                SymbolTable* table = evaluationTable(sheet, item);
                done = table && parseExp(table, expression, &evaluated) == 0;
            }
            if (done && evaluated.type == EXPR_STRING) {
                // The copy has to come before freeValue, because the evaluated text belongs to the
                // value being freed. The caller gets the buffer instead and has nothing to free.
                copyBounded(optionBuffer, evaluated.text ? evaluated.text : "", sizeof optionBuffer);
                freeValue(evaluated);
                *value = makeStringValue(optionBuffer);
            } else if (done) {
                *value = evaluated;
            } else {
                // If nothing could be evaluated, the whole stored text is returned, including any
                // leading '*' that was passed over above.
                copyBounded(optionBuffer, stored.c_str(), sizeof optionBuffer);
                *value = makeStringValue(optionBuffer);
            }
        }
        return 1;
    // A formula's result is handed out as text even when it looks like a number, unlike the kinds
    // above.
    case OPT_EXP: {
        if (!evaluateOptionFormula(sheet ? sheet : item ? item->sheet : nullptr, item, option->value, result, nullptr))
            return 0;
        if (text && size > 0)
            copyBounded(text, result.c_str(), size);
        if (storedOut)
            *storedOut = result;
        if (value) {
            copyBounded(optionBuffer, result.c_str(), sizeof optionBuffer);
            *value = makeStringValue(optionBuffer);
        }
        return 1;
    }
    default: showMessage("Internal Error in getOptString"); return 0;
    }
}

void getOptionDisplayText(Item* item, const OptionLeaf* option, std::string& text)
{
    text = option && option->exp ? option->exp : "";
    // Placeholders are filled in for OPT_ADJ only; the other kinds show their text as it stands.
    if (!option || option->kind != OPT_ADJ || !item)
        return;
    std::string shown;
    if (resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", nullptr, &shown,
                           nullptr, nullptr)) {
        // Limits what one value can add to the text at each place where "x" stands.
        if (shown.size() > 2000)
            shown.resize(2000);
        replaceTokenInString(text, "x", shown.c_str());
    }
    replaceTokenInString(text, "c", numberText(item->totalCost).c_str());
    // This goes before the replacement of "v", so that the letter inside "@v@" is not taken for
    // the variable name's placeholder.
    replaceTokenInString(text, "@v@", valueText(item->levelResult).c_str());
    if (item->varName && *item->varName)
        replaceTokenInString(text, "v", item->varName);
    substituteOptionReferences(item->sheet, item, text, nullptr, 0, 1);
}

// The nearest level with a hit wins, and within a level a whole name beats a prefix. If the item
// has "Weighted" and its parent passes on "Weight", asking for "Weight" finds the item's own
// "Weighted"; with `exact` set it finds the parent's option.
int findItemOptionValue(const char* name, Sheet* sheet, Item* item, char* text, int size, ExprValue* value, int exact)
{
    if (!name || !item)
        return 0;
    OptionLeaf* found = nullptr;
    for (Item* holder = item; holder && !found; holder = holder->parent) {
        if (holder != item && !passesOptionsTo(holder))
            break;
        OptionLeaf* prefix = nullptr;
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (optionCalled(option, name)) {
                found = option;
                break;
            }
            // Only the first prefix match is noted, and the loop goes on because a whole name may
            // still follow on this level.
            if (!exact && !prefix && optionBegins(option, name))
                prefix = option;
        }
        if (!found)
            found = prefix;
    }
    if (!found)
        return 0;
    return getOptString(sheet, item, found, text, size, value, nullptr);
}

OptionLeaf* findNthItemOption(const char* name, int n, Item* item)
{
    if (!item || n < 1)
        return nullptr;
    int count = 0;
    return walkOptions(item, [&](OptionLeaf* option, bool) {
        // The counter moves only for options that match, and an empty or null name matches each
        // one. For n = 2 the walk therefore stops at the second match, counted from the item's own
        // options outwards.
        return (!name || !*name || optionCalled(option, name)) && ++count == n;
    });
}

int getNthOptionValue(const char* name, int n, Sheet* sheet, Item* item, char* text, int size, ExprValue* value)
{
    OptionLeaf* option = findNthItemOption(name, n, item);
    return option ? getOptString(sheet, item, option, text, size, value, nullptr) : 0;
}

// Counts the parents, so an item at the top level has depth 0.
int getItemDepth(const Item* item)
{
    int depth = 0;
    for (const Item* p = item ? item->parent : nullptr; p; p = p->parent)
        ++depth;
    return depth;
}

// Counts direct children only; the contents of nested sublists are left out.
int countChildItems(const Item* item)
{
    if (!item || item->kind != ITEM_SUBLIST)
        return 0;
    int n = 0;
    for (const Item* child = item->firstChild; child; child = child->next)
        ++n;
    return n;
}

int countShownOptions(Item* item)
{
    if (!item)
        return 0;
    // Inherited options count unless the parameter is found and its text begins with '0'; an empty
    // parameter leaves them in.
    bool inherited = true;
    std::string parameter;
    if (configParameterReader && configParameterReader(current.sheet, "PrintInheritedOptions", parameter))
        inherited = parameter.empty() || parameter[0] != '0';
    int n = 0;
    walkOptions(item, [&](OptionLeaf* option, bool own) {
        // Left out are options marked OPT_NOPRINT, those without a value and those whose value
        // begins with "?+0". The lambda returns false in all cases so that the walk reaches the
        // last option.
        if ((own || inherited) && !(option->flags & OPT_NOPRINT) && option->value && *option->value &&
            strncmp(option->value, "?+0", 3) != 0)
            ++n;
        return false;
    });
    return n;
}

// The three adjustment kinds share one name, so this text cannot tell them apart;
// getModifierKindKeyword gives each its own word.
const char* getModifierKindName(const OptionLeaf* option)
{
    switch (option ? option->kind : 0) {
    case OPT_ADJ:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: return "Adjustment";
    case OPT_TEXT: return "Text";
    case OPT_EXP: return "Expression";
    case OPT_FRAC: return "Fraction";
    case OPT_MULT: return "Multiplier";
    case OPT_ADD: return "Addition";
    case OPT_PERCENT: return "Percentage";
    case OPT_AUXCOST: return "AuxCost";
    default: return "Option";
    }
}

const char* getModifierKindKeyword(const OptionLeaf* option)
{
    switch (option ? option->kind : 0) {
    case OPT_ADJ: return "adj";
    case OPT_TEXT: return "text";
    case OPT_EXP: return "exp";
    case OPT_FRAC: return "frac";
    case OPT_MULT: return "mult";
    case OPT_ADD: return "add";
    case OPT_PERCENT: return "percent";
    case OPT_AUXCOST: return "auxcost";
    case OPT_ADJDISTLEVEL: return "adjdistlevel";
    case OPT_ADJDISTCOST: return "adjdistcost";
    default: return nullptr;
    }
}

int resolveItemReference(Item* item, const char* name, ExprValue* value)
{
    if (!name || !value)
        return 0;
    int id = findItemAttributeId(name);
    // An attribute that is known but has no answer does not end the search; the same name is tried
    // as an option next.
    if (id != kUnknownItemAttribute && getItemAttribute(item, current.option, id, name, value))
        return 1;
    // The prefix reaches an option that an attribute would hide: "cost" gives the item's total
    // cost, "option:cost" the option of that name. The fallback below still receives the name with
    // its prefix.
    const char* optionName = compareTextNoCase(name, "option:", 7) == 0 ? name + 7 : name;
    if (item && findItemOptionValue(optionName, item->sheet, item, nullptr, 0, value, 0))
        return 1;
    return current.fallback ? current.fallback(name, value) : 0;
}

// The new context starts with the item and option of the outer one, since only the table, sheet
// and callbacks are set here. Each call needs one popItemLookup, or the table keeps asking this
// lookup.
void pushItemLookup(Sheet* sheet, SymbolTable* table)
{
    stack.push_back(current);
    LookupContext outer = current;
    current.sheet = sheet;
    current.table = table;
    current.restoreCallback = setLookupCallback(table, itemLookupCallback);
    // Pushed again on a table that already asks us: the names we cannot resolve go to
    // what the table asked before the outer push, never back to ourselves.
    current.fallback = current.restoreCallback == itemLookupCallback ? outer.fallback : current.restoreCallback;
}

// The earlier values are handed out so that a caller can put them back with a second call; either
// pointer may be null.
void setLookupItem(Item* item, OptionLeaf* option, Item** previousItem, OptionLeaf** previousOption)
{
    if (previousItem)
        *previousItem = current.item;
    if (previousOption)
        *previousOption = current.option;
    current.item = item;
    current.option = option;
}

void popItemLookup()
{
    // A pop without a push is reported, and the item is cleared so that later '@' names do not
    // refer to it.
    if (stack.empty()) {
        showInternalError("Itemlook", 987);
        current.item = nullptr;
        current.option = nullptr;
        return;
    }
    // The callback goes back first, while current still names the table it was taken from.
    setLookupCallback(current.table, current.restoreCallback);
    current = stack.back();
    stack.pop_back();
}

ItemLookupScope::ItemLookupScope(Sheet* sheet, SymbolTable* table)
{
    pushItemLookup(sheet, table);
    // Starts the scope without an item, so '@' names go to the fallback until setLookupItem is
    // called inside it.
    setLookupItem(nullptr, nullptr, &item_, &option_);
}

// Pops whatever context is on top, so a push made inside the scope must be popped before the scope
// ends.
ItemLookupScope::~ItemLookupScope()
{
    setLookupItem(item_, option_);
    popItemLookup();
}

int itemLookupCallback(const char* name, ExprValue* value)
{
    // The '@' is dropped before resolving, so a fallback reached through resolveItemReference sees
    // "cost", while one asked directly below sees "@cost".
    if (current.item && name && name[0] == '@')
        return resolveItemReference(current.item, name + 1, value);
    return current.fallback ? current.fallback(name, value) : 0;
}

Item* currentLookupItem() { return current.item; }
OptionLeaf* currentLookupOption() { return current.option; }
SymbolTable* currentLookupTable() { return current.table; }
// Zero when no push is open; comparing it before and after a call shows whether pushes and pops
// were paired.
int itemLookupDepth() { return (int)stack.size(); }

// This setter and the three after it keep a single function for the whole program: a new one
// replaces the old, and null switches it off again.
void setItemLineFormatter(ItemLineFormatter formatter) { itemLineFormatter = formatter; }
void setBlankSheetProbe(BlankSheetProbe probe) { blankSheetProbe = probe; }
void setItemPlaceholderFiller(ItemPlaceholderFiller filler) { placeholderFiller = filler; }
void setConfigParameterReader(ConfigParameterReader reader) { configParameterReader = reader; }
