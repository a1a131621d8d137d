// The description of a dialog a script builds with its `dialog` statement, and of the
// game-system preferences dialog that reuses it: one ScriptDialog with a ScriptControl
// per control statement. The windows layer lays it out and runs it; values travel back
// into the script's variables, or, without a symbol table, into the controls' value
// texts. Records are allocated zero-filled with calloc; every text they own is malloc'ed.
#pragma once
#include <windows.h>

#include "lang/exprvalue.h"

struct ScriptListEntry;
struct Sheet;
struct SymbolTable;

// ScriptControl::flags.
enum : unsigned {
    SCTL_DEFAULT_BUTTON = 1,    // `defbutton`
    SCTL_HELP_BUTTON = 2,       // `helpbutton`
    SCTL_MULTIPLE = 4,          // a list box bound to an array: multiple selection
    SCTL_KEEP_NEXT = 8,         // `keepnext`: the next control goes on the same row
    SCTL_READ_ONLY = 16,        // `rdonly`
    SCTL_UPDOWN_BUTTONS = 32,   // `updownbuttons`: spin buttons beside the field
};

struct ScriptControl {
    ScriptControl* next;
    HWND window;   // the created control while the dialog is open
    int kind;      // the control statement's command code (CMD_BUTTON ... CMD_TREELIST)
    unsigned flags;
    int id;   // the control's id, chosen by the layout
    int left, top, width, height;
    int sizeWidth, sizeHeight;            // `ctrlsize`; 0 = automatic
    short maxSelections, minSelections;   // `numselections` min,max; 0 = no limit
    short countLabelId;                   // the list box's selection-count label
    char* name;                           // the variable shown; a matchbox's names array; empty for a matchlist
    char* prompt;                         // prompt, label or text; a `displayexp` expression; a `keyword`
    char* valueText;                      // a button's expression; a matchbox's values array; without a
                                          // symbol table the value shown on entry and chosen on exit
    char* changeExp;                      // `changeexp`, or none
    ScriptListEntry* entries;             // the entries of a list control, in order
};

struct ScriptDialog {
    char* title;               // owned
    SymbolTable* symbols;      // the running script's table; none for the preferences dialog
    Sheet* sheet;              // the script's destination sheet, for help; may be none
    char resultName[64];       // the variable that receives the closing value
    const char* helpFile;      // help file when there is no sheet; not owned
    ScriptControl* controls;   // owned, in statement order
    int cancelled;             // 1 after Cancel
    const char* helpKeyword;   // a `keyword` control's text, not owned; else the title serves
    int minWidth, minHeight;   // `dialogsize`; 0 = none
    int displayCount;          // `displayexp` controls, counted by the layout
    unsigned char ready;       // set once the layout succeeded: live updates act only then
};

// A zeroed dialog with a copy of the title; none when memory ran out.
ScriptDialog* newScriptDialog(const char* title, Sheet* sheet, SymbolTable* symbols);
// Frees the dialog with every control, text and entry it owns; null does nothing.
void freeScriptDialog(ScriptDialog* dialog);
// A zeroed control of that kind appended to the dialog; none when memory ran out.
ScriptControl* appendScriptControl(ScriptDialog* dialog, int kind);
// Appends a copy of the text (with the value) to the control's entries; false when memory
// ran out.
bool appendScriptEntry(ScriptControl* control, const char* text, int value);
// Replaces an owned text with a copy of the value (none stays none); false when memory
// ran out (the old text then stays).
bool replaceOwnedText(char** text, const char* value);

// The variable's value copied out (the running subroutine's locals first): 1 when it
// exists, else 0. A text stays the variable's.
int getScriptVariableValue(SymbolTable* table, const char* name, ExprValue* value);
// Sets a variable as the dialog does: an existing one takes a copy of the value; a
// missing one is defined with "0" ("Error defining '%s'") and then set ("Error setting
// '%s'"). Without a table nothing happens and the result is 1. 1 or 0.
int setScriptVariable(SymbolTable* table, const char* name, const ExprValue& value);
int setScriptVariableInt(SymbolTable* table, const char* name, int value);

// Shows the dialog modally over the owner; the program's wiring sets it to the windows
// layer's script dialog. 1 when the script may go on, 0 when the statement failed.
extern int (*scriptDialogRunner)(HWND owner, ScriptDialog* dialog);
