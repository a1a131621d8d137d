/*
 * Edits a TextProperties record in a modal dialog, and its font through the common font dialog.
 * editTextProperties copies the record into a TextPropsState and passes its address to
 * textPropDlg, which keeps it in DWLP_USER and hands commands to the helpers. While the dialog is
 * open, the tab stops live in a vector whose indexes match the lines of the tab combo box, so both
 * must change together. OK reads the controls into the copy, which then takes the record's place;
 * Cancel frees the copy.
 */
#include "windows/printing/textpropertiesdialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fontdialog.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/strutil.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/printers.h"

namespace {

constexpr DWORD kTextPropertiesHelp = 143;
// The order is that of the alignment numbers: acceptTextProps stores the index of the chosen line,
// so the third text stands for alignment 2.
const UINT kAlignmentTexts[] = {IDS_ALIGN_LEFT, IDS_ALIGN_RIGHT, IDS_ALIGN_CENTRED, IDS_ALIGN_JUSTIFIED};

// Lives on the stack of editTextProperties for as long as the dialog runs. Edits to the vector do
// not reach work.tabs until acceptTextProps rebuilds that array.
struct TextPropsState {
    TextProperties work;         // the working copy; its arrays are owned here
    std::vector<TabStop> tabs;   // the stops being edited, ascending by position
};

// Takes the kind from the button's distance to the first one, so the ids from LEFT to DECIMAL must
// stay consecutive and in the order of the kind numbers. With no button checked the kind is 0.
int markedKind(HWND dlg)
{
    for (int id = IDC_TEXTPROPS_TAB_LEFT; id <= IDC_TEXTPROPS_TAB_DECIMAL; id++)
        if (IsDlgButtonChecked(dlg, id) == BST_CHECKED)
            return id - IDC_TEXTPROPS_TAB_LEFT;
    return 0;
}

void markKind(HWND dlg, int kind)
{
    if (kind < 0 || kind > 3)
        kind = 0;
    CheckRadioButton(dlg, IDC_TEXTPROPS_TAB_LEFT, IDC_TEXTPROPS_TAB_DECIMAL, IDC_TEXTPROPS_TAB_LEFT + kind);
}

// Set goes off with the other two when the last stop is removed; typing in the combo box turns it
// alone back on, through CBN_EDITCHANGE in textPropDlg.
void enableTabButtons(HWND dlg, bool any)
{
    for (int id : {IDC_TEXTPROPS_SET, IDC_TEXTPROPS_CLEAR, IDC_TEXTPROPS_CLEAR_ALL})
        EnableWindow(GetDlgItem(dlg, id), any);
}

void selectTab(HWND dlg, TextPropsState* state, int index)
{
    HWND list = GetDlgItem(dlg, IDC_TEXTPROPS_TABS);
    SendMessageA(list, CB_SETCURSEL, (WPARAM)index, 0);
    if (index >= 0 && index < (int)state->tabs.size()) {
        showMeasurement(dlg, IDC_TEXTPROPS_TABS, appPreferences.measure, state->tabs[(size_t)index].position);
        markKind(dlg, state->tabs[(size_t)index].kind);
    }
}

void insertTabLine(HWND dlg, int index, int position)
{
    std::string text = formatMeasurementText(appPreferences.measure, position);
    // CB_INSERTSTRING puts the line exactly at the index even in a sorted combo box, where
    // CB_ADDSTRING could put "10" before "2" and break the match with the vector.
    SendMessageA(GetDlgItem(dlg, IDC_TEXTPROPS_TABS), CB_INSERTSTRING, (WPARAM)index, (LPARAM)text.c_str());
}

void initTextProps(HWND dlg, TextPropsState* state)
{
    TextProperties& p = state->work;
    // acceptTextProps refuses a count of 0, so a record that holds 0 is shown with one column.
    if (p.columns == 0)
        p.columns = 1;
    HWND align = GetDlgItem(dlg, IDC_TEXTPROPS_ALIGNMENT);
    for (UINT id : kAlignmentTexts) {
        char text[64] = "";
        LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
        SendMessageA(align, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendMessageA(align, CB_SETCURSEL, (WPARAM)(p.alignment >= 0 && p.alignment <= 3 ? p.alignment : 0), 0);
    HWND orientation = GetDlgItem(dlg, IDC_TEXTPROPS_ORIENTATION);
    for (int degrees = 0; degrees < 360; degrees += 90) {
        char text[16];
        snprintf(text, sizeof text, "%d\xB0", degrees);
        SendMessageA(orientation, CB_ADDSTRING, 0, (LPARAM)text);
    }
    // Orientation is held in tenths of a degree: 2700 / 900 = 3 picks the fourth line, 270
    // degrees.
    int turn = p.orientation / 900;
    SendMessageA(orientation, CB_SETCURSEL, (WPARAM)(turn >= 0 && turn <= 3 ? turn : 0), 0);
    HWND height = GetDlgItem(dlg, IDC_TEXTPROPS_LINE_HEIGHT);
    SendMessageA(height, CB_ADDSTRING, 0, (LPARAM) "Auto");
    if (p.lineHeight <= 0)
        SetWindowTextA(height, "Auto");
    else
        showMeasurement(dlg, IDC_TEXTPROPS_LINE_HEIGHT, appPreferences.measure, p.lineHeight);
    int unit = appPreferences.measure;
    showMeasurement(dlg, IDC_TEXTPROPS_DEFAULT_TAB, unit, p.defaultTab);
    showMeasurement(dlg, IDC_TEXTPROPS_FIRST_INDENT, unit, p.firstIndent);
    showMeasurement(dlg, IDC_TEXTPROPS_LEFT_INDENT, unit, p.leftIndent);
    showMeasurement(dlg, IDC_TEXTPROPS_COLUMN_SPACING, unit, p.columnSpacing);
    SetDlgItemInt(dlg, IDC_TEXTPROPS_COLUMNS, (UINT)p.columns, TRUE);
    CheckDlgButton(dlg, IDC_TEXTPROPS_WRAP_TABS, (p.flags & TEXT_WRAP_TABS) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_TEXTPROPS_ZOOMABLE, (p.flags & TEXT_ZOOMABLE) ? BST_CHECKED : BST_UNCHECKED);
    for (size_t i = 0; i < state->tabs.size(); i++)
        insertTabLine(dlg, (int)i, state->tabs[i].position);
    if (state->tabs.empty()) {
        enableTabButtons(dlg, false);
        markKind(dlg, 0);
    } else {
        enableTabButtons(dlg, true);
        selectTab(dlg, state, 0);
    }
}

void setTab(HWND dlg, TextPropsState* state)
{
    short position = 0;
    if (!readMeasurement(dlg, IDC_TEXTPROPS_TABS, appPreferences.measure, &position))
        return;
    int kind = markedKind(dlg);
    auto& tabs = state->tabs;
    // Finds the first stop at or beyond the typed position, which keeps the vector ascending: with
    // stops at 500, 1000 and 2000, a new 1500 goes to index 2, before 2000.
    size_t at = 0;
    while (at < tabs.size() && tabs[at].position < position)
        at++;
    // A stop already at this position only gets the new kind, so setting it again adds neither a
    // second stop nor a second line.
    if (at < tabs.size() && tabs[at].position == position) {
        tabs[at].kind = (short)kind;
    } else {
        tabs.insert(tabs.begin() + (long)at, TabStop{position, (short)kind});
        insertTabLine(dlg, (int)at, position);
        if (tabs.size() == 1)
            enableTabButtons(dlg, true);
    }
    SendMessageA(GetDlgItem(dlg, IDC_TEXTPROPS_TABS), CB_SETCURSEL, at, 0);
    showMeasurement(dlg, IDC_TEXTPROPS_TABS, appPreferences.measure, position);
}

void clearTab(HWND dlg, TextPropsState* state)
{
    HWND list = GetDlgItem(dlg, IDC_TEXTPROPS_TABS);
    int index = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= (int)state->tabs.size())
        return;
    state->tabs.erase(state->tabs.begin() + index);
    SendMessageA(list, CB_DELETESTRING, (WPARAM)index, 0);
    SetWindowTextA(list, "");
    if (state->tabs.empty()) {
        enableTabButtons(dlg, false);
        return;
    }
    // Selects the stop that moved into the freed index, or the new last one: after clearing index
    // 2 of three stops, min(2, 1) picks index 1.
    selectTab(dlg, state, std::min(index, (int)state->tabs.size() - 1));
}

void clearAllTabs(HWND dlg, TextPropsState* state)
{
    state->tabs.clear();
    HWND list = GetDlgItem(dlg, IDC_TEXTPROPS_TABS);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(list, "");
    enableTabButtons(dlg, false);
}

// Whole numbers only: "2" but not "2.5" or "two".
bool readWholeNumber(HWND dlg, int id, int* value)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    char* end = nullptr;
    long n = strtol(text, &end, 10);
    // strtol skips blanks before the number but not after it, so they are passed over here: "3 "
    // is read as 3, while "3x" still fails below.
    while (end && (*end == ' ' || *end == '\t'))
        end++;
    // Refuses text without digits, leftover text, and values that do not fit the short that holds
    // the column count. strtol clamps a number too long for it, and the range check catches that
    // too.
    if (end == text || !end || *end || n > 32767 || n < -32768)
        return false;
    *value = (int)n;
    return true;
}

// Reads the controls into the working copy in the dialog's order; false at the first
// that fails, after its message.
bool acceptTextProps(HWND dlg, TextPropsState* state)
{
    // Fields are stored one by one as they pass, so a failure can leave the copy partly updated.
    // The dialog then stays open; the next OK reads the controls again, and Cancel drops the copy.
    TextProperties& p = state->work;
    int unit = appPreferences.measure;
    int columns = 0;
    if (!readWholeNumber(dlg, IDC_TEXTPROPS_COLUMNS, &columns) || columns <= 0) {
        showMessage("Number of columns must be non-negative integer value");
        return false;
    }
    short spacing = p.columnSpacing;
    if (!readMeasurement(dlg, IDC_TEXTPROPS_COLUMN_SPACING, unit, &spacing))
        return false;
    if (spacing < 0) {
        showMessage("Column spacing must be greater than 0");
        return false;
    }
    p.columns = (short)columns;
    p.columnSpacing = spacing;
    p.flags = (p.flags & ~(TEXT_WRAP_TABS | TEXT_ZOOMABLE)) |
              (IsDlgButtonChecked(dlg, IDC_TEXTPROPS_WRAP_TABS) == BST_CHECKED ? (DWORD)TEXT_WRAP_TABS : 0u) |
              (IsDlgButtonChecked(dlg, IDC_TEXTPROPS_ZOOMABLE) == BST_CHECKED ? (DWORD)TEXT_ZOOMABLE : 0u);
    int align = (int)SendDlgItemMessageA(dlg, IDC_TEXTPROPS_ALIGNMENT, CB_GETCURSEL, 0, 0);
    p.alignment = (short)(align >= 0 ? align : 0);
    char height[64] = "";
    GetDlgItemTextA(dlg, IDC_TEXTPROPS_LINE_HEIGHT, height, sizeof height);
    if (lstrcmpiA(height, "Auto") == 0) {
        p.lineHeight = 0;
    } else if (!readMeasurement(dlg, IDC_TEXTPROPS_LINE_HEIGHT, unit, &p.lineHeight)) {
        return false;
    }
    short left = p.leftIndent;
    if (!readMeasurement(dlg, IDC_TEXTPROPS_LEFT_INDENT, unit, &left))
        return false;
    if (left < 0) {
        showMessage("Left indent must be zero or greater.");
        return false;
    }
    p.leftIndent = left;
    short first = p.firstIndent;
    if (!readMeasurement(dlg, IDC_TEXTPROPS_FIRST_INDENT, unit, &first))
        return false;
    if (first < 0) {
        showMessage("First indent must be zero or greater.");
        return false;
    }
    p.firstIndent = first;
    int turn = (int)SendDlgItemMessageA(dlg, IDC_TEXTPROPS_ORIENTATION, CB_GETCURSEL, 0, 0);
    p.orientation = (short)((turn >= 0 ? turn : 0) * 900);
    if (!readMeasurement(dlg, IDC_TEXTPROPS_DEFAULT_TAB, unit, &p.defaultTab))
        return false;
    // The old array goes only after the other fields have been read. Pointer and count are cleared
    // before the allocation, so that if it fails the copy describes an empty list and not freed
    // memory.
    free(p.tabs);
    p.tabs = nullptr;
    p.tabCount = 0;
    if (!state->tabs.empty()) {
        p.tabs = static_cast<TabStop*>(malloc(state->tabs.size() * sizeof(TabStop)));
        if (!p.tabs) {
            showOutOfMemory();
            return false;
        }
        memcpy(p.tabs, state->tabs.data(), state->tabs.size() * sizeof(TabStop));
        p.tabCount = (short)state->tabs.size();
    }
    return true;
}

INT_PTR CALLBACK textPropDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<TextPropsState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        // Stored before the controls are filled, because messages they send meanwhile come back to
        // this procedure, which takes the state from DWLP_USER.
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        initTextProps(dlg, reinterpret_cast<TextPropsState*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_TEXTPROPS_FONT: chooseTextFont(dlg, &state->work); return TRUE;
        case IDC_TEXTPROPS_TABS:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                int index = (int)SendDlgItemMessageA(dlg, IDC_TEXTPROPS_TABS, CB_GETCURSEL, 0, 0);
                selectTab(dlg, state, index);
            } else if (HIWORD(wParam) == CBN_EDITCHANGE) {
                EnableWindow(GetDlgItem(dlg, IDC_TEXTPROPS_SET),
                             GetWindowTextLengthA(GetDlgItem(dlg, IDC_TEXTPROPS_TABS)) > 0);
            }
            return TRUE;
        case IDC_TEXTPROPS_SET: setTab(dlg, state); return TRUE;
        case IDC_TEXTPROPS_CLEAR: clearTab(dlg, state); return TRUE;
        case IDC_TEXTPROPS_CLEAR_ALL: clearAllTabs(dlg, state); return TRUE;
        case IDOK:
            if (acceptTextProps(dlg, state))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kTextPropertiesHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

bool chooseTextFont(HWND owner, TextProperties* props)
{
    HDC screen = GetDC(owner);
    int screenY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(owner, screen);
    LOGFONTA font{};
    // fontSize is in twentieths of a point, 1440 to the inch: 200 is 10 points and gives 200 * 96
    // / -1440 = -13 at 96 dpi. The negative sign asks for character height rather than cell
    // height.
    font.lfHeight = props->fontSize * screenY / -1440;
    copyBounded(font.lfFaceName, props->faceName, sizeof font.lfFaceName);
    font.lfWeight = (props->style & TEXT_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (props->style & TEXT_ITALIC) != 0;
    font.lfUnderline = (props->style & TEXT_UNDERLINE) != 0;
    font.lfStrikeOut = (props->style & TEXT_STRIKEOUT) != 0;
    font.lfCharSet = props->charSet;
    font.lfPitchAndFamily = props->pitchAndFamily;
    char message[256] = "";
    if (defaultPrinter.device.empty())
        loadDefaultPrinter();
    HDC printer = defaultPrinter.device.empty() ? nullptr : createPrinterDC(false, message, sizeof message);
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.hDC = printer;
    choice.lpLogFont = &font;
    // The dialog counts in tenths of a point, so 200 becomes 100 here and is doubled again on the
    // way back.
    choice.iPointSize = props->fontSize / 2;
    choice.Flags = CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | (printer ? CF_BOTH : CF_SCREENFONTS);
    choice.rgbColors = props->textColor;
    BOOL chosen = showFontDialog(&choice);
    if (printer)
        DeleteDC(printer);
    if (!chosen) {
        // CommDlgExtendedError gives 0 when the user cancelled, which therefore shows no message.
        if (DWORD error = CommDlgExtendedError())
            showMessage("Can't select font (error %ld)", (long)error);
        return false;
    }
    copyBounded(props->faceName, font.lfFaceName, sizeof props->faceName);
    props->fontSize = (short)(choice.iPointSize * 2);
    // A weight above normal is kept as bold, so a semibold 600 comes back as FW_BOLD, 700, the
    // next time.
    props->style = (short)((font.lfItalic ? TEXT_ITALIC : 0) | (font.lfUnderline ? TEXT_UNDERLINE : 0) |
                           (font.lfStrikeOut ? TEXT_STRIKEOUT : 0) | (font.lfWeight > FW_NORMAL ? TEXT_BOLD : 0));
    props->charSet = font.lfCharSet;
    props->pitchAndFamily = font.lfPitchAndFamily;
    props->textColor = choice.rgbColors;
    return true;
}

bool editTextProperties(HWND owner, TextProperties* props)
{
    TextPropsState state{};
    if (!copyTextProperties(&state.work, props))
        return false;
    if (state.work.tabs)
        state.tabs.assign(state.work.tabs, state.work.tabs + state.work.tabCount);
    bool ok = runModalDialog(owner, "TextProperties", textPropDlg, (LPARAM)&state) == IDOK;
    if (ok) {
        // The record's old arrays are freed before the plain struct copy hands over those of
        // state.work, which must not be freed here afterwards. On Cancel they still belong to the
        // copy and are freed with it.
        freeTextProperties(props);
        *props = state.work;
    } else {
        freeTextProperties(&state.work);
    }
    return ok;
}
