// Data sheets written from what a read put into a game system. Where the program's data
// sheet writer covers what a test needs (header, page layout, defines, categories and
// their items, option definitions), writeThroughProgramWriter hands the data to it in
// the form the data sheet editor holds. The program's writer has no idata, strings or
// dynopt blocks, so the sample test and the data-sheets benchmark, which need whole data
// sheets, use writeWholeBinaryDataSheet.
#pragma once
#include <windows.h>

#include <string>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/charsheetfile.h"
#include "model/datasheetfile.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/keywords.h"
#include "model/tokenfile.h"
#include "services/numformat.h"

namespace datasheetwriter {

#define RW_WRITE(call)       \
    do {                     \
        if (int r_ = (call)) \
            return r_;       \
    } while (0)

inline int writeTable(Sheet* out, const char* name, const ItemDataTable* t)
{
    std::string text;
    RW_WRITE(writeSheetKeyword(out, KW_idata));
    RW_WRITE(writeSheetString(out, name));
    for (int e = 0; e < t->entryCount(); e++) {
        RW_WRITE(writeSheetKeyword(out, KW_entry));
        for (const ItemDataPair& p : t->entryAt(e)->pairs()) {
            getItemDataString(p.key, text);
            RW_WRITE(writeSheetString(out, text.c_str()));
            getItemDataString(p.value, text);
            RW_WRITE(writeSheetString(out, text.c_str()));
        }
        if (t->entryAt(e)->getPrereq(text)) {
            RW_WRITE(writeSheetKeyword(out, KW_prereq));
            RW_WRITE(writeSheetString(out, text.c_str()));
        }
        RW_WRITE(writeSheetKeyword(out, KW_end));
    }
    return writeSheetKeyword(out, KW_end);
}

inline int writeItemData(Sheet* out, const ItemDataMap* map)
{
    SymbolTable* table = newSymbolTable();
    Variable* names = addVariable(table, "names");
    names->kind = VAR_ARRAY;
    int r = map->getTableNames(names) ? 0 : -7;
    for (int n = 0; !r && n < names->count; n++) {
        std::string name;   // a name made of digits came back as a number
        formatValueString(names->elements[n], name);
        r = writeTable(out, name.c_str(), map->findTable(name.c_str()));
    }
    freeSymbolTable(table);
    return r;
}

inline int writeSections(Sheet* header, const GameSystem* gs, Sheet* out)
{
    RW_WRITE(writeSheetKeyword(out, KW_gamesystem));
    RW_WRITE(writeSheetString(out, gs->name));
    RW_WRITE(writeKeywordString(out, KW_title, header->title));
    RW_WRITE(writeKeywordShort(out, KW_version, 273));
    RW_WRITE(writeKeywordShort(out, KW_level, header->level));
    RW_WRITE(writeKeywordString(out, KW_copyright, header->copyright));
    RW_WRITE(writeKeywordShort(out, KW_realsize, 8));
    RW_WRITE(writeKeywordShort(out, KW_intsize, 2));
    out->pageInfo = header->pageInfo;
    int r = writePageInfo(out);
    out->pageInfo = PageInfo{};
    RW_WRITE(r);
    RW_WRITE(writeSheetKeyword(out, KW_datafile));
    RW_WRITE(writeSheetKeyword(out, KW_end));
    out->defines = header->defines;
    r = writeDefines(out);
    out->defines = nullptr;
    RW_WRITE(r);
    RW_WRITE(writeSheetKeyword(out, KW_strings));
    for (const StringDef* s = gs->stringDefs; s; s = s->next) {
        RW_WRITE(writeSheetString(out, s->name));
        RW_WRITE(writeSheetString(out, s->value));
    }
    RW_WRITE(writeSheetKeyword(out, KW_end));
    RW_WRITE(writeSheetKeyword(out, KW_dynopt));
    for (const auto& s : gs->dynamicOptions->sets()) {
        RW_WRITE(writeSheetKeyword(out, KW_opt));
        RW_WRITE(writeSheetString(out, s.second->name().c_str()));
        for (int i = 0; i < s.second->count(); i++) {
            RW_WRITE(writeSheetKeyword(out, KW_value));
            RW_WRITE(writeSheetString(out, s.second->at(i)->name.c_str()));
            RW_WRITE(writeSheetString(out, s.second->at(i)->valueText.c_str()));
        }
        RW_WRITE(writeSheetKeyword(out, KW_end));
    }
    RW_WRITE(writeSheetKeyword(out, KW_end));
    for (const Category* c = gs->categories; c; c = c->next) {
        RW_WRITE(writeSheetKeyword(out, KW_cat));
        RW_WRITE(writeSheetString(out, c->name));
        RW_WRITE(writeKeywordShort(out, KW_sort, c->sort));
        for (const Item* item = c->items; item; item = item->next)
            RW_WRITE(writeItem(out, item));
        if (c->itemData)
            RW_WRITE(writeItemData(out, c->itemData));
        RW_WRITE(writeSheetKeyword(out, KW_end));
    }
    RW_WRITE(writeSheetKeyword(out, KW_options));
    for (const OptionDef* d = gs->optionDefs; d; d = d->next)
        RW_WRITE(writeOptionDef(out, d));
    RW_WRITE(writeSheetKeyword(out, KW_end));
    return writeSheetKeyword(out, KW_end);
}

#undef RW_WRITE

}   // namespace datasheetwriter

// Writes to `out` (made binary) the data sheet whose header `header` read and whose
// categories, items, attribute tables, strings, dynamic options and option definitions
// are in `gs`, the game system only it loaded into. 0, or the token layer's error.
inline int writeWholeBinaryDataSheet(Sheet* header, const GameSystem* gs, Sheet* out)
{
    out->flags |= SHEET_BINARY;
    int r = writeSheetLong(out, (long)binaryMagic);
    if (!r)
        r = writeSheetString(out, "Data Sheet file v. 1");
    if (!r)
        r = datasheetwriter::writeSections(header, gs, out);
    return r ? r : flushSheetWriteBuffer(out);
}

// Writes to `out` (its form as set; the handle or file object ready) through
// writeDataSheet: the header fields, page layout, listed data sheets and defines of
// `header` and the categories and option definitions of `gs`. The categories lend their
// items to sublists of list 0 for the length of the write; `out` is left as it was.
// 0, or the writer's error.
inline int writeThroughProgramWriter(Sheet* header, GameSystem* gs, Sheet* out)
{
    snprintf(out->gameSystemName, sizeof out->gameSystemName, "%s", gs->name);
    out->gameSystem = gs;
    out->title = header->title;
    out->level = header->level;
    out->copyright = header->copyright;
    out->pageInfo = header->pageInfo;
    out->dataFiles = header->dataFiles;
    out->defines = header->defines;
    memcpy(out->logo, header->logo, sizeof out->logo);
    memcpy(out->help, header->help, sizeof out->help);
    Item** tail = &out->lists[0].items;
    for (Category* c = gs->categories; c; c = c->next) {
        Item* category = newItem(ITEM_SUBLIST);
        category->name = _strdup(c->name);
        category->flags1 |= (DWORD)(c->sort & 15) << ITEM_SORT_SHIFT;
        category->firstChild = c->items;
        *tail = category;
        tail = &category->next;
    }
    int r = writeDataSheet(out);
    for (Item* category = out->lists[0].items; category; category = category->next)
        category->firstChild = nullptr;
    freeItemList(out->lists[0].items);
    out->lists[0].items = nullptr;
    out->gameSystem = nullptr;
    out->title = nullptr;
    out->copyright = nullptr;
    out->pageInfo = PageInfo{};
    out->dataFiles = nullptr;
    out->defines = nullptr;
    return r;
}
