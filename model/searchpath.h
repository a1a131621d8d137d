// Finding the program's data files along a game system's search path, then in the
// source directory (services/paths.h holds the directories and path operations).
//
// Paths are plain texts whose separators are '\' and '/' (and ':' after a drive);
// directories compare without regard to case. Nothing here reports an error: a file
// that is not found is a false result and callers word their own messages.
#pragma once
#include <string>

#include "services/paths.h"

struct GameSystem;
class StringList;

// Looks for the name below each directory of the game system's search path (in order,
// each relative to the source directory), then in the source directory. The game
// system may be null. `path` holds the first candidate found, else the source-
// directory candidate. An absolute name is only looked for as written.
bool findOnSearchPath(const GameSystem* gameSystem, const char* name, std::string& path);
bool findOnSearchPathBuf(const GameSystem* gameSystem, const char* name, char* buffer, int size);

// Appends the search directories of every game system that has a search path (list
// order, duplicates kept), each joined to the source directory, then the source
// directory itself.
void listAllSearchDirs(StringList& dirs);
// The same for the game system of that name (case-insensitive); without one, only the
// source directory is appended. Creates no game system.
void listSearchDirs(const char* gameSystemName, StringList& dirs);

// The game system's own directory: the source directory joined with the first entry
// of its search path (untrimmed), or the source directory when it has none.
void getGameSystemDir(const GameSystem* gameSystem, std::string& out);
