// The uninstall log (uninst.inf) and the installation history (instinfo.dat) of an
// install directory.
//
// The log is appended to, so that successive installations into one directory
// accumulate, and each line is flushed as it is written: the log is complete up to the
// last action even when the program stops. The history is a profile file of the
// versions installed there, which the next installation asks its version questions by.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

struct InstallLog {
    FILE* file = nullptr;   // open while a run logs; null: nothing is written
};

// Appends one printf-style formatted text to the open log and flushes it; nothing when
// the log is not open.
void writeInstallLog(InstallLog& log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Opens uninst.inf of the install directory for appending and writes the run's header
// "[appname]". When it cannot be opened, says so (message 43, owned by `owner`) and the
// log stays closed: the run goes on without it. True when open.
bool openInstallLog(InstallLog& log, HWND owner, const std::string& installDirectory, const std::string& appName);
void closeInstallLog(InstallLog& log);

// Copies the lines of the release's uninst.dat in the install directory into the log,
// unchanged, then deletes uninst.dat (also when it could not be read).
void mergeUninstallData(InstallLog& log, const std::string& installDirectory);

// Logs "[Directories]" and the directories the run created, newest first, and empties
// the list; nothing when the log is closed or the list is empty.
void logCreatedDirectories(InstallLog& log, std::vector<std::string>& createdNewestFirst);

// The versions an earlier installation recorded; 0 for what is missing.
struct InstallHistory {
    int appVersion = 0;
    int dataVersion = 0;
};
// The path of instinfo.dat in the install directory.
std::string historyPath(const std::string& installDirectory);
InstallHistory readInstallHistory(const std::string& installDirectory);

// What one run records in the history.
struct HistoryRecord {
    std::string mainFile;        // names the section of this release's main file; empty: nothing is written
    bool mainSelected = false;   // the program file was installed: [Versions] is updated too
    int appVersion = 0;
    int dataVersion = 0;
    SYSTEMTIME installedAt{};   // local time of the installation
};
void writeInstallHistory(const std::string& installDirectory, const HistoryRecord& record);

// "Wed Jan 02 02:03:55 1980": day and month in English, 24 characters.
std::string formatInstallDate(const SYSTEMTIME& time);
