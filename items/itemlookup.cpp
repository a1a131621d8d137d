/*
 * Looks up items, options and dialog fields by name and tests or returns their values. The tests
 * compare an option's formed value with a wanted one and answer true or false. The get functions
 * fill an ExprValue for the expression code: they preset it to the integer 0 and return 1 even
 * when nothing has the name, so a missing option reads as 0, and they return 0 when a value could
 * not be formed or copied. Texts are copied to the heap, because the buffers they come from end
 * with the call.
 */
#include "items/itemlookup.h"

#include <cstdlib>
#include <cstring>

#include "items/attrlookup.h"
#include "items/catpattern.h"
#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/keywords.h"
#include "model/listblocks.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

enum class Compare { Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual };

// An option answers to its alias as well as to its name, without regard to case; a null one
// matches nothing.
bool optionCalled(const OptionLeaf* option, const char* name)
{
    return (option->name && lstrcmpiA(option->name, name) == 0) ||
           (option->alias && lstrcmpiA(option->alias, name) == 0);
}

// `order` is the sign of the option's value against the wanted one: 3 against 5 is negative, so
// Less, LessEqual and NotEqual hold.
bool holds(Compare op, int order)
{
    switch (op) {
    case Compare::Equal: return order == 0;
    case Compare::NotEqual: return order != 0;
    case Compare::Greater: return order > 0;
    case Compare::GreaterEqual: return order >= 0;
    case Compare::Less: return order < 0;
    case Compare::LessEqual: return order <= 0;
    }
    return false;
}

// The option's value as getOptString forms it; false after "Unable to get option value".
bool optionValue(Item* item, OptionLeaf* option, ExprValue* value)
{
    if (getOptString(item->sheet, item, option, nullptr, 0, value, nullptr))
        return true;
    showMessage("Unable to get option value: %s", option->name ? option->name : "");
    return false;
}

// The option called so on the item, else on the parents it inherits from (the item
// carrying inheritopts passes the search upward; noinherit options stay at home).
OptionLeaf* findOptionUpward(Item* item, const char* name, Item** holderOut)
{
    for (Item* holder = item; holder;) {
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            // The mark counts from the first parent upward; on the item itself such an option is
            // still found.
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if (optionCalled(option, name)) {
                *holderOut = holder;
                return option;
            }
        }
        // Each step up needs the flag on the holder just searched, so the first one without it
        // ends the search, even when options further up would match.
        if (!(holder->flags1 & ITEM_INHERITOPTS))
            break;
        holder = holder->parent;
    }
    return nullptr;
}

int setHeapText(ExprValue* value, const std::string& text)
{
    // The result is passed on as the caller's own: 1 with the text stored, or 0 with the error set
    // and the value left as the caller preset it.
    char* copy = _strdup(text.c_str());
    if (!copy) {
        setExprError(-3, nullptr);
        return 0;
    }
    *value = makeStringValue(copy);
    return 1;
}

SheetDialog* findDialog(Sheet* sheet, const char* name)
{
    for (int i = 0; i < sheet->dialogCount; ++i)
        if (lstrcmpiA(sheet->dialogs[i].title, name) == 0)
            return &sheet->dialogs[i];
    return nullptr;
}

}   // namespace

// A test without a leading @ is a category pattern. Otherwise it is a name, an operator and an
// expression: "@cost >= 5" splits into the name "cost", GreaterEqual and the rest " 5". The
// expression is evaluated once, then compared with each option of that name until one holds.
bool matchItemOption(Item* context, Item* tested, const char* test)
{
    if (!test || !*test || !tested)
        return false;
    if (test[0] != '@')
        return itemMatchesCategories(tested, test);

    const char* pos = test + 1;
    const char* opStart = pos + strcspn(pos, "=<>!");
    // The name ends at the first operator character, or at the end of the text, and is cut to 127
    // characters; blanks before the operator are trimmed off.
    std::string name(pos, (size_t)(opStart - pos) > 127 ? 127 : (size_t)(opStart - pos));
    trimString(name);
    if (!*opStart) {
        // A bare @name asks whether the item has that option at all.
        for (OptionLeaf* option = tested->options; option; option = option->next)
            if (optionCalled(option, name.c_str()))
                return true;
        return false;
    }
    Compare op;
    const char* rest = opStart + 1;
    // The character is one of the four that strcspn looks for, as the end of the text was handled
    // above; so default can only be '>'. Both "!=" and "<>" mean NotEqual, while a '!' without '='
    // makes the test fail.
    switch (*opStart) {
    case '=': op = Compare::Equal; break;
    case '!':
        if (*rest != '=')
            return false;
        op = Compare::NotEqual;
        ++rest;
        break;
    case '<':
        if (*rest == '>') {
            op = Compare::NotEqual;
            ++rest;
        } else if (*rest == '=') {
            op = Compare::LessEqual;
            ++rest;
        } else {
            op = Compare::Less;
        }
        break;
    default:   // '>'
        if (*rest == '=') {
            op = Compare::GreaterEqual;
            ++rest;
        } else {
            op = Compare::Greater;
        }
        break;
    }
    if (!tested->sheet) {
        showMessage("Unable to make aggregate comparison: item has no file information.");
        return false;
    }
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(tested->sheet), tested, context, rest, &result) != 0) {
        showExpressionError(rest);
        return false;
    }
    ExprValue wanted{};
    if (!copyValue(wanted, result))
        return false;
    bool matched = false;
    // One option that holds is enough when several share the name: with x = 1 and x = 2 on the
    // item, "@x!=1" is true. An item without the option fails every comparison, "!=" included.
    for (OptionLeaf* option = tested->options; option && !matched; option = option->next) {
        if (!optionCalled(option, name.c_str()))
            continue;
        ExprValue have{};
        // Leaves the loop rather than the function, so that `wanted` is still freed.
        if (!optionValue(tested, option, &have))
            break;
        matched = holds(op, compareValues(have, wanted));
    }
    freeValue(wanted);
    return matched;
}

// The caller sets the counter, and all levels of the recursion share it, so counting runs on
// through sublists, which are not counted themselves. Starting at 0 with A, a sublist holding B
// and C, then D, n = 3 gives C and n = 4 gives D.
Item* findNthItem(Item* first, int n, int* counter)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (Item* found = findNthItem(item->firstChild, n, counter))
                return found;
            continue;
        }
        if (++*counter == n)
            return item;
    }
    return nullptr;
}

bool findOptionValue(Item* first, const char* itemName, const char* optionName, const ExprValue* wanted)
{
    if (!itemName || !optionName)
        return false;
    for (Item* item = first; item; item = item->next) {
        // There is no continue after the children: a sublist's own name and options are tested as
        // well.
        if (item->kind == ITEM_SUBLIST && findOptionValue(item->firstChild, itemName, optionName, wanted))
            return true;
        if (!item->name || lstrcmpiA(item->name, itemName) != 0)
            continue;
        for (OptionLeaf* option = item->options; option; option = option->next) {
            if (!optionCalled(option, optionName))
                continue;
            // Without a wanted value, the option being there is enough and its value is not
            // formed.
            if (!wanted)
                return true;
            ExprValue have{};
            if (!optionValue(item, option, &have))
                return false;
            // An unequal value does not end the search; further options of that name, and further
            // items called the same, may still match.
            if (compareValues(have, *wanted) == 0)
                return true;
        }
    }
    return false;
}

int getItemOptionValue(const char* name, Sheet* /*sheet*/, Item* item, ExprValue* value)
{
    *value = makeIntegerValue(0);
    Item* holder = nullptr;
    OptionLeaf* option = item && name ? findOptionUpward(item, name, &holder) : nullptr;
    if (!option)
        return 1;
    char stored[256];
    // Resolved for the asking item, not for the parent that the option may come from. This asks
    // for the stored form in the first buffer; getItemOptionText asks for the shown form in the
    // second.
    if (!resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", stored,
                            sizeof stored, nullptr, 0, nullptr, nullptr))
        return 0;
    return setHeapText(value, stored);
}

int getItemOptionText(const char* name, Sheet* sheet, Item* item, ExprValue* value)
{
    *value = makeIntegerValue(0);
    Item* holder = nullptr;
    OptionLeaf* option = item && name ? findOptionUpward(item, name, &holder) : nullptr;
    if (!option)
        return 1;
    if (option->kind == OPT_EXP) {
        // The formula's result is what a formula option shows.
        std::string result;
        // The item is not null here, since an option was found on it or above it, so its sheet can
        // stand in for a missing one.
        if (!evaluateOptionFormula(sheet ? sheet : item->sheet, item, option->value, result, nullptr)) {
            setExprError(-40, nullptr);
            return 0;
        }
        return setHeapText(value, result);
    }
    // Tested after the formula case, so a formula that begins this way is still evaluated. Any
    // other value with this beginning reads as "0" without being resolved.
    if (option->value && strncmp(option->value, "?+0", 3) == 0)
        return setHeapText(value, "0");
    char shown[1024];
    if (!resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", nullptr, 0, shown,
                            sizeof shown, nullptr, nullptr))
        return 0;
    return setHeapText(value, shown);
}

// `found` tells a field whose value is 0 from a field that is not there; the return value reports
// failure alone.
int getDlgItemValue(Sheet* sheet, const char* dialogName, const char* fieldName, bool* found, ExprValue* value)
{
    *value = makeIntegerValue(0);
    *found = false;
    if (!sheet || !fieldName)
        return 1;
    DlgItem* field = nullptr;
    // A dialog name limits the search to that dialog, with no fallback to the others. Without a
    // name, the first dialog in sheet order that has the field wins.
    if (dialogName && *dialogName) {
        if (SheetDialog* dialog = findDialog(sheet, dialogName))
            field = findDlgItemByName(dialog, fieldName);
    } else {
        for (int i = 0; i < sheet->dialogCount && !field; ++i)
            field = findDlgItemByName(&sheet->dialogs[i], fieldName);
    }
    if (!field)
        return 1;
    switch (field->kind) {
    case KW_list:
        // A list field stands for the name of its first item; an empty list counts as not found.
        if (field->list && field->list->items) {
            *found = true;
            return setHeapText(value, field->list->items->name ? field->list->items->name : "");
        }
        return 1;
    case KW_formula:
        *found = true;
        // A field without a variable is found with the value 0. When the copy fails the value is
        // set back to 0, so that no half-made copy is left in it.
        if (field->variable && !copyValue(*value, field->variable->value)) {
            *value = makeIntegerValue(0);
            return 0;
        }
        return 1;
    case KW_checkbox:
        *found = true;
        *value = makeIntegerValue(field->checkState);
        return 1;
    case KW_edittext: *found = true; return setHeapText(value, field->value ? field->value : "");
    case KW_editvar:
        *found = true;
        if (field->variable && !copyValue(*value, field->variable->value)) {
            *value = makeIntegerValue(0);
            return 0;
        }
        return 1;
    case KW_combobox: {
        *found = true;
        std::string text;
        // A selection without a text still counts as found and leaves the value at 0.
        return comboTextAt(field->comboValues, field->comboSelection, text) ? setHeapText(value, text) : 1;
    }
    case KW_picture: {
        *found = true;
        // 32 bytes are enough: two numbers of at most 11 characters each, the x and the terminator
        // make 24. A picture of 640 by 480 gives "640x480".
        char size[32];
        wsprintfA(size, "%dx%d", field->picture.width, field->picture.height);
        return setHeapText(value, size);
    }
    // Other kinds of field have no value to give and read like a missing field: 0, not found, no
    // error.
    default: return 1;
    }
}
