// The array built-ins called as expression texts: indexed arrays, associative pairs,
// definearray, listdirectory, setvariable and the file probes, with their argument
// errors.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "lang/builtins_array.h"
#include "services/paths.h"
#include "support/filetestutil.h"
#include "tests/lang/builtintestutil.h"
#include "tests/lang/exprtestutil.h"

namespace {

// The elements of an array as "i:10 s:x ...".
std::string elements(SymbolTable* table, const char* name)
{
    Variable* v = findVariable(table, name);
    // A missing or scalar variable gets its own text, so that it cannot be mistaken for an empty
    // array, which gives "".
    if (!v || v->kind != VAR_ARRAY)
        return "<no array>";
    std::string out;
    for (int i = 0; i < v->count; i++)
        out += (i ? " " : "") + showExprValue(v->elements[i]);
    return out;
}

// Both the answer and the array are compared, since a refused call must also leave the elements as
// they were.
struct ArrayCase {
    const char* text;
    const char* expected;
    const char* after;   // the elements of a afterwards
};

TEST(ArrayBuiltins, IndexedArrays)
{
    // Positions count from 1. removeelement and insertelement answer the new count, setelement the
    // position written; a refused position gives -1 from removeelement and 0 from setelement.
    // Writing past the end fills the gap with integer 0: setelement at 5 in an array of three adds
    // a 0 at 4. insertelement treats a position below 1 as the front.
    const ArrayCase cases[] = {
        {"sizeof(a)", "i:3", "i:10 i:20 i:30"},
        {"index(a, '20')", "i:2", "i:10 i:20 i:30"},
        {"index(a, 20.0)", "i:2", "i:10 i:20 i:30"},
        {"index(a, 5)", "i:-1", "i:10 i:20 i:30"},
        {"removeelement(a, 4)", "i:-1", "i:10 i:20 i:30"},
        {"removeelement(a, 0)", "i:-1", "i:10 i:20 i:30"},
        {"removeelement(a, 1)", "i:2", "i:20 i:30"},
        {"setelement(a, 5, 1)", "i:5", "i:10 i:20 i:30 i:0 i:1"},
        {"setelement(a, 0, 1)", "i:0", "i:10 i:20 i:30"},
        {"setelement(a, 65537, 1)", "i:0", "i:10 i:20 i:30"},
        {"setelement(a, 2, 'x')", "i:2", "i:10 s:x i:30"},
        {"addelement(a, 'new')", "i:4", "i:10 i:20 i:30 s:new"},
        {"insertelement(a, 2, 15)", "i:4", "i:10 i:15 i:20 i:30"},
        {"insertelement(a, -3, 5)", "i:4", "i:5 i:10 i:20 i:30"},
        {"insertelement(a, 6, 1)", "i:6", "i:10 i:20 i:30 i:0 i:0 i:1"},
        {"removeallelements(a)", "i:0", ""},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The calls change the array, so each case gets a new table and starts from 10, 20, 30.
        TestTable t;
        ASSERT_NE(defineArray(t, "a[]", "10,20,30"), nullptr);
        EXPECT_EQ(evalExpr(t, c.text), c.expected);
        EXPECT_EQ(elements(t, "a"), c.after);
    }
}

TEST(ArrayBuiltins, TextElementsAndSorting)
{
    TestTable t;
    ASSERT_NE(defineArray(t, "words[]", "'Beta','alpha','Gamma'"), nullptr);
    ASSERT_NE(defineArray(t, "empty[0]", ""), nullptr);
    // Texts must match as a whole, so 'alp' does not find alpha. Removing from an empty array
    // answers 0, not the -1 of a bad position.
    const ExprCase cases[] = {
        // Texts compare without regard to case.
        {"index(words, 'ALPHA')", "i:2"},
        {"index(words, 'alp')", "i:-1"},
        {"removeelement(empty, 1)", "i:0"},
        {"sizeof(empty)", "i:0"},
    };
    runExprCases(t, cases);
    // A stored text is the array's own copy.
    EXPECT_EQ(evalExpr(t, "addelement(words, concat('de', 'lta'))"), "i:4");
    EXPECT_EQ(elements(t, "words"), "s:Beta s:alpha s:Gamma s:delta");
}

TEST(ArrayBuiltins, AssociativePairs)
{
    TestTable t;
    ASSERT_NE(defineArray(t, "a[]", "1,'low',10,'mid',100,'high'"), nullptr);
    ASSERT_NE(defineArray(t, "odd[]", "1,2,3,4,5"), nullptr);
    ASSERT_NE(defineArray(t, "none[0]", ""), nullptr);
    // Elements are read as key, value, key, value. lookup takes the first key that is not below
    // the one asked for, so 5 finds 10 and its 'mid', and past the last key it stays with the last
    // pair. getassoc wants an equal key and answers 0 without one, but the text '100' equals the
    // number 100. In odd, lookup of 2 stops at key 3 and gives 4.
    const ExprCase cases[] = {
        {"lookup(a, 5)", "s:mid"},
        {"lookup(a, 10)", "s:mid"},
        {"lookup(a, 500)", "s:high"},
        {"lookup(a, 0)", "s:low"},
        {"lookup(none, 5)", "i:0"},
        {"getassoc(a, 5)", "i:0"},
        {"getassoc(a, 10)", "s:mid"},
        {"getassoc(a, '100')", "s:high"},
        // The count of an array read as pairs is checked by getassoc and putassoc only.
        {"lookup(odd, 2)", "i:4"},
        {"getassoc(odd, 1)", "e:-34"},
        {"putassoc(odd, 1, 2)", "e:-34"},
    };
    runExprCases(t, cases);
    // The call is repeated so that the error text read next surely belongs to it.
    EXPECT_EQ(evalExpr(t, "putassoc(odd, 1, 2)"), "e:-34");
    EXPECT_NE(lastErrorText().find("Odd number of elements in associative array: odd"), std::string::npos)
        << lastErrorText();
    EXPECT_EQ(elements(t, "odd"), "i:1 i:2 i:3 i:4 i:5");

    // Replacing the value of an existing key keeps the count at 6, while a new key adds two
    // elements at the end and makes it 8.
    EXPECT_EQ(evalExpr(t, "putassoc(a, 10, 'middle')"), "i:6");
    EXPECT_EQ(evalExpr(t, "putassoc(a, 1000, 'top')"), "i:8");
    EXPECT_EQ(elements(t, "a"), "i:1 s:low i:10 s:middle i:100 s:high i:1000 s:top");
}

TEST(ArrayBuiltins, ArgumentsThatAreNoArrays)
{
    TestTable t;
    // Each array function is given something else as its first argument, be it a number, a text or
    // the name x, which this table does not define. All give the same error code.
    const char* calls[] = {
        "sizeof(5)",
        "index('a', 1)",
        "addelement(x, 1)",
        "insertelement(1, 1, 1)",
        "setelement(1, 1, 1)",
        "removeelement('a', 1)",
        "removeallelements(2)",
        "lookup(1, 1)",
        "getassoc(1, 1)",
        "putassoc(1, 1, 1)",
        "listdirectory(1, 'c:', '*')",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_EQ(evalExpr(t, call), "e:-6");
    }
}

TEST(ArrayBuiltins, Definearray)
{
    TestTable t;
    // definearray answers the array itself, so it can stand directly as an argument. Later calls
    // find the same array in any case, and it keeps the spelling of the first one, List.
    EXPECT_EQ(evalExpr(t, "sizeof(definearray('List'))"), "i:0");
    EXPECT_EQ(evalExpr(t, "addelement(definearray('list'), 7)"), "i:1");
    EXPECT_EQ(evalExpr(t, "definearray('LIST')"), "a:List");
    EXPECT_EQ(elements(t, "List"), "i:7");

    ASSERT_NE(defineVariable(t, "x", "1", nullptr, nullptr, nullptr), nullptr);
    // A name already taken by a scalar is an error; the variable is not turned into an array.
    EXPECT_EQ(evalExpr(t, "definearray('x')"), "e:-2");
    EXPECT_EQ(lastErrorText(), "Variable redefined x");
}

TEST(ArrayBuiltins, Setvariable)
{
    TestTable t;
    ASSERT_NE(defineVariable(t, "base", "2", nullptr, nullptr, nullptr), nullptr);
    ASSERT_NE(defineVariable(t, "twice", "base * 2", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(evalExpr(t, "setvariable('base', 5)"), "i:1");
    // twice is defined by a formula over base, so setting base has to show through it: 5 * 2.
    EXPECT_EQ(evalExpr(t, "twice"), "i:10");
    // A missing variable is made first.
    EXPECT_EQ(evalExpr(t, "setvariable('fresh', 'text')"), "i:1");
    EXPECT_EQ(evalExpr(t, "fresh"), "s:text");
    // An array cannot take a scalar value: the answer is 0, not a failure.
    ASSERT_NE(defineArray(t, "arr[]", "1"), nullptr);
    EXPECT_EQ(evalExpr(t, "setvariable('arr', 3)"), "i:0");
    EXPECT_EQ(elements(t, "arr"), "i:1");
}

TEST(ArrayBuiltins, FilesAndFolders)
{
    SettingsSandbox sandbox;
    TempFolder& folder = sandbox.folder();
    folder.write("one.chr", "a");
    folder.write("two.chr", "b");
    folder.write("notes.cst", "c");
    folder.write("skip.txt", "d");
    // This makes a subfolder with a matching file inside. The listings below must not descend into
    // it, so inner.chr never appears.
    folder.write("sub/inner.chr", "e");

    TestTable t;
    ASSERT_NE(defineArray(t, "files[]", "'old'"), nullptr);
    std::string dir = folder.path();
    std::string call = "listdirectory(files, '" + dir + "', '*.chr;*.cst;o*')";
    // *.chr finds two files, *.cst one, and o* finds one.chr a second time, which makes 4. The
    // earlier element 'old' is gone, because the listing replaces the contents.
    EXPECT_EQ(evalExpr(t, call.c_str()), "i:4");
    // Pattern by pattern, duplicates kept; the names only.
    Variable* files = findVariable(t, "files");
    ASSERT_EQ(files->count, 4);
    // The order within one pattern comes from the file system, so both orders are accepted.
    std::string first2 = std::string(files->elements[0].text) + "," + files->elements[1].text;
    EXPECT_TRUE(first2 == "one.chr,two.chr" || first2 == "two.chr,one.chr") << first2;
    EXPECT_STREQ(files->elements[2].text, "notes.cst");
    EXPECT_STREQ(files->elements[3].text, "one.chr");
    call = "listdirectory(files, '" + dir + "', '*')";
    // Four files and the folder sub make 5.
    EXPECT_EQ(evalExpr(t, call.c_str()), "i:5");   // sub is listed, "." and ".." are not
    EXPECT_EQ(evalExpr(t, "listdirectory(files, 5, '*')"), "e:-6");

    std::string quoted = "'" + dir + "'";
    // A file may be given as folder and name or as one full path. A folder, a missing file and an
    // argument that is no text all answer 0; only a wrong number of arguments is an error.
    const std::string cases[][2] = {
        {"fileexists(" + quoted + ", 'one.chr')", "i:1"},
        {"fileexists('" + folder.file("two.chr") + "')", "i:1"},
        {"fileexists(" + quoted + ")", "i:0"},
        {"fileexists(" + quoted + ", 'sub')", "i:0"},
        {"fileexists(" + quoted + ", 'missing.chr')", "i:0"},
        {"fileexists('C:\\')", "i:0"},
        {"fileexists(5)", "i:0"},
        {"fileexists('a', 'b', 'c')", "e:-7"},
        {"filetimestamp(" + quoted + ", 'missing.chr')", "i:0"},
        {"filetimestamp(1)", "i:0"},
        {"filetimestamp('a', 'b', 'c')", "e:-7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(evalExpr(t, c[0].c_str()), c[1]);
    }

    // Seconds since 1970 of the file's last write, as text.
    HANDLE file = CreateFileA(folder.file("one.chr").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // FILETIME counts units of 100 nanoseconds from 1601. The first number is the distance to
    // 1970, and to it are added 1000000000 seconds of 10000000 units each, so the built-in should
    // answer exactly 1000000000.
    ULONGLONG ticks = 116444736000000000ULL + 1000000000ULL * 10000000ULL;
    FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    // The handle was opened without sharing, so it is closed before the built-in looks at the
    // file.
    CloseHandle(file);
    call = "filetimestamp(" + quoted + ", 'one.chr')";
    EXPECT_EQ(evalExpr(t, call.c_str()), "s:1000000000");

    sourceDirectory = "C:\\games\\Rune wright";
    // Backslashes come back as forward slashes, and the space in the folder name is kept.
    EXPECT_EQ(evalExpr(t, "getsourcedir(0)"), "s:C:/games/Rune wright");
}

}   // namespace
