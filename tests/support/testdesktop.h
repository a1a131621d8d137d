// Every test program runs on a desktop of its own, made in main before any window: the
// test programs run side by side, and FindWindow, DDE initiates, the foreground window
// and broadcasts must see only the windows of their own process.
#pragma once
#include <string>

// Makes the desktop and attaches the main thread to it; false when the platform refused
// (the tests then run on the shared desktop, as before).
bool useOwnTestDesktop();
// The desktop's name, for programs a test starts on it; empty when there is none.
const std::string& testDesktopName();
