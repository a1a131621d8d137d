// The fonts of a release: listed before the copy, added to the system after it.
#include <gtest/gtest.h>

#include "setup/fonts.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// A window procedure is a plain function with no object to write to, so the count is a global that
// each FontWatcher sets back to zero.
int fontChanges = 0;
LRESULT CALLBACK countFontChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FONTCHANGE)
        fontChanges++;
    // The messages sent during creation need their default answers, or CreateWindowA would fail.
    return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window that counts the font-change notices it is sent.
struct FontWatcher {
    HWND window;
    FontWatcher()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = countFontChanges;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RwFontWatcher";
        // The class stays registered after the first watcher, so a later registration fails
        // harmlessly and the window uses the existing class.
        RegisterClassA(&wc);
        // Broadcast messages reach top-level windows only, so the window has no parent. It is
        // never shown.
        window = CreateWindowA("RwFontWatcher", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
        fontChanges = 0;
    }
    ~FontWatcher() { DestroyWindow(window); }
};

TEST(Fonts, ListedFilesAreInTheInstallDirectoryOrExpanded)
{
    SetupSandbox box;
    // The first file is relative and written with a forward slash, the second starts with a
    // variable that stands for the folder of the setup files.
    ASSERT_TRUE(box.loadInf("[Fonts]\r\nPlain (TrueType)=fonts/plain.ttf\r\nElsewhere=%setupdir%\\x.ttf\r\n"));
    setupState.installDirectory = "D:\\App";
    // Nothing is written to D:\App here: the list is built from the names alone, without the files
    // being present.
    prepareFonts(nullptr);
    ASSERT_EQ(setupState.fonts.size(), 2u);
    EXPECT_EQ(setupState.fonts[0].name, "Plain (TrueType)");
    EXPECT_EQ(setupState.fonts[0].file, "D:\\App\\fonts\\plain.ttf");
    EXPECT_EQ(setupState.fonts[1].file, box.folder() + "\\x.ttf");
    // Case and the kind of slash do not matter in the comparison, but the whole path does. The
    // same file name in another folder is not a match.
    EXPECT_TRUE(isInstalledFont("d:\\app/FONTS/Plain.TTF"));
    EXPECT_FALSE(isInstalledFont("D:\\App\\plain.ttf"));
}

TEST(Fonts, AddedFontsAreRecordedLoggedAndAnnounced)
{
    SetupSandbox box;
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    // The test needs a file the system accepts as a font, so it copies one that Windows brings
    // along.
    ASSERT_TRUE(
        CopyFileA((std::string(windows) + "\\Fonts\\marlett.ttf").c_str(), box.path("rwtest.ttf").c_str(), FALSE));
    ASSERT_TRUE(box.loadInf("[Fonts]\r\nRwTest Font=rwtest.ttf\r\nRwMissing=missing.ttf\r\n"));
    setupState.installDirectory = box.folder();
    prepareFonts(nullptr);
    // The log has to be open before installFonts, which writes to it, and closed before uninst.inf
    // is read back below.
    ASSERT_TRUE(openInstallLog(setupState.log, nullptr, box.folder(), "App"));
    // The watcher must exist before the fonts are added, or the notice would find no window to
    // count it.
    FontWatcher watcher;
    PlatformBoxAnswer boxes;
    installFonts();
    closeInstallLog(setupState.log);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Font file (" + box.path("missing.ttf") + ") is missing for RwMissing.");
    // The notice is sent once for the run, and the missing second font does not suppress it.
    EXPECT_EQ(fontChanges, 1);
    char recorded[MAX_PATH] = "";
    GetProfileStringA("Fonts", "RwTest Font", "", recorded, MAX_PATH);
    EXPECT_EQ(recorded, box.path("rwtest.ttf"));
    EXPECT_NE(box.read("uninst.inf").find("[Fonts]\r\nRwTest Font=" + box.path("rwtest.ttf") + "\r\n"),
              std::string::npos);
    // The font and its profile entry belong to the system, not the sandbox, so both are undone by
    // hand. A null value deletes the profile key.
    RemoveFontResourceA(box.path("rwtest.ttf").c_str());
    WriteProfileStringA("Fonts", "RwTest Font", nullptr);
}

TEST(Fonts, OnlyMissingFilesAnnounceNothing)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf("[Fonts]\r\nRwMissing=missing.ttf\r\n"));
    setupState.installDirectory = box.folder();
    prepareFonts(nullptr);
    FontWatcher watcher;
    PlatformBoxAnswer boxes;
    installFonts();
    EXPECT_EQ(boxes.seen().size(), 1u);
    // No font was added, so other programs have nothing to reload.
    EXPECT_EQ(fontChanges, 0);
}

}   // namespace
