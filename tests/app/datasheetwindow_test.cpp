// The data sheet editor of the running program: a *.cds opened from File Open or made by
// File New, its outline edited through the commands a user gives (the property sheet,
// the sublist dialog and the message boxes answered through the seam), and saved in
// either form through the save dialog's hook.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "items/itemlistbox.h"
#include "model/item.h"
#include "model/itemcopy.h"
#include "model/sheet.h"
#include "model/tokenfile.h"
#include "model/undostack.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/controls.h"
#include "services/fileservices.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "windows/datasheets/datasheetmerge.h"
#include "windows/datasheets/datasheettree.h"
#include "windows/datasheets/datasheetwindow.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/openfile.h"
#include "windows/frame/startup.h"
#include "windows/lists/listformat.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"

namespace {

using Names = std::vector<std::string>;

// The answer the file dialogs give. SetUp empties it, so a test that does not set it sees every
// open or save dialog cancelled.
std::string chosenFile;

// Stands in for the open and save dialogs alike: the bool argument is ignored, so the same path
// answers either one.
BOOL answerFileDialog(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    // FALSE with an error of 0 is how the common dialogs report a user's cancel. Any other error
    // code would mean that the dialog itself had failed.
    if (chosenFile.empty()) {
        *error = 0;
        return FALSE;
    }
    // lstrcpynA cuts the path to nMaxFile - 1 characters and always ends it with a zero, so a long
    // path cannot run past the caller's buffer.
    lstrcpynA(ofn->lpstrFile, chosenFile.c_str(), (int)ofn->nMaxFile);
    // The index of the file name within the path: for "C:\t\a.cds" the last backslash is at 4 and
    // the offset is 5. Without a backslash npos + 1 wraps to 0, which is again where the name
    // starts.
    ofn->nFileOffset = (WORD)(chosenFile.find_last_of('\\') + 1);
    return TRUE;
}

void writeSetting(const char* section, const char* name, const char* value)
{
    HKEY key = openSettingsKey();
    writeSettingString(key, section, name, value);
    closeSettingsKey(key);
}

// Searches depth first: an item, then its contents, then its next sibling. The first match wins,
// so a second item of the same name is not reached. The comparison is case-sensitive, and a null
// chain (an empty sublist) simply gives nullptr.
Item* findNamed(Item* chain, const char* name)
{
    for (Item* item = chain; item; item = item->next) {
        if (item->name && strcmp(item->name, name) == 0)
            return item;
        if (Item* inner = findNamed(item->firstChild, name))
            return inner;
    }
    return nullptr;
}

// Lists one level in chain order, without going into sublists. Every item in the chain must have a
// name, since a std::string is built from it.
Names chainNames(const Item* first)
{
    Names names;
    for (const Item* item = first; item; item = item->next)
        names.push_back(item->name);
    return names;
}

// Holds Shift and Ctrl down for the thread while it lives.
class ShiftCtrlHeld {
public:
    // The high bit (0x80) is what GetKeyState reports as "down". SetKeyboardState changes the
    // calling thread's key table, which is enough because a command sent with SendMessage to a
    // window of the same thread runs before the call returns.
    ShiftCtrlHeld()
    {
        GetKeyboardState(saved_);
        BYTE keys[256];
        memcpy(keys, saved_, sizeof keys);
        keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
    }
    // Puts back the whole table, not just the two keys, and does so even when a failed ASSERT
    // leaves the scope early.
    ~ShiftCtrlHeld() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

// Runs the real program around each test: SetUp starts it on a sandboxed folder and opens a copy
// of armoury.cds, the test drives it with window messages, and TearDown takes the windows down and
// restores the globals. The window, sheet and box members belong to the program, so they are not
// to be used once the data sheet's window has closed.
class DataSheetEditor : public testing::Test {
protected:
    void SetUp() override
    {
        // the program moves the current folder (start-up, printing); the test gives it back
        GetCurrentDirectoryA(sizeof savedFolder, savedFolder);
        // Preferences and the dialog hook are globals of the program. They are kept before
        // start-up so that a test may set binary or makeBackups without affecting the tests after
        // it.
        savedPrefs = appPreferences;
        savedHook = fileDialogHook;
        fileDialogHook = answerFileDialog;
        chosenFile.clear();
        // Without the variable the samples are looked for under the current folder, so the tests
        // then have to be run from the source tree's root.
        const char* root = getenv("RW_SOURCE_DIR");
        // Both settings have to be written before startApplication, so that they are in place when
        // start-up runs.
        writeSetting("wright", "Source Directory", joinPath(root ? root : ".", "samples").c_str());
        writeSetting("Preferences", "showTipWindow", "0");
        frame = startApplication(appInstance(), "", SW_SHOWNORMAL);
        pumpMessages();
        // A failed ASSERT here skips the test body, but TearDown still runs. That is why TearDown
        // checks each window before using it.
        ASSERT_NE(frame, nullptr);
        // Set by hand, so that the tests do not depend on whether the desktop really gave the
        // frame the focus.
        appState.applicationActive = 1;
        window = openFixture("armoury.cds");
        ASSERT_NE(window, nullptr);
        sheet = dataSheetWindowSheet(window);
        ASSERT_NE(sheet, nullptr);
        box = dataSheetListBox(window);
    }
    void TearDown() override
    {
        // bounded: a child that will not go must not keep the test from ending
        for (int left = 64; left > 0 && appState.mdiClient && IsWindow(appState.mdiClient); left--) {
            // The first child is fetched afresh on each pass, because destroying one changes the
            // list of children.
            HWND child = GetWindow(appState.mdiClient, GW_CHILD);
            if (!child)
                break;
            // WM_MDIDESTROY does not go through WM_CLOSE, so a modified data sheet is dropped
            // without the "has been changed" question, which nobody would be there to answer.
            SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)child, 0);
            if (IsWindow(child))
                DestroyWindow(child);
        }
        if (appState.frameWindow && IsWindow(appState.frameWindow))
            DestroyWindow(appState.frameWindow);
        // A quit message left in the thread's queue would end the first message loop of the next
        // test, so it is taken out before the remaining messages are pumped.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        pumpMessages();
        fileDialogHook = savedHook;
        appPreferences = savedPrefs;
        // Restored last, after the windows and their messages are gone and nothing of the program
        // can move the folder again.
        SetCurrentDirectoryA(savedFolder);
    }

    // The name is only that of the copy: whatever it is, the contents come from the armoury.cds
    // fixture.
    HWND openFixture(const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath("datasheeteditor", "armoury.cds")));
        return openPath(sandbox.folder().file(name));
    }
    // Gives nullptr when no window was opened, so callers assert on the result before asking for
    // its sheet.
    HWND openPath(std::string path)
    {
        HWND opened = nullptr;
        openFileByType(appState.frameWindow, path, nullptr, &opened, false);
        pumpMessages();
        return opened;
    }
    // Reads the outline as the user sees it, so the contents of closed sublists are absent. On the
    // way it checks that each item's own row number agrees with its place in the list box, which
    // makes every comparison of rows() a check of the renumbering too.
    Names rows() const
    {
        Names names;
        int count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0);
        for (int row = 0; row < count; row++) {
            Item* item = rowItem(box, row);
            names.push_back(item ? item->name : "?");
            // No row is ever -2, so a row without an item fails here instead of being
            // dereferenced.
            EXPECT_EQ(item ? item->row : -2, row) << names.back();
        }
        return names;
    }
    // Finds only items that have a row. An item inside a closed sublist gives -1, even though
    // category() would find it.
    int rowOf(const char* name) const
    {
        for (int row = 0; row < (int)SendMessageA(box, LB_GETCOUNT, 0, 0); row++)
            if (strcmp(rowItem(box, row)->name, name) == 0)
                return row;
        return -1;
    }
    // The ASSERT returns from this helper alone: the calling test goes on after a failure, with
    // the selection as it was.
    void selectRow(const char* name)
    {
        int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        setListCurrent(box, row);
    }
    // The command toggles, so calling this on an open sublist closes it. Outer sublists have to be
    // opened first: "Axe" has no row until "Weapons" is open.
    void openSublist(const char* name)
    {
        selectRow(name);
        command(IDM_OPEN_CLOSE_SUBLIST);
    }
    // SendMessage returns only when the command is done, including any dialog it raises. The
    // dialog's expectation must therefore be set up before this call.
    void command(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }
    // A double click on the row, `x` pixels from its left edge, as the mouse sends it to
    // the list box.
    void doubleClick(const char* name, int x)
    {
        RECT r;
        // For a name without a row rowOf gives -1, the list box answers LB_ERR, and no click is
        // sent.
        ASSERT_NE(SendMessageA(box, LB_GETITEMRECT, rowOf(name), (LPARAM)&r), LB_ERR) << name;
        // Halfway down the row, in the list box's client coordinates: a row from 32 to 48 is
        // clicked at y = 40.
        LPARAM at = MAKELPARAM(x, (r.top + r.bottom) / 2);
        // Windows delivers a double click as down, up, double click, up. The first press selects
        // the row before the double click arrives.
        SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(box, WM_LBUTTONUP, 0, at);
        SendMessageA(box, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(box, WM_LBUTTONUP, 0, at);
    }
    bool modified() const { return (sheet->flags & SHEET_CHANGED) != 0; }
    // Despite the name it finds an item at any depth of the first list, in open and closed
    // sublists alike. It looks at the tree, where rows() and rowOf() look at the list box.
    Item* category(const char* name) { return findNamed(sheet->lists[0].items, name); }

    // Destroyed with the fixture object, after TearDown, so the program shuts down while its
    // folder and settings are still in place.
    SettingsSandbox sandbox;
    char savedFolder[MAX_PATH] = "";
    AppPreferences savedPrefs;
    FileDialogHook savedHook = nullptr;
    HWND frame = nullptr;
    HWND window = nullptr;
    Sheet* sheet = nullptr;
    HWND box = nullptr;
};

TEST_F(DataSheetEditor, FileOpenShowsTheCategoriesSortedAndClosed)
{
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, "MdiDatasheetChild");
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "armoury.cds");
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons"}));
    EXPECT_STREQ(sheet->title, "Armoury");
    EXPECT_EQ(sheet->level, 3);
    EXPECT_FALSE(modified());
    EXPECT_FALSE(sheet->flags & SHEET_UNTITLED);
    openSublist("Weapons");
    openSublist("Axe");
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Battle Axe", "Hand Axe", "Throwing Axe", "Sword"}));
    Item* axe = category("Axe");
    // Depth counts from 0 at the top: Weapons is 0, Axe 1 and Hand Axe 2.
    EXPECT_EQ(axe->depth, 1);
    EXPECT_EQ(axe->parent, category("Weapons"));
    EXPECT_EQ(category("Hand Axe")->depth, 2);
}

TEST_F(DataSheetEditor, ANewItemGoesBetweenItsSiblingsAfterTheOpenContentsOfTheEarlierOne)
{
    openSublist("Weapons");
    openSublist("Axe");
    selectRow("Sword");
    DialogSeam seam;
    // The new item sorts between Axe and Sword. Axe is at row 2 with its three open items at rows
    // 3 to 5, so Dagger must get row 6, not row 3, and push Sword to row 7.
    seam.expectPropertySheet("Edit Properties: Untitled").setText(IDC_ITEMPROP_NAME, "Dagger").press(IDOK);
    command(IDM_SELECT_ITEM);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Battle Axe", "Hand Axe", "Throwing Axe", "Dagger", "Sword"}));
    EXPECT_EQ(getListCurrent(box), rowOf("Dagger"));
    EXPECT_EQ(chainNames(category("Weapons")->firstChild), (Names{"Axe", "Dagger", "Sword"}));
    // Position counts siblings from 0, not rows: Axe 0, Dagger 1, Sword 2.
    EXPECT_EQ(category("Sword")->position, 2);
    EXPECT_TRUE(modified());
}

TEST_F(DataSheetEditor, InsertingSortsMergesSameNamedSublistsAndRefusesItemsAtTheTop)
{
    openSublist("Weapons");
    // A sublist "AXE" with one item merges into "Axe" (closed: no rows change).
    Item* twin = newTreeRecord(sheet, ITEM_SUBLIST, "AXE", 0);
    Item* pick = newTreeRecord(sheet, ITEM_ORDINARY, "Pick Axe", 0);
    twin->firstChild = pick;
    // Names that differ only in case count as the same sublist, so the twin's contents are sorted
    // into "Axe" and no second sublist appears.
    EXPECT_TRUE(insertTreeItemSorted(sheet, box, category("Weapons"), twin));
    EXPECT_EQ(chainNames(category("Axe")->firstChild), (Names{"Battle Axe", "Hand Axe", "Pick Axe", "Throwing Axe"}));
    // The record itself moves over rather than a copy of it, so its parent and depth must be
    // brought up to date.
    EXPECT_EQ(pick->parent, category("Axe"));
    EXPECT_EQ(pick->depth, 2);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Sword"}));

    Item* loose = newTreeRecord(sheet, ITEM_ORDINARY, "Loose", 0);
    DialogSeam seam;
    seam.expectMessage("Can't insert item in root of datasheet").press(IDOK);
    EXPECT_FALSE(insertTreeItemSorted(sheet, box, nullptr, loose));
    // A refused insert leaves the item with the caller, who has to free it.
    freeItem(loose, 1);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Sword"}));

    // A null parent means the top level, where a sublist is accepted. Weapons moves down a row,
    // and its open contents have to move with it.
    Item* shields = newTreeRecord(sheet, ITEM_SUBLIST, "Shields", 0);
    EXPECT_TRUE(insertTreeItemSorted(sheet, box, nullptr, shields));
    EXPECT_EQ(rows(), (Names{"Armour", "Shields", "Weapons", "Axe", "Sword"}));
    EXPECT_EQ(chainNames(sheet->lists[0].items), (Names{"Armour", "Shields", "Weapons"}));
}

TEST_F(DataSheetEditor, EditingASublistWithoutAChangeKeepsItsChildren)
{
    openSublist("Weapons");
    openSublist("Axe");
    Item* axe = category("Axe");
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Axe").press(IDOK);
    command(IDM_MODIFY_ITEM);
    EXPECT_EQ(seam.pending(), 0u);
    // The same record as before, not an equal replacement: an OK without a change must not rebuild
    // the sublist.
    EXPECT_EQ(category("Axe"), axe);
    EXPECT_EQ(chainNames(axe->firstChild), (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
    EXPECT_FALSE(modified());
    // Editing closes the sublist in the outline, so its three rows go while the items stay in the
    // tree.
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Sword"}));
}

TEST_F(DataSheetEditor, RenamingASublistResortsItAndKeepsItsChildren)
{
    openSublist("Weapons");
    selectRow("Axe");
    DialogSeam seam;
    seam.expectPropertySheet("Edit Properties: Axe").setText(IDC_ITEMPROP_NAME, "Zweihander").press(IDOK);
    command(IDM_MODIFY_ITEM);
    // The new name sorts after Sword, so the sublist moves from row 2 to row 3.
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Sword", "Zweihander"}));
    EXPECT_EQ(chainNames(category("Zweihander")->firstChild), (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
    // The children must point to the record that now carries the new name, or later inserts and
    // deletions among them would work on the wrong parent.
    EXPECT_EQ(category("Hand Axe")->parent, category("Zweihander"));
    EXPECT_TRUE(modified());
}

TEST_F(DataSheetEditor, ClearThenUndoPutsTheItemBackAtItsPlace)
{
    openSublist("Weapons");
    openSublist("Axe");
    selectRow("Hand Axe");
    command(IDM_CLEAR);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Battle Axe", "Throwing Axe", "Sword"}));
    EXPECT_TRUE(modified());
    ASSERT_NE(sheet->undoStack, nullptr);
    // One deletion makes one undo entry, so a single undo is enough to bring the item back.
    EXPECT_EQ(sheet->undoStack->size(), 1);
    command(IDM_UNDO);
    // Tree and list box are checked separately, because undo has to put the item back in both.
    EXPECT_EQ(chainNames(category("Axe")->firstChild), (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Battle Axe", "Hand Axe", "Throwing Axe", "Sword"}));
}

TEST_F(DataSheetEditor, CutAndPasteMoveAnItemAndOnlyASublistPastesAtTheTop)
{
    // The clipboard is shared by the whole desktop session, so it is held from the cut to the last
    // paste.
    ClipboardLock clipboard;
    openSublist("Weapons");
    selectRow("Sword");
    command(IDM_CUT);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe"}));
    selectRow("Armour");
    DialogSeam seam;
    seam.expectMessage("Can't insert item in root of datasheet").press(IDOK);
    command(IDM_PASTE);   // Armour is closed: the paste would land at the top
    EXPECT_EQ(seam.pending(), 0u);
    openSublist("Armour");
    // The refused paste must leave the clipboard as it was: this second paste still finds Sword
    // there.
    command(IDM_PASTE);
    EXPECT_EQ(rows(), (Names{"Armour", "Leather", "Sword", "Weapons", "Axe"}));
    ASSERT_NE(category("Sword"), nullptr);
    EXPECT_EQ(category("Sword")->parent, category("Armour"));
}

TEST_F(DataSheetEditor, ADoubleClickOnTheBitmapTogglesAndOnTheNameEdits)
{
    // The bitmap's width is taken from the program's list resources, so the click positions follow
    // the bitmap in use.
    const int indent = 16, bitmap = (int)listResources.closedSize.cx;
    DialogSeam seam;   // first: a click that edits instead of toggling fails, never blocks
    doubleClick("Weapons", bitmap / 2);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Sword"}));
    // one level down the bitmap lies one indent further right
    doubleClick("Axe", indent + bitmap + 4);
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Battle Axe", "Hand Axe", "Throwing Axe", "Sword"}));
    seam.expectPropertySheet("Edit Properties: Axe").press(IDCANCEL);
    // Only the distance past the bitmap differs from the click that toggled: 4 pixels still count
    // as the bitmap, 12 as the name. With a bitmap 16 pixels wide the clicks fall at x = 36 and x
    // = 44.
    doubleClick("Axe", indent + bitmap + 12);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(chainNames(category("Axe")->firstChild), (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
    // Even a cancelled edit leaves the sublist closed, but the data sheet stays unmodified.
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons", "Axe", "Sword"}));
    EXPECT_FALSE(modified());
}

TEST_F(DataSheetEditor, InsertSublistWithNothingSelectedAddsATopLevelSublist)
{
    // Index -1 clears the selection. The list box answers LB_ERR to it even on success, so the
    // result is not checked.
    SendMessageA(box, LB_SETCURSEL, (WPARAM)-1, 0);
    DialogSeam seam;
    seam.expect("datasheetSublist").setText(IDC_DSSUBLIST_NAME, "Bows").press(IDOK);
    command(IDM_INSERT_SUBLIST);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(rows(), (Names{"Armour", "Bows", "Weapons"}));
    EXPECT_TRUE(modified());
}

TEST_F(DataSheetEditor, SaveOfATextDataSheetAsksBeforeWritingItInBinary)
{
    // The question depends on this combination: the preference asks for binary while the open file
    // is text.
    appPreferences.binary = 1;
    std::string before = readWholeFile(sheet->path);
    openSublist("Armour");
    selectRow("Leather");
    command(IDM_CLEAR);
    {
        // Each save has its own block, so this seam is gone before the second save, which expects
        // no question.
        DialogSeam seam;
        seam.expectMessage("You are about to overwrite a text data sheet").press(IDNO);
        command(IDM_FILE_SAVE);
        // at() throws when there was no message, which fails the test instead of reading past the
        // end.
        EXPECT_EQ(seam.messages().at(0).title, "Overwriting Text Data Sheet");
    }
    EXPECT_EQ(readWholeFile(sheet->path), before);
    EXPECT_TRUE(modified());
    {
        // The preference still says binary here. Only the held keys make this save write text.
        ShiftCtrlHeld keys;   // text this once, without asking
        command(IDM_FILE_SAVE);
    }
    EXPECT_FALSE(modified());
    std::string text = readWholeFile(sheet->path);
    // rfind with position 0 can match at the very start only, so this tests how the file begins.
    EXPECT_EQ(text.rfind("\"Data Sheet file v. 1\"", 0), 0u) << text.substr(0, 40);
    EXPECT_EQ(text.find("Leather"), std::string::npos);
    EXPECT_NE(text.find("Throwing Axe"), std::string::npos);

    HWND again = openPath(sandbox.folder().file("armoury.cds"));
    ASSERT_NE(again, nullptr);
    Sheet* reread = dataSheetWindowSheet(again);
    EXPECT_EQ(chainNames(reread->lists[0].items), (Names{"Armour", "Weapons"}));
    // Emptied by the deletion, the sublist must still be written and read back, now without
    // children.
    EXPECT_EQ(findNamed(reread->lists[0].items, "Armour")->firstChild, nullptr);
    EXPECT_EQ(chainNames(findNamed(reread->lists[0].items, "Axe")->firstChild),
              (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
}

TEST_F(DataSheetEditor, SaveAsWritesTheBinaryFormThatReadsBackTheSameWithABackup)
{
    appPreferences.binary = 1;
    appPreferences.makeBackups = 1;
    chosenFile = sandbox.folder().file("copy.cds");
    // An earlier file of the same name has to exist for the backup to have something to keep.
    sandbox.folder().write("copy.cds", "old");
    command(IDM_SAVE_AS);
    EXPECT_FALSE(modified());
    // After Save As the open data sheet is the copy: its name and caption change with it.
    EXPECT_STREQ(sheet->name, "copy.cds");
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "copy.cds");
    std::string bytes = readWholeFile(chosenFile);
    // The size is checked first, because the next line reads four bytes as the file's leading
    // number.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data()), (DWORD)binaryMagic);
    EXPECT_EQ(readWholeFile(sandbox.folder().file("copy.bak")), "old");

    HWND again = openPath(chosenFile);
    ASSERT_NE(again, nullptr);
    Sheet* reread = dataSheetWindowSheet(again);
    EXPECT_TRUE(reread->flags & SHEET_BINARY);
    EXPECT_STREQ(reread->title, "Armoury");
    EXPECT_EQ(reread->level, 3);
    EXPECT_EQ(chainNames(reread->lists[0].items), (Names{"Armour", "Weapons"}));
    EXPECT_EQ(chainNames(findNamed(reread->lists[0].items, "Weapons")->firstChild), (Names{"Axe", "Sword"}));
    ASSERT_NE(reread->gameSystem, nullptr);
    ASSERT_NE(reread->gameSystem->optionDefs, nullptr);
}

TEST_F(DataSheetEditor, ClosingAModifiedDataSheetAsksAndACancelKeepsItOpen)
{
    selectRow("Armour");
    command(IDM_CLEAR);
    {
        DialogSeam seam;
        seam.expectMessage("has been changed").press(IDCANCEL);
        // Cancel has to stop the close altogether. The same question is asked again below, which
        // shows that the sheet is still marked as changed.
        SendMessageA(window, WM_CLOSE, 0, 0);
    }
    EXPECT_TRUE(IsWindow(window));
    DialogSeam seam;
    seam.expectMessage("has been changed").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(DataSheetEditor, ANewDataSheetIsUntitledAndAFailedSaveKeepsItOpen)
{
    DialogSeam seam;
    seam.expect("setGameSystem")
        .inspect([](HWND dlg) {
            HWND combo = GetDlgItem(dlg, IDC_SETGS_COMBO);
            SetWindowTextA(combo, "Glasswater");
            // The notification is sent by hand, as typing into the box would send it, so that the
            // dialog takes up the text before OK is pressed.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_SETGS_COMBO, CBN_EDITCHANGE), (LPARAM)combo);
        })
        .press(IDOK);
    HWND made = openDataSheetWindow(INVALID_HANDLE_VALUE, nullptr, nullptr, true);
    ASSERT_NE(made, nullptr);
    Sheet* fresh = dataSheetWindowSheet(made);
    EXPECT_TRUE(fresh->flags & SHEET_UNTITLED);
    EXPECT_EQ(std::string(fresh->name).rfind("Untitled", 0), 0u);
    EXPECT_STREQ(fresh->pageInfo.text.faceName, "Times New Roman");
    EXPECT_EQ(fresh->pageInfo.leftMargin, 1080);
    // A new data sheet has to be marked as changed, or closing it would not ask.
    markSheetModified(fresh, 1);
    seam.expectMessage("has been changed").press(IDYES);
    // chosenFile is still empty, so the hook reports a cancel. The save fails, and the close has
    // to be given up with it, or the user's work would be lost.
    SendMessageA(made, WM_CLOSE, 0, 0);   // Yes, then the save dialog is cancelled
    EXPECT_TRUE(IsWindow(made));
    EXPECT_EQ(seam.pending(), 0u);
}

// Data Sheet Information ----------------------------------------------------------------

class DataSheetInfo : public DataSheetEditor {
protected:
    // The base runs first, because start-up works with the source folder: the value kept here is
    // the one it left. The program is then pointed at a folder with known files, of which
    // notes.txt belongs in neither list.
    void SetUp() override
    {
        DataSheetEditor::SetUp();
        savedSource = sourceDirectory;
        sourceDirectory = files.path();
        for (const char* name : {"crest.lgo", "arms.lgo", "arms.hlp", "guide.help", "notes.txt"})
            files.write(name, "x");
    }
    void TearDown() override
    {
        sourceDirectory = savedSource;
        DataSheetEditor::TearDown();
    }
    // Static, like text() below, so that the inspect lambdas can call it without capturing the
    // test.
    static Names comboItems(HWND dlg, int id)
    {
        Names names;
        HWND combo = GetDlgItem(dlg, id);
        for (int i = 0; i < (int)SendMessageA(combo, CB_GETCOUNT, 0, 0); i++) {
            // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest entry. The
            // entries are file names, which fit in MAX_PATH.
            char text[MAX_PATH] = "";
            SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
            names.push_back(text);
        }
        return names;
    }
    static std::string text(HWND dlg, int id)
    {
        char buffer[4096] = "";
        GetDlgItemTextA(dlg, id, buffer, sizeof buffer);
        return buffer;
    }

    // Apart from the sandbox folder, so that the combo boxes can offer nothing but the files
    // written in SetUp.
    TempFolder files;
    std::string savedSource;
};

TEST_F(DataSheetInfo, TheDialogShowsTheHeaderAndOffersTheSourceFolderFiles)
{
    // Written straight into the sheet, which does not mark it as changed. The check at the end
    // therefore speaks for the dialog alone.
    strcpy(sheet->logo, "arms.lgo");
    DialogSeam seam;
    seam.expect("datasheetInfo")
        .inspect([](HWND dlg) {
            char caption[64] = "";
            GetWindowTextA(dlg, caption, sizeof caption);
            EXPECT_STREQ(caption, "Data Sheet Information");
            EXPECT_EQ(text(dlg, IDC_DSINFO_TITLE), "Armoury");
            EXPECT_EQ(text(dlg, IDC_DSINFO_COPYRIGHT), "Made for the tests");
            EXPECT_EQ(text(dlg, IDC_DSINFO_LEVEL), "3");
            EXPECT_EQ(text(dlg, IDC_DSINFO_LOGO), "arms.lgo");
            EXPECT_EQ(text(dlg, IDC_DSINFO_HELP), "");
            Names logos = comboItems(dlg, IDC_DSINFO_LOGO);
            // Sorted so that only the contents count. Exactly two entries also shows that the logo
            // already in use is not listed twice.
            std::sort(logos.begin(), logos.end());
            EXPECT_EQ(logos, (Names{"arms.lgo", "crest.lgo"}));
            EXPECT_EQ(comboItems(dlg, IDC_DSINFO_HELP), (Names{"arms.hlp", "guide.help"}));
        })
        .press(IDCANCEL);
    command(IDM_DATASHEET_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_FALSE(modified());
}

TEST_F(DataSheetInfo, OkStoresTheFieldsAndTheyAreSavedWithTheDataSheet)
{
    // Text preference and text file agree, so the save below asks nothing and needs no
    // expectation.
    appPreferences.binary = 0;
    DialogSeam seam;
    seam.expect("datasheetInfo")
        .setText(IDC_DSINFO_TITLE, "Armoury II")
        .setText(IDC_DSINFO_COPYRIGHT, "")
        .setText(IDC_DSINFO_LEVEL, "65535")
        .selectCombo(IDC_DSINFO_LOGO, "crest.lgo")
        .selectCombo(IDC_DSINFO_HELP, "guide.help")
        .press(IDOK);
    command(IDM_DATASHEET_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(modified());
    EXPECT_STREQ(sheet->title, "Armoury II");
    EXPECT_EQ(sheet->copyright, nullptr);
    // The largest level accepted, 2^16 - 1. The next test refuses 65536.
    EXPECT_EQ(sheet->level, 65535);
    EXPECT_STREQ(sheet->logo, "crest.lgo");
    EXPECT_STREQ(sheet->help, "guide.help");

    command(IDM_FILE_SAVE);
    EXPECT_FALSE(modified());
    HWND again = openPath(sheet->path);
    ASSERT_NE(again, nullptr);
    Sheet* reread = dataSheetWindowSheet(again);
    EXPECT_STREQ(reread->title, "Armoury II");
    EXPECT_EQ(reread->level, 65535);
    EXPECT_STREQ(reread->logo, "crest.lgo");
    EXPECT_STREQ(reread->help, "guide.help");
}

TEST_F(DataSheetInfo, ALevelTheFileCannotHoldIsRefusedAndTheDialogStays)
{
    DialogSeam seam;
    // The reference is kept so that the loop can add steps to this one dialog. They are played in
    // the order they are added.
    DialogExpectation& dialog = seam.expect("datasheetInfo").setText(IDC_DSINFO_TITLE, "Changed");
    // One above the limit, a negative, a word, nothing, and 2^32 + 3. The last would wrap to 3 in
    // 32 bits, a valid level and the very one the sheet has, so it shows that overflow is noticed.
    const char* refused[] = {"65536", "-1", "twelve", "", "4294967299"};
    for (const char* level : refused) {
        dialog.setText(IDC_DSINFO_LEVEL, level).press(IDOK).inspect([this](HWND dlg) {
            EXPECT_TRUE(IsWindow(dlg));
            // The title field already reads "Changed", so this shows that a refused level keeps
            // the other fields from being stored as well.
            EXPECT_STREQ(sheet->title, "Armoury");
        });
    }
    dialog.press(IDCANCEL);
    // only now: a further expectation may move the dialog's
    for (size_t i = 0; i < std::size(refused); i++)
        seam.expectMessage("Level must be less than 65536").press(IDOK);
    command(IDM_DATASHEET_INFO);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(seam.messages().size(), std::size(refused));
    EXPECT_STREQ(sheet->title, "Armoury");
    EXPECT_EQ(sheet->level, 3);
    EXPECT_FALSE(modified());
}

// Print Preview ---------------------------------------------------------------------------

class DataSheetPrint : public DataSheetEditor {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        DataSheetEditor::SetUp();
        // Skipping leaves SetUp at once, but TearDown still runs, so it has to cope with a print
        // hook that was never set.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // The answer is a global that also counts how often the print dialog was shown. A fresh
        // one starts each test from zero.
        printAnswer = PrintAnswer{};
        printAnswer.output = output.file("listing.ps");
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override
    {
        printDialogHook = nullptr;
        DataSheetEditor::TearDown();
    }
    std::string printed() const { return readWholeFile(printAnswer.output); }

    TempFolder output;
};

TEST_F(DataSheetPrint, PrintPreviewShowsTheListingAndItsPrintButtonPrintsIt)
{
    // The empty face name is why Page Setup comes up before the preview.
    ASSERT_EQ(sheet->pageInfo.text.faceName[0], 0);   // the file has no page layout
    int shown = 0;
    DialogSeam seam;
    seam.expect("PageSetup").press(IDOK);
    // The page count is read while the preview is open, before its Print button is pressed.
    seam.expect("PrintPreview").inspect([&](HWND) { shown = previewPageCount(); }).press(IDC_PREVIEW_PRINT);
    command(IDM_PRINT_PREVIEW_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u);
    // Accepting Page Setup stores a layout in the data sheet, and that is a change to it.
    EXPECT_TRUE(modified());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(printed()), 1);
}

TEST_F(DataSheetPrint, CancellingThePreviewPrintsNothing)
{
    // With a face name in place Page Setup is not raised, and the command goes straight to the
    // preview.
    strcpy(sheet->pageInfo.text.faceName, "Times New Roman");
    DialogSeam seam;
    seam.expect("PrintPreview").press(IDCANCEL);
    command(IDM_PRINT_PREVIEW_TEMPLATE);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(printAnswer.shown, 0);
    // What readWholeFile gives for a file that does not exist: not even an empty listing was
    // written.
    EXPECT_EQ(printed(), "<missing>");
}

TEST_F(DataSheetPrint, PrintingFromTheCommandLinePrintsTheListingAndClosesTheProgram)
{
    // Printing moves the current folder, so it is put back before the output is looked at.
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    openCommandLine(frame, ("/p \"" + sandbox.folder().file("armoury.cds") + "\"").c_str());
    SetCurrentDirectoryA(folder);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(printed()), 1);
    MSG msg;
    // The close is posted to the frame, not sent, so it is still in the queue. Taking it out keeps
    // TearDown's message pump from acting on it.
    EXPECT_TRUE(PeekMessageA(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// Merge Data Sheet ----------------------------------------------------------------------

class DataSheetMerge : public DataSheetEditor {
protected:
    // Runs the merge to its end, so expected conflicts have to be set up before the call.
    void mergeFixture(const char* topic, const char* name)
    {
        sandbox.folder().write(name, readWholeFile(fixturePath(topic, name)));
        chosenFile = sandbox.folder().file(name);
        command(IDM_MERGE_DATASHEET);
    }
    // Looks at the top level of the options only: folders are passed over, not entered, and the
    // test for one comes before the leaf is read. The text returned belongs to the sheet.
    const char* optionValue(const char* name)
    {
        for (const OptionDef* def = sheet->gameSystem->optionDefs; def; def = def->next)
            if (!isOptionFolder(def) && strcmp(def->leaf.name, name) == 0)
                return def->leaf.value;
        return nullptr;
    }
    // Counts within one level. It is needed for duplicates, which findNamed cannot show because it
    // stops at the first.
    int count(Item* chain, const char* name)
    {
        int n = 0;
        for (Item* item = chain; item; item = item->next)
            n += strcmp(item->name, name) == 0;
        return n;
    }
};

TEST_F(DataSheetMerge, MergingADataSheetIntoItselfAsksAndChangesNothing)
{
    DialogSeam seam;
    // The fixture is written over the open file with the same contents and then chosen, so the
    // merge is given the path of the data sheet already open.
    mergeFixture("datasheeteditor", "armoury.cds");
    EXPECT_TRUE(seam.dialogs().empty());
    EXPECT_TRUE(seam.messages().empty());
    EXPECT_FALSE(modified());
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons"}));
    EXPECT_EQ(chainNames(category("Axe")->firstChild), (Names{"Battle Axe", "Hand Axe", "Throwing Axe"}));
}

TEST_F(DataSheetMerge, EachConflictIsSettledAsAnsweredAndNewContentsArrive)
{
    DialogSeam seam;
    // The conflicts arrive in tree order, Leather in Armour and then Sword in Weapons, with the
    // options after all the items. The expectations must be listed in that order.
    seam.expect("mergeConflict")
        .inspect([](HWND dlg) {
            char text[256] = "";
            GetDlgItemTextA(dlg, IDC_MERGE_TEXT, text, sizeof text);
            EXPECT_STREQ(text, "'Leather' exists in both the original data sheet and the one being merged.");
        })
        .press(MERGE_KEEP_BOTH);
    seam.expect("mergeConflict").press(MERGE_KEEP);        // Sword
    seam.expect("mergeConflict").press(MERGE_OVERWRITE);   // the option Keen
    mergeFixture("datasheeteditor", "armoury-more.cds");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_TRUE(modified());
    EXPECT_EQ(count(category("Armour")->firstChild, "Leather"), 2);
    // Keeping leaves the cost at 5. The incoming Sword costs 7, as the next test shows.
    EXPECT_EQ(category("Sword")->cost, 5);
    EXPECT_EQ(chainNames(category("Weapons")->firstChild), (Names{"Axe", "Mace", "Sword"}));
    EXPECT_EQ(chainNames(category("Axe")->firstChild), (Names{"Battle Axe", "Double Axe", "Hand Axe", "Throwing Axe"}));
    EXPECT_EQ(chainNames(category("Shields")->firstChild), (Names{"Buckler", "Tower"}));
    EXPECT_EQ(rows(), (Names{"Armour", "Shields", "Weapons"}));
    EXPECT_STREQ(optionValue("Keen"), "sharper");
    EXPECT_STREQ(optionValue("Heavy"), "yes");
}

TEST_F(DataSheetMerge, OverwriteAllSettlesTheLaterItemsAndTheOptionsWithoutAsking)
{
    // Opened so that the replaced Leather has a row: the list box must then show the new record
    // and not the old one.
    openSublist("Armour");
    DialogSeam seam;
    seam.expect("mergeConflict").press(MERGE_OVERWRITE_ALL);
    mergeFixture("datasheeteditor", "armoury-more.cds");
    // One dialog in all: the answer given for Leather also covers Sword and the option Keen.
    EXPECT_EQ(seam.dialogs(), (Names{"mergeConflict"}));
    EXPECT_EQ(count(category("Armour")->firstChild, "Leather"), 1);
    EXPECT_EQ(category("Leather")->cost, 9);
    EXPECT_EQ(category("Sword")->cost, 7);
    EXPECT_STREQ(optionValue("Keen"), "sharper");
    EXPECT_EQ(rows(), (Names{"Armour", "Leather", "Shields", "Weapons"}));
}

TEST_F(DataSheetMerge, CancelEndsTheWholeMergeKeepingWhatCameBefore)
{
    DialogSeam seam;
    // The first conflict is Leather. Shields and the options come later in the merge, so none of
    // them may arrive.
    seam.expect("mergeConflict").press(IDCANCEL);
    mergeFixture("datasheeteditor", "armoury-more.cds");
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(category("Leather")->cost, 2);
    EXPECT_EQ(category("Shields"), nullptr);
    EXPECT_STREQ(optionValue("Keen"), "sharp");
    EXPECT_EQ(optionValue("Heavy"), nullptr);
}

TEST_F(DataSheetMerge, AnotherGameSystemOrAnotherKindOfFileIsRefused)
{
    {
        DialogSeam seam;
        seam.expectMessage(
                "The selected data sheet uses the 'Tallyhold' game system. The current data sheet uses "
                "'Armourers.'")
            .press(IDOK);
        // The file is a proper data sheet, so the refusal comes from its game system and not from
        // its format.
        mergeFixture("scriptlists", "extra.cds");
    }
    {
        DialogSeam seam;
        seam.expectMessage("'notes.txt' is not a data sheet file").press(IDOK);
        sandbox.folder().write("notes.txt", "just words\r\n");
        chosenFile = sandbox.folder().file("notes.txt");
        command(IDM_MERGE_DATASHEET);
    }
    EXPECT_FALSE(modified());
    EXPECT_EQ(rows(), (Names{"Armour", "Weapons"}));
}

}   // namespace
