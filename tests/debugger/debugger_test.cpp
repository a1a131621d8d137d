/*
 * Runs small scripts under the real debugger window and checks where they stop, what the window
 * shows and what is left when it closes. A DebugDriver answers each stop: it records the line,
 * file, entry and frame count, then sends the command its function chooses, so runScript returns
 * only when the script is done. A DialogSeam plays the same part for dialogs and message boxes,
 * and its expectations must be queued before the command that opens them, because that command
 * does not return until they are closed. Breakpoints pass through the settings, which a sandbox
 * keeps apart.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/debuggerdriver.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "script/debughooks.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/debugger/debugpanes.h"

namespace {

const char kThreeLines[] = "x = 1;\r\ny = 2;\r\nz = 3;";
// Lines: 1 the sub, 2 its body, 3 its end, 4 the call, 5 after it.
const char kWithSub[] = "sub f() {\r\n x = 1;\r\n}\r\nf();\r\ny = 2;";

std::string scriptValue(Sheet* sheet, const char* name)
{
    Variable* v = sheet->scriptContext ? findVariable(sheet->scriptContext, name) : nullptr;
    if (!v)
        return "<none>";
    std::string out;
    formatValueString(v->value, out);
    return out;
}

// Opens a debugger for each test and closes it afterwards. The sandbox and the sheet are members,
// so they exist before SetUp and outlive TearDown, and closing can still write breakpoints to the
// sandboxed settings.
class Debugger : public testing::Test {
protected:
    void SetUp() override
    {
        openDebugger();
        ASSERT_NE(debuggerInstance(), nullptr);
        ASSERT_EQ(openScriptDebugger, debuggerInstance());
    }
    void TearDown() override
    {
        // Some tests have closed the debugger already, so this call must also work when none is
        // open.
        closeDebugger();
        pumpMessages();
        EXPECT_EQ(openScriptDebugger, nullptr);
    }
    // Valid only while a debugger is open, since it dereferences the instance. Tests that have
    // closed it ask debuggerInstance() instead.
    DebuggerDlg& debugger() { return *debuggerInstance(); }
    // SendMessageA returns only when the command has been handled, so the effects can be checked
    // on the next line.
    void command(int id) { SendMessageA(debugger().window(), WM_COMMAND, static_cast<WPARAM>(id), 0); }

    SettingsSandbox settings;
    DebugSheet sheet;
};

}   // namespace

TEST_F(Debugger, ARunStopsAtItsFirstStatementAndGoRunsItToTheEnd)
{
    DebugDriver driver;
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    // A newly opened debugger stops at the first statement without any breakpoint. The driver,
    // given no function of its own, then lets the script run on.
    ASSERT_EQ(driver.stops().size(), 1u);
    EXPECT_EQ(driver.stops()[0].line, 1);
    EXPECT_EQ(driver.stops()[0].file, "test.scp");
    EXPECT_EQ(driver.stops()[0].entry, "<execute>");
    EXPECT_EQ(scriptValue(sheet, "z"), "3");
    EXPECT_FALSE(debugger().isStopped());
}

TEST_F(Debugger, StepIntoStopsAtEveryStatementAndF5GoesOn)
{
    DebugDriver driver([](const DebugStop& s) { return s.line < 3 ? IDC_DBG_STEP_INTO : kPressF5; });
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    EXPECT_EQ(driver.lines(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Debugger, StepOverACallStopsAfterItInTheSameFrame)
{
    DebugDriver driver([](const DebugStop& s) { return s.line == 4 ? IDC_DBG_STEP_OVER : IDC_DBG_STEP_INTO; });
    ASSERT_EQ(runScript(sheet, kWithSub), 1);
    std::vector<int> lines = driver.lines();
    auto call = std::find(lines.begin(), lines.end(), 4);
    ASSERT_NE(call, lines.end());
    ASSERT_NE(call + 1, lines.end());
    EXPECT_EQ(*(call + 1), 5);
    // The list of lines runs parallel to the list of stops, so the position found in one serves as
    // the index into the other.
    EXPECT_EQ(driver.stops()[call + 1 - lines.begin()].frames, 1);
}

TEST_F(Debugger, StepOutOfASubroutineStopsInItsCaller)
{
    DebugDriver driver([](const DebugStop& s) { return s.frames > 1 ? IDC_DBG_STEP_OUT : IDC_DBG_STEP_INTO; });
    ASSERT_EQ(runScript(sheet, kWithSub), 1);
    const auto& stops = driver.stops();
    auto inside = std::find_if(stops.begin(), stops.end(), [](const DebugStop& s) { return s.frames > 1; });
    ASSERT_NE(inside, stops.end());
    EXPECT_EQ(inside->entry, "f");
    ASSERT_NE(inside + 1, stops.end());
    EXPECT_EQ((inside + 1)->frames, 1);
    EXPECT_EQ((inside + 1)->line, 5);
}

TEST_F(Debugger, StepOutOfTheOutermostFrameRunsToTheEnd)
{
    DebugDriver driver([](const DebugStop&) { return IDC_DBG_STEP_OUT; });
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    EXPECT_EQ(driver.lines(), std::vector<int>{1});
    EXPECT_EQ(scriptValue(sheet, "z"), "3");
}

TEST_F(Debugger, AnErrorWhileRunningStopsAndShowsScriptError)
{
    DialogSeam seam;
    seam.expectMessage("").press(IDOK);
    DebugDriver driver;
    ASSERT_EQ(runScript(sheet, "x = 1;\r\nzz zz zz;\r\ny = 2;"), 0);
    ASSERT_EQ(driver.stops().size(), 2u);
    EXPECT_EQ(driver.stops()[1].line, 2);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Script Error");
}

TEST_F(Debugger, LineBreakpointsStopARunningScriptButNeverOnItsFirstLine)
{
    HKEY key = openSettingsKey();
    // The list is stored before the script is known to the debugger, which has to pick it up by
    // name when the run brings the source.
    writeSettingString(key, setting::debugBreakpoints, "test.scp", "1,3");
    closeSettingsKey(key);
    // Sending Go before the run cancels the stop at the first statement, so any stop that follows
    // comes from a breakpoint.
    command(IDC_DBG_GO);
    DebugDriver driver;
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    EXPECT_EQ(driver.lines(), std::vector<int>{3});
}

TEST_F(Debugger, SubroutineAndScriptBreakpointsStopAtTheirEntry)
{
    // Given in upper case to show that the entry "f" is matched without regard to case.
    debugger().addSubBreakpoint("F");
    command(IDC_DBG_GO);
    {
        DebugDriver driver;
        ASSERT_EQ(runScript(sheet, kWithSub), 1);
        ASSERT_EQ(driver.stops().size(), 1u);
        EXPECT_EQ(driver.stops()[0].entry, "f");
        // The definition line carries the mark.
        ScriptSource* source = debugger().sourceView()->sourceNamed("TEST.SCP");
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->lines[0].flags, static_cast<unsigned>(kSubroutineMark));
    }
    // With this breakpoint gone, the stop in "f" during the second run can come only from the
    // breakpoint on the script.
    debugger().removeSubBreakpoint("f");
    debugger().addScriptBreakpoint("Other.SCP");
    command(IDC_DBG_GO);
    DebugDriver driver;
    DebugSheet second;
    ASSERT_EQ(runScript(second, kWithSub, "other.scp"), 1);
    // Entering the file stops, the run and its subroutine alike.
    ASSERT_EQ(driver.stops().size(), 2u);
    EXPECT_EQ(driver.stops()[0].entry, "<execute>");
    EXPECT_EQ(driver.stops()[1].entry, "f");
}

// Closing at a stop must not abandon the script: it runs on without stops to its end and still
// returns 1. After that no debugger is left, so the second run records no stops at all.
TEST_F(Debugger, CloseWhileStoppedReleasesTheRunAndLaterRunsAreNotTraced)
{
    {
        DebugDriver driver([](const DebugStop&) { return IDCANCEL; });
        ASSERT_EQ(runScript(sheet, kThreeLines), 1);
        EXPECT_EQ(driver.stops().size(), 1u);
    }
    EXPECT_EQ(scriptValue(sheet, "z"), "3");
    EXPECT_EQ(debuggerInstance(), nullptr);
    EXPECT_FALSE(isDebuggerOpen());
    DebugDriver driver;
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    EXPECT_TRUE(driver.stops().empty());
}

namespace {

// Stands in for the frame window: counts the close requests it gets.
int closeRequests = 0;
LRESULT CALLBACK fakeFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Closing happens inside the frame's message handling, when the stopped run has already
    // returned. Other messages get the default treatment.
    if (msg == kMsgCloseDebugger) {
        closeRequests++;
        closeDebugger();
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}   // namespace

TEST(DebuggerWithFrame, CloseAsksTheFrameAndTheFrameIsDisabledWhileStopped)
{
    SettingsSandbox settings;
    DebugSheet sheet;
    WNDCLASSA wc{};
    wc.lpfnWndProc = fakeFrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RWFakeFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowA("RWFakeFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, wc.hInstance,
                               nullptr);
    HWND savedFrame = appState.frameWindow;
    // The frame has to be in place before the debugger opens and stays until it has closed. The
    // saved handle goes back before the window is destroyed.
    appState.frameWindow = frame;
    closeRequests = 0;
    openDebugger();
    ASSERT_NE(debuggerInstance(), nullptr);
    bool frameEnabled = true;
    {
        DebugDriver driver([](const DebugStop&) { return IDCANCEL; });
        // The state is taken in the middle of the stop, because the frame is enabled again by the
        // time runScript returns.
        driver.atStop = [&](DebuggerDlg&) { frameEnabled = IsWindowEnabled(frame) != 0; };
        ASSERT_EQ(runScript(sheet, kThreeLines), 1);
        EXPECT_EQ(driver.stops().size(), 1u);
    }
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    // The hooks went quiet at once; the window goes when the frame handles its message.
    EXPECT_EQ(scriptValue(sheet, "z"), "3");
    // The close request is still waiting in the queue. Pumping delivers it to the frame, which
    // then closes the debugger exactly once.
    pumpMessages();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(debuggerInstance(), nullptr);
    appState.frameWindow = savedFrame;
    DestroyWindow(frame);
}

// The message loop of the stop takes WM_QUIT out of the queue, so it must post it again or the
// program's main loop would never learn that it should end. The script itself still runs to its
// end.
TEST_F(Debugger, TheQuitMessageEndsTheStopAndIsPostedAgain)
{
    {
        DebugDriver driver([](const DebugStop&) { return kPostQuit; });
        ASSERT_EQ(runScript(sheet, kThreeLines), 1);
        EXPECT_EQ(driver.stops().size(), 1u);
    }
    EXPECT_EQ(scriptValue(sheet, "z"), "3");
    MSG msg;
    // Taking the message out here also keeps it from the pumping in TearDown. Its wParam is the
    // exit code and must still be 7.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(Debugger, WhileStoppedNothingMayFreeWhatTheRunUses)
{
    DialogSeam seam;
    seam.expectMessage("The debugger must be closed before the application can exit.").press(IDOK);
    seam.expectMessage("A script is already in progress.").press(IDOK);
    bool refusedExit = false, refusedClose = false;
    DebugDriver driver;
    // Both refusals are asked for during the stop, when the run still uses the sheet and the
    // debugger. Each shows its own message, in the order queued above.
    driver.atStop = [&](DebuggerDlg&) {
        refusedExit = refuseExitWhileDebugging(nullptr);
        refusedClose = refuseSheetCloseDuringScript(sheet);
    };
    ASSERT_EQ(runScript(sheet, kThreeLines), 1);
    EXPECT_TRUE(refusedExit);
    EXPECT_TRUE(refusedClose);
    EXPECT_EQ(seam.messages()[0].title, "Debugger Active");
    // The debugger is still open but no longer stopped, so leaving is allowed and no message
    // appears.
    EXPECT_FALSE(refuseExitWhileDebugging(nullptr));
}

TEST_F(Debugger, ScopeTabsFollowTheFrameSheets)
{
    DebugSheet other("other.chr");
    SymbolTable* table = newSymbolTable();
    setDebugSource("t.scp", "a = 1;\r\n");
    // Source and destination are different sheets here, so each gets a tab. When both are the same
    // sheet, as in the next frame, a single Charsheet tab replaces them.
    ASSERT_EQ(pushDebugFrame("<convert>", "t.scp", 1, table, nullptr, sheet, other), 1);
    EXPECT_EQ(debugger().tabTitles(), (std::vector<std::string>{"Script", "Local", "Src", "Dst"}));
    // Choosing the fourth tab, then a frame with fewer tabs: back to the first.
    HWND tabs = GetDlgItem(debugger().window(), IDC_DBG_TABS);
    SendMessageA(tabs, TCM_SETCURSEL, 3, 0);
    // TCM_SETCURSEL moves the selection without notifying the parent, so the test sends the
    // TCN_SELCHANGE a real click would cause.
    NMHDR note{tabs, IDC_DBG_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(debugger().window(), WM_NOTIFY, IDC_DBG_TABS, reinterpret_cast<LPARAM>(&note));
    EXPECT_EQ(debugger().variablesView()->table(), other.sheet->symbols);
    ASSERT_EQ(pushDebugFrame("g", "t.scp", 1, table, nullptr, sheet, sheet), 1);
    EXPECT_EQ(debugger().tabTitles(), (std::vector<std::string>{"Script", "Local", "Charsheet"}));
    // Index 3 does not exist among three tabs. The view must leave the other sheet's symbols and
    // show the table of the new frame.
    EXPECT_EQ(debugger().variablesView()->table(), table);
    popDebugFrame(nullptr);
    popDebugFrame(nullptr);
    // Popping the last frame clears the selected script and its lines, so nothing of the finished
    // run stays on view.
    EXPECT_EQ(debugger().selectedScript(), "");
    EXPECT_FALSE(debugger().sourceView()->hasLines());

    DialogSeam seam;
    seam.expectMessage("Error setting script: NULL parameter.").press(IDOK);
    // Without a script name the push fails with 0 and adds no frame, so there is nothing to pop
    // afterwards.
    EXPECT_EQ(pushDebugFrame("<menu>", nullptr, 1, table, nullptr, sheet, sheet), 0);
    EXPECT_EQ(debugger().frameCount(), 0);
    freeSymbolTable(table);
}

TEST_F(Debugger, BreakpointsAreKeptFromOneOpeningToTheNext)
{
    setDebugSource("keep.scp", "a = 1;\r\nb = 2;\r\nsub Go() {\r\n}\r\n");
    SourcePane* view = debugger().sourceView();
    view->setCaret(1);
    command(IDC_DBG_TOGGLE_BREAKPOINT);
    view->setCaret(2);
    command(IDC_DBG_TOGGLE_BREAKPOINT);
    debugger().addScriptBreakpoint("Keep.scp");
    EXPECT_EQ(debugger().subBreakpoints().list, "go;");
    // Closing is what writes the breakpoints; the settings are read only after it.
    closeDebugger();

    HKEY key = openSettingsKey();
    EXPECT_EQ(readWholeSetting(key, setting::debugBreakpoints, "keep.scp", ""), "2");
    EXPECT_EQ(readWholeSetting(key, setting::debug, "SubBreakpoints", ""), "go;");
    EXPECT_EQ(readWholeSetting(key, setting::debug, "ScriptBreakpoints", ""), "Keep.scp;");
    closeSettingsKey(key);

    openDebugger();
    ASSERT_NE(debuggerInstance(), nullptr);
    EXPECT_TRUE(debugger().subBreakpoints().contains("GO"));
    EXPECT_TRUE(debugger().scriptBreakpoints().contains("keep.scp"));
    // The names are back as soon as the window opens, but line flags can return only when the text
    // is set and there are lines to carry them.
    setDebugSource("keep.scp", "a = 1;\r\nb = 2;\r\nsub Go() {\r\n}\r\n");
    ScriptSource* source = debugger().sourceView()->sourceNamed("keep.scp");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->lines[1].flags, static_cast<unsigned>(kLineBreakpoint));
    EXPECT_EQ(source->lines[2].flags, static_cast<unsigned>(kSubroutineMark));

    // Remove All, after its question: the settings go when the debugger closes.
    DialogSeam seam;
    seam.expectMessage("Do you want to remove all breakpoints?").press(IDYES);
    command(IDC_DBG_REMOVE_ALL);
    EXPECT_EQ(source->lines[1].flags, 0u);
    closeDebugger();
    key = openSettingsKey();
    // Getting the default back means that the line list was deleted, so the next opening finds no
    // breakpoints for this script.
    EXPECT_EQ(readWholeSetting(key, setting::debugBreakpoints, "keep.scp", "<none>"), "<none>");
    EXPECT_EQ(readWholeSetting(key, setting::debug, "SubBreakpoints", "<none>"), "");
    closeSettingsKey(key);
    openDebugger();
}

TEST_F(Debugger, FindSearchesTheSelectedScriptAndSaysWhenItMisses)
{
    setDebugSource("find.scp", "alpha = 1;\r\nbeta = 2;\r\nalpha = 3;\r\n");
    SourcePane* view = debugger().sourceView();
    DialogSeam seam;
    seam.expect("DebugFindDialog").setText(IDC_DBGFIND_TEXT, "ALPHA").press(IDOK);
    command(IDC_DBG_FIND);
    EXPECT_EQ(view->caretLine(), 2);
    // Find Next goes on with the same text, round to the top.
    command(IDC_DBG_FIND_NEXT);
    EXPECT_EQ(view->caretLine(), 0);

    // A miss leaves the dialog open after OK, so a further Cancel is needed to end it.
    seam.expect("DebugFindDialog").setText(IDC_DBGFIND_TEXT, "zeta").press(IDOK).press(IDCANCEL);
    seam.expectMessage("Could not find the text \"zeta\".").press(IDOK);
    command(IDC_DBG_FIND);
    seam.expectMessage("Could not find the text \"zeta\".").press(IDOK);
    // Find Next repeats the last text tried, even though that dialog ended with Cancel. It opens
    // no dialog and shows just the message.
    command(IDC_DBG_FIND_NEXT);
    EXPECT_EQ(view->caretLine(), 0);
    EXPECT_EQ(seam.messages().back().title, "Not Found");
    // Nothing may be left in the queue, which proves that each expected dialog and message really
    // appeared.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(Debugger, GoToLineMovesTheCaretOnlyToALineTheScriptHas)
{
    setDebugSource("go.scp", "a = 1;\r\nb = 2;\r\nc = 3;\r\n");
    SourcePane* view = debugger().sourceView();
    // The typed number counts from 1 and the caret from 0, so "2" gives 1. The cases build on each
    // other: 0 and 99 are outside the script and must leave the caret where "2" put it.
    struct Case {
        const char* typed;
        int caret;
    } cases[] = {{"2", 1}, {"0", 1}, {"99", 1}, {"3", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogSeam seam;
        seam.expect("GOTOLINE").setText(IDC_GOTOLINE_NUMBER, c.typed).press(IDOK);
        command(IDC_DBG_GOTO_LINE);
        EXPECT_EQ(view->caretLine(), c.caret);
    }
    DialogSeam seam;
    seam.expect("GOTOLINE").setText(IDC_GOTOLINE_NUMBER, "").press(IDOK).press(IDCANCEL);
    seam.expectMessage("Enter a line number.").press(IDOK);
    command(IDC_DBG_GOTO_LINE);
    EXPECT_EQ(seam.messages()[0].title, "Enter Number");
    EXPECT_EQ(view->caretLine(), 2);
}

TEST_F(Debugger, TheBreakpointsDialogSetsAndRemovesEachKind)
{
    setDebugSource("bp.scp", "a = 1;\r\nsub Foo() {\r\n}\r\nb = 2;\r\n");
    SourcePane* view = debugger().sourceView();
    // Caret 3 is "b = 2;", which the dialog lists below as "bp.scp: 4".
    view->setCaret(3);
    command(IDC_DBG_TOGGLE_BREAKPOINT);
    std::vector<std::string> lines;
    DialogSeam seam;
    // The steps are played in order inside the open dialog. The line list is copied before the
    // line is removed, so it shows the entry that the toggle made.
    seam.expect("SetScriptBreakpoints")
        .setText(IDC_BPS_SUB_NAME, "FOO")
        .press(IDC_BPS_SUB_SET)
        .setText(IDC_BPS_SCRIPT_NAME, "bp.scp")
        .press(IDC_BPS_SCRIPT_SET)
        .inspect([&](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_BPS_LINE_LIST);
            char text[64];
            for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                lines.push_back(text);
            }
        })
        .press(IDC_BPS_LINE_REMOVE)
        .press(IDCANCEL);
    command(IDC_DBG_BREAKPOINTS);
    EXPECT_EQ(lines, std::vector<std::string>{"bp.scp: 4"});
    ScriptSource* source = view->sourceNamed("bp.scp");
    EXPECT_EQ(source->lines[3].flags, 0u);
    // Setting the name FOO in the dialog also marks the line that defines Foo in the loaded
    // source.
    EXPECT_EQ(source->lines[1].flags, static_cast<unsigned>(kSubroutineMark));
    EXPECT_TRUE(debugger().scriptBreakpoints().contains("BP.SCP"));

    seam.expect("SetScriptBreakpoints")
        .selectList(IDC_BPS_SUB_LIST, 0)
        .press(IDC_BPS_SUB_REMOVE)
        .selectList(IDC_BPS_SCRIPT_LIST, 0)
        .press(IDC_BPS_SCRIPT_REMOVE)
        .press(IDCANCEL);
    command(IDC_DBG_BREAKPOINTS);
    // Removing the name clears the mark on the definition line too, so the set and the source stay
    // in step.
    EXPECT_EQ(source->lines[1].flags, 0u);
    EXPECT_TRUE(debugger().subBreakpoints().entries().empty());
    EXPECT_TRUE(debugger().scriptBreakpoints().entries().empty());
}

TEST_F(Debugger, OpenFileShowsTheChosenScriptAndReportsAFailedDialog)
{
    TempFolder folder;
    folder.write("opened.scp", "q = 1;\r\nr = 2;\r\n");
    std::string path = folder.file("opened.scp");
    // The lambda used as the hook captures nothing, so the path and the error code have to be
    // static for it to reach them.
    static std::string chosen;
    static DWORD failWith;
    // Statics keep their values between runs of the test, so both are set afresh here.
    chosen = path;
    failWith = 0;
    FileDialogHook saved = fileDialogHook;
    // Stands in for the system's file dialog: it either fills in the chosen path or fails with the
    // code the test has set.
    fileDialogHook = [](OPENFILENAMEA* ofn, bool, DWORD* error) -> BOOL {
        if (failWith) {
            *error = failWith;
            return FALSE;
        }
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", chosen.c_str());
        return TRUE;
    };
    command(IDC_DBG_OPEN_FILE);
    SourcePane* view = debugger().sourceView();
    EXPECT_EQ(debugger().selectedScript(), "opened.scp");
    ASSERT_NE(view->currentSource(), nullptr);
    EXPECT_EQ(view->currentSource()->lines.size(), 2u);
    // The file was only opened and is not being run, so no execution line is marked.
    EXPECT_EQ(view->executionLine(), 0);

    // The message gives the code in decimal: 0x3003 is 3 * 4096 + 3 = 12291.
    failWith = 0x3003;
    DialogSeam seam;
    seam.expectMessage("Can't open file (error 12291)").press(IDOK);
    command(IDC_DBG_OPEN_FILE);
    fileDialogHook = saved;
}

TEST_F(Debugger, ValueTipsShowTheVariableUnderTheClick)
{
    SymbolTable* table = newSymbolTable();
    // The same name gets a different value in the frame's table and in the sheet's, so the tip
    // shows which table was searched. Plain count finds 4, and $*count reaches the sheet's 9.
    defineVariable(table, "count", "4", nullptr, nullptr, nullptr);
    defineVariable(sheet.sheet->symbols, "count", "9", nullptr, nullptr, nullptr);
    setDebugSource("tip.scp", "n = count + $*count + missing;\r\n");
    ASSERT_EQ(pushDebugFrame("<execute>", "tip.scp", 1, table, nullptr, sheet, sheet), 1);
    SourcePane* view = debugger().sourceView();
    view->setCaret(0);
    struct Case {
        const char* name;
        const char* tip;   // "" for none
    } cases[] = {{"count", "count: 4"}, {"$*count", "count: 9"}, {"missing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int x = -1;
        // Tries one pixel column after another until the view reports the wanted name there, so
        // the test does not depend on the font's width. x stays -1 if the name is never met.
        for (int px = 0; px < 2000 && x < 0; px++)
            if (view->nameAt(px) == c.name)
                x = px;
        ASSERT_GE(x, 0);
        SendMessageA(view->window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 2));
        if (*c.tip) {
            ASSERT_NE(debugger().tipWindow(), nullptr);
            char text[64];
            GetWindowTextA(debugger().tipWindow(), text, sizeof text);
            EXPECT_STREQ(text, c.tip);
        } else {
            EXPECT_EQ(debugger().tipWindow(), nullptr);
        }
        // Without this the tip of one case would still be up in the next, and "missing" expects
        // none.
        debugger().removeTip();
    }
    popDebugFrame(nullptr);
    freeSymbolTable(table);
}

TEST(DebuggerVariables, EachKindHasItsLine)
{
    SymbolTable* table = newSymbolTable();
    defineVariable(table, "name", "\"Rook\"", nullptr, nullptr, nullptr);
    defineVariable(table, "level", "3", nullptr, nullptr, nullptr);
    Variable* zero = defineVariable(table, "bonus", "0", nullptr, nullptr, nullptr);
    // The line shows value and adjustment together: 0 + 2 gives "bonus: 2".
    zero->adjustment = 2;
    defineArray(table, "a[3]", "1, \"x\", 2.3");
    defineFunction(table, "f(x)", "x + 1");
    // Text appears in quotes, an array shows its size and its elements, and a function shows only
    // its name with empty parentheses, without parameter or body.
    struct Case {
        const char* variable;
        const char* line;
    } cases[] = {
        {"name", "name: \"Rook\""},   {"level", "level: 3"}, {"bonus", "bonus: 2"},
        {"a", "a[3]: 1, \"x\", 2.3"}, {"f", "f()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        Variable* v = findVariable(table, c.variable);
        ASSERT_NE(v, nullptr);
        std::string line;
        formatVariable(v, line);
        EXPECT_EQ(line, c.line);
    }
    freeSymbolTable(table);
}

TEST_F(Debugger, TheSourceViewScrollsWithinItsRangeAndTheSplitBarSharesTheWidth)
{
    std::string text;
    for (int i = 1; i <= 100; i++)
        text += "n = " + std::to_string(i) + ";\r\n";
    setDebugSource("long.scp", text.c_str());
    SourcePane* view = debugger().sourceView();
    HWND window = view->window();
    int lowest = 0, highest = 0;
    GetScrollRange(window, SB_VERT, &lowest, &highest);
    // The last top line leaves one empty row below the text. With 20 rows to a page, for example,
    // it would be 100 - 20 + 1 = 81.
    ASSERT_EQ(highest, 100 - view->linesPerPage() + 1);
    for (int i = 0; i < 50; i++)
        SendMessageA(window, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(view->topLine(), highest);
    // The final thumb position is ignored; the view moves only while the thumb is being dragged,
    // as the SB_THUMBTRACK message below shows.
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    EXPECT_EQ(view->topLine(), highest);
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), 0);
    EXPECT_EQ(view->topLine(), 10);
    SendMessageA(window, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(view->topLine(), 0);
    // A line off the page comes into view two lines below the top.
    EXPECT_EQ(view->scrollTo(60), 1);
    EXPECT_EQ(view->topLine(), 58);
    EXPECT_EQ(view->scrollTo(150), 0);

    auto width = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return static_cast<int>(r.right - r.left);
    };
    HWND dialog = debugger().window();
    int before = width(window);
    SendMessageA(dialog, WM_COMMAND, IDC_DBG_SPLIT, 0);
    EXPECT_EQ(width(window), before);
    // The split command carries the distance in pixels in lParam, and a negative one makes the
    // source view narrower.
    SendMessageA(dialog, WM_COMMAND, IDC_DBG_SPLIT, -20);
    EXPECT_EQ(width(window), before - 20);
    // Not so far that a view would vanish.
    SendMessageA(dialog, WM_COMMAND, IDC_DBG_SPLIT, -5000);
    // A move that is too large is refused as a whole and not shortened, so the width stays as the
    // previous move left it.
    EXPECT_EQ(width(window), before - 20);
}

namespace {

// A debugger holding a run stopped that is no script run (a filter's).
class StoppedDebugger : public ScriptDebugger {
public:
    // Being constructed is enough to become the open debugger. The destructor clears the pointer
    // again, so no test after this one finds a dead object.
    StoppedDebugger() { openScriptDebugger = this; }
    ~StoppedDebugger() override { openScriptDebugger = nullptr; }
    void setSource(const char*, const char*) override {}
    int pushFrame(const char*, const char*, int, SymbolTable*, SymbolTable*, Sheet*, Sheet*) override { return 1; }
    void traceLine(const char*, int, const char*) override {}
    void popFrame(SymbolTable*) override {}
    // This answer is what the refusal depends on; the overrides above do nothing because no script
    // is run through this object.
    bool isStopped() const override { return true; }
};

}   // namespace

TEST(DebuggerStopped, ASheetMayNotCloseUnderAStoppedFilterRun)
{
    DebugSheet sheet;
    // With no script running, the sheet may close at first. The later refusal can then come only
    // from the stopped debugger.
    ASSERT_FALSE(isScriptRunning());
    EXPECT_FALSE(refuseSheetCloseDuringScript(sheet));
    StoppedDebugger stopped;
    DialogSeam seam;
    seam.expectMessage("A script is already in progress.").press(IDOK);
    EXPECT_TRUE(refuseSheetCloseDuringScript(sheet));
}
