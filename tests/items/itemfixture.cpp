/*
 * Builds sheets in memory for the item tests and points the settings at a registry key used by
 * this process alone. A gtest environment selects that key before the first test and deletes it
 * after the last. Lists, items and options are appended to the sheet's own chains, and results are
 * read back through its symbol table. Names of preferences set by a test collect in one shared
 * vector, which the destructor of a TestSheet empties along with the stored values.
 */
#include "itemfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "items/itemindex.h"
#include "items/numtext.h"
#include "services/strutil.h"
#include "support/registrytree.h"

namespace {

std::string testKey()
{
    // The process id keeps two runs at the same time from deleting each other's settings.
    char key[128];
    snprintf(key, sizeof key, "Software\\Brightmoor Software\\Runewright Items Test %lu", GetCurrentProcessId());
    return key;
}

// Points the settings store at a key of this test program for the whole run.
class SettingsEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        key_ = testKey();
        // Process ids are reused, so a run that ended before TearDown may have left values under
        // this same key.
        deleteRegistryTree(HKEY_CURRENT_USER, key_.c_str());
        setSettingsRegistryPath(key_.c_str());
    }
    void TearDown() override
    {
        deleteRegistryTree(HKEY_CURRENT_USER, key_.c_str());
        setSettingsRegistryPath(nullptr);
    }

private:
    std::string key_;
};

// Registered during static initialization, before RUN_ALL_TESTS starts; gtest owns the object and
// deletes it.
testing::Environment* const settingsEnvironment = testing::AddGlobalTestEnvironment(new SettingsEnvironment);

std::vector<std::string> preferencesSet;

}   // namespace

void setPreference(const char* name, long value)
{
    HKEY key = openSettingsKey();
    writeSettingInt(key, setting::preferences, name, value);
    closeSettingsKey(key);
    preferencesSet.push_back(name);
}

void clearPreferences()
{
    HKEY key = openSettingsKey();
    for (const std::string& name : preferencesSet)
        deleteSetting(key, setting::preferences, name.c_str());
    closeSettingsKey(key);
    preferencesSet.clear();
}

// The slot must hold null or a malloc'ed string, and text must not point into the old string,
// which is freed before the copy is made.
void setText(char*& slot, const char* text)
{
    free(slot);
    slot = text ? _strdup(text) : nullptr;
}

TestSheet::TestSheet(int rounding)
{
    sheet_ = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    EXPECT_EQ(initNewSheet(sheet_), 1);
    // These fields are set after initNewSheet so that it cannot overwrite them.
    sheet_->tag = liveSheetTag;
    sheet_->kind = FILE_CHARSHEET;
    sheet_->rounding = rounding;
    sheet_->flags2 |= SHEET2_COMPLETE;
}

TestSheet::~TestSheet()
{
    clearPreferences();
    // The indexes are dropped while the sheet pointer is still valid, so this stays ahead of
    // freeSheet.
    forgetItemIndexes(sheet_);
    freeSheet(sheet_);
}

SheetList* TestSheet::addList(const char* name)
{
    EXPECT_LT(sheet_->listCount, maxSheetLists);
    SheetList* list = &sheet_->lists[sheet_->listCount++];
    list->sheet = sheet_;
    copyBounded(list->name, name, sizeof list->name);
    return list;
}

// With a parent, the list argument is not used: the item goes on the end of the parent's children,
// one level deeper. The loop walks the links rather than the items, so an empty chain needs no
// special case.
Item* TestSheet::addItem(SheetList* list, const char* name, const char* varName, Item* parent)
{
    Item* item = newItem(ITEM_ORDINARY);
    setText(item->name, name);
    if (varName)
        setText(item->varName, varName);
    item->sheet = sheet_;
    item->row = -1;
    Item** chain;
    if (parent) {
        item->parent = parent;
        item->depth = parent->depth + 1;
        chain = &parent->firstChild;
    } else {
        item->list = list;
        chain = &list->items;
    }
    while (*chain)
        chain = &(*chain)->next;
    *chain = item;
    return item;
}

Item* TestSheet::addSublist(SheetList* list, const char* name, Item* parent)
{
    Item* item = addItem(list, name, nullptr, parent);
    item->kind = ITEM_SUBLIST;
    return item;
}

OptionLeaf* TestSheet::addOption(Item* item, int kind, const char* name, const char* value, const char* exp)
{
    OptionLeaf* option = newOptionLeaf();
    option->kind = kind;
    setText(option->name, name);
    setText(option->value, value ? value : "");
    if (exp)
        setText(option->exp, exp);
    OptionLeaf** chain = &item->options;
    while (*chain)
        chain = &(*chain)->next;
    *chain = option;
    return option;
}

Variable* TestSheet::define(const char* name, const char* expression)
{
    Variable* v = defineVariable(sheet_->symbols, name, expression, nullptr, nullptr, nullptr);
    EXPECT_NE(v, nullptr) << name << " = " << expression;
    return v;
}

// NAN equals nothing, so a comparison with a missing variable fails instead of passing by chance.
double TestSheet::value(const char* name)
{
    Variable* v = variable(name);
    if (!v)
        return NAN;
    return valueAsDouble(v->value);
}

double TestSheet::adjustment(const char* name)
{
    Variable* v = variable(name);
    return v ? v->adjustment : NAN;
}

double TestSheet::eval(const char* expression)
{
    ExprValue result{};
    if (parseExp(sheet_->symbols, expression, &result) != 0) {
        ADD_FAILURE() << "cannot evaluate " << expression;
        return NAN;
    }
    double d = valueAsDouble(result);
    freeValue(result);
    return d;
}

std::string TestSheet::snapshot()
{
    std::string out;
    SymbolTable* table = sheet_->symbols;
    char line[512];
    for (int i = 0; i < table->count; i++) {
        Variable* v = table->slots[i];
        // The text from valueText is a temporary that lives until the end of this call, long
        // enough for snprintf to copy it. Variables that are not scalar get an empty value.
        snprintf(line, sizeof line, "%s kind=%d const=%d placeholder=%d adj=%.10g value=%s\n", v->name, v->kind,
                 (v->flags & VAR_CONSTANT) != 0, (v->flags & VAR_PLACEHOLDER) != 0, v->adjustment,
                 v->kind == VAR_SCALAR ? valueText(v->value).c_str() : "");
        out += line;
    }
    return out;
}
