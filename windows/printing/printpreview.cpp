#include "windows/printing/printpreview.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "model/keyedfile.h"
#include "model/sheet.h"
#include "resources/resource.h"
#include "services/appstate.h"
#include "services/help.h"
#include "services/messages.h"
#include "services/modaldialog.h"
#include "services/windowutil.h"
#include "windows/printing/datasheetlisting.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/filterrun.h"
#include "windows/printing/lengthunits.h"
#include "windows/printing/printers.h"
#include "windows/printing/printhandover.h"
#include "windows/printing/printrun.h"
#include "windows/printing/richtextprint.h"
#include "windows/printing/textlayout.h"

namespace {

constexpr DWORD kPreviewHelp = 159;
constexpr int kLineStep = 8;

struct PreviewState {
    UINT command = 0;
    Sheet* sheet = nullptr;
    const char* text = nullptr;   // locked filter output
    const PageInfo* page = nullptr;
    RECT textRect{};
    std::unique_ptr<TextPages> pages;
    PrintTemplate* tmpl = nullptr;
    int templatePages = 0;
    std::unique_ptr<DetailsPrinter> details;   // the pages after the template's
    int detailsPages = 0;
    PageMetrics screenPage{};   // the printer's page at the screen's resolution
    int pageCount = 0;
    int currentPage = 1;
    int pageWidth = 0, pageHeight = 0;   // the printable area on the screen
    int marginX = 0, marginY = 0;        // around the page on the screen
    RECT printableFrame{};
    int scrollX = 0, scrollY = 0, rangeX = 0, rangeY = 0;
    bool maximized = false;
    int defaultButton = IDC_PREVIEW_NEXT;
    std::string pageFormat = "%d of %d";
};
PreviewState* preview = nullptr;

void stretchDisplay(HWND dlg)
{
    HWND display = GetDlgItem(dlg, IDC_PREVIEW_DISPLAY);
    if (!display)
        return;
    RECT client, place;
    GetClientRect(dlg, &client);
    getChildWindowRect(display, &place);
    MoveWindow(display, 0, place.top, client.right, std::max(0L, client.bottom - place.top), TRUE);
}

void showPageState(HWND dlg)
{
    bool next = preview->currentPage < preview->pageCount;
    bool previous = preview->currentPage > 1;
    EnableWindow(GetDlgItem(dlg, IDC_PREVIEW_NEXT), next);
    EnableWindow(GetDlgItem(dlg, IDC_PREVIEW_PREVIOUS), previous);
    char text[64];
    snprintf(text, sizeof text, preview->pageFormat.c_str(), preview->currentPage, preview->pageCount);
    SetDlgItemTextA(dlg, IDC_PREVIEW_PAGE, text);
}

void focusFirstEnabled(HWND dlg)
{
    int id = IsWindowEnabled(GetDlgItem(dlg, IDC_PREVIEW_NEXT))       ? IDC_PREVIEW_NEXT
             : IsWindowEnabled(GetDlgItem(dlg, IDC_PREVIEW_PREVIOUS)) ? IDC_PREVIEW_PREVIOUS
                                                                      : IDCANCEL;
    setDefaultButton(dlg, &preview->defaultButton, id);
    SetFocus(GetDlgItem(dlg, id));
}

void turnPage(HWND dlg, int step)
{
    int page = preview->currentPage + step;
    if (page < 1 || page > preview->pageCount)
        return;
    preview->currentPage = page;
    showPageState(dlg);
    InvalidateRect(GetDlgItem(dlg, IDC_PREVIEW_DISPLAY), nullptr, TRUE);
    focusFirstEnabled(dlg);
}

BOOL initPreviewDialog(HWND dlg)
{
    if (HWND frame = appState.frameWindow) {
        RECT place;
        GetWindowRect(frame, &place);
        MoveWindow(dlg, place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
        if (IsZoomed(frame))
            ShowWindow(dlg, SW_MAXIMIZE);
    }
    char format[64] = "";
    GetDlgItemTextA(dlg, IDC_PREVIEW_PAGE, format, sizeof format);
    if (*format)
        preview->pageFormat = format;
    stretchDisplay(dlg);
    preview->currentPage = 1;
    preview->pageCount = countPreviewPages(GetDlgItem(dlg, IDC_PREVIEW_DISPLAY));
    showPageState(dlg);
    int focus = preview->pageCount < 2 ? IDCANCEL : IDC_PREVIEW_NEXT;
    setDefaultButton(dlg, &preview->defaultButton, focus);
    SetFocus(GetDlgItem(dlg, focus));
    return FALSE;
}

PageMetrics atResolution(const PageMetrics& m, int x, int y)
{
    int rx = std::max(1, m.resolutionX), ry = std::max(1, m.resolutionY);
    return PageMetrics{x,
                       y,
                       MulDiv(m.printableWidth, x, rx),
                       MulDiv(m.printableHeight, y, ry),
                       MulDiv(m.physicalWidth, x, rx),
                       MulDiv(m.physicalHeight, y, ry),
                       MulDiv(m.printableOffsetX, x, rx),
                       MulDiv(m.printableOffsetY, y, ry)};
}

void setScroll(HWND window, int bar, int range, int position)
{
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS | SIF_PAGE, 0, range, 0, position, 0};
    SetScrollInfo(window, bar, &info, TRUE);
}

void scrollDisplay(HWND window, int bar, WPARAM wParam)
{
    RECT client;
    GetClientRect(window, &client);
    bool vertical = bar == SB_VERT;
    int& position = vertical ? preview->scrollY : preview->scrollX;
    int range = vertical ? preview->rangeY : preview->rangeX;
    int pageStep = (vertical ? client.bottom : client.right) - 16;
    int next = position;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: next -= kLineStep; break;
    case SB_LINEDOWN: next += kLineStep; break;
    case SB_PAGEUP: next -= pageStep; break;
    case SB_PAGEDOWN: next += pageStep; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: next = (short)HIWORD(wParam); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = range; break;
    default: return;
    }
    next = std::clamp(next, 0, range);
    if (next == position)
        return;
    int delta = position - next;
    position = next;
    SetScrollPos(window, bar, position, TRUE);
    ScrollWindow(window, vertical ? 0 : delta, vertical ? delta : 0, nullptr, nullptr);
    UpdateWindow(window);
}

void paintDisplay(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (preview) {
        SetViewportOrgEx(dc, preview->marginX, preview->marginY, nullptr);
        SetWindowOrgEx(dc, preview->scrollX, preview->scrollY, nullptr);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, -1, -1, preview->pageWidth + 1, preview->pageHeight + 1);
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
        SelectObject(dc, grey);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        const RECT& frame = preview->printableFrame;
        Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(grey);
        drawPreviewPage(dc);
    }
    EndPaint(window, &paint);
}

}   // namespace

bool registerPreviewDisplayClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = printPreviewDisplay;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = "KTXPPDisplay";
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int previewCurrentPage() { return preview ? preview->currentPage : 0; }
int previewPageCount() { return preview ? preview->pageCount : 0; }

int countPreviewPages(HWND display)
{
    if (!preview)
        return 0;
    if (preview->command == IDM_PRINT_PREVIEW_TEMPLATE) {
        preview->templatePages = printTemplateHooks.pageCount ? printTemplateHooks.pageCount(preview->tmpl) : 0;
        return preview->templatePages + preview->detailsPages;
    }
    HDC dc = GetDC(display);
    int pages = preview->pages ? preview->pages->count(dc) : 1;
    ReleaseDC(display, dc);
    return std::max(pages, 1);
}

void drawPreviewPage(HDC dc)
{
    if (!preview)
        return;
    if (preview->command == IDM_PRINT_PREVIEW_TEMPLATE) {
        int page = preview->currentPage;
        if (page > preview->templatePages) {
            // The details are laid out from the printable area's corner, as on paper.
            POINT origin;
            OffsetWindowOrgEx(dc, -preview->printableFrame.left, -preview->printableFrame.top, &origin);
            if (preview->details)
                preview->details->previewPage(dc, preview->screenPage, preview->templatePages,
                                              page - preview->templatePages);
            SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
        } else if (printTemplateHooks.drawPage) {
            printTemplateHooks.drawPage(preview->tmpl, preview->sheet, dc, page - 1);
        }
        return;
    }
    if (preview->pages)
        preview->pages->layoutPage(dc, preview->currentPage, true);
}

LRESULT CALLBACK printPreviewDisplay(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (preview) {
            RECT client;
            GetClientRect(window, &client);
            preview->rangeY = std::max(0, preview->pageHeight + 2 * preview->marginY - (int)client.bottom);
            preview->rangeX = std::max(0, preview->pageWidth + 2 * preview->marginX - (int)client.right);
            preview->scrollX = preview->scrollY = 0;
            setScroll(window, SB_VERT, preview->rangeY, 0);
            setScroll(window, SB_HORZ, preview->rangeX, 0);
        }
        return 0;
    case WM_PAINT: paintDisplay(window); return 0;
    case WM_VSCROLL:
        if (preview)
            scrollDisplay(window, SB_VERT, wParam);
        return 0;
    case WM_HSCROLL:
        if (preview)
            scrollDisplay(window, SB_HORZ, wParam);
        return 0;
    default: break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

INT_PTR CALLBACK printPreviewDlg(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return initPreviewDialog(dlg);
    case WM_SIZE:
        stretchDisplay(dlg);
        if (preview && wParam != SIZE_MINIMIZED)
            preview->maximized = wParam == SIZE_MAXIMIZED;
        return TRUE;
    case WM_DESTROY:
        if (preview && preview->maximized && appState.frameWindow)
            ShowWindow(appState.frameWindow, SW_MAXIMIZE);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PREVIEW_NEXT: turnPage(dlg, 1); return TRUE;
        case IDC_PREVIEW_PREVIOUS: turnPage(dlg, -1); return TRUE;
        case IDC_PREVIEW_PRINT: EndDialog(dlg, IDC_PREVIEW_PRINT); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_HELP_BUTTON: callWinHelp(dlg, appState.mainHelpFile.c_str(), HELP_CONTEXT, kPreviewHelp); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return defaultDlgProc(dlg, msg, wParam, lParam);
}

INT_PTR runPrintPreview(HWND owner, Sheet* sheet, UINT command, PrintFilter* filter, HGLOBAL text, PrintTemplate* tmpl)
{
    if (command != IDM_PRINT_PREVIEW_FILTER && command != IDM_PRINT_PREVIEW_TEMPLATE &&
        command != IDM_PRINT_DATASHEET) {
        showMessage("Unexpected command");
        return IDCANCEL;
    }
    if (preview)
        return IDCANCEL;
    PreviewState state;
    state.command = command;
    state.sheet = sheet;
    PrintFilter local{};
    bool localUsed = false;
    HGLOBAL ownText = nullptr;
    PrintTemplate* ownTemplate = nullptr;
    bool landscape = false;
    INT_PTR result = IDCANCEL;
    std::string listing;

    if (command == IDM_PRINT_DATASHEET) {
        if (sheet)
            appendDataSheetListing(sheet, listing);
    } else if (command == IDM_PRINT_PREVIEW_FILTER) {
        if (!(filter && text)) {
            std::string previous = enterTempFolder();
            setFilterFileVars(sheet ? sheet->gameSystem : nullptr, nullptr);
            localUsed = true;
            text = ownText = filterCharsheet(owner, sheet, &local, 0, nullptr);
            filter = &local;
            SetCurrentDirectoryA(previous.c_str());
        }
        if (text)
            landscape = filter->landscape != 0;
    } else {
        tmpl = tmpl ? tmpl : (ownTemplate = loadPrintTemplateForSheet(owner, sheet, nullptr, nullptr));
        if (tmpl && printTemplateFileHooks.checkForSheet && !printTemplateFileHooks.checkForSheet(owner, sheet, tmpl))
            tmpl = nullptr;
        if (tmpl)
            landscape = printTemplateFileHooks.landscape && printTemplateFileHooks.landscape(tmpl);
    }

    bool ready = command == IDM_PRINT_PREVIEW_FILTER ? text != nullptr
                 : command == IDM_PRINT_DATASHEET    ? sheet != nullptr
                                                     : tmpl != nullptr;
    PageMetrics metrics{};
    if (ready) {
        if (defaultPrinter.device.empty())
            loadDefaultPrinter();
        char message[256] = "";
        HDC printer = createPrinterDC(landscape, message, sizeof message);
        if (!printer) {
            showMessage("%s", message);
            ready = false;
        } else {
            readPageMetrics(printer, &metrics);
            DeleteDC(printer);
        }
    }
    if (ready && command == IDM_PRINT_PREVIEW_FILTER && *filter->extension) {
        // Shown by the program that handles the extension instead.
        auto* chars = static_cast<const char*>(GlobalLock(text));
        printThroughApplication(owner, "open", filter, chars);
        GlobalUnlock(text);
        ready = false;
    }
    if (ready && metrics.resolutionX > 0 && metrics.resolutionY > 0) {
        HDC screen = GetDC(owner);
        int screenX = GetDeviceCaps(screen, LOGPIXELSX), screenY = GetDeviceCaps(screen, LOGPIXELSY);
        state.pageWidth = metrics.printableWidth * screenX / metrics.resolutionX;
        state.pageHeight = metrics.printableHeight * screenY / metrics.resolutionY;
        state.marginX = twipsToDevice(360, screenX);
        state.marginY = twipsToDevice(360, screenY);
        state.printableFrame = {metrics.printableOffsetX * screenX / metrics.resolutionX,
                                metrics.printableOffsetY * screenY / metrics.resolutionY,
                                (metrics.printableOffsetX + metrics.printableWidth) * screenX / metrics.resolutionX,
                                (metrics.printableOffsetY + metrics.printableHeight) * screenY / metrics.resolutionY};
        if (command == IDM_PRINT_DATASHEET) {
            // the listing flows under the data sheet's own page layout, as it prints
            state.page = &sheet->pageInfo;
            state.textRect = filterTextRect(sheet->pageInfo, state.pageWidth, state.pageHeight, screenX, screenY);
            state.pages = std::make_unique<TextPages>(listing.c_str(), &sheet->pageInfo.text, state.textRect, false);
        } else if (command == IDM_PRINT_PREVIEW_FILTER) {
            state.text = static_cast<const char*>(GlobalLock(text));
            state.page = &filter->pageSetup;
            state.textRect = filterTextRect(filter->pageSetup, state.pageWidth, state.pageHeight, screenX, screenY);
            if (state.text)
                state.pages = std::make_unique<TextPages>(state.text, &filter->pageSetup.text, state.textRect, false);
            else
                ready = false;
        } else {
            ready = printTemplateHooks.layOutPages &&
                    printTemplateHooks.layOutPages(tmpl, sheet, screen, metrics, false);
            state.tmpl = tmpl;
            state.screenPage = atResolution(metrics, screenX, screenY);
            if (ready && sheet && sheet->details && printTemplateHooks.printsDetails &&
                printTemplateHooks.printsDetails(tmpl)) {
                state.details = std::make_unique<DetailsPrinter>(sheet);
                state.detailsPages = state.details->countPages(screen, state.screenPage);
            }
        }
        ReleaseDC(owner, screen);
        if (ready) {
            registerPreviewDisplayClass();
            preview = &state;
            result = runModalDialog(owner, "PrintPreview", printPreviewDlg, 0);
            preview = nullptr;
            if (result != IDC_PREVIEW_PRINT)
                result = IDCANCEL;
        }
        if (state.text)
            GlobalUnlock(text);
    }

    setBlankSheetMode(0);
    state.pages.reset();
    state.details.reset();
    if (ownText)
        GlobalFree(ownText);
    if (localUsed) {
        freeFilter(&local);
        freeTextProperties(&local.pageSetup.text);
    }
    if (ownTemplate && printTemplateFileHooks.release)
        printTemplateFileHooks.release(ownTemplate);
    closeTextSectionFiles();
    return result;
}

INT_PTR previewCharsheet(HWND owner, Sheet* sheet, UINT command)
{
    return runPrintPreview(owner, sheet, command, nullptr, nullptr, nullptr);
}
