/*
 * Merges a second data sheet into the edited one. The chosen file is loaded into a temporary
 * sheet, whose item chains and then option definitions are walked against the target's; what the
 * target lacks is added as new records, so the temporary sheet can be freed whole at the end.
 * Items are merged one chain at a time, recursing into sublists, with changes collected first and
 * applied to the chain afterwards, while option definitions are changed in place. One MergeState
 * runs through both halves, so an answer given for all conflicts among the items also settles
 * those among the options.
 */
#include "windows/datasheets/datasheetmerge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/symtab.h"
#include "model/datasheetfile.h"
#include "model/filekinds.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "windows/datasheets/datasheettree.h"
#include "windows/datasheets/datasheetwindow.h"

namespace {

constexpr int kMergeOpenHelpContext = 150;

// Names are matched without regard to case, sublists only with sublists: the key is
// the lower-case name behind a kind mark.
std::string matchKey(const char* name, bool sublist)
{
    // The mark keeps a sublist and an item of one name apart: "Swords" gives "sswords" for the
    // sublist and "iswords" for the item. A null name counts as empty.
    std::string key(1, sublist ? 's' : 'i');
    key += name ? name : "";
    CharLowerBuffA(key.data(), (DWORD)key.size());
    return key;
}

// The items of one target chain by key, each key's items in chain order, so that a
// merge of n items into m looks each up once instead of walking the chain.
class ChainIndex {
public:
    // The index only borrows the items. It must be built before the merge of the chain starts and
    // be told of each change through added and removeFirst, since it doesn't look at the chain
    // again.
    explicit ChainIndex(Item* chain)
    {
        for (Item* item = chain; item; item = item->next)
            byKey_[matchKey(item->name, item->kind == ITEM_SUBLIST)].push_back(item);
    }
    Item* first(const std::string& key) const
    {
        auto found = byKey_.find(key);
        // removeFirst can leave a key with an empty vector, so finding the key does not yet mean
        // there is an item.
        return found == byKey_.end() || found->second.empty() ? nullptr : found->second.front();
    }
    void removeFirst(const std::string& key)
    {
        auto found = byKey_.find(key);
        if (found != byKey_.end() && !found->second.empty())
            found->second.erase(found->second.begin());
    }
    // An item inserted in name order goes after those of an equal name.
    void added(const std::string& key, Item* item) { byKey_[key].push_back(item); }

private:
    std::unordered_map<std::string, std::vector<Item*>> byKey_;
};

// Compared as the merge compares them: the names a data sheet read gave them
// (`original`) and the number of the read that made them are not part of what they are.
bool sameItem(Item* a, Item* b)
{
    // The two fields are masked in the records themselves and put back before returning, so both
    // items are written to for the length of the comparison, even the source item its caller holds
    // as const. Leaving early would lose the `original` pointers.
    char* keptA = a->original;
    char* keptB = b->original;
    int idA = a->dataSheetId;
    a->original = b->original = nullptr;
    a->dataSheetId = b->dataSheetId;
    bool equal = itemsEqual(a, b);
    a->original = keptA;
    b->original = keptB;
    a->dataSheetId = idA;
    return equal;
}

bool sameOption(OptionLeaf* a, OptionLeaf* b)
{
    // Masks and restores the same two fields as sameItem does, here on option leaves.
    char* keptA = a->original;
    char* keptB = b->original;
    int idA = a->dataSheetId;
    a->original = b->original = nullptr;
    a->dataSheetId = b->dataSheetId;
    bool equal = optionDefsEqual(a, b);
    a->original = keptA;
    b->original = keptB;
    a->dataSheetId = idA;
    return equal;
}

const char* optionDefName(const OptionDef* def) { return isOptionFolder(def) ? def->folderName : def->leaf.name; }

// Links the items merged into a chain in among its own in one pass: each goes before the
// first item whose name sorts after it (ignoring case), after those of an equal name, as
// inserting them one by one would put them, without a walk of the chain per item.
void linkMergedItems(Sheet* sheet, Item* parent, std::vector<Item*>& added)
{
    if (added.empty())
        return;
    auto before = [](const Item* a, const Item* b) { return lstrcmpiA(a->name, b->name) < 0; };
    // A data sheet's chains are mostly in name order already; the look costs one
    // comparison an item where sorting costs a dozen.
    if (!std::is_sorted(added.begin(), added.end(), before))
        std::stable_sort(added.begin(), added.end(), before);
    // Working through the address of the head pointer lets an item land at the front of the chain
    // without a case of its own.
    Item** head = parent ? &parent->firstChild : &sheet->lists[0].items;
    Item* old = *head;
    Item** tail = head;
    size_t next = 0;
    int position = 0;
    auto link = [&](Item* item) {
        // Old and added items alike are numbered again from 0, so positions stay without gaps.
        item->position = position++;
        *tail = item;
        tail = &item->next;
    };
    while (old || next < added.size()) {
        Item* item;
        // The comparison is strict, so on equal names the old item goes first. Merging "Axe" and
        // "Club" into "Axe", "Mace" gives old "Axe", new "Axe", "Club", "Mace".
        if (next < added.size() && (!old || before(added[next], old))) {
            item = added[next++];
            item->parent = parent;
            item->depth = parent ? parent->depth + 1 : 0;
            item->sheet = sheet;
            item->list = &sheet->lists[0];
            // No list row belongs to the record yet; the outline is filled again after the whole
            // merge.
            item->row = -1;
            item->listBox = nullptr;
            if (item->kind == ITEM_SUBLIST)
                attachTreeChildren(sheet, item);
        } else {
            item = old;
            // `old` must move on before link runs, because the next link call overwrites this
            // item's `next`.
            old = old->next;
        }
        link(item);
    }
    *tail = nullptr;
}

// Takes the items of the set out of the chain and frees them.
void dropReplacedItems(Sheet* sheet, Item* parent, const std::vector<Item*>& replaced)
{
    if (replaced.empty())
        return;
    std::unordered_map<Item*, bool> gone;
    for (Item* item : replaced)
        gone[item] = true;
    // `link` is the address of the pointer that leads to the current item, so an item can be taken
    // out without knowing its predecessor. After a removal it stays put and already leads to the
    // following item.
    Item** link = parent ? &parent->firstChild : &sheet->lists[0].items;
    int position = 0;
    while (Item* item = *link) {
        if (gone.count(item)) {
            *link = item->next;
            // Cut off first, so that the freed record no longer leads to the siblings that stay.
            item->next = nullptr;
            freeItem(item, 1);
            continue;
        }
        item->position = position++;
        link = &item->next;
    }
}

// The merge of one source chain into the target chain under the parent; rows are left
// to the caller, which shows the outline again once the whole merge is done.
bool mergeInto(HWND window, Sheet* sheet, Item* parent, const Item* source, MergeState& state)
{
    // The target chain is not relinked inside the loop. Additions and replacements are only noted
    // in the two vectors and in the index, and are applied after it.
    ChainIndex index(parent ? parent->firstChild : sheet->lists[0].items);
    std::vector<Item*> added;
    std::vector<Item*> replaced;
    bool done = true;
    for (const Item* x = source; x && done; x = x->next) {
        bool sublist = x->kind == ITEM_SUBLIST;
        std::string key = matchKey(x->name, sublist);
        Item* y = index.first(key);
        if (sublist) {
            if (!y) {
                // The depth has to be right at once, because the recursion below derives the
                // children's depth from it: a new sublist at the top gets 0 and its children 1.
                y = newTreeRecord(sheet, ITEM_SUBLIST, x->name, parent ? parent->depth + 1 : 0);
                if (!y) {
                    done = false;
                    break;
                }
                // Only a newly made sublist takes over the source's four sort bits; one that was
                // already there keeps its own setting.
                y->flags1 |= x->flags1 & (15u << ITEM_SORT_SHIFT);
                y->parent = parent;
                added.push_back(y);
                index.added(key, y);
                markSheetModified(sheet, 1);
            }
            // The children are merged before a new sublist is itself linked in. A cancel further
            // down comes back as false and ends this loop too, but the sublist is still linked
            // with what it received.
            done = mergeInto(window, sheet, y, x->firstChild, state);
            continue;
        }
        // Without a counterpart the item is added unasked. An equal counterpart makes it a no-op,
        // and only a differing one leads to a question.
        bool add = true;
        bool remove = false;
        if (y) {
            if (sameItem(const_cast<Item*>(x), y))
                add = false;
            else if (askMergeConflict(window, state, x->name, &add, &remove) == MERGE_CANCEL)
                done = false;
        }
        if (!done)
            break;
        if (remove) {
            markSheetModified(sheet, 1);
            // The replaced item leaves the index at once, so a later source item of the same name
            // is compared with the next one under that key.
            index.removeFirst(key);
            replaced.push_back(y);
        }
        if (add) {
            Item* copy = copyItem(x, x->name, x->level);
            if (!copy) {
                done = false;
                break;
            }
            // The copy brings its own `original` string from the source's read, which has no
            // meaning in the target sheet, so it is freed and cleared.
            free(copy->original);
            copy->original = nullptr;
            added.push_back(copy);
            index.added(key, copy);
            markSheetModified(sheet, 1);
        }
    }
    // what was settled before a Cancel stays merged
    dropReplacedItems(sheet, parent, replaced);
    // The top level takes sublists only. Other items gathered there are freed after a single
    // message, and the partition keeps the sublists in their order.
    if (!parent && std::any_of(added.begin(), added.end(), [](const Item* i) { return i->kind != ITEM_SUBLIST; })) {
        showMessage("Can't insert item in root of datasheet");
        auto plain = std::stable_partition(added.begin(), added.end(),
                                           [](const Item* i) { return i->kind == ITEM_SUBLIST; });
        for (auto it = plain; it != added.end(); ++it)
            freeItem(*it, 1);
        added.erase(plain, added.end());
    }
    // Reached after a cancel or a failed allocation as well; otherwise the records already
    // gathered would belong to no chain and be lost.
    linkMergedItems(sheet, parent, added);
    return done;
}

}   // namespace

int askMergeConflict(HWND window, MergeState& state, const char* name, bool* add, bool* remove)
{
    // Once an answer applies to all, lastAnswer still holds its id and the switch repeats it
    // without a dialog. After MERGE_OVERWRITE_ALL, for example, each later conflict gives add and
    // remove both true.
    if (!state.applyToAll)
        state.lastAnswer = (int)runMergeConflictDialog(window, name);
    switch (state.lastAnswer) {
    case MERGE_KEEP_ALL: state.applyToAll = true; [[fallthrough]];
    case MERGE_KEEP:
        *add = false;
        *remove = false;
        break;
    case MERGE_OVERWRITE_ALL: state.applyToAll = true; [[fallthrough]];
    case MERGE_OVERWRITE:
        *add = true;
        *remove = true;
        break;
    case MERGE_BOTH_ALL: state.applyToAll = true; [[fallthrough]];
    case MERGE_KEEP_BOTH:
        *add = true;
        *remove = false;
        break;
    // Any other result, such as a dialog that could not be run, counts as Cancel. It is normalised
    // to MERGE_CANCEL because the callers compare with that value.
    default:
        state.lastAnswer = MERGE_CANCEL;
        state.cancelled = true;
        break;
    }
    return state.lastAnswer;
}

bool mergeTreeItems(HWND window, HWND listBox, Sheet* sheet, Item* parent, const Item* source, MergeState& state)
{
    // The outline is refilled even when the merge was cut short, since part of it may already be
    // in the chain.
    bool done = mergeInto(window, sheet, parent, source, state);
    if (listBox)
        refillDataSheetTree(sheet, listBox);
    return done;
}

bool mergeOptionDefs(HWND window, Sheet* sheet, OptionDef** target, const OptionDef* source, int depth,
                     MergeState& state)
{
    for (const OptionDef* x = source; x; x = x->next) {
        bool folder = isOptionFolder(x);
        const char* name = optionDefName(x);
        // `link` ends at the pointer to the first definition of the same kind and name, or at the
        // chain's final null. Holding the pointer's address lets an overwrite unlink the match
        // directly.
        OptionDef** link = target;
        while (*link && !(isOptionFolder(*link) == folder && lstrcmpiA(optionDefName(*link), name ? name : "") == 0))
            link = &(*link)->next;
        OptionDef* y = *link;
        DWORD depthBits = (DWORD)(depth & 0xFF) << OPTDEF_DEPTH_SHIFT;
        if (folder) {
            if (!y) {
                y = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
                char* copy = y ? _strdup(name ? name : "") : nullptr;
                // `copy` is null when either allocation failed, and free accepts a null `y`, so
                // one test covers both.
                if (!copy) {
                    free(y);
                    showOutOfMemory();
                    return false;
                }
                y->folderName = copy;
                y->defFlags = OPTDEF_FOLDER | depthBits;
                // Inserted before its children are merged, so a cancel inside the folder leaves it
                // in place with what it already holds.
                insertOptionDefSorted(target, y);
                markSheetModified(sheet, 1);
            }
            if (!mergeOptionDefs(window, sheet, &y->children, x->children, depth + 1, state))
                return false;
            continue;
        }
        bool add = true;
        bool remove = false;
        if (y) {
            if (sameOption(const_cast<OptionLeaf*>(&x->leaf), &y->leaf))
                add = false;
            else if (askMergeConflict(window, state, name, &add, &remove) == MERGE_CANCEL)
                return false;
        }
        if (remove) {
            *link = y->next;
            // Detached before freeing, so the definitions after it are no longer reachable from
            // the freed one.
            y->next = nullptr;
            freeOptionDef(y);
            markSheetModified(sheet, 1);
        }
        if (add) {
            auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
            if (!def || !copyOptionDefFields(&x->leaf, &def->leaf)) {
                // The record starts zeroed, so after a copy that failed part way the fields not
                // reached are null when it is freed.
                if (def)
                    freeOptionDef(def);
                showOutOfMemory();
                return false;
            }
            // The source's depth is replaced by the depth in the target, and the open mark is
            // dropped, so the definition arrives closed.
            def->defFlags = (x->defFlags & ~(0xFFu << OPTDEF_DEPTH_SHIFT) & ~OPTDEF_OPEN) | depthBits;
            insertOptionDefSorted(target, def);
            markSheetModified(sheet, 1);
        }
    }
    return true;
}

void mergeDataSheet(HWND window, HWND listBox, Sheet* sheet)
{
    char file[MAX_PATH] = "";
    char title[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = "Data Sheet\0*.cds\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrDefExt = "cds";
    ofn.lpstrTitle = "Merge Data Sheet";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP | OFN_HIDEREADONLY;
    appState.currentHelpContext = kMergeOpenHelpContext;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        // An error of 0 means the user closed the dialog without choosing, which needs no message.
        if (error)
            showMessage("Can't get file name (error %ld)", (long)error);
        return;
    }
    const char* name = findFileName(file);
    char systemName[64] = "";
    if (identifyFile(file, systemName, sizeof systemName, nullptr, nullptr) != KIND_DATASHEET) {
        showMessage("'%s' is not a data sheet file", name);
        return;
    }
    // Checked before anything is loaded, ignoring case; a sheet of another game system is turned
    // away with both names shown.
    if (lstrcmpiA(systemName, sheet->gameSystemName) != 0) {
        showMessage("The selected data sheet uses the '%s' game system. The current data sheet uses '%s.'", systemName,
                    sheet->gameSystemName);
        return;
    }
    HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, name);
        return;
    }
    auto* merged = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    if (!merged || !initNewSheet(merged)) {
        free(merged);
        CloseHandle(handle);
        showOutOfMemory();
        return;
    }
    merged->kind = FILE_DATASHEET;
    merged->tag = liveSheetTag;
    bool read = loadDataSheetDocument(merged, handle, name, file);
    CloseHandle(handle);
    if (read) {
        MergeState state;
        // Redrawing is off while the tree is merged and refilled, then the whole list is repainted
        // once.
        SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
        bool done = mergeTreeItems(window, listBox, sheet, nullptr, merged->lists[0].items, state);
        SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(listBox, nullptr, TRUE);
        setListCurrent(listBox, 0);
        // a Cancel stops the whole merge, the options too
        if (done && !state.cancelled && sheet->gameSystem && merged->gameSystem)
            mergeOptionDefs(window, sheet, &sheet->gameSystem->optionDefs, merged->gameSystem->optionDefs, 0, state);
    }
    // Runs after a failed load too. The record itself must go last, as the symbol table is reached
    // through it.
    freeDataSheetDocument(merged);
    freeSymbolTable(merged->symbols);
    free(merged);
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
}
