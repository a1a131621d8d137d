// The frame's bars and its layout: the main button bar, the dialog editor's and the
// print-template editor's bars stacked at the top of the frame's client area, the status
// bar at the bottom and the MDI client in what remains; and the ToolsContext menu that
// switches them.
#pragma once
#include <windows.h>

#include "windows/frame/statusbar.h"

// Lays out the frame for a client area of this size: the existing bars (main, dialog
// editor, print-template editor, in that order) get the full width and 30 pixels each
// from the top, the status bar the bottom strip of its height, and the MDI client
// (appState.mdiClient) the rest.
void layoutFrame(int width, int height);

// Creates or destroys the main button bar and the status bar to match the preferences
// "showButtonBar" and "showStatusBar", laying the frame out after any change; a new
// status bar shows the remembered help id.
void updateFrameBars();

// Makes the main button bar ("btnbar", the main table) on the frame unless it exists.
// The bar, or null when it could not be made (the user has been told why).
HWND createMainButtonBar(HWND frame);
// Makes the status bar on the frame unless it exists. The status bar, or null.
HWND createStatusBar(HWND frame);

// Reference-counted showing of the dialog editor's bar: on adds a user and creates the bar
// (and lays out) when it does not exist; off removes a user and destroys the bar (and
// lays out) once no user is left.
void showDlgEditorBar(int on);
// The same for the print-template editor's bar.
void showPrintTemplateEditorBar(int on);

// The ToolsContext menu with its check marks set from the current settings; the caller
// destroys it.
HMENU loadToolsContextMenu();
// Shows the ToolsContext menu at the screen point for the right button, owned by the
// frame (which then handles the chosen command).
void showToolsContextMenu(int x, int y);

// The main button bar, the dialog editor's and the print-template editor's bars while
// they exist, else null.
HWND mainButtonBarWindow();
HWND dlgEditorBarWindow();
HWND printTemplateEditorBarWindow();

// Destroys the main bar and both editor bars and forgets the editor bars' users (the
// frame's teardown).
void destroyFrameBars();

// Called by every button bar as it is destroyed, so that a bar destroyed with its parent
// is forgotten too.
void frameBarDestroyed(HWND bar);
