// The names by which expressions, scripts, print templates and filters refer to facts
// about an item: 73 attribute names (cost, level, sublist, optvalue ...), the item's
// options by name, alias or prefix (with the options inherited from parent sublists),
// the text and value of one option by its kind, and the lookup context through which a
// running evaluation resolves "@name" for the item it currently works on.
//
// The context is program-wide: the current sheet and symbol table, the current item and
// option, and a stack of the contexts around it. Every push is matched by a pop on every
// path of its caller; a pop gives back the whole outer context, its item and option
// included, so a nested evaluation never leaves the outer one without its item.
//
// Text results point into the item or into static buffers valid until the next lookup:
// callers copy them at once.
#pragma once
#include <string>

#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "model/item.h"

struct Sheet;

// The id of an unknown attribute name; known ids run from 0 to 71.
constexpr int kUnknownItemAttribute = 73;
constexpr int kItemAttributeRows = 73;

// The attribute id of the name (ignoring case); kUnknownItemAttribute when unknown.
int findItemAttributeId(const char* name);
// The name of row i of the table in its search order (0 to 72); null outside.
const char* itemAttributeName(int row);

// The attribute `id` of the item, with `option` for the attributes about an option. 1
// with the value; 0 when the attribute yields nothing (no item, an option attribute
// without an option, a missing parent, category or text it needs, `noautodup`).
int getItemAttribute(Item* item, OptionLeaf* option, int id, const char* name, ExprValue* value);

// The option's text and value by its kind: the text into `text` (size characters, or
// none), the value into `value` (or none), the stored part of the value (or an
// expression option's result) into `stored` (or none). 1, or 0 when they cannot be
// formed ("Internal Error in getOptString" for an unknown kind).
int getOptString(Sheet* sheet, Item* item, OptionLeaf* option, char* text, int size, ExprValue* value,
                 std::string* stored);
// The option's expression text; for an adjustment with "x" (its value), "c" (the
// item's total cost), "@v@" (the item's value) and "v" (its variable) filled in and the
// references of the text expanded.
void getOptionDisplayText(Item* item, const OptionLeaf* option, std::string& text);
// Looks through the item's options level by level (the item, then each parent while
// that parent passes its options on): with `exact` the first whose name or alias equals
// the name; without it, within each level one that equals, else the first that begins
// with the name. 1 when found and formed by getOptString.
int findItemOptionValue(const char* name, Sheet* sheet, Item* item, char* text, int size, ExprValue* value, int exact);
// The n-th option (from 1), inherited ones included, called so (any option for an empty
// name); null when there are fewer.
OptionLeaf* findNthItemOption(const char* name, int n, Item* item);
int getNthOptionValue(const char* name, int n, Sheet* sheet, Item* item, char* text, int size, ExprValue* value);

// Number of parent sublists above the item.
int getItemDepth(const Item* item);
// Direct children of a sublist; 0 for other items.
int countChildItems(const Item* item);
// The options that are printed: not marked noprint, with a value text, not switched
// off; inherited ones unless the sheet's configuration parameter
// "PrintInheritedOptions" begins with "0".
int countShownOptions(Item* item);

// "Adjustment", "Text", "Expression", "Fraction", "Multiplier", "Addition",
// "Percentage", "AuxCost", else "Option".
const char* getModifierKindName(const OptionLeaf* option);
// The file keyword of the option's kind; null for a plain option.
const char* getModifierKindKeyword(const OptionLeaf* option);

// An attribute of the item (with the current option), else its option called so (after
// an optional "option:", prefixes allowed), else what the table's earlier lookup
// callback gives. 1 when resolved.
int resolveItemReference(Item* item, const char* name, ExprValue* value);

// Makes the sheet and table current and installs itemLookupCallback in the table,
// keeping what was current before.
void pushItemLookup(Sheet* sheet, SymbolTable* table);
// Makes item and option current; the previous ones into the outputs when given.
void setLookupItem(Item* item, OptionLeaf* option, Item** previousItem = nullptr,
                   OptionLeaf** previousOption = nullptr);
// Gives the current table back its callback and makes the outer context current again,
// with its item and option. Unbalanced: the internal error report ("Itemlook", 987),
// and the current item and option are cleared.
void popItemLookup();
// While one lives, "@" names in expressions of the table are attributes of the item
// made current with setLookupItem; the item and option current before come back at its
// end.
class ItemLookupScope {
public:
    ItemLookupScope(Sheet* sheet, SymbolTable* table);
    ~ItemLookupScope();
    ItemLookupScope(const ItemLookupScope&) = delete;
    ItemLookupScope& operator=(const ItemLookupScope&) = delete;

private:
    Item* item_ = nullptr;
    OptionLeaf* option_ = nullptr;
};
// "@name" for the current item; other names go to the table's earlier callback.
int itemLookupCallback(const char* name, ExprValue* value);
// The current item, option, sheet and table of the lookup context.
Item* currentLookupItem();
OptionLeaf* currentLookupOption();
SymbolTable* currentLookupTable();
// Depth of the context stack.
int itemLookupDepth();

// What other subsystems provide for some attributes; none installed means: "item"
// yields nothing, "blankcharsheet" is 0, "adj" keeps its placeholders, and inherited
// options count as printed.
using ItemLineFormatter = bool (*)(Item* item, std::string& out);
using BlankSheetProbe = bool (*)();
using ItemPlaceholderFiller = void (*)(Item* item, std::string& text);
using ConfigParameterReader = bool (*)(Sheet* sheet, const char* name, std::string& out);
void setItemLineFormatter(ItemLineFormatter formatter);
void setBlankSheetProbe(BlankSheetProbe probe);
void setItemPlaceholderFiller(ItemPlaceholderFiller filler);
void setConfigParameterReader(ConfigParameterReader reader);
