/*
 * Cuts the text of a rich-edit control into printer pages, prints them with an optional footer,
 * and gives a sheet's details a control so they can be counted and printed the same way. Page
 * rectangles are worked out in twips and turned into device units for plain-text drawing and the
 * footer. The control is first asked to format one page: an answer of 0 for non-empty text leads
 * to the plain-line path, otherwise a loop measures a page, renders it and starts the next where
 * it ended. Both paths count on the caller's page number.
 */
#include "windows/printing/richtextprint.h"

#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "windows/frame/startup.h"
#include "windows/printing/systemvars.h"
#include "windows/richtext/richtextedit.h"

namespace {

constexpr int kFooterHeight = 120;   // twips
constexpr int kFooterGap = 360;      // below the page, twips

LONG textLength(HWND edit)
{
    GETTEXTLENGTHEX how{GTL_DEFAULT, CP_ACP};
    return (LONG)SendMessageA(edit, EM_GETTEXTLENGTHEX, (WPARAM)&how, 0);
}

// Formats the page from `start` (rendered when `render`); the position where the next
// page starts.
LONG formatPage(HWND edit, HDC dc, const RECT& rect, LONG start, LONG length, bool render)
{
    // The same context serves for measuring and drawing, so page breaks found in a measuring call
    // hold in the rendering call. Both rectangles are in twips, and a `length` of -1 means to the
    // end of the text.
    FORMATRANGE range{};
    range.hdc = range.hdcTarget = dc;
    range.rc = range.rcPage = rect;
    range.chrg.cpMin = start;
    range.chrg.cpMax = length;
    return (LONG)SendMessageA(edit, EM_FORMATRANGE, render, (LPARAM)&range);
}

// A null range makes the control drop what it cached for the device, so this belongs after the
// last EM_FORMATRANGE of a run.
void clearFormatCache(HWND edit) { SendMessageA(edit, EM_FORMATRANGE, FALSE, 0); }

// An inch is 1440 twips: at 600 dots per inch a left edge of 1800 twips becomes 1800 * 600 / 1440
// = 750 dots.
RECT toDevice(const RECT& twips, const PageMetrics& m)
{
    return RECT{MulDiv(twips.left, m.resolutionX, 1440), MulDiv(twips.top, m.resolutionY, 1440),
                MulDiv(twips.right, m.resolutionX, 1440), MulDiv(twips.bottom, m.resolutionY, 1440)};
}

// The control's default font at the printer's resolution.
HFONT controlFont(HWND edit, HDC dc)
{
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format);
    LOGFONTA font{};
    // yHeight is in twips, with 240 (12 points) used when the control reports none. The negative
    // height asks GDI for character height, not cell height: 240 twips at 600 dots per inch give
    // -100.
    font.lfHeight = -MulDiv(format.yHeight > 0 ? format.yHeight : 240, GetDeviceCaps(dc, LOGPIXELSY), 1440);
    font.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (format.dwEffects & CFE_ITALIC) ? 1 : 0;
    font.lfCharSet = format.bCharSet;
    font.lfPitchAndFamily = format.bPitchAndFamily;
    lstrcpynA(font.lfFaceName, format.szFaceName[0] ? format.szFaceName : "Times New Roman", LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

// A read cursor over text it does not own; `position` never passes `length`, so the subtraction in
// readStream can't wrap.
struct Stream {
    const char* text;
    size_t length, position;
};

DWORD CALLBACK readStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    auto* s = reinterpret_cast<Stream*>(cookie);
    size_t count = std::min((size_t)wanted, s->length - s->position);
    memcpy(buffer, s->text + s->position, count);
    s->position += count;
    *given = (LONG)count;
    return 0;
}

// Measuring and drawing share these flags, since a height measured with other wrapping or tab
// rules would not match the printed line. DT_NOPREFIX prints an ampersand as itself.
const UINT kPlainText = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT;

// Where the control cannot cut its text into pages itself (Wine's rich-edit control has
// no EM_FORMATRANGE), its text goes to paper as plain lines in its default font, broken
// at the page's width: every word is printed, without its formatting.
struct PlainPages {
    std::vector<std::string> lines;
    std::vector<size_t> starts;   // the first line of each page
    int lineHeight = 0;
};

int plainLineHeight(HDC dc, const RECT& rect, const std::string& line, int empty)
{
    if (line.empty())
        return empty;
    RECT r{rect.left, 0, rect.right, 0};
    return DrawTextA(dc, line.c_str(), (int)line.size(), &r, kPlainText | DT_CALCRECT);
}

// The control's lines cut into pages of `rect` (device units) with the font selected in
// `dc`; a page too short for one line gives no pages.
PlainPages cutPlainPages(HDC dc, HWND edit, const RECT& rect)
{
    PlainPages pages;
    std::string text = richTextRange(edit, 0, textLength(edit));
    size_t begin = 0;
    // Going one past the last byte closes the final line. CR, LF and CR LF each end one line: for
    // "ab\r\ncd" the CR at 2 pushes "ab", the LF at 3 is skipped, `begin` becomes 4 and the end at
    // 6 pushes "cd".
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            pages.lines.push_back(text.substr(begin, i - begin));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                i++;
            begin = i + 1;
        }
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    pages.lineHeight = tm.tmHeight;
    if (rect.bottom - rect.top < tm.tmHeight || rect.right <= rect.left)
        return pages;
    int y = rect.bottom;
    for (size_t i = 0; i < pages.lines.size(); i++) {
        int h = plainLineHeight(dc, rect, pages.lines[i], tm.tmHeight);
        if (y + h > rect.bottom && y > rect.top) {
            pages.starts.push_back(i);
            y = rect.top;
        }
        y += h;
    }
    return pages;
}

bool printPlainPages(HDC dc, HWND edit, const RECT& twips, const PageMetrics& metrics, int from, int to,
                     const char* title, HFONT footer, int* pageNumber)
{
    RECT rect = toDevice(twips, metrics);
    HFONT font = controlFont(edit, dc);
    HGDIOBJ old = SelectObject(dc, font);
    PlainPages pages = cutPlainPages(dc, edit, rect);
    bool ok = true;
    for (size_t p = 0; p < pages.starts.size() && *pageNumber < to && !printCancelled; p++) {
        ++*pageNumber;
        if (printProgressDialog)
            SetDlgItemInt(printProgressDialog, IDC_PRINTING_PAGE, (UINT)*pageNumber, FALSE);
        if (*pageNumber < from)
            continue;
        if (StartPage(dc) <= 0) {
            ok = false;
            break;
        }
        // Selected afresh for each page, so the text does not depend on what the context holds
        // after StartPage.
        SelectObject(dc, font);
        size_t end = p + 1 < pages.starts.size() ? pages.starts[p + 1] : pages.lines.size();
        int y = rect.top;
        for (size_t i = pages.starts[p]; i < end; i++) {
            const std::string& line = pages.lines[i];
            RECT r{rect.left, y, rect.right, rect.bottom};
            if (!line.empty())
                DrawTextA(dc, line.c_str(), (int)line.size(), &r, kPlainText);
            // Advances by the same measurement cutPlainPages used; another height here would let
            // lines run past the page they were assigned to.
            y += plainLineHeight(dc, rect, line, pages.lineHeight);
        }
        if (footer)
            drawPrintFooter(title, dc, footer, metrics, twips, *pageNumber);
        if (EndPage(dc) <= 0) {
            ok = false;
            break;
        }
    }
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // context.
    SelectObject(dc, old);
    DeleteObject(font);
    return ok;
}

int countPlainPages(HDC dc, HWND edit, const RECT& twips, const PageMetrics& metrics)
{
    HFONT font = controlFont(edit, dc);
    HGDIOBJ old = SelectObject(dc, font);
    int count = (int)cutPlainPages(dc, edit, toDevice(twips, metrics)).starts.size();
    SelectObject(dc, old);
    DeleteObject(font);
    return count;
}

}   // namespace

RECT richTextPageRect(const PageInfo& page, const PageMetrics& m)
{
    // MulDiv answers -1 for a divisor of 0, so a resolution of 0 is taken as 1.
    RECT r{0, 0, MulDiv(m.physicalWidth, 1440, std::max(1, m.resolutionX)),
           MulDiv(m.physicalHeight, 1440, std::max(1, m.resolutionY))};
    // Printer coordinates start at the printable area, so the sheet's corner lies at a negative
    // position. With 150 unprintable dots at 600 per inch, edges at 0 and 12240 twips become -360
    // and 11880; side margins of 1800 then give 1440 and 10080.
    OffsetRect(&r, -MulDiv(m.printableOffsetX, 1440, std::max(1, m.resolutionX)),
               -MulDiv(m.printableOffsetY, 1440, std::max(1, m.resolutionY)));
    r.left += page.leftMargin;
    r.right -= page.rightMargin;
    r.top += page.topMargin;
    r.bottom -= page.bottomMargin;
    return r;
}

HFONT createFooterFont(HDC dc)
{
    LOGFONTA font{};
    font.lfHeight = -MulDiv(kFooterHeight, GetDeviceCaps(dc, LOGPIXELSY), 1440);
    font.lfWeight = FW_BOLD;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = FF_SWISS | VARIABLE_PITCH;
    lstrcpyA(font.lfFaceName, "Arial");
    return CreateFontIndirectA(&font);
}

std::string printFooterText(const char* title, const SYSTEMTIME* date, int page)
{
    char text[512];
    if (date) {
        char day[64] = "";
        formatShortDate(day, sizeof day, date->wMonth, date->wDay, date->wYear);
        snprintf(text, sizeof text, "%s: printed %s, Page %d", title, day, page);
    } else {
        snprintf(text, sizeof text, "%s: Page %d", title, page);
    }
    return text;
}

// `pageRect` must be in twips, even from the plain-text path, which draws in dots. The date is
// read anew on each call, so a job running past midnight changes its date between pages.
void drawPrintFooter(const char* title, HDC dc, HFONT font, const PageMetrics& m, const RECT& pageRect, int page)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string text = printFooterText(title ? title : "", &now, page);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, MulDiv(pageRect.bottom + kFooterGap, m.resolutionY, 1440), MulDiv(pageRect.right, m.resolutionX, 1440),
           MulDiv(pageRect.bottom + kFooterGap + 2 * kFooterHeight, m.resolutionY, 1440)};
    DrawTextA(dc, text.c_str(), -1, &r, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

bool printRichTextPages(HDC dc, HWND edit, const PageInfo& page, const PageMetrics& metrics, int from, int to,
                        const char* title, int* pageNumber)
{
    RECT rect = richTextPageRect(page, metrics);
    HFONT footer = page.showFooters ? createFooterFont(dc) : nullptr;
    LONG length = textLength(edit);
    LONG start = 0;
    bool ok = true;
    if (length > 0 && formatPage(edit, dc, rect, 0, length, false) == 0) {
        ok = printPlainPages(dc, edit, rect, metrics, from, to, title, footer, pageNumber);
        if (footer)
            DeleteObject(footer);
        return ok;
    }
    while (*pageNumber < to && !printCancelled) {
        // Measured before anything is printed, since `next` decides whether there is a page at
        // all. Empty text, with `start` and `length` both 0, gets through the test below and
        // prints one page.
        LONG next = formatPage(edit, dc, rect, start, length, false);
        // Nothing fits on a page: no more pages, rather than empty ones without end.
        if (next <= start && start < length)
            break;
        ++*pageNumber;
        if (printProgressDialog)
            SetDlgItemInt(printProgressDialog, IDC_PRINTING_PAGE, (UINT)*pageNumber, FALSE);
        if (*pageNumber >= from) {
            if (StartPage(dc) <= 0) {
                ok = false;
                break;
            }
            formatPage(edit, dc, rect, start, length, true);
            if (footer)
                drawPrintFooter(title, dc, footer, metrics, rect, *pageNumber);
            if (EndPage(dc) <= 0) {
                ok = false;
                break;
            }
        }
        if (next >= length)
            break;
        start = next;
    }
    clearFormatCache(edit);
    if (footer)
        DeleteObject(footer);
    return ok;
}

DetailsPrinter::DetailsPrinter(Sheet* sheet) : sheet_(sheet)
{
    if (!sheet)
        return;
    if (sheet->detailsWindow) {
        // This control belongs to the open window, so `owned_` stays false and the destructor
        // leaves it alone.
        control_ = GetDlgItem(sheet->detailsWindow, IDC_DETAILS_EDIT);
        return;
    }
    control_ = CreateWindowExA(0, richEdit20Available() ? "RichEdit20A" : "richedit", "",
                               WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_NOHIDESEL | ES_WANTRETURN, 0, 0,
                               500, 500, appState.frameWindow, nullptr, appInstance(), nullptr);
    owned_ = control_ != nullptr;
    const char* text = sheet->details && control_ ? static_cast<const char*>(GlobalLock(sheet->details)) : nullptr;
    if (text) {
        Stream source{text, strlen(text), 0};
        // The limit is raised before streaming, because the control's default limit would cut
        // longer text short.
        SendMessageA(control_, EM_EXLIMITTEXT, 0, (LPARAM)std::max<size_t>(1000000, source.length + 1));
        EDITSTREAM stream{(DWORD_PTR)&source, 0, readStream};
        // EM_STREAMIN finishes before SendMessage returns, so `source` may live on the stack and
        // the memory need stay locked only until then.
        SendMessageA(control_, EM_STREAMIN, SF_RTF, (LPARAM)&stream);
        GlobalUnlock(sheet->details);
    }
}

DetailsPrinter::~DetailsPrinter()
{
    if (owned_ && control_)
        DestroyWindow(control_);
}

int DetailsPrinter::countPages(HDC dc, const PageMetrics& metrics)
{
    if (!sheet_ || !sheet_->details || !control_)
        return 0;
    RECT rect = richTextPageRect(readTextPageSetup(), metrics);
    LONG length = textLength(control_);
    LONG start = 0;
    int pages = 0;
    if (length > 0 && formatPage(control_, dc, rect, 0, -1, false) == 0)
        return countPlainPages(dc, control_, rect, metrics);
    while (start < length) {
        LONG next = formatPage(control_, dc, rect, start, -1, false);
        // No progress means nothing fits on the page; without this the loop would not end.
        if (next <= start)
            break;
        pages++;
        start = next;
    }
    clearFormatCache(control_);
    return pages;
}

bool DetailsPrinter::printPages(HDC dc, const PageMetrics& metrics, int from, int to, int* pageNumber)
{
    if (!sheet_ || !sheet_->details || !control_)
        return true;
    return printRichTextPages(dc, control_, readTextPageSetup(), metrics, from, to, sheet_->name, pageNumber);
}
