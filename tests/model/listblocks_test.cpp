/*
 * Reads character sheets from fixtures and from one-line bodies, then checks the lists, dialogs
 * and dialog fields that come out, field by field. Several tests also write the sheet with
 * writeSheetBytes and read it again, so reader and writer must agree in the text and the binary
 * form. Each test that reads a sheet declares its CharsheetSandbox first, so that the sandbox is
 * destroyed after the sheet. Where the reader is to show a message box, the expected text is
 * registered with DialogSeam before the read that raises it. The last two tests need no sheet:
 * they pick texts and values out of the semicolon lists of combo boxes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charsheettesting.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/item.h"
#include "model/keywords.h"
#include "model/listblocks.h"
#include "services/numformat.h"
#include "services/picture.h"
#include "support/dialogseam.h"

namespace {

const std::string head = "\"Character Sheet file v. 1\" gamesystem Emberfall version 273 level 1\r\n";

// Evaluates an expression against the sheet's own symbols and gives the result as text, so numbers
// are compared in their printed form, such as "6". A failed parse gives "<error>", which no
// expected value equals, so the comparison fails with a readable text.
std::string evalIn(Sheet* sheet, const char* expression)
{
    ExprValue value{};
    if (parseExp(sheet->symbols, expression, &value) != 0)
        return "<error>";
    std::string text;
    formatValueString(value, text);
    // The text has been built by now and is a string of its own, so the value can be released
    // before the return.
    freeValue(value);
    return text;
}

// Walks the chain from its head by index, counted from 0. An index past the last field gives null,
// which the tests also use to prove that a chain has ended.
const DlgItem* fieldAt(const SheetDialog& dialog, int index)
{
    const DlgItem* field = dialog.items;
    for (int i = 0; field && i < index; i++)
        field = field->next;
    return field;
}

// The expected place on this screen of a coordinate written at filePpi. It adds 0.5 and cuts off,
// which rounds to the nearest pixel: 30 from a 96 ppi file on a 120 ppi screen is 37.5, plus 0.5,
// so 38.
short onScreen(int value, int filePpi, int screenPpi)
{
    // The value -1 is a mark and not a distance, so it must not be scaled. With equal resolutions
    // the value passes through without any arithmetic.
    if (value == -1 || filePpi == screenPpi)
        return (short)value;
    return (short)(int)((double)value * screenPpi / filePpi + 0.5);
}

}   // namespace

TEST(SheetListBlock, EveryKeyword)
{
    CharsheetSandbox box;
    // The binder is a global hook, so the old one is kept here and put back after the read.
    ListVariableBinder saved = listVariableBinder;
    // Static, because the lambda below captures nothing and could not reach an ordinary local
    // variable.
    static SheetList* bound = nullptr;
    // Each call overwrites the pointer, so after the read it holds the last list that was handed
    // to the binder.
    listVariableBinder = [](Sheet*, SheetList* list) { bound = list; };
    SheetHolder sheet(readSheetBytes(charsheetFixture("lists.chr"), "lists.chr"));
    // Restored before the first ASSERT: a failing ASSERT leaves the test at once, and the
    // replacement would then stay in place for the tests that follow.
    listVariableBinder = saved;
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->listCount, 3);
    const SheetList& gear = sheet->lists[0];
    EXPECT_EQ(bound, &gear);
    EXPECT_STREQ(gear.name, "Gear");
    EXPECT_TRUE(gear.flags & LIST_IN_USE);
    EXPECT_EQ(gear.sheet, sheet.get());
    EXPECT_STREQ(gear.categoryName, "Equipment");
    EXPECT_TRUE(gear.flags & LIST_OPEN);
    EXPECT_STREQ(gear.variableName, "GearTotal");
    EXPECT_STREQ(gear.listPrompt, "Carried weight");
    EXPECT_STREQ(gear.costPrompt, "Weight");
    EXPECT_STREQ(gear.levelPrompt, "Count");
    EXPECT_STREQ(gear.menuChar, "G");
    EXPECT_STREQ(gear.font.face, "Old Serif");
    EXPECT_EQ(gear.font.size, 10);
    EXPECT_EQ(gear.font.pitch, 2);
    EXPECT_EQ(gear.font.color, 255u);
    // Horizontal and vertical resolution can differ, so location[0] is compared with the x scale
    // and location[3] with the y scale.
    int sx = screenPixelsPerInchX(), sy = screenPixelsPerInchY();
    EXPECT_EQ(gear.location[0], onScreen(30, 96, sx));
    EXPECT_EQ(gear.location[3], onScreen(180, 96, sy));
    EXPECT_EQ(gear.maxItems, 20);
    EXPECT_TRUE(gear.flags & LIST_NOPREREQ);
    EXPECT_STREQ(gear.checkExp, "GearTotal < 100");
    EXPECT_STREQ(gear.checkMsg, "Too heavy");
    EXPECT_STREQ(gear.defCheckMsg, "Check the load");
    EXPECT_STREQ(gear.listHeader, "Name and weight");
    // The edit dialog number is packed into three bits of the flags, so it is shifted down and
    // masked with 7 before it is compared.
    EXPECT_EQ((gear.flags >> LIST_EDITDLG_SHIFT) & 7, 3u);
    EXPECT_STREQ(gear.format, "%n %l");
    EXPECT_STREQ(gear.changeExp, "GearChanged = GearTotal");
    ASSERT_NE(gear.altFormats, nullptr);
    // Fatal on a wrong count, since the next check reaches for the second format, at(1).
    ASSERT_EQ(gear.altFormats->count(), 2);
    EXPECT_STREQ(gear.altFormats->at(1).header, "Name and notes");
    EXPECT_STREQ(gear.help, "gear.hlp");
    EXPECT_STREQ(gear.dataFile, "lamps.cds");
    ASSERT_NE(gear.items, nullptr);
    EXPECT_STREQ(gear.items->name, "Brass Lantern");
    EXPECT_EQ(gear.items->list, &gear);

    // A list without a prompt gets "Total"; an empty list reads too.
    EXPECT_STREQ(sheet->lists[1].listPrompt, "Total");
    EXPECT_EQ(sheet->lists[2].items, nullptr);
    // Having no items does not keep a list from getting its variable.
    EXPECT_NE(sheet->lists[2].variable, nullptr);
}

TEST(SheetDialogBlock, EveryKeywordAndFieldKind)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("dialogs.chr"), "dialogs.chr"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->dialogCount, 2);
    const SheetDialog& main = sheet->dialogs[0];
    EXPECT_STREQ(main.title, "Main");
    EXPECT_TRUE(main.flags & DIALOG_IN_USE);
    EXPECT_TRUE(main.flags & DIALOG_OPEN);
    EXPECT_STREQ(main.font.face, "Old Serif");
    EXPECT_EQ(main.font.pitch, 2);
    EXPECT_EQ(main.font.color, 128u);
    EXPECT_STREQ(main.menuChar, "M");
    EXPECT_STREQ(main.checkExp, "wick > 0");
    EXPECT_STREQ(main.checkMsg, "A lamp needs a wick");
    EXPECT_STREQ(main.defCheckExp, "1");
    EXPECT_STREQ(main.defCheckMsg, "Fine");
    EXPECT_STREQ(main.skin, "parchment.bmp");
    EXPECT_EQ(main.flags & (DIALOG_STRSKINHORZ | DIALOG_STRSKINVERT | DIALOG_NOTILESKIN),
              DIALOG_STRSKINHORZ | DIALOG_STRSKINVERT | DIALOG_NOTILESKIN);
    EXPECT_TRUE(main.flags & DIALOG_HAS_BGCOLOR);
    EXPECT_EQ(main.bgColor, 12632256u);
    EXPECT_STREQ(main.help, "main.hlp");

    // One row for each field of the fixture's first dialog, in chain order. The rows have to
    // follow the order of the file, because the loop pairs row and field by index alone.
    struct Expected {
        int kind;
        const char* name;       // null: no variable
        const char* variable;   // its value, as text
    } fields[] = {
        {KW_text, nullptr, nullptr}, {KW_groupbox, nullptr, nullptr}, {KW_formula, "WickTwice", "6"},
        {KW_checkbox, "IsLit", "1"}, {KW_edittext, nullptr, nullptr}, {KW_editvar, "Steps", "7"},
        {KW_combobox, "Mood", "2"},  {KW_picture, nullptr, nullptr},  {KW_button, "LightIt", "0"},
        {KW_button, "SnuffIt", "0"}, {KW_dispbm, "FlameShown", "4"},  {KW_list, "PackTotal", "2"},
    };
    int i = 0;
    for (const Expected& e : fields) {
        // The trace is taken before i++ in the next line, so a failure shows the index of the
        // field it is about.
        SCOPED_TRACE(i);
        const DlgItem* field = fieldAt(main, i++);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->kind, e.kind);
        EXPECT_EQ(field->dialog, &main);
        // Checked in both directions: a field with a name in the table must have a variable, and a
        // field without one must have none.
        EXPECT_EQ(field->variable != nullptr, e.name != nullptr);
        if (e.name) {
            // Goes through the symbol table by name rather than through field->variable, which
            // shows that the variable can be used in expressions.
            EXPECT_EQ(evalIn(sheet.get(), e.name), e.variable);
        }
    }
    // By now i is 12, the number of rows, so a null here means the dialog has no thirteenth field.
    EXPECT_EQ(fieldAt(main, i), nullptr);

    const DlgItem* title = fieldAt(main, 0);
    EXPECT_STREQ(title->value, "Lamplighter");
    EXPECT_EQ(title->alignment, KW_center);
    DWORD attributes = DLGITEM_NOBORDER | DLGITEM_TRANSPARENT | DLGITEM_HAS_BGCOLOR | DLGITEM_STRHORZ | DLGITEM_STRVERT;
    // Compared with the whole mask and not just with zero, so that one missing attribute out of
    // the five is enough to fail.
    EXPECT_EQ(title->flags & attributes, attributes);
    EXPECT_STREQ(title->script, "onclick");
    EXPECT_STREQ(title->tooltip, "The title");
    EXPECT_EQ(title->fontIndex, 1);
    EXPECT_STREQ(title->fontExp, "fontpick");
    EXPECT_EQ(title->bgColor, 255u);
    EXPECT_EQ(fieldAt(main, 2)->alignment, KW_right);
    EXPECT_EQ(fieldAt(main, 3)->checkState, 1);
    EXPECT_STREQ(fieldAt(main, 4)->name, "NoteText");

    const DlgItem* editvar = fieldAt(main, 5);
    EXPECT_STREQ(editvar->value, "7");   // forceconst: evaluated once, when read
    EXPECT_TRUE(editvar->flags & DLGITEM_FORCECONST);
    EXPECT_STREQ(editvar->checkExp, "x > 0");
    EXPECT_STREQ(editvar->checkMsg, "Must be positive");
    EXPECT_STREQ(editvar->defaultValue, "1");
    EXPECT_STREQ(editvar->format, "%d");
    EXPECT_STREQ(editvar->formula, "x");

    const DlgItem* combo = fieldAt(main, 6);
    // The selection is a position counted from 0, not a value. Position 1 of
    // "Calm;1;Fierce;2;Weary;3" is Fierce with the value 2, which is why the table above expects
    // "2" for Mood.
    EXPECT_EQ(combo->comboSelection, 1);
    EXPECT_TRUE(combo->flags & DLGITEM_SORT);
    EXPECT_STREQ(combo->comboValues, "Calm;1;Fierce;2;Weary;3");

    const DlgItem* picture = fieldAt(main, 7);
    EXPECT_STREQ(picture->name, "Crest");
    // A header of 40 bytes and one row of pixels: 2 pixels of 3 bytes make 6, padded to a multiple
    // of 4, so 8, and 48 in all. The ASSERT also guards the look at bytes[40] below.
    ASSERT_EQ(picture->picture.byteCount, 48);   // a 2 x 1 DIB of 24 bits, identified when read
    EXPECT_EQ(picture->picture.kind, PICTURE_BMP);
    EXPECT_EQ(picture->picture.width, 2);
    EXPECT_EQ(picture->picture.height, 1);
    EXPECT_EQ(picture->picture.bitDepth, 24);
    // Offset 40 is the first byte after the header, so this is the first pixel byte and shows that
    // the data was taken over from its right start.
    EXPECT_EQ(picture->picture.bytes[40], 0x10);

    const DlgItem* light = fieldAt(main, 8);
    EXPECT_STREQ(light->script, "lit = 1");
    EXPECT_EQ(light->bitmap, nullptr);   // empty names are none
    EXPECT_EQ(light->pressedBitmap, nullptr);
    EXPECT_STREQ(fieldAt(main, 9)->bitmap, "snuff.bmp");
    EXPECT_STREQ(fieldAt(main, 9)->pressedBitmap, "snuffdown.bmp");

    const DlgItem* flames = fieldAt(main, 10);
    ASSERT_EQ(flames->bitmapCount, 2);
    EXPECT_STREQ(flames->bitmapFiles[1], "flame2.bmp");
    EXPECT_NE(flames->bitmapPictures, nullptr);

    const DlgItem* pack = fieldAt(main, 11);
    EXPECT_STREQ(pack->name, "Pack");
    ASSERT_NE(pack->list, nullptr);
    EXPECT_STREQ(pack->list->name, "Pack");
    // The field does not get a variable of its own: it points to the same one as its list, so a
    // change through either is seen by both.
    EXPECT_EQ(pack->variable, pack->list->variable);
    EXPECT_STREQ(pack->list->items->name, "Tinder");

    // The second dialog: its minimum size is its size; its font and font list.
    const SheetDialog& extra = sheet->dialogs[1];
    EXPECT_EQ(extra.minWidth, extra.width);
    EXPECT_EQ(extra.minHeight, extra.height);
    EXPECT_EQ(extra.font.color, 16711680u);
    // Fatal when wrong, because both entries of the font list are indexed next.
    ASSERT_EQ(extra.fontCount, 2);
    EXPECT_STREQ(extra.fonts[0].spec.face, "Sans");
    EXPECT_EQ(extra.fonts[0].spec.charset, 1);
    EXPECT_STREQ(extra.fonts[1].spec.face, "Mono");
    EXPECT_EQ(extra.fonts[1].spec.pitch, 1);
    EXPECT_EQ(extra.fonts[1].spec.color, 65280u);
}

// Positions written on a 120 pixels-per-inch screen, read on this one.
TEST(SheetDialogBlock, PlacesScaleToTheScreen)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("ppi120.cst"), "ppi120.cst", FILE_TEMPLATE));
    ASSERT_TRUE(sheet);
    int sx = screenPixelsPerInchX(), sy = screenPixelsPerInchY();
    const SheetList& list = sheet->lists[0];
    EXPECT_EQ(list.location[0], onScreen(100, 120, sx));
    // The mark -1 comes through unscaled although its neighbours are converted.
    EXPECT_EQ(list.location[1], -1);
    EXPECT_EQ(list.location[2], onScreen(250, 120, sx));
    EXPECT_EQ(list.location[3], onScreen(180, 120, sy));
    const SheetDialog& d = sheet->dialogs[0];
    // On a 96 ppi screen the size 200 by 150 becomes 160 by 120, and the minimum of 120 by 90
    // below becomes 96 by 72.
    EXPECT_EQ(d.width, onScreen(200, 120, sx));
    EXPECT_EQ(d.height, onScreen(150, 120, sy));
    EXPECT_EQ(d.x, onScreen(15, 120, sx));
    EXPECT_EQ(d.y, onScreen(25, 120, sy));
    EXPECT_EQ(d.minWidth, onScreen(120, 120, sx));
    EXPECT_EQ(d.minHeight, onScreen(90, 120, sy));
    EXPECT_EQ(d.items->rect[2], onScreen(40, 120, sx));
    EXPECT_EQ(d.items->rect[3], onScreen(10, 120, sy));
    EXPECT_EQ(sheet->notesRect[0], -1);
    EXPECT_EQ(sheet->notesRect[2], onScreen(300, 120, sx));
    // The checks above use the same formula as onScreen. This one has a plain number, 100 * 96 /
    // 120 = 80, but that number holds only on a 96 ppi screen, so it is skipped elsewhere.
    if (sx == 96) {
        EXPECT_EQ(list.location[0], 80);
    }
}

// A field opens with `begin` exactly when it has one of the attributes of that block.
TEST(SheetDialogBlock, BeginOnlyWithAttributes)
{
    // An attribute as it is written in the file, and whether the writer must then open the field
    // with `begin`. The empty attribute is the counter-check.
    struct Case {
        const char* attribute;
        bool begun;
    } cases[] = {
        {"", false},
        {"noborder", true},
        {"transparent", true},
        {"strhorz", true},
        {"strvert", true},
        {"script \"go\"", true},
        {"tooltip \"tip\"", true},
        {"fontindex 2", true},
        {"fontexp \"pick\"", true},
        {"bgcolor 5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        CharsheetSandbox box;
        // With an attribute the field is put between `begin` and its own `end`, since that is the
        // block the attributes belong to. Without one the plain form is used, which has no `end`
        // of its own.
        std::string field = *c.attribute ? std::string("begin text Label 1 2 3 4 left ") + c.attribute + " end"
                                         : std::string("text Label 1 2 3 4 left");
        // Of the two words added here, the first `end` closes the dialog and the second the sheet.
        SheetHolder sheet(readSheetBytes(head + "dialog D 10 10 " + field + " end end"));
        ASSERT_TRUE(sheet);
        std::string text = writeSheetBytes(sheet.get(), false);
        // The search covers the whole written sheet, which works because neither the head nor the
        // names used here contain "begin".
        EXPECT_EQ(text.find("begin") != std::string::npos, c.begun) << text;
        SheetHolder again(readSheetBytes(text));
        ASSERT_TRUE(again);
        // Finding the word alone would not show that the block is well formed, so the written text
        // is read again and the flags are compared.
        EXPECT_EQ(again->dialogs[0].items->flags, sheet->dialogs[0].items->flags);
    }
    // A button's script is its own, never an attribute.
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(head + "dialog D 10 10 button Go 1 2 3 4 Pressed \"go()\" \"\" \"\" end end"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(writeSheetBytes(sheet.get(), false).find("begin"), std::string::npos);
}

// Lists, dialogs and fonts without names are written so that they read back.
TEST(SheetDialogBlock, EmptyNamesReadBack)
{
    CharsheetSandbox box;
    // An empty sheet to be filled by hand. The list and the dialog are set up directly in their
    // first slots, and the counts are raised afterwards so that the writer sees them.
    SheetHolder sheet(readSheetBytes(head + "end"));
    ASSERT_TRUE(sheet);
    SheetList& list = sheet->lists[0];
    list.flags = LIST_IN_USE;
    list.sheet = sheet.get();
    list.font.size = 9;   // a size without a face
    list.total = 4;
    sheet->listCount = 1;
    SheetDialog& dialog = sheet->dialogs[0];
    dialog.flags = DIALOG_IN_USE;
    dialog.sheet = sheet.get();
    dialog.width = 50;
    dialog.height = 40;
    dialog.font.size = 8;
    sheet->dialogCount = 1;
    // Both forms must keep an empty name in its place. If it were dropped, the reader would take
    // the next word for the name and everything after it would shift.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        std::string bytes = writeSheetBytes(sheet.get(), binary);
        SheetHolder again(readSheetBytes(bytes));
        ASSERT_TRUE(again);
        EXPECT_STREQ(again->lists[0].name, "");
        // No variable name was given, so the list comes back without a variable, and no message is
        // raised about it.
        EXPECT_EQ(again->lists[0].variable, nullptr);
        EXPECT_EQ(again->lists[0].font.size, 9);
        EXPECT_STREQ(again->dialogs[0].title, "");
        EXPECT_EQ(again->dialogs[0].font.size, 8);
        EXPECT_EQ(again->dialogs[0].width, 50);
    }
}

TEST(SheetDialogBlock, FieldsRoundTripInBinary)
{
    CharsheetSandbox box;
    SheetHolder sheet(readSheetBytes(charsheetFixture("dialogs.chr"), "dialogs.chr"));
    ASSERT_TRUE(sheet);
    std::string binary = writeSheetBytes(sheet.get(), true);
    SheetHolder again(readSheetBytes(binary, "dialogs.chr"));
    ASSERT_TRUE(again);
    const DlgItem* a = sheet->dialogs[0].items;
    const DlgItem* b = again->dialogs[0].items;
    // Walks both chains in step and stops when either ends, so a missing field does not lead to a
    // null access.
    for (; a && b; a = a->next, b = b->next) {
        SCOPED_TRACE(a->kind);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(memcmp(a->rect, b->rect, sizeof a->rect), 0);
        EXPECT_EQ(a->alignment, b->alignment);
        EXPECT_EQ(a->picture.byteCount, b->picture.byteCount);
        // A field without a picture has no bytes to compare, so memcmp is called only when the
        // count is not 0.
        if (a->picture.byteCount) {
            EXPECT_EQ(memcmp(a->picture.bytes, b->picture.bytes, (size_t)a->picture.byteCount), 0);
        }
        EXPECT_EQ(a->bitmapCount, b->bitmapCount);
        EXPECT_EQ(a->comboSelection, b->comboSelection);
    }
    // The nodes belong to two different sheets, so the pointers can be equal only when both are
    // null, that is, when both chains ended together.
    EXPECT_EQ(a, b);
}

TEST(SheetDialogBlock, PictureWithoutBytes)
{
    CharsheetSandbox box;
    // With a byte count of 0 no data follows, so the word after it already belongs to the next
    // field. The check of "After" below fails if the reader takes that word for picture data.
    SheetHolder sheet(readSheetBytes(head + "dialog D 10 10 picture Empty 1 2 3 4 0 text After 1 1 1 1 left end end"));
    ASSERT_TRUE(sheet);
    const DlgItem* picture = sheet->dialogs[0].items;
    EXPECT_EQ(picture->picture.bytes, nullptr);
    EXPECT_EQ(picture->picture.byteCount, 0);
    EXPECT_STREQ(picture->next->value, "After");
}

TEST(SheetDialogBlock, UnknownFontListKeywordIsSkipped)
{
    CharsheetSandbox box;
    DialogSeam seam;
    // Only a warning: after OK the reader passes over the word and goes on, so the fontcolor
    // behind it still reaches the font.
    seam.expectMessage("Unknown keyword in dialog item font list: bold").press(IDOK);
    // The four words at the end close, from the inside out, the font, the font list, the dialog
    // and the sheet.
    SheetHolder sheet(readSheetBytes(head + "dialog D 10 10 fontlist 1 font Sans 8 bold fontcolor 9 end end end end"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->dialogs[0].fontCount, 1);
    EXPECT_EQ(sheet->dialogs[0].fonts[0].spec.color, 9u);
}

// Messages of the list and dialog readers; each fails the sheet.
TEST(SheetDialogBlock, ReaderErrors)
{
    // Thirteen complete dialogs, D0 to D12, which are more than a sheet takes.
    std::string thirteen;
    for (int i = 0; i < 13; i++)
        thirteen += "dialog D" + std::to_string(i) + " 10 10 end ";
    // The common start of the dialog messages. The cases add the keyword that was being read, in
    // brackets.
    const char* bad = "Error reading dialog definition D";
    struct Case {
        std::string body;
        // The boxes in the order they are registered. Where there are two, the detail comes first
        // and the message of the enclosing block after it.
        std::vector<std::string> messages;
    } cases[] = {
        {"list", {"Couldn't read list name"}},
        {"list A var TA 0 12 end end", {"Unexpected token: 12 (line 2)", "Error reading list: A"}},
        // Cut off inside a block: not a sheet read only in part.
        {"list A var TA 0 item Cut level 1", {"Error reading list: A"}},
        {"dialog D 10 10 text X 1 1 1 1 left", {std::string(bad) + " (text)"}},
        {thirteen + "end", {"Too many dialogs!"}},
        {"dialog D 10 10 fontlist 2 font Sans 8 end end end end", {"Not enough fonts in dialog item font list (D)"}},
        {"dialog D 10 10 fontlist 1 font Sans 8 end text X 1 1 1 1 left end end", {"Missing end for fontlist"}},
        {"dialog D 10 10 fontlist -1 end end", {std::string(bad) + " (fontlist)"}},
        {"dialog D 10 10 cost 5 end end", {"Unexpected keyword: 15", std::string(bad) + " (cost)"}},
        {"dialog D 10 10 formula \"(1 +\" 1 1 1 1 left Broken end end",
         {"Can't define Broken: ", std::string(bad) + " (formula)"}},
        // A forceconst value that does not evaluate: the dialog's message alone.
        {"dialog D 10 10 editvar \"(1 +\" 1 1 1 1 forceconst Broken end end", {std::string(bad) + " (editvar)"}},
        {"dialog D 10 10 begin text X 1 1 1 1 left cost end end end",
         {"Unexpected keyword reading dialog item: 15", std::string(bad) + " (begin)"}},
        {"dialog D 10 10 text X 1 1 1 1 middle end end", {std::string(bad) + " (text)"}},
        {"dialog D 10 10 combobox 3 1 1 1 1 Mood \"Calm;1;Fierce;2\" end end", {std::string(bad) + " (combobox)"}},
        {"dialog D 10 10 combobox -1 1 1 1 1 Mood \"Calm;1\" end end", {std::string(bad) + " (combobox)"}},
        {"dialog D 10 10 dispbm x 1 1 1 1 V -2 end end", {std::string(bad) + " (dispbm)"}},
        // Counts beyond the file end at its end instead of reading past it.
        {"dialog D 10 10 dispbm x 1 1 1 1 V 500 a.bmp end end", {std::string(bad) + " (dispbm)"}},
        {"dialog D 10 10 picture P 1 1 1 1 -5 end end", {std::string(bad) + " (picture)"}},
        {"dialog D 10 10 picture P 1 1 1 1 2000000000 \"BM\" end end", {std::string(bad) + " (picture)"}},
        // Bytes that are no picture are refused with the reason, not kept to be drawn.
        {"dialog D 10 10 picture P 1 1 1 1 6 \"BMabcd\" end end",
         {"The picture P cannot be read: The image format is unsupported or the image is corrupt (code: -15).",
          std::string(bad) + " (picture)"}},
        {"dialog D 10 10 list F 1 1 1 1 text end end", {std::string(bad) + " (list)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new sandbox and seam for each case, so that neither symbols nor messages of a failed
        // read carry over into the next.
        CharsheetSandbox box;
        DialogSeam seam;
        for (const std::string& m : c.messages)
            seam.expectMessage(m).press(IDOK);
        // Starts at -1 so that the 0 checked below must have been stored by the reader.
        int result = -1;
        EXPECT_EQ(readSheetBytes(head + c.body, "hero.chr", FILE_CHARSHEET, &result), nullptr);
        EXPECT_EQ(result, 0);
        // Equal counts show that the failure raised no box beyond those listed.
        EXPECT_EQ(seam.messages().size(), c.messages.size());
    }
}

// A list variable that cannot be defined is reported and the sheet is still read.
TEST(SheetListBlock, VariableThatCannotBeDefined)
{
    CharsheetSandbox box;
    DialogSeam seam;
    seam.expectMessage("Error defining Shared").press(IDOK);
    // Both lists ask for a variable of the same name. The first gets it; the second is reported
    // and stays in the sheet with a null variable.
    SheetHolder sheet(readSheetBytes(head + "list A var Shared 0 end list B var Shared 0 end end"));
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->lists[0].variable, nullptr);
    EXPECT_EQ(sheet->lists[1].variable, nullptr);
}

// The list alternates text and value, so the value at index 1 is the fourth part: Calm, 1, Fierce,
// 2. A negative index or a null list gives false.
TEST(SheetDialogBlock, ComboValueAt)
{
    std::string out;
    EXPECT_TRUE(comboValueAt("Calm;1;Fierce;2", 0, out));
    EXPECT_EQ(out, "1");
    EXPECT_TRUE(comboValueAt("Calm;1;Fierce;2", 1, out));
    EXPECT_EQ(out, "2");
    // The closing semicolon makes a value that is present but empty, so this is true with "".
    // Without the semicolon, as in the next case, the value is missing and the call gives false.
    EXPECT_TRUE(comboValueAt("Calm;1;Fierce;", 1, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(comboValueAt("Calm;1;Fierce", 1, out));
    EXPECT_FALSE(comboValueAt("Calm;1", -1, out));
    EXPECT_FALSE(comboValueAt(nullptr, 0, out));
}

// The counterpart of comboValueAt for the texts: index 1 is the third part of the list. It asks
// for less, since a last text with no value behind it still counts.
TEST(SheetDialogBlock, ComboTextAt)
{
    std::string out;
    EXPECT_TRUE(comboTextAt("Calm;1;Fierce;2", 0, out));
    EXPECT_EQ(out, "Calm");
    EXPECT_TRUE(comboTextAt("Calm;1;Fierce;2", 1, out));
    EXPECT_EQ(out, "Fierce");
    EXPECT_TRUE(comboTextAt("Calm;1;Fierce", 1, out));
    EXPECT_EQ(out, "Fierce");
    EXPECT_FALSE(comboTextAt("Calm;1", 1, out));
    // The string still held "Fierce" from the call before, so this shows that the failed look-up
    // emptied it.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(comboTextAt("Calm;1", -1, out));
    EXPECT_FALSE(comboTextAt(nullptr, 0, out));
}
