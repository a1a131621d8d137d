// Argument types that a text declares with $$argtype: a named type whose values the
// tabbed data sheet editor lets the user choose from a list (class "choose") or build
// as a list joined by a terminator (classes "list" and "duplist"). A type belongs to the
// argTypes array of its MacroInput and is deleted by freeMacroInput; $$argdesc gives a
// macro argument such a type by name.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct MacroInput;
class MdsElement;
class MacroDataSheet;

class ArgType {
public:
    virtual ~ArgType() = default;
    // Reads the rest of the $$argtype directive that belongs to the class; 0, or -1
    // after the error was shown.
    virtual int readDefinition(MacroInput* mi) = 0;
    // Lets the user choose the value of an argument of this type in the class's dialog,
    // owned by `parent`, for the macro call element of the data sheet being edited (both
    // kept in the type meanwhile). 1 when confirmed with OK (the value then changed),
    // else 0 with the value as it was. `reserved` is unused.
    virtual int chooseValue(HWND parent, void* reserved, std::string& value, MacroDataSheet* dataSheet,
                            MdsElement* element) = 0;

    std::string name;                      // used in $$argdesc
    std::string title;                     // caption of the choice dialog
    std::string prompt;                    // text above the choices
    std::string chooseCategory;            // category of the "..." picker ("?choose"); empty for none
    std::string chooseTitle;               // title of that picker
    std::string checkExpression;           // regular expression a typed value must match ("?checkexp")
    std::string checkMessage;              // shown when it does not match ("?checkmsg")
    MdsElement* element = nullptr;         // the macro call being edited
    MacroDataSheet* dataSheet = nullptr;   // the macro data sheet being edited
};

// Class "choose": one value from a list, or typed when freeEntry is set.
class ChooseArgType : public ArgType {
public:
    int readDefinition(MacroInput* mi) override;
    // The Choose Value dialog.
    int chooseValue(HWND parent, void* reserved, std::string& value, MacroDataSheet* dataSheet,
                    MdsElement* element) override;

    std::vector<std::string> choices;
    bool freeEntry = false;
};

// Classes "list" and "duplist": a list of values joined by the terminator.
class ListArgType : public ArgType {
public:
    int readDefinition(MacroInput* mi) override;
    // The Choose Values dialog.
    int chooseValue(HWND parent, void* reserved, std::string& value, MacroDataSheet* dataSheet,
                    MdsElement* element) override;

    std::string terminator;
    std::vector<std::string> choices;
    bool freeEntry = false;
    bool duplicates = false;   // true for "duplist"
};

// The argument type id of a built-in type name, or -1.
int lookupArgTypeName(const char* name);

// The first declared type of that name (without regard to case), or null.
ArgType* findArgType(MacroInput* mi, const char* name);

// $$argtype(name, class, "title", "prompt", ...): the opening parenthesis has been read.
// Declares the type (also inside an inactive conditional branch). 0, or -1 after the
// error was shown.
int declareArgType(MacroInput* mi);

// Parses a choice list ("a|b|*|?choose:cat:title|...") into the type's choices, its
// free-entry flag and its choose and check settings.
void parseArgTypeChoices(ArgType* type, const std::string& list, std::vector<std::string>& choices, bool& freeEntry);
