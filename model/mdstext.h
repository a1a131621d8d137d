// Elements of a macro data sheet as text and back: what the tabbed editor puts on the
// clipboard is the element's lines as the file writer writes them, and what it pastes,
// from this program or any other, is read as the body of a folder.
#pragma once
#include <string>

#include "model/mdselements.h"

// The element's lines in the file's form. The lines the element and those below it
// recorded at the last read or save are kept. Throws IOException when writing fails.
std::string mdsElementText(MacroDataSheet& dataSheet, MdsElement& element);

// Reads the text as the body of a folder, appending to `folder`: macro calls, options,
// text lines, comments and sublists become its rows, `cat` blocks categories among them
// (depth 0). Reading stops at the end of the text or at an `end` of the body. Throws
// IOException on a form that has no place there; what was read before stays in the
// folder, for the caller to keep or free.
void readMdsFolderBody(MacroDataSheet& dataSheet, const std::string& text, MdsFolder& folder);
