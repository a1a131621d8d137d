// The dialog editor driven as a user drives it: Dialog Item Properties on a dialog window,
// then mouse presses, drags and keys sent to the window and its controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "windows/editors/dialogeditor.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/sheets/charsheetsave.h"
#include "windows/sheets/sheetdialogcontrols.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

// Opens a copy of the editor's sheet and shows its dialog 1 with the fields A, B, Note and C. The
// tests send mouse and key messages to the dialog window and read the result from the list of
// items, which is kept in tab order.
class DialogEditor : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        std::string path = copyEditorFixture("editor.chr");
        window = open(path);
        ASSERT_NE(window, nullptr);
        sheet = getWindowSheet(window);
        // Runs before the dialog's window handle is read below, because this call creates the
        // window.
        ASSERT_TRUE(openDlgWindow(sheet, 1));
        pumpMessages();
        dialog = &sheet->dialogs[1];
        dlg = dialog->window;
        ASSERT_NE(dlg, nullptr);
    }
    // The sheet is opened from a copy in the sandbox, so a test that saves does not alter the
    // fixture for the others.
    std::string copyEditorFixture(const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath("dlgedit", name)));
        return sandbox.folder().file(name);
    }
    // Empties the message queue afterwards, so effects that were posted and not sent are also in
    // place when the test goes on.
    void command(UINT id)
    {
        SendMessageA(dlg, WM_COMMAND, id, 0);
        pumpMessages();
    }
    // The command is a switch: sent a second time it leaves edit mode, so call this only while the
    // mode is off.
    void enterEditMode()
    {
        command(IDM_MODIFY_DIALOG_FIELDS);
        ASSERT_TRUE(isDlgEditMode(dialog));
    }
    DlgItem* item(const char* name) { return field(name, 1); }
    // Positions are in the dialog window's client coordinates, the same ones that the items'
    // rectangles use.
    void press(int x, int y, WPARAM keys = 0)
    {
        SendMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
    }
    void moveTo(int x, int y, WPARAM keys = 0) { SendMessageA(dlg, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(x, y)); }
    // The button is already up when this message arrives, so only the extra keys, such as Shift,
    // are passed.
    void release(int x, int y, WPARAM keys = 0) { SendMessageA(dlg, WM_LBUTTONUP, keys, MAKELPARAM(x, y)); }
    void click(int x, int y, WPARAM keys = 0)
    {
        press(x, y, keys);
        release(x, y, keys);
    }
    // Moves by way of the halfway point, so the editor sees a drag in progress before the last
    // position. From (30, 17) to (60, 22) it passes (45, 19). Equal points make a press, two moves
    // on the spot and a release.
    void dragFrom(POINT from, POINT to, WPARAM keys = 0)
    {
        press(from.x, from.y, keys);
        moveTo((from.x + to.x) / 2, (from.y + to.y) / 2, keys);
        moveTo(to.x, to.y, keys);
        release(to.x, to.y, keys);
    }
    // Names come in list order, not in the order in which they were clicked.
    std::vector<std::string> selected()
    {
        std::vector<std::string> names;
        for (DlgItem* i = dialog->items; i; i = i->next)
            if (isDlgItemSelected(i))
                names.push_back(i->name);
        return names;
    }
    // Left, top, width and height, not two corners.
    static std::vector<short> rectOf(const DlgItem* i) { return {i->rect[0], i->rect[1], i->rect[2], i->rect[3]}; }
    // Where the control really is, for comparison with the stored rectangle. A RECT is laid out as
    // two points, so both corners are mapped from the screen to the parent in one call.
    static RECT controlRect(const DlgItem* i)
    {
        RECT r;
        GetWindowRect(i->window, &r);
        MapWindowPoints(nullptr, GetParent(i->window), (POINT*)&r, 2);
        return r;
    }
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (DlgItem* i = dialog->items; i; i = i->next)
            names.push_back(i->name);
        return names;
    }

    // Points into the sheet's own dialogs, so it is good only while that sheet is open.
    SheetDialog* dialog = nullptr;
    HWND dlg = nullptr;
};

TEST_F(DialogEditor, EditModeTakesTheControlsAndGivesThemBackUnchanged)
{
    // The handle and the window procedure are remembered to show that leaving edit mode restores
    // the same control and does not build another.
    HWND before = item("A")->window;
    WNDPROC ownProc = (WNDPROC)GetWindowLongPtrA(before, GWLP_WNDPROC);
    enterEditMode();
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(item("A")->window, GWLP_WNDPROC), dlgSubclass);
    EXPECT_NE(dlgEditorBarWindow(), nullptr);
    EXPECT_EQ(appState.currentAccelerators, frameResources.listAccel);
    // The editor's menu is on the frame, with the item's mark showing edit mode.
    HMENU menu = GetMenu(frame);
    SendMessageA(dlg, WM_INITMENU, (WPARAM)menu, 0);
    EXPECT_EQ(GetMenuState(menu, IDM_MODIFY_DIALOG_FIELDS, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_NE(GetMenuState(menu, IDM_FIELD_BUTTON, MF_BYCOMMAND), (UINT)-1);

    // A press on a control reaches the editor in the window's coordinates.
    SendMessageA(item("B")->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    // B starts at (20, 40), so a point 2, 2 inside it is (22, 42) in the window. Taken as window
    // coordinates, 2, 2 would lie outside all the fields and select nothing.
    SendMessageA(item("B")->window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(selected(), (std::vector<std::string>{"B"}));
    // The mouse capture must be given up with the release, or later clicks elsewhere would still
    // go to the editor.
    EXPECT_EQ(GetCapture(), nullptr);

    command(IDM_MODIFY_DIALOG_FIELDS);
    EXPECT_FALSE(isDlgEditMode(dialog));
    EXPECT_EQ(item("A")->window, before);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(before, GWLP_WNDPROC), ownProc);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
    EXPECT_NE(appState.currentAccelerators, frameResources.listAccel);
    EXPECT_EQ(GetFocus(), item("A")->window);   // the first field to type into
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(DialogEditor, ClicksShiftClicksAndRubberBandsSelect)
{
    enterEditMode();
    struct Step {
        const char* what;
        // Equal points are a plain click; different ones on empty ground draw a band. The band to
        // (45, 45) ends inside both A and B, so touching a field is enough. The band for Note runs
        // up and to the left, so its corners may come in either order.
        POINT from, to;
        WPARAM keys;
        std::vector<std::string> selected;
    };
    const Step steps[] = {
        {"click A", {30, 17}, {30, 17}, 0, {"A"}},
        {"click B drops A", {40, 47}, {40, 47}, 0, {"B"}},
        {"shift click C adds it", {170, 157}, {170, 157}, MK_SHIFT, {"B", "C"}},
        {"shift click B drops it", {40, 47}, {40, 47}, MK_SHIFT, {"C"}},
        {"band over A and B", {5, 5}, {45, 45}, 0, {"A", "B"}},
        {"shift band adds Note", {120, 100}, {100, 90}, MK_SHIFT, {"A", "B", "Note"}},
        {"band that does not move", {250, 20}, {250, 20}, 0, {}},
    };
    // A step starts from the selection that the step before it left, so the order of the table
    // matters.
    for (const Step& step : steps) {
        dragFrom(step.from, step.to, step.keys);
        EXPECT_EQ(selected(), step.selected) << step.what;
        // The release must end the drag or band; otherwise the next press would meet a
        // half-finished action.
        EXPECT_EQ(dlgEditState(dialog), DLGEDIT_NONE) << step.what;
        EXPECT_FALSE(sheet->flags & SHEET_CHANGED) << step.what;
    }
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
}

TEST_F(DialogEditor, DraggingASelectedItemMovesTheWholeSelectionAndUndoPutsItBack)
{
    enterEditMode();
    click(30, 17);
    click(40, 47, MK_SHIFT);
    std::vector<short> a = rectOf(item("A")), b = rectOf(item("B"));
    dragFrom({30, 17}, {60, 22});   // A is selected: B moves with it
    // The drag covers 30 to the right and 5 down, which takes A from (10, 10) to (40, 15) and B
    // from (20, 40) to (50, 45).
    EXPECT_EQ(rectOf(item("A")), (std::vector<short>{40, 15, 40, 14}));
    EXPECT_EQ(rectOf(item("B")), (std::vector<short>{50, 45, 40, 14}));
    EXPECT_EQ(controlRect(item("B")).left, 50);
    EXPECT_EQ(rectOf(item("Note")), (std::vector<short>{30, 80, 80, 14}));
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // The halfway move adds no entry of its own; the whole drag is one step back.
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_EQ(selected(), (std::vector<std::string>{"A", "B"}));

    command(IDM_UNDO);
    EXPECT_EQ(rectOf(item("A")), a);
    EXPECT_EQ(rectOf(item("B")), b);
    EXPECT_EQ(controlRect(item("B")).top, 40);
    EXPECT_EQ(undoEntries(), 0);
}

TEST_F(DialogEditor, ArrowKeysMoveTheSelectionOnePixelEachAsOneUndo)
{
    enterEditMode();
    // With nothing selected the key still records an (empty) change.
    SendMessageA(dlg, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);

    click(170, 157);
    for (UINT key : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_UP, VK_UP, VK_LEFT})
        SendMessageA(dlg, WM_KEYDOWN, key, 0);
    // Two steps right and one left give 150 + 1, one down and two up give 150 - 1.
    EXPECT_EQ(rectOf(item("C")), (std::vector<short>{151, 149, 40, 14}));
    command(IDM_UNDO);
    // Undo takes back only the last key, the step to the left, so x goes from 151 to 152.
    EXPECT_EQ(rectOf(item("C")), (std::vector<short>{152, 149, 40, 14}));
}

TEST_F(DialogEditor, AHandleSizesAnItemAndAnEditTextOfNewHeightGetsANewControl)
{
    enterEditMode();
    // The item stays the same throughout the test, while the control it refers to may be replaced.
    DlgItem* note = item("Note");
    HWND control = note->window;
    // Handles work on a selected field only, so Note is selected first. Its bottom right corner is
    // at 30 + 80 = 110 and 80 + 14 = 94.
    click(70, 87);
    // The bottom-right handle, dragged only to the right: the same control is moved.
    dragFrom({110, 94}, {130, 94});
    EXPECT_EQ(rectOf(note), (std::vector<short>{30, 80, 100, 14}));
    EXPECT_EQ(note->window, control);
    EXPECT_EQ(controlRect(note).right, 130);
    EXPECT_EQ(undoEntries(), 1);

    // Taller: a new control, with the id of its place, still selected and still edited.
    dragFrom({130, 94}, {130, 130});
    // The drag goes down by 130 - 94 = 36, and 14 + 36 = 50. An edit control's multiline style is
    // fixed when it is created, so the taller field needs a new control.
    EXPECT_EQ(rectOf(note), (std::vector<short>{30, 80, 100, 50}));
    EXPECT_FALSE(IsWindow(control));
    ASSERT_TRUE(IsWindow(note->window));
    // Note is the third field, and the mouse finds fields by id, so the new control must take over
    // that number.
    EXPECT_EQ(GetDlgCtrlID(note->window), kDlgItemFirstId + 2);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(note->window, GWLP_WNDPROC), dlgSubclass);
    EXPECT_TRUE(GetWindowLongA(note->window, GWL_STYLE) & ES_MULTILINE);
    EXPECT_TRUE(isDlgItemSelected(note));
    EXPECT_EQ(undoEntries(), 2);

    command(IDM_UNDO);
    command(IDM_UNDO);
    EXPECT_EQ(rectOf(note), (std::vector<short>{30, 80, 80, 14}));
    // Back at its old height the field is a single line again, still with the id of its place.
    EXPECT_FALSE(GetWindowLongA(note->window, GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(GetDlgCtrlID(note->window), kDlgItemFirstId + 2);
}

TEST_F(DialogEditor, AHandleOfAnUnselectedItemIsNoHandle)
{
    enterEditMode();
    dragFrom({108, 92}, {128, 118});   // starts inside Note: moves it instead
    EXPECT_EQ(rectOf(item("Note")), (std::vector<short>{50, 106, 80, 14}));
}

TEST_F(DialogEditor, TabOrderFollowsTheClicksAndEscapeKeepsTheOrderReached)
{
    enterEditMode();
    command(IDM_SET_TAB_ORDER);
    EXPECT_EQ(dlgEditState(dialog), DLGEDIT_TAB_ORDER);
    click(170, 157);   // C first
    click(70, 87);     // then Note
    // The clicked fields move to the front in the order of the clicks, and those not yet clicked
    // follow in their old order.
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "Note", "A", "B"}));
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    EXPECT_EQ(dlgEditState(dialog), DLGEDIT_TAB_ORDER);
    click(70, 87);   // numbered already: nothing
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "Note", "A", "B"}));
    SendMessageA(dlg, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(dlgEditState(dialog), DLGEDIT_NONE);
    // The controls carry the ids of their new places, so the mouse still finds them.
    EXPECT_EQ(GetDlgCtrlID(item("C")->window), kDlgItemFirstId);
    EXPECT_EQ(GetDlgCtrlID(item("B")->window), kDlgItemFirstId + 3);
    click(170, 157);
    EXPECT_EQ(selected(), (std::vector<std::string>{"C"}));

    // Numbering every item ends the state by itself.
    command(IDM_SET_TAB_ORDER);
    // Four clicks number all four fields, so no Escape is needed.
    for (POINT p : {POINT{30, 17}, POINT{40, 47}, POINT{170, 157}, POINT{70, 87}})
        click(p.x, p.y);
    EXPECT_EQ(order(), (std::vector<std::string>{"A", "B", "C", "Note"}));
    EXPECT_EQ(dlgEditState(dialog), DLGEDIT_NONE);
}

TEST_F(DialogEditor, ResizingTheWindowRecordsOneUndoEachTimeButNotMaximising)
{
    enterEditMode();
    RECT before;
    GetWindowRect(dlg, &before);
    // Both messages change the window's state, not the dialog's designed size, so neither may
    // leave an entry.
    SendMessageA(dlg, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(400, 300));
    SendMessageA(dlg, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(undoEntries(), 0);
    // Only the size is set. The borders stay as thick as they were, so the dialog's own width
    // grows by the same 40, from 300 to 340, and its height by 30.
    SetWindowPos(dlg, nullptr, 0, 0, before.right - before.left + 40, before.bottom - before.top + 30,
                 SWP_NOMOVE | SWP_NOZORDER);
    pumpMessages();
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_EQ(dialog->width, 340);
    EXPECT_EQ(dialog->height, 230);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);

    command(IDM_UNDO);
    RECT after;
    GetWindowRect(dlg, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(dialog->width, 300);
    EXPECT_EQ(undoEntries(), 0);   // the undo's own resize recorded nothing
}

TEST_F(DialogEditor, CommandsNotBuiltYetAreGreyAndSaySo)
{
    enterEditMode();
    click(30, 17);
    HMENU menu = GetMenu(frame);
    SendMessageA(dlg, WM_INITMENU, (WPARAM)menu, 0);
    for (UINT id : {IDM_CUT, IDM_ALIGN_LEFT, IDM_FIELD_TEXT, IDM_DUPLICATE, IDM_CENTER_VERTICALLY})
        EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_FALSE(GetMenuState(menu, IDM_SELECT_ALL, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED);
    DialogSeam seam;
    seam.expectMessage("Cut is not available yet.").press(IDOK);
    command(IDM_CUT);
    EXPECT_EQ(rectOf(item("A")), (std::vector<short>{10, 10, 40, 14}));
    command(IDM_SELECT_ALL);
    // All four fields: A, B, Note and C.
    EXPECT_EQ(selected().size(), 4u);
}

TEST_F(DialogEditor, MovedItemsAndTheTabOrderSurviveSaveAndReopen)
{
    enterEditMode();
    click(170, 157);
    // Moves C by -50 and -30, from (150, 150) to (100, 120), where the next click has to find it.
    dragFrom({170, 157}, {120, 127});
    command(IDM_SET_TAB_ORDER);
    click(120, 127);
    // Leaves edit mode while the tab order is still being set, with only C numbered; that order
    // must be kept.
    command(IDM_MODIFY_DIALOG_FIELDS);
    // Out of edit mode the fields take values again.
    EXPECT_EQ(shown(item("C")), "3");
    ASSERT_TRUE(saveCharsheet(window, sheet, false));

    // The first sheet is still open, so its file is copied to another name to make the program
    // read it afresh. The check that the two sheets differ makes sure of that.
    std::string copy = sandbox.folder().file("reopened.chr");
    ASSERT_TRUE(CopyFileA(sheet->path, copy.c_str(), FALSE));
    HWND reopened = open(copy);
    ASSERT_NE(reopened, nullptr);
    Sheet* again = getWindowSheet(reopened);
    ASSERT_NE(again, sheet);
    DlgItem* c = findDlgItemByName(&again->dialogs[1], "C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rectOf(c), (std::vector<short>{100, 120, 40, 14}));
    // C was the only field numbered, so it must head the list in the file that was read back.
    EXPECT_EQ(again->dialogs[1].items, c);
}

}   // namespace
