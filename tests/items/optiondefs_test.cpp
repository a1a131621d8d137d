// Option definition trees: finding a definition, the outline list's rows as folders
// open and close, and the edits that keep tree and rows in step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "itemfixture.h"
#include "items/optiondefs.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "support/clipboardlock.h"
#include "support/dialogseam.h"
#include "support/windowdriver.h"

namespace {

// Zeroed memory makes a closed, unlinked definition at depth 0. Name and value are heap copies,
// because the rename test releases a name with free and puts another in its place.
OptionDef* leaf(const char* name, int kind = OPT_TEXT, const char* value = "1")
{
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->leaf.kind = kind;
    def->leaf.name = _strdup(name);
    def->leaf.value = _strdup(value);
    return def;
}

// Children are linked in sorted order whatever order they are written in, so a test listing Keen
// before Deep gets Deep first. The folder starts closed, and its children keep depth 0 until
// setDepths runs over the finished tree.
OptionDef* folder(const char* name, std::initializer_list<OptionDef*> children)
{
    auto* def = static_cast<OptionDef*>(calloc(1, sizeof(OptionDef)));
    def->defFlags = OPTDEF_FOLDER;
    def->folderName = _strdup(name);
    for (OptionDef* c : children)
        insertOptionDefSorted(&def->children, c);
    return def;
}

// Gives this level the depth passed in and each folder's children one more. With Hidden in Deep in
// Arms, the depths are 2, 1 and 0.
void setDepths(OptionDef* first, int depth)
{
    for (OptionDef* d = first; d; d = d->next) {
        setOptionDefDepth(d, depth);
        if (isOptionFolder(d))
            setDepths(d->children, depth + 1);
    }
}

// A game system's tree on a sheet, and an outline list box showing it.
class OutlineTest : public testing::Test {
protected:
    void SetUp() override
    {
        gs_ = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
        sheet_.sheet()->gameSystem = gs_;
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
        // Owner-drawn without LBS_HASSTRINGS, so the box stores the pointer given for each row
        // instead of a text. That is why LB_GETITEMDATA hands back the definition itself.
        list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0, 0, 300,
                                400, parent_, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Destroying the parent destroys the list box too. It goes before the tree, since the rows
        // point into it, and the sheet lets go of the game system before that is freed.
        DestroyWindow(parent_);
        sheet_.sheet()->gameSystem = nullptr;
        freeOptionDefList(gs_->optionDefs);
        free(gs_);
    }

    // Takes over the definitions, which TearDown frees with the tree. Depths are set once
    // everything is linked, and only the top level gets rows because all folders are still closed.
    void tree(std::initializer_list<OptionDef*> top)
    {
        for (OptionDef* d : top)
            insertOptionDefSorted(&gs_->optionDefs, d);
        setDepths(gs_->optionDefs, 0);
        insertOptionDefRows(list_, -1, gs_->optionDefs);
    }

    // Each row as its name, indented two blanks per level; "+" marks an open folder.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        int n = (int)SendMessageA(list_, LB_GETCOUNT, 0, 0);
        for (int r = 0; r < n; ++r) {
            auto* d = reinterpret_cast<OptionDef*>(SendMessageA(list_, LB_GETITEMDATA, r, 0));
            std::string line(2 * optionDefDepth(d), ' ');
            line += optionDefName(d);
            if (d->defFlags & OPTDEF_OPEN)
                line += "+";
            out.push_back(line);
        }
        return out;
    }
    // A row that does not exist gives LB_ERR cast to a pointer, not null, so pass only rows known
    // to be there.
    OptionDef* at(int row) { return reinterpret_cast<OptionDef*>(SendMessageA(list_, LB_GETITEMDATA, row, 0)); }
    int selected() { return (int)SendMessageA(list_, LB_GETCURSEL, 0, 0); }
    void select(int row) { SendMessageA(list_, LB_SETCURSEL, row, 0); }

    TestSheet sheet_;
    GameSystem* gs_ = nullptr;
    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};

using Rows = std::vector<std::string>;

// "KEEN" must give the leaf in Arms at depth 1, not the top-level "keen": Arms sorts first and is
// searched through before the search moves on to its siblings.
TEST_F(OutlineTest, FindSearchesFoldersWhereTheyStandAndSkipsFolderNames)
{
    tree({folder("Arms", {leaf("Keen"), folder("Deep", {leaf("Hidden")})}), leaf("Bright"), leaf("keen")});
    struct Case {
        const char* name;
        const char* parentFolder;   // null: top level
    };
    const Case cases[] = {{"KEEN", "Arms"}, {"hidden", "Deep"}, {"Bright", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionDef* found = findOptionDef(gs_->optionDefs, c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(lstrcmpiA(found->leaf.name, c.name), 0);
        // The folder's name stands for the expected depth: 1 inside Arms, 2 inside Deep.
        if (c.parentFolder)
            EXPECT_EQ(optionDefDepth(found), strcmp(c.parentFolder, "Arms") == 0 ? 1 : 2);
        else
            EXPECT_EQ(optionDefDepth(found), 0);
    }
    EXPECT_EQ(findOptionDef(gs_->optionDefs, "Arms"), nullptr);   // folders are not options
    EXPECT_EQ(findOptionDef(gs_->optionDefs, "Missing"), nullptr);
}

// Opening adds rows for the direct children only, so Hidden appears once Deep is opened as well.
// Closing Arms takes away Deep, Hidden and Keen together.
TEST_F(OutlineTest, FoldersOpenOneLevelAndCloseWithAllTheirShownRows)
{
    tree({folder("Arms", {leaf("Keen"), folder("Deep", {leaf("Hidden")})}), leaf("Bright")});
    EXPECT_EQ(rows(), (Rows{"Arms", "Bright"}));
    toggleOptionFolderRows(list_, 0, at(0));
    EXPECT_EQ(rows(), (Rows{"Arms+", "  Deep", "  Keen", "Bright"}));
    toggleOptionFolderRows(list_, 1, at(1));
    EXPECT_EQ(rows(), (Rows{"Arms+", "  Deep+", "    Hidden", "  Keen", "Bright"}));
    // Kept now because Deep's row vanishes with the next toggle; at(1) would then be Bright.
    OptionDef* deep = at(1);
    toggleOptionFolderRows(list_, 0, at(0));
    EXPECT_EQ(rows(), (Rows{"Arms", "Bright"}));
    EXPECT_FALSE(deep->defFlags & OPTDEF_OPEN);   // a closed row loses its open flag
}

TEST_F(OutlineTest, NewDefinitionsGoToTheirSortedPlaceBesideOrInsideTheSelection)
{
    tree({folder("Arms", {leaf("Keen")}), leaf("Bright"), leaf("Dull")});
    toggleOptionFolderRows(list_, 0, at(0));
    struct Case {
        // Refers to the rows as the earlier cases left them, so the order of the cases matters:
        // row 2 is Keen only after Alpha has gone in above it.
        int selectRow;
        const char* name;
        Rows expected;
    };
    // An open folder takes the new definition; any other row has it placed beside it.
    const Case cases[] = {
        {0, "Alpha", {"Arms+", "  Alpha", "  Keen", "Bright", "Dull"}},
        {2, "Zeal", {"Arms+", "  Alpha", "  Keen", "  Zeal", "Bright", "Dull"}},
        {4, "Cold", {"Arms+", "  Alpha", "  Keen", "  Zeal", "Bright", "Cold", "Dull"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selectRow);
        // Clears the change mark, so that finding it set below shows that this insertion set it.
        markSheetModified(sheet_.sheet(), 0);
        ASSERT_TRUE(insertOptionDefAtSelection(list_, sheet_.sheet(), leaf(c.name)));
        EXPECT_EQ(rows(), c.expected);
        EXPECT_STREQ(optionDefName(at(selected())), c.name);
        EXPECT_TRUE(sheet_.sheet()->flags & SHEET_CHANGED);
    }
    // The search starts at the children of Arms, which shows that Zeal was linked into the folder
    // and not merely shown beneath it.
    EXPECT_NE(findOptionDef(gs_->optionDefs->children, "Zeal"), nullptr);
}

TEST_F(OutlineTest, PastingOntoAClosedFolderPutsTheCopyBesideIt)
{
    tree({folder("Arms", {leaf("Keen")}), leaf("Dull")});
    // Row 0 is Arms, still closed. Its children have no rows, so the copy becomes its sibling at
    // depth 0 and sorts between Arms and Dull.
    select(0);
    ASSERT_TRUE(insertOptionDefAtSelection(list_, sheet_.sheet(), leaf("Blunt")));
    EXPECT_EQ(rows(), (Rows{"Arms", "Blunt", "Dull"}));
    EXPECT_EQ(optionDefDepth(findOptionDef(gs_->optionDefs, "Blunt")), 0);
}

TEST_F(OutlineTest, ARenamedDefinitionMovesToItsNewPlace)
{
    tree({folder("Arms", {leaf("Apple"), leaf("Berry"), leaf("Cherry")})});
    toggleOptionFolderRows(list_, 0, at(0));
    OptionDef* apple = at(1);
    // Only the name changes here. Chain and rows both keep the old order until
    // moveOptionDefToSortedPlace is called with the row the definition still occupies.
    free(apple->leaf.name);
    apple->leaf.name = _strdup("Date");
    ASSERT_TRUE(moveOptionDefToSortedPlace(list_, sheet_.sheet(), apple, 1));
    EXPECT_EQ(rows(), (Rows{"Arms+", "  Berry", "  Cherry", "  Date"}));
    EXPECT_EQ(at(selected()), apple);
    // The chain is read apart from the rows because each has to be reordered: a move in only one
    // of them would leave the two out of step.
    std::vector<std::string> chain;
    for (OptionDef* d = gs_->optionDefs->children; d; d = d->next)
        chain.push_back(optionDefName(d));
    EXPECT_EQ(chain, (Rows{"Berry", "Cherry", "Date"}));
}

TEST_F(OutlineTest, DeletingAnOpenFolderRemovesItsRowsAndItsWholeSubtree)
{
    tree({leaf("Bright"), folder("Cargo", {leaf("Keen"), folder("Deep", {leaf("Hidden")})}), leaf("Dull")});
    toggleOptionFolderRows(list_, 1, at(1));
    // Deep sorts before Keen, so it is row 2 once Cargo is open. The six rows are then Bright,
    // Cargo, Deep, Hidden, Keen and Dull.
    toggleOptionFolderRows(list_, 2, at(2));
    ASSERT_EQ(rows().size(), 6u);
    OptionDefParent parent;
    // Deleting needs the parent, so it is looked up first. Cargo is at the top level, which gives
    // a null folder and position 1, counted from 0 among its siblings.
    ASSERT_TRUE(findOptionDefParent(sheet_.sheet(), list_, 1, at(1), &parent));
    EXPECT_EQ(parent.folder, nullptr);
    EXPECT_EQ(parent.position, 1);
    ASSERT_TRUE(deleteOptionDefRow(sheet_.sheet(), list_, 1, at(1), parent));
    EXPECT_EQ(rows(), (Rows{"Bright", "Dull"}));
    // Dull has moved up into the deleted folder's row and is selected.
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(findOptionDef(gs_->optionDefs, "Hidden"), nullptr);
}

TEST_F(OutlineTest, AParentMissingFromTheRowsIsReportedAndChangesNothing)
{
    tree({folder("Arms", {leaf("Keen")})});
    toggleOptionFolderRows(list_, 0, at(0));
    OptionDef* keen = at(1);
    // Only the row goes; the folder stays in the tree. The parent is looked for among the rows, so
    // Keen, now row 0, has none to be found.
    SendMessageA(list_, LB_DELETESTRING, 0, 0);   // the folder's row is gone
    DialogSeam seam;
    // The expected message has to be registered before the call that shows it.
    seam.expectMessage("Error in option list -- parent not found").press(IDOK);
    OptionDefParent parent;
    EXPECT_FALSE(findOptionDefParent(sheet_.sheet(), list_, 0, keen, &parent));
    EXPECT_NE(findOptionDef(gs_->optionDefs, "Keen"), nullptr);
}

TEST_F(OutlineTest, TypingALetterCyclesThroughTheMatchingRows)
{
    tree({leaf("Bark"), leaf("apple"), leaf("Axe"), leaf("Cord")});
    EXPECT_EQ(rows(), (Rows{"apple", "Axe", "Bark", "Cord"}));
    // No selection counts as row 0, which is never chosen again until the others were.
    const int expected[] = {1, 0, 1};
    for (int row : expected) {
        // In reply to WM_CHARTOITEM, -2 tells the list box that the selection has been dealt with,
        // so it does nothing more itself.
        EXPECT_EQ(selectOptionByInitial(list_, 'A'), -2);
        EXPECT_EQ(selected(), row);
    }
    selectOptionByInitial(list_, 'z');
    EXPECT_EQ(selected(), 1);   // nothing matches: the selection stays
}

// The item's name is compared first, but its original name or one of its categories can match too:
// "Renamed" finds Short through "Shortbow", and "Tin Whistle" finds Charm through its category.
TEST_F(OutlineTest, TheTreeOpensAtTheFolderThatPrefixesTheItem)
{
    tree({folder("Blades", {folder("Long", {leaf("Heavy")}), folder("Short", {leaf("Light")})}),
          folder("Charm", {folder("Charmed", {leaf("Lucky")})})});
    struct Case {
        const char* name;
        const char* original;
        const char* cat;
        const char* folderName;   // null: none
    };
    const Case cases[] = {
        {"Longsword", nullptr, nullptr, "Long"},
        {"Charmed Flute", nullptr, "Music", "Charm"},   // a folder that matches hides its children
        {"Renamed", "Shortbow", nullptr, "Short"},
        {"Tin Whistle", nullptr, "Charm;Rare", "Charm"},
        {"Nothing", nullptr, "Other", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Item item{};
        // The casts are needed because the fields are not const. The texts are literals, so this
        // item must never be freed or have its strings changed.
        item.name = const_cast<char*>(c.name);
        item.original = const_cast<char*>(c.original);
        item.cat = const_cast<char*>(c.cat);
        int row = openOptionTreeAtItem(list_, gs_, &item);
        if (c.folderName) {
            ASSERT_GE(row, 0);
            EXPECT_STREQ(optionDefName(at(row)), c.folderName);
            EXPECT_EQ(selected(), row);
        } else {
            EXPECT_EQ(row, -1);
        }
        // The open flags live in the definitions and would outlast the rows. They are cleared
        // while the list box still has its rows, because the call is given nothing but the box;
        // after that it is emptied and filled again for the next case.
        clearShownOptionFolders(list_);
        SendMessageA(list_, LB_RESETCONTENT, 0, 0);
        insertOptionDefRows(list_, -1, gs_->optionDefs);
    }
}

// Arms does not match but has to be opened, or Long would have no row to select. Long itself stays
// closed, so Heavy is not shown.
TEST_F(OutlineTest, AFolderNestedInANonMatchingOneIsOpenedWithItsPath)
{
    tree({folder("Arms", {folder("Long", {leaf("Heavy")})})});
    Item item{};
    item.name = const_cast<char*>("Longsword");
    int row = openOptionTreeAtItem(list_, gs_, &item);
    EXPECT_EQ(rows(), (Rows{"Arms+", "  Long"}));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(selected(), 1);
}

TEST_F(OutlineTest, RowsAreDrawnIndentedByDepthWithTheirValues)
{
    tree({folder("Arms", {leaf("Keen", OPT_TEXT, "?:2;dull;sharp")}), leaf("Heirloom", OPT_EXP, "x")});
    std::string line;
    EXPECT_TRUE(formatOptionDefRow(at(1), line));
    EXPECT_EQ(line, "Heirloom");   // an expression shows its name alone
    toggleOptionFolderRows(list_, 0, at(0));
    EXPECT_TRUE(formatOptionDefRow(at(1), line));
    EXPECT_EQ(line, "Keen: dull;sharp");   // the value after its count

    // The text of a row at depth 1 starts 16 pixels further right than at depth 0.
    auto firstInk = [&](int row) {
        // A new canvas for each row keeps the ink of an earlier drawing out of the search.
        MemoryCanvas canvas(200, 16);
        DRAWITEMSTRUCT draw{};
        draw.itemID = row;
        draw.hDC = canvas.dc();
        draw.rcItem = {0, 0, 200, 16};
        draw.itemData = (ULONG_PTR)at(row);
        drawOptItem(&draw);
        // Columns are the outer loop, so the first black pixel met is the leftmost one of the row.
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 16; ++y)
                if (canvas.pixel(x, y) == RGB(0, 0, 0))
                    return x;
        return -1;
    };
    // With Arms open, row 2 is Heirloom at depth 0 and row 1 is Keen at depth 1.
    int top = firstInk(2), nested = firstInk(1);
    ASSERT_GE(top, 0);
    EXPECT_EQ(nested - top, 16);

    // A kind the formatter does not know makes it return false. This definition is never linked
    // into the tree, so the test frees it itself.
    OptionDef* odd = leaf("Odd", 999);
    std::string ignored;
    EXPECT_FALSE(formatOptionDefRow(odd, ignored));
    freeOptionDef(odd);
}

// The sample game system's definitions as its data sheet gives them.
TEST(SampleOptionTree, TheGlasswaterDefinitionsAreFoundAndShown)
{
    // The game systems are a global list. Emptying it first makes sure the one found below comes
    // from this read.
    freeGameSystems();
    const char* root = getenv("RW_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/samples/Glasswater/glasswater.cds";
    Sheet context{};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    context.io.handle = file;
    strcpy(context.path, path.c_str());
    strcpy(context.name, "glasswater.cds");
    int id = 0, level = 0;
    int read = readDataSheetFile(&context, &gameSystems, &id, 0, 1, &level);
    // Closed before the result is asserted, so a failed read does not leave the file open. The
    // handle is then cleared so that the later cleanup does not meet a closed one.
    CloseHandle(file);
    context.io.handle = nullptr;
    ASSERT_TRUE(read);
    GameSystem* gs = findGameSystem("Glasswater", &gameSystems);
    ASSERT_NE(gs, nullptr);

    OptionDef* etched = findOptionDef(gs->optionDefs, "ETCHED");
    ASSERT_NE(etched, nullptr);
    // Depth 1 places the option inside a folder. That folder, Finishes, is not found by name in
    // the next check because folder names are skipped.
    EXPECT_EQ(optionDefDepth(etched), 1);
    EXPECT_STREQ(etched->leaf.value, "marked with the crew's sign");
    EXPECT_EQ(findOptionDef(gs->optionDefs, "Finishes"), nullptr);

    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
    insertOptionDefRows(list, -1, gs->optionDefs);
    std::vector<std::string> shown;
    for (int r = 0; r < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++r) {
        std::string line;
        formatOptionDefRow(reinterpret_cast<OptionDef*>(SendMessageA(list, LB_GETITEMDATA, r, 0)), line);
        shown.push_back(line);
    }
    // Finishes is closed, so Etched has no row although it was found in the tree.
    EXPECT_EQ(shown, (Rows{"Finishes", "Glass Grade: Clear,3", "Heirloom: 2"}));
    // The box goes before the game systems, because its rows point to their definitions.
    DestroyWindow(list);
    freeDefineValueList(context.defines);
    // The defines were freed on their own just above, so the pointer is cleared before the rest of
    // the sheet is released.
    context.defines = nullptr;
    freeSheetContents(&context);
    freeGameSystems();
}

}   // namespace
