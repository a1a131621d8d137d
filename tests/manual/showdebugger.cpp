// Shows the script debugger stopped in a script, for looking at it on a screen:
//   showdebugger.exe [--open] [--unowned]
// A short drill runs on a sheet of its own; the debugger stops at the entry of its
// subroutine (a subroutine breakpoint), with a line breakpoint further down. With --open
// the debugger is only opened, and no script runs. With --unowned the debugger has no
// owner window: windows owned by another come out black in the screenshots' virtual
// desktop (the Tips window too).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "lang/symtab.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/settings.h"
#include "windows/debugger/debuggerwindow.h"
#include "windows/frame/wiring.h"

namespace {

const char kDrill[] =
    "# A drill: tally the crew's marks.\r\n"
    "marks = 0; rounds = 0;\r\n"
    "name = \"Oskar\";\r\n"
    "sub tally(n) {\r\n"
    "\tvar doubled = n * 2;\r\n"
    "\tmarks = marks + doubled;\r\n"
    "\treturn marks;\r\n"
    "}\r\n"
    "while (rounds < 3)\r\n"
    "  rounds = rounds + 1;\r\n"
    "  tally(rounds);\r\n"
    "endwhile\r\n";

constexpr UINT kRunDrill = WM_APP + 1;
Sheet* sheet = nullptr;

bool hasArgument(const char* flag)
{
    for (int i = 1; i < __argc; i++)
        if (strcmp(__argv[i], flag) == 0)
            return true;
    return false;
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kRunDrill: executeScriptText(sheet, nullptr, "drill.scp", kDrill, kDrill, 1, nullptr); return 0;
    case kMsgCloseDebugger: closeDebugger(); return 0;
    case WM_CLOSE:
        if (refuseExitWhileDebugging(hwnd))
            return 0;
        break;
    case WM_DESTROY:
        closeDebugger();
        appState.frameWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    wireProgram();
    setSettingsRegistryPath("Software\\Brightmoor Software\\Runewright\\ShowDebugger");
    initSettingsStore();
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::debugBreakpoints, "drill.scp", "10");
    writeSettingString(key, setting::debug, "WindowPosition", "0 0 0 0");
    closeSettingsKey(key);

    sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    defineVariable(sheet->symbols, "crew", "4", nullptr, nullptr, nullptr);
    defineVariable(sheet->symbols, "vessel", "\"Reedmarsh\"", nullptr, nullptr, nullptr);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "ShowDebuggerFrame";
    RegisterClassA(&wc);
    appState.frameWindow = CreateWindowA("ShowDebuggerFrame", "Runewright", WS_OVERLAPPEDWINDOW, 20, 20, 800, 600,
                                         nullptr, nullptr, instance, nullptr);
    if (!appState.frameWindow)
        return 1;
    ShowWindow(appState.frameWindow, show);
    UpdateWindow(appState.frameWindow);

    HWND frame = appState.frameWindow;
    if (hasArgument("--unowned"))
        appState.frameWindow = nullptr;
    openDebugger();
    appState.frameWindow = frame;
    DebuggerDlg* debugger = debuggerInstance();
    if (!debugger)
        return 1;
    debugger->addSubBreakpoint("tally");
    SendMessageA(debugger->window(), WM_COMMAND, IDC_DBG_GO, 0);
    if (!hasArgument("--open"))
        PostMessageA(appState.frameWindow, kRunDrill, 0, 0);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (appState.debuggerWindow && appState.debuggerAccelerators &&
            TranslateAcceleratorA(appState.debuggerWindow, appState.debuggerAccelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    freeSheet(sheet);
    return 0;
}
