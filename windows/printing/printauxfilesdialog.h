// Print Files: the auxiliary documents the game systems list in their *.plst files,
// opened or printed by the programs the shell has for them.
#pragma once
#include <windows.h>

// Runs the dialog modally. `selectFile` (may be null) names a file to select at once, by
// title or else by path, ignoring case; a name no list holds is reported and the first
// row selected.
void showPrintAuxFiles(HWND owner, const char* selectFile);

// Hands the listed file (relative to the source directory) to the shell with the verb
// "open" or "print", reporting every failure in its box; true when the shell took it.
bool openAuxFile(HWND owner, const char* path, bool print);
