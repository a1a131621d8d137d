/*
 * Drives values into the fields of an open sheet dialog and checks what a commit leaves behind. A
 * typed text is turned into a value by the field's reverse formula, checked, and then stored or
 * refused. A stored value updates the fields that depend on it, adds an undo entry, marks the
 * sheet changed and leaves a script request. The tests open the fields first, then enter a text
 * and compare the stored value with the text shown, as the two can differ. Script requests are
 * taken after an entry, so that the next comparison starts from none.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/keywords.h"
#include "sheetfixture.h"
#include "windows/sheets/dialogfieldvalues.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

class FieldCommit : public SheetFixture {};

// Counts the texts set into controls: a control subclassed here counts every WM_SETTEXT.
std::map<HWND, std::pair<WNDPROC, int>> textWrites;

// The map entry holds the control's former window procedure and the count. Every message is passed
// on to that procedure, so the control works as before while its text changes are counted.
LRESULT CALLBACK countingProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& entry = textWrites[control];
    if (msg == WM_SETTEXT)
        entry.second++;
    return CallWindowProcA(entry.first, control, msg, wParam, lParam);
}

void countTextWrites(HWND control)
{
    // SetWindowLongPtrA returns the procedure it replaces, which becomes the first half of the
    // entry. The count starts at 0, so texts set while the dialog was being opened do not show in
    // it.
    textWrites[control] = {(WNDPROC)SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)countingProc), 0};
}

void stopCounting()
{
    // The former procedures must be back before the map is cleared: a message reaching
    // countingProc after that would find an entry without a procedure to call.
    for (auto& [control, entry] : textWrites)
        SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)entry.first);
    textWrites.clear();
}

TEST_F(FieldCommit, ABaseValueUpdatesEveryDependentAndWritesOnlyTextsThatChanged)
{
    ASSERT_NE(openFields(), nullptr);
    // Double, Triple and Positive are computed from Base; Half is not and serves as the control
    // that must stay untouched.
    for (const char* name : {"Double", "Triple", "Positive", "Half"})
        countTextWrites(field(name)->window);
    // Base starts at 10, so Double shows 10*2 = 20 before the entry.
    EXPECT_EQ(shown(field("Double")), "20");

    enter("Base", "7");
    EXPECT_EQ(value("Base"), "7");
    EXPECT_EQ(shown(field("Double")), "14");
    EXPECT_EQ(shown(field("Triple")), "21");
    EXPECT_EQ(shown(field("Positive")), "1");
    EXPECT_EQ(textWrites[field("Double")->window].second, 1);
    EXPECT_EQ(textWrites[field("Triple")->window].second, 1);
    EXPECT_EQ(textWrites[field("Positive")->window].second, 0);   // recomputed, text the same
    EXPECT_EQ(textWrites[field("Half")->window].second, 0);       // not a dependent
    // The map is global, so it is emptied while these controls still exist; their handles must not
    // be carried into a later test.
    stopCounting();

    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // One entry for the typed value; the recomputed dependents add none of their own.
    EXPECT_EQ(undoEntries(), 1);
    EXPECT_EQ(takeScriptRequests(), std::vector<DlgItem*>{field("Base")});
    // Committing takes back the field's changed mark, so leaving the field later has nothing left
    // to process.
    EXPECT_FALSE(fieldValueChanged(field("Base")));
    // A closed dialog shows the new value when it opens.
    ASSERT_TRUE(openDlgWindow(sheet, 1));
    EXPECT_EQ(shown(field("BasePlus", 1)), "8");
}

TEST_F(FieldCommit, TypedValuesOfEachKindAreTakenThroughTheirDisplayFormat)
{
    ASSERT_NE(openFields(), nullptr);
    EXPECT_EQ(shown(field("Half")), "12");
    EXPECT_EQ(shown(field("Weapon")), "\"sword\"");
    struct Case {
        const char* name;
        const char* typed;
        const char* stored;   // the variable's value
        const char* shows;
    };
    // The rows run in order on one sheet. Two neighbouring Base rows with the same number would
    // break the check for one request per row, because retyping a stored number does nothing.
    const Case cases[] = {
        {"Base", "7", "7", "7"},
        {"Half", "12", "24", "12"},                      // through x/2 and back through $1*2
        {"Half", "abc 30", "60", "30"},                  // the number found in the text
        {"Diff", "3 of 5", "2", "2"},                    // $2-$1
        {"Weapon", "\"sword\"", "sword", "\"sword\""},   // the shown text keeps a text value
        {"Weapon", "'axe \"x\"'", "axe \"x\"", "'axe \"x\"'"},
        {"Base", "3+4*2", "11", "11"},   // an expression
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + c.typed);
        enter(c.name, c.typed);
        EXPECT_EQ(value(c.name), c.stored);
        EXPECT_EQ(shown(field(c.name)), c.shows);
        EXPECT_EQ(takeScriptRequests(), std::vector<DlgItem*>{field(c.name)});
    }
    // An edit field keeps plain text and has no variable.
    enter("Words", "Hello there");
    EXPECT_STREQ(field("Words")->value, "Hello there");
    // Seven rows and the plain text make eight entries. The first Half row counts too, although it
    // types the 12 that the field already shows.
    EXPECT_EQ(undoEntries(), (int)std::size(cases) + 1);
}

TEST_F(FieldCommit, RefusedAndUninterpretableValuesAreReportedAndLoseNothing)
{
    ASSERT_NE(openFields(), nullptr);
    // The button pressed is part of a row, since it decides the outcome only for a failed check;
    // stored is the variable's value after the message, and taken says whether the commit went
    // through.
    struct Case {
        const char* name;
        const char* typed;
        const char* message;
        const char* title;
        int press;
        const char* stored;
        bool taken;
    };
    // A failed check can be overruled: Capped keeps 150 after OK, while Limited goes back to 5
    // after Cancel. A text that gives no value cannot be: OK merely closes the message, and Base
    // stays 10.
    const Case cases[] = {
        {"Limited", "150", "The value entered (150) is not in the acceptable range for Limited.", "Unacceptable Value",
         IDCANCEL, "5", false},
        {"Capped", "150", "Too big", "Unacceptable Value", IDOK, "150", true},
        {"Base", "(1+", "The value entered ((1+) cannot be interpreted. Enter a number or valid expression.",
         "Uninterpretable Value", IDOK, "10", false},
        {"Base", "5000", "The requirements are not met by this value", "Unacceptable Value", IDCANCEL, "10", false},
        {"Half", "12345678901234567", "Value too long", "Error", IDOK, "24", false},
        {"Diff", "1 2 3 4 5 6 7 8 9 10 11", "Too many values in dialog item formula", "Error", IDOK, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + c.typed);
        // Read before the entry, because a refusal has to put exactly this text back into the
        // control.
        std::string before = shown(field(c.name));
        int entries = undoEntries();
        DialogSeam seam;
        seam.expectMessage(c.message).press(c.press);
        enter(c.name, c.typed);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.title);
        EXPECT_EQ(value(c.name), c.stored);
        EXPECT_EQ(undoEntries(), entries + (c.taken ? 1 : 0));
        EXPECT_EQ(takeScriptRequests().size(), c.taken ? 1u : 0u);
        if (!c.taken) {
            EXPECT_EQ(shown(field(c.name)), before);
        }
        // The changed mark is down after a refusal as well as after a commit.
        EXPECT_FALSE(fieldValueChanged(field(c.name)));
    }
    // Both Base rows were refused, so Double still stands at 10*2.
    EXPECT_EQ(value("Double"), "20");
}

TEST_F(FieldCommit, ThePreferencesDecideHowAFailedCheckIsAsked)
{
    ASSERT_NE(openFields(), nullptr);
    {
        // Strict: OK only, and the value is refused.
        appPreferences.disallowIfNotSatisfied = 1;
        DialogSeam seam;
        seam.expectMessage("not in the acceptable range").press(IDOK);
        enter("Limited", "150");
        EXPECT_EQ(value("Limited"), "5");
        EXPECT_EQ(shown(field("Limited")), "5");
        appPreferences.disallowIfNotSatisfied = 0;
    }
    {
        // A message accepted once is not asked again while the same field is edited...
        DialogSeam seam;
        seam.expectMessage("Too big").press(IDOK);
        enter("Capped", "150");
        enter("Capped", "160");
        EXPECT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(value("Capped"), "160");
        // ...but after another edit field had the focus it is.
        seam.expectMessage("Too big").press(IDCANCEL);
        // Moves the focus away from Capped, which ends the acceptance given above. It also stores
        // the 6 that the next block expects as the former value.
        enter("Limited", "6");
        enter("Capped", "170");
        EXPECT_EQ(seam.messages().size(), 2u);
        EXPECT_EQ(value("Capped"), "160");
    }
    {
        // NoBadValueDlg: a beep and the former value, no message.
        appPreferences.noBadValueDlg = 1;
        DialogSeam seam;
        enter("Limited", "150");
        EXPECT_EQ(value("Limited"), "6");
        EXPECT_EQ(shown(field("Limited")), "6");
        appPreferences.noBadValueDlg = 0;
    }
    {
        // CheckReq off: no check expression is evaluated.
        appPreferences.checkReq = 0;
        DialogSeam seam;
        enter("Limited", "150");
        enter("Base", "5000");
        EXPECT_EQ(value("Limited"), "150");
        EXPECT_EQ(value("Base"), "5000");
        appPreferences.checkReq = 1;
    }
}

TEST_F(FieldCommit, RetypingTheSameNumberDoesNothingButTheSameWordIsProcessedAgain)
{
    ASSERT_NE(openFields(), nullptr);
    // Base already holds 10, so no request, undo entry or changed mark may follow.
    enter("Base", "10");
    EXPECT_TRUE(takeScriptRequests().empty());
    EXPECT_EQ(undoEntries(), 0);
    EXPECT_FALSE(sheet->flags & SHEET_CHANGED);

    enter("Weapon", "\"sword\"");
    EXPECT_EQ(takeScriptRequests(), std::vector<DlgItem*>{field("Weapon")});
    EXPECT_EQ(value("Weapon"), "sword");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
}

TEST_F(FieldCommit, ComboBoxesAndCheckBoxesTakeTheirValues)
{
    ASSERT_NE(openFields(), nullptr);
    DlgItem* mood = field("Mood");
    EXPECT_EQ(value("Mood"), "1");
    // The sorted list shows Abe first; choosing it stores its pair's value.
    SendMessageA(mood->window, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL does not notify the parent, so the notification that a user's choice would
    // cause is sent by hand.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(mood->window), CBN_SELCHANGE), (LPARAM)mood->window);
    EXPECT_EQ(value("Mood"), "2");
    // Not the position in the sorted list: Abe stands at position 0 there, but comboSelection is
    // 1.
    EXPECT_EQ(mood->comboSelection, 1);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);

    int rejected = 0;
    EXPECT_EQ(setDlgItemValue(sheet, mood, "ZED", true, true, &rejected), 1);
    EXPECT_EQ(value("Mood"), "1");
    EXPECT_EQ(SendMessageA(mood->window, CB_GETCURSEL, 0, 0), 1);
    {
        DialogSeam seam;
        seam.expectMessage("Unable to set the value of combo box Mood. to Nobody").press(IDOK);
        EXPECT_EQ(setDlgItemValue(sheet, mood, "Nobody", true, true, &rejected), 0);
        EXPECT_EQ(seam.messages()[0].title, "Set Error");
        EXPECT_EQ(value("Mood"), "1");
    }

    DlgItem* lit = field("IsLit");
    // Clears the changed mark left by the combo box, so that the one checked below comes from the
    // click.
    markSheetModified(sheet, 0);
    clickButton(window, GetDlgCtrlID(lit->window));
    EXPECT_EQ(value("IsLit"), "1");
    EXPECT_EQ(lit->checkState, 1);
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    struct Case {
        const char* text;
        const char* stored;
        UINT check;
    };
    // Any of these texts is accepted with result 1: the nonzero -3 is stored as 1, and x, which
    // holds no number, as 0.
    for (const Case& c : {Case{"-3", "1", BST_CHECKED}, Case{"0", "0", BST_UNCHECKED}, Case{"x", "0", BST_UNCHECKED}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(setDlgItemValue(sheet, lit, c.text, true, true, &rejected), 1);
        EXPECT_EQ(value("IsLit"), c.stored);
        EXPECT_EQ((UINT)SendMessageA(lit->window, BM_GETCHECK, 0, 0), c.check);
    }
}

TEST_F(FieldCommit, ExtractionFollowsTheReverseFormula)
{
    ASSERT_NE(openFields(), nullptr);
    struct Case {
        const char* formula;   // null: none
        std::string typed;
        const char* result;   // null: refused
        const char* message;
    };
    // $1, $2 and so on stand for the numbers found in the typed text, $0 for the whole text. For
    // "3 of 5", $2-$1 gives 5-3 = 2; a number that is not there counts as 0, so $3+1 on "1 2"
    // gives 1. A backslash takes the next character literally. Without a formula the first number
    // found is the result, or 0.
    const Case cases[] = {
        {"$1*2", "12", "24", nullptr},
        {"$2-$1", "3 of 5", "2", nullptr},
        {nullptr, "a7b9", "7", nullptr},
        {nullptr, "none", "0", nullptr},
        {"$0", "1+2", "3", nullptr},
        {"$3+1", "1 2", "1", nullptr},
        {"\\(1)+$1", "4", "5", nullptr},
        {"$a", "1", nullptr, "Bad argument number: $a."},
        {"1\\", "1", nullptr, "Missing escaped character"},
        {"$0", std::string(600, 'a') + "1", nullptr, "String length exceeded in extracted value."},
        {"$1 +", "1", nullptr, "The value entered (1 +) cannot be interpreted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula ? c.formula : "(none)") + " / " + c.typed.substr(0, 20));
        // A bare item in no dialog and without a window: extraction is given just the kind, the
        // format and the formula.
        DlgItem item{};
        item.kind = KW_editvar;
        item.format = const_cast<char*>("x");
        item.formula = const_cast<char*>(c.formula);
        DialogSeam seam;
        if (c.message)
            seam.expectMessage(c.message).press(IDOK);
        std::string out;
        // The result is 1 with the value in out, or 0 when refused; out is compared only in the
        // first case.
        EXPECT_EQ(extractDlgValue(sheet, &item, c.typed.c_str(), out), c.result ? 1 : 0);
        if (c.result) {
            EXPECT_EQ(out, c.result);
        }
    }
}

}   // namespace
