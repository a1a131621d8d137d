/*
 * Reads data sheets into a game system, takes them out again and writes them. readDataSheet checks
 * the form and header, then either lets readDataSheetBody work through the keywords or reads a
 * character sheet and turns its lists into categories. Each accepted file gets an id that marks
 * what it adds; unloadDataSheetData removes by that id, and a ReadTracker remembers the things
 * without one, so that a failed read can be taken back. The macro input, active preprocessor,
 * tracker and pending line feed are shared by all reads, so readDataSheet puts them aside on entry
 * and restores them on exit, which lets reads nest.
 */
#include "model/datasheetfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "lang/exprerror.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/datafileentry.h"
#include "model/dynoptions.h"
#include "model/hooks.h"
#include "model/itemcopy.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "model/keywords.h"
#include "model/ownedtext.h"
#include "model/tokenfile.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/picture.h"
#include "services/settings.h"
#include "services/strutil.h"

// One input serves nested reads too: readDataSheet saves the outer read's state in a
// MacroInputKeeper and puts it back at the end.
MacroInput dataSheetMacroInput;
// Starts at 1 because 0 stands for no data sheet. readDataSheet only counts it up, so the id of a
// failed read is not given out again.
int nextDataSheetId = 1;
int copyrightDelay = 1500;
// Is 1 inside an outermost read; only there may waiting messages be dispatched between blocks.
int dataSheetReadDepth = 0;

namespace {

const char* const dataSheetHeader = "Data Sheet file v. 1";
const char* const macroDataSheetHeader = "Macro Data Sheet file v. 1";
constexpr int fileVersion = 273;
constexpr int defaultCopyrightDelay = 1500;

// The preprocessor as the token layer sees it while a text data sheet is read. Lines are
// counted by the line feeds the file delivers, so files with either line end number
// their lines alike.
class DataSheetPreprocessor : public TokenPreprocessor {
public:
    // The token layer looks at the macro input's own flag through this pointer, so the two cannot
    // differ.
    DataSheetPreprocessor() { ready = &dataSheetMacroInput.ready; }
    int readChar() override { return readMacroChar(&dataSheetMacroInput); }
    // Empty on purpose: readSourceByte and takeSourceBytes count the lines, and counting here too
    // would number each line twice.
    void countLine() override {}
    int lineNumber() const override { return dataSheetMacroInput.line; }
};
DataSheetPreprocessor preprocessor;

// A line counts once the character after its line feed is asked for, so that a token
// ended by the line feed is reported on its own line.
bool lineFeedPending = false;

int readSourceByte(void* context)
{
    if (lineFeedPending) {
        dataSheetMacroInput.line++;
        lineFeedPending = false;
    }
    int c = readSheetByte(static_cast<Sheet*>(context));
    if (c == '\n')
        lineFeedPending = true;
    // Every negative result is turned into the one end mark, -1.
    return c < 0 ? -1 : c;
}

// The buffered bytes, so that plain text is not read a byte at a time. A line waiting to
// be counted is counted by readSourceByte.
int peekSourceBytes(void* context, const unsigned char** bytes)
{
    return lineFeedPending ? 0 : peekSheetBytes(static_cast<Sheet*>(context), bytes);
}

void takeSourceBytes(void* context, int count)
{
    if (count <= 0)
        return;
    Sheet* sheet = static_cast<Sheet*>(context);
    const unsigned char* bytes;
    // The bytes are looked at again before takeSheetBytes moves past them, as this call is given
    // their number but not their address.
    peekSheetBytes(sheet, &bytes);
    // Each line feed but a last one is followed by a byte taken with it.
    for (int i = 0; i < count - 1; i++)
        if (bytes[i] == '\n')
            dataSheetMacroInput.line++;
    // With "a", line feed, "b", line feed the loop counts one line and the last line feed is left
    // pending. Overwriting the flag loses nothing, since peekSourceBytes offers no bytes while a
    // line feed is pending.
    lineFeedPending = bytes[count - 1] == '\n';
    takeSheetBytes(sheet, count);
}

// What the read in progress made that carries no data-sheet id, so that a failure can
// take it away again.
struct ReadTracker {
    // Tells the failed read's empty sublists from those of other data sheets.
    int dataSheetId = 0;
    // A file may name more than one game system, so a cleanup has to visit each of them.
    std::vector<GameSystem*> systems;                               // every game system the data sheet named
    std::vector<Category*> categories;                              // categories it created
    std::vector<OptionDef*> folders;                                // option folders it created
    // Kept by name, so that removeUntagged looks each set up again and copes with one that is
    // already gone.
    std::vector<std::pair<DynamicOptionSets*, std::string>> sets;   // sets it created
    std::vector<std::pair<GameSystem*, StringDef*>> stringDefs;     // string definitions it added
    // Only these chains can have lost their order, so readDataSheet sorts no others after a data
    // sheet in its own format.
    std::vector<Category*> touched;                                 // categories its cat blocks read into
};
// Null while no read is running; the block readers test it before they record anything.
ReadTracker* tracker = nullptr;

// A string token into a std::string; 0 or the token layer's code.
int readString(Sheet* sheet, std::string& out)
{
    char* text = nullptr;
    int r = readSheetText(sheet, &text);
    // On failure the caller's string keeps its old contents. The token's buffer belongs to this
    // function and is freed on both paths.
    if (!r)
        out = text;
    free(text);
    return r;
}

void readError(const Sheet* sheet) { showMessage("Read error on data sheet %s", sheet->name); }

Category* newCategory(GameSystem* gs, const char* name)
{
    // The zeroed record starts with no items, no keyword index and no item data; those parts are
    // made when first needed.
    auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    if (!category) {
        showOutOfMemory();
        return nullptr;
    }
    copyBounded(category->name, name, sizeof category->name);
    appendListNode(&gs->categories, category);
    return category;
}

// The category of that name in the game system, or a new one appended.
Category* findOrAddCategory(GameSystem* gs, const char* name)
{
    Category* category = findCategory(gs, name, 1);
    if (category)
        return category;
    category = newCategory(gs, name);
    // Only a category made here is recorded. One that was found belongs to earlier data sheets too
    // and must survive a failed read.
    if (category && tracker)
        tracker->categories.push_back(category);
    return category;
}

// Files the item's plain items of the data sheet (all of them when the id is 0): a
// sublist that joined one of its name holds the items earlier data sheets filed.
void addItemsOf(KeywordIndex* index, Item* item, int dataSheetId, unsigned edits)
{
    // Sublists themselves are not filed; the walk goes down to the plain items at any depth.
    if (item->kind != ITEM_SUBLIST) {
        if (!dataSheetId || item->dataSheetId == dataSheetId)
            index->addItem(item, edits);
        return;
    }
    for (Item* child = item->firstChild; child; child = child->next)
        addItemsOf(index, child, dataSheetId, edits);
}

bool indexItem(Category* category, Item* item, int dataSheetId = 0)
{
    // The index comes into being with the category's first filed item. Running out of memory is
    // turned into a result here, so no exception passes through the readers.
    try {
        if (!category->keywordIndex)
            category->keywordIndex = new KeywordIndex();
        addItemsOf(category->keywordIndex, item, dataSheetId, category->chainEdits);
        return true;
    } catch (const std::bad_alloc&) {
        showInternalError("Fileio", 2540);
        return false;
    }
}

// The `cat` block after its keyword.
bool readCategoryBlock(Sheet* sheet, GameSystem* gs, int dataSheetId, int loadMode)
{
    char buffer[260] = "";
    if (int r = readSheetWord(sheet, buffer, sizeof buffer)) {
        // Here and in the other readers -8 is passed on without another message, because the
        // failure has been reported already.
        if (r != -8)
            readError(sheet);
        return false;
    }
    Category* category = findOrAddCategory(gs, buffer);
    if (!category)
        return false;
    // The same category may have several blocks in one file but is to be sorted once.
    if (tracker && std::find(tracker->touched.begin(), tracker->touched.end(), category) == tracker->touched.end())
        tracker->touched.push_back(category);
    // Holding on to the chain's end lets plain items be appended without walking a long chain for
    // each of them.
    Item** tail = categoryChainEnd(category);
    buffer[0] = 0;
    // The loop works one keyword ahead: readItem takes the keyword in kw and leaves the one after
    // the item there. A branch that does not call it must read the next keyword itself.
    int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    for (;;) {
        if (kw == KW_end)
            return true;
        if (kw == -8)
            return false;
        if (kw == -1) {
            showMessage("%s", "End missing");
            return false;
        }
        if (kw == KW_sort || kw == KW_colwidth) {
            short n = 0;
            int r = readSheetShort(sheet, &n);
            // The column widths are read and dropped, just to get past them: a count of 3 is
            // followed by three numbers. A failed count keeps the loop from starting.
            if (kw == KW_sort)
                category->sort = n;
            else
                for (int i = 0; !r && i < n; i++) {
                    short width;
                    r = readSheetShort(sheet, &width);
                }
            if (r) {
                if (r != -8)
                    readError(sheet);
                return false;
            }
            buffer[0] = 0;
            kw = readSheetKeyword(sheet, buffer, sizeof buffer);
            continue;
        }
        // A sublist may join one of its name, which is looked for in the whole chain;
        // anything else goes straight to the end (positions are set by the sort that
        // ends the read).
        Item** chain = kw == KW_item ? tail : &category->items;
        Item* last = nullptr;
        if (!readItem(sheet, &kw, buffer, sizeof buffer, nullptr, nullptr, 0, category, chain, loadMode, dataSheetId,
                      &last))
            return false;
        // Moves past whatever readItem appended. When a sublist joined an existing one nothing was
        // added and the end stays where it is.
        while (*tail)
            tail = &(*tail)->next;
        // The id goes along because a joined sublist also holds items that an earlier data sheet
        // has filed; without it they would be filed twice.
        if (loadMode && last && !indexItem(category, last, dataSheetId))
            return false;
    }
}

OptionDef* findFolder(OptionDef* head, const char* name)
{
    // Searches this level only, so folders of one name may exist under different parents. A folder
    // without a name counts as having an empty one.
    for (OptionDef* d = head; d; d = d->next)
        if (isOptionFolder(d) && lstrcmpiA(d->folderName ? d->folderName : "", name) == 0)
            return d;
    return nullptr;
}

// Deletes the folders of the chain that the failed read made and that are empty now.
void removeEmptyFolders(OptionDef** head, const std::vector<OptionDef*>& made)
{
    // The children are handled first, so a folder that held nothing but another empty new folder
    // becomes empty and goes too. Folders that were there before the read stay even when empty.
    for (OptionDef** link = head; *link;) {
        OptionDef* d = *link;
        if (isOptionFolder(d))
            removeEmptyFolders(&d->children, made);
        if (isOptionFolder(d) && !d->children && std::find(made.begin(), made.end(), d) != made.end()) {
            *link = d->next;
            // The folder is cut off from its neighbours before it is freed, as those remain in
            // use.
            d->next = nullptr;
            freeOptionDef(d);
        } else {
            link = &d->next;
        }
    }
}

// Deletes the empty sublists of the chain that the failed data sheet made (an unload
// keeps sublists, which other data sheets may share).
void removeEmptySublists(Item** chain, int dataSheetId, KeywordIndex* index)
{
    // Works from the inside out like removeEmptyFolders, but knows its own sublists by the data
    // sheet's id instead of by a list.
    for (Item** link = chain; *link;) {
        Item* item = *link;
        if (item->kind == ITEM_SUBLIST) {
            removeEmptySublists(&item->firstChild, dataSheetId, index);
            if (!item->firstChild && item->dataSheetId == dataSheetId) {
                *link = item->next;
                item->next = nullptr;
                freeItem(item, 1);
                continue;
            }
        }
        link = &item->next;
    }
}

// Takes away what a failed read made that carries no data-sheet id.
void removeUntagged(const ReadTracker& t)
{
    // Must run after unloadDataSheetData: sets, folders, sublists and categories are deleted only
    // when empty, and they become empty once the items, options and values with the id are gone.
    for (auto& s : t.stringDefs) {
        for (StringDef** link = &s.first->stringDefs; *link; link = &(*link)->next)
            if (*link == s.second) {
                *link = s.second->next;
                free(s.second);
                break;
            }
    }
    for (auto& s : t.sets) {
        // A set that has values left is kept.
        DynamicOptionSet* set = s.first->findSet(s.second.c_str());
        if (set && set->count() == 0)
            s.first->deleteSet(s.second.c_str());
    }
    for (GameSystem* gs : t.systems) {
        removeEmptyFolders(&gs->optionDefs, t.folders);
        for (Category* c = gs->categories; c; c = c->next) {
            dropSortKeyCache(c);   // sublists are freed below without a sort
            removeEmptySublists(&c->items, t.dataSheetId, c->keywordIndex);
            if (c->keywordIndex)
                c->keywordIndex->removeEmptyKeywords();
        }
        // A second pass, since the first one empties the chains this test looks at. A category
        // goes only if this read made it and neither items nor tables are left in it.
        for (Category** link = &gs->categories; *link;) {
            Category* c = *link;
            bool made = std::find(t.categories.begin(), t.categories.end(), c) != t.categories.end();
            if (made && !c->items && (!c->itemData || c->itemData->tableCount() == 0)) {
                *link = c->next;
                delete c->keywordIndex;
                freeSortKeyCache(c->sortKeys);
                delete c->itemData;
                free(c);
            } else {
                link = &c->next;
            }
        }
    }
}

// Copies of the character sheet's list items into the category chain, merging sublists
// of one name (neither marked addwholelist).
bool mergeListItems(Category* category, Item* source, Item** chain, Item* parent, int dataSheetId)
{
    // Works through one level of the source. If the category already has a sublist "Swords", the
    // source's "Swords" is not copied; its children are merged into the existing one by the
    // recursive call, with that sublist as their parent.
    for (const Item* item = source; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST && !(item->flags2 & ITEM2_ADDWHOLELIST)) {
            Item* existing = nullptr;
            for (Item* d = *chain; d; d = d->next)
                if (d->kind == ITEM_SUBLIST && !(d->flags2 & ITEM2_ADDWHOLELIST) &&
                    lstrcmpiA(d->name ? d->name : "", item->name ? item->name : "") == 0) {
                    existing = d;
                    break;
                }
            if (existing) {
                if (!mergeListItems(category, item->firstChild, &existing->firstChild, existing, dataSheetId))
                    return false;
                continue;
            }
        }
        // A sublist without a counterpart is copied whole with its contents, so no recursion is
        // needed for it.
        Item* copy = item->kind == ITEM_SUBLIST ? copySublist(item, 1) : copyItem(item, item->name, item->level);
        if (!copy)
            return false;
        if (copy->kind == ITEM_SUBLIST) {
            for (Item* child = copy->firstChild; child; child = child->next)
                child->sheet = nullptr;
        } else {
            // readCharsheetAsDataSheet frees the character sheet after the merge, so the copy must
            // not go on pointing at it or at its variables.
            copy->sheet = nullptr;
            copy->levelVariable = nullptr;
            copy->costVariable = nullptr;
        }
        // The copy starts outside any chain and without its place in the source list;
        // appendListNode then links it at the end of the target chain.
        copy->next = nullptr;
        copy->parent = parent;
        copy->flags1 &= ~ITEM_OPEN;
        copy->autoId = 0;
        copy->autoParent = 0;
        copy->list = nullptr;
        copy->dataSheetId = dataSheetId;
        appendListNode(chain, copy);
        // No id is given, so every plain item in the copy is filed, which is right for something
        // entirely new to the category.
        if (!indexItem(category, copy))
            return false;
    }
    return true;
}

bool convertList(Sheet* sheet, SheetList* list, int dataSheetId)
{
    Category* category = findCategory(sheet->gameSystem, list->categoryName, 1);
    if (!category)
        category = newCategory(sheet->gameSystem, list->categoryName);
    if (!category)
        return false;
    return mergeListItems(category, list->items, &category->items, nullptr, dataSheetId);
}

// Deletes the variables of the defines from the table (a failed read's defines that were
// still in its own chain).
void undefineAll(SymbolTable* table, DefineValue* first)
{
    // The chain can only be walked forwards, so it is gathered first and undone from the end: a
    // later define may use an earlier one.
    std::vector<DefineValue*> defines;
    for (DefineValue* d = first; d; d = d->next)
        defines.push_back(d);
    for (auto it = defines.rbegin(); it != defines.rend(); ++it)
        if ((*it)->variable && table) {
            // The pointer is cleared at once because the record lives on in the sheet's chain
            // after its variable is gone.
            deleteVariable(table, (*it)->variable);
            (*it)->variable = nullptr;
        }
}

// The level of a data sheet read successfully against its game system's.
void checkLevels(Sheet* sheet, GameSystem* gs)
{
    // -1 means that no level is set yet. The first data sheet sets it, and later ones are compared
    // with it without changing it: after a first sheet of level 5, one of level 7 brings the
    // message and the game system stays at 5.
    if (gs->level == -1) {
        gs->level = sheet->level;
        return;
    }
    if (!levelWarningsOn || sheet->level == gs->level)
        return;
    showMessageBox(appState.frameWindow, "Level Mismatch", MB_OK | MB_ICONINFORMATION,
                   sheet->level > gs->level
                       ? "The level of %s (%d) is greater than the level of the data sheets already loaded "
                         "(%d).\r\n\r\nItems may not be compatible with the character sheets."
                       : "The level of %s (%d) is less than the level of the data sheets already loaded "
                         "(%d).\r\n\r\nItems may not be compatible with the character sheets.",
                   sheet->name, sheet->level, gs->level);
}

// Whether "CopyrightDelay" is stored, and its value.
bool storedCopyrightDelay(long* value)
{
    // LONG_MIN serves as the default so that a missing setting can be told from a stored 0, which
    // is a valid wish for no delay.
    long v = readWatchedSettingInt(setting::copyrightDelay.section, setting::copyrightDelay.name, LONG_MIN);
    if (v == LONG_MIN)
        return false;
    *value = v;
    return true;
}

// The state of one read that the end of readDataSheet cleans up.
struct ReadState {
    Sheet* sheet;
    // The chain in which the game system is looked up: the program-wide one or a private one. The
    // cleanup after a failure depends on which it is.
    GameSystem** list;
    int loadMode;
    // Not null: readDataSheet points it at a dummy when the caller wants no level.
    int* level;
    // Stays 0 until the header has been accepted; the cleanup uses that to tell whether there is
    // anything to take back.
    int id = 0;
    bool isCharsheet = false;
    bool outermost = false;
    bool dialogShown = false;
    bool settingStored = false;
    long settingDelay = 0;
    HWND dialog = nullptr;
    DWORD startTick = 0;
    PictureData logo{};
    ReadTracker tracker;
};

void showDialog(ReadState& st)
{
    // The window is filled while hidden and shown once, by the first content block or, for a file
    // without one, at the end of the read.
    if (st.dialog && !st.dialogShown) {
        modelHooks.showReadProgress(st.dialog);
        st.dialogShown = true;
    }
}

bool needGameSystem(ReadState& st)
{
    if (st.sheet->gameSystem)
        return true;
    showMessage("Game system not specified for data sheet file %s", st.sheet->name);
    return false;
}

bool readGameSystemKeyword(ReadState& st)
{
    Sheet* sheet = st.sheet;
    char name[24] = "";
    if (int r = readSheetWord(sheet, name, sizeof name)) {
        if (r != -8)
            readError(sheet);
        return false;
    }
    registerGameSystemName(name);
    // The lookup uses the list this read was given, so a private game system stays apart from the
    // program's.
    GameSystem* gs = findGameSystem(name, st.list);
    if (!gs)
        return false;
    if (std::find(st.tracker.systems.begin(), st.tracker.systems.end(), gs) == st.tracker.systems.end())
        st.tracker.systems.push_back(gs);
    copyBounded(sheet->gameSystemName, name, sizeof sheet->gameSystemName);
    // A stored setting wins over the rest. Otherwise the first data sheet of a game system gets
    // 1500 ms and later ones 0, with the flag on the game system remembering that the notice has
    // had its turn.
    if (st.settingStored)
        copyrightDelay = (int)st.settingDelay;
    else if (gs->flags & GAMESYSTEM_COPYRIGHT_SHOWN)
        copyrightDelay = 0;
    else {
        gs->flags |= GAMESYSTEM_COPYRIGHT_SHOWN;
        copyrightDelay = defaultCopyrightDelay;
    }
    sheet->gameSystem = gs;
    // Only text files pass through the macro input, so only there does it need to know the game
    // system.
    if (!isBinarySheet(sheet))
        dataSheetMacroInput.gameSystem = gs;
    return true;
}

// The top-level keywords of a data sheet up to `end`.
bool readDataSheetBody(ReadState& st)
{
    Sheet* sheet = st.sheet;
    char buffer[260];
    for (;;) {
        // Emptied each time so that a message about the next token cannot show text left from the
        // one before.
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == KW_end)
            return true;
        if (kw == -8)
            return false;
        if (kw == -1) {
            showMessage("%s", "End missing");
            return false;
        }
        // Cases that read plain values leave their result in r for the common test below the
        // switch; cases with a message of their own return directly.
        int r = 0;
        short n = 0;
        switch (kw) {
        case KW_gamesystem:
            if (!readGameSystemKeyword(st))
                return false;
            break;
        case KW_level:
            // stored in 16 bits and never negative: 65535 must come back as 65535
            if (!(r = readSheetShort(sheet, &n)))
                sheet->level = *st.level = (unsigned short)n;
            break;
        case KW_version:
            // Version 273 and older files are read and 274 is refused. A file without this keyword
            // is not checked.
            if (!(r = readSheetShort(sheet, &n)) && n > fileVersion) {
                showMessage("This datasheet (version %d) cannot be read by this version of the application (%d)", n,
                            fileVersion);
                return false;
            }
            break;
        case KW_title:
            if (!(r = readSheetText(sheet, &sheet->title)) && st.dialog)
                modelHooks.setReadProgressText(st.dialog, IDC_DATASHEET_TITLE, sheet->title);
            break;
        case KW_copyright:
            // A visible window redraws the text at once; a hidden one when shown.
            if (!(r = readSheetText(sheet, &sheet->copyright)) && st.dialog) {
                modelHooks.setReadProgressText(st.dialog, IDC_DATASHEET_COPYRIGHT, sheet->copyright);
                if (st.dialogShown)
                    UpdateWindow(GetDlgItem(st.dialog, IDC_DATASHEET_COPYRIGHT));
            }
            break;
        case KW_help: r = readSheetWord(sheet, sheet->help, sizeof sheet->help); break;
        case KW_logo:
            if (!(r = readSheetWord(sheet, sheet->logo, sizeof sheet->logo)) && st.dialog)
                modelHooks.showReadProgressLogo(st.dialog, sheet->gameSystem, sheet->logo, &st.logo,
                                                !isEmptyText(sheet->title), !isEmptyText(sheet->copyright));
            break;
        // Replaces the delay chosen at the `gamesystem` keyword. It has to come after that
        // keyword, which would set the delay anew.
        case KW_cdelay:
            if (!(r = readSheetShort(sheet, &n)))
                copyrightDelay = n;
            break;
        case KW_realsize:
        case KW_intsize:
            if (!(r = readSheetShort(sheet, &n))) {
                // Only the low four bits count: 8 stays 8, and 18 would become 2.
                if (kw == KW_realsize)
                    setSheetRealSize(sheet, n & 0xF);
                else
                    setSheetIntSize(sheet, n & 0xF);
            }
            break;
        case KW_textline: break;
        case KW_uc: {
            // The text has no use here but must be read, or it would be taken for the next
            // keyword.
            char* dropped = nullptr;
            r = readSheetText(sheet, &dropped);
            free(dropped);
            break;
        }
        case KW_windname: r = readSheetWord(sheet, buffer, sizeof buffer); break;
        case KW_pageinfo:
            r = readPageInfo(sheet);
            if (r == -7) {
                showOutOfMemory();
                return false;
            }
            break;
        case KW_datafile:
            for (;;) {
                buffer[0] = 0;
                int k = readSheetKeyword(sheet, buffer, sizeof buffer);
                if (k == KW_end)
                    break;
                if (k == -8)
                    return false;
                if (k == -1) {
                    showMessage("%s", "End missing");
                    return false;
                }
                // A file name that happens to equal a keyword arrives as its number, and
                // sheetTokenText turns it back into text. The names are only recorded; nothing is
                // loaded here.
                if (!recordDataFileName(sheet, sheetTokenText(k, buffer))) {
                    showOutOfMemory();
                    return false;
                }
            }
            break;
        case KW_define:
            if (!needGameSystem(st))
                return false;
            // The defines go into the game system's table straight away, so the blocks that follow
            // can already use them.
            if (!readDataSheetDefines(sheet, sheet->gameSystem->symbols, st.id, 1)) {
                readError(sheet);
                return false;
            }
            break;
        case KW_cat:
        case KW_options:
        case KW_strings:
        case KW_dynopt: {
            // These blocks store into the game system, so the `gamesystem` keyword must come
            // before them.
            if (!needGameSystem(st))
                return false;
            showDialog(st);
            bool ok = kw == KW_cat       ? readCategoryBlock(sheet, sheet->gameSystem, st.id, st.loadMode)
                      : kw == KW_options ? readOptionDefs(sheet, &sheet->gameSystem->optionDefs, 0, st.id) != 0
                      : kw == KW_strings ? readStringDefs(sheet) != 0
                                         : readDynamicOptions(sheet, &sheet->gameSystem->dynamicOptions, st.id) != 0;
            if (!ok) {
                readError(sheet);
                return false;
            }
            break;
        }
        default:
            showMessage("Improper data sheet format: %s (line %d, token: %s)", sheet->name, sheetLineNumber(sheet),
                        sheetTokenText(kw, buffer));
            return false;
        }
        if (r) {
            if (r != -8)
                readError(sheet);
            return false;
        }
        // Keeps the windows alive between blocks. A nested read leaves the messages to the
        // outermost one.
        if (st.outermost)
            dispatchWaitingMessages();
    }
}

// A character sheet read as a data sheet.
bool readCharsheetAsDataSheet(ReadState& st)
{
    Sheet* sheet = st.sheet;
    // The character sheet is read into a sheet record of its own, since its contents are needed
    // only until they are converted. It borrows the open file of the data sheet.
    auto* copy = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    copy->io.handle = sheet->io.handle;
    copy->io.fileObject = sheet->io.fileObject;
    copy->kind = FILE_CHARSHEET;
    memcpy(copy->name, sheet->name, sizeof copy->name);
    memcpy(copy->path, sheet->path, sizeof copy->path);
    // Reading the header has used up part of the file, while readCharsheet expects to start at the
    // beginning. A file object has no real handle that could be moved this way.
    if (sheet->io.handle != sheetFileObjectHandle)
        SetFilePointer(sheet->io.handle, 0, nullptr, FILE_BEGIN);
    // A character sheet is not run through the macros; readDataSheet restores the outer read's
    // preprocessor at its end.
    activePreprocessor = nullptr;
    // The items get this read's id, while the data sheets the character sheet names are not
    // loaded.
    bool ok = readCharsheet(copy, st.id, 0) != 0;
    if (ok) {
        // Recorded before the conversion, so that a later failure finds the game system to clean
        // up.
        if (copy->gameSystem && std::find(st.tracker.systems.begin(), st.tracker.systems.end(), copy->gameSystem) ==
                                    st.tracker.systems.end())
            st.tracker.systems.push_back(copy->gameSystem);
        if (copy->gameSystem)
            convertListsToCategories(copy, st.id);
    }
    // What the data sheet keeps has to be taken over before the copy is freed. This also happens
    // after a failure, as the cleanup looks at the game system.
    sheet->gameSystem = copy->gameSystem;
    sheet->level = *st.level = copy->level;
    memcpy(sheet->gameSystemName, copy->gameSystemName, sizeof sheet->gameSystemName);
    memcpy(sheet->help, copy->help, sizeof sheet->help);
    freeSheet(copy);
    return ok && sheet->gameSystem;
}

}   // namespace

// Waiting --------------------------------------------------------------------------------

void dispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message was taken from the queue and is posted again for the main loop. The
            // function must return then, or it would keep meeting the message it has just posted.
            PostQuitMessage((int)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

namespace {

void realPause(DWORD ms, bool untilInput)
{
    // With no handles to wait for, the call ends at the first new input or after the time is up,
    // so a key press is noticed at once.
    if (untilInput)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    else
        Sleep(ms);
}

DWORD realNow() { return GetTickCount(); }

const CopyrightClock realClock{realNow, realPause};
const CopyrightClock* copyrightClock = &realClock;

}   // namespace

// The pointer is kept, not the clock, so a clock installed here must outlive its use. Null brings
// the real one back.
void setCopyrightClock(const CopyrightClock* clock) { copyrightClock = clock ? clock : &realClock; }

bool waitForCopyright(DWORD startTick, int delayMs)
{
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // gives 512 ms.
        DWORD elapsed = copyrightClock->now() - startTick;
        // The sign is tested before the cast, which would turn a negative delay into an enormous
        // one.
        if (delayMs <= 0 || elapsed >= (DWORD)delayMs)
            return false;
        // The time spent reading counts as waiting: with a start at 1000, now 1600 and a delay of
        // 1500, 900 ms remain.
        DWORD remaining = (DWORD)delayMs - elapsed;
        // During start-up the wait leaves the message queue alone, so no key can cut it short.
        if (!appState.startupFinished) {
            copyrightClock->pause(remaining, false);
            continue;
        }
        copyrightClock->pause(remaining, true);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A key or mouse button ends the wait and is used up by it. Quit is posted again and
            // ends the wait without counting as input; other messages are handled as usual, after
            // which the outer loop works out the remaining time again.
            switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP: return true;
            case WM_QUIT: PostQuitMessage((int)msg.wParam); return false;
            default: TranslateMessage(&msg); DispatchMessageA(&msg);
            }
        }
    }
}

// Reading --------------------------------------------------------------------------------

int readDataSheet(Sheet* sheet, GameSystem** list, int* dataSheetId, int loadMode, int* level)
{
    ReadMessageScope messageScope;
    // Keep the outer read's preprocessor, flag and fallback owner aside.
    MacroInputKeeper keeper;
    saveMacroInput(&dataSheetMacroInput, &keeper);
    TokenPreprocessor* savedPreprocessor = activePreprocessor;
    SymbolTable* fallback = appState.fallbackSymbolTable;
    Sheet* savedOwner = fallback ? fallback->owner : nullptr;
    // Lookups through the fallback table must see the sheet being read. The former owner is put
    // back before this sheet can be freed.
    if (fallback)
        fallback->owner = sheet;
    ReadTracker* savedTracker = tracker;
    bool savedLineFeed = lineFeedPending;
    // A line feed pending in the outer file must not be counted in this one; its flag returns at
    // the end.
    lineFeedPending = false;
    dataSheetReadDepth++;

    int dummyLevel = 0;
    ReadState st{sheet, list, loadMode, level ? level : &dummyLevel};
    *st.level = 0;
    tracker = &st.tracker;
    bool ok = false;
    bool busy = false, captured = false;

    // Drops anything left in the sheet's buffer, so the first byte comes from the file.
    sheet->io.fill = sheet->io.position = 0;
    int magic = checkBinaryMagic(sheet, binaryMagic);
    if (magic == -1)   // shorter than the magic number: as empty as a file of blanks
        showMessageBox(appState.frameWindow, "Empty File", MB_OK | MB_ICONEXCLAMATION, "The data sheet %s is empty.",
                       sheet->name);
    if (magic == 0) {
        // checkBinaryMagic has settled the form by now. The macro input and its callbacks are set
        // up for text alone; a binary file is read with no preprocessor, so any left by an outer
        // read has to be switched off.
        if (!isBinarySheet(sheet)) {
            dataSheetMacroInput.source = readSourceByte;
            dataSheetMacroInput.sourcePeek = peekSourceBytes;
            dataSheetMacroInput.sourceTake = takeSourceBytes;
            dataSheetMacroInput.sourceContext = sheet;
            dataSheetMacroInput.line = 1;
            dataSheetMacroInput.mainPath = sheet->path;
            dataSheetMacroInput.gameSystemName = sheet->gameSystemName;
            activePreprocessor = &preprocessor;
        } else {
            activePreprocessor = nullptr;
        }
        char word[260] = "";
        int r = readSheetWord(sheet, word, sizeof word);
        bool header = false;
        if (r == -1) {
            showMessageBox(appState.frameWindow, "Empty File", MB_OK | MB_ICONEXCLAMATION,
                           "The data sheet %s is empty.", sheet->name);
        } else if (r == 0) {
            // All three headers must match exactly. The two data sheet headers lead to the same
            // reader, and only the character sheet's takes the other path.
            st.isCharsheet = strcmp(word, charsheetHeader) == 0;
            header = st.isCharsheet || strcmp(word, dataSheetHeader) == 0 || strcmp(word, macroDataSheetHeader) == 0;
            if (!header)
                showMessage("File %s is not a data sheet file.", sheet->name);
        }
        if (header) {
            st.settingStored = storedCopyrightDelay(&st.settingDelay);
            if (st.settingStored)
                copyrightDelay = (int)st.settingDelay;
            st.dialog = modelHooks.openReadProgress();
            if (st.dialog)
                modelHooks.setReadProgressText(st.dialog, IDC_DATASHEET_TITLE, sheet->name);
            // The flag makes sure that the common end below releases only a capture that was
            // really taken.
            if (appState.frameWindow) {
                SetCapture(appState.frameWindow);
                captured = true;
            }
            showBusyCursor(1);
            busy = true;
            // Taken before the contents are read, so a file that loads slowly does not hold the
            // user up for the full delay on top.
            st.startTick = copyrightClock->now();
            st.outermost = dataSheetReadDepth == 1 && appState.startupFinished;
            if (st.outermost)
                dispatchWaitingMessages();
            // The id is taken only for an accepted header, so a file of the wrong kind needs no
            // cleanup.
            st.id = nextDataSheetId++;
            st.tracker.dataSheetId = st.id;
            if (dataSheetId)
                *dataSheetId = st.id;
            ok = st.isCharsheet ? readCharsheetAsDataSheet(st) : readDataSheetBody(st);
            // A file can reach its `end` without a `gamesystem` keyword, if no block needed one.
            // There is nothing to attach it to, so it counts as failed.
            if (ok && !sheet->gameSystem) {
                showMessage("Game system not specified for data sheet file %s", sheet->name);
                ok = false;
            }
        }
    }

    if (ok) {
        GameSystem* gs = sheet->gameSystem;
        // A file without content blocks has not shown its window yet. The sort below covers every
        // category after a character sheet, because its conversion does not fill the list of
        // touched ones.
        showDialog(st);
        // Categories no block of this data sheet read into are sorted already.
        for (Category* c = gs->categories; c; c = c->next)
            if (st.isCharsheet ||
                std::find(st.tracker.touched.begin(), st.tracker.touched.end(), c) != st.tracker.touched.end())
                sortItems(&c->items, c->sort, loadMode, c);
        // After a key or click the delay becomes 0, so an outer read that ends later does not wait
        // either, unless a keyword sets the delay again.
        if (st.dialog && waitForCopyright(st.startTick, copyrightDelay))
            copyrightDelay = 0;
        checkLevels(sheet, gs);
    }

    if (fallback)
        fallback->owner = savedOwner;
    // Done for success and failure alike; the data sheet's defines live in the game system's
    // table, not in this one.
    freeSymbolTable(sheet->symbols);
    sheet->symbols = nullptr;
    // The defines in the sheet's own chain come first, since unloadDataSheetData looks only at the
    // game system's chain. Then everything with the id goes, and last the untagged things, which
    // can be empty only by then.
    if (!ok && st.id) {
        if (sheet->gameSystem)
            undefineAll(sheet->gameSystem->symbols, sheet->defines);
        for (GameSystem* gs : st.tracker.systems) {
            unloadDataSheetData(gs, st.id);
            removeLoadedDataSheet(gs, sheet->name);
        }
        removeUntagged(st.tracker);
        if (!st.isCharsheet) {
            // Game systems in the program-wide list outlive the sheet. Clearing the pointer keeps
            // freeDataSheetDocument from freeing one of them.
            if (list == &gameSystems || !sheet->gameSystem) {
                sheet->gameSystem = nullptr;
            } else {
                // A private game system goes with the document; unlink it first.
                for (GameSystem** link = list; *link; link = &(*link)->next)
                    if (*link == sheet->gameSystem) {
                        *link = sheet->gameSystem->next;
                        break;
                    }
            }
            // Frees the contents; the sheet record itself stays with the caller.
            freeDataSheetDocument(sheet);
        } else if (list == &gameSystems) {
            sheet->gameSystem = nullptr;
        }
    }
    if (captured)
        ReleaseCapture();
    if (busy)
        showBusyCursor(0);
    modelHooks.closeReadProgress(st.dialog);
    freePicture(&st.logo);
    // This read's macros must be freed before the outer read's input is put back into the same
    // variable.
    freeMacroInput(&dataSheetMacroInput);
    tracker = savedTracker;
    lineFeedPending = savedLineFeed;
    dataSheetReadDepth--;
    activePreprocessor = savedPreprocessor;
    restoreMacroInput(&dataSheetMacroInput, &keeper);
    return ok ? 1 : 0;
}

int readPageInfo(Sheet* sheet)
{
    PageInfo& page = sheet->pageInfo;
    TextProperties& text = page.text;
    char buffer[64];
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        // A missing `end` is no error here; the caller comes upon the end of the file with its
        // next keyword.
        if (kw == KW_end || kw == -1)
            return 0;
        // -6 is let through and ends in the message about an unexpected token, after which reading
        // goes on. Other negative codes go back to the caller.
        if (kw < 0 && kw != -6)
            return kw;
        short n = 0;
        long l = 0;
        // Fields stored as a plain short only choose their target in the switch and share one read
        // below; those that need a conversion leave this null.
        short* shortField = nullptr;
        switch (kw) {
        case KW_lm: shortField = &page.leftMargin; break;
        case KW_rm: shortField = &page.rightMargin; break;
        case KW_tm: shortField = &page.topMargin; break;
        case KW_bm: shortField = &page.bottomMargin; break;
        case KW_tabwidth: shortField = &page.tabWidth; break;
        case KW_columns: shortField = &text.columns; break;
        case KW_columnSpacing: shortField = &text.columnSpacing; break;
        case KW_charstyle: shortField = &text.style; break;
        case KW_pointsize: shortField = &text.fontSize; break;
        case KW_firstindent: shortField = &text.firstIndent; break;
        case KW_lineheight: shortField = &text.lineHeight; break;
        case KW_just: shortField = &text.alignment; break;
        case KW_deftab: shortField = &text.defaultTab; break;
        default: break;
        }
        int r = 0;
        if (shortField) {
            r = readSheetShort(sheet, shortField);
        } else if (kw == KW_facename) {
            r = readSheetWord(sheet, text.faceName, sizeof text.faceName);
        } else if (kw == KW_pitch || kw == KW_charset) {
            if (!(r = readSheetShort(sheet, &n)))
                (kw == KW_pitch ? text.pitchAndFamily : text.charSet) = (unsigned char)n;
        } else if (kw == KW_textcolor) {
            if (!(r = readSheetLong(sheet, &l)))
                text.textColor = (COLORREF)l;
        } else if (kw == KW_tabs) {
            if (!(r = readSheetShort(sheet, &n))) {
                // The old tabs are freed first, so a repeated `tabs` keyword replaces them. The
                // count is set only once the new array exists, which keeps pointer and count in
                // step on failure.
                free(text.tabs);
                text.tabs = nullptr;
                text.tabCount = 0;
                if (n > 0) {
                    text.tabs = static_cast<TabStop*>(calloc((size_t)n, sizeof(TabStop)));
                    if (!text.tabs)
                        return -7;
                    text.tabCount = n;
                }
                // Each tab is two numbers, so a count of 2 is followed by position, kind,
                // position, kind.
                for (int i = 0; !r && i < n; i++)
                    if (!(r = readSheetShort(sheet, &text.tabs[i].position)))
                        r = readSheetShort(sheet, &text.tabs[i].kind);
            }
        } else {
            showMessage("Unexpected token in pageInfo: %s", sheetTokenText(kw, buffer));
        }
        if (r)
            return r;
    }
}

int readOptionDefs(Sheet* sheet, OptionDef** head, int depth, int dataSheetId)
{
    char buffer[256];
    OptionDefChain chain;   // the definitions of *head in order, once one is inserted
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        // The end of the file closes a block just as `end` does.
        if (kw == KW_end || kw == -1)
            return 1;
        if (kw == -8)
            return 0;
        if (kw == KW_list || kw == KW_ulist) {
            char name[256] = "";
            if (int r = readSheetWord(sheet, name, sizeof name)) {
                if (r != -8)
                    showMessage("Bad option type: %s (line %d)", sheetTokenText(kw, buffer), sheetLineNumber(sheet));
                return 0;
            }
            // A folder of the same name is shared, so options from several data sheets gather in
            // it instead of standing in two folders alike.
            OptionDef* folder = findFolder(*head, name);
            if (!folder) {
                folder = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
                if (!folder || !(folder->folderName = strdup(name))) {
                    free(folder);
                    showOutOfMemory();
                    return 0;
                }
                // The depth goes into the flags as one byte: 0 at the top, 1 for the children of a
                // top folder and so on.
                folder->defFlags = OPTDEF_FOLDER | ((DWORD)(depth & 0xFF) << OPTDEF_DEPTH_SHIFT);
                insertOptionDefSorted(head, folder, chain);
                // Recorded before its contents are read, so that a failure inside the folder still
                // finds it.
                if (tracker)
                    tracker->folders.push_back(folder);
            }
            // The inner call reads up to the folder's own `end`, and this loop then goes on with
            // the next entry of its level.
            if (!readOptionDefs(sheet, &folder->children, depth + 1, dataSheetId))
                return 0;
        } else if (kw == KW_begin || isOptionKind(kw)) {
            auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
            if (!def) {
                showOutOfMemory();
                return 0;
            }
            def->defFlags = (DWORD)(depth & 0xFF) << OPTDEF_DEPTH_SHIFT;
            // The option is read completely before it is linked in, so a failure has only this one
            // record to free.
            if (!readOptionLeaf(sheet, kw, &def->leaf, dataSheetId)) {
                freeOptionDef(def);
                return 0;
            }
            insertOptionDefSorted(head, def, chain);
        } else {
            showMessage("Bad option type: %s (line %d)", sheetTokenText(kw, buffer), sheetLineNumber(sheet));
            return 0;
        }
    }
}

int readDynamicOptions(Sheet* sheet, DynamicOptionSets** sets, int dataSheetId)
{
    // The collection is made with the first `dynopt` block and stays with the game system.
    if (!*sets)
        *sets = new (std::nothrow) DynamicOptionSets();
    if (!*sets) {
        showOutOfMemory();
        return 0;
    }
    char buffer[64];
    std::string name, value;
    for (;;) {
        buffer[0] = 0;
        int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == KW_end || kw == -1)
            return 1;
        if (kw == -8)
            return 0;
        if (kw != KW_opt) {
            showMessage("Expected dynamic option definition on line %d", sheetLineNumber(sheet));
            return 0;
        }
        char setName[32] = "";
        if (int r = readSheetWord(sheet, setName, sizeof setName)) {
            if (r != -8)
                showMessage("Error reading dynamic option in file %s (line %d)", sheet->name, sheetLineNumber(sheet));
            return 0;
        }
        // Has to be asked before getOrCreateSet, after which a new set looks like an old one. Only
        // new sets are recorded for removal.
        bool existed = (*sets)->findSet(setName) != nullptr;
        DynamicOptionSet* set = (*sets)->getOrCreateSet(setName);
        if (!set) {
            showMessage("Error creating dynamic option %s in file %s (line %d)", setName, sheet->name,
                        sheetLineNumber(sheet));
            return 0;
        }
        if (!existed && tracker)
            tracker->sets.emplace_back(*sets, set->name());
        // Reads pairs of name and value up to the set's `end`. Unlike the outer loop it treats the
        // end of the file as an error.
        for (;;) {
            buffer[0] = 0;
            int k = readSheetKeyword(sheet, buffer, sizeof buffer);
            if (k == KW_end)
                break;
            if (k == -8)
                return 0;
            if (k != KW_value) {
                showMessage("Expecting value keyword in file %s (line %d)", sheet->name, sheetLineNumber(sheet));
                return 0;
            }
            if (int r = readString(sheet, name)) {
                if (r != -8)
                    showMessage("Can't read dynamic option name in file %s (line %d)", sheet->name,
                                sheetLineNumber(sheet));
                return 0;
            }
            if (int r = readString(sheet, value)) {
                if (r != -8)
                    showMessage("Can't read dynamic option value in file %s (line %d)", sheet->name,
                                sheetLineNumber(sheet));
                return 0;
            }
            // Each value carries the data sheet's id, because a set may hold values from several
            // data sheets.
            if (set->addValue(name.c_str(), value.c_str(), dataSheetId) < 0) {
                showOutOfMemory();
                return 0;
            }
        }
    }
}

int readStringDefs(Sheet* sheet)
{
    GameSystem* gs = sheet->gameSystem;
    char name[32], value[256];
    for (;;) {
        name[0] = 0;
        int kw = readSheetKeyword(sheet, name, sizeof name);
        if (kw == KW_end || kw == -1)
            return 1;
        if (kw == -8)
            return 0;
        // The name may be a word the token layer knows as a keyword, so it is turned back into
        // text before use.
        std::string defName = sheetTokenText(kw, name);
        if (int r = readSheetWord(sheet, value, sizeof value)) {
            if (r != -8)
                showMessage("Error reading string def in file %s", sheet->name);
            return 0;
        }
        // Several data sheets may define the same name as long as the values agree to the letter.
        // A repeated definition adds nothing and is not recorded, so a failed read leaves the
        // earlier one in place.
        const char* existing = findStringDef(gs, defName.c_str());
        if (existing) {
            if (strcmp(existing, value) != 0) {
                showMessage("String def %s inconsistent in file %s", defName.c_str(), sheet->name);
                return 0;
            }
            continue;
        }
        StringDef* def = addStringDef(gs, defName.c_str(), value);
        if (!def) {
            showOutOfMemory();
            return 0;
        }
        if (tracker)
            tracker->stringDefs.emplace_back(gs, def);
    }
}

int readDataSheetDefines(Sheet* sheet, SymbolTable* table, int dataSheetId, int define)
{
    char buffer[64] = "";
    // The loop is one keyword ahead, because `scriptadded` stands after the define it belongs to.
    int kw = readSheetKeyword(sheet, buffer, sizeof buffer);
    for (;;) {
        if (kw == KW_end)
            return 1;
        if (kw != KW_var && kw != KW_func && kw != KW_array) {
            if (kw != -8)
                showMessage("Unexpected token: %s", sheetTokenText(kw, buffer));
            return 0;
        }
        // Made with empty texts, which readDefineTexts fills in from the file.
        DefineValue* d = newDefineValue(kw, "", "", dataSheetId);
        if (!d) {
            showOutOfMemory();
            return 0;
        }
        if (!readDefineTexts(sheet, d)) {
            // The record is not in any chain yet, so it must be freed here.
            freeDefineValue(d);
            return 0;
        }
        if (table && define) {
            // The table knows functions and arrays by the bare name: "f(x)" becomes "f" and "a[3]"
            // becomes "a", while a plain "n" has no bracket and stays whole.
            std::string base(d->name);
            base = base.substr(0, base.find_first_of("[("));
            // Remembered before the attempt, so that the cleanup after a failed definition does
            // not delete a variable someone else had defined.
            bool existed = findVariable(table, base.c_str()) != nullptr;
            d->variable = kw == KW_var    ? defineVariable(table, d->name, d->value, nullptr, nullptr, nullptr)
                          : kw == KW_func ? defineFunction(table, d->name, d->value)
                                          : defineArray(table, d->name, d->value);
            // A failed definition may leave its name behind; it is not the data sheet's.
            if (!d->variable && !existed)
                if (Variable* left = findVariable(table, base.c_str()))
                    deleteVariable(table, left);
            // A define that cannot be evaluated is reported but does not stop the read; its record
            // joins the chain without a variable.
            if (!d->variable) {
                char error[256];
                getExprErrorText(error, sizeof error);
                showMessage("Error: '%s': '%s': %s", error, d->name, d->value);
            }
        }
        appendListNode(&sheet->defines, d);
        buffer[0] = 0;
        kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        if (kw == KW_scriptadded) {
            d->flags |= DEFINE_SCRIPTADDED;
            buffer[0] = 0;
            kw = readSheetKeyword(sheet, buffer, sizeof buffer);
        }
    }
}

int convertListsToCategories(Sheet* sheet, int dataSheetId)
{
    // Both the count and the size of the array limit the walk, and the first failure ends it.
    // Categories filled before that stay for the caller to deal with.
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (!convertList(sheet, &sheet->lists[i], dataSheetId))
            return 0;
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list && !convertList(sheet, field->list, dataSheetId))
                return 0;
    return 1;
}

void freeDataSheetDocument(Sheet* sheet)
{
    if (!sheet)
        return;
    // In a data sheet document the first list holds the categories as items. It is emptied here
    // and its head cleared, so that freeSheetContents does not meet the freed items.
    freeItemList(sheet->lists[0].items);
    sheet->lists[0].items = nullptr;
    if (sheet->gameSystem) {
        // The document owns its game system. A caller whose game system is shared must clear the
        // pointer before calling this function.
        GameSystem* gs = sheet->gameSystem;
        freeGameSystem(gs);
        // The default game system is emptied like any other, but its record is kept.
        if (gs != defaultGameSystem())
            free(gs);
        sheet->gameSystem = nullptr;
    }
    // The undo stack is cleared while the sheet it is given still has its contents.
    if (sheet->undoStack)
        sheet->undoStack->clear(sheet);
    freeSheetContents(sheet);
    freeDefineValueList(sheet->defines);
    sheet->defines = nullptr;
}

// Unloading ------------------------------------------------------------------------------

namespace {

// Takes the data sheet's items out of the category's chain and keyword index and frees
// them. The index is cleaned in one pass per keyword, so that unloading a small data
// sheet beside a large one costs what the small one holds.
void removeItemsOf(Category* category, int dataSheetId)
{
    std::vector<Item*> gone;
    unlinkDataSheetItems(category, dataSheetId, gone);
    if (gone.empty())
        return;
    // The index must let go of the items before they are freed, or it would be left pointing at
    // dead ones.
    if (category->keywordIndex)
        category->keywordIndex->removeItems(gone);
    for (Item* item : gone)
        freeItem(item, 1);
}

void removeOptionDefsOf(OptionDef** head, int dataSheetId)
{
    for (OptionDef** link = head; *link;) {
        OptionDef* def = *link;
        if (isOptionFolder(def)) {
            // Folders carry no id and may be shared, so they stay even when this empties them.
            removeOptionDefsOf(&def->children, dataSheetId);
        } else if (def->leaf.dataSheetId == dataSheetId) {
            *link = def->next;
            def->next = nullptr;
            freeOptionDef(def);
            continue;
        }
        link = &def->next;
    }
}

}   // namespace

void unloadDataSheetData(GameSystem* gs, int dataSheetId)
{
    if (!gs)
        return;
    // Items and item tables go, but the category itself stays, as do empty sublists.
    // removeUntagged deals with those after a failed read.
    for (Category* c = gs->categories; c; c = c->next) {
        removeItemsOf(c, dataSheetId);
        if (c->itemData)
            c->itemData->removeDataSheet(dataSheetId);
    }
    removeOptionDefsOf(&gs->optionDefs, dataSheetId);
    // Later defines may rest on earlier ones: deleting them last to first leaves no
    // placeholder behind.
    std::vector<DefineValue*> gone;
    // The records are first taken out of the chain in file order, and then freed from the back.
    for (DefineValue** link = &gs->defines; *link;) {
        DefineValue* d = *link;
        if (d->dataSheetId == dataSheetId) {
            *link = d->next;
            gone.push_back(d);
        } else {
            link = &d->next;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        // The variable is deleted while the record still points to it.
        if ((*it)->variable && gs->symbols)
            deleteVariable(gs->symbols, (*it)->variable);
        freeDefineValue(*it);
    }
    // Removes the values with this id; the sets themselves remain.
    if (gs->dynamicOptions)
        gs->dynamicOptions->removeDataSheet(dataSheetId);
}

// Writing --------------------------------------------------------------------------------

namespace {

int writeKeywordLongValue(Sheet* sheet, int keyword, long value)
{
    int r = writeSheetKeyword(sheet, keyword);
    return r ? r : writeSheetLong(sheet, value);
}

int writeDataSheetContents(Sheet* sheet)
{
    // Every writer returns 0 or an error code, and the chained conditions stop at the first code,
    // so nothing is written after a failure.
    int r;
    if (isBinarySheet(sheet) && (r = writeSheetLong(sheet, (long)binaryMagic)))
        return r;
    // The game system comes right after the header because the reader refuses defines, categories
    // and options that arrive before it.
    if ((r = writeSheetString(sheet, dataSheetHeader)) || (r = writeSheetKeyword(sheet, KW_gamesystem)) ||
        (r = writeSheetString(sheet, sheet->gameSystemName)))
        return r;
    if ((r = writeKeywordString(sheet, KW_title, sheet->title)) ||
        (r = writeKeywordShort(sheet, KW_version, fileVersion)) ||
        (r = writeKeywordShort(sheet, KW_level, sheet->level)) ||
        (r = writeKeywordString(sheet, KW_copyright, sheet->copyright)))
        return r;
    // A binary file stores numbers as raw bytes, so it states their sizes: 8 for reals and 2 for
    // integers.
    if (isBinarySheet(sheet) &&
        ((r = writeKeywordShort(sheet, KW_realsize, 8)) || (r = writeKeywordShort(sheet, KW_intsize, 2))))
        return r;
    if ((r = writeSheetNewline(sheet)) || (r = writePageInfo(sheet)))
        return r;
    if ((r = writeSheetKeyword(sheet, KW_datafile)))
        return r;
    for (const DataFileEntry* e = sheet->dataFiles; e; e = e->next)
        if ((r = writeSheetString(sheet, e->fileName)))
            return r;
    if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)) ||
        (r = writeKeywordString(sheet, KW_logo, sheet->logo)))
        return r;
    if (sheet->defines && (r = writeDefines(sheet)))
        return r;
    if ((r = writeKeywordString(sheet, KW_help, sheet->help)))
        return r;
    // Categories are the top items of the first list and their children are the category's
    // entries.
    for (const Item* category = sheet->lists[0].items; category; category = category->next) {
        if ((r = writeSheetKeyword(sheet, KW_cat)) || (r = writeSheetString(sheet, category->name)) ||
            (r = writeSheetNewline(sheet)))
            return r;
        // Sort type 0 is left out, since a new category starts with that value anyway.
        if (itemSortType(category) && (r = writeKeywordShort(sheet, KW_sort, itemSortType(category))))
            return r;
        for (const Item* child = category->firstChild; child; child = child->next)
            if ((r = writeItem(sheet, child)) || (r = writeSheetNewline(sheet)))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
            return r;
    }
    // Options are taken from the game system rather than from the sheet, so a document without one
    // is written without the block.
    const GameSystem* gs = sheet->gameSystem;
    if (gs && gs->optionDefs) {
        if ((r = writeSheetKeyword(sheet, KW_options)) || (r = writeSheetNewline(sheet)))
            return r;
        for (const OptionDef* def = gs->optionDefs; def; def = def->next)
            if ((r = writeOptionDef(sheet, def)) || (r = writeSheetNewline(sheet)))
                return r;
        if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
            return r;
    }
    if ((r = writeSheetKeyword(sheet, KW_end)) || (r = writeSheetNewline(sheet)))
        return r;
    // The last bytes are still in the buffer, so an error such as a full disk may show up only
    // here and must be returned.
    return flushSheetWriteBuffer(sheet);
}

}   // namespace

int writePageInfo(Sheet* sheet)
{
    const PageInfo& page = sheet->pageInfo;
    const TextProperties& text = page.text;
    int r;
    // Pairs each keyword with its value, so that one loop writes them in this order.
    const std::pair<int, int> first[] = {
        {KW_lm, page.leftMargin},
        {KW_rm, page.rightMargin},
        {KW_tm, page.topMargin},
        {KW_bm, page.bottomMargin},
        {KW_tabwidth, page.tabWidth},
        {KW_columns, text.columns},
        {KW_columnSpacing, text.columnSpacing},
        {KW_charstyle, text.style},
    };
    if ((r = writeSheetKeyword(sheet, KW_pageinfo)))
        return r;
    for (const auto& f : first)
        if ((r = writeKeywordShort(sheet, f.first, f.second)))
            return r;
    if ((r = writeKeywordString(sheet, KW_facename, text.faceName)))
        return r;
    // The number of tabs comes last because the tab values follow it directly. Without an array it
    // is written as 0, so the count in the file cannot promise values that are not there.
    if ((r = writeKeywordShort(sheet, KW_pointsize, text.fontSize)) ||
        (r = writeKeywordShort(sheet, KW_pitch, text.pitchAndFamily)) ||
        (r = writeKeywordShort(sheet, KW_charset, text.charSet)) ||
        (r = writeKeywordLongValue(sheet, KW_textcolor, (long)text.textColor)) ||
        (r = writeKeywordShort(sheet, KW_firstindent, text.firstIndent)) ||
        (r = writeKeywordShort(sheet, KW_lineheight, text.lineHeight)) ||
        (r = writeKeywordShort(sheet, KW_just, text.alignment)) ||
        (r = writeKeywordShort(sheet, KW_deftab, text.defaultTab)) ||
        (r = writeKeywordShort(sheet, KW_tabs, text.tabs ? text.tabCount : 0)))
        return r;
    // Writes position and then kind, the order in which readPageInfo takes them back.
    for (int i = 0; text.tabs && i < text.tabCount; i++)
        if ((r = writeSheetShort(sheet, text.tabs[i].position)) || (r = writeSheetShort(sheet, text.tabs[i].kind)))
            return r;
    if ((r = writeSheetKeyword(sheet, KW_end)))
        return r;
    return writeSheetNewline(sheet);
}

int writeOptionDef(Sheet* sheet, const OptionDef* def)
{
    if (!isOptionFolder(def))
        return writeOptionLeaf(sheet, &def->leaf);
    int r;
    // Every folder is written as `list`, even one read from `ulist`. Its depth is not stored; the
    // reader works it out again from the nesting.
    if ((r = writeSheetKeyword(sheet, KW_list)) || (r = writeSheetString(sheet, def->folderName)) ||
        (r = writeSheetNewline(sheet)))
        return r;
    for (const OptionDef* child = def->children; child; child = child->next)
        if ((r = writeOptionDef(sheet, child)) || (r = writeSheetNewline(sheet)))
            return r;
    return writeSheetKeyword(sheet, KW_end);
}

int writeDataSheet(Sheet* sheet)
{
    // Starts with an empty buffer and at the left margin, whatever the sheet's last reading or
    // writing left behind.
    sheet->io.column = 0;
    sheet->io.position = 0;
    int r = writeDataSheetContents(sheet);
    // -2 means a full disk and -1 any other write error; the rest are reported as internal errors.
    // The code is returned in each case, so the caller learns of the failure without having to
    // report it.
    if (r == -2)
        showMessageBox(appState.frameWindow, "", MB_OK | MB_ICONSTOP, "No disk space to write file %s", sheet->path);
    else if (r == -1)
        showMessageBox(appState.frameWindow, "", MB_OK | MB_ICONSTOP, "Error writing file %s", sheet->path);
    else if (r)
        showInternalError("Fileio", 5999);
    return r;
}
