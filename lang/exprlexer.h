// The expression lexer: cuts 8-bit (ANSI) expression text into tokens whose kinds are
// the opcodes of lang/bytecode.h. Stateless: each call reads one token and returns the
// position after it (readExpToken, declared with the token record in exprengine.h).
//
// Letters are ASCII A-Z and a-z only, digits 0-9; white space is blank, tab, line feed,
// vertical tab, form feed and carriage return. Characters of codes 128 and above are
// neither letters nor digits, except the fraction characters of codes 188 to 190 in
// numbers.
#pragma once
#include "lang/exprengine.h"

// The kind of one of the twelve keywords (and, or, mod, if, else, elseif, endif,
// return, local, while, endwhile, not) written in any letter case; 0 for other names.
int findKeyword(const char* name);

// Whether two names are equal with ASCII letters compared without regard to case.
bool equalsNoCase(const char* a, const char* b);

// True for the characters that separate tokens.
inline bool isExprSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
