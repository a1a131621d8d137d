// The die roller: the program's one modeless window for rolling die specifications, with
// ten quick buttons, histories of specifications and results, the dice drawn in a display
// and a sound. Scripts roll through the same window. Its buttons, histories, options and
// position live in the settings section "Die Roller".
#pragma once
#include <windows.h>

#include <string>

#include "lang/dicetray.h"

// From rollWithDieRoller to the window: wParam a std::string* for the result (or 0),
// lParam the specification.
constexpr UINT kMsgScriptedRoll = 25600;

// Registers the window class of the roller's template, "VornicDiceClass": the system
// dialog class with the die roller's icon. True when registered (also when it was).
bool registerDieRollerClass();

// Shows the window normally and activates it, creating it (without owner) when there is
// none.
void showDieRoller();
// Rolls the specification in the window, creating it when there is none and putting it
// on top without activating it. `result` gets the result text; it stays as it was when
// the roll failed (the failure was shown) or gave an empty result.
void rollWithDieRoller(const char* spec, std::string& result);
// Destroys the window when there is one (it stops being the current modeless dialog).
void closeDieRoller();
// The window, or null while closed.
HWND dieRollerWindow();

// The sound file (in the data folder "dice") for the dice of a roll: cards.wav when all
// are alike and cards, coin.wav when all are coins (2 sides, offset -1), else by the
// number of tray entries: 1die.wav (0 or 1), 2dice.wav, 3dice.wav (also without a tray),
// severaldice.wav (4 to 6) or manyDice.wav.
const char* diceSoundName(const DiceTray* tray);

// The window's dialog procedure.
INT_PTR CALLBACK dieRollerDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
