// Installs a release as a user would: starts its setup.exe, answers each window it
// shows by its caption (agrees to the licence, takes the offered directory, ticks the
// desktop shortcut too, confirms the end), then opens a character file through the file
// association and waits for the installed program to show it in its sheet window.
//
//     setupdriver SETUP.EXE CHARACTER.CHR "CHARACTER NAME"
//
// Prints each window it answered, one a line; exit status 0 when the installation ran
// through without any other question and the installed program showed the character.
// The test machine's Wine is newer than the program's target: the driver may ask the
// process for its image by name.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Asked of the window itself: a control of another process keeps its own text.
std::string textOf(HWND w)
{
    char text[1024] = "";
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

std::string classOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

struct Search {
    DWORD process;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND w, LPARAM p)
{
    Search* s = reinterpret_cast<Search*>(p);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == s->process && IsWindowVisible(w))
        s->found.push_back(w);
    return TRUE;
}

std::vector<HWND> windowsOf(DWORD process)
{
    Search s{process, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

BOOL CALLBACK collectChildren(HWND w, LPARAM p)
{
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

// A message box's text: its static with id 0xFFFF.
std::string boxText(HWND box)
{
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? textOf(text) : std::string();
}

void press(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Answers one window of setup; false when it is a question the installation should not ask.
bool answer(HWND w, bool& expectedEnd)
{
    std::string title = textOf(w);
    std::string cls = classOf(w);
    // Setup answers the question for the title when it next looks at its queue, and the
    // window may be gone by then: the progress dialog at the end of the copy.
    if (!IsWindow(w))
        return true;
    if (cls == "SETUP") {
        printf("main dialog \"%s\", directory %s\n", title.c_str(), textOf(GetDlgItem(w, 1000)).c_str());
        press(w, IDOK);
        return true;
    }
    if (title == "End User Software License Agreement") {
        printf("licence, Next %s before agreeing\n", IsWindowEnabled(GetDlgItem(w, IDOK)) ? "enabled" : "greyed");
        SendMessageA(GetDlgItem(w, 1044), BM_CLICK, 0, 0);
        press(w, IDOK);
        return true;
    }
    if (title == "Create Shortcuts") {
        printf("shortcuts\n");
        SendMessageA(GetDlgItem(w, 1030), BM_SETCHECK, BST_CHECKED, 0);
        press(w, IDOK);
        return true;
    }
    if (title == "Setup Progress")
        return true;
    std::string text = boxText(w);
    printf("box \"%s\": \"%s\"\n", title.c_str(), text.c_str());
    if (text.find("is complete") != std::string::npos) {
        expectedEnd = true;
        press(w, IDOK);
        return true;
    }
    press(w, IDCANCEL);
    press(w, IDNO);
    return false;
}

bool runSetup(const std::string& setup)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string line = "\"" + setup + "\"";
    if (!CreateProcessA(setup.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        printf("cannot start %s\n", setup.c_str());
        return false;
    }
    std::set<HWND> answered;
    bool ok = true, expectedEnd = false;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > 120000) {
            printf("setup did not end\n");
            TerminateProcess(process.hProcess, 1);
            ok = false;
            break;
        }
        for (HWND w : windowsOf(process.dwProcessId)) {
            // A progress dialog is looked at again; it never needs an answer.
            if (answered.count(w) && textOf(w) != "Setup Progress")
                continue;
            if (textOf(w).empty())
                continue;
            answered.insert(w);
            if (!answer(w, expectedEnd))
                ok = false;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!expectedEnd)
        printf("setup ended without saying the installation is complete\n");
    return ok && expectedEnd;
}

// The folder part of a path, without its last backslash.
std::string folderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// The program file the process runs, as Windows names it.
std::string imageOf(HANDLE process)
{
    char name[MAX_PATH] = "";
    DWORD size = sizeof name;
    return QueryFullProcessImageNameA(process, 0, name, &size) ? name : "";
}

// What a process shows of the character: its sheet window titled with the file's name and
// holding the character's name, or a message box it put up instead.
struct Shown {
    bool sheet = false;   // an MdiCharsheetChild titled with the file's name
    bool name = false;    // a control of that window shows the character's name
    std::string box;      // the text of a message box, when there is one
    std::string seen;     // every window with a text, for the failure's report
};

Shown lookAt(DWORD process, const std::string& fileName, const std::string& characterName)
{
    Shown shown;
    for (HWND top : windowsOf(process)) {
        std::vector<HWND> all{top};
        EnumChildWindows(top, collectChildren, reinterpret_cast<LPARAM>(&all));
        if (classOf(top) == "#32770" && GetDlgItem(top, 0xFFFF))
            shown.box = textOf(top) + ": " + boxText(top);
        for (HWND w : all) {
            std::string t = textOf(w);
            if (!t.empty())
                shown.seen += "  " + classOf(w) + " \"" + t + "\"\n";
            if (lstrcmpiA(classOf(w).c_str(), "MdiCharsheetChild") != 0 || lstrcmpiA(t.c_str(), fileName.c_str()) != 0)
                continue;
            shown.sheet = true;
            std::vector<HWND> fields;
            EnumChildWindows(w, collectChildren, reinterpret_cast<LPARAM>(&fields));
            for (HWND field : fields)
                if (textOf(field) == characterName)
                    shown.name = true;
        }
    }
    return shown;
}

// Opens the character as the shell does when the user opens its file: the "open" verb of
// its file association. The program the association starts must be the installed one,
// and it must show the character in a sheet window, not a message about the file.
bool openCharacter(const std::string& character, const std::string& characterName)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = character.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info) || !info.hProcess) {
        printf("the shell did not open %s\n", character.c_str());
        return false;
    }
    std::string installed = folderOf(folderOf(character)) + "\\Runewright.exe";
    std::string image = imageOf(info.hProcess);
    bool ok = lstrcmpiA(image.c_str(), installed.c_str()) == 0;
    if (!ok)
        printf("the association started %s, not %s\n", image.c_str(), installed.c_str());
    else
        printf("the association starts the installed program\n");
    DWORD process = GetProcessId(info.hProcess);
    std::string fileName = character.substr(character.find_last_of('\\') + 1);
    Shown shown;
    for (int i = 0; i < 300 && !(shown.sheet && shown.name) && shown.box.empty(); i++) {
        Sleep(100);
        shown = lookAt(process, fileName, characterName);
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0)
            break;
    }
    if (!shown.box.empty())
        printf("the program showed a message instead: %s\n", shown.box.c_str());
    else if (shown.sheet && shown.name)
        printf("the installed program shows the character in its sheet window\n");
    else
        printf("the character was not shown; windows:\n%s", shown.seen.c_str());
    ok = ok && shown.box.empty() && shown.sheet && shown.name;
    for (HWND top : windowsOf(process))
        PostMessageA(top, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 10000) == WAIT_TIMEOUT)
        TerminateProcess(info.hProcess, 0);
    CloseHandle(info.hProcess);
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        printf("usage: setupdriver SETUP.EXE CHARACTER.CHR \"CHARACTER NAME\"\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (!runSetup(argv[1]))
        return 1;
    return openCharacter(argv[2], argv[3]) ? 0 : 1;
}
