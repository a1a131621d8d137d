// The die roller's options, kept in the settings section "Die Roller", and the Die
// Roller Options dialog that edits them.
#pragma once
#include <windows.h>

#include "services/basedialog.h"

constexpr int kMinDieFontSize = 8;
constexpr int kMaxDieFontSize = 128;

struct DieRollerOptions {
    bool showRolls = true;      // "Show Rolls": the dice display is shown
    bool showBody = false;      // "Show BODY": the caption adds the BODY total
    bool drawDice = true;       // "Draw Dice": outlines (else values only)
    bool drawPips = true;       // "Draw D6 Pips"
    bool useBitmaps = true;     // "Use Die Bitmaps"
    int fontSize = 16;          // "Die Font Size", pixels, 8 to 128
    bool alwaysOnTop = false;   // "Always On Top"
    bool playSounds = true;     // "Play Sound Effects"
};

// The stored options; a font size outside 8 to 128 reads as the nearest of them.
DieRollerOptions readDieRollerOptions();
void writeDieRollerOptions(const DieRollerOptions& options);

// A die font size typed by the user: a whole number from 8 to 128 (blanks around it
// allowed). False for anything else.
bool parseDieFontSize(const char* text, int& size);

// The modal options dialog (template DIEROLLEROPTIONS). OK with a valid font size takes
// every option over into the record and writes them to the settings; a bad size is
// refused with a message and the dialog stays. Cancel leaves the record as it was.
class DieRollerOptionsDlg : public BaseDialog {
public:
    DieRollerOptionsDlg(HWND owner, DieRollerOptions& options);
    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    DieRollerOptions& options_;
};

// Runs the dialog; the button that ended it (-1 when it cannot be made).
INT_PTR runDieRollerOptionsDialog(HWND owner, DieRollerOptions& options);
