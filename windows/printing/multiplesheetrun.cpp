/*
 * Turns the dialog's list of sheets into items, sorted if the filter asks, and passes them one at
 * a time through a filter or a print job. runMultipleSheets, runGroupFilter and
 * runGroupTemplatePrint prepare the destination, then share processItems, which calls processSheet
 * and acts on the SheetOutcome it returns. Single-file, clipboard and same-page output gathers in
 * RunOutput's chain and goes to a deliver function after the loop, while separate files and
 * separate prints are dealt with inside it. RunFilter and RunOutput release the filter, the chain
 * and the temporary file in their destructors, so an early return needs no cleanup of those.
 */
#include "windows/printing/multiplesheetrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filtercopy.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"

namespace {

const char kIncompatibleText[] =
    "The file %s is incompatible with the selected filter.\r\nDo you wish to continue processing other files?";
// Takes two strings, the sheet's name and then the filter's game system; the other two patterns
// take one. The arguments given to format() must follow that order.
const char kMismatchText[] =
    "The file %s does not use the same game system as the filter (%s).\r\nDo you wish to continue processing "
    "other files?";
const char kErrorsText[] = "Errors occurred while processing %s.\r\nDo you wish to continue processing other files?";

// What processing one sheet came to.
struct SheetOutcome {
    // Only a done sheet counts towards the total and may leave the list. Both flags false means
    // that this sheet was not done but the run continues with the next one.
    bool done = false;
    bool stop = false;
};

// The filter of a run with what it lives in, freed together.
struct RunFilter {
    PrintFilter filter{};
    // Set only after loadFilter succeeded. Without it the destructor frees nothing, which is what
    // lets the template runs pass an unloaded RunFilter through processItems.
    bool loaded = false;
    // Found by findGameSystem and not owned, so the destructor leaves it alone. While it is null,
    // the batch variable setters do nothing.
    GameSystem* gameSystem = nullptr;
    ~RunFilter()
    {
        if (loaded) {
            freeFilter(&filter);
            freeTextProperties(&filter.pageSetup.text);
        }
    }
};

// The gathered output of a run, and the output file being written.
struct RunOutput {
    FilterOutput* chain = nullptr;
    std::string target;   // the single output file
    std::string temp;     // written first, then put in the target's place
    HANDLE file = INVALID_HANDLE_VALUE;
    ~RunOutput()
    {
        freeFilterOutputs(&chain);
        // The handle is closed before the delete because the file is opened without sharing, and
        // Windows refuses to delete it while such a handle is open.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // A name still held here means the temporary file was not moved to the target;
        // deliverToFile clears it after a successful move.
        if (!temp.empty())
            DeleteFileA(temp.c_str());
    }
};

void setStatus(MultipleSheetsDlg& data, const char* text)
{
    if (data.dlg)
        SetDlgItemTextA(data.dlg, IDC_MULTI_STATUS, text);
}

bool checked(HWND dlg, int id) { return dlg && IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

std::string controlText(HWND dlg, int id)
{
    HWND control = dlg ? GetDlgItem(dlg, id) : nullptr;
    if (!control)
        return std::string();
    // The reported length leaves out the terminator, which GetWindowTextA needs room for: a text
    // of 5 characters gets 6 bytes and is cut back to 5 below.
    std::string text(GetWindowTextLengthA(control) + 1, '\0');
    int n = GetWindowTextA(control, text.data(), (int)text.size());
    text.resize(n > 0 ? n : 0);
    return text;
}

std::string currentDirectory()
{
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return directory;
}

std::string fullPathOf(const std::string& path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // When the buffer is too small, the call returns the size it needs, which is not below `sizeof
    // full`; that case and a failure (0) both give the path back unchanged. A relative path is
    // resolved against the directory current at the time of the call.
    return n > 0 && n < sizeof full ? std::string(full) : path;
}

// The variable of the filter's game system, defined when missing.
Variable* batchVariable(GameSystem* gs, const char* name)
{
    SymbolTable* table = gs ? gs->symbols : nullptr;
    if (!table)
        return nullptr;
    Variable* variable = findVariable(table, name);
    // A new variable starts as "0"; both setters below give it its real value straight away.
    return variable ? variable : defineVariable(table, name, "0", nullptr, nullptr, nullptr);
}

void setBatchInteger(GameSystem* gs, const char* name, int value)
{
    if (Variable* variable = batchVariable(gs, name))
        setVariableValue(gs->symbols, variable, makeIntegerValue(value));
}

void setBatchText(GameSystem* gs, const char* name, const std::string& value)
{
    // `value` is const, so a local copy supplies the writable character pointer.
    std::string text = value;
    if (Variable* variable = batchVariable(gs, name))
        setVariableValue(gs->symbols, variable, makeStringValue(text.data()));
}

// Numbers the names from zero in the order of the items: three sheets give NFiles 3 and FileName0
// to FileName2. It has to run after sorting for the numbers to match the order in which the sheets
// are processed.
void setBatchFiles(GameSystem* gs, const std::vector<MultipleSheetItem>& items)
{
    setBatchInteger(gs, "NFiles", (int)items.size());
    for (size_t i = 0; i < items.size(); i++) {
        char name[32];
        snprintf(name, sizeof name, "FileName%u", (unsigned)i);
        setBatchText(gs, name, items[i].path);
    }
}

// Lets the dialog's Close through between sheets.
void dispatchPending(MultipleSheetsDlg& data)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageA has taken WM_QUIT off the queue, so it is posted again for the message
            // loop further out, and the batch is cancelled so that control gets back there.
            PostQuitMessage((int)msg.wParam);
            data.cancelRequested = true;
            return;
        }
        // A true result means the dialog has already handled the message, such as a Tab or Esc
        // key, so it must not be dispatched a second time.
        if (data.dlg && IsDialogMessageA(data.dlg, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Only text values own memory, the _strdup copy made in sortItems, hence free() here. Resetting
// the value keeps a second call from freeing the same text again.
void freeItems(std::vector<MultipleSheetItem>& items)
{
    for (MultipleSheetItem& item : items)
        if (item.sortValue.type == EXPR_STRING && item.sortValue.text) {
            free(item.sortValue.text);
            item.sortValue = ExprValue{};
        }
}

// Evaluates the sort expression in each sheet; the items stay in list order when a
// sheet cannot be opened or the expression fails in one.
void sortItems(MultipleSheetsDlg& data, std::vector<MultipleSheetItem>& items, const PrintFilter& filter)
{
    // Each sheet is opened here just for its sort value and freed again; processSheet opens it
    // once more when its turn comes.
    for (MultipleSheetItem& item : items) {
        Sheet* sheet = openSheetFile(data.dlg, item.path.c_str());
        // Returning early skips the sort, so the items keep their list order. Text values already
        // stored in earlier items stay there until freeItems.
        if (!sheet)
            return;
        ExprValue value{};
        int result = parseExp(sheet->symbols, filter.sortExpression, &value);
        if (result != 0) {
            freeSheet(sheet);
            showExpressionError(filter.sortExpression);
            return;
        }
        if (value.type == EXPR_STRING) {
            // The evaluator reuses its text buffer with the next sheet.
            char* copy = _strdup(value.text ? value.text : "");
            freeValue(value);
            if (!copy) {
                freeSheet(sheet);
                showOutOfMemory();
                return;
            }
            // The item takes over the copy, so it outlives both the evaluator's buffer and the
            // sheet freed below.
            value = makeStringValue(copy);
        }
        item.sortValue = value;
        freeSheet(sheet);
    }
    // Reached only when each sheet gave a value, so no item is compared by an unset one.
    sortMultipleSheetItems(items, filter.sortDescending != 0);
}

// The run's items from the sheet list, sorted when the filter asks; false when the list
// gave no path for an entry.
bool buildItems(MultipleSheetsDlg& data, const PrintFilter* filter, std::vector<MultipleSheetItem>& items)
{
    int count = data.sheets.count();
    for (int i = 0; i < count; i++) {
        const char* path = data.sheets.pathAt(i);
        if (!path) {
            showMessage("Internal error: Missing file path.");
            // Drops the items gathered so far, so that the loop that follows has nothing to run
            // instead of half of the list.
            items.clear();
            return false;
        }
        MultipleSheetItem item;
        item.path = path;
        // The place in the list is kept apart from the place in the vector, because sorting
        // changes the latter and processItems needs the former to remove the right entry.
        item.index = i;
        items.push_back(std::move(item));
    }
    // The template run passes a null filter and therefore keeps the list order.
    if (filter && filter->sortExpression && *filter->sortExpression) {
        setStatus(data, "Sorting...");
        sortItems(data, items, *filter);
    }
    return true;
}

// Reads the selected filter (the cached file's path under the source directory) into
// the run filter and finds its game system; false after the failure was shown, or
// quietly without a selection.
bool loadSelectedFilter(MultipleSheetsDlg& data, RunFilter& run)
{
    HWND list = GetDlgItem(data.dlg, IDC_MULTI_FILTERS);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return false;
    std::string path;
    LRESULT entryData = SendMessageA(list, LB_GETITEMDATA, index, 0);
    // The item data is compared with the cache entries rather than used as a pointer, so a value
    // that matches no entry is not dereferenced.
    for (const FileTypeEntry* entry = fileTypeCacheHead(); entry; entry = entry->next)
        if ((LRESULT)entry == entryData && entry->path)
            path = joinPath(sourceDirectory, entry->path);
    // Without a matching entry the file is looked for under the name the list shows.
    if (path.empty()) {
        char name[MAX_PATH] = "";
        // LB_GETTEXT takes no buffer size, so the length is checked first; equality is too long
        // because the terminator needs a byte.
        if (SendMessageA(list, LB_GETTEXTLEN, index, 0) < (LRESULT)sizeof name)
            SendMessageA(list, LB_GETTEXT, index, (LPARAM)name);
        path = joinPath(sourceDirectory, name);
    }
    if (!loadFilter(nullptr, path.c_str(), &run.filter))
        return false;
    // Set as soon as the filter holds data, so that RunFilter frees it whatever the caller does
    // next.
    run.loaded = true;
    run.gameSystem = findGameSystem(run.filter.gameSystem, &gameSystems);
    return true;
}

// Whether the output file is one of the listed sheets, which writing it would destroy.
bool outputIsListedSheet(MultipleSheetsDlg& data, const std::string& output)
{
    // Both sides are expanded to full paths and compared without regard to case, so "Hero.txt" in
    // the current directory matches "c:\sheets\hero.txt" when that directory is C:\sheets.
    std::string full = fullPathOf(output);
    for (int i = 0; i < data.sheets.count(); i++)
        if (const char* path = data.sheets.pathAt(i))
            if (lstrcmpiA(fullPathOf(path).c_str(), full.c_str()) == 0)
                return true;
    return false;
}

// Opens the single output file: a temporary file beside it receives the text (after the
// file's old text when appending) and replaces it once the run is over, so that a run
// that fails or is cut short leaves the file as it was.
bool openSingleOutput(MultipleSheetsDlg& data, RunOutput& output, const std::string& name, bool append)
{
    // Checked before anything is created, so a refusal leaves no temporary file behind.
    if (outputIsListedSheet(data, name)) {
        showMessageBox(data.dlg, "Error", MB_OK | MB_ICONEXCLAMATION,
                       "The output file %s is one of the character sheets being filtered. Choose another file.",
                       name.c_str());
        return false;
    }
    // The full path is fixed now because the callers change the current directory afterwards,
    // which would give a relative name another meaning.
    output.target = fullPathOf(name);
    std::string directory;
    extractDirectory(output.target.c_str(), directory);
    char temp[MAX_PATH] = "";
    // With 0 as its number the call also creates the file, which is why it is opened with
    // OPEN_EXISTING below.
    if (!GetTempFileNameA(directory.empty() ? "." : directory.c_str(), "rwf", 0, temp)) {
        showMessage("Error creating filter output file %s", name.c_str());
        return false;
    }
    // Stored as soon as the file exists, so that RunOutput deletes it on each failure from here
    // on.
    output.temp = temp;
    // Appending to a target that does not exist yet is no error: the copy is skipped and the
    // output starts empty.
    if (append && pathExists(output.target) && !CopyFileA(output.target.c_str(), temp, FALSE)) {
        showMessage("Error creating filter output file %s", name.c_str());
        return false;
    }
    output.file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output.file == INVALID_HANDLE_VALUE) {
        showMessage("Error creating filter output file %s", name.c_str());
        return false;
    }
    // Moves past the copied old text, so that the write adds to it; in a new file the end is also
    // the start.
    SetFilePointer(output.file, 0, nullptr, FILE_END);
    return true;
}

// A written data sheet that lies in the source directory and is loaded is read again.
void reloadWrittenDataSheet(const std::string& path)
{
    if (!endsWithNoCase(path.c_str(), ".mds") && !endsWithNoCase(path.c_str(), ".cds"))
        return;
    std::string directory;
    extractDirectory(path.c_str(), directory);
    // Full paths are compared so that a different spelling of the source directory still matches.
    if (lstrcmpiA(fullPathOf(directory).c_str(), fullPathOf(sourceDirectory).c_str()) != 0)
        return;
    const char* name = findFileName(path.c_str());
    GameSystem* gs = nullptr;
    // A data sheet that is not loaded is left alone; the reload only refreshes one already in
    // memory.
    if (name && findLoadedDataSheet(name, &gs))
        loadDataSheetFile(path.c_str(), name);
}

// Writes the gathered text to the temporary file and puts it in the target's place.
void deliverToFile(RunOutput& output)
{
    // Joins the chain into one global memory block, which this function frees itself on both the
    // written and the failed path.
    HGLOBAL text = assembleFilterOutput(output.chain);
    if (!text) {
        showOutOfMemory();
        return;
    }
    auto* chars = static_cast<const char*>(GlobalLock(text));
    bool written = false;
    if (!chars) {
        showMessage("Error locking filtered text object.");
    } else {
        DWORD length = (DWORD)strlen(chars);
        DWORD count = 0;
        // A write that succeeds but stores fewer bytes than asked counts as a failure too, so that
        // a cut-off text does not replace the target.
        written = WriteFile(output.file, chars, length, &count, nullptr) && count == length;
        if (!written)
            showMessage("An error occurred writing the filtered file.");
        GlobalUnlock(text);
    }
    GlobalFree(text);
    // The handle must be closed before the move, since the exclusively opened file could not be
    // renamed. Resetting it keeps RunOutput from closing it again.
    CloseHandle(output.file);
    output.file = INVALID_HANDLE_VALUE;
    // The target is untouched at this point, and `temp` keeps its name so that RunOutput deletes
    // the partial file.
    if (!written)
        return;
    if (!MoveFileExA(output.temp.c_str(), output.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        showMessageId(MB_OK | MB_ICONEXCLAMATION, IDS_RENAME_TEMP_FAILED, output.temp.c_str(), output.target.c_str());
        return;
    }
    // The temporary name no longer belongs to this run, so the destructor must not delete anything
    // under it.
    output.temp.clear();
    // Comes after the move because the reload reads the target by its final path.
    reloadWrittenDataSheet(output.target);
}

// Prints (after a preview when asked) the text gathered for the same pages.
void deliverToPrinter(MultipleSheetsDlg& data, RunFilter& run, RunOutput& output, const char* filterName)
{
    HGLOBAL text = assembleFilterOutput(output.chain);
    if (!text) {
        showOutOfMemory();
        return;
    }
    // A blank sheet record stands for the document: only its name is shown and printed.
    auto* document = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!document) {
        GlobalFree(text);
        showOutOfMemory();
        return;
    }
    snprintf(document->name, sizeof document->name, "%s filter output", filterName);
    bool print = true;
    // With a preview, the job starts only if the user left the preview through its print button;
    // any other result ends without printing.
    if (data.preview)
        print = runPrintPreview(data.dlg, document, IDM_PRINT_PREVIEW_FILTER, &run.filter, text, nullptr) ==
                IDC_PREVIEW_PRINT;
    if (print)
        runPrintJob(data.dlg, document, IDM_PRINT_FILTER, &run.filter, text, nullptr, nullptr, nullptr);
    free(document);
    GlobalFree(text);
}

void deliverToClipboard(MultipleSheetsDlg& data, RunFilter& run, RunOutput& output)
{
    HGLOBAL text = assembleFilterOutput(output.chain);
    if (!text) {
        showOutOfMemory();
        return;
    }
    // The block is handed on and not freed here, unlike in the file and printer deliveries.
    copyFilterOutput(data.dlg, &run.filter, text);
}

// Asks whether to go on after a sheet that was not done; Yes goes on.
SheetOutcome askToGoOn(MultipleSheetsDlg& data, const char* title, const std::string& text)
{
    SheetOutcome outcome;
    // No, Cancel and closing the box all stop the run. `done` stays false either way, so the sheet
    // counts as not processed.
    outcome.stop = showMessageBox(data.dlg, title, MB_YESNOCANCEL | MB_ICONEXCLAMATION, "%s", text.c_str()) != IDYES;
    return outcome;
}

std::string format(const char* pattern, const char* first, const char* second = "")
{
    // The sum of the lengths plus one is enough, because each %s gives up its own two characters
    // for its argument. For a pattern with one %s, the second argument is ignored by snprintf.
    std::vector<char> buffer(strlen(pattern) + strlen(first) + strlen(second) + 1);
    snprintf(buffer.data(), buffer.size(), pattern, first, second);
    return buffer.data();
}

// The sheet's game system against the filter's; a filter that names none takes every
// sheet.
bool sameGameSystem(const Sheet* sheet, const RunFilter& run)
{
    return !*run.filter.gameSystem || lstrcmpiA(sheet->gameSystemName, run.filter.gameSystem) == 0;
}

SheetOutcome filterIntoChain(MultipleSheetsDlg& data, Sheet* sheet, RunFilter& run, RunOutput& output)
{
    if (!sameGameSystem(sheet, run)) {
        // Group runs and filter printing get the message that names the filter's game system; the
        // other gathering modes get the shorter one.
        if (data.mode == MULTI_PRINT_FILTER || data.group)
            return askToGoOn(data, "Game System Mismatch", format(kMismatchText, sheet->name, run.filter.gameSystem));
        return askToGoOn(data, "Incompatible File", format(kIncompatibleText, sheet->name));
    }
    SheetOutcome outcome;
    // The last argument is 1 when the text goes to a file, as in filterToOwnFile, and 0 for
    // printing and copying.
    if (runFilterInto(sheet, &run.filter, &output.chain, data.mode == MULTI_SINGLE_FILE ? 1 : 0)) {
        outcome.done = true;
        return outcome;
    }
    return askToGoOn(data, "Errors Occurred", format(kErrorsText, sheet->name));
}

SheetOutcome filterToOwnFile(MultipleSheetsDlg& data, Sheet* sheet, const std::string& path, RunFilter& run)
{
    SheetOutcome outcome;
    if (!sameGameSystem(sheet, run))
        return askToGoOn(data, "Incompatible File", format(kIncompatibleText, path.c_str()));
    std::string directory;
    extractDirectory(path.c_str(), directory);
    std::string target = path;
    size_t dot = target.find_last_of('.');
    size_t slash = target.find_last_of("\\/:");
    // A dot counts as the start of an extension only after the last separator.
    // "C:\my.dir\hero.abc" is cut to "C:\my.dir\hero", while in "C:\my.dir\hero" the dot at 5 lies
    // before the separator at 9 and the name stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.resize(dot);
    // The extension may be typed with or without its dot: "txt" and ".txt" both give "hero.txt".
    if (data.extension[0] != '.')
        target += '.';
    target += data.extension;
    // Typing the sheet's own extension, in any case, would make the output name the sheet itself.
    // The run ends here, since the same extension applies to the sheets after it.
    if (lstrcmpiA(target.c_str(), path.c_str()) == 0) {
        showMessage("Filtered file (%s) would overwrite original. Use a different extension.", target.c_str());
        outcome.stop = true;
        return outcome;
    }
    // The filter runs with the sheet's directory as the current one. The old directory comes back
    // before the output file is created, so a relative target keeps its meaning.
    std::string previous = currentDirectory();
    if (!directory.empty())
        SetCurrentDirectoryA(directory.c_str());
    HGLOBAL text = runFilter(sheet, &run.filter, 1);
    SetCurrentDirectoryA(previous.c_str());
    // Neither done nor stop is set: the loop goes on without a question and the sheet is counted
    // as not processed.
    if (!text)
        return outcome;
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Ends the whole run, whereas a failed write further down only leaves this sheet undone.
    if (file == INVALID_HANDLE_VALUE) {
        GlobalFree(text);
        showMessage("Unable to create filter output file: %s", target.c_str());
        outcome.stop = true;
        return outcome;
    }
    auto* chars = static_cast<const char*>(GlobalLock(text));
    DWORD length = chars ? (DWORD)strlen(chars) : 0;
    DWORD count = 0;
    bool written = chars && WriteFile(file, chars, length, &count, nullptr) && count == length;
    if (chars)
        GlobalUnlock(text);
    GlobalFree(text);
    CloseHandle(file);
    if (!written)
        showMessage("An error occurred writing the filtered file");
    outcome.done = written;
    return outcome;
}

// Opens the sheet, processes it by the mode and frees it; a sheet that does not open
// stops the run (its reader said why).
SheetOutcome processSheet(MultipleSheetsDlg& data, const std::string& path, RunFilter& run, RunOutput& output,
                          PrintJob** job, const char* templateName)
{
    SheetOutcome outcome;
    Sheet* sheet = openSheetFile(data.dlg, path.c_str());
    if (!sheet) {
        outcome.stop = true;
        return outcome;
    }
    // Filter printing in group mode gathers even when samePage is off, because runGroupFilter
    // delivers the chain in one piece. These conditions must agree with the deliveries after the
    // loop, or gathered text would be lost.
    bool gathering = data.mode == MULTI_SINGLE_FILE || data.mode == MULTI_COPY ||
                     (data.mode == MULTI_PRINT_FILTER && (data.samePage || data.group));
    if (gathering) {
        outcome = filterIntoChain(data, sheet, run, output);
    } else if (data.mode == MULTI_ONE_FILE_PER_SHEET) {
        outcome = filterToOwnFile(data, sheet, path, run);
    } else {
        // `job` points to a variable of the caller that is handed to each print in turn, so that
        // the sheets can share one job. The group filter run passes null, as its modes are all
        // gathered and do not get here.
        bool printed = data.mode == MULTI_PRINT_TEMPLATE ? runPrintJob(data.dlg, sheet, IDM_PRINT_TEMPLATE, nullptr,
                                                                       nullptr, job, templateName, nullptr)
                                                         : runPrintJob(data.dlg, sheet, IDM_PRINT_FILTER, &run.filter,
                                                                       nullptr, job, nullptr, nullptr);
        outcome.done = printed;
        // A print that did not succeed stops the run without asking, unlike a filter error in a
        // gathered run.
        outcome.stop = !printed;
    }
    freeSheet(sheet);
    return outcome;
}

// The loop over the items: the status, the done count and "currentFile" follow each
// sheet; outside group mode a done sheet leaves a list the user collected. The number
// of sheets done.
int processItems(MultipleSheetsDlg& data, std::vector<MultipleSheetItem>& items, RunFilter& run, RunOutput& output,
                 PrintJob** job, const char* templateName)
{
    int done = 0;
    for (size_t i = 0; i < items.size(); i++) {
        // Messages are handled only here, between two sheets, so a Close click takes effect once
        // the current sheet is finished.
        dispatchPending(data);
        if (data.cancelRequested)
            break;
        const char* name = findFileName(items[i].path.c_str());
        std::string status = std::string("Processing ") + (name ? name : "") + "...";
        setStatus(data, status.c_str());
        SheetOutcome outcome = processSheet(data, items[i].path, run, output, job, templateName);
        if (outcome.done) {
            done++;
            // A list handed in by the caller (`files`) keeps its entries; only one the user put
            // together shrinks, which leaves the undone sheets for another try.
            if (!data.group && !data.files) {
                int index = items[i].index;
                data.sheets.removeAt(index);
                // Removing an entry moves the later ones up by one, so the remaining items are
                // corrected. With indexes 2, 0, 1 after sorting, removing 2 changes nothing, and
                // removing 0 turns the last item's 1 into 0.
                for (size_t j = i + 1; j < items.size(); j++)
                    if (items[j].index > index)
                        items[j].index--;
            }
        }
        // The next sheet sees the number done before it, not its own position: after one done and
        // one failed sheet the value is still 1.
        setBatchInteger(run.gameSystem, "currentFile", done);
        if (outcome.stop)
            break;
    }
    return done;
}

const char* filterDisplayName(MultipleSheetsDlg& data)
{
    return findFileName(data.filterName) ? findFileName(data.filterName) : "";
}

void startRunning(MultipleSheetsDlg& data)
{
    // A cancel left over from an earlier run would end this one before its first sheet. `running`
    // has to be set before the update, which greys out the controls because of it.
    data.cancelRequested = false;
    data.running = true;
    updateMultipleSheetsControls(data);
}

void stopRunning(MultipleSheetsDlg& data)
{
    // `cancelRequested` is left as it is, since the callers still read it to decide on the closing
    // note.
    data.running = false;
    updateMultipleSheetsControls(data);
}

}   // namespace

void sortMultipleSheetItems(std::vector<MultipleSheetItem>& items, bool descending)
{
    std::stable_sort(items.begin(), items.end(), [descending](const MultipleSheetItem& a, const MultipleSheetItem& b) {
        int order = compareValues(a.sortValue, b.sortValue);
        // Descending swaps the test instead of reversing the result, so equal items keep their
        // list order both ways. Both tests are strict, as stable_sort requires.
        return descending ? order > 0 : order < 0;
    });
}

std::string askFilteredTextName(HWND owner, int saveType, const char* initialFolder, const char* name)
{
    // Pairs of a caption and its patterns, each ended by a NUL; the last written NUL and the
    // literal's own terminator form the double NUL that ends the list.
    static const char filter[] =
        "Text Files\0*.txt;*.rtf;*.html;*.htm\0RTF Files\0*.rtf\0HTML Files\0*.html;*.htm\0Data Sheets\0*.mds\0All "
        "Files\0*.*\0";
    char file[260] = "";
    if (name)
        snprintf(file, sizeof file, "%s", name);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Save Filtered Text As";
    ofn.lpstrInitialDir = initialFolder && *initialFolder ? initialFolder : nullptr;
    ofn.lpstrDefExt = saveType == 2 ? "html" : saveType == 3 ? "rtf" : saveType == 4 ? "mds" : "txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
    appState.currentHelpContext = 187;
    DWORD error = 0;
    // A zero error means that the user cancelled, which needs no message; both cases return an
    // empty name.
    if (!showSaveFileDialog(&ofn, &error)) {
        if (error)
            showMessage("Can't get file names (error %ld)", (long)error);
        return std::string();
    }
    if (ofn.nFileOffset > 260) {
        showMessage("Illegal file name.");
        return std::string();
    }
    return file;
}

bool runMultipleSheets(MultipleSheetsDlg& data)
{
    RunFilter run;
    // Template printing needs no filter, so `run` stays unloaded and its game system null.
    if (data.mode != MULTI_PRINT_TEMPLATE && !loadSelectedFilter(data, run))
        return false;
    // Kept because the template case below overwrites the preference; it is put back after the
    // loop.
    data.savedAskForFilters = appPreferences.askForFilters;
    data.samePage = false;

    RunOutput output;
    std::string previousDirectory = currentDirectory();
    bool changedDirectory = false;
    switch (data.mode) {
    case MULTI_SINGLE_FILE: {
        std::string name = controlText(data.dlg, IDC_MULTI_FILE_NAME);
        if (name.empty()) {
            showMessage("You must specify the name of the output file.");
            return false;
        }
        // The output is opened before the first sheet is read, so a bad name ends the run with no
        // sheet processed.
        if (!openSingleOutput(data, output, name, checked(data.dlg, IDC_MULTI_APPEND)))
            return false;
        std::string directory;
        extractDirectory(output.target.c_str(), directory);
        if (!directory.empty())
            changedDirectory = SetCurrentDirectoryA(directory.c_str()) != 0;
        break;
    }
    case MULTI_ONE_FILE_PER_SHEET:
        if (!*data.extension) {
            showMessage("You must specify an extension.");
            return false;
        }
        break;
    case MULTI_PRINT_TEMPLATE: appPreferences.askForFilters = checked(data.dlg, IDC_MULTI_ASK_TEMPLATE) ? 1 : 0; break;
    case MULTI_PRINT_FILTER:
        // enterTempFolder supplies the directory to go back to, replacing the one read above.
        previousDirectory = enterTempFolder();
        changedDirectory = true;
        // Either the checkbox or the filter itself can ask for shared pages.
        data.samePage = checked(data.dlg, IDC_MULTI_SAME_PAGE) || run.filter.samePage;
        break;
    default:
        previousDirectory = enterTempFolder();
        changedDirectory = true;
        break;
    }

    startRunning(data);
    setFilterFileVars(run.gameSystem, data.mode == MULTI_SINGLE_FILE ? output.target.c_str() : nullptr);
    HCURSOR cursor = showBusyCursor(1);
    std::vector<MultipleSheetItem> items;
    // Sorting happens in here, so the FileName variables set next follow the run order.
    buildItems(data, run.loaded ? &run.filter : nullptr, items);
    setBatchFiles(run.gameSystem, items);
    int listed = (int)items.size();

    // One pointer serves all separate prints and is deleted once after the loop; if it is still
    // null, the delete does nothing.
    PrintJob* job = nullptr;
    int done = processItems(data, items, run, output, &job, nullptr);
    delete job;
    setStatus(data, "");
    if (cursor)
        showBusyCursor(0);
    setBatchInteger(run.gameSystem, "currentFile", 0);
    appPreferences.askForFilters = data.savedAskForFilters;

    // Delivery does not depend on how the loop ended: sheets gathered before a stop or a cancel
    // are still delivered.
    if (data.mode == MULTI_PRINT_FILTER && data.samePage)
        deliverToPrinter(data, run, output, filterDisplayName(data));
    else if (data.mode == MULTI_COPY)
        deliverToClipboard(data, run, output);
    else if (data.mode == MULTI_SINGLE_FILE)
        deliverToFile(output);
    freeItems(items);

    // The controls come back before the note below is shown.
    stopRunning(data);
    if (changedDirectory)
        SetCurrentDirectoryA(previousDirectory.c_str());
    // After a cancel the user knows that sheets are left over, so the note is for skipped and
    // failed ones only.
    if (!data.cancelRequested && done < listed)
        showMessageBox(data.dlg, "Note", MB_OK | MB_ICONINFORMATION, "%s", "Some character sheets were not processed.");
    // With Append checked, another run to the same name adds to the file unless the user clears
    // the box.
    CheckDlgButton(data.dlg, IDC_MULTI_APPEND, BST_CHECKED);
    SetFocus(GetDlgItem(data.dlg, IDC_MULTI_SELECT));
    return true;
}

bool runGroupFilter(MultipleSheetsDlg& data)
{
    // Checked first so that the save dialog does not appear when there is no filter to run.
    if (SendDlgItemMessageA(data.dlg, IDC_MULTI_FILTERS, LB_GETCURSEL, 0, 0) == LB_ERR)
        return false;
    RunOutput output;
    std::string previousDirectory = currentDirectory();
    bool changedDirectory = false;
    if (data.mode == MULTI_SINGLE_FILE) {
        std::string name = askFilteredTextName(data.dlg, data.saveType, data.initialFolder.c_str(),
                                               data.defaultName.empty() ? nullptr : data.defaultName.c_str());
        // The text replaces the file instead of being added to it; the save dialog has already
        // asked about overwriting.
        if (name.empty() || !openSingleOutput(data, output, name, false))
            return false;
        std::string directory;
        extractDirectory(output.target.c_str(), directory);
        if (!directory.empty())
            changedDirectory = SetCurrentDirectoryA(directory.c_str()) != 0;
    } else {
        previousDirectory = enterTempFolder();
        changedDirectory = true;
    }

    RunFilter run;
    bool ran = loadSelectedFilter(data, run);
    // A filter that fails to load skips the run but not the end of the function, where the
    // directory is restored.
    if (ran) {
        startRunning(data);
        HCURSOR cursor = showBusyCursor(1);
        std::vector<MultipleSheetItem> items;
        buildItems(data, &run.filter, items);
        setFilterFileVars(run.gameSystem, output.target.c_str());
        setBatchFiles(run.gameSystem, items);
        int listed = (int)items.size();
        int done = processItems(data, items, run, output, nullptr, nullptr);
        setStatus(data, "");
        if (cursor)
            showBusyCursor(0);
        setBatchInteger(run.gameSystem, "currentFile", 0);
        switch (data.mode) {
        case MULTI_SINGLE_FILE: deliverToFile(output); break;
        case MULTI_PRINT_FILTER: deliverToPrinter(data, run, output, filterDisplayName(data)); break;
        case MULTI_COPY: deliverToClipboard(data, run, output); break;
        // The dialog sends template printing elsewhere and ignores one file per sheet, so its
        // calls do not reach this case.
        default: showInternalError("multiple", __LINE__); break;
        }
        freeItems(items);
        stopRunning(data);
        if (!data.cancelRequested && done < listed)
            showMessageBox(data.dlg, "Note", MB_OK | MB_ICONINFORMATION, "%s",
                           "Some character sheets were not processed.");
    }
    if (changedDirectory)
        SetCurrentDirectoryA(previousDirectory.c_str());
    return ran;
}

bool runGroupTemplatePrint(MultipleSheetsDlg& data)
{
    HWND list = GetDlgItem(data.dlg, IDC_MULTI_FILTERS);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR)
        return false;
    // The first entry prints each sheet with its own template.
    std::string templateName;
    if (index > 0) {
        char name[MAX_PATH] = "";
        if (SendMessageA(list, LB_GETTEXTLEN, index, 0) < (LRESULT)sizeof name)
            SendMessageA(list, LB_GETTEXT, index, (LPARAM)name);
        templateName = name;
    }
    int saved = appPreferences.askForFilters;
    // Switched off for the length of the run and restored at the end, whatever the sheets came to.
    appPreferences.askForFilters = 0;
    startRunning(data);
    std::vector<MultipleSheetItem> items;
    buildItems(data, nullptr, items);
    // These two only fill processItems' parameters: template printing neither filters nor gathers,
    // and with a null game system no batch variables are set.
    RunFilter none;
    RunOutput output;
    PrintJob* job = nullptr;
    processItems(data, items, none, output, &job, templateName.empty() ? nullptr : templateName.c_str());
    delete job;
    setStatus(data, "");
    stopRunning(data);
    appPreferences.askForFilters = saved;
    return true;
}
