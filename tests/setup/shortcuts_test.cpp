// Shortcuts of [Shortcuts], made where the user chose.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "setup/keywords.h"
#include "setup/setupstate.h"
#include "setup/shortcuts.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// TRUE has the shell create the folder if it is not there yet. On failure the path stays empty.
std::string specialFolder(int which)
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, which, TRUE);
    return path;
}

// The target and arguments of a saved shortcut.
bool readShortcut(const std::string& file, std::string& target, std::string& arguments)
{
    // One shell link object is used through two interfaces: IPersistFile loads the file into it,
    // then IShellLinkA gives the fields. COM must already be initialised on the thread, which
    // SetUp does. On failure the result is false and the outputs are left alone.
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* persist = nullptr;
    bool read = false;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = "";
            // SLGP_RAWPATH gives the path as stored, with any environment variables unexpanded.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            target = text;
            link->GetArguments(text, MAX_PATH);
            arguments = text;
            read = true;
        }
        persist->Release();
    }
    link->Release();
    return read;
}

// The process id in the group name keeps test programs running side by side out of each other's
// folders, as the shortcuts go to the user's real Programs and Desktop folders.
class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        group = "RwShortcutTest " + std::to_string(GetCurrentProcessId());
    }
    void TearDown() override
    {
        // The sandbox does not cover these folders, so they are cleaned here, even after a failed
        // assertion. The files go first because RemoveDirectoryA takes only an empty directory;
        // what a test did not make is passed over.
        for (int which : {CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
            std::string folder = specialFolder(which) + "\\" + group;
            DeleteFileA((folder + "\\Tool.lnk").c_str());
            DeleteFileA((folder + "\\Desk.lnk").c_str());
            RemoveDirectoryA(folder.c_str());
        }
        CoUninitialize();
    }
    std::string group;
};

// Entry 1 puts a '/' before the shortcut's name and a comma inside its arguments, which must
// arrive whole as "-a,b". Entry 2 has no arguments and waits for desktopShortcuts.
TEST_F(ShortcutsTest, ProgramsByDefaultOtherPlacesOnlyWhenChosen)
{
    SetupSandbox box;
    box.write("app\\tool.exe", "x");
    ASSERT_TRUE(
        box.loadInf("[Shortcuts]\r\n"
                    "1=%Programs%\\" +
                    group +
                    "/Tool,%installdir%\\tool.exe,-a,b\r\n"
                    "2=%Desktop%\\" +
                    group + "\\Desk,%installdir%\\tool.exe\r\n"));
    // Set before createShortcuts, which needs it for %installdir%: the target becomes app\tool.exe
    // in the sandbox.
    setupState.installDirectory = box.path("app");
    setupState.groupName = group;
    ASSERT_TRUE(openInstallLog(setupState.log, nullptr, box.folder(), "App"));
    PlatformBoxAnswer boxes;
    EXPECT_TRUE(createShortcuts());
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
    // Closed before uninst.inf is read back below, so that the finished log is checked.
    closeInstallLog(setupState.log);

    std::string folder = specialFolder(CSIDL_PROGRAMS) + "\\" + group;
    std::string target, arguments;
    ASSERT_TRUE(readShortcut(folder + "\\Tool.lnk", target, arguments));
    EXPECT_TRUE(target.find("tool.exe") != std::string::npos) << target;
    EXPECT_EQ(arguments, "-a,b");
    // Not even the group's folder may appear on the desktop while that place is not chosen.
    EXPECT_EQ(GetFileAttributesA((specialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + group).c_str()),
              INVALID_FILE_ATTRIBUTES);
    std::string log = box.read("uninst.inf");
    EXPECT_NE(log.find("[Files]\r\n" + folder + "\\Tool.lnk\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[Directories]\r\n" + folder + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(setupState.createdDirectories.front(), folder);

    // The same entries run again with Tool.lnk already in place, which must not count as a
    // failure.
    setupState.desktopShortcuts = true;
    EXPECT_TRUE(createShortcuts());
    EXPECT_NE(GetFileAttributesA((specialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + group + "\\Desk.lnk").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// Entry 1 has no comma and so no target. Entry 2 is valid, yet it must not be made either: one box
// appears and the group folder is never created.
TEST_F(ShortcutsTest, AnEntryWithoutACommaStopsTheShortcuts)
{
    SetupSandbox box;
    ASSERT_TRUE(
        box.loadInf("[Shortcuts]\r\n1=%Programs%\\" + group + "\\Tool\r\n2=%Programs%\\" + group + "\\Desk,x.exe\r\n"));
    PlatformBoxAnswer boxes;
    EXPECT_FALSE(createShortcuts());
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Error in shortcuts");
    EXPECT_EQ(GetFileAttributesA((specialFolder(CSIDL_PROGRAMS) + "\\" + group).c_str()), INVALID_FILE_ATTRIBUTES);
}

}   // namespace
