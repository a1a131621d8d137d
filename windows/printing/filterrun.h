// The filter interpreter: runs the body of a filter, or any text in the filter language,
// against one sheet and gives the text it produces in movable global memory (NUL
// terminated, the receiver frees it). A body line is literal text with %field% and
// ?condition?then?else? parts, a formatting-command line (kept for the layout engine or
// dropped for plain text), or an @-command. A failing line ends the run after its
// message, and the caller gets no output at all.
//
// One run at a time: the run state is this module's. The block commands (if, while,
// for, foreach, options, sub, call) are windows/printing/filterblocks.h, which shares the state
// through the second half of this header.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "lang/exprvalue.h"

struct Sheet;
struct Item;
struct OptionLeaf;
struct SymbolTable;
struct PrintFilter;

enum FilterOutputKind : int { FILTER_HEADER = 0, FILTER_DESTINATION = 1, FILTER_FOOTER = 2 };

// One named output of a run (zero-filled when made). The chain keeps them in the order
// they were made; names compare without regard to case.
struct FilterOutput {
    FilterOutput* next;
    char name[64];
    int kind;         // FilterOutputKind
    HGLOBAL memory;   // movable
    int length;       // bytes of text
    int capacity;     // bytes of the block
    char* text;       // the block, locked while the output lives
};

// Runs the filter's body against the sheet with its translations; the assembled output,
// or null when the run failed (after its message). With `plainText` formatting-command
// lines of the body are dropped.
HGLOBAL runFilter(Sheet* sheet, PrintFilter* filter, int plainText);
// The same into a chain that may hold the outputs of earlier runs: destinations gather
// the text of every run, a header or footer keeps what its last writer left. 1, or 0
// when the run failed.
int runFilterInto(Sheet* sheet, PrintFilter* filter, FilterOutput** chain, int plainText);
// The unnamed header, then every destination and named header or footer in the order
// made, then the unnamed footer; an empty run gives a 1-byte empty text. Null when the
// memory cannot be had.
HGLOBAL assembleFilterOutput(FilterOutput* chain);
void freeFilterOutputs(FilterOutput** chain);
// Runs a text in the filter language (no translations) whose first line is numbered
// `firstLine`; output as runFilter.
HGLOBAL filterText(Sheet* sheet, const char* text, int plainText, int firstLine);

// The sheet fields and expressions of filters read, for building template pages outside
// a run; returns the previous one.
Sheet* setFilterSheet(Sheet* sheet);
// Printing a blank character sheet: fields without ':' print nothing.
void setBlankSheetMode(int on);
bool blankSheetMode();

// The symbol table's lookup callback while a run is on: filter variables, "@dialog.item",
// "@list", "@notes", "@details" and the system variables.
int filterLookup(const char* name, ExprValue* value);

// ---------------------------------------------------------------------------------------
// The run state the block commands share.

// A place in the text: the next line to read with its line and statement numbers.
struct FilterPosition {
    size_t offset = 0;
    int line = 0;
    int statement = 0;
    bool set = false;
};

struct FilterRunState {
    Sheet* sheet = nullptr;
    const char* text = nullptr;   // the text being run, NUL-terminated
    size_t position = 0;          // offset of the next line
    int lineNumber = 0;           // the last line read
    int statementCounter = 0;     // lines read, for the debugger
    std::string sourceName = "<string>";
    FilterOutput** outputs = nullptr;   // the run's chain
    FilterOutput* current = nullptr;
    bool suppressed = false;
    bool plainText = false;
    bool translateOn = true;
    std::vector<std::string> translations = std::vector<std::string>(256);
    std::vector<bool> translated = std::vector<bool>(256);
    int translationCount = 0;
    bool printInheritedOptions = true;
    bool useAliases = false;
    Item* currentItem = nullptr;
    OptionLeaf* currentOption = nullptr;
    bool inOptions = false;
    std::vector<SymbolTable*> scopes;
    std::vector<SymbolTable*> savedLocals;   // the sheet table's local table under each scope
    int foreachDepth = 0;
    int itemIndex = 0;   // shared by a foreach and its walk into sublists
    int itemTotal = 0;
};
extern FilterRunState filterRun;

void saveFilterPosition(FilterPosition& position);
void restoreFilterPosition(const FilterPosition& position);
// Reads the next line into `line` (its line end kept, a comment cut): 1, 0 at the end of
// the text, -1 when the line is too long (reported).
int readFilterLine(std::string& line);
// Runs one line; 1, or 0 when it failed (the run then ends).
int runFilterLine(const std::string& line);
// The command word of a line whose first non-blank character is '@' (letters, digits
// and underscores, at most `maximum` characters); empty for any other line.
std::string filterCommandWord(const std::string& line, size_t maximum = 31);
// Whether the word names a command of the filter language (any case).
bool isFilterCommandName(const std::string& word);
// Evaluates a condition in the sheet's table; 1 with its truth, 0 on an expression
// error (not reported).
int evaluateFilterCondition(const std::string& text, bool* truth);
// The `assign` command on "name = expression"; 1, or 0 after its message.
int runFilterAssign(const std::string& text);
// Takes the keyboard messages waiting; true after Escape (reported).
bool filterCancelled();
// Adds text from a field or separator: translated, dropped while output is suppressed.
int outputTranslated(const char* text, size_t length);
int currentOutputLength();
// Makes `table` the top scope (the sheet table's local table); popFilterScope frees
// the top one and puts the earlier local table back.
void pushFilterScope(SymbolTable* table);
void popFilterScope();
// The filter variable of that name: the top scope, then the bottom one.
Variable* findFilterVariable(const char* name);
