/*
 * Carries the contents of one character sheet into another: list items with their options, dialog
 * fields, script-added defines, descriptive texts and window positions. Item lists, whether they
 * belong to the sheet or to a dialog field, go through copyItemChain, which removes the items
 * about to be replaced and calls copyItemToList for each old one; that looks up a counterpart in
 * the new sheet's data, builds the copy, merges the options with copyOptionToItem and comes back
 * to copyItemChain for the members of a sublist. Other dialog fields go through copyDlgItem, which
 * turns the old value into text for assignDlgItemValue. The int functions give 0 on failure, and
 * what was copied before the failure stays in the new sheet. Marks left on options and items tell
 * later steps what has already been carried.
 */
#include "script/sheetcopy.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/optiondefs.h"
#include "items/optionstep.h"
#include "items/optionvalue.h"
#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "model/dlgitempicture.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/convertmarks.h"
#include "script/hooks.h"
#include "script/scriptrun.h"
#include "services/messages.h"
#include "services/picture.h"

namespace {

constexpr int kEnteredLimit = 1999;

bool startsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

// A null never matches, not even another null, so two items that both lack an original name do not
// count as equal.
bool sameText(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

// The marker of an option value: "?+", "??", "?*", "?:", or "" for plain text.
std::string valueMarker(const char* value)
{
    // A lone "?" is handled too: value[1] is then the NUL and falls to the default. "?@" also
    // gives "", so callers that care about it test for it themselves.
    if (!value || value[0] != '?')
        return "";
    switch (value[1]) {
    case '+':
    case '?':
    case '*':
    case ':': return std::string(value, 2);
    default: return "";
    }
}

// Options of these two markers hold a display text and a stored value, and both are needed to
// carry them over.
bool isChoiceLike(const std::string& marker) { return marker == "?:" || marker == "?*"; }

// Replaces an owned text with a copy; false when memory ran out (the old text stays).
bool replaceText(char** slot, const char* text)
{
    // The copy is made before the old text is freed, so `text` may point into *slot itself. A null
    // text is stored as an empty string, not as null.
    char* copy = _strdup(text ? text : "");
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    free(*slot);
    *slot = copy;
    return true;
}

// Sets the value while the item carries the being-recomputed mark, as the reader does.
int setValueVariableMarked(Sheet* sheet, SheetList* list, Item* item, const char* value)
{
    item->flags1 |= ITEM_SETTING_VALUE;
    int ok = setItemValueVariable(sheet, list, item, value);
    // The mark is cleared whether or not the call succeeded, and also if it was already set on
    // entry.
    item->flags1 &= ~ITEM_SETTING_VALUE;
    return ok;
}

// The counterpart for an item that is already linked into its list; setValueVariableMarked is used
// earlier, while the copy still stands alone.
int setValueMarked(Sheet* sheet, SheetList* list, Item* item, const char* value)
{
    item->flags1 |= ITEM_SETTING_VALUE;
    int ok = setItemValue(sheet, list, item, value, 1, 0);
    item->flags1 &= ~ITEM_SETTING_VALUE;
    return ok;
}

// The option's value as its display text and stored value.
void resolvedOption(Item* item, OptionLeaf* option, std::string& shown, std::string& stored)
{
    // The stored value comes before the display text in this call, the reverse of the order of
    // this function's own parameters.
    resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", &stored, &shown,
                       nullptr, nullptr);
}

// "?:": the choice whose stored value equals `value`, else whose display text equals
// `shown`, stepped through with the option stepper; false when none matches.
bool selectChoice(Sheet* sheet, Item* item, OptionLeaf* option, const char* shown, const char* value)
{
    int count = 0;
    int index = 0;
    std::string start = option->value;
    // Failure means that the current value can't be resolved, that it offers no choices or,
    // further down, that memory ran out. Finding no match is not a failure.
    if (!resolveOptionValue(item, option->kind, option->itemRef, start.c_str(), nullptr, nullptr, &index, &count) ||
        count <= 0)
        return false;
    std::string candidate = start;
    // The first pass compares stored values exactly, the second display texts without regard to
    // case, so an equal stored value anywhere in the steps wins over an equal text met earlier.
    // Each pass begins at the current choice and tests at most `count` candidates.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < count; i++) {
            std::string stored, text;
            resolveOptionValue(item, option->kind, option->itemRef, candidate.c_str(), &stored, &text, nullptr,
                               nullptr);
            bool match = pass == 0 ? stored == value : lstrcmpiA(text.c_str(), shown) == 0;
            if (match)
                return replaceText(&option->value, candidate.c_str());
            std::string next;
            stepOptionValue(sheet, nullptr, option->kind, option->itemRef, 1, candidate.c_str(), next);
            // A step that gives the same text back would only repeat the test just made, so the
            // pass ends early.
            if (next == candidate)
                break;
            candidate = next;
        }
        // The second pass has to begin at the option's own value again, not where the first one
        // stopped.
        candidate = start;
    }
    return true;   // no choice matched: the option keeps its value
}

// Carries a marked old value into a marked new option by the pair of markers.
int copyMarkedOptionValue(Sheet* newSheet, Item* newItem, OptionLeaf* newOption, Item* oldItem, OptionLeaf* oldOption)
{
    std::string newMarker = valueMarker(newOption->value);
    std::string oldMarker = valueMarker(oldOption->value);
    // The old texts are resolved against the old item and then looked for among the new option's
    // own choices, so the new sheet's choice list is kept and only the selection moves.
    if (isChoiceLike(newMarker) && isChoiceLike(oldMarker)) {
        std::string shown, stored;
        resolvedOption(oldItem, oldOption, shown, stored);
        return assignOptionValue(newSheet, newItem, newOption, shown.c_str(), stored.c_str());
    }
    if (newMarker == "?+" && oldMarker == "?+") {
        // Only the third character, the on/off state, is taken: old "?+1" into new "?+0" gives
        // "?+1", and whatever follows in the new value stays. A value that ends right after its
        // marker has no state and is left alone.
        if (strlen(newOption->value) >= 3 && strlen(oldOption->value) >= 3)
            newOption->value[2] = oldOption->value[2];
        return 1;
    }
    if (newMarker == "?+" && oldMarker == "?:") {
        int index = 0;
        resolveOptionValue(oldItem, oldOption->kind, oldOption->itemRef, oldOption->value, nullptr, nullptr, &index,
                           nullptr);
        // A choice list becomes an on/off option: index 0 or 1 gives '0', 2 and above gives '1'.
        // The index starts at 0, so a resolve that doesn't fill it in gives '0'.
        if (strlen(newOption->value) >= 3)
            newOption->value[2] = index <= 1 ? '0' : '1';
        return 1;
    }
    if (newMarker == "??" && oldMarker == "??") {
        std::string entered = oldOption->value + 2;
        entered = entered.substr(0, entered.find(';'));
        if (entered.size() > static_cast<size_t>(kEnteredLimit))
            entered.resize(kEnteredLimit);
        return assignOptionValue(newSheet, newItem, newOption, entered.c_str(), entered.c_str());
    }
    // Other pairs of markers, a new option without one among them, leave the new value untouched
    // and count as success.
    return 1;
}

// Counts the options of the same name that stand before this one: the third of three equal names
// has rank 2. matchingOption uses it to pair repeated options that are not plain text.
int optionRank(Item* item, OptionLeaf* option)
{
    int rank = 0;
    for (OptionLeaf* o = item->options; o && o != option; o = o->next)
        if (sameText(o->name, option->name))
            rank++;
    return rank;
}

// The option of the new item that the old option goes into; *takeOld tells that the
// match takes the old value as it stands.
OptionLeaf* matchingOption(Item* newItem, OptionLeaf* oldOption, int rank, bool& takeOld)
{
    takeOld = false;
    const bool oldKeeps = (oldOption->flags & OPT_KEEPOLD) != 0;
    // Text options are paired by name and value, since several may share a name; the other kinds
    // are paired by name and rank below.
    if (oldOption->kind == OPT_TEXT) {
        std::string oldMarker = valueMarker(oldOption->value);
        for (OptionLeaf* o = newItem->options; o; o = o->next) {
            if (!sameText(o->name, oldOption->name))
                continue;
            std::string newMarker = valueMarker(o->value);
            // Two "?*" options are not paired on the marker alone; they go on to the tests of the
            // value and the flags below.
            bool sameMarked = !oldMarker.empty() && oldMarker != "?*" && oldMarker == newMarker;
            if (sameMarked) {
                takeOld = oldKeeps || (o->flags & OPT_KEEPOLD);
                return o;
            }
            // takeOld stays false here. With equal texts there is nothing to take, and
            // copyOptionToItem tests for "?@" itself and copies the old value in.
            if (strcmp(o->value, oldOption->value) == 0 || startsWith(o->value, "?@"))
                return o;
            // An empty option takes the old text. A filled one does so only if either side has
            // OPT_KEEPOLD and it isn't marked yet: carryOptionLinks sets optionSetByScriptFlag,
            // which keeps a second old option of the same name from overwriting what the first one
            // put here.
            if (!o->value[0] || (!(o->flags & optionSetByScriptFlag) && (oldKeeps || (o->flags & OPT_KEEPOLD)))) {
                takeOld = true;
                return o;
            }
        }
        return nullptr;
    }
    int seen = 0;
    for (OptionLeaf* o = newItem->options; o; o = o->next) {
        if (!sameText(o->name, oldOption->name))
            continue;
        // Rank 0 is the first option of that name. If the new item has fewer of them than the rank
        // asks for, nothing matches and the caller adds an option.
        if (seen++ == rank) {
            takeOld = oldKeeps || (o->flags & OPT_KEEPOLD);
            return o;
        }
    }
    return nullptr;
}

// copyOptionToItem calls this with 0 before it changes an option and with 1 afterwards, so both
// calls have to stay paired around the change.
void applyAdjustments(Sheet* sheet, Item* item, int apply)
{
    if (item->kind == ITEM_SUBLIST)
        return;
    adjustItem(sheet, nullptr, item, apply, &item->levelResult, item->totalCost, 1);
}

// Carries the old option's references and marks into the new option.
bool carryOptionLinks(OptionLeaf* target, const OptionLeaf* old, bool keepsOld)
{
    // A text the old option lacks leaves the target's own in place. After the first failed copy
    // the remaining ones are skipped, though the flags below are still set.
    bool ok = true;
    if (old->itemRef)
        ok = ok && replaceText(&target->itemRef, old->itemRef);
    if (old->itemRefCat)
        ok = ok && replaceText(&target->itemRefCat, old->itemRefCat);
    if (old->qual)
        ok = ok && replaceText(&target->qual, old->qual);
    if (old->alias)
        ok = ok && replaceText(&target->alias, old->alias);
    // The category is taken over only when one of the two options asks to keep the old data;
    // otherwise that of the new sheet's option stands.
    if (keepsOld && old->cat)
        ok = ok && replaceText(&target->cat, old->cat);
    // The flag is only added, so a target that already keeps old values goes on doing so whatever
    // the old option says.
    target->flags |= old->flags & OPT_KEEPOLD;
    target->flags |= optionSetByScriptFlag;
    return ok;
}

// The category an old item's list stands for in the new sheet, or null.
Category* newCategoryOf(Sheet* newSheet, SheetList* list)
{
    if (!newSheet || !newSheet->gameSystem || !list)
        return nullptr;
    // A list without a category name of its own is looked up under the list's name.
    return findCategory(newSheet->gameSystem, list->categoryName[0] ? list->categoryName : list->name, 1);
}

Category* newCategoryByName(Sheet* newSheet, const char* name)
{
    return newSheet && newSheet->gameSystem && name && *name ? findCategory(newSheet->gameSystem, name, 1) : nullptr;
}

HWND listBoxOf(SheetList* list)
{
    if (!list->window)
        return nullptr;
    // The items are shown by a child window of class "ListBox", not by the list window itself; the
    // first such child is taken.
    HWND box = FindWindowExA(list->window, nullptr, "ListBox", nullptr);
    return box;
}

SheetDialog* dialogByTitlePrefix(Sheet* sheet, const char* title)
{
    // The dialog's title need only begin with `title`: "Combat" also finds "Combat Notes" if that
    // comes first. An empty title has length 0 and so matches the first dialog.
    size_t n = strlen(title);
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        if (_strnicmp(sheet->dialogs[d].title, title, n) == 0)
            return &sheet->dialogs[d];
    return nullptr;
}

SheetList* listByNamePrefix(Sheet* sheet, const char* name)
{
    // The same prefix rule as for dialogs. copyLists doesn't use it and compares whole names
    // instead.
    size_t n = strlen(name);
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (_strnicmp(sheet->lists[i].name, name, n) == 0)
            return &sheet->lists[i];
    return nullptr;
}

// The values of the old dialog's fields into the new dialog; list fields carry their
// items. `report` sends the messages through reportScriptError, else showMessage.
int carryDialogFields(Sheet* newSheet, Sheet* oldSheet, SheetDialog* oldDialog, SheetDialog* newDialog, bool report)
{
    for (DlgItem* old = oldDialog->items; old; old = old->next) {
        // Kind 13 is a field that shows an item list; its items are copied as a chain, and it
        // needs no name of its own.
        if (old->kind == 13) {
            if (!old->list)
                continue;
            Category* category = newCategoryOf(newSheet, old->list);
            const char* name = old->list->name;
            // A missing category stops the copy here, whereas copyLists goes on without one.
            if (!category) {
                if (report)
                    reportScriptError("Can't find selection list for '%s'", name);
                else
                    showMessage("Can't find selection list for '%s'", name);
                return 0;
            }
            SheetList* newList = findListByPrefix(newSheet, name);
            if (!newList) {
                if (report)
                    reportScriptError("Can't find list '%s' in new character sheet", name);
                else
                    showMessage("Can't find list '%s' in new character sheet", name);
                return 0;
            }
            if (!copyItemChain(category, newSheet, newList, listBoxOf(newList), &newList->items, oldSheet,
                               old->list->items, nullptr, 0))
                return 0;
            // The total is summed once the whole chain is in, since the items are added one by
            // one.
            sumListTotal(newSheet, newList);
            continue;
        }
        if (!old->name || !*old->name)
            continue;
        // A field that the new dialog doesn't have is skipped without a message, unlike a missing
        // list above, which is an error.
        DlgItem* target = findDlgItemByName(newDialog, old->name);
        if (!target)
            continue;
        if (!copyDlgItem(newSheet, oldSheet, old, newDialog, target))
            return 0;
        // The copied value must not count as a change made to the field, so the changed mark is
        // cleared after the assignment.
        setFieldValueChanged(target, false);
    }
    return 1;
}

}   // namespace

DefineValue* findDefine(Sheet* sheet, const char* name)
{
    // Names are compared only up to the first '[' or '(' and within their first 255 characters.
    // "Skill[3]" and "skill(x)" are cut to "Skill" and "skill", which match because case is
    // ignored.
    auto cut = [](const char* text) {
        std::string s = text ? text : "";
        if (s.size() > 255)
            s.resize(255);
        size_t at = s.find_first_of("[(");
        return at == std::string::npos ? s : s.substr(0, at);
    };
    if (!sheet)
        return nullptr;
    std::string wanted = cut(name);
    for (DefineValue* d = sheet->defines; d; d = d->next)
        if (lstrcmpiA(cut(d->name).c_str(), wanted.c_str()) == 0)
            return d;
    return nullptr;
}

int assignOptionValue(Sheet* sheet, Item* item, OptionLeaf* option, const char* shown, const char* value)
{
    shown = shown ? shown : "";
    value = value ? value : "";
    std::string marker = valueMarker(option->value);
    if (marker == "?+") {
        // Anything but a text beginning with '0' switches the option on, the empty text included.
        if (strlen(option->value) >= 3)
            option->value[2] = shown[0] == '0' ? '0' : '1';
        return 1;
    }
    if (marker == "?*") {
        // What is stored follows the first semicolon, with the display text added if it differs.
        // With value "3" and shown "Red", "?*Pick;old" becomes "?*Pick;3,Red". If the option has
        // no semicolon yet, everything after the marker is replaced, giving "?*;3,Red".
        std::string text = strcmp(value, shown) != 0 ? std::string(value) + "," + shown : std::string(value);
        std::string current = option->value + 2;
        size_t semicolon = current.find(';');
        std::string result = semicolon == std::string::npos ? "?*;" + text
                                                            : "?*" + current.substr(0, semicolon) + ";" + text;
        if (result.size() > static_cast<size_t>(maxOptionValue))
            result.resize(maxOptionValue);
        return replaceText(&option->value, result.c_str()) ? 1 : 0;
    }
    if (marker == "?:")
        return selectChoice(sheet, item, option, shown, value) ? 1 : 0;
    if (marker == "??") {
        std::string entered;
        // enterOptionValue decides whether the text is acceptable and builds the complete new
        // option value, which then replaces the old one.
        if (enterOptionValue(sheet, item, nullptr, option->value, shown, &entered, nullptr))
            return replaceText(&option->value, entered.c_str()) ? 1 : 0;
        return 1;   // refused: the option stays as it was
    }
    return replaceText(&option->value, value) ? 1 : 0;
}

// Merges one old option into an item of the new sheet: into the matching option if there is one,
// else as an option added at the end. `adjust` brackets the change with applyAdjustments;
// copyItemToList passes false because its copy isn't in a list yet.
int copyOptionToItem(Sheet* oldSheet, Sheet* newSheet, Item* oldItem, Item* newItem, OptionLeaf* oldOption, bool adjust)
{
    (void)oldSheet;
    int rank = optionRank(oldItem, oldOption);
    bool takeOld = false;
    OptionLeaf* match = matchingOption(newItem, oldOption, rank, takeOld);
    const bool oldKeeps = (oldOption->flags & OPT_KEEPOLD) != 0;
    if (match) {
        if (adjust)
            applyAdjustments(newSheet, newItem, 0);
        int ok = 1;
        // The order of these cases matters: taking the old value whole comes before the merge by
        // markers. A plain option that fits no case keeps the new sheet's value, though its links
        // are still carried.
        if (takeOld || startsWith(match->value, "?@")) {
            ok = replaceText(&match->value, oldOption->value);
        } else if (!valueMarker(oldOption->value).empty()) {
            ok = copyMarkedOptionValue(newSheet, newItem, match, oldItem, oldOption);
        } else if (match->kind == OPT_AUXCOST || match->kind == OPT_ADJDISTLEVEL || match->kind == OPT_ADJDISTCOST) {
            // For these three kinds the old value is taken even when neither option asks to keep
            // it.
            ok = replaceText(&match->value, oldOption->value);
        }
        if (ok)
            ok = carryOptionLinks(match, oldOption, oldKeeps || (match->flags & OPT_KEEPOLD));
        // Dependent options are refreshed only once both value and links are in place, since they
        // may read either.
        if (ok)
            refreshDependentOptions(newSheet, newItem, match);
        // This runs even when the copy failed, so the item isn't left without the adjustments
        // taken off above.
        if (adjust)
            applyAdjustments(newSheet, newItem, 1);
        return ok;
    }
    OptionLeaf* added = nullptr;
    // Plain text options are copied as they stand; the option definitions are consulted only for
    // marked values and other kinds.
    if (oldOption->kind == OPT_TEXT && valueMarker(oldOption->value).empty()) {
        added = copyOptionDef(oldOption);
    } else {
        // A renamed option is defined under its original name, so that is looked up first; the new
        // name is put back on the copy below.
        const char* lookup = oldOption->original && *oldOption->original ? oldOption->original : oldOption->name;
        OptionDef* def = newSheet && newSheet->gameSystem ? findOptionDef(newSheet->gameSystem->optionDefs, lookup)
                                                          : nullptr;
        if (def) {
            // The copy starts from the new system's definition. A marked old value is then merged
            // in, and last of all the whole old value replaces it if either side has OPT_KEEPOLD.
            added = copyOptionDef(&def->leaf);
            if (added && oldOption->original && !sameText(oldOption->name, oldOption->original) &&
                !replaceText(&added->name, oldOption->name)) {
                freeOptionLeaf(added);
                return 0;
            }
            if (added && !valueMarker(oldOption->value).empty() &&
                !copyMarkedOptionValue(newSheet, newItem, added, oldItem, oldOption)) {
                freeOptionLeaf(added);
                return 0;
            }
            if (added && (oldKeeps || (added->flags & OPT_KEEPOLD)) && !replaceText(&added->value, oldOption->value)) {
                freeOptionLeaf(added);
                return 0;
            }
        } else {
            added = copyOptionDef(oldOption);
        }
    }
    if (!added)
        return 0;
    // These two flags follow the old option both ways: they are cleared on the copy if the old
    // option lacks them.
    added->flags = (added->flags & ~(OPT_NOPRINT | OPT_NOEDIT)) | (oldOption->flags & (OPT_NOPRINT | OPT_NOEDIT));
    if (!carryOptionLinks(added, oldOption, oldKeeps || (added->flags & OPT_KEEPOLD))) {
        freeOptionLeaf(added);
        return 0;
    }
    if (adjust)
        applyAdjustments(newSheet, newItem, 0);
    // From here the item owns the option, so the failures above free it themselves. Appending at
    // the end keeps the old order, on which the pairing by rank relies.
    OptionLeaf** tail = &newItem->options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = added;
    refreshDependentOptions(newSheet, newItem, added);
    if (adjust)
        applyAdjustments(newSheet, newItem, 1);
    return 1;
}

Item* findDataSheetMatch(Sheet* newSheet, Category* category, Item* oldItem)
{
    // A generic item has no counterpart to look for and stands for itself; copyItemToList
    // therefore compares the result with oldItem before treating it as a data sheet entry.
    if (oldItem->flags1 & ITEM_GENERIC)
        return oldItem;
    // The item's own category, if the new sheet has it, goes before that of the list it stands in.
    if (oldItem->origCat && *oldItem->origCat)
        if (Category* own = newCategoryByName(newSheet, oldItem->origCat))
            category = own;
    if (!category)
        return nullptr;
    // The searches run from the narrowest to the widest, and the first hit wins: original name
    // with id, name with id, original name, name taken as an original, and at last the plain name.
    // An id of 0 counts as none and skips the first two.
    DWORD dsid = itemDsidValue(oldItem);
    const char* original = oldItem->original && *oldItem->original ? oldItem->original : nullptr;
    Item* match = nullptr;
    if (dsid && original)
        match = findOriginalItemWithDsid(category->items, original, dsid);
    if (!match && dsid)
        match = findItemWithDsid(category->items, oldItem->name, dsid);
    if (!match && original)
        match = findOriginalItem(category->items, original);
    if (!match)
        match = findOriginalItem(category->items, oldItem->name);
    if (!match)
        match = findItem(category->items, oldItem->name, 0);
    return match;
}

Item* copyItemToList(Category* category, Sheet* newSheet, SheetList* list, HWND listBox, Item** newChain,
                     Sheet* oldSheet, int position, Item* oldItem, Item* parent, int depth, bool copyChildren)
{
    Item* match = findDataSheetMatch(newSheet, category, oldItem);
    Item* copy = nullptr;
    std::string value = oldItem->level ? oldItem->level : "";
    if (oldItem->kind == ITEM_SUBLIST) {
        // An entry that the new data marks to be added as a list is the source of the copy and is
        // turned into a sublist; otherwise the old sublist itself is copied. The members follow at
        // the end, after the copy is linked in.
        if (match && (match->flags1 & ITEM_ADDASLIST)) {
            copy = copyItem(match, oldItem->name, oldItem->level);
            if (copy) {
                copy->kind = ITEM_SUBLIST;
                copy->cost = oldItem->cost;
            }
        } else {
            copy = copySublist(oldItem, 0);
        }
        if (copy)
            copy->flags1 = (copy->flags1 & ~ITEM_OPEN) | (oldItem->flags1 & ITEM_OPEN);
    } else {
        // If the level variable carries an adjustment, the numeric level is used in place of the
        // level text, so 12.5 becomes "12.500000".
        if (oldItem->levelVariable && oldItem->levelVariable->adjustment != 0.0) {
            char number[64];
            snprintf(number, sizeof number, "%f", oldItem->levelValue);
            value = number;
        }
        const Item* from = match && match != oldItem ? match : oldItem;
        // If only the new entry has a cost formula, its own level is used, since the old level
        // wasn't chosen for that formula.
        if (match && match != oldItem && getCostFormula(match) && !getCostFormula(oldItem))
            value = match->level ? match->level : "";
        copy = copyItem(from, oldItem->name, value.c_str());
        if (copy && oldItem->origCat && !replaceText(&copy->origCat, oldItem->origCat)) {
            freeItem(copy, 1);
            return nullptr;
        }
    }
    if (!copy)
        return nullptr;

    // Everything that ties an item to its sheet, list and window is set afresh. The copy must not
    // refer to variables or rows of the old sheet; its own variables are made further down.
    copy->sheet = newSheet;
    copy->list = parent ? nullptr : list;   // members of sublists reach their list through the parent
    copy->depth = depth;
    copy->parent = parent;
    copy->position = position;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->listBox = nullptr;
    copy->row = -1;
    copy->next = nullptr;
    // These flags follow the old item, set or cleared alike; all others stay as the source of the
    // copy had them.
    const DWORD carried1 = ITEM_USEDEFAULT | ITEM_AUTOADDED | ITEM_EXCLUDED | ITEM_UNIQUEVAR;
    const DWORD carried2 = ITEM2_DEFBASED | ITEM2_NOPREREQ;
    copy->flags1 = (copy->flags1 & ~carried1) | (oldItem->flags1 & carried1);
    copy->flags2 = (copy->flags2 & ~carried2) | (oldItem->flags2 & carried2);
    copy->autoId = oldItem->autoId;
    copy->autoParent = oldItem->autoParent;
    copy->width = oldItem->width;
    copy->height = oldItem->height;
    // The counter is raised to the highest id carried in: with 5 here and an old id of 9 it
    // becomes 9, while an old id of 3 leaves it at 5.
    if (newSheet->nextAutoId < oldItem->autoId)
        newSheet->nextAutoId = oldItem->autoId;
    copy->levelValue = oldItem->levelValue;
    bool ok = true;
    if (oldItem->flags1 & ITEM_UNIQUEVAR)
        ok = ok && (!oldItem->varName || replaceText(&copy->varName, oldItem->varName));
    // Prerequisite and category fill only a gap, so the new data wins; notes and alias go the
    // other way and replace what the copy has.
    if (!copy->prereq && oldItem->prereq)
        ok = ok && replaceText(&copy->prereq, oldItem->prereq);
    if (oldItem->notes)
        ok = ok && replaceText(&copy->notes, oldItem->notes);
    if (oldItem->alias)
        ok = ok && replaceText(&copy->alias, oldItem->alias);
    if (!copy->cat && oldItem->cat)
        ok = ok && replaceText(&copy->cat, oldItem->cat);
    // A fixed cost on either side means that the old cost is kept, and the copy carries the flag
    // from then on.
    if ((copy->flags1 | oldItem->flags1) & ITEM_KEEPCOST) {
        copy->cost = oldItem->cost;
        copy->flags1 |= ITEM_KEEPCOST;
    }
    if (!ok) {
        freeItem(copy, 1);
        return nullptr;
    }

    if (copy->kind != ITEM_SUBLIST) {
        // The value is set before the options are merged, because resolving an option may need it,
        // and again afterwards with the options in place. The modifiers, total cost and value
        // check after that need the finished options.
        setValueVariableMarked(newSheet, list, copy, value.c_str());
        for (OptionLeaf* o = oldItem->options; o; o = o->next)
            if (!copyOptionToItem(oldSheet, newSheet, oldItem, copy, o, false)) {
                // The copy has variables in the new sheet by now, so these must be released before
                // the item is freed.
                releaseItemVariables(newSheet, copy);
                freeItem(copy, 1);
                return nullptr;
            }
        setValueVariableMarked(newSheet, list, copy, value.c_str());
        computeItemModifiers(copy);
        computeItemTotalCost(copy);
        recheckItemValue(copy);
    }

    scriptRun.lastItemAdded = copy;
    if (listBox && !parent) {
        // Finds the row of the last visible item placed before this one, or -1 if there is none.
        // The scan stops at the first position not below the new one, so the chain must be in
        // order of position. Items without a row are passed over.
        int row = -1;
        for (Item* i = *newChain; i && i->position < position; i = i->next)
            if (i->row >= 0)
                row = i->row;
        if (!insertItemAtListIndex(newSheet, list, listBox, &row, copy))
            return nullptr;
    } else {
        // Members of sublists, and items of lists without a window, are linked into their chain
        // without touching a list box.
        insertItemInChain(parent ? &parent->firstChild : newChain, position, copy);
    }

    // The members need the copy as their parent, so it is linked in first. They get no list box
    // and one more level of depth.
    if (copy->kind == ITEM_SUBLIST && copyChildren && oldItem->firstChild) {
        if (!copyItemChain(category, newSheet, list, nullptr, &copy->firstChild, oldSheet, oldItem->firstChild, copy,
                           depth + 1))
            return nullptr;
    } else if (copy->kind != ITEM_SUBLIST && !setValueMarked(newSheet, list, copy, value.c_str())) {
        return nullptr;
    }
    // The mark goes on the old item, and only once the copy and its members succeeded.
    oldItem->flags1 |= itemConvertedFlag;
    return copy;
}

int copyItemChain(Category* category, Sheet* newSheet, SheetList* list, HWND listBox, Item** newChain, Sheet* oldSheet,
                  Item* oldChain, Item* parent, int depth)
{
    // The old items are taken first: when old and new chain are one, the copies join the
    // chain being copied, and nothing that is itself copied may be deleted.
    std::vector<Item*> olds;
    // The old items are gathered before the new chain is touched, so running out of memory here
    // leaves the new list unchanged.
    try {
        for (Item* old = oldChain; old; old = old->next)
            olds.push_back(old);
    } catch (...) {
        showOutOfMemory();
        return 0;
    }
    // Removes the items that the old ones will replace, matched by name or by the old item's
    // original name. `next` is read first because the item may be deleted.
    for (Item* item = *newChain; item;) {
        Item* next = item->next;
        bool carried = false;
        for (Item* old : olds) {
            // An item that is itself to be copied must survive, even if an earlier entry in `olds`
            // has the same name; finding it therefore overrides a match already noted.
            if (old == item) {
                carried = false;
                break;
            }
            carried = carried || sameText(item->name, old->name) || sameText(item->name, old->original);
        }
        if (carried)
            deleteListItem(newSheet, list, item->listBox ? item->listBox : listBox, item->row, item, nullptr, 1, 0);
        item = next;
    }
    int stayed = 0;
    for (Item* item = *newChain; item; item = item->next)
        stayed++;
    if (listBox && !parent) {
        LRESULT count = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
        if (count > 0)
            SendMessageA(listBox, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
    }
    // The copies are numbered on from the items that stayed: with three left, they get positions
    // 3, 4, 5 and so on, in their old order.
    int position = stayed;
    for (Item* old : olds)
        if (!copyItemToList(category, newSheet, list, listBox, newChain, oldSheet, position++, old, parent, depth,
                            true))
            return 0;
    return 1;
}

int copyLists(Sheet* newSheet, Sheet* oldSheet)
{
    for (int i = 0; i < oldSheet->listCount && i < maxSheetLists; i++) {
        SheetList* old = &oldSheet->lists[i];
        SheetList* target = nullptr;
        HWND listBox = nullptr;
        // The target is sought in three steps: a list of the same full name, then a dialog's list
        // field of that name, and at last the first list of the new sheet, with a message.
        for (int j = 0; j < newSheet->listCount && j < maxSheetLists && !target; j++)
            if (lstrcmpiA(newSheet->lists[j].name, old->name) == 0) {
                target = &newSheet->lists[j];
                target->location[0] = old->location[0];
                target->location[1] = old->location[1];
                listBox = listBoxOf(target);
            }
        if (!target)
            for (int d = 0; d < newSheet->dialogCount && d < maxSheetDialogs && !target; d++)
                for (DlgItem* f = newSheet->dialogs[d].items; f && !target; f = f->next)
                    if (f->kind == 13 && f->list && lstrcmpiA(f->list->name, old->name) == 0) {
                        target = f->list;
                        // For a field the window is itself the list box, so no child window is
                        // looked up.
                        listBox = f->window;
                    }
        if (target) {
            target->location[2] = old->location[2];
            target->location[3] = old->location[3];
        } else {
            if (newSheet->listCount == 0) {
                showMessage("No lists in destination character sheet.");
                return 0;
            }
            target = &newSheet->lists[0];
            showMessage("Can't find list named %s in new character sheet.\r\nAdding items to %s instead.", old->name,
                        target->name);
            listBox = listBoxOf(target);
        }
        // The old list's category goes first, and that of the target list is the fallback. If
        // neither exists the items are still copied, from the old ones unless an item's own
        // category is found.
        Category* category = newCategoryByName(newSheet, old->categoryName[0] ? old->categoryName : old->name);
        if (!category)
            category = newCategoryOf(newSheet, target);
        if (!copyItemChain(category, newSheet, target, listBox, &target->items, oldSheet, old->items, nullptr, 0))
            return 0;
        sumListTotal(newSheet, target);
    }
    return 1;
}

int copyDefines(Sheet* newSheet, Sheet* oldSheet)
{
    for (DefineValue* old = oldSheet->defines; old; old = old->next) {
        // Defines that no script added are not carried over; the new sheet keeps its own.
        if (!(old->flags & DEFINE_SCRIPTADDED))
            continue;
        // findDefine ignores what follows a bracket, so a define that differs only there counts as
        // existing and is updated, not added again.
        if (DefineValue* existing = findDefine(newSheet, old->name)) {
            existing->flags |= DEFINE_SCRIPTADDED;
            if (old->value && (!existing->value || strcmp(existing->value, old->value) != 0) &&
                !replaceText(&existing->value, old->value))
                return 0;
            continue;
        }
        DefineValue* added = newDefineValue(old->kind, old->name, old->value ? old->value : "0", 0);
        if (!added) {
            showOutOfMemory();
            return 0;
        }
        added->flags |= DEFINE_SCRIPTADDED;
        added->variable = defineVariable(newSheet->symbols, old->name, old->value ? old->value : "0", nullptr, nullptr,
                                         nullptr);
        if (!added->variable) {
            showMessage("Unable to define script-added variable %s.", old->name);
            // The define isn't linked into the sheet yet, so its texts and the record have to be
            // freed here.
            free(added->name);
            free(added->value);
            free(added);
            return 0;
        }
        DefineValue** tail = &newSheet->defines;
        while (*tail)
            tail = &(*tail)->next;
        *tail = added;
    }
    return 1;
}

int copySheetInfo(Sheet* newSheet, Sheet* oldSheet)
{
    memcpy(newSheet->created, oldSheet->created, sizeof newSheet->created);
    // An empty old text leaves the new sheet's own in place. A longer one is cut to the target's
    // size, with snprintf placing the NUL.
    auto carry = [](char* to, const char* from, size_t size) {
        if (from[0])
            snprintf(to, size, "%s", from);
    };
    carry(newSheet->printTemplate, oldSheet->printTemplate, sizeof newSheet->printTemplate);
    carry(newSheet->templateName, oldSheet->templateName, sizeof newSheet->templateName);
    carry(newSheet->filter, oldSheet->filter, sizeof newSheet->filter);
    carry(newSheet->chargenTemplate, oldSheet->chargenTemplate, sizeof newSheet->chargenTemplate);
    carry(newSheet->chargenScript, oldSheet->chargenScript, sizeof newSheet->chargenScript);
    carry(newSheet->help, oldSheet->help, sizeof newSheet->help);
    // The flag follows the old sheet, whether set or cleared.
    newSheet->flags = (newSheet->flags & ~SHEET_RUNCHARGEN) | (oldSheet->flags & SHEET_RUNCHARGEN);
    bool ok = true;
    if (oldSheet->description)
        ok = ok && replaceText(&newSheet->description, oldSheet->description);
    if (oldSheet->copyright)
        ok = ok && replaceText(&newSheet->copyright, oldSheet->copyright);
    if (oldSheet->title)
        ok = ok && replaceText(&newSheet->title, oldSheet->title);
    if (!newSheet->sheetType[0])
        memcpy(newSheet->sheetType, oldSheet->sheetType, sizeof newSheet->sheetType);
    if (oldSheet->shortcuts && (!newSheet->shortcuts || strcmp(newSheet->shortcuts, oldSheet->shortcuts) != 0))
        ok = ok && replaceText(&newSheet->shortcuts, oldSheet->shortcuts);
    // The larger of the two limits stays: 3 in the new sheet and 5 in the old give 5.
    if (oldSheet->maxAttempts > newSheet->maxAttempts)
        newSheet->maxAttempts = oldSheet->maxAttempts;
    if (!ok)
        return 0;
    // The hook is optional, and its absence counts as success. It takes the old sheet first, the
    // reverse of this function's order.
    if (scriptHooks.loadDataSheetsForCopy && !scriptHooks.loadDataSheetsForCopy(oldSheet, newSheet))
        return 0;
    if (oldSheet->assocFiles) {
        // The map is created only if the new sheet has none; its contents are then replaced as a
        // whole, not merged. The try covers both the creation and the assignment.
        try {
            if (!newSheet->assocFiles)
                newSheet->assocFiles = new AssocFileMap;
            *newSheet->assocFiles = *oldSheet->assocFiles;
        } catch (...) {
            showOutOfMemory();
            return 0;
        }
    }
    for (int d = 0; d < oldSheet->dialogCount && d < maxSheetDialogs; d++) {
        SheetDialog* old = &oldSheet->dialogs[d];
        SheetDialog* target = dialogByTitlePrefix(newSheet, old->title);
        // Help texts only fill gaps, here and for the lists below.
        if (target && !target->help && old->help && !replaceText(&target->help, old->help))
            return 0;
    }
    for (int i = 0; i < oldSheet->listCount && i < maxSheetLists; i++) {
        SheetList* old = &oldSheet->lists[i];
        SheetList* target = listByNamePrefix(newSheet, old->name);
        if (target && !target->help && old->help && !replaceText(&target->help, old->help))
            return 0;
    }
    return 1;
}

int copyDialogs(Sheet* newSheet, Sheet* oldSheet)
{
    for (int d = 0; d < oldSheet->dialogCount && d < maxSheetDialogs; d++) {
        SheetDialog* old = &oldSheet->dialogs[d];
        SheetDialog* target = dialogByTitlePrefix(newSheet, old->title);
        // A dialog that the new sheet lacks is passed over, and its values are not carried.
        if (!target)
            continue;
        target->x = old->x;
        target->y = old->y;
        if (!carryDialogFields(newSheet, oldSheet, old, target, false))
            return 0;
    }
    return 1;
}

// The variant that reports carryDialogFields' own errors as script errors. It takes the old sheet
// before the new one, unlike the other functions here, and a title that finds no dialog gives 0
// without a message.
int copyDialogItems(Sheet* oldSheet, Sheet* newSheet, SheetDialog* oldDialog, const char* title)
{
    SheetDialog* target = dialogByTitlePrefix(newSheet, title);
    if (!target)
        return 0;
    return carryDialogFields(newSheet, oldSheet, oldDialog, target, true);
}

void copyWindowLayout(Sheet* newSheet, Sheet* oldSheet)
{
    // Positions are carried only between sheets of the same game system; with different ones the
    // new layout stays as it is.
    if (newSheet->gameSystem != oldSheet->gameSystem)
        return;
    for (int i = 0; i < oldSheet->listCount && i < maxSheetLists; i++)
        if (SheetList* target = listByNamePrefix(newSheet, oldSheet->lists[i].name))
            memcpy(target->location, oldSheet->lists[i].location, sizeof target->location);
    for (int d = 0; d < oldSheet->dialogCount && d < maxSheetDialogs; d++)
        if (SheetDialog* target = dialogByTitlePrefix(newSheet, oldSheet->dialogs[d].title)) {
            target->x = oldSheet->dialogs[d].x;
            target->y = oldSheet->dialogs[d].y;
        }
    memcpy(newSheet->notesRect, oldSheet->notesRect, sizeof newSheet->notesRect);
    memcpy(newSheet->detailsRect, oldSheet->detailsRect, sizeof newSheet->detailsRect);
}

int copyDlgItem(Sheet* newSheet, Sheet* oldSheet, DlgItem* oldItem, SheetDialog* newDialog, DlgItem* newItem)
{
    (void)oldSheet;
    // A field is carried only between equal kinds, since the text built below has a different
    // meaning for each of them.
    if (oldItem->kind != newItem->kind) {
        showMessage("Old and new character sheets are not compatible: the type of '%s' in dialog '%s' is different.",
                    newItem->name ? newItem->name : "", newDialog->title);
        return 0;
    }
    std::string text;
    switch (oldItem->kind) {
    case 30: text = std::to_string(oldItem->checkState); break;
    case 36: {
        // A value left at its default follows the new default: with "10" as old value and old
        // default and "12" as new default, the result is "12", while "11" stays "11". If the new
        // field has no default, the old value is taken.
        const char* oldValue = oldItem->value ? oldItem->value : "";
        if (oldItem->defaultValue && strcmp(oldValue, oldItem->defaultValue) == 0 && newItem->defaultValue)
            text = newItem->defaultValue;
        else
            text = oldValue;
        break;
    }
    case 31: text = oldItem->value ? oldItem->value : ""; break;
    case 54: {
        // The text of the selected pair: "text;value;text;value...".
        const char* p = oldItem->comboValues;
        // Each round passes one pair. In "Red;1;Blue;2" with selection 1, the first round moves p
        // behind "1;" and the second takes "Blue". A negative selection, or one past the last
        // pair, leaves the text empty.
        for (int pair = 0; p && *p && oldItem->comboSelection >= 0; pair++) {
            const char* semicolon = strchr(p, ';');
            if (!semicolon)
                break;
            if (pair == oldItem->comboSelection) {
                text.assign(p, semicolon - p);
                break;
            }
            const char* next = strchr(semicolon + 1, ';');
            p = next ? next + 1 : nullptr;
        }
        break;
    }
    // A picture has no text form, so it is copied directly and doesn't go through
    // assignDlgItemValue.
    case 84: return copyDlgItemPicture(oldItem, newItem);
    case 13: showMessage("Bad case in copyDlgItem"); return 1;
    // Kinds that hold nothing to carry count as success, so they don't stop the copy of the
    // dialog.
    default: return 1;
    }
    return assignDlgItemValue(newSheet, newDialog, newItem, text.c_str());
}

int assignDlgItemValue(Sheet* sheet, SheetDialog* dialog, DlgItem* item, const char* text)
{
    (void)dialog;
    switch (item->kind) {
    case 17:
    case 29:
    case 32: return 1;
    // Checkboxes, text fields and combos are set through the script hooks; where the hook isn't
    // installed the assignment fails.
    case 30: return scriptHooks.setCheckboxValue ? scriptHooks.setCheckboxValue(sheet, item, text) : 0;
    case 31:
    case 36: {
        if (!scriptHooks.setFieldValue)
            return 0;
        int rejected = 0;
        int ok = scriptHooks.setFieldValue(sheet, item, text, true, false, &rejected, nullptr);
        // For kind 31 the window is updated here, and only after the hook took the value. The mark
        // is cleared after the window text is set, since that can itself register as a change.
        if (ok && item->kind == 31 && item->window) {
            SetWindowTextA(item->window, text);
            setFieldValueChanged(item, false);
        }
        return ok;
    }
    case 54: return scriptHooks.selectComboByText ? scriptHooks.selectComboByText(sheet, item, text) : 0;
    case 84: {
        if (GetFileAttributesA(text) == INVALID_FILE_ATTRIBUTES) {
            reportScriptError("The file %s does not exist. Cannot assign picture.", text);
            return 0;
        }
        // The file is read into a local record first, so a failed read leaves the item's old
        // picture in place. On success the old one is freed and the item takes over what the
        // record holds.
        PictureData picture{};
        if (!readPictureFile(text, &picture)) {
            reportScriptError("Cannot read image file '%s' to assign picture.", text);
            return 0;
        }
        freePicture(&item->picture);
        item->picture = picture;
        if (item->window)
            InvalidateRect(item->window, nullptr, TRUE);
        return 1;
    }
    // Other kinds are a failure here, whereas copyDlgItem passes over the kinds it doesn't carry.
    default: return 0;
    }
}
