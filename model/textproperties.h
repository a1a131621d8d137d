// The text layout of a sheet's page: font, indents, justification, columns and tab
// stops. A sheet's page information holds one; the data sheet file reads and writes its
// fields by keyword.
#pragma once
#include <windows.h>

struct TabStop {
    short position;   // in the layout's units
    short kind;       // alignment of the stop
};

struct TextProperties {
    short charStyle;         // `charstyle`
    char faceName[32];       // `facename`
    short pointSize;         // `pointsize`
    unsigned char pitch;     // `pitch`
    unsigned char charset;   // `charset`
    COLORREF textColor;      // `textcolor`
    short firstIndent;       // `firstindent`
    short lineHeight;        // `lineheight`
    short justification;     // `just`
    short columns;           // `columns`
    short columnSpacing;     // `columnSpacing`
    short defaultTab;        // `deftab`
    short tabCount;          // number of entries of `tabs`
    TabStop* tabs;           // owned array of tab stops (`tabs`)
};

// Frees the owned arrays and empties them; the record itself stays.
void freeTextProperties(TextProperties* props);
