// scriptEdit: the script of a field's property dialog in a larger editor.
#pragma once
#include <windows.h>

// Edits the text of the property dialog's script control; OK writes it back. 1 on OK,
// else 2.
INT_PTR runScriptDialog(HWND propertyDialog);
