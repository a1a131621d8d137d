// Filter files (*.flt): a header of formatting commands that sets up the page and the
// default text style, then a body in the filter language that the filter interpreter
// runs against a sheet. This module reads a filter into a PrintFilter (through the macro
// preprocessor or raw), reads only the header words the file-type cache lists filters
// by, writes a filter back after its page setup was edited, and parses single formatting
// commands for the interpreter and the formatted-text reader.
//
// Errors of the filter language go through reportFilterError: the "Filter Error" box with
// the message and the line of filterLineNumber.
#pragma once
#include <windows.h>

#include <string>

#include "model/textproperties.h"

struct Sheet;
struct FileInfo;

// One `trans` line: the character and its replacement (owned, malloc, at most 255
// characters).
struct FilterTranslation {
    FilterTranslation* next;
    unsigned char character;
    char* replacement;
};

// A read filter, zero-filled before reading and owned by whoever called the reader.
// Texts are malloc'ed, null when absent; freeFilter frees them but not the arrays of
// pageSetup.text, which the owner frees with freeTextProperties afterwards.
struct PrintFilter {
    HGLOBAL body;                      // movable, NUL-terminated, every line with its line end
    FilterTranslation* translations;   // newest first: the file's first `trans` is last
    PageInfo pageSetup;                // margins, tab width and the default text style
    char clipboardFormat[32];          // `clipformat`; empty = default handling
    char extension[32];                // `extension` of the multiple-sheet filter's files
    char gameSystem[24];               // `gamesystem`
    char sheetType[24];                // `sheettype`
    char* description;                 // `description`
    char* sortExpression;              // `sortexp`
    int sortDescending;                // `sortorder`; non-zero = descending
    int samePage;                      // `samepage`
    int headerLines;                   // the line number of the body's first line
    int landscape;                     // 1 after `landscape`
};

// Formatting command ids, as lookupFormatCommand gives them.
enum : int {
    FMT_BGCOLOR = 1,
    FMT_BOLD = 2,
    FMT_BOLDITALIC = 3,
    FMT_BOX = 4,
    FMT_COLUMNS = 5,
    FMT_CLIPFORMAT = 6,
    FMT_DESCRIPTION = 7,
    FMT_DEFTAB = 8,
    FMT_ENDBOX = 9,
    FMT_EXTENSION = 10,
    FMT_FACE = 11,
    FMT_FIRSTINDENT = 12,
    FMT_FONT = 13,
    FMT_FONTINFO = 14,
    FMT_GAMESYSTEM = 15,
    FMT_HLINE = 16,
    FMT_ITALIC = 17,
    FMT_KEEPNEXT = 18,
    FMT_LANDSCAPE = 19,
    FMT_LEFTINDENT = 20,
    FMT_MARGINS = 21,
    FMT_NEED = 22,
    FMT_NEXTLINK = 23,
    FMT_PARINFO = 24,
    FMT_PLAIN = 25,
    FMT_SAMEPAGE = 26,
    FMT_SHEETTYPE = 27,
    FMT_SORTEXP = 28,
    FMT_SORTORDER = 29,
    FMT_SPACEABOVE = 30,
    FMT_TABWIDTH = 31,
    FMT_TABS = 32,
    FMT_TEXTCOLOR = 33,
    FMT_TRANS = 34,
    FMT_VLINE = 35,
    FMT_WRAPTAB = 36,
    FMT_ZOOMTEXT = 37,
};

// The line number that reportFilterError names: the reader sets it to the line it
// parses, the interpreter to the line it runs.
extern int filterLineNumber;

// Shows the message (printf format) followed by "\r\n\r\nLine: <filterLineNumber>" in
// the box "Filter Error" (OK and Cancel, information icon) over the active window, which
// is active again afterwards, and marks the error as reported for a running script.
// Returns the button pressed.
int reportFilterError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the filter at `path` into `filter` (zero-filled first), through the macro
// preprocessor when `expandMacros` is set (includes then look in the sheet's game system
// when a sheet is given), else as raw bytes. With a sheet, a `gamesystem` or `sheettype`
// that names another one than the sheet's refuses the filter. 1 when read; 0 after the
// failure was shown, with the record freed (freeFilter and freeTextProperties) and
// zero-filled.
int readFilter(Sheet* sheet, const char* path, PrintFilter* filter, int expandMacros);
// readFilter with macro expansion: the form every filter run uses.
int loadFilter(Sheet* sheet, const char* path, PrintFilter* filter);

// Reads through the preprocessor only the first blank-delimited word of each line,
// looking for "@gamesystem" and "@description" (either case, anywhere in the file) and
// stopping when both were found. The game system (at most 23 characters) goes to
// `gameSystem` when given; `info`, when given, receives a new FileInfo with the
// description and the game system, which the caller owns. True when either was found.
// This is the file-type cache's filter header reader.
bool readFilterHeader(const char* path, char* gameSystem, FileInfo** info);

// Writes the filter to `path`: the header lines the page setup edits, then every other
// header value the record holds (so that writing never drops what was read), then the
// body byte for byte. The file is written beside the target under a unique name and
// then replaces it through the program's safe save; the old file stays when anything
// fails. 1 written, 0 after the failure was shown.
int writeFilter(const char* path, const PrintFilter* filter);

// Frees the body, the description, the sort expression and every translation, and sets
// them to null. The page setup's arrays stay (freeTextProperties).
void freeFilter(PrintFilter* filter);

// The id (FMT_...) of the formatting command that begins the line (after blanks, "@" and
// the command's name in any case, ended by a character that is not a letter), 0 when
// the line does not begin with one.
int lookupFormatCommand(const char* line);

// The character and replacement of a `trans` line (from its "@", blanks before it
// allowed): the first character after the one blank that follows the name, then one
// separator, then the replacement up to the first control character or 255 characters;
// both read with the escapes \\ \b \n \r \t (a backslash before any other character stands
// for that character). False when the line names no character.
bool readTranslationLine(const char* line, unsigned char* character, std::string* replacement);

// Parses one formatting-command line into `props` and, when given, `filter` (commands
// that set only filter fields are ignored without one). `sheet` (or null) is checked
// against `gamesystem` and `sheettype`. The command's id; 0 when the line is not a
// formatting command; -1 after an error was reported that fails the read.
int parseFormatCommand(Sheet* sheet, const char* line, PrintFilter* filter, TextProperties* props);
