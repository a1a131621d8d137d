// The script menus of a game system: one entry per script file that adds commands to the
// menu of the game system's sheet windows, each with the tree of its menu statements.
#pragma once

struct ScriptMenuNode {
    ScriptMenuNode* next;       // next node on the same level
    int kind;                   // 1 menu item, 0 submenu
    int index;                  // command index of a menu item (command id 10000 + index)
    char* text;                 // owned; the menu text, or a submenu's name
    char* script;               // owned; a menu item's script text
    unsigned char accelFlags;   // accelerator modifier bits, 0 without a key
    unsigned short key;         // the accelerator's virtual key, 0 for none
    unsigned short command;     // 10000 + index for an item with a key
    ScriptMenuNode* children;   // owned; a submenu's nodes
    char* condition;            // owned; a submenu's condition expression, or null
};

struct ScriptMenuEntry {
    ScriptMenuEntry* next;   // the game system's chain, in load order
    int index;               // command index of a script without a menu tree
    char* title;             // owned; the script header's title
    char* file;              // owned; the script's file name without directory
    ScriptMenuNode* tree;    // owned; the header's menu statements, or null
};

// Frees a node with its texts and, for a submenu, its children; then the nodes after it
// on the same level. Null does nothing.
void freeScriptMenu(ScriptMenuNode* node);
