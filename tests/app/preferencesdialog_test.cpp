/*
 * Drives the preferences dialog with scripted input and checks what it does to the live
 * preferences, the stored settings, the ignored-word collator and the dialog background brush. A
 * test first prepares globals and stored values, then queues its steps on a DialogSeam, and only
 * then calls editPreferences, which plays the steps and returns the closing button. Hooks take the
 * place of the colour, folder, file and help calls and leave what they were given in file-level
 * variables for the test to read afterwards. Because that state is shared, the fixture resets or
 * saves it before each test and puts it back after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/collator.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/folderchooser.h"
#include "windows/frame/preferencesdialog.h"

namespace {

// Differs from the starting colours the tests use, so a result equal to it can only have come from
// the colour dialog's answer.
constexpr COLORREF kChosenColor = RGB(10, 20, 30);

// What the stand-in colour dialog saw and answers.
struct ColorScript {
    int calls = 0;
    COLORREF start = 0;
    DWORD flags = 0;
    // A copy of the 16 entries, because the array behind lpCustColors belongs to the caller and
    // may be gone when the test looks.
    COLORREF custom[16] = {};
    // With FALSE the fake acts like a cancelled dialog and leaves rgbResult as it was.
    BOOL answer = TRUE;
};
ColorScript colorScript;

// Records the request before answering it. rgbResult carries the initial colour in and the chosen
// one out, so it has to be read before it is overwritten.
BOOL fakeColorDialog(CHOOSECOLORA* choice)
{
    colorScript.calls++;
    colorScript.start = choice->rgbResult;
    colorScript.flags = choice->Flags;
    memcpy(colorScript.custom, choice->lpCustColors, sizeof colorScript.custom);
    if (colorScript.answer)
        choice->rgbResult = kChosenColor;
    return colorScript.answer;
}

// Counts for the frame and the sheet together, since both windows use this procedure. An expected
// 1 therefore means that just one of the two was told, and only once.
int repaintRequests = 0;
LRESULT CALLBACK countingChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kMsgDialogBackgroundChanged)
        repaintRequests++;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Saves the globals the dialog works on, gives each test a frame with an MDI client and one sheet,
// and restores everything afterwards. The sandbox is a member, so it lives through SetUp, the test
// body and TearDown.
class PreferencesDialog : public testing::Test {
protected:
    void SetUp() override
    {
        savedPrefs = appPreferences;
        savedBrush = appState.dialogBrush;
        savedFrame = appState.frameWindow;
        savedHelpHook = winHelpHook;
        savedColorHook = colorDialogHook;
        // The old handle is not deleted, as savedBrush still holds it. From here on, a brush found
        // in appState was put there by the test or by the dialog.
        appState.dialogBrush = nullptr;
        colorScript = ColorScript();
        colorDialogHook = fakeColorDialog;
        repaintRequests = 0;
        savedIgnoring = ignoreInitialCollator().enabled();
        // Rebuilds the semicolon-separated list that setWords takes. Each entry loses its last
        // character and gains a semicolon, so "the" plus one closing character becomes "the;".
        for (const std::string& word : ignoreInitialCollator().words())
            savedWords += word.substr(0, word.size() - 1) + ";";

        // When several tests run in one process, the class already exists from the second one on
        // and registration fails. The result is ignored because the first registration still
        // serves.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = countingChildProc;
        wc.hInstance = appInstance();
        wc.lpszClassName = "PrefsTestWindow";
        RegisterClassA(&wc);
        frame = CreateWindowA("PrefsTestWindow", "Frame", WS_OVERLAPPEDWINDOW, 100, 80, 640, 480, nullptr, nullptr,
                              appInstance(), nullptr);
        // An MDICLIENT window needs a pointer to this structure as its creation parameter; the
        // zeroes mean no window menu.
        CLIENTCREATESTRUCT ccs = {};
        HWND client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD, 0, 0, 600, 400, frame, nullptr, appInstance(),
                                    &ccs);
        // Made directly as a child of the client, not through WM_MDICREATE, which is enough for a
        // window that only has to receive messages.
        CreateWindowA("PrefsTestWindow", "Sheet", WS_CHILD, 0, 0, 50, 50, client, nullptr, appInstance(), nullptr);
        appState.frameWindow = frame;
        appState.mdiClient = client;
        // The sandbox's folder is the source directory, so OK is accepted unless a test
        // says otherwise.
        sandbox.reinit();
        // Ignoring starts switched on with a known list, whatever the collator held before; that
        // earlier state was saved above and must be read before this call.
        ignoreInitialCollator().setWords(1, "the;a;an");
    }
    void TearDown() override
    {
        // Must come before the saved handle is put back, or the test's brush would leak and the
        // saved one would be deleted in its place.
        if (appState.dialogBrush)
            DeleteObject(appState.dialogBrush);
        appPreferences = savedPrefs;
        appState.dialogBrush = savedBrush;
        appState.frameWindow = savedFrame;
        appState.mdiClient = nullptr;
        winHelpHook = savedHelpHook;
        colorDialogHook = savedColorHook;
        folderBrowserHook = nullptr;
        fileDialogHook = nullptr;
        // Takes the client and the sheet with it, as they are descendants of the frame.
        DestroyWindow(frame);
        ignoreInitialCollator().setWords(savedIgnoring, savedWords.c_str());
    }

    // Returns -999 for a setting that was never written, so a test can tell "not stored" from a
    // stored 0. Pick another default if a setting can hold -999.
    long storedInt(const IntSetting& s, long missing = -999)
    {
        HKEY key = openSettingsKey();
        long value = readSettingInt(key, s.section, s.name, missing);
        closeSettingsKey(key);
        return value;
    }
    std::string storedText(const TextSetting& s)
    {
        char text[600] = "";
        HKEY key = openSettingsKey();
        readSettingString(key, s.section, s.name, "<none>", text, sizeof text);
        closeSettingsKey(key);
        return text;
    }
    // Call it before editPreferences when the dialog is meant to show the value. The type of the
    // setting picks the overload: the delay is stored as a number, the zoom as text.
    void store(const IntSetting& s, long value)
    {
        HKEY key = openSettingsKey();
        writeSettingInt(key, s.section, s.name, value);
        closeSettingsKey(key);
    }
    void store(const TextSetting& s, const char* text)
    {
        HKEY key = openSettingsKey();
        writeSettingString(key, s.section, s.name, text);
        closeSettingsKey(key);
    }

    SettingsSandbox sandbox;
    AppPreferences savedPrefs;
    HBRUSH savedBrush = nullptr;
    HWND savedFrame = nullptr;
    HWND frame = nullptr;
    WinHelpHook savedHelpHook = nullptr;
    ColorDialogHook savedColorHook = nullptr;
    int savedIgnoring = 0;
    std::string savedWords;
};

// Sets values that differ from one another, checks that the controls show them, then edits some
// controls and cancels.
TEST_F(PreferencesDialog, ShowsThePreferencesAndCancelChangesNothing)
{
    appPreferences.showNamesOnly = 1;
    appPreferences.checkReq = 0;
    appPreferences.showStatusBar = 0;
    appPreferences.binary = 1;
    appPreferences.measure = 1;
    appPreferences.setDlgBGColor = 0;
    store(setting::editor, "C:\\bin\\edit.exe");
    // Stored in thousandths of what the dialog shows: 2500 appears as 2.5.
    store(setting::copyrightDelay, 2500);
    store(setting::textZoom, "150");
    store(setting::ignoreInitialWords, "the;a");
    ignoreInitialCollator().setWords(0, "the;a");
    AppPreferences before = appPreferences;

    DialogSeam seam;
    seam.expect("PreferencesDlg")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_PREFS_SHOW_NAMES_ONLY));
            EXPECT_FALSE(isChecked(dlg, IDC_PREFS_SHOW_CATEGORIES));
            EXPECT_FALSE(isChecked(dlg, IDC_PREFS_CHECK_REQ));
            EXPECT_FALSE(isChecked(dlg, IDC_PREFS_STATUS_BAR));
            EXPECT_TRUE(isChecked(dlg, IDC_PREFS_BINARY));
            EXPECT_TRUE(isChecked(dlg, IDC_PREFS_MAKE_BACKUPS));
            EXPECT_EQ(controlText(dlg, IDC_PREFS_MEASURE), "English");
            EXPECT_FALSE(isEnabled(dlg, IDC_PREFS_SET_COLOR));
            EXPECT_EQ(controlText(dlg, IDC_PREFS_EDITOR), "C:\\bin\\edit.exe");
            EXPECT_EQ(controlText(dlg, IDC_PREFS_DELAY), "2.5");
            EXPECT_EQ(controlText(dlg, IDC_PREFS_ZOOM), "150");
            EXPECT_EQ(controlText(dlg, IDC_PREFS_SOURCE), sourceDirectory);
            EXPECT_FALSE(isChecked(dlg, IDC_PREFS_IGNORE_ARTICLES));
            EXPECT_EQ(controlText(dlg, IDC_PREFS_ARTICLES), "the;a");
            // The words are shown even while ignoring is off, but can be edited only once the box
            // is checked, as the next step proves.
            EXPECT_FALSE(isEnabled(dlg, IDC_PREFS_ARTICLES));
        })
        .check(IDC_PREFS_IGNORE_ARTICLES)
        .inspect([](HWND dlg) { EXPECT_TRUE(isEnabled(dlg, IDC_PREFS_ARTICLES)); })
        .check(IDC_PREFS_STATUS_BAR)
        .setText(IDC_PREFS_EDITOR, "other.exe")
        .press(IDCANCEL);
    EXPECT_EQ(editPreferences(frame), IDCANCEL);

    EXPECT_EQ(appPreferences.showStatusBar, before.showStatusBar);
    EXPECT_EQ(appPreferences.checkReq, before.checkReq);
    EXPECT_EQ(storedText(setting::editor), "C:\\bin\\edit.exe");
    // This setting was never stored here, so -999 shows that Cancel wrote nothing. The editor was
    // stored beforehand and so must still have its old text.
    EXPECT_EQ(storedInt(setting::showStatusBar), -999);
    EXPECT_EQ(ignoreInitialCollator().enabled(), 0);
}

TEST_F(PreferencesDialog, OkAppliesAndStoresEveryValue)
{
    // A real folder, because OK is refused when the source directory does not exist.
    TempFolder source;
    DialogSeam seam;
    seam.expect("PreferencesDlg")
        .check(IDC_PREFS_SHOW_NAMES_ONLY)
        .check(IDC_PREFS_SHOW_CATEGORIES, false)
        .check(IDC_PREFS_CHECK_REQ, false)
        .check(IDC_PREFS_DISALLOW)
        .check(IDC_PREFS_NO_BAD_VALUE)
        .check(IDC_PREFS_MAKE_BACKUPS, false)
        .check(IDC_PREFS_BUTTON_BAR, false)
        .check(IDC_PREFS_STATUS_BAR, false)
        .check(IDC_PREFS_ASK_FILTERS, false)
        .check(IDC_PREFS_HOURGLASS, false)
        .check(IDC_PREFS_BINARY, false)
        .check(IDC_PREFS_EDIT_OPTIONS, false)
        .check(IDC_PREFS_FRACTIONS, false)
        .check(IDC_PREFS_RULE_LINES, false)
        .check(IDC_PREFS_CONFIRM_DELETIONS, false)
        .selectCombo(IDC_PREFS_MEASURE, "English")
        .setText(IDC_PREFS_DELAY, "1.5")
        .setText(IDC_PREFS_EDITOR, "C:\\tools\\notepad.exe")
        .setText(IDC_PREFS_SOURCE, source.path().c_str())
        .setText(IDC_PREFS_ARTICLES, "der;die")
        .press(IDOK);
    EXPECT_EQ(editPreferences(frame), IDOK);

    EXPECT_EQ(appPreferences.showNamesOnly, 1);
    EXPECT_EQ(appPreferences.checkReq, 0);
    EXPECT_EQ(appPreferences.disallowIfNotSatisfied, 1);
    EXPECT_EQ(appPreferences.noBadValueDlg, 1);
    EXPECT_EQ(appPreferences.makeBackups, 0);
    EXPECT_EQ(appPreferences.showButtonBar, 0);
    EXPECT_EQ(appPreferences.showStatusBar, 0);
    EXPECT_EQ(appPreferences.askForFilters, 0);
    EXPECT_EQ(appPreferences.showHourGlass, 0);
    EXPECT_EQ(appPreferences.binary, 0);
    EXPECT_EQ(appPreferences.editAddedOptions, 0);
    EXPECT_EQ(appPreferences.useFractions, 0);
    EXPECT_EQ(appPreferences.showRules, 0);
    EXPECT_EQ(appPreferences.confirmMultipleDeletions, 0);
    EXPECT_EQ(appPreferences.measure, 1);
    EXPECT_EQ(sourceDirectory, source.path());

    // The settings whose boxes were unchecked in the script; the name printed on failure tells
    // which one was not stored as 0.
    const IntSetting* zeroes[] = {&setting::binary,        &setting::editAddedOptions,        &setting::checkReq,
                                  &setting::makeBackups,   &setting::showButtonBar,           &setting::showStatusBar,
                                  &setting::askForFilters, &setting::showHourGlass,           &setting::useFractions,
                                  &setting::showRules,     &setting::confirmMultipleDeletions};
    for (const IntSetting* s : zeroes)
        EXPECT_EQ(storedInt(*s), 0) << s->name;
    EXPECT_EQ(storedInt(setting::showNamesOnly), 1);
    EXPECT_EQ(storedInt(setting::disallowIfNotSatisfied), 1);
    EXPECT_EQ(storedInt(setting::noBadValueDlg), 1);
    // The entry 1.5 times 1000.
    EXPECT_EQ(storedInt(setting::copyrightDelay), 1500);
    EXPECT_EQ(storedText(setting::editor), "C:\\tools\\notepad.exe");
    EXPECT_EQ(storedText(setting::sourceDirectory), source.path());
    EXPECT_EQ(storedText(setting::ignoreInitialWords), "der;die");
    // Equal only if "der" is skipped, so the new list has reached the live collator as well as the
    // stored settings.
    EXPECT_EQ(ignoreInitialCollator().compare("der Hund", "Hund"), 0);
    // Measure is written at exit, and the colour only when it changed.
    EXPECT_EQ(storedInt(setting::measure), -999);
    EXPECT_EQ(storedInt(setting::dlgBGColor), -999);
    EXPECT_EQ(appState.dialogBrush, nullptr);
}

// The delay is multiplied by 1000 and kept within 0 to 60000: 75 would be 75000 and becomes 60000,
// -3 becomes 0, and text that is no number counts as 0. The zoom is a percentage, so 150 gives the
// factor 1.5, and 100 switches zooming off. It is stored in its shortest form, "100.0" as "100".
TEST_F(PreferencesDialog, LoadingDelayAndTextZoomAreStoredAsThePartGives)
{
    struct Case {
        const char* delay;
        long storedDelay;
        const char* zoom;
        int zoomOn;
        double factor;
        const char* storedZoom;
    } cases[] = {
        {"75", 60000, "100.0", 0, 1.0, "100"},
        {"-3", 0, "150", 1, 1.5, "150"},
        {"2.55", 2550, "100", 0, 1.0, "100"},
        {"x", 0, "50", 1, 0.5, "50"},
    };
    // The cases share one fixture, so each starts from what the last one stored. Neighbouring rows
    // expect different values, which keeps a leftover from passing as a new result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        DialogSeam seam;
        seam.expect("PreferencesDlg").setText(IDC_PREFS_DELAY, c.delay).setText(IDC_PREFS_ZOOM, c.zoom).press(IDOK);
        EXPECT_EQ(editPreferences(frame), IDOK);
        EXPECT_EQ(storedInt(setting::copyrightDelay), c.storedDelay);
        EXPECT_EQ(storedText(setting::textZoom), c.storedZoom);
        EXPECT_EQ(appPreferences.textZoomOn, c.zoomOn);
        EXPECT_DOUBLE_EQ(appPreferences.textZoomFactor, c.factor);
    }
}

TEST_F(PreferencesDialog, BadEntriesKeepTheDialogOpenAndChangeNothing)
{
    // Must outlive the table below, which keeps a pointer into it.
    std::string missing = sandbox.folder().path() + "\\no such folder";
    struct Case {
        const char* source;   // null: the sandbox's folder
        const char* zoom;
        std::string message;
    } cases[] = {
        {missing.c_str(), "100", "The source directory " + missing + " does not exist."},
        {nullptr, "0", "The text zoom 0 is not a positive number."},
        {nullptr, "big", "The text zoom big is not a positive number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string sourceBefore = sourceDirectory;
        DialogSeam seam;
        // The first OK is refused and the dialog stays open, so the script needs a Cancel to end
        // it. The message box appears while that OK is being handled and is answered by the
        // expectation queued next.
        seam.expect("PreferencesDlg")
            .check(IDC_PREFS_STATUS_BAR, false)
            .setText(IDC_PREFS_SOURCE, c.source ? c.source : sourceDirectory.c_str())
            .setText(IDC_PREFS_ZOOM, c.zoom)
            .press(IDOK)
            .press(IDCANCEL);
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(editPreferences(frame), IDCANCEL);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].text, c.message);
        // The box was unchecked before OK, so a value still 1 shows that one bad entry stops the
        // valid changes too.
        EXPECT_EQ(appPreferences.showStatusBar, 1);
        EXPECT_EQ(sourceDirectory, sourceBefore);
        EXPECT_EQ(storedInt(setting::showStatusBar), -999);
        EXPECT_EQ(storedText(setting::textZoom), "<none>");
    }
}

// Checking the box is enough to open the colour dialog; the script never presses the colour
// button, yet one call is expected.
TEST_F(PreferencesDialog, UsingTheBackgroundColourOpensTheColourDialogAtOnce)
{
    appPreferences.dlgBGColor = RGB(1, 2, 3);
    DialogSeam seam;
    seam.expect("PreferencesDlg")
        .check(IDC_PREFS_USE_COLOR)
        .inspect([](HWND dlg) { EXPECT_TRUE(isEnabled(dlg, IDC_PREFS_SET_COLOR)); })
        .press(IDOK);
    EXPECT_EQ(editPreferences(frame), IDOK);

    EXPECT_EQ(colorScript.calls, 1);
    EXPECT_EQ(colorScript.start, RGB(1, 2, 3));
    EXPECT_TRUE(colorScript.flags & CC_RGBINIT);
    // The current colour is offered in the first custom slot and the other fifteen are white.
    EXPECT_EQ(colorScript.custom[0], RGB(1, 2, 3));
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(colorScript.custom[i], RGB(255, 255, 255));
    EXPECT_EQ(appPreferences.setDlgBGColor, 1);
    EXPECT_EQ(appPreferences.dlgBGColor, kChosenColor);
    // A COLORREF holds red in its lowest byte, so RGB(10, 20, 30) is stored as 10 + 20 * 256 + 30
    // * 65536 = 1971210.
    EXPECT_EQ(storedInt(setting::dlgBGColor), (long)kChosenColor);
    EXPECT_EQ(storedInt(setting::setDlgBGColor), 1);
    ASSERT_NE(appState.dialogBrush, nullptr);
    LOGBRUSH brush;
    GetObjectA(appState.dialogBrush, sizeof brush, &brush);
    EXPECT_EQ(brush.lbColor, kChosenColor);
    // One request only, since there was no earlier brush to remove.
    EXPECT_EQ(repaintRequests, 1);
}

TEST_F(PreferencesDialog, ColourUncheckedAgainStoresLightGreyAndRemakesTheBrush)
{
    // Ownership passes to appState: the dialog replaces this brush, and TearDown deletes whichever
    // one is there at the end.
    appState.dialogBrush = CreateSolidBrush(RGB(9, 9, 9));
    DialogSeam seam;
    // Checking the box picks kChosenColor through the fake, and unchecking it must drop that
    // choice again, so the grey is stored and not the picked colour.
    seam.expect("PreferencesDlg")
        .check(IDC_PREFS_USE_COLOR)
        .check(IDC_PREFS_USE_COLOR, false)
        .inspect([](HWND dlg) { EXPECT_FALSE(isEnabled(dlg, IDC_PREFS_SET_COLOR)); })
        .press(IDOK);
    EXPECT_EQ(editPreferences(frame), IDOK);

    EXPECT_EQ(storedInt(setting::dlgBGColor), 0xC0C0C0);
    EXPECT_EQ(storedInt(setting::setDlgBGColor), 0);
    LOGBRUSH brush;
    // GetObjectA returns the structure's size only for a valid handle, so this also proves that
    // appState does not hold a deleted brush.
    ASSERT_EQ(GetObjectA(appState.dialogBrush, sizeof brush, &brush), (int)sizeof brush);
    EXPECT_EQ(brush.lbColor, (COLORREF)0xC0C0C0);
    EXPECT_EQ(repaintRequests, 2);   // once as the old brush goes, once for the new one
}

TEST_F(PreferencesDialog, CancelAfterChoosingAColourLeavesTheBackgroundAlone)
{
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    appState.dialogBrush = brush;
    appPreferences.dlgBGColor = RGB(9, 9, 9);
    DialogSeam seam;
    // The colour dialog opens twice, once for the box and once for the button. Both answers stay
    // inside the dialog until OK, so Cancel discards them.
    seam.expect("PreferencesDlg").check(IDC_PREFS_USE_COLOR).press(IDC_PREFS_SET_COLOR).press(IDCANCEL);
    EXPECT_EQ(editPreferences(frame), IDCANCEL);

    EXPECT_EQ(colorScript.calls, 2);
    EXPECT_EQ(appPreferences.setDlgBGColor, 0);
    EXPECT_EQ(appPreferences.dlgBGColor, RGB(9, 9, 9));
    // Compares the handle itself: a new brush of the same colour would fail.
    EXPECT_EQ(appState.dialogBrush, brush);
    EXPECT_EQ(storedInt(setting::dlgBGColor), -999);
    EXPECT_EQ(repaintRequests, 0);
}

// The browse buttons' answers, with what the browsers were given.
std::string browsedTitle;
std::string chosenFolder;
// The caller receives a newly allocated item list. ILCreateFromPathA returns null for a path that
// does not exist, so chosenFolder has to name a real folder.
PIDLIST_ABSOLUTE fakeFolderBrowser(BROWSEINFOA* info)
{
    browsedTitle = info->lpszTitle;
    return ILCreateFromPathA(chosenFolder.c_str());
}
// A shallow copy: its pointers still lead to the caller's strings. The test reads the title and
// the default extension through it after the dialog has closed, so those strings must outlive the
// call.
OPENFILENAMEA seenOpen;
std::string seenFilter;
BOOL fakeFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    seenOpen = *ofn;
    // The filter contains null characters, so it is copied by length: 12 + 6 + 10 + 4 characters
    // for the four strings with their nulls, plus the final null, make 33.
    seenFilter.assign(ofn->lpstrFilter, 33);
    // Writes into the caller's buffer, as the real dialog does, and never more than nMaxFile
    // characters including the null.
    lstrcpynA(ofn->lpstrFile, "C:\\apps\\write.exe", ofn->nMaxFile);
    *error = 0;
    return TRUE;
}

TEST_F(PreferencesDialog, BrowseButtonsReplaceTheirTexts)
{
    TempFolder folder;
    chosenFolder = folder.path();
    folderBrowserHook = fakeFolderBrowser;
    fileDialogHook = fakeFileDialog;
    DialogSeam seam;
    seam.expect("PreferencesDlg")
        .press(IDC_PREFS_SOURCE_BROWSE)
        .press(IDC_PREFS_EDITOR_BROWSE)
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PREFS_SOURCE), chosenFolder);
            EXPECT_EQ(controlText(dlg, IDC_PREFS_EDITOR), "C:\\apps\\write.exe");
        })
        .press(IDCANCEL);
    editPreferences(frame);

    EXPECT_EQ(browsedTitle, "Select the Source Directory.");
    EXPECT_STREQ(seenOpen.lpstrTitle, "Select Editor");
    // The explicit length keeps the embedded nulls; without it the string would end after
    // "Application".
    EXPECT_EQ(seenFilter, std::string("Application\0*.exe\0All Files\0*.*\0", 33));
    EXPECT_STREQ(seenOpen.lpstrDefExt, "exe");
    EXPECT_EQ(seenOpen.nMaxFile, 260u);
    EXPECT_TRUE(seenOpen.Flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(seenOpen.Flags & OFN_HIDEREADONLY);
}

// Help shows the dialog's topic.
UINT helpCommand = 0;
ULONG_PTR helpData = 0;
// The window and the help file name are ignored; only the command and its data are checked.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    helpCommand = command;
    helpData = data;
    return TRUE;
}

TEST_F(PreferencesDialog, HelpShowsItsTopic)
{
    winHelpHook = recordHelp;
    DialogSeam seam;
    // Help leaves the dialog open, so the script still has to cancel it.
    seam.expect("PreferencesDlg").press(IDC_HELP_BUTTON).press(IDCANCEL);
    editPreferences(frame);
    // With HELP_CONTEXT the data is a topic number, which gives the next check its meaning.
    EXPECT_EQ(helpCommand, (UINT)HELP_CONTEXT);
    EXPECT_EQ(helpData, 112u);
}

}   // namespace
