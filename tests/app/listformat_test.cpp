/*
 * Checks how a list row gets its text, columns and picture, how its format is chosen, and how
 * alternate formats are listed, remembered and edited. ItemFixture supplies an item with known
 * field values: the layout tests pass it to formatListItem and compare texts and pixel positions,
 * and the drawing tests paint it on memory canvases and compare pixels. AltFormatFixture adds a
 * list with a window and two alternate formats, whose chosen number steers chooseItemFormat. Item
 * strings come from dup and so from malloc, and a test frees an old one before putting another in
 * its place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/lists/editaltformatdialog.h"
#include "windows/lists/listformat.h"

// Counts the C++ allocations of this test program while `countingAllocations` is set,
// to show that painting a row asks for no memory.
namespace {
// Raised only around the measured loop, so that allocations by fixtures, canvases and the test
// framework stay out of the count.
bool countingAllocations = false;
int allocationCount = 0;
}   // namespace

// This replaces the global function for the whole program. The default array form of new calls it
// too, so arrays are counted, but direct malloc calls such as those made by dup are not.
void* operator new(size_t size)
{
    if (countingAllocations)
        allocationCount++;
    // malloc(0) may return null, which would be taken for exhausted memory and throw. Asking for
    // at least one byte lets a request of size zero succeed.
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The operator new above takes its memory from malloc, so both forms of delete must give it back
// through free.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

// Copies with _strdup, so the result belongs to the malloc heap and is released with free, not
// delete. Null stays null, which lets the case tables leave a field unset.
char* dup(const char* text) { return text ? _strdup(text) : nullptr; }

// Builds an unlinked option; a test that wants a second one hangs it on the first through `next`.
// A null alias or category leaves that field null.
OptionLeaf* textOption(const char* name, const char* alias, const char* value, const char* cat = nullptr)
{
    OptionLeaf* option = newOptionLeaf();
    option->kind = OPT_TEXT;
    option->name = dup(name);
    option->alias = dup(alias);
    option->value = dup(value);
    option->cat = dup(cat);
    return option;
}

// An archer's skill: every field a format code reads has a value of its own.
struct ItemFixture {
    // The item points back at the fixture's own `list`, which is initialized before this body runs
    // and is destroyed only after the destructor has freed the item. The fixture must therefore
    // outlive every use of the item.
    ItemFixture()
    {
        // Made once and kept for the later tests: it gives expressions such as 1+2 something to
        // evaluate against when no sheet is passed.
        if (!appState.fallbackSymbolTable)
            appState.fallbackSymbolTable = newSymbolTable();
        item = newItem(ITEM_ORDINARY);
        item->name = dup("Archery");
        item->className = dup("Bow");
        item->level = dup("2");
        item->defaultValue = dup("1");
        item->formula = dup("Nerve*2");
        item->cost = 3;
        item->totalCost = 4.3;
        // One plain entry, one starred entry with a space before the star, and one more plain
        // entry. Together with the option's "Body" they must come out as "Weapon, Ranged, Body".
        item->cat = dup("Weapon; *Hidden;Ranged");
        item->levelResult.type = EXPR_INTEGER;
        item->levelResult.integer = 2;
        // The alias "Str" lets a format find the option by either name; the case %0lo/str/ does so
        // in another letter case.
        item->options = textOption("Strength", "Str", "12", "Body");
        item->list = &list;
    }
    ~ItemFixture() { freeItem(item, 1); }
    SheetList list{};
    Item* item;
};

// One format with the columns it must give. The three vectors run in parallel, one entry for each
// column, and the test indexes them with the same number.
struct ColumnCase {
    const char* format;
    std::vector<std::string> texts;   // column texts left to right
    std::vector<int> lefts;           // column lefts
    std::vector<int> alignments;
};

// Cuts each column out of the shared text buffer by start and length. The columns lie in one
// string, so reading from a start to the terminator could take in the columns after it.
std::vector<std::string> columnTexts(const char* text, const ListColumn* columns, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; i++)
        out.emplace_back(text + columns[i].start, columns[i].length);
    return out;
}

// The row starts at 20 instead of 0, so a column position that forgot to add the row's left edge
// would show up as a wrong number.
constexpr RECT kRow{20, 0, 320, 16};
constexpr int kCharWidth = 7;
// Counted back from the right edge: 320 - 5 * 7 - 4 = 281. The 4 is the margin that the last
// column also keeps at its right.
constexpr int kRight5 = 320 - 5 * kCharWidth - 4;   // "%-5" starts here

TEST(ListFormatLayout, ColumnCodesPlaceAlignAndFillColumns)
{
    // A positive number counts characters from the row's left: %3 gives 20 + 3 * 7 = 41, and %9
    // gives 20 + 9 * 7 = 83. The letter after the number sets the alignment and the next one picks
    // the field. The first two cases hold the same columns in opposite order and must give the
    // same result, sorted from left to right.
    const ColumnCase cases[] = {
        {"%0ln%-5rc", {"Archery", "4.3"}, {20, kRight5}, {TA_LEFT, TA_RIGHT}},
        {"%-5rc%0ln", {"Archery", "4.3"}, {20, kRight5}, {TA_LEFT, TA_RIGHT}},
        {"%10cn", {"Archery"}, {90}, {TA_CENTER}},
        {"%0ln%3xe", {"Archery", "2"}, {20, 41}, {TA_LEFT, TA_LEFT}},
        {"^^n", {"^n"}, {20}, {TA_LEFT}},
        {"100%%", {"100%"}, {20}, {TA_LEFT}},
        {"%0l!", {""}, {20}, {TA_LEFT}},
        {"%0lz", {""}, {20}, {TA_LEFT}},
        {"Skill: ^n (^l)", {"Skill: Archery (Bow)"}, {20}, {TA_LEFT}},
        {"%0ln^e%9lb", {"Archery2", "3"}, {20, 83}, {TA_LEFT, TA_LEFT}},
        {"%0lf%9ld%12lp", {"Nerve*2", "1", ""}, {20, 83, 104}, {TA_LEFT, TA_LEFT, TA_LEFT}},
        {"%0lv", {"2"}, {20}, {TA_LEFT}},
        {"%0lt", {"Weapon, Ranged, Body"}, {20}, {TA_LEFT}},
        {"%0lo'Strength'", {"12"}, {20}, {TA_LEFT}},
        {"%0lo/str/", {"12"}, {20}, {TA_LEFT}},
        {"%0lo'Dexterity'", {"??"}, {20}, {TA_LEFT}},
        {"%0lx|1+2|", {"3"}, {20}, {TA_LEFT}},
        {"%0lx|1+|", {"???"}, {20}, {TA_LEFT}},
        // A format cut short ends where it stops: nothing is read past its end.
        {"%0ln%-", {"Archery"}, {20}, {TA_LEFT}},
        {"%0ln^", {"Archery"}, {20}, {TA_LEFT}},
        {"%0lo'Stren", {"??"}, {20}, {TA_LEFT}},
        {"%0lx|1+2", {"3"}, {20}, {TA_LEFT}},
    };
    ItemFixture fixture;
    for (const ColumnCase& c : cases) {
        // All cases share one loop, so the trace names the format that failed.
        SCOPED_TRACE(c.format);
        char text[kListRowTextSize];
        ListColumn columns[kMaxListColumns];
        int count = formatListItem(nullptr, nullptr, fixture.item, columns, kMaxListColumns, c.format, text,
                                   sizeof text, kRow, kCharWidth, false);
        // This must stop the test on a mismatch, because the loop below uses `count` to index the
        // expected vectors.
        ASSERT_EQ(count, (int)c.texts.size());
        EXPECT_EQ(columnTexts(text, columns, count), c.texts);
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(columns[i].left, c.lefts[i]) << "column " << i;
            EXPECT_EQ(columns[i].alignment, c.alignments[i]) << "column " << i;
            // A column ends one character before the next one starts, and the last ends 4 pixels
            // before the row's end. For "%0ln%-5rc" that is 281 - 7 = 274 and then 320 - 4 = 316.
            int right = i + 1 < count ? columns[i + 1].left - kCharWidth : kRow.right - 4;
            EXPECT_EQ(columns[i].right, right) << "column " << i;
        }
    }
}

TEST(ListFormatLayout, ElevenColumnCodesRunTheLastTextsTogetherInTheTenthColumn)
{
    ItemFixture fixture;
    char text[kListRowTextSize];
    ListColumn columns[kMaxListColumns];
    // Nine level columns and %18ll fill the ten places. The eleventh code, %20ln, opens no column
    // of its own, so its text is added to the tenth: "Bow" and then "Archery".
    int count = formatListItem(nullptr, nullptr, fixture.item, columns, kMaxListColumns,
                               "%0le%2le%4le%6le%8le%10le%12le%14le%16le%18ll%20ln", text, sizeof text, kRow,
                               kCharWidth, false);
    ASSERT_EQ(count, kMaxListColumns);
    EXPECT_EQ(std::string(text + columns[9].start, columns[9].length), "BowArchery");
}

TEST(ListFormatLayout, AFullBufferIgnoresTheRestOfTheFormat)
{
    ItemFixture fixture;
    // Exactly enough for the seven letters of "Archery" and the terminator, so nothing of " and
    // more" fits and the later %9lc must not open a second column.
    char text[8];
    ListColumn columns[kMaxListColumns];
    int count = formatListItem(nullptr, nullptr, fixture.item, columns, kMaxListColumns, "%0ln and more%9lc", text,
                               sizeof text, kRow, kCharWidth, false);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(text, "Archery");
}

TEST(ListFormatLayout, WithoutAnItemOnlyTextAndExpressionsShow)
{
    ItemFixture fixture;   // for the program's fallback symbol table, which evaluates without a sheet
    char text[kListRowTextSize];
    ListColumn columns[kMaxListColumns];
    // With a null item the plain text after %0l! and the expression 2*3 still give "Name" and "6",
    // while the closing ^n adds nothing to the second column.
    int count = formatListItem(nullptr, nullptr, nullptr, columns, kMaxListColumns, "%0l!Name%-5rx'2*3'^n", text,
                               sizeof text, kRow, kCharWidth, false);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(columnTexts(text, columns, count), (std::vector<std::string>{"Name", "6"}));
}

TEST(ListFormatFields, SublistMembersShowTheirNameUnderPAndDisplayNamesUseTheAlias)
{
    ItemFixture fixture;
    Item* member = fixture.item;
    // The layout test's %12lp gives an empty text while the item has a list. Clearing the pointer
    // makes it look like a member of a sublist, and the same code then gives its name.
    member->list = nullptr;
    char buffer[kListRowTextSize];
    const char* p = "p";
    // The result is the length of the written text, 7 for "Archery". The call also moves `p` past
    // the code it reads, which is why `p` is set again before each further call.
    EXPECT_EQ(formatItemField(nullptr, nullptr, &p, member, buffer, sizeof buffer, false), 7);
    EXPECT_STREQ(buffer, "Archery");

    member->alias = dup("Bowcraft");
    p = "n";
    // The last argument asks for the display name: true takes the alias, and false keeps the name
    // even though an alias is set.
    formatItemField(nullptr, nullptr, &p, member, buffer, sizeof buffer, true);
    EXPECT_STREQ(buffer, "Bowcraft");
    p = "n";
    formatItemField(nullptr, nullptr, &p, member, buffer, sizeof buffer, false);
    EXPECT_STREQ(buffer, "Archery");
}

TEST(ListFormatFields, OptionValuesMarkedForChoiceAreCutAtTheirFirstComma)
{
    ItemFixture fixture;
    // Linked behind "Strength", so the search has to go past the first option, and it must match
    // "colour" to "Colour" despite the letter case.
    fixture.item->options->next = textOption("Colour", nullptr, "?:1;red,green,blue");
    char buffer[kListRowTextSize];
    const char* p = "o'colour'";
    formatItemField(nullptr, nullptr, &p, fixture.item, buffer, sizeof buffer, false);
    EXPECT_EQ(std::string(buffer).find(','), std::string::npos) << buffer;
    // The quoted name belongs to the code, so the pointer must end up behind the closing quote,
    // here at the end of the string.
    EXPECT_EQ(*p, 0);
}

TEST(ListFormatFields, CategoriesLeaveOutStarredEntriesAndNothingGivesNull)
{
    ItemFixture fixture;
    char buffer[64];
    EXPECT_STREQ(buildCategoriesText(fixture.item, buffer, sizeof buffer), "Weapon, Ranged, Body");
    // Only a starred entry is left in the item, and the option loses its category below, so no
    // source gives any text. The result is then null and not an empty string, and callers must
    // allow for that.
    free(fixture.item->cat);
    fixture.item->cat = dup("*Secret");
    free(fixture.item->options->cat);
    fixture.item->options->cat = nullptr;
    EXPECT_EQ(buildCategoriesText(fixture.item, buffer, sizeof buffer), nullptr);
}

// Columns of the canvas that hold a pixel darker than light grey.
std::vector<int> inkColumns(const MemoryCanvas& canvas, int width, int height)
{
    std::vector<int> columns;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++)
            if (GetRValue(canvas.pixel(x, y)) < 128) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// Compares exact colours, and two blank canvases also count as equal. Tests therefore check
// separately that something was drawn.
bool sameImage(const MemoryCanvas& a, const MemoryCanvas& b, int width, int height)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A null `format` leaves the choice to the item's own format, while a given one is drawn as it
// stands, even without an item. The font is selected first because column positions follow from
// its average character width.
void drawFormat(MemoryCanvas& canvas, Item* item, const char* format, RECT rect = {0, 0, 200, 16})
{
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
    SetBkMode(canvas.dc(), TRANSPARENT);
    drawItemFormatted(nullptr, nullptr, canvas.dc(), rect, item, false, format, nullptr);
}

TEST(ListFormatDrawing, TextTooWideEndsInDotsAndRightAlignedTextEndsAtTheRightEdge)
{
    MemoryCanvas canvas(200, 20);
    HDC dc = canvas.dc();
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE whole{}, dots{};
    const char* text = "Archery and fletching";
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &whole);
    GetTextExtentPoint32A(dc, "...", 3, &dots);

    RECT wide{0, 0, 200, 20};
    // drawTextEllipsis returns the width it drew: the full text width when the text fits, and 0
    // for empty text.
    EXPECT_EQ(drawTextEllipsis(dc, text, (int)strlen(text), wide, TA_LEFT), whole.cx);
    EXPECT_EQ(drawTextEllipsis(dc, "", 0, wide, TA_LEFT), 0);

    // Half the text's width leaves room for some letters and the dots, so the result must be wider
    // than the dots alone and still fit the box.
    RECT narrow{0, 0, whole.cx / 2, 20};
    int drawn = drawTextEllipsis(dc, text, (int)strlen(text), narrow, TA_LEFT);
    EXPECT_LE(drawn, narrow.right);
    EXPECT_GT(drawn, dots.cx);

    // One pixel too narrow even for the dots. They are drawn whole all the same, so the returned
    // width may exceed the box.
    RECT tiny{0, 0, dots.cx - 1, 20};
    EXPECT_EQ(drawTextEllipsis(dc, text, (int)strlen(text), tiny, TA_LEFT), dots.cx);

    MemoryCanvas right(200, 20);
    SelectObject(right.dc(), GetStockObject(SYSTEM_FONT));
    drawTextEllipsis(right.dc(), "42", 2, RECT{0, 0, 150, 20}, TA_RIGHT);
    std::vector<int> ink = inkColumns(right, 200, 20);
    ASSERT_FALSE(ink.empty());
    // The last ink may lie a few pixels inside the edge, because a glyph can have blank space on
    // its right. Hence a range of 145 to 149 and not one exact column.
    EXPECT_LT(ink.back(), 150);
    EXPECT_GE(ink.back(), 145);
}

TEST(ListFormatDrawing, ColumnOrderInTheFormatDoesNotChangeThePicture)
{
    ItemFixture fixture;
    MemoryCanvas a(200, 16), b(200, 16);
    fixture.item->format = dup("%0ln%-5rc");
    drawFormat(a, fixture.item, nullptr);
    free(fixture.item->format);
    fixture.item->format = dup("%-5rc%0ln");
    drawFormat(b, fixture.item, nullptr);
    // Without this check two rows that painted nothing would pass as the same picture.
    ASSERT_FALSE(inkColumns(a, 200, 16).empty());
    EXPECT_TRUE(sameImage(a, b, 200, 16));
}

TEST(ListFormatDrawing, ANameTooLongForItsColumnStopsBeforeTheCostColumn)
{
    ItemFixture fixture;
    free(fixture.item->name);
    fixture.item->name = dup("Archery and fletching and bowyery of the reed marshes");
    fixture.item->format = dup("%0ln%-5rc");
    MemoryCanvas canvas(200, 16);
    drawFormat(canvas, fixture.item, nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(canvas.dc(), &tm);
    // The same sum as for kRight5, with the real font's average width. For a width of 7 the cost
    // starts at 200 - 35 - 4 = 161 and the name must end before 154, so no ink may fall on 154 to
    // 160.
    int costLeft = 200 - 5 * tm.tmAveCharWidth - 4;
    int nameRight = costLeft - tm.tmAveCharWidth;
    for (int x : inkColumns(canvas, 200, 16))
        EXPECT_TRUE(x < nameRight || x >= costLeft) << "ink at " << x;
}

// The row as its columns look drawn one by one, each with drawTextEllipsis in its box.
void drawColumnByColumn(HDC dc, Item* item, const char* format, const RECT& rect)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    char text[kListRowTextSize];
    ListColumn columns[kMaxListColumns];
    int count = formatListItem(nullptr, nullptr, item, columns, kMaxListColumns, format, text, sizeof text, rect,
                               tm.tmAveCharWidth, false);
    // Centres one line of text in the row: with a height of 30 and a font 16 high, the text starts
    // 7 pixels below the top.
    int top = rect.top + (rect.bottom - rect.top - tm.tmHeight) / 2;
    for (int i = 0; i < count; i++)
        drawTextEllipsis(dc, text + columns[i].start, columns[i].length,
                         RECT{columns[i].left, top, columns[i].right, rect.bottom}, columns[i].alignment);
}

TEST(ListFormatDrawing, RowsLookLikeTheirColumnsDrawnOneByOneInEveryFont)
{
    const char* formats[] = {
        "%0ln%-5rc",           "%-5rc%0ln%14ce",
        "%0ln%12cn%24cl%-3rb",   // centred columns of odd and even widths
        "Skill: ^n %-12rl",      // text before the first column code
        "%0ln%2rc%3lb",          // columns too narrow for their text: dots
        "%5ln%5lc%5rl",          // one left for all: only dots, drawn over each other
        "%0ln%-1rc%-1cc",        // columns right of the row's end
    };
    const char* names[] = {"Archery", "Archery and fletching and bowyery of the reed marshes", "W"};
    // Fonts made and deleted in turn: a new font often gets a deleted one's handle.
    struct FontCase {
        int height;
        int weight;
        bool italic;
        const char* face;
        int characterExtra;
    };
    // The third and fourth entries differ only in the extra space between characters, so widths
    // measured for one must not be used for the other although the font is the same. The null face
    // stands for the stock system font.
    const FontCase fonts[] = {{0, 0, false, nullptr, 0},
                              {-24, FW_NORMAL, false, "Tahoma", 0},
                              {-11, FW_BOLD, true, "Tahoma", 0},
                              {-11, FW_BOLD, true, "Tahoma", 3},
                              {-24, FW_BOLD, false, "Courier New", 0},
                              {-9, FW_NORMAL, false, "Courier New", 0}};
    ItemFixture fixture;
    // Narrower than the 320-pixel canvas on both sides, so that ink outside the row is compared
    // too.
    const RECT rect{20, 0, 300, 30};
    for (const FontCase& f : fonts) {
        HFONT font = f.face
                         ? CreateFontA(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.face)
                         : nullptr;
        for (const char* name : names) {
            free(fixture.item->name);
            fixture.item->name = dup(name);
            for (const char* format : formats) {
                SCOPED_TRACE(std::string(f.face ? f.face : "system") + " " + std::to_string(f.height) + "+" +
                             std::to_string(f.characterExtra) + " " + name + " " + format);
                MemoryCanvas row(320, 30), reference(320, 30);
                // Both canvases need the same font, background mode and character spacing, or the
                // pictures would differ for reasons that have nothing to do with the row code.
                for (MemoryCanvas* canvas : {&row, &reference}) {
                    SelectObject(canvas->dc(), font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
                    SetBkMode(canvas->dc(), TRANSPARENT);
                    SetTextCharacterExtra(canvas->dc(), f.characterExtra);
                }
                free(fixture.item->format);
                fixture.item->format = dup(format);
                drawItemFormatted(nullptr, nullptr, row.dc(), rect, fixture.item, false, nullptr, nullptr);
                drawColumnByColumn(reference.dc(), fixture.item, format, rect);
                ASSERT_FALSE(inkColumns(reference, 320, 30).empty());
                EXPECT_TRUE(sameImage(row, reference, 320, 30));
                // A font cannot be deleted while a DC still has it selected. Putting the stock
                // font back releases it, so that DeleteObject below can succeed.
                SelectObject(row.dc(), GetStockObject(SYSTEM_FONT));
                SelectObject(reference.dc(), GetStockObject(SYSTEM_FONT));
            }
        }
        if (font)
            DeleteObject(font);
    }
}

TEST(ListFormatDrawing, AnExpressionThatFailsPaintsQuestionMarksAndShowsNoMessage)
{
    DialogSeam seam;   // any message box would fail the test
    ItemFixture fixture;
    fixture.item->format = dup("%0lx|1+|");
    MemoryCanvas bad(200, 16), expected(200, 16);
    drawFormat(bad, fixture.item, nullptr);
    // Plain text needs no item, so this paints just the three question marks that the failed
    // expression must look like.
    drawFormat(expected, nullptr, "???");
    EXPECT_TRUE(sameImage(bad, expected, 200, 16));
    EXPECT_TRUE(seam.messages().empty());
}

// The inputs of one choice and the format that must win. Null means that the item or the list has
// no such format.
struct FormatChoice {
    bool selectionWindow;
    int kind;
    const char* itemFormat;
    const char* selectionFormat;
    const char* listFormat;
    bool formula;
    const char* expected;
};

TEST(ListFormatChoice, ItemFormatsComeFirstThenTheListsThenTheDefaults)
{
    // In a selection window the item's selection format wins, and the list's own format is passed
    // over: "%0lx" never appears in the results. Elsewhere the item's format comes before the
    // list's. Only when both are missing does a formula matter, adding the %-10rv column to the
    // default.
    const FormatChoice cases[] = {
        {true, ITEM_SUBLIST, nullptr, nullptr, "%0lx", false, "%0ln"},
        {true, ITEM_ORDINARY, nullptr, nullptr, "%0lx", false, "%0ln%-5rc"},
        {true, ITEM_ORDINARY, "%0ld", "%0lb", nullptr, false, "%0lb"},
        {false, ITEM_ORDINARY, "%0ld", "%0lb", "%0lf", false, "%0ld"},
        {false, ITEM_ORDINARY, nullptr, nullptr, "%0lf", true, "%0lf"},
        {false, ITEM_ORDINARY, nullptr, nullptr, nullptr, true, "%0ln%-5rc%-10rv"},
        {false, ITEM_ORDINARY, nullptr, nullptr, nullptr, false, "%0ln%-5rc"},
    };
    for (const FormatChoice& c : cases) {
        SCOPED_TRACE(c.expected);
        SheetList list{};
        list.format = dup(c.listFormat);
        Item* item = newItem(c.kind);
        item->list = &list;
        item->format = dup(c.itemFormat);
        item->sformat = dup(c.selectionFormat);
        item->formula = c.formula ? dup("x") : nullptr;
        // A fresh buffer for each case, which must stay alive until the comparison is done, as the
        // result may point into it.
        char scratch[kListRowTextSize];
        EXPECT_STREQ(chooseItemFormat(item, c.selectionWindow, scratch, sizeof scratch), c.expected);
        freeItem(item, 1);
        free(list.format);
    }
}

// A list with two alternate formats, shown in a window so that it can choose one.
struct AltFormatFixture {
    AltFormatFixture()
    {
        // Choices count from 1 in the order of adding: 1 is "Short" and 2 is "Detail". The number
        // 0 stands for the usual format, which for this item is "%0ld".
        list.altFormats = new AltFormatList;
        list.altFormats->add(dup("Short"), dup("Skill"), dup("%0ln"));
        list.altFormats->add(dup("Detail"), dup("Skill%20lClass"), dup("$!%20ll"));
        list.window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        item = newItem(ITEM_ORDINARY);
        item->list = &list;
        item->format = dup("%0ld");
    }
    ~AltFormatFixture()
    {
        // The item still points at the list, so it goes first, while the list's window and formats
        // exist.
        freeItem(item, 1);
        DestroyWindow(list.window);
        delete list.altFormats;
    }
    const char* choose()
    {
        // Static, because the returned pointer may lie in this buffer and has to survive the
        // return. The next call can overwrite it, so compare each result before choosing again.
        static char scratch[kListRowTextSize];
        return chooseItemFormat(item, false, scratch, sizeof scratch);
    }
    SheetList list{};
    Item* item;
};

TEST(ListFormatChoice, TheChosenAlternateFormatPrefersTheItemsOwnOfTheSameName)
{
    AltFormatFixture f;
    EXPECT_STREQ(f.choose(), "%0ld");
    setChosenListFormat(&f.list, 1);
    EXPECT_EQ(chosenListFormat(&f.list), 1);
    EXPECT_STREQ(f.choose(), "%0ln");
    // Inside a sublist the topmost item's list decides.
    Item* sublist = newItem(ITEM_SUBLIST);
    sublist->list = &f.list;
    f.item->list = nullptr;
    f.item->parent = sublist;
    EXPECT_STREQ(f.choose(), "%0ln");
    // The item goes back to the list before the sublist is freed, so that it keeps no pointer to a
    // deleted parent.
    f.item->parent = nullptr;
    f.item->list = &f.list;
    freeItem(sublist, 0);

    f.item->altFormats = new AltFormatList;
    // The item's "short" matches the list's chosen "Short" regardless of letter case, so its
    // "%0le" replaces the list's "%0ln".
    f.item->altFormats->add(dup("short"), nullptr, dup("%0le"));
    EXPECT_STREQ(f.choose(), "%0le");
}

TEST(ListFormatChoice, DollarBangBecomesTheItemsUnnamedFormatOrItsName)
{
    AltFormatFixture f;
    setChosenListFormat(&f.list, 2);
    // The list's second format is "$!%20ll". The item has no alternate formats yet, so "$!" turns
    // into "^n" and the rest follows unchanged; the item's ordinary format "%0ld" plays no part.
    EXPECT_STREQ(f.choose(), "^n%20ll");
    f.item->altFormats = new AltFormatList;
    // An entry under another name must not be taken for "$!", even though it comes first.
    f.item->altFormats->add(dup("Other"), nullptr, dup("%0lb"));
    f.item->altFormats->add(dup(""), nullptr, dup("^n (^e)"));
    EXPECT_STREQ(f.choose(), "^n (^e)%20ll");
    // A choice beyond the list's formats shows the usual format.
    setChosenListFormat(&f.list, 3);
    EXPECT_STREQ(f.choose(), "%0ld");
}

TEST(ListFormatChoice, TheChoiceIsRememberedPerGameSystemAndListAndDefaultWritesEmpty)
{
    SettingsSandbox sandbox;
    AltFormatFixture f;
    Sheet sheet{};
    strcpy(sheet.gameSystemName, "Glasswater");
    strcpy(f.list.name, "Skills");
    f.list.sheet = &sheet;
    // Unlike setChosenListFormat, which the tests use to change only the current number, this also
    // stores the choice. It stores the name "Detail" and not the number 2.
    chooseListFormat(&f.list, 2);
    EXPECT_EQ(chosenListFormat(&f.list), 2);
    char stored[64] = "?";
    HKEY key = openSettingsKey();
    // The "?" given as the default would come back if nothing had been stored, so a missing entry
    // can be told from an empty one.
    readSettingString(key, "AltFormat", "Glasswater\\Skills", "?", stored, sizeof stored);
    EXPECT_STREQ(stored, "Detail");

    // Moves the current choice away from the stored one, so that the 2 found afterwards can only
    // come from the settings.
    setChosenListFormat(&f.list, 0);
    restoreListFormatChoice(&f.list);
    EXPECT_EQ(chosenListFormat(&f.list), 2);

    chooseListFormat(&f.list, 5);   // no such format: the choice stays
    EXPECT_EQ(chosenListFormat(&f.list), 2);

    chooseListFormat(&f.list, 0);
    readSettingString(key, "AltFormat", "Glasswater\\Skills", "?", stored, sizeof stored);
    EXPECT_STREQ(stored, "");
    // The same check for the default: starting from 1, restoring the empty entry must lead back to
    // 0.
    setChosenListFormat(&f.list, 1);
    restoreListFormatChoice(&f.list);
    EXPECT_EQ(chosenListFormat(&f.list), 0);
    closeSettingsKey(key);
}

TEST(ListFormatMenu, TheMenuListsTheFormatsChecksTheChosenOneAndGraysDefaultWithoutAny)
{
    HMENU bar = CreateMenu();
    HMENU tools = CreatePopupMenu();
    HMENU formats = CreatePopupMenu();
    AppendMenuA(formats, MF_STRING, 2000, "Default");
    // Left over on purpose: filling the menu has to replace it, as 2001 belongs to the first
    // format.
    AppendMenuA(formats, MF_STRING, 2001, "Stale");
    AppendMenuA(tools, MF_STRING, 1100, "Sort");
    AppendMenuA(tools, MF_POPUP, (UINT_PTR)formats, "List Format");
    AppendMenuA(bar, MF_POPUP, (UINT_PTR)tools, "Tools");
    // The popup is found by the id of its first entry, two levels below the bar. An id that starts
    // no popup gives null.
    ASSERT_EQ(findSubmenuByFirstId(bar, 2000), formats);
    EXPECT_EQ(findSubmenuByFirstId(bar, 2999), nullptr);

    AltFormatList list;
    list.add(dup("Fish && Chips"), nullptr, dup("%0ln"));
    list.add(dup("Plain"), nullptr, dup("%0ln"));
    fillListFormatMenu(formats, 2, &list);
    // "Default" and the two formats. Ids are 2000 plus the choice number, so choice 2 puts the
    // check mark on 2002.
    ASSERT_EQ(GetMenuItemCount(formats), 3);
    char text[64];
    GetMenuStringA(formats, 2001, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Fish & Chips");
    EXPECT_EQ(GetMenuState(formats, 2000, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), 0u);
    EXPECT_TRUE(GetMenuState(formats, 2002, MF_BYCOMMAND) & MF_CHECKED);

    // Without any formats only "Default" remains, and it is grey because there is nothing to
    // choose between.
    fillListFormatMenu(formats, 0, nullptr);
    EXPECT_EQ(GetMenuItemCount(formats), 1);
    EXPECT_TRUE(GetMenuState(formats, 2000, MF_BYCOMMAND) & MF_GRAYED);
    // Destroying the bar also destroys the popups attached to it, so they need no calls of their
    // own.
    DestroyMenu(bar);
}

TEST(ListFormatPainting, RowsWithoutExpressionsAllocateNothing)
{
    ItemFixture fixture;
    // Ten columns, with ^e joined to the one at %20. The code x is left out because the promise
    // covers only rows without expressions.
    fixture.item->format = dup("%0ln%-5rc%-10rv%20lb^e%25ll%30ld%35lf%40lt%45lp%50l!");
    HWND listBox = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 300, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    // An owner-drawn list box without LBS_HASSTRINGS keeps the pointer itself as the row's data,
    // so the item must outlive its use there.
    SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)fixture.item);
    MemoryCanvas canvas(300, 20);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.itemID = 0;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = listBox;
    draw.hDC = canvas.dc();
    draw.rcItem = RECT{0, 0, 300, 16};
    draw.itemData = (ULONG_PTR)fixture.item;
    drawListItem(&draw, nullptr, false, true, 0);   // warms up anything made once
    allocationCount = 0;
    countingAllocations = true;
    for (int i = 0; i < 20; i++)
        drawListItem(&draw, nullptr, false, true, 0);
    countingAllocations = false;
    EXPECT_EQ(allocationCount, 0);
    // Shows that the counted calls really painted, since a row that drew nothing would also
    // allocate nothing.
    EXPECT_FALSE(inkColumns(canvas, 300, 16).empty());
    EXPECT_EQ(messagesSuppressed, 0);
    DestroyWindow(listBox);
}

TEST(ListFormatPainting, RowsShowExclusionSelectionAndTheAutomaticMark)
{
    ItemFixture fixture;
    HWND listBox = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 300, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)fixture.item);
    // Paints the row on a canvas of its own and hands the canvas back, so that the pictures of
    // different states can be compared later. `maxItems` is 0 for an ordinary list and 1 for a
    // single-row field.
    auto paint = [&](UINT state, int maxItems) {
        auto canvas = std::make_unique<MemoryCanvas>(300, 16);
        DRAWITEMSTRUCT draw{};
        draw.itemID = 0;
        draw.itemState = state;
        draw.hwndItem = listBox;
        draw.hDC = canvas->dc();
        draw.rcItem = RECT{0, 0, 300, 16};
        draw.itemData = (ULONG_PTR)fixture.item;
        SetBkColor(draw.hDC, RGB(255, 255, 255));
        drawListItem(&draw, nullptr, false, true, maxItems);
        return canvas;
    };
    // Selected without the keyboard focus: the platform's inactive selection colour behind
    // the text, which a white list shows (the inactive-border colour is white here).
    auto selected = paint(ODS_SELECTED, 0);
    // The top right corner lies clear of the text, so its pixel shows the row's background colour.
    EXPECT_EQ(selected->pixel(299, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(selected->pixel(299, 0), RGB(255, 255, 255));
    // A single-row field shows its row selected only while it has the focus.
    auto unfocused = paint(ODS_SELECTED, 1);
    EXPECT_EQ(unfocused->pixel(299, 0), RGB(255, 255, 255));

    auto plain = paint(0, 0);
    fixture.item->flags1 |= ITEM_EXCLUDED;
    auto excluded = paint(0, 0);
    bool grey = false;
    // Looks for one pixel of exactly the grey text colour, and both loops stop once it is found.
    for (int x = 0; x < 300 && !grey; x++)
        for (int y = 0; y < 16 && !grey; y++)
            grey = excluded->pixel(x, y) == GetSysColor(COLOR_GRAYTEXT);
    EXPECT_TRUE(grey);
    // Each flag is tested alone, so this one is cleared before the mark for automatic items is
    // set.
    fixture.item->flags1 &= ~ITEM_EXCLUDED;

    fixture.item->flags1 |= ITEM_AUTOADDED;
    auto automatic = paint(0, 0);
    std::vector<int> plainInk = inkColumns(*plain, 300, 16);
    std::vector<int> autoInk = inkColumns(*automatic, 300, 16);
    ASSERT_FALSE(plainInk.empty());
    ASSERT_FALSE(autoInk.empty());
    EXPECT_GE(autoInk.front(), 12);   // the "+" at left + 12
    EXPECT_LE(autoInk.front(), 14);
    EXPECT_GT(plainInk.front(), 0);
    // The plain name begins left of pixel 12. With the mark, the first ink lies at 12 to 14, so
    // the name must have moved right to make room for the "+".
    EXPECT_LT(plainInk.front(), 12);
    DestroyWindow(listBox);
}

TEST(AltFormatDialog, RefusesEmptyFormatsReservedAndDuplicateNamesThenReplacesChangedTexts)
{
    AltFormatList list;
    list.add(dup("Short"), dup("Skill"), dup("%0ln"));
    list.add(dup("Long"), dup(""), dup("%0ln%-5rc"));
    // at() returns a const reference, but the dialog writes into the entry. `editing` is the
    // list's own entry, so the dialog's changes appear in the list as well.
    AltFormat& editing = const_cast<AltFormat&>(list.at(1));
    DialogSeam seam;
    // doModal does not return until the dialog closes, so all steps and messages have to be lined
    // up before it. Each of the first three presses of OK is refused and leaves the dialog open
    // for the next correction.
    seam.expect("EditAltFormat")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_ALTFORMAT_NAME), "Long");
            EXPECT_EQ(controlText(dlg, IDC_ALTFORMAT_FORMAT), "%0ln%-5rc");
        })
        .setText(IDC_ALTFORMAT_FORMAT, "")
        .press(IDOK)
        .setText(IDC_ALTFORMAT_FORMAT, "%0ln%-9rc")
        .setText(IDC_ALTFORMAT_NAME, "DEFAULT")
        .press(IDOK)
        .setText(IDC_ALTFORMAT_NAME, "short")
        .press(IDOK)
        .setText(IDC_ALTFORMAT_NAME, "Wide")
        .press(IDOK);
    seam.expectMessage("Format may not be empty.").press(IDOK);
    seam.expectMessage("The name \"DEFAULT\" is reserved and may not be used.").press(IDOK);
    seam.expectMessage("The name \"short\" is already in use.").press(IDOK);
    // The last argument is the place of the edited entry in the list, so that its own name does
    // not count as a duplicate.
    EditAltFormatDialog dialog(nullptr, editing, &list, 1);
    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_TRUE(dialog.changed());
    ASSERT_EQ(seam.messages().size(), 3u);
    EXPECT_EQ(seam.messages()[0].title, "Format Required");
    EXPECT_EQ(seam.messages()[1].title, "Name Not Allowed");
    EXPECT_EQ(seam.messages()[2].title, "Duplicate Name");
    EXPECT_STREQ(editing.name, "Wide");
    EXPECT_STREQ(editing.header, "");
    EXPECT_STREQ(editing.format, "%0ln%-9rc");
}

TEST(AltFormatDialog, KeepingItsOwnNameIsAllowedAndCancelChangesNothing)
{
    AltFormatList list;
    list.add(dup("Short"), dup("Skill"), dup("%0ln"));
    AltFormat& editing = const_cast<AltFormat&>(list.at(0));
    DialogSeam seam;
    // The two scripts are used in the order of the dialogs opened below: the first presses OK
    // without an edit, and the second edits and then cancels.
    seam.expect("EditAltFormat").press(IDOK);
    seam.expect("EditAltFormat").setText(IDC_ALTFORMAT_FORMAT, "%0lb").press(IDCANCEL);
    EditAltFormatDialog same(nullptr, editing, &list, 0);
    EXPECT_EQ(same.doModal(), IDOK);
    // OK on untouched texts closes the dialog without reporting a change, so callers can tell it
    // from a real edit.
    EXPECT_FALSE(same.changed());
    EditAltFormatDialog cancelled(nullptr, editing, &list, 0);
    EXPECT_EQ(cancelled.doModal(), IDCANCEL);
    EXPECT_STREQ(editing.format, "%0ln");
}

}   // namespace
