/*
 * Reads a character sheet from its token stream into a Sheet and writes one back in the same
 * keyword format, as text or binary. A read checks the magic and the header word, runs a keyword
 * loop with an inner loop for each block kind, then settles the level, the menu order and the
 * computed values before the sheet is registered as open. A write emits the parts in a fixed order
 * that lets a read find what it needs first, such as the game system before the data files. The
 * block readers return 1 for success and 0 for failure, while token calls and writers return 0 for
 * success and a code otherwise. Code -8 means the user has already been told, so callers pass it
 * on without another message.
 */
#include "model/charsheetfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/datafileentry.h"
#include "model/deffile.h"
#include "model/hooks.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "model/listblocks.h"
#include "model/opensheets.h"
#include "model/ownedtext.h"
#include "model/searchpath.h"
#include "model/sheetdefines.h"
#include "model/tokenfile.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/settings.h"

// Nonzero lets readCharsheet warn when a sheet's level differs from the one known for its game
// system.
int levelWarningsOn = 1;

// Raised by readCharsheet only for the recomputation after the keywords are parsed, and lowered
// again on both the success and the failure path.
int sheetBeingRead = 0;

namespace {

// While this is null, a data file list only records file names in the sheet and loads nothing.
DataSheetLoader dataSheetLoader = nullptr;
// A number is taken once the header word is accepted, so a sheet that fails later still uses one
// up.
int nextSheetId = 1;

// Notes keep at most this many characters when read from a text file.
constexpr size_t maxNotesLength = 32001;
// Help contexts of the two level warnings.
constexpr DWORD levelLowerHelp = 120;
constexpr DWORD levelHigherHelp = 131;

// Scaling goes from the pixels per inch stored in the sheet to those of the screen, so pixinx and
// pixiny must be read before any place that uses them. The writer puts them ahead of the info
// block for this reason.
int readX(Sheet* sheet, short* value) { return readScaledShort(sheet, value, sheet->pixInX, screenPixelsPerInchX()); }
int readY(Sheet* sheet, short* value) { return readScaledShort(sheet, value, sheet->pixInY, screenPixelsPerInchY()); }

// A movable memory block holding the text and its terminator; none when out of memory.
HGLOBAL makeTextBlock(const char* text, size_t length)
{
    // The caller owns the returned block. The extra byte is for the terminator, so an empty text
    // still gets a block of one byte and is distinct from a failure.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
    if (!block)
        return nullptr;
    auto* p = static_cast<char*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(p, text, length);
    p[length] = 0;
    GlobalUnlock(block);
    return block;
}

// Takes over the block and frees the one it replaces, so a keyword repeated within the info block
// keeps the last text and leaks nothing.
void replaceBlock(HGLOBAL& slot, HGLOBAL block)
{
    if (slot)
        GlobalFree(slot);
    slot = block;
}

// A null value is defined as empty text. Null comes back when the definition fails or the kind is
// unknown, and readDefines reports that with the expression error text.
Variable* defineEntry(SymbolTable* table, const DefineValue* d)
{
    const char* value = d->value ? d->value : "";
    switch (d->kind) {
    case DEFINE_VAR: return defineVariable(table, d->name, value, nullptr, nullptr, nullptr);
    case DEFINE_FUNC: return defineFunction(table, d->name, value);
    case DEFINE_ARRAY: return defineArray(table, d->name, value);
    }
    return nullptr;
}

// Reading ------------------------------------------------------------------------------

// The `info` block: notes, details and the places of their windows.
int readSheetInfo(Sheet* sheet)
{
    char buffer[128];
    // Remembers the last token read, because the end of the file has no text of its own to show.
    // If the file stops right after notesopen, the next keyword is -1, this stays "notesopen", and
    // the message names that as the place of the error.
    std::string last = "info";
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == -8)
            return 0;
        if (kw != -1)
            last = sheetTokenText(kw, buffer);
        int r = 0;
        switch (kw) {
        case KW_end: return 1;
        case KW_notes: {
            HGLOBAL block = readNotesText(sheet);
            if (!block)
                r = -1;
            else
                replaceBlock(sheet->notes, block);
            break;
        }
        case KW_richtext: {
            HGLOBAL block = readRichText(sheet);
            if (!block)
                r = -1;
            else
                replaceBlock(sheet->details, block);
            break;
        }
        case KW_created: r = readSheetTextLimited(sheet, sheet->created, sizeof sheet->created); break;
        case KW_notesloc:
        case KW_rtloc: {
            // width, height, x, y in the file; x, y, width, height in the record.
            short* rect = kw == KW_notesloc ? sheet->notesRect : sheet->detailsRect;
            // The first failing read stops the chain. At equal resolutions "300 200 10 20" in the
            // file becomes {10, 20, 300, 200} in the record; widths scale like x and heights like
            // y.
            if (!(r = readX(sheet, &rect[2])) && !(r = readY(sheet, &rect[3])) && !(r = readX(sheet, &rect[0])))
                r = readY(sheet, &rect[1]);
            // The details place is followed directly by the start and end of the selection. Both
            // are read before either is stored, so a broken pair leaves the old selection intact.
            if (!r && kw == KW_rtloc) {
                long start = 0, end = 0;
                if (!(r = readSheetLong(sheet, &start)) && !(r = readSheetLong(sheet, &end))) {
                    sheet->detailsSelection[0] = (int)start;
                    sheet->detailsSelection[1] = (int)end;
                }
            }
            break;
        }
        // These keywords carry no value: being present sets the flag, and being absent leaves the
        // flag as it was before the block.
        case KW_constcost: sheet->flags2 |= SHEET2_CONSTCOST; break;
        case KW_runchargen: sheet->flags |= SHEET_RUNCHARGEN; break;
        case KW_notesopen: sheet->flags |= SHEET_NOTESOPEN; break;
        case KW_rtopen: sheet->flags |= SHEET_RTOPEN; break;
        default:
            // Also the end of the file: an information block cut short is no sheet.
            r = -1;
            break;
        }
        if (r) {
            if (r != -8)
                showMessage("Data file format error: %s", last.c_str());
            return 0;
        }
    }
}

// With `load` zero the names are still read, to get past the block's end, but dropped. Otherwise
// each goes to the loader, which needs the game system to be known already, or is recorded by its
// bare file name when there is no loader or game system.
int readDataFileList(Sheet* sheet, int load)
{
    char name[260];
    for (;;) {
        name[0] = 0;
        int kw = readSheetKeyword(sheet, name, sizeof name);
        if (kw == KW_end)
            return 1;
        if (kw == -8)
            return 0;
        if (kw == -1) {
            showMessage("%s", "Error reading data file list.");
            return 0;
        }
        // A file name may be spelled like a keyword and arrive as one, so the text is obtained
        // through the token rather than straight from the buffer.
        const char* text = sheetTokenText(kw, name);
        const char* fileName = findFileName(text);
        if (!load || !fileName || !*fileName)
            continue;
        if (dataSheetLoader && sheet->gameSystem) {
            // The loader gets the text as written in the file, path included. Its outcome is not
            // checked here, so a data sheet that does not load does not by itself end the read.
            dataSheetLoader(sheet, sheet->gameSystem, text);
        } else if (!recordDataFileName(sheet, fileName)) {
            showOutOfMemory();
            return 0;
        }
    }
}

int readAssocFiles(Sheet* sheet)
{
    char name[260];
    for (;;) {
        name[0] = 0;
        int kw = readSheetKeyword(sheet, name, sizeof name);
        if (kw == KW_end)
            return 1;
        if (kw == -8)
            return 0;
        if (kw == -1) {
            showMessage("%s", "Error reading associated file list.");
            return 0;
        }
        // The map is made on the first name, so an empty block leaves it null and the writer then
        // omits the block. A name listed twice is kept once. Running out of memory is turned into
        // a message here instead of leaving the reader as an exception.
        try {
            if (!sheet->assocFiles)
                sheet->assocFiles = new AssocFileMap;
            std::string text = sheetTokenText(kw, name);
            (*sheet->assocFiles)[text] = text;
        } catch (const std::bad_alloc&) {
            showOutOfMemory();
            return 0;
        }
    }
}

// The header keywords and blocks up to `end`. 1, or 0 after a reported error.
int readSheetKeywords(Sheet* sheet, int dataSheetId, int loadDataSheets)
{
    char buffer[128];
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        int r = 0;
        short n = 0;
        switch (kw) {
        // The end of the file counts as the end of the sheet at this level, whereas inside the
        // info, data file, associated file and define blocks it is an error.
        case KW_end:
        case -1: return 1;
        case -8:
            // The token layer has reported why the read stopped: what was read so far is
            // not the whole sheet and must not pass for it.
            return 0;
        case -6: showMessage("Keyword expected, found %s instead", buffer); return 0;
        case KW_gamesystem: {
            char name[24];
            if ((r = readSheetTextLimited(sheet, name, sizeof name)))
                break;
            // Registering comes before the lookup so that a game system not met before can be
            // found as well.
            registerGameSystemName(name);
            GameSystem* gs = findGameSystem(name, &gameSystems);
            if (!gs)
                return 0;
            sheet->gameSystem = gs;
            snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", name);
            break;
        }
        // These keywords share one read of a short value, and nothing is stored when that read
        // fails.
        case KW_level:
        case KW_rounding:
        case KW_maxAttempts:
        case KW_pixinx:
        case KW_pixiny:
        case KW_realsize:
        case KW_intsize:
        case KW_menupos:
            if ((r = readSheetShort(sheet, &n)))
                break;
            // The two number sizes are masked to 0 to 15: 8 stays 8, while 18 would become 2.
            if (kw == KW_level)
                sheet->level = n;
            else if (kw == KW_rounding)
                sheet->rounding = n;
            else if (kw == KW_maxAttempts)
                sheet->maxAttempts = n;
            else if (kw == KW_pixinx)
                sheet->pixInX = n;
            else if (kw == KW_pixiny)
                sheet->pixInY = n;
            else if (kw == KW_realsize)
                setSheetRealSize(sheet, n & 0xF);
            else if (kw == KW_intsize)
                setSheetIntSize(sheet, n & 0xF);
            break;
        case KW_version:
            if ((r = readSheetShort(sheet, &n)))
                break;
            // Only a newer version is refused. An older one is accepted, and the number is not
            // kept in the sheet.
            if (n > charsheetVersion) {
                showMessage("This character sheet (version %d) cannot be read by this version of the application (%d)",
                            n, charsheetVersion);
                return 0;
            }
            break;
        case KW_copyright: r = readSheetText(sheet, &sheet->copyright); break;
        case KW_totalcostformula: r = readSheetText(sheet, &sheet->totalCostFormula); break;
        case KW_description: r = readSheetText(sheet, &sheet->description); break;
        case KW_script: r = readSheetText(sheet, &sheet->script); break;
        case KW_shortcuts: r = readSheetText(sheet, &sheet->shortcuts); break;
        case KW_ruleset: r = readSheetText(sheet, &sheet->ruleSet); break;
        case KW_defile:
            if ((r = readSheetText(sheet, &sheet->definitionFile)))
                break;
            // The definition file is read as soon as its keyword is met, into the same symbol
            // table as the defines. The writer puts the define block before it, so the sheet's own
            // defines are in place by then.
            if (!isEmptyText(sheet->definitionFile) &&
                !readDefinitionFile(sheet, sheet->symbols, sheet->definitionFile))
                return 0;
            break;
        case KW_sheettype: r = readSheetTextLimited(sheet, sheet->sheetType, sizeof sheet->sheetType); break;
        case KW_filter: r = readSheetTextLimited(sheet, sheet->filter, sizeof sheet->filter); break;
        case KW_ptemplate: r = readSheetTextLimited(sheet, sheet->printTemplate, sizeof sheet->printTemplate); break;
        case KW_template: r = readSheetTextLimited(sheet, sheet->templateName, sizeof sheet->templateName); break;
        case KW_help: r = readSheetTextLimited(sheet, sheet->help, sizeof sheet->help); break;
        case KW_chargenScript:
            r = readSheetTextLimited(sheet, sheet->chargenScript, sizeof sheet->chargenScript);
            break;
        case KW_chargenTemplate:
            r = readSheetTextLimited(sheet, sheet->chargenTemplate, sizeof sheet->chargenTemplate);
            break;
        case KW_defext: r = readSheetTextLimited(sheet, sheet->defaultExtension, sizeof sheet->defaultExtension); break;
        case KW_autoid: {
            long id = 0;
            if (!(r = readSheetLong(sheet, &id)))
                sheet->nextAutoId = (int)id;
            break;
        }
        case KW_info:
            if (!readSheetInfo(sheet))
                return 0;
            break;
        case KW_datafile:
            if (!readDataFileList(sheet, loadDataSheets))
                return 0;
            break;
        case KW_assocfiles:
            if (!readAssocFiles(sheet))
                return 0;
            break;
        case KW_define:
            // Data sheet id 0 marks these defines as the sheet's own, which is what makes
            // writeDefines keep them in a template.
            if (!readDefines(sheet, sheet->symbols, 0, 1))
                return 0;
            break;
        case KW_list:
            // The limit is checked before the slot is taken. The count goes up before the list is
            // read, so a list that fails partway is still counted.
            if (sheet->listCount >= maxSheetLists) {
                showMessage("%s", "Too many lists.");
                return 0;
            }
            if (!readSheetList(sheet, &sheet->lists[sheet->listCount++], dataSheetId))
                return 0;
            break;
        case KW_dialog:
            if (!readSheetDialog(sheet))
                return 0;
            break;
        case KW_menuposition: {
            if ((r = readSheetShort(sheet, &n)))
                break;
            // The table holds 30 pairs; a count outside it cannot come from a sound file.
            if (n < 0 || n > maxMenuPositions) {
                showMessage("File inconsistency: %s", "menuposition");
                return 0;
            }
            // The count is followed by that many pairs of kind and index: "2 2 0 1 0" means two
            // entries, dialog 0 and then list 0. A count of 0 makes readCharsheet build the
            // default order.
            sheet->menuPositionCount = n;
            for (int i = 0; i < n && !r; i++)
                if (!(r = readSheetShort(sheet, &sheet->menuPositions[i][0])))
                    r = readSheetShort(sheet, &sheet->menuPositions[i][1]);
            break;
        }
        // A valid keyword that has no meaning at this level ends the read, so adding a keyword to
        // the writer needs a case here too.
        default: showMessage("File inconsistency: %s", sheetTokenText(kw, buffer)); return 0;
        }
        if (r) {
            // The value after a keyword could not be read.
            if (r != -8)
                showMessage("File inconsistency: %s", sheetTokenText(kw, buffer));
            return 0;
        }
    }
}

void warnAboutLevel(const Sheet* sheet, const GameSystem* gs)
{
    if (sheet->level < gs->level)
        showMessageIdHelp(MB_ICONEXCLAMATION, levelLowerHelp, IDS_SHEET_LEVEL_LOWER, sheet->level, gs->level);
    else if (sheet->level > gs->level)
        showMessageIdHelp(MB_ICONEXCLAMATION, levelHigherHelp, IDS_SHEET_LEVEL_HIGHER, sheet->level, gs->level);
}

// Dialogs first, a separator, then the lists.
void setDefaultMenuOrder(Sheet* sheet)
{
    // Each pair is a kind (2 dialog, 3 separator, 1 list) and a slot index. Two dialogs and one
    // list, all in use, give {2,0}, {2,1}, {3,0}, {1,0}. Unused slots are skipped without
    // renumbering the others, and entries beyond the table's size are left out.
    int n = 0;
    for (int i = 0; i < sheet->dialogCount && n < maxMenuPositions; i++)
        if (sheet->dialogs[i].flags & DIALOG_IN_USE) {
            sheet->menuPositions[n][0] = 2;
            sheet->menuPositions[n++][1] = (short)i;
        }
    if (n < maxMenuPositions) {
        sheet->menuPositions[n][0] = 3;
        sheet->menuPositions[n++][1] = 0;
    }
    for (int i = 0; i < sheet->listCount && n < maxMenuPositions; i++)
        if (sheet->lists[i].flags & LIST_IN_USE) {
            sheet->menuPositions[n][0] = 1;
            sheet->menuPositions[n++][1] = (short)i;
        }
    sheet->menuPositionCount = (short)n;
}

// Drops the symbol table and clears the pointer so that it cannot be freed twice. The rest of the
// partly read sheet is left to the caller. It returns the failure value, so a caller can return
// its result directly.
int failRead(Sheet* sheet)
{
    freeSymbolTable(sheet->symbols);
    sheet->symbols = nullptr;
    sheetBeingRead = 0;
    return 0;
}

// Writing ------------------------------------------------------------------------------

int writeFlag(Sheet* sheet, bool set, int keyword) { return set ? writeSheetKeyword(sheet, keyword) : 0; }

int writeKeywordLong(Sheet* sheet, int keyword, long value)
{
    int r = writeSheetKeyword(sheet, keyword);
    return r ? r : writeSheetLong(sheet, value);
}

// A keyword and its text, written even when the text is empty.
int writeKeywordAlways(Sheet* sheet, int keyword, const char* text)
{
    int r = writeSheetKeyword(sheet, keyword);
    return r ? r : writeSheetString(sheet, text ? text : "");
}

// The window rectangle: width, height, x, y.
int writeWindowPlace(Sheet* sheet, int keyword, const short* rect)
{
    int r = writeSheetKeyword(sheet, keyword);
    // This order mirrors the one readSheetInfo expects. After a failure the remaining turns do
    // nothing and the first error code is returned.
    for (int i : {2, 3, 0, 1})
        if (!r)
            r = writeSheetShort(sheet, rect[i]);
    return r;
}

int writeSheetInfo(Sheet* sheet, bool isTemplate)
{
    int r;
    // In these chains the first nonzero code stops the writing and becomes the result, so the
    // order of the calls is the order in the file.
    if ((r = writeSheetKeyword(sheet, KW_info)) || (r = writeSheetNewline(sheet)))
        return r;
    if (sheet->notes && ((r = writeKeywordText(sheet, KW_notes, sheet->notes)) || (r = writeSheetNewline(sheet))))
        return r;
    // A template keeps the size of the notes window but not its position. This changes the sheet
    // in memory as well, not just the file.
    if (isTemplate)
        sheet->notesRect[0] = sheet->notesRect[1] = -1;
    if ((r = writeWindowPlace(sheet, KW_notesloc, sheet->notesRect)) || (r = writeSheetNewline(sheet)))
        return r;
    if (sheet->details && ((r = writeSheetKeyword(sheet, KW_richtext)) ||
                           (r = writeSheetLongText(sheet, sheet->details)) || (r = writeSheetNewline(sheet))))
        return r;
    // The two selection numbers must come straight after the details place, because the reader
    // takes them as part of rtloc.
    if ((r = writeFlag(sheet, sheet->flags & SHEET_NOTESOPEN, KW_notesopen)) ||
        (r = writeFlag(sheet, sheet->flags & SHEET_RTOPEN, KW_rtopen)) ||
        (r = writeWindowPlace(sheet, KW_rtloc, sheet->detailsRect)) ||
        (r = writeSheetLong(sheet, sheet->detailsSelection[0])) ||
        (r = writeSheetLong(sheet, sheet->detailsSelection[1])) || (r = writeSheetNewline(sheet)))
        return r;
    if (!isTemplate && (r = writeKeywordAlways(sheet, KW_created, sheet->created)))
        return r;
    if ((r = writeFlag(sheet, sheet->flags2 & SHEET2_CONSTCOST, KW_constcost)) ||
        (r = writeFlag(sheet, sheet->flags & SHEET_RUNCHARGEN, KW_runchargen)) ||
        (r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    return 0;
}

// The file names of the loaded data sheets that gave the sheet any of its items.
bool recordItemDataSheets(Sheet* sheet)
{
    // Must run before the data file block is written, since it adds to the list that block is made
    // from. Items with data sheet ids 3, 3 and 5 record the files of sheets 3 and 5, and a loaded
    // sheet 4 is left out. False means that a name could not be recorded.
    GameSystem* gs = sheet->gameSystem;
    if (!gs || !gs->dataSheets)
        return true;
    DataSheetIdCollector collector;
    visitSheetItems(sheet, collector);
    for (const DataFileEntry* e = gs->dataSheets; e; e = e->next)
        if (collector.ids().count(e->dataSheetId) && !recordDataFileName(sheet, e->fileName))
            return false;
    return true;
}

// A template shown with at most one of its windows open keeps no window places.
void clearTemplatePlaces(Sheet* sheet)
{
    // With one dialog open and one list closed the count is 1, and both get position -1, because
    // the reset covers every window in use and not just the open one. With two open, all places
    // are kept. The sheet in memory changes too.
    int open = 0;
    for (int i = 0; i < sheet->dialogCount && i < maxSheetDialogs; i++)
        if ((sheet->dialogs[i].flags & DIALOG_IN_USE) && (sheet->dialogs[i].flags & DIALOG_OPEN))
            open++;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if ((sheet->lists[i].flags & LIST_IN_USE) && (sheet->lists[i].flags & LIST_OPEN))
            open++;
    if (open > 1)
        return;
    for (int i = 0; i < sheet->dialogCount && i < maxSheetDialogs; i++)
        if (sheet->dialogs[i].flags & DIALOG_IN_USE)
            sheet->dialogs[i].x = sheet->dialogs[i].y = -1;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (sheet->lists[i].flags & LIST_IN_USE)
            sheet->lists[i].location[0] = sheet->lists[i].location[1] = -1;
}

int writeCharsheetContents(Sheet* sheet)
{
    bool isTemplate = sheet->kind == FILE_TEMPLATE;
    // Templates are always written as text, so the flag has to go before the form is looked at
    // below.
    if (isTemplate)
        sheet->flags &= ~SHEET_BINARY;
    sheet->io.column = 0;
    sheet->io.position = 0;
    // Window places in memory are in this screen's pixels, having been scaled when read, so the
    // resolution stored with them must be this screen's and not the one from the old file.
    sheet->pixInX = (short)screenPixelsPerInchX();
    sheet->pixInY = (short)screenPixelsPerInchY();
    bool binary = isBinarySheet(sheet);
    int r;
    if (binary) {
        // The sizes are set before the first binary number goes out, and the same 8 and 2 are
        // written as keywords below for the reader. The magic number comes ahead of the header
        // word because readCharsheet checks for it first.
        setSheetRealSize(sheet, 8);
        setSheetIntSize(sheet, 2);
        if ((r = writeSheetLong(sheet, (long)binaryMagic)))
            return r;
    }
    if (isTemplate)
        clearTemplatePlaces(sheet);

    // The game system comes first among the keywords because loading the data files needs it.
    // Texts written with writeKeywordAlways appear even when empty.
    if ((r = writeSheetString(sheet, charsheetHeader)) || (r = writeSheetNewline(sheet)) ||
        (r = writeKeywordAlways(sheet, KW_gamesystem, sheet->gameSystemName)) ||
        (r = writeKeywordString(sheet, KW_description, sheet->description)) ||
        (r = writeKeywordAlways(sheet, KW_sheettype, sheet->sheetType)) ||
        (r = writeKeywordAlways(sheet, KW_help, sheet->help)) ||
        (r = writeKeywordString(sheet, KW_chargenScript, sheet->chargenScript)) ||
        (r = writeKeywordString(sheet, KW_chargenTemplate, sheet->chargenTemplate)) ||
        (r = writeKeywordString(sheet, KW_defext, sheet->defaultExtension)) ||
        (r = writeKeywordString(sheet, KW_ruleset, sheet->ruleSet)) || (r = writeSheetNewline(sheet)) ||
        (r = writeKeywordShort(sheet, KW_version, charsheetVersion)))
        return r;
    if (binary && ((r = writeKeywordShort(sheet, KW_realsize, 8)) || (r = writeKeywordShort(sheet, KW_intsize, 2))))
        return r;
    if ((r = writeKeywordShort(sheet, KW_level, sheet->level)) ||
        (r = writeKeywordShort(sheet, KW_maxAttempts, sheet->maxAttempts)) || (r = writeSheetNewline(sheet)) ||
        (r = writeKeywordString(sheet, KW_copyright, sheet->copyright)) ||
        (r = writeKeywordString(sheet, KW_totalcostformula, sheet->totalCostFormula)))
        return r;
    if ((sheet->pixInX || sheet->pixInY) && ((r = writeKeywordShort(sheet, KW_pixinx, sheet->pixInX)) ||
                                             (r = writeKeywordShort(sheet, KW_pixiny, sheet->pixInY))))
        return r;
    // A template lists only the data files already recorded, without adding those its items came
    // from. The -8 tells writeCharsheet that the message has been shown.
    if (!isTemplate && !recordItemDataSheets(sheet)) {
        showOutOfMemory();
        return -8;
    }
    if ((r = writeKeywordShort(sheet, KW_rounding, sheet->rounding)) || (r = writeSheetNewline(sheet)) ||
        (r = writeSheetInfo(sheet, isTemplate)))
        return r;

    if ((r = writeSheetKeyword(sheet, KW_datafile)))
        return r;
    // The names stand in the block without keywords of their own, and the closing `end` is what
    // stops the reader.
    for (const DataFileEntry* e = sheet->dataFiles; e; e = e->next)
        if ((r = writeSheetString(sheet, e->fileName)))
            return r;
    if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    if (sheet->assocFiles) {
        if ((r = writeSheetKeyword(sheet, KW_assocfiles)))
            return r;
        for (const auto& entry : *sheet->assocFiles)
            if ((r = writeSheetString(sheet, entry.first.c_str())))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
            return r;
    }

    // A template is saved under its own name here, while a sheet passes on the template name it
    // holds.
    if ((r = writeKeywordAlways(sheet, KW_template, isTemplate ? sheet->name : sheet->templateName)) ||
        (r = writeKeywordString(sheet, KW_filter, sheet->filter)) ||
        (r = writeKeywordString(sheet, KW_ptemplate, sheet->printTemplate)))
        return r;
    if (sheet->nextAutoId && (r = writeKeywordLong(sheet, KW_autoid, sheet->nextAutoId)))
        return r;
    if ((r = writeKeywordString(sheet, KW_script, sheet->script)) ||
        (r = writeKeywordString(sheet, KW_shortcuts, sheet->shortcuts)) || (r = writeSheetNewline(sheet)))
        return r;

    // The clamped count serves both as the number written and as the loop limit, so the file never
    // announces more pairs than follow it, nor a count the reader would refuse.
    int count = sheet->menuPositionCount;
    if (count < 0)
        count = 0;
    if (count > maxMenuPositions)
        count = maxMenuPositions;
    if ((r = writeKeywordShort(sheet, KW_menuposition, count)))
        return r;
    for (int i = 0; i < count; i++)
        if ((r = writeSheetShort(sheet, sheet->menuPositions[i][0])) ||
            (r = writeSheetShort(sheet, sheet->menuPositions[i][1])))
            return r;
    if ((r = writeSheetNewline(sheet)) || (r = writeDefines(sheet)) ||
        (r = writeKeywordString(sheet, KW_defile, sheet->definitionFile)) || (r = writeSheetNewline(sheet)) ||
        (r = writeSheetLists(sheet)) || (r = writeSheetDialogs(sheet)) || (r = writeSheetKeyword(sheet, KW_end)) ||
        (r = writeSheetNewline(sheet)))
        return r;
    // The last buffered output goes out here, so an error that shows up only at this point still
    // becomes the result of the whole write.
    return flushSheetWriteBuffer(sheet);
}

}   // namespace

// Entry points ------------------------------------------------------------------------------

DataSheetLoader setCharsheetDataSheetLoader(DataSheetLoader loader)
{
    // The previous loader is returned so that a caller can put it back afterwards. Passing null
    // switches to recording file names only.
    DataSheetLoader before = dataSheetLoader;
    dataSheetLoader = loader;
    return before;
}

int readCharsheetFile(Sheet* sheet) { return readCharsheet(sheet, 0, 1); }

// Returns 1 with the sheet registered as open, or 0 with its symbol table gone. `dataSheetId` is
// handed on to the lists, and `loadDataSheets` decides whether the data file list is acted on or
// just skipped.
int readCharsheet(Sheet* sheet, int dataSheetId, int loadDataSheets)
{
    ReadMessageScope messageScope;
    // The screen's pixels per inch, taken once.
    screenPixelsPerInchX();
    screenPixelsPerInchY();
    if (!initNewSheet(sheet))
        return failRead(sheet);
    // The read buffer starts out empty, so nothing left from earlier use of the sheet's stream is
    // taken for the start of this file.
    sheet->io.fill = 0;
    sheet->io.position = 0;
    if (checkBinaryMagic(sheet, binaryMagic))
        return failRead(sheet);

    char word[128];
    // Failing to get even one word is treated as an empty file.
    if (readSheetWord(sheet, word, sizeof word)) {
        showMessageBox(nullptr, "Empty File", MB_ICONEXCLAMATION, "The character sheet file %s is empty.", sheet->name);
        return failRead(sheet);
    }
    if (strcmp(word, charsheetHeader) != 0) {
        showMessage("File %s is not a character sheet file.", sheet->name);
        return failRead(sheet);
    }
    sheet->sheetId = nextSheetId++;
    if (!readSheetKeywords(sheet, dataSheetId, loadDataSheets))
        return failRead(sheet);

    GameSystem* gs = sheet->gameSystem;
    // The game system may stand anywhere among the keywords, so its absence can be judged only
    // after all of them are read.
    if (!gs) {
        showMessage("%s", "No game system specified for this character sheet");
        return failRead(sheet);
    }
    // A level of -1 means none is known yet, and the first sheet sets it without a warning. If
    // that sheet has level 3, a later one with 2 gets the "lower" warning and one with 4 the
    // "higher" one; the stored level stays 3.
    if (gs->level == -1)
        gs->level = sheet->level;
    else if (levelWarningsOn)
        warnAboutLevel(sheet, gs);
    if (sheet->menuPositionCount == 0)
        setDefaultMenuOrder(sheet);

    sheetBeingRead = 1;
    // The lists are recomputed before the game system's values are defined, and if the first step
    // fails the second is not tried.
    if (!modelHooks.recomputeSheetLists(sheet) || !defineGameSystemValues(sheet, gs->defines))
        return failRead(sheet);
    // Reached only when everything succeeded. The changed flag is cleared after the recomputation,
    // so that filling in the sheet does not count as an edit by the user.
    sheet->flags2 |= SHEET2_COMPLETE;
    sheet->flags &= ~SHEET_CHANGED;
    registerOpenSheet(sheet);
    sheetBeingRead = 0;
    return 1;
}

int writeCharsheet(Sheet* sheet)
{
    // The code is returned unchanged after any message. Disk full (-2) and a write error (-1) name
    // the path, and a code not known here is shown as an internal error.
    int r = writeCharsheetContents(sheet);
    if (r == -2)
        showMessageId(MB_ICONSTOP, IDS_DISK_FULL, sheet->path);
    else if (r == -1)
        showMessageId(MB_ICONSTOP, IDS_WRITE_ERROR, sheet->path);
    else if (r && r != -8 && r != -4)   // -4 was reported by the token layer
        showInternalError("Fileio", 6251);
    return r;
}

// Call this before writeCharsheet, which goes by the flag set here. The setting is looked up only
// for files that are not templates.
void chooseCharsheetForm(Sheet* sheet)
{
    bool binary = false;
    if (sheet->kind != FILE_TEMPLATE) {
        HKEY key = openSettingsKey();
        binary = readSetting(key, setting::binary) != 0;
        closeSettingsKey(key);
    }
    if (binary)
        sheet->flags |= SHEET_BINARY;
    else
        sheet->flags &= ~SHEET_BINARY;
}

// Defines ------------------------------------------------------------------------------

int readDefineTexts(Sheet* sheet, DefineValue* entry)
{
    // On failure the entry may hold a name without a value. The caller still owns it and frees it.
    int r = readSheetText(sheet, &entry->name);
    if (r) {
        if (r != -8)
            showMessage("%s", "Can't add name to define");
        return 0;
    }
    if ((r = readSheetText(sheet, &entry->value))) {
        if (r != -8)
            showMessage("Error reading definition of '%s'", entry->name);
        return 0;
    }
    return 1;
}

// One keyword is always read ahead, because the optional scriptadded follows the value. For "var A
// 5 scriptadded end" the entry is stored, scriptadded sets its flag, and the `end` read next
// finishes the block. With a null table or a zero `define`, the entries are stored without being
// defined.
int readDefines(Sheet* sheet, SymbolTable* table, int dataSheetId, int define)
{
    char buffer[128];
    buffer[0] = 0;
    int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    for (;;) {
        if (kw == KW_end)
            return 1;
        if (kw == -8)
            return 0;
        if (kw != KW_var && kw != KW_func && kw != KW_array) {
            showMessage("Unexpected token: %s", sheetTokenText(kw, buffer));
            return 0;
        }
        // Zeroed memory lets freeDefineValue work on an entry that was only partly read.
        auto* entry = static_cast<DefineValue*>(calloc(1, sizeof(DefineValue)));
        if (!entry) {
            showOutOfMemory();
            return 0;
        }
        // The keyword itself is the kind, which is why writeDefines can write the kind back as a
        // keyword.
        entry->kind = kw;
        entry->dataSheetId = dataSheetId;
        if (!readDefineTexts(sheet, entry)) {
            freeDefineValue(entry);
            return 0;
        }
        if (table && define) {
            entry->variable = defineEntry(table, entry);
            // A definition that fails is reported but does not end the read: the entry stays in
            // the list and is written again when the sheet is saved.
            if (!entry->variable) {
                char error[256];
                getExprErrorText(error, sizeof error);
                showMessage("Error: '%s': '%s': %s", error, entry->name, entry->value);
            }
        }
        // From here on the sheet owns the entry. The pointer stays good for setting the flag
        // below.
        appendListNode(&sheet->defines, entry);
        buffer[0] = 0;
        kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == KW_scriptadded) {
            entry->flags |= DEFINE_SCRIPTADDED;
            buffer[0] = 0;
            kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        }
    }
}

int writeDefines(Sheet* sheet)
{
    bool isTemplate = sheet->kind == FILE_TEMPLATE;
    int r;
    if ((r = writeSheetKeyword(sheet, KW_define)) || (r = writeSheetNewline(sheet)))
        return r;
    for (const DefineValue* d = sheet->defines; d; d = d->next) {
        // Defines with a nonzero id came from a data sheet, and a template leaves them out.
        if (isTemplate && d->dataSheetId != 0)
            continue;
        // A kind other than function or array is written as a variable, since the reader rejects
        // any other keyword in this block.
        int kind = d->kind == DEFINE_FUNC || d->kind == DEFINE_ARRAY ? d->kind : DEFINE_VAR;
        if ((r = writeSheetKeyword(sheet, kind)) || (r = writeSheetString(sheet, d->name)) ||
            (r = writeSheetString(sheet, d->value)) ||
            (r = writeFlag(sheet, d->flags & DEFINE_SCRIPTADDED, KW_scriptadded)) || (r = writeSheetNewline(sheet)))
            return r;
    }
    if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    return 0;
}

// The caller owns the block. Null stands for a failed read as well as for no memory.
HGLOBAL readNotesText(Sheet* sheet)
{
    char* text = nullptr;
    if (readSheetText(sheet, &text))
        return nullptr;
    size_t length = strlen(text);
    // The limit applies to the text form only: notes of 40000 characters are cut to 32001 there
    // and kept whole in a binary sheet.
    if (!isBinarySheet(sheet) && length > maxNotesLength)
        length = maxNotesLength;
    HGLOBAL block = makeTextBlock(text, length);
    free(text);
    return block;
}

HGLOBAL readRichText(Sheet* sheet)
{
    // The two forms store rich text differently. Binary uses the long string that
    // writeSheetLongText produces, while the text form reads it like any other text.
    if (!isBinarySheet(sheet)) {
        char* text = nullptr;
        if (readSheetText(sheet, &text))
            return nullptr;
        HGLOBAL block = makeTextBlock(text, strlen(text));
        free(text);
        return block;
    }
    std::string text;
    if (readSheetLongString(sheet, text))
        return nullptr;
    // The length is measured up to the first zero character, so anything after one is left out of
    // the block.
    return makeTextBlock(text.c_str(), strlen(text.c_str()));
}

// Item visitors ------------------------------------------------------------------------

bool visitItemChain(Item* first, ItemVisitor& visitor)
{
    // An item is visited before its children, and the children before the next item. A false from
    // the visitor ends the whole walk at every depth. The links are followed after the visit, so a
    // visitor must not free the item it is given.
    for (Item* item = first; item; item = item->next) {
        if (!visitor.visit(item))
            return false;
        if (item->kind == ITEM_SUBLIST && !visitItemChain(item->firstChild, visitor))
            return false;
    }
    return true;
}

bool visitSheetItems(Sheet* sheet, ItemVisitor& visitor)
{
    // The sheet's own lists come first, then the list fields inside dialogs. Slots not in use are
    // passed over, as their contents do not belong to the sheet any more.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if ((sheet->lists[i].flags & LIST_IN_USE) && !visitItemChain(sheet->lists[i].items, visitor))
            return false;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++) {
        if (!(sheet->dialogs[d].flags & DIALOG_IN_USE))
            continue;
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list && !visitItemChain(field->list->items, visitor))
                return false;
    }
    return true;
}

bool DataSheetIdCollector::visit(Item* item)
{
    // Id 0 means the item came from no data sheet, so it is not counted. The result is always true
    // because the collector has to see every item.
    if (item->dataSheetId)
        ids_[item->dataSheetId]++;
    return true;
}
