// The name tools on big names files: 5,000 and 50,000 names over 300 attributes, as a
// text names file and as a binary one, each loaded into a fresh database and searched
// with both attribute lists set; then 100 names drawn from each of 20 rules with nested
// choices, sequences, repeats and a star element. Prints the figures and, last,
// "names: G x growth" (the time to load 50,000 names over the time to load 5,000, text
// and binary together).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchclock.h"
#include "model/namedatabase.h"
#include "model/namegenerator.h"
#include "services/messages.h"
#include "services/random.h"
#include "windows/frame/wiring.h"

namespace {

constexpr int kAttributes = 300;
constexpr int kPrimary = 10;

std::string attributeName(int i) { return (i < kPrimary ? "Kin" : "Trait") + std::to_string(i); }

// Spells the number in base 26, lowest digit first, then adds it in decimal, which alone keeps the
// names distinct. 27 gives "Nbb27"; 0 skips the loop and gives "N0".
std::string nameText(int i)
{
    std::string name = "N";
    for (int n = i; n > 0; n /= 26)
        name += (char)('a' + n % 26);
    return name + std::to_string(i);
}

// Name i carries one primary attribute and three secondary ones.
std::vector<int> attributesOf(int i)
{
    // Each term stays in a range of its own, 0-9, 10-106, 107-195 and 196-298, so the four never
    // coincide and stay below kAttributes. Name 100 gets 0, 13, 118 and 296.
    return {i % kPrimary, kPrimary + i % 97, kPrimary + 97 + i % 89, kPrimary + 186 + i % 103};
}

std::string textFile(int names)
{
    std::string text = "@primary ";
    for (int a = 0; a < kPrimary; a++)
        text += (a ? ", " : "") + attributeName(a);
    text += "\n@notes\nA generated roll.\n@endnotes\n@names\n";
    for (int i = 0; i < names; i++) {
        std::vector<int> attributes = attributesOf(i);
        text += nameText(i);
        for (int a : attributes)
            text += ", " + attributeName(a);
        if (i % 7 == 0)
            text += ": note " + std::to_string(i);
        text += "\n";
    }
    return text + "@endnames\n";
}

std::string binaryFile(int names)
{
    // Record 0 is blank, so attribute a is in record a + 1. The names below refer to attributes by
    // that number, which leaves 0 free to end a list.
    std::string records(32, '\0');
    for (int a = 0; a < kAttributes; a++) {
        std::string record = attributeName(a);
        record.resize(32, '\0');
        records += record;
    }
    std::string block;
    for (int i = 0; i < names; i++) {
        block += nameText(i) + '\0';
        // One byte holds a number, so those above 255 are written as 255, the record of Trait254.
        // Name 100's attribute 296 therefore differs from the one in the text file.
        for (int a : attributesOf(i))
            block += (char)(a + 1 > 255 ? 255 : a + 1);
        block += '\0';
        if (i % 7 == 0)
            block += "note " + std::to_string(i);
        block += '\0';
    }
    // An empty name, where the next one would begin, ends the block.
    block += '\0';
    std::string notes = "A generated roll.";
    std::string out = "NMKB";
    auto put16 = [&](int v) {
        out += (char)(v & 0xFF);
        out += (char)((v >> 8) & 0xFF);
    };
    auto put32 = [&](size_t v) {
        for (int b = 0; b < 4; b++)
            out += (char)((v >> (8 * b)) & 0xFF);
    };
    // The size of the header written below: 4 bytes of tag, 2 + 2, five 4-byte values and 2 make
    // 30. A field added there must change this, as the other offsets build on it. The records take
    // 301 x 32 = 9,632 bytes, so the block starts at 9,662.
    size_t recordsAt = 30;
    size_t blockAt = recordsAt + records.size();
    put16(5);
    put16(kAttributes + 1);
    put32(recordsAt);
    put32(block.size());
    put32(blockAt);
    put32(notes.size());
    put32(blockAt + block.size());
    put16(kPrimary);
    return out + records + block + notes;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, since buffered bytes may fail to reach the disk only then.
    return fclose(f) == 0 && ok;
}

// Seconds for one load into a fresh database (the best of a few).
double loadSeconds(const std::string& path, size_t expected)
{
    double best = 1e9;
    for (int round = 0; round < 3; round++) {
        // A new database each round, so no round finds names left by the one before. A wrong count
        // is reported, but the time still stands.
        NameDatabase db;
        double start = benchSeconds();
        db.loadFile(path);
        double took = benchSeconds() - start;
        if (db.entryCount() != expected)
            printf("  %s: %zu names instead of %zu\n", path.c_str(), db.entryCount(), expected);
        if (took < best)
            best = took;
    }
    return best;
}

// Seconds for one search with both lists set, and the names it found.
double searchSeconds(const std::string& path, size_t& found)
{
    NameDatabase db;
    db.loadFile(path);
    // Three primary names, then Trait13, Trait60, Trait130, Trait210 and Trait260, which touch all
    // three secondary ranges of attributesOf. In the binary file no name carries Trait260, because
    // its number is cut to 255, so the two files can give different counts.
    std::vector<std::string> first = {attributeName(1), attributeName(4), attributeName(7)};
    std::vector<std::string> second = {attributeName(kPrimary + 3), attributeName(kPrimary + 50),
                                       attributeName(kPrimary + 120), attributeName(kPrimary + 200),
                                       attributeName(kPrimary + 250)};
    std::vector<NameEntry*> result;
    const int rounds = 20;
    double start = benchSeconds();
    for (int r = 0; r < rounds; r++)
        db.search(first, second, result);
    found = result.size();
    return (benchSeconds() - start) / rounds;
}

std::string ruleFile()
{
    // <a> and <c> refer to no other rule, <b> only to those two and the numbered rules only to
    // these three, so no rule leads back to itself. The star element uses names that attributeName
    // gives out.
    std::string text =
        "<a> = ka | ri | mo [2] | (el | an) {1,2} | zu;\n"
        "<b> = ^<a> <a> {1,3} | (^th | dr) (<a> | <c>) [0.5];\n"
        "<c> = (wen | dal (or | ur) {0,1}) | * Kin1, Kin2 : Trait20, Trait30;\n";
    for (int r = 0; r < 20; r++) {
        text += "<rule" + std::to_string(r) + "> = ^<b> (<a> | <b> \"-\" ^<a>) {1,2} | ^(<c> <a>) [" +
                std::to_string(r % 3 + 1) + "] | <b> ' of ' ^<c>;\n";
    }
    return text;
}

}   // namespace

int main()
{
    wireProgram();
    messagesSuppressed = 1;
    // A fixed seed, so that runs draw alike and their times can be compared.
    seedRandom(42);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "rw-names-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);

    double load[2][2] = {};   // [small, large][text, binary]
    const int sizes[2] = {5000, 50000};
    std::vector<std::string> files;
    for (int s = 0; s < 2; s++) {
        std::string text = folder + "\\names" + std::to_string(sizes[s]) + ".names";
        std::string binary = folder + "\\names" + std::to_string(sizes[s]) + ".nam";
        if (!writeFile(text, textFile(sizes[s])) || !writeFile(binary, binaryFile(sizes[s]))) {
            printf("cannot write the names files in %s\n", folder.c_str());
            return 1;
        }
        // The order matters later: files[2] is the large text file and files[3] the large binary
        // one.
        files.push_back(text);
        files.push_back(binary);
        load[s][0] = loadSeconds(text, (size_t)sizes[s]);
        load[s][1] = loadSeconds(binary, (size_t)sizes[s]);
        printf("load %d names: text %.1f ms, binary %.1f ms\n", sizes[s], load[s][0] * 1000, load[s][1] * 1000);
    }
    for (int kind = 0; kind < 2; kind++) {
        size_t found = 0;
        double seconds = searchSeconds(files[2 + kind], found);
        printf("search 50000 %s names, both lists set: %.2f ms (%zu found)\n", kind ? "binary" : "text", seconds * 1000,
               found);
    }

    std::string rulePath = folder + "\\bench-rules.names";
    writeFile(rulePath, ruleFile());
    NameDatabase db;
    db.loadFile(files[2]);
    NameGenerator generator(db);
    if (!generator.loadRuleFile(rulePath)) {
        printf("the rule file did not load\n");
        return 1;
    }
    std::vector<std::string> names;
    double start = benchSeconds();
    for (int r = 0; r < 20; r++)
        generator.generateNames("rule" + std::to_string(r), 100, true, names);
    double generation = benchSeconds() - start;
    printf("generate 100 names from each of 20 rules: %.1f ms (%zu names)\n", generation * 1000, names.size());

    for (const std::string& file : files)
        DeleteFileA(file.c_str());
    DeleteFileA(rulePath.c_str());
    // The folder goes last, as RemoveDirectoryA takes only an empty one.
    RemoveDirectoryA(folder.c_str());

    // Ten times the names, so loading in linear time gives about 10. The slower format weighs
    // more, as the times are summed before dividing.
    double growth = (load[1][0] + load[1][1]) / (load[0][0] + load[0][1]);
    printf("names: %.1f x growth\n", growth);
    return 0;
}
