// The one place where items, their options, the option definitions of a game system and
// the dialog records of a sheet are duplicated, compared and freed. Every subsystem
// that takes an item from a data sheet into a sheet, pastes, duplicates or deletes one
// goes through these functions: a copy shares no owned text, option or format with its
// source, and a failed copy leaves the source untouched and frees what it made.
//
// Allocation failures are reported ("Insufficient memory.", or "Error copying sublist"
// for the texts of a sublist) and the copy returns null.
#pragma once
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"

// Stores a copy of the text in the slot (null stays null; the old text is not freed).
// False when out of memory.
bool dupOptionalText(char** slot, const char* text);

// A copy of an ordinary item under a new name (null: the source's) with a new level
// text (null: the source's). `original` becomes the source's `original`, or its name.
// Flags, numbers and links keep the source's values; the caller sets the links for the
// copy's place. A sublist is copied deep by copySublist under its own name and level.
Item* copyItem(const Item* source, const char* name, const char* level);
// A copy of a sublist, closed, without lookuparray, dispexp, varname, checkmsg, level,
// default or defFormula; with `deep`, copies of all its children in order, each without
// variable links and parented to the copy.
Item* copySublist(const Item* source, int deep);
// Gives the destination its own copy of the source's options (its old ones freed).
bool copyItemOptions(const Item* source, Item* destination);
// A copy of a whole option chain in the same order; null on failure.
OptionLeaf* copyOptionDefList(const OptionLeaf* first);
// A copy of one option (its next link null); null after "Insufficient memory.".
OptionLeaf* copyOptionDef(const OptionLeaf* leaf);
// Copies kind, flags and texts into the destination (replacing its texts). False when
// out of memory.
bool copyOptionDefFields(const OptionLeaf* source, OptionLeaf* destination);
// A copy of a definition (a folder with copies of all its children), appended to the
// list when one is given; null on failure.
OptionDef* copyOptionDefTree(const OptionDef* def, OptionDef** list);

// 0 when both are null or equal (case-sensitive); 1 when only the second is null; -1
// when only the first is; else the sign of the case-sensitive comparison.
int compareOptionalText(const char* a, const char* b);
bool optionDefsEqual(const OptionLeaf* a, const OptionLeaf* b);
// Equal in kind, in the flags that describe the item (not the open flag, the sort type,
// usedefvarname or the transient bits), in level value, cost, data-sheet id, autoid,
// autoparent and size, in their texts (origcat excepted; prereq, autoitems and adj for
// ordinary items only), in their options in order and in their other formats.
bool itemsEqual(const Item* a, const Item* b);
bool altFormatsEqual(const AltFormat& a, const AltFormat& b);
// Both null, or the same count and pairwise equal in order.
bool altFormatListsEqual(const AltFormatList* a, const AltFormatList* b);

// Frees what an item owns: its texts, level result, options and other formats, and with
// `deep` a sublist's children. Its variables and links are left alone: the caller
// removes the variables from their table first.
void freeItemContents(Item* item, int deep);
// freeItemContents, then the record. Null does nothing.
void freeItem(Item* item, int deep);
// Frees every item of the array (deep) and the array (malloc'ed).
void freeItemArray(Item** items, int count);
// Frees every item of a chain (deep).
void freeItemList(Item* first);
void freeOptionLeafFields(OptionLeaf* option);
void freeOptionLeaf(OptionLeaf* option);
void freeOptionLeafList(OptionLeaf* first);

// Frees a dialog field's texts, font, kind data and the record.
void freeDlgItem(DlgItem* item);
// Removes the fields' variables from the sheet's symbol table (when a sheet is given),
// then frees the chain.
void freeDlgItemList(Sheet* sheet, DlgItem* first);
// Deletes the font objects of each entry and frees the table.
void freeDlgFonts(int count, DlgFontEntry* fonts);
// Frees everything a sheet dialog owns and empties it, so it can be used again.
void freeSheetDialogContents(Sheet* sheet, SheetDialog* dialog);
