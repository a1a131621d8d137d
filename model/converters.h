// External converters: programs outside Runewright that turn another program's character
// file into a character sheet, each described by a *.csx file in one of the game systems'
// directories. The list is read at start-up and again after Unload All Data Sheets; the
// Open dialog offers one file type per converter, and opening a file of a converter's
// extension runs the converter (windows/conversion/externalconverter.h).
//
//     [Conversion]
//     GameSystem=name        the game system the converter belongs to
//     Extension=*.ext        what it converts (the part from its last '.' decides)
//     Template=file          template of the new sheet (empty: the one the output names)
//     Application=file.exe   the program, found along the game system's search path
//     Description=text       the file type's text in the Open dialog
//     Script=file            conversion script (may be empty)
#pragma once
#include <string>
#include <vector>

// One accepted description, its values as read (each at most 1023 characters).
struct ConverterInfo {
    std::string gameSystem;
    std::string extension;
    std::string templateName;
    std::string application;
    std::string description;
    std::string script;
};

// The program-wide converter list, in loading order.
extern std::vector<ConverterInfo> converters;

// Frees the list, then reads the *.csx files of every directory listAllSearchDirs gives.
void loadConverters();
// Reads every "*.csx" file of the directory in the listing's order, appending each
// accepted description; the others are dropped silently.
void readConverterFiles(const char* directory);
// Reads one description; true when it was accepted and appended. It is accepted when its
// game system can be had (created empty when unknown), Extension, Application and
// Description are set, Extension names none of the program's own file types, Application
// is a plain ".exe" name (no drive, no root, no UNC, no "..") found along the game
// system's search path, and Script is empty or found the same way.
bool readConverterFile(const char* path);
// Empties the list.
void freeConverters();

// Length in bytes of a list of NUL-terminated strings ended by an empty string, the
// final NUL included.
int getFilterListLength(const char* list);
// Copies the strings of such a list, each with its NUL, and returns the position after
// the last one (where the final NUL belongs; not written).
char* copyFilterList(char* target, const char* list);
// The Open dialog's filter: its own pairs (string table 157 and 158), the game systems'
// sheet extensions, then Description and Extension of each converter; sized exactly and
// double-NUL-terminated. A malloc'ed buffer the caller frees, or null when it cannot be
// made (the caller then uses its base filter).
char* buildConverterFilter();

// The first converter whose Extension, from its last '.', equals the path's extension
// (from the path's last '.') without regard to case; null when none or the path has no
// '.'. The pointer stays valid until the list is next rebuilt.
const ConverterInfo* findConverterForFile(const char* path);

// Whether the extension (without its dot) names one of the program's own file types or a
// game system's sheet extension: a converter may not take such files over.
bool isProgramFileType(const char* extension);
// Whether a converter's Application may be started: a relative name without "..", drive
// or root, ending in ".exe".
bool isSafeConverterProgram(const char* name);
