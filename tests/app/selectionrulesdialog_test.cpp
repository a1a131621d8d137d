/*
 * Exercises the selection rules dialog from outside. Rules are written to a file in a sandbox
 * folder and read into a game system made for the one test, the dialogs are scripted through
 * DialogSeam, and run() opens them. The outcome is then checked in the result, the rule objects,
 * the stored settings and the rules file. Scripts must be queued before run(), because the dialogs
 * are modal and nested ones open while the outer one waits. A result of 1 tells the caller to take
 * up changed rules. The last test covers the choice of a rules file on its own, through a hook.
 */
#include "windows/rules/selectionrulesdialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "items/rulesfile.h"
#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/rules/checktreewindow.h"
#include "windows/rules/ruledialogs.h"

namespace {

// The tree item whose text is `text`, searched depth first from `first`.
HTREEITEM findTreeItem(HWND tree, const std::string& text, HTREEITEM first = nullptr)
{
    HTREEITEM item = first ? first : (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    for (; item; item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
        char buffer[200] = "";
        TVITEMA tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = sizeof buffer;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
        if (text == buffer)
            return item;
        // The child has to be tested before the recursion: a null passed as first means the root,
        // so a leaf would start the whole search again, without end.
        if (auto child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item))
            if (HTREEITEM found = findTreeItem(tree, text, child))
                return found;
    }
    return nullptr;
}

std::string treeText(HWND tree, HTREEITEM item)
{
    char buffer[200] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof buffer;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
    return buffer;
}

int treeImage(HWND tree, HTREEITEM item)
{
    TVITEMA tv{};
    tv.mask = TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
    return tv.iImage;
}

// The texts of the item's children (of the root for null), in tree order.
std::vector<std::string> treeChildren(HWND tree, HTREEITEM parent)
{
    std::vector<std::string> out;
    auto item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, (LPARAM)parent);
    for (; item; item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item))
        out.push_back(treeText(tree, item));
    return out;
}

std::vector<std::string> comboEntries(HWND combo)
{
    std::vector<std::string> out;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char buffer[200] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)buffer);
        out.push_back(buffer);
    }
    return out;
}

HWND treeOf(HWND dlg) { return GetDlgItem(dlg, IDC_RULES_TREE); }

std::string windowText(HWND window)
{
    char text[300] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A click at the point of the tree. The tree follows the mouse until a button message
// comes, so the release is queued before the press is sent.
void clickTree(HWND tree, int x, int y)
{
    PostMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    pumpMessages();
}

// Selects the rule or folder shown with that text, as a click on its text does.
void selectEntry(HWND dlg, const std::string& text)
{
    HTREEITEM item = findTreeItem(treeOf(dlg), text);
    ASSERT_NE(item, nullptr) << text;
    SendMessageA(treeOf(dlg), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
}

// Selects the entry and presses the space bar in the tree.
void spaceOn(HWND dlg, const std::string& text)
{
    selectEntry(dlg, text);
    SetFocus(treeOf(dlg));
    pressKey(treeOf(dlg), VK_SPACE);
}

bool shownChecked(HWND dlg, const std::string& text)
{
    HTREEITEM item = findTreeItem(treeOf(dlg), text);
    // A missing entry fails here by itself. Without this, an EXPECT_FALSE on the result would pass
    // for a rule that is not shown at all.
    EXPECT_NE(item, nullptr) << text;
    return item && treeImage(treeOf(dlg), item) == CheckTreeWindow::kChecked;
}

std::string selectedEntry(HWND dlg)
{
    auto caret = (HTREEITEM)SendMessageA(treeOf(dlg), TVM_GETNEXTITEM, TVGN_CARET, 0);
    return caret ? treeText(treeOf(dlg), caret) : std::string();
}

// A game system with two categories, whose rules come from a rules file in a source
// directory of the test's own. Each test names its own game system: states in named
// rule sets are kept for the whole run.
class RulesDialog : public testing::Test {
protected:
    // The name joins a prefix, the process number modulo 10000 and a counter, so process 51234
    // gives Rdlg1234_1 for its first test. The counter is static because the fixture is made anew
    // for each test. The preferences are global, so they are saved before the backup setting is
    // changed.
    void SetUp() override
    {
        static int serial = 0;
        name = "Rdlg" + std::to_string(GetCurrentProcessId() % 10000) + "_" + std::to_string(++serial);
        gs = makeSystem();
        savedPrefs = appPreferences;
        appPreferences.makeBackups = 0;
    }
    void TearDown() override
    {
        appPreferences = savedPrefs;
        for (GameSystem* g : made)
            dropSystem(g);
    }
    // Makes a zeroed system under the test's name and links it at the head of the global list. The
    // two getRuleTable calls bring Weapons and Spells into being before a file is read, so Spells
    // shows as a folder although it has no rules. A further call gives a separate system of the
    // same name, as reread() needs; made remembers each one for TearDown.
    GameSystem* makeSystem()
    {
        auto* g = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        copyBounded(g->name, name.c_str(), sizeof g->name);
        g->next = gameSystems;
        gameSystems = g;
        made.push_back(g);
        getRuleTable(g, "Weapons");
        getRuleTable(g, "Spells");
        return g;
    }
    // Unlinks the system before freeing it, so that the global list keeps no pointer to freed
    // memory. link is the address of the pointer that leads to a node, which makes the head and
    // the middle of the list the same case.
    static void dropSystem(GameSystem* g)
    {
        for (GameSystem** link = &gameSystems; *link; link = &(*link)->next)
            if (*link == g) {
                *link = g->next;
                // Leaving the loop here is needed: *link is already the following node, possibly
                // null, and the loop step would read its next.
                break;
            }
        freeGameSystem(g);
        free(g);
    }
    std::string rulesPath() { return sandbox.folder().file(name + ".rules"); }
    // The rules file of the game system, read into it.
    void load(const std::string& rules)
    {
        // The header names the game system that the file belongs to; the new rule dialog refuses a
        // file that names another. Rules are added to those already in gs, so a load after
        // loadStandard keeps the standard rules in memory.
        sandbox.folder().write(name + ".rules", "[Configuration]\r\nGameSystem=" + name + "\r\n" + rules);
        readRulesFile(gs, rulesPath().c_str(), nullptr);
    }
    // The standard rules: one of the whole game system, two of Weapons (one on by default).
    void loadStandard()
    {
        // A section is either a rule name, for the whole game system, or category:rule. NoGuns and
        // NoBows give no DefaultValue and start off, while NoSwords starts on, so the tests can
        // switch in both directions.
        load(
            "[NoGuns]\r\nType=Suppress Item\r\nValue=Gun\r\nDescription=No guns\r\n"
            "[Weapons:NoSwords]\r\nType=Suppress Item\r\nValue=Sword\r\nDescription=No swords\r\n"
            "DefaultValue=true\r\n"
            "[Weapons:NoBows]\r\nType=Suppress Item Prefix\r\nValue=Bow\r\nDescription=No bows\r\n");
    }
    // Gives null when the table has no such rule. Rules of the whole game system are kept under
    // the category with an empty name.
    Rule* rule(const char* category, const char* ruleName, GameSystem* in = nullptr)
    {
        Rule* found = nullptr;
        getRuleTable(in ? in : gs, category)->lookup(ruleName, found);
        return found;
    }
    // The rules file read again into a fresh game system of the same name.
    GameSystem* reread()
    {
        // The second system takes its rules from disk alone, so what is found in it was really
        // written and what is missing was really removed. gs would only show what the dialog left
        // in memory.
        GameSystem* fresh = makeSystem();
        readRulesFile(fresh, rulesPath().c_str(), nullptr);
        return fresh;
    }
    // Reads a stored check, 1 for on and 0 for off. The default of -1 is neither, so a state that
    // was not written can be told from one written as off.
    long state(const char* section, const char* ruleName, long missing = -1)
    {
        HKEY key = openSettingsKey();
        long value = readSettingInt(key, section, ruleName, missing);
        closeSettingsKey(key);
        return value;
    }
    // Gives Rules\name, with the category as a further part if there is one. The states of a named
    // rule set lie one level deeper, under a tilde and the set's name, and are spelled out where a
    // test needs them.
    std::string section(const char* category = "") const
    {
        return *category ? "Rules\\" + name + "\\" + category : "Rules\\" + name;
    }
    void setRuleSets(const char* list)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, setting::rulesets, name.c_str(), list);
        closeSettingsKey(key);
    }
    std::string ruleSets()
    {
        char buffer[2000] = "";
        HKEY key = openSettingsKey();
        readSettingString(key, setting::rulesets, name.c_str(), "", buffer, sizeof buffer);
        closeSettingsKey(key);
        return buffer;
    }
    // The dialog may replace the caller's string, so tests that pass one allocate it with strdup
    // and free whatever the pointer holds afterwards. Without a string the dialog starts on the
    // unnamed set.
    int run(char** ruleSet = nullptr, const char* category = "")
    {
        return editSelectionRules(nullptr, gs, category, ruleSet);
    }

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    std::string name;
    GameSystem* gs = nullptr;
    std::vector<GameSystem*> made;
};

TEST_F(RulesDialog, ShowsTheRulesByCategoryWithTheCallersRuleSetAndItsCategoryOpen)
{
    loadStandard();
    setRuleSets("Tournament;League");
    // Local is not among the stored sets, yet the dialog has to list and select it, because the
    // caller already uses it.
    char* ruleSet = strdup("Local");
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) {
            EXPECT_EQ(windowText(dlg), "Selection Rules for " + name);
            HWND tree = treeOf(dlg);
            // Rules of the whole game system and category folders are sorted together by their
            // shown text. Inside Weapons, No bows comes before No swords, though the file has them
            // the other way round.
            EXPECT_EQ(treeChildren(tree, nullptr), (std::vector<std::string>{"No guns", "Spells", "Weapons"}));
            HTREEITEM weapons = findTreeItem(tree, "Weapons");
            EXPECT_EQ(treeChildren(tree, weapons), (std::vector<std::string>{"No bows", "No swords"}));
            EXPECT_EQ(selectedEntry(dlg), "Weapons");
            EXPECT_EQ(treeImage(tree, weapons), CheckTreeWindow::kOpenFolder);
            EXPECT_EQ(treeImage(tree, findTreeItem(tree, "Spells")), CheckTreeWindow::kClosedFolder);
            // In a rule set with nothing stored each rule takes its default.
            EXPECT_TRUE(shownChecked(dlg, "No swords"));
            EXPECT_FALSE(shownChecked(dlg, "No bows"));
            HWND combo = GetDlgItem(dlg, IDC_RULES_RULESET);
            EXPECT_EQ(comboEntries(combo), (std::vector<std::string>{"(None)", "League", "Local", "Tournament"}));
            EXPECT_EQ(controlText(dlg, IDC_RULES_RULESET), "Local");
            // A folder is selected: nothing to change or delete; a named set can go.
            EXPECT_FALSE(isEnabled(dlg, IDC_RULES_CHANGE));
            EXPECT_FALSE(isEnabled(dlg, IDC_RULES_DELETE));
            EXPECT_TRUE(isEnabled(dlg, IDC_RULES_DELETE_RULESET));
            selectEntry(dlg, "No bows");
            EXPECT_TRUE(isEnabled(dlg, IDC_RULES_CHANGE));
            EXPECT_TRUE(isEnabled(dlg, IDC_RULES_DELETE));
        })
        .press(IDCANCEL);
    // The category is passed in lower case and still opens Weapons, so it is matched without
    // regard to case.
    EXPECT_EQ(run(&ruleSet, "weapons"), 0);
    EXPECT_STREQ(ruleSet, "Local");
    // The sheet's own set joins the list only when sets are added or deleted.
    EXPECT_EQ(ruleSets(), "Tournament;League");
    EXPECT_EQ(rule("Weapons", "NoSwords")->treeItem, nullptr) << "the rules are no longer shown";
    free(ruleSet);
}

TEST_F(RulesDialog, ChecksSwitchedInTheTreeAreWrittenOnOkOnly)
{
    loadStandard();
    // Cancel runs first so that the OK round starts from the same state: its opening check that No
    // swords is on would fail if the cancelled round had left its change behind.
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        DialogSeam seam;
        seam.expect("SelectionRules")
            .inspect([&](HWND dlg) {
                EXPECT_TRUE(shownChecked(dlg, "No swords")) << "on by default in the unnamed set";
                spaceOn(dlg, "No swords");
                EXPECT_FALSE(shownChecked(dlg, "No swords"));
                spaceOn(dlg, "No guns");
                EXPECT_TRUE(shownChecked(dlg, "No guns"));
                // Space on a folder shuts or opens it (selecting a rule in it opened it)
                // and checks nothing.
                HWND tree = treeOf(dlg);
                HTREEITEM weapons = findTreeItem(tree, "Weapons");
                ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMSTATE, (WPARAM)weapons, TVIS_EXPANDED) & TVIS_EXPANDED);
                EXPECT_EQ(treeImage(tree, weapons), CheckTreeWindow::kOpenFolder);
                spaceOn(dlg, "Weapons");
                EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMSTATE, (WPARAM)weapons, TVIS_EXPANDED) & TVIS_EXPANDED);
                EXPECT_EQ(treeImage(tree, weapons), CheckTreeWindow::kClosedFolder);
                spaceOn(dlg, "Weapons");
                EXPECT_EQ(treeImage(tree, weapons), CheckTreeWindow::kOpenFolder);
                EXPECT_FALSE(shownChecked(dlg, "No swords"));
            })
            .press(button);
        int result = run();
        if (button == IDCANCEL) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(state(section("Weapons").c_str(), "NoSwords"), -1);
            EXPECT_TRUE(rule("Weapons", "NoSwords")->activeUnnamed);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(state(section("Weapons").c_str(), "NoSwords"), 0);
            EXPECT_EQ(state(section().c_str(), "NoGuns"), 1);
            EXPECT_FALSE(rule("Weapons", "NoSwords")->activeUnnamed);
            EXPECT_TRUE(rule("", "NoGuns")->activeUnnamed);
        }
    }
    // Nothing switched: OK reports no change.
    DialogSeam seam;
    seam.expect("SelectionRules").press(IDOK);
    EXPECT_EQ(run(), 0);
}

TEST_F(RulesDialog, ClickingARulesPictureTogglesItButItsTextOnlySelectsIt)
{
    loadStandard();
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) {
            HWND tree = treeOf(dlg);
            HTREEITEM item = findTreeItem(tree, "No guns");
            // TVM_GETITEMRECT takes the item handle from the first bytes of the rectangle that it
            // then fills, hence the cast below. TRUE asks for the text alone, so a point 3 pixels
            // right of its left edge is on the text and one 8 pixels left of it is on the picture.
            RECT text{};
            *reinterpret_cast<HTREEITEM*>(&text) = item;
            ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&text));
            int y = (text.top + text.bottom) / 2;
            clickTree(tree, text.left + 3, y);
            EXPECT_FALSE(shownChecked(dlg, "No guns"));
            EXPECT_EQ(selectedEntry(dlg), "No guns");
            clickTree(tree, text.left - 8, y);
            EXPECT_TRUE(shownChecked(dlg, "No guns"));
        })
        .press(IDCANCEL);
    run();
}

TEST_F(RulesDialog, SwitchingTheRuleSetWritesThePreviousSetsChecksFirst)
{
    loadStandard();
    setRuleSets("Tournament");
    DialogSeam seam;
    // The tree shows one set at a time, so the checks of the set being left must be stored at the
    // switch; at OK only those of the new set are on show. Tournament has nothing stored yet, so
    // its checks come from the rules' defaults.
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { spaceOn(dlg, "No guns"); })
        .selectCombo(IDC_RULES_RULESET, "Tournament")
        .inspect([&](HWND dlg) {
            EXPECT_EQ(state(section().c_str(), "NoGuns"), 1) << "the unnamed set's check, written at the switch";
            EXPECT_FALSE(shownChecked(dlg, "No guns")) << "the rule's own default in the new set";
            EXPECT_TRUE(shownChecked(dlg, "No swords"));
            spaceOn(dlg, "No swords");
        })
        .press(IDOK);
    EXPECT_EQ(run(), 1);
    // The tilde keeps the key of a rule set apart from that of a category, which lies at the same
    // level.
    std::string tournament = "Rules\\" + name + "\\~Tournament\\Weapons";
    EXPECT_EQ(state(tournament.c_str(), "NoSwords"), 0);
    EXPECT_FALSE(rule("Weapons", "NoSwords")->isActiveIn(nullptr, "Tournament"));
    EXPECT_TRUE(rule("Weapons", "NoSwords")->activeUnnamed) << "the unnamed set keeps its own state";
}

TEST_F(RulesDialog, ARulesListSwitchesTheRulesItLists)
{
    loadStandard();
    // The value is a semicolon list of rules: a plain name is turned on, one with a leading ! is
    // turned off, and category:rule reaches a rule inside a category. Checking Strict play thus
    // sets NoGuns and clears NoSwords, and OK puts both changes in force as if each had been
    // clicked.
    load("[Strict]\r\nType=Rules List\r\nValue=NoGuns;!Weapons:NoSwords\r\nDescription=Strict play\r\n");
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) {
            spaceOn(dlg, "Strict play");
            EXPECT_TRUE(shownChecked(dlg, "Strict play"));
            EXPECT_TRUE(shownChecked(dlg, "No guns"));
            EXPECT_FALSE(shownChecked(dlg, "No swords"));
        })
        .press(IDOK);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(rule("", "NoGuns")->activeUnnamed);
    EXPECT_FALSE(rule("Weapons", "NoSwords")->activeUnnamed);
}

TEST_F(RulesDialog, ANewRuleIsWrittenIntoItsFileAndReadBack)
{
    loadStandard();
    DialogSeam seam;
    // There is one script for each dialog, in the order in which they open. The outer one is held
    // at its New press until NewRule and EditRule have closed, and only then goes on to OK.
    seam.expect("SelectionRules").press(IDC_RULES_NEW).press(IDOK);
    seam.expect("NewRule")
        .inspect([&](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_NEWRULE_FILE), name + ".rules");
            EXPECT_EQ(controlText(dlg, IDC_NEWRULE_TYPE), "Suppress Category");
            EXPECT_EQ(controlText(dlg, IDC_NEWRULE_CATEGORY), "(None)");
            EXPECT_EQ(comboEntries(GetDlgItem(dlg, IDC_NEWRULE_CATEGORY)),
                      (std::vector<std::string>{"(None)", "Spells", "Weapons"}));
        })
        .selectCombo(IDC_NEWRULE_TYPE, "Suppress Item")
        .selectCombo(IDC_NEWRULE_CATEGORY, "Weapons")
        .press(IDOK);
    seam.expect("EditRule")
        .inspect([&](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_EDITRULE_TYPE), "Suppress Item");
            EXPECT_EQ(controlText(dlg, IDC_EDITRULE_CATEGORY), name + ".rules:Weapons");
            EXPECT_EQ(controlText(dlg, IDC_EDITRULE_RULESET), "(None)");
        })
        .setText(IDC_EDITRULE_NAME, "NoAxes")
        .setText(IDC_EDITRULE_VALUE, "Axe;Hatchet")
        .setText(IDC_EDITRULE_DESCRIPTION, "No axes")
        .check(IDC_EDITRULE_DUPLICATES)
        .check(IDC_EDITRULE_DEFAULT)
        .press(IDOK);
    EXPECT_EQ(run(), 1);
    Rule* made = rule("Weapons", "NoAxes");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->activeUnnamed) << "on by default, so on in the set it was made in";
    EXPECT_EQ(state(section("Weapons").c_str(), "NoAxes"), 1);

    // The rule in gs was built from the dialog's controls, so only a fresh read proves that the
    // two flags and the texts survive the way through the file.
    GameSystem* fresh = reread();
    Rule* read = rule("Weapons", "NoAxes", fresh);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->typeName(), "Suppress Item");
    EXPECT_EQ(read->value, "Axe;Hatchet");
    EXPECT_EQ(read->description, "No axes");
    EXPECT_TRUE(read->duplicatesOnly);
    EXPECT_TRUE(read->defaultValue);
    EXPECT_FALSE(read->notFlag);
    EXPECT_NE(rule("Weapons", "NoSwords", fresh), nullptr) << "the other rules are still in the file";
}

TEST_F(RulesDialog, ANewRuleIntoAMissingFileCreatesItForTheGameSystem)
{
    // No rules file has been written at this point, so the dialog has to create extra.rules, and
    // with it the Configuration entry that ties the file to this game system.
    DialogSeam seam;
    seam.expect("SelectionRules").press(IDC_RULES_NEW).press(IDOK);
    seam.expect("NewRule")
        .setText(IDC_NEWRULE_FILE, "extra.rules")
        .selectCombo(IDC_NEWRULE_TYPE, "Expression")
        .press(IDOK);
    seam.expect("EditRule")
        .setText(IDC_EDITRULE_NAME, "Cheap")
        .setText(IDC_EDITRULE_VALUE, "cost < 10")
        .setText(IDC_EDITRULE_DESCRIPTION, "Cheap things only")
        .press(IDOK);
    EXPECT_EQ(run(), 0) << "a rule that is off changes nothing in force";
    std::string owner;
    readIniString("Configuration", "GameSystem", "", owner, sandbox.folder().file("extra.rules").c_str());
    EXPECT_EQ(owner, name);
    GameSystem* fresh = makeSystem();
    readRulesFile(fresh, sandbox.folder().file("extra.rules").c_str(), nullptr);
    ASSERT_NE(rule("", "Cheap", fresh), nullptr);
    EXPECT_EQ(rule("", "Cheap", fresh)->value, "cost < 10");
}

TEST_F(RulesDialog, TheNewRuleDialogRefusesAMissingOrForeignFileAndAddsNothing)
{
    loadStandard();
    sandbox.folder().write("other.rules", "[Configuration]\r\nGameSystem=Elsewhere\r\n");
    std::string before = sandbox.folder().read("other.rules");
    DialogSeam seam;
    seam.expect("SelectionRules").press(IDC_RULES_NEW).press(IDOK);
    seam.expect("NewRule")
        .setText(IDC_NEWRULE_FILE, "")
        .press(IDOK)
        .setText(IDC_NEWRULE_FILE, "other.rules")
        .press(IDOK)
        .press(IDCANCEL);
    // The answers follow the two refused presses: first the blank file name, then the foreign
    // file. NewRule stays open after each, which is why its script can go on typing.
    seam.expectMessage("You must specify a file name for the new rule.").press(IDOK);
    seam.expectMessage("The file other.rules uses the Elsewhere game system. This rule uses " + name +
                       " and cannot be written into this file.")
        .press(IDOK);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(seam.messages().size(), 2u);
    EXPECT_EQ(seam.messages()[0].title, "File Name Required");
    EXPECT_EQ(seam.messages()[1].title, "Incompatible Game System");
    EXPECT_EQ(getRuleTable(gs, "")->count(), 1);
    EXPECT_EQ(sandbox.folder().read("other.rules"), before);
}

TEST_F(RulesDialog, ANewCategoryGetsItsFolder)
{
    DialogSeam seam;
    seam.expect("SelectionRules")
        .press(IDC_RULES_NEW)
        .inspect([&](HWND dlg) {
            HTREEITEM folder = findTreeItem(treeOf(dlg), "Armour");
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(treeImage(treeOf(dlg), folder), CheckTreeWindow::kClosedFolder);
        })
        .press(IDCANCEL);
    seam.expect("NewRule").selectCombo(IDC_NEWRULE_TYPE, "Category").press(IDOK);
    // An empty name is not taken.
    seam.expect("NewCategory").press(IDOK).setText(IDC_NEWCAT_NAME, "Armour").press(IDOK);
    run();
    // The category was made when NewCategory closed, so it is there although the rules dialog
    // itself was cancelled.
    EXPECT_NE(findCategory(gs, "Armour", 1), nullptr);
}

TEST_F(RulesDialog, TheEditDialogRefusesDuplicateNamesAndEmptyFieldsAndKeepsTheRule)
{
    loadStandard();
    std::string file = sandbox.folder().read(name + ".rules");
    // entry is the description by which the rule is selected in the tree, and field is the text
    // typed into the control id. "nobows" differs from the existing NoBows only in case, so the
    // names are compared without regard to it.
    struct Case {
        const char* entry;
        const char* field;
        int id;
        const char* message;
        const char* title;
    } cases[] = {
        {"No swords", "nobows", IDC_EDITRULE_NAME,
         "A rule by the name of 'nobows' already exists in the Weapons category.", "Duplicate Rule Name"},
        {"No guns", "", IDC_EDITRULE_VALUE, "All fields in the rule must have a value.", "Missing Value"},
        {"No swords", "", IDC_EDITRULE_NAME, "All fields in the rule must have a value.", "Missing Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DialogSeam seam;
        seam.expect("SelectionRules")
            .inspect([&](HWND dlg) { selectEntry(dlg, c.entry); })
            .press(IDC_RULES_CHANGE)
            .press(IDCANCEL);
        seam.expect("EditRule")
            .setText(c.id, c.field)
            .press(IDOK)
            .inspect([](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)) << "stays open"; })
            .press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.title);
    }
    // Nothing was stored: the rules keep their names, values and table entries.
    ASSERT_NE(rule("Weapons", "NoSwords"), nullptr);
    EXPECT_EQ(rule("Weapons", "NoSwords")->name, "NoSwords");
    EXPECT_EQ(rule("", "NoGuns")->value, "Gun");
    EXPECT_EQ(rule("Weapons", "NoBows")->name, "NoBows");
    EXPECT_EQ(sandbox.folder().read(name + ".rules"), file);
}

TEST_F(RulesDialog, ADuplicateNameOfAWholeFileRuleNamesThatCategory)
{
    loadStandard();
    // This load puts NoCannons beside NoGuns in the table of the whole game system, which gives a
    // rule that can clash there. That category's name is empty, so the message needs a wording of
    // its own.
    load("[NoCannons]\r\nType=Suppress Item\r\nValue=Cannon\r\nDescription=No cannons\r\n");
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { selectEntry(dlg, "No cannons"); })
        .press(IDC_RULES_CHANGE)
        .press(IDCANCEL);
    seam.expect("EditRule").setText(IDC_EDITRULE_NAME, "NoGuns").press(IDOK).press(IDCANCEL);
    seam.expectMessage("A rule by the name of 'NoGuns' already exists in the whole-file category.").press(IDOK);
    run();
}

TEST_F(RulesDialog, ARenamedRuleMovesToItsNewNameInTableAndFile)
{
    loadStandard();
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { selectEntry(dlg, "No swords"); })
        .press(IDC_RULES_CHANGE)
        .inspect([&](HWND dlg) {
            EXPECT_NE(findTreeItem(treeOf(dlg), "No blades"), nullptr) << "the tree shows the new description";
            // "No blades" sorts before "No bows", so the changed description also moves the entry
            // up within its folder.
            EXPECT_EQ(treeChildren(treeOf(dlg), findTreeItem(treeOf(dlg), "Weapons")),
                      (std::vector<std::string>{"No blades", "No bows"}));
        })
        .press(IDOK);
    seam.expect("EditRule")
        .setText(IDC_EDITRULE_NAME, "NoBlades")
        .setText(IDC_EDITRULE_DESCRIPTION, "No blades")
        .press(IDOK);
    EXPECT_EQ(run(), 1) << "a rule that is on changed";
    EXPECT_EQ(rule("Weapons", "NoSwords"), nullptr);
    ASSERT_NE(rule("Weapons", "NoBlades"), nullptr);
    GameSystem* fresh = reread();
    EXPECT_EQ(rule("Weapons", "NoSwords", fresh), nullptr) << "the old section is not read again";
    ASSERT_NE(rule("Weapons", "NoBlades", fresh), nullptr);
    // The value was not touched in the dialog, so it must travel with the rule to the renamed
    // section.
    EXPECT_EQ(rule("Weapons", "NoBlades", fresh)->value, "Sword");
}

TEST_F(RulesDialog, ADeletedRuleComesBackAfterCancelAndLeavesItsFileAfterOk)
{
    loadStandard();
    // Deleting takes the rule out of the tree at once, but with either button it is the close of
    // the dialog that settles its fate. The cancelled round comes first, so that the second can
    // find the rule shown again and delete it for good.
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        DialogSeam seam;
        seam.expect("SelectionRules")
            .inspect([&](HWND dlg) {
                ASSERT_NE(findTreeItem(treeOf(dlg), "No bows"), nullptr) << "shown again";
                selectEntry(dlg, "No bows");
            })
            .press(IDC_RULES_DELETE)
            .inspect([&](HWND dlg) { EXPECT_EQ(findTreeItem(treeOf(dlg), "No bows"), nullptr); })
            .press(button);
        EXPECT_EQ(run(), button == IDOK ? 1 : 0);
        EXPECT_EQ(rule("Weapons", "NoBows") != nullptr, button == IDCANCEL);
    }
    // The fallback "x" would come back if the keys were missing. Blank results therefore show that
    // Value and Description are still in the file without any text, and the reader makes no rule
    // of such a section.
    std::string value = "x", description = "x";
    readIniString("Weapons:NoBows", "Value", "x", value, rulesPath().c_str());
    readIniString("Weapons:NoBows", "Description", "x", description, rulesPath().c_str());
    EXPECT_EQ(value, "");
    EXPECT_EQ(description, "");
    GameSystem* fresh = reread();
    EXPECT_EQ(rule("Weapons", "NoBows", fresh), nullptr);
    EXPECT_NE(rule("Weapons", "NoSwords", fresh), nullptr);
}

TEST_F(RulesDialog, AFailedWriteLeavesTheFileAndTheRuleAsTheyWere)
{
    loadStandard();
    std::string file = sandbox.folder().read(name + ".rules");
    // Another program holds the file open: it cannot be replaced.
    HANDLE held = CreateFileA(rulesPath().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    // Sharing is for reading only: the dialog can still open the file to read it, but writing to
    // it or replacing it is denied as long as this handle is open.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { selectEntry(dlg, "No swords"); })
        .press(IDC_RULES_CHANGE)
        .press(IDCANCEL);
    seam.expect("EditRule")
        .setText(IDC_EDITRULE_NAME, "NoBlades")
        .setText(IDC_EDITRULE_VALUE, "Sword;Dagger")
        .press(IDOK)
        .inspect([](HWND dlg) {
            EXPECT_TRUE(IsWindow(dlg)) << "stays open";
            EXPECT_EQ(controlText(dlg, IDC_EDITRULE_VALUE), "Sword;Dagger") << "what was typed is still there";
        })
        .press(IDCANCEL);
    seam.expectMessage("").press(IDOK);
    EXPECT_EQ(run(), 0);
    // Closed before the comparison, since a reader that does not share write access could not open
    // the file while this handle has it.
    CloseHandle(held);
    EXPECT_EQ(sandbox.folder().read(name + ".rules"), file);
    Rule* kept = rule("Weapons", "NoSwords");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->name, "NoSwords");
    EXPECT_EQ(kept->value, "Sword");
    EXPECT_EQ(rule("Weapons", "NoBlades"), nullptr);
    // No copy is left beside the file.
    WIN32_FIND_DATAA found;
    // The rules file itself starts with Rdlg and does not fit the pattern, so a hit would be a
    // leftover copy.
    HANDLE search = FindFirstFileA(sandbox.folder().file("rul*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

TEST_F(RulesDialog, RuleSetsAreAddedWithLegalNewNamesOnly)
{
    loadStandard();
    setRuleSets("Tournament");
    char* ruleSet = nullptr;
    // Several of these characters have a meaning where sets are stored or shown: a semicolon
    // separates the names in the list, a backslash the parts of a settings key, a tilde leads a
    // set's key, and (None) is the entry for the unnamed set. The last row shows that blanks are
    // trimmed and that case is ignored when a name is compared with those already defined.
    struct Refusal {
        const char* name;
        const char* message;
        const char* title;
    } refusals[] = {
        {"~Mine", "The rule set name ~Mine is not allowed. The characters =, (, ~, \\ and ; are illegal.",
         "Illegal Rule Set Name"},
        {"(Mine)", "The rule set name (Mine) is not allowed.", "Illegal Rule Set Name"},
        {"a=b", "The rule set name a=b is not allowed.", "Illegal Rule Set Name"},
        {"a;b", "The rule set name a;b is not allowed.", "Illegal Rule Set Name"},
        {"a\\b", "The rule set name a\\b is not allowed.", "Illegal Rule Set Name"},
        {"  tournament", "The rule set name tournament is already defined.", "Name Already Defined"},
    };
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { spaceOn(dlg, "No guns"); })
        .press(IDC_RULES_ADD_RULESET)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_RULES_RULESET), "League");
            EXPECT_EQ(state(section().c_str(), "NoGuns"), 1) << "the checks were committed first";
            EXPECT_FALSE(shownChecked(dlg, "No guns")) << "the new set's states are shown";
        })
        .press(IDOK);
    // A refused name leaves this dialog open, so one script holds the six refused names and then
    // the accepted one.
    DialogExpectation& add = seam.expect("AddRuleSet");
    for (const Refusal& r : refusals)
        add.setText(IDC_ADDRULESET_NAME, r.name).press(IDOK);
    add.setText(IDC_ADDRULESET_NAME, " League ").press(IDOK);
    for (const Refusal& r : refusals)
        seam.expectMessage(r.message).press(IDOK);
    EXPECT_EQ(run(&ruleSet), 1);
    ASSERT_EQ(seam.messages().size(), std::size(refusals));
    for (size_t i = 0; i < std::size(refusals); i++)
        EXPECT_EQ(seam.messages()[i].title, refusals[i].title) << i;
    EXPECT_EQ(ruleSets(), "Tournament;League");
    // The pointer was null going in, so the dialog allocated this string and the test has to free
    // it.
    ASSERT_NE(ruleSet, nullptr);
    EXPECT_STREQ(ruleSet, "League");
    free(ruleSet);
}

TEST_F(RulesDialog, DeletingTheSelectedRuleSetKeepsTheCallersSetAndItsChecks)
{
    loadStandard();
    setRuleSets("Tournament;League");
    char* ruleSet = strdup("Tournament");
    DialogSeam seam;
    seam.expect("SelectionRules")
        .press(IDC_RULES_DELETE_RULESET)
        .inspect([&](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_RULES_RULESET), "Tournament") << "No keeps it"; })
        .press(IDC_RULES_DELETE_RULESET)
        .inspect([&](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_RULES_RULESET), "(None)");
            EXPECT_TRUE(shownChecked(dlg, "No swords")) << "the deleted set's checks stay";
            EXPECT_FALSE(isEnabled(dlg, IDC_RULES_DELETE_RULESET));
        })
        .press(IDOK);
    // The two answers match the two presses in order: No leaves the set selected, Yes removes it.
    seam.expectMessage("Do you want to delete the rule set 'Tournament'?").press(IDNO);
    seam.expectMessage("Do you want to delete the rule set 'Tournament'?").press(IDYES);
    EXPECT_EQ(run(&ruleSet), 0);
    EXPECT_EQ(seam.messages()[0].title, "Delete Rule Set?");
    EXPECT_EQ(ruleSets(), "League");
    // OK was pressed with (None) shown, yet the caller's string stays, because the selection
    // changed through the deletion. When (None) is chosen by hand, OK clears the string instead.
    EXPECT_STREQ(ruleSet, "Tournament");
    free(ruleSet);
}

TEST_F(RulesDialog, TheSheetsUnlistedRuleSetJoinsTheListWhenASetIsAdded)
{
    loadStandard();
    setRuleSets("Tournament");
    char* ruleSet = strdup("Local");
    DialogSeam seam;
    seam.expect("SelectionRules").press(IDC_RULES_ADD_RULESET).press(IDOK);
    seam.expect("AddRuleSet").setText(IDC_ADDRULESET_NAME, "League").press(IDOK);
    EXPECT_EQ(run(&ruleSet), 1);
    // Local was in use but not in the stored list. It goes after the stored names and before the
    // new one, so it can still be chosen now that the caller moves to League.
    EXPECT_EQ(ruleSets(), "Tournament;Local;League");
    EXPECT_STREQ(ruleSet, "League");
    free(ruleSet);
}

TEST_F(RulesDialog, CancelAfterASwitchThatCarriedOutADeletionStillReportsIt)
{
    // Whoever holds a rule set must build it again: the deleted rule is gone.
    loadStandard();
    setRuleSets("Tournament");
    DialogSeam seam;
    seam.expect("SelectionRules")
        .inspect([&](HWND dlg) { selectEntry(dlg, "No bows"); })
        .press(IDC_RULES_DELETE)
        .selectCombo(IDC_RULES_RULESET, "Tournament")
        .press(IDCANCEL);
    // Cancel otherwise gives 0 when nothing has been carried out. Here the switch to Tournament
    // had already removed the rule from memory and file, which Cancel cannot take back, so the
    // result has to be 1.
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(rule("Weapons", "NoBows"), nullptr);
    EXPECT_EQ(rule("Weapons", "NoBows", reread()), nullptr);
}

TEST_F(RulesDialog, OkWithTheUnnamedSetClearsTheCallersSet)
{
    loadStandard();
    setRuleSets("Tournament");
    char* ruleSet = strdup("Tournament");
    DialogSeam seam;
    seam.expect("SelectionRules").selectCombo(IDC_RULES_RULESET, "(None)").press(IDOK);
    // A null string is the caller's form of the unnamed set, so OK must clear the pointer and not
    // store the text (None).
    EXPECT_EQ(run(&ruleSet), 1);
    EXPECT_EQ(ruleSet, nullptr);
}

// What the rules file dialog answers: the chosen file, or a cancel.
std::string chosenFile;
// Answers in place of the system's open dialog, through fileDialogHook. The hook is a plain
// function that gets nothing from the test, so the answer is handed over in the global chosenFile.
BOOL answerOpenDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    if (chosenFile.empty()) {
        *error = 0;
        // FALSE together with a zero error is how the common dialogs report a cancel as opposed to
        // a failure.
        return FALSE;
    }
    lstrcpynA(ofn->lpstrFile, chosenFile.c_str(), (int)ofn->nMaxFile);
    // The offset is the index at which the file name starts: in C:\elsewhere\far.rules the last
    // backslash is at 12, which gives 13. With no backslash, npos + 1 wraps to 0, the start of the
    // text.
    ofn->nFileOffset = (WORD)(chosenFile.find_last_of('\\') + 1);
    return TRUE;
}

TEST_F(RulesDialog, TheRulesFileMustLieUnderTheSourceDirectory)
{
    // A chosen file's folder becomes the current one; the tests after this one name
    // their files from the folder the program started in.
    struct CurrentDirectoryGuard {
        char saved[MAX_PATH] = "";
        CurrentDirectoryGuard() { GetCurrentDirectoryA(sizeof saved, saved); }
        ~CurrentDirectoryGuard() { SetCurrentDirectoryA(saved); }
    } directory;
    FileDialogHook saved = fileDialogHook;
    fileDialogHook = answerOpenDialog;
    // A file that is taken is named relative to the source directory, so sub\more.rules keeps its
    // folder. The row with a 2 after the directory is a sibling folder whose path begins with the
    // same characters; a comparison that left out the following backslash would let it in. A
    // refusal or a cancel leaves the caller's name as it was.
    struct Case {
        std::string chosen;
        bool taken;
        std::string name;
    } cases[] = {
        {sourceDirectory + "\\sub\\more.rules", true, "sub\\more.rules"},
        {sourceDirectory + "\\top.rules", true, "top.rules"},
        {sourceDirectory + "2\\near.rules", false, "keep.rules"},
        {"C:\\elsewhere\\far.rules", false, "keep.rules"},
        {"", false, "keep.rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        chosenFile = c.chosen;
        DialogSeam seam;
        if (!c.taken && !c.chosen.empty())
            seam.expectMessage("The rules file must be in the source directory (" + sourceDirectory +
                               ") or one of its subdirectories.")
                .press(IDOK);
        std::string file = "keep.rules";
        EXPECT_EQ(chooseRulesFile(nullptr, file), c.taken);
        EXPECT_EQ(file, c.name);
        if (!seam.messages().empty()) {
            EXPECT_EQ(seam.messages()[0].title, "Incorrect File Location");
        }
    }
    // No ASSERT stands before this line, so it is reached even when a case fails. Later file
    // dialogs would otherwise get this test's answers.
    fileDialogHook = saved;
}

}   // namespace
