/*
 * Drives the list, item and sheet statements of the script language and checks the item chains,
 * variables, messages and window requests they leave behind. Items are made by makeItem, linked
 * into a sheet by append, and read back as a row of names. Conversion tests run a script file from
 * a source sheet to a destination sheet, while OwnSheet tests run script text against a single
 * sheet. Some tests change process-wide state such as sourceDirectory and appState.frameWindow, so
 * the old values are saved first and put back afterwards. A script result of 1 means no error was
 * raised and 0 means a statement failed and stopped the run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "script/convertmarks.h"
#include "script/scriptrun.h"
#include "scripttestutil.h"
#include "services/appmessages.h"
#include "services/appstate.h"
#include "services/paths.h"
#include "support/dialogseam.h"
#include "windows/sheets/sheetrequests.h"

namespace {

// With a null level the field stays as newItem left it, which is how the sublist items below are
// made.
Item* makeItem(const char* name, const char* level = nullptr, int kind = ITEM_ORDINARY)
{
    Item* item = newItem(kind);
    dupOptionalText(&item->name, name);
    if (level)
        dupOptionalText(&item->level, level);
    item->row = -1;
    return item;
}

// Appends an item to a list (or under a sublist of it) as a sheet read would place it.
Item* append(Sheet* sheet, SheetList* list, Item* item, Item* parent = nullptr)
{
    // The walk holds the address of a link rather than an item, so an empty chain and a filled one
    // are extended by the same assignment. Position counts the links passed: the third item of a
    // chain gets 2.
    Item** tail = parent ? &parent->firstChild : &list->items;
    int position = 0;
    while (*tail) {
        tail = &(*tail)->next;
        position++;
    }
    item->sheet = sheet;
    // A top-level item has its list set and a null parent; a child has its parent set and a null
    // list. Both name the sheet directly.
    item->list = parent ? nullptr : list;
    item->parent = parent;
    // Depth follows from the parent, so parents must be appended before their children: Crafts
    // gets 0 and Smith under it gets 1.
    item->depth = parent ? parent->depth + 1 : 0;
    item->position = position;
    *tail = item;
    return item;
}

OptionLeaf* addOption(Item* item, const char* name, const char* value, int kind = OPT_TEXT)
{
    // The zeroed block leaves next null, so the new option ends the chain as soon as it is linked.
    // The name and value are heap copies, and the order of the calls is the order of the options.
    auto* option = static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf)));
    option->kind = kind;
    option->name = _strdup(name);
    option->value = _strdup(value);
    OptionLeaf** tail = &item->options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
    return option;
}

// Follows next only, so the members of a sublist are not listed with it. A null name becomes an
// empty string, because a std::string cannot be built from a null pointer.
std::vector<std::string> names(Item* chain)
{
    std::vector<std::string> out;
    for (Item* item = chain; item; item = item->next)
        out.emplace_back(item->name ? item->name : "");
    return out;
}

// A source sheet of game system Alpha and a destination of Beta whose game system has a
// category Skills with the data-sheet items "Horse riding" and "Swim"; conversion
// scripts are found in the fixture folder.
struct Conversion {
    ScriptSheet source;
    ScriptSheet destination;
    // Owned by this struct although the destination sheet points at it; the destructor has to
    // break that link before deleting it.
    GameSystem* gs = new GameSystem{};
    Category* skills = static_cast<Category*>(calloc(1, sizeof(Category)));
    SheetList* from;
    SheetList* to;
    // Initialised before the constructor body runs, and so before sourceDirectory is overwritten.
    std::string savedSource = sourceDirectory;

    Conversion()
    {
        std::string path = fixturePath("x");
        // Relies on fixturePath("x") ending in scripts\x. Cutting those nine characters leaves the
        // parent folder with its trailing separator, to which scriptlists is added.
        sourceDirectory = path.substr(0, path.size() - strlen("scripts\\x")) + "scriptlists";
        snprintf(source->gameSystemName, sizeof source->gameSystemName, "%s", "Alpha");
        snprintf(destination->gameSystemName, sizeof destination->gameSystemName, "%s", "Beta");
        snprintf(skills->name, sizeof skills->name, "%s", "Skills");
        Item* riding = makeItem("Horse riding", "1");
        // The two data-sheet items are chained by hand, since they belong to the category and to
        // no sheet list.
        riding->next = makeItem("Swim", "1");
        skills->items = riding;
        gs->categories = skills;
        destination->gameSystem = gs;
        from = source.addList("Skills");
        to = destination.addList("Skills");
    }
    // The two sheets are members and are destroyed after this body has run, so the destination
    // must lose its game system pointer first or it would be left pointing at freed memory. Each
    // part is released the way it was allocated: the category came from calloc, the game system
    // from new.
    ~Conversion()
    {
        sourceDirectory = savedSource;
        destination->gameSystem = nullptr;
        freeItemList(skills->items);
        free(skills);
        delete gs;
    }
    int run(const char* script) { return runConvertScript(source, destination, script, 0, nullptr, 0); }
};

TEST(ListStatements, ClausesConvertEachItemByTheFirstThatTakesIt)
{
    Conversion c;
    Item* ride = append(c.source, c.from, makeItem("My Ride", "2"));
    // The shown name differs from the data-sheet item's name, so the item can be tied to "Horse
    // riding" only through its original name.
    dupOptionalText(&ride->original, "Horse riding");
    Item* swim = append(c.source, c.from, makeItem("Swim", "1"));
    // Two categories in one text, parted by a semicolon; a clause for one of them has to match a
    // whole entry.
    dupOptionalText(&swim->cat, "water;sport");
    Item* dive = append(c.source, c.from, makeItem("Dive", "1"));
    dupOptionalText(&dive->cat, "underwater");   // not the whole word "water"
    Item* climb = append(c.source, c.from, makeItem("Climb", "3"));

    ASSERT_EQ(c.run("clauses.cnv"), 1);
    // Climb is missing here because it was taken by a clause that adds nothing, and it still
    // carries the converted flag checked below.
    EXPECT_EQ(names(c.to->items), (std::vector<std::string>{"My Ride", "Swim", "Unconverted: Dive-1"}));
    // The copy is the data-sheet item its original name names, under the sheet's name.
    ASSERT_NE(c.to->items->original, nullptr);
    EXPECT_STREQ(c.to->items->original, "Horse riding");
    EXPECT_STREQ(c.to->items->level, "2");
    EXPECT_EQ(c.to->items->sheet, c.destination.sheet);
    // A clause with no statements takes the item all the same; a skipped one stays open
    // until unconverted lists it.
    EXPECT_TRUE(climb->flags1 & itemConvertedFlag);
    EXPECT_TRUE(dive->flags1 & itemConvertedFlag);
    // The list's state ends with it.
    EXPECT_EQ(scriptRun.destinationList, nullptr);
    EXPECT_EQ(scriptRun.lastItemAdded, nullptr);
}

TEST(ListStatements, OptionsAndNotesFollowTheItemAdded)
{
    Conversion c;
    Item* swim = append(c.source, c.from, makeItem("Swim", "2"));
    addOption(swim, "Fast", "yes");
    // A second option that must stay behind: the copy's chain is checked to end right after Fast.
    addOption(swim, "Calm", "no");
    dupOptionalText(&swim->notes, "learnt at sea");

    ASSERT_EQ(c.run("options.cnv"), 1);
    ASSERT_EQ(names(c.to->items), (std::vector<std::string>{"Swim"}));
    Item* added = c.to->items;
    ASSERT_NE(added->options, nullptr);
    EXPECT_STREQ(added->options->name, "Fast");
    EXPECT_STREQ(added->options->value, "yes");
    EXPECT_EQ(added->options->next, nullptr);
    ASSERT_NE(added->notes, nullptr);
    EXPECT_STREQ(added->notes, "learnt at sea");
}

TEST(ListStatements, SublistsAreRebuiltAndFilledInTheDestination)
{
    Conversion c;
    // The sublist has no level, but a class name and a cost, so that the rebuilt one can be
    // checked for more than its name.
    Item* crafts = append(c.source, c.from, makeItem("Crafts", nullptr, ITEM_SUBLIST));
    dupOptionalText(&crafts->className, "trade");
    crafts->cost = 4;
    crafts->flags1 |= ITEM_SETLISTCOST;   // its own cost, not its members' total
    append(c.source, c.from, makeItem("Smith", "2"), crafts);
    append(c.source, c.from, makeItem("Weave", "1"), crafts);
    append(c.source, c.from, makeItem("Dance", "1"));

    ASSERT_EQ(c.run("sublists.cnv"), 1);
    // Weave, taken by no clause, is listed by the remembered unconverted clause.
    EXPECT_EQ(names(c.to->items), (std::vector<std::string>{"Crafts", "Dance", "Unconverted: Weave-1"}));
    Item* rebuilt = c.to->items;
    EXPECT_EQ(rebuilt->kind, ITEM_SUBLIST);
    ASSERT_NE(rebuilt->className, nullptr);
    EXPECT_STREQ(rebuilt->className, "trade");
    EXPECT_EQ(rebuilt->cost, 4);
    EXPECT_TRUE(rebuilt->flags1 & ITEM_SETLISTCOST);
    // Smith is still inside Crafts, one level below it. Since names does not descend, the Weave
    // entry in the list above is a top-level item and was not put back into the sublist.
    EXPECT_EQ(names(rebuilt->firstChild), (std::vector<std::string>{"Smith"}));
    EXPECT_EQ(rebuilt->firstChild->parent, rebuilt);
    EXPECT_EQ(rebuilt->firstChild->depth, 1);
}

// A sheet of its own in script mode: list and options loop over the sheet's items.
struct OwnSheet {
    // The members below are initialised in the order they are declared and each needs an earlier
    // one: the list needs the sheet, the items need the list, and Smith needs Crafts as its
    // parent. Reordering them would use pointers that are not yet set.
    ScriptSheet sheet;
    SheetList* skills = sheet.addList("Skills");
    Item* riding = append(sheet, skills, makeItem("Riding", "2"));
    Item* crafts = append(sheet, skills, makeItem("Crafts", nullptr, ITEM_SUBLIST));
    Item* smith = append(sheet, skills, makeItem("Smith", "3"), crafts);
    Item* swim = append(sheet, skills, makeItem("Swim", "1"));

    OwnSheet()
    {
        dupOptionalText(&swim->cat, "water");
        addOption(riding, "Fast", "yes");
        addOption(riding, "Calm", "no");
        addOption(smith, "Fast", "no");
    }
};

TEST(ListStatements, ListAndOptionsWalkTheSheetsOwnItems)
{
    OwnSheet s;
    // The options block stands inside the list loop and so runs against each item's own options,
    // while the clauses after it are tried in order until one takes the item.
    const std::string script =
        "seen = \"\"; fast = 0; other = 0;\r\n"
        "list Skills\r\n"
        "  options\r\n"
        "    Fast ~ fast = fast + 1; end\r\n"
        "    default ~ other = other + 1; end\r\n"
        "  endoptions\r\n"
        "  category water ~ seen = concat(seen, \"W:$n \"); end\r\n"
        "  sublist ~ seen = concat(seen, \"S:$n \"); end\r\n"
        "  default ~ seen = concat(seen, \"D:$n \"); end\r\n"
        "endlist\r\n";
    ASSERT_EQ(runText(s.sheet, script), 1);
    // The walk goes depth first, so Smith comes right after Crafts and before Swim. Swim gives W
    // and not D because the category clause stands before default.
    EXPECT_EQ(scriptVariable(s.sheet, "seen"), "D:Riding S:Crafts D:Smith W:Swim ");
    // Riding's and Smith's Fast, Riding's Calm; Crafts and Swim have no options.
    EXPECT_EQ(scriptVariable(s.sheet, "fast"), "2");
    EXPECT_EQ(scriptVariable(s.sheet, "other"), "1");
}

TEST(ListStatements, AClauseMayDeleteTheItemItRunsFor)
{
    OwnSheet s;
    // In script mode the item of the pass is the last item added: item statements act on
    // it in place, and the walk goes on after an item the clause deleted.
    const std::string script =
        "seen = \"\";\r\n"
        "list Skills\r\n"
        "  Riding, Smith ~ deleteitem; end\r\n"
        "  default ~ seen = concat(seen, \"$n \"); end\r\n"
        "endlist\r\n";
    ASSERT_EQ(runText(s.sheet, script), 1);
    // Crafts stays in the list but is not in this text, so default does not take a sublist item
    // itself. Swim shows that the walk went on past both deletions.
    EXPECT_EQ(scriptVariable(s.sheet, "seen"), "Swim ");
    EXPECT_EQ(names(s.skills->items), (std::vector<std::string>{"Crafts", "Swim"}));
    // Smith was the only member, so deleting it has to clear the sublist's first-child link.
    EXPECT_EQ(s.crafts->firstChild, nullptr);
}

TEST(ListStatements, ErrorsNameTheStatementsLine)
{
    const struct {
        const char* script;
        const char* message;
        int line = 2;
    } cases[] = {
        {"list Nope endlist", "Can't find list window Nope"},
        {"list ; endlist", "String required for list name"},
        {"list Skills\r\n default ~ list Skills endlist end\r\nendlist", "List nested inside list", 3},
        {"list Skills\r\n samename ~ x = 1; end\r\nendlist", "destination required for use of samename", 3},
        {"list Skills\r\n Riding; x = 1; end\r\nendlist", "'~' expected after list member", 3},
        {"list Skills\r\n category water; endlist", "'~' expected after category", 3},
        {"list Skills\r\n default x = 1; end\r\nendlist", "'~' required after default member", 3},
        {"list Skills\r\n destination Nope;\r\nendlist", "'Nope' is not a list name.", 3},
        {"options default ~ end endoptions", "No current item for options"},
        {"copyitem Skills;", "No current item for copyitem"},
        {"copynotes;", "copynotes found outside list command"},
        {"copyoption;", "copyoption found outside options command"},
        {"copydefines;", "Copydefines can be used only when converting from one character sheet to another."},
        {"copylist Skills Nope;", "copyList: can't find new list 'Nope'"},
        {"copylist ; Skills;", "String expected for copyList"},
        {"copydialog Stats Stats;", "copyDialog: dialog 'Stats' doesn't exist in original character sheet."},
        {"unconverted Nope", "Can't find list Nope in new character sheet"},
        {"unconverted ;", "Expected string after unconverted"},
        {"renamefile a, b, c;", "renamefile requires two arguments."},
        {"autoconversion 1 +;", "Unable to evaluate autoconversion command."},
        {"sortlist Nope;", "Can't find list 'Nope' in new character sheet"},
        {"sortlist Skills, sideways;", "Unknown sort order for sortlist: sideways"},
        {"sortlist Skills, name, back;", "Unknown sort direction: back"},
        {"sortlist Skills, name, forward, middle;", "Unknown sublist position: middle"},
        {"sortlist Skills, name, forward, end, deep;", "Unknown sortlist recursion: deep"},
        {"opensublist Skills;", "Missing sublist name in opensublist"},
        {"opensublist Nope.Crafts;", "'Nope' is not a list name."},
        {"closesublist Skills. ;", "Sublist name missing in opensublist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A new sheet for each case, so that before and after cannot be left over from an earlier
        // one.
        OwnSheet s;
        DialogSeam seam;
        seam.expectMessage(c.message).press(IDOK);
        EXPECT_EQ(runText(s.sheet, std::string("before = 1;\r\n") + c.script + " after = 1;"), 0);
        ASSERT_EQ(seam.messages().size(), 1u);
        std::string where = "File: test.scp, line: " + std::to_string(c.line);
        // The place is searched for inside the message, which holds the error text as well.
        EXPECT_NE(seam.messages()[0].text.find(where), std::string::npos) << seam.messages()[0].text;
        EXPECT_EQ(scriptVariable(s.sheet, "before"), "1");
        EXPECT_EQ(scriptVariable(s.sheet, "after"), "<none>");
    }
}

TEST(ListStatements, SortlistAndSublistsOfTheDestination)
{
    OwnSheet s;
    ASSERT_EQ(runText(s.sheet, "sortlist Skills;"), 1);   // name, forward, intersperse, top level
    // Interspersed means the sublist is sorted by name among the plain items, so Crafts comes
    // first. Each later sort starts from the order the one before it left.
    EXPECT_EQ(names(s.skills->items), (std::vector<std::string>{"Crafts", "Riding", "Swim"}));
    ASSERT_EQ(runText(s.sheet, "sortlist Skills, name, forward, end;"), 1);
    // Plain items are sorted by name and the sublist is put after them, although its name would
    // come first.
    EXPECT_EQ(names(s.skills->items), (std::vector<std::string>{"Riding", "Swim", "Crafts"}));
    ASSERT_EQ(runText(s.sheet, "sortlist \"Skills\", name, reverse;"), 1);
    // Crafts is last by its name here, not by a rule for sublists: with no position given it is
    // interspersed again, and C ends a reverse order.
    EXPECT_EQ(names(s.skills->items), (std::vector<std::string>{"Swim", "Riding", "Crafts"}));
    // A list without a window: nothing happens and the script goes on.
    ASSERT_EQ(runText(s.sheet, "opensublist Skills.Crafts; after = 1;"), 1);
    EXPECT_EQ(scriptVariable(s.sheet, "after"), "1");
    EXPECT_FALSE(s.crafts->flags1 & ITEM_OPEN);
    // The argument is an expression that is evaluated to true or false. The flag is kept in
    // scriptRun and outlasts the run, so it can be read here, and the second statement sets it
    // back.
    ASSERT_EQ(runText(s.sheet, "autoconversion 2 > 1;"), 1);
    EXPECT_TRUE(scriptRun.autoconversion);
    ASSERT_EQ(runText(s.sheet, "autoconversion 0;"), 1);
    EXPECT_FALSE(scriptRun.autoconversion);
}

TEST(ListStatements, RenamefileRewritesTheSheetsFileReferences)
{
    OwnSheet s;
    // Written with a capital while the statement says old.flt, so the comparison has to ignore
    // case.
    snprintf(s.sheet->filter, sizeof s.sheet->filter, "%s", "Old.flt");
    snprintf(s.sheet->printTemplate, sizeof s.sheet->printTemplate, "%s", "old.flt");
    snprintf(s.sheet->templateName, sizeof s.sheet->templateName, "%s", "keep.tpl");
    snprintf(s.sheet->help, sizeof s.sheet->help, "%s", "old.flt");
    ASSERT_EQ(runText(s.sheet, "renamefile \"old.flt\", \"new.flt\";"), 1);
    EXPECT_STREQ(s.sheet->filter, "new.flt");
    EXPECT_STREQ(s.sheet->printTemplate, "new.flt");
    EXPECT_STREQ(s.sheet->templateName, "keep.tpl");
    EXPECT_STREQ(s.sheet->help, "old.flt");   // the help file is not a file reference here
}

// Stands in for the frame window: a window whose queue receives the sheet requests.
struct RequestFrame {
    // Read before the constructor body replaces it, as the destructor needs the earlier window to
    // put back.
    HWND saved = appState.frameWindow;
    // A message-only window is never shown, yet it has a queue for posted messages, which is all
    // the requests need.
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    RequestFrame() { appState.frameWindow = window; }
    // The old window is put back before this one is destroyed, so that appState never names a
    // window that is gone.
    ~RequestFrame()
    {
        appState.frameWindow = saved;
        DestroyWindow(window);
    }
    // Takes one posted message off the queue and becomes the owner of the request its lParam
    // points to, which is then deleted with the returned pointer. The type must be the one that
    // belongs to the message, as the cast cannot check it. Null means that no such message is
    // waiting.
    template <typename Request>
    std::unique_ptr<Request> take(UINT message)
    {
        MSG msg;
        if (!PeekMessageA(&msg, window, message, message, PM_REMOVE))
            return nullptr;
        return std::unique_ptr<Request>(reinterpret_cast<Request*>(msg.lParam));
    }
};

TEST(ListStatements, SheetRequestsEndTheRunForTheFrameToCarryOut)
{
    OwnSheet s;
    TempFolder folder;
    std::string hero = folder.write("hero.chr", "a sheet");
    std::string savedSource = sourceDirectory;
    sourceDirectory = folder.path;
    folder.write("basic.tpl", "a template");
    {
        RequestFrame frame;
        // The run returns 1 although after is never set: the statement ends the script as a
        // success and leaves the opening to the frame.
        ASSERT_EQ(runText(s.sheet, "opencharsheet \"" + hero + "\", setup.scp, fast; after = 1;"), 1);
        EXPECT_EQ(scriptVariable(s.sheet, "after"), "<none>");
        auto open = frame.take<OpenSheetRequest>(kMsgOpenSheetRequest);
        ASSERT_NE(open, nullptr);
        // Compared without regard to case, as Windows file names are.
        EXPECT_EQ(lstrcmpiA(open->path.c_str(), hero.c_str()), 0);
        EXPECT_EQ(open->script, "setup.scp");
        EXPECT_EQ(open->argument, "fast");

        ASSERT_EQ(runText(s.sheet, "createcharsheet basic.tpl; after = 1;"), 1);
        EXPECT_EQ(scriptVariable(s.sheet, "after"), "<none>");
        auto create = frame.take<CreateSheetRequest>(kMsgCreateSheetRequest);
        ASSERT_NE(create, nullptr);
        // A bare template name is looked for in the source directory, so the request carries the
        // full path.
        EXPECT_EQ(lstrcmpiA(create->path.c_str(), (folder.path + "\\basic.tpl").c_str()), 0);

        const struct {
            std::string script;
            std::string message;
        } cases[] = {
            {"opencharsheet \"" + hero + "\", a, b, c;", "opencharsheet requires one to three arguments."},
            {"opencharsheet \"" + folder.path + "\\gone.chr\";",
             "The file '" + folder.path + "\\gone.chr' does not exist. The opencharsheet command cannot open it."},
            {"createcharsheet a, b, c;", "createcharsheet: game system and/or template name required."},
            {"createcharsheet Gamma, nope.tpl;",
             "createcharsheet: the template nope.tpl does not exist for the Gamma game system."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.script);
            DialogSeam seam;
            seam.expectMessage(c.message).press(IDOK);
            // Failures, unlike requests, give 0 and one message. The leading space in the added
            // text keeps it apart from the case's last statement.
            EXPECT_EQ(runText(s.sheet, c.script + " after = 1;"), 0);
            EXPECT_EQ(seam.messages().size(), 1u);
        }
        // The earlier request has already been taken, so an empty queue proves that none of the
        // failing cases posted one.
        EXPECT_EQ(frame.take<OpenSheetRequest>(kMsgOpenSheetRequest), nullptr);
    }
    // Without a frame window the request cannot be made.
    DialogSeam seam;
    // The inner block has ended, so RequestFrame has put the earlier frame window back. The file
    // still exists, which leaves the absent window as the only reason to fail.
    seam.expectMessage("Unable to open character sheet: " + hero).press(IDOK);
    EXPECT_EQ(runText(s.sheet, "opencharsheet \"" + hero + "\";"), 0);
    sourceDirectory = savedSource;
    freeGameSystems();
}

}   // namespace
