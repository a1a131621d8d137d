/*
 * Drives CharacterList against a real Windows list box and checks the order, duplicate handling,
 * common game system and messages that result, along with openSheetFile and enableChildWindows.
 * Tests that need files or windows build a ListWorld, write small sheets made by sheetText into
 * its sandbox folder, and pass their full paths to the list. A DialogSeam must be given its
 * expected messages before the call that raises them. For SelectFiles, a hook stands in for the
 * system's open dialog and answers from three shared variables, which a test sets before each
 * call.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "charsheettesting.h"
#include "model/charlist.h"
#include "model/opensheets.h"
#include "model/searchpath.h"
#include "services/fileservices.h"
#include "support/dialogseam.h"

namespace {

// A character sheet with one dialog (or none) and associated files.
std::string sheetText(const char* gameSystem, std::vector<std::string> associated = {}, bool dialog = true)
{
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem " + std::string(gameSystem) + "\n";
    // With {"b.chr", "a.chr"} this adds the line: assocfiles "b.chr" "a.chr" end. An empty vector
    // leaves the block out altogether.
    if (!associated.empty()) {
        text += "assocfiles";
        for (const std::string& name : associated)
            text += " \"" + name + "\"";
        text += " end\n";
    }
    // Passing false gives a sheet that openSheetFile refuses with "There are no dialogs", which
    // the failure tests rely on.
    if (dialog)
        text += "dialog Main 100 80\nend\n";
    return text + "end\n";
}

// A list box under a parent window, and the process's current directory kept.
struct ListWorld {
    CharsheetSandbox sandbox;
    HWND parent;
    HWND box;
    char savedDirectory[MAX_PATH];
    explicit ListWorld(DWORD style = 0)
    {
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
        // The box is a child of parent, so destroying parent in the destructor destroys it too.
        box = CreateWindowA("LISTBOX", "", WS_CHILD | LBS_NOTIFY | style, 0, 0, 100, 100, parent, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    }
    ~ListWorld()
    {
        // Members are destroyed after this body runs, so the process has already left the sandbox
        // folder when sandbox itself goes.
        SetCurrentDirectoryA(savedDirectory);
        DestroyWindow(parent);
    }
    std::string file(const char* name) { return sandbox.folder().file(name); }
    void write(const char* name, const std::string& text) { sandbox.folder().write(name, text); }
    // Gives the file names without folders, in list order. A count of -1, as before a list box is
    // attached, skips the loop and gives an empty vector.
    std::vector<std::string> names(const CharacterList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(findFileName(list.pathAt(i)));
        return out;
    }
};

using Names = std::vector<std::string>;

}   // namespace

TEST(CharacterListTest, AddsOnceAndInsertsAfterTheSelection)
{
    ListWorld w;
    w.write("a.chr", sheetText("Alpha"));
    w.write("b.chr", sheetText("Alpha"));
    w.write("c.chr", sheetText("Alpha"));
    CharacterList list;
    EXPECT_EQ(list.addFile(w.file("a.chr").c_str(), 0), -1);   // no list box yet
    EXPECT_EQ(list.count(), -1);
    list.attachListBox(w.box);
    EXPECT_EQ(list.addFile(w.file("a.chr").c_str(), 0), 0);
    EXPECT_EQ(list.addFile(w.file("b.chr").c_str(), 0), 1);   // after the selected a.chr
    EXPECT_EQ(list.currentIndex(), 1);
    // The selection is changed in the list box itself, not through the list, so the next addFile
    // must read it from there: a.chr at 0 puts c.chr at 1 and pushes b.chr to 2.
    SendMessageA(w.box, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(list.addFile(w.file("c.chr").c_str(), 0), 1);   // after a.chr again
    EXPECT_EQ(w.names(list), (Names{"a.chr", "c.chr", "b.chr"}));
    std::string upper = w.file("A.CHR");
    EXPECT_EQ(list.addFile(upper.c_str(), 0), -2);   // paths ignore case
    EXPECT_EQ(list.commonGameSystem(), "Alpha");

    // c.chr is still the selection, because the refused duplicate A.CHR did not move it. Removing
    // it leaves nothing selected, hence the -1 below.
    list.removeCurrent();   // c.chr
    EXPECT_EQ(w.names(list), (Names{"a.chr", "b.chr"}));
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.addFile(w.file("c.chr").c_str(), 0), 0);   // forgotten, so welcome again; no selection: on top
    EXPECT_EQ(list.pathAt(7), nullptr);
    // Clearing brings count() back to -1, the value it had before a list box was attached, and not
    // to 0. It also empties the box on screen.
    list.clear();
    EXPECT_EQ(list.count(), -1);
    EXPECT_EQ(SendMessageA(w.box, LB_GETCOUNT, 0, 0), 0);
}

TEST(CharacterListTest, CommonGameSystemStaysEmptyOnceMixed)
{
    ListWorld w;
    w.write("a.chr", sheetText("Alpha"));
    w.write("b.chr", sheetText("Beta"));
    w.write("c.chr", sheetText("alpha"));
    CharacterList list;
    list.attachListBox(w.box);
    list.addFile(w.file("a.chr").c_str(), 0);
    list.addFile(w.file("c.chr").c_str(), 0);
    EXPECT_EQ(list.commonGameSystem(), "Alpha");   // names ignore case
    list.addFile(w.file("b.chr").c_str(), 0);
    EXPECT_EQ(list.commonGameSystem(), "");
    // a.chr is already listed, and naming an Alpha sheet again must not bring back "Alpha" while
    // Beta is in the list.
    list.addFile(w.file("a.chr").c_str(), 0);
    EXPECT_EQ(list.commonGameSystem(), "");
    // Attaching again, even to the same box, drops the entries and the mixed state, so the single
    // Beta sheet added next decides the common system alone.
    list.attachListBox(w.box);   // a fresh start
    EXPECT_EQ(list.count(), 0);
    list.addFile(w.file("b.chr").c_str(), 1);
    EXPECT_EQ(list.commonGameSystem(), "Beta");
}

TEST(CharacterListTest, OpenedSheetsBringTheirAssociatedFilesOnce)
{
    ListWorld w;
    // a names b and itself; b names a and c (in a sub folder, relative to b).
    w.write("a.chr", sheetText("Alpha", {"b.chr", "a.chr"}));
    w.write("b.chr", sheetText("Alpha", {"a.chr", "sub/c.chr"}));
    w.write("sub/c.chr", sheetText("Alpha"));
    CharacterList list;
    list.attachListBox(w.box);
    // a and b name each other and a names itself, so following the associations ends only because
    // a path already listed is not taken again. The names are sorted before the comparison, which
    // leaves their order in the box open.
    EXPECT_GE(list.addFile(w.file("a.chr").c_str(), 1), 0);
    Names names = w.names(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"a.chr", "b.chr", "c.chr"}));
    EXPECT_EQ(list.commonGameSystem(), "Alpha");

    // An associated file that is missing makes the whole addition fail.
    w.write("d.chr", sheetText("Alpha", {"gone.chr"}));
    DialogSeam seam;
    seam.expectMessage("Cannot open file").press(IDOK);
    EXPECT_EQ(list.addFile(w.file("d.chr").c_str(), 1), -1);
}

TEST(CharacterListTest, ListFilesReportMissingFilesOnce)
{
    ListWorld w;
    w.write("a.chr", sheetText("Alpha"));
    w.write("b.chr", sheetText("Alpha"));
    // Covers one kind of line each: a leading "?", blanks around a name, a missing file, an empty
    // line, a full path ending in CR LF, and a duplicate. Only a.chr and b.chr end up listed,
    // which gives the 2 below.
    w.write("party.clist", "?filelist\n  a.chr  \nmissing.chr\n\n" + w.file("b.chr") + "\r\na.chr\n?b.chr\n");
    // Makes the sandbox folder current, so that bare names such as a.chr can be found from the
    // current directory. ~ListWorld puts the old directory back.
    SetCurrentDirectoryA(w.sandbox.folder().path().c_str());
    CharacterList list;
    list.attachListBox(w.box);
    {
        DialogSeam seam;
        seam.expectMessage("One or more of the files referenced in").press(IDOK);
        list.readListFile(nullptr, w.file("party.clist").c_str(), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, "Files Not Found");
    }
    EXPECT_EQ(w.names(list).size(), 2u);   // the duplicate a.chr passed over silently

    // Lines are read whole, however long: groups are written without a limit.
    w.write("c.chr", sheetText("Alpha"));
    // The second line is 300 blanks plus "c.chr", 305 characters and so longer than MAX_PATH
    // (260). Cutting either line into pieces would lose the name or turn the rest of the x's into
    // one.
    w.write("long.clist", "?gamesystem " + std::string(400, 'x') + "\n" + std::string(300, ' ') + "c.chr\n");
    list.readListFile(nullptr, w.file("long.clist").c_str(), 0);
    EXPECT_EQ(w.names(list).size(), 3u);

    {
        DialogSeam seam;
        seam.expectMessage("The character list file cannot be opened").press(IDOK);
        list.readListFile(nullptr, w.file("none.clist").c_str(), 0);
        EXPECT_EQ(seam.messages()[0].title, "Cannot Open File");
    }
    // A file that cannot be opened as a sheet ends the reading with "Unable to add file".
    w.write("broken.chr", sheetText("Alpha", {}, false));
    w.write("c.chr", sheetText("Alpha"));
    w.write("two.group", "broken.chr\nc.chr\n");
    // fresh shares this list box, so the old entries are cleared out of it first.
    list.clear();
    CharacterList fresh;
    fresh.attachListBox(w.box);
    {
        DialogSeam seam;
        seam.expectMessage("There are no dialogs").press(IDOK);
        seam.expectMessage("Unable to add file").press(IDOK);
        fresh.readListFile(nullptr, w.file("two.group").c_str(), 1);
    }
    // c.chr is a good sheet but stands after broken.chr, so a count of 0 shows that reading
    // stopped at the first failure.
    EXPECT_EQ(fresh.count(), 0);
}

TEST(OpenSheetFileTest, ReadsRefusesAndReports)
{
    ListWorld w;
    w.write("hero.chr", sheetText("Alpha"));
    w.write("empty.chr", sheetText("Alpha", {}, false));
    Sheet* sheet = openSheetFile(nullptr, w.file("hero.chr").c_str());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tag, liveSheetTag);
    EXPECT_EQ(sheet->kind, FILE_CHARSHEET);
    EXPECT_STREQ(sheet->name, "hero.chr");
    EXPECT_EQ(sheet->window, nullptr);
    // An opened sheet can be found by its id even though it has no window yet. The caller owns it
    // and must release it with freeSheet.
    EXPECT_EQ(findOpenSheet(sheet->sheetId), sheet);
    freeSheet(sheet);

    {
        DialogSeam seam;
        seam.expectMessage("There are no dialogs in this file").press(IDOK);
        EXPECT_EQ(openSheetFile(nullptr, w.file("empty.chr").c_str()), nullptr);
    }
    {
        DialogSeam seam;
        seam.expectMessage("Cannot open file").press(IDOK);
        EXPECT_EQ(openSheetFile(nullptr, w.file("absent.chr").c_str()), nullptr);
    }
}

TEST(CharacterListTest, SelectFilesNeedsAListBox)
{
    CharacterList list;
    DialogSeam seam;
    seam.expectMessage("Listbox not initialized for SelectFiles.").press(IDOK);
    list.SelectFiles(nullptr, "Choose", 0, 0);
    EXPECT_EQ(seam.messages()[0].title, "Internal Error");
}

namespace {

// What the open dialog answers: the result buffer, the file-name offset, the error code.
std::string dialogFiles;
int dialogOffset = 0;
DWORD dialogError = 0;

// Plays the user's part in the open dialog. A nonzero dialogError fails the call before the buffer
// or offset is touched; otherwise the prepared bytes are copied whole, embedded nulls included.
BOOL answerOpenDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    EXPECT_TRUE(ofn->Flags & OFN_ALLOWMULTISELECT);
    EXPECT_STREQ(ofn->lpstrDefExt, "chr");
    if (dialogError) {
        *error = dialogError;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, dialogFiles.data(), dialogFiles.size());
    ofn->nFileOffset = (WORD)dialogOffset;
    return TRUE;
}

// Clears dialogError as well as the hook, since a test can end with an error still set and later
// dialogs would then fail.
struct DialogHookGuard {
    DialogHookGuard() { fileDialogHook = answerOpenDialog; }
    ~DialogHookGuard()
    {
        fileDialogHook = nullptr;
        dialogError = 0;
    }
};

}   // namespace

TEST(CharacterListTest, SelectFilesAddsFilesAndListFiles)
{
    ListWorld w;
    DialogHookGuard hook;
    w.write("a.chr", sheetText("Alpha"));
    w.write("sub\\b.chr", sheetText("Alpha"));
    w.write("party.group", "sub\\b.chr\n");   // relative to the chosen folder
    CharacterList list;
    list.attachListBox(w.box);

    std::string folder = w.sandbox.folder().path();
    // Several chosen files come back as folder, null, names separated by nulls, and a final double
    // null. The length of 20 is 1 + 5 + 1 + 11 + 2; without it the string would end at its first
    // null.
    dialogFiles = folder + std::string("\0a.chr\0party.group\0\0", 20);
    // The first name starts one past the folder's length, right after the null. For a single file
    // the same sum skips the path separator instead.
    dialogOffset = (int)folder.size() + 1;
    list.SelectFiles(w.parent, "Choose Characters", 0, 0);
    Names names = w.names(list);
    std::sort(names.begin(), names.end());
    // party.group is not listed itself: it is read as a list file and contributes b.chr.
    EXPECT_EQ(names, (Names{"a.chr", "b.chr"}));

    // One file chosen: the whole path before its name's offset.
    w.write("c.chr", sheetText("Alpha"));
    dialogFiles = w.file("c.chr") + std::string("\0\0", 2);
    dialogOffset = (int)folder.size() + 1;
    list.SelectFiles(w.parent, "Choose Characters", 0, 0);
    EXPECT_EQ(list.count(), 3);

    {
        DialogSeam seam;
        seam.expectMessage("Illegal file name.").press(IDOK);
        // The answer text is still the path of c.chr; only the offset changes, and the refusal
        // must leave the count at 3.
        dialogOffset = 300;
        list.SelectFiles(w.parent, "Choose Characters", 0, 0);
    }
    {
        DialogSeam seam;
        seam.expectMessage("Can't get file names (error 12290)").press(IDOK);
        dialogError = 12290;
        list.SelectFiles(w.parent, "Choose Characters", 0, 0);
    }
    EXPECT_EQ(list.count(), 3);
}

TEST(CharacterListTest, EnableChildWindowsLeavesOneAlone)
{
    ListWorld w;
    HWND other = CreateWindowA("BUTTON", "x", WS_CHILD, 0, 0, 10, 10, w.parent, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    // Passing w.box exempts it from the change, while nullptr further down exempts no window.
    enableChildWindows(w.parent, FALSE, w.box);
    EXPECT_TRUE(IsWindowEnabled(w.box));
    EXPECT_FALSE(IsWindowEnabled(other));
    enableChildWindows(w.parent, TRUE, nullptr);
    EXPECT_TRUE(IsWindowEnabled(other));
}
