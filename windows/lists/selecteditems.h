// The selected rows of a list box together with their associated items: the items the
// selected ones added automatically to other lists (and, transitively, what those
// added), grouped by the name of the list that holds them. Delete, cut, copy, paste of
// an item array and drag and drop work on one collection; a collection also gives items
// fresh automatic-item ids for a destination sheet and checks that they fit there.
#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/sheet.h"

// List names compare without regard to case.
struct ListNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

// The list of the sheet, or the list of a list field of one of its dialogs, whose name
// equals the name (ignoring case); its field and dialog when it is a field's. Null when
// there is none.
SheetList* findListByName(Sheet* sheet, const char* name, DlgItem** field = nullptr, SheetDialog** dialog = nullptr);

class SelectedItems {
public:
    // A collection from the sheet (its game system and id are the source's).
    explicit SelectedItems(Sheet* sheet);
    // Frees the arrays and maps, never the items (see deleteItems).
    ~SelectedItems() = default;

    // Reads the list box's selected rows: the top-most selected items in row order (a
    // row whose ancestor is selected comes along with it), then their associated items.
    // False when nothing is selected.
    bool collect(HWND listBox);
    // Appends one item as selected (skipped when an ancestor of it is selected already)
    // and marks its automatic-item id.
    void addSelected(Item* item);
    // Collects the associated items of everything marked: one pass over the sheet's
    // lists and dialog list fields finds who added whom, however deep the chain. An
    // item is taken once, and not when it or an ancestor of it is selected or taken.
    void collectAssociated();

    // Forgets the associated items (not the items themselves).
    void freeListArrays() { associated.clear(); }
    // Frees every selected and associated item (when the collection owns copies or cut
    // items) and empties it.
    void deleteItems();
    // Whether the item is one of the selected items.
    bool contains(const Item* item) const;
    bool hasAssociated() const { return !associated.empty(); }
    int associatedCount() const;

    // Gives every item with an automatic-item id its id for the destination sheet in
    // the id map: its own when the destination is the source sheet and no other item
    // of it uses the id, else the destination's next id.
    void renumberAutoIds(Sheet* destination);
    // The id an old automatic-item id becomes, 0 when the map has none.
    int newAutoId(int oldId) const;
    // True when the items fit the maximum item counts: each associated array in the
    // destination's list of its name (or, when there is none, in the destination list),
    // the selected items in the destination list. False with the full list's name.
    bool fitsInLists(Sheet* destination, SheetList* destinationList, std::string* fullList) const;

    std::string sourceGameSystem;
    int sourceSheetId;   // 0 when the items are copies that always take new ids
    Sheet* sourceSheet;
    std::vector<Item*> selected;
    std::map<std::string, std::vector<Item*>, ListNameLess> associated;
    std::map<int, int> idMap;   // old automatic-item id -> new (0 while only marked)

private:
    bool hasSelectedAncestor(const Item* item) const;
    std::set<const Item*> selectedSet_;
};
