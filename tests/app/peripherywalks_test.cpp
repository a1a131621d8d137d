// Walks through the program's periphery, driven as a user drives it and checked at each
// step: a data sheet made in the tabbed editor, loaded, and an item of it chosen into a
// character; a group of three characters made in the group window, saved through an HTML
// filter into one file and printed through a filter; a print template made from File New
// and a character printed through it from its sheet. The file dialogs and the
// Print dialog are answered through their hooks, every other dialog through the seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "items/selectitemwindow.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/mdselements.h"
#include "model/printtemplate.h"
#include "resources/resource.h"
#include "sampleinstall.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "support/windowdriver.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/frame.h"
#include "windows/frame/startup.h"
#include "windows/frame/throttle.h"
#include "windows/groups/groupwindow.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templatemouse.h"

namespace {

// What the next file dialogs answer, in turn: a path, or for a dialog that takes several
// files the folder followed by the names, each ended by a NUL. None left: the user
// cancels. The titles the dialogs showed are kept.
struct FileAnswer {
    std::string file;
    WORD offset = 0;   // where the (first) name begins
};
std::deque<FileAnswer> fileAnswers;
std::vector<std::string> fileTitles;

BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    fileTitles.push_back(ofn->lpstrTitle ? ofn->lpstrTitle : "");
    if (fileAnswers.empty())
        return FALSE;
    FileAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (answer.file.size() + 2 > ofn->nMaxFile)
        return FALSE;
    memset(ofn->lpstrFile, 0, ofn->nMaxFile);
    memcpy(ofn->lpstrFile, answer.file.data(), answer.file.size());
    ofn->nFileOffset = answer.offset ? answer.offset : (WORD)(answer.file.find_last_of('\\') + 1);
    ofn->nFilterIndex = 1;
    return TRUE;
}

FileAnswer oneFile(const std::string& path) { return FileAnswer{path, 0}; }
FileAnswer severalFiles(const std::string& folder, const std::vector<std::string>& names)
{
    FileAnswer answer{folder + '\0', (WORD)(folder.size() + 1)};
    for (const std::string& name : names)
        answer.file += name + '\0';
    return answer;
}

std::string titleOf(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The names an item list box shows, in order.
std::vector<std::string> itemNames(HWND listBox)
{
    std::vector<std::string> names;
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
        names.push_back(item && item->name ? item->name : "?");
    }
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// The running program installed with the sample game system in a folder of the test's
// own, so that what the user saves into the game system's folder goes with the test.
class PeripheryWalks : public testing::Test {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        savedPrefs = appPreferences;
        // The file dialogs move the current folder into the sandbox, which goes with the
        // test.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        savedFileHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        fileAnswers.clear();
        fileTitles.clear();
        installSampleGameSystem(install);
        printerInstalled = useTestPrinter();
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        appState.applicationActive = 1;
        throttleState = ThrottleState();
    }
    void TearDown() override
    {
        closeSelectItemWindow();
        // The game systems outlive the frame: what a walk loaded goes again.
        unloadDataSheet("Glasswater", "dock.mds");
        if (appState.frameWindow && IsWindow(appState.frameWindow)) {
            DialogSeam quiet;   // nothing is saved at the end of a walk
            for (HWND child = GetWindow(appState.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (GroupWindow* group = getGroupWindow(child))
                    group->setModified(false);
        }
        closeProgram();
        throttleState = ThrottleState();
        printDialogHook = nullptr;
        fileDialogHook = savedFileHook;
        appPreferences = savedPrefs;
        SetCurrentDirectoryA(savedDirectory);
    }
    // A menu command as the frame receives it when the user picks it.
    void menu(UINT id)
    {
        SendMessageA(frame, WM_COMMAND, id, 0);
        pumpMessages();
    }
    // A copy of a sample character in the sandbox under that name, its own name and barge
    // changed when given.
    std::string character(const char* sample, const char* name, const char* newName = nullptr,
                          const char* barge = nullptr)
    {
        std::string text = readWholeFile(sampleFolder() + "\\Glasswater\\" + sample);
        auto replace = [&](const std::string& from, const char* to) {
            for (size_t at = text.find(from); to && at != std::string::npos; at = text.find(from, at + strlen(to)))
                text.replace(at, from.size(), to);
        };
        replace("Wren Tallow", newName);
        replace("Heron's Rest", barge);
        sandbox.folder().write(name, text);
        return sandbox.folder().file(name);
    }
    // Opens the file from File Open; the sheet of the window it opened in.
    Sheet* openSheet(const std::string& path)
    {
        fileAnswers.push_back(oneFile(path));
        menu(IDM_FILE_OPEN);
        sheet = getWindowSheet(activeMdiChild());
        return sheet;
    }
    std::string value(const char* expression)
    {
        ExprValue result{};
        if (parseExp(sheet->symbols, expression, &result) != 0)
            return "<error>";
        std::string text;
        formatValueString(result, text);
        freeValue(result);
        return text;
    }
    // Picks the row of that text in a dialog's list box.
    static void pickRow(HWND dlg, int id, const char* text)
    {
        HWND rows = GetDlgItem(dlg, id);
        int at = (int)SendMessageA(rows, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
        ASSERT_GE(at, 0) << text;
        pickListRow(rows, at);
    }

    SettingsSandbox sandbox;
    TempFolder install;
    AppPreferences savedPrefs;
    FileDialogHook savedFileHook = nullptr;
    char savedDirectory[MAX_PATH] = "";
    bool printerInstalled = false;
    HWND frame = nullptr;
    Sheet* sheet = nullptr;
};

// The tabbed editor ------------------------------------------------------------------

class DataSheetWalk : public PeripheryWalks {
protected:
    void select(MdsFolder* folder)
    {
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
        pumpMessages();
        SetFocus(editor->list);
    }
    MdsFolder* topFolder(const char* name)
    {
        for (MdsElement* element : editor->document.elements)
            if (element->isFolder() && static_cast<MdsFolder*>(element)->name == name)
                return static_cast<MdsFolder*>(element);
        return nullptr;
    }
    HWND cell()
    {
        pumpMessages();
        return editor->cellEditor;
    }
    // A key pressed in the open cell editor.
    void press(WPARAM key)
    {
        HWND target = cell();
        ASSERT_NE(target, nullptr);
        SendMessageA(target, WM_KEYDOWN, key, 0);
        SendMessageA(target, WM_KEYUP, key, 0);
        pumpMessages();
    }
    // Types the text over the cell and goes on to the next with Tab (Enter for the last).
    void enterCell(const char* text, WPARAM key = VK_TAB)
    {
        ASSERT_NE(cell(), nullptr) << text;
        SetWindowTextA(cell(), text);
        press(key);
    }

    TabbedEditor* editor = nullptr;
};

TEST_F(DataSheetWalk, ADataSheetMadeInTheTabbedEditorIsLoadedAndItsItemChosenIntoACharacter)
{
    GameSystem* gs = nullptr;
    ASSERT_NE(findLoadedDataSheet("glasswater.cds", &gs), nullptr);
    ASSERT_EQ(findItem(findCategory(gs, "Gear", 1)->items, "Eel Trap", 0), nullptr);
    DialogSeam seam;

    // File New: a Data Sheet of the Glasswater game system, with no template.
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) { clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 3); })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    menu(IDM_FILE_NEW);
    EXPECT_EQ(seam.pending(), 0u);
    HWND window = activeMdiChild();
    editor = tabbedEditorOf(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->untitled);
    MdsFolder* gear = topFolder("Gear");
    ASSERT_NE(gear, nullptr) << "the game system's categories";

    // The game system's macros, from its include file chosen on the Includes page of
    // Data Sheet Information.
    fileAnswers.push_back(oneFile(sampleFolder() + "\\Glasswater\\glasswater-macros.inc"));
    std::vector<std::string> includes;
    seam.expectPropertySheet(editor->title)
        .selectTab(1)
        .inspect([&](HWND sheet) {
            HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_MDSLIST_ADD, BN_CLICKED),
                         (LPARAM)GetDlgItem(page, IDC_MDSLIST_ADD));
            includes = listRows(GetDlgItem(page, IDC_MDSLIST_LIST));
        })
        .press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_MDS_INFO, 0);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(includes, (std::vector<std::string>{"glasswater-macros.inc"}));
    EXPECT_EQ(editor->document.includes, (std::vector<std::string>{"glasswater-macros.inc"}));
    EXPECT_TRUE(editor->modified);

    // A new item in the Gear folder: the macro's name typed over the drop-down, then its
    // arguments cell by cell.
    select(gear);
    EXPECT_EQ(editor->shownFolder, gear);
    size_t before = gear->children.size();
    SendMessageA(window, WM_COMMAND, IDM_NEW_MACRO_ITEM, 0);
    pumpMessages();
    ASSERT_EQ(gear->children.size(), before + 1);
    ASSERT_NE(cell(), nullptr) << "the name editor";
    SetWindowTextA(cell(), "gea");
    press('R');
    SetWindowTextA(cell(), "gear");
    press('R');
    press(VK_TAB);
    MdsMacroCall* call = nullptr;
    for (MdsElement* child : gear->children)
        if (child->isMacroCall())
            call = static_cast<MdsMacroCall*>(child);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->name, "gear");
    EXPECT_NE(call->macro, nullptr) << "linked to the include's macro";
    EXPECT_EQ(editor->header.titles[1], "name");
    enterCell("Eel Trap");
    EXPECT_EQ(editor->header.titles[2], "weight");
    enterCell("2");
    enterCell("Tool");
    enterCell("Catches supper at the moorings.", VK_RETURN);
    EXPECT_EQ(cell(), nullptr);
    EXPECT_EQ(call->arguments, (std::vector<std::string>{"Eel Trap", "2", "Tool", "Catches supper at the moorings."}));

    // A sublist of its own in the Charms folder, renamed as its label is edited.
    MdsFolder* charms = topFolder("Charms");
    ASSERT_NE(charms, nullptr);
    select(charms);
    SetFocus(editor->tree);
    size_t charmFolders = charms->children.size();
    SendMessageA(window, WM_COMMAND, IDM_INSERT_SUBLIST, 0);
    pumpMessages();
    ASSERT_EQ(charms->children.size(), charmFolders + 1);
    MdsFolder* tokens = nullptr;
    for (MdsElement* child : charms->children)
        if (child->isFolder() && static_cast<MdsFolder*>(child)->name.rfind("Untitled", 0) == 0)
            tokens = static_cast<MdsFolder*>(child);
    ASSERT_NE(tokens, nullptr);
    std::string typed = "Lucky Tokens";
    NMTVDISPINFOA label = {};
    label.hdr.hwndFrom = editor->tree;
    label.hdr.idFrom = IDC_MDS_TREE;
    label.hdr.code = TVN_ENDLABELEDITA;
    label.item.hItem = tokens->treeItem;
    label.item.mask = TVIF_TEXT;
    label.item.pszText = typed.data();
    SendMessageA(window, WM_NOTIFY, IDC_MDS_TREE, (LPARAM)&label);
    EXPECT_EQ(tokens->name, "Lucky Tokens");

    // Saved as into the game system's folder, then Load This Data Sheet: the item joins
    // the game system's Gear.
    std::string path = install.file("Glasswater\\dock.mds");
    fileAnswers.push_back(oneFile(path));
    SendMessageA(window, WM_COMMAND, IDM_SAVE_AS, 0);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(titleOf(window), "dock.mds");
    std::string written = readWholeFile(path);
    EXPECT_NE(written.find("$$include glasswater-macros.inc"), std::string::npos) << written;
    EXPECT_NE(written.find("Lucky Tokens"), std::string::npos) << written;
    EXPECT_NE(written.find("$$gear\tEel Trap\t2\tTool\tCatches supper at the moorings."), std::string::npos) << written;
    SendMessageA(window, WM_COMMAND, IDM_LOAD_THIS_DATASHEET, 0);
    pumpMessages();
    EXPECT_TRUE(seam.messages().empty()) << seam.messages()[0].text;
    ASSERT_NE(findLoadedDataSheet("dock.mds", &gs), nullptr);
    EXPECT_STREQ(gs->name, "Glasswater");
    Item* trap = findItem(findCategory(gs, "Gear", 1)->items, "Eel Trap", 0);
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->cost, 2.0);
    EXPECT_NE(findItem(findCategory(gs, "Gear", 1)->items, "Pole Hook", 0), nullptr) << "beside the sample's gear";

    // A character whose Gear list takes the category: the trap is chosen into it from
    // the select-item window.
    std::string wren = character("wren-tallow.chr", "wren.chr");
    ASSERT_NE(openSheet(wren), nullptr);
    HWND sheetWindow = activeMdiChild();
    int gearList = -1;
    for (int i = 0; i < sheet->listCount; i++)
        if (strcmp(sheet->lists[i].name, "Gear") == 0)
            gearList = i;
    ASSERT_GE(gearList, 0);
    menu(IDM_DATA_LIST_FIRST + (UINT)gearList);
    HWND listWindow = sheet->lists[gearList].window;
    ASSERT_EQ(activeMdiChild(), listWindow);
    HWND rows = GetDlgItem(listWindow, IDC_LIST_ROWS);
    const std::vector<std::string> had = {"Cork Vest", "Mooring Line", "Pole Hook"};
    EXPECT_EQ(sorted(itemNames(rows)), had);
    menu(IDM_SELECT_ITEM);
    HWND selectWindow = selectItemWindowHandle();
    ASSERT_NE(selectWindow, nullptr);
    HWND choices = GetDlgItem(selectWindow, IDC_SELITEM_LIST);
    std::vector<std::string> offered = itemNames(choices);
    int row = -1;
    for (size_t i = 0; i < offered.size(); i++)
        if (offered[i] == "Eel Trap")
            row = (int)i;
    ASSERT_GE(row, 0) << "the new data sheet's item is offered";
    pickListRow(choices, row);
    seam.expect("UnivarDlg").press(IDOK);
    clickButton(selectWindow, IDOK);
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    clickButton(selectWindow, IDCANCEL);
    pumpMessages();
    const std::vector<std::string> has = {"Cork Vest", "Eel Trap", "Mooring Line", "Pole Hook"};
    EXPECT_EQ(sorted(itemNames(rows)), has);
    EXPECT_EQ(value("GearWeight"), "10");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);

    // Saved, closed and opened again, the trap is still in the list.
    SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)sheetWindow, 0);
    menu(IDM_FILE_SAVE);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    EXPECT_NE(readWholeFile(wren).find("Eel Trap"), std::string::npos);
    menu(IDM_FILE_CLOSE);
    ASSERT_NE(openSheet(wren), nullptr);
    std::vector<std::string> kept;
    for (Item* i = sheet->lists[gearList].items; i; i = i->next)
        kept.push_back(i->name);
    EXPECT_EQ(sorted(kept), has);
    EXPECT_EQ(value("GearWeight"), "10");
    EXPECT_TRUE(seam.messages().empty());
}

// The group window ---------------------------------------------------------------------

TEST_F(PeripheryWalks, AGroupOfThreeIsSavedThroughAnHtmlFilterIntoOneFileAndPrinted)
{
    if (!printerInstalled)
        GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
    std::string folder = sandbox.folder().path();
    character("oskar-reedmarsh.chr", "oskar.chr");
    character("wren-tallow.chr", "wren.chr");
    character("wren-tallow.chr", "moss.chr", "Moss Tallow", "Silt Runner");
    DialogSeam seam;

    // File New: a Group of the Glasswater game system, made from the crew template.
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) { clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 8); })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    menu(IDM_FILE_NEW);
    EXPECT_EQ(seam.pending(), 0u);
    HWND window = activeMdiChild();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->untitled());
    EXPECT_EQ(group->group().gameSystem, "Glasswater");
    HWND members = GetDlgItem(window, IDC_GROUP_LIST);
    EXPECT_TRUE(listRows(members).empty());

    // Add Files: the three chosen at once in the file dialog.
    fileAnswers.push_back(severalFiles(folder, {"oskar.chr", "wren.chr", "moss.chr"}));
    menu(IDM_ADD_FILES);
    EXPECT_EQ(fileTitles.back(), "Select Files");
    EXPECT_EQ(sorted(listRows(members)), (std::vector<std::string>{"moss.chr", "oskar.chr", "wren.chr"}));
    EXPECT_TRUE(group->modified());

    // Saved under a name: the group file lists the three.
    std::string groupPath = sandbox.folder().file("crew.group");
    fileAnswers.push_back(oneFile(groupPath));
    menu(IDM_FILE_SAVE);
    EXPECT_FALSE(group->untitled());
    EXPECT_FALSE(group->modified());
    EXPECT_EQ(titleOf(window), "crew.group");
    std::string groupText = readWholeFile(groupPath);
    for (const char* member : {"oskar.chr\r\n", "wren.chr\r\n", "moss.chr\r\n"})
        EXPECT_NE(groupText.find(member), std::string::npos) << member << " in " << groupText;

    // Save Group through Filter: the sample's HTML crew card, every member into one file.
    std::string htmlPath = sandbox.folder().file("crew.html");
    fileAnswers.push_back(oneFile(htmlPath));
    seam.expect("MULTIPLEPRINT")
        .inspect([](HWND dlg) {
            EXPECT_EQ(titleOf(dlg), "Group Filter Save");
            pickRow(dlg, IDC_MULTI_FILTERS, "xhtml-crew-card.flt");
            EXPECT_TRUE(isEnabled(dlg, IDC_MULTI_RUN));
        })
        .press(IDC_MULTI_RUN);
    menu(IDM_SAVE_GROUP_FILTER);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(seam.messages().empty()) << seam.messages()[0].text;
    std::string html = readWholeFile(htmlPath);
    EXPECT_EQ(count(html, "<html><body>"), 3u) << html;
    for (const char* part : {"<h1>oskar.chr</h1>", "<h1>wren.chr</h1>", "<h1>moss.chr</h1>",
                             "<p>Crew of the Silt Runner</p>", "<li>Ferrier (10 beads)</li>"})
        EXPECT_NE(html.find(part), std::string::npos) << part << " in " << html;
    EXPECT_EQ(count(html, "<p>Crew of the Heron's Rest</p>"), 2u);

    // Print Through Filter for all members: the group's members are gathered into one
    // document, one Print dialog for them all. It runs on from one member to the next, so
    // that it takes more pages than any member alone and no more than all of them, and
    // the same pages its preview shows.
    int longest = 0, alone = 0;
    for (const char* name : {"oskar.chr", "wren.chr", "moss.chr"}) {
        printAnswer.output = sandbox.folder().file(std::string(name) + ".ps");
        ASSERT_NE(openSheet(sandbox.folder().file(name)), nullptr) << name;
        seam.expect("ASKFORFILTER")
            .inspect([](HWND dlg) { pickRow(dlg, IDC_ASKFILTER_LIST, "whole-character.flt"); })
            .press(IDOK);
        menu(IDM_PRINT_FILTER);
        int pages = countPostScriptPages(readWholeFile(printAnswer.output));
        EXPECT_GE(pages, 1) << name;
        longest = std::max(longest, pages);
        alone += pages;
        menu(IDM_FILE_CLOSE);
    }
    ASSERT_EQ(activeMdiChild(), window);
    int printed = printAnswer.shown;
    printAnswer.output = sandbox.folder().file("crew.ps");
    seam.expect("MULTIPLEPRINT")
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_MULTI_FILES)).size(), 3u);
            pickRow(dlg, IDC_MULTI_FILTERS, "whole-character.flt");
        })
        .press(IDC_MULTI_RUN);
    menu(IDM_PRINT_FILTER);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(printAnswer.shown, printed + 1) << "one Print dialog for the whole group";
    int pages = countPostScriptPages(readWholeFile(printAnswer.output));
    EXPECT_GT(pages, longest);
    EXPECT_LE(pages, alone);

    int previewPages = 0;
    seam.expect("MULTIPLEPRINT")
        .inspect([](HWND dlg) {
            EXPECT_EQ(titleOf(dlg), "Group Print Preview");
            pickRow(dlg, IDC_MULTI_FILTERS, "whole-character.flt");
        })
        .press(IDC_MULTI_RUN);
    seam.expect("PrintPreview").inspect([&](HWND) { previewPages = previewPageCount(); }).press(IDCANCEL);
    menu(IDM_PRINT_PREVIEW_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(previewPages, pages);
    EXPECT_EQ(printAnswer.shown, printed + 1) << "closing the preview prints nothing";
    EXPECT_TRUE(seam.messages().empty()) << seam.messages()[0].text;
    EXPECT_EQ(readWholeFile(groupPath), groupText) << "the group file is left as saved";
}

// The print template editor -----------------------------------------------------------

TEST_F(PeripheryWalks, APrintTemplateMadeFromFileNewPrintsACharacterFromItsSheet)
{
    if (!printerInstalled)
        GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
    setEditorTool(0, IDM_PT_CURSOR_TOOL);
    appPreferences.snapToGrid = 0;
    DialogSeam seam;

    // File New: a Print Template of the Glasswater game system.
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) {
            clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 2);
            EXPECT_FALSE(isEnabled(dlg, IDC_NEWFILE_TEMPLATES)) << "a print template needs no template";
        })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    menu(IDM_FILE_NEW);
    EXPECT_EQ(seam.pending(), 0u);
    HWND window = activeMdiChild();
    PrintTemplate* tmpl = editorTemplate(window);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_STREQ(tmpl->gameSystem, "Glasswater");
    EXPECT_TRUE(tmpl->flags & TEMPLATE_UNTITLED);

    // Its level for the crew's sheets, then a text drawn with the text tool and typed in
    // place; a click on the page takes it.
    seam.expect("EDITTEMPLATEINFO")
        .setText(IDC_PTINFO_LEVEL, "2")
        .setText(IDC_PTINFO_DESCRIPTION, "Crew roster")
        .press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PT_TEMPLATE_INFO, 0);
    EXPECT_EQ(seam.pending(), 0u);
    SendMessageA(window, WM_COMMAND, IDM_PT_TEXT_EXPANDED, 0);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 60));
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 160));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(400, 160));
    pumpMessages();
    ASSERT_NE(textEditWindow(window), nullptr);
    typeInto(textEditWindow(window), "Roster: %@filename%\rStrength %Strength%");
    SetFocus(window);
    pumpMessages();
    EXPECT_EQ(textEditWindow(window), nullptr);
    ASSERT_EQ(tmpl->currentPage->count(), 1);
    EXPECT_NE(tmpl->currentPage->objects[0]->text.find("Strength %Strength%"), std::string::npos);

    // Saved into the game system's folder, where the sheets' print commands find it.
    std::string path = install.file("Glasswater\\roster.prt");
    fileAnswers.push_back(oneFile(path));
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    pumpMessages();
    EXPECT_FALSE(tmpl->flags & (TEMPLATE_MODIFIED | TEMPLATE_UNTITLED));
    EXPECT_TRUE(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    ASSERT_FALSE(IsWindow(window));

    // A character printed from its sheet through Print Through Template, the new
    // template chosen among the game system's.
    ASSERT_NE(openSheet(character("wren-tallow.chr", "wren.chr")), nullptr);
    printAnswer.output = sandbox.folder().file("wren.ps");
    std::vector<std::string> offered;
    seam.expect("ASKFORFILTER")
        .inspect([&](HWND dlg) {
            offered = listRows(GetDlgItem(dlg, IDC_ASKFILTER_LIST));
            pickRow(dlg, IDC_ASKFILTER_LIST, "roster.prt");
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_DESCRIPTION), "Crew roster");
        })
        .press(IDOK);
    menu(IDM_PRINT_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(offered, (std::vector<std::string>{"crew-card.prt", "roster.prt"}));
    EXPECT_TRUE(seam.messages().empty()) << seam.messages()[0].text;
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), 1);
}

}   // namespace
