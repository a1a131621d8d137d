// The one modeless select-item window of the application, or null while it is closed.
#pragma once
#include <windows.h>

struct SelectItemWindow {
    HWND hwnd = nullptr;   // its window
};

extern SelectItemWindow* selectItemWindow;

// The select-item window's handle, null when there is none.
inline HWND selectItemWindowHandle() { return selectItemWindow ? selectItemWindow->hwnd : nullptr; }
