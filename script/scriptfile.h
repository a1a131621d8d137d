// Script files (*.cnv, *.scp): a text whose first token is the string "Conversion script
// v. 1" (either quote, any letter case), then header fields in any order (title,
// gamesystem, sheettypes, convlevels, menuitem, submenu, ';'), then statements. This
// module loads a file into a movable memory block and reads its header into a FileInfo.
#pragma once
#include <windows.h>

#include <string>

#include "model/filekinds.h"

struct ScriptMenuNode;

// A script header fills the shared FileInfo: description (its title), gameSystem and
// secondGameSystem (source and destination game system), sheetType and extra (source and
// destination sheet type), level and number (the two conversion levels).

// The file's text followed by a NUL in a new movable block (GMEM_MOVEABLE), or null after
// a message: "Conversion script %s doesn't exist", "Can't open script file %s", "Read
// error on conversion script %s", "Insufficient memory.".
HGLOBAL loadScriptFile(const char* path);

// The name a script goes by in messages: the path without the source directory and the
// separator after it when it lies below it, else its file name.
std::string scriptDisplayName(const char* path);

// Loads the file (the block goes to *block at once, also when the header then fails;
// the caller unlocks and frees it) and reads its header into *info, with line numbers
// counted in scriptPosition. Returns the position of the first statement, or null after
// an error ("The file %s is not formatted as a script.", "Script title expected.", "Game
// system string expected"). Menu definitions are skipped unless `menuTree` is given.
const char* readScriptHeader(const char* path, HGLOBAL* block, char* buffer, int capacity, FileInfo* info,
                             ScriptMenuNode** menuTree);

// 1 when the file has a valid script header; with `info`, a new copy of its FileInfo
// that the caller deletes.
int identifyScriptFile(const char* path, FileInfo** info);

// The script reader of file identification (ScriptHeaderReader): identifyScriptFile, with
// the source game system also copied into `gameSystem` (capacity characters, or null).
bool readScriptFileKind(const char* path, char* gameSystem, int capacity, FileInfo** info);
