/*
 * Moves an item's basic properties between the item and the controls of a property page.
 * Activating the page loads the controls from the item, and leaving it checks them and writes them
 * back, so the item is current whenever another page is shown. The alternate formats and the notes
 * take another path: their buttons work on the item at once. A number that is refused brings a
 * message and keeps its old value, while the remaining fields are still stored.
 */
#include "windows/editors/itembasicpage.h"

#include <cstdlib>
#include <cstring>

#include "lang/exprapi.h"
#include "lang/exprerror.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/numformat.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/itemnotesdialog.h"
#include "windows/lists/listformat.h"

namespace {

constexpr int kBasicHelp = 237;
constexpr int kFirstEditDlgName = 80;   // "Standard" .. "Custom" in the string table
constexpr int kEditDlgNames = 7;
constexpr int kCostChars = 29;

// A null string is shown as an empty field.
void setText(HWND window, int id, const char* text) { SetDlgItemTextA(window, id, text ? text : ""); }

// The cast keeps the bits, and TRUE makes Windows read them as signed again, so -1 is shown as
// "-1".
void setSigned(HWND window, int id, int value) { SetDlgItemInt(window, id, (UINT)value, TRUE); }

// The control's signed number; false when the text is no number.
bool readSigned(HWND window, int id, int& value)
{
    BOOL ok = FALSE;
    value = (int)GetDlgItemInt(window, id, &ok, TRUE);
    return ok != FALSE;
}

// The cost may be typed as an expression. If it does not parse, the error is shown and the item
// keeps its old cost.
void storeCost(HWND window, Item* item)
{
    char text[kCostChars + 1] = "";
    GetDlgItemTextA(window, IDC_ITEMPROP_COST, text, sizeof text);
    ExprValue value{};
    if (parseExp(nullptr, text, &value) != 0) {
        showExpressionError(text);
        return;
    }
    switch (value.type) {
    case EXPR_INTEGER: item->cost = value.integer; break;
    case EXPR_REAL: item->cost = value.real; break;
    // Text is converted as far as it reads as a number: "12 kg" gives 12, and text with no leading
    // number gives 0.
    case EXPR_STRING: item->cost = value.text ? strtod(value.text, nullptr) : 0.0; break;
    default: break;
    }
}

}   // namespace

// The page keeps the pointer and edits that very item, so the item must outlive the page.
ItemBasicPage::ItemBasicPage(Item* item, bool dataSheet)
    : PropertyPage("Basic", "EditProperties", kBasicHelp, 0), item(item), dataSheet_(dataSheet)
{
}

INT_PTR ItemBasicPage::initDialog(HWND window)
{
    // Filled once, when the page is created; after that the add, delete and edit helpers are given
    // the combo box to work on.
    fillAltFormatCombo(window, IDC_ITEMPROP_ALTFMT, item->altFormats, 0);
    return TRUE;
}

INT_PTR ItemBasicPage::command(HWND window, UINT, WPARAM wParam, LPARAM)
{
    // Combo box and edit notifications also arrive as commands; only button clicks are handled
    // here.
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    bool changed = false;
    switch (LOWORD(wParam)) {
    case IDC_ITEMPROP_NOTES: {
        // The copy's sheet is changed only when the whole sheet ends with OK.
        Sheet* sheet = item->sheet;
        item->sheet = nullptr;
        editItemNotes(window, item);
        // Put back as soon as the notes editor returns, so the item is without its sheet only
        // during that call.
        item->sheet = sheet;
        return TRUE;
    }
    case IDC_ITEMPROP_ALTFMT_ADD: addAltFormat(item->altFormats, window, IDC_ITEMPROP_ALTFMT, changed); return TRUE;
    case IDC_ITEMPROP_ALTFMT_DELETE:
        // Without a list there is nothing to delete or edit, but the click still counts as
        // handled.
        if (item->altFormats)
            deleteAltFormat(item->altFormats, window, IDC_ITEMPROP_ALTFMT, changed);
        return TRUE;
    case IDC_ITEMPROP_ALTFMT_EDIT:
        if (item->altFormats)
            editAltFormat(item->altFormats, window, IDC_ITEMPROP_ALTFMT, changed);
        return TRUE;
    default: return FALSE;
    }
}

// Runs at each activation, so everything here must be repeatable and must overwrite what the
// controls held before.
INT_PTR ItemBasicPage::setActive(HWND window)
{
    char cost[kNumberTextSize];
    formatNumber(cost, item->cost);
    SetDlgItemTextA(window, IDC_ITEMPROP_COST, cost);
    setText(window, IDC_ITEMPROP_NAME, item->name);
    setText(window, IDC_ITEMPROP_LEVEL, item->level);
    setText(window, IDC_ITEMPROP_CLASS, item->className);
    setText(window, IDC_ITEMPROP_FORMAT, item->format);
    setText(window, IDC_ITEMPROP_SFORMAT, item->sformat);
    setText(window, IDC_ITEMPROP_VARNAME, item->varName);
    setText(window, IDC_ITEMPROP_LOOKUP, item->lookupArray);
    setText(window, IDC_ITEMPROP_ALIAS, item->alias);
    setSigned(window, IDC_ITEMPROP_RAND, itemRandWeight(item));
    setSigned(window, IDC_ITEMPROP_AUTOID, item->autoId);
    setSigned(window, IDC_ITEMPROP_AUTOPARENT, item->autoParent);
    setSigned(window, IDC_ITEMPROP_PRIORITY, itemPriority(item));

    HWND kinds = GetDlgItem(window, IDC_ITEMPROP_EDITDLG);
    // Without the reset, each return to the page would add the seven names again.
    SendMessageA(kinds, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kEditDlgNames; ++i) {
        char name[64] = "";
        // Entry i comes from string 80 + i, so the names are strings 80 to 86.
        LoadStringA(appInstance(), kFirstEditDlgName + i, name, sizeof name);
        SendMessageA(kinds, CB_ADDSTRING, 0, (LPARAM)name);
    }
    // The stored number is used as the list position, so the order of the strings must match the
    // stored values.
    SendMessageA(kinds, CB_SETCURSEL, itemEditDlg(item), 0);

    // On a data sheet this field is neither filled nor editable, and killActive skips it to match.
    if (dataSheet_) {
        EnableWindow(GetDlgItem(window, IDC_ITEMPROP_ORIGINAL), FALSE);
        EnableWindow(GetDlgItem(window, IDC_ITEMPROP_ORIGINAL_LABEL), FALSE);
    } else {
        setText(window, IDC_ITEMPROP_ORIGINAL, item->original);
    }
    // The item holds four bytes with no room for a terminator; the fifth byte here supplies it.
    char dsid[5] = "";
    memcpy(dsid, item->dsid, 4);
    SendDlgItemMessageA(window, IDC_ITEMPROP_DSID, EM_LIMITTEXT, 4, 0);
    SetDlgItemTextA(window, IDC_ITEMPROP_DSID, dsid);
    return TRUE;
}

INT_PTR ItemBasicPage::killActive(HWND window)
{
    storeCost(window, item);

    int rand = 0;
    // The old weight stays when the text is no number or is out of range, as 256 is.
    if (readSigned(window, IDC_ITEMPROP_RAND, rand) && rand >= -1 && rand <= 255)
        setItemRandWeight(item, rand);
    else
        showMessageBox(window, "Bad Rand Pips Value", MB_OK | MB_ICONWARNING,
                       "The Rand Pips value must be in the range -1 to 255");

    int number = 0;
    // The result is not checked: text that is no number gives 0, which is then stored as the id.
    // The parent below works the same way.
    readSigned(window, IDC_ITEMPROP_AUTOID, number);
    item->autoId = number;
    number = 0;
    readSigned(window, IDC_ITEMPROP_AUTOPARENT, number);
    item->autoParent = number;

    // Only 4 bits hold the priority: a larger number is refused rather than wrapped.
    BOOL isNumber = FALSE;
    // Read as unsigned, so a minus sign makes the conversion fail and "-1" is refused along with
    // 16 and above.
    UINT priority = GetDlgItemInt(window, IDC_ITEMPROP_PRIORITY, &isNumber, FALSE);
    if (isNumber && priority <= 15)
        setItemPriority(item, (int)priority);
    else
        showMessageBox(window, "Bad Priority Value", MB_OK | MB_ICONWARNING,
                       "The Priority value must be in the range 0 to 15");

    // Must follow storeCost, so that the total starts from the cost just entered.
    item->totalCost = item->cost;
    LRESULT kind = SendDlgItemMessageA(window, IDC_ITEMPROP_EDITDLG, CB_GETCURSEL, 0, 0);
    if (kind != CB_ERR)
        setItemEditDlg(item, (int)kind & 7);

    // Pairs a control with the Item member it fills, so one loop can store all the texts.
    struct TextField {
        int id;
        char* Item::*text;
    };
    const TextField texts[] = {
        {IDC_ITEMPROP_NAME, &Item::name},         {IDC_ITEMPROP_LEVEL, &Item::level},
        {IDC_ITEMPROP_CLASS, &Item::className},   {IDC_ITEMPROP_FORMAT, &Item::format},
        {IDC_ITEMPROP_SFORMAT, &Item::sformat},   {IDC_ITEMPROP_VARNAME, &Item::varName},
        {IDC_ITEMPROP_ALIAS, &Item::alias},       {IDC_ITEMPROP_LOOKUP, &Item::lookupArray},
        {IDC_ITEMPROP_ORIGINAL, &Item::original},
    };
    for (const TextField& field : texts) {
        // The control was left empty for a data sheet, so reading it would wipe the item's own
        // text.
        if (field.id == IDC_ITEMPROP_ORIGINAL && dataSheet_)
            continue;
        if (!getDlgItemTextCopy(&(item->*field.text), window, field.id)) {
            showMessage("Can't get memory for saving changes");
            return FALSE;
        }
    }
    // The name must not stay null, so a single zeroed byte is allocated as an empty string.
    if (!item->name) {
        item->name = static_cast<char*>(calloc(1, 1));
        if (!item->name) {
            showMessage("Can't get memory for saving changes");
            return FALSE;
        }
    }

    // Zero-filled first, so a short entry is padded: "AB" is stored as A, B and two zero bytes.
    char dsid[5] = "";
    GetDlgItemTextA(window, IDC_ITEMPROP_DSID, dsid, sizeof dsid);
    memcpy(item->dsid, dsid, 4);
    return leavePage(window, false);
}
