/*
 * Creates, resizes and frees print templates, their pages and objects, and the print copy expanded
 * from a template. A template frees its pages and each page's objects, while a print copy frees
 * only its laid-out objects. Bounds exist in twips, 1440 to the inch, and in pixels, each computed
 * from the other; going to pixels also renews the pen width, extent and polygon points. Template
 * and copy point at each other, so their order of release matters.
 */
#include "model/printtemplate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/macroinput.h"
#include "model/macrostate.h"
#include "services/messages.h"

void setHorizontalCells(DrawStyle* s, int cells)
{
    // Clears the 8-bit field before setting it, and masks the count so that it can't spill into
    // other flags: 300 is stored as 44.
    s->flags = (s->flags & ~(0xFFu << kStyleHorizontalCellsShift)) |
               ((DWORD)(cells & 0xFF) << kStyleHorizontalCellsShift);
}

void setVerticalCells(DrawStyle* s, int cells)
{
    s->flags = (s->flags & ~(0xFFu << kStyleVerticalCellsShift)) | ((DWORD)(cells & 0xFF) << kStyleVerticalCellsShift);
}

int LineGapList::insertGap(int start, int length)
{
    // Keeps the gaps ordered by start. With starts 100 and 300, a gap at 200 gets index 1; one
    // with an equal start goes before the existing gap.
    auto at = std::find_if(gaps.begin(), gaps.end(), [&](const LineGap& g) { return g.start >= start; });
    // Computed before the insertion, which can invalidate the iterator.
    int index = (int)(at - gaps.begin());
    gaps.insert(at, LineGap{length, start});
    return index;
}

int LineGapList::findGapAt(int position) const
{
    // Both ends belong to the gap: start 100 with length 50 covers 100 to 150. Where gaps touch,
    // the first in the list wins.
    for (size_t i = 0; i < gaps.size(); i++)
        if (gaps[i].start <= position && position <= gaps[i].start + gaps[i].length)
            return (int)i;
    return -1;
}

int LineGapList::gapBounds(int index, int* start, int* end) const
{
    // On a bad index the outputs stay untouched.
    if (index < 0 || index >= count())
        return 0;
    *start = gaps[index].start;
    *end = gaps[index].start + gaps[index].length;
    return 1;
}

void LineGapList::removeGap(int index)
{
    if (index >= 0 && index < count())
        gaps.erase(gaps.begin() + index);
}

PrintTemplate::PrintTemplate()
{
    for (COLORREF& c : customColors)
        c = RGB(255, 255, 255);
}

PrintTemplate* newPrintTemplate()
{
    auto* tmpl = new (std::nothrow) PrintTemplate;
    if (!tmpl)
        showOutOfMemory();
    return tmpl;
}

TemplateObject* newTemplateObject(PrintTemplate* tmpl, int kind)
{
    auto* object = new (std::nothrow) TemplateObject;
    if (!object) {
        showOutOfMemory();
        return nullptr;
    }
    object->kind = (short)kind;
    // Ids are counted per template, and freeing an object doesn't lower the counter, so they
    // aren't handed out again. Without a template the object keeps its default id.
    if ((kind == TOBJ_TEXTBOX || kind == TOBJ_TEXT) && tmpl)
        object->id = ++tmpl->lastObjectId;
    if (kind == TOBJ_POLYGON)
        object->sides = 6;
    if (kind == TOBJ_ROUNDRECT)
        object->cornerWidth = object->cornerHeight = 144;
    return object;
}

void freeTemplateObject(PrintTemplate* tmpl, TemplateObject* object)
{
    if (!object)
        return;
    if (isTextKind(object->kind)) {
        // The ruler window is held by the template and destroyed only with the object marked as
        // its owner. Nulling the handle keeps it from being destroyed twice.
        if (tmpl && (object->state & OBJECT_OWNS_RULER) && tmpl->rulerWindow) {
            DestroyWindow(tmpl->rulerWindow);
            tmpl->rulerWindow = nullptr;
        }
        freeTextProperties(&object->textProps);
        freeTextProperties(&object->layoutProps);
    }
    // The gap list is deleted with the object, so an object that merely borrows one must null its
    // pointer first, as clearPrintPages does.
    delete object->lineGaps;
    if (object->metafile)
        DeleteMetaFile(object->metafile);
    freePicture(&object->picture);
    freePicture(&object->cachedPicture);
    delete object;
}

TemplatePage* newTemplatePage(PrintTemplate* tmpl)
{
    // No message is shown on failure, so the caller handles null. The page knows its template but
    // isn't yet in the template's page list.
    auto* page = new (std::nothrow) TemplatePage;
    if (!page)
        return nullptr;
    page->owner = tmpl;
    page->objects.reserve(kPageStartCapacity);
    return page;
}

void freeTemplatePage(PrintTemplate* tmpl, TemplatePage* page)
{
    if (!page)
        return;
    for (TemplateObject* object : page->objects)
        freeTemplateObject(tmpl, object);
    delete page;
}

void clearPrintPages(PrintTemplate* copy)
{
    for (HGLOBAL held : copy->heldTexts) {
        GlobalUnlock(held);
        GlobalFree(held);
    }
    copy->heldTexts.clear();
    for (TemplatePage* page : copy->pages) {
        for (TemplateObject* object : page->objects) {
            // Objects of other kinds are left alive; only the page's pointers to them go away.
            if (object->kind != TOBJ_LAIDOUT)
                continue;
            // The gap list is the text box's.
            object->lineGaps = nullptr;
            // The null template keeps this call from touching a ruler window.
            freeTemplateObject(nullptr, object);
        }
        delete page;
    }
    copy->pages.clear();
    copy->pageCapacity = 0;
    copy->currentPageIndex = 0;
    // The pages are gone, so the old pointer would dangle.
    copy->currentPage = nullptr;
}

void freePrintPages(PrintTemplate* copy)
{
    if (!copy)
        return;
    clearPrintPages(copy);
    // Unlinks the copy so that freePrintTemplate doesn't free it again.
    if (copy->source && copy->source->expanded == copy)
        copy->source->expanded = nullptr;
    // The macro input passes to a source that has none; otherwise it is freed with the copy.
    if (copy->source && !copy->source->macroInput) {
        copy->source->macroInput = copy->macroInput;
    } else if (copy->macroInput) {
        freeMacroInput(copy->macroInput);
        delete copy->macroInput;
    }
    delete copy;
}

void freePrintTemplate(PrintTemplate* tmpl)
{
    if (!tmpl)
        return;
    // Must come first: freeing the copy writes to this template and may hand it the macro input,
    // which is then released below.
    if (tmpl->expanded)
        freePrintPages(tmpl->expanded);
    for (TemplatePage* page : tmpl->pages)
        freeTemplatePage(tmpl, page);
    freeTextProperties(&tmpl->defaultTextProps);
    if (tmpl->macroInput) {
        freeMacroInput(tmpl->macroInput);
        delete tmpl->macroInput;
    }
    delete tmpl;
}

int growPageObjects(PrintTemplate* tmpl, int wanted)
{
    TemplatePage* page = tmpl ? tmpl->currentPage : nullptr;
    if (!page || wanted > kMaxPageObjects)
        return 0;
    // Leaves 25 spare slots up to the limit: wanting 40 on a page of 30 objects reserves 65. The
    // object count itself doesn't change.
    int capacity = std::min(std::max(wanted, page->count()) + 25, kMaxPageObjects);
    try {
        page->objects.reserve((size_t)capacity);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    page->capacity = capacity;
    return 1;
}

bool growPageArray(PrintTemplate* tmpl, int count)
{
    if (tmpl->pageCapacity >= count)
        return true;
    // Grows by half: 10 wanted with 4 pages present gives 15. The cap of 32767 yields to a larger
    // count in the lines below.
    int capacity = std::min(std::max(count, tmpl->pageCount()) * 3 / 2, 32767);
    try {
        tmpl->pages.reserve((size_t)std::max(capacity, count));
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    tmpl->pageCapacity = std::max(capacity, count);
    return true;
}

void setCurrentPage(PrintTemplate* tmpl, int index)
{
    // A bad index leaves the current page as it was, so index and pointer stay in step.
    if (index < 0 || index >= tmpl->pageCount())
        return;
    tmpl->currentPageIndex = index;
    tmpl->currentPage = tmpl->pages[(size_t)index];
}

TemplatePage* findTemplatePage(PrintTemplate* tmpl, const char* name)
{
    // An empty name finds nothing, even if a page has no name.
    if (!tmpl || !name || !*name)
        return nullptr;
    for (TemplatePage* page : tmpl->pages)
        if (lstrcmpiA(page->name.c_str(), name) == 0)
            return page;
    return nullptr;
}

void boundsToTwips(PrintTemplate* tmpl, TemplateObject* object)
{
    // The fallback of 96 avoids dividing by zero. At 96 pixels per inch, pixel 48 becomes 720
    // twips.
    int x = tmpl->pixelsPerInchX > 0 ? tmpl->pixelsPerInchX : 96;
    int y = tmpl->pixelsPerInchY > 0 ? tmpl->pixelsPerInchY : 96;
    const RECT& p = object->pixelRect;
    object->twipsRect = {p.left * 1440 / x, p.top * 1440 / y, p.right * 1440 / x, p.bottom * 1440 / y};
}

void computeExtent(TemplateObject* object)
{
    RECT r = object->pixelRect;
    // Line ends may lie in either order, so they are sorted; the added 1 keeps a level or upright
    // line from having an empty extent.
    if (object->kind >= TOBJ_LINE && object->kind <= TOBJ_VLINE) {
        r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) + 1,
             std::max(r.top, r.bottom) + 1};
    }
    // The margin is at least 2 pixels, and 4 for a pen of 9.
    int grow = std::max<int>(object->style.penPixels, 5) / 2;
    object->extent = {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

void boundsToPixels(PrintTemplate* tmpl, TemplateObject* object)
{
    int x = tmpl->pixelsPerInchX, y = tmpl->pixelsPerInchY;
    const RECT& t = object->twipsRect;
    object->pixelRect = {x * t.left / 1440, y * t.top / 1440, x * t.right / 1440, y * t.bottom / 1440};
    object->style.penPixels = (short)(object->style.penWidth * x / 1440);
    // Needs the pixel rectangle and pen width set just above.
    computeExtent(object);
    if (object->kind == TOBJ_POLYGON && object->sides >= 3)
        object->points = newPolygonPoints(object->sides, object->rotation, object->pixelRect);
}

void setPolygonPoints(POINT* points, int sides, int rotation, const RECT& rect)
{
    if (!points) {
        showMessage("NULL pointer in setPolygonPoints.");
        return;
    }
    if (sides < 3)
        return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    int r;
    double xScale = 1, yScale = 1;
    // The radius is half the shorter side and the longer one is stretched: 100 by 200 gives radius
    // 50 and a vertical scale of 2. A zero side keeps scale 1 instead of dividing by zero.
    if (w < h) {
        r = w / 2;
        yScale = w ? (double)h / w : 1;
    } else {
        r = h / 2;
        xScale = h ? (double)w / h : 1;
    }
    int cx = rect.left + w / 2, cy = rect.top + h / 2;
    double step = 6.2831852 / sides;
    // The added quarter turn puts the first corner at the top when rotation is 0, as y grows
    // downward.
    double start = rotation * 3.1415926 / 180 + 1.5707963;
    // Even counts from 6 up turn by half a step so that an edge lies on top: a hexagon's first
    // corner moves from -90 to -60 degrees. Four sides keep a corner on top.
    if (sides >= 6 && sides % 2 == 0)
        start -= step / 2;
    for (int i = 0; i < sides; i++) {
        points[i].x = (LONG)(cx + std::cos(i * step - start) * r * xScale + 0.5);
        points[i].y = (LONG)(cy + std::sin(i * step - start) * r * yScale + 0.5);
    }
}

std::vector<POINT> newPolygonPoints(int sides, int rotation, const RECT& rect)
{
    std::vector<POINT> points;
    if (sides < 3)
        return points;
    points.resize((size_t)sides);
    setPolygonPoints(points.data(), sides, rotation, rect);
    return points;
}
