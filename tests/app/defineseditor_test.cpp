// Modify Defines on an open character sheet of the sample game system (whose data sheet
// gives it TideLevel, drift(x) and Currents[3]): pasting defines, the order check on
// Close, the define dialogs with their refusals, and the defines kept through save and
// reopen in both file forms.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/windowutil.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "windows/editors/definedialogs.h"
#include "windows/editors/defineseditor.h"

namespace {

// Keeps list order, which the tests compare row by row. A null name becomes an empty string,
// because building a std::string from a null pointer is undefined.
std::vector<std::string> defineNames(const Sheet* sheet)
{
    std::vector<std::string> names;
    for (const DefineValue* d = sheet->defines; d; d = d->next)
        names.push_back(d->name ? d->name : "");
    return names;
}

// Compares the whole stored name, so a function needs its parameters and an array its count, as in
// "tripled(n)" or "Name[3]". Returns null when nothing matches. The pointer leads into the sheet's
// own list, so it must not be used once the sheet is closed.
const DefineValue* findDefine(const Sheet* sheet, const std::string& name)
{
    for (const DefineValue* d = sheet->defines; d; d = d->next)
        if (d->name && name == d->name)
            return d;
    return nullptr;
}

void putClipboardText(const std::string& text)
{
    // A fatal assertion here only leaves this helper. The calling test carries on, with the
    // clipboard not filled.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // After a successful call the system owns the memory block, so it is not freed here.
    SetClipboardData(CF_TEXT, stringToGlobalMemory(text));
    CloseClipboard();
}

// Gives every test an open sheet with three known defines and a cleared changed mark. Tests queue
// the expected dialogs and messages on a DialogSeam, call run(), then check that nothing is
// pending and look at the sheet.
class DefinesEditor : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        ASSERT_NE(openFields(), nullptr);
        // Clears the mark before the test body, so that changed() reports only what the test
        // itself did.
        markSheetModified(sheet, 0);
        // The data sheet's own defines come first.
        ASSERT_EQ(defineNames(sheet), (std::vector<std::string>{"TideLevel", "drift(x)", "Currents[3]"}));
    }
    // SendMessage returns only after the command has been handled, so everything the editor will
    // ask must be queued on the seam before this call.
    void run() { SendMessageA(window, WM_COMMAND, IDM_DEFINES, 0); }
    bool changed() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    // Drops the open sheet so that a test can load it again from disk. Both pointers are nulled
    // because they refer to the closed window; anything needed from the sheet, such as its path,
    // must be copied first.
    void closeUnsaved()
    {
        markSheetModified(sheet, 0);
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)window, 0);
        window = nullptr;
        sheet = nullptr;
    }
    static std::vector<std::string> rows(HWND dialog) { return listRows(GetDlgItem(dialog, IDC_DEFINES_LIST)); }
    ClipboardLock clipboard;
};

TEST_F(DefinesEditor, ListsTheDefinesAndClosesWithoutChangingAnything)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES")
        .inspect([](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"TideLevel", "drift(x)", "Currents[3]"}));
            // The first row is selected on opening. Other tests rely on this when they press Edit,
            // Delete or Paste without choosing a row.
            EXPECT_EQ(SendDlgItemMessageA(d, IDC_DEFINES_LIST, LB_GETCURSEL, 0, 0), 0);
            EXPECT_TRUE(isEnabled(d, IDC_DEFINES_EDIT));
        })
        .press(IDCANCEL);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_FALSE(changed());
}

// What a paste makes of clipboard text, after the selected first row.
struct PasteCase {
    std::string text;
    std::string row;          // the new row, empty when refused
    // Left empty when there is nothing to evaluate; the test then skips that check.
    std::string expression;   // evaluates in the sheet after the paste
    std::string value;
    // Empty when no message is expected. A case can have both a row and a message, as "Bad" does.
    std::string message;   // the refusal's text
};

class DefinesPaste : public DefinesEditor, public testing::WithParamInterface<PasteCase> {};

// Runs one paste with row 0 selected. The list and the changed mark must both follow c.row: a new
// row marks the sheet changed, while a refusal leaves both alone.
TEST_P(DefinesPaste, MakesTheDefineOrRefusesTheTextKeepingTheList)
{
    const PasteCase& c = GetParam();
    putClipboardText(c.text);
    DialogSeam seam;
    seam.expect("EDITVARIABLES").press(IDC_DEFINES_PASTE).press(IDCANCEL);
    if (!c.message.empty())
        seam.expectMessage(c.message).press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    std::vector<std::string> expected{"TideLevel", "drift(x)", "Currents[3]"};
    // The new define lands directly after the selected row 0, hence index 1.
    if (!c.row.empty())
        expected.insert(expected.begin() + 1, c.row);
    EXPECT_EQ(defineNames(sheet), expected);
    EXPECT_EQ(changed(), !c.row.empty());
    if (!c.expression.empty()) {
        EXPECT_EQ(value(c.expression.c_str()), c.value);
    }
}

// A name already in use gets a digit: pasting TideLevel=7 makes TideLevel0, and 7 times the
// existing 3 gives 21. Array indexes start at 1, so Arr[2] of 1,2,3 is 2. The last two cases
// exceed the length limits on the name and on the whole text.
INSTANTIATE_TEST_SUITE_P(Cases, DefinesPaste,
                         testing::Values(PasteCase{"Str=10", "Str", "Str + 1", "11", ""},
                                         PasteCase{"TideLevel=7", "TideLevel0", "TideLevel0 * TideLevel", "21", ""},
                                         PasteCase{"Twice(x)=x*2", "Twice(x)", "Twice(4)", "8", ""},
                                         PasteCase{"Arr[3]=1,2,3", "Arr[3]", "Arr[2]", "2", ""},
                                         // A definition that fails is kept as text, without a variable.
                                         PasteCase{"Bad=1 +", "Bad", "", "", "Expression error"},
                                         PasteCase{"Str 10", "", "", "",
                                                   "name must be followed by '=' and definition."},
                                         PasteCase{std::string(300, 'n') + "=1", "", "", "", "Name too long"},
                                         PasteCase{"Big=" + std::string(5000, '1'), "", "", "",
                                                   "Text on clipboard too large to paste into defines"}));

TEST_F(DefinesEditor, AVariableUsingALaterFunctionIsReportedOnCloseAndCancelKeepsTheEditorOpen)
{
    // A new variable after row 0 uses drift(x), which comes later in the list.
    DialogSeam seam;
    // The first Cancel meets the order report and is answered with Cancel, so the editor stays
    // open. The second Cancel is answered with OK and closes it.
    seam.expect("EDITVARIABLES")
        .press(IDC_DEFINES_ADD_VARIABLE)
        .inspect([](HWND d) { EXPECT_EQ(rows(d)[1], "Early"); })
        .press(IDCANCEL)
        .press(IDCANCEL);
    seam.expect("EDITVARDEF").setText(IDC_DEFINE_NAME, "Early").setText(IDC_DEFINE_VALUE, "drift(1)").press(IDOK);
    // Reported once when inserted (OK only), then on each Close (OK and Cancel): the
    // third report shows that Cancel kept the editor open.
    seam.expectMessage("'Early' references 'drift' before 'drift' is defined in the list.").press(IDOK);
    seam.expectMessage("'Early' references 'drift'").press(IDCANCEL);
    seam.expectMessage("'Early' references 'drift'").press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    EXPECT_EQ(defineNames(sheet), (std::vector<std::string>{"TideLevel", "Early", "drift(x)", "Currents[3]"}));
    // The late order is only reported, not fatal: drift(1) is 1 * 2 + 3 = 5.
    EXPECT_EQ(value("Early"), "5");
}

TEST_F(DefinesEditor, CheckingTheWholeListNamesEachLateUseAndPassesAGoodOrder)
{
    DialogSeam seam;
    // No message is queued here, since the sheet's own order is good.
    EXPECT_TRUE(checkAllDefinesOrder(window, sheet));
    // Currents used by a function placed first.
    defineFromText(sheet, "first(x)=Currents[x] + drift(x)", 0);
    seam.expectMessage("'first(x)' references 'Currents'").press(IDOK);
    seam.expectMessage("'first(x)' references 'drift'").press(IDOK);
    // True means the check ran to its end, not that the order is good: two late uses were reported
    // and accepted with OK.
    EXPECT_TRUE(checkAllDefinesOrder(window, sheet));
    // Only one report is queued, because Cancel stops before the late use of drift is reached.
    seam.expectMessage("'first(x)' references 'Currents'").press(IDCANCEL);
    EXPECT_FALSE(checkAllDefinesOrder(window, sheet)) << "Cancel ends the check";
    EXPECT_EQ(seam.pending(), 0u);
}

// The clash is found on the bare name: TideLevel(x) collides with the variable TideLevel although
// the full texts differ. The refused OK leaves the dialog open, so it needs its own Cancel.
TEST_F(DefinesEditor, RenamingAFunctionOntoAVariableIsRefusedAndTheOldFunctionStillWorks)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES").selectList(IDC_DEFINES_LIST, 1).press(IDC_DEFINES_EDIT).press(IDCANCEL);
    seam.expect("EDITFUNCDEF")
        .inspect([](HWND d) {
            EXPECT_EQ(controlText(d, IDC_DEFINE_NAME), "drift(x)");
            EXPECT_EQ(controlText(d, IDC_DEFINE_VALUE), "x * 2 + TideLevel");
        })
        .setText(IDC_DEFINE_NAME, "TideLevel(x)")
        .press(IDOK)
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_DEFINE_NAME), "TideLevel(x)") << "the typed text stays"; })
        .press(IDCANCEL);
    seam.expectMessage("Function TideLevel is already defined.").press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    // 1 * 2 + 3 = 5 shows that both the old function and the variable it reads survived the
    // refusal.
    EXPECT_EQ(value("drift(1)"), "5");
    EXPECT_EQ(defineNames(sheet), (std::vector<std::string>{"TideLevel", "drift(x)", "Currents[3]"}));
}

// Edits the same row twice. Answering No returns to the open dialog, which is then cancelled;
// answering Yes in the second round replaces drift(x) in place at row 1.
TEST_F(DefinesEditor, ChangingTheNumberOfArgumentsAsksFirst)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES")
        .selectList(IDC_DEFINES_LIST, 1)
        .press(IDC_DEFINES_EDIT)
        .press(IDC_DEFINES_EDIT)
        .inspect([](HWND d) { EXPECT_EQ(rows(d)[1], "drift(x, y)"); })
        .press(IDCANCEL);
    seam.expect("EDITFUNCDEF")
        .setText(IDC_DEFINE_NAME, "drift(x, y)")
        .setText(IDC_DEFINE_VALUE, "x * y")
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("Number of arguments has changed. Define anyway?").press(IDNO);
    seam.expect("EDITFUNCDEF").setText(IDC_DEFINE_NAME, "drift(x, y)").setText(IDC_DEFINE_VALUE, "x * y").press(IDOK);
    seam.expectMessage("Number of arguments has changed. Define anyway?").press(IDYES);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(changed());
    // The new body gives 3 * 4 = 12; the old one took a single argument.
    EXPECT_EQ(value("drift(3, 4)"), "12");
}

TEST_F(DefinesEditor, AnArrayShowsItsElementsAndIsStoredWithItsCount)
{
    DialogSeam seam;
    // Edit directly after Add opens the new array, so the added row must have become the selected
    // one.
    seam.expect("EDITVARIABLES").press(IDC_DEFINES_ADD_ARRAY).press(IDC_DEFINES_EDIT).press(IDCANCEL);
    seam.expect("EDITARRAYDEF")
        .setText(IDC_ARRAYDEF_NAME, "Name")
        .setText(IDC_ARRAYDEF_ELEMENT, "1")
        .press(IDC_ARRAYDEF_ADD)
        .setText(IDC_ARRAYDEF_ELEMENT, "2.5")
        .press(IDC_ARRAYDEF_ADD)
        .setText(IDC_ARRAYDEF_ELEMENT, "oops")
        .press(IDC_ARRAYDEF_ADD)
        .setText(IDC_ARRAYDEF_ELEMENT, "'a \"b\"'")
        .press(IDC_ARRAYDEF_ADD)
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_ARRAYDEF_COUNT), "3"); })
        .press(IDOK);
    // Belongs to the unquoted text oops. It is not added, which is why the count shows 3 after
    // four presses of Add.
    seam.expectMessage("Value is not valid constant.").press(IDOK);
    // Opened again, the stored array lists its elements with texts quoted.
    seam.expect("EDITARRAYDEF")
        .inspect([](HWND d) {
            EXPECT_EQ(controlText(d, IDC_ARRAYDEF_NAME), "Name");
            EXPECT_EQ(listRows(GetDlgItem(d, IDC_ARRAYDEF_LIST)), (std::vector<std::string>{"1", "2.5", "'a \"b\"'"}));
            EXPECT_EQ(controlText(d, IDC_ARRAYDEF_ELEMENT), "1");
        })
        .press(IDCANCEL);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    // The name was typed without a count; the stored name has it appended from the number of
    // elements.
    const DefineValue* array = findDefine(sheet, "Name[3]");
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->value, "1,2.5,'a \"b\"'");
    // Indexes start at 1, so Name[2] is 2.5 and the product is 5.
    EXPECT_EQ(value("Name[2] * 2"), "5");
}

// The typed name has no count, yet the message shows TideLevel[3]: the array's three elements
// supply it. The clash is with a plain variable.
TEST_F(DefinesEditor, RenamingAnArrayOntoAVariableIsRefusedAndTheOldArrayStillWorks)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES").selectList(IDC_DEFINES_LIST, 2).press(IDC_DEFINES_EDIT).press(IDCANCEL);
    seam.expect("EDITARRAYDEF").setText(IDC_ARRAYDEF_NAME, "TideLevel").press(IDOK).press(IDCANCEL);
    seam.expectMessage("Array TideLevel[3] is already defined.").press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    EXPECT_EQ(value("Currents[3]"), "4");
}

// Two rounds on row 0. The first presses Set and then Cancel, which does not undo the live 9. The
// second stores 4 with OK, which leaves the live value alone.
TEST_F(DefinesEditor, AVariableKeepsItsLiveValueUntilSetAndSetChangesOnlyTheLiveValue)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES").press(IDC_DEFINES_EDIT).press(IDC_DEFINES_EDIT).press(IDCANCEL);
    seam.expect("EDITVARDEF")
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_DEFINE_CURRENT), "3"); })
        .setText(IDC_DEFINE_VALUE, "9")
        .press(IDC_DEFINE_SET)
        .inspect([](HWND d) { EXPECT_EQ(controlText(d, IDC_DEFINE_CURRENT), "9"); })
        .press(IDCANCEL);
    seam.expect("EDITVARDEF").setText(IDC_DEFINE_VALUE, "4").press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_STREQ(findDefine(sheet, "TideLevel")->value, "4");
    EXPECT_EQ(value("TideLevel"), "9") << "the stored initial value does not change the live one";
    // Functions read the live value: 1 * 2 + 9 = 11, where the stored 4 would give 6.
    EXPECT_EQ(value("drift(1)"), "11");
}

// The new name clashes with the array Currents[3]. The box is ticked in the same refused OK, so
// this also shows that the flag is not applied when the name is rejected.
TEST_F(DefinesEditor, ARefusedVariableRenameLeavesTheDefineAsItWasAfterCancel)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES").press(IDC_DEFINES_EDIT).press(IDCANCEL);
    seam.expect("EDITVARDEF")
        .setText(IDC_DEFINE_NAME, "Currents")
        .check(IDC_DEFINE_SCRIPT_ADDED)
        .press(IDOK)
        .press(IDCANCEL);
    seam.expectMessage("Variable Currents is already defined.").press(IDOK);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(changed());
    const DefineValue* tide = findDefine(sheet, "TideLevel");
    ASSERT_NE(tide, nullptr);
    EXPECT_FALSE(tide->flags & DEFINE_SCRIPTADDED);
    // 1 * 2 + 3 = 5 holds only while TideLevel still exists under its old name with the value 3.
    EXPECT_EQ(value("drift(1)"), "5");
}

// TideLevel is read by drift, so deleting it asks, and No keeps all three rows. Nothing refers to
// Currents, so it goes without a question.
TEST_F(DefinesEditor, DeletingAUsedDefineAsksAndNoKeepsIt)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES")
        .press(IDC_DEFINES_DELETE)
        .inspect([](HWND d) { EXPECT_EQ(rows(d).size(), 3u); })
        .selectList(IDC_DEFINES_LIST, 2)
        .press(IDC_DEFINES_DELETE)
        .inspect([](HWND d) {
            EXPECT_EQ(rows(d), (std::vector<std::string>{"TideLevel", "drift(x)"}));
            // The deleted row was the last, so the selection moves to the new last row, index 1.
            EXPECT_EQ(SendDlgItemMessageA(d, IDC_DEFINES_LIST, LB_GETCURSEL, 0, 0), 1);
        })
        .press(IDCANCEL);
    seam.expectMessage("Other variables reference this entry.").press(IDNO);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    // Exactly one message shows that the second deletion did not ask.
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Warning");
    // The mark comes from deleting Currents; the refused deletion removed nothing.
    EXPECT_TRUE(changed());
    EXPECT_EQ(value("drift(1)"), "5");
}

// The name drift is taken, so the copy becomes drift0 and keeps its parameter list. It goes in
// after the selected row 1.
TEST_F(DefinesEditor, CopyThenPasteMakesASecondDefineOfTheSameDefinition)
{
    DialogSeam seam;
    seam.expect("EDITVARIABLES")
        .selectList(IDC_DEFINES_LIST, 1)
        .press(IDC_DEFINES_COPY)
        .press(IDC_DEFINES_PASTE)
        .press(IDCANCEL);
    run();
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(defineNames(sheet), (std::vector<std::string>{"TideLevel", "drift(x)", "drift0(x)", "Currents[3]"}));
    // Same body as drift: 2 * 2 + 3 = 7.
    EXPECT_EQ(value("drift0(2)"), "7");
}

class DefinesSaved : public DefinesEditor, public testing::WithParamInterface<bool> {};

TEST_P(DefinesSaved, EditsSurviveSaveAndReopen)
{
    // Must be set before the save below, since it selects the form in which the file is written.
    if (GetParam())
        sheet->flags |= SHEET_BINARY;
    DialogSeam seam;
    seam.expect("EDITVARIABLES").press(IDC_DEFINES_ADD_FUNCTION).press(IDCANCEL);
    seam.expect("EDITFUNCDEF").setText(IDC_DEFINE_NAME, "tripled(n)").setText(IDC_DEFINE_VALUE, "n * 3").press(IDOK);
    run();
    ASSERT_TRUE(changed());
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    EXPECT_FALSE(changed());
    // Copied now, because closeUnsaved() sets sheet to null.
    std::string path = sheet->path;
    closeUnsaved();
    window = open(path);
    ASSERT_NE(window, nullptr);
    // The fixture's pointers must be set to the reopened sheet before value() and the lookups are
    // used. The define found there was read back from the file.
    sheet = getWindowSheet(window);
    ASSERT_NE(findDefine(sheet, "tripled(n)"), nullptr);
    EXPECT_EQ(value("tripled(5)"), "15");
}

// The generator names the runs Text and Binary in test reports instead of by index.
INSTANTIATE_TEST_SUITE_P(Forms, DefinesSaved, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Text"; });

}   // namespace
