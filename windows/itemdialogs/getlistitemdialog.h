// The list-item dialog: the items of one list of the sheet whose item is being edited
// (optionally only those of a category pattern), sorted by name, of which the user picks
// one. The option editor uses it for item-selection patterns that name a list.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "services/basedialog.h"
#include "services/controls.h"

struct Item;
struct SheetList;

class GetListItemDlg : public BaseDialog {
public:
    // An empty pattern offers every item of the list.
    GetListItemDlg(HWND owner, const char* listName, const char* categoryPattern);
    ~GetListItemDlg() override;

    // Runs the dialog modally over the list of that name in the sheet of itemEditContext;
    // on 1 (OK with a row selected) *item is the chosen item of the list. A sheet without
    // such a list gives "There is no list named '%s'. Item cannot be obtained." and 2.
    INT_PTR choose(Item** item);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    // Adds the ordinary items of the chain that match the pattern, sublists' members
    // where the sublist stands; false when the list box refused a row.
    bool addItems(Item* first);
    void updateOk();

    std::string listName_;
    std::string pattern_;                    // empty: every item
    Item* chosen_ = nullptr;                 // set by OK
    SheetList* list_ = nullptr;              // found by choose
    std::unique_ptr<ListBoxControl> rows_;   // over IDC_GETLISTITEM_LIST, made at opening
};
