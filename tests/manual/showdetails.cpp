// Starts the program with a character and opens its details window with some formatted
// text, for looking at it on a screen:
//   showdetails.exe FILE [/paragraph]
// FILE is a character sheet, for instance samples/Glasswater/wren-tallow.chr; with
// /paragraph the Paragraph dialog opens over the details too.
#include <windows.h>

#include <cstring>
#include <string>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// RTF, kept in one string whose closing NUL is counted by sizeof. In the bulleted paragraphs
// \li720 with \fi-360 starts the first line at 720 - 360 = 360 twips and wrapped lines at 720;
// \pard ends that formatting before the last note.
const char kDetails[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\\f0\\fs24"
    "\\qc\\b\\fs32 Wren Tallow\\b0\\fs24\\par"
    "\\ql Born in the reed marshes, Wren keeps the lamps of the \\i Glasswater\\i0  barges.\\par"
    "{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}\\fi-360\\li720 "
    "Owes the \\ul harbour master\\ulnone  three silver\\par"
    "{\\pntext\\'B7\\tab}Fears deep water\\par"
    "\\pard\\li360 An indented note about the scar on her left hand.\\par}";

// Walks the MDI children from the top of the Z order down, skipping windows that have no sheet;
// null if none has one.
HWND firstSheetWindow()
{
    for (HWND w = GetWindow(appState.mdiClient, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (getWindowSheet(w))
            return w;
    return nullptr;
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    std::string file = commandLine ? commandLine : "";
    // The blank is part of the match, so "a.chr /paragraph" is cut to "a.chr" with no trailing
    // blank.
    size_t option = file.find(" /paragraph");
    bool paragraph = option != std::string::npos;
    if (paragraph)
        file.resize(option);
    if (!startApplication(instance, file.c_str(), show))
        return 0;
    HWND window = firstSheetWindow();
    Sheet* sheet = window ? getWindowSheet(window) : nullptr;
    if (!sheet) {
        MessageBoxA(nullptr, commandLine, "No character sheet opened", MB_OK);
        return 1;
    }
    // Details already in the sheet are kept; the sample text fills in only where there are none.
    if (!sheet->details) {
        sheet->details = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof kDetails);
        if (char* text = static_cast<char*>(GlobalLock(sheet->details))) {
            memcpy(text, kDetails, sizeof kDetails);
            GlobalUnlock(sheet->details);
        }
    }
    sheet->detailsRect[0] = 40;
    sheet->detailsRect[1] = 30;
    sheet->detailsRect[2] = 560;
    sheet->detailsRect[3] = 380;
    // Sent rather than posted, so the command has been handled before detailsWindow is tested
    // below.
    SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
    // Posted, so the command waits in the queue until messages are dispatched.
    if (paragraph && sheet->detailsWindow)
        PostMessageA(sheet->detailsWindow, WM_COMMAND, IDM_PARAGRAPH, 0);
    return runMessageLoop();
}
