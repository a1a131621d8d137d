/*
 * Cuts expression text into tokens, one per call, and tells whether a name is taken by a keyword
 * or a built-in. readExpToken skips separators, switches on the first character and settles
 * operators and quoted strings itself; numbers go to readNumber and names to readName, which asks
 * findKeyword whether the spelling is an operator word. A caller passes the returned position back
 * in until it gets null, which comes with OP_END as the kind. Text is read as unsigned bytes so
 * that codes from 128 up can match the fraction characters. isReservedWord keeps its own table,
 * built at its first call.
 */
#include "lang/exprlexer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprerror.h"
#include "services/numformat.h"

namespace {

// The kind must not be 0, because findKeyword returns 0 for a name that is no keyword.
struct Keyword {
    const char* word;
    int kind;
};

// Searched in this order.
const Keyword kKeywords[] = {
    {"and", OP_AND},      {"or", OP_OR},         {"mod", OP_MOD},           {"if", OP_IF},
    {"else", OP_ELSE},    {"elseif", OP_ELSEIF}, {"endif", OP_ENDIF},       {"return", OP_RETURN},
    {"local", OP_LOCALS}, {"while", OP_WHILE},   {"endwhile", OP_ENDWHILE}, {"not", OP_NOT},
};

// Names keep at most this many characters, whatever the buffer.
constexpr int kMaxNameChars = 65;

bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Characters that are no fraction give -1.0, so callers test the result with >= 0.0.
double fractionOf(int c)
{
    switch (c) {
    case kFractionQuarter: return 0.25;
    case kFractionHalf: return 0.5;
    case kFractionThreeQuarters: return 0.75;
    default: return -1.0;
    }
}

// Appends to the caller's buffer while there is room (size - 1 characters).
struct NameWriter {
    // May be null: put and finish then write nothing and the token is read all the same.
    char* buffer;
    // The characters that fit beside the terminator, cut further to the cap: with cap 65, size 80
    // gives 65 and size 10 gives 9.
    int limit;
    int length = 0;
    NameWriter(char* b, int size, int cap) : buffer(b), limit(size - 1 < cap ? size - 1 : cap)
    {
        if (limit < 0)
            limit = 0;
    }
    // Characters beyond the limit are dropped, so the reader still passes over the whole spelling
    // and only the stored copy is cut.
    void put(char c)
    {
        if (buffer && length < limit)
            buffer[length++] = c;
    }
    // put leaves the text unterminated, so a reader must call this before it returns or looks the
    // name up.
    void finish()
    {
        if (buffer && limit >= 0)
            buffer[length] = '\0';
    }
};

// Reads the number whose first character is at p. A point, a percent sign or a fraction character
// makes it a real: 12.5% gives 0.125, and 2 followed by the half character gives 2.5. Plain digits
// stay an integer as long as they fit 32 bits.
const char* readNumber(const unsigned char* p, ExpToken* token, char* name, int size)
{
    NameWriter out(name, size, 0x7FFFFFFF);
    const unsigned char* start = p;
    bool hasPoint = false;
    // Further points are taken in too, so 1.2.3 is passed over as one token although its value
    // comes from 1.2 alone.
    while (isDigit(*p) || *p == '.') {
        hasPoint = hasPoint || *p == '.';
        out.put(static_cast<char>(*p));
        p++;
    }
    bool percent = false;
    if (*p == '%') {
        percent = true;
        p++;
    }
    if (hasPoint) {
        // Digits, then after the first point the fraction; a second point ends it. The
        // span holds only digits and one point, read correctly rounded.
        const unsigned char* q = start;
        while (isDigit(*q))
            q++;
        if (*q == '.')
            for (q++; isDigit(*q); q++) {
            }
        std::string span(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(q));
        // With no digit next to the first point, as in "." or "..", the value is 0.
        if (span == ".")
            span = "0";
        double value = strtod(span.c_str(), nullptr);
        out.finish();
        token->kind = OP_REAL;
        token->real = percent ? value / 100.0 : value;
        return reinterpret_cast<const char*>(p);
    }
    // The value is built twice, as whole for a result that fits 32 bits and as wholeReal for one
    // that does not, since the length of the number is known only after its last digit.
    int64_t whole = 0;
    bool tooLarge = false;
    double wholeReal = 0.0;
    for (const unsigned char* q = start; q < p && isDigit(*q); q++) {
        whole = whole * 10 + (*q - '0');
        wholeReal = wholeReal * 10.0 + (*q - '0');
        // Once out of range, whole is pinned at 2147483648. The next step, times ten plus a digit,
        // then stays far inside 64 bits however many digits follow, while wholeReal goes on
        // growing.
        if (whole > INT32_MAX) {
            tooLarge = true;
            whole = int64_t(INT32_MAX) + 1;
        }
    }
    // The digit loop does not accept fraction characters, so one is taken here, and its spelling
    // is added before finish closes the copy.
    double fraction = fractionOf(*p);
    if (fraction >= 0.0) {
        out.put(static_cast<char>(*p));
        p++;
    }
    out.finish();
    double value = tooLarge ? wholeReal : static_cast<double>(whole);
    if (fraction >= 0.0) {
        token->kind = OP_REAL;
        token->real = (value + fraction) / (percent ? 100.0 : 1.0);
    } else if (percent) {
        token->kind = OP_REAL;
        token->real = value / 100.0;
    } else if (tooLarge) {
        // Digits that do not fit 32 bits keep their value as a real instead of wrapping.
        token->kind = OP_REAL;
        token->real = value;
    } else {
        token->kind = OP_INTEGER;
        token->integer = static_cast<int32_t>(whole);
    }
    return reinterpret_cast<const char*>(p);
}

// A name from its first character at p[-1]; null for an unclosed backquoted run.
const char* readName(const unsigned char* p, ExpToken* token, char* name, int size)
{
    NameWriter out(name, size, kMaxNameChars);
    // readExpToken has already stepped over the first character. For &x or ~x that is the sign,
    // which therefore stays part of the name.
    out.put(static_cast<char>(p[-1]));
    for (;;) {
        int c = *p;
        if (c == '`') {
            // Between backquotes blanks and signs are copied as well and the quotes are left out:
            // a`b c`d gives the name "ab cd".
            for (p++; *p != '`'; p++) {
                // Any control character stops the search, the terminating zero included, so the
                // loop cannot run past the text. The bytes are unsigned, which keeps codes from
                // 128 up out of this test.
                if (*p < 32) {
                    out.finish();
                    token->kind = OP_END;
                    return nullptr;
                }
                out.put(static_cast<char>(*p));
            }
            p++;
        } else if (isLetter(c) || isDigit(c) || c == '_' || c == '@') {
            out.put(static_cast<char>(c));
            p++;
        } else {
            break;
        }
    }
    out.finish();
    // The lookup sees the stored copy, so the buffer needs room for more characters than the
    // longest keyword has; otherwise a longer name cut to "endwhile" would match it. Without a
    // buffer, keywords come back as OP_NAME.
    int keyword = name ? findKeyword(name) : 0;
    token->kind = keyword ? keyword : OP_NAME;
    return reinterpret_cast<const char*>(p);
}

}   // namespace

// Folds only A to Z, whatever the locale, so bytes from 128 up must match exactly. Neither name
// may be null. The loop ends at the first difference or at a shared terminator and so does not
// read past the shorter name.
bool equalsNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

int findKeyword(const char* name)
{
    for (const Keyword& k : kKeywords)
        if (equalsNoCase(name, k.word))
            return k.kind;
    return 0;
}

namespace {

// The built-in names and the keywords hashed on their letters in lower case, so that a
// name is compared with few of them (names are checked at every definition).
constexpr unsigned kReservedSlots = 256;

// Must fold the same letters as equalsNoCase, or equal names would start their search at different
// slots. "if" and "IF" both give 5863476, which is slot 52 of 256.
unsigned hashReserved(const char* name)
{
    unsigned h = 5381;
    for (const char* p = name; *p; p++) {
        unsigned c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        h = h * 33 + c;
    }
    return h;
}

// A table with open addressing: a word whose slot is taken goes to the next one, wrapping at the
// end. At least one slot must stay empty, because both add and the search stop only there. The
// words are stored as pointers, so their texts must outlive the table.
struct ReservedHash {
    const char* words[kReservedSlots] = {};
    ReservedHash()
    {
        const BuiltinRow* rows = builtinTable();
        for (int i = 0; i < kBuiltinCount; i++)
            add(rows[i].name);
        for (const Keyword& k : kKeywords)
            add(k.word);
    }
    void add(const char* word)
    {
        // The mask acts as a remainder only because the number of slots is a power of two.
        unsigned at = hashReserved(word) & (kReservedSlots - 1);
        while (words[at])
            at = (at + 1) & (kReservedSlots - 1);
        words[at] = word;
    }
};

}   // namespace

bool isReservedWord(const char* name)
{
    if (!name)
        return false;
    // Built on the first call and kept until the program ends; C++ makes this initialization
    // happen once even with several threads.
    static const ReservedHash hash;
    // Follows the same steps as add, so a stored word is met before the first empty slot, and
    // reaching an empty slot proves that the name is not reserved.
    for (unsigned at = hashReserved(name) & (kReservedSlots - 1); hash.words[at]; at = (at + 1) & (kReservedSlots - 1))
        if (equalsNoCase(name, hash.words[at]))
            return true;
    return false;
}

// Returns the position behind the token, or null with OP_END at the end of the text, for null text
// and for an unclosed quote or backquote. Of these, only the unclosed quote sets the error state
// here.
const char* readExpToken(const char* text, ExpToken* token, char* name, int size)
{
    // Set before anything can return, so the caller finds a defined kind and an empty name even
    // for null text.
    token->kind = OP_END;
    token->real = 0.0;
    if (name && size > 0)
        name[0] = '\0';
    if (!text)
        return nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        while (isExprSpace(*p))
            p++;
        // From here p stands behind the character in c: two-character operators look at *p,
        // readName finds its first character at p[-1], and readNumber is given p - 1.
        int c = *p++;
        switch (c) {
        case '\0': token->kind = OP_END; return nullptr;
        case '!':
            if (*p == '=') {
                p++;
                token->kind = OP_NOT_EQUAL;
            } else {
                token->kind = OP_NOT;
            }
            return reinterpret_cast<const char*>(p);
        case '"':
        case '\'': {
            const unsigned char* start = p;
            // There is no escape character. The string runs to the next quote of the same sort, so
            // the other sort may stand inside it.
            while (*p && *p != c)
                p++;
            if (!*p) {
                setExprError(-10);
                token->kind = OP_END;
                return nullptr;
            }
            token->kind = OP_STRING;
            // Points into the caller's text without a copy or terminator, so it is valid only as
            // long as that text. The length leaves out both quotes and is 0 for an empty string.
            token->text.start = reinterpret_cast<const char*>(start);
            token->text.length = static_cast<int32_t>(p - start);
            return reinterpret_cast<const char*>(p + 1);
        }
        case '&':
        case '~':
            if (isLetter(*p) || *p == '_')
                return readName(p, token, name, size);
            continue;   // dropped like white space
        case '(': token->kind = OP_OPEN_PAREN; break;
        case ')': token->kind = OP_CLOSE_PAREN; break;
        case '*':
        case 215: token->kind = OP_TIMES; break;
        case '+': token->kind = OP_PLUS; break;
        case ',': token->kind = OP_COMMA; break;
        case '-': token->kind = OP_MINUS; break;
        case '/': token->kind = OP_DIVIDE; break;
        case ';': token->kind = OP_SEMICOLON; break;
        case '=': token->kind = OP_EQUAL; break;
        case '?': token->kind = OP_CONDITIONAL; break;
        case '[': token->kind = OP_INDEX; break;
        case ']': token->kind = OP_CLOSE_BRACKET; break;
        case '^': token->kind = OP_POWER; break;
        case '{': token->kind = OP_OPEN_BRACE; break;
        case '}': token->kind = OP_CLOSE_BRACE; break;
        case ':':
            if (*p == '=') {
                p++;
                token->kind = OP_ASSIGN;
            } else {
                token->kind = OP_COLON;
            }
            break;
        case '<':
            // When neither = nor > follows, the next character is left unread and begins the next
            // token.
            if (*p == '=') {
                p++;
                token->kind = OP_LESS_EQUAL;
            } else if (*p == '>') {
                p++;
                token->kind = OP_NOT_EQUAL;
            } else {
                token->kind = OP_LESS;
            }
            break;
        case '>':
            if (*p == '=') {
                p++;
                token->kind = OP_GREATER_EQUAL;
            } else {
                token->kind = OP_GREATER;
            }
            break;
        case kFractionQuarter:
        case kFractionHalf:
        case kFractionThreeQuarters:
            token->kind = OP_REAL;
            token->real = fractionOf(c);
            break;
        default:
            if (isDigit(c) || c == '.')
                return readNumber(p - 1, token, name, size);
            if (isLetter(c) || c == '_' || c == '@' || c == '`')
                return readName(p, token, name, size);
            // The bad character has been stepped over, so the position returned lies behind it and
            // not null.
            token->kind = OP_BAD_CHAR;
            break;
        }
        return reinterpret_cast<const char*>(p);
    }
}
