// Shows one of the dialogs of automatic items over a small game system made here, for
// looking at them on a screen:
//   showautoitems.exe [seloptval|choose|chooseone|cchoose|itemref|setvalue|setitemname|optvallist]
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "model/gamesystem.h"
#include "model/item.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "windows/frame/wiring.h"
#include "windows/itemdialogs/autoitemdialogs.h"

namespace {

// Appends a new item to the end of a chain, so items keep the order they were added in. The item
// is returned for the caller to set its list, which the items of a category go without.
Item* addItem(Item** chain, const char* name, const char* cat, double cost, const char* varName = nullptr)
{
    Item* item = newItem(ITEM_ORDINARY);
    replaceText(item->name, name);
    replaceText(item->cat, cat);
    replaceText(item->level, "1");
    if (varName)
        replaceText(item->varName, varName);
    item->cost = cost;
    item->totalCost = cost;
    item->row = -1;
    // Walks the links themselves rather than the items, so an empty chain needs no special case:
    // the loop ends at once and the head is set.
    while (*chain)
        chain = &(*chain)->next;
    *chain = item;
    return item;
}

}   // namespace

// Builds the game system, then a sheet that uses it, then runs the one dialog named on the command
// line. Without an argument that is choose; an unknown word shows nothing and the program ends.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    std::string what = commandLine && *commandLine ? commandLine : "choose";
    // The names below are compared exactly, so trailing spaces would keep a valid one from
    // matching.
    while (!what.empty() && what.back() == ' ')
        what.pop_back();

    // Zeroed memory matters here: addItem follows links until it meets a null one, and the
    // category's items must start as null.
    auto* gs = static_cast<GameSystem*>(calloc(1, sizeof(GameSystem)));
    strcpy(gs->name, "Showland");
    auto* category = static_cast<Category*>(calloc(1, sizeof(Category)));
    strcpy(category->name, "Gear");
    gs->categories = category;
    for (auto [name, cat, cost] : {std::tuple{"Sword", "Weapon", 5.0},
                                   {"Axe", "Weapon", 4.0},
                                   {"Mace", "Weapon", 6.0},
                                   {"Bow", "Weapon;Ranged", 7.0},
                                   {"The Lantern", "Tool", 2.0},
                                   {"Rope", "Tool", 1.0}})
        addItem(&category->items, name, cat, cost);

    Sheet* sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
    initNewSheet(sheet);
    sheet->gameSystem = gs;
    sheet->listCount = 1;
    SheetList* list = &sheet->lists[0];
    list->sheet = sheet;
    strcpy(list->name, "Gear");
    // The same name as the category above, which ties this list to the items made there.
    strcpy(list->categoryName, "Gear");
    addItem(&list->items, "Dagger", "Weapon", 2, "Dagger")->list = list;
    addItem(&list->items, "Spear", "Weapon", 3, "Spear")->list = list;
    // The item the dialogs act for, passed on in state; setitemname takes it directly.
    Item* owner = addItem(&list->items, "Travelling Pack", "", 0);
    owner->list = list;

    AutoItemState state;
    state.sheet = sheet;
    state.owner = owner;
    state.list = list;
    ChoiceList choices;
    choices.title = "Choose your weapons";
    // Entries refer to the category's items by name. Rope is left out, so five of the six are
    // offered.
    for (const char* name : {"Sword", "Axe", "Mace", "Bow", "The Lantern"}) {
        ChoiceEntry entry;
        entry.reference = name;
        choices.entries.push_back(entry);
    }
    std::string value;
    Item* chosen = nullptr;
    if (what == "seloptval") {
        runSelOptValDialog(state, "Pick a colour,Red,Green,Blue,Amber", value);
    } else if (what == "choose") {
        choices.minimum = 2;
        choices.maximum = 3;
        runChooseItemsDialog(state, choices, 0);
    } else if (what == "chooseone") {
        // Equal limits ask for exactly one item.
        choices.minimum = choices.maximum = 1;
        runChooseItemsDialog(state, choices, 0);
    } else if (what == "cchoose") {
        runChooseItemsDialog(state, choices, 1);
    } else if (what == "itemref") {
        runGetItemRefDialog(state, "Weapon", "Which weapon does it fit?", &chosen);
    } else if (what == "setvalue") {
        runSetValueDialog(state, "How does the character feel?", "Calm,Angry,Hopeful", value);
    } else if (what == "setitemname") {
        runSetItemNameDialog(owner, "Name the pack:");
    } else if (what == "optvallist") {
        // Unlike in the other branches, value holds a selection before the call. The first part of
        // the argument is quoted because it contains a comma itself; it is the same separator that
        // stands between Red and Blue.
        value = "Red, Blue";
        runGetOptValList(sheet, value, "\", \" ,Colours,Red,Green,Blue");
    }
    return 0;
}
