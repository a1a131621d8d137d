// Bringing existing documents into the program: File Open, the one switch that tells a
// file's kind and hands it to the window that edits that kind, the recent-file commands,
// and the requests scripts post to open or create a character sheet.
#pragma once
#include <windows.h>

#include <string>

struct Sheet;

// File Open: the open-file dialog, then the chosen file opened by its kind (or its open
// window activated when the user asks for that). 1 when a file was opened or activated.
int openFileCommand(HWND frame);

// Opens the file by its kind: character sheets and templates in a character-sheet window,
// text files in the editor the preferences name, files of other programs through the
// program Windows has for them. `path` has every '/' turned into '\'. `window` (or null)
// receives the window opened. Each failure is reported; 1 on success.
int openFileByType(HWND owner, std::string& path, const char* fileName, HWND* window, bool forceText);

// The sheet of the character-sheet window that shows the file at the path (however it is
// spelt), or null.
Sheet* findOpenSheet(const char* path);
// When a character-sheet window already shows the path, asks whether to activate it and
// does so on Yes (1); else 0.
int askActivateOpenSheet(HWND owner, const char* path);
// Activates the character-sheet window that shows the path, or opens the file by its
// kind. 1 when a window shows it afterwards.
int activateOrOpenFile(HWND owner, const char* path, HWND* window);

// A new untitled character sheet (or template) from the template, a path relative to the
// source directory, in its window with its remembered windows; with `remember` the
// template is stored as the next File New's default. The window, or null after a message.
HWND createSheetFromTemplate(HWND frame, const std::string& templatePath, int kind, bool remember);

// Opens entry `index` of the recent-file list (nothing beyond its end).
void openRecentFile(HWND frame, int index);

// The description of entry `index` (from 1) of a file-dialog filter of NUL-separated
// description and pattern pairs; empty when there is no such entry.
std::string getFilterDescription(const char* filter, int index);
