/*
 * Carries the contents of one character sheet into a fresh copy of a template, either by running a
 * script or by copying the parts directly. Converting and generating open the template in a new
 * window and destroy that window on failure; updating works on sheets without windows and writes
 * the result to disk. In each case the old sheet is the source and the new one the target, and
 * small scope objects put back the cursor, the frame and the preferences on every return. The
 * choices of a conversion pass through the global convertInfo, which the template dialog also
 * fills. Progress, cancelling and quiet failures are shared with the script code through
 * scriptRun.
 */
#include "windows/conversion/sheetconversion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "model/charlist.h"
#include "model/charsheetfile.h"
#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "script/sheetcopy.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/charsheetwindow.h"

// Keeps its values between conversions, so the dialog can offer the last template, script and game
// system again. A caller's own ConvertInfo overwrites all of it.
ConvertInfo convertInfo = {};

namespace {

// A movable copy of a global block of any size; null for none or no memory.
HGLOBAL copyGlobalBlock(HGLOBAL block)
{
    if (!block)
        return nullptr;
    SIZE_T size = GlobalSize(block);
    // An empty block still gets one byte, because a movable block of size zero is allocated as
    // discarded. The caller can then take null for a failure whenever the source was not null.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!copy)
        return nullptr;
    void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (from && to && size)
        memcpy(to, from, size);
    if (to)
        GlobalUnlock(copy);
    if (from)
        GlobalUnlock(block);
    return copy;
}

// The notes and rich-text details of the old sheet become the new sheet's.
bool duplicateNotes(Sheet* newSheet, const Sheet* oldSheet)
{
    HGLOBAL notes = copyGlobalBlock(oldSheet->notes);
    HGLOBAL details = copyGlobalBlock(oldSheet->details);
    // Both copies are made before the new sheet is touched, so a failure leaves its own notes and
    // details in place. Null for a block the old sheet does not have is no failure.
    if ((oldSheet->notes && !notes) || (oldSheet->details && !details)) {
        if (notes)
            GlobalFree(notes);
        if (details)
            GlobalFree(details);
        showOutOfMemory();
        return false;
    }
    if (newSheet->notes)
        GlobalFree(newSheet->notes);
    if (newSheet->details)
        GlobalFree(newSheet->details);
    // The new sheet owns the copies from here on. Where the old sheet had none, the template's
    // block is gone and the field becomes null.
    newSheet->notes = notes;
    newSheet->details = details;
    return true;
}

// A sheet that is loaded as a data sheet must be unloaded before it is carried over;
// true when it is not loaded or the user let it be unloaded.
bool unloadIfDataSheet(HWND owner, const char* fileName, const char* verb)
{
    GameSystem* gs = nullptr;
    if (!fileName || !*fileName || !findLoadedDataSheet(fileName, &gs))
        return true;
    int answer = showMessageBox(owner, "Unload Items", MB_YESNOCANCEL | MB_ICONQUESTION,
                                "The character sheet %s is loaded as a data sheet. To %s it, all items in it must be "
                                "first unloaded. Do you wish to unload the items?",
                                fileName, verb);
    // No and Cancel are alike here: both refuse, and the caller gives up its whole operation.
    if (answer != IDYES)
        return false;
    unloadDataSheet(gs ? gs->name : "", fileName);
    return true;
}

// Null counts as an empty string, so null and "" are equal.
bool sameNoCase(const char* a, const char* b) { return _stricmp(a ? a : "", b ? b : "") == 0; }

// Frame disabled and busy cursor on for the time of a run, undone on every path.
class BusyFrame {
public:
    BusyFrame()
    {
        setWaitCursor(1);
        if (appState.frameWindow)
            EnableWindow(appState.frameWindow, FALSE);
    }
    ~BusyFrame()
    {
        if (appState.frameWindow)
            EnableWindow(appState.frameWindow, TRUE);
        setWaitCursor(0);
    }
    // A copy would enable the frame and reset the cursor a second time when it is destroyed, so
    // copying is forbidden.
    BusyFrame(const BusyFrame&) = delete;
    BusyFrame& operator=(const BusyFrame&) = delete;
};

INT_PTR CALLBACK conversionProgressDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // Cleared while the window is being created, before the script starts, so a cancel from an
        // earlier run cannot stop this one.
        scriptRun.userCanceled = false;
        centerOverFrame(dlg);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // The running script stops at its next statement.
            scriptRun.userCanceled = true;
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// The modeless progress window over the new sheet's window; destroyed with the object.
class ProgressWindow {
public:
    ProgressWindow(const char* templateName, HWND owner)
        : window_(CreateDialogParamA(appInstance(), templateName, owner, conversionProgressDlgProc, 0))
    {
        if (window_)
            ShowWindow(window_, SW_SHOW);
    }
    ~ProgressWindow()
    {
        // The window is checked again because it may already have been destroyed together with its
        // owner.
        if (window_ && IsWindow(window_))
            DestroyWindow(window_);
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    HWND window_;
};

void destroySheetWindow(HWND window)
{
    // A child of an MDI client is closed by asking the client, which keeps track of its children.
    // Callers do not touch the new sheet after this.
    if (appState.mdiClient && IsWindow(window))
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
}

// A template named relative to the source directory, or by its full path.
std::string templateFullPath(const char* name)
{
    // A drive letter or a leading slash of either kind makes a name absolute: "C:\t\a.cst" and
    // "\\server\a.cst" stay as they are, while "t\a.cst" is joined to the source directory. The
    // second character is read only when the first is not the closing null.
    const bool absolute = (name[0] && name[1] == ':') || name[0] == '\\' || name[0] == '/';
    return absolute ? std::string(name) : joinPath(sourceDirectory, name);
}

// A new untitled window of the template, read with level warnings off; null after a
// message ("Can't open character sheet %s." with the name when it cannot be opened).
HWND openTemplateWindow(const char* templateName)
{
    std::string path = templateFullPath(templateName);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, templateName);
        return nullptr;
    }
    std::string title;
    makeUntitledName(title);
    const int savedWarnings = levelWarningsOn;
    // The old value is saved and put back rather than set to 1, so warnings that were already off
    // stay off.
    levelWarningsOn = 0;
    HWND window = createCharsheetWindow(file, title.c_str(), path.c_str(), true, KIND_CHARSHEET);
    levelWarningsOn = savedWarnings;
    // The window gets the handle only for the time of its creation; the file is closed here
    // whether or not a window came back.
    CloseHandle(file);
    return window;
}

// The parts are copied in this order and the first failure stops the rest, so the new sheet may be
// half filled when 0 is returned; callers discard it then.
int copyWithoutScript(Sheet* newSheet, Sheet* oldSheet)
{
    return copySheetInfo(newSheet, oldSheet) && copyDefines(newSheet, oldSheet) && copyDialogs(newSheet, oldSheet) &&
           copyLists(newSheet, oldSheet);
}

// The old sheet is carried into the new one; the const-cost flag follows the old sheet
// within one game system and stays the template's across game systems.
class ConstCostFlag {
public:
    // Remembers the template's flag and clears it for the time of the copy. There is no destructor
    // to put it back, so settle has to be called once the copying is done.
    explicit ConstCostFlag(Sheet* newSheet) : sheet_(newSheet), saved_(newSheet->flags2 & SHEET2_CONSTCOST)
    {
        newSheet->flags2 &= ~SHEET2_CONSTCOST;
    }
    void settle(const Sheet* oldSheet, bool sameSystem)
    {
        // With the flag set in the template and clear in the old sheet, the result is clear within
        // one game system and set across two.
        DWORD value = sameSystem ? (oldSheet->flags2 & SHEET2_CONSTCOST) : saved_;
        sheet_->flags2 = (sheet_->flags2 & ~SHEET2_CONSTCOST) | value;
    }

private:
    Sheet* sheet_;
    DWORD saved_;
};

// Sheets are allocated with calloc, so a holder must release them through freeSheet and not with
// delete.
struct SheetDeleter {
    void operator()(Sheet* sheet) const { freeSheet(sheet); }
};
using SheetHolder = std::unique_ptr<Sheet, SheetDeleter>;

// Backups are made for the time of an update, whatever the preference says.
class BackupsOn {
public:
    // The destructor restores the preference on each of the many returns of an update.
    BackupsOn() : saved_(appPreferences.makeBackups) { appPreferences.makeBackups = 1; }
    ~BackupsOn() { appPreferences.makeBackups = saved_; }
    BackupsOn(const BackupsOn&) = delete;
    BackupsOn& operator=(const BackupsOn&) = delete;

private:
    int saved_;
};

}   // namespace

// Gives the new sheet the data sheets of the old one that it lacks, but only those loaded at this
// moment at the new sheet's level. If the old sheet lists A and B, the new one lists A, and B is
// loaded at the level of the new sheet, only B is added. Across game systems nothing is loaded and
// that counts as success.
int loadDataSheetsForCopy(Sheet* oldSheet, Sheet* newSheet)
{
    if (!sameNoCase(oldSheet->gameSystemName, newSheet->gameSystemName))
        return 1;
    for (const DataFileEntry* e = oldSheet->dataFiles; e; e = e->next) {
        bool listed = false;
        for (const DataFileEntry* n = newSheet->dataFiles; n && !listed; n = n->next)
            listed = sameNoCase(n->fileName, e->fileName);
        GameSystem* gs = nullptr;
        const DataFileEntry* loaded = findLoadedDataSheet(e->fileName, &gs);
        if (listed || !loaded || loaded->level != newSheet->level)
            continue;
        if (!loadDataSheetByName(newSheet, newSheet->gameSystem, e->fileName, 1))
            return 0;
    }
    return 1;
}

// Returns the sheet of the new window, or null when the user backed out or a step failed. With a
// null info the dialog asks for template and script; otherwise the given values are used without
// asking.
Sheet* convertCharsheet(Sheet* sheet, const ConvertInfo* info)
{
    HWND owner = sheet->window ? sheet->window : appState.frameWindow;
    if (info) {
        convertInfo = *info;
    } else {
        // The sheet's own template is only the first suggestion; once a template is stored, the
        // last choice is offered instead.
        if (!convertInfo.templateName[0])
            copyBounded(convertInfo.templateName, sheet->templateName, sizeof convertInfo.templateName);
        convertInfo.sheet = sheet;
        copyBounded(convertInfo.gameSystem, sheet->gameSystemName, sizeof convertInfo.gameSystem);
        if (!runConvertTemplateDialog(owner, sheet))
            return nullptr;
    }
    convertInfo.sheet = sheet;
    // Done before the template is opened, so a refusal leaves no window to remove.
    if (!unloadIfDataSheet(owner, sheet->name, "convert"))
        return nullptr;
    HWND window = openTemplateWindow(convertInfo.templateName);
    Sheet* newSheet = window ? getWindowSheet(window) : nullptr;
    if (!newSheet)
        return nullptr;
    // The counter takes the higher of the two, so a template at 12 and a sheet at 40 give 40, and
    // it never starts below a number either sheet has reached.
    newSheet->nextAutoId = std::max(newSheet->nextAutoId, sheet->nextAutoId);
    // Has to come before any copying, as the flag must be off while values are carried over.
    ConstCostFlag constCost(newSheet);
    const bool sameSystem = sameNoCase(sheet->gameSystemName, newSheet->gameSystemName);
    const bool withScript = convertInfo.scriptName[0] != '\0';
    // Direct copying is allowed only within one game system; across two, a script must do the
    // translation.
    if (!sameSystem && !withScript) {
        showMessage("Conversion from one game system to another requires selection of conversion script.");
        destroySheetWindow(window);
        return nullptr;
    }
    if (!duplicateNotes(newSheet, sheet)) {
        destroySheetWindow(window);
        return nullptr;
    }
    int ok = 0;
    // A quiet mark left by an earlier run would suppress the error message at the end, so it is
    // reset first.
    scriptRun.scriptQuiet = false;
    {
        // Objects are destroyed in reverse order, so the frame is enabled again before the
        // progress window goes, and both are done before any message below appears.
        ProgressWindow progress("ConversionProgress", window);
        BusyFrame busy;
        if (withScript) {
            ok = sameSystem && sameNoCase(sheet->sheetType, newSheet->sheetType)
                     ? copySheetInfo(newSheet, sheet)
                     : loadDataSheetsForCopy(sheet, newSheet);
            if (ok) {
                // The mark is set for the script run alone and taken off again whether or not the
                // run succeeds.
                scriptRun.convertingCharacter = 1;
                ok = runConvertScript(sheet, newSheet, convertInfo.scriptName, 1, nullptr, 0);
                scriptRun.convertingCharacter = 0;
            }
            if (ok)
                copyWindowLayout(newSheet, sheet);
        } else {
            ok = copyWithoutScript(newSheet, sheet);
        }
        // The window was opened as a plain character sheet; the kind of the source replaces that,
        // so a converted template stays a template.
        newSheet->kind = sheet->kind;
        constCost.settle(sheet, sameSystem);
    }
    if (ok) {
        // The result exists only in memory, so it is marked as changed.
        markSheetModified(newSheet, 1);
        return newSheet;
    }
    destroySheetWindow(window);
    if (!scriptRun.scriptQuiet)
        showMessage("Error copying values into new character sheet.");
    return nullptr;
}

// Works like a conversion with a script, but template and script come from the sheet itself and
// convertInfo is left alone. Notes, window layout and the const-cost flag are not carried over.
Sheet* generateCharsheet(Sheet* sheet)
{
    if (!sheet->chargenTemplate[0] || !sheet->chargenScript[0]) {
        showMessage(
            "Chargen template and script must be set in character sheet info before character generation can "
            "be done.");
        return nullptr;
    }
    char path[MAX_PATH] = "";
    // The search path of the sheet's game system is used here, and the path found is what gets
    // opened.
    if (!findOnSearchPathBuf(sheet->gameSystem, sheet->chargenTemplate, path, sizeof path)) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, sheet->chargenTemplate);
        return nullptr;
    }
    HWND window = openTemplateWindow(path);
    Sheet* newSheet = window ? getWindowSheet(window) : nullptr;
    if (!newSheet)
        return nullptr;
    int ok = 0;
    scriptRun.scriptQuiet = false;
    {
        ProgressWindow progress("GenerationProgress", window);
        BusyFrame busy;
        ok = runConvertScript(sheet, newSheet, sheet->chargenScript, 0, nullptr, 0);
    }
    if (ok) {
        markSheetModified(newSheet, 1);
        return newSheet;
    }
    destroySheetWindow(window);
    if (!scriptRun.scriptQuiet)
        showMessage("Error generating new character sheet.");
    return nullptr;
}

// Returns 1 when the file was written, and also when the user answers No to overwriting, in which
// case nothing is written. Cancel and every failure return 0. On a written result sheetPath
// receives the full path of the output, which may differ from the input.
int updateCharsheet(HWND owner, const char* destination, std::string& sheetPath, int* identical, bool compare,
                    const char* scriptPath, const char* templatePath)
{
    BackupsOn backups;
    // Starts as identical, and only the script run is given the pointer to change it; an update
    // without a script leaves it at 1.
    if (identical)
        *identical = 1;
    const char* fileName = findFileName(sheetPath.c_str());
    // Without a destination the output is the original path, so the update replaces the sheet in
    // place.
    std::string output = destination && *destination ? joinPath(destination, fileName ? fileName : sheetPath.c_str())
                                                     : sheetPath;
    if (!unloadIfDataSheet(owner, fileName, "update"))
        return 0;
    SheetHolder oldSheet(openSheetFile(owner, sheetPath.c_str()));
    if (!oldSheet)
        return 0;
    const bool hasTemplate = templatePath && *templatePath;
    const bool sameFile = sameNoCase(output.c_str(), sheetPath.c_str());
    // The question comes up only when the original would be replaced and the given template has
    // another file name than the sheet's own. Updating in place with the same template goes ahead
    // without asking.
    if (sameFile && hasTemplate && !sameNoCase(findFileName(templatePath), findFileName(oldSheet->templateName))) {
        int answer = showMessageBox(owner, "Overwrite Original?", MB_YESNOCANCEL | MB_ICONQUESTION,
                                    "This will overwrite the orginal character sheet, %s. Do you want to overwrite it?",
                                    sheetPath.c_str());
        if (answer == IDNO)
            return 1;
        if (answer != IDYES)
            return 0;
    }
    std::string templateFile;
    if (hasTemplate) {
        templateFile = templateFullPath(templatePath);
    } else {
        char found[MAX_PATH] = "";
        // A template that is not found leaves the path empty, which becomes an invalid handle
        // below and ends in the same message as a file that cannot be opened.
        if (findOnSearchPathBuf(oldSheet->gameSystem, oldSheet->templateName, found, sizeof found))
            templateFile = found;
    }
    HANDLE file = templateFile.empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileA(templateFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Cannot open template file %s", hasTemplate ? templatePath : oldSheet->templateName);
        return 0;
    }
    // The holder frees the half-built sheet on every return from here on.
    SheetHolder newSheet(static_cast<Sheet*>(calloc(1, sizeof(Sheet))));
    if (!newSheet) {
        CloseHandle(file);
        showOutOfMemory();
        return 0;
    }
    newSheet->tag = liveSheetTag;
    newSheet->kind = endsWithNoCase(output.c_str(), ".cst") ? KIND_TEMPLATE : KIND_CHARSHEET;
    newSheet->io.handle = file;
    const char* outputName = findFileName(output.c_str());
    copyBounded(newSheet->name, outputName ? outputName : output.c_str(), sizeof newSheet->name);
    copyBounded(newSheet->path, output.c_str(), sizeof newSheet->path);
    const int savedWarnings = levelWarningsOn;
    levelWarningsOn = 0;
    int read = readCharsheetFile(newSheet.get());
    levelWarningsOn = savedWarnings;
    // Taken off the sheet before the handle is closed, so the holder never frees a sheet with a
    // stale handle.
    newSheet->io.handle = nullptr;
    CloseHandle(file);
    if (!read)
        return 0;
    newSheet->flags |= SHEET_UNTITLED;
    if (newSheet->dialogCount < 1) {
        showMessageId(MB_ICONEXCLAMATION, IDS_NO_DIALOGS);
        return 0;
    }
    if (!duplicateNotes(newSheet.get(), oldSheet.get()))
        return 0;
    ConstCostFlag constCost(newSheet.get());
    const bool sameSystem = sameNoCase(oldSheet->gameSystemName, newSheet->gameSystemName);
    if (scriptPath && *scriptPath) {
        int ok = sameSystem && !sameNoCase(oldSheet->sheetType, newSheet->sheetType)
                     ? copySheetInfo(newSheet.get(), oldSheet.get())
                     : loadDataSheetsForCopy(oldSheet.get(), newSheet.get());
        if (ok) {
            scriptRun.convertingCharacter = 1;
            ok = runConvertScript(oldSheet.get(), newSheet.get(), scriptPath, 1, identical, 0);
            scriptRun.convertingCharacter = 0;
        }
        if (!ok)
            return 0;
        // A result that differs is written beside the original, which stays.
        if (compare && identical && !*identical && sameFile) {
            size_t dot = output.find_last_of('.');
            size_t slash = output.find_last_of("\\/");
            // A dot inside a folder name is no extension. "C:\s\hero.chr" becomes
            // "C:\s\hero_new.chr", and "C:\a.b\hero", whose last dot is before the last separator,
            // gets the suffix at its end.
            if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                dot = output.size();
            output.insert(dot, "_new");
        }
        copyWindowLayout(newSheet.get(), oldSheet.get());
    } else if (!copyWithoutScript(newSheet.get(), oldSheet.get())) {
        return 0;
    }
    // Must come before writing, or the file would be saved with the flag still cleared.
    constCost.settle(oldSheet.get(), sameSystem);
    char full[MAX_PATH] = "";
    if (!GetFullPathNameA(output.c_str(), sizeof full, full, nullptr))
        copyBounded(full, output.c_str(), sizeof full);
    if (!writeCharsheetTo(nullptr, newSheet.get(), full))
        return 0;
    // Changed only after a successful write, so a caller keeps its original path when anything
    // fails.
    sheetPath = full;
    return 1;
}

// Ranks the scripts in one pass and returns the index of the best. For a sheet of type A, level 3,
// and a template of type B, level 5, a script A to B with levels -1 and -1 at index 0 fills three
// lower ranks, but one with levels 3 and 5 at index 1 fills the top rank, so 1 is returned.
int chooseConversionScript(const std::vector<ScriptCandidate>& scripts, const std::string& sheetType, int sheetLevel,
                           const std::string& templateGameSystem, const std::string& templateSheetType,
                           int templateLevel, const std::string& remembered)
{
    auto same = [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; };
    // A script level of -1 fits any level; other values must match exactly.
    auto loose = [](int level, int wanted) { return level == -1 || level == wanted; };
    int exactBoth = -1, exactTypesLooseLevels = -1, exactTypes = -1, looseLevels = -1, fallback = -1;
    for (size_t i = 0; i < scripts.size(); i++) {
        const ScriptCandidate& s = scripts[i];
        // The target game system must always match. An empty sheet type in a script means any type
        // here, but does not count as an exact match in the ranks below.
        const bool qualifies = same(s.destinationGameSystem, templateGameSystem) &&
                               (s.sourceSheetType.empty() || same(s.sourceSheetType, sheetType)) &&
                               (s.destinationSheetType.empty() || same(s.destinationSheetType, templateSheetType));
        if (!qualifies)
            continue;
        const int n = static_cast<int>(i);
        const bool types = same(s.sourceSheetType, sheetType) && same(s.destinationSheetType, templateSheetType);
        const bool levels = s.sourceLevel == sheetLevel && s.destinationLevel == templateLevel;
        const bool levelsLoose = loose(s.sourceLevel, sheetLevel) && loose(s.destinationLevel, templateLevel);
        // The test for a negative index keeps the first match of a rank, so list order settles
        // ties.
        if (types && levels && exactBoth < 0)
            exactBoth = n;
        if (types && levelsLoose && exactTypesLooseLevels < 0)
            exactTypesLooseLevels = n;
        if (types && exactTypes < 0)
            exactTypes = n;
        if (levelsLoose && looseLevels < 0)
            looseLevels = n;
        // Unlike the ranks above, this one is overwritten, so the last qualifying script with a
        // level of 0 is kept.
        if (s.sourceLevel == 0 || s.destinationLevel == 0)
            fallback = n;
    }
    // The ranks are tried from strictest to loosest, and -1 marks one that no script reached.
    for (int choice : {exactBoth, exactTypesLooseLevels, exactTypes, looseLevels, fallback})
        if (choice >= 0)
            return choice;
    // Reached only when no rank was filled. The remembered name is compared, ignoring case, with
    // the start of each text, so "a.cnv" also finds "A.cnv v2".
    if (!remembered.empty())
        for (size_t i = 0; i < scripts.size(); i++)
            if (_strnicmp(scripts[i].name.c_str(), remembered.c_str(), remembered.size()) == 0)
                return static_cast<int>(i);
    // Also returned for an empty list, so a caller must check the count before using the index.
    return 0;
}
