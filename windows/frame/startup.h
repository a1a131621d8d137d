// Start-up, the message loop and the loaders of Runewright.exe. WinMain is only
// startApplication followed by runMessageLoop, so a test can start the program the same
// way in its own process.
#pragma once
#include <windows.h>

// Registers the window classes of the frame and its bars and controls. On failure shows
// "Error registering classes: error code %ld" and returns false.
bool registerWindowClasses();

// Everything before the message loop, in order: directories, settings store, classes,
// the rich-edit library, menus, settings, the interface font, the frame window, the help
// hook, the accelerator tables, the loaders, the command line, the status bar and the
// tips window. Returns the frame, or null when the classes or the frame could not be
// made (after a message).
HWND startApplication(HINSTANCE instance, const char* commandLine, int show);

// The command line: an optional "/p", then the path of a file (quotes around it are
// dropped). A file that cannot be read is reported ("Character sheet %s does not
// exist"); otherwise its folder becomes the current one and the file opens by its type.
// With "/p" the opened sheet is printed through its print template (a data sheet as its
// listing) and the frame is then asked to close.
void openCommandLine(HWND frame, const char* commandLine);

// Offers a message to the accelerator tables and the current modeless window in the
// loop's order; true when one of them consumed it.
bool translateFrameMessage(MSG* msg);

// The one message loop; returns the quit message's wParam, and removes the help hook.
int runMessageLoop();

// Loads the game-system descriptions and what hangs on them, then the data sheets the
// user asked to have always loaded. A file that fails is reported and the next one
// follows.
void loadStartupFiles();
// Unload All Data Sheets: frees the game systems with their data sheets and the caches
// made from them, then loads the descriptions, rules and remembered data sheets again.
void unloadAllDataSheets();
// What the frame frees when it is destroyed, after its bars: the game systems, the caches
// made from them, the rich-edit library and the interface font.
void freeStartupResources();

// Whether the rich-edit 2.0 control loaded (else the 1.0 one, if any).
bool richEdit20Available();
