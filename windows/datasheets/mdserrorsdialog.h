// Data Sheet Errors (template "DispMDSErrors"): the errors the check before a save found,
// each showing its element in the editor when picked; Save lets the save go on.
#pragma once
#include <windows.h>

#include <vector>

#include "model/mdselements.h"

struct TabbedEditor;

// IDOK when the user saves all the same; IDCANCEL (Goto Error, Cancel) abandons the
// save and leaves the last picked error's element shown.
INT_PTR runMdsErrorsDialog(HWND owner, TabbedEditor& editor, const std::vector<MdsError>& errors);
