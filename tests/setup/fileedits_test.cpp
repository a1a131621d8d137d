// Text-file edits of [Append:file] sections and the deletion of obsolete files.
#include <gtest/gtest.h>

#include "setup/fileedits.h"
#include "setup/setupstate.h"
#include "setupsandbox.h"
#include "support/platformbox.h"

namespace {

// Lines are compared without regard to case or outer blanks: DEVICE=X is already there as "
// device=x", and the second new=1 matches the "  NEW=1" just added. An added line keeps its own
// indentation, and lines that stay keep theirs, such as the tab and trailing blanks around
// FILES=30.
TEST(AppendToFiles, AddsMissingLinesRemovesBangLinesAndKeepsTheRestAsWritten)
{
    SetupSandbox box;
    box.write("app\\config.sys", "  device=x\r\n\tFILES=30  \r\nbuffers=20\r\n");
    // The only edit for this file is the removal of a line it does not have, so it must stay
    // empty.
    box.write("app\\empty.ini", "");
    ASSERT_TRUE(
        box.loadInf("[Append:config.sys]\r\n"
                    "DEVICE=X\r\n"
                    "  NEW=1\r\n"
                    "!buffers=20\r\n"
                    "new=1\r\n"   // the line added just before counts
                    "[append: empty.ini ]\r\n"
                    "!device=x\r\n"
                    "[Append:created.txt]\r\n"
                    "first\r\n"
                    "[Append:]\r\n"
                    "ignored\r\n"));
    // The file names in the section headers are relative to this directory.
    setupState.installDirectory = box.path("app");
    PlatformBoxAnswer boxes;
    EXPECT_TRUE(appendToFiles(nullptr));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.describe();
    EXPECT_EQ(box.read("app\\config.sys"), "  device=x\r\n\tFILES=30  \r\n  NEW=1\r\n");
    EXPECT_EQ(box.read("app\\empty.ini"), "");
    EXPECT_EQ(box.read("app\\created.txt"), "first\r\n");
    EXPECT_FALSE(box.exists("app\\config.sys.new"));
}

TEST(AppendToFiles, ADirectoryInTheWayIsReportedAndTheRunStops)
{
    SetupSandbox box;
    box.write("app\\before.txt", "kept\r\n");
    // Writing a file inside it makes "blocked" a directory, so it cannot be opened as a text file.
    box.write("app\\blocked\\inside.txt", "x");
    // The sections are worked through in order: before.txt is edited and stays edited, blocked
    // fails, and after.txt is never reached.
    ASSERT_TRUE(box.loadInf("[Append:before.txt]\r\nadded\r\n[Append:blocked]\r\nline\r\n[Append:after.txt]\r\nx\r\n"));
    setupState.installDirectory = box.path("app");
    PlatformBoxAnswer boxes;
    EXPECT_FALSE(appendToFiles(nullptr));
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Error");
    EXPECT_EQ(boxes.seen()[0].text, "Unable to append to file: " + box.path("app\\blocked"));
    EXPECT_EQ(box.read("app\\before.txt"), "kept\r\nadded\r\n");
    EXPECT_FALSE(box.exists("app\\after.txt"));
}

TEST(AppendToFiles, AReadOnlyFileStaysWhole)
{
    SetupSandbox box;
    box.write("app\\locked.ini", "  a=1\r\n");
    SetFileAttributesA(box.path("app\\locked.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(box.loadInf("[Append:locked.ini]\r\nb=2\r\n"));
    setupState.installDirectory = box.path("app");
    PlatformBoxAnswer boxes;
    EXPECT_FALSE(appendToFiles(nullptr));
    EXPECT_EQ(boxes.seen().size(), 1u);
    // The content must be the old text to the byte, without b=2 and with its indentation.
    EXPECT_EQ(box.read("app\\locked.ini"), "  a=1\r\n");
    // Windows refuses to delete a read-only file, so the attribute is cleared to let the sandbox
    // be removed.
    SetFileAttributesA(box.path("app\\locked.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(DeleteOldFiles, EmptyItemsAndTheDirectoryItselfAreNeverDeleted)
{
    SetupSandbox box;
    for (const char* name : {"app\\a.txt", "app\\b.txt", "app\\keep.txt", "app\\uninst.inf", "outside.txt"})
        box.write(name, "x");
    std::string app = box.path("app");
    // The items are a.txt, an empty one, " b.txt " with blanks, ".", "..", another empty one, "\",
    // the directory itself, a path that climbs out of it, one that leads back to it through "..",
    // and a final empty one. Only a.txt and b.txt may be deleted.
    std::string list = "a.txt,, b.txt ,.,..,,\\" + std::string(",") + app + "," + app + "\\..\\outside.txt," + app +
                       "\\sub\\..,";
    EXPECT_TRUE(anyFileToDelete(nullptr, app, list));
    deleteOldFiles(nullptr, app, list);
    EXPECT_FALSE(box.exists("app\\a.txt"));
    EXPECT_FALSE(box.exists("app\\b.txt"));
    EXPECT_TRUE(box.exists("app\\keep.txt"));
    EXPECT_TRUE(box.exists("app\\uninst.inf"));
    EXPECT_TRUE(box.exists("outside.txt"));
    // The same list now finds nothing, so the items that are refused do not count as files to
    // delete either.
    EXPECT_FALSE(anyFileToDelete(nullptr, app, list));
    EXPECT_FALSE(anyFileToDelete(nullptr, app, ",,.,.."));
}

TEST(DeleteOldFiles, ADirectoryLosesItsFilesAndGoesWhenEmpty)
{
    SetupSandbox box;
    box.write("app\\old\\one.txt", "1");
    box.write("app\\old\\two.txt", "2");
    box.write("app\\older\\three.txt", "3");
    box.write("app\\older\\nested\\four.txt", "4");
    std::string app = box.path("app");
    // One directory is given relative to the application directory and one by its full path. Only
    // files directly inside are deleted, so nested keeps four.txt, and older stays because it is
    // not empty.
    deleteOldFiles(nullptr, app, "old," + app + "\\older");
    EXPECT_FALSE(box.exists("app\\old"));
    EXPECT_FALSE(box.exists("app\\older\\three.txt"));
    EXPECT_TRUE(box.exists("app\\older\\nested\\four.txt"));
    EXPECT_TRUE(box.exists("app\\older"));
}

}   // namespace
