// Runs of a script: the engine state of the one run that may exist at a time, the entry
// points that run item, menu, whole-sheet and conversion scripts, the error reporter
// every statement uses, the polling for user cancellation, and the progress window that
// scripts open.
//
// A run reads statement after statement with readToken and hands each to
// executeStatement (script/dispatcher.h). A statement that fails reports once
// through reportScriptError and gives null; the run stops there and keeps every change
// made before it.
#pragma once
#include <windows.h>

#include "lang/exprvalue.h"
#include "services/messages.h"

struct Sheet;
struct SheetList;
struct Item;
struct SymbolTable;
struct Subroutine;

// Size of a run's token buffer and of every work buffer of the interpreter.
constexpr int scriptBufferSize = 40000;

// Private frame messages: requests to open or create a sheet, left queued during a run.
constexpr UINT frameOpenSheetRequest = 21525;
constexpr UINT frameCreateSheetRequest = 21526;

// The state of the run; program-wide, since only one run exists at a time. Statements
// keep their own run state here as well.
struct ScriptRunState {
    int runCount;              // active runs; every entry point refuses while non-zero
    bool scriptMode;           // errors carry file and line; source and destination are one sheet
    bool scriptQuiet;          // the failure is reported already (or the script asked to stop)
    bool userCanceled;         // the next statement fails with "User canceled."
    bool canceledValue;        // what $+canceled gives
    bool exitRequested;        // `exit` and the sheet requests: the run ends as a success
    bool execPending;          // `exec` replaced the script text; continue at scriptPosition.text
    bool autoconversion;       // how `option` matches options already set
    int convertingCharacter;   // 1 while a conversion or update runs its script
    HGLOBAL scriptText;        // the loaded text of the run, freed at its end
    Item* lastItemAdded;       // the item the item statements act on
    // Statement state.
    SheetList* destinationList;
    HWND destinationListBox;
    Item* destinationSublist;
    bool currentItemReadOnly;   // the current item is a data-sheet item
    bool returnRequested;       // `return` ran; callSubroutine takes returnValue
    ExprValue returnValue;      // owned copy
    Item* foreachItem;
    Item* foreachNextItem;
    // The sheets of the outermost run, for the guards below.
    Sheet* sourceSheet;
    Sheet* destinationSheet;
};

extern ScriptRunState scriptRun;

// The window of the user progress dialog (template UserProgress), or null.
extern HWND userProgressWindow;

// True while a run is active.
bool isScriptRunning();

// Guards for commands that window messages dispatched during a run may reach (closing a
// sheet window, unloading or reloading data sheets): while a script runs they show "A
// script is already in progress." and return true, and the caller does nothing, so the
// run never meets a freed sheet or item.
bool refuseSheetCloseDuringScript(const Sheet* sheet);
bool refuseDataSheetChangeDuringScript();

// Reports an error of the running script: sets scriptQuiet, appends the file and line
// (and the current item, else the last item added) while scriptMode is on, and shows
// the text titled "Script Error" with OK and Cancel. The button pressed (IDOK, IDCANCEL;
// -1 while messages are suppressed). While the debugger is open the text goes to the
// debugger instead, and the result is IDOK.
int reportScriptError(const char* format, ...) RW_PRINTF(1, 2);

// Looks at the queued messages: Escape or Ctrl+Break cancels the script ("Script
// canceled.", result 1) unless the user progress window is open, which only sets
// canceledValue; other key presses are dropped; the frame's sheet requests stay queued;
// every other message is dispatched. 0 when the script may go on.
int checkScriptCancel();

// Destroys the user progress window if it is open.
void closeUserProgress();

// Runs the script text of an item or dialog item on the sheet, from `start` (a position
// in `fullText`) at line `firstLine`, in the sheet's script table and with its
// subroutine list. *canceled (when given) becomes the script's variable "canceled", or 1
// when the run fails or is refused. 1 on success.
int executeScriptText(Sheet* sheet, Item* item, const char* displayName, const char* fullText, const char* start,
                      int firstLine, int* canceled);
// Runs a script menu entry on the sheet with the menu's subroutine list and table (both
// made or updated through the pointers). 1 on success.
int runMenuScript(Sheet* sheet, const char* displayName, const char* fullText, const char* start, int firstLine,
                  Subroutine** subroutines, SymbolTable** table);
// Runs a conversion script file from the source into the destination sheet. With
// `reportUnconverted`, items of the source that the script left unconverted are added to
// the destination's first list and counted in a message. *identical (when given) gets the
// script's variable "identical" (1 when it never set it). 1 on success.
int runConvertScript(Sheet* source, Sheet* destination, const char* scriptFile, int reportUnconverted, int* identical,
                     int isOnNew);
// Runs a script file on one sheet as source and destination, with the frame disabled;
// "Error running script." on an unreported failure. 1 on success.
int runCharsheetScript(Sheet* sheet, const char* scriptFile, int isOnNew);

// A work buffer of scriptBufferSize characters for the length of a statement, taken
// from a pool that the runs keep, so that nested statements each have their own and
// nothing is allocated per statement.
class ScriptBuffer {
public:
    ScriptBuffer();
    ~ScriptBuffer();
    ScriptBuffer(const ScriptBuffer&) = delete;
    ScriptBuffer& operator=(const ScriptBuffer&) = delete;
    // Null when memory ran out.
    char* get() const { return text_; }
    static constexpr int capacity = scriptBufferSize;

private:
    char* text_;
};
// Frees the buffers the pool holds (at the end of the outermost run).
void releaseScriptBuffers();
