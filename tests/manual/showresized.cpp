// Shows the test dialog of the dialog base class with its resize layout, made larger than
// its template, for looking at the layout on a screen:
//   showresized.exe [WIDTH HEIGHT]
#include <windows.h>

#include <cstdlib>

#include "resources/resource.h"
#include "services/basedialog.h"
#include "windows/frame/wiring.h"

namespace {

// Closing is split in two: a command for OK or Cancel only posts the quit message, and WinMain
// destroys the window once its loop has ended, while this object still exists.
class ResizedDialog : public BaseDialog {
public:
    ResizedDialog() : BaseDialog("TestBaseDialog", nullptr, 0) {}
    INT_PTR onInitDialog() override
    {
        // Each entry joins a control id and its layout flags in one DWORD, so the ids must not
        // overlap the flag bits; the 0 ends the list.
        static const DWORD controls[] = {IDC_TESTDLG_NAME | LayoutStretchWidth,
                                         IDC_TESTDLG_LIST | LayoutStretchWidth | LayoutStretchHeight,
                                         IDC_TESTDLG_CENTRE | LayoutCenter | LayoutMoveDown, 0};
        setLayout(controls);
        setItemText(IDC_TESTDLG_NAME, "Aldric of the Fens");
        for (const char* row : {"Longsword", "Chain mail", "Shield", "Rope, 50 ft."})
            SendMessageA(getItem(IDC_TESTDLG_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        return 1;
    }
    INT_PTR onCommand(int id, WPARAM wParam, LPARAM lParam) override
    {
        if (id == IDOK || id == IDCANCEL)
            PostQuitMessage(0);
        return 1;
    }
};

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wireProgram();
    // Both numbers are needed: with WIDTH alone, __argc is 2 and the size stays 560 by 380.
    int width = __argc > 2 ? atoi(__argv[1]) : 560;
    int height = __argc > 2 ? atoi(__argv[2]) : 380;
    ResizedDialog dialog;
    HWND window = dialog.create();
    if (!window)
        return 1;
    // Resizing after creation is what puts the layout to work; the size covers the whole window,
    // borders and caption included.
    SetWindowPos(window, nullptr, 20, 20, width, height, SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Turns Enter and Esc into the IDOK and IDCANCEL commands; a message handled here is
        // already dispatched and must not be dispatched again.
        if (IsDialogMessageA(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyWindow(window);
    return 0;
}
