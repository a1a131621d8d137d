// The built-ins over whole lists and categories (listentries, sublistpresent,
// itempresent, countitems, totalitems, totalitemvalues, finditemvalue, categorybonus,
// incategory, getcategorylist, checkrequirements, dialogfieldvalue) and over the current
// item's own formulas (evaluatedefault, itemcostfunction, itemcheckexpression).
//
// A list specification names a list of the sheet by the beginning of its name, or with
// a leading '*' a category of its game system (where the built-in allows one); the
// aggregates also take "list:pattern", which keeps the items passing the item test
// (an option test "@name", "@name op expression", or a category pattern). Items are
// visited in list order, sublists entered in place and never counted themselves.
#pragma once

// Puts these built-ins into the expression language's function table (wireProgram).
void registerListBuiltins();
