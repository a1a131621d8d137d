/*
 * Checks the rules that decide whether an item is offered for a sheet. A rule answers test(sheet,
 * item, previous) with true to accept the item and false to suppress it, and a RuleSet puts one
 * item to the rules gathered in it through allows(). The tests make rules directly or through
 * createRule, judge items of a small sheet with them, and then follow a rule's on or off state
 * from memory to the settings and back. The last ones look rules up in the tables of a game system
 * and build the sets that apply to a sheet and category.
 */
#include "items/selectionrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "itemfixture.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "services/settings.h"
#include "services/strutil.h"

namespace {

// A game system of the test's own name (rule states in named sets are kept for the
// whole run, so each test names its own), freed with its rules and categories.
class RuleSystem {
public:
    // The zeroed memory gives a system without categories or rules, so only the name has to be
    // filled in. It comes from calloc because the destructor returns it with free.
    explicit RuleSystem(const char* name) : gs_(static_cast<GameSystem*>(calloc(1, sizeof(GameSystem))))
    {
        copyBounded(gs_->name, name, sizeof gs_->name);
    }
    ~RuleSystem()
    {
        // Releases what the system holds but not the structure itself, which the constructor
        // allocated. It has to run before free, as it still reads the structure.
        freeGameSystem(gs_);
        free(gs_);
    }
    GameSystem* get() { return gs_; }
    // A rule made and added to the table of its category ("" for the game system's).
    Rule* add(const char* type, const char* category, const char* name, const char* value)
    {
        // The settings section of the rule, such as Rules\Setworld\Spells for a category or
        // Rules\Setworld for the system itself. snprintf cuts a path that would not fit in 99
        // characters and its terminator.
        char section[100];
        if (*category)
            snprintf(section, sizeof section, "Rules\\%s\\%s", gs_->name, category);
        else
            snprintf(section, sizeof section, "Rules\\%s", gs_->name);
        // The name is passed a second time as the last argument, the rule's description.
        Rule* rule = createRule(gs_, type, section, category, name, value, name);
        // The table holds the rule from here on, so a test uses the returned pointer freely but
        // must not delete it.
        getRuleTable(gs_, category)->add(name, rule);
        return rule;
    }

private:
    GameSystem* gs_;
};

// Copies exactly four bytes and no terminator, so the code needs at least four readable bytes. A
// shorter code has to be padded with zeros by the caller.
void setDsid(Item* item, const char* code) { memcpy(item->dsid, code, 4); }

// The verdicts of a rule on each item of a list's chain, each with the item before it.
std::vector<bool> verdicts(Rule& rule, Sheet* sheet, SheetList* list)
{
    // Follows next only, so the contents of sublists are not visited. The first item is tested
    // with a null previous item, and the answers stand in chain order.
    std::vector<bool> out;
    Item* previous = nullptr;
    for (Item* item = list->items; item; previous = item, item = item->next)
        out.push_back(rule.test(sheet, item, previous));
    return out;
}

// next() is given a place for the negation only where '!' has a meaning; with null the '!' stays
// in the entry, so "!a" comes back whole.
TEST(ValueListScanner, SplitsEntriesAndReadsNegation)
{
    // An empty value still gives one empty entry, and a closing semicolon adds one more: "!a; b;"
    // gives "a", " b" and "". Blanks after a semicolon are kept, so " b" is not "b".
    struct Case {
        const char* value;
        bool negation;
        std::vector<std::string> entries;
        std::vector<bool> negated;
    } cases[] = {
        {"", true, {""}, {false}},
        {"a;b", false, {"a", "b"}, {false, false}},
        {"!a; b;", true, {"a", " b", ""}, {true, false, false}},
        {"!a", false, {"!a"}, {false}},
        {"!", true, {""}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ValueListScanner scanner(c.value);
        std::vector<std::string> entries;
        std::vector<bool> negated;
        std::string entry;
        // Starts false and is never written when null is passed, which is why the rows without
        // negation expect false throughout.
        bool neg = false;
        while (scanner.next(entry, c.negation ? &neg : nullptr)) {
            entries.push_back(entry);
            negated.push_back(neg);
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(negated, c.negated);
    }
}

// Type names are matched whatever their case, and typeName() gives the standard spelling. A name
// that is not known still gives a usable rule, which calls itself an Expression.
TEST(CreateRule, MakesTheTypeNamedAndAPlainRuleOtherwise)
{
    RuleSystem gs("Typeworld");
    struct Case {
        const char* asked;
        const char* made;
    } cases[] = {
        {"expression", "Expression"},
        {"SUPPRESS CATEGORY", "Suppress Category"},
        {"Suppress Item", "Suppress Item"},
        {"Suppress Item Prefix", "Suppress Item Prefix"},
        {"Suppress Datasheet ID", "Suppress Datasheet ID"},
        {"Suppress Sublist", "Suppress Sublist"},
        {"Rules List", "Rules List"},
        {"Requirement", "Requirement"},
        {"Whatever", "Expression"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // These rules go into no table, so the test owns them and deletes them itself.
        std::unique_ptr<Rule> rule(createRule(gs.get(), c.asked, "Rules\\Typeworld", "", "R", "1", "d"));
        ASSERT_NE(rule, nullptr);
        EXPECT_STREQ(rule->typeName(), c.made);
        EXPECT_FALSE(rule->modified || rule->defaultValue || rule->duplicatesOnly || rule->notFlag);
        EXPECT_TRUE(rule->file.empty());
        EXPECT_EQ(rule->ruleSetDefaults, nullptr);
    }
    // A rules list has to know its game system, since the entries of its value are names to be
    // looked up there. The cast holds because the type asked for is the one made.
    std::unique_ptr<Rule> list(createRule(gs.get(), "rules list", "", "", "L", "x", "d"));
    EXPECT_EQ(static_cast<RulesListRule*>(list.get())->gameSystem, gs.get());
}

class RuleTests : public testing::Test {
protected:
    TestSheet t;
    // Made from t, so t has to be declared before it: members are initialized in order of
    // declaration.
    SheetList* list = t.addList("Gear");
};

// All three names are listed, so the rule would suppress every item. With duplicatesOnly it drops
// "sword" alone, which repeats the item before it but for case, while "Sword" and "Bow" each start
// a run.
TEST_F(RuleTests, DuplicatesOnlyKeepsTheFirstCopyOfARun)
{
    t.addItem(list, "Sword");
    t.addItem(list, "sword");
    t.addItem(list, "Bow");
    SuppressItemRule rule("", "", "r", "Sword;Bow", "");
    rule.duplicatesOnly = true;
    EXPECT_EQ(verdicts(rule, t.sheet(), list), (std::vector<bool>{true, false, true}));
    // With Not, the listed names are the ones accepted, so no copy is left to drop.
    rule.notFlag = true;
    EXPECT_EQ(verdicts(rule, t.sheet(), list), (std::vector<bool>{true, true, true}));
    rule.notFlag = false;
    rule.duplicatesOnly = false;
    EXPECT_EQ(verdicts(rule, t.sheet(), list), (std::vector<bool>{false, false, false}));
}

TEST_F(RuleTests, DuplicatesOnlyGivesWayToALaterAcceptedCopy)
{
    Item* first = t.addItem(list, "Sword");
    Item* second = t.addItem(list, "Sword");
    setDsid(first, "CORE");
    setDsid(second, "EXTR");
    // Only the copy of data sheet CORE is suppressed: the later copy is accepted, so
    // the first gives way to it.
    SuppressDataSheetIdRule rule("", "", "r", "CORE", "");
    rule.duplicatesOnly = true;
    // The first copy is refused although nothing stands before it, so the rule has to look along
    // the chain to later copies and not only at the previous item.
    EXPECT_EQ(verdicts(rule, t.sheet(), list), (std::vector<bool>{false, true}));
    // The same rule object judges the next item, so the flag must not stay set once a test has
    // returned.
    EXPECT_FALSE(rule.busy);
}

// Builds Pack holding Pouch and Rope, Pouch holding Coin, and Lamp beside Pack, to tell direct
// contents, nested contents and outside items apart.
TEST_F(RuleTests, SublistsAreNeverSuppressedButTheirContentsCanBe)
{
    Item* pack = t.addSublist(list, "Pack");
    Item* pouch = t.addSublist(list, "Pouch", pack);
    Item* rope = t.addItem(list, "Rope", nullptr, pack);
    Item* coin = t.addItem(list, "Coin", nullptr, pouch);
    Item* lamp = t.addItem(list, "Lamp");
    // Pack bears the very name that is suppressed and is accepted all the same, because it is a
    // sublist.
    SuppressItemRule byName("", "", "r", "Pack", "");
    EXPECT_TRUE(byName.test(t.sheet(), pack, nullptr));
    // One matching entry is enough, and case does not count. Coin is refused through Pouch's
    // parent, so the rule has to climb through every enclosing sublist, not just the nearest.
    // Pouch lies in Pack too but is a sublist itself.
    SuppressSublistRule bySublist("", "", "r", "Other;pack", "");
    EXPECT_FALSE(bySublist.test(t.sheet(), rope, nullptr));
    EXPECT_FALSE(bySublist.test(t.sheet(), coin, nullptr));
    EXPECT_TRUE(bySublist.test(t.sheet(), lamp, nullptr));
    EXPECT_TRUE(bySublist.test(t.sheet(), pouch, nullptr));
    SuppressSublistRule bang("", "", "r", "!Pack", "");   // '!' is part of the name
    EXPECT_TRUE(bang.test(t.sheet(), rope, nullptr));
    EXPECT_TRUE(bang.test(t.sheet(), lamp, nullptr));
}

TEST_F(RuleTests, DataSheetIdsCompareAsFourBytes)
{
    Item* core = t.addItem(list, "A");
    Item* shortCode = t.addItem(list, "B");
    Item* other = t.addItem(list, "C");
    setDsid(core, "CORE");
    // The literal spells out the zero bytes, since "AB" with its terminator has only three bytes
    // to copy.
    memcpy(shortCode->dsid, "AB\0\0", 4);
    setDsid(other, "ABCD");
    // Each entry is tried in turn and any one can suppress. With "!CORE;AB" the item AB falls to
    // both entries and ABCD to the first. With "XXXX;!ABCD" only ABCD passes, being neither XXXX
    // nor something other than ABCD. An empty value suppresses nothing here.
    struct Case {
        const char* value;
        bool core, shortCode, other;
    } cases[] = {
        {"COREX", false, true, true},    // only the first four characters count
        {"AB", true, false, true},       // padded with zero bytes
        {"!CORE", true, false, false},   // everything but CORE
        {"!CORE;AB", true, false, false}, {"XXXX;!ABCD", false, false, true}, {"", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SuppressDataSheetIdRule rule("", "", "r", c.value, "");
        EXPECT_EQ(rule.test(t.sheet(), core, nullptr), c.core);
        EXPECT_EQ(rule.test(t.sheet(), shortCode, nullptr), c.shortCode);
        EXPECT_EQ(rule.test(t.sheet(), other, nullptr), c.other);
    }
}

// For "!Weapon;Magic", Sword passes both patterns, Wand is a Weapon but falls to Magic, and Shield
// falls to the first pattern because it is no Weapon.
TEST_F(RuleTests, CategoryPatternsRejectInOrder)
{
    Item* sword = t.addItem(list, "Sword");
    Item* wand = t.addItem(list, "Wand");
    Item* shield = t.addItem(list, "Shield");
    setText(sword->cat, "Weapon");
    setText(wand->cat, "Weapon;Magic");
    setText(shield->cat, "Armor");
    SuppressCategoryRule rule("", "", "r", "!Weapon;Magic", "");
    EXPECT_TRUE(rule.test(t.sheet(), sword, nullptr));
    EXPECT_FALSE(rule.test(t.sheet(), wand, nullptr));
    EXPECT_FALSE(rule.test(t.sheet(), shield, nullptr));
    // Not turns the finished verdict round rather than each pattern: Sword, accepted before, is
    // refused, and Shield is accepted.
    rule.notFlag = true;
    EXPECT_FALSE(rule.test(t.sheet(), sword, nullptr));
    EXPECT_TRUE(rule.test(t.sheet(), shield, nullptr));
}

TEST_F(RuleTests, ItemNamesAndPrefixesMatchNameOrOriginal)
{
    // The blade has two names, its present one and the original, and a match with either
    // suppresses it.
    Item* blade = t.addItem(list, "Longsword");
    setText(blade->original, "Blade of Dawn");
    Item* bow = t.addItem(list, "Bow");
    // "Suppress Item" needs the whole name, so "Long" leaves Longsword alone, while the prefix
    // type takes it. "Bowman" is longer than "Bow" and so is no prefix of it. With "!Bow" whatever
    // is not Bow is suppressed.
    struct Case {
        const char* type;
        const char* value;
        bool blade, bow;
    } cases[] = {
        {"Suppress Item", "longsword", false, true},   {"Suppress Item", "BLADE OF DAWN", false, true},
        {"Suppress Item", "Long", true, true},         {"Suppress Item", "!Bow", false, true},
        {"Suppress Item Prefix", "long", false, true}, {"Suppress Item Prefix", "Blade;Bo", false, false},
        {"Suppress Item Prefix", "!Bo", false, true},  {"Suppress Item Prefix", "Bowman", true, true},
    };
    RuleSystem gs("Nameworld");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        std::unique_ptr<Rule> rule(createRule(gs.get(), c.type, "", "", "r", c.value, ""));
        EXPECT_EQ(rule->test(t.sheet(), blade, nullptr), c.blade);
        EXPECT_EQ(rule->test(t.sheet(), bow, nullptr), c.bow);
    }
}

// Names of other characters than ASCII compare as the code page's case-blind comparison
// decides: accented letters equal their other case, not their bare letter.
TEST_F(RuleTests, NamesBeyondAsciiCompareByTheCodePage)
{
    Item* pack = t.addSublist(list, "\xc9tui");   // "Étui"
    // The literals are split because a hex escape takes in every hex digit that follows: an "e"
    // directly after \xe9 would become part of the number.
    Item* blade = t.addItem(list,
                            "\xe9p\xe9"
                            "e",
                            nullptr, pack);   // "épée"
    Item* plain = t.addItem(list, "Epee");
    // The blade lies in the sublist, so the last two rows test the sublist's name through it. The
    // prefix with a closing "s" is longer than the blade's name and matches neither item.
    struct Case {
        const char* type;
        const char* value;
        bool blade, plain;
    } cases[] = {
        {"Suppress Item",
         "\xc9P\xc9"
         "E",
         false, true},
        {"Suppress Item", "epee", true, false},
        {"Suppress Item Prefix", "\xc9p", false, true},
        {"Suppress Item Prefix", "Ep", true, false},
        {"Suppress Item Prefix",
         "\xe9p\xe9"
         "es",
         true, true},
        {"Suppress Sublist", "\xe9TUI", false, true},
        {"Suppress Sublist", "Etui", true, true},
    };
    RuleSystem gs("Accentworld");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        std::unique_ptr<Rule> rule(createRule(gs.get(), c.type, "", "", "r", c.value, ""));
        EXPECT_EQ(rule->test(t.sheet(), blade, nullptr), c.blade);
        EXPECT_EQ(rule->test(t.sheet(), plain, nullptr), c.plain);
    }
    // Copies that differ only in case are duplicates of each other.
    Item* again = t.addItem(list,
                            "\xc9P\xc9"
                            "E",
                            nullptr, pack);
    SuppressItemRule duplicates("", "", "r",
                                "\xe9p\xe9"
                                "e",
                                "");
    duplicates.duplicatesOnly = true;
    // The first copy is kept, as the later one is suppressed too and gives it nothing to yield to.
    // The second is refused because the previous item passed in has the same name in the other
    // case.
    EXPECT_TRUE(duplicates.test(t.sheet(), blade, nullptr));
    EXPECT_FALSE(duplicates.test(t.sheet(), again, blade));
}

// A rule's entries follow its value however it is changed, between any two tests.
TEST_F(RuleTests, ChangedValuesAreTestedAsTheyNowStand)
{
    Item* rope = t.addItem(list, "Rope");
    setText(rope->cat, "Tool");
    setDsid(rope, "CORE");
    Item* pack = t.addSublist(list, "Pack");
    Item* coin = t.addItem(list, "Coin", nullptr, pack);
    RuleSystem gs("Changeworld");
    // Each pair of values gives opposite verdicts for its item. "Rope" suppresses the rope and
    // "!Rope" lets it pass; "Ro" lets the coin pass and "Co" suppresses it.
    struct Case {
        const char* type;
        const char* before;
        const char* after;
        Item* item;
    } cases[] = {
        {"Suppress Item", "Rope", "!Rope", rope},     {"Suppress Item Prefix", "Ro", "Co", coin},
        {"Suppress Category", "Tool", "!Tool", rope}, {"Suppress Datasheet ID", "CORE", "!CORE", rope},
        {"Suppress Sublist", "Pack", "Sack", coin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<Rule> rule(createRule(gs.get(), c.type, "", "", "r", c.before, ""));
        bool first = rule->test(t.sheet(), c.item, nullptr);
        rule->setValue(c.after);
        EXPECT_NE(rule->test(t.sheet(), c.item, nullptr), first);
        // The assignment goes round setValue, so entries renewed only in that setter would still
        // be those of the other text. They have to be checked against the value at each test.
        rule->value = c.before;   // written directly, as copying a rule's texts does
        EXPECT_EQ(rule->test(t.sheet(), c.item, nullptr), first);
    }
}

// A number accepts the item unless it is zero, and a text unless it is empty, so the quoted "0"
// and the bare 0 differ. A failed evaluation accepts, so a mistyped rule hides nothing.
TEST_F(RuleTests, ExpressionsAcceptTrueValuesAndNonEmptyTexts)
{
    Item* sword = t.addItem(list, "Sword");
    struct Case {
        const char* value;
        bool accepted;
    } cases[] = {
        {"\"0\"", true},                                                    // a text that is not empty
        {"0", false},    {"\"\"", false}, {"2 > 1", true}, {"1 +", true},   // cannot be evaluated: the item stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExpressionRule rule("", "", "r", c.value, "");
        EXPECT_EQ(rule.test(t.sheet(), sword, nullptr), c.accepted);
        Rule plain("", "", "r", c.value, "");   // an unknown type tests the same way
        EXPECT_EQ(plain.test(t.sheet(), sword, nullptr), c.accepted);
    }
}

// The name in backquotes is read from the item being judged, not from the sheet at large: 2 > 1
// accepts the sword and 0 > 1 refuses the club.
TEST_F(RuleTests, ExpressionsSeeTheItemTheyJudge)
{
    Item* sword = t.addItem(list, "Sword");
    TestSheet::addOption(sword, OPT_TEXT, "Edge", "2");
    Item* club = t.addItem(list, "Club");
    TestSheet::addOption(club, OPT_TEXT, "Edge", "0");
    RuleSet set(t.sheet());
    ExpressionRule rule("", "", "r", "`Edge` > 1", "");
    // The set keeps a plain pointer to a rule on the stack. The rule is destroyed before the set,
    // so the set's destructor must neither delete nor read its rules.
    set.rules.push_back(&rule);
    EXPECT_TRUE(set.allows(sword, nullptr));
    EXPECT_FALSE(set.allows(club, nullptr));
}

// The rule's value names a list, and the item is accepted if its prerequisite is met there. Gear
// holds Rope but no Oil. No list is called Spells, so that row refuses both items.
TEST_F(RuleTests, RequirementRulesCheckTheItemAgainstTheirList)
{
    t.addItem(list, "Rope");
    Item* offered = newItem(ITEM_ORDINARY);   // an item of a category, not on the sheet
    setText(offered->name, "Grapple");
    setText(offered->prereq, "Rope");
    Item* unmet = newItem(ITEM_ORDINARY);
    setText(unmet->name, "Lantern");
    setText(unmet->prereq, "Oil");
    struct Case {
        const char* value;
        bool offered, unmet;
    } cases[] = {
        {"Gear", true, false},
        {"ge", true, false},   // the leading part of the list's name
        {"Spells", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RequirementRule rule("", "", "r", c.value, "");
        EXPECT_EQ(rule.test(t.sheet(), offered, nullptr), c.offered);
        EXPECT_EQ(rule.test(t.sheet(), unmet, nullptr), c.unmet);
        rule.notFlag = true;   // Not does not apply to this type
        EXPECT_EQ(rule.test(t.sheet(), unmet, nullptr), c.unmet);
    }
    // These two items never joined a list, so the sheet does not free them.
    freeItem(offered, 1);
    freeItem(unmet, 1);
}

// The rules dialog's tree as far as a rules list sees it.
struct RecordingView : CheckTreeView {
    // Keeps each call in order, so a test can check both which items were reported and that no
    // others were.
    std::vector<std::pair<CheckTreeItem*, bool>> shown;
    void setCheckImage(CheckTreeItem* item, bool on) override { shown.emplace_back(item, on); }
};

TEST(RulesList, SwitchesItsRulesOnlyWhileShown)
{
    RuleSystem gs("Listworld");
    Rule* plain = gs.add("Expression", "", "Plain", "1");
    Rule* magic = gs.add("Suppress Item", "Spells", "NoFire", "Fireball");
    Rule* other = gs.add("Rules List", "", "Other", "Plain");
    // An entry is a rule of the game system or, with a colon, of a category, and '!' switches it
    // opposite to the list. Missing and Nowhere:X lead to no rule and are passed over without
    // stopping the rest.
    Rule* list = gs.add("Rules List", "", "Bundle", "Plain;!Spells:NoFire;Other;Missing;Nowhere:X");
    // Any handle that is not null marks the rule as being in the tree. This one is only a marker
    // and must not be passed to a real tree control.
    plain->treeItem = reinterpret_cast<HTREEITEM>(1);
    other->checked = true;
    // NoFire starts on because its entry is negated: switching the list on has to turn it off,
    // which would not show if it began off.
    magic->checked = true;

    list->setChecked(true);   // not shown: only its own mark changes
    EXPECT_TRUE(list->checked);
    EXPECT_FALSE(plain->checked);

    RecordingView view;
    list->attachView(&view);
    list->setChecked(true);
    EXPECT_TRUE(plain->checked);
    EXPECT_FALSE(magic->checked);
    EXPECT_TRUE(other->checked);        // lists of lists are not followed
    ASSERT_EQ(view.shown.size(), 1u);   // only the rule that is in the tree
    EXPECT_EQ(view.shown[0], std::make_pair(static_cast<CheckTreeItem*>(plain), true));
    // Switching the list off sets its rules the other way again, so the negated NoFire comes on.
    list->setChecked(false);
    EXPECT_FALSE(plain->checked);
    EXPECT_TRUE(magic->checked);
    // Once detached, the list changes only its own mark, so Plain stays off below. The view is a
    // local object, and the list must not keep a pointer to it.
    list->detachView();
    list->setChecked(true);
    EXPECT_FALSE(plain->checked);

    TestSheet t;
    Item* item = t.addItem(t.addList("Gear"), "Anything");
    // A rules list only switches other rules; put to an item itself, it accepts.
    EXPECT_TRUE(list->test(t.sheet(), item, nullptr));
    ASSERT_NE(findCategory(gs.get(), "Nowhere", 1), nullptr);   // looked up, so made
}

TEST(RuleStates, SectionsForNamedRuleSets)
{
    // The set's part, marked with a tilde, goes in behind the game system and before the category,
    // so Rules\Vale\Spells becomes Rules\Vale\~Low\Spells. An empty or null set name leaves the
    // section as it is.
    struct Case {
        const char* section;
        const char* ruleSet;
        const char* expected;
    } cases[] = {
        {"Rules\\Vale", "Low", "Rules\\Vale\\~Low"},
        {"Rules\\Vale\\Spells", "Low", "Rules\\Vale\\~Low\\Spells"},
        {"Rules\\Vale\\Spells", "", "Rules\\Vale\\Spells"},
        {"Rules\\Vale\\Spells", nullptr, "Rules\\Vale\\Spells"},
        {"Rules", "Low", "Rules\\~Low"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Rule rule(c.section, "", "r", "1", "");
        EXPECT_EQ(rule.settingsSectionFor(c.ruleSet), c.expected);
    }
}

TEST(RuleStates, NamedSetsTakeStoredStateThenSetDefaultThenDefaultValue)
{
    Rule rule("Rules\\Statesworld", "", "Heavy", "1", "");
    // The two defaults are opposite, so the answers below show which source was used. The 0 stored
    // next also goes against the default of true.
    rule.defaultValue = true;
    rule.setDefaultFor("Low", false);
    HKEY key = openSettingsKey();
    writeSettingInt(key, "Rules\\Statesworld\\~Stored", "Heavy", 0);
    EXPECT_TRUE(rule.isActiveIn(key, "Plain"));     // no state, no default of its own
    EXPECT_FALSE(rule.isActiveIn(key, "Low"));      // the set's default
    EXPECT_FALSE(rule.isActiveIn(key, "Stored"));   // the stored state

    // Once known, a state holds for the run whatever the settings say later.
    writeSettingInt(key, "Rules\\Statesworld\\~Stored", "Heavy", 1);
    EXPECT_FALSE(rule.isActiveIn(key, "Stored"));
    rule.setActive("Stored", true);
    // The null key shows that the answer comes from memory and not from the settings.
    EXPECT_TRUE(rule.isActiveIn(nullptr, "Stored"));
    rule.writeActive(key, "Stored");
    rule.setActive("Stored", false);
    rule.writeActive(key, "Stored");
    // Off is stored as a real 0. The -1 is what reading gives when there is no entry, so it would
    // show that nothing was written.
    EXPECT_EQ(readSettingInt(key, "Rules\\Statesworld\\~Stored", "Heavy", -1), 0);

    // The unnamed set is the rule's own flag, stored in its own section.
    rule.setActive(nullptr, true);
    EXPECT_TRUE(rule.isActiveIn(key, ""));
    rule.writeActive(key, nullptr);
    EXPECT_EQ(readSettingInt(key, "Rules\\Statesworld", "Heavy", -1), 1);
    EXPECT_TRUE(rule.readActive(key, nullptr));
    // Settings outlast the run, so both entries are taken out again. The checks above do not end
    // the test when they fail, so these lines are still reached.
    deleteSetting(key, "Rules\\Statesworld", "Heavy");
    deleteSetting(key, "Rules\\Statesworld\\~Stored", "Heavy");
    closeSettingsKey(key);
}

TEST(RuleStates, DefaultValueTextRoundTrips)
{
    Rule rule("Rules\\X", "", "r", "1", "");
    // Parts are trimmed and read without regard to case. "bad" has no equals sign and is ignored,
    // or it would have turned the default to false; so is the part without a name. "yes" is not
    // "true", so High becomes false.
    rule.parseDefaultValue(" TRUE ; Low = false;bad; =true;High=yes");
    EXPECT_TRUE(rule.defaultValue);
    EXPECT_FALSE(rule.defaultFor("Low"));
    EXPECT_FALSE(rule.defaultFor("High"));
    // No set is called "low", so the answer is the rule's own default, true.
    EXPECT_TRUE(rule.defaultFor("low"));   // rule-set names are exact
    // The text starts with the rule's own default and then gives the sets by name, High before Low
    // although it was read after it.
    EXPECT_EQ(rule.defaultValueText(), "true;High=false;Low=false");
    Rule copy("Rules\\X", "", "r", "1", "");
    copy.parseDefaultValue(rule.defaultValueText().c_str());
    EXPECT_EQ(copy.defaultValueText(), rule.defaultValueText());
    // An empty text changes nothing: it does not clear the defaults already held.
    copy.parseDefaultValue("");
    EXPECT_EQ(copy.defaultValueText(), rule.defaultValueText());
}

TEST(RuleStates, SettersMarkOnlyChanges)
{
    Rule rule("Rules\\X", "", "r", "1", "d");
    // Each setter is given what the rule already holds, so it has to compare before it marks the
    // rule as modified.
    rule.setName("r");
    rule.setValue("1");
    rule.setDescription("d");
    rule.setNot(false);
    rule.setDuplicatesOnly(false);
    rule.setDefaultFor("", false);
    EXPECT_FALSE(rule.modified);
    rule.parseDefaultValue("true");   // read from a file: not a change
    EXPECT_FALSE(rule.modified);
    // The general default is already true, yet this is a change, because the set Low now has an
    // entry of its own. Saying the same again below is none.
    rule.setDefaultFor("Low", true);
    EXPECT_TRUE(rule.modified);
    rule.modified = false;
    rule.setDefaultFor("Low", true);
    EXPECT_FALSE(rule.modified);
    rule.setNot(true);
    EXPECT_TRUE(rule.modified);
    rule.modified = false;
    // The text goes to the rule's file member, and that does not count as a change to the rule.
    setTextMember(&rule, "x.rules");
    EXPECT_EQ(rule.file, "x.rules");
    EXPECT_FALSE(rule.modified);
}

TEST(RuleTables, FindRulesWhateverTheCaseAndFollowRenames)
{
    RuleSystem gs("Tableworld");
    Rule* rule = gs.add("Expression", "", "Heavy", "1");
    RuleTable* table = getRuleTable(gs.get(), "");
    Rule* found = nullptr;
    EXPECT_TRUE(table->lookup("HEAVY", found));
    EXPECT_EQ(found, rule);
    // The table finds rules by name, so a rename has to go through it: the old name stops working,
    // the new one finds the same rule, and the count stays at one.
    renameRule(table, rule, "Light");
    EXPECT_FALSE(table->lookup("heavy", found));
    EXPECT_TRUE(table->lookup("light", found));
    EXPECT_EQ(found, rule);
    EXPECT_TRUE(rule->modified);
    EXPECT_EQ(table->count(), 1);

    const char* longName = "A category name well over thirty-one characters";
    // Asking for the table of an unknown category makes that category, with rules but no items.
    // Its name is cut to 31 characters, and the cut name finds the same table again in any case.
    RuleTable* made = getRuleTable(gs.get(), longName);
    ASSERT_NE(made, nullptr);
    Category* category = findCategory(gs.get(), "A category name well over thirt", 1);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->rules, made);
    EXPECT_EQ(category->items, nullptr);
    EXPECT_EQ(getRuleTable(gs.get(), "a CATEGORY name well over thirt"), made);
}

TEST(RuleSets, SeeItemsAreJudgedByTheirReferentInCategoryRules)
{
    RuleSystem gs("Seeworld");
    // Made by hand and hung on the system, which frees the category and its item along with
    // itself.
    Category* spells = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(spells->name, "Spells");
    gs.get()->categories = spells;
    Item* fire = newItem(ITEM_ORDINARY);
    setText(fire->name, "Fireball");
    setText(fire->cat, "Fire");
    spells->items = fire;

    TestSheet t;
    t.sheet()->gameSystem = gs.get();
    Item* see = t.addItem(t.addList("Spells"), "Big Boom");
    see->flags2 |= ITEM2_SEE;
    setText(see->prereq, "Fireball");
    // The see item and its referent differ in category, so the verdict tells which was judged: the
    // Fire rule can only refuse Fireball and the Water rule only the see item.
    setText(see->cat, "Water");

    Rule* categoryRule = gs.add("Suppress Category", "Spells", "NoFire", "Fire");
    Rule* systemRule = gs.add("Suppress Category", "", "NoWater", "Water");
    RuleSet set(t.sheet());
    set.rules.push_back(categoryRule);
    EXPECT_FALSE(set.allows(see, nullptr));   // judged as Fireball
    set.rules.assign(1, systemRule);
    EXPECT_FALSE(set.allows(see, nullptr));   // judged itself
    setText(see->prereq, "Nothing like it");
    set.rules.assign(1, categoryRule);
    EXPECT_TRUE(set.allows(see, nullptr));   // no referent: judged itself
    // The system belongs to the RuleSystem object, so the sheet gives up its pointer before it is
    // torn down.
    t.sheet()->gameSystem = nullptr;
}

TEST(RuleSets, HoldTheRulesThatAreOnForTheSheetAndCategory)
{
    RuleSystem gs("Setworld");
    TestSheet t;
    t.sheet()->gameSystem = gs.get();
    EXPECT_EQ(getSheetRuleSet(t.sheet(), "Spells"), nullptr);   // no rules at all
    Rule* global = gs.add("Suppress Item", "", "NoRope", "Rope");
    Rule* spell = gs.add("Suppress Item", "Spells", "NoFire", "Fireball");
    Rule* gear = gs.add("Suppress Item", "Gear", "NoLamp", "Lamp");
    // Gear's rule is on as well, but it must not turn up in a set built for Spells.
    gear->activeUnnamed = spell->activeUnnamed = true;
    // With null for the last two arguments the rules' own unnamed flags decide. Global is still
    // off, so only the Spells rule gets in.
    auto set = buildRuleSet(t.sheet(), "Spells", nullptr, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->rules, std::vector<Rule*>{spell});
    global->activeUnnamed = true;
    set = buildRuleSet(t.sheet(), "spells", nullptr, nullptr);
    ASSERT_NE(set, nullptr);
    // The game system's rules come before those of the category, and the category is found
    // whatever the case of its name.
    EXPECT_EQ(set->rules, (std::vector<Rule*>{global, spell}));
    EXPECT_EQ(set->sheet, t.sheet());

    // A sheet whose rule set switches every rule off gets no set: every item is offered.
    setText(t.sheet()->ruleSet, "Setworld Off");
    for (Rule* r : {global, spell, gear})
        r->setActive("Setworld Off", false);
    // The unnamed flags of all three rules are still on, so the null result shows that only the
    // states in the sheet's named set were asked.
    EXPECT_EQ(getSheetRuleSet(t.sheet(), "Spells"), nullptr);
    spell->setActive("Setworld Off", true);
    set = getSheetRuleSet(t.sheet(), "Spells");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->rules, std::vector<Rule*>{spell});

    SheetList* list = t.addList("Spells");
    Item* fire = t.addItem(list, "Fireball");
    Item* ice = t.addItem(list, "Ice");
    EXPECT_FALSE(set->allows(fire, nullptr));
    EXPECT_TRUE(set->allows(ice, fire));
    t.sheet()->gameSystem = nullptr;
}

}   // namespace
