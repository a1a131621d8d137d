/*
 * Checks how requirement texts such as Skills:Sword>=12 are parsed, satisfied by changing or
 * adding items on a sheet, and presented in dialogs. A fixture builds a small game system and ties
 * the sheet's lists to its categories by name. The tests then set requirement texts, run the
 * satisfy functions or open a dialog, and read back items, levels, costs and the changed flag.
 * Dialogs and message boxes are answered by a DialogSeam, whose script must be queued before the
 * call that opens them. Some state is global, so setup and teardown reset it between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "items/satisfy.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/keywords.h"
#include "resources/resource.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/itemdialogs/prereqdialog.h"

// A sheet whose lists draw on the categories of a game system made in code:
//   Skills: Sword (cost x*2), Title, Dodge (needs Skills:Sword>=5), Loop A and Loop B
//           (each needs the other with the option Mark), Hero (the item whose
//           requirements are satisfied; its text is set by each test).
//   Spells: Fireball, Flame (Fire), Frost (Ice).
//   Gear:   Shield, Rope; the option definition Spiked.
class Satisfying : public testing::Test {
protected:
    // The hero is added last and is the sole item on the sheet's lists at that point, so a test
    // can take any further item as its own doing or that of the code it runs.
    void SetUp() override
    {
        skills = addList("Skills");
        spells = addList("Spells");
        gear = addList("Gear");
        // The sheet borrows a game system that belongs to the fixture, so this pointer has to be
        // cleared again before the categories are freed.
        t.sheet()->gameSystem = &gs;
        Category* skillCat = addCategory("Skills");
        Item* sword = catItem(skillCat, "Sword");
        // The cost formula doubles the level, which makes a recomputed cost easy to check: level 7
        // costs 14.
        setText(sword->formula, "x*2");
        catItem(skillCat, "Title");
        setText(catItem(skillCat, "Dodge")->prereq, "Skills:Sword>=5");
        setText(catItem(skillCat, "Loop A")->prereq, "Skills:Loop B@@Mark");
        setText(catItem(skillCat, "Loop B")->prereq, "Skills:Loop A@@Mark");
        Category* spellCat = addCategory("Spells");
        setText(catItem(spellCat, "Fireball")->cat, "Fire");
        setText(catItem(spellCat, "Flame")->cat, "Fire");
        setText(catItem(spellCat, "Frost")->cat, "Ice");
        Category* gearCat = addCategory("Gear");
        catItem(gearCat, "Shield");
        catItem(gearCat, "Rope");
        // Zeroed memory leaves the next pointer null, which ends the walk in TearDown. The strings
        // are heap copies because TearDown frees them one by one.
        auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
        def->leaf.kind = OPT_TEXT;
        def->leaf.name = _strdup("Spiked");
        def->leaf.value = _strdup("1");
        gs.optionDefs = def;
        auto* mark = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
        mark->leaf.kind = OPT_TEXT;
        mark->leaf.name = _strdup("Mark");
        mark->leaf.value = _strdup("1");
        def->next = mark;
        hero = t.addItem(skills, "Hero");
        // This counter is global, and a quiet run decides by it whether to report a full list, so
        // a value left by an earlier test would change the outcome.
        satisfyFailureCount = 0;
    }
    // Resets global state first, then detaches the game system from the sheet and frees it by
    // hand, since its categories and option definitions were allocated with calloc.
    void TearDown() override
    {
        freeUnsatisfiedItems();
        // Drops preferences such as DisallowIfNotSatisfied, which would otherwise keep the OK
        // button disabled in later tests.
        clearPreferences();
        // The sheet outlives this function, so it must not keep a pointer to categories that are
        // about to be freed.
        t.sheet()->gameSystem = nullptr;
        while (gs.categories) {
            // The link is read before the node is freed, as it lies in the memory being released.
            Category* next = gs.categories->next;
            freeItemList(gs.categories->items);
            free(gs.categories);
            gs.categories = next;
        }
        for (OptionDef* def = gs.optionDefs; def;) {
            OptionDef* next = def->next;
            free(def->leaf.name);
            free(def->leaf.value);
            free(def);
            def = next;
        }
    }

    // Uses one name for both the list and its category. The category name is what leads from a
    // list to the items that can be added to it, and one test changes it alone to break that link.
    SheetList* addList(const char* name)
    {
        SheetList* list = t.addList(name);
        strcpy(list->categoryName, name);
        return list;
    }
    Category* addCategory(const char* name)
    {
        auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
        strcpy(category->name, name);
        // Walking a pointer to the link, not to the node, lets the same assignment append to an
        // empty chain and to a filled one.
        Category** tail = &gs.categories;
        while (*tail)
            tail = &(*tail)->next;
        *tail = category;
        return category;
    }
    // Builds an item that belongs to a category of the game system, not to the sheet. It is
    // appended, so items stay in the order of the calls.
    static Item* catItem(Category* category, const char* name)
    {
        Item* item = newItem(ITEM_ORDINARY);
        setText(item->name, name);
        setText(item->level, "1");
        item->row = -1;
        Item** tail = &category->items;
        while (*tail)
            tail = &(*tail)->next;
        *tail = item;
        return item;
    }
    // An item of the list with its value bound, as a loaded sheet has it.
    Item* present(SheetList* list, const char* name, const char* level, const char* formula = nullptr)
    {
        Item* item = t.addItem(list, name);
        if (formula)
            setText(item->formula, formula);
        setText(item->level, level);
        // A non-fatal check is needed here because the ASSERT macros of GoogleTest work only in
        // functions returning void. After a failure the item is still returned and the test goes
        // on.
        EXPECT_TRUE(setItemValue(t.sheet(), list, item, level, 1, 0));
        return item;
    }
    // Reads the first term of the text as the hero's requirement.
    Prereq parse(const char* text)
    {
        Prereq term;
        EXPECT_NE(parsePrereq(t.sheet(), hero, text, &term), nullptr) << text;
        return term;
    }
    // Runs one term through parsing and satisfying with the hero as the item that needs it. The
    // tests expect 1 when the term ends up satisfied and 0 when it does not.
    int satisfy(const char* text, int quiet = 0)
    {
        Prereq term = parse(text);
        int result = satisfyPrereq(nullptr, t.sheet(), skills, hero, &term, nullptr, quiet);
        // The term itself is a local variable, so just its value is released. A chain from
        // collectUnsatisfiedTerms goes to freePrereqChain instead.
        clearPrereqValue(&term);
        return result;
    }
    static int count(SheetList* list, const char* name)
    {
        int n = 0;
        // The comparison yields 0 or 1 and is added as a number; an item without a name counts as
        // 0 and never reaches strcmp.
        for (Item* item = list->items; item; item = item->next)
            n += item->name && strcmp(item->name, name) == 0;
        return n;
    }
    bool modified() { return (t.sheet()->flags & SHEET_CHANGED) != 0; }

    // Members are destroyed in reverse order, so the sheet goes after the game system declared
    // below it. This is another reason why TearDown must clear the sheet's pointer.
    TestSheet t;
    // The braces zero the structure, so the category and option chains start out empty and
    // addCategory can append at once.
    GameSystem gs{};
    SheetList* skills = nullptr;
    SheetList* spells = nullptr;
    SheetList* gear = nullptr;
    Item* hero = nullptr;
};

// Inclusive comparisons and equality take the number as it stands, while strict ones step past it
// by one: >12 gives 13 and <12 gives 11. A string yields level 0 and is passed on through the
// buffer.
TEST_F(Satisfying, LevelsFromComparisons)
{
    struct Case {
        const char* text;
        int level;
        const char* buffer;
    };
    const Case cases[] = {
        {"Skills:Sword>=12", 12, "12"}, {"Skills:Sword>12", 13, "13"}, {"Skills:Sword<12", 11, "11"},
        {"Skills:Sword<=12", 12, "12"}, {"Skills:Sword=12", 12, "12"}, {"Skills:Title=\"Captain\"", 0, "Captain"},
    };
    for (const Case& c : cases) {
        // Adds the term to any failure message, since all the cases share the same checks.
        SCOPED_TRACE(c.text);
        Prereq term = parse(c.text);
        char buffer[32] = "";
        int failed = 0;
        EXPECT_EQ(setLevel(&term, buffer, sizeof buffer, &failed), c.level);
        EXPECT_STREQ(buffer, c.buffer);
        EXPECT_EQ(failed, 0);
        clearPrereqValue(&term);
    }
}

TEST_F(Satisfying, AStringComparedOtherThanEqualIsRefused)
{
    DialogSeam seam;
    seam.expectMessage("Only equals allowed in requirements using string values: \"Captain\"").press(IDOK);
    // Parsing accepts this term; the refusal comes later, from setLevel, and is signalled through
    // the failed argument. That is why the return value is not checked.
    Prereq term = parse("Skills:Title>=\"Captain\"");
    char buffer[32];
    int failed = 0;
    setLevel(&term, buffer, sizeof buffer, &failed);
    EXPECT_EQ(failed, 1);
    clearPrereqValue(&term);
    // Satisfying such a term changes nothing.
    seam.expectMessage("Only equals allowed").press(IDOK);
    EXPECT_EQ(satisfy("Skills:Title>=\"Captain\""), 0);
    EXPECT_EQ(count(skills, "Title"), 0);
}

// The level moves just far enough to meet the term, and the cost follows as twice the level: 12
// gives 24, 13 gives 26. The third case lowers the item from 15 to 11 and its cost to 22.
TEST_F(Satisfying, AFoundItemIsRaisedAndItsCostRecomputed)
{
    struct Case {
        const char* text;
        const char* start;
        const char* level;
        double cost;
    };
    const Case cases[] = {
        {"Skills:Sword>=12", "10", "12", 24},
        {"Skills:Sword>12", "10", "13", 26},
        {"Skills:Sword<12", "15", "11", 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Item* sword = present(skills, "Sword", c.start, "x*2");
        // Cleared after the item is set up, so that modified() below speaks for the satisfy call
        // alone.
        t.sheet()->flags &= ~SHEET_CHANGED;
        EXPECT_EQ(satisfy(c.text), 1);
        EXPECT_STREQ(sword->level, c.level);
        EXPECT_DOUBLE_EQ(sword->totalCost, c.cost);
        EXPECT_EQ(count(skills, "Sword"), 1);
        EXPECT_TRUE(modified());
        // Removes the item so that the next case starts without a Sword; otherwise the count of 1
        // would fail and the search could find the older one.
        deleteListItem(t.sheet(), skills, nullptr, -1, sword, nullptr, 1, 1);
    }
}

// None of these items is on the sheet at first. Each is created from its category with the level
// that the term asks for: the string Captain, no particular level for Rope, and 7 for Sword, whose
// formula then gives a cost of 14.
TEST_F(Satisfying, MissingItemsAreAddedFromTheirCategory)
{
    EXPECT_EQ(satisfy("Skills:Title=\"Captain\""), 1);
    Item* title = findOriginalItem(skills->items, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->level, "Captain");
    EXPECT_EQ(satisfy("Gear:Rope"), 1);
    EXPECT_EQ(count(gear, "Rope"), 1);
    EXPECT_EQ(satisfy("Skills:Sword>=7"), 1);
    Item* sword = findOriginalItem(skills->items, "Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_STREQ(sword->level, "7");
    EXPECT_DOUBLE_EQ(sword->totalCost, 14);
    EXPECT_TRUE(modified());
}

TEST_F(Satisfying, FailuresAreReportedAndLeaveTheListsAlone)
{
    struct Case {
        const char* text;
        int maxItems;   // of Gear, which holds Shield and Rope
        const char* message;
    };
    // The limit of 0 means no limit, since Lance gets as far as the category lookup although Gear
    // already holds two items. Helmet is not in the category either, yet the messages speak of the
    // full list, so the limit is tested before the lookup. A limit of 1 has its own wording.
    const Case cases[] = {
        {"Gear:Lance", 0, "Item 'Lance' not found in category 'Gear'."},
        {"Nowhere:Lance", 0, "List 'Nowhere' doesn't exist -- can't add item."},
        {"Gear:Helmet", 2, "List 'Gear' is full; cannot add 'Helmet'"},
        {"Gear:Helmet", 1, "Cannot set Gear; it's already set."},
    };
    present(gear, "Shield", "1");
    present(gear, "Rope", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gear->maxItems = (short)c.maxItems;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(satisfy(c.text), 0);
        EXPECT_EQ(seam.messages().back().title, "Unable to Satisfy Requirement");
        EXPECT_EQ(count(gear, "Shield") + count(gear, "Rope"), 2);
        // The count above looks at two names only; this makes sure that no third item of another
        // name was added.
        EXPECT_EQ(gear->items->next->next, nullptr);
    }
    // A quiet run reports a full list only while nothing else was reported.
    gear->maxItems = 2;
    // With a failure already counted, the quiet call should show no message, so no dialog script
    // is set up for it.
    satisfyFailureCount = 1;
    EXPECT_EQ(satisfy("Gear:Helmet", 1), 0);
    // Lifts the limit again, as a full list would be reported before the missing category is
    // noticed.
    gear->maxItems = 0;
    // A category the game system lacks.
    strcpy(gear->categoryName, "Relics");
    DialogSeam seam;
    seam.expectMessage("Category 'Relics' doesn't exist (specified for list 'Gear').").press(IDOK);
    EXPECT_EQ(satisfy("Gear:Helmet"), 0);
}

// A plain option term does not touch the Shield that is there but adds a second one carrying
// Spiked. With the asterisk the option goes to the first Shield, with the value 3 taken from >=3,
// and the count stays at 2.
TEST_F(Satisfying, OptionTermsAddANewItemUnlessTheFirstOneIsMeant)
{
    present(gear, "Shield", "1");
    EXPECT_EQ(satisfy("Gear:Shield@@Spiked"), 1);
    EXPECT_EQ(count(gear, "Shield"), 2);
    Item* added = gear->items->next;
    ASSERT_NE(findItemOptionByName(added, "Spiked"), nullptr);
    EXPECT_EQ(findItemOptionByName(gear->items, "Spiked"), nullptr);

    EXPECT_EQ(satisfy("Gear:Shield@@*Spiked>=3"), 1);
    EXPECT_EQ(count(gear, "Shield"), 2);
    OptionLeaf* spiked = findItemOptionByName(gear->items, "Spiked");
    ASSERT_NE(spiked, nullptr);
    EXPECT_STREQ(spiked->value, "3");

    // Gilded has no option definition in the game system. The term fails as a whole, so no Rope
    // without its option is left behind.
    DialogSeam seam;
    seam.expectMessage("Cannot find option Gilded in data sheet").press(IDOK);
    EXPECT_EQ(satisfy("Gear:Rope@@Gilded"), 0);
    EXPECT_EQ(count(gear, "Rope"), 0);
}

// Dodge needs Sword at 5 or more, so one call for Dodge brings in two items, with Sword at exactly
// 5.
TEST_F(Satisfying, RequirementsOfAddedItemsAreSatisfiedFirst)
{
    EXPECT_EQ(satisfy("Skills:Dodge"), 1);
    Item* sword = findOriginalItem(skills->items, "Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_STREQ(sword->level, "5");
    EXPECT_NE(findOriginalItem(skills->items, "Dodge"), nullptr);
}

// Loop A leads to Loop B and back to Loop A, which must end in a message instead of endless
// recursion. The result of the call is deliberately left open; the test is about the message and
// its title.
TEST_F(Satisfying, ACircularRequirementIsRefused)
{
    DialogSeam seam;
    seam.expectMessage("Recursive item requirement for 'Loop A'").press(IDOK);
    satisfy("Skills:Loop A@@Mark");
    EXPECT_EQ(seam.messages().front().title, "Recursive Requirement");
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(Satisfying, OneFullBranchSatisfiesItsStage)
{
    // A semicolon joins terms that must all hold, a bar separates alternative branches, and a
    // tilde starts the next stage. This reads as Sword or Title, then both Rope and Shield.
    setText(hero->prereq, "Skills:Sword|Skills:Title~Gear:Rope;Gear:Shield");
    Prereq* kept = nullptr;
    // The collected chain belongs to the caller and is freed below once it has been satisfied.
    ASSERT_EQ(collectUnsatisfiedTerms(t.sheet(), skills, hero, &kept), 1);
    EXPECT_NE(satisfyPrereqChain(nullptr, t.sheet(), skills, hero, kept, nullptr), 0);
    freePrereqChain(kept);
    EXPECT_EQ(count(skills, "Sword"), 1);
    // Sword alone completed the first stage, so the other branch must not be added as well.
    EXPECT_EQ(count(skills, "Title"), 0);
    EXPECT_EQ(count(gear, "Rope"), 1);
    EXPECT_EQ(count(gear, "Shield"), 1);
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), skills, hero, 0, 0, nullptr, nullptr));
}

// Such terms return 0 without opening a dialog or changing the sheet. That goes for !Skills:Sword
// too, although the sheet has no Sword.
TEST_F(Satisfying, NeverAutomaticTermsStayUnsatisfied)
{
    for (const char* text : {"!Skills:Sword", "$1>2", "#3,Skills", "#1,2,Spells"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(satisfy(text), 0);
    }
    EXPECT_EQ(skills->items->next, nullptr);   // only the hero
    EXPECT_FALSE(modified());
}

TEST_F(Satisfying, CategoryCountsArePickedInTheirDialog)
{
    // The helper sets no cat, so it is given here; without it Fireball would not count towards the
    // two Fire items.
    present(spells, "Fireball", "1")->cat = _strdup("Fire");
    DialogSeam seam;
    seam.expect("satisfyItemCat")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_SATCAT_COUNTS), "&Required: 2; Present: 1");
            char caption[128];
            GetWindowTextA(dlg, caption, sizeof caption);
            EXPECT_STREQ(caption, "Items in Fire for Hero");
            // Fireball is there already and Frost is not of the category.
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_SATCAT_ROWS));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0], "Flame");
        })
        .press(IDOK);
    // One of two is present, so a single OK adds the missing Flame and completes the term. No row
    // has to be picked first.
    EXPECT_EQ(satisfy("#2,Spells:Fire"), 1);
    EXPECT_EQ(count(spells, "Flame"), 1);
    EXPECT_EQ(seam.pending(), 0u);
}

namespace {

// The control's own visibility, whether or not the dialog is shown yet.
bool visible(HWND dlg, int id) { return (GetWindowLongA(findControl(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

}   // namespace

// Sword holds. The negated Rope term fails because a Rope is present, the count fails with one
// Fire spell out of two, and the last term fails for want of a Shield with Spiked.
TEST_F(Satisfying, RequirementRowsMarkTheTermsThatFail)
{
    present(skills, "Sword", "1", "x*2");
    present(gear, "Rope", "1");
    present(spells, "Fireball", "1")->cat = _strdup("Fire");
    setText(hero->prereq, "Skills:Sword;!Gear:Rope|#2,Spells:Fire~Gear:Shield@@Spiked");
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PREREQ_ITEM), "Hero");
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_PREREQ_ROWS));
            // A failed ASSERT leaves just this lambda, which protects the indexing below; the
            // scripted button press still follows.
            ASSERT_EQ(rows.size(), 6u);
            EXPECT_EQ(rows[0].substr(0, 2), "\tS") << rows[0];
            EXPECT_NE(rows[0].find("Sword"), std::string::npos);
            EXPECT_EQ(rows[1].substr(0, 2), "*\t") << rows[1];
            EXPECT_NE(rows[1].find("Rope"), std::string::npos);
            // Separators take up rows of their own, so row numbers are not term numbers: the
            // fourth term stands in row 5.
            EXPECT_EQ(rows[2], "--- OR ---");
            EXPECT_EQ(rows[3].substr(0, 2), "*\t") << rows[3];
            EXPECT_NE(rows[3].find("Fire"), std::string::npos);
            EXPECT_EQ(rows[4], "--- THEN ---");
            EXPECT_EQ(rows[5].substr(0, 2), "*\t") << rows[5];
            EXPECT_NE(rows[5].find("Spiked"), std::string::npos);
            EXPECT_TRUE(visible(dlg, IDC_PREREQ_UNSATISFIED));
            // Row 0 holds: nothing to satisfy there; the explanation drops the prefix.
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY));
            EXPECT_TRUE(isEnabled(dlg, IDC_PREREQ_SATISFY_ALL));
            EXPECT_EQ(controlText(dlg, IDC_PREREQ_TEXT), rows[0].substr(1));
            pickListRow(findControl(dlg, IDC_PREREQ_ROWS), 5);
            EXPECT_TRUE(isEnabled(dlg, IDC_PREREQ_SATISFY));
            pickListRow(findControl(dlg, IDC_PREREQ_ROWS), 2);   // the OR row
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY));
        })
        .press(IDCANCEL);
    // Leaving with Cancel makes the call return false.
    EXPECT_FALSE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr));
}

TEST_F(Satisfying, RequirementsThatHoldShowNoMark)
{
    present(skills, "Sword", "1");
    setText(hero->prereq, "Skills:Sword");
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) {
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_PREREQ_ROWS));
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], '\t');
            EXPECT_FALSE(visible(dlg, IDC_PREREQ_UNSATISFIED));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY_ALL));
            EXPECT_TRUE(isEnabled(dlg, IDOK));
        })
        .press(IDC_PREREQ_SUMMARY)
        .press(IDOK);
    // The summary opens from within the requirements dialog, so its script is queued second, in
    // the order in which the dialogs appear.
    seam.expect("listSummaryDlg").press(IDOK);
    EXPECT_TRUE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr));
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(Satisfying, TheRequirementsDialogGrowsItsListAndMovesItsButtonsDown)
{
    setText(hero->prereq, "Skills:Sword");
    // Gives a control's rectangle in the dialog's client coordinates, so that positions taken
    // before and after resizing can be compared directly. MapWindowPoints treats the rectangle as
    // two points.
    auto place = [](HWND dlg, int id) {
        RECT rect;
        GetWindowRect(findControl(dlg, id), &rect);
        MapWindowPoints(nullptr, dlg, (POINT*)&rect, 2);
        return rect;
    };
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([&](HWND dlg) {
            RECT list = place(dlg, IDC_PREREQ_ROWS), ok = place(dlg, IDOK), text = place(dlg, IDC_PREREQ_TEXT);
            RECT window;
            GetWindowRect(dlg, &window);
            // Adds 40 to the width and 30 to the height. The list takes up both, the OK button
            // just moves down by 30, and the text below moves down by 30 and widens by 40.
            SetWindowPos(dlg, nullptr, 0, 0, window.right - window.left + 40, window.bottom - window.top + 30,
                         SWP_NOMOVE | SWP_NOZORDER);
            RECT list2 = place(dlg, IDC_PREREQ_ROWS), ok2 = place(dlg, IDOK), text2 = place(dlg, IDC_PREREQ_TEXT);
            EXPECT_EQ(list2.right - list2.left, list.right - list.left + 40);
            EXPECT_EQ(list2.bottom - list2.top, list.bottom - list.top + 30);
            EXPECT_EQ(ok2.left, ok.left);
            EXPECT_EQ(ok2.top, ok.top + 30);
            EXPECT_EQ(text2.top, text.top + 30);
            EXPECT_EQ(text2.right - text2.left, text.right - text.left + 40);
            // Never smaller than it opened.
            SetWindowPos(dlg, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
            RECT small;
            GetWindowRect(dlg, &small);
            // A request for 50 by 50 must leave the width at what was measured before the dialog
            // was enlarged.
            EXPECT_EQ(small.right - small.left, window.right - window.left);
        })
        .press(IDCANCEL);
    showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr);
}

// A text passed as the last argument is shown in place of the item's own requirement. Title is
// missing from the sheet, yet both satisfy buttons stay disabled, and OK is still accepted.
TEST_F(Satisfying, AGivenTextOrABadOneCannotBeSatisfied)
{
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY_ALL));
        })
        .press(IDOK);
    EXPECT_TRUE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, "Skills:Title"));
    // A syntax error closes the dialog at once with Cancel.
    seam.expectMessage("Syntax error in requirement").press(IDOK);
    EXPECT_FALSE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, ";;"));
    EXPECT_EQ(seam.pending(), 0u);
}

// Row 0 is the Sword branch. Once it is satisfied the whole stage holds, so Satisfy All has
// nothing left to do and Title must not be added.
TEST_F(Satisfying, SatisfyingOneBranchCompletesItsStage)
{
    setText(hero->prereq, "Skills:Sword|Skills:Title");
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) { EXPECT_TRUE(isEnabled(dlg, IDC_PREREQ_SATISFY)); })
        .press(IDC_PREREQ_SATISFY)
        .inspect([](HWND dlg) {
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY_ALL));
            EXPECT_EQ(listRows(findControl(dlg, IDC_PREREQ_ROWS))[0][0], '\t');
        })
        .press(IDOK);
    EXPECT_TRUE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr));
    EXPECT_EQ(count(skills, "Sword"), 1);
    EXPECT_EQ(count(skills, "Title"), 0);
}

TEST_F(Satisfying, OkWaitsForEverythingWhenUnsatisfiedItemsAreRefused)
{
    // Under this preference OK stays disabled while any term fails; without it the dialog can be
    // accepted with terms unsatisfied.
    setPreference("DisallowIfNotSatisfied", 1);
    setText(hero->prereq, "Skills:Sword>=3;Gear:Rope");
    DialogSeam seam;
    seam.expect("showPrereqDlg")
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDOK)); })
        .press(IDC_PREREQ_SATISFY_ALL)
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isEnabled(dlg, IDOK));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREREQ_SATISFY_ALL));
        })
        .press(IDOK);
    EXPECT_TRUE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr));
    EXPECT_EQ(count(skills, "Sword"), 1);
    EXPECT_EQ(count(gear, "Rope"), 1);
}

// Title can be added but $1>2 is never satisfied automatically. What did succeed stays on the
// sheet, even though the message appears and the dialog is then cancelled.
TEST_F(Satisfying, SatisfyAllSaysWhatItCouldNotDo)
{
    setText(hero->prereq, "Skills:Title;$1>2");
    DialogSeam seam;
    seam.expect("showPrereqDlg").press(IDC_PREREQ_SATISFY_ALL).press(IDCANCEL);
    seam.expectMessage("Unable to completely satisfy the requirements for Hero.").press(IDOK);
    EXPECT_FALSE(showPrereqs(nullptr, t.sheet(), skills, hero, 0, nullptr, nullptr));
    EXPECT_EQ(count(skills, "Title"), 1);
}

TEST_F(Satisfying, CheckAllListsWhatFailsAndSatisfiesIt)
{
    setText(hero->prereq, "Gear:Rope");
    setText(t.addItem(skills, "Squire")->prereq, "Skills:Sword>=4");
    // An expression of 0 never holds, so this list condition fails throughout. It is the entry
    // that remains when Satisfy All brings the count from 3 down to 1.
    setText(spells->checkExp, "0");
    setText(spells->checkMsg, "Too few spells");
    DialogSeam seam;
    seam.expect("checkAllPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "3 items with unsatisfied requirements");
            std::vector<std::string> rows = listRows(findControl(dlg, IDC_CHECKALL_ROWS));
            // The rows run opposite to the order in which the lists and items were added: Spells
            // before Skills, and Squire before Hero.
            EXPECT_EQ(rows, (std::vector<std::string>{"Spells: Too few spells", "Skills: Squire", "Skills: Hero"}));
        })
        .press(IDOK)   // the list condition's message
        .press(IDC_CHECKALL_SATISFY_ALL)
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "1 item with unsatisfied requirements");
            EXPECT_EQ(listRows(findControl(dlg, IDC_CHECKALL_ROWS)),
                      (std::vector<std::string>{"Spells: Too few spells"}));
        })
        .press(IDCANCEL);
    seam.expectMessage("Too few spells").press(IDOK);
    checkAllPrereqs(nullptr, t.sheet());
    EXPECT_EQ(seam.messages().at(0).title, "Spells");
    EXPECT_EQ(count(gear, "Rope"), 1);
    Item* sword = findOriginalItem(skills->items, "Sword");
    ASSERT_NE(sword, nullptr);
    EXPECT_STREQ(sword->level, "4");
    // Both globals have to be cleared when the dialog closes, or later code would see a dead
    // window or freed entries.
    EXPECT_EQ(checkAllDialogWindow, nullptr);
    EXPECT_EQ(unsatisfiedItems, nullptr);
}

// The hero has no requirement text here, so nothing fails and only Cancel and Help remain usable.
TEST_F(Satisfying, CheckAllOnACleanSheet)
{
    DialogSeam seam;
    seam.expect("checkAllPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "No unsatisfied requirements");
            for (int id : {IDOK, IDC_CHECKALL_SATISFY, IDC_CHECKALL_SATISFY_ALL, IDC_CHECKALL_SUMMARY})
                EXPECT_FALSE(isEnabled(dlg, id)) << id;
            EXPECT_TRUE(isEnabled(dlg, IDCANCEL));
            EXPECT_TRUE(isEnabled(dlg, IDC_HELP_BUTTON));
        })
        .press(IDCANCEL);
    checkAllPrereqs(nullptr, t.sheet());
}

// Satisfy All goes over the entries the sweep had when it began, although satisfying the
// first one sweeps again (from the requirements dialog that the category dialog shows)
// and frees them.
TEST_F(Satisfying, SatisfyAllWalksTheEntriesAsTheyStoodWhenItBegan)
{
    present(spells, "Fireball", "1")->cat = _strdup("Fire");
    // The requirement is put on the category's Flame, not on a sheet item, so that Show in the
    // category dialog has something to satisfy.
    setText(findItem(findSheetCategory(t.sheet(), "Spells")->items, "Flame", 0)->prereq, "Gear:Rope");
    setText(hero->prereq, "Skills:Title");
    setText(t.addItem(skills, "Squire")->prereq, "#2,Spells:Fire");
    DialogSeam seam;
    seam.expect("checkAllPrereqDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(findControl(dlg, IDC_CHECKALL_ROWS)),
                      (std::vector<std::string>{"Skills: Squire", "Skills: Hero"}));
        })
        .press(IDC_CHECKALL_SATISFY_ALL)
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_CHECKALL_COUNT), "No unsatisfied requirements"); })
        .press(IDCANCEL);
    // Show opens the requirements dialog while this one is still open; its OK is pressed after the
    // inner dialog has closed.
    seam.expect("satisfyItemCat").press(IDC_SATCAT_SHOW).press(IDOK);
    seam.expect("showPrereqDlg").press(IDC_PREREQ_SATISFY).press(IDOK);
    checkAllPrereqs(nullptr, t.sheet());
    EXPECT_EQ(count(gear, "Rope"), 1);
    EXPECT_EQ(count(spells, "Flame"), 1);
    // Title belongs to the hero, the second entry, so its presence proves that the walk went on
    // after the first entry had caused a new sweep.
    EXPECT_EQ(count(skills, "Title"), 1);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(Satisfying, ADialogFieldIsGivenTheLevelTheTermNeeds)
{
    Sheet* sheet = t.sheet();
    sheet->dialogCount = 1;
    SheetDialog* dialog = &sheet->dialogs[0];
    dialog->sheet = sheet;
    // In a term the dialog's title takes the place that a list name has elsewhere, so
    // Main:Strength names this field.
    strcpy(dialog->title, "Main");
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->kind = KW_editvar;
    field->dialog = dialog;
    field->name = _strdup("Strength");
    field->variable = t.define("Strength", "12");
    dialog->items = field;
    EXPECT_EQ(satisfy("Main:Strength>=12"), 1);   // holds already: nothing is set
    // Has to be checked before the next call, which does change the sheet: >14 moves the variable
    // from 12 to 15.
    EXPECT_FALSE(modified());
    EXPECT_EQ(satisfy("Main:Strength>14"), 1);
    EXPECT_DOUBLE_EQ(t.value("Strength"), 15);
    EXPECT_TRUE(modified());
    DialogSeam seam;
    seam.expectMessage("Only equals allowed").press(IDOK);
    EXPECT_EQ(satisfy("Main:Strength<\"high\""), 0);
    EXPECT_DOUBLE_EQ(t.value("Strength"), 15);
}

// One OK adds Fireball, takes its row away and leaves the dialog open at 1 of 2. Cancel then makes
// the term fail, but the Fireball already added is not taken back.
TEST_F(Satisfying, ClosingTheCategoryDialogEarlyLeavesTheTermUnsatisfied)
{
    DialogSeam seam;
    seam.expect("satisfyItemCat")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_SATCAT_COUNTS), "&Required: 2; Present: 0");
            EXPECT_EQ(listRows(findControl(dlg, IDC_SATCAT_ROWS)), (std::vector<std::string>{"Fireball", "Flame"}));
        })
        .press(IDOK)
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_SATCAT_COUNTS), "&Required: 2; Present: 1");
            EXPECT_EQ(listRows(findControl(dlg, IDC_SATCAT_ROWS)), (std::vector<std::string>{"Flame"}));
        })
        .press(IDCANCEL);
    EXPECT_EQ(satisfy("#2,Spells:Fire"), 0);
    EXPECT_EQ(count(spells, "Fireball"), 1);
    EXPECT_EQ(count(spells, "Flame"), 0);
    EXPECT_EQ(seam.pending(), 0u);
}
