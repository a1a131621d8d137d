// The running program, started as WinMain starts it, with a copy of the sample game
// system as its source directory and a settings store of the test's own; and the other
// programs the tests talk to (the DDE peer, the stand-in converter), run while this
// thread keeps handling messages as the program's loop would.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/startup.h"

// The folder of the built programs, and of the source tree.
std::string binaryDir();
std::string sourceTree();
// Copies every file directly in `from` into `to` (made when missing).
void copyFolderFiles(const std::string& from, const std::string& to);
// Quotes one argument so that the C runtime's parsing gives it back unchanged.
std::string quoteArgument(const std::string& argument);
// Starts the program with the arguments (no shell) and handles this thread's messages
// until it ends; its exit code, or -1 when it could not start or ran over `timeoutMs`
// (it is ended then).
int runProgram(const std::string& program, const std::vector<std::string>& args, DWORD timeoutMs = 60000);
// Runs the DDE peer: connects to service and topic and runs the execute texts; the lines
// it wrote ("connect 1", "execute 1 0", ...).
std::vector<std::string> runDdePeer(const std::string& service, const std::string& topic,
                                    const std::vector<std::string>& executes);

class RunningProgram : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Called before the program starts: files a test wants found at start-up.
    virtual void prepareSource() {}

    static void writeSetting(const char* section, const char* name, const char* value);
    // The source directory's path of a relative name.
    std::string sourceFile(const std::string& name) { return sandbox.folder().file(name); }
    // Opens the file by its kind as File Open does; the window opened or null.
    HWND open(const std::string& path);
    int childCount() const;

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HWND frame = nullptr;
};
