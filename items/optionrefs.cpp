/*
 * Replaces references inside a text by their values. Backquoted option names and expressions are
 * handled first, in repeated passes, since a replacement may itself hold references; then, if
 * asked for, the @name@ cost attributes are handled in a single pass, and token pasting comes
 * last. Each pass builds a new text, so a failed pass leaves the result of the one before it, and
 * that is what the caller's text holds after a failure.
 */
#include "items/optionrefs.h"

#include <cctype>
#include <cstring>

#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/numtext.h"
#include "items/optionvalue.h"
#include "items/textbuilder.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "services/messages.h"

namespace {

// Letters, digits, underscores and spaces need none, but "-5" and "1.5" do, because any other
// character counts.
bool needsParentheses(const std::string& text)
{
    for (char c : text)
        if (!isalnum((unsigned char)c) && c != '_' && c != ' ')
            return true;
    return false;
}

enum class Pass { Unchanged, Replaced, Failed };

// One option pass over `in` into `out`.
Pass optionPass(Sheet* sheet, Item* item, Item* other, const std::string& in, std::string& out, int parenthesise)
{
    if (in.find('`') == std::string::npos)
        return Pass::Unchanged;
    TextBuilder built;
    bool replaced = false;
    const char* p = in.c_str();
    while (*p) {
        const char* quote = strchr(p, '`');
        if (!quote) {
            built.append(p);
            break;
        }
        built.append(p, (size_t)(quote - p));
        p = quote + 1;
        Item* target = item;
        bool bare = false, expression = false;
        // The prefixes are recognised only in the order !, ~, $; a "!" after "~" would be taken as
        // part of the name.
        if (*p == '!') {
            if (other)
                target = other;
            p++;
        }
        if (*p == '~') {
            bare = true;
            p++;
        }
        if (*p == '$') {
            expression = true;
            p++;
        }
        const char* close = strchr(p, '`');
        if (!close)
            return Pass::Failed;
        std::string name(p, close - p);
        p = close + 1;
        std::string replacement;
        bool mayParenthesise = false;
        if (!expression) {
            OptionLeaf* option = findInheritedOption(target, name.c_str());
            if (!option) {
                // An option that is missing or switched off counts as 0, so the surrounding
                // expression can still be evaluated.
                replacement.assign(1, '0');
            } else if (option->kind == OPT_EXP) {
                // A formula's result is inserted as it is, without parentheses.
                if (!evaluateOptionFormula(target ? target->sheet : sheet, target, option->value, replacement, nullptr))
                    return Pass::Failed;
                if (replacement.size() > 1999)
                    replacement.resize(1999);
            } else if (isOptionSwitchedOff(option)) {
                replacement.assign(1, '0');
            } else {
                if (!resolveOptionValue(target, option->kind, option->itemRef, option->value, &replacement, nullptr,
                                        nullptr, nullptr))
                    replacement.clear();
                if (replacement.size() > 1999)
                    replacement.resize(1999);
                mayParenthesise = true;
            }
        } else {
            // The expression is given both items, so the "!" prefix makes no difference here.
            Sheet* owner = item ? item->sheet : nullptr;
            if (!owner || !owner->symbols) {
                replacement.assign(1, '0');
            } else {
                ExprValue result{};
                if (parseItemExp(owner->symbols, item, other, name.c_str(), &result) != 0) {
                    showExpressionError(name.c_str());
                    return Pass::Failed;
                }
                replacement = valueText(result);
                freeValue(result);
                mayParenthesise = true;
            }
        }
        // Keeps the value together as one operand: with "3+2" in A, 2*`A` becomes 2*(3+2), which
        // is 10 and not 8. The "~" prefix turns this off for one reference.
        if (mayParenthesise && parenthesise && !bare && needsParentheses(replacement))
            replacement = "(" + replacement + ")";
        built.append(replacement);
        replaced = true;
    }
    out = built.text();
    return replaced ? Pass::Replaced : Pass::Unchanged;
}

bool attributePass(Item* item, Item* other, std::string& text)
{
    if (text.find('@') == std::string::npos)
        return true;
    TextBuilder built;
    const char* p = text.c_str();
    while (*p) {
        char c = *p;
        if (c == '"' || c == '\'') {
            // Quoted text is copied whole, so an @ inside it is left alone; an unclosed quote
            // fails the pass.
            const char* close = strchr(p + 1, c);
            if (!close)
                return false;
            built.append(p, (size_t)(close + 1 - p));
            p = close + 1;
            continue;
        }
        if (c != '@') {
            built.appendChar(c);
            p++;
            continue;
        }
        const char* start = p++;
        Item* target = item;
        if (*p == '!') {
            if (other)
                target = other;
            p++;
        } else if (*p == '*') {
            target = item;
            p++;
        }
        const char* letters = p;
        while (isalpha((unsigned char)*p))
            p++;
        // Not a reference after all: the text read so far is copied and scanning resumes at the
        // character that stopped it. In "@ab+@cd@" the "@ab" stays and "@cd@" is still found.
        if (*p != '@') {
            built.append(start, (size_t)(p - start));
            continue;
        }
        std::string name(letters, p - letters);
        p++;
        std::string value;
        if (!getItemCostAttributeText(target, name.c_str(), value))
            return false;
        built.append(value);
    }
    text = built.text();
    return true;
}

}   // namespace

int substituteOptionReferences(Sheet* sheet, Item* item, std::string& text, Item* other, int parenthesise,
                               int attributes)
{
    // Most texts hold no reference at all.
    if (text.find('`') == std::string::npos && (!attributes || text.find('@') == std::string::npos) &&
        text.find("##") == std::string::npos)
        return 1;
    std::string current = text;
    std::string next;
    int passes = 0;
    for (;;) {
        Pass pass = optionPass(sheet, item, other, current, next, parenthesise);
        if (pass == Pass::Failed) {
            text = current;
            return 0;
        }
        if (pass == Pass::Unchanged)
            break;
        current.swap(next);
        // The limit stops options that refer to each other in a circle. A text whose last
        // reference is resolved on the final permitted pass is still accepted.
        if (++passes >= kMaxReferencePasses && current.find('`') != std::string::npos) {
            showMessage("Too many nested option references in %s", text.c_str());
            text = current;
            return 0;
        }
    }
    // Runs after the option passes, so attributes that came in with option values are replaced
    // too; the attribute values themselves are not scanned again.
    if (attributes && !attributePass(item, other, current)) {
        text = current;
        return 0;
    }
    removeTokenPaste(current);
    text.swap(current);
    return 1;
}
