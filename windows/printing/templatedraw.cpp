/*
 * Draws the objects of a print template on a device: shapes, lines, metafiles, pictures and boxes
 * with text. drawObject chooses by kind and works from the object's pixel rectangle and pen width,
 * which must be set beforehand. A box is painted from back to front: fill and frame, cell lines,
 * ruled lines, then its text, which for a text box with a sheet first goes through the template's
 * macros and the filter. Pens and brushes come from one small shared cache. While a
 * TemplateDrawScope lives on the same device they also stay selected between objects; otherwise
 * each drawing selects the previous ones back.
 */
#include "windows/printing/templatedraw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/macroinput.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "model/skinpicture.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/sheetlookup.h"
#include "windows/printing/textlayout.h"

namespace {

// The most characters expandTextMacros lets a text grow to; one more ends the expansion as a
// failure.
constexpr size_t kMaxExpandedText = 65000;
constexpr int kPictureKind = 84;
constexpr int kDispBitmapKind = 157;
constexpr int kEditTextKind = 31;

struct StringSource {
    const char* text;
};
// Bytes are returned unsigned, so characters from 128 up are not negative and cannot be taken for
// the end. At the end the pointer stays put, so further calls keep giving -1.
int readStringChar(void* context)
{
    auto* source = static_cast<StringSource*>(context);
    if (!*source->text)
        return -1;
    return (unsigned char)*source->text++;
}

// The living TemplateDrawScope's device, its own pen and brush, and the pen and brush
// a drawing left selected in it (null while the device's own is).
struct ToolScope {
    HDC dc = nullptr;
    HGDIOBJ originalPen = nullptr, originalBrush = nullptr;
    HGDIOBJ pen = nullptr, brush = nullptr;
};
ToolScope toolState;
ToolScope* toolScope = nullptr;   // &toolState while a scope lives

// Tells find which tools the scope still has selected and which must therefore not be deleted. The
// test for null matters: an empty cache entry would otherwise match a scope that has no pen or
// brush selected, and would never be filled.
bool keptTool(HGDIOBJ tool) { return toolScope && tool && (toolScope->pen == tool || toolScope->brush == tool); }

// Pens and brushes kept from one object to the next: a page's objects mostly share a
// few, and making and dropping one per object costs about as much as drawing it.
// Every drawing selects the device's own back before it returns, or leaves it to the
// scope, whose selected ones are never dropped, so one dropped here is never still
// selected.
class DrawTools {
public:
    DrawTools() = default;
    DrawTools(const DrawTools&) = delete;
    DrawTools& operator=(const DrawTools&) = delete;
    ~DrawTools()
    {
        for (Entry& e : pens_)
            if (e.object)
                DeleteObject(e.object);
        for (Entry& e : brushes_)
            if (e.object)
                DeleteObject(e.object);
    }
    // Solid pens and brushes; null when one cannot be made.
    HPEN pen(int width, COLORREF color)
    {
        return (HPEN)find(pens_, width, color, [&] { return (HGDIOBJ)CreatePen(PS_SOLID, width, color); });
    }
    HBRUSH brush(COLORREF color)
    {
        return (HBRUSH)find(brushes_, 0, color, [&] { return (HGDIOBJ)CreateSolidBrush(color); });
    }

private:
    struct Entry {
        int width;
        COLORREF color;
        HGDIOBJ object;
        unsigned used;
    };
    // Gives the cached tool of this width and colour, or makes one in place of the entry unused
    // for longest. Empty entries have a use count of 0 and so are filled first. The scope holds at
    // most one pen and one brush, so of the four entries at most one is passed over and `oldest`
    // is always set.
    template <class Make>
    HGDIOBJ find(Entry (&entries)[4], int width, COLORREF color, Make make)
    {
        Entry* oldest = nullptr;
        for (Entry& e : entries) {
            if (e.object && e.width == width && e.color == color) {
                e.used = ++clock_;
                return e.object;
            }
            if (keptTool(e.object))
                continue;
            if (!oldest || e.used < oldest->used)
                oldest = &e;
        }
        // The new tool is made before the old one is dropped, so a failure leaves the cache as it
        // was.
        HGDIOBJ made = make();
        if (!made)
            return nullptr;
        if (oldest->object)
            DeleteObject(oldest->object);
        *oldest = {width, color, made, ++clock_};
        return made;
    }
    Entry pens_[4]{};
    Entry brushes_[4]{};
    unsigned clock_ = 0;
};
DrawTools drawTools;

// Selects a pen (`isPen`) or brush and returns what to select back after the drawing:
// within a scope nothing, and one already selected is not selected again.
HGDIOBJ selectTool(HDC dc, HGDIOBJ tool, bool isPen)
{
    // Without a scope on this very device the caller gets the former tool and must hand it to
    // restoreTool.
    if (!toolScope || toolScope->dc != dc)
        return SelectObject(dc, tool);
    HGDIOBJ& current = isPen ? toolScope->pen : toolScope->brush;
    HGDIOBJ& original = isPen ? toolScope->originalPen : toolScope->originalBrush;
    // The device's own tool is recorded as null, the state in which the scope has nothing to
    // select back at its end.
    if (tool == original)
        tool = nullptr;
    if (tool != current) {
        // The first change away from the device's own tool yields that tool, and it is kept as the
        // original; later changes yield one of ours and must not overwrite it. If the selection
        // fails, the record stays as it was and still matches the device.
        HGDIOBJ old = SelectObject(dc, tool ? tool : original);
        if (old) {
            if (!current)
                original = old;
            current = tool;
        }
    }
    return nullptr;
}

void restoreTool(HDC dc, HGDIOBJ old)
{
    if (old)
        SelectObject(dc, old);
}

// The pen and brush of one drawing, the device's own selected back after it.
struct PenAndBrush {
    HDC dc;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
    // A pen or brush that is not wanted, or could not be made, is replaced by the empty stock one.
    // Otherwise the shape would be painted with whatever the device happened to have selected.
    PenAndBrush(HDC d, const DrawStyle& style, bool wantPen, bool wantBrush) : dc(d)
    {
        if (wantBrush && (style.flags & STYLE_FILLED))
            brush = drawTools.brush(style.fillColor);
        if (wantPen)
            pen = drawTools.pen(style.penPixels, style.lineColor);
        oldBrush = selectTool(dc, brush ? (HGDIOBJ)brush : GetStockObject(NULL_BRUSH), false);
        oldPen = selectTool(dc, pen ? (HGDIOBJ)pen : GetStockObject(NULL_PEN), true);
    }
    // With neither a pen nor a brush the shape would leave no mark, so callers skip drawing it.
    bool any() const { return pen || brush; }
    ~PenAndBrush()
    {
        // Within a scope both old tools are null and nothing is selected back here; the scope does
        // it at its end.
        restoreTool(dc, oldPen);
        restoreTool(dc, oldBrush);
    }
};

RECT normalised(const RECT& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

void drawLine(HDC dc, const TemplateObject* o)
{
    HPEN pen = drawTools.pen(o->style.penPixels, o->style.lineColor);
    HGDIOBJ old = selectTool(dc, pen ? (HGDIOBJ)pen : GetStockObject(BLACK_PEN), true);
    MoveToEx(dc, o->pixelRect.left, o->pixelRect.top, nullptr);
    LineTo(dc, o->pixelRect.right, o->pixelRect.bottom);
    restoreTool(dc, old);
}

void drawThickLine(HDC dc, const TemplateObject* o)
{
    RECT r = normalised(o->pixelRect);
    // The line is filled as a bar centred on the object's left or top edge and lengthened by half
    // a pen at both ends. With a 5 pixel pen h is 2, so a horizontal line at y 100 from x 10 to 50
    // fills rows 98 to 102 and x 8 up to 52.
    int pen = o->style.penPixels, h = pen / 2;
    RECT fill = o->kind == TOBJ_HLINE ? RECT{r.left - h, r.top - h, r.right + h, r.top - h + pen}
                                      : RECT{r.left - h, r.top - h, r.left - h + pen, r.bottom + h};
    if (HBRUSH brush = drawTools.brush(o->style.lineColor))
        FillRect(dc, &fill, brush);
}

void drawMetafile(PrintTemplate* tmpl, HDC dc, const TemplateObject* o)
{
    if (!o->metafile)
        return;
    // Where the rectangle lies on the device under the caller's mapping.
    POINT origin{o->pixelRect.left, o->pixelRect.top};
    // This has to come before the mapping mode changes, as the rectangle is in the caller's units.
    LPtoDP(dc, &origin, 1);
    int saved = SaveDC(dc);
    SetMapMode(dc, o->mapMode ? o->mapMode : MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, origin.x - tmpl->scroll.x, origin.y - tmpl->scroll.y, nullptr);
    // Only these two modes take extents; the fixed ones have their own scale.
    if (o->mapMode == MM_ISOTROPIC || o->mapMode == MM_ANISOTROPIC || !o->mapMode) {
        // The window extent goes first because the isotropic mode fits the viewport to it. An
        // extent of 1000 by 500 on a rectangle of 200 by 100 pixels shrinks the picture to a
        // fifth.
        if (o->extentX > 0 && o->extentY > 0)
            SetWindowExtEx(dc, o->extentX, o->extentY, nullptr);
        SetViewportExtEx(dc, o->pixelRect.right - o->pixelRect.left, o->pixelRect.bottom - o->pixelRect.top, nullptr);
    }
    PlayMetaFile(dc, o->metafile);
    // Takes back the mode, origins and extents, and whatever the metafile itself selected.
    RestoreDC(dc, saved);
}

bool drawPictureInto(HDC dc, PictureData* picture, const RECT& r)
{
    // No bytes means nothing drawn, which lets the callers turn to another source.
    if (!picture->bytes)
        return false;
    drawPicture(dc, picture, r.left, r.top, r.right - r.left, r.bottom - r.top, true, true, true);
    return true;
}

// Loads the file into the object's cached picture once, and draws it.
bool drawCachedFile(Sheet* sheet, HDC dc, TemplateObject* o, const std::string& name)
{
    if (name.empty())
        return false;
    if (!o->cachedPicture.bytes) {
        std::string path;
        bool found = findOnSearchPath(sheet ? sheet->gameSystem : nullptr, name.c_str(), path);
        // A file on the search path wins. The name as written is tried when the path has no such
        // file or the one found cannot be read.
        if (!found || !readPictureFile(path.c_str(), &o->cachedPicture))
            readPictureFile(name.c_str(), &o->cachedPicture);
    }
    return drawPictureInto(dc, &o->cachedPicture, o->pixelRect);
}

// Splits at the first colon: "Weapons:Photo" gives the dialog "Weapons" and the item "Photo".
// Without a colon the whole text is the dialog and the item is empty. The dialog is cut to 31
// characters, the item is not.
void splitReference(const std::string& reference, std::string* dialog, std::string* item)
{
    size_t colon = reference.find(':');
    *dialog = reference.substr(0, std::min<size_t>(colon == std::string::npos ? reference.size() : colon, 31));
    *item = colon == std::string::npos ? std::string() : reference.substr(colon + 1);
}

// Draws only the lines between cells, with the pen the caller has selected. Each position is taken
// from the full width or height, so rounding does not add up: 100 pixels in 3 cells give lines at
// 33 and 66. The unsigned arithmetic needs a rectangle whose right and bottom are not less than
// its left and top.
void drawCellLines(HDC dc, const TemplateObject* o)
{
    const RECT& r = o->pixelRect;
    unsigned across = (unsigned)horizontalCells(o->style), down = (unsigned)verticalCells(o->style);
    int halfPen = o->style.penPixels / 2;
    for (unsigned i = 1; across > 1 && i < across; i++) {
        int x = r.left + (int)((unsigned)(r.right - r.left) * i / across);
        MoveToEx(dc, x, r.top, nullptr);
        LineTo(dc, x, r.bottom - halfPen);
    }
    for (unsigned j = 1; down > 1 && j < down; j++) {
        int y = r.top + (int)((unsigned)(r.bottom - r.top) * j / down);
        MoveToEx(dc, r.left, y, nullptr);
        LineTo(dc, r.right - halfPen, y);
    }
}

void drawRuledLines(PrintTemplate* tmpl, HDC dc, const TemplateObject* o, const RECT& area, bool noZoom)
{
    int fontHeight = layoutFontHeight(dc, &o->textProps, !noZoom);
    if (fontHeight <= 0)
        return;
    // Line heights are in 1440ths of an inch: 240 at 96 pixels per inch is 16 pixels. With none
    // set the font's height is the spacing.
    int spacing = o->textProps.lineHeight > 0 ? o->textProps.lineHeight * tmpl->pixelsPerInchY / 1440 : fontHeight;
    // A small line height can round down to 0 pixels, and the loop over the lines would then never
    // end.
    if (spacing <= 0 || fontHeight <= 0)
        return;
    // At 96 pixels per inch this width rounds to 0, which GDI draws as one pixel; at 600 it is 2.
    HPEN pen = drawTools.pen(5 * tmpl->pixelsPerInchX / 1440, o->style.lineColor);
    if (!pen)
        return;
    HGDIOBJ oldPen = selectTool(dc, pen, true);
    int columns = std::max<int>(1, o->textProps.columns);
    int gap = o->textProps.columnSpacing * tmpl->pixelsPerInchX / 1440;
    int width = ((area.right - area.left) - (columns - 1) * gap) / columns;
    int left = area.left;
    for (int c = 0; c < columns; c++) {
        // The last column is set against the right edge, so the remainder of the division falls
        // into the gap before it. An area 102 wide with 3 columns and gaps of 5 has columns of 30,
        // the last starting at 72 and not at 70.
        if (c == columns - 1)
            left = area.right - width;
        // Each rule lies at the foot of a text line, and a line that would not fit whole in the
        // area gets none.
        for (int y = area.top; y + fontHeight <= area.bottom; y += spacing)
            drawRuledLine(tmpl, dc, o, left, left + width, y + fontHeight);
        left += width + gap;
    }
    restoreTool(dc, oldPen);
}

void drawText(HDC dc, const char* text, const TextProperties* base, TextProperties* running, bool continues,
              const RECT& area, bool noZoom)
{
    drawFormattedText(dc, continues, text, base, continues, true, area, nullptr, running, noZoom);
}

void drawObjectText(PrintTemplate* tmpl, HDC dc, Sheet* sheet, TemplateObject* o, const RECT& area, bool noZoom)
{
    // A box that takes the overflow of another text shows its tag as a label in place of its own
    // text.
    if (o->kind == TOBJ_TEXTBOX && (o->textFlags & TEXT_CONTINUATION_BOX) && !o->continuationTag.empty()) {
        std::string label = "Continuation: " + o->continuationTag;
        drawText(dc, label.c_str(), &o->textProps, nullptr, false, area, noZoom);
        return;
    }
    if (o->kind == TOBJ_LAIDOUT && o->layoutText) {
        // A piece that starts inside a paragraph is drawn as a continuation, and its two sets of
        // properties are brought together first.
        bool mid = (o->textFlags & TEXT_MID_PARAGRAPH) != 0;
        if (mid)
            copyTextProperties(&o->layoutProps, &o->textProps);
        drawText(dc, o->layoutText, &o->textProps, &o->layoutProps, mid, area, noZoom);
        return;
    }
    // A laid-out object without layout text ends here, even if it has a text of its own.
    if (!o->hasText || o->kind == TOBJ_LAIDOUT)
        return;
    // The macros run first, so the filter sees their result. If either step fails the box stays
    // without text. Without a sheet the text is drawn as written, macros and all.
    if (o->kind == TOBJ_TEXTBOX && sheet) {
        std::string expanded;
        if (!expandTextMacros(tmpl, o->text.c_str(), &expanded))
            return;
        HGLOBAL filtered = filterText(sheet, expanded.c_str(), 0, 1);
        if (!filtered)
            return;
        if (auto* chars = static_cast<const char*>(GlobalLock(filtered))) {
            drawText(dc, chars, &o->textProps, &o->layoutProps, false, area, noZoom);
            GlobalUnlock(filtered);
        }
        // The filtered block belongs to this function and is freed even when it could not be
        // locked.
        GlobalFree(filtered);
        return;
    }
    drawText(dc, o->text.c_str(), &o->textProps, nullptr, false, area, noZoom);
}

void drawBoxKinds(PrintTemplate* tmpl, HDC dc, Sheet* sheet, TemplateObject* o, bool noZoom)
{
    // Cell lines need a pen, so a box with more than one cell gets one, and with it an outline,
    // even without the framed flag.
    bool cells = horizontalCells(o->style) > 1 || verticalCells(o->style) > 1;
    {
        // The enclosing block ends the life of these tools before the ruled lines and the text
        // select their own.
        PenAndBrush tools(dc, o->style, (o->style.flags & STYLE_FRAMED) || cells, true);
        const RECT& r = o->pixelRect;
        if (tools.any()) {
            if (o->kind == TOBJ_ROUNDRECT)
                RoundRect(dc, r.left, r.top, r.right, r.bottom, o->cornerWidth * tmpl->pixelsPerInchX / 1440,
                          o->cornerHeight * tmpl->pixelsPerInchX / 1440);
            else
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
        }
        if (cells && tools.pen)
            drawCellLines(dc, o);
    }
    if (o->kind == TOBJ_RECTANGLE || o->kind == TOBJ_ROUNDRECT)
        return;
    // Plain shapes are done by now; from here on the drawing keeps inside the frame.
    RECT area = textArea(o);
    if ((o->style.flags & STYLE_RULED) && (noZoom || appPreferences.showRules))
        drawRuledLines(tmpl, dc, o, area, noZoom);
    // An opaque background would paint over the fill and the rules just drawn.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    drawObjectText(tmpl, dc, sheet, o, area, noZoom);
    SetBkMode(dc, oldMode);
}

void drawReferenceInEditor(HDC dc, const TemplateObject* o)
{
    const char* text = o->reference.empty() ? "Double-click here to set picture reference." : o->reference.c_str();
    RECT r = o->pixelRect;
    HGDIOBJ old = SelectObject(dc, appState.dialogFont ? (HGDIOBJ)appState.dialogFont : GetStockObject(ANSI_VAR_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &r, DT_WORDBREAK | DT_CENTER);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
}

}   // namespace

TemplateDrawScope::TemplateDrawScope(HDC dc) : fonts_(dc)
{
    // A scope opened while another lives, or without a device, stays inactive: it neither takes
    // over the tools nor gives them back when it ends.
    if (toolScope || !dc)
        return;
    toolState = ToolScope{};
    toolState.dc = dc;
    toolScope = &toolState;
    active_ = true;
}

TemplateDrawScope::~TemplateDrawScope()
{
    if (!active_)
        return;
    // An original is known for certain only while one of our tools is selected; with none, the
    // device already has its own. The device must therefore outlive the scope.
    if (toolState.pen)
        SelectObject(toolState.dc, toolState.originalPen);
    if (toolState.brush)
        SelectObject(toolState.dc, toolState.originalBrush);
    toolScope = nullptr;
}

RECT textArea(const TemplateObject* o)
{
    RECT area = o->pixelRect;
    // Keeps the text clear of the frame's inner half and one pixel more: a 3 pixel pen takes 2
    // pixels off each side.
    if (o->style.flags & STYLE_FRAMED)
        InflateRect(&area, -(o->style.penPixels / 2 + 1), -(o->style.penPixels / 2 + 1));
    return area;
}

bool expandTextMacros(PrintTemplate* tmpl, const char* text, std::string* out)
{
    return runTemplateMacros(tmpl, text, out, kMaxExpandedText);
}

// Feeds the text through the template's macro reader and collects what comes out, up to `limit`
// characters. False means that `out` may hold only a part.
bool runTemplateMacros(PrintTemplate* tmpl, const char* text, std::string* out, size_t limit)
{
    out->clear();
    out->reserve(strlen(text) * 3 / 2 + 1);
    StringSource source{text};
    // The reader is made on first use and stays with the template. What it holds beyond the fields
    // reset here carries over from one text to the next.
    if (!tmpl->macroInput) {
        tmpl->macroInput = new (std::nothrow) MacroInput{};
        if (!tmpl->macroInput) {
            showOutOfMemory();
            return false;
        }
    }
    MacroInput* mi = tmpl->macroInput;
    mi->source = readStringChar;
    mi->sourcePeek = nullptr;
    mi->sourceTake = nullptr;
    mi->sourceContext = &source;
    mi->line = 1;
    mi->gameSystemName = tmpl->gameSystem;
    bool ok = true;
    for (;;) {
        int c = readMacroChar(mi);
        if (c < 0)
            break;
        if (c == '\n')
            mi->line++;
        if (out->size() >= limit) {
            showOutOfMemory();
            ok = false;
            break;
        }
        *out += (char)c;
    }
    // The reader can give a negative character before the text is used up, so success also asks
    // that the source be at its end and no nesting be open. This must be judged before the depth
    // is cleared below.
    ok = ok && !*source.text && mi->depth == 0;
    // Nothing may point into the text once the call returns.
    mi->source = nullptr;
    mi->sourceContext = nullptr;
    mi->ready.next = mi->ready.end = nullptr;
    mi->sourceSpan.next = mi->sourceSpan.end = nullptr;
    // Input left over from a run that broke off would otherwise come out at the start of the next
    // text.
    mi->pushback = 0;
    mi->pendingCount = mi->pendingPos = 0;
    mi->depth = 0;
    return ok;
}

// Draws with the selected pen and leaves out the object's gaps, given in 1440ths of an inch from
// `left`. With left at 10 and 96 pixels per inch, a gap starting at 1440 and 720 long breaks the
// line from 106 to 154. The gaps must come in rising order, or a piece would be drawn back over an
// earlier one.
void drawRuledLine(PrintTemplate* tmpl, HDC dc, const TemplateObject* o, int left, int right, int y)
{
    MoveToEx(dc, left, y, nullptr);
    if (o->lineGaps) {
        for (const LineGap& gap : o->lineGaps->gaps) {
            int start = left + gap.start * tmpl->pixelsPerInchX / 1440;
            int end = start + gap.length * tmpl->pixelsPerInchX / 1440;
            // Both ends are held at `right`, so a gap that lies beyond the line draws nothing past
            // it.
            LineTo(dc, std::min(start, right), y);
            MoveToEx(dc, std::min(end, right), y, nullptr);
        }
    }
    LineTo(dc, right, y);
}

// True means that the place is settled, either by a picture or by being left empty on purpose;
// false makes drawObject draw a frame there.
bool drawPictureReference(PrintTemplate* tmpl, Sheet* sheet, HDC dc, TemplateObject* o)
{
    (void)tmpl;
    if (o->reference.empty())
        return false;
    std::string file;
    bool drawn = false;
    bool noName = false;
    // A case either draws at once or leaves a name in `file`, which is loaded after the switch.
    switch (o->refKind) {
    case REF_SHEET_PICTURE: {
        std::string dialog, name;
        splitReference(o->reference, &dialog, &name);
        DlgItem* item = findDlgItem(sheet, dialog.c_str(), name.c_str());
        if (item && item->kind == kPictureKind) {
            // On a blank sheet the place is left empty, without the default picture or a frame.
            if (blankSheetMode())
                return true;
            drawn = drawPictureInto(dc, &item->picture, o->pixelRect);
        } else if (item && item->kind == kDispBitmapKind && item->bitmapCount > 0 && item->bitmapFiles) {
            int index = 0;
            if (item->variable) {
                ExprValue value{};
                if (parseExp(sheet->symbols, name.c_str(), &value) == 0)
                    index = valueToInt(value) - 1;
            }
            // The variable counts from 1 and is held to the bitmaps there are: with 3 of them, 5
            // gives the last, and 0 or an expression that fails gives the first.
            index = std::clamp(index, 0, item->bitmapCount - 1);
            if (SkinPicture* skin = loadSkinPicture(sheet, item->bitmapFiles[index])) {
                drawn = drawPictureInto(dc, &skin->picture, o->pixelRect);
                releaseSkinPicture(skin);
            }
            drawn = true;
        }
        break;
    }
    case REF_FILE: file = o->reference; break;
    case REF_EXPRESSION: {
        ExprValue value{};
        // Only a text that is not empty counts as a file name, cut to 259 characters; any other
        // outcome is noted in noName for the end of the function.
        if (sheet && parseExp(sheet->symbols, o->reference.c_str(), &value) == 0 && value.type == EXPR_STRING &&
            value.text && *value.text)
            file.assign(value.text, std::min<size_t>(strlen(value.text), 259));
        else
            noName = true;
        break;
    }
    case REF_FIELD_NAME: {
        std::string dialog, name;
        splitReference(o->reference, &dialog, &name);
        DlgItem* item = findDlgItem(sheet, dialog.c_str(), name.c_str());
        // Here the edit field's variable holds the file name. If the field or its text is missing,
        // `file` stays empty and the default file is tried.
        if (item && item->kind == kEditTextKind && item->variable) {
            ExprValue value{};
            if (parseExp(sheet->symbols, name.c_str(), &value) == 0 && value.type == EXPR_STRING && value.text)
                file.assign(value.text, std::min<size_t>(strlen(value.text), 259));
        }
        break;
    }
    default: break;
    }
    if (!drawn && !file.empty())
        drawn = drawCachedFile(sheet, dc, o, file);
    if (!drawn && !o->defaultFile.empty()) {
        if (o->cachedPicture.bytes && file.empty())
            drawn = drawPictureInto(dc, &o->cachedPicture, o->pixelRect);
        else
            drawn = drawCachedFile(sheet, dc, o, o->defaultFile);
    }
    // An expression that named no file leaves the place empty. One that named a file which could
    // not be drawn still gives false and so a frame.
    if (!drawn && o->refKind == REF_EXPRESSION && noName)
        return true;
    return drawn;
}

void drawObject(PrintTemplate* tmpl, HDC dc, Sheet* sheet, TemplateObject* o, bool noZoom)
{
    switch (o->kind) {
    case TOBJ_ELLIPSE:
    case TOBJ_POLYGON: {
        PenAndBrush tools(dc, o->style, (o->style.flags & STYLE_FRAMED) != 0, true);
        if (!tools.any())
            return;
        const RECT& r = o->pixelRect;
        if (o->kind == TOBJ_ELLIPSE) {
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
        } else {
            // The corners are worked out on the first drawing and kept, so whoever changes the
            // sides, rotation or rectangle must empty them.
            if (o->points.empty())
                o->points = newPolygonPoints(o->sides, o->rotation, r);
            if (o->points.size() < 3) {
                showMessage("Cannot allocate memory for polygon vertices.");
                return;
            }
            Polygon(dc, o->points.data(), (int)o->points.size());
        }
        return;
    }
    case TOBJ_HLINE:
    case TOBJ_VLINE:
        // Lines wider than one pixel are filled as bars; thinner ones are drawn with the pen.
        if (o->style.penPixels > 1) {
            drawThickLine(dc, o);
            return;
        }
        drawLine(dc, o);
        return;
    case TOBJ_LINE: drawLine(dc, o); return;
    case TOBJ_METAFILE: drawMetafile(tmpl, dc, o); return;
    case TOBJ_BITMAP: {
        const RECT& r = o->pixelRect;
        if (o->picture.bytes)
            drawPicture(dc, &o->picture, r.left, r.top, r.right - r.left, r.bottom - r.top, true, false, true);
        return;
    }
    case TOBJ_PICTURE_REF: {
        // Stays false without a sheet, so in the editor a picture reference always gets its frame.
        bool drawn = false;
        if (sheet)
            drawn = drawPictureReference(tmpl, sheet, dc, o);
        else
            drawReferenceInEditor(dc, o);
        if (!drawn)
            FrameRect(dc, &o->pixelRect, (HBRUSH)GetStockObject(BLACK_BRUSH));
        return;
    }
    case TOBJ_RECTANGLE:
    case TOBJ_ROUNDRECT:
    case TOBJ_TEXTBOX:
    case TOBJ_TEXT:
    case TOBJ_LAIDOUT: drawBoxKinds(tmpl, dc, sheet, o, noZoom); return;
    default: showMessage("Object type missing from drawObject"); return;
    }
}
