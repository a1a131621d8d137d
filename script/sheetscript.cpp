/*
 * Runs the script file a sheet names and leaves its variables and subroutines in the sheet. The
 * old state goes first; then the path is resolved, the header is read into a global memory block,
 * and its two game systems are compared with the sheet's. On a match the text runs in a new symbol
 * table owned by the sheet, and the run fills the subroutine list and the context through their
 * addresses. A failure drops both again, so no half-built state stays behind.
 */
#include "script/sheetscript.h"

#include <windows.h>

#include <memory>
#include <new>
#include <string>

#include "lang/symtab.h"
#include "model/filekinds.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"

namespace {

constexpr int headerBufferSize = 1024;

// The script's state in the sheet: its variables and the subroutines it defined. Both go
// together, so that no item script calls a subroutine whose variables are gone.
void dropScriptState(Sheet* sheet)
{
    // The test is needed: freeSubroutines takes a null list to mean the current one, so passing
    // null here would free the definitions of whichever script is running.
    if (sheet->scriptSubroutines)
        freeSubroutines(sheet->scriptSubroutines);
    sheet->scriptSubroutines = nullptr;
    freeSymbolTable(sheet->scriptContext);
    sheet->scriptContext = nullptr;
}

// The header's game systems against the sheet's; false after the message.
bool gameSystemsMatch(const Sheet* sheet, const FileInfo& info)
{
    const char* format = nullptr;
    const char* scriptSide = nullptr;
    // When both differ, the source system alone is reported.
    if (lstrcmpiA(info.gameSystem, sheet->gameSystemName) != 0) {
        format = "Source game system in script (%s) doesn't match original file (%s)";
        scriptSide = info.gameSystem;
    } else if (lstrcmpiA(info.secondGameSystem, sheet->gameSystemName) != 0) {
        format = "Destination game system in script (%s) doesn't match new file (%s)";
        scriptSide = info.secondGameSystem;
    }
    if (!format)
        return true;
    showMessageBox(appState.frameWindow, "Game System Mismatch", MB_OK | MB_ICONEXCLAMATION, format, scriptSide,
                   sheet->gameSystemName);
    return false;
}

}   // namespace

int loadSheetScript(Sheet* sheet)
{
    dropScriptState(sheet);
    if (!sheet->script || !*sheet->script)
        return 1;

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[headerBufferSize]);
    if (!buffer) {
        showOutOfMemory();
        return 0;
    }
    char path[MAX_PATH];
    findOnSearchPathBuf(sheet->gameSystem, sheet->script, path, sizeof path);
    std::string displayName;
    makeSourceRelativePath(path, displayName);

    // Header errors name the file as a run would.
    scriptPosition = ScriptPosition{};
    scriptPosition.file = displayName.c_str();
    FileInfo info;
    HGLOBAL block = nullptr;
    const char* start = readScriptHeader(path, &block, buffer.get(), headerBufferSize, &info, nullptr);
    // The line is saved before the reset below, so that the run counts on from the end of the
    // header.
    int firstLine = scriptPosition.line;
    scriptPosition = ScriptPosition{};

    int ok = 0;
    if (start && gameSystemsMatch(sheet, info)) {
        sheet->scriptContext = newSymbolTable();
        if (!sheet->scriptContext) {
            showMessage("Unable to create context for character sheet script.");
        } else {
            sheet->scriptContext->owner = sheet;
            const char* fullText = static_cast<const char*>(GlobalLock(block));
            ok = runMenuScript(sheet, displayName.c_str(), fullText, start, firstLine, &sheet->scriptSubroutines,
                               &sheet->scriptContext);
            GlobalUnlock(block);
        }
    }
    // Tested apart from `start`, so a block is also freed when the header or the game systems were
    // refused.
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    if (!ok)
        dropScriptState(sheet);
    return ok;
}
