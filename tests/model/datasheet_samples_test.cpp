// The sample game system in samples/: its text data sheet (macros and an include) loads
// with every section, and its binary data sheet is the same data written by the binary
// writer below. Run with RW_REGENERATE_SAMPLES=1 to write the binary file again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datasheetenv.h"
#include "model/charsheetfile.h"
#include "model/item.h"
#include "model/keywords.h"

namespace {

std::string samplePath(const char* name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/samples/Glasswater/" + name;
}

// Reads a data sheet file into the program's game systems; the context keeps the header
// and the defines for the writer. Null after a failure.
std::unique_ptr<Sheet> readSample(const std::string& path)
{
    auto context = std::make_unique<Sheet>();
    *context = Sheet{};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    context->io.handle = file;
    strcpy(context->name, path.substr(path.find_last_of("\\/") + 1).c_str());
    strcpy(context->path, path.c_str());
    int id = 0, level = 0;
    int r = readDataSheetFile(context.get(), &gameSystems, &id, 0, 1, &level);
    CloseHandle(file);
    context->io.handle = nullptr;
    if (!r)
        return nullptr;
    return context;
}

void freeContext(Sheet* context)
{
    freeDefineValueList(context->defines);
    context->defines = nullptr;
    freeSheetContents(context);
}

#define W(call)                    \
    do {                           \
        if (int r_ = (call))       \
            return r_;             \
    } while (0)

int writeIdata(Sheet* out, const ItemDataMap* map)
{
    ArrayTable arrays;
    Variable* names = arrays.array("names");
    map->getTableNames(names);
    for (const std::string& n : elements(names)) {
        std::string name = n.substr(2), text;
        const ItemDataTable* t = map->findTable(name.c_str());
        W(writeSheetKeyword(out, KW_idata));
        W(writeSheetString(out, name.c_str()));
        for (int e = 0; e < t->entryCount(); e++) {
            W(writeSheetKeyword(out, KW_entry));
            for (const ItemDataPair& p : t->entryAt(e)->pairs()) {
                getItemDataString(p.key, text);
                W(writeSheetString(out, text.c_str()));
                getItemDataString(p.value, text);
                W(writeSheetString(out, text.c_str()));
            }
            if (t->entryAt(e)->getPrereq(text)) {
                W(writeSheetKeyword(out, KW_prereq));
                W(writeSheetString(out, text.c_str()));
            }
            W(writeSheetKeyword(out, KW_end));
        }
        W(writeSheetKeyword(out, KW_end));
    }
    return 0;
}

// The binary form of everything the data sheet gave its game system, every section
// included (the editor's writer has no idata, strings or dynopt blocks).
int writeBinarySample(Sheet* header, const GameSystem* gs, Sheet* out)
{
    out->flags |= SHEET_BINARY;
    W(writeSheetLong(out, (long)binaryMagic));
    W(writeSheetString(out, "Data Sheet file v. 1"));
    W(writeSheetKeyword(out, KW_gamesystem));
    W(writeSheetString(out, gs->name));
    W(writeKeywordString(out, KW_title, header->title));
    W(writeKeywordShort(out, KW_version, 273));
    W(writeKeywordShort(out, KW_level, header->level));
    W(writeKeywordString(out, KW_copyright, header->copyright));
    W(writeKeywordShort(out, KW_realsize, 8));
    W(writeKeywordShort(out, KW_intsize, 2));
    out->pageInfo = header->pageInfo;
    int r = writePageInfo(out);
    out->pageInfo = PageInfo{};
    W(r);
    W(writeSheetKeyword(out, KW_datafile));
    W(writeSheetKeyword(out, KW_end));
    out->defines = header->defines;
    r = writeDefines(out);
    out->defines = nullptr;
    W(r);
    W(writeSheetKeyword(out, KW_strings));
    for (const StringDef* s = gs->stringDefs; s; s = s->next) {
        W(writeSheetString(out, s->name));
        W(writeSheetString(out, s->value));
    }
    W(writeSheetKeyword(out, KW_end));
    W(writeSheetKeyword(out, KW_dynopt));
    for (const auto& s : gs->dynamicOptions->sets()) {
        W(writeSheetKeyword(out, KW_opt));
        W(writeSheetString(out, s.second->name().c_str()));
        for (int i = 0; i < s.second->count(); i++) {
            W(writeSheetKeyword(out, KW_value));
            W(writeSheetString(out, s.second->at(i)->name.c_str()));
            W(writeSheetString(out, s.second->at(i)->valueText.c_str()));
        }
        W(writeSheetKeyword(out, KW_end));
    }
    W(writeSheetKeyword(out, KW_end));
    for (const Category* c = gs->categories; c; c = c->next) {
        W(writeSheetKeyword(out, KW_cat));
        W(writeSheetString(out, c->name));
        W(writeKeywordShort(out, KW_sort, c->sort));
        for (const Item* item = c->items; item; item = item->next)
            W(writeItem(out, item));
        if (c->itemData)
            W(writeIdata(out, c->itemData));
        W(writeSheetKeyword(out, KW_end));
    }
    W(writeSheetKeyword(out, KW_options));
    for (const OptionDef* d = gs->optionDefs; d; d = d->next)
        W(writeOptionDef(out, d));
    W(writeSheetKeyword(out, KW_end));
    W(writeSheetKeyword(out, KW_end));
    return flushSheetWriteBuffer(out);
}

}  // namespace

TEST(SampleGameSystem, TheTextDataSheetLoadsEverySection)
{
    DataSheetEnv env;
    auto context = readSample(samplePath("glasswater.cds"));
    ASSERT_NE(context, nullptr);
    GameSystem* gs = findGameSystem("Glasswater", &gameSystems);
    EXPECT_STREQ(context->title, "Glasswater Reaches: Crew Ledger");
    EXPECT_EQ(gs->level, 2);
    Category* charms = findCategory(gs, "Charms", 1);
    ASSERT_NE(charms, nullptr);
    Item* feather = findItem(charms->items, "Heron Feather", 0);
    ASSERT_NE(feather, nullptr);
    EXPECT_STREQ(feather->cat, "Charm;Rare");  // through the macro's $$if
    Category* gear = findCategory(gs, "Gear", 1);
    KeywordIterator it;
    EXPECT_TRUE(gear->keywordIndex->findItems("glass", it));
    std::string out;
    EXPECT_TRUE(gear->itemData->joinValues("Pole Hook", "reach", ",", out));
    EXPECT_EQ(out, "3,4");
    EXPECT_TRUE(findCategory(gs, "Callings", 1)->itemData->lookupValue("Wages", "calling", "ferrier", "beads", out));
    EXPECT_EQ(out, "4");
    EXPECT_STREQ(findStringDef(gs, "Realm"), "The Drowned Delta");
    EXPECT_STREQ(gs->dynamicOptions->getValueText("Glass", "Singing"), "5");
    ASSERT_NE(context->defines, nullptr);
    EXPECT_STREQ(context->defines->value, "3");  // $(TIDE) replaced
    EXPECT_NE(findVariable(gs->symbols, "drift"), nullptr);
    EXPECT_EQ(context->pageInfo.text.tabCount, 2);
    ASSERT_NE(gs->optionDefs, nullptr);
    freeContext(context.get());
}

TEST(SampleGameSystem, TheBinaryDataSheetHoldsTheSameData)
{
    std::string text, generated;
    {
        DataSheetEnv env;
        auto context = readSample(samplePath("glasswater.cds"));
        ASSERT_NE(context, nullptr);
        GameSystem* gs = findGameSystem("Glasswater", &gameSystems);
        text = describeGameSystem(gs, false);
        MemoryContext out;
        ASSERT_EQ(writeBinarySample(context.get(), gs, out.get()), 0);
        generated = out.file.data();
        freeContext(context.get());
    }
    std::string path = samplePath("glasswater-binary.cds");
    if (getenv("RW_REGENERATE_SAMPLES")) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, generated.data(), (DWORD)generated.size(), &written, nullptr);
        CloseHandle(f);
    }
    EXPECT_EQ(readWholeFile(path), generated) << "run the tests with RW_REGENERATE_SAMPLES=1 to write it again";
    DataSheetEnv env;
    auto context = readSample(path);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(isBinarySheet(context.get()));
    EXPECT_EQ(describeGameSystem(findGameSystem("Glasswater", &gameSystems), false), text);
    freeContext(context.get());
}
