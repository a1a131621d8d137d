// The group window in the running frame: opened from a group file, its members added,
// pasted, dropped, removed and saved, its tooltips and right-click menu, Group Info.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/cursorlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/commandnames.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/groups/filelistbox.h"
#include "windows/groups/groupwindow.h"

namespace {

// The sample files are found through RW_SOURCE_DIR. Without that variable the path is relative to
// the current directory, which opening a file can change.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// Gives the rows in list order, so positions in the result match the row numbers used with
// LB_SETSEL. The buffer holds 299 characters and a terminator, and LB_GETTEXT does not check its
// size.
std::vector<std::string> rows(HWND list)
{
    std::vector<std::string> out;
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        out.push_back(text);
    }
    return out;
}

void putTextOnClipboard(const std::string& text)
{
    // SetClipboardData needs a movable block, and for CF_TEXT the terminating null must be in it,
    // hence the extra byte. After a successful call the system owns the block, so it is not freed
    // here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // A failed assertion leaves this helper but not the test that called it. The test goes on with
    // whatever the clipboard held before.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

std::string clipboardText()
{
    std::string text;
    // A clipboard that cannot be opened gives the same empty string as one without text.
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        // The text is copied while the block is locked, since the block belongs to the clipboard
        // and not to the caller.
        text = (const char*)GlobalLock(data);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Starts the real frame for each test, with its settings and files in a sandbox. party.group has
// two members, one in a subfolder and one beside it, while cid.chr exists but is left out so that
// tests have a file to add.
class GroupWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Opening a member or a file on the command line makes its folder current; the
        // other tests name files by paths relative to the current drive.
        GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
        // The settings are written before startApplication, so that the frame finds them when it
        // starts.
        writeSetting("wright", "Source Directory", samplesPath().c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        writeSetting("Data Sheets", "datasheet0", "Glasswater\\glasswater.cds");
        frame_ = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        ASSERT_NE(frame_, nullptr);
        // The content does not matter to tests that handle these files just as group members. It
        // is no real character sheet, so tests that open a sheet use the samples or make a new
        // one.
        folder().write("Heroes\\ann.chr", "x");
        folder().write("bob.chr", "x");
        folder().write("cid.chr", "x");
        // Lines that begin with a question mark hold the group's properties. The rest are members,
        // given relative to the folder of the group file.
        folder().write("party.group",
                       "?filelist 1\r\n?gamesystem Glasswater\r\n?template \r\n?pixinch 96 96\r\n"
                       "?filter Glasswater\\whole-character.flt\r\n?size 300 200\r\n"
                       "?location 5 6\r\nHeroes\\ann.chr\r\nbob.chr\r\n");
    }
    void TearDown() override
    {
        // Asks appState and not frame_, because a test may have destroyed the frame and started
        // another. This also runs when SetUp failed before there was a frame.
        if (appState.frameWindow && IsWindow(appState.frameWindow)) {
            DialogSeam quiet;   // a changed group is not saved at the end of a test
            closeGroupsUnsaved();
            DestroyWindow(appState.frameWindow);
        }
        MSG msg;
        // Takes out the WM_QUIT of the destroyed frame, which would otherwise end the message loop
        // of the next test.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        // Windows does not delete a folder that is current, so the old one is restored before the
        // sandbox, destroyed after TearDown, removes its own.
        SetCurrentDirectoryA(savedDirectory);
    }
    void closeGroupsUnsaved()
    {
        // Walks the frame's document windows. getGroupWindow gives null for one that is not a
        // group, such as a character sheet, and that one is left alone. With the modified mark
        // cleared, a group closes without asking.
        for (HWND child = GetWindow(appState.mdiClient, GW_CHILD); child;) {
            HWND next = GetWindow(child, GW_HWNDNEXT);
            if (GroupWindow* group = getGroupWindow(child))
                group->setModified(false);
            child = next;
        }
    }
    TempFolder& folder() { return sandbox.folder(); }
    // Opens the group the way File Open does, by the file's type. The window comes back through
    // the pointer argument and stays null when opening fails, so callers check it before use.
    HWND openParty()
    {
        std::string path = folder().file("party.group");
        HWND window = nullptr;
        EXPECT_EQ(openFileByType(frame_, path, "party.group", &window, false), 1);
        pumpMessages();
        return window;
    }
    HWND listOf(HWND window) { return GetDlgItem(window, IDC_GROUP_LIST); }

    SettingsSandbox sandbox;
    HWND frame_ = nullptr;
    char savedDirectory[MAX_PATH] = "";
};

}   // namespace

TEST_F(GroupWindowTest, FileOpenShowsTheMembersByNameWithTheGroupsMenuAndKeys)
{
    HWND window = openParty();
    ASSERT_NE(window, nullptr);
    char title[100] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "party.group");
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(rows(listOf(window)), (std::vector<std::string>{"ann.chr", "bob.chr"}));
    // The list shows bare file names, while members() keeps the full paths in the same order. The
    // relative Heroes\ann.chr has been completed with the group's folder.
    EXPECT_EQ(group->members()->allPaths()[0], folder().file("Heroes\\ann.chr"));
    EXPECT_EQ(group->group().gameSystem, "Glasswater");
    EXPECT_FALSE(group->modified());
    RECT client;
    GetClientRect(window, &client);
    // The ?size line of the file, 300 by 200, is the size of the client area and not of the whole
    // window with its border.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);

    // Its menu and keys are the frame's while it is active.
    HMENU menu = GetMenu(frame_);
    char first[32] = "";
    // Menus are counted from 0, so position 3 is the fourth on the bar. Its first entry shows that
    // the group's menu has replaced the frame's own.
    GetMenuStringA(GetSubMenu(menu, 3), 0, first, sizeof first, MF_BYPOSITION);
    EXPECT_STREQ(first, "&Add Files...");
    // Insert adds files here (in a sheet's windows it selects an item).
    ACCEL keys[64];
    // At most 64 entries are copied. If the table grew beyond that, the Insert key could be missed
    // and the check below would fail.
    int count = CopyAcceleratorTableA(appState.currentAccelerators, keys, 64);
    bool insertAddsFiles = false;
    for (int i = 0; i < count; i++)
        if (keys[i].key == VK_INSERT && (keys[i].fVirt & (FCONTROL | FSHIFT | FALT)) == 0)
            insertAddsFiles = keys[i].cmd == IDM_ADD_FILES;
    EXPECT_TRUE(insertAddsFiles);

    // A file that cannot be read leaves no window.
    DialogSeam seam;
    seam.expectMessage("The file lost.group cannot be read.").press(IDOK);
    std::string lost = folder().file("lost.group");
    HWND none = openGroupWindow("lost.group", lost.c_str());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(seam.pending(), 0u);
}

TEST_F(GroupWindowTest, MembersAreAddedOnceAfterTheCaretAndRemovedFromTheLastSelected)
{
    HWND window = openParty();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    FileListBox* members = group->members();
    // Another case of a member adds nothing and changes nothing.
    std::string bob = folder().file("BOB.CHR");
    // The answer is 1 although nothing is added, since the file is a member afterwards either way.
    // The count and the modified mark show that the list was left alone.
    EXPECT_EQ(members->addGroupMember(bob), 1);
    EXPECT_EQ(members->count(), 2);
    EXPECT_FALSE(group->modified());

    // With the caret on row 0 the new member goes to row 1, between ann.chr and bob.chr, and not
    // to the end.
    SendMessageA(listOf(window), LB_SETCARETINDEX, 0, FALSE);
    EXPECT_EQ(members->addGroupMember(folder().file("cid.chr")), 1);   // after the caret
    EXPECT_EQ(rows(listOf(window)), (std::vector<std::string>{"ann.chr", "cid.chr", "bob.chr"}));
    EXPECT_TRUE(group->modified());

    // Copy puts the selected paths on the clipboard; Clear removes them.
    ClipboardLock lock;
    // Rows 0 and 2 are ann.chr and bob.chr after the insertion above. LB_SETSEL adds to the
    // selection of this list, so both are selected.
    SendMessageA(listOf(window), LB_SETSEL, TRUE, 0);
    SendMessageA(listOf(window), LB_SETSEL, TRUE, 2);
    SendMessageA(window, WM_COMMAND, IDM_COPY, 0);
    EXPECT_EQ(clipboardText(), folder().file("Heroes\\ann.chr") + "\r\n" + folder().file("bob.chr") + "\r\n");
    SendMessageA(window, WM_COMMAND, IDM_CLEAR, 0);
    EXPECT_EQ(rows(listOf(window)), (std::vector<std::string>{"cid.chr"}));

    // Paste takes back what exists, relative to the group's folder or whole.
    putTextOnClipboard("Heroes\\ann.chr\r\n" + folder().file("bob.chr") + "\r\n\r\n");
    // One line is relative, one is a full path and the last is blank. The blank line is passed
    // over, and the two files join cid.chr to make three.
    SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(members->count(), 3);
}

TEST_F(GroupWindowTest, PastingSaysWhatCouldNotBeAdded)
{
    HWND window = openParty();
    ASSERT_NE(window, nullptr);
    ClipboardLock lock;
    // Each message is a part of the full text. The three cases are files that are all members
    // already, lines without any name, and a missing file next to a member. The percent signs in
    // the missing name must come out unchanged and not be taken as a format.
    struct Case {
        std::string text;
        const char* message;
        const char* title;
    } cases[] = {
        {"bob.chr\r\n", "All the files pasted already exist in the group.", "No Files Added"},
        {"\r\n\r\n", "No file names found to paste.", "No Files Added"},
        {"gone %s %d.chr\r\nbob.chr", "could not be added to the group:\r\n\r\ngone %s %d.chr", "Files Don't Exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        putTextOnClipboard(c.text);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        SendMessageA(window, WM_COMMAND, IDM_PASTE, 0);
        EXPECT_EQ(seam.pending(), 0u);
        ASSERT_EQ(seam.messages().size(), 1u);
        EXPECT_EQ(seam.messages()[0].title, c.title);
    }
    // None of the three pastes added a member, so the group must not count as changed.
    EXPECT_FALSE(getGroupWindow(window)->modified());
}

TEST_F(GroupWindowTest, DroppedFilesThatExistBecomeMembers)
{
    HWND window = openParty();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> files = {folder().file("cid.chr"), folder().file("nobody.chr")};
    // The block holds the DROPFILES header, then each name with its terminator, then one more null
    // that ends the list. That last null is the extra byte counted here.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& f : files)
        size += f.size() + 1;
    // GMEM_ZEROINIT supplies the closing null and leaves fWide at 0, which marks the names as ANSI
    // text.
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* header = (DROPFILES*)GlobalLock(drop);
    // pFiles is the distance in bytes from the start of the block to the first name, so the names
    // have to follow the header directly.
    header->pFiles = sizeof(DROPFILES);
    char* at = (char*)(header + 1);
    for (const std::string& f : files) {
        memcpy(at, f.c_str(), f.size() + 1);
        at += f.size() + 1;
    }
    GlobalUnlock(drop);
    SendMessageA(window, WM_DROPFILES, (WPARAM)drop, 0);
    // nobody.chr was never written to the folder, so it is passed over without keeping cid.chr
    // out.
    EXPECT_EQ(rows(listOf(window)), (std::vector<std::string>{"ann.chr", "bob.chr", "cid.chr"}));
}

TEST_F(GroupWindowTest, SaveAsWritesTheGroupAndClosingAChangedGroupAsks)
{
    HWND window = openParty();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    group->members()->addGroupMember(folder().file("cid.chr"));
    std::string target = folder().file("saved.group");
    // Stands in for the system's save dialog. It fills in what the dialog would: the full path,
    // and in nFileOffset the place in it where the file name starts.
    fileDialogHook = [](OPENFILENAMEA* ofn, bool save, DWORD*) -> BOOL {
        EXPECT_TRUE(save);
        EXPECT_STREQ(ofn->lpstrTitle, "Save Group File As");
        std::string path = std::string(ofn->lpstrInitialDir) + "\\saved.group";
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", path.c_str());
        ofn->nFileOffset = (WORD)(path.size() - strlen("saved.group"));
        return TRUE;
    };
    SendMessageA(window, WM_COMMAND, IDM_SAVE_AS, 0);
    // The hook is global. Left in place, it would answer the file dialogs of later tests as well.
    fileDialogHook = nullptr;
    std::string written = folder().read("saved.group");
    // An rfind that starts at 0 can match only at the beginning, so this tests for a prefix. The
    // prefix stops before the numbers of ?pixinch, which are not checked.
    EXPECT_EQ(written.rfind("?filelist 1\r\n?gamesystem Glasswater\r\n?template \r\n?pixinch ", 0), 0u) << written;
    EXPECT_NE(written.find("?filter Glasswater\\whole-character.flt\r\n?size 300 200\r\n"), std::string::npos);
    // Members below the group's folder are written relative to it, although the list keeps full
    // paths.
    EXPECT_NE(written.find("\r\nHeroes\\ann.chr\r\nbob.chr\r\ncid.chr\r\n"), std::string::npos) << written;
    EXPECT_FALSE(group->modified());
    char title[100] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "saved.group");

    // A changed group asks before it closes; Cancel keeps it, No lets it go.
    SendMessageA(listOf(window), LB_SETSEL, TRUE, 0);
    SendMessageA(window, WM_COMMAND, IDM_CLEAR, 0);
    DialogSeam seam;
    seam.expectMessage("File 'saved.group' has been changed.").press(IDCANCEL);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    seam.expectMessage("File 'saved.group' has been changed.").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    // The file still has the text of the first save, so answering No did not write the shortened
    // list.
    EXPECT_EQ(folder().read("saved.group"), written);
}

TEST_F(GroupWindowTest, RestingOnAnEntryShowsItsFullPath)
{
    HWND window = openParty();
    HWND list = listOf(window);
    ASSERT_NE(list, nullptr);
    CursorLock cursor;
    SetFocus(list);
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&item);
    POINT at = {item.left + 5, item.top + 3};
    POINT screen = at;
    // The mouse message carries a position in the list and the cursor a position on the screen.
    // Both are set to the same point, just inside row 1, so they agree whichever is asked.
    ClientToScreen(list, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(list, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    // The timer message is sent by hand, so the test does not have to wait for the delay.
    SendMessageA(list, WM_TIMER, 1, 0);
    FileListBox* members = getGroupWindow(window)->members();
    // The tooltip window exists only while it is shown: it is there after the timer and null again
    // after the key below.
    ASSERT_NE(members->tooltip(), nullptr);
    char text[300] = "";
    GetWindowTextA(members->tooltip(), text, sizeof text);
    EXPECT_EQ(std::string(text), folder().file("bob.chr"));
    // A key hides it.
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(members->tooltip(), nullptr);
}

TEST_F(GroupWindowTest, GroupInfoKeepsWhatTheUserDidNotTouch)
{
    HWND window = openParty();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    group->group().printTemplate = "Glasswater\\missing.prt";   // in no list
    DialogSeam seam;
    seam.expect("GroupInfo").press(IDOK);
    // The dialog cannot show a template that is in none of its lists. OK without a change must
    // still keep it and must not mark the group as changed.
    SendMessageA(window, WM_COMMAND, IDM_GROUP_INFO, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(group->modified());
    EXPECT_EQ(group->group().filter, "Glasswater\\whole-character.flt");
    EXPECT_EQ(group->group().printTemplate, "Glasswater\\missing.prt");

    // Choosing "(None)" as the filter is a change.
    seam.expect("GroupInfo").selectCombo(IDC_GROUPINFO_FILTER, "(None)").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_GROUP_INFO, 0);
    EXPECT_TRUE(group->modified());
    EXPECT_EQ(group->group().filter, "");
    // The filter was changed alone, so the template that is in no list has to survive this OK too.
    EXPECT_EQ(group->group().printTemplate, "Glasswater\\missing.prt");
    EXPECT_EQ(group->group().gameSystem, "Glasswater");

    // Cancel changes nothing.
    group->setModified(false);
    seam.expect("GroupInfo").selectCombo(IDC_GROUPINFO_GAMESYSTEM, "(None)").press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_GROUP_INFO, 0);
    EXPECT_FALSE(group->modified());
    EXPECT_EQ(group->group().gameSystem, "Glasswater");
}

TEST_F(GroupWindowTest, OpenFilesNeedsASelectionAndOpensTheSelectedMembers)
{
    HWND window = openParty();
    ASSERT_NE(window, nullptr);
    DialogSeam seam;
    seam.expectMessage("At least one file must be selected in the group.").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_OPEN_FILES, 0);
    EXPECT_EQ(seam.pending(), 0u);
    // Enter in the list opens the selected member: the sample character.
    std::string sample = samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr";
    getGroupWindow(window)->members()->addGroupMember(sample);
    HWND list = listOf(window);
    // An index of -1 applies to the whole list, so this clears the selection. Row 2, the sample
    // added after ann.chr and bob.chr, is then the only one selected when Enter is pressed.
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    SendMessageA(list, LB_SETSEL, TRUE, 2);
    SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    pumpMessages();
    EXPECT_NE(findOpenSheet(sample.c_str()), nullptr);
}

namespace {

// Global because chooseName is a plain function. Set it before the command that opens the file
// dialog.
std::string chosenName;   // what the answered file dialog chooses

// A timer procedure that closes the open popup menu, so that a test does not wait for a user.
void CALLBACK closeMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

BOOL chooseName(OPENFILENAMEA* ofn, bool, DWORD*)
{
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", chosenName.c_str());
    const char* slash = strrchr(chosenName.c_str(), '\\');
    // The offset is the index just behind the last backslash: for C:\t\dana.chr the backslash is
    // at 4 and the name starts at 5. A name without a backslash starts at 0.
    ofn->nFileOffset = (WORD)(slash ? slash - chosenName.c_str() + 1 : 0);
    return TRUE;
}

}   // namespace

TEST_F(GroupWindowTest, AddNewFileMakesASheetFromTheGroupsTemplateAndAFailedSaveLeavesNoSheet)
{
    HWND window = openParty();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    group->group().templateName = "Glasswater\\crew.cst";
    fileDialogHook = chooseName;
    chosenName = folder().file("dana.chr");
    SendMessageA(window, WM_COMMAND, IDM_ADD_NEW_FILE, 0);
    pumpMessages();
    EXPECT_TRUE(folder().exists("dana.chr"));
    // The new file is saved, opened as a sheet and made the last member of the group, all by the
    // one command.
    EXPECT_NE(findOpenSheet(chosenName.c_str()), nullptr);
    EXPECT_EQ(group->members()->allPaths().back(), chosenName);

    // A name in a folder that is not there cannot be saved: the new sheet's window goes,
    // and with it the sheet, once.
    int before = group->members()->count();
    chosenName = folder().file("nowhere\\erin.chr");
    {
        DialogSeam seam;
        seam.expectMessage("").press(IDOK);
        SendMessageA(window, WM_COMMAND, IDM_ADD_NEW_FILE, 0);
        pumpMessages();
    }
    fileDialogHook = nullptr;
    EXPECT_EQ(findOpenSheet(chosenName.c_str()), nullptr);
    EXPECT_EQ(group->members()->count(), before);

    // Without a template that can be found nothing is made.
    group->group().templateName = "Glasswater\\gone.cst";
    DialogSeam seam;
    seam.expectMessage("The character sheet template \"Glasswater\\gone.cst\" cannot be found.").press(IDOK);
    // The hook is set although no file dialog should come up. If one did, it would be answered and
    // fay.chr could be made, so the check below has something to catch.
    fileDialogHook = chooseName;
    chosenName = folder().file("fay.chr");
    SendMessageA(window, WM_COMMAND, IDM_ADD_NEW_FILE, 0);
    fileDialogHook = nullptr;
    EXPECT_FALSE(folder().exists("fay.chr"));
}

TEST_F(GroupWindowTest, RenameMovesTheFileAndAFailedMoveChangesNothing)
{
    HWND window = openParty();
    GroupWindow* group = getGroupWindow(window);
    ASSERT_NE(group, nullptr);
    HWND list = listOf(window);
    {
        DialogSeam seam;
        // Nothing is selected in a group that was just opened, and renaming needs exactly one
        // member.
        seam.expectMessage("Exactly one file must be selected for renaming.").press(IDOK);
        SendMessageA(window, WM_COMMAND, IDM_RENAME_FILE, 0);
    }
    SendMessageA(list, LB_SETSEL, TRUE, 1);   // bob.chr
    fileDialogHook = chooseName;
    chosenName = folder().file("robert.chr");
    SendMessageA(window, WM_COMMAND, IDM_RENAME_FILE, 0);
    EXPECT_TRUE(folder().exists("robert.chr"));
    EXPECT_FALSE(folder().exists("bob.chr"));
    // The renamed member stays selected under its new path, which is why the second rename below
    // can follow without selecting it again.
    EXPECT_EQ(group->members()->selectedPaths(), std::vector<std::string>{chosenName});
    EXPECT_TRUE(group->modified());

    // Renaming onto a file that exists is not asked about: the move fails.
    chosenName = folder().file("cid.chr");
    DialogSeam seam;
    seam.expectMessage("An error occurred renaming").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_RENAME_FILE, 0);
    fileDialogHook = nullptr;
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(folder().exists("robert.chr"));
    // After the failed move the list keeps robert.chr, so the member still names the file that is
    // on the disk.
    EXPECT_EQ(rows(list), (std::vector<std::string>{"ann.chr", "robert.chr"}));
}

TEST_F(GroupWindowTest, ANewGroupIsUntitledAndItsFirstSaveAsksForAName)
{
    HWND window = newGroupWindow("Glasswater", "Glasswater\\crew.cst");
    ASSERT_NE(window, nullptr);
    GroupWindow* group = getGroupWindow(window);
    EXPECT_TRUE(group->untitled());
    EXPECT_EQ(group->group().templateName, "Glasswater\\crew.cst");
    fileDialogHook = chooseName;
    chosenName = folder().file("new.group");
    // An untitled group has no file yet, so Save goes through the file dialog as Save As would.
    // Once it is saved under a name it no longer counts as untitled.
    SendMessageA(window, WM_COMMAND, IDM_FILE_SAVE, 0);
    fileDialogHook = nullptr;
    EXPECT_FALSE(group->untitled());
    EXPECT_NE(folder().read("new.group").find("?template Glasswater\\crew.cst\r\n"), std::string::npos);
}

TEST_F(GroupWindowTest, ARightClickSelectsTheEntryUnderItUnlessItIsSelectedAlready)
{
    HWND window = openParty();
    HWND list = listOf(window);
    ASSERT_NE(list, nullptr);
    GroupWindow* group = getGroupWindow(window);
    RECT second;
    SendMessageA(list, LB_GETITEMRECT, 1, (LPARAM)&second);
    // The menu's own loop runs the timer that closes it, as a user's Escape would.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, closeMenu);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    // The right click opens the menu, and the call returns when the timer has closed it. Row 1 was
    // not selected, so it replaces row 0 as the selection.
    SendMessageA(list, WM_RBUTTONDOWN, 0, MAKELPARAM(second.left + 5, second.top + 3));
    EXPECT_EQ(group->members()->selectedPaths(), std::vector<std::string>{folder().file("bob.chr")});

    // Now rows 0 and 1 are both selected. The second click falls on a selected row and must leave
    // both, so that the menu can act on several members.
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    SendMessageA(list, WM_RBUTTONDOWN, 0, MAKELPARAM(second.left + 5, second.top + 3));
    KillTimer(nullptr, timer);
    EXPECT_EQ(group->members()->selectedCount(), 2);
}

TEST_F(GroupWindowTest, AGroupNamedOnTheCommandLineOpensWithItsMenu)
{
    // SetUp started a frame without a file, so it is ended first and another is started with the
    // group's path as its command line. frame_ is set to the new window.
    DestroyWindow(frame_);
    pumpMessages();
    std::string path = folder().file("party.group");
    frame_ = startApplication(appInstance(), path.c_str(), SW_SHOWNORMAL);
    pumpMessages();
    ASSERT_NE(frame_, nullptr);
    char first[32] = "";
    GetMenuStringA(GetSubMenu(GetMenu(frame_), 3), 0, first, sizeof first, MF_BYPOSITION);
    EXPECT_STREQ(first, "&Add Files...");
}

namespace {

// The save dialog of Save Group through Filter: what it was offered; it is cancelled.
std::string offeredName, offeredExtension;
// Returning FALSE with an error of 0 is how the system's dialog reports that the user cancelled,
// in contrast to a failure. The test thus sees the offered name without a file being chosen.
BOOL recordSaveDialog(OPENFILENAMEA* ofn, bool save, DWORD* error)
{
    EXPECT_TRUE(save);
    offeredName = ofn->lpstrFile;
    offeredExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    *error = 0;
    return FALSE;
}

}   // namespace

// The group's members go through its filter in one run: Filter Copy puts both sample
// characters on the clipboard; Save Group through Filter by name offers the output file
// its arguments make.
TEST_F(GroupWindowTest, TheMembersAreCopiedAndSavedThroughTheGroupsFilter)
{
    std::string samples = joinPath(samplesPath(), "Glasswater");
    // The members are given by full path, as the samples do not lie in the folder of the group
    // file.
    folder().write("crew.group",
                   "?filelist 1\r\n?gamesystem Glasswater\r\n?filter Glasswater\\whole-character.flt\r\n" +
                       joinPath(samples, "oskar-reedmarsh.chr") + "\r\n" + joinPath(samples, "wren-tallow.chr") +
                       "\r\n");
    HWND window = openGroupWindow("crew.group", folder().file("crew.group").c_str());
    ASSERT_NE(window, nullptr);
    pumpMessages();
    ClipboardLock lock;
    {
        DialogSeam seam;
        seam.expect("MULTIPLEPRINT")
            .inspect([](HWND dlg) {
                char caption[64] = "";
                GetWindowTextA(dlg, caption, sizeof caption);
                EXPECT_STREQ(caption, "Group Filter Copy");
                EXPECT_EQ(rows(GetDlgItem(dlg, IDC_MULTI_FILES)),
                          (std::vector<std::string>{"oskar-reedmarsh.chr", "wren-tallow.chr"}));
                HWND filters = GetDlgItem(dlg, IDC_MULTI_FILTERS);
                char filter[MAX_PATH] = "";
                // The dialog starts with the group's own filter selected and lists it by file
                // name, without the Glasswater folder that the group file gives.
                SendMessageA(filters, LB_GETTEXT, (WPARAM)SendMessageA(filters, LB_GETCURSEL, 0, 0), (LPARAM)filter);
                EXPECT_STREQ(filter, "whole-character.flt");
            })
            .press(IDC_MULTI_RUN);
        SendMessageA(frame_, WM_COMMAND, IDM_FILTER_COPY, 0);
        EXPECT_EQ(seam.pending(), 0u);
    }
    std::string text = clipboardText();
    size_t oskar = text.find("Oskar Reedmarsh");
    EXPECT_NE(oskar, std::string::npos) << text;
    // The search starts where the first name was found, so this checks the order of the members as
    // well as their presence.
    EXPECT_NE(text.find("Wren Tallow", oskar), std::string::npos) << text;

    fileDialogHook = recordSaveDialog;
    {
        DialogSeam seam;
        seam.expect("MULTIPLEPRINT").press(IDC_MULTI_RUN);
        // The arguments are the filter, the output folder and the extension. %sourceDirectory% is
        // replaced by the source directory, and the file is named after the group: crew.group
        // becomes crew.RTF in the folder out.
        std::vector<std::string> arguments = {"whole-character.flt", "%sourceDirectory%\\out", "RTF"};
        ASSERT_TRUE(sendFrameCommand(IDM_SAVE_GROUP_FILTER, &arguments));
        EXPECT_EQ(seam.pending(), 0u);
    }
    fileDialogHook = nullptr;
    EXPECT_EQ(offeredName, sourceDirectory + "\\out\\crew.RTF");
    // The name keeps the extension as it was given, while the dialog's default extension is in
    // lower case.
    EXPECT_EQ(offeredExtension, "rtf");
}
