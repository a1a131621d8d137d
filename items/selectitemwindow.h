// The one modeless select-item window of the application, or null while it is closed:
// its handle and what decides whether a later Select Item command may use it again.
#pragma once
#include <windows.h>

#include <string>

struct SelectItemWindow {
    HWND hwnd = nullptr;         // its window
    HWND listWindow = nullptr;   // the list window whose items it adds to
    HWND listBox = nullptr;      // that window's list box
    std::string categoryText;    // the display category it was opened with ("" for none)

    // Whether it serves that list window.
    bool isFor(HWND window) const { return window && window == listWindow; }
    // 0 when it serves that list window and list box with the same display category
    // (ignoring case; null counts as empty), nonzero otherwise.
    int differsFrom(HWND window, HWND box, const char* text) const;
};

extern SelectItemWindow* selectItemWindow;

// The select-item window's handle, null when there is none.
inline HWND selectItemWindowHandle() { return selectItemWindow ? selectItemWindow->hwnd : nullptr; }
