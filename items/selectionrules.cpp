/*
 * Decides which items may be offered, by running them through the rules that are active for a rule
 * set. buildRuleSet gathers the active rules of the game system and then of one category, and
 * RuleSet::allows asks each in turn until one refuses. A rule's test first lets through what
 * notApplicable exempts, then forms its own verdict, which most types hand to finishTest for the
 * NOT flag and the handling of duplicates. The active state of the unnamed set lives in the rule
 * itself, that of named sets in a shared cache filled from the settings or the defaults.
 */
#include "items/selectionrules.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "items/attrlookup.h"
#include "items/catpattern.h"
#include "items/itemlinks.h"
#include "items/optionrefs.h"
#include "items/prereqcheck.h"
#include "lang/exprapi.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/macrostate.h"
#include "model/ownedtext.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/stringclasses.h"
#include "services/strutil.h"

namespace {

// The states of rules in named rule sets read or set during this run, by the rule's
// section for the set, '\' and the rule's name. Never emptied: a state once known holds
// until the program ends.
std::unordered_map<std::string, bool>& stateCache()
{
    static std::unordered_map<std::string, bool> cache;
    return cache;
}

// Equality as lstrcmpiA decides it. For ASCII texts that is the equality of their letters,
// which is decided here without the call (costly under a full locale comparison); a text
// with other characters goes to lstrcmpiA.
bool sameText(const char* a, const char* b) { return macroNamesEqual(a ? a : "", b ? b : ""); }

// Two items without a name count as equally named, because sameText takes null as empty text.
bool sameName(const Item* a, const Item* b) { return sameText(a->name, b->name); }

bool isSublist(const Item* item) { return item->kind == ITEM_SUBLIST; }

// Whether the name's first prefix.size() bytes equal the prefix as lstrcmpiA decides.
bool beginsWith(const char* name, const std::string& prefix)
{
    // A missing name fits no prefix, not even an empty one.
    if (!name)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* q = reinterpret_cast<const unsigned char*>(prefix.c_str());
    for (size_t i = 0; i < prefix.size(); i++) {
        unsigned char x = p[i], y = q[i];
        if (!x)
            return false;   // the name is shorter
        if ((x | y) & 0x80) {
            // From the first non-ASCII byte on, lstrcmpiA decides over the whole prefix. The
            // length check must come first, since the std::string below copies prefix.size() bytes
            // and would otherwise read past the end of a shorter name.
            if (strlen(name) < prefix.size())
                return false;
            return lstrcmpiA(std::string(name, prefix.size()).c_str(), prefix.c_str()) == 0;
        }
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    // An empty prefix skips the loop and so fits any name that is not null.
    return true;
}

// Marks the rule modified only when the text really differs, so storing the same text again leaves
// the flag alone. Null is stored as empty text.
void setMarked(Rule& rule, std::string& slot, const char* text)
{
    const char* t = text ? text : "";
    if (slot != t) {
        slot = t;
        rule.modified = true;
    }
}

void setMarked(Rule& rule, bool& slot, bool on)
{
    if (slot != on) {
        slot = on;
        rule.modified = true;
    }
}

}   // namespace

// ----------------------------------------------------------------------------------
// ValueListScanner

ValueListScanner::ValueListScanner(const std::string& text, char separator) : separator_(separator), text_(text) {}

// Gives one entry per call and false once the text is used up. With ',' as separator, "!A,,B"
// gives A with *negated set, then an empty entry, then B; empty entries are returned, not skipped.
bool ValueListScanner::next(std::string& entry, bool* negated)
{
    if (position_ < 0)
        return false;
    size_t pos = (size_t)position_;
    // Without the pointer a leading '!' is not special and stays part of the entry.
    if (negated) {
        *negated = pos < text_.size() && text_[pos] == '!';
        if (*negated)
            ++pos;
    }
    size_t end = text_.find(separator_, pos);
    if (end == std::string::npos) {
        entry = text_.substr(pos);
        position_ = -1;
    } else {
        entry = text_.substr(pos, end - pos);
        // After a trailing separator this equals the text's length, which find and substr still
        // accept, so the next call returns one last empty entry.
        position_ = (int)end + 1;
    }
    return true;
}

// Splits the value only when it or the negation mode differs from the last call, so a changed rule
// value is picked up without any notice. The returned reference is to the kept vector, whose
// contents are replaced by the next call with a different value or mode.
const std::vector<RuleEntries::Entry>& RuleEntries::of(const std::string& value, bool negation)
{
    if (made_ && negation_ == negation && source_ == value)
        return entries_;
    entries_.clear();
    ValueListScanner scanner(value);
    Entry entry;
    while (scanner.next(entry.text, negation ? &entry.negated : nullptr)) {
        // The code is the first four bytes of the text, padded with zeros: "AB" becomes 'A', 'B',
        // 0, 0, and a longer text is cut. The clearing is needed because the same entry object is
        // used for each round and would keep bytes of the one before.
        memset(entry.code, 0, sizeof entry.code);
        memcpy(entry.code, entry.text.data(), entry.text.size() < 4 ? entry.text.size() : 4);
        entries_.push_back(entry);
    }
    source_ = value;
    negation_ = negation;
    made_ = true;
    return entries_;
}

// ----------------------------------------------------------------------------------
// Rule

Rule::Rule(const char* section, const char* categoryName, const char* ruleName, const char* ruleValue,
           const char* ruleDescription)
    : settingsSection(section ? section : ""), category(categoryName ? categoryName : ""),
      name(ruleName ? ruleName : ""), value(ruleValue ? ruleValue : ""),
      description(ruleDescription ? ruleDescription : "")
{
}

Rule::~Rule() = default;

bool Rule::isChecked() const { return checked; }
void Rule::setChecked(bool on) { checked = on; }
void Rule::getText(std::string& text) const { text = description; }
bool Rule::isFolder() const { return false; }

// The category, the flags and the defaults stay as they are, and the rule is not marked modified
// as the setters would do.
void Rule::copyTexts(const Rule& other)
{
    settingsSection = other.settingsSection;
    name = other.name;
    value = other.value;
    description = other.description;
}

const char* Rule::typeName() const { return "Expression"; }

bool Rule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    bool accepted = true;   // an expression that cannot be worked out lets the item through
    std::string text = value;
    if (substituteOptionReferences(sheet, item, text, nullptr, 1, 0)) {
        ExprValue result{};
        // The lookup item is set just for the time of the parse; the reset below stands outside
        // the success branch so that it also runs after a failed parse.
        setLookupItem(item, nullptr);
        if (parseItemExp(sheetSymbolTable(sheet), item, item, text.c_str(), &result) == 0) {
            // Any non-empty string accepts, even the text "0", while the number 0 refuses. The
            // verdict is formed before freeValue, as it reads result.text.
            bool nonEmptyText = result.type == EXPR_STRING && result.text && *result.text;
            accepted = nonEmptyText || valueToInt(result) != 0;
            freeValue(result);
        }
        setLookupItem(nullptr, nullptr);
    }
    return finishTest(sheet, item, previous, accepted);
}

void Rule::attachView(CheckTreeView*) {}
void Rule::detachView() {}

void Rule::setName(const char* text) { setMarked(*this, name, text); }
void Rule::setValue(const char* text) { setMarked(*this, value, text); }
void Rule::setDescription(const char* text) { setMarked(*this, description, text); }
void Rule::setDuplicatesOnly(bool on) { setMarked(*this, duplicatesOnly, on); }
void Rule::setNot(bool on) { setMarked(*this, notFlag, on); }

// Puts the marker and the set's name at the end of the section's second part. With M for the
// marker, "Rules\Core\Armor" and the set "Home" give "Rules\CoreMHome\Armor"; a section with fewer
// than two backslashes gets them at its end. An empty set name leaves the section unchanged.
std::string Rule::settingsSectionFor(const char* ruleSet) const
{
    if (isEmptyText(ruleSet))
        return settingsSection;
    std::string insert = std::string(setting::rulesSheetMarker) + ruleSet;
    size_t first = settingsSection.find('\\');
    size_t second = first == std::string::npos ? std::string::npos : settingsSection.find('\\', first + 1);
    std::string section = settingsSection;
    if (second == std::string::npos)
        section += insert;
    else
        section.insert(second, insert);
    return section;
}

// A set without an entry of its own takes the rule's general default.
bool Rule::defaultFor(const char* ruleSet) const
{
    if (ruleSetDefaults && ruleSet) {
        auto it = ruleSetDefaults->find(ruleSet);
        if (it != ruleSetDefaults->end())
            return it->second;
    }
    return defaultValue;
}

void Rule::setDefaultFor(const char* ruleSet, bool on)
{
    if (isEmptyText(ruleSet)) {
        setMarked(*this, defaultValue, on);
        return;
    }
    if (!ruleSetDefaults)
        ruleSetDefaults = std::make_unique<std::map<std::string, bool>>();
    // emplace leaves an existing entry untouched, so a differing state is assigned below. A new
    // entry marks the rule modified even when it equals the general default, since it adds to the
    // text defaultValueText writes.
    auto [it, added] = ruleSetDefaults->emplace(ruleSet, on);
    if (added || it->second != on) {
        it->second = on;
        modified = true;
    }
}

// Reads the form defaultValueText writes: the first part is the general default, the others are
// set=state pairs. "true;Home=false" makes the default true and gives the set Home its own false.
// Empty text changes nothing.
void Rule::parseDefaultValue(const char* text)
{
    if (isEmptyText(text))
        return;
    StringTokenizer parts(text, ";");
    std::string part;
    if (!parts.next(part))
        return;
    trimString(part);
    defaultValue = isTrueText(part.c_str()) != 0;
    while (parts.next(part)) {
        // A part without '=' or with nothing before it names no set and is skipped.
        size_t eq = part.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::string set = part.substr(0, eq), state = part.substr(eq + 1);
        trimString(set);
        trimString(state);
        setDefaultFor(set.c_str(), isTrueText(state.c_str()) != 0);
    }
}

// The map keeps the set names sorted, so the same defaults give the same text whatever order they
// were set in.
std::string Rule::defaultValueText() const
{
    std::string text = defaultValue ? "true" : "false";
    if (ruleSetDefaults)
        for (const auto& [set, on] : *ruleSetDefaults)
            text += ";" + set + "=" + (on ? "true" : "false");
    return text;
}

// Goes to the settings directly, neither asking nor filling the state cache; isActiveIn is the way
// in that remembers the answer.
bool Rule::readActive(HKEY settings, const char* ruleSet) const
{
    std::string section = settingsSectionFor(ruleSet);
    bool fallback = ruleSet ? defaultFor(ruleSet) : defaultValue;
    return readSettingInt(settings, section.c_str(), name.c_str(), fallback ? 1 : 0) != 0;
}

// The unnamed set is answered from the rule's own member and never touches the settings here. For
// a named set the first answer is cached, including the default taken when there is no settings
// key, and later calls return it until setActive replaces it.
bool Rule::isActiveIn(HKEY settings, const char* ruleSet)
{
    if (isEmptyText(ruleSet))
        return activeUnnamed;
    std::string key = settingsSectionFor(ruleSet) + "\\" + name;
    auto& cache = stateCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    bool on = settings ? readActive(settings, ruleSet) : defaultFor(ruleSet);
    cache.emplace(key, on);
    return on;
}

// Changes the state in memory only; writeActive has to follow for it to reach the settings.
void Rule::setActive(const char* ruleSet, bool on)
{
    if (isEmptyText(ruleSet))
        activeUnnamed = on;
    else
        stateCache()[settingsSectionFor(ruleSet) + "\\" + name] = on;
}

void Rule::writeActive(HKEY settings, const char* ruleSet)
{
    // For a named set not asked about before, isActiveIn first reads the stored state, so writing
    // puts back the same state instead of overwriting it with a default.
    bool on = isEmptyText(ruleSet) ? activeUnnamed : isActiveIn(settings, ruleSet);
    writeSettingInt(settings, settingsSectionFor(ruleSet).c_str(), name.c_str(), on ? 1 : 0);
}

// True means the rule has no say and the item passes. Sublists are exempt, and so is an item
// without an equally named neighbour when the rule is for duplicates only. Just the adjacent items
// are compared, so equal names must stand together: in A, B, B, C only the two B items are judged.
bool Rule::notApplicable(const Item* item, const Item* previous) const
{
    if (isSublist(item))
        return true;
    if (!duplicatesOnly)
        return false;
    bool duplicate = (previous && !isSublist(previous) && sameName(previous, item)) ||
                     (item->next && !isSublist(item->next) && sameName(item->next, item));
    return !duplicate;
}

// Turns a rule's own verdict into the final one. Suppose a duplicates-only rule refuses all three
// copies of a run: the first finds no accepted copy after it and stays, while the second and third
// go because a copy precedes them. If the third were accepted, the first would be refused and the
// third kept.
bool Rule::finishTest(Sheet* sheet, Item* item, Item* previous, bool accepted)
{
    if (notFlag)
        accepted = !accepted;
    // busy means this call comes from the loop below, which wants the copy's plain verdict, with
    // NOT applied but without another search through the run.
    if (accepted || !duplicatesOnly || busy)
        return accepted;
    if (previous && sameName(previous, item))
        return false;
    // A rejected copy stays unless a later copy of the run is accepted, so that the
    // rule never takes away every copy of a name.
    Item* before = item;
    for (Item* copy = item->next; copy && sameName(copy, item); before = copy, copy = copy->next) {
        busy = true;
        // The call is virtual, so the copy is judged by the same rule type. Passing the preceding
        // copy lets notApplicable see that it is a duplicate even at the end of the run.
        bool later = test(sheet, copy, before);
        busy = false;
        if (later)
            return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------
// The rule types

const char* RequirementRule::typeName() const { return "Requirement"; }

bool RequirementRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    // The rule's value names the sheet list against which the item's own requirement is checked;
    // when no such list is found, the item is refused.
    SheetList* list = findListByPrefix(sheet, value.c_str());
    if (!list)
        return false;
    // The result is returned as it is, without passing through finishTest.
    return checkItemPrereqs(sheet, list, item, 1, 0, item->prereq ? item->prereq : "", nullptr) != 0;
}

namespace {

// Whether the item passes every entry of a rule's value list: a plain entry refuses the
// items it names, a "!" entry the items it does not name.
template <class Names>
bool acceptedByEntries(const std::vector<RuleEntries::Entry>& entries, Names names)
{
    // One failing entry refuses the item. A plain "Sword" refuses an item it names (true against
    // false), and "!Sword" refuses one it does not name (false against true). With several "!"
    // entries an item must be named by each of them to pass.
    for (const RuleEntries::Entry& entry : entries)
        if (names(entry.text) != entry.negated)
            return false;
    return true;
}

}   // namespace

const char* SuppressCategoryRule::typeName() const { return "Suppress Category"; }

bool SuppressCategoryRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    bool accepted = acceptedByEntries(entries_.of(value, true), [&](const std::string& pattern) {
        return itemMatchesCategories(item, pattern.c_str());
    });
    return finishTest(sheet, item, previous, accepted);
}

const char* SuppressItemRule::typeName() const { return "Suppress Item"; }

bool SuppressItemRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    // A match on either the name or, where present, the original is enough for an entry to name
    // the item, and this holds for "!" entries too.
    bool accepted = acceptedByEntries(entries_.of(value, true), [&](const std::string& entry) {
        return sameText(item->name, entry.c_str()) || (item->original && sameText(item->original, entry.c_str()));
    });
    return finishTest(sheet, item, previous, accepted);
}

const char* SuppressItemPrefixRule::typeName() const { return "Suppress Item Prefix"; }

bool SuppressItemPrefixRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    // As for whole names, an entry fits when it begins the name or, where present, the original.
    bool accepted = acceptedByEntries(entries_.of(value, true), [&](const std::string& entry) {
        return beginsWith(item->name, entry) || (item->original && beginsWith(item->original, entry));
    });
    return finishTest(sheet, item, previous, accepted);
}

const char* SuppressDataSheetIdRule::typeName() const { return "Suppress Datasheet ID"; }

bool SuppressDataSheetIdRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    bool accepted = true;
    // A "!" entry settles the matter at once: its own code is accepted and any other refused, so
    // entries after it are not looked at. With AAAA followed by !BBBB, an item coded AAAA falls at
    // the first entry, BBBB is kept by the second and CCCC refused by it.
    for (const RuleEntries::Entry& entry : entries_.of(value, true)) {
        // Compares the four raw bytes, so upper and lower case differ here, unlike in the rules
        // that compare names.
        bool same = memcmp(entry.code, item->dsid, 4) == 0;
        if (entry.negated && same)
            break;   // the one code the rule keeps
        if (entry.negated != same) {
            accepted = false;
            break;
        }
    }
    return finishTest(sheet, item, previous, accepted);
}

const char* SuppressSublistRule::typeName() const { return "Suppress Sublist"; }

bool SuppressSublistRule::test(Sheet* sheet, Item* item, Item* previous)
{
    if (notApplicable(item, previous))
        return true;
    bool accepted = true;
    // The entries are split without negation, so a leading '!' counts as part of a sublist's name.
    const std::vector<RuleEntries::Entry>& entries = entries_.of(value, false);
    // Climbs through all enclosing levels, so an item is refused however deep it lies below a
    // named sublist.
    for (const Item* parent = item->parent; parent && accepted; parent = parent->parent)
        for (size_t i = 0; accepted && i < entries.size(); i++)
            accepted = !sameText(parent->name, entries[i].text.c_str());
    return finishTest(sheet, item, previous, accepted);
}

RulesListRule::RulesListRule(GameSystem* gs, const char* section, const char* categoryName, const char* ruleName,
                             const char* ruleValue, const char* ruleDescription)
    : Rule(section, categoryName, ruleName, ruleValue, ruleDescription), gameSystem(gs)
{
}

// Passes the new state on to the rules its value lists, the opposite state to those marked "!".
// Without a game system or an attached view only the rule's own flag changes.
void RulesListRule::setChecked(bool on)
{
    checked = on;
    if (!gameSystem || !view)
        return;
    ValueListScanner entries(value);
    std::string entry;
    bool negated = false;
    while (entries.next(entry, &negated)) {
        // The text before the first colon names the category: "Armor:Heavy" is the rule Heavy of
        // Armor, while a plain "Heavy" is looked up in the game system's own table.
        size_t colon = entry.find(':');
        std::string categoryName = colon == std::string::npos ? "" : entry.substr(0, colon);
        std::string ruleName = colon == std::string::npos ? entry : entry.substr(colon + 1);
        RuleTable* table = getRuleTable(gameSystem, categoryName.c_str());
        Rule* listed = nullptr;
        // Skipping rules of this same type also prevents endless recursion when two lists name
        // each other or one names itself.
        if (!table || !table->lookup(ruleName, listed) || sameText(listed->typeName(), "Rules List"))
            continue;   // lists of lists are not followed
        bool state = negated ? !on : on;
        listed->setChecked(state);
        // A listed rule without a tree item still gets its new state; there is just no check image
        // to update.
        if (listed->treeItem)
            view->setCheckImage(listed, state);
    }
}

const char* RulesListRule::typeName() const { return "Rules List"; }
// Lets each item through, as this type takes effect only through setChecked.
bool RulesListRule::test(Sheet*, Item*, Item*) { return true; }
// The view is borrowed, so detachView has to be called before it is destroyed; otherwise
// setChecked would use a dead pointer.
void RulesListRule::attachView(CheckTreeView* treeView) { view = treeView; }
void RulesListRule::detachView() { view = nullptr; }

// ----------------------------------------------------------------------------------
// Rule sets

RuleSet::RuleSet(Sheet* forSheet) : sheet(forSheet) {}

bool RuleSet::allows(Item* item, Item* previous)
{
    // Opens the lookup that popItemLookup closes. The loop below leaves by break, not by return,
    // so that the two calls stay paired when a rule refuses.
    pushItemLookup(sheet, sheetSymbolTable(sheet));
    bool allowed = true;
    for (Rule* rule : rules) {
        // Chosen afresh for each rule, because the item a `see` item refers to is looked for in
        // that rule's category. If the category or the item is not found, the `see` item itself is
        // judged.
        Item* judged = item;
        if ((item->flags2 & ITEM2_SEE) && sheet && sheet->gameSystem && !rule->category.empty()) {
            // A `see` item stands for the item its requirement text names.
            Category* category = findCategory(sheet->gameSystem, rule->category.c_str(), 1);
            const char* referred = item->prereq ? item->prereq : "";
            Item* found = category ? findItemPreferDsid(category->items, referred, itemDsidValue(item), 0) : nullptr;
            if (found)
                judged = found;
        }
        if (!rule->test(sheet, judged, previous)) {
            allowed = false;
            break;
        }
    }
    popItemLookup();
    return allowed;
}

// ----------------------------------------------------------------------------------
// Making and finding rules

Rule* createRule(GameSystem* gs, const char* typeName, const char* section, const char* category, const char* name,
                 const char* value, const char* description)
{
    // The type name is matched without regard to case. The result is a new object behind a raw
    // pointer, or null when its allocation fails, so the caller has to check it.
    const char* type = typeName ? typeName : "";
    auto is = [type](const char* known) { return sameText(type, known); };
    if (is("Expression"))
        return new (std::nothrow) ExpressionRule(section, category, name, value, description);
    if (is("Suppress Category"))
        return new (std::nothrow) SuppressCategoryRule(section, category, name, value, description);
    if (is("Suppress Item"))
        return new (std::nothrow) SuppressItemRule(section, category, name, value, description);
    if (is("Suppress Item Prefix"))
        return new (std::nothrow) SuppressItemPrefixRule(section, category, name, value, description);
    if (is("Suppress Datasheet ID"))
        return new (std::nothrow) SuppressDataSheetIdRule(section, category, name, value, description);
    if (is("Suppress Sublist"))
        return new (std::nothrow) SuppressSublistRule(section, category, name, value, description);
    if (is("Rules List"))
        return new (std::nothrow) RulesListRule(gs, section, category, name, value, description);
    if (is("Requirement"))
        return new (std::nothrow) RequirementRule(section, category, name, value, description);
    // An unknown or missing type name gives a base Rule, which evaluates its value as an
    // expression.
    return new (std::nothrow) Rule(section, category, name, value, description);
}

// Returns the table of the category, or the game system's own for an empty name, and creates what
// is not there yet. Asking for an unknown category therefore adds it to the game system; null
// comes back only without a game system or when memory runs out.
RuleTable* getRuleTable(GameSystem* gs, const char* categoryName)
{
    if (!gs)
        return nullptr;
    // Points at the slot, not the table, so that the creation step at the end can fill either
    // owner's member.
    RuleTable** table = &gs->rules;
    if (!isEmptyText(categoryName)) {
        Category* category = findCategory(gs, categoryName, 1);
        if (!category) {
            // The zeroed memory leaves the new category's rules pointer null, which is what makes
            // the step below create its table.
            category = static_cast<Category*>(calloc(1, sizeof(Category)));
            if (!category) {
                showOutOfMemory();
                return nullptr;
            }
            copyBounded(category->name, categoryName, sizeof category->name);
            appendListNode(&gs->categories, category);
        }
        table = &category->rules;
    }
    if (!*table)
        *table = new (std::nothrow) RuleTable;
    return *table;
}

void renameRule(RuleTable* table, Rule* rule, const char* name)
{
    Rule* held = nullptr;
    // The table is keyed by name, so the old entry has to go before the name changes. It is
    // removed only if it holds this very rule, as another rule may have taken the same name.
    if (table && table->lookup(rule->name, held) && held == rule)
        table->remove(rule->name);
    rule->setName(name);
    if (table)
        table->add(rule->name, rule);
}

void setTextMember(Rule* rule, const char* text) { rule->file = text ? text : ""; }

// Only the word "true", in any case, counts; "1", "yes" and null all give 0. Blanks are not
// trimmed here, so parseDefaultValue does that first.
int isTrueText(const char* text) { return text && lstrcmpiA(text, "true") == 0 ? 1 : 0; }

// Null means that no rule is active, so callers must check before using the set. The set holds
// plain pointers to rules in the game system's tables and must not be used after those rules are
// gone.
std::unique_ptr<RuleSet> buildRuleSet(Sheet* sheet, const char* categoryName, HKEY settings, const char* ruleSet)
{
    auto set = std::make_unique<RuleSet>(sheet);
    auto addActive = [&](RuleTable* table) {
        if (!table)
            return;
        auto pos = table->firstPosition();
        std::string key;
        Rule* rule = nullptr;
        while (table->next(pos, key, rule))
            if (rule->isActiveIn(settings, ruleSet))
                set->rules.push_back(rule);
    };
    if (sheet && sheet->gameSystem) {
        // The game system's rules go in first, so allows asks them before those of the category.
        addActive(sheet->gameSystem->rules);
        Category* category = isEmptyText(categoryName) ? nullptr : findCategory(sheet->gameSystem, categoryName, 1);
        if (category)
            addActive(category->rules);
    }
    if (set->rules.empty())
        return nullptr;
    return set;
}

std::unique_ptr<RuleSet> getSheetRuleSet(Sheet* sheet, const char* categoryName)
{
    // The key is needed only while the set is built, since allows does not ask for active states
    // again. A null sheet passes through and yields no set.
    HKEY settings = openSettingsKey();
    auto set = buildRuleSet(sheet, categoryName, settings, sheet ? sheet->ruleSet : nullptr);
    closeSettingsKey(settings);
    return set;
}
