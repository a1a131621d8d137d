// A print template laid out for a sheet: which pages print, background pages under a
// page's own objects, text running on into continuation pages and linked boxes (and
// stopping when a box can take nothing), the template's check against the sheet, and
// what template objects put on a page's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/charsheettesting.h"
#include "model/printtemplate.h"
#include "services/appstate.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/templatepages.h"
#include "windows/printing/templateprint.h"

namespace {

constexpr int kLine = 240;   // twips: a sixth of an inch, 16 pixels at 96 per inch

// A template built in code, laid out on a 96-pixels-per-inch memory context.
class TemplateBuilder {
public:
    // The defaults match the crew sheet's game system, type and level, so a test that needs a
    // mismatch sets just that field.
    TemplateBuilder()
    {
        tmpl = newPrintTemplate();
        strcpy(tmpl->gameSystem, "Glasswater");
        strcpy(tmpl->sheetType, "River crew");
        tmpl->level = 3;
    }
    // Frees the template that build() copies from. A built copy shares some of the template's
    // objects, so the tests release the copy first.
    ~TemplateBuilder() { freePrintTemplate(tmpl); }
    // Pages print and are indexed in the order of these calls, and the new page becomes the
    // current one. An empty condition or background means the page has none.
    TemplatePage* page(const char* name, int kind = PAGE_NORMAL, const char* condition = "",
                       const char* background = "")
    {
        TemplatePage* p = newTemplatePage(tmpl);
        p->name = name;
        p->kind = kind;
        p->condition = condition;
        p->background = background;
        tmpl->pages.push_back(p);
        setCurrentPage(tmpl, tmpl->pageCount() - 1);
        return p;
    }
    // A text box of `lines` lines' height with fixed line height.
    TemplateObject* textBox(TemplatePage* p, const std::string& text, int lines, const char* tag = "",
                            bool continuation = false)
    {
        TemplateObject* o = newTemplateObject(tmpl, TOBJ_TEXTBOX);
        // The box starts half an inch from the left and top and is four inches wide. Its height is
        // a whole number of rows: 20 lines make 4800 twips.
        o->twipsRect = {720, 720, 720 + 4 * 1440, 720 + lines * kLine};
        o->text = text;
        o->hasText = true;
        strcpy(o->textProps.faceName, "Arial");
        o->textProps.fontSize = 160;
        // The fixed height makes the number of rows independent of the font's own metrics, so the
        // tests can say at which line a box is full.
        o->textProps.lineHeight = kLine;
        o->continuationTag = tag;
        // Marks the box as one that receives running text; the tag alone marks a box whose text
        // may run on.
        if (continuation)
            o->textFlags |= TEXT_CONTINUATION_BOX;
        p->objects.push_back(o);
        return o;
    }
    // Adds an object one inch square in the top left corner. Page tests use it to tell objects
    // apart by pointer, and drawing tests replace the rectangle.
    TemplateObject* shape(TemplatePage* p, int kind)
    {
        TemplateObject* o = newTemplateObject(tmpl, kind);
        o->twipsRect = {0, 0, 1440, 1440};
        p->objects.push_back(o);
        return o;
    }
    // Lays the template out for the sheet and returns the printable copy, or null when the layout
    // fails. The caller releases the copy with freePrintPages. The resolution is set before the
    // build because text is fitted in pixels, and fixing it at 96 keeps the line counts the same
    // whatever the screen.
    PrintTemplate* build(Sheet* sheet)
    {
        dc = CreateCompatibleDC(nullptr);
        setTemplateResolution(tmpl, 96, 96);
        PrintTemplate* copy = buildPrintPages(nullptr, dc, tmpl, sheet);
        DeleteDC(dc);
        return copy;
    }
    PrintTemplate* tmpl;
    HDC dc = nullptr;
};

// The lines are short enough for one row each in a four-inch box, so a box n rows high ends after
// "Line n" and the next one begins with the line after it.
std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; i++)
        text += "Line " + std::to_string(i) + "\r\n";
    return text;
}

// Lists the pages in print order; a continuation page that was used twice appears twice.
std::vector<std::string> pageNames(const PrintTemplate* copy)
{
    std::vector<std::string> names;
    for (const TemplatePage* p : copy->pages)
        names.push_back(p->name);
    return names;
}

// The first laid-out text object of a page.
TemplateObject* laidOut(const TemplatePage* page, int which = 0)
{
    // The counter goes down on laid-out objects alone, since the kind is tested first: with which
    // at 1, the first match is passed over and the second returned.
    for (TemplateObject* o : page->objects)
        if (o->kind == TOBJ_LAIDOUT && which-- == 0)
            return o;
    return nullptr;
}

// Loads the crew sheet anew for each test. The drawing tests derive from this fixture to use the
// same sheet.
class TemplatePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        wireProgram();
        sheet_.sheet = readSheetBytes(readWholeFile(fixturePath("filters", "crew.chr")), "crew.chr");
        ASSERT_TRUE(sheet_);
    }
    Sheet* sheet() { return sheet_.get(); }

private:
    CharsheetSandbox box_;
    SheetHolder sheet_;
};

TEST_F(TemplatePages, OptionalPagesPrintWhenTheirConditionHolds)
{
    // "0" is false by itself; "Memory > 2" has to be worked out from the crew sheet, where it
    // holds.
    for (const char* condition : {"0", "Memory > 2"}) {
        SCOPED_TRACE(condition);
        TemplateBuilder b;
        b.shape(b.page("Front"), TOBJ_RECTANGLE);
        b.shape(b.page("Extra", PAGE_OPTIONAL, condition), TOBJ_ELLIPSE);
        // A continuation page without a condition prints only for overflowing text.
        b.shape(b.page("More", PAGE_CONTINUATION), TOBJ_ELLIPSE);
        PrintTemplate* copy = b.build(sheet());
        ASSERT_NE(copy, nullptr);
        std::vector<std::string> expected{"Front"};
        if (strcmp(condition, "0") != 0)
            expected.push_back("Extra");
        EXPECT_EQ(pageNames(copy), expected);
        freePrintPages(copy);
    }
}

TEST_F(TemplatePages, ABadConditionSkipsItsPageAndNoPagesAtAllIsAnError)
{
    TemplateBuilder b;
    // The expression breaks off after its operator, so it cannot be parsed. Its page is the only
    // one, which is why a second message follows and the build gives null.
    b.shape(b.page("Front", PAGE_OPTIONAL, "Memory +"), TOBJ_RECTANGLE);
    DialogSeam seam;
    seam.expectMessage("Error parsing optional page expression: Memory +").press(IDOK);
    seam.expectMessage("No pages were produced for printing.").press(IDOK);
    EXPECT_EQ(b.build(sheet()), nullptr);
}

TEST_F(TemplatePages, TaggedTextRunsOnThroughCopiesOfTheContinuationPage)
{
    TemplateBuilder b;
    TemplatePage* front = b.page("Front");
    // Fifty lines in boxes of twenty split into 1 to 20, 21 to 40 and 41 to 50, so "More" is
    // needed twice. The tags differ in case and still match.
    b.textBox(front, numberedLines(50), 20, "gear");
    b.textBox(b.page("More", PAGE_CONTINUATION), "", 20, "GEAR", true);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pageNames(copy), (std::vector<std::string>{"Front", "More", "More"}));
    // Each box takes the text where the one before stopped, at a line start.
    std::string second = laidOut(copy->pages[1])->layoutText;
    std::string third = laidOut(copy->pages[2])->layoutText;
    // rfind with position 0 looks at the start alone, so this tests that the text begins with that
    // line.
    EXPECT_EQ(second.rfind("Line 21\r\n", 0), 0u) << second.substr(0, 20);
    EXPECT_EQ(third.rfind("Line 41\r\n", 0), 0u) << third.substr(0, 20);
    // The break falls between two lines, so the next box starts a fresh paragraph. The last box
    // has ten rows left over and must not be marked as overflowing.
    EXPECT_FALSE(laidOut(copy->pages[1])->textFlags & TEXT_MID_PARAGRAPH);
    EXPECT_TRUE(laidOut(copy->pages[0])->textFlags & TEXT_CONTINUED);
    EXPECT_FALSE(laidOut(copy->pages[2])->textFlags & TEXT_OVERFLOWED);
    freePrintPages(copy);
}

TEST_F(TemplatePages, AParagraphBrokenBetweenPagesGoesOnMidParagraph)
{
    TemplateBuilder b;
    std::string words;
    // The 200 words make one paragraph of 1000 characters, too long for three rows of four inches.
    // The break therefore falls inside it, and the 40 rows of the next page take all the rest.
    for (int i = 0; i < 200; i++)
        words += "word ";
    b.textBox(b.page("Front"), words + "\r\n", 3, "gear");
    b.textBox(b.page("More", PAGE_CONTINUATION), "", 40, "gear", true);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pageCount(), 2);
    EXPECT_TRUE(laidOut(copy->pages[1])->textFlags & TEXT_MID_PARAGRAPH);
    freePrintPages(copy);
}

TEST_F(TemplatePages, TheContinuationPageWithMostMatchingBoxesWins)
{
    for (bool equal : {false, true}) {
        SCOPED_TRACE(equal);
        TemplateBuilder b;
        TemplatePage* front = b.page("Front");
        // Both boxes keep 20 of their 30 lines back, so there is text waiting under two tags when
        // a continuation page is chosen. Either page's 40-row boxes can take such a remainder at
        // once. "Two" wins with two matches against one; with one match each, the earlier page is
        // taken.
        b.textBox(front, numberedLines(30), 10, "a");
        b.textBox(front, numberedLines(30), 10, "b");
        TemplatePage* one = b.page("One", PAGE_CONTINUATION);
        b.textBox(one, "", 40, "a", true);
        TemplatePage* two = b.page("Two", PAGE_CONTINUATION);
        b.textBox(two, "", 40, "a", true);
        if (!equal)
            b.textBox(two, "", 40, "b", true);
        DialogSeam seam;
        // With equal counts "One" takes a's text; b's finds no box on it.
        if (equal)
            seam.expectMessage("No continuation page found for tag: b").press(IDOK);
        PrintTemplate* copy = b.build(sheet());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(pageNames(copy), (std::vector<std::string>{"Front", equal ? "One" : "Two"}));
        freePrintPages(copy);
    }
}

TEST_F(TemplatePages, TextWithoutAContinuationPageIsCutAndThePrintGoesOn)
{
    TemplateBuilder b;
    // The box shows five of the 30 lines. The user is told about the rest, but the page is still
    // produced, unlike a broken link between boxes, which fails the build.
    b.textBox(b.page("Front"), numberedLines(30), 5, "notes");
    DialogSeam seam;
    seam.expectMessage("No continuation page found for tag: notes").press(IDOK);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pageCount(), 1);
    freePrintPages(copy);
}

TEST_F(TemplatePages, AContinuationBoxTooLowForOneLineEndsTheRun)
{
    TemplateBuilder b;
    b.textBox(b.page("Front"), numberedLines(30), 5, "gear");
    TemplateObject* sliver = b.textBox(b.page("More", PAGE_CONTINUATION), "", 0, "gear", true);
    // 30 twips are 2 pixels, against 16 for a row, so the box can take no text. If the run did not
    // stop, each further copy of the page would hand the same text on to another one.
    sliver->twipsRect.bottom = sliver->twipsRect.top + 30;
    DialogSeam seam;
    seam.expectMessage("No continuation page found for tag: gear").press(IDOK);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    EXPECT_LE(copy->pageCount(), 2);
    // The message must come once, not again for each attempt to place the text.
    EXPECT_EQ(seam.messages().size(), 1u);
    freePrintPages(copy);
}

TEST_F(TemplatePages, LinkedBoxesTakeTheOverflowOnTheSamePage)
{
    TemplateBuilder b;
    TemplatePage* front = b.page("Front");
    TemplateObject* first = b.textBox(front, numberedLines(15), 10);
    TemplateObject* second = b.textBox(front, "ignored", 10);
    first->nextId = second->id;
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    std::string taken = laidOut(copy->pages[0], 1)->layoutText;
    EXPECT_EQ(taken.rfind("Line 11\r\n", 0), 0u) << taken.substr(0, 20);
    freePrintPages(copy);

    // A link to no box on the page fails the layout once the text overflows.
    first->nextId = 77;
    DialogSeam seam;
    seam.expectMessage("Unable to find continuation text object").press(IDOK);
    EXPECT_EQ(b.build(sheet()), nullptr);
}

TEST_F(TemplatePages, BackgroundPagesLieUnderThePagesOwnObjects)
{
    TemplateBuilder b;
    TemplatePage* front = b.page("Front", PAGE_NORMAL, "", "Middle");
    TemplateObject* own = b.shape(front, TOBJ_RECTANGLE);
    TemplateObject* middle = b.shape(b.page("Middle", PAGE_BACKGROUND, "", "Deep"), TOBJ_ELLIPSE);
    TemplateObject* deep = b.shape(b.page("Deep", PAGE_BACKGROUND), TOBJ_LINE);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->pageCount(), 1);
    // Objects are drawn in list order, so the deepest background comes first and the page's own
    // objects end up on top. The background pages add their objects here but do not print as pages
    // themselves.
    EXPECT_EQ(copy->pages[0]->objects, (std::vector<TemplateObject*>{deep, middle, own}));
    freePrintPages(copy);

    // A chain that comes back to a page stops there.
    b.tmpl->pages[2]->background = "Middle";
    copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pages[0]->count(), 3);
    freePrintPages(copy);

    // A background that does not exist fails the whole build, so there is no copy to free.
    b.tmpl->pages[2]->background = "Nowhere";
    DialogSeam seam;
    seam.expectMessage("No such page: Nowhere").press(IDOK);
    EXPECT_EQ(b.build(sheet()), nullptr);
}

TEST_F(TemplatePages, PageNumberIsThePageBeingBuiltAndZeroAfter)
{
    TemplateBuilder b;
    for (const char* name : {"One", "Two", "Three"})
        b.textBox(b.page(name), "Page %@pagenumber%\r\n", 2, "n");
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    // The variable is worked out while its page is being laid out, so the third page sees 3.
    EXPECT_STREQ(laidOut(copy->pages[2])->layoutText, "Page 3\r\n");
    freePrintPages(copy);
    // Outside a build the page number has to be back at 0. The block returned by filterText
    // belongs to the caller, who frees it.
    HGLOBAL after = filterText(sheet(), "%@pagenumber%", 1, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(after)), "0");
    GlobalUnlock(after);
    GlobalFree(after);
}

TEST_F(TemplatePages, FreeingTheCopyLeavesTheTemplatesObjects)
{
    TemplateBuilder b;
    TemplatePage* front = b.page("Front");
    b.shape(front, TOBJ_RECTANGLE);
    b.textBox(front, "Hello\r\n", 2);
    PrintTemplate* copy = b.build(sheet());
    ASSERT_NE(copy, nullptr);
    // The rectangle is shared by pointer between the template and the copy, while the text box
    // gets a laid-out object of its own. Releasing the copy must therefore free the second and
    // leave the first alone.
    EXPECT_EQ(copy->pages[0]->objects[0], front->objects[0]);
    EXPECT_NE(copy->pages[0]->objects[1], front->objects[1]);
    freePrintPages(copy);
    EXPECT_EQ(front->objects[1]->text, "Hello\r\n");
    EXPECT_EQ(front->objects[0]->kind, TOBJ_RECTANGLE);
}

TEST_F(TemplatePages, TheTemplateMustSuitTheSheet)
{
    // One template header and what the check should make of it. Without a message no question or
    // error is expected; an answer of 0 beside a message stands for a plain OK.
    struct Case {
        const char* what;
        const char* gameSystem;
        const char* sheetType;
        unsigned level;
        int answer;   // to the level question, 0 when none is asked
        bool passes;
        const char* message;
    };
    // The game system is compared without regard to case, and an empty type on the template
    // accepts any sheet. Those two mismatches refuse outright, but a different level is put to the
    // user, whose Yes lets the print go on. The last row gives just the beginning of the message.
    const Case cases[] = {
        {"same", "Glasswater", "River crew", 3, 0, true, nullptr},
        {"no type asked", "glasswater", "", 3, 0, true, nullptr},
        {"other game system", "Emberwild", "", 3, 0, false,
         "The game system for the character sheet (Glasswater) is different from the game system for the "
         "selected print template (Emberwild)"},
        {"other type", "Glasswater", "Barge", 3, 0, false,
         "The type of the character sheet (River crew) is different from the type of the print template (Barge)."},
        {"level answered No", "Glasswater", "", 5, IDNO, false,
         "The level of the character sheet (3) is different from that of the print template (5)."},
        {"level answered Yes", "Glasswater", "", 5, IDYES, true, "The level of the character sheet (3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemplateBuilder b;
        strcpy(b.tmpl->gameSystem, c.gameSystem);
        strcpy(b.tmpl->sheetType, c.sheetType);
        b.tmpl->level = c.level;
        DialogSeam seam;
        if (c.message)
            seam.expectMessage(c.message).press(c.answer ? c.answer : IDOK);
        EXPECT_EQ(checkTemplateForSheet(nullptr, sheet(), b.tmpl), c.passes);
    }
}

// A white 32-bit DIB section to draw objects on and read back.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down, so y counts as on the page. At
        // 32 bits a pixel the rows need no padding, and pixel (x, y) is at y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc, bitmap_);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    // The old bitmap is selected back first, because a bitmap cannot be deleted properly while a
    // device context still holds it.
    ~Canvas()
    {
        SelectObject(dc, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc);
    }
    // True for any colour other than pure white, not just for dark ones. GDI may hold drawing
    // calls back in a batch, so they are flushed before the bits are read, and the unused top byte
    // is masked off.
    bool dark(int x, int y) const
    {
        GdiFlush();
        return (bits_[y * width_ + x] & 0xFFFFFF) != 0xFFFFFF;
    }
    // The bottom row is not counted.
    int darkInColumn(int x, int top, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; y++)
            count += dark(x, y);
        return count;
    }
    std::vector<DWORD> pixels() const
    {
        GdiFlush();
        return std::vector<DWORD>(bits_, bits_ + width_ * height_);
    }
    HDC dc;

private:
    int width_, height_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};

class TemplateDrawing : public TemplatePages {
protected:
    // Puts the object on the first page, which is made on first use, and replaces the one-inch
    // square with the given rectangle.
    TemplateObject* add(TemplateBuilder& b, int kind, RECT twips)
    {
        if (b.tmpl->pages.empty())
            b.page("Front");
        TemplateObject* o = b.shape(b.tmpl->pages[0], kind);
        o->twipsRect = twips;
        return o;
    }
    // Draws one object without laying out any page. The resolution has to be set before
    // boundsToPixels, which derives the pixel rectangle from it. The editor draws without a sheet,
    // hence the null.
    void draw(TemplateBuilder& b, TemplateObject* o, Canvas& canvas, bool editor = false)
    {
        b.tmpl->pixelsPerInchX = b.tmpl->pixelsPerInchY = 96;
        boundsToPixels(b.tmpl, o);
        drawObject(b.tmpl, canvas.dc, editor ? nullptr : sheet(), o, editor);
    }
};

TEST_F(TemplateDrawing, ThickStraightLinesAreFilledBarsCentredOnTheirLine)
{
    TemplateBuilder b;
    // 45 twips at 96 pixels per inch: a 3-pixel pen; the line at y 50 pixels.
    TemplateObject* line = add(b, TOBJ_HLINE, RECT{150, 750, 1500, 750});
    line->style.penWidth = 45;
    Canvas canvas(120, 120);
    draw(b, line, canvas);
    EXPECT_EQ(line->style.penPixels, 3);
    EXPECT_FALSE(canvas.dark(50, 48));
    EXPECT_TRUE(canvas.dark(50, 49));
    EXPECT_TRUE(canvas.dark(50, 51));
    EXPECT_FALSE(canvas.dark(50, 52));
}

TEST_F(TemplateDrawing, CellsAreRuledEvenWithoutAFrame)
{
    TemplateBuilder b;
    TemplateObject* rect = add(b, TOBJ_RECTANGLE, RECT{0, 0, 1350, 1350});   // 90 x 90 pixels
    // Three cells across 90 pixels put the rulings at x 30 and 60; x 45 lies in the middle cell
    // and stays white.
    setHorizontalCells(&rect->style, 3);
    Canvas canvas(100, 100);
    draw(b, rect, canvas);
    EXPECT_TRUE(canvas.dark(30, 45));
    EXPECT_TRUE(canvas.dark(60, 45));
    EXPECT_FALSE(canvas.dark(45, 45));

    // Neither framed, filled nor celled: nothing at all.
    TemplateBuilder plain;
    TemplateObject* bare = add(plain, TOBJ_RECTANGLE, RECT{0, 0, 1350, 1350});
    Canvas empty(100, 100);
    draw(plain, bare, empty);
    EXPECT_FALSE(empty.dark(0, 45));
    EXPECT_FALSE(empty.dark(30, 45));
}

TEST_F(TemplateDrawing, APictureThatCannotBeFoundIsFramedBlack)
{
    TemplateBuilder b;
    // The rectangle runs from pixel 10 to pixel 90, so x 10 lies on the left edge of the frame and
    // x 50 inside it.
    TemplateObject* picture = add(b, TOBJ_PICTURE_REF, RECT{150, 150, 1350, 1350});
    picture->refKind = REF_FILE;
    picture->reference = "no such picture.bmp";
    Canvas canvas(100, 100);
    draw(b, picture, canvas);
    EXPECT_TRUE(canvas.dark(10, 50));
    EXPECT_FALSE(canvas.dark(50, 50));

    // An expression that gives no file name draws neither picture nor frame.
    TemplateBuilder e;
    TemplateObject* expression = add(e, TOBJ_PICTURE_REF, RECT{150, 150, 1350, 1350});
    expression->refKind = REF_EXPRESSION;
    expression->reference = "Memory";
    Canvas blank(100, 100);
    draw(e, expression, blank);
    EXPECT_FALSE(blank.dark(10, 50));
}

TEST_F(TemplateDrawing, RuledLinesFollowTheShowRulesPreferenceOutsideTheEditor)
{
    int saved = appPreferences.showRules;
    // Draws an empty ruled box and counts the marked pixels down its middle; with no text in it,
    // the rulings alone can mark them. The editor shows them whatever the preference says.
    auto ruledPixels = [&](bool showRules, bool editor) {
        appPreferences.showRules = showRules;
        TemplateBuilder b;
        b.page("Front");
        TemplateObject* box = b.textBox(b.tmpl->pages[0], "", 5);
        box->twipsRect = {0, 0, 1350, 1350};
        box->style.flags |= STYLE_RULED;
        Canvas canvas(100, 100);
        draw(b, box, canvas, editor);
        return canvas.darkInColumn(50, 0, 100);
    };
    EXPECT_GT(ruledPixels(true, false), 0);
    EXPECT_EQ(ruledPixels(false, false), 0);
    EXPECT_GT(ruledPixels(false, true), 0);
    // The preference is shared by the whole program, so later tests need the old value back.
    appPreferences.showRules = saved;
}

// Objects in more fonts, pens and brushes than are kept from one drawing to the next,
// each text among them starting in a font other than the last one's.
void fillMixedPage(TemplateBuilder& b)
{
    TemplatePage* page = b.page("Front");
    const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
    const int kinds[] = {TOBJ_TEXT, TOBJ_RECTANGLE, TOBJ_ELLIPSE, TOBJ_TEXT, TOBJ_LINE, TOBJ_HLINE, TOBJ_TEXTBOX};
    // Six rounds of the seven kinds, laid out in six columns and seven rows. The last object ends
    // at 5700 by 4440 twips, which is 380 by 296 pixels and fits the 400 by 300 canvases.
    for (int i = 0; i < 42; i++) {
        TemplateObject* o = b.shape(page, kinds[i % 7]);
        int x = (i % 6) * 960, y = (i / 6) * 640;
        // A horizontal line gets no height, as its thickness comes from the pen.
        o->twipsRect = {x, y, x + 900, o->kind == TOBJ_HLINE ? y : y + 600};
        o->style.flags = STYLE_FRAMED | (i % 2 ? (DWORD)STYLE_FILLED : 0u) | (i % 5 == 0 ? (DWORD)STYLE_RULED : 0u);
        o->style.penWidth = o->kind == TOBJ_HLINE ? 45 : 15;
        // The colours depend on i and stay within 0 to 255 up to i = 41, so no two objects share a
        // line colour or a fill colour.
        o->style.lineColor = RGB(i * 6, 0, 200 - i * 4);
        o->style.fillColor = RGB(255, 250 - i * 5, 200 + i);
        if (o->kind == TOBJ_TEXT || o->kind == TOBJ_TEXTBOX) {
            strcpy(o->textProps.faceName, faces[i % 3]);
            o->textProps.fontSize = (short)(140 + 20 * (i % 4));
            o->textProps.style = (short)(i % 2 ? TEXT_BOLD : 0);
            // Every third text changes to bold partway through, so the font in use at its end
            // differs from the one it began with.
            o->text = i % 3 ? "Tag " + std::to_string(i) : "Plain\r\n@bold\r\nBold " + std::to_string(i);
            o->hasText = true;
        }
    }
    // drawPage calls drawObject directly, so the pixel rectangles have to be ready here.
    b.tmpl->pixelsPerInchX = b.tmpl->pixelsPerInchY = 96;
    for (TemplateObject* o : page->objects)
        boundsToPixels(b.tmpl, o);
}

void drawPage(TemplateBuilder& b, HDC dc)
{
    for (TemplateObject* o : b.tmpl->pages[0]->objects)
        drawObject(b.tmpl, dc, nullptr, o, true);
}

TEST_F(TemplateDrawing, APageDrawnInOneScopeLooksAsDrawnObjectByObject)
{
    TemplateBuilder b;
    fillMixedPage(b);
    // One canvas is drawn without a scope as the reference, one inside a scope, and one on another
    // device while that scope is open.
    Canvas alone(400, 300), scoped(400, 300), other(400, 300);
    // Twice, as the scoped one below: text drawn over itself may darken its edges.
    drawPage(b, alone.dc);
    drawPage(b, alone.dc);
    int drawn = 0;
    for (DWORD pixel : alone.pixels())
        drawn += (pixel & 0xFFFFFF) != 0xFFFFFF;
    // Three blank canvases would be equal too, so the reference must have real content.
    ASSERT_GT(drawn, 2000);

    auto selected = [](HDC dc) {
        return std::vector<HGDIOBJ>{GetCurrentObject(dc, OBJ_PEN), GetCurrentObject(dc, OBJ_BRUSH),
                                    GetCurrentObject(dc, OBJ_FONT)};
    };
    // The tools are noted before any scope opens, as the state both devices have to return to.
    std::vector<HGDIOBJ> own = selected(scoped.dc), otherOwn = selected(other.dc);
    {
        TemplateDrawScope scope(scoped.dc);
        drawPage(b, scoped.dc);
        drawPage(b, scoped.dc);   // again over itself, starting in the last object's tools
        // Another device meanwhile is drawn as without a scope, and a second scope does nothing.
        TemplateDrawScope second(other.dc);
        drawPage(b, other.dc);
        drawPage(b, other.dc);
        // Checked while the first scope is still open: the other device must get its tools back
        // after the drawing itself, not at the end of a scope.
        EXPECT_EQ(selected(other.dc), otherOwn);
    }
    // The scope has ended with the block above, and the device must have its own pen, brush and
    // font again.
    EXPECT_EQ(selected(scoped.dc), own);
    EXPECT_TRUE(scoped.pixels() == alone.pixels());
    EXPECT_TRUE(other.pixels() == alone.pixels());
}

TEST_F(TemplateDrawing, TheReservedKindSaysItCannotBeDrawn)
{
    TemplateBuilder b;
    TemplateObject* reserved = add(b, TOBJ_RESERVED, RECT{0, 0, 100, 100});
    Canvas canvas(10, 10);
    DialogSeam seam;
    seam.expectMessage("Object type missing from drawObject").press(IDOK);
    draw(b, reserved, canvas);
}

TEST(ScaleToFit, AnObjectLeftOfThePrintableAreaShrinksThePage)
{
    TemplatePage page;
    TemplateObject inside, left;
    inside.pixelRect = {100, 100, 200, 200};
    left.pixelRect = {-100, 100, 200, 200};
    page.objects = {&inside};
    // Starts as true so that the check below proves the call sets it to false.
    bool overflow = true;
    RECT bounds;
    RECT printable{50, 50, 850, 1050};
    EXPECT_DOUBLE_EQ(scaleToFitPage(&page, printable, &overflow, &bounds), 1.0);
    EXPECT_FALSE(overflow);
    page.objects.push_back(&left);
    double scale = scaleToFitPage(&page, printable, &overflow, &bounds);
    EXPECT_TRUE(overflow);
    EXPECT_LT(scale, 1.0);
    // The printable area is 800 wide, from 50 to 850. Reaching left to -100 makes the width to fit
    // 950, from -100 to 850, and the page shrinks by 800 / 950, about 0.84.
    EXPECT_DOUBLE_EQ(scale, 800.0 / 950.0);
    // The page is declared before the objects and so outlives them; emptying the list drops the
    // pointers while they are still valid.
    page.objects.clear();
}

}   // namespace
