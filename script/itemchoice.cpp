/*
 * Carries out the statements that let a user or script pick, search, insert or select items and
 * check their prerequisites. Handlers mostly read and expand their arguments, find a list or data
 * sheet category in the destination sheet, and do the work through scriptHooks for dialogs or
 * directly on the items. Outcomes go to a script variable where the statement names one, with 0
 * for nothing chosen or not met. As elsewhere, a returned position lets the script go on and null
 * stops it, so a cancelled dialog is a result and not a failure.
 */
#include "script/itemchoice.h"

#include <windows.h>

#include <cstring>

#include "items/attrlookup.h"
#include "items/itemsearch.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/otherstatements.h"
#include "script/scriptexpand.h"
#include "script/scriptlists.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"
#include "script/subroutine.h"
#include "services/controls.h"

namespace {

constexpr int kListNameLength = 128;    // selectitem's list name
constexpr int kVariableCapacity = 65;   // checkallreq's variable: 64 characters
constexpr int kInsertItemCommand = 1101;

// The variable a result goes to: found (locals first) or defined with "0".
Variable* resultVariable(SymbolTable* table, const std::string& name, const char* statement)
{
    // An existing variable is used as it is, whatever its kind, which lets itemsearch receive an
    // array. A new one starts as "0", so it exists even when the statement fails later.
    Variable* v = findVariableLocalFirst(table, name.c_str());
    if (!v && !(v = defineVariable(table, name.c_str(), "0", nullptr, nullptr, nullptr)))
        reportScriptError("Error defining '%s' for %s.", name.c_str(), statement);
    return v;
}

bool storeValue(SymbolTable* table, Variable* v, const std::string& name, const ExprValue& value)
{
    if (setVariableValue(table, v, value) != 0) {
        reportScriptError("Error setting '%s' in getitem.", name.c_str());
        return false;
    }
    return true;
}

ExprValue itemReference(Item* item)
{
    ExprValue value{};
    value.type = EXPR_ITEM;
    value.item = item;
    return value;
}

// The indexed array a search fills: the variable itself, or the array a scalar refers to.
Variable* searchArray(Variable* v)
{
    // One reference is followed and no more: a scalar that holds an array gives that array if it
    // is an indexed one. Other kinds, and an empty reference, give null.
    if (v->kind == VAR_ARRAY)
        return v;
    if (v->kind == VAR_SCALAR && v->value.type == EXPR_ARRAY && v->value.array && v->value.array->kind == VAR_ARRAY)
        return v->value.array;
    return nullptr;
}

bool fillItemArray(Variable* array, const std::vector<Item*>& items)
{
    // The array is sized to the matches first, so a search without matches leaves it with size 0.
    // Elements count from 0 in the order of the matches, and they refer to the items themselves,
    // not to copies.
    if (!sizeArrayVariable(array, (int)items.size())) {
        showOutOfMemory();
        scriptRun.scriptQuiet = true;
        return false;
    }
    for (size_t i = 0; i < items.size(); i++)
        setArrayVariableElement(array, (int)i, itemReference(items[i]));
    return true;
}

bool fillTextArray(Variable* array, const std::vector<std::string>& lines)
{
    if (!sizeArrayVariable(array, (int)lines.size())) {
        showOutOfMemory();
        scriptRun.scriptQuiet = true;
        return false;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        char* copy = _strdup(lines[i].c_str());
        // A failure here leaves the array at its full new size, with just the elements before this
        // one filled by this call.
        if (!copy) {
            showOutOfMemory();
            scriptRun.scriptQuiet = true;
            return false;
        }
        setArrayVariableElement(array, (int)i, makeStringValue(copy));
    }
    return true;
}

// The list's category, or the category a '*' list names; null after a report.
struct ChoiceSource {
    SheetList* list = nullptr;
    DlgItem* field = nullptr;
    Category* category = nullptr;
};

bool findChoiceSource(Sheet* destination, const std::string& name, ChoiceSource& out, bool needCategory)
{
    // A '*' name fills in the category alone and leaves list and field null. For a list name the
    // category is filled in just when needCategory asks for it. So with needCategory false, a set
    // category tells the caller that a data sheet list was named.
    if (!name.empty() && name[0] == '*') {
        std::string categoryName = trimmedText(name.substr(1));
        out.category = findSheetCategory(destination, categoryName.c_str());
        if (!out.category) {
            reportScriptError("Can't find data sheet list %s.", categoryName.c_str());
            return false;
        }
        return true;
    }
    out.list = findScriptList(destination, name.c_str(), &out.field);
    if (!out.list) {
        reportScriptError("'%s' is not a list name in the current character sheet.", name.c_str());
        return false;
    }
    if (needCategory && !(out.category = scriptListCategory(destination, out.list)))
        return false;
    return true;
}

}   // namespace

const char* executeGetItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    std::vector<std::string> args;
    pos = readArgumentList(table, source, destination, pos, buffer, capacity, args);
    if (!pos)
        return nullptr;
    if (args.size() != 2 && args.size() != 3) {
        reportScriptError("getitem requires two or three arguments.");
        return nullptr;
    }
    for (std::string& a : args)
        a = trimmedText(a);
    // The title is optional and comes first, so the list and the variable are counted from the end
    // of the arguments.
    std::string title = args.size() == 3 ? args[0] : std::string();
    std::string listName = args[args.size() - 2];
    std::string name = args.back();
    std::string filter;
    // The search starts at the second character, so a leading colon belongs to the name. "*Skills:
    // Combat" becomes the list "*Skills" with the filter "Combat", while "Skills:" is refused
    // because nothing follows the colon.
    size_t colon = listName.find(':', 1);
    if (!listName.empty() && colon != std::string::npos) {
        filter = trimmedText(listName.substr(colon + 1));
        listName = trimmedText(listName.substr(0, colon));
        if (filter.empty()) {
            reportScriptError("Missing category name after ':' in getitem");
            return nullptr;
        }
    }
    if (listName.empty()) {
        reportScriptError("Missing list name for getitem");
        return nullptr;
    }
    if (name.empty()) {
        reportScriptError("Return variable for getitem missing.");
        return nullptr;
    }
    ChoiceSource choice;
    if (!findChoiceSource(destination, listName, choice, true))
        return nullptr;
    // The form of the variable's name chooses the form of the result: "*pick" stores a reference
    // to the item in pick, and "pick" stores the item's name as text.
    bool asReference = name[0] == '*';
    if (asReference)
        name = trimmedText(name.substr(1));
    // The variable is settled before the dialog opens, so the user is not asked for a choice that
    // could not be stored.
    Variable* v = resultVariable(table, name, "getitem");
    if (!v)
        return nullptr;
    Item* chosen = nullptr;
    bool picked = scriptHooks.chooseItem(GetActiveWindow(), destination, choice.category, choice.list,
                                         filter.empty() ? nullptr : filter.c_str(), title.c_str(), &chosen) &&
                  chosen;
    // Stays integer 0 when the dialog is cancelled or gives no item, which a script can test for.
    ExprValue value = makeIntegerValue(0);
    if (picked) {
        if (asReference) {
            value = itemReference(chosen);
        } else {
            char* copy = _strdup(chosen->name ? chosen->name : "");
            if (!copy) {
                showOutOfMemory();
                scriptRun.scriptQuiet = true;
                return nullptr;
            }
            value = makeStringValue(copy);
        }
    }
    bool stored = storeValue(table, v, name, value);
    // The value is still this function's own after storing, so the copied name is freed whether or
    // not storing worked.
    freeValue(value);
    return stored ? pos : nullptr;
}

const char* executeItemSearch(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    std::vector<std::string> args;
    pos = readArgumentList(table, source, destination, pos, buffer, capacity, args);
    if (!pos)
        return nullptr;
    if (args.size() < 3 || args.size() > 5) {
        reportScriptError("itemsearch requires three or four arguments.");
        return nullptr;
    }
    for (std::string& a : args)
        a = trimmedText(a);
    // The arguments are list, filter, variable; or title, list, filter, variable; or title, list,
    // filter, display, variable. The display text exists in the last form alone.
    std::string title = args[0];   // with three arguments the list names the dialog
    std::string listName = args.size() == 3 ? args[0] : args[1];
    std::string filter = args.size() == 3 ? args[1] : args[2];
    std::string display = args.size() == 5 ? args[3] : std::string();
    std::string name = args.back();
    if (listName.empty()) {
        reportScriptError("Missing list name for itemsearch");
        return nullptr;
    }
    if (name.empty()) {
        reportScriptError("Return variable for itemsearch missing.");
        return nullptr;
    }
    Variable* v = resultVariable(table, name, "itemsearch");
    if (!v)
        return nullptr;
    ChoiceSource choice;
    if (!findChoiceSource(destination, listName, choice, false))
        return nullptr;
    ItemSearch search(destination, filter.c_str());
    // A category is set here just for a '*' list, because findChoiceSource was called without
    // needCategory. Such a search opens no dialog and needs an array for its matches, either the
    // variable itself or one it refers to.
    if (choice.category) {
        Variable* array = searchArray(v);
        if (!array) {
            reportScriptError("This type of itemsearch not implemented yet.");
            return nullptr;
        }
        GameSystem* gs = destination->gameSystem;
        // Data sheet items are matched with the game system's symbols, while items of a sheet's
        // list are matched with the sheet's own further down.
        SymbolTable* systemTable = gs ? gs->symbols : nullptr;
        // Without a display text the array receives item references; with one it receives the
        // texts collected for the matches.
        if (display.empty()) {
            ItemCollector found;
            search.visitMatches(systemTable, found, choice.category->items);
            return fillItemArray(array, found.items) ? pos : nullptr;
        }
        TextCollector lines;
        search.collectTexts(systemTable, lines, choice.category->items, display.c_str());
        return fillTextArray(array, lines.texts) ? pos : nullptr;
    }
    // For a list, an array variable takes all matches without a dialog. Here the variable itself
    // must be the array: a scalar that refers to one goes on to the dialog, and its value is
    // replaced by the result.
    if (v->kind == VAR_ARRAY) {
        ItemCollector found;
        search.visitMatches(destination->symbols, found, choice.list->items);
        return fillItemArray(v, found.items) ? pos : nullptr;
    }
    Item* chosen = nullptr;
    int button = scriptHooks.searchListItem(GetActiveWindow(), destination, choice.list, title.c_str(), filter.c_str(),
                                            &chosen);
    ExprValue value = makeIntegerValue(0);
    // An item counts only when the dialog was closed with OK; otherwise the variable gets 0.
    if (button == IDOK && chosen)
        value = itemReference(chosen);
    return storeValue(table, v, name, value) ? pos : nullptr;
}

const char* executeInsertItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    pos = scanToTerminator(pos, buffer, capacity, ";", nullptr, "Missing ';' for insertitem");
    if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    // An unclosed quote is reported and the name taken as it stands.
    unquoteName(buffer);
    std::string text = buffer;
    std::string category;
    // The part after the colon is optional: "Gear: Weapons" inserts into Gear with the category
    // Weapons, and plain "Gear" passes null for it. A colon with nothing behind it is an error.
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        category = trimmedText(text.substr(colon + 1));
        text = text.substr(0, colon);
        if (category.empty()) {
            reportScriptError("Missing category name after ':'");
            return nullptr;
        }
    }
    std::string listName = trimmedText(text);
    if (listName.empty()) {
        reportScriptError("Missing list name for insertitem");
        return nullptr;
    }
    DlgItem* field = nullptr;
    SheetList* list = findScriptList(destination, listName.c_str(), &field);
    if (!list) {
        reportScriptError("'%s' is not a list name.", listName.c_str());
        return nullptr;
    }
    HWND window = nullptr;
    // The window is opened first because the hook needs a list box. If there is still none, the
    // statement does nothing and the script goes on.
    openSheetWindowByName(destination, list->name, &window, nullptr);
    HWND listBox = scriptListBox(list, field);
    if (!listBox)
        return pos;
    scriptHooks.insertItem(window, destination, list, listBox, getListCurrent(listBox), kInsertItemCommand,
                           category.empty() ? nullptr : category.c_str());
    return pos;
}

const char* executeSelectItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    pos = readParenExpression(pos, buffer, capacity);
    if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    const char* comma = strchr(buffer, ',');
    if (!comma || comma - buffer > kListNameLength) {
        reportScriptError("Missing comma after list name in item");
        return nullptr;
    }
    std::string listName = trimmedText(std::string(buffer, comma - buffer));
    std::string reference = comma + 1;
    DlgItem* field = nullptr;
    SheetList* list = findScriptList(destination, listName.c_str(), &field);
    if (!list) {
        reportScriptError("Can't find list window %s", listName.c_str());
        return nullptr;
    }
    ExprValue value{};
    if (parseExp(table, reference.c_str(), &value) != 0) {
        reportScriptError("Error in item expression: %s", reference.c_str());
        return nullptr;
    }
    if (value.type == EXPR_REAL)
        value = makeIntegerValue((int)value.real);
    // item stays null when a number was given, and the row is then used directly; for a name or a
    // reference the row is read from the item later. Unlike in the item statement, a negative
    // number is not an auto ID here.
    Item* item = nullptr;
    int row = 0;
    if (value.type == EXPR_STRING) {
        std::string name = scriptValueText(value);
        item = findItem(list->items, name.c_str(), 1);
        if (!item)
            item = findSublistInChain(list->items, name.c_str());
        if (!item) {
            reportScriptError("Found no item %s in list %s", name.c_str(), list->name);
            return nullptr;
        }
    } else if (value.type == EXPR_ITEM) {
        item = findItemInTree(list->items, value.item);
        if (!item) {
            reportScriptError("Found no item %s in list %s", scriptValueText(value).c_str(), list->name);
            return nullptr;
        }
    } else if (value.type != EXPR_INTEGER) {
        reportScriptError("Name of item must evaluate to a string, item identifier or index.");
        return nullptr;
    } else {
        // Scripts count rows from 1, so 3 becomes row 2. The range is not checked yet, since the
        // row count is known only once the list box is found.
        row = value.integer - 1;
    }
    HWND listBox = scriptListBox(list, field);
    if (listBox) {
        if (item) {
            // The enclosing sublists are opened before the row is read, because opening them can
            // change which row the item is on.
            scriptHooks.openParentSublists(listBox, item);
            row = item->row;
        }
        int rows = (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0);
        if (rows > 0) {
            // A row outside the list moves to the nearest end instead of failing: in a list of 10
            // rows, 50 selects the last and 0 the first. An empty list is left as it is.
            if (row >= rows)
                row = rows - 1;
            if (row < 0)
                row = 0;
            setListCurrent(listBox, row);
        }
    }
    // The semicolon is optional. Without one the position before the skipped space is returned, so
    // the next token is read as usual.
    const char* after = skipScriptSpace(pos);
    return *after == ';' ? after + 1 : pos;
}

const char* executeCheckReq(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity, bool show)
{
    std::vector<std::string> args;
    pos = readArgumentList(table, source, destination, pos, buffer, capacity, args);
    if (!pos)
        return nullptr;
    for (std::string& a : args)
        a = trimmedText(a);
    SheetList* list = nullptr;
    Item* item = nullptr;
    bool dataSheetItem = false;
    const char* optionText = nullptr;
    // The last argument is the result variable in every form. Three or four arguments name a list
    // and a data sheet item, with an option before the variable in the longer form. One or two
    // work on the current item, again with an option first in the longer form.
    if (args.size() == 3 || args.size() == 4) {
        list = findScriptList(destination, args[0].c_str());
        if (!list) {
            reportScriptError(show ? "Unable to find a list named %s for the showreq command."
                                   : "Unable to find a list named %s for the checkreq command.",
                              args[0].c_str());
            return nullptr;
        }
        // The serial shows whether the lookup has already reported an error, so that showreq does
        // not add a second message. checkreq goes on without an item, and its result is then 0.
        unsigned errors = scriptErrorSerial;
        item = findDataSheetItemForList(destination, list, args[1].c_str());
        if (show && !item) {
            if (errors == scriptErrorSerial)
                reportScriptError("Error in showreq: %s not found in %s.", args[1].c_str(), list->name);
            return nullptr;
        }
        if (args.size() == 4)
            optionText = args[2].c_str();
        dataSheetItem = true;
    } else if (args.size() == 1 || args.size() == 2) {
        if (args.size() == 2)
            optionText = args[0].c_str();
        item = scriptRun.lastItemAdded;
        // The position's item is a fallback just when both sheets are the same, because a foreach
        // can point it at an item of the source sheet, while the check is made against the
        // destination.
        if (!item && source == destination)
            item = scriptPosition.item;
        if (!item) {
            reportScriptError(show ? "No item to show requirements for." : "No item to check requirements on.");
            return nullptr;
        }
        list = findParentList(item);
        if (!list)
            return nullptr;
    } else {
        reportScriptError(show ? "Incorrect number of arguments for showreq."
                               : "Incorrect number of arguments on checkreq.");
        return nullptr;
    }
    int result = 0;
    if (show)
        result = scriptHooks.showRequirements(GetActiveWindow(), destination, list, item, optionText) ? 1 : 0;
    else if (item)
        result = checkItemPrereqs(destination, list, item, 1, dataSheetItem ? 1 : 0, optionText, nullptr) ? 1 : 0;
    return setScriptIntVariable(table, args.back().c_str(), result) ? pos : nullptr;
}

const char* executeCheckAllReq(SymbolTable* table, Sheet* destination, const char* pos)
{
    char name[kVariableCapacity];
    // The name is taken as written, without the text expansion the other statements apply to their
    // arguments.
    pos = scanToTerminator(pos, name, sizeof name, ";");
    if (!pos)
        return nullptr;
    std::string variable = trimmedText(name);
    if (variable.empty()) {
        reportScriptError("Unable to read variable name for checkAllReq");
        return nullptr;
    }
    int result = allPrereqsSatisfied(GetActiveWindow(), destination) ? 1 : 0;
    return setScriptIntVariable(table, variable.c_str(), result) ? pos : nullptr;
}

const char* executeShowAllReq(Sheet* destination, const char* pos)
{
    // The outcome is not stored or tested, so the script goes on whatever the check finds.
    checkAllPrereqs(GetActiveWindow(), destination);
    return pos;
}
