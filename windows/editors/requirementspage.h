// The "Requirements" page of the item property sheet: the item's requirement text as
// one row per term, with "--- OR ---" and "--- THEN ---" rows between its branches and
// stages; terms are added, edited, deleted, negated and moved through the clipboard,
// and the text is written back from the rows when the page is left.
#pragma once
#include <windows.h>

#include <vector>

#include "windows/editors/propertysheet.h"
#include "windows/itemdialogs/editrequirementdialog.h"

class RequirementsPage : public PropertyPage {
public:
    // The context is the caller's and outlives the page.
    explicit RequirementsPage(ItemPropertyContext* context);
    ~RequirementsPage() override;

    INT_PTR command(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Writes the rows back into the context's text; stays on the page after an order
    // error. A text whose reading stopped at a bad term is kept as it was unless the
    // rows were changed.
    INT_PTR killActive(HWND window) override;
    // Frees the rows' terms and empties the list.
    INT_PTR release(HWND window) override;
    INT_PTR setActive(HWND window) override;

    ItemPropertyContext* context;

private:
    void updateButtons(HWND window);
    // A new row for the term after the selected row (first without one), selected.
    void insertTerm(HWND window, Prereq* term, int at);
    void showTerm(int row, Prereq* term);
    void deleteSelected();
    bool copySelected(HWND window);
    void paste(HWND window);

    // A zeroed term the page owns until dropTerm or release.
    Prereq* newTerm();
    void dropTerm(Prereq* term);

    HWND list_ = nullptr;
    std::vector<Prereq*> terms_;   // every term of the rows, owned
    bool edited_ = false;          // the rows differ from the text they were read from
    bool partial_ = false;         // the text's reading stopped at a term it could not read
};

// The rows of the requirement text, in order; false when the reading stopped at a bad
// term (its message shown), the rows before it kept.
bool fillRequirementsPage(ItemPropertyContext* context, Item* item, HWND listBox, const char* text);
// The rows as one requirement text into *text (freed and made null for no rows). 1 when
// written; 0 after an order error (the offending row selected, its box shown) or when
// memory ran out, *text unchanged.
int buildRequirementText(HWND listBox, char** text);
