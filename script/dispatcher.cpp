/*
 * Runs the statements of a script. executeStatement gets a token that has just been read and hands
 * it to its handler; the handlers of if, for and while read the tokens of their bodies and call
 * executeStatement again, so nesting in the script is recursion here. A handler returns the
 * position behind its statement, or null to stop, and null passes up through all enclosing blocks.
 * scriptPosition, lastTokenPosition and scriptRun are shared by the handlers and carry the current
 * line, the current item and the reason for a stop. Conditions, return expressions and assignments
 * without a '$' are kept in statementCache and run again without being read anew.
 */
#include "script/dispatcher.h"

#include <windows.h>

#include <cstring>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "script/debughooks.h"
#include "script/declarations.h"
#include "script/dialogparser.h"
#include "script/itemblocks.h"
#include "script/itemchoice.h"
#include "script/itemstack.h"
#include "script/itemstatements.h"
#include "script/liststatements.h"
#include "script/menucommand.h"
#include "script/otherstatements.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"
#include "script/subroutine.h"
#include "services/numformat.h"
#include "services/stackguard.h"

namespace {

constexpr int kConditionCapacity = 257;   // a parenthesised condition: 256 characters
// A name of exactly 64 characters is still accepted.
constexpr int kForNameLength = 64;

// The two failures are kept apart because of the report: after ExpandFailed there is nothing left
// to report, while EvaluationFailed leaves the message to the caller, who knows the statement.
enum class Evaluation { Ok, ExpandFailed, EvaluationFailed };

// Expands a copy of the text and evaluates it for the current item. The copy has room
// for any expansion the work buffers allow, so a condition of any length that fits the
// statement's own limit is never cut.
// `handle`, when given, belongs to the text, which then holds no '$' and is at most a
// condition's length.
Evaluation evaluateCopy(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& value,
                        ExprCodeHandle* handle = nullptr)
{
    // A kept text holds no dollar sign and is short.
    if (handle)
        return parseItemExpKept(table, scriptPosition.item, nullptr, text, *handle, &value) != 0
                   ? Evaluation::EvaluationFailed
                   : Evaluation::Ok;
    // Without a dollar sign expansion changes nothing: the text itself is evaluated.
    const char* end = text;
    while (*end && *end != '$')
        end++;
    // A text too long for the work buffers does not take this short way; it goes on to the length
    // check below and is reported there.
    if (!*end && end - text < ScriptBuffer::capacity)
        return parseItemExp(table, scriptPosition.item, nullptr, text, &value) != 0 ? Evaluation::EvaluationFailed
                                                                                    : Evaluation::Ok;
    ScriptBuffer copy;
    if (!copy.get()) {
        showOutOfMemory();
        return Evaluation::ExpandFailed;
    }
    // The limit leaves room for the terminator, which the copy below includes.
    size_t n = strlen(text);
    if (n >= static_cast<size_t>(ScriptBuffer::capacity)) {
        reportScriptError("Expression too long");
        return Evaluation::ExpandFailed;
    }
    memcpy(copy.get(), text, n + 1);
    // Expansion writes into the buffer it is given. Working on a copy leaves the caller's text
    // unexpanded, so a loop can expand it afresh on its next pass.
    if (!expandScriptText(table, source, destination, copy.get(), ScriptBuffer::capacity))
        return Evaluation::ExpandFailed;
    if (parseItemExp(table, scriptPosition.item, nullptr, copy.get(), &value) != 0)
        return Evaluation::EvaluationFailed;
    return Evaluation::Ok;
}

// Evaluates; an evaluation error is reported with `message` and the text.
bool evaluateOrReport(SymbolTable* table, Sheet* source, Sheet* destination, const char* text, ExprValue& value,
                      const char* message, ExprCodeHandle* handle = nullptr)
{
    // `message` is a format with one %s, filled with the text as written in the script, before
    // expansion.
    Evaluation e = evaluateCopy(table, source, destination, text, value, handle);
    if (e == Evaluation::EvaluationFailed)
        reportScriptError(message, text);
    return e == Evaluation::Ok;
}

void trim(std::string& text)
{
    // A text of nothing but white space becomes empty. For "  i " both a and b are 2, so one
    // character, "i", is left.
    size_t a = text.find_first_not_of(" \t\r\n");
    size_t b = text.find_last_not_of(" \t\r\n");
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// readParenExpression through the records; *kept gets the condition's record when the
// condition is kept, and then its text is the record's, not copied into the buffer.
const char* readCondition(const char* pos, char* buffer, int capacity, ExpressionRecord*& kept)
{
    kept = nullptr;
    if (!isCachedPosition(pos))
        return readParenExpression(pos, buffer, capacity);
    ExpressionRecord* record = statementCache.conditions.obtain(pos);
    // A kept text must also fit the caller's buffer with its terminator, because executeWhile
    // copies it there; otherwise the condition is read the ordinary way.
    if (record && record->ready && record->text.size() < static_cast<size_t>(capacity)) {
        // Nothing is read on this path, so the lines that the condition spans have to be added by
        // hand, or later reports and traces would name the wrong line.
        scriptPosition.line += record->lines;
        kept = record;
        return record->after;
    }
    // The serial number of errors before reading; if it has changed afterwards, the reading
    // reported something and its text is not kept.
    const unsigned errors = scriptErrorSerial;
    const int lineBefore = scriptPosition.line;
    const char* after = readParenExpression(pos, buffer, capacity);
    // The source between the two positions must be free of '$', since a kept text is evaluated
    // without expansion.
    if (after && record && errors == scriptErrorSerial && withoutDollar(pos, after)) {
        try {
            // Storing the text may run out of memory. The condition has still been read, so the
            // statement goes on, and the record stays not ready and is tried again next time.
            record->text = buffer;
        } catch (...) {
            return after;
        }
        record->lines = scriptPosition.line - lineBefore;
        record->after = after;
        // Set after the other members, so a record marked ready is complete.
        record->ready = true;
        kept = record;
    }
    return after;
}

// The handle of a text that stays the same for a whole loop; none when expansion may
// change it.
ExprCodeHandle* loopHandle(const std::string& text, ExprCodeHandle& handle)
{
    return text.find('$') == std::string::npos ? &handle : nullptr;
}

// `line` is that of the opening `if`, since the place where the search gave up says little. The
// null result lets callers report and return in one step.
const char* missingEndif(int line)
{
    reportScriptError("Missing endif on if starting at line %d", line);
    return nullptr;
}

const char* executeIf(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                      int capacity)
{
    // Taken before anything is read, because the next readToken replaces lastTokenPosition.
    int ifLine = lastTokenPosition.line;
    char condition[kConditionCapacity];
    for (;;) {
        ExpressionRecord* kept;
        pos = readCondition(pos, condition, sizeof condition, kept);
        if (!pos)
            return nullptr;
        ExprValue value{};
        // A kept condition may not be in the local buffer, so its text comes from the record. The
        // record is used here and no more after the branch has begun to run.
        if (!evaluateOrReport(table, source, destination, kept ? kept->text.c_str() : condition, value,
                              "Error in if expression: %s", kept ? &kept->handle : nullptr))
            return nullptr;
        int code;
        if (valueToInt(value) != 0) {
            for (;;) {
                pos = readToken(pos, buffer, capacity, &code);
                if (!pos)
                    return nullptr;
                if (code == CMD_ELSE || code == CMD_ELSEIF || code == CMD_ENDIF || code == TOKEN_END_OF_TEXT)
                    break;
                // An `end` cannot close an `if`, so meeting one here means that the endif is
                // missing.
                if (code == CMD_END)
                    return missingEndif(ifLine);
                pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
                if (!pos)
                    return nullptr;
            }
            // The branch that was true has run. The others are skipped, and the condition of an
            // elseif is read only to get behind it, so it has no effect.
            while (code == CMD_ELSEIF || code == CMD_ELSE) {
                if (code == CMD_ELSEIF && !(pos = readParenExpression(pos, buffer, capacity)))
                    return nullptr;
                pos = skipToBranchEnd(pos, buffer, capacity, &code);
                if (!pos)
                    return nullptr;
            }
            if (code == CMD_ENDIF || code == TOKEN_END_OF_TEXT)
                return pos;
            return missingEndif(ifLine);
        }
        // The condition was false: skip to the word that ends this branch, and let that word
        // decide below.
        pos = skipToBranchEnd(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        traceScriptLine(scriptPosition.file, scriptPosition.line);
        // Back to the top, where the condition of the elseif is read and tested just like that of
        // the `if`.
        if (code == CMD_ELSEIF)
            continue;
        if (code == CMD_ENDIF)
            return pos;
        if (code != CMD_ELSE)
            return missingEndif(ifLine);
        // Another else or elseif inside the else branch is passed to executeStatement, which
        // reports it as misplaced.
        for (;;) {
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos)
                return nullptr;
            if (code == CMD_ENDIF)
                return pos;
            if (code == CMD_END || code == TOKEN_END_OF_TEXT)
                return missingEndif(ifLine);
            pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
            if (!pos)
                return nullptr;
        }
    }
}

// Runs a loop body from its start up to `endCode`; null on a failure or at the end of
// the text (reported with `missing` and the loop's line).
bool runLoopBody(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer, int capacity,
                 int endCode, const char* missing, int loopLine)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return false;
        if (code == endCode)
            return true;
        // Has to be caught before the call below: executeStatement treats the end of the text as
        // an empty statement and returns the same position, so the loop would make no progress.
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError(missing, loopLine);
            return false;
        }
        pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
        // A null may come from an error, but also from `return` or `exit` in the body; either way
        // the loop ends without a further report.
        if (!pos)
            return false;
    }
}

// Splits the text in the parentheses into name, initial value, condition and increment, sets the
// variable, then repeats the body. With i = 1; i <= 3; i = i + 1 the parts are "i", "1", "i <= 3"
// and "i + 1"; the body runs for 1, 2 and 3, and the loop ends when i is 4.
const char* executeFor(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                       int capacity)
{
    // Both are saved now, because the body moves the shared positions on; the line is needed for
    // the report of a missing endfor, the file for tracing.
    int forLine = lastTokenPosition.line;
    const char* forFile = scriptPosition.file;
    char text[kConditionCapacity];
    pos = readParenExpression(pos, text, sizeof text);
    if (!pos)
        return nullptr;
    std::string all = text;
    size_t equals = all.find('=');
    size_t semicolon = all.find(';');
    // The first '=' must come before the first ';'. In "; i <= 3; i = i + 1" the first '=' is the
    // one in "<=", behind a semicolon, so the text is refused for lack of a variable.
    if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
        reportScriptError("Expected variable name in for assignment");
        return nullptr;
    }
    std::string name = all.substr(0, equals);
    trim(name);
    if (name.empty() || name.size() > kForNameLength) {
        reportScriptError("Expected variable name in for assignment");
        return nullptr;
    }
    size_t first = all.find(';', equals + 1);
    // The second semicolon is required even when the increment after it is empty.
    size_t second = first == std::string::npos ? first : all.find(';', first + 1);
    if (second == std::string::npos) {
        reportScriptError("Expected semicolon for for");
        return nullptr;
    }
    std::string initial = all.substr(equals + 1, first - equals - 1);
    std::string condition = all.substr(first + 1, second - first - 1);
    std::string increment = all.substr(second + 1);
    trim(initial);
    trim(condition);
    trim(increment);
    // An empty increment is allowed; the body must then change the variable itself.
    if (!increment.empty()) {
        size_t at = increment.find('=');
        std::string incrementName = at == std::string::npos ? increment : increment.substr(0, at);
        trim(incrementName);
        // Names are compared without regard to case, so "I = i + 1" goes with "i = 1".
        if (at == std::string::npos || lstrcmpiA(incrementName.c_str(), name.c_str()) != 0) {
            reportScriptError(
                "The same variable name must be used in the initialization and increment parts of "
                "the for");
            return nullptr;
        }
        // Only the right side is kept, because the loop evaluates it and stores the result itself.
        increment = increment.substr(at + 1);
        trim(increment);
    }

    // The initial part becomes the variable's formula.
    {
        ScriptBuffer copy;
        if (!copy.get()) {
            showOutOfMemory();
            return nullptr;
        }
        snprintf(copy.get(), ScriptBuffer::capacity, "%s", initial.c_str());
        if (!expandScriptText(table, source, destination, copy.get(), ScriptBuffer::capacity))
            return nullptr;
        // An existing variable is reused, a local one before others; a new one is defined only
        // when the name is unknown.
        Variable* v = findVariableLocalFirst(table, name.c_str());
        bool ok = v ? setVariableExpression(table, v, copy.get()) == 0
                    : defineVariable(table, name.c_str(), copy.get(), nullptr, nullptr, nullptr) != nullptr;
        if (!ok) {
            reportScriptError("Unable to initialize %s to %s", name.c_str(), copy.get());
            return nullptr;
        }
    }

    const char* body = pos;
    int bodyLine = scriptPosition.line;
    // The end is found before the first pass, so a condition that is false from the start can jump
    // there without running the body.
    const char* end = skipToEnd(pos, CMD_ENDFOR, buffer, capacity);
    if (!end)
        return nullptr;
    int endLine = scriptPosition.line;
    // The handles live as long as the loop and belong to texts that do not change meanwhile. A
    // text with '$' gets none and is expanded anew on each pass, so it follows the variables as
    // the body changes them.
    ExprCodeHandle conditionHandle, incrementHandle;
    ExprCodeHandle* conditionKept = loopHandle(condition, conditionHandle);
    ExprCodeHandle* incrementKept = loopHandle(increment, incrementHandle);
    for (;;) {
        // Each pass starts again at the same text, so the line count has to go back with it;
        // without this it would grow with every pass.
        scriptPosition.line = bodyLine;
        // Asked on every pass, so a loop with an empty body can be canceled too.
        if (checkScriptCancel())
            return nullptr;
        ExprValue value{};
        if (!evaluateOrReport(table, source, destination, condition.c_str(), value,
                              "Unable to evaluate control expression: %s", conditionKept))
            return nullptr;
        if (!isScriptTrue(value)) {
            // The position jumps to behind endfor, and the line must jump with it.
            scriptPosition.line = endLine;
            return end;
        }
        if (!runLoopBody(table, source, destination, body, buffer, capacity, CMD_ENDFOR,
                         "Missing endfor (for started on line %d)", forLine))
            return nullptr;
        traceScriptLine(forFile, scriptPosition.line);
        // Goes straight back to the condition.
        if (increment.empty())
            continue;
        ExprValue next{};
        if (!evaluateOrReport(table, source, destination, increment.c_str(), next,
                              "Unable to evaluate increment expression: %s", incrementKept))
            return nullptr;
        // Looked up again after every pass instead of holding a pointer, since the statements of
        // the body may have changed the symbol table.
        Variable* v = findVariableLocalFirst(table, name.c_str());
        if (!v || setVariableValue(table, v, next) != 0) {
            reportScriptError("Error incrementing for variable");
            return nullptr;
        }
    }
}

// Works like executeFor without a variable: the condition is read once, the end of the body is
// found, and then condition and body alternate until the condition is false.
const char* executeWhile(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                         int capacity)
{
    int whileLine = lastTokenPosition.line;
    char condition[kConditionCapacity];
    ExpressionRecord* kept;
    pos = readCondition(pos, condition, sizeof condition, kept);
    if (!pos)
        return nullptr;
    // A copy: the body's statements may run anything, and the record is not touched while
    // they do.
    ExprCodeHandle handle;
    if (kept) {
        // The text fits, because readCondition hands out a record only when its text is shorter
        // than this buffer or has just been read through it.
        memcpy(condition, kept->text.c_str(), kept->text.size() + 1);
        handle = kept->handle;
    }
    const char* body = pos;
    int bodyLine = scriptPosition.line;
    const char* end = skipToEnd(pos, CMD_ENDWHILE, buffer, capacity);
    if (!end)
        return nullptr;
    int endLine = scriptPosition.line;
    for (;;) {
        scriptPosition.line = bodyLine;
        if (checkScriptCancel())
            return nullptr;
        ExprValue value{};
        // During the loop `kept` is only tested for null and its record is not read; text and
        // handle are the copies made above.
        if (!evaluateOrReport(table, source, destination, condition, value, "Unable to evaluate control expression: %s",
                              kept ? &handle : nullptr))
            return nullptr;
        if (!isScriptTrue(value)) {
            scriptPosition.line = endLine;
            return end;
        }
        if (!runLoopBody(table, source, destination, body, buffer, capacity, CMD_ENDWHILE,
                         "Missing endwhile (for started on line %d)", whileLine))
            return nullptr;
        // Two lines are traced, the one where the body ended and then that of the `while`, so that
        // a step back to the head of the loop can be seen.
        traceScriptLine(scriptPosition.file, scriptPosition.line);
        traceScriptLine(scriptPosition.file, whileLine);
    }
}

// Evaluates the expression, stores an owned copy in scriptRun.returnValue and then returns null
// like a failure. What tells the two apart is returnRequested, set at the end.
const char* executeReturn(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                          int capacity)
{
    // The first token is read only to tell `return;` from a return with an expression. Restoring
    // this position lets the expression be read from its start.
    ScriptPosition saved = scriptPosition;
    int code;
    const char* after = readToken(pos, buffer, capacity, &code);
    if (!after)
        return nullptr;
    // A plain `return;` gives integer 0.
    ExprValue result = makeIntegerValue(0);
    ExpressionRecord* kept = code != TOKEN_SEMICOLON && isCachedPosition(pos) ? statementCache.returns.obtain(pos)
                                                                              : nullptr;
    if (kept && kept->ready) {
        scriptPosition = saved;
        // The position was put back to the start of the expression, so the lines that the
        // expression spans are added here.
        scriptPosition.line += kept->lines;
        ExprValue value{};
        if (parseItemExpKept(table, scriptPosition.item, nullptr, kept->text.c_str(), kept->handle, &value) != 0) {
            reportScriptError("Error in return expression: %s", kept->text.c_str());
            return nullptr;
        }
        // The result has to own its value, because scriptRun keeps it beyond this call and frees
        // it when the next one replaces it.
        if (!copyValue(result, value))
            return nullptr;
    } else if (code != TOKEN_SEMICOLON) {
        scriptPosition = saved;
        ScriptBuffer text;
        if (!text.get()) {
            showOutOfMemory();
            return nullptr;
        }
        const unsigned errors = scriptErrorSerial;
        const char* end = scanToTerminator(pos, text.get(), ScriptBuffer::capacity, ";");
        if (!end)
            return nullptr;
        // The same conditions as in readCondition: no error while reading and no '$' in the
        // source. The text is kept as it was scanned, before the expansion below.
        if (kept && errors == scriptErrorSerial && withoutDollar(pos, end)) {
            try {
                kept->text = text.get();
                kept->lines = scriptPosition.line - saved.line;
                kept->after = end;
                kept->ready = true;
            } catch (...) {
            }
        }
        if (!expandScriptText(table, source, destination, text.get(), ScriptBuffer::capacity))
            return nullptr;
        ExprValue value{};
        if (parseItemExp(table, scriptPosition.item, nullptr, text.get(), &value) != 0) {
            reportScriptError("Error in return expression: %s", text.get());
            return nullptr;
        }
        if (!copyValue(result, value))
            return nullptr;
    }
    // Reached only after a successful evaluation, so a failed return expression leaves the former
    // value in place.
    freeValue(scriptRun.returnValue);
    scriptRun.returnValue = result;
    // The quiet flag marks the null below as a wanted stop, not an error; the null then ends each
    // enclosing loop and branch in turn.
    scriptRun.scriptQuiet = true;
    scriptRun.returnRequested = true;
    return nullptr;
}

const char* executeMessage(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, bool isError)
{
    ScriptBuffer text;
    if (!text.get()) {
        showOutOfMemory();
        return nullptr;
    }
    pos = scanToTerminator(pos, text.get(), ScriptBuffer::capacity, ";");
    if (!pos)
        return nullptr;
    // Unquoting comes before expansion here, so quotes that come from a variable's value stay in
    // the message.
    unquoteName(text.get());
    if (!expandScriptText(table, source, destination, text.get(), ScriptBuffer::capacity))
        return nullptr;
    int pressed = runMessageDlg(GetActiveWindow(), text.get(), isError ? "Error" : "Warning",
                                MB_OKCANCEL | MB_ICONEXCLAMATION);
    // An error stops the script whichever button is pressed, a warning only on Cancel.
    if (isError || pressed == IDCANCEL) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return pos;
}

// A name or string token: an assignment, or a subroutine call when '(' follows.
const char* executeNameStatement(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity)
{
    // Kept because the next readToken moves lastTokenPosition on, while a call or an assignment
    // must begin at the name itself.
    ScriptPosition nameStart = lastTokenPosition;
    AssignmentRecord* kept = isCachedPosition(nameStart.text) ? statementCache.assignments.find(nameStart.text)
                                                              : nullptr;
    // The short way needs a record of an earlier run that also knows where its '=' stood. The
    // buffer must have room for that sign and a terminator.
    if (kept && kept->ready && kept->equalsToken && capacity > 1) {
        // What reading the '=' did, without reading it.
        lastTokenPosition = nameStart;
        lastTokenPosition.line += kept->equalsLines;
        lastTokenPosition.text = kept->equalsToken;
        buffer[0] = '=';
        buffer[1] = '\0';
        return executeKeptAssignment(table, source, destination, *kept, buffer, capacity);
    }
    int code;
    // Only a look ahead: the returned position is dropped, and scriptPosition is set back to the
    // name, which the code below reads again.
    if (!readToken(pos, buffer, capacity, &code))
        return nullptr;
    ScriptPosition equals = lastTokenPosition;
    scriptPosition = nameStart;
    if (code == TOKEN_OPEN_PAREN)
        return callSubroutine(table, source, destination, nameStart.text, buffer, capacity, nullptr);
    const unsigned epoch = statementCacheEpoch;
    const char* after = executeAssignment(table, source, destination, nameStart.text, buffer, capacity);
    // The record may have been made by the call above, so it is looked up again. A changed epoch
    // means that the cache changed while the assignment ran, and then nothing is noted. A target
    // with further parts before its '=' has another token here and keeps to the ordinary way.
    if (code == TOKEN_EQUALS && epoch == statementCacheEpoch && (kept || isCachedPosition(nameStart.text)) &&
        (kept = statementCache.assignments.find(nameStart.text)) != nullptr && kept->ready) {
        kept->equalsToken = equals.text;
        kept->equalsLines = equals.line - nameStart.line;
    }
    return after;
}

}   // namespace

// Truth depends on the type: 0.5 is true, an empty text is false but the text "0" is true, and an
// array or item is true when it is there at all.
bool isScriptTrue(const ExprValue& value)
{
    switch (value.type) {
    case EXPR_REAL: return value.real != 0.0;
    case EXPR_STRING: return value.text && value.text[0] != '\0';
    case EXPR_ARRAY: return value.array != nullptr;
    case EXPR_ITEM: return value.item != nullptr;
    default: return value.integer != 0;
    }
}

// A text that does not begin with a quote is left alone and counts as success. Otherwise the part
// between the first two quotes remains, so "Name" x becomes Name. On a missing end quote the text
// is unchanged and the error has been reported.
bool unquoteName(char* text)
{
    if (text[0] != '"')
        return true;
    char* close = strchr(text + 1, '"');
    if (!close) {
        reportScriptError("Missing end quote on name");
        return false;
    }
    size_t length = close - (text + 1);
    // The regions overlap, which memmove allows and memcpy does not.
    memmove(text, text + 1, length);
    text[length] = '\0';
    return true;
}

// Two single quotes in a row become one double quote: ''hi'' becomes "hi", while a lone single
// quote stays. The text can only get shorter, so it is rewritten in place.
void foldQuotes(char* text)
{
    char* out = text;
    for (const char* p = text; *p; p++) {
        if (p[0] == '\'' && p[1] == '\'') {
            *out++ = '"';
            p++;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

// Clears the places where the running script remembers this item, so that none is left pointing to
// it after deletion. The item is compared by address and not read here. A new member that holds an
// item needs a line here as well.
bool scriptItemDeleted(Item* item)
{
    if (scriptRun.lastItemAdded == item)
        scriptRun.lastItemAdded = nullptr;
    if (scriptPosition.item == item)
        scriptPosition.item = nullptr;
    if (lastTokenPosition.item == item)
        lastTokenPosition.item = nullptr;
    if (scriptRun.foreachItem == item)
        scriptRun.foreachItem = nullptr;
    if (scriptRun.foreachNextItem == item)
        scriptRun.foreachNextItem = nullptr;
    forgetStackItem(item);
    return true;
}

// True means refused and already reported, so the caller should stop without changing the item.
bool refuseReadOnlyItem()
{
    if (!scriptRun.currentItemReadOnly)
        return false;
    reportScriptError("The current item is read-only and cannot be modified.");
    return true;
}

bool setScriptIntVariable(SymbolTable* table, const char* name, int value)
{
    // A missing name is a success, which lets callers pass on a result variable that the script
    // left out.
    if (!name || !*name)
        return true;
    Variable* v = findVariableLocalFirst(table, name);
    // An unknown variable is first defined as 0 and then gets its value by the same call as an
    // existing one.
    if (!v && !(v = defineVariable(table, name, "0", nullptr, nullptr, nullptr))) {
        reportScriptError("Error defining '%s'", name);
        return false;
    }
    if (setVariableValue(table, v, makeIntegerValue(value)) != 0) {
        reportScriptError("Error setting '%s'", name);
        return false;
    }
    return true;
}

// Splits up to the semicolon and cleans each part by itself: a,"b c",''x''; gives a, b c and "x".
// At least one argument results, because a lone semicolon adds an empty one.
const char* readArgumentList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, std::vector<std::string>& arguments)
{
    arguments.clear();
    for (;;) {
        char found = 0;
        pos = scanToTerminator(pos, buffer, capacity, ",;", &found, "Missing ';' for getitem");
        // Expansion follows the split, so a comma inside a variable's value does not start a new
        // argument.
        if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
            return nullptr;
        if (buffer[0] == '"') {
            char* close = strchr(buffer + 1, '"');
            // Unlike unquoteName, a missing end quote is no error here; the text then keeps its
            // opening quote.
            if (close) {
                size_t length = close - (buffer + 1);
                memmove(buffer, buffer + 1, length);
                buffer[length] = '\0';
            }
        }
        // Has to come after unquoting. In "say ''hi''" the folded quotes would otherwise end the
        // text right after say.
        foldQuotes(buffer);
        arguments.emplace_back(buffer);
        if (found == ';')
            return pos;
    }
}

// Expects `code` to be the token just read, its text in `buffer` and `pos` right behind it. The
// checks for nesting and cancel stand before the switch and so cover the statements inside blocks,
// which come through here as well.
const char* executeStatement(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, int code)
{
    // The end of the text is no statement: a stop there would stop on the last line twice.
    if (code != TOKEN_END_OF_TEXT)
        traceScriptLine(scriptPosition.file, scriptPosition.line);
    // Lives for the whole call, so its depth follows the recursion through blocks. The stack is
    // examined only from a certain depth on, which spares shallow statements the check.
    NestingScope nesting;
    if (nesting.deepEnoughToCheck() && stackSpaceLow()) {
        reportScriptError("Statements nested too deeply");
        return nullptr;
    }
    if (scriptRun.userCanceled) {
        reportScriptError("User canceled.");
        return nullptr;
    }
    switch (code) {
    // The handler of an `if` takes these words itself; one that arrives here has no open branch to
    // belong to.
    case CMD_ELSE:
    case CMD_ELSEIF:
    case CMD_ENDIF: reportScriptError("Misplaced endif/else/elseif"); return nullptr;
    case CMD_END:
    case TOKEN_SEMICOLON:
    case TOKEN_END_OF_TEXT: return pos;
    // One token is taken as the argument and not used; the semicolon behind it may be missing.
    case CMD_COPYRIGHT: {
        int next;
        pos = readToken(pos, buffer, capacity, &next);
        if (pos) {
            const char* after = skipScriptSpace(pos);
            if (*after == ';')
                pos = after + 1;
        }
        return pos;
    }
    case CMD_CONVLEVELS:
    case CMD_SUBMENU: return skipStatement(pos, code, buffer, capacity);
    case CMD_SCRIPTMODE:
        reportScriptError("scriptmode command may appear only at outermost level of script.");
        return nullptr;
    // Null with the quiet flag stops without an error, as for `return`, but exitRequested marks
    // the end of the script rather than of a subroutine.
    case CMD_EXIT:
        scriptRun.scriptQuiet = true;
        scriptRun.exitRequested = true;
        return nullptr;
    // Outside a subroutine there is no local scope; inside one the statement is handled by the
    // same code as `var`.
    case CMD_LOCAL:
        if (!inSubroutine()) {
            reportScriptError("Local definitions may not appear outside subroutines.");
            return nullptr;
        }
        return executeVar(table, source, destination, pos, buffer, capacity);
    case CMD_CALL: return callSubroutine(table, source, destination, pos, buffer, capacity, nullptr);
    case CMD_SUB: return defineSubroutine(table, source, destination, pos, buffer, capacity);
    // A name may begin an assignment or a call, which the token after it decides.
    case TOKEN_WORD: return executeNameStatement(table, source, destination, pos, buffer, capacity);
    case CMD_RETURN: return executeReturn(table, source, destination, pos, buffer, capacity);
    case CMD_IF: return executeIf(table, source, destination, pos, buffer, capacity);
    case CMD_FOR: return executeFor(table, source, destination, pos, buffer, capacity);
    case CMD_WHILE: return executeWhile(table, source, destination, pos, buffer, capacity);
    case CMD_ERROR: return executeMessage(table, source, destination, pos, true);
    case CMD_WARN: return executeMessage(table, source, destination, pos, false);
    case CMD_VAR: return executeVar(table, source, destination, pos, buffer, capacity);
    case CMD_ARRAY: return executeArray(table, source, destination, pos, buffer, capacity);
    case CMD_FUNC: return executeFunc(table, source, destination, pos, buffer, capacity);
    case CMD_RESETFIELD: return executeResetField(table, source, destination, pos, buffer, capacity);
    case CMD_SWITCH: return executeSwitch(table, source, destination, pos, buffer, capacity);
    case CMD_DIALOG: return executeDialog(table, source, destination, pos, buffer, capacity);
    case CMD_ADD: return executeAddItem(table, source, destination, pos, buffer, capacity, true);
    case CMD_ADDNOAUTO: return executeAddItem(table, source, destination, pos, buffer, capacity, false);
    case CMD_OPTION:
    case CMD_ADDOPTION: return executeOptionStatement(table, source, destination, pos, buffer, capacity, code);
    case CMD_OPTIONCATEGORY:
    case CMD_OPTIONDISPLAYOUTPUT:
    case CMD_OPTIONITEMREF: return executeOptionData(table, source, destination, pos, buffer, capacity, code);
    case CMD_DELETEOPTION: return executeDeleteOption(table, source, destination, pos, buffer, capacity);
    case CMD_DELETEITEM: return executeDeleteItem(table, source, destination, pos, buffer, capacity);
    case CMD_EDITITEM: return executeEditItem(table, source, destination, pos, buffer, capacity);
    case CMD_EXCLUDE: return executeExclude(pos);
    case CMD_RESETCURRENTITEM: return executeResetCurrentItem(pos);
    case CMD_SET: return executeSet(table, source, destination, pos, buffer, capacity);
    case CMD_ADDAUTOITEMS: return executeAddAutoItems(table, source, destination, pos, buffer, capacity);
    case CMD_FOREACH: return executeForeach(table, source, destination, pos, buffer, capacity);
    case CMD_ITEM: return executeItemBlock(table, source, destination, pos, buffer, capacity);
    case CMD_CONTEXT: return executeContext(table, source, destination, pos, buffer, capacity);
    case CMD_INCLUDE: return executeInclude(table, source, destination, pos, buffer, capacity);
    case CMD_EXEC: return executeExec(table, source, destination, pos, buffer, capacity);
    case CMD_RUNITEMSCRIPT: return executeRunItemScript(table, source, destination, pos, buffer, capacity);
    case CMD_GETITEM: return executeGetItem(table, source, destination, pos, buffer, capacity);
    case CMD_ITEMSEARCH: return executeItemSearch(table, source, destination, pos, buffer, capacity);
    case CMD_INSERTITEM: return executeInsertItem(table, source, destination, pos, buffer, capacity);
    case CMD_SELECTITEM: return executeSelectItem(table, source, destination, pos, buffer, capacity);
    case CMD_CHECKREQ: return executeCheckReq(table, source, destination, pos, buffer, capacity, false);
    case CMD_SHOWREQ: return executeCheckReq(table, source, destination, pos, buffer, capacity, true);
    case CMD_CHECKALLREQ: return executeCheckAllReq(table, destination, pos);
    case CMD_SHOWALLREQ: return executeShowAllReq(destination, pos);
    case CMD_NOTES: return executeNotes(table, source, destination, pos, buffer, capacity);
    case CMD_DATASHEET: return executeDataSheet(table, source, destination, pos, buffer, capacity);
    case CMD_PURGEDATASHEET: return executePurgeDataSheet(pos, buffer, capacity, true);
    case CMD_PURGEDATASHEETITEMS: return executePurgeDataSheet(pos, buffer, capacity, false);
    case CMD_SHOWPROGRESS: return executeShowProgress(table, source, destination, pos, buffer, capacity);
    case CMD_APPENDPROGRESS: return executeAppendProgress(table, source, destination, pos, buffer, capacity);
    case CMD_PAUSEPROGRESS:
    case CMD_CLOSEPROGRESS: return executePauseProgress(table, source, destination, pos, buffer, capacity);
    case CMD_OPENWINDOW: return executeOpenWindow(table, source, destination, pos, buffer, capacity);
    case CMD_PICTURELIBRARY: return executePictureLibrary(table, source, destination, pos, buffer, capacity);
    case CMD_MENUCOMMAND: return executeMenuCommand(table, source, destination, pos, buffer, capacity);
    case CMD_GETFILENAME: return executeGetFileName(table, source, destination, pos, buffer, capacity);
    case CMD_DIEROLLER: return executeDieRoller(table, source, destination, pos, buffer, capacity);
    case CMD_SHOWHELP: return executeShowHelp(table, source, destination, pos, buffer, capacity);
    case CMD_LIST: return executeList(table, source, destination, pos, buffer, capacity);
    case CMD_OPTIONS: return executeOptions(table, source, destination, pos, buffer, capacity);
    case CMD_COPYITEM: return executeCopyItem(table, source, destination, pos, buffer, capacity);
    case CMD_COPYOPTION: return executeCopyOption(source, destination, pos);
    case CMD_COPYNOTES: return executeCopyNotes(pos);
    case CMD_COPYLIST: return executeCopyList(table, source, destination, pos, buffer, capacity);
    case CMD_COPYDIALOG: return executeCopyDialog(table, source, destination, pos, buffer, capacity);
    case CMD_COPYDEFINES: return executeCopyDefines(source, destination, pos);
    case CMD_COPYALL: return executeCopyAll(source, destination, pos);
    case CMD_UNCONVERTED: return executeUnconverted(table, source, destination, pos, buffer, capacity);
    case CMD_AUTOCONVERSION: return executeAutoconversion(table, source, destination, pos, buffer, capacity);
    case CMD_RENAMEFILE: return executeRenameFile(table, source, destination, pos, buffer, capacity);
    case CMD_SORTLIST: return executeSortList(table, source, destination, pos, buffer, capacity);
    case CMD_OPENSUBLIST: return executeOpenSublist(table, source, destination, pos, buffer, capacity, true);
    case CMD_CLOSESUBLIST: return executeOpenSublist(table, source, destination, pos, buffer, capacity, false);
    case CMD_CREATECHARSHEET: return executeCreateCharsheet(table, source, destination, pos, buffer, capacity);
    case CMD_OPENCHARSHEET: return executeOpenCharsheet(table, source, destination, pos, buffer, capacity);
    default: break;
    }
    // Every statement has its case above; what is left are the words that close a block or
    // belong to a clause and never begin a statement.
    reportScriptError("Unknown command: %s", buffer);
    return nullptr;
}
