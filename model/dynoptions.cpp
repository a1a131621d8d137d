/*
 * Keeps named sets of options, each value with a name, a value text and the id of the data sheet
 * it came from, and shows them in combo boxes and a tree view. DynamicOptionSets owns the sets and
 * each set owns its values, while tree items hold bare pointers to both, so an item has to go
 * before its object is freed. Sheet fields refer to a value by a text such as "?*Races;Dwarf,2".
 * The functions at the end take such texts apart, step them to the next or previous value and
 * rebuild them, looking the set up through the sheet's game system.
 */
#include "model/dynoptions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "lang/exprvalue.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "services/messages.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

// Values ----------------------------------------------------------------------------------

void DynamicOptionValue::getDisplayText(std::string& out) const
{
    // Gives "Dwarf, 2", or "Dwarf" alone without a value text; setFromText takes the same form
    // apart.
    out = name;
    if (!valueText.empty()) {
        out += ", ";
        out += valueText;
    }
}

void DynamicOptionValue::setFromText(const char* text)
{
    std::string t(text ? text : "");
    // The last comma splits, so "Elf, wood, 3" gives the name "Elf, wood" and the value text "3".
    // A name with a comma therefore needs a value text after it: "Elf, wood" alone becomes the
    // name "Elf" with the value text "wood".
    size_t comma = t.rfind(',');
    if (comma == std::string::npos) {
        name = t;
        valueText.clear();
    } else {
        name = t.substr(0, comma);
        valueText = t.substr(comma + 1);
    }
    trimString(name);
    trimString(valueText);
}

// One set ---------------------------------------------------------------------------------

DynamicOptionSet::~DynamicOptionSet()
{
    // The set owns its values, so pointers handed out by findValue or at end with it.
    for (DynamicOptionValue* v : values_)
        delete v;
}

// Returns the index where the value was put, or -1 when memory is short. A value whose text is a
// number is placed by that number, any other by its name ignoring case. It goes before the first
// greater one and so after its equals: among 1, 3, 3 a new 2 gets index 1 and a new 3 gets index
// 3. Duplicate names are not refused here; a caller that wants them unique asks indexOf first.
int DynamicOptionSet::addValue(const char* name, const char* valueText, int dataSheetId)
{
    auto* value = new (std::nothrow) DynamicOptionValue;
    if (!value)
        return -1;
    try {
        value->dataSheetId = dataSheetId;
        value->name = name ? name : "";
        value->valueText = valueText ? valueText : "";
        size_t at = values_.size();
        if (isNumberText(value->valueText.c_str())) {
            double key = parseDecimal(value->valueText.c_str());
            for (size_t i = 0; i < values_.size(); i++)
                if (parseDecimal(values_[i]->valueText.c_str()) > key) {
                    at = i;
                    break;
                }
        } else {
            for (size_t i = 0; i < values_.size(); i++)
                if (lstrcmpiA(values_[i]->name.c_str(), value->name.c_str()) > 0) {
                    at = i;
                    break;
                }
        }
        values_.insert(values_.begin() + (ptrdiff_t)at, value);
        return (int)at;
    } catch (const std::bad_alloc&) {
        // When the insertion throws, the list has not taken the pointer, so the value is freed
        // here.
        delete value;
        return -1;
    }
}

// Ignores case and gives the first match; a null name is looked up as an empty one.
int DynamicOptionSet::indexOf(const char* name) const
{
    for (size_t i = 0; i < values_.size(); i++)
        if (lstrcmpiA(values_[i]->name.c_str(), name ? name : "") == 0)
            return (int)i;
    return -1;
}

void DynamicOptionSet::removeValue(const char* name)
{
    int i = indexOf(name);
    if (i >= 0) {
        delete values_[(size_t)i];
        values_.erase(values_.begin() + i);
    }
}

// Returns how many values are left, not how many were removed. Id 0, which addValueToTreeSelection
// gives to values added by hand, removes nothing.
int DynamicOptionSet::removeValuesOf(int dataSheetId)
{
    // The values kept move down in place and in order; the write index never passes the value
    // being read.
    size_t kept = 0;
    for (DynamicOptionValue* v : values_) {
        if (v->dataSheetId == dataSheetId && dataSheetId != 0)
            delete v;
        else
            values_[kept++] = v;
    }
    values_.resize(kept);
    return (int)kept;
}

DynamicOptionValue* DynamicOptionSet::findValue(const char* name) const
{
    int i = indexOf(name);
    return i < 0 ? nullptr : values_[(size_t)i];
}

// The result points into the value's own text and is valid only while the value exists unchanged.
// Null means no such value, an empty text a value without one.
const char* DynamicOptionSet::getValueText(const char* name) const
{
    const DynamicOptionValue* v = findValue(name);
    return v ? v->valueText.c_str() : nullptr;
}

bool DynamicOptionSet::getAt(int index, std::string& name, std::string& valueText) const
{
    if (index < 0 || index >= (int)values_.size())
        return false;
    name = values_[(size_t)index]->name;
    valueText = values_[(size_t)index]->valueText;
    return true;
}

// The sets --------------------------------------------------------------------------------

DynamicOptionSets::~DynamicOptionSets()
{
    for (auto& s : sets_)
        delete s.second;
}

DynamicOptionSet* DynamicOptionSets::getOrCreateSet(const char* name)
{
    std::string key(name ? name : "");
    auto it = sets_.find(key);
    if (it != sets_.end())
        return it->second;
    auto* set = new (std::nothrow) DynamicOptionSet(key.c_str());
    if (!set)
        return nullptr;
    try {
        sets_.emplace(std::move(key), set);
    } catch (const std::bad_alloc&) {
        // The map did not take the set, so nothing else would free it.
        delete set;
        return nullptr;
    }
    return set;
}

DynamicOptionSet* DynamicOptionSets::findSet(const char* name) const
{
    auto it = sets_.find(std::string(name ? name : ""));
    return it == sets_.end() ? nullptr : it->second;
}

void DynamicOptionSets::deleteSet(const char* name)
{
    auto it = sets_.find(std::string(name ? name : ""));
    if (it != sets_.end()) {
        delete it->second;
        sets_.erase(it);
    }
}

// Returns 0 when the new name is already in use, which includes renaming a set to its present
// name, or when the old one is not found. The set object itself stays, so tree items pointing to
// it remain valid.
int DynamicOptionSets::renameSet(const char* oldName, const char* newName)
{
    std::string newKey(newName ? newName : "");
    if (sets_.count(newKey))
        return 0;
    auto it = sets_.find(std::string(oldName ? oldName : ""));
    if (it == sets_.end())
        return 0;
    DynamicOptionSet* set = it->second;
    // A map key cannot be changed in place, so the set is taken out and entered again. Key and set
    // name must change together: stepSetOptionValue writes the set's name into option texts that
    // are later looked up by key.
    sets_.erase(it);
    set->rename(newKey.c_str());
    sets_.emplace(std::move(newKey), set);
    return 1;
}

DynamicOptionValue* DynamicOptionSets::findValue(const char* setName, const char* valueName) const
{
    const DynamicOptionSet* set = findSet(setName);
    return set ? set->findValue(valueName) : nullptr;
}

const char* DynamicOptionSets::getValueText(const char* setName, const char* valueName) const
{
    const DynamicOptionSet* set = findSet(setName);
    return set ? set->getValueText(valueName) : nullptr;
}

// Returns the number of names stored. An unknown set gives 0 and leaves the array alone, an empty
// set gives 0 with the array cleared, and -1 means a variable that is no array or a lack of
// memory.
int DynamicOptionSets::getValueNames(const char* setName, Variable* array) const
{
    const DynamicOptionSet* set = findSet(setName);
    if (!set)
        return 0;
    if (!array || array->kind != VAR_ARRAY)
        return -1;
    clearArrayVariable(array);
    if (set->count() == 0)
        return 0;
    if (!sizeArrayVariable(array, set->count()))
        return -1;
    for (int i = 0; i < set->count(); i++) {
        char* copy = strdup(set->at(i)->name.c_str());
        if (!copy) {
            // Clears the names stored so far, so that a failure leaves no half-filled array.
            clearArrayVariable(array);
            return -1;
        }
        setArrayVariableElement(array, i, makeStringValue(copy));
    }
    return array->count;
}

void DynamicOptionSets::appendValueNames(const char* setName, StringList& list) const
{
    const DynamicOptionSet* set = findSet(setName);
    if (!set)
        return;
    for (int i = 0; i < set->count(); i++)
        list.add(set->at(i)->name.c_str());
}

void DynamicOptionSets::removeDataSheet(int dataSheetId)
{
    for (auto& s : sets_)
        s.second->removeValuesOf(dataSheetId);
}

void DynamicOptionSets::fillComboBox(HWND combo) const
{
    for (const auto& s : sets_)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)s.second->name().c_str());
}

namespace {

HTREEITEM insertTreeItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data)
{
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.lParam = data;
    return (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&insert);
}

LPARAM treeItemData(HWND tree, HTREEITEM item)
{
    TVITEMA tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
    return tv.lParam;
}

}   // namespace

// Each item's data is the pointer to its set or value, which is how a selection is traced back
// later. The control sorts the sets, but values are appended in set order, and
// addValueToTreeSelection relies on a child's position being its index.
HTREEITEM DynamicOptionSets::insertSetInTree(HWND tree, DynamicOptionSet* set) const
{
    HTREEITEM root = insertTreeItem(tree, TVI_ROOT, TVI_SORT, set->name().c_str(), (LPARAM)set);
    if (!root)
        return nullptr;
    std::string text;
    for (int i = 0; i < set->count(); i++) {
        set->at(i)->getDisplayText(text);
        insertTreeItem(tree, root, TVI_LAST, text.c_str(), (LPARAM)set->at(i));
    }
    return root;
}

void DynamicOptionSets::fillTreeView(HWND tree) const
{
    for (const auto& s : sets_)
        insertSetInTree(tree, s.second);
}

// Works with a set or one of its values selected. Returns 1 once the value is in the set, even
// when its tree item could not be inserted.
int DynamicOptionSets::addValueToTreeSelection(HWND tree, const char* name, const char* valueText)
{
    HTREEITEM selected = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (!selected)
        return 0;
    // Only values have a parent item; without one the selected item is the set itself.
    HTREEITEM root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)selected);
    if (!root)
        root = selected;
    auto* set = reinterpret_cast<DynamicOptionSet*>(treeItemData(tree, root));
    if (!set)
        return 0;
    // Lookups find a value by name ignoring case, so "elf" is refused beside "Elf".
    if (set->indexOf(name) >= 0) {
        showMessageBox(GetParent(tree), "Value Already Exists", MB_OK | MB_ICONEXCLAMATION,
                       "The value %s cannot be added. A value by that name already exists for the option set %s.",
                       name ? name : "", set->name().c_str());
        return 0;
    }
    int index = set->addValue(name, valueText, 0);
    if (index < 0) {
        showOutOfMemory();
        return 0;
    }
    // Finds the item the new one has to follow: index 0 keeps TVI_FIRST, index 2 stops with the
    // second child.
    HTREEITEM after = TVI_FIRST;
    HTREEITEM child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)root);
    for (int i = 0; i < index && child; i++) {
        after = child;
        child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)child);
    }
    std::string text;
    set->at(index)->getDisplayText(text);
    HTREEITEM item = insertTreeItem(tree, root, after, text.c_str(), (LPARAM)set->at(index));
    if (item)
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    return 1;
}

void DynamicOptionSets::deleteTreeSelection(HWND tree)
{
    HTREEITEM selected = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (!selected)
        return;
    HTREEITEM root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)selected);
    if (root) {
        auto* set = reinterpret_cast<DynamicOptionSet*>(treeItemData(tree, root));
        auto* value = reinterpret_cast<DynamicOptionValue*>(treeItemData(tree, selected));
        // The item goes first, while its object still exists, because the control may notify its
        // parent about the item or the changed selection during the deletion.
        SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)selected);
        if (set && value) {
            // A copy, as the value that holds the text is freed within the call.
            std::string name = value->name;
            set->removeValue(name.c_str());
        }
    } else {
        auto* set = reinterpret_cast<DynamicOptionSet*>(treeItemData(tree, selected));
        SendMessageA(tree, TVM_DELETEITEM, 0, (LPARAM)selected);
        if (set) {
            // Copied for the same reason: deleteSet frees the set that holds the name.
            std::string name = set->name();
            deleteSet(name.c_str());
        }
    }
}

// Option texts ----------------------------------------------------------------------------

namespace {

const DynamicOptionSets* sheetSets(const Sheet* sheet)
{
    return sheet && sheet->gameSystem ? sheet->gameSystem->dynamicOptions : nullptr;
}

// The set name of "?*set;...": between "?*" (when present) and the first ";".
std::string setNameOf(const char* text)
{
    if (!text)
        return "";
    if (text[0] == '?' && text[1] == '*')
        text += 2;
    const char* semicolon = strchr(text, ';');
    return semicolon ? std::string(text, (size_t)(semicolon - text)) : std::string(text);
}

// The value name between ";" and the next ","; false without a ";".
bool currentValueName(const char* text, std::string& name)
{
    const char* semicolon = text ? strchr(text, ';') : nullptr;
    if (!semicolon)
        return false;
    const char* start = semicolon + 1;
    const char* comma = strchr(start, ',');
    name = comma ? std::string(start, (size_t)(comma - start)) : std::string(start);
    return true;
}

}   // namespace

int parseSetOptionValue(const char* optionText, char* data, int dataSize, char* valueName, int nameSize)
{
    const char* semicolon = optionText ? strchr(optionText, ';') : nullptr;
    if (!semicolon) {
        showMessage("%s", "Missing parameter for ?* option.");
        return 0;
    }
    const char* rest = semicolon + 1;
    // Splits at the last comma: "?*Races;Dwarf, 2" gives the value name "Dwarf" and the data "2".
    // Without a comma, as in "?*Races;Dwarf", both receive "Dwarf".
    const char* comma = strrchr(rest, ',');
    std::string name = comma ? std::string(rest, (size_t)(comma - rest)) : std::string(rest);
    const char* dataStart = rest;
    if (comma) {
        dataStart = comma + 1;
        while (*dataStart == ' ' || *dataStart == '\t')
            dataStart++;
    }
    copyBounded(valueName, name.c_str(), nameSize);
    copyBounded(data, dataStart, dataSize);
    return 1;
}

void stepSetOptionValue(const Sheet* sheet, const char* optionText, int direction, char* out, int size)
{
    const DynamicOptionSets* sets = sheetSets(sheet);
    const DynamicOptionSet* set = sets ? sets->findSet(setNameOf(optionText).c_str()) : nullptr;
    std::string current;
    // The index is -1 for a missing set, a text without ';' and an unknown value name alike. The
    // test below checks it first, so a null set is never asked for its count, and the text is
    // passed on unchanged.
    int index = set && currentValueName(optionText, current) ? set->indexOf(current.c_str()) : -1;
    if (index < 0 || set->count() == 0) {
        copyBounded(out, optionText ? optionText : "", size);
        return;
    }
    // Wraps at both ends. With 3 values, forward from 2 gives 3 % 3 = 0 and back from 0 gives (0 +
    // 3 - 1) % 3 = 2; adding the count keeps the remainder from going negative. A direction of 0
    // steps back too.
    index = direction > 0 ? (index + 1) % set->count() : (index + set->count() - 1) % set->count();
    const DynamicOptionValue* value = set->at(index);
    if (!value->valueText.empty())
        snprintf(out, (size_t)size, "?*%s;%s,%s", set->name().c_str(), value->name.c_str(), value->valueText.c_str());
    else
        snprintf(out, (size_t)size, "?*%s;%s", set->name().c_str(), value->name.c_str());
}

void fillSetOptionCombo(const Sheet* sheet, HWND combo, const char* optionText)
{
    const DynamicOptionSets* sets = sheetSets(sheet);
    const DynamicOptionSet* set = sets ? sets->findSet(setNameOf(optionText).c_str()) : nullptr;
    const char* semicolon = optionText ? strchr(optionText, ';') : nullptr;
    if (set && semicolon) {
        std::string current, text;
        currentValueName(optionText, current);
        int selected = -1;
        for (int i = 0; i < set->count(); i++) {
            set->at(i)->getDisplayText(text);
            // CB_INSERTSTRING does not sort even in a sorted combo box, so the list index stays
            // the value's index in the set.
            SendMessageA(combo, CB_INSERTSTRING, (WPARAM)i, (LPARAM)text.c_str());
            if (selected < 0 && lstrcmpiA(set->at(i)->name.c_str(), current.c_str()) == 0)
                selected = i;
        }
        // The current value is not in the set, so everything after the ';' is added as an entry of
        // its own and the field still shows what it holds.
        if (selected < 0)
            selected = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)(semicolon + 1));
        SendMessageA(combo, CB_SETCURSEL, (WPARAM)selected, 0);
        return;
    }
    // Without a set or a ';' the list gets one entry, the text itself.
    const char* shown = semicolon ? semicolon + 1 : (optionText ? optionText : "");
    int index = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)shown);
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
}

void makeSetOptionText(HWND window, char* buffer, int size)
{
    // The buffer is input and output at once: the set name has to be copied out before the new
    // text overwrites it. With "?*Races;Elf" in the buffer and "Dwarf, 2" in the window it ends as
    // "?*Races;Dwarf, 2".
    std::string setName = setNameOf(buffer);
    int length = GetWindowTextLengthA(window);
    std::string text((size_t)length + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    // The length Windows reports can exceed the real one, so the text is cut at its NUL.
    text.resize(strlen(text.c_str()));
    snprintf(buffer, (size_t)size, "?*%s;%s", setName.c_str(), text.c_str());
}
