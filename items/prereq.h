// Requirement texts: the small language in which an item says what a sheet must already
// hold before the item may be taken, read one term at a time into a Prereq record and
// written back from one.
//
// A text is a row of terms. ';' joins the terms of a branch (all must hold), '|' starts
// another branch (one must hold) and '~' another stage (each must hold, in order). A '\'
// makes the next character an ordinary one. A term is, after an optional '!' (NOT) and
// before an optional "::message":
//   $expr                        the expression is true                   kind 0
//   item | list:item             such an item is in the list              kind 1
//   [list:]item op value         ... and its value compares so            kind 2
//   dialog:field op value        the dialog field's value compares so     kind 2
//   #n,list [op value]           at least n items of the list             kind 3
//   #n,list:category [op value]  ... of that category                     kind 4
//   #n,m,list [op value]         m categories with n items each           kind 5
//   [list:]item@@[*]option [op value]  the item has the option            kind 12
// op is one of < <= = >= >. Names are compared without regard to case and blanks are
// part of them.
//
// A requirement text is never stored parsed: users read it afresh into one Prereq they
// reuse, or keep byte copies of the terms in chains of their own.
#pragma once
#include <windows.h>

#include <string>

#include "lang/exprvalue.h"

struct Sheet;
struct SheetList;
struct Item;
struct DlgItem;

// Prereq::kind.
enum : int {
    PREREQ_EXPRESSION = 0,
    PREREQ_ITEM = 1,
    PREREQ_COMPARE = 2,
    PREREQ_COUNT = 3,
    PREREQ_CATEGORY_COUNT = 4,
    PREREQ_CATEGORIES = 5,
    PREREQ_EXCLUSION = 10,   // a display row only: another item excludes this one
    PREREQ_MESSAGE = 11,     // a display row only: a fixed message
    PREREQ_OPTION = 12,
};

// Prereq::flags.
enum : DWORD {
    PREREQ_NOT = 1u << 0,
    PREREQ_SATISFIED = 1u << 1,   // kept terms only; set by the dialogs and satisfying
    PREREQ_SINGLE = 1u << 2,      // "@@*": the first item of the name decides
};

// Prereq::link: what followed the term. Also the row data of OR and THEN rows.
enum : int { PREREQ_AND = 6, PREREQ_OR = 7, PREREQ_END = 8, PREREQ_THEN = 9 };

// Prereq::op.
enum : int { PREREQ_OP_NONE = 0, PREREQ_LT = 1, PREREQ_LE = 2, PREREQ_EQ = 3, PREREQ_GE = 4, PREREQ_GT = 5 };

// The room of the record's texts, terminator included.
constexpr int kPrereqTextSize = 512;
constexpr int kPrereqListSize = 32;
constexpr int kPrereqCategorySize = 64;
constexpr int kPrereqOptionSize = 128;

// One term. A fixed-size record that parsePrereq zeroes completely before it fills it;
// a byte copy takes over the ownership of the compare value (the source is then only
// zeroed, never cleared).
struct Prereq {
    Prereq* next;                         // the next term of a chain of kept terms
    int kind;                             // PREREQ_EXPRESSION ...
    DWORD flags;                          // PREREQ_NOT ...
    int link;                             // PREREQ_AND, PREREQ_OR, PREREQ_THEN or PREREQ_END
    int count;                            // n of the '#' forms
    int categoryCount;                    // m of '#n,m,list'
    char category[kPrereqCategorySize];   // of '#n,list:category'
    char listName[kPrereqListSize];       // the found list's own name, or as written; a dialog's title
    SheetList* list;                      // the list the name found, or null
    char item[kPrereqTextSize];           // the item name, or the expression of a '$' term
    char option[kPrereqOptionSize];       // the option of an option term
    char message[kPrereqTextSize];        // the part after "::", empty when none
    int op;                               // PREREQ_OP_NONE ... PREREQ_GT
    ExprValue value;                      // the compare value; owned; integer 0 without one
    char valueText[kPrereqTextSize];      // the compare value as written
    DlgItem* dialogField;                 // the field of a dialog-field term, or null
    int row;                              // the list-box row that shows the term
};

// The comparison operators in the order the requirement editor offers them.
struct PrereqOperator {
    const char* text;
    int code;
};
inline constexpr PrereqOperator prereqOperators[5] = {{"<", 1}, {"<=", 2}, {"=", 3}, {">=", 4}, {">", 5}};

// While true, compare values are not evaluated (they stay integer 0) and descriptions
// show the value as written: set by the editors of data-sheet items and of lone
// requirement texts, whose names mean nothing outside a character sheet.
extern bool prereqEvaluationOff;

// Reads the first term of the text into the record (zeroed first) and returns the rest
// of the text after the term's separator: an empty text when the text is used up. Null
// after a syntax error, which has been shown ("Syntax error in requirement: %s"). The
// item is the context of the compare value's expression; the sheet (or null) gives the
// symbol table, the lists and the dialogs that names are looked up in. Texts longer
// than their fields are cut to them.
const char* parsePrereq(Sheet* sheet, Item* item, const char* text, Prereq* term);
// The comparison of a term: finds the first '<', '>' or '=', cuts the term there (and
// the blanks before it), keeps the value text (cut to `size`, when a buffer is given)
// and, unless evaluation is off, evaluates it into `value` (the old value freed). The
// operator code; 0 without a comparison or when the value cannot be evaluated (the
// expression error shown).
int parsePrereqComparison(Sheet* sheet, Item* item, char* term, ExprValue* value, char* valueText, int size);

// Writes the term as requirement text, without its NOT mark, with a '\' before every
// '!', ';', '\', '|' and '~'. 1; 0 after a message when the term cannot be written, or
// when the written term does not fit the buffer (size counts the terminator): a term
// is never cut.
int formatPrereq(const Prereq* term, char* buffer, int size);
// The same into a string of any length.
int formatPrereqString(const Prereq* term, std::string& out);
// The operator's text; "??" after "error in insertPrereq" for an unknown code.
const char* insertPrereq(const Prereq* term);
// Appends the readable text of the term to the row prefix already in the buffer (never
// beyond `size`), inserts it as row `index` of the list box with the term as the row's
// data and records the row in the term. The row's index, or LB_ERR.
int describePrereq(Sheet* sheet, Item* item, HWND listBox, Prereq* term, char* buffer, int size, int index);
// The readable text alone (what describePrereq appends).
void describePrereqText(Sheet* sheet, Item* item, const Prereq* term, std::string& out);

// Frees a string compare value and makes it integer 0.
void clearPrereqValue(Prereq* term);
// Clears and frees every record of a chain of kept terms (calloc'ed).
void freePrereqChain(Prereq* first);

// Copies the text dropping each escaping '\' (the character after it is kept; a '\'
// that ends the text is dropped). The destination holds strlen(source) + 1 characters.
void unescapeText(char* dest, const char* source);
// The same over the first `length` characters of the source.
void unescapeTextN(char* dest, const char* source, int length);

// Whether the data of a requirement list box row is a Prereq rather than the code of
// an OR, THEN, exclusion or message row (or -1).
inline bool isPrereqRowData(LPARAM data) { return data != (LPARAM)-1 && (ULONG_PTR)data >= 100; }
