#include "model/macroinput.h"

#include <windows.h>
#include <share.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "model/gamesystem.h"
#include "model/macroargtype.h"
#include "model/macrodirectives.h"
#include "model/macroexpand.h"
#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/strutil.h"

int macroSkipLineEnds = 0;

namespace {

// Lower-case letters of the ANSI code page, for hashing names.
const unsigned char* lowerTable()
{
    static unsigned char table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; i++)
            table[i] = i ? (unsigned char)(UINT_PTR)CharLowerA((LPSTR)(UINT_PTR)i) : 0;
        made = true;
    }
    return table;
}

// Hash and equality of names without regard to case; a name is looked up as it stands,
// without a string made of it.
struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(const char* s) const
    {
        const unsigned char* lower = lowerTable();
        unsigned h = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
            h = h * 33 + lower[*p];
        return h;
    }
    size_t operator()(const std::string& s) const { return (*this)(s.c_str()); }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const { return macroNamesEqual(a.c_str(), b.c_str()); }
    bool operator()(const char* a, const std::string& b) const { return macroNamesEqual(a, b.c_str()); }
    bool operator()(const std::string& a, const char* b) const { return macroNamesEqual(a.c_str(), b); }
};

bool isAsciiName(const char* name)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
        if (*p & 0x80)
            return false;
    return true;
}

}   // namespace

class MacroMap {
public:
    std::unordered_map<std::string, MacroDefinition*, NoCaseHash, NoCaseEqual> entries;
    // Macros found lately, by their name's first letter and length: a text calls a few
    // macros over and over. Used only while every name is ASCII, whose equality is that
    // of its letters: a name equal to a recent one is that one.
    MacroDefinition* recent[16] = {};
    int otherNames = 0;   // macros whose names are not all ASCII
};

// The defines by name. Names of ASCII characters alone compare as their letters do; a
// name with other characters may equal another under the code page's rules, so while
// any define has such a name the list is walked instead.
class MacroDefineIndex {
public:
    std::unordered_map<std::string, MacroDefine*, NoCaseHash, NoCaseEqual> byName;
    int otherNames = 0;   // defines whose names are not all ASCII
};

namespace {

char* copyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* p = static_cast<char*>(malloc(n));
    if (p)
        memcpy(p, text, n);
    return p;
}

void copyName(char* out, const char* name) { copyBounded(out, name, kMacroNameSize); }

// Returns the first character that is not white space; `ended` is set (and the message
// shown) when the input ends inside the white space.
int skipSpace(MacroInput* mi, int c, bool& ended)
{
    ended = false;
    if (!isMacroSpace(c))
        return c;
    while (isMacroSpace(c))
        c = readRawMacroChar(mi);
    if (c <= 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, innermostMacroName(mi), mi->line);
        ended = true;
        return 0;
    }
    return c;
}

// A word of the main text: letters and digits of the code page, starting at `c`. Returns
// the character after it; `ended` when the input ends right after a word.
int readMacroWord(MacroInput* mi, int c, char* buffer, bool& ended)
{
    ended = false;
    int n = 0;
    while (isMacroWordChar(c)) {
        if (n < kMacroNameSize - 1)
            buffer[n++] = (char)c;
        c = readRawMacroChar(mi);
    }
    buffer[n] = '\0';
    if (n > 0 && c <= 0) {
        showMessageId(MB_ICONHAND, IDS_MACRO_PREMATURE_END, "(unknown)", mi->line);
        ended = true;
    }
    return c;
}

// The reader of the first character of readMacroChar and of macro bodies: drops the line
// ends that directly follow "{{" and "}}".
int readSkippingLineEnds(MacroInput* mi)
{
    int c = readRawMacroChar(mi);
    if (macroSkipLineEnds) {
        while (c == '\r' || c == '\n')
            c = readRawMacroChar(mi);
        macroSkipLineEnds = 0;
    }
    return c;
}

// Takes the bytes the source has ready, up to the end of the first line, into the span:
// the source counts a line once the byte after its line feed is read, and a message may
// name the line before then. False when the source gives none that way.
bool takeSourceSpan(MacroInput* mi)
{
    if (!mi->sourcePeek)
        return false;
    const unsigned char* bytes;
    int n = mi->sourcePeek(mi->sourceContext, &bytes);
    if (n <= 0)
        return false;
    int k = (int)(findMacroByte(bytes, bytes + n, '\n') - bytes);
    if (k < n)
        k++;   // the line feed itself
    mi->sourceTake(mi->sourceContext, k);
    mi->sourceSpan.next = bytes;
    mi->sourceSpan.end = bytes + k;
    return true;
}

// After a character of the main text: the plain text that follows it in the source, up
// to the next '$' and at most to the end of the line, is made ready.
void readyPlainSource(MacroInput* mi)
{
    if (mi->pushback || mi->depth > 0 || mi->include)
        return;
    if (mi->sourceSpan.next >= mi->sourceSpan.end && !takeSourceSpan(mi))
        return;
    const unsigned char* start = mi->sourceSpan.next;
    const unsigned char* end = findMacroByte(start, mi->sourceSpan.end, '$');
    mi->ready.next = start;
    mi->ready.end = end;
    mi->sourceSpan.next = end;
}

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
        char* text = copyText(description.c_str());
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
            char* copy = copyText(text.c_str());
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

// $$macro name(args) {{ body }}
int defineMacro(MacroInput* mi, int c)
{
    bool ended;
    char name[kMacroNameSize];
    c = skipSpace(mi, c, ended);
    if (ended)
        return -1;
    c = readMacroWord(mi, c, name, ended);
    if (ended)
        return -1;
    if (findMacro(mi, name)) {
        showMessageId(MB_ICONHAND, IDS_MACRO_DUPLICATE, name, mi->line);
        return -1;
    }
    c = skipSpace(mi, c, ended);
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
    copyName(def->name, name);
    auto fail = [&]() {
        freeMacroDefinition(def);
        return -1;
    };

    for (;;) {
        char arg[kMacroNameSize];
        c = skipSpace(mi, readRawMacroChar(mi), ended);
        if (ended)
            return fail();
        c = readMacroWord(mi, c, arg, ended);
        if (ended)
            return fail();
        c = skipSpace(mi, c, ended);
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
        def->argNames[def->argCount] = copyText(arg);
        if (!def->argNames[def->argCount]) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            return fail();
        }
        def->argCount++;
        if (c == ')')
            break;
    }

    c = skipSpace(mi, readRawMacroChar(mi), ended);
    if (ended)
        return fail();
    if (c != '{' || readRawMacroChar(mi) != '{') {
        showMessageId(MB_ICONHAND, IDS_MACRO_NO_OPEN_BRACES, name, mi->line);
        return fail();
    }

    // The body grows in steps of 256 bytes and may not pass kMaxMacroBody.
    std::string body;
    size_t capacity = 256;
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
    def->body = copyText(body.c_str());
    if (!def->body) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return fail();
    }
    noteMacroBody(def);
    if (!mi->macros)
        mi->macros = new MacroMap;
    mi->macros->entries[def->name] = def;
    if (!isAsciiName(def->name))
        mi->macros->otherNames++;
    macroSkipLineEnds = 1;
    return 0;
}

// $$define name value-to-end-of-line
int readDefine(MacroInput* mi, int c, int active)
{
    bool ended;
    c = skipSpace(mi, c, ended);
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

// $$include file-name-to-end-of-line
int includeFile(MacroInput* mi, int c, int active)
{
    bool ended;
    c = skipSpace(mi, c, ended);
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

// Sorted by name without regard to case.
const MacroKeyword kArgTypeNames[] = {
    {"adj", kArgAdjustment},    {"adjustment", kArgAdjustment},
    {"auto", kArgAutoItems},    {"autoitems", kArgAutoItems},
    {"cat", kArgCategory},      {"categories", kArgCategory},
    {"category", kArgCategory}, {"literal", kArgLiteral},
    {"req", kArgRequirement},   {"requirement", kArgRequirement},
    {"text", kArgText},
};

}   // namespace

const signed char* macroWordTable = nullptr;

const signed char* makeMacroWordTable()
{
    // The platform's test asked once per character code.
    static signed char table[256];
    for (int i = 1; i < 256; i++)
        table[i] = IsCharAlphaNumericA((CHAR)i) ? 1 : 0;
    macroWordTable = table;
    return table;
}

bool macroNamesEqualByCodePage(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

namespace {

// _stricmp as the C locale has it (ASCII letters folded), without a library call: the
// tables hold ASCII names only, so a word with other characters is never found either way.
int compareKeywordNoCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        int x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y || !x)
            return x - y;
    }
}

}   // namespace

int lookupMacroKeyword(const char* word, const MacroKeyword* table, int count)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int r = compareKeywordNoCase(word, table[mid].name);
        if (r == 0)
            return table[mid].id;
        if (r < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int lookupArgTypeName(const char* name)
{
    return lookupMacroKeyword(name, kArgTypeNames, (int)(sizeof kArgTypeNames / sizeof kArgTypeNames[0]));
}

const char* innermostMacroName(MacroInput* mi)
{
    return mi->depth > 0 ? mi->frames[mi->depth - 1].definition->name : "(none)";
}

void reportMacroError(MacroInput* mi, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? n + 1 : 1, '\0');
    if (n > 0)
        vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(n > 0 ? n : 0);
    char tail[40];
    snprintf(tail, sizeof tail, "\r\n\r\nAt line %d", mi->line);
    text += tail;
    HWND active = GetActiveWindow();
    runMessageDlg(active, text.c_str(), "Macro Error", MB_OKCANCEL);
    if (active)
        SetActiveWindow(active);
}

int fetchRawMacroChar(MacroInput* mi)
{
    if (mi->pushback) {
        int c = mi->pushback;
        mi->pushback = 0;
        return c;
    }
    while (mi->include) {
        IncludeEntry& top = *mi->include;
        if (top.next < top.text->size())
            return (unsigned char)(*top.text)[top.next++];
        if (top.readError) {
            showMessage("Read error on include file: expected EOF.");
            return -1;
        }
        int resume = top.resume;
        mi->includeStack->pop_back();
        mi->include = mi->includeStack->empty() ? nullptr : &mi->includeStack->back();
        if (resume)
            return resume;
    }
    if (mi->sourceSpan.next < mi->sourceSpan.end || takeSourceSpan(mi))
        return *mi->sourceSpan.next++;
    return mi->source ? mi->source(mi->sourceContext) : -1;
}

int skipMacroSpace(MacroInput* mi, int c, bool* ended)
{
    bool end;
    c = skipSpace(mi, c, end);
    if (ended)
        *ended = end;
    return c;
}

int readMacroName(MacroInput* mi, char* buffer, int size)
{
    bool ended;
    int c = skipSpace(mi, readRawMacroChar(mi), ended);
    if (ended) {
        buffer[0] = '\0';
        return -1;
    }
    int n = 0;
    while (isMacroNameChar(c)) {
        if (n < size - 1)
            buffer[n++] = (char)c;
        c = readRawMacroChar(mi);
    }
    buffer[n] = '\0';
    if (c > 0)
        mi->pushback = c;
    return n;
}

int readNextMacroChar(MacroInput* mi)
{
    mi->ready.next = mi->ready.end = nullptr;
    for (;;) {
        if (mi->pendingPos < mi->pendingCount) {
            unsigned char c = (unsigned char)mi->pending[mi->pendingPos++];
            if (mi->pendingPos >= mi->pendingCount)
                mi->pendingPos = mi->pendingCount = 0;
            return c;
        }
        if (mi->output && *mi->outputPos) {
            // The rest of the expansion is handed out as it stands, up to its recorded
            // length. Nothing appended holds a zero, so the output has none before that
            // length: the run needs no measuring.
            const char* end = mi->output + mi->outputLength;
            const char* q = mi->outputPos + 1;
            if (q < end)
                q = end;
            auto* p = reinterpret_cast<const unsigned char*>(mi->outputPos);
            mi->outputPos = const_cast<char*>(q);
            mi->ready.next = p + 1;
            mi->ready.end = reinterpret_cast<const unsigned char*>(q);
            return *p;
        }
        int c = readSkippingLineEnds(mi);
        if (c != '$') {
            if (c > 0 && c != '\n')
                readyPlainSource(mi);
            return c;
        }
        int next = readRawMacroChar(mi);
        if (next < 0)
            return '$';
        if (next != '$' && next != '(') {
            mi->pending[0] = (char)next;
            mi->pendingCount = 1;
            mi->pendingPos = 0;
            return '$';
        }
        int r;
        int nesting = macroArgumentNesting;
        try {
            r = next == '(' ? expandMacroReference(mi, "Main File", 1, 0) : handleMacroDirective(mi, nullptr, 1);
        } catch (const std::bad_alloc&) {
            showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
            mi->depth = 0;
            macroArgumentNesting = nesting;
            r = -1;
        }
        if (r < 0) {
            // Nothing of a failed directive reaches the reader.
            if (mi->output) {
                mi->outputLength = 0;
                mi->output[0] = '\0';
                mi->outputPos = mi->output;
            }
            return -1;
        }
    }
}

int handleMacroDirective(MacroInput* mi, const char* word, int active)
{
    char wordBuffer[kMacroNameSize];
    int c;
    if (!word) {
        bool ended;
        c = skipSpace(mi, readRawMacroChar(mi), ended);
        if (ended || c <= 0)
            return -1;
        c = readMacroWord(mi, c, wordBuffer, ended);
        if (ended)
            return -1;
        word = wordBuffer;
    } else {
        c = mi->pushback ? mi->pushback : ' ';
        mi->pushback = 0;
    }
    if (macroNamesEqual(word, "macro")) {
        if (mi->depth > 0) {
            reportMacroError(mi, "%s may not be nested inside a macro", word);
            return -1;
        }
        return defineMacro(mi, c);
    }
    if (macroNamesEqual(word, "include"))
        return includeFile(mi, c, active);
    if (macroNamesEqual(word, "define"))
        return readDefine(mi, c, active);
    if (macroNamesEqual(word, "repeat")) {
        if (c > 0)
            mi->pushback = c;
        return runMacroRepeat(mi, 0, active);
    }
    if (macroNamesEqual(word, "argtype"))
        return declareArgType(mi);
    return callMacro(mi, word, c, active);
}

namespace {

// Adds a define to the index; false when memory runs out.
bool indexDefine(MacroDefineIndex* index, MacroDefine* d)
{
    try {
        if (isAsciiName(d->name))
            index->byName.emplace(d->name, d);
        else
            index->otherNames++;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The index over every define of the list, or null when memory runs out.
MacroDefineIndex* makeDefineIndex(MacroInput* mi)
{
    auto* index = new (std::nothrow) MacroDefineIndex;
    for (MacroDefine* d = mi->defines; index && d; d = d->next) {
        if (!indexDefine(index, d)) {
            delete index;
            index = nullptr;
        }
    }
    return index;
}

}   // namespace

MacroDefine* findDefine(MacroInput* mi, const char* name)
{
    MacroDefineIndex* index = mi->defineIndex;
    if (index && index->otherNames == 0 && isAsciiName(name)) {
        auto it = index->byName.find(name);
        return it == index->byName.end() ? nullptr : it->second;
    }
    for (MacroDefine* d = mi->defines; d; d = d->next)
        if (macroNamesEqual(d->name, name))
            return d;
    return nullptr;
}

MacroDefine* setDefine(MacroInput* mi, const char* name, const char* text)
{
    char* copy = copyText(text ? text : "");
    if (!copy) {
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return nullptr;
    }
    int scan = scanMacroText(copy, strlen(copy));
    MacroDefine* d = findDefine(mi, name);
    if (d) {
        free(d->text);
        d->text = copy;
        d->scan = scan;
        return d;
    }
    d = static_cast<MacroDefine*>(calloc(1, sizeof(MacroDefine)));
    if (!d) {
        free(copy);
        showMessageId(MB_ICONHAND, IDS_NO_MEMORY);
        return nullptr;
    }
    copyName(d->name, name);
    d->text = copy;
    d->scan = scan;
    d->next = mi->defines;
    mi->defines = d;
    // The index follows the list; without memory for it the list is walked.
    if (mi->defineIndex && !indexDefine(mi->defineIndex, d)) {
        delete mi->defineIndex;
        mi->defineIndex = nullptr;
    } else if (!mi->defineIndex) {
        mi->defineIndex = makeDefineIndex(mi);
    }
    return d;
}

MacroDefinition* findMacro(MacroInput* mi, const char* name)
{
    if (!mi->macros)
        return nullptr;
    MacroMap* map = mi->macros;
    int slot = -1;
    int length = 0;
    unsigned bits = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p[length]; length++)
        bits |= p[length];
    if (map->otherNames == 0 && length > 0 && !(bits & 0x80)) {
        slot = ((name[0] | 32) + length) & 15;
        MacroDefinition* def = map->recent[slot];
        if (def && macroNamesEqual(def->name, name))
            return def;
    }
    auto it = map->entries.find(name);
    if (it == map->entries.end())
        return nullptr;
    if (slot >= 0)
        map->recent[slot] = it->second;
    return it->second;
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

void freeMacroInput(MacroInput* mi)
{
    if (mi->macros) {
        for (auto& entry : mi->macros->entries)
            freeMacroDefinition(entry.second);
        delete mi->macros;
        mi->macros = nullptr;
    }
    delete mi->defineIndex;
    mi->defineIndex = nullptr;
    while (mi->defines) {
        MacroDefine* d = mi->defines;
        mi->defines = d->next;
        free(d->text);
        free(d);
    }
    free(mi->output);
    mi->output = nullptr;
    mi->outputPos = nullptr;
    mi->ready.next = mi->ready.end = nullptr;
    mi->sourceSpan.next = mi->sourceSpan.end = nullptr;
    mi->outputCapacity = mi->outputLength = 0;
    delete mi->includeStack;
    mi->includeStack = nullptr;
    mi->include = nullptr;
    if (mi->argTypes) {
        for (ArgType* type : *mi->argTypes)
            delete type;
        delete mi->argTypes;
        mi->argTypes = nullptr;
    }
}

void saveMacroInput(MacroInput* live, MacroInputKeeper* keeper)
{
    keeper->input = *live;
    keeper->skipLineEnds = macroSkipLineEnds;
    keeper->argumentNesting = macroArgumentNesting;
    keeper->evaluating = evaluatingMacroInput;
    memset(live, 0, sizeof *live);
    macroSkipLineEnds = 0;
    macroArgumentNesting = 0;
    evaluatingMacroInput = nullptr;
}

void restoreMacroInput(MacroInput* live, MacroInputKeeper* keeper)
{
    freeMacroInput(live);
    *live = keeper->input;
    macroSkipLineEnds = keeper->skipLineEnds;
    macroArgumentNesting = keeper->argumentNesting;
    evaluatingMacroInput = keeper->evaluating;
    memset(&keeper->input, 0, sizeof keeper->input);
}
