// A sheet's own script: the file its `script` entry names, run when the sheet window is
// made and again on the command that reloads it. The file's subroutines and variables
// stay in the sheet (its script context and subroutine list) for the item and dialog
// scripts that call them.
#pragma once

struct Sheet;

// Frees the sheet's script context and subroutines, then, when the sheet names a script,
// finds it on its game system's search path, reads its header and runs it on the sheet in
// a new script context. The header's source and destination game systems must both equal
// the sheet's (ignoring case), else the box "Game System Mismatch" says which does not
// and nothing runs. 1 when the sheet has no script or the run succeeded; 0 after a
// message ("Unable to create context for character sheet script." when the context
// cannot be made), with neither a script context nor subroutines left in the sheet.
int loadSheetScript(Sheet* sheet);
