// Reading and writing the string values the installer keeps in the registry.
#pragma once
#include <windows.h>

#include <string>

// The string value `name` (null or "" for the default value) of an open key; false when
// it is missing or not a string.
bool readKeyString(HKEY key, const char* name, std::string& out);
// The default value of `subkey` of `root`, opened for reading only (nothing is created).
bool readSubkeyDefault(HKEY root, const std::string& subkey, std::string& out);
// Sets a string value (null name: the default value); false on failure.
bool writeKeyString(HKEY key, const char* name, const std::string& value);
// Sets the default value of `subkey` of `key`, creating the subkey when missing.
bool writeSubkeyDefault(HKEY key, const std::string& subkey, const std::string& value);
// Opens `subkey` of `root`, creating it when missing; null on failure.
HKEY createKey(HKEY root, const std::string& subkey);
