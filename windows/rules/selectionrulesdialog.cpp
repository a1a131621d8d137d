/*
 * Shows a game system's selection rules as a tree of check marks and stores the user's choices for
 * one rule set at a time. Opening fills the tree from the rule tables and the settings; check
 * marks and deletions then stay in the rule objects until commit() stores them, which happens on
 * OK and before another rule set is loaded. New and edited rules and new rule set names are kept
 * at once, so cancelling does not undo them, and committedChange_ remembers that for the caller.
 * The tree holds pointers to rules and folders, so releaseTree() must empty it before the folders
 * go.
 */
#include "windows/rules/selectionrulesdialog.h"

#include <cstdio>
#include <cstring>

#include "items/rulesfile.h"
#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/rules/checktreewindow.h"
#include "windows/rules/ruledialogs.h"
#include "windows/selectitem/selectitemcommand.h"

namespace {

// Stands for the unnamed rule set in the combo box. Everywhere else that set is an empty string,
// so this text must not get into ruleSet_ or the stored list.
constexpr const char* kNoRuleSet = "(None)";
constexpr int kHelpContext = 208;
constexpr int kAddRuleSetHelpContext = 258;
constexpr int kRuleSetListSize = 2000;

bool sameText(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The combo box entry's text.
std::string comboText(HWND combo, int index)
{
    int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
    // CB_GETLBTEXTLEN answers with a negative value for an index that does not exist.
    if (length < 0)
        return std::string();
    std::string text(length + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

// The rule sets in the combo box other than "(None)", ';'-separated.
std::string joinedRuleSets(HWND combo)
{
    std::string joined;
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        std::string name = comboText(combo, i);
        // With the entries "(None)", "Home" and "Club" the result is "Home;Club": the placeholder
        // is skipped and no separator is left at either end.
        if (name == kNoRuleSet)
            continue;
        joined += (joined.empty() ? "" : ";") + name;
    }
    return joined;
}

// The entry of that name other than "(None)" (without regard to case), or -1.
int findRuleSet(HWND combo, const char* name)
{
    int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        std::string text = comboText(combo, i);
        if (text != kNoRuleSet && sameText(text.c_str(), name))
            return i;
    }
    return -1;
}

// Rule sets' names are parts of settings sections and of the ';'-separated list.
bool legalRuleSetName(const char* name) { return *name != '~' && *name != '(' && !strpbrk(name, "\\=;"); }

// "Add Rule Set": the name goes to the rules dialog, which keeps this open while it
// refuses the name.
class AddRuleSetDlg : public BaseDialog {
public:
    AddRuleSetDlg(HWND owner, SelectionRulesDlg* rulesDialog)
        : BaseDialog("AddRuleSet", owner, kAddRuleSetHelpContext), rulesDialog_(rulesDialog)
    {
    }
    INT_PTR onInitDialog() override
    {
        centerWindow();
        return 1;
    }
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id != IDOK)
            return BaseDialog::onCommand(id, wParam, lParam);
        std::string name;
        getItemText(IDC_ADDRULESET_NAME, name);
        trimString(name);
        // The rules dialog shows its own message when it refuses a name, so here the dialog only
        // has to stay open for another try.
        if (rulesDialog_->addRuleSet(name.c_str()))
            endDialog(IDOK);
        return 1;
    }

private:
    SelectionRulesDlg* rulesDialog_;
};

}   // namespace

// ruleSet_ is a working copy. The caller's text is left alone until OK, so cancelling never
// changes it. A null pointer, or a pointer to null text, means the unnamed set.
SelectionRulesDlg::SelectionRulesDlg(HWND owner, GameSystem* gameSystem, const char* categoryName, char** callerRuleSet)
    : BaseDialog("SelectionRules", owner, kHelpContext), categoryName_(categoryName ? categoryName : ""),
      callerRuleSet_(callerRuleSet), gameSystem_(gameSystem)
{
    if (callerRuleSet_ && *callerRuleSet_)
        ruleSet_ = *callerRuleSet_;
}

// Does nothing when the tree was already released by OK, Cancel or the window's destruction, since
// view_ is null by then.
SelectionRulesDlg::~SelectionRulesDlg() { releaseTree(); }

HWND SelectionRulesDlg::combo() const { return getItem(IDC_RULES_RULESET); }

// The game system's own table comes first, then one for each category in list order. Missing
// tables are created, so the positions match the category list, and onInitDialog relies on that to
// pair them.
std::vector<RuleTable*> SelectionRulesDlg::tables()
{
    std::vector<RuleTable*> out;
    if (!gameSystem_->rules)
        gameSystem_->rules = new RuleTable;
    out.push_back(gameSystem_->rules);
    for (Category* category = gameSystem_->categories; category; category = category->next) {
        if (!category->rules)
            category->rules = new RuleTable;
        out.push_back(category->rules);
    }
    return out;
}

// A flat copy of the pointers from all tables. Rules marked deleted are still among them until
// commit() removes them.
std::vector<Rule*> SelectionRulesDlg::rules()
{
    std::vector<Rule*> out;
    for (RuleTable* table : tables()) {
        std::string name;
        Rule* rule = nullptr;
        for (auto pos = table->firstPosition(); table->next(pos, name, rule);)
            out.push_back(rule);
    }
    return out;
}

// Builds the tree, then the list of rule sets. Rules are attached to the view only at the end,
// when all of them have their state and their place in the tree.
INT_PTR SelectionRulesDlg::onInitDialog()
{
    centerOverFrame(window());
    char format[128] = "";
    // The caption from the dialog template serves as the format into which the game system's name
    // is put.
    GetWindowTextA(window(), format, sizeof format);
    char caption[200];
    snprintf(caption, sizeof caption, format, gameSystem_->name);
    SetWindowTextA(window(), caption);

    // Not deleted by this class: the tree window owns the object and deletes it when it is
    // destroyed.
    view_ = new CheckTreeWindow(getItem(IDC_RULES_TREE));
    HKEY settings = openSettingsKey();
    auto show = [&](RuleTable* table, CheckTreeItem* folder) {
        std::string name;
        Rule* rule = nullptr;
        for (auto pos = table->firstPosition(); table->next(pos, name, rule);) {
            // Also clears marks left from an earlier use of the dialog: a rule that was deleted
            // there and then cancelled is still in its table and appears again.
            rule->setChecked(rule->isActiveIn(settings, ruleSet_.c_str()));
            rule->deleted = false;
            rule->modified = false;
            view_->insertItem(rule, folder);
        }
    };
    std::vector<RuleTable*> all = tables();
    show(all[0], nullptr);
    RuleFolderItem* opened = nullptr;
    // Starts at 1 because entry 0 of the list is the game system's own table, whose rules were
    // just shown at the root.
    size_t index = 1;
    for (Category* category = gameSystem_->categories; category; category = category->next, index++) {
        // The folders are held through pointers, so their addresses in the tree and in the tables
        // stay valid while the vector grows.
        folders_.push_back(std::make_unique<RuleFolderItem>(category->name));
        RuleFolderItem* folder = folders_.back().get();
        all[index]->folderItem = folder;
        view_->insertItem(folder, nullptr);
        show(all[index], folder);
        if (!opened && !categoryName_.empty() && sameText(category->name, categoryName_.c_str()))
            opened = folder;
    }
    if (opened) {
        view_->expandItem(opened, TVE_EXPAND);
        view_->selectItem(opened);
    }

    char stored[kRuleSetListSize];
    readSettingString(settings, setting::rulesets, gameSystem_->name, "", stored, sizeof stored);
    closeSettingsKey(settings);
    ruleSetList_ = stored;
    std::vector<std::string> names;
    splitRuleSetNames(stored, names);
    HWND box = combo();
    for (const std::string& name : names)
        SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)name.c_str());
    SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)kNoRuleSet);
    // A sheet can name a set that is missing from the stored list. It is added here to the combo
    // box and to ruleSetList_, but the settings only receive it when the list is next written.
    if (!ruleSet_.empty() && findRuleSet(box, ruleSet_.c_str()) < 0) {
        ruleSetList_ += (ruleSetList_.empty() ? "" : ";") + ruleSet_;
        SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)ruleSet_.c_str());
    }
    int selected = ruleSet_.empty() ? -1 : findRuleSet(box, ruleSet_.c_str());
    // Without a named set, the placeholder entry is selected.
    if (selected < 0)
        selected = (int)SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)kNoRuleSet);
    SendMessageA(box, CB_SETCURSEL, selected, 0);

    for (Rule* rule : rules())
        rule->attachView(view_);
    updateButtons();
    return 1;
}

// Null when nothing is selected, when a folder is selected, and after releaseTree() has cleared
// view_.
Rule* SelectionRulesDlg::selectedRule() const
{
    CheckTreeItem* item = view_ ? view_->getSelectedItem() : nullptr;
    return item && !item->isFolder() ? static_cast<Rule*>(item) : nullptr;
}

void SelectionRulesDlg::updateButtons()
{
    HWND box = combo();
    int selected = (int)SendMessageA(box, CB_GETCURSEL, 0, 0);
    EnableWindow(getItem(IDC_RULES_DELETE_RULESET), selected >= 0 && comboText(box, selected) != kNoRuleSet);
    bool rule = selectedRule() != nullptr;
    EnableWindow(getItem(IDC_RULES_CHANGE), rule);
    EnableWindow(getItem(IDC_RULES_DELETE), rule);
}

// Carries out the pending deletions and stores the check marks that differ from the state in
// ruleSet_. It must run while ruleSet_ still names the set those marks belong to. It sets changed_
// but never clears it, so earlier changes stay counted.
void SelectionRulesDlg::commit()
{
    HKEY settings = openSettingsKey();
    bool anything = false;
    for (RuleTable* table : tables()) {
        // The rules are copied out first, because removing one from the table during the walk
        // would disturb the position.
        std::vector<Rule*> held;
        std::string name;
        Rule* rule = nullptr;
        for (auto pos = table->firstPosition(); table->next(pos, name, rule);)
            held.push_back(rule);
        for (Rule* r : held) {
            if (r->deleted) {
                // The section stays in the file, blanked, so that it is not read again.
                std::string value = r->value, description = r->description;
                // Writing a rule with empty value and description is what blanks its section. The
                // old texts are kept so that a failed write can put them back.
                r->value.clear();
                r->description.clear();
                if (!r->writeToFile(gameSystem_)) {
                    // Not blanked: the rule stays, and shows again the next time.
                    r->value = value;
                    r->description = description;
                    r->deleted = false;
                    continue;
                }
                // The rule leaves the table and the view before it is deleted, so neither keeps a
                // pointer to it.
                table->remove(r->name);
                r->detachView();
                delete r;
                anything = true;
                continue;
            }
            // Only differences are written. A rule that is checked but not active in the set is
            // made active and stored; one whose state already matches causes no write.
            if (r->isActiveIn(settings, ruleSet_.c_str()) != r->checked) {
                r->setActive(ruleSet_.c_str(), r->checked);
                r->writeActive(settings, ruleSet_.c_str());
                anything = true;
            }
            // An edited rule counts as a change only when it is active in this set, since an
            // inactive one has no effect there.
            if (r->modified && r->isActiveIn(settings, ruleSet_.c_str()))
                anything = true;
        }
    }
    closeSettingsKey(settings);
    if (anything)
        changed_ = true;
}

// Reads every rule's state in the current set and brings rule and picture in line with it. Check
// marks not yet stored are overwritten, so commit() has to come first.
void SelectionRulesDlg::loadStates()
{
    HKEY settings = openSettingsKey();
    for (Rule* rule : rules()) {
        bool on = rule->readActive(settings, ruleSet_.c_str());
        rule->setActive(ruleSet_.c_str(), on);
        view_->setCheckImage(rule, on);
        rule->setChecked(on);
    }
    closeSettingsKey(settings);
}

void SelectionRulesDlg::ruleSetChanged()
{
    // The combo box already shows the new set while ruleSet_ still holds the old one, so the check
    // marks are stored under the old name. Only then may ruleSet_ change.
    commit();
    // What was just stored stays stored even if the user cancels later.
    committedChange_ = committedChange_ || changed_;
    HWND box = combo();
    int selected = (int)SendMessageA(box, CB_GETCURSEL, 0, 0);
    std::string name = selected >= 0 ? comboText(box, selected) : std::string();
    ruleSet_ = name == kNoRuleSet ? std::string() : name;
    loadStates();
    updateButtons();
}

// Returns false with a message when the name is refused, before anything has been stored or
// changed. Otherwise the new set becomes the current one.
bool SelectionRulesDlg::addRuleSet(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        text++;
    if (!legalRuleSetName(text)) {
        showMessageBox(window(), "Illegal Rule Set Name", MB_ICONEXCLAMATION,
                       "The rule set name %s is not allowed. The characters =, (, ~, \\ and ; are illegal.", text);
        return false;
    }
    HWND box = combo();
    if (findRuleSet(box, text) >= 0) {
        showMessageBox(window(), "Name Already Defined", MB_ICONEXCLAMATION, "The rule set name %s is already defined.",
                       text);
        return false;
    }
    // Stores the check marks under the set being left, before ruleSet_ takes the new name.
    commit();
    int at = (int)SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)text);
    // Selecting an entry by message sends no CBN_SELCHANGE, so ruleSetChanged() does not run and
    // the following lines load the new set themselves.
    SendMessageA(box, CB_SETCURSEL, at, 0);
    ruleSet_ = text;
    loadStates();
    ruleSetList_ += (ruleSetList_.empty() ? "" : ";") + std::string(text);
    HKEY settings = openSettingsKey();
    writeSettingString(settings, setting::rulesets, gameSystem_->name, ruleSetList_.c_str());
    closeSettingsKey(settings);
    changed_ = true;
    committedChange_ = true;
    updateButtons();
    return true;
}

// Takes the name off the list and out of the settings' list of sets. The states stored for the
// rules under that name are not touched here.
void SelectionRulesDlg::deleteRuleSet()
{
    HWND box = combo();
    int selected = (int)SendMessageA(box, CB_GETCURSEL, 0, 0);
    std::string name = selected >= 0 ? comboText(box, selected) : std::string(kNoRuleSet);
    if (name == kNoRuleSet) {
        showMessageBox(window(), "Cannot Delete", MB_ICONEXCLAMATION, "This rule set cannot be deleted.");
        return;
    }
    int answer = showMessageBox(window(), "Delete Rule Set?", MB_YESNOCANCEL | MB_ICONQUESTION,
                                "Do you want to delete the rule set '%s'?\r\n\r\nAny character sheets using the rule "
                                "set will retain their settings. To delete the rule set completely, all character "
                                "sheets using it must be changed to use a different rule set.",
                                name.c_str());
    if (answer != IDYES)
        return;
    SendMessageA(box, CB_DELETESTRING, selected, 0);
    // Built again from the entries that remain, so the separators come out right wherever the name
    // stood.
    ruleSetList_ = joinedRuleSets(box);
    HKEY settings = openSettingsKey();
    writeSettingString(settings, setting::rulesets, gameSystem_->name, ruleSetList_.c_str());
    closeSettingsKey(settings);
    SendMessageA(box, CB_SETCURSEL, SendMessageA(box, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)kNoRuleSet), 0);
    updateButtons();
}

// Runs the new rule dialog and then, depending on its kind, either the category name dialog or the
// edit dialog.
void SelectionRulesDlg::newRule()
{
    NewRuleDlg made(window(), gameSystem_);
    if (made.doModal() != IDOK) {
        updateButtons();
        return;
    }
    if (made.kind == 2) {
        NewCategoryDlg category(window());
        if (category.doModal() == IDOK) {
            // A category that already has a folder in the tree is left as it is, so entering its
            // name again adds no second folder.
            if (RuleTable* table = getRuleTable(gameSystem_, category.name.c_str()); table && !table->folderItem) {
                Category* found = findCategory(gameSystem_, category.name.c_str(), 1);
                folders_.push_back(std::make_unique<RuleFolderItem>(found ? found->name : category.name.c_str()));
                table->folderItem = folders_.back().get();
                view_->insertItem(folders_.back().get(), nullptr);
            }
        }
    } else if (made.kind == 1 && made.rule) {
        Rule* rule = made.rule;
        // The rule is in no table yet, so this method owns it until the edit is accepted; on
        // Cancel it is detached and deleted.
        rule->attachView(view_);
        EditRuleDlg edit(window(), gameSystem_, ruleSet_, rule);
        if (edit.doModal() == IDOK) {
            // Added only now because the table is keyed by name and the rule gets its name in the
            // edit dialog.
            made.table->add(rule->name, rule);
            // The game system's own table has no folder item, and a null parent puts the rule at
            // the root.
            view_->insertItem(rule, made.table->folderItem);
            view_->selectItem(rule);
            committedChange_ = true;
        } else {
            rule->detachView();
            delete rule;
        }
    }
    updateButtons();
}

void SelectionRulesDlg::changeRule()
{
    Rule* rule = selectedRule();
    if (!rule)
        return;
    EditRuleDlg edit(window(), gameSystem_, ruleSet_, rule);
    if (edit.doModal() == IDOK) {
        // The name may have changed, so the entry needs its new text and its new place among its
        // siblings.
        view_->refreshItem(rule);
        if (edit.written)
            committedChange_ = true;
    }
}

// Takes the rule out of the tree and marks it. The object stays in its table until commit(), so
// Cancel keeps the rule.
void SelectionRulesDlg::deleteRule()
{
    Rule* rule = selectedRule();
    if (!rule)
        return;
    view_->deleteItem(rule);
    rule->deleted = true;
    updateButtons();
}

INT_PTR SelectionRulesDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_RULES_NEW: newRule(); return 1;
    case IDC_RULES_CHANGE: changeRule(); return 1;
    case IDC_RULES_DELETE: deleteRule(); return 1;
    case IDC_RULES_RULESET:
        // The combo box sends other notifications under the same id, such as opening and closing
        // its list; only a new selection may store and load states.
        if (HIWORD(wParam) == CBN_SELCHANGE)
            ruleSetChanged();
        return 1;
    case IDC_RULES_ADD_RULESET: {
        AddRuleSetDlg add(window(), this);
        add.doModal();
        return 1;
    }
    case IDC_RULES_DELETE_RULESET: deleteRuleSet(); return 1;
    case IDOK: {
        bool replaced = false;
        if (callerRuleSet_) {
            const char* caller = *callerRuleSet_;
            // A null caller text and an empty ruleSet_ both mean the unnamed set and do not
            // differ. The comparison respects case, so going from "home" to "Home" replaces the
            // text.
            bool differs = caller ? ruleSet_ != caller : !ruleSet_.empty();
            if (differs) {
                if (ruleSet_.empty())
                    freeText(*callerRuleSet_);
                else
                    replaceText(*callerRuleSet_, ruleSet_.c_str());
                replaced = true;
            }
        }
        // Comes before releaseTree(), so that rules deleted here are gone from their tables before
        // the remaining ones are walked and detached.
        commit();
        releaseTree();
        endDialog(changed_ || replaced ? 1 : 0);
        return 1;
    }
    // Nothing is committed: check marks and deletions made since the last commit are dropped, and
    // the next opening reads the states again.
    case IDCANCEL:
        releaseTree();
        endDialog(IDCANCEL);
        return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

INT_PTR SelectionRulesDlg::onNotify(WPARAM wParam, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // view_ is null while the tree is being emptied, and its notifications then go to the base
    // class instead of to entries that are going away.
    if (!view_ || header->idFrom != IDC_RULES_TREE)
        return BaseDialog::onNotify(wParam, lParam);
    if (header->code == NM_DBLCLK) {
        // Posted, not sent, so the edit dialog opens after the tree has finished handling the
        // double click. On a folder the command has no effect, because changeRule() finds no
        // selected rule.
        PostMessageA(window(), WM_COMMAND, MAKEWPARAM(IDC_RULES_CHANGE, BN_CLICKED), (LPARAM)getItem(IDC_RULES_CHANGE));
        return 1;
    }
    if (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW) {
        updateButtons();
        return 1;
    }
    return view_->onNotify(header);
}

void SelectionRulesDlg::onDestroy()
{
    releaseTree();
    BaseDialog::onDestroy();
}

// Empties the tree and cuts the links between it, the rules and the folders. It may be called
// repeatedly: OK, Cancel, the window's destruction and the destructor all do so, and only the
// first call finds view_ set.
void SelectionRulesDlg::releaseTree()
{
    if (!view_)
        return;
    CheckTreeWindow* view = view_;
    view_ = nullptr;   // no notification of the emptying tree reaches the rules
    SendMessageA(view->window(), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
    for (Rule* rule : rules()) {
        rule->detachView();
        // The rules outlive the dialog, so the tree handle they keep must not be left pointing
        // into a tree that is gone.
        rule->treeItem = nullptr;
    }
    for (RuleTable* table : tables())
        table->folderItem = nullptr;
    // Last, since the tree items and the tables pointed to these folders until now.
    folders_.clear();
}

// Returns 1 when something changed, otherwise 0. OK ends the dialog with 1 or 0 directly; Cancel
// gives 1 only if something had already been stored, such as the marks of a set the user switched
// away from.
int editSelectionRules(HWND owner, GameSystem* gameSystem, const char* categoryName, char** ruleSet)
{
    if (!gameSystem)
        return 0;
    SelectionRulesDlg dialog(owner, gameSystem, categoryName, ruleSet);
    INT_PTR result = dialog.doModal();
    return result == 1 || (result == IDCANCEL && dialog.committedChange()) ? 1 : 0;
}

// Edits the rules with the sheet's own rule set text as the one to be replaced. The return value
// tells whether anything changed; marking the sheet modified depends only on its rule set name.
bool editSheetSelectionRules(HWND owner, Sheet* sheet, const char* categoryName)
{
    if (!sheet)
        return false;
    closeSelectItemWindow();
    std::string before = sheet->ruleSet ? sheet->ruleSet : "";
    // Kept apart from the text because null and an empty string would compare equal, and a change
    // between the two also marks the sheet modified.
    bool hadOne = sheet->ruleSet != nullptr;
    int changed = editSelectionRules(owner, sheet->gameSystem, categoryName, &sheet->ruleSet);
    if (hadOne != (sheet->ruleSet != nullptr) || before != (sheet->ruleSet ? sheet->ruleSet : ""))
        markSheetModified(sheet, 1);
    return changed != 0;
}
