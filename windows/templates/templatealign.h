// Arranging several selected objects of the print template editor: aligning their
// edges (the outer edges of frames and lines line up), centring them on one of them,
// and making them the same height or width. Lengths are the objects' twips; every
// moved object is repainted and the template marked modified.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Commands IDM_ALIGN_LEFT to IDM_ALIGN_BOTTOM, with at least two selected objects.
void align(HWND window, PrintTemplate* tmpl, int command);
// IDM_CENTER_VERTICALLY and IDM_CENTER_HORIZONTALLY, with at least two selected: the
// reference is the topmost (leftmost) object, or with Shift held the bottom-most
// (rightmost) one.
void centerObject(HWND window, PrintTemplate* tmpl, int command);
// IDM_SIZE_SHORTEST to IDM_SIZE_WIDEST, with at least one selected; horizontal lines
// take no part in heights and vertical lines none in widths. Top and left stay.
void makeSameSize(HWND window, PrintTemplate* tmpl, int command);

// The object's width and height in twips, with the pen when it is framed.
void objectOuterSize(const TemplateObject* object, int* width, int* height);

// The commands of the Align menu and the editor's button bar.
void alignLeftCommand(HWND window);
void alignRightCommand(HWND window);
void alignTopCommand(HWND window);
void alignBottomCommand(HWND window);
void centerVerticallyCommand(HWND window);
void centerHorizontallyCommand(HWND window);
void sizeShortestCommand(HWND window);
void sizeTallestCommand(HWND window);
void sizeNarrowestCommand(HWND window);
void sizeWidestCommand(HWND window);
// Two or more objects selected.
bool canArrangeObjects(HWND window);
