// Editing an item of a sheet's list in the dialog its edit kind chooses: the general
// dialog and its reduced forms, the name-only dialog and the two sublist dialogs. The
// dialogs edit the item's own record: its contents are exchanged with a copy when the
// dialog opens and exchanged back on Cancel, so Cancel leaves the item, its variables
// and what its adjustments do to other items as they were.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "items/optionstep.h"
#include "model/item.h"
#include "model/sheet.h"
#include "services/basedialog.h"
#include "services/controls.h"
#include "windows/itemdialogs/optionlist.h"

// The one item being edited (item dialogs nest only through scripts, and each level
// saves and restores it).
struct ItemEditContext {
    Sheet* sheet = nullptr;
    HWND listBox = nullptr;
    SheetList* list = nullptr;
    int row = -1;
    Item* item = nullptr;
    bool centre = false;   // centre the dialog over the frame
    int changed = 0;       // set by the dialog when it changed the item
};
extern ItemEditContext itemEditContext;

// Edits the item in its dialog (or, for edit kind 6 without `force`, through its item
// script). Returns 1 when done (edited, cancelled, or deleted: then *item is null), 0
// when no dialog could be chosen. *cancelled is 1 after Cancel, else 0. On OK the sheet
// is marked modified when the dialog changed the item.
int editListItem(HWND owner, Sheet* sheet, SheetList* list, HWND listBox, int row, Item** item, int* cancelled,
                 bool centre, bool force);

// Runs the chosen dialog on itemEditContext's item; IDOK or IDCANCEL.
using ItemEditRunner = INT_PTR (*)(HWND owner, const std::string& templateName, int editKind);
// The dialog of an item kind for the context's item and list (its edit kind, or the
// list's when the item's is 0), with its template name and edit kind; null after the
// message when there is none. The accepted-messages memory forgets its item.
ItemEditRunner chooseItemEditDialog(int itemKind, std::string& templateName, int* editKind);

// Moves a control so its horizontal centre keeps its relative place when the dialog's
// width grows from `width` by `widthChange`, and `dy` down; its size stays.
void repositionDialogControl(HWND dialog, int id, int width, int widthChange, int dy);

// The copy protocol the item dialogs share: begin() exchanges the item's contents with a
// copy (the item keeps fresh copies, the copy holds the unedited contents); commit()
// frees the unedited contents; rollback() exchanges back and frees the edited ones. The
// item's list links, row and variables stay with the record either way.
class ItemEditCopy {
public:
    ItemEditCopy() = default;
    ~ItemEditCopy();
    ItemEditCopy(const ItemEditCopy&) = delete;
    ItemEditCopy& operator=(const ItemEditCopy&) = delete;

    // False after "Can't duplicate original values".
    bool begin(Item* item);
    void commit();
    void rollback();
    // The unedited contents while the dialog is open.
    const Item* saved() const { return saved_; }

private:
    Item* item_ = nullptr;
    Item* saved_ = nullptr;
};

// What the item dialogs with an option list share ----------------------------------------

// The message an item dialog's option list sends it to step the current option: wParam
// +1 or -1, lParam non-zero with Shift.
constexpr UINT kOptionStepMessage = WM_USER + 1;

// While an item dialog is open its item and window are the ones whose options are
// edited; the previous ones come back when it closes.
class OptionEditScope {
public:
    OptionEditScope() = default;
    ~OptionEditScope();
    OptionEditScope(const OptionEditScope&) = delete;
    OptionEditScope& operator=(const OptionEditScope&) = delete;
    void enter(HWND dialog, Sheet* sheet, Item* item);

private:
    bool entered_ = false;
    OptionEditTarget savedTarget_;
    OptionListContext savedContext_;
};

// The value edit of an item dialog: Ctrl+Up and Ctrl+Down press its spin buttons, and
// while it is hidden (under a display line or a lookup box) it takes no keys.
class SpinEdit : public WindowSubclass {
public:
    using WindowSubclass::WindowSubclass;
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The item dialog window's own messages: the option list's step message and, once, the
// dialog first appearing on the screen (`firstShown` then runs after that message).
class ItemDialogMessages : public WindowSubclass {
public:
    ItemDialogMessages(HWND dialog, HWND optionList, int* changed, std::function<void()> firstShown);
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    HWND optionList_;
    int* changed_;
    std::function<void()> firstShown_;   // empty once run
    bool shown_ = false;
};

// The option list's notifications and its buttons (202 to 207) in an item dialog: the
// command runs on the list and the lines are rewritten. False for other commands.
bool handleItemDialogOptionCommand(HWND optionList, int id, WPARAM wParam, int* changed);
// WM_DRAWITEM of an item dialog for its spin buttons and option rows; false for others.
bool drawItemDialogControl(HWND optionList, const DRAWITEMSTRUCT* draw);

// The base of the item dialogs with an option list (the general and the sublist dialogs):
// the edited item of itemEditContext, its copy and option-edit scope, OK and Cancel
// through finish() and cancel(), the Exclude box, the option list's commands and rows.
class OptionItemDialog : public BaseDialog {
public:
    OptionItemDialog(const std::string& templateName, HWND owner, int helpId);
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;
    // A sheet with a help file of its own answers with the list's topic there.
    bool onOwnHelp() override;
    void onDrawItem(const DRAWITEMSTRUCT* draw) override;
    // The option list is emptied as the dialog closes.
    void onDestroy() override;

protected:
    // Takes the entry, stores what OK keeps and frees the copy; false keeps the dialog.
    virtual bool finish() = 0;
    // Puts the item back as it was.
    virtual void cancel() = 0;

    Sheet* sheet_;
    SheetList* list_;
    Item* item_;
    ItemEditCopy copy_;
    OptionEditScope scope_;
    HWND optionList_ = nullptr;
    int changed_ = 0;   // set by every edit that changes the item
};

// The text of the dialog's name field becomes the item's name and is handed out in
// `name`; false, reported, when there is no memory for it (the old name is kept).
bool takeItemNameField(const BaseDialog& dialog, Item* item, std::string& name);

// The three dialogs, for chooseItemEditDialog.
INT_PTR runUnivarEditDialog(HWND owner, const std::string& templateName, int editKind);
INT_PTR runSublistEditDialog(HWND owner, const std::string& templateName, int editKind);
INT_PTR runEditNameOnlyDialog(HWND owner, const std::string& templateName, int editKind);
