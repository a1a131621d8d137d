// Print Preview and Print, through a filter and through a print template, from a
// character sheet window, as the user runs them: the filter or template is picked, the
// preview shows the pages, and its Print button prints them on the test printer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "sheetfixture.h"
#include "support/testprinter.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"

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
    TempFolder output;
};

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

}   // namespace
