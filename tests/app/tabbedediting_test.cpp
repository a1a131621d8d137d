/*
 * Drives the tabbed data sheet editor through window messages and checks both the cell on screen
 * and the document behind it. Every test opens a sandbox copy of stores.mds, selects its first
 * folder and works on the rows shown in the list. A double click or command opens a cell editor,
 * keys commit, move or cancel it, and the results are read from the folder's children or the saved
 * file. Modal dialogs run inside the message that opens them, so their answers are queued in a
 * DialogSeam beforehand. The search tests add a global search state that has to be reset around
 * each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/mdselements.h"
#include "model/mdssearch.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "windows/datasheets/celleditor.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

// Rows are given as positions in the Stores folder. Column 0 is the first header column and
// columns from 1 on are the macro's arguments.
class TabbedEditing : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        // Editors commit on losing the focus only while the program is the active one.
        savedActive_ = appState.applicationActive;
        appState.applicationActive = 1;
        // A global switch. While it is off, arguments with a declared type open their dialog
        // instead of a plain edit.
        editCellsAsText = false;
        path = sandbox.folder().file("stores.mds");
        // Works on a copy in the sandbox, so tests that save leave the fixture as it was.
        sandbox.folder().write("stores.mds", readWholeFile(fixturePath("tabbed", "stores.mds")));
        editor = tabbedEditorOf(open(path));
        ASSERT_NE(editor, nullptr);
        // The cast relies on the fixture starting with the folder Stores.
        stores = static_cast<MdsFolder*>(editor->document.elements[0]);
        // Selecting the folder in the tree is what fills the list with its children, so it must
        // come before any work on rows.
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)stores->treeItem);
        pumpMessages();
        SetFocus(editor->list);
    }
    void TearDown() override
    {
        // Releases Shift even when a test stopped halfway, as the key state belongs to the thread
        // and would reach the next test.
        setShift(false);
        appState.applicationActive = savedActive_;
        SheetFixture::TearDown();
    }
    // Sent key messages do not change the key state, so Shift has to be set by hand. Only its
    // entry is altered; 0x80 is the bit that means the key is down.
    static void setShift(bool down)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // Handles waiting messages first, so an editor opened or closed by a posted message is taken
    // into account. Null means no cell is being edited.
    HWND cell()
    {
        pumpMessages();
        return editor->cellEditor;
    }
    // The control id tells the kind of editor: 3 for a macro name, 4 for an argument, 7 for a text
    // line or comment. Without an editor the result is -1, which matches none.
    int cellId() { return cell() ? GetDlgCtrlID(editor->cellEditor) : -1; }
    std::string cellText()
    {
        char text[256] = "";
        GetWindowTextA(cell(), text, sizeof text);
        return text;
    }
    // Replaces the whole text at once and sends no keys. Tests that need the editor to react to
    // typing follow it with press().
    void type(const char* text) { SetWindowTextA(cell(), text); }
    void press(WPARAM key, bool shift = false)
    {
        setShift(shift);
        // Looked up once, because the key down may close the editor or open another. The key up
        // still goes to the first window, where it merely fails if that is gone.
        HWND target = cell();
        SendMessageA(target, WM_KEYDOWN, key, 0);
        SendMessageA(target, WM_KEYUP, key, 0);
        setShift(false);
        pumpMessages();
    }
    // A double click on the row at the header column's middle.
    void doubleClick(int row, int column)
    {
        RECT r;
        SendMessageA(editor->list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
        // A column reaches from its left neighbour's right edge to its own, and column 0 starts at
        // 0. With edges 50 and 130, column 1 has its middle at 90. The scroll offset is then taken
        // off, since the edges are counted from the unscrolled start.
        int left = column == 0 ? 0 : editor->header.rightEdges[(size_t)column - 1];
        int x = (left + editor->header.rightEdges[(size_t)column]) / 2 - listScroll(*editor);
        LPARAM point = MAKELPARAM(x, (r.top + r.bottom) / 2);
        // The order Windows uses for a double click: press, release, then the double click in
        // place of the second press.
        SendMessageA(editor->list, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageA(editor->list, WM_LBUTTONUP, 0, point);
        SendMessageA(editor->list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        pumpMessages();
    }
    // The cast is unchecked, so the row must be a macro call: 2, 4 or 7 in the folder as opened.
    // Rows inserted above shift these numbers.
    MdsMacroCall* callAt(int row) { return static_cast<MdsMacroCall*>(stores->children[(size_t)row]); }

    std::string path;
    TabbedEditor* editor = nullptr;
    MdsFolder* stores = nullptr;
    int savedActive_ = 0;
};

// Rows of Stores: 0 Ropes, 1 Anchors, 2 tool Hook 1, 3 comment, 4 tool Gaff 2, 5 option,
// 6 text line, 7 Tool Pole 3.

TEST_F(TabbedEditing, TabEntersEachArgumentAndTheEditsSurviveSaveAndReopen)
{
    doubleClick(2, 1);
    ASSERT_EQ(cellId(), 4) << "the argument editor";
    EXPECT_EQ(cellText(), "Hook");
    type("Grapple");
    press(VK_TAB);
    ASSERT_NE(cell(), nullptr);
    EXPECT_EQ(cellText(), "1") << "on to the cost";
    // Tab has already stored the first cell by the time the second is open.
    EXPECT_EQ(callAt(2)->arguments[0], "Grapple");
    EXPECT_TRUE(editor->modified);
    type("4");
    // Kept for comparison: Tab on the last argument must leave the very same window open, not
    // close it and open a new one.
    HWND before = cell();
    press(VK_TAB);
    EXPECT_EQ(cell(), before) << "the known macro's last argument keeps the editor";
    EXPECT_EQ(cellText(), "4");
    press(VK_TAB, true);
    EXPECT_EQ(cellText(), "Grapple") << "Shift+Tab goes back";
    press(VK_RETURN);
    EXPECT_EQ(cell(), nullptr);
    // The "4" was never confirmed with Enter; moving back with Shift+Tab stored it.
    EXPECT_EQ(callAt(2)->arguments, (std::vector<std::string>{"Grapple", "4"}));

    ASSERT_TRUE(saveDataSheet(*editor));
    // On disk a call is one line with its name and arguments separated by tabs.
    EXPECT_NE(readWholeFile(path).find("$$tool\tGrapple\t4"), std::string::npos);
}

// While a cell is typed in, Undo, Cut, Copy and Paste are the cell's; the elements keep
// no undo, so Undo is greyed otherwise.
TEST_F(TabbedEditing, UndoCutCopyAndPasteActOnTheCellBeingTyped)
{
    ClipboardLock clipboard;
    auto undoEnabled = [&] {
        HMENU menu = GetMenu(appState.frameWindow);
        // The editor greys its menu entries while handling WM_INITMENU, so the state is read only
        // after sending it.
        SendMessageA(editor->window, WM_INITMENU, (WPARAM)menu, 0);
        return !(GetMenuState(menu, IDM_UNDO, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    };
    auto send = [&](UINT id) {
        SendMessageA(editor->window, WM_COMMAND, id, 0);
        pumpMessages();
    };
    EXPECT_FALSE(undoEnabled());
    size_t rows = stores->children.size();
    doubleClick(2, 1);
    ASSERT_EQ(cellText(), "Hook");
    EXPECT_TRUE(undoEnabled());
    // The range 0 to -1 selects the whole text.
    SendMessageA(cell(), EM_SETSEL, 0, -1);
    send(IDM_COPY);
    SendMessageA(cell(), EM_SETSEL, 0, -1);
    // TRUE makes the replacement undoable. The cell now reads "Rope" while the clipboard still
    // holds "Hook", so the paste that follows makes a visible change.
    SendMessageA(cell(), EM_REPLACESEL, TRUE, (LPARAM) "Rope");
    SendMessageA(cell(), EM_SETSEL, 0, -1);
    send(IDM_PASTE);
    ASSERT_NE(cell(), nullptr) << "the cell stays open";
    EXPECT_EQ(cellText(), "Hook");
    send(IDM_UNDO);
    EXPECT_EQ(cellText(), "Rope");
    // Selects "Ro", so the cut leaves "pe".
    SendMessageA(cell(), EM_SETSEL, 0, 2);
    send(IDM_CUT);
    EXPECT_EQ(cellText(), "pe");
    EXPECT_EQ(stores->children.size(), rows) << "no element pasted or cut";
    press(VK_ESCAPE);
    EXPECT_EQ(callAt(2)->arguments[0], "Hook");
    EXPECT_FALSE(undoEnabled());
    // Would catch any message box: Undo without an open cell must neither report nor change
    // anything.
    DialogSeam seam;
    send(IDM_UNDO);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_FALSE(editor->modified);
}

TEST_F(TabbedEditing, AnEmptyFirstArgumentIsRefusedAndEscapeBringsTheStoredTextBack)
{
    doubleClick(2, 1);
    type("");
    // Every key that could leave the cell has to be refused while the first argument is empty.
    for (WPARAM key : {VK_TAB, VK_RETURN, VK_DOWN, VK_UP, VK_RIGHT}) {
        SCOPED_TRACE(key);
        press(key);
        ASSERT_NE(cell(), nullptr) << "the editor stays";
        EXPECT_EQ(cellText(), "");
    }
    press(VK_ESCAPE);
    EXPECT_EQ(cell(), nullptr);
    EXPECT_EQ(callAt(2)->arguments[0], "Hook");
    EXPECT_FALSE(editor->modified);

    // The same for a second argument with a valid new text: Escape drops it, and the document does
    // not count as modified.
    doubleClick(4, 2);
    type("99");
    press(VK_ESCAPE);
    EXPECT_EQ(cell(), nullptr);
    EXPECT_EQ(callAt(4)->arguments[1], "2");
    EXPECT_FALSE(editor->modified);
}

TEST_F(TabbedEditing, LosingTheFocusCommitsOnlyWhileTheProgramIsActive)
{
    // The order matters. The active round stores "Boathook", and the inactive round must still
    // find it there, since "Lost" stays uncommitted in an editor that remains open.
    for (int active : {1, 0}) {
        SCOPED_TRACE(active);
        appState.applicationActive = active;
        doubleClick(2, 1);
        type(active ? "Boathook" : "Lost");
        SetFocus(editor->tree);
        pumpMessages();
        EXPECT_EQ(callAt(2)->arguments[0], "Boathook");
        EXPECT_EQ(editor->cellEditor != nullptr, active == 0);
        // A command commits the editor it closes.
        if (active == 0) {
            // Sent twice because the command is a switch: the second puts the setting back as it
            // was.
            SendMessageA(editor->window, WM_COMMAND, IDM_EDIT_CELLS_AS_TEXT, 0);
            SendMessageA(editor->window, WM_COMMAND, IDM_EDIT_CELLS_AS_TEXT, 0);
            EXPECT_EQ(cell(), nullptr);
            EXPECT_EQ(callAt(2)->arguments[0], "Lost");
        }
    }
}

TEST_F(TabbedEditing, UpAndDownFollowTheRowsAndChangeEditorWithTheKindOfRow)
{
    doubleClick(4, 1);
    EXPECT_EQ(cellText(), "Gaff");
    {
        DialogSeam seam;
        // The Down key opens the option dialog before press() returns, so the answer has to be
        // queued first.
        seam.expect("editAdjDlg").press(IDCANCEL);
        press(VK_DOWN);
        EXPECT_EQ(seam.pending(), 0u) << "the option row is edited in the option dialog";
    }
    EXPECT_EQ(cell(), nullptr);
    EXPECT_EQ(stores->children.size(), 8u) << "an option that was there stays after Cancel";
    // Cancelling the dialog left no editor open, so the walk upwards starts anew. It begins in
    // column 2 to show what happens to the column on the way.
    doubleClick(4, 2);
    press(VK_UP);
    ASSERT_EQ(cellId(), 7) << "the comment row gets the text line editor";
    EXPECT_EQ(cellText(), "Sold by the crate");
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCURSEL, 0, 0), 3);
    type("Sold singly");
    // Going up also stores the comment typed so far. A comment has only one cell, so the call
    // above opens at argument 1 and not at the column 2 the walk began in.
    press(VK_UP);
    ASSERT_EQ(cellId(), 4) << "back on a macro call";
    EXPECT_EQ(cellText(), "Hook") << "the comment's only column is argument 1";
    EXPECT_EQ(static_cast<MdsComment*>(stores->children[3])->text, "Sold singly");
    // From row 2 the next row up is the folder Anchors, which has no cell to edit.
    press(VK_UP);
    EXPECT_EQ(cell(), nullptr) << "a folder row closes the editor";
}

TEST_F(TabbedEditing, ShiftEnterAddsACallOfTheSameMacroBelow)
{
    doubleClick(2, 2);
    // The new call goes right below row 2 and opens at its first argument, even though the editor
    // stood on the second: "Net" ends up in arguments[0].
    press(VK_RETURN, true);
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_TRUE(stores->children[3]->isMacroCall());
    EXPECT_EQ(callAt(3)->name, "tool");
    ASSERT_EQ(cellId(), 4);
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCURSEL, 0, 0), 3);
    type("Net");
    press(VK_RETURN);
    EXPECT_EQ(callAt(3)->arguments[0], "Net");
    EXPECT_TRUE(editor->modified);
}

TEST_F(TabbedEditing, NewItemTypesTheNameOverTheMacrosAndEscapeTakesTheRowAway)
{
    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);
    SendMessageA(editor->window, WM_COMMAND, IDM_NEW_MACRO_ITEM, 0);
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_EQ(cellId(), 3) << "the name editor";
    // The drop-down is a child of the list with id 6 and lives only as long as the name editor.
    HWND dropDown = GetDlgItem(editor->list, 6);
    ASSERT_NE(dropDown, nullptr);
    // It offers the two macros of the document, "rope" first.
    ASSERT_EQ(SendMessageA(dropDown, LB_GETCOUNT, 0, 0), 2);
    char first[32] = "";
    SendMessageA(dropDown, LB_GETTEXT, 0, (LPARAM)first);
    EXPECT_STREQ(first, "rope");
    press(VK_ESCAPE);
    EXPECT_EQ(cell(), nullptr);
    EXPECT_EQ(stores->children.size(), 8u) << "the new row is gone again";
    EXPECT_EQ(GetDlgItem(editor->list, 6), nullptr);

    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);
    SendMessageA(editor->window, WM_COMMAND, IDM_NEW_MACRO_ITEM, 0);
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_TRUE(stores->children[3]->isMacroCall()) << "after the current row";
    type("to");
    // The text was set without any typing, so this key makes the editor look up "to" in the
    // drop-down. A sent key down produces no character, so the text stays "to".
    press('O');
    press(VK_TAB);
    ASSERT_EQ(cellId(), 4) << "on to argument 1";
    EXPECT_EQ(callAt(3)->name, "tool") << "the drop-down's entry for what was typed";
    // Once the name is settled the header shows the macro's own argument names.
    EXPECT_EQ(editor->header.titles[1], "name");
    type("Oar");
    press(VK_RETURN);
    // The cost was never filled in and is not stored as an empty argument.
    EXPECT_EQ(callAt(3)->arguments, (std::vector<std::string>{"Oar"}));
}

TEST_F(TabbedEditing, ANewNameDropsTheArgumentsItsMacroDoesNotHaveAndUnknownMacrosGrowColumns)
{
    // Two arguments more than the macro "tool" declares, put in directly to have something to
    // lose.
    callAt(7)->arguments = {"Pole", "3", "extra", "more"};
    SendMessageA(editor->list, LB_SETCURSEL, 7, 0);
    // Modify opens the name editor, unlike the double clicks above that go straight to an
    // argument.
    SendMessageA(editor->window, WM_COMMAND, IDM_MODIFY_ITEM, 0);
    ASSERT_EQ(cellId(), 3);
    type("mystery");
    press('Y');
    press(VK_TAB);
    EXPECT_EQ(callAt(7)->macro, nullptr);
    EXPECT_EQ(callAt(7)->arguments.size(), 4u) << "an unknown macro keeps them";
    // The first Tab led from the name to argument 1. Three more reach argument 4, the last, and
    // the one after that adds a fifth.
    press(VK_TAB);
    press(VK_TAB);
    press(VK_TAB);
    ASSERT_NE(cell(), nullptr);
    press(VK_TAB);
    EXPECT_EQ(callAt(7)->arguments.size(), 5u) << "Tab past the last argument of an unknown macro adds one";
    press(VK_ESCAPE);

    SendMessageA(editor->list, LB_SETCURSEL, 7, 0);
    SendMessageA(editor->window, WM_COMMAND, IDM_MODIFY_ITEM, 0);
    type("tool");
    press(VK_RETURN);
    // Back on a known macro with two arguments, everything after the second is cut off.
    EXPECT_EQ(callAt(7)->arguments, (std::vector<std::string>{"Pole", "3"}));
    EXPECT_EQ(callAt(7)->name, "tool");
}

TEST_F(TabbedEditing, TextLinesAndCommentsAreInsertedAndEditedAsOneCell)
{
    // Row 7 is the last of the eight, so the comment inserted after it becomes child 8.
    SendMessageA(editor->list, LB_SETCURSEL, 7, 0);
    SendMessageA(editor->window, WM_COMMAND, IDM_INSERT_COMMENT, 0);
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_EQ(stores->children[8]->kind, kMdsComment);
    ASSERT_EQ(cellId(), 7);
    type("Ask at the counter");
    press(VK_RETURN, true);
    ASSERT_EQ(stores->children.size(), 10u) << "Shift+Enter adds another of the kind";
    EXPECT_EQ(stores->children[9]->kind, kMdsComment);
    // Ends the second comment; the first one had already been stored by Shift+Enter.
    press(VK_ESCAPE);
    EXPECT_EQ(static_cast<MdsComment*>(stores->children[8])->text, "Ask at the counter");

    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("comment \"Ask at the counter\""), std::string::npos);
}

TEST_F(TabbedEditing, ADeclaredArgumentTypeOpensItsDialogAndAChangeGoesOnToTheNextArgument)
{
    ASSERT_EQ(editor->document.readMacroString(
                  "$$argtype(colour, choose, \"Colour\", \"Pick one\", \"red|Red|green\")\r\n"
                  "$$macro paint(shade, name){{$$argdesc(shade:colour, The colour)}}\r\n"),
              1);
    callAt(2)->name = "paint";
    callAt(2)->arguments = {"red", "Hook"};
    // Writing the name alone leaves the call tied to its old macro. Linking looks up the new one,
    // and with it the declared argument types.
    callAt(2)->linkMacro(&editor->document);
    {
        DialogSeam seam;
        seam.expect("MacroChooseValue").press(IDCANCEL);
        doubleClick(2, 1);
    }
    EXPECT_EQ(cell(), nullptr) << "Cancel ends the editing";
    {
        // A change of case is a change.
        DialogSeam seam;
        seam.expect("MacroChooseValue")
            .inspect([](HWND dlg) {
                // Setting the selection by message sends no LBN_SELCHANGE, so the notification a
                // click would cause is sent by hand.
                SendDlgItemMessageA(dlg, IDC_CHOOSEVALUE_LIST, LB_SETCURSEL, 1, 0);
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CHOOSEVALUE_LIST, LBN_SELCHANGE),
                             (LPARAM)GetDlgItem(dlg, IDC_CHOOSEVALUE_LIST));
            })
            .press(IDOK);
        doubleClick(2, 1);
    }
    EXPECT_EQ(callAt(2)->arguments[0], "Red");
    EXPECT_TRUE(editor->modified);
    // The second argument has no declared type, so it opens as a plain cell.
    ASSERT_EQ(cellId(), 4) << "editing goes on at the name";
    EXPECT_EQ(cellText(), "Hook");
    press(VK_ESCAPE);

    // With the switch on, the same double click that opened the dialog gives a text cell.
    editCellsAsText = true;
    doubleClick(2, 1);
    ASSERT_EQ(cellId(), 4) << "as text when cells are edited as text";
    EXPECT_EQ(cellText(), "Red");
    press(VK_ESCAPE);
    editCellsAsText = false;
}

TEST_F(TabbedEditing, AdjustmentRequirementAndCategoryArgumentsAreEditedOnTheirItemPages)
{
    ASSERT_EQ(editor->document.readMacroString("$$macro gear(name, bonus, needs, cats){{$$argdesc(bonus:adj, The bonus)"
                                               "$$argdesc(needs:req, Needed)$$argdesc(cats:categories, Where)}}\r\n"),
              1);
    callAt(2)->name = "gear";
    // One value for each parameter. The requirement is left empty, but its page must still open.
    callAt(2)->arguments = {"Hook", "Str+1", "", "tools"};
    callAt(2)->linkMacro(&editor->document);
    {
        DialogSeam seam;
        seam.expect("EditAdjustmentsDlg").press(IDCANCEL);
        doubleClick(2, 2);
    }
    EXPECT_EQ(cell(), nullptr) << "Cancel ends the editing";
    EXPECT_FALSE(editor->modified);
    std::vector<std::string> rows;
    {
        DialogSeam seam;
        seam.expect("EditAdjustmentsDlg")
            .inspect([&](HWND dlg) {
                // Runs while the dialog is open and before the new entry is added, so rows holds
                // just what the argument was split into.
                HWND list = GetDlgItem(dlg, IDC_TEXTLIST_LIST);
                for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
                    char text[100] = "";
                    SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
                    rows.push_back(text);
                }
            })
            .setText(IDC_TEXTLIST_EDIT, "Dex+1")
            .press(IDC_TEXTLIST_ADD)
            .press(IDOK);
        // Editing goes on at the requirement, on the Requirements page with the
        // categories standing for the window names.
        seam.expect("EditRequirements").press(IDCANCEL);
        doubleClick(2, 2);
        // Lets an edit continued through a posted message open its dialog before the pending
        // answers are counted.
        pumpMessages();
        EXPECT_EQ(seam.pending(), 0u);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Str+1"}));
    // The adjustments are joined with a semicolon into the one argument.
    EXPECT_EQ(callAt(2)->arguments[1], "Str+1;Dex+1");
    EXPECT_TRUE(editor->modified);
    // The page borrowed the place of the window names for the categories, so the document's own
    // list must be back afterwards.
    EXPECT_EQ(editor->document.windowNames, (std::vector<std::string>{"Stores", "Boats"}));
    {
        // A change of case is a change.
        DialogSeam seam;
        seam.expect("EditCatListDlg")
            .inspect([](HWND dlg) { SendDlgItemMessageA(dlg, IDC_TEXTLIST_LIST, LB_SETCURSEL, 0, 0); })
            .setText(IDC_TEXTLIST_EDIT, "Tools")
            .press(IDC_TEXTLIST_CHANGE)
            .press(IDOK);
        // Column 4 is the categories argument, the last of the four.
        doubleClick(2, 4);
    }
    EXPECT_EQ(callAt(2)->arguments[3], "Tools");
}

TEST_F(TabbedEditing, NewOptionAddsARowEditedAtOnceAndOptionRowsAreEditedInTheOptionDialog)
{
    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);   // Hook
    {
        DialogSeam seam;
        // Two dialogs follow each other within the one command: the first chooses what to add, the
        // second fills in the new row.
        seam.expect("newOption").check(IDC_NEWOPT_ADD).press(IDOK);
        seam.expect("editAdjDlg").setText(IDC_OPTEDIT_NAME, "Barbed").setText(IDC_OPTEDIT_VALUE, "2").press(IDOK);
        SendMessageA(editor->window, WM_COMMAND, IDM_INSERT_NEW_OPTION, 0);
        EXPECT_EQ(seam.pending(), 0u);
    }
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_EQ(stores->children[3]->kind, kMdsOption) << "after Hook";
    auto* barbed = static_cast<MdsOption*>(stores->children[3]);
    EXPECT_STREQ(barbed->option.name, "Barbed");
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_TRUE(editor->modified);
    {
        DialogSeam seam;
        seam.expect("newOption").check(IDC_NEWOPT_ADD).press(IDOK);
        // Cancelling here has to remove the row just inserted, unlike cancelling the edit of an
        // option that was already there.
        seam.expect("editAdjDlg").press(IDCANCEL);
        SendMessageA(editor->window, WM_COMMAND, IDM_INSERT_NEW_OPTION, 0);
    }
    EXPECT_EQ(stores->children.size(), 9u) << "a new option left unfilled goes again";

    // The option was row 5 and moved to 6 when Barbed came in above it.
    auto* tarred = static_cast<MdsOption*>(stores->children[6]);
    ASSERT_EQ(tarred->kind, kMdsOption);
    // An option may have no name at all, and a null pointer must not reach std::string.
    std::string before = tarred->option.name ? tarred->option.name : "";
    std::string shownName;
    {
        DialogSeam seam;
        seam.expect("editAdjDlg")
            .inspect([&](HWND dlg) {
                char text[100] = "";
                GetDlgItemTextA(dlg, IDC_OPTEDIT_NAME, text, sizeof text);
                shownName = text;
            })
            .setText(IDC_OPTEDIT_NAME, "Pitch-tarred")
            .press(IDOK);
        doubleClick(6, 0);   // Gaff's option, one row further down now
    }
    EXPECT_EQ(shownName, before);
    EXPECT_STREQ(tarred->option.name, "Pitch-tarred");
    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("Pitch-tarred"), std::string::npos);
}

TEST_F(TabbedEditing, EditCellEditsTheCellUnderThePointWhereTheListsMenuOpened)
{
    // Builds the menu anew on each call, since the state of its entries follows from the current
    // menuPoint. The string it returns is a literal, so it stays valid after the menu is
    // destroyed.
    auto state = [&](UINT id) {
        HMENU menu = makeTabbedContextMenu(*editor, false);
        UINT flags = GetMenuState(GetSubMenu(menu, 0), id, MF_BYCOMMAND);
        DestroyMenu(menu);
        return (flags & MF_GRAYED) ? "grey" : "on";
    };
    RECT r;
    SendMessageA(editor->list, LB_GETITEMRECT, 4, (LPARAM)&r);
    SendMessageA(editor->list, LB_SETCURSEL, 4, 0);
    // Five pixels right of where column 1 ends lies column 2, at half the height of row 4.
    editor->menuPoint = POINT{editor->header.rightEdges[1] + 5, (r.top + r.bottom) / 2};
    EXPECT_STREQ(state(IDM_EDIT_CELL), "on");
    EXPECT_STREQ(state(IDM_HELP_GAME_SYSTEM), "on");
    EXPECT_STREQ(state(IDM_COPY), "on");
    SendMessageA(editor->window, WM_COMMAND, IDM_EDIT_CELL, 0);
    ASSERT_EQ(cellId(), 4);
    EXPECT_EQ(cellText(), "2") << "argument 2 of Gaff";
    press(VK_ESCAPE);

    // Far below the last row.
    editor->menuPoint = POINT{5, 2000};
    EXPECT_STREQ(state(IDM_EDIT_CELL), "grey") << "no row under the point";
    HMENU tree = makeTabbedContextMenu(*editor, true);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(tree, 0), 0), (UINT)IDM_MDS_PROPERTIES);
    DestroyMenu(tree);
}

TEST_F(TabbedEditing, GoToLineShowsTheElementOfTheLineOrNamesTheClosestAndStays)
{
    {
        DialogSeam seam;
        // The line number comes from the element itself, so the test does not depend on how the
        // fixture file is laid out.
        seam.expect("GOTOLINE").setText(IDC_GOTOLINE_NUMBER, std::to_string(callAt(4)->line)).press(IDOK);
        SendMessageA(editor->window, WM_COMMAND, IDM_GOTO_LINE, 0);
    }
    EXPECT_EQ(selectedFolder(*editor), stores);
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCURSEL, 0, 0), 4) << "Gaff's line";
    {
        DialogSeam seam;
        // After a line that is not found the dialog stays open, so it needs a Cancel once the
        // message box is answered.
        seam.expect("GOTOLINE").setText(IDC_GOTOLINE_NUMBER, "999").press(IDOK).press(IDCANCEL);
        seam.expectMessage("Could not find line 999. The closest line found is ").press(IDOK);
        SendMessageA(editor->window, WM_COMMAND, IDM_GOTO_LINE, 0);
    }
    EXPECT_EQ(selectedFolder(*editor)->name, "Boats") << "the closest line's element is shown";
}

// The search state is global and outlives the editor. It is set to its defaults before and after
// each test, so a text or option from one search cannot steer the next.
class TabbedSearch : public TabbedEditing {
protected:
    void SetUp() override
    {
        TabbedEditing::SetUp();
        mdsSearch = MdsSearch();
    }
    void TearDown() override
    {
        mdsSearch = MdsSearch();
        TabbedEditing::TearDown();
    }
    int current() { return (int)SendMessageA(editor->list, LB_GETCURSEL, 0, 0); }
};

TEST_F(TabbedSearch, SearchAgainGoesOnFromTheCurrentCellAndSaysWhenNothingIsThere)
{
    mdsSearch.findText = "a";
    SendMessageA(editor->list, LB_SETCURSEL, 4, 0);   // Gaff
    // The search starts behind the current cell, not at the row's start. Otherwise the "a" in Gaff
    // itself would be found again.
    callAt(4)->setCurrentColumn(1);
    SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH_AGAIN, 0);
    EXPECT_EQ(current(), 5) << "after Gaff's own cell: the option row";
    SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH_AGAIN, 0);
    EXPECT_EQ(current(), 6) << "the text line \"kept as it stands\"";

    // The current row is 6, so a hit in row 4 can come only from going on past the document's end
    // and starting over.
    mdsSearch.findText = "Gaff";
    SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH_AGAIN, 0);
    EXPECT_EQ(current(), 4) << "round the document back to the call";
    EXPECT_EQ(callAt(4)->currentColumn(), 1);

    mdsSearch.findText = "zzz";
    DialogSeam seam;
    seam.expectMessage("Could not find the text \"zzz\".").press(IDOK);
    SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH_AGAIN, 0);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(TabbedSearch, ReplaceAllCountsEveryCellAndNeverLoopsOnWhatItPutIn)
{
    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);
    {
        DialogSeam seam;
        // One open dialog runs three replacements in turn, each followed by its message box. The
        // boxes are expected in that same order.
        seam.expect("MDSFIND")
            .setText(IDC_MDSFIND_TEXT, "tool")
            .setText(IDC_MDSFIND_REPLACE, "implement")
            .check(IDC_MDSFIND_IGNORE_CASE)
            .press(IDC_MDSFIND_REPLACE_ALL)
            .setText(IDC_MDSFIND_TEXT, "zzz")
            .press(IDC_MDSFIND_REPLACE_ALL)
            .setText(IDC_MDSFIND_TEXT, "a")
            .setText(IDC_MDSFIND_REPLACE, "aa")
            .press(IDC_MDSFIND_REPLACE_ALL)
            .press(IDCANCEL);
        // The three are the names of rows 2, 4 and 7, the last written "Tool" and matched because
        // case is ignored.
        seam.expectMessage("Made 3 replacement(s).").press(IDOK);
        seam.expectMessage("Could not find the text \"zzz\".").press(IDOK);
        // The count is left out, since it depends on every "a" in the document.
        seam.expectMessage("replacement(s).").press(IDOK);
        SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH, 0);
        EXPECT_EQ(seam.pending(), 0u);
    }
    EXPECT_EQ(callAt(2)->name, "implement");
    EXPECT_EQ(callAt(7)->name, "implement");
    // The replacement contains the text searched for. "Gaff" becomes "Gaaff" and is not searched
    // again, or the run would never end.
    EXPECT_EQ(callAt(4)->arguments[0], "Gaaff") << "each cell once";
    EXPECT_TRUE(editor->modified);
}

TEST_F(TabbedSearch, ABrokenExpressionIsReportedOnceAndFindsNothing)
{
    // The open bracket without its partner makes the pattern invalid as a regular expression.
    mdsSearch.findText = "(unclosed";
    mdsSearch.regularExpression = true;
    DialogSeam seam;
    // The wording of the report is left open; what counts is that there is exactly one.
    seam.expectMessage("").press(IDOK);
    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);
    SendMessageA(editor->window, WM_COMMAND, IDM_SEARCH_AGAIN, 0);
    ASSERT_EQ(seam.messages().size(), 1u) << "the pattern's own report, no Not Found";
    EXPECT_EQ(current(), 2);
}

}   // namespace
