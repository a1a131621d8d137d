// The two small dialogs that start a new option definition: "newOption" (and
// "EditOptionNew", the same without the folder choice), which asks for the kind of a new
// option or for a folder and its name, and "EditOptionList", which names a folder.
#pragma once
#include <windows.h>

#include "items/optioneditrecord.h"

// The kind a record asks newOptionDlg to offer without its folder choice.
constexpr int kNoFolderKind = -kOptionFolderKind;

// Runs "newOption" (withFolder) or "EditOptionNew". On OK the record's kind is the
// chosen kind, kOptionFolderKind with the name in the record for a folder. IDOK or
// IDCANCEL.
INT_PTR runNewOptionDialog(HWND owner, OptionEditRecord& record, bool withFolder);
// Runs "EditOptionList" on the record's name; OK only with a name. IDOK or IDCANCEL.
INT_PTR runEditOptionListDialog(HWND owner, OptionEditRecord& record);
