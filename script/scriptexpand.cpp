/*
 * Replaces the dollar references in a script text with their values before the text is run.
 * expandScriptText works in two passes: the first copies the caller's buffer into a work buffer
 * and fills in variables, the line number and facts of the current item; the second copies back
 * and runs the $+ functions, whose arguments therefore already hold plain values. The current
 * line, item and option come from scriptPosition, the last added item and the cancel state from
 * scriptRun, so both must be up to date before a call. Overflow fails the expansion and does not
 * shorten the text.
 */
#include "script/scriptexpand.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "items/itemcost.h"
#include "items/itemlinks.h"
#include "items/optionvalue.h"
#include "items/selectitem.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/subroutine.h"
#include "services/appstate.h"
#include "services/numformat.h"

namespace {

constexpr int kNameCapacity = 64;    // a name after $*, $@ and & (63 characters)
constexpr int kFunctionArgs = 512;   // the arguments of a $+ function
constexpr int kOptionText = 1000;    // $v

const char kNoCurrentItem[] = "No current item, $l, $o, $n, $v or $c reference found";

// The cast matters for characters above 127: a plain char may be negative, and isalnum is
// undefined for negative values other than EOF.
bool isNameChar(int c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void trim(std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    size_t b = text.find_last_not_of(" \t\r\n");
    // A text of blanks only has no first character to keep and becomes empty. Otherwise both ends
    // are kept: for "  Sword " a is 2 and b is 6, so 5 characters are taken.
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::string valueText(const ExprValue& value)
{
    std::string out;
    formatValueString(value, out);
    return out;
}

// What $c, $l, $o, $n and $v stand for; false without the item (and option) they need.
bool itemReference(char kind, std::string& out)
{
    Item* item = scriptPosition.item;
    OptionLeaf* option = scriptPosition.option;
    // Only $v needs an option as well; the other kinds are content with an item.
    if (!item || (kind == 'v' && !option))
        return false;
    switch (kind) {
    case 'c': out = valueText(makeRealValue(item->totalCost)); return true;
    case 'l': out = valueText(makeRealValue(item->levelValue)); return true;
    case 'o':
        // An item without an original name falls through to $n, so $o then gives the current name.
        if (item->original && *item->original) {
            out = item->original;
            return true;
        }
        [[fallthrough]];
    // While an option is current its name takes the place of the item's. A null name becomes an
    // empty text, because a std::string must not be assigned a null pointer.
    case 'n': out = option ? (option->name ? option->name : "") : (item->name ? item->name : ""); return true;
    case 'v': {
        char shown[kOptionText + 1] = "";
        resolveOptionValue(item, option->kind, option->itemRef, option->value ? option->value : "", nullptr, 0, shown,
                           sizeof shown, nullptr, nullptr);
        out = shown;
        return true;
    }
    }
    return false;
}

// The list a $+ function names, with the dialog field that shows it when it is one.
SheetList* findFunctionList(Sheet* sheet, const std::string& name, DlgItem** field)
{
    if (field)
        *field = nullptr;
    if (!sheet || name.empty())
        return nullptr;
    SheetList* list = findListByPrefix(sheet, name.c_str());
    if (list && field) {
        // The search goes on after a match, so when several dialog fields show the list, the last
        // one found is returned. A list shown in no dialog leaves the field null.
        for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
            for (DlgItem* f = sheet->dialogs[d].items; f; f = f->next)
                if (f->kind == 13 && f->list == list)
                    *field = f;
    }
    return list;
}

// Splits "list<sep>rest" for the functions that take a list name first.
bool splitListName(const std::string& args, char separator, std::string& list, std::string& rest, const char* missing)
{
    // Only the first separator splits, so the rest may contain more of them: "Skills, Sword, long"
    // gives the list "Skills" and the rest "Sword, long".
    size_t at = args.find(separator);
    if (at == std::string::npos) {
        reportScriptError("%s", missing);
        return false;
    }
    list = args.substr(0, at);
    rest = args.substr(at + 1);
    trim(list);
    trim(rest);
    return true;
}

SheetList* requireList(Sheet* sheet, const std::string& name, DlgItem** field = nullptr)
{
    // A name over 63 characters is refused without a search. A null sheet or an empty name finds
    // nothing either, and all of these end in the same message.
    SheetList* list = name.size() <= 63 ? findFunctionList(sheet, name, field) : nullptr;
    if (!list)
        reportScriptError("'%s' is not a list name.", name.c_str());
    return list;
}

Category* listCategory(Sheet* sheet, SheetList* list)
{
    // The list's own name serves as the category name when no separate one is set. The sheet must
    // not be null here; callers ensure that by calling requireList first, which finds no list
    // without a sheet.
    const char* name = list->categoryName[0] ? list->categoryName : list->name;
    Category* category = sheet->gameSystem ? findCategory(sheet->gameSystem, name, 1) : nullptr;
    if (!category)
        reportScriptError("Can't find data sheet list %s for %s.", name, list->name);
    return category;
}

HWND activeMdiChild()
{
    if (!appState.frameWindow)
        return nullptr;
    // The MDI client window, not the frame, knows the active child, so it is looked up by its
    // class name first. The result is null while no child is open.
    HWND client = FindWindowExA(appState.frameWindow, nullptr, "MDICLIENT", nullptr);
    return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

// The text of a named field of an item as printing shows it, through the field reader
// the output code installs; false (no text) when there is none or the item lacks it.
bool readNamedItemField(Item* item, const char* field, std::string& out)
{
    // The installed reader can only be learned by swapping it out, so it is put back at once,
    // before it is called. Without the second call every later use would find no reader.
    ItemFieldReader reader = setItemFieldReader(nullptr);
    setItemFieldReader(reader);
    if (reader && reader(item, field, out))
        return true;
    out.clear();
    return false;
}

// Runs one $+ function; false after an error (reported, or silent where stated).
bool callFunction(const char* name, const std::string& argText, Sheet* source, Sheet* destination, std::string& result)
{
    std::string args = argText;
    trim(args);
    auto is = [&](const char* n) { return lstrcmpiA(name, n) == 0; };
    if (is("inlist") || is("insourcelist")) {
        bool inSource = is("insourcelist");
        std::string listName, itemName;
        if (!splitListName(args, ',', listName, itemName,
                           inSource ? "',' missing after list name in $+insourcelist"
                                    : "',' missing after list name in $+inlist"))
            return false;
        SheetList* list = requireList(inSource ? source : destination, listName);
        if (!list)
            return false;
        if (itemName.empty()) {
            reportScriptError("Item name missing in $+inlist");
            return false;
        }
        // Sublists are searched too, but only for the items in them; the name of a sublist itself
        // does not count as found.
        result = findListItemByName(list->items, itemName.c_str()) ? "1" : "0";
        return true;
    }
    if (is("available")) {
        std::string listName, itemName;
        if (!splitListName(args, ',', listName, itemName, "',' missing after list name in $+available"))
            return false;
        SheetList* list = requireList(destination, listName);
        Category* category = list ? listCategory(destination, list) : nullptr;
        if (!category)
            return false;
        if (itemName.empty()) {
            reportScriptError("Item name missing in $+available");
            return false;
        }
        // This looks in the data-sheet category behind the list, not at the items the sheet
        // already has. The original name is tried only when the current name finds nothing.
        bool found = findItem(category->items, itemName.c_str(), 0) ||
                     findOriginalItem(category->items, itemName.c_str());
        result = found ? "1" : "0";
        return true;
    }
    if (is("selectedIndex") || is("listCount")) {
        bool count = is("listCount");
        if (args.empty()) {
            reportScriptError(count ? "')' missing after list name in $+listCount"
                                    : "')' missing after list name in $+selectedIndex");
            return false;
        }
        DlgItem* field = nullptr;
        // The two functions look at different sheets: listCount at the source, selectedIndex at
        // the destination, whose window holds the selection.
        SheetList* list = requireList(count ? source : destination, args, &field);
        if (!list)
            return false;
        if (count) {
            int n = 0;
            // Only the top level is counted, so a sublist is one item whatever it contains: two
            // items and a sublist of five give 3.
            for (Item* item = list->items; item; item = item->next)
                n++;
            result = std::to_string(n);
            return true;
        }
        // A dialog field that shows the list and has a window is preferred; otherwise the rows of
        // the list's own window are used. With neither open there is no box, and the result is -1.
        HWND box = field && field->window ? field->window
                   : list->window         ? GetDlgItem(list->window, IDC_LIST_ROWS)
                                          : nullptr;
        LRESULT row = box ? SendMessageA(box, LB_GETCURSEL, 0, 0) : LB_ERR;
        // The list box counts rows from 0 but the script counts from 1: row 0 gives "1", row 4
        // gives "5", and no selection gives "-1".
        result = std::to_string(row == LB_ERR || row < 0 ? -1 : static_cast<int>(row) + 1);
        return true;
    }
    if (is("currentWindow") || is("currentField")) {
        HWND active = activeMdiChild();
        // Both functions fail without a message when no child window is active, and also further
        // down when the active one matches nothing.
        if (!active || !destination)
            return false;
        for (int d = 0; d < destination->dialogCount && d < maxSheetDialogs; d++) {
            SheetDialog* dialog = &destination->dialogs[d];
            if (dialog->window != active)
                continue;
            if (is("currentWindow")) {
                result = dialog->title;
                return true;
            }
            HWND focus = GetFocus();
            // The focus may be on a window inside the field, such as the edit part of a combo box,
            // so child windows count as the field.
            for (DlgItem* f = dialog->items; f; f = f->next)
                if (f->window && (f->window == focus || IsChild(f->window, focus))) {
                    result = f->name ? f->name : "";
                    return true;
                }
            // The active dialog is found but none of its fields has the focus, so looking through
            // the remaining dialogs would be useless.
            return false;
        }
        // List windows are tried only after the dialogs, and only for the window's name;
        // currentField has no answer in a list window.
        if (is("currentWindow"))
            for (int i = 0; i < destination->listCount && i < maxSheetLists; i++)
                if (destination->lists[i].window == active) {
                    result = destination->lists[i].name;
                    return true;
                }
        return false;
    }
    if (is("date")) {
        char date[128] = "";
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
        result = date;
        return true;
    }
    if (is("tickcount")) {
        char ticks[32];
        snprintf(ticks, sizeof ticks, "%ld", static_cast<long>(GetTickCount()));
        result = ticks;
        return true;
    }
    if (is("randselect")) {
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits a path such as "Weapons.Swords.Magic" into a list name and the sublists to
        // descend through. At least one part is stored even for empty arguments, so parts[0]
        // exists.
        for (;;) {
            size_t dot = args.find('.', start);
            std::string part = args.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            trim(part);
            parts.push_back(part);
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        SheetList* list = requireList(destination, parts[0]);
        Category* category = list ? listCategory(destination, list) : nullptr;
        if (!category)
            return false;
        Item* chain = category->items;
        // Each part is looked for only among the items of the level reached so far, and the chain
        // then moves to that sublist's children. With a list name alone the loop does not run and
        // the choice is made from the whole category.
        for (size_t i = 1; i < parts.size(); i++) {
            Item* sublist = chain;
            // The first item of that name decides: if it is not a sublist the function fails, even
            // when a sublist of the same name follows.
            while (sublist && (!sublist->name || lstrcmpiA(sublist->name, parts[i].c_str()) != 0))
                sublist = sublist->next;
            if (!sublist) {
                reportScriptError("Can't find sublist '%s'", parts[i].c_str());
                return false;
            }
            if (sublist->kind != ITEM_SUBLIST) {
                reportScriptError("'%s' is not a sublist", parts[i].c_str());
                return false;
            }
            chain = sublist->firstChild;
        }
        // An empty sublist leaves the chain null, which ends in the same message as a draw that
        // picks nothing.
        Item* chosen = chain ? pickRandomItem(category, chain, nullptr, 0, nullptr) : nullptr;
        if (!chosen) {
            reportScriptError("Cannot find an item at random");
            return false;
        }
        result = chosen->name ? chosen->name : "";
        return true;
    }
    if (is("value")) {
        std::string listName, rest;
        if (!splitListName(args, '.', listName, rest, "'.' missing after list name in $+value"))
            return false;
        SheetList* list = requireList(destination, listName);
        Category* category = list ? listCategory(destination, list) : nullptr;
        if (!category)
            return false;
        // The dot was split off first, the comma comes second: "Gear.Rope, Cost" gives the list
        // "Gear", the item "Rope" and the field "Cost". An item name may thus contain a dot but
        // not a comma.
        size_t comma = rest.find(',');
        if (comma == std::string::npos) {
            reportScriptError("Item name missing in $+value");
            return false;
        }
        std::string itemName = rest.substr(0, comma);
        std::string field = rest.substr(comma + 1);
        trim(itemName);
        trim(field);
        if (field.empty()) {
            reportScriptError("Field name missing in $+value");
            return false;
        }
        // An unknown item or a field it lacks is not an error: the function succeeds with an empty
        // text and the script goes on.
        result.clear();
        Item* item = findItem(category->items, itemName.c_str(), 0);
        if (!item)
            item = findOriginalItem(category->items, itemName.c_str());
        if (item)
            readNamedItemField(item, field.c_str(), result);
        return true;
    }
    reportScriptError("Unknown function: $+%s", name);
    return false;
}

// The text between '(' at `pos` and its matching ')', without a message; null when the
// parentheses do not close on the line or the text is longer than the limit.
const char* readFunctionArguments(const char* pos, std::string& out)
{
    // The opening parenthesis is already counted, and the start lies behind it. For "(a(b)c)d" the
    // depth goes 1, 2, 1, 0, the text is "a(b)c" and the returned position is at "d". Parentheses
    // inside quotes are counted like any others.
    int depth = 1;
    const char* start = ++pos;
    for (;; pos++) {
        char c = *pos;
        if (c == '\0' || c == '\r' || c == '\n')
            return nullptr;
        if (c == '(')
            depth++;
        else if (c == ')' && --depth == 0)
            break;
        // The test comes after the check for the closing parenthesis, so 511 characters still pass
        // and one more fails.
        if (pos - start >= kFunctionArgs - 1)
            return nullptr;
    }
    out.assign(start, pos - start);
    return pos + 1;
}

// Appends text, with each double quote written as two single quotes inside a quoted
// stretch. False when the work buffer would be full.
bool appendReplacement(char* work, int& n, int capacity, const std::string& text, bool quoted)
{
    // A double quote in a value would end the quoted stretch it is put into, so 6" becomes 6''.
    // The limit leaves room for the terminator. On failure part of the text has already been
    // written, so the caller must give up the work buffer.
    for (char c : text) {
        int need = quoted && c == '"' ? 2 : 1;
        if (n + need > capacity - 2)
            return false;
        if (need == 2) {
            work[n++] = '\'';
            work[n++] = '\'';
        } else {
            work[n++] = c;
        }
    }
    return true;
}

}   // namespace

// Reads the longest run of letters, digits and underscores, with one '@' allowed in front, and
// returns the position behind it. Finding no name is a success with an empty buffer, so callers
// that need one must test its first character. Null means the name does not fit; the buffer is
// then unterminated and must not be read.
const char* readScriptName(const char* pos, char* buffer, int capacity)
{
    int n = 0;
    if (*pos == '@') {
        if (capacity < 2)
            return nullptr;
        buffer[n++] = *pos++;
    }
    while (isNameChar(*pos)) {
        if (n >= capacity - 1)
            return nullptr;
        buffer[n++] = *pos++;
    }
    buffer[n] = '\0';
    return pos;
}

// Searches depth first in list order and ignores case, so an item inside an early sublist is found
// before a later one at the top level.
Item* findListItemByName(Item* chain, const char* name)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST) {
            if (Item* found = findListItemByName(item->firstChild, name))
                return found;
        } else if (item->name && lstrcmpiA(item->name, name) == 0) {
            return item;
        }
    }
    return nullptr;
}

const char* expandVariableReference(SymbolTable* table, const char* pos, std::string& out, Item* item, bool localsFirst)
{
    bool withoutAdjustment = false, adjustmentOnly = false;
    // The marks are accepted only in this order, '~' before '&'. After the reverse order the '~'
    // is no name character, and the name read is empty.
    if (*pos == '~') {
        withoutAdjustment = true;
        pos++;
    }
    if (*pos == '&') {
        adjustmentOnly = true;
        pos++;
    }
    char name[kNameCapacity + 1];
    pos = readScriptName(pos, name, adjustmentOnly ? kNameCapacity : kNameCapacity + 1);
    if (!pos)
        return nullptr;
    ExprValue value = makeIntegerValue(0);
    double adjustment = 0.0;
    // A name with '@' is evaluated as an expression on the item, so the '~' and '&' marks have no
    // effect on it. If the evaluation fails the result stays 0.
    if (name[0] == '@' && table) {
        ExprValue found{};
        if (parseItemExp(table, item, nullptr, name, &found) == 0)
            value = found;
        out += valueText(value);
        return pos;
    }
    Variable* v = localsFirst ? findVariableLocalFirst(table, name) : (table ? findVariable(table, name) : nullptr);
    // An unknown variable is no error: value and adjustment stay 0, and so does the text put in.
    if (v) {
        getVariableAdjustment(v, &adjustment);
        if (v->kind == VAR_SCALAR) {
            value = v->value;
        } else if (v->kind == VAR_ARRAY) {
            value.type = EXPR_ARRAY;
            value.array = v;
        }
    }
    ExprValue result = value;
    if (adjustmentOnly) {
        result = makeRealValue(adjustment);
    } else {
        // A value of zero is shown as its adjustment, and '~' takes the adjustment off whatever is
        // shown. With adjustment 3, a value of 10 gives 10 plain, 7 with '~' and 3 with '&'; a
        // value of 0 gives 3, 0 and 3.
        bool zero = (value.type == EXPR_INTEGER && value.integer == 0) ||
                    (value.type == EXPR_REAL && value.real == 0.0);
        if (zero)
            result = makeRealValue(adjustment);
        if (withoutAdjustment && adjustment != 0.0)
            result = makeRealValue(valueToDouble(result) - adjustment);
    }
    out += valueText(result);
    return pos;
}

// Expands the text in place; the capacity includes the terminator. Returns 1 on success and 0 on
// failure. A failure in the first pass leaves the buffer untouched, but one in the second has
// already overwritten part of it, so the text must not be used after a 0.
int expandScriptText(SymbolTable* table, Sheet* source, Sheet* destination, char* buffer, int capacity)
{
    // Nothing to replace without a dollar sign.
    const char* dollar = buffer;
    while (*dollar && *dollar != '$')
        dollar++;
    if (!*dollar)
        return 1;
    ScriptBuffer workBuffer;
    char* work = workBuffer.get();
    if (!work) {
        showOutOfMemory();
        return 0;
    }
    const int workCapacity = ScriptBuffer::capacity;

    // Pass 1: variables, the line and the facts of the current item.
    int n = 0;
    bool quoted = false;
    std::string replacement;
    for (const char* p = buffer; *p;) {
        char c = *p;
        if (c != '$') {
            // Only quotes written in the script text switch the state. Quotes that come from a
            // value do not, since appendReplacement has changed them inside a stretch.
            if (c == '"')
                quoted = !quoted;
            if (n >= workCapacity - 1) {
                reportScriptError("Expression overflow");
                return 0;
            }
            work[n++] = c;
            p++;
            continue;
        }
        char kind = p[1];
        if (kind == '\0') {
            reportScriptError("Missing character after $ in expression");
            return 0;
        }
        replacement.clear();
        const char* next = p + 2;
        switch (kind) {
        case '#': replacement = std::to_string(scriptPosition.line); break;
        case '$': {
            char name[kNameCapacity + 1];
            ExprValue local{};
            // A name in the running script's own values goes before a variable of the same name.
            // References with '~' or '&' skip that lookup, because only expandVariableReference
            // understands the marks.
            const char* end = (next[0] != '~' && next[0] != '&') ? readScriptName(next, name, sizeof name) : nullptr;
            if (end && name[0] && lookupScriptValue(name, &local)) {
                replacement = valueText(local);
                next = end;
            } else {
                next = expandVariableReference(table, next, replacement, nullptr, true);
                if (!next) {
                    reportScriptError(kNoCurrentItem);
                    return 0;
                }
            }
            break;
        }
        case '*':
        case '@': {
            Sheet* sheet = kind == '*' ? source : destination;
            // $* reads the source sheet with the current item, $@ the destination sheet with the
            // item added last. Each uses that sheet's own symbol table without subroutine locals,
            // and a missing sheet gives 0.
            Item* context = kind == '*' ? scriptPosition.item : scriptRun.lastItemAdded;
            // Kept for the message, because the position is lost when the call returns null.
            const char* start = next;
            next = expandVariableReference(sheet ? sheet->symbols : nullptr, next, replacement, context, false);
            if (!next) {
                reportScriptError("Variable name too long after $%c: %.63s", kind, start);
                return 0;
            }
            break;
        }
        case 'c':
        case 'l':
        case 'o':
        case 'n':
        case 'v':
            if (!itemReference(kind, replacement)) {
                reportScriptError(kNoCurrentItem);
                return 0;
            }
            break;
        default:
            // Any other character, capital letters included: both stay.
            if (n + 2 > workCapacity - 1) {
                reportScriptError("Expression overflow");
                return 0;
            }
            // This branch also carries "$+" through unchanged, which is how the functions reach
            // the second pass.
            work[n++] = '$';
            work[n++] = kind;
            p += 2;
            // The quote after the dollar is consumed here and never reaches the test above, so the
            // state has to be switched here too.
            if (kind == '"')
                quoted = !quoted;
            continue;
        }
        if (!appendReplacement(work, n, workCapacity, replacement, quoted)) {
            reportScriptError("Expression overflow");
            return 0;
        }
        p = next;
    }
    work[n] = '\0';

    // Pass 2: the $+ functions, back into the caller's buffer. A text cut to fit would
    // run as other code than was written, so one that does not fit fails as in pass 1.
    int m = 0;
    for (const char* p = work; *p;) {
        // A dollar sign without a plus is ordinary text by now and is copied as it stands.
        if (p[0] != '$' || p[1] != '+') {
            if (m >= capacity - 1) {
                reportScriptError("Expression overflow");
                return 0;
            }
            buffer[m++] = *p++;
            continue;
        }
        char name[kNameCapacity + 1];
        const char* after = readScriptName(p + 2, name, sizeof name);
        if (!after || !name[0]) {
            reportScriptError("Couldn't read function after $+");
            return 0;
        }
        std::string result;
        if (*after == '(') {
            std::string args;
            const char* end = readFunctionArguments(after, args);
            if (!end) {
                reportScriptError("Bad arguments for $+%s", name);
                return 0;
            }
            if (!callFunction(name, args, source, destination, result))
                return 0;
            // This is the one function written without parentheses; "$+canceled()" would go to
            // callFunction and be reported as unknown.
            after = end;
        } else if (lstrcmpiA(name, "canceled") == 0) {
            result = scriptRun.canceledValue ? "1" : "0";
        } else {
            reportScriptError("Missing '(' after $+%s", name);
            return 0;
        }
        // The whole result must fit with one place left for the terminator, otherwise nothing of
        // it is copied.
        if (m + static_cast<int>(result.size()) > capacity - 1) {
            reportScriptError("Expression overflow");
            return 0;
        }
        memcpy(buffer + m, result.data(), result.size());
        m += static_cast<int>(result.size());
        // Reading goes on in the work buffer behind the call, so a function's result is not
        // searched for further references.
        p = after;
    }
    buffer[m] = '\0';
    return 1;
}
