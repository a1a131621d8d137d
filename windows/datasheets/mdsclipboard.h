// Cut, Copy and Paste of the tabbed data sheet editor. An element goes on the clipboard
// as its text in the file's form (KTXMDSMacroFormat, held by this program, and CF_TEXT
// beside it); a paste reads that text, or any program's CF_TEXT, as the body of a
// folder, and takes the options this program holds for KTXOptFormat as option rows.
#pragma once
#include "windows/datasheets/tabbededitor.h"

// The selected folder when the tree has the focus, else the current row: its text on
// the clipboard. False when there was nothing to copy or it failed (after a message).
bool copyMdsElement(TabbedEditor& editor);
// Copy, then the element deleted without a question.
void cutMdsElement(TabbedEditor& editor);
// Pastes into the selected folder: folders of a name that is there already (a category
// among the categories, a sublist among the folder's children, in any case) are merged
// into it at every depth; rows land after the current row. Text that cannot be read
// pastes nothing, after "An error occurred reading the clipboard data (%d).". The
// clipboard is closed again on every path.
void pasteMdsElements(TabbedEditor& editor);
// Whether Paste would find something: a selected folder and text, or held options.
bool mayPasteMdsElements(const TabbedEditor& editor);
// Takes the element into the folder as a paste does (merging folders of one name).
void pasteMdsElement(TabbedEditor& editor, MdsElement* element, MdsFolder* folder);
