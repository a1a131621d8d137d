// setup.exe's command line: its tokens and the options they carry.
#pragma once
#include <string>
#include <vector>

// Splits the command line into tokens. Element 0 is empty (the place of the program
// name); the tokens follow. A token is a run up to white space, or a text in double or
// single quotes up to the same quote again (or the end); a backslash means nothing, and
// text glued to a closing quote starts the next token. White space at the very end
// yields one final empty token.
std::vector<std::string> splitCommandLine(const std::string& text);

struct SetupArguments {
    bool runningFromCopy = false;   // -c
    std::string installDirectory;   // -i DIR; empty when not given
    std::string setupDirectory;     // -d DIR; empty when not given
    std::string error;              // what is missing; empty when the line is good
};

// The options of the tokens, compared ignoring case; other tokens are ignored. -i or -d
// as the last token gives "Missing installation directory." or "Missing program
// directory.".
SetupArguments parseSetupArguments(const std::vector<std::string>& tokens);
