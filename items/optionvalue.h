// Option values: the value text of an item's option and what it resolves to.
//
// The first two characters of a value text choose its syntax:
//   "?:n;choice;choice..."         choice n of a list; a choice is "text,value" split at
//                                  its last comma, or one word standing for both
//   "?*set;name" "?*set;name,data" a value of a dynamic option set
//   "?+0;label" "?+1;label"         a switch (off / on)
//   "??entered;value;formula;check;message"  an entered value and its computation
//   "?!expression"                 a value computed from a target item's attributes
//   anything else                  a literal ("?@" texts stay literal until the first
//                                  application of the item's adjustments fixes them)
//
// Modifier values are written as fraction numbers: "1½", "1 1/2", "+3/2", "1.5", "-¼"
// (the glyphs are the code-page characters 188, 189 and 190).
#pragma once
#include <string>

#include "model/item.h"

struct Sheet;

// Splits a value text by its syntax. Each output is written only when given; buffers
// are cut to their size. Returns 1, or 0 after a message on a syntax error (the outputs
// are then not to be relied on). With an item, the "?:" messages name it. A "?!" text
// is evaluated for the item and its target (the item of the item's list whose variable
// name is `target`); its expression may not grow past the value buffer.
int resolveOptionValue(Item* item, int kind, const char* target, const char* text, char* value, int valueSize,
                       char* shown, int shownSize, int* index, int* count);
// The same into strings, without size limits.
int resolveOptionValue(Item* item, int kind, const char* target, const char* text, std::string* value,
                       std::string* shown, int* index, int* count);

// Reads one decimal number (digits with an optional fraction, or '.' and digits) after
// leading blanks; the position after it, or null when there is none.
const char* parseDecimalNumber(const char* text, double* out);
// Reads a whole text as a fraction number; 1 with the parts, 0 when it is not one.
// The value is sign * (whole + numerator / denominator), or sign * whole without a
// denominator.
int readFractionNumber(const char* text, double* value, double* sign, double* whole, double* numerator,
                       double* denominator);
// Writes a fraction number in its normal form: "+½", "-¼", "+1½", "+1 2/3", "×"-less
// for sign 0.
void formatFraction(std::string& out, double sign, double whole, double numerator, double denominator);

// Brings a confirmed modifier value into its normal form in place: fractions "+1½",
// multipliers "×2", additions "+3", percentages "+10%". An auxiliary-cost value is only
// checked by evaluating the option's expression with "x" as the value for the item
// (when a sheet is given). Returns 1 to accept, 0 after a message ("Value required",
// "Bad value type", "Case missing in reformatModifier", or an expression error).
int reformatModifier(Sheet* sheet, Item* item, int kind, const char* expression, std::string& value);

// One description line of an option with a value text (which may differ from the
// option's own while it is being edited), cut to `size`. With `useAlias` the option's
// alias stands for its name.
void formatOptionDescription(Item* item, const OptionLeaf* option, const char* valueText, char* out, int size,
                             int useAlias);
void formatOptionDescription(Item* item, const OptionLeaf* option, const char* valueText, std::string& out,
                             int useAlias);
// "name: value" of the options page; 1, or 0 after "Error: missing case adding options".
int formatModifierLine(const OptionLeaf* option, char* out, int size);

// Where the displayable part of a value text begins (after the "?:" count and its ';',
// after the set name of a "?*" text, after "??" or "?+").
const char* skipOptionValuePrefix(const char* text);
// Deletes every "##" of the text in place.
void removePasteMarks(char* text);

// Whether an option is switched off: its value text begins "?+0".
bool isOptionSwitchedOff(const OptionLeaf* option);
// The option of the item called so (by name or alias, case-insensitive), looking at the
// item's own options and then those its parents pass on (a sublist with inheritopts;
// options marked noinherit count only on their own item); null when none.
OptionLeaf* findInheritedOption(Item* item, const char* name);
