/*
 * Checks how a path is split into directory and file name, and how untitled documents are
 * numbered. The split functions are run over a table of separators, drive prefixes and empty or
 * null input, then with buffers exactly large enough and one byte too small. The string form is
 * held to the same names but has no size limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/paths.h"

namespace {

TEST(PathParts, DirectoryAndNameOfAPath)
{
    struct Case {
        const char* path;
        int dirResult;
        const char* directory;
        const char* name;
    } cases[] = {
        {"C:\\games\\hero.chr", 0, "C:\\games", "hero.chr"},
        {"\\name", -1, "", "\\name"},   // the first character is never a separator
        {"/", -1, "", "/"},
        {"C:name", 0, "C:", "name"},     // ':' stays with the directory
        {"C:\\name", 0, "C:", "name"},   // the backslash after a drive does not
        {"a/b\\c/d.txt", 0, "a/b\\c", "d.txt"},
        {"a\\b/c", 0, "a\\b", "c"},
        {"dir\\", 0, "dir", ""},
        {"plain.txt", -1, "", "plain.txt"},
        {"", -1, "", ""},
        {nullptr, -1, "", ""},
    };
    for (const Case& c : cases) {
        const char* label = c.path ? c.path : "(null)";
        // Filled with junk so that an empty expected result proves the buffer was cleared, not
        // left untouched.
        char directory[260] = "junk";
        EXPECT_EQ(getDirectoryPart(c.path, directory, sizeof directory), c.dirResult) << label;
        EXPECT_STREQ(directory, c.directory) << label;
        char name[260] = "junk";
        // Unlike the directory call, this succeeds for every row: without a separator the whole
        // path is the name, and "dir\" or null gives an empty one.
        EXPECT_EQ(getFileNamePart(c.path, name, sizeof name), 0) << label;
        EXPECT_STREQ(name, c.name) << label;
        std::string nameString = "junk";
        getFileNameString(c.path, nameString);
        EXPECT_EQ(nameString, c.name) << label;
    }
}

TEST(PathParts, APartThatDoesNotFitIsRefused)
{
    // "C:\dir" is 6 characters and needs 7 with the terminator; "file.txt" needs 9.
    const char* path = "C:\\dir\\file.txt";
    char out[16];
    // A part that does not fit empties the buffer; it is not cut short.
    EXPECT_EQ(getDirectoryPart(path, out, 6), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(getDirectoryPart(path, out, 7), 0);
    EXPECT_STREQ(out, "C:\\dir");
    EXPECT_EQ(getFileNamePart(path, out, 8), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(getFileNamePart(path, out, 9), 0);
    EXPECT_STREQ(out, "file.txt");

    // The string form has no limit.
    std::string longName(400, 'n');
    std::string name;
    getFileNameString(("C:\\" + longName).c_str(), name);
    EXPECT_EQ(name, longName);
    char small[260];
    EXPECT_EQ(getFileNamePart(("C:\\" + longName).c_str(), small, sizeof small), -1);
}

TEST(UntitledNames, EachCallTakesTheNextNumber)
{
    // The counter is global, so its value is put back at the end for the other tests.
    int saved = untitledCounter;
    untitledCounter = 0;
    std::string names[3];
    for (std::string& name : names)
        makeUntitledName(name);
    // The number is left out while the counter is 0. The next calls use 1 and 2, which leaves the
    // counter at 3.
    EXPECT_EQ(names[0], "Untitled");
    EXPECT_EQ(names[1], "Untitled 1");
    EXPECT_EQ(names[2], "Untitled 2");
    EXPECT_EQ(untitledCounter, 3);
    untitledCounter = saved;
}

}   // namespace
