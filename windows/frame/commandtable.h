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
