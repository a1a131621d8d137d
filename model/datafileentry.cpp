/*
 * Keeps the singly linked chains of data sheet records, one kind hanging from a sheet and one from
 * a game system. Records are compared by bare file name without regard to case, so two paths to
 * files of one name count as the same data sheet. The chains own their records: whoever removes
 * one frees it.
 */
#include "model/datafileentry.h"

#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "model/gamesystem.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/paths.h"

DataFileEntry* newDataFileEntry(const char* fileName)
{
    if (!fileName)
        fileName = "";
    size_t length = strlen(fileName);
    // The name lies at the end of the record: "a.mds" needs the offset of fileName plus 6 bytes. A
    // record can therefore be smaller than the struct and must not be copied by sizeof.
    auto* entry = static_cast<DataFileEntry*>(calloc(1, offsetof(DataFileEntry, fileName) + length + 1));
    if (entry)
        memcpy(entry->fileName, fileName, length + 1);
    return entry;
}

void freeDataFileList(DataFileEntry* first)
{
    while (first) {
        DataFileEntry* next = first->next;
        free(first);
        first = next;
    }
}

bool fileNamesEqual(const char* a, const char* b) { return lstrcmpiA(a ? a : "", b ? b : "") == 0; }

int recordDataFileName(Sheet* sheet, const char* fileName)
{
    // After the loop the pointer stands on the chain's last link, which is the sheet's own field
    // when the list is empty, so both cases append alike.
    DataFileEntry** tail = &sheet->dataFiles;
    for (; *tail; tail = &(*tail)->next)
        if (fileNamesEqual((*tail)->fileName, fileName))
            return 1;
    DataFileEntry* entry = newDataFileEntry(fileName);
    if (!entry)
        return 0;
    *tail = entry;
    return 1;
}

DataFileEntry* findGameSystemDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!fileName) {
        showMessage("%s is a bad data sheet name", name ? name : "");
        return nullptr;
    }
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (fileNamesEqual(e->fileName, fileName))
            return e;
    return nullptr;
}

DataFileEntry* findLoadedDataSheetById(GameSystem* gs, int dataSheetId)
{
    for (DataFileEntry* e = gs ? gs->dataSheets : nullptr; e; e = e->next)
        if (e->dataSheetId == dataSheetId)
            return e;
    return nullptr;
}

int removeLoadedDataSheet(GameSystem* gs, const char* name)
{
    const char* fileName = findFileName(name);
    if (!gs || !fileName)
        return 0;
    // Walking the links instead of the records lets the first record be taken out without a
    // special case.
    for (DataFileEntry** link = &gs->dataSheets; *link; link = &(*link)->next)
        if (fileNamesEqual((*link)->fileName, fileName)) {
            DataFileEntry* e = *link;
            *link = e->next;
            free(e);
            return 1;
        }
    return 0;
}
