// What kind of file a path holds, told from its first word and header keywords, then
// from its extension; with the summary of its header (FileInfo) that file lists show.
#pragma once
#include <windows.h>

#include <string>

struct DataFileEntry;

// FileKind values.
enum : int {
    KIND_CHARSHEET = 1,   // *.chr
    KIND_TEMPLATE = 2,    // *.cst
    KIND_PRINT_TEMPLATE = 3,
    KIND_MACRO_DATASHEET = 4,
    KIND_TEXT = 5,   // include or text file
    KIND_DATASHEET = 6,
    KIND_FILTER = 7,
    KIND_SCRIPT = 8,            // conversion script
    KIND_CHARACTER_LIST = 9,    // *.clist, *.group, or beginning "?filelist"
    KIND_DATASHEET_LIST = 10,   // *.dlist
    KIND_UNKNOWN = -1,
    KIND_UNOPENABLE = -2,
    KIND_UNRECOGNIZABLE = -3,   // already reported
};
using FileKind = int;

// The header summary of a sheet-like file.
struct FileInfo {
    std::string description;   // the `description`, else the `title`
    char gameSystem[24] = "";
    char secondGameSystem[24] = "";   // destination game system of a conversion script
    std::string sheetType;
    std::string extra;   // destination sheet type of a conversion script
    int level = 0;       // `level`, 0 when absent
    int number = 0;      // destination conversion level of a conversion script
    int version = -1;    // `version`, -1 when absent
};

// The header readers of other file formats that identification asks; each is installed
// by its own format's code and null until then (such files are then not recognised by
// their content). Each returns true when the file is of its kind, filling the name
// buffer and the new FileInfo (when given).
using PrintTemplateHeaderReader = bool (*)(HANDLE file, char* gameSystem, int capacity, FileInfo** info);
using FilterHeaderReader = bool (*)(const char* path, char* gameSystem, FileInfo** info);
using ScriptHeaderReader = bool (*)(const char* path, char* gameSystem, int capacity, FileInfo** info);
extern PrintTemplateHeaderReader printTemplateHeaderReader;
extern FilterHeaderReader filterHeaderReader;
extern ScriptHeaderReader scriptHeaderReader;

// The kind of the file. `gameSystem` (capacity characters, or null) receives the game
// system a sheet or data sheet names (the name is made known); `info` (or null) a new
// FileInfo that the caller owns; `dataFiles` (or null) a new chain of the data sheet
// names its `datafile` block lists, which the caller frees. Only an unrecognizable
// .chr, .cst, .cds or .mds file (the box "Unrecognizable Format", -3) and a lack of
// memory are reported.
FileKind identifyFile(const char* path, char* gameSystem, int capacity, FileInfo** info, DataFileEntry** dataFiles);
// identifyFile on a file already open for reading (`path` only names it in messages and
// decides by extension); the file pointer is left where it was. Spares opening the file
// once more, which costs far more than reading its header.
FileKind identifyOpenFile(HANDLE file, const char* path, char* gameSystem, int capacity, FileInfo** info,
                          DataFileEntry** dataFiles);
