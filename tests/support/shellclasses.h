// File types registered for a test in the test prefix, with open commands that write
// their argument into a file, so a test sees what the shell handed over.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/filetestutil.h"
#include "support/registrytree.h"

// What a viewer command wrote; "<missing>" when it did not run within a generous wait.
inline std::string waitForOutput(const TempFolder& folder, const char* name)
{
    for (int i = 0; i < 300 && !folder.exists(name); i++)
        Sleep(50);
    std::string text;
    for (int i = 0; i < 100; i++) {   // the writer may still hold the file
        text = folder.read(name);
        if (!text.empty() && text != "<missing>")
            break;
        Sleep(50);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A command line that writes its argument into the file of the folder.
inline std::string echoInto(const TempFolder& folder, const char* name, const char* argument)
{
    return std::string("cmd /c echo ") + argument + ">\"" + folder.file(name) + "\"";
}

// Test file types go to the user's classes when HKEY_CLASSES_ROOT shows them (as
// Windows does), else (older Wine) to HKEY_CLASSES_ROOT of the test prefix itself.
struct ClassesKey {
    HKEY root;
    std::string prefix;
};

inline ClassesKey testClassesKey()
{
    // The probe is this process's own: test programs running side by side probe too.
    std::string probe = ".rwtestprobe" + std::to_string(GetCurrentProcessId());
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Classes\\" + probe).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegCloseKey(key);
    bool merged = RegOpenKeyExA(HKEY_CLASSES_ROOT, probe.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (merged)
        RegCloseKey(key);
    deleteRegistryTree(HKEY_CURRENT_USER, ("Software\\Classes\\" + probe).c_str());
    return merged ? ClassesKey{HKEY_CURRENT_USER, "Software\\Classes\\"} : ClassesKey{HKEY_CLASSES_ROOT, ""};
}

inline void writeClassesValue(const ClassesKey& classes, const std::string& subkey, const std::string& value)
{
    HKEY key;
    std::string path = classes.prefix + subkey;
    ASSERT_EQ(RegCreateKeyExA(classes.root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(key);
}
