/*
 * Turns the values of variables into the text that dialog controls show, and fills combo boxes
 * from their value lists. The change callbacks receive the field as user data and reach its sheet
 * and window through the dialog it belongs to. Both callbacks return 0 on each path, whether or
 * not they could update the control.
 */
#include "app/dialogfieldvalues.h"

#include <cstring>

#include "app/sheetdialogcontrols.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "services/strutil.h"

std::string formatDlgItemValue(Sheet* sheet, DlgItem* item)
{
    std::string text;
    if (!item || !item->variable)
        return text;
    ExprValue value{};
    getVariableValue(item->variable, &value);
    formatValueString(value, text);
    // Formula fields stop here with the plain value text; display formats and quotes are for edit
    // variables.
    if (item->kind != KW_editvar)
        return text;
    if (item->format && *item->format) {
        std::string expression = item->format;
        // With the value 5 and the format "x * 2" the expression becomes "5 * 2" and the field
        // shows 10.
        if (replaceTokenInString(expression, "x", text.c_str()) < 0)
            return text;
        ExprValue shown{};
        if (parseExp(sheet ? sheet->symbols : nullptr, expression.c_str(), &shown) != 0)
            return text;
        std::string display;
        formatValueString(shown, display);
        freeValue(shown);
        return display;
    }
    if (value.type == EXPR_STRING) {
        // Quoted, so that committing the shown text again gives the same text value.
        const char* quote = strchr(text.c_str(), '"') ? "'" : "\"";
        return quote + text + quote;
    }
    return text;
}

int refreshDlgItemValue(Variable* variable, void* userData)
{
    auto* item = static_cast<DlgItem*>(userData);
    if (!item)
        return 0;
    Sheet* sheet = item->dialog ? item->dialog->sheet : nullptr;
    if (!sheet) {
        showMessage("Got NULL file info pointer");
        return 0;
    }
    if (!item->dialog->window)
        return 0;
    if (!item->window || !IsWindow(item->window)) {
        char name[80] = "";
        getVariableName(variable, name, sizeof name);
        showMessage("Dialog item window not valid for %s", name);
        return 0;
    }
    // The font comes from an expression, so it is set again at each refresh, before the new text
    // is drawn.
    if (item->fontExp && *item->fontExp)
        setDlgItemFont(sheet, item->dialog, item);
    if (item->kind == KW_formula && (item->flags & DLGITEM_TRANSPARENT)) {
        // The background under the old text must be drawn again under the new one.
        InvalidateRect(item->window, nullptr, TRUE);
        if (DlgItemWindowData* data = dlgItemWindowData(item))
            InvalidateRect(item->dialog->window, &data->rect, TRUE);
    }
    SetWindowTextA(item->window, formatDlgItemValue(sheet, item).c_str());
    // This follows SetWindowTextA because setting the text of an edit control can itself send a
    // change notification, and the refreshed text is not an edit by the user.
    setFieldValueChanged(item, false);
    if (item->kind == KW_editvar)
        applyDefaultWeight(item->dialog, item);
    return 0;
}

int repaintPictureSwitch(Variable*, void* userData)
{
    auto* item = static_cast<DlgItem*>(userData);
    if (!item)
        return 0;
    if (!item->dialog || !item->dialog->sheet) {
        showMessage("Got NULL file info pointer");
        return 0;
    }
    if (item->dialog->window && item->window && IsWindow(item->window))
        InvalidateRect(item->window, nullptr, TRUE);
    return 0;
}

bool fillComboValues(DlgItem* item)
{
    if (!item || !item->window)
        return false;
    const char* p = item->comboValues ? item->comboValues : "";
    // For "Low;1;High;2" the entries are Low with pair 0 and High with pair 1; the value parts are
    // skipped. An empty list adds nothing and still succeeds.
    for (int pair = 0; *p; pair++) {
        const char* semi = strchr(p, ';');
        if (!semi)
            return false;
        std::string text(p, semi);
        int entry = (int)SendMessageA(item->window, CB_ADDSTRING, 0, (LPARAM)text.c_str());
        if (entry < 0)
            return false;
        // The pair number is kept with the entry because a sorted combo box may place it at a
        // different row.
        SendMessageA(item->window, CB_SETITEMDATA, entry, pair);
        const char* next = strchr(semi + 1, ';');
        // The last value needs no closing semicolon, so its absence ends the list normally.
        if (!next)
            break;
        p = next + 1;
    }
    int entry = findComboEntry(item);
    // Without a matching pair the box keeps the selection it had.
    if (entry >= 0)
        SendMessageA(item->window, CB_SETCURSEL, entry, 0);
    return true;
}

int findComboEntry(DlgItem* item)
{
    if (!item || !item->window)
        return -1;
    int count = (int)SendMessageA(item->window, CB_GETCOUNT, 0, 0);
    // The stored selection is a pair number, not a row, so it is compared with the entry data and
    // the row is returned.
    for (int i = 0; i < count; i++)
        if ((int)SendMessageA(item->window, CB_GETITEMDATA, i, 0) == item->comboSelection)
            return i;
    return -1;
}
