/*
 * Brings the program up, runs its message loop, and reloads or frees what start-up loaded.
 * startApplication registers the window classes before it creates the frame, runs the loaders once
 * the frame is on screen, and opens the command line's file after them. runMessageLoop then offers
 * each message to translateFrameMessage and dispatches those it leaves. The interface font is
 * shared through frameResources and appState, so freeStartupResources has to clear it in both.
 */
#include "windows/frame/startup.h"

#include <commctrl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <float.h>
#include <new>
#include <string>

#include "items/rulesfile.h"
#include "model/converters.h"
#include "model/datasheetloading.h"
#include "model/filetypecache.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/itemdata.h"
#include "model/keyedfile.h"
#include "model/skinpicture.h"
#include "resources/resource.h"
#include "script/scriptmenus.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/appsettings.h"
#include "windows/frame/buttonbar.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/ddeserver.h"
#include "windows/frame/frame.h"
#include "windows/frame/helphook.h"
#include "windows/frame/openfile.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/shortcutpane.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/frame/tooltip.h"
#include "windows/frame/windowmenu.h"
#include "windows/gamesystems/readdatasheetdialog.h"
#include "windows/groups/groupwindow.h"
#include "windows/lists/listformat.h"
#include "windows/lists/listwindow.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"
#include "windows/richtext/textfilewindow.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/detailswindow.h"
#include "windows/sheets/noteswindow.h"
#include "windows/sheets/picturecontrol.h"
#include "windows/sheets/sheetdialogwindow.h"
#include "windows/sheets/spin.h"
#include "windows/templates/templateeditor.h"
#include "windows/tools/dieroller.h"

namespace {

// Held from startApplication until freeStartupResources, because the rich-edit window class exists
// only while its library is loaded.
HMODULE richEditLibrary = nullptr;
bool richEdit20 = false;

void resetFloatingPoint(int)
{
    // Floating-point faults never end the program: the unit is reset and work goes on.
    _fpreset();
    // The C runtime puts the default action back before it calls a handler, so without this line a
    // second fault would end the program.
    signal(SIGFPE, resetFloatingPoint);
}

bool registerFrameClass(const char* className)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ddeFrameWndProc;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    // A class background may be a system colour index plus one in place of a brush; the one keeps
    // colour 0 distinct from no brush.
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

HFONT createInterfaceFont()
{
    // A negative height asks for the height of the characters without the internal leading, here 8
    // units.
    return CreateFontA(-8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

void loadAccelerators()
{
    HINSTANCE instance = appInstance();
    frameResources.frameAccel = LoadAcceleratorsA(instance, "KTXACCEL");
    frameResources.editAccel = LoadAcceleratorsA(instance, "KTXEDITACCEL");
    frameResources.listAccel = LoadAcceleratorsA(instance, "LISTACCEL");
    frameResources.printAccel = LoadAcceleratorsA(instance, "PRTACCEL");
    frameResources.detailsAccel = LoadAcceleratorsA(instance, "KTXRICHED");
    frameResources.textAccel = LoadAcceleratorsA(instance, "KTXTEXT");
    // translateFrameMessage reads the current table for each message, so the frame's keys work
    // from here on until another table is put in its place.
    appState.currentAccelerators = frameResources.frameAccel;
}

// The file named on the command line, without the quotes a shell adds around a path
// with blanks.
// Blanks and a pair of quotes around a path cut off.
std::string unquotedPath(std::string path)
{
    // Trailing blanks go first, since otherwise the closing quote would not be the last character.
    // The text "C:\My Files\a.txt" in quotes with two blanks after it loses the blanks, then both
    // quotes. Leading blanks are left to the caller, and a lone quote is kept because a pair needs
    // two characters.
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t'))
        path.pop_back();
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    return path;
}

}   // namespace

bool richEdit20Available() { return richEdit20; }

bool registerWindowClasses()
{
    // A class already there counts as registered: a test starts the program many times
    // in one process.
    auto registered = [](bool done) { return done || GetLastError() == ERROR_CLASS_ALREADY_EXISTS; };
    // The chain stops at the first class that fails, so no later registration runs before the
    // error code is read for the message.
    bool ok = registerDieRollerClass() && registered(registerFrameClass(mainSettingsSection)) &&
              registered(registerCharsheetWindowClass()) && registered(registerDlgWindowClass()) &&
              registered(registerNotesWindowClass()) && registered(registerDetailsWindowClass()) &&
              registered(registerTextFileClass()) && registered(registerPictureWindowClass()) &&
              registered(registerButtonBarClass()) && registered(registerToolTipClass()) &&
              registered(registerStatusBarClass()) && registered(registerSpinControlClass()) &&
              registered(registerListWindowClass()) && registered(registerShortcutClass()) &&
              registerPreviewDisplayClass() && registered(registerTabbedDataSheetClass()) &&
              registered(registerPrintTemplateEditorClass()) && registerGroupWindowClass() &&
              registered(registerDataSheetWindowClass());
    if (!ok)
        showMessage("Error registering classes: error code %ld", (long)GetLastError());
    return ok;
}

void loadStartupFiles()
{
    loadGameSystemInfoFiles();
    loadScriptMenus();
    loadGameSystemPrefs();
    loadAllRules();
    loadConverters();
    // Data sheets come last, when the descriptions, rules and converters have been loaded.
    loadRememberedDataSheets();
}

// Works in two halves: everything made from the old game systems is let go, then the start-up
// loaders run again. The file type cache and the converters are renewed in the second half, still
// ahead of the data sheets. Settings, windows and the interface font are not touched.
void unloadAllDataSheets()
{
    freeGameSystems();
    clearItemDataAtoms();
    closeTextSectionFiles();
    // Merges the free blocks left by the mass release before the loaders allocate again; nothing
    // depends on its result.
    HeapCompact(GetProcessHeap(), 0);
    loadGameSystemInfoFiles();
    loadScriptMenus();
    loadAllRules();
    loadGameSystemPrefs();
    freeFileTypeCache();
    freeConverters();
    loadConverters();
    loadRememberedDataSheets();
}

void freeStartupResources()
{
    freeListResources();
    freeGameSystems();
    clearItemDataAtoms();
    closeTextSectionFiles();
    freeAllSkinPictures();
    freeFileTypeCache();
    freeConverters();
    destroyKeptDataSheetDialog();
    freeSheetMenu();
    freeGroupWindowResources();
    freePrintTemplateMenu();
    if (richEditLibrary)
        FreeLibrary(richEditLibrary);
    // Nulling the handles lets a second call pass over them and lets startApplication fill them
    // again in the same process.
    richEditLibrary = nullptr;
    if (frameResources.interfaceFont)
        DeleteObject(frameResources.interfaceFont);
    // dialogFont normally holds the very same handle and would dangle after the delete. The
    // comparison needs the old value, so it must come before interfaceFont is cleared. A different
    // dialog font is left alone.
    if (appState.dialogFont == frameResources.interfaceFont)
        appState.dialogFont = nullptr;
    frameResources.interfaceFont = nullptr;
}

HWND startApplication(HINSTANCE instance, const char* commandLine, int show)
{
    initProgramDirectory();
    initSettingsStore();
    loadSourceDirectory();
    if (!registerWindowClasses())
        return nullptr;

    // Loading the library is what registers its control class, so this must happen before any
    // rich-edit control is created. The older library is tried only when the newer one is absent;
    // if both fail, start-up goes on with a null handle.
    richEditLibrary = LoadLibraryA("RICHED20.DLL");
    richEdit20 = richEditLibrary != nullptr;
    if (!richEditLibrary)
        richEditLibrary = LoadLibraryA("riched32.dll");

    frameResources.frameMenu = LoadMenuA(instance, "KTX");
    loadSheetMenu();
    // The saved position is needed for CreateWindowExA below, so the settings are read before the
    // frame exists.
    FramePosition rect = readSettings();

    frameResources.interfaceFont = createInterfaceFont();
    // Set before any window is created: the status bar works out its height from this font in
    // WM_CREATE and does not measure again.
    appState.dialogFont = frameResources.interfaceFont;
    srand((unsigned)time(nullptr));
    InitCommonControls();

    char title[80] = "Runewright";
    LoadStringA(instance, IDS_APP_TITLE, title, sizeof title);
    HWND frame = CreateWindowExA(0, mainSettingsSection, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect.x, rect.y,
                                 rect.width, rect.height, nullptr, frameResources.frameMenu, instance, nullptr);
    if (!frame)
        return nullptr;
    appState.frameWindow = frame;
    // The saved maximized state overrides the show command handed in by the caller.
    ShowWindow(frame, appState.startMaximized ? SW_SHOWMAXIMIZED : show);
    UpdateWindow(frame);

    loadRecentFiles();
    // A missing help hook is reported but does not stop the start.
    if (!installHelpHook())
        showMessage("Unable to install help hook");
    loadAccelerators();
    loadListResources();
    signal(SIGFPE, resetFloatingPoint);

    loadStartupFiles();
    // Read now, so that a filter's landscape page finds the printer before any preview has.
    loadDefaultPrinter();
    appState.startupFinished = TRUE;

    if (commandLine && *commandLine)
        openCommandLine(frame, commandLine);
    resetStatusContext();
    if (appPreferences.showTipWindow)
        showTipWindow();
    return frame;
}

// Works from left to right: blanks, an optional "/p" in either case, blanks again, and the whole
// remainder as one path. For /p "C:\My Files\a.txt" the print flag is set and the path is C:\My
// Files\a.txt. Blanks inside a path therefore need no quotes, and a second file name would be
// taken as part of the first.
void openCommandLine(HWND frame, const char* commandLine)
{
    const char* p = commandLine ? commandLine : "";
    while (*p == ' ' || *p == '\t')
        p++;
    bool print = p[0] == '/' && (p[1] == 'p' || p[1] == 'P');
    if (print)
        p += 2;
    while (*p == ' ' || *p == '\t')
        p++;
    std::string path = unquotedPath(p);
    if (path.empty())
        return;
    // Opened just to learn whether the file can be read; openFileByType does the real loading.
    if (FILE* file = fopen(path.c_str(), "rb")) {
        fclose(file);
    } else {
        showMessage("Character sheet %s does not exist", path.c_str());
        return;
    }
    std::string directory;
    extractDirectory(path.c_str(), directory);
    if (!directory.empty())
        SetCurrentDirectoryA(directory.c_str());
    HWND window = nullptr;
    const char* name = findFileName(path.c_str());
    std::string fileName = name ? name : path;
    if (!openFileByType(frame, path, fileName.c_str(), &window, false) || !print)
        return;
    // A data sheet window is tried first because the answer also chooses the print command below.
    // Any other window is asked for its sheet, and no window at all gives null.
    Sheet* dataSheet = dataSheetWindowSheet(window);
    Sheet* sheet = dataSheet ? dataSheet : window ? getWindowSheet(window) : nullptr;
    if (!sheet) {
        showMessage("Cannot print file %s", fileName.c_str());
        return;
    }
    printCharsheet(frame, sheet, dataSheet ? IDM_PRINT_DATASHEET : IDM_PRINT_TEMPLATE);
    // Posted rather than sent, so the frame closes from the message loop after startApplication
    // has finished using it. When there is no sheet to print, the program stays open.
    PostMessageA(frame, WM_CLOSE, 0, 0);
}

// The first taker wins, so the order is the priority: debugger keys, the current table, the game
// system's table, the MDI keys, then the modeless window. A key bound in an accelerator table
// therefore never reaches the modeless window's Tab and Escape handling.
bool translateFrameMessage(MSG* msg)
{
    HWND frame = appState.frameWindow;
    if (appState.debuggerWindow && appState.debuggerAccelerators &&
        TranslateAcceleratorA(appState.debuggerWindow, appState.debuggerAccelerators, msg))
        return true;
    if (frame && appState.currentAccelerators) {
        // Greyed in the menu, a command not built yet would swallow its key silently.
        UINT id = acceleratorCommand(appState.currentAccelerators, *msg);
        if (id && SendMessageA(frame, kMsgFindUnavailableCommand, id, 0)) {
            // The 1 in the high word marks the command as coming from an accelerator, as
            // TranslateAcceleratorA would have done.
            SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 1), 0);
            return true;
        }
        if (TranslateAcceleratorA(frame, appState.currentAccelerators, msg))
            return true;
    }
    if (frame && appState.gameSystemAccelerators && TranslateAcceleratorA(frame, appState.gameSystemAccelerators, msg))
        return true;
    if (appState.mdiClient && TranslateMDISysAccel(appState.mdiClient, msg))
        return true;
    HWND modeless = appState.currentModelessDialog;
    if (!modeless)
        return false;
    if (msg->message == WM_KEYDOWN) {
        hideToolTip();
        HWND parent = GetParent(msg->hwnd);
        // The search starts from the control's direct parent, so Tab circles within a nested group
        // child. The key counts as used even when there is no next control, and the control is not
        // asked whether it wants Tab.
        if (msg->wParam == VK_TAB && parent) {
            bool back = GetKeyState(VK_SHIFT) < 0;
            if (HWND next = GetNextDlgTabItem(parent, msg->hwnd, back))
                SetFocus(next);
            return true;
        }
        // Escape cancels only in the modeless window's own controls, not in a group
        // child nested inside it.
        if (msg->wParam == VK_ESCAPE && parent == modeless) {
            SendMessageA(modeless, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
    }
    // IsDialogMessageA dispatches what it handles, so on true the loop must not dispatch the
    // message again.
    return IsDialogMessageA(modeless, msg) != 0;
}

int runMessageLoop()
{
    MSG msg = {};
    int result = 0;
    for (;;) {
        try {
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) {
                result = (int)msg.wParam;
                break;
            }
            // GetMessageA gives -1 on an error, with no valid message to dispatch; the loop then
            // ends with result 0.
            if (got < 0)
                break;
            if (translateFrameMessage(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } catch (const std::bad_alloc&) {
            // Running out of memory in a handler ends the loop instead of resuming it, and the
            // help hook below is still removed.
            showOutOfMemory();
            break;
        }
    }
    removeHelpHook();
    return result;
}
