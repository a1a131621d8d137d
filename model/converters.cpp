/*
 * Keeps the program-wide list of converters and answers the Open dialog's questions about it.
 * loadConverters empties the list and walks the search directories; readConverterFiles hands each
 * *.csx file to readConverterFile, which appends a description after every check has passed.
 * buildConverterFilter and findConverterForFile then work from that list, the latter giving out
 * pointers into the vector that a reload makes invalid.
 */
#include "model/converters.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/stringclasses.h"

std::vector<ConverterInfo> converters;

namespace {

const int kValueSize = 1024;

// Every kind of file the program opens itself: a converter claiming one would take the
// program's own documents away from it on every open.
const char* const kProgramFileTypes[] = {"chr",  "cst",   "group", "clist",  "prt", "mds",   "cds",
                                         "mdt",  "flt",   "cnv",   "inc",    "txt", "names", "help",
                                         "pref", "rules", "scp",   "script", "sct", "gsi",   "csx"};

std::string readValue(const char* key, const char* path)
{
    // A longer value is cut to 1023 characters, and a missing key gives an empty string, which
    // readConverterFile treats as not set.
    char text[kValueSize] = "";
    GetPrivateProfileStringA("Conversion", key, "", text, sizeof text, path);
    return text;
}

// The text from the last '.', or null.
const char* extensionPart(const char* text) { return text ? strrchr(text, '.') : nullptr; }

}   // namespace

bool isProgramFileType(const char* extension)
{
    if (!extension || !*extension)
        return false;
    for (const char* own : kProgramFileTypes)
        if (lstrcmpiA(own, extension) == 0)
            return true;
    // Game systems may bring sheet extensions of their own, so the fixed table alone does not
    // settle the question.
    return findExtensionDescription(extension) != nullptr;
}

bool isSafeConverterProgram(const char* name)
{
    if (!name || !*name)
        return false;
    // No drive ("C:"), no root or UNC ("\x", "\\server"), nothing that climbs out.
    if (strchr(name, ':') || name[0] == '\\' || name[0] == '/')
        return false;
    std::string text = name;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    // Each part between separators is looked at by itself: "tools\..\x.exe" gives "tools", "..",
    // and is refused there. An empty part, as in "a\\b.exe" with two separators or after a
    // trailing one, is refused too.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    // Only a program proper: CreateProcess would hand a batch file to the command
    // interpreter.
    const char* dot = extensionPart(name);
    // A quote in the name could end a quoted command line early, so it is refused along with other
    // endings.
    return dot && lstrcmpiA(dot, ".exe") == 0 && !strchr(name, '"');
}

bool readConverterFile(const char* path)
{
    char full[MAX_PATH];
    // The profile functions look for a bare file name in the Windows directory, so the path must
    // be complete. A result as large as the buffer or larger means it did not fit.
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full)
        return false;
    ConverterInfo info;
    info.gameSystem = readValue("GameSystem", full);
    info.extension = readValue("Extension", full);
    info.templateName = readValue("Template", full);
    info.application = readValue("Application", full);
    info.description = readValue("Description", full);
    info.script = readValue("Script", full);
    if (info.gameSystem.empty() || info.extension.empty() || info.application.empty() || info.description.empty())
        return false;
    // The part from the last '.' is what findConverterForFile compares, so the same part is tested
    // here: "*.chr" gives ".chr", and "chr" is refused.
    const char* dot = extensionPart(info.extension.c_str());
    if (dot && isProgramFileType(dot + 1))
        return false;
    if (!isSafeConverterProgram(info.application.c_str()))
        return false;
    // The lookup may create an empty game system, so it comes after the checks that need none.
    GameSystem* gs = findGameSystem(info.gameSystem.c_str(), &gameSystems);
    if (!gs)
        return false;
    // The places found are dropped; the search proves that the files exist, while the record keeps
    // the names as they were read.
    std::string found;
    if (!findOnSearchPath(gs, info.application.c_str(), found))
        return false;
    if (!info.script.empty() && !findOnSearchPath(gs, info.script.c_str(), found))
        return false;
    try {
        converters.push_back(std::move(info));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void readConverterFiles(const char* directory)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(joinPath(directory, "*.csx").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            readConverterFile(joinPath(directory, data.cFileName).c_str());
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

void loadConverters()
{
    // Without this a second load would append every converter again.
    freeConverters();
    StringList dirs;
    listAllSearchDirs(dirs);
    for (int i = 0; i < dirs.count(); i++)
        readConverterFiles(dirs.at(i));
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void freeConverters() { std::vector<ConverterInfo>().swap(converters); }

int getFilterListLength(const char* list)
{
    const char* at = list;
    while (*at)
        at += strlen(at) + 1;
    // For the strings "a" and "b" the loop stops at offset 4, on the empty string, and the length
    // is 5.
    return (int)(at - list) + 1;
}

char* copyFilterList(char* target, const char* list)
{
    int length = getFilterListLength(list) - 1;
    memcpy(target, list, (size_t)length);
    return target + length;
}

char* buildConverterFilter()
{
    char* base = nullptr;
    if (!loadFilterStrings(&base, IDS_OPEN_FILTER, IDS_OPEN_FILTER_KINDS, 0))
        return nullptr;
    // The base length already counts the final NUL, so the additions count strings with their own
    // NULs alone. Any change to what is copied below must be made here as well, or the buffer
    // overflows.
    size_t size = (size_t)getFilterListLength(base) + (size_t)getExtensionFilterLength();
    for (const ConverterInfo& c : converters)
        size += c.description.size() + 1 + c.extension.size() + 1;
    char* filter = static_cast<char*>(calloc(size, 1));
    if (!filter) {
        free(base);
        return nullptr;
    }
    char* at = copyFilterList(filter, base);
    free(base);
    // Each step starts where the one before ended, overwriting the place of the final NUL;
    // calloc's zeros supply the last one.
    at = buildExtensionFilter(at);
    for (const ConverterInfo& c : converters) {
        memcpy(at, c.description.c_str(), c.description.size() + 1);
        at += c.description.size() + 1;
        memcpy(at, c.extension.c_str(), c.extension.size() + 1);
        at += c.extension.size() + 1;
    }
    return filter;
}

const ConverterInfo* findConverterForFile(const char* path)
{
    const char* dot = extensionPart(path);
    if (!dot)
        return nullptr;
    // A dot before the last separator belongs to a folder, not to the file.
    const char* slash = strrchr(path, '\\');
    // For "C:\my.files\hero" the last dot lies before the last separator, so the file has no
    // extension.
    if (slash && slash > dot)
        return nullptr;
    for (const ConverterInfo& c : converters) {
        const char* own = extensionPart(c.extension.c_str());
        if (own && lstrcmpiA(own, dot) == 0)
            return &c;
    }
    return nullptr;
}
