// Script-menu commands in the program: their numbering (command id 10000 + index in the
// game system), the accelerator table built from their keys, and the entries inserted
// into a character-sheet window's menu.
#pragma once
#include <windows.h>

#include <string>

struct GameSystem;
struct ScriptMenuEntry;
struct ScriptMenuNode;
struct Sheet;

// Command id of index 0.
constexpr int kScriptMenuFirstId = 10000;

// Numbers the game system's commands from 0 in list order: an entry without a tree
// takes one index, a tree gives one to each menu item depth first. Items with a key get
// their command and, when any has one, a new accelerator table replaces the old one.
// False after "Unknown submenu type" (the numbering stopped there).
bool numberScriptMenus(GameSystem* gs);
// numberScriptMenus for every game system of the list and the default one.
void numberAllScriptMenus();

// The menu item of that index in the node's tree (the node itself, or for a submenu its
// children in order); null when none.
ScriptMenuNode* findScriptMenuItem(ScriptMenuNode* node, int index);

// The text a menu shows for a node: its text, and for a node with a key a tab and the
// key as "Alt+", "Ctrl+", "Shift+" and the key ("F5" for function keys).
std::string scriptMenuItemText(const ScriptMenuNode* node);

// Where a text goes among the menu's items from `start` on: before the first whose
// text sorts after it (ignoring '&' and case); the end when none does.
int menuInsertPosition(HMENU menu, int start, const char* text);

// Inserts one entry into the menu from position `start` on: an entry without a tree as
// one command with its title; a tree's top nodes whose condition holds (absent, failing
// to evaluate, or non-zero in the sheet's variables). A submenu joins a popup of the
// same name (ignoring '&' and case) that the menu has, else gets a new one. 1, or 0
// after "Unable to create submenu.".
int insertScriptMenuItems(Sheet* sheet, HMENU menu, int start, const ScriptMenuEntry* entry);
