/*
 * Runs search and change over the skills list of a test sheet, first through the engine functions
 * and then through the window commands. The engine tests set a position at a named item, let
 * findNextMatch move it to a match, and let applySearchChange alter what it points at; the
 * position carries the item, field and option from call to call. The command tests queue their
 * dialog answers beforehand, because a command returns only after its dialogs have closed.
 * Settings from searchSettings() are shared by the whole program, so they are reset around each
 * test.
 */
#include "windows/lists/searchchange.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "listeditingfixture.h"
#include "model/itemcopy.h"
#include "model/undostack.h"

namespace listediting {
namespace {

// Builds a detached option whose texts are heap copies owned by the leaf. A null exp stays null
// and means an absent field. The caller links the leaf into an item's options or releases it with
// freeOptionLeaf.
OptionLeaf* makeOption(const char* name, const char* value, const char* exp)
{
    OptionLeaf* option = newOptionLeaf();
    option->kind = OPT_ADJ;
    option->name = _strdup(name);
    option->value = _strdup(value);
    option->exp = exp ? _strdup(exp) : nullptr;
    return option;
}

// Replaces a text owned by an item. The new text is copied, so a literal may be passed, and null
// makes the field absent. The old string is freed before the copy, so text must not point into it.
void setText(char** field, const char* text)
{
    std::free(*field);
    *field = text ? _strdup(text) : nullptr;
}

class SearchChange : public ListEditing {
protected:
    // The base fixture goes first, since it provides the sheet whose window is looked up here.
    // With the settings at their defaults, a test needs to set only what it is about. list points
    // into the sheet and is valid only while the sheet lives.
    void SetUp() override
    {
        ListEditing::SetUp();
        searchSettings() = SearchSettings();
        skills = listWindow(sheet, kSkills);
        ASSERT_NE(skills, nullptr);
        activate(skills);
        list = &sheet->lists[kSkills];
    }
    void TearDown() override
    {
        freeSearchOption();
        searchSettings() = SearchSettings();
        ListEditing::TearDown();
    }
    static void activate(HWND window)
    {
        SendMessageA(appState.mdiClient, WM_MDIACTIVATE, (WPARAM)window, 0);
        pumpMessages();
    }
    Item* named(const char* name) { return findNamed(list->items, name); }
    Item* currentRowItem()
    {
        int row = getListCurrent(rows(skills));
        return row >= 0 ? reinterpret_cast<Item*>(SendMessageA(rows(skills), LB_GETITEMDATA, row, 0)) : nullptr;
    }
    // A search set up at an item as the dialog sets it up.
    SearchPosition at(const char* name)
    {
        SearchPosition p;
        p.owner = skills;
        p.listBox = rows(skills);
        p.sheet = sheet;
        p.list = list;
        beginSearch(p, named(name));
        return p;
    }
    // The field and item names of each match from the position on, until none.
    static std::vector<std::string> matches(SearchPosition& p, const SearchSettings& s, int most = 40)
    {
        // Entries read item:field, with the option's name added when the match lies in an option,
        // as in Archery:19:Longbow. p is moved along by reference, so a second call goes on from
        // where the first stopped. The cap makes a search that does not end show up as a wrong
        // list instead of a hang.
        std::vector<std::string> seen;
        while ((int)seen.size() < most && findNextMatch(p, s)) {
            std::string where = std::string(p.current->name) + ":" + std::to_string(p.field);
            if (p.option)
                where += std::string(":") + p.option->name;
            seen.push_back(where);
        }
        return seen;
    }

    HWND skills = nullptr;
    SheetList* list = nullptr;
};

TEST_F(SearchChange, VisitsTheItemsInListOrderAndWraps)
{
    struct Case {
        const char* from;
        bool levelOnly;
        std::vector<std::string> order;
    };
    // Crafts serves as a starting point but is no stop: from it the walk goes to Carving, and none
    // of the orders contains it. With levelOnly the walk stays within one list, so Carving leads
    // to Weaving and back without visiting Blowing or Grinding.
    const std::vector<Case> cases = {
        {"Archery",
         false,
         {"Boating", "Carving", "Blowing", "Grinding", "Weaving", "The Bargaining", "Bartering", "Archery"}},
        {"Bartering", false, {"Archery", "Boating", "Carving"}},
        {"Carving", true, {"Weaving", "Carving"}},
        {"Archery", true, {"Boating", "The Bargaining", "Bartering", "Archery"}},
        {"Crafts", false, {"Carving", "Blowing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        std::vector<std::string> order;
        Item* item = named(c.from);
        Item* next = item;
        // The size is tested first because the walk is a ring and would not end by itself. A null
        // from nextSearchItem ends it early and leaves a short list that fails the comparison.
        while (order.size() < c.order.size() && (next = nextSearchItem(list, next, c.levelOnly)))
            order.push_back(next->name);
        EXPECT_EQ(order, c.order);
    }
    // One item alone comes back to itself: no next item.
    Item* only = named("Blowing");
    EXPECT_EQ(nextSearchItem(list, named("Grinding"), true), only);
}

TEST_F(SearchChange, AllFieldsGoOnAfterTheMatchedFieldThroughEveryOption)
{
    Item* archery = named("Archery");
    setText(&archery->notes, "bow work");
    archery->options = makeOption("Longbow", "+1", "bow");
    archery->options->next = makeOption("Shortbow", "2", nullptr);
    SearchSettings s;
    s.findText = "bow";
    SearchPosition p = at("Archery");
    using Seen = std::vector<std::string>;
    // Fields 3 and 12 are the item's class and notes; 19 and 21 are an option's name and exp. Both
    // matches in Longbow come before the one in Shortbow, whose null exp gives none.
    EXPECT_EQ(matches(p, s),
              (Seen{"Archery:3", "Archery:12", "Archery:19:Longbow", "Archery:21:Longbow", "Archery:19:Shortbow"}));
    // Coming back to the stop item ended it; the next search goes round once more.
    EXPECT_EQ(matches(p, s).size(), 5u);

    // fieldRow is one above the SF_ number, which leaves row 0 for a search through all fields.
    // From Boating the walk has to wrap round to reach Archery.
    s.fieldRow = 1 + SF_OPTION_NAME;
    p = at("Boating");
    EXPECT_EQ(matches(p, s), (Seen{"Archery:19:Longbow", "Archery:19:Shortbow"}));
    s.fieldRow = 1 + SF_CLASS;
    // The first search found "bow" in Archery's class. Once case counts it no longer does, so the
    // class spells it with other capitals.
    s.ignoreCase = false;
    p = at("Archery");
    EXPECT_EQ(matches(p, s), Seen{});
    s.findText = "Gl.*s";
    s.regularExpression = true;
    p = at("Archery");
    EXPECT_EQ(matches(p, s), (Seen{"Blowing:3", "Grinding:3"}));
}

TEST_F(SearchChange, AnEmptyFindTextMatchesOnlyAbsentOrEmptyFields)
{
    setText(&named("Boating")->notes, "river");
    SearchSettings s;
    s.fieldRow = 1 + SF_NOTES;
    s.action = IDC_SEARCH_REPLACE;
    s.newValue = "none yet";
    SearchPosition p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    EXPECT_STREQ(p.current->name, "Archery");
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_STREQ(named("Archery")->notes, "none yet");
    // Archery now holds "none yet" and has stopped matching, and Boating was given "river", so the
    // next item without notes in walk order is Carving.
    ASSERT_TRUE(findNextMatch(p, s));
    EXPECT_STREQ(p.current->name, "Carving") << "Boating has notes";
    EXPECT_STREQ(named("Boating")->notes, "river");
}

TEST_F(SearchChange, ChangesRunByActionAndTarget)
{
    struct Case {
        const char* name;
        int action;
        UINT target;
        const char* findText;
        const char* newValue;
        int field;   // the field whose text is checked
        const char* before;
        const char* after;   // nullptr: absent
    };
    // In each row the match is made in the notes, and the target decides which field changes.
    // Replace swaps each occurrence, so banana with three a's becomes bonono. Add joins with a
    // semicolon in a list field such as the categories, writes the bare value when the list is
    // absent, and overwrites a plain text such as the class. A change that leaves no text makes
    // the field absent.
    const std::vector<Case> cases = {
        {"replace every match", IDC_SEARCH_REPLACE, IDS_SEARCH_SAME_FIELD, "a", "o", SF_NOTES, "banana", "bonono"},
        {"set another field", IDC_SEARCH_SET, IDS_SEARCH_FIELD_CLASS, "ban", "Fruit", SF_CLASS, "Bow", "Fruit"},
        {"add to categories", IDC_SEARCH_ADD, IDS_SEARCH_FIELD_CATEGORY, "ban", "Ranged", SF_CATEGORY, "Skills",
         "Skills;Ranged"},
        {"add to a text", IDC_SEARCH_ADD, IDS_SEARCH_FIELD_CLASS, "ban", "Long", SF_CLASS, "Bow", "Long"},
        {"add to an absent list", IDC_SEARCH_ADD, IDS_SEARCH_FIELD_ADJUSTMENT, "ban", "x+1", SF_ADJUSTMENT, nullptr,
         "x+1"},
        {"delete", IDC_SEARCH_DELETE, IDS_SEARCH_FIELD_CLASS, "ban", "", SF_CLASS, "Bow", nullptr},
        {"an empty result", IDC_SEARCH_REPLACE, IDS_SEARCH_SAME_FIELD, "banana", "", SF_NOTES, "banana", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item* archery = named("Archery");
        setText(&archery->notes, "banana");
        setText(&archery->className, "Bow");
        setText(&archery->cat, "Skills");
        setText(&archery->adj, nullptr);
        SearchSettings s;
        s.fieldRow = 1 + SF_NOTES;
        s.findText = c.findText;
        s.action = c.action;
        s.targetId = c.target;
        s.newValue = c.newValue;
        SearchPosition p = at("Archery");
        ASSERT_TRUE(findNextMatch(p, s));
        std::string text;
        bool absent = false;
        ASSERT_TRUE(searchFieldText(archery, nullptr, c.field, text, &absent));
        EXPECT_EQ(absent ? std::string("<absent>") : text, c.before ? c.before : "<absent>") << "before";
        EXPECT_TRUE(applySearchChange(p, s));
        ASSERT_TRUE(searchFieldText(archery, nullptr, c.field, text, &absent));
        if (c.after) {
            EXPECT_FALSE(absent);
            EXPECT_EQ(text, c.after);
        } else {
            EXPECT_TRUE(absent) << text;
        }
        EXPECT_TRUE(modified());
    }
}

TEST_F(SearchChange, RefusedChangesSayWhyAndKeepTheItem)
{
    Item* archery = named("Archery");
    struct Case {
        const char* name;
        int action;
        UINT target;
        const char* newValue;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"delete the name", IDC_SEARCH_DELETE, IDS_SEARCH_FIELD_NAME, "", "You cannot replace the item name"},
        {"empty the name", IDC_SEARCH_SET, IDS_SEARCH_FIELD_NAME, "", "You cannot replace the item name"},
        {"add an option not chosen", IDC_SEARCH_ADD, IDS_SEARCH_OPTION, "", "You must first create or select"},
        {"a cost that is no number", IDC_SEARCH_SET, IDS_SEARCH_FIELD_COST, "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchSettings s;
        s.fieldRow = 1 + SF_NAME;
        s.findText = "Archery";
        s.action = c.action;
        s.targetId = c.target;
        s.newValue = c.newValue;
        SearchPosition p = at("Archery");
        ASSERT_TRUE(findNextMatch(p, s));
        // The answer is queued before the call, as the message box is modal and applySearchChange
        // does not return until it is closed. A pending count of 0 afterwards shows that the
        // message did come up.
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_FALSE(applySearchChange(p, s));
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_STREQ(archery->name, "Archery");
        EXPECT_EQ(archery->cost, 4);
        EXPECT_EQ(archery->options, nullptr);
        EXPECT_FALSE(modified());
    }
}

TEST_F(SearchChange, ACostIsSetByEvaluatingTheChangedText)
{
    Item* archery = named("Archery");
    SearchSettings s;
    s.fieldRow = 1 + SF_COST;
    // The cost 4 is searched as text; replacing its "4" gives "12", which is evaluated back into a
    // number. The total cost has to follow the new value.
    s.findText = "4";
    s.newValue = "12";
    SearchPosition p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(archery->cost, 12);
    EXPECT_EQ(archery->totalCost, 12);
}

TEST_F(SearchChange, OptionTargetsSetAddAndDeleteOptions)
{
    Item* archery = named("Archery");
    archery->options = makeOption("Longbow", "+1", nullptr);
    archery->options->next = makeOption("Shortbow", "2", nullptr);
    OptionLeaf* chosen = makeOption("Quiver", "3", nullptr);
    ASSERT_TRUE(chooseSearchOption(chosen));
    // The option is freed here although Quiver is still inserted further down, so
    // chooseSearchOption must have kept a copy of its own.
    freeOptionLeaf(chosen);
    auto optionNames = [&] {
        std::vector<std::string> names;
        for (OptionLeaf* o = archery->options; o; o = o->next)
            names.push_back(o->name);
        return names;
    };
    using Names = std::vector<std::string>;
    SearchSettings& s = searchSettings();
    s.targetId = IDS_SEARCH_OPTION;
    s.fieldRow = 1 + SF_OPTION_NAME;
    s.findText = "Shortbow";

    // With the match inside an option, that option is the one acted on: Add puts the chosen one in
    // front of Shortbow, Set then replaces Shortbow, and Delete removes Longbow and leaves the
    // rest.
    s.action = IDC_SEARCH_ADD;
    SearchPosition p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(optionNames(), (Names{"Longbow", "Quiver", "Shortbow"}));

    s.action = IDC_SEARCH_SET;
    p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(optionNames(), (Names{"Longbow", "Quiver", "Quiver"}));

    s.action = IDC_SEARCH_DELETE;
    s.findText = "Longbow";
    p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(optionNames(), (Names{"Quiver", "Quiver"}));

    // A match outside the options: Set gives the chosen option alone, Delete takes all.
    s.fieldRow = 1 + SF_NAME;
    s.findText = "Archery";
    s.action = IDC_SEARCH_ADD;
    p = at("Archery");
    ASSERT_TRUE(findNextMatch(p, s));
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(optionNames(), (Names{"Quiver", "Quiver", "Quiver"}));
    s.action = IDC_SEARCH_DELETE;
    // The position still stands on the name match, which adding an option does not disturb, so no
    // new search is needed.
    ASSERT_TRUE(applySearchChange(p, s));
    EXPECT_EQ(optionNames(), Names{});
    EXPECT_TRUE(modified());
}

TEST_F(SearchChange, SearchAgainFollowsTheMatchesInTheListWindow)
{
    HWND listBox = rows(skills);
    select(listBox, {0});
    searchSettings().findText = "glass";
    searchSettings().fieldRow = 1 + SF_CLASS;
    command(skills, IDM_SEARCH_AGAIN);
    ASSERT_NE(currentRowItem(), nullptr);
    EXPECT_STREQ(currentRowItem()->name, "Blowing") << "its closed sublist opened";
    command(skills, IDM_SEARCH_AGAIN);
    EXPECT_STREQ(currentRowItem()->name, "Grinding");
    command(skills, IDM_SEARCH_AGAIN);
    EXPECT_STREQ(currentRowItem()->name, "Blowing");

    searchSettings().findText = "nowhere";
    DialogSeam seam;
    seam.expectMessage("No match found.").press(IDOK);
    command(skills, IDM_SEARCH_AGAIN);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_STREQ(currentRowItem()->name, "Blowing");
    EXPECT_FALSE(modified());
}

TEST_F(SearchChange, SearchAgainWithNothingToFindOpensTheDialog)
{
    DialogSeam seam;
    seam.expect("SearchDlg").press(IDCANCEL);
    command(skills, IDM_SEARCH_AGAIN);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(SearchChange, ChangeAllSetsEveryItemsNotesAndCountsThem)
{
    // Row 7 is Bartering. Deleting it puts one record on the undo stack, so that the end of the
    // test can show Change All emptying the stack. It also leaves seven of the eight searchable
    // items, hence the count in the message; Crafts is not visited and so not counted.
    select(rows(skills), {7});
    command(skills, IDM_DELETE_ITEM);
    ASSERT_EQ(named("Bartering"), nullptr);
    ASSERT_EQ(sheet->undoStack->size(), 1);
    select(rows(skills), {0});
    DialogSeam seam;
    seam.expect("SearchDlg")
        .check(IDC_SEARCH_MATCH_ANYTHING)
        .selectCombo(IDC_SEARCH_FIELD, "Notes")
        .check(IDC_SEARCH_SET)
        .selectCombo(IDC_SEARCH_TARGET, "Notes")
        .setText(IDC_SEARCH_NEW_VALUE, "checked")
        .press(IDOK)
        .press(IDC_SEARCH_CHANGE_ALL)
        .press(IDCANCEL);
    seam.expectMessage("7 change(s) made.").press(IDOK);
    command(skills, IDM_SEARCH);
    EXPECT_EQ(seam.pending(), 0u);
    for (const char* name : {"Archery", "Boating", "Carving", "Blowing", "Grinding", "Weaving", "The Bargaining"})
        EXPECT_STREQ(named(name)->notes, "checked") << name;
    EXPECT_EQ(named("Crafts")->notes, nullptr);
    EXPECT_TRUE(modified());
    EXPECT_EQ(sheet->undoStack->size(), 0);
    // The settings stay for the next search.
    EXPECT_TRUE(searchSettings().matchAnything);
    EXPECT_EQ(searchSettings().newValue, "checked");
}

TEST_F(SearchChange, FindNextShowsTheMatchAndChangeGoesOn)
{
    select(rows(skills), {0});
    DialogSeam seam;
    std::string item, field;
    seam.expect("SearchDlg")
        .setText(IDC_SEARCH_FIND_TEXT, "Glass")
        .press(IDOK)
        .inspect([&](HWND dialog) {
            char text[100];
            GetDlgItemTextA(dialog, IDC_SEARCH_FOUND_ITEM, text, sizeof text);
            item = text;
            GetDlgItemTextA(dialog, IDC_SEARCH_FOUND_FIELD, text, sizeof text);
            field = text;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SEARCH_CHANGE)));
        })
        .setText(IDC_SEARCH_NEW_VALUE, "Sand")
        .press(IDC_SEARCH_CHANGE)
        .press(IDC_SEARCH_CHANGE)
        .press(IDCANCEL);
    // The first Change turns Blowing's class into Sand and moves on to Grinding. The second
    // changes that one and finds nothing further, which brings this message while the dialog stays
    // open for Cancel.
    seam.expectMessage("No more matches found.").press(IDOK);
    command(skills, IDM_SEARCH);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(item, "Blowing");
    EXPECT_EQ(field, "Class");
    EXPECT_STREQ(named("Blowing")->className, "Sand");
    EXPECT_STREQ(named("Grinding")->className, "Sand");
}

}   // namespace
}   // namespace listediting
