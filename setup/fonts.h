// The fonts of an installation ([Fonts]: name=file): known before the copy, so that a
// font being replaced is released first, and added to the system after it.
#pragma once
#include <windows.h>

#include <string>

// Reads [Fonts] into the state's font list: a file holding '%' is expanded, any other
// is a name in the install directory.
void prepareFonts(HWND owner);

// Whether the path (with '/' read as '\') is the file of a listed font, ignoring case.
bool isInstalledFont(const std::string& path);

// Adds each listed font to the system, records it in the [Fonts] section of the
// system's profile and logs it; a missing file or a failure is reported font by font.
// When any font was added, every top-level window is told, none waited for more than
// five seconds.
void installFonts();
