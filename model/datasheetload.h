// Loading data sheets into the program's game systems: reading one together with the
// data sheets it lists, loading one by name along the game system's search path, and
// finding the loaded ones in any game system. (The records themselves:
// model/datafileentry.h; the defines data sheets give to character sheets:
// model/sheetdefines.h.)
#pragma once
#include "model/gamesystem.h"
#include "model/sheet.h"

struct DataFileEntry;

// readDataSheet (model/datasheetfile.h); with `loadListed` the data sheets of its
// `datafile` block are made available first and its defines are then defined in the
// open character sheets of its game system and moved to the game system.
int readDataSheetFile(Sheet* context, GameSystem** list, int* dataSheetId, int loadListed, int loadMode, int* level);

// Records a loaded data sheet in the game system of that name (found or created): its
// file name, help file, id and level. 1, or 0 after a message.
int addLoadedDataSheet(const char* gameSystemName, const char* path, int dataSheetId, const char* help, int level);
// The record of the file name (the file-name part of the name or path) in any game system
// of the program-wide list, with its game system; null when none.
DataFileEntry* findLoadedDataSheet(const char* name, GameSystem** gameSystem);
// Makes the data sheet available in the game system: loads it from the game system's
// search path unless it is loaded (or is the given sheet itself). With `record` the name
// is first added to the sheet's data-file list. A missing file is reported once per name
// and program run ("Data Sheet Not Found"). 1 when it is (or was already) loaded.
int loadDataSheetByName(Sheet* sheet, GameSystem* gs, const char* name, int record);
// The same with `record`: what a character sheet's `datafile` block asks for.
int loadListedDataSheet(Sheet* sheet, GameSystem* gs, const char* name);
// Reads the data sheet of the open file (named `name`, at `path`) together with the data
// sheets it lists and records it as loaded in its game system. The file stays open.
// 1 when it was read and recorded, else 0 after a message.
int readOpenDataSheet(HANDLE file, const char* name, const char* path);
// Forgets the names reported as not found (exit, tests).
void clearNotFoundDataSheets();
