// The Alternate Format dialog: the name, header and format of one alternate display
// format of a list or an item.
#pragma once
#include <windows.h>

#include "model/sheet.h"
#include "services/basedialog.h"

class EditAltFormatDialog : public BaseDialog {
public:
    // Edits `format` in place on OK. `formats` is the whole list the format belongs to
    // (may be null) and `index` its place there, or -1 for a format not yet in it; names
    // must differ from every other entry's.
    EditAltFormatDialog(HWND owner, AltFormat& format, const AltFormatList* formats, int index);

    INT_PTR onInitDialog() override;
    // OK refuses an empty format, the reserved name "Default" and a name already in use,
    // keeping the dialog open; otherwise each text that differs replaces the stored one.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

    // Whether OK replaced any of the three texts.
    bool changed() const { return changed_; }

private:
    bool commit();

    AltFormat& format_;
    const AltFormatList* formats_;
    int index_;
    bool changed_ = false;
};
