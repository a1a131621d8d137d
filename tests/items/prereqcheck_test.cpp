/*
 * Judges requirement texts against a small sheet in memory, asks which items on the sheet would
 * keep a new one out, and sweeps the sheet for items and lists whose conditions fail. The
 * Requirements fixture builds a fresh sheet per test, and Exclusions extends it with an item that
 * carries the requirement and new items that stand outside the sheet. Many tests change item
 * fields directly and ask again, so their statements build on one another. The sweep leaves its
 * findings in the globals unsatisfiedItems and unsatisfiedSheet. Where a message box is due, a
 * DialogSeam is set up first to expect its text and press OK.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "model/gamesystem.h"
#include "model/itemdata.h"
#include "support/dialogseam.h"

namespace {

// Skills: Sword (a level of 12 under a cost formula), Bow (no formula, total cost 5).
// Spells: Fireball (Fire), Flame (Fire;Light), Frost (Ice), Glow (Light), Veil
// (*Secret) and the checked item, Candidate (Fire).
// Gear: Armor (Quality 1), Armor (Quality 3), Rope.
class Requirements : public testing::Test {
protected:
    // The order of insertion is relied on: tests reach Bow as skills->items->next, Fireball as
    // spells->items and Flame right after it. One more spell here would also shift the counts that
    // the "#" terms expect.
    void SetUp() override
    {
        skills = t.addList("Skills");
        spells = t.addList("Spells");
        gear = t.addList("Gear");
        t.define("Strength", "12");
        Item* sword = t.addItem(skills, "Sword");
        // With a formula, a comparison on Sword uses levelResult; Bow has none and is compared by
        // totalCost. Both numbers are stored by hand, so the tests can compare with exactly 12 and
        // 5.
        setText(sword->formula, "x*2");
        sword->levelResult = makeIntegerValue(12);
        Item* bow = t.addItem(skills, "Bow");
        bow->totalCost = 5;
        const char* spellCats[][2] = {
            {"Fireball", "Fire"}, {"Flame", "Fire;Light"}, {"Frost", "Ice"}, {"Glow", "Light"}, {"Veil", "*Secret"}};
        // Leaving Candidate aside, Fire is held by Fireball and Flame, Light by Flame and Glow,
        // and Ice by Frost alone. The category counts below follow from this.
        for (auto& s : spellCats)
            setText(t.addItem(spells, s[0])->cat, s[1]);
        candidate = t.addItem(spells, "Candidate");
        setText(candidate->cat, "Fire");
        // Two items of the same name that differ in Quality let the option tests tell "some Armor
        // has it" from "the first Armor has it".
        TestSheet::addOption(t.addItem(gear, "Armor"), OPT_TEXT, "Quality", "1");
        TestSheet::addOption(t.addItem(gear, "Armor"), OPT_TEXT, "Quality", "3");
        t.addItem(gear, "Rope");
    }
    // The entries point at lists and items of the sheet. TearDown runs before the member t is
    // destroyed, so they are released while those still exist.
    void TearDown() override { freeUnsatisfiedItems(); }

    // Judges the text as if it were Candidate's requirement, so a term without a list looks in
    // Spells. A text given here is used in place of the item's own prereq.
    int check(const char* text, AddItemLink* chain = nullptr)
    {
        return checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, text, chain);
    }

    TestSheet t;
    SheetList* skills = nullptr;
    SheetList* spells = nullptr;
    SheetList* gear = nullptr;
    Item* candidate = nullptr;
};

struct CheckCase {
    const char* text;
    // Read as a truth value: the loops compare both sides with != 0, so a case does not pin which
    // nonzero number the check returns.
    int holds;
};

// A '~' separates stages that must hold one and all, '|' separates alternative branches within a
// stage, and ';' joins terms that a branch needs together. In
// "Skills:Axe|Skills:Sword~Skills:Mace|Skills:Bow" the first stage holds through Sword and the
// second through Bow, so the text holds.
TEST_F(Requirements, BranchesAndStages)
{
    // Axe and Mace are not on the sheet, so their terms fail. "Skills:Axe;Skills:Bow|Skills:Sword"
    // holds because ';' binds tighter than '|': the first branch fails on Axe and Sword is a
    // branch of its own.
    const CheckCase cases[] = {
        {"", 1},
        {"Skills:Sword", 1},
        {"Sword", 0},   // no list: the checked item's list
        {"Fireball", 1},
        {"Skills:Sword;Skills:Bow", 1},
        {"Skills:Sword;Skills:Axe", 0},
        {"Skills:Axe|Skills:Bow", 1},
        {"Skills:Axe|Skills:Mace", 0},
        {"Skills:Axe;Skills:Bow|Skills:Sword", 1},
        {"Skills:Sword~Skills:Bow", 1},
        {"Skills:Sword~Skills:Axe", 0},
        {"Skills:Axe|Skills:Mace~Skills:Sword", 0},
        {"Skills:Axe|Skills:Sword~Skills:Mace|Skills:Bow", 1},
        // A text that ends right after ';' or '|' leaves its last branch unjudged.
        {"Skills:Axe;", 1},
        {"Skills:Axe|", 1},
        {"Skills:Axe~", 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check(c.text) != 0, c.holds != 0);
    }
}

// A leading '!' negates a whole term, '$' evaluates an expression, '#' counts items and "@@" looks
// at an option. "#n,List" asks for n items; "#n,m,List" asks for m categories holding at least n
// items apiece. So "#2,2,Spells" holds through Fire and Light, while "#2,3,Spells" fails because
// Ice has just Frost.
TEST_F(Requirements, TermsOfEachKind)
{
    // An absent item fails even a comparison that zero would pass, as "Skills:Axe>=0" shows.
    // "$0.5" holds because the fraction is not cut off, unlike in a list condition.
    const CheckCase cases[] = {
        {"!Skills:Axe", 1},
        {"!Skills:Sword", 0},
        {"Skills:Sword>=12", 1},   // the level, as the item has a cost formula
        {"Skills:Sword>12", 0},
        {"Skills:Bow=5", 1},   // the total cost, without one
        {"Skills:Bow<5", 0},
        {"Skills:Axe>=0", 0},
        {"$Strength>10", 1},
        {"$Strength>20", 0},
        {"$\"\"", 0},
        {"$\"text\"", 1},
        {"$0.5", 1},
        {"#5,Spells", 1},   // six items, but not the checked one
        {"#6,Spells", 0},
        {"#2,Spells:Fire", 1},
        {"#3,Spells:Fire", 0},
        {"#2,Spells:*Fire", 1},
        {"#1,Nowhere", 0},
        {"#2,2,Spells", 1},   // Fire and Light hold two each
        {"#2,3,Spells", 0},
        {"#1,3,Spells", 1},   // Fire, Light, Ice
        {"#1,4,Spells", 0},   // *Secret never counts
        {"Gear:Armor@@Quality>=2", 1},
        {"Gear:Armor@@*Quality>=2", 0},   // only the first Armor decides
        {"Gear:Armor@@*Quality<2", 1},
        {"Gear:Armor@@Quality", 1},
        {"Gear:Armor@@Weight", 0},
        {"Gear:Rope@@Quality", 0},
        {"!Gear:Armor@@Quality>5", 1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check(c.text) != 0, c.holds != 0);
    }
}

// A comparison after a count decides which items are counted at all. With Fireball at 4 and Flame
// at 1, "#1,Spells>=3" finds Fireball, but "#2,Spells>=3" finds no second one.
TEST_F(Requirements, CountsCompareItemValues)
{
    Item* spell = spells->items;   // Fireball
    spell->totalCost = 4;
    spell->next->totalCost = 1;
    EXPECT_TRUE(check("#1,Spells>=3"));
    EXPECT_FALSE(check("#2,Spells>=3"));
    EXPECT_TRUE(check("#1,Spells:Fire>3"));
    EXPECT_FALSE(check("#1,Spells:Light>3"));
    EXPECT_TRUE(check("#1,1,Spells>3"));
    // Fireball is the one spell above 3 and it has the single category Fire, so two categories
    // cannot be reached.
    EXPECT_FALSE(check("#1,2,Spells>3"));
}

TEST_F(Requirements, DialogFields)
{
    Sheet* sheet = t.sheet();
    // Takes the first unused slot of the sheet's dialogs and counts it in the same step.
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
    dialog->sheet = sheet;
    strcpy(dialog->title, "Character");
    // calloc leaves the fields not set here zero. That includes the next pointer of the second
    // field, which ends the list.
    auto* combo = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    combo->kind = 54;
    setText(combo->name, "race");
    setText(combo->comboValues, "Human;1;Elf;2");
    // The values are pairs of text and number, and the selection counts pairs from 0, so 1 is Elf.
    combo->comboSelection = 1;
    auto* age = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    age->kind = 36;
    setText(age->name, "age");
    age->variable = t.define("age", "30");
    combo->next = age;
    dialog->items = combo;

    // The text is compared without regard to case. "race=2" fails although 2 is the number paired
    // with Elf, and age is judged by the 30 of its variable.
    const CheckCase cases[] = {
        {"Character:race=\"elf\"", 1},   {"Character:race>\"elf\"", 1},   // a combo box compares its text only
        {"Character:race=\"Human\"", 0}, {"Character:race=2", 0},
        {"Character:age>=18", 1},        {"Character:age<18", 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check(c.text) != 0, c.holds != 0);
    }
}

// A link stands for an item whose adding is under way. With a list it satisfies terms for that
// list alone; with a null list it also serves a term that names Gear. The last check passes no
// chain and fails, so nothing is remembered from the calls before.
TEST_F(Requirements, ItemsBeingAddedCountAsPresent)
{
    AddItemLink axe{nullptr, "Axe", skills};
    EXPECT_TRUE(check("Skills:Axe", &axe));
    EXPECT_TRUE(check("Skills:Axe>=20", &axe));   // its value is not tested
    EXPECT_FALSE(check("Gear:Axe", &axe));
    AddItemLink anywhere{nullptr, "Axe", nullptr};
    EXPECT_TRUE(check("Gear:Axe", &anywhere));
    EXPECT_FALSE(check("Skills:Axe"));
}

// The fifth argument tells whether the check is made on insertion. ITEM2_CHECKONINSERT lets the
// item pass when it is 0, ITEM2_NOCHECKONINSERT when it is 1, and LIST_NOPREREQ passes the items
// of the list.
TEST_F(Requirements, FlagsAndTheItemsOwnCheck)
{
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "Skills:Axe", nullptr));
    candidate->flags2 |= ITEM2_CHECKONINSERT;
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "Skills:Axe", nullptr));
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 1, "Skills:Axe", nullptr));
    // A plain assignment, not |=, so that ITEM2_CHECKONINSERT is dropped and the second flag is
    // tested alone.
    candidate->flags2 = ITEM2_NOCHECKONINSERT;
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 1, "Skills:Axe", nullptr));
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "Skills:Axe", nullptr));
    candidate->flags2 = 0;
    spells->flags |= LIST_NOPREREQ;
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "Skills:Axe", nullptr));
    spells->flags = 0;

    // A value the item's own check refuses fails it, whatever its requirement.
    setText(candidate->level, "7");
    // Here x is the item's value: 7 fails x<5 and 3 passes it. The empty requirement holds by
    // itself, so the value check decides both results.
    setText(candidate->checkExp, "x<5");
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "", nullptr));
    setText(candidate->level, "3");
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, "", nullptr));

    // The item's own text, when none is given.
    setText(candidate->prereq, "Skills:Axe");
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, nullptr, nullptr));
}

// Requirements stored in the game system's item data are joined with '|' to the item's own text,
// which comes first. They are found through the list's category name and the item's name, and
// "candidate" matches Candidate without regard to case.
TEST_F(Requirements, ItemDataRequirementsJoinTheItemsOwn)
{
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(category->name, "Magic");
    // The map is a C++ object and needs new and delete, while the structs around it come from
    // calloc and go back through free.
    category->itemData = new ItemDataMap;
    ItemDataTable* table = category->itemData->getTable("candidate");
    table->addEntry(0, "Skills:Axe");
    // An empty entry adds no branch: the joined text below has a single '|' between Axe and Bow.
    table->addEntry(0, "");
    table->addEntry(0, "Skills:Bow");
    gs->categories = category;
    t.sheet()->gameSystem = gs;
    strcpy(spells->categoryName, "Magic");

    std::string joined;
    EXPECT_STREQ(getItemRequirementText(t.sheet(), spells, candidate, joined), "Skills:Axe|Skills:Bow");
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, nullptr, nullptr));
    setText(candidate->prereq, "Skills:Mace");
    EXPECT_STREQ(getItemRequirementText(t.sheet(), spells, candidate, joined), "Skills:Mace|Skills:Axe|Skills:Bow");
    // The data's requirements are other branches, never required beside the item's own.
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, nullptr, nullptr));
    // Bow was the last branch that held. Once it is renamed, Mace, Axe and Bow are all absent and
    // the requirement fails.
    Item* bow = skills->items->next;
    setText(bow->name, "Longbow");
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), spells, candidate, 0, 0, nullptr, nullptr));
    EXPECT_STREQ(getItemRequirementText(t.sheet(), skills, bow, joined), nullptr);

    // Unhooked before it is freed, so that the sheet is not left pointing at released memory when
    // it is destroyed.
    t.sheet()->gameSystem = nullptr;
    delete category->itemData;
    free(category);
    free(gs);
}

// A faulty text is reported in a message box and counts as not satisfied. The inner blocks end one
// seam before the next is set up.
TEST_F(Requirements, ErrorsFailTheTermAndAreShown)
{
    {
        DialogSeam seam;
        seam.expectMessage("Syntax error in requirement").press(IDOK);
        EXPECT_FALSE(check(";;;"));
    }
    {
        DialogSeam seam;
        seam.expectMessage("Expression error").press(IDOK);
        EXPECT_FALSE(check("$Unknown+"));
    }
    Prereq odd{};
    // An operator that prereqSatisfied does not handle: it reports the error and returns 0 instead
    // of comparing.
    odd.op = 7;
    DialogSeam seam;
    seam.expectMessage("error in prereqSatisfied").press(IDOK);
    EXPECT_EQ(prereqSatisfied(&odd, makeIntegerValue(1)), 0);
}

// Paladin (Skills) carries the requirement; the new item is not on the sheet yet.
class Exclusions : public Requirements {
protected:
    void SetUp() override
    {
        // Has to come first, as the lines below use the sheet and the skills list it builds.
        Requirements::SetUp();
        armor = t.addList("Armor");
        paladin = t.addItem(skills, "Paladin");
        heavy = newItemNamed("Heavy Armor", nullptr);
    }
    void TearDown() override
    {
        // These items were never put on the sheet, so they are released here.
        for (Item* item : made)
            freeItem(item, 1);
        Requirements::TearDown();
    }
    // Makes an item that belongs to no list and records it in made, so TearDown frees it. A test
    // must not free it as well. A null cat leaves the category unset.
    Item* newItemNamed(const char* name, const char* cat)
    {
        Item* item = newItem(ITEM_ORDINARY);
        setText(item->name, name);
        if (cat)
            setText(item->cat, cat);
        made.push_back(item);
        return item;
    }

    SheetList* armor = nullptr;
    Item* paladin = nullptr;
    Item* heavy = nullptr;
    std::vector<Item*> made;
};

// Asks the reverse question: would adding the new item break a requirement of an item already
// there? Paladin stands in Skills, yet its "!Heavy Armor" blocks both Gear and Armor, so a negated
// term without a list is not confined to Paladin's own list here. "Skills:Axe;!Heavy Armor" blocks
// too, although its Axe term fails already.
TEST_F(Exclusions, NotTermsOfItemsOnTheSheet)
{
    struct {
        const char* requirement;
        bool inGear;
        bool inArmor;
    } cases[] = {
        {"!Heavy Armor", true, true},
        {"!Gear:Heavy Armor", true, false},
        {"Skills:Sword;!Heavy Armor", true, true},
        {"Skills:Axe;!Heavy Armor", true, true},
        {"Skills:Sword|!Heavy Armor", false, false},   // a full branch outweighs the blocked one
        {"!Light Armor", false, false},
        {"Skills:Sword~!Heavy Armor", true, true},
        {"Heavy Armor", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requirement);
        setText(paladin->prereq, c.requirement);
        EXPECT_EQ(findExcludingItem(t.sheet(), gear, heavy) == paladin, c.inGear);
        EXPECT_EQ(findExcludingItem(t.sheet(), armor, heavy) == paladin, c.inArmor);
        // With the fourth argument 1 the check also looks for excluding items. The empty
        // requirement of the new item holds, so the result is the opposite of inGear.
        EXPECT_EQ(checkItemPrereqs(t.sheet(), gear, heavy, 1, 1, "", nullptr) != 0, !c.inGear);
    }
}

// The new item is counted as if it were in the list already. Beside Fireball and Flame, Blaze
// would be the third Fire item and break "!#3,Spells:Fire"; beside Fireball alone it makes two and
// is let in. The category changes add up from step to step.
TEST_F(Exclusions, CategoryCountsLetTheLastOneIn)
{
    // At most two Fire items in Spells: a second is let in, a third is not.
    setText(paladin->prereq, "!#3,Spells:Fire");
    Item* blaze = newItemNamed("Blaze", "Fire");
    EXPECT_EQ(findExcludingItem(t.sheet(), spells, blaze), paladin);   // Fireball, Flame, Candidate
    setText(candidate->cat, "Ice");
    EXPECT_EQ(findExcludingItem(t.sheet(), spells, blaze), paladin);   // Fireball, Flame
    setText(spells->items->next->cat, "Light");
    EXPECT_EQ(findExcludingItem(t.sheet(), spells, blaze), nullptr);   // Fireball alone
    // No Fire item at all.
    setText(paladin->prereq, "!#1,Spells:Fire");
    EXPECT_EQ(findExcludingItem(t.sheet(), spells, blaze), paladin);
    // Fireball already breaks "no Fire item", but Snow adds nothing to that count and so is not
    // excluded.
    EXPECT_EQ(findExcludingItem(t.sheet(), spells, newItemNamed("Snow", "Ice")), nullptr);
    setText(spells->items->cat, "Ice");
    EXPECT_EQ(findExcludingItem(t.sheet(), gear, blaze), nullptr);

    // An option term is broken only when the new item has the option so.
    setText(paladin->prereq, "!Gear:Shield@@Spikes>1");
    Item* shield = newItemNamed("Shield", nullptr);
    EXPECT_EQ(findExcludingItem(t.sheet(), gear, shield), nullptr);
    TestSheet::addOption(shield, OPT_TEXT, "Spikes", "1");
    EXPECT_EQ(findExcludingItem(t.sheet(), gear, shield), nullptr);
    // Overwrites the single digit in place. Without Spikes the term is not broken, 1>1 is false,
    // and now 2>1 is true, so the shield is kept out.
    shield->options->value[0] = '2';
    EXPECT_EQ(findExcludingItem(t.sheet(), gear, shield), paladin);
}

// The return value is 1 throughout, even after an expression error; the verdict is in message.
// Null means that nothing is to be reported, otherwise it is a text the caller must free.
TEST_F(Requirements, ListConditions)
{
    char* message = nullptr;
    EXPECT_EQ(checkListCondition(t.sheet(), spells, &message), 1);
    EXPECT_EQ(message, nullptr);

    // Strength is 12, so the condition is false. No checkMsg has been set yet, which gives the
    // standard text.
    setText(spells->checkExp, "Strength>20");
    ASSERT_EQ(checkListCondition(t.sheet(), spells, &message), 1);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Value not allowed.");
    free(message);

    // A message that starts with '$' is evaluated as an expression, so the quotes do not appear in
    // the result.
    setText(spells->checkMsg, "$\"Too weak\"");
    ASSERT_EQ(checkListCondition(t.sheet(), spells, &message), 1);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Too weak");
    free(message);

    setText(spells->checkExp, "0.5");   // cut to an integer: 0
    ASSERT_EQ(checkListCondition(t.sheet(), spells, &message), 1);
    EXPECT_NE(message, nullptr);
    free(message);

    setText(spells->checkExp, "Strength+");
    DialogSeam seam;
    seam.expectMessage("Expression error").press(IDOK);
    // Before this call message still holds the address freed above, so the null below shows that
    // the call itself resets it.
    EXPECT_EQ(checkListCondition(t.sheet(), spells, &message), 1);
    EXPECT_EQ(message, nullptr);
}

// Three findings are due: Bow lacks Axe, Gear's own condition is 0, and Flint, inside a sublist,
// lacks Tinder. Lamp finds Rope in its own list, Hidden is covered by the flag on its sublist, and
// Charm is judged on insertion only.
TEST_F(Requirements, SweepOfTheSheet)
{
    Item* bow = skills->items->next;
    setText(bow->prereq, "Skills:Axe");
    Item* group = t.addSublist(gear, "Pack");
    Item* inside = t.addItem(gear, "Flint", nullptr, group);
    setText(inside->prereq, "Tinder");
    Item* passing = t.addItem(gear, "Lamp");
    setText(passing->prereq, "Rope");
    Item* quiet = t.addSublist(gear, "Quiet");
    quiet->flags2 |= ITEM2_NOPREREQ;
    setText(t.addItem(gear, "Hidden", nullptr, quiet)->prereq, "Nothing");
    setText(gear->checkExp, "0");
    Item* always = t.addItem(gear, "Charm");
    setText(always->prereq, "Nothing");
    always->flags2 |= ITEM2_CHECKONINSERT;

    ASSERT_EQ(collectUnsatisfiedItems(t.sheet()), 1);
    EXPECT_EQ(unsatisfiedSheet, t.sheet());
    std::vector<std::string> found;
    // An entry names an item or, for a list condition, has a null item and carries the message.
    // Its list is set in both cases.
    for (UnsatisfiedEntry* e = unsatisfiedItems; e; e = e->next)
        found.push_back(std::string(e->list->name) + ":" + (e->item ? e->item->name : e->message));
    // Newest first.
    EXPECT_EQ(found, (std::vector<std::string>{"Gear:Flint", "Gear:Value not allowed.", "Skills:Bow"}));
    // Besides giving the verdict, this call leaves the global list of findings empty.
    EXPECT_FALSE(allPrereqsSatisfied(nullptr, t.sheet()));
    EXPECT_EQ(unsatisfiedItems, nullptr);

    // A noprereq list passes its items, but its condition is still swept.
    gear->flags |= LIST_NOPREREQ;
    // Without its requirement Bow passes, so Gear's condition is the one finding left.
    setText(bow->prereq, nullptr);
    ASSERT_EQ(collectUnsatisfiedItems(t.sheet()), 1);
    ASSERT_NE(unsatisfiedItems, nullptr);
    EXPECT_EQ(unsatisfiedItems->item, nullptr);
    EXPECT_EQ(unsatisfiedItems->next, nullptr);

    // Gear's condition still fails, so the true result comes from the preference being off.
    setPreference("CheckReq", 0);
    EXPECT_TRUE(allPrereqsSatisfied(nullptr, t.sheet()));
}

TEST_F(Requirements, TheSweepFindsNamesAsASingleCheckDoes)
{
    // Names differ in case only, in letters of the ANSI code page too.
    t.addItem(skills,
              "\xC9p\xE9"
              "e");
    // The literal is split because a hex escape takes in the hex digits that follow it: unsplit,
    // the E would become part of \xC9. The item name above is split for the same reason.
    setText(t.addItem(gear, "Scabbard")->prereq,
            "Skills:\xE9P\xC9"
            "E;Skills:SWORD");
    Item* lamp = t.addItem(gear, "Lamp");
    setText(lamp->prereq, "Skills:Sabre");
    // The fourth item of Gear is Scabbard, after the two Armors and Rope.
    EXPECT_TRUE(checkItemPrereqs(t.sheet(), gear, gear->items->next->next->next, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(checkItemPrereqs(t.sheet(), gear, lamp, 0, 0, nullptr, nullptr));
    ASSERT_EQ(collectUnsatisfiedItems(t.sheet()), 1);
    ASSERT_NE(unsatisfiedItems, nullptr);
    EXPECT_EQ(unsatisfiedItems->item, lamp);
    EXPECT_EQ(unsatisfiedItems->next, nullptr);
}

// Failing terms are gathered from both branches, while Sword, which holds, is left out. The chain
// belongs to the caller, who starts it at null and frees it.
TEST_F(Requirements, UnsatisfiedTermsAreKeptInOrder)
{
    setText(candidate->prereq, "Skills:Sword;Skills:Axe>=2|!Skills:Bow");
    Prereq* chain = nullptr;
    ASSERT_EQ(collectUnsatisfiedTerms(t.sheet(), spells, candidate, &chain), 1);
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->item, "Axe");
    EXPECT_EQ(chain->value.integer, 2);
    ASSERT_NE(chain->next, nullptr);
    EXPECT_STREQ(chain->next->item, "Bow");
    EXPECT_EQ(chain->next->flags, PREREQ_NOT);
    EXPECT_EQ(chain->next->next, nullptr);
    // Appended after what the chain holds.
    setText(candidate->prereq, "Skills:Mace");
    ASSERT_EQ(collectUnsatisfiedTerms(t.sheet(), spells, candidate, &chain), 1);
    EXPECT_STREQ(chain->next->next->item, "Mace");
    freePrereqChain(chain);

    // The chain was just freed. It must be null again, since a call appends to what it is given.
    chain = nullptr;
    setText(candidate->prereq, "Skills:Axe;#x");
    DialogSeam seam;
    seam.expectMessage("Syntax error").press(IDOK);
    EXPECT_EQ(collectUnsatisfiedTerms(t.sheet(), spells, candidate, &chain), 0);
    freePrereqChain(chain);
}

// Sublists are walked too, and Candidate is passed in to be left out. Fire therefore comes to
// three: Fireball, Flame and Spark, whose "fire" is added to the existing name.
TEST_F(Requirements, CategoryCountsOfAList)
{
    Item* group = t.addSublist(spells, "Group");
    Item* child = t.addItem(spells, "Spark", nullptr, group);
    setText(child->cat, "fire;;Air");
    child->totalCost = 2.5;
    // The category of an option counts as well, so Spark adds to Air twice: once by its own cat
    // and once through Focus.
    TestSheet::addOption(child, OPT_TEXT, "Focus", "1")->cat = _strdup("Air");
    setText(t.addItem(spells, "Dud", nullptr, group)->cat, "");   // no name at all
    CategoryCount* counts = nullptr;
    ASSERT_EQ(collectCategoryCounts(spells->items, &counts, candidate, 0, 0, nullptr), 1);
    std::vector<std::string> seen;
    for (CategoryCount* c = counts; c; c = c->next)
        seen.push_back(std::string(c->name) + "=" + std::to_string(c->count));
    // Newest first; names match without regard to case; the empty name counts.
    EXPECT_EQ(seen, (std::vector<std::string>{"Air=2", "=1", "Ice=1", "Light=2", "Fire=3"}));
    for (CategoryCount* c = counts; c; c = c->next) {
        if (!strcmp(c->name, "Air")) {
            // Spark's cost goes in with both of its counts: 2.5 + 2.5.
            EXPECT_DOUBLE_EQ(c->total, 5.0);   // Spark counted twice
        }
    }
    freeCategoryCounts(counts);
}

// An option of the group reaches the item when the group has ITEM_INHERITOPTS and the option lacks
// OPT_NOINHERIT. Colour is thus found after the flag is set, and Weight is not.
TEST(RequirementOptions, FoundByNameOrAliasAndInherited)
{
    TestSheet t;
    SheetList* list = t.addList("Gear");
    Item* group = t.addSublist(list, "Pack");
    Item* item = t.addItem(list, "Rope", nullptr, group);
    OptionLeaf* own = TestSheet::addOption(item, OPT_TEXT, "Length", "10");
    setText(own->alias, "Len");
    OptionLeaf* shared = TestSheet::addOption(group, OPT_TEXT, "Colour", "red");
    OptionLeaf* kept = TestSheet::addOption(group, OPT_TEXT, "Weight", "3");
    kept->flags |= OPT_NOINHERIT;
    EXPECT_EQ(findItemOptionByName(item, "len"), own);
    EXPECT_EQ(findItemOptionByName(item, "colour"), nullptr);
    group->flags1 |= ITEM_INHERITOPTS;
    EXPECT_EQ(findItemOptionByName(item, "colour"), shared);
    EXPECT_EQ(findItemOptionByName(item, "Weight"), nullptr);
    EXPECT_EQ(findItemList(item), list);
}

}   // namespace
