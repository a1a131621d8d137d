/*
 * Draws rolled dice with GDI on three levels: a painter for one die, a tray that arranges its dice
 * in rows above a caption, and a subclassed control that hands its WM_PAINT to the tray. Measuring
 * comes before drawing: the layout stores a size and a position in each die, and drawing reads
 * them back. The options and the font must therefore be the same in both steps, and a change to
 * either, or to the size of the rectangle, calls for setLaidOut(false) before the next paint. Face
 * pictures are cached in the painter and go with it when the font size changes.
 */
#include "windows/tools/dicedisplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "lang/dicespec.h"
#include "services/paths.h"

namespace {

constexpr int kMargin = 8;               // around the dice and between them
constexpr int kCaptionFontHeight = 24;   // pixels
constexpr COLORREF kOutlineColour = RGB(192, 192, 192);
constexpr COLORREF kRedSuitColour = RGB(192, 0, 0);
constexpr int kCornerEllipse = 10;   // rounded squares and rectangles

// A positive height asks the font mapper for that cell height, internal leading included, so a
// line of text measures about as high as the number given.
HFONT makeFont(int height, int weight, BYTE charset, const char* face)
{
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH | (charset == SYMBOL_CHARSET ? FF_DONTCARE : FF_SWISS), face);
}

SIZE textSize(HDC dc, const std::string& text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return size;
}

RECT dieRect(const RolledDie& die) { return {die.x, die.y, die.x + die.width, die.y + die.height}; }

// Takes dx off the left and the right and dy off the top and the bottom: a width of 60 with dx 10
// becomes 40.
RECT shrunk(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }

// LineTo leaves out the end pixel itself, which does not show here because the lines end on edges
// or corners already drawn.
void line(HDC dc, POINT from, POINT to)
{
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
}

// The Symbol font's character for a suit letter and the same suit in Unicode; 0 for
// none.
char suitSymbol(char suit)
{
    switch (suit) {
    // These codes are above 0x7F and so negative where char is signed; a caller has to compare the
    // result with 0 and not test for greater than 0.
    case 'C': return (char)0xA7;
    case 'D': return (char)0xA8;
    case 'H': return (char)0xA9;
    case 'S': return (char)0xAA;
    default: return 0;
    }
}
wchar_t suitCharacter(char suit)
{
    switch (suit) {
    case 'C': return 0x2663;
    case 'D': return 0x2666;
    case 'H': return 0x2665;
    case 'S': return 0x2660;
    default: return 0;
    }
}

// Whether the font is a symbol font: without the Symbol font installed the system gives
// a text font, whose characters at the Symbol codes are no suits.
bool isSymbolFont(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // With no device context to ask, the font is taken at its word and the Symbol codes stay in
    // use.
    if (!dc)
        return true;
    HGDIOBJ old = SelectObject(dc, font);
    // This is the character set of the font the system really selected, which can differ from the
    // one that was asked for.
    bool symbol = GetTextCharset(dc) == SYMBOL_CHARSET;
    SelectObject(dc, old);
    DeleteDC(dc);
    return symbol;
}

// Selects a GDI object for the life of the scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    // Puts the earlier object back, so nested scopes undo themselves in reverse order. The object
    // must outlive the scope, since a GDI object may not be deleted while it is selected.
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}   // namespace

// ---------------------------------------------------------------------------------------
// DieFacePainter

DieFacePainter::DieFacePainter(int fontSize)
    : fontSize_(fontSize), faceFont_(makeFont(fontSize, FW_BOLD, ANSI_CHARSET, "Arial")),
      suitFont_(makeFont(fontSize, FW_NORMAL, SYMBOL_CHARSET, "Symbol")),
      symbolSuits_(!suitFont_ || isSymbolFont(suitFont_))
{
}

// Neither font may be selected in a device context by now; the drawing methods select them through
// Selected, which has put the old font back by the time they return.
DieFacePainter::~DieFacePainter()
{
    if (faceFont_)
        DeleteObject(faceFont_);
    if (suitFont_)
        DeleteObject(suitFont_);
}

std::string DieFacePainter::pictureName(const RolledDie& die)
{
    if (die.kind == dieCard)
        return formatDieValue(die.sides, die.offset, die.value, true);
    // A fudge die is a d3 with offset -2, so its values run from 1 - 2 = -1 to 3 - 2 = 1. Adding 1
    // turns them into the indexes 0 to 2 of "-0+": value -1 gives "dF~-".
    if (die.sides == 3 && die.offset == -2 && die.value >= -1 && die.value <= 1)
        return std::string("dF~") + "-0+"[die.value + 1];
    char name[64];
    // A negative offset prints its own minus sign, so only the positive form needs a sign in its
    // format: sides 6, offset -1 and value 3 give "d6-1~3".
    if (die.offset == 0)
        snprintf(name, sizeof name, "d%d~%d", die.sides, die.value);
    else if (die.offset < 0)
        snprintf(name, sizeof name, "d%d%d~%d", die.sides, die.offset, die.value);
    else
        snprintf(name, sizeof name, "d%d+%d~%d", die.sides, die.offset, die.value);
    return name;
}

// Both outcomes are stored under the name, so the disk is searched once for each face during the
// painter's life. The pointer returned stays valid as long as the painter, because entries are not
// removed and the map owns the pictures through unique_ptr.
DiePicture* DieFacePainter::findPicture(const RolledDie& die)
{
    std::string name = pictureName(die);
    auto cached = pictures_.find(name);
    if (cached != pictures_.end())
        return cached->second.get();
    std::unique_ptr<DiePicture> picture;
    std::string path;
    if (findDataFile(("dice\\" + name + ".jpg").c_str(), path)) {
        picture = std::make_unique<DiePicture>();
        if (readPictureFile(path.c_str(), &picture->picture)) {
            picture->name = name;
            picture->sides = die.sides;
            picture->offset = die.offset;
            picture->value = die.value;
        } else {
            // A file that can't be read ends up like a missing one: a null entry, and the die is
            // drawn as an outline.
            picture.reset();
        }
    }
    // The pointer is taken before the move below, which leaves picture empty.
    DiePicture* found = picture.get();
    pictures_[name] = std::move(picture);
    return found;
}

void DieFacePainter::measureDie(HDC dc, RolledDie& die, const DiceDrawOptions& options)
{
    // Sides of -1 mark a separator. The zero size stored here is what layOut recognises it by.
    if (die.sides == -1) {
        die.width = die.height = 0;
        return;
    }
    if (options.drawDice && options.useBitmaps) {
        if (DiePicture* picture = findPicture(die)) {
            die.width = getPictureWidth(&picture->picture);
            // The sign of the height is dropped because the layout adds heights up downwards.
            die.height = std::abs(getPictureHeight(&picture->picture));
            return;
        }
    }
    // The text size decides the die size. A value 20 wide and 24 high becomes 20 + 17 = 37 by 24 +
    // 21 = 45 with outlines on, and the width is then raised to 45, so a short value still gets a
    // square.
    Selected font(dc, faceFont_);
    SIZE size = textSize(dc, std::to_string(die.value));
    int cx = size.cx, cy = size.cy;
    if (options.drawDice) {
        cx += cx * 7 / 8;
        cy += cy * 7 / 8;
    }
    die.width = std::max(cx, cy);
    die.height = cy;
}

std::vector<POINT> DieFacePainter::polygonPoints(const RECT& rect, int corners)
{
    // Half the shorter side is the radius, and the centre is measured from the top left corner. In
    // a rectangle that is not square the polygon therefore lies against the left or the top.
    int r = std::min(rect.right - rect.left, rect.bottom - rect.top) / 2;
    POINT centre = {rect.left + r, rect.top + r};
    std::vector<POINT> points;
    if (corners == 3) {
        // 0.866 is about half the square root of 3, the height of an equilateral triangle with
        // side 1. In a 60 by 60 square at 0,0 the height is 52, the top corner is at 30,4 and the
        // lower ones are at 60,56 and 0,56.
        int height = (int)std::lround((rect.bottom - rect.top) * 0.866);
        points.push_back({centre.x, centre.y - height / 2});
        points.push_back({rect.right, centre.y + height / 2});
        points.push_back({rect.left, centre.y + height / 2});
        return points;
    }
    if (corners < 3)
        return points;
    // The corners on the unit circle depend on the count alone, so they are worked out once and
    // then scaled for each die.
    auto& unit = unitCorners_[corners];
    if (unit.empty()) {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < corners; i++) {
            // The quarter turn taken off puts corner 0 at the top. As y grows downwards the
            // corners then run clockwise: four corners give top, right, bottom, left.
            double angle = i * 2 * pi / corners - pi / 2;
            unit.emplace_back(std::cos(angle), std::sin(angle));
        }
    }
    for (const auto& [cosine, sine] : unit)
        points.push_back({centre.x + (LONG)std::lround(r * cosine), centre.y + (LONG)std::lround(r * sine)});
    return points;
}

// Uses the pen and brush the caller has selected. The shapes are filled as well as outlined, so a
// later shape covers what lies beneath it and the order of the calls matters.
void DieFacePainter::drawOutline(HDC dc, const RECT& rect, int sides)
{
    POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    switch (sides) {
    case 1: Ellipse(dc, rect.left, rect.top, rect.right, rect.bottom); return;
    case 4: {
        std::vector<POINT> triangle = polygonPoints(rect, 3);
        Polygon(dc, triangle.data(), 3);
        // Lines from the centre to the three corners show the edges of a four-sided die seen from
        // above.
        for (const POINT& corner : triangle)
            line(dc, centre, corner);
        return;
    }
    case 8: {
        POINT diamond[4] = {{centre.x, rect.top},
                            {rect.right, centre.y},
                            {centre.x, rect.bottom},
                            {rect.left, centre.y}};
        Polygon(dc, diamond, 4);
        line(dc, diamond[3], diamond[1]);
        line(dc, diamond[0], diamond[2]);
        return;
    }
    case 10: {
        std::vector<POINT> decagon = polygonPoints(rect, 10);
        Polygon(dc, decagon.data(), 10);
        int r = std::min(width, height) / 2;
        POINT middle = {rect.left + r, rect.top + r};
        // Every second corner gets a line, which divides the decagon into five kite-shaped faces.
        for (int i = 0; i < 10; i += 2)
            line(dc, middle, decagon[i]);
        return;
    }
    case 12: {
        std::vector<POINT> decagon = polygonPoints(rect, 10);
        // The pentagon is a sixth smaller on each side. Both polygons start at the top, and 72
        // degrees is twice 36, so pentagon corner i points the same way as decagon corner 2 * i,
        // which the lines below rely on.
        std::vector<POINT> pentagon = polygonPoints(shrunk(rect, width / 6, height / 6), 5);
        Polygon(dc, decagon.data(), 10);
        Polygon(dc, pentagon.data(), 5);
        for (int i = 0; i < 5; i++)
            line(dc, decagon[2 * i], pentagon[i]);
        return;
    }
    case 20: {
        std::vector<POINT> hexagon = polygonPoints(rect, 6);
        std::vector<POINT> triangle = polygonPoints(shrunk(rect, width / 4, height / 4), 3);
        Polygon(dc, hexagon.data(), 6);
        Polygon(dc, triangle.data(), 3);
        // Each triangle corner is joined to the hexagon corner in its own direction and to that
        // corner's two neighbours. For i = 0 these are 0, 1 and 5; for i = 2 they are 4, 5 and 3,
        // the remainder wrapping the index round.
        for (int i = 0; i < 3; i++) {
            line(dc, triangle[i], hexagon[2 * i]);
            line(dc, triangle[i], hexagon[(2 * i + 1) % 6]);
            line(dc, triangle[i], hexagon[(2 * i + 5) % 6]);
        }
        return;
    }
    // Number of sides without a shape of their own get a rounded box.
    default: RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kCornerEllipse, kCornerEllipse); return;
    }
}

void DieFacePainter::drawPips(HDC dc, const RECT& rect, int value)
{
    // Columns and rows of the three-by-three grid, by value.
    static const std::vector<std::pair<int, int>> kPips[7] = {
        {},
        {{1, 1}},
        {{0, 2}, {2, 0}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {0, 2}, {2, 0}, {2, 2}},
        {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 1}},
        {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}},
    };
    // Other values draw no pips; the test also keeps the index inside the table.
    if (value < 1 || value > 6)
        return;
    // The pip radius is an eighth of the height and the grid step a third of what is left of the
    // width. A 48 by 48 die gives a = 6 and b = 12, so the pips start at 7, 19 and 31 and the last
    // ends at 43.
    int a = (rect.bottom - rect.top) / 8;
    int b = (rect.right - rect.left - 2 * a) / 3;
    Selected brush(dc, GetStockObject(BLACK_BRUSH));
    Selected pen(dc, GetStockObject(BLACK_PEN));
    for (const auto& [column, row] : kPips[value]) {
        int x = rect.left + a + column * b + 1;
        int y = rect.top + a + row * b + 1;
        Ellipse(dc, x, y, x + 2 * a, y + 2 * a);
    }
}

void DieFacePainter::drawFace(HDC dc, const RECT& rect, const RolledDie& die)
{
    RECT box = rect;
    if (die.kind != dieCard) {
        Selected font(dc, faceFont_);
        SetTextColor(dc, RGB(0, 0, 0));
        std::string text = formatDieValue(die.sides, die.offset, die.value, false);
        DrawTextA(dc, text.c_str(), (int)text.size(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    std::string rank = formatDieValue(die.sides, die.offset, die.value, true);
    char suit = 0;
    // A trailing letter is the suit if something stands before it: "AS" splits into "A" and 'S'.
    // "J1" ends in a digit, so it has no suit and is drawn whole in black.
    if (rank.size() > 1 && std::isalpha((unsigned char)rank.back())) {
        suit = rank.back();
        rank.pop_back();
    }
    bool red = suit == 'D' || suit == 'H';
    SetTextColor(dc, red ? kRedSuitColour : RGB(0, 0, 0));
    Selected font(dc, faceFont_);
    SIZE rankSize = textSize(dc, rank);
    SIZE symbolSize = {0, 0};
    char symbol = suitSymbol(suit);
    wchar_t character = suitCharacter(suit);
    if (symbol) {
        // The font is switched by hand between measuring the rank and the suit. It has to return
        // to the face font before the rank is drawn; the Selected above restores the caller's font
        // at the end.
        SelectObject(dc, suitFont_);
        if (symbolSuits_)
            GetTextExtentPoint32A(dc, &symbol, 1, &symbolSize);
        else
            GetTextExtentPoint32W(dc, &character, 1, &symbolSize);
        SelectObject(dc, faceFont_);
    }
    // Rank and suit are centred as one piece. In a box 60 wide, a rank of 20 and a suit of 16
    // start at 12 and 32; without a suit its width is 0 and the rank is centred alone.
    int x = rect.left + (rect.right - rect.left - rankSize.cx - symbolSize.cx) / 2;
    int middle = (rect.top + rect.bottom) / 2;
    TextOutA(dc, x, middle - rankSize.cy / 2, rank.c_str(), (int)rank.size());
    if (symbol) {
        SelectObject(dc, suitFont_);
        int y = middle - symbolSize.cy / 2;
        if (symbolSuits_)
            TextOutA(dc, x + rankSize.cx, y, &symbol, 1);
        else
            TextOutW(dc, x + rankSize.cx, y, &character, 1);
        SelectObject(dc, faceFont_);
    }
}

void DieFacePainter::drawDie(HDC dc, const RolledDie& die, const DiceDrawOptions& options)
{
    if (die.sides == -1)
        return;
    RECT rect = dieRect(die);
    if (!options.drawDice) {
        drawFace(dc, rect, die);
        return;
    }
    // The same test as in measureDie, with the cached answer, so a picture is drawn into a size
    // that was taken from it.
    if (options.useBitmaps) {
        if (DiePicture* picture = findPicture(die)) {
            drawPicture(dc, &picture->picture, die.x, die.y, die.width, die.height, false, false, false);
            return;
        }
    }
    HPEN pen = CreatePen(PS_SOLID, 1, kOutlineColour);
    Selected pens(dc, pen ? (HGDIOBJ)pen : GetStockObject(BLACK_PEN));
    Selected brush(dc, GetStockObject(WHITE_BRUSH));
    if (die.kind == dieCard) {
        RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kCornerEllipse, kCornerEllipse);
        drawFace(dc, rect, die);
    } else if (die.sides == 6) {
        RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kCornerEllipse, kCornerEllipse);
        if (options.drawPips)
            drawPips(dc, rect, die.value);
        else
            drawFace(dc, rect, die);
    } else if (die.sides == 2) {
        // A d2 with offset -1 has the values 0 and 1 and is drawn round, as a coin.
        if (die.offset == -1)
            Ellipse(dc, rect.left, rect.top, rect.right, rect.bottom);
        else
            RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kCornerEllipse, kCornerEllipse);
        drawFace(dc, rect, die);
    } else {
        drawOutline(dc, rect, die.sides);
        drawFace(dc, rect, die);
    }
    // The pen must leave the device context before it can be deleted. The Selected objects put the
    // caller's pen and brush back afterwards.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (pen)
        DeleteObject(pen);
}

// ---------------------------------------------------------------------------------------
// DrawnDiceTray

DrawnDiceTray::DrawnDiceTray(int fontSize)
    : painter_(std::make_unique<DieFacePainter>(fontSize)),
      captionFont_(makeFont(kCaptionFontHeight, FW_BOLD, ANSI_CHARSET, "Arial"))
{
}

DrawnDiceTray::~DrawnDiceTray()
{
    if (captionFont_)
        DeleteObject(captionFont_);
}

// The picture cache goes with the old painter, so pictures are looked up again on next use, and
// pointers from findPicture no longer hold.
void DrawnDiceTray::setFontSize(int fontSize) { painter_ = std::make_unique<DieFacePainter>(fontSize); }

// Works in two passes: the first fills rows from the top left corner and notes how far they reach,
// the second moves all dice by the same amount to centre the block.
void DrawnDiceTray::layOut(HDC dc, const RECT& rect, int captionTop)
{
    const int left = rect.left + kMargin, top = rect.top + kMargin;
    int x = left, y = top, rowTop = top, rowHeight = 0;
    int right = left, bottom = top;
    bool rowHasDice = false;
    for (size_t i = 0; i < size(); i++) {
        RolledDie& die = at(i);
        painter_->measureDie(dc, die, options);
        bool separator = die.width == 0 || die.height == 0;
        // A die too wide for an empty row stays in it rather than starting another.
        if (separator || (rowHasDice && x + die.width > rect.right)) {
            x = kMargin;
            // The next row starts below the highest die of this one. After a row at 8 that is 40
            // high it starts at 56; a second separator straight after finds an empty row and adds
            // only the margin, giving 64.
            y = rowTop + rowHeight + kMargin;
            rowTop = y;
            rowHeight = 0;
            rowHasDice = false;
        }
        die.x = x;
        die.y = y;
        // A separator has been given a place, but it counts neither for the row nor for the extent
        // of the block.
        if (separator)
            continue;
        rowHasDice = true;
        rowHeight = std::max(rowHeight, die.height);
        right = std::max(right, x + die.width);
        bottom = std::max(bottom, y + die.height);
        if (die.width > 0)
            x += die.width + kMargin;
    }
    // The block is centred across the rectangle and in the room above the caption.
    int blockWidth = right - left, blockHeight = bottom - top;
    int newLeft = rect.left + (rect.right - rect.left - blockWidth) / 2;
    int room = captionTop - rect.top;
    // A block higher than the room starts at the top margin, so its first rows are seen and paint
    // leaves out the ones that do not fit.
    int newTop = blockHeight > room ? kMargin : rect.top + (room - blockHeight) / 2;
    int dx = newLeft - left, dy = newTop - top;
    for (size_t i = 0; i < size(); i++) {
        at(i).x += dx;
        at(i).y += dy;
    }
    setLaidOut(true);
}

void DrawnDiceTray::paint(HDC dc, const RECT& rect, const char* caption)
{
    const std::string text = caption ? caption : "";
    // Everything selected or set below is undone by the RestoreDC at the end, which is why the
    // caption font is not put back by hand.
    int saved = SaveDC(dc);
    FillRect(dc, &rect, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Faces are drawn over their outlines, which must show through.
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, captionFont_);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    // An empty caption keeps the height of one line, so the band does not move when a caption
    // comes or goes and the layout stays usable.
    int captionHeight = text.empty() ? (int)metrics.tmHeight : (int)textSize(dc, text).cy;
    RECT band = {rect.left, rect.bottom - captionHeight, rect.right, rect.bottom};

    if (!laidOut())
        layOut(dc, rect, band.top);
    int leftOut = 0;
    for (size_t i = 0; i < size(); i++) {
        const RolledDie& die = at(i);
        if (die.sides == -1)
            continue;
        // The whole die must end above the band; one that would overlap the caption is counted
        // instead of drawn.
        if (die.y + die.height <= band.top)
            painter_->drawDie(dc, die, options);
        else
            leftOut++;
    }

    SetTextColor(dc, RGB(0, 0, 0));
    SelectObject(dc, captionFont_);
    if (leftOut > 0) {
        // The bottom reaches a third of the caption height into the band, 8 pixels for 24, which
        // brings the dots closer to the caption.
        RECT more = {rect.left + kMargin, rect.top, rect.right, band.top + captionHeight / 3};
        DrawTextA(dc, "...", 3, &more, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    }
    DrawTextA(dc, text.c_str(), (int)text.size(), &band,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------------------
// DiceDisplay

DiceDisplay::DiceDisplay(HWND control, DrawnDiceTray* tray) : WindowSubclass(control), tray_(tray) {}

void DiceDisplay::setCaption(const std::string& caption)
{
    caption_ = caption;
    InvalidateRect(window(), nullptr, TRUE);
}

LRESULT DiceDisplay::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // With no update region, or once the tray is detached, the message goes on to the control's
    // own procedure.
    if (msg == WM_PAINT && tray_ && GetUpdateRect(window, nullptr, FALSE)) {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        // The control's own painting is skipped, as it would draw over the dice.
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        tray_->paint(dc, client, caption_.c_str());
        EndPaint(window, &ps);
        return 0;
    }
    return callPrevious(window, msg, wParam, lParam);
}
