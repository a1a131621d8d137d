/*
 * Sends window messages to the tabbed data sheet editor and checks its clipboard, merge, option,
 * folder property and font commands against the document in memory, the panes and often the saved
 * file. TabbedClipboard opens a sandbox copy of one fixture sheet and keeps pointers to its first
 * two categories; TabbedMerge adds a file dialog hook that answers from a namespace variable. A
 * test selects a folder or row, queues the expected dialog answers in a DialogSeam and then sends
 * the command, which returns after its dialogs have closed. The queue must therefore be filled
 * first. Commands may replace elements or windows, so pointers are fetched again after a cut or a
 * merge.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "items/optiondefs.h"
#include "model/dynoptions.h"
#include "model/itemcopy.h"
#include "model/mdselements.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/fileservices.h"
#include "services/fontdialog.h"
#include "sheetfixture.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "windows/datasheets/tabbededitor.h"
#include "windows/itemdialogs/optionlist.h"
#include "windows/lists/itemclipboard.h"

namespace {

// The text as another program puts it: CF_TEXT alone, the clipboard owned by nobody.
void putForeignText(const std::string& text)
{
    // The extra byte holds the terminating null at which CF_TEXT readers stop: "ab" takes 3 bytes.
    // The clipboard takes memory handles allocated as movable.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // A failed ASSERT leaves this helper alone, not the test that called it. Opening with a null
    // window makes EmptyClipboard leave the clipboard without an owner.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A successful call hands the block over to the system, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// Returns a copy of the clipboard's CF_TEXT. A clipboard that cannot be opened and one without
// text both give an empty string.
std::string clipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    // The handle stays the clipboard's property: it is locked and copied but not freed, and the
    // copy has to be finished before CloseClipboard.
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Lists the names in document order, so comparing one vector checks count and order together. A
// macro call answers with its macro's name, such as "tool", and not with its first argument; a
// comment answers with its text. Telling two tools apart takes their arguments.
std::vector<std::string> namesOf(const std::vector<MdsElement*>& elements)
{
    std::vector<std::string> names;
    for (const MdsElement* element : elements) {
        std::string name;
        element->getName(name);
        names.push_back(name);
    }
    return names;
}

// One open editor on a private copy of the sheet, with helpers that choose what a command acts on
// and then send it. The test bodies rely on SetUp having filled the three pointers.
class TabbedClipboard : public SheetFixture {
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        path = sandbox.folder().file("stores.mds");
        // The editor opens this copy, so the saves made by the tests do not touch the fixture
        // file.
        sandbox.folder().write("stores.mds", readWholeFile(fixturePath("tabbed", "stores.mds")));
        editor = tabbedEditorOf(open(path));
        // A fatal failure in SetUp keeps GoogleTest from running the body, so the bodies use
        // editor without checking it again.
        ASSERT_NE(editor, nullptr);
        // Both casts rest on the fixture beginning with two categories. The name check below
        // catches a file whose order has changed.
        stores = static_cast<MdsFolder*>(editor->document.elements[0]);
        boats = static_cast<MdsFolder*>(editor->document.elements[1]);
        ASSERT_EQ(boats->name, "Boats");
    }
    // The focus decides what the clipboard commands take: with the tree focused Cut removes the
    // whole folder, with the list focused the current row. The folder must already have its tree
    // item.
    void selectFolder(MdsFolder* folder, bool treeFocus)
    {
        SendMessageA(editor->tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)folder->treeItem);
        pumpMessages();
        SetFocus(treeFocus ? editor->tree : editor->list);
        pumpMessages();
    }
    // SendMessage returns once the handler is done, modal dialogs included. Pumping afterwards
    // lets posted messages arrive before the test looks at the result.
    void command(int id)
    {
        SendMessageA(editor->window, WM_COMMAND, id, 0);
        pumpMessages();
    }
    // Reads the Paste item from a newly built context menu, so the answer reflects the clipboard
    // and selection of this moment. GetMenuState gives -1 for a missing item, which counts as not
    // enabled.
    bool pasteEnabled()
    {
        HMENU menu = makeTabbedContextMenu(*editor, true);
        UINT state = GetMenuState(GetSubMenu(menu, 0), IDM_PASTE, MF_BYCOMMAND);
        DestroyMenu(menu);
        return state != (UINT)-1 && !(state & MF_GRAYED);
    }
    // Looks the folder up through stores on each call, so it follows when a test points stores at
    // a replaced element.
    MdsFolder* ropes() { return static_cast<MdsFolder*>(stores->children[0]); }

    // As a member it lives from before SetUp until after TearDown, and so spans the whole use of
    // the clipboard.
    ClipboardLock lock;
    std::string path;
    TabbedEditor* editor = nullptr;
    // These two point at elements of editor->document and are not freed here. After Boats is cut
    // or a file is merged, the tests read the element vector again.
    MdsFolder* stores = nullptr;
    MdsFolder* boats = nullptr;
};

// Stores: 0 Ropes (Hemp, Silk), 1 Anchors, 2 tool Hook 1, 3 comment, 4 tool Gaff 2,
// 5 option, 6 text line, 7 Tool Pole 3. Boats is empty.

TEST_F(TabbedClipboard, CopyPutsTheRowsTextOnTheClipboardAndPasteAddsItAfterTheCurrentRow)
{
    // With the list focused, Copy takes the current list row. Rows and children share their order,
    // so row 4 is stores->children[4].
    selectFolder(stores, false);
    SendMessageA(editor->list, LB_SETCURSEL, 4, 0);   // Gaff
    // Read before Copy, to show later that turning the element into text did not change its line
    // number.
    int gaffLine = stores->children[4]->line;
    command(IDM_COPY);
    EXPECT_EQ(GetClipboardOwner(), appState.frameWindow);
    EXPECT_TRUE(IsClipboardFormatAvailable(macroClipboardFormat()));
    EXPECT_NE(clipboardText().find("$$tool\tGaff\t2"), std::string::npos) << clipboardText();
    EXPECT_EQ(stores->children[4]->line, gaffLine) << "Go to Line still finds the row where the file has it";
    EXPECT_FALSE(editor->modified);

    // The new row goes to index 2 + 1 = 3 and pushes the comment from 3 to 4; 8 children become 9.
    // Hook and the pasted row are both named "tool", so the arguments have to identify Gaff.
    SendMessageA(editor->list, LB_SETCURSEL, 2, 0);   // Hook
    command(IDM_PASTE);
    ASSERT_EQ(stores->children.size(), 9u);
    EXPECT_EQ(namesOf(stores->children)[3], "tool") << "after Hook";
    EXPECT_EQ(static_cast<MdsMacroCall*>(stores->children[3])->arguments, (std::vector<std::string>{"Gaff", "2"}));
    EXPECT_NE(static_cast<MdsMacroCall*>(stores->children[3])->macro, nullptr) << "linked to its macro";
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCOUNT, 0, 0), 9);
    EXPECT_TRUE(editor->modified);

    ASSERT_TRUE(saveDataSheet(*editor));
    std::string saved = readWholeFile(path);
    // The original and the pasted row must both be in the file. Searching on from first + 1 keeps
    // the second search from finding the first match again.
    size_t first = saved.find("$$tool\tGaff\t2");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(saved.find("$$tool\tGaff\t2", first + 1), std::string::npos) << saved;
}

TEST_F(TabbedClipboard, APastedFolderMergesIntoTheFolderOfItsNameInAnyCaseAtEveryDepth)
{
    selectFolder(boats, true);
    // STORES finds Stores and ropes finds Ropes, so Flax becomes the third row after Hemp and
    // Silk. Chains matches no sublist and is created. Boats is selected but stays empty, because
    // folders are placed by name and not by the selection.
    putForeignText(
        "cat STORES\r\n\tsublist ropes\r\n\t\tmemlist\r\n\t\t$$rope\tFlax\t5\t1\r\n\t\tend\r\n"
        "\tsublist Chains\r\n\t\tmemlist\r\n\t\tend\r\n\tend\r\n");
    EXPECT_TRUE(pasteEnabled());
    command(IDM_PASTE);
    ASSERT_EQ(namesOf(editor->document.elements), (std::vector<std::string>{"Stores", "Boats"})) << "no second Stores";
    EXPECT_EQ(namesOf(ropes()->children), (std::vector<std::string>{"rope", "rope", "rope"}));
    EXPECT_EQ(static_cast<MdsMacroCall*>(ropes()->children[2])->arguments[0], "Flax");
    // Ropes and Anchors hold indexes 0 and 1, so Chains takes 2, ahead of the Hook row that was
    // there.
    ASSERT_EQ(stores->children[2]->kind, kMdsSublist) << "a new sublist goes in after the folders";
    MdsFolder* chains = static_cast<MdsFolder*>(stores->children[2]);
    EXPECT_EQ(chains->name, "Chains");
    EXPECT_NE(chains->treeItem, nullptr) << "shown in the tree";
    EXPECT_EQ(chains->parent, stores);
    EXPECT_TRUE(boats->children.empty());
    EXPECT_TRUE(editor->modified);
}

TEST_F(TabbedClipboard, ForeignTextLandsInTheSelectedFolderWithItsCategoriesAtTheTop)
{
    selectFolder(boats, true);
    // The loose tool and comment belong to the selected Boats, while the category between them and
    // the end goes to the top level behind Stores and Boats, at index 2.
    putForeignText("$$tool\tAwl\t3\r\ncomment \"from a note\"\r\ncat Crates\r\n$$tool\tBox\t1\r\nend\r\n");
    command(IDM_PASTE);
    EXPECT_EQ(namesOf(boats->children), (std::vector<std::string>{"tool", "from a note"}));
    ASSERT_EQ(editor->document.elements.size(), 3u);
    auto* crates = static_cast<MdsFolder*>(editor->document.elements[2]);
    EXPECT_EQ(crates->name, "Crates");
    EXPECT_EQ(crates->depth, 0);
    EXPECT_NE(crates->treeItem, nullptr);
    ASSERT_EQ(crates->children.size(), 1u);
    // Depth counts from the top of the document: the category has 0 and its row 1, although a
    // folder was selected when the text was pasted.
    EXPECT_EQ(crates->children[0]->depth, 1);
    EXPECT_EQ(SendMessageA(editor->list, LB_GETCOUNT, 0, 0), 2) << "Boats' rows are shown";
}

TEST_F(TabbedClipboard, TextThatCannotBeReadPastesNothingAndLeavesTheClipboardClosed)
{
    selectFolder(boats, true);
    // The first two texts hold a readable Awl row ahead of the line that is refused, and the third
    // opens a sublist first. Adding elements while still reading would leave them in Boats, which
    // has to remain empty.
    for (const char* text : {"$$tool\tAwl\t3\r\ncolwidth 5000\r\n", "$$tool\tAwl\t3\r\n$$macro x(a){{y}}\r\n",
                             "sublist Nets\r\n\tmemlist\r\n\t$$tool\t\"Knot\"x\r\n"}) {
        SCOPED_TRACE(text);
        putForeignText(text);
        DialogSeam seam;
        seam.expectMessage("An error occurred reading the clipboard data (").press(IDOK);
        command(IDM_PASTE);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_TRUE(boats->children.empty());
        EXPECT_EQ(stores->children.size(), 8u);
        EXPECT_FALSE(editor->modified);
        // Opening would fail if the editor's window still held the clipboard open after the error,
        // and other programs could then not use it either.
        ASSERT_TRUE(OpenClipboard(nullptr)) << "closed again";
        CloseClipboard();
    }
}

TEST_F(TabbedClipboard, CutTakesTheElementAwayWithoutAQuestionAndPasteBringsItBack)
{
    selectFolder(stores, false);
    SendMessageA(editor->list, LB_SETCURSEL, 1, 0);   // the sublist Anchors
    DialogSeam seam;                                  // no "Delete?"
    command(IDM_CUT);
    EXPECT_EQ(seam.messages().size(), 0u);
    EXPECT_EQ(stores->children.size(), 7u);
    EXPECT_NE(clipboardText().find("sublist Anchors"), std::string::npos);

    selectFolder(boats, true);
    // The category replaces Anchors on the clipboard. From here on boats is not used again; the
    // pasted folder is read from the element vector.
    command(IDM_CUT);   // a whole category from the tree
    EXPECT_EQ(editor->document.elements.size(), 1u);
    // Stores is selected, yet the category returns to the top level beside it and does not become
    // its child.
    selectFolder(stores, true);
    command(IDM_PASTE);
    ASSERT_EQ(editor->document.elements.size(), 2u);
    EXPECT_EQ(static_cast<MdsFolder*>(editor->document.elements[1])->name, "Boats");
}

TEST_F(TabbedClipboard, HeldOptionsPasteAsOptionRowsAndPasteNeedsAFolderAndSomething)
{
    selectFolder(stores, false);
    OptionLeaf* option = newOptionLeaf();
    ASSERT_NE(option, nullptr);
    option->kind = OPT_TEXT;
    option->name = strdup("Tarred");
    const OptionLeaf* options[] = {option};
    ASSERT_TRUE(setOptionClipboard(options, 1));
    // Freed before the paste, so the row that arrives has to come from what the clipboard holds
    // and not from this leaf.
    freeOptionLeafList(option);
    EXPECT_TRUE(pasteEnabled());
    // Row 7 is the last one, so the pasted option is appended at index 8.
    SendMessageA(editor->list, LB_SETCURSEL, 7, 0);
    command(IDM_PASTE);
    ASSERT_EQ(stores->children.size(), 9u);
    ASSERT_EQ(stores->children[8]->kind, kMdsOption);
    EXPECT_STREQ(static_cast<MdsOption*>(stores->children[8])->option.name, "Tarred");

    // The folder selection stays as it was, so a greyed Paste afterwards can only come from the
    // emptied clipboard.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    pumpMessages();
    EXPECT_FALSE(pasteEnabled());
}

// Merge Data Sheet answers its file dialog with this file; empty: Cancel.
std::string mergeAnswer;

// Takes the place of the common file dialog. Returning FALSE with a zero error is how that dialog
// reports Cancel; a nonzero error would mean that it failed.
BOOL answerMerge(OPENFILENAMEA* ofn, bool, DWORD* error)
{
    *error = 0;
    if (mergeAnswer.empty())
        return FALSE;
    // lstrcpynA cuts the path to nMaxFile - 1 characters and terminates it, so the caller's buffer
    // is not overrun.
    lstrcpynA(ofn->lpstrFile, mergeAnswer.c_str(), (int)ofn->nMaxFile);
    if (ofn->lpstrFileTitle)
        lstrcpynA(ofn->lpstrFileTitle, findFileName(mergeAnswer.c_str()), (int)ofn->nMaxFileTitle);
    return TRUE;
}

// Replaces the file dialog for the length of a test and puts back the process-wide state that a
// merge disturbs: the hook and the current directory.
class TabbedMerge : public TabbedClipboard {
protected:
    void SetUp() override
    {
        // Taken before the sheet is opened, as later steps can move the process into the sandbox
        // folder.
        GetCurrentDirectoryA(sizeof savedFolder_, savedFolder_);
        TabbedClipboard::SetUp();
        // A fatal failure in the base SetUp returns here and the function goes on, so the hook is
        // saved in that case too and TearDown restores the right one.
        savedHook_ = fileDialogHook;
        fileDialogHook = answerMerge;
    }
    // Undoes SetUp before the base class tears down. Windows does not remove a folder that is a
    // process's current directory, so the process has to leave the sandbox first.
    void TearDown() override
    {
        fileDialogHook = savedHook_;
        mergeAnswer.clear();
        // An open dialog enters the chosen file's folder; the program keeps it on closing.
        SetCurrentDirectoryA(savedFolder_);
        TabbedClipboard::TearDown();
    }
    // The file and the answer must be in place before the command, since the hook reads
    // mergeAnswer while the command runs. Messages a test expects have to be queued before calling
    // this.
    void merge(const char* name, const std::string& text)
    {
        sandbox.folder().write(name, text);
        mergeAnswer = sandbox.folder().file(name);
        command(IDM_MERGE_DATASHEET);
    }
    // Returns the top-level labels in the order shown, which is by name: a document holding
    // Stores, Boats, Nets gives Boats, Nets, Stores. Sublists are left out.
    std::vector<std::string> treeLabels()
    {
        std::vector<std::string> labels;
        for (auto item = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
             item = (HTREEITEM)SendMessageA(editor->tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
            char text[100] = "";
            TVITEMA tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = item;
            // The tree copies the label into this buffer, so the buffer must outlive the call; 99
            // characters and the null fit.
            tv.pszText = text;
            tv.cchTextMax = sizeof text;
            SendMessageA(editor->tree, TVM_GETITEMA, 0, (LPARAM)&tv);
            labels.push_back(text);
        }
        return labels;
    }
    FileDialogHook savedHook_ = nullptr;
    char savedFolder_[MAX_PATH] = "";
};

// The beginning of a file that the open sheet accepts. The caller adds the categories and the
// final "end".
const char kMergeHead[] = "\"Macro Data Sheet file v. 1\"\r\ngamesystem Glasswater\r\nlevel 2\r\n";

TEST_F(TabbedMerge, AMergedFileJoinsItsCategoriesAndSublistsAndThePanesShowIt)
{
    // Jute joins Ropes as its third row, Rake joins Stores as its ninth child, and Nets matches no
    // category and is added at the end.
    merge("more.mds", std::string(kMergeHead) +
                          "title \"Other title\"\r\nwindname Deck\r\n"
                          "cat STORES\r\n\tsublist ropes\r\n\t\tmemlist\r\n\t\t$$rope\tJute\t5\t1\r\n\t\tend\r\n"
                          "\t$$tool\tRake\t4\r\n\tend\r\ncat Nets\r\n\t$$tool\tSeine\t9\r\n\tend\r\nend\r\n");
    ASSERT_EQ(namesOf(editor->document.elements), (std::vector<std::string>{"Stores", "Boats", "Nets"}));
    // A merge may put new objects in the document, so the pointer is renewed before ropes() goes
    // through it.
    stores = static_cast<MdsFolder*>(editor->document.elements[0]);
    EXPECT_EQ(namesOf(ropes()->children), (std::vector<std::string>{"rope", "rope", "rope"}));
    EXPECT_EQ(stores->children.size(), 9u) << "Rake after the rows of Stores";
    // The merged text defines no macro, so the link of the Rake row cannot come from that file.
    EXPECT_NE(static_cast<MdsMacroCall*>(stores->children[8])->macro, nullptr);
    EXPECT_EQ(editor->document.title, "Dock stores") << "the merged file's title is ignored";
    // The window name is taken over from the merged file, unlike its title.
    EXPECT_EQ(editor->document.windowNames, (std::vector<std::string>{"Deck"}));
    EXPECT_EQ(treeLabels(), (std::vector<std::string>{"Boats", "Nets", "Stores"}));
    EXPECT_TRUE(editor->modified);

    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("Seine"), std::string::npos);
}

TEST_F(TabbedMerge, ARefusedOrDamagedFileLeavesEveryElementAsItWas)
{
    // A refused file, the label that names it in a failure, and the text its message box is
    // matched with.
    struct Case {
        const char* why;
        std::string text;
        const char* message;
    };
    // The damaged file holds a complete Stores category before the bad line. Merging straight into
    // the open document would leave Rake among the rows of Stores.
    const Case cases[] = {
        {"another game system", "\"Macro Data Sheet file v. 1\"\r\ngamesystem Emberwild\r\ncat Nets\r\nend\r\nend\r\n",
         "Emberwild"},
        {"another level", "\"Macro Data Sheet file v. 1\"\r\ngamesystem Glasswater\r\nlevel 7\r\nend\r\n", "(7)"},
        {"damaged after its first category",
         std::string(kMergeHead) + "cat Stores\r\n\t$$tool\tRake\t4\r\n\tend\r\ncat Nets\r\n\tcolwidth 9000\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        merge("other.mds", c.text);
        EXPECT_EQ(seam.pending(), 0u);
        ASSERT_EQ(namesOf(editor->document.elements), (std::vector<std::string>{"Stores", "Boats"}));
        // Compares addresses, so a copy with the same contents would fail. The panes refer to
        // these objects, which makes replacing them after a refusal an error.
        EXPECT_EQ(editor->document.elements[0], stores) << "the very elements the panes show";
        EXPECT_EQ(stores->children.size(), 8u);
        EXPECT_EQ(treeLabels(), (std::vector<std::string>{"Boats", "Stores"}));
        EXPECT_TRUE(editor->modified) << "marked changed before the file is read";
    }
    mergeAnswer.clear();
    // The refused files have set the flag, so it is cleared by hand to show what Cancel alone
    // does.
    editor->modified = false;
    command(IDM_MERGE_DATASHEET);
    EXPECT_FALSE(editor->modified) << "Cancel changes nothing";
    EXPECT_EQ(stores->children.size(), 8u);
}

TEST_F(TabbedClipboard, OptionsEditsTheDocumentsDefinitionsAndAChangeMustBeSaved)
{
    {
        DialogSeam seam;
        seam.expect("datasheetOptions").press(IDCANCEL);
        command(IDM_MDS_OPTIONS);
    }
    EXPECT_FALSE(editor->modified) << "nothing changed";
    {
        DialogSeam seam;
        // New opens the second dialog on top of the first, and the first goes on to its Cancel
        // once that one has closed. The definition is kept nevertheless: Cancel here does not undo
        // an addition.
        seam.expect("datasheetOptions").press(IDC_DSOPT_NEW).press(IDCANCEL);
        seam.expect("newOption").check(IDC_NEWOPT_LIST).setText(IDC_NEWOPT_NAME, "Arms").press(IDOK);
        command(IDM_MDS_OPTIONS);
        EXPECT_EQ(seam.pending(), 0u);
    }
    ASSERT_NE(editor->document.options, nullptr);
    EXPECT_EQ(std::string(optionDefName(editor->document.options)), "Arms");
    EXPECT_TRUE(editor->modified);
    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("Arms"), std::string::npos);
}

// The tree of the option sets dialog: each root's label with its children's after ": ".
std::vector<std::string> setTree(HWND dlg)
{
    HWND tree = GetDlgItem(dlg, IDC_OPTSETS_TREE);
    // Item handles mean something only while the dialog exists, so the text is copied out before
    // the step ends.
    auto label = [&](HTREEITEM item) {
        char text[100] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv);
        return std::string(text);
    };
    std::vector<std::string> out;
    // A set Knots with the value "Reef, knot, 3" gives "Knots: Reef, knot, 3", and a set without
    // values just its name.
    for (auto root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); root;
         root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)root)) {
        std::string line = label(root);
        for (auto child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)root); child;
             child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)child))
            line += ": " + label(child);
        out.push_back(line);
    }
    return out;
}

// Selects the n-th root (and its first child when `child`), then edits its label to the text.
std::function<void(HWND)> relabel(int root, bool child, const char* text)
{
    // The step runs later, when the seam reaches it, so the arguments are captured by value. The
    // text is captured as a pointer and has to live that long, as string literals do.
    return [=](HWND dlg) {
        HWND tree = GetDlgItem(dlg, IDC_OPTSETS_TREE);
        auto item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        for (int i = 0; i < root; i++)
            item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item);
        if (child)
            item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item);
        // A tree view has to have the focus before it accepts TVM_EDITLABEL.
        SetFocus(tree);
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
        HWND edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)item);
        ASSERT_NE(edit, nullptr);
        // Without this answer the dialog manager would keep Enter and Esc for the dialog's own
        // buttons instead of passing them to the label's edit box.
        EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS)
            << "Enter ends the edit";
        SetWindowTextA(edit, text);
        // FALSE ends the edit as accepted and not as cancelled, so the dialog gets the new text
        // and can still refuse it.
        SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    };
}

// The index counts roots in the order the tree shows them and must be one that exists.
std::function<void(HWND)> selectRoot(int root)
{
    return [=](HWND dlg) {
        HWND tree = GetDlgItem(dlg, IDC_OPTSETS_TREE);
        auto item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        for (int i = 0; i < root; i++)
            item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item);
        SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    };
}

TEST_F(TabbedClipboard, OptionSetsAddsRenamesAndDeletesSetsAndValuesAndEachChangeMarksTheSheet)
{
    ASSERT_EQ(editor->document.dynamicOptions, nullptr);
    std::vector<std::string> seen;
    {
        DialogSeam seam;
        // "KNOTS" finds Knots and selects it, so Bowline becomes a value of that set. After Sails
        // is added, root 0 is Knots and root 1 is Sails; renaming Sails to "knots" is refused, and
        // Bowline is relabelled. Cancel closes the dialog with these edits already in the
        // document.
        seam.expect("EditOptionSets")
            .inspect([](HWND dlg) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_OPTSETS_NEW_VALUE))); })
            .setText(IDC_OPTSETS_SET, "Knots")
            .press(IDC_OPTSETS_NEW_SET)
            .setText(IDC_OPTSETS_SET, "KNOTS")
            .press(IDC_OPTSETS_NEW_SET)   // selects the set there is
            .setText(IDC_OPTSETS_VALUE, "Bowline")
            .setText(IDC_OPTSETS_DATA, "2")
            .press(IDC_OPTSETS_NEW_VALUE)
            .setText(IDC_OPTSETS_SET, "Sails")
            .press(IDC_OPTSETS_NEW_SET)
            .inspect(relabel(1, false, "knots"))   // Sails to another set's name: refused
            .inspect(relabel(0, true, "Reef, knot, 3"))
            .inspect([&](HWND dlg) { seen = setTree(dlg); })
            .press(IDCANCEL);
        command(IDM_OPTION_SETS);
        EXPECT_EQ(seam.pending(), 0u);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Knots: Reef, knot, 3", "Sails"}));
    ASSERT_NE(editor->document.dynamicOptions, nullptr);
    DynamicOptionValue* reef = editor->document.dynamicOptions->findValue("Knots", "Reef, knot");
    ASSERT_NE(reef, nullptr) << "split at the last comma";
    EXPECT_EQ(reef->valueText, "3");
    EXPECT_TRUE(editor->modified);
    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("Knots"), std::string::npos);

    {
        DialogSeam seam;
        // Root 1 is Sails, so Delete with a root selected removes the whole set and leaves Knots
        // alone.
        seam.expect("EditOptionSets")
            .inspect(selectRoot(1))
            .press(IDC_OPTSETS_DELETE)
            .inspect([&](HWND dlg) { seen = setTree(dlg); })
            .press(IDCANCEL);
        command(IDM_OPTION_SETS);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Knots: Reef, knot, 3"}));
    EXPECT_EQ(editor->document.dynamicOptions->findSet("Sails"), nullptr);
    EXPECT_TRUE(editor->modified) << "so closing the editor offers to save";
}

TEST_F(TabbedClipboard, FolderPropertiesShowTheSortAndPipsAndAChangeMustBeSaved)
{
    selectFolder(stores, false);
    SendMessageA(editor->list, LB_SETCURSEL, 0, 0);   // the sublist Ropes
    // Written straight into the model, which leaves the modified flag alone. The dialog shows sort
    // 2 as "Class"; choosing "Cost" later stores 1.
    ropes()->sort = 2;
    ropes()->rand = 6;
    auto selectedSort = [](HWND dlg) {
        char text[40] = "";
        GetDlgItemTextA(dlg, IDC_FOLDERPROPS_SORT, text, sizeof text);
        return std::string(text);
    };
    std::string shown;
    {
        DialogSeam seam;
        // The text is read while the dialog is open, because its controls are gone when the
        // command returns.
        seam.expect("FolderProperties").inspect([&](HWND dlg) { shown = selectedSort(dlg); }).press(IDOK);
        command(IDM_MDS_PROPERTIES);
    }
    EXPECT_EQ(shown, "Class");
    EXPECT_FALSE(editor->modified) << "OK without a change";
    {
        DialogSeam seam;
        seam.expect("FolderProperties")
            .selectCombo(IDC_FOLDERPROPS_SORT, "Cost")
            .setText(IDC_FOLDERPROPS_PIPS, "-3")
            .press(IDOK);
        command(IDM_MDS_PROPERTIES);
    }
    EXPECT_EQ(ropes()->sort, 1);
    EXPECT_EQ(ropes()->rand, -3);
    EXPECT_TRUE(editor->modified);

    // A category: the pips are not its to change; a sort nobody chose keeps its value.
    selectFolder(stores, true);
    // The value 9 matches no entry and the box shows no text. OK must then leave the 9 in place
    // and not write an index for "nothing selected".
    stores->sort = 9;
    stores->rand = 4;
    // Starts as true, so the check below fails if the dialog never gets to the inspection.
    bool pipsEnabled = true;
    {
        DialogSeam seam;
        seam.expect("FolderProperties")
            .inspect([&](HWND dlg) {
                shown = selectedSort(dlg);
                pipsEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_FOLDERPROPS_PIPS));
            })
            .press(IDOK);
        command(IDM_MDS_PROPERTIES);
    }
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(pipsEnabled);
    EXPECT_EQ(stores->sort, 9);
    EXPECT_EQ(stores->rand, 4);
}

// What the font hook answers next. The size uses the unit of CHOOSEFONT's iPointSize, in which 12
// points are 120.
struct FontAnswer {
    const char* face;
    int tenthsOfPoint;
};
FontAnswer fontAnswer;

TEST_F(TabbedClipboard, FontTakesAnotherFaceOrSizeButNotTheSameFaceInAnotherCase)
{
    FontDialogHook saved = fontDialogHook;
    // The lambda captures nothing and reads fontAnswer when it is called, so a test sets that
    // variable before each font command.
    fontDialogHook = [](CHOOSEFONTA* choice) -> BOOL {
        lstrcpynA(choice->lpLogFont->lfFaceName, fontAnswer.face, LF_FACESIZE);
        choice->iPointSize = fontAnswer.tenthsOfPoint;
        return TRUE;
    };
    MdsPageInfo before = editor->document.pageInfo;
    ASSERT_EQ(before.faceName, "MS Sans Serif");
    // Asks the window for the font it really uses. It reads editor->tree at each call and so
    // follows the tree when the panes are made again.
    auto treeFace = [&] {
        LOGFONTA font = {};
        GetObjectA((HFONT)SendMessageA(editor->tree, WM_GETFONT, 0, 0), sizeof font, &font);
        return std::string(font.lfFaceName);
    };
    // The document keeps whole points, so the size is multiplied by 10 for the dialog. Only the
    // case of the face differs, and that is no change.
    fontAnswer = {"ms sans serif", before.pointSize * 10};
    command(IDM_MDS_FONT);
    EXPECT_EQ(editor->document.pageInfo.faceName, "MS Sans Serif");
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(treeFace(), "MS Sans Serif");

    fontAnswer = {"Courier New", 120};
    command(IDM_MDS_FONT);
    fontDialogHook = saved;
    EXPECT_EQ(editor->document.pageInfo.faceName, "Courier New");
    EXPECT_EQ(editor->document.pageInfo.pointSize, 12);
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(treeFace(), "Courier New") << "the panes are made again in the new font";
    // The four are Stores, Ropes, Anchors and Boats.
    EXPECT_EQ(SendMessageA(editor->tree, TVM_GETCOUNT, 0, 0), 4) << "with every folder";
    ASSERT_TRUE(saveDataSheet(*editor));
    EXPECT_NE(readWholeFile(path).find("Courier New"), std::string::npos);
}

}   // namespace
