/*
 * Lets the user pick a filter or print template in a modal dialog and hands the file name back
 * through the caller's buffer. askForFilter checks its arguments, settles the blank sheet mode and
 * the remembered name, then runs the dialog on an AskForFilterData in its own stack frame. The
 * dialog procedure fills the controls on WM_INITDIALOG; on OK or a double click, acceptChoice
 * copies and remembers the name, stores zoom and scaling, and closes. The remembered name and its
 * title id outlive the call.
 */
#include "windows/printing/filterchoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/printing/filterrun.h"

namespace {

constexpr DWORD kAskForFilterHelp = 156;
constexpr double kNoZoomPercent = 100.0;

// The last choice, kept for the rest of the run with the title it was made under.
std::string rememberedName;
// Set together with rememberedName in acceptChoice and nowhere else. After a dialog with another
// title has cleared the name, this id still holds the older title, but the empty name then keeps
// it from having an effect.
UINT rememberedTitleId = 0;

// Borrowed pointers for the time the modal dialog runs; the dialog owns and frees none of them.
struct AskForFilterData {
    Sheet* sheet;
    char* buffer;
    int size;
    const char* pattern;
    UINT titleId;
    FileKind kind;
    bool printTemplate;   // the blank sheet choice is offered
};

std::string controlText(HWND dlg, int id)
{
    HWND control = GetDlgItem(dlg, id);
    std::vector<char> text(GetWindowTextLengthA(control) + 1);
    GetWindowTextA(control, text.data(), (int)text.size());
    return text.data();
}

int findEntry(HWND list, const char* path)
{
    // The list holds bare file names, so the folder is cut off first. The start index of -1
    // searches the whole list, without regard to case. An empty path finds nothing, which lets the
    // caller go on to its next candidate.
    const char* name = findFileName(path);
    if (!name || !*name)
        return LB_ERR;
    return (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
}

// An entry that names no sheet type suits every sheet.
bool suitsSheet(HWND list, int index, const Sheet* sheet)
{
    const FileInfo* info = getFileTypeListInfo(list, 0, index);
    return !info || info->sheetType.empty() || _stricmp(info->sheetType.c_str(), sheet->sheetType) == 0;
}

void showDescription(HWND dlg)
{
    HWND list = GetDlgItem(dlg, IDC_ASKFILTER_LIST);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    std::string description = index == LB_ERR ? std::string() : getFileTypeListDescription(list, 0, index);
    SetDlgItemTextA(dlg, IDC_ASKFILTER_DESCRIPTION, description.c_str());
}

void initAskForFilter(HWND dlg, AskForFilterData* data)
{
    std::string format;
    loadStringInto(data->titleId, format);
    // The sheet name takes the place of the format's %s, so the format's length plus the whole
    // name array leaves enough room.
    std::vector<char> title(format.size() + sizeof data->sheet->name + 1);
    snprintf(title.data(), title.size(), format.c_str(), data->sheet->name);
    SetWindowTextA(dlg, title.data());

    const char* gameSystem = data->sheet->gameSystem ? data->sheet->gameSystem->name : "";
    SetDlgItemTextA(dlg, IDC_ASKFILTER_GAME_SYSTEM, gameSystem);
    HWND list = GetDlgItem(dlg, IDC_ASKFILTER_LIST);
    fillFileTypeList(list, 0, gameSystem, nullptr, data->pattern, data->kind);

    HKEY key = openSettingsKey();
    char zoom[setting::textZoom.size];
    readSetting(key, setting::textZoom, zoom);
    long scale = readSetting(key, setting::scaleToFit);
    closeSettingsKey(key);
    SetDlgItemTextA(dlg, IDC_ASKFILTER_ZOOM, zoom);
    CheckDlgButton(dlg, IDC_ASKFILTER_SCALE_TO_FIT, scale ? BST_CHECKED : BST_UNCHECKED);

    int index = LB_ERR;
    if (!rememberedName.empty()) {
        index = findEntry(list, rememberedName.c_str());
        if (index != LB_ERR && !suitsSheet(list, index, data->sheet))
            index = LB_ERR;
    }
    // Reached with no remembered name, or with one that is not listed or belongs to another sheet
    // type. The sheet type is not checked for the name in the buffer or for the first entry.
    if (index == LB_ERR)
        index = findEntry(list, data->buffer);
    if (index == LB_ERR && SendMessageA(list, LB_GETCOUNT, 0, 0) > 0)
        index = 0;
    if (index != LB_ERR)
        SendMessageA(list, LB_SETCURSEL, index, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the description has to be filled here for the first
    // selection.
    showDescription(dlg);

    ShowWindow(GetDlgItem(dlg, IDC_ASKFILTER_BLANK_SHEET), data->printTemplate ? SW_SHOW : SW_HIDE);
}

// The zoom the user typed: anything not above 0 counts as no zoom.
void storeZoom(HWND dlg)
{
    std::string text = controlText(dlg, IDC_ASKFILTER_ZOOM);
    // atof gives 0 for an empty or non-numeric text, which the next test turns into 100. "150"
    // gives a factor of 1.5 and is stored as typed, while "100%" reads as 100 and switches the
    // zoom off.
    double percent = atof(text.c_str());
    if (percent <= 0)
        percent = kNoZoomPercent;
    HKEY key = openSettingsKey();
    if (percent == kNoZoomPercent) {
        appPreferences.textZoomOn = 0;
        appPreferences.textZoomFactor = 1.0;
        writeSetting(key, setting::textZoom, "100");
    } else {
        appPreferences.textZoomOn = 1;
        appPreferences.textZoomFactor = percent / kNoZoomPercent;
        writeSetting(key, setting::textZoom, text.c_str());
    }
    appPreferences.scaleToFit = IsDlgButtonChecked(dlg, IDC_ASKFILTER_SCALE_TO_FIT) == BST_CHECKED;
    writeSetting(key, setting::scaleToFit, appPreferences.scaleToFit);
    closeSettingsKey(key);
}

void acceptChoice(HWND dlg, AskForFilterData* data)
{
    HWND list = GetDlgItem(dlg, IDC_ASKFILTER_LIST);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Stays 0 when the list has no selection: the dialog then closes as if no file was chosen,
    // though the zoom settings are still stored.
    int result = 0;
    if (index != LB_ERR) {
        std::vector<char> name(SendMessageA(list, LB_GETTEXTLEN, index, 0) + 1);
        SendMessageA(list, LB_GETTEXT, index, (LPARAM)name.data());
        copyBounded(data->buffer, name.data(), data->size);
        // Taken from the full entry and not from the buffer, which may have cut the name.
        rememberedName = name.data();
        rememberedTitleId = data->titleId;
        if (data->printTemplate)
            setBlankSheetMode(IsDlgButtonChecked(dlg, IDC_ASKFILTER_BLANK_SHEET) == BST_CHECKED);
        result = IDOK;
    }
    storeZoom(dlg);
    EndDialog(dlg, result);
}

INT_PTR CALLBACK askForFilterDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so that message has to use lParam instead.
    auto* data = reinterpret_cast<AskForFilterData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        initAskForFilter(dlg, reinterpret_cast<AskForFilterData*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ASKFILTER_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                showDescription(dlg);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                acceptChoice(dlg, data);
            return TRUE;
        case IDOK: acceptChoice(dlg, data); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kAskForFilterHelp);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

int askForFilter(HWND owner, Sheet* sheet, char* buffer, int size, const char* pattern, UINT titleId, FileKind kind)
{
    if (!sheet || !buffer || size <= 0 || !pattern)
        return 0;
    bool printTemplate = endsWithNoCase(pattern, ".prt");
    // Done before the dialog opens, so the mode is cleared even when the user cancels.
    if (!printTemplate)
        setBlankSheetMode(0);
    if (titleId != rememberedTitleId)
        rememberedName.clear();
    AskForFilterData data{sheet, buffer, size, pattern, titleId, kind, printTemplate};
    return runModalDialog(owner, "ASKFORFILTER", askForFilterDlgProc, (LPARAM)&data) == IDOK ? IDOK : 0;
}
