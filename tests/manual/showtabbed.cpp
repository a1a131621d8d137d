// Starts the program and opens a macro data sheet in the tabbed editor with its first
// folder shown, for looking at the editor on a screen:
//   showtabbed.exe PATH      the file at PATH
//   showtabbed.exe large     a made-up sheet of 5,000 rows in one folder
// followed by " edit" (a cell of the current row in its editor), " name" (its macro name
// over the drop-down), " find" (the Find dialog) or " goto" (Go to Line); or by " sets"
// (Option Sets), " props" (Folder Properties of the shown folder), " info" (Info) or
// " define" (Macro Define), each shown unowned so that it is drawn over the frame.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "model/dynoptions.h"
#include "model/mdsinfo.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/datasheets/celleditor.h"
#include "windows/datasheets/folderpropertiesdialog.h"
#include "windows/datasheets/mdsinfosheet.h"
#include "windows/datasheets/optionsetsdialog.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

namespace {

std::string writeLargeSheet()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "large.mds";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return path;
    fputs("\"Macro Data Sheet file v. 1\"\r\ngamesystem Glasswater\r\nlevel 2\r\n", file);
    fputs("$$macro gear(name, weight, kw, note){{item \"$(name)\" end}}\r\ncat Stores\r\n", file);
    fputs("\tsublist Ropes\r\n\t\tmemlist\r\n\t\tend\r\n\tsublist Anchors\r\n\t\tmemlist\r\n\t\tend\r\n", file);
    for (int i = 0; i < 5000; i++) {
        if (i % 10 == 7)
            fprintf(file, "\tcomment \"Row %d of the stores\"\r\n", i);
        else if (i % 10 == 8)
            fprintf(file, "\ttextline kept line %d as written\r\n", i);
        else
            fprintf(file, "\t$$gear\tCrate %d\t%d\tTool\tA sturdy thing, row %d\r\n", i, i % 40, i);
    }
    fputs("\tend\r\ncat Boats\r\n\tend\r\nend\r\n", file);
    fclose(file);
    return path;
}

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    wireProgram();
    if (!startApplication(instance, "", show))
        return 0;
    std::string line = commandLine;
    std::string action;
    for (const char* word : {" edit", " name", " find", " goto", " sets", " props", " info", " define"})
        if (line.size() > strlen(word) && line.compare(line.size() - strlen(word), std::string::npos, word) == 0) {
            action = word + 1;
            line.resize(line.size() - strlen(word));
        }
    std::string path = lstrcmpiA(line.c_str(), "large") == 0 ? writeLargeSheet() : line;
    HWND window = nullptr;
    openFileByType(appState.frameWindow, path, nullptr, &window, false);
    if (TabbedEditor* editor = tabbedEditorOf(window)) {
        SendMessageA(appState.mdiClient, WM_MDIMAXIMIZE, (WPARAM)window, 0);
        HTREEITEM first = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        HTREEITEM last = first;
        for (HTREEITEM item = first; item;
             item = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item))
            last = item;
        SendMessageA(editor->tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)last);
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)last);
        SendMessageA(editor->list, LB_SETCURSEL, 3, 0);
        SendMessageA(editor->window, WM_COMMAND, MAKEWPARAM(IDC_MDS_LIST, LBN_SELCHANGE), (LPARAM)editor->list);
        SetFocus(editor->list);
        if (action == "edit")
            editCell(*editor, 3, 0);
        else if (action == "name")
            editCell(*editor, 3, -1);
        else if (action == "find")
            PostMessageA(editor->window, WM_COMMAND, IDM_SEARCH, 0);
        else if (action == "goto")
            PostMessageA(editor->window, WM_COMMAND, IDM_GOTO_LINE, 0);
        else if (action == "sets") {
            if (!editor->document.dynamicOptions)
                editor->document.dynamicOptions = new DynamicOptionSets;
            DynamicOptionSet* knots = editor->document.dynamicOptions->getOrCreateSet("Knots");
            knots->addValue("Bowline", "2", 0);
            knots->addValue("Reef knot", "1", 0);
            editor->document.dynamicOptions->getOrCreateSet("Sails")->addValue("Lateen", "", 0);
            runOptionSetsDialog(nullptr, *editor);
        } else if (action == "props" && editor->shownFolder) {
            runFolderPropertiesDialog(nullptr, *editor, *editor->shownFolder);
        } else if (action == "info") {
            MdsInfo info = loadMdsInfo(editor->document);
            runMdsInfoSheet(nullptr, editor->title.c_str(), info);
        } else if (action == "define") {
            MdsDefine define{"Tide", "high"};
            runMacroDefineDialog(nullptr, define);
        }
    }
    return runMessageLoop();
}
