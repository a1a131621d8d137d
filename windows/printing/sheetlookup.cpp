/*
 * Finds lists, dialogs and dialog fields of a sheet by name, and turns a named field of an item
 * into text. getItemFieldText is the centre of the second half: it tries the printing fields
 * first, then the item attributes, then the item's option values, and stops at the first that
 * knows the name. The option fields and the choice between names and aliases depend on two
 * file-wide variables, so setItemTextContext has to be called before the lookups it should affect.
 */
#include "windows/printing/sheetlookup.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "items/attrlookup.h"
#include "items/displayformat.h"
#include "items/levellookup.h"
#include "items/listinsert.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/strutil.h"

namespace {

// Longest text getItemFieldText hands back for a printing field or an attribute; the buffers here
// are one byte larger for the terminator.
constexpr size_t kMaxFieldText = 1023;
constexpr size_t kMaxQuotedName = 62;

// Borrowed, not owned: the pointer set by setItemTextContext is used by every later option field,
// so it must be replaced before the option is freed.
OptionLeaf* runOption = nullptr;
bool runUsesAliases = false;

// Only the length of the prefix is compared, so "adv" finds "Advantages". Where several names
// share a prefix, the searches below return the first in sheet order.
bool beginsWithNoCase(const char* text, const char* prefix)
{
    size_t n = strlen(prefix);
    return text && compareTextNoCase(text, prefix, n) == 0;
}

std::string numberText(double x)
{
    char buffer[kNumberTextSize];
    formatNumber(buffer, x);
    return buffer;
}

std::string valueText(const ExprValue& value)
{
    char buffer[512];
    formatValue(value, buffer, sizeof buffer);
    return buffer;
}

// A lookup array takes precedence over a display expression, and the stored level result serves
// when neither gives a text. If the display expression fails to evaluate, the level variable's
// value is used when there is one.
std::string levelText(Item* item)
{
    if (item->lookupArray && *item->lookupArray) {
        const char* shown = getLookupText(item);
        return shown ? shown : "--";
    }
    if (item->dispExp && *item->dispExp) {
        // Placeholders are filled in a copy, so the item keeps its expression as written.
        std::string expression = item->dispExp;
        substituteItemPlaceholders(item, expression);
        ExprValue value{};
        SymbolTable* table = item->sheet ? item->sheet->symbols : nullptr;
        if (parseItemExp(table, item, nullptr, expression.c_str(), &value) == 0) {
            // A string result is copied whole instead of going through valueText's 512-byte
            // buffer, and the copy is made before freeValue releases the value.
            std::string text = value.type == EXPR_STRING ? std::string(value.text ? value.text : "") : valueText(value);
            freeValue(value);
            return text;
        }
        if (item->levelVariable)
            return valueText(item->levelVariable->value);
    }
    return valueText(item->levelResult);
}

// The base is the variable's value with its adjustment taken off again. A real 12.5 with
// adjustment 2 gives "10.500000". For other types the adjustment is first cut to a whole number,
// so 12 with adjustment 2.7 gives "10".
std::string baseValueText(const Item* item)
{
    const Variable* v = item->levelVariable;
    if (!v)
        return "0";
    char buffer[64];
    if (v->value.type == EXPR_REAL)
        snprintf(buffer, sizeof buffer, "%f", v->value.real - v->adjustment);
    else
        snprintf(buffer, sizeof buffer, "%d", valueToInt(v->value) - (int)v->adjustment);
    return buffer;
}

// These ids tie the table below to the branches of printingFieldText; a new field needs an id, a
// table row in name order and a branch.
enum PrintingField : int {
    PF_ADJ = 1,
    PF_BASECOST,
    PF_BASEVALUE,
    PF_BONUS,
    PF_COST,
    PF_FORMAT,
    PF_ITEM,
    PF_ITEMID,
    PF_LEVEL,
    PF_NAME,
    PF_NANCESTORS,
    PF_OPTALIAS,
    PF_OPTEXP,
    PF_OPTION,
    PF_OPTKEEPVALUE,
    PF_OPTNAME,
    PF_OPTORIGNAME,
    PF_OPTTEXTVALUE,
    PF_OPTVALUE,
    PF_PARENT,
    PF_PREREQ,
};

// Sorted by name for lookupKeyword: filters print these fields for every item.
const KeywordEntry printingFields[] = {
    {PF_ADJ, "adj"},
    {PF_BASECOST, "basecost"},
    {PF_BASEVALUE, "basevalue"},
    {PF_BONUS, "bonus"},
    {PF_COST, "cost"},
    {PF_FORMAT, "format"},
    {PF_ITEM, "item"},
    {PF_ITEMID, "itemid"},
    {PF_LEVEL, "level"},
    {PF_NAME, "name"},
    {PF_NANCESTORS, "nancestors"},
    {PF_OPTALIAS, "optalias"},
    {PF_OPTEXP, "optexp"},
    {PF_OPTION, "option"},
    {PF_OPTKEEPVALUE, "optkeepvalue"},
    {PF_OPTNAME, "optname"},
    {PF_OPTORIGNAME, "optOrigName"},
    {PF_OPTTEXTVALUE, "opttextvalue"},
    {PF_OPTVALUE, "optvalue"},
    {PF_PARENT, "parent"},
    {PF_PREREQ, "prereq"},
};

// The texts of the printing fields; false when the name is none of them or the field
// is missing (the option fields outside an `options` block).
bool printingFieldText(Item* item, const char* name, std::string& out, bool* missing)
{
    OptionLeaf* option = runOption;
    int field = lookupKeyword(name, printingFields, (int)std::size(printingFields));
    auto is = [field](int id) { return field == id; };
    if (is(PF_ADJ)) {
        out = item->adj ? item->adj : "";
        if (!out.empty()) {
            // The variable name goes in before the placeholders are filled, so a "v" in the
            // filled-in text is not replaced. With the variable ST, "v+2" becomes "ST+2".
            if (item->varName && *item->varName)
                replaceTokenInString(out, "v", item->varName);
            substituteItemPlaceholders(item, out);
        }
    } else if (is(PF_BASECOST)) {
        out = numberText(item->cost);
    } else if (is(PF_BASEVALUE)) {
        out = baseValueText(item);
    } else if (is(PF_BONUS)) {
        out = item->levelVariable ? numberText(item->levelVariable->adjustment) : "0";
    } else if (is(PF_COST)) {
        out = numberText(item->totalCost);
    } else if (is(PF_FORMAT) || is(PF_ITEM)) {
        formatItemLineText(item, out);
    } else if (is(PF_ITEMID)) {
        out = std::to_string((unsigned long)(uintptr_t)item);
    } else if (is(PF_LEVEL)) {
        out = levelText(item);
    } else if (is(PF_NAME)) {
        char buffer[kMaxFieldText + 1];
        // getItemDisplayName may return the buffer or a string belonging to the item; assigning to
        // out copies it either way.
        out = runUsesAliases ? getItemDisplayName(item, buffer, sizeof buffer) : (item->name ? item->name : "");
    } else if (is(PF_NANCESTORS)) {
        out = std::to_string(getItemDepth(item));
    } else if (is(PF_OPTALIAS)) {
        // Without an option this field is empty but still found, unlike the option value fields,
        // which report themselves missing.
        out = option && option->alias ? option->alias : "";
    } else if (is(PF_OPTEXP)) {
        out.clear();
        if (option)
            getOptionDisplayText(item, option, out);
    } else if (is(PF_OPTION)) {
        out.clear();
        if (option)
            formatOptionDescription(item, option, option->value, out, runUsesAliases ? 1 : 0);
    } else if (is(PF_OPTKEEPVALUE)) {
        // The comma expression sets missing and then returns false, which tells the caller to stop
        // instead of trying the name as an attribute.
        if (!option)
            return *missing = true, false;
        out = (option->flags & OPT_KEEPOLD) ? "1" : "0";
    } else if (is(PF_OPTNAME)) {
        out = !option ? "" : runUsesAliases && option->alias && *option->alias ? option->alias : option->name;
    } else if (is(PF_OPTORIGNAME)) {
        out = !option ? "" : option->original && *option->original ? option->original : option->name;
    } else if (is(PF_OPTTEXTVALUE)) {
        if (!option)
            return *missing = true, false;
        std::string stored;
        out.clear();
        resolveOptionValue(item, option->kind, nullptr, option->value, &stored, &out, nullptr, nullptr);
    } else if (is(PF_OPTVALUE)) {
        if (!option)
            return *missing = true, false;
        char buffer[kMaxFieldText + 1];
        buffer[0] = 0;
        getOptString(item->sheet, item, option, buffer, sizeof buffer, nullptr, nullptr);
        out = buffer;
    } else if (is(PF_PARENT)) {
        out = item->parent && item->parent->name ? item->parent->name : "";
    } else if (is(PF_PREREQ)) {
        out = item->prereq ? item->prereq : "";
    } else {
        // Here missing stays as it was, so the caller goes on to the attributes and option values.
        return false;
    }
    return true;
}

}   // namespace

// The sheet's own lists are searched before those held by dialog fields. Both outputs are cleared
// first and stay null when one of the sheet's own lists matches, so a caller can tell the two
// cases apart.
SheetList* findSheetList(Sheet* sheet, const char* name, DlgItem** field, SheetDialog** dialog)
{
    if (field)
        *field = nullptr;
    if (dialog)
        *dialog = nullptr;
    if (!sheet || !name)
        return nullptr;
    for (int i = 0; i < sheet->listCount; i++)
        if (beginsWithNoCase(sheet->lists[i].name, name))
            return &sheet->lists[i];
    for (int d = 0; d < sheet->dialogCount; d++)
        for (DlgItem* item = sheet->dialogs[d].items; item; item = item->next)
            if (item->kind == 13 && item->list && beginsWithNoCase(item->list->name, name)) {
                if (field)
                    *field = item;
                if (dialog)
                    *dialog = &sheet->dialogs[d];
                return item->list;
            }
    return nullptr;
}

// On failure *dialog is not touched, so the caller has to initialise it.
int findSheetDialog(Sheet* sheet, const char* name, SheetDialog** dialog)
{
    if (!sheet || !name)
        return 0;
    for (int d = 0; d < sheet->dialogCount; d++)
        if (beginsWithNoCase(sheet->dialogs[d].title, name)) {
            if (dialog)
                *dialog = &sheet->dialogs[d];
            return 1;
        }
    return 0;
}

// The outputs are filled at different moments: *item is cleared at the start, *dialog is set once
// the dialog is found even if the field is not, and *position is written only on a full match. The
// position counts from zero and includes unnamed fields.
int findDlgItemIndex(Sheet* sheet, const char* dialogName, const char* itemName, SheetDialog** dialog, int* position,
                     DlgItem** item)
{
    if (item)
        *item = nullptr;
    SheetDialog* found = nullptr;
    if (!findSheetDialog(sheet, dialogName, &found))
        return 0;
    if (dialog)
        *dialog = found;
    int n = 0;
    for (DlgItem* field = found->items; field; field = field->next, n++)
        if (field->name && *field->name && itemName && compareKeywordNames(field->name, itemName) == 0) {
            if (position)
                *position = n;
            if (item)
                *item = field;
            return 1;
        }
    return 0;
}

DlgItem* findDlgItem(Sheet* sheet, const char* dialogName, const char* itemName)
{
    DlgItem* item = nullptr;
    findDlgItemIndex(sheet, dialogName, itemName, nullptr, nullptr, &item);
    return item;
}

// The result is 1 in every case; a null item shows only as an empty buffer, and a size of zero or
// less leaves the buffer untouched.
int formatItemLine(Item* item, char* buffer, int size)
{
    if (size <= 0)
        return 1;
    buffer[0] = 0;
    if (!item)
        return 1;
    // The list is read from the topmost ancestor, so a nested item takes the format of the list
    // its whole branch hangs in.
    const Item* top = item;
    while (top->parent)
        top = top->parent;
    // The first non-empty format wins: the item's own, then the list's, then a built-in one that
    // has a third column only when the item has a formula.
    const char* format = item->format && *item->format                          ? item->format
                         : top->list && top->list->format && *top->list->format ? top->list->format
                         : item->formula && *item->formula                      ? "%0ln%-5rc%-10rv"
                                                                                : "%0ln%-5rc";
    ListColumn columns[kMaxListColumns];
    char text[kListRowTextSize];
    RECT line = {0, 0, 32767, 0};
    Sheet* sheet = item->sheet;
    int count = formatListItem(sheet, sheet ? sheet->gameSystem : nullptr, item, columns, kMaxListColumns, format, text,
                               sizeof text, line, 8, runUsesAliases);
    std::string joined;
    for (int i = 0; i < count; i++) {
        // The tab goes between columns, not after the last: three columns give two tabs, and an
        // empty column still keeps its place.
        if (i)
            joined += '\t';
        joined.append(text + columns[i].start, columns[i].length);
    }
    copyBounded(buffer, joined.c_str(), size);
    return 1;
}

bool formatItemLineText(Item* item, std::string& out)
{
    char buffer[kListRowTextSize];
    formatItemLine(item, buffer, sizeof buffer);
    out = buffer;
    return true;
}

// The result may point to the item's name, its alias or the caller's buffer, so use the return
// value and keep both item and buffer alive meanwhile. With original "Sword" and alias "Sabre",
// the name "Sword" gives "Sabre" and "Sword (fine)" gives "Sabre (fine)". If the original does not
// occur in the name, the name is returned unchanged.
const char* getItemDisplayName(Item* item, char* buffer, int size)
{
    const char* name = item->name ? item->name : "";
    if (!item->alias || !*item->alias)
        return name;
    const char* base = item->original;
    if (!base || !*base || strcmp(name, base) == 0)
        return item->alias;
    snprintf(buffer, size, "%s", name);
    return replaceToken(buffer, size, base, item->alias) > 0 ? buffer : name;
}

// Returns 1 when the name is recognised, even if the text is empty, and 0 for a null argument, an
// unknown name or an option value field with no option set.
int getItemFieldText(Item* item, const char* field, std::string& out)
{
    out.clear();
    if (!item || !field)
        return 0;
    std::string name = field;
    // A name may be wrapped in backquotes: "`Fire Ball`" is looked up as Fire Ball, and anything
    // after the closing quote is dropped. Without a closing quote the rest of the text is the
    // name.
    if (!name.empty() && name[0] == '`') {
        size_t close = name.find('`', 1);
        name = name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (name.size() > kMaxQuotedName)
            name.resize(kMaxQuotedName);
    }
    bool missing = false;
    if (printingFieldText(item, name.c_str(), out, &missing)) {
        if (out.size() > kMaxFieldText)
            out.resize(kMaxFieldText);
        return 1;
    }
    if (missing)
        return 0;
    int id = findItemAttributeId(name.c_str());
    ExprValue value{};
    if (id != kUnknownItemAttribute) {
        // A known attribute that yields no value counts as found, with out still empty from the
        // start.
        if (!getItemAttribute(item, currentLookupOption(), id, name.c_str(), &value))
            return 1;
    } else {
        char text[kMaxFieldText + 1];
        text[0] = 0;
        if (!findItemOptionValue(name.c_str(), item->sheet, item, text, sizeof text, nullptr, 0))
            return 0;
        out = text;
        return 1;
    }
    // Value types not listed here leave out empty.
    switch (value.type) {
    case EXPR_INTEGER: out = std::to_string(value.integer); break;
    case EXPR_REAL: out = numberText(value.real); break;
    case EXPR_STRING: out = value.text ? value.text : ""; break;
    case EXPR_ITEM: {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "*0x%X", (unsigned)(uintptr_t)value.item);
        out = buffer;
        break;
    }
    default: break;
    }
    if (out.size() > kMaxFieldText)
        out.resize(kMaxFieldText);
    return 1;
}

bool readItemFieldText(Item* item, const char* field, std::string& out) { return getItemFieldText(item, field, out); }

// Both settings hold for all later calls until the next one, so pass a null option once the
// lookups for an option are done. The alias choice also affects formatItemLine.
void setItemTextContext(OptionLeaf* option, bool useAliases)
{
    runOption = option;
    runUsesAliases = useAliases;
}

void fillItemPlaceholders(Item* item, std::string& text) { substituteItemPlaceholders(item, text); }
