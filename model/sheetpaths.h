// How a character sheet names other files (its associated files): names inside the
// sheet's own folder are kept relative to it, so a folder of sheets can be moved as a
// whole, and are made whole again against that folder when the file is used.
#pragma once
#include <string>
#include <vector>

#include "model/sheet.h"

// The file a name stored in the sheet stands for. An absolute name is used unchanged; a
// relative one is joined to the folder of a titled sheet, or made full against the
// current directory for an untitled sheet.
void resolveSheetPath(const Sheet* sheet, const std::string& name, std::string& path);

// The name to store for a path: for a titled sheet, a path in the sheet's folder or
// below it (compared ignoring case, '/' and '\' alike) loses that folder and its
// separator; a folder whose name merely begins with the sheet folder's name is not
// below it. Any other path, and every path of an untitled sheet, is kept unchanged.
void makeSheetRelativePath(const Sheet* sheet, const std::string& path, std::string& name);

// Empties `keys` and adds every name of the set (none for a null set); the count.
int getMapKeys(const AssocFileMap* map, std::vector<std::string>& keys);
