/*
 * Each check box is tied by a table row to one bit in one of the item's two flag words. The shared
 * base page walks its table twice: setActive turns bits into checks, and killActive turns checks
 * back into bits, straight in the item it was given. The two concrete pages add no behaviour and
 * only choose the table, title, template and help number.
 */
#include "windows/editors/itemflagpages.h"

#include <iterator>

#include "resources/resource.h"

namespace {

constexpr int kFlagsHelp = 238;
constexpr int kSublistHelp = 240;

// The middle column picks the word: false means flags1, true means flags2. It must agree with the
// constant beside it, or the same bit of the other word would be shown and changed.
const ItemFlagBox kItemFlags[] = {
    {IDC_ITEMPROP_AUTOADDED, false, ITEM_AUTOADDED},
    {IDC_ITEMPROP_EXCLUDED, false, ITEM_EXCLUDED},
    {IDC_ITEMPROP_GENERIC, false, ITEM_GENERIC},
    {IDC_ITEMPROP_USEDEFAULT, false, ITEM_USEDEFAULT},
    {IDC_ITEMPROP_DEFBASEABLE, true, ITEM2_DEFBASEABLE},
    {IDC_ITEMPROP_DEFBASED, true, ITEM2_DEFBASED},
    {IDC_ITEMPROP_ADDASLIST, false, ITEM_ADDASLIST},
    {IDC_ITEMPROP_KEEPCOST, false, ITEM_KEEPCOST},
    {IDC_ITEMPROP_UNIQUEVAR, false, ITEM_UNIQUEVAR},
    {IDC_ITEMPROP_NOAUTODUP, true, ITEM2_NOAUTODUP},
    {IDC_ITEMPROP_DELETEAUTO, true, ITEM2_DELETEAUTO},
    {IDC_ITEMPROP_NOVIOLATION, true, ITEM2_NOVIOLATION},
    {IDC_ITEMPROP_DUPEXPECTED, true, ITEM2_DUPEXPECTED},
    {IDC_ITEMPROP_SEE, true, ITEM2_SEE},
    {IDC_ITEMPROP_CHECKONINSERT, true, ITEM2_CHECKONINSERT},
    {IDC_ITEMPROP_NOCHECKONINSERT, true, ITEM2_NOCHECKONINSERT},
    {IDC_ITEMPROP_NOADJ, true, ITEM2_NOADJ},
    {IDC_ITEMPROP_NOPREREQ, true, ITEM2_NOPREREQ},
    {IDC_ITEMPROP_DISALLOWSAT, true, ITEM2_DISALLOWSAT},
    {IDC_ITEMPROP_SCRIPTEDIT, false, ITEM_SCRIPTEDIT},
};

const ItemFlagBox kSublistFlags[] = {
    {IDC_ITEMPROP_AUTOCHARGECOST, false, ITEM_AUTOCHARGECOST},
    {IDC_ITEMPROP_DONTMARKAUTO, false, ITEM_DONTMARKAUTO},
    {IDC_ITEMPROP_ADDWHOLELIST, true, ITEM2_ADDWHOLELIST},
    {IDC_ITEMPROP_INHERITOPTS, false, ITEM_INHERITOPTS},
    {IDC_ITEMPROP_SETLISTCOST, false, ITEM_SETLISTCOST},
    {IDC_ITEMPROP_CHILDCOSTSSEPARATE, true, ITEM2_CHILDCOSTSSEPARATE},
};

}   // namespace

// The table is kept by pointer, not copied, so it must outlive the page; the constant arrays above
// do.
ItemFlagBoxPage::ItemFlagBoxPage(Item* item, const char* title, const char* templateName, int helpContext,
                                 const ItemFlagBox* boxes, int count)
    : PropertyPage(title, templateName, helpContext, 0), item(item), boxes_(boxes), count_(count)
{
}

INT_PTR ItemFlagBoxPage::setActive(HWND window)
{
    for (int i = 0; i < count_; ++i) {
        const ItemFlagBox& box = boxes_[i];
        bool set = ((box.second ? item->flags2 : item->flags1) & box.flag) != 0;
        CheckDlgButton(window, box.id, set ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

INT_PTR ItemFlagBoxPage::killActive(HWND window)
{
    for (int i = 0; i < count_; ++i) {
        const ItemFlagBox& box = boxes_[i];
        bool set = IsDlgButtonChecked(window, box.id) == BST_CHECKED;
        DWORD& flags = box.second ? item->flags2 : item->flags1;
        // Only the box's own bit changes. With flags 5 and box.flag 4, clearing the box gives 1
        // and checking it gives 5 again. Bits without a box on this page survive, which matters
        // because both pages write to the same two words.
        flags = set ? (flags | box.flag) : (flags & ~box.flag);
    }
    return leavePage(window, false);
}

ItemFlagsPage::ItemFlagsPage(Item* item)
    : ItemFlagBoxPage(item, "Flags", "EditFlags", kFlagsHelp, kItemFlags, (int)std::size(kItemFlags))
{
}

ItemSublistPage::ItemSublistPage(Item* item)
    : ItemFlagBoxPage(item, "Sublist Flags", "EditSublist", kSublistHelp, kSublistFlags, (int)std::size(kSublistFlags))
{
}
