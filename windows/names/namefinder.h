// The Name Finder: a modeless window over the frame that finds names by attribute in the
// names files and draws random names from the rule files, and copies a name or pastes it
// into the field the user opened it from. One window at most; its files and count live
// in the settings (namefilesettings.h).
#pragma once
#include <windows.h>

// Shows the Name Finder, making it when there is none, and sets the window that Paste
// pastes into (null: none). Returns 1.
int showNameFinder(HWND pasteTarget);
// What Paste pastes into when the Name Finder is opened from this window: a notes
// window's edit field; a character-sheet window's focused field when it is an edit
// field (edittext or editvar); else none.
HWND nameFinderPasteTarget(HWND window);
// The Name Finder command of any window: showNameFinder(nameFinderPasteTarget(window)).
void nameFinderCommand(HWND window);
// Destroys the window; nothing when there is none.
void closeNameFinder();
// The window while it is open, else null.
HWND nameFinderWindow();
// Whether Paste may send to the window: it still exists and belongs to this program.
bool isPasteTargetWindow(HWND window);
