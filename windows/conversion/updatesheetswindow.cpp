/*
 * Runs a batch that carries sheet files into a template, one updateCharsheet call per file. The
 * user gathers the files in one list and picks template, script and destination; OK then works the
 * list from its front, and files the script judged different move to a second list to be opened.
 * The loop runs inside the command handler and dispatches messages itself between files, so Cancel
 * can stop it and the window can even be destroyed while it is on the stack. For that reason the
 * loop tests openWindow before it touches a member again.
 */
#include "windows/conversion/updatesheetswindow.h"

#include <cstring>
#include <string>

#include "lang/symtab.h"
#include "model/charlist.h"
#include "model/filekinds.h"
#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/basedialog.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "windows/conversion/sheetconversion.h"
#include "windows/frame/folderchooser.h"
#include "windows/frame/openfile.h"
#include "windows/printing/filtercharsheet.h"

namespace {

constexpr int kUpdateHelp = 184;
constexpr DWORD kSelectFilesHelp = 188;
// Shown as the first template entry and as the destination text; runBatch compares the destination
// with it to tell writing over the originals from writing into a folder.
constexpr char kOriginal[] = "(Original)";
constexpr char kNone[] = "(None)";

// The paths chosen for the last batch; empty: "(Original)" and "(None)".
std::string rememberedTemplate;
std::string rememberedScript;

class UpdateSheetsWindow;
// Null once the window is gone. The batch loop relies on this after dispatching messages, when its
// own object may no longer exist.
UpdateSheetsWindow* openWindow = nullptr;

class UpdateSheetsWindow : public BaseDialog {
public:
    explicit UpdateSheetsWindow(HWND frame) : BaseDialog("UpdateCharsheets", frame, kUpdateHelp) {}

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    void onDestroy() override;

private:
    // Fills a combo with the files of the pattern, `first` on top, and selects the
    // remembered file's name (else the first entry).
    void fillCombo(int id, int descriptionId, const char* pattern, int kind, const char* first,
                   const std::string& remembered);
    void showDescription(int comboId, int descriptionId);
    // The chosen file's path relative to the source directory; empty for the first entry.
    std::string chosenPath(int comboId) const;
    void enableByState();
    void enableControls(bool on);
    void runBatch();
    void openDifference();

    // The files still to be done: a finished file leaves the list, so after a stop it holds just
    // what was not updated.
    CharacterList files_;
    CharacterList differences_;
    // Set while runBatch is on the stack; it keeps OK from starting a second batch and turns Close
    // into a request to stop.
    bool running_ = false;
    bool stop_ = false;
};

INT_PTR UpdateSheetsWindow::onInitDialog()
{
    centerWindow();
    setItemText(IDC_UPDATE_DESTINATION, kOriginal);
    HKEY key = openSettingsKey();
    long compare = readSetting(key, setting::useCompareExp);
    closeSettingsKey(key);
    setChecked(IDC_UPDATE_COMPARE, compare ? BST_CHECKED : BST_UNCHECKED);
    files_.attachListBox(getItem(IDC_UPDATE_FILES));
    differences_.attachListBox(getItem(IDC_UPDATE_DIFFERENCES));
    // Both combos must be filled before enableByState, which reads the chosen script to decide
    // about the Compare box.
    fillCombo(IDC_UPDATE_TEMPLATES, IDC_UPDATE_TEMPLATE_DESC, "*.cst", KIND_TEMPLATE, kOriginal, rememberedTemplate);
    fillCombo(IDC_UPDATE_SCRIPTS, IDC_UPDATE_SCRIPT_DESC, "*.cnv", KIND_SCRIPT, kNone, rememberedScript);
    enableByState();
    return 1;
}

void UpdateSheetsWindow::fillCombo(int id, int descriptionId, const char* pattern, int kind, const char* first,
                                   const std::string& remembered)
{
    HWND combo = getItem(id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    fillFileTypeList(combo, 1, nullptr, nullptr, pattern, kind);
    // Inserted after the files are listed, at index 0, so index 0 stands for no file everywhere
    // else in this class.
    int at = static_cast<int>(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(first)));
    SendMessageA(combo, CB_SETITEMDATA, at, 0);
    int chosen = 0;
    // A whole path is remembered, but the entries are searched by file name alone.
    const char* name = remembered.empty() ? nullptr : findFileName(remembered.c_str());
    if (name) {
        int found = static_cast<int>(
            SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)));
        // A miss gives -1 and the fixed entry is 0; both leave the first entry selected.
        if (found > 0)
            chosen = found;
    }
    SendMessageA(combo, CB_SETCURSEL, chosen, 0);
    showDescription(id, descriptionId);
}

void UpdateSheetsWindow::showDescription(int comboId, int descriptionId)
{
    HWND combo = getItem(comboId);
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    setItemText(descriptionId, sel > 0 ? getFileTypeListDescription(combo, 1, sel) : std::string());
}

std::string UpdateSheetsWindow::chosenPath(int comboId) const
{
    HWND combo = getItem(comboId);
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (sel <= 0)
        return {};
    auto* entry = reinterpret_cast<const FileTypeEntry*>(SendMessageA(combo, CB_GETITEMDATA, sel, 0));
    // CB_GETITEMDATA reports failure as CB_ERR, which is not a null pointer and so needs its own
    // test before the entry is read.
    return entry && reinterpret_cast<LRESULT>(entry) != CB_ERR && entry->path ? entry->path : "";
}

// Works out the buttons from the lists, the chosen script and running_, so it has to be called
// after a change to one of them.
void UpdateSheetsWindow::enableByState()
{
    EnableWindow(getItem(IDC_UPDATE_OPEN), differences_.currentIndex() >= 0);
    const bool haveFiles = files_.count() > 0;
    EnableWindow(getItem(IDOK), haveFiles);
    EnableWindow(getItem(IDC_UPDATE_REMOVE), haveFiles);
    // Comparing is the script's work; with a plain copy there is no judgement to ask for.
    EnableWindow(getItem(IDC_UPDATE_COMPARE), !chosenPath(IDC_UPDATE_SCRIPTS).empty());
    EnableWindow(getItem(IDC_UPDATE_CANCEL), running_);
}

// Switches the whole window for a batch, with Cancel the opposite way and the status text left
// alone. The frame is switched too, which keeps input from it while files are being updated.
// Switching on enables every other control, so enableByState must follow to disable those that
// have nothing to act on.
void UpdateSheetsWindow::enableControls(bool on)
{
    for (HWND child = GetWindow(window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        if (id != IDC_UPDATE_CANCEL && id != IDC_UPDATE_STATUS)
            EnableWindow(child, on);
    }
    EnableWindow(getItem(IDC_UPDATE_CANCEL), !on);
    if (appState.frameWindow)
        EnableWindow(appState.frameWindow, on);
}

void UpdateSheetsWindow::runBatch()
{
    std::string destination;
    getItemText(IDC_UPDATE_DESTINATION, destination);
    if (destination == kOriginal)
        destination.clear();
    if (!destination.empty()) {
        char full[MAX_PATH] = "";
        // Makes a relative folder absolute; if that fails, the text is used as typed.
        if (GetFullPathNameA(destination.c_str(), sizeof full, full, nullptr))
            destination = full;
        DWORD attributes = GetFileAttributesA(destination.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (showMessageBox(window(), "Create Directory?", MB_YESNOCANCEL | MB_ICONQUESTION,
                               "Do you wish to create the directory %s?", destination.c_str()) != IDYES)
                return;
            // Creates the last folder of the path only; when its parent is missing this fails and
            // the batch does not start.
            if (!CreateDirectoryA(destination.c_str(), nullptr)) {
                showMessageBox(window(), "Error", MB_OK | MB_ICONERROR, "%s", "Unable to create directory.");
                return;
            }
        }
    }
    rememberedTemplate = chosenPath(IDC_UPDATE_TEMPLATES);
    rememberedScript = chosenPath(IDC_UPDATE_SCRIPTS);
    const bool compare = isChecked(IDC_UPDATE_COMPARE) == BST_CHECKED;
    running_ = true;
    stop_ = false;
    enableControls(false);
    GameSystem* gs = nullptr;
    if (!files_.commonGameSystem().empty()) {
        gs = findGameSystem(files_.commonGameSystem().c_str(), &gameSystems);
        // Without a common game system whose symbols are loaded, gs stays null and the loop does
        // not keep currentFile.
        if (gs && gs->symbols)
            setFilterFileVars(gs, nullptr);
        else
            gs = nullptr;
    }
    int done = 0;
    while (files_.count() > 0) {
        // The Cancel button works between files.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(window(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        // openWindow comes first, because stop_ is a member and can't be read once the window is
        // destroyed.
        if (!openWindow || stop_)
            break;
        const char* path = files_.pathAt(0);
        if (!path || !*path) {
            showMessage("Missing file path.");
            break;
        }
        // A copy, since updateCharsheet replaces it with the path written, and that is the path
        // the differences list needs.
        std::string sheetPath = path;
        const char* name = findFileName(path);
        setItemText(IDC_UPDATE_STATUS, name ? name : path);
        // Preset to identical, so a file is listed as different only when the update says so.
        int identical = 1;
        // On 0 the batch ends with this file still at the front of the list, so the next OK begins
        // with it.
        if (!updateCharsheet(window(), destination.c_str(), sheetPath, &identical, compare, rememberedScript.c_str(),
                             rememberedTemplate.c_str()))
            break;
        done++;
        if (gs) {
            // Holds the number of files finished: 1 after the first, 2 after the second.
            if (Variable* v = findVariable(gs->symbols, "currentFile"))
                setVariableValue(gs->symbols, v, makeIntegerValue(done));
        }
        files_.removeAt(0);
        if (compare && !identical)
            differences_.addFile(sheetPath.c_str(), 0);
    }
    if (!openWindow)
        return;   // closed while the batch ran
    running_ = false;
    setItemText(IDC_UPDATE_STATUS, "");
    // This order matters: enableControls turns everything on, then enableByState turns off again
    // what has no file or selection, reading the running_ just cleared.
    enableControls(true);
    enableByState();
    SetFocus(getItem(IDCANCEL));
}

void UpdateSheetsWindow::openDifference()
{
    int index = differences_.currentIndex();
    const char* path = index >= 0 ? differences_.pathAt(index) : nullptr;
    if (!path || !*path) {
        showMessage("No path found.");
        return;
    }
    // Copied before removeAt, because the pointer comes from the entry being removed.
    std::string copy = path;
    // Only hidden, so the lists and choices are still there when showUpdateCharsheets shows the
    // window again.
    ShowWindow(window(), SW_HIDE);
    differences_.removeAt(index);
    activateOrOpenFile(appState.frameWindow, copy.c_str(), nullptr);
    enableByState();
}

INT_PTR UpdateSheetsWindow::onCommand(int id, WPARAM wParam, LPARAM)
{
    const int code = HIWORD(wParam);
    switch (id) {
    case IDOK:
        // The running batch dispatches messages, so a second OK could arrive here before the first
        // has returned.
        if (!running_)
            runBatch();
        return 1;
    case IDC_UPDATE_CANCEL: stop_ = true; return 1;
    case IDCANCEL:   // Close
        if (running_)
            stop_ = true;
        else if (appState.frameWindow)
            PostMessageA(appState.frameWindow, kMsgCloseUpdateSheets, 0, 0);
        else
            closeUpdateCharsheets();
        return 1;
    case IDC_HELP_BUTTON: callWinHelp(window(), appState.mainHelpFile.c_str(), HELP_CONTEXT, kUpdateHelp); return 1;
    case IDC_UPDATE_SELECT:
        files_.SelectFiles(window(), "Update Character Sheets", kSelectFilesHelp, 0);
        enableByState();
        return 1;
    case IDC_UPDATE_REMOVE:
        files_.removeCurrent();
        enableByState();
        return 1;
    case IDC_UPDATE_FILES:
        if (code == LBN_DBLCLK) {
            files_.removeCurrent();
            enableByState();
        }
        return 1;
    case IDC_UPDATE_DIFFERENCES:
        if (code == LBN_DBLCLK)
            openDifference();
        else if (code == LBN_SELCHANGE)
            enableByState();
        return 1;
    case IDC_UPDATE_OPEN: openDifference(); return 1;
    case IDC_UPDATE_BROWSE: {
        std::string start;
        getItemText(IDC_UPDATE_DESTINATION, start);
        char folder[MAX_PATH] = "";
        if (start.empty() || start == kOriginal)
            GetCurrentDirectoryA(sizeof folder, folder);
        else
            snprintf(folder, sizeof folder, "%s", start.c_str());
        // An empty folder stands for writing over the originals again.
        if (browseForFolder(window(), "Select the directory where the updated files should be placed.", folder))
            setItemText(IDC_UPDATE_DESTINATION, folder[0] ? folder : kOriginal);
        return 1;
    }
    case IDC_UPDATE_TEMPLATES:
        if (code == CBN_SELCHANGE)
            showDescription(IDC_UPDATE_TEMPLATES, IDC_UPDATE_TEMPLATE_DESC);
        return 1;
    case IDC_UPDATE_SCRIPTS:
        if (code == CBN_SELCHANGE) {
            showDescription(IDC_UPDATE_SCRIPTS, IDC_UPDATE_SCRIPT_DESC);
            enableByState();
        }
        return 1;
    default: return 1;
    }
}

void UpdateSheetsWindow::onDestroy()
{
    HKEY key = openSettingsKey();
    // Stored as -1 or 0; onInitDialog takes any value but 0 as checked.
    writeSetting(key, setting::useCompareExp, isChecked(IDC_UPDATE_COMPARE) == BST_CHECKED ? -1 : 0);
    closeSettingsKey(key);
    // Ends a batch that is still on the stack.
    stop_ = true;
    files_.clear();
    differences_.clear();
    BaseDialog::onDestroy();
}

}   // namespace

HWND showUpdateCharsheets()
{
    // A hidden window counts as open and is shown again with its contents.
    if (openWindow && IsWindow(openWindow->window())) {
        ShowWindow(openWindow->window(), SW_SHOW);
        SetActiveWindow(openWindow->window());
        return openWindow->window();
    }
    auto* window = new UpdateSheetsWindow(appState.frameWindow);
    HWND handle = window->create(&openWindow);
    if (!handle) {
        delete window;
        return nullptr;
    }
    openWindow = window;
    ShowWindow(handle, SW_SHOW);
    return handle;
}

void closeUpdateCharsheets()
{
    if (openWindow)
        destroyEndedDialog(openWindow->window());
}

HWND updateCharsheetsWindow() { return openWindow ? openWindow->window() : nullptr; }
