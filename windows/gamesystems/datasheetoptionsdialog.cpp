/*
 * Runs a modal outline editor over the option definitions of a sheet's game system. Rows carry
 * OptionDef pointers as item data, so a command first reads the selected row and then works on the
 * definition, leaving shared outline helpers to keep rows and tree in step. A folder is edited as
 * a bare name, any other definition through a round trip into an OptionEditRecord. The global
 * optionEditTarget is pointed at the sheet before a leaf is edited; it is saved when the dialog
 * opens and put back when the object is destroyed.
 */
#include "windows/gamesystems/datasheetoptionsdialog.h"

#include <cstdlib>
#include <cstring>

#include "items/optiondefs.h"
#include "items/optioneditrecord.h"
#include "items/optionstep.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/itemdialogs/newoptiondialog.h"
#include "windows/itemdialogs/optioneditdialog.h"
#include "windows/lists/itemclipboard.h"

namespace {

constexpr int kDataSheetOptionsHelp = 128;

class DataSheetOptionsDlg : public BaseDialog {
public:
    DataSheetOptionsDlg(HWND owner, Sheet* sheet)
        : BaseDialog("datasheetOptions", owner, kDataSheetOptionsHelp), sheet_(sheet)
    {
    }

    ~DataSheetOptionsDlg() override { optionEditTarget = savedTarget_; }

    INT_PTR onInitDialog() override
    {
        savedTarget_ = optionEditTarget;
        optionEditTarget = OptionEditTarget{};
        list_ = getItem(IDC_DSOPT_LIST);
        if (sheet_ && sheet_->gameSystem)
            insertOptionDefRows(list_, -1, sheet_->gameSystem->optionDefs);
        // On an empty list this fails with LB_ERR and changes nothing; updateButtons then disables
        // the commands that need a row.
        SendMessageA(list_, LB_SETCURSEL, 0, 0);
        static const DWORD stretching[] = {IDC_DSOPT_LIST | LayoutStretchWidth | LayoutStretchHeight, 0};
        setLayout(stretching);
        updateButtons();
        return 1;
    }

    void onDrawItem(const DRAWITEMSTRUCT* item) override
    {
        if (item->CtlID == IDC_DSOPT_LIST)
            drawOptItem(item);
        else
            BaseDialog::onDrawItem(item);
    }

    INT_PTR onCharToItem(WPARAM wParam, LPARAM lParam) override
    {
        // WM_CHARTOITEM carries the list handle in lParam and the typed character in the low word
        // of wParam. The list box acts on the returned value: a row index, -1 for its default
        // action or -2 for no further action.
        if ((HWND)lParam == list_)
            return selectOptionByInitial(list_, LOWORD(wParam));
        return BaseDialog::onCharToItem(wParam, lParam);
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDC_DSOPT_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK)
                open();
            else if (HIWORD(wParam) == LBN_SELCHANGE)
                updateButtons();
            return 1;
        case IDC_DSOPT_OPEN: open(); break;
        // OK edits the selected definition and leaves the dialog open; in this switch it is
        // IDCANCEL that closes it.
        case IDOK: edit(); break;
        case IDC_DSOPT_NEW: newDefinition(); break;
        case IDC_DSOPT_COPY: copy(); break;
        // The row is removed only once the clipboard has taken the definition, so a failed copy
        // loses nothing.
        case IDC_DSOPT_CUT:
            if (copy())
                remove();
            break;
        case IDC_DSOPT_DELETE: remove(); break;
        case IDC_DSOPT_PASTE: paste(); break;
        case IDCANCEL:
            clearShownOptionFolders(list_);
            endDialog(0);
            return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
        // The commands that break out of the switch can change the row count or the clipboard, so
        // the buttons are worked out again here.
        updateButtons();
        return 1;
    }

private:
    // Writes the row even when it returns null. LB_GETCURSEL gives -1 without a selection, and
    // LB_ERR as item data is caught before it could pass for a pointer.
    OptionDef* selected(int* row) const
    {
        *row = (int)SendMessageA(list_, LB_GETCURSEL, 0, 0);
        if (*row < 0)
            return nullptr;
        LRESULT data = SendMessageA(list_, LB_GETITEMDATA, *row, 0);
        return data == LB_ERR ? nullptr : reinterpret_cast<OptionDef*>(data);
    }

    void updateButtons()
    {
        bool rows = SendMessageA(list_, LB_GETCOUNT, 0, 0) > 0;
        for (int id : {IDC_DSOPT_CUT, IDC_DSOPT_COPY, IDC_DSOPT_DELETE, IDOK})
            EnableWindow(getItem(id), rows);
        // Paste depends on the clipboard and not on the row count, so a first definition can be
        // pasted into an empty list.
        EnableWindow(getItem(IDC_DSOPT_PASTE), optionListClipboardAvailable());
    }

    void open()
    {
        int row;
        OptionDef* def = selected(&row);
        if (!def)
            return;
        if (isOptionFolder(def))
            toggleOptionFolder(list_, row, def);
        else
            edit();
    }

    // Folders and leaves take separate paths, but both change the definition only after the nested
    // dialog returns IDOK and the new content exists, then mark the sheet and re-sort the row.
    void edit()
    {
        int row;
        OptionDef* def = selected(&row);
        if (!def)
            return;
        if (isOptionFolder(def)) {
            // strncpy adds no terminator when the name fills the field, so the zeroed last byte is
            // what ends a cut name.
            memset(&record_, 0, sizeof record_);
            strncpy(record_.name, optionDefName(def), sizeof record_.name - 1);
            if (runEditOptionListDialog(window(), record_) != IDOK)
                return;
            // The new name is allocated before the old one is freed; if memory runs out the folder
            // keeps its name.
            char* name = _strdup(record_.name);
            if (!name) {
                showOutOfMemory();
                return;
            }
            free(def->folderName);
            def->folderName = name;
            markSheetModified(sheet_, 1);
            moveOptionDefToSortedPlace(list_, sheet_, def, row);
            return;
        }
        optionEditTarget = OptionEditTarget{sheet_, nullptr};
        optionToEditRecord(&def->leaf, &record_);
        if (runEditAdjDialog(window(), record_, true) != IDOK)
            return;
        // The edited leaf is built beside the old one, so a failed conversion frees just the
        // partial copy. The struct assignment below hands the fields of fresh to def, which is why
        // fresh is not freed after it.
        OptionLeaf fresh{};
        fresh.dataSheetId = def->leaf.dataSheetId;
        if (!optionFromEditRecord(&record_, &fresh)) {
            freeOptionLeafFields(&fresh);
            return;
        }
        freeOptionLeafFields(&def->leaf);
        def->leaf = fresh;
        markSheetModified(sheet_, 1);
        moveOptionDefToSortedPlace(list_, sheet_, def, row);
    }

    void newDefinition()
    {
        memset(&record_, 0, sizeof record_);
        if (runNewOptionDialog(window(), record_, true) != IDOK)
            return;
        // Zeroed memory leaves the unfilled pointers null, so freeOptionDef can take a definition
        // abandoned halfway.
        auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
        if (!def) {
            showOutOfMemory();
            return;
        }
        if (record_.kind == kOptionFolderKind) {
            def->defFlags = OPTDEF_FOLDER;
            def->folderName = _strdup(record_.name);
            if (!def->folderName) {
                free(def);
                showOutOfMemory();
                return;
            }
        } else {
            optionEditTarget = OptionEditTarget{sheet_, nullptr};
            if (runEditAdjDialog(window(), record_, true) != IDOK || !optionFromEditRecord(&record_, &def->leaf)) {
                freeOptionDef(def);
                return;
            }
        }
        // After a successful insert the tree owns the definition; until then it belongs to this
        // method, which frees it on failure.
        if (!insertOptionDefAtSelection(list_, sheet_, def))
            freeOptionDef(def);
    }

    bool copy()
    {
        int row;
        OptionDef* def = selected(&row);
        if (!def)
            return false;
        if (!setOptionListClipboard(def)) {
            showMessage("Can't put option on clipboard");
            return false;
        }
        return true;
    }

    void remove()
    {
        int row;
        OptionDef* def = selected(&row);
        OptionDefParent parent;
        // The parent is looked up from the row first, because deleteOptionDefRow needs it to take
        // the definition out of the tree.
        if (def && findOptionDefParent(sheet_, list_, row, def, &parent))
            deleteOptionDefRow(sheet_, list_, row, def, parent);
    }

    void paste()
    {
        const OptionDef* held = getOptionListClipboard();
        if (!held) {
            showMessage("Unable to obtain option from clipboard");
            return;
        }
        // The clipboard keeps its own definition and a deep copy goes into the tree, so the same
        // content can be pasted repeatedly.
        OptionDef* copy = copyOptionDefTree(held, nullptr);
        if (copy && !insertOptionDefAtSelection(list_, sheet_, copy))
            freeOptionDef(copy);
    }

    Sheet* sheet_;
    HWND list_ = nullptr;
    OptionEditRecord record_{};
    OptionEditTarget savedTarget_;
};

}   // namespace

INT_PTR runDataSheetOptionsDialog(HWND owner, Sheet* dataSheet)
{
    DataSheetOptionsDlg dialog(owner, dataSheet);
    return dialog.doModal();
}
