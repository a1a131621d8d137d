#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "resources/resource.h"
#include "script/debughooks.h"
#include "script/scriptrun.h"
#include "sheetfixture.h"
#include "support/dialogseam.h"
#include "windows/frame/commandnames.h"

namespace {

TEST(CommandNames, NamesFindTheirCommandsWithoutRegardToCase)
{
    const struct {
        const char* name;
        int id;
    } rows[] = {
        {"FileOpen", 1042},
        {"fileopen", 1042},
        {"FILEOPEN", 1042},
        {"EditFilterCopy", 1085},      // the first row
        {"WindowPackWindows", 1576},   // the last row
        {"ToolsAdd1", 1115},
        {"UtilitiesNotes", 1301},
        // Two names for one command each.
        {"FilePrint", 1056},
        {"FilePrintThroughTemplate", 1056},
        {"FilePrintPreview", 1057},
        {"FilePrintPreviewThroughTemplate", 1057},
        {"FilePrintPreviewThroughFilter", 1054},
        // Commands of windows this version lacks still have their ids.
        {"FileReadDetails", 2301},
        {"FileAddNewFile", 1142},
        {"FileSaveGroupThroughFilter", 1143},
        {"ToolsAddFiles", 1138},
        {"ToolsOpenFiles", 1139},
        {"ToolsRenameFile", 1141},
        // Only whole names count, as written.
        {"", -1},
        {"File", -1},
        {"FileOpenX", -1},
        {" FileOpen", -1},
        {"FileOpen ", -1},
        {"File Open", -1},
        {"File-Open", -1},
        {"UnloadAllDataSheets", -1},   // a menu command without a name
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findCommandByName(row.name), row.id);
    }
    EXPECT_EQ(findCommandByName(nullptr), -1);
}

// A page that may be read followed by one that may not: a record at the end of the first
// runs into the second.
struct PageEdge {
    char* base = static_cast<char*>(VirtualAlloc(nullptr, 2 * 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    PageEdge()
    {
        DWORD old = 0;
        VirtualProtect(base + 4096, 4096, PAGE_NOACCESS, &old);
    }
    ~PageEdge() { VirtualFree(base, 0, MEM_RELEASE); }
    char* end() const { return base + 4096; }
};

TEST(CommandNames, OnlyAReadableHandleWithTheMagicIsTakenFromAParameter)
{
    std::vector<std::string> strings = {"chr", "Glasswater"};
    StringListHandle handle(&strings);
    ASSERT_EQ(StringListHandle::fromParam(reinterpret_cast<LPARAM>(&handle)), &handle);
    EXPECT_STREQ(handle.getString(0), "chr");
    EXPECT_STREQ(handle.getString(1), "Glasswater");
    EXPECT_EQ(handle.getString(2), nullptr);
    EXPECT_EQ(commandArguments(reinterpret_cast<LPARAM>(&handle)), strings);

    StringListHandle empty(nullptr);
    EXPECT_EQ(StringListHandle::fromParam(reinterpret_cast<LPARAM>(&empty)), &empty);
    EXPECT_EQ(empty.getString(0), nullptr);
    EXPECT_TRUE(commandArguments(reinterpret_cast<LPARAM>(&empty)).empty());

    // What else a command's lParam holds: nothing, a control window, an atom, other data,
    // memory that is not there.
    HWND control = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ATOM atom = GlobalAddAtomA("Fireball");
    DWORD other[2] = {0xAB239846, 0};
    PageEdge edge;
    ASSERT_NE(edge.base, nullptr);
    DWORD* lastWord = reinterpret_cast<DWORD*>(edge.end() - sizeof(DWORD));
    *lastWord = StringListHandle::kMagic;   // the magic, but not the list after it
    // The magic and a list pointer, as a sender in another program can lay them out.
    DWORD forged[2] = {StringListHandle::kMagic, reinterpret_cast<DWORD>(&strings)};
    LPARAM gone = 0;
    {
        StringListHandle ended(&strings);
        gone = reinterpret_cast<LPARAM>(&ended);
    }
    const struct {
        const char* what;
        LPARAM param;
    } refused[] = {
        {"zero", 0},
        {"control window", reinterpret_cast<LPARAM>(control)},
        {"atom", atom},
        {"other data", reinterpret_cast<LPARAM>(other)},
        {"unreadable page", reinterpret_cast<LPARAM>(edge.end())},
        {"record across a page end", reinterpret_cast<LPARAM>(lastWord)},
        {"top of the address space", static_cast<LPARAM>(-2)},
        {"a forged handle", reinterpret_cast<LPARAM>(forged)},
        {"a handle that is gone", gone},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StringListHandle::fromParam(c.param), nullptr);
        EXPECT_TRUE(commandArguments(c.param).empty());
    }
    GlobalDeleteAtom(atom);
    DestroyWindow(control);
}

// The frame's number of character-sheet windows.
int sheetWindowCount()
{
    int count = 0;
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        count += lstrcmpiA(name, "MdiCharsheetChild") == 0;
    }
    return count;
}

// Watches the lines of a run: the test looks at the program as each line begins.
class LineWatcher : public ScriptDebugger {
public:
    LineWatcher() { openScriptDebugger = this; }
    bool isStopped() const override { return false; }
    ~LineWatcher() override { openScriptDebugger = nullptr; }
    void setSource(const char*, const char*) override {}
    int pushFrame(const char*, const char*, int, SymbolTable*, SymbolTable*, Sheet*, Sheet*) override { return 1; }
    void traceLine(const char*, int line, const char*) override
    {
        if (onLine)
            onLine(line);
    }
    void popFrame(SymbolTable*) override {}
    std::function<void(int)> onLine;
};

// A sheet open in the running program, with scripts run on it as an item script is.
class MenuCommand : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        ASSERT_NE(openFields(), nullptr);
        ASSERT_NE(sheet, nullptr);
    }
    int run(const std::string& text)
    {
        return executeScriptText(sheet, nullptr, "test.scp", text.c_str(), text.c_str(), 1, nullptr);
    }
    std::string variable(const char* name)
    {
        Variable* v = sheet->scriptContext ? findVariable(sheet->scriptContext, name) : nullptr;
        if (!v)
            return "<none>";
        std::string text;
        formatValueString(v->value, text);
        return text;
    }
};

TEST_F(MenuCommand, ACommandRunsBeforeTheNextStatement)
{
    ASSERT_EQ(sheet->notesWindow, nullptr);
    LineWatcher watcher;
    HWND notesAtLine2 = nullptr;
    watcher.onLine = [&](int line) {
        if (line == 2)
            notesAtLine2 = sheet->notesWindow;
    };
    ASSERT_EQ(run("menucommand UtilitiesNotes;\r\nafter = 1;"), 1);
    EXPECT_NE(notesAtLine2, nullptr) << "the notes window opened while the statement ran";
    EXPECT_TRUE(IsWindow(sheet->notesWindow));
    EXPECT_EQ(variable("after"), "1");
}

TEST_F(MenuCommand, ArgumentsReachTheCommandAndPlainCommandsHaveNone)
{
    // Arguments with a command of a sheet window are carried to it and harm nothing.
    ASSERT_EQ(run("menucommand UtilitiesNotes: unused;"), 1);
    EXPECT_NE(sheet->notesWindow, nullptr);

    // With arguments File New makes the kind of file they say without asking.
    int before = sheetWindowCount();
    DialogSeam seam;
    ASSERT_EQ(run("kind = \"chr\"; menucommand FileNew: $$kind, Glasswater, \"Glasswater/crew.cst\"; after = 1;"), 1);
    EXPECT_EQ(sheetWindowCount(), before + 1);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_EQ(variable("after"), "1");

    // A text file needs no dialog either.
    ASSERT_EQ(run("menucommand filenew: txt;"), 1);
    char cls[64] = "";
    GetClassNameA((HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0), cls, sizeof cls);
    EXPECT_STREQ(cls, "QVTextFileClass");
    EXPECT_TRUE(seam.messages().empty());

    // Without them it asks.
    seam.expect("newFileDlg").press(IDCANCEL);
    ASSERT_EQ(run("menucommand FileNew;"), 1);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(sheetWindowCount(), before + 1);
}

TEST_F(MenuCommand, BadNamesAreReportedWhereTheyStand)
{
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"menucommand NoSuchCommand;", "Unknown menu command: NoSuchCommand."},
        {"menucommand File Open: a;", "Unknown menu command: File Open."},
        {"menucommand , FileOpen;", "Expected menu command."},
        {"menucommand FileNew, txt;", "Expected menu command."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(run(std::string("before = 1;\r\n") + c.statement + " after = 1;"), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_NE(seam.messages()[0].text.find("File: test.scp, line: 2"), std::string::npos)
            << seam.messages()[0].text;
        EXPECT_EQ(variable("before"), "1");
        EXPECT_EQ(variable("after"), "<none>");
    }
    // The arguments run to the end of the text.
    DialogSeam seam;
    seam.expectMessage("Missing ';' for getitem").press(IDOK);
    EXPECT_EQ(run("menucommand FileNew: chr, Glasswater, \"Glasswater/crew.cst\""), 0);
    EXPECT_EQ(seam.pending(), 0u);

    // Without the main window nothing can run the command.
    HWND mainWindow = appState.frameWindow;
    appState.frameWindow = nullptr;
    seam.expectMessage("The menu command UtilitiesNotes cannot run without the program's main window.").press(IDOK);
    EXPECT_EQ(run("menucommand UtilitiesNotes; after = 2;"), 0);
    appState.frameWindow = mainWindow;
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(variable("after"), "<none>");
    EXPECT_EQ(sheet->notesWindow, nullptr);
    EXPECT_EQ(sheetWindowCount(), 1) << "no command ran";
}

TEST_F(MenuCommand, ARunningScriptKeepsItsSheetOpen)
{
    // Closing the sheet the script runs on would leave the run with a freed sheet.
    for (const char* name : {"FileClose", "WindowCloseAll", "FileExit"}) {
        SCOPED_TRACE(name);
        DialogSeam seam;
        seam.expectMessage("A script is already in progress.").press(IDOK);
        ASSERT_EQ(run(std::string("menucommand ") + name + "; after = 1;"), 1);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindow(frame));
        EXPECT_EQ(variable("after"), "1");
    }
    // Once the run has ended the same command closes it.
    SendMessageA(frame, WM_COMMAND, IDM_FILE_CLOSE, 0);
    EXPECT_FALSE(IsWindow(window));
}

}   // namespace
