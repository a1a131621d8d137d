/*
 * Runs the Preferences dialog and two pickers, one for a colour and one for an editor program.
 * editPreferences hands a PreferencesData to preferencesDlgProc, which keeps the pointer in the
 * dialog and passes it to initDialog and onCommand. initDialog fills the controls from
 * appPreferences, the stored settings and other shared state; on OK acceptPreferences checks the
 * entries, copies them into the globals and writes them out. setDlgBGColor is changed while the
 * dialog is still open, so Cancel has to put it back.
 */
#include "windows/frame/preferencesdialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/collator.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/windowutil.h"
#include "windows/frame/folderchooser.h"
#include "windows/frame/frame.h"

// When set, pickColor calls this in place of ChooseColorA. It has to fill rgbResult and return
// nonzero for the colour to be taken.
ColorDialogHook colorDialogHook = nullptr;

namespace {

constexpr DWORD kPreferencesHelp = 112;
constexpr COLORREF kLightGrey = 0xC0C0C0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kDelayChars = 10;
// The browse buffer is one byte larger, which leaves room for the NUL.
constexpr int kEditorChars = 259;
constexpr double kMaxDelaySeconds = 60.0;
// The percentage that means no zoom. Other entries are divided by it, so 150 becomes a factor of
// 1.5.
constexpr int kNoZoomPercent = 100;

// What the dialog keeps while it is open.
struct PreferencesData {
    COLORREF workingColor = 0;   // the colour "Set Color" edits, applied on OK
    int openingUseColor = 0;     // setDlgBGColor at opening, put back on Cancel
    COLORREF openingColor = 0;   // DlgBGColor at opening
};

// A check box and the preference it edits.
struct CheckedPreference {
    int control;
    // A pointer to member lets one loop load the boxes in initDialog and another read them back in
    // acceptPreferences.
    int AppPreferences::*value;
};
// An entry here is shown and applied, but it is saved only through kStoredAfterDelay or a write of
// its own, as binary has. The colour box is separate because a click on it takes effect at once.
constexpr CheckedPreference kChecks[] = {
    {IDC_PREFS_CHECK_REQ, &AppPreferences::checkReq},
    {IDC_PREFS_DISALLOW, &AppPreferences::disallowIfNotSatisfied},
    {IDC_PREFS_NO_BAD_VALUE, &AppPreferences::noBadValueDlg},
    {IDC_PREFS_MAKE_BACKUPS, &AppPreferences::makeBackups},
    {IDC_PREFS_BUTTON_BAR, &AppPreferences::showButtonBar},
    {IDC_PREFS_STATUS_BAR, &AppPreferences::showStatusBar},
    {IDC_PREFS_ASK_FILTERS, &AppPreferences::askForFilters},
    {IDC_PREFS_HOURGLASS, &AppPreferences::showHourGlass},
    {IDC_PREFS_BINARY, &AppPreferences::binary},
    {IDC_PREFS_EDIT_OPTIONS, &AppPreferences::editAddedOptions},
    {IDC_PREFS_FRACTIONS, &AppPreferences::useFractions},
    {IDC_PREFS_RULE_LINES, &AppPreferences::showRules},
    {IDC_PREFS_CONFIRM_DELETIONS, &AppPreferences::confirmMultipleDeletions},
};

// The settings written on OK, in the order they are written; the editor and the
// source directory follow them.
struct StoredPreference {
    const IntSetting* setting;
    int AppPreferences::*value;
};
// showNamesOnly is here although a pair of radio buttons edits it, and binary is absent because
// acceptPreferences writes it before the delay.
const StoredPreference kStoredAfterDelay[] = {
    {&setting::editAddedOptions, &AppPreferences::editAddedOptions},
    {&setting::disallowIfNotSatisfied, &AppPreferences::disallowIfNotSatisfied},
    {&setting::noBadValueDlg, &AppPreferences::noBadValueDlg},
    {&setting::checkReq, &AppPreferences::checkReq},
    {&setting::showNamesOnly, &AppPreferences::showNamesOnly},
    {&setting::makeBackups, &AppPreferences::makeBackups},
    {&setting::showButtonBar, &AppPreferences::showButtonBar},
    {&setting::showStatusBar, &AppPreferences::showStatusBar},
    {&setting::askForFilters, &AppPreferences::askForFilters},
    {&setting::showHourGlass, &AppPreferences::showHourGlass},
    {&setting::useFractions, &AppPreferences::useFractions},
    {&setting::showRules, &AppPreferences::showRules},
    {&setting::confirmMultipleDeletions, &AppPreferences::confirmMultipleDeletions},
};

std::string itemText(HWND dlg, int id)
{
    std::string text;
    copyWindowText(GetDlgItem(dlg, id), text);
    return text;
}

bool isButtonChecked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

bool directoryExists(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass for a directory. An ordinary file at the path is refused as well.
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The number a text begins with; false when it does not begin with one.
bool parseNumber(const std::string& text, double* value)
{
    // strtod leaves this at the start of the text when it finds no number. What follows a number
    // is ignored: 120% gives 120, while abc gives false.
    char* end = nullptr;
    *value = strtod(text.c_str(), &end);
    return end != text.c_str();
}

void initDialog(HWND dlg, PreferencesData* data)
{
    centerOverFrame(dlg);
    // Colour picking works on this copy. The opening values stay as they are, for Cancel and for
    // the comparison in applyDialogBackground.
    data->workingColor = appPreferences.dlgBGColor;
    data->openingColor = appPreferences.dlgBGColor;
    data->openingUseColor = appPreferences.setDlgBGColor;

    CheckRadioButton(dlg, IDC_PREFS_SHOW_CATEGORIES, IDC_PREFS_SHOW_NAMES_ONLY,
                     appPreferences.showNamesOnly ? IDC_PREFS_SHOW_NAMES_ONLY : IDC_PREFS_SHOW_CATEGORIES);
    for (const CheckedPreference& check : kChecks)
        CheckDlgButton(dlg, check.control, appPreferences.*check.value ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, IDC_PREFS_USE_COLOR, appPreferences.setDlgBGColor ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dlg, IDC_PREFS_SET_COLOR), appPreferences.setDlgBGColor != 0);

    HWND measure = GetDlgItem(dlg, IDC_PREFS_MEASURE);
    SendMessageA(measure, CB_ADDSTRING, 0, (LPARAM) "Metric");
    SendMessageA(measure, CB_ADDSTRING, 0, (LPARAM) "English");
    // The row number is the preference value, 0 for Metric and 1 for English; other values show
    // Metric. acceptPreferences reads the row back the same way, so the order of the two strings
    // matters.
    SendMessageA(measure, CB_SETCURSEL, appPreferences.measure == 1 ? 1 : 0, 0);

    HKEY key = openSettingsKey();
    char editor[setting::editor.size];
    readSetting(key, setting::editor, editor);
    long delay = readSetting(key, setting::copyrightDelay);
    char zoom[setting::textZoom.size];
    readSetting(key, setting::textZoom, zoom);
    char words[setting::ignoreInitialWords.size];
    readSetting(key, setting::ignoreInitialWords, words);
    closeSettingsKey(key);

    SendDlgItemMessageA(dlg, IDC_PREFS_EDITOR, EM_LIMITTEXT, kEditorChars, 0);
    SetDlgItemTextA(dlg, IDC_PREFS_EDITOR, editor);
    char delayText[32];
    // The setting is in milliseconds and the field in seconds: 2500 appears as 2.5.
    snprintf(delayText, sizeof delayText, "%3.1f", delay / 1000.0);
    SendDlgItemMessageA(dlg, IDC_PREFS_DELAY, EM_LIMITTEXT, kDelayChars, 0);
    SetDlgItemTextA(dlg, IDC_PREFS_DELAY, delayText);
    SetDlgItemTextA(dlg, IDC_PREFS_ZOOM, zoom);
    // With its NUL the text then fits the MAX_PATH buffer used for browsing.
    SendDlgItemMessageA(dlg, IDC_PREFS_SOURCE, EM_LIMITTEXT, MAX_PATH - 1, 0);
    SetDlgItemTextA(dlg, IDC_PREFS_SOURCE, sourceDirectory.c_str());

    int ignoring = ignoreInitialCollator().enabled();
    CheckDlgButton(dlg, IDC_PREFS_IGNORE_ARTICLES, ignoring ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dlg, IDC_PREFS_ARTICLES, words);
    // The word list is shown even when it is switched off, but can be edited only while the box is
    // ticked.
    EnableWindow(GetDlgItem(dlg, IDC_PREFS_ARTICLES), ignoring != 0);
}

// Expects an open settings key and setDlgBGColor already updated from the check box. When neither
// the switch nor the colour differs from its opening value, the brush is kept and nothing is
// written.
void applyDialogBackground(HKEY key, const PreferencesData* data)
{
    if (appPreferences.setDlgBGColor == data->openingUseColor && data->workingColor == data->openingColor)
        return;
    if (appState.dialogBrush) {
        // The pointer is cleared before the broadcast, so a window that reacts to the message
        // finds no brush instead of a deleted one.
        DeleteObject(appState.dialogBrush);
        appState.dialogBrush = nullptr;
        broadcastToChildren(kMsgDialogBackgroundChanged);
    }
    // With the box off the stored colour itself becomes light grey, so a colour chosen earlier is
    // not kept.
    appPreferences.dlgBGColor = appPreferences.setDlgBGColor ? data->workingColor : kLightGrey;
    appState.dialogBrush = CreateSolidBrush(appPreferences.dlgBGColor);
    broadcastToChildren(kMsgDialogBackgroundChanged);
    writeSetting(key, setting::dlgBGColor, (long)appPreferences.dlgBGColor);
    writeSetting(key, setting::setDlgBGColor, appPreferences.setDlgBGColor);
}

// Checks the entries, applies and stores them; false (nothing changed) when one is
// refused.
bool acceptPreferences(HWND dlg, const PreferencesData* data)
{
    std::string source = itemText(dlg, IDC_PREFS_SOURCE);
    if (!directoryExists(source)) {
        showMessage("The source directory %s does not exist.", source.c_str());
        return false;
    }
    // A zoom factor of 0 or less would make zoomed text vanish, so it is refused.
    std::string zoom = itemText(dlg, IDC_PREFS_ZOOM);
    double zoomPercent = 0;
    if (!parseNumber(zoom, &zoomPercent) || zoomPercent <= 0) {
        showMessage("The text zoom %s is not a positive number.", zoom.c_str());
        return false;
    }

    // Nothing is refused from here on. A new check belongs above this line, or a refusal would
    // leave some preferences already changed.
    sourceDirectory = source;
    LRESULT unit = SendDlgItemMessageA(dlg, IDC_PREFS_MEASURE, CB_GETCURSEL, 0, 0);
    appPreferences.measure = unit == 1 ? 1 : 0;
    appPreferences.showNamesOnly = isButtonChecked(dlg, IDC_PREFS_SHOW_NAMES_ONLY) ? 1 : 0;
    for (const CheckedPreference& check : kChecks)
        appPreferences.*check.value = isButtonChecked(dlg, check.control) ? 1 : 0;

    double seconds = 0;
    // Text that is not a number gives a delay of 0. The result stays between 0 and 60000 ms: 2.5
    // gives 2500, 90 is cut to 60 seconds, and -3 ends as 0.
    parseNumber(itemText(dlg, IDC_PREFS_DELAY), &seconds);
    if (seconds > kMaxDelaySeconds)
        seconds = kMaxDelaySeconds;
    // Rounded to a double before truncating, so that x87's wider product does not turn
    // 2.55 s into 2549 ms.
    volatile double milliseconds = seconds * 1000;
    long delay = (long)milliseconds;
    if (delay < 0)
        delay = 0;

    HKEY key = openSettingsKey();
    writeSetting(key, setting::binary, appPreferences.binary);
    writeSetting(key, setting::copyrightDelay, delay);
    for (const StoredPreference& stored : kStoredAfterDelay)
        writeSetting(key, *stored.setting, appPreferences.*stored.value);
    writeSetting(key, setting::editor, itemText(dlg, IDC_PREFS_EDITOR).c_str());
    writeSetting(key, setting::sourceDirectory, source.c_str());

    // The parsed number is compared, so 100.0 also counts as no zoom and is stored as 100. Other
    // entries are stored as typed, including any text after the number.
    if (zoomPercent == kNoZoomPercent) {
        appPreferences.textZoomOn = 0;
        appPreferences.textZoomFactor = 1.0;
        writeSetting(key, setting::textZoom, "100");
    } else {
        appPreferences.textZoomOn = 1;
        appPreferences.textZoomFactor = zoomPercent / kNoZoomPercent;
        writeSetting(key, setting::textZoom, zoom.c_str());
    }

    // Has to run before the key is closed, because it writes the colour settings through it.
    applyDialogBackground(key, data);
    closeSettingsKey(key);

    int ignoring = isButtonChecked(dlg, IDC_PREFS_IGNORE_ARTICLES) ? 1 : 0;
    // Read even when the box is off, since the list goes to the collator together with the on/off
    // state.
    std::string words = itemText(dlg, IDC_PREFS_ARTICLES);
    ignoreInitialCollator().setWords(ignoring, words.c_str());
    ignoreInitialCollator().saveSettings(ignoring, words.c_str());
    return true;
}

// Sees clicks only, because preferencesDlgProc holds back the other notifications. The browse
// cases start from the text in the field and replace it only when the picker reports a choice.
void onCommand(HWND dlg, PreferencesData* data, int id)
{
    switch (id) {
    case IDC_PREFS_USE_COLOR: {
        // Written to the live preference, not to the dialog's own data; IDCANCEL restores it from
        // openingUseColor.
        appPreferences.setDlgBGColor = isButtonChecked(dlg, IDC_PREFS_USE_COLOR) ? 1 : 0;
        EnableWindow(GetDlgItem(dlg, IDC_PREFS_SET_COLOR), appPreferences.setDlgBGColor != 0);
        // Ticking the box asks for a colour at once. If the picker is cancelled, the box stays
        // ticked and the working colour does not change.
        if (appPreferences.setDlgBGColor)
            pickColor(dlg, &data->workingColor);
        break;
    }
    case IDC_PREFS_SET_COLOR: pickColor(dlg, &data->workingColor); break;
    case IDC_PREFS_SOURCE_BROWSE: {
        char path[MAX_PATH];
        GetDlgItemTextA(dlg, IDC_PREFS_SOURCE, path, sizeof path);
        if (browseForFolder(dlg, "Select the Source Directory.", path))
            SetDlgItemTextA(dlg, IDC_PREFS_SOURCE, path);
        break;
    }
    case IDC_PREFS_EDITOR_BROWSE: {
        char path[kEditorChars + 1];
        GetDlgItemTextA(dlg, IDC_PREFS_EDITOR, path, sizeof path);
        if (chooseEditorFile(dlg, "Select Editor", path, sizeof path))
            SetDlgItemTextA(dlg, IDC_PREFS_EDITOR, path);
        break;
    }
    case IDC_PREFS_IGNORE_ARTICLES:
        EnableWindow(GetDlgItem(dlg, IDC_PREFS_ARTICLES), isButtonChecked(dlg, IDC_PREFS_IGNORE_ARTICLES));
        break;
    case IDC_HELP_BUTTON: callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kPreferencesHelp); break;
    case IDCANCEL:
        // The other controls are copied to the preferences only on OK, so this is the one value to
        // undo.
        appPreferences.setDlgBGColor = data->openingUseColor;
        EndDialog(dlg, IDCANCEL);
        break;
    case IDOK:
        // When an entry is refused the dialog stays open with the user's input, so it can be
        // corrected.
        if (acceptPreferences(dlg, data))
            EndDialog(dlg, IDOK);
        break;
    default: break;
    }
}

}   // namespace

INT_PTR CALLBACK preferencesDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* data = reinterpret_cast<PreferencesData*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)data);
        initDialog(dlg, data);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* data = reinterpret_cast<PreferencesData*>(GetWindowLongPtrA(dlg, DWLP_USER));
        // Nothing is stored until WM_INITDIALOG has run, so a command that arrives earlier goes to
        // the default handling.
        if (!data)
            break;
        // The edits' notifications change nothing until OK.
        if (HIWORD(wParam) == BN_CLICKED)
            onCommand(dlg, data, LOWORD(wParam));
        return TRUE;
    }
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

// The data can live on this stack because the dialog is modal and has closed by the time the call
// returns.
INT_PTR editPreferences(HWND owner)
{
    PreferencesData data;
    return runModalDialog(owner, "PreferencesDlg", preferencesDlgProc, (LPARAM)&data);
}

// The colour passed in is both the starting point and the result, and it is left alone on cancel.
// The custom colours last for this call only, so those the user mixes are not kept for the next
// one.
int pickColor(HWND owner, COLORREF* color)
{
    COLORREF custom[16];
    custom[0] = *color;
    for (int i = 1; i < 16; ++i)
        custom[i] = kWhite;
    CHOOSECOLORA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = owner;
    choice.rgbResult = *color;
    choice.lpCustColors = custom;
    // Without this flag the dialog would not start from the colour in rgbResult.
    choice.Flags = CC_RGBINIT;
    BOOL chosen = colorDialogHook ? colorDialogHook(&choice) : ChooseColorA(&choice);
    if (!chosen)
        return 0;
    *color = choice.rgbResult;
    return 1;
}

int chooseEditorFile(HWND owner, const char* title, char* path, int capacity)
{
    // The dialog writes into this copy, so the caller's path changes only when a file is chosen.
    // The capacity includes the NUL.
    std::string file(capacity, '\0');
    lstrcpynA(&file[0], path, capacity);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // Pairs of description and pattern, each ended by a NUL; the literal's own closing NUL is the
    // second one that ends the list.
    ofn.lpstrFilter = "Application\0*.exe\0All Files\0*.*\0";
    ofn.lpstrFile = &file[0];
    ofn.nMaxFile = capacity;
    ofn.lpstrTitle = title;
    // Added to a name typed without an extension, so edit becomes edit.exe.
    ofn.lpstrDefExt = "exe";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error))
        return 0;
    // The string is always capacity characters long, so the copy goes through c_str and stops at
    // the first NUL.
    lstrcpynA(path, file.c_str(), capacity);
    return 1;
}
