// The commands of one window as one table: for each menu or accelerator id, what it
// runs and when it may run. A window procedure hands WM_COMMAND to runCommand and
// WM_INITMENUPOPUP to updateMenuCommands, so it never grows a case per command:
//
//     const Command frameCommands[] = {
//         {IDM_FILE_SAVE, saveActiveSheet, sheetIsOpen, nullptr},
//         {IDM_VIEW_TOOLBAR, toggleToolbar, nullptr, toolbarShown},
//     };
//     case WM_COMMAND:
//         if (runCommand(frameCommands, hwnd, LOWORD(wParam)))
//             return 0;
//         break;   // on to DefFrameProc
//     case WM_INITMENUPOPUP:
//         if (!HIWORD(lParam))
//             updateMenuCommands((HMENU)wParam, frameCommands, hwnd);
//         return 0;
//
// A table is a constant array; whatever state a command reads lives with the window it
// is given, never in the table.
//
// Commands a window offers whose part of the program is not built yet stand beside its
// table as UnavailableCommand rows: greyed in its menus, and when reached all the same
// (a key, a button, a command sent by name) they say "<name> is not available yet."
// instead of doing nothing. A window answers kMsgFindUnavailableCommand with
// findUnavailableCommand on its rows, so the frame's keys and buttons can reach them.
#pragma once
#include <windows.h>

#include <span>

// One command of a window.
struct Command {
    UINT id;                        // menu and accelerator id (an IDM_ of resource.h)
    void (*run)(HWND window);       // does the command for this window; never null
    bool (*enabled)(HWND window);   // whether it may run now; null: always
    bool (*checked)(HWND window);   // whether its menu items carry a check mark; null: the
                                    // command is no toggle and its check mark is left alone
};

// A command of a window that is not built yet, with the name the user knows it by.
struct UnavailableCommand {
    UINT id;
    const char* name;   // "Debugger", "Edit Properties"...
};

// The first command of the table with this id, or null.
const Command* findCommand(std::span<const Command> table, UINT id);

// Runs the command with this id for the window when the table has it and it is enabled
// now; returns whether it ran. Accelerators reach here without passing through a menu,
// so a disabled command is refused here and not only greyed. The caller passes the id of
// a menu or accelerator WM_COMMAND only, not a control's notification.
bool runCommand(std::span<const Command> table, HWND window, UINT id);

// Greys or enables, and checks or clears when the command has a check function, every
// item of the menu and of its submenus at any depth whose id is in the table, by what
// the table says for the window now. Items whose ids are not in the table keep their
// state, so the frame may update one popup with its own table and the active child's.
void updateMenuCommands(HMENU menu, std::span<const Command> table, HWND window);

// The row of this id, or null.
const UnavailableCommand* findUnavailableCommand(std::span<const UnavailableCommand> table, UINT id);

// When the id is one of the rows, says "<name> is not available yet." and returns true;
// otherwise shows nothing and returns false.
bool reportUnavailableCommand(std::span<const UnavailableCommand> table, UINT id);

// Greys every item of the menu and of its submenus whose id is one of the rows.
void greyUnavailableCommands(HMENU menu, std::span<const UnavailableCommand> table);

// The command the accelerator table gives the key message, found as TranslateAccelerator
// finds it (the first virtual-key entry of the key with exactly the Shift, Ctrl and Alt
// keys now down); 0 for none. A key of a greyed menu item never reaches the window
// through TranslateAccelerator, so the main loop asks here first for the commands that
// are not available yet.
UINT acceleratorCommand(HACCEL table, const MSG& msg);
