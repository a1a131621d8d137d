/*
 * Shows a help file by its extension and finds which help file covers an item. showHelp hands .hlp
 * to WinHelp, .chm to the shared htmlHelpSession and .help to showDescribedHelp, which reads the
 * description as an ini file and runs its Command or goes on to openWithViewer. That function
 * looks the document's type up in the registry and reaches the viewer through DDE or by starting
 * it. findHelpTopic sits on top: it tries help files in turn and passes a hit to showHelp.
 */
#include "windows/frame/helpdispatch.h"

#include <ddeml.h>
#include <htmlhelp.h>

#include <string>

#include "items/itemhelpkeyword.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/helpfiles.h"

#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"

HtmlHelpSession htmlHelpSession;

namespace {

constexpr const char* kViewTitle = "Unable to View Help";
// In milliseconds: the viewer has ten seconds to answer the execute request.
constexpr DWORD kDdeTimeout = 10000;

using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

// The library's entry point, loaded on first use: the program runs without it.
HtmlHelpFn htmlHelpEntry()
{
    // The static keeps a failed load too: null then stays the answer for the rest of the run. The
    // library is not freed, as the pointer into it stays in use.
    static HtmlHelpFn entry = [] {
        HMODULE library = LoadLibraryA("hhctrl.ocx");
        return library ? reinterpret_cast<HtmlHelpFn>(GetProcAddress(library, "HtmlHelpA")) : nullptr;
    }();
    return entry;
}

void reportViewFailure(const char* format, const char* a, const char* b = "")
{
    showMessageBox(appState.frameWindow, kViewTitle, MB_OK | MB_ICONEXCLAMATION, format, a, b);
}

// The extension of the file-name part with its dot; empty without one.
std::string extensionOf(const char* path)
{
    const char* name = findFileName(path);
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return dot ? dot : "";
}

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again: "v %1" with "a%1b" gives "v a%1b" and ends. The pattern must not be
// empty, or the loop would not advance through the text.
std::string replaceEvery(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A viewer command with the argument put in: in place of every "%1" when one follows
// the first character, else appended in quotes.
std::string commandWith(const std::string& command, const std::string& argument)
{
    // With the argument C:\a.txt, the command view.exe /p %1 becomes view.exe /p C:\a.txt, while
    // plain view.exe becomes view.exe "C:\a.txt".
    if (command.find("%1", 1) != std::string::npos)
        return replaceEvery(command, "%1", argument);
    return command + " \"" + argument + "\"";
}

void runViewer(const std::string& command)
{
    // WinExec reports success by a value above 31.
    if (WinExec(command.c_str(), SW_SHOWNORMAL) <= 31)
        reportViewFailure("Unable to run the help viewer: %s", command.c_str());
}

// The size counts the terminating null, so a longer value is cut to size - 1 characters; a size of
// 2 reads a single character.
std::string profileText(const char* file, const char* section, const char* key, const char* fallback, DWORD size)
{
    std::string text(size, '\0');
    DWORD length = GetPrivateProfileStringA(section, key, fallback, text.data(), size, file);
    text.resize(length);
    return text;
}

// The default value of a key below HKEY_CLASSES_ROOT, at most 256 characters; empty
// when missing.
std::string classesValue(const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    char value[257] = "";
    // One byte is held back for the terminator set below, because registry strings may be stored
    // without one. A value that does not fit fails the query and counts as missing.
    DWORD size = sizeof value - 1, type = 0;
    LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "";
    value[size < sizeof value ? size : sizeof value - 1] = '\0';
    return value;
}

bool classesKeyExists(const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// DdeInitialize demands a callback even from a pure client; this one answers nothing.
HDDEDATA CALLBACK ignoreDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// The document shown through the viewer's DDE server, started by its open command
// when it is not running yet.
void showThroughDde(const std::string& application, const std::string& topic, const std::string& ddeCommand,
                    const std::string& openCommand, const std::string& document)
{
    // Must be zero on entry, which asks DDE for a new instance instead of changing an existing
    // one.
    DWORD instance = 0;
    if (DdeInitializeA(&instance, ignoreDdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        reportViewFailure("Unable to initialize DDE system.", "");
        return;
    }
    HSZ service = DdeCreateStringHandleA(instance, application.c_str(), CP_WINANSI);
    HSZ topicName = DdeCreateStringHandleA(instance, topic.c_str(), CP_WINANSI);
    HCONV conversation = DdeConnect(instance, service, topicName, nullptr);
    // A running server is used as it is. Only when none answers is the viewer started and the
    // connection tried once more.
    if (!conversation && !openCommand.empty()) {
        runViewer(replaceEvery(openCommand, "%1", document));
        conversation = DdeConnect(instance, service, topicName, nullptr);
    }
    if (!conversation) {
        reportViewFailure("Unable to connect to DDE topic: %s, %s.", application.c_str(), topic.c_str());
    } else {
        std::string execute = replaceEvery(ddeCommand, "%1", document);
        // The length includes the terminating null, which the receiver needs to find the end of
        // the command.
        DdeClientTransaction(reinterpret_cast<BYTE*>(execute.data()), (DWORD)execute.size() + 1, conversation, nullptr,
                             CF_TEXT, XTYP_EXECUTE, kDdeTimeout, nullptr);
        DdeDisconnect(conversation);
    }
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topicName);
    // Released here: nothing else uses the instance once the document is shown.
    DdeUninitialize(instance);
}

void showDescribedHelp(const char* description, const char* keyword)
{
    // A null key would make the profile call list all key names, so a missing keyword has to
    // become "Contents". An entry docs/magic.htm#fire yields the source directory followed by
    // \docs\magic.htm#fire.
    std::string document = profileText(description, "Index", keyword ? keyword : "Contents", "", 512);
    std::string delimiter = profileText(description, "Configuration", "FileNameDelimiter", "#", 2);
    std::string path = replaceEvery(sourceDirectory + "\\" + document, "/", "\\");
    std::string command = profileText(description, "Configuration", "Command", "", 1024);
    if (!command.empty()) {
        runViewer(commandWith(command, path));
        return;
    }
    // The path still carries its anchor; the delimiter only tells openWithViewer where to cut when
    // it looks for the extension. An empty setting passes '\0', which turns the cutting off.
    openWithViewer(description, path.c_str(), delimiter.empty() ? '\0' : delimiter[0]);
}

}   // namespace

bool HtmlHelpSession::ensureInitialized()
{
    HtmlHelpFn entry = htmlHelpEntry();
    if (!entry)
        return false;
    if (!initTried_) {
        // Set before the call, so an initialisation that gives no cookie is not repeated. The
        // result is still true then, as the library can be called.
        initTried_ = true;
        entry(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&cookie_));
    }
    return true;
}

void HtmlHelpSession::showContents(HWND owner, const char* file)
{
    if (!ensureInitialized())
        return;
    // The "::/" names a page inside the compiled file: rules.chm becomes rules.chm::/intro.htm.
    std::string topic = std::string(file) + "::/intro.htm";
    htmlHelpEntry()(owner, topic.c_str(), HH_DISPLAY_TOC, 0);
}

void HtmlHelpSession::showKeyword(HWND owner, const char* file, const char* keyword)
{
    if (!ensureInitialized())
        return;
    HH_AKLINK link = {};
    link.cbStruct = sizeof link;
    link.fReserved = FALSE;
    link.pszKeywords = keyword;
    link.pszUrl = nullptr;
    link.pszMsgText = "not found";
    link.pszMsgTitle = "not found";
    link.pszWindow = nullptr;
    // A failed lookup brings up the index of the file with the keyword.
    link.fIndexOnFail = TRUE;
    htmlHelpEntry()(owner, file, HH_KEYWORD_LOOKUP, reinterpret_cast<DWORD_PTR>(&link));
}

// Clearing the cookie makes a second call do nothing. initTried_ stays set, so later calls would
// not initialise again; this belongs after the last use of help.
void HtmlHelpSession::uninitialize()
{
    if (cookie_ && htmlHelpEntry())
        htmlHelpEntry()(nullptr, nullptr, HH_UNINITIALIZE, cookie_);
    cookie_ = 0;
}

void showHelp(HWND owner, const char* helpFile, const char* keyword, bool partial)
{
    if (!helpFile || !*helpFile)
        return;
    // An empty keyword means the same as none, so the branches below need only test for null.
    if (keyword && !*keyword)
        keyword = nullptr;
    const std::string extension = extensionOf(helpFile);
    if (lstrcmpiA(extension.c_str(), ".hlp") == 0) {
        // Only WinHelp tells partial from exact keys; the other two kinds ignore the flag.
        UINT command = !keyword ? HELP_CONTENTS : partial ? HELP_PARTIALKEY : HELP_KEY;
        callWinHelp(appState.frameWindow, helpFile, command, reinterpret_cast<ULONG_PTR>(keyword));
    } else if (lstrcmpiA(extension.c_str(), ".chm") == 0) {
        if (keyword)
            htmlHelpSession.showKeyword(owner, helpFile, keyword);
        else
            htmlHelpSession.showContents(owner, helpFile);
    } else if (lstrcmpiA(extension.c_str(), ".help") == 0) {
        showDescribedHelp(helpFile, keyword);
    }
}

void openWithViewer(const char* description, const char* document, char delimiter)
{
    std::string file = document;
    // For C:\rules\magic.htm#fire the cut leaves C:\rules\magic.htm, and so the extension .htm.
    // Only this copy is shortened: the viewer still gets the document with its anchor. The search
    // starts at the second character, so a leading delimiter does not empty the name.
    if (size_t cut = delimiter ? file.find(delimiter, 1) : std::string::npos; cut != std::string::npos)
        file.resize(cut);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        reportViewFailure("File name has no extension: %s", document);
        return;
    }
    const std::string extension = file.substr(dot);
    std::string fileType = classesValue(extension);
    if (fileType.empty()) {
        reportViewFailure("No file viewer is defined for the file extension %s.)", extension.c_str());
        return;
    }
    std::string preferred = profileText(description, "Configuration", "PreferredApplication", "", 256);
    if (!preferred.empty() && classesKeyExists(preferred + "\\shell\\open\\command"))
        fileType = preferred;
    const std::string open = classesValue(fileType + "\\shell\\open\\command");
    const std::string application = classesValue(fileType + "\\shell\\open\\ddeexec\\application");
    const std::string topic = classesValue(fileType + "\\shell\\open\\ddeexec\\topic");
    const std::string ddeCommand = classesValue(fileType + "\\shell\\open\\ddeexec");
    // DDE needs all three entries; if one is missing, the open command is used alone.
    if (!application.empty() && !topic.empty() && !ddeCommand.empty()) {
        showThroughDde(application, topic, ddeCommand, open, document);
    } else if (!open.empty()) {
        std::string prefix = profileText(description, "Configuration", "FileNamePrefix", "file://", 256);
        runViewer(commandWith(open, prefix + document));
    }
}

namespace {

// NoTopic lets the search go on to the next help file; Shown and Stop both end it.
enum class TopicResult { NoTopic, Shown, Stop };

// The keyword is looked up before the file is located, so a help file without the topic never ends
// the search, even if it cannot be found on disk.
TopicResult showTopicFrom(HWND owner, const Sheet* sheet, const char* helpFile, const char* gameSystemName,
                          const char* category, const char* text, bool ask)
{
    std::string keyword;
    if (!helpFile || !*helpFile || !findItemHelpKeyword(owner, sheet, helpFile, category, text, keyword, ask))
        return TopicResult::NoTopic;
    std::string path;
    if (!locateHelpFile(helpFile, path, true, gameSystemName))
        return TopicResult::Stop;
    // A topic found with an empty keyword opens the help file's contents.
    showHelp(appState.frameWindow, path.c_str(), keyword.empty() ? nullptr : keyword.c_str(), true);
    return TopicResult::Shown;
}

}   // namespace

void findHelpTopic(HWND owner, const Sheet* sheet, const char* helpFile, const char* gameSystemName,
                   const char* category, const char* text)
{
    if (showTopicFrom(owner, sheet, helpFile, gameSystemName, category, text, false) != TopicResult::NoTopic)
        return;
    const GameSystem* gs = nullptr;
    // The first system whose name matches, regardless of case, ends the loop. A null or empty name
    // matches none, and the search stops after the given help file.
    for (const GameSystem* g = gameSystems; g && gameSystemName && *gameSystemName && !gs; g = g->next)
        if (lstrcmpiA(g->name, gameSystemName) == 0)
            gs = g;
    if (!gs)
        return;
    if (showTopicFrom(owner, sheet, gs->helpFile, gameSystemName, category, text, false) != TopicResult::NoTopic)
        return;
    for (const DataFileEntry* entry = gs->dataSheets; entry; entry = entry->next)
        if (entry->help[0] &&
            showTopicFrom(owner, sheet, entry->help, gameSystemName, category, text, false) != TopicResult::NoTopic)
            return;
    // Asking comes last, so the user is not questioned while another file might still list the
    // topic.
    showTopicFrom(owner, sheet, gs->helpFile, gameSystemName, category, text, true);
}
