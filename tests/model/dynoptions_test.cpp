/*
 * Checks named sets of options, from the sorted values inside a set to the combo box and tree view
 * that show them. A game system owns the sets and a sheet reaches them through its gameSystem
 * pointer, which is how the option text functions find the set named in a text such as
 * "?*Metal;Iron". SetsFixture builds that chain with one small set. Names are matched without
 * regard to case throughout, and each value carries the id of the data sheet it came from, which
 * decides what goes when a data sheet is unloaded.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "datasheettesting.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "services/stringclasses.h"
#include "support/dialogseam.h"

namespace {

// Lists the set in its stored order. A value shows as "name, value", or as the name alone when its
// value text is empty.
std::vector<std::string> displayed(const DynamicOptionSet* set)
{
    std::vector<std::string> out;
    std::string text;
    for (int i = 0; i < set->count(); i++) {
        set->at(i)->getDisplayText(text);
        out.push_back(text);
    }
    return out;
}

// A game system with a set "Metal" of three values and a sheet linked to it.
struct SetsFixture {
    // The game system holds the sets by a plain pointer, so the fixture creates and deletes them
    // itself. The sheet points at gs inside the same object.
    GameSystem gs{};
    Sheet sheet{};
    SetsFixture()
    {
        gs.dynamicOptions = new DynamicOptionSets();
        DynamicOptionSet* metal = gs.dynamicOptions->getOrCreateSet("Metal");
        // The last argument is the data sheet id, here 1 for the three values.
        metal->addValue("Bronze", "", 1);
        metal->addValue("Iron", "hard", 1);
        metal->addValue("Silver", "", 1);
        sheet.gameSystem = &gs;
    }
    ~SetsFixture() { delete gs.dynamicOptions; }
    std::string step(const char* text, int direction)
    {
        char out[128];
        stepSetOptionValue(&sheet, text, direction, out, sizeof out);
        return out;
    }
};

std::vector<std::string> comboEntries(HWND combo)
{
    std::vector<std::string> out;
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char text[256];
        SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

}   // namespace

TEST(DynamicOptionSet, NumericValuesInNumberOrderOthersByName)
{
    DynamicOptionSet set("Range");
    set.addValue("ten", "10", 1);
    // addValue returns the position it chose. As text "10" would sort before "2", so position 0
    // shows that numbers are compared by size; an equal number goes behind the one already there.
    EXPECT_EQ(set.addValue("two", "2", 1), 0);
    EXPECT_EQ(set.addValue("deux", "2", 1), 1);   // after the first 2
    EXPECT_EQ(displayed(&set), (std::vector<std::string>{"two, 2", "deux, 2", "ten, 10"}));

    DynamicOptionSet names("Colour");
    // Amber and amber are equal when case is ignored, yet both are accepted and stay in the order
    // they were added.
    for (const char* n : {"teal", "Amber", "mauve", "amber"})
        names.addValue(n, "", 1);
    EXPECT_EQ(displayed(&names), (std::vector<std::string>{"Amber", "amber", "mauve", "teal"}));
    EXPECT_EQ(names.indexOf("MAUVE"), 2);
    EXPECT_EQ(names.getValueText("nothing"), nullptr);
    // Removes the first match only: Amber goes and amber stays, although the name given fits both.
    names.removeValue("AMBER");
    EXPECT_EQ(displayed(&names), (std::vector<std::string>{"amber", "mauve", "teal"}));
}

TEST(DynamicOptionSet, ValueTextSplitting)
{
    // The last comma divides name from value, and blanks around both parts are dropped, so " a,b ,
    // c " gives "a,b" and "c". Without a comma the whole text is the name.
    const struct {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {{"Iron, hard", "Iron", "hard"}, {" a,b , c ", "a,b", "c"}, {"Plain", "Plain", ""}, {",x", "", "x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DynamicOptionValue v;
        v.setFromText(c.text);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.valueText, c.value);
    }
}

TEST(DynamicOptionSets, UnloadingKeepsSetsAndEditorValues)
{
    DynamicOptionSets sets;
    DynamicOptionSet* s = sets.getOrCreateSet("Wards");
    s->addValue("Ash", "", 1);
    s->addValue("Bone", "", 2);
    s->addValue("Clay", "", 0);   // added in the editor
    sets.getOrCreateSet("Empty")->addValue("Only", "", 2);
    // Takes Bone and Only, the two values with id 2. The set called Empty loses its single value
    // but remains, with a count of 0.
    sets.removeDataSheet(2);
    EXPECT_EQ(displayed(sets.findSet("wards")), (std::vector<std::string>{"Ash", "Clay"}));
    ASSERT_NE(sets.findSet("Empty"), nullptr);
    EXPECT_EQ(sets.findSet("Empty")->count(), 0);
    // Ash goes with id 1. Clay has id 0, which belongs to no data sheet, so no unloading here
    // removes it.
    sets.removeDataSheet(1);
    EXPECT_EQ(displayed(sets.findSet("Wards")), (std::vector<std::string>{"Clay"}));
    EXPECT_EQ(sets.findValue("wards", "CLAY")->dataSheetId, 0);
    EXPECT_EQ(sets.findValue("nope", "Clay"), nullptr);
}

TEST(DynamicOptionSets, RenameRefusesAnyExistingName)
{
    DynamicOptionSets sets;
    sets.getOrCreateSet("Metal");
    sets.getOrCreateSet("Stone");
    // A result of 0 means refused. The three refusals differ: the name belongs to another set, the
    // name is the set's own in other case, and the set to rename does not exist.
    EXPECT_EQ(sets.renameSet("Metal", "STONE"), 0);
    EXPECT_EQ(sets.renameSet("Metal", "metal"), 0);   // the set itself, other case
    EXPECT_EQ(sets.renameSet("Wood", "Timber"), 0);
    EXPECT_EQ(sets.renameSet("Metal", "Ore"), 1);
    ASSERT_NE(sets.findSet("ore"), nullptr);
    EXPECT_EQ(sets.findSet("ore")->name(), "Ore");
    EXPECT_EQ(sets.findSet("Metal"), nullptr);
    sets.deleteSet("ORE");
    // Stone is the one left, so deleteSet found Ore by a name in other case.
    EXPECT_EQ(sets.setCount(), 1);
}

TEST(DynamicOptionSets, ValueNamesIntoArraysAndLists)
{
    SetsFixture f;
    ArrayTable arrays;
    // The result is the number of names written: 3 for the set, 0 for an unknown set, and -1
    // further down when the target variable is not an array.
    EXPECT_EQ(f.gs.dynamicOptions->getValueNames("metal", arrays.array("a")), 3);
    EXPECT_EQ(elements(arrays.array("a")), (std::vector<std::string>{"s:Bronze", "s:Iron", "s:Silver"}));
    EXPECT_EQ(f.gs.dynamicOptions->getValueNames("none", arrays.array("a")), 0);
    Variable* scalar = addVariable(arrays.table, "s");
    scalar->kind = VAR_SCALAR;
    EXPECT_EQ(f.gs.dynamicOptions->getValueNames("metal", scalar), -1);
    StringList list;
    f.gs.dynamicOptions->appendValueNames("Metal", list);
    // An unknown set adds nothing, so the list still holds the three names from the call before.
    f.gs.dynamicOptions->appendValueNames("None", list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_STREQ(list.at(2), "Silver");
}

TEST(SetOptionText, StepsWrapAround)
{
    SetsFixture f;
    // A direction of 1 goes forward, while 0 and -1 both go back. The result takes the set's own
    // spelling and the new value's data, so "?*Metal;Bronze,old data" becomes "?*Metal;Iron,hard"
    // and the old data is dropped.
    const struct {
        const char* text;
        int direction;
        const char* expected;
    } cases[] = {
        {"?*Metal;Silver", 1, "?*Metal;Bronze"},
        {"?*Metal;Bronze", 0, "?*Metal;Silver"},
        {"?*Metal;Bronze,old data", 1, "?*Metal;Iron,hard"},
        {"?*metal;iron", -1, "?*Metal;Bronze"},
        {"?*Metal;Gold", 1, "?*Metal;Gold"},   // not in the set: unchanged
        {"?*Wood;Oak", 1, "?*Wood;Oak"},       // no such set
        {"?*Metal", 1, "?*Metal"},             // no ";"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.step(c.text, c.direction), c.expected);
    }
    // Without a game system there are no sets to search, and the text is passed on unchanged.
    Sheet noSystem{};
    char out[32];
    stepSetOptionValue(&noSystem, "?*Metal;Iron", 1, out, sizeof out);
    EXPECT_STREQ(out, "?*Metal;Iron");
}

TEST(SetOptionText, ParsingValueNameAndData)
{
    // When no comma follows the name, the name doubles as the data, so "Iron" is expected in both
    // places. Blanks after the comma are skipped.
    const struct {
        const char* text;
        const char* name;
        const char* data;
    } cases[] = {
        {"?*Metal;Iron,  hard", "Iron", "hard"},
        {"?*Metal;Iron", "Iron", "Iron"},
        {"?*Dice;1d6,2,3", "1d6,2", "3"},   // the last "," starts the data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char data[32], name[32];
        // The data buffer comes before the name buffer; both are char arrays, so swapping them
        // would still compile.
        EXPECT_EQ(parseSetOptionValue(c.text, data, sizeof data, name, sizeof name), 1);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(data, c.data);
    }
    DialogSeam seam;
    seam.expectMessage("Missing parameter for ?* option.").press(IDOK);
    char data[8], name[8];
    // Without a ";" there is no value to split off: the message appears and the result is 0.
    EXPECT_EQ(parseSetOptionValue("?*Metal", data, sizeof data, name, sizeof name), 0);
}

TEST(SetOptionText, ComboShowsTheSetAndARemovedValue)
{
    SetsFixture f;
    // Created without CBS_SORT, so the entries keep the order in which they were added and the
    // checks see the set's own order.
    HWND combo = CreateWindowA("COMBOBOX", "", CBS_DROPDOWN | WS_CHILD, 0, 0, 100, 200, GetDesktopWindow(), nullptr,
                               nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The lower-case iron still finds Iron, and its entry, at index 1, becomes the selected one.
    fillSetOptionCombo(&f.sheet, combo, "?*Metal;iron,hard");
    EXPECT_EQ(comboEntries(combo), (std::vector<std::string>{"Bronze", "Iron, hard", "Silver"}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);

    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Mithral is not in the set, so it is added after the set's values exactly as written and
    // selected at index 3. That way a value that has been removed from the set still shows.
    fillSetOptionCombo(&f.sheet, combo, "?*Metal;Mithral,shiny");
    EXPECT_EQ(comboEntries(combo), (std::vector<std::string>{"Bronze", "Iron, hard", "Silver", "Mithral,shiny"}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);

    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // With no such set, the current value is the single entry.
    fillSetOptionCombo(&f.sheet, combo, "?*Wood;Oak");
    EXPECT_EQ(comboEntries(combo), (std::vector<std::string>{"Oak"}));

    // Choosing an entry rebuilds the option text from the window's text.
    SetWindowTextA(combo, "Iron, hard");
    // The old text supplies the part up to the ";", and what follows is replaced by the window's
    // text, including its blank after the comma.
    char text[64] = "?*Metal;Bronze";
    makeSetOptionText(combo, text, sizeof text);
    EXPECT_STREQ(text, "?*Metal;Iron, hard");
    DestroyWindow(combo);
}

TEST(DynamicOptionSets, TreeEditing)
{
    // Registers the tree view class; without it the creation of the tree below could fail.
    InitCommonControls();
    SetsFixture f;
    // Added after Metal but expected first in the tree, which shows that sets are ordered by name.
    f.gs.dynamicOptions->getOrCreateSet("Beast")->addValue("Wolf", "", 1);
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    HWND tree = CreateWindowA(WC_TREEVIEWA, "", WS_CHILD, 0, 0, 200, 200, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    f.gs.dynamicOptions->fillTreeView(tree);
    // Reads an item's label. The buffer starts empty, so a failed query gives an empty string.
    auto text = [&](HTREEITEM item) {
        char buffer[64] = "";
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = sizeof buffer;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
        return std::string(buffer);
    };
    // Steps through the tree by a TVGN_ code; for the root and the selected item no starting item
    // is needed, hence the null.
    auto next = [&](HTREEITEM item, UINT how) {
        return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, how, (LPARAM)item);
    };
    HTREEITEM beast = next(nullptr, TVGN_ROOT);
    HTREEITEM metal = next(beast, TVGN_NEXT);
    EXPECT_EQ(text(beast), "Beast");
    EXPECT_EQ(text(metal), "Metal");

    // Adding from a value item goes to its set, at the value's place in the set.
    HTREEITEM silver = next(next(next(metal, TVGN_CHILD), TVGN_NEXT), TVGN_NEXT);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)silver);
    EXPECT_EQ(f.gs.dynamicOptions->addValueToTreeSelection(tree, "Copper", "soft"), 1);
    // The new item becomes the selected one, so it can be picked up here without searching.
    HTREEITEM added = next(nullptr, TVGN_CARET);
    EXPECT_EQ(text(added), "Copper, soft");
    EXPECT_EQ(text(next(next(metal, TVGN_CHILD), TVGN_NEXT)), "Copper, soft");
    EXPECT_EQ(displayed(f.gs.dynamicOptions->findSet("Metal")),
              (std::vector<std::string>{"Bronze", "Copper, soft", "Iron, hard", "Silver"}));

    {
        DialogSeam seam;
        seam.expectMessage(
                "The value IRON cannot be added. A value by that name already exists for the option set Metal.")
            .press(IDOK);
        // IRON clashes with Iron although the case differs. The message quotes the name as typed,
        // nothing is added and the count stays at 4.
        EXPECT_EQ(f.gs.dynamicOptions->addValueToTreeSelection(tree, "IRON", ""), 0);
        EXPECT_EQ(seam.messages().at(0).title, "Value Already Exists");
    }
    EXPECT_EQ(f.gs.dynamicOptions->findSet("Metal")->count(), 4);

    // Deleting a value item, then a set item.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)added);
    // Works on the selected item, so the selection must be set first. It changes the set as well
    // as the tree: 4 values become 3, and a selected set item removes the whole set.
    f.gs.dynamicOptions->deleteTreeSelection(tree);
    EXPECT_EQ(f.gs.dynamicOptions->findSet("Metal")->count(), 3);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)beast);
    f.gs.dynamicOptions->deleteTreeSelection(tree);
    EXPECT_EQ(f.gs.dynamicOptions->findSet("Beast"), nullptr);
    EXPECT_EQ(text(next(nullptr, TVGN_ROOT)), "Metal");
    // Destroying the parent also destroys the tree, its child window.
    DestroyWindow(parent);
}
