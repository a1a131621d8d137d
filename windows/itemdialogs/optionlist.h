// The option list of the item edit dialogs: one owner-drawn line per option of the item
// being edited (optionEditTarget, items/optionstep.h), a glyph column for stepping
// values, ticking switches and choosing items, a context menu and the New, Edit, Cut,
// Copy, Paste and Delete buttons. Every change is a change of the live item: its
// adjustments are undone and applied again, modifiers, costs and distributed shares
// recomputed, and the "??" options that depend on a changed option entered again.
#pragma once
#include <windows.h>

#include <string>

#include "items/optionadjust.h"
#include "items/optioneditrecord.h"
#include "model/item.h"
#include "services/controls.h"

// The dialog whose option list is being edited and the list's current row; set by the
// item edit dialog while it is open.
struct OptionListContext {
    HWND dialog = nullptr;
    int currentRow = -1;
};
extern OptionListContext optionListContext;

// Ids of the list's commands (buttons and context menu), as the item edit dialogs use
// them; the step command carries the step in `handleOptionListCommand`.
constexpr int kOptionStepCommand = 209;
// The command an option change sends the item edit dialog to refresh its fields.
constexpr int kItemRefreshCommand = 104;

// The subclass of an item dialog's option list.
class OptionListControl : public WindowSubclass {
public:
    OptionListControl(HWND list, LONG_PTR callerValue, UINT stepMessage);
    ~OptionListControl() override;
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Draws one row (the dialog passes its WM_DRAWITEM for the list on).
    void drawItem(const DRAWITEMSTRUCT* draw);
    // The "OptListTools" menu at the screen point; `row` the row it was opened on or -1.
    void showContextMenu(POINT point, int row);

    OptionEditRecord record{};   // the copy of the option being edited
    LONG_PTR callerValue;        // kept for the caller
    UINT stepMessage;            // sent to the parent to step the current option

private:
    int glyphWidth() const;

    OptionLineWriter previousWriter_;   // put back when the control goes
};

// Makes the list's control (owned by the window, which deletes it when destroyed).
OptionListControl* createOptionListControl(HWND list, LONG_PTR callerValue, UINT stepMessage);
// The control of a list, or null.
OptionListControl* optionListControlOf(HWND list);

// A list command: a notification of the list itself (selection change, double-click)
// or command 202 to 207, 209 (with the step) or 211. `changed` is set when an option of
// the item changed. Every command ends with the buttons updated.
void handleOptionListCommand(HWND list, WPARAM command, int step, int* changed);
// Edits (step 0) or steps the option at the row; `cancelled` set when the user
// cancelled or nothing was chosen. 1, or 0 when memory or a dependent option failed.
int editItemOption(HWND dialog, HWND list, int row, int* changed, int* cancelled, int step, bool quick);
// Adds a copy of the definition after the current row (row 0 without one, at the end
// from the last) and, with `edit`, opens its edit dialog; a cancelled edit removes it
// again. True when the option stays (and then `changed` is set).
bool addOptionToItem(HWND dialog, HWND list, const OptionLeaf* def, int* changed, bool edit, bool select);
// Deletes the option at the row. 1, or 0 when there is none or its kind is unknown.
int delOpt(HWND list, int row);
// Rewrites every line from the options, keeping the caret row.
void updateOptions(HWND list);
// One line per option from row 0. False after "Internal Error" for an unknown kind.
bool fillOptionList(HWND list, Item* item, OptionLeaf* first);
// Puts the option's description for the value text at the row (replacing the row when
// it exists, keeping its selection and the list's top row); the row data is the option.
void setOptionListLine(HWND list, Item* item, OptionLeaf* option, int row, const char* valueText);
// Enables the dialog's option buttons: New always, Paste when options are held, Edit
// with exactly one selected row, Cut, Copy and Delete with at least one.
void updateOptionListButtons(HWND list);
// An empty text makes the field absent, any other a fresh copy; the old text freed.
// 0 when out of memory.
int replaceOptionText(const char* text, char** field);

// Copies of the options held for the clipboard format "KTXOptFormat"; the format is
// announced on the clipboard without data. True when held.
bool setOptionClipboard(const OptionLeaf* const* options, int count);
// The held chain while the clipboard offers the format, else null.
const OptionLeaf* getOptionClipboard();
