/*
 * Loads the three texts of one alternate format into edit controls and, on OK, checks them and
 * writes them back into the caller's structure. All checks run before the first write, so a
 * refused OK leaves the format as it was. The writes gather in changed_ whether a text was really
 * replaced.
 */
#include "windows/lists/editaltformatdialog.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "resources/resource.h"
#include "services/messages.h"
#include "services/windowutil.h"

namespace {

constexpr int kAltFormatHelp = 220;

std::string controlText(HWND dialog, int id)
{
    int length = GetWindowTextLengthA(GetDlgItem(dialog, id));
    // The extra character is room for the terminator: "abc" needs a buffer of 4. The resize below
    // cuts the string back to the text really copied.
    std::string text(length + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), length + 1);
    text.resize(strlen(text.c_str()));
    return text;
}

// Replaces *stored with a copy of text when they differ; true when replaced.
bool replaceWhenDifferent(char** stored, const std::string& text)
{
    // A null stored text counts as empty, so a blank field over an unset text is no change and the
    // pointer stays null.
    if (strcmp(*stored ? *stored : "", text.c_str()) == 0)
        return false;
    // The copy is made before the old text is freed, so a failed allocation leaves the stored text
    // valid.
    char* copy = _strdup(text.c_str());
    if (!copy)
        throw std::bad_alloc();
    free(*stored);
    *stored = copy;
    return true;
}

}   // namespace

EditAltFormatDialog::EditAltFormatDialog(HWND owner, AltFormat& format, const AltFormatList* formats, int index)
    : BaseDialog("EditAltFormat", owner, kAltFormatHelp), format_(format), formats_(formats), index_(index)
{
}

INT_PTR EditAltFormatDialog::onInitDialog()
{
    setItemText(IDC_ALTFORMAT_NAME, format_.name ? format_.name : "");
    setItemText(IDC_ALTFORMAT_HEADER, format_.header ? format_.header : "");
    setItemText(IDC_ALTFORMAT_FORMAT, format_.format ? format_.format : "");
    return 1;
}

bool EditAltFormatDialog::commit()
{
    std::string name = controlText(window(), IDC_ALTFORMAT_NAME);
    std::string header = controlText(window(), IDC_ALTFORMAT_HEADER);
    std::string format = controlText(window(), IDC_ALTFORMAT_FORMAT);
    if (format.empty()) {
        showMessageBox(window(), "Format Required", MB_OK | MB_ICONINFORMATION, "Format may not be empty.");
        return false;
    }
    if (lstrcmpiA(name.c_str(), "Default") == 0) {
        showMessageBox(window(), "Name Not Allowed", MB_OK | MB_ICONWARNING,
                       "The name \"%s\" is reserved and may not be used. Please choose another name.", name.c_str());
        return false;
    }
    // Without a list there is nothing to compare. The format's own entry is passed over so that it
    // may keep its name; with index_ -1 no entry is exempt.
    for (int i = 0; formats_ && i < formats_->count(); i++) {
        const char* other = formats_->at(i).name;
        if (i != index_ && lstrcmpiA(other ? other : "", name.c_str()) == 0) {
            showMessageBox(window(), "Duplicate Name", MB_OK | MB_ICONWARNING,
                           "The name \"%s\" is already in use. Please choose another name.", name.c_str());
            return false;
        }
    }
    changed_ |= replaceWhenDifferent(&format_.name, name);
    changed_ |= replaceWhenDifferent(&format_.header, header);
    changed_ |= replaceWhenDifferent(&format_.format, format);
    return true;
}

INT_PTR EditAltFormatDialog::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDOK) {
        if (commit())
            endDialog(IDOK);
        // Returned after a refusal too, so IDOK never reaches the base class handler.
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}
