/*
 * Gathers selected list items and, through automatic-item ids, the items they caused to be added
 * elsewhere on the sheet. collect or addSelected fills selected and marks ids in idMap;
 * collectAssociated follows those ids and fills associated; renumberAutoIds then turns the marks
 * into ids for a destination. The collection holds plain pointers, so the items have to stay alive
 * while it is in use, and deleteItems is the step that frees them.
 */
#include "windows/lists/selecteditems.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/keywords.h"

namespace {

// Visits the sheet's own lists before the list fields of its dialogs. Each count is also capped by
// its maximum.
template <typename F>
void forEachList(Sheet* sheet, F f)
{
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        f(&sheet->lists[i]);
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == KW_list && field->list)
                f(field->list);
}

// Members of a sublist before the sublist itself, as the collection orders them.
template <typename F>
void forEachItemMembersFirst(Item* first, F f)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST)
            forEachItemMembersFirst(item->firstChild, f);
        // The next pointer is read after this call, so f must not free the item or unlink it.
        f(item);
    }
}

}   // namespace

SheetList* findListByName(Sheet* sheet, const char* name, DlgItem** field, SheetDialog** dialog)
{
    // Cleared first, so both stay null on a miss and when the match is one of the sheet's own
    // lists, which win over a dialog's list of the same name.
    if (field)
        *field = nullptr;
    if (dialog)
        *dialog = nullptr;
    if (!sheet || !name)
        return nullptr;
    for (int i = 0; i < sheet->listCount && i < maxSheetLists; i++)
        if (lstrcmpiA(sheet->lists[i].name, name) == 0)
            return &sheet->lists[i];
    for (int d = 0; d < sheet->dialogCount && d < maxSheetDialogs; d++)
        for (DlgItem* f = sheet->dialogs[d].items; f; f = f->next)
            if (f->kind == KW_list && f->list && lstrcmpiA(f->list->name, name) == 0) {
                if (field)
                    *field = f;
                if (dialog)
                    *dialog = &sheet->dialogs[d];
                return f->list;
            }
    return nullptr;
}

SelectedItems::SelectedItems(Sheet* sheet)
    : sourceGameSystem(sheet ? sheet->gameSystemName : ""), sourceSheetId(sheet ? sheet->sheetId : 0),
      sourceSheet(sheet)
{
}

bool SelectedItems::hasSelectedAncestor(const Item* item) const
{
    for (const Item* at = item->parent; at; at = at->parent)
        if (selectedSet_.count(at))
            return true;
    return false;
}

bool SelectedItems::contains(const Item* item) const { return selectedSet_.count(item) != 0; }

void SelectedItems::addSelected(Item* item)
{
    // The ancestor test looks only upward, so a sublist has to be added before its members; row
    // order gives that when the sublist's row comes first.
    if (!item || contains(item) || hasSelectedAncestor(item))
        return;
    selected.push_back(item);
    selectedSet_.insert(item);
    if (item->autoId > 0)
        idMap.emplace(item->autoId, 0);
}

bool SelectedItems::collect(HWND listBox)
{
    int count = listBox ? (int)SendMessageA(listBox, LB_GETSELCOUNT, 0, 0) : 0;
    if (count <= 0)
        return false;
    std::vector<int> rows((size_t)count);
    count = (int)SendMessageA(listBox, LB_GETSELITEMS, (WPARAM)count, (LPARAM)rows.data());
    if (count <= 0)
        return false;
    rows.resize((size_t)count);
    for (int row : rows) {
        LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
        if (data != LB_ERR && data)
            addSelected(reinterpret_cast<Item*>(data));
    }
    if (!idMap.empty())
        collectAssociated();
    return !selected.empty();
}

void SelectedItems::collectAssociated()
{
    if (!sourceSheet)
        return;
    // Who added whom, found once: the items of each automatic parent id.
    struct Added {
        Item* item;
        const char* listName;
    };
    std::unordered_map<int, std::vector<Added>> byParent;
    forEachList(sourceSheet, [&](SheetList* list) {
        forEachItemMembersFirst(list->items, [&](Item* item) {
            if (item->autoParent > 0)
                byParent[item->autoParent].push_back({item, list->name});
        });
    });
    std::unordered_set<const Item*> taken;
    // Ids still to be followed. An id joins later only when it is new to idMap, so the loop ends
    // even if items name each other as parents. Example: with id 5 selected, an item with parent 5
    // and id 8 is taken and queues 8, and then items with parent 8 are taken.
    std::deque<int> marked;
    for (const auto& entry : idMap)
        marked.push_back(entry.first);
    while (!marked.empty()) {
        int id = marked.front();
        marked.pop_front();
        auto found = byParent.find(id);
        if (found == byParent.end())
            continue;
        for (const Added& added : found->second) {
            Item* item = added.item;
            if (taken.count(item) || contains(item) || hasSelectedAncestor(item))
                continue;
            taken.insert(item);
            if (item->autoId > 0 && idMap.emplace(item->autoId, 0).second)
                marked.push_back(item->autoId);
        }
    }
    if (taken.empty())
        return;
    // A member of a taken sublist goes with it; the rest in the order of the lists.
    forEachList(sourceSheet, [&](SheetList* list) {
        forEachItemMembersFirst(list->items, [&](Item* item) {
            // A second pass is needed because members come before their sublist here: whether an
            // ancestor is taken is known only once the set is complete.
            if (!taken.count(item))
                return;
            for (const Item* at = item->parent; at; at = at->parent)
                if (taken.count(at))
                    return;
            std::vector<Item*>& items = associated[list->name];
            items.push_back(item);
        });
    });
}

int SelectedItems::associatedCount() const
{
    int count = 0;
    for (const auto& entry : associated)
        count += (int)entry.second.size();
    return count;
}

void SelectedItems::deleteItems()
{
    for (Item* item : selected)
        freeItem(item, 1);
    for (auto& entry : associated)
        for (Item* item : entry.second)
            freeItem(item, 1);
    // The set goes together with the pointers, since a new item at a freed address would otherwise
    // count as selected. idMap is kept, so newAutoId still answers.
    selected.clear();
    selectedSet_.clear();
    associated.clear();
}

// Only the map changes; the items keep their old autoId. For another sheet whose nextAutoId is 40,
// id 7 becomes 41. On the source sheet 7 stays 7 unless a different item holds it.
void SelectedItems::renumberAutoIds(Sheet* destination)
{
    bool sameSheet = sourceSheetId != 0 && destination && destination->sheetId == sourceSheetId;
    auto give = [&](Item* item) {
        if (item->autoId <= 0)
            return;
        int id = item->autoId;
        Item* user = sameSheet ? findItemByAutoId(destination, id) : nullptr;
        if (!sameSheet || (user && user != item))
            id = ++destination->nextAutoId;
        idMap[item->autoId] = id;
    };
    for (Item* item : selected)
        give(item);
    for (auto& entry : associated)
        for (Item* item : entry.second)
            give(item);
}

int SelectedItems::newAutoId(int oldId) const
{
    auto found = idMap.find(oldId);
    return found == idMap.end() ? 0 : found->second;
}

bool SelectedItems::fitsInLists(Sheet* destination, SheetList* destinationList, std::string* fullList) const
{
    auto topCount = [](const SheetList* list) {
        int count = 0;
        for (const Item* item = list->items; item; item = item->next)
            count++;
        return count;
    };
    // Counts associated items whose list the destination lacks; they are charged to the
    // destination list. A maximum of 0 or less is no limit, and a sublist counts as one item.
    // Example: 6 items present, 2 strays and 3 selected make 11, which a maximum of 10 refuses.
    int strays = 0;
    for (const auto& entry : associated) {
        SheetList* list = findListByName(destination, entry.first.c_str());
        if (!list) {
            strays += (int)entry.second.size();
            continue;
        }
        if (list->maxItems > 0 && list->maxItems < topCount(list) + (int)entry.second.size()) {
            if (fullList)
                *fullList = list->name;
            return false;
        }
    }
    if (!destinationList || destinationList->maxItems <= 0)
        return true;
    if (destinationList->maxItems < strays + topCount(destinationList) + (int)selected.size()) {
        if (fullList)
            *fullList = destinationList->name;
        return false;
    }
    return true;
}
