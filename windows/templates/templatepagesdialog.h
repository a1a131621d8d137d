// The page list of the print template editor ("PrintTemplatePageDlg"): every page with
// its number of objects, and the buttons that add, delete, move and edit pages.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Runs the dialog on the template; the page selected when it closes becomes current.
// Returns that page's index. The template is marked modified by every change made.
int runTemplatePagesDialog(HWND owner, PrintTemplate* tmpl);
