/*
 * Answers the expression functions that read one item's attributes and options.
 * registerItemBuiltins binds each handler to its number; a handler converts its arguments in
 * place, picks an item and hands over to a shared worker: attributeText for attribute texts,
 * optionPart and optionValueCall for option values, forEachOption for walks over options. A
 * handler that returns 0 without writing result leaves there what its caller had put in.
 * lastExprError carries error codes between the lookups and these handlers, and runningOptionCalls
 * is the one piece of state kept here between nested calls.
 */
#include "items/builtins_item.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/attrlookup.h"
#include "items/catpattern.h"
#include "items/itemlinks.h"
#include "items/itemlookup.h"
#include "items/listinsert.h"
#include "items/optiondefs.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "lang/builtins.h"
#include "lang/builtins_array.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "model/dynoptions.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"

namespace {

// Builtin numbers of this family.
enum : int {
    // installBuiltin binds handlers by these numbers, so they must not collide with those of the
    // list built-ins, which take 28, 42, 45 and others in between.
    idIteminfo = 24,
    idOptpresent = 25,
    idChilditeminfo = 26,
    idParentiteminfo = 27,
    idListiteminfo = 29,
    idOptvalue = 30,
    idOpttextvalue = 32,
    idListoptions = 37,
    idOptcount = 58,
    idOptnumbervalue = 71,
    idOptavailable = 73,
    idVariteminfo = 74,
    idOptdisplayvalue = 82,
    idOptsetvalue = 88,
    idOptsetnames = 89,
};

// Code of an item built-in that stops because what it was asked about is not there
// (the name it looked for goes with it): no such list, category or child.
constexpr int kNotFound = -1;
// Code of a reference substitution that failed after its own message.
constexpr int kSubstitutionFailed = -26;

// Longest description line of optdisplayvalue, and of listoptions' texts.
constexpr int kDescriptionSize = 1024;
constexpr int kListOptionTextSize = 256;

// Gives the result a heap copy of the text, so callers may pass a local buffer or a string about
// to go out of scope. Null becomes an empty text; a failed allocation leaves result untouched and
// reports -3.
int textResult(const char* text, ExprValue& result)
{
    char* copy = strdup(text ? text : "");
    if (!copy)
        return setExprError(-3);
    result = makeStringValue(copy);
    return 0;
}

// A value whose text belongs to someone else, copied into the result.
int copiedResult(const ExprValue& value, ExprValue& result)
{
    // A failed copy is replaced by integer 0, so that result never holds a half-made value beside
    // the error.
    if (!copyValue(result, value)) {
        result = makeIntegerValue(0);
        return setExprError(-3);
    }
    return 0;
}

// Null equals nothing, not even another null: an option without an alias is therefore never
// matched through it.
bool sameNoCase(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

bool optionCalled(const OptionLeaf* option, const char* name)
{
    return sameNoCase(option->name, name) || sameNoCase(option->alias, name);
}

// Every option the item sees, its own first; stops when fn answers true.
template <typename Fn>
void forEachOption(Item* item, Fn fn)
{
    // Goes up the parent chain. The first parent without ITEM_INHERITOPTS ends the whole walk, so
    // a grandparent behind it is not seen even if it passes its own options on.
    for (Item* holder = item; holder; holder = holder->parent) {
        if (holder != item && !(holder->flags1 & ITEM_INHERITOPTS))
            return;
        // fn's second argument is true for the item's own options and false for inherited ones.
        // OPT_NOINHERIT hides an option only from the items below its holder.
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (fn(option, holder == item))
                return;
        }
    }
}

// The evaluation's sheet comes before the item's own; null when neither is known, which callers
// pass on to the lookups.
Sheet* sheetOf(SymbolTable* table, const Item* item)
{
    if (Sheet* sheet = builtinSheet(table))
        return sheet;
    return item ? item->sheet : nullptr;
}

// The steps every attribute text built-in shares: references substituted, then a text
// that looks like a number or an expression evaluated for the item.
int attributeText(SymbolTable* table, Item* item, Item* other, const char* text, ExprValue& result)
{
    // Works on a copy, because the substitution rewrites the string in place and the argument's
    // text must stay as it was for the error report.
    std::string substituted = text;
    if (!substituteOptionReferences(sheetOf(table, item), item, substituted, other, 1, 1))
        return setExprError(kSubstitutionFailed, text);
    // Only the first character decides whether evaluation is tried: "5+3" and "(2*4)" go to the
    // parser, while "Level 5" is returned as it is. A leading blank also means plain text.
    char first = substituted.empty() ? '\0' : substituted[0];
    if (first == '"' || first == '\'' || first == '(' || first == '+' || first == '-' ||
        (first >= '0' && first <= '9')) {
        SymbolTable* evaluation = table ? table : itemSymbolTable(item);
        ExprValue value{};
        // The parser may overwrite lastExprError. It is put back after a failed try, so that a
        // text such as "3rd rank", if the parser rejects it, leaves no error behind.
        int saved = lastExprError;
        if (evaluation && parseItemExp(evaluation, item, other, substituted.c_str(), &value) == 0)
            return copiedResult(value, result);
        // A text that only looked like an expression is the answer itself.
        lastExprError = saved;
    }
    return textResult(substituted.c_str(), result);
}

// iteminfo(text). The table's second item context goes along as the other item for the reference
// substitution and the parser.
int builtinIteminfo(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    Item* item = builtinItem(table);
    if (args[0].type != EXPR_STRING || !args[0].text || !item)
        return 0;
    return attributeText(table, item, table ? table->itemContext2 : nullptr, args[0].text, result);
}

// parentiteminfo(text) or parentiteminfo(levels, text): the text is the last argument in both
// forms, hence args[count - 1]. Levels default to 1, the direct parent; 2 means the grandparent.
int builtinParentiteminfo(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1)
        return setExprError(-5);
    if (count > 2)
        return setExprError(-7);
    int levels = 1;
    if (count == 2) {
        forceInteger(args[0]);
        levels = args[0].integer;
    }
    ExprValue& text = args[count - 1];
    Item* item = builtinItem(table);
    if (text.type != EXPR_STRING || !text.text || !item || levels <= 0)
        return 0;
    // Stops early at the top of the tree. Asking for 3 levels where only 2 exist ends with null,
    // and the call then returns 0 without touching result.
    for (int i = 0; i < levels && item; i++)
        item = item->parent;
    if (!item)
        return 0;
    return attributeText(table, item, item, text.text, result);
}

// childiteminfo(n, text). Children are counted from 1 and taken from the table's first item
// context, not from builtinItem as in the neighbouring handlers.
int builtinChilditeminfo(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    forceInteger(args[0]);
    if (!forceString(args[1]))
        return setExprError(-3);
    Item* parent = table ? table->itemContext : nullptr;
    Item* child = parent ? parent->firstChild : nullptr;
    // With n = 3 the loop steps twice from the first child. For n of 1 or less it does not step at
    // all, so the first child is used; past the last child it ends with null and the call reports
    // kNotFound.
    for (int i = 1; i < args[0].integer && child; i++)
        child = child->next;
    if (!child)
        return setExprError(kNotFound, args[1].text);
    return attributeText(table, child, child, args[1].text, result);
}

}   // namespace

Item* findListSpecItem(Sheet* sheet, const char* listName, ExprValue& which, bool categoryByPrefix, bool* listFound)
{
    *listFound = false;
    // A null name leaves listFound false, the same answer as for an unknown list.
    if (!listName)
        return nullptr;
    // Settles the type of `which` in the caller's own argument. The text "3" becomes the integer 3
    // and so means the third item of a list, not an item named "3"; other texts stay names.
    if (which.type == EXPR_STRING && which.text && isNumberText(which.text))
        forceInteger(which);
    else if (which.type != EXPR_STRING && which.type != EXPR_ITEM)
        forceInteger(which);
    // A category is searched by item reference or by name, never by position. That is why a
    // number, even one made from a text just above, is turned back into a text here.
    if (listName[0] == '*') {
        GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
        Category* category = !gs                ? nullptr
                             : categoryByPrefix ? findCategory(gs, listName + 1, 0)
                                                : findSheetCategory(sheet, listName + 1);
        if (!category)
            return nullptr;
        *listFound = true;
        if (which.type == EXPR_ITEM)
            return findItemInTree(category->items, which.item);
        if (!forceString(which))
            return nullptr;
        return findItem(category->items, which.text, 0);
    }
    SheetList* list = findListByPrefix(sheet, listName);
    if (!list)
        return nullptr;
    *listFound = true;
    // The order for a text matters: an item of that name wins over a sublist of the same name.
    switch (which.type) {
    case EXPR_ITEM: return findItemInTree(list->items, which.item);
    case EXPR_STRING: {
        Item* found = findItem(list->items, which.text, 0);
        return found ? found : findSublistInChain(list->items, which.text);
    }
    default: {
        // The sign picks the meaning: -7 looks for automatic id 7, 2 for the second item, and 0
        // finds nothing.
        int n = which.integer;
        if (n < 0)
            return findItemByAutoIdInTree(list->items, -n);
        int counter = 0;
        return n > 0 ? findNthItem(list->items, n, &counter) : nullptr;
    }
    }
}

namespace {

// listiteminfo(list, item, text). The second argument is not converted here, because
// findListSpecItem chooses its search by that argument's type.
int builtinListiteminfo(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]) || !forceString(args[2]))
        return setExprError(-3);
    Sheet* sheet = builtinSheet(table);
    if (!sheet)
        return 0;
    bool listFound = false;
    Item* item = findListSpecItem(sheet, args[0].text, args[1], false, &listFound);
    // The two misses differ: an unknown list is an error that names it, while a known list without
    // such an item quietly returns 0.
    if (!listFound)
        return setExprError(kNotFound, args[0].text);
    if (!item)
        return 0;
    return attributeText(table, item, item, args[2].text, result);
}

// variteminfo(variable, text). Reads the item behind a scalar variable; an unknown name, another
// kind of variable or one without an item leaves result untouched.
int builtinVariteminfo(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]) || !forceString(args[1]))
        return setExprError(-3);
    Variable* variable = table ? findVariable(table, args[0].text) : nullptr;
    if (!variable || variable->kind != VAR_SCALAR || !variable->item)
        return 0;
    return attributeText(table, variable->item, table->itemContext2, args[1].text, result);
}

// optpresent(name) gives 1 or 0, inherited options included. A name beginning with '*' is a
// category pattern, tested against each option's category; an option without a category never fits
// it.
int builtinOptpresent(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Item* item = builtinItem(table);
    if (!item)
        return 0;
    const char* name = args[0].text;
    bool found = false;
    forEachOption(item, [&](OptionLeaf* option, bool) {
        found = name[0] == '*' ? option->cat && matchCategoryPattern(option->cat, name + 1)
                               : optionCalled(option, name);
        return found;
    });
    result = makeIntegerValue(found ? 1 : 0);
    return 0;
}

// optcount(name) counts by name only, where optpresent also accepts the alias. An empty name
// counts every option the item sees.
int builtinOptcount(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Item* item = builtinItem(table);
    if (!item)
        return 0;
    const char* name = args[0].text;
    int n = 0;
    forEachOption(item, [&](OptionLeaf* option, bool) {
        if (!*name || sameNoCase(option->name, name))
            n++;
        // Answering false keeps the walk going to the end, which a count needs.
        return false;
    });
    result = makeIntegerValue(n);
    return 0;
}

// opttextvalue and optnumbervalue: the display text or the stored part of an option.
int optionPart(SymbolTable* table, ExprValue* args, ExprValue& result, bool shown)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Item* item = builtinItem(table);
    if (!item)
        return 0;
    ExprValue value = makeIntegerValue(0);
    // Cleared first, so that a negative code found after a failed lookup must come from this
    // lookup and not from an earlier one. A failure without a code of its own becomes -40.
    lastExprError = 0;
    int ok = shown ? getItemOptionText(args[0].text, sheetOf(table, item), item, &value)
                   : getItemOptionValue(args[0].text, sheetOf(table, item), item, &value);
    if (!ok)
        return lastExprError < 0 ? lastExprError : setExprError(-40);
    result = value;
    return 0;
}

int builtinOpttextvalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    return optionPart(table, args, result, true);
}

int builtinOptnumbervalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    return optionPart(table, args, result, false);
}

// optavailable(name) asks the game system's option definitions and needs no item. It writes only
// the 1; for an unknown name result keeps what it held.
int builtinOptavailable(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Sheet* sheet = builtinSheet(table);
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    if (gs && findOptionDef(gs->optionDefs, args[0].text))
        result = makeIntegerValue(1);
    return 0;
}

// The running two-argument optvalue and optdisplayvalue calls: one asked again while it
// is still forming its answer would never end.
struct OptionCall {
    // The name is held as a copy, so an entry does not depend on how long the argument's text
    // lives.
    Item* item;
    std::string name;
    int n;
};
// Used as a stack: nested calls push on entry and pop on exit, so the last entry belongs to the
// innermost running call.
std::vector<OptionCall> runningOptionCalls;

// Registers a call for as long as the guard lives. `entered` stays false when the same item,
// number and name, compared without case, are already running; the caller has to check it and
// stop.
struct OptionCallGuard {
    bool entered = false;
    OptionCallGuard(Item* item, const char* name, int n)
    {
        for (const OptionCall& call : runningOptionCalls)
            if (call.item == item && call.n == n && lstrcmpiA(call.name.c_str(), name) == 0)
                return;
        runningOptionCalls.push_back({item, name, n});
        entered = true;
    }
    ~OptionCallGuard()
    {
        // Pops only what this guard pushed. A refused guard must leave the list alone, or it would
        // remove the entry of the outer call still running.
        if (entered)
            runningOptionCalls.pop_back();
    }
    // A copied guard would pop the same entry twice.
    OptionCallGuard(const OptionCallGuard&) = delete;
    OptionCallGuard& operator=(const OptionCallGuard&) = delete;
};

// Takes the first match in walk order, by name or alias, so an item's own option hides an
// inherited one of the same name.
OptionLeaf* firstOptionCalled(Item* item, const char* name)
{
    OptionLeaf* found = nullptr;
    forEachOption(item, [&](OptionLeaf* option, bool) {
        if (optionCalled(option, name))
            found = option;
        return found != nullptr;
    });
    return found;
}

// Writes the description into a local line, which textResult copies. Without an option it returns
// 0 and leaves result as it was; a null value is described as an empty text.
int descriptionResult(Item* item, OptionLeaf* option, ExprValue& result)
{
    if (!option)
        return 0;
    char line[kDescriptionSize];
    formatOptionDescription(item, option, option->value ? option->value : "", line, sizeof line, 0);
    return textResult(line, result);
}

// optvalue(name), optvalue(name, n), optvalue(list, item, name); the same forms of
// optdisplayvalue.
int optionValueCall(SymbolTable* table, ExprValue* args, int count, ExprValue& result, bool display)
{
    if (count < 1 || count > 3)
        return setExprError(-5);
    // The name is argument 0 in the forms with one and two arguments and argument 2 in the form
    // with three, where arguments 0 and 1 say which item is meant.
    int nameAt = count == 2 ? 0 : count - 1;
    if (!forceString(args[nameAt]) || (count == 3 && !forceString(args[0])))
        return setExprError(-3);
    const char* name = args[nameAt].text;
    Item* item = nullptr;
    if (count == 3) {
        bool listFound = false;
        // Here a category may be given by the beginning of its name, while listiteminfo wants it
        // exact.
        item = findListSpecItem(builtinSheet(table), args[0].text, args[1], true, &listFound);
    } else {
        item = builtinItem(table);
    }
    if (!item)
        return 0;
    Sheet* sheet = sheetOf(table, item);
    char text[maxOptionValue];
    ExprValue value = makeIntegerValue(0);
    // Only an error of the lookups below decides whether a miss is a failure.
    lastExprError = 0;
    if (count == 2) {
        forceInteger(args[1]);
        int n = args[1].integer;
        // The guard must be a named local: it lives until one of the returns in this block, so the
        // entry covers the whole lookup, including calls nested in it. Asking for the same option
        // again meanwhile gives -38.
        OptionCallGuard guard(item, name, n);
        if (!guard.entered)
            return setExprError(-38);
        if (display)
            return descriptionResult(item, findNthItemOption(name, n, item), result);
        // An option that simply is not there returns 0 with result untouched; only a negative code
        // set by the lookup makes it a failure.
        if (!getNthOptionValue(name, n, sheet, item, text, sizeof text, &value))
            return lastExprError < 0 ? lastExprError : 0;
        return copiedResult(value, result);
    }
    if (display)
        return descriptionResult(item, firstOptionCalled(item, name), result);
    if (!findItemOptionValue(name, sheet, item, text, sizeof text, &value, 1))
        return lastExprError < 0 ? lastExprError : 0;
    // The value is copied while the local text buffer still exists, so result does not depend on
    // that buffer.
    return copiedResult(value, result);
}

int builtinOptvalue(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    return optionValueCall(table, args, count, result, false);
}

int builtinOptdisplayvalue(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    return optionValueCall(table, args, count, result, true);
}

// Null when there is no sheet, no game system or no sets; both callers treat that as having
// nothing to offer.
DynamicOptionSets* optionSets(SymbolTable* table)
{
    Sheet* sheet = builtinSheet(table);
    return sheet && sheet->gameSystem ? sheet->gameSystem->dynamicOptions : nullptr;
}

// optsetvalue(set, name). A missing set or value is no error: result is left as it was.
int builtinOptsetvalue(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]) || !forceString(args[1]))
        return setExprError(-3);
    DynamicOptionSets* sets = optionSets(table);
    const char* text = sets ? sets->getValueText(args[0].text, args[1].text) : nullptr;
    return text ? textResult(text, result) : 0;
}

// optsetnames(set, array) fills the array and gives the number of names, 0 when there are no sets.
// A second argument that is no array is refused with -42 before any lookup.
int builtinOptsetnames(SymbolTable* table, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    Variable* array = arrayArgument(args[1]);
    if (!array)
        return setExprError(-42);
    DynamicOptionSets* sets = optionSets(table);
    int n = sets ? sets->getValueNames(args[0].text, array) : 0;
    if (n < 0)
        return setExprError(-3);
    result = makeIntegerValue(n);
    return 0;
}

// One listoptions attribute of a visited option.
std::string listOptionText(Sheet* sheet, Item* item, OptionLeaf* option, const char* attribute)
{
    const char* value = option->value ? option->value : "";
    // Turns null into an empty string; building a std::string from a null pointer is undefined.
    auto own = [](const char* text) { return std::string(text ? text : ""); };
    // Attribute names are compared without case, one after the other. What matches none of them is
    // taken as the name of another option of the item and looked up at the end.
    if (sameNoCase(attribute, "optname"))
        return own(option->name);
    if (sameNoCase(attribute, "optorigname"))
        return own(option->original && *option->original ? option->original : option->name);
    if (sameNoCase(attribute, "optvalue")) {
        char text[kListOptionTextSize] = "";
        getOptString(sheet, item, option, text, sizeof text, nullptr, nullptr);
        return text;
    }
    if (sameNoCase(attribute, "opttextvalue") || sameNoCase(attribute, "optnumbervalue")) {
        std::string stored, shown;
        // One call resolves both texts, the stored one and the shown one; the attribute then
        // decides which of them is returned.
        resolveOptionValue(item, option->kind, option->itemRef, value, &stored, &shown, nullptr, nullptr);
        return sameNoCase(attribute, "opttextvalue") ? shown : stored;
    }
    if (sameNoCase(attribute, "option")) {
        char line[kListOptionTextSize];
        formatOptionDescription(item, option, value, line, sizeof line, 0);
        return line;
    }
    if (sameNoCase(attribute, "optqualifier"))
        return own(option->qual);
    if (sameNoCase(attribute, "optcategory"))
        return own(option->cat);
    if (sameNoCase(attribute, "opttype"))
        return own(getModifierKindName(option));
    if (sameNoCase(attribute, "optrawtype"))
        return own(getModifierKindKeyword(option));
    if (sameNoCase(attribute, "optexp")) {
        std::string text;
        getOptionDisplayText(item, option, text);
        return text;
    }
    if (sameNoCase(attribute, "optrawvalue"))
        return value;
    if (sameNoCase(attribute, "optalias"))
        return own(option->alias);
    // The flag is turned round: OPT_NOPRINT gives "0" and its absence "1". For optkeepvalue below,
    // the set flag gives "1".
    if (sameNoCase(attribute, "optdisplay"))
        return option->flags & OPT_NOPRINT ? "0" : "1";
    // An option counts as inactive when its raw value begins with "?+0"; an empty value counts as
    // active.
    if (sameNoCase(attribute, "optactive"))
        return strncmp(value, "?+0", 3) == 0 ? "0" : "1";
    if (sameNoCase(attribute, "optkeepvalue"))
        return option->flags & OPT_KEEPOLD ? "1" : "0";
    char text[kListOptionTextSize] = "";
    ExprValue ignored{};
    if (!findItemOptionValue(attribute, sheet, item, text, sizeof text, &ignored, 0))
        return "";
    return text;
}

// listoptions(attribute, name, target), listoptions(list, item, attribute, name, target).
int builtinListoptions(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count != 3 && count != 5)
        return setExprError(-5);
    // Index of the attribute argument: 0 in the short form, 2 in the long one, where the list and
    // the item come first. The option name follows it and the target is last.
    int first = count - 3;
    for (int i = 0; i < count - 1; i++)
        if (i != 1 && !forceString(args[i]))
            return setExprError(-3);
    Item* item = nullptr;
    if (count == 5) {
        bool listFound = false;
        item = findListSpecItem(builtinSheet(table), args[0].text, args[1], true, &listFound);
    } else {
        item = builtinItem(table);
    }
    const char* attribute = args[first].text;
    const char* name = args[first + 1].text;
    // The last argument decides the form of the answer: an array variable receives one element per
    // option, anything else is converted to text and used as the separator.
    Variable* array = arrayArgument(args[count - 1]);
    if (!array && !forceString(args[count - 1]))
        return setExprError(-3);
    // Emptied before the item is known to exist, so a miss leaves an empty array and not the
    // elements of an earlier call.
    if (array)
        clearArrayVariable(array);
    Sheet* sheet = sheetOf(table, item);
    // Inherited options are listed unless the parameter begins with '0'; a missing or empty
    // parameter keeps them.
    bool inherited = true;
    std::string parameter;
    if (getConfigParam(sheet, "PrintInheritedOptions", parameter))
        inherited = parameter.empty() || parameter[0] != '0';

    std::vector<std::string> texts;
    if (item)
        forEachOption(item, [&](OptionLeaf* option, bool own) {
            if (!own && !inherited)
                return false;
            // An empty name takes every option and '*' starts a category pattern. Otherwise only
            // the name counts; the alias is not tried.
            bool taken = !*name || (name[0] == '*' ? option->cat && matchCategoryPattern(option->cat, name + 1)
                                                   : sameNoCase(option->name, name));
            if (taken)
                texts.push_back(listOptionText(sheet, item, option, attribute));
            return false;
        });
    if (array) {
        for (const std::string& text : texts) {
            // The element only borrows the characters held in texts. Its index is taken from the
            // array's count on each pass, so texts are appended in walk order.
            ExprValue element = makeStringValue(const_cast<char*>(text.c_str()));
            ExprValue stored{};
            if (!storeArrayElement(array, array->count + 1, element, &stored))
                return setExprError(-3);
        }
        result = makeIntegerValue(static_cast<int>(texts.size()));
        return 0;
    }
    std::string joined;
    for (size_t i = 0; i < texts.size(); i++) {
        // The separator goes between texts only: "A" and "B" with ", " give "A, B". Without
        // options the joined text is empty.
        if (i)
            joined += args[count - 1].text;
        joined += texts[i];
    }
    return textResult(joined.c_str(), result);
}

}   // namespace

// A new built-in of this family needs both a number in the enum above and a line here; the handler
// alone cannot be reached from an expression.
void registerItemBuiltins()
{
    installBuiltin(idIteminfo, builtinIteminfo);
    installBuiltin(idParentiteminfo, builtinParentiteminfo);
    installBuiltin(idChilditeminfo, builtinChilditeminfo);
    installBuiltin(idListiteminfo, builtinListiteminfo);
    installBuiltin(idVariteminfo, builtinVariteminfo);
    installBuiltin(idOptpresent, builtinOptpresent);
    installBuiltin(idOptcount, builtinOptcount);
    installBuiltin(idOpttextvalue, builtinOpttextvalue);
    installBuiltin(idOptnumbervalue, builtinOptnumbervalue);
    installBuiltin(idOptavailable, builtinOptavailable);
    installBuiltin(idOptvalue, builtinOptvalue);
    installBuiltin(idOptdisplayvalue, builtinOptdisplayvalue);
    installBuiltin(idOptsetvalue, builtinOptsetvalue);
    installBuiltin(idOptsetnames, builtinOptsetnames);
    installBuiltin(idListoptions, builtinListoptions);
}
