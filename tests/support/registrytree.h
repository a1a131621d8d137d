// Removing a registry key with everything below it, for the tests and benchmarks that
// keep their settings under a key of their own. The platform's RegDeleteKeyA refuses a
// key that still has subkeys.
#pragma once
#include <windows.h>

// Deletes `subkey` of `parent` and all its subkeys; nothing happens when it is missing.
inline void deleteRegistryTree(HKEY parent, const char* subkey)
{
    HKEY key;
    if (RegOpenKeyExA(parent, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    char child[512];
    for (;;) {
        DWORD size = sizeof child;
        if (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        deleteRegistryTree(key, child);
    }
    RegCloseKey(key);
    RegDeleteKeyA(parent, subkey);
}
