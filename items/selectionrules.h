// Selection rules: which items of a game system's categories a sheet may choose. A game
// system's table holds the rules of every category, each category's table its own; a
// rule is on or off separately in every rule set (the name a sheet carries; none is the
// unnamed set). Whoever offers items asks getSheetRuleSet for the rules that are on for
// the sheet and category, and offers an item only when RuleSet::allows accepts it.
//
// The rule record and the tables are the model's (model/ruletable.h); the types, their
// tests, the on/off states and the rule sets are here. Rules files: items/rulesfile.h.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "model/ruletable.h"

struct Category;

// Splits a rule's value at ';' into entries, untrimmed; an empty value is one empty
// entry.
class ValueListScanner {
public:
    explicit ValueListScanner(const std::string& text, char separator = ';');
    // The next entry; false once the text is used up. With `negated`, a leading '!' is
    // skipped and reported there.
    bool next(std::string& entry, bool* negated = nullptr);

private:
    char separator_;
    std::string text_;
    int position_ = 0;   // start of the next entry; -1 when used up
};

// A rule's value split into entries once and made again only when the value changes:
// a list is filled by testing every item of a category, and splitting the value for each
// item cost more than the tests themselves.
class RuleEntries {
public:
    struct Entry {
        std::string text;
        bool negated = false;
        char code[4] = {};   // the text's first four bytes, zero-padded (data-sheet codes)
    };
    // The entries of the value, a leading '!' read as negation when `negation` is set.
    const std::vector<Entry>& of(const std::string& value, bool negation);

private:
    std::string source_;
    bool made_ = false;
    bool negation_ = false;
    std::vector<Entry> entries_;
};

// "Expression": accepts the item when its value, with the item's option references
// substituted, is true (a non-empty text counts as true); also when it cannot be
// evaluated. The base Rule tests the same way.
class ExpressionRule : public Rule {
public:
    using Rule::Rule;
};

// "Requirement": the value names (the leading part of) a list of the sheet; the item is
// accepted when its requirements are met for that list, rejected when there is no such
// list. Not and the duplicates fallback do not apply.
class RequirementRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;
};

// "Suppress Category": category patterns; an item that matches a plain one, or fails a
// '!' one, is rejected.
class SuppressCategoryRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;

private:
    RuleEntries entries_;
};

// "Suppress Item": item names; compared with the item's name and original name.
class SuppressItemRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;

private:
    RuleEntries entries_;
};

// "Suppress Item Prefix": leading parts of item names.
class SuppressItemPrefixRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;

private:
    RuleEntries entries_;
};

// "Suppress Datasheet ID": four-character data-sheet codes (a shorter entry is padded
// with zero bytes, a longer one cut).
class SuppressDataSheetIdRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;

private:
    RuleEntries entries_;
};

// "Suppress Sublist": sublist names; items inside a sublist of such a name, at any
// depth, are rejected. A leading '!' is part of the name.
class SuppressSublistRule : public Rule {
public:
    using Rule::Rule;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;

private:
    RuleEntries entries_;
};

// "Rules List": references to other rules ("Category:Rule" or "Rule", '!' before one to
// switch it the other way). Checking it in the rules dialog checks the rules it lists;
// it accepts every item.
class RulesListRule : public Rule {
public:
    RulesListRule(GameSystem* gameSystem, const char* settingsSection, const char* category, const char* name,
                  const char* value, const char* description);
    void setChecked(bool on) override;
    const char* typeName() const override;
    bool test(Sheet* sheet, Item* item, Item* previous) override;
    void attachView(CheckTreeView* view) override;
    void detachView() override;

    GameSystem* gameSystem;          // not owned
    CheckTreeView* view = nullptr;   // not owned: the rules dialog's tree while it shows the rule
};

// The rules that are on for one sheet and category; the rules stay their tables'.
class RuleSet {
public:
    explicit RuleSet(Sheet* sheet);
    // Whether every rule accepts the item (`previous`: the item before it, or null). A
    // `see` item is judged by a category rule through the item it refers to in that
    // category, when there is one.
    bool allows(Item* item, Item* previous);

    std::vector<Rule*> rules;   // not owned
    Sheet* sheet;               // not owned
};

// A new rule of the type named (case-insensitively; an unknown name gives a plain Rule,
// which tests as an expression); null when out of memory. Only a rules list keeps the
// game system.
Rule* createRule(GameSystem* gameSystem, const char* typeName, const char* settingsSection, const char* category,
                 const char* name, const char* value, const char* description);
// The table a rule of the category belongs to: the game system's own for an empty
// name; a missing category (name cut to 31 characters) and a missing table are made.
// Null after "Insufficient memory." when the category cannot be made.
RuleTable* getRuleTable(GameSystem* gameSystem, const char* categoryName);
// Gives the rule a new name and keeps the table's entry under it.
void renameRule(RuleTable* table, Rule* rule, const char* name);
// Sets the rule's file without marking it modified.
void setTextMember(Rule* rule, const char* text);
// 1 for "true" (any case), else 0.
int isTrueText(const char* text);

// The rules of the game system's table and then of the category's table that are on in
// the rule set, in table order; null when there are none (or the sheet has no game
// system).
std::unique_ptr<RuleSet> buildRuleSet(Sheet* sheet, const char* categoryName, HKEY settings, const char* ruleSet);
// buildRuleSet for the sheet's own rule set, with the settings opened for the call.
std::unique_ptr<RuleSet> getSheetRuleSet(Sheet* sheet, const char* categoryName);
