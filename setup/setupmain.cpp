// Entry point of setup.exe.
#include <windows.h>

#include <objbase.h>

#include "resources/setupres.h"
#include "setup/commandline.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/startup.h"

namespace {

// The directory of the running program; a bare drive keeps its backslash.
std::string programDirectory()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory = path;
    size_t slash = directory.find_last_of('\\');
    directory = slash == std::string::npos ? std::string() : directory.substr(0, slash);
    // Without its backslash "C:" would mean the current directory of that drive, so C:\setup.exe
    // has to give "C:\" here.
    if (directory.size() == 2 && directory[1] == ':')
        directory += '\\';
    return directory;
}

int setupMain(const std::string& commandLine, int showCommand)
{
    SetupState& s = setupState;
    s.setupDirectory = programDirectory();
    SetupArguments arguments = parseSetupArguments(splitCommandLine(commandLine));
    if (!arguments.error.empty()) {
        MessageBoxA(nullptr, arguments.error.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    s.runningFromCopy = arguments.runningFromCopy;
    // Stored before readSetupInfo, which looks for a directory in the registry or setup.inf only
    // when this one is empty.
    s.installDirectory = arguments.installDirectory;
    if (!arguments.setupDirectory.empty())
        s.setupDirectory = arguments.setupDirectory;

    s.setupInfoPath = makeFilePath(s.setupDirectory, loadSetupString(IDS_SETUP_INF_NAME));
    if (!s.info.load(s.setupInfoPath))
        return 0;
    s.multiDisk = s.info.getInt("disks", "number", 1) > 1;
    // A multi-disk release goes on only in the copy; this process hands its command line to
    // restartFromTemp and ends. The check comes before the main dialog is made.
    if (s.multiDisk && !s.runningFromCopy) {
        restartFromTemp(commandLine);
        return 0;
    }
    // The installer reports unreadable disks and missing files itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    registerSetupClass();

    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    bool described = readSetupInfo();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (!described)
        return 0;
    HWND dlg = createMainDialog(showCommand);
    int code = 0;
    if (dlg) {
        MSG message;
        // The main dialog is modeless, so this loop drives it: IsDialogMessageA handles Tab, Enter
        // and the like, and the quit message ends the loop with its wParam as the exit code.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (IsDialogMessageA(dlg, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        code = static_cast<int>(message.wParam);
        DestroyWindow(dlg);
        s.mainDialog = nullptr;
    }
    cleanupSetup();
    return code;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showCommand)
{
    CoInitialize(nullptr);
    HMODULE richEdit = LoadLibraryA("RICHED20.DLL");
    // Set before the fallback, so it is true only for RICHED20.DLL.
    setupState.richEdit2 = richEdit != nullptr;
    if (!richEdit)
        richEdit = LoadLibraryA("riched32.dll");
    int code = setupMain(commandLine ? commandLine : "", showCommand);
    // Copied out because resetSetupState clears the command along with the rest of the state; it
    // also closes the log before the next program starts.
    std::string chain = setupState.chainCommand;
    resetSetupState();
    // The library stays loaded until the dialogs using its window class are gone.
    if (richEdit)
        FreeLibrary(richEdit);
    CoUninitialize();
    // The next program is started by its own path, never by a first word of it.
    if (!chain.empty())
        startProgram(chain, "\"" + chain + "\"");
    return code;
}
