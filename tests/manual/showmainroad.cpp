// Starts the program as Runewright.exe does and stops at one step of the main road a
// user walks, for looking at it on a screen:
//   showmainroad.exe new             File New's dialog over the empty frame
//   showmainroad.exe sheet FILE      the character with every window of it open
//   showmainroad.exe select FILE     ... and the select-item window over its Callings
//   showmainroad.exe refuse FILE     ... and the requirements the Bargemaster calling
//                                    finds unmet
//   showmainroad.exe attributes FILE ... with its Attributes dialog in front, a value
//                                    typed into its Memory field and its Nerve raised
//                                    by the spin button
// FILE is a character sheet: a sample character, or tests/fixtures/mainroad/nerissa.chr,
// much like the character the walk makes. Under scripts/screenshot the windows a frame
// owns (dialogs, the select-item window) are captured black; on a display they show.
#include <windows.h>

#include <cstring>
#include <string>

#include "items/selectitemwindow.h"
#include "model/item.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

enum class Step { New, Sheet, Select, Refuse, Attributes };
Step step = Step::Sheet;

HWND firstSheetWindow()
{
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (getWindowSheet(w))
            return w;
    return nullptr;
}

// Once the posted commands have run: picks the calling and presses Select, as a user
// would, which brings up the requirements.
void CALLBACK chooseBargemaster(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND select = selectItemWindowHandle();
    HWND rows = select ? GetDlgItem(select, IDC_SELITEM_LIST) : nullptr;
    int count = rows ? (int)SendMessageA(rows, LB_GETCOUNT, 0, 0) : 0;
    for (int row = 0; row < count; row++) {
        auto* item = reinterpret_cast<Item*>(SendMessageA(rows, LB_GETITEMDATA, row, 0));
        if (item && item->name && strcmp(item->name, "Bargemaster") == 0) {
            SendMessageA(rows, LB_SETCURSEL, row, 0);
            SendMessageA(select, WM_COMMAND, MAKEWPARAM(IDC_SELITEM_LIST, LBN_SELCHANGE), (LPARAM)rows);
            PostMessageA(GetDlgItem(select, IDOK), BM_CLICK, 0, 0);
        }
    }
}

// Once the Attributes dialog is in front: types into the Memory field and clicks the
// Nerve field's up button, as a user would.
void CALLBACK editAttributes(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND window = firstSheetWindow();
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    SheetDialog* dialog = sheet && sheet->dialogCount > 1 ? &sheet->dialogs[1] : nullptr;
    DlgItem* memory = dialog ? findDlgItemByName(dialog, "Memory") : nullptr;
    DlgItem* up = dialog ? findDlgItemByName(dialog, "NerveUp") : nullptr;
    if (!memory || !memory->window || !up || !up->window)
        return;
    SetFocus(memory->window);
    SendMessageA(memory->window, EM_SETSEL, 0, -1);
    for (const char* c = "5"; *c; c++)
        SendMessageA(memory->window, WM_CHAR, (WPARAM)(unsigned char)*c, 0);
    SendMessageA(up->window, BM_CLICK, 0, 0);
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    std::string args = commandLine ? commandLine : "";
    std::string word = args.substr(0, args.find(' '));
    std::string file = word.size() < args.size() ? args.substr(word.size() + 1) : "";
    if (word == "new")
        step = Step::New;
    else if (word == "select")
        step = Step::Select;
    else if (word == "refuse")
        step = Step::Refuse;
    else if (word == "attributes")
        step = Step::Attributes;
    wireProgram();
    if (!startApplication(instance, step == Step::New ? "" : file.c_str(), show))
        return 0;
    HWND frame = appState.frameWindow;
    if (step == Step::New) {
        PostMessageA(frame, WM_COMMAND, IDM_FILE_NEW, 0);
        return runMessageLoop();
    }
    HWND window = firstSheetWindow();
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!sheet) {
        MessageBoxA(nullptr, file.c_str(), "No character sheet opened", MB_OK);
        return 1;
    }
    PostMessageA(frame, WM_COMMAND, IDM_OPEN_ALL, 0);
    if (step == Step::Attributes) {
        for (int i = 0; i < sheet->dialogCount; i++)
            if (strcmp(sheet->dialogs[i].title, "Attributes") == 0)
                PostMessageA(frame, WM_COMMAND, IDM_DATA_DIALOG_FIRST + i, 0);
        SetTimer(nullptr, 0, 500, editAttributes);
        return runMessageLoop();
    }
    if (step != Step::Sheet) {
        // The Callings window in front, then Select Item from the menu.
        for (int i = 0; i < sheet->listCount; i++)
            if (strcmp(sheet->lists[i].name, "Callings") == 0)
                PostMessageA(frame, WM_COMMAND, IDM_DATA_LIST_FIRST + i, 0);
        PostMessageA(frame, WM_COMMAND, IDM_SELECT_ITEM, 0);
    }
    if (step == Step::Refuse)
        SetTimer(nullptr, 0, 500, chooseBargemaster);
    return runMessageLoop();
}
