// The lexical layer of the script language. Scripts are interpreted straight from their
// text: a statement handler reads the tokens it needs with readToken, copies raw text up
// to a terminator with scanToTerminator or a parenthesised condition with
// readParenExpression, and skips what it does not run with skipStatement, skipToEnd and
// skipToBranchEnd. Every error goes through reportScriptError (script/scriptrun.h)
// and the function gives null.
//
// Text positions point into one NUL-terminated script text; line ends are CR LF, a lone
// LF counting as a line end where noted. Buffers are the caller's: `capacity` counts the
// terminating NUL.
#pragma once

struct Item;
struct OptionLeaf;

// Token codes. Every quoted string and every word that is no command word is
// TOKEN_WORD; each command word has a code of its own (CMD_ and the word in capitals),
// except that fail shares the code of error and warning that of warn.
enum ScriptToken : int {
    TOKEN_WORD = 0,
    TOKEN_COMMA,
    TOKEN_EQUALS,
    TOKEN_OPEN_PAREN,
    TOKEN_CLOSE_PAREN,
    TOKEN_OPEN_BRACE,
    TOKEN_CLOSE_BRACE,
    TOKEN_SEMICOLON,
    TOKEN_TILDE,
    TOKEN_END_OF_TEXT,
#define SCRIPT_COMMAND(id, word) CMD_##id,
#define SCRIPT_ALIAS(id, word, same)
#include "script/scripttokens.def"
#undef SCRIPT_COMMAND
#undef SCRIPT_ALIAS
    SCRIPT_TOKEN_LIMIT,
    CMD_FAIL = CMD_ERROR,
    CMD_WARNING = CMD_WARN,
};

// Rows of the command table.
constexpr int scriptCommandCount = 127;

// Where the running script is. Statement handlers that jump (subroutine calls, exec,
// return, loops) save and restore the whole record.
struct ScriptPosition {
    const char* file;     // display name of the running script (owned by the run)
    int line;             // current line, 1 for the first
    const char* text;     // a text position; where the run continues after exec and return
    Item* item;           // the current item, or none
    OptionLeaf* option;   // the current option, or none
};

// The position of the running script; the runs reset it.
extern ScriptPosition scriptPosition;
// scriptPosition as it was just before the last token readToken took, with `text` at
// that token's first character. Copying it back into scriptPosition goes back one token.
extern ScriptPosition lastTokenPosition;

// The code of a command word (case-insensitive), or TOKEN_WORD for any other word.
int lookupScriptCommand(const char* word);
// The word of a command code (the first row with that code); null for other codes.
const char* scriptCommandWord(int code);

// The first position that is neither white space nor inside a '#' comment; every LF
// passed adds one to the line.
const char* skipScriptSpace(const char* pos);

// Reads the next token into the buffer, its code into *code. Returns the position after
// it; at the end of the text (only blanks and comments left) the code is
// TOKEN_END_OF_TEXT and the position that of the NUL. Strings: backslash CR (and LF) is
// a line continuation, backslash n becomes CR LF, any other backslash stays with the
// character after it. "$n" as a whole word in a word or string becomes the current
// item's name. Errors: "Unterminated string (%s).", "No terminator on string", "String
// too long", "Value too long", and "Internal error: null pointer in readToken." for a
// null position.
const char* readToken(const char* pos, char* buffer, int capacity, int* code);

// Copies raw text after blanks and comments up to the first character of `terminators`
// outside quoted strings (line ends copied as blanks, trailing white space cut).
// Returns the position after that character, which goes to *found when given. Errors:
// "Premature end found scanning for statement end" (or `endMessage` when given),
// "Buffer filled while scanning", "Unterminated string" and "Unterminated string.".
const char* scanToTerminator(const char* pos, char* buffer, int capacity, const char* terminators,
                             char* found = nullptr, const char* endMessage = nullptr);

// Copies what stands between a '(' and its matching ')' (on one line; quotes are not
// special) and returns the position after the ')'. Errors: "Missing '('", "Missing ')'
// on if/for", "Expression too long".
const char* readParenExpression(const char* pos, char* buffer, int capacity);

// Skips the rest of the construct that the token of `code`, just read, begins; the
// position after it, or null after an error (a few ends of text fail silently). The
// buffer is scratch space.
const char* skipStatement(const char* pos, int code, char* buffer, int capacity);
// Skips constructs up to the token of `endCode`; the position after it. "Premature end
// of script" at the end of the text.
const char* skipToEnd(const char* pos, int endCode, char* buffer, int capacity);
// Skips constructs up to else, elseif, endif or the end of the text; the position after
// that token, its code in *code.
const char* skipToBranchEnd(const char* pos, char* buffer, int capacity, int* code);
