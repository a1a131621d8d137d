// Finds what a user would see cut in a dialog as it stands: a shown control reaching
// outside the client area; two shown controls on top of each other (a group box may hold
// others wholly, neighbours may share a border pixel); a text that needs more room than
// its control gives it at the control's font; and a label (a static text ending in ':')
// that wraps onto a second line. Each fault names the controls by their text or id:
//
//     EXPECT_EQ(dialogLayoutFaults(dialog), std::vector<std::string>{});
#pragma once
#include <windows.h>

#include <string>
#include <vector>

std::vector<std::string> dialogLayoutFaults(HWND dialog);
