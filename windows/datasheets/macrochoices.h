// The choices a declared macro argument type offers in its dialogs: its plain entries as
// written, then the values its "?list:", "?listopt:" and "?optset:" entries draw from the
// game system of the data sheet being edited.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

class ArgType;

struct MacroChoices {
    std::vector<std::string> plain;      // entries that are no directive, in their order
    std::vector<std::string> gathered;   // the directives' values, without repeats
};

// Expands the entries. A "?list:" entry that fails (no colon, no such category, or no
// game system) shows "Incorrect Choice Directive" owned by `owner` and gives nothing.
void gatherMacroChoices(HWND owner, const ArgType& type, const std::vector<std::string>& entries, MacroChoices& out);

// The delimiter characters of a list type's terminator: its characters but blanks.
std::string terminatorDelimiters(const std::string& terminator);
