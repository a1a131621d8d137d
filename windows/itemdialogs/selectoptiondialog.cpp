/*
 * Runs a modal outline of option definitions in two modes, told apart by whether callerList_ is
 * null. With a list, a chosen definition is added to the item behind that list and the window
 * stays open; without one, the first choice ends the dialog and is handed back through chosen. In
 * both modes, choosing a folder row opens or closes it instead. The window's rectangle is kept in
 * file-level variables so that the next chooser appears where the last one stood.
 */
#include "windows/itemdialogs/selectoptiondialog.h"

#include "items/optiondefs.h"
#include "items/optionstep.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/settings.h"
#include "windows/itemdialogs/optionlist.h"

namespace {

constexpr int kSelectOptionHelp = 118;

// Where the chooser was last, kept while the program runs.
RECT lastRect{};
// Tells a recorded position from the zero rectangle the program starts with.
bool haveLastRect = false;

class SelectOptionDlg : public BaseDialog {
public:
    SelectOptionDlg(HWND owner, HWND callerList)
        : BaseDialog("SelectOption", owner, kSelectOptionHelp), callerList_(callerList)
    {
    }

    INT_PTR onInitDialog() override
    {
        list_ = getItem(IDC_SELOPT_LIST);
        Sheet* sheet = optionEditTarget.sheet;
        GameSystem* gs = sheet ? sheet->gameSystem : nullptr;
        if (gs)
            insertOptionDefRows(list_, -1, gs->optionDefs);
        SendMessageA(list_, LB_SETCURSEL, 0, 0);
        static const DWORD stretching[] = {IDC_SELOPT_LIST | LayoutStretchWidth | LayoutStretchHeight, 0};
        setLayout(stretching);
        // This move sends size and move messages while ready_ is still false, so remember leaves
        // lastRect alone.
        if (haveLastRect)
            MoveWindow(window(), lastRect.left, lastRect.top, lastRect.right - lastRect.left,
                       lastRect.bottom - lastRect.top, FALSE);
        openOptionTreeAtItem(list_, gs, optionEditTarget.item);
        ready_ = true;
        return 1;
    }

    INT_PTR onSize(WPARAM wParam, LPARAM lParam) override
    {
        remember();
        return BaseDialog::onSize(wParam, lParam);
    }

    INT_PTR onMove(int x, int y) override
    {
        remember();
        return BaseDialog::onMove(x, y);
    }

    void onDrawItem(const DRAWITEMSTRUCT* item) override
    {
        if (item->CtlID == IDC_SELOPT_LIST)
            drawOptItem(item);
        else
            BaseDialog::onDrawItem(item);
    }

    INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam) override
    {
        if ((HWND)lParam == list_)
            return selectOptionByInitial(list_, LOWORD(wParam));
        return BaseDialog::onCharToItem(wParam, lParam);
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        // OK and a double click share one path, and in list mode neither closes the window.
        if ((id == IDC_SELOPT_LIST && HIWORD(wParam) == LBN_DBLCLK) || id == IDOK) {
            choose();
            return 1;
        }
        if (id == IDCANCEL) {
            clearShownOptionFolders(list_);
            // Without a list, closing gives 2 so that it differs from the 1 of a choice; with a
            // list, the result tells whether changed_ was set.
            endDialog(callerList_ ? (changed_ ? 1 : 0) : 2);
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

    OptionDef* chosen = nullptr;

private:
    void remember()
    {
        // ready_ is tested first, because GetWindowRect would already overwrite lastRect.
        if (ready_ && GetWindowRect(window(), &lastRect))
            haveLastRect = true;
    }

    void choose()
    {
        int row = (int)SendMessageA(list_, LB_GETCURSEL, 0, 0);
        if (row < 0)
            return;
        auto* def = reinterpret_cast<OptionDef*>(SendMessageA(list_, LB_GETITEMDATA, row, 0));
        if (!def)
            return;
        // A folder is no choice: it is toggled and the dialog goes on.
        if (isOptionFolder(def)) {
            toggleOptionFolder(list_, row, def);
            return;
        }
        if (!callerList_) {
            chosen = def;
            clearShownOptionFolders(list_);
            endDialog(1);
            return;
        }
        // Read at each choice, so a change of the preference takes effect while the chooser is
        // open.
        bool edit = readWatchedSettingInt(setting::editAddedOptions.section, setting::editAddedOptions.name,
                                          setting::editAddedOptions.defaultValue) != 0;
        // The owner is the dialog recorded in optionListContext or, failing that, the list's
        // parent. changed_ is passed by address and later becomes the dialog's result.
        addOptionToItem(optionListContext.dialog ? optionListContext.dialog : GetParent(callerList_), callerList_,
                        &def->leaf, &changed_, edit, true);
    }

    HWND callerList_;
    HWND list_ = nullptr;
    int changed_ = 0;
    bool ready_ = false;   // moves while opening are not the user's
};

}   // namespace

int runSelectOptionDialog(HWND owner, HWND callerList)
{
    SelectOptionDlg dialog(owner, callerList);
    return (int)dialog.doModal();
}

int chooseOptionDefinition(HWND owner, OptionDef** chosen)
{
    SelectOptionDlg dialog(owner, nullptr);
    INT_PTR result = dialog.doModal();
    // For other results the caller's pointer keeps its old value.
    if (result == 1)
        *chosen = dialog.chosen;
    return (int)result;
}
