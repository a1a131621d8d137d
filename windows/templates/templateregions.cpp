/*
 * Works out where template objects lie in the editor and, from that, what to repaint, what the
 * mouse hit and what is selected. Regions, handles and body hits derive from pixelRect, while the
 * extent is the quick filter for hit testing and band selection. A change of bounds runs from
 * setObjectBounds through the twips to updateObjectExtent, which brings the extent back in step.
 * Geometry stays in document pixels until the scroll position is taken off just before
 * invalidating. Selecting a text object may open a ruler, and deselecting the ruler's owner closes
 * it.
 */
#include "windows/templates/templateregions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "services/appstate.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/templates/templateruler.h"

namespace {

// A range test, so it relies on the line kinds being numbered consecutively from TOBJ_LINE to
// TOBJ_VLINE.
bool isLineKind(int kind) { return kind >= TOBJ_LINE && kind <= TOBJ_VLINE; }
// Kinds the editor shows handles for and hit-tests.
bool hasHandles(int kind) { return kind >= 1 && kind <= 14 && kind != TOBJ_RESERVED && kind != TOBJ_LAIDOUT; }

// Integer division drops the odd pixel: a pen of 1 gives 0, a pen of 3 gives 1.
int halfPen(const TemplateObject* object) { return object->style.penPixels / 2; }
bool isFilled(const TemplateObject* object) { return (object->style.flags & STYLE_FILLED) != 0; }
bool hasCells(const TemplateObject* object)
{
    return horizontalCells(object->style) > 1 || verticalCells(object->style) > 1;
}

// Sorts the corners first, because a line may run right to left or upwards. The extra 1 is there
// because GDI excludes the right and bottom edges: left 10, right 50 and a pen of 3 give 9 to 52,
// which covers columns 9 to 51.
RECT outerRect(const TemplateObject* object)
{
    const RECT& p = object->pixelRect;
    int h = halfPen(object);
    return {std::min(p.left, p.right) - h, std::min(p.top, p.bottom) - h, std::max(p.left, p.right) + h + 1,
            std::max(p.top, p.bottom) + h + 1};
}

// The hole of an unfilled shape, one pixel further in than half the pen: 10 to 50 with a pen of 3
// becomes 12 to 48. Unlike outerRect it does not sort the corners, so it needs a normalised
// rectangle.
RECT innerRect(const TemplateObject* object)
{
    RECT r = object->pixelRect;
    int h = halfPen(object) + 1;
    InflateRect(&r, -h, -h);
    return r;
}

// Computes fresh vertices for the given rectangle instead of using object->points, since the outer
// and inner outlines of a frame differ in size. Fewer than three sides give null.
HRGN polygonRegion(const TemplateObject* object, const RECT& rect)
{
    if (object->sides < 3)
        return nullptr;
    std::vector<POINT> points = newPolygonPoints(object->sides, object->rotation, rect);
    if (points.empty())
        return nullptr;
    return CreatePolygonRgn(points.data(), (int)points.size(), ALTERNATE);
}

// The band between the shape grown by half the pen and the shape shrunk inside it.
HRGN frameBand(HRGN outer, HRGN inner)
{
    // With the inner shape wholly inside the outer one, XOR leaves just the band between them.
    if (outer && inner)
        CombineRgn(outer, outer, inner, RGN_XOR);
    // The inner region is used up here, while the outer one goes back to the caller as the result.
    // If the inner region could not be made, that result is the whole shape.
    if (inner)
        DeleteObject(inner);
    return outer;
}

// Builds a thin parallelogram around the line. Theta is the line's direction turned by a quarter
// circle, so (c, s) is the unit vector across it, and each end is moved half a pen both ways along
// it. The extra pixel in sx and sy keeps the area from collapsing when half the pen is 0: a line
// from (0,0) to (100,100) with a pen of 1 gives (1,-1), (101,99), (99,101), (-1,1).
HRGN slantedLineRegion(const TemplateObject* object)
{
    const RECT& p = object->pixelRect;
    double h = halfPen(object);
    double theta = atan2((double)(p.top - p.bottom), (double)(p.left - p.right)) + 1.5707963;
    double c = cos(theta), s = sin(theta);
    int sx = c < 0 ? -1 : 1, sy = s < 0 ? -1 : 1;
    POINT points[5] = {
        {(LONG)(p.left + h * c + sx), (LONG)(p.top + h * s + sy)},
        {(LONG)(p.right + h * c + sx), (LONG)(p.bottom + h * s + sy)},
        {(LONG)(p.right - h * c - sx), (LONG)(p.bottom - h * s - sy)},
        {(LONG)(p.left - h * c - sx), (LONG)(p.top - h * s - sy)},
        {(LONG)(p.left + h * c + sx), (LONG)(p.top + h * s + sy)},
    };
    return CreatePolygonRgn(points, 5, ALTERNATE);
}

// Takes the rectangle by value, so the caller's copy stays in document pixels. With a vertical
// scroll of 200, a top of 250 becomes row 50 of the window.
void invalidateShifted(HWND window, PrintTemplate* tmpl, RECT r)
{
    OffsetRect(&r, -tmpl->scroll.x, -tmpl->scroll.y);
    InvalidateRect(window, &r, TRUE);
}

// The handles of the object in the order hit testing tries them.
int handlePoints(const TemplateObject* object, POINT out[4])
{
    const RECT& p = object->pixelRect;
    // A line has a handle at each end, in the order its ends are stored.
    if (isLineKind(object->kind)) {
        out[0] = {p.left, p.top};
        out[1] = {p.right, p.bottom};
        return 2;
    }
    // The corners go round clockwise from the top left, which hitTestObject relies on to find the
    // opposite one as (i + 2) % 4. The right and bottom edges are exclusive, hence the - 1.
    out[0] = {p.left, p.top};
    out[1] = {p.right - 1, p.top};
    out[2] = {p.right - 1, p.bottom - 1};
    out[3] = {p.left, p.bottom - 1};
    return 4;
}

// Tests the painted shape where it differs from its rectangle, and the plain rectangle otherwise.
// The caller has already checked the extent.
bool hitsBody(PrintTemplate* tmpl, const TemplateObject* object, int x, int y)
{
    const RECT& p = object->pixelRect;
    int h = halfPen(object);
    // Builds a region for this single test and deletes it again, so nothing is cached that a later
    // change of bounds could make stale.
    auto regionHolds = [&]() {
        HRGN region = makeObjRgn(tmpl, object);
        bool in = region && PtInRegion(region, x, y);
        if (region)
            DeleteObject(region);
        return in;
    };
    switch (object->kind) {
    case TOBJ_ELLIPSE:
    case TOBJ_POLYGON: return regionHolds();
    case TOBJ_LINE:
    case TOBJ_HLINE:
    case TOBJ_VLINE:
        // Upright and level lines are compared directly, with half a pen of tolerance on each side
        // and both limits included, so a line with a one-pixel pen is hit on exactly its own
        // column or row.
        if (p.left == p.right)
            return x >= p.left - h && x <= p.left + h && y >= std::min(p.top, p.bottom) - h &&
                   y <= std::max(p.top, p.bottom) + h;
        if (p.top == p.bottom)
            return y >= p.top - h && y <= p.top + h && x >= std::min(p.left, p.right) - h &&
                   x <= std::max(p.left, p.right) + h;
        return regionHolds();
    case TOBJ_RECTANGLE:
    case TOBJ_ROUNDRECT:
        // An unfilled frame is hit on its band alone, so a click in its middle can reach an object
        // underneath.
        if (!isFilled(object))
            return regionHolds();
        break;
    default: break;
    }
    return x >= p.left && x <= p.right && y >= p.top && y <= p.bottom;
}

}   // namespace

HRGN makeObjRgn(PrintTemplate* tmpl, const TemplateObject* object)
{
    RECT r = outerRect(object);
    RECT i = innerRect(object);
    bool filled = isFilled(object);
    switch (object->kind) {
    case TOBJ_RECTANGLE: {
        HRGN outer = CreateRectRgnIndirect(&r);
        return filled ? outer : frameBand(outer, CreateRectRgnIndirect(&i));
    }
    case TOBJ_ELLIPSE: {
        HRGN outer = CreateEllipticRgn(r.left - 1, r.top - 1, r.right, r.bottom);
        return filled ? outer : frameBand(outer, CreateEllipticRgnIndirect(&i));
    }
    case TOBJ_LINE:
        // A slanted line alone needs the polygon; for a level or upright one the sorted outer
        // rectangle already is the line.
        if (object->pixelRect.left != object->pixelRect.right && object->pixelRect.top != object->pixelRect.bottom)
            return slantedLineRegion(object);
        return CreateRectRgnIndirect(&r);
    case TOBJ_HLINE:
    case TOBJ_VLINE:
    case TOBJ_TEXTBOX:
    case TOBJ_TEXT:
    case TOBJ_METAFILE:
    case TOBJ_BITMAP:
    case TOBJ_PICTURE_REF: return CreateRectRgnIndirect(&r);
    case TOBJ_ROUNDRECT: {
        // Corner sizes are stored in twips, 1440 to the inch: 240 twips at 96 pixels per inch give
        // 16 pixels.
        int w = object->cornerWidth * tmpl->pixelsPerInchX / 1440;
        int h = object->cornerHeight * tmpl->pixelsPerInchX / 1440;
        HRGN outer = CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, w, h);
        return filled ? outer : frameBand(outer, CreateRoundRectRgn(i.left, i.top, i.right, i.bottom, w, h));
    }
    case TOBJ_POLYGON: {
        RECT grown = {r.left - 1, r.top - 1, r.right, r.bottom};
        HRGN outer = polygonRegion(object, grown);
        if (!outer || filled)
            return outer;
        return frameBand(outer, polygonRegion(object, i));
    }
    // Kinds without a shape, such as TOBJ_RESERVED and TOBJ_LAIDOUT, end up here, so callers must
    // be ready for null.
    default: showMessage("Missing case in makeObjRgn"); return nullptr;
    }
}

// Uses the exact region where that spares repainting what lies inside or beside the shape, and a
// rectangle where the whole area has to be redrawn.
void invalidateObj(HWND window, PrintTemplate* tmpl, const TemplateObject* object)
{
    // The region is made in document pixels and moved to window coordinates before use. Windows
    // does not take ownership of it in InvalidateRgn, so it is deleted here.
    auto invalidateRegion = [&]() {
        if (HRGN region = makeObjRgn(tmpl, object)) {
            OffsetRgn(region, -tmpl->scroll.x, -tmpl->scroll.y);
            InvalidateRgn(window, region, TRUE);
            DeleteObject(region);
        }
    };
    RECT grown = object->pixelRect;
    int h = halfPen(object);
    InflateRect(&grown, h, h);
    switch (object->kind) {
    case TOBJ_ELLIPSE:
    case TOBJ_LINE:
    case TOBJ_HLINE:
    case TOBJ_VLINE: invalidateRegion(); break;
    case TOBJ_RECTANGLE:
    case TOBJ_ROUNDRECT:
        // The band is enough only when nothing is painted inside the frame; a fill or a division
        // into cells needs the whole rectangle.
        if (!isFilled(object) && !hasCells(object))
            invalidateRegion();
        else
            invalidateShifted(window, tmpl, grown);
        break;
    case TOBJ_TEXTBOX:
    case TOBJ_TEXT:
    case TOBJ_POLYGON: invalidateShifted(window, tmpl, grown); break;
    case TOBJ_METAFILE:
    case TOBJ_BITMAP:
    case TOBJ_PICTURE_REF: invalidateShifted(window, tmpl, object->pixelRect); break;
    default: showMessage("Missing case in invalidateObj"); return;
    }
    // Handles are centred on the corners and stick out past the outline, so the area invalidated
    // above does not cover them fully.
    if (object->state & OBJECT_SELECTED)
        invalidateObjHandles(window, tmpl, object);
}

void invalidateHandle(HWND window, PrintTemplate* tmpl, int x, int y)
{
    // The right and bottom edges are exclusive, so x - 2 to x + 3 spans five columns.
    invalidateShifted(window, tmpl, {x - 2, y - 2, x + 3, y + 3});
}

void invalidateObjHandles(HWND window, PrintTemplate* tmpl, const TemplateObject* object)
{
    // Selection can include kinds without handles, so they are passed over silently here, whereas
    // drawObjHandles reports them.
    if (!hasHandles(object->kind))
        return;
    POINT points[4];
    int count = handlePoints(object, points);
    for (int i = 0; i < count; i++)
        invalidateHandle(window, tmpl, points[i].x, points[i].y);
}

void drawObjHandles(HDC dc, const TemplateObject* object)
{
    if (!hasHandles(object->kind)) {
        showMessage("Internal error in drawObjHandles");
        return;
    }
    POINT points[4];
    int count = handlePoints(object, points);
    for (int i = 0; i < count; i++)
        drawSelectionHandle(dc, points[i].x, points[i].y);
}

ObjectHit hitTestObject(PrintTemplate* tmpl, int x, int y)
{
    // The default values already mean that nothing was hit.
    ObjectHit hit;
    TemplatePage* page = tmpl->currentPage;
    if (!page)
        return hit;
    POINT pt = {x, y};
    // Both passes run from the end of the list, where the topmost object is. Handles get a pass of
    // their own so that a selected object's handle can be grabbed even under another object's
    // body.
    for (int index = page->count() - 1; index >= 0; index--) {
        TemplateObject* object = page->objects[index];
        if (!(object->state & OBJECT_SELECTED) || !hasHandles(object->kind) || !PtInRect(&object->extent, pt))
            continue;
        POINT points[4];
        int count = handlePoints(object, points);
        for (int i = 0; i < count; i++) {
            if (hitSelectionHandle(points[i].x, points[i].y, pt)) {
                hit.object = object;
                hit.index = index;
                hit.onHandle = true;
                hit.grabbed = points[i];
                // The anchor is the point that stays put while the other is dragged: for a line,
                // handle 0 pairs with 1; for a rectangle, corner 1 (top right) pairs with 3
                // (bottom left).
                hit.anchor = points[count == 2 ? 1 - i : (i + 2) % 4];
                return hit;
            }
        }
    }
    for (int index = page->count() - 1; index >= 0; index--) {
        TemplateObject* object = page->objects[index];
        if (!hasHandles(object->kind) || !PtInRect(&object->extent, pt))
            continue;
        if (hitsBody(tmpl, object, x, y)) {
            hit.object = object;
            hit.index = index;
            return hit;
        }
    }
    return hit;
}

void selectObject(HWND window, PrintTemplate* tmpl, TemplateObject* object, bool select)
{
    TemplatePage* page = tmpl->currentPage;
    bool selected = (object->state & OBJECT_SELECTED) != 0;
    // The count moves only on a real change of state, so selecting an object twice does not count
    // it twice.
    if (page && select && !selected)
        page->selectedCount++;
    if (page && !select && selected)
        page->selectedCount--;
    if (select)
        object->state |= OBJECT_SELECTED;
    else
        object->state &= ~OBJECT_SELECTED;
    // The ruler goes with its object's selection, so that it never outlives its object.
    if (!select && (object->state & OBJECT_OWNS_RULER))
        destroyRulerWindow(tmpl);
    // A template has one ruler at a time: while one is open, selecting a further text object does
    // not open another.
    if (select && appPreferences.showRuler && window && !tmpl->rulerWindow &&
        (object->kind == TOBJ_TEXT || object->kind == TOBJ_TEXTBOX))
        createRulerWindow(window, tmpl, object);
    if (window)
        invalidateObjHandles(window, tmpl, object);
}

void selectAllObjects(HWND window, PrintTemplate* tmpl, bool select)
{
    if (!tmpl->currentPage)
        return;
    // Objects already in the wanted state are skipped, which spares their handles a repaint.
    for (TemplateObject* object : tmpl->currentPage->objects)
        if (((object->state & OBJECT_SELECTED) != 0) != select)
            selectObject(window, tmpl, object, select);
}

void selectObjectsInRect(HWND window, PrintTemplate* tmpl, int x1, int y1, int x2, int y2)
{
    if (!tmpl->currentPage)
        return;
    // The band may be dragged in any direction, so its two points are sorted first.
    RECT band = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    for (TemplateObject* object : tmpl->currentPage->objects) {
        const RECT& e = object->extent;
        // Touching edges count as inside. Objects outside the band keep their selection; nothing
        // is deselected here.
        if (e.left >= band.left && e.top >= band.top && e.right <= band.right && e.bottom <= band.bottom)
            selectObject(window, tmpl, object, true);
    }
}

TemplateObject* firstSelectedObject(PrintTemplate* tmpl, int* index)
{
    TemplatePage* page = tmpl->currentPage;
    for (int i = 0; page && i < page->count(); i++) {
        if (page->objects[i]->state & OBJECT_SELECTED) {
            // The index is optional, and it is left untouched when nothing is selected.
            if (index)
                *index = i;
            return page->objects[i];
        }
    }
    return nullptr;
}

void updateObjectExtent(HWND window, PrintTemplate* tmpl, TemplateObject* object)
{
    if (object->kind == TOBJ_RESERVED || object->kind == TOBJ_LAIDOUT)
        return;
    // The vertices are renewed before the extent is computed, so that both belong to the same
    // rectangle. With fewer than three sides the old vertices stay.
    if (object->kind == TOBJ_POLYGON && object->sides >= 3)
        object->points = newPolygonPoints(object->sides, object->rotation, object->pixelRect);
    computeExtent(object);
    // Covers the object at its new place only; the old place has to be invalidated before the
    // rectangle changes.
    if (window)
        invalidateObj(window, tmpl, object);
    // WM_USER makes the ruler position itself by the extent, so it is sent after computeExtent.
    if ((object->state & OBJECT_OWNS_RULER) && tmpl->rulerWindow)
        SendMessageA(tmpl->rulerWindow, WM_USER, 0, 0);
}

void setObjectBounds(HWND window, PrintTemplate* tmpl, TemplateObject* object, int x1, int y1, int x2, int y2,
                     bool constrain)
{
    switch (object->kind) {
    case TOBJ_LINE: object->pixelRect = {x1, y1, x2, y2}; break;
    case TOBJ_HLINE: object->pixelRect = {x1, y1, x2, y1}; break;
    case TOBJ_VLINE: object->pixelRect = {x1, y1, x1, y2}; break;
    case TOBJ_RESERVED:
    case TOBJ_LAIDOUT: return;
    default: normalizeRect(x1, y1, x2, y2, constrain, &object->pixelRect); break;
    }
    // The twips are derived from the new pixel rectangle, so this must follow the switch.
    boundsToTwips(tmpl, object);
    updateObjectExtent(window, tmpl, object);
}

void moveSelection(HWND window, PrintTemplate* tmpl, int dx, int dy, bool constrain)
{
    if (!tmpl->currentPage)
        return;
    for (TemplateObject* object : tmpl->currentPage->objects) {
        if (!(object->state & OBJECT_SELECTED))
            continue;
        // This refers to the very rectangle that setObjectBounds overwrites. That works because
        // the four sums are passed by value before the call begins.
        const RECT& p = object->pixelRect;
        setObjectBounds(window, tmpl, object, p.left + dx, p.top + dy, p.right + dx, p.bottom + dy, constrain);
    }
}

// Called before moveSelection, it marks the places the objects are about to leave.
void invalidateSelection(HWND window, PrintTemplate* tmpl)
{
    if (!tmpl->currentPage)
        return;
    for (TemplateObject* object : tmpl->currentPage->objects)
        if (object->state & OBJECT_SELECTED)
            invalidateObj(window, tmpl, object);
}
