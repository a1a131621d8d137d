/*
 * Turns an item into the text of a list row and the pixel columns that text belongs to, steered by
 * a small format language of literal text, '^' fields and '%' columns. chooseItemFormat picks the
 * format and formatListItem walks it, passing each field to formatItemField. The two share one
 * cursor, so a field has to leave it just behind what it consumed or the rest of the row is
 * misread. Text too long for a buffer is cut. A list's chosen alternate format is kept as a
 * property of its window, counted from 1, with 0 for none.
 */
#include "items/displayformat.h"

#include <cstring>
#include <string>

#include "items/attrlookup.h"
#include "items/levellookup.h"
#include "items/optionrefs.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "services/appstate.h"
#include "services/numformat.h"
#include "services/strutil.h"

namespace {

// The window property that holds a list window's chosen alternate format.
constexpr const char* kChosenFormatProp = "RwListFormat";

// Copies at most `room` characters of text (up to its end or `length`).
int appendBounded(char* out, int room, const char* text, int length = -1)
{
    // Writes no terminator, so callers add their own. The length test comes before text[n], so a
    // length of 0 never reads the text, and a room of 0 or less copies nothing.
    int n = 0;
    while (n < room && (length < 0 || n < length) && text[n]) {
        out[n] = text[n];
        n++;
    }
    return n;
}

// `size` includes the terminator, and the result is the number of characters stored without it. A
// null text counts as empty.
int putText(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return 0;
    int n = text ? appendBounded(buffer, size - 1, text) : 0;
    buffer[n] = 0;
    return n;
}

int putNumber(char* buffer, int size, double x)
{
    char number[kNumberTextSize];
    formatNumber(number, x);
    return putText(buffer, size, number);
}

// Reads the delimited text after *cursor (the delimiter is its first character) into
// `out`; *cursor ends after the closing delimiter, or at the format's end.
int readDelimited(const char** cursor, char* out, int size)
{
    const char* p = *cursor;
    int n = 0;
    if (!*p) {
        out[0] = 0;
        return 0;
    }
    char delimiter = *p++;
    while (*p && *p != delimiter) {
        // Characters that do not fit are dropped but still stepped over, so the cursor reaches the
        // closing delimiter even when the text is cut.
        if (n < size - 1)
            out[n++] = *p;
        p++;
    }
    if (*p)
        p++;
    out[n] = 0;
    *cursor = p;
    return n;
}

bool startsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

int optionField(Sheet* sheet, Item* item, const char** cursor, char* buffer, int size)
{
    char name[256];
    // Read before the item test, so that without an item the name is still consumed and not
    // printed as literal text.
    readDelimited(cursor, name, sizeof name);
    if (!item)
        return putText(buffer, size, "");
    for (OptionLeaf* option = item->options; option; option = option->next) {
        bool named = (option->name && lstrcmpiA(option->name, name) == 0) ||
                     (option->alias && lstrcmpiA(option->alias, name) == 0);
        if (!named)
            continue;
        buffer[0] = 0;
        // A failed call prints as empty, whatever it may have left in the buffer.
        if (!getOptString(sheet, item, option, buffer, size, nullptr, nullptr))
            buffer[0] = 0;
        const char* value = option->value ? option->value : "";
        // For values that begin with one of these marks only the part before the first comma is
        // shown: "Steel, heavy" prints as "Steel".
        if (startsWith(value, "?:") || startsWith(value, "?*") || startsWith(value, "??")) {
            if (char* comma = strchr(buffer, ','))
                *comma = 0;
        }
        return (int)strlen(buffer);
    }
    return putText(buffer, size, "??");
}

// The sheet's own table wins, then that of the sheet's game system; the game system passed in
// counts only when the sheet offers neither, and the application's fallback comes last.
SymbolTable* expressionTable(Sheet* sheet, GameSystem* gameSystem)
{
    if (sheet && sheet->symbols)
        return sheet->symbols;
    if (sheet && sheet->gameSystem && sheet->gameSystem->symbols)
        return sheet->gameSystem->symbols;
    if (gameSystem && gameSystem->symbols)
        return gameSystem->symbols;
    return appState.fallbackSymbolTable;
}

int expressionField(Sheet* sheet, GameSystem* gameSystem, Item* item, const char** cursor, char* buffer, int size)
{
    // The output buffer first holds the expression itself, so an expression longer than `size` - 1
    // is cut before it is parsed. The copy below frees the buffer for the result.
    readDelimited(cursor, buffer, size);
    std::string text = buffer;
    if (item)
        substituteOptionReferences(sheet, item, text, nullptr, 1, 1);
    ExprValue value{};
    SymbolTable* table = expressionTable(sheet, gameSystem);
    if (!table || parseItemExp(table, item, nullptr, text.c_str(), &value) != 0)
        return putText(buffer, size, "???");
    formatValue(value, buffer, size);
    return (int)strlen(buffer);
}

// The name printing shows: the alias stands in for the item's base name.
int displayNameField(Item* item, char* buffer, int size)
{
    const char* name = item->name ? item->name : "";
    if (!item->alias || !*item->alias)
        return putText(buffer, size, name);
    const char* base = item->original;
    if (!base || !*base || strcmp(name, base) == 0)
        return putText(buffer, size, item->alias);
    putText(buffer, size, name);
    // The name holds more than the base, so only the base part is swapped: with base "Sword" and
    // alias "Blade", "Sword (fine)" becomes "Blade (fine)". If nothing was replaced, the full name
    // is shown.
    if (replaceToken(buffer, size, base, item->alias) <= 0)
        return putText(buffer, size, name);
    return (int)strlen(buffer);
}

// Appends the ';'-separated entries of one category text.
void appendCategories(const char* text, char* buffer, int size, int& length)
{
    while (text && *text) {
        while (*text == ' ')
            text++;
        const char* end = strchr(text, ';');
        int entry = end ? (int)(end - text) : (int)strlen(text);
        // Empty entries and those starting with '*' are left out: "Melee;*Hidden;;Fine" gives
        // "Melee, Fine". `length` carries over between calls, so the comma also separates an
        // item's entries from those of its options.
        if (entry > 0 && *text != '*') {
            if (length > 0)
                length += appendBounded(buffer + length, size - 1 - length, ", ");
            length += appendBounded(buffer + length, size - 1 - length, text, entry);
        }
        text = end ? end + 1 : nullptr;
    }
}

int textAlignmentOf(char justification)
{
    switch (justification) {
    case 'r': return TA_RIGHT;
    case 'c': return TA_CENTER;
    default: return TA_LEFT;
    }
}

// An item's unnamed alternate format, which "$!" in a list's format stands for.
const char* unnamedAltFormat(const Item* item)
{
    if (!item->altFormats)
        return nullptr;
    for (int i = 0; i < item->altFormats->count(); i++) {
        const AltFormat& f = item->altFormats->at(i);
        if (!f.name || !*f.name)
            return f.format;
    }
    return nullptr;
}

// Copies text into out (size characters, terminated) with every `from` replaced by
// `with`; what does not fit is cut.
void replaceEvery(char* out, int size, const char* text, const char* from, const char* with)
{
    // Inserted text is not searched again. `from` must not be empty, since the text advances by
    // its length on a match.
    int n = 0;
    size_t fromLength = strlen(from);
    while (text && *text && n < size - 1) {
        if (strncmp(text, from, fromLength) == 0) {
            n += appendBounded(out + n, size - 1 - n, with);
            text += fromLength;
        } else {
            out[n++] = *text++;
        }
    }
    out[n] = 0;
}

// Walks up to the outermost parent, so an item inside sublists uses the list its topmost ancestor
// belongs to. The item must not be null.
SheetList* topmostList(Item* item)
{
    while (item->parent)
        item = item->parent;
    return item->list;
}

}   // namespace

// On entry the cursor stands on the field code; on return it is past the code and, for 'x' and
// 'o', past the delimited text too. An unknown code is consumed and prints nothing.
int formatItemField(Sheet* sheet, GameSystem* gameSystem, const char** cursor, Item* item, char* buffer, int size,
                    bool useDisplayNames)
{
    if (size <= 0)
        return 0;
    buffer[0] = 0;
    char code = **cursor;
    if (!code)
        return 0;
    (*cursor)++;
    // These two codes come before the null test because they carry delimited text that must be
    // consumed even without an item; an expression can also be evaluated without one.
    if (code == 'x')
        return expressionField(sheet, gameSystem, item, cursor, buffer, size);
    if (code == 'o')
        return optionField(sheet, item, cursor, buffer, size);
    if (!item)
        return 0;
    switch (code) {
    case 'b': return putNumber(buffer, size, item->cost);
    case 'c': return putNumber(buffer, size, item->totalCost);
    case 'd': return putText(buffer, size, item->defaultValue);
    case 'e': return putText(buffer, size, item->level);
    case 'f': return putText(buffer, size, item->formula);
    case 'l': return putText(buffer, size, item->className);
    case 'n': return useDisplayNames ? displayNameField(item, buffer, size) : putText(buffer, size, item->name);
    // Prints the name only for an item that has no list of its own pointer set, and nothing
    // otherwise.
    case 'p': return item->list ? 0 : putText(buffer, size, item->name);
    case 't': return buildCategoriesText(item, buffer, size) ? (int)strlen(buffer) : 0;
    case 'v':
        // A lookup item shows its looked-up text, or "--" when there is none, in place of the
        // numeric level result.
        if (item->lookupArray) {
            const char* text = getLookupText(item);
            return putText(buffer, size, text ? text : "--");
        }
        formatValue(item->levelResult, buffer, size);
        return (int)strlen(buffer);
    default: return 0;
    }
}

// Returns null when no entry is left to show, which callers must test before using the result as
// text.
const char* buildCategoriesText(Item* item, char* buffer, int size)
{
    if (!item || size <= 0)
        return nullptr;
    int length = 0;
    buffer[0] = 0;
    appendCategories(item->cat, buffer, size, length);
    for (OptionLeaf* option = item->options; option; option = option->next)
        appendCategories(option->cat, buffer, size, length);
    buffer[length] = 0;
    return length ? buffer : nullptr;
}

// Fills `buffer` with the row's text and `columns` with slices of it (start, length) and their
// pixel edges, returning the column count. When either capacity is 0 or less it returns 0 and
// leaves both untouched.
int formatListItem(Sheet* sheet, GameSystem* gameSystem, Item* item, ListColumn* columns, int maxColumns,
                   const char* format, char* buffer, int bufferSize, const RECT& rect, int charWidth,
                   bool useDisplayNames)
{
    if (bufferSize <= 0 || maxColumns <= 0)
        return 0;
    char field[kListRowTextSize];
    int length = 0;
    int count = 1;
    columns[0] = ListColumn{rect.left, rect.right, TA_LEFT, 0, 0};
    const int room = bufferSize - 1;
    const char* p = format ? format : "";
    auto startColumn = [&](ListColumn& column, bool fromRight, int n, int alignment, int at) {
        // An offset from the right also leaves a 4 pixel margin: with rect.right 200 and charWidth
        // 6, "%-5" starts at 200 - 30 - 4 = 166.
        column.left = fromRight ? rect.right - n * charWidth - 4 : rect.left + n * charWidth;
        column.alignment = alignment;
        column.start = at;
        column.length = 0;
    };
    auto appendField = [&]() {
        int n = formatItemField(sheet, gameSystem, &p, item, field, sizeof field, useDisplayNames);
        length += appendBounded(buffer + length, room - length, field, n);
    };
    // The loop test guarantees room for one character per pass, which is why the single-character
    // stores below need no check of their own.
    while (*p && length < room) {
        char c = *p++;
        if (c == '^') {
            if (*p == '^') {
                buffer[length++] = '^';
                p++;
            } else {
                appendField();
            }
            continue;
        }
        if (c != '%') {
            buffer[length++] = c;
            continue;
        }
        if (*p == '%') {
            buffer[length++] = '%';
            p++;
            continue;
        }
        bool fromRight = *p == '-';
        if (fromRight)
            p++;
        int n = 0;
        while (*p >= '0' && *p <= '9')
            n = n * 10 + (*p++ - '0');
        // A column mark that ends before its alignment letter is dropped.
        if (!*p)
            break;
        int alignment = textAlignmentOf(*p++);
        if (length > 0) {
            // The open column has to be closed before `count` moves on. If no column is free, this
            // length is recomputed after the loop, once the extra text is in.
            columns[count - 1].length = length - columns[count - 1].start;
            // a row without room for another column runs the text on in its last one
            if (count < maxColumns) {
                count++;
                startColumn(columns[count - 1], fromRight, n, alignment, length);
            }
        } else {
            // With no text so far, the mark redefines the first column instead of leaving an empty
            // one before it. The same happens when the first field printed nothing.
            startColumn(columns[count - 1], fromRight, n, alignment, length);
        }
        appendField();
    }
    buffer[length] = 0;
    columns[count - 1].length = length - columns[count - 1].start;
    // an insertion sort: stable, and with at most ten columns it needs no scratch memory
    for (int i = 1; i < count; i++) {
        ListColumn moving = columns[i];
        int j = i;
        for (; j > 0 && columns[j - 1].left > moving.left; j--)
            columns[j] = columns[j - 1];
        columns[j] = moving;
    }
    // Each right edge comes from the next column's left, so the columns must be sorted first. With
    // rect 0 to 200 and charWidth 6, "%0ln%-5rc%-10rv" yields lefts 0, 166, 136, sorted to 0, 136,
    // 166, and rights 130, 160, 196.
    for (int i = 0; i < count; i++)
        columns[i].right = i + 1 < count ? columns[i + 1].left - charWidth : rect.right - 4;
    return count;
}

// Returns the position counted from 1, or 0 for no match. Case is ignored, and an entry without a
// name matches the empty name.
int findAltFormatByName(const AltFormatList* formats, const char* name)
{
    if (!formats || !name)
        return 0;
    for (int i = 0; i < formats->count(); i++) {
        const char* entry = formats->at(i).name;
        if (lstrcmpiA(entry ? entry : "", name) == 0)
            return i + 1;
    }
    return 0;
}

int chosenListFormat(const SheetList* list)
{
    if (!list || !list->window)
        return 0;
    return (int)(INT_PTR)GetPropA(list->window, kChosenFormatProp);
}

void setChosenListFormat(SheetList* list, int number)
{
    if (!list || !list->window)
        return;
    // 0 removes the property, and a missing property reads back as 0, so both mean no choice.
    if (number)
        SetPropA(list->window, kChosenFormatProp, (HANDLE)(INT_PTR)number);
    else
        RemovePropA(list->window, kChosenFormatProp);
}

// The result may point into the item, its list, a literal or `scratch`, so the caller must not
// free it and must keep `scratch` alive while using it.
const char* chooseItemFormat(Item* item, bool selectionWindow, char* scratch, int size)
{
    SheetList* list = topmostList(item);
    // a list without alternate formats has no choice to read from its window
    if (!selectionWindow && list && list->altFormats && list->altFormats->count()) {
        int chosen = chosenListFormat(list);
        // A stored number beyond the present count is ignored, and the ordinary formats below
        // apply.
        if (chosen > 0 && list->altFormats && chosen <= list->altFormats->count()) {
            const AltFormat& listFormat = list->altFormats->at(chosen - 1);
            // The item's own format of the same name takes precedence over the list's.
            int own = findAltFormatByName(item->altFormats, listFormat.name ? listFormat.name : "");
            if (own && item->altFormats->at(own - 1).format)
                return item->altFormats->at(own - 1).format;
            const char* unnamed = unnamedAltFormat(item);
            // Without an unnamed format the item's name stands in, so a list format "[$!]" becomes
            // "[^n]".
            replaceEvery(scratch, size, listFormat.format, "$!", unnamed ? unnamed : "^n");
            return scratch;
        }
    }
    const char* format = selectionWindow ? item->sformat : item->format;
    // Only null counts as unset; an empty format is returned as it is and gives an empty row.
    if (format)
        return format;
    if (selectionWindow)
        return item->kind == ITEM_SUBLIST ? "%0ln" : "%0ln%-5rc";
    if (list && list->format)
        return list->format;
    // Only an item with a formula gets the extra value column, placed left of the cost.
    return item->formula ? "%0ln%-5rc%-10rv" : "%0ln%-5rc";
}
