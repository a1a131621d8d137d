/*
 * Runs the modal dialog that edits a round rectangle's position, size and corner sizes. Opening it
 * fills six fields in the user's unit from the EditObjectData passed in, and OK reads them back.
 * The bounds go into that structure, while the corner sizes are written straight into its object.
 */
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "windows/printing/lengthunits.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr DWORD kRoundRectHelp = 170;
// Both values arrays below use this order, so a change here must be made in the fill and in the
// read-back too.
const int kFields[6] = {IDC_EDITOBJ_WIDTH, IDC_EDITOBJ_HEIGHT,        IDC_EDITOBJ_LEFT,
                        IDC_EDITOBJ_TOP,   IDC_EDITRBOX_CORNER_WIDTH, IDC_EDITRBOX_CORNER_HEIGHT};

INT_PTR CALLBACK editRoundRectDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Still null for messages that arrive before WM_INITDIALOG, which is why that case takes the
    // pointer from lParam.
    auto* data = reinterpret_cast<EditObjectData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        data = reinterpret_cast<EditObjectData*>(lParam);
        int unit = appPreferences.measure;
        int values[6] = {data->right - data->left,  data->bottom - data->top,  data->left, data->top,
                         data->object->cornerWidth, data->object->cornerHeight};
        for (int i = 0; i < 6; i++)
            showMeasurement(dlg, kFields[i], unit, values[i]);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            short values[6] = {};
            for (int i = 0; i < 6; i++) {
                // All six fields are read before anything is stored, so one bad entry leaves the
                // object unchanged. The dialog stays open with that entry focused and selected for
                // retyping.
                if (!readMeasurement(dlg, kFields[i], appPreferences.measure, &values[i])) {
                    SetFocus(GetDlgItem(dlg, kFields[i]));
                    SendDlgItemMessageA(dlg, kFields[i], EM_SETSEL, 0, -1);
                    return TRUE;
                }
            }
            data->left = values[2];
            data->top = values[3];
            // The dialog shows width and height, so the far edges are rebuilt from the new left
            // and top: left 720 and width 1440 give right 2160.
            data->right = data->left + values[0];
            data->bottom = data->top + values[1];
            data->object->cornerWidth = values[4];
            data->object->cornerHeight = values[5];
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kRoundRectHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

// The dialog keeps a pointer to data while it runs, and data.object must be set.
INT_PTR runEditRoundRectDialog(HWND owner, EditObjectData& data)
{
    return runModalDialog(owner, "EditRBox", editRoundRectDlg, (LPARAM)&data);
}
