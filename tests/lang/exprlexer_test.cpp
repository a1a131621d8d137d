// The expression lexer, the keyword table and the table of built-in names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lang/builtins.h"
#include "lang/bytecode.h"
#include "lang/exprerror.h"
#include "lang/exprlexer.h"

namespace {

// Every token of a text as "kind" or "kind:value" (names, numbers and strings with
// their text), until the lexer returns null: "end" at the end of the text, "null" for
// a token it could not finish.
std::vector<std::string> tokens(const char* text, int nameSize = 65)
{
    std::vector<std::string> out;
    const char* p = text;
    std::vector<char> name(static_cast<size_t>(nameSize));
    // A lexer that stopped advancing would loop here for ever; after 100 tokens the helper reports
    // a failure instead.
    for (int guard = 0; guard < 100; guard++) {
        ExpToken t{};
        const char* next = readExpToken(p, &t, name.data(), nameSize);
        if (!next) {
            // readExpToken returns null both at the end and on a broken token, so the rest of the
            // text decides. For 'abc the quote is still there and the answer is "null"; after
            // blanks alone nothing is left and it is "end".
            const char* rest = p;
            while (isExprSpace(static_cast<unsigned char>(*rest)))
                rest++;
            out.push_back(*rest ? "null" : "end");
            return out;
        }
        std::string s = std::to_string(t.kind);
        switch (t.kind) {
        case OP_INTEGER: s += ":" + std::to_string(t.integer); break;
        case OP_REAL: {
            char buf[64];
            // %g keeps six significant digits, which is why 4294967297 is expected as 4.29497e+09.
            snprintf(buf, sizeof buf, ":%g", t.real);
            s += buf;
            break;
        }
        // The token points into the source and has no terminator of its own, so the length has to
        // limit the copy.
        case OP_STRING: s += ":" + std::string(t.text.start, static_cast<size_t>(t.text.length)); break;
        case OP_NAME: s += ":" + std::string(name.data()); break;
        default: break;
        }
        out.push_back(s);
        p = next;
    }
    ADD_FAILURE() << "no end of text in " << text;
    return out;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : " ") + p;
    return s;
}

TEST(ExprLexer, TokensOfTexts)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A percent sign directly after the digits divides by 100 and a fraction character adds to the
    // number, so 3%\xBD is (3 + 0.5) / 100 = 0.035. After a name or a fraction, % is a token of
    // its own, 9, the kind $ gets too. In 1.2.3 the second point and its digits are dropped. A
    // doubled quote does not escape: 'it''s' gives two strings. In the Hit Points case the first
    // backquote is an ordinary character, so the blank ends the name and the last backquote opens
    // a run that is never closed.
    const Case cases[] = {
        {"a<>b", "29:a 34 29:b end"},
        {"a!=b", "29:a 34 29:b end"},
        {"a <> b", "29:a 34 29:b end"},
        {"!a", "40 29:a end"},
        {"x%", "29:x 9 end"},
        {"50%", "21:0.5 end"},
        {"12.5%", "21:0.125 end"},
        {"3%\xBD", "21:0.035 end"},
        {"2\xBD", "21:2.5 end"},
        {"3\xBD%", "21:3.5 9 end"},
        {"\xBD", "21:0.5 end"},
        {"3 \xBD", "8:3 21:0.5 end"},
        {"\xBC \xBE", "21:0.25 21:0.75 end"},
        {"1.2.3", "21:1.2 end"},
        {".5", "21:0.5 end"},
        {". 1.", "21:0 21:1 end"},
        {"~Strength &Strength", "29:~Strength 29:&Strength end"},
        {"~ 5", "8:5 end"},
        {"& x", "29:x end"},
        {"@level_2", "29:@level_2 end"},
        {"HP`Max Value`", "29:HPMax Value end"},
        {"`Hit Points`", "29:`Hit null"},
        {"AND And and andy", "38 38 38 29:andy end"},
        {"Or MOD If Else ElseIf EndIf Return Local While EndWhile Not", "39 41 47 49 48 50 46 45 57 58 40 end"},
        {"'it''s'", "25:it 25:s end"},
        {"\"a'b\"", "25:a'b end"},
        {"( ) * \xD7 + , - / ; = ? [ ] ^ { } : := < <= > >=",
         "12 13 3 3 2 14 1 4 53 20 23 31 32 22 43 44 24 26 16 17 18 19 end"},
        {"$", "9 end"},
        {"'abc", "null"},
        {"\x80", "9 end"},
        {"", "end"},
        {" \t\r\n\v\f", "end"},
        {"2147483647", "8:2147483647 end"},
        {"4294967297", "21:4.29497e+09 end"},
        {"abc12 _x", "29:abc12 29:_x end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(joined(tokens(c.text)), c.expected);
    }
}

TEST(ExprLexer, UnclosedStringIsIllFormed)
{
    // Cleared first, so that the code found afterwards was set by this call.
    lastExprError = 0;
    ExpToken t{};
    char name[65];
    EXPECT_EQ(readExpToken("'abc", &t, name, sizeof name), nullptr);
    EXPECT_EQ(lastExprError, -10);
    // An unclosed backquoted run has no code of its own.
    lastExprError = 0;
    // Only the null result tells the caller of this failure, since the error stays 0.
    EXPECT_EQ(readExpToken("ab`cd", &t, name, sizeof name), nullptr);
    EXPECT_EQ(lastExprError, 0);
    // A leading backquote is a plain character of the name.
    EXPECT_NE(readExpToken("`abc", &t, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "`abc");
}

TEST(ExprLexer, StringPointsIntoTheSource)
{
    const char* text = "  'Sword of Fire' + 1";
    ExpToken t{};
    char name[65];
    const char* next = readExpToken(text, &t, name, sizeof name);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(t.kind, OP_STRING);
    // Two blanks and the opening quote come before the text, hence 3; the length leaves out both
    // quotes.
    EXPECT_EQ(t.text.start, text + 3);
    EXPECT_EQ(t.text.length, 13);
    EXPECT_STREQ(next, " + 1");
}

TEST(ExprLexer, LongNamesAreCut)
{
    std::string seventy(70, 'q');
    std::string text = seventy + "+1";
    ExpToken t{};
    char name[65];
    const char* next = readExpToken(text.c_str(), &t, name, sizeof name);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(t.kind, OP_NAME);
    EXPECT_EQ(std::string(name), std::string(64, 'q'));
    // The characters that did not fit are skipped and do not come back as a second name, so
    // reading goes on at the plus sign.
    EXPECT_EQ(*next, '+');

    // A larger buffer keeps 65 characters at most.
    char big[200];
    readExpToken(text.c_str(), &t, big, sizeof big);
    EXPECT_EQ(strlen(big), 65u);

    // A small buffer cuts further; the keyword test sees what was kept.
    char small[4];
    next = readExpToken("while", &t, small, sizeof small);
    EXPECT_STREQ(small, "whi");
    EXPECT_EQ(t.kind, OP_NAME);
}

TEST(ExprLexer, LongNumbersAreCutInTheBufferOnly)
{
    ExpToken t{};
    char small[4];
    const char* next = readExpToken("123456+", &t, small, sizeof small);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(t.kind, OP_INTEGER);
    // The value comes from all the digits in the source, not from the three kept in the buffer.
    EXPECT_EQ(t.integer, 123456);
    EXPECT_STREQ(small, "123");
    EXPECT_EQ(*next, '+');
}

TEST(ExprLexer, KeywordLookup)
{
    EXPECT_EQ(findKeyword("ENDWHILE"), OP_ENDWHILE);
    EXPECT_EQ(findKeyword("elseif"), OP_ELSEIF);
    // Zero is the answer for a word that is no keyword, here one a letter short of elseif.
    EXPECT_EQ(findKeyword("elsif"), 0);
    EXPECT_EQ(findKeyword(""), 0);
}

TEST(BuiltinTable, SortedCompleteAndFoundInAnyCase)
{
    const BuiltinRow* rows = builtinTable();
    std::set<int> ids;
    int perClass[64] = {};
    for (int i = 0; i < kBuiltinCount; i++) {
        SCOPED_TRACE(rows[i].name);
        if (i > 0) {
            std::string a = rows[i - 1].name, b = rows[i].name;
            for (char& c : a)
                c = static_cast<char>(tolower(c));
            for (char& c : b)
                c = static_cast<char>(tolower(c));
            // Strict order on the lower-cased names also rules out two rows whose names differ
            // only in case.
            EXPECT_LT(a, b);
        }
        ids.insert(rows[i].id);
        perClass[rows[i].callClass]++;
        EXPECT_EQ(findBuiltin(rows[i].name), &rows[i]);
        std::string upper = rows[i].name;
        for (char& c : upper)
            c = static_cast<char>(toupper(c));
        EXPECT_EQ(findBuiltin(upper.c_str()), &rows[i]);
        EXPECT_EQ(findBuiltinById(rows[i].id), &rows[i]);
        EXPECT_TRUE(isReservedWord(upper.c_str()));
        // Near misses are not built-ins.
        std::string longer = std::string(rows[i].name) + "x";
        EXPECT_EQ(findBuiltin(longer.c_str()), nullptr);
        // The hashed reserved-word check agrees with the table and the keywords.
        std::string shorter = std::string(rows[i].name).substr(0, std::strlen(rows[i].name) - 1);
        // A shortened name can happen to be a reserved word itself, so the result is compared with
        // both lookups and not simply expected to be false.
        for (const std::string& miss : {longer, shorter, std::string(rows[i].name) + "\xC4"})
            EXPECT_EQ(isReservedWord(miss.c_str()),
                      findBuiltin(miss.c_str()) != nullptr || findKeyword(miss.c_str()) != 0)
                << miss;
    }
    // 91 different ids from 0 to 90 leave no gap, and the class counts below add up to the same 91
    // (33 + 23 + 10 + 23 + 2).
    EXPECT_EQ(ids.size(), 91u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 90);
    EXPECT_EQ(perClass[OP_BUILTIN1], 33);
    EXPECT_EQ(perClass[OP_BUILTIN2], 23);
    EXPECT_EQ(perClass[OP_BUILTIN3], 10);
    EXPECT_EQ(perClass[OP_BUILTINN], 23);
    EXPECT_EQ(perClass[OP_BUILTIN4], 2);
}

TEST(BuiltinTable, SpotChecks)
{
    struct Case {
        const char* name;
        int id;
        int callClass;
    };
    // Class and id are what the bytecode of a call holds, in that order: abs compiles to 6 22 and
    // countitems to 55 18.
    const Case cases[] = {
        {"REPLACESTRING", 35, 33},
        {"Replacestring", 35, 33},
        {"replaceString", 35, 33},
        {"countitems", 18, 55},
        {"totalitems", 49, 55},
        {"concat", 20, 37},
        {"abs", 22, 6},
        {"index", 9, 5},
        {"sublistpresent", 90, 5},
        {"isnumber", 86, 6},
        {"filetimestamp", 87, 37},
        {"log10", 15, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinRow* row = findBuiltin(c.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->callClass, c.callClass);
    }
    EXPECT_EQ(findBuiltin("strength"), nullptr);
    // Ids just outside 0 to 90 have to give null, not a row beyond the table.
    EXPECT_EQ(findBuiltinById(91), nullptr);
    EXPECT_EQ(findBuiltinById(-1), nullptr);
}

TEST(BuiltinTable, ReservedWords)
{
    for (const char* word : {"and", "OR", "mod", "If", "else", "elseif", "endif", "return", "local", "while",
                             "endwhile", "NOT", "abs", "Max"})
        EXPECT_TRUE(isReservedWord(word)) << word;
    // andy and maximum begin with reserved words, and ab s is abs with a blank in it; only a whole
    // word counts.
    for (const char* word : {"Strength", "andy", "maximum", "", "ab s"})
        EXPECT_FALSE(isReservedWord(word)) << word;
    // Null is accepted and is no reserved word.
    EXPECT_FALSE(isReservedWord(nullptr));
}

}   // namespace
