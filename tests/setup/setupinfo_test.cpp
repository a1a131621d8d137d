// The setup description: general settings, the install directory, disks and [Files].
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "setup/setupinfo.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// Ends inside [main], so text appended to it adds further general settings until the first section
// header. The main file is prog.exe, which a [Files] list added to it has to contain for the
// release to be accepted.
const char kMain[] = "[main]\nappname=Tool\nexename=prog.exe\ndirectory=C:\\Tool\n";

// Blanks and tabs separate fields, and quotes let a field contain blanks. A closing quote ends its
// field even with no blank after it, so "a""b" 1 gives three fields. An unclosed quote drops the
// rest of the line: a "unclosed b 1 gives only a. Anything after the fourth field is ignored.
TEST(SplitFilesLine, FieldsArePlainOrQuotedAndAtMostFour)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"readme.txt readme.txt 1200", {"readme.txt", "readme.txt", "1200"}},
        {"  a\tb  \t 3 2 extra words", {"a", "b", "3", "2"}},
        {"\"my file.txt\" \"sub dir\\my file.txt\" 5000 2", {"my file.txt", "sub dir\\my file.txt", "5000", "2"}},
        {"\"a\"\"b\" 1", {"a", "b", "1"}},
        {"a \"unclosed b 1", {"a"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitFilesLine(c.line), c.fields);
    }
}

TEST(ReadSetupInfo, ReadsTheSettingsAndTheFileList)
{
    SetupSandbox box;
    // The first settings still belong to [main], which kMain leaves open. In [Delete] there is no
    // Files2, so Files3 is never reached. In [Files], a line beginning with ':' starts a group for
    // the files after it.
    ASSERT_TRUE(box.loadInf(std::string(kMain) +
                            "description=The tool\nDisplayVersion=2.1\nChainNext=More?\nLicenseFile=lic.txt\n"
                            "ReleaseNotes=notepad\nappversion=4\ndataversion=7x\n"
                            "[Delete]\nPrompt=Old files\nFiles=a.txt\nFiles1=b.txt\nFiles3=never.txt\n"
                            "[space]\nrequired=1234.5\n"
                            "[Files]\nPROG.EXE prog.exe 100\n:Samples\ns1.chr samples\\s1.chr 20\n:Docs\n"
                            "d.txt d.txt 5:1\nd2.txt d.txt 6:2\n"));
    ASSERT_TRUE(readSetupInfo());
    // Refers to the global state that readSetupInfo fills; it is not a copy.
    const SetupState& s = setupState;
    EXPECT_EQ(s.appName, "Tool");
    // No groupname or MainFile is given, so these two come from appname and exename.
    EXPECT_EQ(s.groupName, "Tool");
    EXPECT_EQ(s.mainFile, "prog.exe");
    EXPECT_EQ(s.installDirectory, "C:\\Tool");
    EXPECT_EQ(s.description, "The tool");
    EXPECT_EQ(s.displayVersion, "2.1");
    EXPECT_EQ(s.chainNext, "More?");
    EXPECT_EQ(s.licenseFile, "lic.txt");
    EXPECT_EQ(s.releaseNotes, "notepad");
    EXPECT_EQ(s.appVersion, 4);
    // The setting is "7x"; the number is read up to the first character that is not a digit.
    EXPECT_EQ(s.dataVersion, 7);
    EXPECT_EQ(s.deletePrompt, "Old files");
    // Files and Files1 are joined by a comma, and the gap at Files2 ends the list.
    EXPECT_EQ(s.deleteList, "a.txt,b.txt");
    EXPECT_DOUBLE_EQ(s.spaceRequired, 1234.5);
    // Without a [disks] section the release counts as one disk, and the files need no disk number.
    ASSERT_EQ(s.disks.size(), 1u);
    EXPECT_FALSE(s.multiDisk);

    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].title, "Samples");
    // A group's number counts from 1, while FileEntry::group below is an index from 0: the file
    // under ":Docs" has group 1, and the group itself has number 2.
    EXPECT_EQ(s.groups[1].number, 2);
    EXPECT_EQ(s.groups[1].flags, kFileSelected);
    ASSERT_EQ(s.files.size(), 4u);
    const FileEntry& prog = s.files[0];
    EXPECT_EQ(prog.source, "PROG.EXE");
    // Files listed before the first ':' line belong to no group.
    EXPECT_EQ(prog.group, -1);
    // Disks are kept as indexes from 0, so a release on a single disk gives 0.
    EXPECT_EQ(prog.disk, 0);
    EXPECT_EQ(prog.size, 100);
    EXPECT_EQ(prog.part, 0);
    EXPECT_EQ(prog.flags, kFileSelected);
    EXPECT_EQ(s.files[1].group, 0);
    EXPECT_EQ(s.files[1].destination, "samples\\s1.chr");
    // Parts of a split file may share their destination.
    EXPECT_EQ(s.files[2].flags, kFileSelected | kFileSplit);
    // The third field "5:1" stands for size 5, part 1. The part number is what sets kFileSplit,
    // and it lets d.txt be named twice as a destination; a whole file has part 0.
    EXPECT_EQ(s.files[2].part, 1);
    EXPECT_EQ(s.files[3].part, 2);
    EXPECT_EQ(s.files[3].group, 1);
}

// The main file is looked for among the destinations: DATA.DAT matches MainFile=data.dat, and
// mainFile keeps the spelling of the setting.
TEST(ReadSetupInfo, MainFileAndGroupNameHaveTheirDefaultsAndTheMainFileIgnoresCase)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(std::string(kMain) + "groupname=Tools\nMainFile=data.dat\n[Files]\nd DATA.DAT 1\n"));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.groupName, "Tools");
    EXPECT_EQ(setupState.mainFile, "data.dat");
}

// A title is needed for each disk that number announces. The fourth field of a file counts from 1
// and is stored from 0, so disk 2 becomes index 1.
TEST(ReadSetupInfo, DisksGiveTheirTitlesAndEachFileItsDisk)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(std::string(kMain) + "[disks]\nnumber=3\ndiskTitle1=One\ndiskTitle2=Two\ndiskTitle3=Three\n"
                                                 "[Files]\nprog.exe prog.exe 10 1\n\"a b\" \"c d\" 5000 2\n"));
    ASSERT_TRUE(readSetupInfo());
    ASSERT_EQ(setupState.disks.size(), 3u);
    EXPECT_TRUE(setupState.multiDisk);
    EXPECT_EQ(setupState.disks[2].title, "Three");
    EXPECT_EQ(setupState.files[1].source, "a b");
    EXPECT_EQ(setupState.files[1].destination, "c d");
    EXPECT_EQ(setupState.files[1].disk, 1);
}

// Each bad release gives its one message (the error icon: captioned "Error") and fails.
TEST(ReadSetupInfo, EachFaultOfTheDescriptionIsReportedAndFails)
{
    // The expected text is compared in full, so a change to a message's wording or spacing has to
    // be made here too.
    struct Case {
        const char* name;
        std::string inf;
        std::string message;
    } cases[] = {
        {"no directory", "[main]\nappname=Tool\nexename=prog.exe\n[Files]\nprog.exe prog.exe 1\n",
         "No installation directory specified in main section of setup.inf."},
        {"no appname", "[main]\nexename=prog.exe\ndirectory=C:\\T\n[Files]\nprog.exe prog.exe 1\n",
         "Data missing from SETUP.INF file.  The application cannot be installed."},
        {"no main file", "[main]\nappname=Tool\ndirectory=C:\\T\n[Files]\nprog.exe prog.exe 1\n",
         "Data missing from SETUP.INF file.  The application cannot be installed."},
        {"disk title missing", std::string(kMain) + "[disks]\nnumber=2\ndiskTitle1=One\ndiskTitle2=\n",
         "The title information in the SETUP.INF for disk 2 is missing."},
        {"two fields", std::string(kMain) + "[Files]\nprog.exe prog.exe\n",
         "There is missing or bad information in the SETUP.INF file for installing file prog.exe."},
        {"size without digits", std::string(kMain) + "[Files]\nprog.exe prog.exe big\n",
         "There is missing or bad information in the SETUP.INF file for installing file prog.exe."},
        {"disk 0", std::string(kMain) + "[Files]\nprog.exe prog.exe 1 0\n",
         "There is a bad disk number in the SETUP.INF file for file prog.exe."},
        {"disk above the count", std::string(kMain) + "[Files]\nprog.exe prog.exe 1 2\n",
         "There is a bad disk number in the SETUP.INF file for file prog.exe."},
        {"no disk on three disks",
         std::string(kMain) +
             "[disks]\nnumber=3\ndiskTitle1=A\ndiskTitle2=B\ndiskTitle3=C\n[Files]\nrd.txt readme.txt 1200\n",
         "File rd.txt in SETUP.INF is missing the disk number and multiple disks are present in the installation."},
        {"same destination", std::string(kMain) + "[Files]\nprog.exe prog.exe 1\nother.exe PROG.exe 2\n",
         "Two files on the installation disks, 'prog.exe' and 'other.exe', have the same destination name, 'prog.exe'."},
        {"main file not listed", std::string(kMain) + "[Files]\nother.exe other.exe 1\n",
         "The main file, prog.exe, was not found in the list of files to install."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is made anew for each case, so that a directory or name read by an earlier case
        // cannot stand in for one missing here.
        SetupSandbox box;
        ASSERT_TRUE(box.loadInf(c.inf));
        PlatformBoxAnswer answers(IDOK);
        EXPECT_FALSE(readSetupInfo());
        // Reading stops at the first fault. The case without a disk number does not list the main
        // file either, yet only the disk number is reported.
        ASSERT_EQ(answers.seen().size(), 1u) << answers.describe();
        EXPECT_EQ(answers.seen()[0].title, "Error");
        EXPECT_EQ(answers.seen()[0].text, c.message);
    }
}

// Goes through the sources from the weakest to the strongest: the directory setting,
// OldSourceDirInstallKey, SourceDirInstallKey, and last a directory that was set before reading.
// Each step leaves the weaker sources in place, so the result shows which one wins.
TEST(ReadSetupInfo, TheInstallDirectoryComesFromTheCommandLineTheKeysOrTheDirectory)
{
    SetupSandbox box;
    std::string key = box.registryKey() + "\\Installed";
    std::string old = box.registryKey() + "\\OldInstalled";
    // The keys are named without a root and are looked up below HKEY_CURRENT_USER.
    std::string inf =
        "[main]\nappname=Tool\nexename=prog.exe\ndirectory=%windows%\\Tool\n"
        "SourceDirInstallKey=" +
        key + "\nOldSourceDirInstallKey=" + old + "\n[Files]\nprog.exe prog.exe 1\n";
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);

    // Neither key there: the directory, expanded; the keys are not made.
    ASSERT_TRUE(box.loadInf(inf));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.installDirectory, std::string(windows) + "\\Tool");
    EXPECT_FALSE(registryKeyExists(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(registryKeyExists(HKEY_CURRENT_USER, old));

    setRegistryDefault(HKEY_CURRENT_USER, old, "D:\\Old");
    // The directory found by the last read is still in setupState and would be taken as one given
    // beforehand, so the state is reset. The description is loaded again after that.
    resetSetupState();
    ASSERT_TRUE(box.loadInf(inf));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.installDirectory, "D:\\Old");

    // The old key still holds D:\Old, so D:\New shows that the newer key is asked first.
    setRegistryDefault(HKEY_CURRENT_USER, key, "D:\\New");
    resetSetupState();
    ASSERT_TRUE(box.loadInf(inf));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.installDirectory, "D:\\New");

    // Given on the command line, it stands.
    resetSetupState();
    // Has to be set after the reset and before reading, which leaves a directory that is already
    // there alone.
    setupState.installDirectory = "E:\\Given";
    ASSERT_TRUE(box.loadInf(inf));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.installDirectory, "E:\\Given");
}

// The list starts at Files, without a number. As that is missing here, the search ends at once and
// Files1 is not looked at.
TEST(ReadSetupInfo, AnEmptyDeleteFilesEndsTheList)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(std::string(kMain) + "[Delete]\nFiles1=b.txt\n[Files]\nprog.exe prog.exe 1\n"));
    ASSERT_TRUE(readSetupInfo());
    EXPECT_EQ(setupState.deleteList, "");
}

}   // namespace

namespace {

// Reads a whole sample file from the source tree named by RW_SOURCE_DIR, or from the current
// directory when that is not set. A file that cannot be opened gives an empty string, so a caller
// has to check for that.
std::string fixture(const char* name)
{
    std::string path = std::string(getenv("RW_SOURCE_DIR") ? getenv("RW_SOURCE_DIR") : ".") + "/tests/fixtures/setup/" +
                       name;
    // An absolute Unix path is given the drive Z:, under which Wine by default shows the root of
    // the Unix file system.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::string bytes;
    // Opened in binary so that line ends reach the reader as they are in the file.
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

// The fuzz seed release: two disks, groups, quoted and split files, and an include.
TEST(ReadSetupInfo, ReadsTheSampleReleaseWithItsInclude)
{
    SetupSandbox box;
    std::string release = fixture("release.inf");
    ASSERT_FALSE(release.empty());
    // The included file has to lie in the box's folder before the release that names it is loaded.
    box.write("more.inf", fixture("more.inf"));
    // Set beforehand, so the install directory does not depend on the machine's registry or on the
    // release.
    setupState.installDirectory = "D:\\Runewright";
    ASSERT_TRUE(box.loadInf(release));
    PlatformBoxAnswer answers(IDOK);
    ASSERT_TRUE(readSetupInfo()) << answers.describe();
    const SetupState& s = setupState;
    EXPECT_EQ(s.appName, "Runewright");
    EXPECT_EQ(s.mainFile, "Runewright.exe");
    EXPECT_EQ(s.deleteList, "old.exe,olddata,stale.txt");
    ASSERT_EQ(s.disks.size(), 2u);
    EXPECT_EQ(s.disks[1].title, "Runewright Disk 2");
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[1].title, "Help");
    ASSERT_EQ(s.files.size(), 6u);
    EXPECT_EQ(s.files[2].destination, "samples\\glass water.cds");
    EXPECT_EQ(s.files[2].disk, 1);
    // Only the split bit is compared, so other flags the file may carry do not matter.
    EXPECT_EQ(s.files[4].flags & kFileSplit, (unsigned)kFileSplit);
    EXPECT_EQ(s.files[5].destination, "Runewright.hlp");
    EXPECT_EQ(s.files[5].group, 1);
    // The section name is kept as written: %windows% in it is not expanded when the description is
    // read.
    EXPECT_NE(s.info.findSection("Append:%windows%\\runewright.ini"), nullptr);
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();
}

}   // namespace

// The disk files and another release's setup information are read by the installer's
// own reader: a section name far longer than the platform's profile functions take is
// passed over, and the files their [Include] names are not read.
TEST(ReleaseFiles, TheDiskTitleAndAnotherReleasesNameAreReadFromTheirFileAlone)
{
    SetupSandbox box;
    const std::string longSection = "[" + std::string(40000, 's') + "]\nx=1\n";
    // Titles are cut to 255 characters and application names to 63, which the case with 300 and
    // 100 characters shows. Section and setting names match in any case, as with [MAIN] and
    // AppName.
    struct Case {
        const char* what;
        std::string diskFile;    // disk2.inf; none when empty
        std::string setupFile;   // setup.inf; none when empty
        std::string title, appName;
    } cases[] = {
        {"plain", "[disk]\ntitle = Tool Disk 2\n", "[main]\nappname=Tool\n", "Tool Disk 2", "Tool"},
        {"an overlong section first", longSection + "[disk]\ntitle=Two\n", longSection + "[MAIN]\nAppName=Other\n",
         "Two", "Other"},
        {"an include not followed", "[Include]\nmissing.inf\n[disk]\ntitle=Two\n",
         "[Include]\nmissing.inf\n[main]\nappname=Other\n", "Two", "Other"},
        {"long values cut", "[disk]\ntitle=" + std::string(300, 't') + "\n",
         "[main]\nappname=" + std::string(100, 'a') + "\n", std::string(255, 't'), std::string(63, 'a')},
        {"missing", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One box serves all the cases, so the files of the case before are removed first.
        // Otherwise the "missing" case would read the leftovers. On the first pass there may be
        // nothing to delete, and the result is not looked at.
        DeleteFileA(box.path("disk2.inf").c_str());
        DeleteFileA(box.path("setup.inf").c_str());
        if (!c.diskFile.empty())
            box.write("disk2.inf", c.diskFile);
        if (!c.setupFile.empty())
            box.write("setup.inf", c.setupFile);
        PlatformBoxAnswer boxes;   // an include not followed shows no "Include Error"
        // The disk is given as an index from 0, so 1 reads disk2.inf.
        EXPECT_EQ(readDiskTitle(box.folder(), 1), c.title);
        // A missing setup.inf gives an empty name, like a missing disk file gives an empty title,
        // and neither brings up a message.
        EXPECT_EQ(readReleaseAppName(box.folder()), c.appName);
        EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
    }
}
