// The script dialog on the template SCRIPTDIALOG: the layout that turns a ScriptDialog's
// controls into real controls with their first values, and the dialog procedure that
// answers the buttons, keeps displays, selection counts and the default button up to
// date while the user works, and reads every control back when the dialog closes: into
// the script's variables, or, for a dialog without a symbol table (the game-system
// preferences), into the controls' value texts.
#pragma once
#include <windows.h>

#include <string>

struct ScriptControl;
struct ScriptDialog;

// Runs the dialog modally over the owner: 1 when the script may go on (OK, Cancel or a
// script button stored the closing value in the result variable), 0 when the layout or
// the result variable failed (reported).
int runScriptDialog(HWND owner, ScriptDialog* dialog);

INT_PTR CALLBACK scriptDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Lays out and creates every control with its first value and sizes the window; 1, or
// 0 after reporting the failure.
int createControls(ScriptDialog* dialog, HWND dlg);
// Spreads each run of consecutive buttons over the width, on their own rows.
void arrangeScriptButtons(HWND dlg, ScriptDialog* dialog, int width);
// Reads one control back (1, or 0 when its value cannot be taken: the user was told);
// readDialogValues reads every control in order and stops at the first 0.
int setValues(ScriptDialog* dialog, HWND dlg, ScriptControl* control);
int readDialogValues(ScriptDialog* dialog, HWND dlg);
// The text a `displayexp` control shows: its expression's value, "(Bad Value)" when it
// does not evaluate.
void evaluateDisplayText(const ScriptDialog* dialog, const ScriptControl* control, std::string& out);
// The control whose window is that handle, or none.
ScriptControl* findScriptControl(const ScriptDialog* dialog, HWND window);
// DrawText with DT_CALCRECT and DT_NOPREFIX added: the text's width and height.
void measureText(HDC dc, const char* text, RECT rect, int* width, int* height, UINT flags);
