// Group files: the header lines, members relative to the group's directory, and the
// window's size kept across screens of other resolutions.
#include <gtest/gtest.h>

#include <string>

#include "model/groupfile.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

TEST(GroupPaths, MembersAreResolvedAgainstAndWrittenRelativeToTheGroupsDirectory)
{
    // Relative members are joined to the group's directory, then "." and ".." are resolved and
    // slashes become backslashes: "a/./b/../c.chr" gives "D:\Groups\a\c.chr". A leading slash or a
    // drive marks a member as absolute already, so the directory is not put in front. Climbing
    // past the drive is no error: three ".." from "D:\Groups" use up the folder and the drive,
    // leaving "\z.chr".
    struct Case {
        const char* member;
        const char* absolute;
    } absolute[] = {
        {"Heroes\\ann.chr", "D:\\Groups\\Heroes\\ann.chr"},
        {"..\\Other\\bob.chr", "D:\\Other\\bob.chr"},
        {"./ann.chr", "D:\\Groups\\ann.chr"},
        {"a/./b/../c.chr", "D:\\Groups\\a\\c.chr"},
        {"/x/y.chr", "\\x\\y.chr"},
        {"E:/x.chr", "E:\\x.chr"},
        {"..\\..\\..\\z.chr", "\\z.chr"},
    };
    for (const Case& c : absolute) {
        SCOPED_TRACE(c.member);
        std::string result;
        makeAbsolutePath("D:\\Groups", c.member, result);
        EXPECT_EQ(result, c.absolute);
    }
    // Only a path below the directory is shortened, compared without regard to case. The match
    // must end at a separator, so "D:\GroupsExtra" is not taken for "D:\Groups", and the
    // directory's own path stays whole. A file elsewhere keeps its full path instead of getting a
    // "..".
    struct Written {
        const char* full;
        const char* relative;
    } relative[] = {
        {"D:\\Groups\\Heroes\\ann.chr", "Heroes\\ann.chr"},
        {"D:\\Other\\bob.chr", "D:\\Other\\bob.chr"},
        {"d:\\groups\\x.chr", "x.chr"},
        {"D:\\GroupsExtra\\y.chr", "D:\\GroupsExtra\\y.chr"},
        {"D:\\Groups", "D:\\Groups"},
    };
    for (const Written& c : relative) {
        SCOPED_TRACE(c.full);
        std::string result;
        makeRelativePath("D:\\Groups", c.full, result);
        EXPECT_EQ(result, c.relative);
    }
}

TEST(GroupFiles, WrittenWithEveryHeaderLineInOrderAndReadBack)
{
    TempFolder folder;
    GroupFile group;
    group.printTemplate = "crew.prt";
    // This member lies below the folder that receives the group file, so it is written relative;
    // the next one lies outside and is written in full.
    group.members.insert(folder.file("Heroes\\ann.chr"));
    group.members.insert("D:\\Other\\bob.chr");
    std::string path = folder.file("party.group");
    ASSERT_TRUE(writeGroupFile(path.c_str(), group, 96, 96, 400, 300, 12, 34));
    // Empty game system and template still get their lines, with a blank after the keyword, while
    // an empty filter gets no line at all.
    EXPECT_EQ(folder.read("party.group"),
              "?filelist 1\r\n?gamesystem \r\n?template \r\n?pixinch 96 96\r\n"
              "?printtemplate crew.prt\r\n?size 400 300\r\n?location 12 34\r\n"
              "Heroes\\ann.chr\r\nD:\\Other\\bob.chr\r\n");

    // Filled beforehand to show that reading replaces the old texts and members and does not add
    // to them.
    GroupFile read;
    read.gameSystem = "left over";
    read.members.insert("old.chr");
    GroupGeometry geometry;
    ASSERT_TRUE(readGroupFile(path.c_str(), "party.group", 120, 120, read, geometry));
    EXPECT_EQ(read.gameSystem, "");
    EXPECT_EQ(read.templateName, "");
    EXPECT_EQ(read.filter, "");
    EXPECT_EQ(read.printTemplate, "crew.prt");
    EXPECT_EQ(read.members.paths(), group.members.paths());
    // Written at 96 pixels per inch and read at 120, the window keeps its size.
    EXPECT_TRUE(geometry.haveSize);
    // The factor is 120/96 = 1.25, so 400 becomes 500 and 300 becomes 375. The location scales
    // too: 12 gives 15, and 34 gives 42.5, which is rounded up to 43.
    EXPECT_EQ(geometry.width, 500);
    EXPECT_EQ(geometry.height, 375);
    EXPECT_EQ(geometry.x, 15);
    EXPECT_EQ(geometry.y, 43);

    group.filter = "sheet.flt";
    group.gameSystem = "Glasswater";
    // Writes over the existing file. The filter line, present now that there is a filter, belongs
    // between the resolution and the print template.
    ASSERT_TRUE(writeGroupFile(path.c_str(), group, 96, 96, 1, 2, 3, 4));
    EXPECT_NE(folder.read("party.group")
                  .find("?gamesystem Glasswater\r\n?template \r\n?pixinch 96 96\r\n"
                        "?filter sheet.flt\r\n?printtemplate crew.prt\r\n"),
              std::string::npos);
}

TEST(GroupFiles, TheReaderTakesWhatItKnowsAndPassesOverTheRest)
{
    TempFolder folder;
    // "?pixinch" after the size scales nothing; a keyword in another case, a size without
    // numbers and a member given twice (in another case) change nothing.
    folder.write("g.group",
                 "?filelist 1\n?size 400 300\n?pixinch 72 72\n?Size 9 9\n?location x y\n"
                 "?gamesystem   Glass water  \n?unknown thing\n?template\n"
                 "ann.chr\n\n  ANN.CHR  \nsub/bob.chr\r\n" +
                     std::string(2000, 'x') + ".chr\n");
    GroupFile group;
    GroupGeometry geometry;
    // Had the late resolution line counted, the width would be 400 * 120 / 72, about 667, and not
    // 400.
    ASSERT_TRUE(readGroupFile(folder.file("g.group").c_str(), "g.group", 120, 120, group, geometry));
    EXPECT_EQ(geometry.width, 400);
    EXPECT_EQ(geometry.height, 300);
    EXPECT_FALSE(geometry.haveLocation);
    // Blanks around a value are dropped, those inside it are kept.
    EXPECT_EQ(group.gameSystem, "Glass water");
    EXPECT_EQ(group.templateName, "");
    // The three are ann.chr, sub/bob.chr and the long name; the blank line makes no member.
    ASSERT_EQ(group.members.size(), 3u);
    EXPECT_EQ(group.members.at(0), folder.file("ann.chr"));
    EXPECT_EQ(group.members.at(1), folder.file("sub\\bob.chr"));
    // One separator, then 2000 letters and the four characters of ".chr".
    EXPECT_EQ(group.members.at(2).size(), folder.path().size() + 1 + 2004);   // read whole
    // The search ignores case and answers the index of the member, or -1 when there is none.
    EXPECT_EQ(group.members.find(folder.file("SUB\\BOB.chr")), 1);
    EXPECT_EQ(group.members.find("nobody.chr"), -1);
}

TEST(GroupFiles, FailuresAreReportedAndLeaveTheTargetAlone)
{
    TempFolder folder;
    GroupFile group;
    GroupGeometry geometry;
    {
        // Each block has a seam of its own, so the messages seen in one are not counted in the
        // next.
        DialogSeam seam;
        // The message shows the name passed as second argument, not the path that was tried.
        seam.expectMessage("The file Lost Party cannot be read.").press(IDOK);
        EXPECT_FALSE(readGroupFile(folder.file("none.group").c_str(), "Lost Party", 96, 96, group, geometry));
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Read Error");
    }
    {
        // A directory that does not exist has no room for the temporary file.
        DialogSeam seam;
        seam.expectMessage("Unable to open temporary file for writing").press(IDOK);
        EXPECT_FALSE(writeGroupFile(folder.file("gone\\party.group").c_str(), group, 96, 96, 1, 1, 0, 0));
        EXPECT_EQ(seam.messages()[0].title, "Write Error");
    }
    {
        // An empty member is an internal error: nothing is written, no temporary file kept.
        folder.write("party.group", "old");
        group.members.insert("");
        DialogSeam seam;
        seam.expectMessage("filelist").press(IDOK);
        EXPECT_FALSE(writeGroupFile(folder.file("party.group").c_str(), group, 96, 96, 1, 1, 0, 0));
        // The old content survives because a failed write never gets as far as replacing the
        // target.
        EXPECT_EQ(folder.read("party.group"), "old");
        WIN32_FIND_DATAA found;
        // The target's name does not match this pattern, so a hit would be a file that the failed
        // write left behind.
        HANDLE search = FindFirstFileA(folder.file("fl*").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
}
