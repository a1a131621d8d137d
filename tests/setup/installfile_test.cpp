// Installing one file: version protection, replacing, the stop request, sizes and the
// destination checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "resources/setupres.h"
#include "setup/installfile.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// This test program carries version information (the installer's resources); a copy
// with its file version changed stands for programs of other versions.
std::string programWithVersion(uint32_t mostSignificant, uint32_t leastSignificant)
{
    // The running test program serves as the source, so no binary has to be kept with the tests.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string bytes;
    if (FILE* f = fopen(self, "rb")) {
        char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            bytes.append(block, n);
        fclose(f);
    }
    // The last one: the resources follow the code and data, which hold this very text.
    const char signature[] = "\xBD\x04\xEF\xFE";
    // The length of 4 leaves out the terminating zero of the array, which does not follow the
    // signature in the file.
    size_t at = bytes.rfind(std::string(signature, 4));
    EXPECT_NE(at, std::string::npos);
    // EXPECT_NE records the failure but does not leave the function, so this return keeps the
    // offsets below from being worked out from npos.
    if (at == std::string::npos)
        return bytes;
    // In the fixed version block the file version follows the signature and the structure version,
    // 4 bytes each, so its halves are at 8 and 12. The value 0x00030001 in the upper half reads as
    // 3.1.
    memcpy(&bytes[at + 8], &mostSignificant, 4);
    memcpy(&bytes[at + 12], &leastSignificant, 4);
    return bytes;
}

// Looks for names that begin with "in", as the temporary copies do. A test that uses this must not
// put a file of its own with such a name in the folder. A folder that does not exist counts as
// having none.
bool leftTemporaryFile(const SetupSandbox& box, const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(box.path(folder + "\\in*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

TEST(FormatSize, EachRangeHasItsForm)
{
    struct Case {
        // The rows sit on both sides of each limit. 10239 bytes still get a decimal and show as
        // 10.0K, while 10240 show as 10K. Exactly 1048576 stays 1024K and one more byte turns to
        // megabytes, and the decimal goes again just above 100M.
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0"},           {1023, "1023"},    {1024, "1.0K"},          {10239, "10.0K"},      {10240, "10K"},
        {1048576, "1024K"}, {1048577, "1.0M"}, {2.5 * 1048576, "2.5M"}, {104857600, "100.0M"}, {104857601, "100M"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}

TEST(FileVersion, ReadFormattedAndComparedUnsigned)
{
    SetupSandbox box;
    box.write("v31.dll", programWithVersion(0x00030001, 0));
    box.write("plain.dll", "no version here");
    EXPECT_EQ(formatVersion(getFileVersion(box.path("v31.dll"))), "3.1.0.0");
    // A file without version information and a file that does not exist give the same result, so
    // the caller cannot tell them apart by it.
    EXPECT_EQ(getFileVersion(box.path("plain.dll")), kNoVersion);
    EXPECT_EQ(getFileVersion(box.path("missing.dll")), kNoVersion);
    EXPECT_EQ(formatVersion(kNoVersion), "Unknown");
    // The four parts are 16 bits each and unsigned: 0x8001 is 32769, although the 64-bit value as
    // a whole is negative.
    EXPECT_EQ(formatVersion(0x8001000200030004LL), "32769.2.3.4");

    const int64_t v2 = 0x0002000000000000LL, v31 = 0x0003000100000000LL, big = 0x8000000000000000LL;
    // The installed version comes first and the incoming one second. Equal versions do not count
    // as a downgrade.
    EXPECT_TRUE(replacesNewerVersion(v31, v2));
    EXPECT_FALSE(replacesNewerVersion(v2, v31));
    EXPECT_FALSE(replacesNewerVersion(v2, v2));
    // An incoming file of unknown version counts as older than a known one. An installed file of
    // unknown version is never taken for the newer one.
    EXPECT_TRUE(replacesNewerVersion(v31, kNoVersion));
    EXPECT_FALSE(replacesNewerVersion(kNoVersion, v2));
    // A major part of 32768 or more is newer, not older.
    EXPECT_FALSE(replacesNewerVersion(v31, big));
    // With the top bit set, a signed comparison would place big below v31 and turn both of these
    // results round.
    EXPECT_TRUE(replacesNewerVersion(big, v31));
}

TEST(FileVersion, ProgramsAndLibrariesByTheirExtensionInAnyCase)
{
    EXPECT_TRUE(isVersionedFile("C:\\App\\PROG.EXE"));
    EXPECT_TRUE(isVersionedFile("C:\\App\\Lib.Dll"));
    EXPECT_TRUE(isVersionedFile("C:\\App\\x.dll"));
    // Only the extension of the last path component counts: not one in a directory name, and not
    // one followed by a further extension.
    EXPECT_FALSE(isVersionedFile("C:\\App\\x.exe.d\\readme.txt"));
    EXPECT_FALSE(isVersionedFile("C:\\App\\x.exe.bak"));
    EXPECT_FALSE(isVersionedFile("C:\\App.dll\\readme"));
}

TEST(InstallFile, AnOlderProgramAsksAndNoKeepsTheInstalledOne)
{
    SetupSandbox box;
    box.write("release\\prog.exe", programWithVersion(0x00020000, 0));
    box.write("app\\PROG.EXE", programWithVersion(0x00030001, 0));
    std::string installed = box.read("app\\PROG.EXE");
    {
        PlatformBoxAnswer boxes(IDNO);
        // Declining is not a failure. The call returns true so that the installation goes on with
        // the next file, and the installed one stays untouched.
        EXPECT_TRUE(installFile(nullptr, box.path("release\\prog.exe"), box.path("app\\PROG.EXE"), 0));
        ASSERT_EQ(boxes.seen().size(), 1u);
        // The name is taken from the destination, in its spelling, without the directory.
        EXPECT_EQ(boxes.seen()[0].text,
                  "The currently installed version of PROG.EXE (3.1.0.0) is newer than the version being installed "
                  "(2.0.0.0).\n\nDo you wish to overwrite the newer file with the older one?");
    }
    EXPECT_EQ(box.read("app\\PROG.EXE"), installed);
    // No temporary copy may be left beside the program after the refusal.
    EXPECT_FALSE(leftTemporaryFile(box, "app"));
    {
        PlatformBoxAnswer boxes(IDYES);
        EXPECT_TRUE(installFile(nullptr, box.path("release\\prog.exe"), box.path("app\\PROG.EXE"), 0));
        EXPECT_EQ(boxes.seen().size(), 1u);
    }
    EXPECT_EQ(box.read("app\\PROG.EXE"), box.read("release\\prog.exe"));
}

TEST(InstallFile, WhichReplacementsAsk)
{
    SetupSandbox box;
    // One version is below the other, so the table can set up an upgrade and a downgrade from the
    // same two programs.
    std::string v31 = programWithVersion(0x00030001, 0), v4 = programWithVersion(0x00040000, 0);
    struct Case {
        const char* name;
        std::string installed, incoming;
        bool asks;
        const char* shows;
    } cases[] = {
        {"lib.dll", v31, "no version", true, "(3.1.0.0) is newer than the version being installed (Unknown)"},
        {"lib.dll", "no version", v31, false, ""},
        {"prog.exe", v31, v4, false, ""},
        {"notes.txt", v4, v31, false, ""},   // only programs and libraries are compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(c.asks ? " asks" : " does not ask"));
        // The source has no extension, so it is the destination's name that decides whether
        // versions are compared.
        box.write("release\\new", c.incoming);
        box.write(std::string("app\\") + c.name, c.installed);
        PlatformBoxAnswer boxes(IDYES);
        EXPECT_TRUE(installFile(nullptr, box.path("release\\new"), box.path(std::string("app\\") + c.name), 0));
        ASSERT_EQ(boxes.seen().size(), c.asks ? 1u : 0u) << boxes.describe();
        if (c.asks) {
            EXPECT_NE(boxes.seen()[0].text.find(c.shows), std::string::npos) << boxes.seen()[0].text;
        }
        // The box is answered with Yes where it appears, so the incoming file must be in place in
        // each row.
        EXPECT_EQ(box.read(std::string("app\\") + c.name), c.incoming);
    }
}

TEST(InstallFile, ExpandsIntoNewDirectoriesAndReplacesReadOnlyFilesWithTheSourceTimes)
{
    SetupSandbox box;
    // The text is 16 bytes long and is doubled 11 times: 16 * 2048 = 32768.
    std::string text = "sixteen bytes!!\n";
    for (int i = 0; i < 11; i++)
        text += text;   // 32 KiB: more than one copy block
    box.write("release\\data.txt", text);
    box.write("app\\old.txt", "old");
    // A read-only destination is to be replaced without a question, which the check for no boxes
    // further down confirms.
    SetFileAttributesA(box.path("app\\old.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // installFile adds to this total, so it starts from zero for the sum checked below.
    setupState.copiedBytes = 0;
    PlatformBoxAnswer boxes;
    EXPECT_TRUE(installFile(nullptr, box.path("release\\data.txt"), box.path("app\\old.txt"), 0));
    EXPECT_EQ(box.read("app\\old.txt"), text);
    EXPECT_TRUE(installFile(nullptr, box.path("release\\data.txt"), box.path("app\\sub\\deeper\\new.txt"), 0));
    EXPECT_EQ(box.read("app\\sub\\deeper\\new.txt"), text);
    // "abc" in the platform's compressed form, stored as literals.
    std::string packed = "SZDD\x88\xF0\x27\x33";
    // A hex escape takes in as many hex digits as follow, and A is one, so it cannot stand in the
    // same literal after \x33. The same holds for "abc" after \xFF.
    packed += 'A';
    // Zero bytes are added as a char or with an explicit length, because a plain literal would end
    // at the first of them.
    packed += '\0';
    packed += std::string("\x03\0\0\0", 4);
    packed += "\xFF";
    packed += "abc";
    box.write("release\\packed.tx_", packed);
    EXPECT_TRUE(installFile(nullptr, box.path("release\\packed.tx_"), box.path("app\\packed.txt"), 0));
    EXPECT_EQ(box.read("app\\packed.txt"), "abc");
    // Files count with their expanded size: two copies of 32768 bytes and the 3 bytes of "abc"
    // make 65539.
    EXPECT_EQ(setupState.copiedBytes, 2.0 * text.size() + 3);
    // Only sub and deeper were missing, since app came with old.txt. The deepest directory is
    // listed first.
    ASSERT_EQ(setupState.createdDirectories.size(), 2u);
    EXPECT_EQ(setupState.createdDirectories[0], box.path("app\\sub\\deeper"));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();

    // Plain and expanded files alike keep their source's times.
    const std::pair<const char*, const char*> copies[] = {{"release\\data.txt", "app\\old.txt"},
                                                          {"release\\packed.tx_", "app\\packed.txt"}};
    for (const auto& [from, to] : copies) {
        SCOPED_TRACE(to);
        WIN32_FILE_ATTRIBUTE_DATA source, installed;
        ASSERT_TRUE(GetFileAttributesExA(box.path(from).c_str(), GetFileExInfoStandard, &source));
        ASSERT_TRUE(GetFileAttributesExA(box.path(to).c_str(), GetFileExInfoStandard, &installed));
        // CompareFileTime returns 0 for equal times. Only the time of the last write is compared.
        EXPECT_EQ(CompareFileTime(&source.ftLastWriteTime, &installed.ftLastWriteTime), 0);
    }
}

TEST(InstallFile, FailuresAreReportedAndLeaveTheDestinationAlone)
{
    SetupSandbox box;
    box.write("release\\a.txt", "new");
    box.write("app\\a.txt", "old");
    box.write("app\\file", "a file where a directory should be");
    struct Case {
        const char* source;
        const char* destination;
        // Each row fails for one reason: a source that is missing, a part number other than 0, and
        // a directory that cannot be made because a file has its name.
        long part;
        std::string text;
    } cases[] = {
        {"release\\missing.txt", "app\\a.txt", 0, "Cannot open file " + box.path("release\\missing.txt") + "."},
        {"release\\a.txt", "app\\a.txt", 2, "Install files may not be split"},
        {"release\\a.txt", "app\\file\\a.txt", 0, "Cannot create directory " + box.path("app\\file") + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlatformBoxAnswer boxes;
        EXPECT_FALSE(installFile(nullptr, box.path(c.source), box.path(c.destination), c.part));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Error");
        EXPECT_EQ(boxes.seen()[0].text, c.text);
        // This file is the destination in the first two rows, so a copy that cleared it before
        // failing would be noticed here.
        EXPECT_EQ(box.read("app\\a.txt"), "old");
        EXPECT_FALSE(leftTemporaryFile(box, "app"));
    }
}

TEST(InstallFile, ADestinationInUseStaysAndTheCopyFails)
{
    SetupSandbox box;
    box.write("release\\a.txt", "new");
    box.write("app\\a.txt", "old");
    box.write("app\\b.txt", "old");
    // A program of the release running, or another open without sharing: neither rename
    // nor delete can replace it.
    for (const char* name : {"app\\a.txt", "app\\b.txt"}) {
        SCOPED_TRACE(name);
        // With a share mode of 0, a later request to read, write or delete the file is refused
        // until the handle is closed.
        HANDLE held = CreateFileA(box.path(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // For the second file the copy also meets the read-only attribute. Setting it works
        // despite the open handle, because the share mode does not govern attribute changes.
        if (std::string(name) == "app\\b.txt")
            SetFileAttributesA(box.path(name).c_str(), FILE_ATTRIBUTE_READONLY);
        {
            PlatformBoxAnswer boxes;
            EXPECT_FALSE(installFile(nullptr, box.path("release\\a.txt"), box.path(name), 0));
            ASSERT_EQ(boxes.seen().size(), 1u);
            std::string said = "An error occurred copying file " + box.path(name) + ".\r\n";
            // Only the start of the text is compared, so the test does not depend on what follows
            // the first line.
            EXPECT_EQ(boxes.seen()[0].text.substr(0, said.size()), said);
        }
        // The handle must go before the content is read back, since it shuts out readers as well.
        CloseHandle(held);
        SetFileAttributesA(box.path(name).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(box.read(name), "old");
        EXPECT_FALSE(leftTemporaryFile(box, "app"));
    }
    // Once it is free, the same copy replaces it.
    PlatformBoxAnswer boxes;
    // The same source and destination now succeed, so the earlier failure left nothing behind that
    // blocks a second try.
    EXPECT_TRUE(installFile(nullptr, box.path("release\\a.txt"), box.path("app\\a.txt"), 0));
    EXPECT_EQ(box.read("app\\a.txt"), "new");
    EXPECT_FALSE(leftTemporaryFile(box, "app"));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
}

TEST(InstallFile, StopAsksAndYesEndsTheCopyWithoutATrace)
{
    SetupSandbox box;
    box.write("release\\a.txt", "new");
    box.write("app\\a.txt", "old");
    // The flag only asks for a stop. It is the answer to the box inside installFile that decides
    // whether the copy ends.
    setupState.stopRequested = true;
    {
        PlatformBoxAnswer boxes(IDYES);
        // Yes confirms the stop and the call returns false, with the old file still in place and
        // no temporary copy beside it.
        EXPECT_FALSE(installFile(nullptr, box.path("release\\a.txt"), box.path("app\\a.txt"), 0));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].text.substr(0, 35), "The installation is not complete, a");
    }
    EXPECT_EQ(box.read("app\\a.txt"), "old");
    EXPECT_FALSE(leftTemporaryFile(box, "app"));
    {
        PlatformBoxAnswer boxes(IDNO);
        // The flag is still set after the Yes above, so the question comes again. No lets this
        // copy finish and clears the flag, so that the following files do not ask.
        EXPECT_TRUE(installFile(nullptr, box.path("release\\a.txt"), box.path("app\\a.txt"), 0));
        EXPECT_EQ(boxes.seen().size(), 1u);
    }
    EXPECT_FALSE(setupState.stopRequested);
    EXPECT_EQ(box.read("app\\a.txt"), "new");
}

TEST(PumpMessages, ACloseRequestStaysQueuedAndStops)
{
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The message is posted, not sent, so it waits in this thread's queue where pumpMessages can
    // find it.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(pumpMessages(nullptr));
    MSG message;
    // Taking the message out proves that it was left in the queue for its window. With it gone,
    // the next call has no reason to stop and returns true.
    EXPECT_TRUE(PeekMessageA(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_TRUE(pumpMessages(nullptr));
    DestroyWindow(window);
}

TEST(MakeDirectories, MakesWhatIsMissingAndRefusesFiles)
{
    SetupSandbox box;
    box.write("file", "x");
    // The list is shared state that earlier tests may have filled, and the checks below compare it
    // as a whole.
    setupState.createdDirectories.clear();
    // Leading blanks are skipped and both kinds of slash separate directories. The recorded paths
    // keep the slash as it was given.
    EXPECT_TRUE(makeDirectories("  " + box.path("a/b\\c")));
    EXPECT_TRUE(GetFileAttributesA(box.path("a\\b\\c").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // With the newest first, going through the list from the front reaches each directory before
    // the one that holds it, the order in which empty directories can be removed.
    std::vector<std::string> newestFirst = {box.path("a/b\\c"), box.path("a/b"), box.path("a")};
    EXPECT_EQ(setupState.createdDirectories, newestFirst);
    // A directory that exists already is a success and is not recorded, so the list keeps its
    // three entries.
    EXPECT_TRUE(makeDirectories(box.path("a\\b")));
    EXPECT_EQ(setupState.createdDirectories.size(), 3u);
    EXPECT_FALSE(makeDirectories(box.path("file\\sub")));
}

TEST(CheckDestination, RefusesWhatIsNoDriveAndAsksAboutSpace)
{
    SetupSandbox box;
    // The message for an empty path quotes this directory as its example.
    setupState.installDirectory = "C:\\App";
    struct Case {
        std::string path;
        const char* text;
    } cases[] = {
        {"", "You must enter a drive and directory name in a form similar to \"C:\\App\"."},
        {"\\\\srv\\x", "\\\\srv\\x is not a valid drive/directory designation."},
        {"q:\\nowhere", "Q: is not a valid drive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlatformBoxAnswer boxes;
        EXPECT_FALSE(checkDestination(nullptr, c.path, true));
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].text, c.text);
    }

    // One byte fits anywhere, so no question is asked. The call also fills in the cluster size and
    // free space, and the next step builds on that.
    setupState.requiredSpace = 1;
    {
        PlatformBoxAnswer boxes;
        EXPECT_TRUE(checkDestination(nullptr, box.folder(), true));
        EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
        EXPECT_GT(setupState.clusterSize, 0u);
        EXPECT_GT(setupState.freeSpace, 0);
    }
    // The amount is derived from the free space found above, so it is too large on a drive of any
    // size, even a full one.
    setupState.requiredSpace = setupState.freeSpace * 2 + 1e15;
    for (int answer : {IDYES, IDNO, IDCANCEL}) {
        PlatformBoxAnswer boxes(answer);
        // The shortage is a question and not a refusal: Yes accepts the directory, No and Cancel
        // both turn it down.
        EXPECT_EQ(checkDestination(nullptr, box.folder(), true), answer == IDYES);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].text.substr(0, 15), "There are only ");
    }
    PlatformBoxAnswer none;
    // The required space is still far too large here. With false as the last argument the shortage
    // is not asked about and the directory is accepted.
    EXPECT_TRUE(checkDestination(nullptr, box.folder(), false));
    EXPECT_TRUE(none.seen().empty());
}

}   // namespace

namespace {

TEST(AskQuestion, TheReleasesOwnTextOrTheStringTable)
{
    SetupSandbox box;
    // The doubled backslashes put the characters \r\n into the file as text, within a single line.
    // They become a real line break only when the question is shown, as the first row expects.
    ASSERT_TRUE(box.loadInf("[main]\r\nOverwriteNewer=Older build.\\r\\nGo on?\r\n"));
    struct Case {
        const char* key;
        UINT id;
        std::string text;
    } cases[] = {
        {"OverwriteNewer", IDS_SETUP_OVERWRITE_NEWER, "Older build.\r\nGo on?"},
        {"NoApplication", IDS_SETUP_APP_MISSING,
         "The required application has not been installed in this directory. \r\n\r\nDo you wish to continue with "
         "this installation?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PlatformBoxAnswer boxes(IDNO);
        // The button that was pressed is handed back as it is, so the caller can tell No from
        // Cancel.
        EXPECT_EQ(askQuestion(nullptr, "main", c.key, c.id, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, "Note");
        EXPECT_EQ(boxes.seen()[0].text, c.text);
    }
}

}   // namespace
