/*
 * Shows a tree view as a checklist with folders, using the images of one image list for checked,
 * unchecked, open folder and closed folder. Each tree entry keeps a pointer to its CheckTreeItem,
 * and the item keeps the entry's handle in treeItem, so either leads to the other; a null treeItem
 * means the item is not in the tree. Space and clicks on an icon change the item's state first and
 * then its image. Folder images follow the tree's expansion notices and its actual expanded state.
 */
#include "windows/rules/checktreewindow.h"

#include <string>

#include "resources/resource.h"

namespace {

// Adds the module's bitmap to the image list and frees it again.
void addBitmap(HIMAGELIST images, const char* name)
{
    // ImageList_Add copies the pixels, so the bitmap can be deleted right after it.
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name);
    if (!bitmap)
        return;
    ImageList_Add(images, bitmap, nullptr);
    DeleteObject(bitmap);
}

}   // namespace

// The size of "openlist" sets the size of every image, with 13 by 13 as the fallback when it
// cannot be loaded or measured.
CheckTreeWindow::CheckTreeWindow(HWND tree) : WindowSubclass(tree)
{
    SIZE size = {13, 13};
    if (HBITMAP open = LoadBitmapA(GetModuleHandleA(nullptr), "openlist")) {
        BITMAP info{};
        if (GetObjectA(open, sizeof info, &info)) {
            size.cx = info.bmWidth;
            size.cy = info.bmHeight;
        }
        DeleteObject(open);
    }
    images_ = ImageList_Create(size.cx, size.cy, ILC_COLOR, 4, 0);
    // The order of these calls gives each picture its index, which has to agree with kChecked,
    // kUnchecked, kOpenFolder and kClosedFolder. A bitmap wider than the image size would be split
    // and take more than one index.
    addBitmap(images_, IDB_RULE_CHECKED);
    addBitmap(images_, IDB_RULE_UNCHECKED);
    addBitmap(images_, "openlist");
    addBitmap(images_, "closlist");
    SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)images_);
}

CheckTreeWindow::~CheckTreeWindow()
{
    // A tree view does not own its normal image list. It is detached before being destroyed so
    // that a living tree never draws from a dead list; the tree may also be gone already, hence
    // the test.
    if (IsWindow(window()))
        SendMessageA(window(), TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    if (images_)
        ImageList_Destroy(images_);
    unsubclass();
}

// Gets the item back from the entry's lParam. Null for a null handle, such as the caret of a tree
// without selection, and when the tree cannot supply the entry.
CheckTreeItem* checkTreeItemOf(HWND tree, HTREEITEM handle)
{
    if (!handle)
        return nullptr;
    TVITEMA tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = handle;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv))
        return nullptr;
    return reinterpret_cast<CheckTreeItem*>(tv.lParam);
}

// Adds the entry in text order among its siblings; a parent that is absent or not in the tree puts
// it at the root. The tree stores the item's address, so the item must live as long as its entry.
// If the insertion fails treeItem is null, and the methods that test it then leave the item alone.
HTREEITEM CheckTreeWindow::insertItem(CheckTreeItem* item, CheckTreeItem* parent)
{
    std::string text;
    item->getText(text);
    int image = item->isFolder() ? kClosedFolder : item->isChecked() ? kChecked : kUnchecked;
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent && parent->treeItem ? parent->treeItem : TVI_ROOT;
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.lParam = reinterpret_cast<LPARAM>(item);
    // The same image for both states, since otherwise selecting an entry would change its check
    // mark.
    insert.item.iImage = insert.item.iSelectedImage = image;
    item->treeItem = (HTREEITEM)SendMessageA(window(), TVM_INSERTITEMA, 0, (LPARAM)&insert);
    return item->treeItem;
}

// Removes the entry but not the object, which is returned so that the caller can dispose of it;
// null when it was not in the tree.
CheckTreeItem* CheckTreeWindow::deleteItem(CheckTreeItem* item)
{
    if (!item || !item->treeItem)
        return nullptr;
    SendMessageA(window(), TVM_DELETEITEM, 0, (LPARAM)item->treeItem);
    item->treeItem = nullptr;
    return item;
}

void CheckTreeWindow::setImage(HTREEITEM handle, int image)
{
    TVITEMA tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    tv.hItem = handle;
    tv.iImage = tv.iSelectedImage = image;
    SendMessageA(window(), TVM_SETITEMA, 0, (LPARAM)&tv);
}

void CheckTreeWindow::setCheckImage(CheckTreeItem* item, bool on)
{
    if (item && item->treeItem)
        setImage(item->treeItem, on ? kChecked : kUnchecked);
}

// Sets the folder image itself from the state after the request, which also gives the right result
// for TVE_TOGGLE and for a folder that did not open.
void CheckTreeWindow::expandItem(CheckTreeItem* item, UINT action)
{
    if (!item || !item->treeItem)
        return;
    SendMessageA(window(), TVM_EXPAND, action, (LPARAM)item->treeItem);
    // The tree tells of an expansion it was asked for only the first time.
    showFolderState(item->treeItem);
}

void CheckTreeWindow::showFolderState(HTREEITEM handle)
{
    CheckTreeItem* item = checkTreeItemOf(window(), handle);
    if (!item || !item->isFolder())
        return;
    bool open = SendMessageA(window(), TVM_GETITEMSTATE, (WPARAM)handle, TVIS_EXPANDED) & TVIS_EXPANDED;
    setImage(handle, open ? kOpenFolder : kClosedFolder);
}

CheckTreeItem* CheckTreeWindow::getSelectedItem() const
{
    auto caret = (HTREEITEM)SendMessageA(window(), TVM_GETNEXTITEM, TVGN_CARET, 0);
    return checkTreeItemOf(window(), caret);
}

void CheckTreeWindow::selectItem(CheckTreeItem* item)
{
    if (item && item->treeItem)
        SendMessageA(window(), TVM_SELECTITEM, TVGN_CARET, (LPARAM)item->treeItem);
}

// Reads the item's text afresh and sorts its siblings again, because a new text may belong
// elsewhere in the order. A top-level entry has no parent, so TVI_ROOT is sorted instead.
void CheckTreeWindow::refreshItem(CheckTreeItem* item)
{
    if (!item || !item->treeItem)
        return;
    std::string text;
    item->getText(text);
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item->treeItem;
    tv.pszText = const_cast<char*>(text.c_str());
    tv.lParam = reinterpret_cast<LPARAM>(item);
    SendMessageA(window(), TVM_SETITEMA, 0, (LPARAM)&tv);
    auto parent = (HTREEITEM)SendMessageA(window(), TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)item->treeItem);
    SendMessageA(window(), TVM_SORTCHILDREN, 0, (LPARAM)(parent ? parent : TVI_ROOT));
}

// Expects an item that is not null and not a folder; both callers check this first.
void CheckTreeWindow::toggle(CheckTreeItem* item)
{
    bool on = !item->isChecked();
    item->setChecked(on);
    setCheckImage(item, on);
}

LRESULT CheckTreeWindow::onNotify(const NMHDR* header)
{
    if (header->code == TVN_KEYDOWN) {
        if (reinterpret_cast<const NMTVKEYDOWN*>(header)->wVKey == VK_SPACE) {
            if (CheckTreeItem* item = getSelectedItem()) {
                if (item->isFolder())
                    expandItem(item, TVE_TOGGLE);
                else
                    toggle(item);
            }
        }
    } else if (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDINGW) {
        // The A and W records differ only in their texts; the handle and action agree.
        const auto* change = reinterpret_cast<const NMTREEVIEWA*>(header);
        // This notice comes before the tree changes, so the image follows the announced action.
        // The later "expanded" notice sets it again from the real state.
        if (change->action & TVE_EXPAND)
            setImage(change->itemNew.hItem, kOpenFolder);
        else if (change->action & TVE_COLLAPSE)
            setImage(change->itemNew.hItem, kClosedFolder);
    } else if (header->code == TVN_ITEMEXPANDEDA || header->code == TVN_ITEMEXPANDEDW) {
        showFolderState(reinterpret_cast<const NMTREEVIEWA*>(header)->itemNew.hItem);
    }
    return 1;
}

// A click on the icon of an entry that is not a folder toggles it; one on the label does not. The
// message is passed on in either case, so the tree still selects and sets the focus as usual.
LRESULT CheckTreeWindow::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN) {
        TVHITTESTINFO hit{};
        // The casts keep the sign: a coordinate of 0xFFFF is -1, not 65535.
        hit.pt.x = (short)LOWORD(lParam);
        hit.pt.y = (short)HIWORD(lParam);
        auto handle = (HTREEITEM)SendMessageA(window, TVM_HITTEST, 0, (LPARAM)&hit);
        if (handle && (hit.flags & TVHT_ONITEMICON)) {
            CheckTreeItem* item = checkTreeItemOf(window, handle);
            if (item && !item->isFolder())
                toggle(item);
        }
    }
    return WindowSubclass::handleMessage(window, msg, wParam, lParam);
}
