/*
 * Restarts the setup program from a copy in the temporary directory and tidies up at the end. The
 * restart copies the running program, builds a command line that carries the setup directory
 * along, and starts the copy without waiting for it. Cleanup depends on the paths and the
 * multi-disk flag in the shared setup state.
 */
#include "setup/startup.h"

#include <windows.h>

#include "setup/lzcopy.h"
#include "setup/setuppaths.h"
#include "setup/setupstate.h"
#include "setup/setuptext.h"

namespace {

std::string environmentValue(const char* name)
{
    char value[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // When the buffer is too small the call returns the size needed, so a length not below sizeof
    // value means no usable text. Such a value counts as unset.
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string runningProgramPath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}   // namespace

std::string setupTemporaryDirectory()
{
    std::string directory = environmentValue("TEMP");
    if (directory.empty())
        directory = environmentValue("TMP");
    if (directory.empty()) {
        char windows[MAX_PATH] = "";
        GetWindowsDirectoryA(windows, MAX_PATH);
        directory = makeFilePath(windows, "temp");
    }
    return directory;
}

std::string restartCommandLine(const std::string& copyPath, const std::string& arguments,
                               const std::string& setupDirectory)
{
    std::string line = "\"" + copyPath + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    return line + " -c -d \"" + setupDirectory + "\"";
}

bool startProgram(const std::string& program, const std::string& commandLine)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line, so it gets a modifiable copy.
    std::string line = commandLine;
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool restartFromTemp(const std::string& arguments)
{
    std::string directory = setupTemporaryDirectory();
    // The result is not looked at: the directory may well exist already, and if it could not be
    // made the copy below fails.
    CreateDirectoryA(directory.c_str(), nullptr);
    std::string copy = makeFilePath(directory, "_setup.exe");
    if (!lzCopyFile(runningProgramPath(), copy))
        return false;
    if (!startProgram(copy, restartCommandLine(copy, arguments, setupState.setupDirectory))) {
        MessageBoxA(nullptr, "Unable to restart setup application.", "Error", MB_OK | MB_ICONHAND);
        return false;
    }
    return true;
}

void cleanupSetup()
{
    SetupState& s = setupState;
    if (!s.multiDisk)
        return;
    WritePrivateProfileStringA("Rename", "NUL", runningProgramPath().c_str(), "WININIT.INI");
    // Without the test for an empty install directory, a setupInfoPath without a backslash would
    // match it, as directoryOf then gives an empty string, and the file would be deleted.
    if (!s.installDirectory.empty() && equalNoCase(directoryOf(s.setupInfoPath), s.installDirectory))
        DeleteFileA(s.setupInfoPath.c_str());
}
