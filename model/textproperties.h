// The style of a block of laid-out text (TextProperties) and the page setup block that
// wraps one with the page margins (PageInfo). A sheet's page information, a filter's page
// setup and the text-file windows each hold a PageInfo; the data sheet file reads and
// writes its fields by keyword, filters by formatting command.
//
// Lengths are twips (1/1440 inch) in 16-bit fields unless noted. A TextProperties is a
// plain record copied by value that owns its two arrays (malloc): copy it with
// copyTextProperties and release it with freeTextProperties.
#pragma once
#include <windows.h>

struct TabStop {
    short position;   // twips from the column's left edge; negative: left of its right edge
    short kind;       // 0 left, 1 right, 2 centred, 3 decimal
};

struct VerticalLine {
    short thickness;   // twips
    short position;    // as TabStop::position
};

// TextProperties::style bits.
enum : short {
    TEXT_BOLD = 1,
    TEXT_ITALIC = 2,
    TEXT_UNDERLINE = 4,
    TEXT_STRIKEOUT = 8,
};

// TextProperties::flags bits.
enum : DWORD {
    TEXT_WRAP_TABS = 1u << 0,
    TEXT_ZOOMABLE = 1u << 1,
};

struct TextProperties {
    short style;                    // TEXT_BOLD ... (`charstyle`)
    char faceName[32];              // `facename`
    short fontSize;                 // twips (20 per point); 0 = an empty record (`pointsize`)
    unsigned char pitchAndFamily;   // `pitch`
    unsigned char charSet;          // `charset`
    COLORREF textColor;             // `textcolor`
    short firstIndent;              // first line of a paragraph (`firstindent`)
    short leftIndent;               // the other lines
    short lineHeight;               // 0 or less: the height of the base font (`lineheight`)
    short alignment;                // 0 left, 1 right, 2 centred, 3 justified (`just`)
    DWORD flags;                    // TEXT_WRAP_TABS, TEXT_ZOOMABLE
    short columns;                  // 0 and 1 both mean one column
    short columnSpacing;            // `columnSpacing`
    short defaultTab;               // 0 means 720 (`deftab`)
    short tabCount;                 // entries of `tabs`
    short orientation;              // tenths of a degree counter-clockwise: 0, 900, 1800, 2700
    TabStop* tabs;                  // owned; null when there are none (`tabs`)
    int vlineCount;                 // entries of `vlines`
    VerticalLine* vlines;           // owned; null when there are none
    short hlineThickness;
    short hlineLength;   // 0 = the full column; with kind 0 negative = starts that far right
    short hlineKind;     // placement 0 to 3
    COLORREF backgroundColor;
    short backgroundOn;
    short need;         // room below the current line a block needs: twips, or lines when negative
    short spaceAbove;   // twips, or lines when negative
    int boxOn;
    int boxThickness;
    int boxInset;
};

// The page setup block. The margins stand in the order left, right, top, bottom.
struct PageInfo {
    short leftMargin, rightMargin, topMargin, bottomMargin;   // `lm` `rm` `tm` `bm`
    short tabWidth;                                           // `tabwidth`
    TextProperties text;                                      // base properties of the page's text
    int showFooters;                                          // text-file page setup only
};

// Frees `tabs` and `vlines` and sets both to null and both counts to 0, so a freed record
// is an empty one that can be copied or refilled. Null does nothing.
void freeTextProperties(TextProperties* props);

// Frees the target's arrays, copies the whole record and gives the target its own copy of
// the source's tab stops and vertical lines. False after "Insufficient memory.": the
// target then has neither array (and counts of 0) but every other field of the source.
bool copyTextProperties(TextProperties* target, const TextProperties* source);
