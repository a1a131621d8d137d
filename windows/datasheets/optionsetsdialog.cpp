/*
 * Shows the document's dynamic option sets as a tree, with sets at the root and their values
 * below, and lets the user add, rename and delete both. Each action changes the document's sets
 * directly and marks the document changed, so closing the dialog takes nothing back. Tree items
 * carry pointers to the set or value they show, and the selection decides which set or value an
 * action applies to. Label edits are subclassed while they last, then turned into a rename whose
 * result is written back to the tree.
 */
#include "windows/datasheets/optionsetsdialog.h"

#include <commctrl.h>

#include <string>

#include "model/dynoptions.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/resizelayout.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

// The label's edit control takes Enter and Escape itself, so that they end the edit
// instead of pressing the dialog's buttons.
class LabelEditKeys : public WindowSubclass {
public:
    using WindowSubclass::WindowSubclass;
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The dialog manager asks this before it handles a key itself; claiming all keys makes
        // Enter and Escape reach the edit control.
        if (msg == WM_GETDLGCODE)
            return DLGC_WANTALLKEYS;
        return WindowSubclass::handleMessage(window, msg, wParam, lParam);
    }
};

LPARAM itemData(HWND tree, HTREEITEM item)
{
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    // Zero stands for an item that could not be read, and rename gives up on it.
    return SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv) ? tv.lParam : 0;
}

bool setLabel(HWND tree, HTREEITEM item, const std::string& text)
{
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    // The structure wants a writable pointer because it also serves for reading; setting an item
    // just reads the text.
    tv.pszText = const_cast<char*>(text.c_str());
    return SendMessageA(tree, TVM_SETITEMA, 0, (LPARAM)&tv) != 0;
}

class OptionSetsDlg : public BaseDialog {
public:
    OptionSetsDlg(HWND parent, TabbedEditor& editor)
        : BaseDialog("EditOptionSets", parent, HELP_OPTION_SETS), editor_(editor)
    {
    }
    // Covers a dialog that goes away while a label is still being edited.
    ~OptionSetsDlg() override { dropLabelKeys(); }

    INT_PTR onInitDialog() override
    {
        centerWindow();
        static const DWORD layout[] = {IDC_OPTSETS_TREE | LayoutStretchWidth | LayoutStretchHeight, 0};
        setLayout(layout);
        // Must come before the first call of sets(), which dereferences the pointer unchecked. The
        // empty collection stays with the document and does not count as a change.
        if (!editor_.document.dynamicOptions)
            editor_.document.dynamicOptions = new DynamicOptionSets;
        sets().fillTreeView(tree());
        updateButtons();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDC_OPTSETS_DELETE: deleteSelection(); return 1;
        case IDC_OPTSETS_SET:
            // Typing a set name makes New Set the default button, so Enter adds what was just
            // typed; the value and data fields do the same for New Value.
            if (code == EN_CHANGE)
                setDefaultButton(&defaultButton_, IDC_OPTSETS_NEW_SET);
            return 1;
        case IDC_OPTSETS_VALUE:
        case IDC_OPTSETS_DATA:
            if (code == EN_CHANGE)
                setDefaultButton(&defaultButton_, IDC_OPTSETS_NEW_VALUE);
            return 1;
        case IDC_OPTSETS_NEW_SET: newSet(); return 1;
        case IDC_OPTSETS_NEW_VALUE: newValue(); return 1;
        case IDCANCEL: return endDialog(0);
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

    INT_PTR onNotify(WPARAM wParam, LPARAM lParam) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != IDC_OPTSETS_TREE)
            return BaseDialog::onNotify(wParam, lParam);
        switch (header->code) {
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW: updateButtons(); return 1;
        case TVN_BEGINLABELEDITA:
        case TVN_BEGINLABELEDITW:
            // Drops any subclass left from an earlier edit, so that there is one at most.
            dropLabelKeys();
            if (HWND edit = (HWND)SendMessageA(tree(), TVM_GETEDITCONTROL, 0, 0))
                labelKeys_ = new LabelEditKeys(edit);
            // A dialog procedure passes its notification result through DWLP_MSGRESULT; FALSE lets
            // the edit begin.
            SetWindowLongPtrA(window(), DWLP_MSGRESULT, FALSE);
            return 1;
        case TVN_ENDLABELEDITA: {
            dropLabelKeys();
            auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
            // The text is null when the edit was cancelled, and an empty label is ignored too, so
            // the old name stays in both cases.
            if (info->item.pszText && info->item.pszText[0])
                rename(info->item.hItem, info->item.pszText);
            // The label shows what the set or value became, never the typed text.
            SetWindowLongPtrA(window(), DWLP_MSGRESULT, FALSE);
            return 1;
        }
        default: return BaseDialog::onNotify(wParam, lParam);
        }
    }

private:
    HWND tree() const { return getItem(IDC_OPTSETS_TREE); }
    DynamicOptionSets& sets() { return *editor_.document.dynamicOptions; }
    HTREEITEM selection() const { return (HTREEITEM)SendMessageA(tree(), TVM_GETNEXTITEM, TVGN_CARET, 0); }

    void dropLabelKeys()
    {
        if (labelKeys_) {
            // Detached before it is deleted, because the edit control would otherwise go on
            // sending messages to a freed object.
            labelKeys_->unsubclass();
            delete labelKeys_;
            labelKeys_ = nullptr;
        }
    }

    void updateButtons()
    {
        // A value needs a set to belong to, so its fields and button, like Delete, work just while
        // something is selected. New Set is left out because it needs no selection.
        BOOL selected = selection() != nullptr;
        for (int id : {IDC_OPTSETS_DELETE, IDC_OPTSETS_VALUE, IDC_OPTSETS_DATA, IDC_OPTSETS_NEW_VALUE})
            EnableWindow(getItem(id), selected);
    }

    void deleteSelection()
    {
        if (selection()) {
            sets().deleteTreeSelection(tree());
            setModified(editor_, true);
        }
        // Run even if nothing was deleted, since the selection may now be gone.
        updateButtons();
    }

    HTREEITEM setItem(const DynamicOptionSet* set) const
    {
        // Walks the root items alone, since sets stand there and values are their children. The
        // match is by the pointer stored in the item, not by label.
        for (auto item = (HTREEITEM)SendMessageA(tree(), TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
             item = (HTREEITEM)SendMessageA(tree(), TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item))
            if (itemData(tree(), item) == (LPARAM)set)
                return item;
        return nullptr;
    }

    void newSet()
    {
        std::string name;
        getItemText(IDC_OPTSETS_SET, name);
        if (!name.empty()) {
            // A set of that name (in any case) is only selected: sets are one per name.
            DynamicOptionSet* set = sets().findSet(name.c_str());
            HTREEITEM item = set ? setItem(set) : nullptr;
            // The set is created just when none was found, and only then is the document marked
            // changed. An existing set goes straight to the selection below.
            if (!set && (set = sets().getOrCreateSet(name.c_str())) != nullptr) {
                item = sets().insertSetInTree(tree(), set);
                setModified(editor_, true);
            }
            if (item)
                SendMessageA(tree(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
            updateButtons();
        }
        // Focus returns to the field with its text selected, so the next name can be typed over
        // it.
        focusAndSelect(IDC_OPTSETS_SET);
    }

    void newValue()
    {
        std::string name, data;
        getItemText(IDC_OPTSETS_VALUE, name);
        getItemText(IDC_OPTSETS_DATA, data);
        // An empty name adds nothing, while empty data is accepted. The document is marked changed
        // just when the value was really added.
        if (!name.empty() && sets().addValueToTreeSelection(tree(), name.c_str(), data.c_str()))
            setModified(editor_, true);
        focusAndSelect(IDC_OPTSETS_VALUE);
    }

    void focusAndSelect(int id)
    {
        SetFocus(getItem(id));
        SendMessageA(getItem(id), EM_SETSEL, 0, -1);
    }

    void rename(HTREEITEM item, const char* text)
    {
        HTREEITEM parent = (HTREEITEM)SendMessageA(tree(), TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item);
        // The level tells what the item's pointer is: an item with a parent holds a value, a root
        // item holds a set. The casts below depend on it.
        if (parent) {
            auto* value = reinterpret_cast<DynamicOptionValue*>(itemData(tree(), item));
            if (!value)
                return;
            value->setFromText(text);
            std::string shown;
            // Read back from the value, since its display text can differ from what was typed.
            value->getDisplayText(shown);
            setLabel(tree(), item, shown);
            setModified(editor_, true);
            return;
        }
        auto* set = reinterpret_cast<DynamicOptionSet*>(itemData(tree(), item));
        if (!set)
            return;
        // Copied first, because the rename changes the name it is read from.
        std::string oldName = set->name();
        if (sets().renameSet(oldName.c_str(), text) && setLabel(tree(), item, set->name())) {
            // A new name can belong elsewhere in the order, so the root items are sorted again;
            // the values below them are not touched.
            SendMessageA(tree(), TVM_SORTCHILDREN, 0, (LPARAM)TVI_ROOT);
            setModified(editor_, true);
        }
    }

    TabbedEditor& editor_;
    int defaultButton_ = -1;
    // Owned by the dialog, and null while no label is being edited.
    LabelEditKeys* labelKeys_ = nullptr;
};

}   // namespace

INT_PTR runOptionSetsDialog(HWND parent, TabbedEditor& editor)
{
    OptionSetsDlg dialog(parent, editor);
    return dialog.doModal();
}
