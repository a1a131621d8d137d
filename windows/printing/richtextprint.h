// Rich text through the printer: the text of a text file window (command 1077) and a
// sheet's details (command 1078) are cut into pages by their rich-edit control, within
// the margins of the text page setup, each page with an optional footer naming the
// document, the date and the page.
#pragma once
#include <windows.h>

#include <string>

#include "model/textproperties.h"
#include "windows/printing/printers.h"

struct Sheet;

// The page in twips relative to the printable area, the margins taken off.
RECT richTextPageRect(const PageInfo& page, const PageMetrics& metrics);

// The footer's font at the context's vertical resolution: bold Arial of 120 twips.
HFONT createFooterFont(HDC dc);
// The footer "<title>: printed <date>, Page <n>" right-aligned on one line a quarter
// inch below the page rectangle.
void drawPrintFooter(const char* title, HDC dc, HFONT font, const PageMetrics& metrics, const RECT& pageRect, int page);
// The footer's text for that date ("<title>: Page <n>" without one).
std::string printFooterText(const char* title, const SYSTEMTIME* date, int page);

// Prints the pages from..to of the control's text (counting on from `*pageNumber`),
// measuring those before `from` without printing them; a page rectangle too small for
// any text ends at once. False when a page could not be started or ended.
bool printRichTextPages(HDC dc, HWND edit, const PageInfo& page, const PageMetrics& metrics, int from, int to,
                        const char* title, int* pageNumber);

// A sheet's details in a rich-edit control for one run: the control of the sheet's open
// details window, or a hidden one of its own holding the sheet's details.
class DetailsPrinter {
public:
    explicit DetailsPrinter(Sheet* sheet);
    ~DetailsPrinter();
    DetailsPrinter(const DetailsPrinter&) = delete;
    DetailsPrinter& operator=(const DetailsPrinter&) = delete;

    // The pages the details fill on the context; 0 when the sheet has none.
    int countPages(HDC dc, const PageMetrics& metrics);
    // Prints the pages from..to after the `*pageNumber` pages printed before them.
    bool printPages(HDC dc, const PageMetrics& metrics, int from, int to, int* pageNumber);

private:
    Sheet* sheet_;
    bool owned_ = false;
    HWND control_ = nullptr;
};
