// The sheet of the item statement tests: the Tallyhold data sheet loaded and the crew
// character read from tests/fixtures/scriptitems, with what a test checks afterwards.
#pragma once
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/charsheetfile.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/sheet.h"
#include "script/scriptexpand.h"
#include "scripttestutil.h"

// Falls back to the current directory when RW_SOURCE_DIR is not set, so the tests must then be
// started from the source root.
inline std::string scriptItemsFixture(const std::string& name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "\\tests\\fixtures\\scriptitems\\" + name;
}

// Fills the global gameSystems and empties it again at the end, so two of these objects must not
// be alive at once: the second would free the game system the first one's sheets belong to.
class ScriptItemSheet {
public:
    ScriptItemSheet()
    {
        // Drops whatever an earlier test left behind, so that the lookups meet this data sheet
        // alone.
        freeGameSystems();
        std::string data = scriptItemsFixture("tally.cds");
        Sheet context{};
        context.io.handle = CreateFileA(data.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr);
        snprintf(context.path, sizeof context.path, "%s", data.c_str());
        snprintf(context.name, sizeof context.name, "tally.cds");
        int id = 0, level = 0;
        // If the file could not be opened, && skips the read and the result is 0, which the check
        // below reports.
        int read = context.io.handle != INVALID_HANDLE_VALUE &&
                   readDataSheetFile(&context, &gameSystems, &id, 0, 1, &level);
        if (context.io.handle != INVALID_HANDLE_VALUE)
            CloseHandle(context.io.handle);
        EXPECT_TRUE(read);
        // Read after the data sheet, so that gameSystems is already filled when the character is
        // loaded.
        sheet = readSheet("crew.chr");
    }
    ~ScriptItemSheet()
    {
        // The sheets go first and the game systems last, because the sheets belong to one.
        for (Sheet* other : others)
            freeSheet(other);
        if (sheet)
            freeSheet(sheet);
        freeGameSystems();
    }
    // A copy would free the same sheets a second time.
    ScriptItemSheet(const ScriptItemSheet&) = delete;
    ScriptItemSheet& operator=(const ScriptItemSheet&) = delete;

    // Another copy of the crew (a sheet of the same game system), freed at the end.
    Sheet* another()
    {
        others.push_back(readSheet("crew.chr"));
        return others.back();
    }

    // Returns a pointer into the sheet's own array, or null if no list has the name; case is
    // ignored.
    SheetList* list(const char* name) const
    {
        for (int i = 0; i < sheet->listCount; i++)
            if (lstrcmpiA(sheet->lists[i].name, name) == 0)
                return &sheet->lists[i];
        return nullptr;
    }
    // Finds members of sublists as well, but no sublist itself; top is the way to reach one.
    Item* item(const char* listName, const char* itemName) const
    {
        SheetList* l = list(listName);
        return l ? findListItemByName(l->items, itemName) : nullptr;
    }
    // Looks at the top level only and accepts any kind of item. An unknown list gives an empty
    // loop and so null.
    Item* top(const char* listName, const char* itemName) const
    {
        SheetList* l = list(listName);
        for (Item* i = l ? l->items : nullptr; i; i = i->next)
            if (i->name && lstrcmpiA(i->name, itemName) == 0)
                return i;
        return nullptr;
    }

    // The list's items as "a, b, Sub{c, d}".
    std::string names(const char* listName) const
    {
        SheetList* l = list(listName);
        return l ? chainNames(l->items) : "<no list>";
    }
    // Calls itself for each sublist, so nested ones show as "Sub{c, Inner{d}}" and an empty one as
    // "Sub{}".
    static std::string chainNames(const Item* first)
    {
        std::string out;
        for (const Item* i = first; i; i = i->next) {
            if (!out.empty())
                out += ", ";
            out += i->name ? i->name : "";
            if (i->kind == ITEM_SUBLIST)
                out += "{" + chainNames(i->firstChild) + "}";
        }
        return out;
    }
    // The item's options as "name=value".
    static std::string options(const Item* item)
    {
        std::string out;
        // A null item gives an empty string, so the result of item or top can be passed on
        // unchecked.
        for (const OptionLeaf* o = item ? item->options : nullptr; o; o = o->next) {
            if (!out.empty())
                out += ", ";
            out += std::string(o->name ? o->name : "") + "=" + (o->value ? o->value : "");
        }
        return out;
    }

    int run(const std::string& text) { return runText(sheet, text); }

    Sheet* sheet = nullptr;

private:
    static Sheet* readSheet(const char* name)
    {
        std::string path = scriptItemsFixture(name);
        // Zeroed memory, so the fields not set here start as null or 0. The caller owns the sheet
        // and frees it with freeSheet.
        Sheet* s = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        snprintf(s->name, sizeof s->name, "%s", name);
        snprintf(s->path, sizeof s->path, "%s", path.c_str());
        s->kind = FILE_CHARSHEET;
        s->io.handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        int ok = readCharsheetFile(s);
        CloseHandle(s->io.handle);
        // The handle is closed by now, so the sheet must not keep its old value.
        s->io.handle = nullptr;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(ok) << name;
        return s;
    }
    std::vector<Sheet*> others;
};
