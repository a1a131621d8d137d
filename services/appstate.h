// Program-wide values that the frame window owns and every layer may read, in one
// record at the bottom of the program. Each is null or its default until the frame
// window and start-up fill it.
#pragma once
#include <windows.h>
#include <string>

struct SymbolTable;

struct AppState {
    HWND frameWindow = nullptr;             // the MDI frame window, null before it exists
    std::string mainHelpFile;               // path of the application's main help file
    int currentHelpContext = 0;             // WinHelp context of the active dialog or window
    UINT commdlgHelpMessage = 0;            // registered "commdlg_help" message id, 0 until registered
    HBRUSH dialogBrush = nullptr;           // dialog background brush made from "DlgBGColor"
    HFONT dialogFont = nullptr;             // the application's small font
    BOOL startupFinished = FALSE;           // set once the remembered data sheets are loaded
    HWND currentModelessDialog = nullptr;   // the modeless dialog the message loop serves
    // The table expressions are evaluated in when no sheet or game system gives one (made
    // with the frame window, freed when it is destroyed); null before.
    SymbolTable* fallbackSymbolTable = nullptr;
    HWND mdiClient = nullptr;                  // the frame's MDI client, null before it exists
    int applicationActive = 0;                 // last wParam of WM_ACTIVATEAPP at the frame
    HACCEL currentAccelerators = nullptr;      // the table the message loop offers keys to first
    HACCEL gameSystemAccelerators = nullptr;   // shortcut keys of the active sheet's game system
    HWND debuggerWindow = nullptr;             // the script debugger's window while it is active
    HACCEL debuggerAccelerators = nullptr;     // and its accelerator table
    int frameMaximized = 0;                    // whether the frame was last sized maximized
    std::string gameSystemName;                // main "gameSystem": the current game system, at most 23 characters
    RECT selectItemRect = {};                  // main "selectItemDlgRect": the select-item window, screen coordinates
    int startMaximized = 0;                    // main "maximized": the frame is first shown maximized
    DWORD settingsChangedTick = 0;             // GetTickCount of the frame's last WM_WININICHANGE
};
extern AppState appState;

// Preferences read at start-up (section "Preferences").
struct AppPreferences {
    int showHourGlass = 1;            // "ShowHourGlass"
    int makeBackups = 1;              // "MakeBackups"
    int useFractions = 1;             // "UseFractions"
    int setDlgBGColor = 0;            // "setDlgBGColor"
    COLORREF dlgBGColor = 12632256;   // "DlgBGColor" (light grey while setDlgBGColor is off)
    int shortFileNames = 0;           // "Short File Names"
    // Also set by the preferences dialog's OK.
    int showNamesOnly = 0;              // "ShowNamesOnly"
    int checkReq = 1;                   // "CheckReq"
    int disallowIfNotSatisfied = 0;     // "DisallowIfNotSatisfied"
    int noBadValueDlg = 0;              // "NoBadValueDlg"
    int askForFilters = 1;              // "AskForFilters"
    int showButtonBar = 1;              // "showButtonBar"
    int showStatusBar = 1;              // "showStatusBar"
    int showRules = 1;                  // "ShowRules"
    int confirmMultipleDeletions = 1;   // "ConfirmMultipleDeletions"
    int binary = 1;                     // main "binary"
    int editAddedOptions = 1;           // main "editAddedOptions"
    int measure = 0;                    // main "Measure": 0 metric, 1 English
    int textZoomOn = 0;                 // main "TextZoom" other than 100
    double textZoomFactor = 1.0;        // main "TextZoom" / 100
    int scaleToFit = 0;                 // main "ScaleToFit": printing scales the page to fit
    int maxUndo = 50;                   // main "MaxUndo": the most undo steps kept
    int snapToGrid = 0;                 // main "SnapToGrid": the editors snap to the grid
    int showRuler = 1;                  // main "ShowRuler": rulers on print-template text objects
    int overlappingWindows = 0;         // main "OverlappingWindows": a sheet's windows may overlap
    int printAssociatedFiles = 1;       // main "PrintAssociatedFiles"
    int applyRules = 0;                 // main "ApplyRules": selection rules apply
    int showTipWindow = 1;              // "showTipWindow": the tips window opens at start-up
};
extern AppPreferences appPreferences;

// Busy cursor counter: on adds one and shows the hourglass, off subtracts one and
// shows the arrow again when it reaches zero. Returns the cursor set before, or
// null while the counter stays above zero.
HCURSOR setWaitCursor(int on);
// How many setWaitCursor(1) calls are not yet matched (never negative); while above
// zero the frame keeps showing the hourglass.
int waitCursorCount();

// The running module's instance (the executable's, also inside the tests).
HINSTANCE appInstance();
