// Printing a text file window and a sheet's details on the test printer.
#include <gtest/gtest.h>

#include <string>

#include "resources/resource.h"
#include "services/settings.h"
#include "sheetfixture.h"
#include "support/testprinter.h"
#include "windows/printing/printers.h"
#include "windows/printing/richtextprint.h"
#include "windows/printing/systemvars.h"
#include "windows/richtext/textfilewindow.h"

namespace {

// Prints through the real menu commands into PostScript files and counts the pages found in them.
// SetUp makes the test printer the remembered one and lets printAnswer reply to the Print dialog;
// a test changes printAnswer before a command and reads its shown and maxPage afterwards. Page
// counts come from the file named in printAnswer.output, so they hold for the latest job. Where
// the printer cannot be installed the tests are skipped.
class RichTextPrint : public SheetFixture {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        SheetFixture::SetUp();
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
        printAnswer = PrintAnswer{};
        printAnswer.output = output.file("text.ps");
        printDialogHook = answerPrintDialog;
    }
    void TearDown() override
    {
        printDialogHook = nullptr;
        SheetFixture::TearDown();
    }
    // Relies on the opened file becoming the active MDI child; with no child active the result is
    // null, so callers assert on it.
    HWND openLines(int lines)
    {
        std::string text;
        for (int i = 1; i <= lines; i++)
            text += "Line " + std::to_string(i) + " of the ledger\r\n";
        output.write("ledger.txt", text);
        open(output.file("ledger.txt"));
        return (HWND)SendMessageA(appState.mdiClient, WM_MDIGETACTIVE, 0, 0);
    }
    int printedPages() { return countPostScriptPages(readWholeFile(printAnswer.output)); }
    static void setSetting(const IntSetting& s, long value)
    {
        HKEY key = openSettingsKey();
        ::writeSetting(key, s, value);
        closeSettingsKey(key);
    }
    TempFolder output;
};

TEST_F(RichTextPrint, ATextWindowPrintsItsPagesOrTheRangeAsked)
{
    HWND window = openLines(300);
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEMPLATE, 0);
    EXPECT_EQ(printAnswer.shown, 1);
    int all = printedPages();
    // With at least four pages, pages 2 to 3 are a true middle part, with text before and after
    // them.
    EXPECT_GE(all, 4);

    // Pages 2 to 3: the first is measured, not printed.
    printAnswer = PrintAnswer{};
    // A file of its own for each job keeps the pages of an earlier one out of the count.
    printAnswer.output = output.file("range.ps");
    printAnswer.range = true;
    printAnswer.from = 2;
    printAnswer.to = 3;
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEXT, 0);
    EXPECT_EQ(printedPages(), 2);
    // A range beyond the text prints what there is.
    printAnswer = PrintAnswer{};
    printAnswer.output = output.file("tail.ps");
    printAnswer.range = true;
    printAnswer.from = (WORD)all;
    // The largest WORD: the job has to stop where the text ends, so from the last page on one page
    // is printed.
    printAnswer.to = 65535;
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEXT, 0);
    EXPECT_EQ(printedPages(), 1);
}

TEST_F(RichTextPrint, APageTooSmallForAnyTextPrintsNoPages)
{
    HWND window = openLines(10);
    ASSERT_NE(window, nullptr);
    // The margin leaves no room for a line. A page that takes no characters would never move on
    // through the text, so the job has to end without one.
    setSetting(setting::textTopMargin, 30000);
    SendMessageA(window, WM_COMMAND, IDM_PRINT_TEXT, 0);
    EXPECT_EQ(printedPages(), 0);
}

TEST_F(RichTextPrint, TheFooterNamesTheDocumentTheDateAndThePage)
{
    SYSTEMTIME date{};
    date.wYear = 2026;
    date.wMonth = 3;
    date.wDay = 14;
    char day[64] = "";
    // The expected day comes from the same formatter, so the test does not depend on the date
    // format of the machine.
    formatShortDate(day, sizeof day, 3, 14, 2026);
    EXPECT_EQ(printFooterText("ledger.txt", &date, 1), std::string("ledger.txt: printed ") + day + ", Page 1");
    EXPECT_EQ(printFooterText("ledger.txt", nullptr, 7), "ledger.txt: Page 7");
}

TEST_F(RichTextPrint, TheDetailsPrintAndASheetWithoutThemHasNoPages)
{
    ASSERT_NE(openFields(), nullptr);
    char reason[256] = "";
    HDC dc = createPrinterDC(false, reason, sizeof reason);
    ASSERT_NE(dc, nullptr) << reason;
    PageMetrics metrics{};
    readPageMetrics(dc, &metrics);
    {
        // The details window has not been opened yet, so the sheet has no text to count.
        DetailsPrinter none(sheet);
        EXPECT_EQ(none.countPages(dc, metrics), 0);
    }
    SendMessageA(window, WM_COMMAND, IDM_DETAILS, 0);
    HWND details = sheet->detailsWindow;
    ASSERT_NE(details, nullptr);
    typeInto(GetDlgItem(details, IDC_DETAILS_EDIT), "Raised by otters on the far bank.");
    SendMessageA(details, WM_COMMAND, IDM_PRINT_DETAILS, 0);
    EXPECT_EQ(printAnswer.shown, 1);
    // The dialog's upper limit has to be known before it opens, so the pages are counted ahead of
    // printing.
    EXPECT_EQ(printAnswer.maxPage, 1) << "the Print dialog offers the details' own pages";
    EXPECT_EQ(printedPages(), 1);
    // Printing kept the text in the sheet; closed, the details still count their page.
    SendMessageA(appState.mdiClient, WM_MDIDESTROY, (WPARAM)details, 0);
    // Built after the window is gone, so the text can come only from the sheet.
    DetailsPrinter kept(sheet);
    EXPECT_EQ(kept.countPages(dc, metrics), 1);
    DeleteDC(dc);
}

}   // namespace
