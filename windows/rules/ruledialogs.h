// The small dialogs of the selection rules dialog: the new rule (its type, category and
// rules file), the new rule category, the rule's own fields, and the choice of a rules
// file under the source directory.
#pragma once
#include <windows.h>

#include <string>

#include "services/basedialog.h"

class Rule;
class RuleTable;
struct GameSystem;

// "New Selection Rule": on OK, kind is 2 for a new category, or 1 with `rule` (owned by
// the caller, marked new, its file prepared for the game system) and the `table` of the
// chosen category; 0 when nothing was made.
class NewRuleDlg : public BaseDialog {
public:
    NewRuleDlg(HWND owner, GameSystem* gameSystem);
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

    GameSystem* gameSystem;
    int kind = 0;
    Rule* rule = nullptr;
    RuleTable* table = nullptr;

private:
    void ok();
};

// The name of a new category of rules, at most 32 characters; OK only with a name.
class NewCategoryDlg : public BaseDialog {
public:
    explicit NewCategoryDlg(HWND owner);
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

    std::string name;
};

// "Edit Rule": the rule's name, value, description and flags, its default in the rule
// set. OK refuses a name another rule of its table has and an empty field, stores the
// fields and writes a changed rule into its file; when the write fails the rule keeps
// what it had and the dialog stays open.
class EditRuleDlg : public BaseDialog {
public:
    EditRuleDlg(HWND owner, GameSystem* gameSystem, const std::string& ruleSet, Rule* rule);
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

    GameSystem* gameSystem;
    std::string ruleSet;   // empty: the unnamed set
    Rule* rule;
    bool written = false;   // the rule was written into its file

private:
    void ok();
};

// The "Select Rule File" open dialog starting at the source directory joined with the
// name; on true the name is the chosen file relative to the source directory. A file
// outside the source directory is refused with a message.
bool chooseRulesFile(HWND owner, std::string& name);
