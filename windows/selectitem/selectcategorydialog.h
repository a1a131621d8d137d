// The category chooser of Select Item (template SelectCategory): the game system's
// categories that have items, by name.
#pragma once
#include <windows.h>

#include "model/gamesystem.h"
#include "services/basedialog.h"

class SelectCategoryDlg : public BaseDialog {
public:
    SelectCategoryDlg(HWND parent, GameSystem* gameSystem);
    ~SelectCategoryDlg() override;
    // Runs the chooser: 1 with *chosen set on OK (or a double click on a row), else 0. A
    // game system without categories says "No lists defined in data sheet." and gives 0.
    int choose(Category** chosen);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    void accept();

    GameSystem* gameSystem_;
    Category* chosen_ = nullptr;
};
