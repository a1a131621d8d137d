// A record naming a data sheet file: in a sheet's data-file list only the file name is
// set; in a game system's list of loaded data sheets every field is.
#pragma once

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
