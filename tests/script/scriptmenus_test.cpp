// Script menus from fixture scripts: the menu statements of their headers, the
// numbering of their commands and the accelerator table, the entries built into a menu
// (sorted, merged popups, conditions) and the commands run on a sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lang/symtab.h"
#include "lang/valuetext.h"
#include "model/gamesystem.h"
#include "model/itemcopy.h"
#include "model/itemfind.h"
#include "model/scriptmenu.h"
#include "model/scriptmenubuild.h"
#include "model/sheet.h"
#include "script/scriptmenus.h"
#include "script/scripttokenizer.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

std::string fixture(const std::string& name)
{
    const char* root = getenv("RW_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "\\tests\\fixtures\\builtins\\" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the temp directory that is the source directory while it lives;
// removed with its files (one level of folders below it).
class SourceFolder {
public:
    SourceFolder() : saved_(sourceDirectory)
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        static int serial = 0;
        path_ = std::string(temp) + "rwmenus" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
        CreateDirectoryA(path_.c_str(), nullptr);
        sourceDirectory = path_;
    }
    ~SourceFolder()
    {
        for (const std::string& name : files_)
            DeleteFileA(file(name).c_str());
        for (const std::string& dir : dirs_)
            RemoveDirectoryA(file(dir).c_str());
        RemoveDirectoryA(path_.c_str());
        sourceDirectory = saved_;
    }
    SourceFolder(const SourceFolder&) = delete;
    SourceFolder& operator=(const SourceFolder&) = delete;

    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    // Writes the fixture of that name to the relative path (one folder deep at most).
    void copy(const std::string& fixtureName, const std::string& name)
    {
        size_t slash = name.find('/');
        if (slash != std::string::npos && CreateDirectoryA(file(name.substr(0, slash)).c_str(), nullptr))
            dirs_.push_back(name.substr(0, slash));
        std::ofstream out(file(name), std::ios::binary);
        out << fixture(fixtureName);
        files_.push_back(name);
    }

private:
    std::string saved_;
    std::string path_;
    std::vector<std::string> files_;
    std::vector<std::string> dirs_;
};

// A fresh sheet with its symbol table, freed with everything it owns.
struct MenuSheet {
    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    MenuSheet() { initNewSheet(sheet); }
    ~MenuSheet() { freeSheet(sheet); }
    MenuSheet(const MenuSheet&) = delete;
    MenuSheet& operator=(const MenuSheet&) = delete;
    Sheet* operator->() const { return sheet; }
    operator Sheet*() const { return sheet; }
};

// A scalar of the table as text ("<none>" when it does not exist).
std::string variableText(SymbolTable* table, const char* name)
{
    Variable* v = findVariable(table, name);
    if (!v)
        return "<none>";
    std::string out;
    formatValueString(v->value, out);
    return out;
}

// The menu as "text=id" rows, a popup as "text[...]".
std::string describeMenu(HMENU menu)
{
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        char text[256] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (i)
            out += ", ";
        out += text;
        if (HMENU popup = GetSubMenu(menu, i))
            out += "[" + describeMenu(popup) + "]";
        else
            out += "=" + std::to_string(GetMenuItemID(menu, i));
    }
    return out;
}

// The nodes of a tree as "text#index" with children in brackets.
std::string describeTree(const ScriptMenuNode* node)
{
    std::string out;
    for (; node; node = node->next) {
        if (!out.empty())
            out += ", ";
        out += node->text;
        if (node->kind == 1)
            out += "#" + std::to_string(node->index);
        else
            out += "[" + describeTree(node->children) + "]";
    }
    return out;
}

// The fixture scripts in three folders read in order: roll.scp and a conversion script,
// then more.scp, then a script without menu statements.
class ScriptMenus : public testing::Test {
protected:
    void SetUp() override
    {
        freeGameSystems();
        for (const char* file : {"roll.scp", "convert.scp"})
            folder.copy(file, std::string("a/") + file);
        folder.copy("more.scp", "b/more.scp");
        folder.copy("whole.scp", "c/whole.scp");
    }
    void TearDown() override { freeGameSystems(); }
    GameSystem* load()
    {
        for (const char* dir : {"a", "b", "c"})
            loadScriptMenuFiles(folder.file(dir).c_str());
        return findGameSystem("Glasswater", &gameSystems);
    }

    SourceFolder folder;
    DialogSeam seam;
};

TEST_F(ScriptMenus, EntriesAreNumberedWithTheirAccelerators)
{
    GameSystem* gs = load();
    ASSERT_NE(gs, nullptr);
    std::vector<std::string> entries;
    for (ScriptMenuEntry* e = gs->scriptMenus; e; e = e->next)
        entries.push_back(std::string(e->file) + " '" + e->title +
                          "': " + (e->tree ? describeTree(e->tree) : "#" + std::to_string(e->index)));
    // The conversion script (another destination) adds nothing.
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "roll.scp 'Roll things': Roll Stats#0, &Tools[Sharpen#1, Deep[Dig#2]], R&&D &Lab#3",
                           "more.scp 'More tools': Tools[Measure#4, Bake#5], Hidden[Never#6], Broken[Shown#7]",
                           "whole.scp 'Whole script': #8",
                       }));
    EXPECT_EQ(gs->scriptMenuCount, 9);

    const ScriptMenuNode* roll = gs->scriptMenus->tree;
    EXPECT_STREQ(roll->script, "rolled = 1;\r\n  $@rolled = 1;");
    EXPECT_STREQ(roll->next->condition, "hasTools");
    EXPECT_EQ(roll->next->next->next, nullptr);

    ASSERT_NE(gs->accelerators, nullptr);
    ACCEL accels[8];
    ASSERT_EQ(CopyAcceleratorTableA(gs->accelerators, accels, 8), 3);
    struct Key {
        int flags, key, command;
    };
    const Key expected[] = {
        {FVIRTKEY | FSHIFT | FCONTROL, 'R', 10000},
        {FVIRTKEY | FALT, VK_F5, 10001},
        {FVIRTKEY | FSHIFT | FCONTROL, 'M', 10004},
    };
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accels[i].fVirt, expected[i].flags);
        EXPECT_EQ(accels[i].key, expected[i].key);
        EXPECT_EQ(accels[i].cmd, expected[i].command);
    }
    EXPECT_EQ(findScriptMenuItem(roll->next, 2)->text, std::string("Dig"));
    EXPECT_EQ(findScriptMenuItem(roll->next, 0), nullptr);
    EXPECT_TRUE(seam.messages().empty());
}

TEST_F(ScriptMenus, MenusAreBuiltSortedMergedAndByTheirConditions)
{
    GameSystem* gs = load();
    MenuSheet sheet;
    sheet->gameSystem = gs;
    auto build = [&]() {
        HMENU menu = CreateMenu();
        for (ScriptMenuEntry* e = gs->scriptMenus; e; e = e->next)
            EXPECT_EQ(insertScriptMenuItems(sheet, menu, 0, e), 1);
        std::string text = describeMenu(menu);
        DestroyMenu(menu);
        return text;
    };
    // "hasTools" is 0 until defined: the first Tools popup comes from more.scp alone. A
    // condition that does not evaluate shows its submenu; one that gives 0 hides it.
    EXPECT_EQ(build(),
              "Broken[Shown=10007], R&&D &Lab=10003, Roll Stats\tCtrl+Shift+R=10000, "
              "Tools[Bake=10005, Measure\tCtrl+Shift+M=10004], Whole script=10008");
    ASSERT_NE(defineVariable(sheet->symbols, "hasTools", "1", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(build(),
              "Broken[Shown=10007], R&&D &Lab=10003, Roll Stats\tCtrl+Shift+R=10000, "
              "&Tools[Bake=10005, Deep[Dig=10002], Measure\tCtrl+Shift+M=10004, Sharpen\tAlt+F5=10001], "
              "Whole script=10008");

    // Entries go after the start position only.
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "Zebra list");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    insertScriptMenuItems(sheet, menu, 2, gs->scriptMenus->next->next);
    EXPECT_EQ(describeMenu(menu), "Zebra list=1, =0, Whole script=10008");
    DestroyMenu(menu);
}

TEST_F(ScriptMenus, CommandsRunOnTheSheet)
{
    GameSystem* gs = load();
    // A command reads its file again from the game system's search path.
    for (const char* file : {"roll.scp", "whole.scp"})
        folder.copy(file, file);
    MenuSheet sheet;
    sheet->gameSystem = gs;
    snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", "Glasswater");

    // The file's own statements run first, in the same context as the item's script.
    EXPECT_EQ(runScriptMenuCommand(sheet, 10000), 1);
    EXPECT_EQ(variableText(sheet->symbols, "base"), "5");
    EXPECT_EQ(variableText(sheet->symbols, "rolled"), "1");
    EXPECT_EQ(runScriptMenuCommand(sheet, 10002), 1);
    EXPECT_EQ(variableText(sheet->symbols, "dug"), "1");
    EXPECT_EQ(runScriptMenuCommand(sheet, 10008), 1);
    EXPECT_EQ(variableText(sheet->symbols, "whole"), "1");
    EXPECT_EQ(runScriptMenuCommand(sheet, 10099), 0);

    // The item's script runs under its text with "&&" read as "&" and other "&" dropped.
    seam.expectMessage("File: R&D Lab, line: 1").press(IDOK);
    EXPECT_EQ(runScriptMenuCommand(sheet, 10003), 0);

    snprintf(sheet->gameSystemName, sizeof sheet->gameSystemName, "%s", "Emberfall");
    seam.expectMessage("Source game system in script (Glasswater) doesn't match original file (Emberfall)").press(IDOK);
    EXPECT_EQ(runScriptMenuCommand(sheet, 10001), 0);
    EXPECT_EQ(findVariable(sheet->symbols, "sharpened"), nullptr);
}

TEST_F(ScriptMenus, BadHeadersSkipTheirFile)
{
    folder.copy("badkey.scp", "d/badkey.scp");
    seam.expectMessage("The keypress 'Shift+J' for menu item Jump is not a legal keypress").press(IDOK);
    loadScriptMenuFiles(folder.file("d").c_str());
    EXPECT_EQ(findGameSystem("Glasswater", &gameSystems)->scriptMenus, nullptr);
}

// One statement read from the text after its keyword: the node, or the box it showed.
struct StatementCase {
    const char* text;   // after "menuitem" or "submenu"
    bool submenu;
    const char* shown;     // the node's menu text, or null when refused
    const char* message;   // the box shown when refused
};

TEST(ScriptMenuStatements, KeysAndMalformedStatements)
{
    const StatementCase cases[] = {
        {" Roll Stats, Ctrl+Shift+R { x = 1; }", false, "Roll Stats\tCtrl+Shift+R", nullptr},
        {" Roll Stats, Shift-Ctrl-r { x = 1; }", false, "Roll Stats\tCtrl+Shift+R", nullptr},
        {" Fast, Ctrl+F5 { x = 1; }", false, "Fast\tCtrl+F5", nullptr},
        {" Late, control - alt - f12 {}", false, "Late\tAlt+Ctrl+F12", nullptr},
        {" Seven, Alt+7 { x = 1; }", false, "Seven\tAlt+7", nullptr},
        {" Plain { x = 1; }", false, "Plain", nullptr},
        {" Jump, Shift+J { x = 1; }", false, nullptr, "is not a legal keypress for a menu accelerator"},
        {" Home, Ctrl+Home { x = 1; }", false, nullptr, "is not a legal keypress for a menu accelerator"},
        {" Far, Ctrl+F13 { x = 1; }", false, nullptr, "is not a legal keypress for a menu accelerator"},
        {" Odd, Ctrl+% { x = 1; }", false, nullptr, "is not a legal keypress for a menu accelerator"},
        {" Meta, Hyper+Ctrl+R { x = 1; }", false, nullptr, "is not a legal keypress for a menu accelerator"},
        {" Open { x = 1;", false, nullptr, "The terminating '}' is missing from the menuitem script."},
        {" Tools {ok}   ;\r\n menuitem A { x; } ; endsubmenu", true, "Tools", nullptr},
        {" Tools {ok; menuitem A { x; } endsubmenu", true, nullptr, "The closing breace for the Tools submenu"},
        {" Tools {ok} menuitem A { x; } endsubmenu", true, nullptr, "The terminated semicolon for the submenu Tools"},
        {" Tools; menuitem A { x; }", true, nullptr, "The endsubmenu command was never found."},
        {" Tools; title \"x\"; endsubmenu", true, nullptr, "The endsubmenu command was never found."},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.text);
        DialogSeam seam;
        if (c.message)
            seam.expectMessage(c.message).press(IDOK);
        char buffer[512];
        ScriptMenuNode* node = nullptr;
        const char* end = parseMenuStatement(c.text, c.submenu ? CMD_SUBMENU : CMD_MENUITEM, buffer, sizeof buffer,
                                             &node);
        if (!c.shown) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(end, nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(scriptMenuItemText(node), c.shown);
        EXPECT_EQ(*end, '\0');
        freeScriptMenu(node);
    }
}

// Submenus nested deeper than the stack holds are refused, not followed.
TEST(ScriptMenuStatements, SubmenusNestedTooDeepAreRefused)
{
    std::string text;
    for (int i = 0; i < 100000; i++)
        text += " S; submenu";
    DialogSeam seam;
    seam.expectMessage("The submenus are nested too deeply.").press(IDOK);
    char buffer[512];
    ScriptMenuNode* node = nullptr;
    EXPECT_EQ(parseMenuStatement(text.c_str(), CMD_SUBMENU, buffer, sizeof buffer, &node), nullptr);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(seam.messages().size(), 1u);
}

}   // namespace
