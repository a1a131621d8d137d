// Choose Values: the values of a macro argument type of class list or duplist, joined by
// the type's terminator.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lang/regex.h"
#include "model/itemfind.h"
#include "model/macroargtype.h"
#include "model/macrodatasheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/stringclasses.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/datasheets/macroargdialogs.h"
#include "windows/datasheets/macrochoices.h"
#include "windows/selectitem/selectitemdialog.h"

namespace {

// A control's rectangle in the dialog's client coordinates.
RECT controlRect(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // A null source window means screen coordinates, and the count of 2 converts both corners of
    // the rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Expects the rectangle in the parent's client coordinates, as controlRect gives it. SetWindowPos
// wants a width and height instead of the right and bottom edges, and SWP_NOZORDER keeps the tab
// order as it is.
void placeControl(HWND control, const RECT& r)
{
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The selected_ list box holds the result while the dialog is open: the value is split into it at
// the start, the buttons edit it, and OK joins it again. choices_ offers values to pick and also
// feeds the completion of the value field. When values may not repeat, a value moves out of
// choices_ as it is selected and returns when it is deleted. The layout depends on whether the
// type has choices, free entry and a category to choose from.
class MacroListDlg : public BaseDialog {
public:
    MacroListDlg(HWND parent, ListArgType& type, std::string& value)
        : BaseDialog("MacroList", parent, 0), type_(type), value_(value)
    {
    }

    INT_PTR onInitDialog() override
    {
        SetWindowTextA(window(), type_.title.c_str());
        setItemText(IDC_MACROARG_PROMPT, type_.prompt);
        selected_ = std::make_unique<ListBoxControl>(window(), IDC_MACROLIST_SELECTED, 0);
        choices_ = std::make_unique<ListBoxControl>(window(), IDC_MACROLIST_CHOICES, 0);
        valueField_ = getItem(IDC_MACROLIST_VALUE);
        completion_ = new AutoCompleteEdit(valueField_, *choices_);

        // With the terminator ", " the delimiter is the comma alone: "a, b" splits into "a" and "
        // b", and trimming removes the blank. Pieces that are empty after trimming are dropped.
        StringTokenizer pieces(value_.c_str(), terminatorDelimiters(type_.terminator).c_str());
        std::string piece;
        while (pieces.next(piece)) {
            trimString(piece);
            if (!piece.empty())
                selected_->add(piece.c_str());
        }
        selected_->setCurrent(0);

        // The three rectangles are measured before anything moves, because the layouts below
        // combine the original edges.
        RECT choicesRect = controlRect(window(), choices_->window());
        RECT selectedRect = controlRect(window(), selected_->window());
        RECT fieldRect = controlRect(window(), valueField_);
        HWND focus = valueField_;
        // Without choices their list is hidden and the selected values stretch up over its place.
        // The hidden list box still exists, so the code that uses choices_ needs no null test.
        if (type_.choices.empty()) {
            ShowWindow(choices_->window(), SW_HIDE);
            selectedRect.top = choicesRect.top;
            placeControl(selected_->window(), selectedRect);
        } else {
            MacroChoices choices;
            gatherMacroChoices(window(), type_, type_.choices, choices);
            // Inserting at a counted position keeps the plain entries ahead of the gathered ones.
            int next = 0;
            for (const auto* part : {&choices.plain, &choices.gathered})
                for (const std::string& entry : *part)
                    if (type_.duplicates || selected_->findExact(entry.c_str()) < 0)
                        choices_->insert(next++, entry.c_str());
            if (type_.freeEntry) {
                // With no category to choose from, the Choose button goes and the field widens to
                // the right edge of the choices.
                if (type_.chooseCategory.empty()) {
                    ShowWindow(getItem(IDC_MACROLIST_CHOOSE), SW_HIDE);
                    fieldRect.right = choicesRect.right;
                    placeControl(valueField_, fieldRect);
                }
            } else {
                // Without free entry the choices also take over the place of the hidden field,
                // from its top left corner down to their own bottom. Change is disabled because it
                // works on typed text.
                ShowWindow(valueField_, SW_HIDE);
                placeControl(choices_->window(),
                             {fieldRect.left, fieldRect.top, choicesRect.right, choicesRect.bottom});
                focus = choices_->window();
                EnableWindow(getItem(IDC_MACROLIST_CHANGE), FALSE);
                ShowWindow(getItem(IDC_MACROLIST_CHOOSE), SW_HIDE);
            }
            choices_->setCurrent(0);
        }
        // The same widening of the field for a type that has no choices, which the branch above
        // did not reach.
        if (type_.choices.empty() && type_.chooseCategory.empty()) {
            ShowWindow(getItem(IDC_MACROLIST_CHOOSE), SW_HIDE);
            fieldRect.right = choicesRect.right;
            placeControl(valueField_, fieldRect);
        }
        SetFocus(focus);
        centerOverFrame(window());
        return 0;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDOK: {
            std::string joined, entry;
            for (int i = 0; i < selected_->count(); i++) {
                selected_->textAt(i, entry);
                // The terminator stands between entries and not after the last: "a", "b" and "c"
                // with "; " become "a; b; c".
                if (i)
                    joined += type_.terminator;
                joined += entry;
            }
            value_ = joined;
            return endDialog(IDOK);
        }
        case IDCANCEL: return endDialog(IDCANCEL);
        case IDC_MACROARG_MACRO_HELP: showArgTypeMacroHelp(window(), type_); return 1;
        case IDC_MACROARG_HELP: {
            int context = !type_.freeEntry         ? HELP_MACRO_LIST_PICKED
                          : !type_.choices.empty() ? HELP_MACRO_LIST_CHOICES
                                                   : HELP_MACRO_LIST_TYPED;
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, (ULONG_PTR)context);
            return 1;
        }
        case IDC_MACROLIST_VALUE:
            if (code == EN_CHANGE) {
                // While the user types, Enter should add the value. add and pickChoice hand the
                // default back to OK, so the next Enter closes the dialog.
                setDefaultButton(&defaultId_, IDC_MACROLIST_ADD);
                if (completion_)
                    completion_->complete();
            }
            return 1;
        case IDC_MACROLIST_SELECTED:
            // Copies the entry to the field so that the user can edit it there and put it back
            // with Change.
            if (code == LBN_SELCHANGE && type_.freeEntry)
                setItemText(IDC_MACROLIST_VALUE, currentText(*selected_));
            return 1;
        case IDC_MACROLIST_ADD: add(); return 1;
        case IDC_MACROLIST_DELETE: remove(); return 1;
        case IDC_MACROLIST_CHANGE: change(); return 1;
        case IDC_MACROLIST_UP: move(-1); return 1;
        case IDC_MACROLIST_DOWN: move(1); return 1;
        case IDC_MACROLIST_CHOICES:
            if (code == LBN_SELCHANGE) {
                // Without free entry the field is hidden, and a selection just waits for Add or a
                // double click.
                if (type_.freeEntry) {
                    setItemText(IDC_MACROLIST_VALUE, currentText(*choices_));
                    setDefaultButton(&defaultId_, IDC_MACROLIST_ADD);
                }
            } else if (code == LBN_DBLCLK) {
                pickChoice(true);
            }
            return 1;
        case IDC_MACROLIST_CHOOSE: chooseItem(); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    static std::string currentText(const ListBoxControl& list)
    {
        std::string text;
        list.textAt(list.currentIndex(), text);
        return text;
    }

    // Whether the value may join the selected values, saying why not. A delimiter
    // character would split the value when the dialog opens again. `replacing` is the
    // entry a change replaces (-1 for none), which does not count as already present.
    bool valueAllowed(const std::string& value, int replacing)
    {
        std::string delimiters = terminatorDelimiters(type_.terminator);
        // With the terminator "; " any ';' in the value is refused while blanks are allowed. A
        // terminator made of blanks leaves no delimiter characters, so it is looked for as a
        // whole: with " " the value "New York" is refused. An empty terminator refuses nothing.
        bool splits = delimiters.empty()
                          ? value.find(type_.terminator) != std::string::npos && !type_.terminator.empty()
                          : value.find_first_of(delimiters) != std::string::npos;
        if (splits) {
            showMessageBox(window(), "Value Not Allowed", MB_ICONEXCLAMATION,
                           "\"%s\" may not appear in the value because it is used as a delimiter.",
                           type_.terminator.c_str());
            return false;
        }
        if (!type_.checkExpression.empty()) {
            // The anchors make the expression cover the whole value: "[0-9]+" accepts "12" but not
            // "12a".
            std::string pattern = "^" + type_.checkExpression + "$";
            regexp* program = regcomp(pattern.c_str());
            if (!program) {
                showMessageBox(window(), "Check Expression Error", MB_ICONEXCLAMATION,
                               "The check expression, \"%s\", did not compile.", type_.checkExpression.c_str());
                return false;
            }
            bool matches = regexec(program, value.c_str()) == 1;
            // Freed before the result is examined, so that both outcomes release the compiled
            // program.
            free(program);
            if (!matches) {
                showMessageBox(window(), "Error", 0, "%s",
                               type_.checkMessage.empty() ? "The value you entered is not formatted properly."
                                                          : type_.checkMessage.c_str());
                return false;
            }
        }
        if (!type_.duplicates) {
            int present = selected_->findExact(value.c_str());
            // A change that leaves the entry's text as it was finds the entry itself, which must
            // not count as a repeat.
            if (present >= 0 && present != replacing) {
                showMessageBox(window(), "Already Present", MB_ICONASTERISK,
                               "The item %s is already present in the list.", value.c_str());
                return false;
            }
        }
        return true;
    }

    // Takes the value out of the choices once selected, when values may not repeat.
    void dropFromChoices(const std::string& value)
    {
        if (type_.duplicates || type_.choices.empty())
            return;
        // A typed value need not be one of the choices; then nothing is found and nothing is
        // removed.
        int at = choices_->findExact(value.c_str());
        if (at >= 0)
            choices_->deleteAt(at);
    }

    // Without free entry this picks the selected choice. Otherwise the typed value is checked and
    // goes in after the current entry: with entry 1 current it is inserted at 2.
    void add()
    {
        if (!type_.freeEntry) {
            pickChoice(false);
            return;
        }
        std::string value;
        getItemText(IDC_MACROLIST_VALUE, value);
        if (value.empty() || !valueAllowed(value, -1))
            return;
        selected_->insert(selected_->currentIndex() + 1, value.c_str());
        if (choices_->count() > 0)
            dropFromChoices(value);
        // Selects the whole text, so that typing the next value replaces this one.
        SendMessageA(valueField_, EM_SETSEL, 0, -1);
        setDefaultButton(&defaultId_, IDOK);
    }

    // The selected choice joins the selected values: at the end (Add), or after the
    // selected value (a double click).
    void pickChoice(bool afterSelected)
    {
        std::string value;
        // Choices are checked like typed values, since a name gathered from the game system may
        // contain a delimiter or fail the check expression.
        if (choices_->textAt(choices_->currentIndex(), value) < 0 || !valueAllowed(value, -1))
            return;
        selected_->insert(afterSelected ? selected_->currentIndex() + 1 : -1, value.c_str());
        dropFromChoices(value);
        setDefaultButton(&defaultId_, IDOK);
    }

    // The text is read before the entry is deleted, because it goes back to the choices when
    // values may not repeat. That holds for a typed value too, even if it was no choice before,
    // and the search keeps it from being listed twice.
    void remove()
    {
        int at = selected_->currentIndex();
        if (at < 0)
            return;
        std::string value;
        selected_->textAt(at, value);
        selected_->deleteAt(at);
        if (!type_.duplicates && choices_->findExact(value.c_str()) < 0)
            choices_->add(value.c_str());
    }

    void change()
    {
        int at = selected_->currentIndex();
        if (!type_.freeEntry || at < 0)
            return;
        std::string value;
        getItemText(IDC_MACROLIST_VALUE, value);
        // Passing the entry's own index lets valueAllowed leave it out of the test for repeats.
        if (value.empty() || !valueAllowed(value, at))
            return;
        // Deleting and then inserting at the same index replaces the text and keeps the entry's
        // place in the order.
        selected_->deleteAt(at);
        selected_->insert(at, value.c_str());
    }

    void move(int direction)
    {
        int at = selected_->currentIndex();
        int to = at + direction;
        // Rejects a missing selection as well as the first entry moving up (to is -1) and the last
        // moving down (to equals the count).
        if (at < 0 || to < 0 || to >= selected_->count())
            return;
        std::string value;
        selected_->textAt(at, value);
        // The target index is right for the list after the deletion: moving "a" down in a, b, c
        // leaves b, c, and inserting at 1 gives b, a, c.
        selected_->deleteAt(at);
        selected_->insert(to, value.c_str());
        // Keeps the moved entry current, so that pressing the button again moves the same one on.
        selected_->setCurrent(to);
    }

    // Puts the name of the chosen item into the value field, at the caret or over the selected
    // text, and not into the list. The user still has to press Add, which is where the value is
    // checked. Without a game system or a matching category nothing happens.
    void chooseItem()
    {
        GameSystem* gs = type_.dataSheet ? type_.dataSheet->gameSystem : nullptr;
        Category* category = gs ? findCategory(gs, type_.chooseCategory.c_str(), 1) : nullptr;
        if (!category)
            return;
        SelectItemDlg picker(window(), gs, nullptr, category, nullptr, nullptr, true, true,
                             type_.chooseTitle.empty() ? nullptr : type_.chooseTitle.c_str());
        Item* item = nullptr;
        if (picker.choose(&item) == 1 && item && item->name)
            SendMessageA(valueField_, EM_REPLACESEL, TRUE, (LPARAM)item->name);
    }

    ListArgType& type_;
    std::string& value_;   // written on OK only
    std::unique_ptr<ListBoxControl> selected_;
    std::unique_ptr<ListBoxControl> choices_;
    HWND valueField_ = nullptr;
    AutoCompleteEdit* completion_ = nullptr;   // deletes itself with its window
    // The current default button, passed by address to setDefaultButton when typing or adding
    // switches between Add and OK.
    int defaultId_ = IDOK;
};

}   // namespace

int runMacroListDialog(ListArgType* type, HWND parent, std::string& value)
{
    // The dialog works on a copy that replaces the caller's value after OK; any other result
    // returns 0 and changes nothing.
    std::string chosen = value;
    MacroListDlg dialog(parent, *type, chosen);
    if (dialog.doModal() != IDOK)
        return 0;
    value = chosen;
    return 1;
}
