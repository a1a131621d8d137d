// The dialog statement: its block parsed into controls, laid out on the script dialog,
// driven as a user would through the dialog seam, and read back into the script's
// variables on OK, Cancel and the script's own buttons.
#include <windows.h>

#include <commctrl.h>

#include "model/gameprefs.h"
#include "resources/resource.h"
#include "script/scriptdialog.h"
#include "script/scripttokenizer.h"
#include "scripttestutil.h"
#include "services/help.h"
#include "support/windowdriver.h"
#include "windows/scriptdialogs/scriptdialogwindow.h"

namespace {

// The window keeps its ScriptDialog in the DWLP_USER slot, so this works on a script dialog that
// is open and has already stored the pointer there.
ScriptDialog* dialogOf(HWND dlg) { return reinterpret_cast<ScriptDialog*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

// The index-th control record of the open dialog (keywords included).
ScriptControl* control(HWND dlg, int index)
{
    // Gives null when the list is shorter than index. The tests use the result without checking
    // it, so an index must match the order of statements in the script's block.
    ScriptControl* c = dialogOf(dlg)->controls;
    while (c && index-- > 0)
        c = c->next;
    return c;
}

// Gives the child's rectangle in the dialog's client coordinates, so that it can be compared with
// other children and with GetClientRect. The count of 2 makes MapWindowPoints treat the RECT as
// its two corner points.
RECT childRect(HWND dlg, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The help keywords asked for while a test runs.
std::vector<std::string> helpKeywords;
// Stands in for the help call through winHelpHook and opens nothing. The data argument is a string
// only for HELP_KEY, so other commands are let through unrecorded. An entry joins file and
// keyword, as in barge.hlp:Combat.
BOOL recordHelp(HWND, const char* file, UINT command, ULONG_PTR data)
{
    if (command == HELP_KEY)
        helpKeywords.push_back(std::string(file) + ":" + reinterpret_cast<const char*>(data));
    return TRUE;
}

// Collects the texts of the dialog's static controls until findControlByClass finds no more. Texts
// are fetched by control id and not by handle, so the ids have to differ. The prompt of another
// control would be listed too if it is a static.
std::vector<std::string> staticTexts(HWND dlg)
{
    std::vector<std::string> texts;
    for (int i = 0; HWND s = findControlByClass(dlg, "static", i); i++)
        texts.push_back(controlText(dlg, GetDlgCtrlID(s)));
    return texts;
}

// Holds one sheet and one seam for a test. Expectations go on the seam before the script runs,
// because run comes back only once the dialog has closed; the inspect steps are where a test sees
// the open window. Tests that loop over cases and check stored variables mostly use a fresh sheet
// for each case, so that one case's variables cannot pass for the next one's.
class ScriptDialogTest : public testing::Test {
protected:
    int run(const std::string& text) { return runText(sheet, text); }
    std::string var(const char* name) { return scriptVariable(sheet, name); }
    std::string element(const char* name, int i)
    {
        Variable* v = findVariable(sheet->scriptContext, name);
        if (!v || v->kind != VAR_ARRAY || i >= v->count)
            return "<none>";
        std::string out;
        formatValueString(v->elements[i], out);
        return out;
    }
    ScriptSheet sheet;
    DialogSeam seam;
};

// OK and Cancel -----------------------------------------------------------------------

TEST_F(ScriptDialogTest, OkAndCancelStoreTheResultAndTheScriptGoesOn)
{
    struct Case {
        int button;
        const char* result;
    } cases[] = {{IDOK, "1"}, {IDCANCEL, "0"}};
    for (const Case& c : cases) {
        ScriptSheet fresh;
        // The title is expanded when the dialog is shown: $$n becomes the value of n, giving Pick
        // 3. Cancel is an ordinary result for the script, not an error, so runText gives 1 for
        // both buttons and the statement after the dialog still runs.
        seam.expect("SCRIPTDIALOG")
            .inspect([](HWND dlg) {
                char title[64];
                GetWindowTextA(dlg, title, sizeof title);
                EXPECT_STREQ(title, "Pick 3");
            })
            .press(c.button);
        EXPECT_EQ(runText(fresh, "var n = 3; dialog answer, \"Pick $$n\"; text \"Hello\"; end; var after = 1;"), 1);
        EXPECT_EQ(scriptVariable(fresh, "answer"), c.result);
        EXPECT_EQ(scriptVariable(fresh, "after"), "1");
    }
}

TEST_F(ScriptDialogTest, ParseErrorsStopTheScriptWithoutShowingTheDialog)
{
    struct Case {
        const char* block;
        const char* message;
    } cases[] = {
        {"ctrlsize 10;", "Missing argument for ctrlsize."},
        {"numselections 1;", "Missing argument for numselections."},
        {"dialogsize x;", "Missing argument for dialogsize."},
        {"matchbox names;", "Comma missing in command."},
        {"checkbox flag;", "Comma missing in command."},
        {"slider s, \"S\";", "Unknown token found in dialog: slider"},
        {"if (1) text \"a\"; end;", "Missing endif inside dialog"},
        {"if (1 +) text \"a\"; endif;", "Error in if expression: 1 +"},
        {"text \"never closed\";", "Premature end of script"},
    };
    for (const Case& c : cases) {
        // No SCRIPTDIALOG is expected, only the message box, since the block is parsed completely
        // before a window is made. A failing case defines neither answer nor after, which lets all
        // the cases share the fixture's sheet.
        seam.expectMessage(c.message).press(IDOK);
        std::string script = std::string("dialog answer, \"T\"; ") + c.block;
        // Without its end the block runs to the end of the text.
        if (std::string(c.message) != "Premature end of script")
            script += " end; var after = 1;";
        EXPECT_EQ(run(script), 0) << c.block;
        EXPECT_EQ(var("after"), "<none>") << c.block;
        EXPECT_EQ(var("answer"), "<none>") << c.block;
    }
    // Message boxes are counted here as well, so this means one box for each case and no script
    // dialog besides.
    EXPECT_EQ(seam.dialogs().size(), std::size(cases));
}

TEST_F(ScriptDialogTest, ComboboxEntryValuesMustBeNumbers)
{
    // 3a starts with a digit but is not a number as a whole, so it is refused, and the message
    // names the entry by its text, Two.
    seam.expectMessage("Value for combobox entry Two must be number").press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; combobox c, \"C\", \"One\", 1, \"Two\", 3a; end; var after = 1;"), 0);
    EXPECT_EQ(var("after"), "<none>");

    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // Entries are linked in the order of the script, each with the number that follows its
            // text. A minus sign is accepted.
            const ScriptListEntry* e = control(dlg, 0)->entries;
            ASSERT_TRUE(e && e->next);
            EXPECT_EQ(e->value, 1);
            EXPECT_EQ(e->next->value, -3);
        })
        .press(IDOK);
    // c starts at -3, which selects Minus, and OK writes back the entry's number and not its text.
    EXPECT_EQ(run("var c = -3; dialog r, \"T\"; combobox c, \"C\", \"One\", 1, \"Minus\", -3; end;"), 1);
    EXPECT_EQ(var("c"), "-3");
}

TEST_F(ScriptDialogTest, OptionsApplyToTheNextControlOnly)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // ctrlsize and rdonly stand before the first edittext and are used up by it, so the
            // second is back at 200 wide and writable. dialogsize concerns the whole dialog and
            // sets a minimum, hence the test for at least 400.
            ScriptControl* first = control(dlg, 0);
            ScriptControl* second = control(dlg, 1);
            EXPECT_EQ(first->width, 120);
            EXPECT_EQ(second->width, 200);
            EXPECT_TRUE(first->flags & SCTL_READ_ONLY);
            EXPECT_FALSE(second->flags & SCTL_READ_ONLY);
            EXPECT_TRUE(GetWindowLongA(first->window, GWL_STYLE) & ES_READONLY);
            EXPECT_EQ(dialogOf(dlg)->minWidth, 400);
            RECT r;
            GetWindowRect(dlg, &r);
            EXPECT_GE(r.right - r.left, 400);
        })
        .press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; dialogsize 400,50; ctrlsize 120,10; rdonly; edittext a, \"A\"; "
                  "edittext b, \"B\"; end;"),
              1);
}

TEST_F(ScriptDialogTest, ButtonLabelsAndHelpKeywords)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            ScriptControl* help = control(dlg, 0);
            ScriptControl* plain = control(dlg, 1);
            // A help button's quoted keyword is stored without its quotes. An ordinary button
            // keeps its value as source text, quotes included, because that text is evaluated when
            // the button is clicked.
            EXPECT_STREQ(help->valueText, "Combat");
            EXPECT_TRUE(help->flags & SCTL_HELP_BUTTON);
            EXPECT_STREQ(plain->valueText, "\"Done\"");
            EXPECT_STREQ(plain->prompt, "Finish");
            // keyword sets something on the dialog itself, though it also takes a place in the
            // list of controls.
            EXPECT_STREQ(dialogOf(dlg)->helpKeyword, "Rules");
        })
        .press(IDCANCEL);
    EXPECT_EQ(run("dialog r, \"T\"; helpbutton \"Combat\", \"Help on combat\"; button \"Done\", \"Finish\"; "
                  "keyword \"Rules\"; end;"),
              1);
}

TEST_F(ScriptDialogTest, ConditionalControlsAreDecidedWhenTheStatementRuns)
{
    struct Case {
        const char* block;
        std::vector<std::string> texts;
    } cases[] = {
        {"if (0) text \"a\"; endif; text \"z\";", {"z"}},
        {"if (0) text \"a\"; elseif (1) text \"b\"; elseif (1) text \"c\"; else text \"d\"; endif;", {"b"}},
        {"if (0) text \"a\"; elseif (0) text \"b\"; else text \"d\"; text \"e\"; endif;", {"d", "e"}},
        {"if (1) text \"a\"; else text \"d\"; endif;", {"a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        // seen is captured by reference, which works because the dialog closes inside run, before
        // this pass of the loop ends.
        seam.expect("SCRIPTDIALOG").inspect([&](HWND dlg) { seen = staticTexts(dlg); }).press(IDOK);
        EXPECT_EQ(run(std::string("dialog r, \"T\"; ") + c.block + " end;"), 1) << c.block;
        EXPECT_EQ(seen, c.texts) << c.block;
    }
}

TEST_F(ScriptDialogTest, HelpButtonsShowTheirKeywordAndKeepTheDialogOpen)
{
    snprintf(sheet->help, sizeof sheet->help, "%s", "barge.hlp");
    // The hook is global, so the old one is put back below. The checks in between are all EXPECTs,
    // which do not leave the test early, so the restoring line is reached.
    WinHelpHook saved = winHelpHook;
    winHelpHook = recordHelp;
    helpKeywords.clear();
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            clickButton(dlg, control(dlg, 0)->id);   // a keyword in quotes
            clickButton(dlg, control(dlg, 1)->id);   // an expression giving the keyword
            EXPECT_TRUE(IsWindow(dlg));
        })
        .press(IDCANCEL);
    EXPECT_EQ(run("var topic = \"Tides\"; dialog r, \"Barge\"; helpbutton \"Combat\", \"Combat help\"; "
                  "helpbutton topic, \"Tide help\"; end;"),
              1);
    // 99 is the dialog's own Help button. The first dialog has no keyword and asks for its title,
    // Barge; the second asks for Rowing. The Cancel after each also shows that Help did not close
    // the dialog.
    seam.expect("SCRIPTDIALOG").press(99).press(IDCANCEL);
    seam.expect("SCRIPTDIALOG").press(99).press(IDCANCEL);
    EXPECT_EQ(run("dialog r, \"Barge\"; text \"t\"; end; dialog r, \"Barge\"; keyword \"Rowing\"; end;"), 1);
    winHelpHook = saved;
    EXPECT_EQ(helpKeywords,
              (std::vector<std::string>{"barge.hlp:Combat", "barge.hlp:Tides", "barge.hlp:Barge", "barge.hlp:Rowing"}));
}

// Layout ------------------------------------------------------------------------------

TEST_F(ScriptDialogTest, WithoutButtonsTheTemplateButtonsMoveBelowTheControls)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // The script defines no buttons, so OK, Cancel and Help come from the dialog template
            // and are moved below the controls in one row.
            HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL), help = GetDlgItem(dlg, 99);
            ASSERT_TRUE(ok && cancel && help);
            RECT o = childRect(dlg, ok), c = childRect(dlg, cancel), h = childRect(dlg, help);
            RECT edit = childRect(dlg, control(dlg, 0)->window);
            EXPECT_EQ(o.top, c.top);
            EXPECT_EQ(o.top, h.top);
            EXPECT_GT(o.top, edit.bottom);
            // The dialog widened for the 400-pixel field: Cancel moves half as far as Help.
            RECT spacing{0, 0, 78 - 20, 0};
            // Turns 58 dialog units into pixels, the distance that the gap between OK and Cancel
            // is measured against. It must have grown by more than 40 pixels. Halving whole pixels
            // can be off a little, hence the tolerance of 2 when the two gaps are compared.
            MapDialogRect(dlg, &spacing);
            EXPECT_GT(c.left - o.left, spacing.right + 40);
            EXPECT_NEAR(h.left - c.left, c.left - o.left, 2);
        })
        .press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; ctrlsize 400,0; edittext a, \"Name\"; end;"), 1);
}

TEST_F(ScriptDialogTest, ButtonsShareRowsAndTakeIdsFromTheirValues)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // A button's value decides its id: 1 becomes IDOK, 0 becomes IDCANCEL and "help"
            // becomes 99. Others get 100 plus their position in the block, so button 5, standing
            // first, has id 100 and not 105.
            EXPECT_EQ(GetDlgItem(dlg, IDOK), control(dlg, 1)->window);
            EXPECT_EQ(control(dlg, 0)->id, 100);
            EXPECT_EQ(control(dlg, 1)->id, IDOK);
            EXPECT_EQ(control(dlg, 2)->id, IDCANCEL);
            EXPECT_EQ(control(dlg, 3)->id, 99);
            EXPECT_EQ(control(dlg, 4)->id, 0);     // a keyword makes no control
            EXPECT_EQ(control(dlg, 5)->id, 105);   // but uses up an id
            RECT a = childRect(dlg, control(dlg, 0)->window);
            RECT b = childRect(dlg, control(dlg, 1)->window);
            RECT c = childRect(dlg, control(dlg, 2)->window);
            // Neighbouring buttons share a row, with equal widths and equal gaps. The text between
            // the groups starts a new row for the last button.
            EXPECT_EQ(a.top, b.top);
            EXPECT_EQ(b.top, c.top);
            EXPECT_EQ(a.left, 8);
            EXPECT_EQ(a.right - a.left, b.right - b.left);
            EXPECT_EQ(b.right - b.left, c.right - c.left);
            EXPECT_EQ(b.left - a.right, c.left - b.right);
            // The single button below is centred on its own row.
            RECT single = childRect(dlg, control(dlg, 6)->window);
            RECT client;
            GetClientRect(dlg, &client);
            EXPECT_GT(single.top, a.bottom);
            EXPECT_NEAR((single.left + single.right) / 2, client.right / 2, 12);
        })
        .press(IDCANCEL);
    EXPECT_EQ(run("dialog r, \"T\"; button 5, \"Five\"; button 1, \"Yes\"; button 0, \"No\"; "
                  "button \"help\", \"Help me\"; keyword \"k\"; text \"between\"; button 7, \"Seven\"; end;"),
              1);
    // Cancel is here the script's own button with the value 0, so r is that value.
    EXPECT_EQ(var("r"), "0");
}

TEST_F(ScriptDialogTest, ListHeightsTextWrappingAndSpinIds)
{
    std::string entries;
    for (int i = 0; i < 25; i++)
        entries += ", \"Entry " + std::to_string(i) + "\"";
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // The list has 25 entries but is only 11 prompt heights tall, so its height does not
            // grow with the entries without limit.
            ScriptControl* list = control(dlg, 0);
            HWND prompt = GetDlgItem(dlg, 100);
            RECT p = childRect(dlg, prompt);
            RECT l = childRect(dlg, list->window);
            EXPECT_EQ(l.bottom - l.top, 11 * (p.bottom - p.top));
            // The text repeats 17 characters 12 times, far too much for one line of 300 pixels, so
            // it has to wrap and be more than two lines tall.
            ScriptControl* text = control(dlg, 1);
            RECT t = childRect(dlg, text->window);
            EXPECT_LE(t.right - t.left, 300);
            EXPECT_GT(t.bottom - t.top, 2 * (p.bottom - p.top));   // wrapped at the dialog size
            ScriptControl* number = control(dlg, 2);
            // The spin buttons are found from the number's own id, one 10000 above it and the
            // other 20000 above. Ids of ordinary controls must therefore stay clear of those
            // ranges.
            EXPECT_TRUE(GetDlgItem(dlg, number->id + 10000));
            EXPECT_TRUE(GetDlgItem(dlg, number->id + 20000));
            RECT n = childRect(dlg, number->window);
            EXPECT_EQ(n.bottom - n.top, 40);
        })
        .press(IDOK);
    std::string longText;
    for (int i = 0; i < 12; i++)
        longText += "many short words ";
    EXPECT_EQ(run("dialog r, \"T\"; dialogsize 300,0; listbox pick, \"Pick\"" + entries + "; text \"" + longText +
                  "\"; updownbuttons; ctrlsize 0,40; number n, \"N\"; end;"),
              1);
}

TEST_F(ScriptDialogTest, MissingListVariableFailsTheLayout)
{
    // An entry beginning with $$ names a variable whose elements fill the list. A missing one is
    // noticed when the list is filled, not when the block is parsed; the statement still fails,
    // and the rest of the script does not run.
    seam.expectMessage("The variable named $$nothing is not defined but is referenced in a list.").press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; listbox l, \"L\", \"a\", \"$$nothing\"; end; var after = 1;"), 0);
    EXPECT_EQ(var("after"), "<none>");
}

// First values and reading back ---------------------------------------------------------

TEST_F(ScriptDialogTest, ControlsStartFromTheVariables)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            EXPECT_EQ(SendMessageA(control(dlg, 0)->window, BM_GETCHECK, 0, 0), BST_CHECKED);
            EXPECT_EQ(controlText(dlg, control(dlg, 1)->id), "Ann");
            EXPECT_EQ(controlText(dlg, control(dlg, 2)->id), "12");
            // The combo box looks for the number carried by an entry, not for a position: 7
            // belongs to the third entry, index 2. When no entry has the number, the first one is
            // selected.
            EXPECT_EQ(SendMessageA(control(dlg, 3)->window, CB_GETCURSEL, 0, 0), 2);   // number 7
            EXPECT_EQ(SendMessageA(control(dlg, 4)->window, CB_GETCURSEL, 0, 0), 0);   // 99 carried by none
            EXPECT_EQ(SendMessageA(control(dlg, 5)->window, CB_GETCURSEL, 0, 0), 1);   // "Sw" begins Sword
            HWND editCombo = control(dlg, 6)->window;
            // An editable combo box may hold a text that is not among its entries, so there is no
            // selection and the text itself is shown.
            EXPECT_EQ(SendMessageA(editCombo, CB_GETCURSEL, 0, 0), CB_ERR);
            char text[32];
            GetWindowTextA(editCombo, text, sizeof text);
            EXPECT_STREQ(text, "Custom");
            HWND list = control(dlg, 7)->window;
            EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6);   // "$$five" gave five
            // The rows are first, a, b, c, d, e, so c is row 3: array elements are added after the
            // entries that stand before them.
            EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
            HWND tree = control(dlg, 8)->window;
            // The caret item is the tree's selection. The variable says axe in lower case and
            // still finds Axe.
            auto selected = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
            ASSERT_TRUE(selected);
            char item[32] = "";
            TVITEMA tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = selected;
            tv.pszText = item;
            tv.cchTextMax = sizeof item;
            SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
            EXPECT_STREQ(item, "Axe");
            // The selected item has a parent because the braces in the script nest Sword and Axe
            // below Arms.
            EXPECT_TRUE(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(selected)));
        })
        .press(IDOK);
    EXPECT_EQ(run("var flag = 1; var who = \"Ann\"; var count = 12; var pick = 7; var none = 99; "
                  "var weapon = \"sw\"; var custom = \"Custom\"; array five[] = \"a\", \"b\", \"c\", \"d\", \"e\"; "
                  "var entry = \"c\"; var tree = \"axe\"; "
                  "dialog r, \"T\"; checkbox flag, \"Flag\"; edittext who, \"Who\"; number count, \"Count\"; "
                  "combobox pick, \"Pick\", \"One\", 1, \"Three\", 3, \"Seven\", 7; "
                  "combobox none, \"None\", \"One\", 1, \"Two\", 2; "
                  "dropdown weapon, \"Weapon\", \"Bow\", \"Sword\"; editcombo custom, \"Custom\", \"X\", \"Y\"; "
                  "listbox entry, \"Entry\", \"first\", \"$$five\"; "
                  "treelist tree, \"Tree\", \"Arms\", \"{\", \"Sword\", \"Axe\", \"}\", \"Armour\"; end;"),
              1);
    // OK writes the full text of the selected entry, so the shortened sw becomes Sword, and axe
    // below takes the spelling of the tree.
    EXPECT_EQ(var("weapon"), "Sword");
    EXPECT_EQ(var("entry"), "c");
    EXPECT_EQ(var("tree"), "Axe");
    EXPECT_EQ(var("custom"), "Custom");
}

TEST_F(ScriptDialogTest, OkReadsEveryKindBack)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            // The indices follow the order of controls in the script below: check box, edit,
            // number, three combo boxes, list, tree and a second number.
            clickButton(dlg, control(dlg, 0)->id);
            typeInto(control(dlg, 1)->window, "Bob");
            typeInto(control(dlg, 2)->window, "2*3");
            // Index -1 clears a combo box's selection. The two kinds differ on OK: combobox stores
            // -1 for its number, while dropdown leaves its variable as it was.
            SendMessageA(control(dlg, 3)->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SendMessageA(control(dlg, 4)->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SetWindowTextA(control(dlg, 5)->window, "Typed");
            // chosen is an array, which makes the list a multiple selection one, so the second
            // pick adds to the first.
            pickListRow(control(dlg, 6)->window, 0);
            pickListRow(control(dlg, 6)->window, 2);
            HWND tree = control(dlg, 7)->window;
            auto first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
            typeInto(control(dlg, 8)->window, "");
        })
        .press(IDOK);
    EXPECT_EQ(run("var flag = 0; var keep = \"kept\"; array chosen[] = \"zz\"; var blank = 5; "
                  "dialog r, \"T\"; checkbox flag, \"Flag\"; edittext who, \"Who\"; number total, \"Total\"; "
                  "combobox pick, \"Pick\", \"One\", 1, \"Two\", 2; dropdown keep, \"Keep\", \"A\", \"B\"; "
                  "editcombo typed, \"Typed\", \"X\"; listbox chosen, \"Chosen\", \"p\", \"q\", \"r\"; "
                  "treelist leaf, \"Leaf\", \"Root\", \"{\", \"Child\", \"}\"; number blank, \"Blank\"; end;"),
              1);
    EXPECT_EQ(var("r"), "1");
    EXPECT_EQ(var("flag"), "1");
    EXPECT_EQ(var("who"), "Bob");
    // A number field is evaluated as an expression when it is read back, so 2*3 is stored as 6.
    EXPECT_EQ(var("total"), "6");
    EXPECT_EQ(var("pick"), "-1");
    EXPECT_EQ(var("keep"), "kept");   // nothing selected: unchanged
    EXPECT_EQ(var("typed"), "Typed");
    EXPECT_EQ(element("chosen", 0), "p");
    EXPECT_EQ(element("chosen", 1), "r");
    // The array now has exactly the two picked rows; the old element zz is gone.
    EXPECT_EQ(element("chosen", 2), "<none>");
    EXPECT_EQ(var("leaf"), "Root");
    EXPECT_EQ(var("blank"), "0");
}

TEST_F(ScriptDialogTest, AnIllegalNumberKeepsTheDialogOpenWithTheFieldFocused)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) { typeInto(control(dlg, 0)->window, "2*"); })
        .press(IDOK)
        .inspect([](HWND dlg) {
            EXPECT_TRUE(IsWindow(dlg));
            // The first OK fails on 2*, so the dialog stays open and the focus goes to the field
            // to be corrected. The second OK reads 2*4 and closes it.
            EXPECT_EQ(GetFocus(), control(dlg, 0)->window);
            typeInto(control(dlg, 0)->window, "2*4");
        })
        .press(IDOK);
    // Expectations stand in the order in which the windows open. The dialog comes first, and this
    // box appears over it after the first OK.
    seam.expectMessage("Illegal numerical value: 2*").press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; number n, \"N\"; end;"), 1);
    EXPECT_EQ(var("n"), "8");
    EXPECT_EQ(var("r"), "1");
}

TEST_F(ScriptDialogTest, ScriptButtonsCloseWithTheirValue)
{
    // Pairs a button's value expression with the result the dialog variable gets and with what
    // becomes of the edit's variable. A value of 0 acts as Cancel, so nothing is read back, while
    // other values, strings included, store the controls first.
    struct Case {
        const char* expression;
        const char* result;
        const char* field;   // the edit's variable after the dialog
    } cases[] = {
        {"1", "1", "typed"},           {"0", "0", "<none>"},  {"7", "7", "typed"},
        {"\"Done\"", "Done", "typed"}, {"1/", "0", "<none>"},   // fails to evaluate: 0, nothing read back
    };
    for (const Case& c : cases) {
        ScriptSheet fresh;
        // No press follows, as the click on the script's button closes the dialog by itself.
        seam.expect("SCRIPTDIALOG").inspect([](HWND dlg) {
            typeInto(control(dlg, 0)->window, "typed");
            clickButton(dlg, control(dlg, 1)->id);
        });
        EXPECT_EQ(runText(fresh, std::string("dialog r, \"T\"; edittext field, \"F\"; button ") + c.expression +
                                     ", \"Go\"; end;"),
                  1)
            << c.expression;
        EXPECT_EQ(scriptVariable(fresh, "r"), c.result) << c.expression;
        EXPECT_EQ(scriptVariable(fresh, "field"), c.field) << c.expression;
    }
}

TEST_F(ScriptDialogTest, AScriptButtonWhoseValuesCannotBeReadKeepsTheDialogOpen)
{
    // A script button reads the controls back before it closes, just as OK does, so the bad number
    // stops it at the first click. At the second, 3*3 is stored as 9 and the dialog closes with
    // the button's 5.
    seam.expect("SCRIPTDIALOG").inspect([](HWND dlg) {
        typeInto(control(dlg, 0)->window, "3*");
        clickButton(dlg, control(dlg, 1)->id);
        EXPECT_TRUE(IsWindow(dlg));
        typeInto(control(dlg, 0)->window, "3*3");
        clickButton(dlg, control(dlg, 1)->id);
    });
    seam.expectMessage("Illegal numerical value: 3*").press(IDOK);
    EXPECT_EQ(run("dialog r, \"T\"; number n, \"N\"; button 5, \"Go\"; end;"), 1);
    EXPECT_EQ(var("r"), "5");
    EXPECT_EQ(var("n"), "9");
}

TEST_F(ScriptDialogTest, SelectionLimitsCountAndGateTheDefaultButton)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            ScriptControl* list = control(dlg, 0);
            HWND accept = control(dlg, 1)->window;
            // The label exists because numselections was given. Its text is the number selected, a
            // slash and the limits, so 2/2-3 means two selected where two to three are allowed.
            ASSERT_TRUE(list->countLabelId);
            EXPECT_EQ(controlText(dlg, list->countLabelId), "0/2-3");
            EXPECT_FALSE(IsWindowEnabled(accept));
            // Each pass adds one row to the selection. The default button is enabled at two and
            // three, and must go off again at four, above the upper limit.
            const char* labels[] = {"1/2-3", "2/2-3", "3/2-3", "4/2-3"};
            const bool enabled[] = {false, true, true, false};
            for (int row = 0; row < 4; row++) {
                pickListRow(list->window, row);
                EXPECT_EQ(controlText(dlg, list->countLabelId), labels[row]);
                EXPECT_EQ(IsWindowEnabled(accept) != 0, enabled[row]) << row;
            }
            // LB_SETSEL does not notify the parent, so the test sends LBN_SELCHANGE itself. Taking
            // row 3 away leaves a, b and c, three selected, and the button is enabled again.
            SendMessageA(list->window, LB_SETSEL, FALSE, 3);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list->id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->window));
            EXPECT_TRUE(IsWindowEnabled(accept));
        })
        .press(IDOK);
    EXPECT_EQ(run("array picks[] = \"\"; dialog r, \"T\"; numselections 2,3; "
                  "listbox picks, \"Picks\", \"a\", \"b\", \"c\", \"d\", \"e\"; defbutton 1, \"Accept\"; end;"),
              1);
    EXPECT_EQ(element("picks", 2), "c");
}

TEST_F(ScriptDialogTest, DisplaysFollowTheControlsWhileTheUserWorks)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([this](HWND dlg) {
            // The display shows flag*10 + n, so 0*10 + 1 = 1 at first. Clicking the check box
            // writes flag while the dialog is still open, and the display becomes 11.
            ScriptControl* display = control(dlg, 2);
            EXPECT_EQ(controlText(dlg, display->id), "1");
            clickButton(dlg, control(dlg, 0)->id);
            EXPECT_EQ(var("flag"), "1");
            EXPECT_EQ(controlText(dlg, display->id), "11");
            typeInto(control(dlg, 1)->window, "5");
            // The number counts once its field loses the focus, so the test sends that
            // notification itself. The display then gives 1*10 + 5 = 15.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(control(dlg, 1)->id, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(control(dlg, 1)->window));
            EXPECT_EQ(controlText(dlg, display->id), "15");
        })
        .press(IDCANCEL);
    EXPECT_EQ(run("var flag = 0; var n = 1; dialog r, \"T\"; checkbox flag, \"Flag\"; number n, \"N\"; "
                  "displayexp \"flag*10 + n\"; end;"),
              1);
    EXPECT_EQ(var("r"), "0");
}

TEST_F(ScriptDialogTest, SpinButtonsStepByOneOrFiveWithShift)
{
    seam.expect("SCRIPTDIALOG")
        .inspect([](HWND dlg) {
            ScriptControl* number = control(dlg, 0);
            // The button at id + 10000 steps up, 10 to 11. The one at id + 20000 steps down, and
            // by five with Shift held: 11 - 5 = 6.
            clickButton(dlg, number->id + 10000);
            EXPECT_EQ(controlText(dlg, number->id), "11");
            BYTE keys[256];
            GetKeyboardState(keys);
            // The high bit marks a key as held in the thread's keyboard state. It is cleared right
            // after the click, or later steps and tests on this thread would still see Shift down.
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            clickButton(dlg, number->id + 20000);
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
            EXPECT_EQ(controlText(dlg, number->id), "6");
        })
        .press(IDOK);
    EXPECT_EQ(run("var n = 10; dialog r, \"T\"; updownbuttons; number n, \"N\"; end;"), 1);
    EXPECT_EQ(var("n"), "6");
}

TEST_F(ScriptDialogTest, DoubleClickingASingleSelectionList)
{
    struct Case {
        const char* options;
        const char* result;
    } cases[] = {{"changeexp 42;", "42"}, {"", "1"}};
    for (const Case& c : cases) {
        ScriptSheet fresh;
        // The double click is only a notification sent to the dialog, so the row has to be
        // selected first. It closes the dialog, and changeexp 42 makes 42 the result. The selected
        // row is read back as well, so pick is b.
        seam.expect("SCRIPTDIALOG").inspect([](HWND dlg) {
            ScriptControl* list = control(dlg, 0);
            pickListRow(list->window, 1);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list->id, LBN_DBLCLK), reinterpret_cast<LPARAM>(list->window));
        });
        EXPECT_EQ(runText(fresh,
                          std::string("dialog r, \"T\"; ") + c.options + " listbox pick, \"Pick\", \"a\", \"b\"; end;"),
                  1);
        EXPECT_EQ(scriptVariable(fresh, "r"), c.result) << c.options;
        EXPECT_EQ(scriptVariable(fresh, "pick"), "b") << c.options;
    }
}

}   // namespace
