/*
 * Checks requirement texts in both directions: parsePrereq reads one term into a Prereq and
 * returns the rest of the text, and formatPrereq writes a term back so that it reads the same
 * again. Other tests cover the readable line for the user, its row in a list box, and the freeing
 * of linked terms. The fixture supplies the list and field names that a term can refer to. A
 * term's compare value may own a string, so it is cleared before the term is reused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/prereq.h"
#include "support/dialogseam.h"

namespace {

// A sheet with lists whose names a requirement may abbreviate, and a dialog with a
// combo box field.
class PrereqText : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: later checks expect Skills as the sheet's first list and Spells as
        // its second.
        t.addList("Skills");
        t.addList("Spells");
        t.addList("Gear");
        t.define("B", "3");
        Sheet* sheet = t.sheet();
        // Takes the next entry of the sheet's own dialog array and counts it, so that a search
        // over the sheet's dialogs finds it.
        SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount++];
        dialog->sheet = sheet;
        strcpy(dialog->title, "Character");
        // Zeroed memory, so the members not set below are 0 or null.
        field = static_cast<DlgItem*>(calloc(1, sizeof(DlgItem)));
        field->dialog = dialog;
        field->kind = 54;
        setText(field->name, "race");
        dialog->items = field;
    }
    // Releases the string that the last parsed value may hold, also when an ASSERT ended the test
    // early.
    void TearDown() override { clearPrereqValue(&term); }

    // The tests reuse one term, so whoever parses again after an evaluated value must clear that
    // value first.
    const char* parse(const char* text) { return parsePrereq(t.sheet(), nullptr, text, &term); }

    TestSheet t;
    DlgItem* field = nullptr;
    Prereq term{};
};

// The link is 6 after ';', 7 after '|', 9 after '~' and 8 at the end of the text. The op is 0
// without a comparison, 3 for '=', 4 for ">=" and 5 for '>'. Plain numbers pin these codes, so
// renumbering the constants fails here.
struct TermCase {
    const char* text;
    int kind;
    int link;
    DWORD flags;
    const char* listName;
    const char* item;
    const char* option;
    int op;
    const char* valueText;
    const char* written;   // formatPrereq's text, with "!" before a NOT term
};

TEST_F(PrereqText, TermsReadAndWriteBack)
{
    // Only the first '!' negates; a second one belongs to the name and is written back with a '\'.
    // A list prefix may be shortened in any case, so "sk" becomes "Skills", while an unknown
    // prefix is kept as typed. "@@" starts an option name only if a name follows, and "@@*" also
    // sets PREREQ_SINGLE. Blanks around an operator are dropped.
    const TermCase cases[] = {
        {"Sword", 1, 8, 0, "", "Sword", "", 0, "", "Sword"},
        {"!Sword", 1, 8, PREREQ_NOT, "", "Sword", "", 0, "", "!Sword"},
        {"!!A", 1, 8, PREREQ_NOT, "", "!A", "", 0, "", "!\\!A"},
        {"A\\;B|C", 1, 7, 0, "", "A;B", "", 0, "", "A\\;B"},
        {"Back\\\\slash~X", 1, 9, 0, "", "Back\\slash", "", 0, "", "Back\\\\slash"},
        {"Skills:Sword>=12", 2, 8, 0, "Skills", "Sword", "", 4, "12", "Skills:Sword>=12"},
        {"sk:Sword", 1, 8, 0, "Skills", "Sword", "", 0, "", "Skills:Sword"},
        {"Nowhere:Sword", 1, 8, 0, "Nowhere", "Sword", "", 0, "", "Nowhere:Sword"},
        {"Sword >= 3+1;x", 2, 6, 0, "", "Sword", "", 4, "3+1", "Sword>=3+1"},
        {"#2,Spells", 3, 8, 0, "Spells", "", "", 0, "", "#2,Spells"},
        {"#2,Sp:Fire", 4, 8, 0, "Spells", "", "", 0, "", "#2,Spells:Fire"},
        {"#2,3,Spells>1", 5, 8, 0, "Spells", "", "", 5, "1", "#2,3,Spells>1"},
        {"Armor@@*Quality>=2", 12, 8, PREREQ_SINGLE, "", "Armor", "Quality", 4, "2", "Armor@@*Quality>=2"},
        {"Gear:Armor@@Quality", 12, 8, 0, "Gear", "Armor", "Quality", 0, "", "Gear:Armor@@Quality"},
        {"Armor@@", 1, 8, 0, "", "Armor@@", "", 0, "", "Armor@@"},
        {"$Strength>10::Needs a strong character", 0, 8, 0, "", "Strength>10", "", 0, "",
         "$Strength>10::Needs a strong character"},
        {"Char:race=\"Elf\"", 2, 8, 0, "Character", "race", "", 3, "\"Elf\"", "Character:race=\"Elf\""},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(parse(c.text), nullptr);
        EXPECT_EQ(term.kind, c.kind);
        EXPECT_EQ(term.link, c.link);
        EXPECT_EQ(term.flags, c.flags);
        EXPECT_STREQ(term.listName, c.listName);
        EXPECT_STREQ(term.item, c.item);
        EXPECT_STREQ(term.option, c.option);
        EXPECT_EQ(term.op, c.op);
        EXPECT_STREQ(term.valueText, c.valueText);
        char written[512];
        ASSERT_EQ(formatPrereq(&term, written, sizeof written), 1);
        // formatPrereq leaves out the negation, so it is put back here before the text is compared
        // and read again.
        std::string full = std::string(term.flags & PREREQ_NOT ? "!" : "") + written;
        EXPECT_EQ(full, c.written);

        // What is written reads back as the same term.
        Prereq again{};
        ASSERT_NE(parsePrereq(t.sheet(), nullptr, full.c_str(), &again), nullptr);
        EXPECT_EQ(again.kind, term.kind);
        EXPECT_STREQ(again.item, term.item);
        EXPECT_STREQ(again.listName, term.listName);
        EXPECT_STREQ(again.message, term.message);
        EXPECT_EQ(again.op, term.op);
        // Both terms evaluated the value on their own, so each is cleared separately.
        clearPrereqValue(&again);
        clearPrereqValue(&term);
    }
}

TEST_F(PrereqText, WhatTheTermsFind)
{
    ASSERT_NE(parse("Skills:Sword >= 3+1"), nullptr);
    // The term refers to the sheet's own list entry, not to a copy of it.
    EXPECT_EQ(term.list, &t.sheet()->lists[0]);
    // The value is evaluated while parsing, 3+1 = 4, although valueText keeps the text as written.
    EXPECT_EQ(term.value.type, EXPR_INTEGER);
    EXPECT_EQ(term.value.integer, 4);
    clearPrereqValue(&term);

    ASSERT_NE(parse("#2,3,Spells"), nullptr);
    EXPECT_EQ(term.count, 2);
    EXPECT_EQ(term.categoryCount, 3);
    EXPECT_EQ(term.list, &t.sheet()->lists[1]);

    // A negative count is accepted. The text after the list name is the category, and it ends at
    // the ';'.
    ASSERT_NE(parse("#-1,Gear:Heavy;Rest"), nullptr);
    EXPECT_EQ(term.count, -1);
    EXPECT_STREQ(term.category, "Heavy");

    ASSERT_NE(parse("Char:race=\"Elf\""), nullptr);
    // "Char" shortens the dialog title "Character" and the dialog has a field "race", so the term
    // names the field and has no list.
    EXPECT_EQ(term.dialogField, field);
    EXPECT_EQ(term.list, nullptr);
    ASSERT_EQ(term.value.type, EXPR_STRING);
    EXPECT_STREQ(term.value.text, "Elf");
    clearPrereqValue(&term);
    // Clearing also turns the type back to integer, so a second clear finds no string to free.
    EXPECT_EQ(term.value.type, EXPR_INTEGER);

    // A dialog without that field leaves the prefix to name a list.
    ASSERT_NE(parse("Char:class"), nullptr);
    EXPECT_EQ(term.dialogField, nullptr);
    EXPECT_STREQ(term.listName, "Char");
}

TEST_F(PrereqText, TheRestOfTheText)
{
    const char* text = "A;;B";
    const char* rest = parse(text);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(term.link, PREREQ_AND);
    // Only the first ';' is used up as the link. The second one opens the rest, and the next call
    // skips it before reading "B".
    EXPECT_STREQ(rest, ";B");
    rest = parse(rest);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(term.item, "B");
    EXPECT_EQ(term.link, PREREQ_END);
    EXPECT_STREQ(rest, "");
    EXPECT_STREQ(text, "A;;B");

    rest = parse("A;");
    ASSERT_NE(rest, nullptr);
    // A separator at the very end leaves an empty rest, which is not the null that reports an
    // error.
    EXPECT_STREQ(rest, "");

    // A '\' that ends the text ends the term there.
    rest = parse("A\\");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(term.item, "A");
    EXPECT_EQ(term.link, PREREQ_END);
}

TEST_F(PrereqText, SyntaxErrorsAreShownAndStopTheReading)
{
    // These are separators or a '!' without a name, counts that are no number, counts without the
    // comma before the list, and a message without a requirement.
    const char* bad[] = {";;;", ";", "#x,Spells", "#2Spells", "#2,3Spells", "::text", "!", "#,Spells"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        DialogSeam seam;
        seam.expectMessage("Syntax error in requirement: ").press(IDOK);
        EXPECT_EQ(parse(text), nullptr);
        // After an error the value must still be a plain integer, since TearDown clears the term
        // in any case.
        EXPECT_EQ(term.value.type, EXPR_INTEGER);
    }
    // The rest of "A;;" is such a text.
    const char* rest = parse("A;;");
    ASSERT_STREQ(rest, ";");
    DialogSeam seam;
    seam.expectMessage("Syntax error in requirement: ").press(IDOK);
    EXPECT_EQ(parse(rest), nullptr);
}

TEST_F(PrereqText, CompareValues)
{
    {
        // A value that cannot be evaluated: the error once, and no comparison.
        DialogSeam seam;
        seam.expectMessage("Expression error").press(IDOK);
        // A failed comparison does not fail the term: it comes back without an operator, as a
        // plain item requirement.
        ASSERT_NE(parse("Sword>Nope+"), nullptr);
        EXPECT_EQ(term.op, 0);
        EXPECT_EQ(term.kind, PREREQ_ITEM);
    }
    // With evaluation off the compare text is stored but not computed, so unknown names cause no
    // message. The switch is not part of the term, so it is set back before the test goes on.
    prereqEvaluationOff = true;
    ASSERT_NE(parse("A=<Low"), nullptr);   // '=' and a value that begins with '<'
    EXPECT_EQ(term.op, PREREQ_EQ);
    EXPECT_STREQ(term.valueText, "<Low");
    ASSERT_NE(parse("A>Unknown+1"), nullptr);
    prereqEvaluationOff = false;
    // The term is still a comparison, with the value left as integer 0.
    EXPECT_EQ(term.kind, PREREQ_COMPARE);
    EXPECT_STREQ(term.valueText, "Unknown+1");
    EXPECT_EQ(term.value.type, EXPR_INTEGER);
    EXPECT_EQ(term.value.integer, 0);

    // The text must be writable: the comparison is cut off in place together with the blanks
    // before it, which leaves "Sword".
    char cut[] = "Sword  <= B*2";
    ExprValue value{};
    // Exactly enough for the three characters of "B*2" and the terminator.
    char valueText[4];
    EXPECT_EQ(parsePrereqComparison(t.sheet(), nullptr, cut, &value, valueText, sizeof valueText), PREREQ_LE);
    EXPECT_STREQ(cut, "Sword");
    EXPECT_STREQ(valueText, "B*2");
    // The fixture defines B as 3, so B*2 is 6.
    EXPECT_EQ(value.integer, 6);
}

TEST_F(PrereqText, WritingNeverCutsATerm)
{
    std::string name;
    // 60 times four characters make a name of 240. Two of each four need a '\', so the written
    // form has 360.
    for (int i = 0; i < 60; i++)
        name += "a;b|";
    std::string text;
    for (char c : name) {
        if (c == ';' || c == '|')
            text += '\\';
        text += c;
    }
    ASSERT_NE(parse(text.c_str()), nullptr);
    EXPECT_EQ(std::string(term.item), name);

    std::string written;
    ASSERT_EQ(formatPrereqString(&term, written), 1);
    EXPECT_EQ(written, text);
    // Far too small for 360 characters. The call must report this and leave the buffer as it was,
    // because a cut term could read back as a different requirement.
    char small[100];
    strcpy(small, "unchanged");
    {
        DialogSeam seam;
        seam.expectMessage("too long").press(IDOK);
        EXPECT_EQ(formatPrereq(&term, small, sizeof small), 0);
    }
    EXPECT_STREQ(small, "unchanged");
    // The written length plus the terminator is the smallest size that must succeed.
    std::vector<char> exact(text.size() + 1);
    EXPECT_EQ(formatPrereq(&term, exact.data(), (int)exact.size()), 1);
    EXPECT_EQ(std::string(exact.data()), text);
}

TEST_F(PrereqText, TermsThatCannotBeWritten)
{
    // The first four lack a list or category name that their kind needs. An exclusion has no
    // written form at all.
    struct {
        int kind;
        const char* listName;
        const char* category;
        const char* message;
    } cases[] = {
        {PREREQ_COUNT, "", "", "List name missing"},
        {PREREQ_CATEGORIES, "", "", "List name missing"},
        {PREREQ_CATEGORY_COUNT, "Spells", "", "Category or list name missing"},
        {PREREQ_CATEGORY_COUNT, "", "Fire", "Category or list name missing"},
        {PREREQ_EXCLUSION, "Gear", "", "Internal Error in formatPrereq"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Built by hand and zeroed, so that only the kind and the names decide which message
        // appears.
        Prereq bad{};
        bad.kind = c.kind;
        strcpy(bad.listName, c.listName);
        strcpy(bad.category, c.category);
        char out[64];
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(formatPrereq(&bad, out, sizeof out), 0);
    }
    Prereq odd{};
    odd.op = 9;
    DialogSeam seam;
    seam.expectMessage("error in insertPrereq").press(IDOK);
    // An unknown operator is reported, but the result is still a text that a caller can insert.
    EXPECT_STREQ(insertPrereq(&odd), "??");
}

TEST_F(PrereqText, ReadableLines)
{
    // The definition includes the quotes, so evaluating title gives a string.
    t.define("title", "\"Strong enough\"");
    struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Skills:Sword", "Skills: Sword"},
        {"!Sword", "NOT Sword"},
        {"Skills:Sword>=3+1", "Skills: Sword>=4"},
        {"#3,Spells", "3 Spells"},
        {"#2,Spells:Fire>1", "2 Fire Spells>1"},
        {"!#1,Spells:Fire", "No Fire Spells"},
        {"!#3,Spells:Fire", "No more than 2 Fire Spells"},
        {"#2,3,Spells", "2 item(s) in 3 categories in Spells"},
        {"Gear:Armor@@*Quality>=2", "Gear: *Armor (Option: Quality>=2)"},
        {"Armor@@Quality", "Armor (Option: Quality)"},
        {"$Strength>10", "Strength>10"},
        {"Sword::Train first", "Train first"},
        {"Sword::$title", "Strong enough"},
        {"Sword::$1+1", "$1+1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(parse(c.text), nullptr);
        std::string shown;
        describePrereqText(t.sheet(), nullptr, &term, shown);
        EXPECT_EQ(shown, c.shown);
        clearPrereqValue(&term);
    }
    // Without evaluation there is no value to show, so the line has the source text "B+1" in place
    // of 4.
    prereqEvaluationOff = true;
    ASSERT_NE(parse("Sword>=B+1"), nullptr);
    std::string shown;
    describePrereqText(t.sheet(), nullptr, &term, shown);
    prereqEvaluationOff = false;
    EXPECT_EQ(shown, "Sword>=B+1");

    // This kind cannot be written back by formatPrereq, but it does have a readable line.
    Prereq excluded{};
    excluded.kind = PREREQ_EXCLUSION;
    strcpy(excluded.listName, "Gear");
    strcpy(excluded.item, "Paladin");
    describePrereqText(t.sheet(), nullptr, &excluded, shown);
    EXPECT_EQ(shown, "Gear:Paladin excludes this item.");
}

TEST_F(PrereqText, RowsOfAListBox)
{
    // A real list box is needed because the rows are read back with its messages. It is created
    // without the sort style, so rows stay where they are inserted.
    HWND box = CreateWindowA("LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    ASSERT_NE(box, nullptr);
    Prereq first{}, second{};
    ASSERT_NE(parsePrereq(t.sheet(), nullptr, "Skills:Sword", &first), nullptr);
    ASSERT_NE(parsePrereq(t.sheet(), nullptr, "!Bow", &second), nullptr);
    // The buffer already holds the prefix of the row when it is passed in. "*\tSkills: Sword" has
    // 15 characters, so with the terminator it fills these 16 bytes exactly.
    char row[16] = "*\t";
    EXPECT_EQ(describePrereq(t.sheet(), nullptr, box, &first, row, sizeof row, 0), 0);
    strcpy(row, "\t");
    // Also inserted at position 0, which moves the first row down to 1.
    EXPECT_EQ(describePrereq(t.sheet(), nullptr, box, &second, row, sizeof row, 0), 0);
    // The recorded row is the position at insertion and is not updated when a later row pushes it
    // down.
    EXPECT_EQ(first.row, 0);   // recorded when inserted
    EXPECT_EQ(second.row, 0);
    char text[64];
    SendMessageA(box, LB_GETTEXT, 1, (LPARAM)text);
    EXPECT_STREQ(text, "*\tSkills: Sword");   // the prefix, then the line
    SendMessageA(box, LB_GETTEXT, 0, (LPARAM)text);
    EXPECT_STREQ(text, "\tNOT Bow");
    // Each row carries a pointer to its term, so the terms must outlive the box.
    LPARAM data = SendMessageA(box, LB_GETITEMDATA, 1, 0);
    EXPECT_EQ((Prereq*)data, &first);
    // Rows can also carry small codes such as PREREQ_OR, and -1 is what a list box returns on
    // error. The data must pass this test before it is used as a pointer.
    EXPECT_TRUE(isPrereqRowData(data));
    EXPECT_FALSE(isPrereqRowData(PREREQ_OR));
    EXPECT_FALSE(isPrereqRowData(PREREQ_EXCLUSION));
    EXPECT_FALSE(isPrereqRowData(-1));
    DestroyWindow(box);
}

TEST(PrereqUnescape, DropsEachEscapeOnce)
{
    // The length counts source characters including the '\', so 4 of "ab\;cd" gives "ab;"; -1
    // selects the form that reads to the terminator. Of a doubled '\' the second is plain text and
    // does not escape what follows. A '\' at the end is dropped.
    struct {
        const char* source;
        int length;
        const char* expected;
    } cases[] = {
        {"a\\;b", -1, "a;b"}, {"a\\\\b", -1, "a\\b"}, {"end\\", -1, "end"}, {"\\!x", -1, "!x"}, {"ab\\;cd", 4, "ab;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        char out[32];
        if (c.length < 0)
            unescapeText(out, c.source);
        else
            unescapeTextN(out, c.source, c.length);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(PrereqChain, KeptTermsAreFreedWithTheirValues)
{
    // The terms come from calloc because the chain frees them itself.
    auto* first = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
    auto* second = static_cast<Prereq*>(calloc(1, sizeof(Prereq)));
    first->next = second;
    // The value takes over the duplicated text. It sits in the second term, so freeing the chain
    // has to follow next and clear the values there too.
    second->value = makeStringValue(_strdup("kept text"));
    freePrereqChain(first);   // the heap check sees a leak or a double free
}

}   // namespace
