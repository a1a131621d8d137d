// A record naming a data sheet file: in a sheet's data-file list only the file name is
// set; in a game system's list of loaded data sheets every field is.
#pragma once

struct GameSystem;
struct Sheet;

struct DataFileEntry {
    DataFileEntry* next;
    int dataSheetId;    // the loaded data sheet's id
    char help[260];     // the data sheet's help file
    int level;          // the data sheet's level
    char fileName[1];   // the file name without directory, allocated with the record
};

// A new record holding the file name (every other field zero); null when out of memory.
DataFileEntry* newDataFileEntry(const char* fileName);
// Frees every record of a chain.
void freeDataFileList(DataFileEntry* first);
// File names of data sheets compare without regard to case (a null name as the empty one).
bool fileNamesEqual(const char* a, const char* b);

// Adds the file name to the sheet's data-file list when missing; 0 when out of memory.
int recordDataFileName(Sheet* sheet, const char* fileName);

// The game system's record of the file name (case-insensitive); null, after "%s is a bad
// data sheet name" for a name without a file name, when none.
DataFileEntry* findGameSystemDataSheet(GameSystem* gs, const char* name);
DataFileEntry* findLoadedDataSheetById(GameSystem* gs, int dataSheetId);
// Removes and frees the game system's record of that file name; 1 when there was one.
int removeLoadedDataSheet(GameSystem* gs, const char* name);
