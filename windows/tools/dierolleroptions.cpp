/*
 * Loads and stores the die roller's options and runs the dialog that edits them. A table pairs
 * each check box with its flag in the record, and one loop over it fills the boxes while another
 * reads them back on OK. The font size travels as text and must pass the parser before anything in
 * the record changes. An accepted record goes straight to the settings, so the caller's copy and
 * the stored one change together.
 */
#include "windows/tools/dierolleroptions.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "resources/resource.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/windowutil.h"

namespace {

constexpr int kOptionsHelpContext = 231;

// The check boxes and the options they show.
struct OptionBox {
    int id;
    // A pointer to member, applied to a record as options_.*option, so that one loop can serve
    // every flag.
    bool DieRollerOptions::*option;
};
// A new flag needs a row here for the dialog, and also its own line in both the read and the write
// function.
constexpr OptionBox kBoxes[] = {
    {IDC_DIEOPT_SHOW_ROLLS, &DieRollerOptions::showRolls},   {IDC_DIEOPT_ALWAYS_ON_TOP, &DieRollerOptions::alwaysOnTop},
    {IDC_DIEOPT_SHOW_BODY, &DieRollerOptions::showBody},     {IDC_DIEOPT_DRAW_DICE, &DieRollerOptions::drawDice},
    {IDC_DIEOPT_DRAW_PIPS, &DieRollerOptions::drawPips},     {IDC_DIEOPT_PLAY_SOUNDS, &DieRollerOptions::playSounds},
    {IDC_DIEOPT_USE_BITMAPS, &DieRollerOptions::useBitmaps},
};

}   // namespace

DieRollerOptions readDieRollerOptions()
{
    DieRollerOptions o;
    HKEY key = openSettingsKey();
    o.showRolls = readSetting(key, setting::showRolls) != 0;
    o.showBody = readSetting(key, setting::showBody) != 0;
    o.drawDice = readSetting(key, setting::drawDice) != 0;
    o.drawPips = readSetting(key, setting::drawD6Pips) != 0;
    o.useBitmaps = readSetting(key, setting::useDieBitmaps) != 0;
    long size = readSetting(key, setting::dieFontSize);
    // Clamped before use because the stored number may be anything: 500 becomes 128 and 0 becomes
    // 8.
    o.fontSize = (int)std::clamp(size, (long)kMinDieFontSize, (long)kMaxDieFontSize);
    o.alwaysOnTop = readSetting(key, setting::alwaysOnTop) != 0;
    o.playSounds = readSetting(key, setting::playSoundEffects) != 0;
    closeSettingsKey(key);
    return o;
}

void writeDieRollerOptions(const DieRollerOptions& o)
{
    HKEY key = openSettingsKey();
    writeSetting(key, setting::showRolls, o.showRolls);
    writeSetting(key, setting::showBody, o.showBody);
    writeSetting(key, setting::drawDice, o.drawDice);
    writeSetting(key, setting::drawD6Pips, o.drawPips);
    writeSetting(key, setting::useDieBitmaps, o.useBitmaps);
    writeSetting(key, setting::dieFontSize, o.fontSize);
    writeSetting(key, setting::alwaysOnTop, o.alwaysOnTop);
    writeSetting(key, setting::playSoundEffects, o.playSounds);
    closeSettingsKey(key);
}

// Leaves size untouched on failure. For " 016 " the blanks go first, then the leading zero, giving
// 16; "+16", "16.5" and "1 6" fail the digit test.
bool parseDieFontSize(const char* text, int& size)
{
    std::string t = text ? text : "";
    size_t first = t.find_first_not_of(" \t");
    size_t last = t.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    t = t.substr(first, last - first + 1);
    if (!std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    // Every size allowed has at most three digits; a longer text could overflow stoi.
    t.erase(0, std::min(t.find_first_not_of('0'), t.size() - 1));
    // The erase above keeps at least one character, so "000" arrives here as "0" and is then
    // refused by the range test.
    if (t.size() > 3)
        return false;
    int value = std::stoi(t);
    if (value < kMinDieFontSize || value > kMaxDieFontSize)
        return false;
    size = value;
    return true;
}

// Holds a reference to the caller's record, which must outlive the dialog.
DieRollerOptionsDlg::DieRollerOptionsDlg(HWND owner, DieRollerOptions& options)
    : BaseDialog("DIEROLLEROPTIONS", owner, kOptionsHelpContext), options_(options)
{
}

INT_PTR DieRollerOptionsDlg::onInitDialog()
{
    centerOverFrame(window());
    for (const OptionBox& box : kBoxes)
        setChecked(box.id, options_.*box.option ? BST_CHECKED : BST_UNCHECKED);
    setItemText(IDC_DIEOPT_FONT_SIZE, std::to_string(options_.fontSize));
    return 1;
}

INT_PTR DieRollerOptionsDlg::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id != IDOK)
        return BaseDialog::onCommand(id, wParam, lParam);
    // The size is checked before any box is read, so a refused OK leaves the whole record as it
    // was.
    std::string text;
    getItemText(IDC_DIEOPT_FONT_SIZE, text);
    int size = 0;
    if (!parseDieFontSize(text.c_str(), size)) {
        showMessageBox(window(), "Incorrect Die Size", MB_ICONEXCLAMATION, "%s",
                       "The font size for the die is incorrectly formatted, too small or too large.");
        SetFocus(getItem(IDC_DIEOPT_FONT_SIZE));
        // Returning without calling the base class keeps the dialog open for another try.
        return 1;
    }
    for (const OptionBox& box : kBoxes)
        options_.*box.option = isChecked(box.id) == BST_CHECKED;
    options_.fontSize = size;
    writeDieRollerOptions(options_);
    return BaseDialog::onCommand(id, wParam, lParam);
}

INT_PTR runDieRollerOptionsDialog(HWND owner, DieRollerOptions& options)
{
    DieRollerOptionsDlg dialog(owner, options);
    return dialog.doModal();
}
