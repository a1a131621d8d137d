/*
 * Loads the stored program settings into appState and appPreferences at start-up and writes some
 * of them back when the frame goes away. readSettings opens the settings key once and passes it to
 * the helpers, which replace unusable values by defaults. The order matters in two places: the
 * source directory is loaded before the help file is looked for, and the switches are read before
 * the dialog colour, which depends on one of them. readMeasureSetting and saveFrameSettings open
 * and close the key for themselves.
 */
#include "windows/frame/appsettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/numformat.h"
#include "services/paths.h"
#include "services/settings.h"

namespace {

constexpr COLORREF kLightGrey = 0xC0C0C0;
constexpr double kNoZoomPercent = 100.0;
constexpr int kMaxHelpPath = 259;
// How much of a stored window must stay reachable at the right and the bottom edge.
constexpr int kRightMargin = 40;
constexpr int kBottomMargin = 60;

// Pairs a stored setting with a pointer to the AppPreferences member it fills, so that one loop
// can load a whole table and a new switch needs just a row.
struct PreferenceSwitch {
    const IntSetting* stored;
    int AppPreferences::*value;
};

// The switches in the order start-up reads them, around the working directory.
const PreferenceSwitch kSwitchesBeforeCurDir[] = {
    {&setting::binary, &AppPreferences::binary},
    {&setting::editAddedOptions, &AppPreferences::editAddedOptions},
    {&setting::snapToGrid, &AppPreferences::snapToGrid},
    {&setting::showRuler, &AppPreferences::showRuler},
    {&setting::overlappingWindows, &AppPreferences::overlappingWindows},
    {&setting::printAssociatedFiles, &AppPreferences::printAssociatedFiles},
    {&setting::showButtonBar, &AppPreferences::showButtonBar},
    {&setting::showStatusBar, &AppPreferences::showStatusBar},
    {&setting::showTipWindow, &AppPreferences::showTipWindow},
    {&setting::showRules, &AppPreferences::showRules},
    {&setting::confirmMultipleDeletions, &AppPreferences::confirmMultipleDeletions},
    {&setting::applyRules, &AppPreferences::applyRules},
};
const PreferenceSwitch kSwitchesAfterCurDir[] = {
    {&setting::showNamesOnly, &AppPreferences::showNamesOnly},
    {&setting::checkReq, &AppPreferences::checkReq},
    {&setting::disallowIfNotSatisfied, &AppPreferences::disallowIfNotSatisfied},
    {&setting::noBadValueDlg, &AppPreferences::noBadValueDlg},
    {&setting::makeBackups, &AppPreferences::makeBackups},
    {&setting::showHourGlass, &AppPreferences::showHourGlass},
    {&setting::askForFilters, &AppPreferences::askForFilters},
    {&setting::useFractions, &AppPreferences::useFractions},
    {&setting::setDlgBGColor, &AppPreferences::setDlgBGColor},
};

void readSwitches(HKEY key, const PreferenceSwitch* first, const PreferenceSwitch* end)
{
    for (const PreferenceSwitch* s = first; s != end; s++)
        appPreferences.*(s->value) = static_cast<int>(readSetting(key, *s->stored));
}

// Reads up to four blank-separated numbers into the rectangle's fields in order and
// moves an origin that lies off the screen to 0. False when the text is empty.
bool readStoredRect(HKEY key, const TextSetting& stored, int* values)
{
    std::string text(stored.size, '\0');
    readSetting(key, stored, &text[0]);
    if (text[0] == '\0')
        return false;
    // sscanf stops at the first thing that is no number and leaves the remaining fields as the
    // caller set them: "10 20" gives x and y, and the frame's width and height stay CW_USEDEFAULT.
    sscanf(text.c_str(), "%d %d %d %d", &values[0], &values[1], &values[2], &values[3]);
    // With a full-screen client width of 1920 a left edge up to 1880 is kept, while 1881 or -1
    // becomes 0. The third and fourth numbers are not checked.
    if (values[0] < 0 || values[0] > GetSystemMetrics(SM_CXFULLSCREEN) - kRightMargin)
        values[0] = 0;
    if (values[1] < 0 || values[1] > GetSystemMetrics(SM_CYFULLSCREEN) - kBottomMargin)
        values[1] = 0;
    return true;
}

void readTextZoom(HKEY key)
{
    char text[setting::textZoom.size];
    readSetting(key, setting::textZoom, text);
    // strtod gives 0 for a text that does not start with a number, so such a text, an empty one
    // and a negative number end up as 100, which means no zoom. "150" turns the zoom on with the
    // factor 1.5.
    double percent = strtod(text, nullptr);
    if (percent <= 0)
        percent = kNoZoomPercent;
    appPreferences.textZoomOn = percent != kNoZoomPercent;
    appPreferences.textZoomFactor = appPreferences.textZoomOn ? percent / kNoZoomPercent : 1.0;
}

// Needs appPreferences.setDlgBGColor, so it has to run after readSwitches has gone through
// kSwitchesAfterCurDir.
void readDialogColor(HKEY key)
{
    long stored = readSetting(key, setting::dlgBGColor);
    // The default -1 (or any value that is no RGB colour) means none was ever chosen.
    bool usable = appPreferences.setDlgBGColor && stored >= 0 && stored <= 0xFFFFFF;
    appPreferences.dlgBGColor = usable ? static_cast<COLORREF>(stored) : kLightGrey;
}

void locateMainHelpFile()
{
    char name[MAX_PATH];
    if (LoadStringA(appInstance(), IDS_HELP_FILE, name, sizeof name) <= 0)
        return;
    std::string path;
    if (!findDataFile(name, path))
        path = name;
    if (path.size() > kMaxHelpPath)
        path.resize(kMaxHelpPath);
    appState.mainHelpFile = path;
}

void writeRect(HKEY key, const TextSetting& stored, int a, int b, int c, int d)
{
    char text[setting::screenPos.size];
    snprintf(text, sizeof text, setting::rectFormat, a, b, c, d);
    writeSetting(key, stored, text);
}

}   // namespace

void readSettings(int* x, int* y, int* width, int* height)
{
    readIntlSeparators();
    loadSourceDirectory();
    HKEY key = openSettingsKey();

    // Two sets of defaults: with no stored text the frame array goes out untouched, so the system
    // places the window; with a text that is too short, a missing y counts as 0 and missing sizes
    // as CW_USEDEFAULT.
    int frame[4] = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    int stored[4] = {0, 0, CW_USEDEFAULT, CW_USEDEFAULT};
    if (readStoredRect(key, setting::screenPos, stored))
        std::copy(stored, stored + 4, frame);
    *x = frame[0];
    *y = frame[1];
    *width = frame[2];
    *height = frame[3];

    // The current rectangle supplies the defaults. Its last two numbers are the right and bottom
    // edges, not a width and height as in screenPos.
    RECT& select = appState.selectItemRect;
    int rect[4] = {select.left, select.top, select.right, select.bottom};
    if (readStoredRect(key, setting::selectItemDlgRect, rect))
        select = RECT{rect[0], rect[1], rect[2], rect[3]};

    readTextZoom(key);
    appPreferences.scaleToFit = static_cast<int>(readSetting(key, setting::scaleToFit));

    char gameSystem[setting::gameSystem.size];
    readSetting(key, setting::gameSystem, gameSystem);
    appState.gameSystemName = gameSystem;
    registerGameSystemName(gameSystem);

    appPreferences.maxUndo = static_cast<int>(readSetting(key, setting::maxUndo));
    appState.startMaximized = static_cast<int>(readSetting(key, setting::maximized));
    readSwitches(key, std::begin(kSwitchesBeforeCurDir), std::end(kSwitchesBeforeCurDir));

    char curDir[setting::curDir.size];
    readSetting(key, setting::curDir, curDir);
    // An empty text leaves the working directory as it is, and so does a stored directory that no
    // longer exists, because SetCurrentDirectoryA then fails without changing anything.
    if (*curDir)
        SetCurrentDirectoryA(curDir);

    readSwitches(key, std::begin(kSwitchesAfterCurDir), std::end(kSwitchesAfterCurDir));
    readDialogColor(key);
    appPreferences.shortFileNames = static_cast<int>(readSetting(key, setting::shortFileNames));
    closeSettingsKey(key);

    locateMainHelpFile();
}

FramePosition readSettings()
{
    FramePosition frame;
    readSettings(&frame.x, &frame.y, &frame.width, &frame.height);
    return frame;
}

int readMeasureSetting()
{
    HKEY key = openSettingsKey();
    long measure = readSetting(key, setting::measure);
    closeSettingsKey(key);
    if (measure == -1)
        measure = static_cast<long>(GetProfileIntA("intl", "iMeasure", 1));
    appPreferences.measure = static_cast<int>(measure);
    return appPreferences.measure;
}

void saveFrameSettings(const RECT& frame, bool maximized)
{
    HKEY key = openSettingsKey();
    // A maximized frame keeps the earlier stored rectangle, since its present one covers the
    // screen and would come back as the normal size. Left and right edges of 100 and 900 are
    // written as left 100 and width 800.
    if (!maximized)
        writeRect(key, setting::screenPos, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    writeSetting(key, setting::overlappingWindows, appPreferences.overlappingWindows);
    const RECT& select = appState.selectItemRect;
    writeRect(key, setting::selectItemDlgRect, select.left, select.top, select.right, select.bottom);
    writeSetting(key, setting::maximized, maximized ? 1 : 0);
    writeSetting(key, setting::measure, appPreferences.measure);
    writeSetting(key, setting::snapToGrid, appPreferences.snapToGrid);
    writeSetting(key, setting::showRuler, appPreferences.showRuler);
    writeSetting(key, setting::gameSystem, appState.gameSystemName.c_str());
    writeSetting(key, setting::checkReq, appPreferences.checkReq);
    writeSetting(key, setting::showNamesOnly, appPreferences.showNamesOnly);
    char curDir[MAX_PATH];
    // GetCurrentDirectoryA returns 0 on failure and, when the buffer is too small, the size it
    // needs; a length below the buffer size is the sign that curDir was filled.
    DWORD length = GetCurrentDirectoryA(sizeof curDir, curDir);
    if (length > 0 && length < sizeof curDir)
        writeSetting(key, setting::curDir, curDir);
    closeSettingsKey(key);
}
