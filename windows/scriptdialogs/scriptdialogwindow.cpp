/*
 * Builds, runs and reads back a dialog that a script describes as a linked list of controls.
 * runScriptDialog opens the template; on WM_INITDIALOG a LayoutContext creates the controls in
 * list order, loads their first values and sets `ready` last, which lets control changes through.
 * While the dialog is open, changes are stored early mainly for the sake of display expressions.
 * Otherwise readDialogValues collects them when the dialog is accepted, and a failed read keeps it
 * open. Values live in the script's symbol table or, without one, in each control's valueText.
 */
#include "windows/scriptdialogs/scriptdialogwindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gameprefs.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptdialog.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/scriptdialogs/matchcontrols.h"
#include "windows/sheets/spin.h"

namespace {

// Ids are given out from here upwards, clear of the low ids such as IDOK and IDCANCEL that
// buttonId hands to some script buttons.
constexpr int kFirstControlId = 100;
// A spin button's id is its field's id plus one of these bases: field 105 has 10105 for up and
// 20105 for down. The dialog procedure and stepSpinValue tell fields, up and down apart by range
// alone, so ordinary ids must stay below 10000.
constexpr int kSpinUpBase = 10000;
constexpr int kSpinDownBase = 20000;
constexpr int kMeasureWidth = 600;
// Limits what one entry's text can add to a list's width; a width set by the script itself may be
// larger.
constexpr int kMaxEntryWidth = 600;
constexpr int kVisibleEntries = 10;

// Null until WM_INITDIALOG has stored the pointer, so messages that arrive before it find no
// dialog.
ScriptDialog* dialogOf(HWND dlg) { return reinterpret_cast<ScriptDialog*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

bool isButton(const ScriptControl* c) { return c && c->kind == CMD_BUTTON; }

// The next control that is laid out (a keyword takes no place).
const ScriptControl* nextPlaced(const ScriptControl* c)
{
    for (c = c->next; c && c->kind == CMD_KEYWORD; c = c->next) {
    }
    return c;
}

bool hasPromptLabel(int kind)
{
    // These kinds get their prompt as a separate static label. Buttons, checkboxes and texts show
    // the prompt themselves, and a display expression evaluates it.
    switch (kind) {
    case CMD_COMBOBOX:
    case CMD_DROPDOWN:
    case CMD_EDITCOMBO:
    case CMD_EDITTEXT:
    case CMD_LISTBOX:
    case CMD_MATCHBOX:
    case CMD_MATCHLIST:
    case CMD_NUMBER:
    case CMD_TREELIST: return true;
    default: return false;
    }
}

bool isListKind(int kind)
{
    // The kinds that fillList fills from the script's entries. A matchbox is missing because its
    // rows come from two arrays through setArrays.
    switch (kind) {
    case CMD_COMBOBOX:
    case CMD_DROPDOWN:
    case CMD_EDITCOMBO:
    case CMD_LISTBOX:
    case CMD_TREELIST:
    case CMD_MATCHLIST: return true;
    default: return false;
    }
}

bool isComboKind(int kind) { return kind == CMD_COMBOBOX || kind == CMD_DROPDOWN || kind == CMD_EDITCOMBO; }

// A limit of 0 means that side is unlimited, so a control with both at 0 has neither count label
// nor effect on the accepting button.
bool hasLimits(const ScriptControl* c) { return c->maxSelections > 0 || c->minSelections > 0; }

std::string windowText(HWND window)
{
    int length = GetWindowTextLengthA(window);
    // The buffer has room for the terminator, and the string is then cut at the first null,
    // because the reported length may be larger than the text really is.
    std::string text(std::max(length, 0) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize(strlen(text.c_str()));
    return text;
}

std::string valueAsText(const ExprValue& value)
{
    std::string text;
    if (value.type == EXPR_STRING)
        text = value.text ? value.text : "";
    else
        formatValueString(value, text);
    return text;
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = strlen(prefix);
    return text.size() >= n && _strnicmp(text.c_str(), prefix, n) == 0;
}

HFONT controlFont(HWND dlg)
{
    // The same font measures the texts and is sent to the controls, so that the measured sizes fit
    // what is shown.
    return appState.dialogFont ? appState.dialogFont : reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
}

// Stores a text the way the dialog reads values back: into the control's variable, or
// without a symbol table into its value text.
int storeText(ScriptDialog* d, ScriptControl* c, const std::string& text)
{
    if (!d->symbols) {
        if (!replaceOwnedText(&c->valueText, text.c_str())) {
            showOutOfMemory();
            return 0;
        }
        return 1;
    }
    return setScriptVariable(d->symbols, c->name, makeStringValue(const_cast<char*>(text.c_str())));
}

int storeInt(ScriptDialog* d, ScriptControl* c, int value)
{
    // Without a symbol table numbers are kept as decimal text, the form in which the first values
    // are read from valueText.
    if (!d->symbols) {
        char text[16];
        snprintf(text, sizeof text, "%d", value);
        return storeText(d, c, text);
    }
    return setScriptVariableInt(d->symbols, c->name, value);
}

int selectedCount(const ScriptControl* c)
{
    // LB_GETSELCOUNT works only on a multiple-selection list box and fails on others, which are
    // asked for their current row instead and count as 0 or 1.
    if (c->flags & SCTL_MULTIPLE)
        return std::max(0, static_cast<int>(SendMessageA(c->window, LB_GETSELCOUNT, 0, 0)));
    return SendMessageA(c->window, LB_GETCURSEL, 0, 0) >= 0 ? 1 : 0;
}

std::string listText(HWND list, int index, bool combo)
{
    int length = static_cast<int>(SendMessageA(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0));
    // A negative length is the list's error answer for a row that does not exist; it gives an
    // empty text.
    if (length < 0)
        return {};
    std::string text(length + 1, '\0');
    SendMessageA(list, combo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
    return text;
}

std::string treeItemText(HWND tree, HTREEITEM item)
{
    char text[512] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    // The tree copies at most this many characters including the terminator, so longer item texts
    // come back cut.
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

void showScriptHelp(HWND dlg, const ScriptDialog* d, const char* keyword)
{
    // A dialog that belongs to a sheet uses the sheet's help file, or the program's main one when
    // the sheet names none; a dialog without a sheet uses its own. With no file at all nothing is
    // shown.
    const char* file = nullptr;
    if (d->sheet)
        file = d->sheet->help[0] ? d->sheet->help : appState.mainHelpFile.c_str();
    else
        file = d->helpFile;
    if (file && *file)
        callWinHelp(dlg, file, HELP_KEY, reinterpret_cast<ULONG_PTR>(keyword));
}

// The button whose state follows the selection limits: the script's default button,
// else its button with id 1, else the template's OK.
HWND acceptButton(HWND dlg, const ScriptDialog* d)
{
    for (const ScriptControl* c = d->controls; c; c = c->next)
        if (isButton(c) && (c->flags & SCTL_DEFAULT_BUTTON) && c->window)
            return c->window;
    // This finds the script's own button of value 1 as well as the template's OK, because buttonId
    // gives such a button the id IDOK.
    return GetDlgItem(dlg, IDOK);
}

void updateOkButton(HWND dlg, const ScriptDialog* d)
{
    // One list box outside its limits is enough to disable the button. With limits 2 to 3, counts
    // of 1 and 4 disable it; with a maximum of 0 only the minimum is checked.
    bool allowed = true;
    for (const ScriptControl* c = d->controls; c; c = c->next) {
        if (c->kind != CMD_LISTBOX || !c->window || !hasLimits(c))
            continue;
        int count = selectedCount(c);
        if ((c->maxSelections > 0 && count > c->maxSelections) || count < c->minSelections)
            allowed = false;
    }
    if (HWND button = acceptButton(dlg, d))
        EnableWindow(button, allowed);
}

void updateSelectionCount(HWND dlg, ScriptDialog* d, ScriptControl* c)
{
    if (!hasLimits(c))
        return;
    int entries = static_cast<int>(SendMessageA(c->window, LB_GETCOUNT, 0, 0));
    // Limits that the list cannot meet would keep the accepting button disabled for good. With 3
    // entries, a range of 2 to 5 becomes 2 to 3; a minimum above the maximum is then lowered to
    // it.
    c->maxSelections = static_cast<short>(std::min<int>(c->maxSelections, entries));
    c->minSelections = static_cast<short>(std::min<int>(c->minSelections, entries));
    if (c->maxSelections > 0 && c->maxSelections < c->minSelections)
        c->minSelections = c->maxSelections;
    if (c->countLabelId) {
        int count = selectedCount(c);
        char text[64];
        // With one row selected, limits 2 and 2 show "1/2", 2 to 3 show "1/2-3", a minimum of 2
        // alone shows "1/2+" and a maximum of 4 alone shows "1/0-4".
        if (c->minSelections == c->maxSelections)
            snprintf(text, sizeof text, "%d/%d", count, c->maxSelections);
        else if (c->minSelections > 0 && c->maxSelections > 0)
            snprintf(text, sizeof text, "%d/%d-%d", count, c->minSelections, c->maxSelections);
        else if (c->maxSelections <= 0)
            snprintf(text, sizeof text, "%d/%d+", count, c->minSelections);
        else
            snprintf(text, sizeof text, "%d/0-%d", count, c->maxSelections);
        SetDlgItemTextA(dlg, c->countLabelId, text);
    }
    // This comes last because updateOkButton compares against the limits as adjusted above.
    updateOkButton(dlg, d);
}

void refreshDisplays(HWND dlg, ScriptDialog* d)
{
    // All the displays are evaluated again, since nothing records which variables an expression
    // uses.
    for (ScriptControl* c = d->controls; c; c = c->next) {
        if (c->kind != CMD_DISPLAYEXP || !c->window)
            continue;
        std::string text;
        evaluateDisplayText(d, c, text);
        SetWindowTextA(c->window, text.c_str());
    }
}

void applyControlChange(HWND dlg, ScriptDialog* d, ScriptControl* c)
{
    // Creating and filling the controls can already send notifications. Until run() sets `ready`,
    // they must not write half-built values into the script's variables.
    if (!d->ready || !c)
        return;
    if (c->kind == CMD_CHECKBOX) {
        storeInt(d, c, SendMessageA(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else if (c->kind == CMD_EDITTEXT || c->kind == CMD_NUMBER) {
        if (d->symbols) {
            std::string text = windowText(c->window);
            if (c->kind == CMD_EDITTEXT) {
                storeText(d, c, text);
            } else if (text.empty()) {
                storeInt(d, c, 0);
            } else {
                ExprValue value{};
                // Text that does not evaluate leaves the variable as it was, without a message,
                // because the user may still be editing. setValues reports the same text when the
                // dialog is accepted.
                if (parseExp(d->symbols, text.c_str(), &value) == 0) {
                    setScriptVariable(d->symbols, c->name, value);
                    freeValue(value);
                }
            }
        }
    } else {
        // The remaining kinds need no special treatment while the dialog is open and are stored
        // just as on OK.
        setValues(d, dlg, c);
    }
    refreshDisplays(dlg, d);
}

void endWith(HWND dlg, int result) { EndDialog(dlg, result); }

void pressOk(HWND dlg, ScriptDialog* d)
{
    // A double click in a list or tree also ends up here without going through the button, so the
    // selection limits have to be checked again.
    HWND accept = acceptButton(dlg, d);
    if (accept && !IsWindowEnabled(accept))
        return;
    // The values are read first and the result is stored only when all of them were accepted; if
    // either step fails, the dialog stays open.
    if (readDialogValues(d, dlg) && setScriptVariableInt(d->symbols, d->resultName, 1))
        endWith(dlg, 1);
}

void pressCancel(HWND dlg, ScriptDialog* d)
{
    // Both OK and Cancel can end the dialog with 1, which only says that the result was stored.
    // The script's result variable, 1 or 0, and `cancelled` tell the two apart.
    d->cancelled = 1;
    endWith(dlg, setScriptVariableInt(d->symbols, d->resultName, 0) ? 1 : 0);
}

void pressHelp(HWND dlg, ScriptDialog* d) { showScriptHelp(dlg, d, d->helpKeyword ? d->helpKeyword : d->title); }

void pressScriptButton(HWND dlg, ScriptDialog* d, const char* expression, bool help)
{
    // Without a symbol table there is nothing to evaluate the expression with, so the button just
    // closes the dialog as answered.
    if (!d->symbols) {
        endWith(dlg, 1);
        return;
    }
    ExprValue result{};
    // The expression is evaluated before readDialogValues runs, so it sees the variables as they
    // stand before the controls are read back.
    if (parseExp(d->symbols, expression ? expression : "", &result) != 0) {
        // A help button whose keyword is plain text names the topic itself.
        if (help) {
            showScriptHelp(dlg, d, expression ? expression : "");
            return;
        }
        // An expression that cannot be evaluated closes the dialog with a result of 0 and without
        // reading the controls.
        endWith(dlg, setScriptVariableInt(d->symbols, d->resultName, 0) ? 1 : 0);
        return;
    }
    // The result is stored only after the controls have been read, which itself evaluates and
    // assigns. The button's value is therefore held in a copy of its own, freed on each way out.
    ExprValue kept{};
    if (!copyValue(kept, result)) {
        freeValue(result);
        return;
    }
    freeValue(result);
    if (help) {
        // A keyword written as plain text evaluates to no text: the text itself names it.
        showScriptHelp(dlg, d, kept.type == EXPR_STRING ? valueAsText(kept).c_str() : expression);
        freeValue(kept);
        return;
    }
    // A value that cannot be read back keeps the dialog open, as OK does, so that the
    // script never runs on with half its answers.
    if (!readDialogValues(d, dlg)) {
        freeValue(kept);
        return;
    }
    int stored = setScriptVariable(d->symbols, d->resultName, kept);
    freeValue(kept);
    endWith(dlg, stored ? 1 : 0);
}

void stepSpinValue(HWND dlg, ScriptDialog* d, int id, HWND spin)
{
    if (!d->symbols)
        return;
    // run() passes the field's handle to createSpinButtons along with the two ids, and here it is
    // taken from the spin window's user data to find the field that the buttons belong to.
    HWND field = reinterpret_cast<HWND>(GetWindowLongPtrA(spin, GWLP_USERDATA));
    if (!field)
        return;
    std::string text = windowText(field);
    // An empty field or text that does not evaluate counts as 0, so the first step up gives 1. The
    // field's text is an expression, not just digits, hence parseExp.
    int n = 0;
    ExprValue value{};
    if (!text.empty() && parseExp(d->symbols, text.c_str(), &value) == 0) {
        n = valueToInt(value);
        freeValue(value);
    }
    // A field showing 7 goes to 8, or to 12 with Shift held; the down button gives 6 or 2.
    int step = (GetKeyState(VK_SHIFT) & 0x8000) ? 5 : 1;
    n += id < kSpinDownBase ? step : -step;
    char number[16];
    snprintf(number, sizeof number, "%d", n);
    SetWindowTextA(field, number);
    // The new number is stored at once, whether or not the dialog has display expressions.
    applyControlChange(dlg, d, findScriptControl(d, field));
}

// Layout ------------------------------------------------------------------------------

struct Entry {
    // The text as shown, after "$$" references have been replaced; `value` is the number that only
    // a CMD_COMBOBOX attaches to its item.
    std::string text;
    int value;
};

// The entries of a list control, "$$name" references replaced by the variable's value
// (one entry) or an array's elements (one each). False after reporting a missing one.
bool expandEntries(const ScriptDialog* d, const ScriptControl* c, std::vector<Entry>& out)
{
    for (const ScriptListEntry* e = c->entries; e; e = e->next) {
        // Without a symbol table a "$$" entry cannot be looked up and is listed as it is written.
        if (!d->symbols || strncmp(e->text, "$$", 2) != 0) {
            out.push_back({e->text, e->value});
            continue;
        }
        Variable* v = findVariableLocalFirst(d->symbols, e->text + 2);
        if (!v) {
            reportScriptError("The variable named %s is not defined but is referenced in a list.", e->text);
            return false;
        }
        // The name may belong to an array itself or to a variable whose value refers to one; both
        // spread into one entry per element.
        Variable* array = v->kind == VAR_ARRAY ? v : v->value.type == EXPR_ARRAY ? v->value.array : nullptr;
        char text[256];
        if (array && array->kind == VAR_ARRAY) {
            for (int i = 0; i < array->count; i++) {
                formatValue(array->elements[i], text, sizeof text);
                // Elements have no number of their own and get 0, while a single variable's entry
                // keeps the number written in the script.
                out.push_back({text, 0});
            }
        } else {
            formatValue(v->value, text, sizeof text);
            out.push_back({text, e->value});
        }
    }
    return true;
}

// Holds what one layout pass shares: the dialog's DC with the control font selected, the next free
// id and the width needed so far. createControls makes one for a single call of run().
class LayoutContext {
public:
    LayoutContext(ScriptDialog* d, HWND dlg) : d_(d), dlg_(dlg), dc_(GetDC(dlg)), font_(controlFont(dlg))
    {
        if (dc_ && font_)
            oldFont_ = SelectObject(dc_, font_);
    }
    ~LayoutContext()
    {
        if (oldFont_)
            SelectObject(dc_, oldFont_);
        if (dc_)
            ReleaseDC(dlg_, dc_);
    }
    // The destructor releases the DC, so a copy would release it a second time.
    LayoutContext(const LayoutContext&) = delete;
    LayoutContext& operator=(const LayoutContext&) = delete;

    int run();

private:
    void measure(const char* text, UINT flags, int* width, int* height) const
    {
        // Wrapped text breaks at the dialog's minimum width, or at 600 when none is set, less 8
        // pixels on either side: 8 to 592 leaves 584.
        RECT rect{8, 8, (d_->minWidth > 0 ? d_->minWidth : kMeasureWidth) - 8, 8};
        measureText(dc_, text ? text : "", rect, width, height, flags);
    }
    HWND create(const char* className, const char* text, DWORD style, DWORD exStyle, int x, int y, int w, int h, int id)
    {
        HWND window = CreateWindowExA(exStyle, className, text ? text : "", WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                      dlg_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), appInstance(), nullptr);
        // A new child window does not take over the dialog's font, so each control is told it. The
        // layout was measured with this same font.
        if (window)
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return window;
    }
    int buttonId(const ScriptControl* c);
    bool fillList(ScriptControl* c, int x, int promptHeight, int* rowHeight);
    void selectInitial(ScriptControl* c, const std::vector<Entry>& entries, HTREEITEM treeSelection);
    int frameWidth() const
    {
        // What the window's borders take from its width: neededWidth_ is compared with whole
        // window widths, while the controls are placed in client coordinates.
        RECT window, client;
        GetWindowRect(dlg_, &window);
        GetClientRect(dlg_, &client);
        return (window.right - window.left) - (client.right - client.left);
    }

    ScriptDialog* d_;
    HWND dlg_;
    HDC dc_;
    HFONT font_;
    HGDIOBJ oldFont_ = nullptr;
    // The widest extent reached by a control so far; run() sizes the dialog from it once all the
    // controls are placed.
    int neededWidth_ = 0;
    int nextId_ = kFirstControlId;
};

int LayoutContext::buttonId(const ScriptControl* c)
{
    // A number is taken even when a fixed id replaces it below. A button whose value is the
    // integer 0 or 1, or the text "Help" in either case, gets the id of Cancel, OK or Help. Enter,
    // Escape and the dialog procedure then treat it like the template's button of that id.
    int id = nextId_++;
    ExprValue value{};
    if (!c->valueText || parseExp(d_->symbols, c->valueText, &value) != 0)
        return id;
    if (value.type == EXPR_INTEGER && value.integer == 0)
        id = IDCANCEL;
    else if (value.type == EXPR_INTEGER && value.integer == 1)
        id = IDOK;
    else if (value.type == EXPR_STRING && value.text && _stricmp(value.text, "Help") == 0)
        id = IDC_HELP_BUTTON;
    freeValue(value);
    return id;
}

void LayoutContext::selectInitial(ScriptControl* c, const std::vector<Entry>& entries, HTREEITEM treeSelection)
{
    HWND w = c->window;
    ExprValue value{};
    const bool has = d_->symbols && getScriptVariableValue(d_->symbols, c->name, &value);
    // Gives the index of the first entry that begins with the text, ignoring case: "sh" finds 1 in
    // "Long sword", "Short sword". The entry's index is also its list row, because fillList
    // appends the rows unsorted.
    auto firstBeginning = [&](const char* prefix) {
        for (size_t i = 0; i < entries.size(); i++)
            if (startsWithNoCase(entries[i].text, prefix))
                return static_cast<int>(i);
        return -1;
    };
    switch (c->kind) {
    case CMD_COMBOBOX: {
        // The variable holds the entry's number, not its text. A real is cut to an integer, so 2.9
        // looks for 2; when several entries carry the number the last is taken, and when none does
        // the first entry is shown.
        int target = -1, chosen = 0;
        if (has)
            target = value.type == EXPR_INTEGER ? value.integer
                     : value.type == EXPR_REAL  ? static_cast<int>(value.real)
                                                : -1;
        for (size_t i = 0; has && i < entries.size(); i++)
            if (static_cast<int>(SendMessageA(w, CB_GETITEMDATA, i, 0)) == target)
                chosen = static_cast<int>(i);
        SendMessageA(w, CB_SETCURSEL, entries.empty() ? -1 : chosen, 0);
        break;
    }
    case CMD_DROPDOWN:
    case CMD_EDITCOMBO:
    case CMD_LISTBOX: {
        const bool combo = c->kind != CMD_LISTBOX;
        const UINT setSel = combo ? CB_SETCURSEL : LB_SETCURSEL;
        // The variable is an array here: each of its strings selects all rows with exactly that
        // text, ignoring case. Elements of other types are passed over.
        if (c->flags & SCTL_MULTIPLE) {
            Variable* array = findVariableLocalFirst(d_->symbols, c->name);
            for (int i = 0; array && i < array->count; i++) {
                const ExprValue& e = array->elements[i];
                if (e.type != EXPR_STRING || !e.text)
                    continue;
                for (size_t j = 0; j < entries.size(); j++)
                    if (_stricmp(entries[j].text.c_str(), e.text) == 0)
                        SendMessageA(w, LB_SETSEL, TRUE, j);
            }
            break;
        }
        // A variable without a string value selects the first entry, while a string that begins no
        // entry gives -1 and leaves nothing selected.
        int chosen = entries.empty() ? -1 : 0;
        if (!d_->symbols) {
            chosen = c->valueText ? firstBeginning(c->valueText) : -1;
        } else if (has && value.type == EXPR_STRING && value.text) {
            if (c->kind == CMD_EDITCOMBO) {
                // The text may be one that is not in the list, so it goes straight into the edit
                // field. The selection is cleared first because clearing it also empties that
                // field.
                SendMessageA(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                SetWindowTextA(w, value.text);
                break;
            }
            chosen = firstBeginning(value.text);
        }
        SendMessageA(w, setSel, chosen, 0);
        // Scrolls the chosen row to the top, as it could otherwise lie out of sight in a long
        // list.
        if (!combo && chosen >= 0)
            SendMessageA(w, LB_SETTOPINDEX, chosen, 0);
        break;
    }
    case CMD_TREELIST:
        if (treeSelection)
            SendMessageA(w, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(treeSelection));
        break;
    default: break;
    }
    if (c->kind == CMD_LISTBOX)
        new TypeAheadListBox(w);
}

bool LayoutContext::fillList(ScriptControl* c, int x, int promptHeight, int* rowHeight)
{
    std::vector<Entry> entries;
    if (!expandEntries(d_, c, entries))
        return false;
    HWND w = c->window;
    // Starts from the width the script asked for, which the entries can widen but not narrow.
    int widest = c->sizeWidth;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc_, &tm);
    // The tree-building state of this tree list.
    HTREEITEM parent = TVI_ROOT, last = nullptr, treeSelection = nullptr;
    int depth = 0;
    // The text of the item to select. The first inserted item that equals it, ignoring case, is
    // remembered in treeSelection and selected after the whole tree is built.
    std::string treeTarget;
    if (c->kind == CMD_TREELIST) {
        ExprValue value{};
        if (d_->symbols && getScriptVariableValue(d_->symbols, c->name, &value))
            treeTarget = valueAsText(value);
        else if (!d_->symbols && c->valueText)
            treeTarget = c->valueText;
    }
    const int indent = c->kind == CMD_TREELIST ? static_cast<int>(SendMessageA(w, TVM_GETINDENT, 0, 0)) : 0;
    int count = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const char* text = entries[i].text.c_str();
        int width = 0, height = 0;
        switch (c->kind) {
        case CMD_LISTBOX: {
            SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
            // One stop every eight average characters matches the default stops of a list box with
            // LBS_USETABSTOPS, so entries with tabs are measured as they are drawn.
            int tab = 8 * tm.tmAveCharWidth;
            width = LOWORD(GetTabbedTextExtentA(dc_, text, static_cast<int>(strlen(text)), 1, &tab)) + 8;
            count++;
            break;
        }
        case CMD_MATCHLIST:
            SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            measure(text, DT_SINGLELINE, &width, &height);
            count++;
            break;
        case CMD_TREELIST:
            // Braces are structure, not items, and are neither counted nor measured. In "Weapons",
            // "{", "Sword", "}", "Armour" the Sword goes under Weapons and Armour returns to the
            // root. An opening brace before the first item is ignored.
            if (strcmp(text, "{") == 0) {
                if (last) {
                    TVITEMA item{};
                    item.mask = TVIF_CHILDREN;
                    item.hItem = last;
                    item.cChildren = 1;
                    SendMessageA(w, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
                    parent = last;
                    depth++;
                }
                continue;
            }
            if (strcmp(text, "}") == 0) {
                // A closing brace without an open level is ignored. The parent of a top-level item
                // is null, which has to become TVI_ROOT again for the next insertion.
                if (depth > 0) {
                    HTREEITEM up = reinterpret_cast<HTREEITEM>(
                        SendMessageA(w, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(parent)));
                    parent = up ? up : TVI_ROOT;
                    depth--;
                }
                continue;
            }
            {
                TVINSERTSTRUCTA insert{};
                insert.hParent = parent;
                insert.hInsertAfter = TVI_LAST;
                insert.item.mask = TVIF_TEXT;
                insert.item.pszText = const_cast<char*>(text);
                last = reinterpret_cast<HTREEITEM>(
                    SendMessageA(w, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
                if (!treeSelection && !treeTarget.empty() && _stricmp(text, treeTarget.c_str()) == 0)
                    treeSelection = last;
            }
            measure(text, DT_SINGLELINE, &width, &height);
            // A nested item starts further right by one indent per level, so the depth counts
            // towards its width.
            width += GetSystemMetrics(SM_CXVSCROLL) + indent * depth;
            count++;
            break;
        default: {
            // Index -1 appends at the end without sorting, so the rows match `entries`, as
            // selectInitial requires.
            int index = static_cast<int>(
                SendMessageA(w, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
            if (c->kind == CMD_COMBOBOX && index >= 0)
                SendMessageA(w, CB_SETITEMDATA, index, entries[i].value);
            measure(text, DT_SINGLELINE, &width, &height);
            count++;
            break;
        }
        }
        widest = std::max(widest, std::min(width, kMaxEntryWidth));
    }
    // A matchlist has no variable to show, and its sorted rows would not match the entry indexes
    // anyway.
    if (c->kind != CMD_MATCHLIST)
        selectInitial(c, entries, treeSelection);
    const int shown = std::min(count, kVisibleEntries);
    int height;
    // A combo box's window height includes its dropped list, but only the closed field takes room
    // in the row. With a prompt 16 high and 4 entries the window is 6 * 16 + 8 = 104 high and the
    // row 26.
    if (isComboKind(c->kind)) {
        height = c->sizeHeight > 0 ? c->sizeHeight : (2 + shown) * promptHeight + 8;
        *rowHeight = (c->sizeHeight > 0 ? c->sizeHeight : promptHeight) + 10;
    } else {
        // One line is added to the rows shown: 4 entries with a prompt 16 high give 80, and 20
        // entries stop at 11 * 16 = 176.
        height = c->sizeHeight > 0 ? c->sizeHeight : (1 + shown) * promptHeight;
        *rowHeight = height + 2;
    }
    int width = widest + 16 + GetSystemMetrics(SM_CXVSCROLL);
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    c->width = width;
    // For a combo box this records the closed height, not the height of the window with its
    // dropped list.
    c->height = isComboKind(c->kind) ? *rowHeight - 2 : height;
    const int frame = frameWidth();
    if (x + width > neededWidth_ - frame)
        neededWidth_ = x + width + 8 + frame;
    if ((c->flags & SCTL_MULTIPLE) && c->countLabelId)
        updateSelectionCount(dlg_, d_, c);
    return true;
}

int LayoutContext::run()
{
    if (!dc_) {
        reportScriptError("Error getting device context in createControls");
        return 0;
    }
    RECT okRect{};
    HWND ok = GetDlgItem(dlg_, IDOK);
    if (ok) {
        GetWindowRect(ok, &okRect);
        MapWindowPoints(nullptr, dlg_, reinterpret_cast<POINT*>(&okRect), 2);
    }
    // Script buttons take over the height of the template's OK button, which is read here because
    // the first script button destroys it.
    const int buttonHeight = okRect.bottom - okRect.top;
    int x = 8, y = 8, rowHeight = 0;
    bool scriptButtons = false, haveMatchList = false;
    const ScriptControl* previous = nullptr;   // the control before, for row placement
    MatchList* matchList = nullptr;
    d_->displayCount = 0;
    for (ScriptControl* c = d_->controls; c; c = c->next) {
        // Controls share a row when the earlier one asks for it, or when two buttons follow each
        // other. A control at 8 that is 60 wide and keeps the next one puts it at 8 + 60 + 8 = 76.
        const bool sameRow = previous && ((isButton(c) && isButton(previous)) || (previous->flags & SCTL_KEEP_NEXT));
        if (sameRow) {
            x += (previous->flags & SCTL_KEEP_NEXT) ? 8 : 4;
        } else {
            x = 8;
            rowHeight = 0;
        }
        if (c->kind == CMD_KEYWORD) {
            nextId_++;
            // The next control goes where it would after the one before the keyword.
            if (sameRow)
                x -= (previous->flags & SCTL_KEEP_NEXT) ? 8 : 4;
            continue;
        }
        const bool sharesRow = sameRow && !isButton(c);
        int offset = 0, width = 0, height = 0, id = 0;
        DWORD style = 0, exStyle = 0;
        const char* className = "static";
        std::string text = c->prompt ? c->prompt : "";
        int promptHeight = 0;
        // The selection count of a list box is placed under its prompt, so the prompt's position
        // is kept before x moves on to the control.
        int promptLeft = x;
        if (hasPromptLabel(c->kind)) {
            int pw = 0, ph = 0;
            measure(text.c_str(), 0, &pw, &ph);
            promptHeight = ph;
            if (!create("static", text.c_str(), 0, 0, x, y + 4, pw, ph, nextId_++)) {
                reportScriptError("Unable to create script dialog");
                return 0;
            }
            // The control starts at the next multiple of 16 past the label, so prompts of similar
            // length line their controls up. A label 50 wide moves x by (51 / 16 + 1) * 16 = 64.
            x += ((pw + 1) / 16 + 1) * 16;
            // The label already shows the prompt; left in place, the text would also appear in the
            // control itself.
            text.clear();
        }
        switch (c->kind) {
        case CMD_BUTTON: {
            // The first script button replaces the template's three. They must be gone before it
            // is created, because it may receive one of their ids and GetDlgItem has to find the
            // new one.
            if (!scriptButtons) {
                for (int templateId : {IDOK, IDCANCEL, IDC_HELP_BUTTON})
                    if (HWND b = GetDlgItem(dlg_, templateId))
                        DestroyWindow(b);
                scriptButtons = true;
            }
            className = "button";
            style = WS_TABSTOP | ((c->flags & SCTL_DEFAULT_BUTTON) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            int lh = 0;
            measure(text.c_str(), DT_SINGLELINE, &width, &lh);
            width += 16;
            height = buttonHeight;
            if (!isButton(previous))
                y += 8;
            id = buttonId(c);
            break;
        }
        case CMD_CHECKBOX:
            className = "button";
            style = BS_AUTOCHECKBOX | WS_TABSTOP;
            measure(text.c_str(), DT_SINGLELINE, &width, &height);
            // Leaves room for the check box itself, which the measured text does not include.
            width += 20;
            height += 4;
            if (sharesRow || (c->flags & SCTL_KEEP_NEXT))
                offset = 3;
            break;
        case CMD_COMBOBOX:
        case CMD_DROPDOWN:
        case CMD_EDITCOMBO:
            className = "combobox";
            style = WS_VSCROLL | WS_TABSTOP |
                    (c->kind == CMD_EDITCOMBO ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
            // Only a starting size: fillList measures the entries and sets the final width and
            // height.
            width = 50;
            height = promptHeight + 10;
            break;
        case CMD_EDITTEXT:
        case CMD_NUMBER:
            className = "edit";
            exStyle = WS_EX_CLIENTEDGE;
            style = WS_BORDER | WS_TABSTOP;
            width = c->sizeWidth > 0 ? c->sizeWidth : c->kind == CMD_EDITTEXT ? 200 : 50;
            height = promptHeight + 8;
            if (c->kind == CMD_EDITTEXT && (c->flags & SCTL_READ_ONLY))
                style |= ES_READONLY;
            // Only a height above that of a single line makes the field multi-line. With a prompt
            // 16 high the single line is 24, so a script height of 60 gives a scrolling field and
            // 20 stays a single line of 24.
            if (c->kind == CMD_EDITTEXT && c->sizeHeight > height) {
                style |= ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL;
                height = c->sizeHeight;
            } else {
                style |= ES_AUTOHSCROLL;
                if (c->kind == CMD_NUMBER)
                    height = std::max(height, c->sizeHeight);
            }
            break;
        case CMD_LISTBOX: {
            className = "listbox";
            exStyle = WS_EX_CLIENTEDGE;
            style = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_USETABSTOPS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
            width = c->sizeWidth > 0 ? c->sizeWidth : 50;
            height = promptHeight;
            Variable* v = d_->symbols && c->name ? findVariableLocalFirst(d_->symbols, c->name) : nullptr;
            // An array as the variable is what turns a list box into one with multiple selection.
            // The flag must be set before fillList, which chooses the first selection and updates
            // the count by it.
            if (v && v->kind == VAR_ARRAY) {
                c->flags |= SCTL_MULTIPLE;
                style |= LBS_MULTIPLESEL;
                if (hasLimits(c)) {
                    int pw = 0, ph = 0;
                    measure(c->prompt, 0, &pw, &ph);
                    // The id is noted so that updateSelectionCount can find the label; its text
                    // stays empty until the list has been filled.
                    c->countLabelId = static_cast<short>(nextId_);
                    if (!create("static", "", SS_CENTER, 0, promptLeft, y + 4 + ph, pw, ph, nextId_++)) {
                        reportScriptError("Unable to create script dialog");
                        return 0;
                    }
                }
            }
            break;
        }
        case CMD_MATCHBOX:
        case CMD_MATCHLIST:
            if (c->kind == CMD_MATCHLIST) {
                // The layout remembers a single matchlist to align with its matchbox after the
                // loop.
                if (haveMatchList) {
                    reportScriptError("Only one matchlist allowed per dialog.");
                    return 0;
                }
                haveMatchList = true;
            }
            className = "listbox";
            exStyle = WS_EX_CLIENTEDGE;
            // Both are drawn by their subclass. The matchlist keeps sorted strings in the list
            // box, whereas the matchbox keeps only row numbers there and its texts in MatchBox.
            style = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                    (c->kind == CMD_MATCHLIST ? LBS_SORT | LBS_HASSTRINGS : 0);
            width = 50;
            height = promptHeight;
            break;
        case CMD_TREELIST:
            className = WC_TREEVIEWA;
            exStyle = WS_EX_CLIENTEDGE;
            style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_VSCROLL | WS_HSCROLL |
                    WS_TABSTOP;
            width = 50;
            height = promptHeight;
            break;
        case CMD_DISPLAYEXP: {
            style = SS_NOPREFIX;
            evaluateDisplayText(d_, c, text);
            measure(text.c_str(), DT_WORDBREAK, &width, &height);
            // The width is measured from the first value and the window is not resized later, so a
            // script that expects longer values can set a larger width.
            width = std::max(width + 16, c->sizeWidth);
            if (sharesRow)
                offset = 4;
            // A nonzero count makes the dialog procedure store changes as they happen, so that the
            // displays can follow them.
            d_->displayCount++;
            break;
        }
        case CMD_TEXT:
            style = SS_NOPREFIX;
            measure(text.c_str(), DT_WORDBREAK, &width, &height);
            width = ((width + 1) / 16 + 1) * 16;
            if (sharesRow)
                offset = 4;
            break;
        default: break;
        }
        // Only a button may have its id by now; the other kinds take the next free one.
        if (!id)
            id = nextId_++;
        c->id = id;
        c->window = create(className, text.c_str(), style, exStyle, x, y + offset, width, height, id);
        if (!c->window) {
            reportScriptError("Unable to create script dialog");
            return 0;
        }
        c->left = x;
        c->top = y + offset;
        c->width = width;
        c->height = height;
        if (c->flags & SCTL_UPDOWN_BUTTONS)
            createSpinButtons(dlg_, id + kSpinUpBase, id + kSpinDownBase, c->window, false,
                              reinterpret_cast<LONG_PTR>(c->window));
        neededWidth_ = std::max(neededWidth_, x + width + 12);

        // First values and final sizes.
        int controlRowHeight = height;
        ExprValue value{};
        const bool has = d_->symbols && getScriptVariableValue(d_->symbols, c->name, &value);
        switch (c->kind) {
        case CMD_BUTTON: controlRowHeight = height + 2; break;
        case CMD_CHECKBOX: {
            bool checked = false;
            // A string counts as checked when it is not empty, and a real after being cut to an
            // integer, so 0.5 leaves the box unchecked. Without a symbol table valueText is read
            // as a number.
            if (d_->symbols)
                checked = has && (value.type == EXPR_INTEGER  ? value.integer != 0
                                  : value.type == EXPR_REAL   ? static_cast<int>(value.real) != 0
                                  : value.type == EXPR_STRING ? value.text && *value.text
                                                              : false);
            else
                checked = c->valueText && atoi(c->valueText) != 0;
            SendMessageA(c->window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
            controlRowHeight = height + 2;
            break;
        }
        case CMD_EDITTEXT:
        case CMD_NUMBER: {
            std::string shown = d_->symbols ? (has ? valueAsText(value) : std::string())
                                            : std::string(c->valueText ? c->valueText : "");
            SetWindowTextA(c->window, shown.c_str());
            controlRowHeight = height + 2;
            break;
        }
        case CMD_MATCHBOX: {
            // The subclass is attached before the arrays are set. Later code finds it again from
            // the window through MatchBox::fromWindow.
            auto* box = new MatchBox(c->window);
            Variable* names = findVariableLocalFirst(d_->symbols, c->name ? c->name : "");
            if (!names) {
                reportScriptError("Names array for matchbox does not exist.");
                return 0;
            }
            // For a matchbox valueText holds the name of the values array, not a value.
            Variable* values = findVariableLocalFirst(d_->symbols, c->valueText ? c->valueText : "");
            if (!values) {
                reportScriptError("Values array for matchbox does not exist.");
                return 0;
            }
            box->setArrays(names, values);
            // setArrays has resized the window to its rows, so the size recorded earlier is out of
            // date and is read again for the layout.
            RECT r;
            GetWindowRect(c->window, &r);
            c->width = r.right - r.left;
            c->height = r.bottom - r.top;
            controlRowHeight = c->height + 2;
            neededWidth_ = std::max(neededWidth_, x + c->width + 12);
            break;
        }
        default: break;
        }
        // Attached before fillList so that the row height is set when the names are added. Its
        // matchbox may come later in the script and is looked up only after the loop.
        if (c->kind == CMD_MATCHLIST)
            matchList = new MatchList(c->window);
        if (isListKind(c->kind) && !fillList(c, x, promptHeight, &controlRowHeight))
            return 0;

        // A row is as high as its tallest control; y moves on only when the last control of the
        // row has been placed.
        rowHeight = std::max(rowHeight, controlRowHeight);
        const bool continues = (isButton(c) && isButton(nextPlaced(c))) || (c->flags & SCTL_KEEP_NEXT);
        if (continues)
            x += c->width;
        else
            y += rowHeight + 4;
        previous = c;
    }
    if (previous && (previous->flags & SCTL_KEEP_NEXT))
        y += rowHeight + 4;   // a row left open by the last control
    if (matchList) {
        // By now all the windows exist, so the matchbox is found whichever of the two the script
        // names first. A matchlist without one fails the whole dialog.
        if (!matchList->findMatchBox(d_))
            return 0;
        matchList->alignWithMatchBox();
    }
    y += 8;
    RECT window, client;
    GetWindowRect(dlg_, &window);
    GetClientRect(dlg_, &client);
    const int templateWidth = window.right - window.left;
    const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
    int effectiveButtonHeight = buttonHeight;
    if (scriptButtons) {
        arrangeScriptButtons(dlg_, d_, std::max(neededWidth_, static_cast<int>(client.right)));
        // Script buttons are already part of y, so no row is added below: the -4 cancels the 4 in
        // the height sum. With a frame of 30 and y at 200 the dialog is 230 high, against 259 with
        // template buttons 25 high.
        effectiveButtonHeight = -4;
    }
    const int width = std::max({neededWidth_, templateWidth, d_->minWidth});
    const int height = std::max(frameHeight + y + 4 + effectiveButtonHeight, d_->minHeight);
    SetWindowPos(dlg_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!scriptButtons) {
        // The template's buttons spread over the widened dialog: OK stays, Cancel moves by half
        // the gain and Help by all of it. Growing from 300 to 400 shifts them by 0, 50 and 100.
        const int gained = width - templateWidth;
        const int shifts[] = {0, gained / 2, gained};
        const int ids[] = {IDOK, IDCANCEL, IDC_HELP_BUTTON};
        for (int i = 0; i < 3; i++) {
            HWND b = GetDlgItem(dlg_, ids[i]);
            if (!b)
                continue;
            RECT r;
            GetWindowRect(b, &r);
            MapWindowPoints(nullptr, dlg_, reinterpret_cast<POINT*>(&r), 2);
            SetWindowPos(b, nullptr, r.left + shifts[i], y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    centerOverFrame(dlg_);
    // Set last, so that applyControlChange ignores the notifications sent while the controls were
    // being made.
    d_->ready = 1;
    return 1;
}

}   // namespace

void measureText(HDC dc, const char* text, RECT rect, int* width, int* height, UINT flags)
{
    // DT_CALCRECT draws nothing and changes the rectangle to the text's size, which is why it is
    // taken by value. DT_NOPREFIX counts an ampersand as an ordinary character.
    DrawTextA(dc, text, -1, &rect, flags | DT_CALCRECT | DT_NOPREFIX);
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

void evaluateDisplayText(const ScriptDialog* dialog, const ScriptControl* control, std::string& out)
{
    // The prompt of a display control is its expression. One that fails shows a fixed text instead
    // of stopping the dialog, so the display can recover after the next change.
    ExprValue value{};
    if (!control->prompt || parseExp(dialog->symbols, control->prompt, &value) != 0) {
        out = "(Bad Value)";
        return;
    }
    out = valueAsText(value);
    freeValue(value);
}

ScriptControl* findScriptControl(const ScriptDialog* dialog, HWND window)
{
    // Controls without a window, such as keywords, are passed over, so a null handle matches none
    // of them.
    for (ScriptControl* c = dialog->controls; c; c = c->next)
        if (c->window && c->window == window)
            return c;
    return nullptr;
}

void arrangeScriptButtons(HWND dlg, ScriptDialog* dialog, int width)
{
    ScriptControl* c = dialog->controls;
    while (c) {
        if (!isButton(c) || !c->window) {
            c = c->next;
            continue;
        }
        // Buttons that follow each other in the list form a run and are spread out together. Each
        // keeps its own top, so runs in different places of the dialog stay there.
        std::vector<ScriptControl*> run;
        for (; c && isButton(c) && c->window; c = c->next)
            run.push_back(c);
        const int n = static_cast<int>(run.size());
        int widest = 0, total = 0;
        for (ScriptControl* b : run) {
            widest = std::max(widest, b->width);
            total += b->width;
        }
        // The buttons become equally wide when that fits with gaps of 4. In a width of 300,
        // buttons of 60, 70 and 80 need 3 * 80 + 8 = 248 and all become 80; otherwise each keeps
        // its own width.
        if (n * widest + 4 * (n - 1) < width) {
            for (ScriptControl* b : run)
                b->width = widest;
            total = n * widest;
        }
        if (n == 1) {
            run[0]->left = (width - run[0]->width) / 2 + 8;
        } else {
            // In that example the gap is (300 - 240 - 20) / 2 = 20, which puts the buttons at 8,
            // 108 and 208. A single button is centred separately, as n - 1 would be a division by
            // zero.
            const int gap = (width - total - 20) / (n - 1);
            int x = 8;
            for (ScriptControl* b : run) {
                b->left = x;
                x += b->width + gap;
            }
        }
        for (ScriptControl* b : run)
            SetWindowPos(b->window, nullptr, b->left, b->top, b->width, b->height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int createControls(ScriptDialog* dialog, HWND dlg)
{
    LayoutContext layout(dialog, dlg);
    return layout.run();
}

int setValues(ScriptDialog* d, HWND dlg, ScriptControl* c)
{
    // Returns 0 only when a value could not be stored or understood, which keeps the dialog open.
    // Kinds that hold no answer return 1, and so does a dropdown or single list box without a
    // selection, whose variable then stays unchanged.
    HWND w = c->window;
    switch (c->kind) {
    case CMD_BUTTON:
    case CMD_DISPLAYEXP:
    case CMD_KEYWORD:
    case CMD_MATCHLIST:
    case CMD_TEXT: return 1;
    case CMD_MATCHBOX: {
        MatchBox* box = MatchBox::fromWindow(w);
        // A matchbox writes to the script's own arrays, so without a symbol table there is nothing
        // to commit.
        return box && d->symbols ? box->commit() : 1;
    }
    case CMD_CHECKBOX: return storeInt(d, c, static_cast<int>(SendMessageA(w, BM_GETCHECK, 0, 0)));
    case CMD_COMBOBOX: {
        int sel = static_cast<int>(SendMessageA(w, CB_GETCURSEL, 0, 0));
        // The stored number is the one attached to the entry, not its position; no selection
        // stores -1.
        int number = sel >= 0 ? static_cast<int>(SendMessageA(w, CB_GETITEMDATA, sel, 0)) : -1;
        return storeInt(d, c, number);
    }
    case CMD_DROPDOWN: {
        int sel = static_cast<int>(SendMessageA(w, CB_GETCURSEL, 0, 0));
        return sel >= 0 ? storeText(d, c, listText(w, sel, true)) : 1;
    }
    case CMD_EDITCOMBO:
    case CMD_EDITTEXT: return storeText(d, c, windowText(w));
    case CMD_TREELIST: {
        auto item = reinterpret_cast<HTREEITEM>(SendMessageA(w, TVM_GETNEXTITEM, TVGN_CARET, 0));
        return storeText(d, c, item ? treeItemText(w, item) : std::string());
    }
    case CMD_LISTBOX: {
        if (!(c->flags & SCTL_MULTIPLE)) {
            int sel = static_cast<int>(SendMessageA(w, LB_GETCURSEL, 0, 0));
            return sel >= 0 ? storeText(d, c, listText(w, sel, false)) : 1;
        }
        Variable* array = findVariableLocalFirst(d->symbols, c->name);
        if (!array || array->kind != VAR_ARRAY)
            return 1;
        int count = std::max(0, static_cast<int>(SendMessageA(w, LB_GETSELCOUNT, 0, 0)));
        std::vector<int> rows(count);
        if (count)
            SendMessageA(w, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(rows.data()));
        // The array is replaced, not added to: it ends up with exactly the selected texts in list
        // order, and empty when nothing is selected.
        clearArrayVariable(array);
        if (count && !sizeArrayVariable(array, count)) {
            showOutOfMemory();
            // Empties the array again, so that a failure does not leave it with elements that were
            // never filled.
            clearArrayVariable(array);
            return 0;
        }
        for (int i = 0; i < count; i++) {
            std::string text = listText(w, rows[i], false);
            // The element keeps the text beyond this loop, so it needs an allocation of its own
            // instead of the local string's buffer.
            char* copy = static_cast<char*>(malloc(text.size() + 1));
            if (!copy) {
                showOutOfMemory();
                clearArrayVariable(array);
                return 0;
            }
            memcpy(copy, text.c_str(), text.size() + 1);
            setArrayVariableElement(array, i, makeStringValue(copy));
        }
        return 1;
    }
    case CMD_NUMBER: {
        std::string text = windowText(w);
        if (!d->symbols)
            return storeText(d, c, text);
        if (text.empty())
            return storeInt(d, c, 0);
        ExprValue value{};
        if (parseExp(d->symbols, text.c_str(), &value) != 0) {
            showMessage("Illegal numerical value: %s", text.c_str());
            // The dialog stays open after this failure, and the focus returns to the field so that
            // the user can correct it; gaining the focus also selects its text.
            SetFocus(w);
            return 0;
        }
        int stored = setScriptVariable(d->symbols, c->name, value);
        freeValue(value);
        return stored;
    }
    default: showMessage("Missing case in setValues"); return 1;
    }
}

int readDialogValues(ScriptDialog* dialog, HWND dlg)
{
    // Stops at the first control that fails. Those before it have already been stored, and they
    // are simply stored again at the next attempt.
    for (ScriptControl* c = dialog->controls; c; c = c->next)
        if (!setValues(dialog, dlg, c))
            return 0;
    return 1;
}

INT_PTR CALLBACK scriptDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // On WM_INITDIALOG the window does not carry the pointer yet, so it comes from the creation
    // parameter.
    ScriptDialog* d = msg == WM_INITDIALOG ? reinterpret_cast<ScriptDialog*>(lParam) : dialogOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        // Stored before the controls are made, because creating and filling them sends messages
        // back to this procedure, which looks the dialog up by this pointer.
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        d->ready = 0;
        if (!createControls(d, dlg)) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        SetWindowTextA(dlg, d->title);
        updateOkButton(dlg, d);
        HWND focus = nullptr;
        for (ScriptControl* c = d->controls; c; c = c->next) {
            if (c->kind == CMD_EDITCOMBO)
                SendMessageA(c->window, CB_SETEDITSEL, 0, MAKELPARAM(0xFFFF, 0));
            if (!focus && c->window && c->kind != CMD_TEXT && c->kind != CMD_DISPLAYEXP) {
                focus = c->window;
                if (c->kind == CMD_EDITTEXT && (c->flags & SCTL_READ_ONLY))
                    SendMessageA(c->window, EM_SETSEL, static_cast<WPARAM>(-1), 0);
            }
        }
        d->cancelled = 0;
        if (!focus)
            focus = GetDlgItem(dlg, IDOK);
        if (focus)
            SetFocus(focus);
        // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to
        // the control that the manager chooses.
        return FALSE;
    }
    case WM_COMMAND: {
        if (!d)
            break;
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        // Enter and Escape arrive as IDOK and IDCANCEL with a code of 0, which equals BN_CLICKED.
        // Script buttons that buttonId gave these ids are handled here too and do not reach
        // pressScriptButton.
        if (id == IDOK && code == BN_CLICKED) {
            pressOk(dlg, d);
            return TRUE;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
            pressCancel(dlg, d);
            return TRUE;
        }
        if (id == IDC_HELP_BUTTON && code == BN_CLICKED) {
            pressHelp(dlg, d);
            return TRUE;
        }
        // Commands from menus and accelerators have no control handle and are left to the default
        // handling.
        if (!control)
            break;
        // Spin buttons are not in the list of controls, so they have to be caught before the
        // search for one.
        if (id >= kSpinUpBase) {
            if (code == BN_CLICKED)
                stepSpinValue(dlg, d, id, control);
            return TRUE;
        }
        ScriptControl* c = findScriptControl(d, control);
        if (!c)
            break;
        char className[32] = "";
        // The class decides how the code is read, because notification codes overlap:
        // CBN_SELCHANGE and LBN_SELCHANGE, for example, are the same number.
        GetClassNameA(control, className, sizeof className);
        if (_stricmp(className, "button") == 0 && code == BN_CLICKED) {
            if (c->kind == CMD_BUTTON)
                pressScriptButton(dlg, d, c->valueText, (c->flags & SCTL_HELP_BUTTON) != 0);
            else if (c->kind == CMD_CHECKBOX && d->displayCount > 0)
                applyControlChange(dlg, d, c);
        } else if (_stricmp(className, "edit") == 0) {
            if (code == EN_SETFOCUS)
                SendMessageA(control, EM_SETSEL, 0, -1);
            else if (code == EN_KILLFOCUS && d->displayCount > 0)
                applyControlChange(dlg, d, c);
        } else if (_stricmp(className, "combobox") == 0 && code == CBN_SELCHANGE) {
            if (c->changeExp) {
                // At this notification the edit field still shows the previous text. The chosen
                // entry is written into it first, because reading the dialog back takes an edit
                // combo's value from there.
                if (c->kind == CMD_EDITCOMBO) {
                    int sel = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
                    if (sel >= 0)
                        SetWindowTextA(control, listText(control, sel, true).c_str());
                }
                pressScriptButton(dlg, d, c->changeExp, false);
                return TRUE;
            }
            if (d->displayCount > 0)
                applyControlChange(dlg, d, c);
        } else if (_stricmp(className, "listbox") == 0) {
            if (code == LBN_SELCHANGE) {
                if (d->displayCount > 0)
                    applyControlChange(dlg, d, c);
                // The count and the accepting button follow each change of selection, whether or
                // not there are display expressions.
                updateSelectionCount(dlg, d, c);
            } else if (code == LBN_DBLCLK && !(c->flags & SCTL_MULTIPLE)) {
                if (c->kind == CMD_LISTBOX && c->changeExp)
                    pressScriptButton(dlg, d, c->changeExp, false);
                else
                    pressOk(dlg, d);
            }
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (d && header->code == NM_DBLCLK) {
            char className[32] = "";
            GetClassNameA(header->hwndFrom, className, sizeof className);
            if (_stricmp(className, WC_TREEVIEWA) == 0) {
                auto item = reinterpret_cast<HTREEITEM>(SendMessageA(header->hwndFrom, TVM_GETNEXTITEM, TVGN_CARET, 0));
                // Only an item without children accepts the dialog; on a branch the double click
                // is left to the tree, which opens or closes it.
                if (item &&
                    !SendMessageA(header->hwndFrom, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)))
                    pressOk(dlg, d);
                return TRUE;
            }
        }
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The system asks the dialog, as the parent, to draw. Ordinary ids are sent back to the
        // control, where MatchBox or MatchList draws the row; ids from the spin bases are drawn
        // here.
        if (wParam < kSpinUpBase)
            SendMessageA(item->hwndItem, WM_DRAWITEM, wParam, lParam);
        else
            drawSpinButton(item, wParam >= kSpinDownBase);
        return TRUE;
    }
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

int runScriptDialog(HWND owner, ScriptDialog* dialog)
{
    INT_PTR result = runModalDialog(owner, "SCRIPTDIALOG", scriptDialogProc, reinterpret_cast<LPARAM>(dialog));
    // A negative result means that the dialog was not created at all. A layout that failed has
    // reported its own error and ended with 0.
    if (result < 0) {
        reportScriptError("Unable to create script dialog");
        return 0;
    }
    return result == 1 ? 1 : 0;
}
