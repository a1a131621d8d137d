/*
 * Turns stored option texts into values and display texts, reads and writes numbers with
 * fractions, and builds the lines that describe an option. Both resolveOptionValue overloads end
 * in resolveCore, which picks a reader by the character after a leading '?'; the resolving
 * functions skip outputs passed as null. formatOptionDescription resolves a text first and then
 * joins label and results or hands them to the option's display formula, whereas
 * formatModifierLine prints the stored text without its prefix. reformatModifier rewrites typed
 * numbers by way of readFractionNumber and formatFraction.
 */
#include "items/optionvalue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "items/itemcost.h"
#include "items/itemindex.h"
#include "items/itemlinks.h"
#include "items/numtext.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/dynoptions.h"
#include "model/itemfind.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/strutil.h"

namespace {

constexpr unsigned char kTimes = 215;   // the multiplication sign of the code page

bool isBlank(char c) { return c == ' ' || c == '\t'; }
const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        p++;
    return p;
}
bool isGlyph(char c)
{
    unsigned char u = (unsigned char)c;
    return u == kFractionQuarter || u == kFractionHalf || u == kFractionThreeQuarters;
}
double glyphValue(char c)
{
    // Anything but the quarter and half signs gives 0.75, so isGlyph must have accepted the
    // character first.
    switch ((unsigned char)c) {
    case kFractionQuarter: return 0.25;
    case kFractionHalf: return 0.5;
    default: return 0.75;
    }
}

void copyOut(char* buffer, int size, const std::string& text)
{
    if (buffer && size > 0)
        copyBounded(buffer, text.c_str(), size);
}

// A choice "text,value": split at the last comma, blanks after it skipped.
void splitChoice(const std::string& choice, std::string* value, std::string* shown)
{
    // Searching from the end lets the shown text hold commas: "Small, light,2" shows "Small,
    // light" and has the value "2". Without a comma the text serves as both.
    size_t comma = choice.rfind(',');
    if (comma == std::string::npos) {
        if (value)
            *value = choice;
        if (shown)
            *shown = choice;
        return;
    }
    if (shown)
        *shown = choice.substr(0, comma);
    if (value)
        *value = skipBlanks(choice.c_str() + comma + 1);
}

// Reads "?:n;choice;choice" and returns choice n. For "?:2;Iron,5;Steel,8" one separator is
// skipped and "Steel,8" cut out, so value is "8", shown "Steel", index 2 and count 2. A missing,
// zero or too large n fails after a message, with index and count still at the 1 set by
// resolveCore.
int resolveChoice(Item* item, const char* text, std::string* value, std::string* shown, int* index, int* count)
{
    const char* p = skipBlanks(text + 2);
    int n = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        // Clamping after each digit keeps n * 10 within an int however many digits follow.
        if (n > 1000000)
            n = 1000000;
        digits = true;
        p++;
    }
    if (!digits || n < 1) {
        if (item)
            showMessage("Missing or bad count in ?: option (%s)", item->name ? item->name : "");
        else
            showMessage("Missing or bad count in ?: option");
        return 0;
    }
    p = skipBlanks(p);
    if (*p != ';') {
        showMessage("Missing ';' after number in ?: option");
        return 0;
    }
    p++;
    // Choice n starts after n - 1 more separators.
    for (int i = 1; i < n; i++) {
        const char* semi = strchr(p, ';');
        if (!semi) {
            if (item)
                showMessage("Not enough parameters for ?: option (%s)", item->name ? item->name : "");
            else
                showMessage("Not enough parameters for ?: option");
            return 0;
        }
        p = semi + 1;
    }
    const char* end = strchr(p, ';');
    std::string choice(p, end ? (size_t)(end - p) : strlen(p));
    // Leading blanks are dropped; a choice made of blanks becomes empty.
    size_t start = choice.find_first_not_of(" \t");
    choice.erase(0, start == std::string::npos ? choice.size() : start);
    splitChoice(choice, value, shown);
    if (index)
        *index = n;
    if (count) {
        // One separator precedes each choice, so the semicolons of the whole text give the number
        // of choices.
        int semis = 0;
        for (const char* q = text; *q; q++)
            semis += *q == ';';
        *count = semis;
    }
    return 1;
}

int resolveSetValue(const char* text, std::string* value, std::string* shown)
{
    std::string data(maxOptionValue, '\0'), name(maxOptionValue, '\0');
    if (!parseSetOptionValue(text, &data[0], maxOptionValue, &name[0], maxOptionValue))
        return 0;
    if (value)
        *value = data.c_str();
    if (shown)
        *shown = name.c_str();
    return 1;
}

// Gives the label after the ';' as both value and shown text: "?+1;Loaded" gives "Loaded", and
// "?+0;" without a label gives "0". A label comes back the same for either state, so a caller that
// cares about the state must ask isOptionSwitchedOff.
int resolveSwitch(const char* text, std::string* value, std::string* shown)
{
    const char* semi = strchr(text, ';');
    if (!semi) {
        showMessage("Missing parameter for ?+ option.");
        return 0;
    }
    std::string label = semi + 1;
    if (label.empty())
        label.assign(1, text[2] == '0' ? '0' : '1');
    if (value)
        *value = label;
    if (shown)
        *shown = label;
    return 1;
}

void resolveEntered(const char* text, std::string* value, std::string* shown)
{
    const char* rest = text + 2;
    const char* semi = strchr(rest, ';');
    if (!semi) {
        if (value)
            *value = rest;
        if (shown)
            *shown = rest;
        return;
    }
    std::string entered(rest, semi - rest);
    const char* second = semi + 1;
    const char* secondEnd = strchr(second, ';');
    std::string computed(second, secondEnd ? (size_t)(secondEnd - second) : strlen(second));
    if (value)
        *value = computed.empty() ? entered : computed;
    if (shown)
        *shown = entered;
}

// The expression of a "?!" value with its @attribute@ references replaced; false when
// an attribute would not fit the limit (0: no limit).
bool expandComputedReferences(Item* item, Item* target, const char* expression, size_t limit, std::string& out)
{
    out.clear();
    // The limit includes the terminating zero, so a limit of 10 leaves room for 9 characters.
    auto room = [&](size_t more) { return limit == 0 || out.size() + more <= limit - 1; };
    for (const char* p = expression; *p;) {
        if (*p != '@') {
            // Plain text past the limit is cut off and still counts as success, unlike an
            // attribute that does not fit.
            if (!room(1))
                break;
            out += *p++;
            continue;
        }
        const char* close = nullptr;
        // The closing '@' may be at most 32 characters on; testing p[i] stops the search at the
        // end of the text.
        for (int i = 1; i <= 32 && p[i]; i++)
            if (p[i] == '@') {
                close = p + i;
                break;
            }
        // An unclosed '@' becomes "0", and what follows it is dropped.
        if (!close) {
            if (!room(1))
                return false;
            out += '0';
            break;
        }
        std::string name(p + 1, close - p - 1);
        p = close + 1;
        std::string attribute;
        // Without a target a reference reads as 0, even one marked '*': "2*@c@" becomes "2*0".
        if (!target) {
            attribute.assign(1, '0');
        } else {
            // A plain name or one marked '!' is read from the target, one marked '*' from the item
            // itself.
            Item* of = target;
            if (!name.empty() && name[0] == '!')
                name.erase(0, 1);
            else if (!name.empty() && name[0] == '*') {
                name.erase(0, 1);
                of = item;
            }
            if (!getItemCostAttributeText(of, name.c_str(), attribute))
                break;
        }
        if (!room(attribute.size()))
            return false;
        out += attribute;
    }
    return true;
}

// Evaluates the expression of a "?!" text for the item and the one that target names; shown is the
// name of the latter, or "--" when it is not found. Without an item the expression comes back as
// it stands.
int resolveComputed(Item* item, const char* target, const char* text, size_t limit, std::string* value,
                    std::string* shown)
{
    const char* expression = text + 2;
    if (!item) {
        if (value)
            *value = expression;
        if (shown)
            *shown = expression;
        return 1;
    }
    Item* targetItem = nullptr;
    SheetList* list = listHoldingItem(item);
    if (list && target && *target)
        targetItem = indexedItemWithVarName(list, target);
    // Evaluation happens just when the value is asked for, so a caller wanting the shown name
    // alone gets no expression errors.
    if (value) {
        std::string expanded;
        if (!expandComputedReferences(item, targetItem, expression, limit, expanded))
            return 0;
        ExprValue result{};
        if (parseItemExp(itemSymbolTable(item), item, targetItem, expanded.c_str(), &result) != 0) {
            showExpressionError(expanded.c_str());
            return 0;
        }
        *value = valueText(result);
        freeValue(result);
    }
    if (shown)
        *shown = targetItem && targetItem->name ? targetItem->name : "--";
    return 1;
}

// Returns 1, or 0 when the reader of the form fails. The limit is the room for an expanded "?!"
// expression, 0 for no limit; the other forms ignore it.
int resolveCore(Item* item, int kind, const char* target, const char* text, size_t limit, std::string* value,
                std::string* shown, int* index, int* count)
{
    if (!text)
        text = "";
    // Set before the dispatch, so that forms without choices, and choices that fail, report 1 of
    // 1.
    if (index)
        *index = 1;
    if (count)
        *count = 1;
    if (text[0] == '?') {
        switch (text[1]) {
        case ':': return resolveChoice(item, text, value, shown, index, count);
        case '*': return resolveSetValue(text, value, shown);
        case '+': return resolveSwitch(text, value, shown);
        case '?': resolveEntered(text, value, shown); return 1;
        case '!': return resolveComputed(item, target, text, limit, value, shown);
        default: break;
        }
    }
    // Plain text, and a '?' followed by some other character, is its own value and shown text.
    if (value)
        *value = text;
    if (shown)
        *shown = text;
    return 1;
}

// Takes a whole number with an optional sign and, when allowed, a percent sign, with blanks around
// them: " 12 % " gives 12. Leftover text, such as the ".5" of "1.5", makes it fail with out
// untouched.
bool readsAsInteger(const char* text, int* out, bool allowPercent)
{
    const char* p = skipBlanks(text);
    char* end = nullptr;
    long n = strtol(p, &end, 10);
    if (end == p || !(isdigit((unsigned char)end[-1])))
        return false;
    end = const_cast<char*>(skipBlanks(end));
    if (allowPercent && *end == '%')
        end = const_cast<char*>(skipBlanks(end + 1));
    if (*end)
        return false;
    *out = (int)n;
    return true;
}

// Counting ':' as a separator also strips a bare drive, as in "C:a.txt".
std::string fileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

// Lets two spellings of one number count as equal, so that a description need not print both. The
// fraction reader goes first and parseDecimal takes what it rejects. The comparison is exact,
// without a tolerance.
bool numericallyEqualTexts(const std::string& a, const std::string& b)
{
    if (!isNumberText(a.c_str()) || !isNumberText(b.c_str()))
        return false;
    double x = 0, y = 0, s, w, n, d;
    if (!readFractionNumber(a.c_str(), &x, &s, &w, &n, &d))
        x = parseDecimal(a.c_str());
    if (!readFractionNumber(b.c_str(), &y, &s, &w, &n, &d))
        y = parseDecimal(b.c_str());
    return x == y;
}

}   // namespace

int resolveOptionValue(Item* item, int kind, const char* target, const char* text, std::string* value,
                       std::string* shown, int* index, int* count)
{
    return resolveCore(item, kind, target, text, 0, value, shown, index, count);
}

int resolveOptionValue(Item* item, int kind, const char* target, const char* text, char* value, int valueSize,
                       char* shown, int shownSize, int* index, int* count)
{
    std::string v, s;
    // The size of the value buffer also bounds the expanded expression of a "?!" text, before it
    // is evaluated.
    size_t limit = value && valueSize > 0 ? (size_t)valueSize : 0;
    int r = resolveCore(item, kind, target, text, limit, value ? &v : nullptr, shown ? &s : nullptr, index, count);
    // The copies are made on failure too, from strings that are still empty then.
    if (value)
        copyOut(value, valueSize, v);
    if (shown)
        copyOut(shown, shownSize, s);
    return r;
}

// Reads an unsigned decimal and returns the place after it, or null with out untouched when the
// text starts with neither a digit nor a '.' and a digit. Signs are left to the caller. For
// "2.75x" n goes 2, 2.7, 2.75 and the result points at the 'x'.
const char* parseDecimalNumber(const char* text, double* out)
{
    const char* p = skipBlanks(text);
    if (!isdigit((unsigned char)*p) && !(*p == '.' && isdigit((unsigned char)p[1])))
        return nullptr;
    double n = 0;
    while (isdigit((unsigned char)*p))
        n = n * 10 + (*p++ - '0');
    if (*p == '.') {
        p++;
        double scale = 0.1;
        while (isdigit((unsigned char)*p)) {
            n += (*p++ - '0') * scale;
            scale /= 10;
        }
    }
    if (out)
        *out = n;
    return p;
}

// Reads an optionally signed "2", "3/4", "1 3/4", a fraction sign, or a number followed by one;
// other text after it makes it fail. The parts come back separately: "-1 3/4" gives sign -1, whole
// 1, numerator 3, denominator 4 and value -1.75. Outputs are written only on success.
int readFractionNumber(const char* text, double* value, double* sign, double* whole, double* numerator,
                       double* denominator)
{
    if (!text)
        return 0;
    // The sign starts at 1, so an unsigned number gets a plus when its parts go straight to
    // formatFraction.
    double s = 1, w = 0, n = 0, d = 0;
    const char* p = skipBlanks(text);
    if (*p == '-') {
        s = -1;
        p++;
    } else if (*p == '+') {
        p++;
    }
    p = skipBlanks(p);
    if (isGlyph(*p)) {
        double g = glyphValue(*p++);
        n = g == 0.5 ? 1 : g == 0.25 ? 1 : 3;
        d = g == 0.5 ? 2 : 4;
    } else {
        double first = 0;
        const char* after = parseDecimalNumber(p, &first);
        if (!after)
            return 0;
        p = skipBlanks(after);
        if (!*p) {
            w = first;
        } else if (*p == '/') {
            const char* q = parseDecimalNumber(p + 1, &d);
            if (!q)
                return 0;
            n = first;
            p = q;
        } else if (isGlyph(*p)) {
            double g = glyphValue(*p++);
            w = first;
            n = g == 0.75 ? 3 : 1;
            d = g == 0.5 ? 2 : 4;
        } else {
            // A second number must be the numerator of a fraction, so "1 3" without a slash fails.
            double second = 0;
            const char* q = parseDecimalNumber(p, &second);
            if (!q)
                return 0;
            q = skipBlanks(q);
            if (*q != '/')
                return 0;
            const char* r = parseDecimalNumber(q + 1, &d);
            if (!r)
                return 0;
            w = first;
            n = second;
            p = r;
        }
    }
    p = skipBlanks(p);
    if (*p)
        return 0;
    // A denominator of 0 stands for no fraction, which also keeps the division away from zero; the
    // numerator is then ignored.
    double v = d != 0 ? s * (w + n / d) : s * w;
    if (value)
        *value = v;
    if (sign)
        *sign = s;
    if (whole)
        *whole = w;
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
    return 1;
}

// A sign of 0 writes none, other values a '+' or '-'. Fractions are not reduced: 2/4 stays "2/4",
// and just 1/2, 1/4 and 3/4 become single characters. With neither whole nor fraction a "0" is
// written.
void formatFraction(std::string& out, double sign, double whole, double numerator, double denominator)
{
    out.clear();
    if (sign != 0)
        out += sign < 0 ? '-' : '+';
    std::string fraction;
    bool glyph = false;
    if (denominator != 0) {
        if (denominator == 2 && numerator == 1) {
            fraction = (char)kFractionHalf;
            glyph = true;
        } else if (denominator == 4 && numerator == 1) {
            fraction = (char)kFractionQuarter;
            glyph = true;
        } else if (denominator == 4 && numerator == 3) {
            fraction = (char)kFractionThreeQuarters;
            glyph = true;
        } else {
            fraction = plainNumberText(numerator) + "/" + plainNumberText(denominator);
        }
    }
    if (whole != 0) {
        out += plainNumberText(whole);
        // A fraction written with a slash needs the blank: 1 and 2/3 run together would read as
        // 12/3.
        if (!fraction.empty())
            out += glyph ? fraction : " " + fraction;
    } else if (!fraction.empty()) {
        out += fraction;
    } else {
        out += "0";
    }
}

// Brings a typed value into the usual form of its kind, in place. Returns 1 when the text is
// accepted, changed or not, and 0 after a message. A break out of the switch means that the text
// did not read as the number its kind needs.
int reformatModifier(Sheet* sheet, Item* item, int kind, const char* expression, std::string& value)
{
    const char* text = value.c_str();
    // strchr also finds the terminating zero of its list, so the last test keeps a lone "?" from
    // passing as one of the forms. The forms themselves are left untouched.
    if (text[0] == '?' && strchr(":*?+!", text[1]) && text[1])
        return 1;
    switch (kind) {
    case OPT_ADJ:
    case OPT_TEXT:
    case OPT_EXP:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: return 1;
    case OPT_FRAC: {
        double s, w, n, d;
        if (!readFractionNumber(text, nullptr, &s, &w, &n, &d))
            break;
        formatFraction(value, s, w, n, d);
        return 1;
    }
    case OPT_MULT: {
        std::string copy = value;
        // A times sign or '*' is blanked so that the number reader skips it, and the times sign is
        // then put in front again; "*2" and "2" end up the same.
        size_t at = copy.find_first_not_of(" \t");
        if (at != std::string::npos && (copy[at] == '*' || (unsigned char)copy[at] == kTimes))
            copy[at] = ' ';
        double s, w, n, d;
        if (!readFractionNumber(copy.c_str(), nullptr, &s, &w, &n, &d))
            break;
        std::string number;
        // Sign 0 keeps a plus from appearing behind the times sign.
        formatFraction(number, 0, w, n, d);
        value = std::string(1, (char)kTimes) + number;
        return 1;
    }
    case OPT_ADD: {
        // With an expression the text need not be a whole number, so it is kept as typed.
        if (expression && *expression)
            return 1;
        int n;
        if (!readsAsInteger(text, &n, false))
            break;
        char buffer[32];
        // The format writes the sign for zero too: "3" becomes "+3" and "0" becomes "+0".
        snprintf(buffer, sizeof buffer, "%+d", n);
        value = buffer;
        return 1;
    }
    case OPT_PERCENT: {
        int n;
        if (!readsAsInteger(text, &n, true))
            break;
        char buffer[32];
        // "10", "+10" and "10 %" become "+10%"; the doubled percent sign prints one.
        snprintf(buffer, sizeof buffer, "%+d%%", n);
        value = buffer;
        return 1;
    }
    case OPT_AUXCOST: {
        // The value is not rewritten for this kind: the formula is evaluated with it in place of x
        // just to see that a number comes out. Without a sheet there is no symbol table for that,
        // and the text is accepted unchecked.
        if (!sheet)
            return 1;
        std::string formula = expression ? expression : "";
        replaceTokenInString(formula, "x", text);
        ExprValue result{};
        if (parseItemExp(sheetSymbolTable(sheet), item, nullptr, formula.c_str(), &result) != 0) {
            showExpressionError(formula.c_str());
            return 0;
        }
        bool numeric = result.type == EXPR_INTEGER || result.type == EXPR_REAL;
        freeValue(result);
        if (!numeric) {
            showMessage("Bad value type");
            return 0;
        }
        return 1;
    }
    default: showMessage("Case missing in reformatModifier"); return 0;
    }
    showMessage("Value required");
    return 0;
}

// Describes valueString rather than option->value, so a text not yet stored in the option can be
// shown. out stays empty without an option, when a display or cost formula fails, and for a
// non-empty OPT_TEXT value whose edit type is neither 0 nor 1.
void formatOptionDescription(Item* item, const OptionLeaf* option, const char* valueString, std::string& out,
                             int useAlias)
{
    out.clear();
    if (!option)
        return;
    const char* raw = valueString ? valueString : "";
    // The alias is used when asked for and not empty; a qualifier follows in parentheses, as in
    // "Aim (Rifle)".
    std::string label = useAlias && option->alias && *option->alias ? option->alias
                                                                    : (option->name ? option->name : "");
    if (option->qual && *option->qual)
        label = label + " (" + option->qual + ")";
    int valueType = optionEditDlg(option);
    switch (option->kind) {
    case OPT_TEXT:
        if (valueType == 1 && *raw) {
            out = label + ": " + fileNamePart(raw);
            return;
        }
        if (valueType != 0 && *raw)
            return;
        // Reached by a text of type 0 and by an empty one, which are described like the kinds
        // below.
        [[fallthrough]];
    case OPT_ADJ:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: {
        std::string value, shown;
        int ok = resolveOptionValue(item, option->kind, option->itemRef, raw, &value, &shown, nullptr, nullptr);
        // The display formula gets the label as l, the value as o, the shown text as t, and as q
        // the qualifier or, without one, the label. It is used even when resolving failed, with
        // the raw text as o.
        if (option->dispExp && *option->dispExp) {
            std::string formula = option->dispExp;
            std::string qualifier = option->qual && *option->qual ? option->qual : label;
            replaceTokenInString(formula, "l", label.c_str());
            replaceTokenInString(formula, "o", ok ? value.c_str() : raw);
            replaceTokenInString(formula, "t", shown.c_str());
            replaceTokenInString(formula, "q", qualifier.c_str());
            std::string result;
            if (evaluateOptionFormula(item ? item->sheet : nullptr, item, formula.c_str(), result, nullptr))
                out = result;
            return;
        }
        if (!ok) {
            out = *raw ? label + ": " + raw : label;
            return;
        }
        // Both parts are printed when they differ: "Metal" with "?:2;Iron,5;Steel,8" gives "Metal:
        // Steel, 8". Texts that are equal as numbers print once, in the shown spelling.
        if (!shown.empty() && shown != value) {
            if (numericallyEqualTexts(shown, value))
                out = label + ": " + shown;
            else
                out = label + ": " + shown + ", " + value;
        } else {
            out = value.empty() ? label : label + ": " + value;
        }
        return;
    }
    // Here the text is itself the formula, and its result goes to the display formula as both o
    // and t.
    case OPT_EXP: {
        std::string result;
        if (!evaluateOptionFormula(item ? item->sheet : nullptr, item, raw, result, nullptr)) {
            out = label + ": (Error!)";
            return;
        }
        if (option->dispExp && *option->dispExp) {
            std::string formula = option->dispExp;
            replaceTokenInString(formula, "l", label.c_str());
            replaceTokenInString(formula, "o", result.c_str());
            replaceTokenInString(formula, "t", result.c_str());
            std::string shown;
            if (evaluateOptionFormula(item ? item->sheet : nullptr, item, formula.c_str(), shown, nullptr))
                out = shown;
            return;
        }
        out = label + ": " + result;
        return;
    }
    case OPT_AUXCOST: {
        // With the formula "x*2", an option "Ammo" and the text "3" the line is "Ammo: 3 (cost
        // 6)".
        std::string formula = option->exp ? option->exp : "";
        replaceTokenInString(formula, "x", raw);
        ExprValue result{};
        if (parseItemExp(itemSymbolTable(item), item, nullptr, formula.c_str(), &result) != 0) {
            showExpressionError(formula.c_str());
            return;
        }
        out = label + ": " + raw + " (cost " + valueText(result) + ")";
        freeValue(result);
        return;
    }
    default: showMessage("Internal Error"); return;
    }
}

void formatOptionDescription(Item* item, const OptionLeaf* option, const char* valueText, char* out, int size,
                             int useAlias)
{
    std::string text;
    formatOptionDescription(item, option, valueText, text, useAlias);
    copyOut(out, size, text);
}

// Writes the name and the stored text, which is not resolved but merely loses its prefix:
// "?:2;Iron,5;Steel,8" shows as "Iron,5;Steel,8". For OPT_AUXCOST the formula takes the place of
// the value. Returns 0 with the buffer untouched without an option or for an unlisted kind.
int formatModifierLine(const OptionLeaf* option, char* out, int size)
{
    if (!option)
        return 0;
    const char* shown = "";
    switch (option->kind) {
    case OPT_ADJ:
    case OPT_TEXT:
    case OPT_EXP:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST:
        shown = option->value ? option->value : "";
        if (*shown == '?')
            shown = skipOptionValuePrefix(shown);
        break;
    case OPT_AUXCOST: shown = option->exp ? option->exp : ""; break;
    default: showMessage("Error: missing case adding options"); return 0;
    }
    // Straight into the buffer: a data sheet's editor makes the line of each of its options.
    if (out && size > 0) {
        int n = 0;
        // Stopping at size - 1 keeps room for the terminating zero, so a long line is cut off.
        for (const char* part : {option->name ? option->name : "", ": ", shown})
            for (; *part && n < size - 1; part++)
                out[n++] = *part;
        out[n] = '\0';
    }
    return 1;
}

const char* skipOptionValuePrefix(const char* text)
{
    if (!text || text[0] != '?')
        return text;
    switch (text[1]) {
    case ':': {
        const char* p = skipBlanks(text + 2);
        while (isdigit((unsigned char)*p))
            p++;
        p = skipBlanks(p);
        if (*p == ';')
            p++;
        return p;
    }
    case '*': {
        const char* semi = strchr(text, ';');
        // Without a ';' the result is the terminating zero of the text, an empty string rather
        // than null.
        return semi ? semi + 1 : text + strlen(text);
    }
    case '?':
    case '+': return text + 2;
    default: return text;
    }
}

void removePasteMarks(char* text)
{
    if (!text || !strstr(text, "##"))
        return;
    // Works in place: out does not get ahead of in, so no unread character is overwritten. Pairs
    // are taken from the left, so "a###b" becomes "a#b".
    char* out = text;
    for (char* in = text; *in;) {
        if (in[0] == '#' && in[1] == '#') {
            in += 2;
            continue;
        }
        *out++ = *in++;
    }
    *out = 0;
}

bool isOptionSwitchedOff(const OptionLeaf* option)
{
    // Comparing three characters covers "?+0" with and without a label. A missing option or value
    // does not count as switched off.
    return option && option->value && strncmp(option->value, "?+0", 3) == 0;
}

// Looks in the item first and then up through its parents, matching name or alias regardless of
// case. The nearest holder wins, and within it the first match of the list. The option returned
// may belong to a parent, so changing it changes that parent.
OptionLeaf* findInheritedOption(Item* item, const char* name)
{
    if (!name)
        return nullptr;
    for (Item* holder = item; holder; holder = holder->parent) {
        // A parent without the flag ends the search, so the parents above it are not reached
        // either. The item itself needs no flag.
        if (holder != item && !(holder->flags1 & ITEM_INHERITOPTS))
            break;
        for (OptionLeaf* option = holder->options; option; option = option->next) {
            // The mark hides an option from the items below; the item that holds it still finds
            // it.
            if (holder != item && (option->flags & OPT_NOINHERIT))
                continue;
            if ((option->name && lstrcmpiA(option->name, name) == 0) ||
                (option->alias && lstrcmpiA(option->alias, name) == 0))
                return option;
        }
    }
    return nullptr;
}
