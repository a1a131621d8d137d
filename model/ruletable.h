// Selection rules as the sheet model holds them: a table from rule name to rule, one per
// game system and one per category, and the rule sets read from *.rules files. The rules
// themselves are made by the selection-rule code; the model only owns and frees them.
#pragma once
#include <windows.h>

#include <map>
#include <string>

// One selection rule.
class Rule {
public:
    virtual ~Rule() = default;
};

// The rule sets of a game system, read from its *.rules files.
class RuleSetList {
public:
    virtual ~RuleSetList() = default;
};

// Rules by name; names compare without regard to case. The table does not delete its
// rules: freeRuleMap does.
class RuleTable {
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return lstrcmpiA(a.c_str(), b.c_str()) < 0;
        }
    };
    using Map = std::map<std::string, Rule*, NoCaseLess>;

public:
    using Position = Map::iterator;

    // The position of the first rule (equal to the end when the table is empty).
    Position firstPosition() { return rules_.begin(); }
    // Gives the rule at the position with its name and advances; false at the end.
    bool next(Position& pos, std::string& name, Rule*& rule)
    {
        if (pos == rules_.end())
            return false;
        name = pos->first;
        rule = pos->second;
        ++pos;
        return true;
    }
    // Puts a rule under a name and gives the rule it replaced, or null.
    Rule* set(const std::string& name, Rule* rule)
    {
        Rule*& slot = rules_[name];
        Rule* old = slot;
        slot = rule;
        return old;
    }
    Rule* find(const std::string& name) const
    {
        auto it = rules_.find(name);
        return it == rules_.end() ? nullptr : it->second;
    }
    int count() const { return (int)rules_.size(); }
    // Empties the table without deleting the rules.
    void removeAll() { rules_.clear(); }

private:
    Map rules_;
};
