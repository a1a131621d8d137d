// References in item texts: an option's name between backquotes stands for the option's
// value, @name@ for an attribute of the item (its total cost @c@, its name @n@, ...).
// Level and default formulas, option formulas, adjustment texts, item scripts and
// printed texts have them replaced before they are evaluated or shown.
#pragma once
#include <string>

struct Sheet;
struct Item;

// How many times the option pass may run over its own result: values that refer to
// themselves, directly or through other values, stop here.
constexpr int kMaxReferencePasses = 32;

// Replaces the references of the text in place:
//   `name`    the value of the item's option `name` (own or inherited); "0" when there
//             is none or it is switched off; an expression option's formula result;
//   `!name`   the same of the other item (the item itself without one);
//   `~name`   without parentheses; `$expr`  the value of an expression;
// repeated while a pass replaces something (at most kMaxReferencePasses passes); then,
// with `attributes`, @name@, @!name@ (the other item's) and @*name@ attribute
// references outside quotes; finally every "##" is removed. With `parenthesise`, a
// value holding characters other than letters, digits, '_' and blanks is put in
// parentheses. 1 when the text was rewritten; 0 on failure (an unclosed backquote or
// quote, a failing formula or expression after its message, an unknown attribute, or
// "Too many nested option references in %s" when the passes do not settle), with the
// text as it was after the last completed pass.
int substituteOptionReferences(Sheet* sheet, Item* item, std::string& text, Item* other, int parenthesise,
                               int attributes);
