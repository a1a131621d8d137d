/*
 * Finds the list a statement names on a sheet, the window that shows it and the data sheet items
 * behind it, and prepares argument text for use. findDataSheetItemForList builds on
 * scriptListCategory, which reports a missing category itself. Failures come back as null or
 * false, and readExpandedText and evaluateForCurrentItem leave nothing to undo. Evaluation takes
 * its item from the global scriptPosition.
 */
#include "script/scriptlists.h"

#include <cstring>

#include "items/itemlinks.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/dispatcher.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"

std::string trimmedText(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = text.find_last_not_of(" \t\r\n");
    // For " ab " a is 1 and b is 2, which gives a length of 2.
    return text.substr(a, b - a + 1);
}

SheetList* findScriptList(Sheet* sheet, const char* name, DlgItem** field)
{
    if (field)
        *field = nullptr;
    if (!sheet || !name || !*name)
        return nullptr;
    SheetList* list = findListByPrefix(sheet, name);
    if (list && field) {
        // The break leaves only the inner loop; the test of *field in the outer condition then
        // stops the search at the first match.
        for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs && !*field; d++)
            for (DlgItem* f = sheet->dialogs[d].items; f; f = f->next)
                if (f->kind == 13 && f->list == list) {
                    *field = f;
                    break;
                }
    }
    return list;
}

HWND scriptListBox(SheetList* list, DlgItem* field)
{
    if (field && field->window)
        return field->window;
    if (list && list->window)
        return GetDlgItem(list->window, IDC_LIST_ROWS);
    return nullptr;
}

Category* scriptListCategory(Sheet* sheet, SheetList* list)
{
    const char* name = list->categoryName[0] ? list->categoryName : list->name;
    Category* category = sheet && sheet->gameSystem ? findCategory(sheet->gameSystem, name, 1) : nullptr;
    if (!category)
        reportScriptError("Can't find data sheet list %s for %s.", name, list->name);
    return category;
}

Item* findDataSheetItemForList(Sheet* sheet, SheetList* list, const char* name)
{
    Category* category = scriptListCategory(sheet, list);
    if (!category)
        return nullptr;
    // The whole name is tried first, so an item with a ':' in its own name is found before the
    // text is split. Otherwise "Weapons: Sword" looks for "Sword" in the category "Weapons".
    if (Item* found = findItem(category->items, name, 0))
        return found;
    const char* colon = strchr(name, ':');
    if (!colon)
        return nullptr;
    std::string other = trimmedText(std::string(name, colon - name));
    const char* rest = colon + 1;
    while (*rest == ' ' || *rest == '\t')
        rest++;
    // The game system can't be null here, since scriptListCategory would have returned null
    // without one.
    Category* named = findCategory(sheet->gameSystem, other.c_str(), 1);
    return named ? findItem(named->items, rest, 0) : nullptr;
}

const char* readExpandedText(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity, const char* terminators, char* found, bool unquote)
{
    pos = scanToTerminator(pos, buffer, capacity, terminators, found);
    if (!pos)
        return nullptr;
    // Quotes go before the expansion, so quotes that come in with an expanded value are kept.
    if (unquote && !unquoteName(buffer))
        return nullptr;
    if (!expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    return pos;
}

bool evaluateForCurrentItem(SymbolTable* table, const char* text, ExprValue& value, const char* message)
{
    // `message` is a format with one %s, which takes the text.
    if (parseItemExp(table, scriptPosition.item, nullptr, text, &value) != 0) {
        reportScriptError(message, text);
        return false;
    }
    return true;
}

std::string scriptValueText(const ExprValue& value)
{
    std::string out;
    formatValueString(value, out);
    return out;
}
