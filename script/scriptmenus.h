// Script menus: the *.scp files of the game systems' folders that add commands to the
// menus of their character-sheet windows. A script without menu statements is one
// command running the whole script; a header's `menuitem` and `submenu` statements add
// a tree of named commands, each with a short script of its own and optionally a
// keyboard accelerator. Loading, reading the menu statements and running a command live
// here; numbering, accelerator tables and menu building in model/scriptmenu.h.
#pragma once
#include <windows.h>

struct ScriptMenuNode;
struct Sheet;

// Reads one `menuitem` or `submenu` statement (the keyword code just read) of a script
// header into a new node: `menuitem text [, key] { statements }` and `submenu name
// [{ condition }]; nodes endsubmenu`. Returns the position after the statement, or null
// after a warning box ("Malformed Script", "Malformed Key", "Missing Expression Brace",
// "Missing Semicolon", "Missing Command"); the node is then freed.
const char* parseMenuStatement(const char* pos, int keyword, char* buffer, int capacity, ScriptMenuNode** node);

// The script menus of every directory of every game system's search path and of the
// source directory, in order.
void loadScriptMenus();
// Reads the *.scp files of one directory: each script whose header names the same source
// and destination game system (both empty: the default game system) becomes an entry of
// that game system's list; files that are no scripts or whose header fails are skipped.
// Then every game system's commands are numbered again.
void loadScriptMenuFiles(const char* directory);

// Runs the command of the sheet's game system with that id (10000 + index). 1 when the
// command ran successfully, 0 otherwise.
int runScriptMenuCommand(Sheet* sheet, int commandId);
// Runs one menu item: the script file is read again, its game systems checked against
// the sheet's ("Game System Mismatch"), its statements after the header run on the
// sheet, then the item's script in the same context, named after the item text ("&&"
// read as "&", other "&" dropped). 1 on success.
int runScriptMenuItem(Sheet* sheet, const char* fileName, const char* itemText, const char* itemScript);
