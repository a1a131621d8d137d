/*
 * Runs the dialogs that edit one option through an OptionEditRecord, lets the user pick a file or
 * an item for its value, and shows the worked-out text of an auxiliary cost. The prefix of the
 * value text picks a mode, and the mode decides which controls appear and how they are turned back
 * into value text on OK. The record is shared by all steps: the dialog fills its controls from it,
 * the nested value dialog may rewrite it, and a refused OK puts back the copy taken when reading
 * began. Sheet and item come from the global optionEditTarget.
 */
#include "windows/itemdialogs/optioneditdialog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "items/optionrefs.h"
#include "items/optionstep.h"
#include "items/optionvalue.h"
#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "lang/valuetext.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "model/sheetfilechooser.h"
#include "model/sheetpaths.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/messages.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/autoitemdialogs.h"
#include "windows/itemdialogs/getlistitemdialog.h"
#include "windows/itemdialogs/optionvalueeditor.h"
#include "windows/selectitem/selectitemdialog.h"
#include "windows/sheets/spin.h"

namespace {

constexpr int kFullEditorHelp = 117;
constexpr int kShortEditorHelp = 192;
constexpr int kOptionFileHelp = 201;
// Size of the value text with its terminating zero. The edit field takes 1999 characters, and
// readValue writes into the record's value with this bound, so that array must hold at least 2000
// bytes.
constexpr int kValueField = 2000;
constexpr int kReferenceExpression = 1998;

// Value modes of the dialog, chosen by the value text's prefix.
enum ValueMode { ModeLiteral = 0, ModeChoice = 1, ModeEntered = 2, ModeReference = 3, ModeSwitch = 4, ModeSet = 5 };

ValueMode valueModeOf(const char* value)
{
    if (value[0] != '?')
        return ModeLiteral;
    switch (value[1]) {
    case ':': return ModeChoice;
    case '?': return ModeEntered;
    case '!': return ModeReference;
    case '+': return ModeSwitch;
    case '*': return ModeSet;
    default: return ModeLiteral;
    }
}

const char* kindLabel(int kind)
{
    switch (kind) {
    case OPT_ADJ: return "Adjustment";
    case OPT_TEXT: return "Text";
    case OPT_EXP: return "Expression";
    case OPT_FRAC: return "Fraction";
    case OPT_MULT: return "Multiplier";
    case OPT_ADD: return "Addition";
    case OPT_PERCENT: return "Percent";
    case OPT_AUXCOST: return "Auxiliary Cost";
    case OPT_ADJDISTLEVEL: return "Distributed Level Adjustment";
    case OPT_ADJDISTCOST: return "Distributed Cost Adjustment";
    default: return "Missing case in editAdjDlg";
    }
}

// Decides whether the full editor's expression field is enabled. For the other kinds, text and
// expression among them, it is greyed, and readFullFields then keeps the record's expression as it
// was.
bool kindHasExpression(int kind)
{
    switch (kind) {
    case OPT_ADJ:
    case OPT_FRAC:
    case OPT_MULT:
    case OPT_ADD:
    case OPT_PERCENT:
    case OPT_AUXCOST:
    case OPT_ADJDISTLEVEL:
    case OPT_ADJDISTCOST: return true;
    default: return false;
    }
}

template <size_t N>
void readField(HWND dialog, int id, char (&field)[N])
{
    std::string text;
    getDlgItemString(dialog, id, text);
    copyBounded(field, text.c_str(), (int)N);
}

// Serves both dialog templates; full_ tells the methods whether the full editor's extra fields are
// filled and read. The record is held by reference, so it must outlive the dialog, and changes
// reach the caller directly.
class OptionEditDlg : public BaseDialog {
public:
    OptionEditDlg(HWND owner, OptionEditRecord& record, bool full)
        : BaseDialog(full ? "editAdjDlg" : "EditOption", owner, full ? kFullEditorHelp : kShortEditorHelp),
          record_(record), full_(full)
    {
    }

    // The order matters. The value field's place is measured and narrowed for the browse button
    // before setupValueControls may put a drop-down there, and that call sets mode_, which the
    // choice of focus at the end reads.
    INT_PTR onInitDialog() override
    {
        HWND value = getItem(IDC_OPTEDIT_VALUE);
        getChildWindowRect(value, &valueRect_);
        // The short dialog needs the button only for an option with a selection pattern; the full
        // editor keeps it because a pattern can be typed in there.
        if (full_ || record_.selitem[0])
            placeBrowseButton();
        else
            ShowWindow(getItem(IDC_OPTEDIT_BROWSE), SW_HIDE);
        createSpinButtons(window(), IDC_OPTEDIT_SPIN_UP, IDC_OPTEDIT_SPIN_DOWN, value, true, 0);
        SendMessageA(value, EM_LIMITTEXT, kValueField - 1, 0);
        setupValueControls();
        if (full_) {
            setLimitedText(IDC_OPTEDIT_NAME, record_.name, sizeof record_.name);
            setLimitedText(IDC_OPTEDIT_ORIGINAL, record_.original, sizeof record_.original);
            setLimitedText(IDC_OPTEDIT_CAT, record_.cat, sizeof record_.cat);
            setLimitedText(IDC_OPTEDIT_ITEMREFCAT, record_.itemrefcat, sizeof record_.itemrefcat);
            setLimitedText(IDC_OPTEDIT_ALIAS, record_.alias, sizeof record_.alias);
            setLimitedText(IDC_OPTEDIT_SELITEM, record_.selitem, sizeof record_.selitem);
            setLimitedText(IDC_OPTEDIT_EXP, record_.exp, sizeof record_.exp);
            setLimitedText(IDC_OPTEDIT_DISPEXP, record_.dispexp, sizeof record_.dispexp);
            setItemText(IDC_OPTEDIT_TYPE, kindLabel(record_.kind));
            bool exp = kindHasExpression(record_.kind);
            EnableWindow(getItem(IDC_OPTEDIT_EXP), exp);
            EnableWindow(getItem(IDC_OPTEDIT_EXP_LABEL), exp);
            EnableWindow(getItem(IDC_OPTEDIT_CHANGE), record_.kind != OPT_EXP);
            // Three of the four flags are stored as negatives: a record with none of these bits
            // set shows print, edit on insert and inherited checked, and keep value clear.
            // readDialog reverses the same mapping.
            setChecked(IDC_OPTEDIT_PRINT, !(record_.flags & OER_NOPRINT));
            setChecked(IDC_OPTEDIT_EDIT_ON_INSERT, !(record_.flags & OER_NOEDIT));
            setChecked(IDC_OPTEDIT_KEEP_VALUE, (record_.flags & OER_KEEPOLD) != 0);
            setChecked(IDC_OPTEDIT_INHERITED, !(record_.flags & OER_NOINHERIT));
        } else {
            SetWindowTextA(window(), record_.name);
        }
        setLimitedText(IDC_OPTEDIT_QUALIFIER, record_.qual, sizeof record_.qual);
        if (full_)
            EnableWindow(getItem(IDOK), record_.name[0] != 0);
        static const DWORD stretching[] = {IDC_OPTEDIT_VALUE | LayoutStretchWidth,
                                           IDC_OPTEDIT_ITEMREF | LayoutStretchWidth,
                                           IDC_OPTEDIT_QUALIFIER | LayoutStretchWidth,
                                           IDC_OPTEDIT_TEXT | LayoutStretchWidth, 0};
        // Wider only: no control stretches in height, so the height stays fixed.
        setLayout(stretching);
        // A nameless option cannot be accepted in the full editor, so the focus starts on the
        // name. The short dialog hides the value field of a reference, so the list gets the focus
        // there. Returning 0 is the WM_INITDIALOG answer for a focus already set.
        if (full_ && !record_.name[0])
            SetFocus(getItem(IDC_OPTEDIT_NAME));
        else if (!full_ && mode_ == ModeReference)
            SetFocus(getItem(IDC_OPTEDIT_ITEMREF));
        else
            SetFocus(getItem(IDC_OPTEDIT_VALUE));
        return 0;
    }

    void onDrawItem(const DRAWITEMSTRUCT* item) override
    {
        if (item->CtlID == IDC_OPTEDIT_SPIN_UP || item->CtlID == IDC_OPTEDIT_SPIN_DOWN)
            drawSpinButton(item, item->CtlID == IDC_OPTEDIT_SPIN_DOWN);
        else
            BaseDialog::onDrawItem(item);
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        switch (id) {
        case IDOK:
        case IDC_OPTEDIT_MODIFY:
            // A refused reading keeps the dialog open. Otherwise the control's id becomes the
            // dialog's result, so the Modify button's id must equal kOptionEditModify, which
            // runOptionEditDialog tests.
            if (readDialog())
                endDialog(id);
            return 1;
        case IDC_OPTEDIT_NAME:
            if (HIWORD(wParam) == EN_CHANGE && full_) {
                std::string name;
                getItemText(IDC_OPTEDIT_NAME, name);
                EnableWindow(getItem(IDOK), !name.empty());
            }
            return 1;
        case IDC_OPTEDIT_SPIN_UP:
        case IDC_OPTEDIT_SPIN_DOWN: step(id == IDC_OPTEDIT_SPIN_UP ? 1 : -1); return 1;
        case IDC_OPTEDIT_BROWSE:
            // The pattern may have been edited since the dialog opened, so the one on screen is
            // read before it is used.
            if (full_)
                readField(window(), IDC_OPTEDIT_SELITEM, record_.selitem);
            browseOptionItem(window(), getItem(IDC_OPTEDIT_VALUE), record_.selitem);
            return 1;
        case IDC_OPTEDIT_CHANGE:
            if (full_)
                readField(window(), IDC_OPTEDIT_SELITEM, record_.selitem);
            // The value dialog can give the text another prefix, so mode_ and the visible controls
            // are worked out afresh.
            if (runEditOptionValueDialog(window(), record_) == IDOK)
                setupValueControls();
            return 1;
        case IDC_OPTEDIT_VALUE:
            // IsWindowVisible also looks at the parent windows, so text set while the dialog is
            // still hidden brings no preview from here; setupValueControls asks for that one
            // itself.
            if (HIWORD(wParam) == EN_CHANGE && record_.kind == OPT_AUXCOST &&
                IsWindowVisible(getItem(IDC_OPTEDIT_TEXT))) {
                std::string text;
                getItemText(IDC_OPTEDIT_VALUE, text);
                showAuxCostPreview(window(), record_, text.c_str());
            }
            return 1;
        default: return BaseDialog::onCommand(id, wParam, lParam);
        }
    }

private:
    void setLimitedText(int id, const char* text, size_t size)
    {
        // One less than the array leaves room for the terminating zero, so typed text fits when
        // readField copies it back.
        SendMessageA(getItem(id), EM_LIMITTEXT, size - 1, 0);
        setItemText(id, text);
    }

    void showControl(int id, bool on) { ShowWindow(getItem(id), on ? SW_SHOW : SW_HIDE); }

    // The browse button at the value field's right end, the field narrowed for it.
    void placeBrowseButton()
    {
        HWND button = getItem(IDC_OPTEDIT_BROWSE);
        RECT b;
        getChildWindowRect(button, &b);
        int width = b.right - b.left;
        // The gap is 8 horizontal dialog units turned into pixels, so it follows the dialog's
        // font. With a field ending at 200, a button 20 wide and a gap of 14, the field now ends
        // at 166 and the button covers 180 to 200.
        RECT units = {0, 0, 8, 0};
        MapDialogRect(window(), &units);
        // The member itself is narrowed, so a drop-down made later in the field's place leaves
        // room for the button too.
        valueRect_.right -= width + units.right;
        HWND value = getItem(IDC_OPTEDIT_VALUE);
        MoveWindow(value, valueRect_.left, valueRect_.top, valueRect_.right - valueRect_.left,
                   valueRect_.bottom - valueRect_.top, TRUE);
        int height = b.bottom - b.top;
        int y = valueRect_.top + (valueRect_.bottom - valueRect_.top - height) / 2;
        MoveWindow(button, valueRect_.right + units.right, y, width, height, TRUE);
    }

    // Replaces the template's control 109 by a drop-down of the given style in the value
    // field's place, keeping its place in the tab order.
    HWND makeChoiceControl(DWORD style)
    {
        HWND old = getItem(IDC_OPTEDIT_CHOICES);
        // Tab order is the z-order of the children, so the neighbour in front is noted before the
        // old control is destroyed. With none in front, the new control goes to the top.
        HWND after = old ? GetWindow(old, GW_HWNDPREV) : HWND_TOP;
        if (old)
            DestroyWindow(old);
        int height = valueRect_.bottom - valueRect_.top;
        // For a combo box the height given at creation takes in the opened list, hence the factor:
        // a field 20 pixels high leaves about 80 for the list.
        HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | style,
                                     valueRect_.left, valueRect_.top, valueRect_.right - valueRect_.left, height * 5,
                                     window(), (HMENU)(INT_PTR)IDC_OPTEDIT_CHOICES, GetModuleHandleA(nullptr), nullptr);
        if (!combo)
            return nullptr;
        SendMessageA(combo, WM_SETFONT, SendMessageA(window(), WM_GETFONT, 0, 0), 0);
        SetWindowPos(combo, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return combo;
    }

    // Turns the record's value into controls, when the dialog opens and again after the value
    // dialog. Each mode states what it shows in four flags that are applied together after the
    // switch, so no control stays visible from the mode before.
    void setupValueControls()
    {
        const char* value = record_.value;
        mode_ = valueModeOf(value);
        bool browse = full_ || record_.selitem[0];
        bool valueShown = true, spinShown = true, textShown = false;
        // The drop-down is not covered by those flags: it is hidden first, and the modes that need
        // one make it anew.
        if (HWND old = getItem(IDC_OPTEDIT_CHOICES))
            ShowWindow(old, SW_HIDE);
        switch (mode_) {
        case ModeChoice: {
            valueShown = spinShown = browse = false;
            HWND list = makeChoiceControl(CBS_DROPDOWNLIST);
            int index = 0, count = 0;
            resolveOptionValue(optionEditTarget.item, record_.kind, record_.itemref, value, nullptr, 0, nullptr, 0,
                               &index, &count);
            const char* semi = strchr(value, ';');
            std::string choice;
            // Each piece after a semicolon becomes a row. In "?:2;Red;Green;Blue" the part before
            // the first semicolon is skipped and three rows are added. The index counts from 1 and
            // the list from 0, so an index of 2 selects row 1, Green.
            while (semi) {
                const char* next = copyUntilToString(choice, semi + 1, ";");
                SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)choice.c_str());
                semi = *next ? next : nullptr;
            }
            SendMessageA(list, CB_SETCURSEL, index - 1, 0);
            choiceIndex_ = index;
            break;
        }
        case ModeSet: {
            const char* semi = strchr(value, ';');
            // With nothing between prefix and semicolon, as in "?*;text", the value is free text
            // for the plain field. Otherwise, or without a semicolon, a drop-down is filled from
            // the sheet.
            if (semi == value + 2) {
                setItemText(IDC_OPTEDIT_VALUE, semi + 1);
                SendMessageA(getItem(IDC_OPTEDIT_VALUE), EM_SETSEL, 0, -1);
                textShown = record_.kind == OPT_AUXCOST;
            } else {
                valueShown = spinShown = browse = false;
                fillSetOptionCombo(optionEditTarget.sheet, makeChoiceControl(CBS_DROPDOWN), value);
            }
            break;
        }
        case ModeSwitch: setItemText(IDC_OPTEDIT_VALUE, strchr(value, ';') ? strchr(value, ';') + 1 : ""); break;
        case ModeEntered: {
            std::string entered, computed;
            const char* rest = copyUntilToString(entered, value + 2, ";");
            if (*rest)
                copyUntilToString(computed, rest + 1, ";");
            setItemText(IDC_OPTEDIT_VALUE, entered);
            setItemText(IDC_OPTEDIT_TEXT, computed);
            textShown = true;
            break;
        }
        case ModeReference:
            setItemText(IDC_OPTEDIT_VALUE, value + 2);
            spinShown = false;
            // The short dialog hides the field, but it still holds the reference expression, and
            // readValue reads it back from there.
            valueShown = full_;
            break;
        case ModeLiteral:
            setItemText(IDC_OPTEDIT_VALUE, value);
            SendMessageA(getItem(IDC_OPTEDIT_VALUE), EM_SETSEL, 0, -1);
            textShown = record_.kind == OPT_AUXCOST;
            break;
        }
        showControl(IDC_OPTEDIT_VALUE, valueShown);
        showControl(IDC_OPTEDIT_SPIN_UP, spinShown);
        showControl(IDC_OPTEDIT_SPIN_DOWN, spinShown);
        showControl(IDC_OPTEDIT_TEXT, textShown);
        showControl(IDC_OPTEDIT_TEXT_LABEL, textShown);
        showControl(IDC_OPTEDIT_BROWSE, browse);
        // A set value gets here only in its "?*;" form, since the other form leaves textShown
        // false, so strchr is sure to find the semicolon. An entered value already has its
        // computed text on the line.
        if (textShown && mode_ != ModeEntered)
            showAuxCostPreview(window(), record_, mode_ == ModeSet ? strchr(value, ';') + 1 : value);
        setupReferenceList();
    }

    // Row 0 stands for no reference and carries null item data; readValue takes the item data of
    // the chosen row as an Item pointer. In the other modes the controls are greyed and the list
    // stays empty.
    void setupReferenceList()
    {
        HWND list = getItem(IDC_OPTEDIT_ITEMREF);
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        bool on = mode_ == ModeReference;
        for (int id :
             {IDC_OPTEDIT_ITEMREF, IDC_OPTEDIT_ITEMREF_LABEL, IDC_OPTEDIT_ITEMREFCAT, IDC_OPTEDIT_ITEMREFCAT_LABEL})
            EnableWindow(getItem(id), on);
        if (!on)
            return;
        if (!full_) {
            // The list takes the hidden value field's place.
            RECT r;
            getChildWindowRect(list, &r);
            MoveWindow(list, valueRect_.left, valueRect_.top, valueRect_.right - valueRect_.left, r.bottom - r.top,
                       TRUE);
        }
        ShowWindow(list, SW_SHOW);
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM) "(None)");
        SendMessageA(list, CB_SETITEMDATA, 0, 0);
        Item* item = optionEditTarget.item;
        if (item) {
            // The candidates start at the item's first sibling: the first child of its parent, or
            // the first item of its list when it has no parent.
            Item* first = item->parent ? item->parent->firstChild : (item->list ? item->list->items : nullptr);
            fillOptionCombo(item, list, first, record_.itemrefcat);
        }
        if (record_.itemref[0])
            selectOptionCombo(list, record_.itemref);
        else
            SendMessageA(list, CB_SETCURSEL, 0, 0);
    }

    // The step of a spin button on the value field's text.
    void step(int delta)
    {
        std::string text, out;
        getItemText(IDC_OPTEDIT_VALUE, text);
        // While a fraction option holds an entered value, the field shows the entry and not the
        // computed result, so it is stepped as OPT_ADD.
        int kind = record_.kind == OPT_FRAC && mode_ == ModeEntered ? OPT_ADD : record_.kind;
        stepOptionValue(optionEditTarget.sheet, window(), kind, record_.itemref, delta, text.c_str(), out);
        if (mode_ == ModeEntered) {
            std::string computed;
            // Only the computed text is asked for here; readValue asks for the stored form on OK.
            // When the new entry is refused, both fields keep what they showed.
            if (!enterOptionValue(optionEditTarget.sheet, optionEditTarget.item, window(), record_.value, out.c_str(),
                                  nullptr, &computed))
                return;
            setItemText(IDC_OPTEDIT_TEXT, computed);
        }
        setItemText(IDC_OPTEDIT_VALUE, out);
        if (record_.kind == OPT_AUXCOST)
            showAuxCostPreview(window(), record_, out.c_str());
        SetFocus(getItem(IDC_OPTEDIT_VALUE));
    }

    // Reads the controls into the record; false (the dialog stays) when refused.
    bool readDialog()
    {
        // A whole copy, because readValue or reformatModifier can refuse after some fields were
        // already written. Putting it back leaves the record as it was when the button was
        // pressed.
        OptionEditRecord saved = record_;
        if (full_) {
            unsigned flags = record_.flags & ~(OER_NOPRINT | OER_NOEDIT | OER_KEEPOLD | OER_NOINHERIT);
            if (!isChecked(IDC_OPTEDIT_PRINT))
                flags |= OER_NOPRINT;
            if (!isChecked(IDC_OPTEDIT_EDIT_ON_INSERT))
                flags |= OER_NOEDIT;
            if (isChecked(IDC_OPTEDIT_KEEP_VALUE))
                flags |= OER_KEEPOLD;
            if (!isChecked(IDC_OPTEDIT_INHERITED))
                flags |= OER_NOINHERIT;
            record_.flags = flags;
        }
        if (!readValue()) {
            record_ = saved;
            return false;
        }
        // This comes before reformatModifier, which takes the expression from the record and has
        // to see the one just typed.
        if (full_)
            readFullFields();
        readField(window(), IDC_OPTEDIT_QUALIFIER, record_.qual);
        std::string value = record_.value;
        if (!reformatModifier(optionEditTarget.sheet, optionEditTarget.item, record_.kind, record_.exp, value)) {
            record_ = saved;
            return false;
        }
        copyBounded(record_.value, value.c_str(), sizeof record_.value);
        return true;
    }

    // Rebuilds the value text for the mode the controls were set up in. The prefixed modes keep or
    // restore their prefix, so the text gives the same mode when it is edited again; literal text
    // is stored as typed.
    bool readValue()
    {
        std::string text;
        getItemText(IDC_OPTEDIT_VALUE, text);
        char* value = record_.value;
        switch (mode_) {
        case ModeLiteral: copyBounded(value, text.c_str(), kValueField); return true;
        case ModeChoice: {
            int selected = (int)SendMessageA(getItem(IDC_OPTEDIT_CHOICES), CB_GETCURSEL, 0, 0);
            // The value is stepped by the distance moved: if choice 1 was shown and the third row
            // is picked, selected is 2 and the step is 2 + 1 - 1 = 2. The same choice, or no
            // selection, leaves the text alone.
            if (selected >= 0 && selected + 1 != choiceIndex_) {
                std::string out;
                stepOptionValue(optionEditTarget.sheet, window(), record_.kind, record_.itemref,
                                selected + 1 - choiceIndex_, value, out);
                copyBounded(value, out.c_str(), kValueField);
            }
            return true;
        }
        case ModeEntered: {
            std::string out;
            if (!enterOptionValue(optionEditTarget.sheet, optionEditTarget.item, window(), value, text.c_str(), &out,
                                  nullptr))
                return false;
            copyBounded(value, out.c_str(), kValueField);
            return true;
        }
        case ModeReference: {
            if (text.size() > (size_t)kReferenceExpression)
                text.resize(kReferenceExpression);
            snprintf(value, kValueField, "?!%s", text.c_str());
            HWND list = getItem(IDC_OPTEDIT_ITEMREF);
            int selected = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
            if (selected >= 0) {
                // "(None)" carries null data, so choosing it clears the reference; an item without
                // a variable name does the same.
                auto* target = reinterpret_cast<Item*>(SendMessageA(list, CB_GETITEMDATA, selected, 0));
                copyBounded(record_.itemref, target && target->varName ? target->varName : "", sizeof record_.itemref);
            }
            return true;
        }
        case ModeSwitch: {
            // The switch keeps its state and only the text is replaced: "?+1;Old" with New typed
            // becomes "?+1;New". A value that ends right after the prefix gets the state 0.
            char on = value[2] ? value[2] : '0';
            std::string out = std::string("?+") + on + ";" + text;
            copyBounded(value, out.c_str(), kValueField);
            return true;
        }
        case ModeSet: {
            if (strchr(value, ';') == value + 2) {
                std::string out = "?*;" + text;
                copyBounded(value, out.c_str(), kValueField);
            } else {
                makeSetOptionText(getItem(IDC_OPTEDIT_CHOICES), value, kValueField);
            }
            return true;
        }
        }
        return true;
    }

    void readFullFields()
    {
        char name[sizeof record_.name];
        readField(window(), IDC_OPTEDIT_NAME, name);
        readField(window(), IDC_OPTEDIT_ORIGINAL, record_.original);
        if (strcmp(name, record_.name) != 0) {
            // The first rename remembers the name it had in its data sheet.
            if (!record_.original[0])
                copyBounded(record_.original, record_.name, sizeof record_.original);
            copyBounded(record_.name, name, sizeof record_.name);
        }
        // Sword renamed to Blade gives the original name Sword. Renamed back to Sword, the two are
        // equal and the original is cleared, so an original name is kept only while it differs
        // from the current one.
        if (strcmp(record_.original, record_.name) == 0)
            record_.original[0] = 0;
        readField(window(), IDC_OPTEDIT_ALIAS, record_.alias);
        if (IsWindowEnabled(getItem(IDC_OPTEDIT_EXP)))
            readField(window(), IDC_OPTEDIT_EXP, record_.exp);
        readField(window(), IDC_OPTEDIT_DISPEXP, record_.dispexp);
        readField(window(), IDC_OPTEDIT_CAT, record_.cat);
        readField(window(), IDC_OPTEDIT_ITEMREFCAT, record_.itemrefcat);
        readField(window(), IDC_OPTEDIT_SELITEM, record_.selitem);
    }

    OptionEditRecord& record_;
    bool full_;
    // Set by setupValueControls. step and readValue rely on it matching the controls on screen.
    ValueMode mode_ = ModeLiteral;
    RECT valueRect_{};      // the value field's place, for the controls made in it
    int choiceIndex_ = 0;   // the choice the "?:" value held when shown
};

}   // namespace

INT_PTR runEditAdjDialog(HWND owner, OptionEditRecord& record, bool full)
{
    OptionEditDlg dialog(owner, record, full);
    return dialog.doModal();
}

int runOptionEditDialog(HWND owner, OptionEditRecord& record, bool quick)
{
    if (!quick)
        return runEditAdjDialog(owner, record, true) == IDOK ? 1 : 2;
    switch (recordEditDlg(record)) {
    case 0: {
        // The short dialog has already written its entries into the record when Modify ends it, so
        // the full editor opens on them, and its own result then decides.
        INT_PTR result = runEditAdjDialog(owner, record, false);
        if (result == kOptionEditModify)
            result = runEditAdjDialog(owner, record, true);
        return result == IDOK ? 1 : 2;
    }
    case 1: return chooseOptionFile(owner, record) ? 1 : 2;
    default: return 0;
    }
}

int chooseOptionFile(HWND owner, OptionEditRecord& record)
{
    Sheet* sheet = optionEditTarget.sheet;
    std::string name;
    if (record.value[0])
        resolveSheetPath(sheet, record.value, name);
    if (!chooseAssociatedFile(owner, sheet, kOptionFileHelp, name))
        return 0;
    if (sheet) {
        if (!sheet->assocFiles)
            sheet->assocFiles = new AssocFileMap;
        // The old path is erased while the record still holds it and before the new one is added,
        // so choosing the same file again keeps its entry.
        if (record.value[0])
            sheet->assocFiles->erase(record.value);
        (*sheet->assocFiles)[name] = name;
    }
    copyBounded(record.value, name.c_str(), sizeof record.value);
    return 1;
}

void showAuxCostPreview(HWND dialog, const OptionEditRecord& record, const char* valueText)
{
    std::string shown;
    Sheet* sheet = optionEditTarget.sheet;
    if (record.exp[0]) {
        std::string expression = record.exp;
        // With the expression "x*2" and the text "5", parseItemExp gets "5*2". The replacement
        // works on a copy, so the record's expression keeps its x.
        replaceTokenInString(expression, "x", valueText);
        ExprValue value{};
        if (parseItemExp(sheet ? sheet->symbols : nullptr, optionEditTarget.item, nullptr, expression.c_str(), &value) <
            0) {
            char error[256];
            getExprErrorText(error, sizeof error);
            shown = error;
        } else {
            formatValueString(value, shown);
        }
    }
    SetDlgItemTextA(dialog, IDC_OPTEDIT_TEXT, shown.c_str());
}

bool chooseOptionItem(HWND owner, const char* pattern, std::string& out)
{
    if (!pattern || !*pattern)
        return false;
    Sheet* sheet = optionEditTarget.sheet;
    // Substitution comes before the pattern is examined, so a reference can supply any part of it,
    // even the leading character that picks the dialog.
    std::string text = pattern;
    if (!substituteOptionReferences(sheet, optionEditTarget.item, text, nullptr, 1, 0))
        return false;
    if (text[0] == '\'')
        return runGetOptValList(sheet, out, text.c_str()) == IDOK;
    // "*Weapons: melee" splits into "*Weapons" and "melee". The search starts at the second
    // character, so a leading colon does not split. Without a colon the whole text is the category
    // and the filter is empty.
    size_t colon = text.find(':', 1);
    std::string category = text.substr(0, colon);
    std::string filter = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    trimString(category);
    trimString(filter);
    if (category.empty())
        return false;
    if (category[0] != '*') {
        // A list of the sheet, narrowed by the filter as a category pattern.
        GetListItemDlg dialog(owner, category.c_str(), filter.c_str());
        Item* chosen = nullptr;
        if (dialog.choose(&chosen) != IDOK || !chosen || !chosen->name)
            return false;
        out = chosen->name;
        return true;
    }
    GameSystem* gameSystem = sheet ? sheet->gameSystem : nullptr;
    // The star only marks a game-system category and is left out of the lookup. Without a sheet or
    // game system nothing is found either, and the user gets the message below.
    Category* found = gameSystem ? findCategory(gameSystem, category.c_str() + 1, 0) : nullptr;
    if (!found) {
        showMessageBox(owner, "Category Not Available", MB_OK | MB_ICONWARNING,
                       "The category %s cannot be found in the loaded data sheets.", category.c_str() + 1);
        return false;
    }
    SelectItemDlg dialog(owner, gameSystem, sheet, found, nullptr, filter.c_str(), true, true, nullptr);
    Item* chosen = nullptr;
    if (dialog.choose(&chosen) != 1 || !chosen || !chosen->name)
        return false;
    out = chosen->name;
    return true;
}

void browseOptionItem(HWND owner, HWND valueField, const char* pattern)
{
    std::string name;
    if (chooseOptionItem(owner, pattern, name))
        SetWindowTextA(valueField, name.c_str());
}
