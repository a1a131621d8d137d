// Print Preview and Print, through a filter and through a print template, from a
// character sheet window, as the user runs them: the filter or template is picked, the
// preview shows the pages, and its Print button prints them on the test printer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/printtemplate.h"
#include "resources/resource.h"
#include "sheetfixture.h"
#include "support/testprinter.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"
#include "windows/printing/printrun.h"
#include "windows/printing/richtextprint.h"
#include "windows/printing/templateprint.h"

namespace {

class PrintCommands : public SheetFixture {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        printAnswer = PrintAnswer{};
        printAnswer.output = output.file("sheet.ps");
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override
    {
        printDialogHook = nullptr;
        SheetFixture::TearDown();
    }
    // Gives the sheet of the window a log of `lines` lines in its Details window, which
    // keeps them in the sheet when it closes.
    void writeDetails(HWND sheetWindow, int lines)
    {
        SendMessageA(sheetWindow, WM_COMMAND, IDM_DETAILS, 0);
        Sheet* opened = getWindowSheet(sheetWindow);
        ASSERT_NE(opened->detailsWindow, nullptr);
        std::string text;
        for (int i = 1; i <= lines; i++)
            text += (i > 1 ? "\r\n" : "") + ("Line " + std::to_string(i) + " of the crew's log");
        SendDlgItemMessageA(opened->detailsWindow, IDC_DETAILS_EDIT, EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
        SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)opened->detailsWindow, 0);
        ASSERT_NE(opened->details, nullptr);
    }
    // The details pages of the sheet on the default printer.
    int printedDetailsPages(Sheet* opened)
    {
        char reason[256] = "";
        HDC dc = createPrinterDC(false, reason, sizeof reason);
        EXPECT_NE(dc, nullptr) << reason;
        if (!dc)
            return -1;
        PageMetrics metrics{};
        readPageMetrics(dc, &metrics);
        int pages = DetailsPrinter(opened).countPages(dc, metrics);
        DeleteDC(dc);
        return pages;
    }
    int printedPages() { return countPostScriptPages(readWholeFile(printAnswer.output)); }
    TempFolder output;
};

// The pixels of the preview's current page drawn on a white bitmap, and how many are
// not white.
struct PagePixels {
    std::vector<COLORREF> pixels;
    int ink = 0;
};
PagePixels drawShownPage()
{
    constexpr int kSide = 900;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kSide, kSide);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, kSide, kSide};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    drawPreviewPage(dc);
    PagePixels page;
    for (int y = 0; y < kSide; y += 2)
        for (int x = 0; x < kSide; x += 2) {
            COLORREF c = GetPixel(dc, x, y);
            page.pixels.push_back(c);
            page.ink += c != RGB(255, 255, 255);
        }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return page;
}

TEST_F(PrintCommands, PreviewThroughFilterThenPrintPrintsThePagesShown)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    int shownPages = 0;
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDOK);
    seam.expect("PrintPreview")
        .inspect([&](HWND dlg) {
            shownPages = previewPageCount();
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), "1 of " + std::to_string(shownPages));
        })
        .press(IDC_PREVIEW_PRINT);
    seam.expect("ASKFORFILTER").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_PREVIEW_FILTER, 0);
    EXPECT_GE(shownPages, 1);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), shownPages);
    EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
}

TEST_F(PrintCommands, CancellingThePreviewPrintsNothing)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDOK);
    seam.expect("PrintPreview").press(IDCANCEL);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_PREVIEW_FILTER, 0);
    EXPECT_EQ(printAnswer.shown, 0);
    EXPECT_EQ(readWholeFile(printAnswer.output), "<missing>");
}

// The sample template lays Oskar's card out on three pages: his gear runs on into a
// continuation page, and his tide level asks for the notes page.
TEST_F(PrintCommands, PreviewThroughTemplateThenPrintPrintsTheSamePages)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    int shownPages = 0;
    DialogSeam seam;
    seam.expect("ASKFORFILTER")
        .inspect([](HWND dlg) {
            HWND list = GetDlgItem(dlg, IDC_ASKFILTER_LIST);
            EXPECT_NE(SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "crew-card.prt"), LB_ERR);
        })
        .press(IDOK);
    seam.expect("PrintPreview")
        .inspect([&](HWND dlg) {
            shownPages = previewPageCount();
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), "1 of " + std::to_string(shownPages));
        })
        .press(IDC_PREVIEW_PRINT);
    seam.expect("ASKFORFILTER").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_PREVIEW_TEMPLATE, 0);
    EXPECT_EQ(shownPages, 3);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), shownPages);
    EXPECT_TRUE(IsWindowEnabled(appState.frameWindow));
}

TEST_F(PrintCommands, APrintRangeOfTheTemplatePrintsThosePages)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    printAnswer.range = true;
    printAnswer.from = printAnswer.to = 2;
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEMPLATE, 0);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(countPostScriptPages(readWholeFile(printAnswer.output)), 1);
}

TEST_F(PrintCommands, ATemplateOfAnotherGameSystemPrintsNothing)
{
    TempFolder folder;
    std::string sample = readWholeFile(samplesPath() + "\\Glasswater\\crew-card.prt");
    // The game system's name is the first name item of the file.
    size_t at = sample.find("Glasswater");
    ASSERT_NE(at, std::string::npos);
    sample.replace(at, 10, "Emberwild!");
    folder.write("other.prt", sample);
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    Sheet* opened = getWindowSheet(window);
    ASSERT_NE(opened, nullptr);
    appPreferences.askForFilters = 0;
    strcpy(opened->printTemplate, folder.file("other.prt").c_str());
    DialogSeam seam;
    seam.expectMessage("is different from the game system for the selected print template (Emberwild!)").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEMPLATE, 0);
    EXPECT_EQ(printAnswer.shown, 0);
    EXPECT_EQ(readWholeFile(printAnswer.output), "<missing>");
}

// The details follow the template's pages: the preview counts and shows them after the
// three pages of the card, numbered on; the Print dialog offers them and they print.
TEST_F(PrintCommands, TheDetailsPagesFollowTheTemplatesPagesInPreviewAndPrint)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    Sheet* opened = getWindowSheet(window);
    writeDetails(window, 110);
    int detailsOnPaper = printedDetailsPages(opened);
    ASSERT_GE(detailsOnPaper, 2);

    int shownPages = 0;
    DialogSeam seam;
    seam.expect("ASKFORFILTER").press(IDOK);
    seam.expect("PrintPreview")
        .inspect([&](HWND dlg) {
            shownPages = previewPageCount();
            ASSERT_GE(shownPages, 5);
            PagePixels card;
            std::vector<PagePixels> details;
            for (int page = 1; page <= shownPages; page++) {
                if (page > 1)
                    SendMessageA(dlg, WM_COMMAND, IDC_PREVIEW_NEXT, 0);
                EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE),
                          std::to_string(page) + " of " + std::to_string(shownPages));
                if (page == 3)
                    card = drawShownPage();
                else if (page > 3)
                    details.push_back(drawShownPage());
            }
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_PREVIEW_NEXT)));
            // Each details page shows its own lines, none the card's.
            for (size_t i = 0; i < details.size(); i++) {
                SCOPED_TRACE(i);
                EXPECT_GT(details[i].ink, 0);
                EXPECT_NE(details[i].pixels, card.pixels);
                if (i > 0) {
                    EXPECT_NE(details[i].pixels, details[i - 1].pixels);
                }
            }
        })
        .press(IDC_PREVIEW_PRINT);
    seam.expect("ASKFORFILTER").press(IDOK);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_PREVIEW_TEMPLATE, 0);
    EXPECT_EQ(seam.pending(), 0u);
    EXPECT_EQ(printAnswer.shown, 1);
    EXPECT_EQ(printAnswer.maxPage, 3 + detailsOnPaper);
    EXPECT_EQ(printedPages(), 3 + detailsOnPaper);
}

TEST_F(PrintCommands, APrintRangeReachesIntoTheDetailsPages)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    writeDetails(window, 110);
    // Printed without asking: through the template the sheet names.
    appPreferences.askForFilters = 0;
    strcpy(getWindowSheet(window)->printTemplate, "crew-card.prt");
    int details = printedDetailsPages(getWindowSheet(window));
    ASSERT_GE(details, 2);
    struct Case {
        WORD from, to;
        int pages;
    };
    const Case cases[] = {
        {3, 4, 2},                         // the card's last page and the first details page
        {5, 5, 1},                         // the second details page alone
        {4, 65535, 1},                     // "to" 65535 means "from"
        {2, 60000, 3 + details - 1},       // beyond the end: what there is
        {(WORD)(4 + details), 60000, 0},   // past every page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        printAnswer = PrintAnswer{};
        printAnswer.output = output.file("range" + std::to_string(c.from) + ".ps");
        printAnswer.range = true;
        printAnswer.from = c.from;
        printAnswer.to = c.to;
        SendMessageA(window, WM_COMMAND, IDM_PRINT_TEMPLATE, 0);
        EXPECT_EQ(printAnswer.shown, 1);
        EXPECT_EQ(printedPages(), c.pages);
    }
}

// A template that leaves the details out prints and shows only its own pages; a sheet
// without details has none to add.
TEST_F(PrintCommands, ATemplateThatLeavesTheDetailsOutPrintsItsOwnPagesOnly)
{
    HWND window = open(samplesPath() + "\\Glasswater\\oskar-reedmarsh.chr");
    ASSERT_NE(window, nullptr);
    Sheet* opened = getWindowSheet(window);
    PrintTemplate* tmpl = readTemplateForSheet((samplesPath() + "\\Glasswater\\crew-card.prt").c_str(), opened);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_TRUE(runPrintJob(window, opened, IDM_PRINT_TEMPLATE, nullptr, nullptr, nullptr, nullptr, tmpl));
    EXPECT_EQ(printAnswer.maxPage, 3);
    EXPECT_EQ(printedPages(), 3);

    writeDetails(window, 110);
    tmpl->flags |= TEMPLATE_INHIBIT_DETAILS;
    printAnswer = PrintAnswer{};
    printAnswer.output = output.file("inhibited.ps");
    EXPECT_TRUE(runPrintJob(window, opened, IDM_PRINT_TEMPLATE, nullptr, nullptr, nullptr, nullptr, tmpl));
    EXPECT_EQ(printAnswer.maxPage, 3);
    EXPECT_EQ(printedPages(), 3);
    int shown = 0;
    DialogSeam seam;
    seam.expect("PrintPreview").inspect([&](HWND) { shown = previewPageCount(); }).press(IDCANCEL);
    runPrintPreview(window, opened, IDM_PRINT_PREVIEW_TEMPLATE, nullptr, nullptr, tmpl);
    EXPECT_EQ(shown, 3);
    freePrintTemplate(tmpl);
}

}   // namespace
