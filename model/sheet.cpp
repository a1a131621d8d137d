/*
 * Builds up and tears down the in-memory sheet and answers small questions about it. initNewSheet
 * gives a record its creation stamp and a fresh symbol table, and freeSheet undoes everything:
 * windows first, then lists and dialogs, then the symbol table, the remaining owned data and the
 * record itself. That order matters because lists hold pointers to variables that live in the
 * sheet's symbol table, so freeSheetList must run while the table still exists. The rest finds
 * dialog fields by name and keeps the changed flags, dropping undo entries that an unrecorded
 * change has made stale.
 */
#include "model/sheet.h"

#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <new>

#include "lang/symtab.h"
#include "model/categorybonus.h"
#include "model/datafileentry.h"
#include "model/gamesystem.h"
#include "model/hooks.h"
#include "model/itemcopy.h"
#include "model/keywords.h"
#include "model/opensheets.h"
#include "model/ownedtext.h"
#include "model/undostack.h"
#include "services/messages.h"

// Other formats -------------------------------------------------------------------------

AltFormat::~AltFormat()
{
    free(name);
    free(header);
    free(format);
}

// Gives the new list its own heap copies of all texts, so either list can be destroyed first.
// Throws std::bad_alloc if any copy fails.
AltFormatList::AltFormatList(const AltFormatList& other)
{
    try {
        // Reserving room up front means push_back below has no need to reallocate, so it cannot
        // throw while a finished copy is still outside the vector.
        entries_.reserve(other.entries_.size());
        for (const AltFormat* f : other.entries_) {
            char* name = nullptr;
            char* header = nullptr;
            char* format = nullptr;
            if (!dupOptionalText(&name, f->name) || !dupOptionalText(&header, f->header) ||
                !dupOptionalText(&format, f->format)) {
                // The || chain stops at the first failure, so texts not yet tried are still null,
                // which free accepts.
                free(name);
                free(header);
                throw std::bad_alloc();
            }
            auto* copy = new (std::nothrow) AltFormat(name, header, format);
            if (!copy) {
                free(name);
                free(header);
                free(format);
                throw std::bad_alloc();
            }
            entries_.push_back(copy);
        }
    } catch (...) {
        // A constructor that throws does not get its destructor run, so the entries copied so far
        // are deleted here.
        for (AltFormat* f : entries_)
            delete f;
        throw;
    }
}

AltFormatList::~AltFormatList()
{
    for (AltFormat* f : entries_)
        delete f;
}

// The caller gives up the three texts whatever the result and must not free them after a false
// return.
bool AltFormatList::add(char* name, char* header, char* format)
{
    auto* entry = new (std::nothrow) AltFormat(name, header, format);
    if (!entry) {
        free(name);
        free(header);
        free(format);
        return false;
    }
    try {
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The entry already owns the texts, so deleting it frees them too.
        delete entry;
        return false;
    }
    return true;
}

// Sheets ---------------------------------------------------------------------------------

void formatCreationStamp(char* out, const tm* local)
{
    if (!local) {
        snprintf(out, 32, "%s", "01/01/1997 01:00:00");
        return;
    }
    // tm counts months from 0 and years from 1900: tm_mon 0, tm_mday 5, tm_year 124 gives
    // "01/05/2024".
    snprintf(out, 32, "%02d/%02d/%04d %02d:%02d:%02d", local->tm_mon + 1, local->tm_mday, local->tm_year + 1900,
             local->tm_hour, local->tm_min, local->tm_sec);
}

int initNewSheet(Sheet* sheet)
{
    time_t now = time(nullptr);
    // A clock that reports failure as -1 leads to the fixed fallback stamp, as does a null result
    // from localtime.
    formatCreationStamp(sheet->created, now == (time_t)-1 ? nullptr : localtime(&now));
    sheet->flags &= ~SHEET_CHANGED;
    sheet->io.position = 0;
    sheet->io.fill = 0;
    sheet->io.hasPushback = 0;
    // A reused record may still hold a table, which is released before its pointer is overwritten.
    freeSymbolTable(sheet->symbols);
    sheet->symbols = newSymbolTable();
    sheet->pixInX = 0;
    sheet->pixInY = 0;
    if (!sheet->symbols)
        return 0;
    sheet->symbols->owner = sheet;
    return 1;
}

namespace {

// Asks the MDI client to destroy one of its child windows.
void destroyMdiChild(HWND window)
{
    if (window && IsWindow(window)) {
        HWND client = GetParent(window);
        // The MDI client is asked first because it keeps its own record of its children.
        // SendMessage returns only after the request is handled, so the caller can then free what
        // the window showed.
        if (client)
            SendMessageA(client, WM_MDIDESTROY, (WPARAM)window, 0);
        else
            DestroyWindow(window);
    }
}

// Deletes the level and cost variables of a chain's items, sublists included.
void deleteItemVariables(SymbolTable* table, Item* first)
{
    // With a null table the variables are not deleted, but the pointers are still cleared so that
    // no item refers to a variable that is gone.
    for (Item* item = first; item; item = item->next) {
        if (table) {
            if (item->levelVariable)
                deleteVariable(table, item->levelVariable);
            if (item->costVariable)
                deleteVariable(table, item->costVariable);
        }
        item->levelVariable = nullptr;
        item->costVariable = nullptr;
        if (item->kind == ITEM_SUBLIST)
            deleteItemVariables(table, item->firstChild);
    }
}

}   // namespace

// Empties the list but leaves the record, which is part of the Sheet, in place.
int freeSheetList(SheetList* list)
{
    if (!list)
        return 1;
    SymbolTable* table = list->sheet ? list->sheet->symbols : nullptr;
    // Must come before freeItemList, since it walks the items to find their variables.
    deleteItemVariables(table, list->items);
    freeItemList(list->items);
    list->items = nullptr;
    // The running total keeps a pointer to the last item counted, which has just been freed.
    list->counted = CountedTotal{};
    renewCountedTotals();
    freeCategoryBonuses(list->bonuses);
    list->bonuses = nullptr;
    if (table) {
        if (list->variable)
            deleteVariable(table, list->variable);
        if (list->changeVariable)
            deleteVariable(table, list->changeVariable);
    }
    list->variable = nullptr;
    list->changeVariable = nullptr;
    for (auto text : {&SheetList::listHeader, &SheetList::checkExp, &SheetList::checkMsg, &SheetList::defCheckMsg,
                      &SheetList::format, &SheetList::changeExp, &SheetList::help, &SheetList::dataFile})
        freeText(list->*text);
    delete list->altFormats;
    list->altFormats = nullptr;
    return 1;
}

void freeSheetContents(Sheet* sheet)
{
    if (!sheet)
        return;
    for (auto text : {&Sheet::title, &Sheet::copyright, &Sheet::totalCostFormula, &Sheet::description, &Sheet::script,
                      &Sheet::shortcuts, &Sheet::ruleSet, &Sheet::definitionFile})
        freeText(sheet->*text);
    delete sheet->assocFiles;
    sheet->assocFiles = nullptr;
    delete sheet->undoStack;
    sheet->undoStack = nullptr;
    freeTextProperties(&sheet->pageInfo.text);
    freeDataFileList(sheet->dataFiles);
    sheet->dataFiles = nullptr;
    sheet->tag = 0;
}

// Ends with free on the record, so it suits only sheets allocated with calloc or malloc, not one
// on the stack. The caller's pointer is invalid afterwards.
int freeSheet(Sheet* sheet)
{
    if (!sheet)
        return 1;
    showBusyCursor(1);
    sheet->flags |= SHEET_CLOSING;
    // The undo stack is emptied while the sheet it is handed still has its lists, dialogs and
    // symbols.
    if (sheet->undoStack)
        sheet->undoStack->clear(sheet);
    destroyMdiChild(sheet->notesWindow);
    destroyMdiChild(sheet->detailsWindow);
    sheet->notesWindow = sheet->detailsWindow = nullptr;
    // Windows go before the data they display. The second bound keeps the loop inside the fixed
    // array even if listCount is too large.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++) {
        destroyMdiChild(sheet->lists[i].window);
        sheet->lists[i].window = nullptr;
    }
    if (sheet->notes)
        GlobalFree(sheet->notes);
    if (sheet->details)
        GlobalFree(sheet->details);
    sheet->notes = sheet->details = nullptr;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        freeSheetList(&sheet->lists[i]);
    // Dialog 0 is shown by the character-sheet window itself, which the caller destroys.
    freeSheetDialogContents(sheet, &sheet->dialogs[0]);
    for (int i = 1; i < sheet->dialogCount && i < maxSheetDialogs; i++) {
        destroyMdiChild(sheet->dialogs[i].window);
        sheet->dialogs[i].window = nullptr;
        freeSheetDialogContents(sheet, &sheet->dialogs[i]);
    }
    // By now the lists and dialogs have been released, so their variables could still be looked up
    // in the table while that happened.
    freeSymbolTable(sheet->symbols);
    sheet->symbols = nullptr;
    freeDefineValueList(sheet->defines);
    sheet->defines = nullptr;
    freeSymbolTable(sheet->scriptContext);
    sheet->scriptContext = nullptr;
    if (sheet->scriptSubroutines)
        modelHooks.freeSubroutines(sheet->scriptSubroutines);
    sheet->scriptSubroutines = nullptr;
    // Both calls below receive the pointer while the record and its texts still exist.
    unregisterOpenSheet(sheet);
    modelHooks.sheetFreed(sheet);
    freeSheetContents(sheet);
    free(sheet);
    // Asks the C runtime to hand unused heap memory back to the system.
    _heapmin();
    showBusyCursor(0);
    return 1;
}

// Searches dialogs in index order and each field chain from its head, so the earliest match wins
// when names repeat. Fields of other kinds, such as plain text, are passed over even if their name
// matches.
DlgItem* findDlgItemByVarName(Sheet* sheet, const char* name)
{
    if (!sheet || !name)
        return nullptr;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++) {
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next) {
            switch (field->kind) {
            case KW_list:
            case KW_formula:
            case KW_checkbox:
            case KW_editvar:
            case KW_combobox:
            case KW_button:
            case KW_dispbm:
                if (field->name && lstrcmpiA(field->name, name) == 0)
                    return field;
                break;
            default: break;
            }
        }
    }
    return nullptr;
}

DlgItem* findDlgItemByName(SheetDialog* dialog, const char* name)
{
    if (!dialog || !name)
        return nullptr;
    for (DlgItem* field = dialog->items; field; field = field->next)
        if (field->name && lstrcmpiA(field->name, name) == 0)
            return field;
    return nullptr;
}

void setSheetModified(Sheet* sheet, int modified, int changeKind)
{
    if (!sheet)
        return;
    // Kind 5, for example, keeps the undo stack, while kinds 1 and 3 empty it.
    bool recordedByUndo = changeKind == 2 || (changeKind >= 4 && changeKind <= 8);
    if (!recordedByUndo && sheet->undoStack)
        sheet->undoStack->clear(sheet);
    // Only bit 0 counts: a value of 2 clears the changed flag just as 0 does.
    if (modified & 1)
        sheet->flags |= SHEET_CHANGED;
    else
        sheet->flags &= ~static_cast<DWORD>(SHEET_CHANGED);
}

// Because kind 1 is not recorded, this empties the undo stack even when modified is 0.
void markSheetModified(Sheet* sheet, int modified) { setSheetModified(sheet, modified, 1); }

bool fieldValueChanged(const DlgItem* field) { return field && (field->flags & DLGITEM_CHANGED); }

void setFieldValueChanged(DlgItem* field, bool changed)
{
    if (!field)
        return;
    if (changed)
        field->flags |= DLGITEM_CHANGED;
    else
        field->flags &= ~static_cast<DWORD>(DLGITEM_CHANGED);
}
