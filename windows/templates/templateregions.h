// Where the objects of a print template lie in the editor: their regions, invalidation,
// selection handles, hit testing and selection, and the geometry that keeps an object's
// pixel rectangle, twips and extent in step. Coordinates are document pixels at the
// template's resolution; invalidation subtracts the template's scroll position.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// The area the object covers (its frame band when a rectangle, round rectangle,
// ellipse or polygon is not filled); the caller deletes it. Null for kinds without one.
HRGN makeObjRgn(PrintTemplate* tmpl, const TemplateObject* object);

// Invalidates (with erasing) what the object paints, and its handles when selected.
void invalidateObj(HWND window, PrintTemplate* tmpl, const TemplateObject* object);
void invalidateObjHandles(HWND window, PrintTemplate* tmpl, const TemplateObject* object);
// The 5 x 5 square of the handle centred at x, y.
void invalidateHandle(HWND window, PrintTemplate* tmpl, int x, int y);
void drawObjHandles(HDC dc, const TemplateObject* object);

// The object of the current page at x, y: first the handles of selected objects (topmost
// first), then bodies. `onHandle` tells which was hit; `grabbed` is the handle's corner
// and `anchor` the opposite one. Null when nothing is there.
struct ObjectHit {
    TemplateObject* object = nullptr;
    int index = -1;
    bool onHandle = false;
    POINT grabbed{}, anchor{};
};
ObjectHit hitTestObject(PrintTemplate* tmpl, int x, int y);

// Sets the object's selected bit and keeps the page's selectedCount; its handles are
// repainted.
void selectObject(HWND window, PrintTemplate* tmpl, TemplateObject* object, bool select);
void selectAllObjects(HWND window, PrintTemplate* tmpl, bool select);
// Selects every object whose extent lies wholly inside the rectangle of the two points.
void selectObjectsInRect(HWND window, PrintTemplate* tmpl, int x1, int y1, int x2, int y2);
// The first selected object of the current page and its index, or null.
TemplateObject* firstSelectedObject(PrintTemplate* tmpl, int* index);

// The object's extent from its pixel rectangle (a polygon's vertices too); with a window
// the object is repainted.
void updateObjectExtent(HWND window, PrintTemplate* tmpl, TemplateObject* object);
// The object's pixel rectangle from two points by its kind (lines keep the order given,
// horizontal and vertical lines keep the first point's row or column; other kinds are
// normalised, squared on the shorter side with `constrain`), then its twips and extent.
void setObjectBounds(HWND window, PrintTemplate* tmpl, TemplateObject* object, int x1, int y1, int x2, int y2,
                     bool constrain);
// setObjectBounds for every selected object shifted by dx, dy.
void moveSelection(HWND window, PrintTemplate* tmpl, int dx, int dy, bool constrain);
void invalidateSelection(HWND window, PrintTemplate* tmpl);
