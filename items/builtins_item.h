// The built-ins that look at one item: its attribute texts (iteminfo, parentiteminfo,
// childiteminfo, listiteminfo, variteminfo) and its options (optpresent, optcount,
// opttextvalue, optnumbervalue, optavailable, optvalue, optdisplayvalue, optsetvalue,
// optsetnames, listoptions).
//
// The item is the one the running evaluation was started for, else the table's first
// item context (lang/builtins.h); without one they give integer 0. Options are looked
// at with inheritance: an item's own, then those of each parent that passes its options
// on, except options marked not inherited.
#pragma once

// Puts these built-ins into the expression language's function table (wireProgram).
void registerItemBuiltins();

struct Item;
struct Sheet;
struct ExprValue;

// For the list built-ins: the item that a list specification and a second argument
// name. "*name" is a category of the sheet's game system (exact, or by prefix with
// `categoryByPrefix`), searched by item reference or name; anything else a list by the
// beginning of its name, searched by item reference, by name (then as a sublist), by
// automatic id (-k) or as the n-th item (n, also as a number text). `listFound` tells
// whether the list or category exists; null when no item is found.
Item* findListSpecItem(Sheet* sheet, const char* listName, ExprValue& which, bool categoryByPrefix, bool* listFound);
