// The directives that the expansion engine recognises inside a macro body (and inside a
// define or argument expanded like one): the conditionals $$if, $$elseif, $$else,
// $$endif, $$ifdef and $$ifnull, the loop $$repeat ... $$endrepeat (also in the main
// text), the regular-expression scan $$scan, the expression directives $$exp and $$eval
// and $$error. Each returns 0, or -1 after its error was shown, which fails the
// expansion.
#pragma once
#include <string>

#include "lang/exprvalue.h"
#include "model/macroexpand.h"

// The MacroInput whose expression is being evaluated; its names are what the lookup
// callback supplies.
extern MacroInput* evaluatingMacroInput;

// The id of an inline directive name (without regard to case), or -1.
int lookupInlineDirective(const char* name);

// A condition "(expression)" right after a directive's name as noted in a macro body:
// the expression as reading it would collect it, and where the body goes on after its
// ')'.
struct MacroNotedCondition {
    const char* expression;
    const char* resume;
};

// Whether the inline directive `id` reads a condition after its name.
bool inlineDirectiveTakesCondition(int id);

// Runs the inline directive `id` inside the expansion of `def` with its conditional
// state and in-quotes flag. With a noted condition the '(' after the name is the pushed
// back character and the innermost frame reads the body the note was made of: the
// condition is taken from the note instead of being read.
int runInlineDirective(MacroInput* mi, int id, MacroDefinition* def, MacroConditions* cond, int* inQuotes,
                       const MacroNotedCondition* noted = nullptr);

// $$repeat(source, name, "pattern"[, "separator"]) body $$endrepeat; "$$repeat" has been
// read. Expands the body once for each piece of the source split by the pattern.
int runMacroRepeat(MacroInput* mi, int inQuotes, int active);

// --- Readers shared with $$argtype ---

// Collects an expression up to the first closing parenthesis not matched by an opening
// one (quoted text copied as it stands) into a buffer of 512. Returns ')' on success, the
// end value (0 or -1) when the text ends first, -1 when 511 characters are exceeded.
int readMacroExpression(MacroInput* mi, char* buffer);
// What readMacroExpression collects from a text at hand that ends at a zero: the
// character after the closing parenthesis, or null where it would fail.
const char* scanMacroExpression(const char* text, std::string& expression);

// Skips white space and reads a text in double or single quotes with the escapes \n, \r,
// backslash-line-end (joins the next line) and backslash-character; then skips white
// space and pushes the next character back. 0, or -1 for a missing quote, a text cut by
// the end or a carriage return, or a final backslash.
int readQuotedMacroString(MacroInput* mi, std::string& text);

// readQuotedMacroString, then skips white space; the character found must be one of
// `allowed` (it is returned, else -1). References to defines in the text are replaced.
int readQuotedDefineString(MacroInput* mi, std::string& text, const char* allowed);

// Replaces each $(name) whose name is a define by the define's text; a backslash makes
// the next character plain.
void substituteDefines(MacroInput* mi, std::string& text);

// Evaluates an expression in the game system's symbol table (else the fallback table)
// with the macro names visible. 0, or -1 with the expression error state set.
int evaluateMacroExpression(MacroInput* mi, const char* text, ExprValue* value);
