/*
 * Edits the general information of a character sheet in a property sheet of four pages, working on
 * a private copy of the Sheet. editCharsheetInfo makes the copy with copySheetInfo, hands it by
 * reference to the pages, and copies it back with the same function only when the dialog is
 * accepted. Each page fills its controls from the copy in setActive and checks and stores them in
 * killActive, so a later page sees what an earlier one stored, above all the game system. The
 * changed flag gathered on the way back decides whether the real sheet is marked as modified.
 */
#include "windows/editors/charsheetinfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/ownedtext.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/stringclasses.h"
#include "services/windowutil.h"
#include "windows/editors/propertysheet.h"
#include "windows/printing/gamesystemcombo.h"

namespace {

constexpr int kCharsheetInfoHelp = 135;
// The fixed-width file fields of the Auxiliary Files page keep one character less than
// their buffers.
constexpr int kAuxFileChars = 258;

// A whole number without sign (surrounding blanks allowed); false for anything else or
// for more digits than a long holds.
bool parseWholeNumber(const std::string& text, unsigned long* value)
{
    // Only the outer blanks are cut: " 42 " gives first 1 and last 2, so digits is "42". A blank
    // inside, as in "4 2", fails the digit test below, and so does a sign.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    std::string digits = text.substr(first, last - first + 1);
    // Nine digits is the limit because 999999999 fits a 32-bit long whatever the digits are.
    // Leading zeros count towards it, so a ten-digit "0000000005" is refused.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = strtoul(digits.c_str(), nullptr, 10);
    return true;
}

std::string dlgText(HWND window, int id)
{
    std::string text;
    getDlgItemString(window, id, text);
    return text;
}

// Copies the text into a fixed buffer, cut to `chars` characters.
void storeFixed(char* buffer, size_t chars, const std::string& text)
{
    // The buffer must have chars + 1 bytes, since the terminator goes to index n, which can equal
    // chars. With a 24-byte buffer and chars 23, a text of 30 characters keeps 23 and the
    // terminator lands at index 23.
    size_t n = text.size() < chars ? text.size() : chars;
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// An owned text from a field: none when the field is empty, so that a text that was
// none and stayed empty is no change. False when out of memory.
bool storeOwned(char*& slot, const std::string& text)
{
    if (text.empty()) {
        freeText(slot);
        return true;
    }
    // An equal text keeps its present memory, so leaving a page without edits needs no allocation
    // that could fail.
    if (slot && text == slot)
        return true;
    return replaceText(slot, text.c_str());
}

bool sameOwned(const char* a, const char* b)
{
    // A missing text equals only another missing text, not an empty one. The test also keeps null
    // away from strcmp.
    if (!a || !b)
        return a == b;
    return strcmp(a, b) == 0;
}

// CB_RESETCONTENT clears the edit text of the combo along with its list, so a caller must have
// read the text before this.
void emptyCombo(HWND window, int id) { SendDlgItemMessageA(window, id, CB_RESETCONTENT, 0, 0); }

// Asks whether a file of another game system may stay with the chosen one; true on Yes.
bool acceptMismatch(HWND window, const char* title, const char* file, const char* fileSystem, const char* chosen)
{
    // No and Cancel have the same effect: both give false, and the page that asked then refuses to
    // be left.
    int answer = showMessageBox(window, title, MB_YESNOCANCEL | MB_ICONQUESTION,
                                "The game system for '%s' (%s) does not match the selected system (%s).\r\n\r\n"
                                "Do you want to leave the game system set to %s?",
                                file, fileSystem, chosen, chosen);
    return answer == IDYES;
}

// The path a file name of the sheet is found at: on the chosen game system's search
// path, else on the starting one's.
std::string locate(const GameSystem* chosen, const GameSystem* starting, const char* name)
{
    // The second search writes to its own string, so when it fails too, path still holds what the
    // first search left there. It is skipped when both systems are the same object, as it would
    // only repeat the first.
    std::string path;
    if (!findOnSearchPath(chosen, name, path) && starting != chosen) {
        std::string other;
        if (findOnSearchPath(starting, name, other))
            path = other;
    }
    return path;
}

// Identifies the file; false when it cannot be opened. `system` is "(Unknown)" when the
// file names no game system.
bool fileGameSystem(const std::string& path, char (&system)[24])
{
    // Cleared first so that an empty name afterwards means that the file gave none. The name is
    // filled in even when the result is false, and the data sheet check in BasicPage relies on
    // that.
    system[0] = '\0';
    FileKind kind = identifyFile(path.c_str(), system, sizeof system, nullptr, nullptr);
    if (!system[0])
        strcpy(system, "(Unknown)");
    return kind != KIND_UNOPENABLE;
}

// Game system, template, level and descriptive texts. The game system is settled here for the
// other pages: killActive stores both its name and its object in the copy, and DataSheetsPage and
// AuxiliaryFilesPage build their lists from them.
class BasicPage : public PropertyPage {
public:
    explicit BasicPage(Sheet& copy) : PropertyPage("Basic", "EditCharsheetBasic", kCharsheetInfoHelp, 0), copy_(copy) {}

    INT_PTR setActive(HWND window) override
    {
        fillGameSystemCombo(GetDlgItem(window, IDC_CSI_GAME_SYSTEM), copy_.gameSystemName);
        // Two separate memories of the same name: startingSystem_ stays fixed until the page is
        // shown again and gives killActive a second search path, while filledFor_ moves on with
        // each refill of the template list.
        startingSystem_ = copy_.gameSystemName;
        filledFor_ = copy_.gameSystemName;
        // The limit leaves one byte for the terminator. EM_LIMITTEXT restricts what the user
        // enters, not what SetDlgItemText puts in, so storeFixed still cuts the text on leaving.
        SendDlgItemMessageA(window, IDC_CSI_SHEET_TYPE, EM_LIMITTEXT, sizeof copy_.sheetType - 1, 0);
        SetDlgItemTextA(window, IDC_CSI_SHEET_TYPE, copy_.sheetType);
        fillAuxFileCombo(window, copy_.gameSystemName, IDC_CSI_TEMPLATE, "*.cst", copy_.templateName, KIND_TEMPLATE);
        SetDlgItemTextA(window, IDC_CSI_DESCRIPTION, copy_.description ? copy_.description : "");
        SetDlgItemTextA(window, IDC_CSI_COPYRIGHT, copy_.copyright ? copy_.copyright : "");
        SendDlgItemMessageA(window, IDC_CSI_EXTENSION, EM_LIMITTEXT, sizeof copy_.defaultExtension - 1, 0);
        SetDlgItemTextA(window, IDC_CSI_EXTENSION, copy_.defaultExtension);
        SetDlgItemInt(window, IDC_CSI_LEVEL, (UINT)copy_.level, FALSE);
        return TRUE;
    }

    // CBN_DROPDOWN comes just before the list becomes visible, which is late enough to know the
    // game system and early enough to refill the list unseen.
    INT_PTR command(HWND window, UINT, WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) != IDC_CSI_TEMPLATE || HIWORD(wParam) != CBN_DROPDOWN)
            return FALSE;
        // The templates follow the game system typed or chosen since the list was filled.
        std::string system = dlgText(window, IDC_CSI_GAME_SYSTEM);
        if (lstrcmpiA(system.c_str(), filledFor_.c_str()) != 0) {
            // Refilling wipes the edit field, so the typed template is saved first and handed on
            // as the current text to be put back.
            std::string text = dlgText(window, IDC_CSI_TEMPLATE);
            emptyCombo(window, IDC_CSI_TEMPLATE);
            fillAuxFileCombo(window, system.c_str(), IDC_CSI_TEMPLATE, "*.cst", text.c_str(), KIND_TEMPLATE);
            filledFor_ = system;
        }
        return TRUE;
    }

    // Leaves the page only when every check passes; each refusal returns through leavePage with
    // true, the success with false. The game system, template, level and sheet type are stored
    // after the last check, so a refusal leaves those in the copy as they were.
    INT_PTR killActive(HWND window) override
    {
        unsigned long level = 0;
        // 65535 is the highest level accepted. An empty field or a negative number fails in
        // parseWholeNumber and gets the same message.
        if (!parseWholeNumber(dlgText(window, IDC_CSI_LEVEL), &level) || level >= 65536) {
            showMessageBox(window, "Bad Value", MB_OK | MB_ICONEXCLAMATION, "Level must be less than 65536.");
            return leavePage(window, true);
        }
        storeFixed(copy_.defaultExtension, sizeof copy_.defaultExtension - 1, dlgText(window, IDC_CSI_EXTENSION));
        std::string templ = dlgText(window, IDC_CSI_TEMPLATE);
        if (templ.empty()) {
            showMessageBox(window, "Missing Data", MB_OK | MB_ICONEXCLAMATION, "Empty template file not allowed.");
            return leavePage(window, true);
        }
        std::string system = dlgText(window, IDC_CSI_GAME_SYSTEM);
        if (system.empty()) {
            showMessageBox(window, "Missing Data", MB_OK | MB_ICONEXCLAMATION, "Empty game system not allowed.");
            return leavePage(window, true);
        }
        // The name is cut to 23 characters before anything uses it, so the name registered, looked
        // up, compared with the files and stored in the copy is the same one.
        char chosenName[24];
        storeFixed(chosenName, sizeof chosenName - 1, system);
        registerGameSystemName(chosenName);
        // The name was registered just above, so a null result is reported as a lack of memory and
        // not as an unknown system.
        GameSystem* chosen = findGameSystem(chosenName, &gameSystems);
        if (!chosen) {
            showMessageBox(window, nullptr, MB_OK | MB_ICONEXCLAMATION, "Insufficient memory.");
            return leavePage(window, true);
        }
        const GameSystem* starting = findExistingGameSystem(startingSystem_);
        // Only a template name that differs from the stored one, ignoring case, is examined. A
        // file that cannot be opened raises no question here, so its name is accepted as typed.
        if (lstrcmpiA(templ.c_str(), copy_.templateName) != 0) {
            std::string path = locate(chosen, starting, templ.c_str());
            char found[24];
            if (fileGameSystem(path, found) && lstrcmpiA(found, chosenName) != 0 &&
                !acceptMismatch(window, "Game System Mismatch", templ.c_str(), found, chosenName))
                return leavePage(window, true);
        }
        // Each data sheet is compared with the chosen system, and one refusal is enough to stay on
        // the page. The result of fileGameSystem is not used: a file without a known system counts
        // as "(Unknown)", differs from the chosen name and is asked about.
        for (const DataFileEntry* d = copy_.dataFiles; d; d = d->next) {
            std::string path = locate(chosen, starting, d->fileName);
            char found[24];
            fileGameSystem(path, found);
            if (lstrcmpiA(found, chosenName) != 0 &&
                !acceptMismatch(window, "Data Sheet Game System Mismatch", path.c_str(), found, chosenName))
                return leavePage(window, true);
        }
        if (!storeOwned(copy_.description, dlgText(window, IDC_CSI_DESCRIPTION)) ||
            !storeOwned(copy_.copyright, dlgText(window, IDC_CSI_COPYRIGHT))) {
            showMessageBox(window, nullptr, MB_OK | MB_ICONEXCLAMATION, "Insufficient memory.");
            return leavePage(window, true);
        }
        // Nothing from here on can refuse. The name and the object of the game system must change
        // together, because other code here uses one or the other. The strcpy needs the field to
        // hold at least the 24 bytes of chosenName.
        copy_.level = (int)level;
        strcpy(copy_.gameSystemName, chosenName);
        copy_.gameSystem = chosen;
        storeFixed(copy_.templateName, sizeof copy_.templateName - 1, templ);
        storeFixed(copy_.sheetType, sizeof copy_.sheetType - 1, dlgText(window, IDC_CSI_SHEET_TYPE));
        // Emptied last, after both texts have been read, because setActive fills the lists again
        // when the page is next shown.
        emptyCombo(window, IDC_CSI_GAME_SYSTEM);
        emptyCombo(window, IDC_CSI_TEMPLATE);
        return leavePage(window, false);
    }

private:
    // The game system of that name when the program knows it; none is created.
    static const GameSystem* findExistingGameSystem(const std::string& name)
    {
        for (const GameSystem* gs = gameSystems; gs; gs = gs->next)
            if (lstrcmpiA(gs->name, name.c_str()) == 0)
                return gs;
        return nullptr;
    }

    Sheet& copy_;
    std::string startingSystem_;   // the game system when the page was shown
    std::string filledFor_;        // the game system the template list holds
};

// Rounding rule, cost formula and attempt limit. The rounding choice is followed in rounding_ as
// the buttons are clicked and is not read from them on leaving.
class CalculationsPage : public PropertyPage {
public:
    explicit CalculationsPage(Sheet& copy)
        : PropertyPage("Calculations", "EditCharsheetCalc", kCharsheetInfoHelp, 0), copy_(copy)
    {
    }

    INT_PTR setActive(HWND window) override
    {
        // A stored value outside 0 to 3 is shown as 0, and leaving the page then stores that 0.
        rounding_ = copy_.rounding >= 0 && copy_.rounding <= 3 ? copy_.rounding : 0;
        // The radio button ids must be consecutive and in the order of the rounding values:
        // rounding 2 checks IDC_CSI_ROUND_UP + 2, and command turns the id back into 2 by
        // subtraction.
        CheckRadioButton(window, IDC_CSI_ROUND_UP, IDC_CSI_CEILING, IDC_CSI_ROUND_UP + rounding_);
        SetDlgItemTextA(window, IDC_CSI_COST_FORMULA, copy_.totalCostFormula ? copy_.totalCostFormula : "");
        CheckDlgButton(window, IDC_CSI_CONSTANT_COST, copy_.flags2 & SHEET2_CONSTCOST ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(window, IDC_CSI_MAX_ATTEMPTS, copy_.maxAttempts ? (UINT)copy_.maxAttempts : kDefaultAttempts,
                      FALSE);
        return TRUE;
    }

    INT_PTR command(HWND, UINT, WPARAM wParam, LPARAM) override
    {
        int id = LOWORD(wParam);
        if (HIWORD(wParam) != BN_CLICKED || id < IDC_CSI_ROUND_UP || id > IDC_CSI_CEILING)
            return FALSE;
        rounding_ = id - IDC_CSI_ROUND_UP;
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        if (!storeOwned(copy_.totalCostFormula, dlgText(window, IDC_CSI_COST_FORMULA))) {
            showMessageBox(window, nullptr, MB_OK | MB_ICONEXCLAMATION, "Insufficient memory.");
            return leavePage(window, true);
        }
        unsigned long attempts = 0;
        // An empty field is refused, but a typed 0 is accepted and brings the default back.
        if (!parseWholeNumber(dlgText(window, IDC_CSI_MAX_ATTEMPTS), &attempts)) {
            showMessageBox(window, "Bad Value", MB_OK | MB_ICONEXCLAMATION, "Bad value for Max. Attempts");
            return leavePage(window, true);
        }
        // 0 stands for the default and is shown as it: left as shown, it stays 0.
        if (!(copy_.maxAttempts == 0 && attempts == kDefaultAttempts))
            copy_.maxAttempts = (int)attempts;
        copy_.rounding = rounding_;
        // Only this one bit is set or cleared; the other bits of flags2 belong to other settings
        // and must survive.
        if (IsDlgButtonChecked(window, IDC_CSI_CONSTANT_COST) == BST_CHECKED)
            copy_.flags2 |= SHEET2_CONSTCOST;
        else
            copy_.flags2 &= ~(DWORD)SHEET2_CONSTCOST;
        return leavePage(window, false);
    }

private:
    static constexpr UINT kDefaultAttempts = 200;
    Sheet& copy_;
    int rounding_ = 0;
};

// Two list boxes between which file names move: the files of the sheet and those still available.
// The rows themselves hold the state while the page is shown, and killActive rebuilds the data
// file list of the copy from them.
class DataSheetsPage : public PropertyPage {
public:
    explicit DataSheetsPage(Sheet& copy)
        : PropertyPage("Data Sheets", "EditCharsheetData", kCharsheetInfoHelp, 0), copy_(copy)
    {
    }

    INT_PTR setActive(HWND window) override
    {
        HWND loaded = GetDlgItem(window, IDC_CSI_LOADED);
        HWND available = GetDlgItem(window, IDC_CSI_AVAILABLE);
        const char* system = copy_.gameSystemName[0] ? copy_.gameSystemName : nullptr;
        // The three calls add to the same list, so data sheets, macro data sheets and character
        // sheets are offered together.
        fillFileTypeList(available, 0, system, nullptr, "*.cds", KIND_DATASHEET);
        fillFileTypeList(available, 0, system, nullptr, "*.mds", KIND_MACRO_DATASHEET);
        fillFileTypeList(available, 0, system, nullptr, "*.chr", KIND_CHARSHEET);
        for (const DataFileEntry* d = copy_.dataFiles; d; d = d->next) {
            int row = (int)SendMessageA(loaded, LB_ADDSTRING, 0, (LPARAM)d->fileName);
            // A file already in the sheet must not be offered again, so its available row is
            // deleted once its item data has been carried over; after the deletion that data could
            // no longer be read. A file without a match stays in the loaded list with no data set.
            int match = findListBoxText(available, d->fileName);
            if (row >= 0 && match >= 0) {
                SendMessageA(loaded, LB_SETITEMDATA, row, SendMessageA(available, LB_GETITEMDATA, match, 0));
                SendMessageA(available, LB_DELETESTRING, match, 0);
            }
        }
        SendMessageA(loaded, LB_SETCURSEL, 0, 0);
        SendMessageA(available, LB_SETCURSEL, 0, 0);
        return TRUE;
    }

    INT_PTR command(HWND window, UINT, WPARAM wParam, LPARAM) override
    {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        if ((id == IDC_CSI_ADD && code == BN_CLICKED) || (id == IDC_CSI_AVAILABLE && code == LBN_DBLCLK)) {
            add(window);
            return TRUE;
        }
        if ((id == IDC_CSI_REMOVE && code == BN_CLICKED) || (id == IDC_CSI_LOADED && code == LBN_DBLCLK)) {
            HWND loaded = GetDlgItem(window, IDC_CSI_LOADED);
            // A double click can arrive with no row selected, and then there is nothing to move.
            // Removing moves the row only; the data sheet itself is not unloaded here.
            if (SendMessageA(loaded, LB_GETCURSEL, 0, 0) >= 0)
                moveListBoxEntry(loaded, GetDlgItem(window, IDC_CSI_AVAILABLE));
            return TRUE;
        }
        return FALSE;
    }

    INT_PTR killActive(HWND window) override
    {
        HWND loaded = GetDlgItem(window, IDC_CSI_LOADED);
        // The new list is built completely before the old one is freed, so running out of memory
        // leaves the copy with its old list. Appending through tail keeps the order of the rows
        // and needs no special case for the first entry. It relies on newDataFileEntry returning
        // an entry whose next is null.
        DataFileEntry* first = nullptr;
        DataFileEntry** tail = &first;
        int rows = (int)SendMessageA(loaded, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < rows; i++) {
            std::string name;
            getListBoxText(loaded, i, name);
            DataFileEntry* entry = newDataFileEntry(name.c_str());
            if (!entry) {
                freeDataFileList(first);
                showMessageBox(window, nullptr, MB_OK | MB_ICONEXCLAMATION, "Insufficient memory.");
                return leavePage(window, true);
            }
            *tail = entry;
            tail = &entry->next;
        }
        freeDataFileList(copy_.dataFiles);
        copy_.dataFiles = first;
        // setActive adds rows without clearing first, so rows left here would appear twice when
        // the page is shown again.
        SendMessageA(loaded, LB_RESETCONTENT, 0, 0);
        SendDlgItemMessageA(window, IDC_CSI_AVAILABLE, LB_RESETCONTENT, 0, 0);
        return leavePage(window, false);
    }

private:
    // Loads the chosen data sheet at once unless it is loaded, and moves it to the
    // loaded list.
    void add(HWND window)
    {
        HWND available = GetDlgItem(window, IDC_CSI_AVAILABLE);
        int row = (int)SendMessageA(available, LB_GETCURSEL, 0, 0);
        if (row < 0)
            return;
        std::string name;
        getListBoxText(available, row, name);
        std::string path;
        // The search uses the game system object that BasicPage stored in the copy, so it follows
        // a system chosen earlier in the same dialog.
        findOnSearchPath(copy_.gameSystem, name.c_str(), path);
        GameSystem* owner = nullptr;
        // The load takes place while the dialog is open and not on acceptance, so cancelling later
        // does not undo it. The owner is asked for only because the lookup returns it.
        if (!findLoadedDataSheet(name.c_str(), &owner))
            loadDataSheetFile(path.c_str(), name.c_str());
        moveListBoxEntry(available, GetDlgItem(window, IDC_CSI_LOADED));
    }

    Sheet& copy_;
};

// Names of the definition, help, script, template and shortcut files. Nothing is checked here, so
// a name that matches no file is stored as typed; only a lack of memory keeps the page from being
// left.
class AuxiliaryFilesPage : public PropertyPage {
public:
    explicit AuxiliaryFilesPage(Sheet& copy)
        : PropertyPage("Auxiliary Files", "EditCharsheetFiles", kCharsheetInfoHelp, 0), copy_(copy)
    {
    }

    INT_PTR setActive(HWND window) override
    {
        const char* system = copy_.gameSystemName;
        fillAuxFileCombo(window, system, IDC_CSI_DEFINITIONS, "*.def", copy_.definitionFile, -1);
        // The help list takes two patterns. The first call passes no current text and only adds
        // names; the second adds its own and then sets the text.
        fillAuxFileCombo(window, system, IDC_CSI_HELP_FILE, "*.hlp", nullptr, -1);
        fillAuxFileCombo(window, system, IDC_CSI_HELP_FILE, "*.help", copy_.help, -1);
        fillAuxFileCombo(window, system, IDC_CSI_GEN_SCRIPT, "*.cnv", copy_.chargenScript, KIND_SCRIPT);
        fillAuxFileCombo(window, system, IDC_CSI_GEN_TEMPLATE, "*.cst", copy_.chargenTemplate, KIND_TEMPLATE);
        fillAuxFileCombo(window, system, IDC_CSI_LOAD_SCRIPT, "*.script", copy_.script, KIND_SCRIPT);
        fillAuxFileCombo(window, system, IDC_CSI_SHORTCUTS, "*.sct", copy_.shortcuts, -1);
        CheckDlgButton(window, IDC_CSI_RUN_ON_NEW, copy_.flags & SHEET_RUNCHARGEN ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }

    INT_PTR killActive(HWND window) override
    {
        // These three are arrays inside the Sheet and cannot fail, unlike the owned texts below,
        // which need memory. Each array must have at least 259 bytes.
        storeFixed(copy_.help, kAuxFileChars, dlgText(window, IDC_CSI_HELP_FILE));
        storeFixed(copy_.chargenTemplate, kAuxFileChars, dlgText(window, IDC_CSI_GEN_TEMPLATE));
        storeFixed(copy_.chargenScript, kAuxFileChars, dlgText(window, IDC_CSI_GEN_SCRIPT));
        if (!storeOwned(copy_.script, dlgText(window, IDC_CSI_LOAD_SCRIPT)) ||
            !storeOwned(copy_.shortcuts, dlgText(window, IDC_CSI_SHORTCUTS)) ||
            !storeOwned(copy_.definitionFile, dlgText(window, IDC_CSI_DEFINITIONS))) {
            showMessageBox(window, nullptr, MB_OK | MB_ICONEXCLAMATION, "Insufficient memory.");
            return leavePage(window, true);
        }
        if (IsDlgButtonChecked(window, IDC_CSI_RUN_ON_NEW) == BST_CHECKED)
            copy_.flags |= SHEET_RUNCHARGEN;
        else
            copy_.flags &= ~(DWORD)SHEET_RUNCHARGEN;
        for (int id : {IDC_CSI_DEFINITIONS, IDC_CSI_HELP_FILE, IDC_CSI_GEN_SCRIPT, IDC_CSI_GEN_TEMPLATE,
                       IDC_CSI_LOAD_SCRIPT, IDC_CSI_SHORTCUTS})
            emptyCombo(window, id);
        return leavePage(window, false);
    }

private:
    Sheet& copy_;
};

// Both arrays must have the same size, which the template enforces. The comparison stops at the
// terminator, so leftover bytes behind it do not count as a change. As in the other copy helpers,
// changed is only ever set, so one flag can gather the result of many calls.
template <size_t N>
void copyFixed(char (&destination)[N], const char (&source)[N], bool* changed)
{
    if (strcmp(destination, source) != 0) {
        memcpy(destination, source, N);
        *changed = true;
    }
}

// The flag is set before the attempt, so a replacement that fails still counts as a change.
bool copyOwned(char*& destination, const char* source, bool* changed)
{
    if (sameOwned(destination, source))
        return true;
    *changed = true;
    if (!replaceText(destination, source)) {
        showOutOfMemory();
        return false;
    }
    return true;
}

// Takes over the one bit and keeps the rest of the destination. With destination 0x5, source 0x2
// and bit 0x2 the result is 0x7.
void copyFlag(DWORD& destination, DWORD source, DWORD bit, bool* changed)
{
    if ((destination & bit) != (source & bit)) {
        destination = (destination & ~bit) | (source & bit);
        *changed = true;
    }
}

void copyNumber(int& destination, int source, bool* changed)
{
    if (destination != source) {
        destination = source;
        *changed = true;
    }
}

// Order and letter case both matter. The loop ends with the shorter list, so the lists are equal
// only if both have run out: x, y against x leaves y over and gives false.
bool sameDataFiles(const DataFileEntry* a, const DataFileEntry* b)
{
    for (; a && b; a = a->next, b = b->next)
        if (strcmp(a->fileName, b->fileName) != 0)
            return false;
    return !a && !b;
}

}   // namespace

// Fills a combo in one of two ways. A negative kind lists every file matching the pattern in the
// search directories by name alone; any other kind leaves the choice to fillFileTypeList.
HWND fillAuxFileCombo(HWND dlg, const char* gameSystemName, int controlId, const char* pattern, const char* current,
                      FileKind kind)
{
    HWND combo = GetDlgItem(dlg, controlId);
    if (kind < 0) {
        StringList dirs;
        listSearchDirs(gameSystemName ? gameSystemName : "", dirs);
        for (int i = 0; i < dirs.count(); i++) {
            std::string spec = joinPath(dirs.at(i), pattern);
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA(spec.c_str(), &found);
            // A directory that is missing or has no match gives no handle; it is passed over and
            // the search goes on with the next.
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                // The name goes in without its directory, because the sheet stores bare file names
                // and finds them again on the search path.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)found.cFileName);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
    } else {
        fillFileTypeList(combo, 1, gameSystemName && *gameSystemName ? gameSystemName : nullptr, nullptr, pattern,
                         kind);
    }
    // Set as text and not as a selection, so in a combo with an edit field a name missing from the
    // list still shows. It comes after the filling; with null the present text is left alone.
    if (current)
        SetWindowTextA(combo, current);
    return combo;
}

// Serves both directions, from the sheet to the copy and back, so a field added to a page must be
// added here too or its edits are lost. On false the fields already copied stay copied, and
// changed tells whether there were any.
bool copySheetInfo(Sheet* destination, const Sheet* source, bool* changed)
{
    if (strcmp(destination->gameSystemName, source->gameSystemName) != 0 ||
        destination->gameSystem != source->gameSystem) {
        memcpy(destination->gameSystemName, source->gameSystemName, sizeof destination->gameSystemName);
        destination->gameSystem = source->gameSystem;
        *changed = true;
    }
    copyFixed(destination->sheetType, source->sheetType, changed);
    copyNumber(destination->level, source->level, changed);
    copyFixed(destination->templateName, source->templateName, changed);
    copyFixed(destination->defaultExtension, source->defaultExtension, changed);
    copyNumber(destination->rounding, source->rounding, changed);
    copyFlag(destination->flags2, source->flags2, SHEET2_CONSTCOST, changed);
    copyNumber(destination->maxAttempts, source->maxAttempts, changed);
    copyFixed(destination->help, source->help, changed);
    copyFixed(destination->chargenTemplate, source->chargenTemplate, changed);
    copyFixed(destination->chargenScript, source->chargenScript, changed);
    copyFlag(destination->flags, source->flags, SHEET_RUNCHARGEN, changed);
    // The owned texts are handled alike through member pointers. Each gets memory of its own, so
    // editing or freeing one Sheet does not touch the other.
    for (auto text : {&Sheet::description, &Sheet::copyright, &Sheet::totalCostFormula, &Sheet::definitionFile,
                      &Sheet::script, &Sheet::shortcuts})
        if (!copyOwned(destination->*text, source->*text, changed))
            return false;
    if (!sameDataFiles(destination->dataFiles, source->dataFiles)) {
        DataFileEntry* first = nullptr;
        DataFileEntry** tail = &first;
        // The entries are made anew and not shared, because DataSheetsPage frees the list of the
        // copy when it is left and would otherwise free the entries of the real sheet.
        for (const DataFileEntry* d = source->dataFiles; d; d = d->next) {
            DataFileEntry* entry = newDataFileEntry(d->fileName);
            if (!entry) {
                freeDataFileList(first);
                showOutOfMemory();
                return false;
            }
            *tail = entry;
            tail = &entry->next;
        }
        freeDataFileList(destination->dataFiles);
        destination->dataFiles = first;
        *changed = true;
    }
    return true;
}

void editCharsheetInfo(HWND owner, Sheet* sheet)
{
    if (!sheet)
        return;
    // The new Sheet must start with null texts and an empty list, since copySheetInfo compares
    // with what is there and releases it.
    Sheet* copy = new (std::nothrow) Sheet();
    if (!copy) {
        showOutOfMemory();
        return;
    }
    bool unused = false;
    if (copySheetInfo(copy, sheet, &unused)) {
        char caption[256];
        snprintf(caption, sizeof caption, "Character Sheet Info: %s", sheet->name);
        // The editor lives in this inner block so that it is gone before the copy is freed; its
        // pages hold references to that copy.
        PropertySheet editor(owner, caption);
        // The dialog runs only if all four pages could be added. When run gives zero or less, the
        // edits stay in the copy and the sheet keeps its old values.
        if (editor.addPage(new BasicPage(*copy)) && editor.addPage(new CalculationsPage(*copy)) &&
            editor.addPage(new DataSheetsPage(*copy)) && editor.addPage(new AuxiliaryFilesPage(*copy)) &&
            editor.run() > 0) {
            bool changed = false;
            // The result is not needed: even if memory runs out halfway, changed reports the
            // fields that did reach the sheet, and it is marked as modified for them.
            copySheetInfo(sheet, copy, &changed);
            if (changed)
                markSheetModified(sheet, 1);
        }
    }
    // Reached whether the first copy failed, the dialog was cancelled or the edits were taken
    // over. The sheet has texts and entries of its own by then, so nothing it uses is released.
    freeSheetContents(copy);
    delete copy;
}
