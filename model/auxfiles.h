// Auxiliary file lists (*.plst): the ready-made documents a game system comes with,
// each list a description and files with their titles. The "Info" section gives the
// description lines; the "Files" section one "path: title" entry per file, the path
// relative to the source directory. Other sections are ignored.
#pragma once
#include <string>
#include <vector>

struct AuxFile {
    std::string path;    // as the list gives it, relative to the source directory
    std::string title;   // shown in place of the path
};

struct AuxFileLists {
    std::string description;      // every "Info" line of every list read, each ending in CR LF
    std::vector<AuxFile> files;   // in reading order
};

// Reads one list file and appends its description lines and files; false when the file
// cannot be opened (nothing appended). Within an "Info" entry the two characters '\' 'n'
// become a line break and "\\" one backslash; a keyed entry reads "key: value".
bool addPlstFile(const char* path, AuxFileLists& lists);

// Reads every *.plst of every search directory of every game system, then of the source
// directory, in the order the file search gives them; a list that cannot be read is
// skipped.
void readAllPlstFiles(AuxFileLists& lists);

// Whether a listed path may be opened or printed: a relative path that, joined to the
// directory and normalised by the system, stays below it, and is not of a type the shell
// would run as a program (isRunnableExtension). Lists come with other people's game
// systems, and a click on an entry hands it to the shell.
bool isSafeAuxFilePath(const char* directory, const std::string& path);
