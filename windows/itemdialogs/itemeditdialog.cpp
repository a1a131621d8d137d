/*
 * Opens the dialog an item of a list calls for and lets it edit the item's own record, with the
 * unedited contents kept aside for Cancel. editListItem fills the global itemEditContext, gets a
 * runner from chooseItemEditDialog or runs the item's script, and puts the previous context back
 * on each return, so a nested edit leaves its caller's state intact. ItemEditCopy carries the
 * undo: begin comes first, then commit or rollback ends it. The rest serves dialogs with an option
 * list: window messages, commands and drawing go through shared helpers, and OptionItemDialog ties
 * them together, leaving finish and cancel to its derived classes.
 */
#include "windows/itemdialogs/itemeditdialog.h"

#include <cmath>
#include <utility>

#include "items/itemvalue.h"
#include "items/listinsert.h"
#include "items/scriptedit.h"
#include "items/valuecheck.h"
#include "lang/symtab.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "resources/resource.h"
#include "services/messages.h"
#include "services/windowutil.h"
#include "windows/frame/helpdispatch.h"
#include "windows/itemdialogs/itemnotesdialog.h"
#include "windows/lists/listcommands.h"
#include "windows/sheets/spin.h"

ItemEditContext itemEditContext;

namespace {

// Several templates share one runner, so the runner is given the template name and the edit kind
// as well.
struct EditKind {
    const char* templateName;
    ItemEditRunner run;
};
// By the edit kind 0 to 6; kind 6 is the general dialog only when forced.
constexpr EditKind kEditKinds[] = {
    {"UnivarDlg", runUnivarEditDialog},        {"editNameOnly", runEditNameOnlyDialog},
    {"itemEditOptOnly", runUnivarEditDialog},  {"itemEditLevOnly", runUnivarEditDialog},
    {"itemEditCostOnly", runUnivarEditDialog}, {"itemEditNoCost", runUnivarEditDialog},
    {"UnivarDlg", runUnivarEditDialog},
};

// The item's own kind wins, and 0 defers to a three-bit field in the list's flags. An item of kind
// 0 in a list whose field holds 3 gets 3, the "itemEditLevOnly" row. The field can also hold 7,
// which has no row in the table, so the caller must check the range.
int effectiveEditKind(const Item* item, const SheetList* list)
{
    int kind = itemEditDlg(item);
    if (kind == 0 && list)
        kind = (int)((list->flags >> LIST_EDITDLG_SHIFT) & 7);
    return kind;
}

// The texts a sublist copy leaves out, given back so the record loses nothing on OK.
bool restoreSublistTexts(const Item* source, Item* copy)
{
    for (auto text : {&Item::lookupArray, &Item::dispExp, &Item::varName, &Item::checkMsg, &Item::level,
                      &Item::defaultValue, &Item::defFormula})
        if (!(copy->*text) && !dupOptionalText(&(copy->*text), source->*text))
            return false;
    return true;
}

// The callback, userData and item fields are set together, so that each variable names this very
// record. An item may lack either variable, hence the separate tests.
void reinstallCallbacks(Item* item)
{
    if (item->levelVariable) {
        item->levelVariable->callback = valueChangedCallback;
        item->levelVariable->userData = item;
        item->levelVariable->item = item;
    }
    if (item->costVariable) {
        item->costVariable->callback = costChangedCallback;
        item->costVariable->userData = item;
        item->costVariable->item = item;
    }
}

}   // namespace

// --- The copy protocol ----------------------------------------------------------------

ItemEditCopy::~ItemEditCopy()
{
    // A dialog torn down without OK or Cancel keeps what it shows.
    commit();
}

// The contents are swapped rather than the pointers, so the record keeps its address and whatever
// points to it stays valid. Nothing in the item has changed when this returns false.
bool ItemEditCopy::begin(Item* item)
{
    Item* copy;
    if (item->kind == ITEM_SUBLIST) {
        copy = copySublist(item, 0);
        if (copy && !restoreSublistTexts(item, copy)) {
            freeItem(copy, 0);
            copy = nullptr;
        }
        if (copy) {
            // The copy borrows the child chain, so until commit or rollback both records point to
            // the same children. It is assigned only after the texts were restored, so the
            // freeItem above never runs with the borrowed pointer.
            copy->firstChild = item->firstChild;
            copy->flags1 = (copy->flags1 & ~ITEM_OPEN) | (item->flags1 & ITEM_OPEN);
        }
    } else {
        copy = copyItem(item, nullptr, nullptr);
    }
    if (copy && !item->original) {
        // The copy names its source in `original`; the edited record must not gain one.
        free(copy->original);
        copy->original = nullptr;
    }
    if (!copy) {
        showMessage("Can't duplicate original values");
        return false;
    }
    // From here the list's record holds the fresh copies, and the separate allocation holds the
    // unedited contents.
    std::swap(*item, *copy);
    item_ = item;
    saved_ = copy;
    return true;
}

// A null saved_ means that begin failed or the exchange has already ended. That test lets the
// destructor call this after a rollback or an earlier commit without freeing twice.
void ItemEditCopy::commit()
{
    if (!saved_)
        return;
    saved_->firstChild = nullptr;   // the children stay the record's
    freeItem(saved_, 0);
    saved_ = nullptr;
}

void ItemEditCopy::rollback()
{
    if (!saved_)
        return;
    // Taken before the swap, because the sheet-bound fields below must come from the edited state
    // while everything else returns to the unedited one.
    Item edited = *item_;
    std::swap(*item_, *saved_);
    // What ties the record to its sheet stays as the edit left it: the variables made or
    // rebound meanwhile live in the sheet's table, and the links, row and open state are
    // the list's.
    item_->next = edited.next;
    item_->parent = edited.parent;
    item_->sheet = edited.sheet;
    item_->list = edited.list;
    item_->position = edited.position;
    item_->depth = edited.depth;
    item_->listBox = edited.listBox;
    item_->row = edited.row;
    item_->firstChild = edited.firstChild;
    item_->levelVariable = edited.levelVariable;
    item_->costVariable = edited.costVariable;
    // ITEM_OPEN follows the edited record, ITEM_SETTING_VALUE ends up clear whatever either side
    // held, and the other bits come from the unedited contents.
    item_->flags1 = (item_->flags1 & ~(ITEM_OPEN | ITEM_SETTING_VALUE)) | (edited.flags1 & ITEM_OPEN);
    // This bit goes with the variables kept above, so it is taken from the same side as they are.
    item_->flags2 = (item_->flags2 & ~ITEM2_VALUE_BOUND) | (edited.flags2 & ITEM2_VALUE_BOUND);
    // The record still uses the children and both variables. The pointers are cleared here so that
    // freeItem releases only the discarded edit.
    saved_->firstChild = nullptr;
    saved_->levelVariable = nullptr;
    saved_->costVariable = nullptr;
    freeItem(saved_, 0);
    saved_ = nullptr;
}

// --- Choosing and running -------------------------------------------------------------

ItemEditRunner chooseItemEditDialog(int itemKind, std::string& templateName, int* editKind)
{
    forgetAcceptedMessages();
    Item* item = itemEditContext.item;
    if (itemKind == ITEM_SUBLIST) {
        // Both sublist templates use the same runner, so the flag decides only the layout.
        templateName = (item->flags1 & ITEM_SETLISTCOST) ? "SublistCostDlg" : "SublistDlg";
        *editKind = 0;
        return runSublistEditDialog;
    }
    if (itemKind != ITEM_ORDINARY) {
        showMessage("Undefined item type: %d", itemKind);
        return nullptr;
    }
    int kind = effectiveEditKind(item, itemEditContext.list);
    // Tested before the table is indexed: the rows run from 0 to 6, and a list's field can give 7.
    if (kind >= (int)(sizeof kEditKinds / sizeof kEditKinds[0])) {
        showInternalError("Edit.c", 1351);
        return nullptr;
    }
    templateName = kEditKinds[kind].templateName;
    *editKind = kind;
    return kEditKinds[kind].run;
}

int editListItem(HWND owner, Sheet* sheet, SheetList* list, HWND listBox, int row, Item** itemRef, int* cancelled,
                 bool centre, bool force)
{
    Item* item = *itemRef;
    ItemEditContext saved = itemEditContext;
    // Set before a dialog is chosen, since chooseItemEditDialog and the dialog constructors read
    // the item and list from here. The changed field starts at 0 for this edit.
    itemEditContext = ItemEditContext{sheet, listBox, list, row, item, centre, 0};
    bool ok;
    // Without force, either edit kind 6 or the ITEM_SCRIPTEDIT flag sends the item to its script.
    if (force || (itemEditDlg(item) != 6 && !(item->flags1 & ITEM_SCRIPTEDIT))) {
        std::string templateName;
        int kind = 0;
        ItemEditRunner run = chooseItemEditDialog(item->kind, templateName, &kind);
        if (!run) {
            itemEditContext = saved;
            return 0;
        }
        ok = run(owner, templateName, kind) == IDOK;
    } else {
        ScriptEdit savedEdit = scriptEdit;
        // The previous value is put back after the run, because a script may itself open another
        // item edit.
        scriptEdit = ScriptEdit{item, false};
        int scriptCancelled = 0;
        ok = runItemScript(sheet, item, &scriptCancelled) && !scriptCancelled;
        // Read before the next line overwrites scriptEdit with the outer edit's state.
        bool removing = scriptEdit.deleteRequested;
        scriptEdit = savedEdit;
        // The script only requests the deletion, so the item still exists while the script runs.
        // This branch returns before the callback and redraw steps below could touch the deleted
        // item.
        if (removing) {
            deleteListItem(sheet, itemEditContext.list, itemEditContext.listBox, item->row, item, nullptr, 1, 1);
            markSheetModified(sheet, 1);
            *itemRef = nullptr;
            if (cancelled)
                *cancelled = 0;
            itemEditContext = saved;
            return 1;
        }
    }
    // Cancel skips all of this, so the sheet is not marked modified here. The changed field must
    // be read before the outer context is restored below.
    if (ok) {
        reinstallCallbacks(item);
        redrawListItem(item);
        if (itemEditContext.changed)
            markSheetModified(sheet, 1);
    }
    if (cancelled)
        *cancelled = ok ? 0 : 1;
    itemEditContext = saved;
    return 1;
}

void repositionDialogControl(HWND dialog, int id, int width, int widthChange, int dy)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control is skipped, and a width of zero or less is refused because it is the
    // divisor below.
    if (!control || width <= 0)
        return;
    RECT r;
    getChildWindowRect(control, &r);
    int w = r.right - r.left;
    double centre = (r.left + r.right) / 2.0;
    // With width 400 and widthChange 100, a control from 100 to 160 has its centre at 130, which
    // scales to 162.5 and rounds to 163. Half its width of 60 is taken off, so its new left edge
    // is 133.
    int newCentre = (int)std::lround(centre * (width + widthChange) / width);
    SetWindowPos(control, nullptr, newCentre - w / 2, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- What the item dialogs share -------------------------------------------------------

namespace {

// Posted when the dialog first appears, so that what runs then finds it on the screen.
constexpr UINT kFirstShownMessage = WM_USER + 2;

}   // namespace

OptionEditScope::~OptionEditScope()
{
    // Without enter there is nothing saved, and restoring would overwrite the globals with empty
    // values.
    if (!entered_)
        return;
    optionEditTarget = savedTarget_;
    optionListContext = savedContext_;
}

// Call it once per scope: a second call would save this dialog's own target as the previous one.
void OptionEditScope::enter(HWND dialog, Sheet* sheet, Item* item)
{
    savedTarget_ = optionEditTarget;
    savedContext_ = optionListContext;
    entered_ = true;
    optionEditTarget = OptionEditTarget{sheet, item};
    optionListContext = OptionListContext{dialog, -1};
}

LRESULT SpinEdit::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This test stands before the visibility test, so stepping with Ctrl works even while the edit
    // is hidden.
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && GetKeyState(VK_CONTROL) < 0) {
        // The notification code 0 equals BN_CLICKED, so the dialog sees the same command as from a
        // click on the button.
        SendMessageA(GetParent(window), WM_COMMAND,
                     MAKEWPARAM(wParam == VK_UP ? IDC_ITEMDLG_SPIN_UP : IDC_ITEMDLG_SPIN_DOWN, 0), 0);
        return 0;
    }
    // A hidden window can still hold the keyboard focus, so its keys have to be dropped here.
    if (!IsWindowVisible(window) && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR))
        return 0;
    return WindowSubclass::handleMessage(window, msg, wParam, lParam);
}

ItemDialogMessages::ItemDialogMessages(HWND dialog, HWND optionList, int* changed, std::function<void()> firstShown)
    : WindowSubclass(dialog), optionList_(optionList), changed_(changed), firstShown_(std::move(firstShown))
{
}

LRESULT ItemDialogMessages::handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kOptionStepMessage) {
        // wParam carries a signed step, so -1 with Shift held becomes -5.
        int step = (int)wParam * (lParam ? 5 : 1);
        handleOptionListCommand(optionList_, kOptionStepCommand, step, changed_);
        updateOptions(optionList_);
        return 0;
    }
    if (msg == kFirstShownMessage) {
        if (firstShown_) {
            // Moved out and emptied before the call, so a message loop started inside the function
            // cannot run it a second time.
            std::function<void()> run = std::move(firstShown_);
            firstShown_ = nullptr;
            run();
        }
        return 0;
    }
    // WM_SHOWWINDOW arrives before the window is visible, so the work is posted instead of run
    // here. shown_ keeps later hiding and showing from posting it again.
    if (msg == WM_SHOWWINDOW && wParam && !shown_) {
        shown_ = true;
        PostMessageA(window, kFirstShownMessage, 0, 0);
    }
    return WindowSubclass::handleMessage(window, msg, wParam, lParam);
}

// Commands that belong to the list return true even without a list or with a notification of no
// interest, so the caller does not pass them on.
bool handleItemDialogOptionCommand(HWND optionList, int id, WPARAM wParam, int* changed)
{
    int code = HIWORD(wParam);
    switch (id) {
    case IDC_ITEMDLG_OPTION_LIST:
        if (optionList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            handleOptionListCommand(optionList, wParam, 0, changed);
            if (code == LBN_DBLCLK)
                updateOptions(optionList);
        }
        return true;
    case IDC_ITEMOPT_NEW:
    case IDC_ITEMOPT_DELETE:
    case IDC_ITEMOPT_CUT:
    case IDC_ITEMOPT_PASTE:
    case IDC_ITEMOPT_COPY:
    case IDC_ITEMOPT_EDIT:
    case IDC_ITEMOPT_OPEN_FILE:
        if (optionList) {
            handleOptionListCommand(optionList, wParam, 0, changed);
            updateOptions(optionList);
        }
        return true;
    default: return false;
    }
}

bool drawItemDialogControl(HWND optionList, const DRAWITEMSTRUCT* draw)
{
    if (draw->CtlID == IDC_ITEMDLG_SPIN_UP || draw->CtlID == IDC_ITEMDLG_SPIN_DOWN) {
        drawSpinButton(draw, draw->CtlID == IDC_ITEMDLG_SPIN_DOWN);
        return true;
    }
    // Reported as handled even when no control is attached to the list, in which case nothing is
    // drawn.
    if (draw->CtlID == IDC_ITEMDLG_OPTION_LIST) {
        if (OptionListControl* control = optionListControlOf(optionList))
            control->drawItem(draw);
        return true;
    }
    return false;
}

bool takeItemNameField(const BaseDialog& dialog, Item* item, std::string& name)
{
    dialog.getItemText(IDC_ITEMDLG_NAME, name);
    // Duplicated before the old name is freed, so a failed allocation leaves the item untouched.
    char* copy = _strdup(name.c_str());
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    free(item->name);
    item->name = copy;
    return true;
}

// The context is read once, at construction, so it must be filled by then. Later changes to the
// global do not move this dialog to another item.
OptionItemDialog::OptionItemDialog(const std::string& templateName, HWND owner, int helpId)
    : BaseDialog(templateName.c_str(), owner, helpId), sheet_(itemEditContext.sheet), list_(itemEditContext.list),
      item_(itemEditContext.item)
{
}

INT_PTR OptionItemDialog::onCommand(int id, WPARAM wParam, LPARAM lParam)
{
    switch (id) {
    case IDC_ITEMDLG_EXCLUDE:
        // The flag goes straight into the live record, so the list row and the totals follow the
        // box before OK is pressed. Undoing it is left to cancel().
        if (isChecked(IDC_ITEMDLG_EXCLUDE))
            item_->flags1 |= ITEM_EXCLUDED;
        else
            item_->flags1 &= ~ITEM_EXCLUDED;
        redrawListItem(item_);
        updateItemTotals(item_);
        changed_ = 1;
        return 1;
    case IDC_ITEMDLG_INFO: showItemInfo(window(), sheet_, list_, item_); return 1;
    case IDC_ITEMDLG_NOTES:
        if (editItemNotes(window(), item_) == IDOK)
            changed_ = 1;
        return 1;
    case IDOK:
        // When finish returns false the dialog stays open and the user can correct the entry.
        if (finish())
            endDialog(IDOK);
        return 1;
    case IDCANCEL:
        cancel();
        endDialog(IDCANCEL);
        return 1;
    default:
        if (handleItemDialogOptionCommand(optionList_, id, wParam, &changed_))
            return 1;
        return BaseDialog::onCommand(id, wParam, lParam);
    }
}

bool OptionItemDialog::onOwnHelp()
{
    if (!sheet_ || !sheet_->help[0])
        return false;
    // The list's help text is the topic if it has one, otherwise the list's name, and an empty
    // text when there is no list.
    const char* topic = list_ && list_->help && *list_->help ? list_->help : list_ ? list_->name : "";
    findHelpTopic(window(), sheet_, sheet_->help, sheet_->gameSystem ? sheet_->gameSystem->name : "", "List", topic);
    return true;
}

void OptionItemDialog::onDrawItem(const DRAWITEMSTRUCT* draw)
{
    if (!drawItemDialogControl(optionList_, draw))
        BaseDialog::onDrawItem(draw);
}

void OptionItemDialog::onDestroy()
{
    if (optionList_)
        SendMessageA(optionList_, LB_RESETCONTENT, 0, 0);
    BaseDialog::onDestroy();
}
