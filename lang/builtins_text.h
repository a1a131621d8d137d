// The built-ins that build, measure, search, cut and rewrite text: strlen, chrval,
// tolower, toupper, dupstr, substr, strindex, strrindex, split, replaceString,
// replaceToken and format (concat lives with the built-in table).
//
// strindex, split and replaceString take either a plain search text, found without
// regard to case, or a regular expression between slashes (lang/regex.h). A pattern
// that matches the empty text never stalls a scan: an empty match right where the
// previous match ended (or, for split, at the start or end of the text) is passed over
// and the search moves on by one character.
#pragma once
#include "lang/builtins.h"

// Longest text dupstr takes, repeats and gives; beyond it -39 ("Number too large").
constexpr int kDupstrLimit = 65536;
// Longest text replaceString gives; beyond it -3 ("No memory").
constexpr int kReplaceLimit = 65000;

// Puts these built-ins into the function table, indexed by built-in number.
void registerTextBuiltins(BuiltinFunction* functions);
