// Group files (*.group) and character lists (*.clist): a set of character sheet files a
// user works on together, with the game system, the template new members are made from,
// the filter and print template they are printed with, and where the group's window
// was. Header lines begin with '?'; every other line is a member, written relative to
// the group file's directory when it lies below it.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

// The member paths of a group, in list order, none twice (compared ignoring case).
class GroupMembers {
public:
    // Adds the full path at `index` (at the end when out of range); false when the list
    // holds it already.
    bool insert(const std::string& path, size_t index = (size_t)-1);
    // Where the path is, ignoring case; -1 when it is not a member.
    int find(const std::string& path) const;
    void removeAt(size_t index);
    void clear();
    size_t size() const { return paths_.size(); }
    const std::string& at(size_t index) const { return paths_[index]; }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
    std::unordered_set<std::string> folded_;   // the paths in lower case, for the duplicate test
};

struct GroupFile {
    std::string gameSystem;      // empty when not set
    std::string templateName;    // the template Add New File uses
    std::string filter;          // the filter file the members print with
    std::string printTemplate;   // the print template file
    GroupMembers members;        // full paths
};

// Where the group's window was, as read and already scaled to this screen.
struct GroupGeometry {
    bool haveSize = false;       // a "?size" line gave the client area's size
    int width = 0, height = 0;   // of the client area, in pixels
    bool haveLocation = false;   // a "?location" line gave the outer rectangle's corner
    int x = 0, y = 0;            // in the MDI client area, in pixels
};

// Every line of a text file, CR LF or LF, of any length, without its line end; false
// when the file cannot be opened. Character lists and groups are read through it.
bool readListLines(const char* path, std::vector<std::string>& lines);

// The member path resolved against the base directory: '/' become '\'; a path that is
// not relative is taken whole; else "." components are skipped and ".." removes the
// last component of the result.
void makeAbsolutePath(const char* baseDirectory, const char* memberPath, std::string& result);
// The form a member is written in: the part after the base directory and its backslash
// when the path begins with the directory (ignoring case), else the path unchanged.
void makeRelativePath(const char* baseDirectory, const char* fullPath, std::string& result);

// Reads the group file into the group (its members emptied first) and the geometry;
// `pixelsX`/`pixelsY` are this screen's logical pixels per inch, against which sizes and
// places stored at another resolution are scaled. Members are resolved against the
// file's directory and not tested for existence. False after "The file %s cannot be
// read." (with `title`, title "Read Error") when the file cannot be opened.
bool readGroupFile(const char* path, const char* title, int pixelsX, int pixelsY, GroupFile& group,
                   GroupGeometry& geometry);

// Writes the group to the file through a temporary file beside it that replaces the
// target (with a backup when the preference asks for one); the header records the
// screen's pixels per inch and the window's client size and place. False after a
// reported failure, the target untouched and no temporary file left.
bool writeGroupFile(const char* path, const GroupFile& group, int pixelsX, int pixelsY, int width, int height, int x,
                    int y);
