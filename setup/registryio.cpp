/*
 * Moves string values between the registry and std::string. readKeyString and writeKeyString work
 * on a key the caller holds open; the two subkey functions open or create the key themselves and
 * close it before returning, while a handle from createKey is the caller's to close.
 */
#include "setup/registryio.h"

#include <vector>

bool readKeyString(HKEY key, const char* name, std::string& out)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    // A stored string may lack its terminator, so the buffer has one byte more: four bytes "abcd"
    // get five, and data[4] becomes the null.
    std::vector<char> data(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
        return false;
    data[got < data.size() ? got : data.size() - 1] = '\0';
    out = data.data();
    return true;
}

bool readSubkeyDefault(HKEY root, const std::string& subkey, std::string& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool ok = readKeyString(key, nullptr, out);
    RegCloseKey(key);
    return ok;
}

bool writeKeyString(HKEY key, const char* name, const std::string& value)
{
    // The stored size counts the terminator: "abc" is written as 4 bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          (DWORD)value.size() + 1) == ERROR_SUCCESS;
}

HKEY createKey(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool writeSubkeyDefault(HKEY key, const std::string& subkey, const std::string& value)
{
    HKEY sub = createKey(key, subkey);
    if (!sub)
        return false;
    bool ok = writeKeyString(sub, nullptr, value);
    RegCloseKey(sub);
    return ok;
}
