/*
 * Asks how to sort the chain that holds a list's current item, then has it sorted. sortListCommand
 * finds the item and runs the dialog, which starts from the choices stored for the item's list and
 * edits a working copy. OK stores that copy under the list's name and hands it to the caller;
 * Cancel does neither. The sort type and the sublist position are tied to the numbering of the
 * radio buttons, so those control ids and the stored values depend on each other.
 */
#include "windows/lists/sortdialog.h"

#include <string>

#include "items/itemlinks.h"
#include "model/item.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "services/windowutil.h"

namespace {

constexpr int kSortHelp = 148;
constexpr int kOptionNameSize = 256;

// settings is the caller's object and is written only on OK; chosen is the copy the controls
// change. An empty listName means that nothing is stored.
struct SortDialogData {
    Item* item;
    SortSettings* settings;
    SortSettings chosen;
    std::string listName;
};

std::string sectionOf(const std::string& listName) { return "Sort\\" + listName; }

void enableOptionName(HWND dialog, int type)
{
    EnableWindow(GetDlgItem(dialog, IDC_SORT_OPTION_NAME), type == SORT_BY_OPTION);
}

void writeSortSettings(const std::string& listName, const SortSettings& s)
{
    std::string section = sectionOf(listName);
    HKEY key = openSettingsKey();
    writeSettingInt(key, section.c_str(), "ReverseOrder", s.reverse ? 1 : 0);
    writeSettingInt(key, section.c_str(), "Type", s.type);
    writeSettingInt(key, section.c_str(), "Recursive", s.recursive ? 1 : 0);
    writeSettingInt(key, section.c_str(), "SublistPosition", s.sublistPosition);
    // The name is left out for other sort types, so an option name stored earlier for this list
    // survives them.
    if (s.type == SORT_BY_OPTION)
        writeSettingString(key, section.c_str(), "OptionName", s.optionName.c_str());
    closeSettingsKey(key);
}

INT_PTR CALLBACK sortDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<SortDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        data = reinterpret_cast<SortDialogData*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SortSettings& s = data->chosen;
        // The type is the id of its radio button, which is why it can be passed here and stored as
        // it is.
        CheckRadioButton(dialog, IDC_SORT_NAME, IDC_SORT_OPTION, s.type);
        CheckDlgButton(dialog, IDC_SORT_RECURSIVE, s.recursive ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SORT_REVERSE, s.reverse ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(dialog, IDC_SORT_INTERSPERSE, IDC_SORT_AT_END, IDC_SORT_INTERSPERSE + s.sublistPosition);
        HWND combo = GetDlgItem(dialog, IDC_SORT_OPTION_NAME);
        SendMessageA(combo, CB_LIMITTEXT, kOptionNameSize - 1, 0);
        fillSortOptionCombo(combo, chainOfItem(data->item));
        SetWindowTextA(combo, s.optionName.c_str());
        enableOptionName(dialog, s.type);
        centerOverFrame(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (!data)
            break;
        if (id >= IDC_SORT_NAME && id <= IDC_SORT_OPTION) {
            CheckRadioButton(dialog, IDC_SORT_NAME, IDC_SORT_OPTION, id);
            // Zero is BN_CLICKED; other notifications check the button without storing the type.
            if (HIWORD(wParam) == 0) {
                data->chosen.type = id;
                enableOptionName(dialog, id);
            }
            return TRUE;
        }
        if (id >= IDC_SORT_INTERSPERSE && id <= IDC_SORT_AT_END) {
            CheckRadioButton(dialog, IDC_SORT_INTERSPERSE, IDC_SORT_AT_END, id);
            // The position is an offset from the first button: the id IDC_SORT_INTERSPERSE + 2 is
            // stored as 2, so the ids have to stay consecutive.
            data->chosen.sublistPosition = id - IDC_SORT_INTERSPERSE;
            return TRUE;
        }
        switch (id) {
        case IDC_SORT_REVERSE: data->chosen.reverse = IsDlgButtonChecked(dialog, id) == BST_CHECKED; return TRUE;
        case IDC_SORT_RECURSIVE: data->chosen.recursive = IsDlgButtonChecked(dialog, id) == BST_CHECKED; return TRUE;
        case IDOK: {
            // The buttons as they stand, however they were set.
            for (int type = IDC_SORT_NAME; type <= IDC_SORT_OPTION; type++)
                if (IsDlgButtonChecked(dialog, type) == BST_CHECKED)
                    data->chosen.type = type;
            for (int position = IDC_SORT_INTERSPERSE; position <= IDC_SORT_AT_END; position++)
                if (IsDlgButtonChecked(dialog, position) == BST_CHECKED)
                    data->chosen.sublistPosition = position - IDC_SORT_INTERSPERSE;
            data->chosen.reverse = IsDlgButtonChecked(dialog, IDC_SORT_REVERSE) == BST_CHECKED;
            data->chosen.recursive = IsDlgButtonChecked(dialog, IDC_SORT_RECURSIVE) == BST_CHECKED;
            // For the other types the combo box is not read, and the name loaded at the start
            // stays in the copy.
            if (data->chosen.type == SORT_BY_OPTION) {
                char name[kOptionNameSize] = "";
                GetDlgItemTextA(dialog, IDC_SORT_OPTION_NAME, name, sizeof name);
                data->chosen.optionName = name;
            }
            if (!data->listName.empty())
                writeSortSettings(data->listName, data->chosen);
            *data->settings = data->chosen;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON: callWinHelp(dialog, appState.mainHelpFile.c_str(), HELP_CONTEXT, kSortHelp); return TRUE;
        default: break;
        }
        break;
    }
    default: break;
    }
    return defaultDlgProc(dialog, msg, wParam, lParam);
}

}   // namespace

SortSettings readSortSettings(const char* listName)
{
    SortSettings s;
    std::string section = sectionOf(listName ? listName : "");
    HKEY key = openSettingsKey();
    s.reverse = readSettingInt(key, section.c_str(), "ReverseOrder", 0) != 0;
    long type = readSettingInt(key, section.c_str(), "Type", SORT_BY_NAME);
    // A stored value outside the known range falls back to a default: a type that no button has
    // becomes sort by name, and a position of 3 becomes 0.
    s.type = type >= SORT_BY_NAME && type <= SORT_BY_OPTION ? (int)type : SORT_BY_NAME;
    s.recursive = readSettingInt(key, section.c_str(), "Recursive", 0) != 0;
    long position = readSettingInt(key, section.c_str(), "SublistPosition", 0);
    s.sublistPosition = position >= 0 && position <= 2 ? (int)position : 0;
    char name[kOptionNameSize] = "";
    readSettingString(key, section.c_str(), "OptionName", "", name, sizeof name);
    if (!name[0])
        readSettingString(key, "Sort", "OptionName", "", name, sizeof name);
    s.optionName = name;
    closeSettingsKey(key);
    return s;
}

INT_PTR runSortDialog(HWND owner, Item* item, SortSettings& settings)
{
    SheetList* list = listHoldingItem(item);
    // With a list, its stored settings replace the caller's as the starting point; the caller's
    // values count only for an item without a list. data can live on the stack because the call is
    // modal.
    SortDialogData data{item, &settings, list ? readSortSettings(list->name) : settings, list ? list->name : ""};
    return runModalDialog(owner, "sortDlg", sortDlgProc, (LPARAM)&data);
}

void sortListCommand(Sheet* sheet, HWND listBox)
{
    int row = listBox ? getListCurrent(listBox) : -1;
    if (row < 0)
        return;
    // LB_ERR has to be ruled out before the cast, as it is not zero and would pass for a pointer.
    LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    auto* item = data == LB_ERR ? nullptr : reinterpret_cast<Item*>(data);
    if (!item)
        return;
    SortSettings settings;
    if (runSortDialog(appState.mdiClient, item, settings) != IDOK)
        return;
    // The address of the chain's first pointer is passed, so the sort can put another item first.
    // A top-level item is reached through its list, a sublist member through its parent; with
    // neither, nothing is sorted.
    Item** head = nullptr;
    if (item->list)
        head = &item->list->items;
    else if (item->parent)
        head = &item->parent->firstChild;
    if (head)
        sortItemList(sheet, listBox, head, settings);
}
