// Loading speed of data sheets: a synthetic game system of 20,000 items spread over
// eight data sheets (one small, one large, six between), with categories, a shared
// sublist, keywords, item attribute tables, options, dynamic options, string
// definitions and defines. The text form is written through macros of an include file
// and loaded by name as a character sheet loads its data sheets (preprocessor, reader,
// keyword index, sorting); the binary form is what our writer makes of each text data
// sheet once read. Then unloading: one small data sheet while the large one stays, the
// same small one alone, and the large one. Prints the figures and, last,
// "data-sheets: T MB/s" (the text form end to end, bytes of the files read).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "lang/symtab.h"
#include "model/charsheetfile.h"
#include "model/datafileentry.h"
#include "model/datasheetfile.h"
#include "model/datasheetload.h"
#include "model/dynoptions.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemdata.h"
#include "model/keywordindex.h"
#include "model/keywords.h"
#include "model/searchpath.h"
#include "model/tokenfile.h"
#include "services/appstate.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/settings.h"
#include "tests/support/datasheetwriter.h"
#include "tests/support/registrytree.h"
#include "windows/frame/wiring.h"

namespace {

// A key of this process's own: another benchmark run at the same time deletes its key
// when it ends, and the copyright wait would come back in the middle of a measurement.
const std::string benchKey = "Software\\Runewright Bench " + std::to_string(GetCurrentProcessId());
// Each figure is the best of this many rounds: on a shared machine one round varies by
// a quarter or more, and the best is the one nearest to the program's own cost.
constexpr int rounds = 10;
// Items of each data sheet: the first is the small one, the second the large one.
const int sheetItems[] = {250, 10000, 1625, 1625, 1625, 1625, 1625, 1625};
constexpr int sheetCount = sizeof sheetItems / sizeof sheetItems[0];

const char kMacros[] =
    "# Macros of the synthetic data sheets.\r\n"
    "$$macro weapon(name, cost, kw, note){{\r\n"
    "  item \"$(name)\" cat \"Weapon;$(kw)\" cost $(cost) level \"1\"\r\n"
    "    notes \"$(note) Forged by $(MAKER).\"\r\n"
    "}}\r\n"
    "$$macro gear(name, weight, kw){{\r\n"
    "  item \"$(name)\" cat \"Gear;$(kw)\" cost $(weight) level \"1\"\r\n"
    "    notes \"Carried gear: $(name), weighs $(weight) stone.\"\r\n"
    "}}\r\n"
    "$$macro spell(name, circle, school){{\r\n"
    "  $$if(circle > 3)\r\n"
    "  item \"$(name)\" cat \"Spell;$(school);High\" cost $(circle) level \"0\"\r\n"
    "    prereq \"Lore >= $(circle)\"\r\n"
    "  $$else\r\n"
    "  item \"$(name)\" cat \"Spell;$(school)\" cost $(circle) level \"0\"\r\n"
    "  $$endif\r\n"
    "}}\r\n"
    "$$macro tuned(name, cost){{\r\n"
    "  item \"$(name)\" cat \"Gear;Tuned\" cost $(cost) level \"1\"\r\n"
    "    opt text \"Finish\" \"?*Quality;Grade\" end\r\n"
    "}}\r\n"
    "$$define MAKER Bench Forge\r\n";

const char* const schools[] = {"Fire", "Water", "Stone", "Wind", "Shadow"};
const char* const weaponKinds[] = {"Blade", "Hafted", "Bow", "Thrown"};

std::string sheetName(int s) { return "bench-" + std::to_string(s) + ".cds"; }
std::string binaryName(int s) { return "bench-" + std::to_string(s) + "-binary.cds"; }

// The text of data sheet s with n items: 40% weapons (a quarter of them in the sublist
// "Blades" that every sheet shares), 35% gear, 25% spells. As the editor writes them,
// each category lists its items in name order; the names of the data sheets interleave.
std::string makeTextSheet(int s, int n)
{
    std::string t;
    char line[512];
    // The header comes first: the kind of a file is told without the preprocessor.
    t += "\"Data Sheet file v. 1\"\r\n$$include bench-macros.inc\r\n";
    snprintf(line, sizeof line,
             "gamesystem Bench\r\ntitle \"Synthetic sheet %d\"\r\nversion 273\r\nlevel 1\r\n"
             "copyright \"Made by $(MAKER) for measuring.\"\r\n",
             s);
    t += line;
    t += "pageinfo lm 720 rm 720 tm 720 bm 720 tabwidth 360 columns 1 deftab 720 tabs 1 1440 0 end\r\n"
         "datafile end\r\n";
    snprintf(line, sizeof line,
             "define\r\n  var Base%d \"%d + 2\"\r\n  func \"bonus%d(x)\" \"x * 2 + Base%d\"\r\n  array \"Steps%d[3]\" "
             "\"1, 2, 3\"\r\nend\r\n",
             s, s, s, s, s);
    t += line;
    snprintf(line, sizeof line, "strings\r\n  Currency coin\r\n  Sheet%d \"Sheet number %d\"\r\nend\r\n", s, s);
    t += line;
    t += "dynopt\r\n  opt Quality\r\n";
    for (int k = 0; k < 5; k++) {
        snprintf(line, sizeof line, "    value \"Grade %d-%d\" \"%d\"\r\n", s, k, k + 1);
        t += line;
    }
    t += "  end\r\nend\r\n";

    int weapons = n * 40 / 100, gear = n * 35 / 100, spells = n - weapons - gear;
    t += "cat Weapons\r\n  sort 0\r\n  sublist \"Blades\" memlist\r\n";
    int inSublist = weapons / 4;
    for (int i = 0; i < weapons; i++) {
        if (i == inSublist)
            t += "  end\r\n";
        snprintf(line, sizeof line, "  $$weapon(Weapon %06d, %d, %s, From batch %d)\r\n", i * sheetCount + s,
                 5 + i % 40, weaponKinds[i % 4], i / 100);
        t += line;
    }
    if (inSublist >= weapons)
        t += "  end\r\n";
    t += "  idata \"Reach\"\r\n";
    for (int i = 0; i < weapons; i += 10) {
        snprintf(line, sizeof line, "    entry item \"Weapon %06d\" reach \"%d\" hands \"%d\"%s end\r\n",
                 i * sheetCount + s, 1 + i % 4, 1 + i % 2, i % 30 == 0 ? " prereq \"Strength >= 3\"" : "");
        t += line;
    }
    t += "  end\r\nend\r\ncat Gear\r\n  sort 0\r\n";
    for (int i = 0; i < gear; i++) {
        if (i % 7 == 0)
            snprintf(line, sizeof line, "  $$tuned(Gear %06d, %d)\r\n", i * sheetCount + s, 1 + i % 9);
        else
            snprintf(line, sizeof line, "  $$gear(Gear %06d, %d, Pack%d)\r\n", i * sheetCount + s, 1 + i % 9, i % 12);
        t += line;
    }
    t += "end\r\ncat Spells\r\n";
    for (int i = 0; i < spells; i++) {
        snprintf(line, sizeof line, "  $$spell(Spell %06d, %d, %s)\r\n", i * sheetCount + s, 1 + i % 6, schools[i % 5]);
        t += line;
    }
    t += "end\r\noptions\r\n  list Finishes\r\n";
    for (int i = 0; i < n / 50; i++) {
        snprintf(line, sizeof line, "    text \"Finish %d-%d\" \"applied by hand\"\r\n", s, i);
        t += line;
    }
    snprintf(line, sizeof line, "  end\r\n  mult \"Heirloom %d\" \"2\"\r\nend\r\nend\r\n", s);
    t += line;
    return t;
}

bool writeFileBytes(const std::string& path, const std::string& bytes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
    CloseHandle(f);
    return ok;
}

// Reads a text data sheet into a game-system list of its own and writes its binary form.
bool makeBinarySheet(const std::string& textPath, const std::string& binaryPath)
{
    HANDLE file = CreateFileA(textPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Sheet* context = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    context->io.handle = file;
    strcpy(context->name, textPath.substr(textPath.find_last_of('\\') + 1).c_str());
    strcpy(context->path, textPath.c_str());
    GameSystem* own = nullptr;
    int id = 0, level = 0;
    bool ok = readDataSheetFile(context, &own, &id, 0, 1, &level) != 0;
    CloseHandle(file);
    context->io.handle = nullptr;
    if (ok) {
        Sheet* out = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        MemorySheetFile bytes;
        out->io.handle = sheetFileObjectHandle;
        out->io.fileObject = &bytes;
        setSheetRealSize(out, 8);
        ok = writeWholeBinaryDataSheet(context, own, out) == 0 && writeFileBytes(binaryPath, bytes.data());
        freeSheetContents(out);
        free(out);
    }
    freeDataSheetDocument(context);   // frees the private game system too
    free(context);
    return ok;
}

size_t fileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return data.nFileSizeLow;
}

double now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(freq.QuadPart);
}

int countItems(const Item* first)
{
    int n = 0;
    for (const Item* i = first; i; i = i->next)
        n += i->kind == ITEM_SUBLIST ? countItems(i->firstChild) : 1;
    return n;
}

// Items, keyword entries, item attribute records and option definitions of the game
// system, so that the two forms can be compared.
struct Census {
    int items = 0, keywordEntries = 0, records = 0, options = 0, dynamicValues = 0, defines = 0;
    bool operator==(const Census& o) const
    {
        return items == o.items && keywordEntries == o.keywordEntries && records == o.records && options == o.options &&
               dynamicValues == o.dynamicValues && defines == o.defines;
    }
};

int countOptions(const OptionDef* d)
{
    int n = 0;
    for (; d; d = d->next)
        n += isOptionFolder(d) ? countOptions(d->children) : 1;
    return n;
}

Census takeCensus(const GameSystem* gs)
{
    Census c;
    if (!gs)
        return c;
    for (const Category* cat = gs->categories; cat; cat = cat->next) {
        c.items += countItems(cat->items);
        if (cat->keywordIndex) {
            std::vector<std::string> keys;
            cat->keywordIndex->listKeywords(keys);
            for (const std::string& k : keys) {
                KeywordIterator it;
                Item* item;
                cat->keywordIndex->findItems(k.c_str(), it);
                while (KeywordIndex::nextItem(it, &item))
                    c.keywordEntries++;
            }
        }
        if (cat->itemData)
            for (const char* table : {"Reach"})
                if (const ItemDataTable* t = cat->itemData->findTable(table))
                    c.records += t->entryCount();
    }
    c.options = countOptions(gs->optionDefs);
    if (gs->dynamicOptions)
        for (const auto& s : gs->dynamicOptions->sets())
            c.dynamicValues += s.second->count();
    for (const DefineValue* d = gs->defines; d; d = d->next)
        c.defines++;
    return c;
}

GameSystem* benchSystem() { return gameSystems && lstrcmpiA(gameSystems->name, "Bench") == 0 ? gameSystems : nullptr; }

// Loads the data sheets by name; the seconds taken, or -1 when one failed.
double loadAll(const std::vector<std::string>& names)
{
    double start = now();
    for (const std::string& n : names)
        if (!loadDataSheetByName(nullptr, nullptr, n.c_str(), 0)) {
            printf("loading %s failed\n", n.c_str());
            return -1;
        }
    return now() - start;
}

// Unloads one data sheet as the Load Data Sheet dialog does; the seconds taken.
double unload(const std::string& name)
{
    GameSystem* gs = nullptr;
    DataFileEntry* entry = findLoadedDataSheet(name.c_str(), &gs);
    if (!entry)
        return -1;
    double start = now();
    unloadDataSheetData(gs, entry->dataSheetId);
    removeLoadedDataSheet(gs, name.c_str());
    return now() - start;
}

// The best of the rounds of loading the names into empty game systems; the census of
// the last round stays loaded.
double bestLoad(const std::vector<std::string>& names, Census* census)
{
    double best = 1e30;
    for (int round = 0; round < rounds; round++) {
        freeGameSystems();
        clearItemDataAtoms();
        double s = loadAll(names);
        if (s < 0)
            return -1;
        if (s < best)
            best = s;
    }
    *census = takeCensus(benchSystem());
    return best;
}

double mbps(size_t bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : 0; }

int run(const std::string& folder)
{
    std::vector<std::string> textNames, binaryNames;
    size_t textBytes = sizeof kMacros - 1, binaryBytes = 0;
    if (!writeFileBytes(folder + "\\bench-macros.inc", kMacros))
        return 1;
    int totalItems = 0;
    for (int s = 0; s < sheetCount; s++) {
        std::string text = makeTextSheet(s, sheetItems[s]);
        if (!writeFileBytes(folder + "\\" + sheetName(s), text))
            return 1;
        textBytes += text.size();
        textNames.push_back(sheetName(s));
        totalItems += sheetItems[s];
    }
    for (int s = 0; s < sheetCount; s++) {
        if (!makeBinarySheet(folder + "\\" + sheetName(s), folder + "\\" + binaryName(s))) {
            printf("writing %s failed\n", binaryName(s).c_str());
            return 1;
        }
        binaryBytes += fileSize(folder + "\\" + binaryName(s));
        binaryNames.push_back(binaryName(s));
    }
    freeGameSystems();
    clearItemDataAtoms();

    Census textCensus, binaryCensus;
    // For profiling one form: RW_BENCH_ONLY=text or binary loads only that, many times.
    if (const char* only = getenv("RW_BENCH_ONLY")) {
        bool text = strcmp(only, "text") == 0;
        double best = 1e30;
        for (int i = 0; i < 3; i++) {
            double s = bestLoad(text ? textNames : binaryNames, &textCensus);
            if (s < 0)
                return 1;
            best = std::min(best, s);
        }
        printf("%s load, best of %d: %.2f ms\n", text ? "text" : "binary", 3 * rounds, best * 1e3);
        return 0;
    }
    double textLoad = bestLoad(textNames, &textCensus);
    double binaryLoad = bestLoad(binaryNames, &binaryCensus);
    if (textLoad < 0 || binaryLoad < 0)
        return 1;
    if (textCensus.items != totalItems || !(textCensus == binaryCensus)) {
        printf("the forms differ: text %d items %d keyword entries %d records, binary %d %d %d (expected %d items)\n",
               textCensus.items, textCensus.keywordEntries, textCensus.records, binaryCensus.items,
               binaryCensus.keywordEntries, binaryCensus.records, totalItems);
        return 1;
    }
    printf(
        "game system: %d items in %d data sheets, %d keyword entries, %d attribute records, %d options, "
        "%d dynamic values, %d defines\n",
        textCensus.items, sheetCount, textCensus.keywordEntries, textCensus.records, textCensus.options,
        textCensus.dynamicValues, textCensus.defines);
    printf("text   %8zu bytes (with the include)  load %7.2f ms  %6.1f MB/s\n", textBytes, textLoad * 1e3,
           mbps(textBytes, textLoad));
    printf("binary %8zu bytes                     load %7.2f ms  %6.1f MB/s\n", binaryBytes, binaryLoad * 1e3,
           mbps(binaryBytes, binaryLoad));

    // Unloading: the small data sheet among all, then alone, then the large one among
    // the rest. Each figure is the best of the rounds.
    const std::string small = textNames[0], large = textNames[1];
    double smallAmongAll = 1e30, smallAlone = 1e30, largeAmongRest = 1e30;
    for (int round = 0; round < rounds; round++) {
        freeGameSystems();
        clearItemDataAtoms();
        if (loadAll(textNames) < 0)
            return 1;
        double a = unload(small);
        double c = unload(large);
        freeGameSystems();
        clearItemDataAtoms();
        if (loadAll({small}) < 0)
            return 1;
        double b = unload(small);
        if (a < 0 || b < 0 || c < 0)
            return 1;
        smallAmongAll = std::min(smallAmongAll, a);
        smallAlone = std::min(smallAlone, b);
        largeAmongRest = std::min(largeAmongRest, c);
    }
    printf("unload %5d items while %5d stay: %8.3f ms  %6.2f us/item\n", sheetItems[0], totalItems - sheetItems[0],
           smallAmongAll * 1e3, smallAmongAll * 1e6 / sheetItems[0]);
    printf("unload %5d items alone:          %8.3f ms  %6.2f us/item\n", sheetItems[0], smallAlone * 1e3,
           smallAlone * 1e6 / sheetItems[0]);
    printf("unload %5d items while %5d stay: %8.3f ms  %6.2f us/item\n", sheetItems[1],
           totalItems - sheetItems[0] - sheetItems[1], largeAmongRest * 1e3, largeAmongRest * 1e6 / sheetItems[1]);
    freeGameSystems();
    clearItemDataAtoms();
    printf("data-sheets: %.1f MB/s\n", mbps(textBytes, textLoad));
    return 0;
}

}   // namespace

int main()
{
    wireProgram();
    // Nothing may wait for a user; the settings go to a key of the benchmark's own, with
    // no copyright wait.
    setModalDialogObserver(&printingObserver);
    setSettingsRegistryPath(benchKey.c_str());
    initSettingsStore();
    HKEY key = openSettingsKey();
    writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
    closeSettingsKey(key);
    if (!appState.fallbackSymbolTable)
        appState.fallbackSymbolTable = newSymbolTable();

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "rw-data-sheets-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string savedSource = sourceDirectory;
    sourceDirectory = folder;

    int status = run(folder);

    sourceDirectory = savedSource;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((folder + "\\" + found.cFileName).c_str());
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
    deleteRegistryTree(HKEY_CURRENT_USER, benchKey.c_str());
    return status;
}
