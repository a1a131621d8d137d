// The frame window: the application's one top-level window, which owns the MDI client
// with every document window, the button bars and the status bar. Menu commands reach
// it first; it carries out those that need no document and passes the rest to the
// active MDI child.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <span>

#include "windows/frame/commandtable.h"

// What the frame loads once and frees when it is destroyed.
struct FrameResources {
    HMENU frameMenu = nullptr;       // KTX, the frame's menu while no child is active
    HMENU sheetMenu = nullptr;       // KTXChar, shared by every window of a character sheet
    HMENU listFormats = nullptr;     // the List Format submenu of KTXChar's Tools popup
    HACCEL frameAccel = nullptr;     // KTXACCEL, current at start-up
    HACCEL editAccel = nullptr;      // KTXEDITACCEL, while a sheet's edit field has the focus
    HACCEL listAccel = nullptr;      // LISTACCEL, list windows and editors in edit mode
    HACCEL printAccel = nullptr;     // PRTACCEL, print-template windows
    HMENU detailsMenu = nullptr;     // KTXRichEd, the details windows of character sheets
    HACCEL detailsAccel = nullptr;   // KTXRICHED, details windows
    HMENU textMenu = nullptr;        // KTXText, text file windows
    HACCEL textAccel = nullptr;      // KTXTEXT, text file windows
    HPEN dottedPen = nullptr;        // one-pixel dotted black, for focus and selection frames
    HFONT interfaceFont = nullptr;   // the small interface font (also appState.dialogFont)
};
extern FrameResources frameResources;

// The Window popup of menu KTX: the MDI client lists the document windows there.
constexpr int kFrameWindowMenuIndex = 3;

LRESULT CALLBACK frameWndProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam);

// The active MDI child, or null when none is (or the client does not exist yet).
HWND activeMdiChild();

// The frame's own commands with when each may run; the frame runs them before the
// active document sees them, except frameDocumentFirstCommands.
std::span<const Command> frameCommands();
// The frame's commands while no document is active, which otherwise go to the document.
std::span<const Command> frameIdleCommands();
// What the frame offers while no document is active that is not built yet.
std::span<const UnavailableCommand> frameUnavailableCommands();
// Whether the frame answers the id by range: a recent file (1062-1069) or an entry of
// the window list (15000 on).
bool isFrameRangeCommand(UINT id);

// The status-bar text id for a menu item id: the shared texts of the Data menu's dialog
// and list entries, of the window list, of script entries and of list formats, else
// the id itself.
UINT statusTextForMenuId(UINT id);

// The fallback of child windows for the help and utility commands they do not handle
// themselves; 1 when it handled the command, else 0.
int frameHelpCommand(HWND window, UINT id, LPARAM lParam);
// The commands of that fallback.
std::span<const Command> frameFallbackCommands();
// The frame's commands that the active document window answers before the frame does
// (help for its own sheet and game system).
std::span<const UINT> frameDocumentFirstCommands();

// Opens each dropped file by its kind, in order; a file that fails is reported and the
// next one follows. Returns 0.
int openDroppedFiles(HWND frame, HDROP drop);

// Close All: every MDI child is restored and asked whether it may close
// (WM_QUERYENDSESSION), and destroyed when it agrees. A child that refuses stays.
void closeAllChildren();
BOOL CALLBACK closeEnumProc(HWND window, LPARAM unused);
// Sends the message (the low 16 bits of the parameter, wParam and lParam 0) to each
// window it visits: the frame's broadcasts to every window below the MDI client.
BOOL CALLBACK sendMsgEnumProc(HWND window, LPARAM message);
void broadcastToChildren(UINT message);

// The frame's answer to WM_CLOSE and WM_QUERYENDSESSION: refuses (0) while the
// application is busy or a child window refuses to close; otherwise the frame closes
// (WM_CLOSE) or lets Windows end (WM_QUERYENDSESSION).
LRESULT frameCloseRequest(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam);
