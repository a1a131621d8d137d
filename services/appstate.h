// Program-wide values that the frame window owns and the rest of the program reads.
// Each is null or its default until the frame window and start-up fill it.
#pragma once
#include <windows.h>
#include <string>

extern HWND frameWindow;             // the MDI frame window, null before it exists
extern std::string mainHelpFile;     // path of the application's main help file
extern int currentHelpContext;       // WinHelp context of the active dialog or window
extern UINT commdlgHelpMessage;      // registered "commdlg_help" message id, 0 until registered
extern HBRUSH dialogBrush;           // dialog background brush made from "DlgBGColor"
extern HFONT dialogFont;             // the application's small font
extern BOOL startupFinished;         // set once the remembered data sheets are loaded
extern HWND currentModelessDialog;   // the modeless dialog the message loop serves

struct SymbolTable;
// The table expressions are evaluated in when no sheet or game system gives one (made
// with the frame window, freed when it is destroyed); null before.
extern SymbolTable* fallbackSymbolTable;

// Preferences read at start-up (section "Preferences").
struct AppPreferences {
    int showHourGlass = 1;           // "ShowHourGlass"
    int makeBackups = 1;             // "MakeBackups"
    int useFractions = 1;            // "UseFractions"
    int setDlgBGColor = 0;           // "setDlgBGColor"
    COLORREF dlgBGColor = 12632256;  // "DlgBGColor" (light grey while setDlgBGColor is off)
    int shortFileNames = 0;          // "Short File Names"
};
extern AppPreferences appPreferences;

// Busy cursor counter: on adds one and shows the hourglass, off subtracts one and
// shows the arrow again when it reaches zero. Returns the cursor set before, or
// null while the counter stays above zero.
HCURSOR setWaitCursor(int on);

// The running module's instance (the executable's, also inside the tests).
HINSTANCE appInstance();
