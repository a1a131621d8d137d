// A small sheet for the item tests: a sheet with its symbol table and lists, items and
// options made in code, and preferences kept in a registry key of the test's own.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/exprapi.h"
#include "lang/symtab.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/sheet.h"
#include "services/settings.h"

// Sets a preference of section "Preferences" in the test's own settings key.
void setPreference(const char* name, long value);
// Removes every preference the tests set.
void clearPreferences();

struct OptionSpec {
    int kind;
    const char* name;
    const char* value;
    const char* exp = nullptr;
};

class TestSheet {
public:
    explicit TestSheet(int rounding = 1);
    ~TestSheet();
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;

    Sheet* sheet() { return sheet_; }
    SymbolTable* symbols() { return sheet_->symbols; }
    SheetList* addList(const char* name);

    // A new item appended to the list (or, with a parent sublist, to its children).
    Item* addItem(SheetList* list, const char* name, const char* varName = nullptr, Item* parent = nullptr);
    Item* addSublist(SheetList* list, const char* name, Item* parent = nullptr);
    static OptionLeaf* addOption(Item* item, int kind, const char* name, const char* value, const char* exp = nullptr);

    // Defines a variable of the sheet; fails the test when it cannot.
    Variable* define(const char* name, const char* expression);
    Variable* variable(const char* name) { return findVariable(sheet_->symbols, name); }
    // The variable's value as a real (its adjustment not added); NAN when missing.
    double value(const char* name);
    double adjustment(const char* name);
    // Evaluates an expression in the sheet as a real.
    double eval(const char* expression);
    // A snapshot of every variable of the table: name, kind, flags that matter, value
    // text and adjustment, to compare states before and after.
    std::string snapshot();

private:
    Sheet* sheet_;
};

// Sets an owned text slot.
void setText(char*& slot, const char* text);
