/*
 * Runs ChooseFontA, or the hook in its place when one is set.
 */
#include "services/fontdialog.h"

FontDialogHook fontDialogHook = nullptr;

BOOL showFontDialog(CHOOSEFONTA* choice) { return fontDialogHook ? fontDialogHook(choice) : ChooseFontA(choice); }
