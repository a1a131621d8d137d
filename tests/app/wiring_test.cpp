// The program's wiring sets every hook through which a lower layer calls up, and the
// lower layers reach the functions it set.
#include <gtest/gtest.h>

#include <string>

#include "items/attrlookup.h"
#include "items/hooks.h"
#include "items/itemcost.h"
#include "items/selectitemwindow.h"
#include "lang/builtins.h"
#include "lang/exprapi.h"
#include "lang/hooks.h"
#include "lang/symtab.h"
#include "model/charsheettesting.h"
#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/hooks.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "services/hooks.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterrun.h"

// Calls wireProgram and then walks the list from wiredHooks, which gives each hook a name and a
// flag that says whether it was set. Each unset hook is reported by name, since the EXPECT lets
// the loop go on.
TEST(Wiring, EveryHookIsSet)
{
    wireProgram();
    std::vector<WiredHook> hooks = wiredHooks();
    // An empty list would let the loop below pass without having checked anything.
    ASSERT_FALSE(hooks.empty());
    for (const WiredHook& hook : hooks)
        EXPECT_TRUE(hook.set) << hook.name << " is not set";
}

// Clears one hook in each of two structures, so the list has to read the live pointers and not a
// result remembered from the first wiring.
TEST(Wiring, ClearedHooksAreFoundAndSetAgain)
{
    wireProgram();
    ServiceHooks savedServices = serviceHooks;
    ModelHooks savedModel = modelHooks;
    serviceHooks.selectItemWindow = nullptr;
    modelHooks.fileErrorShown = nullptr;

    std::string unset;
    for (const WiredHook& hook : wiredHooks())
        if (!hook.set)
            unset += std::string(hook.name) + ";";
    // The whole string is compared, so a third unset hook would fail here too. The order is that
    // of wiredHooks, with the service hooks ahead of the model hooks.
    EXPECT_EQ(unset, "services: selectItemWindow;model: fileErrorShown;");

    // Wiring a second time must put back the same functions, so wireProgram may be called again on
    // a program that is already wired, as the tests here do.
    wireProgram();
    EXPECT_EQ(serviceHooks.selectItemWindow, savedServices.selectItemWindow);
    EXPECT_EQ(modelHooks.fileErrorShown, savedModel.fileErrorShown);
}

TEST(Wiring, ServicesReachTheSelectItemWindow)
{
    wireProgram();
    // With no window registered in the global pointer, the hook has to answer null rather than
    // read through it.
    EXPECT_EQ(serviceHooks.selectItemWindow(), nullptr);
    SelectItemWindow window;
    // A made-up handle is enough, because it is only compared and never passed to a Windows call.
    window.hwnd = reinterpret_cast<HWND>(0x1234);
    selectItemWindow = &window;
    EXPECT_EQ(serviceHooks.selectItemWindow(), window.hwnd);
    // The window is a local object, so the global pointer must be cleared before the test returns
    // or it would dangle.
    selectItemWindow = nullptr;
}

// Identifies a script directly and then through the file list. Both ways must find the game
// systems the script converts between, here Alpha and Beta.
TEST(Wiring, ScriptFilesAreIdentifiedAndCached)
{
    wireProgram();
    std::string path = fixturePath("scripts", "convert.cnv");
    char gameSystem[24] = "";
    FileInfo* info = nullptr;
    EXPECT_EQ(identifyFile(path.c_str(), gameSystem, sizeof gameSystem, &info, nullptr), KIND_SCRIPT);
    EXPECT_STREQ(gameSystem, "Alpha");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->gameSystem, "Alpha");
    EXPECT_STREQ(info->secondGameSystem, "Beta");
    // identifyFile hands this record to its caller, who deletes it. The record taken from the list
    // further down is only borrowed and is not deleted here.
    delete info;

    // Empties what the direct identification may have left behind, so that the list below starts
    // from nothing.
    freeFileTypeCache();
    freeGameSystems();
    {
        SettingsSandbox sandbox;
        sandbox.folder().write("convert.cnv", readWholeFile(path));
        HWND box = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        fillFileTypeList(box, 0, "Alpha", "Beta", "*.cnv", KIND_SCRIPT);
        // This must hold before entry 0 is read, for LB_GETTEXT fails on an index the list does
        // not have.
        ASSERT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 1);
        char name[MAX_PATH] = "";
        SendMessageA(box, LB_GETTEXT, 0, (LPARAM)name);
        EXPECT_STREQ(name, "convert.cnv");
        const FileInfo* cached = getFileTypeListInfo(box, 0, 0);
        ASSERT_NE(cached, nullptr);
        EXPECT_STREQ(cached->gameSystem, "Alpha");
        DestroyWindow(box);
    }
    freeFileTypeCache();
    freeGameSystems();
}

// Of three filters only the one naming Glasswater may be listed. The one for Emberfall and the one
// without a @gamesystem line stay out, so the count is 1.
TEST(Wiring, FiltersAreListedByTheirGameSystem)
{
    wireProgram();
    freeFileTypeCache();
    freeGameSystems();
    {
        SettingsSandbox sandbox;
        sandbox.folder().write("crew.flt", "@gamesystem Glasswater\r\n@description Crew card\r\nName\r\n");
        sandbox.folder().write("other.flt", "@gamesystem Emberfall\r\nName\r\n");
        sandbox.folder().write("plain.flt", "@margins 1in 1in 1in 1in\r\nName\r\n");
        HWND box = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_SORT, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        fillFileTypeList(box, 0, "Glasswater", nullptr, "*.flt", KIND_FILTER);
        ASSERT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 1);
        char name[MAX_PATH] = "";
        SendMessageA(box, LB_GETTEXT, 0, (LPARAM)name);
        EXPECT_STREQ(name, "crew.flt");
        EXPECT_EQ(getFileTypeListDescription(box, 0, 0), "Crew card");
        DestroyWindow(box);
    }
    freeFileTypeCache();
    freeGameSystems();
}

TEST(Wiring, EveryBuiltinIsInstalled)
{
    wireProgram();
    std::string missing;
    // Collects the names of all missing builtins, so that one failure shows the complete list
    // instead of the first gap.
    for (int id = 0; id < kBuiltinCount; id++)
        if (!isBuiltinBuilt(id))
            missing += std::string(findBuiltinById(id)->name) + ";";
    EXPECT_EQ(missing, "");
}

TEST(Wiring, ItemLookupsReadTheSheetsConfigurationParameters)
{
    wireProgram();
    freeGameSystems();
    {
        SettingsSandbox sandbox;
        Sheet sheet{};
        sheet.gameSystem = findGameSystem("Glasswater", &gameSystems);
        // calloc leaves the fields not set here at zero, so the preference list ends after this
        // one entry.
        auto* printInherited = static_cast<GamePreference*>(calloc(1, sizeof(GamePreference)));
        printInherited->name = _strdup("PrintInheritedOptions");
        printInherited->current = _strdup("1");
        sheet.gameSystem->preferences = printInherited;
        Item* parent = newItem(ITEM_SUBLIST);
        // The parent is flagged to pass its options on, which is why its option can count for the
        // child below.
        parent->flags1 |= ITEM_INHERITOPTS;
        parent->options = newOptionLeaf();
        parent->options->name = _strdup("Passed");
        parent->options->value = _strdup("on");
        Item* child = newItem(ITEM_ORDINARY);
        child->parent = parent;
        child->options = newOptionLeaf();
        child->options->name = _strdup("Own");
        child->options->value = _strdup("on");
        // countShownOptions takes only an item, so it learns the sheet from this lookup. The
        // matching popItemLookup must come before the sheet and the items go.
        pushItemLookup(&sheet, nullptr);
        // The child's own option and the one passed down make 2. With the parameter set to 0 the
        // inherited one drops out and 1 is left.
        EXPECT_EQ(countShownOptions(child), 2);
        EXPECT_EQ(setConfigParam(&sheet, "PrintInheritedOptions", "0"), 1);
        EXPECT_EQ(countShownOptions(child), 1);
        popItemLookup();
        // The child points to its parent, so it is freed first.
        freeItem(child, 0);
        freeItem(parent, 0);
    }
    freeGameSystems();
}

TEST(Wiring, ItemTextsAndSystemVariablesReachTheOutputLookups)
{
    wireProgram();
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr"));
    ASSERT_TRUE(sheet);
    ExprValue value{};
    ASSERT_EQ(parseExp(sheet->symbols, "@sheettype", &value), 0);
    EXPECT_STREQ(value.text, "River crew");

    Item* b = sheet->lists[0].items->next;
    ASSERT_STREQ(b->name, "b");
    ASSERT_EQ(getItemAttribute(b, nullptr, findItemAttributeId("item"), "item", &value), 1);
    EXPECT_STREQ(value.text, "b\t2");
    // Looking up the adjustment puts values in place of names where it can: x and c each become 2,
    // while Strength stays as a word.
    b->adj = strdup("Strength + x * c");
    ASSERT_EQ(getItemAttribute(b, nullptr, findItemAttributeId("adj"), "adj", &value), 1);
    EXPECT_STREQ(value.text, "Strength + 2 * 2");
    setBlankSheetMode(1);
    ASSERT_EQ(getItemAttribute(b, nullptr, findItemAttributeId("blankcharsheet"), "blankcharsheet", &value), 1);
    EXPECT_EQ(value.integer, 1);
    // The blank sheet mode is set by a call that names no sheet, so it is switched back before the
    // remaining lookups.
    setBlankSheetMode(0);

    // Rope is a direct child of an item at the top of the second list, so it has exactly one
    // ancestor.
    Item* rope = sheet->lists[1].items->next->firstChild;
    ASSERT_STREQ(rope->name, "Rope");
    std::string text;
    ASSERT_EQ(getItemCostAttributeText(rope, "nancestors", text), 1);
    EXPECT_EQ(text, "1");
}

TEST(Wiring, AListsChangeExpressionIsBoundAsItIsRead)
{
    wireProgram();
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(readWholeFile(fixturePath("charsheet", "lists.chr")), "lists.chr"));
    ASSERT_TRUE(sheet);
    const SheetList& gear = sheet->lists[0];
    // Reading the sheet must do more than keep this text: the variable on its left side has to
    // exist in the sheet's symbols, and the list has to point to a variable.
    ASSERT_STREQ(gear.changeExp, "GearChanged = GearTotal");
    EXPECT_NE(gear.changeVariable, nullptr);
    EXPECT_NE(findVariable(sheet->symbols, "GearChanged"), nullptr);
}
