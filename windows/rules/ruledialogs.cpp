/*
 * Collects what the user enters about selection rules and turns it into rule objects and sections
 * of rules files. The new rule dialog hands back a rule that has no name and is in no table yet;
 * the edit dialog then names it, checks its fields and writes it, so the two are run one after the
 * other. A rule's table belongs either to the whole game system or to one category, and an empty
 * category text stands for the first. Edits go straight into the rule object, with a snapshot kept
 * to undo them when the file cannot be written.
 */
#include "windows/rules/ruledialogs.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "items/rulesfile.h"
#include "items/selectionrules.h"
#include "model/gamesystem.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"

namespace {

constexpr int kNewRuleHelpContext = 210;
constexpr int kEditRuleHelpContext = 209;
constexpr int kRuleFileHelpContext = 211;
constexpr int kNewCategoryHelpContext = 212;
constexpr int kCategoryNameLimit = 32;
// Shown in place of an empty category or an empty rule set name. It is display text only:
// NewRuleDlg::ok turns it back into an empty string before a rule is made.
constexpr const char* kNoCategory = "(None)";
constexpr const char* kCategoryType = "Category";

// The texts double as the type names passed to createRule, so changing one changes what is
// created. kCategoryType is in the list as well, but choosing it leads to a new category instead
// of a rule.
const char* const kRuleTypes[] = {
    "Suppress Category", "Expression", "Suppress Item", "Suppress Item Prefix", "Suppress Datasheet ID",
    "Suppress Sublist",  "Rules List", kCategoryType,   "Requirement",
};

bool sameText(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// The selected entry's text, or an empty string when nothing is selected. The buffer has one byte
// more than the reported length because CB_GETLBTEXT also writes the terminator, and the final
// resize drops it again: "Expression" needs 11 bytes and ends as 10 characters.
std::string selectedComboText(HWND combo)
{
    int selected = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selected < 0)
        return std::string();
    int length = (int)SendMessageA(combo, CB_GETLBTEXTLEN, selected, 0);
    std::string text(length > 0 ? length + 1 : 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, selected, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

// The first directory of the game system's search path, trimmed; empty without one.
std::string firstSearchDirectory(const GameSystem* gs)
{
    if (!gs->searchPath)
        return std::string();
    std::string first = gs->searchPath;
    // A search path of "C:\a ;D:\b" gives "C:\a": the text is cut at the first semicolon and the
    // blank left before it is trimmed.
    size_t cut = first.find(';');
    if (cut != std::string::npos)
        first.resize(cut);
    trimString(first);
    return first;
}

// What an edit may change in a rule, to be put back when its write fails.
struct RuleSnapshot {
    // The map of defaults by rule set is copied, not pointed to, because the edit changes the
    // rule's own map. A rule without such a map is remembered as having none.
    explicit RuleSnapshot(const Rule& rule)
        : name(rule.name), value(rule.value), description(rule.description), duplicatesOnly(rule.duplicatesOnly),
          notFlag(rule.notFlag), defaultValue(rule.defaultValue), modified(rule.modified), checked(rule.checked),
          defaults(rule.ruleSetDefaults ? std::make_unique<std::map<std::string, bool>>(*rule.ruleSetDefaults)
                                        : nullptr)
    {
    }
    // Puts the saved fields back. It can be used once per snapshot, since the map of defaults is
    // moved out of it.
    void restore(Rule& rule, RuleTable* table, bool inTable)
    {
        // The table finds rules by name, so the rule has to leave it under the name it has now,
        // before the old name returns, and is then added again under the old one. Changing the
        // name first would leave an entry under the refused name.
        if (inTable)
            table->remove(rule.name);
        rule.name = name;
        if (inTable)
            table->add(rule.name, &rule);
        rule.value = value;
        rule.description = description;
        rule.duplicatesOnly = duplicatesOnly;
        rule.notFlag = notFlag;
        rule.defaultValue = defaultValue;
        rule.modified = modified;
        rule.checked = checked;
        rule.ruleSetDefaults = std::move(defaults);
    }

    std::string name, value, description;
    bool duplicatesOnly, notFlag, defaultValue, modified, checked;
    std::unique_ptr<std::map<std::string, bool>> defaults;
};

}   // namespace

// ---- New Selection Rule ----

NewRuleDlg::NewRuleDlg(HWND owner, GameSystem* gameSystem)
    : BaseDialog("NewRule", owner, kNewRuleHelpContext), gameSystem(gameSystem)
{
}

// Fills the lists and proposes a rules file. Each category entry carries the pointer to its rule
// table as item data, so ok() gets the table from the selection without a search; tables that do
// not exist yet are created here for that reason.
INT_PTR NewRuleDlg::onInitDialog()
{
    HWND categories = getItem(IDC_NEWRULE_CATEGORY);
    if (!gameSystem->rules)
        gameSystem->rules = new RuleTable;
    int at = (int)SendMessageA(categories, CB_ADDSTRING, 0, (LPARAM)kNoCategory);
    SendMessageA(categories, CB_SETITEMDATA, at, (LPARAM)gameSystem->rules);
    for (Category* category = gameSystem->categories; category; category = category->next) {
        if (!category->rules)
            category->rules = new RuleTable;
        at = (int)SendMessageA(categories, CB_ADDSTRING, 0, (LPARAM)category->name);
        SendMessageA(categories, CB_SETITEMDATA, at, (LPARAM)category->rules);
    }
    // The entry is looked up by its text because a sorted combo box need not keep it first. For
    // the same reason the item data above is set at the index CB_ADDSTRING returned.
    SendMessageA(categories, CB_SETCURSEL,
                 SendMessageA(categories, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)kNoCategory), 0);
    HWND types = getItem(IDC_NEWRULE_TYPE);
    for (const char* type : kRuleTypes)
        SendMessageA(types, CB_ADDSTRING, 0, (LPARAM)type);
    SendMessageA(types, CB_SETCURSEL, 0, 0);
    std::string directory = firstSearchDirectory(gameSystem);
    // With the directory "C:\sheets" and a game system named "Space" this gives
    // "C:\sheets\Space.rules"; without a search path it is just "Space.rules".
    std::string file = (directory.empty() ? std::string() : directory + "\\") + gameSystem->name + ".rules";
    setItemText(IDC_NEWRULE_FILE, file);
    return 1;
}

// Makes the rule, or reports through kind that a category is wanted. An empty file name or a
// failed preparation of the file keeps the dialog open; running out of memory closes it with kind
// 0, so callers must look at kind even after IDOK.
void NewRuleDlg::ok()
{
    std::string type = selectedComboText(getItem(IDC_NEWRULE_TYPE));
    // Tested before the file name, since a category needs none.
    if (sameText(type.c_str(), kCategoryType)) {
        kind = 2;
        endDialog(IDOK);
        return;
    }
    std::string file;
    getItemText(IDC_NEWRULE_FILE, file);
    if (file.empty()) {
        showMessageBox(window(), "File Name Required", MB_ICONEXCLAMATION,
                       "You must specify a file name for the new rule.");
        return;
    }
    HWND categories = getItem(IDC_NEWRULE_CATEGORY);
    std::string category = selectedComboText(categories);
    int selected = (int)SendMessageA(categories, CB_GETCURSEL, 0, 0);
    auto* chosen = reinterpret_cast<RuleTable*>(SendMessageA(categories, CB_GETITEMDATA, selected, 0));
    // From here on an empty text means no category, which selects the settings section format
    // without a category part and is also what the rule is created with.
    if (category == kNoCategory)
        category.clear();
    char section[200];
    if (category.empty())
        snprintf(section, sizeof section, setting::rulesFormat, gameSystem->name);
    else
        snprintf(section, sizeof section, setting::rulesSubFormat, gameSystem->name, category.c_str());
    // The last three texts are left empty for EditRuleDlg to fill in. Its ok() also sees from the
    // empty name that the rule is in no table yet.
    Rule* made = createRule(gameSystem, type.c_str(), section, category.c_str(), "", "", "");
    if (!made) {
        showOutOfMemory();
        kind = 0;
        endDialog(IDOK);
        return;
    }
    setTextMember(made, file.c_str());
    // Until this succeeds the rule belongs to this method, which deletes it on failure and leaves
    // the dialog open for another file name. Afterwards the caller owns it.
    if (!prepareRulesFile(made, gameSystem, nullptr)) {
        delete made;
        return;
    }
    made->isNew = true;
    rule = made;
    // The table is only reported here. The caller adds the rule to it once the rule has a name.
    table = chosen ? chosen : getRuleTable(gameSystem, category.c_str());
    kind = 1;
    endDialog(IDOK);
}

INT_PTR NewRuleDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDOK: ok(); return 1;
    case IDC_NEWRULE_BROWSE: {
        std::string file;
        getItemText(IDC_NEWRULE_FILE, file);
        // The edit field changes only when a file was accepted; a cancelled or refused choice
        // leaves what the user had typed.
        if (chooseRulesFile(window(), file))
            setItemText(IDC_NEWRULE_FILE, file);
        return 1;
    }
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

// ---- New Category ----

NewCategoryDlg::NewCategoryDlg(HWND owner) : BaseDialog("NewCategory", owner, kNewCategoryHelpContext) {}

INT_PTR NewCategoryDlg::onInitDialog()
{
    SendMessageA(getItem(IDC_NEWCAT_NAME), EM_LIMITTEXT, kCategoryNameLimit, 0);
    return 1;
}

INT_PTR NewCategoryDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id != IDOK)
        return BaseDialog::onCommand(id, wParam, lParam);
    // An empty name is not accepted and brings no message: the dialog simply stays open.
    getItemText(IDC_NEWCAT_NAME, name);
    if (!name.empty())
        endDialog(IDOK);
    return 1;
}

// ---- Edit Rule ----

EditRuleDlg::EditRuleDlg(HWND owner, GameSystem* gameSystem, const std::string& ruleSet, Rule* rule)
    : BaseDialog("EditRule", owner, kEditRuleHelpContext), gameSystem(gameSystem), ruleSet(ruleSet), rule(rule)
{
}

INT_PTR EditRuleDlg::onInitDialog()
{
    setItemText(IDC_EDITRULE_TYPE, rule->typeName());
    // Shows file and category together, such as "space.rules:(None)" for a rule outside any
    // category.
    setItemText(IDC_EDITRULE_CATEGORY, rule->file + ":" + (rule->category.empty() ? kNoCategory : rule->category));
    setItemText(IDC_EDITRULE_NAME, rule->name);
    setItemText(IDC_EDITRULE_VALUE, rule->value);
    setItemText(IDC_EDITRULE_DESCRIPTION, rule->description);
    setChecked(IDC_EDITRULE_NOT, rule->notFlag ? BST_CHECKED : BST_UNCHECKED);
    setChecked(IDC_EDITRULE_DUPLICATES, rule->duplicatesOnly ? BST_CHECKED : BST_UNCHECKED);
    // The default is kept per rule set, so this box shows and later changes only the one for the
    // set the dialog was opened with.
    setChecked(IDC_EDITRULE_DEFAULT, rule->defaultFor(ruleSet.c_str()) ? BST_CHECKED : BST_UNCHECKED);
    setItemText(IDC_EDITRULE_RULESET, ruleSet.empty() ? kNoCategory : ruleSet);
    return 1;
}

// Checks the fields, stores them in the rule and writes its section. The checks come first, then
// the snapshot, then the changes, so each way out leaves the rule either as it was or completely
// stored.
void EditRuleDlg::ok()
{
    std::string name, value, description;
    getItemText(IDC_EDITRULE_NAME, name);
    getItemText(IDC_EDITRULE_VALUE, value);
    getItemText(IDC_EDITRULE_DESCRIPTION, description);
    RuleTable* table = getRuleTable(gameSystem, rule->category.c_str());
    if (!table)
        return;
    Rule* other = nullptr;
    // A name that differs only in case from the rule's own is not looked up, as the table would
    // otherwise find this very rule and report it as a duplicate.
    if (!sameText(name.c_str(), rule->name.c_str()) && table->lookup(name, other)) {
        showMessageBox(window(), "Duplicate Rule Name", MB_ICONEXCLAMATION,
                       "A rule by the name of '%s' already exists in the %s category.", name.c_str(),
                       rule->category.empty() ? "whole-file" : rule->category.c_str());
        return;
    }
    // Checked before anything is stored, so that a refused and then cancelled edit
    // leaves the rule as it was.
    if (name.empty() || value.empty() || description.empty()) {
        showMessageBox(window(), "Missing Value", MB_ICONEXCLAMATION, "All fields in the rule must have a value.");
        return;
    }
    Rule* held = nullptr;
    // True only when the table holds this very object under its name. A rule fresh from NewRuleDlg
    // has an empty name and is not in the table, so it just takes its name, while a held rule must
    // go through renameRule to keep the table's key in step.
    bool inTable = !rule->name.empty() && table->lookup(rule->name, held) && held == rule;
    // Taken before the rename, because afterwards the rule would give its new section name.
    std::string oldSection = ruleSectionName(*rule);
    bool renamed = inTable && !sameText(name.c_str(), rule->name.c_str());
    RuleSnapshot before(*rule);
    if (inTable)
        renameRule(table, rule, name.c_str());
    else
        rule->setName(name.c_str());
    rule->setDescription(description.c_str());
    rule->setValue(value.c_str());
    rule->setDuplicatesOnly(isChecked(IDC_EDITRULE_DUPLICATES) == BST_CHECKED);
    bool onByDefault = isChecked(IDC_EDITRULE_DEFAULT) == BST_CHECKED;
    rule->setDefaultFor(ruleSet.c_str(), onByDefault);
    rule->setNot(isChecked(IDC_EDITRULE_NOT) == BST_CHECKED);
    // A new rule that is on by default starts out checked. An existing rule keeps its check mark,
    // since its default is a separate setting from its state.
    if (rule->isNew && onByDefault)
        rule->checked = true;
    // With nothing changed the file is not touched, and written stays false so that the caller
    // does not count a change.
    if (!rule->modified) {
        endDialog(IDOK);
        return;
    }
    // A renamed rule's old section is blanked, or the next reading would bring the rule
    // back under its old name beside the new one.
    if (!writeRuleSection(rule, gameSystem, renamed ? oldSection.c_str() : nullptr)) {
        // The dialog stays open with the user's text still in its fields, and pressing OK again
        // starts over with a fresh snapshot.
        before.restore(*rule, table, inTable);
        return;
    }
    written = true;
    endDialog(IDOK);
}

INT_PTR EditRuleDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDOK) {
        ok();
        return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

// ---- Select Rule File ----

bool chooseRulesFile(HWND owner, std::string& name)
{
    // The current name sets the starting point: for "sub\x.rules" the dialog opens in that
    // subdirectory of the source directory with "x.rules" filled in.
    std::string start = joinPath(sourceDirectory, name);
    std::string directory;
    extractDirectory(start.c_str(), directory);
    char file[MAX_PATH] = "";
    if (const char* part = findFileName(start.c_str()))
        copyBounded(file, part, sizeof file);
    // The filter list has to end with two null characters; the second is the one the compiler adds
    // to the literal.
    static const char kFilter[] = "Rule File\0*.rules\0";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = "Select Rule File";
    ofn.lpstrDefExt = "rules";
    // OFN_NOCHANGEDIR keeps the process's current directory as it was, whichever folder the user
    // browses to.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_SHOWHELP;
    // The help context belongs to the whole application, so it is changed only while the file
    // dialog is open and put back before any message is shown.
    int previousHelp = appState.currentHelpContext;
    appState.currentHelpContext = kRuleFileHelpContext;
    DWORD error = 0;
    BOOL chosen = showOpenFileDialog(&ofn, &error);
    appState.currentHelpContext = previousHelp;
    // Cancelling comes here with an error of 0 and is silent; only a real failure of the dialog is
    // reported.
    if (!chosen) {
        if (error)
            showMessage("Can't get file names (error %ld)", (long)error);
        return false;
    }
    if (ofn.nFileOffset > 260) {
        showMessage("Illegal file name.");
        return false;
    }
    // Only a whole directory name counts: "C:\app2\x.rules" is not under "C:\app".
    std::string relative;
    makeSourceRelativePath(file, relative);
    // A path that comes back empty or unchanged could not be made relative to the source
    // directory, so the file lies outside it. The caller's name is not touched in that case.
    if (relative.empty() || relative == file) {
        showMessageBox(owner, "Incorrect File Location", MB_ICONEXCLAMATION,
                       "The rules file must be in the source directory (%s) or one of its subdirectories.",
                       sourceDirectory.c_str());
        return false;
    }
    name = relative;
    return true;
}
