// Folder Properties of the tabbed data sheet editor ("FolderProperties"): the sort order
// of a category or sublist and, for a sublist, its random pips.
#pragma once
#include <windows.h>

struct TabbedEditor;
class MdsFolder;

// Runs the dialog on the folder; on OK a changed value marks the document changed (a
// sort order left unchosen keeps the folder's). IDOK or IDCANCEL.
INT_PTR runFolderPropertiesDialog(HWND parent, TabbedEditor& editor, MdsFolder& folder);
