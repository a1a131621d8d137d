// The expansion engine of the macro preprocessor: macro calls with their arguments,
// $(name) references to arguments and defines, the expansion of a body into the output
// buffer of the MacroInput, and the directives after "$$" an expansion meets: it runs
// them here ($$repeat among them, which expands a body of its own) or through the
// directives of model/macrodirectives.h and model/macrodefine.h. Every function reports
// its own errors and returns 0 on success, -1 on failure.
#pragma once
#include "model/macrodirectives.h"
#include "model/macrostate.h"

// Nesting of the reference expansion inside call arguments (program-wide).
extern int macroArgumentNesting;

// Expands the definition's body (or, for a loop definition, continues the frame that
// $$repeat pushed) into the output. `arguments` has def->argCount entries or is null.
// `argumentScans`, when known, has scanMacroText of each argument text given.
int expandMacro(MacroInput* mi, MacroDefinition* def, char** arguments, int inQuotes,
                const int* argumentScans = nullptr);

// Gives the input its first, empty output buffer when it has none; -1 ("Insufficient
// memory.") when it cannot.
int ensureMacroOutput(MacroInput* mi);

// A macro call: `name` has been read and `c` is the character after it. Reads the
// arguments and, when active, expands the macro.
int callMacro(MacroInput* mi, const char* name, int c, int active);

// A reference: "$(" has been read. `macroName` names the text it stands in.
int expandMacroReference(MacroInput* mi, const char* macroName, int active, int inQuotes);

// A directive after "$$": `word` null means it is read here from the input; inside a body
// the expansion passes the name it read. Returns 0, or -1 after an error was shown.
int handleMacroDirective(MacroInput* mi, const char* word, int active);

// Runs the inline directive `id` inside the expansion of `def` with its conditional
// state and in-quotes flag. With a noted condition the '(' after the name is the pushed
// back character and the innermost frame reads the body the note was made of: the
// condition is taken from the note instead of being read.
int runInlineDirective(MacroInput* mi, int id, MacroDefinition* def, MacroConditions* cond, int* inQuotes,
                       const MacroNotedCondition* noted = nullptr);

// $$repeat(source, name, "pattern"[, "separator"]) body $$endrepeat; "$$repeat" has been
// read. Expands the body once for each piece of the source split by the pattern.
int runMacroRepeat(MacroInput* mi, int inQuotes, int active);

// The definition of the innermost frame, or null at depth 0.
inline MacroDefinition* innermostDefinition(MacroInput* mi)
{
    return mi->depth > 0 ? mi->frames[mi->depth - 1].definition : nullptr;
}
