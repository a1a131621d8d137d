#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/keywords.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "scripttestutil.h"
#include "support/dialogseam.h"

namespace {

struct Token {
    int code;
    std::string text;
};

// Every token of the text up to the end.
std::vector<Token> tokens(const char* text, int capacity = 256)
{
    std::vector<Token> out;
    std::vector<char> buffer(capacity);
    const char* pos = text;
    for (;;) {
        int code;
        pos = readToken(pos, buffer.data(), capacity, &code);
        if (!pos) {
            out.push_back({-1, "<error>"});
            return out;
        }
        if (code == TOKEN_END_OF_TEXT)
            return out;
        out.push_back({code, buffer.data()});
    }
}

std::string joined(const std::vector<Token>& list)
{
    std::string s;
    for (const Token& t : list)
        s += (s.empty() ? "" : "|") + t.text;
    return s;
}

struct PositionReset {
    PositionReset()
    {
        scriptPosition = ScriptPosition{};
        scriptPosition.line = 1;
    }
    ~PositionReset() { scriptPosition = ScriptPosition{}; }
};

TEST(ScriptCommands, TableHas127SortedRowsWithTwoSharedCodes)
{
    std::vector<std::string> words;
    std::vector<int> codes;
    for (int code = TOKEN_END_OF_TEXT + 1; code < SCRIPT_TOKEN_LIMIT; code++) {
        const char* word = scriptCommandWord(code);
        ASSERT_NE(word, nullptr) << code;
        EXPECT_EQ(lookupScriptCommand(word), code) << word;
        codes.push_back(code);
    }
    EXPECT_EQ(codes.size(), 125u);
    EXPECT_EQ(lookupScriptCommand("fail"), lookupScriptCommand("error"));
    EXPECT_EQ(lookupScriptCommand("warning"), lookupScriptCommand("warn"));
    EXPECT_EQ(lookupScriptCommand("ENDIF"), CMD_ENDIF);
    EXPECT_EQ(lookupScriptCommand("showreq"), CMD_SHOWREQ);
    EXPECT_EQ(lookupScriptCommand("endifx"), TOKEN_WORD);
    EXPECT_EQ(lookupScriptCommand("Sword"), TOKEN_WORD);
}

// The hashed command search against a plain search of every row: each word in other
// letter cases, cut short, lengthened and with a letter changed.
TEST(ScriptCommands, SearchAgreesWithEveryRowInEveryCase)
{
    std::vector<std::pair<std::string, int>> rows = {{"fail", CMD_FAIL}, {"warning", CMD_WARNING}};
    for (int code = TOKEN_END_OF_TEXT + 1; code < SCRIPT_TOKEN_LIMIT; code++)
        rows.emplace_back(scriptCommandWord(code), code);
    auto reference = [&](const std::string& word) {
        for (const auto& [name, code] : rows)
            if (_stricmp(name.c_str(), word.c_str()) == 0)
                return code;
        return static_cast<int>(TOKEN_WORD);
    };
    for (const auto& [name, code] : rows) {
        std::string upper = name, mixed = name;
        for (size_t i = 0; i < name.size(); i++) {
            upper[i] = static_cast<char>(toupper(name[i]));
            if (i % 2)
                mixed[i] = upper[i];
        }
        const std::string variants[] = {name,       upper,
                                        mixed,      name.substr(0, name.size() - 1),
                                        name + "x", "z" + name.substr(1),
                                        name + "_", name + "1"};
        for (const std::string& v : variants) {
            SCOPED_TRACE(v);
            EXPECT_EQ(lookupScriptCommand(v.c_str()), reference(v));
        }
    }
    EXPECT_EQ(lookupScriptCommand(""), TOKEN_WORD);
    EXPECT_EQ(lookupScriptCommand("i"), TOKEN_WORD);
}

TEST(ScriptTokens, PunctuationWordsAndComments)
{
    PositionReset reset;
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a==b", "a|=|=|b"},
        {"x;#c\r\ny", "x|;|y"},
        {"f(a,b){c}~", "f|(|a|,|b|)|{|c|}|~"},
        {"abc~", "abc|~"},
        {"ab~ x", "ab~|x"},
        {"$*~hp", "$*~hp"},
        {"$@~x=1", "$@~x|=|1"},
        {"a#b", "a"},
        {"\"# not a comment\"", "# not a comment"},
        {"'single' \"double\"", "single|double"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(joined(tokens(c.text)), c.expected);
    }
    auto list = tokens("a==b");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].code, TOKEN_EQUALS);
    EXPECT_EQ(list[2].code, TOKEN_EQUALS);
    EXPECT_EQ(tokens("abc~")[1].code, TOKEN_TILDE);
    EXPECT_EQ(tokens("if")[0].code, CMD_IF);
    EXPECT_EQ(tokens("\"if\"")[0].code, TOKEN_WORD);
}

TEST(ScriptTokens, BlanksAndCommentsOnlyGiveEndOfTextAtTheNul)
{
    PositionReset reset;
    const char* text = "  # one\r\n\t# two\n\n   ";
    char buffer[16];
    int code;
    const char* pos = readToken(text, buffer, sizeof buffer, &code);
    EXPECT_EQ(code, TOKEN_END_OF_TEXT);
    EXPECT_EQ(pos, text + strlen(text));
    EXPECT_EQ(scriptPosition.line, 4);
}

TEST(ScriptTokens, StringEscapesAndLineContinuation)
{
    PositionReset reset;
    auto list = tokens("\"say \\\"hi\\\"\" 'a\\nb' \"one\\\r\ntwo\" next");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].text, "say \\\"hi\\\"");
    EXPECT_EQ(list[1].text, "a\r\nb");
    EXPECT_EQ(list[2].text, "onetwo");
    EXPECT_EQ(scriptPosition.line, 2);
}

TEST(ScriptTokens, CurrentItemNameReplacesDollarN)
{
    PositionReset reset;
    Item* item = newItem(ITEM_ORDINARY);
    dupOptionalText(&item->name, "Sword");
    scriptPosition.item = item;
    EXPECT_EQ(joined(tokens("\"Total: $n\" $name $N x$n")), "Total: Sword|$name|Sword|x$n");
    scriptPosition.item = nullptr;
    EXPECT_EQ(joined(tokens("\"Total: $n\"")), "Total: $n");
    freeItem(item, 1);
}

TEST(ScriptTokens, LengthLimits)
{
    PositionReset reset;
    {
        // capacity - 1 characters fit.
        EXPECT_EQ(joined(tokens("abcdefg", 8)), "abcdefg");
        EXPECT_EQ(joined(tokens("\"abcdefg\"", 8)), "abcdefg");
    }
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"abcdefgh", "Value too long"},
        {"\"abcdefgh\"", "String too long"},
        {"\"abc", "No terminator on string"},
        {"x \"abc\r\ndef\"", "Unterminated string (\"abc)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        auto list = tokens(c.text, 8);
        EXPECT_EQ(list.back().code, -1);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
        EXPECT_EQ(seam.messages()[0].title, "Script Error");
    }
    DialogSeam seam;
    seam.expectMessage("Internal error: null pointer in readToken.").press(IDOK);
    char buffer[8];
    int code;
    EXPECT_EQ(readToken(nullptr, buffer, sizeof buffer, &code), nullptr);
}

TEST(ScriptScan, ToTerminatorKeepsQuotedTerminatorsAndTrims)
{
    PositionReset reset;
    char buffer[64];
    char found = 0;
    const char* text = "  x = \"a;b\" + 'c;d'   ;rest";
    const char* pos = scanToTerminator(text, buffer, sizeof buffer, ";", &found);
    ASSERT_NE(pos, nullptr);
    EXPECT_STREQ(buffer, "x = \"a;b\" + 'c;d'");
    EXPECT_EQ(found, ';');
    EXPECT_STREQ(pos, "rest");

    const char* lines = "a\r\nb,";
    pos = scanToTerminator(lines, buffer, sizeof buffer, ",;", &found);
    EXPECT_STREQ(buffer, "a b");
    EXPECT_EQ(found, ',');
    EXPECT_EQ(scriptPosition.line, 2);

    pos = scanToTerminator("\"x\\ny\";", buffer, sizeof buffer, ";");
    EXPECT_STREQ(buffer, "\"x\r\ny\"");
}

TEST(ScriptScan, ToTerminatorErrors)
{
    PositionReset reset;
    struct Case {
        const char* text;
        int capacity;
        const char* message;
    } cases[] = {
        {"abc", 64, "Premature end found scanning for statement end"},
        {"abcdefgh;", 5, "Buffer filled while scanning"},
        {"\"abc\r\n\";", 64, "Unterminated string"},
        {"\"abc", 64, "Unterminated string."},
        {"\"ab\\", 64, "Unterminated string."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        std::vector<char> buffer(c.capacity);
        EXPECT_EQ(scanToTerminator(c.text, buffer.data(), c.capacity, ";"), nullptr);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
    }
}

TEST(ScriptScan, ParenExpression)
{
    PositionReset reset;
    char buffer[16];
    const char* pos = readParenExpression("  (a(b)c) d", buffer, sizeof buffer);
    ASSERT_NE(pos, nullptr);
    EXPECT_STREQ(buffer, "a(b)c");
    EXPECT_STREQ(pos, " d");
    // Quotes are not special: the parenthesis inside the string counts.
    EXPECT_NE(readParenExpression("(\")\")", buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "\"");

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x < 1)", "Missing '('"},
        {"(x < 1\r\n)", "Missing ')' on if/for"},
        {"(0123456789abcdefg)", "Expression too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(readParenExpression(c.text, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
}

// Skips the construct the first token of the text begins; the rest of the text.
std::string skipFirst(const char* text)
{
    char buffer[128];
    int code;
    const char* pos = readToken(text, buffer, sizeof buffer, &code);
    if (!pos)
        return "<error>";
    pos = skipStatement(pos, code, buffer, sizeof buffer);
    return pos ? skipScriptSpace(pos) : "<error>";
}

TEST(ScriptSkip, ConstructsEndWhereTheyShould)
{
    PositionReset reset;
    struct Case {
        const char* text;
        const char* rest;
    } cases[] = {
        {"if (a) x = 1; else endif NEXT", "NEXT"},
        {"if (a) elseif (b) else x = 2; endif NEXT", "NEXT"},
        {"if (a) if (b) y = 1; endif x = 1; endif NEXT", "NEXT"},
        {"for (i = 1; i < 3; i = i + 1) x = x + 1; endfor NEXT", "NEXT"},
        {"while (a) if (b) else endif endwhile NEXT", "NEXT"},
        {"x = number + 1; NEXT", "NEXT"},
        {"f(1, \"a;b\"); NEXT", "NEXT"},
        // Only double quotes protect a semicolon here.
        {"add Skills.Riding \"x;y\" 'q;' ; NEXT", ";' ; NEXT"},
        {"switch (x) 1, max(1, 2) ~ a = 1; end default ~ end endswitch NEXT", "NEXT"},
        {"list Skills Riding ~ add Skills.Riding; end destination Foo skip; endlist NEXT", "NEXT"},
        {"options Fast ~ end endoptions NEXT", "NEXT"},
        {"item Skills.Riding x = 1; enditem NEXT", "NEXT"},
        {"context Stats y = 2; endcontext NEXT", "NEXT"},
        {"menuitem \"Roll\" { roll(); } NEXT", "NEXT"},
        {"submenu \"Dice\"; menuitem \"d6\" { x; } submenu \"More\"; endsubmenu endsubmenu NEXT", "NEXT"},
        {"title \"A title\" NEXT", "NEXT"},
        {"notes NEXT", "NEXT"},
        {"showprogress \"a\", b; NEXT", "NEXT"},
        {"dialog result, \"Title\"; button \"OK\", 1; end NEXT", "NEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(skipFirst(c.text), c.rest);
    }
}

TEST(ScriptSkip, Errors)
{
    PositionReset reset;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x = ~y; NEXT", "Keyword \"~\" found; expecting semicolon"},
        {"x = endfor; NEXT", "Keyword \"endfor\" found; expecting semicolon"},
        {"if (a) x = 1;", "Error in if -- endif may be missing."},
        {"endwhile", "Unmatched endwhile found"},
        {"list Skills Riding ~ end", "Missing endlist"},
        {"options Fast ~ end", "Missing endoptions"},
        {"switch (x) 1 ~ end", "Missing endswitch"},
        {"list Skills Riding x = 1;", "Missing end after ~ (started around line 1)"},
        {"for (i = 1; i; i = 0) x = 1;", "Premature end of script"},
        {"menuitem \"Roll\"; { }", "Never found body of menuitem -- no '{' found."},
        {"submenu \"Dice\"; foo endsubmenu", "Expected submenu; found 'foo'."},
        {"add Skills.Riding", "Premature end of command."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(skipFirst(c.text), "<error>");
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
    }
    // A subroutine inside a skipped block is reported but the skip goes on.
    DialogSeam seam;
    seam.expectMessage("Subroutine may not be define here.").press(IDOK);
    EXPECT_EQ(skipFirst("if (0) sub endif NEXT"), "NEXT");
}

// Nesting from a file never overflows the stack: past what the stack holds, the skip
// stops with an error.
TEST(ScriptSkip, NestingTooDeepForTheStackIsAnError)
{
    PositionReset reset;
    std::string text;
    for (int i = 0; i < 100000; i++)
        text += "switch (x) 1 ~ ";
    DialogSeam seam;
    seam.expectMessage("Statements nested too deeply").press(IDOK);
    EXPECT_EQ(skipFirst(text.c_str()), "<error>");
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].text, "Statements nested too deeply");
}

TEST(ScriptSkip, BranchEnds)
{
    PositionReset reset;
    char buffer[64];
    int code;
    const char* text = "x = 1; while (a) endwhile";
    const char* pos = skipToBranchEnd(text, buffer, sizeof buffer, &code);
    EXPECT_EQ(code, TOKEN_END_OF_TEXT);
    EXPECT_EQ(pos, text + strlen(text));
    pos = skipToBranchEnd("if (a) else endif y = 2; elseif (b)", buffer, sizeof buffer, &code);
    EXPECT_EQ(code, CMD_ELSEIF);
    pos = skipToBranchEnd("x; endif", buffer, sizeof buffer, &code);
    EXPECT_EQ(code, CMD_ENDIF);
    EXPECT_STREQ(pos, "");
}

}   // namespace
