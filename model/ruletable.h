// Selection rules as the sheet model holds them: the rule record with its flags and
// texts, and the table from rule name to rule that a game system and each of its
// categories own. What a rule does (its test, its on/off states, its file) is the items
// layer's (items/selectionrules.h, items/rulesfile.h); the model only owns and frees.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/checktree.h"

struct GameSystem;
struct Item;
struct Sheet;

// One selection rule. Every type derives from it and is deleted through it by the table
// that owns it. The base rule is an expression rule.
class Rule : public CheckTreeItem {
public:
    // Texts are copied; null counts as empty. All flags start false, with no rule-set
    // defaults and no file.
    Rule(const char* settingsSection, const char* category, const char* name, const char* value,
         const char* description);
    ~Rule() override;

    // The check tree entry: the check mark, and the description as its text.
    bool isChecked() const override;
    void setChecked(bool on) override;
    void getText(std::string& text) const override;
    bool isFolder() const override;
    // Takes the settings section, name, value and description of the other rule.
    virtual void copyTexts(const Rule& other);
    // The type name the rules files use ("Expression" for the base rule).
    virtual const char* typeName() const;
    // Whether the rule accepts the item; `previous` is the item before it in the chain
    // being walked, or null.
    virtual bool test(Sheet* sheet, Item* item, Item* previous);
    // Writes the rule's section into its rules file; false when the file belongs to
    // another game system (after saying so).
    virtual bool writeToFile(GameSystem* gameSystem);
    // The rules dialog's tree while it shows the rule; only a rules list keeps it.
    virtual void attachView(CheckTreeView* view);
    virtual void detachView();

    // Setters that mark the rule modified only when the stored value changes.
    void setName(const char* text);
    void setValue(const char* text);
    void setDescription(const char* text);
    void setDuplicatesOnly(bool on);
    void setNot(bool on);

    // The rule's settings section for a rule set: "\~" and the name inserted after the
    // section's second component (the section itself for an empty or null name).
    std::string settingsSectionFor(const char* ruleSet) const;
    // The rule's default in the rule set: its own entry for the name, else defaultValue.
    bool defaultFor(const char* ruleSet) const;
    // Sets the default of a named rule set, or defaultValue for an empty name; marks the
    // rule modified when the default changes.
    void setDefaultFor(const char* ruleSet, bool on);
    // "true;Set=false;...": the first part sets defaultValue without marking the rule,
    // the others set the defaults of named rule sets. An empty text changes nothing.
    void parseDefaultValue(const char* text);
    // defaultValue as "true" or "false", then ";name=true" or ";name=false" for each
    // rule-set default.
    std::string defaultValueText() const;

    // The state stored in the settings for the rule set (null: the unnamed set, whose
    // default is defaultValue); nonzero is on.
    bool readActive(HKEY settings, const char* ruleSet) const;
    // The state in the rule set: activeUnnamed for a null or empty name; else the state
    // kept for this run, first read from the settings (or, without a key, taken from
    // the defaults) and then kept.
    bool isActiveIn(HKEY settings, const char* ruleSet);
    // Sets the state in the rule set (activeUnnamed for a null or empty name).
    void setActive(const char* ruleSet, bool on);
    // Stores the rule's state in the rule set in the settings (1 or 0).
    void writeActive(HKEY settings, const char* ruleSet);

    bool activeUnnamed = false;    // on/off in the unnamed rule set
    bool checked = false;          // the check mark shown in the rules dialog
    bool modified = false;         // the definition changed since it was last written
    bool deleted = false;          // deleted in the rules dialog, not yet carried out
    bool duplicatesOnly = false;   // "DuplicatesOnly": only thins out runs of same-named items
    bool defaultValue = false;     // "DefaultValue": state where nothing else gives one
    bool notFlag = false;          // "Not": the rule's own result is inverted
    bool isNew = false;            // made in the current rules dialog
    bool busy = false;             // testing the following duplicates of an item
    // Rule-set name (exact text) to the rule's default there; null until first used.
    std::unique_ptr<std::map<std::string, bool>> ruleSetDefaults;
    std::string file;              // its rules file, relative to the source directory
    std::string settingsSection;   // "Rules\<game system>" or "Rules\<game system>\<category>"
    std::string category;          // empty for a rule of the whole game system
    std::string name;              // unique in its table, compared without regard to case
    std::string value;             // the argument; its meaning depends on the type
    std::string description;       // the text shown in the rules dialog

protected:
    // The common frame of a test around the type's own judgement: whether the rule
    // leaves the item alone (a sublist, or a non-duplicate under duplicatesOnly), and
    // the finishing step (Not, then the duplicates fallback) applied to its result.
    bool notApplicable(const Item* item, const Item* previous) const;
    bool finishTest(Sheet* sheet, Item* item, Item* previous, bool accepted);
};

// Rules by name. Names are lower-cased before they are used as keys, so they compare
// without regard to case. The table owns its rules, but only freeRuleMap
// (model/gamesystem.h) deletes them: taking a rule out of the table leaves it alive.
class RuleTable {
    using Map = std::unordered_map<std::string, Rule*>;

public:
    using Position = Map::iterator;

    // The name as the table keys it.
    static std::string keyOf(const std::string& name)
    {
        std::string key = name;
        if (!key.empty())
            CharLowerBuffA(key.data(), (DWORD)key.size());
        return key;
    }
    // The rule of that name into `rule` (null when absent); whether there is one.
    bool lookup(const std::string& name, Rule*& rule) const
    {
        auto it = rules_.find(keyOf(name));
        rule = it == rules_.end() ? nullptr : it->second;
        return rule != nullptr;
    }
    // Puts the rule under the name, replacing (not deleting) a rule of that name.
    void add(const std::string& name, Rule* rule) { rules_[keyOf(name)] = rule; }
    // Takes the entry of that name out, without deleting its rule.
    void remove(const std::string& name) { rules_.erase(keyOf(name)); }
    // The position of the first rule (equal to the end when the table is empty).
    Position firstPosition() { return rules_.begin(); }
    // Gives the rule at the position with its key and advances; false at the end.
    bool next(Position& pos, std::string& name, Rule*& rule)
    {
        if (pos == rules_.end())
            return false;
        name = pos->first;
        rule = pos->second;
        ++pos;
        return true;
    }
    int count() const { return (int)rules_.size(); }
    // Empties the table without deleting the rules.
    void removeAll() { rules_.clear(); }

    CheckTreeItem* folderItem = nullptr;   // the category's folder in the rules dialog; not owned

private:
    Map rules_;
};

// The [DefaultValues] entries of a game system's rules files whose rule has not been
// read yet, each "reference=value", in the order read.
struct RuleDefaults {
    std::vector<std::string> entries;
};
