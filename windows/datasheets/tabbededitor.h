// The tabbed data sheet editor: an MDI child (class "QVTabbedDataSheet") on a macro data
// sheet (*.mds, model/macrodatasheet.h). A tree of its categories and sublists fills the
// upper pane; the lower pane lists the children of the selected folder as owner-drawn
// rows under a column header whose columns are a macro call's name and arguments. A
// splitter bar between them moves the boundary. The window owns the editor record and
// frees it when it is destroyed.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <span>
#include <string>
#include <vector>

#include "model/macrodatasheet.h"

struct Command;
struct Sheet;
struct Item;
struct UnavailableCommand;

extern const char* const kTabbedDataSheetClassName;

// The header above the item list: column i spans from the right edge of column i - 1
// (0 for column 0) to its own, in list coordinates.
struct ColumnHeader {
    HWND window = nullptr;   // SysHeader32, child IDC_MDS_HEADER of the editor
    HWND list = nullptr;     // the list box whose cells the columns lie over
    std::string macroName;   // the macro whose argument names are the titles; "" for none
    std::vector<int> rightEdges;
    std::vector<std::string> titles;
    int scroll = 0;   // the list's horizontal scroll position the header follows
};

// Appends 100-pixel columns with empty titles until `index` exists.
void ensureColumns(ColumnHeader& header, int index);
int columnWidth(ColumnHeader& header, int index);
// Moves the right edges of `index` and every later column by the change.
void setColumnWidth(ColumnHeader& header, int index, int width);
void setColumnTitle(ColumnHeader& header, int index, const std::string& title);
// Empties every title and the macro name; the columns stay.
void clearColumnTitles(ColumnHeader& header);
void deleteAllColumns(ColumnHeader& header);
// The first column whose right edge lies beyond x, else the last column (0 for none).
int columnAt(const ColumnHeader& header, int x);

struct TabbedEditor {
    MacroDataSheet document;
    HWND window = nullptr;
    HWND tree = nullptr;   // IDC_MDS_TREE
    HWND list = nullptr;   // IDC_MDS_LIST, owner-drawn fixed rows
    ColumnHeader header;
    HMENU menu = nullptr;   // QVTDS, on the frame while the window is active
    HIMAGELIST images = nullptr;
    int openImage = 0;
    int closedImage = 0;
    HWND focusedPane = nullptr;   // the tree or the list, whichever had the focus last
    bool modified = false;
    bool isNew = true;      // made by File New and never saved
    bool untitled = true;   // no file name chosen yet
    bool labelEditing = false;
    bool dragging = false;   // the splitter follows the mouse
    int treeHeight = 0;
    int headerHeight = 0;
    int listHeight = 0;
    int dragTop = 0;   // the inverted line's top while dragging
    int clientWidth = 0;
    int clientHeight = 0;
    MdsFolder* shownFolder = nullptr;   // whose children the list shows; not owned
    HFONT font = nullptr;
    std::string title;   // the window title: the file title, or the untitled name
    POINT menuPoint{};   // where the list's right-button menu was opened
    // Where editing goes on after a typed argument dialog changed a value: checked
    // against the row's element again, since the row may have gone meanwhile.
    struct {
        MdsElement* call = nullptr;
        int row = -1;
        int column = 0;
    } nextCell;
    HWND cellEditor = nullptr;   // the open in-place cell editor (windows/datasheets/celleditor.h), or null
    // What the option dialogs work for (windows/datasheets/mdsoptionrows.h); owned, made
    // at first use.
    Sheet* displaySheet = nullptr;
    Item* dummyItem = nullptr;   // the display sheet's one item
};

bool registerTabbedDataSheetClass();

// Opens an editor window. File Open passes the file's open handle, title and path with
// isNew false; File New passes INVALID_HANDLE_VALUE (or a template's open handle), no
// title or path, isNew true and the chosen game system's name. A file that cannot be
// read leaves no window: null after the reader's message.
HWND openTabbedDataSheet(HANDLE file, const char* title, const char* path, bool isNew, const char* gameSystemName);
// The editor of a window of the class, or null.
TabbedEditor* tabbedEditorOf(HWND window);

// Whether cells are edited as plain text: one setting for every editor window.
extern bool editCellsAsText;

// The panes in a client area of that size: the tree keeps its height unless the list
// would have no room, when the two share what is left evenly.
void layoutPanes(TabbedEditor& editor, int width, int height);
// Where the splitter's line goes for the mouse at y: never within 56 pixels of the top
// or the bottom.
int splitterLineTop(const TabbedEditor& editor, int y);
// The background of a selected row that has no focus: the inactive-border colour made a
// tenth lighter.
COLORREF selectedRowColour(COLORREF inactiveBorder);
// "Untitled", or "Untitled n" with n one more than the largest number that follows
// "Untitled" (in any case) in a name of the list.
std::string uniqueUntitledName(const std::vector<std::string>& names);

// The item list's rows: their count, the current one (-1 for none) and a row's element.
int listCount(const TabbedEditor& editor);
int currentRow(const TabbedEditor& editor);
MdsElement* rowElement(const TabbedEditor& editor, int row);
void redrawRow(TabbedEditor& editor, int row);
void redrawElement(TabbedEditor& editor, MdsElement* element);
// The header's titles for the element's row.
void showColumns(TabbedEditor& editor, MdsElement* element);
// The list's horizontal scroll position, and the header moved to follow it.
int listScroll(const TabbedEditor& editor);
void followScroll(ColumnHeader& header, int x);

// Fills the item list with the folder's children and the header with its widths.
void showFolder(TabbedEditor& editor, MdsFolder* folder);
// The folder selected in the tree, or null.
MdsFolder* selectedFolder(const TabbedEditor& editor);
// The selected folder when the tree has the focus, else the current row's element.
MdsElement* currentElement(const TabbedEditor& editor);
// Takes the element into the folder (null: the top level), folders before every other
// child: after the current row when the folder is shown, else at the end.
void addChild(TabbedEditor& editor, MdsFolder* folder, MdsElement* element);
// Puts the folder (already among its parent's children, or the top-level elements)
// into the tree with every folder below it, and links the macro calls below it.
void insertFolderInTree(TabbedEditor& editor, MdsFolder* folder);
// Deletes the selected folder when the tree has the focus, else the current row;
// folders after the question "Delete?" when `ask`.
void deleteCurrentElement(TabbedEditor& editor, bool ask);
// Stores the header's widths in the folder (or empties them when it has no columns).
void saveColumnWidths(TabbedEditor& editor, MdsFolder* folder);
void setModified(TabbedEditor& editor, bool modified);

// Validation before a save: true when the user abandons the save.
bool validateBeforeSave(TabbedEditor& editor);
// Save (Save As while untitled) and Save As; true when the file was written.
bool saveDataSheet(TabbedEditor& editor);
bool saveDataSheetAs(TabbedEditor& editor);
// Makes the tree, header and list again from the document (after a merge or a font
// change) and repaints them.
void rebuildTabbedPanes(TabbedEditor& editor);
// Merge Data Sheet: asks for a file and merges it; true when merged.
bool mergeDataSheet(TabbedEditor& editor);
// Selects the element's folder in the tree and its row in the list.
void showElement(TabbedEditor& editor, MdsElement* element);

// The right-button menu of the item list ("MDSTools") or of the folder tree
// ("MDSTVTools") with its commands enabled as they stand; the caller destroys it.
HMENU makeTabbedContextMenu(TabbedEditor& editor, bool tree);

std::span<const Command> tabbedEditorCommands();
std::span<const UnavailableCommand> tabbedEditorUnavailableCommands();
