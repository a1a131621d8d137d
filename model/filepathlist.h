// The paths of the files a reader has already read, so that one file is read once
// however its path is spelled: every '/' and '\' counts as '\' and case is ignored.
#pragma once
#include <string>
#include <vector>

struct FilePathList {
    std::vector<std::string> paths;   // as added, with every separator turned into '\'

    // Stores the path (separators turned into '\') unless it is there already.
    void add(const std::string& path);
    bool contains(const std::string& path) const;
    void clear() { paths.clear(); }
};
