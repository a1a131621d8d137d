/*
 * Runs automatic-item texts, in which references name the items to add and words after '?' steer
 * how, against a game system read from a small data sheet. Most tests call run, which puts an
 * owner on the list and hands the text to addAutomaticItems; its result (a count, or -1 for an
 * error) and the stop flag for a cancel are then compared with the lists. Dialogs and messages are
 * scripted on a DialogSeam before the run that shows them. The last tests insert items through a
 * list window and check its rows as well.
 */
#include "items/autoitems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/autodirectives.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/numtext.h"
#include "lang/symtab.h"
#include "model/datasheetload.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/random.h"
#include "services/strutil.h"
#include "support/dialogseam.h"

namespace {

using Names = std::vector<std::string>;

// The small game system of the fixture data sheet, read afresh for each test.
GameSystem* loadAutoworld()
{
    // Tests change data items in place, Tier3's text for example, so the systems of the test
    // before are dropped and the data sheet is read again.
    freeGameSystems();
    clearNotFoundDataSheets();
    // No copyright pause before each test's read.
    HKEY key = openSettingsKey();
    writeSettingInt(key, setting::copyrightDelay.section, setting::copyrightDelay.name, 0);
    closeSettingsKey(key);
    // The fixture is looked for below RW_SOURCE_DIR or, without that variable, below the current
    // directory.
    const char* root = getenv("RW_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/tests/fixtures/autoitems/autoitems.cds";
    Sheet context{};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    context.io.handle = file;
    strcpy(context.path, path.c_str());
    strcpy(context.name, "autoitems.cds");
    int id = 0, level = 0;
    int read = readDataSheetFile(&context, &gameSystems, &id, 0, 1, &level);
    CloseHandle(file);
    // The handle is closed by now; clearing it keeps context from holding on to it when it goes
    // out of scope.
    context.io.handle = nullptr;
    EXPECT_TRUE(read);
    return findGameSystem("Autoworld", &gameSystems);
}

// A hidden list window whose control 99 is an owner-drawn list box of items.
class ListWindow {
public:
    ListWindow()
    {
        // Created without WS_VISIBLE, so neither the window nor its list box appears on the screen
        // during the tests.
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr);
        // An owner-drawn list box without LBS_HASSTRINGS keeps a pointer for each row instead of a
        // text. That is why checkConsistent can read the items back with LB_GETITEMDATA.
        box_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 0, 0, 200, 100,
                               parent_, (HMENU)(INT_PTR)IDC_LIST_ROWS, nullptr, nullptr);
        SendMessageA(box_, LB_SETITEMHEIGHT, 0, 10);
    }
    // Destroying the parent destroys the list box with it, so box_ needs no call of its own.
    ~ListWindow() { DestroyWindow(parent_); }
    // A copy would destroy the same window a second time.
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;
    HWND box() const { return box_; }
    HWND window() const { return parent_; }
    int count() const { return (int)SendMessageA(box_, LB_GETCOUNT, 0, 0); }

private:
    HWND parent_;
    HWND box_;
};

// Lists the names of one chain in order without going down into sublists; an item without a name
// gives an empty string.
Names names(const Item* chain)
{
    Names out;
    for (const Item* item = chain; item; item = item->next)
        out.push_back(item->name ? item->name : "");
    return out;
}

// Holds a sheet with two lists whose items come from the category Gear. Several tests call SetUp
// and TearDown by hand to run more than one case. This works because SetUp replaces the sheet
// before it loads the game system, and TearDown can be repeated on an empty ts.
class AutoItems : public testing::Test {
protected:
    void SetUp() override
    {
        // The assignment also frees the sheet of an earlier SetUp. That has to happen before
        // loadAutoworld frees the game system this sheet points to.
        ts = std::make_unique<TestSheet>();
        gs = loadAutoworld();
        ASSERT_NE(gs, nullptr);
        ts->sheet()->gameSystem = gs;
        list = ts->addList("Gear");
        strcpy(list->categoryName, "Gear");
        // Both lists draw on the same category, so an item can go to either; "?list:Equip" leads
        // to this one.
        other = ts->addList("Equipment");
        strcpy(other->categoryName, "Gear");
    }
    void TearDown() override
    {
        // The sheet goes first because it still points to the game system.
        ts.reset();
        freeGameSystems();
    }

    // An owner on the list with the text, and the text run for it.
    int run(const char* text, DWORD flags2 = 0, int* stop = nullptr)
    {
        // The owner has no automatic text of its own, so adding it to the list brings no further
        // items; the text under test is passed separately below.
        owner = newItem(ITEM_ORDINARY);
        setText(owner->name, "Owner");
        setText(owner->level, "1");
        owner->flags2 |= flags2;
        EXPECT_EQ(addItemToList(ts->sheet(), list, nullptr, owner, nullptr, nullptr, 0), 1);
        int localStop = 0;
        // The result is the number of items added, or -1 after an error. A cancelled run returns
        // its count so far and sets the stop flag.
        int result = addAutomaticItems(ts->sheet(), list, nullptr, owner, text, nullptr, stop ? stop : &localStop);
        // Checked after failed and cancelled runs too: whatever they leave behind must still form
        // sound lists.
        checkConsistent(list);
        checkConsistent(other);
        return result;
    }

    // A copy of the data item, as the select-item window hands it over.
    Item* dataCopy(const char* name)
    {
        // The category's plain items are searched first, then its sublists, which is how Bag is
        // found.
        Category* category = findCategory(gs, "Gear", 1);
        Item* data = findItem(category->items, name, 0);
        if (!data)
            data = findSublistInChain(category->items, name);
        EXPECT_NE(data, nullptr) << name;
        // Gives a new copy that the caller puts on a list, or null after a recorded failure when
        // the data sheet has no such item.
        return data ? copyItem(data, nullptr, nullptr) : nullptr;
    }

    Item* onList(const char* name, SheetList* where = nullptr)
    {
        return findItem((where ? where : list)->items, name, 1);
    }

    // Positions gap-free, links consistent, rows the shown items in order and the
    // total a fresh summing.
    void checkConsistent(SheetList* which, HWND box = nullptr)
    {
        std::vector<Item*> shown;
        // Collects the items that should have a row, in the order of the rows, while it checks the
        // links.
        checkChain(which, which->items, nullptr, true, shown);
        if (box) {
            int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
            ASSERT_EQ(count, (int)shown.size());
            for (int row = 0; row < count; row++) {
                Item* item = reinterpret_cast<Item*>(SendMessageA(box, LB_GETITEMDATA, row, 0));
                EXPECT_EQ(item, shown[row]) << "row " << row;
                EXPECT_EQ(item->row, row);
            }
        }
        // sumListTotal writes the total anew, so the total kept up during the run is put aside
        // first and compared with the fresh one.
        double total = which->total;
        sumListTotal(ts->sheet(), which);
        EXPECT_DOUBLE_EQ(total, which->total);
    }

    void checkChain(SheetList* which, Item* chain, Item* parent, bool visible, std::vector<Item*>& shown)
    {
        // Positions start at 0 again in each chain, so an item's position counts its place among
        // its siblings and not its row.
        int position = 0;
        for (Item* item = chain; item; item = item->next, position++) {
            EXPECT_EQ(item->position, position) << item->name;
            EXPECT_EQ(item->parent, parent) << item->name;
            // Items at the top level point to their list; those inside a sublist have null there
            // and point to their parent.
            EXPECT_EQ(item->list, parent ? nullptr : which) << item->name;
            if (visible)
                shown.push_back(item);
            // Children are checked even in a closed sublist, but they count as shown only when
            // each sublist above them is open.
            if (item->kind == ITEM_SUBLIST)
                checkChain(which, item->firstChild, item, visible && (item->flags1 & ITEM_OPEN), shown);
        }
    }

    std::unique_ptr<TestSheet> ts;
    GameSystem* gs = nullptr;
    SheetList* list = nullptr;
    SheetList* other = nullptr;
    Item* owner = nullptr;
};

// --- References -------------------------------------------------------------------------

TEST_F(AutoItems, PlainReferencesAddTheirItemsTiedToTheOwner)
{
    ASSERT_EQ(run("Sword;Shield"), 2);
    EXPECT_EQ(names(list->items), (Names{"Owner", "Sword", "Shield"}));
    // The owner gets its id from the run, and the added items carry that id as autoParent; the
    // deletion tests depend on this tie.
    EXPECT_NE(owner->autoId, 0);
    for (const char* name : {"Sword", "Shield"}) {
        Item* item = onList(name);
        EXPECT_EQ(item->autoParent, owner->autoId) << name;
        EXPECT_TRUE(item->flags1 & ITEM_AUTOADDED) << name;
        EXPECT_TRUE(item->flags1 & ITEM_EXCLUDED) << "kept out of the total without ?charge";
    }
    EXPECT_DOUBLE_EQ(onList("Sword")->cost, 5);
    EXPECT_EQ(automaticItemDepth(), 0);
}

TEST_F(AutoItems, ReferenceFormsResolveAsWritten)
{
    // A name in square brackets renames the copy, while original keeps the data item's name. A
    // reference without a data item still adds an item of that name, with no original and a cost
    // of 0.
    struct Case {
        const char* text;
        const char* name;       // the item added
        const char* original;   // its original name, or null
        const char* level;      // its level text
        double cost;
        const char* origCat;   // or null
    };
    const Case cases[] = {
        // A cost formula (x*2) takes the reference's level.
        {"Dagger=3[Backup Dagger]", "Backup Dagger", "Dagger", "3", 6, nullptr},
        // Without one the level is the data item's and the number becomes the cost.
        {"Weapons:Dagger=4", "Dagger", "Dagger", "1", 4, "Weapons"},
        {"NoSuchCategory:Thing", "Thing", nullptr, nullptr, 0, nullptr},
        {"Nothing", "Nothing", nullptr, nullptr, 0, nullptr},
        {"?defitem:Rope;Nothing", "Nothing", "Rope", "1", 1, nullptr},
        {"Dagger=@@1+2@@", "Dagger", "Dagger", "3", 6, nullptr},
        {"`Unknown`Rope", "Rope", "Rope", "1", 1, nullptr},
        {"?defitemval:5;Dagger", "Dagger", "Dagger", "5", 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The framework has called SetUp once already; calling it for each case gives every text a
        // list with nothing but its own owner.
        SetUp();
        ASSERT_EQ(run(c.text), 1);
        Item* item = onList(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->original, c.original);
        EXPECT_STREQ(item->level, c.level);
        EXPECT_DOUBLE_EQ(item->cost, c.cost);
        EXPECT_STREQ(item->origCat, c.origCat);
        TearDown();
    }
}

TEST_F(AutoItems, LastItemAddedNamesThePreviousItem)
{
    // Both spellings are read when their reference is reached: the first finds Rope and makes
    // Spare of it, the second already finds Spare. Third therefore has Spare as its original, not
    // Rope.
    ASSERT_EQ(run("Rope;@@LastItemAdded@@[Spare];`LastItemAdded`[Third]"), 3);
    EXPECT_EQ(names(list->items), (Names{"Owner", "Rope", "Spare", "Third"}));
    EXPECT_STREQ(onList("Third")->original, "Spare");
}

TEST_F(AutoItems, WithoutDuplicatesAnExistingItemIsRaisedNotCopied)
{
    Item* dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    // The listed Dagger has level 1 and 3 is asked for, so it is raised and tied to the owner.
    // Nothing is added, hence the result 0.
    ASSERT_EQ(run("Dagger=3", ITEM2_NOAUTODUP), 0);
    EXPECT_EQ(names(list->items), (Names{"Dagger", "Owner"}));
    EXPECT_STREQ(dagger->level, "3");
    EXPECT_EQ(dagger->autoParent, owner->autoId);

    SetUp();
    dagger = dataCopy("Dagger");
    // Already above the level 1 asked for below, and it must not be lowered to it.
    setText(dagger->level, "3");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    ASSERT_EQ(run("Dagger=1", ITEM2_NOAUTODUP), 0);
    EXPECT_STREQ(dagger->level, "3");

    SetUp();
    dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    // The '!' asks for a copy even though the owner wants no duplicates.
    ASSERT_EQ(run("!Dagger", ITEM2_NOAUTODUP), 1);
    EXPECT_EQ(names(list->items), (Names{"Dagger", "Owner", "Dagger"}));
}

TEST_F(AutoItems, APlusReferenceRaisesAnExistingFormulaItem)
{
    Item* dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    // Dagger is listed and rises from 1 to 2 without counting as added; Rope is not listed, so it
    // is added and makes up the result of 1.
    ASSERT_EQ(run("+Dagger;+Rope"), 1);
    EXPECT_DOUBLE_EQ(valueAsDouble(dagger->levelResult), 2);
    EXPECT_EQ(names(list->items), (Names{"Dagger", "Owner", "Rope"}));

    // Raised as Add 1 raises it: to the next level its check accepts, kept as its level.
    SetUp();
    dagger = dataCopy("Dagger");
    // From level 1 the check turns down 2 and 3, so one raise must go straight to 4.
    setText(dagger->checkExp, "x>=4");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    ASSERT_EQ(run("+Dagger"), 0);
    EXPECT_DOUBLE_EQ(valueAsDouble(dagger->levelResult), 4);
    EXPECT_STREQ(dagger->level, "4");
}

// --- Directives ---------------------------------------------------------------------------

TEST_F(AutoItems, ConditionsTakeExactlyOneBranch)
{
    // For a strength of 7 the first condition fails and ?elseif holds, so Axe is added and ?else
    // is passed over. Rope stands behind ?endif and comes in each case, which makes two items.
    const char* text = "?if:str>10;Sword;?elseif:str>5;Axe;?else;Mace;?endif;Rope";
    const std::pair<const char*, const char*> cases[] = {{"12", "Sword"}, {"7", "Axe"}, {"2", "Mace"}};
    for (const auto& [strength, expected] : cases) {
        SCOPED_TRACE(strength);
        SetUp();
        ts->define("str", strength);
        ASSERT_EQ(run(text), 2);
        EXPECT_EQ(names(list->items), (Names{"Owner", expected, "Rope"}));
        TearDown();
    }
}

// Expressions read how deeply automatic items are being added.
TEST_F(AutoItems, TheDepthOfNestedRunsIsASystemVariable)
{
    // Tier1 adds Tier2, which adds Tier3, so Tier3's own text runs at depth 3. Rope on the list
    // means the expression read 3; Bow would mean another depth.
    Item* tier3 = findItem(findCategory(gs, "Gear", 1)->items, "Tier3", 0);
    setText(tier3->autoItems, "?if:@autoitemdepth = 3;Rope;?else;Bow;?endif");
    ts->symbols()->owner = ts->sheet();   // as a sheet read or made by the program has it
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dataCopy("Tier1"), nullptr, nullptr, 1), 1);
    EXPECT_NE(onList("Rope"), nullptr);
    EXPECT_EQ(onList("Bow"), nullptr);
    // The depth must be back at 0 once the outermost run is over.
    EXPECT_EQ(automaticItemDepth(), 0);
}

TEST_F(AutoItems, NineNestedConditionsWorkAndTheTenthFails)
{
    std::string nine, ten;
    for (int i = 0; i < 9; i++)
        nine += "?if:1;";
    nine += "Rope;";
    for (int i = 0; i < 9; i++)
        nine += "?endif;";
    ASSERT_EQ(run(nine.c_str()), 1);

    SetUp();
    // No ?endif is needed here, as the run has to fail at the tenth ?if, before it reaches Rope.
    for (int i = 0; i < 10; i++)
        ten += "?if:1;";
    ten += "Rope;";
    DialogSeam seam;
    seam.expectMessage("Maximum if nesting exceeded in automatic item: Owner").press(IDOK);
    EXPECT_EQ(run(ten.c_str()), -1);
    EXPECT_EQ(onList("Rope"), nullptr);
}

// Every failing directive shows its messages and fails the run; what was added before
// stays.
TEST_F(AutoItems, FailingDirectivesReportAndKeepWhatWasAdded)
{
    // Rope stands in front of the faulty part and Sword, in most cases, behind it. Finding Rope
    // but no Sword shows that the run ended at the fault. A case may list two messages, which are
    // answered one after the other.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"Rope;?bogus;Sword", {"Bad autoitem modifier: bogus (Rope;?bogus;Sword)"}},
        {"Rope;?endif;Sword", {"?endif found without matching ?if in automatic item: Owner"}},
        {"Rope;?else;Sword", {"?else found without matching ?if in automatic item: Owner"}},
        {"Rope;?cat:Nope;Sword", {"Source category 'Nope' does not exist (Owner)"}},
        {"Rope;?list:Nope;Sword", {"Target list 'Nope' referenced in autoitems list not found"}},
        {"Rope;?open;Sword", {"?open error: Last item added was not sublist: Rope.", "Error with ?open/close"}},
        {"Rope;?choose:Title", {"Missing ; in autoitem modifier: Rope;?choose:Title"}},
        {"Rope;?choose:NoComma;", {"Title missing after ?choose."}},
        {"Rope;?choose:T,2x;", {"Missing comma after item count in ?choose."}},
        {"Rope;?opt:Nope=1;Sword", {"Cannot find option Nope for automatic item Sword."}},
        {"Rope;?opt:Bonus=1+;Sword", {"Bad expression in ?opt:Bonus=1+."}},
        {"Rope;?itemref:Colour;Sword", {"Item reference missing from ?itemref (Colour)"}},
        {"Rope;?itemref:Nope=x;Sword", {"Cannot find itemref option Nope for automatic item"}},
        {"Rope;?setval:no comma;Sword", {"Missing variable in setval."}},
        {"Rope;?set:nocolon;Sword", {"An error occurred in the ?set command:\r\nnocolon"}},
        {"Rope;?set:Sheet:field=1;Sword", {"Unable to find dialog named Sheet"}},
        {"Rope;?addopt:Nope=1;Sword", {"No option named Nope can be found."}},
        {"Rope;?datasheet:nowhere.cds;Sword", {"nowhere.cds", "The data sheet nowhere.cds could not be loaded"}},
        {"Rope;?if:1+;Sword;?endif", {"Expression error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        {
            DialogSeam seam;
            for (const std::string& message : c.messages)
                seam.expectMessage(message).press(IDOK);
            EXPECT_EQ(run(c.text), -1);
        }
        EXPECT_NE(onList("Rope"), nullptr);
        EXPECT_EQ(onList("Sword"), nullptr);
        TearDown();
    }
}

TEST_F(AutoItems, PendingStateShapesTheNextItems)
{
    // Each '?' word changes a state that holds for the references after it until ?clear. The
    // option values are worked out (1+2 gives 3, 2*2 gives 4), but the qualifier takes Bonus as it
    // was written, which makes it q1+2.
    ASSERT_EQ(run("?charge;?adj:str+1;?addcat:Gift;?opt:Bonus=1+2;?opt:Colour[Hue]=2*2;?qualifier:q`Bonus`;Rope;"
                  "?clear;Axe"),
              2);
    Item* rope = onList("Rope");
    EXPECT_FALSE(rope->flags1 & ITEM_EXCLUDED);
    EXPECT_STREQ(rope->adj, "str+1");
    EXPECT_STREQ(rope->cat, "Tool;Gift");
    ASSERT_NE(rope->options, nullptr);
    EXPECT_STREQ(rope->options->name, "Bonus");
    EXPECT_STREQ(rope->options->value, "3");
    ASSERT_NE(rope->options->next, nullptr);
    EXPECT_STREQ(rope->options->next->name, "Hue");
    EXPECT_STREQ(rope->options->next->original, "Colour");
    EXPECT_STREQ(rope->options->next->value, "4");
    EXPECT_STREQ(rope->options->next->qual, "q1+2");
    Item* axe = onList("Axe");
    // Behind ?clear nothing of that state is left: no options, no extra category, and the item is
    // kept out of the total again.
    EXPECT_EQ(axe->options, nullptr);
    EXPECT_TRUE(axe->flags1 & ITEM_EXCLUDED);
    EXPECT_STREQ(axe->cat, "Weapon");
}

TEST_F(AutoItems, KeptOptionsSurviveClearopt)
{
    // ?zopt drops Colour but leaves Bonus, which was set with ?ncopt; it takes ?rmopt to get rid
    // of that one before Axe.
    ASSERT_EQ(run("?ncopt:Bonus=5;?opt:Colour=1;?zopt;Rope;?rmopt:Bonus;Axe"), 2);
    Item* rope = onList("Rope");
    ASSERT_NE(rope->options, nullptr);
    EXPECT_STREQ(rope->options->name, "Bonus");
    EXPECT_EQ(rope->options->next, nullptr);
    EXPECT_EQ(onList("Axe")->options, nullptr);
}

TEST_F(AutoItems, OwnerNameAndOptionsChange)
{
    // With '=' the name is taken from the text without a dialog, and `Colour` is replaced by the
    // pending value Bob. ?addopt puts its option on the owner itself, under the name in brackets.
    // No item is added, so the result is 0.
    ASSERT_EQ(run("?opt:Colour=Bob;?setitemname:=Sir `Colour`;?addopt:Colour[Tint]=blue;"), 0);
    EXPECT_STREQ(owner->name, "Sir Bob");
    ASSERT_NE(owner->options, nullptr);
    EXPECT_STREQ(owner->options->name, "Tint");
    EXPECT_STREQ(owner->options->value, "blue");
}

TEST_F(AutoItems, TargetListAndOpenSublistTakeTheirItems)
{
    // Four references are placed but the result is 2: Rope goes to the other list and Axe into the
    // open sublist, while Bag and Mace land at the top level of the run's own list. ?clear ends
    // the effect of ?list, and ?close that of ?open.
    ASSERT_EQ(run("?list:Equip;Rope;?clear;Bag;?open;Axe;?close;Mace"), 2);
    EXPECT_EQ(names(other->items), (Names{"Rope"}));
    EXPECT_EQ(names(list->items), (Names{"Owner", "Bag", "Mace"}));
    Item* bag = findSublistInChain(list->items, "Bag");
    ASSERT_NE(bag, nullptr);
    // The sublist comes with its own items; the open one takes the next.
    EXPECT_EQ(names(bag->firstChild), (Names{"Spare Bag", "Axe"}));
    EXPECT_EQ(bag->firstChild->next->autoParent, owner->autoId);
}

// The target list's Rope, the sublist Bag with what went into it, and Mace go; the
// other list's own Sword stays.
TEST_F(AutoItems, DeletingTheOwnerRemovesItsItemsFromEveryListAndSublist)
{
    // Put on the list by hand, so it is tied to no owner and must outlive the deletion.
    Item* mine = dataCopy("Sword");
    ASSERT_EQ(addItemToList(ts->sheet(), other, nullptr, mine, nullptr, nullptr, 1), 1);
    // The flag on the owner is what makes its automatic items go with it.
    ASSERT_EQ(run("?list:Equip;Rope;?clear;Bag;?open;Axe;?close;Mace", ITEM2_DELETEAUTO), 2);
    ASSERT_NE(findSublistInChain(list->items, "Bag"), nullptr);
    ASSERT_EQ(deleteListItem(ts->sheet(), list, nullptr, -1, owner, nullptr, 1, 1), 1);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(names(other->items), (Names{"Sword"}));
    checkConsistent(list);
    checkConsistent(other);
}

// A run's items reach the list total one by one: what a reference reads of the total is
// the sum of the items before it; deleting the owner takes all of them out again.
TEST_F(AutoItems, TheListTotalCountsEachItemOfTheRunAsItIsAdded)
{
    // The names record the total at the moment a reference is read. In the first case Sword, Rope
    // and Axe cost 5 + 1 + 4 = 10, so Mace is called "After 10" and its own 6 comes on top. In the
    // last, Rope and the contents of Pack give 1 + 5 + 3 = 9 before Axe.
    struct Case {
        const char* text;
        Names names;   // the list afterwards
        double total;
    };
    const Case cases[] = {
        {"?charge;Sword;Rope[After @@GearTotal@@];Axe;Mace[After @@GearTotal@@]",
         {"Owner", "Sword", "After 5", "Axe", "After 10"},
         5 + 1 + 4 + 6},
        // Items added without ?charge count for nothing.
        {"Sword;?charge;Axe[After @@GearTotal@@];Bow", {"Owner", "Sword", "After 0", "Bow"}, 4 + 7},
        // Costs that are not whole numbers (the total is written as a fraction).
        {"?charge;Rope=0.5;Axe=0.25[After @@GearTotal@@];Mace=0.1[After @@GearTotal@@]",
         {"Owner", "Rope", "After \xBD", "After \xBE"},
         0.5 + 0.25 + 0.1},
        // A nested run's items count as they come, before the outer run goes on.
        {"?charge;Rope;Pack;Axe[After @@GearTotal@@]",
         {"Owner", "Rope", "Pack", "Sword", "Shield", "After 9"},
         1 + 5 + 3 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        // Lets the items that Pack brings along count towards the total. It changes the data item,
        // so it has to come after SetUp has read the data sheet and before the run copies Pack.
        findItem(findCategory(gs, "Gear", 1)->items, "Pack", 0)->flags1 |= ITEM_AUTOCHARGECOST;
        copyBounded(list->variableName, "GearTotal", sizeof list->variableName);
        // Ties the list to a variable, so that the texts can read its total by name while the run
        // is still adding.
        list->variable = ts->define("GearTotal", "0");
        ASSERT_GE(run(c.text, ITEM2_DELETEAUTO), 1);
        EXPECT_EQ(names(list->items), c.names);
        EXPECT_DOUBLE_EQ(list->total, c.total);
        EXPECT_EQ(ts->value("GearTotal"), list->total);
        ASSERT_EQ(deleteListItem(ts->sheet(), list, nullptr, -1, owner, nullptr, 1, 1), 1);
        EXPECT_EQ(list->items, nullptr);
        // Compared exactly: taking out 0.5, 0.25 and 0.1 must leave no rounding remainder in the
        // total or in the variable.
        EXPECT_EQ(list->total, 0);
        EXPECT_EQ(ts->value("GearTotal"), 0);
        TearDown();
    }
}

TEST_F(AutoItems, SetvalStoresTheChosenTextInTheVariable)
{
    ts->define("mood", "0");
    DialogSeam seam;
    // The dialog is answered while run is still at work, so the answer has to be scripted
    // beforehand. The user may type a text that is not among the three offered, and its comma must
    // not split it.
    seam.expect("SetValue")
        .inspect([](HWND dlg) {
            char prompt[64];
            GetDlgItemTextA(dlg, IDC_SETVALUE_PROMPT, prompt, sizeof prompt);
            EXPECT_STREQ(prompt, "How do you feel?");
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_SETVALUE_LIST, LB_GETCOUNT, 0, 0), 3);
        })
        .setText(IDC_SETVALUE_EDIT, "calm, mostly")
        .press(IDOK);
    ASSERT_EQ(run("?setval:How do you feel?,mood,happy,sad,calm;Rope"), 1);
    Variable* mood = ts->variable("mood");
    ASSERT_EQ(mood->value.type, EXPR_STRING);
    EXPECT_STREQ(mood->value.text, "calm, mostly");

    // A single value is taken without asking, into a variable made for it.
    SetUp();
    // The parts after the colon are the prompt, the variable and the values; with one value left
    // there is nothing to choose.
    ASSERT_EQ(run("?setval:Pick,fresh,only;"), 0);
    ASSERT_NE(ts->variable("fresh"), nullptr);
    EXPECT_STREQ(ts->variable("fresh")->value.text, "only");
}

TEST_F(AutoItems, SeloptvalRecordsTheChosenValueLiterally)
{
    DialogSeam seam;
    seam.expect("SelOptVal")
        .inspect([](HWND dlg) {
            char title[64];
            GetWindowTextA(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Pick a colour");
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_SELOPTVAL_LIST, LB_GETCOUNT, 0, 0), 2);
        })
        .selectList(IDC_SELOPTVAL_LIST, 0)
        .press(IDOK);
    // The list shows its rows sorted, so row 0 is Green although Red is written first. The second
    // list has one value, Blue, which is taken without a dialog; that is why one dialog is counted
    // in all.
    ASSERT_EQ(run("?seloptval:Colour=Pick a colour,Red,Green;Rope;?seloptval:Colour=Only,Blue;Axe"), 2);
    EXPECT_STREQ(onList("Rope")->options->value, "Green");
    EXPECT_STREQ(onList("Axe")->options->value, "Blue");
    EXPECT_EQ(seam.dialogs().size(), 1u);
}

TEST_F(AutoItems, ValueListsOfCategoriesAndSeeItems)
{
    // Two categories feed one list, which comes out sorted and without a name twice.
    DialogSeam seam;
    seam.expect("SelOptVal")
        .inspect([](HWND dlg) {
            std::vector<std::string> rows;
            int count = (int)SendDlgItemMessageA(dlg, IDC_SELOPTVAL_LIST, LB_GETCOUNT, 0, 0);
            for (int i = 0; i < count; i++) {
                char text[64];
                SendDlgItemMessageA(dlg, IDC_SELOPTVAL_LIST, LB_GETTEXT, i, (LPARAM)text);
                rows.push_back(text);
            }
            EXPECT_EQ(rows, (Names{"Blade", "Orb", "Wand"}));
        })
        .setText(IDC_SELOPTVAL_EDIT, "Blade")
        .press(IDOK);
    // ?setopt puts the option on the owner, so the run adds no item and returns 0.
    ASSERT_EQ(run("?setopt:Colour=Choose,*Gear:Magic,*Gear:Light;"), 0);
    // The see item's row gives the item it stands for.
    EXPECT_STREQ(owner->options->value, "Sword");
}

TEST_F(AutoItems, AValueListOfAMissingCategoryEndsTheRunAsCancelled)
{
    DialogSeam seam;
    seam.expectMessage("No data can be found for list NoSuchCategory.").press(IDOK);
    int stop = 0;
    // The missing category counts as a cancel and not as an error: the result is 1 for Rope, not
    // -1, and the stop flag is set.
    EXPECT_EQ(run("Rope;?seloptval:Colour=T,*NoSuchCategory;Axe", 0, &stop), 1);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(onList("Axe"), nullptr);
}

TEST_F(AutoItems, SetItemNameRefusesAnEmptyName)
{
    DialogSeam seam;
    seam.expect("SetItemName")
        .inspect([](HWND dlg) {
            // Clears the field and presses OK from inside the script. SendMessage returns after
            // the refusal has been shown and answered, so the window can be checked right away; it
            // must still be open for the second try with Zed.
            SetDlgItemTextA(dlg, IDC_SETITEMNAME_EDIT, "");
            SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(IsWindow(dlg));
        })
        .setText(IDC_SETITEMNAME_EDIT, "Zed")
        .press(IDOK);
    // Scripted after the dialog but before the run, since the message comes up while the dialog is
    // still open.
    seam.expectMessage("The item name must not be empty.").press(IDOK);
    ASSERT_EQ(run("?setitemname:Name it;"), 0);
    EXPECT_STREQ(owner->name, "Zed");
}

TEST_F(AutoItems, ItemrefAsksForAnItemWithAVariable)
{
    // The dialog offers listed items of the category Weapon, so there has to be one on the list;
    // Dagger then makes up its single row.
    Item* dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    DialogSeam seam;
    seam.expect("GetItemRef")
        .inspect([](HWND dlg) {
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_GETITEMREF_LIST, LB_GETCOUNT, 0, 0), 1);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
        })
        .selectList(IDC_GETITEMREF_LIST, 0)
        .press(IDOK);
    // The chosen reference stays pending and goes to Rope as an option; ?zref drops it before Axe.
    ASSERT_EQ(run("?itemref:Colour=*Weapon,Which weapon?;Rope;?zref;Axe"), 2);
    ASSERT_NE(onList("Rope")->options, nullptr);
    EXPECT_STREQ(onList("Rope")->options->itemRef, "Dagger");
    EXPECT_EQ(onList("Axe")->options, nullptr);
}

// --- Choices ------------------------------------------------------------------------------

TEST_F(AutoItems, ChooseTakesAllWhenTheCountIsEveryEntry)
{
    // Three of three leaves nothing to decide, so no dialog is scripted and the entries come in
    // the order written.
    ASSERT_EQ(run("?choose:Pick,3,Sword,Axe,Mace;"), 3);
    EXPECT_EQ(names(list->items), (Names{"Owner", "Sword", "Axe", "Mace"}));
}

TEST_F(AutoItems, ChooseOneIsASingleSelectionList)
{
    DialogSeam seam;
    seam.expect("ChooseItems")
        .inspect([](HWND dlg) {
            char prompt[128];
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_PROMPT, prompt, sizeof prompt);
            EXPECT_STREQ(prompt, "Choose 1 item. Click an item in the list to choose it.");
            HWND box = GetDlgItem(dlg, IDC_CHOOSEITEMS_LIST);
            // With one item to choose, the list box must have neither of the multiple-selection
            // styles, and the line with the counts stays hidden.
            EXPECT_FALSE(GetWindowLongA(box, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_CHOOSEITEMS_COUNTS)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
        })
        .selectList(IDC_CHOOSEITEMS_LIST, 1)
        .press(IDOK);
    // The rows are sorted as Axe, Mace, Sword, so row 1 is Mace.
    ASSERT_EQ(run("?choose:Pick one,1,Sword,Axe,Mace;"), 1);
    EXPECT_EQ(names(list->items), (Names{"Owner", "Mace"}));
}

TEST_F(AutoItems, ChooseCountsKeepOkWithinTheRange)
{
    DialogSeam seam;
    seam.expect("ChooseItems")
        .inspect([](HWND dlg) {
            HWND box = GetDlgItem(dlg, IDC_CHOOSEITEMS_LIST);
            // Setting a selection by message does not notify the dialog, so the notice a click
            // would cause is sent by hand; without it the OK button would not be brought up to
            // date.
            auto select = [&](int row) {
                SendMessageA(box, LB_SETSEL, TRUE, row);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CHOOSEITEMS_LIST, LBN_SELCHANGE), (LPARAM)box);
            };
            char prompt[128];
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_PROMPT, prompt, sizeof prompt);
            EXPECT_STREQ(prompt, "Choose from 2 to 3 items. Click an item in the list to choose it.");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            select(0);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            select(1);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            select(2);
            select(3);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
            char counts[128];
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_COUNTS, counts, sizeof counts);
            EXPECT_STREQ(counts, "4 of 4 items selected.");
            // Takes Sword out again. Three rows stay selected, which is within 2 to 3, so OK can
            // be pressed.
            SendMessageA(box, LB_SETSEL, FALSE, 3);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CHOOSEITEMS_LIST, LBN_SELCHANGE), (LPARAM)box);
        })
        .press(IDOK);
    ASSERT_EQ(run("?choose:Pick,2-3,Sword,Axe,Mace,Bow;"), 3);
    // Rows are sorted (Axe, Bow, Mace, Sword); the chosen come in the order written.
    EXPECT_EQ(names(list->items), (Names{"Owner", "Axe", "Mace", "Bow"}));
}

TEST_F(AutoItems, EachClickChoosesOneMoreItem)
{
    DialogSeam seam;
    seam.expect("ChooseItems")
        .inspect([](HWND dlg) {
            HWND box = GetDlgItem(dlg, IDC_CHOOSEITEMS_LIST);
            // Plain clicks, as the prompt tells the user: each adds its row.
            for (int row : {0, 2}) {
                // Clicks in the middle of the row's height, as the list box itself reports it, so
                // the test does not rely on a certain font size.
                RECT r{};
                SendMessageA(box, LB_GETITEMRECT, row, (LPARAM)&r);
                LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
                SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessageA(box, WM_LBUTTONUP, 0, at);
            }
            // In an ordinary extended list a plain click would replace the selection and leave one
            // row. Two selected rows show that each click added its own.
            EXPECT_EQ(SendMessageA(box, LB_GETSELCOUNT, 0, 0), 2);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDOK)));
        })
        .press(IDOK);
    ASSERT_EQ(run("?choose:Pick,2,Sword,Axe,Mace;"), 2);
    // Rows are sorted (Axe, Mace, Sword): the first and the third.
    EXPECT_EQ(names(list->items), (Names{"Owner", "Sword", "Axe"}));
}

TEST_F(AutoItems, CostChoicesShowTheirTotal)
{
    DialogSeam seam;
    seam.expect("ChooseItems")
        .inspect([](HWND dlg) {
            HWND box = GetDlgItem(dlg, IDC_CHOOSEITEMS_LIST);
            char counts[128];
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_COUNTS, counts, sizeof counts);
            EXPECT_STREQ(counts, "0 of 2 items selected. Total Cost: 0.");
            char row[64];
            SendMessageA(box, LB_GETTEXT, 0, (LPARAM)row);
            EXPECT_STREQ(row, "Mace [6]");
            // Row -1 selects the whole list at once: Mace for 6 and Shield for 3 make the 9 below.
            SendMessageA(box, LB_SETSEL, TRUE, -1);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CHOOSEITEMS_LIST, LBN_SELCHANGE), (LPARAM)box);
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_COUNTS, counts, sizeof counts);
            EXPECT_STREQ(counts, "2 of 2 items selected. Total cost: 9.");
        })
        .press(IDCANCEL);
    int stop = 0;
    // Cancelling ends the run without taking back what came before: Rope stays and counts as 1,
    // and Axe is not reached.
    EXPECT_EQ(run("Rope;?cchoose:Buy,0-2,Shield,Mace;Axe", 0, &stop), 1);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(names(list->items), (Names{"Owner", "Rope"}));
}

TEST_F(AutoItems, UniqueChoicesLeaveOutWhatIsListedAndMatchPatterns)
{
    ASSERT_EQ(run("Wand"), 1);
    DialogSeam seam;
    seam.expect("ChooseItems")
        .inspect([](HWND dlg) {
            // Orb, and Blade, which stands for an item of its own; not Wand.
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_CHOOSEITEMS_LIST, LB_GETCOUNT, 0, 0), 2);
            char prompt[128];
            GetDlgItemTextA(dlg, IDC_CHOOSEITEMS_PROMPT, prompt, sizeof prompt);
            EXPECT_STREQ(prompt, "Choose any number of items, or none. Click an item in the list to choose it.");
        })
        .press(IDOK);
    int stop = 0;
    // Called directly because run would put a second owner on the list. OK with nothing selected
    // is a valid choice of none, so the stop flag stays 0, unlike after a cancel.
    EXPECT_EQ(addAutomaticItems(ts->sheet(), list, nullptr, owner, "?uchoose:Pick,*Magic;", nullptr, &stop), 0);
    EXPECT_EQ(stop, 0);
}

TEST_F(AutoItems, ListedEntriesAreDroppedOrRaisedWithImplicitDuplicates)
{
    Item* dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    // Dagger is left out, so the one entry left is the one to choose.
    ASSERT_EQ(run("?uchoose:Pick,1,Dagger,Sword;"), 1);
    EXPECT_EQ(names(list->items), (Names{"Dagger", "Owner", "Sword"}));

    SetUp();
    dagger = dataCopy("Dagger");
    ASSERT_EQ(addItemToList(ts->sheet(), list, nullptr, dagger, nullptr, nullptr, 1), 1);
    // With ?implicitdups the listed Dagger remains one of the two choices. It is raised from 1 to
    // 2 instead of being added, so Sword alone counts in the result.
    ASSERT_EQ(run("?implicitdups;?uchoose:Pick,2,Dagger,Sword;"), 1);
    EXPECT_EQ(names(list->items), (Names{"Dagger", "Owner", "Sword"}));
    EXPECT_DOUBLE_EQ(valueAsDouble(dagger->levelResult), 2);
}

TEST_F(AutoItems, RandomPicksAreUniqueUntilNoneIsLeft)
{
    // "Gems:" names a category without an item, and the item is drawn at random. Three draws from
    // three gems must find each of them once; the order is left open by comparing sets.
    ASSERT_EQ(run("?nrand:3;Gems:;"), 3);
    Names added = names(list->items);
    // Begins one further on to leave out the owner, the first item of the list.
    std::set<std::string> gems(added.begin() + 1, added.end());
    EXPECT_EQ(gems, (std::set<std::string>{"Ruby", "Opal", "Jade"}));

    SetUp();
    DialogSeam seam;
    seam.expectMessage("There are no more unique items available to be selected at random.").press(IDOK);
    // Four draws from three gems: the first three succeed and stay on the list, the fourth has
    // nothing left to draw and fails the run.
    EXPECT_EQ(run("?rand;Gems:;Gems:;Gems:;Gems:;"), -1);
    EXPECT_EQ(list->items->next->next->next->next, nullptr);
    EXPECT_EQ(names(list->items).size(), 4u);
}

// A count range of ?randsel draws from its minimum up to one less than its maximum.
TEST(RandomChoiceCount, DrawsFromTheMinimumToBelowTheMaximum)
{
    // A fixed seed makes the 200 draws the same in each run, so the set of counts seen cannot
    // change by chance.
    seedRandom(7);
    std::set<int> seen;
    for (int i = 0; i < 200; i++)
        seen.insert(randomChoiceCount(1, 3, 4));
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    EXPECT_EQ(randomChoiceCount(2, 2, 4), 2);
    EXPECT_EQ(randomChoiceCount(2, 5, 3), 3) << "never more than are offered";
}

TEST_F(AutoItems, RandselDrawsDifferentEntriesWithoutAsking)
{
    // No seed is set here, so the test checks the bounds and not which entries were drawn.
    int added = run("?randsel:Pick,1-3,Sword,Axe,Mace,Bow;");
    EXPECT_GE(added, 1);
    EXPECT_LE(added, 2);   // one or two of the four, never three
    Names got = names(list->items);
    // A name that occurred twice would make the set smaller than the list.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), got.size());
}

// --- Insertion ---------------------------------------------------------------------------

class AutoInsertion : public AutoItems {
protected:
    int insert(const char* name, int* cancelled)
    {
        Item* item = dataCopy(name);
        // Position -1 stands in place of a selected row. Unlike run, this way goes through the
        // list window and shows the edit dialog, so a test has to script that dialog.
        ListInsertPoint point(ts->sheet(), list, window.window(), window.box(), -1, "Gear");
        int r = point.insert(nullptr, item, cancelled);
        // Passing the box also compares the rows on the window with the items, after a cancel as
        // well.
        checkConsistent(list, window.box());
        return r;
    }
    ListWindow window;
};

TEST_F(AutoInsertion, NestedItemsAreAddedAndDeletedTransitively)
{
    DialogSeam seam;
    // One edit dialog is scripted although seven items arrive: it belongs to the item inserted by
    // hand, not to those it brings along.
    seam.expect("UnivarDlg").press(IDOK);
    int cancelled = 0;
    ASSERT_EQ(insert("Tier1", &cancelled), 1);
    EXPECT_EQ(cancelled, 0);
    // A nested run finishes before the outer one goes on. Sword belongs to Tier1 and therefore
    // comes last, behind all that Tier2 and Tier3 add.
    EXPECT_EQ(names(list->items), (Names{"Tier1", "Tier2", "Tier3", "Rope", "Axe", "Mace", "Sword"}));
    Item* tier1 = onList("Tier1");
    Item* tier2 = onList("Tier2");
    EXPECT_EQ(tier2->autoParent, tier1->autoId);
    EXPECT_EQ(onList("Tier3")->autoParent, tier2->autoId);
    EXPECT_EQ(onList("Rope")->autoParent, onList("Tier3")->autoId);
    EXPECT_EQ(onList("Sword")->autoParent, tier1->autoId);
    EXPECT_EQ(window.count(), 7);

    // Something that is no automatic item stays.
    Item* mine = dataCopy("Bow");
    ASSERT_EQ(addItemToList(ts->sheet(), list, window.box(), mine, nullptr, nullptr, 1), 1);
    // Deleting Tier1 has to follow the ties down: Tier2 goes with it, then Tier3, then Tier3's
    // Rope.
    ASSERT_EQ(deleteListItem(ts->sheet(), list, window.box(), tier1->row, tier1, nullptr, 1, 1), 1);
    EXPECT_EQ(names(list->items), (Names{"Bow"}));
    checkConsistent(list, window.box());
}

TEST_F(AutoInsertion, AnItemWithoutDeleteautoLeavesItsItems)
{
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDOK);
    int cancelled = 0;
    ASSERT_EQ(insert("Keep", &cancelled), 1);
    Item* keep = onList("Keep");
    // Bow was added by Keep, but Keep lacks the flag that takes its items along, so Bow stays.
    ASSERT_EQ(deleteListItem(ts->sheet(), list, window.box(), keep->row, keep, nullptr, 1, 1), 1);
    EXPECT_EQ(names(list->items), (Names{"Bow"}));
    checkConsistent(list, window.box());
}

TEST_F(AutoInsertion, CancellingTheEditDialogRemovesEverythingAdded)
{
    Item* first = dataCopy("Mace");
    ASSERT_EQ(addItemToList(ts->sheet(), list, window.box(), first, nullptr, nullptr, 1), 1);
    // Adding Mace may have marked the sheet as changed. The mark is cleared so that the last check
    // tells whether a cancelled insertion leaves one.
    ts->sheet()->flags &= ~SHEET_CHANGED;
    DialogSeam seam;
    seam.expect("UnivarDlg").press(IDCANCEL);
    int cancelled = 0;
    ASSERT_EQ(insert("Pack", &cancelled), 1);
    // A cancel is told apart through this flag; insert itself still returns 1, as it does on
    // success.
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(names(list->items), (Names{"Mace"}));
    EXPECT_FALSE(ts->sheet()->flags & SHEET_CHANGED);
}

TEST_F(AutoInsertion, CancellingANestedDialogRemovesEverythingWithoutAnError)
{
    Item* data = findItem(findCategory(gs, "Gear", 1)->items, "Tier3", 0);
    // Puts a dialog into the innermost of three runs, with Rope already added before it and Bow
    // still to come.
    setText(data->autoItems, "Rope;?choose:Pick,Sword,Axe;Bow");
    DialogSeam seam;
    seam.expect("ChooseItems").press(IDCANCEL);
    int cancelled = 0;
    ASSERT_EQ(insert("Tier1", &cancelled), 1);
    EXPECT_EQ(cancelled, 1);
    // A cancel at the third level must undo the outer levels too, Tier1 and the Rope before the
    // dialog included.
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(seam.messages().size(), 0u);
}

TEST_F(AutoInsertion, AnAddAsListItemIsFilledByItsItemsAndEndsClosed)
{
    DialogSeam seam;
    seam.expect("SublistDlg").press(IDOK);
    int cancelled = 0;
    // Kit arrives as a sublist, so the dialog shown is the one for sublists, and its automatic
    // items become its children instead of its neighbours.
    ASSERT_EQ(insert("Kit", &cancelled), 1);
    Item* kit = findSublistInChain(list->items, "Kit");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(names(kit->firstChild), (Names{"Rope", "Axe"}));
    EXPECT_FALSE(kit->flags1 & ITEM_OPEN);
    EXPECT_EQ(kit->autoItems, nullptr) << "used up";
    // The sublist is closed, so its two children have no rows and one row remains.
    EXPECT_EQ(window.count(), 1);
}

TEST_F(AutoInsertion, AnItemAddingItselfIsRefusedAtTheSecondLevel)
{
    DialogSeam seam;
    seam.expectMessage("Item 'Ping' recursively added").press(IDOK);
    Item* ping = dataCopy("Ping");
    // Ping adds Pong, and Pong asks for Ping again. That second Ping is refused and the call
    // returns 0, but the first Ping and Pong stay on the list, which must still be consistent.
    EXPECT_EQ(addItemToList(ts->sheet(), list, nullptr, ping, nullptr, nullptr, 1), 0);
    EXPECT_EQ(names(list->items), (Names{"Ping", "Pong"}));
    checkConsistent(list);
}

}   // namespace
