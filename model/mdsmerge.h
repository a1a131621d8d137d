// Merging another macro data sheet file into a loaded one (the tabbed editor's Merge).
#pragma once
#include "model/macrodatasheet.h"

// Reads the file in merge mode into a copy of the data sheet and keeps the copy only
// when the whole file was read: a file of another game system or level, or one damaged
// half-way, leaves the data sheet as it was (after the reader's message). On success
// `replaced` receives the data sheet's former content (its elements among it), for the
// caller to free once nothing shows those elements any more. 1 when merged.
int mergeMacroDataSheetFile(MacroDataSheet& dataSheet, const char* path, MacroDataSheet& replaced);
