/*
 * Runs external converter programs through the running application: reading their descriptions,
 * choosing one for a file, starting it and opening what it produced as a sheet. The fixture fills
 * the source folder before start-up with one helper executable under two names and a description
 * for each. Environment variables then tell the helper what to write, how long to sleep and which
 * exit code to return, so they have to be set before the file is opened. The tests judge a run by
 * the sheet window, the messages caught by DialogSeam and the temp folder, where no converter file
 * may remain.
 */
#include <windows.h>
#include <malloc.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/converters.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "programfixture.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "windows/conversion/externalconverter.h"
#include "windows/frame/ddeserver.h"
#include "windows/frame/frame.h"
#include "windows/frame/openfile.h"
#include "windows/frame/recentfiles.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// Builds the text of a .csx description. An empty argument leaves its key in place with no value,
// which is how the table of refused descriptions makes its incomplete ones.
std::string description(const char* extension, const char* application, const char* gameSystem = "Glasswater",
                        const char* text = "Other crews", const char* script = "")
{
    return std::string("[Conversion]\r\nGameSystem=") + gameSystem + "\r\nExtension=" + extension +
           "\r\nTemplate=crew.cst\r\nApplication=" + application + "\r\nDescription=" + text + "\r\nScript=" + script +
           "\r\n";
}

// The files a folder holds whose names begin with the prefix.
int filesStartingWith(const std::string& folder, const char* prefix)
{
    int count = 0;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(joinPath(folder, std::string(prefix) + "*").c_str(), &data);
    // The search also fails when nothing matches, so a folder without such files counts as 0.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    // FindFirstFileA has already delivered the first match, so counting comes before asking for
    // the next. With two matches the count goes to 1, then 2, and then the failing FindNextFileA
    // ends the loop.
    do
        count++;
    while (FindNextFileA(search, &data));
    FindClose(search);
    return count;
}

// A null value removes the variable, which the helper can tell from an empty one: the failure
// table uses null for no error file and "" for an empty error file.
void setFake(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

// Whether a process of that executable name runs.
bool programRunning(const char* exeName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    // The step expression still runs after a match, so found is kept apart from the entry, which
    // may by then describe the next process.
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        found = lstrcmpiA(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

class Converters : public RunningProgram {
protected:
    // Everything here has to exist before the program reads its descriptions at start-up. A test
    // that adds a description later must call loadConverters or unloadAllDataSheets for it to
    // count.
    void prepareSource() override
    {
        CopyFileA(joinPath(binaryDir(), "fakeconverter.exe").c_str(), sourceFile("Glasswater\\fakeconv.exe").c_str(),
                  FALSE);
        // A name of this process's own, so that the converters other test processes run
        // meanwhile are not taken for this one's.
        CopyFileA(joinPath(binaryDir(), "fakeconverter.exe").c_str(), sourceFile("Glasswater\\" + ownConverter).c_str(),
                  FALSE);
        sandbox.folder().write("Glasswater\\crews.csx", description("*.xyz", "fakeconv.exe"));
        sandbox.folder().write("Glasswater\\slow.csx",
                               description("*.slw", ownConverter.c_str(), "Glasswater", "Slow"));
        // CopyFileA creates no folders, so this one comes before the input file. The input is a
        // real sheet under a foreign extension, so a plain copy of it is already valid converter
        // output.
        CreateDirectoryA(sourceFile("Other Crews").c_str(), nullptr);
        CopyFileA(sourceFile("Glasswater\\oskar-reedmarsh.chr").c_str(), inputPath().c_str(), FALSE);
        for (const char* name : {"RW_FAKE_ARGS", "RW_FAKE_SLEEP", "RW_FAKE_OUTPUT", "RW_FAKE_ERROR", "RW_FAKE_EXIT"})
            setFake(name, nullptr);
    }
    // The variables belong to the test process, not to the fixture, so values left set would steer
    // the converters of later tests in the same process.
    void TearDown() override
    {
        for (const char* name : {"RW_FAKE_ARGS", "RW_FAKE_SLEEP", "RW_FAKE_OUTPUT", "RW_FAKE_ERROR", "RW_FAKE_EXIT"})
            setFake(name, nullptr);
        RunningProgram::TearDown();
    }
    std::string inputPath() { return sourceFile("Other Crews\\foo.xyz"); }
    // The same file for the converter of this process's own name.
    std::string slowInputPath()
    {
        // The extension decides the converter: foo.slw matches *.slw in slow.csx and so runs
        // ownConverter, while foo.xyz runs fakeconv.exe.
        CopyFileA(inputPath().c_str(), sourceFile("Other Crews\\foo.slw").c_str(), FALSE);
        return sourceFile("Other Crews\\foo.slw");
    }
    // In process 4242 this is conv4242.exe. As a member initializer it is ready before
    // prepareSource uses it for the copy and the description.
    const std::string ownConverter = "conv" + std::to_string(GetCurrentProcessId()) + ".exe";
    std::string tempFolder() { return sourceFile("temp"); }
    // The prefixes are those of the two temporary paths handed to a converter, so 0 means that
    // both files are gone.
    int tempFiles() { return filesStartingWith(tempFolder(), "qv") + filesStartingWith(tempFolder(), "er"); }
};

TEST_F(Converters, DescriptionsAreReadFromEverySearchDirectoryAtStartUp)
{
    ASSERT_EQ(converters.size(), 2u);
    // A bare file name is enough, because the choice rests on the extension and the file need not
    // exist.
    const ConverterInfo* crews = findConverterForFile("crew.xyz");
    ASSERT_NE(crews, nullptr);
    EXPECT_EQ(crews->gameSystem, "Glasswater");
    EXPECT_EQ(crews->extension, "*.xyz");
    EXPECT_EQ(crews->templateName, "crew.cst");
    EXPECT_EQ(crews->application, "fakeconv.exe");
    EXPECT_EQ(crews->description, "Other crews");
    EXPECT_EQ(crews->script, "");

    // Unload All Data Sheets reads them again, new ones too.
    CopyFileA(sourceFile("Glasswater\\fakeconv.exe").c_str(), sourceFile("second.exe").c_str(), FALSE);
    // This description lies in the source directory itself, the first two in the Glasswater folder
    // below it. That folder is read first, so the new one lands at index 2.
    sandbox.folder().write("second.csx", description("*.abc", "second.exe", "Glasswater", "Second"));
    unloadAllDataSheets();
    ASSERT_EQ(converters.size(), 3u);
    EXPECT_EQ(converters[2].description, "Second");
}

TEST_F(Converters, AProgramThatCannotStartIsReported)
{
    // The file exists and is named .exe, so its description is accepted and the failure shows up
    // only when the program is started.
    sandbox.folder().write("Glasswater\\broken.exe", "not a program");
    sandbox.folder().write("Glasswater\\broken.csx", description("*.brk", "broken.exe"));
    loadConverters();
    sandbox.folder().write("Other Crews\\foo.brk", "anything");
    DialogSeam seam;
    seam.expectMessage("Unable to start conversion application, broken.exe\r\n").press(IDOK);
    EXPECT_EQ(open(sourceFile("Other Crews\\foo.brk")), nullptr);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Conversion Error");
    EXPECT_EQ(tempFiles(), 0);
}

// Descriptions that must add no file type, each alone in the source directory.
TEST_F(Converters, IncompleteOrUnsafeDescriptionsAreDropped)
{
    CopyFileA(sourceFile("Glasswater\\fakeconv.exe").c_str(), sourceFile("rootconv.exe").c_str(), FALSE);
    // The same working executable under another extension, so that nothing but .bat can be the
    // reason for refusing it.
    CopyFileA(sourceFile("Glasswater\\fakeconv.exe").c_str(), sourceFile("Glasswater\\conv.bat").c_str(), FALSE);
    const std::string absolute = sourceFile("Glasswater\\fakeconv.exe");
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"plain", description("*.abc", "fakeconv.exe"), true},
        {"no description", description("*.abc", "fakeconv.exe", "Glasswater", ""), false},
        {"no extension", description("", "fakeconv.exe"), false},
        {"no application", description("*.abc", ""), false},
        {"application not found", description("*.abc", "nosuch.exe"), false},
        {"script not found", description("*.abc", "fakeconv.exe", "Glasswater", "Other", "nosuch.cnv"), false},
        {"absolute application", description("*.abc", absolute.c_str()), false},
        {"climbing application", description("*.abc", "..\\Glasswater\\fakeconv.exe"), false},
        {"UNC application", description("*.abc", "\\\\server\\share\\fakeconv.exe"), false},
        {"batch file", description("*.abc", "conv.bat"), false},
        {"the program's own sheets", description("*.CHR", "fakeconv.exe"), false},
        {"a game system's sheets", description("*.gwr", "fakeconv.exe"), false},
        {"unknown game system, program in the source directory", description("*.abc", "rootconv.exe", "Nowhere"), true},
        {"unknown game system, program only along Glasswater's path", description("*.abc", "fakeconv.exe", "Nowhere"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the list before each case makes its size afterwards exactly 1 or 0, whatever
        // the earlier cases added.
        freeConverters();
        sandbox.folder().write("case.csx", c.text);
        EXPECT_EQ(readConverterFile(sourceFile("case.csx").c_str()), c.accepted);
        EXPECT_EQ(converters.size(), c.accepted ? 1u : 0u);
    }
    // Reading a description that names an unknown game system also adds that system to the
    // program's list, and freeing the converters does not take it out again.
    bool nowhere = false;
    for (GameSystem* gs = gameSystems; gs; gs = gs->next)
        nowhere = nowhere || lstrcmpiA(gs->name, "Nowhere") == 0;
    EXPECT_TRUE(nowhere);
}

TEST_F(Converters, TheFirstLoadedConverterOfAnExtensionIsChosen)
{
    // The game system's directory is read before the source directory.
    CopyFileA(sourceFile("Glasswater\\fakeconv.exe").c_str(), sourceFile("second.exe").c_str(), FALSE);
    // Both patterns match foo.xyz, since case does not count, so only the loading order decides
    // between them.
    sandbox.folder().write("second.csx", description("*.XYZ", "second.exe", "Glasswater", "Second"));
    loadConverters();
    ASSERT_EQ(converters.size(), 3u);
    // Only the last extension of the file name counts: foo.xyz.chr is a .chr file, a dot in a
    // folder name gives no extension, and .xy is not taken for the start of .xyz.
    const struct {
        const char* path;
        const char* description;   // null: none
    } cases[] = {
        {"C:\\crews\\foo.xyz", "Other crews"},
        {"C:\\crews\\FOO.Xyz", "Other crews"},
        {"foo.xyz.chr", nullptr},
        {"C:\\crews.xyz\\foo", nullptr},
        {"foo", nullptr},
        {"C:\\crews\\foo.xy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ConverterInfo* found = findConverterForFile(c.path);
        // Stops the test on a mismatch, so the description below is compared only where one is
        // expected.
        ASSERT_EQ(found != nullptr, c.description != nullptr);
        if (found) {
            EXPECT_EQ(found->description, c.description);
        }
    }
}

TEST_F(Converters, TheOpenFilterEndsWithOnePairPerConverterAndIsSizedExactly)
{
    char* filter = buildConverterFilter();
    ASSERT_NE(filter, nullptr);
    std::vector<std::string> strings;
    // A filter list is a run of zero-terminated strings closed by one more zero; the count starts
    // at 1 for that last zero.
    size_t bytes = 1;
    for (const char* at = filter; *at; at += strlen(at) + 1) {
        strings.push_back(at);
        bytes += strlen(at) + 1;
    }
    EXPECT_EQ((size_t)getFilterListLength(filter), bytes);
    // _msize gives the size of the heap block, so this fails if the buffer was allocated even one
    // byte too large.
    EXPECT_EQ(_msize(filter), bytes);
    ASSERT_GE(strings.size(), 4u);
    // The Open dialog's own pairs come first.
    char* base = nullptr;
    ASSERT_TRUE(loadFilterStrings(&base, IDS_OPEN_FILTER, IDS_OPEN_FILTER_KINDS, 0));
    // The base list's closing zero is left out of the comparison, because in the full filter the
    // first converter's description starts there.
    EXPECT_EQ(memcmp(filter, base, (size_t)getFilterListLength(base) - 1), 0);
    free(base);
    // With two converters the last four strings are theirs, so the pair before them sits six and
    // five from the end.
    EXPECT_EQ(strings[strings.size() - 6], "Glasswater river crew");
    EXPECT_EQ(strings[strings.size() - 5], "*.gwr");
    // In loading order; the directory listing orders the two of one folder.
    std::vector<std::string> pairs(strings.end() - 4, strings.end());
    std::vector<std::string> expected;
    for (const ConverterInfo& c : converters) {
        expected.push_back(c.description);
        expected.push_back(c.extension);
    }
    EXPECT_EQ(pairs, expected);
    free(filter);

    char target[16] = {};
    // The literal's own terminator closes the list: a, b, 0, c, 0, 0 make 6 bytes. The copy
    // returns the position of the sixth, target + 5, where a further list can be appended.
    const char list[] = "ab\0c\0";
    EXPECT_EQ(getFilterListLength(list), 6);
    EXPECT_EQ(copyFilterList(target, list), target + 5);
    EXPECT_EQ(std::string(target, 5), std::string("ab\0c\0", 5));
}

TEST_F(Converters, OpeningAFileOfTheExtensionConvertsItIntoANewUnsavedSheet)
{
    setFake("RW_FAKE_OUTPUT", "copy");
    const std::string args = sandbox.folder().file("args.txt");
    setFake("RW_FAKE_ARGS", args.c_str());
    const std::string input = readWholeFile(inputPath());
    // Forward slashes go in, yet the recent files entry and the command line below are expected
    // with backslashes.
    std::string slashed = inputPath();
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    HWND window = open(slashed);
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->name, "foo.chr");
    EXPECT_EQ(std::string(sheet->path), sourceFile("Other Crews\\foo.chr"));
    // The sheet has its future path but exists only in memory: it is marked changed, and no
    // foo.chr is on disk yet.
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_FALSE(sheet->flags & SHEET_UNTITLED);
    char title[300] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_NE(std::string(title).find("foo.chr"), std::string::npos) << title;
    EXPECT_FALSE(pathExists(sourceFile("Other Crews\\foo.chr")));
    ASSERT_FALSE(recentFiles().empty());
    EXPECT_EQ(recentFiles()[0], inputPath());
    EXPECT_EQ(readWholeFile(inputPath()), input);
    EXPECT_EQ(tempFiles(), 0);

    // Every argument quoted, the program by its full path.
    std::string line = readWholeFile(args);
    std::string program = "\"" + sourceFile("Glasswater\\fakeconv.exe") + "\"";
    EXPECT_EQ(line.substr(0, program.size()), program) << line;
    // The temporary names differ from run to run, so only their folder and prefix are compared.
    // The order is program, input, output file, error file.
    EXPECT_NE(line.find("\"" + inputPath() + "\" \"" + tempFolder() + "\\qv"), std::string::npos) << line;
    EXPECT_NE(line.find("\" \"" + tempFolder() + "\\er"), std::string::npos) << line;
}

TEST_F(Converters, AConvertedSheetNeverTakesTheNameOfASheetAlreadyThere)
{
    setFake("RW_FAKE_OUTPUT", "copy");
    sandbox.folder().write("Other Crews\\foo.chr", "the user's own crew");
    HWND window = open(inputPath());
    ASSERT_NE(window, nullptr);
    Sheet* sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->name, "foo.chr");
    // Unlike the case where foo.chr is free, the sheet counts as untitled here, so it has the name
    // without claiming the existing file.
    EXPECT_TRUE(sheet->flags & SHEET_UNTITLED);
    EXPECT_EQ(sandbox.folder().read("Other Crews\\foo.chr"), "the user's own crew");
}

TEST_F(Converters, EachFailureIsReportedOnceAndLeavesNothingBehind)
{
    const struct {
        const char* name;
        const char* exitCode;
        const char* error;    // null: no error file
        const char* output;   // null: none
        const char* message;
    } cases[] = {
        {"error line", "3", "Unknown crew format in line 4\r\nmore", nullptr, "Unknown crew format in line 4"},
        {"no error file", "3", nullptr, nullptr, "An error occurred converting the character sheet."},
        {"empty error file", "3", "", nullptr, "An error occurred converting the character sheet."},
        {"no output", "0", nullptr, nullptr,
         "The external character sheet converter produced an unrecognizable file format.\r\nThis character sheet "
         "cannot be opened."},
        {"garbage output", "0", nullptr, "not a sheet at all",
         "The external character sheet converter produced an unrecognizable file format."},
    };
    const std::string input = readWholeFile(inputPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three are set anew for each case; a null in the table removes what the previous case
        // left.
        setFake("RW_FAKE_EXIT", c.exitCode);
        setFake("RW_FAKE_ERROR", c.error);
        setFake("RW_FAKE_OUTPUT", c.output);
        // A new seam for each case, so the count of one message below covers this conversion
        // alone.
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(open(inputPath()), nullptr);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Conversion Error");
        EXPECT_EQ(childCount(), 0);
        EXPECT_EQ(tempFiles(), 0);
        EXPECT_EQ(readWholeFile(inputPath()), input);
    }
}

TEST_F(Converters, AConverterThatRunsTooLongIsEndedAfterTheWaitingTime)
{
    setFake("RW_FAKE_SLEEP", "60000");
    setFake("RW_FAKE_OUTPUT", "copy");
    DialogSeam seam;
    seam.expectMessage("The conversion utility, " + ownConverter + ", is not responding in a timely fashion.")
        .press(IDOK);
    DWORD start = GetTickCount();
    EXPECT_EQ(open(slowInputPath()), nullptr);
    DWORD waited = GetTickCount() - start;
    // The lower bound shows that the converter was given its time, the upper one that the wait
    // ended well before its 60 seconds of sleep. The unsigned difference stays right even if the
    // tick count wraps.
    EXPECT_GE(waited, 4500u);
    EXPECT_LT(waited, 30000u);
    EXPECT_FALSE(programRunning(ownConverter.c_str()));
    EXPECT_EQ(childCount(), 0);
    EXPECT_EQ(tempFiles(), 0);
}

// A timer callback gets no pointer from its caller, so the window it found is handed to the test
// through this variable.
HWND cancelTarget = nullptr;
void CALLBACK pressCancel(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer has no window and would go on repeating, so it is ended by the id passed in.
    KillTimer(nullptr, timer);
    HWND wait = FindWindowA(nullptr, "Running Converter");
    cancelTarget = wait;
    if (wait) {
        // While the converter runs, the user cannot reach the frame and DDE requests count as
        // busy. This moment inside open() is the only chance to check that.
        EXPECT_FALSE(IsWindowEnabled(appState.frameWindow));
        EXPECT_TRUE(ddeServerBusy(appState.frameWindow));
        SendMessageA(GetDlgItem(wait, IDCANCEL), BM_CLICK, 0, 0);
    }
}

TEST_F(Converters, CancelEndsTheConverterWithoutAMessage)
{
    setFake("RW_FAKE_SLEEP", "60000");
    setFake("RW_FAKE_OUTPUT", "copy");
    cancelTarget = nullptr;
    // The callback is dispatched by the message handling of the wait inside open(), half a second
    // into the helper's 60 seconds of sleep.
    SetTimer(nullptr, 0, 500, pressCancel);
    DWORD start = GetTickCount();
    EXPECT_EQ(open(slowInputPath()), nullptr);
    EXPECT_NE(cancelTarget, nullptr);
    // The timeout test needs at least 4500 ms, so a shorter time shows that Cancel ended the run.
    EXPECT_LT(GetTickCount() - start, 4500u);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(programRunning(ownConverter.c_str()));
    EXPECT_EQ(childCount(), 0);
    EXPECT_EQ(tempFiles(), 0);
}

// Holds copies of the strings, so that they can be checked after the dialog call has returned.
std::vector<std::string> offeredFilter;
BOOL recordFilter(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    offeredFilter.clear();
    for (const char* at = ofn->lpstrFilter; at && *at; at += strlen(at) + 1)
        offeredFilter.push_back(at);
    *error = 0;
    return FALSE;   // cancelled
}

TEST_F(Converters, FileOpenOffersOneFileTypePerConverter)
{
    // The hook is global to the program, so it is put back before the first assertion that could
    // leave the test.
    FileDialogHook saved = fileDialogHook;
    fileDialogHook = recordFilter;
    EXPECT_EQ(openFileCommand(frame), 0);
    fileDialogHook = saved;
    ASSERT_GE(offeredFilter.size(), 4u);
    std::vector<std::string> last(offeredFilter.end() - 4, offeredFilter.end());
    std::vector<std::string> expected;
    for (const ConverterInfo& c : converters) {
        expected.push_back(c.description);
        expected.push_back(c.extension);
    }
    EXPECT_EQ(last, expected);
}

TEST(ConverterWait, TheWaitingTimeIsKeptWithinOneSecondAndTenMinutes)
{
    // Values are limited before they become unsigned milliseconds: -5 gives 1000, whereas -5000
    // taken as a DWORD would mean a wait of about 49 days. At the top, 100000 seconds become
    // 600000 ms.
    const struct {
        long seconds;
        DWORD milliseconds;
    } cases[] = {{-5, 1000}, {0, 1000}, {1, 1000}, {60, 60000}, {600, 600000}, {100000, 600000}};
    for (const auto& c : cases)
        EXPECT_EQ(converterWaitMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

}   // namespace
