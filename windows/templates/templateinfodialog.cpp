/*
 * Fills a modal dialog from a print template and, on OK, writes the fields back into the same
 * template. The dialog keeps a bare pointer to the template, which must outlive it; edits stay in
 * the controls until OK, so Cancel leaves the template as it was. Level and form size are read
 * first, since either can refuse and keep the dialog open, and storing starts after both have
 * passed. The new values are compared with the old ones before these are overwritten, which
 * decides whether the template is marked modified.
 */
#include "windows/templates/templateinfodialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "windows/printing/gamesystemcombo.h"
#include "windows/printing/lengthunits.h"

namespace {

constexpr int kTemplateInfoHelp = 151;

// Reads a whole decimal number from 0 to 65535 with spaces allowed on either side: " 12 " gives
// 12, while "12a", "65536" and an empty field give false. On false the caller's level is left
// untouched.
bool readLevel(const std::string& text, unsigned* level)
{
    const char* start = text.c_str();
    while (*start == ' ')
        start++;
    // A digit has to come first because strtoul would also take a sign, turning "-1" into a huge
    // value, and would skip tabs and line breaks.
    if (*start < '0' || *start > '9')
        return false;
    char* end = nullptr;
    // strtoul reports overflow through errno and does not reset it on success, so an older error
    // has to be cleared first.
    errno = 0;
    unsigned long value = strtoul(start, &end, 10);
    while (*end == ' ')
        end++;
    if (*end || errno || value > 65535)
        return false;
    *level = (unsigned)value;
    return true;
}

// Sums the counts of the pages, so a template without pages gives 0. The dialog shows the total
// for information and accept does not read it back.
int totalObjects(const PrintTemplate* tmpl)
{
    int total = 0;
    for (const TemplatePage* page : tmpl->pages)
        total += page->count();
    return total;
}

class EditTemplateInfoDlg : public BaseDialog {
public:
    EditTemplateInfoDlg(HWND owner, PrintTemplate* tmpl)
        : BaseDialog("EDITTEMPLATEINFO", owner, kTemplateInfoHelp), tmpl_(tmpl)
    {
    }

    INT_PTR onInitDialog() override
    {
        fillGameSystemCombo(getItem(IDC_PTINFO_GAME_SYSTEM), tmpl_->gameSystem);
        // One byte of the fixed array is kept for the terminating zero.
        SendMessageA(getItem(IDC_PTINFO_SHEET_TYPE), EM_LIMITTEXT, sizeof tmpl_->sheetType - 1, 0);
        setItemText(IDC_PTINFO_SHEET_TYPE, tmpl_->sheetType);
        setItemText(IDC_PTINFO_LEVEL, std::to_string(tmpl_->level));
        setItemText(IDC_PTINFO_INCLUDE, tmpl_->includeFile);
        setItemText(IDC_PTINFO_DESCRIPTION, tmpl_->description);
        setChecked(IDC_PTINFO_INHIBIT_DETAILS, (tmpl_->flags & TEMPLATE_INHIBIT_DETAILS) ? BST_CHECKED : 0);
        landscape_ = (tmpl_->flags & TEMPLATE_LANDSCAPE) != 0;
        CheckRadioButton(window(), IDC_PTINFO_PORTRAIT, IDC_PTINFO_LANDSCAPE,
                         landscape_ ? IDC_PTINFO_LANDSCAPE : IDC_PTINFO_PORTRAIT);
        setChecked(IDC_PTINFO_PROMPT_MARGINS, tmpl_->promptForMargins ? BST_CHECKED : 0);
        // Both fields stay blank unless height and width are both positive. accept reads blank as
        // 0, so a template with a form size of 0 by 0 comes back unchanged.
        if (tmpl_->formHeight > 0 && tmpl_->formWidth > 0) {
            showMeasurement(window(), IDC_PTINFO_FORM_HEIGHT, appPreferences.measure, tmpl_->formHeight);
            showMeasurement(window(), IDC_PTINFO_FORM_WIDTH, appPreferences.measure, tmpl_->formWidth);
        }
        setItemText(IDC_PTINFO_OBJECTS, std::to_string(totalObjects(tmpl_)));
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        // OK is not passed on to the base class, because accept may refuse and has to be able to
        // leave the dialog open.
        if (id == IDOK) {
            accept();
            return 1;
        }
        return BaseDialog::onCommand(id, wParam, lParam);
    }

private:
    void accept()
    {
        std::string text;
        getItemText(IDC_PTINFO_LEVEL, text);
        unsigned level = 0;
        if (!readLevel(text, &level)) {
            showMessageBox(window(), "Error", MB_OK | MB_ICONEXCLAMATION, "Level must be less than 65536");
            return;
        }
        std::string height, width;
        getItemText(IDC_PTINFO_FORM_HEIGHT, height);
        getItemText(IDC_PTINFO_FORM_WIDTH, width);
        short formHeight = 0, formWidth = 0;
        // With either field blank both sizes become 0, so a height typed without a width is
        // dropped. A field that does not read returns here, before anything has been stored.
        if (!height.empty() && !width.empty()) {
            if (!readMeasurement(window(), IDC_PTINFO_FORM_HEIGHT, appPreferences.measure, &formHeight) ||
                !readMeasurement(window(), IDC_PTINFO_FORM_WIDTH, appPreferences.measure, &formWidth))
                return;
        }
        std::string system, sheetType, description, include;
        getItemText(IDC_PTINFO_GAME_SYSTEM, system);
        getItemText(IDC_PTINFO_SHEET_TYPE, sheetType);
        getItemText(IDC_PTINFO_DESCRIPTION, description);
        getItemText(IDC_PTINFO_INCLUDE, include);
        // Cut to what the arrays can hold before the comparison below, so that an overlong text is
        // compared in the form in which it will be stored.
        system.resize(std::min(system.size(), sizeof tmpl_->gameSystem - 1));
        sheetType.resize(std::min(sheetType.size(), sizeof tmpl_->sheetType - 1));
        bool landscape = isChecked(IDC_PTINFO_LANDSCAPE) == BST_CHECKED;
        bool inhibit = isChecked(IDC_PTINFO_INHIBIT_DETAILS) == BST_CHECKED;
        int prompt = isChecked(IDC_PTINFO_PROMPT_MARGINS) == BST_CHECKED ? 1 : 0;
        // Every stored change counts, so that closing asks to keep it.
        bool changed = level != tmpl_->level || landscape != landscape_ ||
                       lstrcmpiA(system.c_str(), tmpl_->gameSystem) != 0 ||
                       lstrcmpiA(sheetType.c_str(), tmpl_->sheetType) != 0 || description != tmpl_->description ||
                       include != tmpl_->includeFile || formHeight != tmpl_->formHeight ||
                       formWidth != tmpl_->formWidth || inhibit != ((tmpl_->flags & TEMPLATE_INHIBIT_DETAILS) != 0) ||
                       prompt != (tmpl_->promptForMargins ? 1 : 0);
        tmpl_->level = level;
        // Replaces just the two option bits. The other flags are carried over, so a template
        // already marked modified stays marked after an OK that changes nothing.
        tmpl_->flags = (tmpl_->flags & ~(DWORD)(TEMPLATE_LANDSCAPE | TEMPLATE_INHIBIT_DETAILS)) |
                       (landscape ? (DWORD)TEMPLATE_LANDSCAPE : 0u) | (inhibit ? (DWORD)TEMPLATE_INHIBIT_DETAILS : 0u);
        tmpl_->description = description;
        tmpl_->includeFile = include;
        tmpl_->promptForMargins = prompt;
        tmpl_->formHeight = formHeight;
        tmpl_->formWidth = formWidth;
        snprintf(tmpl_->gameSystem, sizeof tmpl_->gameSystem, "%s", system.c_str());
        snprintf(tmpl_->sheetType, sizeof tmpl_->sheetType, "%s", sheetType.c_str());
        if (changed)
            tmpl_->flags |= TEMPLATE_MODIFIED;
        endDialog(IDOK);
    }

    PrintTemplate* tmpl_;
    // Orientation when the dialog opened, against which accept compares the chosen radio button.
    bool landscape_ = false;
};

}   // namespace

bool editTemplateInfo(HWND window, PrintTemplate* tmpl)
{
    EditTemplateInfoDlg dialog(window, tmpl);
    bool ok = dialog.doModal() == IDOK;
    // Sent after Cancel as well as after OK. SendMessage returns when the window has handled it,
    // so the caller gets the answer after that.
    SendMessageA(window, kMsgSettingsChanged, 0, 0);
    return ok;
}
