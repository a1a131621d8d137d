// Whether help exists for a keyword before anything offers it: asked by expressions
// (helpkeywordavailable) and by the macro data sheet editor (category "Macro"). These
// questions come from inside evaluations, possibly at every recalculation, so nothing
// here ever shows a message: a help file that cannot be found or read answers false.
#pragma once

struct Sheet;

// True when the help file is found and has one of the keys "category: sheet type:
// text" (only with a category and a sheet whose sheet type is not empty), "category:
// text" (only with a category) or the text alone, tried in that order. A ".help" file
// is looked for in the source directory only; another along the search path of the
// sheet's game system, in the source and program directories, and where Windows
// registers help files.
bool isHelpKeywordAvailable(const Sheet* sheet, const char* helpFile, const char* category, const char* text);

// The keyword as a sheet's expressions write it: "category: item" is looked up in the
// help file of the data sheet the item came from (else the sheet's own), then the whole
// keyword in the sheet's help file; a keyword without a colon only the latter way.
bool isSheetHelpKeywordAvailable(const Sheet* sheet, const char* keyword);
