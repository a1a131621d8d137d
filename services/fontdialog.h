#pragma once

#include <windows.h>

#include <commdlg.h>

// Runs the platform's font dialog on a prepared structure, as ChooseFontA does:
// non-zero when a font was chosen, and then the structure holds the choice. Every
// window that lets the user pick a font goes through here, so tests can answer it.
BOOL showFontDialog(CHOOSEFONTA* choice);

// The font dialog is not run through runModalDialog; tests set this hook to answer it.
// It is called in place of ChooseFontA with the prepared structure.
using FontDialogHook = BOOL (*)(CHOOSEFONTA* choice);
extern FontDialogHook fontDialogHook;
