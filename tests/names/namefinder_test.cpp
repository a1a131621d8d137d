/*
 * Works the name finder window through its own controls: names files and settings go into a
 * sandbox, the window is opened, rows are picked and buttons clicked, and the lists, clipboard and
 * settings are compared. A test window takes the place of the program's frame in appState, because
 * a closing finder is destroyed by way of the frame. Loading and closing both run through posted
 * messages, so they take effect only once messages are pumped. Answers to modal dialogs are queued
 * in a DialogSeam before the click or load that opens them.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

#include "names/namesfixtures.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/fileservices.h"
#include "services/random.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/names/namefinder.h"

namespace {

// The rules follow the names section. A rule named after a base and a primary attribute, such as
// "Elvish Male", appears in the secondary list under its base, "Elvish"; "Dwarf" has no such
// ending and appears as it is. The lower-case fira and gwen show that drawn names get a capital.
const char kElves[] =
    "@primary Male, Female\n"
    "@notes\n"
    "River folk.\n"
    "@endnotes\n"
    "@names\n"
    "@attr Male, Elf\n"
    "Aelar: a bard\n"
    "Beren\n"
    "@attr Female, Elf\n"
    "Cara\n"
    "@attr Female, Human\n"
    "Dana\n"
    "@endnames\n"
    "<Rule Names> = <Elvish Male> | <Elvish Female> | Dwarf;\n"
    "<Elvish Male> = Cade | Dorn;\n"
    "<Elvish Female> = fira | gwen;\n"
    "<Dwarf> = Grum | Hald;\n";

// Stands in for the frame: destroys a modeless dialog that ended itself.
LRESULT CALLBACK testFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kMsgEndModelessDialog) {
        destroyEndedDialog((HWND)lParam);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The data belongs to the clipboard, so it is copied before the clipboard is closed and is not
// freed. The two markers tell a clipboard without text from one that could not be opened.
std::string clipboardText()
{
    std::string text = "<empty>";
    if (!OpenClipboard(nullptr))
        return "<no clipboard>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Globals, because chooseFile is a plain function with no fixture to reach: a test sets chosenFile
// before the dialog and reads chosenFlags afterwards.
std::string chosenFile;
DWORD chosenFlags = 0;
// Answers as if the user had picked chosenFile and confirmed; no real file dialog appears.
BOOL chooseFile(OPENFILENAMEA* ofn, bool, DWORD*)
{
    chosenFlags = ofn->Flags;
    strcpy(ofn->lpstrFile, chosenFile.c_str());
    return TRUE;
}

struct NameFinderTest : testing::Test {
    SettingsSandbox sandbox;
    HWND frame = nullptr;
    HWND savedFrame = nullptr;

    void SetUp() override
    {
        // A fixed seed makes the drawn names and random picks the same in each run.
        seedRandom(5);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = testFrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "NameFinderTestFrame";
        // Fails from the second test on within one process, as the class is still registered; the
        // window is then made from that earlier registration, so the result is not checked.
        RegisterClassA(&wc);
        frame = CreateWindowA("NameFinderTestFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                              wc.hInstance, nullptr);
        savedFrame = appState.frameWindow;
        // Has to be in place before a finder opens, so that the message ending it reaches
        // testFrameProc.
        appState.frameWindow = frame;
    }
    // The order matters: closing posts a message to the frame, so it is pumped while the test
    // frame still exists and is still the one in appState. The hook is cleared so that a later
    // test does not get this one's file choice.
    void TearDown() override
    {
        closeNameFinder();
        pumpMessages();
        appState.frameWindow = savedFrame;
        DestroyWindow(frame);
        fileDialogHook = nullptr;
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        sandbox.folder().write(name, bytes);
        return sandbox.folder().file(name);
    }
    // The finder reads the settings when it loads, so call this before open().
    void setSetting(const char* name, const std::string& value)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, mainSettingsSection, name, value.c_str());
        closeSettingsKey(key);
    }
    // The "<unset>" default tells a value that was never written from one stored as empty, a
    // difference the options tests depend on.
    std::string setting(const char* name)
    {
        HKEY key = openSettingsKey();
        char text[300];
        readSettingString(key, mainSettingsSection, name, "<unset>", text, sizeof text);
        closeSettingsKey(key);
        return text;
    }
    // Without the pumping the window would exist but its lists would still be empty.
    HWND open(HWND target = nullptr)
    {
        showNameFinder(target);
        pumpMessages();   // the load posted to itself
        return nameFinderWindow();
    }
    HWND list(int id) { return findControl(nameFinderWindow(), id); }
    // Compares exactly, case included. A missing row is recorded as a failure here, so the test's
    // output names the text and the list.
    int rowOf(int id, const std::string& text)
    {
        std::vector<std::string> rows = listRows(list(id));
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i] == text)
                return (int)i;
        ADD_FAILURE() << text << " is not in list " << id;
        return -1;
    }
    // Picks add up: a second one in the same list leaves the first selected, until the Clear
    // button drops them.
    void pick(int id, const std::string& text) { pickListRow(list(id), rowOf(id, text)); }
    std::vector<std::string> find()
    {
        clickButton(nameFinderWindow(), IDOK);
        return listRows(list(IDC_NAMES_LIST));
    }
    // Gives -1 when no row is selected.
    int selectedName() { return (int)SendMessageA(list(IDC_NAMES_LIST), LB_GETCURSEL, 0, 0); }
};

TEST_F(NameFinderTest, RuleBaseNamesJoinTheSecondaryListAndDrawByTheChosenAttributes)
{
    write("elves.names", kElves);
    HWND finder = open();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(listRows(list(IDC_NAMES_PRIMARY)), (std::vector<std::string>{"Female", "Male"}));
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Dwarf", "Elf", "Elvish", "Human"}));
    // With no attribute picked there is nothing to search for, and with no results there is
    // nothing to copy.
    EXPECT_FALSE(isEnabled(finder, IDOK));
    EXPECT_FALSE(isEnabled(finder, IDC_NAMES_COPY));

    // A base name and a primary attribute: that rule only, and no database search.
    pick(IDC_NAMES_SECONDARY, "Elvish");
    pick(IDC_NAMES_PRIMARY, "Female");
    EXPECT_TRUE(isEnabled(finder, IDOK));
    // Both alternatives of <Elvish Female>, each listed once and with a capital. Cara is Female
    // too but comes from the database, which is not asked here.
    EXPECT_EQ(find(), (std::vector<std::string>{"Fira", "Gwen"}));
    EXPECT_EQ(controlText(finder, IDC_NAMES_STATUS), "Found 2 name(s)");
    // A search selects its first row, so Copy can be used at once.
    EXPECT_EQ(selectedName(), 0);
    EXPECT_TRUE(isEnabled(finder, IDC_NAMES_COPY));

    // The base name alone: each primary attribute's rule.
    clickButton(finder, IDC_NAMES_CLEAR);
    EXPECT_TRUE(listRows(list(IDC_NAMES_LIST)).empty());
    pick(IDC_NAMES_SECONDARY, "Elvish");
    EXPECT_EQ(find(), (std::vector<std::string>{"Cade", "Dorn", "Fira", "Gwen"}));

    // With a secondary attribute too, the database is searched as well.
    pick(IDC_NAMES_SECONDARY, "Elf");
    // Elf adds Aelar, Beren and Cara from the database to the four Elvish names. Dana is Human,
    // and the Dwarf rule was not picked.
    EXPECT_EQ(find(), (std::vector<std::string>{"Aelar", "Beren", "Cade", "Cara", "Dorn", "Fira", "Gwen"}));
}

TEST_F(NameFinderTest, WithoutSettingsEveryTextNamesFileOfTheSourceDirectoryLoads)
{
    write("a.names", "@names\nAnna, Alpha\n");
    write("b.names", "@names\nBob, Beta\n");
    // A sound binary file that loads when a setting names it, as the next test shows. Here Gamma
    // must stay out of the list, because only text names files are gathered from the directory.
    BinaryNamesFile binary;
    binary.records = {"Gamma"};
    binary.nameBlock = BinaryNamesFile::entry("Gil", "\x01", "") + '\0';
    write("c.nam", binary.bytes());
    open();
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(NameFinderTest, TheNameFileSettingsEndAtTheFirstEmptyOne)
{
    write("a.names", "@names\nAnna, Alpha\n");
    write("b.names", "@names\nBob, Beta\n");
    BinaryNamesFile binary;
    binary.records = {"Gamma"};
    binary.nameBlock = BinaryNamesFile::entry("Gil", "\x01", "") + '\0';
    setSetting("NameFile", write("c.nam", binary.bytes()));
    setSetting("NameFile1", sandbox.folder().file("a.names"));
    // NameFile2 is left out, so the list ends after NameFile1 and this file is not reached. It
    // does lie in the source directory, but that is not searched once a setting names a file; Beta
    // must therefore be missing.
    setSetting("NameFile3", sandbox.folder().file("b.names"));
    open();
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Alpha", "Gamma"}));
    pick(IDC_NAMES_SECONDARY, "Gamma");
    EXPECT_EQ(find(), (std::vector<std::string>{"Gil"}));
}

TEST_F(NameFinderTest, AFileThatFailsIsReportedAndTheOthersStillLoad)
{
    setSetting("NameFile", sandbox.folder().file("gone.names"));
    setSetting("NameFile1", write("a.names", "@names\nAnna, Alpha\n"));
    // Set up before open(), as the load and its message happen inside it.
    DialogSeam seam;
    seam.expectMessage("Unable to open random name file").press(IDOK);
    open();
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Alpha"}));
    // A file that cannot be read keeps its place in the settings, so it is tried again another
    // time.
    EXPECT_EQ(setting("NameFile"), sandbox.folder().file("gone.names"));
}

TEST_F(NameFinderTest, RandomPicksTheOnlyNameOrAnotherThanTheSelectedOne)
{
    write("elves.names", kElves);
    HWND finder = open();
    pick(IDC_NAMES_SECONDARY, "Human");
    // No search was made before, so Random has to fill the list itself.
    clickButton(finder, IDC_NAMES_RANDOM);
    EXPECT_EQ(listRows(list(IDC_NAMES_LIST)), (std::vector<std::string>{"Dana"}));
    EXPECT_EQ(selectedName(), 0);

    clickButton(finder, IDC_NAMES_CLEAR);
    pick(IDC_NAMES_PRIMARY, "Female");
    clickButton(finder, IDC_NAMES_RANDOM);
    std::vector<std::string> names = listRows(list(IDC_NAMES_LIST));
    // Cara and Dana are the Female entries of the database, Fira and Gwen come from the Elvish
    // Female rule. Grum and Hald are there too because the Dwarf rule is tied to no primary
    // attribute; the Male names stay out.
    EXPECT_EQ(names, (std::vector<std::string>{"Cara", "Dana", "Fira", "Grum", "Gwen", "Hald"}));
    for (int round = 0; round < 30; round++) {
        int before = selectedName();
        // With no row selected the comparison below would pass without showing anything.
        ASSERT_GE(before, 0);
        clickButton(finder, IDC_NAMES_RANDOM);
        // Among six names, a pick that could repeat the selected one would get through 30 rounds
        // unnoticed with a chance of (5/6)^30, under one percent.
        EXPECT_NE(selectedName(), before);
        // The selection did not change: the same names, not searched again.
        EXPECT_EQ(listRows(list(IDC_NAMES_LIST)), names);
    }
}

TEST_F(NameFinderTest, CopyAndCopyAllPutTheNamesOnTheClipboard)
{
    // Held for the whole test, as the clipboard is shared with every other program of the session.
    ClipboardLock lock;
    write("elves.names", kElves);
    HWND finder = open();
    pick(IDC_NAMES_SECONDARY, "Elf");
    EXPECT_EQ(find(), (std::vector<std::string>{"Aelar", "Beren", "Cara"}));
    clickButton(finder, IDC_NAMES_COPY_ALL);
    // Names are separated by line breaks, with none after the last.
    EXPECT_EQ(clipboardText(), "Aelar\r\nBeren\r\nCara");
    // LB_SETCURSEL sends no selection notification, so this also shows that Copy looks up the
    // selected row when it is clicked.
    SendMessageA(list(IDC_NAMES_LIST), LB_SETCURSEL, 1, 0);
    clickButton(finder, IDC_NAMES_COPY);
    EXPECT_EQ(clipboardText(), "Beren");
}

TEST_F(NameFinderTest, PastePastesIntoALiveTargetOnly)
{
    ClipboardLock lock;
    write("elves.names", kElves);
    HWND edit = CreateWindowA("EDIT", "", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    HWND finder = open(edit);
    pick(IDC_NAMES_SECONDARY, "Elf");
    find();
    EXPECT_TRUE(isEnabled(finder, IDC_NAMES_PASTE));
    SendMessageA(list(IDC_NAMES_LIST), LB_SETCURSEL, 2, 0);
    clickButton(finder, IDC_NAMES_PASTE);
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Cara");

    // The finder still holds the handle of this window, so Paste has to check it at the click
    // rather than rely on what was true when it opened.
    DestroyWindow(edit);
    SendMessageA(list(IDC_NAMES_LIST), LB_SETCURSEL, 0, 0);
    clickButton(finder, IDC_NAMES_PASTE);   // the target is gone: only copied
    EXPECT_EQ(clipboardText(), "Aelar");

    // Opened again from a window without a target.
    showNameFinder(nullptr);
    // Showing the finder again reuses the open window and replaces its target, here with none. The
    // names found stay, so Copy remains usable.
    EXPECT_EQ(nameFinderWindow(), finder);
    EXPECT_FALSE(isEnabled(finder, IDC_NAMES_PASTE));
    EXPECT_TRUE(isEnabled(finder, IDC_NAMES_COPY));
}

TEST_F(NameFinderTest, OnlyWindowsOfThisProgramArePasteTargets)
{
    HWND edit = CreateWindowA("EDIT", "", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(isPasteTargetWindow(edit));
    DestroyWindow(edit);
    EXPECT_FALSE(isPasteTargetWindow(edit));
    EXPECT_FALSE(isPasteTargetWindow(nullptr));
    // The shell's window belongs to another process. Where no shell is running this is null and
    // repeats the line above.
    EXPECT_FALSE(isPasteTargetWindow(GetShellWindow()));
    // Windows that are no sheet or notes window give no target.
    EXPECT_EQ(nameFinderPasteTarget(frame), nullptr);
}

TEST_F(NameFinderTest, InformationShowsTheNameItsAttributesAndNote)
{
    write("elves.names", kElves);
    HWND finder = open();
    pick(IDC_NAMES_SECONDARY, "Elvish");
    // Both are picked so that the list holds names from the database as well as from rules; the
    // two are described differently.
    pick(IDC_NAMES_SECONDARY, "Elf");
    std::vector<std::string> names = find();
    DialogSeam seam;
    std::string shown;
    // The text is copied while the dialog is open, since its controls are gone by the time the
    // click returns.
    seam.expect("NamesInfo").inspect([&](HWND dlg) { shown = controlText(dlg, IDC_NAMESINFO_TEXT); }).press(IDOK);
    SendMessageA(list(IDC_NAMES_LIST), LB_SETCURSEL, 0, 0);
    clickButton(finder, IDC_NAMES_INFO);
    // A database name shows its attributes in their stored order, then its note with the blank
    // that followed the ':'.
    EXPECT_EQ(shown, "Name: Aelar\r\nMale, Elf\r\n a bard");

    seam.expect("NamesInfo").inspect([&](HWND dlg) { shown = controlText(dlg, IDC_NAMESINFO_TEXT); }).press(IDOK);
    SendMessageA(list(IDC_NAMES_LIST), LB_SETCURSEL, (WPARAM)rowOf(IDC_NAMES_LIST, "Fira"), 0);
    // The notification a real double click would send; it must open the same dialog as the button.
    SendMessageA(finder, WM_COMMAND, MAKEWPARAM(IDC_NAMES_LIST, LBN_DBLCLK), (LPARAM)list(IDC_NAMES_LIST));
    // A drawn name has no entry, so the rule it came from stands in place of attributes, and there
    // is no note.
    EXPECT_EQ(shown, "Name: Fira\r\nElvish Female");
}

TEST_F(NameFinderTest, NotesShowEveryFilesNotes)
{
    write("elves.names", kElves);
    HWND finder = open();
    EXPECT_TRUE(isEnabled(finder, IDC_NAMES_NOTES));
    DialogSeam seam;
    std::string shown;
    seam.expect("NamesNotesDlg").inspect([&](HWND dlg) { shown = controlText(dlg, IDC_NAMESNOTES_TEXT); }).press(IDOK);
    clickButton(finder, IDC_NAMES_NOTES);
    EXPECT_EQ(shown, "elves.names:\r\nRiver folk.\r\n");
}

TEST_F(NameFinderTest, OptionsWithAnEmptyListWriteEmptyNameFilesAndReadTheCount)
{
    write("a.names", "@names\nAnna, Alpha\n");
    setSetting("NameFile", write("b.names", "@names\nBob, Beta\n"));
    HWND finder = open();
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Beta"}));
    DialogSeam seam;
    // The count reads 100 while none is stored. "lots" is no number and is stored as 0.
    seam.expect("NamesOptions")
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_NAMESOPT_COUNT), "100"); })
        .press(IDC_NAMESOPT_REMOVE_ALL)
        .setText(IDC_NAMESOPT_COUNT, "lots")
        .press(IDOK);
    clickButton(finder, IDC_NAMES_OPTIONS);
    // Stored as empty, not removed, or "<unset>" would come back. An empty first file means that
    // no file is chosen.
    EXPECT_EQ(setting("NameFile"), "");
    EXPECT_EQ(setting("NameFile1"), "");
    EXPECT_EQ(setting("NumberRandomNames"), "0");
    // Loaded again: every names file of the source directory.
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(NameFinderTest, OptionsAddAChosenFileAfterTheSelectedOne)
{
    std::string a = write("a.names", "@names\nAnna, Alpha\n");
    std::string b = write("b.names", "@names\nBob, Beta\n");
    chosenFile = write("z.names", "@names\nZed, Zeta\n");
    setSetting("NameFile", a);
    setSetting("NameFile1", b);
    fileDialogHook = chooseFile;
    HWND finder = open();
    DialogSeam seam;
    // Row 0 is a.names, so the new file goes between it and b.names, which moves from NameFile1 to
    // NameFile2.
    seam.expect("NamesOptions").selectList(IDC_NAMESOPT_FILES, 0).press(IDC_NAMESOPT_ADD).press(IDOK);
    clickButton(finder, IDC_NAMES_OPTIONS);
    // Help, no change of directory, path and file must exist.
    EXPECT_EQ(chosenFlags & 0x1818u, 0x1818u);
    EXPECT_EQ(setting("NameFile"), a);
    EXPECT_EQ(setting("NameFile1"), chosenFile);
    EXPECT_EQ(setting("NameFile2"), b);
    // The empty value after the last file ends the list when the settings are read.
    EXPECT_EQ(setting("NameFile3"), "");
    EXPECT_EQ(listRows(list(IDC_NAMES_SECONDARY)), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));

    // The same file again is not added; Cancel changes nothing.
    seam.expect("NamesOptions").press(IDC_NAMESOPT_ADD).press(IDC_NAMESOPT_REMOVE).press(IDCANCEL);
    clickButton(finder, IDC_NAMES_OPTIONS);
    EXPECT_EQ(setting("NameFile1"), chosenFile);
}

TEST_F(NameFinderTest, CloseEndsTheWindowThroughTheFrame)
{
    write("elves.names", kElves);
    HWND finder = open();
    clickButton(finder, IDCANCEL);
    // The click only asks for the end; the window is destroyed when the frame handles the posted
    // message.
    pumpMessages();
    EXPECT_FALSE(IsWindow(finder));
    EXPECT_EQ(nameFinderWindow(), nullptr);
    // Works only if the finder has forgotten its old handle; otherwise it would take the destroyed
    // window for an open one.
    EXPECT_NE(open(), nullptr);
}

}   // namespace
