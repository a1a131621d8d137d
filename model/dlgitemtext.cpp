/*
 * Turns a field's current value into display text, applying the display format or quotes to
 * edit-variable fields only.
 */
#include "model/dlgitemtext.h"

#include <cstring>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/keywords.h"
#include "model/sheet.h"
#include "services/strutil.h"

std::string formatDlgItemValue(Sheet* sheet, DlgItem* item)
{
    std::string text;
    if (!item || !item->variable)
        return text;
    ExprValue value{};
    getVariableValue(item->variable, &value);
    formatValueString(value, text);
    if (item->kind != KW_editvar)
        return text;
    if (item->format && *item->format) {
        std::string expression = item->format;
        // With the format "x + 1" and the value 4, the text "4 + 1" is evaluated and "5" is shown.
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
        // The value He said "no" is shown in single quotes, the value no as "no".
        return quote + text + quote;
    }
    return text;
}
