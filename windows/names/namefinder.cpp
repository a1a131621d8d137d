/*
 * Runs a modeless dialog that loads names files into a database and rule files into a generator,
 * then lists names for the attributes selected. Loading is started by a message posted from
 * onInitDialog and is followed by filling the attribute lists. A search empties the names list,
 * draws from the rules first and then asks the database; both add through listName, which drops
 * duplicates whatever their case. The list's items point at NameEntry objects kept by the database
 * or by generated_, so the list must be emptied before either of them is cleared.
 */
#include "windows/names/namefinder.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/keywords.h"
#include "model/namedatabase.h"
#include "model/namegenerator.h"
#include "model/namevalue.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/resizelayout.h"
#include "services/windowutil.h"
#include "windows/names/namefilesettings.h"
#include "windows/names/namesinfodialog.h"
#include "windows/names/namesnotesdialog.h"
#include "windows/names/namesoptionsdialog.h"
#include "windows/sheets/charsheetwindow.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

constexpr int kFinderHelp = 100;

// The key of the names list's duplicate check: the list compares without regard to case.
std::string foldedName(const std::string& name)
{
    std::string key = name;
    if (!key.empty())
        CharLowerBuffA(&key[0], (DWORD)key.size());
    return key;
}

std::string listText(HWND list, int index)
{
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, (WPARAM)index, 0);
    if (length < 0)
        return std::string();
    // LB_GETTEXTLEN leaves out the terminating zero that LB_GETTEXT writes, hence the extra byte.
    // The length may also be reported larger than the text, so the string is cut at the zero
    // afterwards.
    std::string text((size_t)length + 1, '\0');
    SendMessageA(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
    text.resize(strlen(text.c_str()));
    return text;
}

int listCount(HWND list) { return (int)SendMessageA(list, LB_GETCOUNT, 0, 0); }

// Empties the array and appends the texts of the list's selected entries whose item data
// is not 0; false after a message when the selection cannot be had.
bool selectedAttributeNames(HWND list, std::vector<std::string>& names)
{
    names.clear();
    LRESULT count = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count == LB_ERR) {
        showMessage("Unable to obtain attributes");
        return false;
    }
    std::vector<int> indexes;
    try {
        indexes.resize((size_t)count);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    if (count > 0 && SendMessageA(list, LB_GETSELITEMS, (WPARAM)count, (LPARAM)indexes.data()) != count) {
        showMessage("Unable to obtain attributes");
        return false;
    }
    // fillLists gives rule names an item data of 0, so this test keeps them out of the database
    // search.
    for (int index : indexes)
        if (SendMessageA(list, LB_GETITEMDATA, (WPARAM)index, 0) != 0)
            names.push_back(listText(list, index));
    return true;
}

// Puts the text on the clipboard, opened by the window; false when memory was lacking.
bool putTextOnClipboard(HWND window, const std::string& text, const char* noMemoryMessage)
{
    if (!OpenClipboard(window))
        return true;
    // Emptying also makes the window the clipboard's owner, which SetClipboardData needs.
    EmptyClipboard();
    // The system owns the block once SetClipboardData succeeds, so it is freed here only after a
    // failure.
    HGLOBAL memory = stringToGlobalMemory(text);
    bool ok = memory != nullptr;
    if (!memory)
        showMessage("%s", noMemoryMessage);
    else if (!SetClipboardData(CF_TEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
    return ok;
}

class NamesDlg;
// The one finder there can be; showNameFinder reuses it for as long as its window exists.
NamesDlg* finder = nullptr;

class NamesDlg : public BaseDialog {
public:
    explicit NamesDlg(HWND pasteTarget)
        : BaseDialog("NamesDlg", appState.frameWindow, kFinderHelp), pasteTarget_(pasteTarget)
    {
    }

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    void onDestroy() override;
    void setPasteTarget(HWND target);

private:
    void loadFiles();
    bool loadFile(const std::string& path);
    void fillLists();
    void searchDatabase();
    void generateNames();
    void copyAllNames();
    void clearAll();
    void showOptions();
    void updateFindButtons();
    void updateNameButtons();
    // Find (and Random when the selection changed): the names searched anew.
    void findNames();
    void pickRandom();
    void copySelected(bool paste);
    void clearCommand();
    void emptyNamesList();
    // Adds the name unless the list holds it already (in any case).
    void listName(const std::string& name, NameEntry* entry);
    void enable(int id, bool on) { EnableWindow(getItem(id), on); }

    std::vector<std::string> files_;
    // Copied from the database at the end of loadFiles; the Notes button is enabled while it is
    // not empty.
    std::string notes_;
    HWND pasteTarget_;
    NameDatabase database_;
    std::unique_ptr<NameGenerator> generator_;   // after the database, which it uses
    int randomCount_ = 100;
    // Owns the entries that the drawn names in the list point at, so it is cleared only after the
    // list has been emptied.
    std::map<std::string, std::unique_ptr<NameEntry>> generated_;   // drawn name to its rule
    std::unordered_set<std::string> listed_;                        // folded names in the names list
    HWND primary_ = nullptr;
    HWND secondary_ = nullptr;
    HWND names_ = nullptr;
    // Set when the selection or the loaded files change and reset by findNames. While it is false,
    // Random picks again from the names already listed instead of searching.
    bool stale_ = true;
};

INT_PTR NamesDlg::onInitDialog()
{
    static const DWORD layout[] = {
        IDC_NAMES_GROUP | LayoutStretchWidth | LayoutStretchHeight,
        IDC_NAMES_LIST | LayoutStretchWidth | LayoutStretchHeight,
        IDC_NAMES_SECONDARY | LayoutStretchHeight,
        0,
    };
    setLayout(layout);
    primary_ = getItem(IDC_NAMES_PRIMARY);
    secondary_ = getItem(IDC_NAMES_SECONDARY);
    names_ = getItem(IDC_NAMES_LIST);
    stale_ = true;
    updateFindButtons();
    updateNameButtons();
    centerOverFrame(window());
    // Posted rather than sent, so that loading starts from the message loop after this handler has
    // returned, not while the dialog is still being set up.
    PostMessageA(window(), WM_COMMAND, MAKEWPARAM(IDC_NAMES_LOAD, 0), 0);
    return 1;
}

void NamesDlg::setPasteTarget(HWND target)
{
    pasteTarget_ = target;
    updateNameButtons();
}

// The names list goes before database_ and generated_ because its item data points at their
// entries. The generator object is kept, only emptied, and serves the next load.
void NamesDlg::clearAll()
{
    if (generator_)
        generator_->clear();
    emptyNamesList();
    database_.clear();
    notes_.clear();
    generated_.clear();
}

// Loads the files named in the settings or, when none are named, the *.names files of
// sourceDirectory. Both the database and the names list start out empty, so nothing of an earlier
// load remains. The caller still has to fill the attribute lists.
void NamesDlg::loadFiles()
{
    setItemText(IDC_NAMES_STATUS, "Loading...");
    clearAll();
    files_ = readNameFileSettings();
    if (files_.empty()) {
        WIN32_FIND_DATAA found;
        std::string pattern = joinPath(sourceDirectory, "*.names");
        if (HANDLE search = findFirstFileMatching(pattern.c_str(), &found, 0, 0)) {
            do
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    files_.push_back(joinPath(sourceDirectory, found.cFileName));
            while (findNextFileMatching(search, &found));
            closeFileSearch(search);
        }
    }
    randomCount_ = readRandomNameCount();
    // A file that fails to load leaves files_ but not the settings. The index then stays put: if
    // the second of three files fails, the third moves to index 1 and is loaded next.
    for (size_t i = 0; i < files_.size();) {
        const char* name = findFileName(files_[i].c_str());
        char status[300];
        snprintf(status, sizeof status, "Loading %s...", name ? name : "");
        setItemText(IDC_NAMES_STATUS, status);
        if (loadFile(files_[i]))
            i++;
        else
            files_.erase(files_.begin() + (ptrdiff_t)i);
    }
    setItemText(IDC_NAMES_STATUS, "");
    notes_ = database_.notes();
}

// Binary files go straight to the database, others through the generator, which is made when the
// first of them turns up. Until then generator_ is null, and fillLists and findNames skip their
// rule steps.
bool NamesDlg::loadFile(const std::string& path)
{
    HCURSOR previous = showBusyCursor(1);
    bool ok;
    if (isBinaryNamesFile(path)) {
        ok = database_.loadFile(path);
    } else {
        if (!generator_)
            generator_ = std::make_unique<NameGenerator>(database_);
        ok = generator_->loadRuleFile(path);
    }
    if (previous)
        SetCursor(previous);
    return ok;
}

// Adds the rule names below the database's own attributes, without the primary attribute some of
// them end in. generateNames puts the two parts together again to find the rule.
void NamesDlg::fillLists()
{
    database_.fillAttributeLists(primary_, secondary_);
    if (!generator_)
        return;
    std::vector<std::string> rules;
    generator_->ruleNames(rules);
    std::vector<std::string> primaries;
    database_.primaryAttributeNames(primaries);
    for (std::string base : rules) {
        for (const std::string& attribute : primaries) {
            // The attribute and the space before it. For the rule "Elf Male" and the attribute
            // "Male" cut is 5, the character at 8 - 5 = 3 is the space, and "Elf" remains. A rule
            // with nothing before the space is left whole.
            size_t cut = attribute.size() + 1;
            if (base.size() > cut && base[base.size() - cut] == ' ' &&
                lstrcmpiA(base.c_str() + base.size() - attribute.size(), attribute.c_str()) == 0) {
                base.resize(base.size() - cut);
                break;
            }
        }
        // "Elf Male" and "Elf Female" both shorten to "Elf", which is listed once. The search
        // ignores case and starts at the top, and a database attribute of the same name keeps its
        // own item data.
        if (SendMessageA(secondary_, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)base.c_str()) != LB_ERR)
            continue;
        LRESULT index = SendMessageA(secondary_, LB_ADDSTRING, 0, (LPARAM)base.c_str());
        // Zero marks a rule name: selectedAttributeNames passes over it and generateNames looks
        // for it.
        if (index >= 0)
            SendMessageA(secondary_, LB_SETITEMDATA, (WPARAM)index, 0);
    }
}

void NamesDlg::updateFindButtons()
{
    bool selected = SendMessageA(primary_, LB_GETSELCOUNT, 0, 0) > 0 ||
                    SendMessageA(secondary_, LB_GETSELCOUNT, 0, 0) > 0;
    enable(IDOK, selected);
    enable(IDC_NAMES_RANDOM, selected);
    enable(IDC_NAMES_NOTES, !notes_.empty());
}

void NamesDlg::updateNameButtons()
{
    bool any = listCount(names_) > 0;
    enable(IDC_NAMES_COPY, any);
    enable(IDC_NAMES_COPY_ALL, any);
    enable(IDC_NAMES_INFO, any);
    enable(IDC_NAMES_PASTE, any && pasteTarget_ != nullptr);
}

// The list box and listed_ have to be emptied together, since a folded name left behind would keep
// that name from being listed again. names_ is null until onInitDialog has run.
void NamesDlg::emptyNamesList()
{
    if (names_)
        SendMessageA(names_, LB_RESETCONTENT, 0, 0);
    listed_.clear();
}

// The first entry for a name wins: once "Anna" is listed, "ANNA" is dropped along with its entry.
// The pointer becomes the item data that Name Information reads, so the entry has to outlive the
// list item.
void NamesDlg::listName(const std::string& name, NameEntry* entry)
{
    if (!listed_.insert(foldedName(name)).second)
        return;
    LRESULT index = SendMessageA(names_, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    if (index >= 0)
        SendMessageA(names_, LB_SETITEMDATA, (WPARAM)index, (LPARAM)entry);
}

// Lists the database's matches for the selected attributes. Rule names selected beside database
// attributes are simply left out of the query. The entries found remain the database's; the list
// holds only pointers to them.
void NamesDlg::searchDatabase()
{
    std::vector<std::string> first;
    std::vector<std::string> second;
    selectedAttributeNames(primary_, first);
    selectedAttributeNames(secondary_, second);
    // Only rule names chosen below: they are for drawing, not for the database.
    if (second.empty() && SendMessageA(secondary_, LB_GETSELCOUNT, 0, 0) > 0)
        return;
    std::vector<NameEntry*> found;
    database_.search(first, second, found);
    for (NameEntry* entry : found)
        listName(entry->name, entry);
}

// Turns the selection into rules and draws randomCount_ names from each. With no primary attribute
// selected all of them are tried, and with nothing selected in the secondary list all its rule
// names are. If only database attributes are selected there, no rule results and nothing is drawn.
void NamesDlg::generateNames()
{
    std::vector<std::string> words;
    if (!selectedAttributeNames(primary_, words))
        return;
    if (words.empty())
        database_.primaryAttributeNames(words);
    std::vector<std::string> bases;
    bool anySelected = SendMessageA(secondary_, LB_GETSELCOUNT, 0, 0) > 0;
    for (int i = 0, count = listCount(secondary_); i < count; i++) {
        if (anySelected && SendMessageA(secondary_, LB_GETSEL, (WPARAM)i, 0) <= 0)
            continue;
        if (SendMessageA(secondary_, LB_GETITEMDATA, (WPARAM)i, 0) == 0)
            bases.push_back(listText(secondary_, i));
    }
    std::vector<std::string> rules;
    for (const std::string& base : bases) {
        // For the base "Elf" and the words "Male" and "Female" this tries "Elf Male", "Elf Female"
        // and then plain "Elf", keeping those that exist as rules.
        for (const std::string& word : words)
            if (generator_->findRule(base + " " + word))
                rules.push_back(base + " " + word);
        if (generator_->findRule(base))
            rules.push_back(base);
    }
    // findNames has emptied the list by now, so no item points at the entries destroyed here.
    generated_.clear();
    for (const std::string& rule : rules) {
        std::vector<std::string> drawn;
        bool ok = generator_->generateNames(rule, randomCount_, true, drawn);
        for (const std::string& name : drawn) {
            // Has to come before the assignment to generated_: storing a second entry under the
            // same name would destroy the one the list item points at.
            if (listed_.count(foldedName(name)))
                continue;
            auto entry = std::make_unique<NameEntry>(name);
            entry->appendNote(rule);
            NameEntry* kept = entry.get();
            generated_[name] = std::move(entry);
            listName(name, kept);
        }
        // A failed draw ends the run, but the names drawn up to then are already listed.
        if (!ok)
            break;
    }
}

// Drawing comes before the search, so a name found both ways keeps the drawn entry, whose note
// tells the rule.
void NamesDlg::findNames()
{
    emptyNamesList();
    HCURSOR previous = showBusyCursor(1);
    // Keeps the list from repainting for each added name. Turning redraw on again does not paint
    // what was missed, hence the InvalidateRect below.
    SendMessageA(names_, WM_SETREDRAW, FALSE, 0);
    if (generator_)
        generateNames();
    searchDatabase();
    SendMessageA(names_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(names_, nullptr, TRUE);
    if (previous)
        SetCursor(previous);
    char status[64];
    snprintf(status, sizeof status, "Found %d name(s)", listCount(names_));
    setItemText(IDC_NAMES_STATUS, status);
    stale_ = false;
}

void NamesDlg::pickRandom()
{
    int count = listCount(names_);
    if (count <= 0)
        return;
    // With a single name that is already selected, the loop below would never find a different
    // one.
    if (count == 1) {
        SendMessageA(names_, LB_SETCURSEL, 0, 0);
        return;
    }
    // This is -1 when nothing is selected, which no pick equals, so the first pick is then taken.
    int current = (int)SendMessageA(names_, LB_GETCURSEL, 0, 0);
    int pick;
    do
        pick = nameRandom() % count;
    while (pick == current);
    SendMessageA(names_, LB_SETCURSEL, (WPARAM)pick, 0);
}

// Pasting goes by way of the clipboard, so it replaces the clipboard's contents just as Copy does.
// The target is tested again at this point because its window may have closed since the finder was
// opened.
void NamesDlg::copySelected(bool paste)
{
    int index = (int)SendMessageA(names_, LB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    if (!putTextOnClipboard(window(), listText(names_, index), "Can't allocate memory to copy"))
        return;
    if (paste && isPasteTargetWindow(pasteTarget_))
        SendMessageA(pasteTarget_, WM_PASTE, 0, 0);
}

void NamesDlg::copyAllNames()
{
    int count = listCount(names_);
    if (count <= 0)
        return;
    std::string text;
    for (int i = 0; i < count; i++) {
        if (i)
            text += "\r\n";
        text += listText(names_, i);
    }
    putTextOnClipboard(window(), text, "Can't allocate memory to copy all names");
}

// LB_SETSEL with -1 deselects all items but sends no LBN_SELCHANGE, so the buttons have to be
// updated here.
void NamesDlg::clearCommand()
{
    SendMessageA(primary_, LB_SETSEL, FALSE, -1);
    SendMessageA(secondary_, LB_SETSEL, FALSE, -1);
    emptyNamesList();
    updateFindButtons();
    updateNameButtons();
    setItemText(IDC_NAMES_STATUS, "");
}

void NamesDlg::showOptions()
{
    // False covers Cancel as well as an OK that left the file list alone. Only the count may
    // differ then, and it takes effect at the next draw.
    if (!runNamesOptionsDialog(window())) {
        randomCount_ = readRandomNameCount();
        return;
    }
    // Paints the area the closed dialog had covered right away, because loading keeps the message
    // loop waiting.
    RedrawWindow(window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    loadFiles();
    // The attribute lists still show the earlier files here, unlike at the first load, when they
    // are empty.
    SendMessageA(primary_, LB_RESETCONTENT, 0, 0);
    SendMessageA(secondary_, LB_RESETCONTENT, 0, 0);
    fillLists();
    clearCommand();
    stale_ = true;
}

INT_PTR NamesDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_NAMES_LOAD:
        loadFiles();
        fillLists();
        clearCommand();
        return 1;
    case IDC_NAMES_PRIMARY:
    case IDC_NAMES_SECONDARY:
        if (code == LBN_SELCHANGE) {
            updateFindButtons();
            stale_ = true;
        }
        return 1;
    case IDC_NAMES_LIST:
        if (code == LBN_DBLCLK)
            runNamesInfoDialog(window(), names_, database_);
        return 1;
    case IDOK:
    case IDC_NAMES_RANDOM:
        // Applies to commands that do not come from a click as well: without a selection the
        // buttons are disabled and no search runs.
        if (!IsWindowEnabled(getItem(id)))
            return 1;
        // Find searches each time; Random does so only when the names listed no longer match the
        // selection or the files.
        if (id == IDOK || stale_)
            findNames();
        if (listCount(names_) > 0) {
            if (id == IDOK)
                SendMessageA(names_, LB_SETCURSEL, 0, 0);
            else
                pickRandom();
        }
        updateNameButtons();
        return 1;
    case IDC_NAMES_COPY: copySelected(false); return 1;
    case IDC_NAMES_PASTE: copySelected(true); return 1;
    case IDC_NAMES_COPY_ALL: copyAllNames(); return 1;
    case IDC_NAMES_INFO: runNamesInfoDialog(window(), names_, database_); return 1;
    case IDC_NAMES_CLEAR:
        clearCommand();
        enable(IDC_NAMES_NOTES, !notes_.empty());
        return 1;
    case IDC_NAMES_NOTES: runNamesNotesDialog(window(), notes_); return 1;
    case IDC_NAMES_OPTIONS: showOptions(); return 1;
    case IDCANCEL: endDialog(0); return 1;
    }
    return BaseDialog::onCommand(id, wParam, lParam);
}

// Drops the list's pointers and the generator while the database they refer to still exists, and
// only then runs the base handler.
void NamesDlg::onDestroy()
{
    clearAll();
    generator_.reset();
    BaseDialog::onDestroy();
}

}   // namespace

bool isPasteTargetWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    // Windows reuses handles, so one kept from a closed window may by now name a window of another
    // program. Comparing process ids rules that out.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

// An open finder keeps its files, selection and names; it is only brought forward and given the
// new paste target. A null target disables Paste.
int showNameFinder(HWND pasteTarget)
{
    if (finder && IsWindow(finder->window())) {
        finder->activate();
        ShowWindow(finder->window(), IsIconic(finder->window()) ? SW_RESTORE : SW_SHOWNORMAL);
        finder->setPasteTarget(pasteTarget);
        return 1;
    }
    auto* dialog = new NamesDlg(pasteTarget);
    // The object is deleted here only when no window was made; otherwise it has to live on after
    // this call, as the window is modeless.
    if (!dialog->create(&finder)) {
        delete dialog;
        return 1;
    }
    finder = dialog;
    ShowWindow(dialog->window(), SW_SHOWNORMAL);
    return 1;
}

HWND nameFinderPasteTarget(HWND window)
{
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!sheet)
        return nullptr;
    if (sheet->notesWindow == window)
        return GetDlgItem(window, IDC_NOTES_EDIT);
    // Only the sheet's dialog windows have fields; its list windows keep a list index
    // where these keep a dialog index.
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    SheetDialog* dialog = nullptr;
    bool sheetWindow = lstrcmpiA(className, kCharsheetClassName) == 0 || lstrcmpiA(className, kDlgClassName) == 0;
    if (!sheetWindow || !getWindowDialog(window, &dialog) || !dialog)
        return nullptr;
    // The focus itself when it is in the window (the menu leaves it there), else the
    // field that had it last.
    HWND focus = GetFocus();
    HWND control = focus && IsChild(window, focus) ? focus : dlgFocusedControl(dialog);
    DlgItem* field = control ? findDlgItemByWindow(dialog, control) : nullptr;
    // Other kinds of control take no pasted text, so they yield null and Paste stays disabled.
    if (field && (field->kind == KW_edittext || field->kind == KW_editvar))
        return control;
    return nullptr;
}

void nameFinderCommand(HWND window) { showNameFinder(nameFinderPasteTarget(window)); }

void closeNameFinder()
{
    if (finder)
        destroyEndedDialog(finder->window());
}

HWND nameFinderWindow() { return finder ? finder->window() : nullptr; }
