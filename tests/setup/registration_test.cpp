// Registry entries, file types and the uninstall entry, written below a key of the
// test's own (one test writes the real roots of the test prefix).
#include <gtest/gtest.h>

#include "setup/registration.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"
#include "support/registrytree.h"

namespace {

// The value carries its own leading separator. It is kept when the item follows other text and
// dropped when the current list is empty, so "" + ";D:\App" gives "D:\App". A value of several
// items, such as ";D:\B;D:\C", is looked for as one run.
TEST(AppendListItem, AddsAWholeItemOnceIgnoringCase)
{
    struct Case {
        const char* current;
        const char* value;
        const char* expected;
    } cases[] = {
        {"D:\\Bin", ";D:\\App", "D:\\Bin;D:\\App"},
        {"", ";D:\\App", "D:\\App"},
        {"D:\\Bin;D:\\App", ";D:\\App", "D:\\Bin;D:\\App"},
        {"D:\\App;D:\\Bin", ";d:\\app", "D:\\App;D:\\Bin"},
        // A longer item that begins with the same text is another item.
        {"D:\\App2;D:\\Bin", ";D:\\App", "D:\\App2;D:\\Bin;D:\\App"},
        {"X:\\D:\\App", ";D:\\App", "X:\\D:\\App;D:\\App"},
        {"D:\\A;D:\\B;D:\\C", ";D:\\B;D:\\C", "D:\\A;D:\\B;D:\\C"},
        {"D:\\Bin", "", "D:\\Bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.value);
        EXPECT_EQ(appendListItem(c.current, c.value), c.expected);
    }
}

// The uninstall log of a sandbox run, as text.
struct LoggedRun {
    // Held by reference, so the box has to be declared before the run and outlive it.
    SetupSandbox& box;
    explicit LoggedRun(SetupSandbox& b) : box(b)
    {
        // Makes %installdir% expand to the box's folder, which is why tests using this struct
        // expect box.folder() in the values. Construct it before writeRegistry, and set no other
        // install directory afterwards.
        setupState.installDirectory = box.folder();
        openInstallLog(setupState.log, nullptr, box.folder(), "Tool");
    }
    std::string log()
    {
        // The log is closed before its file is read, so this ends the logging: call it after the
        // last write that should appear in the text.
        closeInstallLog(setupState.log);
        std::string text = box.read("uninst.inf");
        std::string out;
        // Carriage returns are dropped so that expected logs can be written with plain \n.
        for (char c : text)
            if (c != '\r')
                out += c;
        return out;
    }
};

// Covers the three forms of an entry: a plain value with keywords expanded, a name ending in '+'
// that appends a list item, and @CopyKeys, which copies a whole tree. The entries are read from
// the loaded description and land below roots.currentUser.
TEST(WriteRegistry, WritesTheEntriesBelowTheCurrentUser)
{
    SetupSandbox box;
    RegistryRoots roots = box.roots();
    setRegistryDefault(roots.currentUser, "Paths\\Keep", "D:\\Bin;D:\\App");
    setRegistryDefault(roots.currentUser, "Paths\\Add", "D:\\App2;D:\\Bin");
    // The source of the copy is named relative to the same root as the entries, so it is created
    // below roots.currentUser.
    std::string old = "Software\\OldProduct";
    setRegistryDefault(roots.currentUser, old, "top");
    setRegistryDefault(roots.currentUser, old + "\\A", "a");
    setRegistryDefault(roots.currentUser, old + "\\A\\Deep\\Deeper", "deep");
    setRegistryDefault(roots.currentUser, old + "\\B", "b-old");
    // Stands at the destination before the copy. The source has "b-old" for the same key, and the
    // check below expects "b-mine": copying fills in what is missing and does not overwrite.
    setRegistryDefault(roots.currentUser, "Copy\\B", "b-mine");
    // The last entry has no name before its '='. It must neither stop the run nor bring up a
    // message.
    ASSERT_TRUE(
        box.loadInf("[main]\nappname=Tool\n[Registry Entries]\n"
                    "Software\\Tool\\Dir = %installdir%\\data\n"
                    "Paths\\Keep+ = ;D:\\App\n"
                    "Paths\\Add+ = ;D:\\App\n"
                    "Paths\\New+ = ;D:\\App\n"
                    "Copy = @CopyKeys(" +
                    old +
                    ")\n"
                    "= nothing\n"));
    LoggedRun run(box);
    PlatformBoxAnswer answers(IDOK);
    writeRegistry(roots, setupState.log);
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();
    EXPECT_EQ(registryDefault(roots.currentUser, "Software\\Tool\\Dir"), box.folder() + "\\data");
    EXPECT_EQ(registryDefault(roots.currentUser, "Paths\\Keep"), "D:\\Bin;D:\\App");
    // D:\App2 begins with the same text as D:\App but is another item, so D:\App is still
    // appended.
    EXPECT_EQ(registryDefault(roots.currentUser, "Paths\\Add"), "D:\\App2;D:\\Bin;D:\\App");
    EXPECT_EQ(registryDefault(roots.currentUser, "Paths\\New"), ";D:\\App");   // no value to read: as written
    EXPECT_EQ(registryDefault(roots.currentUser, "Copy"), "top");
    EXPECT_EQ(registryDefault(roots.currentUser, "Copy\\A"), "a");
    EXPECT_EQ(registryDefault(roots.currentUser, "Copy\\A\\Deep\\Deeper"), "deep");
    EXPECT_EQ(registryDefault(roots.currentUser, "Copy\\B"), "b-mine");
    // Only the header: nothing was made below the classes root or the local machine.
    EXPECT_EQ(run.log(), "[Tool]\n[Registry]\n");
}

TEST(WriteRegistry, AnEmptyCurrentValueTakesTheItemAlone)
{
    SetupSandbox box;
    // The value exists and is empty, unlike Paths\New in the test above, which has no value at
    // all. There the text is written as it stands, ";D:\App"; here it joins an empty list and
    // loses its separator.
    setRegistryDefault(box.roots().currentUser, "Path", "");
    ASSERT_TRUE(box.loadInf("[Registry Entries]\nPath+ = ;D:\\App\n"));
    writeRegistry(box.roots(), setupState.log);
    EXPECT_EQ(registryDefault(box.roots().currentUser, "Path"), "D:\\App");
}

// The destination Inner lies inside the tree being copied, so a copy would meet its own output
// while walking the source. The destination key is made, but nothing is copied into it.
TEST(WriteRegistry, ATreeIsNotCopiedIntoItself)
{
    SetupSandbox box;
    // The path is spelled from HKEY_CURRENT_USER, and the root is switched to that key below, so
    // that the entry name and the @CopyKeys source are read against the same root and really
    // overlap.
    std::string tree = box.registryKey() + "\\user\\Tree";
    setRegistryDefault(HKEY_CURRENT_USER, tree + "\\Leaf", "leaf");
    RegistryRoots roots = box.roots();
    roots.currentUser = HKEY_CURRENT_USER;
    ASSERT_TRUE(box.loadInf("[Registry Entries]\n" + tree + "\\Inner = @CopyKeys(" + tree + ")\n"));
    writeRegistry(roots, setupState.log);
    EXPECT_TRUE(registryKeyExists(HKEY_CURRENT_USER, tree + "\\Inner"));
    EXPECT_FALSE(registryKeyExists(HKEY_CURRENT_USER, tree + "\\Inner\\Leaf"));
}

// The list of extensions has an empty item in the middle and one at the end, and the setting names
// mix upper and lower case on purpose. There is no processorapp, and only the print command has an
// ifexec; the tests below rely on both.
const char kFileType[] =
    "[main]\nappname=Runewright\n"
    "[registration]\nshortname=Runewright.Sheet\nextensions=.chr,,.cst,\n"
    "defaultIcon=%installdir%\\prog.exe,1\nopencommand=\"%1\"\n"
    "openddeexec=[FileOpen(\"%1\")]\nopenDdeexecApp=Wright\nopenDdeexecTopic=System\n"
    "printcommand=/p \"%1\"\nprintddeexec=[FilePrint(\"%1\")]\nprintddeexecapp=Wright\n"
    "printddeexectopic=System\nprintddeexecifexec=[Nothing]\n"
    "uninstall=%installdir%\\uninst.exe -f\n";

// Follows one description through to its keys: the short name's key holds the application name,
// the shell subkeys hold the commands and DDE settings, and each named extension points at the
// short name. The uninstall entry goes below the local machine.
TEST(WriteRegistry, RegistersTheFileTypeItsExtensionsAndTheUninstallEntry)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(kFileType));
    setupState.appName = "Runewright";
    setupState.exeName = "prog.exe";
    // Sets the install directory to the box's folder, so it has to come before writeRegistry
    // expands %installdir% in the icon and uninstall settings.
    LoggedRun run(box);
    std::string dir = box.folder();
    PlatformBoxAnswer answers(IDOK);
    RegistryRoots roots = box.roots();
    writeRegistry(roots, setupState.log);
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();

    // Another name for the handle in roots. It is not opened here and so is not closed here.
    HKEY classes = roots.classesRoot;
    struct Case {
        const char* subkey;
        std::string value;
    } cases[] = {
        {"Runewright.Sheet", "Runewright"},
        {"Runewright.Sheet\\DefaultIcon", dir + "\\prog.exe,1"},
        {"Runewright.Sheet\\shell\\open\\command", "\"" + dir + "\\prog.exe\" \"%1\""},
        {"Runewright.Sheet\\shell\\open\\ddeexec", "[FileOpen(\"%1\")]"},
        {"Runewright.Sheet\\shell\\open\\ddeexec\\application", "Wright"},
        {"Runewright.Sheet\\shell\\open\\ddeexec\\topic", "System"},
        {"Runewright.Sheet\\shell\\print\\command", "\"" + dir + "\\prog.exe\" /p \"%1\""},
        {"Runewright.Sheet\\shell\\print\\ddeexec", "[FilePrint(\"%1\")]"},
        {"Runewright.Sheet\\shell\\print\\ddeexec\\application", "Wright"},
        {"Runewright.Sheet\\shell\\print\\ddeexec\\topic", "System"},
        {"Runewright.Sheet\\shell\\print\\ddeexec\\ifexec", "[Nothing]"},
        {".chr", "Runewright.Sheet"},
        {".cst", "Runewright.Sheet"},
    };
    // A command is the quoted path of the program file followed by the setting: opencommand="%1"
    // becomes "<dir>\prog.exe" "%1", and the print command puts /p before the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkey);
        EXPECT_EQ(registryDefault(classes, c.subkey), c.value);
    }
    // The description names no processorapp, so no Processor App key may appear.
    EXPECT_FALSE(registryKeyExists(classes, ".chr\\Processor App"));
    // The empty items of the list name nothing: the root itself is not given a value.
    EXPECT_EQ(registryDefault(classes, ""), "<no value>");

    std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Runewright";
    HKEY key;
    // The uninstall entry uses named values, while registryDefault reads a key's default value, so
    // the key is opened and queried directly.
    ASSERT_EQ(RegOpenKeyExA(roots.localMachine, uninstall.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char value[512];
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key, "DisplayName", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "Runewright");
    EXPECT_EQ(size, 11u);   // the terminating NUL counted
    // The query has overwritten size with the 11 bytes it returned. Without setting it back to
    // 512, the longer UninstallString would fail with ERROR_MORE_DATA.
    size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(value), dir + "\\uninst.exe -f");
    RegCloseKey(key);

    // The log lists the top key of each thing registered, in the order written: the type, its
    // extensions in list order, then the uninstall entry. Subkeys such as shell\open\command get
    // no line of their own.
    EXPECT_EQ(run.log(),
              "[Tool]\n[Registry]\nclasses_root Runewright.Sheet\nclasses_root .chr\nclasses_root .cst\n"
              "local_machine " +
                  uninstall + "\n");
}

// setupState.exeName is not set here. The icon and both commands are then left out, even though
// their settings are present, while the DDE keys, which do not use the program file, are written
// as usual.
TEST(WriteRegistry, WithoutAProgramFileOnlyTheDdeKeysAreWritten)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(kFileType));
    setupState.appName = "Runewright";
    RegistryRoots roots = box.roots();
    writeRegistry(roots, setupState.log);
    HKEY classes = roots.classesRoot;
    EXPECT_FALSE(registryKeyExists(classes, "Runewright.Sheet\\DefaultIcon"));
    EXPECT_FALSE(registryKeyExists(classes, "Runewright.Sheet\\shell\\open\\command"));
    EXPECT_FALSE(registryKeyExists(classes, "Runewright.Sheet\\shell\\print\\command"));
    EXPECT_EQ(registryDefault(classes, "Runewright.Sheet\\shell\\open\\ddeexec"), "[FileOpen(\"%1\")]");
    EXPECT_EQ(registryDefault(classes, "Runewright.Sheet\\shell\\print\\ddeexec\\topic"), "System");
}

// The short name is the switch for the whole [registration] section: without it the extensions and
// the uninstall setting are passed over. [Registry Entries] does not depend on it, so
// Software\Tool is still written.
TEST(WriteRegistry, WithoutAShortNameThereAreNoFileTypesAndNoUninstallEntry)
{
    SetupSandbox box;
    ASSERT_TRUE(
        box.loadInf("[main]\nappname=Tool\n[Registry Entries]\nSoftware\\Tool = yes\n"
                    "[registration]\nextensions=.chr\nuninstall=u.exe\n"));
    setupState.appName = "Tool";
    LoggedRun run(box);
    writeRegistry(box.roots(), setupState.log);
    EXPECT_EQ(registryDefault(box.roots().currentUser, "Software\\Tool"), "yes");
    EXPECT_FALSE(registryKeyExists(box.roots().classesRoot, ".chr"));
    // Not even the first key of the uninstall path may have been made.
    EXPECT_FALSE(registryKeyExists(box.roots().localMachine, "Software"));
    EXPECT_EQ(run.log(), "[Tool]\n[Registry]\n");
}

// An extension may have a section of its own, found without regard to case: [.GSI] serves .gsi.
// With both a short name and a file type there, it gets a separate type; the processor still comes
// from [registration] when the section names none.
TEST(WriteRegistry, AnExtensionWithItsOwnTypeAndProcessor)
{
    SetupSandbox box;
    ASSERT_TRUE(
        box.loadInf("[main]\nappname=Runewright\n[registration]\nshortname=RW.Sheet\nextensions=.gsi,.dat\n"
                    "processorapp=Runewright\nopenddeexec=[Open]\n"
                    "[.GSI]\nshortname=RW.GameSystem\nfiletype=Game System\nopenddeexec=[OpenSystem]\n"
                    "[.dat]\nshortname=RW.Data\n"));
    setupState.appName = "Runewright";
    LoggedRun run(box);
    RegistryRoots roots = box.roots();
    writeRegistry(roots, setupState.log);
    HKEY classes = roots.classesRoot;
    EXPECT_EQ(registryDefault(classes, ".gsi"), "RW.GameSystem");
    EXPECT_EQ(registryDefault(classes, ".gsi\\Processor App"), "Runewright");
    EXPECT_EQ(registryDefault(classes, "RW.GameSystem"), "Game System");
    // The section's own openddeexec is used here, not the [Open] of the release.
    EXPECT_EQ(registryDefault(classes, "RW.GameSystem\\shell\\open\\ddeexec"), "[OpenSystem]");
    // Its own short name without a file type: the release's type, and its processor.
    EXPECT_EQ(registryDefault(classes, ".dat"), "RW.Sheet");
    EXPECT_EQ(registryDefault(classes, ".dat\\Processor App"), "Runewright");
    // A short name alone does not create a type, so nothing may be left under RW.Data.
    EXPECT_FALSE(registryKeyExists(classes, "RW.Data"));
    // The extension's own type is logged after the extension itself, and .dat adds no type line
    // because it shares RW.Sheet.
    EXPECT_EQ(run.log(),
              "[Tool]\n[Registry]\nclasses_root RW.Sheet\nclasses_root .gsi\nclasses_root RW.GameSystem\n"
              "classes_root .dat\n");
}

// NoOveride counts by being present; its value here is empty. An extension that already exists is
// then taken over only if its Processor App equals ours, ignoring case. A missing Processor App
// counts as another program's.
TEST(WriteRegistry, NoOverideLeavesAnotherProgramsExtensionAlone)
{
    struct Case {
        const char* name;
        const char* processor;   // the installed extension's Processor App; null: none
        bool registered;
    } cases[] = {
        {"another program", "OtherApp", false},
        {"no processor", nullptr, false},
        {"ours in another case", "RUNEWRIGHT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh box: the second expects .txt to have no Processor App, which the
        // first has just written.
        SetupSandbox box;
        RegistryRoots roots = box.roots();
        setRegistryDefault(roots.classesRoot, ".txt", "txtfile");
        if (c.processor)
            setRegistryDefault(roots.classesRoot, ".txt\\Processor App", c.processor);
        ASSERT_TRUE(
            box.loadInf("[main]\nappname=Runewright\n[registration]\nshortname=RW.Sheet\nextensions=.txt\n"
                        "[.txt]\nshortname=RW.Text\nprocessorapp=Runewright\nNoOveride=\n"));
        setupState.appName = "Runewright";
        LoggedRun run(box);
        writeRegistry(roots, setupState.log);
        // A registered .txt points at the release's RW.Sheet, since its section has a short name
        // but no file type. Otherwise the "txtfile" set above must still be there.
        EXPECT_EQ(registryDefault(roots.classesRoot, ".txt"), c.registered ? "RW.Sheet" : "txtfile");
        std::string log = run.log();
        // The log has to agree with the registry: an extension left alone must not be listed as
        // one of ours.
        EXPECT_EQ(log.find("classes_root .txt") != std::string::npos, c.registered) << log;
    }
}

// Only the classes root is made to fail. Several writes below it would fail, yet one message is
// expected, and the uninstall entry is not attempted. The entry below the current user stays.
TEST(WriteRegistry, AFailedWriteIsReportedOnceAndKeepsWhatWasWritten)
{
    SetupSandbox box;
    ASSERT_TRUE(box.loadInf(std::string(kFileType) + "[Registry Entries]\nSoftware\\Tool = yes\n"));
    setupState.appName = "Runewright";
    RegistryRoots roots = box.roots();
    // A root deleted while open takes no subkeys.
    std::string gone = box.registryKey() + "\\gone";
    HKEY deleted;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, gone.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deleted,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, gone.c_str()), ERROR_SUCCESS);
    roots.classesRoot = deleted;
    PlatformBoxAnswer answers(IDOK);
    writeRegistry(roots, setupState.log);
    // The handle has to stay open until writeRegistry returns, because it is the deleted key's
    // only remaining use as a root.
    RegCloseKey(deleted);
    ASSERT_EQ(answers.seen().size(), 1u) << answers.describe();
    EXPECT_EQ(answers.seen()[0].title, "Error");
    EXPECT_EQ(answers.seen()[0].text, "An error occurred while registering this application with Windows.");
    EXPECT_EQ(registryDefault(roots.currentUser, "Software\\Tool"), "yes");
    EXPECT_FALSE(registryKeyExists(roots.localMachine, "Software"));
}

// The real roots of the test prefix, removed again afterwards.
TEST(WriteRegistry, WritesTheSystemRootsOfAnInstallation)
{
    SetupSandbox box;
    // The process id in each name keeps test processes running at the same time from touching each
    // other's keys in the shared roots.
    std::string type = "RunewrightSetupTest.Type" + std::to_string(GetCurrentProcessId());
    std::string extension = ".rwst" + std::to_string(GetCurrentProcessId());
    std::string app = "RunewrightSetupTest " + std::to_string(GetCurrentProcessId());
    std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + app;
    // This key lies below the box's own key, so it is not among the trees deleted at the end of
    // the test.
    std::string user = box.registryKey() + "\\Real";
    ASSERT_TRUE(box.loadInf("[main]\nappname=" + app + "\n[Registry Entries]\n" + user + "=%installdir%\n" +
                            "[registration]\nshortname=" + type + "\nextensions=" + extension +
                            "\nopencommand=\"%1\"\nuninstall=u.exe\n"));
    setupState.appName = app;
    setupState.exeName = "prog.exe";
    setupState.installDirectory = "C:\\Tool";
    PlatformBoxAnswer answers(IDOK);
    // Writes the machine's own registry, including HKEY_LOCAL_MACHINE, so the process needs the
    // rights to do so.
    writeRegistry(systemRegistryRoots(), setupState.log);
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();
    EXPECT_EQ(registryDefault(HKEY_CURRENT_USER, user), "C:\\Tool");
    EXPECT_EQ(registryDefault(HKEY_CLASSES_ROOT, extension), type);
    EXPECT_EQ(registryDefault(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command"), "\"C:\\Tool\\prog.exe\" \"%1\"");
    EXPECT_TRUE(registryKeyExists(HKEY_LOCAL_MACHINE, uninstall));
    // The checks above are EXPECT and not ASSERT so that a failed one still reaches these
    // deletions. An ASSERT between writeRegistry and here would leave the test's keys in the real
    // roots.
    deleteRegistryTree(HKEY_CLASSES_ROOT, extension.c_str());
    deleteRegistryTree(HKEY_CLASSES_ROOT, type.c_str());
    deleteRegistryTree(HKEY_LOCAL_MACHINE, uninstall.c_str());
}

}   // namespace
