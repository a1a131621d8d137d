#include "model/datafileentry.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

DataFileEntry* newDataFileEntry(const char* fileName)
{
    if (!fileName)
        fileName = "";
    size_t length = strlen(fileName);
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
