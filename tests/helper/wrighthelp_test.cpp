// wrighthelp.dll as its outside callers use it: loaded at run time, its functions found
// by name or by ordinal. The "wright" frame window is the test's own, made on a desktop
// of its own so that no other window of that class (another test program, a running
// application) is found; the library's settings are read from a private copy of the
// current user's registry tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/platformbox.h"
#include "support/registrytree.h"

namespace {

using TextFn = int(WINAPI*)(const char*);
using IntFn = int(WINAPI*)(int);

const char* const kExportNames[] = {"launchCharsheet", "launchURL", "showGameHelp", "showKeywordHelp"};
const char kNotRunning[] = "The application is not currently running.";
const UINT kCmdGameHelp = 1293;
const UINT kCmdKeywordHelp = 1298;

// A Unix path from the environment as Wine sees it (the Z: drive maps the root).
std::string windowsPath(const char* path)
{
    std::string p = path;
    if (!p.empty() && p[0] == '/')
        p = "Z:" + p;
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

std::string dllPath()
{
    if (const char* dir = getenv("RW_BINARY_DIR"); dir && *dir)
        return windowsPath(dir) + "\\wrighthelp.dll";
    // Run by hand: the library is built beside the test program.
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string p = exe;
    return p.substr(0, p.find_last_of('\\') + 1) + "wrighthelp.dll";
}

HMODULE library()
{
    static HMODULE module = LoadLibraryA(dllPath().c_str());
    return module;
}

FARPROC byName(const char* name) { return GetProcAddress(library(), name); }
FARPROC byOrdinal(int ordinal) { return GetProcAddress(library(), MAKEINTRESOURCEA(ordinal)); }

// One way of reaching the four functions.
struct Exports {
    const char* how;
    TextFn launchCharsheet;
    TextFn launchURL;
    IntFn showGameHelp;
    TextFn showKeywordHelp;
};

std::vector<Exports> bothWays()
{
    return {
        {"by name", reinterpret_cast<TextFn>(byName("launchCharsheet")), reinterpret_cast<TextFn>(byName("launchURL")),
         reinterpret_cast<IntFn>(byName("showGameHelp")), reinterpret_cast<TextFn>(byName("showKeywordHelp"))},
        {"by ordinal", reinterpret_cast<TextFn>(byOrdinal(1)), reinterpret_cast<TextFn>(byOrdinal(2)),
         reinterpret_cast<IntFn>(byOrdinal(3)), reinterpret_cast<TextFn>(byOrdinal(4))},
    };
}

// Runs the body on a new thread attached to a new desktop: FindWindow there sees only
// the windows the body makes.
void onOwnDesktop(const std::function<void()>& body)
{
    static int counter = 0;
    char name[64];
    snprintf(name, sizeof name, "rwhelptest-%lu-%d", GetCurrentProcessId(), ++counter);
    HDESK desk = CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_TRUE(desk) << "cannot create a desktop";
    bool attached = false;
    std::thread t([&] {
        attached = SetThreadDesktop(desk) != FALSE;
        if (attached)
            body();
    });
    t.join();
    CloseDesktop(desk);
    ASSERT_TRUE(attached) << "cannot attach a thread to its own desktop";
}

// The frame window of the test: a top-level "wright" window recording the keyword
// requests it is sent while they are being handled.
struct FakeFrame {
    struct Request {
        WPARAM wParam;
        LPARAM lParam;
        std::string keyword;   // text of the atom in lParam, read while handling it
    };
    static std::vector<Request> handled;   // this frame's requests, in order

    HWND hwnd = nullptr;

    FakeFrame()
    {
        handled.clear();
        static ATOM cls = [] {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "wright";
            return RegisterClassA(&wc);
        }();
        EXPECT_TRUE(cls);
        hwnd = CreateWindowA("wright", "Test frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
        EXPECT_TRUE(hwnd);
    }
    ~FakeFrame() { DestroyWindow(hwnd); }

    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_COMMAND) {
            Request r{wParam, lParam, ""};
            char text[300] = "";
            if (lParam && GlobalGetAtomNameA(static_cast<ATOM>(lParam), text, sizeof text))
                r.keyword = text;
            handled.push_back(r);
            return 0;
        }
        return DefWindowProcA(w, msg, wParam, lParam);
    }
};
std::vector<FakeFrame::Request> FakeFrame::handled;

// The current user's registry tree, replaced for this process by an empty private key
// while the object lives; the key is deleted afterwards.
class PrivateUserRegistry {
public:
    PrivateUserRegistry()
    {
        snprintf(path_, sizeof path_, "Software\\Runewright Tests\\helper-%lu", GetCurrentProcessId());
        RegCreateKeyExA(HKEY_CURRENT_USER, path_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr);
        EXPECT_TRUE(root_);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root_), ERROR_SUCCESS);
    }
    ~PrivateUserRegistry()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(root_);
        deleteRegistryTree(HKEY_CURRENT_USER, path_);
        HKEY parent;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Runewright Tests", 0, KEY_ALL_ACCESS, &parent) ==
            ERROR_SUCCESS) {
            DWORD subkeys = 1;
            RegQueryInfoKeyA(parent, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            RegCloseKey(parent);
            if (subkeys == 0)
                RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Runewright Tests");
        }
    }

    // Stores the application's "Source Directory" setting as the library expects it.
    void setSourceDirectory(const std::string& dir)
    {
        EXPECT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Brightmoor Software\\Runewright\\wright\\Source Directory",
                               REG_SZ, dir.c_str(), dir.size()),
                  ERROR_SUCCESS);
    }

private:
    char path_[128];
    HKEY root_ = nullptr;
};

// A fresh folder under the temp directory, removed with its files.
class TempDir {
public:
    TempDir()
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static int counter = 0;
        char name[MAX_PATH + 64];
        snprintf(name, sizeof name, "%srwhelp-%lu-%d", base, GetCurrentProcessId(), ++counter);
        path_ = name;
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempDir()
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((path_ + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((path_ + "\\" + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        // A program the shell started may still be closing its files.
        for (int i = 0; i < 50 && !RemoveDirectoryA(path_.c_str()); ++i)
            Sleep(100);
    }
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A batch file that records the directory it runs in as where.txt beside itself; the
// file appears complete, by a rename, when the batch is done.
void writeWhereProbe(const TempDir& dir)
{
    writeFile(dir.file("probe.bat"),
              "@cd > \"%~dp0where.tmp\"\r\n"
              "@move /y \"%~dp0where.tmp\" \"%~dp0where.txt\" > nul\r\n");
}

// The processes this one started that are running now.
std::vector<DWORD> childProcesses()
{
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId())
            children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return children;
}

// Notes the children running before a launch, so that the wait afterwards is for the
// processes the launch started, for as long as they take: a loaded machine makes the
// probe slow, never missing.
class LaunchWatch {
public:
    LaunchWatch() : before_(childProcesses()) {}
    // Waits until every process started since has ended.
    void waitForStarted() const
    {
        for (DWORD pid : childProcesses()) {
            if (std::find(before_.begin(), before_.end(), pid) != before_.end())
                continue;
            if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
                WaitForSingleObject(process, INFINITE);
                CloseHandle(process);
            }
        }
    }

private:
    std::vector<DWORD> before_;
};

// The directory the probe recorded, once the processes of the launch have ended; empty
// when it never ran.
std::string waitForWhere(const TempDir& dir, const LaunchWatch& launch)
{
    launch.waitForStarted();
    FILE* f = fopen(dir.file("where.txt").c_str(), "rb");
    if (!f)
        return "";
    char line[MAX_PATH + 8] = "";
    fgets(line, sizeof line, f);
    fclose(f);
    std::string s = line;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == '\\'))
        s.pop_back();
    return s;
}

std::string withoutTrailingSlash(std::string s)
{
    while (!s.empty() && s.back() == '\\')
        s.pop_back();
    return s;
}

}   // namespace

TEST(HelperLibrary, LoadsAndExportsFourUndecoratedFunctionsAtOrdinalsOneToFour)
{
    HMODULE m = library();
    ASSERT_TRUE(m) << "cannot load " << dllPath();

    // The export directory itself: four functions, four names, ordinal base 1.
    auto base = reinterpret_cast<const BYTE*>(m);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dirEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dirEntry.VirtualAddress, 0u);
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dirEntry.VirtualAddress);
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(exports->NumberOfFunctions, 4u);
    ASSERT_EQ(exports->NumberOfNames, 4u);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    auto ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kExportNames[i]);
        EXPECT_STREQ(reinterpret_cast<const char*>(base + names[i]), kExportNames[i]);
        EXPECT_EQ(ordinals[i] + exports->Base, static_cast<DWORD>(i + 1));
        FARPROC named = byName(kExportNames[i]);
        EXPECT_TRUE(named);
        EXPECT_EQ(named, byOrdinal(i + 1));
    }
    // No decorated or extra names alongside.
    EXPECT_FALSE(GetProcAddress(m, "showGameHelp@4"));
    EXPECT_FALSE(GetProcAddress(m, "_showGameHelp@4"));
    EXPECT_FALSE(byOrdinal(5));
}

TEST(HelperLibrary, HelpRequestsWithoutTheApplicationShowErrorAndReturnOk)
{
    ASSERT_TRUE(library());
    for (const Exports& e : bothWays()) {
        SCOPED_TRACE(e.how);
        onOwnDesktop([&] {
            PlatformBoxAnswer boxes(IDOK);
            EXPECT_EQ(e.showGameHelp(0), IDOK);
            EXPECT_EQ(e.showKeywordHelp("Strength"), IDOK);
            ASSERT_EQ(boxes.seen().size(), 2u) << boxes.describe();
            for (const PlatformBox& b : boxes.seen()) {
                EXPECT_EQ(b.title, "Error");
                EXPECT_EQ(b.text, kNotRunning);
            }
            // The keyword was never put in the atom table.
            EXPECT_EQ(GlobalFindAtomA("Strength"), 0);
        });
    }
}

TEST(HelperLibrary, ErrorBoxResultIsTheButtonPressed)
{
    ASSERT_TRUE(library());
    auto showGameHelp = reinterpret_cast<IntFn>(byName("showGameHelp"));
    onOwnDesktop([&] {
        PlatformBoxAnswer boxes(IDCANCEL);
        EXPECT_EQ(showGameHelp(0), IDCANCEL);
        EXPECT_EQ(boxes.seen().size(), 1u) << boxes.describe();
    });
}

TEST(HelperLibrary, GameHelpIsPostedToTheFrameWindow)
{
    ASSERT_TRUE(library());
    for (const Exports& e : bothWays()) {
        SCOPED_TRACE(e.how);
        onOwnDesktop([&] {
            PlatformBoxAnswer boxes;
            FakeFrame frame;
            EXPECT_NE(e.showGameHelp(12345), 0);
            // Posted, not sent: the window has not handled it yet, it waits in the queue.
            EXPECT_TRUE(FakeFrame::handled.empty());
            MSG msg;
            ASSERT_TRUE(PeekMessageA(&msg, frame.hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
            EXPECT_EQ(msg.wParam, kCmdGameHelp);
            EXPECT_EQ(msg.lParam, 0);
            EXPECT_FALSE(PeekMessageA(&msg, frame.hwnd, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
            EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
        });
    }
}

TEST(HelperLibrary, KeywordReachesTheFrameWindowInAnAtomThatIsDeletedAfterwards)
{
    ASSERT_TRUE(library());
    // The atom table is shared with other programs: keywords of this process alone.
    const std::string pid = std::to_string(GetCurrentProcessId());
    const std::string longest = pid + std::string(255 - pid.size(), 'k');   // the atom table's limit
    for (const Exports& e : bothWays()) {
        for (const std::string& keyword : {"Strength " + pid, "Two words " + pid, longest}) {
            SCOPED_TRACE(std::string(e.how) + ": " + keyword.substr(0, 20));
            onOwnDesktop([&] {
                PlatformBoxAnswer boxes;
                FakeFrame frame;
                EXPECT_EQ(e.showKeywordHelp(keyword.c_str()), 0);
                // Sent: handled before the call returned.
                ASSERT_EQ(FakeFrame::handled.size(), 1u);
                const FakeFrame::Request& r = FakeFrame::handled[0];
                EXPECT_EQ(r.wParam, kCmdKeywordHelp);
                EXPECT_NE(r.lParam, 0);
                EXPECT_EQ(r.keyword, keyword);
                // Gone: the number is free or already reused by some other program.
                char after[300] = "";
                GlobalGetAtomNameA(static_cast<ATOM>(r.lParam), after, sizeof after);
                EXPECT_NE(after, keyword);
                EXPECT_EQ(GlobalFindAtomA(keyword.c_str()), 0);
                EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
            });
        }
    }
}

TEST(HelperLibrary, KeywordTooLongForAnAtomIsSentWithoutOne)
{
    ASSERT_TRUE(library());
    auto showKeywordHelp = reinterpret_cast<TextFn>(byName("showKeywordHelp"));
    const std::string tooLong(256, 'k');
    onOwnDesktop([&] {
        PlatformBoxAnswer boxes;
        FakeFrame frame;
        showKeywordHelp(tooLong.c_str());
        ASSERT_EQ(FakeFrame::handled.size(), 1u);
        EXPECT_EQ(FakeFrame::handled[0].wParam, kCmdKeywordHelp);
        EXPECT_EQ(FakeFrame::handled[0].lParam, 0);
        EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
    });
}

TEST(HelperLibrary, UrlTheShellCannotOpenShowsItsText)
{
    ASSERT_TRUE(library());
    TempDir dir;
    struct Case {
        std::string url;
        std::string expected;   // the box's text
    } cases[] = {
        {"rw-no-such-scheme:abc", "Unable to open URL rw-no-such-scheme:abc."},
        {dir.file("missing.htm"), "Unable to open URL " + dir.file("missing.htm") + "."},
        // Text from outside is never a format.
        {"rw-no-such-scheme:%s%n%d", "Unable to open URL rw-no-such-scheme:%s%n%d."},
    };
    for (const Exports& e : bothWays()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.how) + ": " + c.url);
            PlatformBoxAnswer boxes;
            EXPECT_EQ(e.launchURL(c.url.c_str()), IDOK);
            ASSERT_EQ(boxes.seen().size(), 1u) << boxes.describe();
            EXPECT_EQ(boxes.seen()[0].title, "Error");
            EXPECT_EQ(boxes.seen()[0].text, c.expected);
        }
    }
}

TEST(HelperLibrary, VeryLongTextsAreCutInTheirErrorBoxes)
{
    ASSERT_TRUE(library());
    auto launchURL = reinterpret_cast<TextFn>(byName("launchURL"));
    auto launchCharsheet = reinterpret_cast<TextFn>(byName("launchCharsheet"));
    PrivateUserRegistry registry;
    std::string url = "rw-no-such-scheme:" + std::string(700, 'u');
    std::string path = "Z:\\rw-no-such-dir\\" + std::string(400, 'p') + ".chr";
    PlatformBoxAnswer boxes;
    EXPECT_EQ(launchURL(url.c_str()), IDOK);
    EXPECT_EQ(launchCharsheet(path.c_str()), IDOK);
    ASSERT_EQ(boxes.seen().size(), 2u) << boxes.describe();
    EXPECT_EQ(boxes.seen()[0].text, ("Unable to open URL " + url).substr(0, 515));
    EXPECT_EQ(boxes.seen()[1].text, ("Unable to find file " + path).substr(0, 255));
}

TEST(HelperLibrary, MissingCharsheetShowsItsPath)
{
    ASSERT_TRUE(library());
    TempDir dir;
    PrivateUserRegistry registry;
    for (const Exports& e : bothWays()) {
        for (const std::string& path : {dir.file("missing.chr"), std::string("no-such-sheet.chr")}) {
            SCOPED_TRACE(std::string(e.how) + ": " + path);
            PlatformBoxAnswer boxes;
            EXPECT_EQ(e.launchCharsheet(path.c_str()), IDOK);
            ASSERT_EQ(boxes.seen().size(), 1u) << boxes.describe();
            EXPECT_EQ(boxes.seen()[0].title, "Error");
            EXPECT_EQ(boxes.seen()[0].text, "Unable to find file " + path);
        }
    }
}

TEST(HelperLibrary, CharsheetOpensInTheSourceDirectory)
{
    ASSERT_TRUE(library());
    auto launchCharsheet = reinterpret_cast<TextFn>(byOrdinal(1));
    TempDir dir;
    writeWhereProbe(dir);
    PrivateUserRegistry registry;
    registry.setSourceDirectory(dir.path());
    PlatformBoxAnswer boxes;
    LaunchWatch launch;
    // A relative path is found in the source directory, where the file is opened.
    EXPECT_GE(launchCharsheet("probe.bat"), 32);
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
    std::string where = waitForWhere(dir, launch);
    EXPECT_EQ(lstrcmpiA(where.c_str(), withoutTrailingSlash(dir.path()).c_str()), 0) << "ran in \"" << where << "\"";
}

TEST(HelperLibrary, CharsheetWithoutUsableSourceDirectoryOpensInTheCurrentDirectory)
{
    ASSERT_TRUE(library());
    auto launchCharsheet = reinterpret_cast<TextFn>(byName("launchCharsheet"));
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // No setting at all, and one longer than the 259 characters the library reads.
    for (const std::string& setting : {std::string(), "C:\\" + std::string(300, 'd')}) {
        SCOPED_TRACE(setting.size());
        TempDir dir;
        writeWhereProbe(dir);
        PrivateUserRegistry registry;
        if (!setting.empty())
            registry.setSourceDirectory(setting);
        PlatformBoxAnswer boxes;
        LaunchWatch launch;
        EXPECT_GE(launchCharsheet(dir.file("probe.bat").c_str()), 32);
        EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
        std::string where = waitForWhere(dir, launch);
        EXPECT_EQ(lstrcmpiA(where.c_str(), withoutTrailingSlash(current).c_str()), 0) << "ran in \"" << where << "\"";
    }
}
