// Option rows of the tabbed data sheet editor: inserted from the game system's option
// definitions (Option) or made new (New Option), and edited in the option dialog. The
// option dialogs work for a sheet and an item: the editor lends them a display sheet of
// its own, on the data sheet's game system, holding one dummy item.
#pragma once
#include <windows.h>

struct TabbedEditor;
class MdsOption;

// Option: a chosen definition's copy becomes a row after the current one.
void insertOptionRow(TabbedEditor& editor);
// New Option: the kind is asked, the row added and edited at once; cancelling that edit
// takes the new row away again.
void newOptionRow(TabbedEditor& editor);
// The option dialog on the row's option; OK replaces it and marks the document changed.
void editOptionRow(TabbedEditor& editor, MdsOption* option, int row);
// Whether Option and New Option apply: a selected folder, and a macro call or option
// current.
bool mayInsertOptionRow(const TabbedEditor& editor);
// Frees the display sheet (with the window).
void freeDisplaySheet(TabbedEditor& editor);
