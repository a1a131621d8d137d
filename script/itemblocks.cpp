/*
 * Runs the script statements that wrap a block or bring in other text. A handler reads and expands
 * its argument, changes the shared scriptPosition and scriptRun for the time of its block, and
 * passes tokens to executeStatement, through which blocks nest. It returns the position to go on
 * from, or null, which makes the callers leave one after another. That null covers errors,
 * cancelling and a successful exec alike; scriptRun.execPending tells the last one apart. Items
 * removed meanwhile are followed by foreachItemDeleted, so a loop must keep its next places where
 * that callback finds them.
 */
#include "script/itemblocks.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "items/attrlookup.h"
#include "items/listinsert.h"
#include "items/selectionrules.h"
#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/filekinds.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "script/debughooks.h"
#include "script/dispatcher.h"
#include "script/itemstack.h"
#include "script/scriptexpand.h"
#include "script/scriptfile.h"
#include "script/scriptlists.h"
#include "script/scriptrun.h"
#include "script/scripttokenizer.h"
#include "script/statementcache.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"

namespace {

constexpr int kSourceCapacity = 257;   // a foreach source: 256 characters
constexpr int kListNameLength = 128;   // an item block's list name
constexpr int kIncludeCapacity = 257;
constexpr int kExecCapacity = 261;

// The next items of the foreach loops that are walking a sublist's children: the outer
// loops' places, moved on when their item is removed.
std::vector<Item*> outerNextItems;

// The file name an exec gave the run; the run's position names it until the run ends.
std::string execFileName;
// The texts exec replaced, freed when the run ends.
std::vector<HGLOBAL> retiredTexts;

const char* nameOf(const Item* item) { return item && item->name ? item->name : ""; }

// Runs statements from `pos` up to the token `endCode`; the position after it, or null
// after a failure or at the end of the text (reported with `missing` and `line`).
const char* runBlock(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer, int capacity,
                     int endCode, const char* missing, int line)
{
    // A nested block is consumed whole by executeStatement, its own end token included, so an
    // endCode seen here closes this block. Only a text that runs out is reported here; a null from
    // readToken or executeStatement is passed on as it is.
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return nullptr;
        if (code == endCode)
            return pos;
        if (code == TOKEN_END_OF_TEXT) {
            reportScriptError(missing, line);
            return nullptr;
        }
        // The statement gets the buffer its token was read into and may overwrite it, so nothing
        // can be kept there across this call. Handlers that need their argument after the block
        // has started copy it out first.
        pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
        if (!pos)
            return nullptr;
    }
}

// Runs every statement of a text to its end; false when one failed or the run unwinds.
bool runWholeText(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer, int capacity)
{
    // Unlike in runBlock, reaching the end of the text is success here. False does not tell an
    // error from an exec, so callers look at scriptRun.execPending before they put the position
    // back.
    for (;;) {
        int code;
        pos = readToken(pos, buffer, capacity, &code);
        if (!pos)
            return false;
        if (code == TOKEN_END_OF_TEXT)
            return true;
        pos = executeStatement(table, source, destination, pos, buffer, capacity, code);
        if (!pos)
            return false;
    }
}

// The item context of a sheet's variable table, saved on the item stack and put back.
SymbolTable* contextTable(Sheet* sheet) { return sheet ? sheet->symbols : nullptr; }

// Points both contexts of the sheet's table at the item. A null sheet, or one without a table, is
// left alone.
void setItemContexts(Sheet* sheet, Item* item)
{
    if (SymbolTable* t = contextTable(sheet)) {
        t->itemContext = item;
        t->itemContext2 = item;
    }
}

// What a block saves of the run state and puts back on every way out.
class SavedItemState {
public:
    SavedItemState(Sheet* source, bool withNext) : source_(source), withNext_(withNext)
    {
        // The pushes and the destructor's pops must stay mirror images: six items with withNext,
        // four without. A push without its pop would shift what every enclosing block gets back.
        // The read-only flag and the option are not items, so they are kept in the object itself.
        SymbolTable* t = contextTable(source);
        pushStackItem(scriptRun.lastItemAdded);
        pushStackItem(t ? t->itemContext : nullptr);
        pushStackItem(t ? t->itemContext2 : nullptr);
        pushStackItem(scriptPosition.item);
        if (withNext) {
            pushStackItem(scriptRun.foreachItem);
            pushStackItem(scriptRun.foreachNextItem);
        }
        readOnly_ = scriptRun.currentItemReadOnly;
        option_ = scriptPosition.option;
    }
    ~SavedItemState()
    {
        if (withNext_) {
            scriptRun.foreachNextItem = popStackItem();
            scriptRun.foreachItem = popStackItem();
        }
        Item* current = popStackItem();
        Item* context2 = popStackItem();
        Item* context = popStackItem();
        Item* lastAdded = popStackItem();
        if (SymbolTable* t = contextTable(source_)) {
            t->itemContext = context;
            t->itemContext2 = context2;
        }
        scriptPosition.item = current;
        scriptPosition.option = option_;
        // The lookup item is set together with scriptPosition.item, as it is when a block starts,
        // so that both name the same item again.
        setLookupItem(current, nullptr);
        scriptRun.currentItemReadOnly = readOnly_;
        // Everything is popped by now, so leaving early keeps the stack balanced. When an item
        // block for A adds B, lastItemAdded is B, differs from A and stays. When nothing was added
        // it is still A, and the value from before the block comes back, as it does when it has
        // become null.
        if (keepAdded_ && scriptRun.lastItemAdded != blockItem_ && scriptRun.lastItemAdded)
            return;
        scriptRun.lastItemAdded = lastAdded;
    }
    SavedItemState(const SavedItemState&) = delete;
    SavedItemState& operator=(const SavedItemState&) = delete;

    // An item block: an item added inside it stays the last item added.
    void keepItemsAddedInside(Item* blockItem)
    {
        keepAdded_ = true;
        blockItem_ = blockItem;
    }

private:
    Sheet* source_;
    bool withNext_;
    bool readOnly_;
    OptionLeaf* option_;
    bool keepAdded_ = false;
    Item* blockItem_ = nullptr;
};

// One foreach: its body and how it walks.
struct ForeachLoop {
    SymbolTable* table;
    Sheet* source;
    Sheet* destination;
    const char* body;
    int bodyLine;
    int foreachLine;
    char* buffer;
    int capacity;
    bool asLastAdded;
    RuleSet* rules;
    const char* missing;
    Item* previous = nullptr;

    // One pass over the item; false ends the loop with null.
    bool pass(Item* item)
    {
        // A refused item is skipped without ending the loop and does not become previous, so the
        // rule set is next asked with the last item that was really run.
        if (rules && !rules->allows(item, previous))
            return true;
        previous = item;
        if (checkScriptCancel())
            return false;
        // The body is read again from the same place on each pass, so the line has to go back with
        // it; otherwise the count would grow from pass to pass.
        scriptPosition.line = bodyLine;
        scriptPosition.item = item;
        scriptRun.foreachItem = item;
        if (asLastAdded)
            scriptRun.lastItemAdded = item;
        setLookupItem(item, nullptr);
        // The contexts are set in the source sheet's own table, which need not be the table the
        // body runs with, for instance inside a context block.
        setItemContexts(source, item);
        if (!runBlock(table, source, destination, body, buffer, capacity, CMD_ENDFOREACH, missing, foreachLine))
            return false;
        traceScriptLine(scriptPosition.file, scriptPosition.line);
        return true;
    }

    // Each item of the chain, a sublist's children after the sublist's own pass.
    bool walk(Item* first)
    {
        for (Item* item = first; item;) {
            // The next place is kept in scriptRun and not just in a local, because the body may
            // remove that item, and foreachItemDeleted then moves the place on. With A, B and C, a
            // pass over A that removes B goes on at C.
            scriptRun.foreachNextItem = item->next;
            if (!pass(item))
                return false;
            Item* next = scriptRun.foreachNextItem;
            // foreachItem is tested first because it no longer equals item once the item was
            // removed in its pass, and then kind and firstChild must not be read. A sublist the
            // rules refuse does not become foreachItem in pass, so its children are normally left
            // out with it.
            if (scriptRun.foreachItem == item && item->kind == ITEM_SUBLIST && item->firstChild) {
                // The inner walk overwrites foreachNextItem, so this level's next place waits in
                // outerNextItems. For A, a sublist S holding c1 and c2, then B, the passes run A,
                // S, c1, c2, B, and B waits there during c1 and c2. It is read back from the
                // vector and not from the local, since a removal may have changed it.
                outerNextItems.push_back(next);
                bool walked = walk(item->firstChild);
                next = outerNextItems.back();
                outerNextItems.pop_back();
                if (!walked)
                    return false;
            }
            traceScriptLine(scriptPosition.file, foreachLine);
            item = next;
        }
        return true;
    }
};

// Puts back the removal callback and the outer loops' places however the loop ends.
class ForeachScope {
public:
    // Loops nest, so the depth at the start is remembered and just the entries above it are
    // dropped; those below belong to loops still running. walk pops its own entries when it
    // returns, so the resize matters when an exception passes through it.
    ForeachScope() : previous_(setItemDeleteCallback(foreachItemDeleted)), outerDepth_(outerNextItems.size()) {}
    ~ForeachScope()
    {
        setItemDeleteCallback(previous_);
        outerNextItems.resize(outerDepth_);
    }
    ForeachScope(const ForeachScope&) = delete;
    ForeachScope& operator=(const ForeachScope&) = delete;

private:
    ScriptItemDeleteCallback previous_;
    size_t outerDepth_;
};

// The whole file in memory with a NUL after it; false after the message.
bool readWholeFile(const char* path, const char* shownPath, std::string& text)
{
    // path is where the file was found, shownPath the name as the script gave it, which the
    // messages show. Once open, the handle is closed on each way out, a failed allocation
    // included.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reportScriptError("Can't open include file %s", shownPath);
        return false;
    }
    DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok) {
        try {
            text.assign(size, '\0');
        } catch (...) {
            CloseHandle(file);
            showOutOfMemory();
            scriptRun.scriptQuiet = true;
            return false;
        }
        DWORD read = 0;
        // An empty file is a valid text without statements, so it skips the read. A read that
        // delivers fewer bytes than the size counts as an error.
        ok = size == 0 || (ReadFile(file, &text[0], size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    if (!ok) {
        reportScriptError("Error reading include file: %s", shownPath);
        return false;
    }
    // A text with a NUL inside ends there, as the run reads it.
    text.resize(strlen(text.c_str()));
    return true;
}

}   // namespace

void releaseRetiredScriptTexts()
{
    // The texts stay locked while they are retired, because script positions are plain pointers
    // into them; the unlock here is the counterpart.
    for (HGLOBAL text : retiredTexts) {
        GlobalUnlock(text);
        GlobalFree(text);
    }
    retiredTexts.clear();
}

bool foreachItemDeleted(Item* item)
{
    // This must run while the item still has its next pointer, which gives the successor. Nested
    // loops inside the same sublist can wait at the same item, so the whole vector is checked.
    // Removing the last item of a chain leaves null, which ends that walk.
    if (scriptRun.foreachNextItem == item)
        scriptRun.foreachNextItem = item->next;
    for (Item*& next : outerNextItems)
        if (next == item)
            next = item->next;
    // Kept over the call, so that the loop goes on at the successor found above whatever
    // scriptItemDeleted does to foreachNextItem.
    Item* nextItem = scriptRun.foreachNextItem;
    scriptItemDeleted(item);
    scriptRun.foreachNextItem = nextItem;
    return true;
}

const char* executeForeach(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    int foreachLine = lastTokenPosition.line;
    char text[kSourceCapacity];
    pos = readParenExpression(pos, text, sizeof text);
    if (!pos || !expandScriptText(table, source, destination, text, sizeof text))
        return nullptr;
    // The first character chooses where the items come from. "*Skills" is a category of the source
    // sheet, "*Skills: Combat" its items with that keyword, "@Gear" a list of the destination
    // sheet, and a plain "Gear" a list of the source sheet.
    std::string named = trimmedText(text);
    Item* chain = nullptr;
    std::vector<Item*> keywordItems;
    bool byKeyword = false;
    bool asLastAdded = false;
    std::unique_ptr<RuleSet> rules;
    if (!named.empty() && named[0] == '*') {
        std::string name = named.substr(1), keyword;
        size_t colon = name.find(':');
        if (colon != std::string::npos) {
            keyword = trimmedText(name.substr(colon + 1));
            name = name.substr(0, colon);
            byKeyword = true;
        }
        name = trimmedText(name);
        Category* category = findSheetCategory(source, name.c_str());
        if (!category) {
            reportScriptError("Can't find data list %s", name.c_str());
            return nullptr;
        }
        if (byKeyword) {
            KeywordIterator it;
            Item* found = nullptr;
            // The index is asked with the keyword in lower case, so "Combat" is looked up as
            // "combat". The matches are collected before the first pass. A category without an
            // index, or a keyword it does not have, gives no items, and the foreach then makes no
            // pass without an error.
            CharLowerA(&keyword[0]);
            if (category->keywordIndex && category->keywordIndex->findItems(keyword.c_str(), it))
                while (KeywordIndex::nextItem(it, &found))
                    keywordItems.push_back(found);
        } else {
            chain = category->items;
        }
        // The rules are the destination's, although the items come from the source. For lists, and
        // with the preference off, rules stays null and pass takes each item.
        if (appPreferences.applyRules)
            rules = getSheetRuleSet(destination, category->name);
    } else if (!named.empty() && named[0] == '@') {
        std::string name = trimmedText(named.substr(1));
        SheetList* list = findScriptList(destination, name.c_str());
        if (!list) {
            reportScriptError("Can't find list window %s in target character sheet.", name.c_str());
            return nullptr;
        }
        chain = list->items;
        asLastAdded = true;
    } else {
        SheetList* list = findScriptList(source, named.c_str());
        if (!list) {
            reportScriptError("Can't find list window %s", named.c_str());
            return nullptr;
        }
        chain = list->items;
    }

    const char* body = pos;
    int bodyLine = scriptPosition.line;
    // The end is looked for before the first pass, so an empty list also goes on behind its
    // endforeach, and a body without an end is never started. The search moves
    // scriptPosition.line, which is why the body's line was taken before it and the end's line is
    // taken after it.
    const char* end = skipToEnd(pos, CMD_ENDFOREACH, buffer, capacity);
    if (!end)
        return nullptr;
    int endLine = scriptPosition.line;

    bool ok;
    {
        // The destructors run in reverse order: the removal callback and the outer places are put
        // back first, then the items come off the stack. Both happen before the line is set below.
        SavedItemState saved(source, true);
        ForeachScope scope;
        ForeachLoop loop{table,
                         source,
                         destination,
                         body,
                         bodyLine,
                         foreachLine,
                         buffer,
                         capacity,
                         asLastAdded || scriptRun.scriptMode,
                         rules.get(),
                         byKeyword ? "Missing endforeach (foreach started on line %d)"
                                   : "Missing endfor (foreach started on line %d)"};
        // Items found by keyword are run as a flat row. A sublist among them gets its own pass,
        // but its children get one only if they were found themselves.
        if (byKeyword) {
            ok = true;
            for (size_t i = 0; i < keywordItems.size() && ok; i++) {
                scriptRun.foreachNextItem = i + 1 < keywordItems.size() ? keywordItems[i + 1] : nullptr;
                ok = loop.pass(keywordItems[i]);
                traceScriptLine(scriptPosition.file, foreachLine);
            }
        } else {
            ok = loop.walk(chain);
        }
    }
    if (!ok)
        return nullptr;
    // Set on success only. After a null the line stays where the run stopped, and after an exec it
    // already counts in the new text.
    scriptPosition.line = endLine;
    return end;
}

const char* executeItemBlock(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                             int capacity)
{
    int itemLine = lastTokenPosition.line;
    pos = readParenExpression(pos, buffer, capacity);
    if (!pos || !expandScriptText(table, source, destination, buffer, capacity))
        return nullptr;
    const char* comma = strchr(buffer, ',');
    // More than 128 characters before the comma are refused with the same message as a missing
    // comma.
    if (!comma || comma - buffer > kListNameLength) {
        reportScriptError("Missing comma after list name in item");
        return nullptr;
    }
    std::string listName = trimmedText(std::string(buffer, comma - buffer));
    std::string reference = comma + 1;
    ExprValue value{};
    if (parseExp(table, reference.c_str(), &value) != 0) {
        reportScriptError("Error in item expression: %s", reference.c_str());
        return nullptr;
    }
    std::string shown = scriptValueText(value);
    Item* item = nullptr;
    bool dataSheetItem = false;
    // A '*' list is a category of the destination's data sheet. It has no list box rows to count,
    // so numbers are refused here, and the item is found by reference or by name.
    if (!listName.empty() && listName[0] == '*') {
        std::string name = trimmedText(listName.substr(1));
        Category* category = findSheetCategory(destination, name.c_str());
        if (!category) {
            reportScriptError("Can't find data sheet list %s.", name.c_str());
            return nullptr;
        }
        if (value.type == EXPR_ITEM) {
            item = findItemInTree(category->items, value.item);
            if (!item) {
                reportScriptError("Found no item with the identifier %s in list %s", shown.c_str(), name.c_str());
                return nullptr;
            }
        } else if (value.type == EXPR_STRING) {
            item = findItem(category->items, shown.c_str(), 1);
            if (!item) {
                reportScriptError("Found no item %s in list %s", shown.c_str(), name.c_str());
                return nullptr;
            }
        } else {
            reportScriptError("Item reference must resolve to string when referencing data sheet list %s",
                              name.c_str());
            return nullptr;
        }
        dataSheetItem = true;
    } else {
        DlgItem* field = nullptr;
        SheetList* list = findScriptList(destination, listName.c_str(), &field);
        if (!list) {
            reportScriptError("Can't find list window %s", listName.c_str());
            return nullptr;
        }
        // A real is cut toward zero and then treated as an integer: 2.9 means row 2, and -3.7
        // means auto ID 3.
        if (value.type == EXPR_REAL)
            value = makeIntegerValue((int)value.real);
        if (value.type == EXPR_ITEM) {
            item = findItemInTree(list->items, value.item);
            if (!item) {
                reportScriptError("Found no item %s in list %s", shown.c_str(), list->name);
                return nullptr;
            }
        } else if (value.type == EXPR_STRING) {
            item = findItem(list->items, shown.c_str(), 1);
            if (!item)
                item = findSublistInChain(list->items, shown.c_str());
            if (!item) {
                reportScriptError("Found no item %s in list %s", shown.c_str(), list->name);
                return nullptr;
            }
        } else if (value.type != EXPR_INTEGER) {
            reportScriptError("Name of item must evaluate to a string or index.");
            return nullptr;
        } else if (value.integer < 0) {
            // A negative number names an auto ID, not a row: -42 looks for the item with ID 42 in
            // the whole tree, and the list need not be open.
            item = findItemByAutoIdInTree(list->items, -value.integer);
            if (!item) {
                reportScriptError("List %s has no item with auto ID %d.", list->name, -value.integer);
                return nullptr;
            }
        } else {
            HWND listBox = scriptListBox(list, field);
            if (!listBox) {
                reportScriptError("List %s is not open and list index specified for item.", list->name);
                return nullptr;
            }
            LRESULT rows = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
            // Rows count from 1 in scripts and from 0 in the list box, so 3 asks for row 2. Zero
            // and numbers past the last row become LB_ERR without asking, and a row without item
            // data is refused as well.
            LRESULT data = value.integer >= 1 && value.integer <= rows
                               ? SendMessageA(listBox, LB_GETITEMDATA, value.integer - 1, 0)
                               : LB_ERR;
            if (data == LB_ERR || !data) {
                reportScriptError("List %s has no item %d.", list->name, value.integer);
                return nullptr;
            }
            item = reinterpret_cast<Item*>(data);
        }
    }

    const char* after;
    {
        // The state must be saved before the assignments below, or the block's own item would be
        // put back instead of the outer one. The inner braces put it back before the position is
        // returned.
        SavedItemState saved(source, false);
        saved.keepItemsAddedInside(item);
        scriptPosition.item = item;
        setLookupItem(item, nullptr);
        setItemContexts(source, item);
        scriptRun.lastItemAdded = item;
        // Set both ways, so a list item's block inside a data sheet item's block is not read-only,
        // and the outer value returns after it.
        scriptRun.currentItemReadOnly = dataSheetItem;
        after = runBlock(table, source, destination, pos, buffer, capacity, CMD_ENDITEM,
                         "Missing enditem (item started on line %d)", itemLine);
    }
    return after;
}

const char* executeContext(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    int contextLine = lastTokenPosition.line;
    char word[kSourceCapacity];
    pos = readParenExpression(pos, word, sizeof word);
    if (!pos || !expandScriptText(table, source, destination, word, sizeof word))
        return nullptr;
    std::string which = trimmedText(word);
    Sheet* sheet = nullptr;
    if (lstrcmpiA(which.c_str(), "source") == 0 || lstrcmpiA(which.c_str(), "src") == 0)
        sheet = source;
    else if (lstrcmpiA(which.c_str(), "destination") == 0 || lstrcmpiA(which.c_str(), "dest") == 0)
        sheet = destination;
    else {
        reportScriptError("context() requires source or destination indicator");
        return nullptr;
    }
    // Just the symbol table changes for the block; source and destination are passed on as they
    // were. Since the table is an argument and not shared state, there is nothing to put back. A
    // sheet without its own table leaves the caller's in use.
    SymbolTable* sheetTable = sheet && sheet->symbols ? sheet->symbols : table;
    return runBlock(sheetTable, source, destination, pos, buffer, capacity, CMD_ENDCONTEXT,
                    "Missing endcontext (context started on line %d)", contextLine);
}

const char* executeInclude(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                           int capacity)
{
    char written[kIncludeCapacity];
    pos = scanToTerminator(pos, written, sizeof written, ";");
    if (!pos || !expandScriptText(table, source, destination, written, sizeof written))
        return nullptr;
    std::string name = trimmedText(written);
    std::string path;
    findOnSearchPath(destination ? destination->gameSystem : nullptr, name.c_str(), path);
    std::string text;
    if (!readWholeFile(path.c_str(), name.c_str(), text))
        return nullptr;

    const char* savedFile = scriptPosition.file;
    int savedLine = scriptPosition.line;
    std::string fileName;
    makeSourceRelativePath(path.c_str(), fileName);
    // The position now points into local strings, so the saved file name must be back before they
    // go out of scope.
    scriptPosition.file = fileName.c_str();
    scriptPosition.line = 1;
    setDebugSource(scriptPosition.file, text.c_str());
    int pushed = pushDebugFrame("<include>", scriptPosition.file, 1, table, nullptr, source, destination);
    bool ok = runWholeText(table, source, destination, text.c_str(), buffer, capacity);
    if (pushed)
        popDebugFrame(nullptr);
    // The frame is popped first, whichever way the text ended. After an exec, file and line
    // already describe the new script, and putting the old ones back would give its statements the
    // wrong place.
    if (scriptRun.execPending)
        return nullptr;   // the run goes on in the script exec loaded, under its name
    scriptPosition.file = savedFile;
    scriptPosition.line = savedLine;
    return ok ? pos : nullptr;
}

const char* executeExec(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                        int capacity)
{
    char written[kExecCapacity];
    pos = scanToTerminator(pos, written, sizeof written, ";");
    if (!pos || !expandScriptText(table, source, destination, written, sizeof written))
        return nullptr;
    std::string name = trimmedText(written);
    char path[MAX_PATH];
    findOnSearchPathBuf(destination ? destination->gameSystem : nullptr, name.c_str(), path, sizeof path);
    HGLOBAL block = nullptr;
    FileInfo info;
    // The whole position is kept, since reading the header counts lines from 1 in the new file.
    // Each refusal below puts it back, so the run's place is again that of the exec statement.
    ScriptPosition saved = scriptPosition;
    scriptPosition.line = 1;
    const char* start = readScriptHeader(path, &block, buffer, capacity, &info, nullptr);
    if (!start) {
        // A failed header read can still have loaded the text, and then the block is released
        // here.
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        scriptPosition = saved;
        return nullptr;
    }
    const char* sourceSystem = source ? source->gameSystemName : "";
    const char* destinationSystem = destination ? destination->gameSystemName : "";
    if (lstrcmpiA(info.gameSystem, sourceSystem) != 0 || lstrcmpiA(info.secondGameSystem, destinationSystem) != 0) {
        GlobalUnlock(block);
        GlobalFree(block);
        scriptPosition = saved;
        reportScriptError("You have attempted to exec a %s script on a %s character sheet.", info.gameSystem,
                          sourceSystem);
        return nullptr;
    }
    if (scriptRun.scriptText) {
        // This is done before the running text is replaced: if the vector cannot grow, the new
        // block is released and the old script is still in place.
        try {
            retiredTexts.push_back(scriptRun.scriptText);
        } catch (...) {
            GlobalUnlock(block);
            GlobalFree(block);
            scriptPosition = saved;
            showOutOfMemory();
            scriptRun.scriptQuiet = true;
            return nullptr;
        }
    }
    // From here scriptRun owns the block, and the header's end, not the start of the file, is
    // where the run goes on.
    scriptRun.scriptText = block;
    enterCachedText(start, start + strlen(start));
    // The name lives outside this call because scriptPosition.file keeps pointing at it. An exec
    // from an exec'd script rewrites the same string, so the pointer is taken anew right after.
    makeSourceRelativePath(path, execFileName);
    scriptPosition.file = execFileName.c_str();
    scriptPosition.text = start;
    setDebugSource(scriptPosition.file, start);
    // The flag must be set before the null return, since it is what lets include and runitemscript
    // leave the new position alone while the old blocks unwind.
    scriptRun.execPending = true;
    return nullptr;
}

const char* executeRunItemScript(SymbolTable* table, Sheet* source, Sheet* destination, const char* pos, char* buffer,
                                 int capacity)
{
    Item* item = scriptRun.lastItemAdded;
    if (!item) {
        reportScriptError("No last item to run item script.");
        return nullptr;
    }
    // An item without a script is no error; the statement then does nothing, even for a read-only
    // item.
    if (!item->script || !*item->script)
        return pos;
    if (refuseReadOnlyItem())
        return nullptr;
    // The script runs from a copy, so it may change or remove the item it belongs to without
    // losing the text under its own position.
    std::string text = item->script;
    const char* savedFile = scriptPosition.file;
    int savedLine = scriptPosition.line;
    std::string fileName = std::string("Dialog Item script: ") + nameOf(item);
    scriptPosition.file = fileName.c_str();
    scriptPosition.line = 1;
    setDebugSource(scriptPosition.file, text.c_str());
    int pushed = pushDebugFrame("<run item script>", scriptPosition.file, 1, table, nullptr, source, destination);
    bool ok = runWholeText(table, source, destination, text.c_str(), buffer, capacity);
    if (pushed)
        popDebugFrame(nullptr);
    if (scriptRun.execPending)
        return nullptr;
    scriptPosition.file = savedFile;
    scriptPosition.line = savedLine;
    return ok ? pos : nullptr;
}
