// Fields added with the dialog editor's Control tools and changed through their property
// dialogs, answered through the dialog seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogeditorfixture.h"
#include "lang/symtab.h"
#include "model/keywords.h"
#include "services/settings.h"
#include "windows/editors/comboentrydialog.h"
#include "windows/editors/dlgitemsave.h"
#include "windows/frame/frame.h"
#include "windows/frame/framebars.h"
#include "windows/sheets/charsheetsave.h"

namespace {

// Drives the field tools and property dialogs from end to end: a tool command and a click create a
// field, and an edit command, a double click or Enter opens its dialog. A DialogSeam types the
// answers and presses the buttons; its script must be queued before the message is sent, because
// the dialog is answered before the sending helper returns. The tests then compare the field, its
// variable in the sheet's symbol table, its control, the undo stack and the changed flag. Later
// tests carry the result through save and reopen and repeat the work on the sheet window's own
// dialog.
class DialogItems : public DialogEditor {
protected:
    // Adds a field with the tool by a click at the point; the field added.
    DlgItem* add(UINT tool, int x, int y)
    {
        command(tool);
        // Counted once the tool is chosen, so the click alone must raise the number by one. A new
        // field goes to the end of the list, which is why last() finds it; with no new field, or
        // more than one, the result is null.
        int before = count();
        click(x, y);
        return count() == before + 1 ? last() : nullptr;
    }
    int count()
    {
        int n = 0;
        for (DlgItem* i = dialog->items; i; i = i->next)
            n++;
        return n;
    }
    DlgItem* last()
    {
        DlgItem* i = dialog->items;
        while (i && i->next)
            i = i->next;
        return i;
    }
    // Aims two pixels inside the field's top left corner, in the dialog's client coordinates, so
    // it follows the field wherever it was placed.
    void doubleClick(const DlgItem* i)
    {
        SendMessageA(dlg, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(i->rect[0] + 2, i->rect[1] + 2));
        SendMessageA(dlg, WM_LBUTTONUP, 0, MAKELPARAM(i->rect[0] + 2, i->rect[1] + 2));
        pumpMessages();
    }
    bool defined(const char* name) { return findVariable(sheet->symbols, name) != nullptr; }
    // Expected sizes are built from the dialog's own character cell, so the tests do not depend on
    // the font's measurements.
    int cw() { return dlgWindowData(dialog)->charWidth; }
    int ch() { return dlgWindowData(dialog)->charHeight; }
};

TEST_F(DialogItems, EveryToolAddsItsKindWithItsSizeTextAndAFreshVariable)
{
    enterEditMode();
    // One and a half character heights, rounded up: a height of 15 gives (45 + 1) / 2 = 23, and 16
    // gives 49 / 2 = 24.
    int oneAndHalf = (3 * ch() + 1) / 2;
    struct Case {
        UINT tool;
        int kind;
        const char* templateName;
        int width, height;
        const char* text;   // null: none
        const char* name;   // null: none
        bool variable;
    };
    // The order of the rows matters. The first field with a variable is named variable and the
    // next ones variable0, variable1 and so on, so moving or inserting a row changes the names
    // expected of those after it.
    const Case cases[] = {
        {IDM_FIELD_TEXT, KW_text, "textItemDlg", 8 * cw(), ch(), "Text", nullptr, false},
        {IDM_FIELD_EDIT_TEXT, KW_edittext, "editTextItemDlg", 10 * cw(), oneAndHalf + 1, "Edit Text", "Name", false},
        {IDM_FIELD_EDIT_VARIABLE, KW_editvar, "editVarItemDlg", 6 * cw(), oneAndHalf + 1, "0", "variable", true},
        {IDM_FIELD_FORMULA_REFERENCE, KW_formula, "formulaItemDlg", 6 * cw(), ch(), "0", "variable0", true},
        {IDM_FIELD_DROPDOWN_LIST, KW_combobox, "comboBoxItemDlg", 10 * cw(), 8 * ch(), "0", "variable1", true},
        {IDM_FIELD_GROUP_BOX, KW_groupbox, "groupBoxItemDlg", 12 * cw(), 4 * ch(), "Groupbox", nullptr, false},
        {IDM_FIELD_CHECKBOX, KW_checkbox, "checkBoxItemDlg", 14 * cw(), oneAndHalf, "Checkbox", "variable2", true},
        {IDM_FIELD_PICTURE, KW_picture, "editPictureItemDlg", 60, 60, nullptr, "Picture", false},
        {IDM_FIELD_LIST_BOX, KW_list, "listBoxItemDlg", 20 * cw(), 4 * ch(), "0", "variable3", true},
        {IDM_FIELD_BUTTON, KW_button, "buttonItemDlg", 6 * cw() + 24, ch() + 12, "Button", "variable4", true},
        {IDM_FIELD_BITMAP, KW_dispbm, "bitmapItemDlg", 60, 60, "1", "variable5", true},
    };
    // Control ids follow the place in the list: with n fields there at the start, the first one
    // added has kDlgItemFirstId + n. It is raised once per row, in the id check below.
    int position = count();
    short x = 150, y = 5;
    for (const Case& c : cases) {
        // A click on a field already there adds the new one at the point as well (away
        // from the corner handles of the selected one, which would size it).
        x += 5, y += 5;
        DlgItem* added = add(c.tool, x, y);
        ASSERT_NE(added, nullptr) << c.templateName;
        EXPECT_EQ(added->kind, c.kind) << c.templateName;
        EXPECT_EQ(rectOf(added), (std::vector<short>{x, y, (short)c.width, (short)c.height})) << c.templateName;
        EXPECT_STREQ(added->value ? added->value : "(none)", c.text ? c.text : "(none)") << c.templateName;
        EXPECT_STREQ(added->name ? added->name : "(none)", c.name ? c.name : "(none)") << c.templateName;
        EXPECT_EQ(added->variable != nullptr, c.variable) << c.templateName;
        if (c.variable) {
            EXPECT_EQ(findVariable(sheet->symbols, c.name), added->variable) << c.templateName;
        }
        EXPECT_EQ(GetDlgCtrlID(added->window), kDlgItemFirstId + position++) << c.templateName;
        EXPECT_EQ((WNDPROC)GetWindowLongPtrA(added->window, GWLP_WNDPROC), dlgSubclass) << c.templateName;
        EXPECT_EQ(selected().size(), 1u) << c.templateName;
        EXPECT_TRUE(isDlgItemSelected(added)) << c.templateName;
        EXPECT_EQ(dlgEditState(dialog), DLGEDIT_NONE) << c.templateName;

        // Its property dialog shows what it holds; Cancel changes nothing.
        DialogSeam seam;
        seam.expect(c.templateName)
            .inspect([&](HWND d) {
                // Starts empty, so a field without a name compares equal to "" in the check below.
                char name[80] = "";
                GetDlgItemTextA(d, IDC_DLGITEM_NAME, name, sizeof name);
                EXPECT_STREQ(name, c.name && c.kind != KW_text && c.kind != KW_groupbox ? c.name : "")
                    << c.templateName;
            })
            .press(IDCANCEL);
        command(IDM_EDIT_OBJECT);
        EXPECT_EQ(seam.pending(), 0u) << c.templateName;
    }
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // Adding eleven fields marks the sheet as changed but leaves nothing on the undo stack.
    EXPECT_EQ(undoEntries(), 0);
    DlgItem* list = findDlgItemByName(dialog, "variable3");
    ASSERT_NE(list->list, nullptr);
    EXPECT_STREQ(list->list->name, "List Name");
    // The list structure has its own pointer to the variable, which must stay equal to the one in
    // the field.
    EXPECT_EQ(list->list->variable, list->variable);
}

TEST_F(DialogItems, RenamingMovesTheVariableAndACaseChangeKeepsIt)
{
    enterEditMode();
    DlgItem* b = item("B");
    // Kept to show that going from B to b leaves the same Variable object in place, not a new one
    // with an equal value.
    Variable* before = b->variable;
    {
        DialogSeam seam;
        seam.expect("editVarItemDlg").setText(IDC_DLGITEM_NAME, "b").press(IDOK);
        doubleClick(b);
    }
    EXPECT_STREQ(b->name, "b");
    EXPECT_EQ(b->variable, before);

    // The point lies on field B. Selecting it first gives the Enter key below one field to open.
    click(40, 47);
    {
        DialogSeam seam;
        seam.expect("editVarItemDlg").setText(IDC_DLGITEM_NAME, "Strength_2").press(IDOK);
        SendMessageA(dlg, WM_KEYDOWN, VK_RETURN, 0);   // Enter opens the selected field
        pumpMessages();
    }
    EXPECT_STREQ(b->name, "Strength_2");
    // A real rename has three effects: the new name is defined, the old one is gone from the
    // symbol table, and the value 2 has come along.
    EXPECT_TRUE(defined("Strength_2"));
    EXPECT_FALSE(defined("B"));
    EXPECT_EQ(value("Strength_2"), "2");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
}

TEST_F(DialogItems, ABadNameOrAVariableTakenAlreadyIsRefusedAndTheFieldStaysAsItWas)
{
    enterEditMode();
    DlgItem* b = item("B");
    HWND control = b->window;
    struct Case {
        const char* name;
        const char* message;
    };
    // The first three names break the naming rules with a leading digit, a hyphen and an empty
    // text. The last is well formed but belongs to field A, so it fails later, when B's value 2
    // would have to be defined under it.
    const Case cases[] = {
        {"1abc", "Illegal name: '1abc'"},
        {"a-b", "Illegal name: 'a-b'"},
        {"", "Illegal name: ''"},
        {"A", "Unable to define variable A with value 2"},
    };
    for (const Case& c : cases) {
        DialogSeam seam;
        // OK is refused with the message queued below and the dialog stays open, so Cancel is
        // needed to end it. Without that second press the script would not close the dialog.
        seam.expect("editVarItemDlg").setText(IDC_DLGITEM_NAME, c.name).press(IDOK).press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        doubleClick(b);
        EXPECT_EQ(seam.pending(), 0u) << c.name;
        EXPECT_STREQ(b->name, "B") << c.name;
        // The same window handle shows that the refused change did not rebuild the control.
        EXPECT_EQ(b->window, control) << c.name;
        EXPECT_EQ(value("B"), "2") << c.name;
        EXPECT_EQ(value("A"), "1") << c.name;
    }
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    // A leading underscore is allowed, and digits are allowed after the first character.
    EXPECT_TRUE(isValidDlgItemName("_a1"));
}

TEST_F(DialogItems, OkWithoutAChangeKeepsTheUndoStackAndAChangeEmptiesIt)
{
    enterEditMode();
    click(40, 47);
    SendMessageA(dlg, WM_KEYDOWN, VK_RIGHT, 0);
    // The arrow key moved B, which left one undo entry and set the changed flag. The flag is
    // cleared here so that a later set flag could come from the OK alone.
    sheet->flags &= ~SHEET_CHANGED;
    ASSERT_EQ(undoEntries(), 1);
    {
        DialogSeam seam;
        seam.expect("editVarItemDlg").press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // Transparent is a style of the control: it is made anew, in its place and edited.
    HWND control = item("B")->window;
    {
        DialogSeam seam;
        seam.expect("editVarItemDlg").check(IDC_DLGITEM_TRANSPARENT).press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    DlgItem* b = item("B");
    EXPECT_TRUE(b->flags & DLGITEM_TRANSPARENT);
    EXPECT_FALSE(IsWindow(control));
    // B is second in the list, so its index is 1. The new control must take over that id and be
    // subclassed again, or the editor would lose track of it.
    EXPECT_EQ(GetDlgCtrlID(b->window), kDlgItemFirstId + 1);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(b->window, GWLP_WNDPROC), dlgSubclass);
    EXPECT_EQ(undoEntries(), 0);
    HMENU menu = GetMenu(frame);
    // Menu items are grayed while the menu is being initialised, and no menu is opened here, so
    // the message is sent by hand before the state is read.
    SendMessageA(dlg, WM_INITMENU, (WPARAM)menu, 0);
    EXPECT_TRUE(GetMenuState(menu, IDM_UNDO, MF_BYCOMMAND) & MF_GRAYED);
    // The mouse still finds it by its id.
    click(b->rect[0] + 2, b->rect[1] + 2);
    EXPECT_EQ(selected(), (std::vector<std::string>{"B"}));
}

TEST_F(DialogItems, AFormulaShowsItsNewValueAndABadExpressionKeepsTheDialogOpen)
{
    enterEditMode();
    DlgItem* formula = add(IDM_FIELD_FORMULA_REFERENCE, 200, 100);
    ASSERT_NE(formula, nullptr);
    {
        DialogSeam seam;
        // The expression lacks its right operand, so OK brings the message and the dialog remains
        // until Cancel. The field keeps the "0" it was created with.
        seam.expect("formulaItemDlg").setText(IDC_DLGITEM_EXPRESSION, "1+").press(IDOK).press(IDCANCEL);
        seam.expectMessage("Expression error").press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    EXPECT_STREQ(formula->value, "0");
    {
        DialogSeam seam;
        seam.expect("formulaItemDlg")
            .setText(IDC_DLGITEM_EXPRESSION, "A+C")
            .setText(IDC_DLGITEM_TOOLTIP, "\"sum\"")
            .check(IDC_DLGITEM_RIGHT)
            .press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    EXPECT_STREQ(formula->value, "A+C");
    // The tooltip is kept as typed, with its quotation marks.
    EXPECT_STREQ(formula->tooltip, "\"sum\"");
    EXPECT_EQ(formula->alignment, KW_right);
    // As the first field added with a variable, the formula is named variable. A is 1 and C is 3,
    // so A+C gives 4, both in the symbol table and in the control.
    EXPECT_EQ(value("variable"), "4");
    EXPECT_EQ(shown(formula), "4");
}

TEST_F(DialogItems, ABitmapFieldTakesItsFilesInTheOrderOfItsList)
{
    enterEditMode();
    DlgItem* bitmap = add(IDM_FIELD_BITMAP, 200, 100);
    ASSERT_NE(bitmap, nullptr);
    DialogSeam seam;
    // The list is traced like this: the first Add is refused, then come one, then one and two. Up
    // makes it two, one, and Change turns two into three, giving three, one. This relies on an
    // added entry being selected and on the selection moving with it.
    seam.expect("bitmapItemDlg")
        .press(IDC_DLGITEM_BITMAP_ADD)   // nothing typed yet
        .setText(IDC_DLGITEM_BITMAP, "one.bmp")
        .press(IDC_DLGITEM_BITMAP_ADD)
        .setText(IDC_DLGITEM_BITMAP, "two.bmp")
        .press(IDC_DLGITEM_BITMAP_ADD)
        .press(IDC_DLGITEM_BITMAP_UP)
        .setText(IDC_DLGITEM_BITMAP, "three.bmp")
        .press(IDC_DLGITEM_BITMAP_CHANGE)
        .setText(IDC_DLGITEM_EXPRESSION, "A+1")
        .press(IDOK);
    seam.expectMessage("The File name field is empty. There must be something in it to Add.").press(IDOK);
    command(IDM_EDIT_OBJECT);
    EXPECT_EQ(seam.pending(), 0u);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Bitmap Name Empty");
    ASSERT_EQ(bitmap->bitmapCount, 2);
    EXPECT_STREQ(bitmap->bitmapFiles[0], "three.bmp");
    EXPECT_STREQ(bitmap->bitmapFiles[1], "one.bmp");
    EXPECT_STREQ(bitmap->value, "A+1");
    // A is 1, so A+1 gives 2.
    EXPECT_EQ(value("variable"), "2");
}

TEST_F(DialogItems, RefusedValuesOfEditVariableAndListFieldsKeepTheDialogOpenAndTheFieldAsItWas)
{
    enterEditMode();
    DlgItem* list = add(IDM_FIELD_LIST_BOX, 200, 100);
    ASSERT_NE(list, nullptr);
    struct Case {
        const char* what;
        const DlgItem* field;
        const char* templateName;
        int control;
        const char* text;
        const char* message;
    };
    // The Gear row fails as intended only after the second list field below has been given that
    // name, so that field must exist before the loop runs.
    const Case cases[] = {
        {"default", item("B"), "editVarItemDlg", IDC_DLGITEM_DEFAULT, "1+", "Default value is illegal"},
        {"maximum", list, "listBoxItemDlg", IDC_DLGITEM_MAX_ITEMS, "many", "Max items value is improperly formed"},
        {"list name", list, "listBoxItemDlg", IDC_DLGITEM_LIST_NAME, "Gear",
         "The list name Gear conflicts with the list named Gear."},
    };
    // Another list field of the sheet already has the name.
    DlgItem* other = add(IDM_FIELD_LIST_BOX, 100, 170);
    ASSERT_NE(other, nullptr);
    // The name is written straight into the structure. It is an array there, so sizeof gives its
    // full room, and lstrcpynA counts the terminator within that size.
    lstrcpynA(other->list->name, "Gear", sizeof other->list->name);
    // Adding the two list fields set the flag. Clearing it lets the check after the loop prove
    // that three refused edits leave the sheet unchanged.
    sheet->flags &= ~SHEET_CHANGED;
    for (const Case& c : cases) {
        // The edit command works on the selection, so the field under test must be the one
        // selected; the list field added last would otherwise still be in it.
        selectAllDlgItems(dialog, false);
        setDlgItemSelected(const_cast<DlgItem*>(c.field), true);
        DialogSeam seam;
        seam.expect(c.templateName).setText(c.control, c.text).press(IDOK).press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        command(IDM_EDIT_OBJECT);
        EXPECT_EQ(seam.pending(), 0u) << c.what;
    }
    // Nothing of the refused texts may stay: the default is still null, and the list still has its
    // first name and a maximum of 0.
    EXPECT_EQ(item("B")->defaultValue, nullptr);
    EXPECT_STREQ(list->list->name, "List Name");
    EXPECT_EQ(list->list->maxItems, 0);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    // Accepted, the list takes them.
    selectAllDlgItems(dialog, false);
    setDlgItemSelected(list, true);
    DialogSeam seam;
    seam.expect("listBoxItemDlg")
        .setText(IDC_DLGITEM_LIST_NAME, "Spells")
        .setText(IDC_DLGITEM_MAX_ITEMS, "12")
        .setText(IDC_DLGITEM_LEVEL_PROMPT, "Circle")
        .setText(IDC_DLGITEM_NAME, "spells")
        .press(IDOK);
    command(IDM_EDIT_OBJECT);
    EXPECT_STREQ(list->list->name, "Spells");
    EXPECT_EQ(list->list->maxItems, 12);
    EXPECT_STREQ(list->list->levelPrompt, "Circle");
    // Besides the pointer, the list holds the variable's name, so a renamed field must update
    // both. The list's own name, Spells, is separate from the variable's name, spells.
    EXPECT_STREQ(list->list->variableName, "spells");
    EXPECT_EQ(list->list->variable, list->variable);
    EXPECT_EQ(findVariable(sheet->symbols, "spells"), list->variable);
}

TEST(ComboValueRows, PairsBecomeRowsAndRowsPairs)
{
    std::vector<std::string> rows;
    // The stored string has the text before the value, while a row shows the value first:
    // "Small;1" becomes 1, a tab and Small.
    EXPECT_TRUE(comboEntryRows("Small;1;Large;2", rows));
    EXPECT_EQ(rows, (std::vector<std::string>{"1\tSmall", "2\tLarge"}));
    std::string values;
    EXPECT_TRUE(buildComboValues(rows, values));
    EXPECT_EQ(values, "Small;1;Large;2");

    EXPECT_FALSE(comboEntryRows("Small;1;Large", rows));   // a text without its value
    // The complete pair before the odd text is still delivered, and the two rows of the earlier
    // call are replaced, not added to.
    EXPECT_EQ(rows, (std::vector<std::string>{"1\tSmall"}));
    values = "kept";
    EXPECT_FALSE(buildComboValues({}, values));
    // An empty list is refused, and so is a row without a tab. The second call has one good row
    // before the bad one, yet the output keeps its former text: it is not left half built.
    EXPECT_FALSE(buildComboValues({"1\tSmall", "2 Large"}, values));
    EXPECT_EQ(values, "kept");
}

TEST_F(DialogItems, ComboValuesAreConstantsWithoutSemicolonsAndNewThenCancelAddsNothing)
{
    enterEditMode();
    DlgItem* combo = add(IDM_FIELD_DROPDOWN_LIST, 200, 100);
    ASSERT_NE(combo, nullptr);
    auto rows = [](HWND d) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(d, IDC_DLGITEM_VALUES);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); i++) {
            // LB_GETTEXT is given no buffer size, so the rows of this test must fit in 300
            // characters with the terminator.
            char row[300] = "";
            SendMessageA(list, LB_GETTEXT, i, (LPARAM)row);
            out.push_back(row);
        }
        return out;
    };
    DialogSeam seam;
    auto& props = seam.expect("comboBoxItemDlg");
    // A new drop-down list starts with one entry, the text Value with the value 0.
    props.inspect([&](HWND d) { EXPECT_EQ(rows(d), (std::vector<std::string>{"0\tValue"})); })
        .press(IDC_DLGITEM_VALUE_NEW)   // cancelled: the list as it was
        .inspect([&](HWND d) { EXPECT_EQ(rows(d), (std::vector<std::string>{"0\tValue"})); })
        .press(IDC_DLGITEM_VALUE_NEW)
        .press(IDC_DLGITEM_VALUE_NEW)
        .inspect([&](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"0\tValue", "12\tSmall", "\"x\"\tLarge"}));
        })
        .setText(IDC_DLGITEM_NAME, "Size")
        .press(IDOK);
    // Three presses of New open three entry dialogs, answered in the order queued here: the first
    // is cancelled, the second adds Small after two refusals, and the third adds Large.
    seam.expect("comboBoxEntryDlg").press(IDCANCEL);
    // abc is not a constant. The quoted "1;2" is one, but its semicolon would split the stored
    // string, where semicolons separate texts and values. 12 passes both checks and closes the
    // dialog.
    seam.expect("comboBoxEntryDlg")
        .setText(IDC_COMBOENTRY_TEXT, "Small")
        .setText(IDC_COMBOENTRY_VALUE, "abc")
        .press(IDOK)
        .setText(IDC_COMBOENTRY_VALUE, "\"1;2\"")
        .press(IDOK)
        .setText(IDC_COMBOENTRY_VALUE, "12")
        .press(IDOK);
    seam.expectMessage("Value is not valid constant.").press(IDOK);
    seam.expectMessage("may not contain ';'").press(IDOK);
    seam.expect("comboBoxEntryDlg")
        .setText(IDC_COMBOENTRY_TEXT, "Large")
        .setText(IDC_COMBOENTRY_VALUE, "\"x\"")
        .press(IDOK);
    command(IDM_EDIT_OBJECT);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_STREQ(combo->comboValues, "Value;0;Small;12;Large;\"x\"");
    EXPECT_STREQ(combo->name, "Size");
    // The control was filled from the new values as well: the first entry and the two added make
    // three.
    EXPECT_EQ(SendMessageA(combo->window, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(value("Size"), "0");
}

TEST_F(DialogItems, AFontChoiceIsKeptOnlyWhenThePropertyDialogIsSaved)
{
    enterEditMode();
    click(40, 47);
    {
        // OK in the font dialog, then Cancel of the property dialog: nothing stays.
        DialogSeam seam;
        seam.expect("editVarItemDlg").press(IDC_DLGITEM_FONTS).press(IDCANCEL);
        seam.expect("FontListEdit").check(IDC_FONTLIST_USE_EXP).setText(IDC_FONTLIST_EXPRESSION, "1").press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    EXPECT_EQ(item("B")->fontExp, nullptr);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);
    {
        // A cancelled second opening keeps what the first one chose.
        DialogSeam seam;
        // The second opening starts from the pending choice of the first, not from the field,
        // whose fontExp is still null at this point. Choosing the default there and cancelling
        // must leave the pending "1" alone.
        seam.expect("editVarItemDlg").press(IDC_DLGITEM_FONTS).press(IDC_DLGITEM_FONTS).press(IDOK);
        seam.expect("FontListEdit").check(IDC_FONTLIST_USE_EXP).setText(IDC_FONTLIST_EXPRESSION, "1").press(IDOK);
        seam.expect("FontListEdit")
            .inspect([](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, IDC_FONTLIST_USE_EXP), BST_CHECKED); })
            .check(IDC_FONTLIST_DEFAULT)
            .press(IDCANCEL);
        command(IDM_EDIT_OBJECT);
    }
    ASSERT_NE(item("B")->fontExp, nullptr);
    EXPECT_STREQ(item("B")->fontExp, "1");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
}

TEST_F(DialogItems, AddedAndEditedFieldsSurviveSaveAndReopen)
{
    enterEditMode();
    DlgItem* box = add(IDM_FIELD_CHECKBOX, 200, 100);
    ASSERT_NE(box, nullptr);
    {
        DialogSeam seam;
        seam.expect("checkBoxItemDlg")
            .setText(IDC_DLGITEM_TEXT, "Armoured")
            .setText(IDC_DLGITEM_NAME, "armoured")
            .setText(IDC_DLGITEM_SCRIPT, "x = 1")
            .press(IDOK);
        command(IDM_EDIT_OBJECT);
    }
    ASSERT_NE(add(IDM_FIELD_TEXT, 200, 140), nullptr);
    // The same command leaves edit mode, after which the check box shows its text as it does in
    // normal use.
    command(IDM_MODIFY_DIALOG_FIELDS);
    EXPECT_EQ(shown(box), "Armoured");
    HKEY key = openSettingsKey();
    // Remembered so that the preference can be put back after both forms have been written.
    int form = ::readSetting(key, setting::binary);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // The form a sheet is saved in follows the preference.
        ::writeSetting(key, setting::binary, binary ? 1 : 0);
        // The second pass saves again with no edit in between, so the sheet is marked as changed
        // by hand.
        markSheetModified(sheet, 1);
        ASSERT_TRUE(saveCharsheet(window, sheet, false));

        // The original is still open in its own window, and so is the first copy during the second
        // pass, so each form is reopened from a path of its own.
        std::string copy = sandbox.folder().file(binary ? "reopened-binary.chr" : "reopened.chr");
        ASSERT_TRUE(CopyFileA(sheet->path, copy.c_str(), FALSE));
        HWND reopened = open(copy);
        ASSERT_NE(reopened, nullptr);
        Sheet* again = getWindowSheet(reopened);
        EXPECT_EQ((again->flags & SHEET_BINARY) != 0, binary) << "the file was written in that form";
        DlgItem* saved = findDlgItemByName(&again->dialogs[1], "armoured");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->kind, KW_checkbox);
        EXPECT_STREQ(saved->value, "Armoured");
        EXPECT_STREQ(saved->script, "x = 1");
        EXPECT_EQ(rectOf(saved), rectOf(box));
        EXPECT_NE(findVariable(again->symbols, "armoured"), nullptr);
        // The text field has no name to look up. It was added right after the check box, so
        // finding it next also shows that the order of the list was saved.
        DlgItem* text = saved->next;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->kind, KW_text);
        EXPECT_STREQ(text->value, "Text");
    }
    ::writeSetting(key, setting::binary, form);
    closeSettingsKey(key);
}

TEST_F(DialogItems, TheSheetWindowsOwnDialogIsEditedLikeAnyOtherAndKeepsItsEdits)
{
    SheetDialog* main = &sheet->dialogs[0];
    // Dialog 0 lives in the sheet window itself, so the messages go to window; the fixture's
    // command and click helpers would reach dialog 1.
    auto send = [&](UINT msg, WPARAM w, LPARAM l) {
        SendMessageA(window, msg, w, l);
        pumpMessages();
    };
    send(WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    ASSERT_TRUE(isDlgEditMode(main));
    EXPECT_NE(dlgEditorBarWindow(), nullptr);
    send(WM_COMMAND, IDM_FIELD_TEXT, 0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 60));
    send(WM_LBUTTONUP, 0, MAKELPARAM(100, 60));
    // This dialog starts with a single field, so the one just added is second in its list.
    DlgItem* text = main->items ? main->items->next : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, KW_text);
    EXPECT_EQ(text->rect[0], 100);
    EXPECT_EQ(text->rect[1], 60);

    // The sheet window's size is the dialog's, recorded as one undoable change.
    RECT before;
    GetWindowRect(window, &before);
    // The frame keeps its thickness, so 20 and 10 pixels more outside are the same inside: a
    // dialog of 200 by 100 becomes 220 by 110.
    SetWindowPos(window, nullptr, 0, 0, before.right - before.left + 20, before.bottom - before.top + 10,
                 SWP_NOMOVE | SWP_NOZORDER);
    pumpMessages();
    EXPECT_EQ(main->width, 220);
    EXPECT_EQ(main->height, 110);
    // The text field added above leaves no entry of its own, so the resize accounts for the one
    // counted here.
    EXPECT_EQ(undoEntries(), 1);

    send(WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    EXPECT_FALSE(isDlgEditMode(main));
    // On leaving edit mode the focus goes to the first field of the dialog.
    EXPECT_EQ(GetFocus(), main->items->window);
    EXPECT_EQ(shown(text), "Text");
    ASSERT_TRUE(saveCharsheet(window, sheet, false));

    std::string copy = sandbox.folder().file("reopened.chr");
    ASSERT_TRUE(CopyFileA(sheet->path, copy.c_str(), FALSE));
    HWND reopened = open(copy);
    ASSERT_NE(reopened, nullptr);
    Sheet* again = getWindowSheet(reopened);
    DlgItem* saved = again->dialogs[0].items ? again->dialogs[0].items->next : nullptr;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->kind, KW_text);
    EXPECT_EQ(rectOf(saved), rectOf(text));
    EXPECT_EQ(again->dialogs[0].width, 220);
}

TEST_F(DialogItems, ClosingTheSheetWindowInEditModeLeavesEditModeFirst)
{
    SendMessageA(window, WM_COMMAND, IDM_MODIFY_DIALOG_FIELDS, 0);
    ASSERT_TRUE(isDlgEditMode(&sheet->dialogs[0]));
    // Edit mode is still on and is not toggled off first, so the close itself has to take the
    // editor's bar down.
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(dlgEditorBarWindow(), nullptr);
    EXPECT_NE(appState.currentAccelerators, frameResources.listAccel);
    // The window is destroyed by now. Clearing these two pointers keeps whatever runs after the
    // test from using it or its sheet.
    window = nullptr;
    sheet = nullptr;
}

}   // namespace
