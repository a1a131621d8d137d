// Print Preview Through Filter and Print Through Filter from a character sheet window, as
// the user runs them: the filter is picked, the preview shows the pages, and its Print
// button prints them on the test printer.
#include <gtest/gtest.h>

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

}   // namespace
