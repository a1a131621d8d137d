// %keyword% expansion and where the release's files go.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "setup/keywords.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

std::string windowsDirectory()
{
    char path[MAX_PATH];
    GetWindowsDirectoryA(path, MAX_PATH);
    return path;
}

// The path starts as an empty string, so a folder the shell cannot name comes back as "" instead
// of uninitialised bytes. The last argument FALSE keeps the call from creating the folder.
std::string shellFolder(int csidl)
{
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

TEST(ExpandKeywords, ReplacesEachKeywordByWhatItResolvesTo)
{
    // The box comes first, since the key name and the setup description below are both taken from
    // it.
    SetupSandbox box;
    std::string user = box.registryKey() + "\\Other\\Path";
    setRegistryDefault(HKEY_CURRENT_USER, user, "R:\\Value");
    ASSERT_TRUE(box.loadInf("[Defines]\nDATA = %installdir%\\data\n"));
    setupState.installDirectory = "D:\\App";
    setupState.setupDirectory = "A:\\";
    setupState.exeName = "prog.exe";
    // Used only when the registry does not give ProgramFilesDir; otherwise the value read below
    // replaces it, so the expectation follows the machine the test runs on.
    std::string programFiles = "C:\\Program Files";
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char value[MAX_PATH];
        DWORD size = sizeof value;
        if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS)
            programFiles = value;
        RegCloseKey(key);
    }
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"%installdir%\\data", "D:\\App\\data"},
        {"%INSTALLDIR%", "D:\\App"},
        {"100%%", "100%"},
        {"%setupdir%x", "A:\\x"},
        {"%windows%", windowsDirectory()},
        {"%dlldir%", "D:\\App"},
        {"%ExeName% /x", "prog.exe /x"},
        {"%ProgramFilesDir%\\T", programFiles + "\\T"},
        {"%Programs%", shellFolder(CSIDL_PROGRAMS)},
        {"%StartMenu%", shellFolder(CSIDL_STARTMENU)},
        {"%Desktop%", shellFolder(CSIDL_DESKTOPDIRECTORY)},
        {"%data%", "%installdir%\\data"},   // a define is not expanded again
        {"%MYDIR??\"D:\\Default\"%", "D:\\Default"},
        {"%USER\\" + user + "??ProgramFilesDir%", "R:\\Value"},
        {"%user\\" + box.registryKey() + "\\Missing??ProgramFilesDir%", programFiles},
        {"%\"\"%", ""},
        {"50% off", "50% off"},   // no closing '%': kept as written
        {"plain", "plain"},
    };
    PlatformBoxAnswer answers(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expandKeywords(nullptr, c.text), c.expected);
    }
    // None of the texts may raise a box, not even the one with an unclosed '%' or the one whose
    // value is the empty literal.
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();
}

TEST(ExpandKeywords, AKeywordNothingResolvesIsReportedOncePerOccurrenceAndLeftOut)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf("[Defines]\nX=1\n"));
    PlatformBoxAnswer answers(IDOK);
    EXPECT_EQ(expandKeywords(nullptr, "a%nothing??\"%b%nothing%c"), "abc");
    ASSERT_EQ(answers.seen().size(), 2u) << answers.describe();
    EXPECT_EQ(answers.seen()[0].title, "Note");
    EXPECT_EQ(answers.seen()[0].text, "Unknown keyword in file name expansion: 'nothing??\"'");
    EXPECT_EQ(answers.seen()[1].text, "Unknown keyword in file name expansion: 'nothing'");
}

TEST(InstallPath, JoinsOrExpandsTheDestination)
{
    SetupSandbox box;
    setupState.installDirectory = "D:\\App";
    std::string path;
    ASSERT_TRUE(installPath(nullptr, "data\\a.txt", path));
    EXPECT_EQ(path, "D:\\App\\data\\a.txt");
    ASSERT_TRUE(installPath(nullptr, "%windows%\\a.dll", path));
    EXPECT_EQ(path, windowsDirectory() + "\\a.dll");
    // A drive root already ends in a backslash, so none is added when joining: the result is C:\x
    // and not C:\\x.
    setupState.installDirectory = "C:\\";
    ASSERT_TRUE(installPath(nullptr, "x", path));
    EXPECT_EQ(path, "C:\\x");
}

// A long install directory must not cut paths into other names: the file is refused.
TEST(InstallPath, APathLongerThanAPathMayBeIsRefusedWithAMessage)
{
    SetupSandbox box;
    // 3 + 252 = 255 characters. A separator and "abc" make 259, the most that fits MAX_PATH with
    // its terminating NUL; "abcd" makes 260.
    setupState.installDirectory = "C:\\" + std::string(252, 'd');
    PlatformBoxAnswer answers(IDOK);
    std::string path;
    EXPECT_TRUE(installPath(nullptr, "abc", path));   // 259 characters
    EXPECT_EQ(path.size(), 259u);
    EXPECT_TRUE(answers.seen().empty());
    EXPECT_FALSE(installPath(nullptr, "abcd", path));
    EXPECT_FALSE(installPath(nullptr, "data\\long-name.txt", path));
    // The limit holds for the expanded path as well: the text is short, but its expansion has 260
    // characters.
    EXPECT_FALSE(installPath(nullptr, "%installdir%\\abcd", path));
    ASSERT_EQ(answers.seen().size(), 3u) << answers.describe();
    EXPECT_EQ(answers.seen()[0].title, "Error");
    EXPECT_NE(answers.seen()[0].text.find("is too long"), std::string::npos) << answers.seen()[0].text;
}

}   // namespace
