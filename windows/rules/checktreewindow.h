// A tree control whose entries carry a check mark, grouped under folders that open and
// shut (the entries are services/checktree.h's CheckTreeItem). Clicking an entry's
// picture or pressing the space bar toggles its check; the space bar opens or shuts a
// folder. The selection rules dialog shows its rules with it.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "services/checktree.h"
#include "services/controls.h"

// Installed on the tree window, which owns it: it is deleted as the window is destroyed.
class CheckTreeWindow : public CheckTreeView, public WindowSubclass {
public:
    // Subclasses the tree and gives it the four pictures: checked, unchecked, open and
    // closed folder.
    explicit CheckTreeWindow(HWND tree);
    ~CheckTreeWindow() override;

    // Inserts the entry under the parent's tree item (null: at the root), sorted by its
    // text, with the folder or check picture; the handle is also kept in the entry.
    HTREEITEM insertItem(CheckTreeItem* item, CheckTreeItem* parent);
    // Deletes the entry's tree item with its children; the entry, or null when it was
    // not shown.
    CheckTreeItem* deleteItem(CheckTreeItem* item);
    void setCheckImage(CheckTreeItem* item, bool on) override;
    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE, when the entry is shown.
    void expandItem(CheckTreeItem* item, UINT action);
    // The entry of the caret item, or null.
    CheckTreeItem* getSelectedItem() const;
    void selectItem(CheckTreeItem* item);
    // Shows the entry's text again and re-sorts its siblings.
    void refreshItem(CheckTreeItem* item);
    // The owner passes the tree's WM_NOTIFY here; 1.
    LRESULT onNotify(const NMHDR* header);

    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

    enum Image { kChecked, kUnchecked, kOpenFolder, kClosedFolder };

private:
    void setImage(HTREEITEM handle, int image);
    // A folder's picture after the tree opened or shut it.
    void showFolderState(HTREEITEM handle);
    void toggle(CheckTreeItem* item);

    HIMAGELIST images_ = nullptr;
};

// The entry of a tree item (its data), or null.
CheckTreeItem* checkTreeItemOf(HWND tree, HTREEITEM handle);
