/*
 * Starts the whole program in the test process and checks the frame window from start-up to exit.
 * The fixture writes the settings first, because start-up reads the data sheets, the window
 * position and the recent files from them; a test then starts the frame, sends it commands as
 * menus and scripts would, and looks at windows, settings and recorded help calls. Dialogs run
 * inside the sent command, so their answers are queued in a DialogSeam beforehand. Requests that
 * are posted take effect only when pumpMessages runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/startup.h"
#include "windows/frame/throttle.h"
#include "windows/frame/tipswindow.h"
#include "windows/sheets/sheetrequests.h"
#include "windows/tools/dieroller.h"

namespace {

// The keyword is copied, because the pointer passed with the call need not outlive it.
struct HelpCall {
    UINT command;
    std::string data;   // the keyword of HELP_PARTIALKEY
};
std::vector<HelpCall> helpCalls;

// Takes the place of WinHelp through winHelpHook. Only HELP_PARTIALKEY is read as carrying a
// string pointer; for other commands the data is left alone and an empty string recorded. TRUE
// reports success to the caller.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    helpCalls.push_back({command, command == HELP_PARTIALKEY ? std::string((const char*)data) : std::string()});
    return TRUE;
}

// Uses the source directory named by RW_SOURCE_DIR, or the current directory without it. In the
// second case the path is relative, so it changes its meaning when the program changes the current
// directory.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

// Opens and closes the settings key for each value, so no key is held open while the program under
// test uses the store.
void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// A setting that does not exist reads as an empty string.
std::string readSetting(const char* section, const char* name)
{
    char buffer[300] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, section, name, "", buffer, sizeof buffer);
    closeSettingsKey(key);
    return buffer;
}

std::string windowText(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Gives the child's rectangle in client coordinates of its parent, so that neighbouring children
// can be compared edge to edge. A RECT is laid out as two POINTs, hence the count of 2.
RECT childRect(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
    return r;
}

// A document window that answers the close question as the test says.
int childAnswer = 1;
int childQuestions = 0;
// The frame puts the close question to its documents as WM_QUERYENDSESSION; a result of 0 refuses.
// Other messages go to DefMDIChildProcA, which an MDI child needs for activation, sizing and its
// menu.
LRESULT CALLBACK testChildProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QUERYENDSESSION) {
        childQuestions++;
        return childAnswer;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

// Needs a started frame, since the MDI client creates the window. A second call finds the class
// already registered; that registration fails without effect and the window is created from the
// existing class.
HWND openTestChild()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = testChildProc;
    wc.hInstance = appInstance();
    wc.lpszClassName = "FrameTestChild";
    RegisterClassA(&wc);
    MDICREATESTRUCTA mcs = {};
    mcs.szClass = "FrameTestChild";
    mcs.szTitle = "Test document";
    mcs.hOwner = appInstance();
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;   // the client lets its children choose every style
    return (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&mcs);
}

// The running program, started as WinMain starts it, against the sample game system in
// a settings store of the test's own.
class Frame : public testing::Test {
protected:
    // Runs before any start(), because the program reads these values only while starting. The
    // tips window and the shortcut pane are switched off so that tests begin with just the bars
    // and the document area.
    void SetUp() override
    {
        savedPrefs = appPreferences;
        savedHelpHook = winHelpHook;
        winHelpHook = recordHelp;
        helpCalls.clear();
        childAnswer = 1;
        childQuestions = 0;
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Shortcuts", "Show", "0");
        // Left, top, width and height; the closing test reads the same four numbers back.
        writeSetting("wright", "screenPos", "10 20 700 500");
    }
    // Destroys a frame that a test left open and removes the quit message. A WM_QUIT left in the
    // queue would make quit() in the next test succeed for the wrong reason. The preferences go
    // back last, once the frame no longer uses them.
    void TearDown() override
    {
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        appPreferences = savedPrefs;
        winHelpHook = savedHelpHook;
    }

    // Starts without a command line and handles the messages that start-up left in the queue
    // before the test looks at anything.
    HWND start()
    {
        HWND frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        return frame;
    }

    // Whether the frame quit: its window is gone and the quit message was posted.
    bool quit()
    {
        MSG msg;
        // Taking the message off the queue means that one close answers true once. While the
        // window still exists the queue is not touched.
        return !IsWindow(frame_) && PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    // As a member it is set up before SetUp writes the settings and lasts until after TearDown, so
    // what the frame saves while closing also lands in the test's own store.
    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    WinHelpHook savedHelpHook = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(Frame, StartsWithItsMenuBarsAndTheRememberedDataSheets)
{
    frame_ = start();
    ASSERT_NE(frame_, nullptr);
    EXPECT_EQ(appState.frameWindow, frame_);
    EXPECT_EQ(windowText(frame_), "Runewright");
    char className[32] = "";
    GetClassNameA(frame_, className, sizeof className);
    EXPECT_STREQ(className, "wright");

    HMENU menu = GetMenu(frame_);
    ASSERT_NE(menu, nullptr);
    const char* popups[] = {"&File", "&Edit", "&Utilities", "&Window", "&Help", "Updates"};
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    for (int i = 0; i < 6; i++) {
        char text[64] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, popups[i]);
    }

    ASSERT_NE(appState.mdiClient, nullptr);
    ASSERT_NE(mainButtonBarWindow(), nullptr);
    ASSERT_NE(statusBarWindow(), nullptr);
    // The bar on top, the status bar at the bottom and the documents between them.
    RECT client, bar, status, mdi;
    // Client coordinates of the frame, the same that childRect gives for its children; the four
    // edges below therefore meet without gap or overlap.
    GetClientRect(frame_, &client);
    bar = childRect(mainButtonBarWindow());
    status = childRect(statusBarWindow());
    mdi = childRect(appState.mdiClient);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(mdi.top, bar.bottom);
    EXPECT_EQ(mdi.bottom, status.top);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(windowText(statusBarWindow()), "Press F1 for help.");

    GameSystem* gs = nullptr;
    // The data sheet is found by its file name alone, although the setting names it with its
    // folder.
    EXPECT_NE(findLoadedDataSheet("glasswater.cds", &gs), nullptr);
    ASSERT_NE(gs, nullptr);
    EXPECT_STREQ(gs->name, "Glasswater");
    EXPECT_TRUE(appState.startupFinished);
    EXPECT_EQ(appState.currentAccelerators, frameResources.frameAccel);
}

TEST_F(Frame, AMissingRememberedDataSheetIsReportedAndStartUpGoesOn)
{
    // The missing sheet comes first, so finding the second one proves that loading went on after
    // the message.
    writeSetting("Data Sheets", "datasheet0", "Glasswater\\gone.cds");
    writeSetting("Data Sheets", "datasheet1", "Glasswater\\glasswater.cds");
    DialogSeam seam;
    seam.expectMessage("Cannot open data sheet").press(IDOK);
    frame_ = start();
    ASSERT_NE(frame_, nullptr);
    GameSystem* gs = nullptr;
    EXPECT_NE(findLoadedDataSheet("glasswater.cds", &gs), nullptr);
}

TEST_F(Frame, ClosingSavesTheFrameSettingsAndQuits)
{
    frame_ = start();
    MoveWindow(frame_, 30, 40, 640, 480, TRUE);
    // Sent rather than posted, so the frame has finished closing, or has refused to, when the call
    // returns.
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit());
    EXPECT_EQ(appState.frameWindow, nullptr);
    EXPECT_EQ(readSetting("wright", "screenPos"), "30 40 640 480");
    GameSystem* gs = nullptr;
    EXPECT_EQ(findLoadedDataSheet("glasswater.cds", &gs), nullptr) << "game systems are freed with the frame";
}

TEST_F(Frame, ShutdownAsksEveryDocumentAndARefusalKeepsEverything)
{
    frame_ = start();
    HWND agreeing = openTestChild();
    HWND refusing = openTestChild();
    ASSERT_TRUE(agreeing && refusing);

    childAnswer = 0;   // both refuse: the user pressed Cancel
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    // Both documents are asked although the first answer is already a refusal, and neither has
    // been closed by then.
    EXPECT_EQ(childQuestions, 2);
    EXPECT_TRUE(IsWindow(frame_));
    EXPECT_TRUE(IsWindow(agreeing) && IsWindow(refusing));

    childAnswer = 1;   // Yes or No: the document is saved or dropped, and closes
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(agreeing) || IsWindow(refusing));
    EXPECT_TRUE(quit());
}

TEST_F(Frame, ABusyFieldRefusesToCloseWithoutAMessage)
{
    frame_ = start();
    // A field with a script, marked as changed and holding the focus, counts as busy. It is a
    // local variable in no dialog.
    DlgItem field = {};
    char script[] = "x = 1";
    field.script = script;
    setFieldValueChanged(&field, true);
    setFocusedField(&field);
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame_));
    // Lets the close go through, and drops the pointer to the local field before it goes out of
    // scope.
    clearFocusedField();
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit());
}

TEST_F(Frame, MenuShowsWhichCommandsCanRunWithoutADocument)
{
    frame_ = start();
    HMENU menu = GetMenu(frame_);
    // The frame greys its commands when the menu is about to open, so the states are read after
    // this message.
    SendMessageA(frame_, WM_INITMENU, (WPARAM)menu, 0);
    // An id that is not in the menu gives (UINT)-1 with every bit set, so in the second loop a
    // missing command fails like a grey one.
    auto state = [&](UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); };
    for (UINT id : {IDM_UNDO, IDM_PASTE}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(state(id) & MF_GRAYED);
    }
    for (UINT id :
         {IDM_FILE_OPEN, IDM_LOAD_DATASHEET, IDM_RELOAD_ALL_DATASHEETS, IDM_PREFERENCES, IDM_SHOW_TIPS, IDM_FILE_EXIT,
          IDM_CLOSE_ALL, IDM_HELP_CONTENTS, IDM_UPDATE_SHEETS, IDM_DIE_ROLLER, IDM_DEBUGGER, IDM_NAME_FINDER}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(state(id) & MF_GRAYED);
    }
}

TEST_F(Frame, CommandsReachTheirHandlers)
{
    frame_ = start();
    // Button bar and status bar switch off and on; the documents take the room.
    int mdiTop = childRect(appState.mdiClient).top;
    SendMessageA(frame_, WM_COMMAND, IDM_BUTTON_BAR, 0);
    EXPECT_EQ(mainButtonBarWindow(), nullptr);
    // The bar is 30 pixels high: with it gone the documents start that much further up.
    EXPECT_EQ(childRect(appState.mdiClient).top, mdiTop - 30);
    SendMessageA(frame_, WM_COMMAND, IDM_BUTTON_BAR, 0);
    EXPECT_NE(mainButtonBarWindow(), nullptr);
    SendMessageA(frame_, WM_COMMAND, IDM_STATUS_BAR, 0);
    // Stays off until the Preferences step below, which has to bring it back.
    EXPECT_EQ(statusBarWindow(), nullptr);

    // Help commands with no document go to the main help file.
    SendMessageA(frame_, WM_COMMAND, IDM_HELP_CONTENTS, 0);
    SendMessageA(frame_, WM_COMMAND, IDM_HELP_GAME_SYSTEM, 0);
    // The keyword travels as a global atom in lParam. The command is sent, not posted, so the atom
    // may be deleted as soon as the call returns.
    ATOM atom = GlobalAddAtomA("Fireball");
    SendMessageA(frame_, WM_COMMAND, IDM_HELP_KEYWORD, atom);
    GlobalDeleteAtom(atom);
    ASSERT_EQ(helpCalls.size(), 3u);
    EXPECT_EQ(helpCalls[0].command, (UINT)HELP_CONTENTS);
    // With no document there is no game system to show help for, so the main contents are opened
    // instead.
    EXPECT_EQ(helpCalls[1].command, (UINT)HELP_CONTENTS);
    EXPECT_EQ(helpCalls[2].command, (UINT)HELP_PARTIALKEY);
    EXPECT_EQ(helpCalls[2].data, "Fireball");

    // The tips window opens and the frame destroys it on request.
    SendMessageA(frame_, WM_COMMAND, IDM_SHOW_TIPS, 0);
    EXPECT_NE(tipWindow(), nullptr);
    SendMessageA(frame_, kMsgDestroyTipWindow, 0, 0);
    EXPECT_EQ(tipWindow(), nullptr);

    // Preferences: the bars follow what the dialog stored.
    DialogSeam seam;
    // Queued before the command, because the modal dialog opens and closes inside SendMessageA.
    seam.expect("PreferencesDlg").check(IDC_PREFS_STATUS_BAR, true).press(IDOK);
    SendMessageA(frame_, WM_COMMAND, IDM_PREFERENCES, 0);
    EXPECT_NE(statusBarWindow(), nullptr);

    seam.expect("LoadDataSheetDlg").press(IDCANCEL);
    SendMessageA(frame_, WM_COMMAND, IDM_LOAD_DATASHEET, 0);
    EXPECT_EQ(seam.pending(), 0u);

    // Print Auxiliary Files lists the sample game system's documents; sent by name with
    // an argument it names the file to select.
    std::string rows, selected;
    seam.expect("PrintAuxFiles")
        .inspect([&](HWND dlg) {
            char text[200] = "";
            SendDlgItemMessageA(dlg, IDC_AUXFILES_LIST, LB_GETTEXT, 0, (LPARAM)text);
            rows = text;
        })
        .press(IDCANCEL);
    SendMessageA(frame_, WM_COMMAND, IDM_PRINT_AUXILIARY, 0);
    EXPECT_EQ(rows, "Rule Summary");
    // A name that is not in the list is reported first; then the dialog opens all the same with
    // its first row selected.
    std::vector<std::string> arguments{"Missing Map"};
    seam.expectMessage("The file \"Missing Map\" cannot be printed because it cannot be found.").press(IDOK);
    seam.expect("PrintAuxFiles")
        .inspect([&](HWND dlg) {
            char text[200] = "";
            HWND list = GetDlgItem(dlg, IDC_AUXFILES_LIST);
            SendMessageA(list, LB_GETTEXT, (WPARAM)SendMessageA(list, LB_GETCURSEL, 0, 0), (LPARAM)text);
            selected = text;
        })
        .press(IDCANCEL);
    ASSERT_TRUE(sendFrameCommand(IDM_PRINT_AUXILIARY, &arguments));
    EXPECT_EQ(selected, "Rule Summary");
    EXPECT_EQ(seam.pending(), 0u);
    // Counts message boxes only; the dialogs answered by template name above are not among them.
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "File Not Found");
}

TEST_F(Frame, CommandsGoToTheActiveDocumentFirst)
{
    frame_ = start();
    HWND child = openTestChild();
    ASSERT_NE(child, nullptr);
    // The same command that reached the main help file without a document must now record no help
    // call.
    SendMessageA(frame_, WM_COMMAND, IDM_HELP_GAME_SYSTEM, 0);
    EXPECT_TRUE(helpCalls.empty()) << "the document answers help for its own game system";
    SendMessageA(frame_, WM_COMMAND, IDM_FILE_CLOSE, 0);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(childQuestions, 1);
}

TEST_F(Frame, AcceleratorsAndCommandsSentToTheFrame)
{
    frame_ = start();
    // A key press as the main loop would take it from the queue; a true result means the
    // accelerator table used it up.
    MSG key = {frame_, WM_KEYDOWN, VK_F1, 0};
    EXPECT_TRUE(translateFrameMessage(&key));
    pumpMessages();
    ASSERT_EQ(helpCalls.size(), 1u) << "F1 with no document shows the help contents";
    EXPECT_EQ(helpCalls[0].command, (UINT)HELP_CONTENTS);

    // Every command of the frame is built: Show Shortcuts sent to it turns the pane over.
    DialogSeam seam;
    // The pane may be missing or merely hidden; both count as not shown.
    auto paneShown = [] { return shortcutPaneWindow() && IsWindowVisible(shortcutPaneWindow()); };
    bool before = paneShown();
    EXPECT_EQ(SendMessageA(frame_, WM_COMMAND, IDM_SHOW_SHORTCUTS, 0), 0);
    EXPECT_NE(paneShown(), before);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_TRUE(IsWindow(frame_));
}

// A shortcut may name the filter Filter Character Sheets starts from.
TEST_F(Frame, FilterCharacterSheetsOpensOnTheFilterItsShortcutNames)
{
    frame_ = start();
    DialogSeam seam;
    // The function given to inspect runs while the dialog is open, before Cancel is pressed.
    seam.expect("MULTIPLEFILTER")
        .inspect([](HWND dlg) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MULTI_PRINT_FILTER), BST_CHECKED);
            HWND filters = GetDlgItem(dlg, IDC_MULTI_FILTERS);
            char name[MAX_PATH] = "";
            SendMessageA(filters, LB_GETTEXT, (WPARAM)SendMessageA(filters, LB_GETCURSEL, 0, 0), (LPARAM)name);
            EXPECT_STREQ(name, "xhtml-crew-card.flt");
        })
        .press(IDCANCEL);
    // The argument names the filter with its folder, while the list in the dialog shows the file
    // name alone.
    std::vector<std::string> arguments = {"Glasswater\\xhtml-crew-card.flt"};
    ASSERT_TRUE(sendFrameCommand(IDM_FILTER_SHEETS, &arguments));
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(Frame, DieRollerOpensFromTheMenuAndClosesOnRequestAndAtExit)
{
    frame_ = start();
    SendMessageA(frame_, WM_COMMAND, IDM_DIE_ROLLER, 0);
    HWND roller = dieRollerWindow();
    ASSERT_NE(roller, nullptr);
    EXPECT_TRUE(IsWindowVisible(roller));
    // Without an owner the window is not destroyed by Windows along with the frame, so the program
    // has to close it at exit; the end of this test checks that.
    EXPECT_EQ(GetWindow(roller, GW_OWNER), nullptr);
    SendMessageA(frame_, WM_COMMAND, IDM_DIE_ROLLER, 0);
    EXPECT_EQ(dieRollerWindow(), roller) << "one window, shown again";

    // Close asks the frame, which destroys the window.
    SendMessageA(roller, WM_COMMAND, IDCANCEL, 0);
    // The window does not destroy itself on Cancel, so the frame is given the chance to handle the
    // request from the queue.
    pumpMessages();
    EXPECT_FALSE(IsWindow(roller));
    EXPECT_EQ(dieRollerWindow(), nullptr);

    SendMessageA(frame_, WM_COMMAND, IDM_DIE_ROLLER, 0);
    roller = dieRollerWindow();
    ASSERT_NE(roller, nullptr);
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit());
    EXPECT_FALSE(IsWindow(roller));
    EXPECT_EQ(dieRollerWindow(), nullptr);
}

TEST_F(Frame, StatusBarShowsTheHelpOfTheMenuItemUnderThePointer)
{
    frame_ = start();
    HWND status = statusBarWindow();
    ASSERT_NE(status, nullptr);
    struct Row {
        UINT id;
        const char* text;
    } rows[] = {
        {IDM_FILE_EXIT, "Exit the application."},  {10003, "Run the indicated script."},
        {15002, "Bring indicated window to top."}, {1703, "Open the indicated dialog."},
        {1811, "Open the indicated list."},        {2005, "Redisplay list in new format."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // The low word is the item's id, the high word its flags. Most of these ids are not the
        // first of their range: 10003 gets the text of 10000, and 1811 that of 1800.
        SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(row.id, MF_STRING), (LPARAM)GetMenu(frame_));
        EXPECT_EQ(windowText(status), row.text);
    }
    // A popup has no text of its own, so the bar returns to its default.
    SendMessageA(frame_, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), (LPARAM)GetMenu(frame_));
    EXPECT_EQ(windowText(status), "Press F1 for help.");
}

TEST_F(Frame, RecentFilesAreReadAtStartUpShownInTheFileMenuAndOpened)
{
    std::string gone = samplesPath() + "\\gone.chr";
    writeSetting("Recent Files", "File0", gone.c_str());
    frame_ = start();
    HMENU menu = GetMenu(frame_);
    SendMessageA(frame_, WM_INITMENU, (WPARAM)menu, 0);
    // GetMenuState gives (UINT)-1 for an id that is not in the menu. The first file has taken the
    // place of the IDM_RECENT_FILES entry.
    EXPECT_NE(GetMenuState(menu, IDM_RECENT_FILE_FIRST, MF_BYCOMMAND), (UINT)-1);
    EXPECT_EQ(GetMenuState(menu, IDM_RECENT_FILES, MF_BYCOMMAND), (UINT)-1);

    DialogSeam seam;
    seam.expectMessage("The file 'gone.chr' does not exist.").press(IDOK);
    SendMessageA(frame_, WM_COMMAND, IDM_RECENT_FILE_FIRST, 0);
    EXPECT_EQ(seam.pending(), 0u);

    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit());
    // A file that could not be opened keeps its place in the list.
    EXPECT_EQ(readSetting("Recent Files", "File0"), gone) << "written back at exit";
}

// The character-sheet windows below the MDI client.
std::vector<HWND> sheetWindows()
{
    std::vector<HWND> found;
    // Siblings come in Z order with the topmost first, so element 0 is the sheet window nearest
    // the front. Other document windows are passed over by class name.
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpiA(name, "MdiCharsheetChild") == 0)
            found.push_back(w);
    }
    return found;
}

TEST_F(Frame, TheCommandLinesSheetOpensInItsWindowAndASecondOpenAsksFirst)
{
    std::string path = samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr";
    // The path is quoted, as a command line passes a name that may contain spaces.
    frame_ = startApplication(appInstance(), ("\"" + path + "\"").c_str(), SW_SHOWNORMAL);
    pumpMessages();
    ASSERT_EQ(sheetWindows().size(), 1u);
    HWND first = sheetWindows()[0];
    EXPECT_EQ(windowText(first), "oskar-reedmarsh.chr");
    EXPECT_EQ(activeMdiChild(), first);

    // From the recent list: the open copy is offered; No opens a second window.
    addRecentFile(path);
    DialogSeam seam;
    seam.expectMessage("This file is already open").press(IDNO);
    SendMessageA(frame_, WM_COMMAND, IDM_RECENT_FILE_FIRST, 0);
    pumpMessages();
    EXPECT_EQ(sheetWindows().size(), 2u);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Character Sheet Already Open");

    // Yes activates an open copy instead of opening a third.
    seam.expectMessage("This file is already open").press(IDYES);
    SendMessageA(frame_, WM_COMMAND, IDM_RECENT_FILE_FIRST, 0);
    pumpMessages();
    EXPECT_EQ(sheetWindows().size(), 2u);

    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit()) << "unchanged sheets close without a question";
}

TEST_F(Frame, TheCommandLineSaysWhenItsFileIsMissingAndMovesToTheFilesFolder)
{
    std::string missing = sandbox.folder().file("gone.chr");
    {
        DialogSeam seam;
        seam.expectMessage("Character sheet " + missing + " does not exist").press(IDOK);
        // Here the path goes in without quotes, which is accepted too. The frame starts although
        // there is no sheet to open.
        frame_ = startApplication(appInstance(), missing.c_str(), SW_SHOWNORMAL);
        pumpMessages();
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_TRUE(sheetWindows().empty());
    }
    // The first program has to be gone, and its quit message taken, before the same test starts a
    // second one.
    SendMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(quit());

    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    std::string folder = samplesPath() + "\\Glasswater";
    frame_ = startApplication(appInstance(), (" \"" + folder + "\\oskar-reedmarsh.chr\"").c_str(), SW_SHOWNORMAL);
    pumpMessages();
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    // The directory belongs to the whole process. It is put back before GetFullPathNameA below,
    // which resolves a relative samples path against it.
    SetCurrentDirectoryA(saved);
    char expected[MAX_PATH];
    GetFullPathNameA(folder.c_str(), sizeof expected, expected, nullptr);
    // Compared without regard to case, as Windows treats folder names.
    EXPECT_EQ(lstrcmpiA(now, expected), 0) << now << " and " << expected;
    EXPECT_EQ(sheetWindows().size(), 1u);
}

TEST_F(Frame, PrintingFromTheCommandLineClosesTheProgramAfterward)
{
    char saved[MAX_PATH];
    // Opening a sheet from the command line moves to its folder, so the directory is noted first
    // and restored after the start.
    GetCurrentDirectoryA(sizeof saved, saved);
    std::string path = samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr";
    // Asked for the print template to use, the user cancels: the program closes all the same.
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDCANCEL);
    frame_ = startApplication(appInstance(), ("/p \"" + path + "\"").c_str(), SW_SHOWNORMAL);
    SetCurrentDirectoryA(saved);
    ASSERT_NE(frame_, nullptr);
    EXPECT_TRUE(IsWindow(frame_)) << "closed by the message loop, not before";
    // The close comes through the queue: startApplication still returns a living window, and the
    // frame goes only when messages are handled.
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(IsWindow(frame_)) << "the frame is closed once the sheet was printed";
}

TEST_F(Frame, FileNewMakesAnUntitledSheetFromTheTemplate)
{
    frame_ = start();
    DialogSeam seam;
    seam.expect("newFileDlg").selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater").press(IDOK);
    SendMessageA(frame_, WM_COMMAND, IDM_FILE_NEW, 0);
    pumpMessages();
    ASSERT_EQ(sheetWindows().size(), 1u);
    HWND window = sheetWindows()[0];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // what follows "Untitled" is left open.
    EXPECT_EQ(windowText(window).rfind("Untitled", 0), 0u) << windowText(window);
    // The template used is remembered relative to the source directory.
    EXPECT_EQ(readSetting("wright", "defTemplate"), "Glasswater\\crew.cst");
}

TEST_F(Frame, UnloadAllLoadsTheRememberedDataSheetsAgain)
{
    frame_ = start();
    GameSystem* before = nullptr;
    ASSERT_NE(findLoadedDataSheet("glasswater.cds", &before), nullptr);
    SendMessageA(frame_, WM_COMMAND, IDM_UNLOAD_ALL_DATASHEETS, 0);
    // Looked up afresh, since the pointer found before the command belongs to a game system that
    // was unloaded.
    GameSystem* after = nullptr;
    EXPECT_NE(findLoadedDataSheet("glasswater.cds", &after), nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->name, "Glasswater");
}

// Ids in certain ranges share the text of the first id of their range: 1700 to 1711 give 1700,
// 1800 to 1811 give 1800, 2000 to 9999 give 2000, 10000 to 14999 give 10000, and 15000 upward
// gives 15000. The ids tested just outside, such as 1699, 1712 and 1999, keep their own number.
TEST(FrameStatusText, MapsMenuIdsToTheirHelpTexts)
{
    struct Row {
        UINT id, text;
    } rows[] = {{1699, 1699},   {1700, 1700},   {1711, 1700},   {1712, 1712},  {1800, 1800},
                {1811, 1800},   {1812, 1812},   {1999, 1999},   {2000, 2000},  {9999, 2000},
                {10000, 10000}, {14999, 10000}, {15000, 15000}, {40000, 15000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(statusTextForMenuId(row.id), row.text);
    }
}

// The post functions only queue a request and report that it was queued. Failures to open or
// create the sheet appear later as messages, once the frame handles the request.
TEST_F(Frame, SheetRequestsOfScriptsAreCarriedOutFromTheQueue)
{
    frame_ = start();
    ASSERT_NE(frame_, nullptr);
    std::string wren = samplesPath() + "\\Glasswater\\wren-tallow.chr";
    ASSERT_TRUE(postOpenSheetRequest(wren.c_str(), "", ""));
    EXPECT_TRUE(sheetWindows().empty());   // nothing before the message loop runs
    pumpMessages();
    ASSERT_EQ(sheetWindows().size(), 1u);
    EXPECT_EQ(windowText(sheetWindows()[0]), "wren-tallow.chr");

    // A sheet from a template below the source directory: a new untitled window.
    std::string oskar = samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr";
    ASSERT_TRUE(postCreateSheetRequest(oskar.c_str()));
    pumpMessages();
    EXPECT_EQ(sheetWindows().size(), 2u);

    DialogSeam seam;
    std::string gone = samplesPath() + "\\gone.chr";
    seam.expectMessage("The character sheet " + gone + " could not be opened.").press(IDOK);
    ASSERT_TRUE(postOpenSheetRequest(gone.c_str(), "", ""));
    pumpMessages();
    // The path lies outside the source directory, so no sheet is made from it and the window count
    // below stays at two.
    seam.expectMessage("A character sheet cannot be created based on the template C:\\elsewhere\\x.tpl.").press(IDOK);
    ASSERT_TRUE(postCreateSheetRequest("C:\\elsewhere\\x.tpl"));
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(sheetWindows().size(), 2u);
    ASSERT_GE(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Unable to Open Character Sheet");

    seam.expectMessage("A script made an invalid request to open a character sheet.").press(IDOK);
    // A request message that carries no request at all; sent directly, it is answered before the
    // call returns.
    SendMessageA(frame_, kMsgOpenSheetRequest, 0, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().back().title, "Cannot Open Character Sheet");
}

TEST_F(Frame, AnOpenRequestRunsItsScriptWithItsArgumentAsAMenuEntry)
{
    // Holds the script file for as long as the test runs, as the request names it by path and is
    // carried out later.
    TempFolder folder;
    folder.write("opening.scp",
                 "\"Conversion script v. 1\"\r\ntitle \"Opening\"\r\n"
                 "gamesystem \"Glasswater\" \"Glasswater\"\r\n"
                 "warn \"the file ran\";\r\n");
    std::string script = folder.file("opening.scp");
    frame_ = start();
    ASSERT_NE(frame_, nullptr);
    std::string wren = samplesPath() + "\\Glasswater\\wren-tallow.chr";
    DialogSeam seam;
    // The expectations are queued in the order the scripts must run: the file first, then the
    // argument, which is itself a script statement.
    seam.expectMessage("the file ran").press(IDOK);
    seam.expectMessage("the argument ran").press(IDOK);
    ASSERT_TRUE(postOpenSheetRequest(wren.c_str(), script.c_str(), "warn \"the argument ran\";"));
    pumpMessages();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(sheetWindows().size(), 1u);
}

}   // namespace
