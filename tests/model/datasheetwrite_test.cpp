// The data sheet editor's writer: what it writes reads back to the same categories,
// items, options, defines and page layout, in text and in binary form.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "datasheetenv.h"
#include "support/datasheetwriter.h"
#include "support/dialogseam.h"

namespace {

// A data sheet with every section the writer covers, and sections it does not.
const char* const fixtureSheet =
    "\"Data Sheet file v. 1\"\ngamesystem Reach\ntitle \"Round Trip\"\nversion 273\nlevel 2\n"
    "copyright \"(c) Tide Press\"\nhelp \"reach.hlp\"\n"
    "pageinfo lm 10 rm 20 tm 30 bm 40 facename Arial pointsize 11 textcolor 255 tabs 2 100 0 200 1 end\n"
    "define var Depth \"4\" func \"twice(x)\" \"x * 2\" array \"Tides[2]\" \"1, 2\" end\n"
    "strings Coin bead end\n"
    "cat Gear sort 2\n"
    "  item \"Rope\" cat \"Tool;Knot\" cost 1 level \"1\" notes \"Say \\\"hi\\\"\" opt text \"Knot\" \"Bowline\" end\n"
    "  sublist Kit memlist item \"Tinder\" cat \"Fire;Tool\" cost 2 end\n"
    "  sublist Bundle addwholelist memlist item \"Net\" cat \"Tool\" cost 2 end\n"
    "end\n"
    "cat Extra item \"Oar\" cat \"Boat\" cost 3 end\n"
    "options list Finishes text \"Etched\" \"marked\" list Deep mult \"Heirloom\" \"2\" end end end\n"
    "end\n";

std::string samplePath(const char* name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/samples/Glasswater/" + name;
}

// The game system's description without what the writer does not cover: attribute
// tables, string definitions and dynamic options.
std::string coveredPart(const GameSystem* gs)
{
    std::istringstream lines(describeGameSystem(gs, false));
    std::string out, line;
    while (std::getline(lines, line))
        if (line.rfind("  idata ", 0) != 0 && line.rfind("string ", 0) != 0 && line.rfind("set ", 0) != 0)
            out += line + "\n";
    return out;
}

// What one read gave: the covered part of its game system and its header.
struct ReadResult {
    std::string data;
    std::string header;
};

std::string headerOf(const Sheet* s)
{
    std::string out = std::string(s->title ? s->title : "") + "|" + std::to_string(s->level) + "|" +
                      (s->copyright ? s->copyright : "") + "|" + s->help;
    const PageInfo& p = s->pageInfo;
    out += "|" + std::to_string(p.leftMargin) + "," + std::to_string(p.rightMargin) + "," +
           std::to_string(p.topMargin) + "," + std::to_string(p.bottomMargin) + "," + p.text.faceName + "," +
           std::to_string(p.text.fontSize) + "," + std::to_string(p.text.textColor);
    for (int i = 0; p.text.tabs && i < p.text.tabCount; i++)
        out += "," + std::to_string(p.text.tabs[i].position) + "/" + std::to_string(p.text.tabs[i].kind);
    for (const DefineValue* d = s->defines; d; d = d->next)
        out += std::string("|") + d->name + "=" + d->value;
    return out;
}

// Reads the bytes into fresh game systems (includes found beside `path`); with
// `written`, writes what was read through the program's writer in the given form. Fails
// the test when a step fails.
ReadResult readAndWrite(const std::string& bytes, bool binary, std::string* written, const std::string& path = {})
{
    DataSheetEnv env;
    MemoryContext in(bytes);
    if (!path.empty())
        snprintf(in.get()->path, sizeof in.get()->path, "%s", path.c_str());
    int id = 0, level = 0;
    EXPECT_EQ(readDataSheetFile(in.get(), &gameSystems, &id, 0, 1, &level), 1);
    in.get()->level = level;
    ReadResult result{coveredPart(gameSystems), headerOf(in.get())};
    if (written) {
        MemoryContext out({}, binary);
        DialogSeam seam;
        EXPECT_EQ(writeThroughProgramWriter(in.get(), gameSystems, out.get()), 0);
        *written = out.file.data();
    }
    freeDefineValueList(in.get()->defines);
    in.get()->defines = nullptr;
    freeSheetContents(in.get());
    return result;
}

void checkRoundTrip(const std::string& original, const std::string& path = {})
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        std::string written;
        ReadResult first = readAndWrite(original, binary, &written, path);
        ASSERT_NE(first.data.find("cat "), std::string::npos);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.compare(0, 4, "\x37\x57\x03\x05") == 0, binary);   // the magic number
        std::string again;
        ReadResult second = readAndWrite(written, binary, &again);
        EXPECT_EQ(second.data, first.data);
        EXPECT_EQ(second.header, first.header);
        // Written again, the same bytes: nothing drifts from one save to the next.
        EXPECT_EQ(again, written);
    }
}

}   // namespace

TEST(DataSheetWriter, AFixtureReadsBackTheSame)
{
    checkRoundTrip(fixtureSheet);
    // The fixture exercised what it claims to.
    ReadResult r = readAndWrite(fixtureSheet, false, nullptr);
    EXPECT_NE(r.data.find("cat Gear sort=2"), std::string::npos) << r.data;
    EXPECT_NE(r.data.find("Heirloom"), std::string::npos) << r.data;
    EXPECT_NE(r.header.find("Round Trip|2|(c) Tide Press|reach.hlp|10,20,30,40,Arial,11,255,100/0,200/1"),
              std::string::npos)
        << r.header;
    EXPECT_NE(r.header.find("twice(x)=x * 2"), std::string::npos) << r.header;
}

TEST(DataSheetWriter, TheSampleDataSheetReadsBackTheSame)
{
    std::string path = samplePath("glasswater.cds");
    std::string sample = readWholeFile(path);
    ASSERT_NE(sample, "<missing>");
    checkRoundTrip(sample, path);
}

TEST(DataSheetWriter, WriteErrorsAreReported)
{
    // A file object that refuses every byte.
    struct FullDisk : SheetFileObject {
        long read(void*, long) override { return -1; }
        void write(const void*, long) override { throw std::runtime_error("full"); }
    } disk;
    DataSheetEnv env;
    MemoryContext in(fixtureSheet);
    int id = 0, level = 0;
    ASSERT_EQ(readDataSheetFile(in.get(), &gameSystems, &id, 0, 1, &level), 1);
    MemoryContext out;
    out.get()->io.fileObject = &disk;
    strcpy(out.get()->path, "full.cds");
    DialogSeam seam;
    seam.expectMessage("No disk space to write file full.cds").press(IDOK);
    EXPECT_EQ(writeThroughProgramWriter(in.get(), gameSystems, out.get()), -2);
    freeDefineValueList(in.get()->defines);
    in.get()->defines = nullptr;
    freeSheetContents(in.get());
}
