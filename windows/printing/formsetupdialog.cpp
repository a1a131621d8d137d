/*
 * Shows and stores the margins and orientation of a form-template print. The caller's job travels
 * by pointer in a stack-held FormSetupState: setup loads stored values into the job and then the
 * controls, and OK moves the controls back into the job and then the settings. Stored values
 * therefore reach the job even when the user cancels. The section name decides whether settings
 * are touched at all, and loading and saving both derive it from the job, so they meet at the same
 * place.
 */
#include "windows/printing/formsetupdialog.h"

#include <cstdio>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "services/windowutil.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/pagesetupdialog.h"
#include "windows/printing/printers.h"

namespace {

constexpr DWORD kFormSetupHelp = 266;
// The order left, right, top, bottom is shared with every margin array below; an index pairs a
// setting name with its margin, so reordering one list means reordering all.
const char* const kMarginNames[4] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

// Lives on the stack of runFormSetupDialog, which outlasts the modal dialog; a size left at 0
// means the template gave none.
struct FormSetupState {
    PrintJob* job;
    int formWidth, formHeight;   // twips, from the template
};

void initFormSetup(HWND dlg, FormSetupState* state)
{
    PrintJob& job = *state->job;
    std::string section = formSettingsSection(job);
    if (!section.empty()) {
        // Margins pass 0 as their fallback, whatever the job held, while orientation falls back to
        // the job's own flag.
        HKEY key = openSettingsKey();
        int* margins[4] = {&job.leftMargin, &job.rightMargin, &job.topMargin, &job.bottomMargin};
        for (int i = 0; i < 4; i++)
            *margins[i] = (int)readSettingInt(key, section.c_str(), kMarginNames[i], 0);
        job.landscape = readSettingInt(key, section.c_str(), setting::formLandscape, job.landscape ? 1 : 0) != 0;
        closeSettingsKey(key);
    }
    short shown[4] = {(short)job.leftMargin, (short)job.rightMargin, (short)job.topMargin, (short)job.bottomMargin};
    showPageMargins(dlg, appPreferences.measure, shown);
    CheckDlgButton(dlg, IDC_FORMSETUP_LANDSCAPE, job.landscape ? BST_CHECKED : BST_UNCHECKED);
    // The control's own text is the format string, taking the height first and then the width, so
    // its wording stays in the dialog resource.
    if (state->formWidth > 0 && state->formHeight > 0) {
        char format[128] = "";
        GetDlgItemTextA(dlg, IDC_FORMSETUP_SIZE, format, sizeof format);
        std::string height = formatMeasurementText(appPreferences.measure, state->formHeight);
        std::string width = formatMeasurementText(appPreferences.measure, state->formWidth);
        char text[256];
        snprintf(text, sizeof text, format, height.c_str(), width.c_str());
        SetDlgItemTextA(dlg, IDC_FORMSETUP_SIZE, text);
    } else {
        // Without a size the raw format would stay visible, so the control is emptied.
        SetDlgItemTextA(dlg, IDC_FORMSETUP_SIZE, "");
    }
    centerOverFrame(dlg);
}

bool acceptFormSetup(HWND dlg, FormSetupState* state)
{
    PrintJob& job = *state->job;
    short margins[4] = {(short)job.leftMargin, (short)job.rightMargin, (short)job.topMargin, (short)job.bottomMargin};
    // Reading goes into a local array, so a refusal returns before any job field or setting has
    // changed.
    if (!readPageMargins(dlg, appPreferences.measure, margins))
        return false;
    job.leftMargin = margins[0];
    job.rightMargin = margins[1];
    job.topMargin = margins[2];
    job.bottomMargin = margins[3];
    job.landscape = IsDlgButtonChecked(dlg, IDC_FORMSETUP_LANDSCAPE) == BST_CHECKED;
    std::string section = formSettingsSection(job);
    if (!section.empty()) {
        HKEY key = openSettingsKey();
        for (int i = 0; i < 4; i++)
            writeSettingInt(key, section.c_str(), kMarginNames[i], margins[i]);
        writeSettingInt(key, section.c_str(), setting::formLandscape, job.landscape ? 1 : 0);
        closeSettingsKey(key);
    }
    return true;
}

INT_PTR CALLBACK formSetupDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Still null until WM_INITDIALOG has stored the pointer, which is why that case takes the
    // state from lParam instead.
    auto* state = reinterpret_cast<FormSetupState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        initFormSetup(dlg, reinterpret_cast<FormSetupState*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A refused margin skips EndDialog, leaving the dialog open for correction.
            if (acceptFormSetup(dlg, state))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kFormSetupHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

std::string formSettingsSection(const PrintJob& job)
{
    // The empty result is the signal on which both loading and saving leave the settings alone.
    if (job.formName.empty())
        return "";
    char section[400];
    snprintf(section, sizeof section, setting::printingFormsFormat, job.formName.c_str());
    return section;
}

INT_PTR runFormSetupDialog(HWND owner, PrintJob& job)
{
    FormSetupState state{&job, 0, 0};
    // Both the template and the hook must be present; otherwise the sizes stay 0 and the dialog
    // shows no size line.
    if (job.printTemplate && printTemplateHooks.formSize)
        printTemplateHooks.formSize(job.printTemplate, &state.formWidth, &state.formHeight);
    return runModalDialog(owner, "FormSetup", formSetupDlgProc, (LPARAM)&state);
}
