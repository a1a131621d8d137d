// Filter output that another application prints or shows: a filter naming a file
// extension has its output written to a temporary file of that extension, which the
// shell hands to the program registered for it.
#pragma once
#include <windows.h>

struct PrintFilter;

// A free name "<folder>\qv<random><extension>" (at most 100 tries) in `buffer`; false
// when none was free.
bool makeTempName(const char* folder, char* buffer, int size, const char* extension);

// Whether filter output may be handed over under this extension: a point and 1 to 8
// letters or digits, and no program's or script's extension.
bool isHandOverExtension(const char* extension);

// 0 when the filter names no extension (the caller goes on as usual). Otherwise 1: the
// text was handed to the registered program with the shell verb ("print" or "open"),
// or a message explained why not (nothing is shown when no program handles the
// extension; an extension isHandOverExtension refuses is reported and nothing is written); a temporary file that was
// not handed over is removed.
int printThroughApplication(HWND owner, const char* verb, const PrintFilter* filter, const char* text);
