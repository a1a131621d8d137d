// Choosing character sheet files with the open-file dialog: one sheet named as a sheet
// stores it, several at once (character list files contributing the sheets they list),
// and the reading of a character list file into paths.
//
// A character list file (*.clist, *.group) is plain text, one path a line (at most 259
// characters); lines beginning with '?' are its header; blanks around a path are
// trimmed and a relative path is taken relative to the current directory.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "model/sheet.h"

// The help context of the file dialogs the associated-files editor opens.
constexpr int associatedFileHelpContext = 203;

// Lets the user pick several files (multiple selection, 32000-byte name buffer) with the
// given file-dialog filter pairs, by default "Character Sheet" (*.chr;*.clist;*.group).
// Each chosen file is appended to `paths` as a full path; a chosen character list file
// contributes the files it lists instead, read with its folder as current directory. A
// path too long for a file name (259 characters) is reported and skipped. 1 when the
// user chose files; 0 on cancel, or after "Illegal file name." or "Can't get file names
// (error %ld)".
int chooseFiles(HWND owner, std::vector<std::string>& paths, const char* title, const char* fileTypes = nullptr);

// Appends the full path of every existing file the character list file names to
// `paths`. Lines naming no existing file (or too long for a path) are reported once at
// the end ("Files Not Found"); a list file that cannot be opened is reported and adds
// nothing; a path that cannot be kept is reported and ends the reading.
void readCharacterListFiles(HWND owner, const char* listFile, std::vector<std::string>& paths);

// The open-file dialog for one character sheet, proposing `name` in the sheet's folder
// (none for an untitled sheet); its Help button shows `helpContext`. On OK `name`
// becomes the chosen path as the sheet stores it (makeSheetRelativePath) and the result
// is 1; else `name` is kept and the result is 0 (after "Can't get file name (error
// %ld)" when the dialog failed).
int chooseAssociatedFile(HWND owner, const Sheet* sheet, int helpContext, std::string& name);

// chooseFiles titled "Add Associated Files", each path appended to `names` as the sheet
// stores it. 1 when files were chosen.
int addAssociatedFiles(HWND owner, const Sheet* sheet, int helpContext, std::vector<std::string>& names);
