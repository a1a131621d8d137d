/*
 * Runs the application and its helper programs from one test thread. runProgram starts a process
 * and dispatches this thread's messages while it waits; runDdePeer builds on it, passing a result
 * file as the first argument and splitting that file into lines. The fixture's SetUp must fill the
 * source directory and settings before startApplication is called. TearDown then destroys the
 * windows, restores appPreferences and resets throttleState, since both are globals that outlive a
 * test.
 */
#include "programfixture.h"

#include <cstdio>

#include "support/testdesktop.h"
#include "windows/frame/openfile.h"
#include "windows/frame/throttle.h"

std::string binaryDir()
{
    const char* dir = getenv("RW_BINARY_DIR");
    return dir ? dir : ".";
}

std::string sourceTree()
{
    const char* dir = getenv("RW_SOURCE_DIR");
    return dir ? dir : ".";
}

// Subfolders are skipped, files already in `to` are overwritten, and a missing `from` still leaves
// `to` created.
void copyFolderFiles(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(joinPath(from, "*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyFileA(joinPath(from, data.cFileName).c_str(), joinPath(to, data.cFileName).c_str(), FALSE);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

std::string quoteArgument(const std::string& argument)
{
    std::string quoted = "\"";
    size_t backslashes = 0;
    // Backslashes are held back until the next character shows whether they precede a quote. For
    // a\"b one is pending at the quote, so three are written before it: a\\\"b.
    for (char c : argument) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

int runProgram(const std::string& program, const std::vector<std::string>& args, DWORD timeoutMs)
{
    std::string line = quoteArgument(program);
    for (const std::string& arg : args)
        line += " " + quoteArgument(arg);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // On this process's own desktop, where its DDE broadcasts and windows are.
    std::string desktop = testDesktopName();
    if (!desktop.empty())
        startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD start = GetTickCount();
    int result = -1;
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32. The check below also keeps timeoutMs - elapsed from underflowing.
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            TerminateProcess(process.hProcess, 1);
            break;
        }
        DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            result = (int)code;
            break;
        }
        MSG msg;
        // The queue is emptied completely, because the wait above wakes for new input, not for
        // messages an earlier peek left behind.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::vector<std::string> runDdePeer(const std::string& service, const std::string& topic,
                                    const std::vector<std::string>& executes)
{
    TempFolder folder;
    std::string resultFile = folder.file("peer.txt");
    std::vector<std::string> args{resultFile, service, topic};
    args.insert(args.end(), executes.begin(), executes.end());
    int code = runProgram(joinPath(binaryDir(), "ddepeer.exe"), args);
    std::vector<std::string> lines;
    // A failure comes first in the list, for example "exit -1" after a timeout, and whatever the
    // peer managed to write still follows.
    if (code != 0)
        lines.push_back("exit " + std::to_string(code));
    std::string text = readWholeFile(resultFile);
    size_t at = 0;
    while (at < text.size()) {
        // "a\r\nb" gives "a" and "b": a last line without a newline counts, and blank lines
        // between others stay as empty strings.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(at, end - at);
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        lines.push_back(row);
        at = end + 1;
    }
    return lines;
}

void RunningProgram::writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

void RunningProgram::SetUp()
{
    savedPrefs = appPreferences;
    std::string samples = joinPath(sourceTree(), "samples");
    CopyFileA(joinPath(samples, "Glasswater.gsi").c_str(), sourceFile("Glasswater.gsi").c_str(), FALSE);
    copyFolderFiles(joinPath(samples, "Glasswater"), sourceFile("Glasswater"));
    writeSetting("wright", "Source Directory", sandbox.folder().path().c_str());
    writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
    writeSetting("Preferences", "showTipWindow", "0");
    writeSetting("Shortcuts", "Show", "0");
    writeSetting("wright", "screenPos", "10 20 900 700");
    writeSetting("wright", "ConversionWait", "5");
    // Runs after the samples and settings are in place, so an override can replace either before
    // start-up.
    prepareSource();
    frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
    pumpMessages();
    ASSERT_NE(frame, nullptr);
    appState.applicationActive = 1;
    throttleState = ThrottleState();
}

void RunningProgram::TearDown()
{
    // The first child is fetched afresh each round, since the one just destroyed can't lead to its
    // sibling. The handles are checked because gtest calls TearDown even when the ASSERT in SetUp
    // failed.
    while (appState.mdiClient && IsWindow(appState.mdiClient)) {
        HWND child = GetWindow(appState.mdiClient, GW_CHILD);
        if (!child)
            break;
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
    }
    if (appState.frameWindow && IsWindow(appState.frameWindow))
        DestroyWindow(appState.frameWindow);
    MSG msg;
    // A quit message left in the queue would end the next message loop run on this thread.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    pumpMessages();
    throttleState = ThrottleState();
    appPreferences = savedPrefs;
}

HWND RunningProgram::open(const std::string& path)
{
    // Stays null, and is returned so, if no window is stored here.
    HWND window = nullptr;
    std::string copy = path;
    openFileByType(frame, copy, nullptr, &window, false);
    pumpMessages();
    return window;
}

int RunningProgram::childCount() const
{
    int count = 0;
    // Counts direct children of the MDI client, hidden ones included, but not the controls inside
    // them.
    if (appState.mdiClient)
        for (HWND child = GetWindow(appState.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            count++;
    return count;
}
