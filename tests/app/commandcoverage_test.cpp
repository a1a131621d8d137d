// Every command the program offers, on a menu, a key or a button, in every state a user
// reaches (no sheet open; a sheet open with its sheet window, a dialog window, a list
// window, its notes window or its details window active; the group, text, data sheet,
// tabbed and print template windows), has a row that carries it out or a range that
// does; none says it is not available yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/controls.h"
#include "sheetfixture.h"
#include "support/testprinter.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/debugger/debuggerwindow.h"
#include "windows/editors/dialogeditor.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/groups/groupwindow.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/listtoolsmenu.h"
#include "windows/lists/listwindow.h"
#include "windows/names/namefinder.h"
#include "windows/printing/printers.h"
#include "windows/richtext/richtextedit.h"
#include "windows/richtext/textfilewindow.h"
#include "windows/sheets/detailswindow.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/sheetcommands.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/templates/templateeditor.h"

namespace {

// Keys of the dialog and print-template editors that share the sheet windows' tables
// (Bring to Front, Send to Back, Duplicate, Pages); no sheet window gives them a meaning.
const UINT kEditorKeys[] = {1088, 1089, 1090, 1097};

// The menus and accelerator tables of the module, by what offers them. The context menus
// of dialogs and fields (options, select item, pictures) carry control ids their own
// procedures answer; PRTACCEL belongs to the print-template windows. The script
// debugger's menu and keys are answered by the debugger window alone.
const char* const kWindowMenus[] = {"KTX",          "KTXChar",       "KTXRichEd", "KTXText",  "RichedTools",
                                    "ToolsContext", "ListTools",     "QVTDS",     "MDSTools", "MDSTVTools",
                                    "KTXFileList",  "FileListTools", "KTXPTEMP",  "KTXDLGED", "KTXDATA"};
const char* const kDialogMenus[] = {"OptListTools", "SelectionContext", "PicturePopup", "DebugMenu"};
const char* const kWindowKeys[] = {"KTXACCEL", "KTXEDITACCEL", "LISTACCEL",  "KTXRICHED",
                                   "KTXTEXT",  "MDSACCEL",     "KTXFileList"};
const char* const kEditorKeyTables[] = {"PRTACCEL"};
// Keys of a window that answers them with its own buttons (the debugger: its tests).
const char* const kDialogKeyTables[] = {"DEBUGACCEL"};

// Who answers a command in one state: the frame, and the active window's tables in the
// order its procedure tries them.
struct Chain {
    std::string name;
    bool document = false;   // a document window is active (the frame passes commands on)
    std::vector<std::span<const Command>> tables;
    std::vector<std::span<const UnavailableCommand>> unavailable;
    const Sheet* sheet = nullptr;   // its Data and script menu ranges
    bool listFormats = false;       // the List Format range 2000-2100
    bool editorBar = false;         // the dialog editor's button bar shows

    bool notBuilt(UINT id) const
    {
        return std::any_of(unavailable.begin(), unavailable.end(),
                           [id](auto table) { return findUnavailableCommand(table, id) != nullptr; });
    }
    bool handles(UINT id) const
    {
        if (isFrameRangeCommand(id))
            return true;
        auto first = frameDocumentFirstCommands();
        bool documentFirst = document && std::find(first.begin(), first.end(), id) != first.end();
        if (findCommand(frameCommands(), id) && !documentFirst)
            return true;
        if (!document && findCommand(frameIdleCommands(), id))
            return true;
        for (auto table : tables)
            if (findCommand(table, id))
                return true;
        if (sheet && isSheetRangeCommand(sheet, id))
            return true;
        return listFormats && id >= IDM_LIST_FORMAT_DEFAULT && id <= IDM_LIST_FORMAT_DEFAULT + 100;
    }
};

void noop(HWND) {}

// The list and sheet commands as rows of ids, for the chain (their functions take the
// list box or the sheet).
template <typename Row>
std::vector<Command> idRows(std::span<const Row> table)
{
    std::vector<Command> rows;
    for (const Row& row : table)
        rows.push_back({row.id, noop, nullptr, nullptr});
    return rows;
}
std::span<const Command> listCommandRows()
{
    static const std::vector<Command> rows = idRows(listCommands());
    return rows;
}
std::span<const Command> sheetCommandRows()
{
    static const std::vector<Command> rows = idRows(sheetCommands());
    return rows;
}

std::string menuText(HMENU menu, int pos)
{
    char text[200] = "";
    GetMenuStringA(menu, (UINT)pos, text, sizeof text, MF_BYPOSITION);
    return text;
}

struct MenuItem {
    UINT id;
    std::string text;
    bool enabled;
};

void collect(HMENU menu, std::vector<MenuItem>& items)
{
    for (int pos = 0; pos < GetMenuItemCount(menu); pos++) {
        if (HMENU sub = GetSubMenu(menu, pos)) {
            collect(sub, items);
            continue;
        }
        UINT state = GetMenuState(menu, (UINT)pos, MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        items.push_back({GetMenuItemID(menu, pos), menuText(menu, pos), !(state & (MF_GRAYED | MF_DISABLED))});
    }
}

// Brings every popup of the frame's menu up to date as opening it does.
void initPopups(HWND frame, HMENU menu)
{
    for (int pos = 0; pos < GetMenuItemCount(menu); pos++)
        if (HMENU sub = GetSubMenu(menu, pos)) {
            SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(pos, FALSE));
            initPopups(frame, sub);
        }
}

std::vector<ACCEL> keysOf(HACCEL table)
{
    std::vector<ACCEL> keys((size_t)CopyAcceleratorTableA(table, nullptr, 0));
    CopyAcceleratorTableA(table, keys.data(), (int)keys.size());
    return keys;
}

BOOL CALLBACK addName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    if (!IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
    return TRUE;
}

std::vector<std::string> resourceNames(LPCSTR type)
{
    std::vector<std::string> names;
    EnumResourceNamesA(GetModuleHandleA(nullptr), type, addName, (LONG_PTR)&names);
    return names;
}

// Resource names compare without regard to case, as the module stores them upper case.
template <size_t N>
bool among(const char* const (&names)[N], const std::string& name)
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* n) { return lstrcmpiA(name.c_str(), n) == 0; });
}

class CommandCoverage : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (!mainButtonBarWindow()) {
            appPreferences.showButtonBar = 1;
            updateFrameBars();
        }
    }
    HWND activeChild() { return activeMdiChild(); }
    void activate(HWND window)
    {
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
        pumpMessages();
    }
    HWND openCopy(const char* topic, const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath(topic, name)));
        return open(sandbox.folder().file(name));
    }
    // Opens a sheet with two dialogs and one with filled lists, and the windows of each
    // state.
    void openSheets()
    {
        ASSERT_NE(openFields(), nullptr);
        ASSERT_TRUE(openDlgWindow(sheet, 1));
        dialogWindow = sheet->dialogs[1].window;
        openNotesWindow(window);
        pumpMessages();
        notes = sheet->notesWindow;
        openDetailsWindow(window);
        pumpMessages();
        details = sheet->detailsWindow;
        HWND crewWindow = nullptr;
        {
            // The crew is of an older level than the game system with its data sheet.
            DialogSeam seam;
            seam.expectMessage("is less than the level of the game system").press(IDOK);
            crewWindow = openCopy("listediting", "crew.chr");
        }
        ASSERT_NE(crewWindow, nullptr);
        crew = getWindowSheet(crewWindow);
        ASSERT_TRUE(openListWindow(crew, 0));
        pumpMessages();
        list = crew->lists[0].window;
        // One current item, so that the item commands are offered too.
        setListCurrent(GetDlgItem(list, IDC_LIST_ROWS), 1);
        sandbox.folder().write("party.group", "?filelist 1\r\ncrew.chr\r\n");
        group = openGroupWindow("party.group", sandbox.folder().file("party.group").c_str());
        pumpMessages();
        // One member selected, so that the member commands are offered too.
        SendMessageA(GetDlgItem(group, IDC_GROUP_LIST), LB_SETSEL, TRUE, 0);
        ASSERT_NE(dialogWindow, nullptr);
        ASSERT_NE(notes, nullptr);
        ASSERT_NE(details, nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(group, nullptr);
        text = openTextFile(INVALID_HANDLE_VALUE, nullptr, nullptr, true);
        ASSERT_NE(text, nullptr);
    }

    Chain noSheet() const { return {"no sheet", false, {}, {frameUnavailableCommands()}, nullptr, false}; }
    Chain dialogChain(const char* name, Sheet* s) const
    {
        return {name,
                true,
                {dialogFieldEditCommands(), dialogWindowCommands(), sheetCommandRows(), frameFallbackCommands()},
                {dialogWindowUnavailableCommands(), sheetUnavailableCommands()},
                s,
                false};
    }
    Chain editModeChain() const
    {
        Chain chain = {"dialog window in edit mode",
                       true,
                       {dlgEditCommands(), sheetCommandRows(), frameFallbackCommands()},
                       {dlgEditUnavailableCommands(), sheetUnavailableCommands()},
                       sheet,
                       false};
        chain.editorBar = true;
        return chain;
    }
    Chain listChain() const
    {
        return {"list window",
                true,
                {listWindowCommands(), listCommandRows(), sheetCommandRows(), frameFallbackCommands()},
                {listWindowUnavailableCommands(), sheetUnavailableCommands()},
                crew,
                true};
    }
    Chain dataSheetChain() const
    {
        return {"data sheet editor",
                true,
                {dataSheetWindowCommands(), frameFallbackCommands()},
                {dataSheetWindowUnavailableCommands()},
                nullptr,
                false};
    }
    Chain groupChain() const
    {
        return {
            "group window", true, {groupWindowCommands(), frameFallbackCommands()}, {groupWindowUnavailableCommands()},
            nullptr,        false};
    }
    Chain tabbedChain() const
    {
        return {"tabbed data sheet editor",          true,    {tabbedEditorCommands(), frameFallbackCommands()},
                {tabbedEditorUnavailableCommands()}, nullptr, false};
    }
    Chain notesChain() const
    {
        return {"notes window",
                true,
                {notesWindowCommands(), sheetCommandRows(), frameFallbackCommands()},
                {notesWindowUnavailableCommands(), sheetUnavailableCommands()},
                sheet,
                false};
    }
    Chain detailsChain() const
    {
        return {"details window",
                true,
                {detailsWindowCommands(), richTextCommands(), sheetCommandRows(), frameFallbackCommands()},
                {detailsWindowUnavailableCommands(), sheetUnavailableCommands()},
                sheet,
                false};
    }
    Chain textChain() const
    {
        return {"text window",
                true,
                {textFileCommands(), frameFallbackCommands(), richTextCommands()},
                {textFileUnavailableCommands()},
                nullptr,
                false};
    }

    // The frame's menu as the user finds it on opening it.
    std::vector<MenuItem> shownMenu()
    {
        HMENU menu = GetMenu(frame);
        SendMessageA(frame, WM_INITMENU, (WPARAM)menu, 0);
        menu = GetMenu(frame);
        initPopups(frame, menu);
        std::vector<MenuItem> items;
        collect(menu, items);
        return items;
    }

    // Fails for each command offered enabled that nobody answers and each command that
    // says it is not built yet, in the menu, the popup and the button bar.
    void checkOffered(const Chain& chain, const std::vector<MenuItem>& items, const char* where)
    {
        for (const MenuItem& item : items) {
            if (item.enabled) {
                EXPECT_TRUE(chain.handles(item.id)) << chain.name << ", " << where << ": \"" << item.text << "\" ("
                                                    << item.id << ") is enabled but nothing carries it out";
            }
            EXPECT_FALSE(chain.notBuilt(item.id)) << chain.name << ", " << where << ": \"" << item.text << "\" ("
                                                  << item.id << ") says it is not available yet";
        }
    }
    void checkState(const Chain& chain)
    {
        std::vector<MenuItem> menu = shownMenu();
        ASSERT_FALSE(menu.empty()) << chain.name;
        checkOffered(chain, menu, "menu");

        HMENU context = loadToolsContextMenu();
        ASSERT_NE(context, nullptr);
        std::vector<MenuItem> contextItems;
        collect(context, contextItems);
        DestroyMenu(context);
        checkOffered(chain, contextItems, "background menu");

        // The editors' bars come with the editors; none is offered without them.
        EXPECT_EQ(dlgEditorBarWindow() != nullptr, chain.editorBar) << chain.name;
        EXPECT_EQ(printTemplateEditorBarWindow(), nullptr) << chain.name;
        ButtonBar* bar = buttonBarOf(mainButtonBarWindow());
        ASSERT_NE(bar, nullptr);
        for (int i = 0; i < bar->count; i++) {
            const ButtonBarEntry& entry = bar->entries[i];
            if (entry.command <= 0)
                continue;
            UINT id = (UINT)entry.command;
            auto shown = std::find_if(menu.begin(), menu.end(), [id](const MenuItem& m) { return m.id == id; });
            bool pressable = (entry.flags & kAlwaysEnabled) || (shown != menu.end() && shown->enabled) ||
                             SendMessageA(frame, kMsgFindUnavailableCommand, id, 0);
            if (pressable) {
                EXPECT_TRUE(chain.handles(id))
                    << chain.name << ": the button \"" << entry.tip << "\" (" << id << ") does nothing";
            }
            EXPECT_EQ(SendMessageA(frame, kMsgFindUnavailableCommand, id, 0), 0)
                << chain.name << ": the button " << id << " says it is not available yet";
        }
        // The keys of the current table that are on the menu follow its state; those not
        // on it reach the window whatever it shows.
        for (const ACCEL& key : keysOf(appState.currentAccelerators)) {
            bool onMenu = std::any_of(menu.begin(), menu.end(), [&](const MenuItem& m) { return m.id == key.cmd; });
            if (!onMenu)
                keysOffMenu.push_back({chain.name, key.cmd});
        }
    }

    HWND dialogWindow = nullptr;
    HWND notes = nullptr;
    HWND details = nullptr;
    HWND text = nullptr;
    HWND list = nullptr;
    HWND group = nullptr;
    Sheet* crew = nullptr;
    std::vector<std::pair<std::string, UINT>> keysOffMenu;
};

TEST_F(CommandCoverage, TheModuleHoldsTheMenusAndKeysThisTestKnows)
{
    for (const std::string& name : resourceNames(RT_MENU))
        EXPECT_TRUE(among(kWindowMenus, name) || among(kDialogMenus, name)) << "menu " << name;
    for (const std::string& name : resourceNames(RT_ACCELERATOR))
        EXPECT_TRUE(among(kWindowKeys, name) || among(kEditorKeyTables, name) || among(kDialogKeyTables, name))
            << "accelerators " << name;
    for (const char* name : kWindowMenus) {
        HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), name);
        EXPECT_NE(menu, nullptr) << name;
        DestroyMenu(menu);
    }
    for (const char* name : kWindowKeys)
        EXPECT_NE(LoadAcceleratorsA(GetModuleHandleA(nullptr), name), nullptr) << name;
}

TEST_F(CommandCoverage, EveryCommandOfferedInEveryStateIsCarriedOut)
{
    checkState(noSheet());
    ASSERT_NO_FATAL_FAILURE(openSheets());
    const struct {
        HWND window;
        Chain chain;
    } states[] = {
        // The list window first, while the sheet menu still shows what its resource says.
        {list, listChain()},
        {window, dialogChain("sheet window", sheet)},
        {dialogWindow, dialogChain("dialog window", sheet)},
        {notes, notesChain()},
        {group, groupChain()},
        {details, detailsChain()},
        {text, textChain()},
        {list, listChain()},
    };
    for (const auto& state : states) {
        activate(state.window);
        ASSERT_EQ(activeChild(), state.window) << state.chain.name;
        checkState(state.chain);
    }

    HWND editor = openCopy("datasheeteditor", "armoury.cds");
    ASSERT_NE(editor, nullptr);
    activate(editor);
    ASSERT_EQ(activeChild(), editor);
    checkState(dataSheetChain());

    // A data sheet in the tabbed editor.
    sandbox.folder().write("stores.mds", readWholeFile(fixturePath("tabbed", "stores.mds")));
    HWND tabbed = open(sandbox.folder().file("stores.mds"));
    ASSERT_NE(tabbedEditorOf(tabbed), nullptr);
    activate(tabbed);
    ASSERT_EQ(activeChild(), tabbed);
    checkState(tabbedChain());
    // The dialog window in edit mode puts up the editor's menu and keys.
    activate(dialogWindow);
    SendMessageA(dialogWindow, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    ASSERT_TRUE(isDlgEditMode(&sheet->dialogs[1]));
    checkState(editModeChain());
    activate(list);
    EXPECT_NE(dlgEditorBarWindow(), nullptr);   // the bar stays while the mode lasts
    activate(dialogWindow);
    SendMessageA(dialogWindow, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    ASSERT_FALSE(isDlgEditMode(&sheet->dialogs[1]));

    // The list window's right-button menu, sent to the list window.
    activate(list);
    HMENU tools = makeListToolsMenu(&crew->lists[0], GetDlgItem(list, IDC_LIST_ROWS), list);
    ASSERT_NE(tools, nullptr);
    std::vector<MenuItem> toolItems;
    collect(tools, toolItems);
    DestroyMenu(tools);
    checkOffered(listChain(), toolItems, "ListTools menu");

    // The details control's right-click menu, whose commands go to the details window.
    activate(details);
    HMENU detailsTools = makeDetailsToolsMenu();
    ASSERT_NE(detailsTools, nullptr);
    std::vector<MenuItem> detailsItems;
    collect(detailsTools, detailsItems);
    DestroyMenu(detailsTools);
    checkOffered(detailsChain(), detailsItems, "RichedTools menu");

    // The same menu of a list field, sent to the sheet window while the field has the focus.
    activate(window);
    DlgItem* pack = field("Pack");
    ASSERT_NE(pack, nullptr);
    ASSERT_NE(pack->list, nullptr);
    SetFocus(pack->window);
    setListCurrent(pack->window, 0);
    Chain fieldChain = dialogChain("list field", sheet);
    fieldChain.tables.insert(fieldChain.tables.begin() + 1, listCommandRows());
    fieldChain.listFormats = true;
    HMENU fieldTools = makeListToolsMenu(pack->list, pack->window, window);
    ASSERT_NE(fieldTools, nullptr);
    std::vector<MenuItem> fieldItems;
    collect(fieldTools, fieldItems);
    DestroyMenu(fieldTools);
    checkOffered(fieldChain, fieldItems, "ListTools menu");
    // The sheet menu, which offers the list commands while the field has the focus.
    checkOffered(fieldChain, shownMenu(), "menu");

    // A key that is on no menu of the state reaches the window all the same: some
    // window must carry it out, or it must be one of the editors' keys.
    std::vector<Chain> chains = {noSheet(),       dialogChain("sheet window", sheet),
                                 listChain(),     notesChain(),
                                 groupChain(),    tabbedChain(),
                                 detailsChain(),  textChain(),
                                 editModeChain(), dataSheetChain()};
    for (const auto& [state, id] : keysOffMenu) {
        bool known = std::any_of(chains.begin(), chains.end(), [id](const Chain& c) { return c.handles(id); }) ||
                     std::find(std::begin(kEditorKeys), std::end(kEditorKeys), id) != std::end(kEditorKeys);
        EXPECT_TRUE(known) << state << ": the key of command " << id << " reaches nothing";
    }
    for (const char* name : kWindowKeys)
        for (const ACCEL& key : keysOf(LoadAcceleratorsA(GetModuleHandleA(nullptr), name))) {
            UINT id = key.cmd;
            bool known = std::any_of(chains.begin(), chains.end(), [id](const Chain& c) { return c.handles(id); }) ||
                         std::find(std::begin(kEditorKeys), std::end(kEditorKeys), id) != std::end(kEditorKeys);
            EXPECT_TRUE(known) << name << ": the key of command " << id << " reaches nothing";
        }
}

TEST_F(CommandCoverage, ThePrintTemplateEditorsMenuAndButtonsAreCarriedOut)
{
    if (!installTestPrinter())
        GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
    rememberPrinter(kTestPrinterName, "winspool", "FILE:");
    PrintTemplate* tmpl = newPrintTemplate();
    strcpy(tmpl->title, "t.prt");
    HWND editor = openEditorWindow(tmpl, "t.prt");
    ASSERT_NE(editor, nullptr);
    activate(editor);
    ASSERT_EQ(activeChild(), editor);
    Chain chain{"print template editor",
                true,
                {printTemplateCommands(), frameFallbackCommands()},
                {printTemplateUnavailableCommands()},
                nullptr,
                false};
    std::vector<MenuItem> menu = shownMenu();
    ASSERT_FALSE(menu.empty());
    checkOffered(chain, menu, "menu");
    ButtonBar* bar = buttonBarOf(printTemplateEditorBarWindow());
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < bar->count; i++) {
        const ButtonBarEntry& entry = bar->entries[i];
        if (entry.command <= 0)
            continue;
        UINT id = (UINT)entry.command;
        EXPECT_TRUE(chain.handles(id)) << "the editor's button \"" << entry.tip << "\" (" << id << ") does nothing";
        EXPECT_EQ(SendMessageA(appState.frameWindow, kMsgFindUnavailableCommand, id, 0), 0)
            << "the button " << id << " says it is not available yet";
    }
}

}   // namespace

namespace {

enum class State { NoSheet, SheetWindow, DialogWindow, ListWindow, NotesWindow, DetailsWindow };
const char* const kStateNames[] = {"no sheet",    "sheet window", "dialog window",
                                   "list window", "notes window", "details window"};

class EveryWindow : public CommandCoverage {
protected:
    HWND windowOf(State state) const
    {
        switch (state) {
        case State::SheetWindow: return window;
        case State::DialogWindow: return dialogWindow;
        case State::ListWindow: return list;
        case State::NotesWindow: return notes;
        case State::DetailsWindow: return details;
        default: return nullptr;
        }
    }
};

// Utilities > Name Finder opens the Name Finder from the frame and from every window of
// a sheet, and a notes window's text is what Paste pastes into.
TEST_F(EveryWindow, TheNameFinderOpensFromEveryWindow)
{
    for (State state :
         {State::NoSheet, State::SheetWindow, State::DialogWindow, State::ListWindow, State::NotesWindow}) {
        SCOPED_TRACE(kStateNames[(int)state]);
        if (state == State::SheetWindow) {
            ASSERT_NO_FATAL_FAILURE(openSheets());
        }
        if (HWND target = windowOf(state))
            activate(target);
        DialogSeam seam;
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(IDM_NAME_FINDER, 0), 0);
        pumpMessages();
        EXPECT_TRUE(seam.messages().empty());
        ASSERT_NE(nameFinderWindow(), nullptr);
        if (state == State::NotesWindow) {
            EXPECT_EQ(nameFinderPasteTarget(notes), nameFinderPasteTarget(activeChild()));
            EXPECT_NE(nameFinderPasteTarget(notes), nullptr);
        }
        closeNameFinder();
        pumpMessages();
        EXPECT_EQ(nameFinderWindow(), nullptr);
    }
}

// Window > Debugger opens the debugger from the frame and from every window of a sheet,
// while no script runs.
TEST_F(EveryWindow, TheDebuggerOpensFromEveryWindow)
{
    ASSERT_NO_FATAL_FAILURE(openSheets());
    for (State state :
         {State::SheetWindow, State::DialogWindow, State::ListWindow, State::NotesWindow, State::DetailsWindow}) {
        SCOPED_TRACE(kStateNames[(int)state]);
        activate(windowOf(state));
        DialogSeam seam;
        SendMessageA(frame, WM_COMMAND, MAKEWPARAM(IDM_DEBUGGER, 0), 0);
        pumpMessages();
        EXPECT_TRUE(seam.messages().empty());
        ASSERT_NE(debuggerInstance(), nullptr);
        closeDebugger();
        EXPECT_EQ(debuggerInstance(), nullptr);
    }
}

}   // namespace
