// Shows one dialog of the print template editor, unowned, on a small template of three
// pages, for looking at it on a screen:
//   showtemplatedialogs.exe pages|page|link|info|gamesystem|sheets
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "model/printtemplate.h"
#include "model/sheet.h"
#include "windows/frame/wiring.h"
#include "windows/gamesystems/setgamesystemdialog.h"
#include "windows/templates/choosesheetdialog.h"
#include "windows/templates/templateinfodialog.h"
#include "windows/templates/templatelinkdialog.h"
#include "windows/templates/templatepagedialog.h"
#include "windows/templates/templatepagesdialog.h"

namespace {

// Builds a print template of three pages in memory, runs the dialog named by the command line on
// the template or a part of it, and frees the template. The whole command line must equal one of
// the words, case included; otherwise no dialog is shown. The dialogs pick pages and objects by
// index, so the order in which they are added here must be kept.
PrintTemplate* sampleTemplate()
{
    PrintTemplate* tmpl = newPrintTemplate();
    strcpy(tmpl->title, "crew-card.prt");
    strcpy(tmpl->gameSystem, "Glasswater");
    strcpy(tmpl->sheetType, "River crew");
    tmpl->level = 2;
    tmpl->includeFile = "crew.inc";
    tmpl->description = "A crew member's card with gear and notes";
    tmpl->formWidth = 8640;
    tmpl->formHeight = 5760;
    const char* names[] = {"Paper", "Card", "More gear"};
    int kinds[] = {PAGE_BACKGROUND, PAGE_NORMAL, PAGE_CONTINUATION};
    for (int i = 0; i < 3; i++) {
        TemplatePage* page = newTemplatePage(tmpl);
        page->name = names[i];
        page->kind = kinds[i];
        tmpl->pages.push_back(page);
        // Gives the pages 1, 4 and 7 boxes for i = 0, 1 and 2. Even n gets "notes" and odd n
        // "gear", so the last page has four of the first and three of the second.
        for (int n = 0; n < i * 3 + 1; n++) {
            TemplateObject* box = newTemplateObject(tmpl, TOBJ_TEXTBOX);
            box->continuationTag = n % 2 ? "gear" : "notes";
            page->objects.push_back(box);
        }
    }
    // Refers to the background page by name, so the text must match names[0].
    tmpl->pages[1]->background = "Paper";
    tmpl->pages[2]->condition = "tide > 2";
    // Pages count from 0, so this makes "Card" the current one.
    setCurrentPage(tmpl, 1);
    return tmpl;
}

}   // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    wireProgram();
    findGameSystem("Glasswater", &gameSystems);
    findGameSystem("Emberwild", &gameSystems);
    std::string which = commandLine ? commandLine : "";
    PrintTemplate* tmpl = sampleTemplate();
    if (which == "pages") {
        runTemplatePagesDialog(nullptr, tmpl);
    } else if (which == "page") {
        runEditPageDialog(nullptr, tmpl->pages[2]);
    } else if (which == "link") {
        // Object 1 is a box tagged "gear"; the first page, with its single box, has no such index.
        editTextLink(nullptr, tmpl, tmpl->pages[2]->objects[1]);
    } else if (which == "info") {
        editTemplateInfo(nullptr, tmpl);
    } else if (which == "gamesystem") {
        std::string name = "Glasswater";
        runSetGameSystemDialog(nullptr, &name);
    } else if (which == "sheets") {
        static Sheet a{}, b{};
        strcpy(a.path, "C:\\crews\\oskar-reedmarsh.chr");
        strcpy(b.path, "C:\\crews\\wren-tallow.chr");
        // Holds pointers only, in reverse alphabetical order of the paths; the sheets are static
        // and are not freed.
        std::vector<Sheet*> sheets = {&b, &a};
        runChooseSheetDialog(nullptr, "Print Character Sheet", 229, sheets);
    }
    // Reached from every branch, even when no word matched.
    freePrintTemplate(tmpl);
    return 0;
}
