// In-place editing of the tabbed editor's item list: an edit control laid over a cell
// that follows Tab, the arrow keys, Enter and Escape from cell to cell and row to row.
// A macro call's name is typed over a drop-down of the data sheet's macros, its
// arguments as text or in the dialog of their declared type; text lines and comments
// as one wide cell. At most one editor is open per window (TabbedEditor::cellEditor);
// it deletes itself with its control.
#pragma once
#include <windows.h>

struct TabbedEditor;
class MdsElement;
class MdsMacroCall;
class MdsTextLine;

// To an editor control: commit its text (wParam, lParam unused).
constexpr UINT kMsgCommitCell = 21516;
// To an editor control: move back over its cell after a layout change.
constexpr UINT kMsgRepositionCell = 21517;
// WM_COMMAND id the editor window gets when a typed argument dialog ended with a change:
// editing goes on at TabbedEditor::nextCell.
constexpr UINT kCmdNextArgument = 21522;

// Argument `index` (0 = argument 1) of the call on the row.
void editArgument(TabbedEditor& editor, MdsMacroCall* call, int row, int index);
void editTextLine(TabbedEditor& editor, MdsTextLine* line, int row);
// The call's name; an empty name starts as `initial` when given.
void editMacroName(TabbedEditor& editor, MdsMacroCall* call, int row, const char* initial);
// The row's own editor for header column column + 1 (-1: a macro call's name). Folders
// and options have none here.
void editCell(TabbedEditor& editor, int row, int column);
// Enter or a double click at the point of the list (client coordinates): a folder opens
// in the tree, any other row edits the cell under the point.
void activateRow(TabbedEditor& editor, int row, POINT point);
// Commits the open editor and destroys it; nothing when none is open.
void closeCellEditor(TabbedEditor& editor);
// Every editor control of the list, closing ones too: before the editor record goes.
void destroyCellEditors(TabbedEditor& editor);
// The open editor back over its cell after scrolling or a column change.
void repositionCellEditor(TabbedEditor& editor);
// Goes on at the argument a typed dialog left for kCmdNextArgument.
void editNextArgument(TabbedEditor& editor);

// The insert commands: each needs a selected folder, adds the element after the current
// row (folders first), makes it current, marks the data sheet changed and edits it.
// New Item with a name edits argument 1; without, the name (Escape then removes the row).
void newItem(TabbedEditor& editor, const char* name);
void insertTextLine(TabbedEditor& editor, bool comment);
