// The life of the setup process around the install run: the restart of a multi-disk
// release from a copy of the program in the temporary directory, and what the program
// leaves behind when it ends.
#pragma once
#include <string>

// Where the restart copy goes: TEMP, else TMP, else "temp" in the Windows directory.
std::string setupTemporaryDirectory();

// The command line the copy runs with: its quoted path, the arguments this program was
// given, then -c and -d with the quoted setup directory.
std::string restartCommandLine(const std::string& copyPath, const std::string& arguments,
                               const std::string& setupDirectory);

// Copies the running program to _setup.exe in the temporary directory and starts the
// copy with restartCommandLine. False after reporting a failure.
bool restartFromTemp(const std::string& arguments);

// Starts `program` with the whole command line `commandLine` (which names the program
// again, quoted); the program path is given explicitly, so blanks in it or in the
// arguments never choose another program. False when it could not be started.
bool startProgram(const std::string& program, const std::string& commandLine);

// At the end of a multi-disk installation: asks the system to delete the running copy
// at its next start (the NUL entry of [Rename] in WININIT.INI), and deletes the copy of
// the setup information placed in the install directory. Nothing for a one-disk release.
void cleanupSetup();
