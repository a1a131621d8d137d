/*
 * Tests of the information property sheet of a tabbed data sheet, opened by its menu command on a
 * fixture copied to the sandbox. The sheet is modal, so info() returns only when it has closed:
 * each test queues the whole dialogue in a DialogSeam first, copies what the pages show into
 * locals from inspect callbacks, and checks them afterwards. Browse dialogs go to answerFile,
 * which serves fileAnswers and records filePresets. OK carries the pages' contents into the
 * document, while Cancel must leave it as it was.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "sheetfixture.h"
#include "support/dialogseam.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

// The answer changes with the selected tab, so the handle is fetched again in each inspect
// callback.
HWND currentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

std::vector<std::string> listEntries(HWND page, int id)
{
    std::vector<std::string> out;
    HWND list = GetDlgItem(page, id);
    for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
        // LB_GETTEXT is not told the size of the buffer, so the entries used here must stay below
        // 300 characters.
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

// Sends the notification a button gives its page. A dialog opened by the button is finished when
// this returns.
void click(HWND page, int id)
{
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

// The file dialogs of the pages answer with these paths in turn, and note what they were
// given.
std::vector<std::string> fileAnswers;
// Both lists outlive a single test, so SetUp empties them.
std::vector<std::string> filePresets;

BOOL answerFile(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    // Noted first, because the answer is written over the preset in the same buffer.
    filePresets.push_back(ofn->lpstrFile);
    // With no answers left the dialog counts as cancelled: FALSE, and an error of 0.
    if (fileAnswers.empty())
        return FALSE;
    // The copy is cut to the caller's buffer and always terminated.
    lstrcpynA(ofn->lpstrFile, fileAnswers.front().c_str(), (int)ofn->nMaxFile);
    fileAnswers.erase(fileAnswers.begin());
    return TRUE;
}

class TabbedInfo : public SheetFixture {
protected:
    void SetUp() override
    {
        // Taken before anything is opened, so that it is the folder the test program was started
        // with.
        GetCurrentDirectoryA(sizeof savedFolder_, savedFolder_);
        SheetFixture::SetUp();
        path = sandbox.folder().file("stores.mds");
        sandbox.folder().write("stores.mds", readWholeFile(fixturePath("tabbed", "stores.mds")));
        editor = tabbedEditorOf(open(path));
        ASSERT_NE(editor, nullptr);
        // The hook is replaced only after the sheet is open, and the former one is kept so that
        // TearDown can put it back.
        savedHook_ = fileDialogHook;
        fileDialogHook = answerFile;
        fileAnswers.clear();
        filePresets.clear();
    }
    // The current folder is changed back before the base class cleans up, because Windows does not
    // remove a folder that is a process's current one.
    void TearDown() override
    {
        fileDialogHook = savedHook_;
        // An open dialog enters the chosen file's folder; the program keeps it on closing.
        SetCurrentDirectoryA(savedFolder_);
        SheetFixture::TearDown();
    }
    void info()
    {
        SendMessageA(editor->window, WM_COMMAND, IDM_MDS_INFO, 0);
        pumpMessages();
    }
    std::string path;
    TabbedEditor* editor = nullptr;
    FileDialogHook savedHook_ = nullptr;
    char savedFolder_[MAX_PATH] = "";
};

TEST_F(TabbedInfo, TheSixPagesShowTheHeaderAndANewLevelIsSaved)
{
    std::vector<std::string> tabs;
    std::string level, title, system;
    DialogSeam seam;
    seam.expectPropertySheet("stores.mds")
        .inspect([&](HWND sheet) {
            HWND tab = (HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0);
            for (int i = 0; i < (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0); i++) {
                char text[60] = "";
                TCITEMA item = {};
                item.mask = TCIF_TEXT;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                SendMessageA(tab, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
                tabs.push_back(text);
            }
            HWND page = currentPage(sheet);
            level = controlText(page, IDC_MDSINFO_LEVEL);
            title = controlText(page, IDC_MDSINFO_TITLE);
            system = controlText(page, IDC_MDSINFO_GAME_SYSTEM);
        })
        .setText(IDC_MDSINFO_LEVEL, "3")
        .press(IDOK);
    info();
    EXPECT_EQ(tabs, (std::vector<std::string>{"Basic", "Includes", "Defines", "Data Sheets", "Local Macros",
                                              "Window Names"}));
    EXPECT_EQ(level, "2");
    EXPECT_EQ(title, "Dock stores");
    EXPECT_EQ(system, "Glasswater");
    EXPECT_EQ(editor->document.level, 3);
    EXPECT_TRUE(editor->modified);
    // Looked up after the sheet has closed: the call must be linked to a macro of the newly read
    // set, not left without one.
    auto* stores = static_cast<MdsFolder*>(editor->document.elements[0]);
    EXPECT_NE(static_cast<MdsMacroCall*>(stores->children[2])->macro, nullptr) << "the local macros are read again";
    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("level 3"), std::string::npos);
}

TEST_F(TabbedInfo, ALevelThatIsNoNumberKeepsThePageAndCancelChangesNothing)
{
    DialogSeam seam;
    // The first OK is refused and the sheet stays open, so the Cancel after it is still needed to
    // close it.
    seam.expectPropertySheet("stores.mds").setText(IDC_MDSINFO_LEVEL, "two").press(IDOK).press(IDCANCEL);
    seam.expectMessage("Enter a number for the level.").press(IDOK);
    info();
    // Nothing left over means that the message appeared and that each scripted step was used.
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(editor->document.level, 2);
    EXPECT_FALSE(editor->modified);
}

TEST_F(TabbedInfo, TheLogoOfTheSourceDirectoryIsKeptRelativeAndALongPresetIsLeftOut)
{
    // The first path lies below the source directory and is shown without that prefix; the second
    // lies elsewhere and stays whole.
    fileAnswers = {sourceDirectory + "\\Glasswater\\anchor.bmp", "D:\\pictures\\anchor.bmp"};
    std::vector<std::string> logos;
    DialogSeam seam;
    seam.expectPropertySheet("stores.mds")
        .inspect([&](HWND sheet) {
            HWND page = currentPage(sheet);
            click(page, IDC_MDSINFO_BROWSE);
            logos.push_back(controlText(page, IDC_MDSINFO_LOGO));
            click(page, IDC_MDSINFO_BROWSE);
            logos.push_back(controlText(page, IDC_MDSINFO_LOGO));
            // 300 characters are more than MAX_PATH, which is 260.
            SetDlgItemTextA(page, IDC_MDSINFO_LOGO, std::string(300, 'x').c_str());
            click(page, IDC_MDSINFO_BROWSE);   // Cancel
        })
        .press(IDCANCEL);
    info();
    EXPECT_EQ(logos, (std::vector<std::string>{"Glasswater\\anchor.bmp", "D:\\pictures\\anchor.bmp"}));
    // The cancelled browse is recorded as well, hence three presets for two answers.
    ASSERT_EQ(filePresets.size(), 3u);
    // The relative logo on the page is joined to the source directory again before the dialog gets
    // it.
    EXPECT_EQ(filePresets[1], sourceDirectory + "\\Glasswater\\anchor.bmp");
    EXPECT_EQ(filePresets[2], "") << "beyond a path's length nothing is preset";
}

TEST_F(TabbedInfo, IncludesRefuseANameTheyHoldInAnyCase)
{
    // Only the file name is kept, so the second path clashes with the first although its folder
    // differs.
    fileAnswers = {"C:\\stuff\\rigging.inc", "C:\\other\\RIGGING.INC", "C:\\stuff\\Rigging.inc"};
    std::vector<std::string> entries;
    DialogSeam seam;
    seam.expectPropertySheet("stores.mds")
        .selectTab(1)
        .inspect([&](HWND sheet) {
            HWND page = currentPage(sheet);
            click(page, IDC_MDSLIST_ADD);
            click(page, IDC_MDSLIST_ADD);    // refused
            // An entry being edited is not compared with itself, otherwise this change of case
            // would be refused like the Add before it.
            click(page, IDC_MDSLIST_EDIT);   // the same name in another case: taken
            entries = listEntries(page, IDC_MDSLIST_LIST);
        })
        .press(IDCANCEL);
    seam.expectMessage("The entry 'RIGGING.INC' is already present.").press(IDOK);
    info();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(entries, (std::vector<std::string>{"Rigging.inc"}));
    EXPECT_TRUE(editor->document.includes.empty()) << "cancelled";
}

TEST_F(TabbedInfo, DefinesMustBeLettersAndDigitsAndDeletingTakesTheSelectedOne)
{
    std::vector<std::string> entries;
    DialogSeam seam;
    seam.expectPropertySheet("stores.mds")
        .selectTab(2)
        .press(IDC_MDSLIST_ADD)
        .press(IDC_MDSLIST_ADD)
        .selectTab(0)
        .selectTab(2)   // sorted again on coming back
        .inspect([&](HWND sheet) {
            HWND page = currentPage(sheet);
            // After the return to the page the list is in order, Crew2 at 0 and Tide at 1, so
            // deleting index 0 leaves Tide.
            SendDlgItemMessageA(page, IDC_MDSLIST_LIST, LB_SETCURSEL, 0, 0);
            click(page, IDC_MDSLIST_DELETE);
            entries = listEntries(page, IDC_MDSLIST_LIST);
        })
        .press(IDOK);
    // One dialog stays open through three refusals, for a leading digit, an underscore and an
    // empty name, and closes on the fourth OK. The messages are queued between it and the dialog
    // of the second Add, in the order they appear.
    seam.expect("MacroDefine")
        .setText(IDC_MACRODEFINE_NAME, "1a")
        .press(IDOK)
        .setText(IDC_MACRODEFINE_NAME, "a_b")
        .press(IDOK)
        .setText(IDC_MACRODEFINE_NAME, "")
        .press(IDOK)
        .setText(IDC_MACRODEFINE_NAME, "Tide")
        .setText(IDC_MACRODEFINE_VALUE, "high")
        .press(IDOK);
    seam.expectMessage("Define names must start with a letter.").press(IDOK);
    seam.expectMessage("Only letters and numbers are allowed in define names.").press(IDOK);
    seam.expectMessage("The name for a define must not be empty.").press(IDOK);
    seam.expect("MacroDefine").setText(IDC_MACRODEFINE_NAME, "Crew2").setText(IDC_MACRODEFINE_VALUE, "5").press(IDOK);
    info();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(entries, (std::vector<std::string>{"Tide = high"})) << "Crew2 sorted first, and deleted";
    // The deletion was made on the page and reaches the document with OK.
    ASSERT_EQ(editor->document.defines.size(), 1u);
    EXPECT_EQ(editor->document.defines[0].name, "Tide");
    EXPECT_EQ(editor->document.defines[0].value, "high");
}

TEST_F(TabbedInfo, WindowNamesAreOnePerNameInAnyCaseAndTabTypesATabInTheMacros)
{
    std::string macros;
    DialogSeam seam;
    seam.expectPropertySheet("stores.mds")
        .selectTab(4)
        .inspect([&](HWND sheet) {
            HWND edit = GetDlgItem(currentPage(sheet), IDC_MDSMACROS_TEXT);
            // The caret goes to the very start, so the tab must come before the first macro.
            SendMessageA(edit, EM_SETSEL, 0, 0);
            // A real key press brings both messages, and together they may insert only one tab.
            SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
            SendMessageA(edit, WM_CHAR, '\t', 0);
            // Room for two characters and the terminator: the tab and the character after it.
            char text[3] = "";
            GetWindowTextA(edit, text, sizeof text);
            macros = text;
        })
        .selectTab(5)
        .setText(IDC_WINDNAMES_NAME, "Deck")
        .press(IDC_WINDNAMES_ADD)
        .setText(IDC_WINDNAMES_NAME, "DECK")
        .press(IDC_WINDNAMES_ADD)
        .setText(IDC_WINDNAMES_NAME, "Hold")
        .press(IDC_WINDNAMES_ADD)
        .press(IDOK);
    info();
    EXPECT_EQ(macros, "\t$") << "one tab, before the first macro";
    EXPECT_EQ(editor->document.windowNames, (std::vector<std::string>{"Deck", "Hold"}));
    EXPECT_EQ(editor->document.localMacros.substr(0, 2), "\t$");
}

}   // namespace
