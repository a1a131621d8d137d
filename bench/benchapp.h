// What the window benchmarks share: the program's messages printed and answered at once,
// and the program started as WinMain starts it with a settings store of its own in the
// registry and a temporary source directory holding the Benchland game system. Both go
// when the benchmark ends.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "model/charsheetfile.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "tests/support/registrytree.h"
#include "windows/frame/startup.h"
#include "windows/frame/wiring.h"

// Every message the program would show is printed and answered at once, so that a
// failure shows and nothing waits for a user.
struct PrintingObserver : ModalDialogObserver {
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        char text[1024] = "";
        GetDlgItemTextA(dlg, 100, text, sizeof text);
        printf("message (%s): %s\n", templateName, text);
        EndDialog(dlg, IDOK);
    }
    void dialogStillOpen(HWND dlg, const char*) override { EndDialog(dlg, IDCANCEL); }
};
inline PrintingObserver printingObserver;

// Writes the whole text to the path; the path.
inline std::string writeBenchFile(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
    return path;
}

// The head of a macro data sheet of the game system with `macros` macros gear0, gear1
// ..., each taking a name, a cost and a note.
inline std::string benchMacroSheetHead(const char* gameSystem, int macros)
{
    std::string text = std::string("\"Macro Data Sheet file v. 1\"\r\ngamesystem ") + gameSystem + "\r\nlevel 1\r\n";
    char line[256];
    for (int m = 0; m < macros; m++) {
        snprintf(line, sizeof line, "$$macro gear%d(name, cost, note){{item \"$(name)\" cost $(cost) end}}\r\n", m);
        text += line;
    }
    return text;
}

// A character sheet read from its file text in memory, as the program reads a file;
// null when it does not read.
inline Sheet* readBenchSheet(const std::string& text)
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    snprintf(sheet->name, sizeof sheet->name, "bench.chr");
    sheet->kind = FILE_CHARSHEET;
    MemorySheetFile file(text);
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    int ok = readCharsheetFile(sheet);
    sheet->io.fileObject = nullptr;
    sheet->io.handle = nullptr;
    if (!ok) {
        freeSheet(sheet);
        return nullptr;
    }
    return sheet;
}

class BenchApplication {
public:
    // Wires the program, answers its messages, and makes the settings store (tips off)
    // and the source directory, named after the benchmark.
    explicit BenchApplication(const char* name)
        : key_("Software\\Runewright Bench " + std::to_string(GetCurrentProcessId()))
    {
        wireProgram();
        setModalDialogObserver(&printingObserver);
        setSettingsRegistryPath(key_.c_str());
        initSettingsStore();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "rw-" + name + "-bench-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        writeBenchFile(folder_ + "\\Benchland.gsi", "[Configuration]\r\nGameSystem=Benchland\r\nSearchPath=.\r\n");
        HKEY key = openSettingsKey();
        writeSettingInt(key, "Preferences", "showTipWindow", 0);
        writeSettingString(key, mainSettingsSection, "Source Directory", folder_.c_str());
        closeSettingsKey(key);
    }
    // Removes every file of the source directory, the directory and the settings store.
    ~BenchApplication()
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((folder_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder_.c_str());
        deleteRegistryTree(HKEY_CURRENT_USER, key_.c_str());
    }
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

    const std::string& folder() const { return folder_; }
    // Starts the program; false after saying so.
    bool start() const
    {
        if (startApplication(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL))
            return true;
        printf("the program did not start\n");
        return false;
    }

private:
    std::string key_;
    std::string folder_;
};
