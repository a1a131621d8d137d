/*
 * Edits a picture object's reference, default file and reference kind in a modal dialog. The radio
 * buttons change only a working copy of the kind, and the object's three fields are written
 * together on OK, so Cancel has nothing to restore. The state struct lives on the caller's stack
 * for as long as the modal dialog runs.
 */
#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "windows/templates/templateobjectdialogs.h"

namespace {

constexpr DWORD kPictureRefHelp = 161;

struct PictureRefState {
    TemplateObject* object;
    int kind;
};

// Reads a field of any length. The buffer has one byte more than the reported length for the
// terminating null, and the result is cut at the first null because that length may be larger than
// the text copied.
std::string fieldText(HWND dlg, int id)
{
    HWND field = GetDlgItem(dlg, id);
    int length = GetWindowTextLengthA(field);
    std::string text(length + 1, '\0');
    GetWindowTextA(field, text.data(), length + 1);
    text.resize(strlen(text.c_str()));
    return text;
}

INT_PTR CALLBACK editPictureRefDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<PictureRefState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        state = reinterpret_cast<PictureRefState*>(lParam);
        SetDlgItemTextA(dlg, IDC_PICREF_REFERENCE, state->object->reference.c_str());
        SetDlgItemTextA(dlg, IDC_PICREF_DEFAULT_FILE, state->object->defaultFile.c_str());
        // The four radio button ids must be consecutive and in the order of the kinds: kind 2
        // checks the first id + 2, and a click subtracts the first id again.
        CheckRadioButton(dlg, IDC_PICREF_SHEET_PICTURE, IDC_PICREF_FIELD_NAME, IDC_PICREF_SHEET_PICTURE + state->kind);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PICREF_SHEET_PICTURE:
        case IDC_PICREF_FILE_NAME:
        case IDC_PICREF_EXPRESSION:
        case IDC_PICREF_FIELD_NAME: state->kind = LOWORD(wParam) - IDC_PICREF_SHEET_PICTURE; return TRUE;
        case IDOK:
            state->object->reference = fieldText(dlg, IDC_PICREF_REFERENCE);
            state->object->defaultFile = fieldText(dlg, IDC_PICREF_DEFAULT_FILE);
            state->object->refKind = state->kind;
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kPictureRefHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

INT_PTR runPictureRefDialog(HWND owner, TemplateObject* object)
{
    // A stored kind outside the known range opens the dialog with kind 0, and OK then stores a
    // kind within the range.
    int kind = object->refKind >= REF_SHEET_PICTURE && object->refKind <= REF_FIELD_NAME ? object->refKind : 0;
    PictureRefState state{object, kind};
    return runModalDialog(owner, "editPictureRef", editPictureRefDlg, (LPARAM)&state);
}
