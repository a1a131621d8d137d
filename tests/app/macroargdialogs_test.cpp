// The choice dialogs of declared macro argument types: Choose Value and Choose Values
// over plain choices and the values drawn from a game system, with the checks on typed
// and picked values.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "model/macroargtype.h"
#include "model/macrodatasheet.h"
#include "resources/resource.h"
#include "services/help.h"
#include "support/dialogseam.h"
#include "tests/model/datasheetenv.h"

namespace {

// A sheet with one source for each kind of drawn choice: items, an option list and a dynamic
// option. Names are out of alphabetical order so that sorting shows. Dagger has two categories,
// Arrows sits in a sublist, and the comma in "Sword, Long" clashes with a comma delimiter.
const char kGear[] =
    "\"Data Sheet file v. 1\"\ngamesystem Reach\nversion 273\nlevel 2\n"
    "cat Weapons\n"
    "  item \"Sword, Long\" cat \"Blade\"\n"
    "  item \"Axe\" cat \"Heavy\"\n"
    "  item \"Dagger\" cat \"Blade;Small\"\n"
    "  sublist Bundles memlist\n"
    "    item \"Arrows\" cat \"Ammo\"\n"
    "  end\n"
    "end\n"
    "options\n  list Finishes\n    text \"Tarred\" \"1\"\n    text \"Etched\" \"2\"\n  end\nend\n"
    "dynopt\n  opt Glass\n    value \"Clouded\" \"1\"\n    value \"Clear\" \"3\"\n  end\nend\n"
    "end\n";

// LB_GETTEXT takes no buffer size, so entries must stay below 256 characters. An invalid list
// gives a negative count and thus an empty result.
std::vector<std::string> listEntries(HWND dlg, int id)
{
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, id);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

std::string controlText(HWND dlg, int id)
{
    char text[256] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// Tests the control's own style bit. IsWindowVisible would also depend on the parent windows being
// shown.
bool visible(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Sends the command straight to the dialog, as a button does when clicked. A disabled button does
// not stop it, so tests check the enabled state separately.
void click(HWND dlg, int id) { SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }

// LB_SETCURSEL does not notify the parent, so the message that a user's click or double click
// would cause is sent by hand. The index counts from 0.
void selectAndNotify(HWND dlg, int id, int index, int notification)
{
    SendDlgItemMessageA(dlg, id, LB_SETCURSEL, index, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, notification), (LPARAM)GetDlgItem(dlg, id));
}

struct HelpCall {
    UINT command;
    ULONG_PTR data;
};
// Global because the hook is a plain function without access to the fixture; SetUp empties it so
// that calls from an earlier test do not count.
std::vector<HelpCall> helpCalls;
// Stands in for the real help call: it notes the request and reports success without opening a
// help window.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    helpCalls.push_back({command, data});
    return TRUE;
}

// Loads the sample sheet and points a macro data sheet at its game system, so that list directives
// have something to draw from. Help calls are diverted for the length of a test.
class MacroArgDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(env_.loadText(kGear, "gear.cds"), 1);
        ds_.gameSystemName = "Reach";
        // Looked up after the load, so that the pointer leads to the game system holding the
        // sample's items.
        ds_.gameSystem = findGameSystem("Reach", &gameSystems);
        savedHelp_ = winHelpHook;
        winHelpHook = recordHelp;
        helpCalls.clear();
    }
    void TearDown() override { winHelpHook = savedHelp_; }

    // A template because the choose and list types are set up through the same members. Choices
    // are separated by "|"; a "*" among them allows typing, and entries starting with "?" are
    // directives. The type itself is passed along with its choices and freeEntry members.
    template <class Type>
    void declare(Type& type, const char* choices)
    {
        type.title = "Pick One";
        type.prompt = "Choose wisely.";
        parseArgTypeChoices(&type, choices, type.choices, type.freeEntry);
    }

    // Declared before ds_, so it is destroyed after it and the loaded sheet outlasts the object
    // that points into it.
    DataSheetEnv env_;
    MacroDataSheet ds_;
    WinHelpHook savedHelp_ = nullptr;
};

TEST_F(MacroArgDialogs, ChooseValueOffersPlainChoicesThenDrawnOnesAndTypingOnlyWithAStar)
{
    // The same choices are run without and with the star; only the state of the edit field should
    // differ.
    for (bool star : {false, true}) {
        SCOPED_TRACE(star);
        ChooseArgType type;
        declare(type, star ? "Zinc|Iron|?list:Weapons:Blade|*" : "Zinc|Iron|?list:Weapons:Blade");
        std::string value = "Iron";
        DialogSeam seam;
        seam.expect("MacroChooseValue")
            .inspect([&](HWND dlg) {
                char caption[64] = "";
                GetWindowTextA(dlg, caption, sizeof caption);
                EXPECT_STREQ(caption, "Pick One");
                EXPECT_EQ(controlText(dlg, IDC_MACROARG_PROMPT), "Choose wisely.");
                // The plain choices keep their declared order, Zinc before Iron, while the drawn
                // ones are sorted. Dagger qualifies because Blade is one of its two categories;
                // Axe is Heavy and stays out.
                EXPECT_EQ(listEntries(dlg, IDC_CHOOSEVALUE_LIST),
                          (std::vector<std::string>{"Zinc", "Iron", "Dagger", "Sword, Long"}));
                // The value passed in, Iron, is selected at index 1 when the dialog opens.
                EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_CHOOSEVALUE_LIST, LB_GETCURSEL, 0, 0), 1);
                // Without the star the field is disabled, yet it still shows the current value and
                // follows the selection.
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, IDC_CHOOSEVALUE_VALUE)) != 0, star);
                EXPECT_EQ(controlText(dlg, IDC_CHOOSEVALUE_VALUE), "Iron");
                selectAndNotify(dlg, IDC_CHOOSEVALUE_LIST, 3, LBN_SELCHANGE);
                EXPECT_EQ(controlText(dlg, IDC_CHOOSEVALUE_VALUE), "Sword, Long");
            })
            .press(IDOK);
        EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 1);
        EXPECT_EQ(value, "Sword, Long");
        // The type keeps a pointer to the data sheet it was given, so that object must live as
        // long as the pointer is used.
        EXPECT_EQ(type.dataSheet, &ds_);
    }
}

TEST_F(MacroArgDialogs, ChooseValueCancelledOrUnknownValueLeavesNothingChosen)
{
    ChooseArgType type;
    // The starting value "typed" is not among a and b, so no row is selected, but the field still
    // shows it.
    declare(type, "a|b|*");
    std::string value = "typed";
    DialogSeam seam;
    seam.expect("MacroChooseValue")
        .inspect([](HWND dlg) {
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_CHOOSEVALUE_LIST, LB_GETCURSEL, 0, 0), LB_ERR);
            EXPECT_EQ(controlText(dlg, IDC_CHOOSEVALUE_VALUE), "typed");
            click(dlg, IDC_MACROARG_HELP);
        })
        .setText(IDC_CHOOSEVALUE_VALUE, "other")
        .press(IDCANCEL);
    EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 0);
    // The text "other" entered before Cancel is dropped; the caller's string changes only when the
    // call returns 1.
    EXPECT_EQ(value, "typed");
    // Asserted before indexing, as an empty vector has no element 0.
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(helpCalls[0].data, (ULONG_PTR)HELP_MACRO_CHOOSE_VALUE);
}

TEST_F(MacroArgDialogs, ABadListDirectiveIsReportedOncePerOpeningAndTheDialogStillOpens)
{
    ChooseArgType type;
    // The sample has no Armour, so the first directive fails. The other two still deliver their
    // values.
    declare(type, "x|?list:Armour|?listopt:Finishes|?optset:Glass");
    std::string value;
    // Opening twice shows that the complaint returns with a new opening and is not repeated within
    // one.
    for (int opening = 0; opening < 2; opening++) {
        DialogSeam seam;
        // The message is queued ahead of the dialog, since the choices are drawn before the dialog
        // appears.
        seam.expectMessage(
                "The '?list:Armour' directive is incorrectly formatted, or the list does not exist, or no "
                "data sheets have been loaded for Reach.")
            .press(IDOK);
        seam.expect("MacroChooseValue")
            .inspect([](HWND dlg) {
                // Values from both directives are sorted together after the plain x: Clear and
                // Clouded come from Glass, Etched and Tarred from Finishes, although Finishes is
                // named first.
                EXPECT_EQ(listEntries(dlg, IDC_CHOOSEVALUE_LIST),
                          (std::vector<std::string>{"x", "Clear", "Clouded", "Etched", "Tarred"}));
            })
            .press(IDCANCEL);
        type.chooseValue(nullptr, nullptr, value, &ds_, nullptr);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Incorrect Choice Directive");
    }
}

TEST_F(MacroArgDialogs, ListSplitsAtTheTerminatorsCharactersAndJoinsWithTheWholeTerminator)
{
    ListArgType type;
    type.terminator = "; ";
    declare(type, "*");
    // The lone ";" before z lacks the blank of the terminator but still separates, and "; " gives
    // no empty entry between x and y.
    std::string value = "x; y;z";
    DialogSeam seam;
    seam.expect("MacroList")
        .inspect([](HWND dlg) {
            EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_SELECTED), (std::vector<std::string>{"x", "y", "z"}));
            // No choices: the selected values take the choices' room.
            EXPECT_FALSE(visible(dlg, IDC_MACROLIST_CHOICES));
            EXPECT_TRUE(visible(dlg, IDC_MACROLIST_VALUE));
            // z up above y, then x down below it.
            SendDlgItemMessageA(dlg, IDC_MACROLIST_SELECTED, LB_SETCURSEL, 2, 0);
            click(dlg, IDC_MACROLIST_UP);
            SendDlgItemMessageA(dlg, IDC_MACROLIST_SELECTED, LB_SETCURSEL, 0, 0);
            click(dlg, IDC_MACROLIST_DOWN);
            // The list goes from x, y, z to x, z, y when z moves up, and to z, x, y when x moves
            // down.
            EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_SELECTED), (std::vector<std::string>{"z", "x", "y"}));
            click(dlg, IDC_MACROARG_HELP);
        })
        .press(IDOK);
    EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 1);
    // The joined text uses the full "; " throughout, even where the input had only ";".
    EXPECT_EQ(value, "z; x; y");
    ASSERT_EQ(helpCalls.size(), 1u);
    // This list allows typing, so Help opens the topic for typed lists; a list of picked values
    // has its own.
    EXPECT_EQ(helpCalls[0].data, (ULONG_PTR)HELP_MACRO_LIST_TYPED);
}

// Covers three reasons for refusal: a delimiter in the value, a failed pattern check and a
// duplicate. The first two are tried on both Add and Change.
TEST_F(MacroArgDialogs, TypedValuesThatWouldSplitOrFailTheCheckAreRefusedOnAddAndChange)
{
    ListArgType type;
    type.terminator = "; ";
    // The pattern admits lower-case letters and blanks, so "a1" and "2" fail on their digits while
    // "two words" passes.
    declare(type, "*|?checkexp:[a-z ]+|?checkmsg:100%s bad");
    std::string value = "keep";
    DialogSeam seam;
    seam.expect("MacroList")
        .setText(IDC_MACROLIST_VALUE, "a;b")
        .press(IDC_MACROLIST_ADD)
        .setText(IDC_MACROLIST_VALUE, "a1")
        .press(IDC_MACROLIST_ADD)
        .setText(IDC_MACROLIST_VALUE, "keep")
        .press(IDC_MACROLIST_ADD)
        .inspect([](HWND dlg) { SendDlgItemMessageA(dlg, IDC_MACROLIST_SELECTED, LB_SETCURSEL, 0, 0); })
        .setText(IDC_MACROLIST_VALUE, "c;d")
        .press(IDC_MACROLIST_CHANGE)
        .setText(IDC_MACROLIST_VALUE, "2")
        .press(IDC_MACROLIST_CHANGE)
        .setText(IDC_MACROLIST_VALUE, "two words")
        .press(IDC_MACROLIST_ADD)
        .inspect([](HWND dlg) {
            // "keep" survives both refused changes, and only the last typed value was added.
            EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_SELECTED), (std::vector<std::string>{"keep", "two words"}));
        })
        .press(IDOK);
    // These boxes appear while the steps above press Add and Change, and are queued in that order.
    // "a;b" is refused for its lone ";", though the message quotes the whole terminator.
    seam.expectMessage("\"; \" may not appear in the value because it is used as a delimiter.").press(IDOK);
    // The percent sign must come through unchanged, so the sheet author's message may not be used
    // as a format string.
    seam.expectMessage("100%s bad").press(IDOK);
    seam.expectMessage("The item keep is already present in the list.").press(IDOK);
    seam.expectMessage("\"; \" may not appear in the value because it is used as a delimiter.").press(IDOK);
    seam.expectMessage("100%s bad").press(IDOK);
    EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 1);
    EXPECT_EQ(value, "keep; two words");
    std::vector<std::string> titles;
    for (const SeenMessage& m : seam.messages())
        titles.push_back(m.title);
    // Five refusals in the order of the attempts: "a;b", "a1", "keep", "c;d" and "2".
    EXPECT_EQ(titles, (std::vector<std::string>{"Value Not Allowed", "Error", "Already Present", "Value Not Allowed",
                                                "Error"}));
}

TEST_F(MacroArgDialogs, APickedChoiceHoldingADelimiterIsRefused)
{
    ListArgType type;
    type.terminator = ", ";
    declare(type, "?list:Weapons");
    std::string value;
    DialogSeam seam;
    seam.expect("MacroList")
        .inspect([](HWND dlg) {
            // Without typing the field goes and the choices take its place.
            EXPECT_FALSE(visible(dlg, IDC_MACROLIST_VALUE));
            // Change needs a typed value, so it is disabled along with the hidden field.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_MACROLIST_CHANGE)));
            // A list directive without a category takes in the whole of Weapons, including Arrows
            // from the sublist.
            EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_CHOICES),
                      (std::vector<std::string>{"Arrows", "Axe", "Dagger", "Sword, Long"}));
            // Row 3 is "Sword, Long". Its comma would split it when the value is read again, so
            // Add refuses it.
            selectAndNotify(dlg, IDC_MACROLIST_CHOICES, 3, LBN_SELCHANGE);
            click(dlg, IDC_MACROLIST_ADD);
            // A double click on row 1 adds Axe without the Add button.
            selectAndNotify(dlg, IDC_MACROLIST_CHOICES, 1, LBN_DBLCLK);
            EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_SELECTED), std::vector<std::string>{"Axe"});
            click(dlg, IDC_MACROARG_HELP);
        })
        .press(IDOK);
    seam.expectMessage("\", \" may not appear in the value because it is used as a delimiter.").press(IDOK);
    EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 1);
    EXPECT_EQ(value, "Axe");
    ASSERT_EQ(helpCalls.size(), 1u);
    EXPECT_EQ(helpCalls[0].data, (ULONG_PTR)HELP_MACRO_LIST_PICKED);
}

TEST_F(MacroArgDialogs, WithoutRepeatsSelectedValuesLeaveTheChoicesAndDeleteBringsThemBack)
{
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats);
        ListArgType type;
        type.terminator = "|";
        // With duplicates off, a value is either selected or on offer; with it on, the choices
        // stay complete throughout.
        type.duplicates = repeats;
        declare(type, "?list:Weapons|*");
        std::string value = "Axe|Dagger";
        DialogSeam seam;
        seam.expect("MacroList")
            .inspect([repeats](HWND dlg) {
                std::vector<std::string> all{"Arrows", "Axe", "Dagger", "Sword, Long"};
                std::vector<std::string> rest{"Arrows", "Sword, Long"};
                EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_CHOICES), repeats ? all : rest);
                SendDlgItemMessageA(dlg, IDC_MACROLIST_SELECTED, LB_SETCURSEL, 0, 0);
                click(dlg, IDC_MACROLIST_DELETE);
                // Row 0 was Axe, so Dagger remains. Without repeats Axe returns to its sorted
                // place between Arrows and "Sword, Long", not to the end.
                EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_SELECTED), std::vector<std::string>{"Dagger"});
                EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_CHOICES),
                          repeats ? all : (std::vector<std::string>{"Arrows", "Axe", "Sword, Long"}));
                // A typed value that is also a choice leaves the choices as it is added.
                SetDlgItemTextA(dlg, IDC_MACROLIST_VALUE, "Arrows");
                click(dlg, IDC_MACROLIST_ADD);
                EXPECT_EQ(listEntries(dlg, IDC_MACROLIST_CHOICES),
                          repeats ? all : (std::vector<std::string>{"Axe", "Sword, Long"}));
            })
            .press(IDOK);
        EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 1);
        // Both passes end alike: Axe was deleted from "Axe|Dagger" and Arrows added at the end.
        EXPECT_EQ(value, "Dagger|Arrows");
    }
}

// Edits in the dialog work on its own list, so deleting an entry and then cancelling leaves the
// caller's string as it was.
TEST_F(MacroArgDialogs, CancelKeepsTheValue)
{
    ListArgType type;
    type.terminator = ",";
    declare(type, "*");
    std::string value = "a,b";
    DialogSeam seam;
    seam.expect("MacroList")
        .inspect([](HWND dlg) {
            SendDlgItemMessageA(dlg, IDC_MACROLIST_SELECTED, LB_SETCURSEL, 0, 0);
            click(dlg, IDC_MACROLIST_DELETE);
            click(dlg, IDC_MACROARG_MACRO_HELP);
        })
        .press(IDCANCEL);
    EXPECT_EQ(type.chooseValue(nullptr, nullptr, value, &ds_, nullptr), 0);
    EXPECT_EQ(value, "a,b");
    // Macro Help without a call to help on asks for nothing.
    EXPECT_TRUE(helpCalls.empty());
}

}   // namespace
