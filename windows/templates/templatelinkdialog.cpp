/*
 * Lets the user give a text box a continuation tag and say whether the box continues another one,
 * then stores both in the box. The tag list is gathered from the text boxes of all pages, but a
 * new tag can be typed too. That a continuation needs a tag is enforced twice, by the state of the
 * OK button and again in accept, which asks its questions before it changes the box. After OK,
 * editTextLink marks the template and repaints the box.
 */
#include "windows/templates/templatelinkdialog.h"

#include <string>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/templates/templateregions.h"

namespace {

constexpr int kTextLinkHelp = 190;
// Posted to itself after a choice in the tag list, whose text is set only after the
// selection-change notification.
constexpr int kRecheckOk = 0x7F00;

class EditTextLinkDlg : public BaseDialog {
public:
    EditTextLinkDlg(HWND owner, PrintTemplate* tmpl, TemplateObject* box)
        : BaseDialog("EditTextLinkDlg", owner, kTextLinkHelp), tmpl_(tmpl), box_(box)
    {
    }

    INT_PTR onInitDialog() override
    {
        HWND tags = getItem(IDC_TEXTLINK_TAG);
        // CB_FINDSTRINGEXACT ignores case, like the comparison in findStartingTextBox, so "Notes"
        // and "NOTES" are listed once, in the spelling met first. Starting at -1 searches the
        // whole list.
        for (TemplatePage* page : tmpl_->pages)
            for (TemplateObject* o : page->objects)
                if (o->kind == TOBJ_TEXTBOX && !o->continuationTag.empty() &&
                    SendMessageA(tags, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)o->continuationTag.c_str()) == CB_ERR)
                    SendMessageA(tags, CB_ADDSTRING, 0, (LPARAM)o->continuationTag.c_str());
        SetWindowTextA(tags, box_->continuationTag.c_str());
        setChecked(IDC_TEXTLINK_CONTINUATION, (box_->textFlags & TEXT_CONTINUATION_BOX) ? BST_CHECKED : 0);
        // Works out the button's first state from the tag and check box just filled in, so it has
        // to come after them.
        enableOk();
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        int code = HIWORD(wParam);
        switch (id) {
        case IDC_TEXTLINK_TAG:
            // Typed text is already in the control when CBN_EDITCHANGE arrives and can be checked
            // at once; a choice from the list has to wait for the posted command.
            if (code == CBN_EDITCHANGE)
                enableOk();
            else if (code == CBN_SELCHANGE)
                PostMessageA(window(), WM_COMMAND, MAKEWPARAM(kRecheckOk, 0), 0);
            return 1;
        case IDC_TEXTLINK_CONTINUATION:
        case kRecheckOk: enableOk(); return 1;
        case IDOK: accept(); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    std::string tag() const
    {
        std::string text;
        getItemText(IDC_TEXTLINK_TAG, text);
        return text;
    }

    // A continuation needs a tag to continue.
    void enableOk() { EnableWindow(getItem(IDOK), !isChecked(IDC_TEXTLINK_CONTINUATION) || !tag().empty()); }

    void accept()
    {
        std::string chosen = tag();
        bool continuation = isChecked(IDC_TEXTLINK_CONTINUATION) == BST_CHECKED;
        // The button can lag behind for a moment between a list choice and the posted recheck, so
        // the rule is tested again.
        if (continuation && chosen.empty())
            return;
        // A tag without a partner is allowed after a Yes. Any other answer returns to the dialog
        // with the box unchanged.
        if (continuation && !findStartingTextBox(tmpl_, box_, chosen.c_str()) &&
            showMessageBox(window(), "Warning", MB_YESNOCANCEL | MB_ICONEXCLAMATION,
                           "There is no starting text box with the continuation tag '%s'.\r\n\r\nAre you sure you "
                           "want to use this continuation tag?",
                           chosen.c_str()) != IDYES)
            return;
        if (continuation && !box_->text.empty()) {
            if (showMessageBox(window(), "Warning", MB_YESNOCANCEL | MB_ICONEXCLAMATION, "%s",
                               "You have set this text box to be a continuation. Continuation text boxes may not "
                               "have text associated with them. Do you want to mark the text box as a continuation "
                               "and throw the text away?") != IDYES)
                return;
            // The text goes after the last question has been answered with Yes, so a refusal loses
            // nothing. A box that is not a continuation keeps its text.
            box_->text.clear();
        }
        if (continuation)
            box_->textFlags |= TEXT_CONTINUATION_BOX;
        else
            box_->textFlags &= ~TEXT_CONTINUATION_BOX;
        box_->continuationTag = chosen;
        endDialog(IDOK);
    }

    PrintTemplate* tmpl_;
    TemplateObject* box_;
};

}   // namespace

// Walks pages and objects in order and returns the first text box whose tag matches, or null. The
// given box is skipped, since a box already tagged "A" would otherwise find itself. Kind and tag
// alone decide.
TemplateObject* findStartingTextBox(PrintTemplate* tmpl, const TemplateObject* box, const char* tag)
{
    // Untagged text boxes hold an empty tag, so a search for an empty one would match the first of
    // them.
    if (!tag || !*tag)
        return nullptr;
    for (TemplatePage* page : tmpl->pages)
        for (TemplateObject* o : page->objects)
            if (o != box && o->kind == TOBJ_TEXTBOX && lstrcmpiA(o->continuationTag.c_str(), tag) == 0)
                return o;
    return nullptr;
}

void editTextLink(HWND window, PrintTemplate* tmpl, TemplateObject* box)
{
    EditTextLinkDlg dialog(window, tmpl, box);
    if (dialog.doModal() != IDOK)
        return;
    // Reached on any OK, also when tag and check box are the same as before.
    tmpl->flags |= TEMPLATE_MODIFIED;
    invalidateObj(window, tmpl, box);
}
