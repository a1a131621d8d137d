/*
 * Checks how file names are stored relative to a sheet, resolved again, and gathered through list
 * files and file dialogs. makeSheetRelativePath and resolveSheetPath are inverse steps around the
 * sheet's folder, and the choosers use the same rule for the names they return. No real dialog
 * opens: SheetFileChoice installs a hook that records the request and copies a prepared reply into
 * the caller's buffer. The current directory, the hook and the help context are shared by the
 * whole process, so the tests put them back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "model/sheetfilechooser.h"
#include "model/sheetpaths.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

using Paths = std::vector<std::string>;

struct SheetDeleter {
    // The record comes from calloc and owns nothing, so plain free is enough.
    void operator()(Sheet* sheet) const { free(sheet); }
};
using SheetPtr = std::unique_ptr<Sheet, SheetDeleter>;

// A sheet record with only a path: titled unless `untitled`.
SheetPtr sheetAt(const std::string& path, bool untitled = false)
{
    auto* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    // Cuts a path that is too long for the record's buffer and always closes it with a zero.
    snprintf(sheet->path, sizeof sheet->path, "%s", path.c_str());
    sheet->flags = untitled ? (DWORD)SHEET_UNTITLED : 0u;
    return SheetPtr(sheet);
}

// Wraps the output parameter, so that a result can be compared in one expression.
std::string relativeName(const Sheet* sheet, const std::string& path)
{
    std::string name;
    makeSheetRelativePath(sheet, path, name);
    return name;
}

std::string resolved(const Sheet* sheet, const std::string& name)
{
    std::string path;
    resolveSheetPath(sheet, name, path);
    return path;
}

std::string currentDirectory()
{
    char dir[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof dir, dir);
    return dir;
}

// The current directory as it was, again at the end (dialogs and list reading move it).
struct CurrentDirectoryGuard {
    // Read when the guard is made, so the guard has to exist before the directory is changed.
    std::string saved = currentDirectory();
    ~CurrentDirectoryGuard() { SetCurrentDirectoryA(saved.c_str()); }
};

}   // namespace

TEST(SheetPaths, NamesInTheSheetsFolderAreStoredRelative)
{
    // The folder is compared without regard to case or slash direction, but what remains keeps its
    // own spelling: "c:\s\A.chr" gives "A.chr" and "C:/S/sub/b.chr" gives "sub/b.chr". The match
    // has to end at a separator, which keeps "C:\Sx" out. The folder itself stays whole, as no
    // name would be left.
    struct Case {
        const char* sheet;
        const char* path;
        const char* stored;
    } cases[] = {
        {"C:\\S\\hero.chr", "C:\\S\\a.chr", "a.chr"},
        {"C:\\S\\hero.chr", "c:\\s\\A.chr", "A.chr"},
        {"C:\\S\\hero.chr", "C:\\S\\sub\\b.chr", "sub\\b.chr"},
        {"C:\\S\\hero.chr", "C:/S/sub/b.chr", "sub/b.chr"},
        {"C:\\S\\hero.chr", "C:\\Sx\\c.chr", "C:\\Sx\\c.chr"},   // a look-alike folder
        {"C:\\S\\hero.chr", "C:\\S", "C:\\S"},
        {"C:\\S\\hero.chr", "C:\\S\\", "C:\\S\\"},
        {"C:\\S\\hero.chr", "D:\\S\\d.chr", "D:\\S\\d.chr"},
        {"C:\\S\\hero.chr", "C:\\d.chr", "C:\\d.chr"},
        {"C:\\hero.chr", "C:\\a.chr", "a.chr"},
        {"\\\\server\\share\\hero.chr", "\\\\server\\share\\x\\a.chr", "x\\a.chr"},
    };
    for (const Case& c : cases) {
        SheetPtr sheet = sheetAt(c.sheet);
        EXPECT_EQ(relativeName(sheet.get(), c.path), c.stored) << c.sheet << " " << c.path;
    }
}

TEST(SheetPaths, AnUntitledSheetKeepsEveryPath)
{
    // This path does have a matching folder, so it is the flag alone that keeps the name whole.
    SheetPtr sheet = sheetAt("C:\\S\\Untitled", true);
    EXPECT_EQ(relativeName(sheet.get(), "C:\\S\\a.chr"), "C:\\S\\a.chr");
    // Not flagged as untitled, but an empty path gives no folder to be relative to.
    SheetPtr noPath = sheetAt("");
    EXPECT_EQ(relativeName(noPath.get(), "C:\\S\\a.chr"), "C:\\S\\a.chr");
}

TEST(SheetPaths, StoredNamesResolveAgainstTheSheetsFolder)
{
    // Relative names are put behind "C:\S\", while names with a drive or a network share pass
    // through unchanged.
    SheetPtr sheet = sheetAt("C:\\S\\hero.chr");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"a.chr", "C:\\S\\a.chr"},
        {"sub\\b.chr", "C:\\S\\sub\\b.chr"},
        {"D:\\d.chr", "D:\\d.chr"},
        {"\\\\server\\share\\x.chr", "\\\\server\\share\\x.chr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolved(sheet.get(), c.name), c.path) << c.name;

    // What is stored comes back as the file it was made from.
    for (const char* path : {"C:\\S\\a.chr", "C:\\S\\sub\\b.chr", "C:\\Sx\\c.chr", "D:\\d.chr"})
        EXPECT_EQ(resolved(sheet.get(), relativeName(sheet.get(), path)), path);
}

TEST(SheetPaths, AnUntitledSheetResolvesAgainstTheCurrentDirectory)
{
    // Declared before the guard and so destroyed after it: the current directory moves away first,
    // since Windows does not remove a directory that is in use as the current one.
    TempFolder folder;
    CurrentDirectoryGuard guard;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
    // The folder in this path must be ignored because the sheet is untitled.
    SheetPtr sheet = sheetAt("C:\\elsewhere\\Untitled 1", true);
    // Compared without case, as the system may spell the current directory differently from the
    // folder's path.
    EXPECT_EQ(lstrcmpiA(resolved(sheet.get(), "a.chr").c_str(), folder.file("a.chr").c_str()), 0)
        << resolved(sheet.get(), "a.chr");
    EXPECT_EQ(resolved(sheet.get(), "D:\\d.chr"), "D:\\d.chr");
}

TEST(SheetPaths, GetMapKeysReplacesTheArray)
{
    Paths keys = {"stale"};
    // A null map counts as empty, and the old contents of the array still have to go.
    EXPECT_EQ(getMapKeys(nullptr, keys), 0);
    EXPECT_TRUE(keys.empty());

    AssocFileMap files;
    files["b.chr"] = "b.chr";
    files["A.chr"] = "A.chr";
    files["a.CHR"] = "a.CHR";   // the same name to the set
    keys = {"stale"};
    // Three insertions leave two keys. The first spelling, "A.chr", stays as the key, and the
    // order ignores case too.
    EXPECT_EQ(getMapKeys(&files, keys), 2);
    EXPECT_EQ(keys, (Paths{"A.chr", "b.chr"}));
}

// Character list files and the multiple-selection file dialog, in a folder of sheets.
class SheetFileChoice : public testing::Test {
protected:
    void SetUp() override
    {
        savedHook = fileDialogHook;
        fileDialogHook = answer;
        // The hook is a static function without a context argument, so it finds the running test
        // through this pointer.
        current = this;
        folder.write("a.chr", "a");
        folder.write("b.chr", "b");
        folder.write("sub\\c.chr", "c");
    }
    void TearDown() override
    {
        fileDialogHook = savedHook;
        current = nullptr;
    }

    // The dialog's answer: the names after the folder (none: one path), or an error.
    void answerWith(const std::string& dir, const Paths& names)
    {
        // Builds the multiple-selection layout: folder, zero, each name with its zero, and one
        // more zero at the end. With the folder "C:\T" the zero is at 4 and the offset is 5, where
        // the first name starts.
        reply.assign(dir.begin(), dir.end());
        reply.push_back(0);
        offset = (int)dir.size() + 1;
        for (const std::string& name : names) {
            reply.insert(reply.end(), name.begin(), name.end());
            reply.push_back(0);
        }
        reply.push_back(0);
        error = 0;
        chosen = true;
    }
    void answerWithOne(const std::string& path)
    {
        reply.assign(path.begin(), path.end());
        reply.push_back(0);
        reply.push_back(0);
        // For a single path the offset points just after the last backslash. The character before
        // it is then a backslash, where answerWith leaves a zero.
        offset = (int)path.find_last_of('\\') + 1;
        error = 0;
        chosen = true;
    }

    // Takes the place of the file dialog. It first records what was asked, then either fails with
    // the prepared error or fills in the reply. All state goes through current, so it may run only
    // between SetUp and TearDown.
    static BOOL answer(OPENFILENAMEA* ofn, bool save, DWORD* extendedError)
    {
        SheetFileChoice* t = current;
        t->asked++;
        t->title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
        t->flags = ofn->Flags;
        t->initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "<none>";
        // Has to be read before the reply is copied, since the reply goes into the same buffer.
        t->proposed = ofn->lpstrFile;
        t->bufferSize = ofn->nMaxFile;
        // Read during the call, because the caller puts the old context back afterwards.
        t->helpContext = appState.currentHelpContext;
        // The first pair of the filter, its two texts joined by their zero.
        size_t description = strlen(ofn->lpstrFilter);
        // Assigned with an explicit length, as the zero between the two texts would otherwise end
        // the string: "Group" and "*.group" give 5 + 1 + 7 = 13 characters.
        t->filter.assign(ofn->lpstrFilter, description + 1 + strlen(ofn->lpstrFilter + description + 1));
        if (!t->chosen) {
            *extendedError = t->error;
            return FALSE;
        }
        // A reply larger than the buffer is refused rather than written past its end.
        if (t->reply.size() > ofn->nMaxFile)
            return FALSE;
        memcpy(ofn->lpstrFile, t->reply.data(), t->reply.size());
        ofn->nFileOffset = (WORD)t->offset;
        return TRUE;
    }

    static inline SheetFileChoice* current = nullptr;
    FileDialogHook savedHook = nullptr;
    TempFolder folder;
    CurrentDirectoryGuard cwd;   // restored before the folder is removed
    std::vector<char> reply;
    int offset = 0;
    DWORD error = 0;
    bool chosen = true;
    // What the dialog was asked.
    int asked = 0;
    std::string title, initialDir, proposed, filter;
    DWORD flags = 0, bufferSize = 0;
    int helpContext = 0;
};

TEST_F(SheetFileChoice, ListFileGivesItsExistingFilesAndReportsMissingOnce)
{
    // Each line tries one rule: a line starting with "?" is skipped, spaces around a name are
    // trimmed, blank lines are ignored, both line endings work, and the last line needs none. A
    // full path is taken as it is.
    folder.write("party.clist",
                 "?Character List v1\r\n"
                 "  a.chr  \r\n"
                 "\r\n"
                 "sub\\c.chr\n"
                 "missing.chr\n"
                 "sub\n"   // a folder is no sheet
                 "gone.chr\n" +
                     std::string(300, 'x') + ".chr\n" + folder.file("b.chr"));
    ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
    Paths paths = {"kept"};
    DialogSeam seam;
    // Four entries give no file, namely missing.chr, sub, gone.chr and the name of 300 letters,
    // yet only one message is expected.
    seam.expectMessage("One or more of the files referenced in " + folder.file("party.clist") + " cannot be found.")
        .press(IDOK);
    readCharacterListFiles(nullptr, folder.file("party.clist").c_str(), paths);
    // Found files are added behind what the array already held, in the order of the list.
    EXPECT_EQ(paths, (Paths{"kept", folder.file("a.chr"), folder.file("sub\\c.chr"), folder.file("b.chr")}));
    EXPECT_EQ(seam.messages().at(0).title, "Files Not Found");
}

TEST_F(SheetFileChoice, ListFileWithEveryFilePresentSaysNothing)
{
    // The header needs only its question mark; the text after it differs from the one in the test
    // above.
    folder.write("party.group", "?header\na.chr\n");
    ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
    Paths paths;
    DialogSeam seam;
    readCharacterListFiles(nullptr, folder.file("party.group").c_str(), paths);
    EXPECT_EQ(paths, (Paths{folder.file("a.chr")}));
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(SheetFileChoice, ListFileThatCannotBeOpenedAddsNothing)
{
    Paths paths;
    DialogSeam seam;
    // The file is never written, so opening it fails, and the user is told instead of getting an
    // empty result in silence.
    std::string absent = folder.file("absent.clist");
    seam.expectMessage("The character list file cannot be opened: " + absent + ".").press(IDOK);
    readCharacterListFiles(nullptr, absent.c_str(), paths);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(seam.messages().at(0).title, "Cannot Open File");
}

TEST_F(SheetFileChoice, SeveralFilesAreJoinedToTheirFolderAndListFilesRead)
{
    // The list names its sheets relative to its own folder, whatever is current.
    folder.write("party.clist", "sub\\c.chr\n");
    CurrentDirectoryGuard keep;
    // Moves away from the list's folder, so that "sub\c.chr" can be found only by way of the list
    // file's own path.
    SetCurrentDirectoryA("C:\\");
    answerWith(folder.path(), {"a.chr", "party.clist", "b.chr"});
    Paths paths;
    EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 1);
    // The sheets of a list file take its place in the selection: c.chr comes between a.chr and
    // b.chr.
    EXPECT_EQ(paths, (Paths{folder.file("a.chr"), folder.file("sub\\c.chr"), folder.file("b.chr")}));
    EXPECT_EQ(title, "Pick");
    EXPECT_EQ(bufferSize, 32000u);
    EXPECT_TRUE(flags & OFN_ALLOWMULTISELECT);
    EXPECT_TRUE(flags & OFN_SHOWHELP);
    EXPECT_TRUE(flags & OFN_HIDEREADONLY);
    // The length is given because the text contains a zero: 15 + 1 + 21 = 37.
    EXPECT_EQ(filter, std::string("Character Sheet\0*.chr;*.clist;*.group", 37));
}

TEST_F(SheetFileChoice, OneChosenFileIsTakenWholeAndAListFileRead)
{
    answerWithOne(folder.file("b.chr"));
    Paths paths;
    EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 1);
    EXPECT_EQ(paths, (Paths{folder.file("b.chr")}));

    folder.write("sub\\team.group", "c.chr\n");
    answerWithOne(folder.file("sub\\team.group"));
    paths.clear();
    // A filter ends with two zeros; the literal writes one and the compiler adds the other.
    EXPECT_EQ(chooseFiles(nullptr, paths, "Pick", "Group\0*.group\0"), 1);
    EXPECT_EQ(paths, (Paths{folder.file("sub\\c.chr")}));
    EXPECT_EQ(filter, std::string("Group\0*.group", 13));
}

// Three ways to fail: a cancel with error 0, which stays silent, a dialog error, which is reported
// with its number, and a reply that cannot be used. All of them return 0 and leave the array
// empty.
TEST_F(SheetFileChoice, FailedChoicesAreReportedAndGiveNothing)
{
    Paths paths;
    {
        chosen = false;
        error = 0;   // cancelled: nothing to say
        DialogSeam seam;
        EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 0);
        EXPECT_TRUE(seam.messages().empty());
    }
    {
        chosen = false;
        error = 12290;
        DialogSeam seam;
        seam.expectMessage("Can't get file names (error 12290)").press(IDOK);
        EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 0);
    }
    {
        answerWith(folder.path(), {"a.chr"});
        // Has to follow answerWith, which sets a correct offset. 300 is beyond MAX_PATH, which is
        // 260.
        offset = 300;
        DialogSeam seam;
        seam.expectMessage("Illegal file name.").press(IDOK);
        EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 0);
    }
    EXPECT_TRUE(paths.empty());
}

TEST_F(SheetFileChoice, AnOverLongPathIsReportedAndTheOthersKept)
{
    // With ".chr" the name has 254 characters. The folder and a backslash come on top, which takes
    // the whole path over MAX_PATH.
    std::string longName(250, 'n');
    answerWith(folder.path(), {"a.chr", longName + ".chr", "b.chr"});
    Paths paths;
    DialogSeam seam;
    seam.expectMessage("The file name is too long: " + folder.file(longName)).press(IDOK);
    // Still 1, because one bad name does not undo the choice: the files before and after it are
    // kept.
    EXPECT_EQ(chooseFiles(nullptr, paths, "Pick"), 1);
    EXPECT_EQ(paths, (Paths{folder.file("a.chr"), folder.file("b.chr")}));
}

TEST_F(SheetFileChoice, ChooseAssociatedFileStoresTheNameAsTheSheetDoes)
{
    SheetPtr sheet = sheetAt(folder.file("hero.chr"));
    // A recognisable value: the dialog has to see 203 and the caller has to find 17 again.
    appState.currentHelpContext = 17;
    answerWithOne(folder.file("sub\\c.chr"));
    std::string name = "a.chr";
    EXPECT_EQ(chooseAssociatedFile(nullptr, sheet.get(), 203, name), 1);
    // The chosen file lies below the sheet's folder, so it is stored relative to it.
    EXPECT_EQ(name, "sub\\c.chr");
    EXPECT_EQ(proposed, "a.chr");
    EXPECT_EQ(initialDir, folder.path());
    EXPECT_EQ(title, "Character Sheet File Name");
    EXPECT_EQ(helpContext, 203);
    EXPECT_EQ(appState.currentHelpContext, 17);
    EXPECT_TRUE(flags & OFN_PATHMUSTEXIST);
    EXPECT_FALSE(flags & OFN_ALLOWMULTISELECT);
    EXPECT_EQ(filter, std::string("Character Sheet\0*.chr", 21));

    SheetPtr untitled = sheetAt("Untitled", true);
    // Without a folder for the sheet the full path is stored, and the dialog gets no initial
    // directory.
    answerWithOne(folder.file("b.chr"));
    EXPECT_EQ(chooseAssociatedFile(nullptr, untitled.get(), 203, name), 1);
    EXPECT_EQ(name, folder.file("b.chr"));
    EXPECT_EQ(initialDir, "<none>");
    // Global state, set back for the tests that follow.
    appState.currentHelpContext = 0;
}

TEST_F(SheetFileChoice, ChooseAssociatedFileKeepsTheNameWhenNothingIsChosen)
{
    SheetPtr sheet = sheetAt(folder.file("hero.chr"));
    std::string name = "a.chr";
    chosen = false;
    error = 0;
    // A cancel returns 0 without a message, so no seam is in place yet.
    EXPECT_EQ(chooseAssociatedFile(nullptr, sheet.get(), 203, name), 0);
    error = 12290;
    DialogSeam seam;
    seam.expectMessage("Can't get file name (error 12290)").press(IDOK);
    EXPECT_EQ(chooseAssociatedFile(nullptr, sheet.get(), 203, name), 0);
    // Checked after both failures: neither the cancel nor the error may touch the name.
    EXPECT_EQ(name, "a.chr");
}

TEST_F(SheetFileChoice, AddAssociatedFilesGivesStoredNames)
{
    // The sheet lies in S, one level below the dialog's folder. Only d.chr is under S and becomes
    // relative; Sx merely begins with the same letter, and a.chr is a level above, so both keep
    // their full paths.
    folder.write("S\\hero.chr", "h");
    folder.write("S\\sub\\d.chr", "d");
    folder.write("Sx\\e.chr", "e");
    SheetPtr sheet = sheetAt(folder.file("S\\hero.chr"));
    answerWith(folder.path(), {"S\\sub\\d.chr", "Sx\\e.chr", "a.chr"});
    Paths names = {"kept"};
    EXPECT_EQ(addAssociatedFiles(nullptr, sheet.get(), 203, names), 1);
    // The new names go behind "kept", in the order they were chosen.
    EXPECT_EQ(names, (Paths{"kept", "sub\\d.chr", folder.file("Sx\\e.chr"), folder.file("a.chr")}));
    EXPECT_EQ(title, "Add Associated Files");
    EXPECT_EQ(helpContext, 203);
}
