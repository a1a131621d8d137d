/*
 * An item is never edited in place: the tabbed sheet works on a copy, which is discarded on Cancel
 * or handed back on OK. For an item in a list window, a changed copy then takes the old item's
 * place by a removal and an insert at the same position. Around that swap a sublist's children are
 * unhooked and given to whichever item remains, and an open sublist just before the item is closed
 * for a while. The order of these steps matters, because rows shift with each of them.
 */
#include "windows/editors/itempropertysheet.h"

#include <cstdlib>
#include <string>
#include <strings.h>

#include "items/listinsert.h"
#include "model/itemcopy.h"
#include "services/controls.h"
#include "services/messages.h"
#include "windows/editors/itembasicpage.h"
#include "windows/editors/itemflagpages.h"
#include "windows/editors/itemoptionspage.h"
#include "windows/editors/itemtextpages.h"
#include "windows/editors/propertysheet.h"
#include "windows/editors/requirementspage.h"
#include "windows/editors/textlistpage.h"
#include "windows/lists/listwindow.h"

namespace {

// A sublist's copy leaves out the texts a sublist put on a sheet does without; the
// sheet edits them all, so they are copied too.
bool copySublistTexts(const Item* source, Item* copy)
{
    for (auto text : {&Item::lookupArray, &Item::dispExp, &Item::varName, &Item::checkMsg, &Item::level,
                      &Item::defaultValue, &Item::defFormula}) {
        // A text the copy already has is kept, since overwriting its pointer would leak it.
        if (copy->*text)
            continue;
        if (!dupOptionalText(&(copy->*text), source->*text))
            return false;
    }
    return true;
}

// Siblings start at the parent's first child, or at the list's first item for a top-level one. The
// first item of a chain has no predecessor and gives null.
Item* previousInChain(SheetList* list, const Item* item)
{
    Item* previous = nullptr;
    for (Item* i = item->parent ? item->parent->firstChild : list->items; i && i != item; i = i->next)
        previous = i;
    return previous;
}

// DlgItem::kind of a list field.
constexpr int kListFieldKind = 13;

// Accepts null, so the result of previousInChain can be passed without a check.
bool isOpenSublist(const Item* item) { return item && item->kind == ITEM_SUBLIST && (item->flags1 & ITEM_OPEN); }

}   // namespace

Item* runItemPropertySheet(HWND parent, const Item* item, const std::vector<std::string>& listNames, int listIndex,
                           bool dataSheet)
{
    Item* copy = copyItem(item, item->name, item->level);
    if (!copy)
        return nullptr;
    if (copy->kind == ITEM_SUBLIST && !copySublistTexts(item, copy)) {
        freeItem(copy, 1);
        showOutOfMemory();
        return nullptr;
    }
    // An item without an original name keeps none, or every edit would look like a change.
    if (!item->original) {
        free(copy->original);
        copy->original = nullptr;
    }
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;

    ItemPropertyContext context;
    context.sheet = copy->sheet;
    context.item = copy;
    context.listNames = listNames;
    context.currentList = listIndex;
    context.gameSystem = copy->sheet ? copy->sheet->gameSystem : nullptr;
    // This points into the copy, so the copy must stay alive as long as the context is used.
    context.prereq = &copy->prereq;

    // A data sheet's names mean nothing outside a character sheet: requirement values
    // stay text while it is edited.
    bool evaluationWasOff = prereqEvaluationOff;
    // The switch is global. Its earlier value is put back after the run, so a sheet opened while
    // another one is running does not change the outer one's setting.
    prereqEvaluationOff = dataSheet;
    std::string caption = std::string("Edit Properties: ") + (copy->name ? copy->name : "");
    int result;
    {
        // The block destroys the sheet, and with it the pages, before the copy is freed or
        // returned, since the pages hold pointers to it. The caption is declared outside because
        // the sheet keeps only a pointer to its text.
        PropertySheet sheet(parent, caption.c_str());
        sheet.addPage(new ItemBasicPage(copy, dataSheet));
        sheet.addPage(new ItemFlagsPage(copy));
        sheet.addPage(new ItemSublistPage(copy));
        sheet.addPage(new ItemExpressionsPage(copy));
        sheet.addPage(new RequirementsPage(&context));
        sheet.addPage(new ItemAdjustmentsPage(copy));
        sheet.addPage(new ItemOptionsPage(copy));
        sheet.addPage(new ItemCategoriesPage(copy));
        sheet.addPage(new ItemAutoItemsPage(copy, context.gameSystem));
        sheet.addPage(new ItemAutomationPage(copy));
        result = sheet.run();
    }
    prereqEvaluationOff = evaluationWasOff;
    if (result <= 0) {
        freeItem(copy, 0);
        return nullptr;
    }
    return copy;
}

void editItemProperties(HWND parent, Sheet* sheet, SheetList* list, HWND listBox, int row)
{
    LRESULT data = SendMessageA(listBox, LB_GETITEMDATA, row, 0);
    if (data == LB_ERR || !data)
        return;
    auto* item = reinterpret_cast<Item*>(data);

    Item* children = nullptr;
    // An open sublist is closed first so that its children have no rows left. They are then
    // unhooked, so that removing the item cannot take them along. Until the copy receives them,
    // each return below has to hang them back under the item.
    if (item->kind == ITEM_SUBLIST) {
        if (item->flags1 & ITEM_OPEN)
            toggleSublist(listBox, row, item, nullptr, nullptr);
        children = item->firstChild;
        item->firstChild = nullptr;
    }

    // The sheet's lists, then each dialog's title followed by the lists of its fields.
    std::vector<std::string> listNames;
    int listIndex = -1;
    for (int i = 0; i < sheet->listCount; ++i) {
        // Case is ignored and the first match wins. The sheet's own lists are added before the
        // dialog names, so an index in sheet->lists is also the index in listNames. Without a
        // match, 0 is passed on.
        if (listIndex < 0 && list && strcasecmp(sheet->lists[i].name, list->name) == 0)
            listIndex = i;
        listNames.push_back(sheet->lists[i].name);
    }
    for (int d = 0; d < sheet->dialogCount; ++d) {
        listNames.push_back(sheet->dialogs[d].title);
        for (DlgItem* field = sheet->dialogs[d].items; field; field = field->next)
            if (field->kind == kListFieldKind && field->list)
                listNames.push_back(field->list->name);
    }

    Item* copy = runItemPropertySheet(parent, item, listNames, listIndex < 0 ? 0 : listIndex, false);
    if (!copy || itemsEqual(copy, item)) {
        freeItem(copy, 1);
        item->firstChild = children;
        return;
    }

    markSheetModified(sheet, 1);
    Item* previous = previousInChain(list, item);
    // If the sublist before the item stayed open, the row above the item would belong to one of
    // its children and not to the sublist. Closing it makes that row the sublist's own. When
    // nothing was closed, previous becomes null so that nothing is reopened later.
    if (isOpenSublist(previous) && previous->listBox == listBox)
        toggleSublist(listBox, previous->row, previous, nullptr, nullptr);
    else
        previous = nullptr;

    // A member's chain is its parent's; a list link left from reading would send the
    // removal to the list's top-level chain.
    if (item->parent)
        item->list = nullptr;
    // The row is read only now, because closing sublists moves rows. With the previous sublist at
    // row 2 showing three children, the item moves from row 6 to row 3.
    int at = item->row;
    if (!deleteListItem(sheet, list, listBox, at, item, nullptr, 0, 0)) {
        freeItem(copy, 1);
        item->firstChild = children;
        return;
    }
    // The insert is told the row above the gap: 2 when the item stood at row 3. It is -1 when the
    // item was the first row or the list box is now empty.
    int after = SendMessageA(listBox, LB_GETCOUNT, 0, 0) > 0 ? at - 1 : -1;
    if (copy->kind == ITEM_SUBLIST) {
        copy->firstChild = children;
        // The children still name the old item as their parent, so each one is pointed at the copy
        // before it goes into the list.
        for (Item* child = children; child; child = child->next)
            child->parent = copy;
    }
    bool linked = false;
    // A failed insert may still have linked the copy into the list. It is freed only when it was
    // not linked, since otherwise the list would hold a freed item.
    if (!insertItemAtListIndex(sheet, list, listBox, &after, copy, &linked) && !linked) {
        freeItem(copy, 1);
        return;
    }
    if (previous) {
        toggleSublist(listBox, previous->row, previous, nullptr, nullptr);
        // Reopening the sublist pushes the copy down again, from row 3 to row 6 in the example, so
        // its row is read after that.
        setListCurrent(listBox, copy->row);
    }
}
