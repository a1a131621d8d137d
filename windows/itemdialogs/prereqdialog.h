// The two dialogs that show requirements to the user. The requirements dialog
// (showPrereqDlg) lists one item's terms, marks those not met with "*", explains the
// selected one and satisfies them one by one or all at once (items/satisfy.h). The
// check-all dialog (checkAllPrereqDlg) lists every item and list of a sheet whose
// requirements or conditions fail, over the sweep of collectUnsatisfiedItems, and shows,
// satisfies or summarises them.
#pragma once
#include <windows.h>

#include <string>

#include "items/prereq.h"
#include "model/item.h"
#include "model/sheet.h"

struct AddItemLink;

// What showPrereqs hands the requirements dialog; lives on the caller's stack.
struct PrereqDialogContext {
    Sheet* sheet;
    SheetList* list;
    Item* item;            // whose requirements are shown
    const char* text;      // the text to show, or null for the item's own
    bool noSatisfy;        // a text was given or the item is "disallowsat": no satisfying
    Prereq* kept;          // the failing terms and the exclusion and message rows (owned)
    HWND listBox;          // control 101
    int checkExclusions;   // as for checkItemPrereqs
    AddItemLink* chain;    // the items being added, or null
};

// Runs the requirements dialog for the item of the list; true when the user closed it
// with OK. A syntax error in the text (shown) closes it at once with Cancel.
// `checkExclusions` shows an item on the sheet that forbids this one; `chain` (or null)
// names the items being added, which count as present; `text` (or null for the item's
// own requirement) is a requirement given by a script, which cannot be satisfied here.
bool showPrereqs(HWND owner, Sheet* sheet, SheetList* list, Item* item, int checkExclusions, AddItemLink* chain,
                 const char* text);
// The dialog procedures of the two dialogs.
INT_PTR CALLBACK showPrereqDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK checkAllPrereqDlg(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Fills the list box with the item's rows, in order: an exclusion row ("*" TAB "%s:%s
// excludes this item."), the "checkoninsert" note, a failed value check, then each term
// of the text ("*" TAB before one that fails; a failing term's kept copy, appended to
// *chain, is the row's data, 0 for a term that holds) with "--- OR ---" and
// "--- THEN ---" rows between branches and stages. Hides text 103 of the dialog when
// nothing fails. 0 after a syntax error in the text, else 1.
int fillRequirementList(HWND dialog, HWND listBox, Sheet* sheet, SheetList* list, Item* item, Prereq** chain,
                        int checkExclusions, const char* text);
// Tests every kept term again, sets its satisfied flag and turns the row of one that now
// holds into a plain row; the number of kept terms that still fail (exclusion and
// message rows always fail).
int recheckRequirementRows(HWND listBox, Prereq* chain, Sheet* sheet, SheetList* list, Item* item);
// The row of the first failing term of the first stage that has no full branch, with
// *allSatisfied false; -1 with *allSatisfied true when every stage has one.
int firstUnsatisfiedRow(const PrereqDialogContext* context, bool* allSatisfied);

// The open check-all dialog, or null: satisfying elsewhere refreshes it.
extern HWND checkAllDialogWindow;
// Runs the check-all dialog over the current sweep (unsatisfiedItems); the button that
// ended it.
INT_PTR runCheckAllDialog(HWND owner);
// When the check-all dialog is open: sweeps its sheet again and refills its rows.
void refreshUnsatisfiedList();
// "No unsatisfied requirements", "1 item with unsatisfied requirements" or "%d items
// with unsatisfied requirements".
std::string unsatisfiedCountText(int rows);
