/*
 * Tries to make unmet requirements true by changing the sheet: an item is raised, copied in from
 * its category or given an option, or a dialog field is set. satisfyPrereqChain walks the terms
 * and satisfyPrereq picks the way by a term's kind; the item's own requirements go through the
 * same path first, so calls nest. An AddItemLink chain on the stack names the items being added
 * and keeps the nesting from going in circles. Success is recorded as PREREQ_SATISFIED on the
 * term. A new copy belongs to this code until addNewItem takes it, and earlier failures must free
 * it.
 */
#include "items/satisfy.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "items/catpattern.h"
#include "items/hooks.h"
#include "items/itemcompare.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/optiondefs.h"
#include "items/prereqcheck.h"
#include "items/selectionrules.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "resource.h"
#include "services/appstate.h"
#include "services/strutil.h"

// Raised by each reportSatisfyFailure call. Above zero it silences the full-list messages of quiet
// callers, see mayReport.
int satisfyFailureCount = 0;

namespace {

const char kFailureTitle[] = "Unable to Satisfy Requirement";

// A null name equals nothing, not even another null.
bool namesEqual(const char* a, const char* b) { return a && b && lstrcmpiA(a, b) == 0; }

int markSatisfied(Prereq* term)
{
    // Sets the flag and gives the 1 for success together, so that the result and the term's state
    // agree.
    term->flags |= PREREQ_SATISFIED;
    return 1;
}

// The answer for a term that is not acted on: whatever state it already had.
int termResult(const Prereq* term) { return (term->flags & PREREQ_SATISFIED) ? 1 : 0; }

// The list a term names, or the given list when it names none.
SheetList* targetList(Sheet* sheet, const Prereq* term, SheetList* list)
{
    if (!term->listName[0])
        return list;
    // A list already resolved in the term wins over a search by name, which can give null.
    return term->list ? term->list : findListByPrefix(sheet, term->listName);
}

// The term's target list; null after "List '%s' doesn't exist -- can't add item.".
SheetList* requireTargetList(HWND owner, Sheet* sheet, const Prereq* term, SheetList* list)
{
    SheetList* target = targetList(sheet, term, list);
    if (!target)
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "List '%s' doesn't exist -- can't add item.",
                             term->listName);
    return target;
}

// Where a new item of the list is shown: the list box of a dialog's list field, else the
// rows of the list's open window.
HWND insertionListBox(Sheet* sheet, SheetList* list)
{
    // Bounded by the sheet's own count and by the size of the dialog array. A field counts only
    // while its window exists, since a stored handle can outlive its window.
    for (int d = 0; sheet && d < sheet->dialogCount && d < maxSheetDialogs; ++d)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->list == list && field->window && IsWindow(field->window))
                return field->window;
    if (list->window && IsWindow(list->window))
        return GetDlgItem(list->window, IDC_LIST_ROWS);
    return nullptr;
}

int topLevelCount(const SheetList* list)
{
    // Items inside a sublist are not counted; the sublist itself counts as one.
    int count = 0;
    for (const Item* item = list->items; item; item = item->next)
        ++count;
    return count;
}

// A limit of zero or less means no limit. With a limit of 3, the third top-level item makes the
// list full.
bool listIsFull(const SheetList* list) { return list->maxItems > 0 && topLevelCount(list) >= list->maxItems; }

// A quiet caller reports only while no failure has been shown, so a chain of terms does not bring
// up one box per full list.
bool mayReport(int quiet) { return !quiet || satisfyFailureCount == 0; }

void reportFullList(HWND owner, const SheetList* list, const char* itemName)
{
    // A list limited to one item works like a single setting, hence the other wording. The item
    // name is null when a category count is being satisfied and no item has been chosen yet.
    if (list->maxItems == 1)
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "Cannot set %s; it's already set.", list->name);
    else if (itemName)
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "List '%s' is full; cannot add '%s'", list->name,
                             itemName);
    else
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "List '%s' is full; cannot add any more.", list->name);
}

void setLevelResult(Item* item, ExprValue value)
{
    // The item takes over the value without a copy and frees it at the next change, so the caller
    // must hand in one it owns. A text value leaves levelValue as it was.
    freeValue(item->levelResult);
    item->levelResult = value;
    if (value.type == EXPR_INTEGER || value.type == EXPR_REAL)
        item->levelValue = valueToDouble(value);
}

bool setOwnedText(char*& slot, const char* text)
{
    if (replaceText(slot, text ? text : ""))
        return true;
    showOutOfMemory();
    return false;
}

// The value text, cost, level and numeric value of an item set to a level.
bool setItemToLevel(Sheet* sheet, Item* item, const char* text, int level)
{
    // Text and level can differ: for a string comparison setLevel gives the text and level 0. The
    // text is set first, so that running out of memory leaves cost and level alone.
    if (!setOwnedText(item->level, text))
        return false;
    const char* formula = getCostFormula(item);
    if (formula && *formula) {
        // A cost that cannot be computed brings a message, but the old cost stays, the level is
        // still set and the result is true.
        double cost = item->cost;
        if (costAtLevel(sheet, item, level, &cost))
            item->cost = cost;
        else
            showMessage("Unable to compute cost");
    }
    setLevelResult(item, makeIntegerValue(level));
    item->levelValue = level;
    return true;
}

// A new copy's value text evaluated into its numeric value (an error leaves it as copied).
void evaluateCopyLevel(Sheet* sheet, Item* copy)
{
    ExprValue value{};
    // A missing or empty value text is evaluated as "0"; the text itself is not changed.
    const char* text = copy->level && *copy->level ? copy->level : "0";
    if (parseItemExp(sheetSymbolTable(sheet), copy, nullptr, text, &value) != 0)
        return;
    // Copied because setLevelResult keeps what it is given and later frees it.
    ExprValue owned{};
    copyValue(owned, value);
    setLevelResult(copy, owned);
}

// Takes a found item's adjustments off at its present level and cost before satisfying
// changes it; setItemValue then puts them on again without undoing them a second time.
void undoFoundAdjustments(Sheet* sheet, SheetList* list, Item* item)
{
    // The flag tells that adjustments are on. It is cleared below, so a second call does nothing.
    if (!(item->flags2 & ITEM2_VALUE_BOUND))
        return;
    adjustItem(sheet, list, item, 0, &item->levelResult, item->totalCost, 1);
    item->flags2 &= ~ITEM2_VALUE_BOUND;
}

// Sets the item's value again as the program, without validation: its adjustments go
// on at its level and the totals follow.
void resetValue(Sheet* sheet, SheetList* list, Item* item)
{
    // The bit is put back as it was found, so a caller that had already set it keeps it.
    DWORD saved = item->flags1 & ITEM_SETTING_VALUE;
    item->flags1 |= ITEM_SETTING_VALUE;
    setItemValue(sheet, list, item, item->level ? item->level : "0", 1, 0);
    item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | saved;
}

void refreshSatisfiedItem(Sheet* sheet, SheetList* list, Item* item)
{
    // Follows the order of addNewItem: modifiers, then total cost, then value, so that the cost is
    // current when the adjustments go on.
    computeItemModifiers(item);
    computeItemTotalCost(item);
    resetValue(sheet, list, item);
    updateItemTotals(item);
}

// Adds a new item to the list at the insertion point with its automatic items, and sets
// its value with its adjustments. False when it could not be added: an item that got
// linked all the same is taken out again, one refused before is already freed.
bool addNewItem(Sheet* sheet, SheetList* list, HWND listBox, Item* item, AddItemLink* chain)
{
    if (!addItemToList(sheet, list, listBox, item, nullptr, chain, 1)) {
        // The item may already be freed, so it is looked for in the tree before its fields are
        // read. For the same reason callers must not free or use it after false.
        if (findItemInTree(list->items, item))
            deleteListItem(sheet, list, item->listBox, item->listBox ? item->row : -1, item, nullptr, 1, 1);
        return false;
    }
    computeItemModifiers(item);
    computeItemTotalCost(item);
    resetValue(sheet, list, item);
    return true;
}

// The category item of that name to copy: from the same data sheet as the item whose
// requirement this is when there is one; while the selection rules apply, the first of
// that name they allow. Null when none is left (*disallowed tells that rules refused).
Item* findCategoryItem(Sheet* sheet, Category* category, const char* name, const Item* owner, bool applyRules,
                       bool* disallowed)
{
    *disallowed = false;
    Item* found = findItemPreferDsid(category->items, name, itemDsidValue(owner), 1);
    // Without rules to apply, the first match is the answer, null included.
    if (!found || !applyRules)
        return found;
    std::unique_ptr<RuleSet> rules = getSheetRuleSet(sheet, category->name);
    if (!rules || !appPreferences.applyRules)
        return found;
    Item* previous = nullptr;
    // Starts at the head of the found item's siblings, not at the item itself, because the rules
    // are also given the item before the candidate. With Sword, Axe, Sword and the first Sword
    // refused, the second is tried with Axe as its predecessor.
    Item* chain = found->parent ? found->parent->firstChild : category->items;
    bool reached = false;
    for (Item* candidate = chain; candidate; previous = candidate, candidate = candidate->next) {
        reached = reached || candidate == found;
        if (!reached || !namesEqual(candidate->name, found->name))
            continue;
        if (rules->allows(candidate, previous))
            return candidate;
    }
    *disallowed = true;
    return nullptr;
}

// Steps 1 to 5 of making a new item for a term: room in the list, its category, the data
// sheet item and a copy of it with its value evaluated. Null when there is none (after a
// message, or silently when the rules refuse every item of the name).
Item* makeNewCopy(HWND owner, Sheet* sheet, SheetList* target, const Prereq* term, Item* ownerItem, bool applyRules,
                  int quiet, bool* failed)
{
    *failed = true;
    // A full list is not counted as a failure in *failed, so the caller answers with the term's
    // present state; the same holds when the rules refuse the item.
    if (listIsFull(target)) {
        if (mayReport(quiet))
            reportFullList(owner, target, term->item);
        *failed = false;
        return nullptr;
    }
    Category* category = findSheetCategory(sheet, target->categoryName);
    if (!category) {
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION,
                             "Category '%s' doesn't exist (specified for list '%s').", target->categoryName,
                             term->listName[0] ? term->listName : target->name);
        return nullptr;
    }
    bool disallowed = false;
    Item* source = findCategoryItem(sheet, category, term->item, ownerItem, applyRules, &disallowed);
    if (!source) {
        if (disallowed) {
            *failed = false;
            return nullptr;
        }
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "Item '%s' not found in category '%s'.", term->item,
                             category->name);
        return nullptr;
    }
    // The category keeps its own item; the caller owns the copy and must add or discard it.
    Item* copy = copyItem(source, nullptr, nullptr);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    evaluateCopyLevel(sheet, copy);
    *failed = false;
    return copy;
}

void discardCopy(Item* copy)
{
    if (copy)
        freeItem(copy, 1);
}

// Kind 1 or 2 with a dialog field: the field gets the level the comparison needs.
int satisfyDialogField(Sheet* sheet, SheetList* list, Item* item, Prereq* term)
{
    // A field that already meets the comparison is left alone.
    if (prereqTermSatisfied(term, sheet, list, item, nullptr))
        return markSatisfied(term);
    char buffer[32];
    int failed = 0;
    setLevel(term, buffer, sizeof buffer, &failed);
    if (failed)
        return termResult(term);
    DlgItem* field = term->dialogField;
    SheetDialog* dialog = field->dialog;
    // Only a result of exactly 1 from the hook counts as set.
    if (!dialog || itemHooks.setDialogField(sheet, dialog->title, field->name, buffer) != 1)
        return termResult(term);
    return markSatisfied(term);
}

// Kind 1 or 2 with an item: the item is raised to the level the term needs, or added.
int satisfyItemTerm(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain, int quiet)
{
    SheetList* target = requireTargetList(owner, sheet, term, list);
    if (!target)
        return 0;
    // An item being added further up the chain will be there in the end. Counting it as present
    // ends a loop such as A needs B, B needs A.
    if (addChainHasItem(chain, target, term->item))
        return markSatisfied(term);
    HWND listBox = insertionListBox(sheet, target);
    Item* found = findOriginalItem(target->items, term->item);
    // Either an item of the sheet or a fresh copy. This is why the failure paths below discard it
    // only when nothing was found.
    Item* subject = found;
    // The item is present and the term asks for no level, so nothing can be improved.
    if (found && term->kind == PREREQ_ITEM)
        return termResult(term);
    if (!found) {
        bool failed = false;
        subject = makeNewCopy(owner, sheet, target, term, item, true, quiet, &failed);
        if (!subject)
            return failed ? 0 : termResult(term);
    }
    // The subject's own requirements come first, and this may add further items to the sheet.
    if (subject->prereq && *subject->prereq && !satisfyItemRequirements(owner, sheet, target, term, subject, chain)) {
        if (!found)
            discardCopy(subject);
        return 0;
    }
    if (term->kind == PREREQ_COMPARE) {
        // Asked after the nested requirements, which may have changed the sheet enough to meet
        // this term; a copy is then not needed.
        if (prereqTermSatisfied(term, sheet, list, item, chain)) {
            if (!found)
                discardCopy(subject);
            return markSatisfied(term);
        }
        char buffer[32];
        int failed = 0;
        int level = setLevel(term, buffer, sizeof buffer, &failed);
        if (failed) {
            if (!found)
                discardCopy(subject);
            return 0;
        }
        // Waits until setLevel has succeeded, so that an unusable term leaves the found item with
        // its adjustments on.
        if (found)
            undoFoundAdjustments(sheet, target, found);
        if (!setItemToLevel(sheet, subject, buffer, level)) {
            if (!found)
                discardCopy(subject);
            return 0;
        }
    } else if (!setItemAcceptableLevel(sheet, subject)) {
        // Needs no check for a found item: a plain item term with one has returned above.
        discardCopy(subject);
        return 0;
    }
    if (found) {
        refreshSatisfiedItem(sheet, target, found);
    } else if (!addNewItem(sheet, target, listBox, subject, chain)) {
        // No discard here, since addNewItem has already disposed of the copy.
        return 0;
    }
    markSheetModified(sheet, 1);
    return markSatisfied(term);
}

// Kind 12: the item gets the option, with the value the comparison needs.
int satisfyOptionTerm(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain,
                      int quiet)
{
    SheetList* target = requireTargetList(owner, sheet, term, list);
    if (!target)
        return 0;
    HWND listBox = insertionListBox(sheet, target);
    // Without PREREQ_SINGLE a present item is not looked for, and a new copy gets the option.
    Item* found = (term->flags & PREREQ_SINGLE) ? findOriginalItem(target->items, term->item) : nullptr;
    Item* subject = found;
    if (!found) {
        bool failed = false;
        // Unlike satisfyItemTerm, this passes false, so the selection rules do not limit which
        // item is copied.
        subject = makeNewCopy(owner, sheet, target, term, item, false, quiet, &failed);
        if (!subject)
            return failed ? 0 : termResult(term);
    }
    // For failures up to addNewItem, while a copy is still owned here. Once addNewItem has failed
    // it must not be called.
    auto fail = [&]() {
        if (!found)
            discardCopy(subject);
        return 0;
    };
    if (subject->prereq && *subject->prereq && !satisfyItemRequirements(owner, sheet, target, term, subject, chain))
        return fail();
    if (prereqTermSatisfied(term, sheet, list, item, chain)) {
        if (!found)
            discardCopy(subject);
        return markSatisfied(term);
    }
    OptionLeaf* option = findItemOptionByName(subject, term->option);
    if (!option) {
        // An option the item lacks is taken from the game system's definitions as a copy, so that
        // the definition stays unchanged.
        OptionDef* def = sheet->gameSystem ? findOptionDef(sheet->gameSystem->optionDefs, term->option) : nullptr;
        if (!def) {
            reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION, "Cannot find option %s in data sheet",
                                 term->option);
            return fail();
        }
        option = copyOptionDef(&def->leaf);
        if (!option)
            return fail();
        // Walks the links rather than the options, so an empty option list needs no case of its
        // own. Once linked, the option goes with the subject.
        OptionLeaf** tail = &subject->options;
        while (*tail)
            tail = &(*tail)->next;
        *tail = option;
    }
    if (found)
        undoFoundAdjustments(sheet, target, found);
    // A term without an operator asks just for the option to be there, so no value is assigned.
    if (term->op != PREREQ_OP_NONE) {
        char buffer[128];
        const char* text = buffer;
        // String values go past setLevel, which accepts them only with "equals", and past the
        // 128-byte buffer. With the string case handled here, setLevel cannot report a failure,
        // and null is passed for it.
        if (term->value.type == EXPR_STRING)
            text = term->value.text ? term->value.text : "";
        else
            setLevel(term, buffer, sizeof buffer, nullptr);
        if (!itemHooks.assignOptionValue(sheet, subject, option, text, text))
            return fail();
    }
    if (!setItemAcceptableLevel(sheet, subject))
        return fail();
    if (found) {
        refreshSatisfiedItem(sheet, target, found);
    } else if (!addNewItem(sheet, target, listBox, subject, chain)) {
        return 0;
    }
    markSheetModified(sheet, 1);
    return markSatisfied(term);
}

// Whether the candidate's item terms lead back to the chain; `seen` keeps each item
// followed once.
bool leadsBack(Sheet* sheet, SheetList* target, Item* categoryItems, Item* candidate, AddItemLink* chain,
               std::unordered_set<const Item*>& seen)
{
    // An item met a second time answers false: its first visit already follows its terms. Without
    // this, requirements that circle outside the chain would recurse without end.
    if (!seen.insert(candidate).second)
        return false;
    Prereq* kept = nullptr;
    bool back = false;
    collectUnsatisfiedTerms(sheet, target, candidate, &kept);
    for (Prereq* term = kept; term && !back; term = term->next) {
        // Negated terms and dialog fields bring no item into a list, so they cannot lead back.
        if (term->flags & PREREQ_NOT || term->dialogField)
            continue;
        if (term->kind != PREREQ_ITEM && term->kind != PREREQ_COMPARE && term->kind != PREREQ_OPTION)
            continue;
        if (addChainHasItem(chain, target, term->item)) {
            back = true;
            break;
        }
        // Prefers the data sheet of the candidate, as makeNewCopy does for the item whose
        // requirement it satisfies.
        Item* next = findItemPreferDsid(categoryItems, term->item, itemDsidValue(candidate), 1);
        if (next && next->prereq && *next->prereq)
            back = leadsBack(sheet, target, categoryItems, next, chain, seen);
    }
    // The collected terms belong to this call, so the loop is left by break and not by return.
    freePrereqChain(kept);
    return back;
}

}   // namespace

int reportSatisfyFailure(HWND owner, UINT flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first pass only measures. A va_list is used up by one pass, so it is started again for
    // the second, which writes the text and its final zero.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    va_start(args, format);
    vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    ++satisfyFailureCount;
    return runMessageDlg(owner, text.c_str(), kFailureTitle, flags);
}

int setLevel(const Prereq* term, char* buffer, int size, int* failed)
{
    // A string has no next higher or lower value, so only "equals" can be turned into a text to
    // set. The level returned is 0 either way; *failed tells a refused term from a good one.
    if (term->value.type == EXPR_STRING) {
        if (term->op == PREREQ_EQ) {
            copyBounded(buffer, term->value.text ? term->value.text : "", size);
            return 0;
        }
        showMessageBox(GetActiveWindow(), "Incorrect Requirement", MB_OK | MB_ICONEXCLAMATION,
                       "Only equals allowed in requirements using string values: %s", term->valueText);
        if (failed)
            *failed = 1;
        copyBounded(buffer, "0", size);
        return 0;
    }
    int level = valueToInt(term->value);
    // Gives the nearest whole number that meets the comparison: with value 5, "less than" gives 4,
    // "greater than" gives 6 and the other three give 5.
    switch (term->op) {
    case PREREQ_LT: --level; break;
    case PREREQ_GT: ++level; break;
    case PREREQ_LE:
    case PREREQ_EQ:
    case PREREQ_GE: break;
    default:
        showMessage("error in setLevel");
        level = 0;
        break;
    }
    snprintf(buffer, (size_t)size, "%d", level);
    return level;
}

int setItemAcceptableLevel(Sheet* sheet, Item* item)
{
    const char* formula = getCostFormula(item);
    // Without both a check expression and a cost formula there is nothing to adjust, which counts
    // as success.
    if (!item->checkExp || !*item->checkExp || !formula || !*formula)
        return 1;
    int level = (int)item->levelValue;
    // When this gives no level the item stays as it is, still with result 1. A 0 comes only from
    // setItemToLevel.
    if (!findAcceptableLevel(sheet, item, &level))
        return 1;
    char text[16];
    snprintf(text, sizeof text, "%d", level);
    return setItemToLevel(sheet, item, text, level) ? 1 : 0;
}

int satisfyPrereq(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain, int quiet)
{
    // Satisfying works by adding and raising, which cannot make a negated term true.
    if (term->flags & PREREQ_NOT)
        return termResult(term);
    switch (term->kind) {
    case PREREQ_ITEM:
    case PREREQ_COMPARE:
        if (term->dialogField)
            return satisfyDialogField(sheet, list, item, term);
        return satisfyItemTerm(owner, sheet, list, item, term, chain, quiet);
    case PREREQ_CATEGORY_COUNT:
        // The result is dropped on purpose of the flag: a term counts as satisfied once it is
        // marked, whatever the dialog hook returned.
        satisfyCategoryCount(owner, sheet, list, item, term, chain, quiet);
        return termResult(term);
    case PREREQ_OPTION: return satisfyOptionTerm(owner, sheet, list, item, term, chain, quiet);
    default: return termResult(term);
    }
}

int satisfyPrereqChain(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* first, AddItemLink* chain)
{
    // AND joins terms into a branch, OR separates branches, THEN and END close a stage. One full
    // branch satisfies a stage. In "A AND B OR C THEN D" with only A unmet, the first branch has 1
    // of 2, C fills the second with 1 of 1, and D completes stage two: 2 of 2 stages.
    int stagesEnded = 0, stagesSatisfied = 0;
    int terms = 0, satisfied = 0;
    bool fullBranch = false, stageDone = false;
    for (Prereq* term = first; term; term = term->next) {
        // The requirements dialog keeps its exclusion and message rows with the terms.
        if (term->kind == PREREQ_EXCLUSION || term->kind == PREREQ_MESSAGE)
            continue;
        bool holds = (term->flags & PREREQ_SATISFIED) != 0;
        // Once a branch before an OR is full, later terms of the stage are not acted on, so that
        // no needless items are added; their flags are still counted.
        if (!holds && !stageDone)
            holds = satisfyPrereq(owner, sheet, list, item, term, chain, 1) != 0;
        ++terms;
        if (holds)
            ++satisfied;
        if (term->link != PREREQ_AND) {
            if (satisfied == terms) {
                fullBranch = true;
                if (term->link == PREREQ_OR)
                    stageDone = true;
            }
            // The next term starts a new branch with its own counts.
            terms = satisfied = 0;
        }
        if (term->link == PREREQ_THEN || term->link == PREREQ_END) {
            ++stagesEnded;
            if (fullBranch)
                ++stagesSatisfied;
            // Fullness of one stage must not carry over to the next.
            fullBranch = stageDone = false;
            if (term->link == PREREQ_END)
                break;
        }
    }
    // An empty chain has no stages, and 0 >= 0 makes it satisfied.
    return stagesSatisfied >= stagesEnded;
}

int satisfyItemRequirements(HWND owner, Sheet* sheet, SheetList* target, Prereq* term, Item* item, AddItemLink* chain)
{
    (void)term;
    // Reaching an item that is itself being added is the only case that gives 0. Requirements that
    // stay unmet still give 1, so callers go on with the item.
    if (addChainHasItem(chain, target, item->name)) {
        showMessageBox(owner, "Recursive Requirement", MB_OK | MB_ICONINFORMATION,
                       "Recursive item requirement for '%s'", item->name);
        return 0;
    }
    // Lives on this stack frame, so it is valid just for the nested calls made below.
    AddItemLink link{chain, item->name, target};
    if (checkItemPrereqs(sheet, target, item, 0, 1, nullptr, &link))
        return 1;
    Prereq* kept = nullptr;
    if (collectUnsatisfiedTerms(sheet, target, item, &kept))
        satisfyPrereqChain(owner, sheet, target, item, kept, &link);
    freePrereqChain(kept);
    return 1;
}

int presentCategoryCount(const SatisfyCategoryContext& context)
{
    // A leading '*' is not part of the pattern and is skipped, as in collectCategoryCandidates.
    const char* category = context.term->category[0] == '*' ? context.term->category + 1 : context.term->category;
    return countMatchingItems(context.target->items, context.item, category, context.term->op,
                              valueToInt(context.term->value));
}

int satisfyCategoryCount(HWND owner, Sheet* sheet, SheetList* list, Item* item, Prereq* term, AddItemLink* chain,
                         int quiet)
{
    if (term->flags & PREREQ_NOT)
        return 1;
    // Null is passed instead of the item's own list, so a term that names no list ends with the
    // message about the missing list.
    SheetList* target = requireTargetList(owner, sheet, term, nullptr);
    if (!target)
        return 0;
    // List box and category stay null here, because counting does not need them; both are filled
    // in before the dialog gets the context.
    SatisfyCategoryContext context{sheet, target, list, nullptr, term, nullptr, item, chain};
    // With a count of 2 and two matching items present, the term is marked without a dialog.
    if (presentCategoryCount(context) >= term->count) {
        markSatisfied(term);
        return 1;
    }
    context.listBox = insertionListBox(sheet, target);
    if (listIsFull(target)) {
        if (mayReport(quiet))
            reportFullList(owner, target, nullptr);
        return 0;
    }
    context.category = findSheetCategory(sheet, target->categoryName);
    if (!context.category) {
        reportSatisfyFailure(owner, MB_OK | MB_ICONEXCLAMATION,
                             "Category '%s' doesn't exist (specified for list '%s').", target->categoryName,
                             term->listName);
        return 0;
    }
    return (int)itemHooks.runSatisfyCategoryDialog(owner, context);
}

void collectCategoryCandidates(const SatisfyCategoryContext& context, std::vector<Item*>& out)
{
    out.clear();
    const Prereq* term = context.term;
    const char* pattern = term->category[0] == '*' ? term->category + 1 : term->category;
    std::unique_ptr<RuleSet> rules;
    // With the preference off the pointer stays null, and no candidate is refused by rules.
    if (appPreferences.applyRules)
        rules = getSheetRuleSet(context.sheet, context.category->name);
    // The item with the requirement cannot help to satisfy it, but that matters only if the target
    // is the list it goes into.
    bool sameList = context.itemList == context.target;
    int value = valueToInt(term->value);
    // A lambda cannot name itself, so it gets itself as the first argument to descend into
    // sublists. The predecessor starts at null in each sublist.
    auto consider = [&](auto&& self, Item* first) -> void {
        Item* previous = nullptr;
        for (Item* candidate = first; candidate; previous = candidate, candidate = candidate->next) {
            // A sublist is searched but not offered itself; it still becomes the predecessor of
            // the item after it.
            if (candidate->kind == ITEM_SUBLIST) {
                self(self, candidate->firstChild);
                continue;
            }
            if (rules && !rules->allows(candidate, previous))
                continue;
            if (!itemMatchesCategories(candidate, pattern))
                continue;
            if (sameList && context.item && namesEqual(candidate->name, context.item->name))
                continue;
            if (addChainHasItem(context.chain, context.target, candidate->name))
                continue;
            Item* present = findOriginalItem(context.target->items, candidate->name);
            if (present) {
                // A present item can help only by being raised. For "at least 10", one at 8 is
                // offered and one at 12 is not; without an operator it counts already.
                if (term->op == PREREQ_OP_NONE || compareItemvalue(present, term->op, value, context.sheet))
                    continue;
            } else if (candidate->prereq && *candidate->prereq) {
                // The candidate is put on the chain too, so that requirements leading back to
                // itself rule it out before the user can choose it.
                AddItemLink link{context.chain, candidate->name, context.target};
                if (requirementLeadsBack(context.sheet, context.target, context.category->items, candidate, &link))
                    continue;
            }
            out.push_back(candidate);
        }
    };
    consider(consider, context.category->items);
}

int addCategoryCandidate(HWND owner, const SatisfyCategoryContext& context, Item* candidate)
{
    Sheet* sheet = context.sheet;
    SheetList* target = context.target;
    const Prereq* term = context.term;
    Item* present = findOriginalItem(target->items, candidate->name);
    // Raised in place instead of being added a second time.
    if (present) {
        char buffer[32];
        int failed = 0;
        int level = setLevel(term, buffer, sizeof buffer, &failed);
        if (failed)
            return 0;
        undoFoundAdjustments(sheet, target, present);
        if (!setItemToLevel(sheet, present, buffer, level))
            return 0;
        refreshSatisfiedItem(sheet, target, present);
        markSheetModified(sheet, 1);
        return 1;
    }
    // Done before the copy is made, so a refusal here has nothing to free.
    if (candidate->prereq && *candidate->prereq &&
        !satisfyItemRequirements(owner, sheet, target, context.term, candidate, context.chain))
        return 0;
    Item* copy = copyItem(candidate, nullptr, nullptr);
    if (!copy) {
        showOutOfMemory();
        return 0;
    }
    // With an operator the term dictates the level. Otherwise the copy keeps its own value text,
    // with "0" for a missing one, and is then brought to an acceptable level.
    if (term->op != PREREQ_OP_NONE) {
        char buffer[32];
        int failed = 0;
        int level = setLevel(term, buffer, sizeof buffer, &failed);
        if (failed || !setItemToLevel(sheet, copy, buffer, level)) {
            freeItem(copy, 1);
            return 0;
        }
    } else {
        if (!copy->level && !setOwnedText(copy->level, "0")) {
            freeItem(copy, 1);
            return 0;
        }
        evaluateCopyLevel(sheet, copy);
        if (!setItemAcceptableLevel(sheet, copy)) {
            freeItem(copy, 1);
            return 0;
        }
    }
    if (!addNewItem(sheet, target, context.listBox, copy, context.chain))
        return 0;
    markSheetModified(sheet, 1);
    return 1;
}

bool requirementLeadsBack(Sheet* sheet, SheetList* target, Item* categoryItems, Item* candidate, AddItemLink* chain)
{
    // New for each question and shared by the whole recursion, so one candidate's visits do not
    // hide items from the next.
    std::unordered_set<const Item*> seen;
    return leadsBack(sheet, target, categoryItems, candidate, chain, seen);
}
