// Print preview of filter output on the test printer's page: paging, the buttons that
// follow it, the text zoom, scrolling and what the display paints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/resource.h"
#include "services/appstate.h"
#include "support/dialogseam.h"
#include "support/testprinter.h"
#include "support/windowdriver.h"
#include "windows/frame/wiring.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/printers.h"
#include "windows/printing/printpreview.h"

namespace {

// A filter text of numbered lines under one-inch margins in 10-point Courier New.
struct PreviewText {
    // The flags go into the text properties, where TEXT_ZOOMABLE decides whether the text zoom
    // applies to this text.
    explicit PreviewText(int lines, DWORD flags = 0)
    {
        filter.pageSetup.leftMargin = filter.pageSetup.rightMargin = 1440;
        filter.pageSetup.topMargin = filter.pageSetup.bottomMargin = 1440;
        strcpy(filter.pageSetup.text.faceName, "Courier New");
        filter.pageSetup.text.fontSize = 200;
        filter.pageSetup.text.flags = flags;
        std::string body;
        for (int i = 1; i <= lines; i++)
            body += "Line " + std::to_string(i) + " of the preview\r\n";
        // One byte more than the text for the closing zero. The handle stays with this struct: the
        // preview only borrows it, and the destructor frees it.
        text = GlobalAlloc(GMEM_MOVEABLE, body.size() + 1);
        memcpy(GlobalLock(text), body.c_str(), body.size() + 1);
        GlobalUnlock(text);
    }
    ~PreviewText()
    {
        GlobalFree(text);
        freeTextProperties(&filter.pageSetup.text);
    }
    // Returns when the preview closes, with the id of the button that ended it. The checks on the
    // open dialog therefore have to be queued in a seam beforehand.
    INT_PTR run() { return runPrintPreview(nullptr, nullptr, IDM_PRINT_PREVIEW_FILTER, &filter, text, nullptr); }
    PrintFilter filter{};
    HGLOBAL text = nullptr;
};

// The answer holds the id of the default button in its low word and a marker in its high word, so
// the high word has to be cut off before comparing.
int defaultButton(HWND dlg) { return LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)); }

// Lays the preview out for the test printer, so page counts do not depend on which printers the
// machine has. No Print dialog hook is needed, as these tests stop at the preview.
class PrintPreviewTest : public ::testing::Test {
protected:
    TestPrinterLock printerLock;   // first, so that it is held before anything prints
    void SetUp() override
    {
        wireProgram();
        if (!installTestPrinter())
            GTEST_SKIP() << "this Wine prefix takes no PostScript printer";
        rememberPrinter(kTestPrinterName, "winspool", "FILE:");
    }
    void TearDown() override
    {
        // The zoom preferences are global, and the zoom test leaves them at 2.0. Without the
        // reset, later previews of zoomable text would get more pages.
        appPreferences.textZoomOn = 0;
        appPreferences.textZoomFactor = 1.0;
    }
};

TEST_F(PrintPreviewTest, OnePageShowsOneOfOneWithCloseFocused)
{
    PreviewText one(3);
    DialogSeam seam;
    seam.expect("PrintPreview")
        .inspect([](HWND dlg) {
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), "1 of 1");
            EXPECT_FALSE(isEnabled(dlg, IDC_PREVIEW_NEXT));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREVIEW_PREVIOUS));
            EXPECT_EQ(defaultButton(dlg), IDCANCEL);
            // The focus is checked only while the dialog is the active window. If the desktop
            // keeps it in the background, GetFocus would not name its button.
            if (GetActiveWindow() == dlg) {
                EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
            }
        })
        .press(IDCANCEL);
    EXPECT_EQ(one.run(), IDCANCEL);
}

TEST_F(PrintPreviewTest, NextAndPreviousWalkThePagesAndPrintEndsWithPrint)
{
    PreviewText many(130);
    DialogSeam seam;
    int pages = 0;
    seam.expect("PrintPreview")
        .inspect([&](HWND dlg) {
            pages = previewPageCount();
            // A failed ASSERT leaves only this inspection step, not the test. The seam still has
            // its Print step to close the dialog with.
            ASSERT_GE(pages, 3);
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), "1 of " + std::to_string(pages));
            EXPECT_EQ(defaultButton(dlg), IDC_PREVIEW_NEXT);
            EXPECT_FALSE(isEnabled(dlg, IDC_PREVIEW_PREVIOUS));
            // The preview opens on page 1, so pages - 1 clicks reach the last page: with 3 pages,
            // two clicks.
            for (int page = 2; page <= pages; page++)
                clickButton(dlg, IDC_PREVIEW_NEXT);
            EXPECT_EQ(previewCurrentPage(), pages);
            EXPECT_EQ(controlText(dlg, IDC_PREVIEW_PAGE), std::to_string(pages) + " of " + std::to_string(pages));
            EXPECT_FALSE(isEnabled(dlg, IDC_PREVIEW_NEXT));
            // On the last page Next is disabled and cannot stay the default, so Previous takes
            // over. One step back makes Next the default again.
            EXPECT_EQ(defaultButton(dlg), IDC_PREVIEW_PREVIOUS);
            clickButton(dlg, IDC_PREVIEW_PREVIOUS);
            EXPECT_EQ(previewCurrentPage(), pages - 1);
            EXPECT_TRUE(isEnabled(dlg, IDC_PREVIEW_NEXT));
            EXPECT_EQ(defaultButton(dlg), IDC_PREVIEW_NEXT);
        })
        .press(IDC_PREVIEW_PRINT);
    EXPECT_EQ(many.run(), IDC_PREVIEW_PRINT);
}

TEST_F(PrintPreviewTest, TheTextZoomEnlargesZoomableTextOntoMorePages)
{
    // Runs a whole preview and returns its page count. The preferences are set first, because the
    // pages are laid out when the preview opens, and a factor of 1.0 also switches the zoom off.
    auto pagesAt = [](double zoom, DWORD flags) {
        appPreferences.textZoomOn = zoom != 1.0;
        appPreferences.textZoomFactor = zoom;
        PreviewText text(130, flags);
        int pages = 0;
        DialogSeam seam;
        seam.expect("PrintPreview").inspect([&](HWND) { pages = previewPageCount(); }).press(IDCANCEL);
        text.run();
        return pages;
    };
    int plain = pagesAt(1.0, TEXT_ZOOMABLE);
    // Twice the size leaves room for fewer lines on a page, so the same 130 lines need more pages.
    // Text without the flag must keep the plain count at the same zoom.
    EXPECT_GT(pagesAt(2.0, TEXT_ZOOMABLE), plain);
    EXPECT_EQ(pagesAt(2.0, 0), plain);
}

TEST_F(PrintPreviewTest, TheDisplayPaintsThePageAndScrollsWithinIt)
{
    PreviewText text(5);
    DialogSeam seam;
    seam.expect("PrintPreview")
        .inspect([](HWND dlg) {
            HWND display = GetDlgItem(dlg, IDC_PREVIEW_DISPLAY);
            // A letter page is taller than the dialog: the vertical bar scrolls it.
            SCROLLINFO info{sizeof info, SIF_ALL};
            GetScrollInfo(display, SB_VERT, &info);
            EXPECT_GT(info.nMax, 0);
            SendMessageA(display, WM_VSCROLL, SB_LINEDOWN, 0);
            // One line step scrolls by 8, starting from the top at 0.
            EXPECT_EQ(GetScrollPos(display, SB_VERT), 8);
            SendMessageA(display, WM_VSCROLL, SB_BOTTOM, 0);
            // The bottom position is nMax itself, and one more line step from there must not go
            // past it.
            EXPECT_EQ(GetScrollPos(display, SB_VERT), info.nMax);
            SendMessageA(display, WM_VSCROLL, SB_LINEDOWN, 0);
            EXPECT_EQ(GetScrollPos(display, SB_VERT), info.nMax);
            // Resizing returns to the top.
            RECT place;
            GetClientRect(display, &place);
            // The size sent is the one the display already has. The message alone is enough to
            // bring the position back to 0.
            SendMessageA(display, WM_SIZE, 0, MAKELPARAM(place.right, place.bottom));
            EXPECT_EQ(GetScrollPos(display, SB_VERT), 0);

            // The first line of text lies one inch down and in on the page.
            MemoryCanvas canvas(400, 400);
            // Draws into a bitmap in memory, so the pixels can be read without depending on what
            // the screen shows.
            drawPreviewPage(canvas.dc());
            int inch = GetDeviceCaps(canvas.dc(), LOGPIXELSX);
            int dark = 0;
            // Looks for any pixel that is not white in a strip 60 wide and 20 high, starting at
            // the corner where the margins meet. At 96 pixels to the inch that is x from 96 to 155
            // and y from 96 to 115.
            for (int y = inch; y < inch + 20; y++)
                for (int x = inch; x < inch + 60; x++)
                    dark += canvas.pixel(x, y) != RGB(255, 255, 255);
            EXPECT_GT(dark, 0);
            int above = 0;
            // The top margin must stay white over the full width. The last two rows above the text
            // are left out; at 96 pixels to the inch, rows 0 to 93 are checked.
            for (int y = 0; y < inch - 2; y++)
                for (int x = 0; x < 400; x++)
                    above += canvas.pixel(x, y) != RGB(255, 255, 255);
            EXPECT_EQ(above, 0);
        })
        .press(IDCANCEL);
    text.run();
}

TEST_F(PrintPreviewTest, WithoutAPrinterThePreviewEndsWithTheReason)
{
    PreviewText text(3);
    // With no default printer there is no page to lay out for. The reason is shown in a message,
    // and the result is the same IDCANCEL as for a closed preview.
    rememberPrinter("", "", "");
    DialogSeam seam;
    seam.expectMessage("No default printer has been selected").press(IDOK);
    EXPECT_EQ(text.run(), IDCANCEL);

    seam.expectMessage("Unexpected command").press(IDOK);
    // The print command is not a preview command. It is refused even though the filter and the
    // text are complete.
    EXPECT_EQ(runPrintPreview(nullptr, nullptr, IDM_PRINT_FILTER, &text.filter, text.text, nullptr), IDCANCEL);
}

}   // namespace
