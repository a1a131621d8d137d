// Help by the kind of help file: WinHelp calls for .hlp files, help descriptions that
// run their own command or the viewer Windows registers for the document (through its
// open command or DDE), and the reports when no viewer can be found.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/paths.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/registrytree.h"
#include "support/shellclasses.h"
#include "windows/frame/helpdispatch.h"

namespace {

// One call that reached the WinHelp hook. The file and keyword are copied into strings, so a test
// can still compare them after the caller's own buffers are gone.
struct WinHelpCall {
    HWND owner;
    std::string file;
    UINT command;
    std::string keyword;
};
std::vector<WinHelpCall> winHelpCalls;

// Takes the place of the real WinHelp call through winHelpHook. For the key commands data carries
// a string pointer, while for contents it may be 0, which is stored as "" because a std::string
// can't be built from a null pointer. Returning TRUE reports success to the caller.
BOOL recordWinHelp(HWND owner, const char* file, UINT command, ULONG_PTR data)
{
    winHelpCalls.push_back({owner, file, command, data ? (const char*)data : ""});
    return TRUE;
}

class HelpDispatch : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook is a global, so the previous one is kept here and put back in TearDown;
        // otherwise later tests in the same program would go on recording instead of calling it.
        savedHook = winHelpHook;
        winHelpHook = recordWinHelp;
        winHelpCalls.clear();
    }
    void TearDown() override
    {
        winHelpHook = savedHook;
        // The registry outlives the test program, so the classes the viewer tests write are
        // deleted by name after each test. A test that registers a further class has to add its
        // key to this list.
        for (const char* key : {".rwtestdoc", "RwTestDoc", "RwTestPreferred", ".rwtestdde", "RwTestDde"})
            deleteRegistryTree(classes.root, (classes.prefix + key).c_str());
    }
    // A help description in the source directory with the given body.
    std::string description(const std::string& body, const char* name = "game.help")
    {
        sandbox.folder().write(name, body);
        return sandbox.folder().file(name);
    }

    SettingsSandbox sandbox;
    DialogSeam seam;
    WinHelpHook savedHook = nullptr;
    ClassesKey classes = testClassesKey();
};

TEST_F(HelpDispatch, WinHelpFilesAreToldApartByTheirExtensionInAnyCase)
{
    struct Row {
        const char* file;
        const char* keyword;
        bool partial;
        // The partial flag matters just when there is a keyword: "Fireball" gives HELP_PARTIALKEY
        // with it and HELP_KEY without it, while "" gives HELP_CONTENTS even though the flag is
        // set.
        UINT command;
    } rows[] = {
        {"Rules.HLP", nullptr, false, HELP_CONTENTS},
        {"rules.hlp", "Fireball", true, HELP_PARTIALKEY},
        {"rules.hlp", "Fireball", false, HELP_KEY},
        {"rules.hlp", "", true, HELP_CONTENTS},   // an empty keyword is none
    };
    // An invisible window plays the frame. showHelp gets nullptr as its first argument below, so
    // finding this handle as the owner proves that it was taken from appState.frameWindow.
    HWND frame = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HWND savedFrame = appState.frameWindow;
    appState.frameWindow = frame;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " " + (row.keyword ? row.keyword : "(none)"));
        winHelpCalls.clear();
        showHelp(nullptr, row.file, row.keyword, row.partial);
        ASSERT_EQ(winHelpCalls.size(), 1u);
        EXPECT_EQ(winHelpCalls[0].owner, frame) << "WinHelp belongs to the frame";
        EXPECT_EQ(winHelpCalls[0].file, row.file);
        EXPECT_EQ(winHelpCalls[0].command, row.command);
        EXPECT_EQ(winHelpCalls[0].keyword, row.keyword ? row.keyword : "");
    }
    appState.frameWindow = savedFrame;
    DestroyWindow(frame);

    // Neither a description whose name holds ".hlp" nor an unknown kind goes to WinHelp.
    winHelpCalls.clear();
    // The command is an echo that writes its argument to out.txt, so the file shows which document
    // was put in for %1. With no keyword the Contents entry x.txt is used.
    std::string help = description("[Index]\r\nContents=x.txt\r\n[Configuration]\r\nCommand=" +
                                       echoInto(sandbox.folder(), "out.txt", "%1") + "\r\n",
                                   "rules.hlp.help");
    showHelp(nullptr, help.c_str(), nullptr, false);
    showHelp(nullptr, "notes.txt", "Fireball", true);
    EXPECT_TRUE(winHelpCalls.empty());
    EXPECT_EQ(waitForOutput(sandbox.folder(), "out.txt"), sourceDirectory + "\\x.txt");
}

TEST_F(HelpDispatch, ADescriptionsCommandShowsTheDocumentBelowTheSourceDirectory)
{
    // The keyword is passed as "fireball" and the index says "Fireball", so the match has to
    // ignore case. The value is a path relative to the source directory:
    // spells/fire/ball.htm#level3 becomes \spells\fire\ball.htm#level3 below it.
    std::string help = description(
        "[Index]\r\nContents=intro.htm\r\nFireball=spells/fire/ball.htm#level3\r\n"
        "[Configuration]\r\nCommand=" +
        echoInto(sandbox.folder(), "out.txt", "%1") + "\r\n");
    showHelp(nullptr, help.c_str(), "fireball", true);
    EXPECT_EQ(waitForOutput(sandbox.folder(), "out.txt"), sourceDirectory + "\\spells\\fire\\ball.htm#level3")
        << "slashes become backslashes, the anchor stays";
    // The next call writes to the same file. Without this deletion the wait below could be
    // satisfied by the output of the first call.
    DeleteFileA(sandbox.folder().file("out.txt").c_str());

    // A keyword the index lacks shows the source directory itself.
    showHelp(nullptr, help.c_str(), "Unknown Spell", false);
    EXPECT_EQ(waitForOutput(sandbox.folder(), "out.txt"), sourceDirectory + "\\");
}

TEST_F(HelpDispatch, ACommandBeginningWithThePlaceholderGetsTheQuotedPathAppended)
{
    // A command that starts with %1 has no program name in front of it, so the placeholder stays
    // as text and the quoted document is added at the end. No program is called %1, so starting it
    // fails and the message shows the whole command line that was tried.
    std::string help = description("[Index]\r\nContents=intro.htm\r\n[Configuration]\r\nCommand=%1 viewer\r\n");
    seam.expectMessage("Unable to run the help viewer: %1 viewer \"" + sourceDirectory + "\\intro.htm\"").press(IDOK);
    showHelp(nullptr, help.c_str(), nullptr, false);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Unable to View Help");
}

TEST_F(HelpDispatch, ViewerFailuresAreReportedByName)
{
    std::string help = description("[Index]\r\nContents=intro.htm\r\n");
    struct Row {
        const char* document;
        const char* message;
    } rows[] = {
        // The extension is looked for before the anchor only.
        {"C:\\games\\readme#part.two", "File name has no extension: C:\\games\\readme#part.two"},
        {"C:\\games\\rules.rwtestnone#a", "No file viewer is defined for the file extension .rwtestnone.)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document);
        seam.expectMessage(row.message).press(IDOK);
        openWithViewer(help.c_str(), row.document, '#');
    }
    ASSERT_EQ(seam.messages().size(), 2u);
    EXPECT_EQ(seam.messages()[1].title, "Unable to View Help");
}

TEST_F(HelpDispatch, TheRegisteredOpenCommandShowsTheDocumentWithItsPrefix)
{
    // The lookup takes two steps: the extension key names the class RwTestDoc, and the class key
    // holds the open command.
    writeClassesValue(classes, ".rwtestdoc", "RwTestDoc");
    writeClassesValue(classes, "RwTestDoc\\shell\\open\\command", echoInto(sandbox.folder(), "out.txt", "%1"));

    // No description entries: the default prefix; an unregistered preferred type is ignored.
    std::string help = description("[Configuration]\r\nPreferredApplication=RwTestMissing\r\n");
    openWithViewer(help.c_str(), "C:\\games\\page.rwtestdoc#top", '#');
    EXPECT_EQ(waitForOutput(sandbox.folder(), "out.txt"), "file://C:\\games\\page.rwtestdoc#top");
    // Removing the first output lets the last check of this test prove that the command of
    // RwTestDoc did not run a second time.
    DeleteFileA(sandbox.folder().file("out.txt").c_str());

    // A registered preferred type shows it instead, with the description's prefix.
    writeClassesValue(classes, "RwTestPreferred\\shell\\open\\command",
                      echoInto(sandbox.folder(), "preferred.txt", "%1"));
    help = description(
        "[Configuration]\r\nPreferredApplication=RwTestPreferred\r\nFileNamePrefix=\r\n"
        "FileNameDelimiter=$\r\n");
    openWithViewer(help.c_str(), "C:\\games\\page.rwtestdoc$top", '$');
    EXPECT_EQ(waitForOutput(sandbox.folder(), "preferred.txt"), "C:\\games\\page.rwtestdoc$top");
    EXPECT_FALSE(sandbox.folder().exists("out.txt"));
}

TEST_F(HelpDispatch, ADdeViewerThatCannotBeReachedIsStartedThenReported)
{
    writeClassesValue(classes, ".rwtestdde", "RwTestDde");
    writeClassesValue(classes, "RwTestDde\\shell\\open\\command", echoInto(sandbox.folder(), "started.txt", "%1"));
    writeClassesValue(classes, "RwTestDde\\shell\\open\\ddeexec", "[open(\"%1\")]");
    // No server answers to this name, so connecting fails both before and after the open command
    // has been started, and the failure is then reported with the application and topic from these
    // two keys.
    writeClassesValue(classes, "RwTestDde\\shell\\open\\ddeexec\\application", "RwNoSuchServer");
    writeClassesValue(classes, "RwTestDde\\shell\\open\\ddeexec\\topic", "System");

    std::string help = description("[Index]\r\nContents=intro.htm\r\n");
    seam.expectMessage("Unable to connect to DDE topic: RwNoSuchServer, System.").press(IDOK);
    openWithViewer(help.c_str(), "C:\\games\\page.rwtestdde", '#');
    EXPECT_EQ(seam.pending(), 0u);
    // The open command ran, without the prefix, before the second try.
    EXPECT_EQ(waitForOutput(sandbox.folder(), "started.txt"), "C:\\games\\page.rwtestdde");
}

// An item's topic comes from the first help file that lists it; each description here
// writes the document it would show into its own file.
class HelpTopics : public HelpDispatch {
protected:
    // Gives each description its own output file, game.help writing to game.help.out for example,
    // so the file that appears tells which description was used.
    void describe(const char* name, const std::string& index)
    {
        std::string output = std::string(name) + ".out";
        description("[Index]\r\n" + index +
                        "[Configuration]\r\nCommand=" + echoInto(sandbox.folder(), output.c_str(), "%1") + "\r\n",
                    name);
    }
    std::string shown(const char* name)
    {
        return waitForOutput(sandbox.folder(), (std::string(name) + ".out").c_str());
    }
    void TearDown() override
    {
        freeGameSystems();
        HelpDispatch::TearDown();
    }
};

TEST_F(HelpTopics, TheFirstHelpFileListingTheItemShowsIt)
{
    freeGameSystems();
    describe("sheet.help", "Contents=intro.htm\r\n");
    // This entry is qualified by its category, "Weapons: Broadsword", while Fireball in
    // spells.help is listed by its bare name. The searches below find both forms.
    describe("game.help", "Weapons: Broadsword=arms/sword.htm\r\n");
    describe("spells.help", "Fireball=fire.htm\r\n");
    GameSystem* gs = findGameSystem("Northreach", &gameSystems);
    ASSERT_TRUE(gs);
    replaceText(gs->helpFile, "game.help");
    DataFileEntry* entry = newDataFileEntry("spells.ds");
    strcpy(entry->help, "spells.help");
    // The data sheet entry is linked in at the head of the game system's chain, which is how its
    // help file joins the search after the game system's own.
    entry->next = gs->dataSheets;
    gs->dataSheets = entry;

    // Without a game system only the given help file counts.
    findHelpTopic(nullptr, nullptr, "sheet.help", "", "Weapons", "Broadsword");
    findHelpTopic(nullptr, nullptr, "sheet.help", "Northreach", "Weapons", "Broadsword");
    EXPECT_EQ(shown("game.help"), sourceDirectory + "\\arms\\sword.htm");
    findHelpTopic(nullptr, nullptr, "", "Northreach", "Spells", "Fireball");
    EXPECT_EQ(shown("spells.help"), sourceDirectory + "\\fire.htm");
    EXPECT_FALSE(sandbox.folder().exists("sheet.help.out"));

    // Listed nowhere: the question, and Cancel shows nothing.
    seam.expectMessage("There is no information available in the help file for \"Dragon.\"").press(IDCANCEL);
    findHelpTopic(nullptr, nullptr, "sheet.help", "Northreach", "Monsters", "Dragon");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(sandbox.folder().exists("sheet.help.out"));
}

}   // namespace
