/*
 * Draws rolled dice into a MemoryCanvas and checks the pixels, positions and sizes that come out.
 * Dice are built by hand with die() or rolled into a DrawnDiceTray with rollInto. With the painter
 * alone, a die is first measured, which sets its width and height, then placed by the test, then
 * drawn. The tray measures and places its dice itself when it is painted, and keeps that layout
 * until it is dropped. The last test puts a tray behind a real control and follows its repainting.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/dicespec.h"
#include "services/appstate.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/tools/dicedisplay.h"

namespace {

// These are compared for equality with pixels read back, so a change of the painter's outline or
// suit colour has to be made here too.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOutline = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(192, 0, 0);

// The value is the face shown, with the offset already in it: die(10, -1, 0) is the lowest face of
// a die that runs from 0 to 9.
RolledDie die(int sides, int offset, int value, int kind = dieNumbered)
{
    RolledDie d = {};
    d.sides = sides;
    d.offset = offset;
    d.value = value;
    d.kind = (uint8_t)kind;
    return d;
}

// The height of the caption band, measured as the tray measures it.
int captionHeight(HDC dc)
{
    // The font has to match the tray's caption font in every argument, because the tests derive
    // the top of the caption band from this height.
    HFONT font = CreateFontA(24, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    // The old font goes back first: a font must not be deleted while it is selected into a DC.
    SelectObject(dc, old);
    DeleteObject(font);
    return metrics.tmHeight;
}

// Whether any pixel of the rectangle (right and bottom excluded) passes the test.
template <class Test>
bool anyPixel(const MemoryCanvas& canvas, RECT r, Test test)
{
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++)
            if (test(canvas.pixel(x, y)))
                return true;
    return false;
}

// Also true for CLR_INVALID, which the canvas returns outside its bounds, so a rectangle searched
// with this test has to lie within the canvas.
bool notWhite(COLORREF c) { return c != kWhite; }
// With all three channels below 96, black text passes, while kOutline (192 in each) and kRed (192
// in red) do not.
bool dark(COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; }

RECT rectOf(const RolledDie& d) { return {d.x, d.y, d.x + d.width, d.y + d.height}; }

// A tray filled by rolling the specification.
void rollInto(DrawnDiceTray& tray, const char* spec)
{
    // A failed ASSERT_TRUE here leaves only this helper and the calling test runs on, which is why
    // callers assert the tray's size before they index into it.
    std::string result;
    tray.clear();
    ASSERT_TRUE(rollDieSpec(spec, result, &tray)) << spec;
}

TEST(DieFacePainter, PictureNamesFollowTheDie)
{
    // A non-zero offset is written with its sign after the sides, then "~" and the face. Three
    // sides with offset -2 make a fudge die, whose faces -1, 0 and 1 become "-", "0" and "+".
    // Cards are named by rank and suit alone.
    struct Case {
        RolledDie die;
        const char* name;
    } cases[] = {
        {die(6, 0, 4), "d6~4"},          {die(10, -1, 0), "d10-1~0"},     {die(6, 2, 5), "d6+2~5"},
        {die(3, -2, -1), "dF~-"},        {die(3, -2, 0), "dF~0"},         {die(3, -2, 1), "dF~+"},
        {die(52, 0, 13, dieCard), "AS"}, {die(54, 0, 54, dieCard), "J2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DieFacePainter::pictureName(c.die), c.name);
    }
}

TEST(DieFacePainter, PolygonsStartAtTheTopOfTheirSquare)
{
    DieFacePainter painter(16);
    RECT r = {10, 20, 50, 60};   // a square: radius 20, centre (30, 40)
    std::vector<POINT> hexagon = painter.polygonPoints(r, 6);
    // Corners run clockwise from the top, so corner 3 of 6 lies straight below corner 0.
    ASSERT_EQ(hexagon.size(), 6u);
    EXPECT_EQ(hexagon[0].x, 30);
    EXPECT_EQ(hexagon[0].y, 20);
    EXPECT_EQ(hexagon[3].x, 30);
    EXPECT_EQ(hexagon[3].y, 60);
    EXPECT_EQ(hexagon[1].x, 30 + 17);   // 20 cos 30 degrees, rounded

    // The triangle stands on the rectangle's width, 0.866 of its height tall.
    std::vector<POINT> triangle = painter.polygonPoints(r, 3);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[0].x, 30);
    // 0.866 of 40 is 34.6, rounded to 35, and 35 / 2 is 17 in whole numbers: the tip is at y = 23
    // and the base at y = 57.
    EXPECT_EQ(triangle[0].y, 40 - 35 / 2);
    EXPECT_EQ(triangle[1].x, 50);
    EXPECT_EQ(triangle[2].x, 10);
    EXPECT_EQ(triangle[1].y, 40 + 35 / 2);
    // Asked again after the triangle, so that corners worked out for one count are shown not to
    // disturb those of another.
    EXPECT_EQ(painter.polygonPoints(r, 6)[1].x, hexagon[1].x) << "the corner table is kept";
}

TEST(DieFacePainter, EveryShapeStaysInsideItsDie)
{
    DiceDrawOptions options;
    // A picture would replace the shape under test.
    options.useBitmaps = false;
    const RolledDie dice[] = {die(1, 0, 1),   die(2, -1, 1),  die(2, 0, 2),    die(3, -2, 1),
                              die(4, 0, 3),   die(6, 0, 5),   die(8, 0, 8),    die(10, 0, 7),
                              die(12, 0, 11), die(20, 0, 20), die(100, 0, 64), die(52, 0, 26, dieCard)};
    for (const RolledDie& d : dice) {
        SCOPED_TRACE(DieFacePainter::pictureName(d));
        MemoryCanvas canvas(120, 120);
        DieFacePainter painter(16);
        // measureDie writes the size into the die, so it works on a copy of the constant table
        // entry.
        RolledDie placed = d;
        painter.measureDie(canvas.dc(), placed, options);
        ASSERT_GT(placed.width, 0);
        ASSERT_GT(placed.height, 0);
        EXPECT_GE(placed.width, placed.height);
        placed.x = 30;
        placed.y = 30;
        painter.drawDie(canvas.dc(), placed, options);
        RECT inside = rectOf(placed);
        EXPECT_TRUE(anyPixel(canvas, inside, notWhite)) << "something drawn";
        // One pixel of overhang is allowed on each side. PtInRect leaves out the right and bottom
        // edges, so adding 1 there admits just the first column and row past the die.
        RECT grown = {inside.left - 1, inside.top - 1, inside.right + 1, inside.bottom + 1};
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 120; x++) {
                POINT p = {x, y};
                if (!PtInRect(&grown, p) && canvas.pixel(x, y) != kWhite) {
                    ADD_FAILURE() << "drawn outside at " << x << "," << y;
                    // Leaves the whole test at the first stray pixel; a badly placed shape could
                    // otherwise report thousands of the canvas's 14400 pixels.
                    return;
                }
            }
    }
}

TEST(DieFacePainter, SixSidersShowTheirPipsOrTheirValue)
{
    // The grid's cells, column and row, that hold a pip for each value.
    const std::vector<std::pair<int, int>> pips[7] = {
        {},
        {{1, 1}},
        {{0, 2}, {2, 0}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {0, 2}, {2, 0}, {2, 2}},
        {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 1}},
        {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}},
    };
    DiceDrawOptions options;
    options.useBitmaps = false;
    for (int value = 1; value <= 6; value++) {
        SCOPED_TRACE(value);
        MemoryCanvas canvas(100, 100);
        DieFacePainter painter(32);
        RolledDie d = die(6, 0, value);
        d.x = d.y = 10;
        // The size is set by hand instead of measured, so that the cells fall on known pixels: a
        // margin of 6, three cells of 12 and another margin of 6 make 48.
        d.width = d.height = 48;   // a = 6, b = 12
        painter.drawDie(canvas.dc(), d, options);
        for (int column = 0; column < 3; column++)
            for (int row = 0; row < 3; row++) {
                bool wanted = std::find(pips[value].begin(), pips[value].end(), std::make_pair(column, row)) !=
                              pips[value].end();
                // The middle of the cell. Columns 0, 1 and 2 give x = 23, 35 and 47, and the rows
                // give the same values for y.
                int cx = 10 + 6 + column * 12 + 1 + 6, cy = 10 + 6 + row * 12 + 1 + 6;
                // Compared both ways, so a pip too many fails as well as a missing one.
                EXPECT_EQ(canvas.pixel(cx, cy) == RGB(0, 0, 0), wanted) << "cell " << column << "," << row;
            }
    }

    // Without pips the value is written: the centre of a 6 is no pip, but there is text.
    options.drawPips = false;
    MemoryCanvas canvas(100, 100);
    DieFacePainter painter(32);
    RolledDie d = die(6, 0, 6);
    d.x = d.y = 10;
    d.width = d.height = 48;
    painter.drawDie(canvas.dc(), d, options);
    // The point is (23, 23), the middle of cell 0,0, which is black for a six while pips are
    // drawn.
    EXPECT_NE(canvas.pixel(10 + 6 + 1 + 6, 10 + 6 + 1 + 6), RGB(0, 0, 0));
    // The searched square starts 10 pixels inside the die's left and top edges and ends 8 short of
    // the others, so the outline cannot satisfy it.
    EXPECT_TRUE(anyPixel(canvas, {20, 20, 50, 50}, dark));
}

TEST(DieFacePainter, WithoutOutlinesDiceAreTheirValuesAndAFudgeZeroIsWritten)
{
    // dieRollerDrawDice is a global shared with other tests. Nothing below may return early, hence
    // EXPECT rather than ASSERT, or the restore on the last line would be skipped.
    bool saved = dieRollerDrawDice;
    DiceDrawOptions options;
    options.drawDice = false;
    DieFacePainter painter(24);
    MemoryCanvas canvas(100, 100);
    RolledDie d20 = die(20, 0, 17);
    painter.measureDie(canvas.dc(), d20, options);
    d20.x = d20.y = 10;
    painter.drawDie(canvas.dc(), d20, options);
    EXPECT_FALSE(anyPixel(canvas, {0, 0, 100, 100}, [](COLORREF c) { return c == kOutline; })) << "no outline";
    EXPECT_TRUE(anyPixel(canvas, rectOf(d20), dark));

    // Drawn without outlines the roller writes a fudge 0 as "0", not as a blank.
    dieRollerDrawDice = false;
    MemoryCanvas zero(60, 60);
    RolledDie fudge = die(3, -2, 0);
    painter.measureDie(zero.dc(), fudge, options);
    fudge.x = fudge.y = 10;
    painter.drawDie(zero.dc(), fudge, options);
    EXPECT_TRUE(anyPixel(zero, rectOf(fudge), dark));
    // The options and the die's place stay the same from here on; only the global changes, so it
    // alone decides whether a fudge 0 is written.
    dieRollerDrawDice = true;
    // A new canvas, since the previous one already holds the "0".
    MemoryCanvas blank(60, 60);
    painter.drawDie(blank.dc(), fudge, options);
    EXPECT_FALSE(anyPixel(blank, {0, 0, 60, 60}, notWhite));
    dieRollerDrawDice = saved;
}

TEST(DieFacePainter, CardsShowRedOrBlackSuits)
{
    DiceDrawOptions options;
    options.useBitmaps = false;
    struct Case {
        int value;   // of a 52-card deck: spades, clubs, hearts, diamonds, 13 each
        const char* text;
        // Counting from zero, value - 1 divided by 13 gives the suit and the remainder the rank,
        // starting at 2. For 35, 34 is 2 * 13 + 8: the third suit, hearts, and rank 2 + 8 = 10.
        bool red;
    } cases[] = {{13, "AS", false}, {14, "2C", false}, {35, "10H", true}, {52, "AD", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RolledDie card = die(52, 0, c.value, dieCard);
        ASSERT_EQ(DieFacePainter::pictureName(card), c.text);
        MemoryCanvas canvas(120, 80);
        DieFacePainter painter(24);
        painter.measureDie(canvas.dc(), card, options);
        card.x = card.y = 10;
        painter.drawDie(canvas.dc(), card, options);
        // The middle of the top edge is probed because the corners are rounded off.
        EXPECT_EQ(canvas.pixel(card.x + card.width / 2, card.y), kOutline) << "a rounded square";
        EXPECT_EQ(anyPixel(canvas, rectOf(card), [](COLORREF p) { return p == kRed; }), c.red);
        EXPECT_TRUE(anyPixel(canvas, rectOf(card), [&](COLORREF p) { return c.red ? p == kRed : dark(p); }));
    }
}

// The painter looks for pictures in the sandbox's folder, under dice, named by pictureName with
// .jpg added. gtest builds a new fixture, and so a new sandbox, for each test.
class DiePictures : public testing::Test {
protected:
    SettingsSandbox sandbox;
};

TEST_F(DiePictures, AFacePictureIsDrawnAndAMissingOneIsNotLookedUpAgain)
{
    std::string jpeg = readWholeFile(fixturePath("pictures", "quad.jpg"));
    ASSERT_NE(jpeg, "<missing>");
    // Written before the first measurement, since the painter also remembers that a picture was
    // missing.
    sandbox.folder().write("dice\\d6~6.jpg", jpeg);
    DiceDrawOptions options;
    DieFacePainter painter(16);

    MemoryCanvas canvas(80, 80);
    RolledDie six = die(6, 0, 6);
    painter.measureDie(canvas.dc(), six, options);
    EXPECT_EQ(six.width, 16);
    EXPECT_EQ(six.height, 16);
    six.x = six.y = 10;
    painter.drawDie(canvas.dc(), six, options);
    // Two pixels inside the die's corner. The checks below use limits instead of an exact colour
    // because JPEG compression shifts colours slightly.
    COLORREF topLeft = canvas.pixel(12, 12);   // the picture's red quadrant
    EXPECT_GT(GetRValue(topLeft), 200);
    EXPECT_LT(GetGValue(topLeft), 60);

    // No picture of a five: pips, and the absence is kept even once a file appears.
    RolledDie five = die(6, 0, 5);
    painter.measureDie(canvas.dc(), five, options);
    EXPECT_TRUE(painter.pictureLookedUp("d6~5"));
    int width = five.width;
    sandbox.folder().write("dice\\d6~5.jpg", jpeg);
    // The same painter is used on purpose: its remembered miss has to win over the file that now
    // exists.
    painter.measureDie(canvas.dc(), five, options);
    EXPECT_EQ(five.width, width);
    EXPECT_EQ(painter.findPicture(five), nullptr);

    // With pictures switched off the six is an outline with pips again.
    options.useBitmaps = false;
    MemoryCanvas plain(80, 80);
    // Measured again, since the outlined die need not have the size of its picture.
    painter.measureDie(plain.dc(), six, options);
    six.x = six.y = 10;
    painter.drawDie(plain.dc(), six, options);
    EXPECT_EQ(plain.pixel(six.x + six.width / 2, six.y), kOutline);
}

TEST_F(DiePictures, AnUnreadablePictureFileCountsAsNone)
{
    sandbox.folder().write("dice\\d20~3.jpg", "not a picture at all");
    DieFacePainter painter(16);
    RolledDie d = die(20, 0, 3);
    EXPECT_EQ(painter.findPicture(d), nullptr);
    // A file that cannot be decoded is remembered just like a missing one.
    EXPECT_TRUE(painter.pictureLookedUp("d20~3"));
}

TEST(DrawnDiceTray, ThreeDiceFormOneRowCentredAboveTheCaption)
{
    MemoryCanvas canvas(400, 200);
    DrawnDiceTray tray(16);
    tray.options.useBitmaps = false;
    rollInto(tray, "3d6");
    ASSERT_EQ(tray.size(), 3u);
    RECT rect = {0, 0, 400, 200};
    tray.paint(canvas.dc(), rect, "11");
    EXPECT_TRUE(tray.laidOut());
    int bandTop = 200 - captionHeight(canvas.dc());
    const RolledDie& first = tray.at(0);
    const RolledDie& last = tray.at(2);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(tray.at(i).y, first.y);
        if (i > 0) {
            // Neighbours in a row are 8 pixels apart.
            EXPECT_EQ(tray.at(i).x, tray.at(i - 1).x + tray.at(i - 1).width + 8);
        }
    }
    int leftRoom = first.x, rightRoom = 400 - (last.x + last.width);
    // An odd number of spare pixels cannot be halved evenly, so the two sides may differ by one.
    EXPECT_LE(std::abs(leftRoom - rightRoom), 1);
    int aboveRoom = first.y, belowRoom = bandTop - (first.y + first.height);
    EXPECT_LE(std::abs(aboveRoom - belowRoom), 1);
    EXPECT_TRUE(anyPixel(canvas, {0, bandTop, 400, 200}, dark)) << "the caption";

    // Painted again, the layout stays; a new font size asks for a new one.
    RolledDie before = tray.at(1);
    tray.paint(canvas.dc(), rect, "11");
    EXPECT_EQ(tray.at(1).x, before.x);
    tray.setFontSize(40);
    // paint keeps the positions while the tray counts as laid out; clearing the flag makes it
    // measure the dice again with the new font.
    tray.setLaidOut(false);
    tray.paint(canvas.dc(), rect, "11");
    EXPECT_GT(tray.at(1).width, before.width);
}

TEST(DrawnDiceTray, EachResultGroupStartsARow)
{
    MemoryCanvas canvas(400, 300);
    DrawnDiceTray tray(16);
    tray.options.useBitmaps = false;
    rollInto(tray, "3d6;1d20");
    ASSERT_EQ(tray.size(), 5u);
    // The tray holds a separator with sides -1 between result groups: indexes 0 to 2 are the d6, 3
    // is the separator and 4 the d20.
    ASSERT_EQ(tray.at(3).sides, -1);
    tray.paint(canvas.dc(), {0, 0, 400, 300}, "10; 4");
    const RolledDie& d20 = tray.at(4);
    EXPECT_EQ(d20.y, tray.at(0).y + tray.at(0).height + 8);
    EXPECT_EQ(d20.x, tray.at(0).x) << "a row starts at the block's left";
}

TEST(DrawnDiceTray, DiceBelowTheCaptionAreLeftOutWithAnEllipsis)
{
    MemoryCanvas canvas(140, 140);
    DrawnDiceTray tray(16);
    tray.options.useBitmaps = false;
    rollInto(tray, "60d6");
    RECT rect = {0, 0, 140, 140};
    tray.paint(canvas.dc(), rect, "");
    int caption = captionHeight(canvas.dc());
    int bandTop = 140 - caption;
    int drawn = 0, leftOut = 0;
    // Dice that are left out still get a position, so the bottom edge tells the two kinds apart.
    for (size_t i = 0; i < tray.size(); i++) {
        const RolledDie& d = tray.at(i);
        EXPECT_LE(d.x + d.width, 140) << "die " << i;
        (d.y + d.height <= bandTop ? drawn : leftOut)++;
    }
    // Both counts have to be above zero, or the canvas size would no longer exercise the overflow.
    EXPECT_GT(drawn, 0);
    EXPECT_GT(leftOut, 0);
    // Centring such a block would put its top above the rectangle.
    EXPECT_EQ(tray.at(0).y, 8) << "a block taller than the room starts at the top";
    // Nothing but the "..." is drawn in the caption band, where the dots reach down.
    EXPECT_TRUE(anyPixel(canvas, {8, bandTop + 1, 60, bandTop + caption / 3}, dark));
    // The caption is empty, so the dots in the first 60 pixels are the only thing the band may
    // hold.
    EXPECT_FALSE(anyPixel(canvas, {60, bandTop + 1, 140, 140}, notWhite));

    // Few enough dice fit: no dots.
    MemoryCanvas roomy(140, 140);
    // The clear() in rollInto also drops the old layout, so these two dice are placed afresh.
    rollInto(tray, "2d6");
    tray.paint(roomy.dc(), rect, "");
    EXPECT_FALSE(anyPixel(roomy, {0, bandTop + 1, 140, 140}, notWhite));
}

// The display control paints its tray while one is attached.
class DiceDisplayControl : public testing::Test {
protected:
    void SetUp() override
    {
        // Both windows are visible because a hidden window collects no update region, and the test
        // relies on GetUpdateRect.
        parent = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, appInstance(),
                               nullptr);
        control = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 180, parent, nullptr, appInstance(),
                                nullptr);
        ASSERT_NE(control, nullptr);
    }
    // Destroying the parent takes the control along if the test has not destroyed it already.
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr;
    HWND control = nullptr;
};

TEST_F(DiceDisplayControl, ACaptionRepaintsAndTheControlTakesTheDisplayAlong)
{
    DrawnDiceTray tray(16);
    tray.options.useBitmaps = false;
    rollInto(tray, "2d6");
    // Not deleted here: the display belongs to the control and goes when that is destroyed. The
    // tray stays the test's own.
    auto* display = new DiceDisplay(control, &tray);
    // Paints what is pending, so that an update region found later can only come from setCaption.
    UpdateWindow(control);
    display->setCaption("7");
    EXPECT_EQ(display->caption(), "7");
    EXPECT_TRUE(GetUpdateRect(control, nullptr, FALSE)) << "redrawn";
    UpdateWindow(control);
    EXPECT_FALSE(GetUpdateRect(control, nullptr, FALSE));
    EXPECT_TRUE(tray.laidOut()) << "painted through the tray";

    display->detach();
    EXPECT_EQ(display->tray(), nullptr);
    // Clearing resets laidOut, and painting through the tray would set it again; it staying false
    // shows that the repaint below did not reach the tray.
    tray.clear();
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    EXPECT_FALSE(tray.laidOut()) << "a detached display leaves the tray alone";
    DestroyWindow(control);   // deletes the display
}

}   // namespace
