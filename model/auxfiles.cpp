/*
 * Collects descriptions and document entries from list files into one AuxFileLists, and judges
 * whether a listed path may be opened. Reading goes from the search directories to each matching
 * file and then entry by entry, appending as it goes, so the order of directories and files
 * decides the order of the result. The path check is separate: nothing is filtered while reading,
 * so a caller must run it before handing an entry on.
 */
#include "model/auxfiles.h"

#include <windows.h>

#include <cstring>

#include "model/keyedfile.h"
#include "model/searchpath.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// "\n" in a description entry breaks the line there; "\\" stands for one backslash.
void appendDescriptionText(std::string& out, const std::string& text)
{
    for (size_t i = 0; i < text.size(); i++) {
        // Both escapes need a second character, so a lone backslash at the end is copied as it is.
        // Of two backslashes followed by an n, the pair is taken first and the n stays a letter.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            i++;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            i++;
        } else {
            out += text[i];
        }
    }
}

void readPlstFilesIn(const char* directory, AuxFileLists& lists)
{
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(joinPath(directory, "*.plst").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            addPlstFile(joinPath(directory, data.cFileName).c_str(), lists);
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

}   // namespace

bool addPlstFile(const char* path, AuxFileLists& lists)
{
    SectionFileReader reader(':');
    if (!reader.open(path))
        return false;
    std::string section, key, value;
    while (reader.readEntry(section, key, value)) {
        if (compareStringsNoCase(section.c_str(), "Info") == 0) {
            std::string line = key.empty() ? value : key + ": " + value;
            appendDescriptionText(lists.description, line);
            lists.description += "\r\n";
        } else if (compareStringsNoCase(section.c_str(), "Files") == 0) {
            lists.files.push_back({key, value});
        }
    }
    reader.close();
    return true;
}

void readAllPlstFiles(AuxFileLists& lists)
{
    StringList dirs;
    listAllSearchDirs(dirs);
    for (int i = 0; i < dirs.count(); i++)
        readPlstFilesIn(dirs.at(i), lists);
}

bool isSafeAuxFilePath(const char* directory, const std::string& path)
{
    // A colon would name a drive or a stream; a root leaves the directory at once.
    if (path.empty() || path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos)
        return false;
    // The system's own normalising decides where the path leads (it drops trailing
    // points and blanks, so "x.bat." is a .bat and ".. " may climb).
    char base[MAX_PATH], full[MAX_PATH];
    DWORD baseLength = GetFullPathNameA(directory, sizeof base, base, nullptr);
    std::string joined;
    joinPath(directory, path.c_str(), joined);
    DWORD fullLength = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
    // A returned length of at least the buffer size means that the path did not fit, so there is
    // nothing usable to compare.
    if (baseLength == 0 || baseLength >= sizeof base || fullLength == 0 || fullLength >= sizeof full)
        return false;
    while (baseLength > 0 && (base[baseLength - 1] == '\\' || base[baseLength - 1] == '/'))
        base[--baseLength] = '\0';
    // With the base "C:\gs", "C:\gs\a.pdf" passes, "C:\gs2\a.pdf" fails at the character after the
    // base, and the base itself fails on its length.
    if (fullLength <= baseLength + 1 || _strnicmp(full, base, baseLength) != 0 || full[baseLength] != '\\')
        return false;
    const char* name = findFileName(full);
    const char* dot = name ? strrchr(name, '.') : nullptr;
    return !dot || !isRunnableExtension(dot);
}
