#include "services/profilefile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/filetestutil.h"

namespace {

// The file read from the text; fails the test when it does not read.
void readText(ProfileFile& file, const TempFolder& folder, const std::string& text)
{
    folder.write("read.ini", text);
    ASSERT_TRUE(file.read(folder.file("read.ini").c_str()));
}

std::string answer(const ProfileFile& file, const char* section, const char* key)
{
    const std::string* value = file.find(section, key);
    return value ? *value : "<none>";
}

}   // namespace

// Lookups ignore case (also of the code page's letters beyond ASCII), take the first section and the
// first key of a name, and answer a section asked for again in another case or after
// another section was asked for.
TEST(ProfileFile, FindsTheFirstSectionAndKeyOfANameInAnyCase)
{
    TempFolder folder;
    ProfileFile file;
    readText(file, folder,
             "lost=before any section\r\n"
             "[Gear]\r\nWeight = 12 \r\nweight=second\r\nNote=\"  quoted  \"\r\nBare\r\n"
             "[\xC4rmel]\nGr\xF6\xDF"
             "e=gro\xDF\n"
             "[gear]\nWeight=repeated section\nExtra=x\n"
             "[Other]\rWeight=other\r");
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Gear", "Weight", "12"},
        {"GEAR", "weight", "12"},
        {"Other", "WEIGHT", "other"},
        {"gear", "Note", "  quoted  "},
        {"Gear", "Bare", ""},
        {"Gear", "Extra", "<none>"},
        {"\xC4RMEL",
         "GR\xD6\xDF"
         "E",
         "gro\xDF"},
        {"\xE4rmel", "Gr\xF6sse", "<none>"},
        {"Gear", "lost", "<none>"},
        {"Missing", "Weight", "<none>"},
        {"Other", "Weight", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(answer(file, c.section, c.key), c.expected);
    }
    EXPECT_EQ(file.sectionNames(), (std::vector<std::string>{"Gear", "\xC4rmel", "gear", "Other"}));
    EXPECT_EQ(file.keyNames("GEAR"), (std::vector<std::string>{"Weight", "Note", "Bare"}));
    EXPECT_EQ(file.value("Gear", "Note", 4), "  qu");
}

// A section of many keys answers each of them, its repeated keys as their first, beside
// sections of few keys; reading again forgets the first file.
TEST(ProfileFile, ASectionOfManyKeysAnswersEachAsAFewDo)
{
    TempFolder folder;
    std::string text = "[Few]\nk1=few\n[Many]\n";
    for (int i = 0; i < 300; i++)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 0; i < 300; i += 7)
        text += "KEY" + std::to_string(i) + "=again\n";
    text += "[Last]\nk1=last\n";
    ProfileFile file;
    readText(file, folder, text);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(answer(file, "Many", ("key" + std::to_string(i)).c_str()), std::to_string(i)) << i;
    EXPECT_EQ(answer(file, "Many", "Key300"), "<none>");
    EXPECT_EQ(answer(file, "Many", "k1"), "<none>");
    EXPECT_EQ(answer(file, "Few", "k1"), "few");
    EXPECT_EQ(answer(file, "Last", "k1"), "last");
    EXPECT_EQ(file.keyNames("Many").size(), 300u);

    readText(file, folder, "[Last]\nk2=new\n");
    EXPECT_EQ(answer(file, "Last", "k1"), "<none>");
    EXPECT_EQ(answer(file, "Last", "k2"), "new");
    EXPECT_EQ(answer(file, "Many", "Key1"), "<none>");
    EXPECT_FALSE(file.read(folder.file("missing.ini").c_str()));
    EXPECT_TRUE(file.sectionNames().empty());
    EXPECT_EQ(answer(file, "Last", "k2"), "<none>");
}
