/*
 * Answers the frame window's raw DDE messages and turns an execute text into program actions.
 * ddeFrameWndProc sorts the messages: ddeInitiate answers the handshake, and ddeOnExecute copies
 * the client's text and hands it to ddeExecute, which splits it into items, has parseDdeArgs cut
 * out the argument list and passes name and arguments to runDdeCommand. The outcome comes back as
 * plain success or failure, which ddeOnExecute turns into the status bits of one acknowledgement.
 * No state is kept here between messages.
 */
#include "windows/frame/ddeserver.h"

#include <dde.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "windows/conversion/converterwait.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/frame/frame.h"
#include "windows/frame/openfile.h"
#include "windows/printing/filtercopy.h"
#include "windows/printing/printrun.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

const char kService[] = "Runewright";
const char kTopic[] = "System";
const int kMaxArgs = 10;
const size_t kMaxCommandName = 127;
const WORD kAckPositive = 0x8000;   // fAck
const WORD kAckBusy = 0x4000;       // fBusy

bool isWhite(char c) { return isspace((unsigned char)c) != 0; }

const char* skipWhite(const char* at)
{
    while (*at && isWhite(*at))
        at++;
    return at;
}

Sheet* activeSheet()
{
    HWND child = activeMdiChild();
    return child ? getWindowSheet(child) : nullptr;
}

bool isCharacterSheet(const Sheet* sheet)
{
    return sheet && (sheet->kind == FILE_CHARSHEET || sheet->kind == FILE_TEMPLATE);
}

// One item's command; false when it fails the execution.
bool runDdeCommand(HWND frame, const std::string& name, int count, char** args)
{
    if (lstrcmpiA(name.c_str(), "FileOpen") == 0)
        return count == 1 && ddeFileOpen(frame, args[0]) != 0;
    // With neither a data sheet nor a character sheet active nothing is printed, yet the item
    // counts as done and the items after it still run.
    if (lstrcmpiA(name.c_str(), "FilePrint") == 0) {
        if (Sheet* dataSheet = dataSheetWindowSheet(activeMdiChild()))
            printCharsheet(frame, dataSheet, IDM_PRINT_DATASHEET);
        else if (Sheet* sheet = activeSheet(); isCharacterSheet(sheet))
            printCharsheet(frame, sheet, IDM_PRINT_TEMPLATE);
        return true;
    }
    if (lstrcmpiA(name.c_str(), "EditFilterCopy") == 0) {
        if (count != 1)
            return false;
        Sheet* sheet = activeSheet();
        if (isCharacterSheet(sheet))
            copyThroughFilter(frame, sheet, args[0]);
        return true;
    }
    // Posted, not sent: the close waits for the message loop, so the rest of the text and the
    // acknowledgement normally come first, while the frame still exists.
    if (lstrcmpiA(name.c_str(), "FileExit") == 0) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return true;
    }
    if (lstrcmpiA(name.c_str(), "FileClose") == 0) {
        if (HWND child = activeMdiChild())
            PostMessageA(child, WM_CLOSE, 0, 0);
        return true;
    }
    return true;   // a command this program does not know counts as done
}

}   // namespace

bool ddeServerBusy(HWND frame)
{
    // A request now could re-enter the interpreters or free a sheet that a script, a
    // dialog or a converter run is using.
    return isScriptRunning() || isConverterRunning() || (frame && !IsWindowEnabled(frame));
}

// Copies the arguments one after another into the buffer. For (a, "b c") it stores a at offset 0
// and b c at offset 2, sets count to 2 and returns the position after the closing parenthesis. The
// comma is optional, and a comma with nothing before it, as in (,a), yields an empty argument.
const char* parseDdeArgs(const char* at, int* count, char** args, int capacity, char* buffer, int bufferSize)
{
    *count = 0;
    const char* start = at;
    at = skipWhite(at);
    if (*at != '(')
        return start;
    at = skipWhite(at + 1);
    char* out = buffer;
    char* const end = buffer + bufferSize;
    while (*at && *at != ')') {
        if (*count >= capacity)
            return nullptr;
        size_t length;
        const char* next;
        if (*at == '"') {
            // An unclosed quote takes the rest of the text; the loop then stops at the terminator
            // and the check for the closing parenthesis rejects the list.
            const char* close = strchr(at + 1, '"');
            length = close ? (size_t)(close - (at + 1)) : strlen(at + 1);
            next = close ? close + 1 : at + 1 + length;
            at++;
        } else {
            length = strcspn(at, ", )");
            next = at + length;
        }
        // The terminator needs room too: with 4 bytes left, a 3-character argument fits and a
        // 4-character one is refused.
        if ((size_t)(end - out) < length + 1)
            return nullptr;
        memcpy(out, at, length);
        out[length] = 0;
        args[(*count)++] = out;
        out += length + 1;
        at = skipWhite(next);
        if (*at == ',')
            at = skipWhite(at + 1);
    }
    if (*at != ')')
        return nullptr;
    return at + 1;
}

int ddeExecute(HWND frame, const char* text)
{
    if (!text)
        return 0;
    // One buffer as long as the text has room for the arguments of any single item. It is refilled
    // for each item, so the argument pointers hold only until the next one is parsed.
    std::vector<char> buffer(strlen(text) + 1);
    char* args[kMaxArgs] = {};
    const char* at = text;
    for (;;) {
        // The end is tested before an item is required, so an empty text succeeds.
        if (!*at)
            return 1;
        if (*at != '[')
            return 0;
        at = skipWhite(at + 1);
        size_t length = strcspn(at, "(] ");
        // The name is cut at 127 characters, but the position moves on by its full length, so
        // parsing stays in step with the text.
        std::string name(at, length < kMaxCommandName ? length : kMaxCommandName);
        at += length;
        int count = 0;
        at = parseDdeArgs(at, &count, args, kMaxArgs, buffer.data(), (int)buffer.size());
        if (!at)
            return 0;
        if (!runDdeCommand(frame, name, count, args))
            return 0;
        at = skipWhite(at);
        if (*at != ']')
            return 0;
        at++;
    }
}

int ddeFileOpen(HWND frame, const char* path)
{
    // A path too long for the file system is refused, never opened cut to a wrong name.
    if (!path || strlen(path) >= MAX_PATH)
        return 0;
    char folder[MAX_PATH] = "";
    char previous[MAX_PATH] = "";
    DWORD kept = GetCurrentDirectoryA(sizeof previous, previous);
    // The short circuit leaves the current directory alone when the path has no folder part, and
    // moved then stays false so that nothing is restored.
    bool moved = getDirectoryPart(path, folder, sizeof folder) == 0 && folder[0] && SetCurrentDirectoryA(folder);
    std::string copy = path;
    const char* name = findFileName(path);
    HWND window = nullptr;
    int result = openFileByType(frame, copy, name ? name : "", &window, false);
    // GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small;
    // only a value between those limits means that previous holds a usable folder.
    if (moved && kept > 0 && kept < sizeof previous)
        SetCurrentDirectoryA(previous);
    return result;
}

LRESULT ddeInitiate(HWND frame, UINT message, HWND client, LPARAM lParam)
{
    // A longer name arrives cut to 31 characters and so cannot equal either of the short names
    // compared below.
    char service[32] = "", topic[32] = "";
    ATOM serviceAtom = LOWORD(lParam), topicAtom = HIWORD(lParam);
    if (!serviceAtom || !topicAtom || !GlobalGetAtomNameA(serviceAtom, service, sizeof service) ||
        !GlobalGetAtomNameA(topicAtom, topic, sizeof topic))
        return 0;
    if (lstrcmpiA(service, kService) != 0 || lstrcmpiA(topic, kTopic) != 0)
        return 0;
    ATOM ownService = GlobalAddAtomA(kService);
    ATOM ownTopic = GlobalAddAtomA(kTopic);
    if (ownService && ownTopic)
        SendMessageA(client, WM_DDE_ACK, (WPARAM)frame, MAKELPARAM(ownService, ownTopic));
    if (ownService)
        GlobalDeleteAtom(ownService);
    if (ownTopic)
        GlobalDeleteAtom(ownTopic);
    return 0;
}

LRESULT ddeOnExecute(HWND frame, UINT message, HWND client, HGLOBAL command)
{
    // Stays 0, a negative acknowledgement, when the handle is null, cannot be locked or the text
    // fails.
    WORD status = 0;
    if (ddeServerBusy(frame)) {
        status = kAckBusy;
    } else if (const char* text = command ? static_cast<const char*>(GlobalLock(command)) : nullptr) {
        // The text is copied first: the commands may run a message loop, and the handle
        // belongs to the client again once acknowledged.
        std::string copy(text, strnlen(text, GlobalSize(command)));
        GlobalUnlock(command);
        if (ddeExecute(frame, copy.c_str()))
            status = kAckPositive;
    }
    LPARAM packed = PackDDElParam(WM_DDE_ACK, status, (UINT_PTR)command);
    // A posted value belongs to the receiver, which unpacks and frees it. If the client is gone or
    // the post fails, nobody else will, so it is freed here.
    if (!IsWindow(client) || !PostMessageA(client, WM_DDE_ACK, (WPARAM)frame, packed))
        FreeDDElParam(WM_DDE_ACK, packed);
    return 0;
}

LRESULT ddeTerminate(HWND frame, UINT message, HWND client, LPARAM lParam)
{
    PostMessageA(client, WM_DDE_TERMINATE, (WPARAM)frame, 0);
    return 0;
}

LRESULT CALLBACK ddeFrameWndProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DDE_INITIATE: return ddeInitiate(frame, msg, (HWND)wParam, lParam);
    case WM_DDE_EXECUTE: return ddeOnExecute(frame, msg, (HWND)wParam, (HGLOBAL)lParam);
    case WM_DDE_TERMINATE: return ddeTerminate(frame, msg, (HWND)wParam, lParam);
    default: return frameWndProc(frame, msg, wParam, lParam);
    }
}
