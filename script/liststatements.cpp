/*
 * Walks a source sheet's list and runs the script's matching clause for each item, and copies,
 * sorts, renames and opens things around that walk. The list statement rereads its body from the
 * start for every item, runs the first clause that matches and then steps on depth first. The
 * item, its option, the destination list and the item added last travel in scriptPosition and
 * scriptRun, where copyitem, copyoption and copynotes pick them up, so those need an enclosing
 * clause. Handlers return the position to go on from, or null to stop. A jump in the text has to
 * set the pointer and scriptPosition together.
 */
#include "script/liststatements.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/attrlookup.h"
#include "items/itemlinks.h"
#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/listsort.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "script/convertmarks.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/hooks.h"
#include "script/itemstack.h"
#include "script/itemstatements.h"
#include "script/scriptexpand.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/sheetcopy.h"
#include "script/statementcache.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/strutil.h"

namespace {

constexpr int kClauseCapacity = 257;    // clause tokens and names: 256 characters
constexpr int kCopyNameCapacity = 33;   // copylist and copydialog names: 32

// Whether a `list` runs now: one runs at a time.
bool listRunning = false;

// Text made only of blanks gives npos for both ends, so the test on the first end returns an empty
// string before that arithmetic is used. For "  Long Sword " the ends are 2 and 11, and substr
// takes 10 characters, keeping the inner space.
std::string trimmed(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n");
    size_t b = text.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The list box showing a list: its dialog field's control, else its window's rows.
HWND listBoxOf(Sheet* sheet, SheetList* list)
{
    // The dialogs are searched before the list's own window, and the first field bound to this
    // list decides, even if its window handle is null. Both limits are tested so that a large
    // dialogCount cannot run past the dialogs array. The result is null when the list has neither
    // a field nor a window.
    for (int d = 0; sheet && d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* f = sheet->dialogs[d].items; f; f = f->next)
            if (f->kind == 13 && f->list == list)
                return f->window;
    return list->window ? GetDlgItem(list->window, IDC_LIST_ROWS) : nullptr;
}

// Skips a ';' that may follow; the position after it, or `pos`.
const char* optionalSemicolon(const char* pos)
{
    // Looking ahead can move scriptPosition over blanks and lines. Without a ';' the lookahead is
    // undone, so that the pointer and the recorded position still describe the same place; with
    // one, the advanced position stays.
    ScriptPosition saved = scriptPosition;
    const char* after = skipScriptSpace(pos);
    if (*after == ';')
        return after + 1;
    scriptPosition = saved;
    return pos;
}

// Reads the names of a clause head up to its '~'; false after `semicolonMessage` (a ';'
// came first) or a scanning error.
const char* readHeadNames(const char* pos, std::vector<std::string>& names, const char* semicolonMessage)
{
    names.clear();
    for (;;) {
        // Each round takes one name and its terminator: "Sword, Axe ~" yields "Sword" at the comma
        // and "Axe" at the '~', which ends the head. The quotes go before the trimming, so blanks
        // just inside quotes are dropped too. A null return can leave earlier names in the vector,
        // so callers must test the position before using a match.
        char name[kClauseCapacity];
        char found = 0;
        pos = scanToTerminator(pos, name, sizeof name, "~,;", &found);
        if (!pos)
            return nullptr;
        if (found == ';') {
            reportScriptError("%s", semicolonMessage);
            return nullptr;
        }
        unquoteName(name);
        names.emplace_back(trimmed(name));
        if (found == '~')
            return pos;
    }
}

// Requires a '~' as the next token.
const char* requireTilde(const char* pos, char* buffer, int capacity)
{
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    if (code != TOKEN_TILDE) {
        reportScriptError("'~' required after default member");
        return nullptr;
    }
    return pos;
}

// Runs statements up to the `end` of a member clause; the position after it.
const char* runMemberBlock(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        // The first `end` read at this level closes the clause, so a statement with a block of its
        // own must consume its own `end` inside executeStatement. Running out of text first is an
        // error, since the clause was never closed.
        if (code == CMD_END)
            return pos;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError("Premature end of script");
            return nullptr;
        }
        pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
        if (!pos)
            return nullptr;
    }
}

// A list of the destination named by a token, with its category; null after a message.
SheetList* destinationListWithCategory(Sheet* destination, const char* name, Category** category)
{
    // The list is found by prefix, and its category by the list's categoryName or, when that is
    // empty, by the list's full name rather than the text the script wrote. On success both
    // results are non-null; when the list itself is not found, `category` is left untouched.
    SheetList* list = destination ? findListByPrefix(destination, name) : nullptr;
    if (!list) {
        reportScriptError("'%s' is not a list name.", name);
        return nullptr;
    }
    const char* categoryName = list->categoryName[0] ? list->categoryName : list->name;
    *category = findSheetCategory(destination, categoryName);
    if (!*category) {
        reportScriptError("Can't find data sheet list %s for %s.", categoryName, list->name);
        return nullptr;
    }
    return list;
}

// The options body from `body` (the position after `options`) for every option of the
// item; the position after `endoptions`.
const char* runOptionsBody(SymbolTable* table, Sheet* source, Sheet* destination, const char* body,
                           ScriptPosition bodyStart, Item* item, char* buffer, int capacity)
{
    // The body runs once per option, from the same text each time. The do-while also makes one
    // pass for an item without options: no clause can run then, but the position after
    // `endoptions` still has to be found for the caller.
    OptionLeaf* option = item->options;
    const char* after = nullptr;
    bool first = true;
    do {
        const char* pos = body;
        scriptPosition = bodyStart;
        // Restoring bodyStart rewinds file and line for the new pass but also brings back the item
        // stored in that copy. For a body recorded at list level that item is null, so the current
        // one is put in again.
        scriptPosition.item = item;
        bool done = false;
        while (!done) {
            int code;
            pos = readToken(pos, buffer, capacity, &code);
            if (!pos) {
                scriptPosition.option = nullptr;
                return nullptr;
            }
            // The very first token of the whole run is not traced; later ones are, including the
            // first token of the second and later options, because the flag is not set again
            // between passes.
            if (!first)
                traceScriptLine(scriptPosition.file, scriptPosition.line);
            first = false;
            bool match = false;
            switch (code) {
            case TOKEN_SEMICOLON: continue;
            case CMD_ENDOPTIONS:
                after = pos;
                done = true;
                continue;
            case TOKEN_END_OF_TEXT: reportScriptError("Premature end of script"); return nullptr;
            case CMD_DEFAULT:
                match = true;
                pos = requireTilde(pos, buffer, capacity);
                break;
            default: {
                // The token just read may be only the first word of a name or of a comma-separated
                // head. Reading starts again at that token's beginning so that the whole head up
                // to '~' is taken as text.
                scriptPosition = lastTokenPosition;
                std::vector<std::string> names;
                pos = readHeadNames(lastTokenPosition.text, names, "'~' expected after list member");
                for (const std::string& n : names)
                    match = match || (option && option->name && lstrcmpiA(n.c_str(), option->name) == 0);
                break;
            }
            }
            if (!pos)
                return nullptr;
            // A clause that does not match is skipped to its `end` and the next one is tried. A
            // match without an option, which only `default` can give, also skips its statements
            // but then falls through to leave the body, as a clause that ran does.
            if (!match || !option) {
                pos = skipToEnd(pos, CMD_END, buffer, capacity);
                if (!pos)
                    return nullptr;
                if (!match)
                    continue;
            } else {
                // The option is published in two places while the clause runs: scriptPosition,
                // where copyoption looks for it, and the lookup item. Both are taken back before
                // the failure test, so an error in the clause does not leave them set.
                scriptPosition.option = option;
                setLookupItem(item, option);
                pos = runMemberBlock(table, source, destination, pos, buffer, capacity);
                setLookupItem(item, nullptr);
                scriptPosition.option = nullptr;
                if (!pos)
                    return nullptr;
            }
            // The first matching clause wins. With "Fast ~" ahead of "default ~", an option named
            // Fast runs the first clause and the jump to `endoptions` passes over the default.
            pos = skipToEnd(pos, CMD_ENDOPTIONS, buffer, capacity);
            if (!pos)
                return nullptr;
            after = pos;
            done = true;
        }
        option = option ? option->next : nullptr;
    } while (option);
    return after;
}

// What `unconverted` does from the position after its keyword: `chains` are the source
// items considered. The position after the list name.
const char* runUnconverted(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity, const std::vector<Item*>& chains)
{
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    if (code != TOKEN_WORD) {
        reportScriptError("Expected string after unconverted");
        return nullptr;
    }
    if (!expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    SheetList* list = destination ? findListByPrefix(destination, buffer) : nullptr;
    if (!list) {
        reportScriptError("Can't find list %s in new character sheet", buffer);
        return nullptr;
    }
    // The chains go in the order given, and the total is summed once after the last of them. A
    // failure returns before the sum and leaves what earlier chains added in place. No script
    // error is reported here for it; scriptQuiet is set instead, as for other failed item calls in
    // these handlers.
    for (Item* chain : chains)
        if (!addUnconvertedItems(chain, destination, list)) {
            scriptRun.scriptQuiet = true;
            return nullptr;
        }
    sumListTotal(destination, list);
    return pos;
}

// A sublist of the destination rebuilt from a source sublist no clause converted.
Item* rebuildSublist(Sheet* destination, Item* from)
{
    // Only the identity texts, the display and cost switches and the cost are carried; options,
    // notes and level text are not. The new item belongs to this function until it is returned, so
    // a failed text copy frees it here. The caller gets an item not yet in a list.
    Item* made = newItem(ITEM_SUBLIST);
    if (!made) {
        reportScriptError("Insufficient memory.");
        return nullptr;
    }
    bool ok = dupOptionalText(&made->name, from->name) && dupOptionalText(&made->original, from->original) &&
              dupOptionalText(&made->origCat, from->origCat) && dupOptionalText(&made->format, from->format) &&
              dupOptionalText(&made->className, from->className) && dupOptionalText(&made->cat, from->cat);
    if (!ok) {
        freeItem(made, 1);
        reportScriptError("Insufficient memory.");
        return nullptr;
    }
    // The sort setting is a four-bit field that is merged with OR, so it arrives unchanged only
    // because a new item starts with that field at zero. Setting a sort default in newItem would
    // mix the two values.
    const DWORD carried1 = ITEM_DONTMARKAUTO | ITEM_AUTOCHARGECOST | ITEM_INHERITOPTS | ITEM_OPEN | ITEM_SETLISTCOST |
                           (15u << ITEM_SORT_SHIFT);
    made->flags1 |= from->flags1 & carried1;
    made->flags2 |= from->flags2 & ITEM2_CHILDCOSTSSEPARATE;
    made->cost = from->cost;
    made->sheet = destination;
    // A row below zero marks an item that has no row in a list box yet; opensublist relies on the
    // same convention.
    made->row = -1;
    return made;
}

// The item a `list` pass runs for and the item its walk goes on with should that one be
// removed by the pass (in script mode the clauses may delete the sheet's own items).
Item* listCurrentItem = nullptr;
Item* listNextItem = nullptr;
// Once this is set the item pointer of the pass may be dead, so the walk must not read the item
// again. It is reset for each source item.
bool listCurrentRemoved = false;
ScriptItemDeleteCallback listPreviousCallback = nullptr;

// The item after this one and its members, depth first.
Item* itemAfterSubtree(Item* item)
{
    // Climbing stops at the first ancestor with a successor, or at the top level, where a null
    // result ends the walk. With sublist A holding B and C, followed by D, the item after A is D
    // and so is the item after C. It reads next and parent, so the item must still be linked.
    while (!item->next && item->parent)
        item = item->parent;
    return item->next;
}

bool listItemDeleted(Item* item)
{
    // Keeps the walk alive when a clause deletes items. If A is current and B is next, deleting B
    // moves the successor to C, and deleting A as well lets the walk resume at C. The answer of
    // the callback installed before is passed on, so that callback can still decide; without one
    // the result is true.
    if (item == listCurrentItem)
        listCurrentRemoved = true;
    if (item == listNextItem)
        listNextItem = itemAfterSubtree(item);
    return listPreviousCallback ? listPreviousCallback(item) : true;
}

// Where the members of a source sublist go: in script mode into the sublist itself; in a
// conversion into the sublist a clause added for it, or into a copy of it rebuilt in the
// destination when no clause took it. False after a message.
bool placeSublist(Sheet* source, Sheet* destination, Item* item, bool matched, bool skipped)
{
    // In script mode the members already sit in the right sublist, so nothing is added and only
    // the current sublist moves down. The same sheet without script mode leaves everything alone.
    if (source == destination || scriptRun.scriptMode) {
        if (scriptRun.scriptMode && item->firstChild)
            scriptRun.destinationSublist = item;
        return true;
    }
    if (skipped || !scriptRun.destinationList)
        return true;
    if (matched) {
        // The clause may have added something other than a sublist, or nothing; then the members
        // go on into the sublist that was current before. A sublist without members does not
        // become current, because the walk does not descend into it and so would not climb out of
        // it.
        Item* added = scriptRun.lastItemAdded;
        if (added && added->kind == ITEM_SUBLIST && item->firstChild)
            scriptRun.destinationSublist = added;
        return true;
    }
    Item* made = rebuildSublist(destination, item);
    if (!made)
        return false;
    if (!addItemToList(destination, scriptRun.destinationList, scriptRun.destinationListBox, made,
                       scriptRun.destinationSublist, nullptr, 1)) {
        scriptRun.scriptQuiet = true;
        return false;
    }
    // The sublist is made current only after it has been added, so members placed later find it
    // linked into the destination list.
    markSheetModified(destination, 1);
    if (item->firstChild)
        scriptRun.destinationSublist = made;
    return true;
}

// Clears the state a `list` keeps, on every way out.
struct ListScope {
    ListScope()
    {
        listRunning = true;
        // The delete callback in force is remembered before the walk's own takes over, since the
        // walk's callback calls it. The destructor puts it back before clearing the pointer. The
        // object is built only after the argument checks, so an early error has nothing to undo.
        listPreviousCallback = setItemDeleteCallback(listItemDeleted);
    }
    ~ListScope()
    {
        setItemDeleteCallback(listPreviousCallback);
        listPreviousCallback = nullptr;
        listCurrentItem = nullptr;
        listNextItem = nullptr;
        listRunning = false;
        scriptPosition.item = nullptr;
        scriptRun.destinationList = nullptr;
        scriptRun.destinationListBox = nullptr;
        scriptRun.destinationSublist = nullptr;
        scriptRun.lastItemAdded = nullptr;
        setLookupItem(nullptr, nullptr);
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;
};

}   // namespace

const char* executeList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                        int capacity)
{
    // Walk, callback and destination are kept in single shared variables, so an inner list would
    // overwrite those of the outer one. This test comes before the scope object exists; otherwise
    // the inner failure would clear the outer list's state.
    if (listRunning) {
        reportScriptError("List nested inside list");
        return nullptr;
    }
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos)
        return nullptr;
    if (code != TOKEN_WORD) {
        reportScriptError("String required for list name");
        return nullptr;
    }
    if (!expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    SheetList* sourceList = source ? findListByPrefix(source, buffer) : nullptr;
    if (!sourceList) {
        reportScriptError("Can't find list window %s", buffer);
        return nullptr;
    }
    ListScope scope;
    const char* body = pos;
    // The pointer and its scriptPosition are saved as a pair, because every source item rereads
    // the body from here. An empty source list only skips to `endlist`: not even its destination
    // or unconverted clause takes effect.
    const ScriptPosition bodyStart = scriptPosition;
    Item* item = sourceList->items;
    if (!item)
        return skipToEnd(body, CMD_ENDLIST, buffer, capacity);
    // These positions outlive the pass that found them. An options body or an unconverted clause
    // met while handling one item therefore stays known for the items after it, even if a later
    // pass matches before reaching that clause again.
    const char* optionsAt = nullptr;
    ScriptPosition optionsStart{};
    const char* unconvertedAt = nullptr;
    ScriptPosition unconvertedStart{};
    bool firstClause = true;
    for (;;) {
        if (checkScriptCancel())
            return nullptr;
        listCurrentItem = item;
        listCurrentRemoved = false;
        // The successor is worked out before any clause runs, since a clause may delete the item
        // and with it the links needed here. It is used only in that case; an item that survives
        // has its links read afresh after the pass.
        listNextItem = item->kind == ITEM_SUBLIST && item->firstChild ? item->firstChild : itemAfterSubtree(item);
        const char* p = body;
        scriptPosition = bodyStart;
        scriptPosition.item = nullptr;
        bool matched = false;
        bool skipped = false;
        const char* afterList = nullptr;
        while (!afterList) {
            p = readToken(p, buffer, capacity, &code);
            if (!p)
                return nullptr;
            if (!firstClause)
                traceScriptLine(scriptPosition.file, scriptPosition.line);
            firstClause = false;
            bool match = false;
            switch (code) {
            case CMD_ENDLIST: afterList = p; continue;
            case TOKEN_END_OF_TEXT: reportScriptError("Premature end of script"); return nullptr;
            case TOKEN_SEMICOLON: continue;
            // Skip leaves this item without running a clause or setting its converted flag, and
            // for a sublist it prevents rebuilding one in the destination. The walk still goes on
            // into the sublist's members.
            case CMD_SKIP:
                p = skipToEnd(p, CMD_ENDLIST, buffer, capacity);
                if (!p)
                    return nullptr;
                skipped = true;
                afterList = p;
                continue;
            case CMD_DESTINATION: {
                p = readToken(p, buffer, capacity, &code);
                if (!p)
                    return nullptr;
                Category* category = nullptr;
                SheetList* list = destinationListWithCategory(destination, buffer, &category);
                if (!list)
                    return nullptr;
                // The destination stays in force for later items until another destination clause
                // is read. It takes effect where it stands in the body, so a samename clause has
                // to come after it.
                scriptRun.destinationList = list;
                scriptRun.destinationListBox = listBoxOf(destination, list);
                p = optionalSemicolon(p);
                continue;
            }
            case CMD_OPTIONS:
                // The options body is only noted and skipped here; it runs after a matching
                // clause, when an added item can exist for copyoption to work on. If no pass has
                // read it yet when a clause matches, that item goes without it.
                optionsAt = p;
                optionsStart = scriptPosition;
                p = skipToEnd(p, CMD_ENDOPTIONS, buffer, capacity);
                if (!p)
                    return nullptr;
                continue;
            case CMD_UNCONVERTED:
                // Only the list name is passed over here. The work waits until the last item is
                // done, because which items no clause took is not known before then.
                unconvertedAt = p;
                unconvertedStart = scriptPosition;
                p = readToken(p, buffer, capacity, &code);
                if (!p)
                    return nullptr;
                continue;
            case CMD_CATEGORY: {
                std::vector<std::string> names;
                p = readHeadNames(p, names, "'~' expected after category");
                for (const std::string& n : names)
                    match = match || (item->cat && findToken(item->cat, n.c_str()));
                break;
            }
            case CMD_DEFAULT:
                // Default leaves sublists out, and so does samename. They are reached through
                // their name, original name or category, or by the word sublist; otherwise
                // placeSublist deals with them as unmatched.
                match = item->kind != ITEM_SUBLIST;
                p = requireTilde(p, buffer, capacity);
                break;
            case CMD_SAMENAME: {
                if (!scriptRun.destinationList) {
                    reportScriptError("destination required for use of samename");
                    return nullptr;
                }
                SheetList* list = scriptRun.destinationList;
                Category* category = findSheetCategory(destination,
                                                       list->categoryName[0] ? list->categoryName : list->name);
                // Either the item's present name or its original name may be the one the
                // destination's category knows, so a renamed item can still match through its
                // original.
                if (item->kind != ITEM_SUBLIST && category)
                    match = findItem(category->items, item->name, 0) ||
                            (item->original && findItem(category->items, item->original, 0));
                p = requireTilde(p, buffer, capacity);
                break;
            }
            default: {
                scriptPosition = lastTokenPosition;
                std::vector<std::string> names;
                p = readHeadNames(lastTokenPosition.text, names, "'~' expected after list member");
                // Names compare without regard to case, but the word sublist has to be written in
                // lower case to stand for every sublist.
                for (const std::string& n : names)
                    match = match || (item->original && lstrcmpiA(n.c_str(), item->original) == 0) ||
                            (item->name && lstrcmpiA(n.c_str(), item->name) == 0) ||
                            (n == "sublist" && item->kind == ITEM_SUBLIST);
                break;
            }
            }
            if (!p)
                return nullptr;
            if (!match) {
                p = skipToEnd(p, CMD_END, buffer, capacity);
                if (!p)
                    return nullptr;
                continue;
            }
            // In script mode the item being visited counts as the one added last, so statements
            // that change the last item act on it directly. In a conversion nothing has been added
            // for it yet, and those statements fail until the clause adds something.
            scriptRun.lastItemAdded = scriptRun.scriptMode ? item : nullptr;
            scriptPosition.item = item;
            setLookupItem(item, nullptr);
            p = runMemberBlock(table, source, destination, p, buffer, capacity);
            if (!p)
                return nullptr;
            if (optionsAt) {
                // Running the options moves scriptPosition back to their own text. It is restored
                // so that it agrees again with `p`, which still points just after the clause's
                // `end`.
                const ScriptPosition afterEnd = scriptPosition;
                if (!runOptionsBody(table, source, destination, optionsAt, optionsStart, item, buffer, capacity))
                    return nullptr;
                scriptPosition = afterEnd;
            }
            setLookupItem(nullptr, nullptr);
            if (!listCurrentRemoved)
                item->flags1 |= itemConvertedFlag;
            scriptPosition.item = nullptr;
            matched = true;
            // One clause per item: the rest of the body is passed over unread. An item Sword that
            // met "Sword ~" does not run a later "default ~", and a destination clause further
            // down has no effect in this pass.
            p = skipToEnd(p, CMD_ENDLIST, buffer, capacity);
            if (!p)
                return nullptr;
            afterList = p;
        }

        // The next source item, depth first; sublists get their place in the destination.
        if (listCurrentRemoved) {
            // The pass removed its own item (only the sheet's own items can go): the walk
            // goes on where it would have gone after it.
            item = listNextItem;
            // The walk may resume at another depth, so the current sublist is taken from the item
            // it lands on instead of being stepped up level by level.
            if (scriptRun.scriptMode)
                scriptRun.destinationSublist = item ? item->parent : nullptr;
        } else {
            if (item->kind == ITEM_SUBLIST && !placeSublist(source, destination, item, matched, skipped))
                return nullptr;
            if (item->kind == ITEM_SUBLIST && item->firstChild) {
                item = item->firstChild;
            } else {
                // Leaving the last member climbs to the first ancestor with a successor and moves
                // the destination sublist up one parent per level. For A holding B and C, then D:
                // after C the walk climbs to A, the destination returns to the level above, and D
                // is next.
                while (!item->next && item->parent) {
                    item = item->parent;
                    if (scriptRun.destinationSublist)
                        scriptRun.destinationSublist = scriptRun.destinationSublist->parent;
                }
                item = item->next;
            }
        }
        if (!item) {
            if (unconvertedAt) {
                // The unconverted clause sits earlier in the text than `endlist`, so its position
                // is used for messages while it runs and then exchanged for the one belonging to
                // `afterList`. Only the chain of this one source list is considered.
                const ScriptPosition saved = scriptPosition;
                scriptPosition = unconvertedStart;
                if (!runUnconverted(table, source, destination, unconvertedAt, buffer, capacity, {sourceList->items}))
                    return nullptr;
                scriptPosition = saved;
            }
            return afterList;
        }
        // Forgetting the last item here keeps an option or note statement for the next source item
        // from reaching an item added for this one.
        scriptRun.lastItemAdded = nullptr;
    }
}

const char* executeOptions(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    // The current item is set only while a clause of a list runs, so this is the form of `options`
    // written inside a clause. It shares its body runner with the one recorded at list level, but
    // takes effect at once and so sees the items the clause has added so far.
    Item* item = scriptPosition.item;
    if (!item) {
        reportScriptError("No current item for options");
        return nullptr;
    }
    const ScriptPosition start = scriptPosition;
    const char* after = runOptionsBody(table, source, destination, pos, start, item, buffer, capacity);
    scriptPosition.option = nullptr;
    return after;
}

const char* executeCopyItem(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity)
{
    Item* item = scriptPosition.item;
    if (!item) {
        reportScriptError("No current item for copyitem");
        return nullptr;
    }
    int code;
    pos = readToken(pos, buffer, capacity, &code);
    if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    Category* category = nullptr;
    SheetList* list = destinationListWithCategory(destination, buffer, &category);
    if (!list)
        return nullptr;
    pos = optionalSemicolon(pos);
    // The copy goes to the end of the current sublist or, without one, of the list. The count is
    // the index after the last item: a chain of three gives position 3. Members sit one level
    // deeper than their sublist, and the list box is passed only for the top level.
    Item* parent = scriptRun.destinationSublist;
    Item** chain = parent ? &parent->firstChild : &list->items;
    int position = 0;
    for (Item* i = *chain; i; i = i->next)
        position++;
    HWND listBox = parent ? nullptr : listBoxOf(destination, list);
    Item* copy = copyItemToList(category, destination, list, listBox, chain, source, position, item, parent,
                                parent ? parent->depth + 1 : 0, false);
    if (!copy) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    scriptRun.lastItemAdded = copy;
    // A copy within one sheet would share its automatic id with the original, so it gets a new
    // one. The counter holds the number given out last and is raised first: with nextAutoId at 7
    // the copy becomes 8. Zero means no id and stays as it is.
    if (source == destination && copy->autoId) {
        destination->nextAutoId++;
        copy->autoId = destination->nextAutoId;
    }
    sumListTotal(destination, list);
    return pos;
}

const char* executeCopyOption(Sheet* source, Sheet* destination, const char* pos)
{
    OptionLeaf* option = scriptPosition.option;
    Item* item = scriptPosition.item;
    if (!option || !item) {
        reportScriptError("copyoption found outside options command");
        return nullptr;
    }
    // Needs both ends: the option that the options body has current, and an item added earlier in
    // the same clause, for example by copyitem. In script mode the visited item itself counts as
    // that target.
    Item* target = scriptRun.lastItemAdded;
    if (!target) {
        reportScriptError("copyoption -- no item added to copy option to.");
        return nullptr;
    }
    if (!copyOptionToItem(source, destination, item, target, option, true)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    // The level text is set to itself, which changes no text but recomputes value, cost and
    // totals, so that the copied option is counted.
    if (!setItemLevelText(destination, target->list, target, target->level, 1, 1)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return optionalSemicolon(pos);
}

const char* executeCopyNotes(const char* pos)
{
    Item* item = scriptPosition.item;
    if (!item) {
        reportScriptError("copynotes found outside list command");
        return nullptr;
    }
    Item* target = scriptRun.lastItemAdded;
    if (!target) {
        reportScriptError("copynotes -- no item added to copy notes to.");
        return nullptr;
    }
    if (refuseReadOnlyItem())
        return nullptr;
    // Notes the target already has are kept, and a source without notes is no error; in both cases
    // the statement simply does nothing. The text is duplicated, so each item owns its own notes.
    if (item->notes && !target->notes && !dupOptionalText(&target->notes, item->notes)) {
        reportScriptError("Insufficient memory.");
        return nullptr;
    }
    return optionalSemicolon(pos);
}

namespace {

// Two name or string tokens of at most 32 characters each.
const char* readTwoNames(const char* pos, char* buffer, int capacity, char* first, char* second, const char* message)
{
    // Each token overwrites the shared buffer, so the first name has to be copied out before the
    // second is read. Longer names are cut to 32 characters without a message, and the lookup then
    // works with the shortened text.
    char* names[] = {first, second};
    for (char* name : names) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code != TOKEN_WORD) {
            reportScriptError("%s", message);
            return nullptr;
        }
        snprintf(name, kCopyNameCapacity, "%s", buffer);
    }
    return pos;
}

}   // namespace

const char* executeCopyList(SymbolTable*, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity)
{
    char oldName[kCopyNameCapacity];
    char newName[kCopyNameCapacity];
    pos = readTwoNames(pos, buffer, capacity, oldName, newName, "String expected for copyList");
    if (!pos)
        return nullptr;
    SheetList* target = destination ? findListByPrefix(destination, newName) : nullptr;
    if (!target) {
        reportScriptError("copyList: can't find new list '%s'", newName);
        return nullptr;
    }
    SheetList* from = source ? findListByPrefix(source, oldName) : nullptr;
    if (!from) {
        reportScriptError("copyList: can't find old list '%s'", oldName);
        return nullptr;
    }
    // Without a category in the destination's game system the items are carried as they
    // stand, unmatched.
    Category* category = findSheetCategory(destination, target->categoryName[0] ? target->categoryName : target->name);
    // The whole source chain is copied to the top level of the target list: no parent and depth 0.
    // The total is summed once afterwards instead of per item, and only if the whole copy
    // succeeded.
    if (!copyItemChain(category, destination, target, listBoxOf(destination, target), &target->items, source,
                       from->items, nullptr, 0)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    sumListTotal(destination, target);
    return optionalSemicolon(pos);
}

const char* executeCopyDialog(SymbolTable*, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    char oldTitle[kCopyNameCapacity];
    char newTitle[kCopyNameCapacity];
    pos = readTwoNames(pos, buffer, capacity, oldTitle, newTitle, "String expected for copyDialog");
    if (!pos)
        return nullptr;
    // The title given may be just the beginning of a dialog's title, in either case, and the first
    // dialog in sheet order wins: "att" finds "Attributes". An empty title compares zero
    // characters and so finds the first dialog.
    auto findDialog = [](Sheet* sheet, const char* title) -> SheetDialog* {
        size_t n = strlen(title);
        for (int d = 0; sheet && d < sheet->dialogCount && d < maxSheetDialogs; d++)
            if (_strnicmp(sheet->dialogs[d].title, title, n) == 0)
                return &sheet->dialogs[d];
        return nullptr;
    };
    SheetDialog* from = findDialog(source, oldTitle);
    if (!from) {
        reportScriptError("copyDialog: dialog '%s' doesn't exist in original character sheet.", oldTitle);
        return nullptr;
    }
    // This lookup only makes sure that the target exists; its result is not kept, because
    // copyDialogItems takes the title and not the dialog.
    if (!findDialog(destination, newTitle)) {
        reportScriptError("copyDialog: dialog '%s' doesn't exist in new character sheet.", newTitle);
        return nullptr;
    }
    if (!copyDialogItems(source, destination, from, newTitle)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return optionalSemicolon(pos);
}

const char* executeCopyDefines(Sheet* source, Sheet* destination, const char* pos)
{
    // Refused for a single sheet, where the variables would be copied onto themselves.
    if (source == destination) {
        reportScriptError("Copydefines can be used only when converting from one character sheet to another.");
        return nullptr;
    }
    copyDefines(destination, source);
    dropStatementCache();   // the destination has new variables
    return optionalSemicolon(pos);
}

const char* executeCopyAll(Sheet* source, Sheet* destination, const char* pos)
{
    // Defines and data sheets the copy brings change what kept expressions may name.
    dropStatementCache();
    // The four copies run in this order and stop at the first failure. Parts copied before it
    // remain in the destination, so a failed copy can leave the sheet partly filled.
    if (!copySheetInfo(destination, source) || !copyDefines(destination, source) || !copyDialogs(destination, source) ||
        !copyLists(destination, source)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return optionalSemicolon(pos);
}

const char* executeUnconverted(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity)
{
    std::vector<Item*> chains;
    // One chain per source list, in list order, all going into the single destination list the
    // statement names. A source list without items contributes a null chain. Both limits are
    // tested to stay inside the lists array.
    for (int i = 0; source && i < source->listCount && i < maxSheetLists; i++)
        chains.push_back(source->lists[i].items);
    return runUnconverted(table, source, destination, pos, buffer, capacity, chains);
}

const char* executeAutoconversion(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                  int capacity)
{
    pos = scanToTerminator(pos, buffer, capacity, ";");
    if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    ExprValue value{};
    // The text up to the ';' is expanded first and then evaluated as an expression, so the switch
    // can depend on variables and, inside a list clause, on the current item. A nonzero result
    // turns autoconversion on and zero turns it off; an evaluation error leaves the setting as it
    // was.
    if (parseItemExp(table, scriptPosition.item, nullptr, buffer, &value) != 0) {
        reportScriptError("Unable to evaluate autoconversion command.");
        return nullptr;
    }
    scriptRun.autoconversion = valueToInt(value) != 0;
    return pos;
}

const char* executeRenameFile(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                              int capacity)
{
    std::vector<std::string> arguments;
    pos = readArgumentList(table, source, destination, pos, buffer, capacity, arguments);
    if (!pos)
        return nullptr;
    if (arguments.size() != 2) {
        reportScriptError("renamefile requires two arguments.");
        return nullptr;
    }
    const std::string& oldName = arguments[0];
    const std::string& newName = arguments[1];
    char* references[] = {destination->printTemplate, destination->filter, destination->templateName,
                          destination->chargenTemplate, destination->chargenScript};
    // The size of `filter` limits every one of these copies, so the other four arrays must be at
    // least as large. Changing the length of one field in Sheet means checking this line. A name
    // that matches several fields is replaced in each of them.
    for (char* reference : references)
        if (lstrcmpiA(reference, oldName.c_str()) == 0)
            snprintf(reference, sizeof destination->filter, "%s", newName.c_str());
    auto lists = [](Sheet* sheet, const std::string& name) {
        for (DataFileEntry* e = sheet ? sheet->dataFiles : nullptr; e; e = e->next)
            if (lstrcmpiA(e->fileName, name.c_str()) == 0)
                return true;
        return false;
    };
    // A data sheet is loaded only if the source used the old file and the destination does not
    // list the new one yet, so repeating the statement does not add it twice. Kept statements are
    // dropped first, as the newly loaded data can change what their names refer to.
    if (lists(source, oldName) && !lists(destination, newName)) {
        dropStatementCache();
        loadDataSheetByName(destination, destination->gameSystem, newName.c_str(), 1);
    }
    return pos;
}

const char* executeSortList(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                            int capacity)
{
    static const char* const parseErrors[] = {"Error parsing sortlist", "Error parsing sortlist sort order",
                                              "Error parsing sortlist sort direction.",
                                              "Error parsing sortlist sublist position.",
                                              "Error parsing sortlist recursion."};
    std::vector<std::string> arguments;
    // Starting with a comma lets the first round run; after that only a comma asks for another
    // argument, up to five. Each argument is expanded and unquoted on its own, so a comma produced
    // by an expansion does not split it. The message is chosen by the argument being read.
    char found = ',';
    for (int i = 0; i < 5 && found == ','; i++) {
        char text[65];
        int size = i == 0 ? 34 : 65;
        const char* next = scanToTerminator(pos, text, size, ",;", &found);
        if (!next || !expandScriptText(table, source, destination, text, size) || !unquoteName(text)) {
            reportScriptError("%s", parseErrors[i]);
            return nullptr;
        }
        pos = next;
        arguments.emplace_back(trimmed(text));
    }
    SheetList* list = destination ? findListByPrefix(destination, arguments[0].c_str()) : nullptr;
    if (!list) {
        reportScriptError("Can't find list '%s' in new character sheet", arguments[0].c_str());
        return nullptr;
    }
    // One row per argument after the list name: its accepted words, the code for each word and the
    // message for an unknown one. Words and codes pair up by index, so both arrays must keep the
    // same order and `count` must equal their length.
    struct Choice {
        const char* const* words;
        const int* codes;
        int count;
        const char* message;
    };
    static const char* const orders[] = {"name", "category", "class", "cost", "level"};
    static const int orderCodes[] = {SORT_BY_NAME, SORT_BY_CATEGORY, SORT_BY_CLASS, SORT_BY_COST, SORT_BY_LEVEL};
    static const char* const directions[] = {"forward", "reverse"};
    static const char* const places[] = {"intersperse", "beginning", "end"};
    static const char* const depths[] = {"top", "recursive"};
    static const int plain[] = {0, 1, 2};
    const Choice choices[] = {{orders, orderCodes, 5, "Unknown sort order for sortlist: %s"},
                              {directions, plain, 2, "Unknown sort direction: %s"},
                              {places, plain, 3, "Unknown sublist position: %s"},
                              {depths, plain, 2, "Unknown sortlist recursion: %s"}};
    // Arguments left off at the end keep these defaults: by name, forward, sublists interspersed,
    // top level only. Argument 0 is the list, hence the shift by one: "Skills, cost, reverse;"
    // sets codes[0] to SORT_BY_COST and codes[1] to 1. An empty word between commas is an error,
    // not a default.
    int codes[4] = {SORT_BY_NAME, 0, 0, 0};
    for (size_t i = 1; i < arguments.size(); i++) {
        const Choice& c = choices[i - 1];
        int k = 0;
        while (k < c.count && lstrcmpiA(c.words[k], arguments[i].c_str()) != 0)
            k++;
        if (k == c.count) {
            reportScriptError(c.message, arguments[i].c_str());
            return nullptr;
        }
        codes[i - 1] = c.codes[k];
    }
    SortSettings settings;
    settings.type = codes[0];
    settings.reverse = codes[1] != 0;
    settings.sublistPosition = codes[2];
    settings.recursive = codes[3] != 0;
    if (!sortItemList(destination, listBoxOf(destination, list), &list->items, settings)) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    return pos;
}

const char* executeOpenSublist(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                               int capacity, bool open)
{
    pos = scanToTerminator(pos, buffer, capacity, ";");
    if (!pos)
        return nullptr;
    unquoteName(buffer);
    if (!expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    // The first dot separates list from sublist, so the sublist's name may contain dots itself:
    // "Skills.Combat.Melee" means the sublist "Combat.Melee" of "Skills". The split comes after
    // the expansion, so both parts may come from one variable.
    char* dot = strchr(buffer, '.');
    if (!dot) {
        reportScriptError("Missing sublist name in opensublist");
        return nullptr;
    }
    *dot = '\0';
    std::string listName = trimmed(buffer);
    std::string sublistName = trimmed(dot + 1);
    SheetList* list = destination ? findListByPrefix(destination, listName.c_str()) : nullptr;
    if (!list) {
        reportScriptError("'%s' is not a list name.", listName.c_str());
        return nullptr;
    }
    if (sublistName.empty()) {
        reportScriptError("Sublist name missing in opensublist");
        return nullptr;
    }
    // A list without a window of its own is left unchanged and counts as success. This comes
    // before the search, so a sublist name that does not exist goes unreported there.
    if (!list->window)
        return pos;
    Item* sublist = findSublistInChain(list->items, sublistName.c_str());
    if (!sublist) {
        reportScriptError("Sublist %s not found in list %s.", sublistName.c_str(), list->name);
        return nullptr;
    }
    HWND listBox = GetDlgItem(list->window, IDC_LIST_ROWS);
    if (!listBox) {
        reportScriptError("opensublist not implemented for lists in dialogs.");
        return nullptr;
    }
    // Nothing is toggled when the state is already the wanted one. A sublist that has a row is
    // toggled through the hook, which is given the list box; without a row or a hook only the flag
    // flips. The row is read again afterwards to make the sublist current if it is displayed.
    bool isOpen = (sublist->flags1 & ITEM_OPEN) != 0;
    if (isOpen != open && sublist->row >= 0 && scriptHooks.toggleSublist)
        scriptHooks.toggleSublist(listBox, sublist);
    else if (isOpen != open)
        sublist->flags1 ^= ITEM_OPEN;
    if (sublist->row >= 0)
        setListCurrent(listBox, sublist->row);
    return pos;
}

const char* executeCreateCharsheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                   int capacity)
{
    std::vector<std::string> arguments;
    if (!readArgumentList(table, source, destination, pos, buffer, capacity, arguments))
        return nullptr;
    if (arguments.size() != 1 && arguments.size() != 2) {
        reportScriptError("createcharsheet: game system and/or template name required.");
        return nullptr;
    }
    GameSystem* gs = destination ? destination->gameSystem : nullptr;
    // With two arguments the first names the game system; with one the destination's own system is
    // used. The template is the last argument in either form.
    if (arguments.size() == 2 && !(gs = findGameSystem(trimmed(arguments[0]).c_str(), &gameSystems))) {
        scriptRun.scriptQuiet = true;
        return nullptr;
    }
    const std::string templateName = trimmed(arguments.back());
    std::string path;
    // Finding a path is not enough: the file attributes are asked for as well, so a path that
    // leads to no existing file is reported here and no request is posted.
    if (!findOnSearchPath(gs, templateName.c_str(), path) ||
        GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        reportScriptError("createcharsheet: the template %s does not exist for the %s game system.",
                          templateName.c_str(), gs ? gs->name : "");
        return nullptr;
    }
    if (!scriptHooks.postCreateSheetRequest || !scriptHooks.postCreateSheetRequest(path.c_str())) {
        reportScriptError("Unable to create character sheet: %s", arguments[0].c_str());
        return nullptr;
    }
    // The null return here is how a successful request ends the script. The exit flag tells it
    // apart from a failure, and no error is reported on this path; opencharsheet ends the same
    // way.
    scriptRun.exitRequested = true;
    scriptRun.scriptQuiet = true;
    return nullptr;
}

const char* executeOpenCharsheet(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity)
{
    std::vector<std::string> arguments;
    if (!readArgumentList(table, source, destination, pos, buffer, capacity, arguments))
        return nullptr;
    const std::string written = arguments.empty() ? std::string() : arguments[0];
    char full[MAX_PATH] = "";
    // A relative name is resolved against the current directory, so the request carries a full
    // path. GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too
    // small, which is why a length at or above the buffer size is refused.
    DWORD length = written.empty() ? 0 : GetFullPathNameA(written.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full || GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
        reportScriptError("The file '%s' does not exist. The opencharsheet command cannot open it.", written.c_str());
        return nullptr;
    }
    if (arguments.size() > 3) {
        reportScriptError("opencharsheet requires one to three arguments.");
        return nullptr;
    }
    // The script and its argument are optional and are passed as empty strings when left out. The
    // pointers refer into `arguments`, which lives until this function returns, so a hook that
    // acts later has to keep its own copies.
    const char* script = arguments.size() > 1 ? arguments[1].c_str() : "";
    const char* argument = arguments.size() > 2 ? arguments[2].c_str() : "";
    if (!scriptHooks.postOpenSheetRequest || !scriptHooks.postOpenSheetRequest(full, script, argument)) {
        reportScriptError("Unable to open character sheet: %s", written.c_str());
        return nullptr;
    }
    scriptRun.exitRequested = true;
    scriptRun.scriptQuiet = true;
    return nullptr;
}
