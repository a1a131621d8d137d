/*
 * Walks the items of a list, tests their fields against the find text and changes what was found.
 * searchList fills the one shared SearchPosition from the list box and either hands it to the
 * dialog or searches at once; beginSearch must run before findNextMatch, and applySearchChange
 * needs a match recorded by it. The position remembers the item, the next field and the next
 * option, so a later call resumes just past the last match, even inside one item. Reading goes
 * through searchFieldText and text writing through fieldAddress, with the cost handled apart
 * because it is a number. Changes to options relink the item's option chain and must keep the
 * position's option pointers off freed memory.
 */
#include "windows/lists/searchchange.h"

#include <cstdlib>
#include <cstring>

#include "items/itemvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/regex.h"
#include "lang/textmatch.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "windows/lists/searchdialog.h"
#include "windows/selectitem/itemfinder.h"

namespace {

// labelId names the field in the combo boxes; notForSublists makes searchFieldText refuse the
// field for a sublist, so it neither matches nor can be changed there.
struct SearchField {
    UINT labelId;
    bool notForSublists;
};

// Indexed directly by SearchFieldIndex, so the rows must stay in the order of that enum. A row out
// of place would show one field's label and act on another.
const SearchField kFields[SF_COUNT] = {
    {IDS_SEARCH_FIELD_NAME, false},
    {IDS_SEARCH_FIELD_VALUE, false},
    {IDS_SEARCH_FIELD_COST, false},
    {IDS_SEARCH_FIELD_CLASS, false},
    {IDS_SEARCH_FIELD_FORMAT, false},
    {IDS_SEARCH_FIELD_SELECTION_FORMAT, false},
    {IDS_SEARCH_FIELD_VARIABLE_NAME, false},
    {IDS_SEARCH_FIELD_COST_EXPRESSION, false},
    {IDS_SEARCH_FIELD_CHECK_EXPRESSION, false},
    {IDS_SEARCH_FIELD_CHECK_MESSAGE, false},
    {IDS_SEARCH_FIELD_CATEGORY, true},
    {IDS_SEARCH_FIELD_ORIGINAL_NAME, false},
    {IDS_SEARCH_FIELD_NOTES, false},
    {IDS_SEARCH_FIELD_ADJUSTMENT, true},
    {IDS_SEARCH_FIELD_AUTOMATIC_ITEMS, true},
    {IDS_SEARCH_FIELD_TOTAL_COST_FORMULA, false},
    {IDS_SEARCH_FIELD_DEFAULT_FORMULA, false},
    {IDS_SEARCH_FIELD_DEFAULT_VALUE, false},
    {IDS_SEARCH_FIELD_REQUIREMENTS, true},
    {IDS_SEARCH_FIELD_OPTION_NAME, false},
    {IDS_SEARCH_FIELD_OPTION_VALUE, false},
    {IDS_SEARCH_FIELD_OPTION_EXPRESSION, false},
};

// Relies on the option fields being the last ones before SF_COUNT; a field added after them would
// be taken for an option field.
bool isOptionField(int field) { return field >= SF_OPTION_NAME && field < SF_COUNT; }

// Where a text field of the item (or of its option) is kept; null for the cost, which
// is a number, and for an option field without an option.
char** fieldAddress(Item* item, OptionLeaf* option, int field)
{
    // The address of the pointer is returned, not the text, so that setFieldText can free the old
    // string and store the new one in the same place.
    switch (field) {
    case SF_NAME: return &item->name;
    case SF_VALUE: return &item->level;
    case SF_CLASS: return &item->className;
    case SF_FORMAT: return &item->format;
    case SF_SELECTION_FORMAT: return &item->sformat;
    case SF_VARIABLE_NAME: return &item->varName;
    case SF_COST_EXPRESSION: return &item->formula;
    case SF_CHECK_EXPRESSION: return &item->checkExp;
    case SF_CHECK_MESSAGE: return &item->checkMsg;
    case SF_CATEGORY: return &item->cat;
    case SF_ORIGINAL_NAME: return &item->original;
    case SF_NOTES: return &item->notes;
    case SF_ADJUSTMENT: return &item->adj;
    case SF_AUTOMATIC_ITEMS: return &item->autoItems;
    case SF_TOTAL_COST_FORMULA: return &item->totalCostFormula;
    case SF_DEFAULT_FORMULA: return &item->defFormula;
    case SF_DEFAULT_VALUE: return &item->defaultValue;
    case SF_REQUIREMENTS: return &item->prereq;
    case SF_OPTION_NAME: return option ? &option->name : nullptr;
    case SF_OPTION_VALUE: return option ? &option->value : nullptr;
    case SF_OPTION_EXPRESSION: return option ? &option->exp : nullptr;
    default: return nullptr;
    }
}

// The compiled pattern kept between fields and items. `tried` is separate from the regex being
// valid, so a pattern that failed to compile is remembered as failed instead of being compiled
// again for the next field.
struct SearchRegex {
    bool tried = false;
    std::string pattern;
    Regex regex;
};

SearchRegex& searchRegex()
{
    static SearchRegex cache;
    return cache;
}

bool matchField(const Item* item, const OptionLeaf* option, int field, const SearchSettings& settings)
{
    // Answered before the field is looked up, so an absent field is accepted as well.
    if (settings.matchAnything)
        return true;
    std::string text;
    bool absent = false;
    if (!searchFieldText(item, option, field, text, &absent))
        return false;
    // A field that is absent matches an empty find text and nothing else; it never reaches
    // matchText.
    if (absent)
        return settings.findText.empty();
    int position = 0, length = 0;
    Regex* compiled = nullptr;
    if (settings.regularExpression) {
        // One compile per search: a pattern that does not compile is reported once.
        SearchRegex& cache = searchRegex();
        // Compiles when beginSearch has cleared `tried` or when the find text has changed since
        // the last compile.
        if (!cache.tried || cache.pattern != settings.findText) {
            cache.tried = true;
            cache.pattern = settings.findText;
            cache.regex.compile(settings.findText.c_str());
        }
        if (!cache.regex.valid())
            return false;
        compiled = &cache.regex;
    }
    return matchText(settings.findText.c_str(), text.c_str(), &position, &length, settings.ignoreCase,
                     settings.regularExpression, compiled, nullptr);
}

// Both cursors must be reset together, since optionCursor points into the options of the item
// being left. A null item is accepted and leaves nothing to test.
void startItem(SearchPosition& position, Item* item)
{
    position.current = item;
    position.cursor = 0;
    position.optionCursor = item ? item->options : nullptr;
}

// Always returns true, so a caller can record the match and report it in one expression.
bool found(SearchPosition& position, int field, OptionLeaf* option)
{
    position.field = field;
    position.option = option;
    return true;
}

// Tests the current item's fields from the cursor on.
bool matchInCurrent(SearchPosition& position, const SearchSettings& settings)
{
    Item* item = position.current;
    // fieldRow is one more than the field: row 1 searches field 0, the name, and row 0 searches
    // all fields.
    if (settings.fieldRow > 0) {
        int field = settings.fieldRow - 1;
        if (isOptionField(field)) {
            while (OptionLeaf* option = position.optionCursor) {
                // Moved on before the test, so that the next call resumes with the following
                // option whether or not this one matches.
                position.optionCursor = option->next;
                if (matchField(item, option, field, settings))
                    return found(position, field, option);
            }
            return false;
        }
        // With one plain field the cursor serves as a done mark: 0 before the test, SF_COUNT after
        // it. Without it the next call would find the same field again and the search would not
        // leave the item.
        if (position.cursor != 0)
            return false;
        position.cursor = SF_COUNT;
        return matchField(item, nullptr, field, settings) && found(position, field, nullptr);
    }
    // Fields 0 to 18 are tested once, then 19 to 21 once per option. With two options the cursor
    // runs 19, 20, 21, returns to 19 for the second option, and stops at 22 after that one's
    // expression.
    while (position.cursor < SF_COUNT) {
        int field = position.cursor;
        if (!isOptionField(field)) {
            position.cursor++;
            if (matchField(item, nullptr, field, settings))
                return found(position, field, nullptr);
            continue;
        }
        // The three option fields of each option in turn.
        OptionLeaf* option = position.optionCursor;
        // No option is left, or there was none, so the item is finished.
        if (!option) {
            position.cursor = SF_COUNT;
            break;
        }
        // The cursors advance before the test. After a match in the expression field optionCursor
        // is therefore already on the next option, while position.option still holds the matched
        // one.
        position.cursor++;
        if (position.cursor == SF_COUNT) {
            position.optionCursor = option->next;
            if (position.optionCursor)
                position.cursor = SF_OPTION_NAME;
        }
        if (matchField(item, option, field, settings))
            return found(position, field, option);
    }
    return false;
}

// The next item in list order, sublists included, without wrapping.
Item* followingInOrder(Item* item)
{
    // A sublist's members come straight after it; an empty sublist is passed over like a plain
    // item.
    if (item->kind == ITEM_SUBLIST && item->firstChild)
        return item->firstChild;
    // Climbs until some level has a following item. From the last member of a sublist this gives
    // the item after the sublist; from the very last item it gives null.
    for (Item* at = item; at; at = at->parent)
        if (at->next)
            return at->next;
    return nullptr;
}

char* copyText(const std::string& text) { return _strdup(text.c_str()); }

// Replaces an owned text; an empty text leaves the field absent.
bool setFieldText(char** address, const std::string& text, bool keepEmpty)
{
    char* copy = nullptr;
    if (!text.empty() || keepEmpty) {
        // Copied before the old text is freed, so running out of memory leaves the field as it
        // was.
        copy = copyText(text);
        if (!copy) {
            showMessageId(MB_ICONEXCLAMATION, IDS_NO_MEMORY);
            return false;
        }
    }
    std::free(*address);
    *address = copy;
    return true;
}

// Sets the cost from a text evaluated as an expression.
bool setCostText(Item* item, const std::string& text)
{
    ExprValue value{};
    // The text is evaluated, not just read as a number, so an expression such as 2+3 can serve as
    // a cost. A nonzero result means it could not be evaluated, and the cost stays unchanged.
    if (parseExp(nullptr, text.c_str(), &value) != 0) {
        showExpressionError(text.c_str());
        return false;
    }
    double cost = 0;
    bool number = true;
    switch (value.type) {
    case EXPR_INTEGER: cost = value.integer; break;
    case EXPR_REAL: cost = value.real; break;
    case EXPR_STRING: {
        char* end = nullptr;
        const char* start = value.text ? value.text : "";
        cost = std::strtod(start, &end);
        // A string result must be a number to its very end: "12" is taken, while "12 lb" and an
        // empty string are refused.
        number = end != start && *end == 0;
        break;
    }
    default: number = false; break;
    }
    if (!number) {
        showExpressionError(text.c_str());
        return false;
    }
    // Reached only with a valid number; both costs are set together so that they agree.
    item->cost = cost;
    item->totalCost = cost;
    return true;
}

// Sets a field (the cost, or a text field) to a new text, with the refusals the fields
// have.
bool setFieldResult(Item* item, OptionLeaf* option, int field, const std::string& text)
{
    if (field == SF_COST)
        return setCostText(item, text);
    // An item must keep a name and an option must keep its own, so an empty result is refused here
    // whichever action produced it, a replacement that removes the whole text included.
    if (text.empty() && field == SF_NAME) {
        showMessageId(MB_ICONEXCLAMATION, IDS_SEARCH_EMPTY_NAME);
        return false;
    }
    if (text.empty() && field == SF_OPTION_NAME) {
        showMessage("Can't delete the option name.");
        return false;
    }
    char** address = fieldAddress(item, option, field);
    if (!address) {
        showMessage("Unable to obtain address for field %d", (int)kFields[field].labelId);
        return false;
    }
    // An option's value is always present.
    return setFieldText(address, text, field == SF_OPTION_VALUE);
}

// Returns the option in front of the given one, null when it is the first, or the pointer value -1
// when it is not in the item's list. Null is already taken by the first option, so callers must
// test for -1 before using the result.
OptionLeaf* optionBefore(Item* item, OptionLeaf* option)
{
    OptionLeaf* before = nullptr;
    for (OptionLeaf* at = item->options; at; at = at->next) {
        if (at == option)
            return before;
        before = at;
    }
    return reinterpret_cast<OptionLeaf*>(-1);
}

// Works on whole options. After a match in an option field it acts on that option; after a match
// in another field, Delete and Set act on the item's entire option list and Add appends to it.
bool applyOptionChange(SearchPosition& position, const SearchSettings& settings)
{
    Item* item = position.current;
    bool inOption = isOptionField(position.field) && position.option;
    if (settings.action == IDC_SEARCH_DELETE) {
        if (!inOption) {
            freeOptionLeafList(item->options);
            item->options = nullptr;
            // The list the cursor pointed into is gone; null makes the rest of the walk treat the
            // item as having no more options.
            position.optionCursor = nullptr;
            return true;
        }
        OptionLeaf* before = optionBefore(item, position.option);
        if (before == reinterpret_cast<OptionLeaf*>(-1)) {
            showMessage("Could not find option %s in item %s", position.option->name ? position.option->name : "",
                        item->name ? item->name : "");
            return false;
        }
        OptionLeaf* gone = position.option;
        OptionLeaf* after = gone->next;
        (before ? before->next : item->options) = after;
        // In an all-fields search the cursor can still be on the option about to be freed, so it
        // has to move to the next one first.
        if (position.optionCursor == gone)
            position.optionCursor = after;
        // Cut off from the rest of the chain before it is freed, so that it no longer leads to
        // options the item still owns.
        gone->next = nullptr;
        freeOptionLeaf(gone);
        position.option = before ? before : after;
        return true;
    }
    if (!settings.chosenOption) {
        showMessage("You must first create or select an option.");
        return false;
    }
    // The item gets its own copy; the chosen option stays with the settings and can be applied to
    // further items.
    OptionLeaf* copy = copyOptionDef(settings.chosenOption);
    if (!copy)
        return false;
    // Pointing at the link rather than at the option lets the first option be replaced or preceded
    // in the same way as later ones.
    OptionLeaf** link = &item->options;
    if (settings.action == IDC_SEARCH_SET && !inOption) {
        freeOptionLeafList(item->options);
        item->options = copy;
        position.optionCursor = nullptr;
        return true;
    }
    if (inOption) {
        while (*link && *link != position.option)
            link = &(*link)->next;
        // The matched option is no longer in the item, so the copy has no owner yet and must be
        // freed here.
        if (!*link) {
            freeOptionLeaf(copy);
            showMessage("Could not find option %s in item %s", position.option->name ? position.option->name : "",
                        item->name ? item->name : "");
            return false;
        }
        if (settings.action == IDC_SEARCH_SET) {
            OptionLeaf* old = *link;
            // The copy takes over the old option's place in the chain. Both position pointers that
            // may refer to the old one are moved to the copy, so the search goes on with the
            // copy's remaining fields.
            copy->next = old->next;
            *link = copy;
            if (position.optionCursor == old)
                position.optionCursor = copy;
            old->next = nullptr;
            freeOptionLeaf(old);
            position.option = copy;
        } else {
            // Add puts the copy in front of the matched option, which the walk has already
            // reached, so the search does not come upon the copy later in this pass over the item.
            copy->next = *link;
            *link = copy;
        }
        return true;
    }
    // What remains is Add after a match outside the options: the copy goes to the end, or becomes
    // the first option of an item that had none.
    while (*link)
        link = &(*link)->next;
    *link = copy;
    return true;
}

bool applyTextChange(SearchPosition& position, const SearchSettings& settings, int target)
{
    Item* item = position.current;
    // When the target is an option field but the match was not in an option, this is null, and the
    // check below refuses the change before anything is touched.
    OptionLeaf* option = isOptionField(target) ? position.option : nullptr;
    std::string text;
    bool absent = false;
    if (!searchFieldText(item, option, target, text, &absent) ||
        (target != SF_COST && !fieldAddress(item, option, target))) {
        showMessage("Unable to obtain address for field %d", (int)kFields[target].labelId);
        return false;
    }
    // In these cases there is no found portion to exchange, so Replace puts the new value in place
    // of the entire field.
    bool anything = settings.matchAnything || (absent && settings.findText.empty());
    switch (settings.action) {
    case IDC_SEARCH_REPLACE: {
        if (anything)
            return setFieldResult(item, option, target, settings.newValue);
        std::string result;
        int count = 0;
        if (!replaceText(text.c_str(), settings.findText.c_str(), settings.newValue.c_str(), settings.ignoreCase,
                         settings.regularExpression, result, &count))
            return false;
        return setFieldResult(item, option, target, result);
    }
    case IDC_SEARCH_SET: return setFieldResult(item, option, target, settings.newValue);
    case IDC_SEARCH_ADD:
        // These three fields hold lists parted by semicolons: adding "B" to "A" gives "A;B". An
        // empty one takes the new value without a leading semicolon, and for the other fields Add
        // stores the new value just as Set does.
        if ((target == SF_CATEGORY || target == SF_ADJUSTMENT || target == SF_AUTOMATIC_ITEMS) && !text.empty())
            return setFieldResult(item, option, target, text + ";" + settings.newValue);
        return setFieldResult(item, option, target, settings.newValue);
    case IDC_SEARCH_DELETE:
        if (target == SF_NAME) {
            showMessageId(MB_ICONEXCLAMATION, IDS_SEARCH_EMPTY_NAME);
            return false;
        }
        if (target == SF_OPTION_NAME) {
            showMessage("Can't delete the option name.");
            return false;
        }
        if (target == SF_COST) {
            showMessage("Unable to obtain address for field %d", (int)kFields[target].labelId);
            return false;
        }
        // An empty text makes setFieldText leave the field null, except for an option's value,
        // which becomes an empty string.
        return setFieldResult(item, option, target, "");
    default: return false;
    }
}

// Sets the item's value again from its own text, so that its adjustments follow.
void resetItemValue(Sheet* sheet, SheetList* list, Item* item, int adjust)
{
    if (!item->level || item->kind == ITEM_SUBLIST)
        return;
    // Copied first, because the text belongs to the very item whose value is being set and may be
    // replaced during the call.
    std::string value = item->level;
    // The flag's earlier state is kept and put back afterwards, so an item that was already marked
    // on entry stays marked.
    DWORD held = item->flags1 & ITEM_SETTING_VALUE;
    item->flags1 |= ITEM_SETTING_VALUE;
    setItemValue(sheet, list, item, value.c_str(), adjust, 0);
    item->flags1 = (item->flags1 & ~ITEM_SETTING_VALUE) | held;
}

}   // namespace

SearchSettings::SearchSettings() : action(IDC_SEARCH_REPLACE), targetId(IDS_SEARCH_SAME_FIELD) {}

UINT searchFieldLabelId(int field) { return field >= 0 && field < SF_COUNT ? kFields[field].labelId : 0; }

int searchFieldFromId(UINT id)
{
    for (int i = 0; i < SF_COUNT; i++)
        if (kFields[i].labelId == id)
            return i;
    return -1;
}

SearchSettings& searchSettings()
{
    static SearchSettings settings;
    return settings;
}

bool chooseSearchOption(const OptionLeaf* option)
{
    OptionLeaf* copy = nullptr;
    // The new copy is made before the old one is freed, so passing the currently chosen option
    // itself also works.
    if (option && !(copy = copyOptionDef(option)))
        return false;
    freeSearchOption();
    searchSettings().chosenOption = copy;
    return true;
}

void freeSearchOption()
{
    SearchSettings& settings = searchSettings();
    if (settings.chosenOption)
        freeOptionLeaf(settings.chosenOption);
    settings.chosenOption = nullptr;
}

// Holds plain pointers to windows, the sheet and its items without owning them, so they are good
// only while those exist.
SearchPosition& searchPosition()
{
    static SearchPosition position;
    return position;
}

Item* nextSearchItem(SheetList* list, Item* item, bool currentLevelOnly)
{
    if (!item)
        return nullptr;
    if (currentLevelOnly) {
        // The first item of the same level, where the walk goes on after the last one.
        Item* first = item->parent ? item->parent->firstChild : list->items;
        for (Item* at = item->next ? item->next : first; at && at != item; at = at->next ? at->next : first)
            if (at->kind != ITEM_SUBLIST)
                return at;
        return nullptr;
    }
    // For a list of A, a sublist holding B, and C, successive calls from A give B, C and A again;
    // with the current level only they give C and A. The loop also ends on the starting item
    // itself, which is what stops a list of nothing but sublists from circling forever.
    Item* at = item;
    do {
        at = followingInOrder(at);
        if (!at)
            at = list->items;
    } while (at && at != item && at->kind == ITEM_SUBLIST);
    return at == item ? nullptr : at;
}

void beginSearch(SearchPosition& position, Item* start)
{
    // Forces a fresh compile, so a pattern that failed in an earlier search is tried again even if
    // its text is the same.
    searchRegex().tried = false;
    startItem(position, start);
    position.stop = start;
    position.field = -1;
    position.option = nullptr;
}

bool findNextMatch(SearchPosition& position, const SearchSettings& settings)
{
    position.field = -1;
    position.option = nullptr;
    while (position.current) {
        // The current item is tested first, from its cursor on, so further matches in it come
        // before the next item.
        if (matchInCurrent(position, settings))
            return true;
        Item* next = nextSearchItem(position.list, position.current, settings.currentListOnly);
        // Starting at B in a list of A, B, C tests B, C and A. The next item would be B, so the
        // search ends and A becomes the stop item; a further call then goes on to B instead of
        // ending at once.
        if (!next || next == position.stop) {
            position.stop = position.current;
            return false;
        }
        startItem(position, next);
    }
    return false;
}

// There are three outcomes: false when the field does not apply, true with `absent` set when it
// applies but holds no text, and true with the text. The cost is never absent.
bool searchFieldText(const Item* item, const OptionLeaf* option, int field, std::string& text, bool* absent)
{
    text.clear();
    *absent = false;
    if (field < 0 || field >= SF_COUNT)
        return false;
    if (kFields[field].notForSublists && item->kind == ITEM_SUBLIST)
        return false;
    if (isOptionField(field) && !option)
        return false;
    if (field == SF_COST) {
        char buffer[64];
        formatNumber(buffer, item->cost);
        text = buffer;
        return true;
    }
    // fieldAddress serves reading and writing alike, hence the casts; the item is only read here.
    char** address = fieldAddress(const_cast<Item*>(item), const_cast<OptionLeaf*>(option), field);
    if (!address || !*address) {
        *absent = true;
        return true;
    }
    text = *address;
    return true;
}

bool applySearchChange(SearchPosition& position, const SearchSettings& settings)
{
    Item* item = position.current;
    if (!item || position.field < 0) {
        showMessage("No current item");
        return false;
    }
    // Replace ignores the chosen target and works on the field that matched; the other actions may
    // go to another field or to the option as a whole.
    bool optionTarget = settings.action != IDC_SEARCH_REPLACE && settings.targetId == IDS_SEARCH_OPTION;
    int target = position.field;
    if (!optionTarget && settings.action != IDC_SEARCH_REPLACE && settings.targetId != IDS_SEARCH_SAME_FIELD) {
        target = searchFieldFromId(settings.targetId);
        if (target < 0) {
            showMessage("Unable to obtain address for field %d", (int)settings.targetId);
            return false;
        }
    }
    bool dataSheet = position.sheet && position.sheet->kind == FILE_DATASHEET;
    // Outside a data sheet the value is set again on both sides of the change, with 1 before it
    // and 0 after it. The second call does not depend on `changed`, so the pair stays complete
    // even when the change was refused.
    if (!dataSheet)
        resetItemValue(position.sheet, position.list, item, 1);
    bool changed = optionTarget ? applyOptionChange(position, settings) : applyTextChange(position, settings, target);
    if (changed)
        markSheetModified(position.sheet, 1);
    if (!dataSheet)
        resetItemValue(position.sheet, position.list, item, 0);
    if (item->parent && item->listBox && item->row >= 0) {
        RECT rect;
        // A recorded row that the list box does not know gives LB_ERR and nothing is redrawn.
        if (SendMessageA(item->listBox, LB_GETITEMRECT, item->row, (LPARAM)&rect) != LB_ERR)
            InvalidateRect(item->listBox, &rect, TRUE);
    }
    return changed;
}

void showSearchItem(const SearchPosition& position)
{
    if (!position.current || !position.listBox)
        return;
    // Must come before the rows are counted, since opening a sublist inserts rows and a member of
    // a closed one has no row to find.
    openParentSublists(position.listBox, position.current, nullptr, nullptr);
    int rows = (int)SendMessageA(position.listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < rows; row++)
        if ((Item*)SendMessageA(position.listBox, LB_GETITEMDATA, row, 0) == position.current) {
            setListCurrent(position.listBox, row);
            return;
        }
}

int changeAllMatches(SearchPosition& position, const SearchSettings& settings)
{
    int count = 0;
    if (settings.currentListOnly)
        position.stop = position.current;
    // The match already found is changed first, so the position must hold one; otherwise a message
    // appears and the count stays 0.
    if (applySearchChange(position, settings)) {
        count = 1;
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // The walk ends at the stop item by itself; the check after each change also
        // ends it once it has come round to the stop item again.
        bool leftStop = false;
        // Ends at the first change that is refused or fails, keeping those already made. Several
        // matches inside the stop item are all handled, because leftStop is still false until
        // another item has been changed.
        while (findNextMatch(position, settings) && applySearchChange(position, settings)) {
            count++;
            if (position.current != position.stop)
                leftStop = true;
            else if (leftStop)
                break;
        }
        SetCursor(old);
    }
    showMessageId(MB_ICONINFORMATION, IDS_SEARCH_CHANGES_MADE, count);
    return count;
}

void searchList(HWND owner, HWND listBox, Sheet* sheet, SheetList* list, bool openDialog)
{
    SearchSettings& settings = searchSettings();
    SearchPosition& position = searchPosition();
    position.owner = owner;
    position.listBox = listBox;
    position.sheet = sheet;
    position.list = list;
    int row = getListCurrent(listBox);
    // With no current row the search starts from the top of the list.
    if (row < 0 && SendMessageA(listBox, LB_GETCOUNT, 0, 0) > 0)
        row = 0;
    Item* rowItem = row >= 0 ? (Item*)SendMessageA(listBox, LB_GETITEMDATA, row, 0) : nullptr;
    if (rowItem == (Item*)LB_ERR)
        rowItem = nullptr;
    // A sublist is never tested itself, so a search from its row starts at the next item that can
    // be.
    auto startFrom = [&](Item* item) {
        if (item && item->kind == ITEM_SUBLIST)
            return nextSearchItem(list, item, settings.currentListOnly);
        return item;
    };
    Item* start = startFrom(rowItem);
    // The row's level may hold nothing but sublists. The restriction is then dropped and the whole
    // list tried; the setting stays off for later searches too.
    if (!start && settings.currentListOnly) {
        settings.currentListOnly = false;
        start = startFrom(rowItem);
    }
    if (!start) {
        showMessageId(MB_ICONINFORMATION, IDS_SEARCH_NO_ITEMS);
        return;
    }
    beginSearch(position, start);
    // Search Again with nothing to look for opens the dialog as well.
    if (openDialog || (settings.findText.empty() && !settings.matchAnything)) {
        runSearchDialog(owner, position);
        return;
    }
    // Starts after the current row so that Search Again does not find the same item at once. The
    // stop item moves along with it, which makes the current row's item the last one tested. When
    // there is no other item, the start set above stands.
    if (rowItem && rowItem->kind != ITEM_SUBLIST) {
        if (Item* after = nextSearchItem(list, rowItem, settings.currentListOnly))
            beginSearch(position, after);
    }
    if (findNextMatch(position, settings))
        showSearchItem(position);
    else
        showMessageId(MB_ICONINFORMATION, IDS_SEARCH_NO_MATCH);
}
