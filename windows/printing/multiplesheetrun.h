// Running one filter (or print template) over many character sheets: the state the
// Multiple Character Sheet Filter and the group dialogs keep, and their runs. Each sheet
// is opened without a window, run through the filter or printed, and freed before the
// next one is opened. The output goes to one file, to one file per sheet, to the printer
// (sheet by sheet or gathered onto the same pages) or to the clipboard; the filter sees
// the batch through the variables "NFiles", "FileName<n>", "currentFile" and
// "outputFileName" of its game system.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "lang/exprvalue.h"
#include "model/charlist.h"
#include "model/filekinds.h"

// The outputs, as the ids of their radio buttons.
enum MultipleSheetsMode : int {
    MULTI_SINGLE_FILE = 200,
    MULTI_ONE_FILE_PER_SHEET = 201,
    MULTI_PRINT_TEMPLATE = 202,
    MULTI_PRINT_FILTER = 203,
    MULTI_COPY = 204,
};

// What the dialog holds; `dlg` is null until its window is up.
struct MultipleSheetsDlg {
    HWND dlg = nullptr;
    bool cancelRequested = false;
    bool running = false;
    int mode = MULTI_SINGLE_FILE;
    bool preview = false;
    bool includeAssociated = false;
    bool group = false;
    const std::vector<std::string>* files = nullptr;   // given by the caller, or none
    std::string path;                                  // the filter or template given, or empty
    int saveType = 1;                                  // group save: 1 text, 2 HTML, 3 RTF, 4 data sheet
    std::string initialFolder;                         // group save: where the save dialog starts
    std::string defaultName;                           // group save: the name offered first
    const char* pattern = "*.flt";
    FileKind kind = KIND_FILTER;
    char extension[260] = "";
    char filterName[256] = "";
    char gameSystem[24] = "";
    bool samePage = false;
    int savedAskForFilters = 1;
    DWORD helpContext = 185;
    CharacterList sheets;   // on the Files list
};

// One sheet of a run, in run order: its path, its place in the sheet list and the value
// the filter's sort expression gave it (a text value owns a copy of its text).
struct MultipleSheetItem {
    std::string path;
    int index = 0;
    ExprValue sortValue{};
};

// Run outside group mode: checks what the chosen output needs, then filters or prints
// every listed sheet. True when it went through its steps, false when a check ended it
// (after its message, or quietly without a chosen filter).
bool runMultipleSheets(MultipleSheetsDlg& data);
// Run in group mode through the chosen filter (single file, print, copy); false when it
// ended before the sheets were run (no filter, the save dialog cancelled, a failure).
bool runGroupFilter(MultipleSheetsDlg& data);
// Run in group mode through print templates: the default entry prints each sheet with
// its own template, any other entry with that one.
bool runGroupTemplatePrint(MultipleSheetsDlg& data);

// Orders the items by their sort values (compareValues), keeping the order of equal
// ones, last first when `descending`.
void sortMultipleSheetItems(std::vector<MultipleSheetItem>& items, bool descending);

// The save dialog of the filtered text ("Save Filtered Text As"): the chosen name, or
// empty when cancelled or refused (after its message). The default extension follows
// the save type; `name` is offered first.
std::string askFilteredTextName(HWND owner, int saveType, const char* initialFolder, const char* name);

// Redraws the controls for the dialog's state (running, mode, sheets, filter); the
// dialog's procedure and the runs call it.
void updateMultipleSheetsControls(MultipleSheetsDlg& data);
