// The program's one store of user settings, addressed by a section and a name.
//
// The store lives in the registry of the current user (HKCU "Software\Brightmoor
// Software\Runewright", each setting the subkey "section\name" whose default REG_SZ
// value holds the text) or, when "Runewright.ini" stands in the program directory, in
// that ini file (or in the file its [Redirect] "Profile" entry names). The form is
// chosen once by initSettingsStore and holds for the run. Values are always text;
// numbers are stored as "%ld" text.
//
// Every use opens the key, reads or writes, and closes it again:
//
//     HKEY key = openSettingsKey();
//     long undo = readSetting(key, setting::maxUndo);
//     closeSettingsKey(key);
//
// Every setting the program keeps is listed in the catalogue at the end of this header.
#pragma once
#include <windows.h>

#include <string>

// The main section, the text of string resource 48 ("wright"); filled by
// initSettingsStore before anything reads a setting.
extern char mainSettingsSection[10];

// Chooses the form from the program directory (searchpath.h): the ini form when
// "Runewright.ini" is found there, else the registry form. Loads the main section.
void initSettingsStore();
// Frees the settings file path at exit; the registry form holds afterwards.
void releaseSettingsStore();
// The settings file in the ini form; null in the registry form.
const char* getSettingsFilePath();

// The registry key used by the registry form, below HKEY_CURRENT_USER. Tests point it
// at a key of their own; null restores "Software\Brightmoor Software\Runewright".
void setSettingsRegistryPath(const char* subkey);
const char* getSettingsRegistryPath();

// The settings key of the current user, created when missing (also in the ini form,
// where it is not used); null when it can be neither opened nor created.
HKEY openSettingsKey();
void closeSettingsKey(HKEY key);

// Places the stored text, or the default when there is none, in the buffer (always
// terminated) and returns its length. The ini form cuts a longer stored text to
// size - 1; the registry form gives the default for a text that does not fit.
int readSettingString(HKEY key, const char* section, const char* name, const char* defaultText, char* buffer, int size);
// Many settings of one section read in turn, as readSettingString reads them: the
// section is looked up once, and one that holds nothing answers every read with its
// default without asking the store. The settings key stays the caller's and must stay
// open, and nothing may be written while the reader is in use.
class SettingsSectionReader {
public:
    SettingsSectionReader(HKEY settingsKey, const char* section);
    ~SettingsSectionReader();
    SettingsSectionReader(const SettingsSectionReader&) = delete;
    SettingsSectionReader& operator=(const SettingsSectionReader&) = delete;
    int read(const char* name, const char* defaultText, char* buffer, int size) const;

private:
    HKEY settingsKey_;
    HKEY sectionKey_ = nullptr;
    bool empty_ = false;   // the section is not in the store
    std::string section_;
};
// The whole stored text however long it is (the size is asked for first), or the
// default when there is none.
std::string readWholeSetting(HKEY key, const char* section, const char* name, const char* defaultText);
// The stored number, or the default when the setting is missing or empty. A text that
// does not begin with a number (after blanks and a sign) gives 0.
long readSettingInt(HKEY key, const char* section, const char* name, long defaultValue);
// Non-zero on success, 0 on failure. A failed registry write shows the platform box
// "Error writing [%s]%s to registry"; a failed ini write is silent. A null text
// stores the empty text in the registry form and removes the entry in the ini form.
int writeSettingString(HKEY key, const char* section, const char* name, const char* text);
int writeSettingInt(HKEY key, const char* section, const char* name, long value);
// 1 when the setting was removed, 0 otherwise (nothing is reported).
int deleteSetting(HKEY key, const char* section, const char* name);

// readSettingInt without a key of the caller's, for a setting read often (on every data
// sheet read): in the registry form the number is kept and read again only after
// something under the settings key changed (the platform's change notification, so
// changes by other programs count too). The ini form reads every time.
long readWatchedSettingInt(const char* section, const char* name, long defaultValue);

// Sets sourceDirectory (services/paths.h) to the program directory, then to the stored
// setting "Source Directory".
void loadSourceDirectory();

// The settings store's registry write error is the one place that uses the platform's
// own message box. Tests set this hook to see it instead.
using SettingsMessageBoxHook = int (*)(HWND owner, const char* text, const char* title, UINT flags);
extern SettingsMessageBoxHook settingsMessageBoxHook;

// ---------------------------------------------------------------------------------
// The catalogue: every setting the program reads or writes, with its section, name,
// default and the size of the reader's buffer. A section or name with "%s" or "%d" is
// a format that the caller fills (named "...Format"). A text default of null means the
// reader computes it (noted beside it).

struct IntSetting {
    const char* section;
    const char* name;
    long defaultValue;
};

struct TextSetting {
    const char* section;
    const char* name;
    const char* defaultText;
    int size;   // characters of the reader's buffer, with the terminator
};

long readSetting(HKEY key, const IntSetting& s);
int writeSetting(HKEY key, const IntSetting& s, long value);
// The buffer holds s.size characters; a null default reads as the empty text.
int readSetting(HKEY key, const TextSetting& s, char* buffer);
int writeSetting(HKEY key, const TextSetting& s, const char* text);

namespace setting {

// Sections.
inline constexpr const char* preferences = "Preferences";
inline constexpr const char* recentFiles = "Recent Files";
inline constexpr const char* dataSheets = "Data Sheets";
inline constexpr const char* gameSystems = "GameSystems";
inline constexpr const char* debug = "Debug";
inline constexpr const char* debugBreakpoints = "Debug\\Breakpoints";   // one entry per script file
inline constexpr const char* dieRoller = "Die Roller";
inline constexpr const char* pictureLibrary = "Picture Library";
inline constexpr const char* textEditFont = "TextEditFont";
inline constexpr const char* textFileFormat = "TextFileFormat";
inline constexpr const char* printingFormsFormat = "Printing\\Forms\\%s";   // printer form
inline constexpr const char* tips = "Tips";
inline constexpr const char* shortcuts = "Shortcuts";
inline constexpr const char* shortcutsMainStatus = "Shortcuts\\MainStatus";
inline constexpr const char* shortcutsStatusFormat = "Shortcuts\\Status\\%s";   // game system
inline constexpr const char* nestedSectionFormat = "%s\\%s";                    // section below a section
inline constexpr const char* sortFormat = "Sort\\%s";                           // list name
inline constexpr const char* sort = "Sort";
inline constexpr const char* altFormat = "AltFormat";
inline constexpr const char* rulesets = "Rulesets";
inline constexpr const char* rulesFormat = "Rules\\%s";
inline constexpr const char* rulesSubFormat = "Rules\\%s\\%s";
inline constexpr const char* configParamsFormat = "ConfigParams\\%s";            // game system
inline constexpr const char* configParamsSheetFormat = "ConfigParams\\%s\\%s";   // game system, sheet

// Main section ("wright").
inline constexpr TextSetting sourceDirectory{mainSettingsSection, "Source Directory", nullptr,
                                             260};   // default: program directory
inline constexpr TextSetting screenPos{mainSettingsSection, "screenPos", "",
                                       64};   // "%d %d %d %d" left top width height
inline constexpr TextSetting selectItemDlgRect{mainSettingsSection, "selectItemDlgRect", "", 64};   // "%d %d %d %d"
inline constexpr const char* rectFormat = "%d %d %d %d";
inline constexpr IntSetting maximized{mainSettingsSection, "maximized", 0};
inline constexpr IntSetting overlappingWindows{mainSettingsSection, "OverlappingWindows", 0};
inline constexpr IntSetting showRuler{mainSettingsSection, "ShowRuler", 1};
inline constexpr IntSetting snapToGrid{mainSettingsSection, "SnapToGrid", 0};
inline constexpr IntSetting measure{mainSettingsSection, "Measure", -1};
inline constexpr TextSetting textZoom{mainSettingsSection, "TextZoom", "100", 64};
inline constexpr IntSetting scaleToFit{mainSettingsSection, "ScaleToFit", 0};
inline constexpr TextSetting gameSystem{mainSettingsSection, "gameSystem", "", 24};
inline constexpr TextSetting curDir{mainSettingsSection, "curDir", "", 260};
inline constexpr IntSetting maxUndo{mainSettingsSection, "MaxUndo", 50};
inline constexpr IntSetting binary{mainSettingsSection, "binary", 1};
inline constexpr IntSetting editAddedOptions{mainSettingsSection, "editAddedOptions", 1};
inline constexpr IntSetting printAssociatedFiles{mainSettingsSection, "PrintAssociatedFiles", 1};
inline constexpr IntSetting applyRules{mainSettingsSection, "ApplyRules", 0};
inline constexpr IntSetting copyrightDelay{mainSettingsSection, "CopyrightDelay", 0};
inline constexpr IntSetting useCompareExp{mainSettingsSection, "UseCompareExp", -1};
inline constexpr TextSetting defTemplate{mainSettingsSection, "defTemplate", "", 260};
inline constexpr TextSetting newFileGameSystem{mainSettingsSection, "NewFileGameSystem", "", 24};
inline constexpr IntSetting multiFilterType{mainSettingsSection, "MultiFilterType", 200};
inline constexpr IntSetting multiFilterPreview{mainSettingsSection, "MultiFilterPreview", 0};
inline constexpr IntSetting multiFilterSamePage{mainSettingsSection, "MultiFilterSamePage", 0};
// Default: the value of "PrintAssociatedFiles".
inline constexpr const char* includeAssociatedFiles = "IncludeAssociatedFiles";
inline constexpr TextSetting multiFilterExtension{mainSettingsSection, "MultiFilterExtension", "", 260};
inline constexpr TextSetting multiFilterGameSystem{mainSettingsSection, "MultiFilterGameSystem", "", 24};
inline constexpr TextSetting multiFilterFilterName{mainSettingsSection, "MultiFilterFilterName", "", 256};
inline constexpr TextSetting nameFile{mainSettingsSection, "NameFile", "", 260};
inline constexpr TextSetting nameFileNumbered{mainSettingsSection, "NameFile%d", "", 260};   // from 1 up
inline constexpr IntSetting numberRandomNames{mainSettingsSection, "NumberRandomNames", 100};
inline constexpr IntSetting editCellsAsText{mainSettingsSection, "EditCellsAsText", 0};
inline constexpr IntSetting ignoreInitial{mainSettingsSection, "IgnoreInitial", 1};
inline constexpr TextSetting ignoreInitialWords{mainSettingsSection, "IgnoreInitial\\Words", "the;a;an", 512};
inline constexpr IntSetting conversionWait{mainSettingsSection, "ConversionWait", 60};

// "Preferences".
inline constexpr IntSetting showButtonBar{preferences, "showButtonBar", 1};
inline constexpr IntSetting showStatusBar{preferences, "showStatusBar", 1};
// Also written as "ShowTipWindow": names are case-insensitive in both forms.
inline constexpr IntSetting showTipWindow{preferences, "showTipWindow", 1};
inline constexpr IntSetting showRules{preferences, "ShowRules", 1};
inline constexpr IntSetting confirmMultipleDeletions{preferences, "ConfirmMultipleDeletions", 1};
inline constexpr IntSetting shortFileNames{preferences, "Short File Names", 0};
inline constexpr IntSetting showNamesOnly{preferences, "ShowNamesOnly", 0};
inline constexpr IntSetting checkReq{preferences, "CheckReq", 1};
inline constexpr IntSetting disallowIfNotSatisfied{preferences, "DisallowIfNotSatisfied", 0};
inline constexpr IntSetting noBadValueDlg{preferences, "NoBadValueDlg", 0};
inline constexpr IntSetting makeBackups{preferences, "MakeBackups", 1};
inline constexpr IntSetting showHourGlass{preferences, "ShowHourGlass", 1};
inline constexpr IntSetting askForFilters{preferences, "AskForFilters", 1};
inline constexpr IntSetting useFractions{preferences, "UseFractions", 1};
inline constexpr IntSetting setDlgBGColor{preferences, "setDlgBGColor", 0};
inline constexpr IntSetting dlgBGColor{preferences, "DlgBGColor", -1};
inline constexpr TextSetting editor{preferences, "Editor", "", 260};

// "Recent Files": "File%d" for 0 to 7.
inline constexpr TextSetting recentFile{recentFiles, "File%d", "", 260};
inline constexpr int recentFileCount = 8;
// "Data Sheets": "datasheet%d" from 0 up to the first empty one.
inline constexpr TextSetting dataSheet{dataSheets, "datasheet%d", "", 260};
// "GameSystems": "system%d" from 0 up to the first empty one.
inline constexpr TextSetting gameSystemName{gameSystems, "system%d", "", 24};

// "Debug".
inline constexpr TextSetting debugWindowPosition{debug, "WindowPosition", "0 0 0 0", 64};
inline constexpr TextSetting subBreakpoints{debug, "SubBreakpoints", "", 2000};
inline constexpr TextSetting scriptBreakpoints{debug, "ScriptBreakpoints", "", 2000};
// "Debug\Breakpoints": one entry per script file, named by the file; deleted when empty.
inline constexpr int breakpointListSize = 5000;

// "Die Roller".
inline constexpr TextSetting dieRollButton{dieRoller, "dierollbutton%d", "", 128};   // 1 to 10
inline constexpr TextSetting dieRoll{dieRoller, "dieroll%d", "", 128};               // 1 to 10
inline constexpr IntSetting showBody{dieRoller, "Show BODY", 0};
inline constexpr IntSetting showRolls{dieRoller, "Show Rolls", 1};
inline constexpr IntSetting drawD6Pips{dieRoller, "Draw D6 Pips", 1};
inline constexpr IntSetting useDieBitmaps{dieRoller, "Use Die Bitmaps", 1};
inline constexpr IntSetting drawDice{dieRoller, "Draw Dice", 1};
inline constexpr IntSetting dieFontSize{dieRoller, "Die Font Size", 16};
inline constexpr IntSetting alwaysOnTop{dieRoller, "Always On Top", 0};
inline constexpr IntSetting playSoundEffects{dieRoller, "Play Sound Effects", 1};
inline constexpr TextSetting dieRollerScreenPosition{dieRoller, "Screen Position", "-1 -1 -1 -1", 64};

// "Picture Library".
inline constexpr TextSetting pictureDirectory{pictureLibrary, "Directory", nullptr,
                                              260};   // default: source directory joined with "Pictures"
inline constexpr TextSetting pictureLocation{pictureLibrary, "Location", "", 64};

// "TextEditFont".
inline constexpr TextSetting faceName{textEditFont, "FaceName", "Courier New", 32};
inline constexpr IntSetting charStyle{textEditFont, "CharStyle", 0};
inline constexpr IntSetting charset{textEditFont, "Charset", 0};
inline constexpr IntSetting pointSize{textEditFont, "PointSize", 200};
inline constexpr IntSetting pitchAndFamily{textEditFont, "PitchAndFamily", 49};

// "TextFileFormat".
inline constexpr IntSetting textLeftMargin{textFileFormat, "LeftMargin", 1080};
inline constexpr IntSetting textRightMargin{textFileFormat, "RightMargin", 1080};
inline constexpr IntSetting textTopMargin{textFileFormat, "TopMargin", 1080};
inline constexpr IntSetting textBottomMargin{textFileFormat, "BottomMargin", 1440};
inline constexpr IntSetting showFooters{textFileFormat, "ShowFooters", 1};

// "Printing\Forms\%s" (the printer form's name).
inline constexpr IntSetting formLeftMargin{printingFormsFormat, "LeftMargin", 0};
inline constexpr IntSetting formRightMargin{printingFormsFormat, "RightMargin", 0};
inline constexpr IntSetting formTopMargin{printingFormsFormat, "TopMargin", 0};
inline constexpr IntSetting formBottomMargin{printingFormsFormat, "BottomMargin", 0};
inline constexpr const char* formLandscape = "Landscape";   // default: the current orientation

// "Tips" and "Shortcuts".
inline constexpr TextSetting tipsLocation{tips, "Location", "-20 -20", 64};
inline constexpr IntSetting shortcutsShow{shortcuts, "Show", 1};
inline constexpr IntSetting shortcutsWidth{shortcuts, "Width", 200};
// In "Shortcuts\MainStatus", "Shortcuts\Status\%s" and their nested sections: one
// entry per group, named by the group, 1 when the group is open.

// "Sort\%s" (the list's name) and "Sort".
inline constexpr IntSetting sortReverseOrder{sortFormat, "ReverseOrder", 0};
inline constexpr IntSetting sortType{sortFormat, "Type", 101};
inline constexpr IntSetting sortRecursive{sortFormat, "Recursive", 0};
inline constexpr IntSetting sortSublistPosition{sortFormat, "SublistPosition", 0};
inline constexpr TextSetting sortOptionName{sortFormat, "OptionName", "", 256};
inline constexpr TextSetting sortLastOptionName{sort, "OptionName", "", 256};

// "AltFormat": one entry per list named "%s\%s" (game system, list name).
inline constexpr TextSetting altFormatChoice{altFormat, "%s\\%s", "", 64};
// "Rulesets": one entry per game system: the ';'-separated active rule sets.
inline constexpr TextSetting activeRulesets{rulesets, "%s", "", 2000};
// "Rules\%s" and "Rules\%s\%s" (with "\~" and a sheet's name inserted after the
// second component for per-sheet values): one entry per rule, 1 when it is on;
// the default is the rule's own.
inline constexpr const char* rulesSheetMarker = "\\~";
// "ConfigParams\%s" and "ConfigParams\%s\%s": one entry per game-system preference.
inline constexpr int configParamSize = 512;
inline constexpr int configParamLongSize = 1024;

}   // namespace setting
