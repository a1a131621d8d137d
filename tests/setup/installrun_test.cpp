// The install run through its dialogs: the main dialog, Select Files, the licence, the
// copy with its progress, the disks, and what follows a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "resources/setupres.h"
#include "setup/installrun.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setupstate.h"
#include "setupanswerer.h"
#include "setupsandbox.h"

namespace {

// The bytes in the platform's compressed format, every byte stored as a literal.
std::string compressed(const std::string& bytes)
{
    // The 'A' is appended separately because a hex escape takes every hex digit after it, so
    // "\x33A" would be read as one escape. The zero byte is also added as a character, since a
    // string literal would end there.
    std::string out = "SZDD\x88\xF0\x27\x33";
    out += 'A';
    out += '\0';
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // The unpacked length goes in as four bytes, lowest first. For the 33 bytes of readme_ that is
    // 21 00 00 00 in hex.
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((size >> (8 * i)) & 0xFF);
    // Each flag byte governs the next eight items, and a set bit means a literal, so 0xFF is
    // followed by eight plain bytes. substr shortens the last group: 33 bytes make four full
    // groups and one of a single byte.
    for (size_t at = 0; at < bytes.size(); at += 8) {
        out += '\xFF';
        out += bytes.substr(at, 8);
    }
    return out;
}

// Whether the thread has a quit message waiting; it is taken from the queue.
bool quitPosted()
{
    MSG m;
    // Because the message is removed, a second call after the same run gives false. Tests that
    // loop over several runs rely on this to start each pass with no old quit message.
    return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// A small release in a sandbox, read as setup.exe reads it, with its main dialog open.
class InstallRun : public testing::Test {
protected:
    void SetUp() override
    {
        // The current directory belongs to the whole process, so it is saved here for TearDown to
        // put back.
        GetCurrentDirectoryA(MAX_PATH, oldDirectory_);
        registerSetupClass();
    }
    void TearDown() override
    {
        // The dialog may still be open when a test ends early. It goes first, then any quit
        // message left in the queue, which would otherwise be seen by the next test on this
        // thread.
        if (dlg_)
            DestroyWindow(dlg_);
        quitPosted();
        // This happens before box_ is destroyed; Windows does not remove a folder that is a
        // process's current directory.
        SetCurrentDirectoryA(oldDirectory_);
    }

    // The release: a program, a compressed text file in a group, the INF's extra text.
    bool load(const std::string& extra, const std::string& files = "")
    {
        // The reset comes before setupDirectory is set, and it lets one test load several releases
        // without keeping state from the one before.
        resetSetupState();
        setupState.setupDirectory = box_.folder();
        box_.write("prog.exe", program_);
        box_.write("readme.tx_", compressed(readme_));
        // The extra text continues [main] until it opens a section of its own. prog.exe stands
        // before the :Documents line and so has no group, while the readme becomes files[1] in
        // groups[0]; lines passed in files join that group too. Each size is the unpacked one,
        // even for the compressed readme.tx_.
        std::string inf = "[main]\nappname=Tool\nexename=prog.exe\ndirectory=" + box_.path("Installed") + "\n" + extra +
                          "\n[Files]\nprog.exe prog.exe " + std::to_string(program_.size()) +
                          " 1\n:Documents\nreadme.tx_ docs\\readme.txt " + std::to_string(readme_.size()) + " 1\n" +
                          files;
        // readSetupInfo runs only when the INF was loaded, and a false result from either makes
        // load fail.
        bool read = box_.loadInf(inf) && readSetupInfo();
        // Loading the library registers the rich edit 2 window class; the flag records whether it
        // is available on this machine.
        setupState.richEdit2 = LoadLibraryA("RICHED20.DLL") != nullptr;
        return read;
    }
    HWND openMainDialog()
    {
        // Kept in the fixture so that TearDown can destroy the window.
        dlg_ = createMainDialog(SW_SHOW);
        return dlg_;
    }

    SetupSandbox box_;
    std::string program_ = std::string("MZ a program of the release\r\n") + std::string(5000, 'p');
    std::string readme_ = "Read me first.\r\n\tIndented line.\r\n";
    HWND dlg_ = nullptr;
    char oldDirectory_[MAX_PATH] = "";
};

TEST(RequiredSpace, EachFileTakesWholeClustersOfTheDrive)
{
    SetupSandbox box;
    ASSERT_TRUE(
        box.loadInf("[main]\nappname=A\nexename=a.exe\ndirectory=C:\\A\n[Files]\n"
                    "a.exe a.exe 0\n:One\nb b 4096\nc c 4097\n:Two\nd d 1\ne e 100:2\n"));
    ASSERT_TRUE(readSetupInfo());
    SetupState& s = setupState;
    // Set by hand so that the sums do not depend on the drive the test runs on.
    s.clusterSize = 4096;
    computeRequiredSpace();
    // 4096 bytes fill exactly one cluster and 4097 need two, so the group comes to 12288.
    EXPECT_EQ(s.groups[0].total, 4096 + 8192);
    EXPECT_EQ(s.groups[1].total, 4096);   // the split file counts nowhere
    // a.exe is listed with size 0 and still takes one cluster: 4096 + 12288 + 4096 = 20480.
    EXPECT_EQ(s.requiredSpace, 4096 + 4096 + 8192 + 4096);

    // Only the group's flag is changed. The recompute must carry it down to the group's files,
    // which takes 12288 off the sum and leaves 8192.
    s.groups[0].flags &= ~kFileSelected;
    computeRequiredSpace();
    EXPECT_EQ(s.requiredSpace, 4096 + 4096);
    EXPECT_FALSE(s.files[1].flags & kFileSelected);
    EXPECT_TRUE(s.files[0].flags & kFileSelected);   // no group: always installed
    EXPECT_EQ(s.groups[0].total, 4096 + 8192);       // a group's total counts unselected too
}

TEST_F(InstallRun, MainDialogShowsTheReleaseAndItsRequirement)
{
    ASSERT_TRUE(load("DisplayVersion=2.1\ndescription=Tools for the table."));
    // Changed after the INF is read and before the dialog is created, so the texts below show that
    // the dialog takes the name from the state.
    setupState.appName = "Devevodiv";
    // This answerer presses nothing; it is there to prove that opening the dialog raises no other
    // box.
    SetupAnswerer answers([](HWND, const std::string&, const std::string&) {});
    ASSERT_TRUE(openMainDialog());
    EXPECT_EQ(windowText(dlg_), "Devevodiv Setup");
    EXPECT_EQ(windowText(GetDlgItem(dlg_, IDC_SETUP_INSTRUCTIONS)),
              "This program will install the Devevodiv application (v. 2.1) in the directory you specify.  If you "
              "don't wish to install Devevodiv, click the Cancel button now.  Otherwise click Next to begin the "
              "installation.");
    EXPECT_EQ(windowText(GetDlgItem(dlg_, IDC_SETUP_DESCRIPTION)), "Tools for the table.");
    EXPECT_EQ(windowText(GetDlgItem(dlg_, IDC_SETUP_DIRECTORY)), box_.path("Installed"));
    EXPECT_GT(setupState.requiredSpace, 0);
    EXPECT_NE(windowText(GetDlgItem(dlg_, IDC_SETUP_REQUIRED)).find(" bytes of disk space"), std::string::npos);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg_, IDC_SETUP_SELECT_FILES)));
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();

    pressButton(dlg_, IDCANCEL);
    MSG m;
    // The quit test comes before the dispatch, so the loop stops with the quit message still in m
    // for the check below.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT)
        DispatchMessageA(&m);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(InstallRun, InstructionsOfTheReleaseAndNoSelectFilesWithoutGroups)
{
    // load() always adds a group, so this test writes its own INF without one.
    box_.write("prog.exe", program_);
    ASSERT_TRUE(box_.loadInf("[main]\nappname=Tool\nexename=prog.exe\ninstructions=Press Next.\ndirectory=" +
                             box_.path("Installed") + "\n[Files]\nprog.exe prog.exe 10\n"));
    ASSERT_TRUE(readSetupInfo());
    SetupAnswerer answers([](HWND, const std::string&, const std::string&) {});
    ASSERT_TRUE(openMainDialog());
    EXPECT_EQ(windowText(GetDlgItem(dlg_, IDC_SETUP_INSTRUCTIONS)), "Press Next.");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg_, IDC_SETUP_SELECT_FILES)));
    // Hiding is not enough, because an enabled button can still be reached by its keyboard
    // mnemonic while hidden.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, IDC_SETUP_SELECT_FILES)));
}

TEST_F(InstallRun, SelectNoneLeavesNothingToInstallAndCancelRestoresTheSelection)
{
    ASSERT_TRUE(load(""));
    SetupState& s = setupState;
    // Captured by reference: the test sets it before each opening of Select Files to choose what
    // the answerer does there.
    std::string step;
    SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
        if (caption != "Select Files")
            return pressButton(w, IDOK);
        HWND list = GetDlgItem(w, IDC_SETUP_GROUPS);
        if (step == "none") {
            pressButton(w, IDC_SETUP_SELECT_NONE);
            pressButton(w, IDC_SETUP_FILES_OK);
        } else {
            // A click on the first row and the space bar on it: back where it was, then off.
            PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 2));
            PostMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
            PostMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
            // The group is switched off at this point, so Cancel has a real change to undo.
            pressButton(w, IDCANCEL);
        }
    });
    ASSERT_TRUE(openMainDialog());
    double all = s.requiredSpace;

    step = "toggle";
    // The send returns only after the Select Files dialog has closed, so the state can be checked
    // at once.
    SendMessageA(dlg_, WM_COMMAND, IDC_SETUP_SELECT_FILES, 0);
    EXPECT_TRUE(s.groups[0].flags & kFileSelected);
    EXPECT_TRUE(s.files[1].flags & kFileSelected);
    EXPECT_EQ(s.requiredSpace, all);

    step = "none";
    SendMessageA(dlg_, WM_COMMAND, IDC_SETUP_SELECT_FILES, 0);
    EXPECT_FALSE(s.groups[0].flags & kFileSelected);
    EXPECT_LT(s.requiredSpace, all);

    // With nothing at all selected, Next refuses.
    s.files[0].group = 0;
    // prog.exe had no group and was therefore always installed. Moved into group 0, which Select
    // None switched off, it loses its selection in this recompute and the requirement drops to 0.
    computeRequiredSpace();
    EXPECT_EQ(s.requiredSpace, 0);
    SendMessageA(dlg_, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(answers.saw("Note: You have selected no files for installation.")) << answers.describe();
    // A refused Next must neither create the install folder nor end the program.
    EXPECT_FALSE(box_.exists("Installed"));
    EXPECT_FALSE(quitPosted());
}

TEST_F(InstallRun, NextAgreesToTheLicenceThenInstallsTheRelease)
{
    box_.write("license.txt", "You may use this tool.\r\n");
    ASSERT_TRUE(load("LicenseFile=license.txt"));
    bool nextGreyed = false;
    std::string licence;
    SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
        if (caption == "End User Software License Agreement") {
            // Read before the click below, since agreeing is what enables the button.
            nextGreyed = !IsWindowEnabled(GetDlgItem(w, IDOK));
            licence = windowText(GetDlgItem(w, IDC_SETUP_LICENSE_TEXT));
            // Sent rather than posted, so the agreement has taken effect before OK is pressed.
            SendMessageA(GetDlgItem(w, IDC_SETUP_LICENSE_AGREE), BM_CLICK, 0, 0);
            pressButton(w, IDOK);
        } else if (caption != "Setup Progress") {
            pressButton(w, IDOK);
        }
    });
    ASSERT_TRUE(openMainDialog());
    SendMessageA(dlg_, WM_COMMAND, IDOK, 0);

    EXPECT_TRUE(nextGreyed);
    // The 22 characters are the sentence without its line ending, which the control may store
    // differently.
    EXPECT_EQ(licence.substr(0, 22), "You may use this tool.");
    EXPECT_TRUE(answers.saw("Note: The installation of Tool is complete.  Click OK to exit.")) << answers.describe();
    EXPECT_TRUE(quitPosted());
    EXPECT_EQ(box_.read("Installed\\prog.exe"), program_);
    // The source was readme.tx_ in compressed form; the result must be the unpacked text under the
    // target name from the INF.
    EXPECT_EQ(box_.read("Installed\\docs\\readme.txt"), readme_);
    std::string log;
    for (char c : box_.read("Installed\\uninst.inf"))
        if (c != '\r')
            log += c;
    std::string installed = box_.path("Installed");
    // Each piece must appear unbroken, which fixes the order inside it: instinfo.dat directly
    // under [Files], prog.exe before the readme, and the docs folder before its parent. The pieces
    // are searched for separately, so other lines may stand between them.
    for (const std::string& line : {std::string("[Tool]\n"), "[Files]\n" + installed + "\\instinfo.dat\n",
                                    installed + "\\prog.exe\n" + installed + "\\docs\\readme.txt\n",
                                    "[Directories]\n" + installed + "\\docs\n" + installed + "\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
    EXPECT_TRUE(box_.exists("Installed\\instinfo.dat"));
    // The main dialog has to be usable again once the run is over.
    EXPECT_TRUE(IsWindowEnabled(dlg_));
}

TEST_F(InstallRun, CancelledLicenceOrUnreadableOneInstallsNothing)
{
    // Three groups are opened and one is closed, so this file exists but does not count as a
    // readable licence.
    box_.write("unclosed.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}Terms.");
    for (const char* file : {"license.txt", "missing.txt", "unclosed.rtf"}) {
        // Only license.txt can be shown and then cancelled. missing.txt is not written at all, and
        // the RTF is incomplete.
        bool readable = strcmp(file, "license.txt") == 0;
        if (readable)
            box_.write("license.txt", "Terms.");
        ASSERT_TRUE(load(std::string("LicenseFile=") + file));
        SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
            pressButton(w, IDCANCEL);
            if (caption == "Error")
                pressButton(w, IDOK);
        });
        ASSERT_TRUE(openMainDialog());
        SendMessageA(dlg_, WM_COMMAND, IDOK, 0);
        // The error must appear for the two bad files and must stay away when the user merely
        // cancels.
        EXPECT_EQ(answers.saw("Error: Unable to read license file."), !readable) << file << answers.describe();
        EXPECT_FALSE(box_.exists("Installed"));
        EXPECT_FALSE(quitPosted());
        // Each pass opens its own dialog for the newly loaded release. Clearing dlg_ keeps
        // TearDown from destroying the last one twice.
        DestroyWindow(dlg_);
        dlg_ = nullptr;
    }
}

TEST(LicenceText, RtfMustBeOneWholeGroup)
{
    // A text is whole when its group depth returns to zero at the last brace and only line ends
    // follow. The unclosed font table opens three groups and closes two, ending at depth one. The
    // last case stops on a backslash, where there is no next character to skip.
    struct Case {
        const char* text;
        bool whole;
    } cases[] = {
        {"{\\rtf1 Terms.}", true},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}Terms \\{ and \\}.}\r\n\r\n", true},
        {"{\\rtf1 Terms.", false},                          // never closed
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}Terms.}", false},   // the font table not closed
        {"{\\rtf1 Terms.}}", false},                        // closed twice
        {"{\\rtf1 Terms.} more", false},                    // text after the document
        {"{\\rtf1 Terms \\}", false},                       // an escaped brace closes nothing
        {"{\\rtf1 \\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWholeRtfGroup(c.text), c.whole) << c.text;
}

// A paragraph too long for the control to wrap in reasonable time is shown unwrapped,
// whole; ordinary paragraphs wrap to the control's width.
TEST(LicenceText, WrapsUnlessAParagraphIsTooLongToWrap)
{
    // The library registers the RichEdit20A class; without it CreateWindowExA below returns null.
    ASSERT_NE(LoadLibraryA("riched20.dll"), nullptr);
    std::string words;
    // The phrase has 21 characters, so 96 repeats make 2016: far wider than the control, yet short
    // enough to be wrapped.
    while (words.size() < 2000)
        words += "and use this program ";
    std::string tooLong;
    // Equality continues the loop, so the paragraph ends up longer than the limit and not just at
    // it.
    while (tooLong.size() <= kLicenseWrapLimit)
        tooLong += "on the computers ";
    struct Case {
        std::string text;
        bool wrapped;
    } cases[] = {{words + "\r\n" + words + "\r\n" + words, true},
                 {"{\\rtf1 " + words + "\\par " + words + "}", true},
                 {"Terms.\r\n" + tooLong, false},
                 {"{\\rtf1 Terms.\\par " + tooLong + "}", false}};
    for (const Case& c : cases) {
        // The window is a popup without WS_VISIBLE, so nothing appears on screen. Its width of 300
        // pixels is what the text must wrap to.
        HWND edit = CreateWindowExA(0, "RichEdit20A", "", WS_POPUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 300,
                                    200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
        showLicenseText(edit, c.text);
        LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
        // Both RTF texts contain one \par and so two paragraphs. In plain text the newlines are
        // counted: the first case has two, which gives three paragraphs.
        LRESULT paragraphs = c.text[0] == '{' ? 2 : std::count(c.text.begin(), c.text.end(), '\n') + 1;
        if (c.wrapped) {
            // The control counts displayed lines, so more lines than paragraphs means that
            // wrapping took place.
            EXPECT_GT(lines, paragraphs) << c.text.substr(0, 40);
        } else {
            EXPECT_EQ(lines, paragraphs) << c.text.substr(0, 40);
            // The line count alone would not reveal a paragraph that was cut off, so the length is
            // compared too.
            EXPECT_GE(GetWindowTextLengthA(edit), static_cast<int>(tooLong.size()) - 1) << "every character shown";
        }
        DestroyWindow(edit);
    }
}

TEST_F(InstallRun, AFailedCopyOffersToTryAgain)
{
    // The release lacks a file its list names.
    ASSERT_TRUE(load("", "missing.txt missing.txt 10 1\n"));
    // Yes comes first because it leaves the program running; the second pass presses Next again in
    // the same dialog and ends with No.
    for (int answer : {IDYES, IDNO}) {
        SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string& text) {
            // Tested before the captions: the retry question is itself titled "Note" and would
            // otherwise get OK, a button that does not answer it.
            if (text.find("try again") != std::string::npos)
                pressButton(w, answer);
            else if (text.find("already been installed") != std::string::npos)
                pressButton(w, IDYES);
            else if (caption == "Error" || caption == "Note")
                pressButton(w, IDOK);
        });
        if (!dlg_) {
            ASSERT_TRUE(openMainDialog());
        }
        SendMessageA(dlg_, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(answers.saw("Error: Cannot open file " + box_.path("missing.txt") + ".")) << answers.describe();
        EXPECT_TRUE(answers.saw("Note: Errors occurred during installation of Tool. Do you wish to try again?"));
        // Only No ends the program. The call also takes the quit message, so it is made once per
        // pass.
        EXPECT_EQ(quitPosted(), answer == IDNO);
        // What was copied before the failure stays.
        EXPECT_EQ(box_.read("Installed\\prog.exe"), program_);
        EXPECT_TRUE(IsWindowEnabled(dlg_));
        // The second run finds the first one's files.
        if (answer == IDNO) {
            EXPECT_TRUE(answers.saw("This application has already been installed in this directory."));
        }
    }
}

TEST_F(InstallRun, StopInTheProgressDialogAsksAndEndsTheRunAsAFailure)
{
    ASSERT_TRUE(load(""));
    // The order matters, because both passes install into the same folder. The stopped run must
    // leave no files, which could not be checked after the run that completes.
    for (int answer : {IDYES, IDNO}) {
        // Cancel in the progress dialog brings up the stop question, which gets this pass's
        // answer. If the run then fails, the offer to try again is declined, so both passes end
        // with a quit message.
        SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string& text) {
            if (caption == "Setup Progress")
                pressButton(w, IDCANCEL);
            else if (text.find("stop the installation now?") != std::string::npos)
                pressButton(w, answer);
            else if (text.find("try again") != std::string::npos)
                pressButton(w, IDNO);
            else
                pressButton(w, IDOK);
        });
        // The first pass posts a quit message but leaves the window standing, so the second pass
        // can use it again.
        if (!dlg_) {
            ASSERT_TRUE(openMainDialog());
        }
        SendMessageA(dlg_, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(answers.saw("Note: The installation is not complete")) << answers.describe();
        // Yes: the copy stops before the first file; No: it goes on to the end.
        EXPECT_EQ(answers.saw("Errors occurred during installation of Tool."), answer == IDYES) << answers.describe();
        EXPECT_EQ(answers.saw("The installation of Tool is complete."), answer == IDNO);
        EXPECT_EQ(box_.exists("Installed\\prog.exe"), answer == IDNO);
        EXPECT_EQ(box_.exists("Installed\\docs\\readme.txt"), answer == IDNO);
        EXPECT_TRUE(quitPosted());
        // No temporary file ("in" and six characters, no extension) is left.
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(box_.path("Installed\\in*").c_str(), &found);
        // The pattern also finds instinfo.dat, which is meant to be there; its dot tells it from a
        // temporary file. If nothing matches, the handle is invalid and the loop body does not
        // run.
        for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found))
            EXPECT_TRUE(strchr(found.cFileName, '.')) << found.cFileName;
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
}

TEST_F(InstallRun, TheDisksAreCheckedByTheirTitlesIgnoringCase)
{
    // The INF below spells this title "Tool Disk 2", so the check passes only if case is ignored.
    box_.write("disk2.inf", "[disk]\ntitle=tool DISK 2\n");
    ASSERT_TRUE(load("[disks]\nnumber=3\ndiskTitle1=Tool Disk 1\ndiskTitle2=Tool Disk 2\ndiskTitle3=Tool Disk 3",
                     "x.txt x.txt 1 3"));
    std::string prompt;
    SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
        if (caption == "Insert Disk")
            prompt = windowText(GetDlgItem(w, IDC_SETUP_DISK_PROMPT));
        pressButton(w, IDCANCEL);
    });
    // checkDisk counts from 0 while the INF counts from 1: the argument 1 looks for the second
    // disk, described by disk2.inf.
    EXPECT_TRUE(checkDisk(nullptr, 1));
    EXPECT_EQ(setupState.currentDisk, 1);
    EXPECT_TRUE(answers.seen().empty()) << answers.describe();

    // The folder has no file for the third disk, so the prompt appears and is cancelled. The
    // failed check must leave currentDisk at the last disk found.
    EXPECT_FALSE(checkDisk(nullptr, 2));
    EXPECT_EQ(prompt, "Insert the disk named \"Tool Disk 3\" into the drive.");
    EXPECT_EQ(setupState.currentDisk, 1);
}

TEST_F(InstallRun, AWrongDiskIsAskedForAgain)
{
    // Made before load(), since a new sandbox empties the installer state.
    SetupSandbox other;
    other.write("disk2.inf", "[disk]\ntitle=Tool Disk 2\n");
    ASSERT_TRUE(load("[disks]\nnumber=2\ndiskTitle1=Tool Disk 1\ndiskTitle2=Tool Disk 2", "x.txt x.txt 1 2"));
    // Counts the prompts. The first OK keeps the folder without disk 2 and leads to the wrong-disk
    // message; the second prompt is given the other folder.
    int inserts = 0;
    SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
        if (caption == "Insert Disk") {
            // First the same folder again, then the folder that holds disk 2.
            if (++inserts == 2)
                SetDlgItemTextA(w, IDC_SETUP_DISK_DIRECTORY, other.folder().c_str());
            pressButton(w, IDOK);
        } else {
            pressButton(w, IDOK);
        }
    });
    EXPECT_TRUE(checkDisk(nullptr, 1));
    EXPECT_EQ(inserts, 2);
    EXPECT_TRUE(
        answers.saw("This is the wrong disk. Click Cancel if you wish to stop the installation, or OK if you "
                    "want to insert Tool Disk 2."))
        << answers.describe();
    // The folder typed in the prompt becomes the setup directory, so later files are read from
    // there.
    EXPECT_EQ(setupState.setupDirectory, other.folder());
}

TEST_F(InstallRun, InstallMoreTakesOnlyAnotherReleasesSetup)
{
    // Made first: each sandbox starts from an empty installer state.
    SetupSandbox same, another, empty;
    // This folder has a setup program but carries the running release's own name, so it must be
    // refused.
    same.write("setup.exe", "MZ");
    same.write("setup.inf", "[main]\nappname=Tool\n");
    another.write("setup.exe", "MZ");
    another.write("setup.inf", "[main]\nappname=tool\n");   // another name: case counts
    ASSERT_TRUE(load("ChainNext=Install the expansion next?"));
    std::vector<std::string> folders = {empty.folder(), same.folder(), another.folder()};
    // Shared by both branches below: the dialog's first showing takes folder 0, and each refusal
    // moves on by one.
    size_t next = 0;
    std::string shown;
    SetupAnswerer answers([&](HWND w, const std::string& caption, const std::string&) {
        if (caption == "Install More?") {
            shown = windowText(GetDlgItem(w, IDC_SETUP_CHAIN_TEXT));
            SetDlgItemTextA(w, IDC_SETUP_CHAIN_DIRECTORY, folders[next++].c_str());
            pressButton(w, IDYES);
        } else {
            // Each refusal: the next folder, and Yes again.
            HWND dialog = GetWindow(w, GW_OWNER);
            // The owner is looked up before this press, because the message box may be gone
            // afterwards.
            pressButton(w, IDOK);
            if (next < folders.size()) {
                SetDlgItemTextA(dialog, IDC_SETUP_CHAIN_DIRECTORY, folders[next++].c_str());
                pressButton(dialog, IDYES);
            }
        }
    });
    // Trace: the empty folder gives the "No SETUP application" note, the one with the same name
    // gives the floppy note, and the third is accepted and ends the dialog.
    EXPECT_TRUE(installMoreDialog(nullptr));
    EXPECT_EQ(shown, "Install the expansion next?");
    EXPECT_TRUE(answers.saw("Note: No SETUP application can be found in the specified directory."))
        << answers.describe();
    EXPECT_TRUE(answers.saw("Note: If you're installing from floppy"));
    EXPECT_EQ(setupState.chainCommand, another.path("setup.exe"));

    SetupAnswerer no([](HWND w, const std::string&, const std::string&) { pressButton(w, IDNO); });
    EXPECT_FALSE(installMoreDialog(nullptr));
    // No must also clear the command stored by the earlier Yes, so that no old choice is left
    // behind.
    EXPECT_EQ(setupState.chainCommand, "");
}

TEST_F(InstallRun, DeleteFilesShowsThePromptAndTheList)
{
    ASSERT_TRUE(load("[Delete]\nPrompt=Old files are in the way.\nFiles=a.txt,b.txt"));
    std::string text;
    SetupAnswerer answers([&](HWND w, const std::string&, const std::string&) {
        text = windowText(GetDlgItem(w, IDC_SETUP_DELETE_TEXT));
        pressButton(w, IDNO);
    });
    EXPECT_EQ(deleteFilesDialog(nullptr), IDNO);
    // The prompt and the list are separated by a blank line, and the INF's "a.txt,b.txt" is shown
    // with a space after the comma. The breaks are CRLF, which a multiline edit control needs to
    // start a new line.
    EXPECT_EQ(text, "Old files are in the way.\r\n\r\nFiles to be deleted:\r\na.txt, b.txt");
}

TEST_F(InstallRun, OnlyAFileInsideTheInstallDirectoryIsShownAsDocument)
{
    ASSERT_TRUE(load(""));
    box_.write("Installed\\notes.txt", "notes");
    box_.write("outside.txt", "x");
    // This folder's name begins with the install directory's name, so a plain prefix comparison
    // would wrongly accept files in it.
    box_.write("Installed2\\notes.txt", "x");
    // Set by hand because no installation runs in this test.
    setupState.installDirectory = box_.path("Installed");
    EXPECT_TRUE(isDocumentInInstallDirectory(box_.path("Installed\\notes.txt")));
    EXPECT_FALSE(isDocumentInInstallDirectory(box_.path("Installed\\missing.txt")));
    EXPECT_FALSE(isDocumentInInstallDirectory(box_.path("outside.txt")));
    // The text begins with the install directory, but the path leads out of it. outside.txt
    // exists, so the refusal has to come from resolving the "..", not from a missing file.
    EXPECT_FALSE(isDocumentInInstallDirectory(box_.path("Installed\\..\\outside.txt")));
    EXPECT_FALSE(isDocumentInInstallDirectory(box_.path("Installed2\\notes.txt")));
    EXPECT_FALSE(isDocumentInInstallDirectory(box_.path("Installed")));
    // A bare program name gives no folder and must not be accepted as a document.
    EXPECT_FALSE(isDocumentInInstallDirectory("cmd.exe"));
}

}   // namespace
