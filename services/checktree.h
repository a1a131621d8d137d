// The entries of a check tree: a tree control whose entries show a check mark or a
// folder, as the rules dialog shows selection rules by category. The entries are plain
// objects any layer may derive from; the control that shows them belongs to the
// windows, which derive their view from CheckTreeView.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <string>

// One entry of a check tree.
class CheckTreeItem {
public:
    CheckTreeItem() = default;
    virtual ~CheckTreeItem() = default;
    CheckTreeItem(const CheckTreeItem&) = delete;
    CheckTreeItem& operator=(const CheckTreeItem&) = delete;

    // Whether the entry shows its check mark.
    virtual bool isChecked() const = 0;
    virtual void setChecked(bool on) = 0;
    // The entry's text in the tree.
    virtual void getText(std::string& text) const = 0;
    // A folder shows a folder picture and holds entries.
    virtual bool isFolder() const { return false; }

    HTREEITEM treeItem = nullptr;   // the entry's item in the tree; null when not shown
};

// What an entry needs of the tree that shows it.
class CheckTreeView {
public:
    virtual ~CheckTreeView() = default;
    // Shows the checked or the unchecked picture for the entry's tree item.
    virtual void setCheckImage(CheckTreeItem* item, bool on) = 0;
};
