// The system variables and the short-date format they write dates in.
#include <gtest/gtest.h>

#include <string>

#include "lang/exprapi.h"
#include "model/charsheettesting.h"
#include "model/datafileentry.h"
#include "services/appstate.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/systemvars.h"

namespace {

// Sets the user's short-date pattern for the test and puts the old one back after. The
// pattern is the user's, shared with the shards of this program running beside it: a
// named mutex keeps one of them at a time between setting it and putting it back.
class DatePattern {
public:
    // The mutex is taken before the old pattern is read; the other way round, a pattern set by
    // another running shard could be saved as the user's own. The mutex is created unowned, so the
    // wait is what acquires it.
    explicit DatePattern(const char* pattern) : lock_(CreateMutexA(nullptr, FALSE, "RunewrightTestDatePattern"))
    {
        if (lock_)
            WaitForSingleObject(lock_, 30000);
        // The empty default makes a missing entry read as "", which the destructor turns back into
        // a missing entry.
        GetProfileStringA("intl", "sShortDate", "", saved_, sizeof saved_);
        set(pattern);
    }
    // The old pattern goes back while the mutex is still held, and only then may the next shard go
    // on. An empty saved text is passed as null, which deletes the entry rather than leaving an
    // empty one behind.
    ~DatePattern()
    {
        set(saved_[0] ? saved_ : nullptr);
        if (lock_) {
            ReleaseMutex(lock_);
            CloseHandle(lock_);
        }
    }
    // A copy would restore the pattern and release the mutex a second time.
    DatePattern(const DatePattern&) = delete;
    DatePattern& operator=(const DatePattern&) = delete;
    // Null removes the entry from the profile, which is how a test gets a system without a
    // short-date pattern.
    void set(const char* pattern)
    {
        WriteProfileStringA("intl", "sShortDate", pattern);
        // The pattern is read again only after the settings changed.
        appState.settingsChangedTick++;
    }

private:
    HANDLE lock_;
    char saved_[64];
};

// The size is what the formatter is told, not the size of the real buffer, so it may be smaller
// than 64 but not larger.
std::string shortDate(int month, int day, int year, int size = 64)
{
    char buffer[64];
    formatShortDate(buffer, size, month, day, year);
    return buffer;
}

std::string text(Sheet* sheet, const char* name)
{
    ExprValue value{};
    if (!getSystemVariable(sheet, name, &value))
        return "<none>";
    EXPECT_EQ(value.type, EXPR_STRING) << name;
    return value.text;
}

}   // namespace

TEST(ShortDate, RunsOfLettersBecomeTheDateParts)
{
    // One letter gives the plain number and two pad it: "dd" turns 5 into "05", "d" leaves "5".
    // Upper and lower case mean the same, three y's already give four digits, and a year of 99 is
    // taken as 1999. Other characters, quotes included, are copied through.
    const struct {
        const char* pattern;
        int month, day, year;
        const char* expected;
    } cases[] = {
        {"dd.MM.yyyy", 3, 5, 2024, "05.03.2024"}, {"m/d/yy", 3, 5, 2024, "3/5/24"},
        {"M/D/YYY", 12, 31, 99, "12/31/1999"},    {"yy-mm-dd", 1, 2, 2003, "03-01-02"},
        {"d 'of' m", 7, 4, 1990, "4 'of' 7"},
    };
    for (const auto& c : cases) {
        DatePattern pattern(c.pattern);
        EXPECT_EQ(shortDate(c.month, c.day, c.year), c.expected) << c.pattern;
    }
    {
        DatePattern missing(nullptr);
        EXPECT_EQ(shortDate(3, 5, 2024), "3/5/24");
    }
    // A part that does not fit is left out; the text always ends inside the buffer.
    DatePattern pattern("dd.MM.yyyy");
    // "05.03." takes six of the eight bytes. The year needs four more plus the terminator, so it
    // is dropped whole rather than cut. With a size of 1 there is room for the terminator alone.
    EXPECT_EQ(shortDate(3, 5, 2024, 8), "05.03.");
    EXPECT_EQ(shortDate(3, 5, 2024, 1), "");
}

TEST(SystemVariables, FactsOfTheSheetAndTheProgram)
{
    wireProgram();
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr"));
    ASSERT_TRUE(sheet);
    // Fixes the format for this test, since the expected dates would otherwise depend on the
    // user's settings.
    DatePattern pattern("m/d/yy");
    EXPECT_EQ(text(sheet.get(), "NOTES"), "Reads the glass.");
    EXPECT_EQ(text(sheet.get(), "Notes"), text(sheet.get(), "notes"));
    EXPECT_EQ(text(sheet.get(), "datecreated"), "12/31/99");
    EXPECT_EQ(text(sheet.get(), "gamesystem"), "Glasswater");
    EXPECT_EQ(text(sheet.get(), "sheettype"), "River crew");
    EXPECT_EQ(text(sheet.get(), "filename"), "crew.chr");
    EXPECT_EQ(text(sheet.get(), "ruleset"), "");
    EXPECT_EQ(text(sheet.get(), "detailsrtf"), "");
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(text(sheet.get(), "date"), shortDate(now.wMonth, now.wDay, now.wYear));

    // A creation text that is no date is given as it stands, up to its first line break.
    snprintf(sheet->created, sizeof sheet->created, "Long ago\r\nin spring");
    EXPECT_EQ(text(sheet.get(), "datecreated"), "Long ago");
    // No line break ends this one: all 31 characters have to come back.
    snprintf(sheet->created, sizeof sheet->created, "%s", std::string(31, 'x').c_str());
    EXPECT_EQ(text(sheet.get(), "datecreated"), std::string(31, 'x'));

    EXPECT_EQ(text(sheet.get(), "datasheets"), "");
    recordDataFileName(sheet.get(), "glasswater.cds");
    recordDataFileName(sheet.get(), "extra rules.cds");
    // The names are joined with commas in the order they were recorded, and a blank inside a name
    // is kept.
    EXPECT_EQ(text(sheet.get(), "datasheets"), "glasswater.cds,extra rules.cds");

    // One buffer serves every text: the first value is replaced by the next.
    ExprValue first{}, second{};
    ASSERT_EQ(getSystemVariable(sheet.get(), "gamesystem", &first), 1);
    ASSERT_EQ(getSystemVariable(sheet.get(), "sheettype", &second), 1);
    // The first value is read after the second call on purpose: its pointer now shows the sheet
    // type, not the game system. Callers that need both have to copy the first.
    EXPECT_STREQ(first.text, "River crew");

    const struct {
        const char* name;
        int value;
    } integers[] = {{"charsheetlevel", 3},      {"currentversion", 273}, {"scriptrunning", 0},
                    {"convertingcharacter", 0}, {"blankcharsheet", 0},   {"pagenumber", 0}};
    for (const auto& i : integers) {
        ExprValue value{};
        ASSERT_EQ(getSystemVariable(sheet.get(), i.name, &value), 1) << i.name;
        EXPECT_EQ(value.type, EXPR_INTEGER) << i.name;
        EXPECT_EQ(value.integer, i.value) << i.name;
    }
    char buffer[16];
    EXPECT_EQ(getSystemVariableText(sheet.get(), "CurrentVersion", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "273");
    // An unknown name returns 0 and must not touch the caller's value, so the 42 has to survive.
    ExprValue untouched = makeIntegerValue(42);
    EXPECT_EQ(getSystemVariable(sheet.get(), "nosuchname", &untouched), 0);
    EXPECT_EQ(untouched.integer, 42);
}

namespace {

// Copies the text with its terminator into a movable block, which has to be locked to get at its
// memory. A block put into a sheet's details is freed by whoever replaces it, as the tests below
// do.
HGLOBAL globalText(const std::string& text)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}

// A details window that, told to store its text, puts newer details into the sheet.
Sheet* detailsOwner = nullptr;
LRESULT CALLBACK detailsWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The old block is freed before its handle is overwritten, as the handle is the way to reach
    // it. With no owner set, the command falls through to the default handling.
    if (msg == WM_COMMAND && LOWORD(wParam) == 2302 && detailsOwner) {
        GlobalFree(detailsOwner->details);
        detailsOwner->details = globalText("{\\rtf1\\ansi Typed just now\\par}");
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}   // namespace

TEST(SystemVariables, DetailsAsStoredAsTextAndAsHtml)
{
    wireProgram();
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(text(sheet.get(), "detailstext"), "");
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello\\par}";
    sheet->details = globalText(rtf);
    EXPECT_EQ(text(sheet.get(), "detailsrtf"), rtf);
    // The font table must not show up in the plain text, and \par becomes a line break.
    EXPECT_EQ(text(sheet.get(), "detailstext"), "Hello\r\n");
    EXPECT_NE(text(sheet.get(), "detailshtml").find("Hello</"), std::string::npos);

    // Details that are no RTF give no value.
    GlobalFree(sheet->details);
    // The outer group has no closing brace, so the conversion fails and the variable has no value,
    // unlike the empty text given for a sheet without details.
    sheet->details = globalText("{\\rtf1 never closed");
    EXPECT_EQ(text(sheet.get(), "detailstext"), "<none>");

    // An open details window stores its text before it is read.
    WNDCLASSA wc{};
    wc.lpfnWndProc = detailsWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TestDetailsWindow";
    RegisterClassA(&wc);
    sheet->detailsWindow = CreateWindowA("TestDetailsWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         wc.hInstance, nullptr);
    // The window procedure can reach the sheet through this pointer alone. The sheet still holds
    // the broken details, so getting the new text proves that the window was asked to store before
    // the details were read.
    detailsOwner = sheet.get();
    EXPECT_EQ(text(sheet.get(), "detailstext"), "Typed just now\r\n");
    detailsOwner = nullptr;
    DestroyWindow(sheet->detailsWindow);
    // The sheet must not go on to its release with the handle of a destroyed window.
    sheet->detailsWindow = nullptr;
}

TEST(SystemVariables, ExpressionsOfASheetReadThem)
{
    wireProgram();
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr"));
    ASSERT_TRUE(sheet);
    ExprValue value{};
    // parseExp reports success with 0, the reverse of getSystemVariable's 1. The sheet's level is
    // 3, so the product is 30.
    ASSERT_EQ(parseExp(sheet->symbols, "@charsheetlevel * 10", &value), 0);
    EXPECT_EQ(value.integer, 30);
    ASSERT_EQ(parseExp(sheet->symbols, "@sheettype", &value), 0);
    EXPECT_STREQ(value.text, "River crew");
}
