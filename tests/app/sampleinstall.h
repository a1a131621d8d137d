// The program as the walks start it: installed with a copy of the sample game system in
// a folder of the test's own, so that what the user saves into the game system's folder
// goes with the test; and closed again with every window it opened.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/appstate.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "support/windowdriver.h"
#include "windows/printing/printers.h"
#include "windows/selectitem/selectitemcommand.h"

// The samples folder of the source tree.
inline std::string sampleFolder()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(joinPath(folder, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the sample game system into `install` and points the program's settings at it,
// its data sheet loaded, with no tips, no shortcuts pane and the frame at a known place.
inline void installSampleGameSystem(TempFolder& install)
{
    std::string samples = sampleFolder();
    for (const std::string& name : filesIn(joinPath(samples, "Glasswater")))
        install.write("Glasswater\\" + name, readWholeFile(joinPath(samples, "Glasswater\\" + name)));
    install.write("Glasswater.gsi", readWholeFile(joinPath(samples, "Glasswater.gsi")));
    HKEY key = openSettingsKey();
    writeSettingString(key, "wright", "Source Directory", install.path().c_str());
    writeSettingString(key, "Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
    writeSettingString(key, "Preferences", "showTipWindow", "0");
    writeSettingString(key, "Shortcuts", "Show", "0");
    writeSettingString(key, "wright", "screenPos", "10 20 900 700");
    closeSettingsKey(key);
}

// Installs the tests' PostScript printer, makes it the remembered one and has the Print
// dialogs answered by a fresh printAnswer; false when the prefix refuses the printer.
inline bool useTestPrinter()
{
    if (!installTestPrinter())
        return false;
    rememberPrinter(kTestPrinterName, "winspool", "FILE:");
    printAnswer = PrintAnswer{};
    printDialogHook = answerPrintDialog;
    return true;
}

// Destroys every document window and the frame, and takes the quit message the frame
// posts, so that the next test starts from nothing.
inline void closeProgram()
{
    closeSelectItemWindow();
    while (appState.mdiClient && IsWindow(appState.mdiClient)) {
        HWND child = GetWindow(appState.mdiClient, GW_CHILD);
        if (!child)
            break;
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
    }
    if (appState.frameWindow && IsWindow(appState.frameWindow))
        DestroyWindow(appState.frameWindow);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    pumpMessages();
}
