// Runs mutated files through one of the program's readers of outside files, the way the
// program reads them from disk, and keeps every input that crashes, hangs, damages the
// heap or leaks.
//
//     fuzzreaders READER SEED FIRST COUNT [options]   inputs FIRST.. of the run SEED
//     fuzzreaders READER --emit SEED INDEX FILE       writes that one input to FILE
//     fuzzreaders READER --replay FILE                reads FILE a few times, telling the
//                                                     dialogs shown and the blocks left
//     fuzzreaders --list                              the readers and the extension of
//                                                     their inputs, one a line
//
// Options: --seconds S (stop after S seconds), --timeout MS (an input running longer is
// a hang; default 10000), --out DIR (where failing inputs go; default build/fuzz/READER),
// --source DIR (the source tree; default RW_SOURCE_DIR or ".").
//
// Before each input "fuzz: input N" goes to stderr, so that a heap report of Wine's that
// follows can be laid at the input's door; at the end, "fuzz: next N". Exit status: 0
// when nothing failed, 1 when an input failed, 2 for a usage error; a crash or a hang
// ends the process at once, with 3 or 4, after the input is saved.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/allocations.h"
#include "fuzz/mutator.h"
#include "items/rulesfile.h"
#include "lang/exprapi.h"
#include "model/auxfiles.h"
#include "model/charlist.h"
#include "model/charsheetfile.h"
#include "model/converters.h"
#include "model/datasheetload.h"
#include "model/gameprefs.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/groupfile.h"
#include "model/keyedfile.h"
#include "model/namedatabase.h"
#include "model/namegenerator.h"
#include "model/printtemplatefile.h"
#include "model/sheet.h"
#include "model/textproperties.h"
#include "script/breakpoints.h"
#include "script/scriptfile.h"
#include "script/scriptrun.h"
#include "services/modaldialog.h"
#include "services/paths.h"
#include "services/picture.h"
#include "services/random.h"
#include "services/settings.h"
#include "setup/fileedits.h"
#include "setup/installfile.h"
#include "setup/registration.h"
#include "setup/setupdialogs.h"
#include "setup/setupinfo.h"
#include "setup/setupstate.h"
#include "windows/frame/shortcutfile.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/rtfdocument.h"
#include "windows/printing/templatedraw.h"
#include "windows/printing/templateprint.h"

// A macro data sheet as the editor opens, merges, checks and saves it (fuzz/mdsreader.cpp).
void readMacroDataSheet(const std::string& path);
// Text pasted into the tabbed editor (fuzz/mdsreader.cpp).
void readPastedMacroText(const std::string& path);

// Reading the whole file; empty when it cannot be read. The mds readers use it too.
std::string readFile(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
    }
    return bytes;
}

namespace {

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// What a reader needs: the seed files (relative to the source tree), the name the input
// is read under, files put beside it unchanged, and the read itself.
struct Reader {
    const char* name;
    std::vector<const char*> seeds;
    const char* inputName;
    std::vector<const char*> companions;   // copied once into the work folder
    std::function<void(const std::string& inputPath)> read;
};

std::string workFolder;   // the sandbox's program and source directory

// A character sheet that names the mutated definition file.
const char kDefinitionSheet[] =
    "\"Character Sheet file v. 1\"\n"
    "gamesystem Fuzzwold\nversion 273\nlevel 2\n"
    "define\n  var wick \"3\"\nend\n"
    "defile fuzz.def\n"
    "list Supplies\n  var SupplyTotal 0\n  item \"Oil\" level 2 cost 1.5\nend\n"
    "dialog Main 200 150\nloc 0 0\ntext \"Name\" 5 5 40 10 left\nend\nend\n";

// The sheet scripts run on.
const char kScriptSheet[] =
    "\"Character Sheet file v. 1\"\n"
    "gamesystem Alpha\nversion 273\nlevel 2\n"
    "define\n  var strength \"0\"\n  var total \"0\"\n  var kind \"\\\"\\\"\"\nend\n"
    "list Supplies\n  var SupplyTotal 0\n  item \"Oil\" level 2 cost 1.5\nend\n"
    "dialog Main 200 150\nloc 0 0\ntext \"Name\" 5 5 40 10 left\nend\nend\n";

// A script that still runs after this long is cancelled as a user would (Escape), so
// that a loop the script itself asked for is not taken for a hang of the interpreter.
const UINT kScriptPatienceMs = 2000;

// Reads again of an input whose first read left allocations live; a leak leaves more
// after each.
const int kLeakRereads = 3;
// Reads of every seed before the fuzzed inputs.
const int kWarmUpRounds = 3;

void CALLBACK pressEscape(HWND, UINT, UINT_PTR, DWORD)
{
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

void readCharacterSheet(const std::string& path)
{
    if (Sheet* sheet = openSheetFile(nullptr, path.c_str()))
        freeSheet(sheet);
}

void readDataSheetNamed(const char* name) { loadDataSheetByName(nullptr, nullptr, name, 0); }

void readScript(const std::string& path)
{
    FileInfo* info = nullptr;
    identifyScriptFile(path.c_str(), &info);
    delete info;
    Sheet* sheet = openSheetFile(nullptr, (workFolder + "\\scripted.chr").c_str());
    if (!sheet)
        return;
    UINT_PTR timer = SetTimer(nullptr, 0, kScriptPatienceMs, pressEscape);
    // Named as a sheet names its scripts: relative to the source directory.
    runCharsheetScript(sheet, findFileName(path.c_str()), 0);
    KillTimer(nullptr, timer);
    closeUserProgress();
    freeSheet(sheet);
    // Requests the script left queued for the frame, and the Escape if it came late.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

// A shortcut file with its includes as the Shortcuts pane reads it: without a sheet, and
// with one that weighs its menu conditions.
void readShortcutFile(const std::string& path)
{
    ShortcutFile plain;
    plain.name = "fuzz.sct";
    plain.open(path, nullptr);
    Sheet* sheet = openSheetFile(nullptr, (workFolder + "\\scripted.chr").c_str());
    if (!sheet)
        return;
    ShortcutFile weighed;
    weighed.name = "fuzz.sct";
    weighed.open(path, sheet);
    freeSheet(sheet);
}

void readGameSystemDescription(const std::string& path)
{
    readGameSystemInfo(path.c_str());
    std::vector<char> filter((size_t)getExtensionFilterLength() + 1);
    *buildExtensionFilter(filter.data()) = 0;
    findExtensionDescription("ewc");
}

// Every key of the file (the line after each separator line) and one that is missing.
void readKeyedText(const std::string& path)
{
    std::string bytes = readFile(path);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size() && lines.size() < 2000) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    std::vector<std::string> keys{"no such key"};
    for (size_t i = 0; i + 1 < lines.size(); i++)
        if (lines[i] == lines[0] && keys.size() < 50)
            keys.push_back(lines[i + 1]);
    std::string text;
    for (const std::string& key : keys) {
        extractTextSection(text, nullptr, "fuzz.txt", key.c_str());
        textSectionExists(nullptr, "fuzz.txt", key.c_str());
    }
}

// Rich text as the details HTML and the clipboard copy read it: RTF from global memory
// into a document that is written as RTF, as HTML and taken as text; then the same bytes
// as filter output with formatting-command lines.
void readRichText(const std::string& path)
{
    std::string bytes = readFile(path);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!memory)
        return;
    char* p = static_cast<char*>(GlobalLock(memory));
    memcpy(p, bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(memory);
    {
        RtfDocument doc;
        GlobalMemoryInput input(memory);
        doc.readRtf(input);
        free(doc.writeRtf());
        free(doc.writeHtml());
        free(doc.takeText());
    }
    {
        RtfDocument doc;
        GlobalMemoryInput input(memory);
        TextProperties style{};
        strcpy(style.faceName, "Arial");
        style.fontSize = 200;
        doc.readFilterText(input, style);
        free(doc.writeRtf());
    }
    GlobalFree(memory);
}

// A filter as printing reads and runs it, on the sample character; a loop the filter
// asked for is cancelled as a user would (Escape).
void readFilterFile(const std::string& path)
{
    Sheet* sheet = openSheetFile(nullptr, (workFolder + "\\oskar-reedmarsh.chr").c_str());
    PrintFilter filter{};
    if (loadFilter(sheet, path.c_str(), &filter)) {
        UINT_PTR timer = SetTimer(nullptr, 0, kScriptPatienceMs, pressEscape);
        if (HGLOBAL output = runFilter(sheet, &filter, 0))
            GlobalFree(output);
        KillTimer(nullptr, timer);
        freeFilter(&filter);
    }
    freeTextProperties(&filter.pageSetup.text);
    if (sheet)
        freeSheet(sheet);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

// A picture file as a picture field or a skin reads it, drawn shrunk and enlarged.
// A print template as file lists and printing meet it: its header, then the whole
// file, written back and every object drawn at the screen's resolution.
void readPrintTemplateFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char gameSystem[24];
        FileInfo* info = nullptr;
        readPrintTemplateHeader(file, gameSystem, sizeof gameSystem, &info);
        delete info;
        CloseHandle(file);
    }
    PrintTemplate* tmpl = loadPrintTemplateFile(path.c_str());
    if (!tmpl)
        return;
    printTemplateBytes(tmpl);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 200);
    HGDIOBJ old = SelectObject(dc, bitmap);
    setTemplateResolution(tmpl, 96, 96);
    for (TemplatePage* page : tmpl->pages)
        for (TemplateObject* object : page->objects)
            drawObject(tmpl, dc, nullptr, object, true);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    freePrintTemplate(tmpl);
}

void readPicture(const std::string& path)
{
    PictureData picture{};
    if (readPictureFile(path.c_str(), &picture)) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
        HGDIOBJ old = SelectObject(dc, bitmap);
        drawPicture(dc, &picture, 0, 0, 16, 16, false, true, true);
        drawPicture(dc, &picture, 0, 0, 64, 64, true, false, false);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    freePicture(&picture);
}

void deleteRegistryTree(HKEY root, const std::string& subkey);
std::string sandboxKey();

// The installer shows the platform's message boxes, not the application's dialogs:
// while it reads, each box of this thread is answered with its default button.
HHOOK setupBoxHook = nullptr;
LRESULT CALLBACK answerSetupBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char cls[32] = "";
        GetClassNameA(box, cls, sizeof cls);
        if (strcmp(cls, "#32770") == 0 && !GetPropA(box, "RwFuzzAnswered")) {
            SetPropA(box, "RwFuzzAnswered", reinterpret_cast<HANDLE>(1));
            LRESULT def = SendMessageA(box, DM_GETDEFID, 0, 0);
            PostMessageA(box, WM_COMMAND, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK, 0);
        }
    }
    return CallNextHookEx(setupBoxHook, code, wParam, lParam);
}

// A release's SETUP.INF as setup reads it at start-up, with its include, then its
// registry entries and file types written below a key of the run's own.
void readSetupInformation(const std::string& path)
{
    setupBoxHook = SetWindowsHookExA(WH_CBT, answerSetupBox, nullptr, GetCurrentThreadId());
    resetSetupState();
    setupState.setupDirectory = workFolder;
    setupState.setupInfoPath = path;
    if (setupState.info.load(path) && readSetupInfo()) {
        std::string key = sandboxKey() + "\\setup";
        HKEY roots[3] = {};
        const char* names[] = {"\\user", "\\classes", "\\machine"};
        for (int i = 0; i < 3; i++)
            RegCreateKeyExA(HKEY_CURRENT_USER, (key + names[i]).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &roots[i], nullptr);
        writeRegistry(RegistryRoots{roots[0], roots[1], roots[2]}, setupState.log);
        for (HKEY root : roots)
            if (root)
                RegCloseKey(root);
        deleteRegistryTree(HKEY_CURRENT_USER, key);
    }
    resetSetupState();
    UnhookWindowsHookEx(setupBoxHook);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

// A file of a release as the install run copies it: expanded into a temporary file
// beside its destination, which it then replaces.
void installReleaseFile(const std::string& path)
{
    setupBoxHook = SetWindowsHookExA(WH_CBT, answerSetupBox, nullptr, GetCurrentThreadId());
    resetSetupState();
    std::string destination = workFolder + "\\installed\\file.dll";
    installFile(nullptr, path, destination, 0);
    DeleteFileA(destination.c_str());
    resetSetupState();
    UnhookWindowsHookEx(setupBoxHook);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

// A text file of an installation as an [Append:] section edits it.
void editInstalledTextFile(const std::string& path)
{
    setupBoxHook = SetWindowsHookExA(WH_CBT, answerSetupBox, nullptr, GetCurrentThreadId());
    resetSetupState();
    std::string edited = workFolder + "\\edited.ini";
    CopyFileA(path.c_str(), edited.c_str(), FALSE);
    std::string inf = workFolder + "\\APPEND.INF";
    if (FILE* f = fopen(inf.c_str(), "wb")) {
        fputs("[Append:edited.ini]\r\n!device=x\r\n  added=1\r\n[Append:edited.ini]\r\nFILES=30\r\n", f);
        fclose(f);
    }
    setupState.installDirectory = workFolder;
    if (setupState.info.load(inf))
        appendToFiles(nullptr);
    DeleteFileA(edited.c_str());
    resetSetupState();
    UnhookWindowsHookEx(setupBoxHook);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ;
}

// A converter description as start-up reads it, with a program for it to find, then the
// Open dialog's filter and the choice of converter for a few names.
void readConverterDescription(const std::string& path)
{
    std::string program = workFolder + "\\conv.exe";
    if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        CloseHandle(CreateFileA(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    freeConverters();
    readConverterFile(path.c_str());
    free(buildConverterFilter());
    for (const char* name : {"a.xyz", "b.chr", "c", "d.", "e.ABC"})
        findConverterForFile(name);
    freeConverters();
}

// A game system of its own for each read, so that what one read keeps is freed with it.
template <typename Read>
void readIntoFreshGameSystem(const char* name, Read read)
{
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    if (!gs)
        return;
    strcpy(gs->name, name);
    read(gs);
    freeGameSystem(gs);
    free(gs);
}

// A rules file as start-up reads it into its game system.
void readRules(const std::string& path)
{
    readIntoFreshGameSystem("Fuzzworld", [&](GameSystem* gs) { readRulesFile(gs, path.c_str(), nullptr); });
}

// A preferences file as start-up reads it into its game system.
void readPreferences(const std::string& path)
{
    readIntoFreshGameSystem("Fuzzworld", [&](GameSystem* gs) { readPreferenceFile(gs, path.c_str()); });
}

// A release's licence file as the licence page shows it: plain text or RTF, streamed
// into the page's rich-edit control.
void showLicense(const std::string& path)
{
    static HMODULE richEdit = LoadLibraryA("riched20.dll");
    std::string text;
    if (!richEdit || !readLicenseFile(path, text))
        return;
    HWND edit = CreateWindowExA(0, "RichEdit20A", "", WS_POPUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 300,
                                200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!edit)
        return;
    showLicenseText(edit, text);
    SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    DestroyWindow(edit);
}

// An auxiliary file list as the Print Files dialog reads it, with the check each listed
// path gets before the shell may see it.
void readAuxFileList(const std::string& path)
{
    AuxFileLists lists;
    addPlstFile(path.c_str(), lists);
    for (const AuxFile& file : lists.files)
        isSafeAuxFilePath(workFolder.c_str(), file.path);
}

// A group file as the group window reads it, written back beside it and read again.
void readGroup(const std::string& path)
{
    GroupFile group;
    GroupGeometry geometry;
    if (!readGroupFile(path.c_str(), "fuzz.group", 120, 120, group, geometry))
        return;
    std::string copy = workFolder + "\\copy.group";
    if (writeGroupFile(copy.c_str(), group, 96, 96, geometry.width, geometry.height, geometry.x, geometry.y))
        readGroupFile(copy.c_str(), "copy.group", 96, 96, group, geometry);
}

// The debugger's stored breakpoints as it reads them when it opens and receives a
// script: the first line of the input as a script's line list, the rest as the
// subroutine name list, both through the settings store.
void readBreakpoints(const std::string& path)
{
    std::string bytes = readFile(path);
    size_t feed = bytes.find('\n');
    std::string lineList = bytes.substr(0, feed);
    std::string names = feed == std::string::npos ? std::string() : bytes.substr(feed + 1);
    HKEY key = openSettingsKey();
    writeSettingString(key, setting::debugBreakpoints, "fuzz.scp", lineList.c_str());
    writeSettingString(key, setting::debug, setting::subBreakpoints.name, names.c_str());
    ScriptSource source;
    source.name = "fuzz.scp";
    source.setText("a = 1;\r\nsub main() {\r\n}\r\n", key);
    source.toggle(0, nullptr);
    source.saveBreakpoints(key, "fuzz.scp");
    BreakpointNameSet set;
    set.loadSetting(key, setting::subBreakpoints.name);
    for (const std::string& name : set.entries())
        set.remove(name);
    closeSettingsKey(key);
}

// The database searched by each of its first attributes, alone and with another.
void searchNames(NameDatabase& db)
{
    std::vector<NameEntry*> found;
    std::string first;
    std::string second;
    for (int id = 1; id <= db.attributeCount() && id <= 50; id++) {
        db.attributeName(id, first);
        db.attributeName(db.attributeCount() - id + 1, second);
        db.search({first}, {}, found);
        db.search({first}, {second}, found);
    }
}

// A names file as the Name Finder's database reads it.
void readNamesFile(const std::string& path)
{
    NameDatabase db;
    db.loadFile(path);
    searchNames(db);
}

// A rule file with its includes as the Name Finder loads it, then a few names drawn from
// every rule and the rule names listed.
void readNameRules(const std::string& path)
{
    NameDatabase db;
    NameGenerator generator(db);
    generator.loadRuleFile(path);
    std::vector<std::string> names;
    std::vector<std::string> rules = generator.ruleOrder();
    for (size_t i = 0; i < rules.size() && i < 50; i++)
        generator.generateNames(rules[i], 3, true, names);
    generator.ruleNames(names);
    searchNames(db);
}

std::vector<Reader> readers()
{
    return {
        {"charsheet",
         {"tests/fixtures/charsheet/adjusted.chr", "tests/fixtures/charsheet/dialogs.chr",
          "tests/fixtures/charsheet/header.chr", "tests/fixtures/charsheet/lists.chr",
          "tests/fixtures/charsheet/minimal.chr", "tests/fixtures/charsheet/ppi120.cst",
          "tests/fixtures/charsheet/template.cst", "samples/Glasswater/crew.cst",
          "samples/Glasswater/oskar-reedmarsh.chr", "samples/Glasswater/wren-tallow.chr"},
         "fuzz.chr",
         {"samples/Glasswater/glasswater.cds", "samples/Glasswater/glasswater-macros.inc",
          "samples/Glasswater/crew.cst", "tests/fixtures/charsheet/lighter.def"},
         readCharacterSheet},
        {"datasheet",
         {"samples/Glasswater/glasswater.cds", "tests/fixtures/tokens/items.txt", "tests/fixtures/charsheet/lists.chr"},
         "fuzz.cds",
         {"samples/Glasswater/glasswater-macros.inc"},
         [](const std::string&) { readDataSheetNamed("fuzz.cds"); }},
        {"binsheet",
         {"samples/Glasswater/glasswater-binary.cds", "tests/fixtures/tokens/items.bin"},
         "fuzz.cds",
         {},
         [](const std::string&) { readDataSheetNamed("fuzz.cds"); }},
        // The preprocessor through the include file of the sample data sheet.
        {"macro",
         {"samples/Glasswater/glasswater-macros.inc", "tests/fixtures/macro/parts.inc",
          "tests/fixtures/macro/lf-main.txt"},
         "glasswater-macros.inc",
         {"samples/Glasswater/glasswater.cds"},
         [](const std::string&) { readDataSheetNamed("glasswater.cds"); }},
        {"mds",
         {"tests/fixtures/mds/sample.mds", "tests/fixtures/mds/forms.mds"},
         "fuzz.mds",
         {"tests/fixtures/mds/parts.inc"},
         readMacroDataSheet},
        {"mdspaste", {"fuzz/seeds/paste.txt"}, "fuzz.txt", {}, readPastedMacroText},
        {"script",
         {"tests/fixtures/scripts/chargen.scp", "tests/fixtures/scripts/convert.cnv",
          "tests/fixtures/scripts/failing.cnv", "tests/fixtures/scripts/header.scp",
          "tests/fixtures/scripts/titleonly.scp", "tests/fixtures/scripts/unconverted.cnv",
          "tests/fixtures/scripts/unquoted.scp"},
         "fuzz.scp",
         {},
         readScript},
        {"deffile",
         {"tests/fixtures/charsheet/lighter.def", "fuzz/seeds/definitions.def"},
         "fuzz.def",
         {},
         [](const std::string&) { readCharacterSheet(workFolder + "\\defined.chr"); }},
        {"gsi",
         {"tests/fixtures/gsi/Brasswind.gsi", "tests/fixtures/gsi/Emberwild.gsi",
          "tests/fixtures/gsi/EmberwildExtra.gsi", "tests/fixtures/gsi/Loose.gsi", "samples/Glasswater.gsi"},
         "fuzz.gsi",
         {},
         readGameSystemDescription},
        {"keyed",
         {"fuzz/seeds/keyed.txt", "tests/fixtures/lookups/rules.txt", "tests/fixtures/lookups/sections.ini"},
         "fuzz.txt",
         {},
         readKeyedText},
        {"rtf",
         {"tests/fixtures/richtext/details.rtf", "tests/fixtures/richtext/fonts.rtf",
          "tests/fixtures/richtext/skipped.rtf", "tests/fixtures/richtext/filteroutput.txt"},
         "fuzz.rtf",
         {},
         readRichText},
        {"filter",
         {"samples/Glasswater/whole-character.flt", "tests/fixtures/filters/every-command.flt",
          "tests/fixtures/filters/macros.flt", "tests/fixtures/filters/text-first.flt"},
         "fuzz.flt",
         {"samples/Glasswater/oskar-reedmarsh.chr", "samples/Glasswater/glasswater.cds",
          "samples/Glasswater/glasswater-macros.inc", "samples/Glasswater/crew.cst"},
         readFilterFile},
        {"breakpoints", {"fuzz/seeds/breakpoints.txt"}, "fuzz.txt", {}, readBreakpoints},
        {"picture",
         {"tests/fixtures/pictures/quad.gif", "tests/fixtures/pictures/quad.jpg", "tests/fixtures/pictures/quad.png",
          "tests/fixtures/pictures/quad24.bmp", "tests/fixtures/pictures/quad8.bmp",
          "tests/fixtures/pictures/quad32topdown.bmp"},
         "fuzz.bmp",
         {},
         readPicture},
        {"prt",
         {"samples/Glasswater/crew-card.prt", "fuzz/seeds/every-object.prt"},
         "fuzz.prt",
         {},
         readPrintTemplateFile},
        {"setupinf",
         {"tests/fixtures/setup/release.inf", "tests/fixtures/setup/small.inf", "tests/fixtures/setup/more.inf"},
         "SETUP.INF",
         {"tests/fixtures/setup/more.inf"},
         readSetupInformation},
        {"releasefile", {"fuzz/seeds/release.tx_"}, "release.tx_", {}, installReleaseFile},
        {"appendfile", {"fuzz/seeds/config.sys"}, "config.sys", {}, editInstalledTextFile},
        {"license", {"fuzz/seeds/license.txt", "fuzz/seeds/license.rtf"}, "license.txt", {}, showLicense},
        {"diskinf",
         {"fuzz/seeds/disk2.inf", "tests/fixtures/setup/small.inf"},
         "disk2.inf",
         {},
         [](const std::string&) { readDiskTitle(workFolder, 1); }},
        {"nextsetup",
         {"tests/fixtures/setup/release.inf", "tests/fixtures/setup/small.inf"},
         "setup.inf",
         {},
         [](const std::string&) { readReleaseAppName(workFolder); }},
        {"rules", {"fuzz/seeds/fuzz.rules"}, "fuzz.rules", {}, readRules},
        {"pref",
         {"tests/fixtures/builtins/glass.pref", "tests/fixtures/builtins/orphan.pref"},
         "fuzz.pref",
         {},
         readPreferences},
        {"converter", {"fuzz/seeds/converter.csx"}, "fuzz.csx", {}, readConverterDescription},
        {"plst", {"tests/fixtures/auxfiles/rules.plst"}, "fuzz.plst", {}, readAuxFileList},
        {"group", {"fuzz/seeds/party.group"}, "fuzz.group", {}, readGroup},
        {"shortcuts",
         {"fuzz/seeds/shortcuts.sct", "samples/main.sct", "samples/Glasswater/Glasswater.sct"},
         "fuzz.sct",
         {"fuzz/seeds/shortcut-part.inc"},
         readShortcutFile},
        {"names",
         {"samples/glasswater.names", "tests/fixtures/names/with-includes.names"},
         "fuzz.names",
         {},
         readNamesFile},
        {"nam", {"tests/fixtures/names/crew.nam"}, "fuzz.nam", {}, readNamesFile},
        {"namerules",
         {"samples/glasswater-rules.names", "tests/fixtures/names/with-includes.names", "samples/glasswater.names"},
         "fuzz.names",
         {"tests/fixtures/names/crew.nam", "samples/glasswater-rules.names", "samples/glasswater.names"},
         readNameRules},
    };
}

// Message boxes and dialogs are answered at once with their default button, as a user
// pressing Enter would; one that stays open is cancelled.
struct PressDefault : ModalDialogObserver {
    long shown = 0;
    bool tell = false;   // each dialog's template and text to stderr
    void dialogStarted(HWND dlg, const char* templateName) override
    {
        shown++;
        if (tell) {
            char text[300] = "";
            GetDlgItemTextA(dlg, 100, text, sizeof text);
            fprintf(stderr, "fuzz: dialog %s: %s\n", templateName, text);
        }
        LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDCANCEL;
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
        if (IsWindow(dlg))
            requestDialogCheck(dlg);
    }
    void dialogStillOpen(HWND dlg, const char*) override { EndDialog(dlg, IDCANCEL); }
};
PressDefault pressDefault;

// The change in live allocations across one read.
struct Growth {
    long long count;
    long long bytes;
};
Growth growthSince(const LiveAllocations& start)
{
    LiveAllocations now = liveAllocations();
    return {(long long)now.count - (long long)start.count, (long long)now.bytes - (long long)start.bytes};
}

bool heapsValid()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 8);
    heaps.resize(GetProcessHeaps((DWORD)heaps.size(), heaps.data()));
    bool valid = true;
    for (HANDLE heap : heaps)
        if (!HeapValidate(heap, 0, nullptr))
            valid = false;
    return valid;
}

void deleteRegistryTree(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    char name[256];
    DWORD size = sizeof name;
    while (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        deleteRegistryTree(key, name);
        size = sizeof name;
    }
    RegCloseKey(key);
    RegDeleteKeyA(root, subkey.c_str());
}

// The state the crash and hang handlers need; they run while the reader is stopped.
struct Run {
    const Reader* reader = nullptr;
    std::string outFolder;
    uint64_t seed = 0;
    std::atomic<long long> index{-1};   // the input being read; -1 between inputs
    std::atomic<DWORD> startedAt{0};
    std::string input;   // its bytes
    DWORD timeoutMs = 10000;
    int failures = 0;
};
Run run;

// Creates the folder and any missing folders above it.
void makeFolders(const std::string& path)
{
    for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos; at = path.find_first_of("\\/", at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

// Keeps the input in the output folder, with one line about it in findings.txt.
void keepInput(const char* kind, long long index, const std::string& bytes, const std::string& detail)
{
    makeFolders(run.outFolder);
    const char* dot = strrchr(run.reader->inputName, '.');
    char name[128];
    snprintf(name, sizeof name, "%s-%llu-%lld%s", kind, (unsigned long long)run.seed, index, dot ? dot : "");
    std::string path = run.outFolder + "\\" + name;
    writeFile(path, bytes);
    if (FILE* f = fopen((run.outFolder + "\\findings.txt").c_str(), "ab")) {
        fprintf(f, "%s %s seed %llu input %lld: %s\n", name, kind, (unsigned long long)run.seed, index, detail.c_str());
        fclose(f);
    }
    fprintf(stderr, "fuzz: %s at input %lld (%s), kept as %s\n", kind, index, detail.c_str(), path.c_str());
    fflush(stderr);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* e)
{
    char detail[96];
    snprintf(detail, sizeof detail, "exception %08lx at %p", e->ExceptionRecord->ExceptionCode,
             e->ExceptionRecord->ExceptionAddress);
    keepInput("crash", run.index, run.input, detail);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int)
{
    keepInput("crash", run.index, run.input, "abort");
    TerminateProcess(GetCurrentProcess(), 3);
}

DWORD WINAPI watchForHangs(void*)
{
    for (;;) {
        Sleep(100);
        long long index = run.index;
        if (index >= 0 && GetTickCount() - run.startedAt > run.timeoutMs && index == run.index) {
            char detail[64];
            snprintf(detail, sizeof detail, "still reading after %lu ms", run.timeoutMs);
            keepInput("hang", index, run.input, detail);
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

// Settings, program and source directory of the run's own, with the reader's fixed
// files copied in and the copyright wait off.
std::string sandboxKey()
{
    char key[96];
    snprintf(key, sizeof key, "Software\\Brightmoor Software\\Runewright Fuzz %lu", GetCurrentProcessId());
    return key;
}

bool enterSandbox(const Reader& reader, const std::string& sourceTree)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH + 64];
    snprintf(folder, sizeof folder, "%srwfuzz-%s-%lu", temp, reader.name, GetCurrentProcessId());
    workFolder = folder;
    if (!CreateDirectoryA(workFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    for (const char* companion : reader.companions) {
        std::string bytes = readFile(sourceTree + "/" + companion);
        const char* slash = strrchr(companion, '/');
        if (bytes.empty() || !writeFile(workFolder + "\\" + (slash ? slash + 1 : companion), bytes)) {
            fprintf(stderr, "fuzzreaders: cannot copy %s\n", companion);
            return false;
        }
    }
    writeFile(workFolder + "\\defined.chr", kDefinitionSheet);
    writeFile(workFolder + "\\scripted.chr", kScriptSheet);
    setSettingsRegistryPath(sandboxKey().c_str());
    programDirectory = workFolder;
    sourceDirectory = workFolder;
    initSettingsStore();
    sourceDirectory = workFolder;
    HKEY key = openSettingsKey();
    writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
    closeSettingsKey(key);
    SetCurrentDirectoryA(workFolder.c_str());
    return true;
}

void leaveSandbox()
{
    releaseSettingsStore();
    deleteRegistryTree(HKEY_CURRENT_USER, sandboxKey());
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((workFolder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((workFolder + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    SetCurrentDirectoryA("\\");
    RemoveDirectoryA(workFolder.c_str());
}

// Everything a read leaves program-wide that is not a leak: the game systems it made,
// the data sheets it could not find, the cached keyed files, the compiled expressions
// kept for tables that are gone.
void forgetReads()
{
    freeGameSystems();
    clearNotFoundDataSheets();
    closeTextSectionFiles();
    freeExprBuffers();
}

// One read of the input; false when it damaged the heap or threw.
bool readOnce(const Reader& reader, const std::string& path, std::string& fault)
{
    try {
        reader.read(path);
        forgetReads();
    } catch (const std::exception& e) {
        fault = std::string("exception escaped the reader: ") + e.what();
        return false;
    } catch (...) {
        fault = "exception escaped the reader";
        return false;
    }
    if (!heapsValid()) {
        fault = "heap damaged";
        return false;
    }
    return true;
}

// Reads of the seeds fill what reads keep for good or up to a bound (interned names,
// the file-type cache), so that what a fuzzed read leaves behind is its own.
void warmUp(const Reader& reader, const std::vector<std::string>& seeds, const std::string& path)
{
    for (int round = 0; round < kWarmUpRounds; round++) {
        for (const std::string& s : seeds) {
            writeFile(path, s);
            std::string fault;
            readOnce(reader, path, fault);
        }
    }
}

int fuzz(const Reader& reader, const std::vector<std::string>& seeds, long long first, long long count, double seconds)
{
    std::string path = workFolder + "\\" + reader.inputName;
    DWORD started = GetTickCount();
    long long index = first;
    warmUp(reader, seeds, path);
    for (; index < first + count; index++) {
        if (seconds > 0 && (GetTickCount() - started) / 1000.0 >= seconds)
            break;
        run.input = mutateInput(seeds, run.seed, (uint64_t)index);
        if (!writeFile(path, run.input)) {
            fprintf(stderr, "fuzzreaders: cannot write %s\n", path.c_str());
            return 2;
        }
        fprintf(stderr, "fuzz: input %lld\n", index);
        fflush(stderr);
        LiveAllocations before = liveAllocations();
        run.startedAt = GetTickCount();
        run.index = index;
        std::string fault;
        bool ok = readOnce(reader, path, fault);
        // A first read may leave an entry in a cache; reads of the same input that
        // each leave more allocations live leak.
        if (ok && growthSince(before).count > 0) {
            std::string growth;
            int grewEachTime = 0;
            for (int again = 0; ok && again < kLeakRereads; again++) {
                LiveAllocations start = liveAllocations();
                run.startedAt = GetTickCount();
                ok = readOnce(reader, path, fault);
                Growth g = growthSince(start);
                growth += (growth.empty() ? "" : ", ") + std::to_string(g.count) + " (" + std::to_string(g.bytes) +
                          " bytes)";
                if (g.count > 0)
                    grewEachTime++;
            }
            if (ok && grewEachTime == kLeakRereads) {
                keepInput("leak", index, run.input, "blocks left live by each read again: " + growth);
                run.failures++;
            }
        }
        run.index = -1;
        if (!ok) {
            keepInput(fault == "heap damaged" ? "heap" : "crash", index, run.input, fault);
            run.failures++;
            if (fault == "heap damaged") {   // nothing read after this can be trusted
                index++;
                break;
            }
        }
    }
    fprintf(stderr, "fuzz: next %lld\n", index);
    fprintf(stderr, "fuzz: %s: %lld inputs, %d failed\n", reader.name, index - first, run.failures);
    return run.failures ? 1 : 0;
}

// Reads a kept input a few times, telling what each read showed and left behind.
int replay(const Reader& reader, const std::vector<std::string>& seeds, const std::string& file)
{
    std::string path = workFolder + "\\" + reader.inputName;
    warmUp(reader, seeds, path);
    std::string bytes = readFile(file);
    if (!writeFile(path, bytes))
        return 2;
    run.input = bytes;
    pressDefault.tell = true;
    bool failed = false;
    for (int read = 1; read <= 1 + kLeakRereads; read++) {
        long shownBefore = pressDefault.shown;
        LiveAllocations start = liveAllocations();
        unsigned long long mark = allocationMark();
        run.startedAt = GetTickCount();
        run.index = 0;
        std::string fault;
        bool ok = readOnce(reader, path, fault);
        run.index = -1;
        Growth g = growthSince(start);
        fprintf(stderr, "fuzz: read %d: %ld dialogs, %+lld blocks (%+lld bytes) left live, %s\n", read,
                pressDefault.shown - shownBefore, g.count, g.bytes, ok ? "ok" : fault.c_str());
        if (!ok)
            return 1;
        describeLiveSince(mark, stderr, 16);
        failed = failed || (read > 1 && g.count > 0);
    }
    return failed ? 1 : 0;
}

int usage()
{
    fprintf(stderr,
            "usage: fuzzreaders READER SEED FIRST COUNT [--seconds S] [--timeout MS] [--out DIR] "
            "[--source DIR]\n       fuzzreaders READER --emit SEED INDEX FILE\n       fuzzreaders READER --replay FILE "
            "[--source DIR]\n       fuzzreaders --list\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    std::vector<Reader> all = readers();
    if (argc == 2 && strcmp(argv[1], "--list") == 0) {
        for (const Reader& r : all) {
            const char* dot = strrchr(r.inputName, '.');
            printf("%s %s\n", r.name, dot ? dot + 1 : "input");
        }
        return 0;
    }
    if (argc < 4)
        return usage();
    const Reader* reader = nullptr;
    for (const Reader& r : all)
        if (strcmp(r.name, argv[1]) == 0)
            reader = &r;
    if (!reader) {
        fprintf(stderr, "fuzzreaders: no reader \"%s\"\n", argv[1]);
        return usage();
    }
    const char* envSource = getenv("RW_SOURCE_DIR");
    std::string sourceTree = envSource ? envSource : ".";
    std::string outFolder = std::string("build\\fuzz\\") + reader->name;
    double seconds = 0;
    bool emit = strcmp(argv[2], "--emit") == 0;
    bool replaying = strcmp(argv[2], "--replay") == 0;
    int optionsFrom = emit ? 6 : replaying ? 4 : 5;
    if (argc < optionsFrom)
        return usage();
    for (int i = optionsFrom; i < argc; i++) {
        if (i + 1 >= argc)
            return usage();
        if (strcmp(argv[i], "--seconds") == 0)
            seconds = atof(argv[++i]);
        else if (strcmp(argv[i], "--timeout") == 0)
            run.timeoutMs = (DWORD)strtoul(argv[++i], nullptr, 10);
        else if (strcmp(argv[i], "--out") == 0)
            outFolder = argv[++i];
        else if (strcmp(argv[i], "--source") == 0)
            sourceTree = argv[++i];
        else
            return usage();
    }

    std::vector<std::string> seeds;
    for (const char* s : reader->seeds) {
        std::string bytes = readFile(sourceTree + "/" + s);
        if (bytes.empty()) {
            fprintf(stderr, "fuzzreaders: cannot read the seed file %s/%s\n", sourceTree.c_str(), s);
            return 2;
        }
        seeds.push_back(bytes);
    }
    if (emit) {
        std::string bytes = mutateInput(seeds, strtoull(argv[3], nullptr, 10), strtoull(argv[4], nullptr, 10));
        return writeFile(argv[5], bytes) ? 0 : 2;
    }

    run.reader = reader;
    run.outFolder = outFolder;
    long long first = 0, count = 0;
    if (!replaying) {
        run.seed = strtoull(argv[2], nullptr, 10);
        first = strtoll(argv[3], nullptr, 10);
        count = strtoll(argv[4], nullptr, 10);
    }

    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(onCrash);
    signal(SIGABRT, onAbort);
    std::set_terminate([] { onAbort(0); });
    CloseHandle(CreateThread(nullptr, 0, watchForHangs, nullptr, 0, nullptr));

    wireProgram();
    setModalDialogObserver(&pressDefault);
    seedRandom(12345);
    if (!enterSandbox(*reader, sourceTree))
        return 2;
    int status = replaying ? replay(*reader, seeds, argv[3]) : fuzz(*reader, seeds, first, count, seconds);
    leaveSandbox();
    return status;
}
