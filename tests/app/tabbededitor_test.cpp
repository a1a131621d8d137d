/*
 * Tests of the tabbed data sheet editor, which drive it through window messages against a sheet
 * written into a sandbox folder. A test first gets an editor, by openStores or by File New,
 * because the helpers for the tree, the commands and the categories all go through the shared
 * editor pointer. Commands and notifications are sent, not posted, so a dialog they raise runs
 * before the call returns, and its answers must be queued in a DialogSeam beforehand. Results are
 * then read from the document, from the tree and list controls, and from the file on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "sheetfixture.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/frame/frame.h"
#include "windows/frame/newfiledialog.h"
#include "windows/frame/recentfiles.h"

namespace {

// A null folder gives a printable placeholder, so a failed comparison shows text instead of
// crashing.
std::string folderNameOf(MdsFolder* folder) { return folder ? folder->name : "<none>"; }

class TabbedEditorTest : public SheetFixture {
protected:
    void TearDown() override
    {
        // The hook is global, so one set by a test would otherwise still answer the file dialogs
        // of the tests after it.
        fileDialogHook = nullptr;
        SheetFixture::TearDown();
    }
    // A copy of a fixture in the sandbox; the editor open on it.
    HWND openStores(const char* name = "stores.mds", const std::string& text = "")
    {
        path = sandbox.folder().file(name);
        // Empty text stands for the fixture's own contents, so this helper cannot be used to open
        // an empty file.
        sandbox.folder().write(name, text.empty() ? readWholeFile(fixturePath("tabbed", "stores.mds")) : text);
        HWND window = open(path);
        // Tests of a refused file look only at the returned window; the others check editor for
        // null before they use it.
        editor = tabbedEditorOf(window);
        return window;
    }
    // The cast is unchecked. It holds because the top-level elements used here are folders, and
    // the index must lie within the document's elements.
    MdsFolder* category(int index) { return static_cast<MdsFolder*>(editor->document.elements[(size_t)index]); }
    // The texts of the tree items under the item (the root for none), in the tree's order.
    std::vector<std::string> treeLabels(HTREEITEM parent = nullptr)
    {
        // Only one level is read: the walk takes the first child, or the first root item, and then
        // goes from sibling to sibling without descending.
        std::vector<std::string> labels;
        HTREEITEM item = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                                 (LPARAM)parent);
        for (; item; item = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
            // The tree view writes into the buffer it is given, so pszText and cchTextMax are set
            // before the query. A label longer than 63 characters would come back cut.
            char text[64] = "";
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = item;
            tv.pszText = text;
            tv.cchTextMax = sizeof text;
            SendMessageA(editor->tree, TVM_GETITEMA, 0, (LPARAM)&tv);
            labels.push_back(text);
        }
        return labels;
    }
    // Moving the caret makes the tree notify the editor, which then shows that folder's rows.
    // Pumping afterwards lets messages still in the queue run before the test looks at the list.
    void select(MdsFolder* folder)
    {
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
        pumpMessages();
    }
    // The zero high word of WPARAM is what a menu choice sends. The call returns once the command
    // is done, including any modal dialog it opens.
    void command(UINT id) { SendMessageA(editor->window, WM_COMMAND, id, 0); }
    // What the tree view sends when the user has typed a new label and pressed Enter.
    void endLabelEdit(MdsFolder* folder, const char* text)
    {
        // pszText is not const, so the label is copied into a writable string that lives until the
        // message has been handled.
        std::string typed = text;
        NMTVDISPINFOA info = {};
        info.hdr.hwndFrom = editor->tree;
        info.hdr.idFrom = IDC_MDS_TREE;
        info.hdr.code = TVN_ENDLABELEDITA;
        info.item.hItem = folder->treeItem;
        info.item.mask = TVIF_TEXT;
        info.item.pszText = typed.data();
        // The tree view itself never began an edit, so it does not change the label on its own. A
        // new label seen later by treeLabels was put there by the editor's handler.
        SendMessageA(editor->window, WM_NOTIFY, IDC_MDS_TREE, (LPARAM)&info);
    }
    std::string windowTitle(HWND window)
    {
        char text[100] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

    std::string path;
    TabbedEditor* editor = nullptr;
};

TEST_F(TabbedEditorTest, FileOpenShowsTheFoldersSortedAndTheSelectedFoldersRows)
{
    HWND window = openStores();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetParent(window), appState.mdiClient);
    EXPECT_EQ(windowTitle(window), "stores.mds");
    EXPECT_FALSE(editor->modified);
    EXPECT_FALSE(editor->isNew);
    // The tree sorts its labels; the document keeps the file's order.
    EXPECT_EQ(treeLabels(), (std::vector<std::string>{"Boats", "Stores"}));
    EXPECT_EQ(folderNameOf(category(0)), "Stores");
    EXPECT_EQ(treeLabels(category(0)->treeItem), (std::vector<std::string>{"Anchors", "Ropes"}));

    // Nothing is assumed about the folder shown after opening; the checks on the list and header
    // below need this selection.
    select(category(0));
    EXPECT_EQ(editor->shownFolder, category(0));
    // The list has a row for each direct child, folders included, so row numbers and indexes into
    // children are the same.
    ASSERT_EQ(SendMessageA(editor->list, LB_GETCOUNT, 0, 0), 8);
    // Each row carries a pointer to its element as item data, which the drawing test further down
    // also passes by hand.
    EXPECT_EQ((MdsElement*)SendMessageA(editor->list, LB_GETITEMDATA, 2, 0), category(0)->children[2]);
    // The folder's widths, and the first row's titles: a folder row has none.
    EXPECT_EQ(editor->header.rightEdges, (std::vector<int>{120, 180, 260}));
    EXPECT_EQ(editor->header.macroName, "");
    pickListRow(editor->list, 2);
    EXPECT_EQ(editor->header.macroName, "tool");
    EXPECT_EQ(editor->header.titles[0], "Macro");
    EXPECT_EQ(editor->header.titles[1], "name");
    EXPECT_EQ(editor->header.titles[2], "cost");
    // A call written with another case links to the same macro.
    pickListRow(editor->list, 7);
    EXPECT_EQ(editor->header.macroName, "tool");
    pickListRow(editor->list, 3);
    EXPECT_EQ(editor->header.macroName, "") << "a comment row clears the titles";

    // A sublist never shown takes a copy of its parent's widths.
    MdsFolder* ropes = static_cast<MdsFolder*>(category(0)->children[0]);
    ASSERT_EQ(ropes->name, "Ropes");
    EXPECT_FALSE(ropes->columnWidths);
    select(ropes);
    // The first three edges are the parent's, and a fourth is added 100 beyond the last: 260 + 100
    // = 360.
    EXPECT_EQ(editor->header.rightEdges, (std::vector<int>{120, 180, 260, 360})) << "one column more for rope's";
    // Title 0 belongs to the macro column, so title 3 is that of the third argument.
    EXPECT_EQ(editor->header.titles[3], "cost");
    ASSERT_TRUE(ropes->columnWidths);

    // Its menu and keys while it is active.
    HMENU menu = GetMenu(frame);
    char text[32] = "";
    // A popup has no command id to look up, so it is found by position, counted from 0: this is
    // the fourth entry of the menu bar.
    GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Insert");
    // With a null buffer the call returns only the number of keys, which sizes the vector for the
    // second call to fill.
    std::vector<ACCEL> keys((size_t)CopyAcceleratorTableA(appState.currentAccelerators, nullptr, 0));
    CopyAcceleratorTableA(appState.currentAccelerators, keys.data(), (int)keys.size());
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                            [](const ACCEL& k) { return k.key == 'E' && k.cmd == IDM_EDIT_CELLS_AS_TEXT; }));
}

TEST_F(TabbedEditorTest, AFileThatCannotBeReadLeavesNoWindowAndALevelMismatchOnlyWarns)
{
    {
        DialogSeam seam;
        seam.expectMessage("The format of this file cannot be recognized.").press(IDOK);
        EXPECT_EQ(openStores("broken.mds", "\"Macro Data Sheet\"\r\nrubbish\r\n"), nullptr);
        // The refused file must not leave an empty child behind in the MDI client either.
        EXPECT_EQ(GetWindow(appState.mdiClient, GW_CHILD), nullptr);
    }
    {
        DialogSeam seam;
        // The bad entry is the third line of the text below, so the message has to count lines
        // from 1.
        seam.expectMessage("on line 3").press(IDOK);
        EXPECT_EQ(openStores("cut.mds", "\"Macro Data Sheet file v. 1\"\r\ngamesystem Glasswater\r\nbogus 1\r\n"),
                  nullptr);
    }
    std::string text = readWholeFile(fixturePath("tabbed", "stores.mds"));
    // The 7 is the length of "level 2". If the fixture lost that text, find would return npos and
    // replace would throw, so the test cannot go on with an unchanged file.
    text.replace(text.find("level 2"), 7, "level 3");
    DialogSeam seam;
    seam.expectMessage("does not match the level of this file.There may be incompatibilities").press(IDOK);
    ASSERT_NE(openStores("level.mds", text), nullptr);
    EXPECT_EQ(seam.messages()[0].title, "Level Mismatch");
    // The warning does not correct anything: the document keeps the level read from the file.
    EXPECT_EQ(editor->document.level, 3);
}

TEST_F(TabbedEditorTest, FileNewStartsUntitledWithTheGameSystemsFoldersAndClosesWithoutAQuestion)
{
    // The counter is global and other tests may have raised it, so the expected title is worked
    // out from its value before the command: 0 gives "Untitled", 3 gives "Untitled 3".
    int before = untitledCounter;
    DialogSeam seam;
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) { clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 3); })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    SendMessageA(frame, WM_COMMAND, IDM_FILE_NEW, 0);
    pumpMessages();
    HWND window = activeMdiChild();
    editor = tabbedEditorOf(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isNew && editor->untitled);
    EXPECT_EQ(windowTitle(window), before == 0 ? "Untitled" : "Untitled " + std::to_string(before));
    EXPECT_EQ(editor->document.gameSystemName, "Glasswater");
    EXPECT_EQ(editor->document.level, 2);
    // The game system's categories, without their items.
    ASSERT_FALSE(editor->document.elements.empty());
    for (MdsElement* element : editor->document.elements) {
        ASSERT_TRUE(element->isFolder());
        for (MdsElement* child : static_cast<MdsFolder*>(element)->children)
            EXPECT_TRUE(child->isFolder());
    }
    EXPECT_EQ(treeLabels().size(), editor->document.elements.size());

    // Taken after the sheet was made, so the comparison covers the closing alone: an untitled
    // sheet has no path to add to the list.
    std::vector<std::string> recent = recentFiles();
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window)) << "nothing changed: no question";
    EXPECT_EQ(recentFiles(), recent);
}

TEST_F(TabbedEditorTest, AChangedSheetAsksOnCloseAndAnUntitledOneStaysWhenSaveAsIsCancelled)
{
    DialogSeam seam;
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) { clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 3); })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    SendMessageA(frame, WM_COMMAND, IDM_FILE_NEW, 0);
    HWND window = activeMdiChild();
    editor = tabbedEditorOf(window);
    ASSERT_NE(editor, nullptr);
    // One new category is enough to mark the sheet as changed, which is what makes closing ask.
    command(IDM_NEW_CATEGORY);
    EXPECT_TRUE(editor->modified);

    // FALSE with an error of 0 is how the common dialogs report that the user cancelled; a nonzero
    // error would mean the dialog failed.
    fileDialogHook = [](OPENFILENAMEA*, bool, DWORD* error) -> BOOL {
        *error = 0;
        return FALSE;
    };
    // Yes on a sheet without a file leads to Save As, and the hook cancels that, so the close as a
    // whole must be given up. Each later answer is queued just before the close that needs it.
    seam.expectMessage("has been changed.\n\nSave Changes?").press(IDYES);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "Save As was cancelled";
    seam.expectMessage("has been changed").press(IDCANCEL);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    // Only No lets the window go without saving; the two answers before it left it open.
    seam.expectMessage("has been changed").press(IDNO);
    SendMessageA(window, WM_CLOSE, 0, 0);
    pumpMessages();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(TabbedEditorTest, NewFoldersAreNumberedAndARenameMustDifferFromEverySiblingInAnyCase)
{
    // The next number is one above the highest in use, and gaps are not filled: with "Untitled 5"
    // and a plain "Untitled" present it is 6. A plain "Untitled" counts as 0. Case is ignored, and
    // a name that merely begins with the word, such as "Untitledness", counts like the plain one.
    const struct {
        std::vector<std::string> names;
        const char* next;
    } cases[] = {
        {{}, "Untitled"},
        {{"Untitled"}, "Untitled 1"},
        {{"Stores", "Untitled 5", "Untitled"}, "Untitled 6"},
        {{"untitled 3"}, "Untitled 4"},
        {{"Untitledness"}, "Untitled 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uniqueUntitledName(c.names), c.next) << c.names.size();

    openStores();
    ASSERT_NE(editor, nullptr);
    command(IDM_NEW_CATEGORY);
    command(IDM_NEW_CATEGORY);
    // Two categories come from the file and two from the commands; new ones go to the end of the
    // document.
    ASSERT_EQ(editor->document.elements.size(), 4u);
    EXPECT_EQ(category(2)->name, "Untitled");
    EXPECT_EQ(category(3)->name, "Untitled 1");
    // The new categories set the flag, so it is cleared here to show that the refused renames
    // leave it alone.
    editor->modified = false;

    MdsFolder* boats = category(1);
    // "stores" clashes with a sibling in another case. The other two are the folder's own name, so
    // neither a change of case alone nor the same name again may alter the folder or mark the
    // sheet.
    for (const char* refused : {"stores", "BOATS", "Boats"}) {
        endLabelEdit(boats, refused);
        EXPECT_EQ(boats->name, "Boats") << refused;
    }
    EXPECT_FALSE(editor->modified);
    endLabelEdit(boats, "Barges");
    EXPECT_EQ(boats->name, "Barges");
    EXPECT_TRUE(editor->modified) << "a rename must be saved";
    EXPECT_EQ(treeLabels(), (std::vector<std::string>{"Barges", "Stores", "Untitled", "Untitled 1"}));

    // New Sublist goes after the folders of the selected one, however far down its row.
    select(category(0));
    SetFocus(editor->list);
    // Row 5 lies among the items, yet the new sublist must land at index 2, right after Ropes and
    // Anchors, so that folders stay ahead of items.
    pickListRow(editor->list, 5);
    command(IDM_INSERT_SUBLIST);
    // The eight children of the fixture and the new one.
    ASSERT_EQ(category(0)->children.size(), 9u);
    EXPECT_EQ(category(0)->children[2]->kind, kMdsSublist);
    EXPECT_EQ(static_cast<MdsFolder*>(category(0)->children[2])->name, "Untitled");
}

TEST_F(TabbedEditorTest, DeletingAsksForFoldersOnlyAndColumnsChangeEveryCallOfTheMacro)
{
    openStores();
    ASSERT_NE(editor, nullptr);
    MdsFolder* stores = category(0);
    select(stores);
    // Delete works on the pane that has the focus, here the list; the last part of the test moves
    // the focus to the tree.
    SetFocus(editor->list);
    pumpMessages();
    DialogSeam seam;
    // A folder row asks first; No keeps it.
    pickListRow(editor->list, 0);
    // Queued before the key press, because the question is raised and answered inside pressKey.
    seam.expectMessage("Are you sure you want to delete the Ropes folder?").press(IDNO);
    pressKey(editor->list, VK_DELETE);
    EXPECT_EQ(stores->children.size(), 8u);
    EXPECT_FALSE(editor->modified);
    // A call goes without a question.
    pickListRow(editor->list, 2);
    pressKey(editor->list, VK_DELETE);
    ASSERT_EQ(stores->children.size(), 7u);
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCOUNT, 0, 0), 7);

    // Gaff (row 3) and Pole (row 6) call tool; Delete Column on the cost column removes
    // the cost from both.
    auto* gaff = static_cast<MdsMacroCall*>(stores->children[3]);
    // Both row numbers are those after the deletion above: Pole was row 7 when the file was
    // opened. The casts are unchecked and rely on these rows being macro calls.
    auto* pole = static_cast<MdsMacroCall*>(stores->children[6]);
    ASSERT_EQ(gaff->name, "tool");
    pickListRow(editor->list, 3);
    // Column 0 is the macro's name and column n is argument n - 1, so there is no argument to
    // delete here.
    gaff->setCurrentColumn(0);
    command(IDM_DELETE_COLUMN);
    EXPECT_EQ(gaff->arguments.size(), 2u) << "nothing on the name column";
    // Column 2 is arguments[1], the cost. It goes from Pole too, although only Gaff's row is
    // selected, because both call the same macro.
    gaff->setCurrentColumn(2);
    command(IDM_DELETE_COLUMN);
    EXPECT_EQ(gaff->arguments, std::vector<std::string>{"Gaff"});
    EXPECT_EQ(pole->arguments, std::vector<std::string>{"Pole"});
    // A new column goes in before the current one: at column 1 the empty argument becomes
    // arguments[0] and pushes "Gaff" to index 1.
    gaff->setCurrentColumn(1);
    command(IDM_INSERT_COLUMN);
    EXPECT_EQ(gaff->arguments, (std::vector<std::string>{"", "Gaff"}));
    EXPECT_EQ(pole->arguments, (std::vector<std::string>{"", "Pole"}));
    // On the name column the new one goes past the macro's last argument.
    gaff->setCurrentColumn(0);
    command(IDM_INSERT_COLUMN);
    EXPECT_EQ(gaff->arguments, (std::vector<std::string>{"", "Gaff", ""}));

    // A folder in the tree: Delete asks there too, and Yes removes it with its rows.
    SetFocus(editor->tree);
    pumpMessages();
    // The folder is picked up before the command, since afterwards index 1 holds another element.
    MdsFolder* anchors = static_cast<MdsFolder*>(stores->children[1]);
    select(anchors);
    seam.expectMessage("delete the Anchors folder?").press(IDYES);
    command(IDM_DELETE_ITEM);
    EXPECT_EQ(treeLabels(stores->treeItem), std::vector<std::string>{"Ropes"});
    // Seven children were left after the first deletion, and Anchors was one of them.
    EXPECT_EQ(stores->children.size(), 6u);
}

TEST_F(TabbedEditorTest, SaveChecksTheElementsFirstAndWritesThroughATemporaryFile)
{
    openStores();
    ASSERT_NE(editor, nullptr);
    MdsFolder* stores = category(0);
    select(stores);
    // An option right after the folders, with no item before it: the check finds it.
    ASSERT_EQ(stores->children[2]->kind, kMdsMacroCall);
    ASSERT_EQ(stores->children[5]->kind, kMdsOption);
    std::swap(stores->children[2], stores->children[5]);
    // The swap changes the document behind the editor's back, so the flag is set by hand.
    editor->modified = true;
    std::string before = readWholeFile(path);
    DialogSeam seam;
    seam.expect("DispMDSErrors")
        .inspect([&](HWND dlg) {
            // This runs while the dialog is still open, so the faulty row must already be selected
            // before a button is pressed.
            EXPECT_EQ(listRows(findControl(dlg, IDC_MDSERRORS_LIST)),
                      std::vector<std::string>{"Option does not follow an item."});
            EXPECT_EQ(editor->shownFolder, stores);
            EXPECT_EQ(SendMessageA(editor->list, LB_GETCURSEL, 0, 0), 2) << "the error's row is shown";
        })
        .press(IDOK);
    command(IDM_FILE_SAVE);
    EXPECT_EQ(readWholeFile(path), before) << "Goto Error saves nothing";
    EXPECT_TRUE(editor->modified);

    // The order is still wrong, so the same dialog comes up again; this button saves in spite of
    // the errors.
    seam.expect("DispMDSErrors").press(IDC_MDSERRORS_SAVE);
    command(IDM_FILE_SAVE);
    EXPECT_FALSE(editor->modified);
    std::string written = readWholeFile(path);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // file begins.
    EXPECT_EQ(written.rfind("# NOTE", 0), 0u);
    // The option now follows directly on the end of the last folder and precedes the comment,
    // which shows that the swapped order was written.
    EXPECT_NE(written.find("\t\tend \r\n\t\topt text Tarred 1 end \r\n\tcomment \"Sold by the crate\""),
              std::string::npos)
        << written;
    // No temporary file is left beside it.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(sandbox.folder().file("ds*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    // The handle is valid only if a leftover was found, that is, when the check above has failed.
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    // A file that cannot be made keeps the sheet changed.
    editor->document.path = sandbox.folder().file("missing\\stores.mds");
    editor->modified = true;
    // Swapping back restores a valid order, so the element check passes and only the writing can
    // fail.
    std::swap(stores->children[2], stores->children[5]);
    seam.expectMessage("Unable to create data sheet").press(IDOK);
    command(IDM_FILE_SAVE);
    EXPECT_TRUE(editor->modified);
}

TEST_F(TabbedEditorTest, PanesSplitterRowsAndTheCellsSetting)
{
    openStores();
    ASSERT_NE(editor, nullptr);
    // The splitter's line stays 56 pixels from either edge.
    editor->clientHeight = 400;
    // With a height of 400 the line may lie from 56 to 400 - 56 = 344, so 10 is raised to 56 and
    // 390 is lowered to 344.
    for (auto [y, top] : {std::pair{10, 56}, {56, 56}, {200, 200}, {344, 344}, {390, 344}})
        EXPECT_EQ(splitterLineTop(*editor, y), top) << y;
    editor->treeHeight = 300;
    editor->headerHeight = 20;
    // The header takes 20 and another 4 are set aside, which leaves 296 of the 320. The tree's 300
    // does not fit, so each pane gets 148.
    layoutPanes(*editor, 300, 320);
    EXPECT_EQ(editor->treeHeight, (320 - 20 - 4) / 2) << "too little room: the two share it";
    EXPECT_EQ(editor->listHeight, 320 - editor->treeHeight - 20 - 4);
    layoutPanes(*editor, 300, 600);
    // The reduced height has replaced the old one: more room does not bring back the 300.
    EXPECT_EQ(editor->treeHeight, 148) << "enough room: the tree keeps its height";

    // The pairs fit a rise of a tenth in each channel: 200 gives 220, 240 would give 264 and stops
    // at 255, and 0 stays 0.
    for (auto [from, to] : {std::pair{200, 220}, {240, 255}, {0, 0}})
        EXPECT_EQ(selectedRowColour(RGB(from, from, from)), RGB(to, to, to)) << from;

    // A call row draws its cells' text and lines into the list's DC.
    select(category(0));
    // The draw request is built by hand and aimed at an off-screen bitmap, so the pixels can be
    // read without painting the real list.
    MemoryCanvas canvas(400, 20);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = IDC_MDS_LIST;
    draw.itemID = 2;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = editor->list;
    draw.hDC = canvas.dc();
    draw.rcItem = {0, 0, 400, 20};
    draw.itemData = (ULONG_PTR)category(0)->children[2];
    EXPECT_TRUE(SendMessageA(editor->window, WM_DRAWITEM, IDC_MDS_LIST, (LPARAM)&draw));
    // Glyph shapes depend on the font, so the dark pixels are counted and compared with a low
    // bound, not with an exact picture.
    int dark = 0;
    for (int x = 0; x < 400; x++)
        for (int y = 0; y < 20; y++)
            dark += GetRValue(canvas.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20) << "text and lines";
    // The first column's right edge is at 120, so x = 118 falls just left of it.
    EXPECT_LT(GetRValue(canvas.pixel(118, 10)), 255) << "the line before the first column's edge";
    // The last folder row is underlined, up to the last column's edge.
    MemoryCanvas folderRow(400, 20);
    draw.hDC = folderRow.dc();
    // The rest of the request stays as it was; only the bitmap, the row and its element change.
    draw.itemID = 1;
    draw.itemData = (ULONG_PTR)category(0)->children[1];
    EXPECT_TRUE(SendMessageA(editor->window, WM_DRAWITEM, IDC_MDS_LIST, (LPARAM)&draw));
    // y = 19 is the bottom line of a row 20 high. The last column ends at 260, so the underline
    // covers x = 200 but not x = 300.
    EXPECT_LT(GetRValue(folderRow.pixel(200, 19)), 255);
    EXPECT_EQ(folderRow.pixel(300, 19), RGB(255, 255, 255));

    // Edit Cells as Text is one setting for every editor.
    bool was = editCellsAsText;
    command(IDM_EDIT_CELLS_AS_TEXT);
    EXPECT_NE(editCellsAsText, was);
    HKEY key = openSettingsKey();
    EXPECT_EQ(readSetting(key, setting::editCellsAsText), editCellsAsText ? 1 : 0);
    closeSettingsKey(key);
    command(IDM_EDIT_CELLS_AS_TEXT);
    EXPECT_EQ(editCellsAsText, was);
}

}   // namespace
