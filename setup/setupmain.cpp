// Entry point of setup.exe.
#include <windows.h>

#include <objbase.h>

#include "resources/setupres.h"
#include "setup/setupinfo.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"

namespace {

// The directory of the running program; a bare drive keeps its backslash.
std::string programDirectory()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory = path;
    size_t slash = directory.find_last_of('\\');
    directory = slash == std::string::npos ? std::string() : directory.substr(0, slash);
    if (directory.size() == 2 && directory[1] == ':')
        directory += '\\';
    return directory;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CoInitialize(nullptr);
    SetupState& s = setupState;
    s.setupDirectory = programDirectory();
    s.setupInfoPath = makeFilePath(s.setupDirectory, loadSetupString(IDS_SETUP_INF_NAME));
    // The release is read and checked in full; the install run itself is still to come.
    if (s.info.load(s.setupInfoPath) && readSetupInfo()) {
        std::string text = "Installing " + s.appName + " is not available yet.";
        MessageBoxA(nullptr, text.c_str(), loadSetupString(IDS_SETUP_CAPTION_NOTE).c_str(), MB_OK | MB_ICONINFORMATION);
    }
    resetSetupState();
    CoUninitialize();
    return 1;
}
