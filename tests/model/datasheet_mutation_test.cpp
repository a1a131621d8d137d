// Damaged data sheets: prefixes, flipped bytes and deleted `end`s of a good text and a
// good binary data sheet never crash or hang, and a data sheet that fails leaves its game
// system exactly as it found it.
#include <gtest/gtest.h>

#include <string>

#include "datasheetenv.h"
#include "model/charsheetfile.h"
#include "model/keywords.h"
#include "services/messages.h"
#include "services/random.h"
#include "support/datasheetwriter.h"

namespace {

const char* const baseSheet =
    "\"Data Sheet file v. 1\" gamesystem Reach level 2\n"
    "cat Gear sublist Kit memlist item \"Flint\" cat \"Fire\" end end\n"
    "strings Coin bead end dynopt opt Glass value \"Clear\" \"3\" end end\n"
    "options list Finishes text \"Tarred\" \"wet\" end end\nend\n";

const char* const goodSheet =
    "\"Data Sheet file v. 1\"\ngamesystem Reach\ntitle \"Mutant\"\nversion 273\nlevel 2\n"
    "pageinfo lm 10 facename Arial tabs 1 100 0 end\n"
    "define var Depth \"4\" func \"twice(x)\" \"x * 2\" array \"Tides[2]\" \"1, 2\" end\n"
    "strings Coin bead Ware shell end\n"
    "dynopt opt Glass value \"Clouded\" \"1\" end opt Knot value \"Bowline\" \"\" end end\n"
    "cat Gear sort 0\n"
    "  item \"Rope\" cat \"Tool\" cost 1 level \"1\" opt text \"Knot\" \"?*Knot;Bowline\" end\n"
    "  sublist Kit memlist item \"Tinder\" cat \"Fire;Tool\" cost 2 end\n"
    "  sublist Bundle addwholelist memlist item \"Net\" cat \"Tool\" cost 2 end\n"
    "  idata Rope entry length \"30\" prereq \"Grip > 1\" end end\n"
    "end\n"
    "cat Extra item \"Oar\" cat \"Boat\" cost 3 end\n"
    "options list Finishes text \"Etched\" \"marked\" end list Fresh mult \"Heirloom\" \"2\" end end\n"
    "end\n";

// Loads the base sheet, then the mutant; a failing mutant must leave the base's state.
void checkMutant(DataSheetEnv& env, const std::string& mutant, const std::string& before)
{
    int id = 0;
    if (env.loadText(mutant, "mutant.cds", false, &id))
        return;
    GameSystem* reach = nullptr;
    for (GameSystem* g = gameSystems; g; g = g->next)
        if (lstrcmpiA(g->name, "Reach") == 0)
            reach = g;
    ASSERT_EQ(describeGameSystem(reach, false), before) << mutant;
    for (GameSystem* g = gameSystems; g; g = g->next) {
        if (g != reach) {
            ASSERT_EQ(describeGameSystem(g), "") << mutant;
        }
    }
}

// The binary form of the good sheet, read from its text and written by the program's
// writer (which has no strings, dynopt or idata blocks).
std::string binaryOf(const std::string& text)
{
    DataSheetEnv env;
    MemoryContext c(text);
    int id = 0, level = 0;
    EXPECT_EQ(readDataSheet(c.get(), &gameSystems, &id, 0, &level), 1);
    c.get()->level = level;
    MemoryContext out({}, true);
    EXPECT_EQ(writeThroughProgramWriter(c.get(), gameSystems, out.get()), 0);
    freeDefineValueList(c.get()->defines);
    c.get()->defines = nullptr;
    freeSheetContents(c.get());
    return out.file.data();
}

void runMutations(const std::string& good, bool binary)
{
    DataSheetEnv env;
    messagesSuppressed++;
    ASSERT_EQ(env.loadText(baseSheet, "base.cds"), 1);
    std::string before = describeGameSystem(gameSystems, false);
    ASSERT_EQ(env.loadText(good, "good.cds"), 1);   // the unharmed sheet loads
    freeGameSystems();
    ASSERT_EQ(env.loadText(baseSheet, "base.cds"), 1);
    ASSERT_EQ(describeGameSystem(gameSystems, false), before);

    auto fresh = [&]() {
        freeGameSystems();
        env.loadText(baseSheet, "base.cds");
    };
    // Every prefix (in steps, and every byte of the start).
    for (size_t n = 0; n < good.size(); n += (n < 48 ? 1 : 9)) {
        SCOPED_TRACE("prefix " + std::to_string(n));
        checkMutant(env, good.substr(0, n), before);
        fresh();
    }
    // Flipped bytes.
    seedRandom(binary ? 11 : 7);
    for (int i = 0; i < 150; i++) {
        std::string m = good;
        size_t at = (size_t)randomBelow((int)m.size());
        m[at] = (char)(m[at] ^ (1 << randomBelow(8)));
        SCOPED_TRACE("flip at " + std::to_string(at));
        checkMutant(env, m, before);
        fresh();
    }
    // Each `end` deleted in turn (text form).
    if (!binary)
        for (size_t at = good.find("end"); at != std::string::npos; at = good.find("end", at + 1)) {
            std::string m = good;
            m.erase(at, 3);
            SCOPED_TRACE("end deleted at " + std::to_string(at));
            checkMutant(env, m, before);
            fresh();
        }
    messagesSuppressed--;
}

}   // namespace

TEST(DataSheetMutations, DamagedTextSheetsFailCleanly) { runMutations(goodSheet, false); }

TEST(DataSheetMutations, DamagedBinarySheetsFailCleanly) { runMutations(binaryOf(goodSheet), true); }
