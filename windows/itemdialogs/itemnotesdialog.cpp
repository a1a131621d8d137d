/*
 * Shows an item's notes in a modal dialog and stores them on OK. editItemNotes passes the item as
 * the creation parameter, and the dialog procedure keeps it in DWLP_USER, where later commands
 * find it. Commands and messages it does not handle go to defaultDlgProc.
 */
#include "windows/itemdialogs/itemnotesdialog.h"

#include <cstdlib>
#include <string>

#include "model/item.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"

namespace {

constexpr int kItemNotesHelp = 173;

INT_PTR CALLBACK itemNotesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* item = reinterpret_cast<Item*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetWindowTextA(dialog, item->name ? item->name : "");
        HWND edit = GetDlgItem(dialog, IDC_ITEMNOTES_TEXT);
        int tabStop = 16;
        // A single value sets a stop at each multiple of that distance, here every 16 dialog
        // units.
        SendMessageA(edit, EM_SETTABSTOPS, 1, (LPARAM)&tabStop);
        SetWindowTextA(edit, item->notes ? item->notes : "");
        return TRUE;
    }
    case WM_COMMAND: {
        auto* item = reinterpret_cast<Item*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND edit = GetDlgItem(dialog, IDC_ITEMNOTES_TEXT);
            int length = GetWindowTextLengthA(edit);
            // One extra character leaves room for the terminator that GetWindowTextA writes.
            std::string text((size_t)length + 1, '\0');
            GetWindowTextA(edit, text.data(), length + 1);
            // The reported length can exceed the text actually copied, so the string is cut at its
            // first terminator.
            text.resize(strlen(text.c_str()));
            // Null stands for no notes, so clearing the box does not store an empty string.
            const char* newText = text.empty() ? nullptr : text.c_str();
            if (compareOptionalText(item->notes, newText) != 0) {
                char* copy = nullptr;
                // The copy is made before the old notes are freed. On failure the dialog stays
                // open with the typed text still in it.
                if (!dupOptionalText(&copy, newText)) {
                    showOutOfMemory();
                    return TRUE;
                }
                free(item->notes);
                item->notes = copy;
                markSheetModified(item->sheet, 1);
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kItemNotesHelp);
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR editItemNotes(HWND owner, Item* item)
{
    if (!item)
        return IDCANCEL;
    return runModalDialog(owner, "itemNotes", itemNotesDlgProc, (LPARAM)item);
}
