// Data sheets, "Data Sheet file v. 1": what a game system's items, option definitions,
// dynamic option sets, string definitions, defines, item attribute tables and page
// layout are loaded from. A data sheet is read into a GameSystem, not opened as a
// document: the reader takes a Sheet as its token context and moves what it reads into
// the game system its `gamesystem` keyword names. Text data sheets pass through the macro
// preprocessor; files beginning "Macro Data Sheet file v. 1" or "Character Sheet file
// v. 1" are accepted too (a character sheet's lists become categories).
//
// Every read takes a new data-sheet id (never reused in a run); items, options, defines,
// item attributes and dynamic option values carry it, so that a failed read removes all
// it contributed and an unload removes one data sheet without touching the others.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "model/macroinput.h"
#include "model/sheet.h"

// The one MacroInput that text data sheets are read through; nested reads keep the outer
// one aside and give it back.
extern MacroInput dataSheetMacroInput;
// The first id the next data sheet read takes.
extern int nextDataSheetId;
// The copyright delay in milliseconds of the data sheet being read (1500 for the first
// data sheet of a game system unless the setting "CopyrightDelay" is stored).
extern int copyrightDelay;
// Nesting of data sheet reads (a data sheet loads the data sheets it lists first).
extern int dataSheetReadDepth;

// Waits until `delayMs` have passed since `startTick` (a tick of the copyright clock).
// After start-up waiting messages are dispatched meanwhile and a key press or a mouse
// button press or release ends the wait (returning true); before, no input is handled.
// Never spins: each pause lasts the whole time remaining or until input arrives.
bool waitForCopyright(DWORD startTick, int delayMs);

// The clock of the copyright wait: its millisecond tick, and a pause of at most `ms`
// that, when `untilInput`, ends as soon as the thread has input or messages waiting.
// The real clock (GetTickCount, Sleep, MsgWaitForMultipleObjects) unless replaced.
struct CopyrightClock {
    DWORD (*now)();
    void (*pause)(DWORD ms, bool untilInput);
};
// Replaces the clock; null puts the real one back.
void setCopyrightClock(const CopyrightClock* clock);
// Dispatches the thread's waiting window messages.
void dispatchWaitingMessages();

// Reads a data sheet into the game system it names, found or created in `*list`. The
// load mode (on for the program's game systems, off for the data sheet editor) merges
// sublists of one name, indexes keywords and merges equal names when sorting.
// `*dataSheetId` and `*level` receive the id and the data sheet's level. 1 when read; 0
// after a reported (or silent) failure, everything it added removed. (Together with the
// data sheets it lists: readDataSheetFile, model/datasheetload.h.)
int readDataSheet(Sheet* context, GameSystem** list, int* dataSheetId, int loadMode, int* level);

// Writes the data sheet editor's sheet: its categories are the sublist items of list 0
// (sort type in their sort bits), its option definitions those of its game system.
// 0, or the error code after reporting.
int writeDataSheet(Sheet* sheet);
// The page layout block after `pageinfo`: 0, -7 out of memory, or a token-layer code.
int readPageInfo(Sheet* sheet);
int writePageInfo(Sheet* sheet);
// The entries of an `options` block (or of a folder) up to `end`, inserted in name
// order. 1, or 0 after reporting.
int readOptionDefs(Sheet* sheet, OptionDef** head, int depth, int dataSheetId);
int writeOptionDef(Sheet* sheet, const OptionDef* def);
// A `dynopt` block into the game system's sets (made when missing). 1, or 0 reported.
int readDynamicOptions(Sheet* sheet, DynamicOptionSets** sets, int dataSheetId);
// A `strings` block into the game system of the sheet. 1, or 0 reported.
int readStringDefs(Sheet* sheet);
// Frees a data sheet document: the categories held in list 0, its private game system,
// its undo stack, its contents and defines.
void freeDataSheetDocument(Sheet* sheet);

// Removes everything the data sheet of that id put into the game system: its items (and
// their keyword index entries), item attribute records, option definitions (folders
// stay), defines with their variables, and dynamic option values.
void unloadDataSheetData(GameSystem* gs, int dataSheetId);

// Merges the lists of a character sheet read as a data sheet into the categories of its
// game system named by each list's category name. 1, or 0 when memory ran out (the
// categories made so far stay).
int convertListsToCategories(Sheet* sheet, int dataSheetId);

// Reads the define block after `define` (kind keyword, name, value, optional
// `scriptadded`, up to `end`) into the sheet's define chain, defining each entry in the
// table when one is given and `define` is set. 1, or 0 after reporting. Unlike the
// character sheet's readDefines it takes out again a name that a failed definition left
// in the table: the table is the game system's, and nothing of the data sheet may
// outlive its unloading. (A data sheet writes its defines with writeDefines.)
int readDataSheetDefines(Sheet* sheet, SymbolTable* table, int dataSheetId, int define);
