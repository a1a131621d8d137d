/*
 * Builds game systems by hand and checks how their definitions are ordered, looked up and freed.
 * Records are zeroed with calloc and their texts made with own, then hung on a game system, which
 * takes them over; freeing it must bring the count of heap blocks back to where it was. Objects
 * with destructors report through a shared counter instead. The tests also share the global list
 * of game systems, so those that add to it empty it again, and anything made once on first use has
 * to exist before blocks are counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/datafileentry.h"
#include "model/dynoptions.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "model/ruletable.h"
#include "model/scriptmenu.h"
#include "modeltesting.h"
#include "services/collator.h"
#include "services/random.h"

namespace {

int destroyed = 0;   // objects of the classes below deleted

// The classes here are deleted through pointers to their bases, so the counter rises only if the
// right destructor runs.
struct TestRule : Rule {
    TestRule() : Rule("Rules\\Ashfall", "", "r", "1", "r") {}
    ~TestRule() override { destroyed++; }
};
struct TestIndex : KeywordIndex {
    std::vector<Item*> removed;
    ~TestIndex() override { destroyed++; }
    void removeItem(Item* item) override { removed.push_back(item); }
};
// Stands in for an item data map with one live record, whose name matches in any case.
struct TestItemData : ItemDataMap {
    std::string live;
    ~TestItemData() override { destroyed++; }
    bool hasLiveRecord(const char* name) const override { return lstrcmpiA(name, live.c_str()) == 0; }
};
struct TestOptionSets : DynamicOptionSets {
    ~TestOptionSets() override { destroyed++; }
};

// Zeroed memory leaves the next pointer empty and the folder flag unset, which is what makes this
// a leaf. The list it is inserted into owns it, with its texts.
OptionDef* leafDef(const char* name)
{
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->leaf.kind = OPT_TEXT;
    def->leaf.name = own(name);
    def->leaf.value = own("v");
    return def;
}

// The children go through the sorted insertion, so the order of the arguments does not matter:
// Red, Blue is stored as Blue, Red. The folder takes the children over and they are freed with it.
OptionDef* folderDef(const char* name, std::initializer_list<OptionDef*> children)
{
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->defFlags = OPTDEF_FOLDER;
    def->folderName = own(name);
    for (OptionDef* child : children)
        insertOptionDefSorted(&def->children, child);
    return def;
}

// Puts folder names in brackets, so that a folder and a leaf of the same name can be told apart in
// the result.
std::vector<std::string> keys(const OptionDef* first)
{
    std::vector<std::string> out;
    for (; first; first = first->next)
        out.push_back(isOptionFolder(first) ? std::string("[") + first->folderName + "]" : first->leaf.name);
    return out;
}

// The returned number is the place in the chain counted from 0, and folders and leaves are sorted
// together. Delta goes between beta and Gamma and so gets 2.
TEST(GameSystems, OptionDefinitionsInsertInNameOrder)
{
    OptionDef* head = nullptr;
    EXPECT_EQ(insertOptionDefSorted(&head, leafDef("Alpha")), 0);
    EXPECT_EQ(insertOptionDefSorted(&head, leafDef("Gamma")), 1);
    EXPECT_EQ(insertOptionDefSorted(&head, leafDef("beta")), 1);
    EXPECT_EQ(insertOptionDefSorted(&head, folderDef("Delta", {leafDef("x")})), 2);
    OptionDef* second = leafDef("BETA");
    // BETA equals beta when case is ignored, so it goes behind it at 2 and moves Delta to 3 and
    // Gamma to 4; zeta then ends up at 5.
    EXPECT_EQ(insertOptionDefSorted(&head, second), 2);   // after the existing equal key
    EXPECT_EQ(insertOptionDefSorted(&head, leafDef("zeta")), 5);
    EXPECT_EQ(keys(head), (std::vector<std::string>{"Alpha", "beta", "BETA", "[Delta]", "Gamma", "zeta"}));
    freeOptionDefList(head);
}

// Many insertions through the array of a chain put each definition where the walk
// puts it: equal names (in any case) after each other in arrival order, folders by their
// folder names, into a chain that held definitions before.
TEST(GameSystems, OptionDefinitionsInsertedByHalvingGoWhereTheWalkPutsThem)
{
    // The names are picked to strain the comparison: digits, hyphens, a trailing blank, an empty
    // name, and accented letters in both cases. The t after an escape such as \xC9 is no
    // hexadecimal digit, so the escape ends there.
    const char* const names[] = {"Finish 1-10", "Finish 1-9", "finish 1-9", "Alpha",    "",         "alpha",
                                 "Zeta",        "ALPHA",      "Finish 2-0", "beta",     "Beta-",    "beta ",
                                 "~tilde",      "Ash",        "ash",        "\xC9tude", "\xE9tude", "Etude"};
    // With 4, the first four definitions go in by the plain walk, so the array starts out empty
    // beside a chain that already has members.
    for (int prefilled : {0, 4}) {
        SCOPED_TRACE(prefilled);
        OptionDef* walked = nullptr;
        OptionDef* halved = nullptr;
        OptionDefChain chain;
        for (int i = 0; i < 200; i++) {
            std::string name = names[randomBelow((int)(sizeof names / sizeof *names))];
            bool folder = randomBelow(5) == 0;
            std::string tag = std::to_string(i);
            // Two equal definitions are made because each chain owns and later frees its own.
            OptionDef* a = folder ? folderDef(name.c_str(), {}) : leafDef(name.c_str());
            OptionDef* b = folder ? folderDef(name.c_str(), {}) : leafDef(name.c_str());
            for (OptionDef* d : {a, b})
                if (!folder) {
                    // The running number becomes the value, so leaves of equal name can be told
                    // apart and their arrival order compared. The text given by leafDef is
                    // released first. Folders carry no number; for them the returned position is
                    // compared.
                    free(d->leaf.value);
                    d->leaf.value = own(tag.c_str());
                }
            // The walk is the reference: its position is what the other insertion has to return
            // for the same definition.
            int position = insertOptionDefSorted(&walked, a);
            if (i < prefilled)
                EXPECT_EQ(insertOptionDefSorted(&halved, b), position);
            else
                EXPECT_EQ(insertOptionDefSorted(&halved, b, chain), position);
        }
        std::vector<std::string> order[2];
        for (int k = 0; k < 2; k++)
            for (const OptionDef* d = k ? halved : walked; d; d = d->next)
                order[k].push_back(isOptionFolder(d) ? std::string("[") + d->folderName + "]"
                                                     : std::string(d->leaf.name) + "/" + d->leaf.value);
        EXPECT_EQ(order[0], order[1]);
        // The array must cover the whole chain, including definitions that were there before it
        // was first used.
        EXPECT_EQ(chain.defs.size(), order[1].size());
        freeOptionDefList(walked);
        freeOptionDefList(halved);
    }
}

// Unlike option names, string names are matched with case: Currency and currency are two
// definitions, and CURRENCY finds neither.
TEST(GameSystems, StringDefinitionsMatchNamesExactly)
{
    GameSystem* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    StringDef* def = addStringDef(gs, "Currency", "gold crowns");
    ASSERT_NE(def, nullptr);
    addStringDef(gs, "currency", "copper");
    EXPECT_STREQ(findStringDef(gs, "Currency"), "gold crowns");
    EXPECT_STREQ(findStringDef(gs, "currency"), "copper");
    EXPECT_EQ(findStringDef(gs, "CURRENCY"), nullptr);
    EXPECT_EQ(gs->stringDefs, def);   // appended in order
    // freeGameSystem empties the record but does not release it. This one was made with calloc
    // outside the global list, so the test frees it.
    freeGameSystem(gs);
    free(gs);
}

// The pointers must be null after freeing, so that the emptied record holds nothing that could be
// freed twice. Blocks are counted after the record itself is gone.
TEST(GameSystems, FreeingADescriptionOnlyGameSystem)
{
    long before = heapBlocksInUse();
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    gs->searchPath = own("Ashfall;Ashfall\\data");
    gs->helpFile = own("ashfall.hlp");
    gs->coreSystem = own("Core");
    gs->extensions = new std::vector<ExtensionPair>{{"ash", "Ashfall sheet"}, {"asd", "Ashfall data"}};
    freeGameSystem(gs);
    EXPECT_EQ(gs->searchPath, nullptr);
    EXPECT_EQ(gs->extensions, nullptr);
    free(gs);
    EXPECT_EQ(heapBlocksInUse(), before);
}

TEST(GameSystems, FreeGameSystemFreesEverythingItOwns)
{
    {   // warm-up of what the modules and the window system keep for good
        // Looking up an unknown name creates the record and links it into the list, so the fields
        // can be filled right away.
        GameSystem* warm = findGameSystem("Warm", &gameSystems);
        ACCEL accel{FVIRTKEY | FCONTROL, 'R', 10000};
        warm->accelerators = CreateAcceleratorTableA(&accel, 1);
        auto* cat = static_cast<Category*>(calloc(1, sizeof(Category)));
        cat->items = chain({makeItem("Climb"), makeSublist("Lore", {makeItem("History")})});
        sortItems(&cat->items, 0, 0, cat);   // the sort's tables are made on first use
        warm->categories = cat;
        freeGameSystems();
        ignoreInitialCollator();   // made, with its words, on first use by a sort
    }
    // Counted after the warm-up; otherwise blocks that are made once and kept would look like
    // leaks of the game system built below.
    long before = heapBlocksInUse();
    destroyed = 0;
    GameSystem* gs = findGameSystem("Ashfall", &gameSystems);
    ASSERT_NE(gs, nullptr);
    gs->dataSheets = newDataFileEntry("core.cds");
    auto* cat = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(cat->name, "Skills");
    cat->items = chain({makeItem("Climb"), makeSublist("Lore", {makeItem("History")})});
    // The sort keys are a further allocation that hangs on the category, so the test makes sure
    // they exist before expecting them to be freed.
    sortItems(&cat->items, 0, 0, cat);   // keeps its sort keys with the category
    ASSERT_NE(cat->sortKeys, nullptr);
    cat->rules = new RuleTable();
    cat->rules->add("one", new TestRule());
    cat->keywordIndex = new TestIndex();
    cat->itemData = new TestItemData();
    gs->categories = cat;
    insertOptionDefSorted(&gs->optionDefs, folderDef("Colours", {leafDef("Red"), leafDef("Blue")}));
    insertOptionDefSorted(&gs->optionDefs, leafDef("Size"));
    addStringDef(gs, "a", "b");
    auto* entry = static_cast<ScriptMenuEntry*>(calloc(1, sizeof(ScriptMenuEntry)));
    entry->title = own("Generate");
    entry->file = own("gen.scp");
    auto* sub = static_cast<ScriptMenuNode*>(calloc(1, sizeof(ScriptMenuNode)));
    sub->text = own("Tools");
    sub->condition = own("1");
    auto* item = static_cast<ScriptMenuNode*>(calloc(1, sizeof(ScriptMenuNode)));
    item->kind = 1;
    item->text = own("Roll");
    item->script = own("roll();");
    // The menu tree has two levels, so freeing has to follow both the children and the texts of
    // each node.
    sub->children = item;
    entry->tree = sub;
    gs->scriptMenus = entry;
    ACCEL accel{FVIRTKEY | FCONTROL, 'R', 10000};
    gs->accelerators = CreateAcceleratorTableA(&accel, 1);
    // The handle is copied because the game system that holds it will be gone when it is checked.
    HACCEL accelerators = gs->accelerators;
    auto* pref = static_cast<GamePreference*>(calloc(1, sizeof(GamePreference)));
    pref->name = own("Magic");
    pref->prompt = own("Use magic");
    pref->defaultValue = own("1");
    pref->current = own("0");
    auto* value = static_cast<ScriptListEntry*>(calloc(1, sizeof(ScriptListEntry)));
    value->text = own("Low");
    pref->values = value;
    gs->preferences = pref;
    gs->preferenceSheet = own("Heroic");
    gs->defines = newDefineValue(DEFINE_VAR, "Gravity", "1", 3);
    gs->rules = new RuleTable();
    gs->rules->add("a", new TestRule());
    gs->rules->add("b", new TestRule());
    gs->pendingRuleDefaults = new RuleDefaults{{"Later=Low=true"}};
    gs->dynamicOptions = new TestOptionSets();
    gs->searchPath = own("Ashfall");
    gs->extensions = new std::vector<ExtensionPair>{{"ash", "Ashfall"}};

    freeGameSystems();
    EXPECT_EQ(gameSystems, nullptr);
    // Three rules, one in the category's table and two in the game system's, plus the keyword
    // index, the item data and the option sets make 6.
    EXPECT_EQ(destroyed, 6);
    // With no destination this call returns the number of entries in the table, which would be 1
    // for a live one; 0 shows that the handle was destroyed.
    EXPECT_EQ(CopyAcceleratorTableA(accelerators, nullptr, 0), 0);
    EXPECT_EQ(heapBlocksInUse(), before);
}

// The default record stands apart from the list, which stays empty after it is looked up. Freeing
// clears its fields but keeps its address, so pointers to it remain good. The check for an empty
// list relies on earlier tests having cleaned up.
TEST(GameSystems, DefaultRecordIsEmptiedButNeverReleased)
{
    GameSystem* def = findGameSystem("", &gameSystems);
    EXPECT_EQ(def, defaultGameSystem());
    EXPECT_EQ(findGameSystem("", &gameSystems), def);
    EXPECT_EQ(gameSystems, nullptr);
    def->searchPath = own("Shared");
    freeGameSystems();
    EXPECT_EQ(findGameSystem("", &gameSystems), def);
    EXPECT_EQ(def->searchPath, nullptr);
}

// The chain mixes the three kinds of definition, and freeing its head must release them all. The
// last argument of newDefineValue ends up as the data sheet id.
TEST(GameSystems, DefinesFreeWholeChains)
{
    long before = heapBlocksInUse();
    DefineValue* first = newDefineValue(DEFINE_VAR, "a", "1", 0);
    first->next = newDefineValue(DEFINE_ARRAY, "b[2]", "1,2", 1);
    first->next->next = newDefineValue(DEFINE_FUNC, "f(x)", "x*2", 2);
    EXPECT_STREQ(first->next->name, "b[2]");
    EXPECT_EQ(first->next->dataSheetId, 1);
    freeDefineValueList(first);
    EXPECT_EQ(heapBlocksInUse(), before);
}

}   // namespace
