// The directives that the expansion engine recognises inside a macro body (and inside a
// define or argument expanded like one) and runs through runInlineDirective
// (model/macroexpand.h): the conditionals $$if, $$elseif, $$else, $$endif, $$ifdef and
// $$ifnull, the regular-expression scan $$scan, the expression directives $$exp and
// $$eval and $$error; the loop $$repeat, which expands its body, is the engine's own.
// Each returns 0, or -1 after its error was shown, which fails the expansion.
#pragma once
#include <string>

#include "lang/exprvalue.h"
#include "model/macrostate.h"

const int kMaxMacroConditionLevel = 10;

// The conditional state of one expansion: level 0 is always active; levels 1 to 10 each
// have an active flag and a taken flag (a branch of that conditional was selected).
struct MacroConditions {
    int level;
    char active[kMaxMacroConditionLevel + 1];
    char taken[kMaxMacroConditionLevel + 1];
};

// The MacroInput whose expression is being evaluated; its names are what the lookup
// callback supplies.
extern MacroInput* evaluatingMacroInput;

// The inline directives' ids.
enum InlineDirective {
    kElse = 0,
    kElseIf = 1,
    kEndIf = 2,
    kError = 3,
    kExp = 4,
    kIf = 5,
    kIfDef = 6,
    kIfNull = 7,
    kRepeat = 8,
    kScan = 9,
    kEval = 10,
};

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

// The inline directives but $$repeat, run inside the expansion of `def`. The conditionals
// change its conditional state (taking a noted condition instead of reading it); the
// others act only when `active`.
int directiveIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, const MacroNotedCondition* noted);
int directiveElseIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, const MacroNotedCondition* noted);
int directiveElse(MacroInput* mi, MacroDefinition* def, MacroConditions* cond);
int directiveEndIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond);
// $$ifdef(name) and $$ifnull(name).
int directiveIfDefined(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, bool wantDefined);
int directiveError(MacroInput* mi, MacroDefinition* def, int active);
int directiveExp(MacroInput* mi, int active);
int directiveEval(MacroInput* mi, int active);
int directiveScan(MacroInput* mi, int active);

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

// Whether the text, at least `minimum` characters long, is in double quotes.
bool isQuoted(const std::string& text, size_t minimum);
// Takes the quotes off a quoted text.
void dequote(std::string& text);
