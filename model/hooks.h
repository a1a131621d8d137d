// The calls the sheet model makes into the layers above it. wireProgram
// (windows/frame/wiring.cpp) sets every one before anything else runs, in the program and in the
// tests alike; nothing else sets them.
#pragma once

#include <windows.h>

#include <string>

struct GameSystem;
struct OptionLeaf;
class ChooseArgType;
class ListArgType;
struct Item;
struct PictureData;
struct Sheet;
struct Subroutine;

struct ModelHooks {
    // After a character sheet is read: its items set again from their level texts and
    // the totals summed. 1, or 0 after the item layer's message.
    int (*recomputeSheetLists)(Sheet* sheet);
    // Every item of the open sheet computed again, then its totals (a value the sheet
    // reads from another file changed).
    void (*recalcSheet)(Sheet* sheet);
    // An item read into a character sheet: its option modifiers and total cost.
    void (*computeItemCosts)(Item* item);
    // A sheet is being freed: the caches kept for it above the model are dropped.
    void (*sheetFreed)(const Sheet* sheet);
    // Frees the script subroutines a sheet owns (a chain; null does nothing).
    void (*freeSubroutines)(Subroutine* first);
    // A file reader has shown its own message about a failure: a script that asked for
    // the file adds none of its own.
    void (*fileErrorShown)();

    // The progress window of a data sheet read (windows/gamesystems/readdatasheetdialog.h): made or
    // taken back for a read (null when it cannot be made), given up by the read, its
    // texts set by control id, shown, and laid out around the data sheet's logo.
    HWND (*openReadProgress)();
    void (*closeReadProgress)(HWND dialog);
    void (*setReadProgressText)(HWND dialog, int control, const char* text);
    void (*showReadProgress)(HWND dialog);
    void (*showReadProgressLogo)(HWND dialog, const GameSystem* gameSystem, const char* logoName, PictureData* logo,
                                 bool hasTitle, bool hasCopyright);

    // An option's line as lists show it (name and value), into `out` of `size`.
    int (*formatOptionLine)(const OptionLeaf* option, char* out, int size);
    // The choice dialogs of declared macro argument types (windows/datasheets/): the
    // value changes only when the user confirms; 1 then, else 0.
    int (*chooseMacroValue)(ChooseArgType* type, HWND parent, std::string& value);
    int (*chooseMacroValues)(ListArgType* type, HWND parent, std::string& value);
};
extern ModelHooks modelHooks;
