/*
 * Keeps the list of names files and the count of names per rule in the settings, opening and
 * closing the settings key within each call. No length is stored with the list: reading stops at
 * the first empty value, so writing has to end with one.
 */
#include "windows/names/namefilesettings.h"

#include <windows.h>

#include <cstdio>

#include "services/settings.h"

namespace {

std::string numberedName(int n)
{
    char name[32];
    snprintf(name, sizeof name, setting::nameFileNumbered.name, n);
    return name;
}

}   // namespace

std::vector<std::string> readNameFileSettings()
{
    std::vector<std::string> files;
    HKEY key = openSettingsKey();
    char path[setting::nameFile.size];
    for (int n = 0;; n++) {
        std::string name = n == 0 ? setting::nameFile.name : numberedName(n);
        readSettingString(key, mainSettingsSection, name.c_str(), "", path, sizeof path);
        if (!path[0])
            break;
        files.push_back(path);
    }
    closeSettingsKey(key);
    return files;
}

void writeNameFileSettings(const std::vector<std::string>& files)
{
    HKEY key = openSettingsKey();
    size_t count = files.size();
    writeSettingString(key, mainSettingsSection, setting::nameFile.name, count ? files[0].c_str() : "");
    for (size_t n = 1; n < count; n++)
        writeSettingString(key, mainSettingsSection, numberedName((int)n).c_str(), files[n].c_str());
    // With two files, NameFile and NameFile1 are written and NameFile2 is emptied. Values left
    // beyond it by a longer list stay there, but reading stops before them.
    writeSettingString(key, mainSettingsSection, numberedName(count ? (int)count : 1).c_str(), "");
    closeSettingsKey(key);
}

int readRandomNameCount()
{
    HKEY key = openSettingsKey();
    long count = readSetting(key, setting::numberRandomNames);
    closeSettingsKey(key);
    return (int)count;
}

void writeRandomNameCount(int count)
{
    HKEY key = openSettingsKey();
    writeSetting(key, setting::numberRandomNames, count);
    closeSettingsKey(key);
}
