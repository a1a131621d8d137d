// The restart copy of a multi-disk release, the LZ copy of release files and the clean-up
// at the end of the program.
#include <gtest/gtest.h>

#include <cstdint>

#include "setup/lzcopy.h"
#include "setup/setupstate.h"
#include "setup/startup.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// The bytes in the platform's compressed format, every byte stored as a literal.
std::string compressed(const std::string& bytes)
{
    std::string out = "SZDD\x88\xF0\x27\x33";
    out += 'A';
    out += '\0';
    // The expanded size follows lowest byte first: 300, which is 0x12C, becomes 2C 01 00 00.
    uint32_t size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((size >> (8 * i)) & 0xFF);
    // A flag byte leads each group of up to eight items, and a set bit marks a literal, so 0xFF
    // announces eight plain bytes. Ten bytes become FF with eight bytes, then FF with the last
    // two.
    for (size_t at = 0; at < bytes.size(); at += 8) {
        out += '\xFF';
        out += bytes.substr(at, 8);
    }
    return out;
}

// Sets an environment variable for the length of a scope and puts the old value back at its end. A
// null value removes the variable.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name)
    {
        char old[MAX_PATH] = "";
        // A result of 0 means there was no value to keep, so the destructor removes the variable
        // instead of setting it.
        had_ = GetEnvironmentVariableA(name, old, sizeof old) > 0;
        old_ = old;
        SetEnvironmentVariableA(name, value);
    }
    ~EnvironmentValue() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

TEST(LzCopyFile, ExpandsCompressedAndCopiesPlainFilesOverTheTarget)
{
    SetupSandbox box;
    std::string text = "A line of the release, long enough for several blocks.\r\n";
    box.write("packed.tx_", compressed(text));
    box.write("plain.txt", text);
    // At 62 bytes this is longer than the 56 of text, so a copy that did not cut the old file off
    // would leave its last 6 bytes behind.
    box.write("target.txt", "an older and much longer target that must not survive the copy");
    PlatformBoxAnswer boxes;
    EXPECT_TRUE(lzCopyFile(box.path("packed.tx_"), box.path("target.txt")));
    EXPECT_EQ(box.read("target.txt"), text);
    EXPECT_TRUE(lzCopyFile(box.path("plain.txt"), box.path("copy.txt")));
    EXPECT_EQ(box.read("copy.txt"), text);
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
}

// The first case fails on the source and the second on the target, whose folder does not exist.
// Each must show its own message, once.
TEST(LzCopyFile, FailuresAreReportedAndGiveFalse)
{
    SetupSandbox box;
    box.write("plain.txt", "x");
    struct Case {
        std::string source, target, text;
    } cases[] = {
        {box.path("missing.txt"), box.path("t.txt"), "Unable to copy setup application."},
        {box.path("plain.txt"), box.path("no such folder\\t.txt"),
         "Unable to create setup application on the hard disk."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new recorder for each case, so that the count of boxes starts from zero.
        PlatformBoxAnswer boxes;
        EXPECT_FALSE(lzCopyFile(c.source, c.target));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Error");
        EXPECT_EQ(boxes.seen()[0].text, c.text);
    }
}

// The given arguments pass through unchanged, quotes included, between the quoted program and the
// added switches. With no arguments a single blank is left there, not two.
TEST(Restart, TheCopyRunsWithItsPathQuotedAndTheReleaseNamed)
{
    EXPECT_EQ(restartCommandLine("C:\\My Temp\\_setup.exe", "-i \"D:\\My App\"", "A:\\"),
              "\"C:\\My Temp\\_setup.exe\" -i \"D:\\My App\" -c -d \"A:\\\"");
    EXPECT_EQ(restartCommandLine("C:\\T\\_setup.exe", "", "E:\\Disk 1"), "\"C:\\T\\_setup.exe\" -c -d \"E:\\Disk 1\"");
}

// Each block restores both variables before the next one sets them. In the first, TMP is set as
// well, which shows that TEMP wins.
TEST(Restart, TheTemporaryDirectoryIsTempElseTmpElseTheWindowsOne)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    {
        EnvironmentValue temp("TEMP", "C:\\With Blank"), tmp("TMP", "C:\\Other");
        EXPECT_EQ(setupTemporaryDirectory(), "C:\\With Blank");
    }
    {
        EnvironmentValue temp("TEMP", nullptr), tmp("TMP", "C:\\Other");
        EXPECT_EQ(setupTemporaryDirectory(), "C:\\Other");
    }
    {
        EnvironmentValue temp("TEMP", nullptr), tmp("TMP", nullptr);
        EXPECT_EQ(setupTemporaryDirectory(), std::string(windows) + "\\temp");
    }
}

TEST(StartProgram, BlanksInThePathChooseNoOtherProgram)
{
    SetupSandbox box;
    // Started unquoted, "...\My Setup\cmd.exe" would first try this file, which no program is.
    box.write("My.exe", "not a program");
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    CreateDirectoryA(box.path("My Setup").c_str(), nullptr);
    std::string program = box.path("My Setup\\cmd.exe");
    // A real program is needed at a path with a blank, so the system's cmd.exe is copied there;
    // "/c exit" makes it end at once.
    ASSERT_TRUE(CopyFileA((std::string(system) + "\\cmd.exe").c_str(), program.c_str(), FALSE));
    EXPECT_TRUE(startProgram(program, "\"" + program + "\" /c exit"));
    EXPECT_FALSE(startProgram(box.path("No Such\\_setup.exe"), "x"));
}

std::string renameEntry()
{
    // A profile name without a path is looked up in the Windows directory, so this entry lies
    // outside the sandbox and the tests clear it themselves. Under [Rename], the key NUL names a
    // file to be deleted at the next restart.
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA("Rename", "NUL", "", value, sizeof value, "WININIT.INI");
    return value;
}

TEST(CleanupSetup, AMultiDiskCopyMarksItselfForDeletionAndRemovesItsSetupInformation)
{
    SetupSandbox box;
    // A null value deletes the key, so an entry left by an earlier run cannot upset the first
    // check.
    WritePrivateProfileStringA("Rename", "NUL", nullptr, "WININIT.INI");
    box.write("SETUP.INF", "[disks]\r\nnumber=3\r\n");
    // The install directory is the very folder that holds SETUP.INF, which makes that file the
    // installed copy and free to be removed.
    setupState.installDirectory = box.folder();
    setupState.setupInfoPath = box.path("SETUP.INF");

    // The single-disk case comes first, as the multi-disk one deletes the file it checks.
    setupState.multiDisk = false;
    cleanupSetup();
    EXPECT_EQ(renameEntry(), "");
    EXPECT_TRUE(box.exists("SETUP.INF"));

    setupState.multiDisk = true;
    cleanupSetup();
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    EXPECT_EQ(renameEntry(), self);
    EXPECT_FALSE(box.exists("SETUP.INF"));
    // The entry now names the running test program, so it must not stay behind.
    WritePrivateProfileStringA("Rename", "NUL", nullptr, "WININIT.INI");
}

// Here SETUP.INF lies outside the install directory and so belongs to the release: it stays even
// though multiDisk is set.
TEST(CleanupSetup, TheReleaseItselfIsNotDeleted)
{
    SetupSandbox box;
    box.write("SETUP.INF", "[disks]\r\nnumber=3\r\n");
    setupState.multiDisk = true;
    setupState.installDirectory = box.path("installed");
    setupState.setupInfoPath = box.path("SETUP.INF");
    cleanupSetup();
    EXPECT_TRUE(box.exists("SETUP.INF"));
    WritePrivateProfileStringA("Rename", "NUL", nullptr, "WININIT.INI");
}

}   // namespace
