/*
 * Reads and writes the text format that holds a group of character sheet files, and keeps the
 * member list free of duplicates. Reading splits the file into lines, resolves member lines
 * against the file's directory and scales the stored window geometry to the current resolution.
 * Writing shortens paths below the directory again and goes through a temporary file, so the
 * target is replaced only after everything has been written. The relative form exists only in the
 * file; in memory members are kept resolved.
 */
#include "model/groupfile.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>

#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values, which characters
// above 127 have where char is signed.
std::string folded(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    return lower;
}

// Sizes and places stored at another resolution keep their size on this screen.
int scaled(int value, int current, int stored)
{
    // A zero resolution means it is unknown, for instance because no "?pixinch" line came first;
    // the value is then taken unscaled, which also avoids dividing by zero.
    if (current == 0 || stored == 0 || current == stored)
        return value;
    // Adding 0.5 before the cut to int rounds to the nearest pixel: 101 stored at 96 and shown at
    // 144 gives 151.5, which becomes 152.
    return (short)(int)((double)value * current / stored + 0.5);
}

// The two numbers after the keyword; false unless both can be read.
bool readTwo(const std::string& line, size_t from, int& a, int& b)
{
    return sscanf(line.c_str() + from, "%d %d", &a, &b) == 2;
}

}   // namespace

bool GroupMembers::insert(const std::string& path, size_t index)
{
    // The set decides whether the path is new and records it in the same step; the vector must
    // then receive it too, since both have to hold the same members.
    if (!folded_.insert(folded(path)).second)
        return false;
    if (index > paths_.size())
        index = paths_.size();
    paths_.insert(paths_.begin() + (ptrdiff_t)index, path);
    return true;
}

int GroupMembers::find(const std::string& path) const
{
    // The set answers the common "not a member" case without walking the list; only the vector
    // knows the position.
    if (!folded_.count(folded(path)))
        return -1;
    for (size_t i = 0; i < paths_.size(); i++)
        if (compareStringsNoCase(paths_[i].c_str(), path.c_str()) == 0)
            return (int)i;
    return -1;
}

void GroupMembers::removeAt(size_t index)
{
    if (index >= paths_.size())
        return;
    // The folded form is erased first because it is computed from the list entry that the next
    // line destroys. If it stayed in the set, the path could not be inserted again.
    folded_.erase(folded(paths_[index]));
    paths_.erase(paths_.begin() + (ptrdiff_t)index);
}

void GroupMembers::clear()
{
    paths_.clear();
    folded_.clear();
}

bool readListLines(const char* path, std::vector<std::string>& lines)
{
    // Binary mode keeps the Windows runtime from treating a Ctrl-Z byte as the end of the file;
    // the price is that CR must be removed by hand.
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    std::string line;
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) {
        for (size_t i = 0; i < got; i++) {
            if (block[i] == '\n') {
                // The CR is looked for in the collected line, not in the block, so a CR LF pair
                // split across two reads is still recognized.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(std::move(line));
                // A moved-from string has unspecified content, so it is emptied explicitly before
                // the next line is collected.
                line.clear();
            } else {
                line += block[i];
            }
        }
    }
    fclose(file);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Text after the last line feed is a line of its own; a file that ends with a line feed does
    // not yield an extra empty one.
    if (!line.empty())
        lines.push_back(std::move(line));
    return true;
}

void makeAbsolutePath(const char* baseDirectory, const char* memberPath, std::string& result)
{
    std::string base = baseDirectory ? baseDirectory : "";
    std::string member = memberPath ? memberPath : "";
    for (char& c : base)
        if (c == '/')
            c = '\\';
    for (char& c : member)
        if (c == '/')
            c = '\\';
    if (!isRelativePath(member.c_str())) {
        result = member;
        return;
    }
    result = base;
    size_t start = 0;
    // Takes the member apart at each backslash. With base C:\data\groups and member ..\npc\a.chr,
    // ".." cuts the result to C:\data, then "npc" and "a.chr" are appended, giving
    // C:\data\npc\a.chr. Empty parts from doubled backslashes are dropped.
    while (start <= member.size()) {
        size_t end = member.find('\\', start);
        if (end == std::string::npos)
            end = member.size();
        std::string part = member.substr(start, end - start);
        if (part == "..") {
            size_t last = result.find_last_of('\\');
            // When no backslash is left to cut at, the whole result is emptied.
            result.erase(last == std::string::npos ? 0 : last);
        } else if (!part.empty() && part != ".") {
            result += '\\';
            result += part;
        }
        start = end + 1;
    }
}

void makeRelativePath(const char* baseDirectory, const char* fullPath, std::string& result)
{
    size_t baseLength = baseDirectory ? strlen(baseDirectory) : 0;
    size_t pathLength = strlen(fullPath);
    // The backslash test keeps a directory from matching a longer name: C:\data must not count as
    // the parent of C:\database\a.chr.
    if (baseLength < pathLength && _strnicmp(baseDirectory, fullPath, baseLength) == 0 && fullPath[baseLength] == '\\')
        result = fullPath + baseLength + 1;
    else
        result = fullPath;
}

bool readGroupFile(const char* path, const char* title, int pixelsX, int pixelsY, GroupFile& group,
                   GroupGeometry& geometry)
{
    std::vector<std::string> lines;
    if (!readListLines(path, lines)) {
        showMessageBox(nullptr, "Read Error", MB_OK | MB_ICONEXCLAMATION, "The file %s cannot be read.",
                       title ? title : path);
        return false;
    }
    // Only the members are reset. The header texts and the geometry keep what the caller passed in
    // unless the file has a line for them.
    group.members.clear();
    char directory[MAX_PATH] = "";
    getDirectoryPart(path, directory, sizeof directory);
    int storedX = 0, storedY = 0;
    for (std::string& line : lines) {
        if (line.empty() || line[0] != '?') {
            trimString(line);
            // An empty line would name the group's own directory: nothing a user meant.
            if (line.empty())
                continue;
            std::string full;
            makeAbsolutePath(directory, line.c_str(), full);
            // A path listed twice, in whatever case, is silently kept once, at its first place.
            group.members.insert(full);
            continue;
        }
        size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        std::string keyword = line.substr(0, blank);
        int a = 0, b = 0;
        // Applies only to the lines after it, so it has to precede "?size" and "?location", as
        // writeGroupFile puts it.
        if (keyword == "?pixinch") {
            if (readTwo(line, blank, a, b)) {
                storedX = a;
                storedY = b;
            }
        } else if (keyword == "?size") {
            if (readTwo(line, blank, a, b)) {
                geometry.haveSize = true;
                geometry.width = scaled(a, pixelsX, storedX);
                geometry.height = scaled(b, pixelsY, storedY);
            }
        } else if (keyword == "?location") {
            if (readTwo(line, blank, a, b)) {
                geometry.haveLocation = true;
                geometry.x = scaled(a, pixelsX, storedX);
                geometry.y = scaled(b, pixelsY, storedY);
            }
        } else {
            // Unknown keywords, among them the leading "?filelist", fall through the comparisons
            // below and are ignored.
            std::string value = line.substr(blank);
            trimString(value);
            if (keyword == "?gamesystem")
                group.gameSystem = value;
            else if (keyword == "?template")
                group.templateName = value;
            else if (keyword == "?filter")
                group.filter = value;
            else if (keyword == "?printtemplate")
                group.printTemplate = value;
        }
    }
    return true;
}

bool writeGroupFile(const char* path, const GroupFile& group, int pixelsX, int pixelsY, int width, int height, int x,
                    int y)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path, drive, dir, name, ext);
    char temp[MAX_PATH];
    // The temporary file goes in the target's own directory; _mktemp replaces the X's in place
    // with a name not in use.
    snprintf(temp, sizeof temp, "%s%sflXXXXXX", drive, dir);
    FILE* file = _mktemp(temp) ? fopen(temp, "wt") : nullptr;
    if (!file) {
        showMessageBox(nullptr, "Write Error", MB_OK | MB_ICONEXCLAMATION,
                       "Unable to open temporary file for writing %s.", temp);
        return false;
    }
    // From here on the first failed write turns `ok` false and the short-circuit skips the later
    // ones, so one test after closing covers them all.
    bool ok = fprintf(file, "%s 1\n", "?filelist") > 0;
    ok = ok && fprintf(file, "%s %s\n", "?gamesystem", group.gameSystem.c_str()) > 0;
    ok = ok && fprintf(file, "%s %s\n", "?template", group.templateName.c_str()) > 0;
    ok = ok && fprintf(file, "%s %d %d\n", "?pixinch", pixelsX, pixelsY) > 0;
    if (!group.filter.empty())
        ok = ok && fprintf(file, "%s %s\n", "?filter", group.filter.c_str()) > 0;
    if (!group.printTemplate.empty())
        ok = ok && fprintf(file, "%s %s\n", "?printtemplate", group.printTemplate.c_str()) > 0;
    ok = ok && fprintf(file, "%s %d %d\n", "?size", width, height) > 0;
    ok = ok && fprintf(file, "%s %d %d\n", "?location", x, y) > 0;
    std::string directory;
    extractDirectory(path, directory);
    for (const std::string& member : group.members.paths()) {
        if (member.empty()) {
            fclose(file);
            DeleteFileA(temp);
            showInternalError("filelist", 1181);
            return false;
        }
        std::string written;
        makeRelativePath(directory.c_str(), member.c_str(), written);
        ok = ok && fprintf(file, "%s\n", written.c_str()) >= 0;
    }
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // errors that appear only when buffered text is flushed.
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        DeleteFileA(temp);
        showMessageBox(nullptr, "Write Error", MB_OK | MB_ICONEXCLAMATION, "Unable to write the file %s.", path);
        return false;
    }
    if (!replaceFileWithBackup(temp, path, drive, dir, name)) {
        DeleteFileA(temp);
        return false;
    }
    return true;
}
