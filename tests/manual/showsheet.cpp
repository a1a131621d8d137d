// Shows a property sheet of two pages, the first with a spin control, for looking at it
// on a screen:
//   showsheet.exe
#include <windows.h>

#include <string>

#include "resources/resource.h"
#include "services/windowutil.h"
#include "windows/editors/propertysheet.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/spin.h"

namespace {

// Runs a property sheet of two pages that share one Character by reference. A page fills its
// controls from the character in setActive and stores them back in killActive, so an edit made on
// one page reaches the other through that object. The spin control's window class has to be
// registered before the sheet runs, because the first page creates such a control in initDialog.
const int kSpinId = 1199;

struct Character {
    std::string name = "Aldric of the Fens";
    bool flag = true;
    std::string level = "12";
};

class NamePage : public PropertyPage {
public:
    explicit NamePage(Character& c) : PropertyPage("Identity", "TestPageOne", 0, 0), c_(c) {}
    INT_PTR initDialog(HWND window) override
    {
        HWND spin = CreateWindowA(kSpinControlClass, c_.level.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER, 75, 64, 80,
                                  22, window, (HMENU)(INT_PTR)kSpinId, GetModuleHandleA(nullptr), nullptr);
        // A control made with CreateWindowA does not get the dialog's font, as those from the
        // template do, so it is copied over.
        SendMessageA(spin, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), TRUE);
        return TRUE;
    }
    INT_PTR setActive(HWND window) override
    {
        SetDlgItemTextA(window, IDC_TESTPAGE_NAME, c_.name.c_str());
        CheckDlgButton(window, IDC_TESTPAGE_FLAG, c_.flag ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    // Stores the name and the flag before leavePage is called, so the character holds them
    // whatever that returns.
    INT_PTR killActive(HWND window) override
    {
        getDlgItemString(window, IDC_TESTPAGE_NAME, c_.name);
        c_.flag = IsDlgButtonChecked(window, IDC_TESTPAGE_FLAG) == BST_CHECKED;
        return leavePage(window, false);
    }

private:
    Character& c_;
};

class NumberPage : public PropertyPage {
public:
    explicit NumberPage(Character& c) : PropertyPage("Numbers", "TestPageTwo", -1, 0), c_(c) {}
    INT_PTR setActive(HWND window) override
    {
        SetDlgItemTextA(window, IDC_TESTPAGE_NUMBER, c_.level.c_str());
        return TRUE;
    }
    INT_PTR killActive(HWND window) override
    {
        getDlgItemString(window, IDC_TESTPAGE_NUMBER, c_.level);
        return leavePage(window, false);
    }

private:
    Character& c_;
};

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    registerSpinControlClass();
    // Declared before the sheet so that it is destroyed after it: the pages keep references to it.
    Character character;
    PropertySheet sheet(nullptr, "Edit Properties: Aldric");
    sheet.addPage(new NamePage(character));
    sheet.addPage(new NumberPage(character));
    return sheet.run() > 0 ? 0 : 1;
}
