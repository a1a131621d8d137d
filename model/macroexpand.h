// The expansion engine of the macro preprocessor: macro calls with their arguments,
// $(name) references to arguments and defines, the expansion of a body into the output
// buffer of the MacroInput, and the lookup of names. Every function reports its own
// errors and returns 0 on success, -1 on failure (found / not found for lookups).
#pragma once
#include <cstdint>
#include <cstring>

#include "model/macroinput.h"

const int kMaxMacroConditionLevel = 10;

// Nesting of the reference expansion inside call arguments (program-wide).
extern int macroArgumentNesting;

// The conditional state of one expansion: level 0 is always active; levels 1 to 10 each
// have an active flag and a taken flag (a branch of that conditional was selected).
struct MacroConditions {
    int level;
    char active[kMaxMacroConditionLevel + 1];
    char taken[kMaxMacroConditionLevel + 1];
};

// Expands the definition's body (or, for a loop definition, continues the frame that
// $$repeat pushed) into the output. `arguments` has def->argCount entries or is null.
// `argumentScans`, when known, has scanMacroText of each argument text given.
int expandMacro(MacroInput* mi, MacroDefinition* def, char** arguments, int inQuotes,
                const int* argumentScans = nullptr);

// The text a name stands for here: an argument of the innermost frame (then of the
// frames below a loop frame), else a define. `found` tells whether it is known at all
// (the text may be null for an argument the call did not give); `literal`, when asked,
// whether it is an argument of the literal type.
const char* lookupMacroName(MacroInput* mi, const char* name, bool* found, bool* literal = nullptr);

// Gives the input its first, empty output buffer when it has none; -1 ("Insufficient
// memory.") when it cannot.
int ensureMacroOutput(MacroInput* mi);

// Copies a piece of text four characters at a time where it can, without a library call:
// pieces are short and rarely share an alignment with the output.
inline void copyMacroChars(char* out, const char* text, int length)
{
    for (; length >= 4; length -= 4, out += 4, text += 4) {
        uint32_t word;
        memcpy(&word, text, 4);
        memcpy(out, &word, 4);
    }
    for (; length > 0; length--)
        *out++ = *text++;
}

// What appendMacroOutput does not do inline: grows the output first.
int growMacroOutput(MacroInput* mi, const char* text, int length);
// Appends to the output; fails ("Insufficient memory.") when it cannot grow.
inline int appendMacroOutput(MacroInput* mi, const char* text, int length)
{
    // Most pieces are a few characters and fit: copied here without a call.
    if (length > 0 && length < mi->outputCapacity - mi->outputLength) {
        char* out = mi->output + mi->outputLength;
        copyMacroChars(out, text, length);
        out[length] = '\0';
        mi->outputLength += length;
        return 0;
    }
    return growMacroOutput(mi, text, length);
}

// A macro call: `name` has been read and `c` is the character after it. Reads the
// arguments and, when active, expands the macro.
int callMacro(MacroInput* mi, const char* name, int c, int active);

// A reference: "$(" has been read. `macroName` names the text it stands in.
int expandMacroReference(MacroInput* mi, const char* macroName, int active, int inQuotes);

// Notes what an expansion reads in the definition's body, so that it need not read it
// again at each call: for each reference "$(name)" read whole, where it ends and which of
// the definition's arguments it names (or that it names none, then a define is looked
// up); for each position, where its run of plain text ends and the quotes in it. The
// notes stay true as long as the body and the argument names do. Without memory for them
// the definition simply has none.
void noteMacroBody(MacroDefinition* def);
void freeMacroBodyNotes(MacroBodyNotes* notes);

// The definition of the innermost frame, or null at depth 0.
inline MacroDefinition* innermostDefinition(MacroInput* mi)
{
    return mi->depth > 0 ? mi->frames[mi->depth - 1].definition : nullptr;
}

// Appends one character (the output stays terminated by the caller at the end).
inline int appendMacroChar(MacroInput* mi, char c)
{
    if (mi->outputLength + 1 < mi->outputCapacity) {
        mi->output[mi->outputLength++] = c;
        return 0;
    }
    return growMacroOutput(mi, &c, 1);
}
