/*
 * Keeps two records of an installation: a text log written through the FILE pointer in an
 * InstallLog, and a profile file read and written with the Windows profile calls. The open pointer
 * is the log's whole state: openInstallLog sets it, closeInstallLog clears it, and the writers add
 * nothing without it, so callers need not check whether opening worked. The profile file needs no
 * open step, since its path is rebuilt from the install directory for each read or write.
 */
#include "setup/installlog.h"

#include <cstdarg>

#include "resources/setupres.h"
#include "setup/setupmessages.h"
#include "setup/setuppaths.h"

void writeInstallLog(InstallLog& log, const char* format, ...)
{
    if (!log.file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log.file, format, args);
    va_end(args);
    fflush(log.file);
}

bool openInstallLog(InstallLog& log, HWND owner, const std::string& installDirectory, const std::string& appName)
{
    // Ends a log left open by an earlier run, whose stream would otherwise be lost when the
    // pointer is overwritten.
    closeInstallLog(log);
    std::string path = makeFilePath(installDirectory, "uninst.inf");
    log.file = fopen(path.c_str(), "a");
    if (!log.file) {
        showStringMessage(owner, MB_ICONEXCLAMATION, IDS_SETUP_NO_HISTORY, path.c_str());
        return false;
    }
    writeInstallLog(log, "[%s]\n", appName.c_str());
    return true;
}

void closeInstallLog(InstallLog& log)
{
    if (log.file)
        fclose(log.file);
    // Clearing the pointer makes a second close harmless and turns later writes into no-ops.
    log.file = nullptr;
}

void mergeUninstallData(InstallLog& log, const std::string& installDirectory)
{
    std::string path = makeFilePath(installDirectory, "uninst.dat");
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    if (FILE* in = fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Copied as text, block by block: the lines pass unchanged.
        while (log.file && (n = fread(buffer, 1, sizeof buffer, in)) > 0) {
            if (fwrite(buffer, 1, n, log.file) != n)
                break;
        }
        // The blocks bypass writeInstallLog, so they need a flush of their own.
        if (log.file)
            fflush(log.file);
        // Closed before the deletion, because Windows would refuse to delete the file while this
        // stream holds it open.
        fclose(in);
    }
    DeleteFileA(path.c_str());
}

void logCreatedDirectories(InstallLog& log, std::vector<std::string>& createdNewestFirst)
{
    if (!log.file || createdNewestFirst.empty())
        return;
    writeInstallLog(log, "[Directories]\n");
    for (const std::string& directory : createdNewestFirst)
        writeInstallLog(log, "%s\n", directory.c_str());
    createdNewestFirst.clear();
}

std::string historyPath(const std::string& installDirectory) { return makeFilePath(installDirectory, "instinfo.dat"); }

InstallHistory readInstallHistory(const std::string& installDirectory)
{
    std::string path = historyPath(installDirectory);
    InstallHistory history;
    history.appVersion = (int)GetPrivateProfileIntA("Versions", "AppVersion", 0, path.c_str());
    history.dataVersion = (int)GetPrivateProfileIntA("Versions", "DataVersion", 0, path.c_str());
    return history;
}

namespace {

void writeProfileInt(const std::string& path, const std::string& section, const char* key, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileStringA(section.c_str(), key, text, path.c_str());
}

}   // namespace

void writeInstallHistory(const std::string& installDirectory, const HistoryRecord& record)
{
    if (record.mainFile.empty())
        return;
    std::string path = historyPath(installDirectory);
    if (record.mainSelected) {
        writeProfileInt(path, record.mainFile, "AppVersion", record.appVersion);
        writeProfileInt(path, "Versions", "AppVersion", record.appVersion);
    }
    // Written in either case, under the main file's own section; readInstallHistory looks only at
    // [Versions], so a run without the program file leaves what it returns unchanged.
    writeProfileInt(path, record.mainFile, "DataVersion", record.dataVersion);
    if (record.mainSelected)
        writeProfileInt(path, "Versions", "DataVersion", record.dataVersion);
    WritePrivateProfileStringA(record.mainFile.c_str(), "InstallDate", formatInstallDate(record.installedAt).c_str(),
                               path.c_str());
}

std::string formatInstallDate(const SYSTEMTIME& time)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // The remainders keep both indexes inside the tables: January, month 1, gives (1 + 11) % 12 =
    // 0, and December gives 23 % 12 = 11.
    snprintf(text, sizeof text, "%s %s %02u %02u:%02u:%02u %04u", days[time.wDayOfWeek % 7],
             months[(time.wMonth + 11) % 12], time.wDay, time.wHour, time.wMinute, time.wSecond, time.wYear);
    return text;
}
