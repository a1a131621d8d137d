/*
 * Runs short scripts through runText and checks what their declarations and assignments leave in
 * the script's symbol table, in the sheet's own table and define list, and in dialog fields and
 * list items. A result of 1 means the script ran to its end, 0 that it stopped at an error. An
 * expected error box is queued on a DialogSeam, with the button that closes it, before the script
 * starts. The sheet outlives a run, so within a test later scripts can build on what earlier ones
 * left. One test skips scripts and sends quoteValueText's output straight back through parseExp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "script/declarations.h"
#include "scripttestutil.h"
#include "services/picture.h"
#include "support/dialogseam.h"

namespace {

// Adds a dialog with one field of the kind to the sheet.
DlgItem* addField(Sheet* sheet, const char* title, const char* name, int kind)
{
    // Each call takes the next slot, so two fields with the same title end up in two separate
    // dialogs. The item comes zeroed from calloc: its value, variable and picture bytes are null
    // and its check state is 0 until a test or a script sets them.
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
    snprintf(dialog->title, sizeof dialog->title, "%s", title);
    dialog->sheet = sheet;
    auto* field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
    field->dialog = dialog;
    field->kind = kind;
    field->name = _strdup(name);
    dialog->items = field;
    return field;
}

// Gives the first define whose name matches exactly, case included, or null at the end of the
// list, so callers assert on the result before reading it.
DefineValue* findDefine(Sheet* sheet, const char* name)
{
    for (DefineValue* d = sheet->defines; d; d = d->next)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

TEST(ScriptDeclarations, VarArrayAndFunc)
{
    ScriptSheet sheet;
    // Script indices start at 1, so tab[2] is the 8, and the second declaration of tab, with the
    // same size and no values, leaves 7 and 8 in place. The function text returns a closing brace
    // inside quotes, which must not end its body; the assignment to after shows that parsing went
    // on from the right place. d is twice(6) + brace(1), so 12 + 2 = 14.
    const char* script =
        "var a = 2 * 3;\r\n"
        "var b, c;\r\n"
        "var slots[3];\r\n"
        "array tab[2] = 7, 8;\r\n"
        "array tab[2];\r\n"
        "func twice(n) = n * 2;\r\n"
        "func brace(n) { local m; m = n + 1; return m; }\r\n"
        "func text(n) { return \"}\"; }\r\n"
        "after = 1;\r\n"
        "d = twice(a) + brace(1);\r\n"
        "e = text(0);\r\n"
        "f = tab[2];\r\n";
    ASSERT_EQ(runText(sheet, script), 1);
    SymbolTable* t = sheet->scriptContext;
    EXPECT_EQ(variableText(t, "a"), "6");
    EXPECT_EQ(variableText(t, "b"), "0");
    EXPECT_EQ(variableText(t, "c"), "0");
    // An assertion and not an expectation, because the next line dereferences what findVariable
    // returns.
    ASSERT_EQ(variableText(t, "slots"), "<array>");
    EXPECT_EQ(findVariable(t, "slots")->count, 3);
    EXPECT_EQ(variableText(t, "tab"), "<array>");
    EXPECT_EQ(variableText(t, "d"), "14");
    EXPECT_EQ(variableText(t, "e"), "}");
    EXPECT_EQ(variableText(t, "f"), "8");
    EXPECT_EQ(variableText(t, "after"), "1");
    // `var` keeps the formula: a follows what it names.
    ASSERT_EQ(runText(sheet, "var base = 1; var derived = base + 10; base = 5;"), 1);
    // base is 5 by now, so the formula gives 5 + 10. The table pointer was taken after the first
    // run and is used again here, so both scripts must work on the same table.
    EXPECT_EQ(variableText(t, "derived"), "15");
}

// A script that has to stop with an error, and the message text handed to the seam for it.
struct ErrorCase {
    const char* script;
    const char* message;
};

TEST(ScriptDeclarations, Errors)
{
    // Some rows need a first statement to set up the clash, such as x = 1 before array x[2].
    // Elements are counted from 1 in the message: in array q[2] = 1, y the undefined y is element
    // 2. The last row names a dialog that was not added to the sheet, and the complaint is still
    // about the field.
    const ErrorCase cases[] = {
        {"var x = 1; var x = 2;", "Error defining x: Variable redefined x"},
        {"var if;", "Unable to define if (Name is a reserved word: if)"},
        {"x = 1; array x[2];", "Redefined x as an array"},
        {"array q[2] = 1, y;", "Error defining q[2]: Error in array q, element 2"},
        {"func (a) = 1;", "Error defining (a): Function name expected"},
        {"x;", "Illegal command or '=' expected for assignment"},
        {"x = ;", "Expression missing for assignment"},
        {"1x = 2;", "Bad command or illegal symbol for assignment"},
        {"a-b = 2;", "Bad command or illegal symbol for assignment"},
        {"x! = 2;", "Bad command or illegal symbol for assignment"},
        {"$@9 = 2;", "Bad command or illegal symbol for assignment"},
        {"x = 1 +;", "Error in assignment expression (may be missing semicolon): 1 +\n\nError: "},
        {"Foo.Bar = 1;", "Foo.Bar is not a field in a dialog"},
        {"resetfield Stats;", "Field name missing in resetfield."},
        {"mod = 1;", "Error defining 'mod'"},
        {"array arr[2]; arr = 1;", "Error setting 'arr'"},
        {"$@mod = 1;", "Error defining 'mod' in character sheet."},
        {"resetfield Stats.nope;", "No dialog field named nope found in dialog Stats"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Sheet and seam are new for each row. Several rows define x, which would otherwise exist
        // already in a later one, and the count of messages has to start from zero.
        ScriptSheet sheet;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(sheet, c.script), 0);
        EXPECT_EQ(seam.messages().size(), 1u);
    }
}

TEST(ScriptDeclarations, AssignmentNamesOfLettersDigitsAndUnderscores)
{
    ScriptSheet sheet;
    // A name may begin with an underscore and have digits after its first character, while the
    // error table above refuses 1x. The $@ prefix sends _hp to the sheet's table, so it is looked
    // up there and not with scriptVariable.
    ASSERT_EQ(runText(sheet, "_a = 1; Zz_9 = 2; b0 = 3; $@_hp = 4;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "_a"), "1");
    EXPECT_EQ(scriptVariable(sheet, "Zz_9"), "2");
    EXPECT_EQ(scriptVariable(sheet, "b0"), "3");
    EXPECT_EQ(variableText(sheet->symbols, "_hp"), "4");
}

TEST(ScriptDeclarations, AssignmentsToScriptAndSheetVariables)
{
    ScriptSheet sheet;
    // hp is first 3 * 10 = 30 and then 31: a second assignment replaces the value and is not
    // refused as a redefinition, as a second var would be.
    ASSERT_EQ(runText(sheet, "x = 1 + 2; s = \"a'b\"; $@hp = x * 10; $@name = s; $@hp = 31;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "x"), "3");
    EXPECT_EQ(variableText(sheet->symbols, "hp"), "31");
    EXPECT_EQ(variableText(sheet->symbols, "name"), "a'b");
    // Assigning a sheet variable also leaves a define in the sheet, which holds the result as
    // source text. A number stands as it is, and a string gets quotes around it, double ones here
    // because the text contains a single quote.
    DefineValue* hp = findDefine(sheet, "hp");
    ASSERT_NE(hp, nullptr);
    EXPECT_STREQ(hp->value, "31");
    EXPECT_EQ(hp->kind, DEFINE_VAR);
    EXPECT_TRUE(hp->flags & DEFINE_SCRIPTADDED);
    DefineValue* name = findDefine(sheet, "name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->value, "\"a'b\"");
    EXPECT_TRUE(sheet->flags & SHEET_CHANGED);
    // The script table is not the sheet's.
    EXPECT_EQ(variableText(sheet->symbols, "x"), "<none>");
}

TEST(ScriptDeclarations, SheetVariablesOfFieldsAndListsAreRefused)
{
    ScriptSheet sheet;
    {
        // marks is an array in the sheet's table, so it cannot take a single value. The block ends
        // this seam's life before the next seam is created.
        defineArray(sheet->symbols, "marks[2]", "1, 2");
        DialogSeam seam;
        seam.expectMessage("Error setting 'marks' in character sheet.").press(IDOK);
        EXPECT_EQ(runText(sheet, "$@marks = 1;"), 0);
    }
    addField(sheet, "Stats", "str", 36);
    SheetList* list = sheet.addList("Skills");
    // The name a list claims is its variableName, not its title, so the script below is refused
    // for skilltotal.
    snprintf(list->variableName, sizeof list->variableName, "%s", "skilltotal");
    DialogSeam seam;
    seam.expectMessage(
            "The variable 'str' cannot be assigned because the dialog 'Stats' already defines a variable by "
            "that name")
        .press(IDOK);
    EXPECT_EQ(runText(sheet, "$@str = 1;"), 0);
    seam.expectMessage("The variable 'skilltotal' cannot be assigned because the list 'Skills' defines it.")
        .press(IDOK);
    EXPECT_EQ(runText(sheet, "$@skilltotal = 1;"), 0);
}

TEST(ScriptDeclarations, QuotedValuesEvaluateBackToThemselves)
{
    // The texts include one kind of quote, the other, and both together. When both occur, neither
    // kind can simply be put around the text, so the loop asks only that the source evaluates back
    // to the same text. The exact form is checked after the loop for simpler values.
    const char* texts[] = {"plain", "it's", "say \"hi\"", "He said \"it's\"", "\"'\"'", "", "'"};
    ScriptSheet sheet;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string source = quoteValueText(makeStringValue(const_cast<char*>(text)));
        ExprValue value{};
        ASSERT_EQ(parseExp(sheet->symbols, source.c_str(), &value), 0) << source;
        ASSERT_EQ(value.type, EXPR_STRING);
        EXPECT_STREQ(value.text, text) << source;
    }
    EXPECT_EQ(quoteValueText(makeStringValue(const_cast<char*>("it's"))), "\"it's\"");
    EXPECT_EQ(quoteValueText(makeStringValue(const_cast<char*>("say \"hi\""))), "'say \"hi\"'");
    EXPECT_EQ(quoteValueText(makeIntegerValue(42)), "42");
}

TEST(ScriptDeclarations, ListItemAssignmentSetsTheItemsValue)
{
    ScriptSheet sheet;
    SheetList* list = sheet.addList("Skills", {{"Riding", "1"}, {"Swim", "2"}});
    // The right side is evaluated before it is stored: level holds the text 5, not 1 + 4, and
    // levelResult the number. ITEM_SETTING_VALUE must be clear again once the assignment is over.
    ASSERT_EQ(runText(sheet, "Skills.Riding = 1 + 4;"), 1);
    Item* riding = list->items;
    ASSERT_NE(riding->level, nullptr);
    EXPECT_STREQ(riding->level, "5");
    EXPECT_EQ(valueToInt(riding->levelResult), 5);
    EXPECT_FALSE(riding->flags1 & ITEM_SETTING_VALUE);
    DialogSeam seam;
    seam.expectMessage("Cannot find Fly in list Skills").press(IDOK);
    EXPECT_EQ(runText(sheet, "Skills.Fly = 1;"), 0);
    seam.expectMessage("Cannot find option Fast in data sheet").press(IDOK);
    EXPECT_EQ(runText(sheet, "Skills.Swim = 3; option Fast;"), 0);
    EXPECT_STREQ(list->items->next->level, "2");   // the failed chain leaves the value alone

    // With the option defined, the chain applies it to the item assigned.
    GameSystem* gs = new GameSystem{};
    // The definition is built with calloc and _strdup because freeOptionDefList gets the whole
    // record at the end.
    auto* fast = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    fast->leaf.kind = OPT_TEXT;
    fast->leaf.name = _strdup("Fast");
    fast->leaf.value = _strdup("yes");
    gs->optionDefs = fast;
    sheet->gameSystem = gs;
    ASSERT_EQ(runText(sheet, "Skills.Swim = 3; option Fast; after = 1;"), 1);
    Item* swim = list->items->next;
    EXPECT_STREQ(swim->level, "3");
    ASSERT_NE(swim->options, nullptr);
    EXPECT_STREQ(swim->options->name, "Fast");
    // The option belongs to the item assigned in the same chain, Swim, and must not reach its
    // neighbour.
    EXPECT_EQ(riding->options, nullptr);
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");
    // The sheet outlives the game system, so it has to let go of the pointer before the options
    // and the system are freed.
    sheet->gameSystem = nullptr;
    freeOptionDefList(fast);
    delete gs;
}

TEST(ScriptDeclarations, DialogFieldsAndResetfield)
{
    ScriptSheet sheet;
    DlgItem* strength = addField(sheet, "Stats", "strength", 36);
    strength->defaultValue = _strdup("10");
    // This field keeps its value in a sheet variable, which is what the checks read and what
    // resetfield needs. The other fields have none and are checked through value or checkState.
    strength->variable = defineVariable(sheet->symbols, "strength", "0", nullptr, nullptr, nullptr);
    ASSERT_NE(strength->variable, nullptr);
    DlgItem* brave = addField(sheet, "Flags", "brave", 30);
    DlgItem* motto = addField(sheet, "Motto", "motto", 31);
    DlgItem* label = addField(sheet, "Label", "caption", 29);
    label->value = _strdup("Name");

    // An expression, a string variable copied as it stands, a check box from a number.
    ASSERT_EQ(runText(sheet, "Stats.strength = 1 + 2; s = \"2 + 2\"; Motto.motto = s; Flags.brave = 5 - 4;"), 1);
    EXPECT_EQ(valueToInt(strength->variable->value), 3);
    ASSERT_NE(motto->value, nullptr);
    EXPECT_STREQ(motto->value, "2 + 2");
    EXPECT_EQ(brave->checkState, 1);
    // Fields of the source: a check box's state goes in as its number.
    ASSERT_EQ(runText(sheet, "Stats.strength = $$Flags.brave;"), 1);
    EXPECT_EQ(valueToInt(strength->variable->value), 1);
    // A text field takes nothing and keeps its label.
    ASSERT_EQ(runText(sheet, "Label.caption = 7;"), 1);
    EXPECT_STREQ(label->value, "Name");
    ASSERT_EQ(runText(sheet, "resetfield Stats.strength;"), 1);
    EXPECT_EQ(valueToInt(strength->variable->value), 10);
    // A combo box takes the pair whose text is assigned; read back, it gives its value.
    DlgItem* size = addField(sheet, "Build", "size", 54);
    // The string alternates texts and values. Large is the second pair, so the selection is index
    // 1, and reading the field back gives 3 and not Large.
    size->comboValues = _strdup("Small;1;Large;3");
    ASSERT_EQ(runText(sheet, "Build.size = \"Large\"; Motto.motto = $$Build.size;"), 1);
    EXPECT_EQ(size->comboSelection, 1);
    EXPECT_STREQ(motto->value, "3");

    DialogSeam seam;
    seam.expectMessage("Dialog field Flags.brave is not a variable and cannot be reset.").press(IDOK);
    EXPECT_EQ(runText(sheet, "resetfield Flags.brave;"), 0);
    seam.expectMessage("Nope.x is not a dialog field").press(IDOK);
    EXPECT_EQ(runText(sheet, "Stats.strength = $$Nope.x;"), 0);
    seam.expectMessage("Colon missing in field reference").press(IDOK);
    EXPECT_EQ(runText(sheet, "Stats.strength = $$Nope;"), 0);
    // Still the 10 from resetfield: neither failed assignment above touched the variable.
    EXPECT_EQ(valueToInt(strength->variable->value), 10);
}

TEST(ScriptDeclarations, PictureFieldsTakeImageFiles)
{
    ScriptSheet sheet;
    DlgItem* portrait = addField(sheet, "Look", "portrait", 84);
    DlgItem* name = addField(sheet, "Who", "name", 31);
    TempFolder folder;
    std::string notAPicture = folder.write("notes.txt", "plain words, no image");
    // The path goes into a quoted script string and into the expected message, so it is changed
    // once here, before both are built.
    for (char& c : notAPicture)
        if (c == '\\')
            c = '/';
    DialogSeam seam;
    seam.expectMessage("The file C:/nowhere/none.bmp does not exist. Cannot assign picture.").press(IDOK);
    EXPECT_EQ(runText(sheet, "Look.portrait = \"C:/nowhere/none.bmp\";"), 0);
    seam.expectMessage("Cannot read image file '" + notAPicture + "' to assign picture.").press(IDOK);
    EXPECT_EQ(runText(sheet, "f = \"" + notAPicture + "\"; Look.portrait = f;"), 0);
    EXPECT_EQ(portrait->picture.bytes, nullptr);
    // A 1 by 1 bitmap file is taken.
    BITMAPFILEHEADER file{};
    // The file is 14 bytes of file header, 40 of info header and 4 of pixel data. Rows in a bitmap
    // are padded to four bytes, so one 24-bit pixel takes a whole DWORD. The 44 expected below is
    // 40 + 4: the field keeps the bitmap without its file header.
    BITMAPINFOHEADER info{};
    const DWORD pixel = 0x000000FF;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + sizeof pixel;
    info.biSize = sizeof info;
    info.biWidth = 1;
    info.biHeight = 1;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = sizeof pixel;
    std::string bmp(reinterpret_cast<const char*>(&file), sizeof file);
    bmp.append(reinterpret_cast<const char*>(&info), sizeof info);
    bmp.append(reinterpret_cast<const char*>(&pixel), sizeof pixel);
    std::string picture = folder.write("dot.bmp", bmp);
    for (char& c : picture)
        if (c == '\\')
            c = '/';
    ASSERT_EQ(runText(sheet, "Look.portrait = \"" + picture + "\";"), 1);
    EXPECT_EQ(portrait->picture.kind, PICTURE_BMP);
    EXPECT_EQ(portrait->picture.width, 1);
    EXPECT_EQ(portrait->picture.byteCount, 44);
    // The loaded picture is released first, as the next step overwrites its bytes pointer.
    freePicture(&portrait->picture);
    // A picture field copied into a field of another kind is refused.
    portrait->picture.bytes = static_cast<unsigned char*>(malloc(4));
    portrait->picture.byteCount = 4;
    seam.expectMessage("Assigned picture to non-picture field (name)").press(IDOK);
    EXPECT_EQ(runText(sheet, "Who.name = $$Look.portrait;"), 0);
    EXPECT_EQ(name->value, nullptr);
}

TEST(ScriptDeclarations, RightSideSubroutineAndSourceFields)
{
    ScriptSheet sheet;
    DlgItem* brave = addField(sheet, "Flags", "brave", 30);
    brave->checkState = 1;
    // The subroutine is defined and called in the same script, and sq(7) gives 49. The check box
    // hands its state over as a number.
    ASSERT_EQ(runText(sheet, "sub sq(n) { return n * n; } r = sq(7); b = $$Flags.brave;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "r"), "49");
    EXPECT_EQ(scriptVariable(sheet, "b"), "1");
}

}   // namespace
