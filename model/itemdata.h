// The item attributes of a category: tables of key/value records read from the idata
// blocks of data sheets. The category owns its map, made by the first idata block.
#pragma once

struct Sheet;
struct SheetList;
struct Category;

class ItemDataMap {
public:
    virtual ~ItemDataMap() = default;
    // Whether the map holds a table of that name (compared without regard to case) with
    // at least one live record.
    virtual bool hasLiveRecord(const char* tableName) const = 0;
};

// Reads an idata block after its keyword into the category's item attributes and leaves
// in `*keyword` the keyword after the block. 1, or 0 after reporting.
int readItemData(Sheet* sheet, int* keyword, char* buffer, int capacity, SheetList* list, Category* category,
                 int dataSheetId);
