// The directives that add to what a read knows: $$macro defines a macro (with $$argdesc,
// $$macrodesc and $$hideMacro in its body), $$define a define, and $$include brings in
// the text of a file; each returns 0, or -1 after its error was shown. A macro's body is
// noted when it is defined, so that an expansion need not read it again at each call.
#pragma once
#include <string>
#include <vector>

#include "model/macrostate.h"

// A reference of a body as an expansion reads it: the '$' at `start`, the text after the
// ')' at `end`, the argument it names (-1: a define) and the name.
struct ReferenceSite {
    int start;
    int end;
    int argument;
    char name[kMacroNameSize];
};

// A directive or call "$$name" of a body as an expansion reads it: the first '$' at
// `start`, the character after the name at `after` (pushed back once the name is read),
// the inline directive's id (-1 for another directive or a call) and the name; for a
// condition that follows at once and reads whole, its expression and where it ends.
struct DirectiveSite {
    int start;
    int after;
    int id;
    char name[kMacroNameSize];
    int conditionEnd;   // -1 for none
    std::string expression;
};

// What an expansion reads in a macro's body, noted once (noteMacroBody).
class MacroBodyNotes {
public:
    std::vector<ReferenceSite> sites;
    std::vector<DirectiveSite> directives;
    // For each position of the body: where the run of plain text from there ends (the
    // next '$' or the end), the number of quotes before it that open or close when read
    // within a run (not after a backslash, never the first character), and the site that
    // starts there (a reference: its index + 1; a directive: -(index + 1); none: 0).
    std::vector<unsigned short> runEnds;
    std::vector<unsigned short> quotesBefore;
    std::vector<short> siteAt;

    const ReferenceSite* find(int start) const
    {
        int at = siteAt[start];
        return at > 0 ? &sites[at - 1] : nullptr;
    }
    const DirectiveSite* findDirective(int start) const
    {
        int at = siteAt[start];
        return at < 0 ? &directives[-at - 1] : nullptr;
    }
};

// $$macro name(args) {{ body }}: "$$macro" has been read and `c` is the character after
// it.
int defineMacro(MacroInput* mi, int c);
// $$define name value-to-end-of-line; the define is set when `active`.
int readDefine(MacroInput* mi, int c, int active);
// $$include file-name-to-end-of-line, found beside the file being read, else along the
// game system's search path or among the data files; opened when `active`.
int includeFile(MacroInput* mi, int c, int active);

// Frees a definition made by the preprocessor (its texts and arrays).
void freeMacroDefinition(MacroDefinition* def);

// Notes what an expansion reads in the definition's body, so that it need not read it
// again at each call: for each reference "$(name)" read whole, where it ends and which of
// the definition's arguments it names (or that it names none, then a define is looked
// up); for each position, where its run of plain text ends and the quotes in it. The
// notes stay true as long as the body and the argument names do. Without memory for them
// the definition simply has none.
void noteMacroBody(MacroDefinition* def);
void freeMacroBodyNotes(MacroBodyNotes* notes);
