// Game-system descriptions: one small ini-format file (*.gsi) per game system, directly
// in the source directory, saying where the game system's files are (its search path),
// which help file it has, what game system it builds on and which file extensions
// belong to it. All are read at start-up before anything else is loaded, and again
// when all data sheets are reloaded.
//
//     [Configuration]
//     GameSystem=name        (empty or missing: the default game-system record)
//     CoreSystem=name
//     SearchPath=dir;dir     (relative to the source directory)
//     [Help]
//     File=help file
//     [Extensions]
//     ext=description        (any number; the extension without its dot)
#pragma once

// Reads every "*.gsi" directly in the source directory, in the order the directory
// search gives them.
void loadGameSystemInfoFiles();
// Reads one description into its game system (found or created by name). Non-empty
// texts replace the record's; extensions are appended after any it has. 1 when read,
// 0 when no game-system record could be had. A missing file changes nothing.
int readGameSystemInfo(const char* path);

// Characters buildExtensionFilter writes: for every extension pair the description's
// length plus the extension's plus 4.
int getExtensionFilterLength();
// Writes, for every game system in list order and each of its pairs in order, the
// description, a zero, "*.", the extension and a zero. Returns the position after the
// last character written; the caller ends the filter with one more zero.
char* buildExtensionFilter(char* out);
// The description of the first pair, over the game systems in list order, whose
// extension equals the text without regard to case; null when none.
const char* findExtensionDescription(const char* extension);
