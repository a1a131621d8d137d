/*
 * Two small modal dialogs that fill in an OptionEditRecord owned by the caller. One takes the kind
 * of a new option from radio buttons, with a name for the folder kind; the other edits just the
 * name. Both write to the record only on OK and then hand the command to BaseDialog, so after
 * Cancel the record holds what the caller passed in.
 */
#include "windows/itemdialogs/newoptiondialog.h"

#include <string>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/strutil.h"

namespace {

constexpr int kNewOptionHelp = 129;
constexpr int kOptionListHelp = 142;

struct KindChoice {
    int id;
    int kind;
};
// A new kind needs a row here and a button id between IDC_NEWOPT_EXP and IDC_NEWOPT_ADJDISTLEVEL,
// the range in which onInitDialog sets the one checked button.
constexpr KindChoice kKindChoices[] = {
    {IDC_NEWOPT_EXP, OPT_EXP},
    {IDC_NEWOPT_AUXCOST, OPT_AUXCOST},
    {IDC_NEWOPT_FRAC, OPT_FRAC},
    {IDC_NEWOPT_MULT, OPT_MULT},
    {IDC_NEWOPT_ADD, OPT_ADD},
    {IDC_NEWOPT_PERCENT, OPT_PERCENT},
    {IDC_NEWOPT_ADJ, OPT_ADJ},
    {IDC_NEWOPT_TEXT, OPT_TEXT},
    {IDC_NEWOPT_LIST, kOptionFolderKind},
    {IDC_NEWOPT_ADJDISTCOST, OPT_ADJDISTCOST},
    {IDC_NEWOPT_ADJDISTLEVEL, OPT_ADJDISTLEVEL},
};

class NewOptionDlg : public BaseDialog {
public:
    // withFolder only picks the template. Whether the folder button is enabled depends on the
    // record's kind when the dialog opens.
    NewOptionDlg(HWND owner, OptionEditRecord& record, bool withFolder)
        : BaseDialog(withFolder ? "newOption" : "EditOptionNew", owner, kNewOptionHelp), record_(record)
    {
    }

    INT_PTR onInitDialog() override
    {
        // The record's kind is an input here and becomes the result on OK, so it has to be read
        // before the user confirms.
        bool folderAllowed = record_.kind != kNoFolderKind;
        kind_ = OPT_EXP;
        CheckRadioButton(window(), IDC_NEWOPT_EXP, IDC_NEWOPT_ADJDISTLEVEL, IDC_NEWOPT_EXP);
        if (!folderAllowed)
            EnableWindow(getItem(IDC_NEWOPT_LIST), FALSE);
        // One less than the buffer size, which leaves room for the terminator.
        SendMessageA(getItem(IDC_NEWOPT_NAME), EM_LIMITTEXT, sizeof record_.name - 1, 0);
        // The starting kind is OPT_EXP, which takes no name; choosing the folder kind enables the
        // field.
        EnableWindow(getItem(IDC_NEWOPT_NAME), FALSE);
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        for (const KindChoice& c : kKindChoices)
            if (c.id == id) {
                // Other notifications from these buttons are swallowed without changing the
                // choice.
                if (HIWORD(wParam) == BN_CLICKED) {
                    kind_ = c.kind;
                    bool folder = kind_ == kOptionFolderKind;
                    EnableWindow(getItem(IDC_NEWOPT_NAME), folder);
                    updateOk();
                }
                return 1;
            }
        if (id == IDC_NEWOPT_NAME) {
            if (HIWORD(wParam) == EN_CHANGE)
                updateOk();
            return 1;
        }
        if (id == IDOK) {
            record_.kind = kind_;
            // For the other kinds the record's name is left as the caller set it. The name is not
            // tested for being empty here, as updateOk disables OK in that case.
            if (kind_ == kOptionFolderKind) {
                std::string name;
                getItemText(IDC_NEWOPT_NAME, name);
                copyBounded(record_.name, name.c_str(), sizeof record_.name);
            }
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    // Runs after each change of kind or name, since either can make the entry complete or
    // incomplete. Kinds other than the folder kind need no name and leave OK enabled.
    void updateOk()
    {
        bool ok = true;
        if (kind_ == kOptionFolderKind) {
            std::string name;
            getItemText(IDC_NEWOPT_NAME, name);
            ok = !name.empty();
        }
        EnableWindow(getItem(IDOK), ok);
    }

    OptionEditRecord& record_;
    int kind_ = OPT_EXP;
};

class EditOptionListDlg : public BaseDialog {
public:
    EditOptionListDlg(HWND owner, OptionEditRecord& record)
        : BaseDialog("EditOptionList", owner, kOptionListHelp), record_(record)
    {
    }

    INT_PTR onInitDialog() override
    {
        SendMessageA(getItem(IDC_OPTLIST_NAME), EM_LIMITTEXT, sizeof record_.name - 1, 0);
        setItemText(IDC_OPTLIST_NAME, record_.name);
        // Set explicitly for the opening state, so a record without a name starts with OK
        // disabled.
        EnableWindow(getItem(IDOK), record_.name[0] != 0);
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        std::string name;
        if (id == IDC_OPTLIST_NAME) {
            if (HIWORD(wParam) == EN_CHANGE) {
                getItemText(IDC_OPTLIST_NAME, name);
                EnableWindow(getItem(IDOK), !name.empty());
            }
            return 1;
        }
        if (id == IDOK) {
            getItemText(IDC_OPTLIST_NAME, name);
            // Returns before the base class sees the command, so the dialog stays open and an
            // empty name does not reach the record.
            if (name.empty())
                return 1;
            copyBounded(record_.name, name.c_str(), sizeof record_.name);
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    OptionEditRecord& record_;
};

}   // namespace

INT_PTR runNewOptionDialog(HWND owner, OptionEditRecord& record, bool withFolder)
{
    NewOptionDlg dialog(owner, record, withFolder);
    return dialog.doModal();
}

INT_PTR runEditOptionListDialog(HWND owner, OptionEditRecord& record)
{
    EditOptionListDlg dialog(owner, record);
    return dialog.doModal();
}
