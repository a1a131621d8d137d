/*
 * Carries out the statements that add, change, edit and delete items on a sheet. A handler starts
 * after its keyword, reads and expands its arguments, changes the item and returns the position
 * after the statement, or null to stop. The handlers are tied together by scriptRun.lastItemAdded:
 * adding an item sets it, and the option, edit, exclude and automatic-item statements work on it.
 * An item's adjustments must come off the sheet before its options change and go on again
 * afterwards, mostly through setItemLevelText, which also recomputes cost, value and totals.
 */
#include "script/itemstatements.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "items/autoitems.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/optionadjust.h"
#include "items/optiondefs.h"
#include "items/optionstep.h"
#include "items/scriptedit.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/convertmarks.h"
#include "script/debughooks.h"
#include "script/declarations.h"
#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/otherstatements.h"
#include "script/scriptexpand.h"
#include "script/scriptlists.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/sheetcopy.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"

namespace {

constexpr int kValueCapacity = 257;   // an `add` value: 256 characters
constexpr int kNameCapacity = 129;    // names of set and edititem: 128
// Bounds a scan into a ScriptBuffer, so it must not exceed ScriptBuffer::capacity.
constexpr int kAutoTextCapacity = 5001;
// Room for one flag word of addautoitems with the blanks around it, 65 characters in all.
constexpr int kFlagCapacity = 66;

const char* nameOf(const Item* item) { return item && item->name ? item->name : ""; }

// Replaces an owned text with a copy of another (null clears it); false when out of
// memory, the old text then kept.
bool replaceText(char** slot, const char* text)
{
    // Copying before freeing lets `text` point into the string the slot already owns.
    char* copy = nullptr;
    if (text && !(copy = _strdup(text)))
        return false;
    free(*slot);
    *slot = copy;
    return true;
}

// The item's adjustments come off while its options change; afterwards setting its value
// puts them on again. An item whose value was never bound has none on the sheet.
void takeAdjustmentsOff(Sheet* sheet, SheetList* list, Item* item)
{
    if (!(item->flags2 & ITEM2_VALUE_BOUND))
        return;
    // The fourth argument of adjustItem is 0 to take the adjustments off and 1 to put them on. The
    // call needs the level result and cost they were put on with, so it comes before the item is
    // changed.
    adjustItem(sheet, list, item, 0, &item->levelResult, item->totalCost, 0);
    // With the bit cleared, a second call does nothing instead of taking the same adjustments off
    // twice.
    item->flags2 &= ~ITEM2_VALUE_BOUND;
}

// The next statement's keyword without taking it: the position before it comes back with
// the script position as it was.
int peekStatement(const char* pos, char* buffer, int capacity, const char** after)
{
    ScriptPosition saved = scriptPosition;
    int code;
    *after = readToken(pos, buffer, capacity, &code);
    if (!*after)
        return -1;
    // For the three option keywords the script position stays behind the keyword, because the
    // caller goes on from *after. For other codes the caller goes on from its own `pos`, and the
    // position has to agree with that. The keyword's text is left in the buffer for error
    // messages.
    if (code != CMD_OPTION && code != CMD_ADDOPTION && code != CMD_OPTQUALIFIER)
        scriptPosition = saved;
    return code;
}

// The item a deleteoption or deleteitem works on: the last item added, else the current
// item while the script works on one sheet.
Item* chosenItem(Sheet* source, Sheet* destination)
{
    if (scriptRun.lastItemAdded)
        return scriptRun.lastItemAdded;
    // With two sheets in play the current item may belong to the source, so it is not offered for
    // deletion.
    return source == destination ? scriptPosition.item : nullptr;
}

const char* skipOptionalSemicolon(const char* pos)
{
    // Without a ';' the original position comes back, blanks included, so the next statement is
    // read as if nothing had been looked at.
    const char* after = skipScriptSpace(pos);
    return *after == ';' ? after + 1 : pos;
}

// Sets one option's value from a statement's text.
bool assignStatementValue(Sheet* sheet, Item* item, OptionLeaf* option, const std::string& text)
{
    // An option whose present value begins with "?*" takes a shown text and a value, split at the
    // first comma: "Large, 4, 5" gives the display "Large" and the value "4, 5". Without a comma
    // the same text serves as both.
    if (option->value && strncmp(option->value, "?*", 2) == 0) {
        size_t comma = text.find(',');
        if (comma != std::string::npos) {
            std::string display = trimmedText(text.substr(0, comma));
            std::string value = trimmedText(text.substr(comma + 1));
            return assignOptionValue(sheet, item, option, display.c_str(), value.c_str()) != 0;
        }
    }
    return assignOptionValue(sheet, item, option, text.c_str(), text.c_str()) != 0;
}

int optionPlace(const Item* item, const OptionLeaf* option)
{
    // Counted from 0. An option that is not in the chain gives the number of options.
    int place = 0;
    for (const OptionLeaf* at = item->options; at && at != option; at = at->next)
        place++;
    return place;
}

// The option an option statement names: an existing one for `option` (passing over those
// a conversion set already), else a new copy of its definition appended to the item.
OptionLeaf* findOrAddOption(Sheet* sheet, Item* item, bool always, std::string definitionName,
                            const std::string& itemName)
{
    if (!always) {
        // During a conversion, two statements with the same name reach two options of that name:
        // the first option is flagged by runOneOption, so the second statement passes over it.
        // When those of that name are used up, a new one is appended.
        bool passSet = !scriptRun.scriptMode && scriptRun.autoconversion;
        for (OptionLeaf* option = item->options; option; option = option->next)
            if (option->name && lstrcmpiA(option->name, itemName.c_str()) == 0 &&
                !(passSet && (option->flags & optionSetByScriptFlag)))
                return option;
    }
    std::string folded = definitionName;
    // Scripts write a double quote inside a name as two single ones. The search resumes behind the
    // inserted quote, so ''A'' becomes "A".
    for (size_t at = folded.find("''"); at != std::string::npos; at = folded.find("''", at + 1))
        folded.replace(at, 2, "\"");
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    OptionDef* def = gs ? findOptionDef(gs->optionDefs, folded.c_str()) : nullptr;
    if (!def) {
        reportScriptError("Cannot find option %s in data sheet", folded.c_str());
        return nullptr;
    }
    // The item gets its own copy, so later changes do not reach the definition, which other items
    // share.
    OptionLeaf* option = copyOptionDef(&def->leaf);
    if (!option)
        return nullptr;
    if (lstrcmpiA(itemName.c_str(), definitionName.c_str()) != 0) {
        std::string shown = itemName;
        for (size_t at = shown.find("''"); at != std::string::npos; at = shown.find("''", at + 1))
            shown.replace(at, 2, "\"");
        // The order matters: the definition's name must be saved as `original` before `name` is
        // overwritten. The option is not linked to the item yet, so on failure it has to be freed
        // here.
        if (!replaceText(&option->original, option->name) || !replaceText(&option->name, shown.c_str())) {
            freeOptionLeaf(option);
            showOutOfMemory();
            return nullptr;
        }
    }
    // Walking to the last link covers an empty chain too and keeps the options in the order in
    // which the script added them.
    OptionLeaf** tail = &item->options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
    markSheetModified(sheet, 1);
    return option;
}

// One option or addoption statement of a chain, from after its keyword; the option it
// set, or null after a report.
OptionLeaf* runOneOption(bool always, Item* item, SymbolTable* table, Sheet* source, Sheet* destination,
                         const char*& pos, char* buffer, int capacity)
{
    // `pos` is the caller's own variable and moves forward as text is consumed, so the chain goes
    // on from where this option ended.
    Sheet* sheet = item->sheet ? item->sheet : destination;
    char found = 0;
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";=", &found, true);
    if (!pos)
        return nullptr;
    // Copied out because the same buffer receives the value expression below.
    std::string text = buffer;
    std::string definitionName = text, itemName;
    size_t open = text.find('[');
    // The first '[' and the last ']' are paired, so a new name may hold brackets itself. "Reach
    // [Long]" looks up the definition Reach and calls the item's option Long.
    if (open != std::string::npos) {
        size_t close = text.rfind(']');
        if (close == std::string::npos || close < open) {
            reportScriptError("Missing ']' in new option name");
            return nullptr;
        }
        itemName = trimmedText(text.substr(open + 1, close - open - 1));
        definitionName = trimmedText(text.substr(0, open));
    } else {
        definitionName = trimmedText(text);
        itemName = definitionName;
    }
    OptionLeaf* option = findOrAddOption(sheet, item, always, definitionName, itemName);
    if (!option)
        return nullptr;
    // Set even when no value follows, so a conversion counts the option as used.
    option->flags |= optionSetByScriptFlag;
    if (found == '=') {
        pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";", nullptr, false);
        if (!pos)
            return nullptr;
        ExprValue value{};
        if (!evaluateForCurrentItem(table, buffer, value, "Bad expression in option: %s."))
            return nullptr;
        std::string assigned = scriptValueText(value);
        // The old share must be read before the assignment replaces the text. A missing value
        // counts as 0.
        int oldShare = option->value ? atoi(option->value) : 0;
        if (!assignStatementValue(sheet, item, option, assigned)) {
            showOutOfMemory();
            return nullptr;
        }
        int newShare = option->value ? atoi(option->value) : 0;
        // These two kinds hold a share of the item's level or cost, and the distribution is told
        // the remainder before and after. With a total of 10 and a share going from 2 to 5,
        // distAdj gets 8 and 5.
        if (option->kind == OPT_ADJDISTLEVEL || option->kind == OPT_ADJDISTCOST) {
            int total = option->kind == OPT_ADJDISTLEVEL ? valueToInt(item->levelResult) : (int)item->totalCost;
            distAdj(nullptr, option->kind, item, optionPlace(item, option), total - oldShare, total - newShare);
        }
        markSheetModified(sheet, 1);
    }
    // Options that depend on this one are brought up to date whether or not a value was given; a
    // failure there ends the chain although the option itself is set.
    if (!refreshDependentOptions(sheet, item, option))
        return nullptr;
    return option;
}

// The attribute table of `set`; false for a name it does not hold.
bool setItemAttribute(Sheet* destination, Item* item, const char* attribute, const ExprValue& value,
                      const std::string& text, bool& failed)
{
    // Attribute names are compared without regard to case. The result tells whether the name is
    // known; a known attribute that could not be set returns true with `failed` set.
    auto is = [&](const char* name) { return lstrcmpiA(attribute, name) == 0; };
    SheetList* list = listHoldingItem(item);
    // Passing the item's own level leaves the text alone and just reruns modifiers, cost, value
    // and totals.
    auto recompute = [&]() { setItemLevelText(destination, list, item, item->level, 1, 1); };
    if (is("level")) {
        setItemLevelText(destination, list, item, text.c_str(), 1, 0);
    } else if (is("cost")) {
        item->cost = valueToDouble(value);
        recompute();
    } else if (is("class")) {
        if (!replaceText(&item->className, text.c_str())) {
            showOutOfMemory();
            failed = true;
            return true;
        }
        recompute();
    } else if (is("default")) {
        // An item without a default accepts the statement and stays as it is.
        if (!item->defaultValue)
            return true;
        // A real number is tested as a real, so a fraction such as 0.5 turns the default on.
        bool on = value.type == EXPR_REAL ? value.real != 0.0 : valueToInt(value) != 0;
        bool baseable = (item->flags2 & ITEM2_DEFBASEABLE) != 0;
        // Items marked ITEM2_DEFBASEABLE keep the state in flags2 as ITEM2_DEFBASED, the others in
        // flags1 as ITEM_USEDEFAULT. Reference and bit must be picked by the same test.
        DWORD& flags = baseable ? item->flags2 : item->flags1;
        DWORD bit = baseable ? DWORD(ITEM2_DEFBASED) : DWORD(ITEM_USEDEFAULT);
        flags = on ? (flags | bit) : (flags & ~bit);
        // Switching the default can change which levels are acceptable, so one is searched for
        // after the flag is set. The text is replaced just when the number differs.
        int level = 0;
        if (findAcceptableLevel(destination, item, &level)) {
            std::string levelText = std::to_string(level);
            if (!item->level || levelText != item->level) {
                if (!replaceText(&item->level, levelText.c_str())) {
                    reportScriptError("Out of memory duplicating new level in set: %s", levelText.c_str());
                    failed = true;
                    return true;
                }
            }
        }
        recompute();
    } else if (is("name")) {
        // Adjustments that are on the sheet come off under the old name and go on under the new
        // one. They go on again even when the copy failed, because the item then still has its old
        // name and stays bound.
        bool bound = (item->flags2 & ITEM2_VALUE_BOUND) != 0;
        if (bound)
            adjustItem(destination, list, item, 0, &item->levelResult, item->totalCost, 0);
        bool copied = replaceText(&item->name, text.c_str());
        if (bound)
            adjustItem(destination, list, item, 1, &item->levelResult, item->totalCost, 0);
        if (!copied) {
            reportScriptError("Out of memory duplicating name in set: %s", text.c_str());
            failed = true;
        }
    } else if (is("alias")) {
        if (!replaceText(&item->alias, text.c_str())) {
            reportScriptError("Out of memory duplicating alias in set: %s", text.c_str());
            failed = true;
        }
    } else if (is("origname")) {
        if (!replaceText(&item->original, text.c_str())) {
            reportScriptError("Out of memory duplicating name in set: %s", text.c_str());
            failed = true;
        }
    } else if (is("autoParent")) {
        // Here and for autoID, a value that is not an integer is ignored without a report.
        if (value.type == EXPR_INTEGER)
            item->autoParent = value.integer;
    } else if (is("autoID")) {
        if (value.type == EXPR_INTEGER)
            item->autoId = value.integer;
    } else if (is("notes")) {
        // A value that is no string leaves the notes alone without a report, while varname below
        // rejects it.
        if (value.type == EXPR_STRING && !replaceText(&item->notes, text.c_str())) {
            reportScriptError("Out of memory setting item notes");
            failed = true;
        }
    } else if (is("varname")) {
        if (value.type != EXPR_STRING) {
            reportScriptError("String required for set varname");
            failed = true;
            return true;
        }
        // The variables are released while the item still carries the name they belong to. Setting
        // the value afterwards brings the item up to date under the new name.
        releaseItemVariables(destination, item);
        if (!replaceText(&item->varName, text.c_str())) {
            reportScriptError("Out of memory setting varname");
            failed = true;
            return true;
        }
        if (SheetList* parent = findParentList(item))
            setItemLevelText(destination, parent, item, item->level, 1, 1);
        else
            failed = true;
    } else if (is("req")) {
        // Just the text is stored; neither the level nor the cost is recomputed.
        if (value.type == EXPR_STRING && !replaceText(&item->prereq, text.c_str())) {
            reportScriptError("Out of memory setting req");
            failed = true;
        }
    } else if (is("uniquevar")) {
        if (valueToInt(value) != 0)
            item->flags1 |= ITEM_UNIQUEVAR;
        else
            item->flags1 &= ~ITEM_UNIQUEVAR;
    } else {
        return false;
    }
    return true;
}

// The switches of `set` that are no item attributes; false for other names.
bool setSwitch(SymbolTable* table, Sheet* source, Sheet* destination, const char* name, const char*& pos, char* buffer,
               int capacity)
{
    // True means the name was one of these switches, even if reading or evaluating its value
    // failed; `pos` is null then. False is returned before any text is consumed, so executeSet can
    // read the expression itself.
    bool constCost = lstrcmpiA(name, "constcost") == 0;
    bool checkRequirements = lstrcmpiA(name, "$@@checkrequirements") == 0;
    bool rules = lstrcmpiA(name, "$@@applyrules") == 0;
    bool dataSheets = lstrcmpiA(name, "defaultdatasheet") == 0;
    if (!constCost && !checkRequirements && !rules && !dataSheets)
        return false;
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";", nullptr, false);
    if (!pos)
        return true;
    ExprValue value{};
    if (!evaluateForCurrentItem(table, buffer, value, "Error in item expression: %s")) {
        pos = nullptr;
        return true;
    }
    if (dataSheets) {
        std::string names = scriptValueText(value);
        // The new names replace the earlier preferences and do not add to them. An empty list
        // therefore leaves none.
        clearPreferredDataSheets();
        GameSystem* gs = destination ? destination->gameSystem : nullptr;
        if (!gs)
            return true;
        size_t start = 0;
        // Splits at commas and keeps the written order as the order of preference. Blank parts and
        // names without a matching data sheet are passed over, and the bound includes the end so
        // that a trailing comma yields one last blank part.
        while (start <= names.size()) {
            size_t comma = names.find(',', start);
            std::string one = trimmedText(
                names.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            for (DataFileEntry* entry = gs->dataSheets; entry && !one.empty(); entry = entry->next)
                if (lstrcmpiA(entry->fileName, one.c_str()) == 0) {
                    addPreferredDataSheet(entry->dataSheetId);
                    break;
                }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return true;
    }
    bool on = isScriptTrue(value);
    // constcost belongs to the destination sheet and has no effect without one. The other two are
    // not tied to a sheet: one goes through a hook, the other changes an application preference.
    if (constCost && destination)
        destination->flags2 = on ? (destination->flags2 | SHEET2_CONSTCOST) : (destination->flags2 & ~SHEET2_CONSTCOST);
    else if (checkRequirements)
        scriptHooks.setCheckRequirements(on);
    else if (rules)
        appPreferences.applyRules = on ? 1 : 0;
    return true;
}

}   // namespace

// The common way to give an item a level and bring everything that depends on it up to date.
// `level` may be the item's own text, which means a recomputation with the level unchanged.
bool setItemLevelText(Sheet* sheet, SheetList* list, Item* item, const char* level, int adjust, int validate)
{
    if (!item || !item->sheet)
        return false;
    if (!sheet)
        sheet = item->sheet;
    // The pointer test catches the item's own text and two nulls, and strcmp catches equal copies;
    // the text is copied just when it really changes.
    if (level != item->level && !(level && item->level && strcmp(level, item->level) == 0)) {
        if (!replaceText(&item->level, level)) {
            reportScriptError("Error copying expression for %s", nameOf(item));
            return false;
        }
    }
    // The flag marks the item as being valued during the steps below. Nothing returns before it is
    // cleared, and an early return added here would leave it set.
    item->flags1 |= ITEM_SETTING_VALUE;
    // Modifiers and total cost are brought up to date before the value is set, and the totals
    // follow last, when the item's own figures are settled. These steps run even if setItemValue
    // fails; the result just reports it.
    computeItemModifiers(item);
    computeItemTotalCost(item);
    int set = setItemValue(sheet, list, item, item->level, adjust, validate);
    item->levelValue = valueToDouble(item->levelResult);
    item->flags1 &= ~ITEM_SETTING_VALUE;
    updateItemTotals(item);
    return set != 0;
}

const char* executeAddItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity, bool runAutomatic)
{
    // The reference has the form list:category.item[new name], and all but the item may be
    // missing. "Gear:Weapons.Sword[Old Blade]=3" gives the list Gear, the category Weapons, the
    // pattern Sword, the name Old Blade and the value 3. Without a period the list must come from
    // scriptRun.destinationList.
    char found = 0;
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";=", &found, true);
    if (!pos)
        return nullptr;
    std::string reference = buffer;
    std::string newName;
    size_t open = reference.find('[');
    if (open != std::string::npos) {
        size_t close = reference.rfind(']');
        if (close == std::string::npos || close < open) {
            reportScriptError("Missing ']' in new name");
            return nullptr;
        }
        newName = trimmedText(reference.substr(open + 1, close - open - 1));
        // The bracketed name is cut off before the period is searched for, so a period inside it
        // is not taken for the one between list and item.
        reference.resize(open);
    }
    std::string listName, itemName;
    SheetList* list = nullptr;
    DlgItem* field = nullptr;
    size_t period = reference.find('.');
    if (period != std::string::npos) {
        listName = reference.substr(0, period);
        itemName = reference.substr(period + 1);
    } else {
        if (!scriptRun.destinationList) {
            reportScriptError("Period missing between list and item names");
            return nullptr;
        }
        list = scriptRun.destinationList;
        itemName = reference;
    }
    itemName = trimmedText(itemName);
    if (newName.empty())
        newName = itemName;
    for (size_t at = newName.find("''"); at != std::string::npos; at = newName.find("''", at + 1))
        newName.replace(at, 2, "\"");

    std::string categoryName;
    if (!list) {
        size_t colon = listName.find(':');
        if (colon != std::string::npos) {
            categoryName = trimmedText(listName.substr(colon + 1));
            listName.resize(colon);
        }
        listName = trimmedText(listName);
        list = findScriptList(destination, listName.c_str(), &field);
        if (!list) {
            reportScriptError("'%s' is not a list name.", listName.c_str());
            return nullptr;
        }
    }
    // Without a category in the statement, the list's own category name applies, and failing that
    // the name of the list.
    if (categoryName.empty())
        categoryName = list->categoryName[0] ? list->categoryName : list->name;
    // A limit of 0 means none. Just the list's direct items count, not members of sublists: with a
    // limit of 3, a list of three refuses the next one.
    if (list->maxItems != 0) {
        int count = 0;
        for (Item* at = list->items; at; at = at->next)
            count++;
        if (count >= list->maxItems) {
            reportScriptError("The script attempted to add too many items to the list '%s'. The limit is %d.",
                              list->name, (int)list->maxItems);
            return nullptr;
        }
    }
    Category* category = findSheetCategory(destination, categoryName.c_str());
    if (!category) {
        reportScriptError("Can't find data sheet list %s for %s.", categoryName.c_str(), list->name);
        return nullptr;
    }

    bool hasValue = found == '=';
    std::string valueText;
    // Starts as a plain integer so that the guard below has a valid value to free when the
    // statement assigns none.
    ExprValue assigned = makeIntegerValue(0);
    if (hasValue) {
        // The expression gets its own buffer because evaluateAssignedValue works in the shared
        // one.
        char value[kValueCapacity];
        pos = readExpandedText(table, source, destination, pos, value, sizeof value, ";", nullptr, false);
        if (!pos)
            return nullptr;
        if (!evaluateAssignedValue(table, source, destination, value, assigned, buffer, capacity))
            return nullptr;
        valueText = scriptValueText(assigned);
    }
    // Holds a reference, so the value is freed on each later return, after the code below has
    // finished with it.
    struct OwnedAssigned {
        ExprValue& value;
        ~OwnedAssigned() { freeValue(value); }
    } ownedAssigned{assigned};

    Item* item = nullptr;
    if (Item* pattern = findDataSheetItem(category, itemName.c_str())) {
        // A pattern may be named by an item reference. That text is no use as a name, so the
        // pattern's own name takes its place.
        if (parseItemPointer(newName.c_str()))
            newName = nameOf(pattern);
        // A sublist is copied with its members and keeps its own name, since the new name is
        // passed just for single items.
        item = pattern->kind == ITEM_SUBLIST ? copySublist(pattern, 1) : copyItem(pattern, newName.c_str(), nullptr);
        if (!item) {
            reportScriptError("Couldn't duplicate pattern item %s", itemName.c_str());
            return nullptr;
        }
    } else {
        // A missing pattern does not have to end the script: unless the user cancels, an ordinary
        // item with just the name is added instead.
        if (reportScriptError("Can't find '%s' in list %s.", itemName.c_str(), categoryName.c_str()) == IDCANCEL)
            return nullptr;
        item = newItem(ITEM_ORDINARY);
        if (!item || !dupOptionalText(&item->name, newName.c_str())) {
            freeItem(item, 1);
            showOutOfMemory();
            return nullptr;
        }
    }
    // The fields that tie an item to its place are set anew, because a copy may carry those of its
    // pattern. A member of a sublist has a parent and a null list, which is what findParentList
    // relies on when it climbs.
    item->sheet = destination;
    item->parent = scriptRun.destinationSublist;
    item->list = scriptRun.destinationSublist ? nullptr : list;
    item->next = nullptr;
    item->position = 0;
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    item->listBox = nullptr;
    item->row = -1;
    // The new item has put nothing on the sheet yet; with this bit left over, adjustments would be
    // taken off that were never on.
    item->flags2 &= ~ITEM2_VALUE_BOUND;
    if (lstrcmpiA(categoryName.c_str(), list->name) != 0 && !replaceText(&item->origCat, categoryName.c_str())) {
        freeItem(item, 1);
        showOutOfMemory();
        return nullptr;
    }

    double valueNumber = 0;
    if (hasValue) {
        valueNumber = valueToDouble(assigned);
        // A string can be a key in the item's lookup array. With "$low;1;high;5" the value "high"
        // becomes 5; if the key is not found, the text stays as written.
        if (item->lookupArray && assigned.type == EXPR_STRING) {
            ExprValue translated = makeIntegerValue(0);
            if (lookupArrayValue(item, valueText.c_str(), &translated) == 1) {
                valueText = scriptValueText(translated);
                valueNumber = valueToDouble(translated);
            }
            freeValue(translated);
        }
        item->levelValue = valueNumber;
    } else if (item->level && *item->level) {
        // Without an assigned value the copied level gives a first number. If it fails the item's
        // check, an acceptable level replaces both the number and the text.
        ExprValue level{};
        if (parseItemExp(destination->symbols, item, nullptr, item->level, &level) == 0) {
            item->levelValue = valueToDouble(level);
            int acceptable = 0;
            if (checkItemValue(destination, item, item->level, nullptr) == 0 &&
                findAcceptableLevel(destination, item, &acceptable)) {
                item->levelValue = acceptable;
                if (!replaceText(&item->level, std::to_string(acceptable).c_str())) {
                    freeItem(item, 1);
                    showOutOfMemory();
                    return nullptr;
                }
            }
        }
    }

    HWND listBox = list == scriptRun.destinationList ? scriptRun.destinationListBox : scriptListBox(list, field);
    // Up to here a failure has to free the item. Once it is in the list, the later failures just
    // return and leave it there.
    if (!addItemToList(destination, list, listBox, item, scriptRun.destinationSublist, nullptr, runAutomatic ? 1 : 0))
        return nullptr;
    markSheetModified(destination, 1);
    // From here on the following option, set $@ and delete statements reach this item, and it
    // counts as writable whatever item was read-only before.
    scriptRun.lastItemAdded = item;
    scriptRun.currentItemReadOnly = false;

    // The item is valued twice: here with the level it was created with, and again below once the
    // assigned or acceptable level is in place.
    setItemLevelText(destination, list, item, item->level, 1, 1);
    if (hasValue && !replaceText(&item->level, valueText.c_str())) {
        showOutOfMemory();
        return nullptr;
    }
    bool search = false;
    if (hasValue) {
        // What an assigned value means depends on the item. With a variable name or a formula it
        // is the level; otherwise it is the cost, so "=3" sets the cost to 3 and clears the level
        // text.
        if ((item->varName && *item->varName) || (item->formula && *item->formula)) {
            search = item->checkExp && *item->checkExp && checkItemValue(destination, item, item->level, nullptr) == 0;
        } else {
            item->cost = valueNumber;
            replaceText(&item->level, nullptr);
        }
    } else {
        // Without a value, a level is searched for just when the item has a check but no level
        // text.
        search = item->checkExp && *item->checkExp && !(item->level && *item->level);
    }
    int acceptable = 0;
    if (search && findAcceptableLevel(destination, item, &acceptable)) {
        item->levelValue = acceptable;
        if (!replaceText(&item->level, std::to_string(acceptable).c_str())) {
            showOutOfMemory();
            return nullptr;
        }
    }

    setItemLevelText(destination, list, item, item->level, 1, 1);
    const char* after;
    // Options written directly after the item belong to it, so the chain runs before this
    // statement returns. Other statements are left unread, and `pos` still points before them.
    int code = peekStatement(pos, buffer, capacity, &after);
    if (code < 0)
        return nullptr;
    if (code == CMD_OPTION || code == CMD_ADDOPTION) {
        traceScriptLine(scriptPosition.file, scriptPosition.line);
        return runOptionChain(code, item, table, source, destination, after, buffer, capacity);
    }
    // A qualifier needs an option in front of it, and none has been read yet.
    if (code == CMD_OPTQUALIFIER) {
        reportScriptError("Unknown command: %s", buffer);
        return nullptr;
    }
    return pos;
}

const char* runOptionChain(int code, Item* item, SymbolTable* table, Sheet* source, Sheet* destination, const char* pos,
                           char* buffer, int capacity)
{
    // Refused before anything is touched, so a read-only item keeps its adjustments.
    if (refuseReadOnlyItem())
        return nullptr;
    SheetList* list = listHoldingItem(item);
    Sheet* sheet = item->sheet ? item->sheet : destination;
    // Done once for the whole chain; while it runs, the item's adjustments are off the sheet, and
    // the setItemLevelText call at the end puts them back.
    takeAdjustmentsOff(sheet, list, item);
    bool first = true;
    for (;;) {
        // The first keyword is skipped because executeAddItem has traced it before calling; later
        // ones are traced as they are taken.
        if (!first)
            traceScriptLine(scriptPosition.file, scriptPosition.line);
        first = false;
        OptionLeaf* option = runOneOption(code == CMD_ADDOPTION, item, table, source, destination, pos, buffer,
                                          capacity);
        if (!option)
            return nullptr;
        const char* after;
        code = peekStatement(pos, buffer, capacity, &after);
        if (code < 0)
            return nullptr;
        // A qualifier belongs to the option just set. There can be one per option, so a second in
        // a row is reported as an unknown command.
        if (code == CMD_OPTQUALIFIER) {
            traceScriptLine(scriptPosition.file, scriptPosition.line);
            pos = readExpandedText(table, source, destination, after, buffer, capacity, ";", nullptr, false);
            if (!pos)
                return nullptr;
            ExprValue value{};
            if (!evaluateForCurrentItem(table, buffer, value, "Bad expression in optqualifier: %s."))
                return nullptr;
            if (!replaceText(&option->qual, scriptValueText(value).c_str())) {
                showOutOfMemory();
                return nullptr;
            }
            code = peekStatement(pos, buffer, capacity, &after);
            if (code < 0)
                return nullptr;
            if (code == CMD_OPTQUALIFIER) {
                reportScriptError("Unknown command: %s", buffer);
                return nullptr;
            }
        }
        if (code == CMD_OPTION || code == CMD_ADDOPTION) {
            pos = after;
            continue;
        }
        // Adjustments come back on as the value is set.
        setItemLevelText(sheet, list, item, item->level, 1, 1);
        redrawListItem(item);
        // `pos` and not `after`: the statement that ended the chain has been looked at but is
        // still to be run.
        return pos;
    }
}

const char* executeOptionStatement(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                   int capacity, int code)
{
    // A statement standing apart from its add still works on the last item added, not on the
    // current one. When just a current item exists, the report gives its name.
    Item* item = scriptRun.lastItemAdded;
    if (!item) {
        if (scriptPosition.item)
            reportScriptError("No current item for option (processing %s)", nameOf(scriptPosition.item));
        else
            reportScriptError("No current item for option");
        return nullptr;
    }
    return runOptionChain(code, item, table, source, destination, pos, buffer, capacity);
}

const char* executeOptionData(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity, int code)
{
    // Serves three keywords that differ by `code`: one stores the option's category, one its item
    // reference, and one switches its printing. They share the reading of "name = expression".
    Item* item = scriptRun.lastItemAdded;
    if (!item) {
        reportScriptError("Cannot set option data: there is no current item.");
        return nullptr;
    }
    char found = 0;
    pos = scanToTerminator(pos, buffer, capacity, ";=", &found);
    if (!pos)
        return nullptr;
    if (found != '=') {
        reportScriptError("'=' missing for setting option data.");
        return nullptr;
    }
    if (!unquoteName(buffer) || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    // The name is kept apart because the expression is read into the same buffer.
    std::string name = trimmedText(buffer);
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";", nullptr, false);
    if (!pos)
        return nullptr;
    ExprValue value{};
    if (!evaluateForCurrentItem(table, buffer, value, "Bad expression in optioncategory: %s."))
        return nullptr;
    OptionLeaf* option = findItemOption(item, name.c_str());
    if (!option) {
        reportScriptError("optioncategory: cannot find option named %s", name.c_str());
        return nullptr;
    }
    std::string text = scriptValueText(value);
    if (code == CMD_OPTIONDISPLAYOUTPUT) {
        // The option is printed unless the value is 0.
        if (valueToInt(value) != 0)
            option->flags &= ~OPT_NOPRINT;
        else
            option->flags |= OPT_NOPRINT;
    } else if (!replaceText(code == CMD_OPTIONCATEGORY ? &option->cat : &option->itemRef, text.c_str())) {
        showOutOfMemory();
        return nullptr;
    }
    // Just the item reference makes the item's value be worked out again; category and printing
    // are stored without that.
    if (code == CMD_OPTIONITEMREF)
        setItemLevelText(item->sheet, listHoldingItem(item), item, item->level, 1, 0);
    markSheetModified(item->sheet, 1);
    return pos;
}

const char* executeDeleteOption(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity)
{
    if (refuseReadOnlyItem())
        return nullptr;
    Item* item = chosenItem(source, destination);
    if (!item) {
        reportScriptError("No current item for deleteoption.");
        return nullptr;
    }
    // Refused while an option is being processed, since the statement could free the very option
    // in use.
    if (scriptPosition.option) {
        reportScriptError("Deleteoption cannot occur inside options command.");
        return nullptr;
    }
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";=", nullptr, true);
    if (!pos)
        return nullptr;
    std::string name = trimmedText(buffer);
    // Walking by the address of the link lets the first option be unhooked the same way as a later
    // one. The first match by name or alias is taken.
    OptionLeaf** link = &item->options;
    while (*link && !(((*link)->name && lstrcmpiA((*link)->name, name.c_str()) == 0) ||
                      ((*link)->alias && lstrcmpiA((*link)->alias, name.c_str()) == 0)))
        link = &(*link)->next;
    OptionLeaf* option = *link;
    if (!option) {
        reportScriptError("Option %s not found on item %s", name.c_str(), nameOf(item));
        return nullptr;
    }
    // Tested before the first change, so a refusal leaves the item and its adjustments whole.
    if (!isOptionKind(option->kind)) {
        showMessage("Missing case in delOpt");
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    // The adjustments come off with the option and go on again without it, together
    // with the list's bonuses, which may follow the item's cost.
    SheetList* list = listHoldingItem(item);
    // Remembered once so that the adjustments go back on exactly when they were taken off.
    bool bound = (item->flags2 & ITEM2_VALUE_BOUND) != 0;
    if (bound)
        adjustItem(item->sheet, list, item, 0, &item->levelResult, item->totalCost, 0);
    *link = option->next;
    option->next = nullptr;
    // The removed option is already out of the chain but still alive, because the refresh is told
    // which one went; it can be freed just after that. A failure is kept for the return value, so
    // the item is still recomputed and readjusted first.
    bool refreshed = refreshDependentOptions(item->sheet ? item->sheet : destination, item, option) != 0;
    freeOptionLeaf(option);
    // The cost has to be worked out without the option before the adjustments go on again, as
    // adjustItem is given that total.
    computeItemModifiers(item);
    computeItemTotalCost(item);
    if (bound)
        adjustItem(item->sheet, list, item, 1, &item->levelResult, item->totalCost, 0);
    updateItemTotals(item);
    markSheetModified(item->sheet, 1);
    redrawListItem(item);
    return refreshed ? pos : nullptr;
}

const char* executeDeleteItem(SymbolTable*, Sheet* source, Sheet* destination, const char* pos, char*, int)
{
    if (refuseReadOnlyItem())
        return nullptr;
    Item* item = chosenItem(source, destination);
    // The item open in an edit is not removed under the editor. The request is noted in
    // scriptEdit, and the statement counts as done.
    if (item && item == scriptEdit.item) {
        scriptEdit.deleteRequested = true;
        return skipOptionalSemicolon(pos);
    }
    if (!item) {
        reportScriptError("No item to delete");
        return nullptr;
    }
    // A running foreach has already stored its next item. If that is the one going away, the loop
    // is moved on to its successor before the item is gone.
    if (scriptRun.foreachNextItem == item)
        scriptRun.foreachNextItem = item->next;
    if (item->sheet != destination) {
        reportScriptError("May delete only items that have been added.");
        return nullptr;
    }
    SheetList* parent = findParentList(item);
    if (!parent)
        return nullptr;
    DlgItem* field = nullptr;
    // The parent list is looked up again by name in the destination to learn which dialog field,
    // if any, shows it; the list box depends on that.
    SheetList* list = findScriptList(destination, parent->name, &field);
    if (!list) {
        reportScriptError("'%s' is not a list name.", parent->name);
        return nullptr;
    }
    // Noted before the deletion, while the item still exists, so that the script position is not
    // left pointing at a removed item.
    bool wasCurrent = scriptPosition.item == item;
    HWND listBox = item->listBox ? item->listBox : scriptListBox(list, field);
    if (!deleteListItem(destination, list, listBox, item->row, item, nullptr, 1, 1))
        return nullptr;
    markSheetModified(destination, 1);
    if (wasCurrent)
        scriptPosition.item = nullptr;
    // After a deletion there is no last item added, so an option statement that follows is
    // reported and not applied to another item.
    scriptRun.lastItemAdded = nullptr;
    return skipOptionalSemicolon(pos);
}

const char* executeEditItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity)
{
    Item* item = scriptRun.lastItemAdded;
    if (!item) {
        reportScriptError("No item to edit");
        return nullptr;
    }
    if (refuseReadOnlyItem())
        return nullptr;
    char name[kNameCapacity];
    // The argument is the name of the variable that receives the outcome, not the name of an item.
    pos = scanToTerminator(pos, name, sizeof name, ";");
    if (!pos)
        return nullptr;
    (void)buffer;
    (void)capacity;
    std::string resultName = trimmedText(name);
    // A member of a sublist has no list of its own, so the climb ends at the outermost sublist,
    // whose list is the one shown in a window.
    Item* owner = item;
    while (owner && !owner->list)
        owner = owner->parent;
    if (!owner) {
        reportScriptError("Unable to edit item -- can't find parent list window.");
        return nullptr;
    }
    DlgItem* field = nullptr;
    SheetList* list = findScriptList(destination, owner->list->name, &field);
    if (!list) {
        reportScriptError("Cannot find list '%s' for item %s.", owner->list->name, nameOf(item));
        return nullptr;
    }
    HWND window = nullptr;
    SheetDialog* dialog = nullptr;
    if (field) {
        // A list shown as a dialog field has no window to open by its own name, so the dialog that
        // holds the field is searched for and opened by title.
        for (int d = 0; d < destination->dialogCount && !dialog; d++)
            for (DlgItem* f = destination->dialogs[d].items; f; f = f->next)
                if (f == field)
                    dialog = &destination->dialogs[d];
        if (!dialog || !openSheetWindowByName(destination, dialog->title, &window, nullptr)) {
            reportScriptError("Unable to open parent dialog window for %s", nameOf(item));
            return nullptr;
        }
    } else if (list->window) {
        if (!openSheetWindowByName(destination, list->name, &window, nullptr)) {
            reportScriptError("Unable to open parent list window for %s", nameOf(item));
            return nullptr;
        }
    } else {
        reportScriptError("Parent window not open.");
        return nullptr;
    }
    HWND listBox = scriptListBox(list, field);
    int cancelled = 0;
    // The editor may hand back a different item in place of this one. lastItemAdded then has to
    // follow it, or later statements would work on the old pointer.
    Item* edited = item;
    scriptHooks.editListItem(window, item->sheet, list, listBox, item->row, &edited, &cancelled);
    if (edited != item)
        scriptRun.lastItemAdded = edited;
    // The variable gets 1 when the edit was accepted and 0 when it was cancelled.
    if (!setScriptIntVariable(table, resultName.c_str(), cancelled ? 0 : 1))
        return nullptr;
    (void)source;
    return pos;
}

const char* executeExclude(const char* pos)
{
    if (refuseReadOnlyItem())
        return nullptr;
    Item* item = scriptRun.lastItemAdded;
    // Having no item is no error here, unlike in the option and edit statements.
    if (!item)
        return pos;
    // The item stays in its list with a mark, and the totals are worked out again with the mark in
    // place.
    item->flags1 |= ITEM_EXCLUDED;
    updateItemTotals(item);
    redrawListItem(item);
    markSheetModified(item->sheet, 1);
    return pos;
}

const char* executeResetCurrentItem(const char* pos)
{
    // Lets option, exclude and similar statements work on the item a loop stands on. Outside a
    // loop or list this can be null, which leaves them without an item.
    scriptRun.lastItemAdded = scriptPosition.item;
    return pos;
}

const char* executeSet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                       int capacity)
{
    char name[kNameCapacity];
    char found = 0;
    pos = scanToTerminator(pos, name, sizeof name, ";=", &found);
    if (!pos)
        return nullptr;
    if (found != '=') {
        reportScriptError("Missing '=' in set");
        return nullptr;
    }
    // Comes before the switches below, so these too are refused while the current item is
    // read-only.
    if (refuseReadOnlyItem())
        return nullptr;
    std::string whole = trimmedText(name);
    // Switches need no item and are tried first. If one failed, `pos` is null and is returned as
    // such.
    if (setSwitch(table, source, destination, whole.c_str(), pos, buffer, capacity))
        return pos;
    Item* item;
    const char* attribute = whole.c_str();
    // The prefix picks the item: "$@level" sets the level of the last item added, while "level"
    // and "$*level" set that of the current item. `attribute` points into `whole`, which must stay
    // unchanged until the end.
    if (strncmp(attribute, "$@", 2) == 0) {
        item = scriptRun.lastItemAdded;
        if (!item) {
            reportScriptError("Set $@ may be used only after adding item.");
            return nullptr;
        }
        attribute += 2;
    } else {
        if (strncmp(attribute, "$*", 2) == 0)
            attribute += 2;
        item = scriptPosition.item;
        if (!item) {
            reportScriptError("Set may be used only within list or foreach");
            return nullptr;
        }
    }
    pos = readExpandedText(table, source, destination, pos, buffer, capacity, ";", nullptr, false);
    if (!pos)
        return nullptr;
    if (!*trimmedText(buffer).c_str()) {
        reportScriptError("Expression missing for set");
        return nullptr;
    }
    ExprValue value{};
    // Evaluated for the item being set, which with "$@" need not be the current one.
    if (parseItemExp(table, item, nullptr, buffer, &value) != 0) {
        reportScriptError("Error in set expression (may be missing semicolon): %s", buffer);
        return nullptr;
    }
    std::string text = scriptValueText(value);
    // Setting an attribute can evaluate further expressions, so it gets a copy of its own, freed
    // on both outcomes below.
    ExprValue kept = makeIntegerValue(0);
    if (!copyValue(kept, value)) {
        showOutOfMemory();
        return nullptr;
    }
    bool failed = false;
    // An unknown attribute is reported, but this handler still returns the next position; just a
    // failure to set a known one stops it.
    if (!setItemAttribute(item->sheet ? item->sheet : destination, item, attribute, kept, text, failed))
        reportScriptError("Unknown value in set: %s", whole.c_str());
    freeValue(kept);
    if (failed)
        return nullptr;
    if (item->sheet)
        markSheetModified(item->sheet, 1);
    redrawListItem(item);
    return pos;
}

const char* executeAddAutoItems(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity)
{
    (void)buffer;
    (void)capacity;
    Item* item = scriptRun.lastItemAdded;
    if (!item) {
        reportScriptError("No current item to add automatic items for");
        return nullptr;
    }
    if (refuseReadOnlyItem())
        return nullptr;
    std::string text;
    {
        ScriptBuffer work;
        if (!work.get()) {
            showOutOfMemory();
            scriptRun.scriptQuiet = true;
            return nullptr;
        }
        char found = 0;
        // The scan stops at 5000 characters, while the expansion may then fill the rest of the
        // larger buffer. Expansion, unquoting and folding work in place and in this order.
        pos = scanToTerminator(pos, work.get(), kAutoTextCapacity, ";,", &found);
        if (!pos || !expandScriptText(table, source, destination, work.get(), ScriptBuffer::capacity) ||
            !unquoteName(work.get()))
            return nullptr;
        foldQuotes(work.get());
        text = work.get();
        std::string resultName;
        if (found == ',') {
            char name[kNameCapacity];
            pos = scanToTerminator(pos, name, sizeof name, ";,", &found);
            if (!pos)
                return nullptr;
            resultName = trimmedText(name);
        }
        // Further words after the variable name are flags. They are stored on the item as they are
        // read, before the automatic items are added.
        while (found == ',') {
            char flag[kFlagCapacity];
            pos = scanToTerminator(pos, flag, sizeof flag, ";,", &found);
            if (!pos)
                return nullptr;
            std::string word = trimmedText(flag);
            if (lstrcmpiA(word.c_str(), "autochargecost") == 0)
                item->flags1 |= ITEM_AUTOCHARGECOST;
            else if (lstrcmpiA(word.c_str(), "dontmarkauto") == 0)
                item->flags1 |= ITEM_DONTMARKAUTO;
            else if (lstrcmpiA(word.c_str(), "deleteauto") == 0)
                item->flags2 |= ITEM2_DELETEAUTO;
            else if (lstrcmpiA(word.c_str(), "noautodup") == 0)
                item->flags2 |= ITEM2_NOAUTODUP;
            else {
                reportScriptError("Unknown flag for addautoitems: %s", word.c_str());
                return nullptr;
            }
        }
        SheetList* parent = findParentList(item);
        if (!parent)
            return nullptr;
        DlgItem* field = nullptr;
        SheetList* list = findScriptList(destination, parent->name, &field);
        if (!list) {
            reportScriptError("Cannot find list '%s' for item %s.", parent->name, nameOf(item));
            return nullptr;
        }
        HWND listBox = scriptListBox(list, field);
        int stop = 0;
        // A negative result is a failure and ends the statement. `stop` is a separate outcome that
        // the script learns from its variable.
        if (addAutomaticItems(destination, list, listBox, item, text.c_str(), nullptr, &stop) < 0)
            return nullptr;
        markSheetModified(destination, 1);
        // Makes the item's own row the current one again after the additions, provided the list is
        // shown and the item has a row.
        if (listBox && item->row >= 0)
            setListCurrent(listBox, item->row);
        // The variable gets 0 when adding was stopped and 1 otherwise.
        if (!setScriptIntVariable(table, resultName.c_str(), stop ? 0 : 1))
            return nullptr;
    }
    return pos;
}
