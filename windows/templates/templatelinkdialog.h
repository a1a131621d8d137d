// Text-box links in the print template editor ("EditTextLinkDlg"): a text box's
// continuation tag and whether it continues a chain. A box with a tag and without the
// flag starts a chain; boxes with the same tag and the flag take its overflowing text.
#pragma once
#include <windows.h>

#include "model/printtemplate.h"

// Another text box of any page of the template with this tag (without regard to case).
TemplateObject* findStartingTextBox(PrintTemplate* tmpl, const TemplateObject* box, const char* tag);

// Runs the dialog on the text box; on OK marks the template modified and repaints the
// box. A continuation with a tag no other box has, or holding text (which it then
// loses), is asked about first.
void editTextLink(HWND window, PrintTemplate* tmpl, TemplateObject* box);
