// The sample game system in samples/: its text data sheet (macros and an include) loads
// with every section, and its binary data sheet is the same data written by the test
// support's whole data sheet writer. Run with RW_REGENERATE_SAMPLES=1 to write the
// binary file again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datasheetenv.h"
#include "model/charsheetfile.h"
#include "model/item.h"
#include "model/keywords.h"
#include "support/datasheetwriter.h"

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

}   // namespace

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
    EXPECT_STREQ(feather->cat, "Charm;Rare");   // through the macro's $$if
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
    EXPECT_STREQ(context->defines->value, "3");   // $(TIDE) replaced
    EXPECT_NE(findVariable(gs->symbols, "drift"), nullptr);
    EXPECT_EQ(context->pageInfo.text.tabCount, 2);
    ASSERT_NE(gs->optionDefs, nullptr);
    freeContext(context.get());
}

// A calling's requirement must read the sheet's attribute: a bare name would be an item
// of that name, which no crew member has. The macro's body writes the expression's
// dollar sign right before the attribute's reference.
TEST(SampleGameSystem, TheCallingsRequireTheirAttributeAsASheetVariable)
{
    DataSheetEnv env;
    auto context = readSample(samplePath("glasswater.cds"));
    ASSERT_NE(context, nullptr);
    GameSystem* gs = findGameSystem("Glasswater", &gameSystems);
    Category* callings = findCategory(gs, "Callings", 1);
    ASSERT_NE(callings, nullptr);
    const struct {
        const char* name;
        const char* cat;
        const char* prereq;
    } cases[] = {
        {"Ferrier", "Calling;Strength", "$Strength >= 2"},
        {"Glassreader", "Calling;Memory", "$Memory >= 2"},
        {"Ropewarden", "Calling;Nerve", "$Nerve >= 2"},
        {"Bargemaster", "Calling;Nerve", "$Nerve >= 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Item* calling = findItem(callings->items, c.name, 0);
        ASSERT_NE(calling, nullptr);
        EXPECT_STREQ(calling->cat, c.cat);
        EXPECT_STREQ(calling->prereq, c.prereq);
    }
    // The pole hook's item data asks for the same strength.
    Category* gear = findCategory(gs, "Gear", 1);
    ItemDataTable* hook = gear->itemData->findTable("Pole Hook");
    ASSERT_NE(hook, nullptr);
    std::string prereqs;
    EXPECT_TRUE(hook->joinPrereqs(prereqs));
    EXPECT_EQ(prereqs, "$Strength >= 2");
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
        ASSERT_EQ(writeWholeBinaryDataSheet(context.get(), gs, out.get()), 0);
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
