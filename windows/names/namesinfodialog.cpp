/*
 * Shows the name selected in the names list with its attributes and notes. onInitDialog gathers it
 * all once, the name from the list box and the rest through the NameEntry pointer in the item
 * data, so the list and its entries must stay as they are while the dialog runs.
 */
#include "windows/names/namesinfodialog.h"

#include <cstring>
#include <string>

#include "model/namedatabase.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/resizelayout.h"

namespace {

class NamesInfoDlg : public BaseDialog {
public:
    NamesInfoDlg(HWND owner, HWND namesList, const NameDatabase& database)
        : BaseDialog("NamesInfo", owner, 0), namesList_(namesList), database_(database)
    {
    }
    INT_PTR onInitDialog() override;

private:
    HWND namesList_;
    const NameDatabase& database_;
};

INT_PTR NamesInfoDlg::onInitDialog()
{
    static const DWORD layout[] = {
        IDC_NAMESINFO_TEXT | LayoutStretchWidth | LayoutStretchHeight,
        IDOK | LayoutCenter | LayoutMoveDown,
        0,
    };
    setLayout(layout);
    LRESULT index = SendMessageA(namesList_, LB_GETCURSEL, 0, 0);
    // With no name selected the dialog still opens, but its text is not set.
    if (index < 0)
        return 1;
    LRESULT length = SendMessageA(namesList_, LB_GETTEXTLEN, (WPARAM)index, 0);
    std::string name(length > 0 ? (size_t)length + 1 : 1, '\0');
    SendMessageA(namesList_, LB_GETTEXT, (WPARAM)index, (LPARAM)name.data());
    name.resize(strlen(name.c_str()));
    std::string text = "Name: " + name + "\r\n";
    LRESULT data = SendMessageA(namesList_, LB_GETITEMDATA, (WPARAM)index, 0);
    // An item without an entry shows its name alone.
    if (data && data != LB_ERR) {
        const NameEntry& entry = *reinterpret_cast<const NameEntry*>(data);
        std::string attribute;
        bool any = false;
        // Attributes "Elf" and "Male" give "Elf, Male", with the notes on the next line. An id
        // without a name is skipped and leaves no stray comma.
        for (int id : entry.attributes)
            if (database_.attributeName(id, attribute)) {
                text += (any ? ", " : "") + attribute;
                any = true;
            }
        if (!entry.notes.empty())
            text += (any ? "\r\n" : "") + entry.notes;
    }
    setItemText(IDC_NAMESINFO_TEXT, text);
    return 1;
}

}   // namespace

void runNamesInfoDialog(HWND owner, HWND namesList, const NameDatabase& database)
{
    NamesInfoDlg dialog(owner, namesList, database);
    dialog.doModal();
}
