// Small text operations of the installer: case-insensitive comparison in the ANSI
// sense of the setup information file, trimming, lower-casing.
#pragma once
#include <string>

// Equal ignoring ASCII case.
bool equalNoCase(const std::string& a, const std::string& b);
// Whether `text` begins with `prefix`, ignoring ASCII case.
bool startsWithNoCase(const std::string& text, const std::string& prefix);
// Whether `text` holds `part` anywhere, ignoring ASCII case.
bool containsNoCase(const std::string& text, const std::string& part);
// The text with ASCII letters lower-cased.
std::string lowerCase(std::string text);
// The text without leading and trailing blanks, tabs, line ends, vertical tabs and form feeds.
std::string trimText(const std::string& text);
// Whether c is one of the white-space characters trimText removes.
bool isBlank(char c);
// The leading decimal integer of the text (optional blanks and sign, then digits); 0
// when there are no digits. Values beyond 32 bits saturate.
long leadingInteger(const std::string& text);
