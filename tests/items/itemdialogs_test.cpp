// The item edit dialogs driven as a user drives them: each kind opened on an item, values
// and options changed, OK and Cancel, with the sheet's variables, adjustments and totals
// checked afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "itemfixture.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "resources/resource.h"
#include "services/help.h"
#include "support/dialoglayout.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/optionlist.h"

namespace {

// Whether the control is shown (the seam acts before the dialog itself first appears).
bool shown(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Selects one row of the dialog's multi-selection option list as a click does.
void selectOption(HWND dialog, int row)
{
    // A list box sends no selection notice when a program changes its selection, so the dialog is
    // told by hand at the end. The old selection is cleared first, since rows add up in such a
    // list, and the caret is set separately because it does not follow the selection.
    HWND list = GetDlgItem(dialog, IDC_ITEMDLG_OPTION_LIST);
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, row);
    SendMessageA(list, LB_SETCARETINDEX, row, FALSE);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_OPTION_LIST, LBN_SELCHANGE), (LPARAM)list);
}

class ItemDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        // Accepted messages are remembered beyond a single test, so they are dropped before and
        // after each one. Otherwise an earlier test could change whether a message box appears
        // here.
        forgetAcceptedMessages();
        list = t.addList("Traits");
        // These two variables are the targets of the adjustments. They start at 0, and the tests
        // read the bonus put on them separately from their value.
        t.define("power", "0");
        t.define("luck", "0");
    }
    void TearDown() override { forgetAcceptedMessages(); }

    // An item bound to its value with its adjustments on the sheet, as a list holds it.
    Item* boundItem(const char* name, const char* var, const char* level, const char* adj = "power+x",
                    OptionSpec option = {0, nullptr, nullptr})
    {
        Item* item = t.addItem(list, name, var);
        // The cost is three times the level, so level 4 costs 12 and level 6 costs 18. Tests that
        // check totals count on this factor.
        setText(item->formula, "x*3");
        setText(item->level, level);
        if (adj)
            setText(item->adj, adj);
        // The default option has no name, which means none is added. A given option must be in
        // place before adjustItem runs below, or its bonus would be missing from the sheet.
        if (option.name)
            TestSheet::addOption(item, option.kind, option.name, option.value, option.exp);
        // Setting the value comes first, because adjustItem then works from the levelResult this
        // call fills in. The 1 passed to adjustItem puts the bonuses on; a 0 takes them off.
        EXPECT_EQ(setItemValue(t.sheet(), list, item, level, 0, 0), 1);
        adjustItem(t.sheet(), list, item, 1, &item->levelResult, item->totalCost, 1);
        return item;
    }

    int edit(Item*& item, bool force = false)
    {
        // Starts at a value that is neither answer. After the edit it is 0 for OK and 1 for
        // Cancel, so a call that forgets to set it shows up.
        int cancelled = -1;
        // The changed mark is cleared after the item was set up, so that modified() speaks of this
        // edit alone.
        markSheetModified(t.sheet(), 0);
        // The item goes in by address because an edit can end with the item gone, in which case
        // the caller's pointer becomes null.
        int done = editListItem(nullptr, t.sheet(), list, nullptr, -1, &item, &cancelled, false, force);
        EXPECT_EQ(done, 1);
        return cancelled;
    }

    bool modified() { return (t.sheet()->flags & SHEET_CHANGED) != 0; }

    TestSheet t;
    SheetList* list = nullptr;
};

TEST_F(ItemDialogs, OkTakesTheNewLevelWithItsAdjustmentsAndTotals)
{
    Item* might = boundItem("Might", "might", "4");
    ASSERT_DOUBLE_EQ(t.adjustment("power"), 4);
    DialogSeam seam;
    // The steps are only recorded here. They run inside edit(), which does not return until the
    // dialog has closed.
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_LEVEL), "4");
            EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_TOTAL), "12");
        })
        .setText(IDC_ITEMDLG_LEVEL, "6")
        .setText(IDC_ITEMDLG_NAME, "Great Might")
        .press(IDOK);
    EXPECT_EQ(edit(might), 0);
    EXPECT_STREQ(might->name, "Great Might");
    EXPECT_STREQ(might->level, "6");
    EXPECT_DOUBLE_EQ(t.value("might"), 6);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 6);
    // Level 6 times 3. The list's total has to follow in the same edit, because this item is all
    // the list holds.
    EXPECT_DOUBLE_EQ(might->cost, 18);
    EXPECT_DOUBLE_EQ(list->total, 18);
    EXPECT_TRUE(modified());
    EXPECT_FALSE(might->flags1 & ITEM_SETTING_VALUE);
    EXPECT_EQ(might->original, nullptr);   // editing gives it no data-sheet name
}

TEST_F(ItemDialogs, CancelAfterTryItAndAnOptionEditLeavesTheSheetAsItWas)
{
    Item* might = boundItem("Might", "might", "4", "power+x", {OPT_ADJ, "Charm", "2", "luck+x"});
    ASSERT_DOUBLE_EQ(t.adjustment("luck"), 2);
    // The snapshot is taken with both bonuses on the sheet, so comparing it after Cancel catches a
    // bonus left behind as well as one lost.
    std::string before = t.snapshot();
    double totalBefore = list->total;

    DialogSeam seam;
    // Both ways of changing the sheet early are used: Try It raises power from 4 to 7, and the
    // option editor raises luck from 2 to 5. Cancel must undo the two together.
    seam.expect("UnivarDlg")
        .setText(IDC_ITEMDLG_LEVEL, "7")
        .press(IDC_ITEMDLG_TRYIT)
        .inspect([&](HWND dlg) {
            EXPECT_DOUBLE_EQ(t.adjustment("power"), 7);   // Try It put the new bonus on the sheet
            selectOption(dlg, 0);
        })
        .press(IDC_ITEMOPT_EDIT)
        .inspect([&](HWND) { EXPECT_DOUBLE_EQ(t.adjustment("luck"), 5); })
        .press(IDCANCEL);
    // This dialog opens while the first is still up, at the press of the edit button. It is
    // therefore announced second, although its steps run before the first dialog's remaining ones.
    seam.expect("EditOption").setText(IDC_OPTEDIT_VALUE, "5").press(IDOK);
    EXPECT_EQ(edit(might), 1);
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 4);   // its own bonus, not none and not the edited one
    EXPECT_DOUBLE_EQ(t.adjustment("luck"), 2);
    EXPECT_STREQ(might->level, "4");
    EXPECT_STREQ(might->options->value, "2");
    EXPECT_DOUBLE_EQ(list->total, totalBefore);
    EXPECT_FALSE(modified());
}

TEST_F(ItemDialogs, CancelOfAnItemNotYetOnTheSheetPutsNoBonusOn)
{
    // As inserted: bound without adjusting, so its bonuses are not on the sheet yet.
    Item* fresh = t.addItem(list, "Fresh", "fresh");
    setText(fresh->level, "3");
    setText(fresh->adj, "power+x");
    ASSERT_EQ(setItemValue(t.sheet(), list, fresh, "3", 0, 0), 1);
    // Clearing the flag puts the item in the state of one just inserted. It tells Cancel that
    // there was no bonus before the edit, so after Try It nothing may be put back: power must end
    // at 0, not at 3.
    fresh->flags2 &= ~ITEM2_VALUE_BOUND;
    std::string before = t.snapshot();
    DialogSeam seam;
    seam.expect("UnivarDlg").setText(IDC_ITEMDLG_LEVEL, "5").press(IDC_ITEMDLG_TRYIT).press(IDCANCEL);
    EXPECT_EQ(edit(fresh), 1);
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 0);
}

TEST_F(ItemDialogs, AnExpressionValueIsShownAndStoredEvaluated)
{
    Item* item = boundItem("Reach", "reach", "2+3", nullptr);
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([&](HWND dlg) {
            // The item itself already holds "5" while the dialog is open, so the expression "2+3"
            // is replaced on opening and not first at OK.
            EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_LEVEL), "5");
            EXPECT_STREQ(item->level, "5");
        })
        .press(IDOK);
    edit(item);
    EXPECT_STREQ(item->level, "5");
    EXPECT_DOUBLE_EQ(t.value("reach"), 5);
}

TEST_F(ItemDialogs, AnIllegalCostKeepsTheDialogOpenWithTheOldCost)
{
    Item* item = t.addItem(list, "Rope");
    item->cost = 4;
    ASSERT_EQ(setItemValue(t.sheet(), list, item, "", 0, 0), 1);
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) {
            HWND points = GetDlgItem(dlg, IDC_ITEMDLG_POINTS);
            // Setting a text from a program does not move the focus. The dialog is told that the
            // cost box was entered, as it would be when a user clicks into it before typing.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_POINTS, EN_SETFOCUS), (LPARAM)points);
        })
        .setText(IDC_ITEMDLG_POINTS, "2*(")
        .press(IDOK)
        .inspect([](HWND dlg) { EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_POINTS), "4"); })
        .setText(IDC_ITEMDLG_POINTS, "9")
        .press(IDOK);
    // The message belongs to the first OK. After it the box must show the old cost 4 again, and
    // the second OK with 9 goes through.
    seam.expectMessage("Illegal cost value: '2*('").press(IDOK);
    EXPECT_EQ(edit(item), 0);
    EXPECT_DOUBLE_EQ(item->cost, 9);
    EXPECT_DOUBLE_EQ(list->total, 9);
}

TEST_F(ItemDialogs, ALookupListChoosesTheValue)
{
    Item* item = boundItem("Size", "size", "2", nullptr);
    // Pairs of label and value. The level is 2, so the second entry, index 1, is selected on
    // opening, and choosing "Large" stores its value 3, not its label.
    setText(item->lookupArray, "$Small,1;Medium,2;Large,3;");
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) {
            HWND combo = GetDlgItem(dlg, IDC_ITEMDLG_LOOKUP);
            EXPECT_TRUE(shown(dlg, IDC_ITEMDLG_LOOKUP));
            EXPECT_FALSE(shown(dlg, IDC_ITEMDLG_LEVEL));
            EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
        })
        .selectCombo(IDC_ITEMDLG_LOOKUP, "Large")
        .press(IDOK);
    edit(item);
    EXPECT_DOUBLE_EQ(t.value("size"), 3);
}

TEST_F(ItemDialogs, ALookupArrayWithAnOddCountIsRefused)
{
    // Three elements leave "Large" without a value to go with it.
    ASSERT_NE(defineArray(t.symbols(), "sizes[]", "\"Small\",1,\"Large\""), nullptr);
    Item* item = boundItem("Size", "size", "1", nullptr);
    setText(item->lookupArray, "sizes");
    DialogSeam seam;
    // The message is announced ahead of the dialog because it appears while the dialog is being
    // set up. The dialog still opens afterwards and can be cancelled.
    seam.expectMessage("Must have even number of elements in lookup array").press(IDOK);
    seam.expect("UnivarDlg").press(IDCANCEL);
    EXPECT_EQ(edit(item), 1);
    EXPECT_DOUBLE_EQ(t.value("size"), 1);
}

TEST_F(ItemDialogs, AnUnresolvedTargetOptionOpensItsEditorWhenShown)
{
    Item* item = boundItem("Shadow", "shadow", "1", nullptr);
    TestSheet::addOption(item, OPT_TEXT, "Follows", "?!@v@");
    // The item to be chosen as the target must exist before the dialog opens, since the option's
    // editor offers the items in its combo box.
    boundItem("Guide", "guide", "2", nullptr);
    DialogSeam seam;
    // The dialog appearing on the screen is what opens the option's editor.
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) {
            ShowWindow(dlg, SW_SHOW);
            pumpMessages();
        })
        .press(IDOK);
    seam.expect("EditOption")
        .inspect([](HWND dlg) { EXPECT_TRUE(shown(dlg, IDC_OPTEDIT_ITEMREF)); })
        .selectCombo(IDC_OPTEDIT_ITEMREF, "Guide")
        .press(IDOK);
    edit(item);
    ASSERT_NE(item->options->itemRef, nullptr);
    // The reference is stored as the item's variable name, "guide", although the combo box shows
    // the item's name, "Guide".
    EXPECT_STREQ(item->options->itemRef, "guide");
}

TEST_F(ItemDialogs, DistributedOptionsAddedThroughTheChooserShareTheTotal)
{
    GameSystem gs{};
    // The game system is a local object, so the sheet must be detached from it before the test
    // ends. The option definition is made with calloc and _strdup and is released separately.
    t.sheet()->gameSystem = &gs;
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->leaf.kind = OPT_ADJDISTCOST;
    def->leaf.name = _strdup("Share");
    def->leaf.value = _strdup("0");
    def->leaf.exp = _strdup("luck+x");
    // With this flag a chosen option is added without opening its editor, which is why no
    // "EditOption" dialog is announced here.
    def->leaf.flags = OPT_NOEDIT;
    gs.optionDefs = def;
    Item* item = boundItem("Might", "might", "4", nullptr);   // total cost 12
    item->flags1 |= 2u << ITEM_EDITDLG_SHIFT;                 // options only
    DialogSeam seam;
    seam.expect("itemEditOptOnly").press(IDC_ITEMOPT_NEW).press(IDC_ITEMOPT_NEW).press(IDOK);
    // The chooser stays open after OK so that more options can be picked, and Cancel then closes
    // it. There is one such round for each press of the New button.
    seam.expect("SelectOption").press(IDOK).press(IDCANCEL);
    seam.expect("SelectOption").press(IDOK).press(IDCANCEL);
    edit(item);
    ASSERT_NE(item->options, nullptr);
    ASSERT_NE(item->options->next, nullptr);
    // The item's total of 4 * 3 = 12 is shared out, not counted twice: the first option takes 12
    // and the second gets 0, so luck receives 12 in all and not 24.
    EXPECT_STREQ(item->options->value, "12");
    EXPECT_STREQ(item->options->next->value, "0");
    EXPECT_DOUBLE_EQ(t.adjustment("luck"), 12);
    EXPECT_TRUE(modified());
    t.sheet()->gameSystem = nullptr;
    freeOptionDef(def);
}

TEST_F(ItemDialogs, CancellingTheEditOfAChosenOptionRemovesIt)
{
    GameSystem gs{};
    t.sheet()->gameSystem = &gs;
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->leaf.kind = OPT_ADJ;
    def->leaf.name = _strdup("Lucky");
    def->leaf.value = _strdup("3");
    def->leaf.exp = _strdup("luck+x");
    gs.optionDefs = def;
    Item* item = boundItem("Might", "might", "4", nullptr);
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .press(IDC_ITEMDLG_OPTIONS)
        .press(IDC_ITEMOPT_NEW)
        .inspect([&](HWND) {
            // Checked while the item dialog is still open, so the option must be gone as soon as
            // its editor is cancelled and not just when the item is accepted.
            EXPECT_EQ(item->options, nullptr);
            EXPECT_DOUBLE_EQ(t.adjustment("luck"), 0);
        })
        .press(IDOK);
    seam.expect("SelectOption").press(IDOK).press(IDCANCEL);
    // The definition has no flag against editing, so choosing it opens the editor at once.
    // Cancelling there is what takes the option back.
    seam.expect("EditOption").press(IDCANCEL);
    edit(item);
    EXPECT_EQ(item->options, nullptr);
    t.sheet()->gameSystem = nullptr;
    freeOptionDef(def);
}

TEST_F(ItemDialogs, DeletingSeveralOptionsTakesTheirBonusesAway)
{
    Item* item = boundItem("Might", "might", "4", nullptr, {OPT_ADJ, "C", "10", "luck+x"});
    TestSheet::addOption(item, OPT_TEXT, "B", "note");
    // The old bonuses come off before option A is added and go back on after it. Adding A first
    // would take off a bonus that was never put on, and skipping this step would count C's 10
    // twice.
    adjustItem(t.sheet(), list, item, 0, &item->levelResult, item->totalCost, 1);
    TestSheet::addOption(item, OPT_ADJ, "A", "1", "luck+x");
    adjustItem(t.sheet(), list, item, 1, &item->levelResult, item->totalCost, 1);
    // C gives 10 and A gives 1; the text option B has no part in it.
    ASSERT_DOUBLE_EQ(t.adjustment("luck"), 11);
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) {
            HWND options = GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST);
            // The first and third rows are C and A. Rows that do not adjoin make sure that
            // removing one does not shift the deletion to the wrong neighbour.
            SendMessageA(options, LB_SETSEL, TRUE, 0);
            SendMessageA(options, LB_SETSEL, TRUE, 2);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_OPTION_LIST, LBN_SELCHANGE), (LPARAM)options);
        })
        .press(IDC_ITEMOPT_DELETE)
        .inspect([](HWND dlg) { EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST)).size(), 1u); })
        .press(IDOK);
    edit(item);
    ASSERT_NE(item->options, nullptr);
    EXPECT_STREQ(item->options->name, "B");
    EXPECT_EQ(item->options->next, nullptr);
    EXPECT_DOUBLE_EQ(t.adjustment("luck"), 0);
}

TEST_F(ItemDialogs, TheNameOnlyDialogChangesTheNameAloneOrNothing)
{
    Item* item = boundItem("Scar", "scar", "1", nullptr);
    // The dialog kind is kept in a bit field of flags1. Or-ing it in works here because a new item
    // starts with kind 0.
    item->flags1 |= 1u << ITEM_EDITDLG_SHIFT;
    DialogSeam seam;
    seam.expect("editNameOnly").setText(IDC_ITEMDLG_NAME, "Old Scar").press(IDCANCEL);
    EXPECT_EQ(edit(item), 1);
    EXPECT_STREQ(item->name, "Scar");
    seam.expect("editNameOnly").setText(IDC_ITEMDLG_NAME, "Old Scar").press(IDOK);
    EXPECT_EQ(edit(item), 0);
    EXPECT_STREQ(item->name, "Old Scar");
    EXPECT_TRUE(modified());
}

TEST_F(ItemDialogs, CancelOfASublistKeepsItsOptionsChildrenAndBonuses)
{
    Item* pack = t.addSublist(list, "Pack");
    Item* rope = t.addItem(list, "Rope", "rope", pack);
    setText(rope->level, "1");
    ASSERT_EQ(setItemValue(t.sheet(), list, rope, "1", 0, 0), 1);
    TestSheet::addOption(pack, OPT_ADJ, "Sturdy", "2", "power+x");
    // Called after the option is added, so that its bonus of 2 is on the sheet before the
    // snapshot. Cancel has to bring back both the option and this bonus.
    adjustItem(t.sheet(), list, pack, 1, &pack->levelResult, pack->totalCost, 1);
    ASSERT_DOUBLE_EQ(t.adjustment("power"), 2);
    std::string before = t.snapshot();
    DialogSeam seam;
    seam.expect("SublistDlg")
        .setText(IDC_ITEMDLG_NAME, "Sack")
        .inspect([](HWND dlg) { selectOption(dlg, 0); })
        .press(IDC_ITEMOPT_DELETE)
        .inspect([&](HWND) { EXPECT_DOUBLE_EQ(t.adjustment("power"), 0); })
        .press(IDCANCEL);
    EXPECT_EQ(edit(pack), 1);
    EXPECT_STREQ(pack->name, "Pack");
    ASSERT_NE(pack->options, nullptr);
    // The same child object must still hang below the sublist; an equal copy would not do, because
    // pointers to the old one would be left over.
    EXPECT_EQ(pack->firstChild, rope);
    EXPECT_EQ(t.snapshot(), before);
}

// An item edited by its script that deletes it is removed once the script has ended,
// with its bonuses; the edit hands back no item and counts as accepted.
TEST_F(ItemDialogs, AnEditScriptThatDeletesItsOwnItemRemovesItAfterward)
{
    Item* lamp = boundItem("Lamp", "lamp", "2");
    ASSERT_DOUBLE_EQ(t.adjustment("power"), 2);
    lamp->flags1 |= ITEM_SCRIPTEDIT;
    setText(lamp->script, "deleteitem;");
    // A second pointer is passed so that the edit can set it to null. The lamp pointer is not
    // cleared with it and must not be used after the edit.
    Item* edited = lamp;
    EXPECT_EQ(edit(edited), 0);
    EXPECT_EQ(edited, nullptr);
    EXPECT_EQ(list->items, nullptr);
    EXPECT_DOUBLE_EQ(t.adjustment("power"), 0);
    EXPECT_TRUE(modified());
}

// Notes typed from the item dialog stay with OK and go with Cancel, as the rest of the
// edit does.
TEST_F(ItemDialogs, NotesWrittenFromTheDialogFollowItsOkOrCancel)
{
    Item* might = boundItem("Might", "might", "4");
    // Both rounds use the same item, so Cancel has to come first. After an accepted round the
    // notes would be filled, and the null check of the Cancel round could not hold.
    for (int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        DialogSeam seam;
        seam.expect("UnivarDlg").press(IDC_ITEMDLG_NOTES).press(button);
        seam.expect("itemNotes").setText(IDC_ITEMNOTES_TEXT, "Won at the fair").press(IDOK);
        edit(might);
        if (button == IDOK)
            EXPECT_STREQ(might->notes, "Won at the fair");
        else
            EXPECT_EQ(might->notes, nullptr);
    }
}

// Open File on an option naming a file that is not there says so and leaves the dialog
// open; the file is looked for beside the sheet.
TEST_F(ItemDialogs, OpenFileOnAMissingFileSaysSoAndKeepsTheDialog)
{
    Item* might = boundItem("Might", "might", "4", "power+x", {OPT_TEXT, "Rival", "nobody-here.chr"});
    // Sets the option's own edit kind, a bit field in its flags, to 1. The option's value is then
    // used as the name of the file to open.
    might->options->flags |= 1u << OPT_EDITDLG_SHIFT;
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([](HWND dlg) { selectOption(dlg, 0); })
        .press(IDC_ITEMOPT_OPEN_FILE)
        .press(IDCANCEL);
    seam.expectMessage("nobody-here.chr cannot be found.").press(IDOK);
    EXPECT_EQ(edit(might), 1);
    // A single message means the failure is reported once, and the Cancel that follows shows the
    // dialog was still there to receive it.
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "File Not Found");
}

TEST_F(ItemDialogs, KindsWithoutADialogAreReported)
{
    Item* item = boundItem("Odd", "odd", "1", nullptr);
    item->flags1 |= 7u << ITEM_EDITDLG_SHIFT;
    DialogSeam seam;
    seam.expectMessage("Internal error: file Edit.c, line 1351").press(IDOK);
    int cancelled = -1;
    // Called directly and not through edit(), which insists on a return of 1. A kind that cannot
    // be edited returns 0.
    EXPECT_EQ(editListItem(nullptr, t.sheet(), list, nullptr, -1, &item, &cancelled, false, false), 0);
    item->kind = 5;
    seam.expectMessage("Undefined item type: 5").press(IDOK);
    EXPECT_EQ(editListItem(nullptr, t.sheet(), list, nullptr, -1, &item, &cancelled, false, false), 0);
    // The item goes back to a valid kind so that whatever handles it when the fixture is torn down
    // meets an ordinary item.
    item->kind = ITEM_ORDINARY;
}

// Holds Ctrl (and Shift) down in the thread's key state while it lives.
struct HeldKeys {
    explicit HeldKeys(bool shift)
    {
        GetKeyboardState(saved);
        // The whole state is copied and just two entries are changed, because SetKeyboardState
        // replaces all 256 keys at once. The high bit, 0x80, marks a key as down.
        BYTE state[256];
        memcpy(state, saved, sizeof state);
        state[VK_CONTROL] = 0x80;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
    }
    // Restoring in the destructor keeps the keys from staying down for later steps, even if a
    // block is left early.
    ~HeldKeys() { SetKeyboardState(saved); }
    BYTE saved[256];
};

TEST_F(ItemDialogs, CtrlArrowsAndTheGlyphColumnStepTheCurrentOption)
{
    Item* item = boundItem("Lamp", "lamp", "1", nullptr, {OPT_EXP, "E", "7"});
    TestSheet::addOption(item, OPT_TEXT, "S", "?+0;Lit");
    TestSheet::addOption(item, OPT_ADD, "N", "+1");
    // The row is selected first and the keys are held for just the one key message, so selecting
    // is not affected by Ctrl or Shift.
    auto ctrlUp = [](HWND dlg, int row, bool shift) {
        selectOption(dlg, row);
        HeldKeys keys(shift);
        SendMessageA(GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST), WM_KEYDOWN, VK_UP, 0);
    };
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([&](HWND dlg) {
            ctrlUp(dlg, 0, false);   // an expression is not stepped
            ctrlUp(dlg, 1, false);   // a switch flips
            ctrlUp(dlg, 2, true);    // with Shift, by 5
            EXPECT_STREQ(item->options->value, "7");
            EXPECT_STREQ(item->options->next->value, "?+1;Lit");
            // The step of 5 takes "+1" to "+6" and keeps the sign, which the option's text needs
            // to be read as an addition.
            EXPECT_STREQ(item->options->next->next->value, "+6");
            // A click in the lower half of the caret row's glyph steps down.
            HWND list = GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST);
            RECT r;
            SendMessageA(list, LB_GETITEMRECT, 2, (LPARAM)&r);
            SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(5, r.bottom - 1));
            // The button is released as well, since a list box captures the mouse on a press and
            // would otherwise go on tracking it. The step was made without Shift, so 6 becomes 5.
            SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, r.bottom - 1));
            EXPECT_STREQ(item->options->next->next->value, "+5");
        })
        .press(IDOK);
    edit(item);
    EXPECT_STREQ(item->options->next->next->value, "+5");
    EXPECT_TRUE(modified());
}

TEST_F(ItemDialogs, SpinButtonsStepTheLevelByOneOrWithShiftByFive)
{
    Item* item = boundItem("Reach", "reach", "3");
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .press(IDC_ITEMDLG_SPIN_UP)
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_LEVEL), "4");
            // The helper holds Ctrl as well as Shift. The result shows that the step is still 5: 4
            // - 5 = -1, and the level may go below zero.
            HeldKeys keys(true);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_ITEMDLG_SPIN_DOWN, BN_CLICKED),
                         (LPARAM)GetDlgItem(dlg, IDC_ITEMDLG_SPIN_DOWN));
            EXPECT_EQ(controlText(dlg, IDC_ITEMDLG_LEVEL), "-1");
        })
        .press(IDOK);
    edit(item);
    EXPECT_STREQ(item->level, "-1");
    EXPECT_DOUBLE_EQ(t.adjustment("power"), -1);
}

TEST_F(ItemDialogs, AResizedDialogReopensAtThatSizeForAnItemWithOptions)
{
    Item* item = boundItem("Lamp", "lamp", "1", nullptr, {OPT_TEXT, "Oil", "whale"});
    SIZE first{};
    DialogSeam seam;
    seam.expect("UnivarDlg")
        .inspect([&](HWND dlg) {
            RECT r;
            GetWindowRect(dlg, &r);
            // The new size is worked out from the actual window, so the test does not depend on
            // the template's size or the system font.
            first = {r.right - r.left + 60, r.bottom - r.top + 40};
            SetWindowPos(dlg, nullptr, 0, 0, first.cx, first.cy, SWP_NOMOVE | SWP_NOZORDER);
        })
        .press(IDOK);
    edit(item);
    // The size is kept on the item itself, so the second opening finds it there.
    EXPECT_EQ(item->width, first.cx);
    EXPECT_EQ(item->height, first.cy);
    seam.expect("UnivarDlg")
        .inspect([&](HWND dlg) {
            RECT r;
            GetWindowRect(dlg, &r);
            EXPECT_EQ(r.right - r.left, first.cx);
            EXPECT_EQ(r.bottom - r.top, first.cy);
        })
        .press(IDCANCEL);
    edit(item);
}

TEST_F(ItemDialogs, EachEditKindOpensItsTemplateShowingWhatItEdits)
{
    struct Case {
        int kind;
        const char* templateName;
        // The first two flags say which boxes the kind shows. The Options button is expected
        // exactly when the option part is closed.
        bool level, points, options;   // options: the option part is open without options
    };
    // Kind 1, the dialog for the name alone, has a test of its own. The last row passes force to
    // edit(), which makes the full dialog open for kind 6.
    const Case cases[] = {
        {0, "UnivarDlg", true, true, false},        {2, "itemEditOptOnly", false, false, true},
        {3, "itemEditLevOnly", true, false, false}, {4, "itemEditCostOnly", false, true, false},
        {5, "itemEditNoCost", false, false, true},  {6, "UnivarDlg", true, true, false},   // forced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        Item* item = boundItem("Reach", "reach", "2");
        setItemEditDlg(item, c.kind);
        DialogSeam seam;
        seam.expect(c.templateName)
            .inspect([&](HWND dlg) {
                EXPECT_EQ(shown(dlg, IDC_ITEMDLG_LEVEL), c.level);
                EXPECT_EQ(shown(dlg, IDC_ITEMDLG_POINTS), c.points);
                EXPECT_EQ(shown(dlg, IDC_ITEMDLG_OPTION_LIST), c.options);
                EXPECT_EQ(shown(dlg, IDC_ITEMDLG_OPTIONS), !c.options);
            })
            .press(IDCANCEL);
        EXPECT_EQ(edit(item, c.kind == 6), 1);
        // Cleanup goes in order: unlink the item, take its bonuses off, release its variables,
        // then free it. Taking the bonuses off needs the item's level and variables, and the next
        // round binds "reach" anew.
        t.sheet()->lists[0].items = nullptr;   // the next case starts a fresh list
        adjustItem(t.sheet(), list, item, 0, &item->levelResult, item->totalCost, 1);
        releaseItemVariables(t.sheet(), item);
        freeItem(item, 1);
    }
}

// Opened at once or with "Options >>", the option part shows whole: its group with the
// list and buttons inside the dialog, nothing stretched past the bottom.
TEST_F(ItemDialogs, TheOptionPartShowsWholeOnceOpened)
{
    const struct {
        int kind;
        const char* templateName;
        bool pressOptions;
    } cases[] = {
        {0, "UnivarDlg", true},        {2, "itemEditOptOnly", false}, {3, "itemEditLevOnly", true},
        {4, "itemEditCostOnly", true}, {5, "itemEditNoCost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateName);
        Item* item = boundItem("Reach", "reach", "2");
        setItemEditDlg(item, c.kind);
        DialogSeam seam;
        // A reference is kept so that the press of the Options button can be added for some rows.
        // It has to be recorded before the inspection, because steps run in the order they were
        // added.
        DialogExpectation& dialog = seam.expect(c.templateName);
        if (c.pressOptions)
            dialog.press(IDC_ITEMDLG_OPTIONS);
        dialog
            .inspect([&](HWND dlg) {
                ASSERT_TRUE(shown(dlg, IDC_ITEMDLG_OPTION_GROUP));
                // The faults are gathered into one text and compared with an empty one, so a
                // failure prints the whole list at once.
                std::string all;
                for (const std::string& f : dialogLayoutFaults(dlg))
                    all += "\n  " + f;
                EXPECT_EQ(all, "");
            })
            .press(IDCANCEL);
        EXPECT_EQ(edit(item), 1);
        t.sheet()->lists[0].items = nullptr;   // the next case starts a fresh list
        adjustItem(t.sheet(), list, item, 0, &item->levelResult, item->totalCost, 1);
        releaseItemVariables(t.sheet(), item);
        freeItem(item, 1);
    }
}

TEST_F(ItemDialogs, ASublistWithASetCostTakesTheTypedCost)
{
    Item* pack = t.addSublist(list, "Pack");
    // This flag selects the dialog with a cost box. Without it, a sublist opens the plain
    // "SublistDlg".
    pack->flags1 |= ITEM_SETLISTCOST;
    DialogSeam seam;
    seam.expect("SublistCostDlg").setText(IDC_ITEMDLG_POINTS, "7").setText(IDC_ITEMDLG_NAME, "Sack").press(IDOK);
    EXPECT_EQ(edit(pack), 0);
    EXPECT_STREQ(pack->name, "Sack");
    EXPECT_DOUBLE_EQ(pack->cost, 7);
    EXPECT_DOUBLE_EQ(list->total, 7);
    EXPECT_TRUE(modified());
}

TEST(RepositionDialogControl, TheCentreKeepsItsShareOfTheWidthAndTheSizeStays)
{
    // A popup without a frame has a client area as large as its window, so the button's
    // coordinates are not shifted by a border or title.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 10, 20, 20, 10, parent, (HMENU)7, nullptr, nullptr);
    struct Case {
        int width, change, dy;
        RECT expected;
    };
    // The rows build on each other, each starting from where the last one left the button.
    // Reordering them would change the expected rectangles.
    const Case cases[] = {
        {100, 50, 5, {20, 25, 40, 35}},   // centre 20 of 100 becomes 30 of 150
        {100, -50, 0, {5, 25, 25, 35}},   // then 30 of 100 becomes 15 of 50
        {120, 0, -10, {5, 15, 25, 25}},   // no width change: only moved up or down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        repositionDialogControl(parent, 7, c.width, c.change, c.dy);
        RECT r;
        GetWindowRect(button, &r);
        // GetWindowRect reports screen coordinates, while the expected values are relative to the
        // parent. Both corners are converted in one call, hence the 2.
        MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    DestroyWindow(parent);
}

}   // namespace

namespace {

// A global, because the hook is a plain function without a parameter through which a test could
// pass its own counter.
int contextHelpCalls = 0;
BOOL countContextHelp(HWND, const char*, UINT command, ULONG_PTR)
{
    if (command == HELP_CONTEXT)
        contextHelpCalls++;
    return TRUE;
}

}   // namespace

TEST_F(ItemDialogs, HelpAsksTheSheetsOwnHelpFileFirst)
{
    Item* might = boundItem("Might", "might", "4");
    // The hook is global to the program, so the old one is kept and put back at the end; otherwise
    // later tests would still be counted here.
    WinHelpHook saved = winHelpHook;
    winHelpHook = countContextHelp;
    for (const char* sheetHelp : {"", "crew.help"}) {
        SCOPED_TRACE(*sheetHelp ? "a help file of the sheet's own" : "no help file of the sheet's own");
        strcpy(t.sheet()->help, sheetHelp);
        // Reset for each round, since the empty name expects one call and the sheet's own file
        // expects none.
        contextHelpCalls = 0;
        DialogSeam seam;
        seam.expect("UnivarDlg").press(IDC_HELP_BUTTON).press(IDCANCEL);
        edit(might);
        // The program's help by context only when the sheet has no help file of its own
        // (whose topic for the list is looked for there, in vain here).
        EXPECT_EQ(contextHelpCalls, *sheetHelp ? 0 : 1);
    }
    winHelpHook = saved;
    t.sheet()->help[0] = 0;
}
