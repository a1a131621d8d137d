// The select-item window over a category of 5,000 items with 10 selection rules of
// mixed kinds applied: the window is opened (its list filled as a tree) and opened again
// showing the items alphabetically (flat and sorted); compared in the same run with
// making a plain list box of the same size and filling it with the same 5,000 names.
// Prints the figures and, last, "select-item: R x plain list box", R being the mean of
// the tree and flat fills over the plain fill.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchapp.h"
#include "bench/benchclock.h"
#include "items/selectionrules.h"
#include "items/selectitemwindow.h"
#include "model/gamesystem.h"
#include "model/item.h"
#include "model/itemfind.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/openfile.h"
#include "windows/lists/listwindow.h"
#include "windows/selectitem/selectitemcommand.h"
#include "windows/sheets/charsheetwindow.h"

namespace {

// Sets both the number of items written to the data file and the number main expects to read back.
// The names carry five digits, and the rules name Item 04999, the last one generated, so a smaller
// count would leave that rule with nothing to match.
constexpr int itemCount = 5000;
constexpr int rounds = 5;

// Builds one item line from the index alone, so every run measures the same data. For example, 97
// gives "Item 00097" in "Light;Cursed" at cost 10, since 97 % 5 is 2 and 97 % 11 + 1 is 10, while
// 61 gives "Zz 00061" in "Tool;Wood" at cost 7.
std::string itemLine(int i)
{
    const char* cats[] = {"Tool;Metal", "Tool;Wood", "Light", "Armor;Metal", "Container"};
    std::string cat = cats[i % 5];
    // The steps 97 and 61 are coprime and their product, 5917, lies beyond the last index, so item
    // 0 alone is both Cursed and named Zz.
    if (i % 97 == 0)
        cat += ";Cursed";
    char line[200];
    // The longest line stays far below 200 characters, so snprintf never cuts off the closing line
    // break that separates the items.
    snprintf(line, sizeof line, "  item \"%s %05d\" cat \"%s\" cost %d level \"1\"\r\n", i % 61 == 0 ? "Zz" : "Item", i,
             cat.c_str(), i % 11 + 1);
    return line;
}

// The sheet names bench.cds without a path, so both files go into the same folder. Benchland and
// Gear must be spelled alike in both, and main and addRules look the category up as Gear.
void writeBenchFiles(const std::string& folder)
{
    std::string data =
        "\"Data Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
        "datafile end\r\ncat Gear\r\n  sort 0\r\n";
    int i = 0;
    while (i < itemCount)
        data += itemLine(i++);
    data += "end\r\nend\r\n";
    writeBenchFile(folder + "\\bench.cds", data);
    writeBenchFile(folder + "\\bench.chr",
                   "\"Character Sheet file v. 1\"\r\ngamesystem Benchland\r\nversion 273\r\nlevel 1\r\n"
                   "pixinx 96 pixiny 96\r\ndatafile bench.cds end\r\ndefine\r\nvar Nerve 2\r\nend\r\n"
                   "list Gear catname Gear var GearTotal 0 listprompt Total loc 0 0 300 300\r\nend\r\n"
                   "dialog Main 200 90\r\nloc 620 0\r\ntext \"Bench\" 5 5 100 10 left\r\nend\r\nend\r\n");
}

// Ten rules of mixed kinds, on in the unnamed rule set, in the category's table.
std::vector<Rule*> addRules(GameSystem* gs)
{
    // The sheet defines Nerve as 2, so the first and third expressions hold (2 > 1 and 4 >= 2), as
    // does the constant 1. Hidden Box, Broken and Rusted occur nowhere in the generated data, so
    // those rules have nothing to find.
    struct {
        const char* type;
        const char* value;
        bool duplicatesOnly;
    } const specs[] = {
        {"Suppress Item", "Item 00007;Item 00013;Item 04999", false},
        {"Suppress Item Prefix", "Zz", false},
        {"Suppress Category", "Cursed", false},
        {"Suppress Datasheet ID", "XXXX", false},
        {"Suppress Sublist", "Hidden Box", false},
        {"Expression", "Nerve > 1", false},
        {"Expression", "1", false},
        {"Expression", "Nerve * 2 >= 2", false},
        {"Suppress Item", "Item 00100", true},
        {"Suppress Category", "Broken;Rusted", false},
    };
    RuleTable* table = getRuleTable(gs, "Gear");
    std::vector<Rule*> rules;
    int n = 0;
    for (const auto& s : specs) {
        std::string name = "Bench" + std::to_string(n++);
        Rule* rule = createRule(gs, s.type, "", "Gear", name.c_str(), s.value, name.c_str());
        rule->activeUnnamed = true;
        rule->duplicatesOnly = s.duplicatesOnly;
        // The table and the returned vector refer to the same rule objects. The key, Bench0 to
        // Bench9, follows the position in the vector, which is how main finds each one again for
        // removal.
        table->add(name, rule);
        rules.push_back(rule);
    }
    return rules;
}

// Opening the select-item window for the list (its list filled) and closing it; seconds.
double openSelectItemWindow(Sheet* sheet, int* rows)
{
    // The list window must already be open, because its handle and its row list box are passed on;
    // main opens it for list 0 first.
    SheetList* list = &sheet->lists[0];
    HWND listBox = GetDlgItem(list->window, IDC_LIST_ROWS);
    double start = benchSeconds();
    selectItemForList(list->window, sheet, list, listBox, -1, IDM_SELECT_ITEM, nullptr);
    // The clock stops before the rows are counted and the window is closed, so neither adds to the
    // figure.
    double seconds = benchSeconds() - start;
    HWND window = selectItemWindowHandle();
    *rows = window ? (int)SendDlgItemMessageA(window, IDC_SELITEM_LIST, LB_GETCOUNT, 0, 0) : 0;
    closeSelectItemWindow();
    return seconds;
}

LRESULT CALLBACK plainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The same names in a plain list box in a window of the same size; seconds.
double plainListBox(const std::vector<std::string>& names)
{
    // Creating the window and its list box counts too, because the select-item figure likewise
    // includes making its window.
    double start = benchSeconds();
    HWND window = CreateWindowExA(0, "BenchPlainWindow", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 330,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    RECT client;
    GetClientRect(window, &client);
    // Without LBS_NOINTEGRALHEIGHT the list box would shrink to a whole number of rows. LBS_SORT
    // is absent, so LB_ADDSTRING appends each name without searching for its place.
    HWND listBox = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0,
                                 client.right, client.bottom, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Redrawing is off during the fill, so that the time is not spent updating the display after
    // each string.
    SendMessageA(listBox, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : names)
        SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)name.c_str());
    SendMessageA(listBox, WM_SETREDRAW, TRUE, 0);
    double seconds = benchSeconds() - start;
    DestroyWindow(window);
    return seconds;
}

// Walks depth first and adds the contents of a sublist but not its own name, so the total can be
// compared with itemCount.
void collectNames(Item* first, std::vector<std::string>& names)
{
    for (Item* item = first; item; item = item->next) {
        if (item->kind == ITEM_SUBLIST)
            collectNames(item->firstChild, names);
        else
            names.push_back(item->name);
    }
}

}   // namespace

int main()
{
    BenchApplication app("select-item");
    writeBenchFiles(app.folder());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BenchPlainWindow";
    // The class must be registered before plainListBox first creates a window of it.
    RegisterClassA(&wc);

    int status = 0;
    HWND sheetWindow = nullptr;
    std::string path = app.folder() + "\\bench.chr";
    // The files are already written at this point, since the next branch opens bench.chr inside
    // its condition: the comma operator runs the opening first and then tests the window handle it
    // filled in.
    if (!app.start()) {
        status = 1;
    } else if (openFileByType(appState.frameWindow, path, nullptr, &sheetWindow, false), !sheetWindow) {
        printf("the sheet did not open\n");
        status = 1;
    } else {
        Sheet* sheet = getWindowSheet(sheetWindow);
        // Without a game system or the category, names stays empty and the count check below ends
        // the run with status 1.
        Category* category = sheet->gameSystem ? findCategory(sheet->gameSystem, "Gear", 1) : nullptr;
        std::vector<std::string> names;
        if (category)
            collectNames(category->items, names);
        if (names.size() != (size_t)itemCount || !openListWindow(sheet, 0)) {
            printf("the category holds %d items, not %d\n", (int)names.size(), itemCount);
            status = 1;
        } else {
            std::vector<Rule*> rules = addRules(sheet->gameSystem);
            appPreferences.applyRules = 1;
            int treeRows = 0, flatRows = 0;
            double treeBest = 1e9, flatBest = 1e9, plainBest = 1e9;
            // Six passes run and five count. The three measurements alternate within a pass, so a
            // slow spell of the machine tends to touch them all rather than one.
            for (int i = 0; i <= rounds; i++) {   // round 0 warms up
                appPreferences.showNamesOnly = 0;
                double t = openSelectItemWindow(sheet, &treeRows);
                appPreferences.showNamesOnly = 1;
                double f = openSelectItemWindow(sheet, &flatRows);
                double p = plainListBox(names);
                if (i == 0)
                    continue;
                treeBest = t < treeBest ? t : treeBest;
                flatBest = f < flatBest ? f : flatBest;
                plainBest = p < plainBest ? p : plainBest;
            }
            printf("select-item window, %d items, 10 rules: tree %d rows %.2f ms, flat %d rows %.2f ms (best of %d)\n",
                   itemCount, treeRows, treeBest * 1000, flatRows, flatBest * 1000, rounds);
            printf("plain list box, %d names: %.2f ms (best of %d)\n", itemCount, plainBest * 1000, rounds);
            // With a tree fill of 30 ms, a flat fill of 50 ms and a plain fill of 20 ms this
            // prints 2.00, from (30 + 50) / 2 / 20.
            printf("select-item: %.2f x plain list box\n", (treeBest + flatBest) / 2 / plainBest);
            RuleTable* table = getRuleTable(sheet->gameSystem, "Gear");
            for (size_t i = 0; i < rules.size(); i++) {
                // Each rule leaves the table before it is deleted, so the table never holds a
                // pointer to a freed rule, and all this happens before the frame window is
                // destroyed.
                table->remove("Bench" + std::to_string(i));
                delete rules[i];
            }
        }
        DestroyWindow(appState.frameWindow);
    }
    return status;
}
