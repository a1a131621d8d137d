// Small services the script statements share: the stack on which nested foreach loops
// keep the item context of the loop around them, the data sheets a script prefers when
// it looks items up by name, the ids scripts give the current item and the last item
// added, lookups of dialog fields, options and parent lists, an item's lookup array,
// the visitors through which item searches hand back results, and `switch`.
#pragma once
#include <string>
#include <vector>

#include "items/itemsearch.h"
#include "lang/exprvalue.h"

struct Sheet;
struct SheetDialog;
struct SheetList;
struct DlgItem;
struct Item;
struct OptionLeaf;
struct Category;
struct SymbolTable;

// Item stack ----------------------------------------------------------------------------

void pushStackItem(Item* item);
// The last entry, removed; null when the stack is empty.
Item* popStackItem();
// Empties every entry equal to the item; the number of entries.
int forgetStackItem(Item* item);

// Item removal --------------------------------------------------------------------------

// The function told about every Item removed from a list, so that nothing keeps using
// it. Installs one and gives back the one installed before.
using ScriptItemDeleteCallback = bool (*)(Item* item);
ScriptItemDeleteCallback setItemDeleteCallback(ScriptItemDeleteCallback callback);
// Called by the code that removes an item from a list, before the item is freed.
void notifyItemDeleted(Item* item);

// Preferred data sheets ------------------------------------------------------------------

// Appends a data sheet (by its data-sheet id) to the preference order.
void addPreferredDataSheet(int dataSheetId);
void clearPreferredDataSheets();
const std::vector<int>& preferredDataSheets();

// The item of that name in the category: first one from a preferred data sheet (in
// preference order, members of sublists included), then findItem, then
// findOriginalItem. An item reference ("*0x...") names exactly that item when it is in
// the category.
Item* findDataSheetItem(Category* category, const char* name);

// Ids and lookups -------------------------------------------------------------------------

// For which = 1 the current item, for 0 the last item added: its automatic-item id
// negated, the id taken from its sheet's counter on first use; 0 when there is no such
// item, it has no sheet, or for other values.
int getScriptItemId(int which);

// The first option of the item whose name or alias equals the name.
OptionLeaf* findItemOption(Item* item, const char* name);
// The list that holds the item or its nearest parent sublist; none gives "Unable to
// find parent list window for %s." (reported) and null.
SheetList* findParentList(Item* item);
// The value of `key` in the item's lookup array "$key;value;key;value...": 1 with the
// value (evaluated for the item), 0 when the key is absent or an expression failed
// (shown), -1 with "Missing value in lookup array: %s".
int lookupArrayValue(Item* item, const char* key, ExprValue* value);
// Whether both texts begin with the same two characters.
bool firstTwoCharsEqual(const char* a, const char* b);

// Visitors ------------------------------------------------------------------------------

// Collect what an item search visits (items/itemsearch.h), in order.
class ItemCollector : public ItemVisitor {
public:
    bool visit(Item* item) override
    {
        items.push_back(item);
        return true;
    }
    std::vector<Item*> items;
};

class TextCollector : public TextVisitor {
public:
    void visit(const char* text) override { texts.emplace_back(text ? text : ""); }
    std::vector<std::string> texts;
};

// switch ----------------------------------------------------------------------------------

// Runs `switch (value) case, case ~ statements end ... default ~ statements end
// endswitch` from the position after `switch`: the one block whose values hold the
// switch value, else the default block. The position after endswitch, or null.
const char* executeSwitch(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                          int capacity);
// Copies the raw text of one case value up to a token of `stopCodes` at parenthesis
// depth 0; the position after that token, its code in *code. Errors: "Missing ) in
// subroutine call." (a ';'), "Expression too long".
const char* scanCaseValue(const char* pos, char* buffer, int capacity, const std::vector<int>& stopCodes, int* code);
