// Arranging a character sheet's MDI child windows inside the MDI client: where a new
// window may go without covering the sheet's others, and sliding the windows up and to
// the left until they no longer overlap. Rectangles are window rectangles in the MDI
// client's client coordinates.
#pragma once
#include <windows.h>

#include "model/sheet.h"

// PackBox::kind.
enum PackBoxKind {
    PACK_DIALOG = 0,
    PACK_LIST = 1,
    PACK_NOTES = 2,
};

// One window that takes part in an arrangement.
struct PackBox {
    RECT rect;             // current rectangle (right and bottom exclusive)
    RECT previous;         // the rectangle at the end of the previous pass
    HWND window;           // the MDI child window
    SheetDialog* dialog;   // PACK_DIALOG: its dialog record, else null
    SheetList* list;       // PACK_LIST: its list record, else null
    int kind;              // PackBoxKind
    int index;             // the dialog's or list's index within the sheet; 0 for notes
};

// The boxes of the sheet's open dialog windows, open list windows and notes window,
// sorted by top, then left; *count their number. Free the array with free(). Null and
// a count of 0 after "Insufficient memory.".
PackBox* collectPackBoxes(Sheet* sheet, int* count);

// The position for a new window of that size that covers none of the sheet's windows
// and stays inside the MDI client; CW_USEDEFAULT for both coordinates when no corner of
// the sheet's windows offers one; (0, 0) when none of its windows takes part.
POINT findFreeWindowSpot(Sheet* sheet, int width, int height);

// Slides the sheet's windows up and to the left until they no longer overlap (at most
// 11 passes), stretches its list and notes windows into the free space to their right
// and below, and moves the windows there; when a window does not take the size it is
// given (a minimum width), packs again from the sizes taken, at most three times.
void packWindows(Sheet* sheet);
