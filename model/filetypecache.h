// The file-type cache: for every file seen in the source directory and the game
// systems' search directories, its kind and header summary, keyed by its path relative
// to the source directory and checked against the file's last-write time, so that
// refilling a list of templates, data sheets, filters or scripts reads the headers of
// new and changed files only.
//
// A pattern such as "*.cds" matches a cached file when the text after the pattern's
// first "." (the whole pattern without one) equals the text after the path's last ".",
// ignoring case. Kinds match when equal, when both are data-sheet kinds (4 and 6), or
// when neither is.
#pragma once
#include <windows.h>

#include <string>

#include "model/filekinds.h"

struct FileTypeEntry {
    FileTypeEntry* next;
    FileKind kind;
    FileInfo* info;   // owned
    char* path;       // owned: relative to the source directory
    FILETIME lastWrite;
    bool seen;
};

// Refreshes the cache for the pattern and kind, then adds the file-name part of every
// matching cached file to the list box (or combo box with `combo`), each with its entry
// as item data. A game system (and a second one, the destination of conversion
// scripts) limits the files to those naming it; the names are created as game systems
// when missing. The box must not outlive the next refresh of the same pattern.
void fillFileTypeList(HWND box, int combo, const char* gameSystem, const char* secondGameSystem, const char* pattern,
                      FileKind kind);
// The description of the box entry's file; empty for index -1, an entry without data or
// without a description. Item data that is not an entry of the cache is reported as an
// internal error.
std::string getFileTypeListDescription(HWND box, int combo, int index);
// The box entry's header summary; null when none.
const FileInfo* getFileTypeListInfo(HWND box, int combo, int index);
// Copies the game system of the cached file with that relative path (ignoring case);
// false when the path is not cached.
bool getCachedFileGameSystem(const char* relativePath, char* buffer, int size);
// Deletes every entry.
void freeFileTypeCache();
// The head of the cache, newest first.
const FileTypeEntry* fileTypeCacheHead();
// How many files the cache has identified (read the header of) since the program
// started.
long fileTypeIdentifyCount();

// Whether the name ends in ".clist" or ".group" (ignoring case).
bool isCharacterListFile(const char* name);
// Whether the text ends with the suffix, ignoring case.
bool endsWithNoCase(const char* text, const char* suffix);
