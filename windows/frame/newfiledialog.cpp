/*
 * Asks for the kind, game system and template of a new document and then creates it.
 * newFileCommand turns the command's words into a NewFileRequest, runs the dialog unless the words
 * settle everything, and passes the result to the function that opens a window of that kind. The
 * request is shared by reference: the dialog starts from it and writes to it only on OK. Inside
 * the dialog, applyKind enables the controls a kind needs, and fillTemplates builds the list from
 * the kind and the game system, so the combo must have its selection before the first applyKind
 * call.
 */
#include "windows/frame/newfiledialog.h"

#include <cstring>

#include "model/filetypecache.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/openfile.h"
#include "windows/groups/groupwindow.h"
#include "windows/printing/gamesystemcombo.h"
#include "windows/richtext/textfilewindow.h"
#include "windows/templates/templateeditor.h"

namespace {

constexpr int kNewFileHelp = 134;
constexpr const char* kAllGameSystems = "(All)";
constexpr const char* kNoTemplate = "(None)";
// The numbers 7 and 8 have no kind, so a loop over the buttons goes through this list instead of
// counting from 1 to 9.
const int kKinds[] = {NEW_CHARSHEET, NEW_TEMPLATE,         NEW_PRINT_TEMPLATE, NEW_DATASHEET,
                      NEW_TEXT,      NEW_BINARY_DATASHEET, NEW_GROUP};

// Kinds made from an entry of the template list. For the others the list is disabled and accept
// leaves the request's templatePath as it was.
bool usesTemplates(int kind)
{
    return kind == NEW_CHARSHEET || kind == NEW_TEMPLATE || kind == NEW_DATASHEET || kind == NEW_GROUP;
}

// The kind a Shortcuts-pane word names, and whether the dialog may be skipped.
int kindOfWord(const std::string& word, bool haveSystem, bool haveTemplate, bool* skipDialog)
{
    *skipDialog = false;
    // Case is ignored, so CHR and chr name the same kind.
    auto is = [&](const char* w) { return lstrcmpiA(word.c_str(), w) == 0; };
    if (is("txt")) {
        *skipDialog = true;
        return NEW_TEXT;
    }
    int kind = is("chr")                    ? NEW_CHARSHEET
               : is("cst")                  ? NEW_TEMPLATE
               : is("group") || is("clist") ? NEW_GROUP
               : is("mds")                  ? NEW_DATASHEET
                                            : -1;
    // Kinds start at 1, so -1 falls through to the print-template test. The kinds found here need
    // both a system and a template to skip the dialog: chr with only a system still opens it.
    if (kind > 0) {
        *skipDialog = haveSystem && haveTemplate;
        return kind;
    }
    // A print template is not made from a template file, so a game system alone is enough.
    if (is("prt")) {
        *skipDialog = haveSystem;
        return NEW_PRINT_TEMPLATE;
    }
    // An unknown word gives -1, and the dialog then opens with character sheet selected.
    return -1;
}

}   // namespace

// Null arguments become empty strings. A system or a template alone already turns the defaults
// off, and then the stored settings are neither read nor overwritten.
NewFileRequest::NewFileRequest(int kind, const char* system, const char* path)
    : templatePath(path ? path : ""), useDefaults((!system || !*system) && (!path || !*path)), kind(kind)
{
    copyBounded(gameSystem, system ? system : "", sizeof gameSystem);
}

NewFileDlg::NewFileDlg(NewFileRequest& request, HWND owner)
    : BaseDialog("newFileDlg", owner, kNewFileHelp), request_(request)
{
}

INT_PTR NewFileDlg::onInitDialog()
{
    centerOverFrame(window());
    HWND combo = getItem(IDC_NEWFILE_GAME_SYSTEM);
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)kAllGameSystems);
    char system[24] = "";
    startTemplate_ = request_.templatePath;
    if (request_.useDefaults) {
        HKEY key = openSettingsKey();
        char path[260] = "";
        readSetting(key, setting::defTemplate, path);
        readSetting(key, setting::newFileGameSystem, system);
        closeSettingsKey(key);
        startTemplate_ = path;
    } else {
        copyBounded(system, request_.gameSystem, sizeof system);
    }
    fillGameSystemCombo(combo, system);
    // The search matches by prefix over the whole list; a stored system that is not listed falls
    // back to row 0.
    LRESULT chosen = system[0] ? SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)system) : CB_ERR;
    SendMessageA(combo, CB_SETCURSEL, chosen == CB_ERR ? 0 : (WPARAM)chosen, 0);
    int kind = request_.kind < 0 ? NEW_CHARSHEET : request_.kind;
    CheckRadioButton(window(), IDC_NEWFILE_KIND_FIRST, IDC_NEWFILE_KIND_LAST, IDC_NEWFILE_KIND_FIRST - 1 + kind);
    // Checking a radio button by code sends no click notification, so the kind is applied
    // directly, after the combo selection that fillTemplates reads.
    applyKind(kind);
    if (request_.kindFixed)
        for (int k : kKinds)
            EnableWindow(getItem(IDC_NEWFILE_KIND_FIRST - 1 + k), FALSE);
    // Zero tells Windows to leave the focus alone, because applyKind has already put it on the
    // template list.
    return usesTemplates(kind) ? 0 : 1;
}

void NewFileDlg::applyKind(int kind)
{
    kind_ = kind;
    bool templates = usesTemplates(kind);
    bool system = templates || kind == NEW_PRINT_TEMPLATE;
    EnableWindow(getItem(IDC_NEWFILE_TEMPLATES), templates);
    EnableWindow(getItem(IDC_NEWFILE_DESCRIPTION), templates);
    EnableWindow(getItem(IDC_NEWFILE_GAME_SYSTEM), system);
    EnableWindow(getItem(IDC_NEWFILE_GAME_SYSTEM_LABEL), system);
    if (templates) {
        // A data sheet lists data sheet templates, every other kind character templates.
        bool dataSheets = kind == NEW_DATASHEET;
        // A filledKind_ of -1 means the list was never filled. Going from character sheet to group
        // keeps the list and its selection; going to data sheet rebuilds it.
        if (filledKind_ < 0 || (filledKind_ == NEW_DATASHEET) != dataSheets)
            fillTemplates();
        SetFocus(getItem(IDC_NEWFILE_TEMPLATES));
    }
}

void NewFileDlg::fillTemplates()
{
    HWND list = getItem(IDC_NEWFILE_TEMPLATES);
    HWND combo = getItem(IDC_NEWFILE_GAME_SYSTEM);
    std::string system;
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // Row 0 is taken as (All) and CB_ERR is -1, so both leave the system empty and pass null as
    // the filter.
    if (at > 0) {
        char name[64] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; a name of 64
        // characters or more is not copied.
        if (SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof name)
            SendMessageA(combo, CB_GETLBTEXT, (WPARAM)at, (LPARAM)name);
        system = name;
    }
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const char* gs = system.empty() ? nullptr : system.c_str();
    if (kind_ == NEW_DATASHEET) {
        fillFileTypeList(list, 0, gs, nullptr, "*.mdt", KIND_MACRO_DATASHEET);
        // LB_INSERTSTRING puts the row at index 0 even in a sorted list. Its item data stays 0,
        // which accept reads as no template.
        SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)kNoTemplate);
    } else {
        fillFileTypeList(list, 0, gs, nullptr, "*.cst", KIND_TEMPLATE);
    }
    filledKind_ = kind_;
    // The starting template is looked for again at each refill, so changing the game system
    // selects it again, or row 0 when it is not listed.
    const char* name = findFileName(startTemplate_.c_str());
    LRESULT found = name && *name ? SendMessageA(list, LB_FINDSTRING, (WPARAM)-1, (LPARAM)name) : LB_ERR;
    SendMessageA(list, LB_SETCURSEL, found == LB_ERR ? 0 : (WPARAM)found, 0);
    // Setting the selection by message sends no LBN_SELCHANGE, so the description is refreshed
    // here.
    showDescription();
}

void NewFileDlg::showDescription()
{
    HWND list = getItem(IDC_NEWFILE_TEMPLATES);
    int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    setItemText(IDC_NEWFILE_DESCRIPTION, getFileTypeListDescription(list, 0, at).c_str());
}

void NewFileDlg::accept()
{
    if (usesTemplates(kind_)) {
        HWND list = getItem(IDC_NEWFILE_TEMPLATES);
        int at = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        LRESULT data = at >= 0 ? SendMessageA(list, LB_GETITEMDATA, (WPARAM)at, 0) : 0;
        const auto* entry = data && data != LB_ERR ? reinterpret_cast<const FileTypeEntry*>(data) : nullptr;
        request_.templatePath = entry && entry->path ? entry->path : "";
    }
    char system[64] = "";
    GetDlgItemTextA(window(), IDC_NEWFILE_GAME_SYSTEM, system, sizeof system);
    // The label is kept in the request and the settings as an empty string, which onInitDialog
    // shows as row 0 again.
    if (lstrcmpA(system, kAllGameSystems) == 0)
        system[0] = 0;
    copyBounded(request_.gameSystem, system, sizeof request_.gameSystem);
    // A request that named a system or a template does not change the stored game system. The
    // template is stored later, by createSheetFromTemplate.
    if (request_.useDefaults) {
        HKEY key = openSettingsKey();
        writeSetting(key, setting::newFileGameSystem, request_.gameSystem);
        closeSettingsKey(key);
    }
    request_.kind = kind_;
    endDialog(IDOK);
}

INT_PTR NewFileDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    int code = HIWORD(wParam);
    if (id >= IDC_NEWFILE_KIND_FIRST && id <= IDC_NEWFILE_KIND_LAST && code == BN_CLICKED) {
        // With buttons numbered 100 + kind, id 104 gives kind 4.
        applyKind(id - IDC_NEWFILE_KIND_FIRST + 1);
        return 1;
    }
    switch (id) {
    case IDC_NEWFILE_TEMPLATES:
        if (code == LBN_SELCHANGE)
            showDescription();
        else if (code == LBN_DBLCLK)
            accept();
        return 1;
    case IDC_NEWFILE_GAME_SYSTEM:
        if (code == CBN_SELCHANGE && usesTemplates(kind_))
            fillTemplates();
        return 1;
    case IDOK: accept(); return 1;
    default: return BaseDialog::onCommand(id, wParam, lParam);
    }
}

INT_PTR runNewFileDialog(HWND owner, NewFileRequest& request, int* kind)
{
    NewFileDlg dialog(request, owner);
    INT_PTR result = dialog.doModal();
    // Set on Cancel too, so a caller must look at the result before using it.
    if (kind)
        *kind = dialog.kind();
    return result;
}

namespace {

// A data sheet for the chosen game system, from the chosen template or empty.
void newMacroDataSheet(HWND frame, const NewFileRequest& request)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!request.templatePath.empty()) {
        std::string path = joinPath(sourceDirectory, request.templatePath);
        file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        // An unreadable template ends the command before the frame receives any message.
        if (file == INVALID_HANDLE_VALUE) {
            showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, request.templatePath.c_str());
            return;
        }
    }
    if (frame)
        SendMessageA(frame, kMsgCloseSelectItem, 0, 0);
    // INVALID_HANDLE_VALUE asks for an empty sheet. A real handle stays this function's to close.
    openTabbedDataSheet(file, nullptr, nullptr, true, request.gameSystem);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

}   // namespace

void newFileCommand(HWND frame, const std::vector<std::string>& arguments)
{
    std::string word = arguments.size() > 0 ? arguments[0] : "";
    std::string system = arguments.size() > 1 ? arguments[1] : "";
    std::string path = arguments.size() > 2 ? arguments[2] : "";
    bool skipDialog = false;
    int kind = arguments.empty() ? -1 : kindOfWord(word, !system.empty(), !path.empty(), &skipDialog);
    NewFileRequest request(kind, system.c_str(), path.c_str());
    // When the dialog is skipped the word's kind stands; otherwise the dialog replaces it. For
    // example, prt with a game system goes straight to newPrintTemplateWindow, while prt alone
    // asks first.
    if (!skipDialog && runNewFileDialog(frame, request, &kind) != IDOK)
        return;
    switch (kind) {
    case NEW_CHARSHEET:
    case NEW_TEMPLATE: createSheetFromTemplate(frame, request.templatePath, kind, request.useDefaults); break;
    case NEW_GROUP: newGroupWindow(request.gameSystem, request.templatePath.c_str()); break;
    case NEW_DATASHEET: newMacroDataSheet(frame, request); break;
    case NEW_TEXT: openTextFile(INVALID_HANDLE_VALUE, nullptr, nullptr, true); break;
    case NEW_PRINT_TEMPLATE: newPrintTemplateWindow(request.gameSystem); break;
    case NEW_BINARY_DATASHEET: openDataSheetWindow(INVALID_HANDLE_VALUE, nullptr, nullptr, true); break;
    default: showMessage("File type not implemented"); break;
    }
}
