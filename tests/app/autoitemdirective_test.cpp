// The automatic-item directive editor: each kind of entry read into its panel and
// written back from it, the row a text opens on, and the checks that keep the dialog
// open.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "support/dialogseam.h"
#include "windows/editors/autoitemdialog.h"

namespace {

std::string selectedRow(HWND dlg)
{
    HWND rows = GetDlgItem(dlg, IDC_AUTOITEM_ROWS);
    // LB_GETTEXT takes no buffer size, so row names must stay below 64 characters. With no row
    // selected the result is the empty string.
    char text[64] = "";
    int row = (int)SendMessageA(rows, LB_GETCURSEL, 0, 0);
    if (row >= 0)
        SendMessageA(rows, LB_GETTEXT, row, (LPARAM)text);
    return text;
}

std::string field(HWND dlg, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// Chooses the row of that name as a click would.
std::function<void(HWND)> chooseRow(const char* name)
{
    // The step runs later, while the dialog is open, and captures only the pointer, so the name
    // must live until then; string literals do.
    return [name](HWND dlg) {
        HWND rows = GetDlgItem(dlg, IDC_AUTOITEM_ROWS);
        // Searches from the top for the whole text, so "Default Item" does not stop at "Default
        // Item Value".
        int row = (int)SendMessageA(rows, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
        ASSERT_GE(row, 0) << name;
        // LB_SETCURSEL sends no notification of its own, so the dialog learns of the new row only
        // through the LBN_SELCHANGE sent next.
        SendMessageA(rows, LB_SETCURSEL, row, 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_AUTOITEM_ROWS, LBN_SELCHANGE), (LPARAM)rows);
    };
}

// Opens each text and presses OK without editing, so reading and writing must be exact inverses.
// The one text that changes is "?SETVAL", whose keyword comes back in lower case. An unknown
// directive such as "?foo:bar" falls to the generic row and is kept as it stands, and a "?choose"
// without a count keeps its first entry "a\,b" as an entry.
TEST(AutoItemEditor, EveryKindOfEntryOpensOnItsRowAndIsWrittenBackTheSame)
{
    struct Case {
        const char* text;
        const char* row;
        const char* written;   // null: the text itself
    };
    const Case cases[] = {
        {"Weapons:Sword[Blade]=3", "<item>", nullptr},
        {"Rope", "<item>", nullptr},
        {"?SETVAL:Pick one,v,a,b", "Set Value", "?setval:Pick one,v,a,b"},
        {"?set:Main:Str=12", "Set Dialog Value", nullptr},
        {"?setopt:Edge=Pick,Keen,Dull", "Set Option Value", nullptr},
        {"?seloptval:Edge=Pick,Keen", "Select Option Value", nullptr},
        {"?foo:bar", "<Generic Directive>", nullptr},
        {"?addopt:Edge[Keen]", "Add Auto Option", nullptr},
        {"?opt:Edge=2", "Option", nullptr},
        {"?choose:Pick,0-3,a,b,c", "Choose Items", nullptr},
        {"?uchoose:Pick,a,b", "Choose Unique Items", nullptr},
        {"?choose:Pick,2,a=1,b", "Choose Items", nullptr},
        {"?choose:Pick,a\\,b,c", "Choose Items", nullptr},
        {"?if:level>2", "If", nullptr},
        {"?elseif:level>3", "Else If", nullptr},
        {"?else", "Else", nullptr},
        {"?defitem:Rope", "Default Item", nullptr},
        {"?defitemval:2", "Default Item Value", nullptr},
        {"?rand", "Random Sublist Selection", nullptr},
        {"?randsel:Pick,1,a", "Random Item Selection", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        seam.expect("AutoItem").inspect([&](HWND dlg) { EXPECT_EQ(selectedRow(dlg), c.row); }).press(IDOK);
        std::string text = c.text;
        EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, text), IDOK);
        EXPECT_EQ(text, c.written ? c.written : c.text);
        // Nothing left pending proves that the dialog really opened; otherwise an untouched text
        // would pass the comparison above.
        EXPECT_EQ(seam.pending(), 0u);
    }
}

// The three expectations are met in the order in which the loop at the end opens its texts, so the
// two sequences must be kept in step.
TEST(AutoItemEditor, PanelsShowTheEntryInTheirFields)
{
    DialogSeam seam;
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_COMBO), "Weapons");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_NAME), "Sword");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_ADDAS), "Blade");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_VALUE), "3");
        })
        .press(IDCANCEL);
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            // From "?choose:Pick,2-5,a\,b=1,*c": the range splits into 2 and 5, and the remaining
            // two entries fill the list.
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_TITLE), "Pick");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_COUNT), "2");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_TO), "5");
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_AUTOITEM_LIST, LB_GETCOUNT, 0, 0), 2);
            // The first entry is shown split at its '='; a "\," is a comma of the entry.
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_NAME), "a,b");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_VALUE), "1");
        })
        .press(IDCANCEL);
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_NAME), "Edge");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_ADDAS), "Keen");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_VALUE), "");
        })
        .press(IDCANCEL);
    // Cancel must leave the caller's string as it was, although the dialog has already taken it
    // apart into fields.
    for (const char* text : {"Weapons:Sword[Blade]=3", "?choose:Pick,2-5,a\\,b=1,*c", "?addopt:Edge[Keen]"}) {
        std::string entry = text;
        EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, entry), IDCANCEL);
        EXPECT_EQ(entry, text);
    }
    EXPECT_EQ(seam.pending(), 0u);
}

// Each case presses OK once, gets one message and finds the dialog still open. Some texts are
// refused as they stand; the others open with valid fields, and the edit spoils one before OK.
TEST(AutoItemEditor, FieldsThatCannotBeWrittenKeepTheDialogOpen)
{
    struct Case {
        const char* text;
        std::function<void(DialogExpectation&)> edit;
        const char* message;
    };
    auto none = [](DialogExpectation&) {};
    // The count checks differ by form: with three entries, 2-5 fails on its maximum and 4 on its
    // only count, each with its own wording. A lone 0 is refused, and so is 3-2, whose ends are
    // reversed.
    const Case cases[] = {
        {"", none, "The item name must have a value."},
        {"?x", none, "Generic automatic item directives must start with ? and be longer than two characters."},
        {"?choose:Pick,2-5,a,b,c", none,
         "There must be at least as many items available as the minimum (2) and maximum (5) item counts."},
        {"?choose:Pick,4,a,b,c", none, "There must be at least as many items available as the minimum (4) item count."},
        {"?choose:Pick,0,a", none, "Count must be blank or greater than zero"},
        {"?choose:Pick,3-2,a,b,c", none, "The from count must not be greater than the to count."},
        {"?choose:Pick,1,a", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_COUNT, "x"); },
         "Count must be blank or greater than zero"},
        {"?choose:Pick,1,a", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_TITLE, ""); },
         "Title must be present in ?choose."},
        {"?opt:Edge", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_NAME, "Ed=ge"); },
         "Option name may not contain the '=', '[' or ']' characters."},
        {"?set:Main:Str=1", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_NAME, ""); },
         "The dialog, field and value must be set."},
        {"?setval:Pick,v", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_VALUE, "9lives"); },
         "The variable name may contain only letters"},
        {"?if:x", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_VALUE, ""); }, "If requires a value."},
        {"Sword", [](DialogExpectation& e) { e.setText(IDC_AUTOITEM_ADDAS, "a]b"); },
         "The characters [, ] and = may not be present in the automatic item name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        DialogExpectation& dialog = seam.expect("AutoItem");
        c.edit(dialog);
        // The message box comes up while OK is being handled, so the window check runs after it
        // has been answered. The final Cancel is needed because a refused OK leaves the modal
        // dialog running.
        dialog.press(IDOK).inspect([](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)); }).press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        std::string text = c.text;
        EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, text), IDCANCEL);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(seam.pending(), 0u);
        // Stops the test before the index below would read an empty list.
        ASSERT_FALSE(seam.messages().empty());
        EXPECT_EQ(seam.messages()[0].title, "Automatic Item Error");
    }
}

// The first text has three entries for a maximum of 5, which is refused for plain entries but
// passes here because "*c" may stand for several. The second has exactly as many entries as its
// maximum, and shows that 0 is allowed as the lower end of a range.
TEST(AutoItemEditor, ACountRangeIsAcceptedWhenAnEntryMayStandForMany)
{
    for (const char* text : {"?choose:Pick,2-5,a,b,*c", "?choose:Pick,0-3,a,b,c"}) {
        SCOPED_TRACE(text);
        DialogSeam seam;
        seam.expect("AutoItem").press(IDOK);
        std::string entry = text;
        EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, entry), IDOK);
        EXPECT_EQ(entry, text);
    }
}

// The list goes from Rope to Rope, Lamp; the refused names leave it alone. Change then turns Lamp,
// the entry added last, into Oil, and Up moves it ahead of Rope, so two entries remain. The count
// is never filled in, so none is written after the title.
TEST(AutoItemEditor, ListEntriesAreAddedChangedAndMovedWithTheirChecks)
{
    DialogSeam seam;
    seam.expect("AutoItem")
        .inspect(chooseRow("Choose Items"))
        .setText(IDC_AUTOITEM_TITLE, "Pick")
        .setText(IDC_AUTOITEM_NAME, "Rope")
        .setText(IDC_AUTOITEM_VALUE, "a,b")
        .press(IDC_AUTOITEM_ADD)
        .setText(IDC_AUTOITEM_NAME, "Lamp")
        .setText(IDC_AUTOITEM_VALUE, "")
        .press(IDC_AUTOITEM_ADD)
        .setText(IDC_AUTOITEM_NAME, "Bad=name")
        .press(IDC_AUTOITEM_ADD)
        .press(IDC_AUTOITEM_CHANGE)
        .setText(IDC_AUTOITEM_NAME, "Oil;")
        .press(IDC_AUTOITEM_ADD)
        .setText(IDC_AUTOITEM_NAME, "Oil")
        .press(IDC_AUTOITEM_CHANGE)
        .press(IDC_AUTOITEM_UP)
        .inspect([](HWND dlg) { EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_AUTOITEM_LIST, LB_GETCOUNT, 0, 0), 2); })
        .press(IDOK);
    // One message for each refused press: Add and Change with "Bad=name", then Add with "Oil;".
    seam.expectMessage("The characters = and ; are not allowed in an item name.").press(IDOK);
    seam.expectMessage("The characters = and ; are not allowed in an item name.").press(IDOK);
    seam.expectMessage("The characters = and ; are not allowed in an item name.").press(IDOK);
    std::string text;
    EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, text), IDOK);
    EXPECT_EQ(seam.pending(), 0u);
    // The value's comma is escaped so that it reads back as part of the entry.
    EXPECT_EQ(text, "?choose:Pick,Oil,Rope=a\\,b");
}

// The If and Else If panels both use the IDC_AUTOITEM_VALUE field, so the old "level>2" would show
// up here if it were carried over to the new row.
TEST(AutoItemEditor, ChoosingAnotherRowStartsFromEmptyFields)
{
    DialogSeam seam;
    seam.expect("AutoItem")
        .inspect(chooseRow("Else If"))
        .inspect([](HWND dlg) {
            EXPECT_EQ(selectedRow(dlg), "Else If");
            EXPECT_EQ(field(dlg, IDC_AUTOITEM_VALUE), "");
        })
        .setText(IDC_AUTOITEM_VALUE, "level>4")
        .press(IDOK);
    std::string text = "?if:level>2";
    EXPECT_EQ(runAutoItemDialog(nullptr, nullptr, text), IDOK);
    EXPECT_EQ(text, "?elseif:level>4");
}

// The list sorts its rows; these orders decide which row a text opens on.
TEST(AutoItemEditor, RowsAreSortedWithTheGenericRowLast)
{
    DialogSeam seam;
    seam.expect("AutoItem")
        .inspect([](HWND dlg) {
            HWND rows = GetDlgItem(dlg, IDC_AUTOITEM_ROWS);
            int count = (int)SendMessageA(rows, LB_GETCOUNT, 0, 0);
            // The total covers every row, so adding or removing a kind of directive means changing
            // this number.
            EXPECT_EQ(count, 46);
            auto at = [&](const char* name) {
                return (int)SendMessageA(rows, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
            };
            // Text order would put "<" ahead of the letters, so the last place does not come from
            // sorting alone.
            EXPECT_EQ(at("<Generic Directive>"), count - 1);
            EXPECT_LT(at("Default Item"), at("Default Item Value"));
            EXPECT_LT(at("Set Dialog Value"), at("Set Option Value"));
            EXPECT_LT(at("Set Option Value"), at("Set Value"));
        })
        .press(IDCANCEL);
    std::string text;
    runAutoItemDialog(nullptr, nullptr, text);
}

}   // namespace
