// The uninstall log and the installation history.
#include <gtest/gtest.h>

#include "setup/installlog.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// Each test works in its own sandbox folder and compares what reaches the disk. openInstallLog
// appends a bracketed application line to uninst.inf, then writeInstallLog, mergeUninstallData or
// logCreatedDirectories add below it until closeInstallLog ends the block; a log that is closed or
// failed to open takes further writes without effect. The history tests store records with
// writeInstallHistory and read them back both through readInstallHistory and straight from the
// profile file, so the key names are checked as well as the numbers. This helper drops carriage
// returns so that expected texts can use plain newlines.
std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

TEST(InstallLog, RunsAppendTheirOwnBlocksAndEveryLineIsOnDiskAtOnce)
{
    SetupSandbox box;
    // The second pass opens the same uninst.inf again. Both blocks must be there at the end, which
    // fails if opening truncates the file.
    for (const char* app : {"First", "Second"}) {
        InstallLog log;
        ASSERT_TRUE(openInstallLog(log, nullptr, box.folder(), app));
        writeInstallLog(log, "[Files]\n%s\n", box.path("prog.exe").c_str());
        // Flushed: another reader sees the line while the log is still open.
        EXPECT_NE(box.read("uninst.inf").find(box.path("prog.exe")), std::string::npos);
        closeInstallLog(log);
        // The write must have no effect; the exact comparison below would show a stray line.
        writeInstallLog(log, "after closing\n");
    }
    std::string file = box.path("prog.exe");
    EXPECT_EQ(withoutCarriageReturns(box.read("uninst.inf")),
              "[First]\n[Files]\n" + file + "\n[Second]\n[Files]\n" + file + "\n");
    EXPECT_NE(box.read("uninst.inf").find("\r\n"), std::string::npos);   // text lines of the platform
}

TEST(InstallLog, ALogThatCannotBeOpenedIsReportedAndTheRunGoesOnWithout)
{
    SetupSandbox box;
    std::string missing = box.path("no such folder");
    // Set up before the open, because the failure is reported in a message box that needs an
    // answer.
    PlatformBoxAnswer answers(IDOK);
    InstallLog log;
    EXPECT_FALSE(openInstallLog(log, nullptr, missing, "Tool"));
    EXPECT_EQ(log.file, nullptr);
    writeInstallLog(log, "nothing\n");
    ASSERT_EQ(answers.seen().size(), 1u) << answers.describe();
    EXPECT_EQ(answers.seen()[0].title, "Note");
    EXPECT_EQ(answers.seen()[0].text, "Unable to open installation history file (" + missing +
                                          "\\uninst.inf). The uninstall application will not be able to uninstall "
                                          "all files.");
}

TEST(InstallLog, UninstDatIsMergedUnchangedThenDeleted)
{
    SetupSandbox box;
    // The odd spacing and the ready-made CRLF endings show whether the bytes are copied as they
    // are. A text-mode write would turn \r\n into \r\r\n, so the check below keeps its carriage
    // returns.
    box.write("uninst.dat", "[Registry]\r\nclasses_root .old\r\n  indented = kept  \r\n");
    InstallLog log;
    ASSERT_TRUE(openInstallLog(log, nullptr, box.folder(), "Tool"));
    mergeUninstallData(log, box.folder());
    closeInstallLog(log);
    EXPECT_EQ(box.read("uninst.inf"), "[Tool]\r\n[Registry]\r\nclasses_root .old\r\n  indented = kept  \r\n");
    EXPECT_FALSE(box.exists("uninst.dat"));

    // Without an open log it is still removed, and nothing else happens.
    box.write("uninst.dat", "x\n");
    mergeUninstallData(log, box.folder());
    EXPECT_FALSE(box.exists("uninst.dat"));
    mergeUninstallData(log, box.folder());   // none there
}

TEST(InstallLog, CreatedDirectoriesAreLoggedNewestFirstOnce)
{
    SetupSandbox box;
    std::vector<std::string> created{"D:\\App\\Data", "D:\\App"};
    InstallLog log;
    ASSERT_TRUE(openInstallLog(log, nullptr, box.folder(), "Tool"));
    logCreatedDirectories(log, created);
    EXPECT_TRUE(created.empty());
    // The first call emptied the list, so this one must not write a second [Directories] heading.
    logCreatedDirectories(log, created);
    closeInstallLog(log);
    EXPECT_EQ(withoutCarriageReturns(box.read("uninst.inf")), "[Tool]\n[Directories]\nD:\\App\\Data\nD:\\App\n");
}

TEST(InstallHistory, FormatsTheInstallDate)
{
    SYSTEMTIME t{};
    t.wYear = 1980;
    t.wMonth = 1;
    t.wDay = 2;
    // Days of the week count from Sunday as 0, so 3 gives "Wed". The day of the month is padded to
    // two digits.
    t.wDayOfWeek = 3;
    t.wHour = 2;
    t.wMinute = 3;
    t.wSecond = 55;
    EXPECT_EQ(formatInstallDate(t), "Wed Jan 02 02:03:55 1980");
    // SYSTEMTIME puts the day of the week before the day: 6 is Saturday and 19 the date.
    t = SYSTEMTIME{2026, 12, 6, 19, 23, 59, 0, 0};
    EXPECT_EQ(formatInstallDate(t), "Sat Dec 19 23:59:00 2026");
}

TEST(InstallHistory, AProgramInstallationRecordsBothSectionsAndADataInstallationOnlyItsOwn)
{
    SetupSandbox box;
    // With no history file yet, both versions read as 0.
    EXPECT_EQ(readInstallHistory(box.folder()).appVersion, 0);
    EXPECT_EQ(readInstallHistory(box.folder()).dataVersion, 0);

    HistoryRecord program;
    program.mainFile = "prog.exe";
    program.mainSelected = true;
    program.appVersion = 5;
    program.dataVersion = 3;
    program.installedAt = SYSTEMTIME{1980, 1, 3, 2, 2, 3, 55, 0};
    writeInstallHistory(box.folder(), program);
    InstallHistory h = readInstallHistory(box.folder());
    EXPECT_EQ(h.appVersion, 5);
    EXPECT_EQ(h.dataVersion, 3);

    HistoryRecord data;
    data.mainFile = "extra.dat";
    data.mainSelected = false;
    // 9 and 8 differ from the program's 5 and 3, so a data record that overwrote the general
    // versions would show up in the next read.
    data.appVersion = 9;
    data.dataVersion = 8;
    data.installedAt = SYSTEMTIME{1981, 2, 1, 2, 10, 0, 0, 0};
    writeInstallHistory(box.folder(), data);
    h = readInstallHistory(box.folder());
    EXPECT_EQ(h.appVersion, 5);
    EXPECT_EQ(h.dataVersion, 3);

    std::string path = historyPath(box.folder());
    auto get = [&](const char* section, const char* key) {
        char value[64] = "";
        // The default tells a key that is absent from one that is stored empty.
        GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, path.c_str());
        return std::string(value);
    };
    EXPECT_EQ(get("prog.exe", "AppVersion"), "5");
    EXPECT_EQ(get("prog.exe", "DataVersion"), "3");
    EXPECT_EQ(get("prog.exe", "InstallDate"), "Wed Jan 02 02:03:55 1980");
    EXPECT_EQ(get("extra.dat", "AppVersion"), "<missing>");
    EXPECT_EQ(get("extra.dat", "DataVersion"), "8");
    EXPECT_EQ(get("extra.dat", "InstallDate"), "Mon Feb 02 10:00:00 1981");

    // Without a main file nothing is written.
    HistoryRecord none;
    none.mainSelected = true;
    none.appVersion = 77;
    writeInstallHistory(box.folder(), none);
    EXPECT_EQ(readInstallHistory(box.folder()).appVersion, 5);
}

}   // namespace
