/*
 * Edits a sheet's descriptive fields in a modal dialog. The sheet pointer arrives as the creation
 * parameter, is kept in the dialog's user slot and is read back when OK is pressed. Opening copies
 * the fields into the controls, and the sheet stays untouched until OK, so Cancel has nothing to
 * undo. OK checks the level and makes its allocations first and only then changes the sheet, so a
 * refused OK leaves the sheet as it was and the dialog open.
 */
#include "windows/datasheets/datasheetinfodialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

constexpr int kInfoHelpContext = 127;
constexpr int kCopyrightLimit = 2048;
constexpr int kFileNameLimit = 258;
constexpr unsigned long kLevelLimit = 65536;

void addMatchingFiles(HWND combo, const char* pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(joinPath(sourceDirectory, pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A folder can match the pattern too, so its attribute decides, not its name.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string controlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    // The extra byte is for the terminator, which GetWindowTextA counts in the size it is given.
    // The reported length can be larger than the text, so the string is then cut to the number of
    // characters really copied.
    std::string text((size_t)GetWindowTextLengthA(control) + 1, '\0');
    text.resize((size_t)GetWindowTextA(control, text.data(), (int)text.size()));
    return text;
}

// The level as typed, when it is a whole number the file can hold.
bool readLevel(HWND dialog, int* level)
{
    std::string text = controlText(dialog, IDC_DSINFO_LEVEL);
    size_t start = text.find_first_not_of(' ');
    // strtoul would accept a sign and wrap a negative number round, so the first character after
    // the blanks must be a digit. An empty or blank field is refused here as well.
    if (start == std::string::npos || text[start] < '0' || text[start] > '9')
        return false;
    char* end = nullptr;
    unsigned long value = strtoul(text.c_str() + start, &end, 10);
    while (*end == ' ')
        end++;
    // "12 " passes, while "12a" stops at the letter and is refused. 65535 is the highest level
    // taken; a number too long for strtoul comes back as ULONG_MAX and fails the same test.
    if (*end || value >= kLevelLimit)
        return false;
    *level = (int)value;
    return true;
}

void initDialog(HWND dialog, const Sheet* sheet)
{
    SetDlgItemTextA(dialog, IDC_DSINFO_TITLE, sheet->title ? sheet->title : "");
    SendDlgItemMessageA(dialog, IDC_DSINFO_COPYRIGHT, EM_LIMITTEXT, kCopyrightLimit, 0);
    SetDlgItemTextA(dialog, IDC_DSINFO_COPYRIGHT, sheet->copyright ? sheet->copyright : "");
    SetDlgItemInt(dialog, IDC_DSINFO_LEVEL, (UINT)sheet->level, FALSE);
    HWND logo = GetDlgItem(dialog, IDC_DSINFO_LOGO);
    SendMessageA(logo, CB_LIMITTEXT, kFileNameLimit, 0);
    addMatchingFiles(logo, "*.lgo");
    SetWindowTextA(logo, sheet->logo);
    HWND help = GetDlgItem(dialog, IDC_DSINFO_HELP);
    SendMessageA(help, CB_LIMITTEXT, kFileNameLimit, 0);
    addMatchingFiles(help, "*.hlp");
    addMatchingFiles(help, "*.help");
    SetWindowTextA(help, sheet->help);
}

// Stores the fields; false (nothing stored) when the level is refused.
bool storeFields(HWND dialog, Sheet* sheet)
{
    int level = 0;
    if (!readLevel(dialog, &level)) {
        showMessage("Level must be less than 65536");
        SetFocus(GetDlgItem(dialog, IDC_DSINFO_LEVEL));
        SendDlgItemMessageA(dialog, IDC_DSINFO_LEVEL, EM_SETSEL, 0, -1);
        return false;
    }
    std::string copyright = controlText(dialog, IDC_DSINFO_COPYRIGHT);
    // An empty notice is stored as null, but the title gets an allocated string even when empty. A
    // null notice therefore counts as a failed allocation only when there was text to copy.
    char* newCopyright = copyright.empty() ? nullptr : _strdup(copyright.c_str());
    char* newTitle = _strdup(controlText(dialog, IDC_DSINFO_TITLE).c_str());
    if ((!copyright.empty() && !newCopyright) || !newTitle) {
        free(newCopyright);
        free(newTitle);
        showOutOfMemory();
        return false;
    }
    // Both new strings exist by now and nothing below can refuse, so the old ones can be freed
    // without leaving the sheet half changed.
    free(sheet->copyright);
    sheet->copyright = newCopyright;
    free(sheet->title);
    sheet->title = newTitle;
    sheet->level = level;
    // The bound counts the terminator: 258 characters, the limit set on the box, and one more.
    copyBounded(sheet->help, controlText(dialog, IDC_DSINFO_HELP).c_str(), kFileNameLimit + 1);
    copyBounded(sheet->logo, controlText(dialog, IDC_DSINFO_LOGO).c_str(), kFileNameLimit + 1);
    markSheetModified(sheet, 1);
    return true;
}

INT_PTR CALLBACK infoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        initDialog(dialog, reinterpret_cast<const Sheet*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (storeFields(dialog, reinterpret_cast<Sheet*>(GetWindowLongPtrA(dialog, DWLP_USER))))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kInfoHelpContext);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

INT_PTR runDataSheetInfoDialog(HWND owner, Sheet* sheet)
{
    return runModalDialog(owner, "datasheetInfo", infoDlgProc, (LPARAM)sheet);
}
