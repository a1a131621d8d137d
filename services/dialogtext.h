// A dialog control's text to and from movable global memory, the form in which sheets
// keep long texts such as notes.
#pragma once
#include <windows.h>

// Sets the control's text from global memory (may be null); a positive limit becomes
// the edit limit. Returns 1.
int setDlgItemTextFromGlobal(HWND dlg, int id, HGLOBAL mem, int limit);
// Replaces *mem with new movable memory holding the control's text (null when empty).
// 0 with "Insufficient memory." when memory runs out, else 1.
int getDlgItemTextGlobal(HWND dlg, int id, HGLOBAL* mem);
