// Dynamic option sets: named lists of choices that a game system's data sheets define
// ("dynopt" blocks) and that item options draw on. An option whose text is
// "?*set;value" or "?*set;value,data" takes its value from the set named after "?*".
// The user steps through a set's values or picks one from a combo box while editing an
// item's options; expressions list a set's values; the data sheet editors edit the sets
// in a tree view. The game system owns its sets (made by the first dynopt block).
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

struct Sheet;
struct Variable;
class StringList;

struct DynamicOptionValue {
    int dataSheetId = 0;   // the data sheet that defined it; 0 for a value added in the editor
    std::string name;
    std::string valueText;   // may be empty

    // "name, value text", or the name alone when the value text is empty.
    void getDisplayText(std::string& out) const;
    // Splits "name, value text" at the last ","; both parts trimmed. Without a "," the
    // whole text is the name and the value text is empty.
    void setFromText(const char* text);
};

// One set: its name and values in order; owns the values. Value names compare without
// regard to case.
class DynamicOptionSet {
public:
    explicit DynamicOptionSet(const char* name) : name_(name ? name : "") {}
    ~DynamicOptionSet();
    DynamicOptionSet(const DynamicOptionSet&) = delete;
    DynamicOptionSet& operator=(const DynamicOptionSet&) = delete;

    // Inserts a new value where the set's order puts it: a numeric value text before the
    // first value whose value text, read as a decimal number, is greater; any other
    // before the first value whose name is greater. Equal keys keep their order of
    // arrival. Returns its index (-1 when out of memory).
    int addValue(const char* name, const char* valueText, int dataSheetId);
    void removeValue(const char* name);
    int indexOf(const char* name) const;
    // Removes every value of that data sheet; returns how many values are left.
    int removeValuesOf(int dataSheetId);
    DynamicOptionValue* findValue(const char* name) const;
    // The value text, or null when the set has no such value.
    const char* getValueText(const char* name) const;
    bool getAt(int index, std::string& name, std::string& valueText) const;
    int count() const { return (int)values_.size(); }
    DynamicOptionValue* at(int index) const { return values_[index]; }
    const std::string& name() const { return name_; }
    void rename(const char* name) { name_ = name ? name : ""; }

private:
    std::string name_;
    std::vector<DynamicOptionValue*> values_;
};

struct DynamicOptionNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

// The sets of a game system by name (without regard to case); owns them.
class DynamicOptionSets {
public:
    DynamicOptionSets() = default;
    virtual ~DynamicOptionSets();
    DynamicOptionSets(const DynamicOptionSets&) = delete;
    DynamicOptionSets& operator=(const DynamicOptionSets&) = delete;

    // The set, created empty when missing; null when out of memory.
    DynamicOptionSet* getOrCreateSet(const char* name);
    DynamicOptionSet* findSet(const char* name) const;
    void deleteSet(const char* name);
    // 0 when a set of the new name exists (the set itself included, whatever the case)
    // or none of the old name; else re-keys and renames the set and returns 1.
    int renameSet(const char* oldName, const char* newName);
    DynamicOptionValue* findValue(const char* setName, const char* valueName) const;
    const char* getValueText(const char* setName, const char* valueName) const;
    // 0 without such a set; -1 when the variable is no indexed array or cannot be sized;
    // else the array holds the value names in set order and the count is returned.
    int getValueNames(const char* setName, Variable* array) const;
    // Appends the value names in order (nothing without such a set).
    void appendValueNames(const char* setName, StringList& list) const;
    // Removes that data sheet's values from every set; sets left empty remain.
    void removeDataSheet(int dataSheetId);
    int setCount() const { return (int)sets_.size(); }
    // The sets in name order.
    const std::map<std::string, DynamicOptionSet*, DynamicOptionNameLess>& sets() const { return sets_; }

    // Editor views. A tree holds one root per set (sorted by text, the set as its item
    // data) with one child per value (its display text, the value as item data).
    void fillComboBox(HWND combo) const;
    void fillTreeView(HWND tree) const;
    HTREEITEM insertSetInTree(HWND tree, DynamicOptionSet* set) const;
    // Adds a value to the set of the selected tree item (the set itself, or a value's
    // parent), inserts its tree item at the value's place and selects it. A name the set
    // has already shows "Value Already Exists" over the tree's parent and adds nothing.
    // 1 when added.
    int addValueToTreeSelection(HWND tree, const char* name, const char* valueText);
    // A selected value item removes that value from its set; a selected set item deletes
    // the whole set.
    void deleteTreeSelection(HWND tree);

private:
    std::map<std::string, DynamicOptionSet*, DynamicOptionNameLess> sets_;
};

// Option texts "?*set;value[,data]" --------------------------------------------------------

// The value name and the data of the text after ";": a "," after the value name (the
// last "," of the text) starts the data, whose leading white space is dropped; without
// one the value name is the data too. 1, or 0 after "Missing parameter for ?* option."
// when the text has no ";".
int parseSetOptionValue(const char* optionText, char* data, int dataSize, char* valueName, int nameSize);
// The option text of the value after (direction > 0) or before the current one in its
// set, wrapping around; the text copied unchanged when the set, the ";" or the value is
// missing. The sets are those of the sheet's game system.
void stepSetOptionValue(const Sheet* sheet, const char* optionText, int direction, char* out, int size);
// Fills the combo box with the set's values (display texts) and selects the current
// one; a value no longer in the set is added as an extra, selected entry.
void fillSetOptionCombo(const Sheet* sheet, HWND combo, const char* optionText);
// Rebuilds "?*set;" and the window's text from the set name in the buffer.
void makeSetOptionText(HWND window, char* buffer, int size);
