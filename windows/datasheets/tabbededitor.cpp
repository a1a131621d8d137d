/*
 * Implements an MDI child window that edits a macro data sheet as a folder tree above an
 * owner-drawn list with a column header. The tree's selection drives the rest: its change
 * notification leads to showFolder, which fills the list with the folder's children, and the
 * current row then picks the header titles through showColumns. Tree items and list rows carry raw
 * pointers to the document's elements, so code that removes or replaces elements must bring both
 * panes up to date with them. Menu commands run through one table, and edits set a modified flag
 * that closing and saving look at. The editor record belongs to its window from WM_CREATE until
 * WM_DESTROY.
 */
#include "windows/datasheets/tabbededitor.h"

#include <windows.h>
#include <commctrl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "model/datasheetload.h"
#include "model/datasheetloading.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/macrostate.h"
#include "model/mdsmerge.h"
#include "model/searchpath.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/settings.h"
#include "services/strutil.h"
#include "windows/datasheets/celleditor.h"
#include "windows/datasheets/folderpropertiesdialog.h"
#include "windows/datasheets/macroargdialogs.h"
#include "windows/datasheets/mdsclipboard.h"
#include "windows/datasheets/mdserrorsdialog.h"
#include "windows/datasheets/mdsfinddialog.h"
#include "windows/datasheets/mdsgotolinedialog.h"
#include "windows/datasheets/mdsinfosheet.h"
#include "windows/datasheets/mdsoptionrows.h"
#include "windows/datasheets/optionsetsdialog.h"
#include "windows/frame/commandtable.h"
#include "windows/frame/frame.h"
#include "windows/frame/helpdispatch.h"
#include "windows/frame/recentfiles.h"
#include "windows/frame/statusbar.h"
#include "windows/frame/tipswindow.h"
#include "windows/gamesystems/datasheetoptionsdialog.h"
#include "windows/printing/textpropertiesdialog.h"
#include "windows/selectitem/selectitemcommand.h"

// Used for registering the class, for creating the window and for recognising it again in
// tabbedEditorOf, so the three have to share this one string.
const char* const kTabbedDataSheetClassName = "QVTabbedDataSheet";

// One switch for all editor windows. It is read from the settings whenever an editor is created
// and written back as soon as the command toggles it.
bool editCellsAsText = false;

namespace {

// Height in pixels of the bar between the tree and the header. Painting, hit testing and the pane
// layout all add it to treeHeight, which is where the bar begins.
const int kSplitterHeight = 4;
// The least distance in pixels that a dragged splitter line keeps from the top and from the bottom
// of the client area.
const int kSplitterMargin = 56;
// Width in pixels that ensureColumns gives to a column it has to make.
const int kDefaultColumnWidth = 100;
// Narrower than this a column could no longer be grabbed again.
const int kMinColumnWidth = 10;

// Null until createEditor has stored the pointer and again after destroyEditor has cleared it,
// which lets the window procedure send early and late messages to the default handling.
TabbedEditor* editorOf(HWND window)
{
    return window ? reinterpret_cast<TabbedEditor*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

std::string folderName(const MdsElement* element)
{
    std::string name;
    element->getName(name);
    return name;
}

// The children of the folder, or the top-level elements for none.
std::vector<MdsElement*>& siblingsOf(TabbedEditor& editor, MdsFolder* folder)
{
    // The result refers to the live vector, so inserting or erasing through it changes the
    // document itself.
    return folder ? folder->children : editor.document.elements;
}

// Counts the run of folders at the start, which is where addChild keeps them. Two folders followed
// by a text line and a macro call give 2, the first position open to a row that is no folder.
int leadingFolders(const std::vector<MdsElement*>& elements)
{
    int n = 0;
    while (n < (int)elements.size() && elements[n]->isFolder())
        n++;
    return n;
}

}   // namespace

int listCount(const TabbedEditor& editor) { return (int)SendMessageA(editor.list, LB_GETCOUNT, 0, 0); }

// Gives -1 without a list and also without a current row, since LB_ERR is -1. rowElement accepts
// that value, so the two can be chained unchecked.
int currentRow(const TabbedEditor& editor)
{
    if (!editor.list)
        return -1;
    return (int)SendMessageA(editor.list, LB_GETCURSEL, 0, 0);
}

// The list box is owner-drawn without LBS_HASSTRINGS, so the pointer passed as the "string" when a
// row is added becomes its item data and is read back here. Rows out of range, -1 included, give
// null.
MdsElement* rowElement(const TabbedEditor& editor, int row)
{
    if (row < 0 || row >= listCount(editor))
        return nullptr;
    LRESULT data = SendMessageA(editor.list, LB_GETITEMDATA, (WPARAM)row, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<MdsElement*>(data);
}

namespace {

// Tree ---------------------------------------------------------------------------------

HTREEITEM insertFolderItem(TabbedEditor& editor, MdsFolder* folder, HTREEITEM parent)
{
    // A local copy, because the structure wants a writable character pointer. It only has to last
    // for the message, as the tree stores its own copy of the text.
    std::string name = folder->name;
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent ? parent : TVI_ROOT;
    // Items are placed alphabetically among their siblings, so the tree's order can differ from
    // the order in the document's vectors. Positions in the tree must not be used as indexes into
    // children.
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = name.data();
    insert.item.lParam = (LPARAM)folder;
    insert.item.iImage = editor.closedImage;
    insert.item.iSelectedImage = editor.openImage;
    // The link runs both ways: lParam leads from the item to the folder, treeItem from the folder
    // to the item. Renaming, selecting and deleting rely on the second.
    folder->treeItem = (HTREEITEM)SendMessageA(editor.tree, TVM_INSERTITEMA, 0, (LPARAM)&insert);
    return folder->treeItem;
}

// Walks down the folder and makes tree items for the folders below it. The folder's own treeItem
// and depth must be set first, because the children take their parent item and depth from them.
void addChildrenToTree(TabbedEditor& editor, MdsFolder* folder)
{
    for (MdsElement* child : folder->children) {
        child->parent = folder;
        child->depth = folder->depth + 1;
        if (child->isFolder()) {
            MdsFolder* sub = static_cast<MdsFolder*>(child);
            // The item has to exist before the recursive call, which hangs the next level under
            // sub->treeItem.
            insertFolderItem(editor, sub, folder->treeItem);
            addChildrenToTree(editor, sub);
        } else {
            // Rows that are no folders get no tree item, but are connected with their macro here,
            // so that drawing can use the macro's argument count.
            child->linkMacro(&editor.document);
        }
    }
}

// Copies the nesting of a game system's sublists and leaves out its other items. The items form a
// linked list through next, with each sublist's content behind firstChild.
void addSublistsFromItems(TabbedEditor& editor, MdsFolder* folder, const Item* items)
{
    for (const Item* item = items; item; item = item->next) {
        if (item->kind != ITEM_SUBLIST)
            continue;
        MdsSublist* sublist = new MdsSublist(item->name ? item->name : "", folder->depth + 1);
        sublist->sort = (short)itemSortType(item);
        folder->append(sublist);
        // Inserted before the recursion, because the deeper sublists need this one's treeItem as
        // their parent.
        insertFolderItem(editor, sublist, folder->treeItem);
        addSublistsFromItems(editor, sublist, item->firstChild);
    }
}

// Fills the tree from the document, or, when the document has no elements at all, makes the
// starting folders from its game system. With neither elements nor a game system the tree stays
// empty.
void fillTree(TabbedEditor& editor)
{
    MacroDataSheet& doc = editor.document;
    if (!doc.elements.empty()) {
        for (MdsElement* element : doc.elements) {
            // The tree shows folders only, so a top-level element of another kind gets no item.
            if (!element->isFolder())
                continue;
            MdsFolder* folder = static_cast<MdsFolder*>(element);
            // Parent and depth are set again from the actual position, starting with null and 0 at
            // the top; addChildrenToTree carries them on downwards.
            folder->parent = nullptr;
            folder->depth = 0;
            insertFolderItem(editor, folder, nullptr);
            addChildrenToTree(editor, folder);
        }
        return;
    }
    if (!doc.gameSystem)
        return;
    // An empty data sheet starts with the game system's folders, without their items.
    for (const Category* category = doc.gameSystem->categories; category; category = category->next) {
        MdsCategory* folder = new MdsCategory(category->name, 0);
        folder->sort = category->sort;
        // The starting folders become real elements of the document, yet the modified flag is left
        // alone: opening an empty sheet does not count as an edit.
        doc.elements.push_back(folder);
        insertFolderItem(editor, folder, nullptr);
        addSublistsFromItems(editor, folder, category->items);
    }
}

// The way back from a tree item to its folder, through the lParam stored by insertFolderItem. A
// null item or one the tree does not know gives null.
MdsFolder* treeFolder(const TabbedEditor& editor, HTREEITEM item)
{
    if (!item)
        return nullptr;
    TVITEMA tv = {};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!SendMessageA(editor.tree, TVM_GETITEMA, 0, (LPARAM)&tv))
        return nullptr;
    return reinterpret_cast<MdsFolder*>(tv.lParam);
}

// A change of selection makes the tree send its notifications during this call, so the list has
// already been refilled by showFolder on return. Selecting the item that is already selected sends
// nothing.
void selectTreeFolder(TabbedEditor& editor, MdsFolder* folder)
{
    if (folder && folder->treeItem)
        SendMessageA(editor.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
}

// Only folders count, because the result serves to find a free name for a new folder; rows of
// other kinds may use the same text.
std::vector<std::string> namesOf(const std::vector<MdsElement*>& elements)
{
    std::vector<std::string> names;
    for (const MdsElement* element : elements)
        if (element->isFolder())
            names.push_back(folderName(element));
    return names;
}

void newCategory(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // The tree must have the focus before TVM_EDITLABEL is sent at the end, or the label does not
    // open for typing.
    SetFocus(editor.tree);
    // The name is chosen before the category joins the list, so it is compared with the other
    // top-level folders only. With one "Untitled" there, the new one becomes "Untitled 1".
    MdsCategory* category = new MdsCategory(uniqueUntitledName(namesOf(editor.document.elements)).c_str(), 0);
    editor.document.elements.push_back(category);
    insertFolderItem(editor, category, nullptr);
    setModified(editor, true);
    // The new folder opens for renaming at once. If the typing is cancelled or the name refused,
    // the untitled name remains.
    SendMessageA(editor.tree, TVM_EDITLABELA, 0, (LPARAM)category->treeItem);
}

bool hasSelectedFolder(HWND window) { return selectedFolder(*editorOf(window)) != nullptr; }

void newSublist(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    MdsFolder* folder = selectedFolder(editor);
    if (!folder)
        return;
    SetFocus(editor.tree);
    MdsSublist* sublist = new MdsSublist(uniqueUntitledName(namesOf(folder->children)).c_str(), folder->depth + 1);
    // The parent item is passed explicitly, since the sublist has no parent until addChild sets
    // it.
    insertFolderItem(editor, sublist, folder->treeItem);
    // Must come before the sublist is selected: while the parent is still selected and shown,
    // addChild finds the current row and adds the new folder to the list as well.
    addChild(editor, folder, sublist);
    SendMessageA(editor.tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)folder->treeItem);
    // Moves the selection to the new sublist, which switches the list from the parent's rows to
    // the sublist's empty content.
    selectTreeFolder(editor, sublist);
    setModified(editor, true);
    SendMessageA(editor.tree, TVM_EDITLABELA, 0, (LPARAM)sublist->treeItem);
}

// A rename is refused when a sibling (the folder itself included) has the name in any
// case; an accepted one changes the document, so it must be saved.
bool renameFolder(TabbedEditor& editor, MdsFolder* folder, const char* text)
{
    // An unchanged name is no edit, so nothing is marked as modified.
    if (!text || folder->name == text)
        return false;
    for (const MdsElement* sibling : siblingsOf(editor, folder->parent))
        if (sibling->isFolder() && lstrcmpiA(folderName(sibling).c_str(), text) == 0)
            return false;
    folder->name = text;
    // The item under which the siblings are sorted again; top-level folders lie under the tree's
    // root.
    HTREEITEM parent = folder->parent ? folder->parent->treeItem : TVI_ROOT;
    if (folder->treeItem) {
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = folder->treeItem;
        // The label is set from the folder's stored name. The tree's own label edit is turned down
        // in onNotify, so this message is what makes the new text visible.
        tv.pszText = folder->name.data();
        SendMessageA(editor.tree, TVM_SETITEMA, 0, (LPARAM)&tv);
    }
    // TVI_SORT only orders an item when it is inserted, so a changed name needs the siblings
    // sorted again.
    SendMessageA(editor.tree, TVM_SORTCHILDREN, 0, (LPARAM)parent);
    // The list draws folder rows from their elements, so a repaint is enough to show the new name
    // there. The second test matters for top-level folders, whose null parent would match an
    // editor that shows no folder.
    if (folder->parent == editor.shownFolder && editor.shownFolder)
        InvalidateRect(editor.list, nullptr, FALSE);
    setModified(editor, true);
    return true;
}

void deleteFolder(TabbedEditor& editor, MdsFolder* folder, bool ask)
{
    if (ask && showMessageBox(editor.window, "Delete?", MB_YESNO | MB_ICONQUESTION,
                              "Are you sure you want to delete the %s folder?", folder->name.c_str()) != IDYES)
        return;
    // Found by pointer among the siblings, so the position in the vector is used and not the
    // sorted position in the tree.
    std::vector<MdsElement*>& siblings = siblingsOf(editor, folder->parent);
    auto at = std::find(siblings.begin(), siblings.end(), folder);
    if (at == siblings.end()) {
        showMessageBox(GetActiveWindow(), "Error", MB_ICONEXCLAMATION, "Unable to delete %s", folder->name.c_str());
        return;
    }
    // Remembers whether the list shows the parent, with the doomed folder as one of its rows. In
    // that case the parent's rows have to be put back at the end.
    MdsFolder* shownParent = editor.shownFolder == folder->parent ? folder->parent : nullptr;
    // The rows may point at the folder or its children, so the list is emptied and shownFolder
    // cleared before anything is freed. A repaint in between then finds no row to draw.
    SendMessageA(editor.list, LB_RESETCONTENT, 0, 0);
    editor.shownFolder = nullptr;
    siblings.erase(at);
    HTREEITEM item = folder->treeItem;
    // The tree's selection moves when its item goes: nothing may show the folder then.
    folder->treeItem = nullptr;
    delete folder;
    if (item)
        SendMessageA(editor.tree, TVM_DELETEITEM, 0, (LPARAM)item);
    // Shows the parent again, unless removing the tree item moved the selection and showFolder has
    // already put up another folder.
    if (shownParent && !editor.shownFolder)
        showFolder(editor, shownParent);
    setModified(editor, true);
}

// List and header ----------------------------------------------------------------------

void setHorizontalExtent(ColumnHeader& header)
{
    // The last right edge is the full width of the rows in pixels. The list box takes it as its
    // scrolling range, and without columns the range is 0.
    if (header.list)
        SendMessageA(header.list, LB_SETHORIZONTALEXTENT, header.rightEdges.empty() ? 0 : header.rightEdges.back(), 0);
}

void setHeaderItem(ColumnHeader& header, int index)
{
    if (!header.window)
        return;
    HDITEMA item = {};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.fmt = HDF_STRING | HDF_LEFT;
    // columnWidth makes the column if it is missing, along with its title entry. It therefore has
    // to run before the title is read by index on the next line.
    item.cxy = columnWidth(header, index);
    std::string title = header.titles[(size_t)index];
    item.pszText = title.data();
    SendMessageA(header.window, HDM_SETITEMA, (WPARAM)index, (LPARAM)&item);
}

}   // namespace

// Keeps the header in line with the rows by moving the whole header window to the left and
// widening it by the same amount. With a client width of 400 and a scroll of 30 it lies at -30 and
// is 430 wide, so its right end still meets the client's edge.
void followScroll(ColumnHeader& header, int x)
{
    header.scroll = x;
    HWND parent = header.window ? GetParent(header.window) : nullptr;
    if (!parent)
        return;
    RECT r;
    GetWindowRect(header.window, &r);
    // From screen to parent coordinates, because SetWindowPos on a child window expects those.
    // Only the top and the height are kept from the old place.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    RECT client;
    GetClientRect(parent, &client);
    SetWindowPos(header.window, nullptr, -x, r.top, client.right + x, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// In pixels, as the horizontal extent is set in pixels. Adding it to a client x gives a position
// that can be compared with the header's right edges.
int listScroll(const TabbedEditor& editor) { return GetScrollPos(editor.list, SB_HORZ); }

void redrawRow(TabbedEditor& editor, int row)
{
    RECT r;
    if (SendMessageA(editor.list, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r) != LB_ERR)
        InvalidateRect(editor.list, &r, FALSE);
}

// Relies on list row i being children[i]. showFolder adds the rows in that order, and addChild and
// deleteCurrentRow change the list and the vector at the same index. Elements of a folder that is
// not shown are ignored.
void redrawElement(TabbedEditor& editor, MdsElement* element)
{
    if (!element || element->parent != editor.shownFolder || !editor.shownFolder)
        return;
    auto& children = editor.shownFolder->children;
    auto at = std::find(children.begin(), children.end(), element);
    if (at != children.end())
        redrawRow(editor, (int)(at - children.begin()));
}

// The titles of the row's columns: a known macro's argument names, else none.
void showColumns(TabbedEditor& editor, MdsElement* element)
{
    ColumnHeader& header = editor.header;
    if (!element || !element->isMacroCall()) {
        // With no row and no macro's titles showing there is nothing to clear; a row that is no
        // macro call clears whatever is left.
        if (!header.macroName.empty() || element)
            clearColumnTitles(header);
        return;
    }
    MdsMacroCall* call = static_cast<MdsMacroCall*>(element);
    // Linked again on each visit, so that the titles follow the definitions known now and not
    // those at the time the row was read.
    call->linkMacro(&editor.document);
    MacroDefinition* macro = call->macro;
    if (!macro) {
        if (!header.macroName.empty())
            clearColumnTitles(header);
        return;
    }
    // macroName remembers whose titles are showing. Moving between calls of the same macro stops
    // here and leaves the header untouched.
    if (macroNamesEqual(macro->name, header.macroName.c_str()) && !header.macroName.empty())
        return;
    // Column 0 holds the macro's name and argument i stands in column i + 1, so a macro with
    // argCount arguments needs the column with index argCount.
    ensureColumns(header, macro->argCount);
    setColumnTitle(header, 0, "Macro");
    for (int i = 0; i < macro->argCount; i++)
        setColumnTitle(header, i + 1, macro->argNames[i] ? macro->argNames[i] : "");
    // Columns left by a wider macro stay but lose their titles. After a macro with 5 arguments,
    // one with 2 blanks columns 3 to 5.
    for (int i = macro->argCount + 1; i < (int)header.titles.size(); i++)
        setColumnTitle(header, i, "");
    header.macroName = macro->name;
}

namespace {

void deleteCurrentRow(TabbedEditor& editor, bool ask)
{
    MdsFolder* folder = selectedFolder(editor);
    int row = currentRow(editor);
    MdsElement* element = rowElement(editor, row);
    // Goes on only if the tree's selection is also the folder the list shows. Otherwise the row
    // number would belong to a different vector than the one erased from below.
    if (!folder || !element || folder != editor.shownFolder)
        return;
    if (element->isFolder()) {
        if (ask &&
            showMessageBox(editor.window, "Delete?", MB_YESNO | MB_ICONQUESTION,
                           "Are you sure you want to delete the %s folder?", folderName(element).c_str()) != IDYES)
            return;
        // A folder row has an item in the tree too. It is a child of the selected folder's item,
        // so removing it leaves the selection, and with it the list, where they are.
        if (HTREEITEM item = element->treeItem) {
            element->treeItem = nullptr;
            SendMessageA(editor.tree, TVM_DELETEITEM, 0, (LPARAM)item);
        }
    }
    auto& children = folder->children;
    // The index is used only when the vector holds this very element there, so that no neighbour
    // is taken out in its place.
    if (row < (int)children.size() && children[(size_t)row] == element)
        children.erase(children.begin() + row);
    // The row leaves the list before the element is freed, because drawing the row reads the
    // element through its item data.
    SendMessageA(editor.list, LB_DELETESTRING, (WPARAM)row, 0);
    delete element;
    setModified(editor, true);
    int count = listCount(editor);
    if (count == 0) {
        clearColumnTitles(editor.header);
        return;
    }
    // Keeps the same position, or takes the new last row when the last was deleted: after deleting
    // row 4 of rows 0 to 4, count is 4 and row 3 becomes current.
    SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)std::min(row, count - 1), 0);
    // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so the titles have to be renewed by hand.
    showColumns(editor, rowElement(editor, currentRow(editor)));
}

// The pane that last had the focus decides what goes: the selected folder with all it holds, or
// just the current row.
void deleteCurrent(TabbedEditor& editor, bool ask)
{
    if (editor.focusedPane == editor.tree) {
        if (MdsFolder* folder = selectedFolder(editor))
            deleteFolder(editor, folder, ask);
        return;
    }
    deleteCurrentRow(editor, ask);
}

// The shown folder's macro call that is current, with its column, for the column commands.
MdsMacroCall* currentCall(const TabbedEditor& editor, int& column)
{
    // Depends on the focused pane: with the tree focused this is a folder, so the column commands
    // do nothing then.
    MdsElement* element = currentElement(editor);
    if (!editor.shownFolder || !element || !element->isMacroCall())
        return nullptr;
    column = element->currentColumn();
    // A negative column means that no cell is current, and the call is then withheld from the
    // commands.
    return column >= 0 ? static_cast<MdsMacroCall*>(element) : nullptr;
}

void insertColumnCommand(HWND window)
{
    // Inserts an empty argument into the calls of the current macro within the shown folder, so
    // that their columns stay in line with each other. Only the calls are changed; the macro's
    // definition is left as it is.
    TabbedEditor& editor = *editorOf(window);
    int column = 0;
    MdsMacroCall* current = currentCall(editor, column);
    if (!current)
        return;
    // On the name column the new argument goes one past the macro's last: calls with
    // fewer arguments are padded up to it.
    int index = column - 1;
    // Without a known macro the new argument goes behind the current call's own last one. On any
    // other column it goes in front of the current cell: column 2 gives index 1.
    if (column == 0)
        index = current->macro ? current->macro->argCount : (int)current->arguments.size();
    for (MdsElement* child : editor.shownFolder->children) {
        std::string name;
        // Names are compared without regard to case, and the current call itself is among the
        // matches.
        if (!child->getMacroName(name) || lstrcmpiA(name.c_str(), current->name.c_str()) != 0)
            continue;
        MdsMacroCall* call = static_cast<MdsMacroCall*>(child);
        // Pads a short call first, so that the new argument gets the same index in each. At index
        // 3 a call with one argument is filled up to three before the insertion.
        if (index > 0)
            call->ensureArgument(index - 1);
        call->arguments.insert(call->arguments.begin() + std::min<size_t>((size_t)index, call->arguments.size()),
                               std::string());
        redrawElement(editor, call);
    }
    setModified(editor, true);
}

void deleteColumnCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    int column = 0;
    MdsMacroCall* current = currentCall(editor, column);
    if (!current || column == 0)
        return;
    size_t index = (size_t)(column - 1);
    // A copy of the name taken before the loop, so the comparison does not depend on the call
    // being edited.
    std::string currentName = current->name;
    for (MdsElement* child : editor.shownFolder->children) {
        std::string name;
        if (!child->getMacroName(name) || lstrcmpiA(name.c_str(), currentName.c_str()) != 0)
            continue;
        MdsMacroCall* call = static_cast<MdsMacroCall*>(child);
        // A call too short to have this argument is left alone, as there is nothing to take out of
        // it.
        if (index < call->arguments.size()) {
            call->arguments.erase(call->arguments.begin() + (long)index);
            redrawElement(editor, call);
        }
    }
    setModified(editor, true);
}

// Enables both column commands. It asks for a macro call in the list only; which column is current
// is looked at when the command runs.
bool currentIsMacroCall(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    MdsElement* element = currentElement(editor);
    return editor.shownFolder && element && element->isMacroCall();
}

// Drawing ------------------------------------------------------------------------------

const UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_VCENTER;

void drawText(HDC dc, const std::string& text, int left, int top, int right, int bottom)
{
    // The callers subtract small gaps from the column's edge, so a narrow column can leave no
    // width at all; nothing is drawn then.
    if (right <= left)
        return;
    RECT r = {left, top, right, bottom};
    DrawTextA(dc, text.c_str(), (int)text.size(), &r, kTextFormat);
}

void drawLine(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Draws one row from its element. It may also add columns to the header, when a call has more
// arguments than there are columns so far. The pen is put back here, and onDrawItem restores the
// remaining DC state.
void drawRow(TabbedEditor& editor, const DRAWITEMSTRUCT& draw, MdsElement* element)
{
    HDC dc = draw.hDC;
    RECT row = draw.rcItem;
    bool focused = (draw.itemState & ODS_FOCUS) != 0;
    bool selected = (draw.itemState & ODS_SELECTED) != 0;
    COLORREF background = GetSysColor(COLOR_WINDOW);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    // The full highlight appears only while the list has the focus. A selected row without it gets
    // a paler background and keeps the normal text colour.
    if (focused && selected) {
        background = GetSysColor(COLOR_HIGHLIGHT);
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (selected) {
        background = selectedRowColour(GetSysColor(COLOR_INACTIVEBORDER));
    }
    // The stock DC brush and pen: a row drawn on every scroll makes no GDI objects.
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    // The stock brush takes whatever colour the DC holds at the time of filling, so the colour
    // must be set before each FillRect that uses it.
    SetDCBrushColor(dc, background);
    FillRect(dc, &row, brush);
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, GetSysColor(COLOR_APPWORKSPACE));
    ColumnHeader& header = editor.header;
    int top = row.top;
    int bottom = row.bottom;
    int name = 0;   // where the row's name column ends
    switch (element->kind) {
    case kMdsMacroCall: {
        MdsMacroCall* call = static_cast<MdsMacroCall*>(element);
        // One column for the name plus one for each argument, or as many as the macro defines if
        // that is more. A call with 3 arguments to a macro of 5 gives 6 columns, the last with
        // index 5.
        int columns = std::max<int>(1, (int)call->arguments.size() + 1);
        if (call->macro)
            columns = std::max(columns, call->macro->argCount + 1);
        ensureColumns(header, columns - 1);
        int c = call->currentColumn();
        // The current argument's cell is filled with the plain window colour so that it stands out
        // in the selected row. The name column is left out, as it has no edge to its left in
        // rightEdges.
        if (selected && c >= 1 && c < (int)header.rightEdges.size()) {
            RECT cell = {header.rightEdges[(size_t)c - 1], top, header.rightEdges[(size_t)c], bottom};
            SetDCBrushColor(dc, GetSysColor(COLOR_WINDOW));
            FillRect(dc, &cell, brush);
        }
        int last = header.rightEdges.back();
        for (int edge : header.rightEdges) {
            // Lines lie 2 pixels left of the column's edge, and texts end before them. The loop
            // stops after the first edge beyond the visible part, as the edges only grow.
            drawLine(dc, edge - 2, top, edge - 2, bottom);
            if (edge > row.right)
                break;
        }
        drawLine(dc, 0, bottom - 1, last, bottom - 1);
        drawText(dc, call->name, 2, top, header.rightEdges[0] - 2, bottom);
        for (size_t i = 0; i < call->arguments.size() && i + 1 < header.rightEdges.size(); i++) {
            int left = header.rightEdges[i];
            if (left > row.right)
                break;
            // The current cell has the window background, where the highlight's text colour might
            // not be readable. The row's own colour is set again right after the cell.
            if (focused && selected && (int)i + 1 == c)
                SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            drawText(dc, call->arguments[i], left, top, header.rightEdges[i + 1] - 4, bottom);
            SetTextColor(dc, text);
        }
        if (call->macro && call->macro->argCount < (int)header.rightEdges.size()) {
            // The end of the macro's own arguments.
            int left = header.rightEdges[(size_t)call->macro->argCount];
            // rightEdges[argCount] is the right edge of the last defined argument, as index 0 is
            // the name column. The mark thus starts the column behind it, and it is left out when
            // no such edge exists.
            drawText(dc, "\xB6", left, top, left + 10, bottom);
        }
        break;
    }
    case kMdsTextLine:
    case kMdsComment: {
        // Two columns at least: the label in the first and the text from there to the last edge.
        // The text runs across further columns left by wider macro calls instead of stopping at
        // the second.
        ensureColumns(header, 1);
        int first = header.rightEdges[0];
        int last = header.rightEdges.back();
        drawLine(dc, first - 2, top, first - 2, bottom);
        drawLine(dc, last - 2, top, last - 2, bottom);
        drawLine(dc, 0, bottom - 1, last, bottom - 1);
        drawText(dc, static_cast<MdsTextLine*>(element)->label(), 2, top, first - 2, bottom);
        std::string line;
        element->getName(line);
        drawText(dc, line, first, top, last - 4, bottom);
        break;
    }
    case kMdsOption: {
        // Three columns at least. The first stays empty, the word stands in the second, and the
        // option's text runs from there to the last edge.
        ensureColumns(header, 2);
        int first = header.rightEdges[0];
        int second = header.rightEdges[1];
        int last = header.rightEdges.back();
        drawLine(dc, first - 2, top, first - 2, bottom);
        drawLine(dc, second - 2, top, second - 2, bottom);
        drawLine(dc, last - 2, top, last - 2, bottom);
        drawLine(dc, 0, bottom - 1, last, bottom - 1);
        drawText(dc, "Option", first, top, second - 2, bottom);
        std::string line;
        element->getName(line);
        drawText(dc, line, second, top, last - 4, bottom);
        break;
    }
    default: {
        // A folder: its bitmap and name across the row, a line under the last folder.
        MdsFolder* parent = element->parent;
        // The line marks where the folders end and the other rows begin. With 3 leading folders it
        // is drawn under row 2.
        if (parent && (int)draw.itemID + 1 == parent->countLeadingFolders() && !header.rightEdges.empty())
            drawLine(dc, 0, bottom - 1, header.rightEdges.back(), bottom - 1);
        IMAGEINFO info = {};
        int imageWidth = 0;
        // Without an image list, or if its size cannot be read, imageWidth stays 0 and the name
        // moves to the left instead of leaving a gap.
        if (editor.images && ImageList_GetImageInfo(editor.images, editor.closedImage, &info)) {
            imageWidth = info.rcImage.right - info.rcImage.left;
            int imageHeight = info.rcImage.bottom - info.rcImage.top;
            ImageList_Draw(editor.images, editor.closedImage, dc, row.left + 2, top + (bottom - top - imageHeight) / 2,
                           ILD_TRANSPARENT);
        }
        name = row.left + 2 + imageWidth + 2;
        drawText(dc, folderName(element), name, top + 1, row.right, bottom);
    }
    }
    SelectObject(dc, oldPen);
}

bool onDrawItem(TabbedEditor& editor, const DRAWITEMSTRUCT& draw)
{
    if (draw.CtlID != IDC_MDS_LIST)
        return false;
    // A list box without rows still asks for its focus to be drawn, with item number -1. There is
    // no element to read then, and the message counts as handled.
    if (draw.itemID == (UINT)-1 || listCount(editor) == 0)
        return true;
    MdsElement* element = reinterpret_cast<MdsElement*>(draw.itemData);
    if (!element)
        return false;
    // Saving and restoring the DC undoes the text colour, background mode and brush and pen
    // colours that drawRow changes.
    int saved = SaveDC(draw.hDC);
    drawRow(editor, draw, element);
    RestoreDC(draw.hDC, saved);
    return true;
}

// Declared ahead because the pane subclasses below open the menu, while its definition needs the
// command table that comes later.
void showContextMenu(TabbedEditor& editor, bool tree, POINT point);

// Subclasses of the panes --------------------------------------------------------------

class ListPane : public WindowSubclass {
public:
    ListPane(HWND list, TabbedEditor& editor) : WindowSubclass(list), editor_(editor) {}
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    TabbedEditor& editor_;
};

// Handles only the right button of the tree. The tree's Tab and Delete keys arrive as TVN_KEYDOWN
// in onNotify instead, so they are not looked for here.
class TreePane : public WindowSubclass {
public:
    TreePane(HWND tree, TabbedEditor& editor) : WindowSubclass(tree), editor_(editor) {}
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    TabbedEditor& editor_;
};

// Takes the point packed as in a mouse message's lParam, in the list's client coordinates. The
// list box names the nearest row even for a point outside and reports that in the high word.
int rowAt(const TabbedEditor& editor, LPARAM point)
{
    LRESULT hit = SendMessageA(editor.list, LB_ITEMFROMPOINT, 0, point);
    if (HIWORD(hit))
        return -1;   // outside every row
    return (int)LOWORD(hit);
}

LRESULT ListPane::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TabbedEditor& editor = editor_;
    switch (msg) {
    case WM_KEYDOWN:
        // The window is no dialog, so Tab does not move between the panes by itself. The tree's
        // side of this pair is in onNotify.
        if (wParam == VK_TAB) {
            SetFocus(editor.tree);
            return 0;
        }
        if (wParam == VK_DELETE) {
            deleteCurrentRow(editor, true);
            return 0;
        }
        if (wParam == VK_RETURN) {
            int row = currentRow(editor);
            RECT r = {};
            // The row's top left corner stands in for a mouse position when Enter opens it. If
            // there is no current row, the rectangle stays at zero.
            SendMessageA(window, LB_GETITEMRECT, (WPARAM)row, (LPARAM)&r);
            activateRow(editor, row, POINT{r.left, r.top});
            return 0;
        }
        break;
    case WM_HSCROLL: {
        // The list has to scroll first: only then does its scroll bar give the new position, which
        // the header and an open cell editor must follow.
        LRESULT r = callPrevious(window, msg, wParam, lParam);
        followScroll(editor.header, listScroll(editor));
        repositionCellEditor(editor);
        return r;
    }
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
        LRESULT r = callPrevious(window, msg, wParam, lParam);
        repositionCellEditor(editor);
        return r;
    }
    case WM_COMMAND:
        // The cell editor's own notifications: it follows its text.
        if (HIWORD(wParam) == EN_UPDATE && (HWND)lParam == editor.cellEditor)
            repositionCellEditor(editor);
        // The cell editors are children of the list, so their notifications come here and end
        // here. They do not reach the editor window's own command handling.
        return 0;
    case WM_LBUTTONDOWN: {
        int row = rowAt(editor, lParam);
        if (MdsElement* element = rowElement(editor, row); element && element->isMacroCall()) {
            // The click is turned into a position in the unscrolled row. With default widths, a
            // click at 50 after scrolling by 120 gives 170, which lies in column 1.
            int x = (short)LOWORD(lParam) + listScroll(editor);
            element->setCurrentColumn(columnAt(editor.header, x));
            redrawRow(editor, row);
        }
        // The message goes on to the list box, which makes the row current. Setting the column
        // before that means the selection is drawn with the right cell.
        break;
    }
    case WM_RBUTTONDOWN: {
        SetFocus(window);
        int row = rowAt(editor, lParam);
        // The list box does not select on the right button by itself, and the menu's commands act
        // on the current row. A click outside the rows gives -1, which clears the selection.
        SendMessageA(window, LB_SETCURSEL, (WPARAM)row, 0);
        showColumns(editor, rowElement(editor, row));
        // Stored before the menu is built, since hasMenuRow reads it to enable the edit command.
        // It is still needed when that command runs, to find the row and cell that were clicked.
        editor.menuPoint = POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        showContextMenu(editor, false, editor.menuPoint);
        return 0;
    }
    // Swallowed because the press has already opened the menu; the default handling of the release
    // would add a WM_CONTEXTMENU.
    case WM_RBUTTONUP: return 0;
    case WM_LBUTTONDBLCLK: {
        int row = rowAt(editor, lParam);
        // A double click outside the rows acts on the current one.
        if (row < 0)
            row = currentRow(editor);
        activateRow(editor, row, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return 0;
    }
    default: break;
    }
    return callPrevious(window, msg, wParam, lParam);
}

LRESULT TreePane::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_RBUTTONDOWN: {
        SetFocus(window);
        TVHITTESTINFO hit = {};
        hit.pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        HTREEITEM item = (HTREEITEM)SendMessageA(window, TVM_HITTEST, 0, (LPARAM)&hit);
        // Only the icon, the label and the state icon count. A click on the expand button, the
        // indentation or the empty area opens no menu.
        if (item && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
            // Selected before the menu is made, because its commands and their enabled states work
            // on the selected folder.
            SendMessageA(window, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
            showContextMenu(editor_, true, hit.pt);
        }
        return 0;
    }
    case WM_RBUTTONUP: return 0;
    default: return callPrevious(window, msg, wParam, lParam);
    }
}

// The subclass objects of one window's panes. They are kept in the window property
// "RwEditorPanes", where rebuildTabbedPanes finds them, and are freed by destroyEditor.
struct Panes {
    std::unique_ptr<TreePane> tree;
    std::unique_ptr<ListPane> list;
};

// Window -------------------------------------------------------------------------------

void createChildWindows(TabbedEditor& editor, Panes& panes)
{
    // Serves both the first creation and a rebuild, where the old panes are taken down first. The
    // subclass objects go before the windows they are attached to, and the font after the windows
    // that use it.
    panes.list.reset();
    panes.tree.reset();
    if (editor.header.window)
        DestroyWindow(editor.header.window);
    if (editor.tree)
        DestroyWindow(editor.tree);
    if (editor.list)
        DestroyWindow(editor.list);
    if (editor.font)
        DeleteObject(editor.font);
    // Edges, titles and scroll position described the old header control. The new one starts
    // without columns, so the record has to start empty too.
    editor.header = ColumnHeader();
    editor.shownFolder = nullptr;
    MdsPageInfo& font = editor.document.pageInfo;
    // A document without a font gets this one written into its page information, so the font
    // dialog and a later save see the same values as the panes.
    if (font.faceName.empty()) {
        font.faceName = "MS Sans Serif";
        font.pitch = 34;
        font.pointSize = 8;
    }
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give 8 * 96 / 72, rounded to 11, so -11 is passed.
    int height = -MulDiv(font.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    editor.font = CreateFontA(height, 0, 0, 0, 500, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, (DWORD)font.pitch, font.faceName.c_str());
    RECT client;
    GetClientRect(editor.window, &client);
    // Half the height less half the splitter: a client height of 400 gives 198, with the bar from
    // 198 to 202.
    editor.treeHeight = client.bottom / 2 - 2;
    HINSTANCE instance = appInstance();
    editor.tree = CreateWindowExA(0, WC_TREEVIEWA, "Tree View",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                      TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                                  0, 0, client.right, editor.treeHeight, editor.window, (HMENU)IDC_MDS_TREE, instance,
                                  nullptr);
    SendMessageA(editor.tree, WM_SETFONT, (WPARAM)editor.font, 0);
    SendMessageA(editor.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)editor.images);
    panes.tree = std::make_unique<TreePane>(editor.tree, editor);
    SetFocus(editor.tree);
    editor.focusedPane = editor.tree;
    // Creating an owner-drawn list of fixed row height sends WM_MEASUREITEM to the editor window
    // at once. The font and the window's editor pointer must therefore be in place by now. The
    // size is left at 0 until layoutPanes.
    editor.list = CreateWindowExA(0, "listbox", "Listbox",
                                  WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_WANTKEYBOARDINPUT |
                                      LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                                  0, 0, 0, 0, editor.window, (HMENU)IDC_MDS_LIST, instance, nullptr);
    SendMessageA(editor.list, WM_SETFONT, (WPARAM)editor.font, 0);
    editor.header.list = editor.list;
    editor.header.window = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_BORDER | HDS_HORZ, 0,
                                           editor.treeHeight + kSplitterHeight, client.right, 0, editor.window,
                                           (HMENU)IDC_MDS_HEADER, instance, nullptr);
    SendMessageA(editor.header.window, WM_SETFONT, (WPARAM)editor.font, 0);
    RECT area = {0, editor.treeHeight + kSplitterHeight, client.right, client.bottom};
    WINDOWPOS pos = {};
    HDLAYOUT layout = {&area, &pos};
    // The header control works out from the free area what position and height it needs in its
    // font, and only reports them in pos. The next call applies them.
    SendMessageA(editor.header.window, HDM_LAYOUT, 0, (LPARAM)&layout);
    SetWindowPos(editor.header.window, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
    ensureColumns(editor.header, 0);
    // Kept for layoutPanes, which places the list directly under the header, and for the window's
    // minimum size. It must be set before the layout at the end.
    editor.headerHeight = std::max(0, pos.cy - 1);
    ShowWindow(editor.list, SW_SHOW);
    fillTree(editor);
    panes.list = std::make_unique<ListPane>(editor.list, editor);
    layoutPanes(editor, client.right, client.bottom);
    // Set here as well as in WM_SIZE, because a rebuild replaces the panes without the window
    // changing its size.
    editor.clientWidth = client.right;
    editor.clientHeight = client.bottom;
}

// Paints only the bar, as the rest of the client area is covered by the panes, which draw
// themselves.
void paintSplitter(TabbedEditor& editor)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(editor.window, &ps);
    RECT bar = {0, editor.treeHeight, editor.clientWidth, editor.treeHeight + kSplitterHeight};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_3DLIGHT));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, light);
    drawLine(dc, 0, bar.top, bar.right, bar.top);
    SelectObject(dc, dark);
    drawLine(dc, 0, bar.bottom - 1, bar.right, bar.bottom - 1);
    // The old pen goes back into the DC first, since a pen cannot be deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
    EndPaint(editor.window, &ps);
}

// Inverting the same band twice restores it. Each change of dragTop therefore needs a call before
// it to remove the old line and one after it to draw the new one.
void invertDragLine(TabbedEditor& editor)
{
    HDC dc = GetDC(editor.window);
    RECT line = {0, editor.dragTop, editor.clientWidth, editor.dragTop + kSplitterHeight};
    InvertRect(dc, &line);
    ReleaseDC(editor.window, dc);
}

// The row at treeHeight belongs to the bar and the one at treeHeight + kSplitterHeight no longer
// does, which matches the painted rectangle.
bool overSplitter(const TabbedEditor& editor, int y)
{
    return y >= editor.treeHeight && y < editor.treeHeight + kSplitterHeight;
}

void activateEditor(TabbedEditor& editor, HWND activating)
{
    HWND frame = appState.frameWindow;
    // WM_MDIACTIVATE goes to the window that loses the activation as well as to the one that gains
    // it. Comparing with the activated window tells the two cases apart.
    if (activating == editor.window) {
        closeSelectItemWindowIfCovering(editor.window);
        if (appState.mdiClient && editor.menu)
            SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)editor.menu, (LPARAM)GetSubMenu(editor.menu, 5));
        // Loaded once and shared by all editor windows, so activating a window again loads
        // nothing.
        static HACCEL keys = LoadAcceleratorsA(appInstance(), "MDSACCEL");
        appState.currentAccelerators = keys;
        appState.gameSystemAccelerators = nullptr;
        setTipContext(IDT_TIP_DATASHEET_CATEGORIES, HELP_TABBED_EDITOR);
        setStatusHelpId(IDS_STATUS_DEFAULT);
    } else {
        // A window that puts up its own menu replaces this one at once.
        if (appState.mdiClient && frameResources.frameMenu && (!activating || !tabbedEditorOf(activating)))
            SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)frameResources.frameMenu,
                         (LPARAM)GetSubMenu(frameResources.frameMenu, kFrameWindowMenuIndex));
        if (frameResources.frameAccel)
            appState.currentAccelerators = frameResources.frameAccel;
        resetStatusContext();
    }
    // The new menu becomes visible only once the frame's menu bar is redrawn.
    if (frame)
        DrawMenuBar(frame);
}

// Close, and the end of the Windows session: true when the window may go.
bool mayClose(TabbedEditor& editor)
{
    if (editor.modified) {
        int answer = showMessageId(MB_YESNOCANCEL | MB_ICONQUESTION, IDS_SAVE_CHANGES, editor.document.path.c_str());
        if (answer == IDCANCEL)
            return false;
        // Answering Yes does not close the window by itself: errors that the user wants to see to,
        // or a save that fails or is cancelled, keep it open.
        if (answer == IDYES && (validateBeforeSave(editor) || !saveDataSheet(editor)))
            return false;
    }
    // Only a sheet that exists as a file is offered again. A new one counts from its first
    // successful save, which clears isNew.
    if (!editor.isNew && !editor.document.path.empty())
        addRecentFile(editor.document.path);
    return true;
}

void onNotify(TabbedEditor& editor, const NMHDR& header, LRESULT& result)
{
    result = 0;
    if (header.idFrom == IDC_MDS_TREE) {
        switch (header.code) {
        case TVN_SELCHANGINGA: {
            const NMTREEVIEWA& nm = reinterpret_cast<const NMTREEVIEWA&>(header);
            // The header still holds the old folder's columns at this moment. They have to be
            // stored now, because the notification that follows runs showFolder, which deletes
            // them.
            if (MdsFolder* leaving = treeFolder(editor, nm.itemOld.hItem))
                saveColumnWidths(editor, leaving);
            break;
        }
        case TVN_SELCHANGEDA: {
            const NMTREEVIEWA& nm = reinterpret_cast<const NMTREEVIEWA&>(header);
            showFolder(editor, treeFolder(editor, nm.itemNew.hItem));
            break;
        }
        case NM_SETFOCUS: editor.focusedPane = editor.tree; break;
        case TVN_KEYDOWN: {
            const NMTVKEYDOWN& nm = reinterpret_cast<const NMTVKEYDOWN&>(header);
            if (nm.wVKey == VK_TAB) {
                SetFocus(editor.list);
                // A nonzero answer keeps the key out of the tree's incremental search.
                result = 1;
            } else if (nm.wVKey == VK_DELETE) {
                if (MdsFolder* folder = selectedFolder(editor))
                    deleteFolder(editor, folder, true);
                result = 1;
            }
            break;
        }
        // While this is set, the undo and clipboard commands go to the label's edit control and
        // not to the folders.
        case TVN_BEGINLABELEDITA: editor.labelEditing = true; break;
        case TVN_ENDLABELEDITA: {
            editor.labelEditing = false;
            const NMTVDISPINFOA& nm = reinterpret_cast<const NMTVDISPINFOA&>(header);
            MdsFolder* folder = treeFolder(editor, nm.item.hItem);
            // The label is never taken as typed: a rename sets it itself, sorted.
            if (folder && nm.item.pszText)
                renameFolder(editor, folder, nm.item.pszText);
            result = 0;
            break;
        }
        default: break;
        }
        return;
    }
    if (header.idFrom == IDC_MDS_HEADER) {
        const NMHEADERA& nm = reinterpret_cast<const NMHEADERA&>(header);
        switch (header.code) {
        case HDN_BEGINTRACKA:
        // An open cell editor lies over a cell that is about to move, so it is closed before the
        // drag begins.
        case HDN_BEGINTRACKW: closeCellEditor(editor); break;
        case HDN_TRACKA:
        case HDN_TRACKW:
            if (nm.pitem && (nm.pitem->mask & HDI_WIDTH) && nm.pitem->cxy <= kMinColumnWidth)
                result = 1;
            break;
        case HDN_ENDTRACKA:
        case HDN_ENDTRACKW:
            // The same limit again for the final width. A width of 10 is not taken over, so 11 is
            // the narrowest a drag can leave.
            if (nm.pitem && (nm.pitem->mask & HDI_WIDTH) && nm.pitem->cxy > kMinColumnWidth)
                setColumnWidth(editor.header, nm.iItem, nm.pitem->cxy);
            break;
        default: break;
        }
    }
}

void onListNotify(TabbedEditor& editor, int code)
{
    switch (code) {
    // Sent for changes by mouse or keyboard. Code that sets the current row itself has to call
    // showColumns on its own.
    case LBN_SELCHANGE: showColumns(editor, rowElement(editor, currentRow(editor))); break;
    case LBN_DBLCLK: {
        MdsElement* element = rowElement(editor, currentRow(editor));
        if (element && element->isFolder())
            selectTreeFolder(editor, static_cast<MdsFolder*>(element));
        break;
    }
    case LBN_SETFOCUS: editor.focusedPane = editor.list; break;
    default: break;
    }
}

// Commands -----------------------------------------------------------------------------

void saveCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // A true answer from validateBeforeSave means that saving is called off.
    if (!validateBeforeSave(editor))
        saveDataSheet(editor);
}

void saveAsCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    if (!validateBeforeSave(editor))
        saveDataSheetAs(editor);
}

void deleteCommand(HWND window) { deleteCurrent(*editorOf(window), true); }

bool mayDelete(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // With the tree focused a selected folder is enough; with the list focused there must also be
    // a current row. Cut and copy use the same test.
    MdsFolder* folder = selectedFolder(editor);
    if (editor.focusedPane == editor.tree)
        return folder != nullptr;
    return folder && listCount(editor) > 0 && currentRow(editor) >= 0;
}

void editCellsAsTextCommand(HWND)
{
    // Takes effect in all open editors at once and is stored right away, so that the next editor
    // created reads the same value back.
    editCellsAsText = !editCellsAsText;
    HKEY key = openSettingsKey();
    writeSetting(key, setting::editCellsAsText, editCellsAsText ? 1 : 0);
    closeSettingsKey(key);
}
bool cellsAsText(HWND) { return editCellsAsText; }

void helpCommand(HWND window) { callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, HELP_TABBED_EDITOR); }

void macroHelpCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // Goes by the list's current row whichever pane has the focus, just as currentRowIsMacroCall
    // does when it enables the command.
    MdsElement* element = rowElement(editor, currentRow(editor));
    std::string name;
    if (!element || !element->getMacroName(name) || editor.document.help.empty())
        return;
    findHelpTopic(appState.frameWindow, nullptr, editor.document.help.c_str(), editor.document.gameSystemName.c_str(),
                  "Macro", name.c_str());
}

bool currentRowIsMacroCall(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    MdsElement* element = rowElement(editor, currentRow(editor));
    return element && element->isMacroCall();
}

// A file the program's game system uses is loaded from what is saved: an unsaved
// document is saved first.
void newItemCommand(HWND window) { newItem(*editorOf(window), nullptr); }
void textLineCommand(HWND window) { insertTextLine(*editorOf(window), false); }
void commentCommand(HWND window) { insertTextLine(*editorOf(window), true); }

void modifyItemCommand(HWND window)
{
    // Edits the name of the macro call in the list's current row; rows of other kinds are left
    // alone.
    TabbedEditor& editor = *editorOf(window);
    int row = currentRow(editor);
    MdsElement* element = rowElement(editor, row);
    if (element && element->isMacroCall())
        editMacroName(editor, static_cast<MdsMacroCall*>(element), row, nullptr);
}

// The row under the point where the list's menu was opened, or -1.
int menuRow(const TabbedEditor& editor) { return rowAt(editor, MAKELPARAM(editor.menuPoint.x, editor.menuPoint.y)); }

bool hasMenuRow(HWND window) { return menuRow(*editorOf(window)) >= 0; }

void editCellCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // Works from the point where the menu was opened, so the cell under the mouse is edited and
    // not merely the row's current column.
    activateRow(editor, menuRow(editor), editor.menuPoint);
}

void cutCommand(HWND window) { cutMdsElement(*editorOf(window)); }
void copyCommand(HWND window) { copyMdsElement(*editorOf(window)); }
void pasteCommand(HWND window) { pasteMdsElements(*editorOf(window)); }
bool mayPaste(HWND window) { return mayPasteMdsElements(*editorOf(window)); }

void searchCommand(HWND window) { runMdsFindDialog(window, *editorOf(window)); }
void searchAgainCommand(HWND window) { searchAgain(window, *editorOf(window)); }
void gotoLineCommand(HWND window) { runMdsGotoLineDialog(window, *editorOf(window)); }

void mergeCommand(HWND window) { mergeDataSheet(*editorOf(window)); }

// The option definitions of the document, edited in the dialog of a game system's
// data sheet on a scratch sheet and game system that lend it the document's list (and
// the sets of the document's game system) for the dialog's time.
void optionsCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // Zeroed memory stands for an empty sheet and game system, so only the fields that are lent
    // have to be filled in.
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    GameSystem* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    if (!sheet || !gs) {
        free(sheet);
        free(gs);
        showMessage("Insufficient memory.");
        return;
    }
    // The list is lent, not copied: from here until the dialog ends, the scratch game system and
    // the document refer to the same definitions.
    gs->optionDefs = editor.document.options;
    gs->dynamicOptions = editor.document.gameSystem ? editor.document.gameSystem->dynamicOptions : nullptr;
    sheet->gameSystem = gs;
    runDataSheetOptionsDialog(editor.window, sheet);
    // The dialog may have put another definition at the head of the list, so the head is taken
    // back before the scratch game system goes.
    editor.document.options = gs->optionDefs;
    // The dialog marks its sheet at every change: the document's list was edited, and
    // must be saved.
    if (sheet->flags & SHEET_CHANGED)
        setModified(editor, true);
    // Frees only the two shells. The option definitions and the dynamic options stay with their
    // owners.
    free(gs);
    free(sheet);
}

MdsFolder* currentFolder(HWND window)
{
    // Follows the focused pane: the tree's selected folder, or a folder that is the list's current
    // row.
    MdsElement* element = currentElement(*editorOf(window));
    return element && element->isFolder() ? static_cast<MdsFolder*>(element) : nullptr;
}

bool hasCurrentFolder(HWND window) { return currentFolder(window) != nullptr; }

void propertiesCommand(HWND window)
{
    if (MdsFolder* folder = currentFolder(window))
        runFolderPropertiesDialog(window, *editorOf(window), *folder);
}

void insertOptionCommand(HWND window) { insertOptionRow(*editorOf(window)); }
void newOptionCommand(HWND window) { newOptionRow(*editorOf(window)); }
bool mayInsertOption(HWND window) { return mayInsertOptionRow(*editorOf(window)); }

void infoCommand(HWND window) { editMdsInfo(*editorOf(window)); }

void optionSetsCommand(HWND window) { runOptionSetsDialog(window, *editorOf(window)); }

// The font the panes are drawn in, written to the file with it.
void fontCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    MdsPageInfo& font = editor.document.pageInfo;
    TextProperties props = {};
    lstrcpynA(props.faceName, font.faceName.c_str(), sizeof props.faceName);
    // The dialog counts in twentieths of a point: 8 points go in as 160 and come back divided by
    // 20.
    props.fontSize = (short)(font.pointSize * 20);
    props.pitchAndFamily = (unsigned char)font.pitch;
    if (!chooseTextFont(editor.window, &props))
        return;
    // Confirming the dialog without a change neither marks the document nor rebuilds the panes.
    if (lstrcmpiA(props.faceName, font.faceName.c_str()) == 0 && props.fontSize == font.pointSize * 20 &&
        props.pitchAndFamily == (unsigned char)font.pitch)
        return;
    font.faceName = props.faceName;
    font.pointSize = (short)(props.fontSize / 20);
    font.pitch = props.pitchAndFamily;
    setModified(editor, true);
    // The font also sets the row height and the header height, which are fixed when the windows
    // are made. The panes are therefore created anew instead of just being sent the font.
    rebuildTabbedPanes(editor);
}

void loadThisCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    // Loading reads the file at the document's path, so the edits must be in it first. An untitled
    // sheet has no file yet and is saved even without changes; if that fails, nothing is loaded.
    if ((editor.modified || editor.untitled) && (validateBeforeSave(editor) || !saveDataSheet(editor)))
        return;
    loadDataSheetFile(editor.document.path.c_str(), editor.title.c_str());
}

void unloadThisCommand(HWND window)
{
    TabbedEditor& editor = *editorOf(window);
    unloadDataSheet(editor.document.gameSystemName.c_str(), editor.title.c_str());
}

// Each row gives the command's id, the function that runs it, a test for whether it is enabled and
// a test for its check mark, with null where there is none. Menus and WM_COMMAND work from the
// same rows, so a command added here is covered in both.
const Command kTabbedEditorCommands[] = {
    {IDM_FILE_SAVE, saveCommand, nullptr, nullptr},
    {IDM_SAVE_AS, saveAsCommand, nullptr, nullptr},
    {IDM_CLEAR, deleteCommand, mayDelete, nullptr},
    {IDM_DELETE_ITEM, deleteCommand, mayDelete, nullptr},
    {IDM_NEW_CATEGORY, newCategory, nullptr, nullptr},
    {IDM_INSERT_SUBLIST, newSublist, hasSelectedFolder, nullptr},
    {IDM_INSERT_COLUMN, insertColumnCommand, currentIsMacroCall, nullptr},
    {IDM_DELETE_COLUMN, deleteColumnCommand, currentIsMacroCall, nullptr},
    {IDM_EDIT_CELLS_AS_TEXT, editCellsAsTextCommand, nullptr, cellsAsText},
    {IDM_HELP, helpCommand, nullptr, nullptr},
    {IDM_HELP_GAME_SYSTEM, macroHelpCommand, currentRowIsMacroCall, nullptr},
    {IDM_NEW_MACRO_ITEM, newItemCommand, hasSelectedFolder, nullptr},
    {IDM_INSERT_TEXT_LINE, textLineCommand, hasSelectedFolder, nullptr},
    {IDM_INSERT_COMMENT, commentCommand, hasSelectedFolder, nullptr},
    {IDM_MODIFY_ITEM, modifyItemCommand, currentRowIsMacroCall, nullptr},
    {IDM_EDIT_CELL, editCellCommand, hasMenuRow, nullptr},
    {IDM_GOTO_LINE, gotoLineCommand, nullptr, nullptr},
    {IDM_MERGE_DATASHEET, mergeCommand, nullptr, nullptr},
    {IDM_MDS_FONT, fontCommand, nullptr, nullptr},
    {IDM_MDS_OPTIONS, optionsCommand, nullptr, nullptr},
    {IDM_OPTION_SETS, optionSetsCommand, nullptr, nullptr},
    {IDM_MDS_INFO, infoCommand, nullptr, nullptr},
    {IDM_INSERT_OPTION, insertOptionCommand, mayInsertOption, nullptr},
    {IDM_INSERT_NEW_OPTION, newOptionCommand, mayInsertOption, nullptr},
    {IDM_MDS_PROPERTIES, propertiesCommand, hasCurrentFolder, nullptr},
    {IDM_CUT, cutCommand, mayDelete, nullptr},
    {IDM_COPY, copyCommand, mayDelete, nullptr},
    {IDM_PASTE, pasteCommand, mayPaste, nullptr},
    {IDM_SEARCH, searchCommand, nullptr, nullptr},
    {IDM_SEARCH_AGAIN, searchAgainCommand, nullptr, nullptr},
    {IDM_LOAD_THIS_DATASHEET, loadThisCommand, nullptr, nullptr},
    {IDM_UNLOAD_THIS_DATASHEET, unloadThisCommand, nullptr, nullptr},
};

// Empty, as this editor has no commands to report as unavailable. It is still passed along to the
// shared menu and command functions.
constexpr std::span<const UnavailableCommand> kTabbedEditorUnavailable{};

// Undo belongs to the text being typed, in a folder's name or a cell; the elements
// themselves keep no undo.
void enableUndo(const TabbedEditor& editor, HMENU menu)
{
    // IDM_UNDO has no row in the command table, so its state is set here, after the table's
    // commands have been updated.
    bool typing = editor.labelEditing || editor.cellEditor;
    EnableMenuItem(menu, IDM_UNDO, MF_BYCOMMAND | (typing ? MF_ENABLED : MF_GRAYED));
}

}   // namespace

// The caller owns the returned menu and has to destroy it. The commands sit in its first submenu,
// whose states are set before it is handed out; the result is null if the resource cannot be
// loaded.
HMENU makeTabbedContextMenu(TabbedEditor& editor, bool tree)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), tree ? "MDSTVTools" : "MDSTools");
    if (HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr) {
        updateMenuCommands(popup, kTabbedEditorCommands, editor.window);
        greyUnavailableCommands(popup, kTabbedEditorUnavailable);
        enableUndo(editor, popup);
    }
    return menu;
}

namespace {

void showContextMenu(TabbedEditor& editor, bool tree, POINT point)
{
    HMENU menu = makeTabbedContextMenu(editor, tree);
    if (!menu)
        return;
    // The point is in the client coordinates of the pane that was clicked, while the popup needs
    // screen coordinates.
    ClientToScreen(tree ? editor.tree : editor.list, &point);
    // The choice is posted to the editor window as WM_COMMAND and not returned, so the menu can be
    // destroyed before the command runs.
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, editor.window, nullptr);
    DestroyMenu(menu);
}

void initMenu(TabbedEditor& editor, HMENU menu)
{
    updateRecentFilesMenu(appState.frameWindow, menu);
    updateMenuCommands(menu, kTabbedEditorCommands, editor.window);
    greyUnavailableCommands(menu, kTabbedEditorUnavailable);
    enableUndo(editor, menu);
}

// The editor handed to WM_MDICREATE until its window takes it over.
TabbedEditor* unattachedEditor = nullptr;

LRESULT createEditor(HWND window, LPARAM lParam)
{
    // The editor travels in two steps: the creation parameters of an MDI child point to the
    // MDICREATESTRUCT of openTabbedDataSheet, whose lParam is the record.
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* mdi = create ? reinterpret_cast<const MDICREATESTRUCTA*>(create->lpCreateParams) : nullptr;
    TabbedEditor* editor = mdi ? reinterpret_cast<TabbedEditor*>(mdi->lParam) : nullptr;
    if (!editor)
        return 0;
    // Clearing this tells openTabbedDataSheet that the window now owns the record. From here on it
    // is destroyEditor that frees it.
    if (editor == unattachedEditor)
        unattachedEditor = nullptr;
    HKEY key = openSettingsKey();
    editCellsAsText = readSetting(key, setting::editCellsAsText) != 0;
    closeSettingsKey(key);
    editor->window = window;
    // Stored before the panes are created, because they send messages to this window while being
    // made, and those need the editor.
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)editor);
    editor->menu = LoadMenuA(appInstance(), "QVTDS");
    auto* panes = new Panes;
    SetPropA(window, "RwEditorPanes", panes);
    createChildWindows(*editor, *panes);
    // The title is set through the same message that is sent after the sheet has been saved under
    // another name.
    SendMessageA(window, kMsgRetitleSheetWindow, 0, 0);
    return 0;
}

void destroyEditor(HWND window, TabbedEditor* editor)
{
    // The cell editors are the list's children, destroyed after this record otherwise.
    destroyCellEditors(*editor);
    freeDisplaySheet(*editor);
    // WM_DESTROY reaches this window before its children are destroyed, so the subclass objects
    // are removed while the tree and the list still exist.
    auto* panes = static_cast<Panes*>(RemovePropA(window, "RwEditorPanes"));
    delete panes;
    // The tree outlives this function and must not keep an image list that is destroyed a few
    // lines below.
    if (editor->tree)
        SendMessageA(editor->tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    // The frame must not keep a menu that goes with the window.
    HWND frame = appState.frameWindow;
    if (editor->menu && frame && IsWindow(frame) && GetMenu(frame) == editor->menu && appState.mdiClient &&
        frameResources.frameMenu)
        SendMessageA(appState.mdiClient, WM_MDISETMENU, (WPARAM)frameResources.frameMenu,
                     (LPARAM)GetSubMenu(frameResources.frameMenu, kFrameWindowMenuIndex));
    // Asked again after the frame was given its own menu: the editor's menu is destroyed only if
    // the frame no longer shows it.
    if (editor->menu && (!frame || !IsWindow(frame) || GetMenu(frame) != editor->menu))
        DestroyMenu(editor->menu);
    if (editor->images)
        ImageList_Destroy(editor->images);
    if (editor->font)
        DeleteObject(editor->font);
    // The child windows are destroyed after this and can still send notifications. With the
    // pointer cleared they get the default handling instead of reaching a freed record.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    delete editor;
}

LRESULT CALLBACK tabbedDataSheetWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TabbedEditor* editor = editorOf(window);
    // Messages before WM_CREATE has stored the editor, and after WM_DESTROY has freed it, take
    // this path.
    if (!editor) {
        if (msg == WM_CREATE)
            return createEditor(window, lParam);
        return DefMDIChildProcA(window, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_DESTROY: destroyEditor(window, editor); return 0;
    case WM_SIZE:
        // Minimising leaves the panes as they are, so that the splitter position is not squeezed
        // into a client area without height.
        if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && editor->tree && editor->list)
            layoutPanes(*editor, LOWORD(lParam), HIWORD(lParam));
        editor->clientWidth = LOWORD(lParam);
        editor->clientHeight = HIWORD(lParam);
        // Goes on to DefMDIChildProc, which needs WM_SIZE to keep the MDI client's maximised state
        // right.
        break;
    case WM_SETFOCUS:
        // Hands the focus to the pane that had it last, so that coming back to the window
        // continues in the same place.
        SetFocus(editor->focusedPane ? editor->focusedPane : editor->tree);
        closeSelectItemWindowIfCovering(window);
        return 0;
    case WM_CLOSE:
        if (!mayClose(*editor))
            return 0;
        // The default handling then destroys the window, which leads to destroyEditor.
        break;
    case WM_QUERYENDSESSION: return mayClose(*editor) ? 1 : 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        int frameSize = GetSystemMetrics(SM_CYSIZEFRAME);
        info->ptMinTrackSize.x = 100 + 2 * GetSystemMetrics(SM_CXSIZEFRAME);
        info->ptMinTrackSize.y = 112 + editor->headerHeight + 2 * frameSize + GetSystemMetrics(SM_CYCAPTION);
        return 0;
    }
    case WM_PAINT: paintSplitter(*editor); return 0;
    case WM_DRAWITEM: return onDrawItem(*editor, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlID != IDC_MDS_LIST)
            break;
        HDC dc = GetDC(window);
        // The row height comes from the editor's font, which exists by the time the list is made.
        // A text height of 13 gives rows of 17 pixels.
        HGDIOBJ old = SelectObject(dc, editor->font ? (HGDIOBJ)editor->font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        measure->itemHeight = (UINT)(tm.tmHeight + 4);
        return TRUE;
    }
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        if (LOWORD(wParam) == VK_TAB || (msg == WM_CHARTOITEM && LOWORD(wParam) == '\t')) {
            SetFocus(editor->tree);
            // -2 tells the list box that the key is dealt with and needs no action; -1 below asks
            // for its usual one.
            return -2;
        }
        return -1;
    case WM_NOTIFY: {
        LRESULT result = 0;
        onNotify(*editor, *reinterpret_cast<const NMHDR*>(lParam), result);
        return result;
    }
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        // The order of the tests matters: list notifications first, then the texts being typed,
        // and only then the command table. Undo, cut, copy and paste thus go to an open edit field
        // before they can act on elements.
        if (lParam && (HWND)lParam == editor->list) {
            onListNotify(*editor, HIWORD(wParam));
            return 0;
        }
        if (id == kCmdNextArgument) {
            editNextArgument(*editor);
            return 0;
        }
        // Indexed by id - IDM_UNDO, so the resource ids for undo, cut, copy, paste and clear must
        // follow each other in exactly this order.
        static const UINT kEditMessages[] = {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
        if (editor->cellEditor && id >= IDM_UNDO && id <= IDM_PASTE) {
            SendMessageA(editor->cellEditor, kEditMessages[id - IDM_UNDO], 0, 0);
            return 0;
        }
        // Commands from here on may delete or replace the element being edited, so the cell editor
        // must be gone before they run.
        closeCellEditor(*editor);
        if (editor->labelEditing && id >= IDM_UNDO && id <= IDM_CLEAR) {
            if (HWND edit = (HWND)SendMessageA(editor->tree, TVM_GETEDITCONTROL, 0, 0))
                SendMessageA(edit, kEditMessages[id - IDM_UNDO], 0, 0);
            return 0;
        }
        // findCommand catches a command that is in the table but was not run, for example because
        // it is disabled. It ends here and is not passed on to the frame.
        if (runCommand(kTabbedEditorCommands, window, id) || findCommand(kTabbedEditorCommands, id))
            return 0;
        if (reportUnavailableCommand(kTabbedEditorUnavailable, id))
            return 0;
        // The utilities every window offers.
        frameHelpCommand(window, id, lParam);
        return 0;
    }
    case WM_INITMENU: initMenu(*editor, (HMENU)wParam); return 0;
    case WM_INITMENUPOPUP:
        // A nonzero high word means the window's system menu, which has none of the editor's
        // commands.
        if (!HIWORD(lParam)) {
            updateMenuCommands((HMENU)wParam, kTabbedEditorCommands, window);
            greyUnavailableCommands((HMENU)wParam, kTabbedEditorUnavailable);
            enableUndo(*editor, (HMENU)wParam);
        }
        return 0;
    case kMsgFindUnavailableCommand: return (LRESULT)findUnavailableCommand(kTabbedEditorUnavailable, (UINT)wParam);
    case WM_SETCURSOR:
        if ((HWND)wParam == window && LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            // The sizing cursor is kept for the whole drag, even where the mouse leaves the bar.
            if (editor->dragging || overSplitter(*editor, p.y)) {
                SetCursor(LoadCursor(nullptr, IDC_SIZENS));
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN: {
        int y = (short)HIWORD(lParam);
        if (!overSplitter(*editor, y))
            break;
        // With the mouse captured, the moves and the release arrive here even when the pointer is
        // over a pane or outside the window.
        SetCapture(window);
        editor->dragging = true;
        editor->dragTop = editor->treeHeight;
        invertDragLine(*editor);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (editor->dragging) {
            // Removes the old line, moves it and draws it at the new place. The panes keep their
            // size until the button is released.
            invertDragLine(*editor);
            editor->dragTop = splitterLineTop(*editor, (short)HIWORD(lParam));
            invertDragLine(*editor);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (editor->dragging) {
            // The line is removed while dragTop still says where it is, and before the panes are
            // moved over it.
            invertDragLine(*editor);
            editor->dragging = false;
            ReleaseCapture();
            editor->treeHeight = editor->dragTop;
            layoutPanes(*editor, editor->clientWidth, editor->clientHeight);
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        break;
    case WM_MDIACTIVATE: activateEditor(*editor, (HWND)lParam); return 0;
    case kMsgRetitleSheetWindow: SetWindowTextA(window, editor->title.c_str()); return 0;
    case kMsgSaveIfModified:
        // A new sheet is saved even if nothing was changed in it, as it has not been written to a
        // file before.
        if ((editor->modified || editor->isNew) && !validateBeforeSave(*editor))
            saveDataSheet(*editor);
        return 0;
    default:
        // The help message of the common dialogs gets its number at run time, so it cannot be a
        // case label; 0 stands for not having one.
        if (appState.commdlgHelpMessage && msg == appState.commdlgHelpMessage) {
            callWinHelp(window, appState.mainHelpFile.c_str(), HELP_CONTEXT, 152);
            return 0;
        }
        break;
    }
    return DefMDIChildProcA(window, msg, wParam, lParam);
}

}   // namespace

// Column header ------------------------------------------------------------------------

void ensureColumns(ColumnHeader& header, int index)
{
    // Makes the columns up to and including index. rightEdges holds running sums, not widths:
    // edges {60} and index 2 give {60, 160, 260}. titles grows along with it, so the two keep the
    // same length.
    if (index < (int)header.rightEdges.size())
        return;
    int previousLast = header.rightEdges.empty() ? 0 : header.rightEdges.back();
    while ((int)header.rightEdges.size() <= index) {
        header.rightEdges.push_back((header.rightEdges.empty() ? 0 : header.rightEdges.back()) + kDefaultColumnWidth);
        header.titles.emplace_back();
        if (header.window) {
            HDITEMA item = {};
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
            item.fmt = HDF_STRING | HDF_LEFT;
            item.cxy = kDefaultColumnWidth;
            char empty[] = "";
            item.pszText = empty;
            // The new edge is already in the vector, so its index is size - 1, which appends the
            // item to the header control.
            SendMessageA(header.window, HDM_INSERTITEMA, header.rightEdges.size() - 1, (LPARAM)&item);
        }
    }
    setHorizontalExtent(header);
    if (header.list) {
        RECT r;
        GetClientRect(header.list, &r);
        // Only the part right of the former last column has changed. The edge is moved by the
        // scroll position to get a client coordinate.
        r.left = previousLast - header.scroll;
        InvalidateRect(header.list, &r, FALSE);
    }
}

int columnWidth(ColumnHeader& header, int index)
{
    // A column asked for by its width is made if it is missing, so a reader can change the header.
    // The width is the difference of two edges: with {60, 160} column 1 is 100 wide.
    ensureColumns(header, index);
    return header.rightEdges[(size_t)index] - (index > 0 ? header.rightEdges[(size_t)index - 1] : 0);
}

void setColumnWidth(ColumnHeader& header, int index, int width)
{
    int change = width - columnWidth(header, index);
    // All later columns move along, so their widths stay the same. With edges 100, 200, 300,
    // setting column 1 to 150 gives 100, 250, 350.
    for (size_t i = (size_t)index; i < header.rightEdges.size(); i++)
        header.rightEdges[i] += change;
    if (header.list) {
        RECT r;
        GetClientRect(header.list, &r);
        r.left = (index > 0 ? header.rightEdges[(size_t)index - 1] : 0) - header.scroll;
        InvalidateRect(header.list, &r, FALSE);
    }
    setHorizontalExtent(header);
    // A smaller extent can make the list box scroll back, so the header is placed again by the
    // actual position.
    if (header.list)
        followScroll(header, GetScrollPos(header.list, SB_HORZ));
    // The header control keeps widths of its own and has to be told when the change did not come
    // from dragging it.
    setHeaderItem(header, index);
}

void setColumnTitle(ColumnHeader& header, int index, const std::string& title)
{
    ensureColumns(header, index);
    // Skipping equal titles spares the header control a redraw each time another row becomes
    // current.
    if (header.titles[(size_t)index] == title)
        return;
    header.titles[(size_t)index] = title;
    setHeaderItem(header, index);
}

void clearColumnTitles(ColumnHeader& header)
{
    for (size_t i = 0; i < header.titles.size(); i++)
        setColumnTitle(header, (int)i, "");
    // Without this, showColumns would take the blank titles for those of the macro shown last and
    // not put them back.
    header.macroName.clear();
}

void deleteAllColumns(ColumnHeader& header)
{
    if (header.window)
        while (SendMessageA(header.window, HDM_DELETEITEM, 0, 0)) {
        }
    header.rightEdges.clear();
    header.titles.clear();
    header.macroName.clear();
    setHorizontalExtent(header);
}

// The edge itself belongs to the next column: with edges 100 and 200, x = 99 gives 0 and x = 100
// gives 1. Right of the last edge the last column is returned, so 250 gives 1 too.
int columnAt(const ColumnHeader& header, int x)
{
    for (size_t i = 0; i < header.rightEdges.size(); i++)
        if (header.rightEdges[i] > x)
            return (int)i;
    return header.rightEdges.empty() ? 0 : (int)header.rightEdges.size() - 1;
}

// Editor -------------------------------------------------------------------------------

bool registerTabbedDataSheetClass()
{
    // The list-view classes are named for the header control, which belongs to that group.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = tabbedDataSheetWndProc;
    wc.hInstance = appInstance();
    wc.hIcon = LoadIconA(appInstance(), MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kTabbedDataSheetClassName;
    return RegisterClassA(&wc) != 0;
}

TabbedEditor* tabbedEditorOf(HWND window)
{
    char name[64];
    // The class is checked before the user data is read, because other windows may keep something
    // else there. Windows of other classes give null.
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, kTabbedDataSheetClassName) != 0)
        return nullptr;
    return editorOf(window);
}

// Opens a sheet from a file handle, or an empty one for the named game system. The result is null
// if memory is short, the file cannot be read or the window cannot be made. The function does not
// close the handle itself.
HWND openTabbedDataSheet(HANDLE file, const char* title, const char* path, bool isNew, const char* gameSystemName)
{
    auto editor = std::make_unique<TabbedEditor>();
    MacroDataSheet& doc = editor->document;
    editor->isNew = editor->untitled = isNew;
    if (isNew) {
        makeUntitledName(editor->title);
        // A new sheet has no file yet, so the made-up title stands in for its path in messages
        // until it is saved.
        doc.path = editor->title;
    } else {
        editor->title = title ? title : "";
        doc.path = path ? path : "";
    }
    if (file && file != INVALID_HANDLE_VALUE) {
        Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        if (!context) {
            showMessage("Insufficient memory.");
            return nullptr;
        }
        // The document reads through a Sheet, so a zeroed one carries the handle, name and path
        // for the length of the call.
        context->io.handle = file;
        lstrcpynA(context->name, editor->title.c_str(), sizeof context->name);
        lstrcpynA(context->path, doc.path.c_str(), sizeof context->path);
        int read = doc.read(context, false);
        // The definitions collected while reading hang on the scratch sheet and must be freed
        // before it.
        freeDefineValueList(context->defines);
        free(context);
        if (!read) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return nullptr;
        }
        doc.gameSystem = findGameSystem(doc.gameSystemName.c_str(), &gameSystems);
        if (GameSystem* gs = doc.gameSystem) {
            // A negative level means that the game system has none yet: it then takes over the
            // sheet's level and no warning appears. Two known levels that differ only give the
            // warning, and the sheet still opens.
            if (gs->level >= 0 && gs->level != doc.level)
                showMessageBox(GetActiveWindow(), "Level Mismatch", MB_ICONEXCLAMATION, "%s",
                               "The level of the game system loaded does not match the level of this file.There may "
                               "be incompatibilities between the macros defined for the game system and the macros "
                               "used in this file.");
            else if (gs->level < 0)
                gs->level = doc.level;
        }
    } else {
        doc.gameSystemName = gameSystemName ? gameSystemName : "";
        doc.gameSystem = findGameSystem(doc.gameSystemName.c_str(), &gameSystems);
        if (doc.gameSystem)
            doc.level = (short)doc.gameSystem->level;
    }
    if (isNew) {
        doc.copyright.clear();
        doc.title.clear();
    }
    doc.window = nullptr;
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR, 2, 0);
    if (images) {
        HBITMAP open = LoadBitmapA(appInstance(), "openlist");
        HBITMAP closed = LoadBitmapA(appInstance(), "closlist");
        BITMAP size = {};
        // An image list takes its image size when it is created, so bitmaps of another size need a
        // new list before they are added.
        if (open && GetObjectA(open, sizeof size, &size) && (size.bmWidth != 16 || size.bmHeight != 16)) {
            ImageList_Destroy(images);
            images = ImageList_Create(size.bmWidth, size.bmHeight, ILC_COLOR, 2, 0);
        }
        editor->openImage = ImageList_Add(images, open, nullptr);
        editor->closedImage = ImageList_Add(images, closed, nullptr);
        // ImageList_Add copies the pictures, so the bitmaps themselves are no longer needed.
        DeleteObject(open);
        DeleteObject(closed);
    }
    editor->images = images;
    MDICREATESTRUCTA create = {};
    create.szClass = kTabbedDataSheetClassName;
    create.szTitle = editor->title.c_str();
    create.hOwner = appInstance();
    create.x = create.y = create.cx = create.cy = CW_USEDEFAULT;
    create.style = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    create.lParam = (LPARAM)editor.get();
    TabbedEditor* owned = editor.release();   // the window owns it from its WM_CREATE on
    unattachedEditor = owned;
    HWND window = appState.mdiClient ? (HWND)SendMessageA(appState.mdiClient, WM_MDICREATE, 0, (LPARAM)&create)
                                     : nullptr;
    // Still set means that createEditor did not run and no window owns the record, so it is freed
    // here along with its images.
    if (unattachedEditor == owned) {
        unattachedEditor = nullptr;
        if (owned->images)
            ImageList_Destroy(owned->images);
        delete owned;
        return nullptr;
    }
    if (!window)
        return nullptr;   // its window took it and has freed it again
    owned->document.window = window;
    InvalidateRect(window, nullptr, TRUE);
    // The sheet names further data files it builds on. They are loaded into its game system, which
    // therefore has to be loaded already.
    if (!owned->document.dataFiles.empty()) {
        if (!owned->document.gameSystem)
            showInternalError("tabds", __LINE__);
        else
            for (const std::string& name : owned->document.dataFiles)
                loadDataSheetByName(nullptr, owned->document.gameSystem, name.c_str(), 0);
    }
    return window;
}

void layoutPanes(TabbedEditor& editor, int width, int height)
{
    // When the window gets too low for the tree, header and a little list, the space is split
    // evenly. With height 100, header 18 and tree 90, the tree gets (100 - 18 - 4) / 2 = 39, and
    // the list the same.
    if (height < editor.treeHeight + editor.headerHeight + 8)
        editor.treeHeight = (height - editor.headerHeight - 4) / 2;
    editor.listHeight = height - editor.treeHeight - editor.headerHeight - kSplitterHeight;
    if (editor.tree)
        MoveWindow(editor.tree, 0, 0, width, editor.treeHeight, TRUE);
    if (editor.header.window) {
        int scroll = editor.list ? GetScrollPos(editor.list, SB_HORZ) : 0;
        editor.header.scroll = scroll;
        // Same offset as in followScroll: shifted left by the scroll position and wider by as
        // much, so that the columns stay above their cells.
        MoveWindow(editor.header.window, -scroll, editor.treeHeight + kSplitterHeight, width + scroll,
                   editor.headerHeight, TRUE);
    }
    if (editor.list)
        MoveWindow(editor.list, 0, editor.treeHeight + editor.headerHeight + kSplitterHeight, width,
                   std::max(0, editor.listHeight), TRUE);
}

int splitterLineTop(const TabbedEditor& editor, int y)
{
    // Keeps the line inside the margins: with a client height of 400, y = 20 gives 56 and y = 390
    // gives 344.
    if (y < kSplitterMargin)
        return kSplitterMargin;
    return std::min(y, editor.clientHeight - kSplitterMargin);
}

COLORREF selectedRowColour(COLORREF inactiveBorder)
{
    // One tenth brighter and held at 255: a part of 200 becomes 220, while 244 would be 268 and
    // stops at 255. Without the limit, the value would wrap around in the colour's byte.
    auto lighter = [](int part) { return std::min(255, (int)(part * 1.1)); };
    return RGB(lighter(GetRValue(inactiveBorder)), lighter(GetGValue(inactiveBorder)),
               lighter(GetBValue(inactiveBorder)));
}

// Gives "Untitled" if no name starts with it, otherwise the highest number found plus one.
// "Untitled" alone leads to "Untitled 1"; together with "untitled 3" it leads to "Untitled 4".
// Gaps are not filled.
std::string uniqueUntitledName(const std::vector<std::string>& names)
{
    const char* prefix = "Untitled";
    const size_t length = strlen(prefix);
    long largest = -1;
    for (const std::string& name : names) {
        if (name.size() < length || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), (int)length, prefix,
                                                   (int)length) != CSTR_EQUAL)
            continue;
        // strtol skips the blank and gives 0 where no number follows, so "Untitled" and "Untitled
        // Weapons" both count as 0. Negative numbers are raised to 0 as well.
        long number = strtol(name.c_str() + length, nullptr, 10);
        largest = std::max(largest, std::max(0L, number));
    }
    if (largest < 0)
        return prefix;
    return std::string(prefix) + " " + std::to_string(largest + 1);
}

void showFolder(TabbedEditor& editor, MdsFolder* folder)
{
    // Drawing is off while the rows are exchanged, so a long folder does not flicker row by row.
    SendMessageA(editor.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(editor.list, LB_RESETCONTENT, 0, 0);
    if (folder) {
        // Rows are drawn from their element: the list keeps no text of its own.
        SendMessageA(editor.list, LB_INITSTORAGE, folder->children.size(), 0);
        // Added in the vector's order, which makes row numbers and indexes into children the same.
        // Other functions depend on that.
        for (MdsElement* child : folder->children)
            SendMessageA(editor.list, LB_ADDSTRING, 0, (LPARAM)child);
    }
    SendMessageA(editor.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(editor.list, nullptr, TRUE);
    // The old folder's widths are lost here. They must have been stored with saveColumnWidths
    // before, as happens when the tree's selection is about to change.
    deleteAllColumns(editor.header);
    editor.shownFolder = folder;
    if (!folder)
        return;
    // A folder without widths of its own starts with those of its parent. From then on it has its
    // own set, and later changes do not reach back to the parent.
    if (!folder->columnWidths && folder->parent && folder->parent->columnWidths)
        folder->columnWidths = folder->parent->columnWidths;
    if (folder->columnWidths)
        for (size_t i = 0; i < folder->columnWidths->size(); i++)
            setColumnWidth(editor.header, (int)i, (*folder->columnWidths)[i]);
    if (!folder->children.empty()) {
        // The first row becomes current, and its titles are set by hand because this message sends
        // no notification.
        SendMessageA(editor.list, LB_SETCURSEL, 0, 0);
        showColumns(editor, folder->children[0]);
    }
}

MdsFolder* selectedFolder(const TabbedEditor& editor)
{
    if (!editor.tree)
        return nullptr;
    return treeFolder(editor, (HTREEITEM)SendMessageA(editor.tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

MdsElement* currentElement(const TabbedEditor& editor)
{
    // The tree answers with its folder, the list with its current row. Commands that use this
    // function therefore depend on which pane had the focus last.
    if (editor.focusedPane == editor.tree)
        return selectedFolder(editor);
    return rowElement(editor, currentRow(editor));
}

// Inserts the element behind the current row when the folder is on screen, else at the end, and
// keeps the folders in front of the other rows. A null folder means the top level of the document.
void addChild(TabbedEditor& editor, MdsFolder* folder, MdsElement* element)
{
    std::vector<MdsElement*>& children = siblingsOf(editor, folder);
    int leading = leadingFolders(children);
    bool shown = folder && folder == editor.shownFolder && folder == selectedFolder(editor);
    int position = (int)children.size();
    if (shown)
        position = std::min((int)children.size(), currentRow(editor) + 1);
    // Say two folders are followed by two other rows. With row 3 current the position would be 4,
    // and a new folder is pulled back to 2; with row 0 current it would be 1, and a text line is
    // pushed on to 2.
    if (element->isFolder())
        position = std::min(position, leading);
    else
        position = std::max(position, leading);
    element->parent = folder;
    element->depth = folder ? folder->depth + 1 : 0;
    children.insert(children.begin() + position, element);
    // Inserted at the same index as in the vector, so that row numbers and children stay in step.
    if (shown)
        SendMessageA(editor.list, LB_INSERTSTRING, (WPARAM)position, (LPARAM)element);
}

void saveColumnWidths(TabbedEditor& editor, MdsFolder* folder)
{
    if (!folder)
        return;
    ColumnHeader& header = editor.header;
    // A header without columns empties the stored widths instead of keeping old ones. A folder
    // that has none stays without, and can still take its parent's.
    if (header.rightEdges.empty()) {
        if (folder->columnWidths)
            folder->columnWidths->clear();
        return;
    }
    std::vector<short> widths;
    // Stores widths and not edges: edges 100 and 250 become 100 and 150. showFolder feeds them
    // back through setColumnWidth.
    for (size_t i = 0; i < header.rightEdges.size(); i++)
        widths.push_back((short)columnWidth(header, (int)i));
    folder->columnWidths = std::move(widths);
}

void setModified(TabbedEditor& editor, bool modified) { editor.modified = modified; }

// Adds a folder with all its subfolders to the tree. If it has a parent, that parent must already
// have its item, or the folder would appear at the top level.
void insertFolderInTree(TabbedEditor& editor, MdsFolder* folder)
{
    insertFolderItem(editor, folder, folder->parent ? folder->parent->treeItem : nullptr);
    addChildrenToTree(editor, folder);
}

void deleteCurrentElement(TabbedEditor& editor, bool ask) { deleteCurrent(editor, ask); }

bool validateBeforeSave(TabbedEditor& editor)
{
    std::vector<MdsError> errors;
    // validate answers true when it has found errors, and fills the list with them.
    if (!editor.document.validate(errors))
        return false;
    // True means do not save. The dialog's OK lets the save go on in spite of the errors; any
    // other way of ending it stops the save.
    return runMdsErrorsDialog(editor.window, editor, errors) != IDOK;
}

bool saveDataSheet(TabbedEditor& editor)
{
    // The widths on screen are stored with a folder only when the selection leaves it. Those of
    // the folder still selected have to be collected before writing.
    saveColumnWidths(editor, selectedFolder(editor));
    // Saving under a name clears untitled and then calls this function again, so the two do not
    // call each other endlessly.
    if (editor.untitled)
        return saveDataSheetAs(editor);
    const std::string& path = editor.document.path;
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(path.c_str(), drive, dir, name, ext);
    char temp[MAX_PATH];
    // The sheet is first written to a temporary file in the same directory. A write that fails
    // halfway thus leaves the existing file as it was. The six X are the part that _mktemp
    // replaces.
    snprintf(temp, sizeof temp, "%s%sdsXXXXXX", drive, dir);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (_mktemp(temp))
        file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_CREATE_DATASHEET, path.c_str());
        return false;
    }
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    int written = 0;
    if (context) {
        context->io.handle = file;
        editor.document.window = editor.window;
        written = editor.document.write(context);
        free(context);
    } else {
        showMessage("Insufficient memory.");
    }
    // Closed before the replacement, because the file was opened without sharing and could not be
    // moved while open.
    CloseHandle(file);
    // Whether writing or replacing fails, the temporary file is removed, the document stays marked
    // as modified and the caller learns of it.
    if (!written || !replaceFileWithBackup(temp, path.c_str(), drive, dir, name)) {
        DeleteFileA(temp);
        return false;
    }
    editor.isNew = false;
    editor.modified = false;
    GameSystem* gs = nullptr;
    // If the program is using this sheet, it is loaded again so that it works with the version
    // just saved.
    if (findLoadedDataSheet(path.c_str(), &gs))
        loadDataSheetFile(path.c_str(), editor.title.c_str());
    return true;
}

bool saveDataSheetAs(TabbedEditor& editor)
{
    char file[MAX_PATH] = "";
    char fileTitle[256] = "";
    std::string folder;
    if (editor.untitled) {
        // A sheet without a file starts the dialog in its game system's directory; without a game
        // system the dialog picks its own.
        if (editor.document.gameSystem)
            getGameSystemDir(editor.document.gameSystem, folder);
    } else {
        lstrcpynA(file, editor.document.path.c_str(), sizeof file);
        lstrcpynA(fileTitle, editor.title.c_str(), sizeof fileTitle);
        char drive[_MAX_DRIVE], dir[_MAX_DIR];
        _splitpath(editor.document.path.c_str(), drive, dir, nullptr, nullptr);
        folder = std::string(drive) + dir;
        // Takes off the closing backslash but leaves a root directory whole: "C:\Data\" becomes
        // "C:\Data", while "C:\" with its 3 characters stays.
        if (folder.size() > 3 && folder.back() == '\\')
            folder.pop_back();
    }
    std::string caption;
    loadStringInto(IDS_SAVE_DATASHEET, caption);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = editor.window;
    // The filter is a list of strings ended by an empty one. The literal's own terminator supplies
    // the second zero at the end.
    ofn.lpstrFilter = "Data Sheet\0*.mds\0Data Sheet Template\0*.mdt\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = caption.c_str();
    ofn.lpstrDefExt = "mds";
    ofn.Flags = OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    DWORD error = 0;
    if (!showSaveFileDialog(&ofn, &error)) {
        // Cancelling also returns false, but with error 0, and then no message appears.
        if (error)
            showMessage("Can't get save file name (error %ld)", (long)error);
        return false;
    }
    editor.title = fileTitle[0] ? fileTitle : findFileName(file);
    editor.document.path = file;
    // Must be cleared, and the new path set, before saving: saveDataSheet writes to document.path
    // and would come straight back here for an untitled sheet.
    editor.untitled = false;
    bool saved = saveDataSheet(editor);
    SendMessageA(editor.window, kMsgRetitleSheetWindow, 0, 0);
    return saved;
}

void rebuildTabbedPanes(TabbedEditor& editor)
{
    auto* panes = static_cast<Panes*>(GetPropA(editor.window, "RwEditorPanes"));
    // Without the property the window's panes are not set up or already gone, and there is nothing
    // to rebuild.
    if (!panes)
        return;
    // The cell editors are children of the list and are destroyed before it, so that the editor
    // keeps no handles to windows that have gone.
    destroyCellEditors(editor);
    createChildWindows(editor, *panes);
    InvalidateRect(editor.window, nullptr, TRUE);
}

bool mergeDataSheet(TabbedEditor& editor)
{
    char file[MAX_PATH] = "";
    char fileTitle[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = editor.window;
    ofn.lpstrFilter = "Data Sheet\0*.mds\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrTitle = "Data Sheet";
    ofn.lpstrDefExt = "mds";
    ofn.Flags = OFN_SHOWHELP | OFN_HIDEREADONLY;
    DWORD error = 0;
    if (!showOpenFileDialog(&ofn, &error)) {
        if (error)
            showMessageBox(editor.window, "Error", MB_ICONEXCLAMATION, "Can't get merge file name (error %ld)",
                           (long)error);
        return false;
    }
    // Opened only to find out whether the file can be read, and closed again at once. The merge
    // opens it by name itself.
    HANDLE probe = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        showMessageId(MB_ICONEXCLAMATION, IDS_CANT_OPEN_CHARSHEET, fileTitle[0] ? fileTitle : findFileName(file));
        return false;
    }
    CloseHandle(probe);
    setModified(editor, true);
    // The column widths of the shown folder go with the copy the file is merged into.
    saveColumnWidths(editor, selectedFolder(editor));
    editor.document.window = editor.window;
    // Declared before the merge so that it lasts until the end of the function. The panes point at
    // the former elements until they are rebuilt, so those must not be freed earlier.
    MacroDataSheet replaced;
    if (!mergeMacroDataSheetFile(editor.document, file, replaced))
        return false;
    // The panes show the former elements until they are made again.
    rebuildTabbedPanes(editor);
    return true;
}

void showElement(TabbedEditor& editor, MdsElement* element)
{
    if (!element)
        return;
    // A top-level folder is shown by its own content. Any other element, a sublist included, is
    // shown as a row in the folder that holds it.
    MdsFolder* folder = element->isFolder() && !element->parent ? static_cast<MdsFolder*>(element) : element->parent;
    if (!folder)
        return;
    selectTreeFolder(editor, folder);
    // Normally the selection has already filled the list. If the folder was selected before but
    // the list shows something else, the tree sends no notification and the list is filled here.
    if (folder != editor.shownFolder)
        showFolder(editor, folder);
    if (element == folder)
        return;
    auto& children = folder->children;
    auto at = std::find(children.begin(), children.end(), element);
    if (at == children.end())
        return;
    // Starts at the name column, whatever column was current in this row before, and is set before
    // the row is selected and drawn.
    element->setCurrentColumn(0);
    SendMessageA(editor.list, LB_SETCURSEL, (WPARAM)(at - children.begin()), 0);
    showColumns(editor, element);
    SetFocus(editor.list);
    // Set directly too, so that commands which follow act on the row even if the list could not
    // take the focus.
    editor.focusedPane = editor.list;
}

std::span<const Command> tabbedEditorCommands() { return kTabbedEditorCommands; }

std::span<const UnavailableCommand> tabbedEditorUnavailableCommands() { return kTabbedEditorUnavailable; }
