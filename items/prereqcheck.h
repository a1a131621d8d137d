// Whether an item's requirements hold on a sheet: its requirement text read term by
// term (items/prereq.h), each term tested against the sheet, the results combined by
// branches and stages. Also whether an item already on the sheet forbids a new one
// through a NOT term of its own requirement (exclusion), whether a list's own check
// expression holds, the sweep over a whole sheet that collects every item and list that
// fails, and the counts of a list's items by category.
//
// A text 'A;B|C~D' holds when (A and B) or C, and then D: each stage needs one branch
// whose terms all hold, and the stages are judged in order. A text that ends right
// after a ';' or '|' leaves its last branch and stage unjudged.
#pragma once
#include <windows.h>

#include <string>

#include "items/prereq.h"
#include "model/item.h"
#include "model/sheet.h"

struct AddItemLink;
class RuleSet;

// Nonzero when the item's requirements hold for the list it is in or goes to. With
// `checkExclusions` an item on the sheet that forbids it fails it; `onInsert` says the
// item is being added now (items marked "nocheckoninsert" then pass, and otherwise
// items marked "checkoninsert" pass). `text` null: getItemRequirementText. Items named
// in the chain of items being added (or null) count as present. A syntax error (shown)
// fails the item.
int checkItemPrereqs(Sheet* sheet, SheetList* list, Item* item, int checkExclusions, int onInsert, const char* text,
                     AddItemLink* chain);
// One term's result for the item, NOT applied: 1 or 0. The items looked at are those
// of the term's list when it found one, else of `list` (else of the item's own list).
int prereqTermSatisfied(Prereq* term, Sheet* sheet, SheetList* list, Item* item, AddItemLink* chain);
// Whether the value compares with the term's compare value by its operator; an unknown
// operator shows "error in prereqSatisfied" and gives 0.
int prereqSatisfied(const Prereq* term, const ExprValue& value);
// The item's requirement text; with item data of its name in the list's category,
// that data's requirements joined after it with '|', built in `joined`. Null when the
// item has none.
const char* getItemRequirementText(Sheet* sheet, SheetList* list, Item* item, std::string& joined);
// The first item on the sheet (lists in order, then the list fields of its dialogs, each
// in tree order) whose own requirement forbids the new item in the list; null when
// none does.
Item* findExcludingItem(Sheet* sheet, SheetList* list, Item* newItem);
// The list's check expression: 1 with *message null when it holds (also without one and
// when it cannot be evaluated, the error shown), 1 with a new malloc'ed text the caller
// frees when it fails; 0 only after "Insufficient memory.".
int checkListCondition(Sheet* sheet, SheetList* list, char** message);

// One entry of a sheet sweep: a failing item, or a failing list condition.
struct UnsatisfiedEntry {
    Item* item;               // null for a list condition
    SheetList* list;          // the item's list, or the list whose condition failed
    char* message;            // owned; a list condition's message only
    UnsatisfiedEntry* next;   // entries are kept newest first
};
// The entries of the last sweep and the sheet it swept; one sweep exists at a time.
extern UnsatisfiedEntry* unsatisfiedItems;
extern Sheet* unsatisfiedSheet;

// Sweeps the sheet: the lists in order, then the list fields of its dialogs, each with
// its condition (while the preference "CheckReq" is on) and its items in tree order
// ("noprereq" items and sublists skipped with their children). Replaces the previous
// sweep. 1; 0 after "Insufficient memory." (the sweep stops).
int collectUnsatisfiedItems(Sheet* sheet);
// Frees the sweep's entries and forgets its sheet.
void freeUnsatisfiedItems();
// Sweeps the sheet under the busy cursor and, when the sweep succeeded, runs the
// check-all dialog over it (also when nothing is unsatisfied); frees the sweep after.
void checkAllPrereqs(HWND owner, Sheet* sheet);
// Sweeps under the busy cursor; true when the sweep succeeded and found nothing. The
// sweep is freed again.
bool allPrereqsSatisfied(HWND owner, Sheet* sheet);
// Appends to the chain a copy (calloc'ed, satisfied flag clear) of every unsatisfied
// term of the item's requirement text, in text order. 1; 0 after a syntax error or
// "Insufficient memory.".
int collectUnsatisfiedTerms(Sheet* sheet, SheetList* list, Item* item, Prereq** chain);

// A kept copy of the term (calloc'ed, not linked, satisfied flag clear) that takes its
// compare value over; null after "Insufficient memory." (the term's value freed).
Prereq* keepPrereqCopy(Prereq& term);

// The items of a list counted under one category name.
struct CategoryCount {
    char* name;            // owned, at most 63 characters
    int count;             // items counted
    double total;          // the sum of their total costs
    CategoryCount* next;   // built newest first
};
// Counts the items of the tree (sublists by their children) under each name of their
// own and their options' category texts; names beginning with '*' are not counted.
// `excluded` is left out; with an operator only items whose value compares so with
// `value` count; with a rule set only the items it allows. 1; 0 after "Insufficient
// memory.".
int collectCategoryCounts(Item* first, CategoryCount** chain, const Item* excluded, int op, int value, RuleSet* rules);
void freeCategoryCounts(CategoryCount* first);

// The list of the item, else of its nearest parent that has one; null when none.
SheetList* findItemList(Item* item);
// The item's option whose name or alias is the name (case-insensitive); else, while the
// parent sublists pass their options on, theirs that are not marked "noinherit".
OptionLeaf* findItemOptionByName(Item* item, const char* name);
// Whether a link of the chain adds an item of that name to the list (null, or a link
// without a list, matches any list; lists match by name).
bool addChainHasItem(const AddItemLink* chain, const SheetList* list, const char* name);

// While one is alive, the items that requirement terms name are found through a name
// index of each list, made once: for sweeps over a whole sheet, during which no list
// changes.
class PrereqLookupScope {
public:
    PrereqLookupScope();
    ~PrereqLookupScope();
    PrereqLookupScope(const PrereqLookupScope&) = delete;
    PrereqLookupScope& operator=(const PrereqLookupScope&) = delete;
};
