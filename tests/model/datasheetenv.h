// The environment of data sheet tests: a settings sandbox whose source directory holds
// the test's files, "CopyrightDelay" stored as 0, and the program's game systems freed
// afterwards; loading from memory or from files; a text description of a game system
// that comparisons and "nothing left behind" checks use.
#pragma once
#include <string>

#include "datasheettesting.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/dynoptions.h"
#include "model/itemdata.h"
#include "model/itemfind.h"
#include "model/keywordindex.h"
#include "services/settings.h"
#include "support/filetestutil.h"

class DataSheetEnv {
public:
    DataSheetEnv()
    {
        freeGameSystems();
        HKEY key = openSettingsKey();
        writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
        closeSettingsKey(key);
    }
    ~DataSheetEnv()
    {
        freeGameSystems();
        clearNotFoundDataSheets();
    }
    TempFolder& folder() { return sandbox_.folder(); }

    // Reads a data sheet held in memory into the program's game systems (load mode on);
    // its defines go to the game system as a loaded data sheet's do. 1 or 0.
    int loadText(const std::string& content, const char* name = "mem.cds", bool binary = false, int* id = nullptr)
    {
        MemoryContext c(content, false);
        (void)binary;
        strcpy(c.get()->name, name);
        int dataSheetId = 0, level = 0;
        int r = readDataSheetFile(c.get(), &gameSystems, &dataSheetId, 1, 1, &level);
        if (id)
            *id = dataSheetId;
        freeDefineValueList(c.get()->defines);
        c.get()->defines = nullptr;
        freeSheetContents(c.get());
        return r;
    }
    // Loads a file of the source directory by name as a character sheet would.
    int loadFile(const char* name) { return loadDataSheetByName(nullptr, nullptr, name, 0); }

private:
    SettingsSandbox sandbox_;
};

// Everything a game system holds from its data sheets, one fact a line.
// Without `withIds` the data-sheet ids are left out.
std::string describeGameSystem(const GameSystem* gs, bool withIds = true);
