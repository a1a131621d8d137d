// Info of the tabbed data sheet editor: the six-page property sheet ("Basic",
// "Includes", "Defines", "Data Sheets", "Local Macros", "Window Names") on a working copy
// of the document's header and lists, and the small "Macro Define" dialog of one define.
#pragma once
#include <windows.h>

#include "model/mdsinfo.h"

struct TabbedEditor;

// Runs the sheet on the copy with the caption; greater than 0 when it ended with OK.
int runMdsInfoSheet(HWND parent, const char* caption, MdsInfo& info);

// The define dialog; on OK the define holds the name (a letter, then letters and digits)
// and the value. IDOK or IDCANCEL.
INT_PTR runMacroDefineDialog(HWND owner, MdsDefine& define);

// Command Info: the sheet on the editor's document, applied and the document marked
// changed when it ends with OK.
void editMdsInfo(TabbedEditor& editor);
