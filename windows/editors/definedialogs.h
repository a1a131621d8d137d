// The dialogs of one define of a sheet (a variable, a function or an array) and the
// changes they make: each change goes into the sheet's symbol table at once and marks
// the sheet modified; a definition that cannot be made is reported and the define, its
// live variable and the dialog's text stay as they were.
#pragma once
#include <windows.h>

#include <string>

#include "model/gamesystem.h"
#include "model/sheet.h"

// Runs the dialog of the define's kind; 1 when it ended with OK (the define then holds
// the new definition), else 0.
int editDefineRecord(HWND owner, Sheet* sheet, DefineValue* define);

// The variable define takes the name and initial value. A new name is defined first
// and the old variable deleted after; with the name unchanged (ignoring case) the live
// variable keeps its value and only the stored text changes. False after the message.
bool applyVariableDefine(Sheet* sheet, DefineValue* define, const std::string& name, const std::string& definition);
// The function define takes the header "name(args)" and the formula; a change of the
// number of arguments is asked about first. False after the message (or the answer).
bool applyFunctionDefine(Sheet* sheet, DefineValue* define, const std::string& header, const std::string& formula);
// The array define takes the name and the elements (constants, each one text); it is
// stored as "name[n]" with the elements joined by ','. False after the message.
bool applyArrayDefine(Sheet* sheet, DefineValue* define, const std::string& name,
                      const std::vector<std::string>& elements);

// An element of an array as the array dialog lists it: numbers as numbers, a text in
// double quotes (single ones when it holds a double quote).
std::string arrayElementText(const ExprValue& element);
