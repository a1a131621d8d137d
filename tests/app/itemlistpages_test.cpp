// The Categories, Adjustments and Automatic Items pages of the item property sheet in
// the running program: their texts shown as rows and written back, entries typed,
// moved, deleted and exchanged with the clipboard, and the refusals that keep the user
// on the page.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <memory>

#include "listeditingfixture.h"
#include "windows/editors/textlistpage.h"

using namespace listediting;

namespace {

constexpr int kAdjustmentsTab = 5;
constexpr int kCategoriesTab = 7;
constexpr int kAutoItemsTab = 8;

// A property sheet holds its pages as child dialogs, so a control has to be looked up in the page
// and not in the sheet's own window. The page is asked for anew on each call because selecting
// another tab changes it.
HWND currentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

Names pageRows(HWND sheet)
{
    HWND list = GetDlgItem(currentPage(sheet), IDC_TEXTLIST_LIST);
    Names rows;
    for (int i = 0, n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so the entries used here must stay below 300
        // characters.
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// Gives LB_ERR, which is -1, when no row is selected; the test that empties the list relies on
// that number.
int pageSelection(HWND sheet)
{
    return (int)SendDlgItemMessageA(currentPage(sheet), IDC_TEXTLIST_LIST, LB_GETCURSEL, 0, 0);
}

bool enabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(currentPage(sheet), id)); }

// A test first sets the property's text, then scripts the dialogs, then opens the sheet and
// finally reads the stored text. Bartering is looked up by name at each step, because an OK with
// changes puts a new Item in the old one's place and a kept pointer would dangle.
class ItemListPages : public ListEditing {
protected:
    // Bartering, the last row of Skills, with the text property set.
    Item* bartering() { return findNamed(sheet->lists[kSkills].items, "Bartering"); }
    // The member pointer lets one helper serve cat, adj and autoItems. The old string is released
    // with free and the new one made with strdup, so allocation and release match; a null text
    // leaves the property null.
    void setText(char* Item::*property, const char* text)
    {
        Item* item = bartering();
        free(item->*property);
        item->*property = text ? strdup(text) : nullptr;
    }
    void openSheet()
    {
        // Row 7 counts the three children of the open Crafts sublist: Archery 0, Boating 1, Crafts
        // 2, its children 3 to 5, The Bargaining 6, Bartering 7.
        setListCurrent(rows(listWindow(sheet, kSkills)), 7);
        command(listWindow(sheet, kSkills), IDM_EDIT_PROPERTIES);
    }
    // The marker keeps a null property, or a missing item, apart from an empty text, and avoids
    // building a std::string from a null pointer.
    std::string stored(char* Item::*property)
    {
        Item* item = bartering();
        return item && item->*property ? item->*property : "<none>";
    }
};

TEST(EntryText, SplitAndJoinKeepEveryEntryAsItself)
{
    struct Case {
        const char* text;
        Names entries;
        const char* joined;   // the entries written back
    };
    // Without the C++ escapes the second text is x\;y;z: the backslash makes the first ';' part of
    // the entry, so two entries result and not three. In C:\dir the backslash precedes neither ';'
    // nor another backslash and stands for itself.
    const Case cases[] = {
        {"a;;b", {"a", "", "b"}, "a;b"},
        {"x\\;y;z", {"x;y", "z"}, "x\\;y;z"},
        {"a!b", {"a!b"}, "a!b"},
        // A backslash ending an entry is doubled, so it cannot swallow the ';' after it.
        {"C:\\d\\\\;x", {"C:\\d\\", "x"}, "C:\\d\\\\;x"},
        {"C:\\dir", {"C:\\dir"}, "C:\\dir"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitEntryText(c.text), c.entries);
        EXPECT_EQ(joinEntryText(c.entries), c.joined);
        // The comparison is with the split of the joined text and not with the entries, since
        // joining drops empty ones: a;;b gives three entries, but a;b reads back as two.
        EXPECT_EQ(splitEntryText(joinEntryText(c.entries).c_str()), splitEntryText(c.joined));
    }
    // A property without text is a null pointer and has to read as no entries.
    EXPECT_TRUE(splitEntryText(nullptr).empty());
}

TEST_F(ItemListPages, CategoriesShowEveryEntryAndStoreThemWithoutEmptyOnes)
{
    setText(&Item::cat, "a;;b");
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Bartering")
        .selectTab(kCategoriesTab)
        .inspect([](HWND dlg) {
            // The empty entry between the two semicolons is shown as a row of its own; it is
            // dropped later, when the changed list is stored.
            EXPECT_EQ(pageRows(dlg), (Names{"a", "", "b"}));
            EXPECT_EQ(pageSelection(dlg), 0);
        })
        .setText(IDC_TEXTLIST_EDIT, "x;y")
        .press(IDC_TEXTLIST_ADD)
        .setText(IDC_TEXTLIST_EDIT, "C:\\d\\")
        .press(IDC_TEXTLIST_ADD)
        .inspect([](HWND dlg) {
            // Add inserts below the selected row and selects the new one. With row 0 selected, x;y
            // goes to row 1 and the path to row 2, both ahead of the empty entry.
            EXPECT_EQ(pageRows(dlg), (Names{"a", "x;y", "C:\\d\\", "", "b"}));
        })
        .press(IDOK);
    openSheet();
    // Checks inside the inspect lambdas run only if the dialog appears, so a script left over has
    // to fail the test here.
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(stored(&Item::cat), "a;x\\;y;C:\\d\\\\;b");
    EXPECT_TRUE(modified());

    // A second sheet reads the stored text back, which shows that the escapes are undone and that
    // four entries are left of the five.
    DialogSeam again;
    again.expectPropertySheet("")
        .selectTab(kCategoriesTab)
        .inspect([](HWND dlg) {
            EXPECT_EQ(pageRows(dlg), (Names{"a", "x;y", "C:\\d\\", "b"}));
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(again.pending(), 0u);
}

TEST_F(ItemListPages, ClearUpAndDownKeepASensibleSelection)
{
    setText(&Item::cat, "a;b;c");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kCategoriesTab)
        .inspect([](HWND dlg) {
            // The sheet opens with row 0 selected, which has nothing above it to change places
            // with.
            EXPECT_FALSE(enabled(dlg, IDC_TEXTLIST_UP));
            EXPECT_TRUE(enabled(dlg, IDC_TEXTLIST_DOWN));
        })
        .press(IDC_TEXTLIST_DOWN)
        .inspect([](HWND dlg) {
            // The selection follows the moved entry: a goes from row 0 to row 1 and stays
            // selected.
            EXPECT_EQ(pageRows(dlg), (Names{"b", "a", "c"}));
            EXPECT_EQ(pageSelection(dlg), 1);
        })
        .selectList(IDC_TEXTLIST_LIST, 2)
        .inspect([](HWND dlg) {
            char text[32] = "";
            GetDlgItemTextA(currentPage(dlg), IDC_TEXTLIST_EDIT, text, sizeof text);
            // Selecting a row copies its text to the edit field, and the last row cannot move
            // down.
            EXPECT_STREQ(text, "c");
            EXPECT_FALSE(enabled(dlg, IDC_TEXTLIST_DOWN));
        })
        .press(IDC_TEXTLIST_UP)
        .inspect([](HWND dlg) {
            // Up on row 2 swaps c with the a above it. Row 2 is then a, the entry that the next
            // Clear removes; the selection falls back to row 1, now the last, so Change turns c
            // into z.
            EXPECT_EQ(pageRows(dlg), (Names{"b", "c", "a"}));
        })
        .selectList(IDC_TEXTLIST_LIST, 2)
        .press(IDC_TEXTLIST_CLEAR)
        .inspect([](HWND dlg) { EXPECT_EQ(pageSelection(dlg), 1); })
        .setText(IDC_TEXTLIST_EDIT, "z")
        .press(IDC_TEXTLIST_CHANGE)
        .press(IDC_TEXTLIST_CLEAR)
        .press(IDC_TEXTLIST_CLEAR)
        .inspect([](HWND dlg) {
            // The two further Clears removed z and then b. With no row left the selection is -1
            // and Clear is disabled, yet Add must still work without a selected row to insert
            // below.
            EXPECT_TRUE(pageRows(dlg).empty());
            EXPECT_EQ(pageSelection(dlg), -1);
            EXPECT_FALSE(enabled(dlg, IDC_TEXTLIST_CLEAR));
        })
        .setText(IDC_TEXTLIST_EDIT, "w")
        .press(IDC_TEXTLIST_ADD)
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(stored(&Item::cat), "w");
}

TEST_F(ItemListPages, ClipboardEntriesTravelAsPlainText)
{
    // The clipboard belongs to the whole desktop session, so the lock is taken before the sheet
    // opens and held to the end of the test.
    ClipboardLock lock;
    setText(&Item::cat, "a;b");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kCategoriesTab)
        .selectList(IDC_TEXTLIST_LIST, 1)
        .press(IDC_TEXTLIST_CUT)
        .inspect([](HWND dlg) {
            EXPECT_EQ(pageRows(dlg), (Names{"a"}));
            // A failed ASSERT leaves just this lambda, which is enough to skip the clipboard calls
            // that need it open.
            ASSERT_TRUE(OpenClipboard(dlg));
            HANDLE data = GetClipboardData(CF_TEXT);
            // If Cut left no text, the comparison fails against an empty string and no null handle
            // is locked.
            EXPECT_STREQ(data ? (const char*)GlobalLock(data) : "", "b");
            if (data)
                GlobalUnlock(data);
            // A text of several lines with a ';' from another program.
            EmptyClipboard();
            // SetClipboardData wants movable global memory. The text takes 7 of the 16 bytes: six
            // characters, the line break counting as two, and the terminator.
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
            strcpy((char*)GlobalLock(memory), "p;q\r\nr");
            GlobalUnlock(memory);
            // On success the system owns the block, so it is unlocked beforehand and not freed
            // here.
            SetClipboardData(CF_TEXT, memory);
            CloseClipboard();
        })
        .selectList(IDC_TEXTLIST_LIST, 0)
        .press(IDC_TEXTLIST_PASTE)
        .inspect([](HWND dlg) {
            // The pasted text becomes a single row, split neither at its ';' nor at its line
            // break.
            EXPECT_EQ(pageRows(dlg), (Names{"a", "p;q\r\nr"}));
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    // The ';' is escaped on storing while the line break goes in as it is.
    EXPECT_EQ(stored(&Item::cat), "a;p\\;q\r\nr");
}

TEST_F(ItemListPages, AdjustmentsShowTheReverseMarkerAndRoundTrip)
{
    struct Case {
        const char* text;
        Names rows;
    };
    // The '!' separates entries as ';' does, but also gets a row of its own: a;b!c;d shows five
    // rows for four entries.
    const Case cases[] = {
        {"a;b!c;d", {"a", "b", "--REVERSE--", "c", "d"}},
        {"a;;b", {"a", "", "b"}},
        {"x!y", {"x", "--REVERSE--", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setText(&Item::adj, c.text);
        // Taken after setText, which changes the string but not the Item, so the pointer can be
        // compared once the sheet has closed.
        Item* before = bartering();
        DialogSeam seam;
        seam.expectPropertySheet("")
            .selectTab(kAdjustmentsTab)
            .inspect([&](HWND dlg) { EXPECT_EQ(pageRows(dlg), c.rows); })
            .selectTab(kCategoriesTab)
            .press(IDOK);
        openSheet();
        EXPECT_EQ(seam.pending(), 0u);
        // Even a;;b comes back with its empty entry, unlike a category list that was changed.
        EXPECT_EQ(stored(&Item::adj), c.text);
        // Written back unchanged, so the item is the same one.
        EXPECT_EQ(bartering(), before);
    }
    // Checked after the loop, this covers all three cases, as nothing in between resets the
    // modified state.
    EXPECT_FALSE(modified());
}

TEST_F(ItemListPages, AMismatchedReverseKeepsTheUserOnThePage)
{
    // Two entries stand before the '!' and one after it, so the counts differ until one is
    // cleared.
    setText(&Item::adj, "Archery+1;Boating+1!Archery-1");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kAdjustmentsTab)
        .press(IDOK)
        .inspect([](HWND dlg) {
            // The first OK must neither close the sheet nor leave the page.
            EXPECT_TRUE(IsWindow(dlg));
            EXPECT_EQ(PropSheet_HwndToIndex(dlg, currentPage(dlg)), kAdjustmentsTab);
        })
        .selectTab(kCategoriesTab)
        .inspect([](HWND dlg) { EXPECT_EQ(PropSheet_HwndToIndex(dlg, currentPage(dlg)), kAdjustmentsTab); })
        .selectList(IDC_TEXTLIST_LIST, 0)
        .press(IDC_TEXTLIST_CLEAR)
        .press(IDOK);
    // One box answers the refused OK and one the refused change of tab. The last OK brings none,
    // because clearing Archery+1 leaves one entry on either side.
    seam.expectMessage("The number of entries before the --REVERSE-- must be equal").press(IDOK);
    seam.expectMessage("The number of entries before the --REVERSE-- must be equal").press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages()[0].title, "Mismatched Reverse");
    EXPECT_EQ(stored(&Item::adj), "Boating+1!Archery-1");
}

TEST_F(ItemListPages, ReverseAndTypedEntriesThatWouldSplitAreRefused)
{
    setText(&Item::adj, nullptr);
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kAdjustmentsTab)
        .inspect([](HWND dlg) { EXPECT_FALSE(enabled(dlg, IDC_TEXTLIST_REVERSE)); })
        .setText(IDC_TEXTLIST_EDIT, "p;q")
        .press(IDC_TEXTLIST_ADD)
        .setText(IDC_TEXTLIST_EDIT, "p!q")
        .press(IDC_TEXTLIST_ADD)
        .inspect([](HWND dlg) { EXPECT_TRUE(pageRows(dlg).empty()); })
        .setText(IDC_TEXTLIST_EDIT, "St+1")
        .press(IDC_TEXTLIST_ADD)
        .press(IDC_TEXTLIST_REVERSE)
        .press(IDC_TEXTLIST_REVERSE)
        .setText(IDC_TEXTLIST_EDIT, "St-1")
        .press(IDC_TEXTLIST_ADD)
        .inspect([](HWND dlg) {
            // St-1 lands below the marker, so Reverse leaves the marker selected and the refused
            // second press does not change that.
            EXPECT_EQ(pageRows(dlg), (Names{"St+1", "--REVERSE--", "St-1"}));
        })
        .press(IDOK);
    // The boxes are listed in the order of the presses that cause them: p;q, p!q and the second
    // Reverse. Categories accept a ';' and escape it, while adjustments refuse it.
    seam.expectMessage("The characters ; and ! are not allowed in adjustment entries.").press(IDOK);
    seam.expectMessage("The characters ; and ! are not allowed in adjustment entries.").press(IDOK);
    seam.expectMessage("There is already a --REVERSE-- entry present.").press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(stored(&Item::adj), "St+1!St-1");
}

TEST_F(ItemListPages, AutomaticItemsAreWrittenWithTheDirectiveEditor)
{
    setText(&Item::autoItems, "?if:level>2;Rope");
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kAutoItemsTab)
        .inspect([](HWND dlg) {
            EXPECT_EQ(pageRows(dlg), (Names{"?if:level>2", "Rope"}));
            EXPECT_TRUE(enabled(dlg, IDC_TEXTLIST_ADD));
        })
        .press(IDC_TEXTLIST_ADD)
        .selectList(IDC_TEXTLIST_LIST, 1)
        .press(IDC_TEXTLIST_CHANGE)
        .press(IDOK);
    // Add opens the editor on an empty item reference.
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            // The row is read through the list's own selection, so the check also covers that the
            // editor starts with the item row selected.
            HWND rowsList = GetDlgItem(dlg, IDC_AUTOITEM_ROWS);
            char row[64] = "";
            SendMessageA(rowsList, LB_GETTEXT, SendMessageA(rowsList, LB_GETCURSEL, 0, 0), (LPARAM)row);
            EXPECT_STREQ(row, "<item>");
            EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dlg, IDC_AUTOITEM_NAME)), 0);
        })
        .setText(IDC_AUTOITEM_COMBO, "Weapons")
        .setText(IDC_AUTOITEM_NAME, "Sword")
        .setText(IDC_AUTOITEM_ADDAS, "Blade")
        .setText(IDC_AUTOITEM_VALUE, "3")
        .press(IDOK);
    // Change opens the editor on the entry just added. Finding Weapons and Blade in their fields
    // shows that its text was taken apart again.
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            char text[64] = "";
            GetDlgItemTextA(dlg, IDC_AUTOITEM_COMBO, text, sizeof text);
            EXPECT_STREQ(text, "Weapons");
            GetDlgItemTextA(dlg, IDC_AUTOITEM_ADDAS, text, sizeof text);
            EXPECT_STREQ(text, "Blade");
        })
        .setText(IDC_AUTOITEM_VALUE, "4")
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    // The parts are written as category, ':', item, the added-as name in brackets, '=' and the
    // value, here the 4 that replaced 3. The entry follows the directive because row 0 was
    // selected when Add was pressed.
    EXPECT_EQ(stored(&Item::autoItems), "?if:level>2;Weapons:Sword[Blade]=4;Rope");
}

}   // namespace

namespace {

// The same with the sample data sheet loaded, whose items can be chosen.
class ItemListPagesWithData : public ItemListPages {
protected:
    void SetUp() override
    {
        // The setting has to be in place before the base SetUp runs, and so does the script below,
        // since the message box appears during that call.
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        DialogSeam seam;   // the fixture's sheet is older than the game system
        seam.expectMessage("The level of the character sheet").press(IDOK);
        ItemListPages::SetUp();
    }
    void TearDown() override
    {
        ItemListPages::TearDown();
        // The setting would outlast the fixture, so it is emptied once the base has finished with
        // it.
        writeSetting("Data Sheets", "datasheet0", "");
    }
};

// Select adds an item of the game system by its name, as an automatic item of this one.
TEST_F(ItemListPagesWithData, SelectAddsAChosenItemByName)
{
    // Select offers the categories of the game system, so without them the dialogs scripted below
    // would have nothing to show.
    ASSERT_NE(sheet->gameSystem, nullptr);
    ASSERT_NE(sheet->gameSystem->categories, nullptr);
    setText(&Item::autoItems, nullptr);
    // The lambdas are written before the name is known. They share this string: the SelectItem
    // script fills it, and the sheet's later inspect reads it once Select has returned.
    auto chosen = std::make_shared<std::string>();
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kAutoItemsTab)
        .press(IDC_TEXTLIST_SELECT)
        .inspect([chosen](HWND dlg) { EXPECT_EQ(pageRows(dlg), (Names{*chosen})); })
        .press(IDOK);
    seam.expect("SelectCategory").selectList(IDC_SELCAT_LIST, 0).press(IDOK);
    seam.expect("SelectItem")
        .inspect([chosen](HWND dlg) {
            HWND rowsList = GetDlgItem(dlg, IDC_SELITEM_LIST);
            for (int row = 0, n = (int)SendMessageA(rowsList, LB_GETCOUNT, 0, 0); row < n; ++row) {
                auto* item = reinterpret_cast<Item*>(SendMessageA(rowsList, LB_GETITEMDATA, row, 0));
                // Takes the first row that carries an item which is no sublist, has a name and
                // lacks ITEM2_SEE.
                if (item && item->kind != ITEM_SUBLIST && item->name && !(item->flags2 & ITEM2_SEE)) {
                    *chosen = item->name;
                    // LB_SETCURSEL sends the dialog no selection notice, so the choice counts as
                    // the list's state when OK is pressed.
                    SendMessageA(rowsList, LB_SETCURSEL, row, 0);
                    break;
                }
            }
            // Without this check a list with no suitable row would go on with an empty name.
            ASSERT_FALSE(chosen->empty());
        })
        .press(IDOK);
    openSheet();
    EXPECT_EQ(seam.pending(), 0u);
    // The entry is the bare name, with no category before it and no value after it.
    EXPECT_EQ(stored(&Item::autoItems), *chosen);
}

}   // namespace
