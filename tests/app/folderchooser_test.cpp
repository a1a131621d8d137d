#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/appstate.h"
#include "support/filetestutil.h"
#include "windows/frame/folderchooser.h"

namespace {

// What the stand-in for the shell's browser saw and is to answer.
struct BrowserScript {
    // Seen:
    BROWSEINFOA info = {};
    std::string title;
    bool selectionSent = false;
    WPARAM selectionIsPath = 0;
    std::string selection;
    // To answer: the folder chosen (a path, or a special folder), null for Cancel.
    const char* choosePath = nullptr;
    int chooseSpecial = -1;
    const char* displayName = "";
};
BrowserScript script;

// The browser window the callback talks to: it records the selection it is given.
LRESULT CALLBACK fakeBrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == BFFM_SETSELECTIONA) {
        script.selectionSent = true;
        script.selectionIsPath = wParam;
        script.selection = reinterpret_cast<const char*>(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

PIDLIST_ABSOLUTE fakeBrowser(BROWSEINFOA* info)
{
    script.info = *info;
    script.title = info->lpszTitle ? info->lpszTitle : "";
    // The browser's start: its window is up and the callback is told so.
    HWND browser = CreateWindowA("FakeFolderBrowser", "Browse", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 appInstance(), nullptr);
    if (info->lpfn)
        info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);
    DestroyWindow(browser);

    PIDLIST_ABSOLUTE item = nullptr;
    if (script.choosePath)
        item = ILCreateFromPathA(script.choosePath);
    else if (script.chooseSpecial >= 0)
        SHGetSpecialFolderLocation(nullptr, script.chooseSpecial, &item);
    else
        return nullptr;
    strcpy(info->pszDisplayName, script.displayName);   // as the shell does on OK
    return item;
}

class FolderChooser : public testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = fakeBrowserProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "FakeFolderBrowser";
        RegisterClassA(&wc);
        script = BrowserScript();
        folderBrowserHook = fakeBrowser;
        owner = CreateWindowA("STATIC", "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, appInstance(), nullptr);
    }
    void TearDown() override
    {
        folderBrowserHook = nullptr;
        DestroyWindow(owner);
    }
    HWND owner = nullptr;
    TempFolder folder;
};

TEST_F(FolderChooser, StartsAtTheEnteredFolderAndReturnsTheChosenOne)
{
    std::string chosen = folder.file("Chosen");
    CreateDirectoryA(chosen.c_str(), nullptr);
    struct Case {
        const char* start;   // the buffer on entry
    } cases[] = {{"C:\\windows"}, {"C:\\no such folder\\at all"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        script = BrowserScript();
        script.choosePath = chosen.c_str();
        script.displayName = "Chosen";
        char path[MAX_PATH];
        strcpy(path, c.start);
        ASSERT_EQ(browseForFolder(owner, "Select the Source Directory.", path), 1);
        EXPECT_STREQ(path, chosen.c_str());

        EXPECT_EQ(script.info.hwndOwner, owner);
        EXPECT_EQ(script.info.pidlRoot, nullptr);
        EXPECT_EQ(script.info.pszDisplayName, path);
        EXPECT_EQ(script.title, "Select the Source Directory.");
        EXPECT_EQ(script.info.ulFlags, 0u);
        // The start is selected by path text, whether or not it exists.
        EXPECT_TRUE(script.selectionSent);
        EXPECT_EQ(script.selectionIsPath, (WPARAM)TRUE);
        EXPECT_EQ(script.selection, c.start);
    }
}

TEST_F(FolderChooser, CancelKeepsTheBuffer)
{
    char path[MAX_PATH] = "C:\\windows";
    EXPECT_EQ(browseForFolder(owner, "Pick", path), 0);
    EXPECT_STREQ(path, "C:\\windows");
}

TEST_F(FolderChooser, VirtualFolderLeavesItsDisplayName)
{
    script.chooseSpecial = CSIDL_DRIVES;   // My Computer: no file-system path
    script.displayName = "My Computer";
    char path[MAX_PATH] = "C:\\windows";
    EXPECT_EQ(browseForFolder(owner, "Pick", path), 0);
    EXPECT_STREQ(path, "My Computer");
}

}   // namespace

namespace {

HWND browserOwner = nullptr;

// Presses OK in the shell's browser once it is up (it runs its own modal loop).
void CALLBACK pressOkInBrowser(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND browser = nullptr;
    while ((browser = FindWindowExA(nullptr, browser, "#32770", nullptr)))
        if (GetWindow(browser, GW_OWNER) == browserOwner)
            break;
    if (!browser)
        return;
    KillTimer(nullptr, timer);
    PostMessageA(browser, WM_COMMAND, IDOK, 0);
}

// The real browser, answered with OK as soon as it is up.
TEST(ShellFolderBrowser, OpensAtTheEnteredFolder)
{
    ASSERT_EQ(folderBrowserHook, nullptr);
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    char desktop[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    struct Case {
        const char* start;
        const char* chosen;   // what OK at once gives
    } cases[] = {
        {windows, windows}, {"C:\\no such folder", desktop},   // the browser's default selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        browserOwner = CreateWindowA("STATIC", "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, appInstance(),
                                     nullptr);
        UINT_PTR timer = SetTimer(nullptr, 0, 100, pressOkInBrowser);
        char path[MAX_PATH];
        strcpy(path, c.start);
        int result = browseForFolder(browserOwner, "Pick", path);
        KillTimer(nullptr, timer);
        DestroyWindow(browserOwner);
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(path, c.chosen);
    }
}

}   // namespace
