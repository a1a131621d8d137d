// The Update Character Sheets window: a batch of sheet files carried into a template
// (their own, or a chosen one) by a conversion script (or a plain copy), each written
// back into its folder or a chosen one; with Compare After Update the files a script
// judged different are listed to be opened. One window at most, modeless over the frame.
#pragma once
#include <windows.h>

// Shows the window, creating it the first time; the window.
HWND showUpdateCharsheets();
// Destroys the window (the frame's close request and shutdown); nothing when it is closed.
void closeUpdateCharsheets();
// The window while it is open, else null.
HWND updateCharsheetsWindow();
