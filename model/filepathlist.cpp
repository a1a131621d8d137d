/*
 * Keeps a list in which each path appears once; stored and searched paths go through the same
 * separator conversion, so comparing them only has to ignore case.
 */
#include "model/filepathlist.h"

#include <windows.h>

namespace {

std::string withBackslashes(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}   // namespace

void FilePathList::add(const std::string& path)
{
    if (!contains(path))
        paths.push_back(withBackslashes(path));
}

bool FilePathList::contains(const std::string& path) const
{
    std::string wanted = withBackslashes(path);
    for (const std::string& known : paths)
        if (lstrcmpiA(known.c_str(), wanted.c_str()) == 0)
            return true;
    return false;
}
