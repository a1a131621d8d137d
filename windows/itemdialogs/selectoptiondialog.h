// The option chooser "SelectOption": the game system's option definitions as an outline,
// opened at the folder that fits the item being edited (optionEditTarget).
#pragma once
#include <windows.h>

#include "model/gamesystem.h"

// With the option list of an item edit dialog: each chosen definition is added to the
// item at once (its edit dialog opening when the preference "editAddedOptions" is on)
// and the chooser stays open. 1 when an option was added and kept, else 0.
int runSelectOptionDialog(HWND owner, HWND callerList);
// Without a list: choosing a definition ends the chooser with 1 and leaves it in
// *chosen; Close gives 2.
int chooseOptionDefinition(HWND owner, OptionDef** chosen);
