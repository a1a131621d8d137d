// The dialogs in which the user chooses the value of a macro argument of a declared type
// ($$argtype, model/macroargtype.h): Choose Value (template "MacroChooseValue") for class
// choose, Choose Values ("MacroList") for classes list and duplist. The types reach them
// through the model's hooks.
#pragma once
#include <windows.h>

#include <string>

class ChooseArgType;
class ListArgType;
class ArgType;

// Runs the dialog over the type's choices with `value` as the current value; on OK the
// value becomes what the user chose and the result is 1, else 0 with the value unchanged.
int runMacroChooseValueDialog(ChooseArgType* type, HWND parent, std::string& value);
// The list of values is the value split at the terminator's characters (its blanks
// aside); OK joins the chosen values with the terminator as it stands.
int runMacroListDialog(ListArgType* type, HWND parent, std::string& value);

// Help on the macro of the call the type is editing (its Macro Help button): the data
// sheet's help file first, then the game system's; nothing without a data sheet, a
// call, or a help file of the data sheet.
void showArgTypeMacroHelp(HWND owner, const ArgType& type);
