/*
 * Exercises the program's DDE server at three levels: direct calls of its execute and argument
 * parsing functions, raw DDE messages from a client window in this process, and requests from a
 * second process through the system's DDE library. The client window's procedure stores each
 * answer in a record reached through a global pointer, and the fixture's initiate and execute fill
 * that record before they return. An execute is answered with 0x8000 when it ran, 0x4000 when the
 * server was busy and 0 when it failed.
 */
#include <dde.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "model/sheet.h"
#include "programfixture.h"
#include "script/scriptrun.h"
#include "support/clipboardlock.h"
#include "windows/frame/ddeserver.h"
#include "windows/frame/frame.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since that would match without end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string windowTitle(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A DDE client window in this process that records what the server sends it.
struct ClientRecord {
    // Kept in order of arrival, so a test can also see that there was exactly one answer.
    std::vector<UINT> messages;
    HWND server = nullptr;
    std::string service, topic;   // of an initiate's acknowledgement
    UINT status = 0;              // of an execute's acknowledgement
    UINT_PTR handle = 0;
    bool initiating = false;   // the answer to an initiate is sent, with two plain atoms
};
// While this is null the client window passes DDE messages to the default procedure and records
// nothing.
ClientRecord* clientRecord = nullptr;

LRESULT CALLBACK clientProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (clientRecord && (msg == WM_DDE_ACK || msg == WM_DDE_TERMINATE)) {
        clientRecord->messages.push_back(msg);
        clientRecord->server = (HWND)wParam;
        // The two acknowledgements pack lParam differently, and the message does not tell which
        // one it is. An initiate's holds two atoms in its low and high words; an execute's has to
        // be unpacked.
        if (msg == WM_DDE_ACK && clientRecord->initiating) {
            char name[64] = "";
            GlobalGetAtomNameA(LOWORD(lParam), name, sizeof name);
            clientRecord->service = name;
            GlobalGetAtomNameA(HIWORD(lParam), name, sizeof name);
            clientRecord->topic = name;
        } else if (msg == WM_DDE_ACK) {
            UINT_PTR low = 0, high = 0;
            // Unpacking must come before freeing, since lParam may refer to a memory block that
            // FreeDDElParam releases.
            UnpackDDElParam(WM_DDE_ACK, lParam, &low, &high);
            FreeDDElParam(WM_DDE_ACK, lParam);
            clientRecord->status = (UINT)low;
            clientRecord->handle = high;
        }
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

class DdeServer : public RunningProgram {
protected:
    void prepareSource() override
    {
        CreateDirectoryA(sourceFile("My Sheets").c_str(), nullptr);
        // Both the folder and the file name hold a blank, so the path works as an execute argument
        // only in quotes.
        CopyFileA(sourceFile("Glasswater\\oskar-reedmarsh.chr").c_str(), sheetPath().c_str(), FALSE);
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, because the record is a member of the fixture
        // and ends with it while the pointer is global.
        clientRecord = nullptr;
        if (client)
            DestroyWindow(client);
        RunningProgram::TearDown();
    }
    std::string sheetPath() { return sourceFile("My Sheets\\oskar reedmarsh.chr"); }

    HWND makeClient()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = clientProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "DdeTestClient";
        // In later tests of the same process the class already exists and this call fails; the
        // window is then created from the earlier registration.
        RegisterClassA(&wc);
        client = CreateWindowA("DdeTestClient", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, appInstance(), nullptr);
        clientRecord = &record;
        return client;
    }
    void initiate(const char* service, const char* topic)
    {
        // An empty name becomes atom 0, which in DDE asks for any service or any topic.
        ATOM s = service[0] ? GlobalAddAtomA(service) : 0;
        ATOM t = topic[0] ? GlobalAddAtomA(topic) : 0;
        record.initiating = true;
        // Sent, not posted, so the server's answer arrives before this returns and the flag is set
        // for just that time. The atoms can then be deleted.
        SendMessageA(frame, WM_DDE_INITIATE, (WPARAM)client, MAKELPARAM(s, t));
        record.initiating = false;
        if (s)
            GlobalDeleteAtom(s);
        if (t)
            GlobalDeleteAtom(t);
    }
    // Posts the execute text as a DDE client does and handles messages until answered.
    HGLOBAL execute(const std::string& text)
    {
        // The block stays with the caller, who compares its handle with the one in the answer and
        // then frees it. The extra byte holds the terminating zero.
        HGLOBAL command = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
        memcpy(GlobalLock(command), text.c_str(), text.size() + 1);
        GlobalUnlock(command);
        // Only the messages are cleared; status and handle keep their old values if no answer
        // comes, so the tests look at the messages first where that matters.
        record.messages.clear();
        PostMessageA(frame, WM_DDE_EXECUTE, (WPARAM)client, (LPARAM)command);
        pumpMessages();
        return command;
    }

    HWND client = nullptr;
    ClientRecord record;
};

// The execute texts as the shell and other programs write them; "%p" stands for a sheet
// whose folder and name hold blanks.
struct ExecuteCase {
    const char* text;
    // What ddeExecute returns: 1 when the whole text ran, 0 at a fault. Items before the fault
    // keep their effect, so 0 can go together with an opened sheet.
    int result;
    bool opens;    // the sheet's window is open afterwards
    bool prints;   // printing was asked for (its template chooser came up)
};

TEST_F(DdeServer, RunsTheItemsOfAnExecuteTextInOrderAndStopsAtTheFirstFault)
{
    // 3 + 300 + 4 = 307 characters, more than MAX_PATH allows.
    const std::string longPath = "C:\\" + std::string(300, 'a') + ".chr";
    // The second row shows the stop at a fault: the blank between the items is refused, so the
    // sheet is open but printing is never asked for. Unknown commands count as success if they are
    // well formed, and ten arguments are accepted where eleven are not.
    const ExecuteCase cases[] = {
        {"[FileOpen(\"%p\")][FilePrint]", 1, true, true},
        {"[FileOpen(\"%p\")] [FilePrint]", 0, true, false},
        {"[ fileopen ( \"%p\" ) ]", 1, true, false},
        {"[FileOpen(%p)]", 0, false, false},
        {"[FileOpen(\"%p\", \"%p\")]", 0, false, false},
        {"[FileOpen]", 0, false, false},
        {"[FileOpen(\"%l\")]", 0, false, false},
        {"[Foo]", 1, false, false},
        {"[Foo(a b \"c d\",e)][Bar]", 1, false, false},
        {"", 1, false, false},
        {"[Foo(1,2,3,4,5,6,7,8,9,10)]", 1, false, false},
        {"[Foo(1,2,3,4,5,6,7,8,9,10,11)]", 0, false, false},
        {"[Foo(a", 0, false, false},
        {"[Foo(\"a)]", 0, false, false},
        {"[Foo", 0, false, false},
        {"x[Foo]", 0, false, false},
        {"[EditFilterCopy]", 0, false, false},
        {"[EditFilterCopy(a)]", 1, false, false},
    };
    for (const ExecuteCase& c : cases) {
        std::string text = replaceAll(replaceAll(c.text, "%p", sheetPath()), "%l", longPath);
        SCOPED_TRACE(text.substr(0, 80));
        DialogSeam seam;
        // The template chooser is announced only where printing should be reached; the pending
        // count below then shows that it really came up.
        if (c.prints)
            seam.expect("ASKFORFILTER").press(IDCANCEL);
        char before[MAX_PATH] = "", after[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof before, before);
        EXPECT_EQ(ddeExecute(frame, text.c_str()), c.result);
        // The file's folder is current only while it opens.
        GetCurrentDirectoryA(sizeof after, after);
        EXPECT_STREQ(after, before);
        pumpMessages();
        Sheet* sheet = activeMdiChild() ? getWindowSheet(activeMdiChild()) : nullptr;
        EXPECT_EQ(sheet != nullptr && lstrcmpiA(sheet->path, sheetPath().c_str()) == 0, c.opens);
        EXPECT_EQ(seam.pending(), 0u);
        // The next row must start without a sheet, or its check of the active window would find
        // the one opened here.
        while (HWND child = activeMdiChild())
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
    }
}

TEST_F(DdeServer, EditFilterCopyCopiesTheActiveSheetThroughTheNamedFilter)
{
    ASSERT_NE(open(sheetPath()), nullptr);
    ClipboardLock lock;
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptied first, so that the text found afterwards can only have come from the command.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(ddeExecute(frame, "[EditFilterCopy(\"whole-character.flt\")]"), 1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    std::string text = data ? static_cast<const char*>(GlobalLock(data)) : "";
    // The clipboard owns the handle, so it is unlocked but not freed; the text was copied while it
    // was locked.
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    EXPECT_NE(text.find("Oskar Reedmarsh reads the memory-glass"), std::string::npos) << text.substr(0, 200);
}

TEST_F(DdeServer, ParsesQuotedAndBareArgumentsIntoTheBuffer)
{
    char buffer[64];
    char* args[10] = {};
    int count = -1;
    // Blanks around an argument are dropped, but the tab inside the last bare word stays part of
    // it. Parsing ends just behind the closing parenthesis.
    const char* text = "  ( \"a b\" , c,d\te )]";
    const char* after = parseDdeArgs(text, &count, args, 10, buffer, sizeof buffer);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, "]");
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(args[0], "a b");
    EXPECT_STREQ(args[1], "c");
    EXPECT_STREQ(args[2], "d\te");

    const char* none = " ]";
    // Without an opening parenthesis there are no arguments, and the very pointer passed in comes
    // back with the blank unskipped.
    EXPECT_EQ(parseDdeArgs(none, &count, args, 10, buffer, sizeof buffer), none);
    EXPECT_EQ(count, 0);
    // A bare word that does not fit the buffer fails the parse.
    EXPECT_EQ(parseDdeArgs("(abcdefgh)", &count, args, 10, buffer, 4), nullptr);
}

TEST_F(DdeServer, AnswersAnInitiateOnlyForItsServiceAndTopic)
{
    makeClient();
    const struct {
        // An empty service or topic, DDE's way of asking for any, gets no answer; differences in
        // case do not matter.
        const char* service;
        const char* topic;
        bool answered;
    } cases[] = {
        {"Runewright", "System", true}, {"RUNEWRIGHT", "system", true}, {"Runewright", "Other", false},
        {"", "System", false},          {"Runewright", "", false},      {"Other", "System", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + "/" + c.topic);
        // Starts each case from an empty record, so a missing answer cannot be hidden by the
        // previous one.
        record = ClientRecord();
        initiate(c.service, c.topic);
        ASSERT_EQ(record.messages.size(), c.answered ? 1u : 0u);
        if (c.answered) {
            EXPECT_EQ(record.server, frame);
            // Atoms keep the spelling they were first added with.
            EXPECT_EQ(lstrcmpiA(record.service.c_str(), "Runewright"), 0) << record.service;
            EXPECT_EQ(lstrcmpiA(record.topic.c_str(), "System"), 0) << record.topic;
        }
    }
}

TEST_F(DdeServer, AcknowledgesAnExecuteWithItsHandleAndWhetherItRan)
{
    makeClient();
    HGLOBAL command = execute("[Foo][Bar(1)]");
    ASSERT_EQ(record.messages, std::vector<UINT>{WM_DDE_ACK});
    EXPECT_EQ(record.server, frame);
    EXPECT_EQ(record.status, 0x8000u);
    EXPECT_EQ(record.handle, (UINT_PTR)command);
    GlobalFree(command);

    command = execute("[Foo");
    ASSERT_EQ(record.messages, std::vector<UINT>{WM_DDE_ACK});
    EXPECT_EQ(record.status, 0u);
    EXPECT_EQ(record.handle, (UINT_PTR)command);
    GlobalFree(command);

    // While a modal dialog is up nothing runs and the answer is busy.
    DialogSeam seam;
    seam.expect("ASKFORFILTER")
        .inspect([&](HWND) {
            // This execute runs inside the outer [FilePrint], while its template chooser is open.
            // The sheet count stays at 1, the sheet opened below before printing, so the request
            // opened nothing.
            HGLOBAL busy = execute("[FileOpen(\"" + sheetPath() + "\")]");
            EXPECT_EQ(record.status, 0x4000u);
            EXPECT_EQ(record.handle, (UINT_PTR)busy);
            EXPECT_EQ(childCount(), 1);
            GlobalFree(busy);
        })
        .press(IDCANCEL);
    HWND sheetWindow = open(sheetPath());
    ASSERT_NE(sheetWindow, nullptr);
    command = execute("[FilePrint]");
    // The outer answer comes after the busy one and overwrites it in the record. Cancelling the
    // chooser still counts as having run.
    EXPECT_EQ(record.status, 0x8000u);
    GlobalFree(command);
}

TEST_F(DdeServer, TerminateIsAnsweredAndFileExitClosesTheFrame)
{
    makeClient();
    PostMessageA(frame, WM_DDE_TERMINATE, (WPARAM)client, 0);
    pumpMessages();
    ASSERT_EQ(record.messages, std::vector<UINT>{WM_DDE_TERMINATE});
    EXPECT_EQ(record.server, frame);

    ASSERT_NE(open(sheetPath()), nullptr);
    GlobalFree(execute("[FileClose]"));
    EXPECT_EQ(record.status, 0x8000u);
    EXPECT_EQ(childCount(), 0);

    // Comes last, since the frame that all the requests go to no longer exists afterwards.
    GlobalFree(execute("[FileExit]"));
    EXPECT_FALSE(IsWindow(frame));
}

// The same requests from another process through the system's DDE library, as the
// shell makes them.
TEST_F(DdeServer, ServesAnotherProgramThroughTheDdeLibrary)
{
    // The peer reports one line for the connection and one for each command, giving success and
    // the error code. The last path is unquoted and holds a blank, so that command is refused.
    std::vector<std::string> lines = runDdePeer("RUNEWRIGHT", "System",
                                                {"[Foo]", "[FileOpen(\"" + sheetPath() + "\")]", "[FileOpen(a b)]"});
    const std::vector<std::string> expected = {"connect 1", "execute 1 0", "execute 1 0",
                                               "execute 0 " + std::to_string(DMLERR_NOTPROCESSED)};
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(childCount(), 1);
    EXPECT_EQ(windowTitle(activeMdiChild()).find("oskar reedmarsh.chr") != std::string::npos, true)
        << windowTitle(activeMdiChild());

    EXPECT_EQ(runDdePeer("Runewright", "Other", {"[Foo]"}).at(0).substr(0, 9), "connect 0");
}

TEST_F(DdeServer, AnswersBusyAndRunsNothingWhileAScriptRuns)
{
    HWND sheetWindow = open(sheetPath());
    ASSERT_NE(sheetWindow, nullptr);
    Sheet* sheet = getWindowSheet(sheetWindow);
    makeClient();
    // The script's warning opens a message box, which holds the script in mid-run while the
    // requests below are made.
    sandbox.folder().write("hold.scp",
                           "\"Conversion script v. 1\"\ntitle \"Hold\"\ngamesystem \"Glasswater\" "
                           "\"Glasswater\"\nwarning \"Hold on\";\n");
    const std::string close = "[FileClose]";
    std::vector<std::string> during;
    {
        DialogSeam seam;
        seam.expectMessage("Hold on")
            .inspect([&](HWND) {
                EXPECT_TRUE(isScriptRunning());
                GlobalFree(execute(close));
                EXPECT_EQ(record.status, 0x4000u);
                // Asks again from another process, so that the refusal is also seen as the DDE
                // library reports it.
                during = runDdePeer("Runewright", "System", {close});
            })
            .press(IDOK);
        runCharsheetScript(sheet, "hold.scp", 0);
    }
    // Gives a close that was merely put off the chance to act; the window must still be there
    // after it.
    pumpMessages();
    // The system's DDE library reports the busy answer as not processed.
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0], "connect 1");
    EXPECT_EQ(during[1].substr(0, 9), "execute 0") << during[1];
    ASSERT_TRUE(IsWindow(sheetWindow));

    // The same command now succeeds and closes the sheet, which ties the earlier refusal to the
    // running script.
    const std::vector<std::string> done = {"connect 1", "execute 1 0"};
    EXPECT_EQ(runDdePeer("Runewright", "System", {close}), done);
    pumpMessages();
    EXPECT_FALSE(IsWindow(sheetWindow));
}

}   // namespace
