// Option Sets of the tabbed data sheet editor ("EditOptionSets"): the document's
// dynamic option sets as a tree of sets and their values, where sets and values are
// added, renamed in place and deleted. Every change marks the document changed at once.
#pragma once
#include <windows.h>

struct TabbedEditor;

// Runs the dialog on the editor's document, making its empty set map when it has none;
// ends with 0 (Close).
INT_PTR runOptionSetsDialog(HWND parent, TabbedEditor& editor);
