// setup.exe's command line: tokens and options.
#include <gtest/gtest.h>

#include "setup/commandline.h"

namespace {

using Tokens = std::vector<std::string>;

TEST(SplitCommandLine, QuotesBlanksAndTheEnd)
{
    struct Case {
        const char* text;
        Tokens tokens;
    } cases[] = {
        {"", {""}},
        {"-i \"C:\\My Dir\" -c", {"", "-i", "C:\\My Dir", "-c"}},
        {"'a b'c", {"", "a b", "c"}},
        {"\"a 'b\" 'c \"d'", {"", "a 'b", "c \"d"}},
        {"a\\\"b", {"", "a\\\"b"}},                 // a backslash escapes nothing
        {"\t-c\r\n-i\fx", {"", "-c", "-i", "x"}},   // every kind of white space separates
        {"-c ", {"", "-c"}},
        {"-c  ", {"", "-c", ""}},   // two blanks at the end: one empty token
        {"\"unclosed dir", {"", "unclosed dir"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitCommandLine(c.text), c.tokens);
    }
}

TEST(ParseSetupArguments, OptionsInAnyCaseOthersIgnored)
{
    SetupArguments a = parseSetupArguments(splitCommandLine("/x -C -I \"D:\\My App\" foo -d A:\\"));
    EXPECT_TRUE(a.runningFromCopy);
    EXPECT_EQ(a.installDirectory, "D:\\My App");
    EXPECT_EQ(a.setupDirectory, "A:\\");
    EXPECT_EQ(a.error, "");

    SetupArguments none = parseSetupArguments(splitCommandLine(""));
    EXPECT_FALSE(none.runningFromCopy);
    EXPECT_EQ(none.installDirectory, "");
    EXPECT_EQ(none.setupDirectory, "");
}

TEST(ParseSetupArguments, ADirectoryOptionWithoutItsDirectoryIsAnError)
{
    EXPECT_EQ(parseSetupArguments(splitCommandLine("-c -i")).error, "Missing installation directory.");
    EXPECT_EQ(parseSetupArguments(splitCommandLine("-i x -D")).error, "Missing program directory.");
    // The final empty token of trailing blanks is the directory: no error, and nothing set.
    SetupArguments trailing = parseSetupArguments(splitCommandLine("-i  "));
    EXPECT_EQ(trailing.error, "");
    EXPECT_EQ(trailing.installDirectory, "");
}

}   // namespace
