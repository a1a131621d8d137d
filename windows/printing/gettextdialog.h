// The dialog that the filter command `gettext` asks the user a text with.
#pragma once
#include <windows.h>

#include <string>

// Shows the prompt as the caption and `value` in the edit field, centred over the frame
// with the focus in the field. OK: true with the text entered in `value`; Cancel: false
// with `value` as it was.
bool runGetTextDialog(HWND owner, const std::string& prompt, std::string& value);
