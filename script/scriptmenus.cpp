/*
 * Builds the menus that *.scp files add to their game systems and runs the command a user picks
 * from them. For each file, readScriptHeader calls back into parseMenuStatement, which grows a
 * tree of nodes linked by `next` and `children`; addScriptMenuEntry then hangs the tree on the
 * game system's scriptMenus. A picked command is found again by its index, and its file is read
 * anew to run the file's own statements before those of the item. Nodes and entries hold their own
 * allocated strings, so they outlive the file's text.
 */
#include "script/scriptmenus.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/scriptmenu.h"
#include "model/scriptmenubuild.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/subroutine.h"
#include "services/messages.h"
#include "services/stackguard.h"
#include "services/stringclasses.h"

namespace {

// Token buffers of a header read for the menus, and of a menu item's run.
constexpr int kMenuTokenBuffer = 512;
constexpr int kRunTokenBuffer = 1024;
// Longest key text and modifier word of a menuitem.
constexpr size_t kKeyTextLength = 127;
constexpr size_t kKeyWordLength = 63;

// The accelerator-table modifier bits.
constexpr unsigned char kVirtualKey = 1, kShift = 4, kControl = 8, kAlt = 16;

int warn(const char* title, const char* format, const char* a = "", const char* b = "")
{
    showMessageBox(GetActiveWindow(), title, MB_OK | MB_ICONWARNING, format, a, b);
    return 0;
}

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Copies raw text up to the first of the stop characters (or the end), counting lines.
const char* scanRaw(const char* pos, const char* stops, std::string& out)
{
    // The stop character is not consumed: the caller looks at *pos to see which one it was, and a
    // NUL there means none was found. Quotes have no meaning here, so a stop character inside them
    // ends the text as well.
    const char* start = pos;
    while (*pos && !strchr(stops, *pos)) {
        if (*pos == '\n')
            scriptPosition.line++;
        pos++;
    }
    out.assign(start, static_cast<size_t>(pos - start));
    return pos;
}

ScriptMenuNode* newNode(int kind)
{
    // Zeroed memory leaves the strings and links null, so a node can be given to freeScriptMenu at
    // any stage of its parsing.
    auto* node = static_cast<ScriptMenuNode*>(calloc(1, sizeof(ScriptMenuNode)));
    if (node)
        node->kind = kind;
    return node;
}

// "Alt+Ctrl+Shift+K": the modifier bits and the virtual key; false when it is no legal
// accelerator.
bool parseKey(const std::string& keyText, unsigned char* flags, unsigned short* key)
{
    std::string words[8];
    int count = 0;
    size_t start = 0;
    for (;;) {
        // Both '+' and '-' separate words. "Alt+" yields an empty last word, which the key test
        // below refuses.
        size_t end = keyText.find_first_of("+-", start);
        std::string word = trimmed(keyText.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A ninth word or one of more than 63 characters makes the key illegal.
        if (count == 8 || word.size() > kKeyWordLength)
            return false;
        words[count++] = word;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    unsigned char modifiers = 0;
    // All words but the last must be modifiers; naming one twice changes nothing.
    for (int i = 0; i < count - 1; i++) {
        const char* w = words[i].c_str();
        if (lstrcmpiA(w, "Shift") == 0)
            modifiers |= kShift;
        else if (lstrcmpiA(w, "Ctrl") == 0 || lstrcmpiA(w, "Control") == 0)
            modifiers |= kControl;
        else if (lstrcmpiA(w, "Alt") == 0)
            modifiers |= kAlt;
        else
            return false;
    }
    // Shift alone is not enough: "Shift+K" is refused, "Ctrl+Shift+K" passes.
    if (!(modifiers & (kAlt | kControl)))
        return false;
    const std::string& name = words[count - 1];
    // The virtual key code of a letter or digit is its uppercase character, so "k" becomes 'K'. A
    // single "F" is taken here as the letter.
    if (name.size() == 1 && isalnum(static_cast<unsigned char>(name[0]))) {
        *key = static_cast<unsigned short>(toupper(static_cast<unsigned char>(name[0])));
    } else if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f') &&
               strspn(name.c_str() + 1, "0123456789") == name.size() - 1) {
        // "F10" gives n = 10 and the key VK_F1 + 9. "F0", "F01" and "F13" are refused.
        int n = atoi(name.c_str() + 1);
        if (n < 1 || n > 12 || name[1] == '0')
            return false;
        *key = static_cast<unsigned short>(VK_F1 + n - 1);
    } else {
        return false;
    }
    *flags = static_cast<unsigned char>(modifiers | kVirtualKey);
    return true;
}

// menuitem text [, key] { statements }
const char* parseMenuItem(const char* pos, char* buffer, int capacity, ScriptMenuNode* node)
{
    std::string text;
    pos = scanRaw(pos, ",{", text);
    if (!*pos)
        return warn("Malformed Script", "The terminating '}' is missing from the menuitem script."), nullptr;
    node->text = strdup(trimmed(text).c_str());
    if (!node->text)
        return showOutOfMemory(), nullptr;
    if (*pos == ',') {
        std::string keyText;
        pos = scanRaw(pos + 1, "{", keyText);
        // The key text is cut to 127 characters before trimming. A missing '{' also ends in the
        // malformed key message, and without a ',' the key and its flags stay zero.
        keyText = trimmed(keyText.substr(0, kKeyTextLength));
        if (!*pos || !parseKey(keyText, &node->accelFlags, &node->key)) {
            warn("Malformed Key",
                 "The keypress '%s' for menu item %s is not a legal keypress for a menu accelerator.\r\n\r\nKeypress "
                 "should be in the form 'Alt+Ctrl+Shift+K'. Alt or Ctrl must be specified. Only letters, numbers and "
                 "function keys are allowed.",
                 keyText.c_str(), node->text);
            return nullptr;
        }
    }
    // The script: from the first non-blank character after '{' to the end of the last
    // token before the first '}' token.
    pos++;
    const char* begin = skipScriptSpace(pos);
    const char* end = begin;
    // The text is walked token by token, so only a '}' that is a token of its own ends the script,
    // and the first such token does. `end` trails one token behind: "{ a; b; }" is stored as "a;
    // b;", and "{ }" as an empty string, because `end` still equals `begin`.
    for (;;) {
        int code;
        const char* next = readToken(pos, buffer, capacity, &code);
        if (!next)
            return nullptr;
        if (code == TOKEN_END_OF_TEXT)
            return warn("Malformed Script", "The terminating '}' is missing from the menuitem script."), nullptr;
        if (code == TOKEN_CLOSE_BRACE) {
            pos = next;
            break;
        }
        end = next;
        pos = next;
    }
    node->script = static_cast<char*>(malloc(static_cast<size_t>(end - begin) + 1));
    if (!node->script)
        return showOutOfMemory(), nullptr;
    memcpy(node->script, begin, static_cast<size_t>(end - begin));
    node->script[end - begin] = '\0';
    return pos;
}

// submenu name [{ condition }]; nodes endsubmenu
const char* parseSubmenu(const char* pos, char* buffer, int capacity, ScriptMenuNode* node)
{
    // Submenus recurse through parseMenuStatement, so the depth of nesting in the file decides how
    // much stack is used.
    if (stackSpaceLow())
        return warn("Submenus Too Deep", "The submenus are nested too deeply."), nullptr;
    std::string name;
    pos = scanRaw(pos, ";{", name);
    name = trimmed(name);
    node->text = strdup(name.c_str());
    if (!node->text)
        return showOutOfMemory(), nullptr;
    if (!*pos)
        return warn("Missing Command", "The endsubmenu command was never found."), nullptr;
    if (*pos == '{') {
        std::string condition;
        // Stopping at ';' as well catches an unclosed brace at the next semicolon instead of
        // running on to some later '}'. The condition is only stored as text here, not evaluated.
        pos = scanRaw(pos + 1, ";}", condition);
        if (*pos != '}')
            return warn("Missing Expression Brace", "The closing breace for the %s submenu expression is missing.",
                        node->text),
                   nullptr;
        node->condition = strdup(trimmed(condition).c_str());
        if (!node->condition)
            return showOutOfMemory(), nullptr;
        pos = skipScriptSpace(pos + 1);
        if (*pos != ';')
            return warn("Missing Semicolon", "The terminated semicolon for the submenu %s was not found.", node->text),
                   nullptr;
    }
    pos++;
    ScriptMenuNode** tail = &node->children;
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        // The ';' after endsubmenu is left unread; the loop of the enclosing submenu or of
        // readScriptHeader skips it.
        if (code == CMD_ENDSUBMENU)
            return pos;
        if (code == TOKEN_SEMICOLON)
            continue;
        // The end of the text lands here too, as does any ordinary statement inside a submenu.
        if (code != CMD_MENUITEM && code != CMD_SUBMENU)
            return warn("Missing Command", "The endsubmenu command was never found."), nullptr;
        pos = parseMenuStatement(pos, code, buffer, capacity, tail);
        if (!pos)
            return nullptr;
        // parseMenuStatement has put the new node into *tail, so the next one goes into that
        // node's `next`.
        tail = &(*tail)->next;
    }
}

// The name a menu item's script runs under: "&&" is one "&", other "&" go.
std::string menuRunName(const char* text)
{
    // "&Roll && Save" becomes "Roll & Save".
    std::string name;
    for (const char* p = text; *p; p++) {
        if (*p != '&')
            name += *p;
        else if (p[1] == '&')
            name += *++p;
    }
    return name;
}

void freeBlock(HGLOBAL block)
{
    // readScriptHeader leaves the block locked, so one unlock comes before the free. The block is
    // null when the file could not be loaded.
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

// Reads one file's header with its menu tree into the game system it is for.
bool addScriptMenuEntry(const char* directory, const char* fileName)
{
    // The result tells loadScriptMenuFiles whether to go on: true also for a file that is passed
    // over, false only when memory ran out.
    std::string path;
    joinPath(directory, fileName, path);
    char buffer[kMenuTokenBuffer];
    HGLOBAL block = nullptr;
    FileInfo info;
    ScriptMenuNode* tree = nullptr;
    scriptPosition.file = fileName;
    const char* start = readScriptHeader(path.c_str(), &block, buffer, sizeof buffer, &info, &tree);
    // The block can go already, because the FileInfo and the tree hold copies. `start` now points
    // into freed memory and is only compared with null.
    freeBlock(block);
    // Only a script whose source and destination game systems are the same gets a menu entry; one
    // that converts between two systems is passed over without a message.
    if (!start || lstrcmpiA(info.gameSystem, info.secondGameSystem) != 0) {
        freeScriptMenu(tree);
        return true;
    }
    GameSystem* gs = findGameSystem(info.gameSystem, &gameSystems);
    auto* entry = static_cast<ScriptMenuEntry*>(calloc(1, sizeof(ScriptMenuEntry)));
    if (gs && entry) {
        entry->title = strdup(info.description.c_str());
        entry->file = strdup(fileName);
    }
    // An unknown game system and a failed allocation share this cleanup. Only the second shows a
    // message and returns false.
    if (!gs || !entry || !entry->title || !entry->file) {
        if (entry) {
            free(entry->title);
            free(entry->file);
            free(entry);
        }
        freeScriptMenu(tree);
        if (gs)
            showOutOfMemory();
        return gs == nullptr;
    }
    entry->tree = tree;
    // From here the entry owns the tree. Appending keeps the entries in the order in which the
    // files were found.
    ScriptMenuEntry** tail = &gs->scriptMenus;
    while (*tail)
        tail = &(*tail)->next;
    *tail = entry;
    return true;
}

}   // namespace

// The new node is put into *node before its contents are parsed and taken out again on failure, so
// the caller's chain never keeps a half-read node. Its kind is 1 for a menuitem and 0 for a
// submenu.
const char* parseMenuStatement(const char* pos, int keyword, char* buffer, int capacity, ScriptMenuNode** node)
{
    *node = newNode(keyword == CMD_MENUITEM ? 1 : 0);
    if (!*node) {
        showOutOfMemory();
        return nullptr;
    }
    pos = keyword == CMD_MENUITEM ? parseMenuItem(pos, buffer, capacity, *node)
                                  : parseSubmenu(pos, buffer, capacity, *node);
    if (!pos) {
        freeScriptMenu(*node);
        *node = nullptr;
    }
    return pos;
}

void loadScriptMenus()
{
    StringList dirs;
    listAllSearchDirs(dirs);
    for (int i = 0; i < dirs.count(); i++)
        loadScriptMenuFiles(dirs.at(i));
}

void loadScriptMenuFiles(const char* directory)
{
    // Each header read moves scriptPosition and sets its file, so the caller's position is put
    // back once the directory is done.
    ScriptPosition saved = scriptPosition;
    std::string pattern;
    joinPath(directory, "*.scp", pattern);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        bool going = true;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                going = addScriptMenuEntry(directory, found.cFileName);
        } while (going && FindNextFileA(search, &found));
        FindClose(search);
    }
    scriptPosition = saved;
    // New entries start with a zero index from calloc, so the numbering has to follow once they
    // are all linked.
    numberAllScriptMenus();
}

int runScriptMenuCommand(Sheet* sheet, int commandId)
{
    GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
    if (!gs)
        return 0;
    // The first command id gives index 0, the id three higher gives index 3.
    int index = commandId - kScriptMenuFirstId;
    for (ScriptMenuEntry* entry = gs->scriptMenus; entry; entry = entry->next) {
        // An entry without a tree is itself the command and runs its whole file. With a tree, only
        // the menu items in it are compared.
        if (!entry->tree) {
            if (entry->index == index)
                return runCharsheetScript(sheet, entry->file, 0);
            continue;
        }
        for (ScriptMenuNode* node = entry->tree; node; node = node->next)
            if (ScriptMenuNode* item = findScriptMenuItem(node, index))
                return runScriptMenuItem(sheet, entry->file, item->text, item->script);
    }
    return 0;
}

int runScriptMenuItem(Sheet* sheet, const char* fileName, const char* itemText, const char* itemScript)
{
    if (!sheet || !fileName)
        return 0;
    std::string path;
    findOnSearchPath(sheet->gameSystem, fileName, path);
    char* buffer = static_cast<char*>(malloc(kRunTokenBuffer));
    if (!buffer) {
        showOutOfMemory();
        return 0;
    }
    HGLOBAL block = nullptr;
    FileInfo info;
    // A run already going keeps its position; runMenuScript then refuses the command.
    ScriptPosition saved = scriptPosition;
    // With no menu tree asked for, the definitions are skipped: the item's script is already at
    // hand in itemScript, and only the first statement and its line are needed.
    const char* start = readScriptHeader(path.c_str(), &block, buffer, kRunTokenBuffer, &info, nullptr);
    // The line is taken before the position is put back; it lets the run count lines from where
    // the file's statements begin.
    int firstLine = scriptPosition.line;
    scriptPosition = saved;
    free(buffer);
    int result = 0;
    // Both game systems of the header must be the sheet's own, ignoring case. Clearing `start`
    // skips the run but still reaches the freeBlock at the end.
    if (start && lstrcmpiA(sheet->gameSystemName, info.gameSystem) != 0) {
        warn("Game System Mismatch", "Source game system in script (%s) doesn't match original file (%s)",
             info.gameSystem, sheet->gameSystemName);
        start = nullptr;
    } else if (start && lstrcmpiA(sheet->gameSystemName, info.secondGameSystem) != 0) {
        warn("Game System Mismatch", "Destination game system in script (%s) doesn't match new file (%s)",
             info.secondGameSystem, sheet->gameSystemName);
        start = nullptr;
    }
    if (start) {
        // readScriptHeader still holds its lock, so this pair only fetches the address. The text
        // can't move before freeBlock, and `start` stays valid.
        const char* text = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
        SymbolTable* context = newSymbolTable();
        Subroutine* subroutines = nullptr;
        if (!context) {
            showMessage("Unable to create context for character sheet script.");
        } else {
            context->owner = sheet;
            std::string displayName = scriptDisplayName(path.c_str());
            // The file's statements run first, then the item's. Both runs get the same symbol
            // table and subroutine list, which lets the item use what the file has set up. A zero
            // result of the first run skips the second.
            result = runMenuScript(sheet, displayName.c_str(), text, start, firstLine, &subroutines, &context);
            if (result) {
                std::string name = menuRunName(itemText ? itemText : "");
                const char* script = itemScript ? itemScript : "";
                // The item's script is a text of its own, so it is both source and start, and its
                // lines count from 1.
                result = runMenuScript(sheet, name.c_str(), script, script, 1, &subroutines, &context);
            }
        }
        freeSubroutines(subroutines);
        freeSymbolTable(context);
    }
    // The block is freed only after both runs, because the first one reads its statements directly
    // from it.
    freeBlock(block);
    return result;
}
