/*
 * Edits the general information of a data sheet in a property sheet of six pages. The pages share
 * one MdsInfo copy: each fills its controls from it when activated and, apart from the defines
 * page, writes them back when left. The defines page changes the copy with each edit, because its
 * rows point at the defines themselves. The document is touched only at the end, when editMdsInfo
 * applies the copy after a positive result, so a cancelled sheet changes nothing. The small dialog
 * for a single define works on its own and is used by the defines page.
 */
#include "windows/datasheets/mdsinfosheet.h"

#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/searchpath.h"
#include "resources/resource.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/windowutil.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/editors/charsheetinfo.h"
#include "windows/editors/propertysheet.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

// The string is sized without the terminator, while GetWindowTextA counts it, hence the + 1. The
// NUL lands on the string's own terminator. An empty control gives an empty string.
std::string controlText(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    std::string text((size_t)GetWindowTextLengthA(control), '\0');
    if (!text.empty())
        GetWindowTextA(control, text.data(), (int)text.size() + 1);
    return text;
}

// The whole text read as a signed number.
bool readSigned(const std::string& text, long& value)
{
    char* end = nullptr;
    value = strtol(text.c_str(), &end, 10);
    // strtol must have stopped at the terminator: "-3" passes, "12a" stops at the 'a' and fails.
    // Empty text would also end at the terminator, so it is refused separately.
    return !text.empty() && end && *end == 0;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    // Only the first prefix.size() characters are compared, so "C:\Data" also matches
    // "C:\Database". The caller has to check that a backslash follows.
    return !prefix.empty() && text.size() >= prefix.size() &&
           CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), (int)prefix.size(), prefix.c_str(),
                          (int)prefix.size()) == CSTR_EQUAL;
}

// The file dialogs start with "<source directory>\<name>" in a buffer of MAX_PATH: a
// longer preset is left out rather than cut.
void presetFile(char (&buffer)[MAX_PATH], const std::string& name)
{
    // The buffer is ended first, so every early return leaves a valid empty preset. With MAX_PATH
    // at 260, a path of 259 characters still fits beside its NUL.
    buffer[0] = 0;
    if (name.empty())
        return;
    std::string preset = sourceDirectory + "\\" + name;
    if (preset.size() < MAX_PATH)
        lstrcpynA(buffer, preset.c_str(), MAX_PATH);
}

// Gives a negative number when nothing is selected, which callers test for or build on.
int currentEntry(HWND list) { return (int)SendMessageA(list, LB_GETCURSEL, 0, 0); }

// The entry at the position, or the new last one, after a deletion.
void selectNear(HWND list, int row)
{
    // After deleting row 4 of five, four entries remain and row 3 is selected; after deleting row
    // 1, row 1 is selected again and holds the entry that followed. An emptied list gets no
    // selection.
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count > 0)
        SendMessageA(list, LB_SETCURSEL, (WPARAM)std::min(row, count - 1), 0);
}

// Basic -----------------------------------------------------------------------------------

class MdsBasicPage : public PropertyPage {
public:
    explicit MdsBasicPage(MdsInfo& info) : PropertyPage("Basic", "BasicMDSInfo", HELP_MDS_INFO, 0), info_(info) {}

    INT_PTR initDialog(HWND window) override
    {
        // Works on the parent of the page's window, so that the sheet is centred and not the page
        // inside it.
        centerOverFrame(GetParent(window));
        return TRUE;
    }

    INT_PTR setActive(HWND window) override
    {
        SetDlgItemTextA(window, IDC_MDSINFO_TITLE, info_.title.c_str());
        SetDlgItemTextA(window, IDC_MDSINFO_COPYRIGHT, info_.copyright.c_str());
        SetDlgItemInt(window, IDC_MDSINFO_LEVEL, (UINT)info_.level, TRUE);
        HWND systems = GetDlgItem(window, IDC_MDSINFO_GAME_SYSTEM);
        // The page is filled again at each activation, so both combo boxes are emptied first;
        // otherwise their entries would pile up.
        SendMessageA(systems, CB_RESETCONTENT, 0, 0);
        fillGameSystemCombo(systems, info_.gameSystemName.c_str());
        SetDlgItemTextA(window, IDC_MDSINFO_LOGO, info_.logo.c_str());
        SendDlgItemMessageA(window, IDC_MDSINFO_HELP_FILE, CB_RESETCONTENT, 0, 0);
        const char* system = info_.gameSystemName.c_str();
        // Both patterns go into the same combo box. The stored help name is passed only with the
        // second call, after the first has had its turn.
        fillAuxFileCombo(window, system, IDC_MDSINFO_HELP_FILE, "*.help", nullptr, -1);
        fillAuxFileCombo(window, system, IDC_MDSINFO_HELP_FILE, "*.hlp", info_.help.c_str(), -1);
        return TRUE;
    }

    INT_PTR command(HWND window, UINT, WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) != IDC_MDSINFO_BROWSE || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        browseLogo(window);
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        // The text fields are stored before the level is judged, so a bad level does not hold them
        // back.
        info_.title = controlText(window, IDC_MDSINFO_TITLE);
        info_.copyright = controlText(window, IDC_MDSINFO_COPYRIGHT);
        info_.gameSystemName = controlText(window, IDC_MDSINFO_GAME_SYSTEM);
        info_.logo = controlText(window, IDC_MDSINFO_LOGO);
        info_.help = controlText(window, IDC_MDSINFO_HELP_FILE);
        long level = 0;
        bool number = readSigned(controlText(window, IDC_MDSINFO_LEVEL), level);
        // A level that cannot be read is stored as 0, and leavePage is told so with true after the
        // message.
        info_.level = number ? (int)level : 0;
        if (!number) {
            showMessageBox(window, "Level Cannot Be Recognized", MB_OK | MB_ICONEXCLAMATION, "%s",
                           "Enter a number for the level.");
            return leavePage(window, true);
        }
        return leavePage(window, false);
    }

private:
    void browseLogo(HWND window)
    {
        // Slashes are turned round in a local copy for the file dialog. The control keeps its text
        // until a file is chosen.
        std::string logo = controlText(window, IDC_MDSINFO_LOGO);
        for (char& c : logo)
            if (c == '/')
                c = '\\';
        char file[MAX_PATH];
        presetFile(file, logo);
        char fileTitle[MAX_PATH] = "";
        lstrcpynA(fileTitle, findFileName(logo.c_str()), sizeof fileTitle);
        // The source directory is the fallback; a known game system with a directory of its own
        // takes its place. The system is read from the control, as info_ still holds the value
        // from before this page was shown.
        std::string folder = sourceDirectory;
        if (GameSystem* gs = findGameSystem(controlText(window, IDC_MDSINFO_GAME_SYSTEM).c_str(), &gameSystems)) {
            std::string dir;
            getGameSystemDir(gs, dir);
            if (!dir.empty())
                folder = dir;
        }
        // The structure only points at file, fileTitle and folder, so all three must stay alive
        // and unmoved until the dialog returns.
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = window;
        // The filter list ends with two NULs: one is written out, the other is the literal's own
        // terminator.
        ofn.lpstrFilter = "Logo Files\0*.bmp;*.jpg;*.gif;*.png;*.lgo\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = fileTitle;
        ofn.nMaxFileTitle = sizeof fileTitle;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrTitle = "Select Logo File";
        ofn.lpstrDefExt = "lgo";
        ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP;
        DWORD error = 0;
        if (!showOpenFileDialog(&ofn, &error)) {
            // With error still 0 the dialog was merely cancelled, and nothing is said.
            if (error)
                showMessageBox(window, "Error", MB_OK | MB_ICONEXCLAMATION, "Can't get logo file name (error %ld)",
                               (long)error);
            return;
        }
        // With the source directory "C:\Sheets", "C:\Sheets\logos\a.bmp" becomes "logos\a.bmp".
        // "C:\Sheets2\a.bmp" stays whole, because the character after the nine matching ones is
        // '2' and not a backslash.
        std::string chosen = file;
        // A logo of the source directory is kept relative to it, so the data sheet moves
        // with the program.
        if (startsWithIgnoringCase(chosen, sourceDirectory) && chosen.size() > sourceDirectory.size() &&
            chosen[sourceDirectory.size()] == '\\')
            chosen = chosen.substr(sourceDirectory.size() + 1);
        SetDlgItemTextA(window, IDC_MDSINFO_LOGO, chosen.c_str());
    }

    MdsInfo& info_;
};

// Includes, Defines and Data Sheets ---------------------------------------------------------

class MdsStringListPage : public PropertyPage {
public:
    MdsStringListPage(const char* title, const char* templateName, MdsInfo& info)
        : PropertyPage(title, templateName, HELP_MDS_INFO, 0), info_(info)
    {
    }

    // Turns the buttons into calls of the virtual functions below. The derived pages therefore
    // need templates with the same control ids. A double click on an entry does the same as Edit.
    INT_PTR command(HWND window, UINT, WPARAM wParam, LPARAM) override
    {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        if (id == IDC_MDSLIST_ADD && code == BN_CLICKED)
            return addEntry(window);
        if (id == IDC_MDSLIST_DELETE && code == BN_CLICKED)
            return deleteEntry(window);
        if ((id == IDC_MDSLIST_EDIT && code == BN_CLICKED) || (id == IDC_MDSLIST_LIST && code == LBN_DBLCLK))
            return editEntry(window);
        return FALSE;
    }

protected:
    virtual INT_PTR addEntry(HWND window) = 0;
    virtual INT_PTR deleteEntry(HWND window) = 0;
    virtual INT_PTR editEntry(HWND window) = 0;
    // Gives the index of an entry with this text, ignoring case, or -1. Callers use it only to
    // refuse duplicates.
    virtual int findEntry(HWND window, const std::string& text) = 0;

    static HWND list(HWND window) { return GetDlgItem(window, IDC_MDSLIST_LIST); }

    MdsInfo& info_;
};

// A page of file names: the includes, or the data sheets.
class MdsFilePage : public MdsStringListPage {
public:
    // The names are held by reference and belong to info, so one class serves both lists. The
    // extension is kept as a bare pointer and must outlive the page.
    MdsFilePage(const char* title, const char* templateName, MdsInfo& info, std::vector<std::string>& names,
                std::string filter, const char* extension)
        : MdsStringListPage(title, templateName, info), names_(names), filter_(std::move(filter)), extension_(extension)
    {
    }

    INT_PTR setActive(HWND window) override
    {
        HWND entries = list(window);
        // From here until killActive the list box holds the current names, and names_ may be out
        // of date.
        SendMessageA(entries, LB_RESETCONTENT, 0, 0);
        for (const std::string& name : names_)
            SendMessageA(entries, LB_ADDSTRING, 0, (LPARAM)name.c_str());
        SendMessageA(entries, LB_SETCURSEL, 0, 0);
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        HWND entries = list(window);
        // The vector is rebuilt from the list box, which carries over additions, edits and
        // deletions in one go, in the order shown.
        names_.clear();
        int count = (int)SendMessageA(entries, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            std::string name;
            getListBoxText(entries, i, name);
            names_.push_back(name);
        }
        return leavePage(window, false);
    }

protected:
    INT_PTR addEntry(HWND window) override
    {
        std::string name;
        if (!chooseFile(window, "", name))
            return TRUE;
        if (findEntry(window, name) >= 0) {
            showMessageBox(window, "Already Present", MB_OK | MB_ICONEXCLAMATION, "The entry '%s' is already present.",
                           name.c_str());
            return TRUE;
        }
        // LB_ADDSTRING returns where the entry landed, which in a sorted list need not be the end,
        // so the selection uses that position.
        int at = (int)SendMessageA(list(window), LB_ADDSTRING, 0, (LPARAM)name.c_str());
        SendMessageA(list(window), LB_SETCURSEL, (WPARAM)at, 0);
        return TRUE;
    }

    INT_PTR editEntry(HWND window) override
    {
        HWND entries = list(window);
        int row = currentEntry(entries);
        if (row < 0)
            return TRUE;
        std::string old;
        getListBoxText(entries, row, old);
        std::string name;
        if (!chooseFile(window, old, name))
            return TRUE;
        // A name that differs from the old one only in case would find itself, so the duplicate
        // check is skipped for it: "arms.inc" may become "Arms.inc".
        if (lstrcmpiA(name.c_str(), old.c_str()) != 0 && findEntry(window, name) >= 0) {
            showMessageBox(window, "Already Present", MB_OK | MB_ICONINFORMATION,
                           "The value '%s' is already present in the list.", name.c_str());
            return TRUE;
        }
        // A list box cannot change the text of an entry, so the entry is deleted and inserted
        // again at the same row.
        SendMessageA(entries, LB_DELETESTRING, (WPARAM)row, 0);
        int at = (int)SendMessageA(entries, LB_INSERTSTRING, (WPARAM)row, (LPARAM)name.c_str());
        SendMessageA(entries, LB_SETCURSEL, (WPARAM)at, 0);
        return TRUE;
    }

    INT_PTR deleteEntry(HWND window) override
    {
        HWND entries = list(window);
        int row = currentEntry(entries);
        if (row >= 0) {
            SendMessageA(entries, LB_DELETESTRING, (WPARAM)row, 0);
            selectNear(entries, row);
        }
        return TRUE;
    }

    int findEntry(HWND window, const std::string& text) override
    {
        // Searches the list box and not names_, which misses the changes made since the page was
        // activated.
        HWND entries = list(window);
        int count = (int)SendMessageA(entries, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            std::string name;
            getListBoxText(entries, i, name);
            if (lstrcmpiA(name.c_str(), text.c_str()) == 0)
                return i;
        }
        return -1;
    }

private:
    // The chosen file's name without its folder; false on Cancel or an error.
    bool chooseFile(HWND window, const std::string& current, std::string& chosen)
    {
        char file[MAX_PATH];
        presetFile(file, current);
        char fileTitle[MAX_PATH] = "";
        lstrcpynA(fileTitle, current.c_str(), sizeof fileTitle);
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = window;
        // The string holds NULs inside and at its end. c_str() passes them all on, and the dialog
        // reads up to the double NUL.
        ofn.lpstrFilter = filter_.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = fileTitle;
        ofn.nMaxFileTitle = sizeof fileTitle;
        ofn.lpstrInitialDir = sourceDirectory.c_str();
        ofn.lpstrTitle = "Select File";
        ofn.lpstrDefExt = extension_;
        ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP;
        DWORD error = 0;
        if (!showOpenFileDialog(&ofn, &error)) {
            if (error)
                showMessageBox(window, "Error", MB_OK | MB_ICONEXCLAMATION, "Can't get include file name (error %ld)",
                               (long)error);
            return false;
        }
        chosen = findFileName(file);
        // An empty name counts as nothing chosen, so the callers never add an empty entry.
        return !chosen.empty();
    }

    std::vector<std::string>& names_;
    std::string filter_;   // description and pattern pairs, each ended by a NUL
    const char* extension_;
};

// For display only: the text is never split up again, since each row carries a pointer to its
// define.
std::string defineEntry(const MdsDefine& define) { return define.name + " = " + define.value; }

class MdsDefinesPage : public MdsStringListPage {
public:
    explicit MdsDefinesPage(MdsInfo& info) : MdsStringListPage("Defines", "MDSDefines", info) {}

    INT_PTR setActive(HWND window) override
    {
        HWND entries = list(window);
        SendMessageA(entries, LB_RESETCONTENT, 0, 0);
        for (const auto& define : info_.defines) {
            int at = (int)SendMessageA(entries, LB_ADDSTRING, 0, (LPARAM)defineEntry(*define).c_str());
            // The row borrows the define from the unique_ptr in info_.defines. Inserting or
            // erasing other entries moves only the unique_ptrs, so the pointer stays valid until
            // its own define is erased.
            SendMessageA(entries, LB_SETITEMDATA, (WPARAM)at, (LPARAM)define.get());
        }
        return TRUE;
    }

    // The list is the copy's define list at every moment.
    INT_PTR killActive(HWND window) override { return leavePage(window, false); }

protected:
    INT_PTR addEntry(HWND window) override
    {
        // The define is owned here until the insert at the end, so a cancel, a duplicate or a full
        // list box frees it without touching info_.
        auto define = std::make_unique<MdsDefine>();
        if (runMacroDefineDialog(window, *define) != IDOK)
            return TRUE;
        if (findEntry(window, define->name) >= 0) {
            showMessageBox(window, "Already Present", MB_OK | MB_ICONEXCLAMATION, "The define %s is already present.",
                           define->name.c_str());
            return TRUE;
        }
        HWND entries = list(window);
        // The new entry goes below the selected one: row 2 selected gives 3. With no selection, -1
        // + 1 puts it at the top.
        int at = currentEntry(entries) + 1;
        at = (int)SendMessageA(entries, LB_INSERTSTRING, (WPARAM)at, (LPARAM)defineEntry(*define).c_str());
        if (at < 0)
            return TRUE;
        SendMessageA(entries, LB_SETITEMDATA, (WPARAM)at, (LPARAM)define.get());
        SendMessageA(entries, LB_SETCURSEL, (WPARAM)at, 0);
        // Capped at the vector's size, so the insert position can never lie beyond its end.
        size_t index = std::min((size_t)at, info_.defines.size());
        info_.defines.insert(info_.defines.begin() + (ptrdiff_t)index, std::move(define));
        return TRUE;
    }

    INT_PTR editEntry(HWND window) override
    {
        HWND entries = list(window);
        int row = currentEntry(entries);
        auto* define = row >= 0 ? reinterpret_cast<MdsDefine*>(SendMessageA(entries, LB_GETITEMDATA, (WPARAM)row, 0))
                                : nullptr;
        // LB_GETITEMDATA reports failure as LB_ERR, which would otherwise be taken for a pointer.
        if (!define || (LRESULT)define == LB_ERR)
            return TRUE;
        // The dialog edits a copy, so a cancel or a refused name leaves the stored define as it
        // was.
        MdsDefine copy = *define;
        if (runMacroDefineDialog(window, copy) != IDOK)
            return TRUE;
        // Changing only the case of the name is allowed; without the first test the define would
        // clash with itself.
        if (lstrcmpiA(copy.name.c_str(), define->name.c_str()) != 0 && findEntry(window, copy.name) >= 0) {
            showMessageBox(window, "Already Present", MB_OK | MB_ICONEXCLAMATION, "The define %s is already present.",
                           copy.name.c_str());
            return TRUE;
        }
        *define = copy;
        // The define was changed in place and keeps its address, but deleting the row loses the
        // item data, so the same pointer is attached to the new row.
        SendMessageA(entries, LB_DELETESTRING, (WPARAM)row, 0);
        int at = (int)SendMessageA(entries, LB_INSERTSTRING, (WPARAM)row, (LPARAM)defineEntry(*define).c_str());
        SendMessageA(entries, LB_SETITEMDATA, (WPARAM)at, (LPARAM)define);
        SendMessageA(entries, LB_SETCURSEL, (WPARAM)at, 0);
        return TRUE;
    }

    INT_PTR deleteEntry(HWND window) override
    {
        HWND entries = list(window);
        int row = currentEntry(entries);
        if (row < 0)
            return TRUE;
        // The pointer is read while the row still exists. The define is then found by address,
        // independent of its row number, and erasing it frees the object.
        auto* define = reinterpret_cast<MdsDefine*>(SendMessageA(entries, LB_GETITEMDATA, (WPARAM)row, 0));
        SendMessageA(entries, LB_DELETESTRING, (WPARAM)row, 0);
        for (auto at = info_.defines.begin(); at != info_.defines.end(); ++at)
            if (at->get() == define) {
                info_.defines.erase(at);
                break;
            }
        selectNear(entries, row);
        return TRUE;
    }

    int findEntry(HWND, const std::string& text) override
    {
        // Compares names in the define list, because the rows also contain the value. "HP" would
        // never equal the row "HP = 10".
        for (size_t i = 0; i < info_.defines.size(); i++)
            if (lstrcmpiA(info_.defines[i]->name.c_str(), text.c_str()) == 0)
                return (int)i;
        return -1;
    }
};

// Local Macros ------------------------------------------------------------------------------

// Tab types a tab into the macros' text instead of moving on; Ctrl+Tab still moves on.
class TabInsertEdit : public WindowSubclass {
public:
    using WindowSubclass::WindowSubclass;
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // GetKeyState is negative while the key is down, so this is Tab without Ctrl.
        bool plainTab = wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0;
        // DLGC_WANTTAB makes the dialog deliver Tab to this control instead of moving the focus.
        // It is left out while Ctrl is held.
        if (msg == WM_GETDLGCODE)
            return callPrevious(window, msg, wParam, lParam) | (GetKeyState(VK_CONTROL) < 0 ? 0 : DLGC_WANTTAB);
        if (msg == WM_KEYDOWN && plainTab) {
            // TRUE lets the typed tab be undone like other typing.
            SendMessageA(window, EM_REPLACESEL, TRUE, (LPARAM) "\t");
            return 0;
        }
        // The key press typed the tab already.
        if (msg == WM_CHAR && wParam == '\t' && GetKeyState(VK_CONTROL) >= 0)
            return 0;
        return WindowSubclass::handleMessage(window, msg, wParam, lParam);
    }
};

class MdsLocalMacrosPage : public PropertyPage {
public:
    explicit MdsLocalMacrosPage(MdsInfo& info)
        : PropertyPage("Local Macros", "LocalMacros", HELP_LOCAL_MACROS, 0), info_(info)
    {
    }

    INT_PTR initDialog(HWND window) override
    {
        HWND edit = GetDlgItem(window, IDC_MDSMACROS_TEXT);
        new TabInsertEdit(edit);   // deletes itself with the control
        // With a single value, the edit control repeats it: stops fall at 10, 20, 30 and so on, in
        // dialog units.
        int stop = 10;
        SendMessageA(edit, EM_SETTABSTOPS, 1, (LPARAM)&stop);
        SendMessageA(edit, EM_SETSEL, 0, 0);
        return TRUE;
    }

    INT_PTR setActive(HWND window) override
    {
        SetDlgItemTextA(window, IDC_MDSMACROS_TEXT, info_.localMacros.c_str());
        SendDlgItemMessageA(window, IDC_MDSMACROS_TEXT, EM_SETSEL, 0, 0);
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        info_.localMacros = controlText(window, IDC_MDSMACROS_TEXT);
        return leavePage(window, false);
    }

    // Reports every command as handled. The text is not followed while it is typed, but read once
    // in killActive.
    INT_PTR command(HWND, UINT, WPARAM, LPARAM) override { return TRUE; }

private:
    MdsInfo& info_;
};

// Window Names ------------------------------------------------------------------------------

class MdsWindowNamesPage : public PropertyPage {
public:
    explicit MdsWindowNamesPage(MdsInfo& info)
        : PropertyPage("Window Names", "WindowNames", HELP_WINDOW_NAMES, 0), info_(info)
    {
    }

    INT_PTR setActive(HWND window) override
    {
        HWND names = GetDlgItem(window, IDC_WINDNAMES_LIST);
        SendMessageA(names, LB_RESETCONTENT, 0, 0);
        for (const std::string& name : info_.windowNames)
            SendMessageA(names, LB_ADDSTRING, 0, (LPARAM)name.c_str());
        EnableWindow(GetDlgItem(window, IDC_WINDNAMES_ADD), FALSE);
        SendMessageA(names, LB_SETCURSEL, 0, 0);
        return TRUE;
    }

    INT_PTR command(HWND window, UINT, WPARAM wParam, LPARAM) override
    {
        HWND names = GetDlgItem(window, IDC_WINDNAMES_LIST);
        switch (LOWORD(wParam)) {
        case IDC_WINDNAMES_ADD: {
            std::string text = controlText(window, IDC_WINDNAMES_NAME);
            // An empty name is ignored, so the list gets no blank entries from here.
            if (text.empty())
                break;
            int count = (int)SendMessageA(names, LB_GETCOUNT, 0, 0);
            int found = -1;
            // Ends at the first match. A name already listed in any case is then selected instead
            // of added: typing "main" picks an existing "Main".
            for (int i = 0; i < count && found < 0; i++) {
                std::string name;
                getListBoxText(names, i, name);
                if (lstrcmpiA(name.c_str(), text.c_str()) == 0)
                    found = i;
            }
            if (found < 0)
                found = (int)SendMessageA(names, LB_ADDSTRING, 0, (LPARAM)text.c_str());
            SendMessageA(names, LB_SETCURSEL, (WPARAM)found, 0);
            break;
        }
        case IDC_WINDNAMES_REMOVE: {
            int row = currentEntry(names);
            if (row >= 0) {
                SendMessageA(names, LB_DELETESTRING, (WPARAM)row, 0);
                selectNear(names, row);
            }
            break;
        }
        case IDC_WINDNAMES_NAME:
            // The Add button follows the field at each change, enabled only while it holds text.
            if (HIWORD(wParam) == EN_CHANGE)
                EnableWindow(GetDlgItem(window, IDC_WINDNAMES_ADD),
                             GetWindowTextLengthA(GetDlgItem(window, IDC_WINDNAMES_NAME)) > 0);
            break;
        default: break;
        }
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        HWND names = GetDlgItem(window, IDC_WINDNAMES_LIST);
        // As on the file pages, the list box is the current state while the page is shown, and the
        // vector is rebuilt from it here.
        info_.windowNames.clear();
        int count = (int)SendMessageA(names, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; i++) {
            std::string name;
            getListBoxText(names, i, name);
            info_.windowNames.push_back(name);
        }
        return leavePage(window, false);
    }

private:
    MdsInfo& info_;
};

// Macro Define ------------------------------------------------------------------------------

class MacroDefineDlg : public BaseDialog {
public:
    // The define is the caller's own object. It is read to fill the fields and written only once
    // OK has passed the checks.
    MacroDefineDlg(HWND owner, MdsDefine& define) : BaseDialog("MacroDefine", owner, HELP_MACRO_DEFINE), define_(define)
    {
    }

    INT_PTR onInitDialog() override
    {
        setItemText(IDC_MACRODEFINE_NAME, define_.name);
        setItemText(IDC_MACRODEFINE_VALUE, define_.value);
        return 1;
    }

    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDCANCEL)
            return endDialog(IDCANCEL);
        if (id != IDOK)
            return BaseDialog::onCommand(id, wParam, lParam);
        std::string name, value;
        getItemText(IDC_MACRODEFINE_NAME, name);
        getItemText(IDC_MACRODEFINE_VALUE, value);
        // Stays null while the name is acceptable; any text set here keeps the dialog open.
        const char* refusal = nullptr;
        const char* title = "Character Not Allowed";
        if (name.empty()) {
            title = "Name Must Be Present";
            refusal = "The name for a define must not be empty.";
        } else if (!isalpha((unsigned char)name[0])) {
            // The empty case was dealt with above, so name[0] is a real character. The casts
            // matter because isalpha and isalnum are undefined for negative char values.
            refusal = "Define names must start with a letter.";
        } else {
            // "HP2" passes, "HP_2" is refused for its underscore, and "2HP" has already failed on
            // its first character.
            for (char c : name)
                if (!isalnum((unsigned char)c))
                    refusal = "Only letters and numbers are allowed in define names.";
        }
        if (refusal) {
            showMessageBox(window(), title, MB_OK | MB_ICONEXCLAMATION, "%s", refusal);
            return 1;
        }
        define_.name = name;
        // The value is taken as typed; it may be empty or hold any characters.
        define_.value = value;
        return endDialog(IDOK);
    }

private:
    MdsDefine& define_;
};

}   // namespace

int runMdsInfoSheet(HWND parent, const char* caption, MdsInfo& info)
{
    // These literals contain NULs, so the strings below are built with sizeof. The first keeps all
    // 20 bytes, including the closing double NUL; built from the pointer alone it would end after
    // the 12 characters of "Include File".
    static const char kIncludeFilter[] = "Include File\0*.inc\0";
    static const char kDataSheetFilter[] = "Data Sheets\0*.mds;*.cds\0";
    PropertySheet sheet(parent, caption);
    // The chain stops at the first page that cannot be added; later pages are then not even
    // created, and the sheet is not run. Callers see -1, which editMdsInfo treats like a cancel.
    bool added = sheet.addPage(new MdsBasicPage(info)) &&
                 sheet.addPage(new MdsFilePage("Includes", "MDSIncludes", info, info.includes,
                                               std::string(kIncludeFilter, sizeof kIncludeFilter), "inc")) &&
                 sheet.addPage(new MdsDefinesPage(info)) &&
                 sheet.addPage(new MdsFilePage("Data Sheets", "MDSDataSheets", info, info.dataFiles,
                                               std::string(kDataSheetFilter, sizeof kDataSheetFilter), "mds")) &&
                 sheet.addPage(new MdsLocalMacrosPage(info)) && sheet.addPage(new MdsWindowNamesPage(info));
    return added ? sheet.run() : -1;
}

INT_PTR runMacroDefineDialog(HWND owner, MdsDefine& define)
{
    MacroDefineDlg dialog(owner, define);
    return dialog.doModal();
}

void editMdsInfo(TabbedEditor& editor)
{
    // All pages work on this local copy. Only a result above 0 applies it and marks the document
    // as modified; otherwise it is discarded on return.
    MdsInfo info = loadMdsInfo(editor.document);
    if (runMdsInfoSheet(editor.window, editor.title.c_str(), info) > 0) {
        applyMdsInfo(info, editor.document);
        setModified(editor, true);
        InvalidateRect(editor.list, nullptr, FALSE);
    }
}
