#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "charsheettesting.h"
#include "items/numtext.h"
#include "model/charlist.h"
#include "model/filevalues.h"
#include "support/dialogseam.h"

namespace {

std::string sheetWith(const char* defines)
{
    return std::string("\"Character Sheet file v. 1\"\ngamesystem Alpha\ndefine\n") + defines +
           "end\ndialog Main 100 80\nend\nend\n";
}

DWORD fakeNow = 1000;
DWORD fakeClock() { return fakeNow; }

// The sandbox with a caller sheet and fighter sheets in two folders; both caches and the
// clock are reset around each test.
struct ValueWorld {
    CharsheetSandbox sandbox;
    char savedDirectory[MAX_PATH];
    Sheet* caller = nullptr;
    ValueWorld()
    {
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        freeFileValueCache();
        setFileValueClock(fakeClock);
        fakeNow = 1000;
        TempFolder& f = sandbox.folder();
        f.write("party\\caller.chr", sheetWith("  var own \"1\"\n"));
        f.write("party\\fighter.chr", sheetWith("  var str \"15\"\n  var name \"\\\"Brom\\\"\"\n"));
        f.write("elsewhere\\fighter.chr", sheetWith("  var str \"9\"\n"));
        caller = openSheetFile(nullptr, f.file("party\\caller.chr").c_str());
        EXPECT_NE(caller, nullptr);
    }
    ~ValueWorld()
    {
        if (caller)
            freeSheet(caller);
        freeFileValueCache();
        setFileValueClock(nullptr);
        setOpenWindowSheetFinder(nullptr);
        SetCurrentDirectoryA(savedDirectory);
    }
    std::string value(Sheet* from, const char* file, const char* expression)
    {
        ExprValue v{};
        EXPECT_EQ(getFileValue(nullptr, from, file, expression, &v), 1);
        return valueText(v);
    }
};

Sheet* liveSheet = nullptr;
std::string livePath;
Sheet* findLive(const char* path) { return lstrcmpiA(path, livePath.c_str()) == 0 ? liveSheet : nullptr; }

}   // namespace

TEST(FileValues, NamesResolveAgainstTheCallerOrTheCurrentDirectory)
{
    ValueWorld w;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str"), "15");   // the caller's folder
    EXPECT_EQ(w.value(w.caller, "", "str"), "0");
    SetCurrentDirectoryA(w.sandbox.folder().file("elsewhere").c_str());
    w.caller->flags |= SHEET_UNTITLED;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str"), "9");   // untitled: the current directory
    EXPECT_EQ(w.value(nullptr, "fighter.chr", "str"), "9");
    w.caller->flags &= ~SHEET_UNTITLED;
    std::string absolute = w.sandbox.folder().file("party\\fighter.chr");
    EXPECT_EQ(w.value(nullptr, absolute.c_str(), "str"), "15");
    EXPECT_EQ(cachedValueFileCount(), 2);
}

TEST(FileValues, EachTextIsComputedOnceAndSheetsCloseAfterThirtySeconds)
{
    ValueWorld w;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str * 2"), "30");
    EXPECT_EQ(cachedValueSheetCount(), 1);
    // Another program changes the file: the cached value and the open sheet still hold.
    w.sandbox.folder().write("party\\fighter.chr", sheetWith("  var str \"20\"\n"));
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str * 2"), "30");
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "STR * 2"), "30");   // another text: from the open sheet

    fakeNow += 30001;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str * 2"), "30");   // cached; the sheets are closed
    EXPECT_EQ(cachedValueSheetCount(), 0);
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str + 0"), "20");   // a new text opens the file again
    EXPECT_EQ(cachedValueSheetCount(), 1);
    fakeNow += 20000;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str"), "20");
    EXPECT_EQ(cachedValueSheetCount(), 1);   // a new value restarts the wait
}

TEST(FileValues, MissingFilesAndFailuresGiveZeroUntilSaved)
{
    ValueWorld w;
    EXPECT_EQ(w.value(w.caller, "later.chr", "str"), "0");
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "(1 +"), "0");   // a failing expression is cached as 0
    w.sandbox.folder().write("party\\later.chr", sheetWith("  var str \"7\"\n"));
    EXPECT_EQ(w.value(w.caller, "later.chr", "str"), "0");

    // Saved by the program: computed again from the saved sheet.
    std::string path = w.sandbox.folder().file("party\\later.chr");
    Sheet* saved = openSheetFile(nullptr, path.c_str());
    ASSERT_NE(saved, nullptr);
    refreshFileValues(nullptr, path.c_str(), saved);
    EXPECT_EQ(w.value(w.caller, "later.chr", "str"), "7");
    refreshFileValues(nullptr, path.c_str(), nullptr);   // no saved sheet: 0
    EXPECT_EQ(w.value(w.caller, "later.chr", "str"), "0");
    freeSheet(saved);
}

TEST(FileValues, SavingForgetsClosedUsers)
{
    ValueWorld w;
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "str"), "15");
    std::string path = w.sandbox.folder().file("party\\fighter.chr");
    Sheet* saved = openSheetFile(nullptr, path.c_str());
    ASSERT_NE(saved, nullptr);
    refreshFileValues(nullptr, path.c_str(), saved);   // the caller is open: recalculated, kept
    EXPECT_EQ(cachedValueFileCount(), 1);
    EXPECT_EQ(cachedValueSheetCount(), 0);   // the saved file's cached copy is dropped
    freeSheet(w.caller);
    w.caller = nullptr;
    refreshFileValues(nullptr, path.c_str(), saved);   // its only user is gone
    EXPECT_EQ(cachedValueFileCount(), 0);
    freeSheet(saved);
}

TEST(FileValues, SheetsInWindowsAreEvaluatedLive)
{
    ValueWorld w;
    std::string path = w.sandbox.folder().file("party\\fighter.chr");
    liveSheet = openSheetFile(nullptr, path.c_str());
    ASSERT_NE(liveSheet, nullptr);
    char full[MAX_PATH];
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    livePath = full;
    setOpenWindowSheetFinder(findLive);
    EXPECT_EQ(w.value(w.caller, "fighter.chr", "name"), "Brom");
    EXPECT_EQ(cachedValueFileCount(), 0);
    EXPECT_EQ(cachedValueSheetCount(), 0);
    setOpenWindowSheetFinder(nullptr);
    freeSheet(liveSheet);
    liveSheet = nullptr;
}
