// Template Information ("editTemplateInfo"): the print template's game system, sheet
// type, level, include file, orientation, form size, description and printing options.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Runs the dialog on the template. On OK every value is stored and any stored change
// marks the template modified; the window is then told its settings changed. True on OK.
bool editTemplateInfo(HWND window, PrintTemplate* tmpl);
