/*
 * Carries out directives met while a macro's text is expanded: conditional levels, error messages,
 * expression values put into the output, and defines set from an expression or a pattern match. A
 * handler starts right after the directive's name and reads its own argument from the MacroInput,
 * in inactive text too, so that reading resumes behind it. The conditionals share a
 * MacroConditions stack, where a level can be active only if the one around it is. Expressions go
 * through evaluateMacroExpression, which lends the parser a callback for macro names during one
 * parseExp call. The handlers return 0, or -1 when the directive failed.
 */
#include "model/macrodirectives.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lang/exprapi.h"
#include "lang/regex.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/strutil.h"

// evaluateMacroExpression sets this around a parseExp call and then puts the earlier value back;
// while it is null, macroLookupCallback answers for no name.
MacroInput* evaluatingMacroInput = nullptr;

namespace {

// The names stand without their "$$" and in ascending order; put a new one in its place.
const MacroKeyword kInlineDirectives[] = {
    {"else", kElse}, {"elseif", kElseIf}, {"endif", kEndIf},   {"error", kError},   {"eval", kEval}, {"exp", kExp},
    {"if", kIf},     {"ifdef", kIfDef},   {"ifnull", kIfNull}, {"repeat", kRepeat}, {"scan", kScan},
};

// Counts the closing zero, so a condition has at most 511 characters. The buffers of the
// conditionals, collectMacroExpression and evaluateCondition must agree on it.
const int kExpressionSize = 512;

// A value as the directives put it into a text: a text as it stands, any other formatted.
std::string valueText(const ExprValue& value)
{
    if (value.type == EXPR_STRING)
        return value.text ? value.text : "";
    // forceString changes the value it is given, so it works on a copy and the caller's value
    // keeps its type.
    ExprValue copy = value;
    if (!forceString(copy))
        return std::string();
    // The characters must be taken over before freeValue, which ends the use of copy.text.
    std::string text = copy.text ? copy.text : "";
    freeValue(copy);
    return text;
}

// The table the current expression is evaluated in.
SymbolTable* evaluatingTable = nullptr;

// Returns 1 with `value` filled in when the macro input knows the name, or 0 to leave the name to
// the parser. The value points at the text lookupMacroName gave, without copying it.
int macroLookupCallback(const char* name, ExprValue* value)
{
    // Stands in for a name that is found but has no text, so that it reads as an empty string and
    // not as unknown. It is static because the value is used after the return.
    static char empty[1] = "";
    if (!evaluatingMacroInput)
        return 0;
    // A variable of the table comes before the macro's names.
    if (evaluatingTable) {
        Variable* variable = findVariable(evaluatingTable, name);
        // A variable that is only a placeholder does not hide a macro name; the lookup goes on.
        if (variable && !(variable->flags & VAR_PLACEHOLDER))
            return 0;
    }
    bool found;
    const char* text = lookupMacroName(evaluatingMacroInput, name, &found);
    if (!found)
        return 0;
    value->type = EXPR_STRING;
    value->text = text ? const_cast<char*>(text) : empty;
    return 1;
}

// --- Conditionals ---

int openLevel(MacroInput* mi, MacroDefinition* def, MacroConditions* cond)
{
    // Tested before the step up, so the highest index used is kMaxMacroConditionLevel itself, and
    // both arrays need one entry more than that.
    if (cond->level >= kMaxMacroConditionLevel) {
        showMessageId(MB_ICONHAND, IDS_MACRO_IF_NESTING, def->name, mi->line);
        return -1;
    }
    cond->level++;
    // A new level starts switched off with no branch taken. The handlers rely on this: inside
    // inactive text they return early and leave the level as it is here.
    cond->active[cond->level] = 0;
    cond->taken[cond->level] = 0;
    return 0;
}

// "(expression)" directly after the directive's name: the expression (in `buffer`, or
// the noted one), or null after the message.
const char* readCondition(MacroInput* mi, MacroDefinition* def, char* buffer, const MacroNotedCondition* noted)
{
    if (noted) {
        // The '(' after the name was read ahead and pushed back. The jump below passes over it in
        // the text, so if it were kept it would come out again after the condition.
        mi->pushback = 0;   // the '('
        mi->frames[mi->depth - 1].position = noted->resume;
        return noted->expression;
    }
    // Raw reads skip no blanks, so the '(' must be the very next character, unlike in $$ifdef and
    // $$ifnull.
    if (readRawMacroChar(mi) != '(' || readMacroExpression(mi, buffer) != ')') {
        showMessageId(MB_ICONHAND, IDS_MACRO_ARG_SYNTAX, def->name, mi->line);
        return nullptr;
    }
    return buffer;
}

// The expression code parseExp keeps is kept per text, with the texts that macro names
// stand for written into it: a condition met with other argument texts at each call (a
// macro's $$if over its calls) would be compiled at every expansion. Each set of those
// texts a condition meets gets a spelling of its own instead, the condition after as
// many blanks as the set's number; blanks before an expression change nothing of it.
// Past the limit of sets, the others share the last spelling.
const int kConditionSpellings = 16;
// When this many conditions are known, the whole table is emptied and numbering starts again. Only
// the choice of spelling depends on it, not the result of a condition.
const size_t kMaxSpelledConditions = 512;

// Conditions are looked up as they stand, without a string made of them.
struct ConditionHash {
    using is_transparent = void;
    // Stored strings and looked-up views both arrive here as a string_view, so equal texts get
    // equal hashes, which the lookup without a string depends on.
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The sets of name texts met, by condition, in the order met.
std::unordered_map<std::string, std::vector<std::string>, ConditionHash, std::equal_to<>> conditionSpellings;

bool isConditionNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@';
}

// The texts the macro names of the expression stand for here, each closed by a zero (an
// unknown name or an argument not given by a one); quoted parts are passed over.
void conditionNameTexts(MacroInput* mi, const char* expression, std::string& texts)
{
    // For example, with lang standing for fr and n unknown, the expression lang == "de" && n > 1e5
    // gives "fr", zero, one, zero: the quoted part and the number add nothing.
    texts.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(expression);
    while (*p) {
        unsigned char c = *p;
        if (c == '"' || c == '\'') {
            p++;
            while (*p && *p != c)
                p++;
            if (*p)
                p++;
            continue;
        }
        // Must come before the test for names, or the e5 of 1e5 would be looked up as a name.
        if (c >= '0' && c <= '9') {   // a number, letters of its exponent included
            while (isConditionNameStart(*p) || (*p >= '0' && *p <= '9') || *p == '.')
                p++;
            continue;
        }
        if (!isConditionNameStart(c)) {
            p++;
            continue;
        }
        char name[kMacroNameSize];
        int n = 0;
        while (isConditionNameStart(*p) || (*p >= '0' && *p <= '9')) {
            // A name that is too long is cut to fit but still read to its end, so its tail is not
            // taken for a second name.
            if (n < kMacroNameSize - 1)
                name[n++] = (char)*p;
            p++;
        }
        name[n] = '\0';
        bool found;
        const char* text = lookupMacroName(mi, name, &found);
        if (found && text) {
            for (const char* q = text; *q; q++)   // short: without a library call
                texts += *q;
        } else {
            // The one keeps an unknown name apart from a name whose text is empty, which adds only
            // the zero.
            texts += '\1';
        }
        // The zero keeps the borders between texts: "ab" and "c" must not give the same set as "a"
        // and "bc".
        texts += '\0';
    }
}

// Whether two texts are equal, compared here without a library call: they are short.
bool sameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i])
            return false;
    return true;
}

// The number of blanks that go before the expression: that of its set of name texts.
int conditionSpelling(MacroInput* mi, const char* expression)
{
    // Static so that its storage is used again from call to call; conditionNameTexts clears it
    // first.
    static std::string texts;
    conditionNameTexts(mi, expression, texts);
    if (texts.empty())
        return 0;   // nothing that could differ between evaluations
    size_t length = 0;
    while (expression[length])
        length++;
    std::string_view key(expression, length);
    auto it = conditionSpellings.find(key);
    if (it == conditionSpellings.end()) {
        // Emptied before the new entry is made, so `it` and the reference to its sets below stay
        // valid.
        if (conditionSpellings.size() >= kMaxSpelledConditions)
            conditionSpellings.clear();
        it = conditionSpellings.emplace(std::string(key), std::vector<std::string>()).first;
    }
    std::vector<std::string>& sets = it->second;
    // The index of the set is its number of blanks: the first set met gets none, the second gets
    // one.
    for (size_t i = 0; i < sets.size(); i++)
        if (sameText(sets[i], texts))
            return (int)i;
    // With a limit of 16, up to 15 sets are stored and get 0 to 14 blanks; a further set is not
    // stored and gets 15.
    if (sets.size() < (size_t)kConditionSpellings - 1) {
        sets.push_back(texts);
        return (int)sets.size() - 1;
    }
    return kConditionSpellings - 1;
}

// The truth of an expression: its value taken as an integer, not 0.
int evaluateCondition(MacroInput* mi, const char* expression, const char* directive, bool& truth)
{
    // Room for the most blanks, 15, and then 511 characters and the closing zero.
    char spelled[kConditionSpellings + kExpressionSize];
    int blanks = conditionSpelling(mi, expression);
    for (int i = 0; i < blanks; i++)
        spelled[i] = ' ';
    copyBounded(spelled + blanks, expression, kExpressionSize);
    ExprValue value{};
    if (evaluateMacroExpression(mi, spelled, &value) != 0) {
        // The message shows the expression as written, without the blanks put before it.
        reportMacroError(mi, "Bad expression in %s: %s", directive, expression);
        return -1;
    }
    forceInteger(value);
    truth = value.integer != 0;
    return 0;
}

}   // namespace

// Opens a level and reads the condition even in inactive text, since the level must match its
// $$endif and reading must go on after the ')'. The condition is evaluated only when the
// surrounding level is active, so names unknown in skipped text cause no error.
int directiveIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, const MacroNotedCondition* noted)
{
    char buffer[kExpressionSize];
    if (openLevel(mi, def, cond) < 0)
        return -1;
    const char* expression = readCondition(mi, def, buffer, noted);
    if (!expression)
        return -1;
    int level = cond->level;
    if (!cond->active[level - 1])
        return 0;
    bool truth;
    if (evaluateCondition(mi, expression, "$$if", truth) < 0)
        return -1;
    // `active` says whether the current branch is expanded; `taken` remembers that a branch was
    // chosen, which later $$elseif and $$else consult.
    cond->active[level] = cond->taken[level] = truth;
    return 0;
}

int directiveElseIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, const MacroNotedCondition* noted)
{
    // Level 0 is the text outside any conditional, so there is no $$if to continue.
    if (cond->level == 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_ELSE_UNMATCHED, def->name, mi->line);
        return -1;
    }
    char buffer[kExpressionSize];
    const char* expression = readCondition(mi, def, buffer, noted);
    if (!expression)
        return -1;
    int level = cond->level;
    // Once a branch was taken, later conditions are read but not evaluated. With conditions 0, 1,
    // 1 and then $$else, `active` goes 0, 1, 0, 0, while `taken` stays 1 from the second on.
    if (!cond->active[level - 1] || cond->taken[level]) {
        cond->active[level] = 0;
        return 0;
    }
    bool truth;
    if (evaluateCondition(mi, expression, "$$elseif", truth) < 0)
        return -1;
    cond->active[level] = cond->taken[level] = truth;
    return 0;
}

int directiveElse(MacroInput* mi, MacroDefinition* def, MacroConditions* cond)
{
    if (cond->level == 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_ELSE_UNMATCHED, def->name, mi->line);
        return -1;
    }
    int level = cond->level;
    // Inside inactive text nothing is changed: the level has been off since openLevel.
    if (cond->active[level - 1])
        cond->active[level] = !cond->taken[level];
    return 0;
}

int directiveEndIf(MacroInput* mi, MacroDefinition* def, MacroConditions* cond)
{
    if (cond->level == 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_ENDIF_UNMATCHED, def->name, mi->line);
        return -1;
    }
    // Dropping the level is enough: the surrounding level's `active` counts again, and openLevel
    // resets the entries left above it.
    cond->level--;
    return 0;
}

// $$ifdef(name) and $$ifnull(name).
int directiveIfDefined(MacroInput* mi, MacroDefinition* def, MacroConditions* cond, bool wantDefined)
{
    // Shares the level stack with $$if, so $$elseif, $$else and $$endif follow it in the same way.
    // Blanks are allowed around the name.
    if (openLevel(mi, def, cond) < 0)
        return -1;
    bool ended;
    char name[kMacroNameSize];
    if (nextNonSpace(mi, ended) != '(') {
        if (!ended)
            showMessageId(MB_ICONHAND, IDS_MACRO_ARG_SYNTAX, def->name, mi->line);
        return -1;
    }
    if (readMacroName(mi, name, sizeof name) < 0)
        return -1;
    if (nextNonSpace(mi, ended) != ')') {
        if (!ended)
            showMessageId(MB_ICONHAND, IDS_MACRO_ARG_SYNTAX, def->name, mi->line);
        return -1;
    }
    bool found;
    const char* value = lookupMacroName(mi, name, &found);
    int level = cond->level;
    // Comes before the test for an unknown name, so such a name is an error only in active text.
    if (!cond->active[level - 1])
        return 0;
    if (!found) {
        showMessageId(MB_ICONHAND, IDS_MACRO_UNKNOWN_ARG, def->name, name, mi->line);
        return -1;
    }
    // Present means not empty: a known name without a text or with an empty one makes $$ifdef
    // false and $$ifnull true. An unknown name is neither, but an error.
    bool present = value && *value;
    cond->active[level] = cond->taken[level] = wantDefined ? present : !present;
    return 0;
}

// --- $$error, $$exp, $$eval, $$scan ---

int directiveError(MacroInput* mi, MacroDefinition* def, int active)
{
    readRawMacroChar(mi);   // the opening parenthesis, by convention
    std::string text;
    // The message ends at the first ')', so it cannot contain one. Characters past 511 are read
    // but dropped, which keeps the input in step.
    for (int c = readRawMacroChar(mi); c > 0 && c != ')'; c = readRawMacroChar(mi))
        if (text.size() < kExpressionSize - 1)
            text += (char)c;
    if (!active)
        return 0;
    reportMacroError(mi, "%s (%s, line %d)", text.c_str(), def->name, mi->line);
    // Fails even though the directive itself was read correctly, since an active $$error is meant
    // to end in an error.
    return -1;
}

// Evaluates a quoted expression and appends its value to the output, as in $$exp("1 + 2"). The
// argument is checked in full before `active` is looked at, so bad syntax is reported in skipped
// text too.
int directiveExp(MacroInput* mi, int active)
{
    const char* macro = innermostMacroName(mi);
    if (readRawMacroChar(mi) != '(') {
        reportMacroError(mi, "Missing '(' in $$exp (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    std::string expression;
    if (readQuotedMacroString(mi, expression) < 0) {
        reportMacroError(mi, "Error reading string in $$exp (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    // A raw read is enough here, because readQuotedMacroString has already passed over blanks
    // after the closing quote.
    if (readRawMacroChar(mi) != ')') {
        reportMacroError(mi, "Missing ')' in $$exp (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    if (!active)
        return 0;
    ExprValue value{};
    if (evaluateMacroExpression(mi, expression.c_str(), &value) != 0) {
        reportMacroError(mi, "Error in expression in $$exp: %s (line %d, macro %s)", expression.c_str(), mi->line,
                         macro);
        return -1;
    }
    std::string text = valueText(value);
    return appendMacroOutput(mi, text.data(), (int)text.size());
}

// Reads a name and a quoted expression and stores the value as the define of that name; unlike
// $$exp it adds nothing to the output.
int directiveEval(MacroInput* mi, int active)
{
    const char* macro = innermostMacroName(mi);
    if (readRawMacroChar(mi) != '(') {
        reportMacroError(mi, "Missing '(' in $$eval (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    char name[kMacroNameSize];
    if (readMacroName(mi, name, sizeof name) < 0)
        return -1;
    bool ended;
    if (nextNonSpace(mi, ended) != ',') {
        if (!ended)
            reportMacroError(mi, "Missing ',' in $$eval");
        return -1;
    }
    std::string expression;
    if (readQuotedMacroString(mi, expression) < 0) {
        reportMacroError(mi, "Error reading string in $$eval (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    if (nextNonSpace(mi, ended) != ')') {
        if (!ended)
            reportMacroError(mi, "Missing ')' in $$eval (line %d, macro %s)", mi->line, macro);
        return -1;
    }
    if (!active)
        return 0;
    ExprValue value{};
    if (evaluateMacroExpression(mi, expression.c_str(), &value) != 0) {
        reportMacroError(mi, "Error in expression in $$eval: %s (line %d, macro %s)", expression.c_str(), mi->line,
                         macro);
        return -1;
    }
    return setDefine(mi, name, valueText(value).c_str()) ? 0 : -1;
}

// Reads the name of a value, a quoted pattern and a list of names, and sets each name to the text
// of one group of the match. In inactive text all of it is read, and the pattern compiled, but no
// define is set.
int directiveScan(MacroInput* mi, int active)
{
    const char* macro = innermostMacroName(mi);
    if (readRawMacroChar(mi) != '(') {
        reportMacroError(mi, "Missing '(' in $$scan: %s (line %d, macro %s)", "", mi->line, macro);
        return -1;
    }
    char source[kMacroNameSize];
    if (readMacroName(mi, source, sizeof source) < 0)
        return -1;
    bool found;
    const char* found_value = lookupMacroName(mi, source, &found);
    // A known name without a text counts as undeclared too. In inactive text neither is an error,
    // and `hasValue` then keeps the search from running.
    if (active && (!found || !found_value)) {
        reportMacroError(mi, "Undeclared value in $$scan: %s (line %d, macro %s)", source, mi->line, macro);
        return -1;
    }
    // A copy: the defines the scan sets may include the one scanned.
    bool hasValue = found_value != nullptr;
    std::string value = hasValue ? found_value : "";
    // The minimum of 3 asks for at least one character between the quotes; a value of just two
    // quotes is searched as it stands.
    if (isQuoted(value, 3))
        dequote(value);
    bool ended;
    if (nextNonSpace(mi, ended) != ',') {
        if (!ended)
            reportMacroError(mi, "Missing ',' in $$scan");
        return -1;
    }
    std::string pattern;
    if (readQuotedMacroString(mi, pattern) < 0) {
        reportMacroError(mi, "Error reading format in $$scan: %s (line %d, macro %s)", source, mi->line, macro);
        return -1;
    }
    if (readRawMacroChar(mi) != ',') {
        reportMacroError(mi, "Missing ',' in $$scan");
        return -1;
    }
    Regex regex;
    if (!regex.compile(pattern.c_str())) {
        reportMacroError(mi, "Error in $$scan format: %s (line %d, macro %s)", pattern.c_str(), mi->line, macro);
        return -1;
    }
    RegexMatch match;
    // No match is not an error: the groups are marked as absent, so the names listed are set to
    // empty texts.
    if (!hasValue || !regex.search(value.c_str(), match)) {
        for (int i = 0; i < regexGroupCount; i++)
            match.start[i] = match.end[i] = -1;
    }
    // Starts at the first group that took part, so the names line up with the alternative that
    // matched: for (a)|(b)(c) on bc, group 1 is absent and the names get b and c. If no group took
    // part, `group` ends at regexGroupCount and the names get empty texts.
    int group = 1;
    while (group < regexGroupCount && !match.has(group))
        group++;
    for (;;) {
        char name[kMacroNameSize];
        int n = readMacroName(mi, name, sizeof name);
        if (n < 0)
            return -1;
        if (n == 0) {
            reportMacroError(mi, "Error reading arg list in $$scan (line %d, macro %s)", mi->line, macro);
            return -1;
        }
        if (active) {
            // The match holds positions in `value`, so `value` must stay unchanged until the list
            // is finished. A group that is absent or past the last one gives an empty text.
            std::string text = group < regexGroupCount && match.has(group) ? match.text(value.c_str(), group) : "";
            if (!setDefine(mi, name, text.c_str()))
                return -1;
        }
        int c = nextNonSpace(mi, ended);
        if (c == ')')
            return 0;
        if (c != ',') {
            if (!ended)
                reportMacroError(mi, "Missing comma after %s in $$scan (line %d, macro %s)", name, mi->line, macro);
            return -1;
        }
        // After the first one, groups are taken strictly in order; an absent group in the middle
        // uses up its name.
        group++;
    }
}

int lookupInlineDirective(const char* name)
{
    return lookupMacroKeyword(name, kInlineDirectives, (int)(sizeof kInlineDirectives / sizeof kInlineDirectives[0]));
}

// Only these two take an expression that can be noted ahead; $$ifdef and $$ifnull read a name
// instead.
bool inlineDirectiveTakesCondition(int id) { return id == kIf || id == kElseIf; }

namespace {

// The characters of a condition up to the ')' that closes it, as `next` gives them,
// into `buffer` (kExpressionSize, always terminated): nested parentheses and quoted
// texts are taken whole. ')' when closed, the character that ended the input (0 or
// below), or -1 when the condition is too long.
template <class Next>
int collectMacroExpression(Next next, char* buffer)
{
    // Expects the opening '(' to have been read. For (a+1)*2) the inner pair takes `nesting` to 1
    // and back to 0, the next ')' closes, and the buffer holds (a+1)*2.
    int n = 0, nesting = 0;
    for (;;) {
        int c = next();
        if (c <= 0) {
            buffer[n] = '\0';
            return c;
        }
        // Tested before the size, so a condition of exactly 511 characters is still accepted.
        if (c == ')' && nesting == 0) {
            buffer[n] = '\0';
            return ')';
        }
        if (n >= kExpressionSize - 1) {
            buffer[n] = '\0';
            return -1;
        }
        buffer[n++] = (char)c;
        if (c == '(') {
            nesting++;
        } else if (c == ')') {
            nesting--;
        } else if (c == '"' || c == '\'') {
            // Parentheses inside quotes are stored without being counted. The text ends at the
            // next quote of the same kind, whatever precedes it; conditionNameTexts pairs quotes
            // in the same way, and the two should stay alike.
            int quote = c;
            do {
                c = next();
                if (c <= 0) {
                    buffer[n] = '\0';
                    return c;
                }
                if (n >= kExpressionSize - 1) {
                    buffer[n] = '\0';
                    return -1;
                }
                buffer[n++] = (char)c;
            } while (c != quote);
        }
    }
}

}   // namespace

int readMacroExpression(MacroInput* mi, char* buffer)
{
    return collectMacroExpression([mi] { return readRawMacroChar(mi); }, buffer);
}

// Reads a condition from a zero-terminated text that starts just after the '('. Returns the place
// after the closing ')', or null with an empty `expression` when it is not closed or too long.
const char* scanMacroExpression(const char* text, std::string& expression)
{
    char buffer[kExpressionSize];
    // Unsigned, because a plain char above 127 could come out negative and be taken for the end of
    // the text.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (collectMacroExpression([&p] { return (int)*p++; }, buffer) != ')') {
        expression.clear();
        return nullptr;
    }
    expression.assign(buffer);
    return reinterpret_cast<const char*>(p);
}

// Reads a text in single or double quotes and resolves its escapes. Blanks on both sides are
// passed over, and the character after them is pushed back, so the caller's next read gives the
// delimiter.
int readQuotedMacroString(MacroInput* mi, std::string& text)
{
    text.clear();
    bool ended;
    int quote = nextNonSpace(mi, ended);
    if (quote != '"' && quote != '\'')
        return -1;
    for (;;) {
        int c = readRawMacroChar(mi);
        // An unescaped carriage return means the string was not closed on its line; one after a
        // backslash continues it.
        if (c <= 0 || c == '\r')
            return -1;
        if (c == quote)
            break;
        if (c != '\\') {
            text += (char)c;
            continue;
        }
        int e = readRawMacroChar(mi);
        if (e <= 0)
            return -1;
        if (e == 'n') {
            text += '\n';
        } else if (e == 'r') {
            text += '\r';
        } else if (e == '\r') {
            // A backslash before a line end joins the lines: carriage return and line feed are
            // both dropped, and any other character after the return is given back.
            int next = readRawMacroChar(mi);
            if (next > 0 && next != '\n')
                mi->pushback = next;
        } else if (e != '\n') {
            // Any other escaped character stands for itself, which is how a quote or a backslash
            // gets into the text.
            text += (char)e;
        }
    }
    int c = readRawMacroChar(mi);
    while (isMacroSpace(c))
        c = readRawMacroChar(mi);
    if (c > 0)
        mi->pushback = c;
    return 0;
}

int readQuotedDefineString(MacroInput* mi, std::string& text, const char* allowed)
{
    if (readQuotedMacroString(mi, text) < 0)
        return -1;
    int c = readRawMacroChar(mi);
    while (isMacroSpace(c))
        c = readRawMacroChar(mi);
    // The test for 0 is needed because strchr also finds the closing zero of `allowed`.
    if (c <= 0 || !strchr(allowed, c))
        return -1;
    substituteDefines(mi, text);
    return c;
}

// Replaces each $(name) that names a define by its text, in place. References to names without a
// define stay as written.
void substituteDefines(MacroInput* mi, std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\') {
            // Passes over the backslash and the character after it, keeping both, so \$(x) is not
            // replaced.
            i += 2;
            continue;
        }
        if (text[i] != '$' || i + 1 >= text.size() || text[i + 1] != '(') {
            i++;
            continue;
        }
        size_t close = text.find(')', i + 2);
        // Without a ')' from here on, no later reference can be complete either.
        if (close == std::string::npos)
            return;
        std::string name = text.substr(i + 2, close - i - 2);
        MacroDefine* define = findDefine(mi, name.c_str());
        if (!define) {
            i = close + 1;
            continue;
        }
        std::string replacement = define->text;
        text.replace(i, close + 1 - i, replacement);
        // Goes on behind the inserted text, which is not searched again, so a define that names
        // itself cannot loop: with x as $(x)1, a$(x)b becomes a$(x)1b.
        i += replacement.size();
    }
}

// Evaluates in the game system's symbol table, or in the fallback table when it has none. Returns
// what parseExp returns, where 0 means success.
int evaluateMacroExpression(MacroInput* mi, const char* text, ExprValue* value)
{
    SymbolTable* table = appState.fallbackSymbolTable;
    if (mi->gameSystem && mi->gameSystem->symbols)
        table = mi->gameSystem->symbols;
    // The earlier input, table and callback are kept and put back, so an evaluation begun inside
    // another leaves the outer one intact. The result is held in `r` so that this happens after a
    // failed parse too.
    MacroInput* previousInput = evaluatingMacroInput;
    SymbolTable* previousTable = evaluatingTable;
    evaluatingMacroInput = mi;
    evaluatingTable = table;
    LookupCallback previous = setLookupCallback(table, macroLookupCallback);
    int r = parseExp(table, text, value);
    setLookupCallback(table, previous);
    evaluatingMacroInput = previousInput;
    evaluatingTable = previousTable;
    return r;
}

// `minimum` must be at least 1, since front and back need a character, and at least 2 if dequote
// follows, or a single quote character would pass as both ends.
bool isQuoted(const std::string& text, size_t minimum)
{
    return text.size() >= minimum && text.front() == '"' && text.back() == '"';
}

// Cuts off the first and last character without looking at them, so call isQuoted first; on an
// empty text substr would throw. Escapes inside are left as they are.
void dequote(std::string& text) { text = text.substr(1, text.size() - 2); }
