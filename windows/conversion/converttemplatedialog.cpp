// The Convert Character Sheet dialog: the template to convert to, the conversion script
// (the best for sheet and template chosen first) and a game system limiting the
// templates.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

constexpr DWORD kConvertHelpContext = 120;
// Shown as the first row of the game system box, and also compared with the chosen text to mean
// "no limit".
constexpr char kAll[] = "(All)";
constexpr char kNone[] = "(None)";

int currentIndex(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }

// Null has three sources here: no selection (index -1), a row the list box does not know (LB_ERR),
// and the "(None)" row, whose item data is 0.
const FileTypeEntry* entryAt(HWND list, int index)
{
    if (index < 0)
        return nullptr;
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const FileTypeEntry*>(data);
}

// A list box sends LBN_SELCHANGE for the user's choices but not for LB_SETCURSEL, so code that
// sets a selection has to call this itself afterwards.
void showDescription(HWND dlg, int listId, int descriptionId)
{
    HWND list = GetDlgItem(dlg, listId);
    SetDlgItemTextA(dlg, descriptionId, getFileTypeListDescription(list, 0, currentIndex(list)).c_str());
}

// The scripts from the sheet's game system to the selected template's, with "(None)"
// first when the template stays in the sheet's game system; the best one selected.
void fillScripts(HWND dlg, const Sheet* sheet)
{
    HWND templates = GetDlgItem(dlg, IDC_CONVERT_TEMPLATES);
    HWND scripts = GetDlgItem(dlg, IDC_CONVERT_SCRIPTS);
    SendMessageA(scripts, LB_RESETCONTENT, 0, 0);
    const FileInfo* chosen = getFileTypeListInfo(templates, 0, currentIndex(templates));
    // Without a chosen template the system is empty, which the test below treats like the sheet's
    // own system, so "(None)" is offered.
    const char* templateSystem = chosen ? chosen->gameSystem : "";
    fillFileTypeList(scripts, 0, sheet->gameSystemName, templateSystem, "*.cnv", KIND_SCRIPT);
    if (!*templateSystem || _stricmp(templateSystem, sheet->gameSystemName) == 0) {
        // LB_INSERTSTRING puts the row at the given place even in a sorted list, so "(None)" is
        // row 0.
        int at = static_cast<int>(SendMessageA(scripts, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kNone)));
        SendMessageA(scripts, LB_SETITEMDATA, at, 0);
    }
    // One candidate is added for each row, in row order, so that the index chosen from the vector
    // is also the row to select. Skipping a row here would shift the selection.
    std::vector<ScriptCandidate> candidates;
    int count = static_cast<int>(SendMessageA(scripts, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        ScriptCandidate c;
        char text[MAX_PATH] = "";
        // The length excludes the closing null, so it must be below the buffer size; a longer text
        // is not fetched and the name stays empty.
        if (SendMessageA(scripts, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendMessageA(scripts, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        c.name = text;
        // "(None)" has no entry behind it and keeps the default values of ScriptCandidate.
        if (const FileInfo* info = entryAt(scripts, i) ? getFileTypeListInfo(scripts, 0, i) : nullptr) {
            c.destinationGameSystem = info->secondGameSystem;
            c.sourceSheetType = info->sheetType;
            c.destinationSheetType = info->extra;
            c.sourceLevel = info->level;
            c.destinationLevel = info->number;
        }
        candidates.push_back(c);
    }
    const char* remembered = findFileName(convertInfo.scriptName);
    int best = chooseConversionScript(candidates, sheet->sheetType, sheet->level, templateSystem,
                                      chosen ? chosen->sheetType : std::string(), chosen ? chosen->level : 0,
                                      remembered ? remembered : "");
    // The chooser returns 0 even for an empty list, so the count decides between a row and -1,
    // which clears the selection.
    SendMessageA(scripts, LB_SETCURSEL, count ? best : -1, 0);
    showDescription(dlg, IDC_CONVERT_SCRIPTS, IDC_CONVERT_SCRIPT_DESC);
}

// Fills the templates of the game system (none: all) and selects the remembered one when
// asked, preferring it in the remembered game system; else the first.
void fillTemplates(HWND dlg, const Sheet* sheet, const char* gameSystem, bool remember)
{
    HWND templates = GetDlgItem(dlg, IDC_CONVERT_TEMPLATES);
    SendMessageA(templates, LB_RESETCONTENT, 0, 0);
    fillFileTypeList(templates, 0, gameSystem, nullptr, "*.cst", KIND_TEMPLATE);
    const char* remembered = remember ? findFileName(convertInfo.templateName) : nullptr;
    int count = static_cast<int>(SendMessageA(templates, LB_GETCOUNT, 0, 0));
    int chosen = count ? 0 : -1, sameName = -1;
    // The first row with the remembered file name is kept as a fallback, and a later one that is
    // also in the remembered game system replaces it and ends the search. With the name at rows 2
    // and 5 and only row 5 in that system, row 5 is selected; with neither in it, row 2.
    for (int i = 0; i < count && remembered && *remembered; i++) {
        const FileTypeEntry* e = entryAt(templates, i);
        const char* name = e && e->path ? findFileName(e->path) : nullptr;
        if (!name || _stricmp(name, remembered) != 0)
            continue;
        if (sameName < 0)
            sameName = i;
        const FileInfo* info = getFileTypeListInfo(templates, 0, i);
        if (info && _stricmp(info->gameSystem, convertInfo.gameSystem) == 0) {
            sameName = i;
            break;
        }
    }
    if (sameName >= 0)
        chosen = sameName;
    SendMessageA(templates, LB_SETCURSEL, chosen, 0);
    showDescription(dlg, IDC_CONVERT_TEMPLATES, IDC_CONVERT_TEMPLATE_DESC);
    // The scripts depend on the selected template, so they are filled only after the selection is
    // set.
    fillScripts(dlg, sheet);
}

// Copies the choice into convertInfo, where convertCharsheet reads it once the dialog has closed.
// Without a usable template it returns false and leaves convertInfo as it was.
bool acceptChoice(HWND dlg)
{
    HWND templates = GetDlgItem(dlg, IDC_CONVERT_TEMPLATES);
    const FileTypeEntry* chosen = entryAt(templates, currentIndex(templates));
    if (!chosen || !chosen->path)
        return false;
    copyBounded(convertInfo.templateName, chosen->path, sizeof convertInfo.templateName);
    const FileInfo* info = getFileTypeListInfo(templates, 0, currentIndex(templates));
    copyBounded(convertInfo.gameSystem, info ? info->gameSystem : "", sizeof convertInfo.gameSystem);
    HWND scripts = GetDlgItem(dlg, IDC_CONVERT_SCRIPTS);
    const FileTypeEntry* script = entryAt(scripts, currentIndex(scripts));
    // "(None)" and no selection both store an empty script name, which convertCharsheet takes as a
    // conversion without a script.
    copyBounded(convertInfo.scriptName, script && script->path ? script->path : "", sizeof convertInfo.scriptName);
    return true;
}

INT_PTR CALLBACK getTemplateNameDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so that case takes the sheet from lParam
    // instead.
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        sheet = reinterpret_cast<Sheet*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        HWND systems = GetDlgItem(dlg, IDC_CONVERT_GAME_SYSTEMS);
        fillGameSystemCombo(systems, "");
        // Inserted after the box is filled, so that "(All)" is at index 0 and the selection below
        // lands on it.
        SendMessageA(systems, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kAll));
        SendMessageA(systems, CB_SETCURSEL, 0, 0);
        fillTemplates(dlg, sheet, nullptr, true);
        SetFocus(GetDlgItem(dlg, IDC_CONVERT_TEMPLATES));
        centerOverFrame(dlg);
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its own
        // default control.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        // With no usable template, OK closes the dialog with 0, the same result as Cancel.
        case IDOK: EndDialog(dlg, acceptChoice(dlg) ? 1 : 0); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case IDC_HELP_BUTTON:
            callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kConvertHelpContext);
            return TRUE;
        case IDC_CONVERT_TEMPLATES:
        case IDC_CONVERT_SCRIPTS:
            // A double click in either list accepts the current choice in both, just like OK.
            if (code == LBN_DBLCLK) {
                EndDialog(dlg, acceptChoice(dlg) ? 1 : 0);
            } else if (code == LBN_SELCHANGE && id == IDC_CONVERT_TEMPLATES) {
                showDescription(dlg, IDC_CONVERT_TEMPLATES, IDC_CONVERT_TEMPLATE_DESC);
                fillScripts(dlg, sheet);
            } else if (code == LBN_SELCHANGE) {
                showDescription(dlg, IDC_CONVERT_SCRIPTS, IDC_CONVERT_SCRIPT_DESC);
            }
            return TRUE;
        case IDC_CONVERT_GAME_SYSTEMS:
            if (code == CBN_SELCHANGE) {
                HWND systems = GetDlgItem(dlg, IDC_CONVERT_GAME_SYSTEMS);
                int sel = static_cast<int>(SendMessageA(systems, CB_GETCURSEL, 0, 0));
                char name[64] = "";
                if (sel >= 0 && SendMessageA(systems, CB_GETLBTEXTLEN, sel, 0) < static_cast<LRESULT>(sizeof name))
                    SendMessageA(systems, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(name));
                // Index 0 is "(All)" and -1 means no selection; both list the templates of all
                // systems. The remembered template is not looked for after a change of system, so
                // the first row is selected.
                fillTemplates(dlg, sheet, sel <= 0 || strcmp(name, kAll) == 0 ? nullptr : name, false);
            }
            return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

}   // namespace

int runConvertTemplateDialog(HWND owner, Sheet* sheet)
{
    // Only the value 1 counts as accepted; every other result of the dialog becomes 0.
    return runModalDialog(owner, "getTemplateName", getTemplateNameDlgProc, reinterpret_cast<LPARAM>(sheet)) == 1;
}
