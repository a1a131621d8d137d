/*
 * Compares, trims and parses text byte by byte without the C locale, so results do not vary with
 * the system language. The case-insensitive functions rest on one helper that folds A to Z, and
 * trimming and number parsing share one white-space test.
 */
#include "setup/setuptext.h"

#include <climits>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

}   // namespace

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool containsNoCase(const std::string& text, const std::string& part)
{
    return lowerCase(text).find(lowerCase(part)) != std::string::npos;
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimText(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        start++;
    // On all-blank text start has reached end, so this loop does not run and the result is empty.
    while (end > start && isBlank(text[end - 1]))
        end--;
    return text.substr(start, end - start);
}

long leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // Digits stop being added once the value passes LONG_MAX + 1, so a long run of them cannot
    // overflow the long long. With a 32-bit long, "99999999999" stops at 9999999999 and is clamped
    // to 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
        if (value <= (long long)LONG_MAX + 1)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value > LONG_MAX)
        return LONG_MAX;
    if (value < LONG_MIN)
        return LONG_MIN;
    return (long)value;
}
