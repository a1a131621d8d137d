// Waiting for an external converter program: a small window with Cancel stays up while
// the program runs, the frame takes no input, and every other message is still handled,
// so the program never freezes while it waits.
#pragma once
#include <windows.h>

enum class ConverterWaitResult {
    Ended,       // the program ended (or its handle could not be waited on)
    TimedOut,    // the time ran out first
    Cancelled,   // the user pressed Cancel (or the program is quitting)
};

// Waits at most `milliseconds` for the process, naming `application` in the window.
ConverterWaitResult waitForConverter(HWND owner, HANDLE process, DWORD milliseconds, const char* application);

// True while a converter is being waited for: requests from other programs are refused
// meanwhile.
bool isConverterRunning();
