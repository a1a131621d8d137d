#include <gtest/gtest.h>

#include <string>

#include "app/appglobals.h"
#include "datasheetenv.h"
#include "tools/picture.h"

namespace {

std::string controlText(HWND dialog, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The thread's progress windows of data sheet reads, and how many of them are visible.
struct ProgressWindows {
    int count = 0, visible = 0;
};

BOOL CALLBACK countProgressWindow(HWND window, LPARAM param)
{
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "#32770") == 0 && GetDlgItem(window, 102) && GetDlgItem(window, 103) &&
        GetDlgItem(window, 104)) {
        auto* windows = reinterpret_cast<ProgressWindows*>(param);
        windows->count++;
        if (IsWindowVisible(window))
            windows->visible++;
    }
    return TRUE;
}

ProgressWindows progressWindows()
{
    ProgressWindows windows;
    EnumThreadWindows(GetCurrentThreadId(), countProgressWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

}  // namespace

TEST(DataSheetDialog, AClosedWindowIsKeptHiddenAndEmptyForTheNextRead)
{
    destroyKeptDataSheetDialog();
    HWND first = openDataSheetDialog();
    ASSERT_NE(first, nullptr);
    SetDlgItemTextA(first, 103, "Title");
    SetDlgItemTextA(first, 102, "Copyright");
    ShowWindow(first, SW_SHOWNA);
    closeDataSheetDialog(first);
    ASSERT_TRUE(IsWindow(first));
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_EQ(controlText(first, 102), "");
    EXPECT_EQ(controlText(first, 103), "");

    // The next read takes it; a nested read meanwhile gets a window of its own.
    HWND outer = openDataSheetDialog();
    EXPECT_EQ(outer, first);
    HWND inner = openDataSheetDialog();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    closeDataSheetDialog(inner);
    // One window is kept at most: the second one closed goes.
    closeDataSheetDialog(outer);
    EXPECT_TRUE(IsWindow(inner));
    EXPECT_FALSE(IsWindow(outer));
    destroyKeptDataSheetDialog();
    EXPECT_FALSE(IsWindow(inner));
}

TEST(DataSheetDialog, AWindowLaidOutForALogoOrAnotherOwnerIsNotReused)
{
    destroyKeptDataSheetDialog();
    HWND withLogo = openDataSheetDialog();
    ASSERT_NE(withLogo, nullptr);
    PictureData logo{};
    logo.image = CreateBitmap(2, 2, 1, 32, nullptr);
    logo.decoded = 1;
    logo.width = logo.height = 2;
    logo.bitDepth = 32;
    SendMessageA(withLogo, WM_DATASHEET_LOGO, 0, reinterpret_cast<LPARAM>(&logo));
    closeDataSheetDialog(withLogo);
    EXPECT_FALSE(IsWindow(withLogo));
    freePicture(&logo);

    // A window kept while there was no frame is not handed out once there is one.
    HWND ownerless = openDataSheetDialog();
    closeDataSheetDialog(ownerless);
    ASSERT_TRUE(IsWindow(ownerless));
    HWND savedFrame = frameWindow;
    frameWindow = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND owned = openDataSheetDialog();
    ASSERT_NE(owned, nullptr);
    EXPECT_FALSE(IsWindow(ownerless));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), frameWindow);
    closeDataSheetDialog(owned);
    // Destroying the frame takes its windows with it; the next read makes a new one.
    DestroyWindow(frameWindow);
    frameWindow = savedFrame;
    EXPECT_FALSE(IsWindow(owned));
    HWND fresh = openDataSheetDialog();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(IsWindow(fresh));
    EXPECT_EQ(GetWindow(fresh, GW_OWNER), nullptr);
    closeDataSheetDialog(fresh);
    destroyKeptDataSheetDialog();
}

TEST(DataSheetDialog, ReadsLeaveOneHiddenWindowAtMost)
{
    DataSheetEnv env;
    destroyKeptDataSheetDialog();
    int before = progressWindows().count;
    for (const char* name : {"a.cds", "b.cds", "c.cds"}) {
        SCOPED_TRACE(name);
        std::string sheet = std::string("\"Data Sheet file v. 1\"\ngamesystem Reach\ntitle \"Sheet ") + name +
                            "\"\ncopyright \"Reach makers\"\ncat Gear item \"Rope\" cat \"Tool\" end\nend\n";
        ASSERT_EQ(env.loadText(sheet, name), 1);
        ProgressWindows after = progressWindows();
        EXPECT_EQ(after.visible, 0);
        EXPECT_LE(after.count, before + 1);
    }
    destroyKeptDataSheetDialog();
    EXPECT_EQ(progressWindows().count, before);
}
