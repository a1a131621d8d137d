// Automatic items: an item's `autoitems` text names the items that come with it and
// carries ?directives (items/autodirectives.h) that condition, group and shape those
// additions. Running the text adds each named item through addItemToList, which runs
// that item's own text in turn, so automatic items nest. Every item a run adds records
// the adding item's automatic id as its autoParent, so that removing the adding item
// can remove them (items/listinsert.h).
//
// A reference is "[!+]category:name=level[display]": '!' turns the no-duplicates
// switch over, '+' raises an existing item's value instead of adding another; the
// category and level parts are optional. `name` in backquotes stands for the value
// text of a pending option of that name (or the last item added), @@expr@@ for an
// expression's value.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

struct AddItemLink;
class RuleSet;

// An option recorded by ?opt, ?dupopt, ?ncopt or ?seloptval for the next new items.
struct PendingOption {
    std::string definitionName;   // the option text before '[' and '='
    std::string itemOptionName;   // the text in '[' ']', else the definition name
    std::string value;            // after '=', trimmed
    std::string qualifier;
    bool duplicate = false;   // always add a new option (?dupopt)
    bool kept = false;        // survives ?clearopt and ?zopt (?ncopt)
    bool literal = false;     // the value is a value, not an expression (?seloptval)

    // Reads "name[display]=value" into the option.
    void set(const std::string& spec);
};

constexpr int maxAutoIfDepth = 10;
constexpr int maxAutoOpenSublists = 10;

// The state of one run of an automatic-items text.
struct AutoItemState {
    Sheet* sheet = nullptr;
    Item* owner = nullptr;
    const char* text = "";   // the whole text, for messages
    SheetList* list = nullptr;
    HWND listBox = nullptr;
    int* stop = nullptr;   // set when the user cancelled
    std::vector<PendingOption> pendingOptions;
    int currentOption = -1;   // index into pendingOptions that ?qualifier applies to
    std::string targetListName;
    SheetList* targetList = nullptr;
    HWND targetListBox = nullptr;
    std::string sourceCategory;
    OptionLeaf* itemRefOptions = nullptr;   // owned chain (?itemref)
    bool charge = true;
    bool conditions[maxAutoIfDepth] = {true};
    bool taken[maxAutoIfDepth] = {};
    int depth = 0;
    bool random = false;
    int repeat = 0;
    std::string pendingAdjustments;
    int result = 0;
    Item* openSublists[maxAutoOpenSublists] = {};
    int openCount = 0;
    Item* lastItemAdded = nullptr;
    std::string pendingCategories;
    bool useDefault = false;
    std::string selectionExpression;
    bool allowDuplicate = false;
    bool implicitDups = false;
    std::string fallbackItem;
    bool checkReq = false;
    bool showReq = false;
    bool noReq = false;
    int savedRuleSwitch = 0;
    std::string defaultLevel;

    AutoItemState() = default;
    ~AutoItemState();
    AutoItemState(const AutoItemState&) = delete;
    AutoItemState& operator=(const AutoItemState&) = delete;

    // The list new items go to and is searched for existing ones: the target list,
    // else the run's list.
    SheetList* searchList() const { return targetList ? targetList : list; }
    // Whether the entries are being taken (the current ?if level's condition).
    bool active() const { return conditions[depth]; }
};

// Runs the text for the owner. Returns the number of items added to the owner's own
// list (not those put on a target list or into an ?open sublist), or -1 after an error
// (shown; items added before stay). A user's Cancel in a dialog sets *stop and ends the
// run quietly, keeping what was added. `chain` is passed on to every addItemToList of
// the run. The owner gets its automatic id first when it has none.
int addAutomaticItems(Sheet* sheet, SheetList* list, HWND listBox, Item* owner, const char* text, AddItemLink* chain,
                      int* stop);

// How many runs are in progress, nested (the system variable `autoitemdepth`).
int automaticItemDepth();

// Resolves one reference (changed in place) to a new item (*made) or to an existing
// one it updates (*made null). 1 on success; 0 after a message.
int findAndMakeAutoItem(Sheet* sheet, SheetList* list, AutoItemState& state, std::string& reference, Item** made,
                        RuleSet* rules, int forceAdd, int allowCategory);
// Gives a new item its flags, pending adjustments, categories and options and inserts
// it (running its own automatic items). 1; 0 after a message (the item is then
// freed or stays linked where it was put).
int finishAutoItem(Sheet* sheet, SheetList* list, HWND listBox, AutoItemState& state, AddItemLink* chain, Item* item);

// Copies up to an unescaped delimiter, then substitutes `name` and @@expr@@ in the copy;
// the position of the delimiter (or of the end).
const char* readAutoArgument(AutoItemState& state, const char* text, std::string& out, const char* delimiters);
// `name` substitution: pending option values and LastItemAdded; unknown names vanish.
void substitutePendingValues(const AutoItemState& state, std::string& text);
// @@expr@@ substitution: each expression replaced by its value (LastItemAdded by the
// last item's name). An expression error is shown and the rest of the text left as it
// is.
void substituteAutoExpressions(const AutoItemState& state, std::string& text);

// Reads the leading '!' and '+' of a reference: '!' turns *noDuplicates over (marking
// the reference force-add when it was on), '+' marks it add-to-value and turns the
// switch off. Returns the position after them.
const char* parseReferencePrefix(const char* reference, bool* noDuplicates, bool* forceAdd, bool* addToValue);
// The name a reference gives its item: the display name when it has one, else the text
// after a category prefix (leading blanks skipped).
std::string referenceItemName(const std::string& reference);

// Applies the state's pending options to the item (`keepHigher`: a number above the
// new value stays). 1; 0 after a message.
int applyPendingOptions(AutoItemState& state, Item* item, bool keepHigher);

// Raises an existing item's value by one step (the value set again with its checks and
// adjustments). 1 when raised, 0 when refused (*cancelled when the user refused it).
int raiseItemValue(Sheet* sheet, Item* item, int* cancelled);
