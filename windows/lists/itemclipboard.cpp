/*
 * Puts items, options, dialog fields, template objects and macro text on the Windows clipboard,
 * and cuts, copies and pastes list items through it. The private formats are announced without
 * data; the objects stay in `held`, in this process, and pasting reads them there. A setter opens
 * the clipboard, announces its format, which frees the former contents, stores its object and
 * finally closes the clipboard and records the sequence number. Readers go through stillOurs()
 * before they use `held`. Paste inserts copies, so the same contents can be pasted repeatedly.
 */
#include "windows/lists/itemclipboard.h"

#include <cstdlib>
#include <string>

#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/prereqcheck.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/itemdialogs/prereqdialog.h"
#include "windows/lists/listcommands.h"
#include "windows/lists/selecteditems.h"

namespace {

constexpr int kGameSystemHelp = 204;
constexpr int kCapacityHelp = 206;
constexpr int kAssociatedItemsHelp = 207;

const char* const kFormatNames[] = {"KTXItemFormat",    "KTXItemArrayFormat", "KTXPTObjectFormat", "KTXOptFormat",
                                    "KTXOptListFormat", "KTXDlgItemFormat",   "KTXMDSMacroFormat", "KTXLineMode"};
// Registered ids, in the order of kFormatNames; 0 until format() has registered the name.
UINT formats[8];

// What this program last announced and holds.
struct ClipboardState {
    // The id announced last, or 0 when nothing is held.
    UINT lastFormat = 0;
    DWORD sequence = 0;   // the clipboard's sequence number right after the announcement
    // At most one kind of content is present at a time, because announce() frees the former one
    // before a setter stores its own.
    Item* item = nullptr;
    SelectedItems* selection = nullptr;
    OptionLeaf* options = nullptr;                  // copies of the options of KTXOptFormat
    OptionDef* optionList = nullptr;                // the definition of KTXOptListFormat
    DlgItem* dlgItems = nullptr;                    // the fields of KTXDlgItemFormat
    std::vector<TemplateObject*> templateObjects;   // KTXPTObjectFormat; owned
    std::string macroText;                          // the text of KTXMDSMacroFormat
    // Written after a successful cut or copy of items and compared at paste; freeClipboardData()
    // leaves it alone.
    std::string sourceGameSystem;
};
ClipboardState held;

UINT format(int index)
{
    // A failed registration returns 0, so the slot stays open and the next call tries again.
    if (!formats[index])
        formats[index] = RegisterClipboardFormatA(kFormatNames[index]);
    return formats[index];
}

void reportCantOpen(UINT icon) { showMessageId(MB_OK | icon, IDS_CANT_OPEN_CLIPBOARD); }

// Whether the clipboard still holds what this program announced last in that format:
// the frame owns it, nothing was put on it since, and the format is announced.
bool stillOurs(UINT wanted)
{
    // The test for 0 matters: an id whose registration failed would otherwise equal the lastFormat
    // of an empty state.
    if (!wanted || held.lastFormat != wanted || !appState.frameWindow)
        return false;
    if (GetClipboardOwner() != appState.frameWindow || GetClipboardSequenceNumber() != held.sequence)
        return false;
    return IsClipboardFormatAvailable(wanted) != 0;
}

// Empties the clipboard (the frame, its owner, then frees what it held) and announces
// the format without data. The clipboard must be open.
void freeHeldObjects();

// Callers must store their object in `held` only after this returns, since both the direct call
// and the message sent by emptying free whatever is there.
void announce(UINT wanted)
{
    // Emptying tells the owner, this frame, to free what it held; freed here as well in
    // case the message does not come back to its own sender.
    freeHeldObjects();
    // Emptying also makes the window that opened the clipboard its owner, which is what
    // stillOurs() checks later.
    EmptyClipboard();
    // Null data means delayed rendering: the owner is asked for the data only when somebody
    // fetches this format.
    SetClipboardData(wanted, nullptr);
    // Set after the emptying, because freeClipboardData() resets it to 0.
    held.lastFormat = wanted;
}

void finishAnnouncement()
{
    CloseClipboard();
    // Read last, once all formats are set; a number taken earlier could differ from the one
    // stillOurs() sees later and make our own data look foreign.
    held.sequence = GetClipboardSequenceNumber();
}

// After a true result the clipboard is open and must be closed again, normally by
// finishAnnouncement().
bool openForFrame()
{
    if (OpenClipboard(appState.frameWindow))
        return true;
    reportCantOpen(MB_ICONERROR);
    return false;
}

std::string sheetGameSystem(const Sheet* sheet) { return sheet ? sheet->gameSystemName : ""; }

// The item of that name in the list that is not expected to be duplicated.
Item* listedAlready(SheetList* list, const Item* item)
{
    // An item without a name has nothing to compare, so it counts as not listed.
    if (!item->name)
        return nullptr;
    Item* found = findItem(list->items, item->name, 0);
    return found && !isDupExpected(found) ? found : nullptr;
}

// Whether the requirements of the item allow it into the list, or the user lets it in.
bool requirementsAllow(HWND window, Sheet* sheet, SheetList* list, Item* item, const Item* context)
{
    // The check is off when the preference is off, or when either the sublist pasted into or the
    // list itself is flagged as having no requirements.
    if (!appPreferences.checkReq || (context && (context->flags2 & ITEM2_NOPREREQ)) || (list->flags & LIST_NOPREREQ))
        return true;
    if (checkItemPrereqs(sheet, list, item, 1, 1, nullptr, nullptr))
        return true;
    return showPrereqs(window, sheet, list, item, 1, nullptr, nullptr);
}

void clearOriginalCategoryFor(Item* item, const SheetList* list)
{
    // An item copied out of category "Skills" and pasted into a list of category "skills" is back
    // home, so the remembered category is dropped. Any other category is kept.
    if (item->origCat && lstrcmpiA(item->origCat, list->categoryName) == 0) {
        free(item->origCat);
        item->origCat = nullptr;
    }
}

// An item a cut took out, with its list and its place at the moment it left.
struct TakenOut {
    SheetList* list;
    HWND listBox;
    std::vector<int> path;
    Item* item;
};

// Puts back what a failed cut took out, the last first, so each lands at its place.
void putBack(Sheet* sheet, std::vector<TakenOut>& taken)
{
    // Say A and B stand at places 2 and 3. A leaves from 2, B moves up and leaves from 2 as well.
    // Going backwards, B returns to 2, then A returns to 2 and pushes B to 3.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        setItemSheet(it->item, sheet);
        // The depth argument is the index of the last path entry: a path of three entries passes
        // 2.
        insertIntoParentList(sheet, it->list, it->listBox, (int)it->path.size() - 1, it->path, it->item, true);
    }
}

}   // namespace

void registerClipboardFormats()
{
    for (int i = 0; i < 8; i++)
        format(i);
}

UINT itemClipboardFormat() { return format(0); }
UINT itemArrayClipboardFormat() { return format(1); }

bool itemClipboardAvailable()
{
    // The pointer shows that something is held, stillOurs() that the clipboard still offers it;
    // either alone would not do.
    return (held.item && stillOurs(itemClipboardFormat())) || (held.selection && stillOurs(itemArrayClipboardFormat()));
}

namespace {
void freeHeldObjects() { freeClipboardData(); }
}   // namespace

// Each pointer is reset once its object is freed, so a second run finds nothing to free. That
// happens in announce(), which calls this directly and may cause it again through
// WM_DESTROYCLIPBOARD.
void freeClipboardData()
{
    if (held.item) {
        freeItem(held.item, 1);
        held.item = nullptr;
    }
    if (held.selection) {
        // The items need a call of their own: cutOrCopyCommand() also deletes selections whose
        // items are still in the sheet, so the delete alone must not be relied on to free them.
        held.selection->deleteItems();
        delete held.selection;
        held.selection = nullptr;
    }
    freeOptionLeafList(held.options);
    held.options = nullptr;
    if (held.optionList) {
        freeOptionDef(held.optionList);
        held.optionList = nullptr;
    }
    freeDlgItemList(nullptr, held.dlgItems);
    held.dlgItems = nullptr;
    // Held objects belong to no template, so no ruler can point at them.
    for (TemplateObject* object : held.templateObjects)
        freeTemplateObject(nullptr, object);
    held.templateObjects.clear();
    held.macroText.clear();
    // From here on stillOurs() refuses every format until the next announcement.
    held.lastFormat = 0;
}

UINT macroClipboardFormat() { return format(6); }

bool setMacroTextClipboard(const std::string& text)
{
    if (!openForFrame())
        return false;
    announce(macroClipboardFormat());
    held.macroText = text;
    // Plain text goes along with the private format so that other programs can paste it. Once
    // SetClipboardData accepts the block the system owns it; only a refused block is freed here.
    if (HGLOBAL memory = stringToGlobalMemory(text))
        if (!SetClipboardData(CF_TEXT, memory))
            GlobalFree(memory);
    finishAnnouncement();
    return true;
}

// The pointer leads into `held`, so its text lasts only until the next announcement or
// WM_DESTROYCLIPBOARD. An empty held text still gives a non-null pointer.
const std::string* heldMacroText() { return stillOurs(macroClipboardFormat()) ? &held.macroText : nullptr; }

UINT optionClipboardFormat() { return format(3); }

// On true the copies belong to `held` and are freed with it; on false they remain the caller's.
bool setOptionsClipboard(OptionLeaf* copies)
{
    if (!openForFrame())
        return false;
    announce(optionClipboardFormat());
    held.options = copies;
    finishAnnouncement();
    return true;
}

const OptionLeaf* heldClipboardOptions()
{
    return held.options && stillOurs(optionClipboardFormat()) ? held.options : nullptr;
}

UINT optionListClipboardFormat() { return format(4); }

bool setOptionListClipboard(const OptionDef* def)
{
    // Copying comes before opening, so a failed copy leaves the present clipboard contents in
    // place. The caller keeps `def`; only the copy is handed to `held`.
    OptionDef* copy = def ? copyOptionDefTree(def, nullptr) : nullptr;
    if (!copy)
        return false;
    if (!openForFrame()) {
        freeOptionDef(copy);
        return false;
    }
    announce(optionListClipboardFormat());
    held.optionList = copy;
    finishAnnouncement();
    return true;
}

UINT dlgItemClipboardFormat() { return format(5); }

// Takes over the fields on true; on false the caller still owns them.
bool setDlgItemClipboard(DlgItem* fields)
{
    if (!openForFrame())
        return false;
    announce(dlgItemClipboardFormat());
    held.dlgItems = fields;
    finishAnnouncement();
    return true;
}

bool optionListClipboardAvailable() { return held.optionList && stillOurs(optionListClipboardFormat()); }

const OptionDef* getOptionListClipboard() { return optionListClipboardAvailable() ? held.optionList : nullptr; }
const DlgItem* heldClipboardDlgItems()
{
    return held.dlgItems && stillOurs(dlgItemClipboardFormat()) ? held.dlgItems : nullptr;
}

UINT templateObjectClipboardFormat() { return format(2); }

// On true the clipboard is left open with the format announced, and
// finishTemplateObjectsClipboard() must follow to store the objects, close it and record the
// sequence number.
bool beginTemplateObjectsClipboard()
{
    if (!openForFrame())
        return false;
    announce(templateObjectClipboardFormat());
    return true;
}

// The objects pass to `held`, which frees them when the clipboard is next emptied.
void finishTemplateObjectsClipboard(std::vector<TemplateObject*> objects)
{
    held.templateObjects = std::move(objects);
    finishAnnouncement();
}

const std::vector<TemplateObject*>* heldTemplateObjects()
{
    return !held.templateObjects.empty() && stillOurs(templateObjectClipboardFormat()) ? &held.templateObjects
                                                                                       : nullptr;
}

LRESULT onClipboardRender(HWND frame, UINT message)
{
    switch (message) {
    // Sent when any program empties the clipboard, so the held objects go as soon as they can no
    // longer be pasted.
    case WM_DESTROYCLIPBOARD: freeClipboardData(); return 0;
    // Sent to the owner before it is destroyed while formats without data are still announced.
    case WM_RENDERALLFORMATS: {
        bool announced = false;
        // Index 6, the macro format, is not among these: it comes with real CF_TEXT data, which
        // emptying would throw away although other programs can still use it.
        for (int i : {0, 1, 2, 3, 4, 5})
            announced = announced || IsClipboardFormatAvailable(format(i));
        if (announced && OpenClipboard(frame)) {
            // Nobody could render these once this program is gone.
            EmptyClipboard();
            CloseClipboard();
        }
        return 0;
    }
    default:
        // The held formats are this program's memory: another program asking for their
        // data gets none.
        return 0;
    }
}

// On true the item belongs to `held`, so it must not be linked into a sheet's list any more; on
// false the caller has to free it, as copyItemToClipboard() does.
bool setItemClipboard(Item* item)
{
    if (!openForFrame())
        return false;
    announce(itemClipboardFormat());
    held.item = item;
    finishAnnouncement();
    return true;
}

// On true both the selection object and its items pass to `held`; on false both stay with the
// caller.
bool setItemArrayClipboard(SelectedItems* selection)
{
    if (!openForFrame())
        return false;
    announce(itemArrayClipboardFormat());
    held.selection = selection;
    finishAnnouncement();
    return true;
}

Item* getClipboardItem()
{
    if (!held.item || !stillOurs(itemClipboardFormat()))
        return nullptr;
    // The caller gets a new copy to own, and held.item stays for the next paste.
    return held.item->kind == ITEM_SUBLIST ? copySublist(held.item, 1) : copyItem(held.item, nullptr, nullptr);
}

// Covers the item and its members at every depth, but not the siblings that follow the item
// itself.
void setItemSheet(Item* item, Sheet* sheet)
{
    item->sheet = sheet;
    for (Item* member = item->firstChild; member; member = member->next)
        setItemSheet(member, sheet);
}

// Also runs through members at every depth. Without it a copy could go on referring to variables
// of the sheet it was taken from.
void clearItemVariables(Item* item)
{
    item->levelVariable = nullptr;
    item->costVariable = nullptr;
    item->flags2 &= ~ITEM2_VALUE_BOUND;
    for (Item* member = item->firstChild; member; member = member->next)
        clearItemVariables(member);
}

// Makes a copy that is tied to no sheet, list or row, so it can outlive its source. The caller
// owns the result; null means a copy failed and nothing is left behind.
Item* copyItemForTransfer(const Item* item, const SheetList* list)
{
    Item* copy = item->kind == ITEM_SUBLIST ? copySublist(item, 1) : copyItem(item, nullptr, nullptr);
    if (!copy)
        return nullptr;
    copy->next = nullptr;
    copy->parent = nullptr;
    copy->list = nullptr;
    copy->listBox = nullptr;
    // Marks the copy as having no row; users of `row` test for >= 0 first.
    copy->row = -1;
    setItemSheet(copy, nullptr);
    clearItemVariables(copy);
    // Only an item without a category takes that of its list. One that already carries "Gear"
    // keeps it when copied out of "Treasure", so the first origin survives several moves.
    if ((!copy->origCat || !*copy->origCat) && list && list->categoryName[0]) {
        free(copy->origCat);
        copy->origCat = nullptr;
        if (!dupOptionalText(&copy->origCat, list->categoryName)) {
            freeItem(copy, 1);
            return nullptr;
        }
    }
    return copy;
}

bool copyItemToClipboard(Sheet* sheet, SheetList* list, Item* item)
{
    Item* copy = copyItemForTransfer(item, list);
    if (!copy)
        return false;
    // Pasting a single item does not translate these ids, so left in place they would carry the
    // numbering of the source sheet into the target.
    copy->autoId = 0;
    copy->autoParent = 0;
    if (!setItemClipboard(copy)) {
        freeItem(copy, 1);
        return false;
    }
    held.sourceGameSystem = sheetGameSystem(sheet);
    return true;
}

int addItemAtEnd(Sheet* sheet, SheetList* list, HWND listBox, Item* item)
{
    if (listBox) {
        Item* last = list->items;
        while (last && last->next)
            last = last->next;
        // An open sublist shows its members below its own row, so it is closed first to make its
        // row the last one before the new item is added.
        if (last && last->kind == ITEM_SUBLIST && (last->flags1 & ITEM_OPEN) && last->listBox == listBox)
            closeSublistRows(last);
        // The last item is made current before the insertion; for an empty list, -1 clears the
        // selection of every row instead.
        if (last && last->listBox == listBox && last->row >= 0)
            setListCurrent(listBox, last->row);
        else if (!last)
            SendMessageA(listBox, LB_SETSEL, FALSE, -1);
    }
    return addItemToList(sheet, list, listBox, item, nullptr, nullptr, 0);
}

bool cutListItems(Sheet* sheet, SheetList* list, HWND listBox, SelectedItems* selection, bool withAssociated)
{
    // With the associated lists dropped, neither the removal below nor a later paste sees them.
    if (!withAssociated)
        selection->freeListArrays();
    struct Source {
        SheetList* list;
        HWND listBox;
        std::vector<Item*>* items;
    };
    std::vector<Source> sources{{list, listBox, &selection->selected}};
    // Every list is looked up, and the clipboard opened, before the first item is removed, so
    // these early returns leave the sheet untouched.
    for (auto& entry : selection->associated) {
        HWND box = nullptr;
        SheetList* found = findListControl(sheet, entry.first.c_str(), &box, nullptr, nullptr);
        if (!found)
            return false;
        sources.push_back({found, box, &entry.second});
    }
    if (!openForFrame())
        return false;
    std::vector<TakenOut> taken;
    for (const Source& source : sources)
        for (Item* item : *source.items) {
            // The path has to be read while the item is still linked. It already reflects the
            // items removed before it, which is what putBack() counts on.
            TakenOut out{source.list, source.listBox, itemPositionPath(item), item};
            if (!removeSelectedItems(sheet, source.list, source.listBox, {item}, true)) {
                putBack(sheet, taken);
                // Nothing has been emptied yet, so closing here leaves the former clipboard
                // contents as they were.
                CloseClipboard();
                return false;
            }
            taken.push_back(out);
        }
    announce(itemArrayClipboardFormat());
    // The cut moves the sheet's own items into `held`; no copies are made.
    held.selection = selection;
    finishAnnouncement();
    held.sourceGameSystem = sheetGameSystem(sheet);
    markSheetModified(sheet, 1);
    return true;
}

bool copyListItems(Sheet* sheet, SheetList* list, HWND listBox, SelectedItems* selection, bool withAssociated)
{
    (void)listBox;
    // Kept apart from the selection, which after a failure halfway holds a mixture of copies and
    // the sheet's own items. This tells which ones may be freed.
    std::vector<Item*> made;
    auto copyAll = [&](std::vector<Item*>& items, const SheetList* from) {
        for (Item*& item : items) {
            Item* copy = copyItemForTransfer(item, from);
            if (!copy)
                return false;
            made.push_back(copy);
            // `item` is a reference into the selection, so the copy takes the original's place
            // there and a finished selection holds copies only.
            item = copy;
        }
        return true;
    };
    bool done = true;
    if (!withAssociated)
        selection->freeListArrays();
    // All target names are checked before any copying, so a missing list costs no work to undo.
    for (auto& entry : selection->associated) {
        SheetList* found = findListByName(sheet, entry.first.c_str());
        if (!found) {
            showMessage("Cannot find list window: %s", entry.first.c_str());
            done = false;
            break;
        }
    }
    done = done && copyAll(selection->selected, list);
    for (auto& entry : selection->associated)
        done = done && copyAll(entry.second, findListByName(sheet, entry.first.c_str()));
    if (done && setItemArrayClipboard(selection)) {
        held.sourceGameSystem = sheetGameSystem(sheet);
        return true;
    }
    // The sheet's own items were never touched: only the copies go.
    for (Item* copy : made)
        freeItem(copy, 1);
    // The entries now point at freed copies or at items of the sheet, so they are dropped before
    // the caller deletes the selection.
    selection->selected.clear();
    selection->associated.clear();
    return false;
}

bool cutOrCopyCommand(HWND window, Sheet* sheet, SheetList* list, HWND listBox, bool cut)
{
    auto* selection = new SelectedItems(sheet);
    if (!selection->collect(listBox)) {
        delete selection;
        return false;
    }
    bool withAssociated = false;
    if (selection->hasAssociated()) {
        int answer =
            cut ? runMessageDlgHelp(window,
                                    "Do you wish to cut the associated items as well?\r\n\r\nClick Yes to also cut "
                                    "the items added to other lists. Click No to cut only the selected items.",
                                    "Cut Associated Items?", MB_YESNOCANCEL | MB_ICONQUESTION, kAssociatedItemsHelp)
                : runMessageDlgHelp(window,
                                    "Do you wish to copy the associated items as well?\r\n\r\nClick Yes to also copy "
                                    "the items added by this item to other lists. Click No to copy only the selected "
                                    "items.",
                                    "Copy Associated Items?", MB_YESNOCANCEL | MB_ICONQUESTION, kAssociatedItemsHelp);
        if (answer == IDCANCEL) {
            delete selection;
            return false;
        }
        withAssociated = answer == IDYES;
    }
    bool done = cut ? cutListItems(sheet, list, listBox, selection, withAssociated)
                    : copyListItems(sheet, list, listBox, selection, withAssociated);
    // After success the selection belongs to `held` and must not be deleted here; after failure it
    // is still ours.
    if (!done) {
        delete selection;
        return false;
    }
    // Taking the focus away and giving it back sends that window WM_KILLFOCUS and WM_SETFOCUS,
    // though the focus ends up where it was.
    HWND focus = GetFocus();
    if (focus) {
        SetFocus(nullptr);
        SetFocus(focus);
    }
    return true;
}

bool confirmSameGameSystem(HWND window, Sheet* sheet)
{
    std::string target = sheetGameSystem(sheet);
    if (lstrcmpiA(held.sourceGameSystem.c_str(), target.c_str()) == 0)
        return true;
    // No and Cancel both refuse the paste.
    return showMessageBoxHelp(window, "Different Game System", MB_YESNOCANCEL | MB_ICONQUESTION, kGameSystemHelp,
                              "The data on the clipboard uses the %s game system, but the character sheet you're "
                              "pasting into uses %s.\r\n\r\nDo you wish to paste the items anyway?",
                              held.sourceGameSystem.c_str(), target.c_str()) == IDYES;
}

// Returns -1 when the clipboard holds no items of ours, 0 when the paste was refused or nothing
// was inserted, else the row reached by the last insertion. `row` must not be null, as it is both
// start and result. `pasted`, if given, receives what went in.
int pasteListItems(Sheet* sheet, SheetList* list, HWND listBox, int* row, std::vector<Item*>* pasted)
{
    HWND owner = listBox ? GetParent(listBox) : nullptr;
    Item* context = getSelectedSublist(listBox);
    // A sublist flagged this way turns off the duplicate questions for everything pasted into it.
    bool dupsExpected = context && (context->flags2 & ITEM2_DUPEXPECTED);
    int lastRow = 0;

    if (held.item && stillOurs(itemClipboardFormat())) {
        Item* source = held.item;
        if (!confirmSameGameSystem(owner, sheet))
            return 0;
        if (!dupsExpected && !isDupExpected(source) && listedAlready(list, source) &&
            showMessageBox(owner, "Note", MB_OKCANCEL | MB_ICONINFORMATION, "%s is already listed",
                           source->name ? source->name : "") == IDCANCEL)
            return 0;
        if (!requirementsAllow(owner, sheet, list, source, context))
            return 0;
        // The checks above look at the held item itself; a copy is made only once they have
        // passed.
        Item* copy = getClipboardItem();
        if (!copy)
            return 0;
        setItemSheet(copy, sheet);
        clearOriginalCategoryFor(copy, list);
        bool linked = false;
        if (!insertItemAtListIndex(sheet, list, listBox, row, copy, &linked)) {
            // A failed insertion may already have linked the copy. Then the list has it, and
            // freeing it here would leave the list with a dangling pointer.
            if (!linked)
                freeItem(copy, 1);
            return 0;
        }
        if (copy->kind == ITEM_SUBLIST)
            attachSublistItems(sheet, list, copy, 1);
        if (listBox && copy->listBox == listBox && copy->row >= 0)
            setListCurrent(listBox, copy->row);
        if (pasted)
            pasted->push_back(copy);
        return *row;
    }
    if (!held.selection || !stillOurs(itemArrayClipboardFormat())) {
        reportCantOpen(MB_ICONWARNING);
        return -1;
    }
    SelectedItems* selection = held.selection;
    std::string full;
    // Capacity is tested for the whole selection up front, so a list is not filled halfway before
    // the limit shows.
    if (!selection->fitsInLists(sheet, list, &full)) {
        showMessageBoxHelp(owner, "Cannot Paste Items", MB_OK | MB_ICONWARNING, kCapacityHelp,
                           "The items may not be pasted here because the capacity of the %s list would be exceeded.",
                           full.c_str());
        return 0;
    }
    if (!confirmSameGameSystem(owner, sheet))
        return 0;
    if (!dupsExpected)
        for (Item* item : selection->selected) {
            if (item->flags2 & ITEM2_DUPEXPECTED)
                continue;
            if (Item* found = listedAlready(list, item)) {
                if (showMessageBox(owner, "Note", MB_YESNO | MB_ICONINFORMATION,
                                   "One or more of the pasted items is already listed (%s). Add them anyway?",
                                   found->name) != IDYES)
                    return 0;
                // One question covers all duplicates; the first one found serves as the example.
                break;
            }
        }
    // Every requirement is asked about before the first item goes in.
    for (Item* item : selection->selected)
        if (!requirementsAllow(owner, sheet, list, item, context))
            return 0;
    selection->renumberAutoIds(sheet);
    // Keeps parent links intact under the new numbers: if held id 3 becomes 12, an autoParent of 3
    // becomes 12 too. If 3 is not among the held ids, a selected item gets parent 0, while an
    // associated item keeps 3.
    auto translate = [&](Item* copy, bool keepUnknownParent) {
        if (copy->autoId > 0)
            copy->autoId = selection->newAutoId(copy->autoId);
        if (copy->autoParent > 0) {
            int parent = selection->newAutoId(copy->autoParent);
            copy->autoParent = parent ? parent : (keepUnknownParent ? copy->autoParent : 0);
        }
    };
    std::vector<Item*> inserted;
    for (Item* item : selection->selected) {
        Item* copy = item->kind == ITEM_SUBLIST ? copySublist(item, 1) : copyItem(item, nullptr, nullptr);
        if (!copy)
            break;
        copy->next = nullptr;
        setItemSheet(copy, sheet);
        translate(copy, false);
        clearOriginalCategoryFor(copy, list);
        bool linked = false;
        // The same `row` is passed for each item, so every insertion carries on from where the
        // previous one left it.
        if (!insertItemAtListIndex(sheet, list, listBox, row, copy, &linked)) {
            if (!linked)
                freeItem(copy, 1);
            // Items inserted so far stay; the paste goes on with the associated lists.
            break;
        }
        if (copy->kind == ITEM_SUBLIST)
            attachSublistItems(sheet, list, copy, 1);
        inserted.push_back(copy);
        lastRow = *row;
    }
    bool warned = false;
    for (auto& entry : selection->associated) {
        HWND box = nullptr;
        DlgItem* field = nullptr;
        SheetList* target = findListByName(sheet, entry.first.c_str(), &field, nullptr);
        // A list in a sheet field uses that field's control, one in its own window uses its row
        // box. With neither, the box stays null, which addItemAtEnd() accepts.
        if (target)
            box = field ? field->window : (target->window ? GetDlgItem(target->window, IDC_LIST_ROWS) : nullptr);
        if (!target) {
            if (!warned)
                showMessageBox(owner, "Cannot Find List Window", MB_OK | MB_ICONWARNING,
                               "A list by the name of %s cannot be found for the associated items. They will be "
                               "pasted into %s instead.",
                               entry.first.c_str(), list->name);
            // Set after the first missing list, so further ones are redirected without another
            // message.
            warned = true;
            target = list;
            box = listBox;
        }
        for (Item* item : entry.second) {
            Item* copy = item->kind == ITEM_SUBLIST ? copySublist(item, 1) : copyItem(item, nullptr, nullptr);
            if (!copy)
                break;
            copy->next = nullptr;
            setItemSheet(copy, sheet);
            translate(copy, true);
            clearOriginalCategoryFor(copy, target);
            if (!addItemAtEnd(sheet, target, box, copy))
                break;
            if (copy->kind == ITEM_SUBLIST)
                attachSublistItems(sheet, target, copy, 1);
            if (pasted)
                pasted->push_back(copy);
        }
        // `list` itself is left out here because pasteCommand() sums it after the paste.
        if (target != list)
            sumListTotal(sheet, target);
    }
    if (!inserted.empty() && listBox) {
        SendMessageA(listBox, LB_SETSEL, FALSE, -1);
        // Replaces the former selection with the inserted items that have a row in this box.
        for (Item* item : inserted)
            if (item->listBox == listBox && item->row >= 0)
                SendMessageA(listBox, LB_SETSEL, TRUE, item->row);
        if (inserted.front()->row >= 0)
            SendMessageA(listBox, LB_SETCARETINDEX, inserted.front()->row, FALSE);
    }
    // Selected items go ahead of the associated ones already stored, so undoing from the back
    // removes the associated items first.
    if (pasted)
        pasted->insert(pasted->begin(), inserted.begin(), inserted.end());
    return inserted.empty() ? 0 : lastRow;
}

void pasteCommand(HWND window, Sheet* sheet, SheetList* list, HWND listBox)
{
    int former = listBox ? getListCurrent(listBox) : -1;
    // The paste changes `row`, so `former` keeps the old position for restoring it after an undo.
    int row = former;
    std::vector<Item*> pasted;
    int result = pasteListItems(sheet, list, listBox, &row, &pasted);
    sumListTotal(sheet, list);
    // A result of 0 does not settle whether anything went in, so the list of pasted items decides.
    if (result < 0 || pasted.empty())
        return;
    char* message = nullptr;
    // Checked after the paste, because the condition is tested on the list with the new items in
    // it.
    if (appPreferences.checkReq && checkListCondition(sheet, list, &message) && message) {
        bool disallow = appPreferences.disallowIfNotSatisfied != 0;
        int answer = runMessageDlg(window, message, "Unacceptable Value",
                                   (disallow ? MB_OK : MB_OKCANCEL) | MB_ICONINFORMATION);
        free(message);
        // When the preference disallows such values the box offers only OK and the paste is undone
        // regardless; otherwise Cancel undoes it and OK keeps it.
        if (disallow || answer == IDCANCEL) {
            // List, box and row are read from each item at its turn, since associated items may
            // sit in other lists and earlier deletions can shift rows.
            for (auto it = pasted.rbegin(); it != pasted.rend(); ++it)
                deleteListItem(sheet, (*it)->list ? (*it)->list : list, (*it)->listBox, (*it)->row, *it, nullptr, 1, 0);
            sumListTotal(sheet, list);
            if (listBox && former >= 0 && former < (int)SendMessageA(listBox, LB_GETCOUNT, 0, 0))
                setListCurrent(listBox, former);
            return;
        }
    }
    markSheetModified(sheet, 1);
}
