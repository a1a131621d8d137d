/*
 * Holds the procedure shared by the multiple-sheet dialog and the group dialogs, backed by a
 * MultipleSheetsDlg on the stack of the function that opens the dialog. WM_INITDIALOG stores its
 * address in the window and initDialog fills it from the settings and the caller's choices;
 * command then changes it and calls updateMultipleSheetsControls, which works out what is enabled.
 * The Run button copies the controls into the record and starts a run, which calls that same
 * update when it begins and ends. During a run, closing only sets cancelRequested, which the run
 * looks at between sheets.
 */
#include "windows/printing/multiplesheetsdialog.h"

#include <string>
#include <vector>

#include "model/filetypecache.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "services/windowutil.h"
#include "windows/printing/multiplesheetrun.h"
#include "windows/printing/printrun.h"

namespace {

constexpr DWORD kSelectFilesHelp = 186;
// Must stay the first entry of the list, since runGroupTemplatePrint takes index 0 to mean no
// particular template.
const char kDefaultTemplatesEntry[] = "(Use Default Print Templates)";

// Whether the dialog's children are enabled now: shared by every instance, so that
// running and stopping switch them once.
bool childrenEnabled = true;

// Valid only once WM_INITDIALOG has stored the pointer; the dialog procedure tests for that before
// calling it.
MultipleSheetsDlg& dataOf(HWND dlg) { return *reinterpret_cast<MultipleSheetsDlg*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

bool templatesPrintable() { return printTemplateFileHooks.read != nullptr; }

std::string controlText(HWND dlg, int id)
{
    HWND control = GetDlgItem(dlg, id);
    if (!control)
        return std::string();
    std::string text(GetWindowTextLengthA(control) + 1, '\0');
    int n = GetWindowTextA(control, text.data(), (int)text.size());
    text.resize(n > 0 ? n : 0);
    return text;
}

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

void enableControl(HWND dlg, int id, bool on)
{
    // An id the dialog does not have is skipped, so that one update function can serve both dialog
    // templates.
    if (HWND control = GetDlgItem(dlg, id))
        EnableWindow(control, on);
}

void showDescription(MultipleSheetsDlg& data)
{
    HWND list = GetDlgItem(data.dlg, IDC_MULTI_FILTERS);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    // With nothing selected the text is empty, which clears the description of an earlier
    // selection.
    std::string text = index == LB_ERR ? std::string() : getFileTypeListDescription(list, 0, index);
    SetDlgItemTextA(data.dlg, IDC_MULTI_DESCRIPTION, text.c_str());
}

// Lists the files of the dialog's pattern for its game system (every one without) and
// selects the one named like the filter name's file part, else the first.
void fillFilters(MultipleSheetsDlg& data)
{
    HWND list = GetDlgItem(data.dlg, IDC_MULTI_FILTERS);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    fillFileTypeList(list, 0, *data.gameSystem ? data.gameSystem : nullptr, nullptr, data.pattern, data.kind);
    // LB_INSERTSTRING puts the entry at index 0 even in a sorted list box. It comes after the
    // fill, so the files move down by one.
    if (data.group && data.mode == MULTI_PRINT_TEMPLATE)
        SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)kDefaultTemplatesEntry);
    // The filter name can be a full path given by the caller, while the list is compared by file
    // name, hence the file part.
    const char* wanted = findFileName(data.filterName);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    // -1 makes LB_SETCURSEL clear the selection, which is the right state for an empty list.
    int selected = count > 0 ? 0 : -1;
    for (int i = 0; wanted && i < count; i++) {
        char name[MAX_PATH] = "";
        if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < (LRESULT)sizeof name)
            SendMessageA(list, LB_GETTEXT, i, (LPARAM)name);
        if (lstrcmpiA(name, wanted) == 0) {
            selected = i;
            break;
        }
    }
    SendMessageA(list, LB_SETCURSEL, (WPARAM)selected, 0);
    // Setting the selection by message sends no LBN_SELCHANGE, so the description has to be
    // refreshed here.
    showDescription(data);
}

// The selected filter's list name into the dialog's filter name.
void takeFilterName(MultipleSheetsDlg& data)
{
    HWND list = GetDlgItem(data.dlg, IDC_MULTI_FILTERS);
    int index = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Without a selection the old name stays, so a remembered filter survives a list that is empty
    // for the moment. The test leaves room for the terminator: 255 characters fit the 256-byte
    // array, 256 do not.
    if (index == LB_ERR || SendMessageA(list, LB_GETTEXTLEN, index, 0) >= (LRESULT)sizeof data.filterName)
        return;
    SendMessageA(list, LB_GETTEXT, index, (LPARAM)data.filterName);
}

void writeAllSettings(MultipleSheetsDlg& data)
{
    HKEY key = openSettingsKey();
    writeSetting(key, setting::multiFilterType, data.mode);
    writeSetting(key, setting::multiFilterSamePage, data.samePage ? 1 : 0);
    writeSettingInt(key, mainSettingsSection, setting::includeAssociatedFiles, data.includeAssociated ? 1 : 0);
    writeSetting(key, setting::multiFilterFilterName, data.filterName);
    writeSetting(key, setting::multiFilterExtension, data.extension);
    writeSetting(key, setting::multiFilterGameSystem, data.gameSystem);
    writeSetting(key, setting::multiFilterPreview, data.preview ? 1 : 0);
    closeSettingsKey(key);
}

// What the controls say, taken into the record before it is kept or run.
void takeControls(MultipleSheetsDlg& data)
{
    data.includeAssociated = checked(data.dlg, IDC_MULTI_INCLUDE_ASSOCIATED);
    takeFilterName(data);
    // initDialog fills the same-page and extension controls only outside group mode, so a group
    // dialog keeps the values already in the record.
    if (data.group)
        return;
    data.samePage = checked(data.dlg, IDC_MULTI_SAME_PAGE);
    copyBounded(data.extension, controlText(data.dlg, IDC_MULTI_EXTENSION).c_str(), sizeof data.extension);
}

void close(MultipleSheetsDlg& data)
{
    // During a run this call arrives through dispatchPending, with the run still using the record
    // and the window. So it only asks for the cancel and leaves the dialog open; a second Close
    // after the run ends it.
    if (data.running) {
        data.cancelRequested = true;
        return;
    }
    // The controls are read before the settings are written, so that what the user last chose is
    // what gets stored.
    takeControls(data);
    data.sheets.clear();
    writeAllSettings(data);
    EndDialog(data.dlg, IDCANCEL);
}

void setMode(MultipleSheetsDlg& data, int mode)
{
    data.mode = mode;
    // The mode values are the radio buttons' ids, so the mode can be passed straight on as the
    // button to check.
    CheckRadioButton(data.dlg, IDC_MULTI_SINGLE_FILE, IDC_MULTI_COPY, mode);
    // Has to come before SetFocus, because the field that belongs to the new mode may still be
    // disabled and could not take the focus.
    updateMultipleSheetsControls(data);
    // Copying has no field of its own, so 0 leaves the focus where it is.
    int focus = mode == MULTI_SINGLE_FILE          ? IDC_MULTI_FILE_NAME
                : mode == MULTI_ONE_FILE_PER_SHEET ? IDC_MULTI_EXTENSION
                : mode == MULTI_PRINT_TEMPLATE     ? IDC_MULTI_ASK_TEMPLATE
                : mode == MULTI_PRINT_FILTER       ? IDC_MULTI_SAME_PAGE
                                                   : 0;
    if (focus)
        SetFocus(GetDlgItem(data.dlg, focus));
}

void run(MultipleSheetsDlg& data)
{
    takeControls(data);
    // Outside group mode the dialog stays open after a run, ready for another one, and its
    // settings are written when it closes.
    if (!data.group) {
        runMultipleSheets(data);
        return;
    }
    if (data.mode == MULTI_PRINT_TEMPLATE)
        runGroupTemplatePrint(data);
    else if (data.mode != MULTI_ONE_FILE_PER_SHEET)
        runGroupFilter(data);
    // A group dialog closes after its run whatever the run returned. It stores only the filter
    // name and the associated-files choice, so the mode set by its caller does not replace the
    // remembered one here.
    HKEY key = openSettingsKey();
    writeSetting(key, setting::multiFilterFilterName, data.filterName);
    writeSettingInt(key, mainSettingsSection, setting::includeAssociatedFiles, data.includeAssociated ? 1 : 0);
    closeSettingsKey(key);
    data.sheets.clear();
    EndDialog(data.dlg, IDOK);
}

// The caption, Run button and help of a group dialog by its output.
void dressGroupDialog(MultipleSheetsDlg& data)
{
    const char* caption = nullptr;
    const char* button = nullptr;
    switch (data.mode) {
    case MULTI_SINGLE_FILE:
        data.helpContext = 253;
        caption = "Group Filter Save";
        button = "Sa&ve";
        break;
    case MULTI_PRINT_TEMPLATE:
        data.helpContext = 257;
        caption = "Group Print";
        button = "&Print";
        break;
    case MULTI_PRINT_FILTER:
        // Printing without a preview sets no caption or button text, so those of the dialog
        // template remain.
        data.helpContext = data.preview ? 255 : 256;
        if (data.preview) {
            caption = "Group Print Preview";
            button = "&Preview";
        }
        break;
    case MULTI_COPY:
        data.helpContext = 254;
        caption = "Group Filter Copy";
        button = "&Copy";
        break;
    default: break;
    }
    if (caption)
        SetWindowTextA(data.dlg, caption);
    if (button)
        SetDlgItemTextA(data.dlg, IDC_MULTI_RUN, button);
}

void initDialog(MultipleSheetsDlg& data)
{
    HWND dlg = data.dlg;
    // Uses the mode and the preview flag given by the caller, which the settings read below do not
    // overwrite in group mode.
    if (data.group)
        dressGroupDialog(data);
    centerOverFrame(dlg);

    HKEY key = openSettingsKey();
    if (!data.group) {
        data.mode = (int)readSetting(key, setting::multiFilterType);
        data.preview = readSetting(key, setting::multiFilterPreview) != 0;
        data.samePage = readSetting(key, setting::multiFilterSamePage) != 0;
    }
    // The general setting for printing associated files is the default for as long as this dialog
    // has no stored choice of its own.
    long associatedDefault = readSetting(key, setting::printAssociatedFiles);
    data.includeAssociated = readSettingInt(key, mainSettingsSection, setting::includeAssociatedFiles,
                                            associatedDefault) != 0;
    // A filter named by the caller preselects printing onto shared pages, whatever mode was
    // stored.
    if (!data.group && !data.path.empty()) {
        data.mode = MULTI_PRINT_FILTER;
        data.samePage = true;
    }
    readSetting(key, setting::multiFilterExtension, data.extension);
    readSetting(key, setting::multiFilterGameSystem, data.gameSystem);
    readSetting(key, setting::multiFilterFilterName, data.filterName);
    closeSettingsKey(key);
    // The mode doubles as a control id, so a stored value outside 200 to 204 falls back to the
    // single file. So does template printing when there is no reader for templates.
    if (data.mode < MULTI_SINGLE_FILE || data.mode > MULTI_COPY ||
        (data.mode == MULTI_PRINT_TEMPLATE && !data.group && !templatesPrintable()))
        data.mode = MULTI_SINGLE_FILE;
    // With no stored game system, the one of the application is taken to narrow the filter list.
    if (!*data.gameSystem)
        copyBounded(data.gameSystem, appState.gameSystemName.c_str(), sizeof data.gameSystem);
    // A given file wins over the remembered name. Emptying the game system makes fillFilters list
    // the files of all systems, so the given one is not left out for belonging to another.
    if (!data.path.empty()) {
        *data.gameSystem = '\0';
        copyBounded(data.filterName, data.path.c_str(), sizeof data.filterName);
    }

    if (!data.group) {
        CheckRadioButton(dlg, IDC_MULTI_SINGLE_FILE, IDC_MULTI_COPY, data.mode);
        CheckDlgButton(dlg, IDC_MULTI_SAME_PAGE, data.samePage ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, IDC_MULTI_PREVIEW, data.preview ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(dlg, IDC_MULTI_EXTENSION, data.extension);
        CheckDlgButton(dlg, IDC_MULTI_APPEND, BST_UNCHECKED);
    }
    CheckDlgButton(dlg, IDC_MULTI_INCLUDE_ASSOCIATED, data.includeAssociated ? BST_CHECKED : BST_UNCHECKED);

    // Needs the game system, filter name and mode settled above, since it lists by the first,
    // selects by the second and adds the default entry by the third.
    fillFilters(data);

    // The list box is attached before the caller's files are added to the list below.
    data.sheets.attachListBox(GetDlgItem(dlg, IDC_MULTI_FILES));
    data.sheets.setCommonGameSystem(data.gameSystem);
    if (data.files)
        for (const std::string& file : *data.files)
            data.sheets.addFile(file.c_str(), data.includeAssociated ? 1 : 0);
    childrenEnabled = true;
    // Comes last because it reads the check boxes, the filter selection and the number of sheets
    // set up above.
    updateMultipleSheetsControls(data);
}

// True means that the id belongs to this dialog, even if the notification needed no action; false
// passes the message on to defaultDlgProc.
bool command(MultipleSheetsDlg& data, int id, int code)
{
    switch (id) {
    case IDCANCEL: close(data); return true;
    case IDC_HELP_BUTTON:
        callWinHelp(data.dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, data.helpContext);
        return true;
    case IDC_MULTI_FILES:
        if (code == LBN_DBLCLK) {
            data.sheets.removeCurrent();
            updateMultipleSheetsControls(data);
        }
        return true;
    case IDC_MULTI_REMOVE:
        data.sheets.removeCurrent();
        updateMultipleSheetsControls(data);
        return true;
    case IDC_MULTI_FILTERS:
        if (code == LBN_SELCHANGE) {
            updateMultipleSheetsControls(data);
            showDescription(data);
        }
        return true;
    case IDC_MULTI_SELECT:
        data.includeAssociated = checked(data.dlg, IDC_MULTI_INCLUDE_ASSOCIATED);
        data.sheets.SelectFiles(data.dlg, "Select Files for Filtering", kSelectFilesHelp,
                                data.includeAssociated ? 1 : 0);
        // New files can change the common game system, in which case the update also refills the
        // filter list.
        updateMultipleSheetsControls(data);
        return true;
    case IDC_MULTI_BROWSE: {
        // Offers the name already typed; save type 1 makes "txt" the default extension. A
        // cancelled dialog returns an empty name and leaves the field unchanged.
        std::string name = askFilteredTextName(data.dlg, 1, nullptr,
                                               controlText(data.dlg, IDC_MULTI_FILE_NAME).c_str());
        if (!name.empty())
            SetDlgItemTextA(data.dlg, IDC_MULTI_FILE_NAME, name.c_str());
        return true;
    }
    case IDC_MULTI_SINGLE_FILE:
    case IDC_MULTI_MULTIPLE:
    case IDC_MULTI_PRINT_TEMPLATE:
    case IDC_MULTI_PRINT_FILTER:
    case IDC_MULTI_COPY:
        // The ids of these buttons are the mode values, so the id is passed on as the mode.
        if (code == BN_CLICKED)
            setMode(data, id);
        return true;
    case IDC_MULTI_FILE_NAME:
    case IDC_MULTI_EXTENSION:
        // Whether Run is enabled depends on these fields being filled, so each change of the text
        // is checked.
        if (code == EN_CHANGE)
            updateMultipleSheetsControls(data);
        return true;
    case IDC_MULTI_SAME_PAGE:
    case IDC_MULTI_INCLUDE_ASSOCIATED: updateMultipleSheetsControls(data); return true;
    case IDC_MULTI_PREVIEW: data.preview = checked(data.dlg, IDC_MULTI_PREVIEW); return true;
    case IDC_MULTI_RUN: run(data); return true;
    default: return false;
    }
}

INT_PTR CALLBACK multipleSheetsDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // Both the pointer and `dlg` must be set before initDialog, because filling the controls
        // can already send WM_COMMAND back to this procedure.
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        auto& data = *reinterpret_cast<MultipleSheetsDlg*>(lParam);
        data.dlg = dlg;
        initDialog(data);
        return TRUE;
    }
    case WM_COMMAND:
        // Commands that arrive before WM_INITDIALOG find no record yet and go to the default
        // handling.
        if (GetWindowLongPtrA(dlg, DWLP_USER) && command(dataOf(dlg), LOWORD(wParam), HIWORD(wParam)))
            return TRUE;
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

INT_PTR runDialog(HWND owner, MultipleSheetsDlg& data, const char* templateName)
{
    INT_PTR result = runModalDialog(owner, templateName, multipleSheetsDlgProc, (LPARAM)&data);
    // Empties the list however the dialog ended, and the shared flag is reset so that the next
    // dialog does not inherit a disabled state.
    data.sheets.clear();
    childrenEnabled = true;
    return result;
}

}   // namespace

void updateMultipleSheetsControls(MultipleSheetsDlg& data)
{
    HWND dlg = data.dlg;
    if (!dlg)
        return;
    if (data.running) {
        if (childrenEnabled) {
            // Close stays enabled as the way to cancel the run, and the status controls are
            // switched back on below to show the progress. The flag makes this happen once per
            // run.
            enableChildWindows(dlg, FALSE, GetDlgItem(dlg, IDCANCEL));
            enableControl(dlg, IDC_MULTI_STATUS, true);
            enableControl(dlg, IDC_MULTI_STATUS_LABEL, true);
            childrenEnabled = false;
        }
        // The rules below are skipped during a run, since they would enable single controls again.
        return;
    }
    if (!childrenEnabled) {
        // Enables all children first; the rules below then switch off those that do not fit the
        // mode.
        enableChildWindows(dlg, TRUE, nullptr);
        childrenEnabled = true;
    }
    if (lstrcmpiA(data.sheets.commonGameSystem().c_str(), data.gameSystem) != 0) {
        // The order matters: the selected name is saved first because fillFilters selects by it
        // again in the new list. Storing the new game system before refilling keeps the next
        // update from refilling once more.
        takeFilterName(data);
        copyBounded(data.gameSystem, data.sheets.commonGameSystem().c_str(), sizeof data.gameSystem);
        fillFilters(data);
    }
    int mode = data.mode;
    enableControl(dlg, IDC_MULTI_FILE_NAME, mode == MULTI_SINGLE_FILE);
    enableControl(dlg, IDC_MULTI_APPEND, mode == MULTI_SINGLE_FILE);
    enableControl(dlg, IDC_MULTI_BROWSE, mode == MULTI_SINGLE_FILE);
    enableControl(dlg, IDC_MULTI_EXTENSION, mode == MULTI_ONE_FILE_PER_SHEET);
    bool samePage = checked(dlg, IDC_MULTI_SAME_PAGE);
    enableControl(dlg, IDC_MULTI_SAME_PAGE, mode == MULTI_PRINT_FILTER);
    // A preview shows the gathered output, so it is offered only when the sheets share pages.
    enableControl(dlg, IDC_MULTI_PREVIEW, mode == MULTI_PRINT_FILTER && samePage);
    // Printing through templates needs their reader, which this build may lack.
    enableControl(dlg, IDC_MULTI_PRINT_TEMPLATE, templatesPrintable());
    enableControl(dlg, IDC_MULTI_ASK_TEMPLATE, mode == MULTI_PRINT_TEMPLATE);
    // Outside group mode, template printing passes no template name to the run, so there is
    // nothing to choose from the list.
    enableControl(dlg, IDC_MULTI_FILTERS, data.group || mode != MULTI_PRINT_TEMPLATE);
    int sheets = data.sheets.count();
    enableControl(dlg, IDC_MULTI_REMOVE, sheets > 0);

    bool filter = SendDlgItemMessageA(dlg, IDC_MULTI_FILTERS, LB_GETCURSEL, 0, 0) != LB_ERR;
    bool runnable = false;
    switch (mode) {
    // A group save asks for its file name after Run is pressed, so only the other dialog needs the
    // field filled.
    case MULTI_SINGLE_FILE: runnable = filter && (data.group || !controlText(dlg, IDC_MULTI_FILE_NAME).empty()); break;
    case MULTI_ONE_FILE_PER_SHEET: runnable = filter && !controlText(dlg, IDC_MULTI_EXTENSION).empty(); break;
    // In a group the list holds the templates and one must be selected; otherwise it is enough
    // that templates can be read.
    case MULTI_PRINT_TEMPLATE: runnable = data.group ? filter : templatesPrintable(); break;
    default: runnable = filter; break;
    }
    enableControl(dlg, IDC_MULTI_RUN, sheets > 0 && runnable);

    HWND focus = GetFocus();
    // The update may have disabled the control that has the focus, which would leave the keyboard
    // without a target, so the focus moves to the Select button.
    if (focus && IsChild(dlg, focus) && !IsWindowEnabled(focus))
        SetFocus(GetDlgItem(dlg, IDC_MULTI_SELECT));
}

INT_PTR runMultipleSheetsDialog(HWND owner, const char* filterPath, const std::vector<std::string>* files)
{
    // The record can live on the stack because the dialog is modal: runDialog returns only after
    // the window is done with it. The same holds for `files`, which is kept as a pointer.
    MultipleSheetsDlg data;
    data.path = filterPath ? filterPath : "";
    data.files = files;
    return runDialog(owner, data, "MULTIPLEFILTER");
}

INT_PTR runGroupSheetsDialog(HWND owner, int mode, const std::vector<std::string>& files, bool preview,
                             const char* path)
{
    MultipleSheetsDlg data;
    data.group = true;
    data.mode = mode;
    // The preview flag is kept only for filter printing; the other modes ignore what the caller
    // passed.
    data.preview = mode == MULTI_PRINT_FILTER && preview;
    data.files = &files;
    data.path = path ? path : "";
    // Replaces the filter pattern and kind that the record starts with, so that the list shows
    // print templates.
    if (mode == MULTI_PRINT_TEMPLATE) {
        data.pattern = "*.prt";
        data.kind = KIND_PRINT_TEMPLATE;
    }
    return runDialog(owner, data, "MULTIPLEPRINT");
}

INT_PTR runGroupFilterSave(HWND owner, const std::vector<std::string>& files, const char* filterPath, int saveType,
                           const char* initialFolder, const char* defaultName)
{
    MultipleSheetsDlg data;
    data.group = true;
    // The single-file mode together with `group` makes Run ask for a name through the save dialog,
    // which starts from the three values set below.
    data.mode = MULTI_SINGLE_FILE;
    data.files = &files;
    data.path = filterPath ? filterPath : "";
    data.saveType = saveType;
    data.initialFolder = initialFolder ? initialFolder : "";
    data.defaultName = defaultName ? defaultName : "";
    return runDialog(owner, data, "MULTIPLEPRINT");
}
