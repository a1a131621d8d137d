// The data sheet listing: its text piece by piece, and the whole listing printed on the
// test printer as one flow across pages.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/item.h"
#include "model/itemcopy.h"
#include "model/ownedtext.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/testprinter.h"
#include "windows/frame/wiring.h"
#include "windows/printing/datasheetlisting.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"

namespace {

// Makes an ordinary item that the caller must free, either itself or through the list it is put
// into. Costs left at 0 do not show in the listing.
Item* plainItem(const char* name, double cost = 0, double totalCost = 0)
{
    Item* item = newItem(ITEM_ORDINARY);
    replaceText(item->name, name);
    item->cost = cost;
    item->totalCost = totalCost;
    return item;
}

// The listing functions append to the text they are given, so each entry starts from an empty one.
std::string entry(const Item* item)
{
    std::string text;
    appendDataSheetEntry(item, text);
    return text;
}

// A data sheet document of one category holding `count` items with a class each.
struct ListingSheet {
    explicit ListingSheet(int count)
    {
        // Zeroed memory leaves the texts, lists and help name that are not set below empty, which
        // the listing takes as absent.
        sheet = static_cast<Sheet*>(calloc(1, sizeof(Sheet)));
        strcpy(sheet->name, "armoury.cds");
        replaceText(sheet->title, "Armoury");
        replaceText(sheet->copyright, "Made for the tests");
        strcpy(sheet->gameSystemName, "Armourers");
        strcpy(sheet->pageInfo.text.faceName, "Times New Roman");
        sheet->pageInfo.text.fontSize = 220;
        sheet->pageInfo.leftMargin = sheet->pageInfo.rightMargin = 1080;
        sheet->pageInfo.topMargin = sheet->pageInfo.bottomMargin = 1080;
        Item* category = newItem(ITEM_SUBLIST);
        replaceText(category->name, "Weapons");
        // Points at the link to fill next, so items are added at the end in order and Blade 0
        // comes first. With a count of 0 the category stays without children.
        Item** tail = &category->firstChild;
        for (int i = 0; i < count; i++) {
            Item* item = plainItem(("Blade " + std::to_string(i)).c_str(), 2);
            replaceText(item->className, "Sharp");
            *tail = item;
            tail = &item->next;
        }
        sheet->lists[0].items = category;
    }
    ~ListingSheet()
    {
        // The items and texts go before the sheet, because the pointers to them are stored in it.
        freeItemList(sheet->lists[0].items);
        free(sheet->title);
        free(sheet->copyright);
        free(sheet);
    }
    Sheet* sheet;
};

TEST(DataSheetListing, TheHeaderNamesTheHelpFileOnlyWhenThereIsOne)
{
    ListingSheet none(0);
    freeItemList(none.sheet->lists[0].items);
    // The destructor frees this list again, so the pointer must not be left on the freed category.
    none.sheet->lists[0].items = nullptr;
    std::string text;
    appendDataSheetListing(none.sheet, text);
    EXPECT_EQ(text,
              "Datasheet: armoury.cds\r\nTitle: Armoury\r\nCopyright: Made for the tests\r\n"
              "Game System: Armourers\r\n");
    strcpy(none.sheet->help, "arms.hlp");
    // Without this the second listing would be added behind the first.
    text.clear();
    appendDataSheetListing(none.sheet, text);
    EXPECT_NE(text.find("Game System: Armourers\r\nHelp File: arms.hlp\r\n"), std::string::npos);
}

TEST(DataSheetListing, AnEntryShowsTheAttributesItHasInTheirOrder)
{
    struct Case {
        double cost, total;
        const char* shown;
    };
    // A cost shows when it is not zero; a total shows when it is not zero and differs from the
    // cost. So 5 and 5 give the cost alone, while 0 and 3 give the total alone.
    const Case costs[] = {
        {5, 5, "\tSword; Cost: 5\r\n"},
        {5, 8, "\tSword; Cost: 5; Total Cost: 8\r\n"},
        {0, 0, "\tSword\r\n"},
        {0, 3, "\tSword; Total Cost: 3\r\n"},
    };
    for (const Case& c : costs) {
        Item* item = plainItem("Sword", c.cost, c.total);
        EXPECT_EQ(entry(item), c.shown) << c.cost << "/" << c.total;
        freeItem(item, 1);
    }

    // The total stays 0 although the cost is 4, and no total is shown.
    Item* full = plainItem("Lance", 4);
    replaceText(full->className, "Pole");
    replaceText(full->cat, "Weapon");
    replaceText(full->prereq, "Riding");
    replaceText(full->autoItems, "Gear:Pennant");
    auto* keen = static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf)));
    replaceText(keen->name, "Keen");
    replaceText(keen->value, "sharp");
    auto* heavy = static_cast<OptionLeaf*>(calloc(1, sizeof(OptionLeaf)));
    replaceText(heavy->name, "Heavy");
    // Options print in the order they are linked. Heavy has no value, and its colon and space are
    // printed all the same.
    keen->next = heavy;
    full->options = keen;
    EXPECT_EQ(entry(full),
              "\tLance; Category: Weapon; Class: Pole; Cost: 4; Requirements: Riding; Automatic Items: "
              "Gear:Pennant; Options: Keen: sharp, Heavy: \r\n");
    freeItem(full, 1);
}

TEST(DataSheetListing, ASublistIsAHeadingLineBeforeItsItems)
{
    // The heading starts at the margin and has no attributes, while the items below it are
    // indented by a tab.
    Item* axe = newItem(ITEM_SUBLIST);
    replaceText(axe->name, "Axe");
    axe->firstChild = plainItem("Hand Axe", 2);
    axe->firstChild->next = plainItem("Battle Axe");
    EXPECT_EQ(entry(axe), "Axe\r\n\tHand Axe; Cost: 2\r\n\tBattle Axe\r\n");
    freeItem(axe, 1);
}

// Prints through a PostScript test printer into a file, so that pages can be counted without paper
// or a user.
class DataSheetListingPrint : public testing::Test {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        wireProgram();
        // Skipping here keeps the test body from running, but TearDown still runs.
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        // The answer is shared by the tests that print, so settings left by an earlier one are
        // cleared before the output path is set.
        printAnswer = PrintAnswer{};
        printAnswer.output = folder.file("job.ps");
        // Answers the print dialog from printAnswer; without it the job would wait for a user.
        // TearDown takes it out again so that later tests are not answered by it.
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override { printDialogHook = nullptr; }
    int printedPages() { return countPostScriptPages(readWholeFile(printAnswer.output)); }

    TempFolder folder;
};

TEST_F(DataSheetListingPrint, ALongListingFlowsOnToFurtherPages)
{
    ListingSheet small(5);
    EXPECT_TRUE(runPrintJob(nullptr, small.sheet, IDM_PRINT_DATASHEET, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(printedPages(), 1);

    ListingSheet large(400);
    // Both jobs print to the same file; with the first one removed, the count can come from the
    // second job alone.
    DeleteFileA(printAnswer.output.c_str());
    EXPECT_TRUE(runPrintJob(nullptr, large.sheet, IDM_PRINT_DATASHEET, nullptr, nullptr, nullptr, nullptr, nullptr));
    int pages = printedPages();
    EXPECT_GE(pages, 4);
    // every entry is one short line: they share the pages, none is left out
    EXPECT_LE(pages, 400 / 20);
}

// The preview lays the listing out on the screen, so its page breaks may fall a line
// off the printer's: it shows the same flow across pages, not the same count.
TEST_F(DataSheetListingPrint, ThePreviewShowsTheListingFlowingAcrossPages)
{
    struct Case {
        int items;
        int fewestPages, mostPages;
    };
    // The long listing has the same bounds as the printed one, 4 to 20 pages.
    const Case cases[] = {{5, 1, 1}, {400, 4, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        ListingSheet listing(c.items);
        int shown = 0, turnedTo = 0;
        DialogSeam seam;
        // The steps are stored now and run while the preview is open, so they must all be added
        // before runPrintPreview is called. The reference lets the Next step be added for the long
        // listing alone.
        DialogExpectation& preview = seam.expect("PrintPreview").inspect([&](HWND) { shown = previewPageCount(); });
        if (c.mostPages > 1) {
            preview.press(IDC_PREVIEW_NEXT).inspect([&](HWND) { turnedTo = previewCurrentPage(); });
        }
        preview.press(IDC_PREVIEW_PRINT);
        // The preview returns the button that closed it.
        EXPECT_EQ(runPrintPreview(nullptr, listing.sheet, IDM_PRINT_DATASHEET, nullptr, nullptr, nullptr),
                  IDC_PREVIEW_PRINT);
        EXPECT_EQ(seam.pending(), 0u);
        EXPECT_GE(shown, c.fewestPages);
        EXPECT_LE(shown, c.mostPages);
        if (c.mostPages > 1) {
            // Pages count from 1, so one press of Next leads to page 2.
            EXPECT_EQ(turnedTo, 2);
        }
    }
}

}   // namespace
