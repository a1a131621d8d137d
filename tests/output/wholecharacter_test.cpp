// The sample game system's filter that prints a whole character, run on the sample
// character as the program opens it (its data sheet loaded).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "model/charsheetfile.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "model/sheet.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/systemvars.h"

namespace {

// The folder comes from the environment, with the current directory as the fallback, so without
// the variable the test has to be started from the source root.
std::string sampleRoot()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/samples";
}

// The sample folder as the source directory, so that the character's data sheet loads.
class SampleCharacter {
public:
    // The sandbox member is constructed before this body runs, so it is in place when the setting
    // below is written. The source directory has to be set before the game system files are loaded
    // and the character is read, since both are looked up from it.
    SampleCharacter()
    {
        wireProgram();
        // Drops game systems that earlier tests may have left, so that the sample folder supplies
        // the ones in use.
        freeGameSystems();
        HKEY key = openSettingsKey();
        writeSettingInt(key, mainSettingsSection, "CopyrightDelay", 0);
        closeSettingsKey(key);
        sourceDirectory = sampleRoot();
        loadGameSystemInfoFiles();
        std::string path = sampleRoot() + "/Glasswater/oskar-reedmarsh.chr";
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        snprintf(sheet->name, sizeof sheet->name, "oskar-reedmarsh.chr");
        snprintf(sheet->path, sizeof sheet->path, "%s", path.c_str());
        sheet->kind = FILE_CHARSHEET;
        sheet->io.handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // The result is kept until the handle is closed, so that the file is released on success
        // and on failure alike.
        int ok = readCharsheetFile(sheet);
        CloseHandle(sheet->io.handle);
        sheet->io.handle = nullptr;
        if (!ok) {
            // A failed read leaves a null sheet, which the test checks before it uses the object.
            freeSheet(sheet);
            sheet = nullptr;
        }
    }
    // The sheet goes before the game systems because it points at one of them. The sandbox is
    // destroyed after this body, so it still covers the cleanup.
    ~SampleCharacter()
    {
        if (sheet)
            freeSheet(sheet);
        freeGameSystems();
        clearNotFoundDataSheets();
    }
    Sheet* sheet = nullptr;

private:
    SettingsSandbox sandbox_;
};

// Failures come back as marker texts, which cannot equal the expected print and so show in the
// failure message which step went wrong.
std::string runWholeCharacter(Sheet* sheet, int plainText)
{
    PrintFilter filter{};
    std::string path = sampleRoot() + "/Glasswater/whole-character.flt";
    if (!loadFilter(sheet, path.c_str(), &filter))
        return "<not read>";
    HGLOBAL block = runFilter(sheet, &filter, plainText);
    freeFilter(&filter);
    freeTextProperties(&filter.pageSetup.text);
    if (!block)
        return "<no output>";
    // The text is copied into the string while the block is locked; the pointer is no longer valid
    // once the block is unlocked and freed.
    std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
}

// Today's date in the user's short form, which the filter prints.
std::string today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char buffer[64];
    formatShortDate(buffer, sizeof buffer, now.wMonth, now.wDay, now.wYear);
    return buffer;
}

}   // namespace

TEST(WholeCharacterFilter, PrintsTheSampleCharacter)
{
    SampleCharacter oskar;
    ASSERT_NE(oskar.sheet, nullptr);
    // The creation date goes through the same formatting as today's date, so the expected text
    // follows the regional settings of the machine.
    char created[64];
    formatShortDate(created, sizeof created, 5, 2, 2026);
    // Each list: its name in bold, then per item its level and cost between tabs.
    auto list = [](const char* name, const char* items) {
        return std::string("@spaceabove 6pt\r\n@bold\r\n") + name + "\r\n@plain\r\n" + items;
    };
    std::string printed =
        "@bold\r\noskar-reedmarsh.chr\r\n@plain\r\n"
        "Game system: Glasswater, River crew\tLevel 2\r\n"
        "Created " +
        std::string(created) + ", printed " + today() +
        "\r\n"
        "@hline 0 1pt 0\r\n@spaceabove 6pt\r\n@bold\r\nAttributes\r\n@plain\r\n"
        "Strength\t1\r\nMemory\t3\r\nNerve\t2 (jittery)\r\nTide level\t3\r\nBeads owed\t19\r\nLoad\t4\r\n"
        "Carried: Glass Case, Listening Horn, Padded Box, Tide Lamp\r\n" +
        list("Callings", "Glassreader\tlevel 1\t12\r\n") +
        list("Gear",
             "Glass Case\tlevel 0\t2\r\nListening Horn\tlevel 1\t1\r\nPadded Box\tlevel 1\t1\r\n"
             "Tide Lamp\tlevel 1\t2\r\n") +
        list("Charms", "Heron Feather\tlevel 1\t5\r\nEel Tooth\tlevel 1\t2\r\n") +
        list("Notes", "Oskar Reedmarsh reads the memory-glass for the crew.\r\n");
    // Copied as plain text the same without the formatting lines.
    std::string plain;
    // Walks the text line by line and keeps the lines that do not start with '@'. The first line,
    // "@bold" with its line end, spans 0 to 7 and is dropped. The text has to end in a newline:
    // otherwise find would return npos, end would wrap to 0 and the loop would start over.
    for (size_t at = 0; at < printed.size();) {
        size_t end = printed.find('\n', at) + 1;
        if (printed[at] != '@')
            plain += printed.substr(at, end - at);
        at = end;
    }
    DialogSeam seam;
    EXPECT_EQ(runWholeCharacter(oskar.sheet, 0), printed);
    EXPECT_EQ(runWholeCharacter(oskar.sheet, 1), plain);
    // No answers were queued, so the empty list shows that both runs finished without putting up a
    // message.
    EXPECT_TRUE(seam.messages().empty());
}
