/*
 * Copies, compares and frees the heap records of sheets: items, options, option definition trees,
 * dialog items and dialog contents. An item copy starts as a shallow copy whose owned texts,
 * options, formats and level result are cleared; each is then duplicated into it, so a copy that
 * fails halfway can go through the ordinary freeing code. Sublists recurse in both directions:
 * copying rebuilds the child chain, and deep freeing walks it. The table of item texts drives
 * clearing and freeing, while copying and comparing name their texts themselves. Freeing an item
 * that a list total still counts makes the followed totals be summed again.
 */
#include "model/itemcopy.h"

#include <cstring>
#include <new>

#include "lang/symtab.h"
#include "model/ownedtext.h"
#include "model/skinpicture.h"
#include "services/lists.h"
#include "services/messages.h"
#include "services/picture.h"

namespace {

// The 23 owned texts of an item.
constexpr char* Item::*itemTexts[] = {
    &Item::name,     &Item::original, &Item::origCat,      &Item::cat,        &Item::className, &Item::lookupArray,
    &Item::dispExp,  &Item::script,   &Item::format,       &Item::sformat,    &Item::varName,   &Item::checkExp,
    &Item::checkMsg, &Item::level,    &Item::defaultValue, &Item::defFormula, &Item::formula,   &Item::totalCostFormula,
    &Item::notes,    &Item::adj,      &Item::prereq,       &Item::autoItems,  &Item::alias,
};
// The check covers the table's length only. A text missing from the table would stay shared with
// the source after shallowItemCopy and would not be released by freeItemContents, so a new text
// field belongs here and in the lists of copyItem, copySublist and itemsEqual.
static_assert(std::size(itemTexts) == 23, "an item owns 23 texts");

// The owned texts of an option, name and value first.
constexpr char* OptionLeaf::*optionTexts[] = {
    &OptionLeaf::name,     &OptionLeaf::value,   &OptionLeaf::exp,        &OptionLeaf::checkExp,
    &OptionLeaf::dispExp,  &OptionLeaf::itemRef, &OptionLeaf::itemRefCat, &OptionLeaf::selItem,
    &OptionLeaf::original, &OptionLeaf::qual,    &OptionLeaf::cat,        &OptionLeaf::alias,
};

// Flags that make two items different.
constexpr DWORD comparedFlags1 = ITEM_USEDEFAULT | ITEM_EXCLUDED | ITEM_AUTOADDED | ITEM_DONTMARKAUTO | ITEM_GENERIC |
                                 (7u << ITEM_EDITDLG_SHIFT) | ITEM_SCRIPTEDIT | ITEM_ADDASLIST | ITEM_AUTOCHARGECOST |
                                 ITEM_UNIQUEVAR | ITEM_KEEPCOST | (0x1FFu << ITEM_RAND_SHIFT) | ITEM_INHERITOPTS |
                                 ITEM_SETLISTCOST;
// Neither mask holds the transient bits, the open state, the sort type or ITEM2_USEDEFVARNAME, so
// items that differ only there compare equal.
constexpr DWORD comparedFlags2 = ITEM2_CHILDCOSTSSEPARATE | ITEM2_ADDWHOLELIST | ITEM2_DELETEAUTO | ITEM2_NOAUTODUP |
                                 ITEM2_DEFBASED | ITEM2_DEFBASEABLE | ITEM2_NOVIOLATION | ITEM2_DUPEXPECTED |
                                 ITEM2_SEE | (15u << ITEM2_PRIORITY_SHIFT) | ITEM2_CHECKONINSERT |
                                 ITEM2_NOCHECKONINSERT | ITEM2_NOADJ | ITEM2_NOPREREQ | ITEM2_DISALLOWSAT;

// A shallow copy of every field with every owned pointer nulled: what the copy owns
// is only what is duplicated into it afterwards, so freeing a failed copy never touches
// the source.
Item* shallowItemCopy(const Item* source)
{
    auto* copy = static_cast<Item*>(calloc(1, sizeof(Item)));
    if (!copy)
        return nullptr;
    *copy = *source;
    // The assignment above made these slots point to the source's texts; freeing the copy before
    // they are cleared would free the source's.
    for (auto text : itemTexts)
        copy->*text = nullptr;
    copy->options = nullptr;
    copy->altFormats = nullptr;
    // Overwritten without freeing, because a text result still belongs to the source at this
    // point.
    copy->levelResult = ExprValue{};
    return copy;
}

// The level result is copied, never shared (a text result is owned by its item).
bool copyLevelResult(const Item* source, Item* copy)
{
    // A text result without text has nothing to duplicate; the copy keeps the empty result that
    // shallowItemCopy gave it.
    if (source->levelResult.type == EXPR_STRING && !source->levelResult.text)
        return true;
    return copyValue(copy->levelResult, source->levelResult) != 0;
}

bool copyAltFormats(const Item* source, Item* copy)
{
    if (!source->altFormats)
        return true;
    // The list is made with new, which throws when memory runs out; the exception becomes false
    // here so that callers can treat it like a failed text copy.
    try {
        copy->altFormats = new AltFormatList(*source->altFormats);
    } catch (const std::bad_alloc&) {
        copy->altFormats = nullptr;
        return false;
    }
    return true;
}

OptionDef* copyTree(const OptionDef* def, OptionDef** list)
{
    auto* copy = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    if (!copy)
        return nullptr;
    // Only the folder bit is carried over; other definition flags start cleared in the copy.
    copy->defFlags = def->defFlags & OPTDEF_FOLDER;
    bool ok = true;
    if (isOptionFolder(def)) {
        ok = dupOptionalText(&copy->folderName, def->folderName);
        // Each child links itself into the new folder through the list argument, so the result is
        // only tested for failure.
        for (const OptionDef* child = def->children; ok && child; child = child->next)
            ok = copyTree(child, &copy->children) != nullptr;
    } else {
        ok = copyOptionDefFields(&def->leaf, &copy->leaf);
    }
    if (!ok) {
        freeOptionDef(copy);
        return nullptr;
    }
    // Linked only once complete, so a failed copy never shows up in the caller's list.
    if (list)
        appendListNode(list, copy);
    return copy;
}

}   // namespace

bool dupOptionalText(char** slot, const char* text)
{
    // A null text counts as success and gives a null slot; false means only that memory ran out.
    // The slot's old value is overwritten, not freed, so it must not own anything.
    if (!text) {
        *slot = nullptr;
        return true;
    }
    *slot = strdup(text);
    return *slot != nullptr;
}

// Copying --------------------------------------------------------------------------------

Item* copyItem(const Item* source, const char* name, const char* level)
{
    if (!source)
        return nullptr;
    // A sublist is copied with its children, and the name and level arguments are then ignored.
    if (source->kind == ITEM_SUBLIST)
        return copySublist(source, 1);
    // The copy keeps the source's next, parent, list and variable pointers, so whoever links it
    // elsewhere has to set them anew.
    Item* copy = shallowItemCopy(source);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    // The original name falls back to the source's name, not to the new one: copying an item
    // "Sword" that has no original under the name "Axe" gives name "Axe" and original "Sword".
    bool ok = dupOptionalText(&copy->level, level ? level : source->level) &&
              dupOptionalText(&copy->original, source->original ? source->original : source->name) &&
              copyAltFormats(source, copy) && dupOptionalText(&copy->name, name ? name : source->name) &&
              copyLevelResult(source, copy);
    // These 20 texts and the level, original and name above make up the 23 that an item owns.
    for (auto text : {&Item::varName,   &Item::formula,          &Item::script,       &Item::cat,
                      &Item::className, &Item::format,           &Item::sformat,      &Item::origCat,
                      &Item::checkExp,  &Item::checkMsg,         &Item::defaultValue, &Item::defFormula,
                      &Item::notes,     &Item::totalCostFormula, &Item::lookupArray,  &Item::dispExp,
                      &Item::adj,       &Item::autoItems,        &Item::alias,        &Item::prereq}) {
        if (!ok)
            break;
        ok = dupOptionalText(&(copy->*text), source->*text);
    }
    if (ok)
        ok = copyItemOptions(source, copy);
    if (!ok) {
        freeItem(copy, 0);
        showOutOfMemory();
        return nullptr;
    }
    return copy;
}

Item* copySublist(const Item* source, int deep)
{
    if (!source)
        return nullptr;
    Item* copy = shallowItemCopy(source);
    if (!copy) {
        showOutOfMemory();
        return nullptr;
    }
    copy->flags1 &= ~ITEM_OPEN;
    // The shallow copy still points to the source's children; without this, the deep freeItem
    // after a failure would free them.
    copy->firstChild = nullptr;
    bool ok = true;
    if (!copyAltFormats(source, copy) ||
        !dupOptionalText(&copy->original, source->original ? source->original : source->name) ||
        !copyLevelResult(source, copy)) {
        showOutOfMemory();
        ok = false;
    }
    if (ok) {
        // Texts not named here, such as the level and the default, stay null in a copied sublist.
        for (auto text : {&Item::name, &Item::className, &Item::cat, &Item::origCat, &Item::format, &Item::sformat,
                          &Item::prereq, &Item::checkExp, &Item::adj, &Item::autoItems, &Item::alias, &Item::notes,
                          &Item::formula, &Item::script, &Item::totalCostFormula}) {
            if (!(ok = dupOptionalText(&(copy->*text), source->*text)))
                break;
        }
        if (ok)
            ok = copyItemOptions(source, copy);
        if (!ok)
            showMessage("Error copying sublist");
    }
    // With deep 0 the result is the sublist alone, with an empty chain.
    if (ok && deep) {
        Item** tail = &copy->firstChild;
        for (const Item* child = source->firstChild; child; child = child->next) {
            Item* c = child->kind == ITEM_SUBLIST ? copySublist(child, deep)
                                                  : copyItem(child, child->name, child->level);
            if (!c) {
                ok = false;
                break;
            }
            // The child copy still refers to the source child's variables and neighbours. It gets
            // no variables of its own here, and its links are set to the new chain and the new
            // parent.
            c->costVariable = nullptr;
            c->levelVariable = nullptr;
            c->next = nullptr;
            c->parent = copy;
            *tail = c;
            // Keeping the address of the last link appends in source order without walking the
            // chain again.
            tail = &c->next;
        }
    }
    if (!ok) {
        // Frees the children linked so far too. No message is needed, since each failing step has
        // already shown one.
        freeItem(copy, 1);
        return nullptr;
    }
    return copy;
}

bool copyItemOptions(const Item* source, Item* destination)
{
    // A source without options leaves the destination's own options in place; they are not
    // cleared.
    if (!source->options)
        return true;
    // The old chain goes before the new one is built, so the two items must not share a chain, and
    // after a failure the destination has no options.
    freeOptionLeafList(destination->options);
    destination->options = copyOptionDefList(source->options);
    return destination->options != nullptr;
}

OptionLeaf* copyOptionDefList(const OptionLeaf* first)
{
    OptionLeaf* head = nullptr;
    OptionLeaf** tail = &head;
    for (const OptionLeaf* leaf = first; leaf; leaf = leaf->next) {
        OptionLeaf* copy = copyOptionDef(leaf);
        if (!copy) {
            // Null stands for a failed copy as well as for an empty source chain, which is why
            // copyItemOptions tests for an empty source first.
            freeOptionLeafList(head);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

OptionLeaf* copyOptionDef(const OptionLeaf* leaf)
{
    // Zero filling matters: copyOptionDefFields frees the old text in each slot, and a failed copy
    // is freed with whatever slots it has filled.
    auto* copy = static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf)));
    if (copy && copyOptionDefFields(leaf, copy))
        return copy;
    freeOptionLeaf(copy);
    showOutOfMemory();
    return nullptr;
}

bool copyOptionDefFields(const OptionLeaf* source, OptionLeaf* destination)
{
    destination->kind = source->kind;
    // Bits outside the copied mask stay the destination's own. With destination flags 0x002 and
    // source flags 0x0C1 (`editdlg` 3 and OPT_NOPRINT) the result is 0x0C3.
    destination->flags = (destination->flags & ~OPT_COPIED_FLAGS) | (source->flags & OPT_COPIED_FLAGS);
    for (auto text : optionTexts) {
        // Duplicating before freeing leaves every slot with a valid old or new text if memory runs
        // out. Texts already replaced are not rolled back.
        char* copy = nullptr;
        if (!dupOptionalText(&copy, source->*text))
            return false;
        free(destination->*text);
        destination->*text = copy;
    }
    return true;
}

OptionDef* copyOptionDefTree(const OptionDef* def, OptionDef** list)
{
    if (!def)
        return nullptr;
    // copyTree reports nothing itself, so a failure deep in the recursion gives one message here
    // instead of one per level.
    OptionDef* copy = copyTree(def, list);
    if (!copy)
        showOutOfMemory();
    return copy;
}

// Comparing ------------------------------------------------------------------------------

int compareOptionalText(const char* a, const char* b)
{
    // Null sorts before every text, the empty one included: null against "" gives -1, so an absent
    // text and an empty one count as different.
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    int c = strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool optionDefsEqual(const OptionLeaf* a, const OptionLeaf* b)
{
    // Only the copied flags are compared, and the data sheet id is ignored, so an option equals
    // its copy from copyOptionDef.
    if (a->kind != b->kind || (a->flags & OPT_COPIED_FLAGS) != (b->flags & OPT_COPIED_FLAGS))
        return false;
    for (auto text : optionTexts)
        if (compareOptionalText(a->*text, b->*text))
            return false;
    return true;
}

bool altFormatsEqual(const AltFormat& a, const AltFormat& b)
{
    return !compareOptionalText(a.name, b.name) && !compareOptionalText(a.header, b.header) &&
           !compareOptionalText(a.format, b.format);
}

bool altFormatListsEqual(const AltFormatList* a, const AltFormatList* b)
{
    // Two absent lists are equal, but an absent list differs from one that exists with no entries.
    if (!a || !b)
        return !a && !b;
    if (a->count() != b->count())
        return false;
    // Entries are compared by position, so the same formats in another order make the lists
    // different.
    for (int i = 0; i < a->count(); i++)
        if (!altFormatsEqual(a->at(i), b->at(i)))
            return false;
    return true;
}

bool itemsEqual(const Item* a, const Item* b)
{
    if (a->kind != b->kind)
        return false;
    if ((a->flags1 & comparedFlags1) != (b->flags1 & comparedFlags1) ||
        (a->flags2 & comparedFlags2) != (b->flags2 & comparedFlags2))
        return false;
    // The numbers are compared exactly, with no rounding tolerance.
    if (a->levelValue != b->levelValue || a->cost != b->cost || a->dataSheetId != b->dataSheetId ||
        a->autoId != b->autoId || a->autoParent != b->autoParent || a->width != b->width || a->height != b->height)
        return false;
    for (auto text :
         {&Item::name, &Item::original, &Item::cat, &Item::className, &Item::lookupArray, &Item::dispExp, &Item::format,
          &Item::sformat, &Item::varName, &Item::checkExp, &Item::checkMsg, &Item::level, &Item::defaultValue,
          &Item::defFormula, &Item::alias, &Item::notes, &Item::script, &Item::totalCostFormula, &Item::formula})
        if (compareOptionalText(a->*text, b->*text))
            return false;
    // For sublists these three texts do not count, and neither do the children.
    if (a->kind == ITEM_ORDINARY)
        for (auto text : {&Item::prereq, &Item::autoItems, &Item::adj})
            if (compareOptionalText(a->*text, b->*text))
                return false;
    const OptionLeaf* x = a->options;
    const OptionLeaf* y = b->options;
    // Options are compared pairwise in chain order; the same options in a different order make the
    // items unequal.
    for (; x && y; x = x->next, y = y->next)
        if (!optionDefsEqual(x, y))
            return false;
    // One chain is longer than the other.
    if (x || y)
        return false;
    return altFormatListsEqual(a->altFormats, b->altFormats);
}

// Freeing --------------------------------------------------------------------------------

void freeItemContents(Item* item, int deep)
{
    if (!item)
        return;
    // Without deep, the children are neither freed nor unlinked and remain the caller's concern.
    if (deep && item->kind == ITEM_SUBLIST) {
        freeItemList(item->firstChild);
        item->firstChild = nullptr;
    }
    // Most of an item's texts are absent, and free is a call into the C library even
    // for null.
    for (auto text : itemTexts)
        if (item->*text)
            freeText(item->*text);
    if (item->levelResult.type == EXPR_STRING && item->levelResult.text)
        freeValue(item->levelResult);
    // Resetting the result, like nulling the pointers below, leaves no reference to freed memory
    // in a record that outlives its contents.
    item->levelResult = ExprValue{};
    freeOptionLeafList(item->options);
    item->options = nullptr;
    delete item->altFormats;
    item->altFormats = nullptr;
}

void freeItem(Item* item, int deep)
{
    if (!item)
        return;
    // Still counted in a list total: it left its chain other than through the list code.
    if (item->counted.self == item)
        renewCountedTotals();
    // The item is not taken out of its chain, so the caller must have unlinked it or be freeing
    // the whole chain. A shallow copy's counted.self still names its source, so freeing the copy
    // does not renew the totals.
    freeItemContents(item, deep);
    free(item);
}

void freeItemArray(Item** items, int count)
{
    if (!items)
        return;
    // Null entries are allowed, since freeItem skips them. Sublists go with their children.
    for (int i = 0; i < count; i++)
        freeItem(items[i], 1);
    free(items);
}

void freeItemList(Item* first)
{
    while (first) {
        // The link has to be read before the item that holds it is freed.
        Item* next = first->next;
        freeItem(first, 1);
        first = next;
    }
}

void freeOptionLeafFields(OptionLeaf* option)
{
    // Leaves the record itself alone, which suits an option embedded in another record, like the
    // leaf of an OptionDef.
    if (!option)
        return;
    for (auto text : optionTexts)
        if (option->*text)
            freeText(option->*text);
}

void freeOptionLeaf(OptionLeaf* option)
{
    if (!option)
        return;
    freeOptionLeafFields(option);
    free(option);
}

void freeOptionLeafList(OptionLeaf* first)
{
    while (first) {
        OptionLeaf* next = first->next;
        freeOptionLeaf(first);
        first = next;
    }
}

void freeDlgItem(DlgItem* item)
{
    if (!item)
        return;
    for (auto text : {&DlgItem::name, &DlgItem::value, &DlgItem::defaultValue, &DlgItem::checkExp, &DlgItem::checkMsg,
                      &DlgItem::script, &DlgItem::tooltip, &DlgItem::fontExp, &DlgItem::comboValues, &DlgItem::bitmap,
                      &DlgItem::pressedBitmap, &DlgItem::format, &DlgItem::formula})
        freeText(item->*text);
    if (item->font)
        DeleteObject(item->font);
    if (item->list) {
        // freeSheetList releases what the list holds; the list record is a separate allocation and
        // is freed after it.
        freeSheetList(item->list);
        free(item->list);
    }
    freePicture(&item->picture);
    releaseSkinPicture(item->bitmapPicture);
    releaseSkinPicture(item->pressedPicture);
    // One count serves both arrays, either of which may be absent, and their entries must go
    // before the arrays themselves.
    for (int i = 0; i < item->bitmapCount; i++) {
        if (item->bitmapFiles)
            free(item->bitmapFiles[i]);
        if (item->bitmapPictures)
            releaseSkinPicture(item->bitmapPictures[i]);
    }
    free(item->bitmapFiles);
    free(item->bitmapPictures);
    free(item->bitmapState);
    releaseSkinPicture(item->shownPicture);
    free(item);
}

void freeDlgItemList(Sheet* sheet, DlgItem* first)
{
    // Variables are removed in a pass of their own before any item is freed. Without a sheet this
    // pass is skipped and the items' variables are left alone.
    if (sheet) {
        for (DlgItem* item = first; item; item = item->next) {
            if (!item->variable)
                continue;
            if (sheet->symbols)
                deleteVariable(sheet->symbols, item->variable);
            // The item's list may refer to the same variable; clearing it keeps a dangling pointer
            // from reaching freeSheetList.
            if (item->list && item->list->variable == item->variable)
                item->list->variable = nullptr;
            item->variable = nullptr;
        }
    }
    while (first) {
        DlgItem* next = first->next;
        freeDlgItem(first);
        first = next;
    }
}

void freeDlgFonts(int count, DlgFontEntry* fonts)
{
    if (!fonts)
        return;
    for (int i = 0; i < count; i++)
        for (HFONT font : fonts[i].fonts)
            if (font)
                DeleteObject(font);
    free(fonts);
}

void freeSheetDialogContents(Sheet* sheet, SheetDialog* dialog)
{
    // Empties the dialog but does not free the record, which stays with the caller.
    if (!dialog)
        return;
    for (auto text : {&SheetDialog::help, &SheetDialog::checkExp, &SheetDialog::checkMsg, &SheetDialog::defCheckExp,
                      &SheetDialog::defCheckMsg, &SheetDialog::skin})
        freeText(dialog->*text);
    releaseSkinPicture(dialog->skinPicture);
    dialog->skinPicture = nullptr;
    if (dialog->background)
        DeleteObject(dialog->background);
    dialog->background = nullptr;
    // The count is reset together with the pointer, so the two never disagree about how many font
    // entries exist.
    freeDlgFonts(dialog->fontCount, dialog->fonts);
    dialog->fonts = nullptr;
    dialog->fontCount = 0;
    freeDlgItemList(sheet, dialog->items);
    dialog->items = nullptr;
}
