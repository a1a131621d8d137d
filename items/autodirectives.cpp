/*
 * Runs the modifiers embedded in the text of an automatic item, such as ?opt, ?if or ?choose.
 * runAutoItemModifier looks a name up in the keyword table, cuts out its argument and acts on it,
 * while chooseAutoItems builds a list of candidates, has them picked by the user or at random and
 * makes the items. The steps share one AutoItemState, so order matters: ?qualifier acts on the
 * option recorded before it, ?open on the last item added, and ?else on the innermost ?if. A
 * handler returns the place where reading goes on, or null after an error; a cancelled prompt
 * raises the stop flag instead.
 */
#include "items/autodirectives.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "items/adjust.h"
#include "items/catpattern.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/numtext.h"
#include "items/optionadjust.h"
#include "items/optiondefs.h"
#include "items/optionstep.h"
#include "items/prereqcheck.h"
#include "items/selectionrules.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/datasheetload.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/random.h"
#include "services/strutil.h"

// Ids tie the rows of the keyword table to the cases of runAutoItemModifier. AM_CLEAROPT has two
// names, "clearopt" and "zopt", so there are 46 rows for 45 ids. An id not listed in takesArgument
// counts as taking an argument.
enum AutoModifierId {
    AM_RAND = 0,
    AM_CLEAR = 1,
    AM_CLEAROPT = 2,
    AM_ELSE = 3,
    AM_ENDIF = 4,
    AM_CHARGE = 5,
    AM_NOCHARGE = 6,
    AM_ZREF = 7,
    AM_ELSEIF = 8,
    AM_IF = 9,
    AM_ADJ = 10,
    AM_OPT = 11,
    AM_ITEMREF = 12,
    AM_LIST = 13,
    AM_CAT = 14,
    AM_CHOOSE = 15,
    AM_UCHOOSE = 16,
    AM_OPEN = 17,
    AM_CLOSE = 18,
    AM_ADDCAT = 19,
    AM_DEFAULT = 20,
    AM_DATASHEET = 21,
    AM_SELEXP = 22,
    AM_SELOPTVAL = 23,
    AM_DUPOPT = 24,
    AM_ALLOWDUP = 25,
    AM_RMOPT = 26,
    AM_SETVAL = 27,
    AM_DEFITEM = 28,
    AM_NRAND = 29,
    AM_QUALIFIER = 30,
    AM_CHECKREQ = 31,
    AM_CCHOOSE = 32,
    AM_NOREQ = 33,
    AM_NCOPT = 34,
    AM_SHOWREQ = 35,
    AM_RANDSEL = 36,
    AM_SET = 37,
    AM_SETITEMNAME = 38,
    AM_SETOPT = 39,
    AM_DISALLOWDUP = 40,
    AM_IMPLICITDUPS = 41,
    AM_APPLYRULES = 42,
    AM_ADDOPT = 43,
    AM_DEFITEMVAL = 44,
};

// The rows are in alphabetical order by name, not by id, and a new name belongs at its place in
// that order. autoItemModifierCount has to grow with the table: with a larger count than rows, the
// last entries would be zero-filled and carry a null name.
const KeywordEntry autoItemModifiers[autoItemModifierCount] = {
    {AM_ADDCAT, "addcat"},
    {AM_ADDOPT, "addopt"},
    {AM_ADJ, "adj"},
    {AM_ALLOWDUP, "allowdup"},
    {AM_APPLYRULES, "applyrules"},
    {AM_CAT, "cat"},
    {AM_CCHOOSE, "cchoose"},
    {AM_CHARGE, "charge"},
    {AM_CHECKREQ, "checkreq"},
    {AM_CHOOSE, "choose"},
    {AM_CLEAR, "clear"},
    {AM_CLEAROPT, "clearopt"},
    {AM_CLOSE, "close"},
    {AM_DATASHEET, "datasheet"},
    {AM_DEFAULT, "default"},
    {AM_DEFITEM, "defitem"},
    {AM_DEFITEMVAL, "defitemval"},
    {AM_DISALLOWDUP, "disallowdup"},
    {AM_DUPOPT, "dupopt"},
    {AM_ELSE, "else"},
    {AM_ELSEIF, "elseif"},
    {AM_ENDIF, "endif"},
    {AM_IF, "if"},
    {AM_IMPLICITDUPS, "implicitdups"},
    {AM_ITEMREF, "itemref"},
    {AM_LIST, "list"},
    {AM_NCOPT, "ncopt"},
    {AM_NOCHARGE, "nocharge"},
    {AM_NOREQ, "noreq"},
    {AM_NRAND, "nrand"},
    {AM_OPEN, "open"},
    {AM_OPT, "opt"},
    {AM_QUALIFIER, "qualifier"},
    {AM_RAND, "rand"},
    {AM_RANDSEL, "randsel"},
    {AM_RMOPT, "rmopt"},
    {AM_SELEXP, "selexp"},
    {AM_SELOPTVAL, "seloptval"},
    {AM_SET, "set"},
    {AM_SETITEMNAME, "setitemname"},
    {AM_SETOPT, "setopt"},
    {AM_SETVAL, "setval"},
    {AM_SHOWREQ, "showreq"},
    {AM_UCHOOSE, "uchoose"},
    {AM_CLEAROPT, "zopt"},
    {AM_ZREF, "zref"},
};

namespace {

bool hasText(const char* text) { return text && *text; }
bool flagSet(DWORD flags, DWORD bit) { return (flags & bit) != 0; }
const char* nameOf(const Item* item) { return item && item->name ? item->name : ""; }

// For an id that returns false, no terminating ';' is looked for and reading goes on directly at
// the given position. A new modifier falls under the default, so after a ':' it must have its ';'
// or the run fails.
bool takesArgument(int id)
{
    switch (id) {
    case AM_RAND:
    case AM_CLEAR:
    case AM_CLEAROPT:
    case AM_ZREF:
    case AM_ELSE:
    case AM_ENDIF:
    case AM_CHARGE:
    case AM_NOCHARGE:
    case AM_DEFAULT:
    case AM_ALLOWDUP:
    case AM_DISALLOWDUP:
    case AM_IMPLICITDUPS:
    case AM_CHECKREQ:
    case AM_SHOWREQ:
    case AM_NOREQ:
    case AM_OPEN:
    case AM_CLOSE: return false;
    default: return true;
    }
}

// The first ';' not escaped by a backslash, or null.
const char* findUnescapedChar(const char* pos, char c)
{
    // A backslash hides the character after it, so searching "a\;b;c" for ';' gives the second
    // one. A backslash at the very end hides nothing, which keeps the loop from stepping over the
    // terminator.
    for (; *pos; pos++) {
        if (*pos == '\\' && pos[1]) {
            pos++;
            continue;
        }
        if (*pos == c)
            return pos;
    }
    return nullptr;
}

// Adding "a" and then "b" gives "a;b". Empty additions are dropped, so no empty part arises
// between two separators.
void appendSemicolonText(std::string& text, const std::string& more)
{
    if (more.empty())
        return;
    if (!text.empty())
        text += ';';
    text += more;
}

// Cut to the fixed sizes the texts had, with the copy routine's message.
std::string cutTo(const std::string& text, int size)
{
    // The size counts the terminating null as the old buffers did: with size 32, a text of 31
    // characters passes and one of 32 is cut to 31 with a message.
    if ((int)text.size() < size)
        return text;
    showMessage("The buffer receiving the text is too small (%d, copying %s).", size, text.c_str());
    return text.substr(0, size - 1);
}

// Works on a copy of the argument in which the pending values are filled in before parsing. The
// output is written only on success; after a failed parse the error is shown, 0 comes back and the
// caller's value stays as it was.
int evaluateCondition(AutoItemState& state, const std::string& argument, bool* value)
{
    std::string expression = argument;
    substitutePendingValues(state, expression);
    ExprValue result{};
    if (parseExp(sheetSymbolTable(state.sheet), expression.c_str(), &result) != 0) {
        showExpressionError(expression.c_str());
        return 0;
    }
    *value = valueToInt(result) != 0;
    freeValue(result);
    return 1;
}

// Compares the name the option will have on the item, ignoring case, and gives the first match, or
// -1. The duplicate and kept marks are not looked at, so such options can be found too.
int findPendingOption(const AutoItemState& state, const std::string& itemOptionName)
{
    for (size_t i = 0; i < state.pendingOptions.size(); i++)
        if (compareStringsNoCase(state.pendingOptions[i].itemOptionName.c_str(), itemOptionName.c_str()) == 0)
            return (int)i;
    return -1;
}

// ?opt, ?dupopt and ?ncopt: records the option and makes it current.
void recordPendingOption(AutoItemState& state, const std::string& spec, bool duplicate, bool kept, bool literal)
{
    PendingOption option;
    option.set(spec);
    option.duplicate = duplicate;
    option.kept = kept;
    option.literal = literal;
    // ?dupopt and ?ncopt add a new entry even when the name is already pending. A plain ?opt
    // overwrites the first entry of that name at its present place, so the order of the options
    // does not change.
    int index = duplicate || kept ? -1 : findPendingOption(state, option.itemOptionName);
    if (index >= 0) {
        PendingOption& existing = state.pendingOptions[index];
        existing.set(spec);
        existing.literal = literal;
    } else {
        state.pendingOptions.push_back(option);
        index = (int)state.pendingOptions.size() - 1;
    }
    // currentOption is an index into pendingOptions, and ?qualifier writes through it. Code that
    // erases entries must reset it, as ?clearopt and ?rmopt do.
    state.currentOption = index;
}

// Takes the collected settings back to their starting point. The ?if levels and the stack of open
// sublists are left alone, so a ?clear inside a branch does not end that branch.
void clearState(AutoItemState& state)
{
    // ?applyrules changes this program-wide switch, so the value saved in the state has to be put
    // back here.
    appPreferences.applyRules = state.savedRuleSwitch;
    state.random = false;
    state.repeat = 0;
    state.pendingAdjustments.clear();
    state.sourceCategory.clear();
    state.targetList = nullptr;
    state.targetListBox = nullptr;
    state.targetListName.clear();
    state.pendingOptions.clear();
    // The state owns this list of copied options; the pointer is cleared after freeing so that a
    // later ?itemref starts a new list.
    freeOptionLeafList(state.itemRefOptions);
    state.itemRefOptions = nullptr;
    state.lastItemAdded = nullptr;
    state.currentOption = -1;
    state.pendingCategories.clear();
    state.useDefault = false;
    state.selectionExpression.clear();
    state.allowDuplicate = false;
    state.checkReq = false;
    state.noReq = false;
    state.implicitDups = false;
    state.fallbackItem.clear();
    // Charging goes back to what the owner's own flag says, not simply to off.
    state.charge = flagSet(state.owner->flags1, ITEM_AUTOCHARGECOST);
}

int openCloseSublist(AutoItemState& state, bool open)
{
    if (!open) {
        // A ?close with nothing open is accepted and changes nothing.
        if (state.openCount > 0)
            state.openCount--;
        return 1;
    }
    // Only a sublist can be opened, and it must be the last item added; the item goes on top of a
    // stack of at most maxAutoOpenSublists entries. Each refusal shows its own message first, then
    // the general one, and ends the run through the 0.
    Item* last = state.lastItemAdded;
    if (!last)
        showMessage("?open error: No item added.");
    else if (last->kind != ITEM_SUBLIST)
        showMessage("?open error: Last item added was not sublist: %s.", nameOf(last));
    else if (state.openCount >= maxAutoOpenSublists)
        showMessage("?open overflow on %s.", nameOf(last));
    else {
        state.openSublists[state.openCount++] = last;
        return 1;
    }
    showMessage("Error with ?open/close in autoitems");
    return 0;
}

int addItemReferenceOption(AutoItemState& state, const std::string& argument)
{
    // The last '=' divides the argument, so the option name may itself contain one: "a=b=c" gives
    // the option "a=b" and the reference "c".
    size_t equals = argument.rfind('=');
    if (equals == std::string::npos) {
        showMessage("Item reference missing from ?itemref (%s)", argument.c_str());
        return 0;
    }
    std::string optionName = argument.substr(0, equals);
    std::string reference = argument.substr(equals + 1);
    trimString(optionName);
    trimString(reference);
    GameSystem* gs = state.sheet->gameSystem;
    OptionDef* def = gs ? findOptionDef(gs->optionDefs, optionName.c_str()) : nullptr;
    if (!def) {
        showMessage("Cannot find itemref option %s for automatic item", optionName.c_str());
        return 0;
    }
    // A leading '*' means that the user picks the item: "*Staff,Pick a staff" asks with the
    // pattern "Staff" and the prompt "Pick a staff". A missing prompt, a cancelled question or an
    // unusable choice raises the stop flag and returns 1, so the caller does not treat it as an
    // error.
    if (!reference.empty() && reference[0] == '*') {
        size_t comma = reference.find(',');
        if (comma == std::string::npos) {
            showMessage("Prompt is missing for item reference: %s", reference.c_str());
            *state.stop = 1;
            return 1;
        }
        std::string pattern = cutTo(reference.substr(1, comma - 1), 128);
        std::string prompt = cutTo(reference.substr(comma + 1), 256);
        Item* chosen = nullptr;
        if (itemHooks.askItemReference(state, pattern.c_str(), prompt.c_str(), &chosen) != IDOK) {
            *state.stop = 1;
            return 1;
        }
        // The option stores the variable name of the chosen item as its reference, so an item
        // without one cannot be used.
        if (!chosen || !hasText(chosen->varName)) {
            showMessage("Missing item or variable name for get reference");
            *state.stop = 1;
            return 1;
        }
        reference = chosen->varName;
    }
    // The option is a copy, which leaves the game system's definition unchanged when the reference
    // is replaced.
    OptionLeaf* option = copyOptionDef(&def->leaf);
    if (!option)
        return 0;
    free(option->itemRef);
    option->itemRef = nullptr;
    setOwnedText(option->itemRef, reference);
    // Walks to the last link so that options keep the order of their directives. Working on the
    // address of the link makes an empty list the same case as a filled one.
    OptionLeaf** link = &state.itemRefOptions;
    while (*link)
        link = &(*link)->next;
    *link = option;
    return 1;
}

// Expects "dialog:field=expression". The pending values and embedded expressions are filled in
// before the text is split, so a ':' or '=' they bring in takes part in the split.
int setDialogField(AutoItemState& state, const std::string& argument)
{
    std::string text = argument;
    substitutePendingValues(state, text);
    substituteAutoExpressions(state, text);
    size_t colon = text.find(':');
    // The first '=' after the first ':' divides field from expression. In "Stats:Total=a==b" the
    // field is "Total" and the expression "a==b".
    size_t equals = colon == std::string::npos ? std::string::npos : text.find('=', colon + 1);
    if (colon == std::string::npos || colon == 0 || equals == std::string::npos) {
        showMessageBox(nullptr, "Error in Set Dialog", MB_OK | MB_ICONWARNING,
                       "An error occurred in the ?set command:\r\n%s", text.c_str());
        return 0;
    }
    std::string dialog = text.substr(0, colon);
    std::string field = text.substr(colon + 1, equals - colon - 1);
    std::string expression = text.substr(equals + 1);
    trimString(dialog);
    trimString(field);
    trimString(expression);
    ExprValue result{};
    if (parseExp(sheetSymbolTable(state.sheet), expression.c_str(), &result) != 0) {
        showExpressionError(expression.c_str());
        return 0;
    }
    std::string value;
    // The value is turned into text of its own before freeValue releases the result. A string
    // result is taken as it is, null counting as empty, and other types go through the formatter.
    if (result.type == EXPR_STRING)
        value = result.text ? result.text : "";
    else
        formatValueString(result, value);
    freeValue(result);
    // The hook answers 1 for success, -1 for an unknown dialog, -2 for an unknown field and 0 for
    // another error. Only 1 lets the run go on.
    int r = itemHooks.setDialogField(state.sheet, dialog.c_str(), field.c_str(), value.c_str());
    if (r == -1)
        showMessageBox(nullptr, "Error in Set Dialog", MB_OK | MB_ICONWARNING, "Unable to find dialog named %s",
                       dialog.c_str());
    else if (r == -2)
        showMessageBox(nullptr, "Error in Set Dialog", MB_OK | MB_ICONWARNING,
                       "Unable to find dialog field named %s:%s", dialog.c_str(), field.c_str());
    else if (r == 0)
        showMessageBox(nullptr, "Error in Set Dialog", MB_OK | MB_ICONWARNING,
                       "An error occurred in the ?set command:\r\n%s", text.c_str());
    return r == 1;
}

int setOwnerName(AutoItemState& state, const std::string& argument)
{
    std::string text = argument;
    substitutePendingValues(state, text);
    substituteAutoExpressions(state, text);
    Item* owner = state.owner;
    // With a leading '=' the name is set without asking: "= Long Sword" names the owner "Long
    // Sword". Otherwise the user is asked, and a cancelled question raises the stop flag and
    // leaves before the redraw.
    if (!text.empty() && text[0] == '=') {
        std::string name = text.substr(1);
        trimString(name);
        setOwnedText(owner->name, name);
    } else if (itemHooks.askItemName(owner, argument.c_str()) != IDOK) {
        *state.stop = 1;
        return 1;
    }
    redrawListItem(owner);
    return 1;
}

// The argument is "prompt,variable" with an optional third part, the list of values to offer. The
// answer is stored in the variable through storeSetValue; on a cancelled question no variable is
// defined or changed.
int askSetValue(AutoItemState& state, const std::string& argument)
{
    const char* comma = findUnescapedChar(argument.c_str(), ',');
    if (!comma) {
        showMessage("Missing variable in setval.");
        return 0;
    }
    std::string prompt;
    copyUntilUnescapedToString(prompt, argument.c_str(), ",");
    prompt = cutTo(prompt, 256);
    trimString(prompt);
    std::string variable;
    const char* rest = copyUntilToString(variable, comma + 1, ",;");
    trimString(variable);
    variable = cutTo(variable, 64);
    std::string valueList;
    // All that follows the second comma belongs to the list, further commas included. Only "\," is
    // unescaped here, so other backslash sequences are still intact for the substitutions below.
    if (*rest == ',') {
        for (const char* p = rest + 1; *p; p++) {
            if (p[0] == '\\' && p[1] == ',') {
                valueList += ',';
                p++;
            } else {
                valueList += *p;
            }
        }
    }
    substitutePendingValues(state, valueList);
    substituteAutoExpressions(state, valueList);
    std::string value;
    if (itemHooks.askSetValue(state, prompt.c_str(), valueList.c_str(), value) != IDOK) {
        *state.stop = 1;
        return 1;
    }
    return storeSetValue(state.sheet, variable.c_str(), value);
}

// The option spec and value list of ?seloptval and ?setopt: "name[display]=list".
void splitOptionValueList(const std::string& argument, std::string& spec, std::string& valueList)
{
    // The first '=' divides, so later ones stay in the list: "Size=a=b" gives "Size" and "a=b".
    // Without one, substr takes the whole argument as the spec and the list is empty.
    size_t equals = argument.find('=');
    spec = argument.substr(0, equals);
    valueList = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
}

// The entry's reference, unless the list has it already or the unique rules drop it.
void addChoiceEntry(AutoItemState& state, ChoiceList& choices, Category* category, const std::string& text,
                    const std::string& level, bool hasLevel, bool unique)
{
    // The caller's uniqueness is only the starting value; the prefix of the reference is parsed
    // with all three switches and can change them for this one entry.
    bool noDuplicates = unique, forceAdd = false, addToValue = false;
    ChoiceEntry entry;
    entry.reference = parseReferencePrefix(text.c_str(), &noDuplicates, &forceAdd, &addToValue);
    trimString(entry.reference);
    entry.forceAdd = forceAdd;
    entry.addToValue = addToValue;
    entry.level = level;
    entry.hasLevel = hasLevel;
    // The same reference is offered once, ignoring case, even when a pattern and a plain entry
    // both yield it. The first one wins, together with its level.
    for (const ChoiceEntry& other : choices.entries)
        if (compareStringsNoCase(other.reference.c_str(), entry.reference.c_str()) == 0)
            return;
    std::string name = referenceItemName(entry.reference);
    // An item already on the list normally drops the entry. Under ?implicitdups it stays in one of
    // two ways: as a forced second item when the existing one expects duplicates, or as a raise of
    // the existing item's value when itemEditDlg answers 0 or 3. Other answers drop it.
    if (noDuplicates) {
        if (Item* existing = findItem(state.searchList()->items, name.c_str(), 1)) {
            if (!state.implicitDups)
                return;
            if (flagSet(existing->flags2, ITEM2_DUPEXPECTED))
                entry.forceAdd = true;
            else if (itemEditDlg(existing) == 0 || itemEditDlg(existing) == 3)
                entry.addToValue = true;
            else
                return;
        }
    }
    if (!state.selectionExpression.empty() && category) {
        if (Item* data = findItem(category->items, name.c_str(), 1)) {
            // The category's own item is evaluated as if it were on the target sheet. Its sheet
            // pointer must be put back before any of the returns below, as the item is shared data
            // of the category.
            Sheet* savedSheet = data->sheet;
            data->sheet = state.sheet;
            ExprValue result{};
            int failed = parseItemExp(sheetSymbolTable(state.sheet), data, nullptr, state.selectionExpression.c_str(),
                                      &result);
            data->sheet = savedSheet;
            // The filter drops an entry only on a clear no. An expression that fails to parse,
            // like a name not found in the category, leaves the entry in the list.
            if (failed == 0) {
                // A string result keeps the entry when it is not empty, so the text "0" keeps it,
                // while the number 0 drops it.
                bool keep = result.type == EXPR_STRING ? hasText(result.text) : valueToInt(result) != 0;
                freeValue(result);
                if (!keep)
                    return;
            }
        }
    }
    choices.entries.push_back(entry);
}

bool requirementsHold(AutoItemState& state, Item* item, AddItemLink* chain)
{
    return checkItemPrereqs(state.sheet, state.searchList(), item, 0, 1, nullptr, chain) != 0;
}

// Walks one chain of category items and goes down into sublists by recursion. A sublist is not
// offered itself, only the items within it that pass the rules, the pattern and, under ?checkreq,
// the requirements.
void addCategoryChoices(AutoItemState& state, ChoiceList& choices, Category* category, Item* chain,
                        const std::string& pattern, RuleSet* rules, bool unique, AddItemLink* links)
{
    // The rules are asked about an item together with its predecessor in the same chain. It
    // advances past skipped items and sublists too, and starts at null again in each sublist.
    Item* previous = nullptr;
    for (Item* item = chain; item; previous = item, item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            addCategoryChoices(state, choices, category, item->firstChild, pattern, rules, unique, links);
            continue;
        }
        if (rules && !rules->allows(item, previous))
            continue;
        if (flagSet(item->flags2, ITEM2_SEE) && !hasText(item->prereq))
            continue;
        if (!itemMatchesCategories(item, pattern.c_str()))
            continue;
        if (state.checkReq && !requirementsHold(state, item, links))
            continue;
        addChoiceEntry(state, choices, category, nameOf(item), "", false, unique);
    }
}

}   // namespace

// A category set by ?cat goes first, then the owner's original category, then that of the list.
// Without any of them the result is empty.
std::string choiceCategoryName(const AutoItemState& state)
{
    if (!state.sourceCategory.empty())
        return state.sourceCategory;
    if (hasText(state.owner->origCat))
        return state.owner->origCat;
    return state.list ? state.list->categoryName : "";
}

int randomChoiceCount(int minimum, int maximum, int available)
{
    int count = maximum;
    // A number is drawn only for a real range. The result is capped by what there is: 5 wanted out
    // of 3 gives 3, so the drawing loop in chooseAutoItems cannot run out of candidates.
    if (maximum > minimum)
        count = minimum + (int)randomBelow((uint32_t)(maximum - minimum));
    return count < available ? count : available;
}

// An unknown variable is first defined with the expression "0" and then given the value. The value
// is stored as a string even when it looks like a number.
int storeSetValue(Sheet* sheet, const char* variable, const std::string& value)
{
    SymbolTable* table = sheetSymbolTable(sheet);
    std::string name = variable;
    trimString(name);
    Variable* v = table ? findVariable(table, name.c_str()) : nullptr;
    if (!v && table)
        v = defineVariable(table, name.c_str(), "0", nullptr, nullptr, nullptr);
    if (!v) {
        showMessage("Unable to define variable %s", name.c_str());
        return 0;
    }
    char* text = static_cast<char*>(malloc(value.size() + 1));
    if (!text) {
        showMessage("Insufficient memory.");
        return 0;
    }
    memcpy(text, value.c_str(), value.size() + 1);
    ExprValue string = makeStringValue(text);
    // setVariableValue reports success as 0 and this function reports it as 1, hence the reversal
    // at the return. The temporary string is freed in both cases.
    int r = setVariableValue(table, v, string);
    freeValue(string);
    return r == 0 ? 1 : 0;
}

// Sets an option on the owner itself, adding it from its definition when the owner lacks it.
// Returns 0 when the option cannot be made or when the refresh of the options depending on it
// fails, which ends the run.
int setOwnerOption(AutoItemState& state, const std::string& spec, const std::string& value)
{
    Item* owner = state.owner;
    Sheet* sheet = state.sheet;
    PendingOption parsed;
    parsed.set(spec);
    // For an owner with a bound value, the change is enclosed by two calls of
    // applyOptionAdjustments, with 0 before and 1 after. Every way out between them has to make
    // the second call, as the failure path below does; a new early return must do so too.
    bool bound = flagSet(owner->flags2, ITEM2_VALUE_BOUND);
    if (bound)
        applyOptionAdjustments(owner, 0, &owner->levelResult, owner->totalCost, owner->kind == ITEM_SUBLIST);
    OptionLeaf* option = nullptr;
    // The loop does not stop at a match, so of several options with the same name the last one is
    // changed.
    for (OptionLeaf* o = owner->options; o; o = o->next)
        if (compareStringsNoCase(o->name, parsed.itemOptionName.c_str()) == 0)
            option = o;
    if (!option) {
        GameSystem* gs = sheet->gameSystem;
        OptionDef* def = gs ? findOptionDef(gs->optionDefs, parsed.definitionName.c_str()) : nullptr;
        if (!def || !(option = copyOptionDef(&def->leaf))) {
            if (!def)
                showMessage("No option named %s can be found.", parsed.definitionName.c_str());
            if (bound)
                applyOptionAdjustments(owner, 1, &owner->levelResult, owner->totalCost, owner->kind == ITEM_SUBLIST);
            return 0;
        }
        // An option added under another name keeps the name of its definition in `original`.
        if (compareStringsNoCase(parsed.itemOptionName.c_str(), parsed.definitionName.c_str()) != 0) {
            setOwnedText(option->original, parsed.definitionName);
            setOwnedText(option->name, parsed.itemOptionName);
        }
        OptionLeaf** link = &owner->options;
        while (*link)
            link = &(*link)->next;
        *link = option;
    }
    // An empty value leaves the option with the value it has: the present one, or the definition's
    // for an option just added.
    if (!value.empty())
        setOwnedText(option->value, value);
    int refreshed = refreshDependentOptions(sheet, owner, option);
    // The modifiers are computed before the total cost, and both before the adjustments are
    // applied again, because that call is given the new total cost.
    if (refreshed) {
        computeItemModifiers(owner);
        computeItemTotalCost(owner);
    }
    if (bound)
        applyOptionAdjustments(owner, 1, &owner->levelResult, owner->totalCost, owner->kind == ITEM_SUBLIST);
    redrawListItem(owner);
    return refreshed;
}

// Reads "title,count,entry,entry...;" at pos, gathers the candidates, has them chosen and makes
// each chosen one. Mode 0 is the plain choice, 1 starts with uniqueness on, and 2 does so as well
// and picks at random. Returns the position after the ';', also when the user cancels and *stop is
// set; null means an error.
const char* chooseAutoItems(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain,
                            const char* pos, int mode, int cost, int* stop)
{
    ChoiceList choices;
    std::string title;
    const char* p = readAutoArgument(state, pos, title, ",;");
    if (*p != ',') {
        showMessage("Title missing after ?choose.");
        return nullptr;
    }
    choices.title = title.substr(0, 127);
    p++;
    // The count is optional and recognised by its first character, so a first entry beginning with
    // a digit needs a count before it. Without a count, minimum and maximum keep the defaults of
    // ChoiceList.
    if ((*p >= '0' && *p <= '9') || *p == '@') {
        std::string count;
        p = readAutoArgument(state, p, count, ",;");
        if (*p != ',') {
            showMessage("Missing comma after item count in ?choose.");
            return nullptr;
        }
        p++;
        choices.minimum = atoi(count.c_str());
        // "2-4" gives minimum 2, where atoi stops at the dash, and maximum 4; "3" gives 3 for
        // both. A dash in first place is the sign of the number, not a range.
        size_t dash = count.find('-');
        choices.maximum = dash != std::string::npos && dash > 0 ? atoi(count.c_str() + dash + 1) : choices.minimum;
    }
    bool unique = mode != 0;
    std::string categoryName = choiceCategoryName(state);
    // The category may be missing here: plain entries are still offered by name, and only a '*'
    // entry makes it an error.
    Category* category = findCategory(sheet->gameSystem, categoryName.c_str(), 1);
    std::unique_ptr<RuleSet> rules;
    for (;;) {
        std::string entry;
        p = readAutoArgument(state, p, entry, ",;");
        trimString(entry);
        if (!entry.empty()) {
            std::string level;
            bool hasLevel = false;
            // A level follows the last '=': "Sword=12" offers "Sword" and gives the made item the
            // level "12". On a '*' entry the level is split off too but not passed on to the
            // matches.
            size_t equals = entry.rfind('=');
            if (equals != std::string::npos) {
                level = entry.substr(equals + 1);
                trimString(level);
                entry = entry.substr(0, equals);
                trimString(entry);
                hasLevel = true;
            }
            if (entry[0] == '*') {
                if (!category) {
                    showMessage("List name %s does not exist. Cannot perform ?choose.", categoryName.c_str());
                    return nullptr;
                }
                // The rule set is fetched at the first pattern entry and used again for the later
                // ones; with the rule switch off it stays null and no item is ruled out.
                if (appPreferences.applyRules && !rules)
                    rules = getSheetRuleSet(sheet, categoryName.c_str());
                addCategoryChoices(state, choices, category, category->items, entry.substr(1), rules.get(), unique,
                                   chain);
            } else {
                // Requirements can only be checked against the category's data, so a name not
                // found there is offered unchecked.
                Item* data = category ? findItem(category->items, referenceItemName(entry).c_str(), 1) : nullptr;
                if (!state.checkReq || !data || requirementsHold(state, data, chain))
                    addChoiceEntry(state, choices, category, entry, level, hasLevel, unique);
            }
        }
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p == ';')
            p++;
        break;
    }

    int count = (int)choices.entries.size();
    // With no candidate left the modifier does nothing and the run goes on without a question.
    if (count == 0)
        return p;
    // When exactly as many are wanted as there are, nothing is left to decide, so neither the user
    // nor the random generator is asked, whatever the mode.
    if (choices.minimum == count && choices.maximum == count) {
        for (ChoiceEntry& entry : choices.entries)
            entry.chosen = true;
    } else if (mode == 2) {
        int wanted = randomChoiceCount(choices.minimum, choices.maximum, count);
        // Draws without repetition: `left` holds the indices not yet taken. From 0, 1, 2, a draw
        // at place 1 picks entry 1 and leaves 0, 2 for the next draw.
        std::vector<int> left;
        for (int i = 0; i < count; i++)
            left.push_back(i);
        for (int i = 0; i < wanted; i++) {
            int at = (int)randomBelow((uint32_t)left.size());
            choices.entries[left[at]].chosen = true;
            left.erase(left.begin() + at);
        }
    } else if (itemHooks.chooseItems(state, choices, cost) != IDOK) {
        *stop = 1;
        return p;
    }

    for (ChoiceEntry& entry : choices.entries) {
        if (!entry.chosen)
            continue;
        // An entry marked to add to the value raises the item already on the list, provided that
        // item has a cost formula; otherwise a new item is made. A raise that fails without being
        // cancelled just moves on to the next entry.
        Item* existing = findItem(state.searchList()->items, referenceItemName(entry.reference).c_str(), 1);
        if (existing && entry.addToValue && hasText(getCostFormula(existing))) {
            int cancelled = 0;
            if (!raiseItemValue(sheet, existing, &cancelled) && cancelled) {
                *stop = 1;
                return p;
            }
            continue;
        }
        std::string reference = entry.reference;
        Item* made = nullptr;
        // Success without an item is possible and passes over the entry; only a failure ends the
        // run.
        if (!findAndMakeAutoItem(sheet, list, state, reference, &made, nullptr, entry.forceAdd, 0))
            return nullptr;
        if (!made)
            continue;
        // The entry's level is set before finishAutoItem, so the item is finished with it in
        // place.
        if (entry.hasLevel)
            setOwnedText(made->level, entry.level);
        // A failed finish counts as a cancellation when *stop is set, and as an error otherwise.
        // Items made for earlier entries are not taken back here.
        if (!finishAutoItem(sheet, list, listBox, state, chain, made))
            return *stop ? p : nullptr;
    }
    return p;
}

// Executes one modifier; pos is the place after its name and delimiter. Returns where reading goes
// on, or null after an error. When a cancelled prompt sets *stop the position is still valid, so
// callers need to check both.
const char* runAutoItemModifier(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain,
                                const char* pos, char delimiter, const std::string& name, int* stop)
{
    int id = lookupKeyword(name.c_str(), autoItemModifiers, autoItemModifierCount);
    // The name is checked before the branch state, so an unknown modifier ends the run even inside
    // a branch that is being skipped.
    if (id < 0) {
        showMessage("Bad autoitem modifier: %s (%s)", name.c_str(), state.text);
        return nullptr;
    }
    *stop = 0;
    // Where the run goes on, and the raw argument.
    const char* next = pos;
    std::string raw;
    if (takesArgument(id) && delimiter == ':') {
        const char* end = findUnescapedChar(pos, ';');
        if (!end) {
            showMessage("Missing ; in autoitem modifier: %s", state.text);
            return nullptr;
        }
        // raw leaves out the closing ';' but keeps the escapes: for "a\;b;rest" it is "a\;b", and
        // reading goes on at "rest". Without a ':' it stays empty and reading goes on at pos.
        raw.assign(pos, end - pos);
        next = end + 1;
    }
    // In a skipped branch the argument has been passed over by now and nothing else happens. The
    // four conditional modifiers still run, or the levels would no longer match their ?endif.
    if (!state.active() && id != AM_IF && id != AM_ELSEIF && id != AM_ELSE && id != AM_ENDIF)
        return next;
    // The argument up to the unescaped ';' with its escapes removed.
    std::string copied;
    copyUntilUnescapedToString(copied, raw.c_str(), ";");
    Item* owner = state.owner;

    switch (id) {
    case AM_IF: {
        bool value = false;
        // The condition is evaluated even within a skipped branch, so an expression error there
        // ends the run as well.
        if (!evaluateCondition(state, copied, &value))
            return nullptr;
        // Level 0 lies outside every ?if, which leaves room for maxAutoIfDepth - 1 nested ones.
        if (state.depth + 1 >= maxAutoIfDepth) {
            showMessage("Maximum if nesting exceeded in automatic item: %s", nameOf(owner));
            return nullptr;
        }
        bool outer = state.conditions[state.depth];
        state.depth++;
        state.conditions[state.depth] = outer && value;
        // `taken` says that no further branch of this ?if may run. It is also set when the outer
        // branch is off: an ?else then computes !true and stays off, as the whole block must.
        state.taken[state.depth] = !outer || value;
        break;
    }
    case AM_ELSEIF:
        // Once a branch has been taken, later conditions are not evaluated at all.
        if (state.taken[state.depth]) {
            state.conditions[state.depth] = false;
        } else {
            bool value = false;
            if (!evaluateCondition(state, copied, &value))
                return nullptr;
            state.conditions[state.depth] = value;
            state.taken[state.depth] = value;
        }
        break;
    case AM_ELSE:
        if (state.depth == 0) {
            showMessageBox(nullptr, "Error", MB_OK | MB_ICONWARNING,
                           "?else found without matching ?if in automatic item: %s", nameOf(owner));
            return nullptr;
        }
        // Runs only if no branch before it did; setting `taken` afterwards keeps anything after
        // the ?else switched off.
        state.conditions[state.depth] = !state.taken[state.depth];
        state.taken[state.depth] = true;
        break;
    case AM_ENDIF:
        if (state.depth == 0) {
            showMessageBox(nullptr, "Error", MB_OK | MB_ICONWARNING,
                           "?endif found without matching ?if in automatic item: %s", nameOf(owner));
            return nullptr;
        }
        // The outer level's entries were left untouched, so going down one level is enough to
        // bring its state back.
        state.depth--;
        break;
    case AM_RAND: state.random = true; break;
    case AM_NRAND:
        state.random = true;
        state.repeat = atoi(copied.c_str());
        break;
    case AM_CLEAR: clearState(state); break;
    case AM_CLEAROPT:
        // Goes from the back so that erasing an entry does not shift those still to be visited.
        // Options recorded by ?ncopt survive, and the current option is dropped because the
        // indices have changed.
        for (size_t i = state.pendingOptions.size(); i-- > 0;)
            if (!state.pendingOptions[i].kept)
                state.pendingOptions.erase(state.pendingOptions.begin() + i);
        state.currentOption = -1;
        break;
    case AM_ZREF:
        freeOptionLeafList(state.itemRefOptions);
        state.itemRefOptions = nullptr;
        break;
    case AM_CHARGE: state.charge = true; break;
    case AM_NOCHARGE: state.charge = false; break;
    // The raw text is collected, not the unescaped one, so that a ';' within one adjustment stays
    // distinct from those joining several.
    case AM_ADJ: appendSemicolonText(state.pendingAdjustments, raw); break;
    case AM_ADDCAT: appendSemicolonText(state.pendingCategories, raw); break;
    case AM_OPT:
    case AM_DUPOPT:
    case AM_NCOPT: {
        std::string spec;
        readAutoArgument(state, raw.c_str(), spec, ";");
        recordPendingOption(state, spec, id == AM_DUPOPT, id == AM_NCOPT, false);
        break;
    }
    case AM_RMOPT: {
        std::string optionName = cutTo(copied, 128);
        trimString(optionName);
        // Removes the first pending option of that name, a kept one included. A name that is not
        // pending is no error, but the current option is forgotten either way.
        int index = findPendingOption(state, optionName);
        if (index >= 0)
            state.pendingOptions.erase(state.pendingOptions.begin() + index);
        state.currentOption = -1;
        break;
    }
    case AM_QUALIFIER:
        // Without a current option the qualifier is ignored.
        if (state.currentOption >= 0) {
            std::string qualifier;
            readAutoArgument(state, raw.c_str(), qualifier, ";");
            state.pendingOptions[state.currentOption].qualifier = qualifier;
        }
        break;
    case AM_SELOPTVAL: {
        std::string spec, valueList, chosen;
        splitOptionValueList(raw, spec, valueList);
        if (itemHooks.selectOptionValue(state, valueList.c_str(), chosen) != IDOK) {
            *stop = 1;
            return next;
        }
        // The chosen value is joined to the spec again and recorded like a plain ?opt, but marked
        // literal.
        recordPendingOption(state, spec + "=" + chosen, false, false, true);
        break;
    }
    case AM_ITEMREF: {
        std::string argument;
        readAutoArgument(state, raw.c_str(), argument, ";");
        if (!addItemReferenceOption(state, argument))
            return nullptr;
        break;
    }
    case AM_LIST: {
        std::string listName = cutTo(copied, 32);
        trimString(listName);
        HWND box = nullptr;
        // The hook gives both the list and its list box, and the state takes them together with
        // the name. The state stays unchanged when the list is not found.
        SheetList* target = itemHooks.findSheetList(sheet, listName.c_str(), &box);
        if (!target) {
            showMessage("Target list '%s' referenced in autoitems list not found", listName.c_str());
            return nullptr;
        }
        state.targetListName = listName;
        state.targetList = target;
        state.targetListBox = box;
        break;
    }
    case AM_CAT: {
        std::string category = cutTo(copied, 32);
        trimString(category);
        // The category is checked at once, so a wrong name is reported here and not at a later
        // reference.
        if (!findCategory(sheet->gameSystem, category.c_str(), 1)) {
            showMessage("Source category '%s' does not exist (%s)", category.c_str(), nameOf(owner));
            return nullptr;
        }
        state.sourceCategory = category;
        break;
    }
    case AM_DATASHEET: {
        std::string dataSheet = cutTo(copied, 260);
        trimString(dataSheet);
        // Later references would silently become empty items without its data.
        if (!loadDataSheetByName(sheet, sheet->gameSystem, dataSheet.c_str(), 0)) {
            showMessage("The data sheet %s could not be loaded for the automatic items of %s.", dataSheet.c_str(),
                        nameOf(owner));
            return nullptr;
        }
        break;
    }
    case AM_SELEXP: state.selectionExpression = raw; break;
    case AM_DEFITEM: state.fallbackItem = raw; break;
    case AM_DEFITEMVAL:
        state.defaultLevel = copied;
        trimString(state.defaultLevel);
        break;
    case AM_APPLYRULES: {
        bool on = false;
        if (!evaluateCondition(state, copied, &on))
            return nullptr;
        // The switch is program-wide and stays changed after this modifier; ?clear puts the saved
        // value back.
        appPreferences.applyRules = on ? 1 : 0;
        break;
    }
    case AM_DEFAULT: state.useDefault = true; break;
    case AM_ALLOWDUP: state.allowDuplicate = true; break;
    case AM_DISALLOWDUP: state.allowDuplicate = false; break;
    case AM_IMPLICITDUPS: state.implicitDups = true; break;
    case AM_CHECKREQ: state.checkReq = true; break;
    case AM_SHOWREQ: state.showReq = true; break;
    case AM_NOREQ: state.noReq = true; break;
    case AM_OPEN:
    case AM_CLOSE:
        if (!openCloseSublist(state, id == AM_OPEN))
            return nullptr;
        break;
    case AM_CHOOSE:
    case AM_UCHOOSE:
    case AM_CCHOOSE:
    case AM_RANDSEL: {
        // ?uchoose and ?cchoose share mode 1 and differ only in the cost flag handed to
        // chooseAutoItems.
        int mode = id == AM_CHOOSE ? 0 : id == AM_RANDSEL ? 2 : 1;
        if (delimiter != ':') {
            showMessage("Title missing after ?choose.");
            return nullptr;
        }
        // Gets pos and not raw, since it reads its comma-separated arguments itself; its own end
        // position is returned in place of `next`.
        return chooseAutoItems(sheet, list, listBox, state, chain, pos, mode, id == AM_CCHOOSE, stop);
    }
    case AM_SETVAL:
        if (!askSetValue(state, copied))
            return nullptr;
        break;
    case AM_SET:
        if (!setDialogField(state, raw))
            return nullptr;
        break;
    case AM_SETITEMNAME:
        if (!setOwnerName(state, copied))
            return nullptr;
        break;
    case AM_SETOPT: {
        std::string argument, spec, valueList, chosen;
        readAutoArgument(state, raw.c_str(), argument, ";");
        splitOptionValueList(argument, spec, valueList);
        // The part after '=' is a list offered to the user, and the answer becomes the option's
        // value. ?addopt below takes that part as the value itself, without asking.
        if (itemHooks.selectOptionValue(state, valueList.c_str(), chosen) != IDOK) {
            *stop = 1;
            return next;
        }
        if (!setOwnerOption(state, spec, chosen))
            return nullptr;
        break;
    }
    case AM_ADDOPT: {
        std::string argument, spec, value;
        readAutoArgument(state, raw.c_str(), argument, ";");
        splitOptionValueList(argument, spec, value);
        if (!setOwnerOption(state, spec, value))
            return nullptr;
        break;
    }
    default: break;
    }
    return next;
}
