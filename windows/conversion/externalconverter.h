// Running an external converter (model/converters.h) on a file: the program turns the
// file into a character sheet in the source directory's temp folder, and that sheet is
// carried onto the converter's template (through its script) into a new, unsaved
// character sheet window named after the file.
#pragma once
#include <windows.h>

struct ConverterInfo;

// Converts the file at `path` with the converter; every failure is shown once (most in a
// "Conversion Error" box owned by `owner`). The program is started directly by its full
// path (never through the shell), hidden, and waited for at most "ConversionWait"
// seconds (read once; at least 1, at most 600) with the program's messages handled and
// Cancel offered; a converter that is cancelled or runs too long is ended. The file to
// convert is never changed and both temporary files are gone afterwards. True when the
// new sheet window is open; `window` (when given) receives it.
bool runConverter(const ConverterInfo* converter, HWND owner, const char* path, HWND* window = nullptr);

// The waiting time of "ConversionWait", clamped to 1..600 seconds, in milliseconds.
DWORD converterWaitMilliseconds(long seconds);
