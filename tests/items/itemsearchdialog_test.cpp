// The item-search dialog and its two walks: which items of a chain pass a filter, the
// lines a display expression gives, and the dialog driven as a user drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/attrlookup.h"
#include "resources/resource.h"
#include "support/dialogseam.h"
#include "windows/selectitem/itemsearchdialog.h"

namespace {

// Joins the visited names in order, with commas only between them. Returning true keeps the walk
// going to the end of the chain.
class NameCollector : public ItemVisitor {
public:
    bool visit(Item* item) override
    {
        if (!names.empty())
            names += ", ";
        names += item->name;
        return true;
    }
    std::string names;
};

// Copies each line into a string of its own, so the lines outlast the call that hands them over.
class LineCollector : public TextVisitor {
public:
    void visit(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// A list "Gear": Rope, a sublist Packs holding Kit and Lamp, then Oar. Only the lamp has
// an option "Bright"; only the rope costs 1.
struct Gear {
    TestSheet ts;
    SheetList* list;
    Item* rope;
    Item* packs;
    Item* kit;
    Item* lamp;
    Item* oar;
    Gear()
    {
        list = ts.addList("Gear");
        rope = ts.addItem(list, "Rope");
        packs = ts.addSublist(list, "Packs");
        kit = ts.addItem(list, "Kit", nullptr, packs);
        lamp = ts.addItem(list, "Lamp", nullptr, packs);
        oar = ts.addItem(list, "Oar");
        // Costs are written straight into totalCost with no recalculation, so "@cost" filters see
        // exactly 1, 3, 2 and 5. Packs gets none, as the walks do not offer sublists.
        rope->totalCost = 1;
        kit->totalCost = 3;
        lamp->totalCost = 2;
        oar->totalCost = 5;
        TestSheet::addOption(lamp, OPT_TEXT, "Bright", "1");
    }
    // Runs the walk alone, with no window shown. A true result means the walk reached the end
    // without being stopped by the visitor.
    std::string matches(const char* filter)
    {
        ItemSearchDlg search(nullptr, ts.sheet(), list, "", filter);
        NameCollector names;
        EXPECT_TRUE(search.visitMatches(ts.symbols(), names, list->items));
        return names.names;
    }
};

int rowCount(HWND dialog) { return (int)SendDlgItemMessageA(dialog, IDC_ITEMSEARCH_LIST, LB_GETCOUNT, 0, 0); }

Item* rowData(HWND dialog, int row)
{
    return reinterpret_cast<Item*>(SendDlgItemMessageA(dialog, IDC_ITEMSEARCH_LIST, LB_GETITEMDATA, row, 0));
}

bool okEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0; }

}   // namespace

TEST(ItemSearchWalk, VisitsTheItemsThatPassTheFilterInChainOrder)
{
    Gear gear;
    // No dialog is expected; the seam is here so that the last line can show that "@cost +" failed
    // without a message.
    DialogSeam seam;
    struct Case {
        const char* filter;
        const char* names;
    };
    const Case cases[] = {
        {"", "Rope, Kit, Lamp, Oar"},   // sublist members where it stands, never the sublist
        {"@cost > 1", "Kit, Lamp, Oar"},
        {"@cost > 9", ""},
        // A text counts by its leading number, any other non-empty text as 1.
        {"\"0\"", ""},
        {"\"-2 left\"", "Rope, Kit, Lamp, Oar"},
        {"@name", "Rope, Kit, Lamp, Oar"},
        {"\"\"", ""},
        {"@Bright", "Lamp"},
        {"@cost +", ""},   // failing to evaluate leaves the item out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(gear.matches(c.filter), c.names);
    }
    EXPECT_TRUE(seam.messages().empty());
}

TEST(ItemSearchWalk, StopsWhenTheVisitorSaysSoAndPutsTheOuterLookupItemBack)
{
    Gear gear;
    // Returns false on its second item, which asks the walk to stop there.
    struct FirstTwo : ItemVisitor {
        bool visit(Item* item) override
        {
            seen.push_back(item);
            return seen.size() < 2;
        }
        std::vector<Item*> seen;
    } firstTwo;
    // An outer lookup is in progress with Oar as its current item. The walk makes other items
    // current while it evaluates its filter, so it must restore Oar before it returns.
    pushItemLookup(gear.ts.sheet(), gear.ts.symbols());
    setLookupItem(gear.oar, nullptr);
    ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "", "@cost < 4");
    EXPECT_FALSE(search.visitMatches(gear.ts.symbols(), firstTwo, gear.list->items));
    // Lamp costs 2 and would pass as well. The stop comes at Kit, inside Packs, so it has to end
    // the sublist's walk and the outer one together.
    EXPECT_EQ(firstTwo.seen, (std::vector<Item*>{gear.rope, gear.kit}));
    EXPECT_EQ(currentLookupItem(), gear.oar);
    // Closes the push above, after the current item has been checked.
    popItemLookup();
}

TEST(ItemSearchWalk, DisplayTextsAreHandedOverLineByLine)
{
    struct Case {
        const char* notes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"plain", {"plain"}},
        {"a\r\nb\r\nc", {"a", "b", "c"}},
        {"end\r\n", {"end", ""}},
        {"\r\nfirst\r\nsecond", {"\r\nfirst", "second"}},   // a break at the very start stays
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        Gear gear;
        setText(gear.rope->notes, c.notes);
        // Only the rope costs 1, so its notes are the single text that gets split.
        ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "", "@cost = 1");
        LineCollector lines;
        search.collectTexts(gear.ts.symbols(), lines, gear.list->items, "@notes");
        EXPECT_EQ(lines.lines, c.lines);
    }
    // Every passing item gives its lines in order; a display that fails gives none.
    Gear gear;
    DialogSeam seam;
    ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "", "@cost > 1");
    LineCollector lines;
    search.collectTexts(gear.ts.symbols(), lines, gear.list->items, "@name");
    EXPECT_EQ(lines.lines, (std::vector<std::string>{"Kit", "Lamp", "Oar"}));
    // The collector only appends, so the names from the first run must go before a failing display
    // can be seen to add nothing.
    lines.lines.clear();
    search.collectTexts(gear.ts.symbols(), lines, gear.list->items, "@name +");
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_TRUE(seam.messages().empty());
}

TEST(ItemSearchDialog, OffersThePassingItemsAndHandsOutTheChosenOne)
{
    Gear gear;
    DialogSeam seam;
    // The script is set up before choose(), because that call does not return until the dialog has
    // ended.
    seam.expect("ItemSearch")
        .inspect([&](HWND dialog) {
            char caption[64] = "";
            GetWindowTextA(dialog, caption, sizeof caption);
            EXPECT_STREQ(caption, "Pick some gear");
            ASSERT_EQ(rowCount(dialog), 3);
            EXPECT_EQ(rowData(dialog, 0), gear.kit);
            EXPECT_EQ(rowData(dialog, 2), gear.oar);
            // The first row is already selected when the dialog opens, which is why OK is enabled
            // at once.
            EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_ITEMSEARCH_LIST, LB_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(okEnabled(dialog));
        })
        .selectList(IDC_ITEMSEARCH_LIST, 2)
        .press(IDOK);
    ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "Pick some gear", "@cost > 1");
    Item* chosen = nullptr;
    EXPECT_EQ(search.choose(&chosen), IDOK);
    // The rows are Kit, Lamp and Oar, so selecting row 2 means Oar.
    EXPECT_EQ(chosen, gear.oar);
    // The rows the items record belong to their list window, not to this dialog.
    EXPECT_EQ(gear.oar->row, -1);
    EXPECT_EQ(gear.oar->listBox, nullptr);

    seam.expect("ItemSearch").selectList(IDC_ITEMSEARCH_LIST, 1).press(IDCANCEL);
    ItemSearchDlg again(nullptr, gear.ts.sheet(), gear.list, "Pick", "");
    // With an empty filter row 1 is Kit. Cancelling must still leave the caller's pointer at the
    // rope it held before.
    chosen = gear.rope;
    EXPECT_EQ(again.choose(&chosen), IDCANCEL);
    EXPECT_EQ(chosen, gear.rope);
}

TEST(ItemSearchDialog, TypingSelectsByNameAndADoubleClickChooses)
{
    Gear gear;
    DialogSeam seam;
    seam.expect("ItemSearch").inspect([&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_ITEMSEARCH_LIST);
        // Typing ignores case: 'l' finds "Lamp".
        SendMessageA(list, WM_CHAR, 'l', 0);
        EXPECT_EQ(rowData(dialog, (int)SendMessageA(list, LB_GETCURSEL, 0, 0)), gear.lamp);
        SendMessageA(list, WM_CHAR, 'o', 0);   // "lo" matches nothing: starts again at "o"
        EXPECT_EQ(rowData(dialog, (int)SendMessageA(list, LB_GETCURSEL, 0, 0)), gear.oar);
        // Sends the notice a list box gives its parent on a double click. It ends the dialog with
        // OK, so the script needs no button press.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ITEMSEARCH_LIST, LBN_DBLCLK), (LPARAM)list);
    });
    ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "Pick", "");
    Item* chosen = nullptr;
    EXPECT_EQ(search.choose(&chosen), IDOK);
    EXPECT_EQ(chosen, gear.oar);
}

TEST(ItemSearchDialog, AFilterThatExcludesEveryItemLeavesOnlyCancel)
{
    Gear gear;
    DialogSeam seam;
    seam.expect("ItemSearch")
        .inspect([](HWND dialog) {
            EXPECT_EQ(rowCount(dialog), 0);
            EXPECT_FALSE(okEnabled(dialog));
            // Enter still sends OK, which ends nothing without a row.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(IsWindow(dialog));
        })
        .press(IDCANCEL);
    // The dearest item costs 5, so nothing passes this filter.
    ItemSearchDlg search(nullptr, gear.ts.sheet(), gear.list, "Pick", "@cost > 100");
    Item* chosen = nullptr;
    EXPECT_EQ(search.choose(&chosen), IDCANCEL);
    EXPECT_EQ(chosen, nullptr);
}
