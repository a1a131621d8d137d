// Choose Value: one value of a macro argument type of class choose.
#include <memory>
#include <string>

#include "model/macroargtype.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/windowutil.h"
#include "windows/datasheets/macroargdialogs.h"
#include "windows/datasheets/macrochoices.h"

namespace {

// The value field is what counts: selecting a list entry copies its text there, and OK reads the
// field, not the list. When the type allows no free entry the field is disabled but still carries
// the chosen text.
class MacroChooseValueDlg : public BaseDialog {
public:
    MacroChooseValueDlg(HWND parent, ChooseArgType& type, std::string& value)
        : BaseDialog("MacroChooseValue", parent, 0), type_(type), value_(value)
    {
    }

    INT_PTR onInitDialog() override
    {
        // The list box wrapper needs the dialog's window, so it is made here and not in the
        // constructor.
        choices_ = std::make_unique<ListBoxControl>(window(), IDC_CHOOSEVALUE_LIST, 0);
        MacroChoices choices;
        gatherMacroChoices(window(), type_, type_.choices, choices);
        for (const std::string& entry : choices.plain)
            choices_->add(entry.c_str());
        for (const std::string& entry : choices.gathered)
            choices_->add(entry.c_str());
        // The search must follow the filling of the list; a negative result means the current
        // value is not among the choices.
        int found = choices_->findExact(value_.c_str());
        HWND field = getItem(IDC_CHOOSEVALUE_VALUE);
        EnableWindow(field, type_.freeEntry);
        // The value as it is: completing it from the list would change it unasked.
        setItemText(IDC_CHOOSEVALUE_VALUE, value_);
        // Created after the text is set, so that an EN_CHANGE caused by setItemText still finds
        // completion_ null and completes nothing.
        completion_ = new AutoCompleteEdit(field, *choices_);
        if (found >= 0) {
            choices_->setCurrent(found);
        } else {
            // A value outside the list selects no entry, since a selection would suggest a choice
            // the user has not made; the caret alone goes to the first entry.
            choices_->setCurrent(-1);
            choices_->setCaret(0);
        }
        SetWindowTextA(window(), type_.title.c_str());
        setItemText(IDC_MACROARG_PROMPT, type_.prompt);
        SetFocus(type_.freeEntry ? field : choices_->window());
        centerOverFrame(window());
        // Returning 0 tells the dialog manager that the focus was set here, so it does not move it
        // to the default control.
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDOK: getItemText(IDC_CHOOSEVALUE_VALUE, value_); return endDialog(IDOK);
        case IDCANCEL: return endDialog(IDCANCEL);
        case IDC_MACROARG_MACRO_HELP: showArgTypeMacroHelp(window(), type_); return 1;
        case IDC_MACROARG_HELP:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_MACRO_CHOOSE_VALUE);
            return 1;
        case IDC_CHOOSEVALUE_LIST:
            if (code == LBN_SELCHANGE) {
                std::string text;
                if (choices_->textAt(choices_->currentIndex(), text) >= 0)
                    setItemText(IDC_CHOOSEVALUE_VALUE, text);
            } else if (code == LBN_DBLCLK) {
                // A double click takes the same path as the OK button, so it too returns the text
                // of the field.
                SendMessageA(window(), WM_COMMAND, IDOK, 0);
            }
            return 1;
        case IDC_CHOOSEVALUE_VALUE:
            if (code == EN_CHANGE && completion_)
                completion_->complete();
            return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    ChooseArgType& type_;
    std::string& value_;   // written on OK only
    std::unique_ptr<ListBoxControl> choices_;
    AutoCompleteEdit* completion_ = nullptr;   // deletes itself with its window
};

}   // namespace

int runMacroChooseValueDialog(ChooseArgType* type, HWND parent, std::string& value)
{
    // The dialog edits a copy, and any result but IDOK leaves the caller's value as it was.
    std::string chosen = value;
    MacroChooseValueDlg dialog(parent, *type, chosen);
    if (dialog.doModal() != IDOK)
        return 0;
    value = chosen;
    return 1;
}
