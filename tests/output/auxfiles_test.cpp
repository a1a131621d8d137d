// The auxiliary documents of game systems: their *.plst lists, and the Print Files dialog
// handing a chosen document to the program the shell has for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/auxfiles.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "resources/resource.h"
#include "services/paths.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/registrytree.h"
#include "support/shellclasses.h"
#include "windows/printing/printauxfilesdialog.h"

namespace {

// Path of a test list in the source tree. Without RW_SOURCE_DIR the tests must run from the root
// of that tree.
std::string fixture(const char* name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/auxfiles/" + name;
}

// The titles in the order the list box shows them, which is how the sorting is checked.
std::vector<std::string> listRows(HWND dlg)
{
    std::vector<std::string> rows;
    HWND list = GetDlgItem(dlg, IDC_AUXFILES_LIST);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        // LB_GETTEXT takes no buffer size, so the titles in the test lists must stay below 256
        // characters.
        char text[256] = "";
        SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

std::string selectedRow(HWND dlg)
{
    HWND list = GetDlgItem(dlg, IDC_AUXFILES_LIST);
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    char text[256] = "";
    // LB_GETCURSEL gives a negative value when no row is selected; the result is then an empty
    // string.
    if (row >= 0)
        SendMessageA(list, LB_GETTEXT, (WPARAM)row, (LPARAM)text);
    return text;
}

// Two game systems with a folder each, their lists in them, and the source directory
// the sandbox's folder.
class PrintFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loaded game systems are shared by the whole program, so those of an earlier test are
        // dropped before loading and these again in TearDown.
        freeGameSystems();
        sandbox.folder().write("First.gsi", "[Configuration]\r\nGameSystem=First\r\nSearchPath=Alpha\r\n");
        sandbox.folder().write("Second.gsi", "[Configuration]\r\nGameSystem=Second\r\nSearchPath=Beta\r\n");
        // One entry for each outcome: a document that opens, one without a file, one that climbs
        // out of the source directory, and a batch file.
        sandbox.folder().write("Alpha\\alpha.plst",
                               "[Info]\r\nAlpha documents\r\n[Files]\r\ndocs\\summary.rwtest: Rule Summary\r\n"
                               "docs\\gone.rwtest: Missing Sheet\r\n..\\outside.rwtest: Outside\r\n"
                               "docs\\run.bat: Runs\r\n");
        sandbox.folder().write("Beta\\beta.plst",
                               "[Info]\r\nBeta documents\r\n[Files]\r\ndocs\\forms.pdf: Blank Forms\r\n"
                               "docs\\cards.rwnone: Cards\r\n");
        // Document paths count from the source directory, not from the folder of the list, so docs
        // stands beside Alpha and Beta. docs\gone.rwtest is left out on purpose.
        sandbox.folder().write("docs\\summary.rwtest", "summary");
        sandbox.folder().write("docs\\forms.pdf", "%PDF-1.0");
        sandbox.folder().write("docs\\cards.rwnone", "cards");
        sandbox.folder().write("docs\\run.bat", "@echo ran>ran.txt");
        // Lies where ..\outside.rwtest would lead if it were taken from the Alpha folder.
        sandbox.folder().write("outside.rwtest", "outside");
        // Reads the files written above, so it must come last.
        loadGameSystemInfoFiles();
    }
    void TearDown() override
    {
        freeGameSystems();
        // Registry keys outlive the test, so the viewer would stay registered for later tests.
        deleteRegistryTree(classes.root, (classes.prefix + ".rwtest").c_str());
        deleteRegistryTree(classes.root, (classes.prefix + "RwTestAux").c_str());
    }
    // Documents of the .rwtest type open with a command that writes the path it was given.
    void registerViewer(const char* verb)
    {
        // The shell finds a program in two steps: the extension names a class, and the class holds
        // a command for each verb. Both entries are needed.
        writeClassesValue(classes, ".rwtest", "RwTestAux");
        writeClassesValue(classes, std::string("RwTestAux\\shell\\") + verb + "\\command",
                          echoInto(sandbox.folder(), "handed.txt", "%1"));
    }

    SettingsSandbox sandbox;
    // Where file classes are written: a root key and a prefix put before each name. Cleaning up
    // must use the same prefix.
    ClassesKey classes = testClassesKey();
};

}   // namespace

TEST(AuxFileLists, AListGivesItsDescriptionLinesAndTitledFiles)
{
    AuxFileLists lists;
    ASSERT_TRUE(addPlstFile(fixture("rules.plst").c_str(), lists));
    // Each description line ends with "\r\n". Lines with a colon, such as "Version: 2", stay
    // description and are not taken for a path and title.
    EXPECT_EQ(lists.description, "Glasswater rule summaries\r\nand blank forms\r\nVersion: 2\r\nPath: C:\\Games\r\n");
    ASSERT_EQ(lists.files.size(), 4u);
    EXPECT_EQ(lists.files[0].path, "docs\\summary.pdf");
    EXPECT_EQ(lists.files[0].title, "Rule Summary");   // the comment is gone
    EXPECT_EQ(lists.files[1].title, "Blank Sheet");
    EXPECT_EQ(lists.files[2].path, "..\\..\\x.bat");   // read as written; refused when opened
    EXPECT_EQ(lists.files[3].path, "hash#1.txt");      // a "\\#" keeps the line whole
    EXPECT_EQ(lists.files[3].title, "Number # one");

    // A second list adds to the first; a list that cannot be read adds nothing.
    ASSERT_TRUE(addPlstFile(fixture("rules.plst").c_str(), lists));
    // Files listed twice are kept twice: 4 + 4 = 8.
    EXPECT_EQ(lists.files.size(), 8u);
    std::string before = lists.description;
    EXPECT_FALSE(addPlstFile(fixture("missing.plst").c_str(), lists));
    EXPECT_EQ(lists.description, before);
    EXPECT_EQ(lists.files.size(), 8u);
}

// Checks which listed paths may reach the shell. A path may use .. as long as it stays below the
// directory: a\..\b.pdf does, docs\..\..\x.pdf ends one level above. C:x.pdf counts from the
// current folder of the drive, and a later colon names a stream of a file. Windows drops a final
// dot, so "x.bat." would open x.bat.
TEST(AuxFileLists, OnlyDocumentsBelowTheDirectoryThatWouldNotRunMayBeHandedOver)
{
    // None of the documents is created here, so the answer depends on the path and not on whether
    // the file exists.
    TempFolder folder;
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"docs\\summary.pdf", true},
        {"docs/forms.rtf", true},
        {"readme", true},
        {"a\\..\\b.pdf", true},
        {"..\\x.pdf", false},
        {"docs\\..\\..\\x.pdf", false},
        {"\\windows\\notepad.txt", false},
        {"/x.pdf", false},
        {"C:\\x.pdf", false},
        {"C:x.pdf", false},
        {"x.pdf:stream", false},
        {"tools\\x.bat", false},
        {"x.EXE", false},
        {"x.bat.", false},
        {"x.lnk", false},
        {"x.js", false},
        {"", false},
        {".", false},
        {"docs\\..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeAuxFilePath(folder.path().c_str(), c.path), c.safe);
    }
}

TEST_F(PrintFilesTest, TheDialogGathersEveryGameSystemsListsSortedByTitle)
{
    DialogSeam seam;
    seam.expect("PrintAuxFiles")
        .inspect([](HWND dlg) {
            // Entries of both lists are mixed: Blank Forms and Cards come from Beta, the others
            // from Alpha.
            EXPECT_EQ(listRows(dlg), (std::vector<std::string>{"Blank Forms", "Cards", "Missing Sheet", "Outside",
                                                               "Rule Summary", "Runs"}));
            // With no file named by the caller, the first row is selected.
            EXPECT_EQ(selectedRow(dlg), "Blank Forms");
            char text[256] = "";
            GetDlgItemTextA(dlg, IDC_AUXFILES_DESCRIPTION, text, sizeof text);
            std::string description = text;
            // Searched for piece by piece, so the test does not depend on which game system's
            // description comes first.
            EXPECT_NE(description.find("Alpha documents\r\n"), std::string::npos) << description;
            EXPECT_NE(description.find("Beta documents\r\n"), std::string::npos) << description;
        })
        .press(IDCANCEL);
    showPrintAuxFiles(nullptr, nullptr);
    // The checks above run inside the dialog; without this one the test would pass even if no
    // dialog opened.
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(PrintFilesTest, ANamedFileIsSelectedByTitleOrPathAndAnUnknownOneIsReported)
{
    struct Case {
        const char* name;
        const char* selected;
        bool reported;
    } cases[] = {
        {"rule summary", "Rule Summary", false},
        {"DOCS\\CARDS.RWNONE", "Cards", false},
        {"Nowhere %s.pdf", "Blank Forms", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogSeam seam;
        if (c.reported)
            seam.expectMessage("The file \"Nowhere %s.pdf\" cannot be printed because it cannot be found.").press(IDOK);
        std::string selected;
        seam.expect("PrintAuxFiles").inspect([&](HWND dlg) { selected = selectedRow(dlg); }).press(IDCANCEL);
        showPrintAuxFiles(nullptr, c.name);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(seam.pending(), 0u);
        if (c.reported) {
            ASSERT_EQ(seam.messages().size(), 1u);
            EXPECT_EQ(seam.messages()[0].title, "File Not Found");
        }
    }
}

TEST_F(PrintFilesTest, OpenHandsTheDocumentUnderTheSourceDirectoryToItsProgram)
{
    registerViewer("open");
    DialogSeam seam;
    // Row 4, counted from 0, is Rule Summary in the sorted list.
    seam.expect("PrintAuxFiles").selectList(IDC_AUXFILES_LIST, 4).press(IDC_AUXFILES_OPEN).press(IDCANCEL);
    showPrintAuxFiles(nullptr, nullptr);
    // The viewer is a separate process, so its output has to be waited for. It must have received
    // the full path, built from the source directory.
    EXPECT_EQ(waitForOutput(sandbox.folder(), "handed.txt"), sandbox.folder().file("docs\\summary.rwtest"));
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(PrintFilesTest, EveryFailureIsReportedInItsBoxAndTheDialogStaysOpen)
{
    // With a viewer for .rwtest in place, the document outside the directory is refused for its
    // path and not for want of a program; had it been handed over, handed.txt would show it.
    registerViewer("open");
    // A machine without a reader for PDF files: Wine's own prefix has one, so the test
    // user's classes hide it while the test runs.
    bool noReader = classes.root == HKEY_CURRENT_USER;
    // Points .pdf at a class without any command. This works where the test classes lie under the
    // current user; elsewhere the Blank Forms cases are skipped.
    if (noReader)
        writeClassesValue(classes, ".pdf", "RwTestNoReader");
    struct Case {
        const char* title;   // the row chosen
        bool print;
        const char* box;
        const char* text;
    } cases[] = {
        {"Missing Sheet", false, "File Does Not Exist", "cannot be opened because it does not exist."},
        {"Missing Sheet", true, "File Does Not Exist", "cannot be printed because it does not exist."},
        {"Blank Forms", false, "File Cannot Be Opened", "because the Adobe Acrobat Reader is not installed."},
        {"Blank Forms", true, "File Cannot Be Printed", "because the Adobe Acrobat Reader is not installed."},
        {"Cards", false, "File Cannot Be Opened", "because no application can be found to open it."},
        {"Cards", true, "File Cannot Be Printed", "because no application can be found to print it."},
        {"Outside", false, "Unable to Open", "lies outside the source directory or would run as a program."},
        {"Runs", true, "Unable to Print", "lies outside the source directory or would run as a program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.print ? " printed" : " opened"));
        if (!noReader && std::string(c.title) == "Blank Forms")
            continue;
        DialogSeam seam;
        bool stayedOpen = false;
        seam.expect("PrintAuxFiles")
            .inspect([&](HWND dlg) {
                HWND list = GetDlgItem(dlg, IDC_AUXFILES_LIST);
                // Chosen by title, so the cases do not depend on row numbers; -1 searches from the
                // top of the list.
                SendMessageA(list, LB_SETCURSEL,
                             (WPARAM)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)c.title), 0);
            })
            .press(c.print ? IDOK : IDC_AUXFILES_OPEN)
            .inspect([&](HWND dlg) { stayedOpen = IsWindow(dlg) != FALSE; })
            .press(IDCANCEL);
        seam.expectMessage(c.text).press(IDOK);
        showPrintAuxFiles(nullptr, nullptr);
        EXPECT_EQ(seam.pending(), 0u);
        // Set by the inspection after the button press, so it proves that the failure did not
        // close the dialog.
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.box);
    }
    // TearDown removes the .rwtest entries but not this one, which would go on hiding the real
    // reader.
    if (noReader)
        deleteRegistryTree(classes.root, (classes.prefix + ".pdf").c_str());
    // Gives a program started by mistake time to write its file before its absence is taken as
    // proof.
    Sleep(200);
    EXPECT_FALSE(sandbox.folder().exists("handed.txt"));   // nothing outside was handed over
    EXPECT_FALSE(sandbox.folder().exists("ran.txt"));
}
