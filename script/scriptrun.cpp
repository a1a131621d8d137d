/*
 * Runs script text against character sheets, as item, menu or conversion scripts. An entry point
 * first refuses to start while another run is active. It then opens a RunScope, which resets the
 * shared state in scriptRun and undoes it at the end, and enters runStatements, which reads one
 * token at a time and hands it to executeStatement. A LoopHooks object lets each kind of run react
 * in its own way to `scriptmode` and `exec`. The current sheets, position and flags live in
 * globals, so setup and cleanup must keep their order.
 */
#include "script/scriptrun.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "items/listinsert.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "script/convertmarks.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/itemblocks.h"
#include "script/itemstack.h"
#include "script/scriptfile.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/numformat.h"
#include "services/windowutil.h"

// Everything starts as zero or null except autoconversion, which starts switched on.
ScriptRunState scriptRun = [] {
    ScriptRunState s{};
    s.autoconversion = true;
    return s;
}();
// While this is set, checkScriptCancel turns a cancel key into canceledValue and lets the script
// go on, instead of ending the run with an error.
HWND userProgressWindow = nullptr;
ScriptDebugger* openScriptDebugger = nullptr;

// Buffers -----------------------------------------------------------------------------------

namespace {
// Pool of buffers handed back by finished ScriptBuffer objects. Each entry is a malloc block of
// ScriptBuffer::capacity bytes, so one can serve the next request without a new allocation.
std::vector<char*> freeBuffers;
}

// Takes the most recently returned buffer from the pool, or allocates one if the pool is empty. A
// failed malloc leaves text_ null instead of throwing, so users must check get() before the first
// use, as both run bodies do.
ScriptBuffer::ScriptBuffer()
{
    if (!freeBuffers.empty()) {
        text_ = freeBuffers.back();
        freeBuffers.pop_back();
    } else {
        text_ = static_cast<char*>(malloc(capacity));
    }
    // A pooled buffer still holds its former text, so it is cut to an empty string before reuse.
    if (text_)
        text_[0] = '\0';
}

// Returns the buffer to the pool instead of freeing it. Growing the vector can throw, and an
// exception leaving a destructor ends the program, so in that case the block is simply freed.
ScriptBuffer::~ScriptBuffer()
{
    if (!text_)
        return;
    try {
        freeBuffers.push_back(text_);
    } catch (...) {
        free(text_);
    }
}

// Frees only the idle buffers in the pool. One still held by a live ScriptBuffer is not touched
// and joins the pool when its owner goes, so the run bodies declare their buffers after the
// RunScope that calls this.
void releaseScriptBuffers()
{
    for (char* b : freeBuffers)
        free(b);
    freeBuffers.clear();
    freeBuffers.shrink_to_fit();
}

// State and guards --------------------------------------------------------------------------

bool isScriptRunning() { return scriptRun.runCount > 0; }

namespace {

void showScriptInProgress()
{
    showMessageBox(GetActiveWindow(), "Script in Progress", MB_OK | MB_ICONSTOP, "%s",
                   "A script is already in progress.");
}

}   // namespace

// True means the close is refused and the user has already been told, so the caller has no message
// of its own to show.
bool refuseSheetCloseDuringScript(const Sheet*)
{
    // Any sheet: a running script may hold items and tables of sheets other than the two
    // it was started with (context blocks, item references). A run stopped in the
    // debugger counts too (a filter run is no script run of its own).
    if (!isScriptRunning() && !isDebuggerStopped())
        return false;
    showScriptInProgress();
    return true;
}

// Looks only at the run count, so unlike the sheet close check it does not refuse for a debugger
// stop outside a run.
bool refuseDataSheetChangeDuringScript()
{
    if (!isScriptRunning())
        return false;
    showScriptInProgress();
    return true;
}

// Errors and cancellation ---------------------------------------------------------------------

int reportScriptError(const char* format, ...)
{
    scriptErrorSerial++;
    scriptRun.scriptQuiet = true;
    // Both writes are bounded by this array. A 600-character message is cut to 511, which leaves
    // the position text a size of 1, just enough for the terminator; a long message therefore
    // loses its file and line rather than overrunning.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Position details are added only in script mode. The current item is preferred, then the last
    // item added, then file and line alone.
    if (scriptRun.scriptMode) {
        size_t n = strlen(text);
        const char* file = scriptPosition.file ? scriptPosition.file : "(None)";
        if (scriptPosition.item)
            snprintf(text + n, sizeof text - n, "\r\n\r\nFile: %s, line: %d\r\nCurrent Item: %s", file,
                     scriptPosition.line, scriptPosition.item->name ? scriptPosition.item->name : "");
        else if (scriptRun.lastItemAdded)
            snprintf(text + n, sizeof text - n, "\r\n\r\nFile: %s, line: %d\r\nLast Item Added: %s", file,
                     scriptPosition.line, scriptRun.lastItemAdded->name ? scriptRun.lastItemAdded->name : "");
        else
            snprintf(text + n, sizeof text - n, "\r\n\r\nFile: %s, line: %d", file, scriptPosition.line);
    }
    // With the debugger open the error goes to its trace and no box appears. The result is then
    // IDOK, the same as a user pressing OK.
    if (isDebuggerOpen()) {
        traceScriptLine(scriptPosition.file, scriptPosition.line, text);
        return IDOK;
    }
    HWND active = GetActiveWindow();
    int pressed = runMessageDlg(active, text, "Script Error", MB_OKCANCEL | MB_ICONSTOP);
    // The box takes the activation, so it is given back, but only if the window still exists:
    // messages handled while the box was up may have destroyed it.
    if (active && IsWindow(active))
        SetActiveWindow(active);
    return pressed;
}

namespace {
// Looking at the queue costs far more than a statement, so tight loops look at most
// once per interval; the first look of a run is at once.
constexpr DWORD kCancelLookInterval = 20;
DWORD lastCancelLook = 0;
// Set by each new RunScope, so that the time of a look made in an earlier run cannot delay the
// first look of the next one.
bool lookAtOnce = true;
}   // namespace

// Handles waiting window messages during a run and returns 1 only when the user has canceled the
// script. A return of 0 covers both an empty queue and a look skipped because the interval has not
// passed.
int checkScriptCancel()
{
    DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF8 to 0x00000010
    // it gives 24, which is past the interval of 20, so the queue is looked at.
    if (!lookAtOnce && now - lastCancelLook < kCancelLookInterval)
        return 0;
    lookAtOnce = false;
    lastCancelLook = now;
    MSG msg;
    // Bounded, so that a message that keeps coming back cannot hold the script.
    for (int looked = 0; looked < 200 && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); looked++) {
        // The message was only peeked at, so returning here leaves it in the queue. Quitting and
        // opening or creating sheets must not be carried out in the middle of a statement.
        if (msg.message == WM_QUIT || msg.message == frameOpenSheetRequest || msg.message == frameCreateSheetRequest)
            return 0;
        // The filter repeats the window and message just seen, so that this message is the one
        // removed and not an unrelated one.
        if (!PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE))
            return 0;
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            bool cancelKey = (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
                             (msg.wParam == VK_ESCAPE || msg.wParam == VK_CANCEL);
            // Other keyboard messages have already been removed and are dropped here without being
            // dispatched, so typing during a run does not reach the windows.
            if (!cancelKey)
                continue;
            if (userProgressWindow) {
                scriptRun.canceledValue = true;
                continue;
            }
            scriptRun.userCanceled = true;
            reportScriptError("Script canceled.");
            return 1;
        }
        DispatchMessageA(&msg);
    }
    return 0;
}

// The user progress window --------------------------------------------------------------------

void closeUserProgress()
{
    // The global is cleared before the window is destroyed, because DestroyWindow sends messages
    // synchronously and code reached from them must not find a handle that is going away.
    if (userProgressWindow) {
        HWND window = userProgressWindow;
        userProgressWindow = nullptr;
        DestroyWindow(window);
    }
}

// Runs ------------------------------------------------------------------------------------------

namespace {

// Must be asked before a RunScope is made, since its constructor raises the count that is tested
// here.
bool refuseSecondRun()
{
    if (scriptRun.runCount == 0)
        return false;
    showScriptInProgress();
    return true;
}

// Steps every run shares at its start and, in reverse, at its end.
class RunScope {
public:
    RunScope(Sheet* source, Sheet* destination)
    {
        if (scriptRun.runCount++ == 0)
            keepSpareVariableRecords(true);
        // The two calls take different callback types and so install two separate callbacks. Both
        // former values are kept and put back by the destructor in reverse order.
        previousDelete_ = setItemDeleteCallback(scriptItemDeleted);
        // Items the list code removes during the run reach the run's callback.
        previousListDelete_ = setItemDeleteCallback(forwardItemDeleted);
        // Flags left by the previous run are cleared here. scriptMode is not among them, because
        // runCharsheetScript sets it before the scope exists and the run must still see it.
        scriptRun.userCanceled = false;
        scriptRun.canceledValue = false;
        scriptRun.scriptQuiet = false;
        scriptRun.exitRequested = false;
        scriptRun.execPending = false;
        scriptRun.returnRequested = false;
        scriptRun.sourceSheet = source;
        scriptRun.destinationSheet = destination;
        lookAtOnce = true;
        showBusyCursor(1);
    }
    ~RunScope()
    {
        showBusyCursor(0);
        scriptRun.scriptMode = false;
        // For conversion runs this block holds the text that the statements were read from, so it
        // can go only now that the loop has ended. The handle is cleared so that the next run does
        // not free it again.
        if (scriptRun.scriptText) {
            GlobalUnlock(scriptRun.scriptText);
            GlobalFree(scriptRun.scriptText);
            scriptRun.scriptText = nullptr;
        }
        freeValue(scriptRun.returnValue);
        scriptRun.returnValue = ExprValue{};
        scriptRun.returnRequested = false;
        scriptRun.execPending = false;
        // The file name and the text belonged to the run.
        scriptPosition = ScriptPosition{};
        lastTokenPosition = ScriptPosition{};
        scriptRun.lastItemAdded = nullptr;
        scriptRun.destinationList = nullptr;
        scriptRun.destinationListBox = nullptr;
        scriptRun.destinationSublist = nullptr;
        scriptRun.currentItemReadOnly = false;
        scriptRun.foreachItem = nullptr;
        scriptRun.foreachNextItem = nullptr;
        scriptRun.sourceSheet = nullptr;
        scriptRun.destinationSheet = nullptr;
        setItemDeleteCallback(previousListDelete_);
        setItemDeleteCallback(previousDelete_);
        scriptRun.runCount--;
        // Caches, retired texts and pooled buffers are shared by all runs in progress, so only the
        // end of the outermost one may drop them.
        if (scriptRun.runCount == 0) {
            // What was kept of the texts run goes with them.
            cachedText = CachedText{};
            dropStatementCache();
            releaseRetiredScriptTexts();
            releaseScriptBuffers();
            releaseLocalTables();
            keepSpareVariableRecords(false);
        }
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    static void forwardItemDeleted(Item* item) { notifyItemDeleted(item); }
    ScriptItemDeleteCallback previousDelete_;
    ItemDeleteCallback previousListDelete_;
};

// What the statement loop does with `scriptmode` at the outermost level, and with the
// table replaced by the first `exec`.
struct LoopHooks {
    virtual ~LoopHooks() = default;
    virtual void onScriptMode() {}
    // By default an `exec` keeps the current table, so in a conversion run the executed script
    // shares the variables of the script that started it. Returning false ends the run as failed.
    virtual bool onExec(SymbolTable*& table)
    {
        (void)table;
        return true;
    }
};

// Reads and runs statements until the end of the text or a stop; true for success.
bool runStatements(SymbolTable*& table, Sheet*& source, Sheet*& destination, const char* pos, char* buffer,
                   int capacity, LoopHooks& hooks)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return false;
        // Handled here and not passed to executeStatement, because its effect depends on the kind
        // of run: it changes a conversion, while sheet scripts ignore it.
        if (code == CMD_SCRIPTMODE) {
            hooks.onScriptMode();
            continue;
        }
        const char* next = executeStatement(table, source, destination, pos, buffer, capacity, code);
        if (next) {
            if (code == TOKEN_END_OF_TEXT)
                return true;
            pos = next;
            continue;
        }
        // A null position has three meanings, and their order matters: a requested exit is a
        // success, a pending `exec` continues with new text, and anything else is a failure.
        if (scriptRun.exitRequested)
            return true;
        if (!scriptRun.execPending)
            return false;
        scriptRun.execPending = false;
        if (!hooks.onExec(table))
            return false;
        if (code == TOKEN_END_OF_TEXT)
            return true;
        // After an `exec` reading continues at the text set in scriptPosition, not behind the
        // statement that asked for it.
        pos = scriptPosition.text;
    }
}

// Returns `missing` for a null table, an unknown name or a variable that is not a scalar. A script
// that never sets `canceled` thus counts as 0, and one that never sets `identical` as 1.
int readIntVariable(SymbolTable* table, const char* name, int missing)
{
    Variable* v = table ? findVariable(table, name) : nullptr;
    if (!v || v->kind != VAR_SCALAR)
        return missing;
    return valueToInt(v->value);
}

// The run of item, dialog-item and menu scripts: one sheet as source and destination,
// its own table that a first `exec` replaces.
class SheetScriptHooks : public LoopHooks {
public:
    SheetScriptHooks(Sheet* sheet, Subroutine** sheetList) : sheet_(sheet), sheetList_(sheetList) {}
    ~SheetScriptHooks() override { freeSymbolTable(execTable_); }
    bool onExec(SymbolTable*& table) override
    {
        // Only the first `exec` of a run makes a table; later ones go on using it. The sheet's own
        // table is left as it was at that point and is not freed here.
        if (execTable_)
            return true;
        execTable_ = newSymbolTable();
        if (!execTable_) {
            reportScriptError("Unable to create new context for exec.");
            return false;
        }
        execTable_->owner = sheet_;
        // The subroutines gathered so far go back to their owner before the executed script adds
        // its own, which are freed at the end of the run.
        table = execTable_;
        // The executed script starts with a list of its own.
        *sheetList_ = setCurrentSubroutines(nullptr);
        return true;
    }
    bool executed() const { return execTable_ != nullptr; }

private:
    Sheet* sheet_;
    Subroutine** sheetList_;
    SymbolTable* execTable_ = nullptr;
};

// The shared body of executeScriptText and runMenuScript.
int runSheetScript(Sheet* sheet, Item* item, const char* displayName, const char* fullText, const char* start,
                   int firstLine, Subroutine** list, SymbolTable** table, bool execute, int* canceled)
{
    const char* kind = execute ? "<execute>" : "<menu>";
    if (execute)
        clearPreferredDataSheets();
    // Declared before the buffers and hooks so that it is destroyed last: the table made by an
    // `exec` is freed and the buffers are back in the pool before the shared state is torn down.
    RunScope scope(sheet, sheet);
    scriptRun.scriptMode = true;
    scriptRun.autoconversion = true;
    // The list moves from its owner to the current run, and the owner's pointer is null meanwhile,
    // so that the two never hold it at once. Each way out below must hand it back or free what
    // replaced it.
    Subroutine* previous = setCurrentSubroutines(*list);
    *list = nullptr;
    int ok = 0;
    ScriptBuffer tokens;
    ScriptBuffer work;
    SheetScriptHooks hooks(sheet, list);
    if (!tokens.get() || !work.get()) {
        showOutOfMemory();
    } else if (!*table && !(*table = newSymbolTable())) {
        reportScriptError("Can't create script context");
    } else {
        // The table outlives the run through the caller's pointer, so a later run finds the
        // variables of earlier ones. The owner is filled in only if none is set.
        if (!(*table)->owner)
            (*table)->owner = sheet;
        scriptPosition.file = displayName;
        scriptPosition.line = firstLine;
        scriptPosition.text = start;
        scriptPosition.item = item;
        scriptPosition.option = nullptr;
        scriptRun.lastItemAdded = item;
        clearScriptOptionMarks(sheet);
        setDebugSource(displayName, fullText);
        // A local copy, since an `exec` replaces the table the loop works with and the caller's
        // pointer must keep naming the lasting one.
        SymbolTable* runTable = *table;
        int pushed = pushDebugFrame(kind, displayName, firstLine, runTable, runTable->localTable, sheet, sheet);
        Sheet* source = sheet;
        Sheet* destination = sheet;
        CachedText outer = enterCachedText(start, start + strlen(start));
        ok = runStatements(runTable, source, destination, start, tokens.get(), ScriptBuffer::capacity, hooks) ? 1 : 0;
        leaveCachedText(outer);
        if (pushed)
            popDebugFrame(nullptr);
        // Read from the lasting table, so a `canceled` set only in a table made by `exec` is not
        // seen. After a failed run the caller's value stays as it was.
        if (ok && canceled)
            *canceled = readIntVariable(*table, "canceled", 0);
    }
    if (execute)
        clearPreferredDataSheets();
    else
        closeUserProgress();
    // After an `exec` the owner already has its list back and the current one belongs to the
    // executed script, so it is freed. Otherwise the current list, with whatever the run added,
    // returns to the owner.
    if (hooks.executed()) {
        freeSubroutines(nullptr);
    } else {
        *list = setCurrentSubroutines(nullptr);
    }
    setCurrentSubroutines(previous);
    return ok;
}

// The conversion run: `scriptmode` makes the destination the source as well.
class ConvertHooks : public LoopHooks {
public:
    ConvertHooks(Sheet*& source, Sheet* destination, int& report)
        : source_(source), destination_(destination), report_(report)
    {
    }
    void onScriptMode() override
    {
        // Does nothing if script mode is already on, as in runs started by runCharsheetScript,
        // where source and destination are the same sheet anyway. Otherwise the destination
        // becomes the source and the report is switched off, since items of the sheet itself are
        // not leftovers of a conversion.
        if (scriptRun.scriptMode)
            return;
        scriptRun.scriptMode = true;
        source_ = destination_;
        report_ = 0;
    }

private:
    Sheet*& source_;
    Sheet* destination_;
    int& report_;
};

// Adds the items left over in the source's lists, and in the lists of its dialog fields, to the
// first list of the destination. Without any list there it only shows the count. False means that
// adding failed, which makes the whole conversion fail.
bool addUnconvertedReport(Sheet* source, Sheet* destination, int count)
{
    if (destination->listCount < 1) {
        showMessage("%d item(s) not converted.", count);
        return true;
    }
    SheetList* first = &destination->lists[0];
    for (int i = 0; i < source->listCount && i < maxSheetLists; i++)
        if (!addUnconvertedItems(source->lists[i].items, destination, first))
            return false;
    for (int d = 0; d < source->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = source->dialogs[d].items; field; field = field->next)
            if (field->kind == 13 && field->list && !addUnconvertedItems(field->list->items, destination, first))
                return false;
    showMessage("%d item(s) not converted. Added to %s list.", count, first->name);
    return true;
}

}   // namespace

int executeScriptText(Sheet* sheet, Item* item, const char* displayName, const char* fullText, const char* start,
                      int firstLine, int* canceled)
{
    // The result starts as canceled, so a refused or failed run reports 1. Only a successful run
    // replaces it, with the script's `canceled` variable or 0.
    int ignored = 0;
    int* out = canceled ? canceled : &ignored;
    *out = 1;
    if (refuseSecondRun())
        return 0;
    return runSheetScript(sheet, item, displayName, fullText, start, firstLine, &sheet->scriptSubroutines,
                          &sheet->scriptContext, true, out);
}

int runMenuScript(Sheet* sheet, const char* displayName, const char* fullText, const char* start, int firstLine,
                  Subroutine** subroutines, SymbolTable** table)
{
    if (refuseSecondRun())
        return 0;
    return runSheetScript(sheet, nullptr, displayName, fullText, start, firstLine, subroutines, table, false, nullptr);
}

int runConvertScript(Sheet* source, Sheet* destination, const char* scriptFile, int reportUnconverted, int* identical,
                     int isOnNew)
{
    if (refuseSecondRun())
        return 0;
    clearPreferredDataSheets();
    RunScope scope(source, destination);
    Subroutine* previous = setCurrentSubroutines(nullptr);
    int ok = 0;
    ScriptBuffer tokens;
    ScriptBuffer work;
    SymbolTable* table = nullptr;
    std::string fileName;
    if (!tokens.get() || !work.get()) {
        showOutOfMemory();
    } else if (!(table = newSymbolTable())) {
        reportScriptError("Can't create script context");
    } else {
        table->owner = destination;
        // Defined before the first statement so that the script can test it. If it cannot be
        // defined, the run goes on without it.
        Variable* onNew = defineVariable(table, "isOnNew", "0", nullptr, nullptr, nullptr);
        if (onNew)
            setVariableValue(table, onNew, makeIntegerValue(isOnNew));
        scriptPosition.line = 1;
        scriptPosition.item = nullptr;
        scriptPosition.option = nullptr;
        scriptRun.lastItemAdded = nullptr;
        char path[MAX_PATH];
        findOnSearchPathBuf(destination->gameSystem, scriptFile, path, sizeof path);
        FileInfo info;
        const char* start = readScriptHeader(path, &scriptRun.scriptText, tokens.get(), ScriptBuffer::capacity, &info,
                                             nullptr);
        // The header's first game system must match the source and its second the destination,
        // ignoring case. When one sheet plays both parts, both names must therefore be that
        // sheet's system. On a mismatch nothing is run.
        if (start && (lstrcmpiA(source->gameSystemName, info.gameSystem) != 0 ||
                      lstrcmpiA(destination->gameSystemName, info.secondGameSystem) != 0)) {
            reportScriptError(
                "You have attempted to convert this %s character sheet to %s using a %s to %s "
                "conversion script.\r\n\r\nMake sure you select a destination template that uses "
                "the %s game system, or select another conversion script.",
                source->gameSystemName, destination->gameSystemName, info.gameSystem, info.secondGameSystem,
                info.secondGameSystem);
            start = nullptr;
        }
        if (start) {
            // The marks must be in place before the first statement, because the count and the
            // report after the run are built on them.
            markUnconverted(source);
            makeSourceRelativePath(path, fileName);
            scriptPosition.file = fileName.c_str();
            int pushed = pushDebugFrame("<convert>", scriptPosition.file, scriptPosition.line, table, nullptr, source,
                                        destination);
            // Copies that the hooks and statements may redirect. After `scriptmode` runSource is
            // the destination, and report is 0, so the count below no longer leads to a report.
            Sheet* runSource = source;
            int report = reportUnconverted;
            ConvertHooks hooks(runSource, destination, report);
            Sheet* runDestination = destination;
            CachedText outer = enterCachedText(start, start + strlen(start));
            ok = runStatements(table, runSource, runDestination, start, tokens.get(), ScriptBuffer::capacity, hooks)
                     ? 1
                     : 0;
            leaveCachedText(outer);
            // `identical` is written only after a successful run; otherwise the caller's value
            // stays unchanged.
            if (ok) {
                if (identical)
                    *identical = readIntVariable(table, "identical", 1);
                int count = countUnconverted(runSource);
                if (report && count > 0 && !addUnconvertedReport(runSource, destination, count))
                    ok = 0;
            }
            if (pushed)
                popDebugFrame(nullptr);
        }
    }
    clearPreferredDataSheets();
    closeUserProgress();
    freeSymbolTable(table);
    freeSubroutines(nullptr);
    setCurrentSubroutines(previous);
    // The position points into the local fileName, so it is cleared before that string is
    // destroyed.
    scriptPosition.file = nullptr;
    return ok;
}

int runCharsheetScript(Sheet* sheet, const char* scriptFile, int isOnNew)
{
    // runConvertScript makes the same check, but it has to come first here: the lines below change
    // scriptMode and the position, which belong to a run in progress.
    if (refuseSecondRun())
        return 0;
    scriptRun.scriptMode = true;
    scriptRun.autoconversion = true;
    showBusyCursor(1);
    // checkScriptCancel dispatches messages during the run, so the frame is disabled to keep the
    // user from working in it meanwhile.
    if (appState.frameWindow)
        EnableWindow(appState.frameWindow, FALSE);
    scriptPosition.file = scriptFile;
    int ok = runConvertScript(sheet, sheet, scriptFile, 0, nullptr, isOnNew);
    if (appState.frameWindow) {
        EnableWindow(appState.frameWindow, TRUE);
        SetFocus(appState.frameWindow);
    }
    // scriptQuiet is reset when a run starts and not when it ends, so it still tells whether a
    // specific error was reported. The general message appears only if none was.
    if (!ok && !scriptRun.scriptQuiet)
        showMessage("Error running script.");
    scriptRun.scriptMode = false;
    showBusyCursor(0);
    return ok;
}
