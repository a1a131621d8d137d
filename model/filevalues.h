// Values of expressions in other character sheet files (the getfilevalue built-in). Two
// program-wide caches keep them cheap: the sheets opened for this purpose (without a
// window), and the values already computed, per lower-cased full path and exact
// expression text, with the ids of the sheets that used them. A value stays cached until
// its file is saved from its window or the program ends; opened sheets are closed when a
// cached value is asked for more than 30 seconds after the last newly computed one.
#pragma once
#include <windows.h>

#include "lang/exprvalue.h"

struct Sheet;

// The value of the expression in the file. The file name is taken relative to the
// calling sheet's folder (the current directory for an absolute name or an untitled or
// absent caller). A file open in a window is evaluated live there, without caching. A
// missing or unreadable file, or a failing expression, gives integer 0, cached like any
// value. 1 with the value, a plain copy whose text belongs to the cache (copy it at
// once); 0 when no value record could be made.
int getFileValue(HWND owner, Sheet* caller, const char* fileName, const char* expression, ExprValue* value);
// After a sheet was saved to `path`: drops its cached copy, computes the values taken
// from the file again in the saved sheet (none: integer 0), and recalculates the open
// sheets that used them; closed ones are forgotten.
void refreshFileValues(HWND owner, const char* path, Sheet* savedSheet);
// Frees both caches and the sheets opened for them (at exit).
void freeFileValueCache();
// Closes the sheets opened for values; the values stay.
void closeCachedSheets();

// The sheet shown in a character-sheet window with that full path (ignoring case), or
// null; installed by the window code, none until then. Returns the finder it replaces.
using OpenWindowSheetFinder = Sheet* (*)(const char* fullPath);
OpenWindowSheetFinder setOpenWindowSheetFinder(OpenWindowSheetFinder finder);
// The millisecond clock the 30-second rule reads (GetTickCount unless replaced).
using TickSource = DWORD (*)();
void setFileValueClock(TickSource clock);
// The number of sheets held open for values, and the number of files with cached values.
int cachedValueSheetCount();
int cachedValueFileCount();
