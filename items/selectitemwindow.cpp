/*
 * Tells whether the open select-item window already serves a given list window, list box and
 * display category.
 */
#include "items/selectitemwindow.h"

#include "services/strutil.h"

SelectItemWindow* selectItemWindow = nullptr;

int SelectItemWindow::differsFrom(HWND window, HWND box, const char* text) const
{
    if (window != listWindow || box != listBox)
        return 1;
    return compareStringsNoCase(categoryText.c_str(), text ? text : "") != 0;
}
