// The application's private window messages (numbered from 0x5400). Who sends each and
// who answers it is beside its number.
#pragma once
#include <windows.h>

// To a sheet's notes, details, list and dialog windows: set the title again from the sheet.
constexpr UINT kMsgRetitleSheetWindow = 21504;
// To the frame: close the die roller.
constexpr UINT kMsgCloseDieRoller = 21506;
// To every window below the MDI client: the system settings changed.
constexpr UINT kMsgSettingsChanged = 21507;
// To every window below the MDI client: repaint in the new dialog background colour.
constexpr UINT kMsgDialogBackgroundChanged = 21508;
// To the frame: close the Update Character Sheets window.
constexpr UINT kMsgCloseUpdateSheets = 21509;
// To the frame: destroy the Tips window.
constexpr UINT kMsgDestroyTipWindow = 21510;
// To the frame: close the select-item window.
constexpr UINT kMsgCloseSelectItem = 21511;
// To a sheet dialog window, through postThrottled: run the script of the dialog item in lParam.
constexpr UINT kMsgRunDlgItemScript = 21512;
// To every window below the MDI client: save the sheet or file if it is modified.
constexpr UINT kMsgSaveIfModified = 21513;
// From a button bar to its owner: a bar combo box was committed; wParam the command id.
constexpr UINT kMsgBarComboCommitted = 21518;
// To the frame: hide the Shortcuts pane.
constexpr UINT kMsgHideShortcuts = 21519;
// To the frame: open the web page whose path is string-table text wParam.
constexpr UINT kMsgOpenWebPage = 21521;
// To the frame: close the script debugger.
constexpr UINT kMsgCloseDebugger = 21523;
// Posted to the frame by a modeless dialog that ends itself; lParam is the dialog's
// window. The frame answers it with destroyEndedDialog.
constexpr UINT kMsgEndModelessDialog = 21524;
// To the frame: run and delete the OpenSheetRequest in lParam.
constexpr UINT kMsgOpenSheetRequest = 21525;
// To the frame: run and delete the CreateSheetRequest in lParam.
constexpr UINT kMsgCreateSheetRequest = 21526;
// To the frame or a document window: the UnavailableCommand row (const, as the LRESULT)
// of command wParam when that window, or for the frame its active document, offers the
// command but does not have it yet; 0 otherwise.
constexpr UINT kMsgFindUnavailableCommand = 21527;
