// "Data Sheet Information": the title, copyright notice, level, logo file and help file
// of a data sheet the editor holds.
#pragma once
#include <windows.h>

struct Sheet;

// Runs the dialog over the sheet. The logo and help file boxes offer the *.lgo, and the
// *.hlp then *.help, files of the source directory. OK takes a level below 65536 only
// (else "Level must be less than 65536" and the dialog stays), stores every field in
// the sheet, marks it modified and returns IDOK; Cancel leaves the sheet and returns
// IDCANCEL.
INT_PTR runDataSheetInfoDialog(HWND owner, Sheet* sheet);
