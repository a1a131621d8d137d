// The List Summary dialog: how many of a list's items carry each category and what they
// cost, with a drop-down of the sheet's lists to summarise another.
#pragma once
#include <windows.h>

#include <memory>

#include "model/sheet.h"
#include "services/basedialog.h"
#include "services/controls.h"

class ListSummaryDlg : public BaseDialog {
public:
    ListSummaryDlg(SheetList* list, HWND owner);
    ~ListSummaryDlg() override;

    // Fills the rows and the count line with the list's summary and names the window
    // after the list.
    void showList(SheetList* list);
    INT_PTR onInitDialog() override;
    // OK and the close command end the dialog; choosing a list shows its summary.
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

    SheetList* list() const { return list_; }

private:
    SheetList* list_;                        // the list shown
    Sheet* sheet_;                           // its sheet, whose lists the drop-down offers
    std::unique_ptr<ListBoxControl> rows_;   // the rows, made at initialisation
};

// Runs the dialog modally over the owner for the list; the button that ended it (-1
// when the dialog cannot be made).
INT_PTR showListSummary(HWND owner, SheetList* list);
