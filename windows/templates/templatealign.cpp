/*
 * Aligns, centres and resizes the selected objects of a template's current page. A command ends
 * any text edit, then makes two passes over the objects: the first finds a target edge, centre or
 * size, the second changes those that differ from it. Calculations are in twips; recompute then
 * derives the pixels and marks the template modified. Each change first invalidates the object at
 * its old place, so that both places are repainted.
 */
#include "windows/templates/templatealign.h"

#include <algorithm>

#include "resources/resource.h"
#include "services/messages.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateregions.h"

namespace {

bool isSelected(const TemplateObject* object) { return (object->state & OBJECT_SELECTED) != 0; }
bool isLine(int kind) { return kind >= TOBJ_LINE && kind <= TOBJ_VLINE; }
// Gives 0 without a template or page, so callers that pass their count check may use currentPage
// directly.
int selected(const PrintTemplate* tmpl) { return tmpl && tmpl->currentPage ? tmpl->currentPage->selectedCount : 0; }

// Repaints the object where it was and where it is, with its new pixels.
void recompute(HWND window, PrintTemplate* tmpl, TemplateObject* object)
{
    boundsToPixels(tmpl, object);
    updateObjectExtent(window, tmpl, object);
    tmpl->flags |= TEMPLATE_MODIFIED;
}

void moveBy(HWND window, PrintTemplate* tmpl, TemplateObject* object, int dx, int dy)
{
    // Must come before the offset, while the object still has its old position.
    invalidateObj(window, tmpl, object);
    RECT& t = object->twipsRect;
    OffsetRect(&t, dx, dy);
    recompute(window, tmpl, object);
}

}   // namespace

void align(HWND window, PrintTemplate* tmpl, int command)
{
    if (selected(tmpl) < 2)
        return;
    bool horizontal = command == IDM_ALIGN_LEFT || command == IDM_ALIGN_RIGHT;
    // The sign picks the side: -1 seeks the smallest edge (left, top), 1 the largest (right,
    // bottom).
    int sign = command == IDM_ALIGN_LEFT || command == IDM_ALIGN_TOP ? -1 : 1;
    auto edgeOf = [&](const TemplateObject* object, int* edge) {
        if (object->kind < 1 || object->kind > 14 || object->kind == TOBJ_RESERVED || object->kind == TOBJ_LAIDOUT)
            return false;
        const RECT& t = object->twipsRect;
        // Either coordinate may be the smaller one, so the edge is taken by min or max rather than
        // by name.
        int a = horizontal ? t.left : t.top, b = horizontal ? t.right : t.bottom;
        *edge = sign < 0 ? std::min(a, b) : std::max(a, b);
        // Half the pen lies outside the rectangle, so visible edges are compared: a left of 1000
        // with a pen of 30 gives 985, a right of 2000 gives 2015.
        if (isLine(object->kind) || (object->style.flags & STYLE_FRAMED))
            *edge += sign * object->style.penWidth / 2;
        return true;
    };
    int target = sign < 0 ? 32767 : -32767;
    for (const TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object))
            continue;
        int edge = 0;
        if (!edgeOf(object, &edge)) {
            // This pass runs before anything is moved, so an unsuitable object leaves the whole
            // selection as it was.
            showMessage("Internal error in align");
            return;
        }
        target = sign < 0 ? std::min(target, edge) : std::max(target, edge);
    }
    for (TemplateObject* object : tmpl->currentPage->objects) {
        int edge = 0;
        if (!isSelected(object) || !edgeOf(object, &edge) || edge == target)
            continue;
        // With left edges at 985 and 1200 the target is 985, and the second object moves by -215.
        moveBy(window, tmpl, object, horizontal ? target - edge : 0, horizontal ? 0 : target - edge);
    }
}

void centerObject(HWND window, PrintTemplate* tmpl, int command)
{
    if (command != IDM_CENTER_VERTICALLY && command != IDM_CENTER_HORIZONTALLY) {
        showMessage("Missing case in centerObject.");
        return;
    }
    if (selected(tmpl) < 2)
        return;
    // Vertical means that the centres get the same y, so objects move up or down only.
    bool vertical = command == IDM_CENTER_VERTICALLY;
    // A negative key state means Shift is held: the bottommost or rightmost object is then the
    // reference instead of the topmost or leftmost.
    bool last = GetKeyState(VK_SHIFT) < 0;
    const TemplateObject* reference = nullptr;
    for (const TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object))
            continue;
        const RECT& t = object->twipsRect;
        const RECT* r = reference ? &reference->twipsRect : nullptr;
        // The comparison is strict, so on a tie the earlier object in the page's list stays the
        // reference.
        bool better = !r || (last ? (vertical ? t.bottom > r->bottom : t.right > r->right)
                                  : (vertical ? t.top < r->top : t.left < r->left));
        if (better)
            reference = object;
    }
    // Relies on selectedCount agreeing with the objects' selected flags; otherwise reference would
    // still be null.
    const RECT& ref = reference->twipsRect;
    // A reference from 100 to 300 gives 200; an object from 400 to 500 has its centre at 450 and
    // moves by -250. The reference already matches and stays put.
    int target = vertical ? (ref.top + ref.bottom) / 2 : (ref.left + ref.right) / 2;
    for (TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object))
            continue;
        const RECT& t = object->twipsRect;
        int centre = vertical ? (t.top + t.bottom) / 2 : (t.left + t.right) / 2;
        if (centre != target)
            moveBy(window, tmpl, object, vertical ? 0 : target - centre, vertical ? target - centre : 0);
    }
}

// A frame's pen adds half its width on each side, so one full pen width per axis: 1000 wide with a
// pen of 20 gives 1020.
void objectOuterSize(const TemplateObject* object, int* width, int* height)
{
    const RECT& t = object->twipsRect;
    *width = t.right - t.left;
    *height = t.bottom - t.top;
    if (object->style.flags & STYLE_FRAMED) {
        *width += object->style.penWidth;
        *height += object->style.penWidth;
    }
}

void makeSameSize(HWND window, PrintTemplate* tmpl, int command)
{
    // One selected object passes, though it then sets the target itself and keeps its size.
    if (selected(tmpl) < 1)
        return;
    bool heights = command == IDM_SIZE_SHORTEST || command == IDM_SIZE_TALLEST;
    bool smallest = command == IDM_SIZE_SHORTEST || command == IDM_SIZE_NARROWEST;
    // A horizontal line is left out of height changes and a vertical one out of width changes; its
    // thin side would otherwise set the smallest target.
    int skipped = heights ? TOBJ_HLINE : TOBJ_VLINE;
    int target = smallest ? 32767 : -32767;
    for (const TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object) || object->kind == skipped)
            continue;
        int width = 0, height = 0;
        objectOuterSize(object, &width, &height);
        int size = heights ? height : width;
        target = smallest ? std::min(target, size) : std::max(target, size);
    }
    for (TemplateObject* object : tmpl->currentPage->objects) {
        if (!isSelected(object) || object->kind == skipped)
            continue;
        int width = 0, height = 0;
        objectOuterSize(object, &width, &height);
        // The difference of outer sizes is applied to the rectangle, so the pen stays accounted
        // for: outer 1020 with a target of 800 moves the right or bottom edge by -220, while left
        // and top stay.
        int difference = target - (heights ? height : width);
        if (difference == 0)
            continue;
        invalidateObj(window, tmpl, object);
        (heights ? object->twipsRect.bottom : object->twipsRect.right) += difference;
        recompute(window, tmpl, object);
    }
}

namespace {
void alignBy(HWND window, int command)
{
    if (PrintTemplate* tmpl = editorTemplate(window)) {
        // The edit is ended before the objects change, as the one being edited may be among them.
        // Without a template nothing happens.
        endTextEdit(window);
        align(window, tmpl, command);
    }
}
void centerBy(HWND window, int command)
{
    if (PrintTemplate* tmpl = editorTemplate(window)) {
        endTextEdit(window);
        centerObject(window, tmpl, command);
    }
}
void sizeBy(HWND window, int command)
{
    if (PrintTemplate* tmpl = editorTemplate(window)) {
        endTextEdit(window);
        makeSameSize(window, tmpl, command);
    }
}
}   // namespace

void alignLeftCommand(HWND window) { alignBy(window, IDM_ALIGN_LEFT); }
void alignRightCommand(HWND window) { alignBy(window, IDM_ALIGN_RIGHT); }
void alignTopCommand(HWND window) { alignBy(window, IDM_ALIGN_TOP); }
void alignBottomCommand(HWND window) { alignBy(window, IDM_ALIGN_BOTTOM); }
void centerVerticallyCommand(HWND window) { centerBy(window, IDM_CENTER_VERTICALLY); }
void centerHorizontallyCommand(HWND window) { centerBy(window, IDM_CENTER_HORIZONTALLY); }
void sizeShortestCommand(HWND window) { sizeBy(window, IDM_SIZE_SHORTEST); }
void sizeTallestCommand(HWND window) { sizeBy(window, IDM_SIZE_TALLEST); }
void sizeNarrowestCommand(HWND window) { sizeBy(window, IDM_SIZE_NARROWEST); }
void sizeWidestCommand(HWND window) { sizeBy(window, IDM_SIZE_WIDEST); }
// Uses the same minimum of two as align and centerObject; a window without a template counts as 0.
bool canArrangeObjects(HWND window) { return selected(editorTemplate(window)) >= 2; }
