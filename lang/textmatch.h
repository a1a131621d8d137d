// Finding and replacing a pattern in a text the way the program's find and change
// commands do: plain (exact, or ignoring case) or as a regular expression.
#pragma once
#include <string>

class Regex;

// Whether the pattern occurs in the text; on a match *position and *length give the
// first one. An empty pattern matches only an empty text (at 0, length 0). With
// `regularExpression` the pattern is compiled (unless `compiled` is given, which is
// then used and the pattern ignored); a pattern that does not compile has been reported
// through regerror, sets *compileError (when given) and is no match. Ignoring case
// folds letters by the ANSI code page.
bool matchText(const char* pattern, const char* text, int* position, int* length, bool ignoreCase,
               bool regularExpression, Regex* compiled, bool* compileError);

// `out` becomes the text with every match of the pattern replaced, *count the number
// of replacements. A regular-expression match of length 0 ends the replacing; in a
// regular-expression replacement "\n" (a digit) stands for group n (0: the whole match)
// or the digit itself when that group took no part, '\' before any other character
// gives that character and a trailing '\' is dropped. An empty pattern replaces an
// empty text once. False (out and *count untouched) when the expression does not
// compile, after its report. `compiled`, when given, is the expression already compiled
// and is used in place of the pattern, as in matchText.
bool replaceText(const char* text, const char* pattern, const char* replacement, bool ignoreCase,
                 bool regularExpression, std::string& out, int* count, Regex* compiled = nullptr);
