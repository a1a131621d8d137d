/*
 * Checks that telling a file's kind through an open handle agrees with telling it through the
 * path, in kind, in game system name and in the list of data files, and that the handle's position
 * survives. Sample files are written to the environment's folder and told both ways, then fixed
 * expectations pin some results down. The lists come back through the last argument and belong to
 * the caller, who frees them with freeDataFileList.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "datasheetenv.h"
#include "model/datafileentry.h"
#include "model/filekinds.h"
#include "support/dialogseam.h"

namespace {

// Two lists have different nodes, so they are compared by content and order through this text:
// base.cds then more.cds gives "base.cds;more.cds;", and a null list gives "".
std::string listedNames(const DataFileEntry* e)
{
    std::string names;
    for (; e; e = e->next)
        names += std::string(e->fileName) + ";";
    return names;
}

}   // namespace

// A file already open is told as its path is, and its file pointer stays where it was.
TEST(FileKinds, OpenFileIsToldAsItsPathAndKeepsItsPosition)
{
    DataSheetEnv env;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"top.cds",
         "\"Data Sheet file v. 1\"\ngamesystem Reach\nlevel 2\ndatafile base.cds more.cds end\ncat Gear end\nend\n"},
        {"plain.cds", "\"Data Sheet file v. 1\"\ngamesystem Other\ncat Gear end\nend\n"},
        {"macro.mds", "\"Macro Data Sheet file v. 1\"\ngamesystem Reach\ndatafile one.cds end\nend\n"},
        {"people.clist", "?filelist\r\na.chr\r\n"},
        {"notes.txt", "just words"},
        {"other.xyz", "just words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.folder().write(c.name, c.bytes);
        std::string path = env.folder().file(c.name);
        char byPath[24] = "", byHandle[24] = "";
        DataFileEntry* listedByPath = nullptr;
        DataFileEntry* listedByHandle = nullptr;
        FileKind expected = identifyFile(path.c_str(), byPath, sizeof byPath, nullptr, &listedByPath);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Offset 3 is neither the start nor the end of a sample, so a position left at 0 or at the
        // end of what was read would show.
        SetFilePointer(file, 3, nullptr, FILE_BEGIN);
        EXPECT_EQ(identifyOpenFile(file, path.c_str(), byHandle, sizeof byHandle, nullptr, &listedByHandle), expected);
        EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 3u);
        CloseHandle(file);
        EXPECT_STREQ(byHandle, byPath);
        EXPECT_EQ(listedNames(listedByHandle), listedNames(listedByPath));
        freeDataFileList(listedByPath);
        freeDataFileList(listedByHandle);
    }
    // The expected kinds themselves, so that both ways cannot be wrong alike.
    char name[24] = "";
    DataFileEntry* listed = nullptr;
    std::string top = env.folder().file("top.cds");
    HANDLE file = CreateFileA(top.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(identifyOpenFile(file, top.c_str(), name, sizeof name, nullptr, &listed), KIND_DATASHEET);
    CloseHandle(file);
    EXPECT_STREQ(name, "Reach");
    EXPECT_EQ(listedNames(listed), "base.cds;more.cds;");
    freeDataFileList(listed);
    EXPECT_EQ(identifyFile(env.folder().file("people.clist").c_str(), nullptr, 0, nullptr, nullptr),
              KIND_CHARACTER_LIST);
    // The path still names a readable file here; the handle alone decides that the file cannot be
    // opened.
    EXPECT_EQ(identifyOpenFile(INVALID_HANDLE_VALUE, top.c_str(), nullptr, 0, nullptr, nullptr), KIND_UNOPENABLE);
}
