// The text layout engine: lays out plain text (lines ending in CR LF or CR) inside a
// rectangle of a device context under a TextProperties record, breaking lines at blanks,
// honouring tab stops, alignment, indents, line height, columns and orientation, and
// reacting to the formatting-command lines ("@bold", "@need 3ln", "@nextlink"...) that
// filters write. It draws, or only measures with the very same breaks, so that a page
// reached by measuring the pages before it matches the page printed, previewed or
// drawn into a metafile on a device of the same metrics.
#pragma once
#include <windows.h>

#include <vector>

#include "model/textproperties.h"

// Lays out `text` from its start in `rect` (device units) of `dc`, drawing when `draw`.
//
// `running` carries the properties in force from one call to the next: with
// `continueRun` it is used as it stands (filled from `base` first when its fontSize is
// 0); without, it is overwritten with a copy of `base`. Null works on a private copy.
// `firstLineContinues`: the first line continues a paragraph (left indent, not first
// indent). `pos`, when given, starts every column at its y and receives the final x
// and y. `noZoom` makes fonts without the text zoom.
//
// Returns the first character not laid out: the text's NUL when everything fitted, the
// start of the first line that did not fit when the last column filled up, or the
// character after a nextlink command line. Null when nothing could be laid out: no line
// length, an orientation other than 0, 900, 1800 or 2700, columns that leave no width
// ("Zero column width" is shown) or a failed copy of the record.
//
// For 90 and 270 degrees the lines run along the rectangle's height and are stacked
// across its width, so the depth available is the rectangle's width.
const char* drawFormattedText(HDC dc, bool continueRun, const char* text, const TextProperties* base,
                              bool firstLineContinues, bool draw, const RECT& rect, POINT* pos, TextProperties* running,
                              bool noZoom);

// The height (tmHeight) of the record's font on the device, in the very font layouts
// use; 0 when it cannot be made.
int layoutFontHeight(HDC dc, const TextProperties* props, bool zoomAllowed);

// While one lives, layouts on its device context leave the last font they selected in
// it for the next layout rather than selecting the device's own back, and ask each
// font's metrics of the device once: a page of text boxes in one font then selects it
// once. Its end selects the device's own font back. One lives at a time (another made
// meanwhile does nothing). While it lives the device's mapping stays as it is, and any
// other drawing that selects a font in it selects back the one it found.
class LayoutFontScope {
public:
    explicit LayoutFontScope(HDC dc);
    ~LayoutFontScope();
    LayoutFontScope(const LayoutFontScope&) = delete;
    LayoutFontScope& operator=(const LayoutFontScope&) = delete;

private:
    bool active_ = false;
};

// Whether the next call for the text after `result` continues a paragraph: the
// character before it is not a LF.
bool continuesParagraph(const char* text, const char* result);

// Draws the bitmap with its top-left corner at (x, y), leaving every pixel of the colour
// `transparent` as it was on the device.
void drawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent);

// One text laid out page after page in one rectangle of devices of the same metrics.
// The start of each page, with the running properties in force there, is kept once
// measured, so reaching page N costs one page of layout, not N.
class TextPages {
public:
    // The text (NUL-terminated) must outlive this record; `base` is copied.
    TextPages(const char* text, const TextProperties* base, const RECT& rect, bool noZoom);
    ~TextPages();
    TextPages(const TextPages&) = delete;
    TextPages& operator=(const TextPages&) = delete;

    // The number of pages, measuring the text to its end once; an empty text is one
    // page. A layout that fails ends the count at the pages laid out (at least one).
    int count(HDC dc);
    // Lays out page `page` (from 1), drawing when `draw`. False when the text has fewer
    // pages or the layout failed.
    bool layoutPage(HDC dc, int page, bool draw);
    // Whether the text has page `page`, measuring the pages before it when needed.
    bool reachPage(HDC dc, int page) { return page >= 1 && reach(dc, page); }
    // Pages whose start is known so far.
    int knownPages() const { return (int)starts_.size(); }

private:
    struct PageStart {
        const char* text;
        TextProperties running;   // owned arrays
        bool continues;
    };
    // Measures pages until page `page` starts or the text ends; false when it ends first.
    bool reach(HDC dc, int page);
    // Lays out page `index` (from 0) from its recorded start and records the next.
    const char* runPage(HDC dc, size_t index, bool draw);

    const char* text_;
    TextProperties base_{};
    RECT rect_;
    bool noZoom_;
    bool complete_ = false;   // the last page is known
    std::vector<PageStart> starts_;
};
