/*
 * Implements the script built-ins that measure, cut, search, split, rewrite and format texts.
 * Arguments are usually forced to text or integer in place; the answer is then built as a fresh
 * heap text or taken over from the argument's own buffer. strindex, split and replaceString share
 * SearchPattern, which hides whether the script gave plain text or a regular expression; the
 * latter two scan with its next method, which keeps empty matches from stalling them. format walks
 * its template once and passes each conversion's value to a helper that appends to one output
 * string. Failures are recorded with setExprError, whose code is returned.
 */
#include "lang/builtins_text.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "lang/exprerror.h"
#include "lang/regex.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/strutil.h"

namespace {

// Builtin numbers of this family.
enum : int {
    idFormat = 11,
    idSubstr = 12,
    idStrindex = 16,
    idDupstr = 21,
    idChrval = 31,
    idStrlen = 33,
    idSplit = 34,
    idReplaceString = 35,
    idToupper = 47,
    idTolower = 48,
    idReplaceToken = 69,
    idStrrindex = 76,
};

// Widths and precisions of format beyond this are taken as this: nobody needs more
// digits, and a typing slip must not ask for megabytes.
constexpr int kFormatDigitsLimit = 1000;

int length(const char* text) { return static_cast<int>(strlen(text)); }

// Makes a text result; -3 when the copy cannot be made.
int giveText(const char* text, size_t size, ExprValue& result)
{
    // `size` leaves out the terminator, and the source need not have one, which lets substr and
    // chrval pass a bare piece of memory.
    char* copy = static_cast<char*>(malloc(size + 1));
    if (!copy)
        return setExprError(-3);
    memcpy(copy, text, size);
    copy[size] = '\0';
    result = makeStringValue(copy);
    return 0;
}
int giveText(const std::string& text, ExprValue& result) { return giveText(text.data(), text.size(), result); }

// Converts the arguments to text; false when one cannot be made.
bool textArguments(ExprValue* args, int count)
{
    // Conversion happens in the argument slots themselves, so after a true return callers may read
    // `.text` of these arguments directly.
    for (int i = 0; i < count; i++)
        if (!forceString(args[i]))
            return false;
    return true;
}

// The cast matters: tolower is undefined for negative values, which characters above 127 have
// where char is signed.
int lowerChar(char c) { return tolower(static_cast<unsigned char>(c)); }

// The offset of the first occurrence of pattern (plen > 0 characters) at or after
// `from`, without regard to case; -1 when none. Linear in the text for short patterns.
int findNoCase(const char* text, int textLength, int from, const char* pattern, int plen)
{
    int first = lowerChar(pattern[0]);
    // The bound keeps the whole pattern inside the text, so the inner loop never reads past its
    // end.
    for (int i = from; i + plen <= textLength; i++) {
        if (lowerChar(text[i]) != first)
            continue;
        // Starts at 1 because the first character has already been compared.
        int k = 1;
        while (k < plen && lowerChar(text[i + k]) == lowerChar(pattern[k]))
            k++;
        if (k == plen)
            return i;
    }
    return -1;
}

// A search text as the pattern arguments give it: a regular expression between slashes
// or plain text found without regard to case.
class SearchPattern {
public:
    // The text is a regular expression when it has at least `minRegexLength`
    // characters and starts and ends with '/'. False when that expression does not
    // compile: the engine has reported it, and `message` is shown with the pattern.
    bool prepare(const char* text, int minRegexLength, const char* message)
    {
        int n = length(text);
        // The check for 2 keeps a lone "/" from serving as both slashes. strindex passes 2, so
        // "//" is an empty expression there; split and replaceString pass 3 and take "//" as two
        // plain characters.
        isRegex_ = n >= minRegexLength && n >= 2 && text[0] == '/' && text[n - 1] == '/';
        if (!isRegex_) {
            // Only the pointer is kept, so the argument's text must outlive this object and stay
            // unchanged during the search.
            plain_ = text;
            plainLength_ = n;
            return true;
        }
        std::string inner(text + 1, static_cast<size_t>(n - 2));
        if (regex_.compile(inner.c_str()))
            return true;
        showMessage(message, text);
        return false;
    }

    bool isRegex() const { return isRegex_; }
    bool isEmptyPlain() const { return !isRegex_ && plainLength_ == 0; }

    // The first match at or after `from`; a plain match has only entry 0 set.
    bool find(const char* text, int textLength, int from, RegexMatch& match)
    {
        if (isRegex_)
            return regex_.searchFrom(text, from, match);
        // Clears all entries, so that no group positions from an earlier match remain when a plain
        // text is found.
        for (int i = 0; i < regexGroupCount; i++)
            match.start[i] = match.end[i] = -1;
        // An empty plain pattern matches nowhere; findNoCase also needs at least one character to
        // compare.
        if (plainLength_ == 0)
            return false;
        int at = findNoCase(text, textLength, from, plain_, plainLength_);
        if (at < 0)
            return false;
        match.start[0] = at;
        match.end[0] = at + plainLength_;
        return true;
    }

    // The next match for a scan that cuts or rewrites the whole text: an empty match
    // where the previous one ended (`lastEnd`, -1 before the first) is passed over, as
    // is, with `edges`, an empty match at the end of the text, so the scan always
    // moves on.
    bool next(const char* text, int textLength, int from, int lastEnd, bool edges, RegexMatch& match)
    {
        for (int pos = from; pos <= textLength; pos++) {
            if (!find(text, textLength, pos, match))
                return false;
            int at = match.start[0];
            // A match with characters in it always moves the scan on, so only empty ones need the
            // checks below.
            if (match.end[0] != at)
                return true;
            if (at != lastEnd && !(edges && at == textLength))
                return true;
            // The loop's increment then continues one character behind the rejected empty match.
            // If an expression matches emptily at 0 and `lastEnd` is 0, the next search starts at
            // 1.
            pos = at;
        }
        return false;
    }

private:
    bool isRegex_ = false;
    Regex regex_;
    const char* plain_ = "";
    int plainLength_ = 0;
};

// ---------------------------------------------------------------------------------
// Simple members

int builtinStrlen(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    result = makeIntegerValue(length(args[0].text));
    return 0;
}

int builtinChrval(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    forceInteger(args[0]);
    // Only the low 8 bits count: 321 & 255 is 65, which gives "A".
    char c = static_cast<char>(args[0].integer & 0xFF);
    // Character 0 would end the text at once, so it gives the empty text.
    return giveText(&c, c ? 1 : 0, result);
}

int builtinTolower(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    char* text = args[0].text;
    CharLowerBuffA(text, static_cast<DWORD>(strlen(text)));
    // The buffer was changed in place and now belongs to the result. The argument becomes integer
    // 0 so that the same text is not freed twice.
    result = args[0];
    args[0] = makeIntegerValue(0);
    return 0;
}

int builtinToupper(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1 || count > 2)
        return setExprError(-5);
    if (!forceString(args[0]))
        return setExprError(-3);
    // Without a second argument, or with 0, the whole text goes to upper case; any other number
    // hands it to capitalizeWords.
    int words = 0;
    if (count == 2) {
        forceInteger(args[1]);
        words = args[1].integer;
    }
    char* text = args[0].text;
    if (words)
        capitalizeWords(text);
    else
        CharUpperBuffA(text, static_cast<DWORD>(strlen(text)));
    result = args[0];
    args[0] = makeIntegerValue(0);
    return 0;
}

int builtinDupstr(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    forceInteger(args[1]);
    // Negative counts give an empty text. 64-bit values keep size * n from wrapping before it is
    // compared with the limit.
    int64_t n = args[1].integer < 0 ? 0 : args[1].integer;
    int64_t size = length(args[0].text);
    // `n` is also limited by itself: for an empty text the product is 0, and the loop below would
    // otherwise run for any count.
    if (size > kDupstrLimit || n > kDupstrLimit || size * n > kDupstrLimit)
        return setExprError(-39);
    std::string text;
    text.reserve(static_cast<size_t>(size * n));
    for (int64_t i = 0; i < n; i++)
        text += args[0].text;
    return giveText(text, result);
}

int builtinStrrindex(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 2))
        return setExprError(-3);
    const char* s = args[0].text;
    int n = length(s), plen = length(args[1].text);
    int last = -1;
    // Moving on by one character finds overlapping matches too: "aa" in "aaa" is found at 0 and 1,
    // so the answer is 2. An empty pattern skips the search and gives 0.
    if (plen > 0)
        for (int at = findNoCase(s, n, 0, args[1].text, plen); at >= 0;
             at = findNoCase(s, n, at + 1, args[1].text, plen))
            last = at;
    result = makeIntegerValue(last + 1);
    return 0;
}

int builtinReplaceToken(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 3))
        return setExprError(-3);
    // The replacement works on a separate string, so the argument's buffer keeps its size and
    // contents.
    std::string text = args[0].text;
    replaceTokenInString(text, args[1].text, args[2].text);
    return giveText(text, result);
}

// ---------------------------------------------------------------------------------
// substr

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// The n-th field of s between delimiters (found with case): leading white space
// removed, and trailing white space too when a delimiter follows the field.
std::string delimitedField(const char* s, int n, const char* delimiter)
{
    int dlen = length(delimiter);
    const char* field = s;
    if (dlen > 0) {
        // Passes n - 1 delimiters. When there are fewer, the search stays at the last field, and n
        // below 1 gives the first.
        for (int skipped = 1; skipped < n; skipped++) {
            const char* d = strstr(field, delimiter);
            if (!d)
                break;
            field = d + dlen;
        }
    }
    while (*field && isBlank(*field))
        field++;
    const char* end = dlen > 0 ? strstr(field, delimiter) : nullptr;
    if (!end)
        return field;
    // Trims only back to the start of the field. Field 2 of "a, b ,c" with "," begins at " b ,c",
    // loses its leading blank and ends as "b".
    while (end > field && isBlank(end[-1]))
        end--;
    return std::string(field, static_cast<size_t>(end - field));
}

int builtinSubstr(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!forceString(args[0]))
        return setExprError(-3);
    forceInteger(args[1]);
    const char* s = args[0].text;
    int start = args[1].integer;
    // The type of the third argument selects the meaning: a text is a delimiter and the second
    // argument a field number, anything else is a length and the second argument a position.
    if (args[2].type == EXPR_STRING)
        return giveText(delimitedField(s, start, args[2].text), result);
    forceInteger(args[2]);
    int count = args[2].integer < 0 ? 0 : args[2].integer;
    int n = length(s);
    if (start < 1 || start > n)
        return giveText("", 0, result);
    // Limits the length to what is left: from position 3 of "hello" there are 5 - 2 = 3
    // characters, so a request for 10 gives "llo".
    int available = n - (start - 1);
    return giveText(s + start - 1, static_cast<size_t>(count < available ? count : available), result);
}

// ---------------------------------------------------------------------------------
// strindex

int builtinStrindex(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 2)
        return setExprError(-5);
    if (count > 3)
        return setExprError(-7);
    if (!textArguments(args, 2))
        return setExprError(-3);
    const char* s = args[0].text;
    int n = length(s);
    int from = 0;
    if (count == 3) {
        forceInteger(args[2]);
        // Positions count from 1; anything before the text starts at its beginning.
        int start = args[2].integer;
        // A start beyond the text is moved to its end, so the search begins within the text or at
        // its terminator.
        from = start < 1 ? 0 : start - 1 > n ? n : start - 1;
    }
    SearchPattern pattern;
    // A bad expression has already been shown to the user; the evaluation goes on with `result` as
    // the caller set it.
    if (!pattern.prepare(args[1].text, 2, "Error in strindex regular expression pattern: %s"))
        return 0;
    RegexMatch match;
    // Without a match `result` is left alone; a match at offset 0 answers 1.
    if (pattern.find(s, n, from, match))
        result = makeIntegerValue(match.start[0] + 1);
    return 0;
}

// ---------------------------------------------------------------------------------
// split

// The fields of s between matches of the pattern.
std::vector<std::string> splitFields(const char* s, SearchPattern& pattern, int maxFields)
{
    std::vector<std::string> fields;
    int n = length(s);
    int from = 0;
    RegexMatch match;
    // Stops one field short of the limit so that the last field takes the rest: "a,b,c" split at
    // "," into at most 2 fields gives "a" and "b,c". Passing `from` as the last end skips empty
    // matches that would cut off an empty field there.
    while (static_cast<int>(fields.size()) + 1 < maxFields && pattern.next(s, n, from, from, true, match)) {
        fields.emplace_back(s + from, static_cast<size_t>(match.start[0] - from));
        from = match.end[0];
    }
    // Runs even without a match, so the result has at least one field; an empty text gives one
    // empty field.
    fields.emplace_back(s + from);
    return fields;
}

int splitIntoArray(ExprValue* args, SearchPattern& pattern)
{
    Variable* array = args[2].array;
    if (!array || array->kind != VAR_ARRAY)
        return setExprError(-18);
    // The fields are copied out before the array is cleared, and there is no practical limit on
    // their number, as the array is sized to fit them.
    std::vector<std::string> fields = splitFields(args[0].text, pattern, INT_MAX);
    int n = static_cast<int>(fields.size());
    clearArrayVariable(array);
    if (!sizeArrayVariable(array, n))
        return setExprError(-18);
    for (int i = 0; i < n; i++) {
        char* text = strdup(fields[static_cast<size_t>(i)].c_str());
        if (!text)
            return setExprError(-18);
        // Indexes count from 0 here, unlike the positions scripts use. The text is handed over and
        // not freed, whereas splitIntoVariables frees its copy after setting.
        setArrayVariableElement(array, i, makeStringValue(text));
    }
    return n;
}

int splitIntoVariables(SymbolTable* table, ExprValue* args, int count, SearchPattern& pattern)
{
    int names = count - 2;
    if (!table)
        return setExprError(-18);
    // All names are checked before the first variable is set, so a wrong argument changes no
    // variable.
    for (int i = 2; i < count; i++)
        if (args[i].type != EXPR_STRING || !args[i].text)
            return setExprError(-18);
    std::vector<std::string> fields = splitFields(args[0].text, pattern, names);
    for (int i = 0; i < names; i++) {
        const char* name = args[i + 2].text;
        // Arguments from the third on hold variable names, not values; unknown names are defined
        // first.
        Variable* variable = findVariable(table, name);
        if (!variable)
            variable = defineVariable(table, name, "0", nullptr, nullptr, nullptr);
        if (!variable)
            return setExprError(-18);
        // Names beyond the last field are set to the empty text: "a,b" split into three names
        // gives "a", "b" and "".
        const std::string& field = static_cast<size_t>(i) < fields.size() ? fields[static_cast<size_t>(i)]
                                                                          : std::string();
        char* text = strdup(field.c_str());
        if (!text)
            return setExprError(-18);
        ExprValue value = makeStringValue(text);
        int status = setVariableValue(table, variable, value);
        // Freed before the status is examined, so a failed set does not leak the copy.
        freeValue(value);
        if (status < 0)
            return setExprError(-18);
    }
    return names;
}

int builtinSplit(SymbolTable* table, ExprValue* args, int count, ExprValue& result)
{
    if (count < 3)
        return setExprError(-5);
    if (!forceString(args[0]) || args[1].type != EXPR_STRING || !args[1].text)
        return setExprError(-18);
    // Only a single array reference as third argument selects the array form. Among several
    // targets an array is refused later, because those must be texts.
    bool toArray = count == 3 && args[2].type == EXPR_ARRAY;
    // An empty pattern is refused for arrays only. With variable names it matches nowhere, so the
    // first variable gets the whole text and the others the empty text.
    if (toArray && !*args[1].text)
        return setExprError(-18);
    SearchPattern pattern;
    if (!pattern.prepare(args[1].text, 3, "Error in split regular expression pattern: %s"))
        return setExprError(-18);
    int fields = toArray ? splitIntoArray(args, pattern) : splitIntoVariables(table, args, count, pattern);
    // Both helpers return either the number of targets filled or a negative error code, which is
    // passed on unchanged.
    if (fields < 0)
        return fields;
    result = makeIntegerValue(fields);
    return 0;
}

// ---------------------------------------------------------------------------------
// replaceString

// The replacement for one match: "\d" stands for group d of the match (nothing when
// the group took no part), every other character is itself.
void appendReplacement(std::string& out, const char* replacement, bool groups, const char* subject,
                       const RegexMatch& match)
{
    // Without group references the replacement is appended in one piece, with no scan per match.
    if (!groups) {
        out += replacement;
        return;
    }
    for (const char* p = replacement; *p; p++) {
        // One digit is read, so "\12" is group 1 followed by "2". With groups "a" and "b", "\2-\1"
        // gives "b-a". A backslash at the very end is copied as it is.
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '9') {
            int g = p[1] - '0';
            if (match.has(g))
                out.append(subject + match.start[g], static_cast<size_t>(match.length(g)));
            // Steps over the digit; the loop's increment then moves to the character behind it.
            p++;
        } else {
            out += *p;
        }
    }
}

bool hasGroupReference(const char* text)
{
    for (const char* p = text; *p; p++)
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '9')
            return true;
    return false;
}

int builtinReplaceString(SymbolTable*, ExprValue* args, int, ExprValue& result)
{
    if (!textArguments(args, 3))
        return setExprError(-3);
    const char* s = args[0].text;
    const char* patternText = args[1].text;
    const char* replacement = args[2].text;
    SearchPattern pattern;
    if (!pattern.prepare(patternText, 3, "Illegal regular expression in replaceString: %s"))
        return setExprError(-18);
    int plen = length(patternText);
    // Expressions beginning with '^' or ending with '$' are replaced at most once. Reading these
    // two positions is valid because a regular expression has at least 3 characters here.
    bool anchored = pattern.isRegex() && (patternText[1] == '^' || patternText[plen - 2] == '$');
    bool groups = hasGroupReference(replacement);

    int n = length(s);
    std::string out;
    int copied = 0, lastEnd = -1;
    RegexMatch match;
    try {
        // An empty match where the last one ended is skipped, one at the end of the text is not.
        // If "axb" matches emptily at 0, then 1 to 2, then emptily at 3, replacing by "-" gives
        // "-a-b-".
        while (pattern.next(s, n, copied, lastEnd, false, match)) {
            // Copies the untouched text between the previous match and this one, before its
            // replacement.
            out.append(s + copied, static_cast<size_t>(match.start[0] - copied));
            appendReplacement(out, replacement, groups, s, match);
            copied = lastEnd = match.end[0];
            // Checked after each match so that a long scan stops soon after passing the limit; the
            // check after the loop covers the copied tail.
            if (out.size() > static_cast<size_t>(kReplaceLimit))
                return setExprError(-3);
            if (anchored)
                break;
        }
        out.append(s + copied);
    } catch (const std::bad_alloc&) {
        return setExprError(-3);
    }
    if (out.size() > static_cast<size_t>(kReplaceLimit))
        return setExprError(-3);
    return giveText(out, result);
}

// ---------------------------------------------------------------------------------
// format

// Reads decimal digits; -1 when there are none.
const char* readDigits(const char* p, int& value)
{
    value = -1;
    if (*p < '0' || *p > '9')
        return p;
    value = 0;
    // Further digits are consumed but no longer added once the value reaches the limit, so it
    // cannot overflow: "12345" stops growing at 1234 and is then cut to 1000.
    for (; *p >= '0' && *p <= '9'; p++)
        if (value < kFormatDigitsLimit)
            value = value * 10 + (*p - '0');
    if (value > kFormatDigitsLimit)
        value = kFormatDigitsLimit;
    return p;
}

// x with that many decimals.
std::string printFixed(int precision, double x)
{
    // The first call only measures, as a large number with many decimals has no small fixed bound;
    // the extra byte holds the terminator.
    int size = snprintf(nullptr, 0, "%.*f", precision, x);
    if (size < 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    snprintf(buffer.data(), buffer.size(), "%.*f", precision, x);
    return buffer.data();
}

// A number written with `precision` decimals (-1: up to seven, trailing zeros cut), a
// sign ('-', or '+' for a non-negative number when flagged), the thousands separator
// between groups of three integer digits (none when 0) and `point` for the decimal point.
void appendDecimal(std::string& out, double x, int precision, bool flagged, char point, char separator)
{
    // Rounds halves upward before printing: 2.5 becomes 3 and -2.5 becomes -2. Doing it before the
    // sign test also lets -0.4 become 0 without a minus.
    if (precision == 0)
        x = std::floor(x + 0.5);
    if (x < 0) {
        out += '-';
        // The digits are printed from the magnitude, so the grouping below never meets a sign.
        x = -x;
    } else if (flagged) {
        out += '+';
    }
    std::string digits = printFixed(precision < 0 ? 7 : precision, x);
    size_t dot = digits.find('.');
    if (precision < 0 && dot != std::string::npos) {
        // Cuts trailing zeros: "1.5000000" becomes "1.5". For "2.0000000" the last other character
        // is the point itself, which goes too and leaves "2".
        size_t end = digits.find_last_not_of('0');
        if (end == dot)
            end--;
        digits.erase(end + 1);
        if (digits.size() <= dot)
            dot = std::string::npos;
    }
    size_t whole = dot == std::string::npos ? digits.size() : dot;
    // The printed form of an infinity or NaN is not made of digits and must not get separators.
    bool allDigits = true;
    for (size_t i = 0; i < whole; i++)
        allDigits = allDigits && isdigit(static_cast<unsigned char>(digits[i]));
    for (size_t i = 0; i < whole; i++) {
        out += digits[i];
        size_t left = whole - i - 1;
        // Counts the digits still to come: in 1234567 a separator follows when 6 and then 3 are
        // left, giving 1,234,567.
        if (separator && allDigits && left > 0 && left % 3 == 0)
            out += separator;
    }
    if (dot != std::string::npos) {
        out += point;
        out.append(digits, dot + 1, std::string::npos);
    }
}

// The value as an unsigned integer in base 16, 8 or 2, left-padded with '0'.
void appendInBase(std::string& out, const ExprValue& value, int base, bool upper, int width)
{
    // Negative numbers appear in two's complement: -1 gives ffffffff in base 16.
    uint32_t n = static_cast<uint32_t>(valueToInt(value));
    const char* digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[40];
    int len = 0;
    // The do-while form gives 0 its one digit. Digits come out lowest first and are appended from
    // the end; base 2 needs at most 32 of the 40 places.
    do {
        buffer[len++] = digitChars[n % static_cast<uint32_t>(base)];
        n /= static_cast<uint32_t>(base);
    } while (n);
    // The precision serves as minimum width: 255 with width 4 gives "00ff". A missing precision is
    // -1 and adds nothing.
    for (int i = len; i < width; i++)
        out += '0';
    while (len > 0)
        out += buffer[--len];
}

bool isNumber(const ExprValue& v) { return v.type == EXPR_INTEGER || v.type == EXPR_REAL; }

double numberOf(const ExprValue& v) { return v.type == EXPR_REAL ? v.real : static_cast<double>(v.integer); }

void appendValueText(std::string& out, const ExprValue& value)
{
    std::string text;
    formatValueString(value, text);
    out += text;
}

// %d and %s.
void appendDecimalConversion(std::string& out, const ExprValue& value, char flag, int precision)
{
    if (!isNumber(value)) {
        appendValueText(out, value);
        return;
    }
    double x = numberOf(value);
    // With a precision the number gets exactly that many decimals, always with '.' and without
    // grouping; without one it keeps its ordinary text form.
    if (precision >= 0) {
        appendDecimal(out, x, precision, flag != 0, '.', 0);
        return;
    }
    // Either flag puts '+' before a positive number, and zero gets the flag character itself.
    // Negative numbers get nothing added here.
    if (flag && x > 0)
        out += '+';
    else if (flag && x == 0)
        out += flag;
    appendValueText(out, value);
}

// %n: the user's separators.
void appendLocalNumber(std::string& out, ExprValue& value, char flag, int precision)
{
    if (value.type == EXPR_STRING) {
        out += value.text ? value.text : "";
        return;
    }
    // Converts the argument in place, so integers print through `real` as well.
    forceDouble(value);
    // The separators are read on first need and then kept in shared variables. Should they still
    // be missing, ',' and '.' are used; an empty thousands separator turns grouping off.
    if (!thousandsSeparator || !decimalSeparator)
        readIntlSeparators();
    char separator = thousandsSeparator ? thousandsSeparator[0] : ',';
    char point = decimalSeparator && decimalSeparator[0] ? decimalSeparator[0] : '.';
    appendDecimal(out, value.real, precision, flag != 0, point, separator);
}

int builtinFormat(SymbolTable*, ExprValue* args, int count, ExprValue& result)
{
    if (count < 1 || args[0].type != EXPR_STRING || !args[0].text)
        return setExprError(-18);
    // Index of the next value to use. It moves only when a known conversion takes one, and surplus
    // values are ignored.
    int next = 1;
    std::string out;
    try {
        for (const char* p = args[0].text; *p; p++) {
            if (*p != '%') {
                out += *p;
                continue;
            }
            if (!p[1]) {
                out += '%';
                break;
            }
            p++;
            char flag = 0;
            if (*p == '+' || *p == '-')
                flag = *p++;
            int precision;
            p = readDigits(p, precision);
            char conversion = *p;
            // Must be tested before strchr, which would find the terminator as a match, and before
            // the loop's increment, which would step past the end of the template.
            if (!conversion)
                break;
            bool known = strchr("xXbodsn", conversion) != nullptr;
            // An unknown letter, or a conversion with no value left, prints just its letter: "%%"
            // gives "%", and "%d" without a value gives "d".
            if (!known || next >= count) {
                out += conversion;
                continue;
            }
            ExprValue& value = args[next++];
            switch (conversion) {
            case 'x': appendInBase(out, value, 16, false, precision); break;
            case 'X': appendInBase(out, value, 16, true, precision); break;
            case 'b': appendInBase(out, value, 2, false, precision); break;
            case 'o': appendInBase(out, value, 8, false, precision); break;
            case 'd':
            case 's':
                // Texts are inserted whole; flag and precision apply to other values only, and %d
                // and %s behave alike.
                if (value.type == EXPR_STRING)
                    out += value.text ? value.text : "";
                else
                    appendDecimalConversion(out, value, flag, precision);
                break;
            case 'n': appendLocalNumber(out, value, flag, precision); break;
            }
        }
    } catch (const std::bad_alloc&) {
        return setExprError(-18);
    }
    char* text = strdup(out.c_str());
    if (!text)
        return setExprError(-18);
    result = makeStringValue(text);
    return 0;
}

}   // namespace

// Fills only this family's slots. The highest number is 76, so the table needs at least 77
// entries.
void registerTextBuiltins(BuiltinFunction* functions)
{
    functions[idFormat] = builtinFormat;
    functions[idSubstr] = builtinSubstr;
    functions[idStrindex] = builtinStrindex;
    functions[idDupstr] = builtinDupstr;
    functions[idChrval] = builtinChrval;
    functions[idStrlen] = builtinStrlen;
    functions[idSplit] = builtinSplit;
    functions[idReplaceString] = builtinReplaceString;
    functions[idToupper] = builtinToupper;
    functions[idTolower] = builtinTolower;
    functions[idReplaceToken] = builtinReplaceToken;
    functions[idStrrindex] = builtinStrrindex;
}
