/*
 * Lets the user edit a paragraph's format in a modal dialog. runParagraphDialog hands the caller's
 * ParagraphData to paragraphProc, which fills the controls from it at the start and writes a new
 * format back only on OK, so Cancel leaves it untouched. Lengths are twips in the format and
 * inches, centimetres, points or millimetres on screen; filling, reading and stepping must agree
 * on the unit, which follows from data.english and the kind of field.
 */
#include "windows/sheets/paragraphdialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/modaldialog.h"

namespace {

constexpr int kParagraphHelp = 225;
constexpr double kMaxLength = 10000;

struct LengthField {
    int edit;
    int updown;
    bool indent;   // indents in inches or centimetres, spacing in points or millimetres
};
// Only stepField uses this table. initDialog and readDialog name the fields themselves, so a new
// length field has to be added there as well.
const LengthField kLengthFields[] = {
    {IDC_PARA_BEFORE, IDC_PARA_BEFORE_SPIN, false}, {IDC_PARA_AFTER, IDC_PARA_AFTER_SPIN, false},
    {IDC_PARA_LEFT, IDC_PARA_LEFT_SPIN, true},      {IDC_PARA_FIRST, IDC_PARA_FIRST_SPIN, true},
    {IDC_PARA_RIGHT, IDC_PARA_RIGHT_SPIN, true},
};

// At most two decimals, without trailing zeros.
std::string numberText(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    // The text has a decimal point at this stage, and it stops the loop before zeros of the whole
    // part: "10.00" becomes "10." and then "10", while "1.50" becomes "1.5".
    while (shown.back() == '0')
        shown.pop_back();
    if (shown.back() == '.')
        shown.pop_back();
    // A tiny negative value such as -0.001 prints as "-0.00" and would otherwise show as "-0".
    return shown == "-0" ? "0" : shown;
}

// A twip is 1/1440 inch, or 1/20 point. The metric factors are rounded to whole twips: a
// centimetre is about 566.9 and a millimetre about 56.7.
int twipsPerUnit(bool english, bool indent)
{
    if (indent)
        return english ? 1440 : 567;
    return english ? 20 : 57;
}
// The step is in the unit shown, not in twips: 0.1 in or 0.25 cm for indents, 6 pt or 1 mm for
// spacing.
double stepOf(bool english, bool indent)
{
    if (indent)
        return english ? 0.1 : 0.25;
    return english ? 6 : 1;
}

// The value travels as entry data, so the entries' order and wording can change without affecting
// what is read back. The index comes from the insertion itself, which stays right even in a sorted
// box.
void addChoice(HWND combo, const char* text, int data)
{
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    SendMessageA(combo, CB_SETITEMDATA, at, data);
}

// Without a matching entry the selection stays as it was.
void selectByData(HWND combo, int data)
{
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++)
        if (SendMessageA(combo, CB_GETITEMDATA, i, 0) == data)
            SendMessageA(combo, CB_SETCURSEL, i, 0);
}

int selectedData(HWND combo, int fallback)
{
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    return at < 0 ? fallback : (int)SendMessageA(combo, CB_GETITEMDATA, at, 0);
}

void setLength(HWND dlg, int id, LONG twips, int perUnit)
{
    SetDlgItemTextA(dlg, id, paragraphLengthText(twips, perUnit).c_str());
}

LONG getLength(HWND dlg, int id, int perUnit)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return paragraphLengthTwips(text, perUnit);
}

void initDialog(HWND dlg, ParagraphData& data)
{
    const PARAFORMAT2& f = data.format;
    HWND alignment = GetDlgItem(dlg, IDC_PARA_ALIGNMENT);
    addChoice(alignment, "Left", PFA_LEFT);
    addChoice(alignment, "Right", PFA_RIGHT);
    addChoice(alignment, "Center", PFA_CENTER);
    // A justified paragraph shows as left.
    selectByData(alignment, f.wAlignment == PFA_RIGHT || f.wAlignment == PFA_CENTER ? f.wAlignment : PFA_LEFT);
    HWND spacing = GetDlgItem(dlg, IDC_PARA_SPACING);
    addChoice(spacing, "Single", 0);
    addChoice(spacing, "One and a half", 1);
    addChoice(spacing, "Double", 2);
    // Rules above 2 have no entry and show as Single, which OK then stores.
    selectByData(spacing, f.bLineSpacingRule <= 2 ? f.bLineSpacingRule : 0);
    CheckDlgButton(dlg, IDC_PARA_BULLETED, f.wNumbering == PFN_BULLET ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_PARA_KEEP_NEXT, (f.wEffects & PFE_KEEPNEXT) ? BST_CHECKED : BST_UNCHECKED);
    int indent = twipsPerUnit(data.english, true), space = twipsPerUnit(data.english, false);
    // The format keeps the first line's indent and the offset of the later lines from it, while
    // the dialog shows both measured from the margin. A start of 720 with an offset of -360 shows
    // in inches as First 0.5 and Left 0.25; readDialog subtracts to get -360 back.
    setLength(dlg, IDC_PARA_FIRST, f.dxStartIndent, indent);
    setLength(dlg, IDC_PARA_LEFT, f.dxStartIndent + f.dxOffset, indent);
    setLength(dlg, IDC_PARA_RIGHT, f.dxRightIndent, indent);
    setLength(dlg, IDC_PARA_BEFORE, f.dySpaceBefore, space);
    setLength(dlg, IDC_PARA_AFTER, f.dySpaceAfter, space);
    for (int id : {IDC_PARA_FIRST_UNIT, IDC_PARA_LEFT_UNIT, IDC_PARA_RIGHT_UNIT})
        SetDlgItemTextA(dlg, id, data.english ? "in" : "cm");
    for (int id : {IDC_PARA_BEFORE_UNIT, IDC_PARA_AFTER_UNIT})
        SetDlgItemTextA(dlg, id, data.english ? "pt" : "mm");
}

void readDialog(HWND dlg, ParagraphData& data)
{
    // The format is built afresh, and the mask names the members that count. An unchecked "keep
    // with next" or bullet thus means switched off, not left alone.
    PARAFORMAT2 f{};
    f.cbSize = sizeof f;
    f.dwMask = PFM_ALIGNMENT | PFM_LINESPACING | PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_SPACEBEFORE |
               PFM_SPACEAFTER | PFM_KEEPNEXT | PFM_NUMBERING;
    f.wAlignment = (WORD)selectedData(GetDlgItem(dlg, IDC_PARA_ALIGNMENT), PFA_LEFT);
    f.bLineSpacingRule = (BYTE)selectedData(GetDlgItem(dlg, IDC_PARA_SPACING), 0);
    int indent = twipsPerUnit(data.english, true), space = twipsPerUnit(data.english, false);
    f.dxStartIndent = getLength(dlg, IDC_PARA_FIRST, indent);
    // Needs dxStartIndent, so the first-line field has to be read before this.
    f.dxOffset = getLength(dlg, IDC_PARA_LEFT, indent) - f.dxStartIndent;
    f.dxRightIndent = getLength(dlg, IDC_PARA_RIGHT, indent);
    f.dySpaceBefore = getLength(dlg, IDC_PARA_BEFORE, space);
    f.dySpaceAfter = getLength(dlg, IDC_PARA_AFTER, space);
    f.wEffects = IsDlgButtonChecked(dlg, IDC_PARA_KEEP_NEXT) == BST_CHECKED ? PFE_KEEPNEXT : 0;
    f.wNumbering = IsDlgButtonChecked(dlg, IDC_PARA_BULLETED) == BST_CHECKED ? PFN_BULLET : 0;
    data.format = f;
}

// An arrow of an up-down control steps its field's value, kept between 0 and 10000.
void stepField(HWND dlg, const NMUPDOWN& change, bool english)
{
    for (const LengthField& field : kLengthFields) {
        if ((int)change.hdr.idFrom != field.updown)
            continue;
        char text[64] = "";
        GetDlgItemTextA(dlg, field.edit, text, sizeof text);
        // The arrow up means more.
        double value = atof(text) - change.iDelta * stepOf(english, field.indent);
        // With "6" in a points field, an up arrow (iDelta -1) gives 12; from "0" a down arrow
        // would give -6 and is held at 0. Text that is not a number counts as 0.
        value = std::clamp(value, 0.0, kMaxLength);
        SetDlgItemTextA(dlg, field.edit, numberText(value).c_str());
    }
}

INT_PTR CALLBACK paragraphProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<ParagraphData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        initDialog(dlg, *reinterpret_cast<ParagraphData*>(lParam));
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The pointer is null until WM_INITDIALOG has stored it, and controls can send
        // notifications before then.
        if (data && header->code == UDN_DELTAPOS) {
            stepField(dlg, *reinterpret_cast<NMUPDOWN*>(lParam), data->english);
            // A dialog procedure passes a notification's result through DWLP_MSGRESULT. TRUE
            // refuses the up-down control's own position change, so the field's text is the only
            // value kept.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            readDialog(dlg, *data);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

std::string paragraphLengthText(LONG twips, int perUnit) { return numberText((double)twips / perUnit); }

// Adding 0.5 before the cut rounds to the nearest twip: 0.25 cm is 141.75 twips and becomes 142,
// which shows as 0.25 again. Empty text gives 0.
LONG paragraphLengthTwips(const char* text, int perUnit) { return (LONG)(atof(text) * perUnit + 0.5); }

// The help context is shared by the whole program, so the former one is put back once the dialog
// closes.
INT_PTR runParagraphDialog(HWND owner, ParagraphData& data)
{
    int saved = appState.currentHelpContext;
    appState.currentHelpContext = kParagraphHelp;
    INT_PTR result = runModalDialog(owner, "ParaFormat", paragraphProc, (LPARAM)&data);
    appState.currentHelpContext = saved;
    return result;
}
