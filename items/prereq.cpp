/*
 * Turns the terms of a requirement text into Prereq records and turns records back into text,
 * either to be stored or to be read by a user. A caller walks a text by calling parsePrereq again
 * on the position it returned, until that position holds an empty string. Each call finds the end
 * of the term on the raw text and then hands the '#' and item forms to their own helpers, which
 * both leave the comparison to parsePrereqComparison. The formatting functions work from the
 * record alone, and prereqEvaluationOff decides whether they rely on an evaluated value or on the
 * written one.
 */
#include "items/prereq.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "items/itemlinks.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/strutil.h"

// Keep this the same while a term is read and while it is described. A term read with the flag on
// and described with it off shows the 0 its value still holds, not the text that was written.
bool prereqEvaluationOff = false;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads exactly `length` characters without looking for a terminator, so the length must not reach
// past the source. The result is never longer than the input.
std::string unescaped(const char* source, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (source[i] == '\\') {
            if (++i >= length)
                break;
        }
        out += source[i];
    }
    return out;
}

void copyField(char* field, const std::string& text, int size) { copyBounded(field, text.c_str(), size); }

// Returns null so that parsePrereq can report and fail in one statement. The message shows
// everything from the failing term to the end of the text, not the term alone.
const char* syntaxError(const char* from)
{
    showMessage("Syntax error in requirement: %s", from);
    return nullptr;
}

// number -> blanks ['+' | '-'] digit {digit}; the position after it, or null.
const char* readCount(const char* pos, int* out)
{
    while (isBlank(*pos))
        ++pos;
    int sign = 1;
    if (*pos == '+' || *pos == '-')
        sign = *pos++ == '-' ? -1 : 1;
    // At least one digit must follow the optional sign, so a lone "+" is no number.
    if (!isdigit((unsigned char)*pos))
        return nullptr;
    long n = 0;
    while (isdigit((unsigned char)*pos)) {
        // Once nine significant digits are held, further ones are passed over but not added, which
        // keeps the result within an int: "1234567890" gives 123456789.
        if (n < 100000000)
            n = n * 10 + (*pos - '0');
        ++pos;
    }
    *out = (int)(sign * n);
    return pos;
}

// The first dialog whose title begins with the prefix, and its field of that variable
// name.
DlgItem* findDialogField(Sheet* sheet, const std::string& prefix, const std::string& name, SheetDialog** dialogOut)
{
    if (!sheet)
        return nullptr;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; ++d) {
        SheetDialog* dialog = &sheet->dialogs[d];
        // An empty prefix matches the first dialog, because a comparison over zero characters
        // finds no difference.
        if (_strnicmp(dialog->title, prefix.c_str(), prefix.size()) != 0)
            continue;
        *dialogOut = dialog;
        // The search ends at the first dialog whose title fits, even when it lacks the field.
        // `dialogOut` is then set although the result is null, so callers must test the result and
        // not the dialog.
        return findDlgItemByName(dialog, name.c_str());
    }
    return nullptr;
}

// A found list replaces the written name with its own, so an abbreviated name is written back in
// full later. A name that finds nothing is kept as written, with a null list.
void setListName(Sheet* sheet, Prereq* term, const std::string& name)
{
    term->list = findListByPrefix(sheet, name.c_str());
    copyBounded(term->listName, term->list ? term->list->name : name.c_str(), sizeof term->listName);
}

// '#' n ',' [m ','] list [':' category] [op value]
bool parseCountTerm(Sheet* sheet, Item* item, const char* proper, size_t length, Prereq* term)
{
    std::string body = unescaped(proper + 1, length - 1);
    const char* pos = readCount(body.c_str(), &term->count);
    // readCount stops right after the digits, so a blank before the comma ("#2 ,Skills") is
    // refused.
    if (!pos || *pos != ',')
        return false;
    size_t afterComma = (size_t)(pos + 1 - body.c_str());
    // This ends the body at the operator by writing a terminator into it, so `rest` below holds
    // neither operator nor value. For "#2,3,Skills>=5" the value is 5 and `rest` becomes
    // "3,Skills", which gives count 2, categoryCount 3 and the list Skills.
    term->op = parsePrereqComparison(sheet, item, body.data(), &term->value, term->valueText, sizeof term->valueText);
    std::string rest = body.c_str() + afterComma;
    // A digit directly after the first comma is always taken for m, so "#2,3rd" fails for want of
    // a second comma.
    if (!rest.empty() && isdigit((unsigned char)rest[0])) {
        const char* after = readCount(rest.c_str(), &term->categoryCount);
        if (!after || *after != ',') {
            // The comparison may already have stored a string value that the record owns. It is
            // released here because the caller gives up on the term without clearing it.
            clearPrereqValue(term);
            return false;
        }
        term->kind = PREREQ_CATEGORIES;
        setListName(sheet, term, after + 1);
        return true;
    }
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        term->kind = PREREQ_CATEGORY_COUNT;
        // The category has to be taken before the resize below cuts it off together with the
        // colon.
        copyField(term->category, rest.substr(colon + 1), sizeof term->category);
        rest.resize(colon);
    } else {
        term->kind = PREREQ_COUNT;
    }
    setListName(sheet, term, rest);
    return true;
}

// [dialog-or-list ':'] item [op value], the item possibly "name@@[*]option"
void parseItemTerm(Sheet* sheet, Item* item, const char* proper, size_t length, Prereq* term)
{
    std::string body = unescaped(proper, length);
    term->op = parsePrereqComparison(sheet, item, body.data(), &term->value, term->valueText, sizeof term->valueText);
    // The comparison only wrote a terminator into the buffer and the string still has its old
    // size. Without this resize the searches for ':' and "@@" would also run through the value
    // text.
    body.resize(strlen(body.c_str()));
    term->kind = term->op ? PREREQ_COMPARE : PREREQ_ITEM;
    std::string name = body;
    size_t colon = body.find(':');
    if (colon != std::string::npos) {
        std::string prefix = body.substr(0, colon);
        name = body.substr(colon + 1);
        SheetDialog* dialog = nullptr;
        // A dialog field wins over a list of the same name. The prefix is tried as a list when no
        // dialog title fits or when the fitting dialog has no such field.
        if (DlgItem* field = findDialogField(sheet, prefix, name, &dialog)) {
            term->dialogField = field;
            copyBounded(term->listName, dialog->title, sizeof term->listName);
        } else {
            setListName(sheet, term, prefix);
        }
    }
    // Runs after the prefix has been split off, and overrides the kind set above whether or not
    // there is a comparison. "Skills:Sword@@*Weight>=5" ends as list Skills, item Sword, option
    // Weight, PREREQ_SINGLE and the operator >= with 5. A name that ends in "@@" stays a plain
    // item name.
    size_t at = name.find("@@");
    if (at != std::string::npos && at + 2 < name.size()) {
        term->kind = PREREQ_OPTION;
        size_t option = at + 2;
        if (name[option] == '*') {
            term->flags |= PREREQ_SINGLE;
            ++option;
        }
        copyField(term->option, name.substr(option), sizeof term->option);
        name.resize(at);
    }
    copyField(term->item, name, sizeof term->item);
}

// PREREQ_OP_NONE has no row in the table and would raise the error message, so callers test for it
// first.
const char* operatorText(int op, const char* error)
{
    for (const PrereqOperator& row : prereqOperators)
        if (row.code == op)
            return row.text;
    showMessage("%s", error);
    return "??";
}

std::string printed(const char* format, ...) RW_PRINTF(1, 2);
std::string printed(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first pass only measures. It uses up the argument list, which is why the list is started
    // again for the pass that writes.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(length > 0 ? (size_t)length : 0, '\0');
    va_start(args, format);
    vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

}   // namespace

// The result is built in a string of its own before anything is written, so `dest` may be the same
// buffer as `source`. It needs room for `length` + 1 characters.
void unescapeTextN(char* dest, const char* source, int length)
{
    std::string text = unescaped(source, length > 0 ? (size_t)length : 0);
    memcpy(dest, text.c_str(), text.size() + 1);
}

void unescapeText(char* dest, const char* source) { unescapeTextN(dest, source, (int)strlen(source)); }

// Leaves the record ready for reuse, and a second call does no harm because the value is then an
// integer.
void clearPrereqValue(Prereq* term)
{
    if (term->value.type == EXPR_STRING && term->value.text)
        freeValue(term->value);
    term->value = makeIntegerValue(0);
}

void freePrereqChain(Prereq* first)
{
    while (first) {
        // The link must be read before the record that holds it is freed.
        Prereq* next = first->next;
        clearPrereqValue(first);
        free(first);
        first = next;
    }
}

// Changes `term` in place. `value` must already hold a valid value, since a string found in it is
// freed before the new one is stored.
int parsePrereqComparison(Sheet* sheet, Item* item, char* term, ExprValue* value, char* valueText, int size)
{
    char* at = strpbrk(term, "<>=");
    if (!at)
        return PREREQ_OP_NONE;
    int op;
    char* after = at + 1;
    if (*at == '<') {
        op = *after == '=' ? PREREQ_LE : PREREQ_LT;
    } else if (*at == '>') {
        op = *after == '=' ? PREREQ_GE : PREREQ_GT;
    } else {
        op = PREREQ_EQ;
    }
    if (op == PREREQ_LE || op == PREREQ_GE)
        ++after;
    std::string text = after;
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    text.erase(0, start);
    *at = '\0';
    // Blanks before the operator go, so "Strength >= 12" leaves "Strength". Blanks in front of the
    // name stay and count as part of it.
    for (char* end = at; end > term && isBlank(end[-1]); --end)
        end[-1] = '\0';
    // Stored before the evaluation switch is looked at, because with evaluation off this text is
    // the only record of the value.
    if (valueText)
        copyBounded(valueText, text.c_str(), size);
    if (prereqEvaluationOff)
        return op;
    ExprValue result{};
    if (parseItemExp(sheetSymbolTable(sheet), item, item, text.c_str(), &result) != 0) {
        showExpressionError(text.c_str());
        return PREREQ_OP_NONE;
    }
    if (value->type == EXPR_STRING && value->text)
        freeValue(*value);
    *value = makeIntegerValue(0);
    if (!copyValue(*value, result)) {
        *value = makeIntegerValue(0);
        freeValue(result);
        return PREREQ_OP_NONE;
    }
    // `value` has its own copy by now, so the evaluated result is released here just as on the
    // failing path above.
    freeValue(result);
    return op;
}

// The record is zeroed without being cleared, so a string value left from an earlier term must be
// freed or handed over before the call, or it leaks. An empty text counts as a syntax error, so a
// caller has to stop once the returned rest is empty.
const char* parsePrereq(Sheet* sheet, Item* item, const char* text, Prereq* term)
{
    memset(term, 0, sizeof *term);
    while (*text == ';')
        ++text;
    const char* start = text;
    const char* end = start;
    const char* rest;
    for (;;) {
        if (*end == '\0') {
            term->link = PREREQ_END;
            rest = end;
            break;
        }
        // Escaped characters are stepped over in pairs, so "\;" does not end the term. A '\' that
        // ends the text stays in the term here and is dropped when the term is unescaped.
        if (*end == '\\') {
            if (end[1] == '\0') {
                term->link = PREREQ_END;
                rest = end + 1;
                ++end;
                break;
            }
            end += 2;
            continue;
        }
        if (*end == ';' || *end == '|' || *end == '~') {
            term->link = *end == ';' ? PREREQ_AND : *end == '|' ? PREREQ_OR : PREREQ_THEN;
            rest = end + 1;
            break;
        }
        ++end;
    }
    // A term is read up to its first 511 characters.
    if (end - start > kPrereqTextSize - 1)
        end = start + (kPrereqTextSize - 1);
    const char* proper = start;
    if (*proper == '!' && proper < end) {
        term->flags |= PREREQ_NOT;
        ++proper;
    }
    std::string raw(proper, (size_t)(end - proper));
    // The message is split off first, which keeps its colons and operators away from the term
    // parsers. "!Skills:Sword::No swords" gives PREREQ_NOT, the message "No swords" and a
    // remaining term of 12 characters, "Skills:Sword".
    size_t message = raw.find("::");
    size_t length = raw.size();
    if (message != std::string::npos) {
        std::string text = unescaped(raw.c_str() + message + 2, raw.size() - message - 2);
        copyField(term->message, text, sizeof term->message);
        length = message;
    }
    // Catches an empty term, a lone "!" and a message with no requirement before it.
    if (length == 0)
        return syntaxError(start);
    // The form is chosen on the still escaped text, so "\#1 Fan" is an item called "#1 Fan" and
    // not a count. A '$' expression is kept unevaluated, and operators inside it are not split
    // off.
    if (proper[0] == '$') {
        term->kind = PREREQ_EXPRESSION;
        copyField(term->item, unescaped(proper + 1, length - 1), sizeof term->item);
    } else if (proper[0] == '#') {
        if (!parseCountTerm(sheet, item, proper, length, term))
            return syntaxError(start);
    } else {
        parseItemTerm(sheet, item, proper, length, term);
    }
    return rest;
}

const char* insertPrereq(const Prereq* term) { return operatorText(term->op, "error in insertPrereq"); }

int formatPrereqString(const Prereq* term, std::string& out)
{
    std::string work;
    // Writes the value as it was typed, not its evaluated result, so an expression survives being
    // read and written again.
    auto comparison = [&] {
        if (term->op != PREREQ_OP_NONE) {
            work += operatorText(term->op, "error in formatPrereq");
            work += term->valueText;
        }
    };
    switch (term->kind) {
    case PREREQ_EXPRESSION:
        work = "$";
        work += term->item;
        break;
    case PREREQ_ITEM:
    case PREREQ_COMPARE:
        if (term->listName[0])
            work = std::string(term->listName) + ":";
        work += term->item;
        if (term->kind == PREREQ_COMPARE)
            comparison();
        break;
    case PREREQ_COUNT:
    case PREREQ_CATEGORIES:
        if (!term->listName[0]) {
            showMessage("List name missing");
            return 0;
        }
        if (term->kind == PREREQ_COUNT)
            work = printed("#%d,%s", term->count, term->listName);
        else
            work = printed("#%d,%d,%s", term->count, term->categoryCount, term->listName);
        comparison();
        break;
    case PREREQ_CATEGORY_COUNT:
        if (!term->listName[0] || !term->category[0]) {
            showMessage("Category or list name missing");
            return 0;
        }
        work = printed("#%d,%s:%s", term->count, term->listName, term->category);
        comparison();
        break;
    case PREREQ_OPTION:
        if (term->listName[0])
            work = std::string(term->listName) + ":";
        work += term->item;
        work += "@@";
        if (term->flags & PREREQ_SINGLE)
            work += "*";
        work += term->option;
        comparison();
        break;
    // The display-only kinds PREREQ_EXCLUSION and PREREQ_MESSAGE end here, as they have no written
    // form.
    default: showMessage("Internal Error in formatPrereq"); return 0;
    }
    if (term->message[0]) {
        work += "::";
        work += term->message;
    }
    // `out` is first touched here, so a failed call leaves the caller's string as it was.
    out.clear();
    out.reserve(work.size() + 8);
    for (char c : work) {
        // These are the marks parsePrereq looks for in raw text, so an item "Cut; Thrust" is
        // written as "Cut\; Thrust". The test of `c` itself is there because strchr also finds the
        // terminator.
        if (strchr("!;\\|~", c) && c)
            out += '\\';
        out += c;
    }
    return 1;
}

int formatPrereq(const Prereq* term, char* buffer, int size)
{
    std::string text;
    if (!formatPrereqString(term, text))
        return 0;
    // `size` includes the terminator, so a buffer of 512 takes a text of up to 511 characters.
    if ((int)text.size() + 1 > size) {
        // Cutting would change the requirement when it is saved; refuse it whole instead.
        showMessage("The requirement %.120s... is too long to keep (%d characters, at most %d).", text.c_str(),
                    (int)text.size(), size - 1);
        return 0;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

void describePrereqText(Sheet* sheet, Item* item, const Prereq* term, std::string& out)
{
    out.clear();
    // A message replaces the whole description, including the "NOT " of a negated term.
    if (term->message[0]) {
        out = term->message;
        // A message that begins with '$' is an expression. Its result is shown only when it is a
        // non-null string; otherwise the message appears as written, '$' included, and no
        // expression error is reported.
        if (term->message[0] == '$' && sheet) {
            ExprValue result{};
            if (parseItemExp(sheetSymbolTable(sheet), item, item, term->message + 1, &result) == 0) {
                if (result.type == EXPR_STRING && result.text)
                    out = result.text;
                freeValue(result);
            }
        }
        return;
    }
    std::string opText, shown;
    if (term->op != PREREQ_OP_NONE) {
        opText = insertPrereq(term);
        if (prereqEvaluationOff)
            shown = term->valueText;
        else
            formatValueString(term->value, shown);
    }
    std::string value = opText + shown;
    bool negated = (term->flags & PREREQ_NOT) != 0;
    // Negated category counts are left out because they get a wording of their own below.
    if (negated && term->kind != PREREQ_CATEGORY_COUNT)
        out = "NOT ";
    std::string listed = term->listName[0] ? printed("%s: %s", term->listName, term->item)
                                           : printed("%s%s", "", term->item);
    std::string star = (term->flags & PREREQ_SINGLE) ? "*" : "";
    switch (term->kind) {
    case PREREQ_EXPRESSION: out += term->item; break;
    case PREREQ_ITEM: out += listed; break;
    case PREREQ_COMPARE: out += listed + value; break;
    case PREREQ_COUNT: out += printed("%d %s", term->count, term->listName) + value; break;
    case PREREQ_CATEGORY_COUNT:
        // Not having at least n means having at most n - 1. A negated count of 3 therefore reads
        // "No more than 2 ...", and a negated count of 1 reads "No ...".
        if (!negated)
            out += printed("%d %s %s", term->count, term->category, term->listName);
        else if (term->count == 1)
            out += printed("No %s %s", term->category, term->listName);
        else
            out += printed("No more than %d %s %s", term->count - 1, term->category, term->listName);
        out += value;
        break;
    case PREREQ_CATEGORIES:
        out += printed("%d item(s) in %d categories in %s", term->count, term->categoryCount, term->listName) + value;
        break;
    // Assigns where most other cases append, so a "NOT " put in front earlier is lost.
    case PREREQ_EXCLUSION: out = printed("%s:%s excludes this item.", term->listName, term->item); break;
    case PREREQ_MESSAGE: out = term->message; break;
    case PREREQ_OPTION:
        if (term->listName[0])
            out += printed("%s: %s%s (Option: %s", term->listName, star.c_str(), term->item, term->option);
        else
            out += printed("%s%s (Option: %s", star.c_str(), term->item, term->option);
        // Closes the bracket opened in either branch above, giving for example "Skills: *Sword
        // (Option: Weight>=5)".
        out += printed("%s%s)", opText.c_str(), shown.c_str());
        break;
    default: break;
    }
}

int describePrereq(Sheet* sheet, Item* item, HWND listBox, Prereq* term, char* buffer, int size, int index)
{
    std::string text;
    describePrereqText(sheet, item, term, text);
    appendBounded(buffer, text.c_str(), size);
    // The returned row is used from here on, not `index`, because an index of -1 makes the list
    // box append at the end.
    LRESULT row = SendMessageA(listBox, LB_INSERTSTRING, (WPARAM)index, (LPARAM)buffer);
    if (row == LB_ERR || row == LB_ERRSPACE)
        return LB_ERR;
    // The row keeps only a pointer, so the term must live as long as the row does. The number
    // stored in the term is not updated when rows are later inserted or removed above it.
    SendMessageA(listBox, LB_SETITEMDATA, (WPARAM)row, (LPARAM)term);
    term->row = (int)row;
    return (int)row;
}
