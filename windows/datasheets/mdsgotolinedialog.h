// Go to Line of the tabbed editor (template "GOTOLINE"): shows the element written at the
// line number typed; for a line no element starts at, the one at the closest line.
#pragma once
#include <windows.h>

struct TabbedEditor;

// IDOK once an element of the line was shown; IDCANCEL otherwise.
INT_PTR runMdsGotoLineDialog(HWND owner, TabbedEditor& editor);
