// The block commands of the filter language: if/elseif/else/endif, while, for, foreach
// over a list's items (sublists depth first), options over the current item's printed
// options, and filter subroutines (sub, endsub, call). They run inside a filter run
// (windows/printing/filterrun.h) and read their bodies from its text; each gets the text after
// its command word and gives 1, or 0 after its message when the run must end.
#pragma once
#include <string>

int runIfCommand(const std::string& condition);
int runWhileCommand(const std::string& condition);
int runForCommand(const std::string& args);
int runForeachCommand(const std::string& args);
// `rest` is the line from just after the word "options".
int runOptionsCommand(const std::string& rest);
int runSubCommand(const std::string& args);
int runCallCommand(const std::string& args);
int runEndsubCommand(const std::string& name);

// Whether the word opens a block: for, foreach, if, options or while.
bool isBlockCommand(const std::string& word);
// Skips the block of a block command whose line was just read, nested blocks and all;
// 1, or 0 after "Could not find closing command ..." when the text ends first.
int skipBlock(const std::string& word);

// Forgets every subroutine and open call of the run (their debugger frames popped).
void clearFilterSubs();
