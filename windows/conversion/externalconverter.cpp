/*
 * Starts a converter program on a file, waits for it, reads the character sheet it wrote and
 * carries that sheet into a new window. The steps run strictly in order, and each failure returns
 * early, leaving a ConverterRun object to end the process and remove what was created. The program
 * is told two temporary names on its command line: one for the sheet, one for an error text whose
 * first line is shown when the exit code is not zero. The last stage hands the sheet to
 * convertCharsheet and then renames the result after the source file.
 */
#include "windows/conversion/externalconverter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/charsheetfile.h"
#include "model/converters.h"
#include "model/filekinds.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/conversion/converterwait.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/frame/recentfiles.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

const char kErrorTitle[] = "Conversion Error";
const long kDefaultWaitSeconds = 60;
const long kLongestWaitSeconds = 600;

// Zero stands for "not read yet". That works because converterWaitMilliseconds returns at least
// 1000; a changed setting takes effect at the next start of the program.
DWORD waitMilliseconds = 0;   // read at the first run

void conversionError(HWND owner, const std::string& text)
{
    runMessageDlg(owner, text.c_str(), kErrorTitle, MB_OK | MB_ICONEXCLAMATION);
}

// A name "<folder>\<prefix>XXXXXX" that no file has yet; false when none can be found.
bool makeUniqueName(const char* folder, const char* prefix, std::string& out)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The counter lives across calls, so two names asked for within one clock tick, when the seed
    // is the same, still start from different values.
    static unsigned counter = 0;
    unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < 1000; attempt++) {
        unsigned value = seed + ++counter * 40503u;
        char tail[7];
        for (int i = 0; i < 6; i++) {
            // Each remainder picks one of the 36 characters: 0 gives "a", 25 gives "z", 26 gives
            // "0" and 35 gives "9".
            tail[i] = kLetters[value % 36];
            value /= 36;
            value += (unsigned)i * 7919u;
        }
        tail[6] = 0;
        std::string candidate = std::string(folder) + "\\" + prefix + tail;
        if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            out = candidate;
            return true;
        }
    }
    return false;
}

// Inserts are ignored because no arguments are passed for the placeholders a system message may
// hold. An unknown code gives an empty string.
std::string systemErrorText(DWORD code)
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    return text;
}

// The first line of the error file (at most 1023 characters); false when the file cannot
// be opened.
bool readFirstLine(const std::string& path, std::string& line)
{
    // Binary mode keeps carriage returns in the data, so the line is cut at whichever of the two
    // line-end characters comes first. An empty file gives true with an empty line.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[1024] = "";
    size_t n = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    buffer[n] = 0;
    line.assign(buffer, strcspn(buffer, "\r\n"));
    return true;
}

// The name found along the game system's search path, relative to the source directory
// when it lies below it.
std::string sourceRelative(const GameSystem* gs, const char* name)
{
    std::string found;
    findOnSearchPath(gs, name, found);
    std::string relative;
    makeSourceRelativePath(found.c_str(), relative);
    return relative;
}

// What a run holds, released in every case: the process, the sheet read from the output
// and both temporary files.
struct ConverterRun {
    PROCESS_INFORMATION process = {};
    Sheet* readSheet = nullptr;
    std::string outputPath, errorPath;

    ~ConverterRun()
    {
        if (process.hProcess) {
            // A converter still running would hold its files: it is ended before they go.
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                // Ending a process is not finished when the call returns, so the wait below gives
                // it up to five seconds to let go of its files before they are deleted.
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 5000);
            }
            CloseHandle(process.hProcess);
        }
        if (process.hThread)
            CloseHandle(process.hThread);
        if (readSheet)
            freeSheet(readSheet);
        if (!outputPath.empty())
            DeleteFileA(outputPath.c_str());
        if (!errorPath.empty())
            DeleteFileA(errorPath.c_str());
    }
};

}   // namespace

// Both ends are clamped before multiplying: 0 gives 1000, 60 gives 60000 and 5000 gives 600000, so
// the product cannot overflow.
DWORD converterWaitMilliseconds(long seconds)
{
    if (seconds < 1)
        seconds = 1;
    if (seconds > kLongestWaitSeconds)
        seconds = kLongestWaitSeconds;
    return (DWORD)seconds * 1000;
}

// The ConverterRun object must exist before the first step that creates something, since its
// destructor is the only cleanup the early returns have. It also frees the sheet read from the
// output after a success, when the new window holds a sheet of its own.
bool runConverter(const ConverterInfo* converter, HWND owner, const char* path, HWND* window)
{
    if (window)
        *window = nullptr;
    GameSystem* gs = converter ? findGameSystem(converter->gameSystem.c_str(), &gameSystems) : nullptr;
    if (!gs) {
        showMessage("Unable to get game system for conversion.");
        return false;
    }
    if (!waitMilliseconds) {
        HKEY key = openSettingsKey();
        waitMilliseconds = converterWaitMilliseconds(
            readSettingInt(key, mainSettingsSection, "ConversionWait", kDefaultWaitSeconds));
        closeSettingsKey(key);
    }

    char temp[MAX_PATH] = "";
    makeTempFolder(temp, sizeof temp);
    ConverterRun run;
    if (!makeUniqueName(temp, "qv", run.outputPath) || !makeUniqueName(temp, "er", run.errorPath)) {
        // The names are cleared so that the destructor does not delete files for a run that never
        // began.
        run.outputPath.clear();
        run.errorPath.clear();
        return false;
    }

    // The program is found again now, by its full path: only a plain program name along
    // the search path is ever started, and never through the shell.
    std::string program;
    char fullProgram[MAX_PATH] = "";
    bool found = isSafeConverterProgram(converter->application.c_str()) &&
                 findOnSearchPath(gs, converter->application.c_str(), program);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so
    // both are refused below. A quote in the path is refused as well, because it would end the
    // quoted argument early.
    DWORD n = found ? GetFullPathNameA(program.c_str(), sizeof fullProgram, fullProgram, nullptr) : 0;
    if (!found || n == 0 || n >= sizeof fullProgram || strchr(path, '"')) {
        conversionError(owner, "Unable to start conversion application, " + converter->application + "\r\n" +
                                   systemErrorText(ERROR_FILE_NOT_FOUND));
        return false;
    }
    std::string commandLine = std::string("\"") + fullProgram + "\" \"" + path + "\" \"" + run.outputPath + "\" \"" +
                              run.errorPath + "\"";
    // CreateProcess takes its command line as a writable buffer, so it gets a copy of its own.
    std::string mutableLine = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    if (!CreateProcessA(fullProgram, &mutableLine[0], nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &run.process)) {
        // The error code is fetched first, before another system call can replace it.
        DWORD error = GetLastError();
        run.process = {};
        conversionError(owner, "Unable to start conversion application, " + converter->application + "\r\n" +
                                   systemErrorText(error));
        return false;
    }

    ConverterWaitResult waited = waitForConverter(owner, run.process.hProcess, waitMilliseconds,
                                                  converter->application.c_str());
    // No message here, as the user has cancelled or the program is quitting. Returning lets the
    // destructor end the converter.
    if (waited == ConverterWaitResult::Cancelled)
        return false;
    if (waited == ConverterWaitResult::TimedOut) {
        conversionError(owner, "The conversion utility, " + converter->application +
                                   ", is not responding in a timely fashion.");
        return false;
    }

    // Anything but a proven 0 is a failure. If the wait itself failed and the process still runs,
    // its exit code reads 259 (STILL_ACTIVE), which is refused too.
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(run.process.hProcess, &exitCode))
        exitCode = 1;
    if (exitCode != 0) {
        std::string line;
        if (!readFirstLine(run.errorPath, line) || line.empty())
            line = "An error occurred converting the character sheet.";
        conversionError(owner, line);
        return false;
    }

    FileKind kind = identifyFile(run.outputPath.c_str(), nullptr, 0, nullptr, nullptr);
    if (kind != KIND_CHARSHEET && kind != KIND_TEMPLATE) {
        conversionError(owner,
                        "The external character sheet converter produced an unrecognizable file format.\r\n"
                        "This character sheet cannot be opened.");
        return false;
    }
    HANDLE file = CreateFileA(run.outputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, run.outputPath.c_str());
        return false;
    }
    // The zeroed block starts with null pointers and cleared flags. Storing it in the run at once
    // hands it to the destructor, whatever fails next.
    run.readSheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!run.readSheet) {
        CloseHandle(file);
        showOutOfMemory();
        return false;
    }
    Sheet* read = run.readSheet;
    read->tag = liveSheetTag;
    read->kind = FILE_CHARSHEET;
    read->io.handle = file;
    copyBounded(read->path, run.outputPath.c_str(), sizeof read->path);
    copyBounded(read->name, findFileName(run.outputPath.c_str()), sizeof read->name);
    int ok = readCharsheetFile(read);
    CloseHandle(file);
    // The handle is closed by now, so the sheet must not go on carrying it.
    read->io.handle = nullptr;
    if (!ok)
        return false;

    ConvertInfo info = {};
    // A converter without a template of its own uses the one named in the sheet it produced.
    const std::string& templateName = converter->templateName.empty() ? read->templateName : converter->templateName;
    copyBounded(info.templateName, sourceRelative(read->gameSystem, templateName.c_str()).c_str(),
                sizeof info.templateName);
    if (!converter->script.empty())
        copyBounded(info.scriptName, sourceRelative(read->gameSystem, converter->script.c_str()).c_str(),
                    sizeof info.scriptName);
    info.sheet = read;
    // Passing a ConvertInfo makes convertCharsheet skip its dialog and use these names directly.
    Sheet* converted = convertCharsheet(read, &info);
    if (!converted)
        return false;

    addRecentFile(path);
    // The new sheet is named after the converted file, beside it, as a character sheet.
    std::string target = path;
    size_t slash = target.find_last_of("\\/:");
    size_t dot = target.find_last_of('.');
    // Only a dot after the last separator starts an extension: "C:\in\hero.abc" becomes
    // "C:\in\hero.chr", while "C:\my.files\hero" keeps its folder name and becomes
    // "C:\my.files\hero.chr".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.erase(dot);
    target += ".chr";
    copyBounded(converted->path, target.c_str(), sizeof converted->path);
    copyBounded(converted->name, findFileName(target.c_str()), sizeof converted->name);
    // A sheet of that name already there is never replaced by a plain Save: the first
    // Save then asks for a name.
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        converted->flags &= ~SHEET_UNTITLED;
    else
        converted->flags |= SHEET_UNTITLED;
    // The window was opened under an untitled name, so its title is renewed once name and flag are
    // final.
    retitleSheetWindows(converted);
    if (window)
        *window = converted->window;
    return true;
}
