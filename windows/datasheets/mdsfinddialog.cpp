/*
 * Runs the find and replace dialog of the tabbed editor and the repeated search that works without
 * it. Both keep their settings in the shared mdsSearch, which is why a later search can go on with
 * the last text and options. Each dialog action first stores the fields there, then searches from
 * the current element and its current column, and shows what was found. Replacements go through
 * changedElement, which brings list, tree and columns up to date and marks the document as
 * modified.
 */
#include "windows/datasheets/mdsfinddialog.h"

#include <string>

#include "model/mdselements.h"
#include "model/mdssearch.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/datasheets/tabbededitor.h"

namespace {

// The column is set after the element is shown, and the redraw comes last so that it paints the
// new column.
void showAt(TabbedEditor& editor, MdsElement* element, int column)
{
    showElement(editor, element);
    element->setCurrentColumn(column);
    redrawElement(editor, element);
}

// The search state's start column (and macro) for a search from the element.
void prepareStart(MdsElement* element)
{
    int current = element && element->isMacroCall() ? element->currentColumn() : 0;
    std::string name;
    // Macro mode survives only if the element yields a macro name. Otherwise it is switched off in
    // the shared state, so later searches run without it too.
    if (mdsSearch.macroMode && element && element->getMacroName(name)) {
        mdsSearch.macroName = name;
    } else {
        mdsSearch.macroMode = false;
        mdsSearch.macroName.clear();
    }
    mdsSearch.startColumn = current;
}

// From the element (the first one, itself included, when there is none).
MdsElement* searchFrom(TabbedEditor& editor, MdsElement* element, MdsElement* stop, int stopColumn, bool& error)
{
    prepareStart(element);
    // Without a given stop, the start doubles as the end point: a search from column 2 of an
    // element also gets that element and column 2 as its stop.
    if (!stop) {
        stop = element;
        stopColumn = mdsSearch.startColumn;
    }
    return findNext(editor.document, mdsSearch, element, mdsSearch.startColumn, element == nullptr, stop, stopColumn,
                    error);
}

void updateFolderLabel(TabbedEditor& editor, MdsElement* element)
{
    if (!element->isFolder() || !element->treeItem)
        return;
    // TVITEMA takes a writable char pointer, so the label is set from a local copy of the name.
    std::string name = static_cast<MdsFolder*>(element)->name;
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = element->treeItem;
    item.pszText = name.data();
    SendMessageA(editor.tree, TVM_SETITEMA, 0, (LPARAM)&item);
}

void changedElement(TabbedEditor& editor, MdsElement* element)
{
    redrawElement(editor, element);
    updateFolderLabel(editor, element);
    // The columns belong to the current element, so a change elsewhere, as in a replace
    // everywhere, leaves them alone.
    if (element->isMacroCall() && element == currentElement(editor))
        showColumns(editor, element);
    setModified(editor, true);
}

class MdsFindDlg : public BaseDialog {
public:
    MdsFindDlg(HWND parent, TabbedEditor& editor) : BaseDialog("MDSFIND", parent, HELP_MDS_FIND), editor_(editor) {}

    INT_PTR onInitDialog() override
    {
        SetDlgItemTextA(window(), IDC_MDSFIND_TEXT, mdsSearch.findText.c_str());
        SetDlgItemTextA(window(), IDC_MDSFIND_REPLACE, mdsSearch.replaceText.c_str());
        MdsElement* element = currentElement(editor_);
        // Searching within a macro is offered only from a macro call whose current column is above
        // 0. The box is unchecked otherwise, even if macroMode is still set from an earlier
        // search.
        bool macro = element && element->isMacroCall() && element->currentColumn() > 0;
        EnableWindow(getItem(IDC_MDSFIND_MACRO), macro);
        CheckDlgButton(window(), IDC_MDSFIND_MACRO, macro && mdsSearch.macroMode ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(window(), IDC_MDSFIND_IGNORE_CASE, mdsSearch.ignoreCase ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(window(), IDC_MDSFIND_REGEX, mdsSearch.regularExpression ? BST_CHECKED : BST_UNCHECKED);
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        // The dialog is not ended here, so it stays open after a search.
        case IDOK: find(); return 1;
        case IDC_MDSFIND_REPLACE_ONE: replace(); return 1;
        case IDC_MDSFIND_REPLACE_ALL: replaceEverywhere(); return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    // Must run before a search or notFound, since both read mdsSearch and not the controls. A
    // disabled macro box counts as unchecked.
    void storeFields()
    {
        getItemText(IDC_MDSFIND_TEXT, mdsSearch.findText);
        getItemText(IDC_MDSFIND_REPLACE, mdsSearch.replaceText);
        mdsSearch.macroMode = IsWindowEnabled(getItem(IDC_MDSFIND_MACRO)) &&
                              IsDlgButtonChecked(window(), IDC_MDSFIND_MACRO) == BST_CHECKED;
        mdsSearch.ignoreCase = IsDlgButtonChecked(window(), IDC_MDSFIND_IGNORE_CASE) == BST_CHECKED;
        mdsSearch.regularExpression = IsDlgButtonChecked(window(), IDC_MDSFIND_REGEX) == BST_CHECKED;
    }
    void notFound()
    {
        showMessageBox(window(), "Not Found", MB_OK, "Could not find the text \"%s\".", mdsSearch.findText.c_str());
        selectFindText();
    }
    // Reports everything replaced since the last report, then starts counting from zero.
    void reportTotal()
    {
        showMessageBox(window(), "No More Found", MB_OK, "Made %d replacement(s).", replacements_);
        selectFindText();
        replacements_ = 0;
    }
    void selectFindText()
    {
        SendDlgItemMessageA(window(), IDC_MDSFIND_TEXT, EM_SETSEL, 0, -1);
        SetFocus(getItem(IDC_MDSFIND_TEXT));
    }
    void find()
    {
        storeFields();
        bool error = false;
        if (MdsElement* found = searchFrom(editor_, currentElement(editor_), nullptr, 0, error)) {
            showAt(editor_, found, mdsSearch.foundColumn);
            // An error during the search is kept apart from a plain miss, so no "Not Found"
            // message follows it.
            shown_++;
        } else if (!error) {
            notFound();
        }
    }
    void replace()
    {
        MdsElement* element = currentElement(editor_);
        if (!element)
            return;
        storeFields();
        // Read before the replacement, because this column limits the replacement and later serves
        // as the stop of the search that follows.
        int column = element->isMacroCall() ? element->currentColumn() : 0;
        int count = replaceMatches(editor_.document, element, mdsSearch.findText, mdsSearch.replaceText, column,
                                   mdsSearch.ignoreCase, mdsSearch.regularExpression);
        // Nothing replaced means no move either: the current element stays where it is.
        if (count == 0) {
            notFound();
            return;
        }
        changedElement(editor_, element);
        replacements_ += count;
        bool error = false;
        if (MdsElement* found = searchFrom(editor_, element, element, column, error))
            showAt(editor_, found, mdsSearch.foundColumn);
        else if (!error)
            reportTotal();
    }
    void replaceEverywhere()
    {
        MdsElement* element = currentElement(editor_);
        if (!element)
            return;
        storeFields();
        prepareStart(element);
        bool error = false;
        TabbedEditor& editor = editor_;
        int count = replaceAll(editor.document, mdsSearch, element, mdsSearch.startColumn, error,
                               [&editor](MdsElement* changed) { changedElement(editor, changed); });
        if (error)
            return;
        // Single replacements count too. After two made one at a time, three more here are
        // reported as 5; with none here the report says 2 instead of "Not Found".
        replacements_ += count;
        if (replacements_ == 0) {
            notFound();
            return;
        }
        reportTotal();
    }

    TabbedEditor& editor_;
    int shown_ = 0;   // occurrences shown
    int replacements_ = 0;
};

}   // namespace

INT_PTR runMdsFindDialog(HWND owner, TabbedEditor& editor)
{
    MdsFindDlg dialog(owner, editor);
    return dialog.doModal();
}

void searchAgain(HWND owner, TabbedEditor& editor)
{
    if (mdsSearch.findText.empty()) {
        runMdsFindDialog(owner, editor);
        return;
    }
    MdsElement* element = currentElement(editor);
    // In macro mode the start column of the last search is kept; otherwise it follows the current
    // cell, with 0 for anything but a macro call.
    if (!mdsSearch.macroMode)
        mdsSearch.startColumn = element && element->isMacroCall() ? element->currentColumn() : 0;
    bool error = false;
    // The start is passed as the stop as well. Without a current element both are null, and the
    // fifth argument becomes true.
    MdsElement* found = findNext(editor.document, mdsSearch, element, mdsSearch.startColumn, element == nullptr,
                                 element, mdsSearch.startColumn, error);
    if (found)
        showAt(editor, found, mdsSearch.foundColumn);
    else if (!error)
        showMessageBox(owner, "Not Found", MB_OK | MB_ICONINFORMATION, "Could not find the text \"%s\".",
                       mdsSearch.findText.c_str());
}
