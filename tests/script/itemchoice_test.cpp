/*
 * Drives the script statements that check requirements, pick an item or search for items, and the
 * option editor's item chooser, against a small sheet. Each test builds a ScriptItemSheet, which
 * holds the sheet and runs the scripts, and a DialogSeam, which holds the answers to dialogs and
 * message boxes. Answers are queued before the call, because the dialogs open and close inside it.
 * A run gives 1 when the script went through and 0 when it stopped with a message. What was chosen
 * is then read back from the run's variables on the sheet, or from the string handed to the
 * chooser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "items/optionstep.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "scriptitemsheet.h"
#include "services/appstate.h"
#include "support/dialogseam.h"
#include "windows/itemdialogs/getlistitemdialog.h"
#include "windows/itemdialogs/itemeditdialog.h"
#include "windows/itemdialogs/optioneditdialog.h"

namespace {

// The elements of an indexed array of the run's table, as text; item references by
// their item's name.
std::string arrayText(Sheet* sheet, const char* name)
{
    // A sheet without a script context gives the same marker text as a missing variable, so a
    // search that never ran shows up as a failed comparison and not as a crash.
    Variable* v = sheet->scriptContext ? findVariable(sheet->scriptContext, name) : nullptr;
    if (!v || v->kind != VAR_ARRAY)
        return "<no array>";
    std::string out;
    for (int i = 0; i < v->count; i++) {
        if (i)
            out += ", ";
        // The '@' keeps a reference apart from a text element: an item Frost gives "@Frost", the
        // text Frost gives "Frost". A reference without an item or a name gives a bare "@".
        const ExprValue& e = v->elements[i];
        if (e.type == EXPR_ITEM)
            out += std::string("@") + (e.item && e.item->name ? e.item->name : "");
        else {
            std::string text;
            formatValueString(e, text);
            out += text;
        }
    }
    return out;
}

// The rows of a dialog's list box as "a, b, c".
std::string listRows(HWND dialog, int id)
{
    // The names come from the Item pointers stored with the rows, not from the text drawn in them,
    // so the result doesn't depend on a display expression. An empty list gives an empty string.
    HWND list = GetDlgItem(dialog, id);
    std::string out;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(list, LB_GETITEMDATA, i, 0));
        if (i)
            out += ", ";
        out += item && item->name ? item->name : "?";
    }
    return out;
}

std::string caption(HWND dialog)
{
    // The buffer starts out empty so that a failed read gives "". A caption longer than 127
    // characters would be cut.
    char text[128] = "";
    GetWindowTextA(dialog, text, sizeof text);
    return text;
}

bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// The sheet whose item is being edited, for as long as the scope lives.
struct EditedSheet {
    // This initialiser runs before the constructor's body, so it holds the context as it was
    // before the sheet is put in. The destructor puts the whole context back, also when an ASSERT
    // leaves the test early.
    ItemEditContext saved = itemEditContext;
    explicit EditedSheet(Sheet* sheet) { itemEditContext.sheet = sheet; }
    ~EditedSheet() { itemEditContext = saved; }
};

}   // namespace

// The cases share one crew, so the Knife Work items added along the way stay on the sheet for the
// later scripts.
TEST(ScriptCheckReq, AsksTheRequirementRulesAboutAnItem)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    struct Case {
        const char* script;
        const char* result;
    };
    // With a list and an item, the item is looked up by name. With a text and a variable, that
    // text is checked: Swimming is on the sheet and gives 1, Flying is not and gives 0. With the
    // variable alone, the last item added is checked.
    const Case cases[] = {
        {"checkreq Skills, Knife Work, r;", "1"},
        {"checkreq Skills, Magic:Fire, r;", "1"},   // another category, named before ':'
        {"checkreq Skills, Juggling, r;", "0"},     // no such item
        {"add Skills.Knife Work; checkreq r;", "1"},
        {"add Skills.Knife Work; checkreq \"Swimming\", r;", "1"},
        {"add Skills.Knife Work; checkreq \"Flying\", r;", "0"},
        {"checkallreq r;", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Variables outlive a run, so after a failed script r could still hold the previous case's
        // answer. The ASSERT stops the test before that is compared.
        ASSERT_EQ(crew.run(c.script), 1);
        EXPECT_EQ(scriptVariable(crew.sheet, "r"), c.result);
    }
    // Without Riding the requirement fails, on the data sheet's item and on the sheet.
    ASSERT_EQ(crew.run("item (Skills, \"Riding\") deleteitem; enditem\r\n"
                       "checkreq Skills, Knife Work, r; checkallreq all;"),
              1);
    // The last case left r at 1, so this 0 was written by the run above. The copies of Knife Work
    // added by the cases are still on the sheet, which is why the check of the whole sheet fails
    // too.
    EXPECT_EQ(scriptVariable(crew.sheet, "r"), "0");
    EXPECT_EQ(scriptVariable(crew.sheet, "all"), "0");
    EXPECT_TRUE(seam.messages().empty());
}

// First the statements that stop with a message, then the two requirement dialogs, where Cancel is
// an ordinary answer and the script goes on.
TEST(ScriptCheckReq, ErrorsAndTheDialogs)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    struct Case {
        const char* script;
        const char* message;
    };
    // None of these scripts adds an item, so the forms with a variable alone have nothing to
    // check. Five arguments are refused before any of the names is looked up.
    const Case cases[] = {
        {"checkreq Nowhere, Riding, r;", "Unable to find a list named Nowhere for the checkreq command."},
        {"checkreq a, b, c, d, e;", "Incorrect number of arguments on checkreq."},
        {"checkreq r;", "No item to check requirements on."},
        {"showreq Nowhere, Riding, r;", "Unable to find a list named Nowhere for the showreq command."},
        {"showreq Skills, Juggling, r;", "Error in showreq: Juggling not found in Skills."},
        {"showreq r;", "No item to show requirements for."},
        {"showreq a, b, c, d, e;", "Incorrect number of arguments for showreq."},
        {"checkallreq ;", "Unable to read variable name for checkAllReq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
    // The requirements dialog's answer is the result.
    for (int button : {IDOK, IDCANCEL}) {
        // Both answers let the run end with 1; the button shows in r alone. Each round adds
        // another Knife Work, so the statement has a last added item to ask about.
        seam.expect("showPrereqDlg").press(button);
        ASSERT_EQ(crew.run("add Skills.Knife Work; showreq r;"), 1);
        EXPECT_EQ(scriptVariable(crew.sheet, "r"), button == IDOK ? "1" : "0");
    }
    // showallreq lists what fails; the ';' after it is an empty statement.
    seam.expect("checkAllPrereqDlg").press(IDCANCEL);
    // Deleting Riding makes the Knife Work items added above fail, which gives the dialog
    // something to list. The assignment to x shows that the script goes on after Cancel.
    ASSERT_EQ(crew.run("item (Skills, \"Riding\") deleteitem; enditem showallreq; x = 1;"), 1);
    EXPECT_EQ(scriptVariable(crew.sheet, "x"), "1");
}

// The option editor's "..." button chooses an item of the category its pattern names,
// narrowed by the filter, and writes its name into the value field; Cancel changes
// nothing, and a pattern naming no loaded category says so.
TEST(OptionItemChooser, TheBrowseButtonWritesTheChosenItemsName)
{
    ScriptItemSheet crew;
    // The target is global, so the old value is kept here and put back at the end. The checks in
    // between are EXPECTs, which carry on after a failure, so the restoring line is still reached.
    OptionEditTarget saved = optionEditTarget;
    optionEditTarget = OptionEditTarget{crew.sheet, nullptr};
    OptionEditRecord record{};
    record.kind = OPT_TEXT;
    strcpy(record.name, "Favourite");
    strcpy(record.value, "none");
    // The leading '*' makes the pattern name a category of the data sheet and not a list of the
    // sheet.
    strcpy(record.selitem, "*Magic");
    DialogSeam seam;
    // The chooser opens from within the browse press, while the editor is still up. The editor's
    // OK comes after the chooser has closed and takes over the value written by then. Row 1 is the
    // second item of Magic, Frost.
    seam.expect("EditOption").press(IDC_OPTEDIT_BROWSE).press(IDOK);
    seam.expect("SelectItem").selectList(IDC_SELITEM_LIST, 1).press(IDOK);
    EXPECT_EQ(runOptionEditDialog(nullptr, record, true), 1);
    EXPECT_STREQ(record.value, "Frost");

    // The record still holds Frost from the first round. Cancelling the chooser doesn't cancel the
    // editor, which is closed with OK and returns 1.
    seam.expect("EditOption").press(IDC_OPTEDIT_BROWSE).press(IDOK);
    seam.expect("SelectItem").press(IDCANCEL);
    EXPECT_EQ(runOptionEditDialog(nullptr, record, true), 1);
    EXPECT_STREQ(record.value, "Frost");

    std::string chosen;
    seam.expectMessage("The category Nowhere cannot be found in the loaded data sheets.").press(IDOK);
    // A choice that fails returns false and leaves the caller's string untouched.
    EXPECT_FALSE(chooseOptionItem(nullptr, "*Nowhere: x", chosen));
    EXPECT_FALSE(chooseOptionItem(nullptr, "", chosen));
    EXPECT_TRUE(chosen.empty());
    optionEditTarget = saved;
}

// A pattern naming a list of the sheet whose item is edited offers that list's items,
// those in sublists too, sorted by name; the part after ':' narrows them by category.
TEST(OptionItemChooser, AListPatternChoosesAnItemOfTheEditedSheetsList)
{
    ScriptItemSheet crew;
    // This goes back by itself at the end of the scope, while optionEditTarget below is put back
    // by hand.
    EditedSheet edited(crew.sheet);
    OptionEditTarget saved = optionEditTarget;
    optionEditTarget = OptionEditTarget{crew.sheet, nullptr};
    OptionEditRecord record{};
    record.kind = OPT_TEXT;
    strcpy(record.name, "Best skill");
    strcpy(record.value, "none");
    strcpy(record.selitem, "Skills");
    DialogSeam seam;
    seam.expect("EditOption").press(IDC_OPTEDIT_BROWSE).press(IDOK);
    // The first inspection runs before a row is selected, the second after it, so the two together
    // follow the OK button from disabled to enabled.
    seam.expect("GetListItem")
        .inspect([](HWND dialog) {
            EXPECT_EQ(caption(dialog), "Select Item from Skills");
            EXPECT_FALSE(enabled(dialog, IDOK));   // until a row is selected
            HWND list = GetDlgItem(dialog, IDC_GETLISTITEM_LIST);
            int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
            std::string rows;
            for (int i = 0; i < count; i++) {
                char text[64] = "";
                SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
                rows += (i ? ", " : "") + std::string(text);
            }
            // Carving and Weaving lie in the sublist Crafts. They are listed among the others,
            // while Crafts itself is not. Row 1, selected next, is Lore.
            EXPECT_EQ(rows, "Carving, Lore, Riding, Swimming, Weaving");
        })
        .selectList(IDC_GETLISTITEM_LIST, 1)
        .inspect([](HWND dialog) { EXPECT_TRUE(enabled(dialog, IDOK)); })
        .press(IDOK);
    EXPECT_EQ(runOptionEditDialog(nullptr, record, true), 1);
    EXPECT_STREQ(record.value, "Lore");

    // The part after ':' is a category pattern; a double click chooses.
    crew.item("Skills", "Carving")->cat = _strdup("Craft;Outdoor");
    crew.item("Skills", "Riding")->cat = _strdup("Outdoor");
    std::string chosen;
    seam.expect("GetListItem").inspect([](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_GETLISTITEM_LIST);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
        // Setting the selection from code sends no notification to the dialog, so the double click
        // is sent by hand as the list's WM_COMMAND. Of the sorted rows Carving and Riding, row 1
        // is Riding.
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_GETLISTITEM_LIST, LBN_DBLCLK), (LPARAM)list);
    });
    EXPECT_TRUE(chooseOptionItem(nullptr, "Skills: Outdoor", chosen));
    EXPECT_EQ(chosen, "Riding");

    // Cancel, and a list the sheet does not have, choose nothing and change nothing.
    seam.expect("GetListItem").selectList(IDC_GETLISTITEM_LIST, 0).press(IDCANCEL);
    EXPECT_FALSE(chooseOptionItem(nullptr, "Skills:Outdoor;!Craft", chosen));
    seam.expectMessage("There is no list named 'Nowhere'. Item cannot be obtained.").press(IDOK);
    EXPECT_FALSE(chooseOptionItem(nullptr, "Nowhere: Outdoor", chosen));
    EXPECT_EQ(seam.messages().back().title, "Cannot Get Item");
    EXPECT_EQ(chosen, "Riding");
    // This message is recorded among the dialogs as well as among the messages.
    EXPECT_EQ(seam.dialogs().back(), "ShowMessageDlg");
    optionEditTarget = saved;
}

// The variable receives the item's name, or a reference to the item when it is written with a
// leading '*'.
TEST(ScriptGetItem, StoresTheChosenItemsNameOrReference)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // The first text is the dialog's title. Row 0 is Fire, and a plain variable gets its name as
    // text.
    seam.expect("SelectItem").selectList(IDC_SELITEM_LIST, 0).press(IDOK);
    ASSERT_EQ(crew.run("getitem \"Pick a spell\", Spells, r;"), 1);
    EXPECT_EQ(scriptVariable(crew.sheet, "r"), "Fire");
    seam.expect("SelectItem").selectList(IDC_SELITEM_LIST, 1).press(IDOK);
    // The two stars mean different things: *Magic names a data sheet category, *ref asks for a
    // reference.
    ASSERT_EQ(crew.run("getitem *Magic, *ref;"), 1);
    Variable* ref = findVariable(crew.sheet->scriptContext, "ref");
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(ref->value.type, EXPR_ITEM);
    EXPECT_STREQ(ref->value.item->name, "Frost");
    // Cancel is no error: the run gives 1, and 0 replaces the name Fire that r held.
    seam.expect("SelectItem").press(IDCANCEL);
    ASSERT_EQ(crew.run("getitem Spells, r;"), 1);
    EXPECT_EQ(scriptVariable(crew.sheet, "r"), "0");

    struct Case {
        const char* script;
        const char* message;
    };
    // No SelectItem dialog is queued here, since each script is refused before one would open. A
    // name without '*' is looked for among the sheet's lists, one with '*' in the data sheet.
    const Case cases[] = {
        {"getitem r;", "getitem requires two or three arguments."},
        {"getitem , r;", "Missing list name for getitem"},
        {"getitem Spells, ;", "Return variable for getitem missing."},
        {"getitem Spells:, r;", "Missing category name after ':' in getitem"},
        {"getitem Nowhere, r;", "'Nowhere' is not a list name in the current character sheet."},
        {"getitem *Wands, r;", "Can't find data sheet list Wands."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
}

// An array as the last argument takes what passes the filter without asking the user.
TEST(ScriptItemSearch, FillsAnArrayWithoutADialog)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // Notes of two lines.
    Item* fire = findItem(findSheetCategory(crew.sheet, "Magic")->items, "Fire", 0);
    ASSERT_NE(fire, nullptr);
    // The item owns its notes as a heap string, so the old text is freed and the new one
    // allocated. Fire is changed in the category itself, because that is where a search of *Magic
    // reads.
    free(fire->notes);
    fire->notes = _strdup("hot\r\nbright");
    struct Case {
        const char* script;
        const char* elements;
    };
    // Fire costs 5, so "@cost < 5" leaves Frost alone. In the notes case two items give three
    // elements, two lines from Fire and one from Frost. On the list Skills the elements carry '@'
    // although @name was given, so they are still references.
    const Case cases[] = {
        {"array a[]; itemsearch *Gear, \"@cost > 1\", a;", "@Kit, @Lamp, @Oar"},
        {"array a[]; itemsearch *Skills, \"\", a;", "@Carving, @Weaving, @Knife Work, @Lore, @Riding, @Swimming"},
        {"array a[]; itemsearch \"Title\", *Magic, \"@cost < 5\", a;", "@Frost"},
        // A filter yielding a text passes by the text's number, any other text as 1.
        {"array a[]; itemsearch *Magic, \"@name\", a;", "@Fire, @Frost"},
        // A display expression gives one element per line of its text.
        {"array a[]; itemsearch \"T\", *Magic, \"\", @notes, a;", "hot, bright, cold"},
        // On a list the display expression is not used.
        {"array a[]; itemsearch \"T\", Skills, \"@cost = 1\", @name, a;", "@Swimming, @Carving, @Weaving, @Lore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(crew.run(c.script), 1);
        EXPECT_EQ(arrayText(crew.sheet, "a"), c.elements);
    }
    // This has to come before the failing scripts below, whose message boxes are dialogs too.
    EXPECT_TRUE(seam.dialogs().empty());
    seam.expectMessage("This type of itemsearch not implemented yet.").press(IDOK);
    // Here s is a plain variable, and a search of a data sheet category accepts an array only.
    EXPECT_EQ(crew.run("s = 0; itemsearch *Gear, \"\", s;"), 0);
    seam.expectMessage("itemsearch requires three or four arguments.").press(IDOK);
    EXPECT_EQ(crew.run("itemsearch *Gear, a;"), 0);
    seam.expectMessage("'Nowhere' is not a list name in the current character sheet.").press(IDOK);
    EXPECT_EQ(crew.run("itemsearch Nowhere, \"\", a;"), 0);
}

// On a list and a plain variable, the user picks one item of those passing the filter:
// OK gives a reference to it, Cancel the integer 0.
TEST(ScriptItemSearch, ChoosesOneItemInTheDialog)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // The rows follow the order of the sheet, with the sublist's items in their place, and are not
    // sorted. Row 1 is therefore Carving.
    seam.expect("ItemSearch")
        .inspect([](HWND dialog) {
            EXPECT_EQ(caption(dialog), "Pick a skill");
            EXPECT_EQ(listRows(dialog, IDC_ITEMSEARCH_LIST), "Swimming, Carving, Weaving, Lore");
        })
        .selectList(IDC_ITEMSEARCH_LIST, 1)
        .press(IDOK);
    ASSERT_EQ(crew.run("itemsearch \"Pick a skill\", Skills, \"@cost = 1\", @name, r;"), 1);
    Variable* r = findVariable(crew.sheet->scriptContext, "r");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->value.type, EXPR_ITEM);
    // The pointers are compared: the reference leads to the sheet's own item and not to a copy of
    // it.
    EXPECT_EQ(r->value.item, crew.item("Skills", "Carving"));

    // With three arguments the list names the dialog.
    seam.expect("ItemSearch").inspect([](HWND dialog) { EXPECT_EQ(caption(dialog), "Skills"); }).press(IDCANCEL);
    ASSERT_EQ(crew.run("itemsearch Skills, \"\", r;"), 1);
    // The reference stored by the run before is replaced by 0.
    EXPECT_EQ(scriptVariable(crew.sheet, "r"), "0");
}

// A number past the end of the list passes in silence, while a name that is not found stops the
// script.
TEST(ScriptSelectItem, RefusesWhatItCannotFind)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    // The list is not shown: nothing is selected, and the script goes on.
    ASSERT_EQ(crew.run("selectitem (Skills, \"Weaving\"); selectitem (Skills, 999) x = 1;"), 1);
    // The second selectitem has no ';' after it, so reaching the assignment shows that the closing
    // parenthesis ends the statement.
    EXPECT_EQ(scriptVariable(crew.sheet, "x"), "1");
    struct Case {
        const char* script;
        const char* message;
    };
    // The first case lacks the item, the second the list, the third names an item the list doesn't
    // hold, and the last has an expression that breaks off after '+'.
    const Case cases[] = {
        {"selectitem (Skills)", "Missing comma after list name in item"},
        {"selectitem (Nowhere, 1)", "Can't find list window Nowhere"},
        {"selectitem (Skills, \"Flying\")", "Found no item Flying in list Skills"},
        {"selectitem (Skills, 1 +)", "Error in item expression: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
}

// Each script is refused while its list name is read or checked, so no further dialog is queued.
TEST(ScriptInsertItem, NamesAListOfTheSheet)
{
    ScriptItemSheet crew;
    DialogSeam seam;
    struct Case {
        const char* script;
        const char* message;
    };
    // The last case names a list that exists and fails merely for want of the ';', so the end of
    // the statement is checked as well as the name.
    const Case cases[] = {
        {"insertitem ;", "Missing list name for insertitem"},
        {"insertitem Skills:;", "Missing category name after ':'"},
        {"insertitem Nowhere;", "'Nowhere' is not a list name."},
        {"insertitem Skills", "Missing ';' for insertitem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(crew.run(c.script), 0);
    }
}
