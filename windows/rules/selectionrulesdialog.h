// The Selection Rules dialog: every selection rule of one game system in a check tree,
// the game system's own rules at the root and each category's under its folder. The
// user switches rules on and off for the chosen rule set, makes, changes and deletes
// rules and rule categories, and adds and deletes rule sets. The rules dialogs that it
// opens are windows/rules/ruledialogs.h.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "services/basedialog.h"
#include "services/checktree.h"

class CheckTreeWindow;
class Rule;
class RuleTable;
struct GameSystem;
struct Sheet;

// A category of rules in the tree: a folder showing the category's name.
class RuleFolderItem : public CheckTreeItem {
public:
    explicit RuleFolderItem(const char* name) : name(name ? name : "") {}
    bool isChecked() const override { return false; }
    void setChecked(bool) override {}
    void getText(std::string& text) const override { text = name; }
    bool isFolder() const override { return true; }

    std::string name;
};

class SelectionRulesDlg : public BaseDialog {
public:
    // `callerRuleSet`: the caller's owned rule-set name (malloc'ed, null for the unnamed
    // set), replaced when the user leaves with OK in another rule set; null when the
    // caller has none (the frame).
    SelectionRulesDlg(HWND owner, GameSystem* gameSystem, const char* categoryName, char** callerRuleSet);
    ~SelectionRulesDlg() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR onNotify(WPARAM wParam, LPARAM lParam) override;
    void onDestroy() override;

    // Adds the rule set (leading blanks dropped) and makes it current, after committing
    // the current one; false after a message for a name that is not allowed or already
    // there.
    bool addRuleSet(const char* name);

    // Whether the dialog should report a change to its caller.
    bool changed() const { return changed_; }
    // Whether a change took effect before the dialog ended, whichever way it ends.
    bool committedChange() const { return committedChange_; }

private:
    // The game system's table and every category's, made when missing.
    std::vector<RuleTable*> tables();
    std::vector<Rule*> rules();
    // Carries out deletions and writes the states that the checks changed in the current
    // rule set.
    void commit();
    // Reads every rule's state in the current rule set and shows it.
    void loadStates();
    void ruleSetChanged();
    void deleteRuleSet();
    void newRule();
    void changeRule();
    void deleteRule();
    void updateButtons();
    // Detaches the rules from the tree and frees the folders.
    void releaseTree();
    Rule* selectedRule() const;
    HWND combo() const;

    std::string categoryName_;
    char** callerRuleSet_;
    std::string ruleSet_;   // the current rule set; empty: the unnamed set
    GameSystem* gameSystem_;
    CheckTreeWindow* view_ = nullptr;   // owned by the tree window
    bool changed_ = false;
    bool committedChange_ = false;
    std::string ruleSetList_;   // the game system's rule sets, ';'-separated
    std::vector<std::unique_ptr<RuleFolderItem>> folders_;
};

// Runs the dialog for the game system; 1 when the user left with OK and something
// changed (a state written, a rule deleted, a rule set added or the caller's rule set
// changed), else 0. Also 1 after Cancel when a rule-set switch or addition had already
// carried out deletions or written states: whoever holds a rule set must build it again.
int editSelectionRules(HWND owner, GameSystem* gameSystem, const char* categoryName, char** ruleSet);
// The sheet's rules (the rule set it carries), after closing the select-item window;
// the sheet is marked changed when the user chose another rule set. Whether the rules
// changed.
bool editSheetSelectionRules(HWND owner, Sheet* sheet, const char* categoryName);
