/*
 * Evaluates the expression functions that look across whole lists (counts, totals, best values,
 * category and requirement tests) and those that work out an item's default, cost and check
 * formulas. List functions with a pattern split their first argument with openListSpec, walk the
 * items with visitItems and filter them with passesTest. The longest path is the based default:
 * builtinEvaluatedefault, evaluateBasedDefault, evaluateTerm and evaluateCandidate share one
 * DefaultRun and end by storing the winner's id in the item. Text values copied on the way have
 * one owner at a time, who either hands them on or frees them.
 */
#include "items/builtins_list.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "items/adjust.h"
#include "items/attrlookup.h"
#include "items/builtins_item.h"
#include "items/catpattern.h"
#include "items/itemlinks.h"
#include "items/itemlookup.h"
#include "items/listinsert.h"
#include "items/listsummary.h"
#include "items/optionrefs.h"
#include "items/prereqcheck.h"
#include "items/valuecheck.h"
#include "lang/builtins.h"
#include "lang/builtins_array.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/itemfind.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// Builtin numbers of this family.
enum : int {
    // These numbers share the function table with those of the item built-ins, so a new one must
    // be unused in both families.
    idCountitems = 18,
    idListentries = 28,
    idDialogfieldvalue = 42,
    idIncategory = 45,
    idCategorybonus = 46,
    idTotalitems = 49,
    idFinditemvalue = 54,
    idEvaluatedefault = 56,
    idGetcategorylist = 60,
    idItemcostfunction = 62,
    idItemcheckexpression = 63,
    idTotalitemvalues = 64,
    idCheckrequirements = 70,
    idItempresent = 79,
    idSublistpresent = 90,
};

// A list name before ':' keeps at most this many characters.
constexpr int kListNameLength = 31;
// Limits of a default-based default text: its formula and each term, and a "cat:"
// term's pattern.
constexpr size_t kDefaultPartLength = 512;
constexpr size_t kDefaultPatternLength = 64;
// Steps followed along a chain of base items before it is taken for a circle.
constexpr int kBaseChainLimit = 10000;

// result gets its own copy of a value that belongs to the evaluator. If that fails it holds
// integer 0 beside the error -3.
int copiedResult(const ExprValue& value, ExprValue& result)
{
    if (!copyValue(result, value)) {
        result = makeIntegerValue(0);
        return setExprError(-3);
    }
    return 0;
}

// Converts the first count arguments to text in place and stops at the first failure; the ones
// before it stay converted.
bool textArguments(ExprValue* args, int count)
{
    for (int i = 0; i < count; i++)
        if (!forceString(args[i]))
            return false;
    return true;
}

// The items a list specification stands for, with its pattern.
struct ListSpec {
    // Null also for a list that exists but is empty; found tells that case from an unknown name.
    Item* first = nullptr;
    std::string pattern;
    bool found = false;
};

// Splits at the first ':' only, so the pattern may hold more of them: "Skills:a:b" gives the list
// "Skills" and the pattern "a:b". Without withPattern the whole text is the name.
ListSpec openListSpec(Sheet* sheet, const char* text, bool allowCategory, bool withPattern)
{
    ListSpec spec;
    std::string name = text;
    if (withPattern) {
        size_t colon = name.find(':');
        if (colon != std::string::npos) {
            spec.pattern = name.substr(colon + 1);
            // The cut to 31 characters applies only to a name that was followed by a pattern.
            name = name.substr(0, colon < kListNameLength ? colon : kListNameLength);
        }
    }
    // A '*' name is settled here: an unknown category returns an empty spec and is not tried as a
    // list name. With allowCategory false the '*' is just part of a list name.
    if (allowCategory && name[0] == '*') {
        Category* category = sheet && sheet->gameSystem ? findSheetCategory(sheet, name.c_str() + 1) : nullptr;
        if (category) {
            spec.first = category->items;
            spec.found = true;
        }
        return spec;
    }
    if (SheetList* list = findListByPrefix(sheet, name.c_str())) {
        spec.first = list->items;
        spec.found = true;
    }
    return spec;
}

// Every ordinary item of the chain in list order, sublists entered in place.
template <typename Fn>
void visitItems(Item* first, Fn fn)
{
    // The sublist entry itself is not passed to fn, only what it contains, at any depth. The walk
    // cannot be broken off, so a callback that wants to stop must ignore the remaining calls
    // through a flag of its own.
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST)
            visitItems(item->firstChild, fn);
        else
            fn(item);
    }
}

// An empty pattern lets every candidate pass. Otherwise current is the item that asks, which may
// be null, and candidate the one tested.
bool passesTest(Item* current, Item* candidate, const std::string& pattern)
{
    return pattern.empty() || matchItemOption(current, candidate, pattern.c_str());
}

// Only the sign of c counts: negative wants the attribute below the value, 0 equal, positive
// above. An attribute of 5 against a wanted 3 passes with c = 1 and fails with 0 or -1.
bool comparesAs(const ExprValue& attribute, const ExprValue& wanted, int c)
{
    int order = compareValues(attribute, wanted);
    return c < 0 ? order < 0 : c > 0 ? order > 0 : order == 0;
}

// listentries(list) counts the items inside sublists, not the sublists themselves. An unknown list
// gives 0, not an error.
int builtinListentries(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    ListSpec spec = openListSpec(builtinSheet(table), args[0].text, false, false);
    int n = 0;
    visitItems(spec.first, [&](Item*) { n++; });
    result = makeIntegerValue(n);
    return 0;
}

// sublistpresent(list, name) gives 1 or 0; an unknown or empty list counts as not present.
int builtinSublistpresent(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    ListSpec spec = openListSpec(builtinSheet(table), args[0].text, false, false);
    result = makeIntegerValue(spec.first && findSublistInChain(spec.first, args[1].text) ? 1 : 0);
    return 0;
}

// itempresent(list, name [, option [, value]]).
int builtinItempresent(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 2 || count > 4)
        return setExprError(-5);
    // The fourth argument keeps its type, because compareValues sets it against the option's value
    // further down.
    if (!textArguments(args, count < 4 ? count : 3))
        return setExprError(-3);
    Sheet* sheet = builtinSheet(table);
    ListSpec spec = openListSpec(sheet, args[0].text, true, false);
    Item* item = spec.first ? findItem(spec.first, args[1].text, 0) : nullptr;
    if (!item)
        return 0;
    if (count == 2) {
        result = makeIntegerValue(1);
        return 0;
    }
    // Looks at the item's own options only, unlike optpresent, which also sees inherited ones. The
    // first option whose name or alias fits decides; a later one of the same name is not tried.
    for (OptionLeaf* option = item->options; option; option = option->next) {
        bool called = (option->name && lstrcmpiA(option->name, args[2].text) == 0) ||
                      (option->alias && lstrcmpiA(option->alias, args[2].text) == 0);
        if (!called)
            continue;
        if (count == 3) {
            result = makeIntegerValue(1);
            return 0;
        }
        char text[maxOptionValue];
        ExprValue value{};
        // Without a sheet from the evaluation the item's own is used. When the value cannot be
        // formed, the user sees a message and result stays untouched.
        if (!getOptString(sheet ? sheet : item->sheet, item, option, text, sizeof text, &value, nullptr)) {
            showMessage("Unable to get option value: %s", option->name);
            return 0;
        }
        result = makeIntegerValue(compareValues(value, args[3]) == 0 ? 1 : 0);
        return 0;
    }
    return 0;
}

// countitems and totalitems: the items of the specification that pass its pattern and
// whose attribute compares to the value as c says; fn for each.
template <typename Fn>
int aggregate(SymbolTable* table, ExprValue* args, bool allowCategory, bool attributeAlways, Fn fn)
{
    // The arguments are specification, value, c and attribute, in that order.
    if (!forceString(args[0]))
        return setExprError(-3);
    forceInteger(args[2]);
    // An integer 0 as attribute means no comparison, so countitems(list, 0, 0, 0) counts whatever
    // passes the pattern. totalitems sets attributeAlways, and the 0 is then read as the attribute
    // name "0".
    bool hasAttribute = attributeAlways || !(args[3].type == EXPR_INTEGER && args[3].integer == 0);
    if (hasAttribute && !forceString(args[3]))
        return setExprError(-3);
    Item* current = builtinItem(table);
    ListSpec spec = openListSpec(builtinSheet(table), args[0].text, allowCategory, true);
    visitItems(spec.first, [&](Item* item) {
        if (!passesTest(current, item, spec.pattern))
            return;
        if (hasAttribute) {
            ExprValue attribute{};
            // An item whose attribute cannot be resolved is skipped, even when c asks for
            // something a missing value might seem to satisfy.
            if (!resolveItemReference(item, args[3].text, &attribute) ||
                !comparesAs(attribute, args[1], args[2].integer))
                return;
        }
        fn(item);
    });
    return 0;
}

// countitems accepts categories as well as lists. result is written even when aggregate fails,
// with a count of 0.
int builtinCountitems(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    int n = 0;
    int code = aggregate(table, args, true, false, [&](Item*) { n++; });
    result = makeIntegerValue(n);
    return code;
}

// totalitems adds up the total cost of the items that pass. It does not accept a category.
int builtinTotalitems(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    double sum = 0;
    int code = aggregate(table, args, false, true, [&](Item* item) { sum += item->totalCost; });
    result = makeRealValue(sum);
    return code;
}

// totalitemvalues(list, attribute) adds the attribute of each item that passes the pattern and has
// one; nothing found gives 0.0.
int builtinTotalitemvalues(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    Item* current = builtinItem(table);
    ListSpec spec = openListSpec(builtinSheet(table), args[0].text, false, true);
    double sum = 0;
    visitItems(spec.first, [&](Item* item) {
        ExprValue value{};
        if (!passesTest(current, item, spec.pattern) || !resolveItemReference(item, args[1].text, &value))
            return;
        // forceDouble changes its argument, so it works on a copy and the resolved value stays as
        // it was. What does not become a real number adds nothing.
        ExprValue number{};
        copyValue(number, value);
        forceDouble(number);
        if (number.type == EXPR_REAL)
            sum += number.real;
    });
    result = makeRealValue(sum);
    return 0;
}

// finditemvalue(list, "max" or "min", attribute). Any other word gives direction 0, and then the
// first value found is the answer.
int builtinFinditemvalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 3))
        return setExprError(-3);
    int direction = lstrcmpiA(args[1].text, "max") == 0 ? 1 : lstrcmpiA(args[1].text, "min") == 0 ? -1 : 0;
    Item* current = builtinItem(table);
    ListSpec spec = openListSpec(builtinSheet(table), args[0].text, false, true);
    ExprValue best = makeIntegerValue(0);
    bool found = false, failed = false;
    visitItems(spec.first, [&](Item* item) {
        ExprValue value{};
        if (failed || !passesTest(current, item, spec.pattern) || !resolveItemReference(item, args[2].text, &value))
            return;
        // Only a strictly better value replaces the best, so a tie keeps the earlier item's. With
        // "max" and the values 4, 9, 7: 4 is taken as the first, 9 replaces it, 7 is passed over.
        int order = found ? compareValues(value, best) : 0;
        if (found && !(direction > 0 && order > 0) && !(direction < 0 && order < 0))
            return;
        // Copied before the old best is freed, so a failed copy still leaves a valid best for the
        // cleanup after the walk.
        ExprValue copy{};
        if (!copyValue(copy, value)) {
            failed = true;
            return;
        }
        if (best.type == EXPR_STRING && best.text)
            freeValue(best);
        best = copy;
        found = true;
    });
    if (failed) {
        if (best.type == EXPR_STRING && best.text)
            freeValue(best);
        return setExprError(-3);
    }
    // The text of best now belongs to result and must not be freed here. When no item had the
    // attribute this is integer 0.
    result = best;
    return 0;
}

int builtinCategorybonus(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    result = makeRealValue(sumCategoryBonuses(builtinSheet(table), args[0].text, args[1].text));
    return 0;
}

// True when the item or at least one of its own options has a category that is not empty.
bool hasCategories(const Item* item)
{
    if (item->cat && *item->cat)
        return true;
    for (const OptionLeaf* option = item->options; option; option = option->next)
        if (option->cat && *option->cat)
            return true;
    return false;
}

// incategory(pattern), incategory(pattern, categories), incategory(list, name, pattern).
int builtinIncategory(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1 || count > 3)
        return setExprError(-5);
    if (!textArguments(args, count))
        return setExprError(-3);
    bool holds = false;
    if (count == 1) {
        Item* item = builtinItem(table);
        // The check for categories comes first, so an item without any answers 0 whatever the
        // pattern says.
        holds = item && hasCategories(item) && matchItemOption(item, item, args[0].text);
    } else if (count == 2) {
        // The arguments swap places: incategory takes the pattern first, matchCategoryPattern the
        // categories.
        holds = matchCategoryPattern(args[1].text, args[0].text);
    } else {
        bool listFound = false;
        Item* item = findListSpecItem(builtinSheet(table), args[0].text, args[1], true, &listFound);
        holds = item && itemMatchesCategories(item, args[2].text);
    }
    result = makeIntegerValue(holds ? 1 : 0);
    return 0;
}

// getcategorylist(list, array [, array [, array]]) fills up to three arrays; the ones not given
// are passed on as null. Every argument after the first must be an array, else -6, and this is
// checked before any array is filled.
int builtinGetcategorylist(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 2 || count > 4)
        return setExprError(-5);
    if (!forceString(args[0]))
        return setExprError(-3);
    Variable* arrays[3] = {};
    for (int i = 1; i < count; i++)
        if (!(arrays[i - 1] = arrayArgument(args[i])))
            return setExprError(-6);
    result = makeIntegerValue(
        fillListCategoryArrays(builtinSheet(table), args[0].text, arrays[0], arrays[1], arrays[2]));
    return 0;
}

// checkrequirements(list, onInsert, exclusions), checkrequirements(list, name, onInsert,
// exclusions).
int builtinCheckrequirements(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count != 3 && count != 4)
        return setExprError(-5);
    // The last two arguments are flags and become integers; only what stands before them, one or
    // two arguments, is text.
    if (!textArguments(args, count - 2))
        return setExprError(-3);
    forceInteger(args[count - 2]);
    forceInteger(args[count - 1]);
    int onInsert = args[count - 2].integer, exclusions = args[count - 1].integer;
    Sheet* sheet = builtinSheet(table);
    SheetList* list = findListByPrefix(sheet, args[0].text);
    if (!list)
        return 0;
    Item* item = nullptr;
    const char* text = nullptr;
    if (count == 3) {
        item = builtinItem(table);
        // The short form tests the current item with its own prerequisite text, empty when it has
        // none. In the long form text stays null.
        text = item && item->prereq ? item->prereq : "";
    } else {
        // The named item is looked up in the category the list draws from, not among the items
        // already in the list. A list without a category name finds nothing and the call returns
        // 0.
        Category* category = list->categoryName[0] ? findSheetCategory(sheet, list->categoryName) : nullptr;
        item = category ? findItem(category->items, args[1].text, 0) : nullptr;
    }
    if (!item)
        return 0;
    result = makeIntegerValue(checkItemPrereqs(sheet, list, item, exclusions, onInsert, text, nullptr) ? 1 : 0);
    return 0;
}

// Gives the value of a dialog field; a lookup that fails reports -3 and leaves result untouched.
int builtinDialogfieldvalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    bool found = false;
    ExprValue value = makeIntegerValue(0);
    if (!getDlgItemValue(builtinSheet(table), args[0].text, args[1].text, &found, &value))
        return setExprError(-3);
    result = value;
    return 0;
}

// A value as a constant of the expression language: numbers as their text, texts in
// quotes, so that a text stays a text inside the formula. False for a text holding both
// kinds of quote, which no constant can hold.
bool constantText(const ExprValue& value, std::string& out)
{
    if (value.type != EXPR_STRING) {
        formatValueString(value, out);
        return true;
    }
    const char* text = value.text ? value.text : "";
    // Double quotes are preferred, single ones are used only when the text holds a double one: 6"
    // becomes '6"', while a plain Sword becomes "Sword".
    char quote = !strchr(text, '"') ? '"' : !strchr(text, '\'') ? '\'' : '\0';
    if (!quote)
        return false;
    out = std::string(1, quote) + text + quote;
    return true;
}

// Whether the candidate's default rests on the item, directly or through base items.
bool defaultRestsOn(Sheet* sheet, const Item* candidate, const Item* item)
{
    // Bases are recorded by automatic id, so nothing can rest on an item that has none yet.
    if (!item->autoId)
        return false;
    int id = candidate->baseItemId;
    // Follows the recorded bases upwards. For an item with id 7 and a candidate based on 3, whose
    // item is based on 7, the second step answers true. An id that no item has any more ends the
    // chain.
    for (int steps = 0; id && steps < kBaseChainLimit; steps++) {
        if (id == item->autoId)
            return true;
        const Item* next = findItemByAutoId(sheet, id);
        if (!next)
            return false;
        id = next->baseItemId;
    }
    // A non-zero id here means the step limit was reached. The chain is then taken for a circle,
    // and answering true keeps the candidate out.
    return id != 0;
}

// What all steps of one based default share. The table must not be null; the formula is empty
// until evaluateBasedDefault has split the default text, and has to be set before a term is
// evaluated.
struct DefaultRun {
    SymbolTable* table;
    Sheet* sheet;
    Item* item;
    std::string formula;
};

// The formula's value for one candidate: "v" is the candidate's value, "x" the term's
// expression evaluated for the item.
int evaluateCandidate(DefaultRun& run, Item* candidate, const std::string& x, ExprValue& out)
{
    // Precondition: the candidate has a levelVariable; both calls in evaluateTerm check this. A
    // blank x counts as 0, so a term that is just a name works with a formula that uses x.
    ExprValue xValue = makeIntegerValue(0);
    if (x.find_first_not_of(" \t") != std::string::npos) {
        ExprValue value{};
        // x is evaluated for the item whose default is sought, while the finished formula below is
        // evaluated for the candidate.
        if (parseItemExp(run.table, run.item, run.item, x.c_str(), &value) != 0)
            return lastExprError;
        if (!copyValue(xValue, value))
            return setExprError(-3);
    }
    std::string vText, xText;
    bool made = constantText(candidate->levelVariable->value, vText) && constantText(xValue, xText);
    // The copied text of xValue is freed before the result is looked at, so that the failing path
    // releases it too.
    if (xValue.type == EXPR_STRING && xValue.text)
        freeValue(xValue);
    if (!made)
        return setExprError(-36);
    // A copy, because the same formula serves every candidate. With "v+x", a candidate value of 12
    // and x "-3", the text becomes "12+-3" and gives 9.
    std::string formula = run.formula;
    replaceTokenInString(formula, "v", vText.c_str());
    replaceTokenInString(formula, "x", xText.c_str());
    ExprValue value{};
    if (parseItemExp(run.table, candidate, candidate, formula.c_str(), &value) != 0)
        return lastExprError < 0 ? lastExprError : setExprError(-36);
    if (!copyValue(out, value))
        return setExprError(-3);
    return 0;
}

// Takes over value: its text either moves into best or is freed, so the caller must not use it
// afterwards. A tie keeps the earlier candidate. Since best starts as integer 0, a value of 0 or
// below does not win.
void keepLarger(ExprValue& best, Item*& bestItem, ExprValue& value, Item* candidate)
{
    if (compareValues(value, best) > 0) {
        if (best.type == EXPR_STRING && best.text)
            freeValue(best);
        best = value;
        bestItem = candidate;
    } else if (value.type == EXPR_STRING && value.text) {
        freeValue(value);
    }
}

// One term: its best value and candidate. 0, or the code that stops the evaluation.
int evaluateTerm(DefaultRun& run, const std::string& term, ExprValue& best, Item*& bestItem)
{
    // bestItem left null with code 0 means the term offers nothing, as with a blank term or an
    // unknown name; the caller then goes on to the next term.
    best = makeIntegerValue(0);
    bestItem = nullptr;
    size_t start = term.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return 0;
    if (compareTextNoCase(term.c_str() + start, "cat:", 4) == 0) {
        size_t at = start + 4;
        if (at >= term.size())
            return setExprError(-36);
        // The character after "cat:" is the delimiter, whatever it is, so it can be one the
        // pattern does not use. In cat:|Melee|-4 it is '|' at index 4, the closing one is at 10,
        // the pattern is the 5 characters between and x is "-4".
        char delimiter = term[at];
        size_t end = term.find(delimiter, at + 1);
        if (end == std::string::npos || end - at - 1 > kDefaultPatternLength)
            return setExprError(-36);
        std::string pattern = term.substr(at + 1, end - at - 1);
        std::string x = term.substr(end + 1);
        Item* first = firstItemOfList(run.item);
        if (!first)
            return setExprError(-36);
        int code = 0;
        visitItems(first, [&](Item* candidate) {
            // Leaves out the item itself and items without a value to compare. Once code is
            // negative, the remaining visits do nothing.
            if (code < 0 || candidate == run.item || !candidate->levelVariable ||
                !passesTest(run.item, candidate, pattern))
                return;
            ExprValue value{};
            if ((code = evaluateCandidate(run, candidate, x, value)) < 0)
                return;
            keepLarger(best, bestItem, value, candidate);
        });
        if (code < 0) {
            // Any failure but the memory error -3 is reported as -36, whatever a single candidate
            // had set.
            if (lastExprError != -3)
                setExprError(-36);
            return lastExprError;
        }
        return 0;
    }
    // The other form is a variable name followed directly by x: Sword_2-4 splits into "Sword_2"
    // and "-4". A term that begins with a digit or another sign is skipped without an error.
    size_t nameEnd = start;
    // The cast is needed because isalnum is undefined for negative char values.
    while (nameEnd < term.size() && (isalnum(static_cast<unsigned char>(term[nameEnd])) || term[nameEnd] == '_'))
        nameEnd++;
    if (nameEnd == start || isdigit(static_cast<unsigned char>(term[start])))
        return 0;
    Variable* variable = findVariable(run.table, term.substr(start, nameEnd - start).c_str());
    Item* candidate = variable ? variable->item : nullptr;
    if (!candidate || candidate == run.item || !candidate->levelVariable)
        return 0;
    ExprValue value{};
    int code = evaluateCandidate(run, candidate, term.substr(nameEnd), value);
    if (code < 0)
        return code;
    // A single candidate needs no comparison here; its value, even a negative one, goes to the
    // caller, who compares the terms with each other.
    best = value;
    bestItem = candidate;
    return 0;
}

// The default of an item whose default rests on the best of other items.
int evaluateBasedDefault(DefaultRun& run, ExprValue& result)
{
    // The text has the form formula;term;term. In "v+x;Sword-4;Axe-2" the formula "v+x" is tried
    // with Sword and x -4, then with Axe and x -2, and the larger value wins. Substitution works
    // on a copy, so the stored default keeps its references.
    std::string text = run.item->defaultValue;
    if (!substituteOptionReferences(run.sheet, run.item, text, nullptr, 0, 1))
        return setExprError(-36);
    // Without a semicolon there are no terms to choose from, which counts as an error here.
    size_t semicolon = text.find(';');
    if (semicolon == std::string::npos || semicolon > kDefaultPartLength)
        return setExprError(-36);
    run.formula = text.substr(0, semicolon);
    ExprValue best = makeIntegerValue(0);
    Item* winner = nullptr;
    size_t at = semicolon + 1;
    // The equal case lets a text ending in ';' yield one last empty term, which evaluateTerm
    // skips. After the last term `at` is one past the size and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        std::string term = text.substr(at, end - at);
        at = end + 1;
        if (term.size() > kDefaultPartLength) {
            // best may own a text from an earlier term, so each early return has to free it.
            if (best.type == EXPR_STRING && best.text)
                freeValue(best);
            return setExprError(-36);
        }
        ExprValue value{};
        Item* candidate = nullptr;
        int code = evaluateTerm(run, term, value, candidate);
        if (code < 0) {
            if (best.type == EXPR_STRING && best.text)
                freeValue(best);
            return code;
        }
        // A candidate whose own default already rests on this item is dropped, otherwise the two
        // would feed each other. Its value still has to be freed, since keepLarger does not get
        // it.
        if (candidate && !defaultRestsOn(run.sheet, candidate, run.item))
            keepLarger(best, winner, value, candidate);
        else if (value.type == EXPR_STRING && value.text)
            freeValue(value);
    }
    if (winner) {
        // The base is recorded by id, so a winner without one gets the sheet's next: with
        // nextAutoId at 41 both become 42. Without a sheet the id stays 0.
        if (!winner->autoId && run.sheet)
            winner->autoId = ++run.sheet->nextAutoId;
        run.item->baseItemId = winner->autoId;
    } else {
        // Clears a base left from an earlier evaluation; defaultRestsOn would otherwise follow a
        // link that no longer holds.
        run.item->baseItemId = 0;
    }
    result = best;
    return 0;
}

int builtinEvaluatedefault(SymbolTable* table, ExprValue*, int, ExprValue& result)
{
    Item* item = builtinItem(table);
    if (!item || !item->defaultValue || !*item->defaultValue)
        return 0;
    // The evaluation's table is preferred over the item's, but for the sheet it is the other way
    // round, because ids are looked up and handed out there.
    DefaultRun run{table ? table : itemSymbolTable(item), item->sheet ? item->sheet : builtinSheet(table), item, {}};
    if (!run.table)
        return 0;
    // Without ITEM2_DEFBASED the default is one plain expression. It returns here, so no
    // adjustment is added and the recorded base is not changed.
    if (!(item->flags2 & ITEM2_DEFBASED)) {
        ExprValue value{};
        if (parseItemExp(run.table, item, item, item->defaultValue, &value) != 0)
            return lastExprError;
        return copiedResult(value, result);
    }
    int code = evaluateBasedDefault(run, result);
    if (code < 0)
        return code;
    double adjustment = item->levelVariable ? item->levelVariable->adjustment : 0.0;
    // Skipping an adjustment of 0 also keeps the result's type; otherwise an integer or text
    // result is converted to a real number first.
    if (adjustment != 0.0) {
        if (result.type != EXPR_REAL)
            forceDouble(result);
        result.real += adjustment;
    }
    return 0;
}

// itemcostfunction(x) and itemcheckexpression(x): the item's formula for the value x.
int itemFormula(SymbolTable* table, ExprValue* args, ExprValue& result, bool cost)
{
    // Evaluates with the symbols of the item's own sheet, not with the caller's table; without an
    // item, a sheet or its symbols result stays untouched.
    Item* item = builtinItem(table);
    Sheet* sheet = item ? item->sheet : nullptr;
    if (!item || !sheet || !sheet->symbols)
        return 0;
    const char* formula = cost ? item->formula : item->checkExp;
    // Without a formula the cost is the item's fixed cost, whatever x is, and the check answers 1,
    // so every value passes.
    if (!formula || !*formula) {
        result = cost ? makeRealValue(item->cost) : makeIntegerValue(1);
        return 0;
    }
    std::string xText;
    formatValueString(args[0], xText);
    ExprValue x{};
    // Converted on a copy, so the caller's argument keeps its type. An x that does not become a
    // number counts as 0.0 for the next step.
    if (!copyValue(x, args[0]))
        return setExprError(-3);
    forceDouble(x);
    double adjustment = item->levelVariable ? item->levelVariable->adjustment : 0.0;
    std::string unadjusted;
    formatValueString(makeRealValue((x.type == EXPR_REAL ? x.real : 0.0) - adjustment), unadjusted);
    std::string text = formula;
    // "~x" stands for x without the level adjustment: with x 12 and an adjustment of 2, "~x*3"
    // becomes "10*3". This comes before prepareCheckFormula, which receives x itself. The search
    // goes on behind the inserted number, so inserted text is not searched again.
    for (size_t at = text.find("~x"); at != std::string::npos; at = text.find("~x", at + unadjusted.size())) {
        text.replace(at, 2, unadjusted);
    }
    std::string prepared;
    if (!prepareCheckFormula(sheet, item, prepared, xText.c_str(), text.c_str()))
        return setExprError(-36);
    ExprValue value{};
    if (parseItemExp(sheet->symbols, item, item, prepared.c_str(), &value) != 0)
        return lastExprError;
    return copiedResult(value, result);
}

int builtinItemcostfunction(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    return itemFormula(table, args, result, true);
}

int builtinItemcheckexpression(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    return itemFormula(table, args, result, false);
}

}   // namespace

// Each handler becomes callable only through its line here, under its number from the enum above.
void registerListBuiltins()
{
    installBuiltin(idCountitems, builtinCountitems);
    installBuiltin(idListentries, builtinListentries);
    installBuiltin(idDialogfieldvalue, builtinDialogfieldvalue);
    installBuiltin(idIncategory, builtinIncategory);
    installBuiltin(idCategorybonus, builtinCategorybonus);
    installBuiltin(idTotalitems, builtinTotalitems);
    installBuiltin(idFinditemvalue, builtinFinditemvalue);
    installBuiltin(idEvaluatedefault, builtinEvaluatedefault);
    installBuiltin(idGetcategorylist, builtinGetcategorylist);
    installBuiltin(idItemcostfunction, builtinItemcostfunction);
    installBuiltin(idItemcheckexpression, builtinItemcheckexpression);
    installBuiltin(idTotalitemvalues, builtinTotalitemvalues);
    installBuiltin(idCheckrequirements, builtinCheckrequirements);
    installBuiltin(idItempresent, builtinItempresent);
    installBuiltin(idSublistpresent, builtinSublistpresent);
}
