// Print templates in memory and in their *.prt files: growing pages, object ids and
// polygon vertices; reading, refusing damaged or hostile files with their messages,
// the header summary that file lists show, writing back byte for byte, and saving that
// keeps the old file when the new one cannot take its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/filekinds.h"
#include "model/printtemplate.h"
#include "model/printtemplatefile.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"

namespace {

// The items of a file, written as the format has them.
struct Bytes {
    // A std::string keeps its own length, so the zero bytes that fill most small values stay part
    // of the data instead of ending it.
    std::string data;
    Bytes& code(int c) { return word(c); }
    // Two bytes, the low one first. A negative value keeps its two's complement bits: -3 is
    // written as FD FF, which is how the table of refused files gets its negative codes and
    // counts.
    Bytes& word(int v)
    {
        data += (char)(v & 0xFF);
        data += (char)((v >> 8) & 0xFF);
        return *this;
    }
    // Four bytes, the low one first. The cast to unsigned long comes before the shift so that a
    // negative value is not shifted as a signed one.
    Bytes& dword(long v)
    {
        for (int i = 0; i < 4; i++)
            data += (char)(((unsigned long)v >> (8 * i)) & 0xFF);
        return *this;
    }
    // A code followed by one word: item(1, 3) appends 01 00 03 00.
    Bytes& item(int c, int v) { return code(c).word(v); }
    // The length goes in as a word before the characters, and no terminating zero follows. A
    // length that doesn't match its characters can't be made here; such cases write the code and
    // the word by themselves.
    Bytes& text(int c, const std::string& t)
    {
        code(c).word((int)t.size());
        data += t;
        return *this;
    }
    // Ten bytes: code 0 with the four-byte magic number, then item 1 with version 3. Cases that
    // need a wrong magic number or version spell these items out instead.
    Bytes& header() { return code(0).dword(kPrintTemplateMagic).item(1, 3); }
    // An object of the kind with its rectangle and no style.
    Bytes& object(int kind) { return item(7, kind).code(8).word(0).word(0).word(100).word(100); }
};

// Reads from memory under the name t.prt, which the expected messages quote. The result is null
// for a refused file; otherwise the caller must release it with freePrintTemplate.
PrintTemplate* readBytes(const std::string& bytes)
{
    return readPrintTemplateBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "t.prt");
}

// Does the writing half only. The reading half is the caller's, through readBytes or
// loadPrintTemplateFile, and the comparison of the bytes is the caller's too.
std::string roundTrip(PrintTemplate* tmpl) { return printTemplateBytes(tmpl); }

class PrintTemplateRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page has to be in the list before setCurrentPage can choose it by index 0.
        // growPageObjects is given just the template, and its effect is looked for on the current
        // page.
        tmpl = newPrintTemplate();
        tmpl->pages.push_back(newTemplatePage(tmpl));
        setCurrentPage(tmpl, 0);
    }
    void TearDown() override { freePrintTemplate(tmpl); }
    PrintTemplate* tmpl = nullptr;
};

// A request that fits gets 25 places to spare: 120 becomes 145. The result is capped at 1000, so
// 990 gives 1000 and not 1015.
TEST_F(PrintTemplateRecords, PagesGrowByTwentyFiveUpToAThousand)
{
    EXPECT_EQ(tmpl->currentPage->capacity, 100);
    EXPECT_EQ(growPageObjects(tmpl, 120), 1);
    EXPECT_EQ(tmpl->currentPage->capacity, 145);
    // A request beyond 1000 is refused with 0 and must leave the capacity at 145, not at some
    // partly grown value.
    EXPECT_EQ(growPageObjects(tmpl, 1001), 0);
    EXPECT_EQ(tmpl->currentPage->capacity, 145);
    EXPECT_EQ(growPageObjects(tmpl, 990), 1);
    EXPECT_EQ(tmpl->currentPage->capacity, 1000);
}

// Identifiers continue from lastObjectId: starting at 7, the two text objects get 8 and 9. The
// three shapes made after them use up no number, so lastObjectId is still 9 at the end.
TEST_F(PrintTemplateRecords, OnlyTextObjectsTakeIdentifiers)
{
    tmpl->lastObjectId = 7;
    TemplateObject* a = newTemplateObject(tmpl, TOBJ_TEXTBOX);
    TemplateObject* b = newTemplateObject(tmpl, TOBJ_TEXT);
    TemplateObject* rect = newTemplateObject(tmpl, TOBJ_RECTANGLE);
    TemplateObject* polygon = newTemplateObject(tmpl, TOBJ_POLYGON);
    TemplateObject* round = newTemplateObject(tmpl, TOBJ_ROUNDRECT);
    EXPECT_EQ(a->id, 8);
    EXPECT_EQ(b->id, 9);
    EXPECT_EQ(rect->id, 0);
    EXPECT_EQ(tmpl->lastObjectId, 9);
    EXPECT_EQ(polygon->sides, 6);
    EXPECT_EQ(polygon->rotation, 0);
    EXPECT_EQ(round->cornerWidth, 144);
    EXPECT_EQ(round->cornerHeight, 144);
    // These objects were never put on a page, so the template's teardown can't reach them and the
    // test releases them one by one.
    for (TemplateObject* o : {a, b, rect, polygon, round})
        freeTemplateObject(tmpl, o);
}

// With no rotation, a four-sided shape has a corner at the top middle of its rectangle. A
// six-sided one has its first and last points at the same height, so the edge that closes the
// shape is the flat top. Fewer than three sides give no points at all.
TEST(PolygonPoints, FourSidesStandOnTheirCornersAndSixHaveAFlatTop)
{
    std::vector<POINT> four = newPolygonPoints(4, 0, RECT{0, 0, 100, 100});
    ASSERT_EQ(four.size(), 4u);
    // The order matters as well as the positions: from the top middle to the right, the bottom and
    // the left, with y growing downwards.
    const POINT expected[] = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(four[(size_t)i].x, expected[i].x) << i;
        EXPECT_EQ(four[(size_t)i].y, expected[i].y) << i;
    }
    std::vector<POINT> six = newPolygonPoints(6, 0, RECT{0, 0, 100, 100});
    ASSERT_EQ(six.size(), 6u);
    // The first point lies right of the centre and in the upper half, so it is the right end of
    // the top edge.
    EXPECT_GT(six[0].x, 50);
    EXPECT_LT(six[0].y, 50);
    EXPECT_EQ(six[0].y, six[5].y);   // the top edge
    EXPECT_TRUE(newPolygonPoints(2, 0, RECT{0, 0, 100, 100}).empty());
}

// insertGap takes a start and a length and answers the index where the gap landed. After the three
// calls the list holds 100 to 150, 300 to 310 and 500 to 600, although 500 was inserted first.
TEST(LineGaps, StayInOrderOfTheirStart)
{
    LineGapList gaps;
    gaps.insertGap(500, 100);
    EXPECT_EQ(gaps.insertGap(100, 50), 0);
    EXPECT_EQ(gaps.insertGap(300, 10), 1);
    // The end of a gap still counts as inside it: 150 belongs to the gap that starts at 100 with
    // length 50. Position 200 lies between two gaps and gives -1.
    EXPECT_EQ(gaps.findGapAt(150), 0);
    EXPECT_EQ(gaps.findGapAt(200), -1);
    int start = 0, end = 0;
    EXPECT_EQ(gaps.gapBounds(2, &start, &end), 1);
    EXPECT_EQ(start, 500);
    EXPECT_EQ(end, 600);
    // The valid indexes are 0 to 2. gapBounds answers 0 for index 3, and removeGap with index 7
    // changes nothing.
    EXPECT_EQ(gaps.gapBounds(3, &start, &end), 0);
    gaps.removeGap(7);
    EXPECT_EQ(gaps.count(), 3);
}

class PrintTemplateFile : public ::testing::Test {
protected:
    void SetUp() override { wireProgram(); }
};

TEST_F(PrintTemplateFile, MinimalFilesReadAsOnePage)
{
    DialogSeam seam;
    // With nothing but a header and code 27 there is still one page, and its name stays empty.
    PrintTemplate* bare = readBytes(Bytes().header().code(27).data);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->pageCount(), 1);
    EXPECT_EQ(bare->pages[0]->name, "");
    freePrintTemplate(bare);

    // Item 3 opens an object list with its count. Even a count of 0 makes a difference: the page
    // now gets the name "Page 1".
    PrintTemplate* named = readBytes(Bytes().header().item(3, 0).code(27).data);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->pages[0]->name, "Page 1");
    freePrintTemplate(named);

    // No magic number is needed to read one.
    PrintTemplate* end = readBytes(Bytes().code(27).data);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->pageCount(), 1);
    freePrintTemplate(end);
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(PrintTemplateFile, DamagedAndHostileFilesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* what;
        std::string bytes;
        // A part of the message is enough, so most cases leave out the file name and the code that
        // the reader adds.
        const char* message;
    };
    // Each case breaks one thing and is otherwise kept well formed, with code 28 closing an object
    // and 27 closing the file where the damage allows it. Kinds, counts and lengths are tried at
    // the edge of what is allowed as well as far beyond it, such as page 2 of 2 when pages count
    // from 0.
    const Case cases[] = {
        {"wrong magic", Bytes().code(0).dword(12345).code(27).data, "File t.prt not print template"},
        {"version 4", Bytes().code(0).dword(kPrintTemplateMagic).item(1, 4).code(27).data,
         "Bad version (4) on file t.prt"},
        {"program 81", Bytes().header().item(56, 81).code(27).data,
         "This version of the application (80) cannot read this print template (81)"},
        {"pcode 80", Bytes().header().item(80, 1).code(27).data, "Unrecognized pcode (80) in file t.prt"},
        {"negative pcode", Bytes().header().code(-3).code(27).data, "Unrecognized pcode (-3) in file t.prt"},
        {"page -1", Bytes().header().item(42, 2).item(43, -1).code(27).data, "Error reading print template t.prt"},
        {"page beyond", Bytes().header().item(42, 2).item(43, 2).code(27).data, "Error reading print template"},
        {"no pages", Bytes().header().item(42, 0).code(27).data, "Error reading print template"},
        {"objects -1", Bytes().header().item(3, -1).code(27).data, "Error reading print template"},
        {"objects 5000", Bytes().header().item(3, 5000).code(27).data, "Can't allocate object list"},
        {"colours -1", Bytes().header().item(6, -1).code(27).data, "Error reading print template"},
        {"sides 0", Bytes().header().item(3, 1).object(14).item(73, 0).code(28).code(27).data,
         "Error reading print template"},
        {"sides -5", Bytes().header().item(3, 1).object(14).item(73, -5).code(28).code(27).data,
         "Error reading print template"},
        {"kind 13", Bytes().header().item(3, 1).object(13).code(28).code(27).data, "Error reading print template"},
        {"kind 99", Bytes().header().item(3, 1).object(99).code(28).code(27).data, "Error reading print template"},
        {"gaps -1", Bytes().header().item(3, 1).object(6).item(78, -1).code(28).code(27).data,
         "Error reading print template"},
        {"string beyond the file", Bytes().header().code(50).word(30000).data, "Error reading print template"},
        {"negative string", Bytes().header().code(50).word(-2).code(27).data, "Error reading print template"},
        {"long game system", Bytes().header().text(2, std::string(24, 'g')).code(27).data,
         "Error reading print template"},
        {"picture bytes beyond", Bytes().header().item(3, 1).object(10).code(70).dword(1 << 30).data,
         "Error reading print template"},
        {"metafile bits beyond", Bytes().header().item(3, 1).object(9).code(33).dword(400).data,
         "Error reading metafile bits"},
        {"metafile garbage", Bytes().header().item(3, 1).object(9).code(33).dword(4).dword(7).code(28).code(27).data,
         "Error reading metafile bits"},
        {"text block in a rectangle", Bytes().header().item(3, 1).object(1).code(9).code(28).code(27).data,
         "non-text object has text attributes"},
        {"sides in a rectangle", Bytes().header().item(3, 1).object(1).item(73, 5).code(28).code(27).data,
         "non-polygon has number of sides."},
        {"stray code in an object", Bytes().header().item(3, 1).object(1).item(2, 0).code(28).code(27).data,
         "Missing end of object"},
        {"first code not 7", Bytes().header().item(3, 1).item(8, 0).code(27).data, "Error reading print template"},
        {"bad tab list", Bytes().header().code(4).item(18, 1).item(31, 0).code(27).data,
         "Bad pcode found in tab list."},
        {"cut short", Bytes().header().code(2).data, "Error reading print template t.prt (pcode 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new seam for each case keeps the messages of one file from answering the expectations
        // of another.
        DialogSeam seam;
        // Expectations have to be set before the read, because the reader shows its messages while
        // it runs and needs an answer to go on.
        seam.expectMessage(c.message).press(IDOK);
        // The object messages are followed by the reader's own.
        if (strstr(c.message, "non-"))
            seam.expectMessage("Error reading print template").press(IDOK);
        EXPECT_EQ(readBytes(c.bytes), nullptr);
    }
}

// Five objects are announced and three follow. The third isn't even closed by code 28 before the
// file's 27, yet it is kept. The user is told, and unlike the refused files this one still gives a
// template.
TEST_F(PrintTemplateFile, AListCutShortKeepsTheObjectsRead)
{
    Bytes b;
    b.header().item(3, 5).object(1).code(28).object(2).code(28).object(3).code(27);
    DialogSeam seam;
    seam.expectMessage("Found truncated item list").press(IDOK);
    PrintTemplate* tmpl = readBytes(b.data);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->pages[0]->count(), 3);
    EXPECT_EQ(tmpl->pages[0]->objects[2]->kind, TOBJ_LINE);
    freePrintTemplate(tmpl);
}

// A first indent of -300 is turned into a left indent of 300 with a first indent of 0. The default
// tab of 720 isn't in the bytes; it is what a text block gets when its tab item is absent.
TEST_F(PrintTemplateFile, TextBlocksTakeTheirDefaultsAndNegativeFirstIndents)
{
    Bytes b;
    b.header().code(4).item(16, -300).item(31, 240).code(27);
    DialogSeam seam;
    PrintTemplate* tmpl = readBytes(b.data);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->defaultTextProps.firstIndent, 0);
    EXPECT_EQ(tmpl->defaultTextProps.leftIndent, 300);
    EXPECT_EQ(tmpl->defaultTextProps.defaultTab, 720);
    EXPECT_EQ(tmpl->defaultTextProps.lineHeight, 240);
    freePrintTemplate(tmpl);
}

// A template with one object of every stored kind and every page feature.
PrintTemplate* makeFullTemplate()
{
    // Values are chosen to differ from the defaults where the tests look at them, so that an item
    // lost in writing or reading shows up. The caller releases the template.
    PrintTemplate* t = newPrintTemplate();
    strcpy(t->gameSystem, "Glasswater");
    strcpy(t->sheetType, "River crew");
    // Larger than a signed 16-bit number can hold, so a reader that took the level as signed would
    // give back a negative one.
    t->level = 40000;
    t->description = "Everything";
    t->includeFile = "macros.inc";
    t->flags = TEMPLATE_INHIBIT_DETAILS | TEMPLATE_LANDSCAPE;
    t->formWidth = 8000;
    t->formHeight = 5000;
    t->promptForMargins = 1;
    t->customColors[3] = RGB(1, 2, 3);
    strcpy(t->defaultTextProps.faceName, "Arial");
    t->defaultTextProps.fontSize = 200;
    t->defaultStyle.flags = STYLE_FRAMED;
    // Cell counts below two are not written, so the count has to be at least 2 to appear in the
    // file.
    setHorizontalCells(&t->defaultStyle, 3);
    // Page 0 is optional, has a condition and refers to its background by name; page 1 is that
    // background. The reference is the text "Back", so the two names must stay the same.
    for (int p = 0; p < 2; p++) {
        TemplatePage* page = newTemplatePage(t);
        page->name = p ? "Back" : "Front";
        page->kind = p ? PAGE_BACKGROUND : PAGE_OPTIONAL;
        if (!p) {
            page->condition = "TideLevel > 2";
            page->background = "Back";
        }
        t->pages.push_back(page);
    }
    setCurrentPage(t, 0);
    // Thirteen objects result from the fourteen kinds. Tests that pick objects by index rely on
    // this order: kind 6 is at index 5, kind 9 at index 8, kind 10 at index 9, and kind 14, after
    // the skipped one, at index 12.
    for (int kind = 1; kind <= 14; kind++) {
        // This kind can't be part of a file: the reader refuses an object that claims to be of
        // kind 13.
        if (kind == TOBJ_LAIDOUT)
            continue;
        TemplateObject* o = newTemplateObject(t, kind);
        // Each kind gets its own rectangle, so that mixed-up objects would show: kind 3 has 30,
        // 60, 530, 360.
        o->twipsRect = {kind * 10, kind * 20, kind * 10 + 500, kind * 20 + 300};
        o->style.penWidth = (short)kind;
        o->style.lineColor = RGB(kind, 0, 0);
        o->style.flags = STYLE_FILLED | STYLE_RULED;
        setVerticalCells(&o->style, 2);
        if (isTextKind(kind)) {
            o->text = "text of " + std::to_string(kind);
            o->hasText = true;
            // The count and the array belong together; the array must have room for as many stops
            // as tabCount says. The second stop is negative to show that its sign survives the
            // file.
            o->textProps.tabCount = 2;
            o->textProps.tabs = static_cast<TabStop*>(calloc(2, sizeof(TabStop)));
            o->textProps.tabs[0] = {720, 0};
            o->textProps.tabs[1] = {-360, 1};
            o->textProps.flags = TEXT_ZOOMABLE;
            o->nextId = 99;
            o->prevId = 98;
            o->continuationTag = "gear";
            o->textFlags = TEXT_CONTINUATION_BOX;
            o->lineGaps = new LineGapList;
            o->lineGaps->insertGap(100, 50);
        }
        if (kind == TOBJ_BITMAP) {
            static const unsigned char dib[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0,
                                                0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 9, 8, 7, 0};
            o->picture.bytes = static_cast<unsigned char*>(malloc(sizeof dib));
            memcpy(o->picture.bytes, dib, sizeof dib);
            o->picture.byteCount = sizeof dib;
            // The bytes and their count must be in place first, because the picture's information
            // is read from them.
            EXPECT_EQ(readPictureInfo(&o->picture), 1);
        }
        if (kind == TOBJ_METAFILE) {
            // A null name keeps the metafile in memory. CloseMetaFile ends the recording, gives
            // the handle that the object keeps, and makes dc invalid. The drawn rectangle gives
            // the metafile a record of its own.
            HDC dc = CreateMetaFileA(nullptr);
            Rectangle(dc, 0, 0, 10, 10);
            o->metafile = CloseMetaFile(dc);
            o->mapMode = MM_ANISOTROPIC;
            o->extentX = 10;
            o->extentY = 10;
        }
        if (kind == TOBJ_PICTURE_REF) {
            o->refKind = REF_EXPRESSION;
            o->reference = "portrait";
            o->defaultFile = "blank.bmp";
        }
        // Both differ from what a new polygon starts with, which is 6 sides and no rotation.
        if (kind == TOBJ_POLYGON) {
            o->sides = 7;
            o->rotation = 45;
        }
        // All objects go to the first page, so the second one is written and read without objects.
        t->pages[0]->objects.push_back(o);
    }
    return t;
}

// Writes, reads and writes again. Equal bytes alone would not notice a field that the writer
// leaves out, since it would be missing both times; the checks of single fields after it are there
// for that.
TEST_F(PrintTemplateFile, WritingThenReadingGivesTheSameFile)
{
    PrintTemplate* full = makeFullTemplate();
    std::string first = roundTrip(full);
    DialogSeam seam;
    PrintTemplate* read = readBytes(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(roundTrip(read), first);
    // What the bytes stand for, beyond their equality.
    EXPECT_EQ(read->level, 40000u);
    EXPECT_EQ(read->flags & (TEMPLATE_INHIBIT_DETAILS | TEMPLATE_LANDSCAPE),
              (DWORD)(TEMPLATE_INHIBIT_DETAILS | TEMPLATE_LANDSCAPE));
    ASSERT_EQ(read->pageCount(), 2);
    EXPECT_EQ(read->pages[0]->background, "Back");
    EXPECT_EQ(read->pages[0]->condition, "TideLevel > 2");
    EXPECT_EQ(read->pages[1]->kind, PAGE_BACKGROUND);
    ASSERT_EQ(read->pages[0]->count(), 13);
    // Index 5 is kind 6, the text box, which carries tabs, gaps and the continuation settings.
    const TemplateObject* text = read->pages[0]->objects[5];
    EXPECT_EQ(text->kind, TOBJ_TEXTBOX);
    EXPECT_EQ(text->textProps.tabCount, 2);
    EXPECT_EQ(text->textProps.tabs[1].position, -360);
    EXPECT_EQ(text->lineGaps->count(), 1);
    EXPECT_EQ(text->continuationTag, "gear");
    EXPECT_TRUE(text->textFlags & TEXT_CONTINUATION_BOX);
    EXPECT_NE(read->pages[0]->objects[8]->metafile, nullptr);
    EXPECT_EQ(read->pages[0]->objects[9]->picture.byteCount, 44);
    EXPECT_EQ(read->pages[0]->objects[12]->sides, 7);
    EXPECT_TRUE(seam.messages().empty());
    freePrintTemplate(read);
    freePrintTemplate(full);
}

// Read from disk, a file is taken in pieces, and a picture goes from the file straight
// into its object: items that straddle the pieces, a picture larger than one, and a
// file that ends inside either.
TEST_F(PrintTemplateFile, AFileLargerThanTheReadBufferReadsFromDiskAsFromMemory)
{
    PrintTemplate* t = makeFullTemplate();
    TemplatePage* page = t->pages[0];
    // Lengths run from 300 to 599, about 135,000 bytes in all. As each text has another length,
    // item boundaries fall at ever different places within the reader's pieces.
    for (int i = 0; i < 300; i++) {
        TemplateObject* o = newTemplateObject(t, TOBJ_TEXT);
        o->text = std::string(300 + i, (char)('a' + i % 26));
        o->hasText = true;
        page->objects.push_back(o);
    }
    // A 24-bit DIB of 300 x 300 pixels, about 270 KB, between the texts and more of them.
    TemplateObject* picture = newTemplateObject(t, TOBJ_BITMAP);
    // A row is 300 pixels of 3 bytes, or 900 bytes. That is already a multiple of four, so a DIB
    // needs no padding here.
    long pixels = 900L * 300;
    picture->picture.bytes = static_cast<unsigned char*>(calloc(1, sizeof(BITMAPINFOHEADER) + pixels));
    BITMAPINFOHEADER header{sizeof header, 300, 300, 1, 24, BI_RGB, (DWORD)pixels, 0, 0, 0, 0};
    memcpy(picture->picture.bytes, &header, sizeof header);
    // A changing pattern, unlike equal bytes, shows a piece that was lost or put in the wrong
    // place. It repeats after 256 bytes.
    for (long i = 0; i < pixels; i++)
        picture->picture.bytes[sizeof header + i] = (unsigned char)(i * 7);
    picture->picture.byteCount = (long)sizeof header + pixels;
    ASSERT_EQ(readPictureInfo(&picture->picture), 1);
    page->objects.push_back(picture);
    // Texts after the picture show that reading goes on at the right place once the picture has
    // been taken. The page ends up with 13 + 300 + 1 + 300 = 614 objects.
    for (int i = 0; i < 300; i++) {
        TemplateObject* o = newTemplateObject(t, TOBJ_TEXTBOX);
        o->text = std::string(200 + i, (char)('A' + i % 26));
        o->hasText = true;
        page->objects.push_back(o);
    }
    std::string bytes = printTemplateBytes(t);
    ASSERT_GT(bytes.size(), 500000u);
    // The header contains zero bytes, so the string to look for is made with an explicit length.
    // Its size of 300 by 300 tells it from the small bitmap that the template already has.
    size_t pictureAt = bytes.find(std::string(reinterpret_cast<const char*>(&header), sizeof header));
    ASSERT_NE(pictureAt, std::string::npos);

    TempFolder folder;
    folder.write("big.prt", bytes);
    DialogSeam seam;
    PrintTemplate* read = loadPrintTemplateFile(folder.file("big.prt").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(printTemplateBytes(read), bytes);
    EXPECT_EQ(read->pages[0]->count(), page->count());
    EXPECT_TRUE(seam.messages().empty());
    freePrintTemplate(read);

    // Text 150 is 450 letters long, and 150 % 26 is 20, which makes it all 'u'. Earlier texts of
    // the same letter are shorter, the nearest being text 124 with 424, so the first match is this
    // one.
    size_t textAt = bytes.find(std::string(450, (char)('a' + 150 % 26)));
    ASSERT_NE(textAt, std::string::npos);
    // The cuts fall inside a text, inside the picture's bytes and just before the end of the file.
    // The first has a message of its own.
    const struct {
        size_t cut;
        const char* message;
    } cuts[] = {
        {textAt + 100, "Couldn't read text object string"},
        {pictureAt + 100000, "Error reading print template cut.prt"},
        {bytes.size() - 3, "Error reading print template cut.prt"},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.cut);
        folder.write("cut.prt", bytes.substr(0, c.cut));
        DialogSeam refusing;
        refusing.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(loadPrintTemplateFile(folder.file("cut.prt").c_str()), nullptr);
        // One cut gives one message: the failure must not be reported again on the way out of the
        // reader.
        EXPECT_EQ(refusing.messages().size(), 1u);
    }
    freePrintTemplate(t);
}

// The same template is written twice with only the cell count changed. A count of 2 adds four
// bytes, a code and its value; a count of 1 adds nothing.
TEST_F(PrintTemplateFile, CellCountsBelowTwoAreNotWritten)
{
    PrintTemplate* t = newPrintTemplate();
    t->pages.push_back(newTemplatePage(t));
    setCurrentPage(t, 0);
    setHorizontalCells(&t->defaultStyle, 1);
    std::string one = roundTrip(t);
    setHorizontalCells(&t->defaultStyle, 2);
    std::string two = roundTrip(t);
    EXPECT_EQ(two.size(), one.size() + 4);
    freePrintTemplate(t);
}

TEST_F(PrintTemplateFile, TheSampleTemplateReadsAndWritesBackUnchanged)
{
    std::string path = fixturePath("..\\..\\samples", "Glasswater\\crew-card.prt");
    std::string bytes = readWholeFile(path);
    // Stops here when the sample isn't found, instead of failing later with a confusing
    // comparison.
    ASSERT_NE(bytes, "<missing>");
    DialogSeam seam;
    PrintTemplate* tmpl = loadPrintTemplateFile(path.c_str());
    ASSERT_NE(tmpl, nullptr);
    // The title is the file name without its folders.
    EXPECT_STREQ(tmpl->title, "crew-card.prt");
    EXPECT_STREQ(tmpl->gameSystem, "Glasswater");
    EXPECT_EQ(tmpl->pageCount(), 4);
    EXPECT_EQ(roundTrip(tmpl), bytes);
    freePrintTemplate(tmpl);
}

TEST_F(PrintTemplateFile, TheHeaderTellsATemplateAndItsGameSystem)
{
    TempFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        bool isTemplate;
    };
    Bytes full;
    full.header().text(50, "Crew card").text(2, "Glasswater").item(49, 40000).text(51, "River crew").code(27);
    // A description is enough to recognise a template, but a sheet type alone is not. A wrong
    // magic number or version rules the file out even though reading needs no magic number at all.
    const Case cases[] = {
        {"full header", full.data, true},
        {"sheet type alone", Bytes().text(51, "River crew").code(27).data, false},
        {"description alone", Bytes().text(50, "x").code(27).data, true},
        {"wrong magic", Bytes().code(0).dword(1).code(27).data, false},
        {"version 4", Bytes().item(1, 4).code(27).data, false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("h.prt", c.bytes);
        HANDLE file = CreateFileA(folder.file("h.prt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char gameSystem[32] = "";
        // Starts as null so that the delete at the end of the loop is harmless when nothing was
        // filled in. What the call puts here belongs to the test.
        FileInfo* info = nullptr;
        EXPECT_EQ(readPrintTemplateHeader(file, gameSystem, sizeof gameSystem, &info), c.isTemplate);
        CloseHandle(file);
        // The summary's fields are compared for the full header alone, as the other accepted file
        // has just a description.
        if (c.isTemplate && info && c.bytes == full.data) {
            EXPECT_STREQ(gameSystem, "Glasswater");
            EXPECT_EQ(info->description, "Crew card");
            EXPECT_EQ(info->sheetType, "River crew");
            EXPECT_EQ(info->level, 40000);
        }
        delete info;
    }
    // File lists know templates by their content.
    folder.write("card.prt", full.data);
    char gameSystem[32] = "";
    EXPECT_EQ(identifyFile(folder.file("card.prt").c_str(), gameSystem, sizeof gameSystem, nullptr, nullptr),
              KIND_PRINT_TEMPLATE);
    EXPECT_STREQ(gameSystem, "Glasswater");
}

TEST_F(PrintTemplateFile, SavingReplacesTheFileAndAFailedSaveKeepsTheOldOne)
{
    TempFolder folder;
    folder.write("card.prt", "old bytes");
    PrintTemplate* t = makeFullTemplate();
    // The save takes its target from the template's path. It also sets the title, which is checked
    // afterwards.
    strcpy(t->path, folder.file("card.prt").c_str());
    t->flags |= TEMPLATE_MODIFIED;
    DialogSeam seam;
    EXPECT_EQ(savePrintTemplate(nullptr, t, false), 1);
    EXPECT_EQ(folder.read("card.prt"), printTemplateBytes(t));
    EXPECT_STREQ(t->title, "card.prt");
    EXPECT_FALSE(t->flags & TEMPLATE_MODIFIED);

    // A target that cannot be replaced (held open without sharing) stays as it was, and
    // the template stays changed.
    std::string before = folder.read("card.prt");
    // The first save cleared this flag, so it has to be set again to see that a failed save leaves
    // it alone. The changed description makes the new bytes differ from the old, or a replaced
    // file would go unnoticed.
    t->flags |= TEMPLATE_MODIFIED;
    t->description = "changed";
    // A share mode of 0 keeps everyone else from opening, replacing or deleting the file while
    // this handle is open.
    HANDLE held = CreateFileA(folder.file("card.prt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    seam.expectMessage("").press(IDOK);
    int saved = savePrintTemplate(nullptr, t, false);
    // Must come before the file is read again, since the handle would shut out the test's own
    // reading too.
    CloseHandle(held);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(folder.read("card.prt"), before);
    EXPECT_TRUE(t->flags & TEMPLATE_MODIFIED);
    EXPECT_FALSE(seam.messages().empty());
    WIN32_FIND_DATAA found;
    // Looks for leftovers by the beginning of their name, so this check depends on the prefix that
    // saving gives its temporary files.
    HANDLE search = FindFirstFileA(folder.file("zq*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file was left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    freePrintTemplate(t);
}

}   // namespace
