// The ruler over the selected Text or Text Box object of the print template editor: its
// scale, tab stops, first-line and left indents and the gaps of its ruled lines, edited
// with the mouse (Ctrl draws gaps). The ruler is a child of the editor window; the
// object owns it (OBJECT_OWNS_RULER) and the template holds it (rulerWindow) until it is
// destroyed, which clears both.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

inline constexpr const char* kRulerClassName = "rulerWndClass";
inline constexpr int kRulerHeight = 25;

bool registerRulerClass();

// Makes the object's ruler just above it in the editor; null on failure.
HWND createRulerWindow(HWND editor, PrintTemplate* tmpl, TemplateObject* object);
// Destroys the template's ruler, if any.
void destroyRulerWindow(PrintTemplate* tmpl);

// A tab stop of the kind at the position (twips), after any at the same position; its
// index, or -1 after "Insufficient memory.". Both mark the template modified.
int addTabStop(HWND ruler, PrintTemplate* tmpl, TemplateObject* object, int position, int kind);
void removeTabStop(HWND ruler, PrintTemplate* tmpl, TemplateObject* object, int index);

// The gap a drag from `anchor` to `pointer` (twips) makes inside the free stretch holding
// the anchor: it stops at the neighbouring gaps' edges, and past the last gap at `limit`.
void gapFromDrag(const LineGapList& gaps, int anchor, int pointer, int limit, int* start, int* length);

// The ruler's left margin in pixels (position 0 of the text) and the tab-kind box.
int rulerMargin();
RECT rulerTabKindBox();
