// The option dialogs on every form of option value: the value editor and its check
// dialog, the short and full option editors, the file chooser of file-path options, the
// kind and folder dialogs, and the data sheet options dialog and option chooser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "itemfixture.h"
#include "items/optiondefs.h"
#include "items/optioneditrecord.h"
#include "items/optionstep.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"
#include "windows/editors/itemoptionspage.h"
#include "windows/gamesystems/datasheetoptionsdialog.h"
#include "windows/itemdialogs/newoptiondialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/itemdialogs/optionvalueeditor.h"
#include "windows/itemdialogs/selectoptiondialog.h"
#include "windows/lists/itemclipboard.h"

namespace {

// The record is zeroed first, so flags, the original name, the check expression and any other
// field not set here start empty. The texts are copied into the record's own fixed buffers without
// a length check, so callers must pass texts that fit.
OptionEditRecord recordWith(int kind, const char* name, const char* value, const char* exp = "")
{
    OptionEditRecord r{};
    r.kind = kind;
    strcpy(r.name, name);
    strcpy(r.value, value);
    strcpy(r.exp, exp);
    return r;
}

std::vector<std::string> comboRows(HWND combo)
{
    // CB_GETLBTEXT copies a row without knowing the buffer size, so rows must stay below 256
    // bytes. A failed count is negative and gives an empty result.
    std::vector<std::string> rows;
    for (int i = 0, n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
        char text[256] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// Keeps the option-edit target of a test and puts the previous one back.
struct TargetScope {
    // The previous target is saved in the initialiser list, before the body overwrites the global.
    TargetScope(Sheet* sheet, Item* item) : saved(optionEditTarget)
    {
        optionEditTarget = OptionEditTarget{sheet, item};
    }
    // A destructor does this so that the target is also restored when a failed ASSERT leaves the
    // test early. Tests declare the scope after their sheet, so it ends before the sheet is
    // destroyed.
    ~TargetScope() { optionEditTarget = saved; }
    OptionEditTarget saved;
};

// --- The option value editor ----------------------------------------------------------

TEST(OptionValueEditor, ListEntriesReadBackAsTheyWereWritten)
{
    // The expected read-back is kept apart from what was written because an entry does not say
    // which of its two parts is missing.
    struct Case {
        const char* label;
        const char* value;
        const char* entry;
        const char* readLabel;
        const char* readValue;
    };
    const Case cases[] = {
        {"Heavy", "3", "Heavy, 3", "Heavy", "3"},
        {"Heavy", "", "Heavy", "Heavy", ""},
        {"", "3", "3", "3", ""},   // a value alone reads back as the label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(makeOptionListEntry(c.label, c.value), c.entry);
        std::string label, value;
        splitOptionListEntry(c.entry, label, value);
        EXPECT_EQ(label, c.readLabel);
        EXPECT_EQ(value, c.readValue);
    }
}

// The number in the value counts choices from 1 while the list box counts rows from 0, so "?:2"
// must open with row 1, "medium", selected. The plain text field stays disabled as long as the
// list form is chosen.
TEST(OptionValueEditor, AListValueOpensOnItsChoiceAndOkWritesItBackUnchanged)
{
    OptionEditRecord r = recordWith(OPT_TEXT, "Size", "?:2;small;medium;large");
    // The steps are queued before the dialog is run, because the modal call returns only after the
    // dialog has closed.
    DialogSeam seam;
    seam.expect("editOptionValue")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_OPTVAL_LISTFORM));
            HWND entries = GetDlgItem(dlg, IDC_OPTVAL_ENTRIES);
            EXPECT_EQ(listRows(entries), (std::vector<std::string>{"small", "medium", "large"}));
            EXPECT_EQ(SendMessageA(entries, LB_GETCURSEL, 0, 0), 1);
            EXPECT_FALSE(isEnabled(dlg, IDC_OPTVAL_TEXT));
        })
        .press(IDOK);
    EXPECT_EQ(runEditOptionValueDialog(nullptr, r), IDOK);
    EXPECT_STREQ(r.value, "?:2;small;medium;large");
}

TEST(OptionValueEditor, EntriesAreAddedDeletedAndCheckedForSeparators)
{
    // Both refused entries leave the dialog open with its fields as typed, so the value 3 entered
    // for the second attempt is still there for the third and gives "Heavy, 3". The new entry also
    // becomes the choice, which moves the number from 1 to 2.
    OptionEditRecord r = recordWith(OPT_TEXT, "Load", "?:1;Light");
    DialogSeam seam;
    seam.expect("editOptionValue")
        .setText(IDC_OPTVAL_LABEL, "Long; heavy")
        .press(IDC_OPTVAL_ADD)   // refused: the entry separator
        .setText(IDC_OPTVAL_LABEL, "Long, heavy")
        .setText(IDC_OPTVAL_VALUE, "3")
        .press(IDC_OPTVAL_ADD)   // refused: the label's separator
        .setText(IDC_OPTVAL_LABEL, "Heavy")
        .press(IDC_OPTVAL_ADD)
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_OPTVAL_ENTRIES)), (std::vector<std::string>{"Light", "Heavy, 3"}));
        })
        .press(IDOK);
    // One message belongs to each refused entry, in the order of the attempts: the semicolon
    // separates entries, the comma separates a label from its value.
    seam.expectMessage("The character ; is not allowed in list entries.").press(IDOK);
    seam.expectMessage("The character , is not allowed").press(IDOK);
    ASSERT_EQ(runEditOptionValueDialog(nullptr, r), IDOK);
    EXPECT_STREQ(r.value, "?:2;Light;Heavy, 3");
}

TEST(OptionValueEditor, DeletingTheLastEntrySelectsTheOneBeforeAndAnEmptyListCannotBeKept)
{
    // Choice 2 selects "b". The first delete removes it and the selection falls back to row 0,
    // "a"; the second empties the list, which disables both OK and Delete.
    OptionEditRecord r = recordWith(OPT_TEXT, "Load", "?:2;a;b");
    DialogSeam seam;
    seam.expect("editOptionValue")
        .press(IDC_OPTVAL_DELETE)
        .inspect([](HWND dlg) {
            HWND entries = GetDlgItem(dlg, IDC_OPTVAL_ENTRIES);
            EXPECT_EQ(listRows(entries), (std::vector<std::string>{"a"}));
            EXPECT_EQ(SendMessageA(entries, LB_GETCURSEL, 0, 0), 0);
        })
        .press(IDC_OPTVAL_DELETE)
        .inspect([](HWND dlg) {
            EXPECT_FALSE(isEnabled(dlg, IDOK));
            EXPECT_FALSE(isEnabled(dlg, IDC_OPTVAL_DELETE));
        })
        .press(IDCANCEL);
    EXPECT_EQ(runEditOptionValueDialog(nullptr, r), IDCANCEL);
    // The deletions touched only the dialog's list; the record is written on OK, so Cancel leaves
    // both entries in place.
    EXPECT_STREQ(r.value, "?:2;a;b");
}

TEST(OptionValueEditor, EachFormOpensWithItsPartsAndWritesItsSyntax)
{
    struct Case {
        const char* before;
        int form;
        int field;   // a control the form fills, 0: none
        const char* shown;
        // Used by the last case, which opens as a list and is switched to a toggle: the entries a
        // and b are dropped and the result starts in state 0, "?+0;Lamp".
        int newForm;   // the form chosen before OK (0: the same)
        int setField;
        const char* typed;
        const char* after;
    };
    // Editing one part must keep the rest of the syntax: the toggle keeps its state 1 and the
    // named set keeps ";x;y" after its new name. The item reference is confirmed without typing
    // and must come back character for character.
    const Case cases[] = {
        {"plain words", IDC_OPTVAL_PLAIN, IDC_OPTVAL_TEXT, "plain words", 0, IDC_OPTVAL_TEXT, "other", "other"},
        {"?+1;abc", IDC_OPTVAL_TOGGLEFORM, IDC_OPTVAL_TOGGLE_TEXT, "abc", 0, IDC_OPTVAL_TOGGLE_TEXT, "Buckler",
         "?+1;Buckler"},
        {"?!@c@*2", IDC_OPTVAL_ITEMREFFORM, IDC_OPTVAL_ITEMREF, "@c@*2", 0, 0, nullptr, "?!@c@*2"},
        {"?*Old;x;y", IDC_OPTVAL_SET, IDC_OPTVAL_SETNAME, "Old", 0, IDC_OPTVAL_SETNAME, "New", "?*New;x;y"},
        {"?:1;a;b", IDC_OPTVAL_LISTFORM, 0, nullptr, IDC_OPTVAL_TOGGLEFORM, IDC_OPTVAL_TOGGLE_TEXT, "Lamp", "?+0;Lamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        OptionEditRecord r = recordWith(OPT_TEXT, "Any", c.before);
        DialogSeam seam;
        // The expectation is kept by reference so that the optional steps below can be appended to
        // it. The lambda may capture the case by reference because the dialog runs within the same
        // pass of the loop.
        DialogExpectation& e = seam.expect("editOptionValue").inspect([&](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, c.form));
            if (c.field) {
                EXPECT_EQ(controlText(dlg, c.field), c.shown);
                EXPECT_TRUE(isEnabled(dlg, c.field));
            }
        });
        // The form is switched before the text is typed, so that the text goes into a field of the
        // form that will be written.
        if (c.newForm)
            e.check(c.newForm);
        if (c.setField)
            e.setText(c.setField, c.typed);
        e.press(IDOK);
        ASSERT_EQ(runEditOptionValueDialog(nullptr, r), IDOK);
        EXPECT_STREQ(r.value, c.after);
    }
}

TEST(OptionValueEditor, TheExpressionFormComputesTheValueAndRefusesALongCost)
{
    TestSheet t;
    // The dialog call takes no sheet, so the sheet is supplied through the global edit target; no
    // item is involved.
    TargetScope scope(t.sheet(), nullptr);
    OptionEditRecord r = recordWith(OPT_TEXT, "Weight", "??5;;x;x<9;Too heavy");
    // Two characters plus seventy digits make 72, above the limit of 63. The first OK is therefore
    // refused and the dialog stays open for the shorter cost.
    const std::string longCost = "x+" + std::string(70, '1');
    DialogSeam seam;
    seam.expect("editOptionValue")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_OPTVAL_EXPRFORM));
            EXPECT_EQ(controlText(dlg, IDC_OPTVAL_CHECK), "x<9");
            EXPECT_EQ(controlText(dlg, IDC_OPTVAL_MESSAGE), "Too heavy");
        })
        .setText(IDC_OPTVAL_COST, longCost)
        .press(IDOK)
        .setText(IDC_OPTVAL_COST, "x*2")
        .press(IDOK);
    seam.expectMessage("at most 63 characters").press(IDOK);
    ASSERT_EQ(runEditOptionValueDialog(nullptr, r), IDOK);
    // With x at 5 the cost x*2 gives 10, which fills the part that was empty; check and message
    // are carried over.
    EXPECT_STREQ(r.value, "??5;10;x*2;x<9;Too heavy");
}

TEST(OptionValueEditor, TheCheckExpressionKeepsItsReferenceFlagAndLength)
{
    OptionEditRecord r = recordWith(OPT_TEXT, "Any", "1");
    // The leading "?!" appears as the ticked reference box and not in the expression field, and
    // the semicolon divides expression from message.
    strcpy(r.checkexp, "?!foo;bad");
    DialogSeam seam;
    seam.expect("optionCheckExpression")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_OPTCHECK_REFERENCE));
            EXPECT_EQ(controlText(dlg, IDC_OPTCHECK_EXPRESSION), "foo");
            EXPECT_EQ(controlText(dlg, IDC_OPTCHECK_MESSAGE), "bad");
        })
        .setText(IDC_OPTCHECK_EXPRESSION, std::string(300, 'a'))
        .setText(IDC_OPTCHECK_MESSAGE, std::string(300, 'b'))
        .press(IDOK)
        .check(IDC_OPTCHECK_REFERENCE, false)
        .setText(IDC_OPTCHECK_EXPRESSION, "x<3")
        .setText(IDC_OPTCHECK_MESSAGE, "")
        .press(IDOK);
    // Expression and message share one buffer, so 300 characters in each are refused together, and
    // the dialog stays open for the second attempt.
    seam.expectMessage("Check expression and message are too long").press(IDOK);
    ASSERT_EQ(runOptionCheckExpressionDialog(nullptr, r), IDOK);
    // Without the reference flag and with an empty message neither "?!" nor a trailing semicolon
    // is written.
    EXPECT_STREQ(r.checkexp, "x<3");
}

// --- The option editors ---------------------------------------------------------------

TEST(OptionEditor, TheShortDialogEditsEachValueForm)
{
    struct Case {
        const char* before;
        int kind;
        const char* typed;   // into the value field; null: choose the third choice
        const char* after;
    };
    // Only the part the user may change is replaced: the choice number goes from 1 to 3, while the
    // toggle keeps "?+1;" and the free text keeps "?*;" in front of what was typed.
    const Case cases[] = {
        {"?:1;a;b;c", OPT_TEXT, nullptr, "?:3;a;b;c"},
        {"?+1;Shield", OPT_TEXT, "Buckler", "?+1;Buckler"},
        {"?*;free text", OPT_TEXT, "other text", "?*;other text"},
        {"plain", OPT_TEXT, "changed", "changed"},
        {"+1", OPT_ADD, "2", "+2"},   // modifiers are written in their normal form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        OptionEditRecord r = recordWith(c.kind, "Opt", c.before);
        DialogSeam seam;
        DialogExpectation& e = seam.expect("EditOption");
        if (c.typed)
            e.setText(IDC_OPTEDIT_VALUE, c.typed);
        else
            e.inspect([](HWND dlg) {
                HWND choices = GetDlgItem(dlg, IDC_OPTEDIT_CHOICES);
                // A failed ASSERT here leaves only the lambda, so the dialog still gets its OK and
                // the test can go on.
                ASSERT_NE(choices, nullptr);
                // The style bit is read instead of calling IsWindowVisible, which would also
                // depend on the parent window being shown.
                EXPECT_TRUE(GetWindowLongA(choices, GWL_STYLE) & WS_VISIBLE);
                EXPECT_FALSE(GetWindowLongA(GetDlgItem(dlg, IDC_OPTEDIT_VALUE), GWL_STYLE) & WS_VISIBLE);
                EXPECT_EQ(comboRows(choices), (std::vector<std::string>{"a", "b", "c"}));
                // CB_SETCURSEL sends no selection notification, so the dialog has to read the
                // selection itself when OK is pressed. Index 2 becomes choice 3.
                SendMessageA(choices, CB_SETCURSEL, 2, 0);
            });
        e.press(IDOK);
        EXPECT_EQ(runOptionEditDialog(nullptr, r, true), 1);
        EXPECT_STREQ(r.value, c.after);
    }
}

// The result 0 means that no dialog was opened, unlike 1 for a confirmed edit. The seam's empty
// dialog list confirms it.
TEST(OptionEditor, ValueTypesOtherThanFilePathsShowNothing)
{
    for (int type = 2; type <= 7; ++type) {
        SCOPED_TRACE(type);
        OptionEditRecord r = recordWith(OPT_TEXT, "Opt", "v");
        // The value type is a small number stored in the upper part of the flags, so it has to be
        // shifted into place. Type 1, the file path, has its own test below.
        r.flags = (unsigned)type << OER_EDITDLG_SHIFT;
        DialogSeam seam;
        EXPECT_EQ(runOptionEditDialog(nullptr, r, true), 0);
        EXPECT_TRUE(seam.dialogs().empty());
    }
}

TEST(OptionEditor, ModifyGoesOnToTheFullEditorWithWhatWasEntered)
{
    OptionEditRecord r = recordWith(OPT_TEXT, "Opt", "old");
    DialogSeam seam;
    // Modify closes the short dialog and opens the full one on the same record, so the text typed
    // in the first must already be in the second. The final result is that of the full editor.
    seam.expect("EditOption").setText(IDC_OPTEDIT_VALUE, "typed").press(IDC_OPTEDIT_MODIFY);
    seam.expect("editAdjDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_OPTEDIT_VALUE), "typed");
            EXPECT_EQ(controlText(dlg, IDC_OPTEDIT_TYPE), "Text");
            // A text option has no expression to edit; the adjustment in the next test has the
            // field enabled.
            EXPECT_FALSE(isEnabled(dlg, IDC_OPTEDIT_EXP));
        })
        .press(IDOK);
    EXPECT_EQ(runOptionEditDialog(nullptr, r, true), 1);
    EXPECT_STREQ(r.value, "typed");
}

// The same record goes through three edits: Keen to Sharp stores "Keen" as the original, Sharp to
// Sharper must not replace it with "Sharp", and returning to Keen clears it, since the option is
// no longer renamed.
TEST(OptionEditor, RenamingRemembersTheOriginalNameOnceAndForgetsItWhenNamedBack)
{
    OptionEditRecord r = recordWith(OPT_ADJ, "Keen", "1", "power+x");
    DialogSeam seam;
    seam.expect("editAdjDlg")
        .inspect([](HWND dlg) { EXPECT_TRUE(isEnabled(dlg, IDC_OPTEDIT_EXP)); })
        .setText(IDC_OPTEDIT_NAME, "")
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDOK)); })
        .setText(IDC_OPTEDIT_NAME, "Sharp")
        .check(IDC_OPTEDIT_PRINT, false)
        .press(IDOK);
    // Passing false skips the short dialog and opens the full editor at once.
    ASSERT_EQ(runOptionEditDialog(nullptr, r, false), 1);
    EXPECT_STREQ(r.name, "Sharp");
    EXPECT_STREQ(r.original, "Keen");
    // The box says whether to print while the flag says not to, so clearing the box sets the flag.
    EXPECT_TRUE(r.flags & OER_NOPRINT);
    seam.expect("editAdjDlg").setText(IDC_OPTEDIT_NAME, "Sharper").press(IDOK);
    ASSERT_EQ(runOptionEditDialog(nullptr, r, false), 1);
    EXPECT_STREQ(r.original, "Keen");   // the first name stays
    seam.expect("editAdjDlg").setText(IDC_OPTEDIT_NAME, "Keen").press(IDOK);
    ASSERT_EQ(runOptionEditDialog(nullptr, r, false), 1);
    EXPECT_STREQ(r.original, "");
}

TEST(OptionEditor, ARecordRoundTripsThroughAnOptionFieldByField)
{
    OptionLeaf option{};
    option.kind = OPT_AUXCOST;
    // Options and edit records have separate flag constants, so each flag must be translated in
    // both directions. Type 3 sets two bits, which shows that the whole number is carried and not
    // just one bit.
    option.flags = OPT_NOPRINT | OPT_KEEPOLD | OPT_NOINHERIT | (3u << OPT_EDITDLG_SHIFT);
    // These texts are literals, so this option may only be read and must never go to
    // freeOptionLeafFields.
    option.name = const_cast<char*>("Gild");
    option.value = const_cast<char*>("2");
    option.exp = const_cast<char*>("x*10");
    option.qual = const_cast<char*>("gold");
    // Left uninitialised on purpose of the check: the conversion has to fill the fields itself,
    // including an empty alias for the absent one.
    OptionEditRecord r;
    optionToEditRecord(&option, &r);
    EXPECT_EQ(r.flags, OER_NOPRINT | OER_KEEPOLD | OER_NOINHERIT | (3u << OER_EDITDLG_SHIFT));
    EXPECT_STREQ(r.alias, "");
    OptionLeaf back{};
    ASSERT_EQ(optionFromEditRecord(&r, &back), 1);
    EXPECT_EQ(back.flags, option.flags);
    EXPECT_STREQ(back.exp, "x*10");
    EXPECT_STREQ(back.qual, "gold");
    EXPECT_EQ(back.alias, nullptr);   // empty texts stay absent
    EXPECT_EQ(back.checkExp, nullptr);
    // The leaf made from the record owns its texts, so it is freed here, unlike the literal-backed
    // option above.
    freeOptionLeafFields(&back);
}

// The file dialog answered with a fixed path.
std::string chosenFile;
// Returning FALSE with error 0 is how the common file dialog reports a cancel; a nonzero error
// would mean a failure.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    if (chosenFile.empty())
        return FALSE;
    strncpy(ofn->lpstrFile, chosenFile.c_str(), ofn->nMaxFile - 1);
    return TRUE;
}

TEST(OptionEditor, AChosenFileIsRelativeOnlyBelowTheSheetsFolder)
{
    TestSheet t;
    strcpy(t.sheet()->path, "C:\\chars\\hero.chr");
    t.sheet()->flags &= ~SHEET_UNTITLED;
    TargetScope scope(t.sheet(), nullptr);
    FileDialogHook saved = fileDialogHook;
    fileDialogHook = answerFileDialog;
    struct Case {
        const char* chosen;
        const char* stored;
    };
    // The sheet's folder is C:\chars, so only the first file loses that prefix. C:\chars2 shares
    // the same leading letters but not the separator after them, so comparing the bare folder name
    // would wrongly shorten it.
    const Case cases[] = {
        {"C:\\chars\\kin\\sister.chr", "kin\\sister.chr"},
        {"C:\\chars2\\rival.chr", "C:\\chars2\\rival.chr"},   // a folder merely beginning alike
        {"D:\\other\\friend.chr", "D:\\other\\friend.chr"},
    };
    OptionEditRecord r = recordWith(OPT_TEXT, "Kin", "old.chr");
    // Type 1 marks a file path, which sends the edit to the file chooser instead of the option
    // dialogs.
    r.flags = 1u << OER_EDITDLG_SHIFT;
    (*(t.sheet()->assocFiles = new AssocFileMap))["old.chr"] = "old.chr";
    std::string previous = "old.chr";
    // The record is reused, so each pass replaces the file chosen in the one before. The sheet's
    // file map must follow: the new stored text is added as a key and the previous one removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        chosenFile = c.chosen;
        EXPECT_EQ(runOptionEditDialog(nullptr, r, true), 1);
        EXPECT_STREQ(r.value, c.stored);
        EXPECT_EQ(t.sheet()->assocFiles->count(c.stored), 1u);
        EXPECT_EQ(t.sheet()->assocFiles->count(previous), 0u);
        previous = c.stored;
    }
    chosenFile.clear();   // cancelled: nothing changes
    // A cancelled chooser returns 2, distinct from 1 for a chosen file and 0 for an option that
    // shows nothing.
    EXPECT_EQ(runOptionEditDialog(nullptr, r, true), 2);
    EXPECT_STREQ(r.value, "D:\\other\\friend.chr");
    // The hook is restored by hand, which is enough here because the checks above are all EXPECTs
    // and do not leave the test early.
    fileDialogHook = saved;
}

TEST(OptionEditor, TheKindOfANewOptionOrAFolderWithItsName)
{
    // One record serves all three dialogs, so each step also starts from what the previous one
    // stored.
    OptionEditRecord r{};
    DialogSeam seam;
    seam.expect("newOption").check(IDC_NEWOPT_MULT).press(IDOK);
    ASSERT_EQ(runNewOptionDialog(nullptr, r, true), IDOK);
    EXPECT_EQ(r.kind, OPT_MULT);
    seam.expect("newOption")
        .check(IDC_NEWOPT_LIST)
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isEnabled(dlg, IDC_NEWOPT_NAME));
            EXPECT_FALSE(isEnabled(dlg, IDOK));   // a folder needs its name
        })
        .setText(IDC_NEWOPT_NAME, "Blades")
        .press(IDOK);
    ASSERT_EQ(runNewOptionDialog(nullptr, r, true), IDOK);
    // A folder is reported through the same field as an option's kind, using a value of its own,
    // and its name arrives in the record's name.
    EXPECT_EQ(r.kind, kOptionFolderKind);
    EXPECT_STREQ(r.name, "Blades");
    seam.expect("EditOptionList")
        .setText(IDC_OPTLIST_NAME, "")
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDOK)); })
        .setText(IDC_OPTLIST_NAME, "Edges")
        .press(IDOK);
    ASSERT_EQ(runEditOptionListDialog(nullptr, r), IDOK);
    EXPECT_STREQ(r.name, "Edges");
}

// --- The data sheet options dialog and the chooser -------------------------------------

class DefinitionDialogs : public testing::Test {
protected:
    // Builds a game system with the single definition "Keen" and attaches it to the sheet.
    // Structures come from calloc and texts from _strdup, matching the free calls in TearDown.
    void SetUp() override
    {
        // Copied definitions are held for the frame, which owns the clipboard.
        savedFrame = appState.frameWindow;
        owner = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        appState.frameWindow = owner;
        gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        t.sheet()->gameSystem = gs;
        OptionDef* keen = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
        keen->leaf.kind = OPT_TEXT;
        keen->leaf.name = _strdup("Keen");
        keen->leaf.value = _strdup("1");
        insertOptionDefSorted(&gs->optionDefs, keen);
    }
    // The sheet outlives this function, so it is detached before the game system is freed. The
    // clipboard data is released while its owner window still exists, and the window goes last.
    void TearDown() override
    {
        t.sheet()->gameSystem = nullptr;
        freeOptionDefList(gs->optionDefs);
        free(gs);
        freeClipboardData();
        appState.frameWindow = savedFrame;
        DestroyWindow(owner);
    }
    // Walks only the top level in list order; the contents of folders are left out, so a test sees
    // sorting and nesting separately.
    std::vector<std::string> topNames()
    {
        std::vector<std::string> names;
        for (OptionDef* d = gs->optionDefs; d; d = d->next)
            names.push_back(optionDefName(d));
        return names;
    }
    TestSheet t;
    GameSystem* gs = nullptr;
    HWND owner = nullptr;
    HWND savedFrame = nullptr;
};

TEST_F(DefinitionDialogs, NewCopyPasteAndDeleteChangeTheTreeAndMarkTheSheet)
{
    // The Windows clipboard is shared by the whole session, so the lock is taken before anything
    // is copied.
    ClipboardLock lock;
    // The change mark is cleared first, so that finding it set at the end proves the dialog set
    // it.
    markSheetModified(t.sheet(), 0);
    DialogSeam seam;
    seam.expect("datasheetOptions")
        .press(IDC_DSOPT_NEW)   // a folder
        .press(IDC_DSOPT_NEW)   // an option, beside the selected closed folder
        .inspect([](HWND dlg) { EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_DSOPT_LIST)).size(), 3u); })
        .press(IDC_DSOPT_COPY)
        .press(IDC_DSOPT_PASTE)
        .press(IDC_DSOPT_DELETE)
        .press(IDCANCEL);
    // The first New takes the folder answer and the second the option answer, which goes on to the
    // full editor. With Keen that makes three rows. Copy and paste then add a second Bonus and
    // Delete removes one, leaving three again.
    seam.expect("newOption").check(IDC_NEWOPT_LIST).setText(IDC_NEWOPT_NAME, "Arms").press(IDOK);
    seam.expect("newOption").check(IDC_NEWOPT_ADD).press(IDOK);
    seam.expect("editAdjDlg").setText(IDC_OPTEDIT_NAME, "Bonus").setText(IDC_OPTEDIT_VALUE, "2").press(IDOK);
    // Cancel only closes this dialog: each button has already changed the tree, so nothing is
    // undone.
    EXPECT_EQ(runDataSheetOptionsDialog(nullptr, t.sheet()), 0);
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Arms", "Bonus", "Keen"}));
    OptionDef* bonus = findOptionDef(gs->optionDefs, "Bonus");
    ASSERT_NE(bonus, nullptr);
    EXPECT_STREQ(bonus->leaf.value, "+2");
    EXPECT_TRUE(t.sheet()->flags & SHEET_CHANGED);
}

TEST_F(DefinitionDialogs, CutIntoAnOpenFolderThenRenameItToItsSortedPlace)
{
    ClipboardLock lock;
    auto* arms = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    // A folder is told by this flag and keeps its name in folderName, not in the leaf.
    arms->defFlags = OPTDEF_FOLDER;
    arms->folderName = _strdup("Arms");
    auto* blunt = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    blunt->leaf.kind = OPT_TEXT;
    blunt->leaf.name = _strdup("Blunt");
    blunt->leaf.value = _strdup("1");
    // The child is linked in by hand, so its depth must be set by hand too.
    setOptionDefDepth(blunt, 1);
    arms->children = blunt;
    insertOptionDefSorted(&gs->optionDefs, arms);
    DialogSeam seam;
    // Closed, the list shows Arms and Keen. Keen is cut, Arms is opened and the paste goes inside,
    // which gives three rows: Arms, Blunt, Keen. OK edits the selected row without closing the
    // dialog; after the rename the folder is shown closed, as a single row.
    seam.expect("datasheetOptions")
        .selectList(IDC_DSOPT_LIST, 1)
        .press(IDC_DSOPT_CUT)
        .selectList(IDC_DSOPT_LIST, 0)
        .press(IDC_DSOPT_OPEN)
        .press(IDC_DSOPT_PASTE)
        .inspect([](HWND dlg) { EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_DSOPT_LIST)).size(), 3u); })
        .selectList(IDC_DSOPT_LIST, 0)
        .press(IDOK)
        .inspect([](HWND dlg) { EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_DSOPT_LIST)).size(), 1u); })
        .press(IDCANCEL);
    seam.expect("EditOptionList").setText(IDC_OPTLIST_NAME, "Zed").press(IDOK);
    runDataSheetOptionsDialog(nullptr, t.sheet());
    EXPECT_EQ(topNames(), (std::vector<std::string>{"Zed"}));
    std::vector<std::string> inside;
    for (OptionDef* d = gs->optionDefs->children; d; d = d->next) {
        inside.push_back(optionDefName(d));
        // Keen was cut from depth 0, so the paste must have adjusted it to its new level.
        EXPECT_EQ(optionDefDepth(d), 1);
    }
    EXPECT_EQ(inside, (std::vector<std::string>{"Blunt", "Keen"}));
    EXPECT_FALSE(gs->optionDefs->defFlags & OPTDEF_OPEN);   // closing the dialog closes every folder
}

TEST_F(DefinitionDialogs, TheChooserWithoutAListHandsTheDefinitionBack)
{
    // The chooser is given no sheet, so it can only find the definitions through the edit target.
    TargetScope scope(t.sheet(), nullptr);
    OptionDef* chosen = nullptr;
    DialogSeam seam;
    seam.expect("SelectOption").press(IDOK);
    EXPECT_EQ(chooseOptionDefinition(nullptr, &chosen), 1);
    // The pointer is the definition in the tree itself, not a copy, so the caller must not free
    // it. Keen is selected from the start, as OK works without a choice.
    EXPECT_EQ(chosen, gs->optionDefs);
    seam.expect("SelectOption").press(IDCANCEL);
    EXPECT_EQ(chooseOptionDefinition(nullptr, &chosen), 2);
}

TEST(ItemOptionsPage, OptionsAreEditedAsDefinitionsWithoutComputing)
{
    TestSheet t;
    t.define("luck", "0");
    SheetList* list = t.addList("Gear");
    Item* item = t.addItem(list, "Rope", "rope");
    // The expression would raise luck if the option were computed, which the last check of the
    // test rules out.
    TestSheet::addOption(item, OPT_ADJ, "A", "1", "luck+x");
    TestSheet::addOption(item, OPT_TEXT, "B", "old");
    ItemOptionsPage page(item);
    DialogSeam seam;
    // Delete removes A, the row selected on opening, and the selection moves to B, so Edit changes
    // B. New then asks for a kind and appends C.
    seam.expect("EditOptionsDlg")
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST)), (std::vector<std::string>{"A: 1", "B: old"}));
        })
        .press(IDC_ITEMOPT_DELETE)
        .press(IDC_ITEMOPT_EDIT)
        .press(IDC_ITEMOPT_NEW)
        .inspect([](HWND dlg) {
            EXPECT_EQ(listRows(GetDlgItem(dlg, IDC_ITEMDLG_OPTION_LIST)), (std::vector<std::string>{"B: new", "C: 3"}));
        })
        .press(IDOK);
    // The two editAdjDlg expectations are used in order: this one for editing B, the later one for
    // filling in C.
    seam.expect("editAdjDlg").setText(IDC_OPTEDIT_VALUE, "new").press(IDOK);
    seam.expect("EditOptionNew").check(IDC_NEWOPT_TEXT).press(IDOK);
    seam.expect("editAdjDlg").setText(IDC_OPTEDIT_NAME, "C").setText(IDC_OPTEDIT_VALUE, "3").press(IDOK);
    SinglePageDialog dialog(nullptr, &page);
    EXPECT_EQ(dialog.doModal(), IDOK);
    ASSERT_NE(item->options, nullptr);
    EXPECT_STREQ(item->options->name, "B");
    EXPECT_STREQ(item->options->value, "new");
    ASSERT_NE(item->options->next, nullptr);
    EXPECT_STREQ(item->options->next->name, "C");
    EXPECT_EQ(item->options->next->kind, OPT_TEXT);
    EXPECT_EQ(page.modified, 1);
    EXPECT_DOUBLE_EQ(t.adjustment("luck"), 0);   // a definition's options adjust nothing
}

}   // namespace
