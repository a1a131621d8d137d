// Print templates in memory: a template (PrintTemplate) is a list of pages
// (TemplatePage), each an ordered list of drawn and text objects (TemplateObject) with
// their line and fill style (DrawStyle). The file format is model/printtemplatefile.h;
// drawing and the printable copy made for one sheet live in the windows layer.
//
// Stored lengths are twips (1/1440 inch). Every object also carries its rectangle in
// device pixels for the resolution the template records (pixelsPerInchX/Y); those
// pixel fields are derived and recomputed by boundsToPixels.
//
// Ownership: a template owns its pages, a page its objects, an object its strings,
// arrays, metafile and pictures. A printable copy (kind 13 objects and its held texts)
// shares the template's other objects and frees only what it made itself.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/textproperties.h"
#include "services/picture.h"

// DrawStyle::flags bits; the cell counts sit in bits 3-10 and 11-18.
enum : DWORD {
    STYLE_FRAMED = 1u << 0,
    STYLE_FILLED = 1u << 1,
    STYLE_RULED = 1u << 2,
};
constexpr int kStyleHorizontalCellsShift = 3;
constexpr int kStyleVerticalCellsShift = 11;

struct DrawStyle {
    DWORD flags;
    short penPixels;   // derived: penWidth x pixelsPerInchX / 1440
    short penWidth;    // twips; 0 is a hairline
    COLORREF lineColor;
    COLORREF fillColor;
};
// Cells across and down (0 and 1 both mean none).
inline int horizontalCells(const DrawStyle& s) { return (int)((s.flags >> kStyleHorizontalCellsShift) & 0xFF); }
inline int verticalCells(const DrawStyle& s) { return (int)((s.flags >> kStyleVerticalCellsShift) & 0xFF); }
void setHorizontalCells(DrawStyle* s, int cells);
void setVerticalCells(DrawStyle* s, int cells);

// Object kinds; the numbers are stored in files.
enum : short {
    TOBJ_RECTANGLE = 1,
    TOBJ_ELLIPSE = 2,
    TOBJ_LINE = 3,
    TOBJ_HLINE = 4,
    TOBJ_VLINE = 5,
    TOBJ_TEXTBOX = 6,    // filter source filled from the sheet when printing
    TOBJ_TEXT = 7,       // fixed text
    TOBJ_RESERVED = 8,   // never made; read and written with its common fields only
    TOBJ_METAFILE = 9,
    TOBJ_BITMAP = 10,   // a picture held in the template
    TOBJ_PICTURE_REF = 11,
    TOBJ_ROUNDRECT = 12,
    TOBJ_LAIDOUT = 13,   // a text box filled for one sheet; only in printable copies
    TOBJ_POLYGON = 14,
};
inline bool isTextKind(int kind) { return kind == TOBJ_TEXTBOX || kind == TOBJ_TEXT || kind == TOBJ_LAIDOUT; }
// Kinds a file may hold (13 never is).
inline bool isStoredKind(int kind) { return kind >= 1 && kind <= 14 && kind != TOBJ_LAIDOUT; }

// Picture reference kinds.
enum : int {
    REF_SHEET_PICTURE = 0,   // "dialog:item" of a picture field
    REF_FILE = 1,
    REF_EXPRESSION = 2,
    REF_FIELD_NAME = 3,   // "dialog:item" of an edit field holding a file name
};

// TemplateObject::state bits.
enum : DWORD {
    OBJECT_SELECTED = 1u << 0,
    OBJECT_OWNS_RULER = 1u << 1,
};
// TemplateObject::textFlags bits; only TEXT_CONTINUATION_BOX is stored.
enum : DWORD {
    TEXT_OVERFLOWED = 1u << 0,
    TEXT_CONTINUED = 1u << 1,
    TEXT_MID_PARAGRAPH = 1u << 2,
    TEXT_CONTINUATION_BOX = 1u << 3,
};

// Gaps a text object leaves open in its ruled lines, kept sorted by start (twips from
// each text column's left edge).
struct LineGap {
    int length;
    int start;
};
struct LineGapList {
    std::vector<LineGap> gaps;
    // Inserts before the first gap whose start is not smaller; the index.
    int insertGap(int start, int length);
    // The first gap with start <= position <= start + length, or -1.
    int findGapAt(int position) const;
    // 1 with the gap's ends, 0 for an index outside the list.
    int gapBounds(int index, int* start, int* end) const;
    void removeGap(int index);
    int count() const { return (int)gaps.size(); }
};

struct TemplateObject {
    DWORD state = 0;
    short kind = 0;
    RECT extent{};      // pixelRect grown for painting and the first hit test
    RECT pixelRect{};   // twipsRect at the template's resolution
    RECT twipsRect{};   // lines keep their end points in the order drawn
    DrawStyle style{};
    TextProperties textProps{};     // text kinds
    TextProperties layoutProps{};   // text kinds: where layout stopped
    std::string text;               // kinds 6 and 7; `hasText` tells an empty one from none
    bool hasText = false;
    const char* layoutText = nullptr;   // kind 13: into a held filter result
    const char* remainder = nullptr;    // kind 13: the first character that did not fit
    DWORD textFlags = 0;
    std::string continuationTag;       // empty: none
    LineGapList* lineGaps = nullptr;   // owned; null when the object never had a gap
    int id = 0, nextId = 0, prevId = 0;
    // Metafile picture.
    int mapMode = 0, extentX = 0, extentY = 0;
    HMETAFILE metafile = nullptr;
    int metafileSize = 0;
    // Bitmap file.
    PictureData picture{};
    // Picture reference.
    int refKind = 0;
    std::string reference;
    PictureData cachedPicture{};
    std::string defaultFile;
    // Round rectangle, twips.
    short cornerWidth = 0, cornerHeight = 0;
    // Polygon.
    short sides = 0, rotation = 0;
    std::vector<POINT> points;   // derived from pixelRect; empty until computed
};

enum : int {
    PAGE_NORMAL = 0,
    PAGE_CONTINUATION = 1,
    PAGE_OPTIONAL = 2,
    PAGE_BACKGROUND = 3,
};
constexpr int kPageStartCapacity = 100;
constexpr int kMaxPageObjects = 1000;

struct MacroInput;
struct PrintTemplate;
struct TemplatePage {
    PrintTemplate* owner = nullptr;
    int kind = PAGE_NORMAL;
    std::string condition;    // empty: none
    std::string background;   // the page drawn under this one; empty: none
    int capacity = kPageStartCapacity;
    int selectedCount = 0;
    std::string name;
    std::vector<TemplateObject*> objects;   // drawing order; owned by a template
    int count() const { return (int)objects.size(); }
};

// PrintTemplate::flags bits; only the inhibit and landscape bits are stored.
enum : DWORD {
    TEMPLATE_MODIFIED = 1u << 0,
    TEMPLATE_UNTITLED = 1u << 1,
    TEMPLATE_INHIBIT_DETAILS = 1u << 5,
    TEMPLATE_LANDSCAPE = 1u << 6,
    TEMPLATE_PRINTING_FROM_EDITOR = 1u << 7,
};

struct PrintTemplate {
    DWORD flags = 0;
    std::vector<HGLOBAL> heldTexts;   // printable copy: locked filter results
    char title[260] = "";
    unsigned level = 0;   // 0 to 65535
    char path[260] = "";
    char gameSystem[24] = "";
    char sheetType[24] = "";
    HWND rulerWindow = nullptr;
    TextProperties defaultTextProps{};
    DrawStyle defaultStyle{};
    int newTabKind = 0;
    COLORREF customColors[16];
    POINT scroll{};   // the view origin in device pixels
    int pixelsPerInchX = 0, pixelsPerInchY = 0;
    int pageCapacity = 0;
    int currentPageIndex = 0;
    std::vector<TemplatePage*> pages;   // owned
    TemplatePage* currentPage = nullptr;
    std::string description;   // empty: none
    std::string includeFile;   // empty: none
    // The macro preprocessor state text boxes expand through (with the include file's
    // macros); owned, made on first use.
    MacroInput* macroInput = nullptr;
    int lastObjectId = 0;
    int formWidth = 0, formHeight = 0;   // twips; used when both are positive
    int promptForMargins = 0;
    // The printable copy last made of this template for a print or preview run; owned,
    // freed with the template or by the next layout.
    PrintTemplate* expanded = nullptr;
    // In a printable copy: the template it was made from.
    PrintTemplate* source = nullptr;

    PrintTemplate();
    int pageCount() const { return (int)pages.size(); }
};

// A new template with no pages (the reader and the editor add the first).
PrintTemplate* newPrintTemplate();

// A zeroed object of the kind; text kinds take lastObjectId + 1 as their id (and it
// becomes the template's lastObjectId); a polygon gets 6 sides; a round rectangle 144
// twips corners. Null after "Insufficient memory.".
TemplateObject* newTemplateObject(PrintTemplate* tmpl, int kind);
// Frees what the object owns, then the object. With a template, a text object owning
// the ruler destroys it and clears the template's rulerWindow; without one the ruler
// is left alone.
void freeTemplateObject(PrintTemplate* tmpl, TemplateObject* object);
// A new empty page owned by the template (not yet in its list), room for 100 objects.
TemplatePage* newTemplatePage(PrintTemplate* tmpl);
void freeTemplatePage(PrintTemplate* tmpl, TemplatePage* page);
// Frees the template with its pages and its printable copy.
void freePrintTemplate(PrintTemplate* tmpl);

// A printable copy: the output pages with their laid-out text objects (kind 13) and the
// held filter results go; the shared objects of the template stay. clearPrintPages
// leaves an empty copy; freePrintPages gives the copy's macro preprocessor state back
// to its template (so that the include file's macros serve the next layout) and frees
// the record.
void clearPrintPages(PrintTemplate* copy);
void freePrintPages(PrintTemplate* copy);

// Room for `wanted` objects on the current page: capacity max(wanted, count) + 25, at
// most 1000. 0 (page unchanged) when more than 1000 are wanted.
int growPageObjects(PrintTemplate* tmpl, int wanted);
// Room for `count` pages: (max(count, pages) x 3 / 2) slots when short of them.
bool growPageArray(PrintTemplate* tmpl, int count);
// Makes the page at `index` current.
void setCurrentPage(PrintTemplate* tmpl, int index);

// The first page of that name (without regard to case), or null (also for no name).
TemplatePage* findTemplatePage(PrintTemplate* tmpl, const char* name);

// Twips from pixels at the template's resolution, and back (pen width included);
// boundsToPixels also recomputes the extent and a polygon's points.
void boundsToTwips(PrintTemplate* tmpl, TemplateObject* object);
void boundsToPixels(PrintTemplate* tmpl, TemplateObject* object);
// The object's painted extent from its pixel rectangle and pen.
void computeExtent(TemplateObject* object);

// Polygon vertices for the rectangle: `sides` points, the first at the top centre for
// odd counts and 3 to 5 sides, a flat top edge for even counts from 6.
void setPolygonPoints(POINT* points, int sides, int rotation, const RECT& rect);
std::vector<POINT> newPolygonPoints(int sides, int rotation, const RECT& rect);
