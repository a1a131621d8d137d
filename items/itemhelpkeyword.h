// The help keyword of an item: the most specific of "category: sheet type: text",
// "category: text" and the text alone that the game system's help file lists.
#pragma once
#include <windows.h>

#include <string>

#include "model/sheet.h"

// 1 when help should be shown: with the keyword found in `keyword`, or with none when
// the help file cannot be found or read (the caller shows its index). 0 without a help
// file, or when no key is listed and `ask` is off; with `ask` the user is told there is
// no entry ("No Information Available") and OK still gives 1.
int findItemHelpKeyword(HWND owner, const Sheet* sheet, const char* helpFile, const char* category, const char* text,
                        std::string& keyword, bool ask);
