// Edit Properties in a list window of the running program: the item property sheet
// answered through the seam, its pages edited, OK, Cancel and refused input; the
// edited item put back in its place, sublists keeping their children.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>

#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "listeditingfixture.h"
#include "model/itemcopy.h"
#include "windows/editors/itempropertysheet.h"

using namespace listediting;

namespace {

// Tabs of the sheet in their order.
constexpr int kBasicTab = 0;
constexpr int kFlagsTab = 1;
constexpr int kSublistTab = 2;
constexpr int kExpressionsTab = 3;
// The indexes between 4 and 9 include the list pages: Adjustments is 5, Categories 7 and Automatic
// Items 8.
constexpr int kAutomationTab = 9;

// Texts longer than 255 characters are cut to fit the buffer with its terminator, and a missing
// control reads as an empty string.
std::string dlgText(HWND page, int id)
{
    char text[256] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// The sheet's current page.
HWND currentPage(HWND sheet) { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

class ItemProperties : public ListEditing {
protected:
    // Evaluates against the sheet's own symbols, so a variable set by an item can be read by its
    // name. A nonzero result from parseExp becomes the marker text; otherwise the value is
    // formatted first and freed after, since formatting still reads it.
    std::string evaluate(const char* expression)
    {
        ExprValue result{};
        if (parseExp(sheet->symbols, expression, &result) != 0)
            return "<error>";
        std::string text;
        formatValueString(result, text);
        freeValue(result);
        return text;
    }
    // A sheet without an undo stack counts the same as one whose stack is empty.
    bool undoable() const { return sheet->undoStack && sheet->undoStack->size() > 0; }
};

TEST_F(ItemProperties, OkWithoutAChangeLeavesTheListAndTheSheetAsTheyWere)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    Item* boating = findNamed(sheet->lists[kSkills].items, "Boating");
    DialogSeam seam;
    // Property sheet pages are normally created when first shown, so visiting the tabs makes those
    // pages load their fields and take part in the OK. None of them may report a change the user
    // did not make.
    seam.expectPropertySheet("Edit Properties: Boating")
        .inspect([](HWND dlg) {
            HWND page = currentPage(dlg);
            EXPECT_EQ(dlgText(page, IDC_ITEMPROP_NAME), "Boating");
            EXPECT_EQ(dlgText(page, IDC_ITEMPROP_LEVEL), "2");
            EXPECT_EQ(dlgText(page, IDC_ITEMPROP_COST), "3");
            EXPECT_EQ(dlgText(page, IDC_ITEMPROP_CLASS), "Water");
        })
        .selectTab(kFlagsTab)
        .selectTab(kExpressionsTab)
        .selectTab(kAutomationTab)
        .press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    // An unchanged pointer shows that the item was not replaced by an equal copy, which the name
    // alone could not tell.
    EXPECT_EQ(findNamed(sheet->lists[kSkills].items, "Boating"), boating);
    EXPECT_FALSE(modified());
    // The three entries after Crafts are its children: the sublist is open in the fixture and must
    // still be open after the sheet closes.
    EXPECT_EQ(rowNames(rows(skills)), (Names{"Archery", "Boating", "Crafts", "Carving", "Glasswork", "Weaving",
                                             "The Bargaining", "Bartering"}));
}

TEST_F(ItemProperties, OkReplacesTheItemInItsPlaceWithTheEditedFields)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    DialogSeam seam;
    // The edits are spread over five pages, so the single OK has to gather fields from pages that
    // are no longer the current one.
    seam.expectPropertySheet("Edit Properties: Boating")
        .setText(IDC_ITEMPROP_NAME, "Rowing")
        .setText(IDC_ITEMPROP_COST, "2+3")
        .setText(IDC_ITEMPROP_VARNAME, "oars")
        .setText(IDC_ITEMPROP_DSID, "AB")
        .selectTab(kFlagsTab)
        .check(IDC_ITEMPROP_EXCLUDED)
        .check(IDC_ITEMPROP_SEE)
        .selectTab(kSublistTab)
        .check(IDC_ITEMPROP_CHILDCOSTSSEPARATE)
        .selectTab(kExpressionsTab)
        .setText(IDC_ITEMPROP_CHECKMSG, "Too deep")
        .selectTab(kAutomationTab)
        .setText(IDC_ITEMPROP_SCRIPT, "say hi")
        .press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    // The old name must be gone, or the edited item would stand beside the original and not in its
    // place.
    EXPECT_EQ(findNamed(sheet->lists[kSkills].items, "Boating"), nullptr);
    Item* rowing = findNamed(sheet->lists[kSkills].items, "Rowing");
    ASSERT_NE(rowing, nullptr);
    EXPECT_EQ(rowing->row, 1);
    // The cost field takes an expression: 2+3 is evaluated and stored as 5, and the total cost
    // follows it.
    EXPECT_DOUBLE_EQ(rowing->cost, 5.0);
    EXPECT_DOUBLE_EQ(rowing->totalCost, 5.0);
    // The two characters are filled up with zero bytes to the field's four, so the bytes are
    // compared and not a string.
    EXPECT_EQ(memcmp(rowing->dsid, "AB\0\0", 4), 0);
    EXPECT_TRUE(rowing->flags1 & ITEM_EXCLUDED);
    EXPECT_TRUE(rowing->flags2 & ITEM2_SEE);
    EXPECT_TRUE(rowing->flags2 & ITEM2_CHILDCOSTSSEPARATE);
    EXPECT_STREQ(rowing->checkMsg, "Too deep");
    EXPECT_STREQ(rowing->script, "say hi");
    // A field that was not touched has to be carried over to the new item.
    EXPECT_STREQ(rowing->className, "Water");
    // The check expression was left empty on a page that was visited and edited, and it stays
    // null.
    EXPECT_EQ(rowing->checkExp, nullptr);
    // The new item's value is on the sheet under its variable name.
    EXPECT_EQ(evaluate("oars"), "2");
    EXPECT_TRUE(modified());
    // The edit marks the sheet as modified but leaves nothing on the undo stack.
    EXPECT_FALSE(undoable());
    EXPECT_EQ(rowNames(rows(skills)),
              (Names{"Archery", "Rowing", "Crafts", "Carving", "Glasswork", "Weaving", "The Bargaining", "Bartering"}));
}

TEST_F(ItemProperties, CancelChangesNothing)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 0);
    Item* archery = findNamed(sheet->lists[kSkills].items, "Archery");
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Archery")
        .setText(IDC_ITEMPROP_NAME, "Darts")
        .selectTab(kFlagsTab)
        .check(IDC_ITEMPROP_GENERIC)
        .press(IDCANCEL);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    // Cancel drops the edits of both pages, the Flags page being current and the Basic page
    // already left, and keeps the same Item object.
    EXPECT_EQ(findNamed(sheet->lists[kSkills].items, "Archery"), archery);
    EXPECT_FALSE(archery->flags1 & ITEM_GENERIC);
    EXPECT_FALSE(modified());
}

TEST_F(ItemProperties, AnOpenSublistKeepsItsChildrenAfterOkAndAfterCancelAndEndsClosed)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    // The order matters: the OK pass renames Crafts to Crafting, and the Cancel pass looks it up
    // under that new name.
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        Item* crafts = findNamed(sheet->lists[kSkills].items, button == IDOK ? "Crafts" : "Crafting");
        ASSERT_NE(crafts, nullptr);
        // toggleSublist flips the state, so it is called only when the sublist is closed. On the
        // first pass Crafts is open already; the second starts closed, as the end of the loop
        // leaves it.
        if (!(crafts->flags1 & ITEM_OPEN))
            toggleSublist(box, crafts->row, crafts, nullptr, nullptr);
        setListCurrent(box, crafts->row);
        DialogSeam seam;
        seam.expectPropertySheet("")
            .inspect([](HWND dlg) { EXPECT_EQ(dlgText(currentPage(dlg), IDC_ITEMPROP_COST), "6"); })
            .setText(IDC_ITEMPROP_NAME, "Crafting")
            .selectTab(kSublistTab)
            .check(IDC_ITEMPROP_INHERITOPTS)
            .press(button);
        command(skills, IDM_EDIT_PROPERTIES);
        EXPECT_EQ(seam.pending(), 0u);
        Item* now = findNamed(sheet->lists[kSkills].items, "Crafting");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->kind, ITEM_SUBLIST);
        // Closed after either button, although it was open when the sheet was called.
        EXPECT_FALSE(now->flags1 & ITEM_OPEN);
        // On the Cancel pass this is the flag that the OK pass stored.
        EXPECT_TRUE(now->flags1 & ITEM_INHERITOPTS);
        EXPECT_EQ(chainNames(now->firstChild), (Names{"Carving", "Glasswork", "Weaving"}));
        // After OK the sublist may be a new Item, so each child's parent link must lead to the one
        // now in the list and not to the one it replaced.
        for (Item* child = now->firstChild; child; child = child->next)
            EXPECT_EQ(child->parent, now);
        EXPECT_EQ(rowNames(box), (Names{"Archery", "Boating", "Crafting", "The Bargaining", "Bartering"}));
        // Opening it again shows that the children still reach the list box in their old order.
        toggleSublist(box, now->row, now, nullptr, nullptr);
        EXPECT_EQ(rowNames(box), (Names{"Archery", "Boating", "Crafting", "Carving", "Glasswork", "Weaving",
                                        "The Bargaining", "Bartering"}));
        // Closes it again, so that the next pass has to open it itself.
        toggleSublist(box, now->row, now, nullptr, nullptr);
    }
}

TEST_F(ItemProperties, AnItemAfterAnOpenSublistGoesBackToItsPlaceAndTheSublistIsOpenAgain)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    // Row 6 is The Bargaining: Crafts is row 2 and its open children take rows 3 to 5.
    setListCurrent(box, 6);
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: The Bargaining").setText(IDC_ITEMPROP_NAME, "Haggling").press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    // The chain of top-level items does not contain the children, so the item is fourth here while
    // its row is 6. Putting it back by its row number alone would miss the place.
    EXPECT_EQ(names(kSkills), (Names{"Archery", "Boating", "Crafts", "Haggling", "Bartering"}));
    EXPECT_EQ(rowNames(box),
              (Names{"Archery", "Boating", "Crafts", "Carving", "Glasswork", "Weaving", "Haggling", "Bartering"}));
    // The edited item's row is current again, with the three child rows counted in as before.
    EXPECT_EQ(getListCurrent(box), 6);
}

TEST_F(ItemProperties, TheFirstChildOfAnOpenSublistStaysItsFirstChild)
{
    HWND skills = listWindow(sheet, kSkills);
    HWND box = rows(skills);
    // Row 3 is Carving, directly below Crafts.
    setListCurrent(box, 3);
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Carving").setText(IDC_ITEMPROP_NAME, "Whittling").press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    Item* crafts = findNamed(sheet->lists[kSkills].items, "Crafts");
    // A first child has no sibling before it, so it is the parent's firstChild that has to lead to
    // the replacement.
    EXPECT_EQ(chainNames(crafts->firstChild), (Names{"Whittling", "Glasswork", "Weaving"}));
    // The new item must also know its parent, or it would be in the chain without belonging to the
    // sublist.
    EXPECT_EQ(findNamed(crafts->firstChild, "Whittling")->parent, crafts);
}

// Numbers outside their ranges are refused with a box and keep the old value; the
// page is left all the same.
TEST_F(ItemProperties, RandomPipsAndPriorityOutsideTheirRangesKeepTheOldValues)
{
    struct Case {
        const char* rand;
        const char* priority;
        // A refused number leaves 0 here, the value the item had before; the valid number beside
        // it is still stored. With 256 and 3 the item ends with 0 and 3.
        int storedRand;
        int storedPriority;
        const char* message;   // null: none
    };
    // The first two rows are the accepted limits, -1 to 255 and 0 to 15. The refused ones go just
    // past them with 256, -2 and 16, and x, which is no number, is answered with the range message
    // too.
    const Case cases[] = {
        {"-1", "0", -1, 0, nullptr},
        {"255", "15", 255, 15, nullptr},
        {"256", "3", 0, 3, "The Rand Pips value must be in the range -1 to 255"},
        {"-2", "3", 0, 3, "The Rand Pips value must be in the range -1 to 255"},
        {"x", "3", 0, 3, "The Rand Pips value must be in the range -1 to 255"},
        {"7", "16", 7, 0, "The Priority value must be in the range 0 to 15"},
        {"7", "20", 7, 0, "The Priority value must be in the range 0 to 15"},
    };
    HWND skills = listWindow(sheet, kSkills);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rand) + " " + c.priority);
        setListCurrent(rows(skills), 7);
        DialogSeam seam;
        // The alias is built from both inputs, for instance a2563 for 256 and 3, so it differs
        // from case to case and the OK has a change to store even where a number is refused.
        seam.expectPropertySheet("Edit Properties: Bartering")
            .setText(IDC_ITEMPROP_RAND, c.rand)
            .setText(IDC_ITEMPROP_PRIORITY, c.priority)
            .setText(IDC_ITEMPROP_ALIAS, std::string("a") + c.rand + c.priority)
            .press(IDOK);
        // No case has more than one bad field, so a single box is the most that can be expected.
        if (c.message)
            seam.expectMessage(c.message).press(IDOK);
        command(skills, IDM_EDIT_PROPERTIES);
        EXPECT_EQ(seam.pending(), 0u);
        // Looked up again because the OK may have replaced the item.
        Item* item = findNamed(sheet->lists[kSkills].items, "Bartering");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(itemRandWeight(item), c.storedRand);
        EXPECT_EQ(itemPriority(item), c.storedPriority);
        // Reset for the next case.
        setItemRandWeight(item, 0);
        setItemPriority(item, 0);
    }
}

TEST_F(ItemProperties, ACostThatIsNoExpressionKeepsTheOldCost)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 7);
    DialogSeam seam;
    // The expression 2+ lacks its second operand, so it cannot be evaluated. The level is changed
    // along with it to show that the failure concerns the cost alone.
    seam.expectPropertySheet("").setText(IDC_ITEMPROP_COST, "2+").setText(IDC_ITEMPROP_LEVEL, "4").press(IDOK);
    seam.expectMessage("Expression error").press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    Item* item = findNamed(sheet->lists[kSkills].items, "Bartering");
    // The cost is still the old 2, while the level below has its new text.
    EXPECT_DOUBLE_EQ(item->cost, 2.0);
    EXPECT_STREQ(item->level, "4");
}

TEST_F(ItemProperties, EveryDialogKindIsOfferedOnceAndStoredByItsNumber)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 7);
    DialogSeam seam;
    // Used when the page first shows and again after another tab was visited, so a combo box
    // filled a second time on return would be caught by the count.
    auto sevenKinds = [](HWND dlg) {
        HWND combo = GetDlgItem(currentPage(dlg), IDC_ITEMPROP_EDITDLG);
        // The entry at index 6 is read next, which needs at least seven of them. The ASSERT leaves
        // only the lambda if the count is wrong.
        ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 7);
        char last[32] = "";
        SendMessageA(combo, CB_GETLBTEXT, 6, (LPARAM)last);
        EXPECT_STREQ(last, "Custom");
    };
    seam.expectPropertySheet("")
        .inspect(sevenKinds)
        .selectTab(kFlagsTab)
        .selectTab(kBasicTab)
        .inspect(sevenKinds)
        .selectCombo(IDC_ITEMPROP_EDITDLG, "Custom")
        .setText(IDC_ITEMPROP_NAME, "")
        .press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    // The name has been emptied, so the item cannot be found by it; Bartering is the last in the
    // chain and is reached by walking there.
    Item* item = sheet->lists[kSkills].items;
    while (item->next)
        item = item->next;
    // The stored number is the position in the combo box: Custom is the seventh entry, index 6.
    EXPECT_EQ(itemEditDlg(item), 6);
    // An emptied name is kept as an empty string, whereas an emptied formula becomes null.
    ASSERT_NE(item->name, nullptr);
    EXPECT_STREQ(item->name, "");
}

TEST_F(ItemProperties, AnEmptiedExpressionStoresNoText)
{
    HWND skills = listWindow(sheet, kSkills);
    Item* bartering = findNamed(sheet->lists[kSkills].items, "Bartering");
    // The formula is put straight into the item before the sheet opens, with free and strdup
    // matching as for the item's other strings.
    free(bartering->formula);
    bartering->formula = strdup("level*2");
    setListCurrent(rows(skills), 7);
    DialogSeam seam;
    seam.expectPropertySheet("")
        .selectTab(kExpressionsTab)
        .inspect([](HWND dlg) { EXPECT_EQ(dlgText(currentPage(dlg), IDC_ITEMPROP_FORMULA), "level*2"); })
        .setText(IDC_ITEMPROP_FORMULA, "")
        .setText(IDC_ITEMPROP_DEFAULT, "1")
        .press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    Item* item = findNamed(sheet->lists[kSkills].items, "Bartering");
    // The test for null matters to code that tells a missing formula from a present one by its
    // pointer. The default typed in the same OK is stored, so the page as a whole was written.
    EXPECT_EQ(item->formula, nullptr);
    EXPECT_STREQ(item->defaultValue, "1");
}

// Notes typed on the Basic page reach the sheet only with the sheet's OK.
TEST_F(ItemProperties, NotesEditedThenCancelledLeaveTheSheetUnmodified)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    DialogSeam seam;
    // The notes dialog opens from within the sheet and is answered by its own script below. Its OK
    // hands the text to the sheet, whose Cancel then throws it away.
    seam.expectPropertySheet("").press(IDC_ITEMPROP_NOTES).press(IDCANCEL);
    seam.expect("itemNotes").setText(IDC_ITEMNOTES_TEXT, "Wet").press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(modified());
    EXPECT_EQ(findNamed(sheet->lists[kSkills].items, "Boating")->notes, nullptr);

    // The same steps with OK on the sheet show that the first run left the notes out because of
    // the Cancel.
    DialogSeam again;
    again.expectPropertySheet("").press(IDC_ITEMPROP_NOTES).press(IDOK);
    again.expect("itemNotes").setText(IDC_ITEMNOTES_TEXT, "Wet").press(IDOK);
    command(skills, IDM_EDIT_PROPERTIES);
    // The item is looked up afresh, since this OK has a change and replaces it.
    EXPECT_STREQ(findNamed(sheet->lists[kSkills].items, "Boating")->notes, "Wet");
    EXPECT_TRUE(modified());
}

// A data sheet item is its own original: the field is not offered and the name kept.
TEST_F(ItemProperties, InDataSheetModeTheOriginalNameIsDisabledAndKept)
{
    Item* item = findNamed(sheet->lists[kGear].items, "Rope");
    free(item->original);
    item->original = strdup("Cord");
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Rope")
        .inspect([](HWND dlg) {
            HWND page = currentPage(dlg);
            // Disabling does not stop the script from setting the field's text, so Twine does
            // arrive in the control; the stored name must stay Cord all the same.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_ITEMPROP_ORIGINAL)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_ITEMPROP_ORIGINAL_LABEL)));
        })
        .setText(IDC_ITEMPROP_ORIGINAL, "Twine")
        .setText(IDC_ITEMPROP_DSID, "ABCDEF")
        .press(IDOK);
    // The sheet is run directly here and not through a list window, so nothing puts the result
    // into the list. The edited copy comes back to the caller, who owns it.
    Item* copy = runItemPropertySheet(appState.frameWindow, item, {}, 0, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->original, "Cord");
    // Of the six characters typed, the four that the field holds are kept.
    EXPECT_EQ(memcmp(copy->dsid, "ABCD", 4), 0);
    // The copy is not placed on the character sheet and has no variables there for its level or
    // cost.
    EXPECT_EQ(copy->levelVariable, nullptr);
    EXPECT_EQ(copy->costVariable, nullptr);
    // Frees the copy alone; Rope itself is still in the gear list.
    freeItem(copy, 1);
}

// Alt+Enter in a list window opens the sheet on the current row.
TEST_F(ItemProperties, AltEnterOpensTheSheet)
{
    HWND skills = listWindow(sheet, kSkills);
    setListCurrent(rows(skills), 1);
    SetFocus(rows(skills));
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Boating").press(IDCANCEL);
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit marks a key as down. The posted message is handmade, so the thread's keyboard
    // state has to be set as well for code that asks whether Alt is held.
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    // Enter pressed with Alt arrives as WM_SYSKEYDOWN, and bit 29 of lParam, 0x20000000, says that
    // Alt was down.
    MSG key = {rows(skills), WM_SYSKEYDOWN, VK_RETURN, 0x20000000};
    // The sheet opens and is cancelled inside this call; a true result means that the key was used
    // up as a command.
    EXPECT_TRUE(translateFrameMessage(&key));
    // The keyboard state belongs to the thread and would outlast the test, leaving Alt held for
    // the ones that follow.
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
