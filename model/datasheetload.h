// The loaded data sheets of each game system: their records, finding them, loading one
// by name along the game system's search path, and removing everything one data sheet
// contributed. Also the defines that data sheets give to character sheets, and the
// progress window shown while a data sheet is read.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "model/sheet.h"

struct DataFileEntry;

// Records a loaded data sheet in the game system of that name (found or created): its
// file name, help file, id and level. 1, or 0 after a message.
int addLoadedDataSheet(const char* gameSystemName, const char* path, int dataSheetId, const char* help, int level);
// The record of the file name (the file-name part of the name or path) in any game system
// of the program-wide list, with its game system; null when none.
DataFileEntry* findLoadedDataSheet(const char* name, GameSystem** gameSystem);
// The game system's record of the file name (case-insensitive); null, after "%s is a bad
// data sheet name" for a name without a file name, when none.
DataFileEntry* findGameSystemDataSheet(GameSystem* gs, const char* name);
DataFileEntry* findLoadedDataSheetById(GameSystem* gs, int dataSheetId);
// Removes and frees the game system's record of that file name; 1 when there was one.
int removeLoadedDataSheet(GameSystem* gs, const char* name);
// Adds the file name to the sheet's data-file list when missing; 0 when out of memory.
int recordDataFileName(Sheet* sheet, const char* fileName);
// Makes the data sheet available in the game system: loads it from the game system's
// search path unless it is loaded (or is the given sheet itself). With `record` the name
// is first added to the sheet's data-file list. A missing file is reported once per name
// and program run ("Data Sheet Not Found"). 1 when it is (or was already) loaded.
int loadDataSheetByName(Sheet* sheet, GameSystem* gs, const char* name, int record);
// The same with `record`: what a character sheet's `datafile` block asks for.
int loadListedDataSheet(Sheet* sheet, GameSystem* gs, const char* name);
// Removes everything the data sheet of that id put into the game system: its items (and
// their keyword index entries), item attribute records, option definitions (folders
// stay), defines with their variables, and dynamic option values.
void unloadDataSheetData(GameSystem* gs, int dataSheetId);
// Forgets the names reported as not found (exit, tests).
void clearNotFoundDataSheets();

// The sheet's define of the same name (compared up to the first "[" or "(" without
// regard to case), or a new copy defined in the sheet (its Variable null when the
// definition failed); null when out of memory.
DefineValue* defineSheetValue(Sheet* sheet, const DefineValue* define);
// defineSheetValue for each define of the chain; a failed definition is reported and
// the rest go on. 0 only when out of memory.
int defineGameSystemValues(Sheet* sheet, const DefineValue* first);
// Defines them in every open character-sheet window of that game system.
void defineValuesInOpenSheets(const char* gameSystemName, const DefineValue* first);

// Waits until `delayMs` have passed since `startTick`. After start-up waiting messages are
// dispatched meanwhile and a key press or a mouse button press or release ends the wait
// (returning true); before, no input is handled. Never spins.
bool waitForCopyright(DWORD startTick, int delayMs);
// Dispatches the thread's waiting window messages.
void dispatchWaitingMessages();
