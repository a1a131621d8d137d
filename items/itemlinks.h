// Where an item stands: the list that holds it, the first item of that list, the symbol
// table its expressions run in, and the list a bonus or a script names. Small lookups
// that the item computations share.
#pragma once
#include "model/item.h"
#include "model/sheet.h"

struct SymbolTable;

// The list that holds the item: its own, else that of its nearest ancestor that has
// one; null when none has.
SheetList* listHoldingItem(const Item* item);
// The first item of that list; null without a list.
Item* firstItemOfList(const Item* item);
// The chain the item belongs to: its list's items, else its parent's children, else
// the item itself.
Item* chainOfItem(Item* item);
// The symbol table the item's expressions are evaluated in: its sheet's, else the
// program-wide fallback table (null before one exists).
SymbolTable* itemSymbolTable(const Item* item);
SymbolTable* sheetSymbolTable(const Sheet* sheet);
// The first list of the sheet whose name begins with the text (case-insensitive), else
// the list of the first list field (kind 13) of the sheet's dialogs whose list name
// begins with it; null when none.
SheetList* findListByPrefix(Sheet* sheet, const char* text);
// The first ordinary item of the chain (sublists searched where they stand) whose
// variable name equals the name without regard to case; null when none.
Item* findItemWithVarName(Item* first, const char* name);
// Redraws the total line of the list's window when the list is shown.
void redrawListFooter(SheetList* list);
