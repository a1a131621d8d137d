// The statements that connect a script to the rest of the program: the sheet's notes,
// loading and purging data sheets, the progress window a script fills and pauses, and
// opening the sheet's windows. Handlers follow the statement contract of
// script/dispatcher.h.
#pragma once
#include <windows.h>

struct SymbolTable;
struct Sheet;
struct SheetDialog;

// Opens or activates a window of the sheet by name: a dialog whose title equals the name
// (ignoring case), else a list of that name, else a list (found by name prefix) shown
// as a list field of a dialog, whose dialog is then opened. *window gets the window and
// *dialog the dialog record when it is a dialog's (either may be null). False when no
// window of that name was found or it could not be opened.
bool openSheetWindowByName(Sheet* sheet, const char* name, HWND* window, SheetDialog** dialog);

// `notes` text ';': the destination sheet's notes become the text.
const char* executeNotes(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                         int capacity);
// `datasheet` entry [',' entry]... ';' (an entry "@file" names a file of data sheet
// names, one per line).
const char* executeDataSheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity);
// `purgedatasheet` (whole = true) and `purgedatasheetitems` name [',' name]... ';'.
const char* executePurgeDataSheet(const char* pos, char* buffer, int capacity, bool whole);
// `showprogress` title [',' text] ';' and `appendprogress` text ';'.
const char* executeShowProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                int capacity);
const char* executeAppendProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity);
// `pauseprogress` and `closeprogress` [title] [',' text] ';': the script waits until the
// user continues or cancels.
const char* executePauseProgress(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity);
// `getfilename` [directory-variable ','] file-variable ',' title ',' filter ';': the
// open-file dialog; the chosen file (relative to the source directory when inside it)
// goes into the variables, "0" into the file variable when none was chosen.
const char* executeGetFileName(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity);
// `showhelp` text ';': with "category: item" the help topic of that data-sheet item;
// otherwise (or when the item has none) the text's topic from the first help file that
// lists it, the source sheet's first, then its game system's. Fails without a message of
// its own when the source sheet has no help file or it is not found.
const char* executeShowHelp(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity);
// `picturelibrary` [dialog-title ['.' field-name]] ';': the picture library for the
// active window, for the named window, or for a picture field of the named dialog.
const char* executePictureLibrary(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity);
// `dieroller` specification [',' result-variable] ';': rolls in the die roller; the
// variable (made when missing) gets a number result as an integer, any other as a text.
const char* executeDieRoller(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity);
// `openwindow` name ';'.
const char* executeOpenWindow(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity);
