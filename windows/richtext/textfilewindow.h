// The text file window: an MDI child of class QVTextFileClass that edits one plain text
// file (include files, names files, filters, help descriptions, scripts) in a rich-edit
// control without wrapping its lines. It saves through a temporary file beside the file
// with a backup, offers Save As with the text file types, and asks before closing a
// changed file.
#pragma once
#include <windows.h>

#include <span>

#include "windows/frame/commandtable.h"

inline constexpr const char* kTextFileClassName = "QVTextFileClass";

bool registerTextFileClass();

// A window for the file read from `file` (INVALID_HANDLE_VALUE: nothing is read) shown
// as `title` and saved to `path`; with `isNew` an empty untitled window that has never
// been saved. Null when the file could not be read whole ("An error occurred reading
// %s"), and then no window is left.
HWND openTextFile(HANDLE file, const char* title, const char* path, bool isNew);

// Save and Save As of the window. False when nothing was written: the file on disk and
// the window's changed state stay as they were.
bool saveTextFile(HWND window);
bool saveTextFileAs(HWND window);

// Whether the window's text changed since it was read or saved.
bool textFileModified(HWND window);

std::span<const Command> textFileCommands();
std::span<const UnavailableCommand> textFileUnavailableCommands();
