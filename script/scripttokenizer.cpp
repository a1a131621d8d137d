/*
 * Cuts script text into words, strings, punctuation and command codes, and walks over statements
 * without running them. Functions take a position in the text and give the one after what they
 * read, or null on failure, which ends the caller's work too. The line count travels separately in
 * scriptPosition, so text must be passed through these functions once and in order for error lines
 * to be right. The skipping functions are built on readToken and call each other recursively for
 * nested blocks. For positions in cached text, tokens and whole skips are recorded in
 * statementCache and replayed, including their effect on both position variables.
 */
#include "script/scripttokenizer.h"

#include <cstring>
#include <string>

#include "model/item.h"
#include "model/keywords.h"
#include "script/scriptrun.h"
#include "script/statementcache.h"
#include "services/stackguard.h"
#include "services/strutil.h"

// Only the line is advanced here while text is read; the place in the text is the pointer that the
// functions pass and return.
ScriptPosition scriptPosition{};
// Where the last token itself begins, after the blanks and comments before it, with the line it
// begins on.
ScriptPosition lastTokenPosition{};

namespace {

// An alias row carries the code of the word it stands for, so two rows can share a code. Lookup by
// word finds either; lookup by code gives the row that comes first.
const KeywordEntry kCommands[scriptCommandCount] = {
#define SCRIPT_COMMAND(id, word) {CMD_##id, word},
#define SCRIPT_ALIAS(id, word, same) {CMD_##same, word},
#include "script/scripttokens.def"
#undef SCRIPT_COMMAND
#undef SCRIPT_ALIAS
};

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Characters that end a word (besides white space and the end of the text).
bool endsWord(int c)
{
    // '~' is missing here on purpose: whether it ends a word depends on the characters before it,
    // which readWord decides.
    switch (c) {
    case '(':
    case ')':
    case '#':
    case ',':
    case ';':
    case '=':
    case '{':
    case '}':
    case '"':
    case '\'': return true;
    default: return false;
    }
}

// strchr on the few terminator characters, without a library call per character.
inline bool isTerminator(const char* terminators, char c)
{
    for (const char* t = terminators; *t; t++)
        if (*t == c)
            return true;
    return false;
}

int punctuationCode(int c)
{
    // Quotes and '#' are not punctuation tokens: readTokenText hands quotes to readString, and
    // skipScriptSpace has passed comments before this is asked.
    switch (c) {
    case '(': return TOKEN_OPEN_PAREN;
    case ')': return TOKEN_CLOSE_PAREN;
    case ',': return TOKEN_COMMA;
    case ';': return TOKEN_SEMICOLON;
    case '=': return TOKEN_EQUALS;
    case '{': return TOKEN_OPEN_BRACE;
    case '}': return TOKEN_CLOSE_BRACE;
    case '~': return TOKEN_TILDE;
    default: return -1;
    }
}

// "$n" as a whole word becomes the current item's name.
void replaceItemName(char* buffer, int capacity)
{
    Item* item = scriptPosition.item;
    if (!item || !item->name)
        return;
    // The loop only finds out whether replaceToken is worth calling. It is called at most once,
    // for the whole buffer, and a word without '$' costs a single strchr.
    for (const char* p = strchr(buffer, '$'); p; p = strchr(p + 1, '$')) {
        if (p[1] == 'n' || p[1] == 'N') {
            replaceToken(buffer, capacity, "$n", item->name);
            return;
        }
    }
}

// A quoted string from the opening quote at `pos`; the position after the closing one.
const char* readString(const char* pos, char* buffer, int capacity)
{
    // The character that opened the string must also close it, so "it's" in double quotes keeps
    // its apostrophe. The quotes themselves are not copied. The opening position is kept for the
    // error text.
    const char* open = pos;
    char quote = *pos++;
    int n = 0;
    for (;;) {
        char c = *pos;
        if (c == quote) {
            pos++;
            break;
        }
        if (c == '\0') {
            reportScriptError("No terminator on string");
            return nullptr;
        }
        // A string may not run over a line end unless a backslash precedes it. The message quotes
        // the text from the opening quote, without the carriage return.
        if (c == '\n') {
            const char* end = pos;
            if (end > open && end[-1] == '\r')
                end--;
            std::string quoted(open, end - open);
            reportScriptError("Unterminated string (%s).", quoted.c_str());
            return nullptr;
        }
        char out[2];
        int count = 1;
        out[0] = c;
        // An escape puts two characters in the buffer: \n becomes carriage return and line feed,
        // and other pairs keep their backslash, so \" stays \" and does not close the string.
        if (c == '\\') {
            char next = pos[1];
            // A backslash before a carriage return continues the string on the next line. Nothing
            // is added to the value, but the line is counted, as skipScriptSpace never sees this
            // line end.
            if (next == '\r') {
                pos += 2;
                if (*pos == '\n')
                    pos++;
                scriptPosition.line++;
                continue;
            }
            if (next == '\0') {
                reportScriptError("No terminator on string");
                return nullptr;
            }
            if (next == 'n') {
                out[0] = '\r';
                out[1] = '\n';
            } else {
                out[1] = next;
                if (next == '\n')
                    scriptPosition.line++;
            }
            count = 2;
            pos++;
        }
        // One place is held back for the terminating zero, and a pair is tested as a whole, so it
        // is never stored by half.
        if (n + count > capacity - 1) {
            reportScriptError("String too long");
            return nullptr;
        }
        for (int i = 0; i < count; i++)
            buffer[n++] = out[i];
        pos++;
    }
    buffer[n] = '\0';
    return pos;
}

// Copies up to a blank, a character of endsWord, or the end of the text, and leaves that character
// unread. readTokenText has already dealt with punctuation, quotes and comments, so at least one
// character is taken and reading moves on.
const char* readWord(const char* pos, char* buffer, int capacity)
{
    int n = 0;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*pos);
        if (c == '\0' || isBlank(c) || endsWord(c))
            break;
        // A '~' ends the word only after three or more characters, and not when the third
        // character back is '$'. So "abc~" gives "abc" and leaves the '~' as a token, while "$ab~"
        // stays one word.
        if (c == '~' && n >= 3 && buffer[n - 3] != '$')
            break;
        if (n >= capacity - 1) {
            reportScriptError("Value too long");
            return nullptr;
        }
        buffer[n++] = static_cast<char>(c);
        pos++;
    }
    buffer[n] = '\0';
    return pos;
}

}   // namespace

namespace {

// The command words hashed on their lower-case letters, so that a word is compared with
// at most a few rows.
constexpr int kCommandHashSlots = 512;

// The table and the search must both use this function, or words would be looked for in the wrong
// slots. Setting bit 0x20 makes letters lower case: "if" and "IF" both give 5863476, which the
// mask of 511 turns into slot 52.
unsigned hashLowerWord(const char* word)
{
    unsigned h = 5381;
    for (const char* p = word; *p; p++)
        h = h * 33 + static_cast<unsigned>(*p | 0x20);
    return h;
}

// Open addressing: a row whose slot is taken goes to the next free one, wrapping from 511 to 0.
// The slot count must stay a power of two for the mask to work, and larger than the number of
// rows, since a search for an unknown word stops only at an empty slot.
struct CommandHash {
    short rows[kCommandHashSlots];   // row of kCommands + 1; 0 for none
    CommandHash()
    {
        for (short& r : rows)
            r = 0;
        for (int i = 0; i < scriptCommandCount; i++) {
            unsigned at = hashLowerWord(kCommands[i].name) & (kCommandHashSlots - 1);
            while (rows[at])
                at = (at + 1) & (kCommandHashSlots - 1);
            rows[at] = static_cast<short>(i + 1);
        }
    }
};

const CommandHash& commandHash()
{
    // Built at the first lookup and kept for the rest of the program.
    static const CommandHash hash;
    return hash;
}

// Equal as the command search compares: ASCII letters without regard to case (the word
// holds letters only).
bool sameLetters(const char* word, const char* row)
{
    for (;; word++, row++) {
        int a = *word | 0x20, b = *row | 0x20;
        // The ends are tested before the letters, so a word that is only the beginning of a row,
        // such as "end" against "endif", does not match.
        if (!*word || !*row)
            return !*word && !*row;
        if (a != b)
            return false;
    }
}

}   // namespace

// Gives the command's code, or TOKEN_WORD for whatever is not a command; there is no error result.
// Case does not matter.
int lookupScriptCommand(const char* word)
{
    // Command words are letters only and at most 19 long: anything else is a plain word
    // without a search.
    int n = 0;
    for (const char* p = word; *p; p++, n++) {
        char c = *p;
        // The count is tested before the twentieth character is accepted, so a word of 19 letters
        // still goes to the search.
        if (n >= 19 || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return TOKEN_WORD;
    }
    if (n < 2)
        return TOKEN_WORD;
    const CommandHash& hash = commandHash();
    // Rows that collided lie in consecutive slots, so the search goes on until the word matches or
    // a slot is empty.
    for (unsigned at = hashLowerWord(word) & (kCommandHashSlots - 1); hash.rows[at];
         at = (at + 1) & (kCommandHashSlots - 1)) {
        const KeywordEntry& row = kCommands[hash.rows[at] - 1];
        if (sameLetters(word, row.name))
            return row.id;
    }
    return TOKEN_WORD;
}

// The reverse of lookupScriptCommand, by a plain walk through the rows. Null when no row has the
// code, as for punctuation.
const char* scriptCommandWord(int code)
{
    for (const KeywordEntry& row : kCommands)
        if (row.id == code)
            return row.name;
    return nullptr;
}

// Passes blanks, line ends and comments, and counts the lines. It stops at the terminating zero,
// so it can be called at the end of the text.
const char* skipScriptSpace(const char* pos)
{
    for (;;) {
        char c = *pos;
        if (c == '\n') {
            scriptPosition.line++;
            pos++;
        } else if (c == '#') {
            // The line end is left for the outer loop, which counts it; passing it here would lose
            // a line.
            while (*pos && *pos != '\r' && *pos != '\n')
                pos++;
        } else if (isBlank(static_cast<unsigned char>(c))) {
            pos++;
        } else {
            return pos;
        }
    }
}

namespace {

const char* readTokenText(const char* pos, char* buffer, int capacity, int* code)
{
    // The order matters: the blanks go first, so that lastTokenPosition gets the line of the token
    // and not that of the text before it.
    pos = skipScriptSpace(pos);
    lastTokenPosition = scriptPosition;
    lastTokenPosition.text = pos;
    buffer[0] = '\0';
    char c = *pos;
    // The position does not move past the end, so reading again gives the end token again.
    if (c == '\0') {
        *code = TOKEN_END_OF_TEXT;
        return pos;
    }
    int punct = punctuationCode(static_cast<unsigned char>(c));
    if (punct >= 0) {
        buffer[0] = c;
        buffer[1] = '\0';
        *code = punct;
        return pos + 1;
    }
    if (c == '"' || c == '\'') {
        pos = readString(pos, buffer, capacity);
        if (!pos)
            return nullptr;
        // A quoted string is a plain word whatever it holds: "if" in quotes is never the command.
        replaceItemName(buffer, capacity);
        *code = TOKEN_WORD;
        return pos;
    }
    pos = readWord(pos, buffer, capacity);
    if (!pos)
        return nullptr;
    // The item's name goes in before the lookup, so a word containing "$n" can become a command
    // for one item and not for another. That is why text with '$' is never kept in the records.
    replaceItemName(buffer, capacity);
    *code = lookupScriptCommand(buffer);
    return pos;
}

// The last token read, as the record of a token or of a skip keeps it. False when it
// cannot be kept: too long, or holding a '$' ("$n" stands for the current item).
bool keepLastToken(const char* after, const char* buffer, int code, int lineBefore, const char*& token,
                   int& linesBefore, int& linesInside, int& keptCode, int& length, char* text)
{
    // The limit leaves room for the terminating zero, which is copied along with the text.
    size_t n = strlen(buffer);
    if (n >= static_cast<size_t>(kKeptTokenText) || !withoutDollar(lastTokenPosition.text, after))
        return false;
    token = lastTokenPosition.text;
    linesBefore = lastTokenPosition.line - lineBefore;
    linesInside = scriptPosition.line - lastTokenPosition.line;
    keptCode = code;
    length = static_cast<int>(n);
    memcpy(text, buffer, n + 1);
    return true;
}

// Does again what reading the kept token did.
template <class Record>
const char* replayToken(const Record& r, const char* after, char* buffer, int* code)
{
    // The steps follow the order of a real read: lines before the token, then lastTokenPosition,
    // then the lines inside it. Copying scriptPosition also brings in the current item, which may
    // differ from the one at recording time.
    scriptPosition.line += r.linesBefore;
    lastTokenPosition = scriptPosition;
    lastTokenPosition.text = r.token;
    scriptPosition.line += r.linesInside;
    // Tokens are short: a library call would cost more than the copy.
    for (int i = 0; i <= r.length; i++)
        buffer[i] = r.text[i];
    *code = r.code;
    return after;
}

}   // namespace

// Reads one token, from its record when there is one. On null, the failure has been reported and
// *code may not be set.
const char* readToken(const char* pos, char* buffer, int capacity, int* code)
{
    if (!pos) {
        reportScriptError("Internal error: null pointer in readToken.");
        return nullptr;
    }
    if (!isCachedPosition(pos))
        return readTokenText(pos, buffer, capacity, code);
    TokenRecord* kept = statementCache.tokens.find(pos);
    // The length must be below the capacity, as the replay also writes the terminating zero.
    if (kept && kept->ready && kept->length < capacity)
        return replayToken(*kept, kept->after, buffer, code);
    // A read during which an error was reported must not be kept, since a replay would pass over
    // the text without the message.
    unsigned errors = scriptErrorSerial;
    int lineBefore = scriptPosition.line;
    const char* after = readTokenText(pos, buffer, capacity, code);
    if (after && errors == scriptErrorSerial && (kept || (kept = statementCache.tokens.obtain(pos)))) {
        // When the token cannot be kept, ready becomes false and later reads at this position take
        // the full path. If no record can be obtained, the token just read is still returned.
        kept->ready = keepLastToken(after, buffer, *code, lineBefore, kept->token, kept->linesBefore, kept->linesInside,
                                    kept->code, kept->length, kept->text);
        kept->after = after;
    }
    return after;
}

const char* scanToTerminator(const char* pos, char* buffer, int capacity, const char* terminators, char* found,
                             const char* endMessage)
{
    // Copies raw text up to the first terminator outside quotes and returns the position after it.
    // With ';' as terminator, the text x + "a;b" ; gives x + "a;b", quotes included. *found, when
    // given, tells which terminator ended the scan.
    pos = skipScriptSpace(pos);
    int n = 0;
    for (;;) {
        char c = *pos;
        if (c == '\0') {
            reportScriptError("%s", endMessage ? endMessage : "Premature end found scanning for statement end");
            return nullptr;
        }
        if (isTerminator(terminators, c))
            break;
        if (n >= capacity - 1) {
            reportScriptError("Buffer filled while scanning");
            return nullptr;
        }
        // A line break becomes one space, so an expression written over two lines arrives as one,
        // and words on either side of the break stay apart.
        if (c == '\r') {
            buffer[n++] = ' ';
            pos++;
            if (*pos == '\n') {
                pos++;
                scriptPosition.line++;
            }
            continue;
        }
        if (c != '"' && c != '\'') {
            buffer[n++] = c;
            pos++;
            continue;
        }
        // A quoted string, copied with its quotes.
        char quote = c;
        // The capacity test above has made sure there is room for the opening quote.
        buffer[n++] = c;
        pos++;
        for (;;) {
            char s = *pos;
            if (s == '\0') {
                reportScriptError("Unterminated string.");
                return nullptr;
            }
            if (s == '\r') {
                reportScriptError("Unterminated string");
                return nullptr;
            }
            // The text is read again later, so escapes keep their backslash and \" still does not
            // end the string there. Only \n is replaced at once, by carriage return and line feed,
            // and a continued line is joined without a trace.
            if (s == '\\') {
                char next = pos[1];
                if (next == '\0') {
                    reportScriptError("Unterminated string.");
                    return nullptr;
                }
                if (next == '\r') {
                    pos += 2;
                    if (*pos == '\n')
                        pos++;
                    scriptPosition.line++;
                    continue;
                }
                if (n + 2 > capacity - 1) {
                    reportScriptError("Buffer filled while scanning");
                    return nullptr;
                }
                if (next == 'n') {
                    buffer[n++] = '\r';
                    buffer[n++] = '\n';
                } else {
                    buffer[n++] = '\\';
                    buffer[n++] = next;
                }
                pos += 2;
                continue;
            }
            if (n >= capacity - 1) {
                reportScriptError("Buffer filled while scanning");
                return nullptr;
            }
            buffer[n++] = s;
            pos++;
            // The closing quote has been copied by now, so the string goes out with both of its
            // quotes.
            if (s == quote)
                break;
        }
    }
    if (found)
        *found = *pos;
    // Blanks before the terminator are dropped. Blanks inside a string are not touched, because
    // its closing quote stands after them.
    while (n > 0 && isBlank(static_cast<unsigned char>(buffer[n - 1])))
        n--;
    buffer[n] = '\0';
    return pos + 1;
}

// Gives the text between a '(' and its matching ')', without that outer pair: (a*(b+1)) gives
// a*(b+1). Blank lines and comments may come before the '(', but the expression itself must end on
// the line where it starts.
const char* readParenExpression(const char* pos, char* buffer, int capacity)
{
    pos = skipScriptSpace(pos);
    if (*pos != '(') {
        reportScriptError("Missing '('");
        return nullptr;
    }
    pos++;
    int depth = 1;
    int n = 0;
    for (;; pos++) {
        char c = *pos;
        if (c == '\0' || c == '\r' || c == '\n') {
            reportScriptError("Missing ')' on if/for");
            return nullptr;
        }
        if (c == '(') {
            depth++;
        } else if (c == ')') {
            // Only the parenthesis that brings the depth to zero ends the expression; inner ones
            // fall through and are copied.
            if (--depth == 0)
                break;
        }
        if (n >= capacity - 1) {
            reportScriptError("Expression too long");
            return nullptr;
        }
        buffer[n++] = c;
    }
    buffer[n] = '\0';
    return pos + 1;
}

namespace {

// The command words an expression may use as names, so that they may stand inside a
// skipped assignment or subroutine call.
bool allowedInSkippedExpression(int code)
{
    switch (code) {
    case CMD_ADDOPTION:
    case CMD_AUTOCONVERSION:
    case CMD_CALL:
    case CMD_CATEGORY:
    case CMD_COPYRIGHT:
    case CMD_CTRLSIZE:
    case CMD_DEFAULT:
    case CMD_DELETEOPTION:
    case CMD_DESTINATION:
    case CMD_DIALOGSIZE:
    case CMD_DISPLAYEXP:
    case CMD_ENDSUBMENU:
    case CMD_ENDSWITCH:
    case CMD_FUNC:
    case CMD_GAMESYSTEM:
    case CMD_GETITEM:
    case CMD_INCLUDE:
    case CMD_INSERTITEM:
    case CMD_ITEMSEARCH:
    case CMD_KEEPNEXT:
    case CMD_MENUCOMMAND:
    case CMD_MENUITEM:
    case CMD_NOTES:
    case CMD_NUMBER:
    case CMD_NUMSELECTIONS:
    case CMD_OPTION:
    case CMD_OPTQUALIFIER:
    case CMD_RDONLY:
    case CMD_RESETFIELD:
    case CMD_RUNITEMSCRIPT:
    case CMD_SAMENAME:
    case CMD_SCRIPTMODE:
    case CMD_SELECTITEM:
    case CMD_SHEETTYPES:
    case CMD_SHOWHELP:
    case CMD_SUB:
    case CMD_SUBMENU:
    case CMD_SWITCH:
    case CMD_TITLE:
    case CMD_UNCONVERTED:
    case CMD_UPDOWNBUTTONS: return true;
    default: return false;
    }
}

// Depends on the order of the TOKEN_ codes: a code added or moved between these two changes what a
// skipped expression accepts.
bool isPunctuation(int code) { return code >= TOKEN_COMMA && code <= TOKEN_SEMICOLON; }

// Characters up to the first ';' outside double quotes; the position of that ';'.
const char* skipToSemicolonChar(const char* pos)
{
    // Works on characters, so command words and apostrophes in the text mean nothing: add Bob's
    // sword; ends at its ';'. The ';' is left unread and comes to the caller as a token of its
    // own.
    bool quoted = false;
    for (;; pos++) {
        char c = *pos;
        if (c == '\0') {
            reportScriptError("Premature end of command.");
            return nullptr;
        }
        if (c == '\n')
            scriptPosition.line++;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return pos;
    }
}

// Tokens up to the next one of `code`; null at the end of the text (no message).
const char* skipTokensTo(const char* pos, int wanted, char* buffer, int capacity)
{
    // Goes by tokens, so a wanted character inside a quoted string is not taken for the end. The
    // wanted token itself is passed.
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos || code == TOKEN_END_OF_TEXT)
            return nullptr;
        if (code == wanted)
            return pos;
    }
}

// One entry of a list, options or switch block begun by the token of `code`: up to and
// including its '~', then its statements up to `end`.
const char* skipEntry(const char* pos, int code, char* buffer, int capacity, int startLine)
{
    // When the caller has already read the '~', the loop does not run and the statements follow at
    // once.
    while (code != TOKEN_TILDE) {
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Missing end after ~ (started around line %d)", startLine);
            return nullptr;
        }
    }
    return skipToEnd(pos, CMD_END, buffer, capacity);
}

// Entries up to `endCode`; `clause` tells which tokens are skipped as statements.
const char* skipEntries(const char* pos, int endCode, bool (*clause)(int), const char* missing, char* buffer,
                        int capacity, int startLine)
{
    // Anything that is neither the end word nor a clause begins an entry, and skipEntry takes it
    // through its own `end`. An `end` therefore never closes the block itself.
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == endCode)
            return pos;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("%s", missing);
            return nullptr;
        }
        pos = clause(code) ? skipStatement(pos, code, buffer, capacity)
                           : skipEntry(pos, code, buffer, capacity, startLine);
        if (!pos)
            return nullptr;
    }
}

// The words that stand in a list between its entries. The semicolon belongs here because skipping
// `destination` or `unconverted` takes one word and leaves the ';' behind.
bool listClause(int code)
{
    return code == CMD_DESTINATION || code == CMD_OPTIONS || code == CMD_SKIP || code == CMD_UNCONVERTED ||
           code == TOKEN_SEMICOLON;
}

// For options and switch blocks, where each token other than the end word begins an entry.
bool noClause(int) { return false; }

// Walks through all branches to the `endif` of this `if`. Nested ifs are taken whole by
// skipStatement, so their `else` and `endif` are not seen here.
const char* skipIf(const char* pos, char* buffer, int capacity, const ScriptPosition& saved)
{
    pos = readParenExpression(pos, buffer, capacity);
    if (!pos)
        return nullptr;
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        switch (code) {
        case CMD_ENDIF: return pos;
        case CMD_ELSEIF: pos = readParenExpression(pos, buffer, capacity); break;
        case CMD_ELSE: break;
        case TOKEN_END_OF_TEXT:
            // By now the line count stands at the end of the script; going back makes the message
            // name the line of the `if`.
            scriptPosition = saved;
            reportScriptError("Error in if -- endif may be missing.");
            return nullptr;
        default: pos = skipStatement(pos, code, buffer, capacity); break;
        }
        if (!pos)
            return nullptr;
    }
}

// A name token: an assignment or a subroutine call runs to its ';'.
const char* skipNameStatement(const char* pos, char* buffer, int capacity)
{
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    // Without '=' or '(' the statement is taken to be the name and the one token after it, as in a
    // name followed directly by ';'.
    if (code != TOKEN_EQUALS && code != TOKEN_OPEN_PAREN)
        return pos;
    for (;;) {
        const char* before = pos;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == TOKEN_SEMICOLON)
            return pos;
        // Gives the position before the end token, so the caller reads the end itself and decides
        // what it means.
        if (code == TOKEN_END_OF_TEXT)
            return before;
        if (code == TOKEN_WORD || isPunctuation(code) || allowedInSkippedExpression(code))
            continue;
        // A statement word here means that the ';' was left out. In x = 1 if (y), stopping at `if`
        // puts the error near its cause instead of swallowing the next statement.
        reportScriptError("Keyword \"%s\" found; expecting semicolon", buffer);
        return nullptr;
    }
}

// The head runs to '{' and the body to the first '}' token. Both are read as tokens, so braces in
// quoted strings or comments do not count.
const char* skipMenuItem(const char* pos, char* buffer, int capacity)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos || code == TOKEN_END_OF_TEXT)
            return nullptr;
        if (code == TOKEN_SEMICOLON) {
            reportScriptError("Never found body of menuitem -- no '{' found.");
            return nullptr;
        }
        if (code == TOKEN_OPEN_BRACE)
            break;
    }
    return skipTokensTo(pos, TOKEN_CLOSE_BRACE, buffer, capacity);
}

const char* skipSubmenu(const char* pos, char* buffer, int capacity)
{
    pos = skipTokensTo(pos, TOKEN_SEMICOLON, buffer, capacity);
    // Only menu items, nested submenus and loose semicolons may come before `endsubmenu`. A failed
    // head leaves the position null and the loop does not start.
    while (pos) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        switch (code) {
        case CMD_ENDSUBMENU: return pos;
        case CMD_MENUITEM:
        case CMD_SUBMENU: pos = skipStatement(pos, code, buffer, capacity); break;
        case TOKEN_SEMICOLON: break;
        case TOKEN_END_OF_TEXT: return nullptr;
        default: reportScriptError("Expected submenu; found '%s'.", buffer); return nullptr;
        }
    }
    return nullptr;
}

}   // namespace

// Passes one statement whose first token, of the given code, has been read already; `pos` is the
// position after it, and the buffer must still hold its text for the messages. It decides only
// where a statement ends and does not check its contents, apart from the structure of blocks.
const char* skipStatement(const char* pos, int code, char* buffer, int capacity)
{
    // Each nested block comes back here through skipToEnd or skipEntries and uses more stack, so a
    // deeply nested script gets an error before the stack runs out.
    NestingScope nesting;
    if (nesting.deepEnoughToCheck() && stackSpaceLow()) {
        reportScriptError("Statements nested too deeply");
        return nullptr;
    }
    // Taken before anything more is read, so that the messages about a missing end can name where
    // the block began.
    ScriptPosition saved = scriptPosition;
    switch (code) {
    case CMD_ADD:
    case CMD_ADDNOAUTO:
    case CMD_ADDOPTION:
    case CMD_OPTION:
    case CMD_OPTIONCATEGORY:
    case CMD_OPTIONDISPLAYOUTPUT:
    case CMD_OPTIONITEMREF: return skipToSemicolonChar(pos);
    // Nothing more is read for these. Whatever follows them is met by the caller's loop as further
    // tokens and skipped in its turn.
    case CMD_CALL:
    case CMD_CATEGORY:
    case CMD_CTRLSIZE:
    case CMD_DEFAULT:
    case CMD_DELETEOPTION:
    case CMD_DIALOGSIZE:
    case CMD_DISPLAYEXP:
    case CMD_END:
    case CMD_ENDSUBMENU:
    case CMD_ENDSWITCH:
    case CMD_EXCLUDE:
    case CMD_EXIT:
    case CMD_FUNC:
    case CMD_GAMESYSTEM:
    case CMD_INCLUDE:
    case CMD_KEEPNEXT:
    case CMD_NOTES:
    case CMD_NUMBER:
    case CMD_NUMSELECTIONS:
    case CMD_OPTQUALIFIER:
    case CMD_RDONLY:
    case CMD_SAMENAME:
    case CMD_SCRIPTMODE:
    case CMD_SHEETTYPES:
    case CMD_SHOWHELP:
    case CMD_SKIP:
    case CMD_UPDOWNBUTTONS:
    case TOKEN_COMMA:
    case TOKEN_EQUALS:
    case TOKEN_OPEN_PAREN:
    case TOKEN_CLOSE_PAREN:
    case TOKEN_OPEN_BRACE:
    case TOKEN_CLOSE_BRACE:
    case TOKEN_SEMICOLON:
    case TOKEN_END_OF_TEXT: return pos;
    // These take one word, which is read so that it is not treated as a statement. A ';' after it
    // is left to the caller.
    case CMD_COPYRIGHT:
    case CMD_DESTINATION:
    case CMD_TITLE:
    case CMD_UNCONVERTED: {
        int next;
        return readToken(pos, buffer, capacity, &next);
    }
    case CMD_CONTEXT: return skipToEnd(pos, CMD_ENDCONTEXT, buffer, capacity);
    case CMD_ITEM: return skipToEnd(pos, CMD_ENDITEM, buffer, capacity);
    case CMD_DIALOG:
        // The head is passed in two scans, to its first ',' and then to its ';', both heeding
        // quotes; the dialog's contents then run to `end`.
        pos = scanToTerminator(pos, buffer, capacity, ",");
        if (pos)
            pos = scanToTerminator(pos, buffer, capacity, ";");
        return pos ? skipToEnd(pos, CMD_END, buffer, capacity) : nullptr;
    case CMD_FOR:
    case CMD_FOREACH:
    case CMD_WHILE: {
        int end = code == CMD_FOR ? CMD_ENDFOR : code == CMD_FOREACH ? CMD_ENDFOREACH : CMD_ENDWHILE;
        pos = readParenExpression(pos, buffer, capacity);
        return pos ? skipToEnd(pos, end, buffer, capacity) : nullptr;
    }
    case CMD_IF: return skipIf(pos, buffer, capacity, saved);
    // The loops that skip blocks take their own closing word before calling here, so one that
    // arrives has no open block to close.
    case CMD_ELSE:
    case CMD_ELSEIF:
    case CMD_ENDCONTEXT:
    case CMD_ENDFOR:
    case CMD_ENDFOREACH:
    case CMD_ENDIF:
    case CMD_ENDITEM:
    case CMD_ENDLIST:
    case CMD_ENDOPTIONS:
    case CMD_ENDWHILE: reportScriptError("Unmatched %s found", buffer); return nullptr;
    case CMD_LIST: return skipEntries(pos, CMD_ENDLIST, listClause, "Missing endlist", buffer, capacity, saved.line);
    case CMD_OPTIONS:
        return skipEntries(pos, CMD_ENDOPTIONS, noClause, "Missing endoptions", buffer, capacity, saved.line);
    case CMD_SWITCH:
        return skipEntries(pos, CMD_ENDSWITCH, noClause, "Missing endswitch", buffer, capacity, saved.line);
    case TOKEN_TILDE: return skipEntry(pos, TOKEN_TILDE, buffer, capacity, saved.line);
    case CMD_MENUITEM: return skipMenuItem(pos, buffer, capacity);
    case CMD_SUBMENU: return skipSubmenu(pos, buffer, capacity);
    case TOKEN_WORD: return skipNameStatement(pos, buffer, capacity);
    case CMD_SUB: reportScriptError("Subroutine may not be define here."); return pos;
    // Other commands end with their first ';' token, which is passed too.
    default: return skipTokensTo(pos, TOKEN_SEMICOLON, buffer, capacity);
    }
}

namespace {

// Blocks inside are passed whole by skipStatement, so the first end word seen here is the one that
// belongs to the starting block: of two nested ifs, the inner `endif` is never compared.
const char* skipToEndText(const char* pos, int endCode, char* buffer, int capacity)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == endCode)
            return pos;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Premature end of script");
            return nullptr;
        }
        pos = skipStatement(pos, code, buffer, capacity);
        if (!pos)
            return nullptr;
    }
}

// Stops after the next `else`, `elseif` or `endif` of the same level and tells which through
// *code. The end of the text is returned in the same way, without a message, for the caller to
// judge.
const char* skipToBranchEndText(const char* pos, char* buffer, int capacity, int* code)
{
    for (;;) {
        pos = readToken(pos, buffer, capacity, code);
        if (!pos)
            return nullptr;
        if (*code == TOKEN_END_OF_TEXT || *code == CMD_ELSE || *code == CMD_ELSEIF || *code == CMD_ENDIF)
            return pos;
        pos = skipStatement(pos, *code, buffer, capacity);
        if (!pos)
            return nullptr;
    }
}

// A skip through the records: one lookup in place of a token walk, made only when the
// skipped text holds no '$' ("$n" may make a word any command).
const char* keptSkip(PositionMap<SkipRecord>& map, const char* pos, int endCode, char* buffer, int capacity, int* code)
{
    SkipRecord* kept = map.find(pos);
    // A smaller buffer might not hold a token that the kept skip read.
    if (kept && kept->ready && kept->endCode == endCode && capacity >= kept->capacity)
        return replayToken(*kept, kept->after, buffer, code);
    // As in readToken, a skip that reported something is not kept, so that it reports again next
    // time.
    unsigned errors = scriptErrorSerial;
    int lineBefore = scriptPosition.line;
    // A negative end code stands for a branch skip, which has several possible ends.
    const char* after = endCode < 0 ? skipToBranchEndText(pos, buffer, capacity, code)
                                    : skipToEndText(pos, endCode, buffer, capacity);
    if (after && errors == scriptErrorSerial && withoutDollar(pos, after) && (kept || (kept = map.obtain(pos)))) {
        kept->ready = keepLastToken(after, buffer, endCode < 0 ? *code : endCode, lineBefore, kept->token,
                                    kept->linesBefore, kept->linesInside, kept->code, kept->length, kept->text);
        kept->endCode = endCode;
        kept->capacity = capacity;
        kept->after = after;
    }
    return after;
}

}   // namespace

// Starts inside a block and returns the position after its end word. The code that keptSkip writes
// is of no use here, since it is the end code asked for.
const char* skipToEnd(const char* pos, int endCode, char* buffer, int capacity)
{
    if (!isCachedPosition(pos))
        return skipToEndText(pos, endCode, buffer, capacity);
    int code;
    return keptSkip(statementCache.endSkips, pos, endCode, buffer, capacity, &code);
}

const char* skipToBranchEnd(const char* pos, char* buffer, int capacity, int* code)
{
    if (!isCachedPosition(pos))
        return skipToBranchEndText(pos, buffer, capacity, code);
    // Branch skips have a map of their own, because the same position may also be the start of a
    // skip to an end word, and the two would overwrite each other.
    return keptSkip(statementCache.branchSkips, pos, -1, buffer, capacity, code);
}
