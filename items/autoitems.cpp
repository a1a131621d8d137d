/*
 * Turns the text of an owner item into items on a sheet. addAutomaticItems walks the text entry by
 * entry, hands ?directives to runAutoItemModifier and resolves references through
 * findAndMakeAutoItem, which makes a new item or settles for one already there. finishAutoItem
 * then dresses a new item and inserts it, which may start a nested run for that item's own text.
 * One AutoItemState carries pending options, levels and open sublists between the entries of a
 * run, so their order matters. Nested runs share only the file-level depth counter and cancel
 * flag.
 */
#include "items/autoitems.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "items/adjust.h"
#include "items/autodirectives.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/numtext.h"
#include "items/optiondefs.h"
#include "items/selectionrules.h"
#include "items/selectitem.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

// Raised when a run starts and lowered when it ends, so the value is 1 in an outermost run and 2
// in the run of an item that run adds.
int runDepth = 0;
// Set when a run ended by the user's Cancel, so that the run which added the item whose
// automatic items those were ends quietly too.
int cancelledRun = 0;

bool hasText(const char* text) { return text && *text; }
bool flagSet(DWORD flags, DWORD bit) { return (flags & bit) != 0; }

// Joins with a semicolon only when both sides have text: "a" and "b" give "a;b", while an empty
// text leaves the slot as it is, even when that is null.
void appendSemicolonText(char*& slot, const std::string& text)
{
    if (text.empty())
        return;
    std::string joined = hasText(slot) ? std::string(slot) + ";" + text : text;
    setOwnedText(slot, joined);
}

// The value text of a pending option for `name`, or of the last item added.
bool pendingValue(const AutoItemState& state, const std::string& name, std::string& out)
{
    // Tested before the options, so a pending option called LastItemAdded cannot be reached by
    // that name.
    if (compareStringsNoCase(name.c_str(), "LastItemAdded") == 0) {
        if (!state.lastItemAdded)
            return false;
        out = state.lastItemAdded->name ? state.lastItemAdded->name : "";
        return true;
    }
    // The first match wins, so of two pending options with the same definition name the earlier
    // one supplies the value.
    for (const PendingOption& option : state.pendingOptions)
        if (compareStringsNoCase(option.definitionName.c_str(), name.c_str()) == 0) {
            out = option.value;
            return true;
        }
    return false;
}

// The caller owns the returned item. Null means the message has been shown already, and an item
// whose name could not be stored is freed here.
Item* newPlainItem(const std::string& name)
{
    Item* item = newItem(ITEM_ORDINARY);
    if (!item) {
        showMessage("Insufficient memory.");
        return nullptr;
    }
    setOwnedText(item->name, name);
    if (!item->name) {
        freeItem(item, 1);
        showMessage("Insufficient memory.");
        return nullptr;
    }
    return item;
}

// The item a `see` item stands for in the category, or the item itself.
Item* followSee(Category* category, Item* item)
{
    // A see item whose target cannot be resolved stands for itself. Passing a null category turns
    // the following off, which findAndMakeAutoItem uses when it searches the items on a list.
    if (item && category && flagSet(item->flags2, ITEM2_SEE))
        if (Item* target = resolveSeeItem(nullptr, category, item))
            return target;
    return item;
}

Item* findDataItemFollowingSee(Category* category, Item* chain, const char* name, DWORD dsid)
{
    return followSee(category, findItemPreferDsid(chain, name, dsid, 1));
}

// The three lookups of a data item by name in a category.
Item* lookupDataItem(Category* category, const char* name, DWORD dsid)
{
    // Each later lookup runs only when the ones before it found nothing, so a match that takes the
    // dsid into account comes before one by original name alone.
    if (Item* found = findDataItemFollowingSee(category, category->items, name, dsid))
        return found;
    if (Item* found = findOriginalItemWithDsid(category->items, name, dsid))
        return followSee(category, found);
    if (Item* found = findOriginalItem(category->items, name))
        return followSee(category, found);
    // A sublist is named only to be added as one.
    Item* sublist = findSublistInChain(category->items, name);
    return sublist && flagSet(sublist->flags1, ITEM_ADDASLIST) ? sublist : nullptr;
}

OptionLeaf* ownOption(Item* item, const char* name)
{
    for (OptionLeaf* option = item->options; option; option = option->next)
        if (compareStringsNoCase(option->name, name) == 0)
            return option;
    return nullptr;
}

// Walks the links rather than the nodes, so an empty chain needs no case of its own. The item owns
// the option afterwards, and its old next pointer is dropped.
void appendOption(Item* item, OptionLeaf* option)
{
    OptionLeaf** link = &item->options;
    while (*link)
        link = &(*link)->next;
    option->next = nullptr;
    *link = option;
}

// The whole text must be a number apart from blanks around it: "12 " passes, "12x" and "2+1" do
// not. On empty text *out is left unset, so read it only after a true result.
bool isNumber(const char* text, double* out)
{
    if (!hasText(text))
        return false;
    char* end = nullptr;
    *out = strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t'))
        end++;
    return end && end != text && *end == 0;
}

// A copy of the reference text without its category prefix, display and level parts
// split off.
struct ReferenceParts {
    std::string category;
    std::string name;
    std::string display;
    std::string level;
    // Kept apart from the text because the part may be present but empty: ":Sword" has a category
    // prefix and "Sword=" has a level, both with nothing in them.
    bool hasCategory = false;
    bool hasLevel = false;
};

// Cuts the parts off in a fixed order: category, display, level, and what is left is the name.
// "Skills: Sword=3[Blade]" gives category "Skills", display "Blade", level "3" and name "Sword".
ReferenceParts splitReference(const std::string& reference, bool allowCategory)
{
    ReferenceParts parts;
    std::string rest = reference;
    size_t colon = rest.find(':');
    size_t bracket = rest.find('[');
    // A colon behind the first bracket belongs to the display name, so "Sword[Blade: old]" has no
    // category.
    if (allowCategory && colon != std::string::npos && (bracket == std::string::npos || colon < bracket)) {
        parts.category = rest.substr(0, colon);
        trimString(parts.category);
        parts.hasCategory = true;
        rest = rest.substr(colon + 1);
    }
    size_t open = rest.find('[');
    size_t close = rest.rfind(']');
    // The brackets are removed before the level is looked for, so an equals sign inside a display
    // name is not taken for the start of a level.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        parts.display = rest.substr(open + 1, close - open - 1);
        trimString(parts.display);
        rest = rest.substr(0, open) + rest.substr(close + 1);
    }
    // The last equals sign counts: "A=B=3" gives the name "A=B" and the level "3".
    size_t equals = rest.rfind('=');
    if (equals != std::string::npos) {
        parts.level = rest.substr(equals + 1);
        trimString(parts.level);
        parts.hasLevel = true;
        rest = rest.substr(0, equals);
    }
    trimString(rest);
    parts.name = rest;
    return parts;
}

// Makes the existing item take the reference: a higher level, the pending options.
void updateExistingItem(Sheet* sheet, AutoItemState& state, Item* existing, const ReferenceParts& parts)
{
    SheetList* holder = listHoldingItem(existing);
    double wanted;
    // The level is only ever raised here. A reference with level 5 changes an item whose result is
    // 3 but not one at 7, and a level that is not a plain number, such as "x+2", changes nothing.
    if (parts.hasLevel && isNumber(parts.level.c_str(), &wanted) && wanted > valueAsDouble(existing->levelResult))
        setOwnedText(existing->level, parts.level);
    setItemValue(sheet, holder, existing, existing->level ? existing->level : "", 1, 0);
    // Pending options can alter modifiers and cost, so adjustItem gets the level result and total
    // cost as they stood before. The bound flag is then cleared, the options applied, modifiers
    // and cost computed again and the value set a second time.
    if (!state.pendingOptions.empty()) {
        if (flagSet(existing->flags2, ITEM2_VALUE_BOUND))
            adjustItem(sheet, holder, existing, 0, &existing->levelResult, existing->totalCost, 1);
        existing->flags2 &= ~ITEM2_VALUE_BOUND;
        applyPendingOptions(state, existing, true);
        computeItemModifiers(existing);
        computeItemTotalCost(existing);
        setItemValue(sheet, holder, existing, existing->level ? existing->level : "", 1, 0);
    }
    // An item that already records an adding item keeps that record, since 0 is what stands for
    // none.
    if (!existing->autoParent)
        existing->autoParent = state.owner->autoId;
    state.lastItemAdded = existing;
}

// The category's data item of the name is added as a sublist.
bool addsAsList(Category* category, const std::string& name, const std::string& fallback)
{
    if (!category)
        return false;
    // The fallback name counts only when the category has no data item of the first name.
    Item* data = findItem(category->items, name.c_str(), 0);
    if (!data && !fallback.empty())
        data = findItem(category->items, fallback.c_str(), 0);
    return data && flagSet(data->flags1, ITEM_ADDASLIST);
}

// The item made from a data item for a reference, with its level as the Part of the
// reference and the data item's cost formula give it.
Item* copyDataItem(Item* data, const ReferenceParts& parts, const Item* owner)
{
    // Without a level part the copy starts at the data item's own level, or at "0" when that is
    // empty.
    if (!parts.hasLevel)
        return copyItem(data, nullptr, hasText(data->level) ? data->level : "0");
    // A data item without a cost formula takes the level part as its cost: "Rope=15" gives a copy
    // with cost 15, flagged to keep it.
    if (!hasText(data->formula)) {
        Item* copy = copyItem(data, nullptr, data->level);
        if (copy) {
            copy->cost = atof(parts.level.c_str());
            copy->flags1 |= ITEM_KEEPCOST;
        }
        return copy;
    }
    // The level part may refer to the owner's level as x: with an owner at 3, "x+2" becomes "3+2".
    // The part is cut to 256 characters before the replacement.
    std::string level = parts.level.substr(0, 256);
    std::string ownerLevel = numberText(valueAsDouble(owner->levelResult));
    replaceTokenInString(level, "x", ownerLevel.c_str());
    return copyItem(data, nullptr, level.c_str());
}

}   // namespace

// --- State --------------------------------------------------------------------------

AutoItemState::~AutoItemState() { freeOptionLeafList(itemRefOptions); }

// "Size[Big]=3" gives definition name "Size", item option name "Big" and value "3"; plain "Size"
// gives both names "Size" and an empty value. The first equals sign splits, so the value may
// contain more of them, or brackets. The qualifier and the switches are left as they were.
void PendingOption::set(const std::string& spec)
{
    std::string head = spec;
    value.clear();
    size_t equals = spec.find('=');
    if (equals != std::string::npos) {
        head = spec.substr(0, equals);
        value = spec.substr(equals + 1);
        trimString(value);
    }
    size_t open = head.find('[');
    size_t close = head.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        itemOptionName = head.substr(open + 1, close - open - 1);
        head = head.substr(0, open);
        trimString(itemOptionName);
    } else {
        itemOptionName.clear();
    }
    trimString(head);
    definitionName = head;
    if (itemOptionName.empty())
        itemOptionName = definitionName;
}

int automaticItemDepth() { return runDepth; }

// --- Texts --------------------------------------------------------------------------

void substitutePendingValues(const AutoItemState& state, std::string& text)
{
    // The scan goes on behind each inserted value, so backquotes inside a value are not expanded
    // again and the loop ends. A backquote without a partner stays in the text.
    size_t from = 0;
    for (;;) {
        size_t open = text.find('`', from);
        if (open == std::string::npos)
            return;
        size_t close = text.find('`', open + 1);
        if (close == std::string::npos)
            return;
        std::string value;
        if (!pendingValue(state, text.substr(open + 1, close - open - 1), value))
            value.clear();
        text.replace(open, close - open + 1, value);
        from = open + value.size();
    }
}

void substituteAutoExpressions(const AutoItemState& state, std::string& text)
{
    size_t from = 0;
    for (;;) {
        size_t open = text.find("@@", from);
        if (open == std::string::npos)
            return;
        size_t close = text.find("@@", open + 2);
        if (close == std::string::npos)
            return;
        std::string expression = text.substr(open + 2, close - open - 2);
        std::string value;
        if (compareStringsNoCase(expression.c_str(), "LastItemAdded") == 0) {
            if (!state.lastItemAdded) {
                // With no item added yet the marker stays in the text as written, and the scan
                // moves on behind it.
                from = close + 2;
                continue;
            }
            value = state.lastItemAdded->name ? state.lastItemAdded->name : "";
        } else {
            std::string plain;
            // A backslash is dropped and the character after it taken as it is, so "a\;b" reaches
            // the parser as "a;b". A backslash at the very end stays.
            for (size_t i = 0; i < expression.size(); i++) {
                if (expression[i] == '\\' && i + 1 < expression.size())
                    i++;
                plain += expression[i];
            }
            ExprValue result{};
            // A nonzero result is an error. Expressions replaced before this one keep their values
            // in the text.
            if (parseExp(sheetSymbolTable(state.sheet), plain.c_str(), &result) != 0) {
                showExpressionError(plain.c_str());
                return;
            }
            if (result.type == EXPR_STRING)
                value = result.text ? result.text : "";
            else
                formatValueString(result, value);
            freeValue(result);
        }
        text.replace(open, close - open + 2, value);
        from = open + value.size();
    }
}

// Backquoted names are replaced first, so they can feed an expression: with a pending Size of 3,
// "@@`Size`+1@@" becomes "@@3+1@@" and then "4".
const char* readAutoArgument(AutoItemState& state, const char* text, std::string& out, const char* delimiters)
{
    const char* end = copyUntilUnescapedToString(out, text, delimiters);
    substitutePendingValues(state, out);
    substituteAutoExpressions(state, out);
    return end;
}

// Signs may be repeated and mixed. Starting with the switch off, "!!" first turns it on, then
// turns it off again and sets *forceAdd. The outputs are only changed where a sign asks for it, so
// the caller must initialise them, and the result points into the given text.
const char* parseReferencePrefix(const char* reference, bool* noDuplicates, bool* forceAdd, bool* addToValue)
{
    const char* p = reference;
    for (;; p++) {
        if (*p == '!') {
            if (*noDuplicates)
                *forceAdd = true;
            *noDuplicates = !*noDuplicates;
        } else if (*p == '+') {
            *addToValue = true;
            *noDuplicates = false;
        } else {
            return p;
        }
    }
}

// "Skills: Sword" gives "Sword" and "Skills: Sword[Blade]" gives "Blade". Empty brackets still
// count as a display name and give an empty result.
std::string referenceItemName(const std::string& reference)
{
    size_t open = reference.find('[');
    size_t close = reference.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::string display = reference.substr(open + 1, close - open - 1);
        trimString(display);
        return display;
    }
    size_t colon = reference.find(':');
    size_t start = colon == std::string::npos ? 0 : colon + 1;
    while (start < reference.size() && (reference[start] == ' ' || reference[start] == '\t'))
        start++;
    return reference.substr(start);
}

// --- Options ------------------------------------------------------------------------

int applyPendingOptions(AutoItemState& state, Item* item, bool keepHigher)
{
    GameSystem* gs = state.sheet ? state.sheet->gameSystem : nullptr;
    for (const PendingOption& pending : state.pendingOptions) {
        // A duplicate option skips the search, so a further option is appended even when the item
        // has one of that name.
        OptionLeaf* option = pending.duplicate ? nullptr : ownOption(item, pending.itemOptionName.c_str());
        if (!option) {
            // Without a game system no definition can be found, so an option the item lacks ends
            // in the message.
            OptionDef* def = gs ? findOptionDef(gs->optionDefs, pending.definitionName.c_str()) : nullptr;
            if (!def) {
                showMessageBox(nullptr, "Cannot Find Option", MB_OK | MB_ICONWARNING,
                               "Cannot find option %s for automatic item %s.", pending.definitionName.c_str(),
                               item->name ? item->name : "");
                return 0;
            }
            option = copyOptionDef(&def->leaf);
            if (!option)
                return 0;
            // An option under a name of its own keeps the definition name in its original field.
            if (compareStringsNoCase(pending.itemOptionName.c_str(), pending.definitionName.c_str()) != 0) {
                setOwnedText(option->original, pending.definitionName);
                setOwnedText(option->name, pending.itemOptionName);
            }
            appendOption(item, option);
        }
        if (!pending.qualifier.empty())
            setOwnedText(option->qual, pending.qualifier);
        // With no value given, the option keeps what it has: the definition's value on a fresh
        // copy, the current one on an existing option.
        if (pending.value.empty())
            continue;
        if (pending.literal) {
            setOwnedText(option->value, pending.value);
            continue;
        }
        ExprValue result{};
        // The option is on the item by now, as are those handled before it, when the expression is
        // evaluated for that item.
        if (parseItemExp(sheetSymbolTable(state.sheet), item, nullptr, pending.value.c_str(), &result) != 0) {
            showMessage("Bad expression in ?opt:%s=%s.", pending.definitionName.c_str(), pending.value.c_str());
            return 0;
        }
        double current;
        // With keepHigher a current 5 stays against a new 3 but gives way to a 7. A string result,
        // or a current value that is no number, is not compared and the new value is stored.
        if (keepHigher && isNumber(option->value, &current) && result.type != EXPR_STRING &&
            current > valueAsDouble(result)) {
            freeValue(result);
            continue;
        }
        std::string text;
        if (result.type == EXPR_STRING)
            text = result.text ? result.text : "";
        else
            formatValueString(result, text);
        freeValue(result);
        setOwnedText(option->value, text);
    }
    return 1;
}

namespace {

// Gives the item its own copies of the ?itemref options. The state keeps its chain for the next
// item and frees it when the run ends.
int copyItemRefOptions(const AutoItemState& state, Item* item)
{
    for (const OptionLeaf* reference = state.itemRefOptions; reference; reference = reference->next) {
        if (OptionLeaf* own = ownOption(item, reference->name)) {
            free(own->itemRef);
            // Cleared at once so that the option does not point at freed text if the copy below
            // fails.
            own->itemRef = nullptr;
            if (!dupOptionalText(&own->itemRef, reference->itemRef))
                return 0;
            continue;
        }
        OptionLeaf* copy = copyOptionDef(reference);
        if (!copy)
            return 0;
        appendOption(item, copy);
    }
    return 1;
}

}   // namespace

// --- Resolving and finishing ----------------------------------------------------------

int findAndMakeAutoItem(Sheet* sheet, SheetList* list, AutoItemState& state, std::string& reference, Item** made,
                        RuleSet* rules, int forceAdd, int allowCategory)
{
    *made = nullptr;
    Item* owner = state.owner;
    ReferenceParts parts = splitReference(reference, allowCategory != 0);
    std::string categoryName = parts.category;
    // Without a prefix the state's source category comes first, then the category the owner was
    // taken from, then that of the list.
    if (!parts.hasCategory)
        categoryName = !state.sourceCategory.empty() ? state.sourceCategory
                       : hasText(owner->origCat)     ? owner->origCat
                                                     : list->categoryName;
    Category* category = findSheetCategory(sheet, categoryName.c_str());
    if (!category) {
        // Without data behind it the reference is the plain item's whole name.
        std::string rest = parts.hasCategory ? reference.substr(reference.find(':') + 1) : reference;
        trimString(rest);
        *made = newPlainItem(rest);
        return *made != nullptr;
    }
    // The default level serves one reference without a level and is then used up, even if that
    // reference only updates an existing item. A reference with a level leaves it waiting.
    if (!parts.hasLevel && !state.defaultLevel.empty()) {
        parts.level = state.defaultLevel;
        parts.hasLevel = true;
        state.defaultLevel.clear();
    }
    // Refers into parts rather than copying, so it must not be used once parts.display is changed
    // below.
    const std::string& shownName = parts.display.empty() ? parts.name : parts.display;
    DWORD dsid = itemDsidValue(owner);
    SheetList* searched = state.searchList();

    // Looks for something that can stand in for a new item: the pending item, then a sublist, then
    // an item on the searched list. Success leaves *made null, so addReference has nothing to
    // finish. allowDuplicate skips the search for one reference, as the successful ways out clear
    // it.
    if (!forceAdd && flagSet(owner->flags2, ITEM2_NOAUTODUP) && !state.allowDuplicate) {
        const char* pending = pendingItemName();
        if (pending && (compareStringsNoCase(pending, parts.display.c_str()) == 0 ||
                        compareStringsNoCase(pending, parts.name.c_str()) == 0)) {
            takeOverPendingItem(owner->autoId);
            state.allowDuplicate = false;
            return 1;
        }
        Item* sublist = findSublistInChain(searched->items, shownName.c_str());
        if (sublist && addsAsList(category, shownName, state.fallbackItem)) {
            // Clearing autoParent unties the sublist from the item that added it, so it is no
            // longer recorded as belonging to that item.
            sublist->autoParent = 0;
            state.lastItemAdded = sublist;
            state.allowDuplicate = false;
            return 1;
        }
        if (Item* existing = findDataItemFollowingSee(nullptr, searched->items, shownName.c_str(), dsid)) {
            updateExistingItem(sheet, state, existing, parts);
            state.allowDuplicate = false;
            return 1;
        }
    }

    Item* data = nullptr;
    // For a random pick the name is that of a sublist whose children form the pool; without a name
    // pickRandomItem gets no chain. The searched list is passed along as well.
    if (state.random) {
        Item* chainItem = nullptr;
        if (!parts.name.empty()) {
            Item* pool = findSublistInChain(category->items, parts.name.c_str());
            if (!pool) {
                showMessage("Unable to find sublist '%s' for automatic items", parts.name.c_str());
                return 0;
            }
            chainItem = pool->firstChild;
        }
        // A named but empty sublist must not reach pickRandomItem, because a null chain is what a
        // reference without a name passes. It ends in the message below instead.
        if (parts.name.empty() || chainItem)
            data = pickRandomItem(category, chainItem, rules, 1, searched->items);
        if (!data) {
            showMessageBox(nullptr, "No Items Available", MB_OK | MB_ICONINFORMATION,
                           "There are no more unique items available to be selected at random.");
            return 0;
        }
        // The picked item keeps its own name, whatever display name the reference had.
        parts.display.clear();
    } else {
        data = lookupDataItem(category, parts.name.c_str(), dsid);
        // The fallback supplies the data while the reference supplies the name: "Excalibur" with
        // the fallback "Sword" gives a copy of Sword shown as Excalibur.
        if (!data && !state.fallbackItem.empty()) {
            data = lookupDataItem(category, state.fallbackItem.c_str(), dsid);
            if (data && parts.display.empty())
                parts.display = parts.name;
        }
    }

    Item* item = data ? copyDataItem(data, parts, owner) : newPlainItem(parts.name);
    if (!item)
        return 0;
    // Records where the data came from when that is not the list's own category. References
    // without a prefix in this item's own text then look there.
    if (data && compareStringsNoCase(category->name, list->categoryName) != 0)
        setOwnedText(item->origCat, category->name);
    if (!parts.display.empty() && compareStringsNoCase(parts.display.c_str(), item->name) != 0) {
        setOwnedText(item->original, item->name ? item->name : "");
        setOwnedText(item->name, parts.display);
    }
    state.allowDuplicate = false;
    *made = item;
    return 1;
}

int finishAutoItem(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain, Item* item)
{
    Item* owner = state.owner;
    // The excluded flag is set or cleared outright, so a flag copied from the data item does not
    // survive.
    if (state.charge)
        item->flags1 &= ~ITEM_EXCLUDED;
    else
        item->flags1 |= ITEM_EXCLUDED;
    if (owner->kind != ITEM_SUBLIST && !flagSet(owner->flags1, ITEM_DONTMARKAUTO))
        item->flags1 |= ITEM_AUTOADDED;
    if (state.useDefault && hasText(item->defaultValue)) {
        if (flagSet(item->flags2, ITEM2_DEFBASEABLE))
            item->flags2 |= ITEM2_DEFBASED;
        else
            item->flags1 |= ITEM_USEDEFAULT;
    }
    appendSemicolonText(item->adj, state.pendingAdjustments);
    appendSemicolonText(item->cat, state.pendingCategories);
    // The item is on no list yet and still belongs to this function, so a failure frees it here.
    // After the insertion attempt below it is no longer freed.
    if (!applyPendingOptions(state, item, false) || !copyItemRefOptions(state, item)) {
        freeItem(item, 1);
        return 0;
    }
    item->next = nullptr;
    item->autoParent = owner->autoId;
    if (state.noReq)
        item->flags2 |= ITEM2_NOPREREQ;
    if (hasText(item->level)) {
        // The level is evaluated before the insertion so that levelValue is set by then. A level
        // that does not parse leaves levelValue alone without a message.
        ExprValue result{};
        if (parseItemExp(sheetSymbolTable(sheet), item, nullptr, item->level, &result) == 0) {
            item->levelValue = valueAsDouble(result);
            freeValue(result);
        }
    }

    int added;
    // Cleared right before the insertion, so that a value of 1 afterwards can only come from a run
    // nested inside it.
    cancelledRun = 0;
    // The innermost open sublist comes first, then the owner's own surroundings, then the target
    // list. Only the middle case counts towards the result of the run.
    if (state.openCount > 0) {
        Item* sublist = state.openSublists[state.openCount - 1];
        SheetList* holder = listHoldingItem(sublist);
        added = addItemToList(sheet, holder ? holder : list, nullptr, item, sublist, chain, 1);
    } else if (!state.targetList) {
        // A sublist as owner takes the item in as a child; any other owner gets it as a sibling
        // under the same parent.
        Item* parent = owner->kind == ITEM_SUBLIST ? owner : owner->parent;
        added = addItemToList(sheet, list, listBox, item, parent, chain, 1);
        if (added)
            state.result++;
    } else {
        added = addItemToList(sheet, state.targetList, state.targetListBox, item, nullptr, chain, 1);
    }
    if (!added) {
        // Passes a Cancel in the nested run on to this one, whose caller then sees the stop flag
        // and does not report an error.
        if (cancelledRun && state.stop)
            *state.stop = 1;
        cancelledRun = 0;
        return 0;
    }

    state.lastItemAdded = item;
    if (item->costVariable && hasText(item->checkExp))
        adjustLevelToCheck(item->costVariable, item);
    // The item's script is left out when the scriptRunning hook reports one in progress. Without
    // that hook nothing holds it back on this account.
    if (itemEditDlg(item) != 6 && !flagSet(item->flags1, ITEM_SCRIPTEDIT) && hasText(item->script) &&
        !(itemHooks.scriptRunning && itemHooks.scriptRunning()))
        runItemScript(sheet, item, nullptr);
    return 1;
}

// The work is done by a hook, and a rejection outweighs its return value. With no hook installed
// the result is 0 with *cancelled 0, which the caller does not take as a Cancel.
int raiseItemValue(Sheet* sheet, Item* item, int* cancelled)
{
    *cancelled = 0;
    bool rejected = false;
    bool set = itemHooks.raiseItemValue && itemHooks.raiseItemValue(sheet, listHoldingItem(item), item, &rejected);
    if (set && !rejected)
        return 1;
    *cancelled = rejected ? 1 : 0;
    return 0;
}

// --- Running a text -----------------------------------------------------------------

namespace {

// Resolves and finishes one reference. 1, 0 after an error; a nested Cancel sets the
// stop flag (then 0 is no error).
int addReference(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain,
                 std::string reference, RuleSet* rules, int forceAdd)
{
    Item* made = nullptr;
    if (!findAndMakeAutoItem(sheet, list, state, reference, &made, rules, forceAdd, 1))
        return 0;
    // Success without a new item means an existing or pending one took the reference.
    if (!made)
        return 1;
    return finishAutoItem(sheet, list, listBox, state, chain, made);
}

}   // namespace

// Walks the text once from left to right. The early ways out of the loop all lead to the end of
// the function, where the depth, the rule switch and the symbol table's context are put back, so a
// new exit must not return directly.
int addAutomaticItems(Sheet* sheet, SheetList* list, HWND listBox, Item* owner, const char* text, AddItemLink* chain,
                      int* stop)
{
    int localStop = 0;
    if (!stop)
        stop = &localStop;
    *stop = 0;
    // A run adds its items one by one: the totals take each item's share alone.
    ListTotalScope totals;
    runDepth++;
    SymbolTable* table = sheetSymbolTable(sheet);
    Item* savedContext = table ? table->itemContext : nullptr;
    if (table)
        table->itemContext = owner;
    // Done before any item is added, because the added items copy this id into autoParent and 0
    // there means none.
    if (!owner->autoId)
        owner->autoId = ++sheet->nextAutoId;

    AutoItemState state;
    state.sheet = sheet;
    state.owner = owner;
    state.text = text ? text : "";
    state.list = list;
    state.listBox = listBox;
    state.stop = stop;
    state.charge = flagSet(owner->flags1, ITEM_AUTOCHARGECOST);
    // Put back at the end, so a change to the preference during the run does not outlast it.
    state.savedRuleSwitch = appPreferences.applyRules;

    const char* pos = state.text;
    while (*pos) {
        while (*pos == ' ' || *pos == '\t' || *pos == '\r' || *pos == '\n' || *pos == ';')
            pos++;
        if (!*pos)
            break;
        // Directives are passed on even while entries are being skipped; the test of active()
        // further down concerns references only. For "?opt:Size=3;Sword" the name is "opt", the
        // delimiter ':' and the remaining text "Size=3;Sword".
        if (*pos == '?') {
            std::string name;
            const char* end = copyUntilUnescapedToString(name, pos + 1, ":;");
            trimString(name);
            char delimiter = *end;
            if (*end)
                end++;
            const char* next = runAutoItemModifier(sheet, list, listBox, state, chain, end, delimiter, name, stop);
            // A null position ends the run. It counts as an error only when the stop flag is not
            // set.
            if (!next) {
                if (!*stop)
                    state.result = -1;
                break;
            }
            pos = next;
            if (*stop)
                break;
            continue;
        }
        std::string entry;
        pos = copyUntilUnescapedToString(entry, pos, ";");
        if (*pos)
            pos++;
        trimString(entry);
        // Skipped entries are dropped before the substitutions, so their expressions are neither
        // evaluated nor able to raise a message.
        if (entry.empty() || !state.active())
            continue;
        // Expressions go first here, the reverse of readAutoArgument, so backquoted names in an
        // expression's result are replaced as well.
        substituteAutoExpressions(state, entry);
        substitutePendingValues(state, entry);
        bool noDuplicates = flagSet(owner->flags2, ITEM2_NOAUTODUP);
        bool forceAdd = false, addToValue = false;
        std::string reference = parseReferencePrefix(entry.c_str(), &noDuplicates, &forceAdd, &addToValue);

        // With a repeat of 3 the same reference is resolved and finished three times, each from a
        // fresh copy of its text. A failure ends the repeats but, without a Cancel, not the run.
        if (state.repeat > 0) {
            std::unique_ptr<RuleSet> rules;
            if (appPreferences.applyRules)
                rules = getSheetRuleSet(sheet, choiceCategoryName(state).c_str());
            for (int i = 0; i < state.repeat; i++)
                if (!addReference(sheet, list, listBox, state, chain, reference, rules.get(), 0))
                    break;
            // The random switch and the count hold for one entry and are reset here, also after a
            // failure.
            state.random = false;
            state.repeat = 0;
            if (*stop)
                break;
            continue;
        }

        // Only a '+' reference looks for the item on the list.
        Item* existing = addToValue ? findItem(state.searchList()->items, referenceItemName(reference).c_str(), 1)
                                    : nullptr;
        // An item found this way is not added again, even if its value could not be raised; one
        // without a cost formula stays as it is. Only a refusal by the user ends the run.
        if (existing) {
            int cancelled = 0;
            if (hasText(getCostFormula(existing)) && !raiseItemValue(sheet, existing, &cancelled) && cancelled) {
                *stop = 1;
                break;
            }
            continue;
        }
        if (!addReference(sheet, list, listBox, state, chain, reference, nullptr, forceAdd)) {
            if (!*stop)
                state.result = -1;
            break;
        }
    }

    // Left for finishAutoItem of the enclosing run, which reads it once the insertion that started
    // this run has failed.
    if (*stop)
        cancelledRun = 1;
    runDepth--;
    appPreferences.applyRules = state.savedRuleSwitch;
    if (table)
        table->itemContext = savedContext;
    return state.result;
}
