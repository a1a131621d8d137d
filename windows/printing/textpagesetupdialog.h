// The text-file page setup: the "TextPageSetup" dialog over the margins and the footer
// switch that text-file windows and the details window print with.
#pragma once
#include <windows.h>

#include "model/textproperties.h"

// Runs "TextPageSetup" over the block. True when it ended with OK: the block then holds
// the four margins and showFooters. An unreadable margin keeps the dialog open; Cancel
// leaves the block unchanged.
bool textPageSetup(PageInfo* page, HWND owner);
