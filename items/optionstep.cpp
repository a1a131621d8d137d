#include "items/optionstep.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "items/itemlinks.h"
#include "items/numtext.h"
#include "items/optionrefs.h"
#include "items/optionvalue.h"
#include "items/valuecheck.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/dynoptions.h"
#include "resource.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/settings.h"
#include "services/strutil.h"

OptionEditTarget optionEditTarget;

namespace {

bool isGlyph(char c)
{
    unsigned char u = (unsigned char)c;
    return u == kFractionQuarter || u == kFractionHalf || u == kFractionThreeQuarters;
}
bool isDigitOrGlyph(char c) { return isdigit((unsigned char)c) || isGlyph(c); }

long preference(const IntSetting& s)
{
    HKEY key = openSettingsKey();
    long value = readSetting(key, s);
    closeSettingsKey(key);
    return value;
}

// Splits at the first `count` separators; the last field keeps the rest.
void splitFields(const std::string& text, int count, std::string* fields)
{
    size_t start = 0;
    for (int i = 0; i < count; i++) {
        size_t semi = text.find(';', start);
        if (semi == std::string::npos) {
            // With too few separators the remaining fields are emptied, so old contents cannot
            // show through.
            fields[i] = text.substr(start);
            for (int j = i + 1; j <= count; j++)
                fields[j].clear();
            return;
        }
        fields[i] = text.substr(start, semi - start);
        start = semi + 1;
    }
    // Further semicolons stay in this field: with count 4 a message like "Too big; try 3" survives
    // whole. The array needs count + 1 entries.
    fields[count] = text.substr(start);
}

bool isTrue(const ExprValue& v)
{
    // A real is cut to an integer first, so 0.5 counts as false.
    switch (v.type) {
    case EXPR_INTEGER: return v.integer != 0;
    case EXPR_REAL: return (int)v.real != 0;
    case EXPR_STRING: return v.text && *v.text;
    default: return true;
    }
}

}   // namespace

void stepOptionValue(Sheet* sheet, HWND owner, int kind, const char* target, int step, const char* text,
                     std::string& out)
{
    std::string original = text ? text : "";
    out = original;
    const char* t = original.c_str();
    if (t[0] == '?' && t[1] == '!')
        return;
    if (t[0] == '?' && t[1] == '*') {
        std::string stepped(maxOptionValue, '\0');
        stepSetOptionValue(sheet, t, step, &stepped[0], maxOptionValue);
        // Going through c_str() cuts the buffer at its first zero character; assigning the string
        // itself would keep its full length.
        out = stepped.c_str();
        return;
    }
    if (t[0] == '?' && t[1] == '+') {
        // The third character is the state, so "?+0;Loaded" becomes "?+1;Loaded". A bare "?+" has
        // none and stays as it is.
        if (original.size() >= 3)
            out[2] = t[2] == '0' ? '1' : '0';
        return;
    }
    int choices = 0;
    if (t[0] == '?' && t[1] == ':') {
        int count = 0;
        if (resolveOptionValue(nullptr, kind, target, t, (std::string*)nullptr, nullptr, nullptr, &count))
            choices = count;
    }
    // The number starts at the first digit or fraction sign, or at a '-' directly before one. In
    // "+2 dmg" at is 1, before is '+', the number is "2" and the rest is " dmg".
    size_t at = 0;
    while (at < original.size() && !isDigitOrGlyph(t[at]) &&
           !(t[at] == '-' && at + 1 < original.size() && isDigitOrGlyph(t[at + 1])))
        at++;
    char before = at > 0 ? t[at - 1] : 0;
    size_t end = at;
    if (end < original.size() && t[end] == '-')
        end++;
    while (end < original.size() && end - at < 32 &&
           (isDigitOrGlyph(t[end]) || t[end] == '.' || (kind == OPT_FRAC && t[end] == '/')))
        end++;
    std::string number = original.substr(at, end - at);
    if (number.empty() || number == "-") {
        showMessageBox(owner, "Cannot Increment Value", MB_ICONWARNING,
                       "The value is empty or contains no number, so you cannot increment or decrement it.");
        return;
    }
    double value = 0;
    if (!readFractionNumber(number.c_str(), &value, nullptr, nullptr, nullptr, nullptr)) {
        showMessage("Can't change value: %s", number.c_str());
        return;
    }
    std::string prefix = original.substr(0, at);
    // The plus is put back below when the result calls for it; left in the prefix, "+2" stepped by
    // -5 would read "+-3".
    if (!prefix.empty() && prefix.back() == '+')
        prefix.pop_back();
    std::string rest = original.substr(end);
    if (t[0] == '?' && t[1] == '?') {
        char entered[32];
        snprintf(entered, sizeof entered, "%ld", (long)std::trunc(value) + step);
        std::string result;
        if (enterOptionValue(optionEditTarget.sheet, optionEditTarget.item, owner, t, entered, &result, nullptr))
            out = result;
        return;
    }
    if (choices > 0) {
        // Overshooting lands on the opposite end whatever the distance: with 4 choices, 3 stepped
        // by 5 gives 8 and so 1, and 1 stepped by -1 gives 0 and so 4.
        long index = (long)std::trunc(value) + step;
        if (index > choices)
            index = 1;
        else if (index < 1)
            index = choices;
        out = prefix + numberText((double)index) + rest;
        return;
    }
    double stepped;
    // A fraction of 0.5 becomes 0.75 for a step of 1, but 1.5 for a step of 5.
    if (kind == OPT_FRAC)
        stepped = value + (step == 1 ? 0.25 : step == -1 ? -0.25 : step > 0 ? 1 : -1);
    else
        stepped = value + step;
    // Fractions and additions carry a plus from zero up, other kinds just when the old text had
    // one.
    std::string sign = stepped >= 0 && (before == '+' || kind == OPT_FRAC || kind == OPT_ADD) ? "+" : "";
    out = prefix + sign + numberText(stepped) + rest;
}

void stepOptionValue(Sheet* sheet, HWND owner, int kind, const char* target, int step, const char* text, char* out,
                     int size)
{
    std::string result;
    stepOptionValue(sheet, owner, kind, target, step, text, result);
    if (out && size > 0)
        copyBounded(out, result.c_str(), size);
}

int enterOptionValue(Sheet* sheet, Item* item, HWND owner, const char* oldText, const char* entered, std::string* out,
                     std::string* computedOut)
{
    std::string copy = oldText ? oldText : "";
    if (copy.size() > 1999)
        copy.resize(1999);
    if (copy.compare(0, 2, "??") == 0)
        copy.erase(0, 2);
    std::string fields[5];
    splitFields(copy, 4, fields);
    const std::string& formula = fields[2];
    const std::string& check = fields[3];
    const std::string& message = fields[4];
    std::string enteredText = entered ? entered : "";
    SymbolTable* table = sheet ? sheet->symbols : nullptr;

    std::string computed;
    if (!formula.empty() && table) {
        std::string expression = formula;
        // The entered text goes in before the references are replaced, so an x inside another
        // option's value is not taken for the placeholder.
        replaceTokenInString(expression, "x", enteredText.c_str());
        substituteOptionReferences(sheet, item, expression, nullptr, 1, 1);
        ExprValue result{};
        if (parseItemExp(table, item, nullptr, expression.c_str(), &result) != 0) {
            showExpressionError(expression.c_str());
            return 0;
        }
        computed = valueText(result);
        freeValue(result);
    } else {
        // Without a formula, or a symbol table to evaluate it with, the entered text is also the
        // computed one.
        computed = enteredText;
    }
    if (computed.size() > 63)
        computed.resize(63);

    // In the check x stands for the entered text and c for the computed one. A failing reference
    // or expression refuses the value just as a false result can.
    if (!check.empty() && table && preference(setting::checkReq)) {
        std::string expression = check;
        replaceTokenInString(expression, "x", enteredText.c_str());
        replaceTokenInString(expression, "c", computed.c_str());
        if (!substituteOptionReferences(sheet, item, expression, item, 1, 1))
            return 0;
        ExprValue result{};
        if (parseItemExp(table, item, item, expression.c_str(), &result) != 0) {
            showExpressionError(expression.c_str());
            return 0;
        }
        bool passed = isTrue(result);
        freeValue(result);
        if (!passed) {
            // With noBadValueDlg on, the value is refused with a beep and the user gets no chance
            // to accept it.
            if (preference(setting::noBadValueDlg)) {
                MessageBeep(MB_ICONWARNING);
                return 0;
            }
            std::string text = message;
            if (text.empty() && !loadStringInto(IDS_BAD_OPTION_VALUE, text))
                text = "Value not allowed.";
            if (item) {
                // A strict item offers just OK and refuses regardless of the button; otherwise OK
                // accepts the value in spite of the check.
                bool strict = isValueCheckStrict(item);
                std::string title = std::string("Bad Value: ") + (item->name ? item->name : "");
                int button = runMessageDlg(owner, text.c_str(), title.c_str(),
                                           MB_ICONINFORMATION | (strict ? MB_OK : MB_OKCANCEL));
                if (strict || button != IDOK)
                    return 0;
            } else {
                if (runMessageDlg(owner, text.c_str(), "Bad Value", MB_ICONINFORMATION | MB_OKCANCEL) != IDOK)
                    return 0;
            }
        }
    }
    if (out)
        *out = "??" + enteredText + ";" + computed + ";" + formula + ";" + check + ";" + message;
    if (computedOut)
        *computedOut = computed;
    return 1;
}

int refreshDependentOptions(Sheet* sheet, Item* item, const OptionLeaf* changed)
{
    if (!item || !changed || !changed->name)
        return 1;
    std::string search = std::string("`") + changed->name + "`";
    for (OptionLeaf* option = item->options; option; option = option->next) {
        // The whole text is searched, so a mention in the formula, the check or the message makes
        // an option dependent.
        if (option == changed || !option->value || strncmp(option->value, "??", 2) != 0 ||
            !strstr(option->value, search.c_str()))
            continue;
        const char* rest = option->value + 2;
        const char* semi = strchr(rest, ';');
        std::string entered(rest, semi ? (size_t)(semi - rest) : strlen(rest));
        if (entered.size() > 1999)
            entered.resize(1999);
        std::string text;
        // A refused value keeps its old text, and the loop goes on with the next option.
        if (!enterOptionValue(sheet, item, nullptr, option->value, entered.c_str(), &text, nullptr))
            continue;
        if (text.size() > 1999)
            text.resize(1999);
        // The copy is made before the old value is freed, so running out of memory leaves this
        // option intact; those refreshed earlier keep their new texts.
        char* copy = _strdup(text.c_str());
        if (!copy) {
            showOutOfMemory();
            return 0;
        }
        free(option->value);
        option->value = copy;
    }
    return 1;
}
