/*
 * Runs the program's one die roller, a modeless dialog whose state lives in a single object in
 * this file. The window is made on demand: WM_INITDIALOG fills the state and WM_DESTROY clears it,
 * so a null roller.window means there is no die roller. Rolls come from the user's commands or,
 * for scripts, through a message sent to the window; both clear the tray, roll into it and end in
 * showResult. Options and the saved place are read when the window is made and the place is stored
 * when it goes, while quick buttons and history are written by the Close command, if they changed.
 */
#include "windows/tools/dieroller.h"

#include <mmsystem.h>

#include <cstdio>
#include <memory>

#include "lang/dicespec.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/resizelayout.h"
#include "services/settings.h"
#include "services/windowutil.h"
#include "windows/tools/dicedisplay.h"
#include "windows/tools/dierolleroptions.h"

namespace {

constexpr const char* kClassName = "VornicDiceClass";
constexpr const char* kTemplate = "DIEROLLERDLG";
constexpr int kTextLimit = 128;    // both combo boxes
constexpr int kHistorySize = 10;   // entries of each history and quick buttons
constexpr int kHelpContext = 101;
constexpr int kDisplayInset = 4;   // between the display and the client area's edges

// The one die roller of the program.
struct DieRoller {
    // Set first in initDialog and cleared last in destroyed; the helpers below find their controls
    // through it.
    HWND window = nullptr;
    // The display holds a plain pointer to the tray, so it has to be detached before the tray is
    // reset.
    std::unique_ptr<DrawnDiceTray> tray;   // present while the display is shown
    DiceDisplay* display = nullptr;        // owned by its control (WindowSubclass)
    std::unique_ptr<ResizeLayout> layout;
    // Taken before anything resizes the window; showDiceDisplay uses it for the window's size and
    // its minimum.
    RECT creationRect = {};   // full size with the display
    RECT currentRect = {};    // the last restored size and place
    HWND specBox = nullptr;
    HWND resultBox = nullptr;
    bool changed = false;   // quick buttons or specification history to be written on Close
    DieRollerOptions options;
};
DieRoller roller;

std::string windowText(HWND window)
{
    std::string text;
    copyWindowText(window, text);
    return text;
}

// An index that is not in the list gives an empty string.
std::string comboEntry(HWND combo, int index)
{
    LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)index, 0);
    if (length == CB_ERR)
        return std::string();
    // CB_GETLBTEXT also writes a terminating null, which the length leaves out; hence the extra
    // byte, cut off again below.
    std::string text((size_t)length + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text.data());
    text.resize((size_t)length);
    return text;
}

int comboCount(HWND combo) { return (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); }

// Puts the text at the top of the combo box's list, keeping at most kHistorySize.
void pushComboHistory(HWND combo, const std::string& text)
{
    if (text.empty())
        return;
    // Room is made before the insertion: with 10 entries the last is deleted and the new one makes
    // 10 again. Repeated texts are not looked for, so equal results can stand in the list more
    // than once.
    while (comboCount(combo) >= kHistorySize)
        SendMessageA(combo, CB_DELETESTRING, (WPARAM)(comboCount(combo) - 1), 0);
    SendMessageA(combo, CB_INSERTSTRING, 0, (LPARAM)text.c_str());
}

// The format has to hold one integer conversion, which takes n. A name longer than 39 characters
// would be cut.
std::string settingName(const char* format, int n)
{
    char name[40];
    snprintf(name, sizeof name, format, n);
    return name;
}

HWND displayControl() { return GetDlgItem(roller.window, IDC_DIEROLLER_DISPLAY); }

// The values are matched by position, so their order must follow the fields of DiceDrawOptions.
DiceDrawOptions drawOptions() { return {roller.options.drawDice, roller.options.drawPips, roller.options.useBitmaps}; }

void enable(int id, bool on) { EnableWindow(GetDlgItem(roller.window, id), on); }

void updateCopy() { enable(IDC_DIEROLLER_COPY, !windowText(roller.resultBox).empty()); }
void updateDelete() { enable(IDC_DIEROLLER_DELETE, comboCount(roller.specBox) > 0); }
void updateRoll() { enable(IDOK, !windowText(roller.specBox).empty()); }

void setTopmost(bool on)
{
    SetWindowPos(roller.window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Gives the control's rectangle in the client coordinates of the die roller, as MoveWindow expects
// for a child.
RECT controlRect(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    screenToClientRect(roller.window, &r);
    return r;
}

// Shows or removes the right-hand part of the window. It needs roller.layout and creationRect, so
// initDialog sets both before the first call.
void showDiceDisplay(bool show)
{
    HWND control = displayControl();
    int width = roller.creationRect.right - roller.creationRect.left;
    int height = roller.creationRect.bottom - roller.creationRect.top;
    if (show) {
        // The tray comes first because the display is made with a pointer to it. Calling this
        // again while shown keeps both and just refreshes the options and sizes.
        if (!roller.tray)
            roller.tray = std::make_unique<DrawnDiceTray>(roller.options.fontSize);
        roller.tray->options = drawOptions();
        if (!roller.display)
            roller.display = new DiceDisplay(control, roller.tray.get());
        // The minimum is changed before the size, since resizing a window can ask for it through
        // WM_GETMINMAXINFO; an old minimum could hold back the new size.
        roller.layout->setMinSize(true, width, height);
        SetWindowPos(roller.window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(control, SW_SHOW);
        RECT client;
        GetClientRect(roller.window, &client);
        RECT r = controlRect(control);
        // Stretches the display from its present top left corner to 4 pixels from the client
        // edges: with a client width of 500 and a left edge at 200 it becomes 296 wide.
        MoveWindow(control, r.left, r.top, client.right - kDisplayInset - r.left, client.bottom - kDisplayInset - r.top,
                   TRUE);
        return;
    }
    if (roller.display) {
        // Detached before the tray goes, so that no paint can reach a deleted tray.
        roller.display->detach();
        delete roller.display;   // puts the control's own procedure back
        roller.display = nullptr;
    }
    roller.tray.reset();
    // The left edge of the display becomes the width of the whole window, which cuts the window
    // off about where the display began. The height stays that of the template.
    int left = controlRect(control).left;
    roller.layout->setMinSize(false, left, height);
    SetWindowPos(roller.window, nullptr, 0, 0, left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(control, SW_HIDE);
}

// Must run while the tray still holds the dice of this result, because the body total is counted
// from them.
void setDiceCaption(const std::string& result)
{
    if (!roller.display)
        return;
    std::string caption = result;
    bool anyBodyDie = false;
    int body = roller.tray ? roller.tray->bodyTotal(&anyBodyDie) : 0;
    // The total is added when the option is on and the tray reports a die that counts for it: a
    // result of "14" with a body of 4 reads "14 / 4 BODY".
    if (roller.options.showBody && anyBodyDie) {
        char text[kTextLimit + 40];
        snprintf(text, sizeof text, "%s / %d BODY", result.c_str(), body);
        caption = text;
    }
    roller.display->setCaption(caption);
}

void playDiceSound()
{
    if (!roller.options.playSounds)
        return;
    std::string path;
    // Played asynchronously, so the roll does not wait for the sound. SND_NODEFAULT keeps Windows
    // from playing its default sound instead, and a file that isn't found is passed over in
    // silence.
    if (findDataFile((std::string("dice/") + diceSoundName(roller.tray.get())).c_str(), path))
        PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
}

// Shows a successful roll's result.
void showResult(const std::string& result)
{
    playDiceSound();
    // The box still shows the previous result here; it must move into the list before the new text
    // replaces it below.
    pushComboHistory(roller.resultBox, windowText(roller.resultBox));
    setDiceCaption(result);
    SetWindowTextA(roller.resultBox, result.c_str());
    updateCopy();
}

void rememberSpecification(const std::string& spec)
{
    int count = comboCount(roller.specBox);
    // A specification already in the list keeps its place, and nothing is marked as changed. The
    // comparison is exact, so a difference in case or spacing makes a new entry.
    for (int i = 0; i < count; i++)
        if (comboEntry(roller.specBox, i) == spec)
            return;
    SendMessageA(roller.specBox, CB_INSERTSTRING, 0, (LPARAM)spec.c_str());
    SendMessageA(roller.specBox, CB_SETCURSEL, 0, 0);
    // Trimmed after the insertion, from the bottom, so the oldest entry goes and the new one at
    // index 0 stays.
    while (comboCount(roller.specBox) > kHistorySize)
        SendMessageA(roller.specBox, CB_DELETESTRING, (WPARAM)(comboCount(roller.specBox) - 1), 0);
    roller.changed = true;
    updateDelete();
}

// Clears the display before anything can fail, so an empty or invalid specification leaves no old
// dice behind. The result box keeps its earlier text in that case.
void roll(const std::string& spec, bool fromSpecBox)
{
    if (roller.tray)
        roller.tray->clear();
    if (roller.display)
        roller.display->setCaption("");
    if (spec.empty())
        return;
    std::string result;
    // The tray may be null while the display is hidden; the roll then yields just its text.
    if (!rollDieSpec(spec.c_str(), result, roller.tray.get()) || result.empty())
        return;
    showResult(result);
    // Reached after a successful roll, so a faulty specification does not enter the history. Quick
    // buttons pass false and leave the history alone.
    if (fromSpecBox)
        rememberSpecification(spec);
}

// Rolls for rollWithDieRoller. On failure out is not written, so the caller's string keeps what it
// held.
void scriptedRoll(std::string* out, const char* spec)
{
    if (!roller.options.showRolls) {
        // For the rest of the window's life; the stored option stays.
        roller.options.showRolls = true;
        showDiceDisplay(true);
    }
    // Unlike a roll by the user, a scripted one needs the display and its tray; without them
    // nothing is rolled.
    if (!roller.display || !roller.tray)
        return;
    roller.tray->clear();
    std::string result;
    if (!rollDieSpec(spec ? spec : "", result, roller.tray.get()) || result.empty())
        return;
    if (out)
        *out = result;
    showResult(result);
    // The box shows what was rolled, but the specification is not added to the history. A null
    // spec does not get this far unless the empty specification it is rolled as gives a result.
    SetWindowTextA(roller.specBox, spec);
    updateRoll();
}

void quickButton(int id)
{
    HWND button = GetDlgItem(roller.window, id);
    // GetKeyState is negative while the key is down. With Shift the button takes over the
    // specification in the box; a plain click rolls the button's caption, which is itself the
    // specification.
    if (GetKeyState(VK_SHIFT) < 0) {
        std::string spec = windowText(roller.specBox);
        if (!spec.empty()) {
            SetWindowTextA(button, spec.c_str());
            roller.changed = true;
        }
        return;
    }
    roll(windowText(button), false);
}

void writeButtonsAndHistory()
{
    HKEY key = openSettingsKey();
    for (int i = 1; i <= kHistorySize; i++) {
        // The identifiers of the quick buttons must be consecutive, as button i is found by adding
        // i - 1 to the first.
        std::string caption = windowText(GetDlgItem(roller.window, IDC_DIEROLLER_QUICK_FIRST + i - 1));
        writeSettingString(key, setting::dieRollButton.section, settingName(setting::dieRollButton.name, i).c_str(),
                           caption.c_str());
    }
    int count = comboCount(roller.specBox);
    for (int i = 1; i <= kHistorySize; i++) {
        // Entries past the end are written as empty strings: with 3 specifications, settings 4 to
        // 10 are blanked. Otherwise older ones would come back at the next start.
        std::string entry = i <= count ? comboEntry(roller.specBox, i - 1) : std::string();
        writeSettingString(key, setting::dieRoll.section, settingName(setting::dieRoll.name, i).c_str(), entry.c_str());
    }
    closeSettingsKey(key);
}

void closeCommand()
{
    // This is where changes to buttons and history are stored. Calling closeDieRoller directly
    // saves the window's place but not these.
    if (roller.changed)
        writeButtonsAndHistory();
    roller.changed = false;
    // Posted and not sent, so this command has returned before the frame acts on it and the window
    // is not destroyed beneath its own handler.
    if (appState.frameWindow)
        PostMessageA(appState.frameWindow, kMsgCloseDieRoller, 0, 0);
    else
        closeDieRoller();   // no frame to ask
}

void deleteSpecification()
{
    // Text typed into the box selects no entry, and then there is nothing to delete.
    int at = (int)SendMessageA(roller.specBox, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return;
    SendMessageA(roller.specBox, CB_DELETESTRING, (WPARAM)at, 0);
    int count = comboCount(roller.specBox);
    // Selects the entry that moved up into the gap or, after the last one was deleted, the new
    // last. Of three entries, deleting index 0 selects 0 and deleting index 2 selects 1.
    if (count > 0)
        SendMessageA(roller.specBox, CB_SETCURSEL, (WPARAM)(at < count ? at : count - 1), 0);
    roller.changed = true;
    updateDelete();
    updateRoll();
}

void copyResult()
{
    std::string text = windowText(roller.resultBox);
    if (!OpenClipboard(roller.window))
        return;
    // Emptying the clipboard also makes this window its owner, which has to happen before data is
    // set.
    EmptyClipboard();
    HGLOBAL memory = stringToGlobalMemory(text);
    if (!memory)
        showMessage("Can't allocate memory to copy");
    else if (!SetClipboardData(CF_TEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
}

void runOptions()
{
    // The former value is kept so that the window is resized only if the choice really changed;
    // otherwise any visit to the options would reset the user's size.
    bool showRolls = roller.options.showRolls;
    runDieRollerOptionsDialog(roller.window, roller.options);
    dieRollerDrawDice = roller.options.drawDice;
    if (roller.options.showRolls != showRolls)
        showDiceDisplay(roller.options.showRolls);
    if (roller.tray) {
        // Tested after the display was shown or hidden above, which may have made or deleted the
        // tray. Outlines, pictures and font size alter the measured dice, so the layout is
        // discarded as well.
        roller.tray->options = drawOptions();
        roller.tray->setLaidOut(false);
        roller.tray->setFontSize(roller.options.fontSize);
    }
    if (roller.display)
        InvalidateRect(displayControl(), nullptr, TRUE);
    setTopmost(roller.options.alwaysOnTop);
}

void specificationNotice(int code)
{
    switch (code) {
    case CBN_SELCHANGE:
        updateDelete();
        // The edit takes the entry's text only after this notice.
        enable(IDOK, SendMessageA(roller.specBox, CB_GETCURSEL, 0, 0) != CB_ERR || !windowText(roller.specBox).empty());
        break;
    case CBN_DBLCLK: roll(windowText(roller.specBox), true); break;
    case CBN_EDITCHANGE:
        // Delete acts on the selected entry, so the button is off while the edited text has none
        // selected.
        enable(IDC_DIEROLLER_DELETE, SendMessageA(roller.specBox, CB_GETCURSEL, 0, 0) != CB_ERR);
        updateRoll();
        break;
    default: break;
    }
}

void command(int id, int code)
{
    // The range test comes first because the quick buttons share one handler and have no cases of
    // their own below.
    if (id >= IDC_DIEROLLER_QUICK_FIRST && id <= IDC_DIEROLLER_QUICK_LAST) {
        if (code == BN_CLICKED)
            quickButton(id);
        return;
    }
    switch (id) {
    case IDOK: roll(windowText(roller.specBox), true); break;
    case IDCANCEL: closeCommand(); break;
    case IDC_HELP_BUTTON: callWinHelp(roller.window, appState.mainHelpFile.c_str(), HELP_CONTEXT, kHelpContext); break;
    case IDC_DIEROLLER_DELETE: deleteSpecification(); break;
    case IDC_DIEROLLER_SPEC: specificationNotice(code); break;
    case IDC_DIEROLLER_COPY: copyResult(); break;
    case IDC_DIEROLLER_RESULT:
        if (code == CBN_EDITCHANGE)
            updateCopy();
        else if (code == CBN_SELCHANGE)
            enable(IDC_DIEROLLER_COPY, true);   // an earlier result: never empty
        break;
    case IDC_DIEROLLER_OPTIONS: runOptions(); break;
    default: break;
    }
}

void readButtonsAndHistory(HKEY key)
{
    char text[kTextLimit + 1];
    for (int i = 1; i <= kHistorySize; i++) {
        readSettingString(key, setting::dieRollButton.section, settingName(setting::dieRollButton.name, i).c_str(), "",
                          text, sizeof text);
        // A missing setting leaves the caption from the dialog template on the button.
        if (text[0])
            SetDlgItemTextA(roller.window, IDC_DIEROLLER_QUICK_FIRST + i - 1, text);
        else
            roller.changed = true;   // written on Close, with the template's caption
    }
    for (int i = 1; i <= kHistorySize; i++) {
        readSettingString(key, setting::dieRoll.section, settingName(setting::dieRoll.name, i).c_str(), "", text,
                          sizeof text);
        // The first empty setting ends the list, which fits the way writeButtonsAndHistory fills
        // up the rest with empty strings.
        if (!text[0])
            break;
        SendMessageA(roller.specBox, CB_ADDSTRING, 0, (LPARAM)text);
    }
    if (comboCount(roller.specBox) > 0)
        SetWindowTextA(roller.specBox, comboEntry(roller.specBox, 0).c_str());
}

void moveToSavedPlace(const char* position)
{
    int left = -1, top = -1, right = -1, bottom = -1;
    // The setting holds left, top, right and bottom in screen coordinates: "100 80 700 480" makes
    // a window 600 by 400. An empty or incomplete text leaves the window where it is.
    if (sscanf(position, "%d %d %d %d", &left, &top, &right, &bottom) != 4)
        return;
    // A damaged setting with no size is not applied.
    if (left == -1 || right == -1 || right <= left || bottom <= top)
        return;
    MoveWindow(roller.window, left, top, right - left, bottom - top, TRUE);
    HWND desktop = GetDesktopWindow();
    keepDialogBesideOwner(roller.window, desktop, desktop);
}

BOOL initDialog(HWND dlg)
{
    // Comes first, because the helpers called below and the test at the top of dieRollerDlg use
    // it.
    roller.window = dlg;
    GetWindowRect(dlg, &roller.creationRect);
    roller.currentRect = roller.creationRect;
    roller.specBox = GetDlgItem(dlg, IDC_DIEROLLER_SPEC);
    roller.resultBox = GetDlgItem(dlg, IDC_DIEROLLER_RESULT);
    SendMessageA(roller.specBox, CB_LIMITTEXT, kTextLimit, 0);
    SendMessageA(roller.resultBox, CB_LIMITTEXT, kTextLimit, 0);
    // Reset before the settings are read, since a missing button caption sets it again.
    roller.changed = false;

    HKEY key = openSettingsKey();
    readButtonsAndHistory(key);
    roller.options = readDieRollerOptions();
    dieRollerDrawDice = roller.options.drawDice;
    char position[64] = "";
    readSetting(key, setting::dieRollerScreenPosition, position);
    closeSettingsKey(key);

    static const DWORD kLayout[] = {IDC_DIEROLLER_DISPLAY | LayoutStretchWidth | LayoutStretchHeight, 0};
    roller.layout = std::make_unique<ResizeLayout>(dlg, kLayout, 0, 0);
    // Needs the options and the layout from above. It also sets the window to its template height
    // and full or cut width, so the saved place has to be applied after it or its size would be
    // lost.
    showDiceDisplay(roller.options.showRolls);
    moveToSavedPlace(position);

    updateCopy();
    updateDelete();
    updateRoll();
    if (comboCount(roller.specBox) > 0)
        SendMessageA(roller.specBox, CB_SETCURSEL, 0, 0);
    if (roller.options.alwaysOnTop)
        setTopmost(true);
    SetFocus(roller.specBox);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
    // focus to its own choice of control.
    return FALSE;
}

void destroyed(HWND dlg)
{
    // A minimized window is kept at its last restored place.
    if (!IsIconic(dlg))
        GetWindowRect(dlg, &roller.currentRect);
    // Uses the same order of numbers that moveToSavedPlace reads back.
    char position[64];
    snprintf(position, sizeof position, "%d %d %d %d", (int)roller.currentRect.left, (int)roller.currentRect.top,
             (int)roller.currentRect.right, (int)roller.currentRect.bottom);
    HKEY key = openSettingsKey();
    writeSetting(key, setting::dieRollerScreenPosition, position);
    closeSettingsKey(key);
    // The parent gets WM_DESTROY before its children are destroyed, so the display still exists
    // and must let go of the tray first. Deleting it here as showDiceDisplay does would be
    // followed by the control's own clean-up.
    if (roller.display)
        roller.display->detach();   // the control deletes it as it is destroyed
    roller.display = nullptr;
    roller.tray.reset();
    roller.layout.reset();
    if (appState.currentModelessDialog == dlg)
        appState.currentModelessDialog = nullptr;
    // From here on dieRollerDlg sends further messages of this window to the default handling, and
    // createWindow will make a new one.
    roller.window = roller.specBox = roller.resultBox = nullptr;
}

HWND createWindow()
{
    // WM_INITDIALOG runs inside this call and sets roller.window, so the handle is read from
    // there. It stays null when the dialog could not be made.
    if (!roller.window)
        CreateDialogParamA(appInstance(), kTemplate, nullptr, dieRollerDlg, 0);
    return roller.window;
}

}   // namespace

INT_PTR CALLBACK dieRollerDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_INITDIALOG or after WM_DESTROY find no state to work on and
    // take the default path.
    if (msg != WM_INITDIALOG && dlg != roller.window)
        return defaultDlgProc(dlg, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG: return initDialog(dlg);
    case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case kMsgScriptedRoll:
        scriptedRoll(reinterpret_cast<std::string*>(wParam), reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_SIZE:
        // Maximized and minimized sizes are not recorded, so currentRect remains a rectangle the
        // window can be restored to.
        if (wParam != SIZE_RESTORED)
            break;
        GetWindowRect(dlg, &roller.currentRect);
        if (roller.layout) {
            if (roller.display)
                InvalidateRect(displayControl(), nullptr, TRUE);
            // The dice were centred for the old size; the next paint places them afresh.
            if (roller.tray)
                roller.tray->setLaidOut(false);
            roller.layout->handleMessage(dlg, msg, wParam, lParam);
        }
        return TRUE;
    case WM_GETMINMAXINFO:
        if (!roller.layout)
            break;
        roller.layout->handleMessage(dlg, msg, wParam, lParam);
        return TRUE;
    case WM_ACTIVATE:
        // Recorded on activation and left alone on deactivation; destroyed and closeDieRoller take
        // it back if it still names this window.
        if (LOWORD(wParam) != WA_INACTIVE)
            appState.currentModelessDialog = dlg;
        break;
    case WM_DESTROY: destroyed(dlg); break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

bool registerDieRollerClass()
{
    WNDCLASSA wc = {};
    // Starts from the system's dialog class, so its window procedure and extra window bytes carry
    // over; a dialog needs both. Only the instance, icon, cursor and name are replaced.
    if (!GetClassInfoA(nullptr, WC_DIALOG, &wc))
        return false;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_DIE_ROLLER));
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A class registered earlier counts as success, so a second call does no harm.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void showDieRoller()
{
    HWND window = createWindow();
    if (!window)
        return;
    ShowWindow(window, SW_SHOWNORMAL);
    SetActiveWindow(window);
}

// Rolls for a script, making the window if needed. The result keeps its earlier value when the
// window can't be made or the roll fails.
void rollWithDieRoller(const char* spec, std::string& result)
{
    HWND window = createWindow();
    if (!window)
        return;
    // Shown on top whatever the option says, but without activation, so the window the user is
    // working in keeps the focus.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // SendMessage returns after the roll is done, so the pointers to the caller's string and text
    // remain valid while they are used and the result is ready on return.
    SendMessageA(window, kMsgScriptedRoll, (WPARAM)&result, (LPARAM)spec);
}

void closeDieRoller()
{
    if (!roller.window)
        return;
    if (appState.currentModelessDialog == roller.window)
        appState.currentModelessDialog = nullptr;
    // Sends WM_DESTROY before it returns, so destroyed has saved the place and cleared the state
    // by then. With no window the function has already returned.
    DestroyWindow(roller.window);
}

HWND dieRollerWindow() { return roller.window; }

// Picks by kind before number: a tray of nothing but cards, or of coins, has its own sound however
// many there are. Otherwise the count decides, so 5 dice give "severaldice.wav" and 7 give
// "manyDice.wav".
const char* diceSoundName(const DiceTray* tray)
{
    // Without a tray, as when the display is hidden, the number of dice is unknown and one fixed
    // sound is used.
    if (!tray)
        return "3dice.wav";
    int sides = 0, offset = 0, kind = 0;
    bool alike = tray->uniformDice(sides, offset, kind);
    if (alike && kind == dieCard)
        return "cards.wav";
    if (alike && sides == 2 && offset == -1)
        return "coin.wav";
    size_t count = tray->size();
    if (count <= 1)
        return "1die.wav";
    if (count == 2)
        return "2dice.wav";
    if (count == 3)
        return "3dice.wav";
    if (count <= 6)
        return "severaldice.wav";
    return "manyDice.wav";
}
