// The main road a user walks, end to end, in the running program started as WinMain
// starts it, against the sample game system: a new character from the sample template,
// its attributes typed and stepped by their spin buttons, items from the data sheet with
// their requirements, automatic items and an option stepped in the item dialog, a drill
// from a script menu, undo, save, close, open again, print and preview through the
// sample filter, and a copy as HTML. Everything is done through the messages a user's actions
// produce; the file dialogs and the Print dialog are answered through their hooks, every
// other dialog through the seam. A second walk goes wrong on purpose at each step where
// a user can lose work or type what the sheet refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "items/selectitemwindow.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "sampleinstall.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "support/windowdriver.h"
#include "windows/frame/startup.h"
#include "windows/frame/throttle.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

std::string windowText(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The names an item list box shows, in order (sublist members as their rows show them).
std::vector<std::string> rowNames(HWND listBox)
{
    std::vector<std::string> names;
    int count = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(listBox, LB_GETITEMDATA, row, 0));
        names.push_back(item && item->name ? item->name : "?");
    }
    return names;
}

int rowNamed(HWND listBox, const char* name)
{
    std::vector<std::string> names = rowNames(listBox);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return (int)i;
    return -1;
}

// The character-sheet windows below the MDI client.
std::vector<HWND> sheetWindows()
{
    std::vector<HWND> found;
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpiA(name, "MdiCharsheetChild") == 0)
            found.push_back(w);
    }
    return found;
}

// The command id of the menu item showing that text in the menu or its popups; 0 when
// none does.
UINT commandNamed(HMENU menu, const char* text)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        if (HMENU popup = GetSubMenu(menu, i)) {
            if (UINT id = commandNamed(popup, text))
                return id;
            continue;
        }
        char shown[128] = "";
        GetMenuStringA(menu, i, shown, sizeof shown, MF_BYPOSITION);
        if (strcmp(shown, text) == 0)
            return GetMenuItemID(menu, i);
    }
    return 0;
}

// What the clipboard holds, by format name ("CF_TEXT" for text), formats the system
// makes up from text left out.
std::map<std::string, std::string> readClipboard(HWND owner)
{
    std::map<std::string, std::string> contents;
    if (!OpenClipboard(owner))
        return contents;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        if (format == CF_UNICODETEXT || format == CF_OEMTEXT || format == CF_LOCALE)
            continue;
        char name[128] = "CF_TEXT";
        if (format != CF_TEXT)
            GetClipboardFormatNameA(format, name, sizeof name);
        std::string text;
        if (HGLOBAL block = GetClipboardData(format)) {
            if (const char* data = static_cast<const char*>(GlobalLock(block))) {
                text.assign(data, strnlen(data, GlobalSize(block)));
                GlobalUnlock(block);
            }
        }
        contents[name] = text;
    }
    CloseClipboard();
    return contents;
}

// A click of the left button at that point of the window's client area.
void click(HWND window, POINT at)
{
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// Picks the filter of that name in the filter chooser's list.
void pickFilter(HWND chooser, const char* name)
{
    HWND rows = GetDlgItem(chooser, IDC_ASKFILTER_LIST);
    int row = (int)SendMessageA(rows, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    ASSERT_GE(row, 0) << name;
    pickListRow(rows, row);
}

// The file the next Open or Save As dialog answers with (empty: the user cancels).
std::string chosenFile;
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    if (chosenFile.empty()) {
        *error = 0;
        return FALSE;
    }
    lstrcpynA(ofn->lpstrFile, chosenFile.c_str(), (int)ofn->nMaxFile);
    ofn->nFileOffset = (WORD)(chosenFile.find_last_of('\\') + 1);
    ofn->nFilterIndex = 1;
    return TRUE;
}

class MainRoad : public testing::Test {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        savedPrefs = appPreferences;
        // Opening and saving move the current directory to the sandbox, which goes with
        // the test; the fixtures of later tests are found from where it was.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        savedFileHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        chosenFile.clear();
        // The program installed with the sample game system, its script of crew drills
        // among its files.
        installSampleGameSystem(install);
        printerInstalled = useTestPrinter();
    }
    void TearDown() override
    {
        closeProgram();
        throttleState = ThrottleState();
        printDialogHook = nullptr;
        fileDialogHook = savedFileHook;
        appPreferences = savedPrefs;
        SetCurrentDirectoryA(savedDirectory);
    }

    void start()
    {
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame, nullptr);
        appState.applicationActive = 1;
    }
    // A menu command as the frame receives it when the user picks it.
    void menu(UINT id)
    {
        SendMessageA(frame, WM_COMMAND, id, 0);
        pumpMessages();
    }
    HWND activeChild() { return (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0); }
    SheetList* list(const char* name)
    {
        for (int i = 0; i < sheet->listCount; i++)
            if (strcmp(sheet->lists[i].name, name) == 0)
                return &sheet->lists[i];
        return nullptr;
    }
    // Opens the list's window from the Data menu; its rows.
    HWND openList(const char* name)
    {
        SheetList* l = list(name);
        EXPECT_NE(l, nullptr) << name;
        if (!l)
            return nullptr;
        menu(IDM_DATA_LIST_FIRST + (UINT)(l - sheet->lists));
        EXPECT_EQ(activeChild(), l->window) << name;
        return GetDlgItem(l->window, IDC_LIST_ROWS);
    }
    // Clicks a window of the sheet, which activates it.
    void activate(HWND child)
    {
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)child, 0);
        pumpMessages();
    }
    // The select-item window's Close button.
    void closeSelectWindow()
    {
        if (HWND select = selectItemWindowHandle())
            clickButton(select, IDCANCEL);
        pumpMessages();
        EXPECT_EQ(selectItemWindowHandle(), nullptr);
    }
    HWND selectRows() { return GetDlgItem(selectItemWindowHandle(), IDC_SELITEM_LIST); }
    // Picks the row of that name in the select-item window and presses Select.
    void choose(const char* name)
    {
        ASSERT_NE(selectItemWindowHandle(), nullptr);
        int row = rowNamed(selectRows(), name);
        ASSERT_GE(row, 0) << name;
        pickListRow(selectRows(), row);
        clickButton(selectItemWindowHandle(), IDOK);
        pumpMessages();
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
    // The field of that name in the sheet's dialog n (0: Main, 1: Attributes).
    DlgItem* field(const char* name, int n = 0)
    {
        DlgItem* item = findDlgItemByName(&sheet->dialogs[n], name);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // What that field shows.
    std::string shown(const char* name, int n = 0)
    {
        DlgItem* item = field(name, n);
        return item && item->window ? windowText(item->window) : "<no field>";
    }
    // A click on one of the Attributes dialog's spin buttons: the button field of that
    // name.
    void spin(const char* button)
    {
        DlgItem* item = field(button, 1);
        ASSERT_TRUE(item && item->window) << button;
        clickButton(sheet->dialogs[1].window, GetDlgCtrlID(item->window));
        pumpMessages();
    }
    // The value of the Knot option of the list's mooring line; "<none>" without one.
    static std::string knotOf(const SheetList* gear)
    {
        for (Item* i = gear->items; i; i = i->next)
            for (OptionLeaf* o = i->options; o; o = o->next)
                if (strcmp(i->name, "Mooring Line") == 0 && strcmp(o->name, "Knot") == 0)
                    return o->value;
        return "<none>";
    }
    bool changed() const { return sheet->flags & SHEET_CHANGED; }

    SettingsSandbox sandbox;
    TempFolder install;
    AppPreferences savedPrefs;
    char savedDirectory[MAX_PATH] = "";
    FileDialogHook savedFileHook = nullptr;
    bool printerInstalled = false;
    HWND frame = nullptr;
    Sheet* sheet = nullptr;
};

TEST_F(MainRoad, TheDefaultPrinterIsReadAtStartAndWhenTheSettingsChange)
{
    if (!printerInstalled)
        GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
    // The profile names the test printer the default, as the user's settings would; the
    // value is put back at the end (the printer lock keeps other programs off it).
    char saved[400] = "";
    DWORD had = GetProfileStringA("windows", "device", "", saved, sizeof saved);
    std::string ours = std::string(kTestPrinterName) + ",winspool,FILE:";
    WriteProfileStringA("windows", "device", ours.c_str());
    defaultPrinter = PrinterNames{};
    start();
    EXPECT_EQ(defaultPrinter.device, kTestPrinterName);
    EXPECT_EQ(defaultPrinter.port, "FILE:");
    // A filter's landscape page needs the printer before any preview has run.
    char message[256] = "";
    HGLOBAL landscape = getLandscapeDevMode(message, sizeof message);
    EXPECT_NE(landscape, nullptr) << message;
    if (landscape)
        GlobalFree(landscape);

    defaultPrinter = PrinterNames{};
    SendMessageA(frame, WM_WININICHANGE, 0, (LPARAM) "windows");
    EXPECT_EQ(defaultPrinter.device, kTestPrinterName);
    WriteProfileStringA("windows", "device", had ? saved : nullptr);
}

TEST_F(MainRoad, ANewCharacterIsBuiltSavedOpenedAgainPrintedAndCopied)
{
    if (!printerInstalled)
        GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
    start();
    DialogSeam seam;

    // File New from the sample template.
    seam.expect("newFileDlg").selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater").press(IDOK);
    menu(IDM_FILE_NEW);
    ASSERT_EQ(sheetWindows().size(), 1u);
    HWND window = sheetWindows()[0];
    sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(windowText(window).rfind("Untitled", 0), 0u) << windowText(window);
    ASSERT_EQ(sheet->listCount, 3);
    EXPECT_EQ(value("Nerve"), "2");

    // The character's name, at the head of the Main dialog, which also shows the
    // attributes.
    EXPECT_EQ(shown("Name"), "");
    EXPECT_EQ(shown("MettleShown"), "6");
    DlgItem* name = field("Name");
    ASSERT_NE(name, nullptr);
    typeInto(name->window, "Nerissa Pole");

    // The attributes, in their dialog from the Data menu: the barge's name and the
    // strength typed (each taken as the focus leaves it), the memory raised by its spin
    // button; the totals follow each.
    menu(IDM_DATA_DIALOG_FIRST + 1);
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_EQ(activeChild(), sheet->dialogs[1].window);
    EXPECT_STREQ(name->value, "Nerissa Pole") << "the name is taken as the focus leaves it";
    EXPECT_EQ(shown("Mettle", 1), "6");
    EXPECT_EQ(shown("Spare", 1), "6");
    typeInto(field("Barge", 1)->window, "Heron's Rest");
    typeInto(field("Strength", 1)->window, "4");
    spin("MemoryUp");
    EXPECT_STREQ(field("Barge", 1)->value, "Heron's Rest");
    EXPECT_EQ(value("Strength"), "4");
    EXPECT_EQ(value("Memory"), "3");
    EXPECT_EQ(shown("Memory", 1), "3");
    EXPECT_EQ(shown("Mettle", 1), "9");
    EXPECT_EQ(shown("Carry", 1), "12");
    EXPECT_EQ(shown("Spare", 1), "12");
    EXPECT_TRUE(changed());

    // The Bargemaster calling needs a steady nerve: its requirement refuses it.
    HWND callings = openList("Callings");
    menu(IDM_SELECT_ITEM);
    ASSERT_NE(selectItemWindowHandle(), nullptr);
    std::vector<std::string> unmet;
    seam.expect("showPrereqDlg")
        .inspect([&](HWND dlg) { unmet = listRows(GetDlgItem(dlg, IDC_PREREQ_ROWS)); })
        .press(IDCANCEL);
    choose("Bargemaster");
    EXPECT_EQ(unmet, (std::vector<std::string>{"*\tNerve >= 3"}));
    EXPECT_TRUE(rowNames(callings).empty());

    // A drill from the script menu steadies the nerve ...
    UINT drill = commandNamed(GetMenu(frame), "Steady &Nerves");
    ASSERT_NE(drill, 0u);
    menu(drill);
    EXPECT_EQ(value("Nerve"), "3");
    EXPECT_EQ(shown("Nerve", 1), "3");

    // ... and the calling comes with its automatic gear, the totals following.
    activate(list("Callings")->window);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Bargemaster");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(callings), (std::vector<std::string>{"Bargemaster"}));
    // Closed before another list opens: the test programs share one Wine desktop, and
    // another program taking the foreground gives it back to the select-item window,
    // which rightly brings its own list window up again.
    closeSelectWindow();
    HWND gear = openList("Gear");
    EXPECT_EQ(rowNames(gear), (std::vector<std::string>{"Pole Hook", "Tide Lamp"}));
    EXPECT_EQ(value("CallingBeads"), "14");
    EXPECT_EQ(value("GearWeight"), "5");
    EXPECT_TRUE(changed());

    // A mooring line, which comes with its knot option: in its item dialog a click on
    // the option's row, then on the upper half of the row's spin glyph, ties the next
    // knot of the game system's set.
    activate(list("Gear")->window);
    menu(IDM_SELECT_ITEM);
    std::vector<std::string> options;
    seam.expect("UnivarDlg")
        .inspect([&](HWND dlg) {
            HWND rows = GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST);
            ASSERT_EQ(SendMessageA(rows, LB_GETCOUNT, 0, 0), 1);
            RECT row;
            SendMessageA(rows, LB_GETITEMRECT, 0, (LPARAM)&row);
            click(rows, {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
            click(rows, {5, row.top + 1});
            options = listRows(rows);
        })
        .press(IDOK);
    choose("Mooring Line");
    closeSelectWindow();
    EXPECT_EQ(options, (std::vector<std::string>{"Knot: Sheepshank"}));
    EXPECT_EQ(rowNames(gear), (std::vector<std::string>{"Pole Hook", "Mooring Line", "Tide Lamp"}));
    EXPECT_EQ(knotOf(list("Gear")), "?*Knot;Sheepshank");
    EXPECT_EQ(value("GearWeight"), "6");
    EXPECT_EQ(shown("Spare", 1), "6") << "the load to spare follows the gear";

    // A charm, and the totals the Main dialog shows.
    HWND charms = openList("Charms");
    menu(IDM_SELECT_ITEM);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Heron Feather");
    EXPECT_EQ(rowNames(charms), (std::vector<std::string>{"Heron Feather"}));
    closeSelectWindow();
    menu(IDM_DATA_DIALOG_FIRST);
    EXPECT_EQ(shown("BeadsOwed"), "19");
    EXPECT_EQ(shown("Load"), "6");
    EXPECT_EQ(shown("StrengthShown"), "4");
    EXPECT_EQ(shown("MettleShown"), "10");

    // Deleting the charm lowers the total; Undo brings it back.
    activate(list("Charms")->window);
    pickListRow(charms, 0);
    menu(IDM_DELETE_ITEM);
    EXPECT_TRUE(rowNames(charms).empty());
    EXPECT_EQ(value("CharmBeads"), "0");
    menu(IDM_UNDO);
    EXPECT_EQ(rowNames(charms), (std::vector<std::string>{"Heron Feather"}));
    EXPECT_EQ(value("CharmBeads"), "5");
    EXPECT_EQ(shown("BeadsOwed"), "19");

    // Save As, close, and open it again: everything came back.
    std::string path = sandbox.folder().file("nerissa.chr");
    chosenFile = path;
    menu(IDM_SAVE_AS);
    EXPECT_FALSE(changed());
    EXPECT_EQ(windowText(window), "nerissa.chr");
    std::string saved = readWholeFile(path);
    EXPECT_NE(saved.find("Bargemaster"), std::string::npos);
    activate(window);
    menu(IDM_FILE_CLOSE);
    EXPECT_TRUE(sheetWindows().empty());

    menu(IDM_FILE_OPEN);
    ASSERT_EQ(sheetWindows().size(), 1u);
    window = sheetWindows()[0];
    sheet = getWindowSheet(window);
    EXPECT_EQ(windowText(window), "nerissa.chr");
    EXPECT_EQ(value("Nerve"), "3");
    EXPECT_EQ(value("CallingBeads"), "14");
    EXPECT_EQ(value("GearWeight"), "6");
    EXPECT_EQ(value("CharmBeads"), "5");
    EXPECT_EQ(knotOf(list("Gear")), "?*Knot;Sheepshank");
    EXPECT_EQ(value("Strength"), "4");
    EXPECT_EQ(value("Memory"), "3");
    EXPECT_EQ(value("Spare"), "6");
    // The Attributes dialog was open when the sheet was saved: it opens with it, showing
    // what was typed.
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    EXPECT_EQ(shown("Barge", 1), "Heron's Rest");
    EXPECT_EQ(shown("Strength", 1), "4");
    EXPECT_EQ(shown("Mettle", 1), "10");
    EXPECT_EQ(shown("Name"), "Nerissa Pole");
    ASSERT_NE(list("Gear")->items, nullptr);
    EXPECT_STREQ(list("Gear")->items->name, "Pole Hook");
    EXPECT_FALSE(changed());

    // Print through the sample filter to the test printer's file, then preview it.
    printAnswer.output = sandbox.folder().file("nerissa.ps");
    seam.expect("ASKFORFILTER")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_ASKFILTER_GAME_SYSTEM), "Glasswater");
            pickFilter(dlg, "whole-character.flt");
        })
        .press(IDOK);
    menu(IDM_PRINT_FILTER);
    EXPECT_EQ(printAnswer.shown, 1);
    int printedPages = countPostScriptPages(readWholeFile(printAnswer.output));
    EXPECT_GE(printedPages, 1);

    int previewPages = 0;
    seam.expect("ASKFORFILTER").press(IDOK);
    seam.expect("PrintPreview")
        .inspect([&](HWND dlg) {
            previewPages = previewPageCount();
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), "1 of " + std::to_string(previewPages));
        })
        .press(IDCANCEL);
    menu(IDM_PRINT_PREVIEW_FILTER);
    EXPECT_EQ(previewPages, printedPages);
    EXPECT_EQ(printAnswer.shown, 1) << "closing the preview prints nothing";

    // Filter Copy through the sample's HTML crew card, chosen from the game system's
    // filters.
    ClipboardLock lock;
    seam.expect("ASKFORFILTER").inspect([](HWND dlg) { pickFilter(dlg, "xhtml-crew-card.flt"); }).press(IDOK);
    menu(IDM_FILTER_COPY);
    EXPECT_EQ(seam.pending(), 0u);
    std::map<std::string, std::string> clip = readClipboard(window);
    ASSERT_EQ(clip.count("HTML Format"), 1u);
    const std::string& html = clip["HTML Format"];
    EXPECT_EQ(html.rfind("Version:", 0), 0u) << html;
    EXPECT_NE(html.find("<p>Crew of the Heron's Rest</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td>Mettle</td><td>10</td></tr>"), std::string::npos) << html;
    EXPECT_NE(html.find("<li>Bargemaster (14 beads)</li>"), std::string::npos) << html;
    EXPECT_NE(html.find("<li>Mooring Line (weight 1)</li>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td>Beads owed</td><td>19</td></tr>"), std::string::npos) << html;
    EXPECT_EQ(clip.count("CF_TEXT"), 1u);

    // Nothing was changed since the save: quitting asks nothing and leaves the file.
    SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_EQ(readWholeFile(path), saved);
}

TEST_F(MainRoad, EachStepThatGoesWrongSaysWhyAndLosesNothing)
{
    // The user's always-loaded data sheets name one left half-written: start-up reports
    // it and goes on with the sample's own.
    install.write("Glasswater\\harbour.cds", readWholeFile(fixturePath("mainroad", "harbour.cds")));
    writeSetting("Data Sheets", "datasheet1", "Glasswater\\harbour.cds");
    DialogSeam seam;
    seam.expectMessage("Error reading list: level (line 9)").press(IDOK);
    seam.expectMessage("Read error on data sheet Glasswater\\harbour.cds").press(IDOK);
    start();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(findLoadedDataSheet("harbour.cds", nullptr), nullptr);
    GameSystem* gs = nullptr;
    ASSERT_NE(findLoadedDataSheet("glasswater.cds", &gs), nullptr);

    // A copy of the sample character Wren Tallow, opened from File Open.
    std::string path = sandbox.folder().file("wren.chr");
    sandbox.folder().write("wren.chr", readWholeFile(joinPath(sampleFolder(), "Glasswater\\wren-tallow.chr")));
    std::string original = readWholeFile(path);
    chosenFile = path;
    menu(IDM_FILE_OPEN);
    ASSERT_EQ(sheetWindows().size(), 1u);
    HWND window = sheetWindows()[0];
    sheet = getWindowSheet(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(findItem(findCategory(gs, "Gear", 1)->items, "Harbour Net", 0), nullptr)
        << "nothing of the failed data sheet reached the game system";

    // Her nerve is too shaky for a bargemaster: refusing the requirement adds nothing.
    HWND callings = openList("Callings");
    menu(IDM_SELECT_ITEM);
    seam.expect("showPrereqDlg").press(IDCANCEL);
    choose("Bargemaster");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rowNames(callings), (std::vector<std::string>{"Ferrier"}));
    EXPECT_EQ(list("Gear")->items ? std::string(list("Gear")->items->name) : "", "Cork Vest")
        << "no automatic gear without the calling";
    EXPECT_EQ(value("CallingBeads"), "10");
    EXPECT_FALSE(changed());
    closeSelectWindow();

    // Her nerve typed far beyond a crew member's: the dialog's check says so as she
    // clicks on to the next field, and cancelling it keeps the nerve she has. Her memory
    // stepped down by its spin button stops at the lowest value.
    menu(IDM_DATA_DIALOG_FIRST + 1);
    ASSERT_NE(sheet->dialogs[1].window, nullptr);
    seam.expectMessage("A crew member's attribute runs from 0 to 9.").press(IDCANCEL);
    typeInto(field("Nerve", 1)->window, "12");
    click(field("Memory", 1)->window, {2, 2});
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(value("Nerve"), "2");
    EXPECT_EQ(shown("Nerve", 1), "2");
    EXPECT_FALSE(changed());
    spin("MemoryDown");
    spin("MemoryDown");
    EXPECT_EQ(value("Memory"), "0");
    EXPECT_EQ(shown("Mettle", 1), "5");

    // A charm bought, then saved over a read-only file another program reads: the save
    // is refused with its reason, and the file, the change and the folder stay as they
    // were.
    HWND charms = openList("Charms");
    menu(IDM_SELECT_ITEM);
    seam.expect("UnivarDlg").press(IDOK);
    choose("Heron Feather");
    closeSelectWindow();
    EXPECT_EQ(rowNames(charms).size(), 2u);
    EXPECT_TRUE(changed());
    appPreferences.makeBackups = 0;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    seam.expectMessage("Unable to rename temporary file").press(IDOK);
    menu(IDM_FILE_SAVE);
    CloseHandle(reader);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(readWholeFile(path), original);
    EXPECT_TRUE(changed());
    EXPECT_EQ(rowNames(charms).size(), 2u);
    EXPECT_EQ(filesIn(sandbox.folder().path()), (std::vector<std::string>{"wren.chr"}));

    // Once the file may be written the same sheet saves, and reads back with the charm.
    menu(IDM_FILE_SAVE);
    EXPECT_FALSE(changed());
    activate(window);
    menu(IDM_FILE_CLOSE);
    EXPECT_TRUE(sheetWindows().empty());
    menu(IDM_FILE_OPEN);
    ASSERT_EQ(sheetWindows().size(), 1u);
    sheet = getWindowSheet(sheetWindows()[0]);
    EXPECT_EQ(value("CharmBeads"), "7");
    EXPECT_EQ(value("Memory"), "0");
    EXPECT_EQ(value("Nerve"), "2");
}

}   // namespace
