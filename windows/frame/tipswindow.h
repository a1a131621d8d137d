// The Tips window: a small modeless window showing the hint of whichever window is
// active. Windows set the current tip as they are activated; the window shows it while
// open, with a Help button for the current help context.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "services/appmessages.h"

// The help context that means the contents of the main help file.
constexpr int kHelpContentsContext = -1;

// Loads tip resource n ("TIP" type) and makes it current with the help context; an
// open window shows it, or "Error: Tip text is missing." when there is no such tip.
void setTipContext(int tipNumber, int helpContext);
// Makes a copy of the text (null: none) current with the help context and shows it
// when the window is open.
void setTipText(const char* text, int helpContext);
// A copy of tip resource n's text; none when the resource is missing or cannot be
// copied ("Insufficient memory." is shown then).
std::optional<std::string> loadTipText(int tipNumber);

// Activates the open window, or creates it over the MDI client (over the frame window
// while there is no client); either way it shows the current text.
void showTipWindow();
// Destroys the window when it is open; it stops being the current modeless window.
void destroyTipWindow();
// The open window, or null.
HWND tipWindow();
// Frees the current text (at shutdown).
void freeTipText();

INT_PTR CALLBACK tipWindowDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
