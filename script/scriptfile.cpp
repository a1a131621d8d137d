/*
 * Loads a script's text into memory, parses its header fields into a FileInfo and tells whether a
 * file is a script at all. readScriptHeader does the parsing on top of loadScriptFile;
 * identifyScriptFile wraps it for callers that want only the header, and readScriptFileKind wraps
 * that one. Line counting goes through the global scriptPosition, which identifyScriptFile saves
 * and restores around its read. The position readScriptHeader returns points into the block, so
 * the block stays locked until the caller is done with the text.
 */
#include "script/scriptfile.h"

#include <cstdlib>
#include <cstring>

#include "model/scriptmenu.h"
#include "model/searchpath.h"
#include "script/debughooks.h"
#include "script/scriptmenus.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "services/messages.h"

namespace {

const char kScriptHeader[] = "Conversion script v. 1";

// Text that does not fit is cut to size - 1 characters and still ends with a NUL.
void copyName(char* out, int size, const char* text) { snprintf(out, size, "%s", text); }

// Two words of a header field into `a` and `b` (each read with `width` characters).
const char* readTwoWords(const char* pos, char* buffer, int width, std::string& a, std::string& b, const char* message)
{
    // Both words pass through the same buffer, so each is copied to its string before the next
    // read overwrites it.
    for (int i = 0; i < 2; i++) {
        int code;
        pos = readToken(pos, buffer, width, &code);
        if (!pos)
            return nullptr;
        if (code != TOKEN_WORD) {
            reportScriptError("%s", message);
            return nullptr;
        }
        (i == 0 ? a : b) = buffer;
    }
    return pos;
}

}   // namespace

HGLOBAL loadScriptFile(const char* path)
{
    // A directory of that name is reported just like a missing file.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        showMessage("Conversion script %s doesn't exist", path);
        return nullptr;
    }
    // Sharing for writing lets the open succeed while another program, such as an editor, has the
    // file open for writing.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Can't open script file %s", path);
        return nullptr;
    }
    DWORD size = GetFileSize(file, nullptr);
    // One zeroed byte more than the file holds gives the text its NUL: a file of 10 bytes gets a
    // block of 11.
    HGLOBAL block = size == INVALID_FILE_SIZE ? nullptr : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
    if (!block) {
        CloseHandle(file);
        showOutOfMemory();
        return nullptr;
    }
    char* text = static_cast<char*>(GlobalLock(block));
    DWORD read = 0;
    BOOL ok = ReadFile(file, text, size, &read, nullptr);
    GlobalUnlock(block);
    CloseHandle(file);
    // A short read counts as an error too, so the caller gets the whole text or null.
    if (!ok || read != size) {
        GlobalFree(block);
        showMessage("Read error on conversion script %s", path);
        return nullptr;
    }
    return block;
}

std::string scriptDisplayName(const char* path)
{
    size_t n = sourceDirectory.size();
    // The path must be longer than the directory, so that something is left to show. With the
    // directory "C:\Data", "C:\Data\sub\a.cnv" gives "sub\a.cnv"; "C:\Database\a.cnv" has the same
    // first 7 characters, but no separator follows them, and it falls through to the bare file
    // name.
    if (n > 0 && strlen(path) > n &&
        CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, path, (int)n, sourceDirectory.c_str(), (int)n) ==
            CSTR_EQUAL) {
        const char* rest = path + n;
        if (*rest == '\\' || *rest == '/')
            return rest + 1;
        if (sourceDirectory.back() == '\\' || sourceDirectory.back() == '/')
            return rest;
    }
    const char* name = findFileName(path);
    return name ? name : "";
}

const char* readScriptHeader(const char* path, HGLOBAL* block, char* buffer, int capacity, FileInfo* info,
                             ScriptMenuNode** menuTree)
{
    *block = loadScriptFile(path);
    if (!*block)
        return nullptr;
    // The lock is kept on return, after an error as well; identifyScriptFile and freeBlock in the
    // menu code undo it before freeing.
    const char* text = static_cast<const char*>(GlobalLock(*block));
    scriptPosition.line = 1;
    std::string name = scriptDisplayName(path);
    setDebugSource(name.c_str(), text);

    int code;
    const char* pos = readToken(text, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    if (code != TOKEN_WORD || lstrcmpiA(buffer, kScriptHeader) != 0) {
        reportScriptError("The file %s is not formatted as a script.", path);
        return nullptr;
    }
    // The earlier error returns leave *menuTree untouched, so the caller sets it to null
    // beforehand, as addScriptMenuEntry does.
    if (menuTree)
        *menuTree = nullptr;
    for (;;) {
        // Blanks are skipped first, so that `before` and `line` describe the start of the token
        // itself and both can be given back if it turns out to be the first statement.
        pos = skipScriptSpace(pos);
        const char* before = pos;
        int line = scriptPosition.line;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        switch (code) {
        case CMD_TITLE:
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos)
                return nullptr;
            if (code != TOKEN_WORD) {
                reportScriptError("Script title expected.");
                return nullptr;
            }
            info->description = buffer;
            break;
        case CMD_GAMESYSTEM: {
            std::string source, destination;
            // The words go to local strings first because the FileInfo keeps game systems in fixed
            // arrays, which copyName fills.
            pos = readTwoWords(pos, buffer, capacity < 24 ? capacity : 24, source, destination,
                               "Game system string expected");
            if (!pos)
                return nullptr;
            copyName(info->gameSystem, sizeof info->gameSystem, source.c_str());
            copyName(info->secondGameSystem, sizeof info->secondGameSystem, destination.c_str());
            break;
        }
        case CMD_SHEETTYPES:
            pos = readTwoWords(pos, buffer, capacity, info->sheetType, info->extra, "Game system string expected");
            if (!pos)
                return nullptr;
            break;
        // The token code is not looked at: atoi gives 0 for a token that does not begin with a
        // number.
        case CMD_CONVLEVELS:
            for (int i = 0; i < 2 && pos; i++) {
                pos = readToken(pos, buffer, capacity, &code);
                if (pos)
                    (i == 0 ? info->level : info->number) = atoi(buffer);
            }
            if (!pos)
                return nullptr;
            break;
        case CMD_MENUITEM:
        case CMD_SUBMENU:
            // Each new definition is hung at the end of the chain, which keeps the order of the
            // file. If it fails, parseMenuStatement resets that link to null and the caller still
            // owns the nodes before it.
            if (menuTree) {
                ScriptMenuNode** tail = menuTree;
                while (*tail)
                    tail = &(*tail)->next;
                pos = parseMenuStatement(pos, code, buffer, capacity, tail);
            } else {
                pos = skipStatement(pos, code, buffer, capacity);
            }
            if (!pos)
                return nullptr;
            break;
        case TOKEN_SEMICOLON: break;
        // Any other token ends the header, the end of the text included, so a file with nothing
        // but a header is valid. The line count goes back because the caller reads this token
        // again.
        default: scriptPosition.line = line; return before;
        }
    }
}

int identifyScriptFile(const char* path, FileInfo** info)
{
    // A run may be reading files: its position is put back afterwards.
    ScriptPosition savedPosition = scriptPosition;
    ScriptPosition savedLastToken = lastTokenPosition;
    Item* savedLastItem = scriptRun.lastItemAdded;
    scriptPosition.item = nullptr;
    scriptPosition.option = nullptr;
    scriptRun.lastItemAdded = nullptr;
    int result = 0;
    {
        // This scope destroys both buffers before releaseScriptBuffers can be reached below.
        ScriptBuffer tokens;
        ScriptBuffer work;
        if (!tokens.get() || !work.get()) {
            showOutOfMemory();
        } else {
            HGLOBAL block = nullptr;
            FileInfo read;
            if (readScriptHeader(path, &block, tokens.get(), ScriptBuffer::capacity, &read, nullptr)) {
                result = 1;
                if (info)
                    *info = new FileInfo(read);
            }
            // The block is set even when the header was refused, so it is freed on both paths; the
            // FileInfo copy does not depend on it.
            if (block) {
                GlobalUnlock(block);
                GlobalFree(block);
            }
        }
    }
    scriptPosition = savedPosition;
    lastTokenPosition = savedLastToken;
    scriptRun.lastItemAdded = savedLastItem;
    // A running script may still be using the shared buffers, so they are released only when none
    // runs.
    if (!isScriptRunning())
        releaseScriptBuffers();
    return result;
}

// On failure *info and `gameSystem` stay as they were. On success the FileInfo either passes to
// the caller or is deleted here.
bool readScriptFileKind(const char* path, char* gameSystem, int capacity, FileInfo** info)
{
    FileInfo* read = nullptr;
    if (!identifyScriptFile(path, &read))
        return false;
    if (gameSystem && capacity > 0)
        copyName(gameSystem, capacity, read->gameSystem);
    if (info)
        *info = read;
    else
        delete read;
    return true;
}
