// FontListEdit: a field's font choice (the dialog font, a font expression or an entry
// of the dialog's font list) and an edited copy of that font list. The state lives
// while the field's property dialog is open, so opening the dialog again shows the
// edits made so far; the property dialog applies it only when it is saved.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/sheet.h"

struct FontListState {
    bool initialised = false;
    bool choiceChanged = false;   // the field's font choice differs from its own
    bool listChanged = false;     // the copy of the font list was edited
    short fontIndex = 0;          // 1-based into the list, 0 for none
    std::string fontExp;          // empty: no expression
    std::vector<FontSpec> fonts;
    int mode = 0;   // IDC_FONTLIST_DEFAULT, _USE_EXP or _USE_INDEX
    int initialMode = 0;
};

// Runs FontListEdit for the field of the dialog. OK keeps the choice in the state;
// Cancel puts the state back as it was when this opening began.
void runFontListDialog(HWND owner, const SheetDialog* dialog, const DlgItem* item, FontListState& state);
