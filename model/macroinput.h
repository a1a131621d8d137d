// The macro preprocessor: every text source (text data sheets, macro include files,
// filters, print templates) is read through it character by character. It keeps
// macro definitions, defines and declared argument types, opens include files and
// expands macro calls and $(name) references; the reader sees only the result.
//
// A MacroInput is a plain record. Its owner zero-fills it, sets the source, line = 1
// and the three context fields, calls readMacroChar until it gives a negative value
// and ends with freeMacroInput. Plain text comes out in runs: a reader may take the
// characters of `ready` itself before it asks readMacroChar again. The record may be copied to keep it aside around a
// nested read (saveMacroInput / restoreMacroInput do that together with the
// preprocessor's program-wide values).
//
// Errors are shown here (string-table messages with showMessageId, the others in the
// "Macro Error" box of reportMacroError); readMacroChar then gives -1.
#pragma once
#include "model/macrostate.h"

// The next character after preprocessing (0-255), or -1 at the end of the input or
// after an error has been shown. Refills `ready` with the plain text that follows the
// character when it can.
int readNextMacroChar(MacroInput* mi);
inline int readMacroChar(MacroInput* mi)
{
    if (mi->ready.next < mi->ready.end)
        return *mi->ready.next++;
    return readNextMacroChar(mi);
}

// Frees the macros and their map, the defines and their index, the output, the argument
// types, and closes every open include file. Those fields become null and `ready` empty;
// the others stay.
void freeMacroInput(MacroInput* mi);

// Keeps a MacroInput and the preprocessor's program-wide values aside for the time of a
// nested read: save moves them into the keeper and leaves the live record zero-filled;
// restore frees what the nested read left in the live record and moves them back.
struct MacroInputKeeper {
    MacroInput input;
    int skipLineEnds;
    int argumentNesting;
    MacroInput* evaluating;
};
void saveMacroInput(MacroInput* live, MacroInputKeeper* keeper);
void restoreMacroInput(MacroInput* live, MacroInputKeeper* keeper);
