/*
 * Edits the size and position of one selected object, and the text if it has one, in a modal
 * dialog. editObjectCommand copies the bounds into an EditObjectData, the dialog changes that
 * copy, and after OK the command puts it back into the object and repaints. Text takes a shorter
 * way and is written straight into the object on OK. Rounded rectangles go through a dialog of
 * their own but share the same data and the same steps afterwards. Picture references have a
 * separate entry point, which discards the cached picture.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/resizelayout.h"
#include "windows/printing/lengthunits.h"
#include "windows/templates/templateclipboard.h"
#include "windows/templates/templateeditor.h"
#include "windows/templates/templateobjectdialogs.h"
#include "windows/templates/templateregions.h"

namespace {

constexpr DWORD kEditObjectHelp = 154;
constexpr int kMaxText = 5000;
// The order is fixed: IDOK reads values[0] to values[3] as width, height, left and top.
const int kBoundsFields[4] = {IDC_EDITOBJ_WIDTH, IDC_EDITOBJ_HEIGHT, IDC_EDITOBJ_LEFT, IDC_EDITOBJ_TOP};
const DWORD kTextLayout[] = {IDC_EDITOBJ_TEXT | LayoutStretchWidth | LayoutStretchHeight, 0};

// Lives on the stack of runEditObjectDialog, which is long enough because the dialog is modal. The
// data belongs to the caller.
struct EditObjectState {
    EditObjectData* data;
    // Set when the user edits a bounds field. Without it the fields are not read back, so
    // untouched bounds keep their exact stored values instead of passing through the displayed
    // text.
    bool changed = false;
    // True while the fields are filled at the start, whose EN_CHANGE notifications must not count
    // as edits.
    bool filling = false;
    std::unique_ptr<ResizeLayout> layout;
};

bool isText(const TemplateObject* object) { return object->kind == TOBJ_TEXT || object->kind == TOBJ_TEXTBOX; }

void showBounds(HWND dlg, const EditObjectData* data)
{
    int unit = appPreferences.measure;
    // Right may be less than left, so the size is shown without its sign: from 2000 to 1440 the
    // width is 560.
    showMeasurement(dlg, IDC_EDITOBJ_WIDTH, unit, std::abs(data->right - data->left));
    showMeasurement(dlg, IDC_EDITOBJ_HEIGHT, unit, std::abs(data->bottom - data->top));
    showMeasurement(dlg, IDC_EDITOBJ_LEFT, unit, data->left);
    showMeasurement(dlg, IDC_EDITOBJ_TOP, unit, data->top);
}

// Width, height, left, top, or false after the message of the first that does not read.
bool readBounds(HWND dlg, short values[4])
{
    for (int i = 0; i < 4; i++) {
        if (!readMeasurement(dlg, kBoundsFields[i], appPreferences.measure, &values[i])) {
            HWND field = GetDlgItem(dlg, kBoundsFields[i]);
            // The failing field gets the focus with its whole text selected, so that typing
            // replaces it.
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, 0, -1);
            return false;
        }
    }
    return true;
}

// Sets right and bottom from the picture's own size and closes the dialog as OK at once, without
// reading the fields. A metafile whose size cannot be found leaves the dialog open.
void originalSize(HWND dlg, EditObjectData* data)
{
    TemplateObject* object = data->object;
    int width = 0, height = 0;
    if (object->kind == TOBJ_METAFILE) {
        if (!metafileSizeTwips(data->tmpl, object, &width, &height))
            return;
    } else {
        HDC dc = GetDC(dlg);
        // Pixels become twips, 1440 to the inch, at the screen's resolution: 192 pixels at 96 per
        // inch give 2880. Multiplying first avoids losing a fraction. The height may be negative,
        // as in a top-down bitmap, hence the abs below.
        width = getPictureWidth(&object->picture) * 1440 / GetDeviceCaps(dc, LOGPIXELSX);
        height = std::abs(getPictureHeight(&object->picture)) * 1440 / GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(dlg, dc);
    }
    data->right = data->left + width;
    data->bottom = data->top + height;
    EndDialog(dlg, IDOK);
}

void storeText(HWND dlg, TemplateObject* object)
{
    HWND field = GetDlgItem(dlg, IDC_EDITOBJ_TEXT);
    int length = GetWindowTextLengthA(field);
    // One more for the terminating zero. The reported length can exceed the real one, so the
    // string is cut afterwards at the first zero.
    std::string text(length + 1, '\0');
    GetWindowTextA(field, text.data(), length + 1);
    text.resize(strlen(text.c_str()));
    object->text = text;
    object->hasText = true;
}

INT_PTR CALLBACK editObjectDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<EditObjectState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        state = reinterpret_cast<EditObjectState*>(lParam);
        EditObjectData* data = state->data;
        state->filling = true;
        showBounds(dlg, data);
        if (isText(data->object)) {
            state->layout = std::make_unique<ResizeLayout>(dlg, kTextLayout, 0, 0);
            // Limits what the user can enter; a longer text already in the object is still shown
            // in full.
            SendDlgItemMessageA(dlg, IDC_EDITOBJ_TEXT, EM_LIMITTEXT, kMaxText, 0);
            SetDlgItemTextA(dlg, IDC_EDITOBJ_TEXT, data->object->text.c_str());
        } else {
            int kind = data->object->kind;
            // Original Size needs a picture to measure: a metafile, or a bitmap whose bytes are
            // present.
            EnableWindow(GetDlgItem(dlg, IDC_EDITOBJ_ORIGINAL_SIZE),
                         kind == TOBJ_METAFILE || (kind == TOBJ_BITMAP && data->object->picture.bytes));
        }
        state->filling = false;
        state->changed = false;
        return TRUE;
    }
    case WM_SIZE:
    case WM_GETMINMAXINFO:
        // Size messages can arrive before WM_INITDIALOG has stored the state, and the layout
        // exists for text objects alone, so both are tested.
        if (state && state->layout)
            return state->layout->handleMessage(dlg, msg, wParam, lParam);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_EDITOBJ_WIDTH:
        case IDC_EDITOBJ_HEIGHT:
        case IDC_EDITOBJ_LEFT:
        case IDC_EDITOBJ_TOP:
            if (HIWORD(wParam) == EN_CHANGE && !state->filling)
                state->changed = true;
            return TRUE;
        case IDC_EDITOBJ_ORIGINAL_SIZE: originalSize(dlg, state->data); return TRUE;
        case IDOK: {
            EditObjectData* data = state->data;
            short values[4] = {};
            // Checked before the text is stored, so that a measurement that does not read leaves
            // the object as it was.
            if (state->changed && !readBounds(dlg, values))
                return TRUE;
            if (isText(data->object))
                storeText(dlg, data->object);
            if (state->changed) {
                data->left = values[2];
                data->top = values[3];
                data->right = data->left + values[0];
                data->bottom = data->top + values[1];
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(appState.frameWindow, appState.mainHelpFile.c_str(), HELP_CONTEXT, kEditObjectHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

INT_PTR runEditObjectDialog(HWND owner, EditObjectData& data)
{
    EditObjectState state{&data};
    // The same test as in the dialog procedure, which expects the text field in one template and
    // the Original Size button in the other.
    const char* name = isText(data.object) ? "EditTextObjectDlg" : "EditObjectDlg";
    return runModalDialog(owner, name, editObjectDlg, (LPARAM)&state);
}

bool hasOneSelectedObject(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    return tmpl && tmpl->currentPage && tmpl->currentPage->selectedCount == 1;
}

// Works on the first selected object, also when several are selected, and does nothing without a
// template or for the two kinds excluded here.
void editObjectCommand(HWND window)
{
    PrintTemplate* tmpl = editorTemplate(window);
    TemplateObject* object = tmpl ? firstSelectedObject(tmpl, nullptr) : nullptr;
    if (!object || object->kind == TOBJ_RESERVED || object->kind == TOBJ_LAIDOUT)
        return;
    endTextEdit(window);
    EditObjectData data;
    data.left = object->twipsRect.left;
    data.top = object->twipsRect.top;
    data.right = object->twipsRect.right;
    data.bottom = object->twipsRect.bottom;
    data.tmpl = tmpl;
    data.object = object;
    INT_PTR result = object->kind == TOBJ_ROUNDRECT ? runEditRoundRectDialog(window, data)
                                                    : runEditObjectDialog(window, data);
    if (result != IDOK)
        return;
    // The old area is invalidated while the object still has its old bounds. The twips rectangle
    // is then replaced before boundsToPixels runs, so that the call sees the new values.
    invalidateObj(window, tmpl, object);
    object->twipsRect = {data.left, data.top, data.right, data.bottom};
    boundsToPixels(tmpl, object);
    updateObjectExtent(window, tmpl, object);
    tmpl->flags |= TEMPLATE_MODIFIED;
}

void editPictureReference(HWND window, PrintTemplate* tmpl, TemplateObject* object)
{
    if (runPictureRefDialog(window, object) != IDOK)
        return;
    // The picture drawn for the old reference is stale.
    freePicture(&object->cachedPicture);
    // Leaves no pointer or handle to what was just freed, so that it cannot be drawn or freed
    // again.
    object->cachedPicture = PictureData{};
    tmpl->flags |= TEMPLATE_MODIFIED;
    invalidateObj(window, tmpl, object);
}
