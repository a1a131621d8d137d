// Changing option values other than by typing: stepping a value up or down, entering a
// value into a "??" option (whose formula computes the stored value and whose check may
// refuse it), and computing again the "??" options that name a changed option.
#pragma once
#include <windows.h>

#include <string>

#include "model/item.h"
#include "model/sheet.h"

// The sheet and item whose options the item editor's option list is editing; stepping a
// "??" value enters the new value for them. Set by the option list.
struct OptionEditTarget {
    Sheet* sheet = nullptr;
    Item* item = nullptr;
};
extern OptionEditTarget optionEditTarget;

// The value text stepped by `step` (+1 or -1, +5 or -5 with Shift): a switch flips, a
// choice index wraps to the other end, an entered value is entered again, otherwise the
// first number of the text changes (a fraction by a quarter for a step of one). A text
// that cannot be stepped stays as it is after a message; a "?!" text stays silently.
void stepOptionValue(Sheet* sheet, HWND owner, int kind, const char* target, int step, const char* text,
                     std::string& out);
void stepOptionValue(Sheet* sheet, HWND owner, int kind, const char* target, int step, const char* text, char* out,
                     int size);

// Computes and checks a value entered into a "??" text and builds the new text
// "??entered;computed;formula;check;message". 1, or 0 when the value is refused or an
// expression fails (shown). Outputs are written only when given.
int enterOptionValue(Sheet* sheet, Item* item, HWND owner, const char* oldText, const char* entered, std::string* out,
                     std::string* computed);

// Enters again the entered value of every other "??" option of the item whose text
// names the changed option between backquotes. 1, or 0 after "Insufficient memory.".
int refreshDependentOptions(Sheet* sheet, Item* item, const OptionLeaf* changed);
