#include "model/macrodefine.h"

#include <windows.h>
#include <share.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/macroargtype.h"
#include "model/macrodirectives.h"
#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/strutil.h"

namespace {

// --- Description directives inside a collected body ---

bool startsWithNoCase(const std::string& text, size_t pos, const char* prefix)
{
    size_t n = strlen(prefix);
    if (pos + n > text.size())
        return false;
    return _strnicmp(text.c_str() + pos, prefix, n) == 0;
}

void trimTrailing(std::string& s)
{
    while (!s.empty() && isMacroSpace((unsigned char)s.back()))
        s.pop_back();
}

void trimBoth(std::string& s)
{
    trimTrailing(s);
    size_t i = 0;
    while (i < s.size() && isMacroSpace((unsigned char)s[i]))
        i++;
    s.erase(0, i);
}

// Reads a description token from `pos` up to `delimiter` (or a quoted one). Returns the
// position of the character that follows the token (the delimiter if all is well).
size_t readDescriptionToken(const std::string& body, size_t pos, char delimiter, std::string& token)
{
    token.clear();
    size_t n = body.size();
    while (pos < n && isMacroSpace((unsigned char)body[pos]))
        pos++;
    bool quoted = pos < n && body[pos] == '"';
    char end = delimiter;
    if (quoted) {
        pos++;
        end = '"';
    }
    while (pos < n && body[pos] != end) {
        char c = body[pos];
        if (c != '\\') {
            token += c;
            pos++;
            continue;
        }
        if (pos + 1 >= n) {   // a backslash at the end of the body ends the token
            pos = n;
            break;
        }
        char e = body[pos + 1];
        pos += 2;
        if (e == 'n')
            token += '\n';
        else if (e == 'r')
            token += '\r';
        else if (e == '\r') {
            if (pos < n && body[pos] == '\n')
                pos++;
        } else
            token += e;
    }
    if (quoted && pos < n) {
        pos++;   // the closing quote
        while (pos < n && isMacroSpace((unsigned char)body[pos]))
            pos++;
    }
    trimTrailing(token);
    return pos;
}

// Gives the argument its type by name: a built-in type or one declared with $$argtype.
int setArgumentType(MacroInput* mi, MacroDefinition* def, int index, const std::string& typeName)
{
    int id = lookupArgTypeName(typeName.c_str());
    if (id >= 0) {
        def->argTypes[index] = id;
        return 0;
    }
    ArgType* type = findArgType(mi, typeName.c_str());
    if (!type) {
        reportMacroError(mi, "Unknown argument type %s in macro %s", typeName.c_str(), def->name);
        return -1;
    }
    if (!def->argTypeObjects) {
        def->argTypeObjects = static_cast<ArgType**>(calloc(kMaxMacroArgs, sizeof(ArgType*)));
        if (!def->argTypeObjects) {
            reportMacroError(mi, "Unable to allocate memory for argument type definitions for %s", def->name);
            return -1;
        }
    }
    def->argTypes[index] = kArgDeclared;
    def->argTypeObjects[index] = type;
    return 0;
}

int handleArgDesc(MacroInput* mi, MacroDefinition* def, const std::string& body, size_t& pos)
{
    std::string head, description;
    pos = readDescriptionToken(body, pos, ',', head);
    if (pos >= body.size() || body[pos] != ',') {
        reportMacroError(mi, "Missing comma for $$argdesc in macro %s.", def->name);
        return -1;
    }
    pos = readDescriptionToken(body, pos + 1, ')', description);
    if (pos >= body.size() || body[pos] != ')') {
        reportMacroError(mi, "Missing parentheses for $$argdesc in macro %s.", def->name);
        return -1;
    }
    pos++;
    std::string argName = head, typeName;
    size_t colon = head.find(':', 1);
    if (!head.empty() && colon != std::string::npos) {
        argName = head.substr(0, colon);
        typeName = head.substr(colon + 1);
        trimBoth(argName);
        trimBoth(typeName);
    }
    for (int i = 0; i < def->argCount; i++) {
        if (!macroNamesEqual(def->argNames[i], argName.c_str()))
            continue;
        char* text = copyMacroText(description.c_str());
        if (!text) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            return -1;
        }
        free(def->argDescriptions[i]);
        def->argDescriptions[i] = text;
        if (!typeName.empty())
            return setArgumentType(mi, def, i, typeName);
        return 0;
    }
    return 0;
}

// Handles $$argdesc, $$macrodesc and $$hideMacro in the body and cuts them out.
int processDescriptions(MacroInput* mi, MacroDefinition* def, std::string& body)
{
    size_t pos = 0;
    while ((pos = body.find("$$", pos)) != std::string::npos) {
        size_t end;
        if (startsWithNoCase(body, pos, "$$argdesc(")) {
            end = pos + 10;
            if (handleArgDesc(mi, def, body, end) < 0)
                return -1;
        } else if (startsWithNoCase(body, pos, "$$macrodesc(")) {
            std::string text;
            end = readDescriptionToken(body, pos + 12, ')', text);
            if (end >= body.size() || body[end] != ')') {
                reportMacroError(mi, "Missing closing paren in $$macrodesc in macro %s", def->name);
                return -1;
            }
            end++;
            char* copy = copyMacroText(text.c_str());
            if (!copy) {
                showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
                return -1;
            }
            free(def->description);
            def->description = copy;
        } else if (startsWithNoCase(body, pos, "$$hideMacro(")) {
            def->hidden = 1;
            end = body.find(')', pos + 12);
            end = end == std::string::npos ? body.size() : end + 1;
        } else {
            pos += 2;
            continue;
        }
        while (end < body.size() && isMacroSpace((unsigned char)body[end]))
            end++;
        body.erase(pos, end - pos);
    }
    return 0;
}

}   // namespace

int defineMacro(MacroInput* mi, int c)
{
    bool ended;
    char name[kMacroNameSize];
    c = skipMacroSpace(mi, c, &ended);
    if (ended)
        return -1;
    c = readMacroWord(mi, c, name, ended);
    if (ended)
        return -1;
    if (findMacro(mi, name)) {
        showMessageId(MB_ICONHAND, IDS_MACRO_DUPLICATE, name, mi->line);
        return -1;
    }
    c = skipMacroSpace(mi, c, &ended);
    if (ended)
        return -1;
    if (c != '(') {
        showMessageId(MB_ICONHAND, IDS_MACRO_SYNTAX, name, mi->line);
        return -1;
    }
    MacroDefinition* def = static_cast<MacroDefinition*>(calloc(1, sizeof(MacroDefinition)));
    if (!def) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return -1;
    }
    copyMacroName(def->name, name);
    auto fail = [&]() {
        freeMacroDefinition(def);
        return -1;
    };

    for (;;) {
        char arg[kMacroNameSize];
        c = skipMacroSpace(mi, readRawMacroChar(mi), &ended);
        if (ended)
            return fail();
        c = readMacroWord(mi, c, arg, ended);
        if (ended)
            return fail();
        c = skipMacroSpace(mi, c, &ended);
        if (ended)
            return fail();
        if (!arg[0] && c == ')')
            break;
        if (c != ')' && c != ',') {
            showMessageId(MB_ICONHAND, IDS_MACRO_SYNTAX, name, mi->line);
            return fail();
        }
        if (def->argCount == kMaxMacroArgs) {
            showMessageId(MB_ICONHAND, IDS_MACRO_ARG_COUNT, name, mi->line);
            return fail();
        }
        def->argNames[def->argCount] = copyMacroText(arg);
        if (!def->argNames[def->argCount]) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            return fail();
        }
        def->argCount++;
        if (c == ')')
            break;
    }

    c = skipMacroSpace(mi, readRawMacroChar(mi), &ended);
    if (ended)
        return fail();
    if (c != '{' || readRawMacroChar(mi) != '{') {
        showMessageId(MB_ICONHAND, IDS_MACRO_NO_OPEN_BRACES, name, mi->line);
        return fail();
    }

    // The body grows in steps of 256 bytes and may not pass kMaxMacroBody.
    std::string body;
    size_t capacity = 256;
    body.reserve(capacity);   // one block for most bodies, not one per doubling
    macroSkipLineEnds = 1;
    for (;;) {
        c = readSkippingLineEnds(mi);
        if (c <= 0) {
            showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, name, mi->line);
            return fail();
        }
        int second = -2;
        if (c == '}') {
            second = readRawMacroChar(mi);
            if (second == '}')
                break;
            if (second <= 0) {
                showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, name, mi->line);
                return fail();
            }
        }
        if (body.size() + 3 > capacity) {
            capacity += 256;
            if (capacity > (size_t)kMaxMacroBody) {
                showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
                return fail();
            }
        }
        body += (char)c;
        if (second >= 0)
            body += (char)second;
    }

    if (processDescriptions(mi, def, body) < 0)
        return fail();
    def->body = copyMacroText(body.c_str());
    if (!def->body) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return fail();
    }
    if (!mi->definitionsOnly)
        noteMacroBody(def);
    if (!mi->macros)
        mi->macros = new MacroMap;
    mi->macros->entries[def->name] = def;
    if (!isAsciiMacroName(def->name))
        mi->macros->otherNames++;
    macroSkipLineEnds = 1;
    return 0;
}

int readDefine(MacroInput* mi, int c, int active)
{
    bool ended;
    c = skipMacroSpace(mi, c, &ended);
    if (ended || c <= 0)
        return -1;
    char name[kMacroNameSize];
    int n = 0;
    while (c > 0 && !isMacroSpace(c)) {
        if (n < kMacroNameSize - 1)
            name[n++] = (char)c;
        c = readRawMacroChar(mi);
    }
    name[n] = '\0';
    while (c > 0 && c != '\n' && isMacroSpace(c))
        c = readRawMacroChar(mi);
    std::string value;
    while (c > 0 && c != '\n') {
        if (c == '\r') {
            c = readRawMacroChar(mi);
            continue;
        }
        if (c == '\\') {
            int next = readRawMacroChar(mi);
            if (next == '\r') {
                int after = readRawMacroChar(mi);
                if (after == '\n') {   // continued on the next line
                    c = readRawMacroChar(mi);
                    continue;
                }
                value += '\\';
                c = after;
                continue;
            }
            if (next == '\n') {   // the same for a line that ends in a line feed alone
                c = readRawMacroChar(mi);
                continue;
            }
            value += '\\';
            if (next <= 0)
                break;
            value += (char)next;
            c = readRawMacroChar(mi);
            continue;
        }
        value += (char)c;
        c = readRawMacroChar(mi);
    }
    if (active && !setDefine(mi, name, value.c_str()))
        return -1;
    return 0;
}

namespace {

// The directory part of a path: before its last '/', '\\' or ':' (a ':' kept); false
// when there is none after the first character.
bool directoryPart(const char* path, std::string& dir)
{
    const char* last = nullptr;
    for (const char* p = path[0] ? path + 1 : path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':')
            last = p;
    if (!last)
        return false;
    dir.assign(path, last - path + (*last == ':' ? 1 : 0));
    return true;
}

FILE* openReadShared(const char* path) { return _fsopen(path, "rb", _SH_DENYNO); }

// Texts of include files read before, by full path. Opening and closing a file costs far
// more than reading a small one, and the data sheets of a system mostly include the same
// files. A kept text serves again while the file's size and last write time are those it
// was read with; it is kept only when it was read long enough after that write that any
// later write shows in the time.
struct KeptInclude {
    std::string path;
    unsigned long long size;
    unsigned long long writeTime;
    std::shared_ptr<const std::string> text;
};
const size_t kKeptIncludes = 8;
const size_t kMaxKeptIncludeSize = 1 << 20;
std::vector<KeptInclude> keptIncludes;   // the one used last at the end

// A file's size and last write time, and when they were taken.
struct FileStamp {
    unsigned long long size;
    unsigned long long writeTime;   // 100 ns units
    unsigned long long taken;
};

unsigned long long fileTimeValue(const FILETIME& time)
{
    return ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// False when the attributes cannot be had or the path names a directory.
bool stampFile(const char* path, FileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    stamp.size = ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    stamp.writeTime = fileTimeValue(data.ftLastWriteTime);
    stamp.taken = fileTimeValue(now);
    return true;
}

// Whether a write after the stamp was taken would give the file another write time: file
// systems keep whole seconds to 2 seconds, the others to some milliseconds.
bool stampSettled(const FileStamp& stamp)
{
    const unsigned long long second = 10000000;
    unsigned long long grain = stamp.writeTime % second == 0 ? 2 * second : second / 10;
    return stamp.taken > stamp.writeTime && stamp.taken - stamp.writeTime > grain;
}

// The text of the file at `candidate` and its full path: the kept text while it holds,
// else the file's read whole (kept when it may be). False when the file does not open.
bool readIncludeText(const char* candidate, std::string& path, std::shared_ptr<const std::string>& text,
                     bool& readError)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(candidate, MAX_PATH, full, nullptr);
    std::string fullPath = n > 0 && n < MAX_PATH ? full : candidate;
    FileStamp stamp{};
    bool stamped = stampFile(candidate, stamp);
    for (size_t i = 0; stamped && i < keptIncludes.size(); i++) {
        if (keptIncludes[i].path != fullPath)
            continue;
        KeptInclude kept = std::move(keptIncludes[i]);
        keptIncludes.erase(keptIncludes.begin() + (ptrdiff_t)i);
        if (kept.size != stamp.size || kept.writeTime != stamp.writeTime)
            break;
        path = fullPath;
        text = kept.text;
        readError = false;
        keptIncludes.push_back(std::move(kept));
        return true;
    }
    FILE* file = openReadShared(candidate);
    if (!file)
        return false;
    auto content = std::make_shared<std::string>();
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        content->append(block, got);
    readError = ferror(file) != 0;
    fclose(file);
    path = fullPath;
    text = content;
    if (stamped && !readError && stampSettled(stamp) && content->size() == stamp.size &&
        content->size() <= kMaxKeptIncludeSize) {
        if (keptIncludes.size() >= kKeptIncludes)
            keptIncludes.erase(keptIncludes.begin());
        keptIncludes.push_back(KeptInclude{fullPath, stamp.size, stamp.writeTime, text});
    }
    return true;
}

// Opens an include file: beside the file being read, else along the game system's search
// path or among the data files. Gives its full path and its text; false when none opens.
bool openIncludeFile(MacroInput* mi, const char* name, std::string& path, std::shared_ptr<const std::string>& text,
                     bool& readError)
{
    char candidate[MAX_PATH] = "";
    bool opened = false;
    std::string dir;
    if (mi->mainPath && directoryPart(mi->mainPath, dir)) {
        int n = snprintf(candidate, sizeof candidate, "%s\\%s", dir.c_str(), name);
        if (n > 0 && n < MAX_PATH)
            opened = readIncludeText(candidate, path, text, readError);
    }
    if (!opened) {
        bool found;
        if (mi->gameSystemName) {
            // A game system not loaded has no search path: the source directory serves.
            const GameSystem* gs = nullptr;
            for (const GameSystem* g = gameSystems; g && !gs; g = g->next)
                if (lstrcmpiA(g->name, mi->gameSystemName) == 0)
                    gs = g;
            found = findOnSearchPathBuf(gs, name, candidate, MAX_PATH);
        } else {
            found = findDataFileBuf(name, candidate, MAX_PATH);
        }
        if (found)
            opened = readIncludeText(candidate, path, text, readError);
    }
    return opened;
}

}   // namespace

int includeFile(MacroInput* mi, int c, int active)
{
    bool ended;
    c = skipMacroSpace(mi, c, &ended);
    if (ended)
        return -1;
    std::string name;
    while (c > 0 && c != '\r' && c != '\n') {
        name += (char)c;
        c = readRawMacroChar(mi);
    }
    // The line ends at CR, LF or CR LF. A character read ahead after a CR belongs to the
    // text after the directive.
    int ahead = 0;
    if (c == '\r') {
        int next = readRawMacroChar(mi);
        if (next > 0 && next != '\n')
            ahead = next;
    }
    trimBoth(name);
    if (!active || mi->depth > 0) {
        mi->pushback = ahead;
        ahead = 0;
    }
    if (!active)
        return 0;

    std::string path;
    std::shared_ptr<const std::string> text;
    bool readError = false;
    if (!openIncludeFile(mi, name.c_str(), path, text, readError)) {
        mi->pushback = ahead;
        showMessageId(MB_ICONHAND, IDS_MACRO_INCLUDE_OPEN, name.c_str(), mi->line);
        return -1;
    }
    if (mi->includeStack) {
        for (const IncludeEntry& entry : *mi->includeStack) {
            if (lstrcmpiA(entry.path.c_str(), path.c_str()) == 0) {
                showMessageId(MB_ICONHAND, IDS_MACRO_INCLUDE_NESTED, mi->line);
                return -1;
            }
        }
        if ((int)mi->includeStack->size() >= kMaxIncludeDepth) {
            reportMacroError(mi, "Too many nested include files (more than %d) at '%s'", kMaxIncludeDepth,
                             name.c_str());
            return -1;
        }
    } else {
        mi->includeStack = new std::vector<IncludeEntry>;
    }
    mi->includeStack->push_back(IncludeEntry{path, ahead, text, 0, readError});
    mi->include = &mi->includeStack->back();
    return 0;
}

void freeMacroDefinition(MacroDefinition* def)
{
    if (!def)
        return;
    for (int i = 0; i < kMaxMacroArgs; i++) {
        free(def->argNames[i]);
        free(def->argDescriptions[i]);
    }
    free(def->argTypeObjects);
    free(def->description);
    free(def->body);
    freeMacroBodyNotes(def->bodyNotes);
    free(def);
}

namespace {

// Notes the directive whose "$$" starts at `p`, as readMacroName and the expansion would
// read it; nothing where that reading ends in an error.
void noteDirective(MacroBodyNotes* notes, const char* body, const char* p)
{
    const char* q = p + 2;
    while (isMacroSpace((unsigned char)*q))
        q++;
    if (!*q)
        return;
    DirectiveSite site;
    int n = 0;
    for (; isMacroNameChar((unsigned char)*q); q++)
        if (n < kMacroNameSize - 1)
            site.name[n++] = *q;
    if (n == 0)
        return;
    site.name[n] = '\0';
    site.start = (int)(p - body);
    site.after = (int)(q - body);
    site.id = lookupInlineDirective(site.name);
    site.conditionEnd = -1;
    if (*q == '(' && inlineDirectiveTakesCondition(site.id)) {
        if (const char* end = scanMacroExpression(q + 1, site.expression))
            site.conditionEnd = (int)(end - body);
    }
    notes->directives.push_back(std::move(site));
}

}   // namespace

void noteMacroBody(MacroDefinition* def)
{
    if (!def->body || !*def->body || def->kind == kMacroLoopKind)
        return;
    const char* body = def->body;
    size_t length = strlen(body);
    if (length >= 65535)
        return;
    auto* notes = new (std::nothrow) MacroBodyNotes;
    if (!notes)
        return;
    try {
        for (const char* p = body; *p; p++) {
            if (p[0] == '$' && p[1] == '$')
                noteDirective(notes, body, p);
            if (p[0] != '$' || p[1] != '(')
                continue;
            // The same reading as an expansion's, with the same room for the name; a name
            // too long for a define or an argument is left to that reading.
            char name[128];
            const unsigned char* after = scanWholeReference(reinterpret_cast<const unsigned char*>(p + 2), nullptr,
                                                            name, sizeof name);
            if (!after || strlen(name) >= (size_t)kMacroNameSize)
                continue;
            ReferenceSite site;
            site.start = (int)(p - body);
            site.end = (int)(reinterpret_cast<const char*>(after) - body);
            site.argument = -1;
            for (int i = 0; i < def->argCount && site.argument < 0; i++)
                if (def->argNames[i] && macroNamesEqual(def->argNames[i], name))
                    site.argument = i;
            copyBounded(site.name, name, kMacroNameSize);
            notes->sites.push_back(site);
        }
        notes->runEnds.resize(length + 1);
        notes->quotesBefore.resize(length + 1);
        notes->siteAt.assign(length + 1, 0);
        for (size_t i = 0; i < notes->sites.size(); i++)
            notes->siteAt[notes->sites[i].start] = (short)(i + 1);
        for (size_t i = 0; i < notes->directives.size(); i++)
            notes->siteAt[notes->directives[i].start] = (short)-(int)(i + 1);
        unsigned short end = (unsigned short)length;
        for (size_t i = length; i-- > 0;) {
            if (body[i] == '$')
                end = (unsigned short)i;
            notes->runEnds[i] = end;
        }
        notes->runEnds[length] = (unsigned short)length;
        unsigned short quotes = 0;
        for (size_t i = 0; i < length; i++) {
            notes->quotesBefore[i] = quotes;
            if (body[i] == '"' && i > 0 && body[i - 1] != '\\')
                quotes++;
        }
        notes->quotesBefore[length] = quotes;
    } catch (const std::bad_alloc&) {
        delete notes;
        return;
    }
    freeMacroBodyNotes(def->bodyNotes);
    def->bodyNotes = notes;
}

void freeMacroBodyNotes(MacroBodyNotes* notes) { delete notes; }
