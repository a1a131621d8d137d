/*
 * Drives a modal dialog whose three list boxes hold its working state, with pointers as item data:
 * the file and loaded lists point at cache entries they never free, the always list at strings
 * owned by storedPaths_. onInitDialog reads the settings and picks a filter, and refillLists then
 * rebuilds the first two lists from it. Loading and unloading act at once and move entries between
 * those lists, while the always list and the filter reach the settings only when the dialog
 * closes. updateButtons has to follow a change to the lists, because it works from their counts
 * and selections.
 */
#include "windows/gamesystems/loaddatasheetdialog.h"

#include <cstdio>
#include <new>

#include "model/datafileentry.h"
#include "model/datasheetloading.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

constexpr int kLoadDataSheetHelp = 131;
// The same text is inserted, searched for and compared in the combo box, so the entry is
// recognised by this constant and not by its position.
constexpr const char* kAllGameSystems = "(All)";

int listCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

int listSelection(HWND list) { return (int)SendMessageA(list, LB_GETCURSEL, 0, 0); }

// The cache entry a file entry holds; null for none (or no selection).
const FileTypeEntry* entryAt(HWND list, int index)
{
    // LB_GETCURSEL gives LB_ERR (-1) without a selection, so callers can pass listSelection
    // straight in.
    if (index < 0)
        return nullptr;
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)index, 0);
    // An entry whose item data was never set yields 0 and so a null result too; loaded data sheets
    // without a matching file entry are such entries.
    if (data == LB_ERR)
        return nullptr;
    return reinterpret_cast<const FileTypeEntry*>(data);
}

const char* fileNamePart(const char* path)
{
    const char* name = findFileName(path);
    return name ? name : "";
}

// Selects the first entry, or nothing in an empty list.
void selectFirst(HWND list)
{
    if (listCount(list) > 0)
        SendMessageA(list, LB_SETCURSEL, 0, 0);
}

std::string settingName(int n)
{
    char name[32];
    snprintf(name, sizeof name, setting::dataSheet.name, n);
    return name;
}

}   // namespace

LoadDataSheetDlg::LoadDataSheetDlg(HWND owner) : BaseDialog("LoadDataSheetDlg", owner, kLoadDataSheetHelp) {}

LoadDataSheetDlg::~LoadDataSheetDlg() = default;

bool LoadDataSheetDlg::passesFilter(const char* gameSystemName) const
{
    // An empty filter lets every game system through; otherwise the whole name must match,
    // ignoring case.
    return !filterName_[0] || lstrcmpiA(gameSystemName, filterName_) == 0;
}

bool LoadDataSheetDlg::addStoredPath(const char* relativePath)
{
    std::string* copy = nullptr;
    try {
        // Each string has its own heap block, so the pointers kept as item data stay valid when
        // the vector grows.
        storedPaths_.push_back(std::make_unique<std::string>(relativePath));
        copy = storedPaths_.back().get();
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    LRESULT at = SendMessageA(always_, LB_ADDSTRING, 0, (LPARAM)fileNamePart(relativePath));
    if (at < 0) {
        // The copy goes again when the list box refuses the entry, which keeps one stored string
        // for each entry.
        storedPaths_.pop_back();
        showOutOfMemory();
        return false;
    }
    SendMessageA(always_, LB_SETITEMDATA, (WPARAM)at, (LPARAM)copy);
    return true;
}

INT_PTR LoadDataSheetDlg::onInitDialog()
{
    files_ = getItem(IDC_LOADDS_FILES);
    loaded_ = getItem(IDC_LOADDS_LOADED);
    always_ = getItem(IDC_LOADDS_ALWAYS);
    gameSystems_ = getItem(IDC_LOADDS_GAME_SYSTEM);
    centerWindow();
    SendMessageA(gameSystems_, CB_INSERTSTRING, 0, (LPARAM)kAllGameSystems);

    HKEY key = openSettingsKey();
    readSetting(key, setting::newFileGameSystem, filterName_);
    // The settings are numbered from 0 and the first empty one ends the list: with 0 and 1 filled
    // and 2 empty, two entries are read, whatever 3 holds.
    for (int n = 0;; n++) {
        char value[260];
        readSettingString(key, setting::dataSheet.section, settingName(n).c_str(), setting::dataSheet.defaultText,
                          value, setting::dataSheet.size);
        if (!*value || !addStoredPath(value))
            break;
    }
    closeSettingsKey(key);
    selectFirst(always_);

    fillGameSystemCombo(gameSystems_, filterName_);
    LRESULT all = SendMessageA(gameSystems_, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)kAllGameSystems);
    LRESULT chosen = CB_ERR;
    // CB_FINDSTRING matches the beginning of an entry, so a setting holding only the start of a
    // name still selects it. A name not found falls back to "(All)".
    if (filterName_[0])
        chosen = SendMessageA(gameSystems_, CB_FINDSTRING, (WPARAM)-1, (LPARAM)filterName_);
    SendMessageA(gameSystems_, CB_SETCURSEL, (WPARAM)(chosen == CB_ERR ? all : chosen), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the lists are filled by this direct call. It also
    // sets filterName_ anew from the combo box, dropping a saved name that is no longer offered.
    refillLists();
    return 1;
}

void LoadDataSheetDlg::refillLists()
{
    // Cleared first, so no selection, "(All)" and a name too long for the buffer all end as no
    // filter.
    filterName_[0] = 0;
    LRESULT chosen = SendMessageA(gameSystems_, CB_GETCURSEL, 0, 0);
    if (chosen != CB_ERR) {
        char name[64] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand: 63 characters
        // and the terminator fit, 64 do not.
        if (SendMessageA(gameSystems_, CB_GETLBTEXTLEN, (WPARAM)chosen, 0) < (LRESULT)sizeof name)
            SendMessageA(gameSystems_, CB_GETLBTEXT, (WPARAM)chosen, (LPARAM)name);
        if (lstrcmpA(name, kAllGameSystems) != 0)
            copyBounded(filterName_, name, sizeof filterName_);
    }

    const char* system = filterName_[0] ? filterName_ : nullptr;
    SendMessageA(files_, LB_RESETCONTENT, 0, 0);
    fillFileTypeList(files_, 0, system, nullptr, "*.cds", KIND_DATASHEET);
    fillFileTypeList(files_, 0, system, nullptr, "*.mds", KIND_MACRO_DATASHEET);
    fillFileTypeList(files_, 0, system, nullptr, "*.chr", KIND_CHARSHEET);

    SendMessageA(loaded_, LB_RESETCONTENT, 0, 0);
    for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
        if (!passesFilter(gs->name))
            continue;
        for (DataFileEntry* e = gs->dataSheets; e; e = e->next) {
            LRESULT at = SendMessageA(loaded_, LB_ADDSTRING, 0, (LPARAM)e->fileName);
            if (at < 0)
                continue;
            // The file list must be filled by now, since loaded sheets are taken out of it. The
            // cache entry is copied before the deletion, which discards the item data. A sheet
            // with no file entry is still listed, but without a cache entry.
            int file = findListBoxText(files_, e->fileName);
            if (file >= 0) {
                SendMessageA(loaded_, LB_SETITEMDATA, (WPARAM)at, (LPARAM)entryAt(files_, file));
                SendMessageA(files_, LB_DELETESTRING, (WPARAM)file, 0);
            }
        }
    }
    selectFirst(files_);
    selectFirst(loaded_);
    updateButtons();
}

void LoadDataSheetDlg::updateButtons()
{
    EnableWindow(getItem(IDC_LOADDS_LOAD_NOW), listCount(files_) > 0);
    EnableWindow(getItem(IDC_LOADDS_FILE_ALWAYS), listCount(files_) > 0);
    EnableWindow(getItem(IDC_LOADDS_UNLOAD_NOW), listCount(loaded_) > 0);
    EnableWindow(getItem(IDC_LOADDS_LOADED_ALWAYS), listCount(loaded_) > 0);
    EnableWindow(getItem(IDC_LOADDS_REMOVE), listCount(always_) > 0);
    setItemText(IDC_LOADDS_FILE_DESC, getFileTypeListDescription(files_, 0, listSelection(files_)));
    setItemText(IDC_LOADDS_LOADED_DESC, getFileTypeListDescription(loaded_, 0, listSelection(loaded_)));
}

void LoadDataSheetDlg::loadSelected()
{
    const FileTypeEntry* entry = entryAt(files_, listSelection(files_));
    if (!entry)
        return;
    // Cache entries hold paths relative to the source directory; the loader gets the full path and
    // the bare file name.
    std::string fullPath = joinPath(sourceDirectory, entry->path);
    if (loadDataSheetFile(fullPath.c_str(), fileNamePart(entry->path))) {
        // Loading brings in the data sheets it lists too.
        for (GameSystem* gs = gameSystems; gs; gs = gs->next) {
            if (!passesFilter(gs->name))
                continue;
            for (DataFileEntry* e = gs->dataSheets; e; e = e->next) {
                int file = findListBoxText(files_, e->fileName);
                if (file >= 0) {
                    // moveListBoxEntry is given no index, so the entry is selected first. A sheet
                    // found in neither list is added by name alone, and one already in the loaded
                    // list is left as it is.
                    SendMessageA(files_, LB_SETCURSEL, (WPARAM)file, 0);
                    moveListBoxEntry(files_, loaded_);
                } else if (findListBoxText(loaded_, e->fileName) < 0) {
                    SendMessageA(loaded_, LB_ADDSTRING, 0, (LPARAM)e->fileName);
                }
            }
        }
    }
    updateButtons();
}

void LoadDataSheetDlg::unloadSelected(bool reload)
{
    const FileTypeEntry* entry = entryAt(loaded_, listSelection(loaded_));
    if (entry) {
        GameSystem* gs = findGameSystem(entry->info ? entry->info->gameSystem : "", &gameSystems);
        const char* name = fileNamePart(entry->path);
        // The list changes only if all three succeed; the order keeps unloadDataSheet from being
        // called for a sheet its game system does not have.
        if (gs && findGameSystemDataSheet(gs, name) && unloadDataSheet(gs->name, name)) {
            moveListBoxEntry(loaded_, files_);
            // loadSelected works on the file list's selection, so reloading relies on the moved
            // entry being selected there.
            if (reload)
                loadSelected();
        }
    }
    updateButtons();
}

void LoadDataSheetDlg::addAlways(HWND list)
{
    const FileTypeEntry* entry = entryAt(list, listSelection(list));
    if (!entry)
        return;
    int count = listCount(always_);
    for (int i = 0; i < count; i++) {
        auto* stored = reinterpret_cast<const std::string*>(SendMessageA(always_, LB_GETITEMDATA, (WPARAM)i, 0));
        // Whole relative paths are compared, ignoring case, so files of the same name in different
        // folders can both be listed.
        if (stored && lstrcmpiA(stored->c_str(), entry->path) == 0)
            return;
    }
    if (!addStoredPath(entry->path))
        return;
    SendMessageA(always_, LB_SETCURSEL, (WPARAM)(listCount(always_) - 1), 0);
    updateButtons();
}

void LoadDataSheetDlg::removeAlways()
{
    int index = listSelection(always_);
    if (index < 0)
        return;
    // The pointer is read before the entry goes, and the string is freed only after, so no entry
    // is left pointing at freed memory. The search below compares addresses, not text.
    auto* stored = reinterpret_cast<const std::string*>(SendMessageA(always_, LB_GETITEMDATA, (WPARAM)index, 0));
    SendMessageA(always_, LB_DELETESTRING, (WPARAM)index, 0);
    for (auto it = storedPaths_.begin(); it != storedPaths_.end(); ++it)
        if (it->get() == stored) {
            storedPaths_.erase(it);
            break;
        }
    updateButtons();
    // The selection stays at the same index, or moves to the new last entry: removing index 2 of
    // three leaves two and selects 1, removing index 0 selects 0 again.
    int count = listCount(always_);
    if (count > 0)
        SendMessageA(always_, LB_SETCURSEL, (WPARAM)(index < count ? index : count - 1), 0);
}

void LoadDataSheetDlg::saveSettings()
{
    HKEY key = openSettingsKey();
    int count = listCount(always_);
    // Entries are numbered afresh from 0 in list order, so a removal leaves no gap at which the
    // next reading would stop early.
    for (int i = 0; i < count; i++) {
        auto* stored = reinterpret_cast<const std::string*>(SendMessageA(always_, LB_GETITEMDATA, (WPARAM)i, 0));
        writeSettingString(key, setting::dataSheet.section, settingName(i).c_str(), stored ? stored->c_str() : "");
    }
    // Older entries beyond the list end at this empty one.
    writeSettingString(key, setting::dataSheet.section, settingName(count).c_str(), "");
    writeSetting(key, setting::newFileGameSystem, filterName_);
    closeSettingsKey(key);
}

INT_PTR LoadDataSheetDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_LOADDS_FILES:
        if (code == LBN_SELCHANGE)
            updateButtons();
        else if (code == LBN_DBLCLK)
            loadSelected();
        return 1;
    case IDC_LOADDS_LOADED:
        // A new selection here changes no count, so only the description needs refreshing.
        if (code == LBN_SELCHANGE)
            setItemText(IDC_LOADDS_LOADED_DESC, getFileTypeListDescription(loaded_, 0, listSelection(loaded_)));
        else if (code == LBN_DBLCLK)
            unloadSelected(false);
        return 1;
    case IDC_LOADDS_GAME_SYSTEM:
        if (code == CBN_SELCHANGE)
            refillLists();
        return 1;
    case IDC_LOADDS_LOAD_NOW: loadSelected(); return 1;
    // GetKeyState is negative while the key is down: with Shift held, the button unloads the sheet
    // and loads it again.
    case IDC_LOADDS_UNLOAD_NOW: unloadSelected(GetKeyState(VK_SHIFT) < 0); return 1;
    case IDC_LOADDS_FILE_ALWAYS: addAlways(files_); return 1;
    case IDC_LOADDS_LOADED_ALWAYS: addAlways(loaded_); return 1;
    case IDC_LOADDS_REMOVE: removeAlways(); return 1;
    case IDCANCEL:
        // Saving reads the entries from the list box, so it comes before the dialog ends.
        saveSettings();
        endDialog(IDCANCEL);
        return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

INT_PTR showLoadDataSheetDlg()
{
    LoadDataSheetDlg dialog(appState.frameWindow);
    return dialog.doModal();
}
