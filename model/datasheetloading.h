// Loading and unloading data sheet files by hand at run time: one file into the game
// system its header names, one data sheet out of its game system, every loaded data
// sheet again, and at start-up the data sheets the user asked to have always loaded.
// (Reading a data sheet and its records: model/datasheetload.h, model/datafileentry.h.)
#pragma once

// Loads the data sheet file at the full path into the game system its header names
// (found or created); `fileName` names it in messages and in the game system's record.
// A copy of the same file name already loaded (in that game system, or in any when the
// header names none) is unloaded first, so that loading again replaces it. A file that
// cannot be opened gives the warning "Cannot open data sheet '%s'." with the file name.
// 1 when the data sheet was read and recorded as loaded, else 0.
int loadDataSheetFile(const char* fullPath, const char* fileName);

// Removes everything the loaded data sheet of that file name (case-insensitive, its
// file-name part only) contributed to the named game system and forgets its record.
// The game system is not created. 1 when such a data sheet was loaded, else 0.
int unloadDataSheet(const char* gameSystemName, const char* fileName);

// Unloads every loaded data sheet of every game system, frees each game system's
// symbol table (made again on its next use), then loads each data sheet again from
// where its game system's search path finds it, in the order they were loaded.
// Short of memory for the list of data sheets, "Insufficient memory." is shown and what
// was unloaded so far stays unloaded.
void reloadAllDataSheets();

// Loads the always-loaded data sheets: "datasheet0", "datasheet1", ... of the settings
// section "Data Sheets" up to the first empty one, each a path relative to the source
// directory. A file that is missing is reported and the next one is loaded.
void loadRememberedDataSheets();
