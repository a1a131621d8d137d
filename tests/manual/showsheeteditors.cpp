// Shows one of the sheet information editors, unowned, for a small sheet with defines,
// dialogs and lists, for looking at it on a screen:
//   showsheeteditors.exe defines|variable|function|array|datamenu|dialoginfo
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "windows/editors/datamenueditor.h"
#include "windows/editors/definedialogs.h"
#include "windows/editors/defineseditor.h"
#include "windows/editors/dialoginfo.h"
#include "windows/frame/wiring.h"

namespace {

// Fills a zeroed sheet by hand and opens one editor on it, picked by the first argument; none
// means "defines", and an unknown word gives the dialog information editor. Defines form a linked
// list, each tied to its entry in the sheet's symbols. Dialogs and lists go into separate arrays,
// and menuPositions holds a kind and an index for each, which sets their common order.
void addDefine(Sheet* sheet, int kind, const char* name, const char* value)
{
    DefineValue* define = newDefineValue(kind, name, value, 0);
    switch (kind) {
    case DEFINE_FUNC: define->variable = defineFunction(sheet->symbols, name, value); break;
    case DEFINE_ARRAY: define->variable = defineArray(sheet->symbols, name, value); break;
    default: define->variable = defineVariable(sheet->symbols, name, value, nullptr, nullptr, nullptr); break;
    }
    // Follows the links rather than the records, so an empty list needs no case of its own: tail
    // stops at the null pointer to fill, which is sheet->defines itself for the first define.
    DefineValue** tail = &sheet->defines;
    while (*tail)
        tail = &(*tail)->next;
    *tail = define;
}

// Fills the next unused slot and adds a menu entry for it. The caller must keep the title and the
// number of dialogs within the arrays.
void addDialog(Sheet* sheet, const char* title)
{
    SheetDialog* dialog = &sheet->dialogs[sheet->dialogCount];
    dialog->sheet = sheet;
    dialog->flags = DIALOG_IN_USE;
    strcpy(dialog->title, title);
    strcpy(dialog->font.face, "MS Sans Serif");
    dialog->font.size = 8 | 0x100;
    dialog->font.color = 0x000080;
    sheet->menuPositions[sheet->menuPositionCount][0] = DATAMENU_DIALOG;
    // The entry takes the index of the slot just filled, and both counts then move on:
    // "Attributes" is stored as index 1 and leaves dialogCount at 2.
    sheet->menuPositions[sheet->menuPositionCount++][1] = (short)sheet->dialogCount++;
}

// Works as addDialog does, but the index counts lists only: "Gear" gets 1 although it is the fifth
// menu entry added.
void addList(Sheet* sheet, const char* name)
{
    SheetList* list = &sheet->lists[sheet->listCount];
    list->sheet = sheet;
    list->flags = LIST_IN_USE;
    strcpy(list->name, name);
    sheet->menuPositions[sheet->menuPositionCount][0] = DATAMENU_LIST;
    sheet->menuPositions[sheet->menuPositionCount++][1] = (short)sheet->listCount++;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    std::string which = __argc > 1 ? __argv[1] : "defines";
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    strcpy(sheet->name, "wren-tallow.chr");
    // The order of these three matters: "variable", "function" and "array" below take the first,
    // second and third define by following next.
    addDefine(sheet, DEFINE_VAR, "TideLevel", "3");
    addDefine(sheet, DEFINE_FUNC, "drift(x)", "x * 2 + TideLevel");
    addDefine(sheet, DEFINE_ARRAY, "Currents[3]", "1, 2.5, 'deep'");
    addDialog(sheet, "Main");
    addDialog(sheet, "Attributes");
    // A separator has no record behind it, so its index is just 0.
    sheet->menuPositions[sheet->menuPositionCount][0] = DATAMENU_SEPARATOR;
    sheet->menuPositions[sheet->menuPositionCount++][1] = 0;
    addList(sheet, "Skills");
    addList(sheet, "Gear");
    SheetDialog* main = &sheet->dialogs[0];
    replaceText(main->checkExp, "Strength < 20");
    replaceText(main->checkMsg, "Strength is too high");
    replaceText(main->skin, "skins\\reeds.bmp");
    main->flags |= DIALOG_NOTILESKIN | DIALOG_STRSKINHORZ;
    strcpy(main->menuChar, "M");
    if (which == "defines")
        editDefines(nullptr, sheet);
    else if (which == "variable")
        editDefineRecord(nullptr, sheet, sheet->defines);
    else if (which == "function")
        editDefineRecord(nullptr, sheet, sheet->defines->next);
    else if (which == "array")
        editDefineRecord(nullptr, sheet, sheet->defines->next->next);
    else if (which == "datamenu")
        editDataMenu(nullptr, sheet);
    else
        runChangeDlgInfo(nullptr, sheet, main);
    return 0;
}
