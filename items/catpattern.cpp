#include "items/catpattern.h"

#include <cctype>
#include <cstring>
#include <string>

#include "model/item.h"

namespace {

bool sameNoCase(const char* a, size_t aLength, const char* b, size_t bLength)
{
    if (aLength != bLength)
        return false;
    for (size_t i = 0; i < aLength; i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// Calls fn(start, length) for each token of the text split at `separator` the way the
// program's tokenizer splits: runs of separators count as one, a separator at the very
// start gives an empty first token, a trailing one gives nothing. Stops early when fn
// returns false; returns whether it ran to the end.
template <class Fn>
bool forEachToken(const char* text, char separator, Fn fn)
{
    const char* p = text;
    while (*p) {
        const char* start = p;
        while (*p && *p != separator)
            p++;
        if (!fn(start, (size_t)(p - start)))
            return false;
        while (*p == separator)
            p++;
    }
    return true;
}

// Whether some name of the category text (split at every ';', empty names included, a
// leading '*' ignored) equals the term.
bool hasName(const char* categories, const char* term, size_t termLength)
{
    const char* p = categories ? categories : "";
    for (;;) {
        const char* start = p;
        while (*p && *p != ';')
            p++;
        const char* name = start;
        if (*name == '*' && name < p)
            name++;
        if (sameNoCase(name, (size_t)(p - name), term, termLength))
            return true;
        if (!*p)
            return false;
        p++;
    }
}

}   // namespace

bool matchCategoryTerms(const char* categories, const char* choice)
{
    return forEachToken(choice ? choice : "", ';', [&](const char* term, size_t length) {
        if (length && *term == '*') {
            term++;
            length--;
        }
        bool negated = false;
        if (length && *term == '!') {
            negated = true;
            term++;
            length--;
        }
        return hasName(categories, term, length) != negated;
    });
}

bool matchCategoryPattern(const char* categories, const char* pattern)
{
    if (!pattern)
        pattern = "";
    if (!strchr(pattern, '|'))
        return matchCategoryTerms(categories, pattern);
    bool matched = false;
    std::string choice;
    forEachToken(pattern, '|', [&](const char* start, size_t length) {
        choice.assign(start, length);
        matched = matchCategoryTerms(categories, choice.c_str());
        return !matched;
    });
    return matched;
}

bool itemMatchesCategories(const Item* item, const char* pattern)
{
    if (!item)
        return false;
    bool ownCategories = item->cat && *item->cat;
    if (ownCategories && matchCategoryPattern(item->cat, pattern))
        return true;
    if (!item->options)
        return false;
    std::string combined;
    if (ownCategories)
        combined = item->cat;
    bool contributed = false;
    for (const OptionLeaf* option = item->options; option; option = option->next) {
        if (!option->cat || !*option->cat)
            continue;
        if (!combined.empty())
            combined += ';';
        combined += option->cat;
        contributed = true;
    }
    if (!contributed)
        return false;
    return matchCategoryPattern(combined.c_str(), pattern);
}
