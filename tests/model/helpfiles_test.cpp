// Finding help files: descriptions in the source directory only, other files along the
// game system's search path and the data directories, the folder recorded in the help
// registry once a file was found, and the question when it is nowhere.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/gamesystem.h"
#include "model/helpfiles.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "services/paths.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

constexpr const char* kHelpKey = "SOFTWARE\\Microsoft\\Windows\\Help";

std::string registered(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char folder[300] = "";
    DWORD size = sizeof folder;
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)folder, &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? folder : "<none>";
}

// The help registry is the machine's: the test's own names are removed again.
void forget(const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

class HelpFiles : public testing::Test {
protected:
    void SetUp() override
    {
        freeGameSystems();
        forget(kName);
    }
    void TearDown() override
    {
        forget(kName);
        freeGameSystems();
    }
    static constexpr const char* kName = "rwtest-rules.hlp";
    SettingsSandbox sandbox;
    DialogSeam seam;
};

TEST_F(HelpFiles, ADescriptionIsLookedForInTheSourceDirectoryOnlyAndNeverReported)
{
    std::string path;
    EXPECT_FALSE(locateHelpFile("missing.HELP", path, true, ""));
    EXPECT_FALSE(locateHelpFile("", path, true, ""));
    sandbox.folder().write("books/game.help", "[Index]\r\n");   // not in the source directory itself
    EXPECT_FALSE(locateHelpFile("game.help", path, true, ""));
    sandbox.folder().write("game.help", "[Index]\r\n");
    EXPECT_TRUE(locateHelpFile("game.help", path, true, ""));
    EXPECT_EQ(path, sourceDirectory + "/game.help");
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(HelpFiles, AFileFoundOnTheSearchPathIsRegisteredAndFoundThereAfterwards)
{
    GameSystem* gs = findGameSystem("Northreach", &gameSystems);
    ASSERT_TRUE(gs);
    replaceText(gs->searchPath, "north");
    sandbox.folder().write(std::string("north\\") + kName, "help");
    std::string path;
    ASSERT_TRUE(locateHelpFile(kName, path, false, "northreach"));
    const std::string folder = sandbox.folder().file("north");
    EXPECT_EQ(path, folder + "\\" + kName);
    EXPECT_EQ(registered(kName), folder);

    // The search path no longer leads there: the registry still does.
    replaceText(gs->searchPath, "elsewhere");
    path.clear();
    ASSERT_TRUE(locateHelpFile(kName, path, false, "Northreach"));
    EXPECT_EQ(path, folder + "\\" + kName);

    // In the source directory it is found without a game system, and registered anew.
    sandbox.folder().write(kName, "help");
    ASSERT_TRUE(locateHelpFile(kName, path, false, nullptr));
    EXPECT_EQ(path, sandbox.folder().file(kName));
    EXPECT_EQ(registered(kName), sourceDirectory);
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(HelpFiles, AFileFoundNowhereIsReportedAndOkHandsTheBareNameOn)
{
    const std::string advice = "The help file " + std::string(kName) + " cannot be found in the source directory (" +
                               sourceDirectory + ").";
    std::string path = "unchanged";
    seam.expectMessage(advice).press(IDCANCEL);
    EXPECT_FALSE(locateHelpFile(kName, path, true, "Nobody"));
    seam.expectMessage("Click OK to try to find the file through Windows Help.").press(IDOK);
    EXPECT_TRUE(locateHelpFile(kName, path, true, ""));
    EXPECT_EQ(path, kName);
    seam.expectMessage(advice).press(IDOK);
    EXPECT_TRUE(locateHelpFile(kName, path, false, ""));
    ASSERT_EQ(seam.messages().size(), 3u);
    EXPECT_EQ(seam.messages()[0].title, "Help Not Found");
    EXPECT_EQ(seam.messages()[2].text.find("Windows Help"), std::string::npos) << "no offer without the flag";
    EXPECT_EQ(registered(kName), "<none>");
}

}   // namespace
