// Drawing the dice of the last roll: a painter of single dice (a picture of the face when
// a data file has one, else an outline in the die's shape with its value, pips on
// six-sided dice and suit symbols on cards), a tray that lays its dice out in rows and
// paints them above a caption, and the display control of the die roller that shows one.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lang/dicetray.h"
#include "services/controls.h"
#include "services/picture.h"

// The die roller's drawing options.
struct DiceDrawOptions {
    bool drawDice = true;     // outlines in the die's shape; off: the values only
    bool drawPips = true;     // six-sided dice show pips instead of their value
    bool useBitmaps = true;   // pictures of die faces ("dice\NAME.jpg") when present
};

// The picture of one die face, read from its data file.
struct DiePicture {
    std::string name;   // the picture name (DieFacePainter::pictureName)
    int sides = 0;
    int offset = 0;
    int value = 0;
    PictureData picture = {};

    DiePicture() = default;
    ~DiePicture() { freePicture(&picture); }
    DiePicture(const DiePicture&) = delete;
    DiePicture& operator=(const DiePicture&) = delete;
};

// Measures and draws single dice in its face and suit fonts. Pictures are looked up once
// per name: a name whose file was missing or unreadable is remembered as having none.
class DieFacePainter {
public:
    // The fonts are as many pixels high as the size.
    explicit DieFacePainter(int fontSize);
    ~DieFacePainter();
    DieFacePainter(const DieFacePainter&) = delete;
    DieFacePainter& operator=(const DieFacePainter&) = delete;

    // Stores the die's width and height: 0 by 0 for a separator, a picture's own size,
    // else the size of its value in the face font (enlarged by seven eighths when
    // outlines are drawn; as wide as it is high at the least).
    void measureDie(HDC dc, RolledDie& die, const DiceDrawOptions& options);
    // Draws the die at its position and measured size; separators draw nothing.
    void drawDie(HDC dc, const RolledDie& die, const DiceDrawOptions& options);

    // The name of the die's face picture: a card's text (AS, J1), "dF~-", "dF~0" or
    // "dF~+" for a fudge die, else "d%d~%d" (sides, value), "d%d%d~%d" with a negative
    // offset and "d%d+%d~%d" with a positive one.
    static std::string pictureName(const RolledDie& die);
    // The die's picture from the cache, looked up on first use; null when it has none.
    DiePicture* findPicture(const RolledDie& die);
    // Whether the name has been looked up (with or without a picture found).
    bool pictureLookedUp(const std::string& name) const { return pictures_.count(name) != 0; }

    // The corners of a regular polygon in the rectangle, the first at the top; three
    // corners give the triangle standing on the rectangle's bottom.
    std::vector<POINT> polygonPoints(const RECT& rect, int corners);

    int fontSize() const { return fontSize_; }

private:
    void drawOutline(HDC dc, const RECT& rect, int sides);
    void drawPips(HDC dc, const RECT& rect, int value);
    void drawFace(HDC dc, const RECT& rect, const RolledDie& die);

    int fontSize_;
    HFONT faceFont_;
    HFONT suitFont_;
    bool symbolSuits_;   // the suit font is a symbol font; else suits are drawn in Unicode
    std::map<std::string, std::unique_ptr<DiePicture>> pictures_;         // null: no picture
    std::map<int, std::vector<std::pair<double, double>>> unitCorners_;   // cos, sin by corner count
};

// A tray of dice that paints itself: its dice in rows with the caption below them.
class DrawnDiceTray : public DiceTray {
public:
    explicit DrawnDiceTray(int fontSize);
    ~DrawnDiceTray() override;

    // Fills the rectangle white and draws the caption centred in a band along its bottom
    // (cut with an ellipsis) and the dice centred above it, laying them out first when
    // they are not: rows from the top left, 8 pixels apart, a separator or a die that
    // would pass the right edge starting a row. Dice that do not end above the caption
    // are left out and "..." is drawn above the caption.
    void paint(HDC dc, const RECT& rect, const char* caption);
    // A new face painter of that size (the caller lays the tray out again).
    void setFontSize(int fontSize);

    DieFacePainter& painter() { return *painter_; }
    DiceDrawOptions options;   // set by the die roller

private:
    void layOut(HDC dc, const RECT& rect, int captionTop);

    std::unique_ptr<DieFacePainter> painter_;
    HFONT captionFont_;
};

// The die roller's display control: paints its tray with the caption while a tray is
// attached; otherwise the control paints itself. The object is made with new and
// deleted with the control (see WindowSubclass).
class DiceDisplay : public WindowSubclass {
public:
    DiceDisplay(HWND control, DrawnDiceTray* tray);

    // Shows the text under the dice; the control is redrawn, its background erased.
    void setCaption(const std::string& caption);
    const std::string& caption() const { return caption_; }
    // Stops painting the tray, which the owner is about to delete.
    void detach() { tray_ = nullptr; }
    DrawnDiceTray* tray() const { return tray_; }

    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    DrawnDiceTray* tray_;
    std::string caption_;
};
